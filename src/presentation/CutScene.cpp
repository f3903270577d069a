/*
 * started() records this scene as the playing one, turns the driving camera off and starts
 * SceneOff. From then on two things run side by side: update() moves the shot's camera each frame,
 * and SceneOff waits out the shot and then hands over behind the fader. The camera goes on moving
 * during the hand-over while this component is still updated.
 */
#include "presentation/CutScene.h"

#include "level/GameManager.h"
#include "level/Manager.h"
#include "platform/physics/Rigidbody.h"

using namespace engine;

namespace {
Animator& fader() { return levelManager().animator.get(); }
// Replaced by the next scene to start and not cleared when one ends, so a caller has to check that
// the scene is still running, as CutSceneSkip does.
Ref<CutScene> gPlaying;
}  // namespace

Ref<CutScene> CutScene::playing() { return gPlaying; }

void CutScene::reflect(TypeBuilder<CutScene>& t) {
    t.field("cutSceneCamera", &CutScene::cutSceneCamera)
        .field("target", &CutScene::target)
        .optional()
        .field("forward", &CutScene::forward)
        .field("back", &CutScene::back)
        .field("left", &CutScene::left)
        .field("right", &CutScene::right)
        .field("forwardValue", &CutScene::forwardValue)
        .field("backValue", &CutScene::backValue)
        .field("leftValue", &CutScene::leftValue)
        .field("rightValue", &CutScene::rightValue)
        .field("sceneTime", &CutScene::sceneTime)
        .field("mainCamera", &CutScene::mainCamera)
        .field("checkPoint", &CutScene::checkPoint)
        .field("fade", &CutScene::fade)
        .field("instruction", &CutScene::instruction)
        .field("pickPassenger", &CutScene::pickPassenger)
        .field("dropPassenger", &CutScene::dropPassenger)
        .sequence("SceneOff", &CutScene::SceneOff);
}

void CutScene::started() {
    gPlaying = self<CutScene>();
    mainCamera->setActive(false);
    startSequence("SceneOff");
}

void CutScene::update() {
    // Aimed before the moves, so they follow the axes of this frame's aim.
    if (target) cutSceneCamera->lookAt(target->position(), {0, 1, 0});
    move(forward, forwardValue, {0, 0, 1});
    move(back, backValue, {0, 0, -1});
    move(left, leftValue, {-1, 0, 0});
    move(right, rightValue, {1, 0, 0});
}

// `speed` refers to the scene's own field, so the slowing carries over from frame to frame. With
// sceneTime 4 and a speed of 3, a frame of 0.02 s takes off 0.005, and after 4 s the speed is
// about 2.
void CutScene::move(bool enabled, float& speed, Vec3 localAxis) {
    if (!enabled) return;
    const float dt = deltaTime();
    cutSceneCamera->translate(localAxis * (dt * speed));
    if (speed > 0) speed -= dt / sceneTime;
}

// The flags are tested one after another and do not exclude each other, so the waits of all set
// branches add up. With sceneTime 10 and only pickPassenger set, the fade-out starts at 10 s, the
// cameras change at 12 s and the bus is released at 15 s.
Sequence CutScene::SceneOff() {
    co_await seconds(sceneTime);
    if (fade) {
        // The 2 seconds give the fade-out time to cover the picture before the cameras change.
        fader().play("Fade_Out");
        co_await seconds(2);
        cutSceneCamera->setActive(false);
        checkPoint->setActive(true);
        fader().play("Fade_In");
    }
    if (instruction) {
        fader().play("Fade_Out");
        co_await seconds(2);
        mainCamera->setActive(true);
        checkPoint->setActive(true);
        fader().play("Fade_In");
        co_await seconds(2);
        cutSceneCamera->setActive(false);
        // Stops time until the player closes the panel, so the waits below start only then.
        GameManager::Instance->openInstructionPanel();
    }
    if (pickPassenger) {
        fader().play("Fade_Out");
        co_await seconds(2);
        mainCamera->setActive(true);
        checkPoint->setActive(true);
        GameManager::Instance->rccCanvas->setActive(true);
        fader().play("Fade_In");
        co_await seconds(3);
        // The bus is released only once the view has had 3 seconds to fade in, so it cannot roll
        // off unseen. Drag and constraints are set before it stops being kinematic, so its first
        // free step already uses them.
        Rigidbody& bus = playerBus()->component<Rigidbody>();
        bus.drag = 0.05f;
        bus.removeAllConstraints();
        bus.isKinematic = false;
    }
    if (dropPassenger) {
        fader().play("Fade_Out");
        co_await seconds(2);
        mainCamera->setActive(true);
        fader().play("Fade_In");
        co_await seconds(2);
        cutSceneCamera->setActive(false);
    }
    if (pickPassenger) object().setActive(false);
}
