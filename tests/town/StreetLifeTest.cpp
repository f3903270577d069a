// The town's street life: junction lights that cycle from game time alone; the street network's
// lanes, turns and crossings; and, in the game scene itself, cars that stop at a red stop line,
// behind the bus and before a crossing with a walker on it, that never drive where a level has a
// zone, and walkers that leave the pavements only over the crossings, as many of each as the
// setting asks for.
//
// Index of this file
// [SECTION] Lights
// [SECTION] The street network
// [SECTION] In the game scene

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "GameKeys.h"
#include "GameTypes.h"
#include "level/Manager.h"
#include "objectives/ObjectiveZones.h"
#include "platform/ads/HouseAds.h"
#include "platform/content/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/nav/RecastNavigation.h"
#include "platform/physics/BulletPhysics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Button.h"
#include "support/EngineTest.h"
#include "support/Frames.h"
#include "town/Pedestrian.h"
#include "town/StreetCar.h"
#include "town/StreetGrid.h"
#include "town/StreetLife.h"
#include "town/StreetNetwork.h"
#include "town/TrafficLights.h"

using namespace engine;

namespace {

using testsupport::kFrame;

// --- Lights ---

class Lights : public testsupport::EngineTest {
protected:
    Lights() {
        game::registerAllTypes();
        junction = w.createObject("Junction");
        for (const char* approach : {"South", "West", "North", "East"}) {
            Ref<SceneObject> a = w.createObject(approach, junction);
            for (const char* lamp : {"Red", "Amber", "Green"})
                w.createObject(lamp, a)->addComponent<MeshRenderer>();
        }
        lights = junction->addComponent<TrafficLights>();
    }
    // Whether the one lamp of `approach` that glows is `lamp`.
    bool glows(const char* approach, const char* lamp) const {
        const Ref<SceneObject> a = junction->findChild(approach);
        int glowing = 0;
        for (const Ref<SceneObject>& l : a->children())
            glowing += !l->component<MeshRenderer>().lit;
        return glowing == 1 && !a->findChild(lamp)->component<MeshRenderer>().lit;
    }

