// Index of this file
// [SECTION] Ids, poses and handles
// [SECTION] What the components report
// [SECTION] Bodies
// [SECTION] Keeping the physics world in line with the scene
// [SECTION] The step: writing back, triggers

#include "platform/physics/BulletPhysics.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/core/detail/TransformNotice.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace engine {
namespace {

// --- Ids, poses and handles ---

std::uint64_t pack(std::uint32_t index, std::uint32_t generation) {
    // Index 2 with generation 5 gives 0x200000005. The cast has to come before the shift, since
    // shifting a 32-bit value by 32 is undefined.
    return (static_cast<std::uint64_t>(index) << 32) | generation;
}

// Used for BodyDef::owner alone; shapes and bodies are keyed by idOf instead.
std::uint64_t objectId(const SceneObject& o) {
    Ref<SceneObject> r = o.self();
    return pack(r.index(), r.generation());
}

Vec3 mul(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
// Mirrored objects have negative scales, while extents must not be negative.
Vec3 abs(Vec3 a) { return {std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)}; }

Pose poseOf(const SceneObject& o) { return {o.position(), o.rotation()}; }

// The pose of `o` in the frame of its ancestor `root`, composed as SceneObject composes world
// poses (each parent's own scale applies to its children's positions).
Pose relativePose(const SceneObject& o, const SceneObject& root) {
    // Walks upwards from `o`, wrapping the pose found so far in each parent's frame, and stops
    // before `root`, whose own position and rotation stay out. A child at local (1, 0, 0) under a
    // root scaled by 2 ends at (2, 0, 0).
    Pose rel;
    for (const SceneObject* p = &o; p && p != &root; p = p->parent().tryGet()) {
        const SceneObject* parent = p->parent().tryGet();
        Vec3 offset = parent ? mul(p->localPosition(), parent->localScale()) : p->localPosition();
        rel = {offset + p->localRotation() * rel.position, p->localRotation() * rel.rotation};
    }
    return rel;
}

// The collider behind a handle, looked up as a component: Ref<Collider>::tryGet would check
// the type again on every call, and a shape's handle always names a collider.
Collider* colliderOf(const Ref<Collider>& c) {
    return static_cast<Collider*>(Ref<Component>(c).tryGet());
}

bool alive(const Ref<Collider>& c) {
    const Collider* p = c.tryGet();
    return p && p->isActiveAndEnabled();
}

}  // namespace

// By creation order, not by handle slot: the physics meets its bodies in id order, and a slot
// depends on what the world freed before (an earlier scene, a ghost's parts), which would make
// the same scene step differently after another history. Never 0, which stands for none.
std::uint64_t BulletPhysics::idOf(const Component& c) { return c.creationOrder() + 1; }

// The key in shapes_ is therefore also the id of the body in physics_, and no translation is
// needed between them.
std::uint64_t BulletPhysics::bodyId(const Collider& c) { return idOf(c); }

// --- What the components report ---

void BulletPhysics::colliderActivated(Collider& c) {
    // Creates the entry on the first activation; later ones find it again, possibly with its
    // disabled body still in place. The kind is settled once: anything that is not exactly a
    // SphereCollider is handled as a box.
    Shape& shape = shapes_[idOf(c)];
    if (shape.collider.isNull()) {
        shape.collider = c.self<Collider>();
        shape.object = c.objectRef();
        shape.kind = &c.type() == detail::typeOf<SphereCollider> ? ShapeKind::Sphere : ShapeKind::Box;
        shapesOf(shape.object).push_back(idOf(c));
    }
    // Building is left to resolve, so that many activations in a row cost one pass.
    shape.active = true;
    dirty_ = true;
}

void BulletPhysics::colliderDeactivated(Collider& c) {
    // Also called from the collider's destructor: only the handle may be used here.
    const std::uint64_t id = idOf(c);
    auto it = shapes_.find(id);
    if (it == shapes_.end()) return;
    it->second.active = false;
    // Disabled at once rather than at the next resolve, and kept so that a reactivation need not
    // build it again. The dirty flag lets resolve pick another primary shape if this was the one.
    if (it->second.built) physics_.setEnabled(id, false);
    dirty_ = true;
}

