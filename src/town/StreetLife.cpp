// Index of this file
// [SECTION] Bodies
// [SECTION] Start: the network, the lights, the pool
// [SECTION] The snapshot of every frame
// [SECTION] What walkers may do
// [SECTION] Fields

#include "town/StreetLife.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "GameKeys.h"
#include "GameSettings.h"
#include "level/GameManager.h"
#include "level/Manager.h"
#include "objectives/ObjectiveZones.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/GroundBox.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/VehicleController.h"
#include "presentation/TransformRigidBody.h"
#include "town/Pedestrian.h"
#include "town/StreetCar.h"
#include "town/TrafficLights.h"

using namespace engine;

namespace {

// Room kept round a bus spawn point: a zone's size, since the bus stands there as in a zone.
constexpr float kSpawnHalfWidth = 3.5f, kSpawnHalfLength = 6;
// Braking a driver manages when a walker steps out, for judging whether a car could stop.
constexpr float kHardBraking = 6;
// A walker waits while the bus is nearer than this plus the ground it covers in kBusWarning s.
constexpr float kBusRoom = 8, kBusWarning = 3.5f;
// Cars shown near a crossing keep walkers off it: this much beyond their length.
constexpr float kCarRoom = 1.5f;
// A walker, seen from above by the autopilot.
constexpr float kWalkerHalfSize = 0.3f;
// What a horn is meant for: up to this far ahead of the bus's nose, this far either side of its line.
constexpr float kHornReach = 30, kHornWidth = 6;

// Takes null, so callers can pass tryGet() results straight in. An object that is switched off or
// about to be destroyed does not count.
bool alive(const SceneObject* o) { return o && o->activeInHierarchy() && !o->isDestroyRequested(); }

// The box of an object's first solid box collider, seen from above.
bool bodyOf(const SceneObject& o, StreetBody& out) {
    // Stops at the first box that is not a trigger. When there is none it returns false and leaves
    // out untouched, so callers must test the result before using it.
    for (const Ref<Component>& r : o.components()) {
        const auto* box = dynamic_cast<const BoxCollider*>(r.tryGet());
        if (!box || box->isTrigger) continue;
        const Vec3 s = o.worldScale();
        out.forward = o.forward();
        // The collider's offset is scaled and then turned with the object. Its height is dropped
        // first, because bodies are compared on the ground only.
        out.centre =
            o.position() + o.rotation() * Vec3{box->center.x * s.x, 0, box->center.z * s.z};
        // A mirrored object has a negative scale, hence the fabs: a negative half length would
        // make contains() fail for points inside the body.
        out.halfLength = std::fabs(box->size.z * s.z) / 2;
        out.halfWidth = std::fabs(box->size.x * s.x) / 2;
        return true;
    }
    return false;
}

// Depth first, root included, and an empty root is simply skipped. Active state is not checked, so
// pooled cars and walkers that are still switched off are found too.
template <class T, class Fn>
void eachBelow(const Ref<SceneObject>& root, Fn&& fn) {
    const SceneObject* o = root.tryGet();
    if (!o) return;
    if (const Ref<T> c = o->getComponent<T>()) fn(c);
    for (const Ref<SceneObject>& child : o->children()) eachBelow<T>(child, fn);
}

// Ground distance from a point to the nearest edge of the rectangle, 0 inside it. For a rectangle
// from 0 to 10 on both axes and a point at x 13, z -4, dx is 3 and dz is 4, giving 5.
float distanceTo(const GroundRect& r, Vec3 p) {
    const float dx = std::max({r.minX - p.x, 0.0f, p.x - r.maxX});
    const float dz = std::max({r.minZ - p.z, 0.0f, p.z - r.maxZ});
    return std::hypot(dx, dz);
}

}  // namespace

// --- Bodies ---

bool StreetBody::contains(Vec3 p, float margin) const {
    // Splits the offset into a part along forward and a part along right, which is forward turned
    // a quarter: (0, 0, 1) gives (1, 0, 0). Height is ignored, and forward has to be unit length
    // on the ground for the half sizes to be in metres.
    const Vec3 d = p - centre;
    const Vec3 right{forward.z, 0, -forward.x};
    return std::fabs(d.x * forward.x + d.z * forward.z) <= halfLength + margin &&
           std::fabs(d.x * right.x + d.z * right.z) <= halfWidth + margin;
}

