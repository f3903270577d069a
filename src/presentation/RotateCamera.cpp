/*
 * Adds a small turn to the object's current pose each frame, such as 0.5 degrees for 0.02 s.
 */
#include "presentation/RotateCamera.h"

using namespace engine;

void RotateCamera::reflect(TypeBuilder<RotateCamera>& t) {
    t.field("target", &RotateCamera::target).field("point", &RotateCamera::point);
}

void RotateCamera::started() { point = target->position(); }

void RotateCamera::update() {
    object().rotateAround(target->position(), {0, 8, 0}, deltaTime() * 25);
}
