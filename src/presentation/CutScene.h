#pragma once
// The opening shot of a level: moves its own camera along its own axes for `sceneTime` seconds,
// optionally keeping a target in view, then hands the view back to the driving camera behind the
// fader through the branches its four flags select (SceneOff).

#include "platform/core/Engine.h"

class CutScene : public engine::Component {
public:
    engine::Ref<engine::SceneObject> cutSceneCamera;
    engine::Ref<engine::SceneObject> target;  // optional: kept in view while set and alive
    bool forward = false;
    bool back = false;
    bool left = false;
    bool right = false;
    // Speeds in units per second; each falls by one unit per `sceneTime` seconds while its move
    // runs, without a floor, so the last step may leave it a little below 0.
    float forwardValue = 0;
    float backValue = 0;
    float leftValue = 0;
    float rightValue = 0;
    float sceneTime = 1;
    engine::Ref<engine::SceneObject> mainCamera;
    engine::Ref<engine::SceneObject> checkPoint;
    bool fade = false;
    bool instruction = false;
    bool pickPassenger = false;
    bool dropPassenger = false;

    void started() override;
    void update() override;

    // The cut scene started last (one plays at a time), or an empty handle.
    static engine::Ref<CutScene> playing();

    // The hand-over: the fade, instruction, pick-up and drop-off branches, in that order. A cut
    // scene that picks up a passenger switches its own object off only after every branch has
    // run, so that a drop-off branch after it still clears the screen.
    engine::Sequence SceneOff();

    static void reflect(engine::TypeBuilder<CutScene>& t);

private:
    void move(bool enabled, float& speed, engine::Vec3 localAxis);
};
