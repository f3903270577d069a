#pragma once
// The physics service of a running game: keeps one body of the Bullet world per active collider
// and runs it in the world's fixed steps.
//
// A collider belongs to the nearest active rigid body on its object or a parent. The first solid
// collider of a rigid body (by id) is its physics body; the body's other colliders (a door zone
// on a child of the bus) follow it as kinematic shapes, placed after every step, so that their
// triggers see the world a step late. A collider with no rigid body is static, and moves where
// its transform is set (walkers, moving props).
//
// Each fixed step: rigid body settings and transforms set by code are pushed to the bodies,
// step listeners run, the world steps, the poses of moving bodies are written back to their
// objects, and triggers that began to overlap are delivered to the components of the trigger's
// object with the entering collider's object. A body whose pose or velocity is no longer finite,
// or that has fallen kFloor below the world's origin, is put back where its last sound step
// before any fall left it, at rest, with one log line naming it. A static trigger does not report a static
// collider that was never moved (the ground under a bus stop zone); one moved by setting its
// transform enters like any body.
//
// Ids are collider handles (index and generation), so a run places the same bodies under the
// same ids and steps them in the same order every time.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/physics/PhysicsService.h"
#include "platform/physics/detail/PhysicsWorld.h"

namespace engine {

class BulletPhysics : public PhysicsService {
public:
    static constexpr float kFloor = -100;  // metres: a body lower than this has left the world
    static constexpr float kFalling = 5;   // m/s downwards: a body this fast is falling

    void colliderActivated(Collider& c) override;
    void colliderDeactivated(Collider& c) override;
    void bodyActivated(Rigidbody& rb) override;
    void bodyDeactivated(Rigidbody& rb) override;
    Vec3 velocity(const Rigidbody& rb) const override;
    void setVelocity(Rigidbody& rb, Vec3 v) override;
    Vec3 angularVelocity(const Rigidbody& rb) const override;
    void setAngularVelocity(Rigidbody& rb, Vec3 v) override;
    void addForce(Rigidbody& rb, Vec3 force, const Vec3* worldPoint) override;
    void addTorque(Rigidbody& rb, Vec3 torque) override;
    void setFriction(Rigidbody& rb, float friction) override;
    void addStepListener(Component& listener) override;
    void removeStepListener(Component& listener) override;
    void fixedStep(float dt) override;

    // The id of a collider's body in physicsWorld().
    static std::uint64_t bodyId(const Collider& c);
    const PhysicsWorld& physicsWorld() const { return physics_; }

private:
    // What a collider's body is built from, in world units.
    struct Geometry {
        ShapeKind kind = ShapeKind::Box;
        Vec3 halfExtents;
        float radius = 0;
        Vec3 center;
        bool trigger = false;
        friend bool operator==(const Geometry&, const Geometry&) = default;
    };
    // A collider's own settings, before the object's scale: while they and the object's transform
    // stay as they were, its geometry needs no second look.
    struct Params {
        bool trigger = false;
        Vec3 center;
        Vec3 size;
        float radius = 0;
        friend bool operator==(const Params&, const Params&) = default;
    };
    // A rigid body's settings as last given to the physics world.
    struct Settings {
        float mass = 0;
        float drag = 0;
        float angularDrag = 0;
        bool kinematic = false;
        bool useGravity = true;
        int constraints = 0;
        float friction = 0.5f;
        friend bool operator==(const Settings&, const Settings&) = default;
    };
    struct Shape {
        Ref<Collider> collider;
        Ref<SceneObject> object;
        Ref<SceneObject> parent;          // the object's parent when the shape was attached
        Ref<Rigidbody> body;              // the rigid body it belongs to; empty: static
        bool primary = false;             // it is the physics body of `body`
        bool active = false;              // the collider is active and enabled
        bool built = false;               // it has a body in the physics world
        bool moved = false;               // static, and moved by code since it was built
        bool noticed = false;             // its object's transform was set since the last look
        ShapeKind kind = ShapeKind::Box;  // which collider it is, found once
        std::uint32_t version = 0;
        Geometry geometry;
        Params params;  // what `geometry` was made from
    };
    struct Body {
        Ref<Rigidbody> rigidbody;
        std::uint64_t primary = 0;  // the id of its physics body's shape; 0: none
        bool active = false;
        bool warnedEmpty = false;
        bool putBack = false;  // put back in the last step, and said so
        float friction = 0.5f;
        Settings pushed;
        Pose lastSound;  // its physics body's pose after the last step that left it sound
    };

