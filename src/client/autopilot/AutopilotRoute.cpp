// The autopilot's route planner: the map of where a bus can drive, routes over it, their speeds
// and their following.
//
// Index of this file
// [SECTION] Settings and geometry
// [SECTION] The map
// [SECTION] Routes
// [SECTION] Speeds
// [SECTION] Following

#include "client/autopilot/AutopilotRoute.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

#include "platform/vehicle/VehicleController.h"

namespace client {

using engine::Vec3;

namespace {

// --- Settings and geometry ---

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kSqrt2 = 1.41421356f;

// A map never grows past this many cells: a larger ground gets coarser cells.
constexpr int kMaxCells = 4'000'000;
// Routes prefer this much room beyond the bus's own, and pay up to kWallCost times the distance
// for cells with none of it: they keep to the middle of a street.
constexpr float kPreferredRoom = 3;
constexpr float kWallCost = 3;
// Within this distance of the start, cells behind the bus cost kBehindCost times more: a route
// drives on and turns at a corner rather than turning the bus round where it stands.
constexpr float kBehindReach = 14;
constexpr float kBehindCost = 6;
// Cells short of the bus's room are taken only near the start (a bus against a kerb) or near a
// zone (a stop at the kerb), at this cost.
constexpr float kTightReach = 6;
constexpr float kTightCost = 8;
// Off the streets (across a pavement, a car park, a yard) every metre costs this many; on the
// wrong side of a street, against its traffic, this many.
constexpr float kOffStreetCost = 3;
constexpr float kWrongSideCost = 2;
// Straying from the middle of its lane towards the kerb or the centre line costs up to this
// much more.
constexpr float kLaneCost = 0.5f;

// What a cell is to the traffic: off the streets, on one side of a street, or where streets meet.
enum Side : char { kOffStreet, kEastSide, kWestSide, kNorthSide, kSouthSide, kCrossing };

float flatLength(Vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// The signed turn, in radians, from direction `from` to direction `to` seen from above,
// positive to the right.
float turnRight(Vec3 from, Vec3 to) {
    return std::atan2(from.z * to.x - from.x * to.z, from.x * to.x + from.z * to.z);
}

}  // namespace

// --- The map ---

DriveMap::DriveMap(std::span<const Footprint> ground, std::span<const Footprint> obstacles,
                   std::span<const Footprint> streets, float busRadius, float cell)
    : cell_(cell), busRadius_(busRadius) {
    if (ground.empty()) return;
    float minX = kInf, minZ = kInf, maxX = -kInf, maxZ = -kInf;
    for (const Footprint& g : ground) {
        const engine::GroundRect r = g.bounds();
        minX = std::min(minX, r.minX);
        minZ = std::min(minZ, r.minZ);
        maxX = std::max(maxX, r.maxX);
        maxZ = std::max(maxZ, r.maxZ);
    }
    const float area = (maxX - minX) * (maxZ - minZ);
    if (area / (cell_ * cell_) > kMaxCells) cell_ = std::sqrt(area / kMaxCells);
    // A border of cells off the ground all round, so that the edge of the map is a wall.
    minX_ = minX - 2 * cell_;
    minZ_ = minZ - 2 * cell_;
    width_ = static_cast<int>(std::ceil((maxX - minX) / cell_)) + 4;
    depth_ = static_cast<int>(std::ceil((maxZ - minZ) / cell_)) + 4;

    std::vector<char> open(static_cast<std::size_t>(width_) * depth_, 0);
    for (const Footprint& g : ground)
        for (int i : cellsIn(g, 0)) open[i] = 1;
    if (!streets.empty()) {
        side_.assign(open.size(), kOffStreet);
        laneOffset_.assign(open.size(), 0);
        for (const Footprint& st : streets) {
            const bool northSouth = st.halfZ >= st.halfX;
            const float halfLane = (northSouth ? st.halfX : st.halfZ) / 2;
            for (int i : cellsIn(st, 0)) {
                const Vec3 p = centreOf(i % width_, i / width_);
                const float across = northSouth ? p.x - st.centre.x : p.z - st.centre.z;
                const char side = northSouth ? (across >= 0 ? kEastSide : kWestSide)
                                             : (across >= 0 ? kNorthSide : kSouthSide);
                const bool crossed =
                    side_[i] != kOffStreet && side_[i] != side &&
                    ((side_[i] == kEastSide || side_[i] == kWestSide) != northSouth);
                if (crossed || side_[i] == kCrossing) {
                    side_[i] = kCrossing;
                    laneOffset_[i] = 0;
                } else {
                    side_[i] = side;
                    laneOffset_[i] =
                        std::min(1.0f, std::fabs(std::fabs(across) - halfLane) / halfLane);
                }
            }
        }
    }
    // Obstacles take every cell they touch, so that a thin wall between two cell centres still
    // closes the way.
    for (const Footprint& o : obstacles)
        for (int i : cellsIn(o, cell_ * 0.5f)) open[i] = 0;

    // Distance to the nearest closed cell, in two chamfer passes.
    clearance_.assign(open.size(), 0);
    for (std::size_t i = 0; i < open.size(); ++i) clearance_[i] = open[i] ? kInf : 0;
    const float straight = cell_, diagonal = cell_ * kSqrt2;
    auto relax = [&](int cx, int cz, int nx, int nz, float step) {
        if (!inside(nx, nz)) return;
        float& d = clearance_[index(cx, cz)];
        d = std::min(d, clearance_[index(nx, nz)] + step);
    };
    for (int cz = 0; cz < depth_; ++cz)
        for (int cx = 0; cx < width_; ++cx) {
            relax(cx, cz, cx - 1, cz, straight);
            relax(cx, cz, cx, cz - 1, straight);
            relax(cx, cz, cx - 1, cz - 1, diagonal);
            relax(cx, cz, cx + 1, cz - 1, diagonal);
        }
    for (int cz = depth_ - 1; cz >= 0; --cz)
        for (int cx = width_ - 1; cx >= 0; --cx) {
            relax(cx, cz, cx + 1, cz, straight);
            relax(cx, cz, cx, cz + 1, straight);
            relax(cx, cz, cx + 1, cz + 1, diagonal);
            relax(cx, cz, cx - 1, cz + 1, diagonal);
        }
    // A cell's clearance is taken at its centre, half a cell from a closed neighbour's edge.
    for (float& d : clearance_)
        if (d > 0) d -= cell_ * 0.5f;
}

Vec3 DriveMap::centreOf(int cx, int cz) const {
    return {minX_ + (static_cast<float>(cx) + 0.5f) * cell_, 0,
            minZ_ + (static_cast<float>(cz) + 0.5f) * cell_};
}

int DriveMap::cellOf(float x, float z) const {
    const int cx = static_cast<int>(std::floor((x - minX_) / cell_));
    const int cz = static_cast<int>(std::floor((z - minZ_) / cell_));
    return inside(cx, cz) ? index(cx, cz) : -1;
}

float DriveMap::clearance(float x, float z) const {
    const int i = cellOf(x, z);
    return i < 0 ? 0 : clearance_[i];
}

std::vector<int> DriveMap::cellsIn(const Footprint& f, float margin) const {
    std::vector<int> cells;
    const auto [x0, z0, x1, z1] = f.bounds();
    const int cx0 = std::max(0, static_cast<int>(std::floor((x0 - margin - minX_) / cell_)));
    const int cz0 = std::max(0, static_cast<int>(std::floor((z0 - margin - minZ_) / cell_)));
    const int cx1 =
        std::min(width_ - 1, static_cast<int>(std::floor((x1 + margin - minX_) / cell_)));
    const int cz1 =
        std::min(depth_ - 1, static_cast<int>(std::floor((z1 + margin - minZ_) / cell_)));
    for (int cz = cz0; cz <= cz1; ++cz)
        for (int cx = cx0; cx <= cx1; ++cx) {
            const Vec3 p = centreOf(cx, cz);
            if (f.contains(p.x, p.z, margin)) cells.push_back(index(cx, cz));
        }
    return cells;
}

std::vector<int> DriveMap::goalCells(const Footprint& goal) const {
    std::vector<int> cells;
    // First the cells inside the zone where the bus has its room; then any open cell inside it
    // (a stop at the kerb); then open cells within reach of it, for a zone the bus can only
    // touch with its side.
    const float margins[] = {0, 0, busRadius_};
    for (int pass = 0; pass < 3 && cells.empty(); ++pass) {
        const float need = pass == 0 ? busRadius_ : cell_ * 0.25f;
        for (int c : cellsIn(goal, margins[pass]))
            if (clearance_[c] >= need) cells.push_back(c);
    }
    return cells;
}

// --- Routes ---

// The goals as cells: those of each goal the bus may end on, which goal a cell ends, and the
// cells near a goal where a bus may squeeze by to reach it.
struct DriveMap::Goals {
    std::vector<std::vector<int>> cellsOf;
    std::vector<int> goalOf;
    std::vector<char> nearGoal;
    bool any = false;
};

DriveMap::Goals DriveMap::goalsOf(std::span<const Footprint> goals) const {
    Goals g;
    g.goalOf.assign(clearance_.size(), -1);
    g.nearGoal.assign(clearance_.size(), 0);
    g.cellsOf.resize(goals.size());
    for (std::size_t i = 0; i < goals.size(); ++i) {
        g.cellsOf[i] = goalCells(goals[i]);
        for (int c : g.cellsOf[i])
            if (g.goalOf[c] < 0) g.goalOf[c] = static_cast<int>(i);
        for (int c : cellsIn(goals[i], busRadius_ + cell_)) g.nearGoal[c] = 1;
        g.any = g.any || !g.cellsOf[i].empty();
    }
    return g;
}

float DriveMap::cellCost(int c, Vec3 start, Vec3 ahead, const Goals& goals) const {
    const float room = clearance_[c];
    const Vec3 p = centreOf(c % width_, c / width_);
    const Vec3 fromStart{p.x - start.x, 0, p.z - start.z};
    const float near = flatLength(fromStart);
    float cost = 1 + kWallCost * std::clamp((busRadius_ + kPreferredRoom - room) / kPreferredRoom,
                                            0.0f, 1.0f);
    if (room < busRadius_) {
        if (room <= 0 || (!goals.nearGoal[c] && near > kTightReach)) return kInf;
        cost *= kTightCost;
    }
    if (near < kBehindReach && engine::dot(fromStart, ahead) < -cell_) cost *= kBehindCost;
    if (!side_.empty())
        cost *= side_[c] == kOffStreet ? kOffStreetCost : 1 + kLaneCost * laneOffset_[c];
    return cost;
}

// Traffic keeps right: northbound on the east side of a street, eastbound on its south side.
bool DriveMap::wrongSide(int c, int dx, int dz) const {
    if (side_.empty()) return false;
    switch (side_[c]) {
        case kEastSide:
            return dz < 0;
        case kWestSide:
            return dz > 0;
        case kNorthSide:
            return dx > 0;
        case kSouthSide:
            return dx < 0;
        default:
            return false;
    }
}

// The search's estimate of the cost left: the straight way to the edge of the nearest goal.
float DriveMap::costLeft(int c, std::span<const Footprint> goals, const Goals& g) const {
    const Vec3 p = centreOf(c % width_, c / width_);
    float best = kInf;
    for (std::size_t i = 0; i < goals.size(); ++i) {
        if (g.cellsOf[i].empty()) continue;
        const Footprint& f = goals[i];
        const float reach = std::sqrt(f.halfX * f.halfX + f.halfZ * f.halfZ) + busRadius_ + cell_;
        best = std::min(best, std::max(0.0f, flatLength(p - f.centre) - reach));
    }
    return best;
}

int DriveMap::search(int startCell, Vec3 start, Vec3 heading, std::span<const Footprint> goals,
                     const Goals& g, std::vector<int>& from) const {
    const Vec3 ahead = Vec3{heading.x, 0, heading.z}.normalized();
    std::vector<float> cost(clearance_.size(), kInf);
    from.assign(clearance_.size(), -1);
    struct Entry {
        float estimate, cost;
        int cell;
        bool operator>(const Entry& o) const { return estimate > o.estimate; }
    };
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    cost[startCell] = 0;
    open.push({costLeft(startCell, goals, g), 0, startCell});
    static constexpr int kSteps[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                         {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    while (!open.empty()) {
        const Entry e = open.top();
        open.pop();
        const int c = e.cell;
        if (e.cost > cost[c]) continue;  // an outdated entry
        if (g.goalOf[c] >= 0) return c;
        const int cx = c % width_, cz = c / width_;
        for (const auto& s : kSteps) {
            const int nx = cx + s[0], nz = cz + s[1];
            if (!inside(nx, nz)) continue;
            const int nc = index(nx, nz);
            const bool diagonal = s[0] != 0 && s[1] != 0;
            // No cutting across the corner of a closed cell.
            if (diagonal &&
                (clearance_[index(cx + s[0], cz)] <= 0 || clearance_[index(cx, cz + s[1])] <= 0))
                continue;
            float step = cellCost(nc, start, ahead, g);
            if (step == kInf) continue;
            if (wrongSide(nc, s[0], s[1])) step *= kWrongSideCost;
            const float gc = cost[c] + step * cell_ * (diagonal ? kSqrt2 : 1.0f);
            if (gc < cost[nc]) {
                cost[nc] = gc;
                from[nc] = c;
                open.push({gc + costLeft(nc, goals, g), gc, nc});
            }
        }
    }
    return -1;
}

Route DriveMap::traceBack(int reached, const std::vector<int>& from, Vec3 start) const {
    Route route;
    for (int c = reached; c >= 0; c = from[c])
        route.points.push_back(centreOf(c % width_, c / width_));
    std::reverse(route.points.begin(), route.points.end());
    route.points.front() = {start.x, 0, start.z};
    return route;
}

// On into the zone, to the cell of it nearest its middle, where a bus stops, when the way there
// is open.
void DriveMap::extendIntoZone(Route& route, int reached, const Footprint& goal,
                              const std::vector<int>& cells) const {
    int best = reached;
    for (int c : cells) {
        const Vec3 p = centreOf(c % width_, c / width_);
        const Vec3 q = centreOf(best % width_, best / width_);
        if (flatLength(p - goal.centre) < flatLength(q - goal.centre)) best = c;
    }
    if (best == reached) return;
    const Vec3 a = route.points.back(), b = centreOf(best % width_, best / width_);
    const int steps = static_cast<int>(std::ceil(flatLength(b - a) / (cell_ * 0.5f)));
    for (int i = 1; i <= steps; ++i) {
        const Vec3 p = a + (b - a) * (static_cast<float>(i) / static_cast<float>(steps));
        if (clearance(p.x, p.z) <= 0) return;
    }
    for (int i = 1; i <= steps; ++i)
        if (i % 2 == 0 || i == steps)
            route.points.push_back(a +
                                   (b - a) * (static_cast<float>(i) / static_cast<float>(steps)));
}

// Smooths the cells' staircase, keeping each point where the bus still has its room.
void DriveMap::smooth(Route& route) const {
    for (int pass = 0; pass < 4; ++pass)
        for (std::size_t i = 1; i + 1 < route.points.size(); ++i) {
            const Vec3 p = route.points[i];
            const Vec3 q = p * 0.5f + (route.points[i - 1] + route.points[i + 1]) * 0.25f;
            if (clearance(q.x, q.z) >= std::min(busRadius_, clearance(p.x, p.z)))
                route.points[i] = q;
        }
}

std::optional<Route> DriveMap::plan(Vec3 start, Vec3 heading, std::span<const Footprint> goals,
                                    const SpeedLimits& limits) const {
    const int startCell = cellOf(start.x, start.z);
    if (startCell < 0 || clearance_.empty()) return std::nullopt;
    const Goals g = goalsOf(goals);
    if (!g.any) return std::nullopt;
    std::vector<int> from;
    const int reached = search(startCell, start, heading, goals, g, from);
    if (reached < 0) return std::nullopt;
    Route route = traceBack(reached, from, start);
    route.goal = g.goalOf[reached];
    extendIntoZone(route, reached, goals[route.goal], g.cellsOf[route.goal]);
    smooth(route);
    route.along.resize(route.points.size());
    for (std::size_t i = 1; i < route.points.size(); ++i)
        route.along[i] = route.along[i - 1] + flatLength(route.points[i] - route.points[i - 1]);
    shapeSpeeds(route, limits);
    return route;
}

// --- Speeds ---

void shapeSpeeds(Route& route, const SpeedLimits& limits) {
    const std::size_t n = route.points.size();
    route.speed.assign(n, limits.top);
    constexpr float kWindow = 3;  // metres either side over which a turn is measured
    std::size_t back = 0, ahead = 0;
    for (std::size_t i = 0; i < n; ++i) {
        while (back < i && route.along[i] - route.along[back + 1] >= kWindow) ++back;
        ahead = std::max(ahead, i);
        while (ahead + 1 < n && route.along[ahead] - route.along[i] < kWindow) ++ahead;
        if (back == i || ahead == i) continue;
        const float turn = std::fabs(
            turnRight(route.points[i] - route.points[back], route.points[ahead] - route.points[i]));
        const float span = route.along[ahead] - route.along[back];
        if (turn < 1e-4f || span <= 0) continue;
        const float curvature = turn / span;
        route.speed[i] =
            std::clamp(std::sqrt(limits.sideways / curvature), limits.slowest, limits.top);
    }
    if (n == 0) return;
    route.speed[n - 1] = std::min(route.speed[n - 1], limits.endSpeed);
    for (std::size_t i = n - 1; i-- > 0;) {
        const float ds = route.along[i + 1] - route.along[i];
        route.speed[i] =
            std::min(route.speed[i],
                     std::sqrt(route.speed[i + 1] * route.speed[i + 1] + 2 * limits.braking * ds));
    }
}

// --- Following ---

namespace {

// Below this speed the bus counts as standing.
constexpr float kStanding = 0.3f;
// The route lies behind beyond this turn: back up to turn, until it lies within kTurnedBack.
constexpr float kBehind = 100 * engine::kDegToRad;
constexpr float kTurnedBack = 60 * engine::kDegToRad;
// Pushing this long without moving means a wall: back off for kBackOffTime.
constexpr float kBlockedTime = 1.5f;
constexpr float kBackOffTime = 1.5f;
// A stop counts as made this close to the end of the route.
constexpr float kArrival = 1.0f;

}  // namespace

RouteFollower::RouteFollower(Route route, Steering steering)
    : route_(std::move(route)), steering_(steering) {
    if (route_.points.empty()) route_.points.push_back({});
    if (route_.along.size() != route_.points.size()) route_.along.assign(route_.points.size(), 0);
    if (route_.speed.size() != route_.points.size()) route_.speed.assign(route_.points.size(), 0);
}

void RouteFollower::findClosest(Vec3 p) {
    // Forward along the route from where the bus was, and a little back.
    const std::size_t from = closest_ > 5 ? closest_ - 5 : 0;
    const std::size_t to = std::min(route_.points.size(), closest_ + 40);
    float best = kInf;
    for (std::size_t i = from; i < to; ++i) {
        const float d = flatLength(route_.points[i] - p);
        if (d < best) {
            best = d;
            closest_ = i;
        }
    }
    offRoute_ = best;
}

Vec3 RouteFollower::pointAhead(float distance) const {
    const float at = route_.along[closest_] + distance;
    const std::size_t n = route_.points.size();
    for (std::size_t i = closest_; i + 1 < n; ++i) {
        if (route_.along[i + 1] >= at) {
            const float span = route_.along[i + 1] - route_.along[i];
            const float t = span > 0 ? (at - route_.along[i]) / span : 0;
            return route_.points[i] + (route_.points[i + 1] - route_.points[i]) * t;
        }
    }
    // Past the end, straight on the way the route ends.
    const Vec3 end = route_.points.back();
    const Vec3 last = n > 1 ? (end - route_.points[n - 2]).normalized() : Vec3{};
    return end + last * (at - route_.length());
}

float RouteFollower::speedAhead(float distance) const {
    float v = route_.speed[closest_];
    const float until = route_.along[closest_] + distance;
    for (std::size_t i = closest_; i < route_.points.size() && route_.along[i] <= until; ++i)
        v = std::min(v, route_.speed[i]);
    return v;
}

engine::DrivingAxes RouteFollower::drive(const BusState& bus, float dt) {
    findClosest(bus.position);
    modeTime_ += dt;
    const float speed = bus.speed;
    const bool stopsAtEnd = route_.speed.back() <= 0;
    engine::DrivingAxes axes;

    if (mode_ == Mode::BackingOff) {
        axes.brake = 1;  // at a stop the brake backs the bus up
        axes.steer = -lastSteer_;
        if (modeTime_ >= kBackOffTime) {
            backedOff_ = true;
            mode_ = Mode::Forward;
            modeTime_ = 0;
            blockedTime_ = 0;
        }
        return axes;
    }
    if (stopsAtEnd && remaining() < kArrival) {
        arrived_ = std::fabs(speed) < kStanding;
        if (speed > kStanding) axes.brake = 1;
        return axes;
    }
    arrived_ = false;

    const float lookAhead = std::clamp(4 + 0.6f * std::fabs(speed), 5.0f, 12.0f);
    const Vec3 target = pointAhead(lookAhead);
    const Vec3 to = target - bus.position;
    const float alpha = turnRight(bus.forward, to);

    if (mode_ == Mode::TurningBack) {
        // Backing up with the wheels the other way swings the nose towards the route.
        axes.steer = alpha > 0 ? -1.0f : 1.0f;
        axes.brake = 1;
        const bool stuck = modeTime_ > 1 && std::fabs(speed) < kStanding * 0.5f;
        blockedTime_ = stuck ? blockedTime_ + dt : 0;
        if (std::fabs(alpha) < kTurnedBack || blockedTime_ > 0.8f || modeTime_ > 6) {
            mode_ = Mode::Forward;
            modeTime_ = 0;
            blockedTime_ = 0;
        }
        lastSteer_ = axes.steer;
        return axes;
    }

    if (std::fabs(alpha) > kBehind) {
        if (speed > 1.5f) {
            axes.brake = 1;
        } else {
            mode_ = Mode::TurningBack;
            modeTime_ = 0;
            blockedTime_ = 0;
        }
        return axes;
    }

    // Pure pursuit: the wheel angle of the arc through the point ahead.
    const float reach = std::max(flatLength(to), 1.0f);
    const float wheel = std::atan(2 * steering_.wheelBase * std::sin(alpha) / reach);
    const float lock = engine::steerLockAt(speed, steering_.maxSteerAngle, steering_.wheelBase,
                                           steering_.maxLateral);
    axes.steer = std::clamp(wheel / (lock * engine::kDegToRad), -1.0f, 1.0f);

    float want = speedAhead(1 + std::max(speed, 0.0f) * 0.5f);
    if (std::fabs(alpha) > 45 * engine::kDegToRad) want = std::min(want, 3.0f);
    want = std::min(want, speedCap_);
    if (stopsAtEnd)
        want = std::min(want, std::sqrt(2 * 2.0f * std::max(remaining() - kArrival * 0.5f, 0.0f)));
    const float error = want - speed;
    if (error > 0.2f) {
        axes.throttle = std::clamp(0.3f + error * 0.5f, 0.0f, 1.0f);
    } else if (error < -0.6f && speed > kStanding * 2) {
        axes.brake = std::clamp(-error * 0.25f, 0.15f, 1.0f);
    }

    blockedTime_ = axes.throttle > 0.3f && std::fabs(speed) < kStanding ? blockedTime_ + dt : 0;
    if (blockedTime_ > kBlockedTime) {
        mode_ = Mode::BackingOff;
        modeTime_ = 0;
    }
    lastSteer_ = axes.steer;
    return axes;
}

}  // namespace client
