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
    // What the bar shows for a load's progress: the progress, or full from 0.9 on (the last
    // stretch of a load is its switch, which reports no progress of its own).
    static float barFill(float progress) { return progress >= 0.9f ? 1.0f : progress; }

private:
    engine::Sequence load();
};