    Ref<SceneObject> junction;
    Ref<TrafficLights> lights;
};

TEST_F(Lights, AlternateAlongZAndAlongXWithAmberAndAnAllRedGapEveryCycle) {
    // Green 10 s, amber 3 s, all red 2 s, then the other way: a cycle of 30 s.
    struct Row {
        double at;
        Signal alongZ, alongX;
    };
    const Row rows[] = {
        {0, Signal::Green, Signal::Red},    {9.9, Signal::Green, Signal::Red},
        {10, Signal::Amber, Signal::Red},   {12.9, Signal::Amber, Signal::Red},
        {13, Signal::Red, Signal::Red},     {14.9, Signal::Red, Signal::Red},
        {15, Signal::Red, Signal::Green},   {25, Signal::Red, Signal::Amber},
        {28, Signal::Red, Signal::Red},     {30, Signal::Green, Signal::Red},
        {3601, Signal::Green, Signal::Red},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("at " + std::to_string(r.at) + " s");
        EXPECT_EQ(lights->signalAt(kAlongZ, r.at), r.alongZ);
        EXPECT_EQ(lights->signalAt(kAlongX, r.at), r.alongX);
    }
    for (double t = 0; t < 90; t += 0.05)
        ASSERT_TRUE(lights->signalAt(kAlongZ, t) == Signal::Red ||
                    lights->signalAt(kAlongX, t) == Signal::Red)
            << "both ways open at " << t << " s";
    lights->offset = 15;
    EXPECT_EQ(lights->signalAt(kAlongX, 0), Signal::Green) << "an offset shifts the cycle";
}

TEST_F(Lights, LampsShowTheSignalAndWalkersGoOnlyWithRedAheadForTheirWalk) {
    w.frame(kFrame);
    EXPECT_TRUE(glows("South", "Green"));
    EXPECT_TRUE(glows("North", "Green"));
    EXPECT_TRUE(glows("West", "Red"));
    EXPECT_TRUE(glows("East", "Red"));
    EXPECT_FALSE(lights->mayWalkAcross(kAlongZ)) << "traffic along z has green";
    EXPECT_TRUE(lights->mayWalkAcross(kAlongX)) << "red along x for 15 s more";
    while (w.time().gameTime < 11) w.frame(kFrame);
    EXPECT_TRUE(glows("South", "Amber"));
    EXPECT_FALSE(lights->mayWalkAcross(kAlongX)) << "green along x in 4 s: too soon to start";
    while (w.time().gameTime < 16) w.frame(kFrame);
    EXPECT_TRUE(glows("South", "Red"));
    EXPECT_TRUE(glows("West", "Green"));
}

// --- The street network ---

class Network : public testsupport::EngineTest {
protected:
    Network() {
        game::registerAllTypes();
        grid = w.createObject("City")->addComponent<StreetGrid>();
        grid->columns = 2;
        grid->rows = 1;
    }
    Ref<StreetGrid> grid;
};

TEST_F(Network, CrossingsLieBeyondTheKerbLineAndKeptOutGroundClosesLanesAndCrossings) {
    StreetNetwork net;
    // A zone in the northbound lane of the middle street, between its two junctions.
    const float x = grid->lineX(1), z = (grid->crossZ(0) + grid->crossZ(1)) / 2;
    const GroundRect zone = GroundRect::around({x + 3.5f, 0, z}, 3.5f, 6, 0);
    net.build(*grid, std::span<const GroundRect>(&zone, 1));

    const int south = net.junctionAt(1, 0), north = net.junctionAt(1, 1);
    const StreetNetwork::Crossing& c = net.crossings()[StreetNetwork::crossingIndex(south, kNorth)];
    const float fromJunction = grid->streetWidth / 2 + 2.5f;
    EXPECT_FLOAT_EQ((c.area.minZ + c.area.maxZ) / 2, grid->crossZ(0) + fromJunction);
    EXPECT_FLOAT_EQ(c.area.maxZ - c.area.minZ, 4);
    EXPECT_FLOAT_EQ(c.area.maxX - c.area.minX, grid->streetWidth) << "kerb to kerb";
    EXPECT_NE(c.blocks[0], c.blocks[1]) << "it joins two blocks";

    EXPECT_FALSE(net.lanes()[StreetNetwork::laneIndex(south, kNorth)].usable);
    EXPECT_FALSE(net.lanes()[StreetNetwork::laneIndex(north, kSouth)].usable) << "both ways";
    EXPECT_TRUE(net.lanes()[StreetNetwork::laneIndex(net.junctionAt(0, 0), kNorth)].usable);
    EXPECT_TRUE(c.usable) << "a crossing closes only where it touches kept-out ground";
}

TEST_F(Network, TurnsJoinTheLaneTheyLeaveToTheLaneTheyEnterAndADeadEndTurnsBack) {
    StreetNetwork net;
    net.build(*grid, {});
    const int west = net.junctionAt(0, 0), middle = net.junctionAt(1, 0);
    const int in = StreetNetwork::laneIndex(west, kEast);  // arrives at the middle heading east
    struct Row {
        const char* name;
        int outArm;
        TurnKind kind;
    };
    const Row rows[] = {{"straight on", kEast, TurnKind::Straight},
                        {"right", kSouth, TurnKind::Right},
                        {"left", kNorth, TurnKind::Left},
                        {"back", kWest, TurnKind::Back}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const int out = StreetNetwork::laneIndex(middle, r.outArm);
        if (!net.lanes()[out].exists) continue;
        const JunctionTurn t = net.turn(in, out);
        EXPECT_EQ(t.kind, r.kind);
        EXPECT_LT(distance(t.points.front(), net.lanes()[in].at(net.lanes()[in].length)), 1e-3f);
        EXPECT_LT(distance(t.points.back(), net.lanes()[out].start), 1e-3f);
        const GroundRect area = net.junctions()[middle].area;
        for (const Vec3& p : t.points)
            EXPECT_TRUE(area.contains(p.x, p.z)) << "inside the junction";
    }
    // The south-west corner of a one-row grid: from the west junction heading south there is no
    // street, so a car arriving there from the east can only go north or back.
    StreetDice dice(3);
    const int fromEast = StreetNetwork::laneIndex(middle, kWest);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(net.lanes()[net.laneAfter(fromEast, dice)].arm, kNorth);
}

// --- In the game scene ---

// The game scene at level 1 with the street life of `density`, its level started and its
// instructions closed, as the game runs it headless.
class Town : public testsupport::EngineTest {
protected:
    Town() {
        game::registerAllTypes();
        setPrefs(PrefStore::inMemory());
        fills_ = std::exchange(houseAdSettings(), noAdFills());
        installHouseAds(houseAdSettings(), {});
        scenes_ =
            &w.addService<SceneManager>(std::filesystem::path(SCHOOLBUS_ASSETS_DIR) / "scenes");
        w.addService<BulletPhysics>();
        w.addService<RecastNavigation>();
    }
    ~Town() override {
        houseAdSettings() = fills_;
        setPrefs(nullptr);
    }
    // Level 0: the free ride, no mission and no clock.
    void load(int density, int level = 1) {
        prefs().setInt(keys::kStreetLife, density);
        prefs().setInt(keys::kLevel, level);
        ASSERT_TRUE(scenes_->loadNow("MainScene"));
        for (int i = 0; i < 600; ++i) {
            w.frame(kFrame);
            const Ref<SceneObject> close = w.findPath("Panels/InstructionPanel/CloseButton");
            if (close && close->activeInHierarchy() && close->component<Button>().click()) break;
        }
        w.frame(kFrame);
        ASSERT_GT(w.timeScale(), 0) << "the level is under way";
    }
    void run(
        double seconds, const std::function<void()>& eachFrame = [] {}) {
        for (double end = w.time().gameTime + seconds; w.time().gameTime < end;) {
            w.frame(kFrame);
            eachFrame();
        }
    }
    StreetLife& life() { return w.findPath("StreetLife")->component<StreetLife>(); }
    template <class T>
    std::vector<Ref<T>> active() {
        std::vector<Ref<T>> out;
        for (const char* group : {"StreetLife/Cars", "StreetLife/Walkers"})
            for (const Ref<SceneObject>& o : w.findPath(group)->children())
                if (const Ref<T> c = o->getComponent<T>(); c && o->activeInHierarchy())
                    out.push_back(c);
        return out;
    }