BulletPhysics::Body& BulletPhysics::entryOf(Rigidbody& rb) {
    // An entry may be made by an activation, by setFriction or by a collider that finds its owner
    // in resolve, whichever comes first, so the active state is read from the component.
    Body& body = bodies_[idOf(rb)];
    if (body.rigidbody.isNull()) {
        body.rigidbody = rb.self<Rigidbody>();
        body.active = rb.isActiveAndEnabled();
    }
    return body;
}

void BulletPhysics::bodyActivated(Rigidbody& rb) {
    entryOf(rb).active = true;
    dirty_ = true;
}

void BulletPhysics::bodyDeactivated(Rigidbody& rb) {
    // Looks up without creating, so a body that was never entered does not gain an entry on its
    // way out.
    auto it = bodies_.find(idOf(rb));
    if (it == bodies_.end()) return;
    it->second.active = false;
    dirty_ = true;
}

// Friction lives in the entry, not on the Rigidbody, and reaches the physics with the next
// pushSettings.
void BulletPhysics::setFriction(Rigidbody& rb, float friction) { entryOf(rb).friction = friction; }

void BulletPhysics::addStepListener(Component& listener) {
    Ref<Component> r = listener.self();
    // Adding a listener twice has no effect; listeners are called in the order they were added.
    if (std::find(listeners_.begin(), listeners_.end(), r) == listeners_.end())
        listeners_.push_back(r);
}

void BulletPhysics::removeStepListener(Component& listener) {
    std::erase(listeners_, listener.self());
}

// --- Bodies ---

std::uint64_t BulletPhysics::primaryOf(const Rigidbody& rb) const {
    // The stored primary dates from the last resolve, so its shape is checked again: it may have
    // been deactivated since or have failed to build. 0 means that there is no body to act on.
    auto body = bodies_.find(idOf(rb));
    if (body == bodies_.end() || body->second.primary == 0) return 0;
    auto shape = shapes_.find(body->second.primary);
    if (shape == shapes_.end() || !shape->second.built || !shape->second.active) return 0;
    return body->second.primary;
}

// The getters only read what the physics holds now, and give zero without a body. The setters go
// through ready, which first brings the body up to date; without a body the call is dropped.
Vec3 BulletPhysics::velocity(const Rigidbody& rb) const {
    std::uint64_t id = primaryOf(rb);
    return id ? physics_.linearVelocity(id) : Vec3{};
}

void BulletPhysics::setVelocity(Rigidbody& rb, Vec3 v) {
    if (std::uint64_t id = ready(rb)) physics_.setLinearVelocity(id, v);
}

Vec3 BulletPhysics::angularVelocity(const Rigidbody& rb) const {
    std::uint64_t id = primaryOf(rb);
    return id ? physics_.angularVelocity(id) : Vec3{};
}

void BulletPhysics::setAngularVelocity(Rigidbody& rb, Vec3 v) {
    if (std::uint64_t id = ready(rb)) physics_.setAngularVelocity(id, v);
}

void BulletPhysics::addForce(Rigidbody& rb, Vec3 force, const Vec3* worldPoint) {
    // Made ready first, so that a force given right after a change of mass or place acts on the
    // changed body.
    const std::uint64_t id = ready(rb);
    if (!id) return;
    if (worldPoint)
        physics_.applyForceAtPoint(id, force, *worldPoint);
    else
        physics_.applyForce(id, force);
}

void BulletPhysics::addTorque(Rigidbody& rb, Vec3 torque) {
    if (std::uint64_t id = ready(rb)) physics_.applyTorque(id, torque);
}

// --- Keeping the physics world in line with the scene ---

