#pragma once
// The game's rigid-body world on Bullet, behind the physics service (BulletPhysics): the bus, the
// students, buildings, the ground and the trigger zones (bus stops, the school gate). Bodies are
// named by ids the caller chooses; one call of step() is one fixed step of game time, and the same
// calls give the same poses bit for bit.

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Math.h"
#include "platform/physics/Constraints.h"

namespace engine {

enum class ShapeKind { Box, Sphere };

struct BodyDef {
    ShapeKind shape = ShapeKind::Box;
    Vec3 halfExtents{0.5f, 0.5f, 0.5f};  // box
    float radius = 0.5f;                 // sphere
    // The shape's centre in the body's own frame. The body turns about it and it is the centre
    // of mass, so a bus whose box sits above its origin still tips about the box's middle.
    Vec3 center{};
    bool trigger = false;  // overlaps are reported by step(), nothing bumps into it
    float mass = 0;        // 0: static (ground, buildings)
    bool kinematic = false;
    // Each step velocity *= 1 / (1 + drag * dt), and angular velocity likewise with angularDrag.
    float drag = 0;
    float angularDrag = 0.05f;
    float friction = 0.5f;  // Bullet multiplies the two bodies' values at a contact
    bool useGravity = true;
    int constraints = FreezeNone;  // Constraints flags
    Vec3 position{};
    Quat rotation{};
    // The scene object the body belongs to: bodies of one owner never report triggers against
    // each other (a bus's door zone does not fire on the bus). 0 is no owner.
    std::uint64_t owner = 0;
};

// A body's origin and rotation in the world (not its centre of mass, when `center` is set).
struct Pose {
    Vec3 position;
    Quat rotation;
};

struct TriggerBegin {
    std::uint64_t trigger = 0;  // the body whose shape is a trigger
    std::uint64_t other = 0;    // the body that came into it
    friend auto operator<=>(const TriggerBegin&, const TriggerBegin&) = default;
};

struct RayHit {
    Vec3 point;
    Vec3 normal;
    std::uint64_t body = 0;
    float fraction = 0;  // along from -> to
};

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // False (and logged) when the id is taken or the definition makes no body.
    bool addBody(std::uint64_t id, const BodyDef& def);
    void removeBody(std::uint64_t id);
    bool hasBody(std::uint64_t id) const;

    // Setting the pose teleports: velocities are kept, triggers see the new place on the next step.
    Pose pose(std::uint64_t id) const;
    void setPose(std::uint64_t id, const Pose& pose);
    Vec3 linearVelocity(std::uint64_t id) const;
    void setLinearVelocity(std::uint64_t id, Vec3 velocity);
    Vec3 angularVelocity(std::uint64_t id) const;  // radians per second
    void setAngularVelocity(std::uint64_t id, Vec3 velocity);
    // Puts a body at `pose` at rest, with nothing of its past kept: no velocity, force or contact
    // (a body gone to NaN leaves NaN in its contacts, which would spread to the next step).
    void putBack(std::uint64_t id, const Pose& pose);

    // Forces act during the next step only, as the vehicle controller pushes every fixed step.
    void applyForce(std::uint64_t id, Vec3 force);
    void applyForceAtPoint(std::uint64_t id, Vec3 force, Vec3 worldPoint);
    void applyTorque(std::uint64_t id, Vec3 torque);  // world axes, newton metres

    void setDrag(std::uint64_t id, float drag);
    void setAngularDrag(std::uint64_t id, float angularDrag);
    // A kinematic body ignores forces, velocities and gravity and moves only by setPose.
    void setKinematic(std::uint64_t id, bool kinematic);
    void setMass(std::uint64_t id, float mass);  // 0 makes the body static
    void setUseGravity(std::uint64_t id, bool useGravity);
    void setFriction(std::uint64_t id, float friction);
    void setConstraints(std::uint64_t id, int constraints);  // Constraints flags
    void removeAllConstraints(std::uint64_t id) { setConstraints(id, FreezeNone); }
    int constraints(std::uint64_t id) const;
    // A disabled body leaves the simulation (its scene object went inactive) but keeps its state;
    // enabling it inside a trigger reports the entry again.
    void setEnabled(std::uint64_t id, bool enabled);
    bool enabled(std::uint64_t id) const;

    // Advances the world by dt (gravity 9.81 down) and returns the overlaps of a trigger with
    // another body that began in this step, sorted. Any body counts, static or teleported ones
    // too; two triggers report both ways.
    std::vector<TriggerBegin> step(float dt);

    // The nearest solid body on the segment; triggers and bodies of `ignoreOwner` (the caster's
    // own object, e.g. the bus probing the road under its wheels) are passed through.
    std::optional<RayHit> raycast(Vec3 from, Vec3 to, std::uint64_t ignoreOwner = 0) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
