#pragma once
// The splash's second stage: 9 seconds after it starts, the main canvas replaces the splash.

#include "platform/core/Engine.h"

class MenuManager : public engine::Component {
public:
    engine::Ref<engine::SceneObject> MainCanvas;
    engine::Ref<engine::SceneObject> LoadingCanvas;

    void started() override;

    static void reflect(engine::TypeBuilder<MenuManager>& t);

private:
    engine::Sequence wait();
};
