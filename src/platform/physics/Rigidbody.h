#pragma once
// A body moved by physics. Components change its settings by writing the fields; the physics
// service applies them before each fixed step. Drag slows it as v *= 1 / (1 + drag * dt) per step.

#include <cstdint>

#include "platform/core/Engine.h"
#include "platform/physics/Constraints.h"

namespace engine {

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
            .positive(1e6)
            .field("drag", &Rigidbody::drag)
            .range(0, 1e6)
            .field("angularDrag", &Rigidbody::angularDrag)
            .range(0, 1e6)
            .field("isKinematic", &Rigidbody::isKinematic)
            .field("useGravity", &Rigidbody::useGravity)
            .field("constraints", &Rigidbody::constraints);
    }
};

}  // namespace engine
