/*
 * Keeps an object's place in the tree and its transform. Local position, rotation and scale are
 * the stored truth; world position and rotation are composed through the parents on demand and
 * cached until markTransformChanged drops them here and in the descendants. The world setters
 * convert to local values through the parent, so they end in that same invalidation. Changes of
 * active flag or parent are handed to the World's refreshActivity, which works out what is now
 * active and runs the hooks.
 */
#include "platform/core/SceneObject.h"

#include "platform/core/Component.h"

namespace engine {

std::string SceneObject::path() const {
    std::string p = name;
    for (const SceneObject* o = parent_.tryGet(); o; o = o->parent_.tryGet()) p = o->name + "/" + p;
    return p;
}

void SceneObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // With no parent there is nothing above that could be inactive, so the object's own flag
    // decides.
    const SceneObject* p = parent_.tryGet();
    world().refreshActivity(*this, p ? p->activeInHierarchy_ : true);
}

void SceneObject::setPersistent() {
    if (parent_) setParent({});
    persistent_ = true;
}

Ref<SceneObject> SceneObject::child(int i) const {
    if (i < 0 || i >= childCount())
        throw IndexOutOfRange("child " + std::to_string(i) + " of '" + path() + "', which has " +
                              std::to_string(childCount()));
    return children_[static_cast<std::size_t>(i)];
}

Ref<SceneObject> SceneObject::findChild(std::string_view childName) const {
    // A child already asked to go is passed over, so a new one of the same name is found instead.
    for (const Ref<SceneObject>& r : children_)
        if (const SceneObject* c = r.tryGet(); c && c->name == childName && !c->destroyRequested_)
            return r;
    return {};
}

void SceneObject::setParent(Ref<SceneObject> newParent, bool keepWorldPose) {
    if (newParent == parent_) return;
    for (const SceneObject* p = newParent.tryGet(); p; p = p->parent_.tryGet())
        if (p == this)
            throw std::logic_error("'" + path() + "' cannot become a child of its own descendant");
    // Read while the old parent still applies: once parent_ changes, the pose would be composed
    // from the new one.
    Vec3 worldPos = position();
    Quat worldRot = rotation();
    World& w = world();
    if (SceneObject* old = parent_.tryGet()) {
        std::erase(old->children_, self());
    } else {
        std::erase(w.roots_, self());
    }
    parent_ = newParent;
    if (SceneObject* p = newParent.tryGet()) {
        p->children_.push_back(self());
    } else {
        w.roots_.push_back(self());
    }
    markTransformChanged();  // before any hook below can ask where it is
    if (keepWorldPose) setPose(worldPos, worldRot);
    if (destroyRequested_) w.requeueMoved(*this);
    const SceneObject* p = parent_.tryGet();
    w.refreshActivity(*this, p ? p->activeInHierarchy_ : true);
}

void SceneObject::markTransformChanged() {
    ++transformVersion_;
    worldPositionKnown_ = worldRotationKnown_ = false;
    // Listed once however often it moves; takeMovedObjects clears the mark, and the next move
    // lists it again.
    if (transformWatched_ && !transformNoticed_) {
        transformNoticed_ = true;
        world().movedObjects_.push_back(self());
    }
    // Their world poses are composed through this one, so the cached copies below are stale too.
    for (const Ref<SceneObject>& r : children_)
        if (SceneObject* c = r.tryGet()) c->markTransformChanged();
}

void SceneObject::setLocalPosition(Vec3 p) {
    localPosition_ = p;
    markTransformChanged();
}

void SceneObject::setLocalRotation(Quat q) {
    localRotation_ = q;
    markTransformChanged();
}

void SceneObject::setLocalScale(Vec3 s) {
    localScale_ = s;
    markTransformChanged();
}

namespace {
Vec3 scaled(Vec3 a, Vec3 s) { return {a.x * s.x, a.y * s.y, a.z * s.z}; }
Vec3 unscaled(Vec3 a, Vec3 s) {
    // A zero scale has no inverse: the value passes unchanged instead of turning infinite.
    auto div = [](float v, float d) { return d != 0 ? v / d : v; };
    return {div(a.x, s.x), div(a.y, s.y), div(a.z, s.z)};
}
}  // namespace

Vec3 SceneObject::worldScale() const {
    Vec3 s = localScale_;
    for (const SceneObject* p = parent_.tryGet(); p; p = p->parent_.tryGet())
        s = scaled(s, p->localScale_);
    return s;
}

Vec3 SceneObject::composePosition() const {
    const SceneObject* p = parent_.tryGet();
    worldPosition_ =
        p ? p->position() + p->rotation() * scaled(localPosition_, p->localScale_) : localPosition_;
    worldPositionKnown_ = true;
    return worldPosition_;
}

Quat SceneObject::composeRotation() const {
    const SceneObject* p = parent_.tryGet();
    worldRotation_ = p ? p->rotation() * localRotation_ : localRotation_;
    worldRotationKnown_ = true;
    return worldRotation_;
}

void SceneObject::setPosition(Vec3 pos) {
    const SceneObject* p = parent_.tryGet();
    // The inverse of composePosition: under an unrotated parent at x = 10 with scale 2, world x =
    // 14 gives local (14 - 10) / 2 = 2, which composes back to 10 + 2 * 2 = 14.
    localPosition_ =
        p ? unscaled(p->rotation().conjugate() * (pos - p->position()), p->localScale_) : pos;
    markTransformChanged();
}

void SceneObject::setRotation(Quat q) {
    const SceneObject* p = parent_.tryGet();
    localRotation_ = p ? (p->rotation().conjugate() * q).normalized() : q;
    markTransformChanged();
}

void SceneObject::setPose(Vec3 p, Quat q) {
    setPosition(p);
    setRotation(q);
}

void SceneObject::translate(Vec3 localOffset) {
    setPosition(position() + rotation() * localOffset);
}

void SceneObject::rotate(Vec3 localAxis, float degrees) {
    setRotation((rotation() * Quat::axisAngle(localAxis, degrees)).normalized());
}

void SceneObject::rotateAround(Vec3 point, Vec3 axis, float degrees) {
    Quat q = Quat::axisAngle(axis, degrees);
    setPose(point + q * (position() - point), (q * rotation()).normalized());
}

void SceneObject::lookAt(Vec3 target, Vec3 worldUp) {
    Vec3 dir = target - position();
    // A target at the object's own position gives no direction, so the rotation stays as it is.
    if (dir.length() > 1e-6f) setRotation(Quat::lookRotation(dir, worldUp));
}

}  // namespace engine
