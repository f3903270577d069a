#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/physics/BulletPhysics.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/TriggerLog.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Camera.h"
#include "platform/vehicle/DrivingCamera.h"
#include "platform/vehicle/DrivingControls.h"
#include "platform/vehicle/VehicleController.h"
#include "support/EngineTest.h"
#include "support/Frames.h"
#include "support/RowName.h"

namespace vehicletest {
namespace {

using engine::BoxCollider;
using engine::DrivingAxes;
using engine::DrivingCamera;
using engine::DrivingControls;
using engine::Quat;
using engine::Ref;
using engine::Rigidbody;
using engine::SceneObject;
using engine::Value;
using engine::Vec3;
using engine::VehicleController;
using engine::World;
using physicstest::triggerEntries;
using physicstest::TriggerLog;

using testsupport::kFrame;

Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }

// The heading change from `from` to `to` about the up axis, in degrees, positive to the right.
float turnedRight(Vec3 from, Vec3 to) {
    // Height is dropped first, so a bus pitching on its springs or brakes doesn't count as
    // turning. From +z to +x the cross product is +y, which gives +90. The result lies within -180
    // to 180, so a turn of more than half a circle reads as the shorter one the other way.
    from = flat(from).normalized();
    to = flat(to).normalized();
    return std::atan2(engine::cross(from, to).y, engine::dot(from, to)) / engine::kDegToRad;
}

// Physics on `world`, a flat static ground, the driving controls shown and one bus: a 2 t box
// of 2.5 x 3 x 10 m standing on the ground, with the game's driving drag.
class Scene {
public:
    explicit Scene(World& world) : w(world) {
        engine::registry().add<TriggerLog>("TriggerLog");
        // The axes outlive a scene, so they are released both here and in the destructor; a
        // throttle left held would drive the next bus.
        engine::input().setDriving({});
        // The entry list is shared by all scenes. Clearing it here lets the second determinism run
        // start from nothing.
        triggerEntries().clear();
        w.addService<engine::BulletPhysics>();
        Ref<SceneObject> ground = w.createObject("Ground");
        // The ground box is 1 m thick, so a centre at -0.5 puts its top at y = 0.
        ground->setPosition({0, -0.5f, 0});
        ground->addComponent<BoxCollider>()->size = {600, 1, 600};
        controls = w.createObject("Controls");
        controls->addComponent<DrivingControls>();
        bus = makeBus("Bus", {0, 0, 0});
    }
    ~Scene() { engine::input().setDriving({}); }

    Ref<SceneObject> makeBus(const std::string& name, Vec3 position, float heading = 0) {
        Ref<SceneObject> o = w.createObject(name);
        o->setPose(position, Quat::euler(0, heading, 0));
        o->tag = "Auto";
        Rigidbody& rb = o->addComponent<Rigidbody>().get();
        rb.mass = 2000;
        rb.drag = 0.05f;
        BoxCollider& box = o->addComponent<BoxCollider>().get();
        box.size = {2.5f, 3, 10};
        box.center = {0, 1.5f, 0};
        o->addComponent<VehicleController>();
        return o;
    }
    Rigidbody& rb(Ref<SceneObject> o = {}) { return (o ? o : bus)->component<Rigidbody>(); }
    float speed(Ref<SceneObject> o = {}) {
        Ref<SceneObject> b = o ? o : bus;
        return engine::dot(rb(b).velocity(), b->forward());
    }
    void drive(float throttle, float steer = 0, float brake = 0) {
        engine::input().setDriving({throttle, brake, steer});
    }
    void seconds(double s) { testsupport::runFor(w, s); }

