// The autopilot's driving: a map of the city made from the scene's solids, a route over it to the
// nearest open zone, and following it with the driving axes alone, slowing for turns, stopping in
// the zones that hold a bus, slowing and stopping for the town's cars and walkers on its route
// ahead, and waiting while the game holds it. It does not wait at red lights: the lights are the
// town's traffic's, and the levels' times were set without them.
//
// Index of this file
// [SECTION] Settings
// [SECTION] The map
// [SECTION] Street life ahead
// [SECTION] Holding and driving

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "client/autopilot/detail/AutopilotPlay.h"
#include "level/GameManager.h"
#include "level/Manager.h"
#include "platform/input/Input.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/DrivingControls.h"
#include "platform/vehicle/VehicleController.h"
#include "presentation/CutScene.h"
#include "presentation/Patrol.h"
#include "presentation/TransformRigidBody.h"
#include "presentation/carRotator.h"
#include "town/Pedestrian.h"
#include "town/StreetCar.h"
#include "town/StreetGrid.h"
#include "town/StreetLife.h"

namespace client {

using autopilot::alive;
using engine::groundBox;
using engine::Ref;
using engine::SceneObject;
using engine::Vec3;

namespace {

// --- Settings ---

// Farther than this from its route, the bus needs a new one.
constexpr float kOffRoute = 6;
// Headway: the bus has come at least this much nearer its objective.
constexpr float kHeadway = 1;
// The room a bus keeps beyond its half width, and the speed at which it drives through a zone
// that does not hold it.
constexpr float kRoomMargin = 0.5f;
constexpr float kPassSpeed = 6;
// Seconds before a route that could not be found is looked for again.
constexpr double kReplanPause = 2;
constexpr const char* kNoRoute = "no route leads from the bus to any open zone";
// Solids that rise less than this above the bottom of the bus are ground it drives on; solids
// more than kBelow under it are of no concern.
constexpr float kStep = 0.1f;
constexpr float kBelow = 1;
// Street life: how far along its route the bus looks for cars and walkers (in steps of
// kStreetStep), the room it leaves beside and before them, the braking it plans with, and how
// long it waits for them before it drives on regardless for a while.
constexpr float kStreetLook = 40, kStreetStep = 1.5f;
constexpr float kStreetMargin = 0.6f, kStreetGap = 3;
constexpr float kStreetBraking = 2;
constexpr double kStreetPatience = 8, kStreetIgnore = 4;
constexpr float kNoLimit = std::numeric_limits<float>::infinity();

// --- The map ---

// Whether the object, or one it hangs from, moves by itself or is driven: such solids are no
// part of the map (the buses, moving cars, walking students).
bool moves(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent().tryGet()) {
        if (const auto rb = p->getComponent<engine::Rigidbody>(); rb && !rb->isKinematic)
            return true;
        if (p->getComponent<engine::VehicleController>() || p->getComponent<TransformRigidBody>() ||
            p->getComponent<carRotator>() || p->getComponent<Patrol>() ||
            p->getComponent<engine::NavMeshAgent>() || p->getComponent<StreetCar>() ||
            p->getComponent<Pedestrian>())
            return true;
    }
    return false;
}

// The streets of a district, kerb to kerb, as footprints.
void addStreets(const StreetGrid& grid, std::vector<Footprint>& out) {
    const Vec3 c = grid.object().position();
    const float half = grid.streetWidth / 2;
    for (int line = 0; line <= grid.columns; ++line)
        out.push_back({{grid.lineX(line), c.y, c.z}, half, grid.depth() / 2, 0, c.y - 1, c.y + 1});
    for (int cross = 0; cross <= grid.rows; ++cross)
        out.push_back(
            {{c.x, c.y, grid.crossZ(cross)}, grid.width() / 2, half, 0, c.y - 1, c.y + 1});
}

}  // namespace

std::shared_ptr<const DriveMap> Autopilot::MapCache::get(std::vector<Footprint> g,
                                                         std::vector<Footprint> o,
                                                         std::vector<Footprint> s, float radius) {
    if (!map || g != ground || o != obstacles || s != streets || radius != busRadius) {
        map = std::make_shared<const DriveMap>(g, o, s, radius);
        ground = std::move(g);
        obstacles = std::move(o);
        streets = std::move(s);
        busRadius = radius;
    }
    return map;
}

