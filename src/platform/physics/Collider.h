#pragma once
// Colliders: a box or a sphere on an object, solid or a trigger. A trigger tells the components
// of its object, through triggerEntered, when another collider begins to overlap it. A collider
// moves with its object: with the rigid body on the object or a parent if there is one, else as
// a static or teleported shape.

#include "platform/core/Engine.h"

namespace engine {

class Collider : public Component {
public:
    bool isTrigger = false;
    Vec3 center;  // in the object's local space

    void activated() override;
    void deactivated() override;
    ~Collider() override;
};

class BoxCollider : public Collider {
public:
    Vec3 size{1, 1, 1};

    static void reflect(TypeBuilder<BoxCollider>& t) {
        t.field("isTrigger", &BoxCollider::isTrigger)
            .field("center", &BoxCollider::center)
            .field("size", &BoxCollider::size)
            .positive(1e5);
    }
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;

    static void reflect(TypeBuilder<SphereCollider>& t) {
        t.field("isTrigger", &SphereCollider::isTrigger)
            .field("center", &SphereCollider::center)
            .field("radius", &SphereCollider::radius)
            .positive(1e5);
    }
};

}  // namespace engine
