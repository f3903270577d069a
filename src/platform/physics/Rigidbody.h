#pragma once
// A body moved by physics. Components change its settings by writing the fields; the physics
// service applies them before each fixed step. Drag slows it as v *= 1 / (1 + drag * dt) per step.

#include <cstdint>

#include "platform/core/Engine.h"

namespace engine {

// Axes frozen by a rigid body's constraints.
enum Constraints : int {
    FreezeNone = 0,
    FreezePositionX = 1 << 1,
    FreezePositionY = 1 << 2,
    FreezePositionZ = 1 << 3,
    FreezeRotationX = 1 << 4,
    FreezeRotationY = 1 << 5,
    FreezeRotationZ = 1 << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};

class Rigidbody : public Component {
public:
    float mass = 1;
    float drag = 0;
    float angularDrag = 0.05f;
    bool isKinematic = false;  // moved only by setting its transform; forces do nothing
    bool useGravity = true;
    int constraints = FreezeNone;  // Constraints flags

    Vec3 velocity() const;
    void setVelocity(Vec3 v);
    Vec3 angularVelocity() const;
    void setAngularVelocity(Vec3 v);
    void addForce(Vec3 force);  // newtons, at the centre of mass, for this step
    void addForceAtPosition(Vec3 force, Vec3 worldPoint);
    void addTorque(Vec3 torque);
    void removeAllConstraints() { constraints = FreezeNone; }

    void activated() override;
    void deactivated() override;
    ~Rigidbody() override;

    static void reflect(TypeBuilder<Rigidbody>& t) {
        t.field("mass", &Rigidbody::mass)
            .field("drag", &Rigidbody::drag)
            .field("angularDrag", &Rigidbody::angularDrag)
            .field("isKinematic", &Rigidbody::isKinematic)
            .field("useGravity", &Rigidbody::useGravity)
            .field("constraints", &Rigidbody::constraints);
    }
};

}  // namespace engine