namespace {

// Fills in the shape only; build adds pose, owner and settings. pushTransform uses the same result
// to see whether the existing body still fits.
BodyDef shapeDef(const Collider& c, ShapeKind kind, const SceneObject& o) {
    const Vec3 scale = o.worldScale();
    BodyDef def;
    def.trigger = c.isTrigger;
    def.center = mul(c.center, scale);
    def.shape = kind;
    if (kind == ShapeKind::Box) {
        // A size of (2, 1, 1) under a scale of (-3, 1, 1) gives half extents (3, 0.5, 0.5).
        def.halfExtents = abs(mul(static_cast<const BoxCollider&>(c).size, scale)) * 0.5f;
    } else {
        // A sphere cannot be stretched, so the largest axis counts: radius 0.5 under a scale of
        // (1, 2, -3) becomes 1.5.
        def.radius = std::fabs(static_cast<const SphereCollider&>(c).radius) *
                     std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    }
    return def;
}

// Values the physics world cannot take are logged against the rigid body and replaced.
float checked(const Rigidbody& rb, const char* field, float value, float smallest, float fallback) {
    // NaN fails the first comparison, infinity the second test.
    if (value >= smallest && std::isfinite(value)) return value;
    log().error(rb.describe() + ": " + field + " " + std::to_string(value) + " is out of range; " +
                std::to_string(fallback) + " is used");
    return fallback;
}

// A mass below this is replaced by 1, not raised to this bound.
constexpr float kSmallestMass = 1e-3f;

}  // namespace

// Only the shapes whose object moved, or whose collider was changed, are pushed; in id order, as
// every step has done, so that Bullet sees its bodies moved in the same order.
void BulletPhysics::prepare() {
    // Ownership comes first, because pushing settings and poses needs each body's primary shape
    // and built bodies. The passes below only raise dirty_ when they meet something destroyed or
    // reparented, since resolving there would erase entries from the maps being walked.
    if (dirty_) resolve();
    for (auto& [key, body] : bodies_) pushSettings(body);
    noticeMoved();
    for (auto& [id, shape] : shapes_)
        if (std::exchange(shape.noticed, false) || !sameParams(shape)) pushTransform(id, shape);
    if (dirty_) resolve();  // something was destroyed or changed parents
}

std::vector<std::uint64_t>& BulletPhysics::shapesOf(Ref<SceneObject> object) {
    // Indexed by the object's slot. A different generation means the slot now belongs to another
    // object, so the old ids are dropped. The returned reference holds only until the next call,
    // which may resize the list.
    if (object.index() >= byObject_.size()) byObject_.resize(object.index() + 1);
    ObjectShapes& entry = byObject_[object.index()];
    if (entry.generation != object.generation()) {
        entry.generation = object.generation();
        entry.shapes.clear();
    }
    return entry.shapes;
}

void BulletPhysics::noticeMoved() {
    detail::takeMovedObjects(world(), moved_);
    for (const Ref<SceneObject>& r : moved_) {
        if (r.index() >= byObject_.size()) continue;
        const ObjectShapes& entry = byObject_[r.index()];
        // The ids recorded here belong to an earlier object in the same slot.
        if (entry.generation != r.generation()) continue;
        for (std::uint64_t id : entry.shapes)
            if (auto shape = shapes_.find(id); shape != shapes_.end()) shape->second.noticed = true;
    }
}

// Collider fields are public and change without a report, so they are compared in every step. The
// values are the unscaled ones; a change of scale is noticed through the object's transform.
bool BulletPhysics::sameParams(const Shape& shape) const {
    const Collider* c = colliderOf(shape.collider);
    if (!c) return false;
    const Params& p = shape.params;
    if (c->isTrigger != p.trigger || !(c->center == p.center)) return false;
    return shape.kind == ShapeKind::Box ? static_cast<const BoxCollider*>(c)->size == p.size
                                        : static_cast<const SphereCollider*>(c)->radius == p.radius;
}