    SceneManager* scenes_ = nullptr;
    HouseAdSettings fills_;
};

TEST_F(Town, TheSettingSaysHowManyCarsAndWalkersComeOut) {
    struct Row {
        int density, cars, walkers;
    };
    for (const Row r : {Row{0, 0, 0}, Row{1, 8, 15}, Row{2, 20, 40}}) {
        SCOPED_TRACE("density " + std::to_string(r.density));
        load(r.density);
        EXPECT_EQ(active<StreetCar>().size(), static_cast<std::size_t>(r.cars));
        EXPECT_EQ(active<Pedestrian>().size(), static_cast<std::size_t>(r.walkers));
    }
}

// Every way a car can drive (each usable lane and each turn out of it), with the car's width and
// length around it, keeps off the played level's zones and every spawn point.
TEST_F(Town, NoCarRouteTouchesAMissionZoneOrASpawnPoint) {
    load(2);
    const StreetNetwork& net = life().network();
    std::vector<GroundRect> kept;
    for (const ObjectiveZone& z : collectObjectiveZones(w.findPath("Levels/Level1"))) {
        const Vec3 p = z.object->position();
        const auto& box = static_cast<const BoxCollider&>(*z.trigger);
        kept.push_back(GroundRect::around(
            p, box.size.x / 2, box.size.z / 2,
            std::atan2(z.object->forward().x, z.object->forward().z) / kDegToRad));
    }
    ASSERT_GT(kept.size(), 4u) << "the zones of level 1";
    for (const Ref<SceneObject>& s : w.findPath("SpawnPoints")->children())
        kept.push_back(GroundRect::around(s->position(), 1.25f, 5, 0));
    const auto clear = [&](Vec3 p, const std::string& where) {
        const GroundRect car = GroundRect::around(p, 2.5f, 2.5f, 0);
        for (const GroundRect& k : kept) ASSERT_FALSE(car.overlaps(k)) << where;
    };
    int lanes = 0;
    for (std::size_t i = 0; i < net.lanes().size(); ++i) {
        const StreetNetwork::Lane& lane = net.lanes()[i];
        if (!lane.usable) continue;
        ++lanes;
        for (float u = 0; u <= lane.length; u += 0.5f)
            clear(lane.at(u), "lane " + std::to_string(i));
        for (int arm = 0; arm < 4; ++arm) {
            const int out = StreetNetwork::laneIndex(lane.to, arm);
            if (!net.lanes()[out].usable) continue;
            for (const Vec3& p : net.turn(static_cast<int>(i), out).points)
                clear(p, "turn " + std::to_string(i) + " to " + std::to_string(out));
        }
    }
    EXPECT_GT(lanes, 40) << "most of the town is left to drive";
    // And while they drive, each car stays on its lanes.
    run(30, [&] {
        for (const Ref<StreetCar>& c : active<StreetCar>())
            clear(c->object().position(), c->object().name);
    });
}

// And they step onto a crossing only while its lights (where it has any) let them and no car is on
// it.
TEST_F(Town, WalkersLeaveThePavementsOnlyOverTheCrossings) {
    load(2);
    const StreetNetwork& net = life().network();
    int crossingFrames = 0, atLights = 0;
    std::vector<int> was(active<Pedestrian>().size(), -1);
    run(120, [&] {
        const std::vector<Ref<Pedestrian>> walkers = active<Pedestrian>();
        for (std::size_t i = 0; i < walkers.size(); ++i) {
            const Ref<Pedestrian>& p = walkers[i];
            const Vec3 at = p->object().position();
            const int now = p->crossing();
            if (now >= 0 && was[i] != now) {
                const StreetNetwork::Crossing& c = net.crossings()[static_cast<std::size_t>(now)];
                if (const TrafficLights* l = life().lightsAt(c.junction)) {
                    ++atLights;
                    ASSERT_TRUE(l->mayWalkAcross(axisOf(c.arm)))
                        << p->object().name << " went on red";
                }
                for (const StreetLife::CarView& v : life().cars())
                    ASSERT_FALSE(v.lane >= 0 && c.area.contains(v.body.centre.x, v.body.centre.z))
                        << p->object().name << " stepped in front of a car";
            }
            was[i] = now;
            if (now >= 0) {
                ++crossingFrames;
                const StreetNetwork::Crossing& c = net.crossings()[static_cast<std::size_t>(now)];
                ASSERT_TRUE(c.usable);
                ASSERT_TRUE(GroundRect({c.area.minX - 2, c.area.minZ - 0.1f, c.area.maxX + 2,
                                        c.area.maxZ + 0.1f})
                                .contains(at.x, at.z) ||
                            GroundRect({c.area.minX - 0.1f, c.area.minZ - 2, c.area.maxX + 0.1f,
                                        c.area.maxZ + 2})
                                .contains(at.x, at.z))
                    << p->object().name << " strays off its crossing at " << at.x << ", " << at.z;
            } else {
                ASSERT_GE(net.blockOf(at), 0)
                    << p->object().name << " is off the pavements at " << at.x << ", " << at.z;
            }
        }
    });
    EXPECT_GT(crossingFrames, 0) << "someone crossed";
    EXPECT_GT(atLights, 0) << "someone crossed at lights";
}

// The bus driven along a pavement at a walker standing on it: the walker steps off its way (no
// moment finds it inside the bus) and back to where it stood once the bus has gone by.
TEST_F(Town, AWalkerOnThePavementStepsAsideFromABusComingAtIt) {
    load(1, 0);
    const StreetNetwork& net = life().network();
    const std::vector<Ref<Pedestrian>> walkers = active<Pedestrian>();
    for (std::size_t i = 1; i < walkers.size(); ++i) walkers[i]->object().setActive(false);
    Pedestrian& walker = *walkers.front();
    walker.longestStand = 60;  // it would stand there a good while
    const int block = 7;
    const Vec3 at = net.pavementPoint(block, 0, 0.7f), start = net.pavementPoint(block, 0, 0.1f);
    walker.place(life().self<StreetLife>(), 0, at, 1);
    run(0.5);
    const Vec3 stood = walker.object().position();
    SceneObject& bus = *playerBus();
    const Vec3 ahead = (at - start).normalized();
    bus.setPose(start, Quat::lookRotation(ahead));
    bus.component<Rigidbody>().setVelocity(ahead * 8);
    input().setDriving({0.4f, 0, 0});
    bool inside = false;
    float aside = 0;
    run(5, [&] {
        const Vec3 p = walker.object().position();
        inside = inside || (life().bus() && life().bus()->contains(p, 0));
        aside = std::max(aside, std::hypot(p.x - stood.x, p.z - stood.z));
    });
    input().setDriving({0, 1, 0});
    EXPECT_FALSE(inside) << "the bus never went over it";
    EXPECT_GT(aside, 1) << "it stepped aside";
    float back = 1e9f;
    run(4, [&] {
        const Vec3 p = walker.object().position();
        back = std::min(back, std::hypot(p.x - stood.x, p.z - stood.z));
    });
    EXPECT_LT(back, 0.1f) << "and back once the bus had gone";
}

// One car, alone in a lane that leads to a junction with lights, meets what a row sets up.
class CarStops : public Town {
protected:
    void SetUp() override {
        load(1);
        const std::vector<Ref<StreetCar>> cars = active<StreetCar>();
        for (std::size_t i = 1; i < cars.size(); ++i) cars[i]->object().setActive(false);
        car = cars.front();
        const StreetNetwork& net = life().network();
        for (std::size_t i = 0; i < net.lanes().size() && lane < 0; ++i)
            if (net.lanes()[i].usable && life().lightsAt(net.lanes()[i].to))
                lane = static_cast<int>(i);
        ASSERT_GE(lane, 0) << "a lane leads to lights";
        lights = life().lightsAt(net.lanes()[lane].to)->self<TrafficLights>();
        car->place(life().self<StreetLife>(), 0, lane, 10, 1);
    }
    const StreetNetwork::Lane& theLane() { return life().network().lanes()[lane]; }
    // Metres of the car's front along its lane.
    float front() {
        const Vec3 d = car->object().position() - theLane().start;
        return d.x * theLane().heading.x + d.z * theLane().heading.z + car->halfLength;
    }
    // Makes the car's light `s` for the next `seconds` or more.
    void light(Signal s, double seconds) {
        const TrafficLights& l = *lights;
        const Axis axis = axisOf(theLane().arm);
        for (float offset = 0; offset < l.cycle(); offset += 0.5f) {
            lights->offset = offset;
            const double now = w.time().gameTime;
            if (l.signalAt(axis, now) == s && l.signalAt(axis, now + seconds) == s) return;
        }
        FAIL() << "no offset holds the light";
    }

