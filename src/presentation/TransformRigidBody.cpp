/*
 * Moves the body's object each frame by an offset picked from the GameManager's current level and
 * scaled by frame time, so that the speed does not depend on the frame rate.
 */
#include "presentation/TransformRigidBody.h"

#include "level/GameManager.h"

using namespace engine;

namespace {
int level() { return GameManager::Instance->lvl; }
}  // namespace

void TransformRigidBody::reflect(TypeBuilder<TransformRigidBody>& t) {
    // Optional in scene files because started() overwrites it.
    t.field("rb", &TransformRigidBody::rb).optional();
}

void TransformRigidBody::started() { rb = object().getComponent<Rigidbody>(); }

void TransformRigidBody::update() {
    const float dt = deltaTime();
    if (level() == 6) shift({0, 0, dt});
    if (level() == 7 || level() == 8 || level() == 9) shift({dt * 3, 0, 0});
    if (level() == 10) shift({dt + dt, 0, 0});
}

void TransformRigidBody::shift(Vec3 offset) {
    SceneObject& body = rb->object();
    body.setPosition(body.position() + offset);
}