std::uint64_t BulletPhysics::ready(Rigidbody& rb) {
    // Does for one body what prepare does for all, so that calls between steps do not act on
    // outdated state. The id survives a rebuild in pushTransform, as the body is added again under
    // the same one.
    if (dirty_) resolve();
    auto body = bodies_.find(idOf(rb));
    if (body == bodies_.end()) return 0;
    pushSettings(body->second);
    const std::uint64_t id = primaryOf(rb);
    if (id) pushTransform(id, shapes_.at(id));
    return id;
}

void BulletPhysics::resolve() {
    // Cleared before the work, so that anything raising it meanwhile asks for another pass. The
    // pass drops what was destroyed, assigns each active shape an owner, chooses a primary shape
    // per body, and then builds what is missing.
    dirty_ = false;
    for (auto it = shapes_.begin(); it != shapes_.end();) {
        if (it->second.collider) {
            ++it;
            continue;
        }
        unbuild(it->first, it->second);
        // Only if the slot still belongs to this object; otherwise the list is already that of its
        // successor.
        if (const Ref<SceneObject> o = it->second.object;
            o.index() < byObject_.size() && byObject_[o.index()].generation == o.generation())
            std::erase(byObject_[o.index()].shapes, it->first);
        it = shapes_.erase(it);
    }
    bodies_.eraseIf([](const auto& entry) { return !entry.second.rigidbody; });

    // Each active collider belongs to the nearest active rigid body at or above its object.
    std::map<std::uint64_t, Ref<Rigidbody>> owners;
    // Shapes are visited in id order and try_emplace keeps the first entry, so the collider
    // created earliest wins.
    std::map<std::uint64_t, std::uint64_t> firstSolid, firstAny;  // rigid body id -> shape id
    for (auto& [id, shape] : shapes_) {
        if (!shape.active) continue;
        Ref<Rigidbody> owner;
        // An inactive rigid body is passed over, so its colliders go to an active one higher up or
        // become static.
        for (const SceneObject* o = shape.object.tryGet(); o && !owner; o = o->parent().tryGet())
            if (Ref<Rigidbody> rb = o->getComponent<Rigidbody>(); rb && rb->isActiveAndEnabled())
                owner = rb;
        owners[id] = owner;
        if (!owner) continue;
        const std::uint64_t bodyKey = idOf(owner.get());
        // Guarantees an entry in bodies_, which the loops below need to store the primary and to
        // look it up with at().
        entryOf(owner.get());
        firstAny.try_emplace(bodyKey, id);
        if (!shape.collider->isTrigger) firstSolid.try_emplace(bodyKey, id);
    }
    for (auto& [key, body] : bodies_) {
        auto solid = firstSolid.find(key);
        auto any = firstAny.find(key);
        // The primary shape is the one that carries the body's mass and motion. A solid collider
        // is preferred over a trigger: with trigger 4 and solid 7 it is 7, with trigger 4 alone it
        // is 4.
        body.primary = solid != firstSolid.end() ? solid->second
                       : any != firstAny.end()   ? any->second
                                                 : 0;
        if (body.active && body.primary == 0 && !body.warnedEmpty) {
            // Not reset here, so a body is warned about once even if it stays empty through many
            // passes.
            body.warnedEmpty = true;
            log().warning(body.rigidbody->describe() +
                          ": no active collider on it or beneath it; the body does not move");
        }
    }

    for (auto& [id, shape] : shapes_) {
        if (!shape.active) continue;  // keeps its disabled body until it comes back
        const Ref<Rigidbody> owner = owners[id];
        const bool primary = owner && bodies_.at(idOf(owner.get())).primary == id;
        // Owner, mass and kinematic state are given when the body is created, so a new owner or
        // role needs a new body. unbuild clears `built`, which leads to build below.
        if (shape.built && (!(shape.body == owner) || shape.primary != primary)) unbuild(id, shape);
        shape.body = owner;
        shape.primary = primary;
        // Remembered so that pushTransform can tell when the object was hung elsewhere and
        // ownership must be worked out again.
        shape.parent = shape.object->parent();
        if (!shape.built)
            build(id, shape);
        else if (!physics_.enabled(id))
            physics_.setEnabled(id, true);
    }
}