// Made again only when a solid has been shown or hidden since.
void Autopilot::Play::Driving::makeMap(Autopilot& pilot, const Footprint& busFoot) {
    std::vector<char> shown(solids.size());
    for (std::size_t i = 0; i < solids.size(); ++i) {
        const engine::Collider* c = solids[i].tryGet();
        shown[i] = c && c->isActiveAndEnabled();
    }
    if (map && shown == solidsShown) return;
    solidsShown = std::move(shown);
    std::vector<Footprint> ground, obstacles, streets;
    for (const Ref<StreetGrid>& g : districts)
        if (const StreetGrid* grid = g.tryGet()) addStreets(*grid, streets);
    for (std::size_t i = 0; i < solids.size(); ++i) {
        if (!solidsShown[i]) continue;
        const engine::Collider& c = *solids[i];
        if (moves(c.object())) continue;
        const Footprint f = groundBox(c);
        if (f.top <= busFoot.bottom + kStep) {
            if (f.top >= busFoot.bottom - kBelow) ground.push_back(f);
        } else if (f.bottom < busFoot.top) {
            obstacles.push_back(f);
        }
    }
    map = pilot.maps_->get(std::move(ground), std::move(obstacles), std::move(streets),
                           std::min(busFoot.halfX, busFoot.halfZ) + kRoomMargin);
}

// --- Street life ahead ---

float Autopilot::Play::Driving::streetRoom(const BusState& state, const Footprint& busFoot) const {
    const StreetLife* life = streetLife.tryGet();
    if (!life || !follower) return kNoLimit;
    const Route& route = follower->route();
    if (route.points.size() < 2) return kNoLimit;
    const float front = route.length() - follower->remaining() + busFoot.halfZ;
    const float reach = busFoot.halfX + kStreetMargin;
    float room = kNoLimit;
    for (const StreetBody& b : life->bodies()) {
        const Vec3 d = b.centre - state.position;
        if (std::hypot(d.x, d.z) > kStreetLook + busFoot.halfZ + b.halfLength + reach) continue;
        std::size_t i = 0;
        for (float ahead = 0; ahead <= kStreetLook && ahead < room; ahead += kStreetStep) {
            const float u = front + ahead;
            if (u > route.length()) break;
            while (i + 2 < route.points.size() && route.along[i + 1] < u) ++i;
            const float span = route.along[i + 1] - route.along[i];
            const float t = span > 0 ? std::clamp((u - route.along[i]) / span, 0.0f, 1.0f) : 0.0f;
            const Vec3 p = route.points[i] + (route.points[i + 1] - route.points[i]) * t;
            if (b.contains(p, reach)) room = ahead;
        }
    }
    return room;
}

float Autopilot::Play::Driving::streetSpeedCap(const BusState& state, const Footprint& busFoot,
                                               double clock) {
    if (clock < streetIgnoredUntil) return kNoLimit;
    const float room = streetRoom(state, busFoot);
    const float cap = room == kNoLimit
                          ? kNoLimit
                          : std::sqrt(2 * kStreetBraking * std::max(room - kStreetGap, 0.0f));
    if (cap > 0.5f || std::fabs(state.speed) > 0.5f) {
        streetWaitSince = -1;
    } else if (streetWaitSince < 0) {
        streetWaitSince = clock;
    } else if (clock - streetWaitSince > kStreetPatience) {
        // Whatever stands there does not move off: a player would nudge past it.
        streetIgnoredUntil = clock + kStreetIgnore;
        streetWaitSince = -1;
        return kNoLimit;
    }
    return cap;
}

// --- Holding and driving ---

void Autopilot::Play::Driving::forgetRoute() {
    map.reset();
    follower.reset();
    target = -1;
}

std::string Autopilot::Play::Driving::holdOf(const engine::Rigidbody& rb, bool covered,
                                             const Objectives& objectives) const {
    if (engine::world().timeScale() <= 0) return "the game is stopped";
    if (covered) return "an ad covers the screen";
    if (!engine::DrivingControls::shown()) return "the driving controls are hidden";
    if (rb.isKinematic) return "the bus is frozen";
    // The game brakes the bus in its zones; braked anywhere else (something else set off a
    // zone's brake), a player drives on, however slowly.
    if (rb.drag >= 2 && objectives.inZone) return "the bus is braked";
    for (const Ref<CutScene>& r : objectives.cutScenes)
        if (const CutScene* cs = r.tryGet();
            cs && cs->isActiveAndEnabled() && alive(cs->cutSceneCamera))
            return "a cut scene is running";
    for (const ObjectiveZone& z : objectives.zones)
        if (z.kind == ZoneKind::Boarding && z.visited && alive(z.object))
            return "students are boarding";
    return {};
}

