/*
 * Passes the calls and activation events of Rigidbody and Collider on to the PhysicsService of the
 * current World. The service is looked up afresh on each call and may be absent: velocities then
 * read as zero, and settings, forces and events are dropped silently.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsService.h"

namespace engine {

namespace {
PhysicsService* physics() { return World::current().service<PhysicsService>(); }
}  // namespace

Vec3 Rigidbody::velocity() const {
    PhysicsService* p = physics();
    return p ? p->velocity(*this) : Vec3{};
}
void Rigidbody::setVelocity(Vec3 v) {
    if (PhysicsService* p = physics()) p->setVelocity(*this, v);
}
Vec3 Rigidbody::angularVelocity() const {
    PhysicsService* p = physics();
    return p ? p->angularVelocity(*this) : Vec3{};
}
void Rigidbody::setAngularVelocity(Vec3 v) {
    if (PhysicsService* p = physics()) p->setAngularVelocity(*this, v);
}
void Rigidbody::addForce(Vec3 force) {
    if (PhysicsService* p = physics()) p->addForce(*this, force, nullptr);
}
void Rigidbody::addForceAtPosition(Vec3 force, Vec3 worldPoint) {
    // The pointer is to this call's own parameter, so it is valid only until the call returns;
    // addForce passes null for no point.
    if (PhysicsService* p = physics()) p->addForce(*this, force, &worldPoint);
}
void Rigidbody::addTorque(Vec3 torque) {
    if (PhysicsService* p = physics()) p->addTorque(*this, torque);
}
void Rigidbody::activated() {
    if (PhysicsService* p = physics()) p->bodyActivated(*this);
}
void Rigidbody::deactivated() {
    if (PhysicsService* p = physics()) p->bodyDeactivated(*this);
}
// The members still exist while this body runs, so the service can read them during the call. An
// inactive body is not reported.
Rigidbody::~Rigidbody() {
    if (isActiveAndEnabled())
        if (PhysicsService* p = physics()) p->bodyDeactivated(*this);
}

void Collider::activated() {
    if (PhysicsService* p = physics()) p->colliderActivated(*this);
}
void Collider::deactivated() {
    if (PhysicsService* p = physics()) p->colliderDeactivated(*this);
}
Collider::~Collider() {
    if (isActiveAndEnabled())
        if (PhysicsService* p = physics()) p->colliderDeactivated(*this);
}

}  // namespace engine
