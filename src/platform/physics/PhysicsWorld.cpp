// Index of this file
// [SECTION] Conversions and checks
// [SECTION] Bodies and Bullet's callbacks
// [SECTION] The world behind the interface
// [SECTION] Adding and removing bodies
// [SECTION] Poses and velocities
// [SECTION] Forces
// [SECTION] Settings
// [SECTION] Stepping and rays

#include "platform/physics/detail/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Log.h"

namespace engine {
namespace {

// --- Conversions and checks ---

btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

// Bullet places a body at its centre of mass; the game places it at its origin.
btTransform toBt(const Pose& pose, Vec3 center) {
    Quat q = pose.rotation.normalized();
    btTransform t(btQuaternion(q.x, q.y, q.z, q.w), toBt(pose.position));
    t.setOrigin(t(toBt(center)));
    return t;
}

Pose fromBt(const btTransform& t, Vec3 center) {
    btQuaternion q = t.getRotation();
    return {fromBt(t.getOrigin() - t.getBasis() * toBt(center)), Quat{q.x(), q.y(), q.z(), q.w()}};
}

btVector3 freeAxes(int constraints, Constraints x, Constraints y, Constraints z) {
    auto factor = [&](Constraints axis) { return (constraints & axis) != 0 ? 0.0f : 1.0f; };
    return {factor(x), factor(y), factor(z)};
}

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Why a definition cannot make a body, or nullptr when it can.
const char* defProblem(const BodyDef& def) {
    if (!std::isfinite(def.mass) || def.mass < 0) return "mass must be 0 (static) or positive";
    if (!(def.drag >= 0) || !(def.angularDrag >= 0)) return "drag must not be negative";
    if (def.shape == ShapeKind::Box && !(def.halfExtents.x > 0 && def.halfExtents.y > 0 &&
                                         def.halfExtents.z > 0 && finite(def.halfExtents)))
        return "box half extents must be positive";
    if (def.shape == ShapeKind::Sphere && !(def.radius > 0 && std::isfinite(def.radius)))
        return "sphere radius must be positive";
    if (!finite(def.position) || !finite(def.center)) return "position is not finite";
    return nullptr;
}

std::string describe(const char* operation, std::uint64_t id) {
    return std::string("physics: ") + operation + " body " + std::to_string(id) + ": ";
}

// --- Bodies and Bullet's callbacks ---

// What a trigger's last test against another body found, valid while neither has moved since.
struct Touch {
    std::uint64_t other = 0;
    std::uint64_t triggerPlaced = 0, otherPlaced = 0;
    bool overlapping = false;
};

struct Body {
    std::uint64_t id = 0;
    BodyDef def;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btRigidBody> rigid;
    bool enabled = true;
    // When the body was last placed by code or came into the world, on the world's own clock
    // of such events (so a body rebuilt under the same id is new); a body that moves under the
    // simulation counts as moved at every step.
    std::uint64_t placed = 0;
    std::vector<Touch> touches;  // a trigger's tests of its candidates at the last step

    bool dynamic() const { return def.mass > 0 && !def.kinematic; }
};

Body& bodyOf(const btCollisionObject* object) {
    return *static_cast<Body*>(object->getUserPointer());
}

// Whether two shapes overlap: Bullet also reports near misses within its contact margin, and
// only real overlaps count.
struct OverlapTest : btCollisionWorld::ContactResultCallback {
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        if (point.getDistance() < 0) overlapping = true;
        return 0;
    }
    bool overlapping = false;
};

// The bodies whose boxes in the broadphase reach into a trigger's box: the candidates that
// btCollisionWorld::contactTest would test.
struct BoxCandidates : btBroadphaseAabbCallback {
    BoxCandidates(const btCollisionObject* trigger, std::vector<const btCollisionObject*>& found)
        : trigger_(trigger), found_(found) {}
    bool process(const btBroadphaseProxy* proxy) override {
        const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (other != trigger_) found_.push_back(other);
        return true;
    }

private:
    const btCollisionObject* trigger_;
    std::vector<const btCollisionObject*>& found_;
};

struct SolidRayCallback : btCollisionWorld::ClosestRayResultCallback {
    SolidRayCallback(const btVector3& from, const btVector3& to, std::uint64_t ignoreOwner)
        : ClosestRayResultCallback(from, to), ignoreOwner_(ignoreOwner) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
        const Body& body = bodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return !body.def.trigger && (ignoreOwner_ == 0 || body.def.owner != ignoreOwner_);
    }

private:
    std::uint64_t ignoreOwner_;
};

}  // namespace

