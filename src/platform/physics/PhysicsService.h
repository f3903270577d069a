#pragma once
// The physics service that rigid bodies and colliders report to. The world runs it in its fixed
// steps; without one (engine tests of other services) bodies keep their settings and do not move.

#include "platform/core/Engine.h"

namespace engine {

class Rigidbody;
class Collider;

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
};

}  // namespace engine
