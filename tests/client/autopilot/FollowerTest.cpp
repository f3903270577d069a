// The autopilot's hands on a real bus: the route follower drives the vehicle stand-in through
// physics with the driving axes alone, round corners, to a stop, round to a zone behind it, and
// off a wall it was sent into.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "client/autopilot/AutopilotRoute.h"
#include "platform/EngineTypes.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/physics/BulletPhysics.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/DrivingControls.h"
#include "platform/vehicle/VehicleController.h"
#include "support/EngineTest.h"
#include "support/Frames.h"
#include "support/RowName.h"

namespace {

using client::BusState;
using client::DriveMap;
using client::Footprint;
using client::Route;
using client::RouteFollower;
using engine::Ref;
using engine::SceneObject;
using engine::Vec3;

using testsupport::kFrame;
constexpr float kBusRadius = 1.75f;
constexpr float kNever = std::numeric_limits<float>::infinity();

Footprint box(float x, float z, float halfX, float halfZ) {
    return {{x, 0, z}, halfX, halfZ, 0, 0, 6};
}

// A flat ground of 300 x 300 m, the driving controls shown, a bus of 2.5 x 3 x 10 m at the origin
// heading north (+z), and solid blocks where a test puts them.
class Follow : public testsupport::EngineTest {
protected:
    Follow() {
        engine::input().setDriving({});
        w.addService<engine::BulletPhysics>();
        Ref<SceneObject> ground = w.createObject("Ground");
        ground->setPosition({0, -0.5f, 0});
        ground->addComponent<engine::BoxCollider>()->size = {300, 1, 300};
        w.createObject("Controls")->addComponent<engine::DrivingControls>();
        bus = w.createObject("Bus");
        engine::Rigidbody& rb = bus->addComponent<engine::Rigidbody>().get();
        rb.mass = 2000;
        rb.drag = 0.05f;
        engine::BoxCollider& body = bus->addComponent<engine::BoxCollider>().get();
        body.size = {2.5f, 3, 10};
        body.center = {0, 1.5f, 0};
        bus->addComponent<engine::VehicleController>();
    }
    ~Follow() override { engine::input().setDriving({}); }

    void addBlock(const Footprint& f) {
        blocks.push_back(f);
        Ref<SceneObject> o = w.createObject("Block");
        o->setPosition(f.centre);
        auto& c = o->addComponent<engine::BoxCollider>().get();
        c.size = {2 * f.halfX, 6, 2 * f.halfZ};
        c.center = {0, 3, 0};
    }
    DriveMap map() const {
        const std::vector<Footprint> ground{box(0, 0, 150, 150)};
        return DriveMap(ground, blocks, {}, kBusRadius);
    }
    BusState state() const {
        const float speed =
            engine::dot(bus->component<engine::Rigidbody>().velocity(), bus->forward());
        return {bus->position(), bus->forward(), speed};
    }
    Footprint busFootprint() const {
        return {bus->position(), 1.25f, 5, engine::yawOf(bus->forward()), 0, 3};
    }

    // Drives for at most `seconds`; returns the game time at which `done` first held, or kNever.
    template <class Done>
    float driveUntil(RouteFollower& f, float seconds, Done done) {
        for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
            engine::input().setDriving(f.drive(state(), static_cast<float>(kFrame)));
            w.frame(kFrame);
            worstOffRoute = std::max(worstOffRoute, f.offRoute());
            for (const Footprint& b : blocks)
                touched = touched || engine::overlaps(busFootprint(), b);
            if (done()) return static_cast<float>(w.time().gameTime);
        }
        return kNever;
    }

    Ref<SceneObject> bus;
    std::vector<Footprint> blocks;
    float worstOffRoute = 0;
    bool touched = false;
};

struct EndCase {
    const char* name;
    float endSpeed;
};

class FollowToTheEnd : public Follow, public testing::WithParamInterface<EndCase> {};

