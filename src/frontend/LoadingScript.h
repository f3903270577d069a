#pragma once
// The loading scene: after 2 seconds, loads `sceneToLoad` asynchronously behind a progress bar.

#include <string>

#include "platform/core/Engine.h"

class LoadingScript : public engine::Component {
public:
    engine::Ref<engine::SceneObject> loadingObj;
    engine::Ref<engine::SceneObject> loadingFiller;
    std::string sceneToLoad;

    void started() override;

    static void reflect(engine::TypeBuilder<LoadingScript>& t);

private:
    engine::Sequence load();
};