// The field of the other kind stays zero, so that it cannot make two equal shapes compare as
// different.
BulletPhysics::Params BulletPhysics::paramsOf(const Collider& c, ShapeKind kind) {
    Params p{c.isTrigger, c.center, {}, 0};
    if (kind == ShapeKind::Box)
        p.size = static_cast<const BoxCollider&>(c).size;
    else
        p.radius = static_cast<const SphereCollider&>(c).radius;
    return p;
}

void BulletPhysics::build(std::uint64_t id, Shape& shape) {
    const Collider& c = shape.collider.get();
    SceneObject& o = shape.object.get();
    detail::watchTransform(o);
    BodyDef def = shapeDef(c, shape.kind, o);
    shape.geometry = {def.shape, def.halfExtents, def.radius, def.center, def.trigger};
    shape.params = paramsOf(c, shape.kind);
    const Pose pose = poseOf(o);
    def.position = pose.position;
    def.rotation = pose.rotation;
    def.owner = objectId(o);
    if (shape.body) {
        const Rigidbody& rb = shape.body.get();
        // All colliders of a rigid body name its object as owner, wherever they sit beneath it.
        def.owner = objectId(rb.object());
        // Only the primary shape receives the rigid body's settings. A shape without a rigid body
        // skips this block and keeps the defaults of BodyDef.
        if (shape.primary) {
            Body& body = bodies_.at(idOf(rb));
            // Gives soundPose a place to return to even if the first step already goes wrong.
            body.lastSound = pose;
            // Holds the raw values, not the checked ones. pushSettings compares against them, so
            // an out-of-range value is logged when it changes and not in every step.
            body.pushed = {rb.mass,       rb.drag,        rb.angularDrag, rb.isKinematic,
                           rb.useGravity, rb.constraints, body.friction};
            def.mass = checked(rb, "mass", rb.mass, kSmallestMass, 1);
            def.drag = checked(rb, "drag", rb.drag, 0, 0);
            def.angularDrag = checked(rb, "angularDrag", rb.angularDrag, 0, 0);
            def.kinematic = rb.isKinematic;
            def.useGravity = rb.useGravity;
            def.constraints = rb.constraints;
            def.friction = checked(rb, "friction", body.friction, 0, 0);
        } else {
            def.kinematic = true;  // follows its rigid body, placed after every step
        }
    }
    // A refused body stays unbuilt, and the next resolve tries it again.
    shape.built = physics_.addBody(id, def);
    if (!shape.built) log().error(c.describe() + ": no physics body (see the line before)");
    shape.version = o.transformVersion();
    // A freshly built shape counts as having stood here from the start, which deliverTriggers
    // relies on.
    shape.moved = false;
}

void BulletPhysics::unbuild(std::uint64_t id, Shape& shape) {
    // Does nothing for an unbuilt shape, so callers need not check. The entry itself stays in
    // shapes_.
    if (!shape.built) return;
    physics_.removeBody(id);
    shape.built = false;
}

void BulletPhysics::rebuild(std::uint64_t id, Shape& shape) {
    // Read before the old body goes; without this, changing a moving object's scale would stop it.
    const Vec3 v = physics_.linearVelocity(id);
    const Vec3 w = physics_.angularVelocity(id);
    unbuild(id, shape);
    build(id, shape);
    if (!shape.built) return;
    physics_.setLinearVelocity(id, v);
    physics_.setAngularVelocity(id, w);
}