TEST_P(FollowToTheEnd, DrivesRoundABlockToTheZoneAndStopsThereOrPassesThrough) {
    addBlock(box(25, 30, 20, 20));
    const std::vector<Footprint> goal{box(45, 60, 3, 3)};
    client::SpeedLimits limits;
    limits.endSpeed = GetParam().endSpeed;
    auto route = map().plan(bus->position(), bus->forward(), goal, limits);
    ASSERT_TRUE(route.has_value());
    RouteFollower f(std::move(*route), {});
    const bool stops = GetParam().endSpeed == 0;
    const float t = driveUntil(f, 60, [&] {
        return stops ? f.arrived() : goal[0].contains(bus->position().x, bus->position().z);
    });
    ASSERT_NE(t, kNever) << "the bus is at " << bus->position().x << ", " << bus->position().z;
    EXPECT_LT(t, 35) << "about 100 m of road";
    EXPECT_LT(worstOffRoute, 3) << "it keeps to its route";
    EXPECT_FALSE(touched) << "it keeps clear of the block";
    if (stops) {
        EXPECT_TRUE(goal[0].contains(bus->position().x, bus->position().z, 1));
        EXPECT_LT(std::fabs(state().speed), 0.5f);
    } else {
        EXPECT_GT(state().speed, 3) << "through the zone without stopping";
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, FollowToTheEnd,
                         testing::Values(EndCase{"Stop", 0}, EndCase{"DriveThrough", 6}),
                         testsupport::RowName());

TEST_F(Follow, TurnsRoundForAZoneBehindTheBus) {
    const std::vector<Footprint> goal{box(0, -30, 3, 3)};
    auto route = map().plan(bus->position(), bus->forward(), goal, {});
    ASSERT_TRUE(route.has_value());
    RouteFollower f(std::move(*route), {});
    EXPECT_NE(driveUntil(f, 90, [&] { return f.arrived(); }), kNever)
        << "the bus is at " << bus->position().x << ", " << bus->position().z;
    EXPECT_TRUE(goal[0].contains(bus->position().x, bus->position().z, 1));
}

TEST_F(Follow, BacksOffAWallItIsSentIntoAndAsksForANewRoute) {
    addBlock(box(0, 20, 20, 1));
    // Straight through the wall, as no map would plan it.
    Route r;
    for (float z = 0; z <= 40; z += 1) r.points.push_back({0, 0, z});
    r.along.resize(r.points.size());
    for (std::size_t i = 1; i < r.points.size(); ++i) r.along[i] = r.points[i].z;
    client::shapeSpeeds(r, {});
    RouteFollower f(std::move(r), {});
    EXPECT_NE(driveUntil(f, 20, [&] { return f.backedOff(); }), kNever);
    EXPECT_LT(bus->position().z, 15) << "still south of the wall, backed off it";
    EXPECT_FALSE(f.arrived());
}

// What the street ahead allows (a car or a walker in the way): the bus slows to it, stands while
// it is nothing, without backing up or taking itself to be against a wall, and drives on when the
// way is clear.
TEST_F(Follow, KeepsToTheSpeedTheStreetAheadAllowsAndWaitsStandingForAClearWay) {
    Route r;
    for (float z = 0; z <= 300; z += 2) r.points.push_back({0, 0, z});
    r.along.resize(r.points.size());
    for (std::size_t i = 1; i < r.points.size(); ++i) r.along[i] = r.points[i].z;
    client::shapeSpeeds(r, {});
    RouteFollower f(std::move(r), {});
    const auto speedAfter = [&](float seconds) {
        driveUntil(f, seconds, [] { return false; });
        return state().speed;
    };
    EXPECT_GT(speedAfter(8), 6) << "nothing ahead";
    f.setSpeedCap(3);
    EXPECT_LT(speedAfter(6), 3.5f);
    f.setSpeedCap(0);
    EXPECT_LT(std::fabs(speedAfter(8)), 0.2f) << "standing";
    const float stoodAt = bus->position().z;
    EXPECT_LT(std::fabs(speedAfter(4)), 0.2f);
    EXPECT_NEAR(bus->position().z, stoodAt, 0.2f) << "it neither creeps on nor backs up";
    EXPECT_FALSE(f.backedOff());
    f.setSpeedCap(kNever);
    EXPECT_GT(speedAfter(5), 4) << "on again once the way is clear";
}

}  // namespace