// --- The world behind the interface ---

struct PhysicsWorld::Impl {
    // Declared in the order Bullet needs them built; the world goes first on destruction.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    // Ordered by id, so that every pass over the bodies runs in the same order in every run.
    std::map<std::uint64_t, Body> bodies;
    // The enabled triggers and moving bodies, by id, for the passes of every step; rebuilt when
    // bodies come, go or change kind.
    std::vector<Body*> triggers, moving;
    bool listsStale = true;
    std::vector<TriggerBegin> overlaps;  // (trigger, other) pairs overlapping after the last step
    std::vector<TriggerBegin> now, began;
    std::vector<const btCollisionObject*> candidates;
    std::vector<Touch> fresh;
    std::uint64_t placements = 0;  // the clock of Body::placed

    Impl() {
        world.setGravity(btVector3(0, -9.81f, 0));
        // Static bodies keep their boxes; setPose updates the box of a body it moves.
        world.setForceUpdateAllAabbs(false);
    }

    ~Impl() {
        for (auto& [id, body] : bodies)
            if (body.enabled) world.removeRigidBody(body.rigid.get());
    }

    Body* find(std::uint64_t id, const char* operation) {
        auto it = bodies.find(id);
        if (it != bodies.end()) return &it->second;
        log().error(describe(operation, id) + "no such body");
        return nullptr;
    }

    static void applyConstraints(Body& body) {
        btRigidBody& rb = *body.rigid;
        const int c = body.def.constraints;
        rb.setLinearFactor(freeAxes(c, FreezePositionX, FreezePositionY, FreezePositionZ));
        rb.setAngularFactor(freeAxes(c, FreezeRotationX, FreezeRotationY, FreezeRotationZ));
        // Bullet's factors only filter forces and impulses; a frozen axis must also stop coasting.
        rb.setLinearVelocity(rb.getLinearVelocity() * rb.getLinearFactor());
        rb.setAngularVelocity(rb.getAngularVelocity() * rb.getAngularFactor());
    }

