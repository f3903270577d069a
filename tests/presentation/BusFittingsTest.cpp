// The bus's moving pieces on a bus driven over flat ground: the door and the stop arm swinging out
// at the stops, with the door sound once per opening and closing and the children's voices while
// they board; the wheels rolling as far as the bus drives and the front ones steering; the brake
// lights; the cabin's wheel and gauges.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "objectives/StopListener.h"
#include "presentation/BrakeLights.h"
#include "presentation/BusDoor.h"
#include "presentation/BusSound.h"
#include "presentation/DrivenBus.h"
#include "presentation/BusWheel.h"
#include "presentation/Cabin.h"
#include "support/Near.h"

using namespace engine;

namespace {

using testsupport::expectNear;

// Where a piece's own axis points in the bus: a hinge or an axle turned by `degrees` about up.
Vec3 turned(Vec3 axis, float degrees) { return Quat::axisAngle({0, 1, 0}, degrees) * axis; }

// --- The door and the stop arm ---

class BusDoorTest : public presentationtest::DrivenBus {
protected:
    BusDoorTest() {
        BusSound& s = bus->addComponent<BusSound>().get();
        s.door = {"door"};
        s.voices = {"voices"};
        BusDoor& d = bus->addComponent<BusDoor>().get();
        Ref<SceneObject> doorway = piece("Door", {1.25f, 0, 2.1f});
        d.frontLeaf = piece("FrontLeaf", {0.1f, 0, 0.5f}, doorway);
        d.rearLeaf = piece("RearLeaf", {0.1f, 0, -0.5f}, doorway);
        d.stopArm = piece("StopArm", {-1.3f, 1.6f, 2.75f});
        // The arm is mounted turned, so that its swing is seen to be about its own mounting.
        d.stopArm->setLocalRotation(Quat::axisAngle({0, 1, 0}, 10));
        stop = w.createObject("BoardingZone");
        frames(1);
        this->door = d.self<BusDoor>();
    }

    // The free edges of the leaves and the arm's sign, as directions from their hinges in the bus.
    void expectSwung(float t, const std::string& when) {
        const BusDoor& d = door.get();
        // Eased as the door eases, so a quarter of the time is not a quarter of the swing.
        const float eased = t * t * (3 - 2 * t);
        expectNear(d.frontLeaf->localRotation() * Vec3{0, 0, -1},
                   turned({0, 0, -1}, -d.leafAngle * eased), when + ": front leaf");
        expectNear(d.rearLeaf->localRotation() * Vec3{0, 0, 1},
                   turned({0, 0, 1}, d.leafAngle * eased), when + ": rear leaf");
        expectNear(d.stopArm->localRotation() * Vec3{0, 0, -1},
                   turned({0, 0, -1}, 10 + d.armAngle * eased), when + ": stop arm");
    }

    // What the stops tell the player's bus, as they tell it.
    static void tellBoarding(Ref<SceneObject> at) {
        StopListener::tellPlayerBus([&](StopListener& l) { l.childrenBoarding(at); });
    }
    static void tellExchanged() {
        StopListener::tellPlayerBus([](StopListener& l) { l.busExchanged(); });
    }