// --- Start: the network, the lights, the pool ---

int StreetLife::carsFor(int density) const {
    // 0 or less empties the streets, 1 is light, and anything above 1 counts as busy.
    return density <= 0 ? 0 : density == 1 ? lightCars : busyCars;
}
int StreetLife::peopleFor(int density) const {
    return density <= 0 ? 0 : density == 1 ? lightPeople : busyPeople;
}

// The order matters: the network must be built before the per-lane, per-crossing and per-junction
// lists can be sized from it, and before anything can be placed on it.
void StreetLife::started() {
    // Cars of all levels are gathered, not just those of the level being played; snapshot() leaves
    // out the ones that are not active at that moment.
    for (int i = 0; i < levels.size(); ++i)
        eachBelow<TransformRigidBody>(levels[i], [&](const Ref<TransformRigidBody>& t) {
            levelCars_.push_back(t->objectRef());
        });
    network_.build(*city, keepOut());
    laneCars_.assign(network_.lanes().size(), {});
    crossingWalkers_.assign(network_.crossings().size(), 0);
    findLights();
    const int density = settings::streetLife();
    placeCars(carsFor(density));
    placePeople(peopleFor(density));
    int lanes = 0, crossings = 0;
    for (const StreetNetwork::Lane& l : network_.lanes()) lanes += l.usable;
    for (const StreetNetwork::Crossing& c : network_.crossings()) crossings += c.usable;
    log().info("street life: density " + std::to_string(density) + ", " +
               std::to_string(carRefs_.size()) + " cars on " + std::to_string(lanes) + " lanes, " +
               std::to_string(walkers_.size()) + " walkers, " + std::to_string(crossings) +
               " crossings");
    // Fills the lists once before the first update(). In a town without cars or walkers this is
    // the only snapshot taken.
    snapshot();
}

// Ground the network must leave free: the played level's objective zones, the bus spawn points,
// and the full length of each street a car of that level stands on.
std::vector<GroundRect> StreetLife::keepOut() const {
    std::vector<GroundRect> out;
    // The stored level counts from 1 while the list counts from 0. A number outside the list gives
    // no level, and then only the spawn points are kept clear.
    const int played = prefs().getInt(keys::kLevel);
    const Ref<SceneObject> level =
        played >= 1 && played <= levels.size() ? levels[played - 1] : Ref<SceneObject>{};
    if (level)
        for (const ObjectiveZone& z : collectObjectiveZones(level))
            if (const Collider* c = z.trigger.tryGet()) out.push_back(groundBox(*c).bounds());
    if (const SceneObject* spawns = spawnPoints.tryGet())
        for (const Ref<SceneObject>& s : spawns->children())
            out.push_back(GroundRect::around(s->position(), kSpawnHalfWidth, kSpawnHalfLength,
                                             yawOf(s->forward())));
    // The levels' own cars slide along whole streets: those streets are theirs.
    const StreetGrid& grid = *city;
    // Each street is blocked from outer kerb to outer kerb. With a street width of 14, half is 7,
    // so a car up to 7 m from a centre line belongs to that street.
    const float half = grid.streetWidth / 2;
    const float west = grid.lineX(0) - half, east = grid.lineX(grid.columns) + half;
    const float south = grid.crossZ(0) - half, north = grid.crossZ(grid.rows) + half;
    std::vector<Ref<SceneObject>> levelCars;
    if (level)
        eachBelow<TransformRigidBody>(
            level, [&](const Ref<TransformRigidBody>& t) { levelCars.push_back(t->objectRef()); });
    // Both directions are tested without stopping at a match, so a car standing in an intersection
    // blocks both streets that meet there.
    for (const Ref<SceneObject>& car : levelCars) {
        const Vec3 p = car->position();
        for (int line = 0; line <= grid.columns; ++line)
            if (std::fabs(p.x - grid.lineX(line)) <= half)
                out.push_back({grid.lineX(line) - half, south, grid.lineX(line) + half, north});
        for (int cross = 0; cross <= grid.rows; ++cross)
            if (std::fabs(p.z - grid.crossZ(cross)) <= half)
                out.push_back({west, grid.crossZ(cross) - half, east, grid.crossZ(cross) + half});
    }
    return out;
}

