#pragma once
// Circles its object (a camera) around the target's current position, about the world's vertical
// axis, at 25 degrees per second of game time.

#include "platform/core/Engine.h"

class RotateCamera : public engine::Component {
public:
    engine::Ref<engine::SceneObject> target;
    engine::Vec3 point;  // where the target stood at start; the circle follows the target instead

    void started() override;
    void update() override;

    static void reflect(engine::TypeBuilder<RotateCamera>& t);
};
