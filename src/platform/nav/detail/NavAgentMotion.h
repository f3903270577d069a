#pragma once
// How one walking agent (a student, a crossing guard) moves over a NavMesh: it plans a walk to its
// destination, follows it at its speed with a limited acceleration, and turns to face where it is
// going. Plain state, stepped with the game's fixed frame time; the scene object that owns it
// copies position and yaw back each frame.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/nav/NavMesh.h"

namespace engine {

struct NavAgentSettings {
    float speed = 3.5f;             // m/s
    float acceleration = 8.0f;      // m/s²
    float angularSpeed = 120.0f;    // degrees per second
    float stoppingDistance = 0.0f;  // stops this far along the walk short of the destination
    bool autoBraking = true;        // slows down to arrive; off: full speed up to the destination
    // How far the agent or its destination may lie off the mesh and still be moved onto it.
    Vec3 searchExtents{1.0f, 1.0f, 1.0f};
};

class NavAgentMotion {
public:
    // `name` identifies the agent in the log. Yaw is about y, 0 facing +z.
    explicit NavAgentMotion(std::string name, Vec3 position = {}, float yawDegrees = 0,
                            NavAgentSettings settings = {});

    NavAgentSettings settings;

    const std::string& name() const { return name_; }
    Vec3 position() const { return position_; }
    Vec3 velocity() const { return velocity_; }
    float yaw() const { return yawDegrees_; }
    bool hasPath() const { return hasPath_; }
    // The corners still ahead, the last one being where the agent stops.
    std::span<const Vec3> corners() const;
    float remainingDistance() const;

    // Plans a walk to `destination` from where the agent stands, placing it onto the mesh. Cheap
    // to call every frame: it searches again only when the destination has moved by more than a
    // centimetre, or when no walk is under way and the agent has been moved since its last plan.
    // If no walk is found the agent stands still, and the reason is logged once until a plan
    // succeeds again. Returns whether there is a walk (or the agent has arrived).
    bool setDestination(const NavMesh& mesh, Vec3 destination);
    // Moves the agent along its walk for dt seconds and turns it towards where it is going. On
    // arrival the walk ends: hasPath() turns false and the agent stops.
    void step(const NavMesh& mesh, float dt);
    // Puts the agent somewhere else, stopped, with no walk; facing `yawDegrees` when given (the
    // scene placed it there), otherwise the way it faced.
    void warp(Vec3 position, std::optional<float> yawDegrees = std::nullopt);

private:
    void arrive();
    void turnTowards(Vec3 direction, float dt);

    std::string name_;
    Vec3 position_;
    Vec3 velocity_;
    float yawDegrees_ = 0;
    Vec3 destination_;
    std::vector<Vec3> path_;
    size_t nextCorner_ = 0;
    bool hasPath_ = false;
    // What the last plan was made for, so that repeated calls do not search again.
    bool planned_ = false;
    Vec3 plannedFrom_;
    bool reachable_ = false;
    bool warned_ = false;
    NavPolygon ground_ = 0;  // the polygon it last stood on
};

}  // namespace engine