// Matches lights to junctions by position: a set within 1 m on the ground belongs to the junction.
// Junctions without one keep an empty reference, for which lightsAt() returns null.
void StreetLife::findLights() {
    lights_.assign(network_.junctions().size(), {});
    eachBelow<TrafficLights>(objectRef(), [&](const Ref<TrafficLights>& l) {
        const Vec3 p = l->object().position();
        for (std::size_t j = 0; j < network_.junctions().size(); ++j) {
            const Vec3 d = network_.junctions()[j].position - p;
            if (std::hypot(d.x, d.z) < 1) lights_[j] = l;
        }
    });
}

// Deals cars out over the usable lanes in rounds, one per lane, before any lane gets a second.
// Fewer than count are placed when the pool or the room runs out.
void StreetLife::placeCars(int count) {
    std::vector<Ref<StreetCar>> pool;
    eachBelow<StreetCar>(objectRef(), [&](const Ref<StreetCar>& c) { pool.push_back(c); });
    std::vector<int> lanes;
    for (std::size_t i = 0; i < network_.lanes().size(); ++i)
        if (network_.lanes()[i].usable) lanes.push_back(static_cast<int>(i));
    if (lanes.empty()) return;
    StreetDice dice(static_cast<std::uint32_t>(seed));
    // Shuffles the lanes from the back, each swapped with one at or before it, so a small number
    // of cars is spread over the town instead of filling the first lanes.
    for (std::size_t i = lanes.size(); i > 1; --i)
        std::swap(lanes[i - 1], lanes[static_cast<std::size_t>(dice.below(static_cast<int>(i)))]);
    const int n = static_cast<int>(lanes.size());
    for (int k = 0; k < count && k < static_cast<int>(pool.size()); ++k) {
        const int lane = lanes[static_cast<std::size_t>(k % n)], round = k / n;
        // Rounds start at 10 m and lie 24 m apart, and the last 20 m of a lane stay free. A 100 m
        // lane takes cars at 10, 34 and 58; the next would be at 82, beyond 80, and that ends the
        // placing.
        const float along = 10 + 24 * static_cast<float>(round);
        if (along > network_.lanes()[static_cast<std::size_t>(lane)].length - 20) break;
        StreetCar& car = *pool[static_cast<std::size_t>(k)];
        // The number handed to the car is its index in carRefs_ and views_, so it must be read
        // before the push below. The car gets its lane before it is switched on.
        car.place(self<StreetLife>(), static_cast<int>(carRefs_.size()), lane, along, dice.next());
        car.object().setActive(true);
        carRefs_.push_back(car.self<StreetCar>());
    }
    views_.assign(carRefs_.size(), {});
}

void StreetLife::placePeople(int count) {
    std::vector<Ref<Pedestrian>> pool;
    eachBelow<Pedestrian>(objectRef(), [&](const Ref<Pedestrian>& p) { pool.push_back(p); });
    // Walkers roll dice of their own, so the number of cars placed does not change where they
    // start.
    StreetDice dice(static_cast<std::uint32_t>(seed) * 31u + 17u);
    for (int k = 0; k < count && k < static_cast<int>(pool.size()); ++k) {
        const int block = dice.below(network_.blockCount());
        const int side = dice.below(4);
        const Vec3 at = network_.pavementPoint(block, side, 0.1f + 0.8f * dice.unit());
        Pedestrian& walker = *pool[static_cast<std::size_t>(k)];
        walker.place(self<StreetLife>(), static_cast<int>(walkers_.size()), at, dice.next());
        walker.object().setActive(true);
        // walkers_ and walkerRefs_ grow together, so the number given to place() fits both. The
        // body is a square, so its fixed heading hardly matters.
        walkers_.push_back({at, {0, 0, 1}, kWalkerHalfSize, kWalkerHalfSize});
        walkerRefs_.push_back(walker.self<Pedestrian>());
    }
}

// --- The snapshot of every frame ---

// Only cars and walkers read the snapshot: a town the setting leaves empty needs none.
void StreetLife::update() {
    if (!carRefs_.empty() || !walkers_.empty()) snapshot();
}