    // Brings Bullet's flags, mass and gravity in line with the definition; the body must be out
    // of the world, since Bullet sorts bodies into static and moving ones when they are added.
    void configure(Body& body) {
        btRigidBody& rb = *body.rigid;
        const BodyDef& def = body.def;
        const bool dynamic = body.dynamic();
        btVector3 inertia(0, 0, 0);
        if (dynamic) body.shape->calculateLocalInertia(def.mass, inertia);
        rb.setMassProps(dynamic ? def.mass : 0, inertia);
        rb.updateInertiaTensor();

        int flags = rb.getCollisionFlags() &
                    ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                      btCollisionObject::CF_NO_CONTACT_RESPONSE);
        if (def.kinematic)
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        else if (!dynamic)
            flags |= btCollisionObject::CF_STATIC_OBJECT;
        if (def.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        rb.setCollisionFlags(flags);

        const bool gravity = dynamic && def.useGravity;
        rb.setFlags(gravity ? rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY
                            : rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(gravity ? world.getGravity() : btVector3(0, 0, 0));

        if (!dynamic) {
            rb.setLinearVelocity(btVector3(0, 0, 0));
            rb.setAngularVelocity(btVector3(0, 0, 0));
        }
        applyConstraints(body);
        rb.setDamping(0, 0);  // drag is applied by step() with the game's own formula
        rb.setFriction(def.friction);
        // Moving bodies never sleep: a small world, and no sleeper left floating when the
        // building under it is removed or disabled.
        rb.forceActivationState(def.kinematic || dynamic ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    }

    // Changes what configure() reads; Bullet sorts bodies when they are added, so the body
    // leaves the world for the change.
    template <class Change>
    void reconfigure(Body& body, Change change) {
        if (body.enabled) world.removeRigidBody(body.rigid.get());
        change(body.def);
        configure(body);
        place(body);
        listsStale = true;
        if (body.enabled) world.addRigidBody(body.rigid.get());
    }

    // The body left the world: no pair names it any more.
    void forget(std::uint64_t id) {
        std::erase_if(overlaps,
                      [id](const TriggerBegin& p) { return p.trigger == id || p.other == id; });
        listsStale = true;
    }

    void place(Body& body) { body.placed = ++placements; }

    void refreshLists() {
        if (!listsStale) return;
        listsStale = false;
        triggers.clear();
        moving.clear();
        for (auto& [id, body] : bodies) {
            if (!body.enabled) continue;
            if (body.def.trigger) triggers.push_back(&body);
            if (body.dynamic()) moving.push_back(&body);
        }
    }

    // Whether the trigger overlaps the other body now: the last step's answer while neither
    // moved since, else a new test. The answer is kept in `fresh`.
    bool overlapping(const Body& trigger, const Body& other) {
        const bool still = !trigger.dynamic() && !other.dynamic();
        auto last = std::find_if(trigger.touches.begin(), trigger.touches.end(),
                                 [&](const Touch& t) { return t.other == other.id; });
        if (still && last != trigger.touches.end() && last->triggerPlaced == trigger.placed &&
            last->otherPlaced == other.placed) {
            fresh.push_back(*last);
            return last->overlapping;
        }
        OverlapTest test;
        world.contactPairTest(trigger.rigid.get(), other.rigid.get(), test);
        fresh.push_back({other.id, trigger.placed, other.placed, test.overlapping});
        return test.overlapping;
    }

    std::vector<TriggerBegin> updateTriggers() {
        // Triggers are found by querying each trigger's box in the broadphase rather than by the
        // step's contact pairs: Bullet never pairs two static or kinematic bodies, and a bus stop
        // zone must still see a teleported student. The shapes of a pair are tested again only
        // when one of them moved: the ground under a zone is tested once.
        now.clear();
        for (Body* trigger : triggers) {
            const btRigidBody& rb = *trigger->rigid;
            btVector3 low, high;
            rb.getCollisionShape()->getAabb(rb.getWorldTransform(), low, high);
            candidates.clear();
            BoxCandidates collect(&rb, candidates);
            broadphase.aabbTest(low, high, collect);
            const std::uint64_t owner = trigger->def.owner;
            fresh.clear();
            for (const btCollisionObject* candidate : candidates) {
                const Body& other = bodyOf(candidate);
                if (owner != 0 && other.def.owner == owner) continue;
                if (overlapping(*trigger, other)) now.push_back({trigger->id, other.id});
            }
            std::swap(trigger->touches, fresh);
        }
        std::sort(now.begin(), now.end());
        began.clear();
        std::set_difference(now.begin(), now.end(), overlaps.begin(), overlaps.end(),
                            std::back_inserter(began));
        std::swap(overlaps, now);
        return began;
    }
};

// --- Adding and removing bodies ---

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

bool PhysicsWorld::addBody(std::uint64_t id, const BodyDef& def) {
    if (impl_->bodies.contains(id)) {
        log().error(describe("addBody", id) + "id already in use");
        return false;
    }
    if (const char* problem = defProblem(def)) {
        log().error(describe("addBody", id) + problem);
        return false;
    }
    Body& body = impl_->bodies[id];
    body.id = id;
    body.def = def;
    if (def.shape == ShapeKind::Box)
        body.shape = std::make_unique<btBoxShape>(toBt(def.halfExtents));
    else
        body.shape = std::make_unique<btSphereShape>(def.radius);
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, body.shape.get());
    info.m_startWorldTransform = toBt(Pose{def.position, def.rotation}, def.center);
    body.rigid = std::make_unique<btRigidBody>(info);
    body.rigid->setUserPointer(&body);
    impl_->configure(body);
    impl_->world.addRigidBody(body.rigid.get());
    impl_->place(body);
    impl_->listsStale = true;
    return true;
}

void PhysicsWorld::removeBody(std::uint64_t id) {
    Body* body = impl_->find(id, "removeBody");
    if (!body) return;
    if (body->enabled) impl_->world.removeRigidBody(body->rigid.get());
    impl_->forget(id);
    impl_->bodies.erase(id);
}

bool PhysicsWorld::hasBody(std::uint64_t id) const { return impl_->bodies.contains(id); }

// --- Poses and velocities ---

Pose PhysicsWorld::pose(std::uint64_t id) const {
    Body* body = impl_->find(id, "pose");
    return body ? fromBt(body->rigid->getWorldTransform(), body->def.center) : Pose{};
}

void PhysicsWorld::setPose(std::uint64_t id, const Pose& pose) {
    Body* body = impl_->find(id, "setPose");
    if (!body) return;
    if (!finite(pose.position)) {
        log().error(describe("setPose", id) + "position is not finite");
        return;
    }
    btRigidBody& rb = *body->rigid;
    btTransform t = toBt(pose, body->def.center);
    rb.setCenterOfMassTransform(t);
    // Same start and end of the step: a teleported kinematic body does not fling what it lands on.
    rb.setInterpolationWorldTransform(t);
    impl_->place(*body);
    if (body->enabled) impl_->world.updateSingleAabb(&rb);
}

Vec3 PhysicsWorld::linearVelocity(std::uint64_t id) const {
    Body* body = impl_->find(id, "linearVelocity");
    return body ? fromBt(body->rigid->getLinearVelocity()) : Vec3{};
}

void PhysicsWorld::setLinearVelocity(std::uint64_t id, Vec3 velocity) {
    Body* body = impl_->find(id, "setLinearVelocity");
    if (!body || !body->dynamic()) return;
    body->rigid->setLinearVelocity(toBt(velocity) * body->rigid->getLinearFactor());
}

Vec3 PhysicsWorld::angularVelocity(std::uint64_t id) const {
    Body* body = impl_->find(id, "angularVelocity");
    return body ? fromBt(body->rigid->getAngularVelocity()) : Vec3{};
}

void PhysicsWorld::setAngularVelocity(std::uint64_t id, Vec3 velocity) {
    Body* body = impl_->find(id, "setAngularVelocity");
    if (!body || !body->dynamic()) return;
    body->rigid->setAngularVelocity(toBt(velocity) * body->rigid->getAngularFactor());
}

void PhysicsWorld::putBack(std::uint64_t id, const Pose& pose) {
    Body* body = impl_->find(id, "putBack");
    if (!body || !body->dynamic()) return;
    btRigidBody& rb = *body->rigid;
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
    rb.setInterpolationLinearVelocity(btVector3(0, 0, 0));
    rb.setInterpolationAngularVelocity(btVector3(0, 0, 0));
    rb.clearForces();
    if (btBroadphaseProxy* proxy = rb.getBroadphaseHandle())
        impl_->world.getPairCache()->cleanProxyFromPairs(proxy, &impl_->dispatcher);
    setPose(id, pose);
    rb.activate(true);
}

// --- Forces ---

void PhysicsWorld::applyForce(std::uint64_t id, Vec3 force) {
    Body* body = impl_->find(id, "applyForce");
    if (body && body->dynamic()) body->rigid->applyCentralForce(toBt(force));
}

void PhysicsWorld::applyTorque(std::uint64_t id, Vec3 torque) {
    Body* body = impl_->find(id, "applyTorque");
    if (body && body->dynamic()) body->rigid->applyTorque(toBt(torque));
}

void PhysicsWorld::applyForceAtPoint(std::uint64_t id, Vec3 force, Vec3 worldPoint) {
    Body* body = impl_->find(id, "applyForceAtPoint");
    if (!body || !body->dynamic()) return;
    btRigidBody& rb = *body->rigid;
    rb.applyForce(toBt(force), toBt(worldPoint) - rb.getCenterOfMassPosition());
}

// --- Settings ---

void PhysicsWorld::setDrag(std::uint64_t id, float drag) {
    Body* body = impl_->find(id, "setDrag");
    if (!body) return;
    if (!(drag >= 0))
        log().error(describe("setDrag", id) + "drag must not be negative");
    else
        body->def.drag = drag;
}

void PhysicsWorld::setAngularDrag(std::uint64_t id, float angularDrag) {
    Body* body = impl_->find(id, "setAngularDrag");
    if (!body) return;
    if (!(angularDrag >= 0))
        log().error(describe("setAngularDrag", id) + "drag must not be negative");
    else
        body->def.angularDrag = angularDrag;
}

void PhysicsWorld::setKinematic(std::uint64_t id, bool kinematic) {
    Body* body = impl_->find(id, "setKinematic");
    if (!body || body->def.kinematic == kinematic) return;
    impl_->reconfigure(*body, [&](BodyDef& def) { def.kinematic = kinematic; });
}

void PhysicsWorld::setMass(std::uint64_t id, float mass) {
    Body* body = impl_->find(id, "setMass");
    if (!body || body->def.mass == mass) return;
    if (!std::isfinite(mass) || mass < 0) {
        log().error(describe("setMass", id) + "mass must be 0 (static) or positive");
        return;
    }
    impl_->reconfigure(*body, [&](BodyDef& def) { def.mass = mass; });
}

void PhysicsWorld::setUseGravity(std::uint64_t id, bool useGravity) {
    Body* body = impl_->find(id, "setUseGravity");
    if (!body || body->def.useGravity == useGravity) return;
    impl_->reconfigure(*body, [&](BodyDef& def) { def.useGravity = useGravity; });
}

void PhysicsWorld::setFriction(std::uint64_t id, float friction) {
    Body* body = impl_->find(id, "setFriction");
    if (!body) return;
    if (!(friction >= 0)) {
        log().error(describe("setFriction", id) + "friction must not be negative");
        return;
    }
    body->def.friction = friction;
    body->rigid->setFriction(friction);
}

void PhysicsWorld::setConstraints(std::uint64_t id, int constraints) {
    Body* body = impl_->find(id, "setConstraints");
    if (!body) return;
    body->def.constraints = constraints;
    Impl::applyConstraints(*body);
}

int PhysicsWorld::constraints(std::uint64_t id) const {
    Body* body = impl_->find(id, "constraints");
    return body ? body->def.constraints : FreezeNone;
}

void PhysicsWorld::setEnabled(std::uint64_t id, bool enabled) {
    Body* body = impl_->find(id, "setEnabled");
    if (!body || body->enabled == enabled) return;
    body->enabled = enabled;
    impl_->place(*body);
    impl_->listsStale = true;
    if (enabled) {
        impl_->world.addRigidBody(body->rigid.get());
    } else {
        impl_->world.removeRigidBody(body->rigid.get());
        impl_->forget(id);
    }
}

bool PhysicsWorld::enabled(std::uint64_t id) const {
    Body* body = impl_->find(id, "enabled");
    return body && body->enabled;
}

// --- Stepping and rays ---

std::vector<TriggerBegin> PhysicsWorld::step(float dt) {
    if (!(dt > 0) || !std::isfinite(dt)) {
        log().error("physics: step: time step must be positive, got " + std::to_string(dt));
        return {};
    }
    impl_->refreshLists();
    for (Body* body : impl_->moving) {
        btRigidBody& rb = *body->rigid;
        rb.setLinearVelocity(rb.getLinearVelocity() * (1.0f / (1.0f + body->def.drag * dt)));
        rb.setAngularVelocity(rb.getAngularVelocity() *
                              (1.0f / (1.0f + body->def.angularDrag * dt)));
    }
    // No substeps: the caller's accumulator already cuts game time into fixed steps.
    impl_->world.stepSimulation(dt, 0, dt);
    return impl_->updateTriggers();
}

std::optional<RayHit> PhysicsWorld::raycast(Vec3 from, Vec3 to, std::uint64_t ignoreOwner) const {
    if (from == to) return std::nullopt;
    SolidRayCallback callback(toBt(from), toBt(to), ignoreOwner);
    impl_->world.rayTest(toBt(from), toBt(to), callback);
    if (!callback.hasHit()) return std::nullopt;
    return RayHit{fromBt(callback.m_hitPointWorld), fromBt(callback.m_hitNormalWorld),
                  bodyOf(callback.m_collisionObject).id, callback.m_closestHitFraction};
}

}  // namespace engine