    // Borrowed: the world must outlive the scene.
    World& w;
    Ref<SceneObject> controls;
    Ref<SceneObject> bus;
};

class Vehicle : public testsupport::EngineTest {
protected:
    Scene s{w};
};

// The same scene for tests that run once per Row, which they read with GetParam().
template <class Row>
class VehicleWith : public testsupport::EngineTest, public testing::WithParamInterface<Row> {
protected:
    Scene s{w};
};

// --- driving ----------------------------------------------------------------------------------

class Heading : public VehicleWith<float> {};

// The limits after three seconds mean an average gain of 2 to 3 m/s each second; the limit after
// fifteen leaves only rounding above 14 m/s.
TEST_P(Heading, FullThrottleReachesABusTopSpeedAlongTheBus) {
    s.bus->setRotation(Quat::euler(0, GetParam(), 0));
    const Vec3 forward = s.bus->forward();
    s.drive(1);
    s.seconds(3);
    EXPECT_GT(s.speed(), 6);
    EXPECT_LT(s.speed(), 9) << "a bus gathers speed slowly";
    s.seconds(12);
    EXPECT_GT(s.speed(), 13);
    EXPECT_LE(s.speed(), 14.01f);
    // The bus starts at the origin, so its position is also the direction it has travelled. A dot
    // product of 0.9999 allows a drift of about 0.8 degrees.
    EXPECT_GT(engine::dot(flat(s.bus->position()).normalized(), forward), 0.9999f);
    EXPECT_NEAR(s.bus->position().y, 0, 0.05f) << "stays on its wheels";
}

INSTANTIATE_TEST_SUITE_P(Vehicle, Heading, testing::Values(0.0f, 90.0f, -135.0f),
                         [](const testing::TestParamInfo<float>& row) {
                             // A test name can't hold a minus sign, so the sign becomes a word:
                             // -135 gives "Left135" and 90 gives "Right90".
                             const int degrees = static_cast<int>(row.param);
                             return (degrees < 0 ? "Left" : "Right") +
                                    std::to_string(std::abs(degrees));
                         });

struct SteerCase {
    const char* name;
    float cruise;  // speed reached first, metres per second (negative: backing up)
    float steer;
    // At 10 m/s and full lock, 10 * tan(30) / 6 is 0.96 rad/s or 55 degrees in a second; the speed
    // lost on the way brings it to 54.
    float turned;  // expected heading change in one second, degrees to the right
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of its type. A
// failing row is then shown by name instead of as raw bytes.
void PrintTo(const SteerCase& c, std::ostream* os) { *os << c.name; }

class Steering : public VehicleWith<SteerCase> {};

TEST_P(Steering, TurnsAboutItsUpAxisInProportionToSpeed) {
    const SteerCase& c = GetParam();
    s.seconds(0.2);
    // Sets the cruise directly, which spares the long run-up and gives each row its exact starting
    // speed.
    s.rb().setVelocity(s.bus->forward() * c.cruise);
    const Vec3 before = s.bus->forward();
    // Rolling forward it slows a little; backing up with the brake held it keeps its speed.
    s.drive(0, c.steer, c.cruise < 0 ? 1.0f : 0.0f);
    s.seconds(1);
    // A tenth of the turn plus half a degree: 54 may be off by 5.9, while the row that expects no
    // turn still has 0.5 to spare.
    EXPECT_NEAR(turnedRight(before, s.bus->forward()), c.turned, std::fabs(c.turned) * 0.1f + 0.5f);
    // The velocity has to swing round with the body. Had it kept its old direction through a 54
    // degree turn at 10 m/s, about 8 m/s would show here.
    const float sideways = engine::dot(s.rb().velocity(), s.bus->right());
    EXPECT_LT(std::fabs(sideways), 0.5f) << "the tyres hold it on its line";
}

// Yaw rate = speed * tan(steer * lock) / 6 m at the mean speed over the second, the lock 30
// degrees while slow and, at 10 m/s, what keeps speed * yaw rate at 3.5 m/s² (12.5 degrees).
INSTANTIATE_TEST_SUITE_P(Vehicle, Steering,
                         testing::Values(SteerCase{"RightAtCruise", 10, 1, 20.6f},
                                         SteerCase{"LeftAtCruise", 10, -1, -20.6f},
                                         SteerCase{"HalfLockTurnsLess", 10, 0.5f, 10.2f},
                                         SteerCase{"RightWhenSlow", 4, 1, 21},
                                         SteerCase{"StandingStillDoesNotTurn", 0, 1, 0},
                                         SteerCase{"BackingUpTurnsTheOtherWay", -4, 1, -22}),
                         testsupport::RowName());

// A full turn asks about 0.3-0.4 g across the bus at any town speed, and stays tight when slow.
struct TurnCase {
    const char* name;
    float speed;                 // m/s
    float minLateral, maxLateral;  // m/s² across the bus at full lock
};

void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }

class FullLock : public VehicleWith<TurnCase> {};

TEST_P(FullLock, KeepsTheLateralPullOfALoadedBus) {
    const TurnCase& c = GetParam();
    s.seconds(0.2);
    s.rb().setVelocity(s.bus->forward() * c.speed);
    s.drive(0, 1);
    s.seconds(0.5);
    const float speed = s.speed();
    const float yawRate = engine::dot(s.rb().angularVelocity(), s.bus->up());
    const float lateral = speed * yawRate;
    EXPECT_GT(lateral, c.minLateral) << "at " << speed << " m/s";
    EXPECT_LT(lateral, c.maxLateral) << "at " << speed << " m/s";
    EXPECT_LT(std::fabs(engine::dot(s.rb().velocity(), s.bus->right())), 0.5f)
        << "within the tyres' grip: no slide";
}

INSTANTIATE_TEST_SUITE_P(
    Vehicle, FullLock,
    testing::Values(TurnCase{"At30KmH", 8.3f, 0.3f * 9.81f, 0.4f * 9.81f},
                    TurnCase{"At40KmH", 11.1f, 0.3f * 9.81f, 0.4f * 9.81f},
                    TurnCase{"At50KmH", 13.9f, 0.3f * 9.81f, 0.4f * 9.81f},
                    // 30 degrees on 6 m: a turn of 10.4 m, well under the limit at 3 m/s.
                    TurnCase{"SlowTurnsTight", 3, 0.6f, 1}),
    testsupport::RowName());

TEST(SteerLock, FullWhileSlowThenNarrowingWithSpeed) {
    EXPECT_FLOAT_EQ(engine::steerLockAt(0, 30, 6, 3.5f), 30);
    EXPECT_FLOAT_EQ(engine::steerLockAt(5, 30, 6, 3.5f), 30);
    EXPECT_FLOAT_EQ(engine::steerLockAt(-5, 30, 6, 3.5f), 30) << "backing up alike";
    float last = 30;
    for (float v = 7; v <= 20; v += 1) {  // the lock narrows from 6 m/s
        const float lock = engine::steerLockAt(v, 30, 6, 3.5f);
        EXPECT_LT(lock, last) << v;
        EXPECT_NEAR(v * v * std::tan(lock * engine::kDegToRad) / 6, 3.5f, 1e-3f) << v;
        last = lock;
    }
}

// The engine pulls fully from a standstill and less as the bus gathers speed; the brakes take a
// moment to build their pressure.
TEST_F(Vehicle, PullsLikeAHeavyVehicle) {
    s.seconds(0.2);
    s.drive(1);
    s.seconds(1);
    const float fromStandstill = s.speed();
    EXPECT_NEAR(fromStandstill, 2.5f, 0.2f) << "full pull while slow";
    s.rb().setVelocity(s.bus->forward() * 12);
    s.seconds(1);
    const float atSpeed = s.speed() - 12;
    EXPECT_GT(atSpeed, 0.5f);
    EXPECT_LT(atSpeed, 0.75f * fromStandstill) << "the engine's power is spread over more speed";
}

TEST_F(Vehicle, TheBrakesBuildUpOverAMoment) {
    s.seconds(0.2);
    s.rb().setVelocity(s.bus->forward() * 12);
    s.drive(0, 0, 1);
    s.seconds(0.1);
    const float first = 12 - s.speed();
    s.seconds(0.4);
    const float before = s.speed();
    s.seconds(0.2);
    const float full = (before - s.speed()) / 0.2f;
    EXPECT_LT(first, 0.5f * 8 * 0.1f) << "little bite at first";
    EXPECT_NEAR(full, 8, 0.5f) << "then the full deceleration";
}

TEST_F(Vehicle, BrakesToAStopThenBacksUp) {
    s.drive(1);
    s.seconds(10);
    const float cruise = s.speed();
    ASSERT_GT(cruise, 13);
    const Vec3 braking = s.bus->position();
    s.drive(0, 0, 1);
    s.seconds(1.5);
    EXPECT_LT(s.speed(), 3);
    s.seconds(0.5);
    // 8 m/s² from cruise: v² / 2a, half the build-up's 0.3 s at cruise and a step of reaction.
    EXPECT_LT(engine::distance(braking, s.bus->position()), cruise * cruise / 16 + cruise * 0.15f + 1);
    s.seconds(4);
    EXPECT_NEAR(s.speed(), -4, 0.3f) << "held at a stop, the brake backs up";
}

struct DragCase {
    const char* name;
    float drag;
    // From 14 m/s, drag 0.05 alone gives 14 * (1 - e^-0.2) / 0.05, about 51 m. The upper bound of
    // 56 is 14 * 4, the distance with no loss at all.
    float minDistance, maxDistance;  // covered in four seconds from top speed, no input
};

void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

class Coasting : public VehicleWith<DragCase> {};

TEST_P(Coasting, DragDecidesHowFarTheBusRolls) {
    const DragCase& c = GetParam();
    s.seconds(0.2);
    // Replaces the drag makeBus gave, before the speed is set, so the whole roll happens under the
    // row's value.
    s.rb().drag = c.drag;
    s.rb().setVelocity(s.bus->forward() * 14);
    const Vec3 start = s.bus->position();
    s.seconds(4);
    const float covered = engine::distance(start, s.bus->position());
    EXPECT_GT(covered, c.minDistance);
    EXPECT_LT(covered, c.maxDistance);
}

INSTANTIATE_TEST_SUITE_P(Vehicle, Coasting,
                         // Drag 5 alone stops 14 m/s within 14 / 5 = 2.8 m.
                         testing::Values(DragCase{"BrakeDragStopsWithinAFewMetres", 5, 1.5f, 3},
                                         DragCase{"DrivingDragRollsOn", 0.05f, 45, 56}),
                         testsupport::RowName());

struct HoldCase {
    const char* name;
    // Two opposite changes to the same body; `release` has to undo `hold` completely for the
    // second half of the test to move.
    std::function<void(Rigidbody&)> hold, release;
};

void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class HeldBus : public VehicleWith<HoldCase> {};

TEST_P(HeldBus, StandsStillUnderFullInputUntilReleased) {
    const HoldCase& c = GetParam();
    s.seconds(0.5);  // settled on the ground
    c.hold(s.rb());
    // The reference pose is taken only after the hold has had a few frames to act, so the last of
    // the settling isn't mistaken for movement.
    s.seconds(0.1);
    const Vec3 position = s.bus->position();
    const Vec3 forward = s.bus->forward();
    s.drive(1, 1);
    s.seconds(2);
    EXPECT_LT(engine::distance(position, s.bus->position()), 1e-4f);
    EXPECT_LT(engine::distance(forward, s.bus->forward()), 1e-5f);

    c.release(s.rb());
    // The input from before is still held. The bus must set off and turn on its release alone,
    // without a new call to drive.
    s.seconds(2);
    EXPECT_GT(engine::distance(position, s.bus->position()), 2);
    EXPECT_GT(turnedRight(forward, s.bus->forward()), 5);
}

INSTANTIATE_TEST_SUITE_P(
    Vehicle, HeldBus,
    testing::Values(HoldCase{"Kinematic", [](Rigidbody& rb) { rb.isKinematic = true; },
                             [](Rigidbody& rb) { rb.isKinematic = false; }},
                    HoldCase{"AllConstraints",
                             [](Rigidbody& rb) { rb.constraints = engine::FreezeAll; },
                             [](Rigidbody& rb) { rb.removeAllConstraints(); }}),
    testsupport::RowName());

// --- the body's lean --------------------------------------------------------------------------

class Lean : public Vehicle {
protected:
    Lean() {
        body = s.w.createObject("Body", s.bus);
        chassis = s.w.createObject("Chassis", s.bus);
        s.bus->component<VehicleController>().body = {body};
    }
    // Degrees the body's right side stands above its left, and its nose below its tail.
    float rightSideUp() const { return std::asin(body->right().y) / engine::kDegToRad; }
    float noseDown() const { return -std::asin(body->forward().y) / engine::kDegToRad; }