void BulletPhysics::pushSettings(Body& body) {
    const Rigidbody* rb = body.rigidbody.tryGet();
    // Only flagged, because prepare calls this while walking bodies_ and resolve erases from it.
    if (!rb) dirty_ = true;  // destroyed: its colliders become static
    if (!rb || body.primary == 0) return;
    auto shape = shapes_.find(body.primary);
    if (shape == shapes_.end() || !shape->second.built) return;
    const Settings now{rb->mass,       rb->drag,        rb->angularDrag, rb->isKinematic,
                       rb->useGravity, rb->constraints, body.friction};
    if (now == body.pushed) return;
    const std::uint64_t id = body.primary;
    // Copied before `pushed` is overwritten, so that each setting is passed on only if it changed
    // itself.
    const Settings was = body.pushed;
    body.pushed = now;
    if (now.mass != was.mass)
        physics_.setMass(id, checked(*rb, "mass", now.mass, kSmallestMass, 1));
    if (now.drag != was.drag) physics_.setDrag(id, checked(*rb, "drag", now.drag, 0, 0));
    if (now.angularDrag != was.angularDrag)
        physics_.setAngularDrag(id, checked(*rb, "angularDrag", now.angularDrag, 0, 0));
    if (now.kinematic != was.kinematic) physics_.setKinematic(id, now.kinematic);
    if (now.useGravity != was.useGravity) physics_.setUseGravity(id, now.useGravity);
    if (now.constraints != was.constraints) physics_.setConstraints(id, now.constraints);
    if (now.friction != was.friction)
        physics_.setFriction(id, checked(*rb, "friction", now.friction, 0, 0));
}

void BulletPhysics::pushTransform(std::uint64_t id, Shape& shape) {
    const Collider* c = colliderOf(shape.collider);
    const SceneObject* o = shape.object.tryGet();
    if (!c || !o) {
        dirty_ = true;  // destroyed: its body goes
        return;
    }
    if (!shape.built || !shape.active) return;
    if (!(o->parent() == shape.parent)) dirty_ = true;
    // The usual way out when only one object needed attention. From here on either the object's
    // transform or the collider's own fields have changed.
    if (o->transformVersion() == shape.version && paramsOf(*c, shape.kind) == shape.params) return;
    const BodyDef def = shapeDef(*c, shape.kind, *o);
    // The extents include the scale, so scaling the object or resizing the collider leads to a new
    // body, while a plain move or turn goes on to setPose.
    if (!(Geometry{def.shape, def.halfExtents, def.radius, def.center, def.trigger} ==
          shape.geometry)) {
        rebuild(id, shape);
        return;
    }
    // The fields changed but gave the same geometry, and the object stayed where it was.
    if (o->transformVersion() == shape.version) return;
    shape.version = o->transformVersion();
    physics_.setPose(id, poseOf(*o));
    // Marks a static collider as moved by code, so that its entry into a static trigger is
    // delivered. Shapes with a rigid body are reported without it.
    if (!shape.body) shape.moved = true;
}

// --- The step: writing back, triggers ---

void BulletPhysics::writeBack() {
    for (auto& [key, body] : bodies_) {
        // A kinematic body is led by its object, so there is no result to bring back.
        if (body.primary == 0 || body.pushed.kinematic) continue;
        auto found = shapes_.find(body.primary);
        if (found == shapes_.end()) continue;
        const Shape& shape = found->second;
        Rigidbody* rb = body.rigidbody.tryGet();
        SceneObject* o = shape.object.tryGet();
        if (!shape.built || !shape.active || !rb || !o) continue;
        SceneObject& root = rb->object();
        const Pose p = soundPose(body, root);
        if (o == &root) {
            root.setPose(p.position, p.rotation);
        } else {
            const Pose rel = relativePose(*o, root);
            // The primary collider may sit on a child, while the root has to be placed: the
            // child's relative pose is taken off again. With a child one unit above an unturned
            // root and the body at (5, 3, 0), the root goes to (5, 2, 0).
            const Quat rotation = (p.rotation * rel.rotation.conjugate()).normalized();
            root.setPose(p.position - rotation * rel.position, rotation);
        }
    }
    // What moved with a body is not a teleport; the body's other colliders follow it.
    for (auto& [id, shape] : shapes_) {
        if (!shape.built || !shape.active || !shape.body) continue;
        const SceneObject* o = shape.object.tryGet();
        if (!o || o->transformVersion() == shape.version) continue;
        // Recording the new version keeps the next prepare from pushing this pose into the physics
        // again. It takes a second loop because placing one body can also move objects of bodies
        // nested beneath it.
        shape.version = o->transformVersion();
        if (!shape.primary) physics_.setPose(id, poseOf(*o));
    }
}