    // Entries by id in one sorted array: every step walks all of them in id order, and entries
    // come and go only when colliders and bodies do.
    template <class T>
    class IdMap {
    public:
        using Entry = std::pair<std::uint64_t, T>;
        using iterator = typename std::vector<Entry>::iterator;
        using const_iterator = typename std::vector<Entry>::const_iterator;

        iterator begin() { return items_.begin(); }
        iterator end() { return items_.end(); }
        const_iterator begin() const { return items_.begin(); }
        const_iterator end() const { return items_.end(); }
        iterator find(std::uint64_t id) {
            auto it = lowerBound(id);
            return it != items_.end() && it->first == id ? it : items_.end();
        }
        const_iterator find(std::uint64_t id) const { return const_cast<IdMap*>(this)->find(id); }
        T& at(std::uint64_t id) { return find(id)->second; }
        T& operator[](std::uint64_t id) {
            auto it = lowerBound(id);
            if (it == items_.end() || it->first != id) it = items_.insert(it, Entry{id, T{}});
            return it->second;
        }
        iterator erase(iterator it) { return items_.erase(it); }
        template <class Pred>
        void eraseIf(Pred pred) {
            std::erase_if(items_, pred);
        }

    private:
        iterator lowerBound(std::uint64_t id) {
            return std::lower_bound(
                items_.begin(), items_.end(), id,
                [](const Entry& e, std::uint64_t key) { return e.first < key; });
        }
        std::vector<Entry> items_;
    };

    // The colliders of one scene object that have a shape, by the object's slot: a moved object
    // finds its shapes without a lookup per component.
    struct ObjectShapes {
        std::uint32_t generation = 0;
        std::vector<std::uint64_t> shapes;
    };

    static std::uint64_t idOf(const Component& c);
    std::vector<std::uint64_t>& shapesOf(Ref<SceneObject> object);
    static Params paramsOf(const Collider& c, ShapeKind kind);
    // Everything but the step: structure, settings, teleports.
    void prepare();
    // Marks the shapes of the objects the world reports moved since the last step.
    void noticeMoved();
    // The collider's settings are those its body was built from (false when it is gone).
    bool sameParams(const Shape& shape) const;
    // The same for one rigid body, before a call acts on it (a body made this frame can be
    // pushed at once); returns its physics body's id, or 0 when it has none.
    std::uint64_t ready(Rigidbody& rb);
    void resolve();
    void build(std::uint64_t id, Shape& shape);
    void unbuild(std::uint64_t id, Shape& shape);
    void rebuild(std::uint64_t id, Shape& shape);  // keeps the velocities of a moving body
    void pushSettings(Body& body);
    // Rebuilds the body when the collider's geometry changed, else teleports it when its
    // transform was set.
    void pushTransform(std::uint64_t id, Shape& shape);
    void writeBack();
    // The pose of a moving body after its step: where it is, or where its last sound step left
    // it when this one did not, the body then put back there at rest.
    Pose soundPose(Body& body, const SceneObject& root);
    void deliverTriggers(const std::vector<TriggerBegin>& began);
    Body& entryOf(Rigidbody& rb);
    // The built, enabled physics body of a rigid body, or 0.
    std::uint64_t primaryOf(const Rigidbody& rb) const;

    PhysicsWorld physics_;
    IdMap<Shape> shapes_;  // by collider id
    IdMap<Body> bodies_;   // by rigid body id
    std::vector<ObjectShapes> byObject_;
    std::vector<Ref<Component>> listeners_;
    std::vector<Ref<SceneObject>> moved_;  // reused by noticeMoved
    bool dirty_ = false;                   // colliders or rigid bodies came or went
};

}  // namespace engine