    Ref<BusDoor> door;
    Ref<SceneObject> stop;
};

TEST_F(BusDoorTest, OpensAtABoardingStopAndClosesWhenTheStopIsGone) {
    expectSwung(0, "before the stop");
    tellBoarding(stop);
    EXPECT_TRUE(door->isOpen());
    EXPECT_EQ(count("door"), 1) << "the door sound as it starts to open";
    EXPECT_TRUE(sounding("voices"));
    runFor(0.25);
    expectSwung(0.5f, "half way");
    // Open to the side the children come from: the free edges stand out on the right, the arm
    // on the left.
    EXPECT_GT((door->frontLeaf->localRotation() * Vec3{0, 0, -1}).x, 0.5f);
    EXPECT_GT((door->rearLeaf->localRotation() * Vec3{0, 0, 1}).x, 0.5f);
    EXPECT_LT((door->stopArm->localRotation() * Vec3{0, 0, -1}).x, -0.5f);
    runFor(1);
    expectSwung(1, "open");
    EXPECT_FLOAT_EQ(door->openness(), 1);

    tellBoarding(stop);  // the drop-off after the pick-up, at the same zone
    runFor(1);
    EXPECT_EQ(count("door"), 1) << "one opening for both";
    EXPECT_EQ(count("voices"), 1);

    destroy(stop);
    frames(1);  // gone at the end of that frame
    frames(1);
    EXPECT_FALSE(door->isOpen());
    EXPECT_EQ(count("door"), 2) << "the door sound as it starts to close";
    EXPECT_FALSE(sounding("voices"));
    runFor(0.6);
    expectSwung(0, "closed again");
    EXPECT_EQ(count("door"), 2);
}

TEST_F(BusDoorTest, AnExchangedBusStandsWithItsDoorOpenUntilItMovesOff) {
    tellExchanged();
    EXPECT_TRUE(door->isOpen());
    EXPECT_EQ(count("door"), 1);
    EXPECT_EQ(count("voices"), 0) << "nobody boards here";
    tellExchanged();
    runFor(3);
    EXPECT_TRUE(door->isOpen()) << "standing, it waits";
    EXPECT_EQ(count("door"), 1);
    expectSwung(1, "open");

    drive(1);
    int frame = 0;
    while (door->isOpen() && frame++ < 600) frames(1);
    EXPECT_FALSE(door->isOpen());
    EXPECT_GT(speed(), door->movingOff);
    EXPECT_LT(speed(), door->movingOff + 0.1f) << "closes as soon as it moves off";
    EXPECT_EQ(count("door"), 2);
}

TEST_F(BusDoorTest, TheDoorStandsWhileTheGameStands) {
    tellBoarding(stop);
    runFor(0.25);
    const float openness = door->openness();
    w.setTimeScale(0);
    destroy(stop);
    runFor(1);
    EXPECT_EQ(door->openness(), openness) << "it swings in game time";
    w.setTimeScale(1);
    runFor(1);
    EXPECT_EQ(door->openness(), 0);
    EXPECT_EQ(count("door"), 2);
}

TEST_F(BusDoorTest, OnlyThePlayersBusHearsOfTheStops) {
    struct Row {
        const char* name;
        void (*setUp)(Ref<SceneObject> bus);
    };
    const Row rows[] = {
        {"not the player's bus",
         [](Ref<SceneObject> b) { b->component<VehicleController>().isPlayer = false; }},
        {"a bus out of play", [](Ref<SceneObject> b) { b->setActive(false); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        r.setUp(bus);
        tellBoarding(stop);
        tellExchanged();
        runFor(1);
        EXPECT_FALSE(door->isOpen());
        EXPECT_EQ(count("door"), 0);
        bus->component<VehicleController>().isPlayer = true;
        bus->setActive(true);
        frames(1);
    }
    tellBoarding({});  // not at a stop
    runFor(1);
    EXPECT_FALSE(door->isOpen());
    EXPECT_EQ(count("door"), 0);
}

TEST_F(BusDoorTest, ABusTakenOutOfPlayStandsClosed) {
    tellBoarding(stop);
    runFor(1);
    bus->setActive(false);  // exchanged for another behind the dark screen
    bus->setActive(true);
    frames(1);
    EXPECT_FALSE(door->isOpen());
    expectSwung(0, "back in play");
    EXPECT_EQ(count("door"), 1) << "no sound for a door nobody saw close";
    EXPECT_FALSE(sounding("voices"));
}

// --- The wheels ---

class WheelTest : public presentationtest::DrivenBus {
protected:
    WheelTest() {
        front = wheel("WheelFR", {1.15f, 0.55f, 3.2f}, true);
        rear = wheel("WheelRR", {1.15f, 0.55f, -3.0f}, false);
        frames(1);
    }
    Ref<SceneObject> wheel(const std::string& name, Vec3 at, bool steers) {
        Ref<SceneObject> o = piece(name, at);
        o->setLocalRotation(Quat::axisAngle({0, 1, 0}, 90));  // its z along the axle
        BusWheel& r = o->addComponent<BusWheel>().get();
        r.steers = steers;
        return o;
    }
    float steerOf(const Ref<SceneObject>& o) { return o->component<BusWheel>().steerAngle(); }
    // The wheel's own x: pointing backwards as mounted, a spoke of the wheel.
    Vec3 spoke(const Ref<SceneObject>& o) { return o->localRotation() * Vec3{1, 0, 0}; }

    Ref<SceneObject> front, rear;
};

TEST_F(WheelTest, RollsAsFarAsTheBusGoesThisFrame) {
    struct Row {
        const char* name;
        float speed;  // m/s along the bus
    };
    for (const Row& r : {Row{"forward", 5}, Row{"backing up", -2}, Row{"standing", 0}}) {
        SCOPED_TRACE(r.name);
        bus->component<Rigidbody>().setVelocity(bus->forward() * r.speed);
        frames(1);
        const Vec3 before = spoke(rear);
        frames(1);
        const float along = dot(bus->component<Rigidbody>().velocity(), bus->forward());
        const float degrees =
            along * static_cast<float>(presentationtest::kFrame) / 0.55f / kDegToRad;
        // Rolling forward turns the wheel about the bus's +x: its top goes forward.
        expectNear(spoke(rear), Quat::axisAngle({1, 0, 0}, degrees) * before, "rear wheel");
    }
}

TEST_F(WheelTest, FrontWheelsFollowTheSteeringRearWheelsStayStraight) {
    const float lock = bus->component<VehicleController>().maxSteerAngle;
    struct Row {
        const char* name;
        float steer;
        float angle;  // degrees, after a second
    };
    const Row rows[] = {
        {"full right", 1, lock},
        {"half left", -0.5f, -lock / 2},
        {"straight again", 0, 0},
    };
    drive(0, 1);
    frames(1);
    EXPECT_GT(steerOf(front), 0);
    EXPECT_LT(steerOf(front), lock / 2) << "it follows the wheel over a moment, not at once";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        drive(0, r.steer);
        runFor(1);
        EXPECT_NEAR(steerOf(front), r.angle, 0.1f);
        expectNear(front->localRotation() * Vec3{0, 0, 1}, turned({1, 0, 0}, steerOf(front)),
                   "the front axle");
        EXPECT_EQ(steerOf(rear), 0);
        expectNear(rear->localRotation() * Vec3{0, 0, 1}, {1, 0, 0}, "the rear axle");
    }

    drive(0, 1);
    runFor(1);
    controls->setActive(false);  // a stop takes the controls away
    runFor(1);
    EXPECT_NEAR(steerOf(front), 0, 0.1f) << "out of the player's hands, the wheels straighten";
}

TEST_F(WheelTest, TheWheelsStandWhileTheGameStands) {
    drive(1, 1);
    runFor(1);
    const Quat frontAt = front->localRotation(), rearAt = rear->localRotation();
    w.setTimeScale(0);
    runFor(1);
    EXPECT_EQ(front->localRotation(), frontAt);
    EXPECT_EQ(rear->localRotation(), rearAt);
}

// --- The brake lights ---

TEST_F(WheelTest, TheBrakeLightsShineWhileThePlayerBrakes) {
    Ref<SceneObject> lamps = piece("BrakeLamps", {});
    lamps->setActive(false);
    bus->addComponent<BrakeLights>()->lamps = lamps;
    struct Row {
        const char* name;
        float throttle, brake;
        bool controls;  // the driving controls shown: the player drives
        float timeScale;
        bool lit;
    };
    const Row rows[] = {
        {"driving on", 1, 0, true, 1, false},
        {"braking", 0, 1, true, 1, true},
        {"the keyboard's soft brake", 0, 0.6f, true, 1, true},
        {"a touch too light", 0, 0.05f, true, 1, false},
        {"braking under a panel", 0, 1, true, 0, false},
        {"braking with the controls taken away", 0, 1, false, 1, false},
        {"let go", 0, 0, true, 1, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        drive(r.throttle, 0, r.brake);
        controls->setActive(r.controls);
        w.setTimeScale(r.timeScale);
        frames(2);
        EXPECT_EQ(lamps->activeSelf(), r.lit);
    }
    drive(0, 0, 1);
    frames(1);
    ASSERT_TRUE(lamps->activeSelf());
    bus->setActive(false);
    EXPECT_FALSE(lamps->activeSelf()) << "out with the bus";
}

// --- The cabin ---

class CabinTest : public presentationtest::DrivenBus {
protected:
    CabinTest() {
        Ref<SceneObject> cabin = piece("Cabin", {0, 0, 0});
        Cabin& c = cabin->addComponent<Cabin>().get();
        c.wheel = piece("Wheel", {-0.6f, 2.1f, 5.7f}, cabin);
        c.wheel->setLocalRotation(Quat::axisAngle({1, 0, 0}, 35));  // tilted towards the driver
        c.speedNeedle = piece("Speed", {-0.9f, 2.2f, 5.7f}, cabin);
        c.fuelNeedle = piece("Fuel", {-0.3f, 2.2f, 5.7f}, cabin);
        Ref<SceneObject> gauge = w.createObject("FuelGauge");
        c.fuelGauge = gauge->addComponent<Image>();
        gauge->setActive(false);  // a level without the fuel gauge
        cabinRef = c.self<Cabin>();
    }
    // Degrees a part has turned clockwise about its own z, as the driver sees it.
    static float clockwise(const SceneObject& part, Quat rest) {
        const Vec3 up = (rest.conjugate() * part.localRotation()) * Vec3{0, 1, 0};
        return std::atan2(up.x, up.y) / kDegToRad;
    }
    Cabin& cabin() { return cabinRef.get(); }

    Ref<Cabin> cabinRef;
};

TEST_F(CabinTest, TheWheelTurnsWithTheFrontWheelsAndTheNeedlesShowSpeedAndFuel) {
    const Quat wheelRest = cabin().wheel->localRotation();
    drive(1, 0.5f);
    runFor(2);
    const VehicleController& vc = bus->component<VehicleController>();
    EXPECT_GT(vc.wheelAngle(), 5);
    EXPECT_NEAR(clockwise(*cabin().wheel, wheelRest), vc.wheelAngle() * cabin().wheelTurns, 1)
        << "turning right, the wheel turns clockwise";
    const float speed = dot(bus->component<Rigidbody>().velocity(), bus->forward());
    EXPECT_NEAR(cabin().shownSpeed(), speed, 0.1f);
    EXPECT_NEAR(clockwise(*cabin().speedNeedle, Quat{}), cabin().speedSweep * speed / vc.topSpeed,
                1);
    EXPECT_FLOAT_EQ(cabin().shownFuel(), 1) << "no fuel gauge in the level: full";
    EXPECT_NEAR(clockwise(*cabin().fuelNeedle, Quat{}), cabin().fuelSweep, 0.5f);

    Image& gauge = cabin().fuelGauge.get();
    gauge.object().setActive(true);
    gauge.setFillAmount(0.25f);
    drive(0, -0.3f);
    runFor(1);
    EXPECT_FLOAT_EQ(cabin().shownFuel(), 0.25f);
    EXPECT_NEAR(clockwise(*cabin().fuelNeedle, Quat{}), cabin().fuelSweep * 0.25f, 0.5f);
    EXPECT_LT(clockwise(*cabin().wheel, wheelRest), -5) << "and anticlockwise to the left";
}

}  // namespace