    Ref<StreetCar> car;
    Ref<TrafficLights> lights;
    int lane = -1;
};

TEST_F(CarStops, AtARedStopLineAndGoesOnGreen) {
    light(Signal::Red, 12);
    run(12);
    EXPECT_NEAR(front(), theLane().stopLine(), 0.5f) << "up to the line, not past it";
    light(Signal::Green, 9);
    run(9);
    EXPECT_GT(front(), theLane().length) << "through the junction on green";
}

// The walkers on a crossing are counted from where the walkers are in each frame's snapshot, so
// one switched off halfway over gives the crossing back at once.
TEST_F(CarStops, BeforeACrossingAWalkerIsOnAndOnWhenTheWalkerIsGone) {
    light(Signal::Green, 9);
    const int crossing = StreetNetwork::crossingIndex(theLane().to, opposite(theLane().arm));
    const StreetNetwork::Crossing& c = life().network().crossings()[crossing];
    Pedestrian& walker = *active<Pedestrian>().front();
    walker.crossSpeed = 0.1f;  // still on it when the car arrives
    walker.object().setPosition(c.ends[0]);
    walker.startCrossing(crossing);
    run(0.1);
    EXPECT_EQ(life().walkersOn(crossing), 1);
    run(12);
    EXPECT_LE(front(), theLane().endCrossing());
    EXPECT_GT(front(), theLane().stopLine() - 1);
    walker.object().setActive(false);
    run(0.1);
    EXPECT_EQ(life().walkersOn(crossing), 0) << "switched off mid-crossing";
    light(Signal::Green, 9);
    run(9);
    EXPECT_GT(front(), theLane().length) << "on when the crossing is clear";
}

// A car turning at green goes before walkers who would cross the street it turns into (their
// walk starts with its green): not only while it stands at the line but also as it pulls away,
// until it is in the junction. A walker stepping out as it rolled off would hold it for the
// whole green.
TEST_F(CarStops, TurningOffTheLineItGoesBeforeWalkersOnTheStreetItTurnsInto) {
    const StreetNetwork& net = life().network();
    std::uint32_t dice = 1;
    for (; dice < 100; ++dice) {
        car->place(life().self<StreetLife>(), 0, lane, 10, dice);
        if (car->view().turn == TurnKind::Right) break;
    }
    ASSERT_EQ(car->view().turn, TurnKind::Right);
    const StreetNetwork::Lane& next = net.lanes()[car->view().next];
    const int crossing = StreetNetwork::crossingIndex(next.from, next.arm);
    light(Signal::Green, 9);
    w.frame(kFrame);
    ASSERT_TRUE(life().mayCross(crossing)) << "the walkers' lights let them, the car is far";
    // Waiting a little short of its line, as a car stops there.
    car->place(life().self<StreetLife>(), 0, lane, theLane().stopLine() - car->halfLength - 0.3f,
               dice);
    w.frame(kFrame);
    int frames = 0;
    while (!car->view().committed && frames < 300) {
        EXPECT_FALSE(life().mayCross(crossing))
            << "frame " << frames << ", the car at " << car->view().speed << " m/s";
        w.frame(kFrame);
        ++frames;
    }
    EXPECT_TRUE(car->view().committed) << "into the junction on green";
    EXPECT_GT(frames, 10) << "it pulled away over a number of frames";
}

TEST_F(CarStops, BehindAStandingBusThenRoundItAndNeverIntoIt) {
    SceneObject& bus = *playerBus();
    const Vec3 busAt = theLane().at(35);
    bus.setPose(busAt, Quat::lookRotation(theLane().heading));
    const Vec3 left{-theLane().heading.z, 0, theLane().heading.x};
    float closest = 1e9f, widest = 0;
    bool waited = false;
    run(25, [&] {
        const Vec3 d = car->object().position() - bus.position();
        const float ahead = d.x * theLane().heading.x + d.z * theLane().heading.z;
        const float out = d.x * left.x + d.z * left.z;
        // In its lane and not yet clear of its front: the gap between the car's front and its back.
        if (std::fabs(out) < 2.5f && ahead < 5 + car->halfLength)
            closest = std::min(closest, -ahead - car->halfLength - 5);
        widest = std::max(widest, out);
        waited = waited || (std::fabs(out) < 0.1f && -ahead - car->halfLength - 5 < 6 &&
                            car->view().speed == 0);
    });
    EXPECT_GT(closest, 0.5f) << "it keeps off the bus's back";
    EXPECT_TRUE(waited) << "it drove up behind it and waited";
    EXPECT_GT(widest, 2 * StreetNetwork::kLaneOffset - 0.5f) << "round it in the oncoming lane";
    const Vec3 d = car->object().position() - bus.position();
    EXPECT_GT(d.x * theLane().heading.x + d.z * theLane().heading.z, 5) << "and on past it";
    EXPECT_LT(std::hypot(bus.position().x - busAt.x, bus.position().z - busAt.z), 0.1f)
        << "the bus was not moved";
}

// The bus driven at full throttle up to a junction that a car crosses from its left, the car
// starting at several distances so that it comes to the junction before, with and after the bus:
// the car never holds the bus there (it waits for a bus that is coming, or backs off the bus's
// way when the bus, started from a standstill at the junction, has run into its side), and the
// bus goes on through.
TEST_F(Town, ACarCrossingAJunctionNeverHoldsTheBusThere) {
    struct Row {
        float busAt, carFrom;  // metres along their lanes
        double busWaits;       // seconds before the throttle goes down
    };
    std::vector<Row> rows;
    for (const float car : {20.0f, 26.0f, 29.0f, 30.0f, 31.0f, 32.0f, 34.0f, 38.0f})
        rows.push_back({12, car, 0});  // coming from afar at speed
    for (const double wait : {2.5, 3.0, 3.25, 3.5, 3.75, 4.0, 4.5})
        rows.push_back({54, 40, wait});  // off from a standstill just short of the junction
    for (const Row& r : rows) {
        SCOPED_TRACE("bus at " + std::to_string(r.busAt) + " m, car from " +
                     std::to_string(r.carFrom) + " m, bus off after " +
                     std::to_string(r.busWaits) + " s");
        load(1, 0);
        const StreetNetwork& net = life().network();
        const int junction = net.junctionAt(1, 5);
        const int busLane = StreetNetwork::laneIndex(net.junctionAt(1, 4), kNorth);
        const int carLane = StreetNetwork::laneIndex(net.junctionAt(0, 5), kEast);
        ASSERT_TRUE(net.lanes()[busLane].usable && net.lanes()[carLane].usable);
        const std::vector<Ref<StreetCar>> cars = active<StreetCar>();
        for (std::size_t i = 1; i < cars.size(); ++i) cars[i]->object().setActive(false);
        StreetCar& car = *cars.front();
        // Dice that send it straight on, across the bus's way.
        for (std::uint32_t dice = 1; dice < 100; ++dice) {
            car.place(life().self<StreetLife>(), 0, carLane, r.carFrom, dice);
            if (car.view().turn == TurnKind::Straight) break;
        }
        ASSERT_EQ(car.view().turn, TurnKind::Straight);
        const StreetNetwork::Lane& l = net.lanes()[busLane];
        SceneObject& bus = *playerBus();
        bus.setPose(l.at(r.busAt), Quat::lookRotation(l.heading));
        run(r.busWaits);
        input().setDriving({1, 0, 0});
        const float beyond = net.junctions()[junction].position.z + 8;
        double held = 0, longest = 0;
        run(20, [&] {
            const float speed = bus.component<Rigidbody>().velocity().length();
            held = speed < 0.5f && bus.position().z < beyond ? held + kFrame : 0;
            longest = std::max(longest, held);
        });
        input().setDriving({});
        EXPECT_LT(longest, 3) << "seconds the bus stood at full throttle";
        EXPECT_GT(bus.position().z, beyond) << "through the junction";
    }
}

// The horn. A car ahead going the bus's way pulls over to the kerb and crawls, so that the bus
// goes by, then pulls out again; unhonked, it keeps to its lane till the bus is on it.
TEST_F(CarStops, HonkedAtFromBehindACarPullsOverAndLetsTheBusBy) {
    for (const bool horn : {true, false}) {
        SCOPED_TRACE(horn ? "honked at" : "not honked at");
        lights->greenTime = 100;
        light(Signal::Green, 20);
        car->cruiseSpeed = 4;
        car->place(life().self<StreetLife>(), 0, lane, 20, 1);
        // The bus a metre to the left in its lane, as a driver would pass.
        SceneObject& bus = *playerBus();
        const Vec3 right{theLane().heading.z, 0, -theLane().heading.x};
        bus.setPose(theLane().at(5) - right, Quat::lookRotation(theLane().heading));
        bus.component<Rigidbody>().setVelocity({});
        const auto out = [&] {
            const Vec3 d = car->object().position() - theLane().start;
            return d.x * right.x + d.z * right.z;
        };
        const auto ahead = [&] {  // of the car's centre, the bus's centre
            const Vec3 d = bus.position() - car->object().position();
            return d.x * theLane().heading.x + d.z * theLane().heading.z;
        };
        input().setHorn(horn);
        run(0.5);
        input().setHorn(false);
        run(1.5);
        float widest = 0, closest = -1e9f;  // the farthest the bus came up, or went by
        input().setDriving({1, 0, 0});
        run(8, [&] {
            // Unhonked, up to the moment the bus runs into its back.
            if (!horn && closest > -8) return;
            widest = std::max(widest, out());
            closest = std::max(closest, ahead());
        });
        input().setDriving({});
        if (horn) {
            EXPECT_GT(widest, 2) << "over to the kerb";
            EXPECT_LT(widest, StreetNetwork::kLaneOffset - car->halfWidth) << "and no farther";
            EXPECT_GT(closest, 0) << "the bus went by";
            float back = 9;
            run(5, [&] {
                if (car->view().lane == lane) back = std::min(back, std::fabs(out()));
            });
            EXPECT_LT(back, 0.05f) << "back in its lane";
        } else {
            EXPECT_LT(widest, 0.01f) << "it kept to its lane till the bus was on it";
            EXPECT_GT(closest, -8) << "the bus came up behind it";
        }
        input().setHorn(false);
    }
}

// Run into from behind at 48 km/h, a car is pushed on at the speed the two share (the bus slows
// as a vehicle meeting a lighter one does, not as against a wall), brakes to a stop blinking its
// hazard lights, stands a moment and carries on.
TEST_F(CarStops, RunIntoFromBehindACarIsPushedOnAndTheBusSlowsAsVehiclesThatMeet) {
    lights->greenTime = 100;
    light(Signal::Green, 40);
    car->cruiseSpeed = 2;
    car->place(life().self<StreetLife>(), 0, lane, 36, 1);
    SceneObject& bus = *playerBus();
    bus.setPose(theLane().at(6), Quat::lookRotation(theLane().heading));
    Rigidbody& rb = bus.component<Rigidbody>();
    rb.setVelocity(theLane().heading * 13.3f);
    input().setDriving({1, 0, 0});
    float before = 0, after = -1;
    int contact = -1;
    for (int frame = 0; frame < 300 && after < 0; ++frame) {
        const float was = rb.velocity().length();
        w.frame(kFrame);
        if (contact < 0 && car->view().speed > 3) {
            contact = frame;
            before = was;
            input().setDriving({0, 1, 0});  // the driver brakes
        }
        if (contact >= 0 && frame == contact + 6) after = rb.velocity().length();
    }
    ASSERT_GE(contact, 0) << "the bus ran into it";
    EXPECT_GT(before, 12.5f) << "at 48 km/h";
    EXPECT_GT(after, 0.5f * before) << "0.1 s after: the bus slows, it does not stop dead";
    const float mass = car->object().component<Rigidbody>().mass;
    EXPECT_LT(after, before * (rb.mass + 0.5f * mass) / (rb.mass + mass)) << "but it does slow";
    // Pushed on, to a stop, hazards blinking, then on its way.
    const auto along = [&] {
        const Vec3 d = car->object().position() - theLane().start;
        return d.x * theLane().heading.x + d.z * theLane().heading.z;
    };
    const float hit = along();
    float stoppedAt = -1;
    bool blinked = false;
    run(9, [&] {
        if (stoppedAt < 0 && car->view().speed == 0) stoppedAt = along();
        for (const Ref<Component>& c : car->object().components())
            if (const auto* r = dynamic_cast<const MeshRenderer*>(c.tryGet()); r && r->glow > 0)
                blinked = blinked || r->lit;
    });
    EXPECT_GT(stoppedAt - hit, 2) << "pushed on";
    EXPECT_TRUE(blinked) << "hazard lights";
    input().setDriving({});
    EXPECT_GT(along(), stoppedAt + 1) << "and on its way after";
}

// Honked at on a crossing ahead of the bus, a walker hurries back to the pavement it is nearer;
// unhonked it walks on over.
TEST_F(CarStops, HonkedAtOnACrossingAWalkerHurriesBackToThePavement) {
    const int crossing = StreetNetwork::crossingIndex(theLane().to, opposite(theLane().arm));
    const StreetNetwork::Crossing& c = life().network().crossings()[crossing];
    ASSERT_TRUE(c.usable);
    for (const bool horn : {true, false}) {
        SCOPED_TRACE(horn ? "honked at" : "not honked at");
        Pedestrian& walker = *active<Pedestrian>().front();
        walker.object().setPosition(c.ends[0]);
        walker.startCrossing(crossing);
        run(3);  // a third of the way over
        ASSERT_EQ(walker.crossing(), crossing);
        SceneObject& bus = *playerBus();
        bus.setPose(theLane().at(theLane().endCrossing() - 18), Quat::lookRotation(theLane().heading));
        input().setHorn(horn);
        run(0.3);
        input().setHorn(false);
        double off = -1;
        Vec3 at;
        const double from = w.time().gameTime;
        run(15, [&] {
            if (off >= 0 || walker.crossing() >= 0) return;
            off = w.time().gameTime - from;
            at = walker.object().position();
        });
        ASSERT_GT(off, 0) << "off the road";
        if (horn) {
            EXPECT_LT(off, 3) << "seconds: in a hurry";
            EXPECT_LT(std::hypot(at.x - c.ends[0].x, at.z - c.ends[0].z), 8)
                << "on the pavement it came from";
        } else {
            EXPECT_GT(std::hypot(at.x - c.ends[0].x, at.z - c.ends[0].z), 8) << "on over";
        }
    }
}

// A car going round a standing bus in the oncoming lane: a car at the far junction that would
// turn into that lane, towards it, waits until the way round is over.
TEST_F(CarStops, NoCarTurnsIntoTheLaneACarIsGoingRoundTheBusIn) {
    const StreetNetwork& net = life().network();
    const int back = StreetNetwork::laneBack(theLane());
    int from = -1;  // a lane that goes straight on into it
    for (std::size_t i = 0; i < net.lanes().size(); ++i)
        if (net.lanes()[i].usable && net.lanes()[i].to == theLane().to &&
            net.lanes()[i].arm == net.lanes()[back].arm)
            from = static_cast<int>(i);
    ASSERT_GE(from, 0);
    ASSERT_TRUE(net.lanes()[back].usable);
    lights->greenTime = 100;  // green all along: only the way round may hold the other car
    light(Signal::Green, 60);
    SceneObject& bus = *playerBus();
    bus.setPose(theLane().at(35), Quat::lookRotation(theLane().heading));
    for (int frame = 0; frame < 1200 && car->view().borrowed < 0; ++frame) w.frame(kFrame);
    ASSERT_EQ(car->view().borrowed, back) << "it went round the bus";
    // The other car arrives at its stop line just then.
    SceneObject& second = *w.findPath("StreetLife/Cars")->children()[1];
    second.setActive(true);
    StreetCar& other = second.component<StreetCar>();
    const StreetNetwork::Lane& in = net.lanes()[from];
    for (std::uint32_t dice = 1; dice < 100 && other.view().next != back; ++dice)
        other.place(life().self<StreetLife>(), 1, from, in.stopLine() - other.halfLength - 0.3f, dice);
    ASSERT_EQ(other.view().next, back);
    int frames = 0;
    for (; car->view().borrowed >= 0 && frames < 1200; ++frames) {
        w.frame(kFrame);
        ASSERT_FALSE(other.view().committed) << "into the lane, " << frames << " frames on";
    }
    EXPECT_GT(frames, 30) << "the way round lasted a moment";
    run(4);
    EXPECT_TRUE(other.view().committed || other.view().lane == back) << "on once it is over";
}

// A bus left standing in a lane of busy street life for 70 minutes: cars go round it or take
// another way, so that no queue grows behind it and at least 15 of the 20 cars keep moving in
// every 30 s. Frames of 0.1 s, the longest the game takes.
TEST_F(Town, ABusLeftInALaneForSeventyMinutesJamsNothing) {
    load(2, 0);
    const StreetNetwork& net = life().network();
    int lane = -1;
    for (std::size_t i = 0; i < net.lanes().size() && lane < 0; ++i)
        if (net.lanes()[i].usable && net.lanes()[i].length > 50 && life().lightsAt(net.lanes()[i].to))
            lane = static_cast<int>(i);
    ASSERT_GE(lane, 0);
    const StreetNetwork::Lane& l = net.lanes()[static_cast<std::size_t>(lane)];
    SceneObject& bus = *playerBus();
    bus.setPose(l.at(l.length / 2), Quat::lookRotation(l.heading));
    bus.component<Rigidbody>().isKinematic = true;
    const std::vector<Ref<StreetCar>> cars = active<StreetCar>();
    ASSERT_EQ(cars.size(), 20u);
    std::vector<Vec3> last(cars.size());
    std::vector<float> moved(cars.size(), 0);
    for (std::size_t i = 0; i < cars.size(); ++i) last[i] = cars[i]->object().position();
    int fewest = 20;
    for (int window = 0; window < 140; ++window) {
        std::fill(moved.begin(), moved.end(), 0.0f);
        for (int frame = 0; frame < 300; ++frame) {
            w.frame(0.1);
            for (std::size_t i = 0; i < cars.size(); ++i) {
                const Vec3 p = cars[i]->object().position();
                moved[i] += std::hypot(p.x - last[i].x, p.z - last[i].z);
                last[i] = p;
            }
        }
        const int moving = static_cast<int>(
            std::count_if(moved.begin(), moved.end(), [](float m) { return m > 10; }));
        fewest = std::min(fewest, moving);
        EXPECT_GE(moving, 15) << "cars moving in the 30 s from minute " << window * 0.5f;
    }
    std::cout << "fewest cars moving in 30 s: " << fewest << " of 20" << std::endl;
    EXPECT_LT(std::hypot(bus.position().x - l.at(l.length / 2).x, bus.position().z - l.at(l.length / 2).z), 0.1f);
}

}  // namespace
