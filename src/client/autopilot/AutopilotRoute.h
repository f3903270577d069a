#pragma once
// How the autopilot finds its way and keeps to it, apart from any scene: a map of where a bus
// can drive, seen from above as a grid of cells; routes over it to the nearest of a set of zones;
// and the steering and pedals that follow a route, as a player's hands would.
//
// The map is made of what the bus meets in the city: ground it can stand on, and solids it cannot
// pass (buildings, walls, kerbs, parked cars). Routes keep to the middle of the open space, away
// from walls, and start ahead of the bus rather than behind it, since a bus turns around only in
// a wide circle.
//
// Index of this file
// [SECTION] Footprints
// [SECTION] Routes and the map
// [SECTION] Speeds
// [SECTION] Following

#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "platform/core/Math.h"
#include "platform/input/Input.h"
#include "platform/physics/GroundBox.h"

namespace client {

// --- Footprints ---

// A box seen from above, the engine's ground box: colliders, trigger zones and the bus are all
// taken as footprints.
using Footprint = engine::GroundBox;

// --- Routes and the map ---

// A route: points on the ground from the bus to its goal, the distance along the route at each
// point, and the speed the bus should have there.
struct Route {
    std::vector<engine::Vec3> points;
    std::vector<float> along;
    std::vector<float> speed;
    int goal = -1;  // which of the goals it leads to

    float length() const { return along.empty() ? 0 : along.back(); }
};

// How the bus takes corners and ends a route.
struct SpeedLimits {
    float top = 12;        // m/s on a straight street
    float slowest = 3;     // m/s in the tightest turn
    float sideways = 3;    // m/s²: the pull across the bus a turn may ask for, below its most
    float braking = 2.5f;  // m/s²: the slowing the profile plans with
    float endSpeed = 0;    // m/s at the end: 0 to stop there
};

class DriveMap {
public:
    // Cells of `cell` metres over the ground footprints, blocked under the obstacles. The bus
    // needs `busRadius` metres of room on either side of its middle. Where streets are given,
    // routes keep to them as a driver does, on their right-hand side, leaving them only where
    // they must.
    DriveMap(std::span<const Footprint> ground, std::span<const Footprint> obstacles,
             std::span<const Footprint> streets, float busRadius, float cell = 1);

    // Metres from (x, z) to the nearest cell the bus cannot be on (0 there, and off the map).
    float clearance(float x, float z) const;
    // Whether the bus, with its middle at (x, z), keeps its room.
    bool roomy(float x, float z) const { return clearance(x, z) >= busRadius_; }
    float busRadius() const { return busRadius_; }
    float cellSize() const { return cell_; }
    int width() const { return width_; }
    int depth() const { return depth_; }

    // The route from `start`, heading along `heading`, to the nearest of `goals` (a zone is
    // reached when the bus's middle is inside it): the shortest drive that keeps clear of walls
    // and does not begin by turning round. Empty when no goal can be reached.
    std::optional<Route> plan(engine::Vec3 start, engine::Vec3 heading,
                              std::span<const Footprint> goals, const SpeedLimits& limits) const;

private:
    int index(int cx, int cz) const { return cz * width_ + cx; }
    bool inside(int cx, int cz) const { return cx >= 0 && cz >= 0 && cx < width_ && cz < depth_; }
    engine::Vec3 centreOf(int cx, int cz) const;
    int cellOf(float x, float z) const;  // -1 off the map
    // The cells whose centres lie within the footprint grown by `margin`.
    std::vector<int> cellsIn(const Footprint& f, float margin) const;
    // Cells of the goal the bus can stand on, looser the fewer there are.
    std::vector<int> goalCells(const Footprint& goal) const;

    // The steps of plan(), in its order: the goals' cells; a search over the cells, each at its
    // cost, for the cheapest way to one of them; the way traced back from the goal reached and
    // taken on into the zone; the cells' staircase smoothed; then the speeds (shapeSpeeds).
    struct Goals;
    Goals goalsOf(std::span<const Footprint> goals) const;
    // What a metre through cell `c` costs: more near walls, short of room, behind the bus near
    // its start, off the streets and off the middle of a lane; infinite where it cannot go.
    float cellCost(int c, engine::Vec3 start, engine::Vec3 ahead, const Goals& goals) const;
    bool wrongSide(int c, int dx, int dz) const;
    float costLeft(int c, std::span<const Footprint> goals, const Goals& g) const;
    // The goal cell reached, -1 when none; `from` holds the way back from it.
    int search(int startCell, engine::Vec3 start, engine::Vec3 heading,
               std::span<const Footprint> goals, const Goals& g, std::vector<int>& from) const;
    Route traceBack(int reached, const std::vector<int>& from, engine::Vec3 start) const;
    void extendIntoZone(Route& route, int reached, const Footprint& goal,
                        const std::vector<int>& cells) const;
    void smooth(Route& route) const;

    float minX_ = 0, minZ_ = 0, cell_ = 1, busRadius_ = 1;
    int width_ = 0, depth_ = 0;
    std::vector<float> clearance_;   // per cell, in metres
    std::vector<char> side_;         // per cell, when there are streets: where on them it lies
    std::vector<float> laneOffset_;  // 0 in the middle of a lane, 1 at its edges
};

// --- Speeds ---

// Gives each point of `route` its speed: slower the sharper the route turns there, braking in
// time for every slower point ahead and for the end.
void shapeSpeeds(Route& route, const SpeedLimits& limits);

// --- Following ---

// What the follower knows of the bus.
struct BusState {
    engine::Vec3 position;
    engine::Vec3 forward;
    float speed = 0;  // m/s along its forward axis, negative backing up
};

// The vehicle's steering geometry, to turn a wanted turn into a wheel angle.
struct Steering {
    float wheelBase = 6;
    float maxSteerAngle = 30;  // degrees at full lock, slowly
    float maxLateral = 3.5f;   // m/s²: the lock narrows with speed to keep to it
};

// Follows one route: pure pursuit of a point some way ahead on the route, pedals that hold the
// route's speed, a turn by backing up when the route lies behind, and backing off a wall it has
// driven into.
class RouteFollower {
public:
    RouteFollower(Route route, Steering steering);

    // The driving axes for this moment; dt is the game time since the last call.
    engine::DrivingAxes drive(const BusState& bus, float dt);

    const Route& route() const { return route_; }
    // Metres of route left from the point closest to the bus.
    float remaining() const { return route_.length() - route_.along[closest_]; }
    // Metres from the bus to the route.
    float offRoute() const { return offRoute_; }
    // Whether the bus stands at the end of a route that ends with a stop.
    bool arrived() const { return arrived_; }
    // Whether the bus has backed off a wall since the route was made; a new route is due.
    bool backedOff() const { return backedOff_; }
    // The most the bus may go, in m/s, until changed: what the street ahead allows (a car or a
    // walker in the way); infinite when nothing is.
    void setSpeedCap(float metresPerSecond) { speedCap_ = metresPerSecond; }

private:
    enum class Mode { Forward, TurningBack, BackingOff };
    void findClosest(engine::Vec3 p);
    engine::Vec3 pointAhead(float distance) const;
    float speedAhead(float distance) const;

    Route route_;
    Steering steering_;
    std::size_t closest_ = 0;
    float offRoute_ = 0;
    bool arrived_ = false;
    bool backedOff_ = false;
    Mode mode_ = Mode::Forward;
    float modeTime_ = 0;     // seconds in the current mode
    float blockedTime_ = 0;  // seconds pushing forward without moving
    float lastSteer_ = 0;
    float speedCap_ = std::numeric_limits<float>::infinity();
};

}  // namespace client