void Autopilot::Play::Driving::drive(Autopilot& pilot, GameManager& gm, bool covered,
                                     Objectives& objectives, Headway& headway) {
    std::string& holding = headway.holding;
    if (!objectives.isOf(gm)) {
        objectives.collect(gm, holding);
        forgetRoute();
    }
    const Ref<SceneObject> busRef = findPlayerBus();
    const SceneObject* driven = busRef.tryGet();
    const engine::Rigidbody* rb =
        driven ? driven->getComponent<engine::Rigidbody>().tryGet() : nullptr;
    const Ref<engine::Collider> body = busBodyOf(busRef);
    if (!driven || !driven->activeInHierarchy() || !rb || !body) {
        holding = "the bus is not there, or has no rigid body or collider";
        return;
    }
    const Footprint busFoot = groundBox(*body);
    if (busRef != bus) {
        bus = busRef;
        follower.reset();
        headway.made();
    }
    if (std::vector<int> now = objectives.openZones(busFoot); now != objectives.open) {
        objectives.open = std::move(now);
        follower.reset();
        target = -1;
        best = std::numeric_limits<float>::infinity();
        headway.made();
    }
    holding = holdOf(*rb, covered, objectives);
    if (holding.empty() && objectives.open.empty()) holding = "no objective is open";
    if (holding.empty() && (!follower || follower->backedOff() || follower->offRoute() > kOffRoute))
        plan(pilot, *driven, busFoot, objectives, holding);
    if (!holding.empty() || !follower) {
        engine::input().setDriving({});
        return;
    }
    const BusState state{driven->position(), driven->forward(),
                         engine::dot(rb->velocity(), driven->forward())};
    follower->setSpeedCap(streetSpeedCap(state, busFoot, headway.clock));
    engine::DrivingAxes axes = follower->drive(state, engine::world().time().deltaTime);
    // The player's sensitivity scales the steering; the autopilot turns the wheel it means to.
    axes.steer =
        std::clamp(axes.steer / std::max(engine::input().steerSensitivity(), 0.01f), -1.0f, 1.0f);
    engine::input().setDriving(axes);
    if (axes.throttle > 0 && !pilot.throttled_) {
        pilot.throttled_ = true;  // how soon a player drives: from the launch, in real time
        engine::log().info("autopilot: first throttle " +
                           std::to_string(engine::world().time().realTime) + " s after the start");
    }
    if (follower->remaining() < best - kHeadway) {
        best = follower->remaining();
        headway.made();
    }
}

void Autopilot::Play::Driving::plan(Autopilot& pilot, const SceneObject& driven,
                                    const Footprint& busFoot, const Objectives& objectives,
                                    std::string& holding) {
    follower.reset();
    const double now = engine::world().time().gameTime;
    if (now < replanAt) {
        holding = kNoRoute;
        return;
    }
    makeMap(pilot, busFoot);
    const std::vector<ObjectiveZone>& zones = objectives.zones;
    const std::vector<int> candidates = nextObjectives(zones, objectives.open);
    std::vector<Footprint> goals;
    goals.reserve(candidates.size());
    for (int i : candidates) goals.push_back(groundBox(*zones[i].trigger));
    const engine::VehicleController* vc = driven.getComponent<engine::VehicleController>().tryGet();
    SpeedLimits limits;
    Steering steering;
    if (vc) {
        limits.top = std::min(limits.top, vc->topSpeed - 1);
        steering = {vc->wheelBase, vc->maxSteerAngle, vc->maxLateralAcceleration};
        limits.sideways = std::min(limits.sideways, vc->maxLateralAcceleration * 0.85f);
    }
    std::optional<Route> route = map->plan(driven.position(), driven.forward(), goals, limits);
    if (!route) {
        replanAt = now + kReplanPause;
        target = candidates.front();
        holding = kNoRoute;
        return;
    }
    target = candidates[route->goal];
    limits.endSpeed = holdsBus(zones[target].kind) ? 0 : kPassSpeed;
    shapeSpeeds(*route, limits);
    follower.emplace(std::move(*route), steering);
}

}  // namespace client
