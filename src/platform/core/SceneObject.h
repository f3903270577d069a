#pragma once
// Scene objects: a name, a tag, an active flag, a transform with a parent, and components in the
// order they were added (which is the order the scene file lists them).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {

class Component;
class SceneObject;

namespace detail {
void watchTransform(SceneObject& o);
}  // namespace detail

class SceneObject {
public:
    std::string name;
    std::string tag;

    Ref<SceneObject> self() const { return Ref<SceneObject>(index_, generation_); }
    std::string path() const;  // names from the root, "Canvas/FailPanel"
    bool compareTag(std::string_view t) const { return tag == t; }

    // Activity. Deactivating an object ends the timed sequences of every component beneath it.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);
    bool isDestroyRequested() const { return destroyRequested_; }
    bool persistent() const { return persistent_; }
    void setPersistent();  // survives scene loads (moves the object to the root first)

    // Hierarchy.
    Ref<SceneObject> parent() const { return parent_; }
    const std::vector<Ref<SceneObject>>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Ref<SceneObject> child(int i) const;  // throws IndexOutOfRange
    Ref<SceneObject> findChild(std::string_view childName) const;
    void setParent(Ref<SceneObject> newParent, bool keepWorldPose = true);

    // Transform. World position and rotation compose the parents' local transforms.
    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    void setLocalPosition(Vec3 p);
    void setLocalRotation(Quat q);
    void setLocalScale(Vec3 s);
    // Read inline while known: the every-frame hooks ask for poses many times a frame.
    Vec3 position() const { return worldPositionKnown_ ? worldPosition_ : composePosition(); }
    Quat rotation() const { return worldRotationKnown_ ? worldRotation_ : composeRotation(); }
    // The product of the local scales from this object up: what its shapes grow by.
    Vec3 worldScale() const;
    void setPosition(Vec3 p);
    void setRotation(Quat q);
    void setPose(Vec3 p, Quat q);
    Vec3 forward() const { return rotation().forward(); }
    Vec3 right() const { return rotation().right(); }
    Vec3 up() const { return rotation().up(); }
    void translate(Vec3 localOffset);                         // along own axes
    void rotate(Vec3 localAxis, float degrees);               // about own axes
    void rotateAround(Vec3 point, Vec3 axis, float degrees);  // about a world point and axis
    void lookAt(Vec3 target, Vec3 worldUp = {0, 1, 0});
    // Counts changes made by setting the transform, so that physics sees teleports.
    std::uint32_t transformVersion() const { return transformVersion_; }

    // Components.
    const std::vector<Ref<Component>>& components() const { return components_; }
    template <class T>
    Ref<T> getComponent() const;  // the first T (or type derived from T), or an empty handle
    template <class T>
    T& component() const;  // the first T; throws MissingReference naming the object
    template <class T>
    Ref<T> addComponent();

private:
    friend class World;
    friend void detail::watchTransform(SceneObject& o);
    void markTransformChanged();
    Vec3 composePosition() const;
    Quat composeRotation() const;
    std::uint32_t index_ = 0;
    std::uint32_t generation_ = 0;
    std::uint32_t transformVersion_ = 0;
    bool transformWatched_ = false;  // a service follows its moves (detail/TransformNotice.h)
    bool transformNoticed_ = false;  // in the world's list of moved objects
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyRequested_ = false;
    bool persistent_ = false;
    Ref<SceneObject> parent_;
    std::vector<Ref<SceneObject>> children_;
    std::vector<Ref<Component>> components_;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
    // The world pose as last composed, until this transform or a parent's is set again.
    mutable Vec3 worldPosition_{};
    mutable Quat worldRotation_{};
    mutable bool worldPositionKnown_ = false;
    mutable bool worldRotationKnown_ = false;
};

}  // namespace engine

#include "platform/core/World.h"

namespace engine {

template <class T>
Ref<T> SceneObject::getComponent() const {
    for (const Ref<Component>& c : components_) {
        if (detail::componentAs<T>(c.tryGet())) return refCast<T>(c);
    }
    return {};
}

template <class T>
T& SceneObject::component() const {
    for (const Ref<Component>& c : components_)
        if (T* found = detail::componentAs<T>(c.tryGet())) return *found;
    throw MissingReference("no " + detail::typeNameOf(typeid(T)) + " on '" + path() + "'");
}

template <class T>
Ref<T> SceneObject::addComponent() {
    return refCast<T>(world().addComponent(self(), registry().of<T>()));
}

}  // namespace engine
