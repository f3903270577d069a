// Checkpoints: the pass rule, the count, and the stopping points that freeze the bus a second
// after it passes, even when a stop has exchanged the bus since the checkpoint started.

#include "objectives/CheckPointScript.h"
#include "objectives/DestinationScript.h"
#include "objectives/ZoneTest.h"

namespace objectivestest {
namespace {

class CheckPointTest : public ZoneTest {
protected:
    CheckPointScript& checkpoint(bool stoppingPoint) {
        point = object("CheckPoint", root());
        minimapIcon = point->addComponent<engine::MiniMapMarker>();
        CheckPointScript& c = point->addComponent<CheckPointScript>().get();
        c.increaseDrag = stoppingPoint;
        c.next = next = object("NextCheckPoint", root(), false);
        c.mesh = mesh = object("Mesh", point);
        frame();  // it starts and takes the body of the bus in use
        return c;
    }
    // A stop zone whose replacement bus is bus 1, driven through by the bus; returns after the
    // instruction panel it opens is closed again.
    void stopExchangingTheBus() {
        Ref<SceneObject> stop = object("Stop", root());
        stop->addComponent<engine::MiniMapMarker>();
        DestinationScript& d = stop->addComponent<DestinationScript>().get();
        d.destMesh = object("StopMesh", stop);
        d.next = object("AfterStop", root(), false);
        d.ArronObjects.push_back(s.bus1);
        enter(stop, bus());
        runFor(3.5);
        call("closeInstructionPanel");
    }

    Ref<SceneObject> point, next, mesh;
    engine::Ref<engine::MiniMapMarker> minimapIcon;
};

TEST_F(CheckPointTest, AColliderThatIsNotTheBusOnlyHidesTheMinimapIcon) {
    startZoneLevel(5);
    checkpoint(true);
    const int counter = gm().checkPointCounter;
    enter(point, student());
    EXPECT_FALSE(minimapIcon->isActive);
    runFor(2);
    EXPECT_EQ(gm().checkPointCounter, counter);
    EXPECT_FALSE(active(next));
    EXPECT_TRUE(active(mesh));
    EXPECT_EQ(body(bus()).drag, kDrivingDrag);
    EXPECT_FALSE(body(bus()).isKinematic);
}

TEST_F(CheckPointTest, EveryPassOfTheBusCounts) {
    startZoneLevel(5);
    checkpoint(false);
    const int counter = gm().checkPointCounter;
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        next->setActive(false);
        enter(point, bus());
        EXPECT_EQ(gm().checkPointCounter, counter - pass);
        EXPECT_TRUE(active(next));
        EXPECT_FALSE(active(mesh));
        EXPECT_FALSE(minimapIcon->isActive);
        frame();
        // The level shows the count in the next frame.
        EXPECT_EQ(textOf(s.checkPointCounterText), std::to_string(counter - pass));
    }
    runFor(2);
    EXPECT_EQ(body(bus()).drag, kDrivingDrag);
    EXPECT_FALSE(body(bus()).isKinematic);  // not a stopping point
    EXPECT_EQ(errorCount(), 0) << logText();
}

TEST_F(CheckPointTest, AStoppingPointBrakesAtOnceAndFreezesOneSecondLater) {
    startZoneLevel(1);
    checkpoint(true);
    enter(point, bus());
    EXPECT_EQ(body(bus()).drag, kBrakeDrag);
    EXPECT_FALSE(body(bus()).isKinematic);
    expectTime("frozen", timeUntil([&] { return body(bus()).isKinematic; }, 3), 1.0);
}

TEST_F(CheckPointTest, TheFreezeWaitsWhileTimeStands) {
    startZoneLevel(1);
    checkpoint(true);
    enter(point, bus());
    runFor(0.5);
    engine::setTimeScale(0);
    frames(300);
    EXPECT_FALSE(body(bus()).isKinematic);
    engine::setTimeScale(1);
    expectTime("frozen", timeUntil([&] { return body(bus()).isKinematic; }, 3), 0.5);
}

TEST_F(CheckPointTest, AStopAfterTheCheckpointStartedLeavesItHoldingTheOldBus) {
    startZoneLevel(2);
    checkpoint(true);  // started while bus 0 is driven
    const Ref<SceneObject> oldBus = bus();
    stopExchangingTheBus();
    ASSERT_EQ(bus(), s.bus1);
    body(oldBus).drag = kDrivingDrag;
    const int counter = gm().checkPointCounter;

    enter(point, s.bus1);
    EXPECT_EQ(gm().checkPointCounter, counter - 1);
    EXPECT_TRUE(active(next));
    EXPECT_EQ(body(oldBus).drag, kBrakeDrag);
    expectTime("old bus frozen", timeUntil([&] { return body(oldBus).isKinematic; }, 3), 1.0);
    // The bus being driven is neither braked nor frozen.
    EXPECT_EQ(body(s.bus1).drag, kDrivingDrag);
    EXPECT_FALSE(body(s.bus1).isKinematic);
    EXPECT_EQ(errorCount(), 0) << logText();
}

TEST_F(CheckPointTest, AStoppingPointWhoseBoardingHasEndedNeverHoldsTheBusAgain) {
    startZoneLevel(1);
    checkpoint(true);
    enter(point, bus());
    runFor(1.5);
    ASSERT_TRUE(body(bus()).isKinematic);
    // The boarding zone it opened does its job, releases the bus and removes itself.
    engine::destroy(next);
    body(bus()).isKinematic = false;
    body(bus()).drag = kDrivingDrag;
    frame();
    const int counter = gm().checkPointCounter;

    enter(point, bus());  // the player drives back into the stop
    runFor(2);
    EXPECT_EQ(body(bus()).drag, kDrivingDrag);
    EXPECT_FALSE(body(bus()).isKinematic);
    EXPECT_EQ(gm().checkPointCounter, counter);
    EXPECT_EQ(errorCount(), 0) << logText();
}

TEST_F(CheckPointTest, AMissingMinimapIconStopsThePassAtItsFirstStep) {
    startZoneLevel(5);
    point = object("CheckPoint", root());
    CheckPointScript& c = point->addComponent<CheckPointScript>().get();
    c.next = next = object("NextCheckPoint", root(), false);
    c.mesh = mesh = object("Mesh", point);
    frame();
    const int counter = gm().checkPointCounter;
    enter(point, bus());
    EXPECT_EQ(errorsMentioning("CheckPointScript on 'Levels/Level5/CheckPoint': trigger entered"),
              1);
    EXPECT_EQ(errorsMentioning("MiniMapMarker"), 1);
    EXPECT_EQ(gm().checkPointCounter, counter);
    EXPECT_FALSE(active(next));
}

}  // namespace
}  // namespace objectivestest
