#pragma once
// The physics service that rigid bodies and colliders report to. The world runs it in its fixed
// steps; without one (engine tests of other services) bodies keep their settings and do not move.

#include "platform/core/Engine.h"

namespace engine {

class Rigidbody;
class Collider;

// A component that acts on bodies in every fixed step rather than every frame, so that its
// forces do not depend on how frames and steps interleave (the vehicle controller).
class FixedStepListener {
public:
    virtual void physicsStep(float dt) = 0;

protected:
    ~FixedStepListener() = default;
};

class PhysicsService : public Service {
public:
    virtual void colliderActivated(Collider& c) = 0;
    virtual void colliderDeactivated(Collider& c) = 0;
    virtual void bodyActivated(Rigidbody& rb) = 0;
    virtual void bodyDeactivated(Rigidbody& rb) = 0;
    virtual Vec3 velocity(const Rigidbody& rb) const = 0;
    virtual void setVelocity(Rigidbody& rb, Vec3 v) = 0;
    virtual Vec3 angularVelocity(const Rigidbody& rb) const = 0;
    virtual void setAngularVelocity(Rigidbody& rb, Vec3 v) = 0;
    virtual void addForce(Rigidbody& rb, Vec3 force, const Vec3* worldPoint) = 0;
    virtual void addTorque(Rigidbody& rb, Vec3 torque) = 0;
    // The friction of the body's surface, multiplied with the other body's at a contact (0.5
    // unless set). A vehicle whose grip comes from its controller slides on a box without any.
    virtual void setFriction(Rigidbody& rb, float friction) = 0;
    // `listener` is a component that implements FixedStepListener. Listeners are called before
    // each step, in the order they were added; a component is added at most once.
    virtual void addStepListener(Component& listener) = 0;
    virtual void removeStepListener(Component& listener) = 0;
};

}  // namespace engine
