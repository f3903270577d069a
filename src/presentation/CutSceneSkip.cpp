#include "presentation/CutSceneSkip.h"

#include "GameKeys.h"

using namespace engine;

namespace {

// The cut scene playing its shot or its hand-over now, or an empty handle.
Ref<CutScene> running() {
    const Ref<CutScene> scene = CutScene::playing();
    const CutScene* s = scene.tryGet();
    return s && s->object().activeInHierarchy() && s->sequenceRunning("SceneOff") ? scene
                                                                                  : Ref<CutScene>{};
}

std::string seenKey(const CutScene& scene) { return keys::cutSceneSeenKey(scene.object().path()); }

}  // namespace

void CutSceneSkip::lateUpdate() {
    const Ref<CutScene> scene = running();
    const CutScene* s = scene.tryGet();
    bool offer = false;
    if (s) {
        const std::string key = seenKey(*s);
        if (!(watching_ == scene)) {
            watching_ = scene;
            shotStart_ = world().time().gameTime;
            seenBefore_ = prefs().hasKey(key);
        }
        if (!seenBefore_ && !prefs().hasKey(key) &&
            world().time().gameTime - shotStart_ + 1e-9 >= s->sceneTime)
            prefs().setInt(key, 1);  // the shot has been watched whole
        // Not while the game's time stands (the instruction panel of its hand-over is up).
        offer = seenBefore_ && world().timeScale() > 0;
    }
    if (layer->activeSelf() != offer) layer->setActive(offer);
}

void CutSceneSkip::Skip() {
    if (CutScene* s = running().tryGet(); s && seenBefore_ && watching_ == running())
        s->finishSequence("SceneOff");
    layer->setActive(false);
}