// Rebuilds what cars and walkers read about each other: cars by lane, the bodies on the street,
// walkers per crossing, and the obstacles.
void StreetLife::snapshot() {
    for (std::vector<int>& cars : laneCars_) cars.clear();
    bodies_.clear();
    for (std::size_t i = 0; i < carRefs_.size(); ++i) {
        const StreetCar* car = carRefs_[i].tryGet();
        // Each car keeps its slot in views_ even when it is gone, so the indices stored in
        // laneCars_ remain car numbers. bodies_ has no such gaps and cannot be indexed by car
        // number.
        views_[i] = car && alive(&car->object()) ? car->view() : CarView{};
        if (views_[i].lane < 0) continue;
        laneCars_[static_cast<std::size_t>(views_[i].lane)].push_back(static_cast<int>(i));
        bodies_.push_back(views_[i].body);
    }
    bodies_.insert(bodies_.end(), walkers_.begin(), walkers_.end());
    // Who is on each crossing, from the walkers as they stand now: one switched off is on none.
    std::fill(crossingWalkers_.begin(), crossingWalkers_.end(), 0);
    for (const Ref<Pedestrian>& r : walkerRefs_)
        if (const Pedestrian* walker = r.tryGet(); walker && walker->isActiveAndEnabled())
            if (const int c = walker->crossing(); c >= 0)
                ++crossingWalkers_[static_cast<std::size_t>(c)];

    obstacles_.clear();
    const SceneObject* bus = nullptr;
    if (GameManager::Instance.tryGet() && GameManager::Instance->object().getComponent<Manager>()) {
        try {
            bus = playerBus().tryGet();
        } catch (const std::exception&) {
            bus = nullptr;  // no bus chosen yet: nothing to keep clear of
        }
    }
    StreetBody b;
    if (alive(bus) && bodyOf(*bus, b)) {
        const float dt = deltaTime();
        // Speed comes from how far the bus moved since the last snapshot: 0.2 m in 0.02 s is 10
        // m/s. It needs a previous position, so the first sighting leaves it as it was, and so
        // does a frame with no elapsed time.
        if (busSeen_ && dt > 0) {
            busSpeed_ = std::hypot(b.centre.x - lastBus_.x, b.centre.z - lastBus_.z) / dt;
            busVelocity_ = Vec3{b.centre.x - lastBus_.x, 0, b.centre.z - lastBus_.z} / dt;
        }
        lastBus_ = b.centre;
        busSeen_ = true;
        busObject_ = bus->self();
        // The bus has to be the first obstacle, ahead of the level cars added below: aheadOfBus()
        // takes the front entry whenever busSeen_ is set.
        obstacles_.push_back(b);
        const Ref<VehicleController> driver = bus->getComponent<VehicleController>();
        horn_ = driver && driver->driven() && input().horn();
    } else {
        // Clearing busSeen_ makes the next sighting start afresh, so a bus that reappears
        // elsewhere does not get a huge speed from the jump.
        busSeen_ = false;
        busObject_ = {};
        busSpeed_ = 0;
        busVelocity_ = {};
        horn_ = false;
    }
    for (const Ref<SceneObject>& car : levelCars_)
        if (const SceneObject* o = car.tryGet(); alive(o) && bodyOf(*o, b)) obstacles_.push_back(b);
}

// Lets a car that runs into the bus share its momentum along heading, which must be unit length,
// and returns the speed both then have. Without a rigid body to push, the car's speed comes back
// unchanged.
float StreetLife::rearEnd(Vec3 heading, float carSpeed, float carMass) {
    const SceneObject* bus = busObject_.tryGet();
    const Ref<Rigidbody> rb = bus ? bus->getComponent<Rigidbody>() : Ref<Rigidbody>{};
    if (!rb) return carSpeed;
    const Vec3 v = rb->velocity();
    const float busSpeed = v.x * heading.x + v.z * heading.z;
    // A 10000 kg bus at 2 m/s hit by a 1000 kg car at 13 m/s gives (20000 + 13000) / 11000 = 3
    // m/s. Only the difference, here 1 m/s, is added along heading, so the bus keeps its sideways
    // and vertical motion.
    const float shared = (rb->mass * busSpeed + carMass * carSpeed) / (rb->mass + carMass);
    rb->setVelocity(v + heading * (shared - busSpeed));
    return shared;
}

const TrafficLights* StreetLife::lightsAt(int junction) const {
    return lights_[static_cast<std::size_t>(junction)].tryGet();
}

