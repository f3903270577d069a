#pragma once
// Holds the references of a cut-scene group and offers manageEnvironment, which the scene starts:
// it fires "FadeOut" on its animator and opens the instruction panel 4 seconds later.

#include "level/Manager.h"
#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"

class CutSceneMan : public engine::Component {
public:
    // Scene data of the group; nothing here reads them.
    engine::CheckedArray<engine::Ref<engine::SceneObject>> CutScene;
    engine::Ref<engine::Animation> animation;
    engine::Ref<engine::Animator> animator;  // needs a "FadeOut" trigger
    engine::Ref<engine::SceneObject> blackImg;
    int animCount = 0;  // 1 from creation on; not read
    // The level controller's object, found by its name when the component starts, and its
    // bus spawner.
    engine::Ref<engine::SceneObject> gameManObj;
    engine::Ref<Manager> manager;

    void created() override;
    void started() override;

    // `waitTime` is accepted for the scene's sake and ignored: the waits are fixed.
    engine::Sequence manageEnvironment(float waitTime);

    static void reflect(engine::TypeBuilder<CutSceneMan>& t);
};
