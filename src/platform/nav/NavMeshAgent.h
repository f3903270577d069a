#pragma once
// Moves its object over the navigation mesh towards a destination, every frame, in scaled time.
// An agent with no mesh under it or an unreachable destination logs once and stands still.

#include "platform/core/Engine.h"

namespace engine {

class NavMeshAgent : public Component {
public:
    float speed = 3.5f;
    float acceleration = 8;
    float angularSpeed = 120;   // degrees per second
    float stoppingDistance = 0;
    bool autoBraking = true;    // slow down when arriving

    void setDestination(Vec3 destination);
    Vec3 destination() const { return destination_; }
    bool hasDestination() const { return hasDestination_; }
    Vec3 velocity() const { return velocity_; }
    void setVelocity(Vec3 v) { velocity_ = v; }  // the navigation service's bookkeeping

    void update() override;
    ~NavMeshAgent() override;

    static void reflect(TypeBuilder<NavMeshAgent>& t) {
        t.field("speed", &NavMeshAgent::speed)
            .range(0, 1000)
            .field("acceleration", &NavMeshAgent::acceleration)
            .range(0, 1000)
            .field("angularSpeed", &NavMeshAgent::angularSpeed)
            .range(0, 1e5)
            .field("stoppingDistance", &NavMeshAgent::stoppingDistance)
            .range(0, 1e5)
            .field("autoBraking", &NavMeshAgent::autoBraking);
    }

private:
    Vec3 destination_;
    Vec3 velocity_;
    bool hasDestination_ = false;
};

// Marks the top face of a box as walkable for the navigation mesh: the box of `size` centred on
// its object, scaled and turned with it. `obstacle` marks a box that cuts the walkable area
// instead. While it is active and enabled it counts; the mesh is rebuilt when the set changes.
class NavMeshSurface : public Component {
public:
    bool obstacle = false;
    Vec3 size{1, 0.1f, 1};  // box in local space, before the object's scale

    void activated() override;
    void deactivated() override;

    static void reflect(TypeBuilder<NavMeshSurface>& t) {
        t.field("obstacle", &NavMeshSurface::obstacle).field("size", &NavMeshSurface::size);
    }
};

}  // namespace engine