bool StreetLife::aheadOfBus(Vec3 p) const {
    if (!busSeen_) return false;
    const StreetBody& bus = obstacles_.front();
    const Vec3 d = p - bus.centre;
    const Vec3 right{bus.forward.z, 0, -bus.forward.x};
    // Measured from the centre of the bus, so its half length and half width are added to the
    // horn's reach. Points level with or behind the centre do not count.
    const float ahead = d.x * bus.forward.x + d.z * bus.forward.z;
    return ahead > 0 && ahead < bus.halfLength + kHornReach &&
           std::fabs(d.x * right.x + d.z * right.z) < bus.halfWidth + kHornWidth;
}

// --- What walkers may do ---

bool StreetLife::obstacleAt(Vec3 p, float margin) const {
    return std::any_of(obstacles_.begin(), obstacles_.end(),
                       [&](const StreetBody& o) { return o.contains(p, margin); });
}

// Judges from the latest snapshot, and any single objection is enough to refuse. A junction
// without lights leaves the decision to the traffic alone.
bool StreetLife::mayCross(int crossing) const {
    const StreetNetwork::Crossing& c = network_.crossings()[static_cast<std::size_t>(crossing)];
    if (!c.usable) return false;
    // Both ends and the middle are tested, since the horn may cover only part of a crossing.
    if (hornedAt(c.ends[0]) || hornedAt(c.ends[1]) ||
        hornedAt({(c.area.minX + c.area.maxX) / 2, 0, (c.area.minZ + c.area.maxZ) / 2}))
        return false;
    if (const TrafficLights* l = lightsAt(c.junction); l && !l->mayWalkAcross(axisOf(c.arm)))
        return false;
    const bool alongZ = axisOf(c.arm) == kAlongZ;
    for (const CarView& v : views_) {
        if (v.lane < 0) continue;
        // Half the car, its braking distance and some room. At 12 m/s with a half length of 2 m
        // that is 2 + 144 / 12 + 1.5 = 15.5 m.
        const float reach = v.halfLength + v.speed * v.speed / (2 * kHardBraking) + kCarRoom;
        // The crossing's area grows by reach along the street, both ways, and by 1 m across it.
        // Only the car's centre is tested, not its heading, so a car that has just passed holds
        // walkers back too.
        GroundRect near = c.area;
        (alongZ ? near.minZ : near.minX) -= reach;
        (alongZ ? near.maxZ : near.maxX) += reach;
        (alongZ ? near.minX : near.minZ) -= 1;
        (alongZ ? near.maxX : near.maxZ) += 1;
        if (near.contains(v.body.centre.x, v.body.centre.z)) return false;
        // A car at its stop line to turn over this crossing goes first, standing or pulling
        // away: walkers one after another would otherwise hold it there for good, and one
        // stepping out as it rolls off holds it for its whole green.
        if (v.committed || v.next < 0) continue;
        // The next lane's start junction and arm name the crossing the car will drive over as it
        // leaves the junction. Its nose, along plus half length, counts as at the line from
        // kCarRoom before it.
        const StreetNetwork::Lane& in = network_.lanes()[static_cast<std::size_t>(v.lane)];
        const StreetNetwork::Lane& out = network_.lanes()[static_cast<std::size_t>(v.next)];
        if (StreetNetwork::crossingIndex(out.from, out.arm) == crossing &&
            v.along + v.halfLength > in.stopLine() - kCarRoom)
            return false;
    }
    // Distance runs to the obstacle's centre, hence its half length on top. For a bus with a half
    // length of 6 m at 10 m/s, walkers wait within 8 + 6 + 35 = 49 m.
    for (const StreetBody& o : obstacles_)
        if (distanceTo(c.area, o.centre) < kBusRoom + o.halfLength + busSpeed_ * kBusWarning)
            return false;
    return true;
}

// --- Fields ---

void StreetLife::reflect(TypeBuilder<StreetLife>& t) {
    t.field("city", &StreetLife::city)
        .field("levels", &StreetLife::levels)
        .optional()
        .field("spawnPoints", &StreetLife::spawnPoints)
        .optional()
        .field("lightCars", &StreetLife::lightCars)
        .range(0, 1000)
        .field("busyCars", &StreetLife::busyCars)
        .range(0, 1000)
        .field("lightPeople", &StreetLife::lightPeople)
        .range(0, 1000)
        .field("busyPeople", &StreetLife::busyPeople)
        .range(0, 1000)
        .field("seed", &StreetLife::seed);
}