    Ref<SceneObject> body, chassis;
};

TEST_F(Lean, TheBodyLeansOutOfATurnAndPitchesUnderTheBrakesAndTheEngine) {
    s.seconds(0.2);
    s.rb().setVelocity(s.bus->forward() * 10);
    s.drive(0, 1);
    s.seconds(1.5);
    EXPECT_GT(rightSideUp(), 2) << "turning right, it leans out to the left";
    EXPECT_LT(rightSideUp(), 6);
    EXPECT_NEAR(std::asin(s.bus->right().y) / engine::kDegToRad, 0, 0.2f)
        << "the bus itself, its collider and chassis, stay level";
    EXPECT_LT(engine::distance(chassis->right(), s.bus->right()), 1e-5f);

    s.drive(0, -1);
    s.seconds(2);
    EXPECT_LT(rightSideUp(), -2) << "and the other way in a left turn";

    s.drive(0, 0, 1);
    s.seconds(0.6);
    EXPECT_GT(noseDown(), 2) << "the nose dips under the brakes";
    s.seconds(3);
    s.drive(0);
    s.seconds(3);
    EXPECT_NEAR(noseDown(), 0, 0.3f) << "and comes back level at rest";
    EXPECT_NEAR(rightSideUp(), 0, 0.3f);
    s.drive(1);
    s.seconds(0.5);
    EXPECT_LT(noseDown(), -0.5f) << "pulling away, the nose lifts";
}

// --- steering sensitivity ---------------------------------------------------------------------

struct SensitivityCase {
    const char* name;
    const char* button;  // an on-screen button held, or null: the axes as a device writes them
    float steer;         // the device's steering when no button is held
    float sensitivity;
    float wheel;  // degrees of the front wheels at a standstill (30 at full lock)
};

void PrintTo(const SensitivityCase& c, std::ostream* os) { *os << c.name; }

class Sensitivity : public VehicleWith<SensitivityCase> {};

TEST_P(Sensitivity, ScalesTheSteeringOfEveryDeviceAlike) {
    const SensitivityCase& c = GetParam();
    engine::input().setSteerSensitivity(c.sensitivity);
    if (c.button) {
        DrivingControls& controls = s.controls->component<DrivingControls>();
        controls.type().findOp(c.button)->call(controls, Value{1});
    } else {
        s.drive(0, c.steer);
    }
    s.seconds(0.1);
    engine::input().setSteerSensitivity(1);
    EXPECT_NEAR(s.bus->component<VehicleController>().wheelAngle(), c.wheel, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Vehicle, Sensitivity,
    testing::Values(SensitivityCase{"ButtonAt100", "SteerRight", 0, 1, 30},
                    SensitivityCase{"ButtonAt50TurnsHalfAsFar", "SteerRight", 0, 0.5f, 15},
                    SensitivityCase{"LeftButtonAt150", "SteerLeft", 0, 1.5f, -30},
                    SensitivityCase{"HalfStickAt100", nullptr, 0.5f, 1, 15},
                    SensitivityCase{"HalfStickAt200ReachesFullLock", nullptr, 0.5f, 2, 30},
                    SensitivityCase{"HalfStickAt50", nullptr, 0.5f, 0.5f, 7.5f}),
    testsupport::RowName());

// --- who takes the input ----------------------------------------------------------------------

struct InputCase {
    const char* name;
    // Both take the whole scene because the rows change different things: the controls, the bus or
    // a second bus.
    std::function<void(Scene&)> silence, restore;
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

class InputReach : public VehicleWith<InputCase> {};

TEST_P(InputReach, OnlyThePlayersBusWhileTheControlsAreShown) {
    const InputCase& c = GetParam();
    // Silenced before the throttle is pressed, so the bus gains no speed that the check below
    // would have to allow for.
    c.silence(s);
    s.drive(1);
    s.seconds(2);
    EXPECT_LT(s.speed(), 0.01f);
    EXPECT_FALSE(s.bus->component<VehicleController>().driven());
    c.restore(s);
    // The throttle is still down from before; only the restored condition lets it reach the bus.
    s.seconds(2);
    EXPECT_GT(s.speed(), 3);
    EXPECT_TRUE(s.bus->component<VehicleController>().driven());
}

INSTANTIATE_TEST_SUITE_P(
    Vehicle, InputReach,
    testing::Values(
        InputCase{"ControlsHidden", [](Scene& s) { s.controls->setActive(false); },
                  [](Scene& s) { s.controls->setActive(true); }},
        InputCase{"ControlsDisabled",
                  [](Scene& s) { s.controls->component<DrivingControls>().setEnabled(false); },
                  [](Scene& s) { s.controls->component<DrivingControls>().setEnabled(true); }},
        InputCase{
            "NoControlsInTheScene", [](Scene& s) { engine::destroy(s.controls); },
            [](Scene& s) { s.w.createObject("NewControls")->addComponent<DrivingControls>(); }},
        InputCase{"NotThePlayer",
                  [](Scene& s) { s.bus->component<VehicleController>().isPlayer = false; },
                  [](Scene& s) { s.bus->component<VehicleController>().isPlayer = true; }},
        InputCase{"AnotherBusIsThePlayer",
                  [](Scene& s) {
                      // Shown before it: the first active player's vehicle takes the input.
                      s.bus->setActive(false);
                      // 20 m to the side, so the two 2.5 m wide boxes stay clear of each other
                      // while the spare drives off.
                      s.makeBus("Spare", {20, 0, 0});
                      s.bus->setActive(true);
                  },
                  [](Scene& s) { s.w.findPath("Spare")->setActive(false); }}),
    testsupport::RowName());

// Vehicles rank by when they became active, not by when they were created.
TEST_F(Vehicle, PlayerIsTheFirstActivePlayerVehicle) {
    Ref<SceneObject> spare = s.makeBus("Spare", {20, 0, 0});
    EXPECT_EQ(VehicleController::player(), s.bus->getComponent<VehicleController>());
    s.bus->setActive(false);
    EXPECT_EQ(VehicleController::player(), spare->getComponent<VehicleController>());
    s.bus->setActive(true);
    // Coming back puts the bus behind the spare, so the player doesn't change hands.
    EXPECT_EQ(VehicleController::player(), spare->getComponent<VehicleController>());
    // No frame runs before the next check: a destroyed vehicle must stop being the player at once.
    engine::destroy(spare);
    EXPECT_EQ(VehicleController::player(), s.bus->getComponent<VehicleController>());
    s.bus->component<VehicleController>().setEnabled(false);
    // A disabled component doesn't count even on an active object, and with no candidate left the
    // result is empty.
    EXPECT_FALSE(VehicleController::player());
}

struct PressCase {
    const char* name;
    // Pairs of operation name and argument, 1 for press and 0 for release, applied in order.
    // "hide" is no operation: it deactivates the controls and its number is ignored.
    std::vector<std::pair<const char*, int>> presses;
    // In the order throttle, brake, steer, so {0.5, 1, 0} is half throttle with full brake.
    DrivingAxes expected;
};

void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }

class ControlButtons : public VehicleWith<PressCase> {};

TEST_P(ControlButtons, WriteTheirAxesOfTheInput) {
    const PressCase& c = GetParam();
    s.drive(0.5f, 0, 0);  // a keyboard's throttle: buttons change only their own axis
    DrivingControls& controls = s.controls->component<DrivingControls>();
    for (const auto& [op, pressed] : c.presses) {
        // Wrapped in a string to compare the text; two bare char pointers would compare addresses.
        if (std::string(op) == "hide") {
            s.controls->setActive(false);
            continue;
        }
        // As a button of the canvas calls it: by name, with its integer argument.
        const engine::OpInfo* info = controls.type().findOp(op);
        // Ends the test on an unknown name, before the null pointer is used.
        ASSERT_NE(info, nullptr) << op;
        info->call(controls, Value{pressed});
    }
    const DrivingAxes axes = engine::input().driving();
    EXPECT_EQ(axes.throttle, c.expected.throttle);
    EXPECT_EQ(axes.brake, c.expected.brake);
    EXPECT_EQ(axes.steer, c.expected.steer);
}

// Each row starts from throttle 0.5. Releasing Accelerate leaves 0, not the earlier 0.5, because
// the button overwrites its axis. The two steering buttons are held separately: both give 0, and
// letting go of the left then gives 1. Hiding zeroes axes whose buttons are held, but with none
// held the 0.5 stays.
INSTANTIATE_TEST_SUITE_P(
    Vehicle, ControlButtons,
    testing::Values(
        PressCase{"Accelerate", {{"Accelerate", 1}}, {1, 0, 0}},
        PressCase{"AccelerateReleased", {{"Accelerate", 1}, {"Accelerate", 0}}, {0, 0, 0}},
        PressCase{"BrakeLeavesThrottle", {{"Brake", 1}}, {0.5f, 1, 0}},
        PressCase{"SteerLeft", {{"SteerLeft", 1}}, {0.5f, 0, -1}},
        PressCase{"BothWaysCancel", {{"SteerLeft", 1}, {"SteerRight", 1}}, {0.5f, 0, 0}},
        PressCase{"LeftLetGoWhileRightHeld",
                  {{"SteerLeft", 1}, {"SteerRight", 1}, {"SteerLeft", 0}},
                  {0.5f, 0, 1}},
        PressCase{"HidingLetsGoOfHeldButtons",
                  {{"Accelerate", 1}, {"SteerRight", 1}, {"Brake", 1}, {"hide", 0}},
                  {0, 0, 0}},
        PressCase{"HidingLeavesOtherInput", {{"hide", 0}}, {0.5f, 0, 0}}),
    testsupport::RowName());

// --- the driving camera -----------------------------------------------------------------------

class FollowCamera : public Vehicle {
protected:
    FollowCamera() {
        engine::setPrefs(nullptr);  // no view chosen yet: the chase
        camera = s.w.createObject("DrivingCamera");
        camera->addComponent<engine::Camera>();
        follow = &camera->addComponent<DrivingCamera>().get();
    }
    // Where the camera settles behind `bus`.
    Vec3 behind(Ref<SceneObject> bus) const {
        return bus->position() - flat(bus->forward()).normalized() * follow->distance +
               Vec3{0, follow->height, 0};
    }
    // Whether it looks at its point ahead of `bus`, as far ahead as the bus's speed asks (within
    // `within` of the line to it, as a cosine: the point closes in as the camera does).
    bool looksAt(Ref<SceneObject> bus, float within = 0.9999f) const {
        const Vec3 ahead = flat(bus->forward()).normalized();
        const float speed = std::max(0.0f, engine::dot(bus->component<Rigidbody>().velocity(), ahead));
        const Vec3 point = bus->position() +
                           ahead * (follow->lookAhead + speed * follow->lookAheadTime) +
                           Vec3{0, follow->lookHeight, 0};
        return engine::dot(camera->forward(), (point - camera->position()).normalized()) > within;
    }

    Ref<SceneObject> camera;
    // Points into the component on `camera`, so it is valid only as long as that object lives.
    DrivingCamera* follow = nullptr;
};

TEST_F(FollowCamera, FollowsFromBehindAndAboveSmoothly) {
    s.bus->setRotation(Quat::euler(0, 40, 0));
    s.seconds(kFrame);
    EXPECT_LT(engine::distance(camera->position(), behind(s.bus)), 1e-4f) << "placed at once";
    EXPECT_TRUE(looksAt(s.bus));
    EXPECT_EQ(follow->target(), s.bus);

    s.drive(1, 0.3f);
    s.seconds(6);
    // Trailing by speed / followRate, 3 m at 12 m/s.
    EXPECT_LT(engine::distance(camera->position(), behind(s.bus)), 4.5f) << "keeps up";
    EXPECT_TRUE(looksAt(s.bus, 0.99f)) << "farther ahead at speed";

    s.drive(0, 0, 1);
    s.seconds(2);
    s.drive(0);
    s.seconds(4);  // stopped
    const Vec3 settled = camera->position();
    EXPECT_LT(engine::distance(settled, behind(s.bus)), 0.05f);

    s.bus->setPosition(s.bus->position() + Vec3{30, 0, 0});
    s.seconds(kFrame);
    const float moved = engine::distance(settled, camera->position());
    EXPECT_GT(moved, 0.5f);
    EXPECT_LT(moved, 5) << "closes in rather than jumping";
}

TEST_F(FollowCamera, HoldsStillWhileTimeIsStopped) {
    s.seconds(1);
    const Vec3 settled = camera->position();
    engine::setTimeScale(0);
    // Gives the camera somewhere to go; otherwise it would hold still whether time ran or not.
    s.bus->setPosition({30, 0, 0});
    s.seconds(1);
    // Compared exactly, since no time passes and even a slight drift would be wrong.
    EXPECT_EQ(camera->position(), settled);
    engine::setTimeScale(1);
    s.seconds(0.5);
    EXPECT_GT(engine::distance(camera->position(), settled), 1);
}

TEST_F(FollowCamera, JumpsToANewBus) {
    s.seconds(1);
    Ref<SceneObject> replacement = s.makeBus("Replacement", {60, 0, -40}, 180);
    // Out of play until the exchange, so that only the old bus can be followed in the next frame.
    replacement->setActive(false);
    s.seconds(kFrame);
    s.bus->setActive(false);  // exchanged behind a dark screen
    replacement->setActive(true);
    // Both changes fall between two frames, so the camera sees the target change from one bus to
    // the other. Unlike a bus that merely moved, a new target is reached in one frame.
    s.seconds(kFrame);
    EXPECT_EQ(follow->target(), replacement);
    EXPECT_LT(engine::distance(camera->position(), behind(replacement)), 1e-3f);
    EXPECT_TRUE(looksAt(replacement));
}

// Where each view puts the camera about a bus turned 40 degrees, and which way it looks.
struct ViewCase {
    const char* name;
    DrivingCamera::View view;
};

class CameraViews : public FollowCamera, public testing::WithParamInterface<ViewCase> {
protected:
    // The seat is an offset in the bus's frame and turns with its full rotation, tilt included.
    // The chase views use only the heading, and farScale stretches distance and height alike, so
    // the far view lies further out on the same line.
    Vec3 placeOf(DrivingCamera::View v) const {
        const float k = v == DrivingCamera::FarChase ? follow->farScale : 1;
        if (v == DrivingCamera::DriverSeat)
            return s.bus->position() + s.bus->rotation() * follow->seat;
        return s.bus->position() - flat(s.bus->forward()).normalized() * (follow->distance * k) +
               Vec3{0, follow->height * k, 0};
    }
};

TEST_P(CameraViews, EachViewJumpsToItsPlaceAndKeepsWithTheBus) {
    s.bus->setRotation(Quat::euler(0, 40, 0));
    s.seconds(1);
    while (DrivingCamera::view() != GetParam().view) follow->NextView();
    // No frame runs after the last switch, so NextView itself must have moved the camera. For
    // Chase the loop doesn't turn at all, and this checks the place it settled in.
    EXPECT_LT(engine::distance(camera->position(), placeOf(GetParam().view)), 1e-3f)
        << "in place at the switch, not closing in";
    s.drive(1, 0.4f);
    s.seconds(3);
    s.drive(0, 0, 1);
    s.seconds(2);
    s.drive(0);
    s.seconds(4);  // stopped, or nearly: rolling back slowly
    // Wider than before because a bus still rolling is trailed by its speed divided by followRate.
    EXPECT_LT(engine::distance(camera->position(), placeOf(GetParam().view)), 0.2f);
    // From the seat the camera looks along the bus instead of at it. A dot product of 0.99 allows
    // about 8 degrees, which leaves room for the downward tilt.
    if (GetParam().view == DrivingCamera::DriverSeat) {
        EXPECT_GT(engine::dot(camera->forward(), s.bus->forward()), 0.99f) << "looks ahead";
        EXPECT_LT(camera->forward().y, 0) << "and a little down, at the road";
    } else {
        EXPECT_TRUE(looksAt(s.bus));
    }
}

INSTANTIATE_TEST_SUITE_P(DrivingCamera, CameraViews,
                         testing::Values(ViewCase{"Chase", DrivingCamera::Chase},
                                         ViewCase{"FarChase", DrivingCamera::FarChase},
                                         ViewCase{"DriverSeat", DrivingCamera::DriverSeat}),
                         testsupport::RowName());

// --- the road ahead ---------------------------------------------------------------------------

// Whether the segment from `from` to `to` passes through the bus's body, a box of 2.5 x 3 x 10 m
// standing on its origin (slabs in the bus's own space).
bool throughTheBus(const SceneObject& bus, Vec3 from, Vec3 to) {
    const Quat back = bus.rotation().conjugate();
    const Vec3 a = back * (from - bus.position()), b = back * (to - bus.position());
    const float lo[3] = {-1.25f, 0, -5}, hi[3] = {1.25f, 3, 5};
    const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
    float enter = 0, leave = 1;
    for (int i = 0; i < 3; ++i) {
        const float d = pb[i] - pa[i];
        if (std::fabs(d) < 1e-6f) {
            if (pa[i] < lo[i] || pa[i] > hi[i]) return false;
            continue;
        }
        float t0 = (lo[i] - pa[i]) / d, t1 = (hi[i] - pa[i]) / d;
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    return true;
}

struct RoadCase {
    const char* name;
    DrivingCamera::View view;
    float speed;   // m/s the bus drives at, steadily
    float aspect;  // the window's width / height
};

void PrintTo(const RoadCase& c, std::ostream* os) { *os << c.name; }

class RoadAhead : public FollowCamera, public testing::WithParamInterface<RoadCase> {
protected:
    // Whether `p` is in the picture and not behind the bus's body.
    bool seen(Vec3 p) const {
        const Vec3 v = camera->component<engine::Camera>().toViewport(p, GetParam().aspect);
        return v.z > 0.3f && std::fabs(v.x) < 1 && std::fabs(v.y) < 1 &&
               !throughTheBus(*s.bus, camera->position(), p);
    }
};

TEST_P(RoadAhead, ACarInThePathAheadShowsOverTheBusAndTheRoadBeside) {
    const RoadCase& c = GetParam();
    while (DrivingCamera::view() != c.view) follow->NextView();
    s.bus->setRotation(Quat::euler(0, 40, 0));
    s.seconds(0.2);
    s.rb().drag = 0;  // a steady speed: the camera settles on its place and its point ahead
    s.rb().setVelocity(s.bus->forward() * c.speed);
    s.bus->component<VehicleController>().rollingDeceleration = 0;
    s.seconds(3);
    ASSERT_NEAR(s.speed(), c.speed, 0.05f);
    const Vec3 f = flat(s.bus->forward()).normalized(), r = flat(s.bus->right()).normalized();
    const Vec3 nose = s.bus->position() + f * 5;
    // A car of 4.5 x 1.5 x 1.8 m with its tail 10, 20, 30 m ahead of the nose, in the bus's
    // lane: the middle of its roof's tail edge is in the picture, over the bus.
    for (float gap : {10.0f, 20.0f, 30.0f}) {
        const Vec3 tail = nose + f * gap + Vec3{0, 1.5f, 0};
        EXPECT_TRUE(seen(tail)) << "car " << gap << " m ahead";
        EXPECT_TRUE(seen(tail + f * 4.5f)) << "car " << gap << " m ahead, its front";
    }
    // The road 5 to 40 m ahead, over the bus or beside it within the street's width.
    for (float gap = 5; gap <= 40; gap += 5) {
        bool any = false;
        for (float side = -3.5f; side <= 3.5f; side += 0.5f) any = any || seen(nose + f * gap + r * side);
        EXPECT_TRUE(any) << "the road " << gap << " m ahead";
    }
    // The chases show the street more than the bus: its box takes at most a sixth of the
    // picture, whatever the window's shape (a phone held upright once saw mostly its back).
    if (c.view == DrivingCamera::DriverSeat) return;
    float lo[2] = {1, 1}, hi[2] = {-1, -1};
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 local{corner & 1 ? 1.25f : -1.25f, corner & 2 ? 3.0f : 0.0f,
                         corner & 4 ? 5.0f : -5.0f};
        const Vec3 v = camera->component<engine::Camera>().toViewport(
            s.bus->position() + s.bus->rotation() * local, c.aspect);
        for (int i = 0; i < 2; ++i) {
            const float at = std::clamp(i == 0 ? v.x : v.y, -1.0f, 1.0f);
            lo[i] = std::min(lo[i], at);
            hi[i] = std::max(hi[i], at);
        }
    }
    const float share = (hi[0] - lo[0]) * (hi[1] - lo[1]) / 4;
    EXPECT_LT(share, 1.0f / 6) << "of the picture is the bus";
}

INSTANTIATE_TEST_SUITE_P(
    DrivingCamera, RoadAhead,
    testing::Values(RoadCase{"ChaseStanding", DrivingCamera::Chase, 0, 16.0f / 9},
                    RoadCase{"ChaseAt50KmH", DrivingCamera::Chase, 13.9f, 16.0f / 9},
                    RoadCase{"ChaseOnAPhone", DrivingCamera::Chase, 8, 844.0f / 390},
                    RoadCase{"ChaseOnAnUprightPhone", DrivingCamera::Chase, 8, 390.0f / 844},
                    RoadCase{"ChaseOnAnUprightPhoneStanding", DrivingCamera::Chase, 0, 390.0f / 844},
                    RoadCase{"FarChaseOnAnUprightPhone", DrivingCamera::FarChase, 8, 390.0f / 844},
                    RoadCase{"ChaseIn4By3", DrivingCamera::Chase, 8, 4.0f / 3},
                    RoadCase{"FarChaseStanding", DrivingCamera::FarChase, 0, 16.0f / 9},
                    RoadCase{"FarChaseAt50KmH", DrivingCamera::FarChase, 13.9f, 16.0f / 9},
                    RoadCase{"DriverSeat", DrivingCamera::DriverSeat, 8, 16.0f / 9}),
    testsupport::RowName());

TEST_F(FollowCamera, TheSeatShowsTheBusCabinAndOnlyThere) {
    Ref<SceneObject> cabin = s.w.createObject("Cabin", s.bus);
    cabin->setActive(false);
    s.bus->component<VehicleController>().cabin = cabin;
    s.seconds(kFrame);
    EXPECT_FALSE(cabin->activeSelf()) << "not in the chase";
    while (DrivingCamera::view() != DrivingCamera::DriverSeat) follow->NextView();
    s.seconds(kFrame);
    EXPECT_TRUE(cabin->activeSelf());
    camera->setActive(false);  // a cut scene's camera takes over
    EXPECT_FALSE(cabin->activeSelf());
    camera->setActive(true);
    s.seconds(kFrame);
    EXPECT_TRUE(cabin->activeSelf());
    follow->NextView();
    EXPECT_FALSE(cabin->activeSelf()) << "back in the chase";
}

TEST_F(FollowCamera, TheViewsTakeTurnsAndTheChoiceIsStored) {
    EXPECT_EQ(DrivingCamera::view(), DrivingCamera::Chase);
    // One turn more than there are views, so the wrap back to Chase and the step after it are both
    // covered.
    const DrivingCamera::View turns[] = {DrivingCamera::FarChase, DrivingCamera::DriverSeat,
                                         DrivingCamera::Chase, DrivingCamera::FarChase};
    for (DrivingCamera::View v : turns) {
        follow->NextView();
        EXPECT_EQ(DrivingCamera::view(), v);
        // Stored at every switch, not just at the end of a drive.
        EXPECT_EQ(engine::prefs().getInt(engine::kCameraViewKey), v);
    }
    // The view is read from the stored number, so a value outside the known views must fall back
    // to Chase.
    engine::prefs().setInt(engine::kCameraViewKey, 7);
    EXPECT_EQ(DrivingCamera::view(), DrivingCamera::Chase) << "a view unknown to this build";
}

TEST_F(FollowCamera, ANewDriveOpensInTheStoredView) {
    // Stored before the first frame, because that frame is the one that places the camera.
    engine::prefs().setInt(engine::kCameraViewKey, DrivingCamera::DriverSeat);
    s.seconds(kFrame);
    // The bus has heading 0 here, so the seat offset can be added without rotating it.
    EXPECT_LT(engine::distance(camera->position(), s.bus->position() + follow->seat), 1e-3f);
}

TEST_F(FollowCamera, TheKeySwitchesOnlyADrivingCameraThatIsDrawn) {
    s.seconds(kFrame);
    EXPECT_TRUE(DrivingCamera::nextViewOfActiveCamera());
    EXPECT_EQ(DrivingCamera::view(), DrivingCamera::FarChase);
    Ref<SceneObject> shot = s.w.createObject("CutSceneCamera");
    shot->addComponent<engine::Camera>()->depth = 1;  // a cut scene's, drawn over the driving one
    // With another camera on top the call reports false and must leave the stored view alone, as
    // the next line checks.
    EXPECT_FALSE(DrivingCamera::nextViewOfActiveCamera());
    EXPECT_EQ(DrivingCamera::view(), DrivingCamera::FarChase);
}

// --- determinism ------------------------------------------------------------------------------

struct DriveRecord {
    // Seven floats a frame, so 900 frames give 6300.
    std::vector<float> poses;  // the bus's position and rotation after every frame
    std::vector<std::string> entries;
};

// A bus driving past three zones and a walker with a fixed input script at 60 frames a second,
// so that frames and the 50 per second fixed steps interleave unevenly, on a world of its own.
DriveRecord drivePastZones() {
    // Declared before the scene, which refers to it and must be destroyed first.
    World w;
    Scene s(w);
    for (int i = 0; i < 3; ++i) {
        Ref<SceneObject> zone = s.w.createObject("Zone" + std::to_string(i));
        // Centred at z = 10, 22 and 34, straight ahead of the bus, and reached before the first
        // steering at frame 360.
        zone->setPosition({0, 1, 10.0f + 12 * i});
        BoxCollider& box = zone->addComponent<BoxCollider>().get();
        // A trigger reports the bus without stopping it.
        box.isTrigger = true;
        box.size = {8, 2, 2};
        zone->addComponent<TriggerLog>()->label = "log";
    }
    Ref<SceneObject> walker = s.w.createObject("Walker");
    walker->addComponent<BoxCollider>()->size = {0.5f, 1.8f, 0.5f};
    DriveRecord run;
    for (int frame = 0; frame < 900; ++frame) {
        // Moves 0.05 m a frame, or 3 m/s, and crosses x = 0 at frame 400. At z = 70 it stays far
        // from the zones, so it adds no entries.
        walker->setPosition({-20 + frame * 0.05f, 0.9f, 70});
        // Input changes at fixed frame numbers, before the frame is run, so both runs see each
        // change at the same step. Between changes the last input stays held.
        if (frame == 0) s.drive(1);
        if (frame == 360) s.drive(1, 0.6f);
        if (frame == 480) s.drive(0.5f, -0.4f);
        if (frame == 700) s.drive(0, 0, 1);
        s.w.frame(kFrame);
        const Vec3 p = s.bus->position();
        const Quat q = s.bus->rotation();
        run.poses.insert(run.poses.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    // Copied out, since the next scene clears the shared list.
    run.entries = triggerEntries();
    return run;
}

// The engine set-up alone: each run builds a world of its own.
class VehicleDeterminism : public testsupport::EngineTest {};

TEST_F(VehicleDeterminism, TwoRunsAgreeBitForBit) {
    const DriveRecord first = drivePastZones();
    const DriveRecord second = drivePastZones();
    // The comparison below reads as many bytes from both buffers as the first holds, so the sizes
    // must match before it runs.
    ASSERT_EQ(first.poses.size(), second.poses.size());
    // Compares the bytes themselves, with no tolerance; even 0 against -0 would count as a
    // difference.
    EXPECT_EQ(
        std::memcmp(first.poses.data(), second.poses.data(), first.poses.size() * sizeof(float)),
        0);
    // Checked against a written list as well, because two runs that recorded nothing would also
    // agree with each other. It also shows that the bus enters each zone once, in order.
    EXPECT_EQ(first.entries,
              (std::vector<std::string>{"Zone0.log<-Bus", "Zone1.log<-Bus", "Zone2.log<-Bus"}));
    EXPECT_EQ(first.entries, second.entries);
}

// --- every value its fields allow -------------------------------------------------------------

// Each float field of the controller at either end of its declared range (the nearest float
// inside an end the range leaves out), the rest as they are, and then every field at its lowest
// and every one at its highest together: 30 s of driving (a circle each way at full throttle,
// then the brakes and backing up) keeps the bus finite and on its wheels, without the physics
// ever having to put it back. A wheel base of 1e-38 once gave NaN, a top speed and acceleration
// of 1000 sent the bus through the ground, a grip of 0 off the world.
TEST_F(Vehicle, DrivesAtEveryEndOfEveryFieldsRange) {
    const engine::TypeInfo* type = engine::registry().find("VehicleController");
    ASSERT_TRUE(type);
    Ref<SceneObject> plain = w.createObject("Plain");  // room for the widest circles
    plain->setPosition({0, -1.5f, 0});
    plain->addComponent<BoxCollider>()->size = {5000, 1, 5000};
    s.bus->setActive(false);

    struct Setting {
        const engine::FieldInfo* field;
        float value;
    };
    struct Row {
        std::string name;
        std::vector<Setting> settings;
    };
    std::vector<Row> rows;
    Row lowest{"every field at its lowest", {}}, highest{"every field at its highest", {}};
    for (const engine::FieldInfo& field : type->fields) {
        if (field.type.kind != engine::FieldType::Float) continue;
        ASSERT_TRUE(std::isfinite(field.range.min) && std::isfinite(field.range.max))
            << field.name << " declares no range";
        const float low = field.range.aboveMin
                              ? std::nextafter(static_cast<float>(field.range.min), 1e9f)
                              : static_cast<float>(field.range.min);
        const float high = static_cast<float>(field.range.max);
        rows.push_back({field.name + " " + std::to_string(low), {{&field, low}}});
        rows.push_back({field.name + " " + std::to_string(high), {{&field, high}}});
        lowest.settings.push_back({&field, low});
        highest.settings.push_back({&field, high});
    }
    rows.push_back(lowest);
    rows.push_back(highest);
    EXPECT_GE(rows.size(), 22u);

    int made = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        engine::log().clear();
        Ref<SceneObject> bus = s.makeBus("Bus" + std::to_string(++made), {0, 0, 0});
        VehicleController& vc = bus->component<VehicleController>();
        for (const Setting& setting : row.settings) setting.field->set(vc, Value(setting.value));
        const struct {
            float throttle, steer, brake;
        } legs[] = {{1, 1, 0}, {1, -1, 0}, {0, 0, 1}};
        float lowestY = 0;
        bool finite = true;
        for (const auto& leg : legs) {
            s.drive(leg.throttle, leg.steer, leg.brake);
            for (int i = 0; i < 600; ++i) {
                w.frame(kFrame);
                const Vec3 p = bus->position();
                finite = finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) &&
                         std::isfinite(s.speed(bus));
                lowestY = std::min(lowestY, p.y);
            }
        }
        EXPECT_TRUE(finite);
        EXPECT_GT(lowestY, -0.5f) << "the bus stays on the ground";
        EXPECT_EQ(engine::log().count("put back"), 0);
        engine::destroy(bus);
        w.frame(kFrame);
    }
}

// A body that goes to NaN, or falls out of the world, is put back where its last sound step left
// it, at rest, with one line in the log naming it; it then plays on from there.
TEST_F(Vehicle, ABodyGoneWrongIsPutBackAtRest) {
    s.drive(1);
    s.seconds(2);
    ASSERT_GT(s.speed(), 1);
    engine::log().clear();
    const Vec3 at = s.bus->position();
    s.rb().setVelocity({std::nanf(""), 0, 0});
    s.drive(0);
    s.seconds(0.1);
    EXPECT_EQ(engine::log().count("physics: 'Bus' went to a position or speed that is not a number; "
                                  "put back at ["),
              1);
    EXPECT_LT(engine::distance(s.bus->position(), at), 1.0f);
    EXPECT_LT(s.rb().velocity().length(), 0.5f) << "at rest";
    s.drive(1);
    s.seconds(2);
    EXPECT_GT(s.speed(), 1) << "and drives on";
    EXPECT_GT(engine::distance(s.bus->position(), at), 2.0f);

    // With the ground gone it falls; once 100 m down it is back where it began to fall.
    engine::log().clear();
    s.drive(0);
    engine::destroy(w.findPath("Ground"));
    s.seconds(6);
    EXPECT_EQ(engine::log().count("physics: 'Bus' fell out of the world; put back at ["), 1);
    EXPECT_GT(s.bus->position().y, engine::BulletPhysics::kFloor);
}
}  // namespace
}  // namespace vehicletest