namespace {
bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

Pose BulletPhysics::soundPose(Body& body, const SceneObject& root) {
    const Pose p = physics_.pose(body.primary);
    // Speeds are checked as well as the pose, since a speed that is not finite would spoil the
    // position in the next step.
    const bool finiteState = finite(p.position) && std::isfinite(p.rotation.x) &&
                             std::isfinite(p.rotation.y) && std::isfinite(p.rotation.z) &&
                             std::isfinite(p.rotation.w) &&
                             finite(physics_.linearVelocity(body.primary)) &&
                             finite(physics_.angularVelocity(body.primary));
    if (finiteState && p.position.y >= kFloor) {
        // A falling body's place is no place to put it back: the last one before the fall is.
        if (physics_.linearVelocity(body.primary).y > -kFalling) body.lastSound = p;
        body.putBack = false;
        return p;
    }
    // Repeated for as long as the state is unsound, but logged only at the first time in a row;
    // the next sound pose clears the flag.
    physics_.putBack(body.primary, body.lastSound);
    if (!body.putBack)
        log().error("physics: '" + root.path() + "' " +
                    (finiteState ? "fell out of the world"
                                 : "went to a position or speed that is not a number") +
                    "; put back at " + formatValue(Value(body.lastSound.position)) + ", at rest");
    body.putBack = true;
    return body.lastSound;
}

void BulletPhysics::deliverTriggers(const std::vector<TriggerBegin>& began) {
    struct Entry {
        Ref<Collider> trigger, other;
        Ref<SceneObject> receiver, entering;
    };
    // Collected as handles before anything is sent, because a receiver may change shapes_ while
    // the pairs are still being read.
    std::vector<Entry> entries;
    for (const TriggerBegin& pair : began) {
        auto trigger = shapes_.find(pair.trigger);
        auto other = shapes_.find(pair.other);
        if (trigger == shapes_.end() || other == shapes_.end()) continue;
        const Shape& t = trigger->second;
        const Shape& e = other->second;
        // Static scenery that lies in a static zone from the start is not an arrival.
        if (!t.body && !e.body && !e.moved) continue;
        entries.push_back({t.collider, e.collider, t.object, e.object});
    }
    // A receiver may deactivate or destroy what later entries name.
    for (const Entry& entry : entries)
        if (alive(entry.trigger) && alive(entry.other))
            world().sendTriggerEntered(entry.receiver, entry.entering);
}

void BulletPhysics::fixedStep(float dt) {
    prepare();
    std::erase_if(listeners_, [](const Ref<Component>& r) { return !r; });
    // A copy, so that listeners may add or remove others while it is walked. One added now is
    // first called in the next step; one removed is still called in this one if it is active.
    const std::vector<Ref<Component>> listeners = listeners_;
    for (const Ref<Component>& r : listeners) {
        Component* c = r.tryGet();
        // A destroyed listener gives a null pointer, which the cast passes on and the test below
        // skips.
        auto* listener = dynamic_cast<FixedStepListener*>(c);
        if (!listener || !c->isActiveAndEnabled()) continue;
        world().guarded(*c, "physics step", [&] { listener->physicsStep(dt); });
    }
    const std::vector<TriggerBegin> began = physics_.step(dt);
    // Objects are placed before triggers are delivered, so receivers see this step's poses and
    // what they move themselves is not overwritten by it.
    writeBack();
    deliverTriggers(began);
}

}  // namespace engine
