/*
 * Moves one agent along a straight-leg path over a navmesh. setDestination plans the path and step
 * then advances position, velocity and yaw by one time slice; until a plan succeeds, step only
 * zeroes the velocity. The path and the index of the next corner are shared state: reaching the
 * end, a failed plan and a warp each clear both together.
 */
#include "platform/nav/detail/NavAgentMotion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/Log.h"

namespace engine {

namespace {

// A destination that moved less than this keeps the walk already planned.
constexpr float kReplanDistance = 0.01f;
// Half width of the box under the agent in which its ground height is looked up.
constexpr float kGroundProbe = 0.05f;

std::string describe(Vec3 p) {
    char text[64];
    std::snprintf(text, sizeof(text), "(%.2f, %.2f, %.2f)", p.x, p.y, p.z);
    return text;
}

// Found shares the last message only to complete the switch; the caller asks for a reason after a
// failed search.
std::string failureReason(NavPathStatus status, Vec3 from, Vec3 to) {
    switch (status) {
        case NavPathStatus::NoMesh:
            return "no navmesh has been built";
        case NavPathStatus::StartOffMesh:
            return "no navmesh under it at " + describe(from);
        case NavPathStatus::EndOffMesh:
            return "destination " + describe(to) + " is not on the navmesh";
        case NavPathStatus::Unreachable:
        case NavPathStatus::Found:
            break;
    }
    return "destination " + describe(to) + " cannot be reached from " + describe(from);
}

}  // namespace

NavAgentMotion::NavAgentMotion(std::string name, Vec3 position, float yawDegrees,
                               NavAgentSettings agentSettings)
    : settings(agentSettings),
      name_(std::move(name)),
      position_(position),
      yawDegrees_(yawDegrees) {}

// nextCorner_ must not exceed the path's size, so whoever clears path_ also zeroes it. With no
// path the span is empty and remainingDistance() gives 0.
std::span<const Vec3> NavAgentMotion::corners() const {
    return std::span<const Vec3>(path_).subspan(nextCorner_);
}

float NavAgentMotion::remainingDistance() const {
    float total = 0;
    Vec3 from = position_;
    for (Vec3 corner : corners()) {
        total += distance(from, corner);
        from = corner;
    }
    return total;
}

bool NavAgentMotion::setDestination(const NavMesh& mesh, Vec3 destination) {
    // The same destination is answered from the last plan while the agent walks it, or while it
    // still stands where it arrived or where planning failed. Calling this every frame thus costs
    // no new search.
    if (planned_ && distance(destination, destination_) <= kReplanDistance &&
        (hasPath_ || distance(position_, plannedFrom_) <= kReplanDistance)) {
        return reachable_;
    }
    destination_ = destination;
    planned_ = true;
    plannedFrom_ = position_;
    NavPath walk = mesh.findStraightPath(position_, destination, settings.searchExtents);
    reachable_ = walk.status == NavPathStatus::Found;
    if (!reachable_) {
        path_.clear();
        nextCorner_ = 0;
        hasPath_ = false;
        velocity_ = {};
        // One warning per run of failures; the next successful plan arms it again.
        if (!warned_) {
            log().warning("nav agent '" + name_ + "': " +
                          failureReason(walk.status, position_, destination) + "; standing still");
            warned_ = true;
        }
        return false;
    }
    warned_ = false;
    path_ = std::move(walk.points);
    position_ = path_.front();
    // The agent already stands on the first point, so it heads for the second.
    nextCorner_ = 1;
    hasPath_ = true;
    return true;
}

void NavAgentMotion::step(const NavMesh& mesh, float dt) {
    if (dt <= 0) return;
    if (!hasPath_) {
        velocity_ = {};
        return;
    }
    const float remaining = remainingDistance() - settings.stoppingDistance;
    if (remaining <= 0) {
        arrive();
        return;
    }
    float target = settings.speed;
    if (settings.autoBraking) {
        // The speed from which braking at full deceleration ends exactly at the stopping point.
        target = std::min(target, std::sqrt(2 * settings.acceleration * remaining));
    }
    const float speed = std::min(velocity_.length() + settings.acceleration * dt, target);
    const bool arriving = speed * dt >= remaining;
    float travel = std::min(speed * dt, remaining);
    Vec3 direction = velocity_.normalized();
    // One step may pass several corners; travel left over at a corner goes into the next leg. A
    // corner at zero distance keeps the previous direction, which avoids dividing by zero.
    while (travel > 0 && nextCorner_ < path_.size()) {
        Vec3 toCorner = path_[nextCorner_] - position_;
        float toGo = toCorner.length();
        if (toGo > 0) direction = toCorner / toGo;
        if (toGo <= travel) {
            position_ = path_[nextCorner_++];
            travel -= toGo;
        } else {
            position_ += direction * travel;
            travel = 0;
        }
    }
    // Removes the rounding left by summing legs. It needs path_, so arrive() has to come later.
    if (arriving && settings.stoppingDistance <= 0) position_ = path_.back();
    // A straight leg between corners cuts through creases in the ground, as at the foot of a ramp:
    // stand on the surface under the agent instead.
    if (auto ground = mesh.nearestPoint(
            position_, {kGroundProbe, settings.searchExtents.y, kGroundProbe}, ground_)) {
        position_.y = ground->y;
    }
    velocity_ = direction * speed;
    turnTowards(direction, dt);
    if (arriving) arrive();
}

void NavAgentMotion::warp(Vec3 position, std::optional<float> yawDegrees) {
    position_ = position;
    if (yawDegrees) yawDegrees_ = std::remainder(*yawDegrees, 360.0f);
    velocity_ = {};
    path_.clear();
    nextCorner_ = 0;
    hasPath_ = false;
    planned_ = false;
    ground_ = 0;
}

void NavAgentMotion::arrive() {
    path_.clear();
    nextCorner_ = 0;
    hasPath_ = false;
    velocity_ = {};
    // Lets setDestination recognise a repeated destination as already reached.
    plannedFrom_ = position_;
}

void NavAgentMotion::turnTowards(Vec3 direction, float dt) {
    if (direction.x == 0 && direction.z == 0) return;
    const float target = std::atan2(direction.x, direction.z) / kDegToRad;
    const float maxTurn = settings.angularSpeed * dt;
    // The remainder picks the shorter way round: from 170 to -170 it gives +20, not -340. The
    // clamp needs a maxTurn that is not negative.
    const float turn = std::clamp(std::remainder(target - yawDegrees_, 360.0f), -maxTurn, maxTurn);
    yawDegrees_ = std::remainder(yawDegrees_ + turn, 360.0f);
}

}  // namespace engine
