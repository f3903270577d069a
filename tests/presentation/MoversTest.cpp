// The components that move objects by themselves: per-level slide, turntable, orbiting camera;
// and which of them, with the walker, go on while time is stopped (the bus's wheels and door are
// in BusFittingsTest).

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "GameTypes.h"
#include "level/LevelFixture.h"
#include "platform/nav/NavMeshAgent.h"
#include "presentation/Patrol.h"
#include "presentation/RotateCamera.h"
#include "presentation/TransformRigidBody.h"
#include "presentation/WheelRotator.h"
#include "presentation/carRotator.h"
#include "support/EngineTest.h"
#include "support/Frames.h"
#include "support/Near.h"
#include "support/RowName.h"

using namespace engine;

namespace {

using testsupport::expectNear;

// Rotations are equal when they turn every axis alike (q and -q are the same rotation).
void expectSameRotation(Quat actual, Quat expected, const std::string& what) {
    // Two axes are enough: the third is fixed by them, so rotations that agree on forward and up
    // agree entirely.
    expectNear(actual.forward(), expected.forward(), what + ", forward axis");
    expectNear(actual.up(), expected.up(), what + ", up axis");
}

// Nonzero on every axis, so a mover that wrote an absolute position instead of adding to the old
// one would miss the expected values.
const Vec3 kStart{4, 1, -2};

struct SlideCase {
    const char* name;
    int level;
    Vec3 perSecond;
};
// GoogleTest finds this by argument lookup and prints the row's name in failure messages instead
// of the struct's raw bytes.
void PrintTo(const SlideCase& c, std::ostream* os) { *os << c.name; }

// Movers inside a running level of the game scene.
class LevelMovers : public leveltest::LevelFixture {};

// WithParamInterface rather than TestWithParam, because the fixture already brings in
// ::testing::Test and a second copy of that base would be ambiguous.
class SlideByLevel : public LevelMovers, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(SlideByLevel, MovesAlongAWorldAxisAtTheLevelsSpeed) {
    const SlideCase& c = GetParam();
    startLevel(c.level);
    Ref<SceneObject> car = w.createObject("MovingCar");
    car->setPosition(kStart);
    // With this yaw the car's own z points along world +x, so in level 6 a slide along its own
    // axes would end at x = 5 instead of z = -1.
    car->setRotation(Quat::axisAngle({0, 1, 0}, 90));  // world axes, not its own
    car->addComponent<Rigidbody>()->isKinematic = true;
    TransformRigidBody& mover = car->addComponent<TransformRigidBody>().get();
    frames(60);  // one second
    // The test never assigns rb; the mover has to find the body on its own object.
    EXPECT_EQ(mover.rb, car->getComponent<Rigidbody>());
    expectNear(car->position(), kStart + c.perSecond, "after one second");
    frames(120);
    // 180 frames have run by now, so in level 7 the car has gone from x = 4 to x = 13.
    expectNear(car->position(), kStart + c.perSecond * 3, "after three seconds");
    EXPECT_EQ(errorCount(), 0) << logText();
}

// The rows with zero speed matter as much as the others: they fail if a level without a slide
// picks up another level's speed.
INSTANTIATE_TEST_SUITE_P(Levels, SlideByLevel,
                         ::testing::Values(SlideCase{"Level5StandsStill", 5, {0, 0, 0}},
                                           SlideCase{"Level6AlongZAtOne", 6, {0, 0, 1}},
                                           SlideCase{"Level7AlongXAtThree", 7, {3, 0, 0}},
                                           SlideCase{"Level8AlongXAtThree", 8, {3, 0, 0}},
                                           SlideCase{"Level9AlongXAtThree", 9, {3, 0, 0}},
                                           SlideCase{"Level10AlongXAtTwo", 10, {2, 0, 0}},
                                           SlideCase{"Level1StandsStill", 1, {0, 0, 0}}),
                         testsupport::RowName());

TEST_F(LevelMovers, SlideReadsTheLevelAfreshEveryFrame) {
    startLevel(6);
    Ref<SceneObject> car = w.createObject("MovingCar");
    car->addComponent<Rigidbody>();
    car->addComponent<TransformRigidBody>();
    frames(60);
    // Only the number changes; no level is started again and the mover stays the same instance, so
    // a speed cached at its start would show here.
    gm().lvl = 10;
    frames(60);
    // The car begins at the origin: one second at 1 along z, then one at 2 along x, with the first
    // distance kept.
    expectNear(car->position(), {2, 0, 1}, "one second of level 6, then one of level 10");
}

TEST_F(LevelMovers, SlideWithoutABodyLogsEveryFrame) {
    startLevel(10);
    Ref<SceneObject> car = w.createObject("MovingCar");
    car->addComponent<TransformRigidBody>();
    frames(3);
    // Three frames give exactly three messages, so the failure neither switches the component off
    // nor is reported just once.
    EXPECT_EQ(
        log().count("TransformRigidBody on 'MovingCar': update: empty reference to a Rigidbody"),
        3);
}

// Rotators on their own, in a world of their own.
class Movers : public testsupport::EngineTest {
protected:
    Movers() { game::registerAllTypes(); }
    void frames(int n) { testsupport::runFrames(w, n); }
};

TEST_F(Movers, TurntableTurnsAtItsSpeedAboutItsOwnUp) {
    Ref<SceneObject> car = w.createObject("ShowroomBus");
    const Quat tilted = Quat::axisAngle({1, 0, 0}, 90);  // its own up is world -z
    car->setRotation(tilted);
    car->addComponent<Rigidbody>();
    carRotator& turntable = car->addComponent<carRotator>().get();
    frames(60);
    EXPECT_EQ(turntable.rb, car->getComponent<Rigidbody>());
    // The turn is multiplied on the right, which makes it about the object's own axis; on the left
    // it would be about the world's. The tilt keeps the two results apart.
    expectSameRotation(car->rotation(), tilted * Quat::axisAngle({0, 1, 0}, 30),
                       "after one second");
    frames(120);
    expectSameRotation(car->rotation(), tilted * Quat::axisAngle({0, 1, 0}, 90),
                       "after three seconds");
}

TEST_F(Movers, WheelTurnsHalfAboutItsOwnZEveryFrameEvenWhileTheGameStands) {
    Ref<SceneObject> wheel = w.createObject("Wheel");
    const Quat mount = Quat::axisAngle({0, 1, 0}, 90);  // its own z is world +x
    wheel->setRotation(mount);
    wheel->addComponent<WheelRotator>();
    frames(1);
    expectSameRotation(wheel->rotation(), mount * Quat::axisAngle({0, 0, 1}, 180), "one frame");
    frames(1);
    // Two half turns may leave the quaternion as -q, which is why the comparison goes by axes and
    // not by components.
    expectSameRotation(wheel->rotation(), mount, "two frames: a whole turn");
    w.setTimeScale(0);
    frames(1);
    // A turn scaled by game time would be zero here; the full 180 degrees shows that the step is
    // per frame.
    expectSameRotation(wheel->rotation(), mount * Quat::axisAngle({0, 0, 1}, 180),
                       "a frame at time scale 0");
}

TEST_F(Movers, CameraCirclesTheTargetsCurrentPositionAboutTheVertical) {
    Ref<SceneObject> target = w.createObject("Bus");
    target->setPosition({1, 0, 1});
    Ref<SceneObject> camera = w.createObject("MenuCamera");
    camera->setPosition({11, 3, 1});
    // Aimed at the camera's own height, so the view is level and the orbit has a horizontal radius
    // of 10.
    camera->lookAt({1, 3, 1});
    const Quat facing = camera->rotation();
    RotateCamera& orbit = camera->addComponent<RotateCamera>().get();
    // Set before the first frame, because the component stores the target's position in point when
    // it starts.
    orbit.target = target;
    frames(60);
    const float a = 25 * kDegToRad;
    expectNear(orbit.point, {1, 0, 1}, "where the target stood at start");
    // At 25 degrees a second the camera goes from (11, 3, 1) to about (10.06, 3, -3.23), its
    // height unchanged.
    expectNear(camera->position(), {1 + 10 * std::cos(a), 3, 1 - 10 * std::sin(a)},
               "after one second");
    expectSameRotation(camera->rotation(), Quat::axisAngle({0, 1, 0}, 25) * facing,
                       "after one second");

    // The circle follows the target; the stored start point is not read again.
    target->setPosition({101, 0, 1});
    // Taken after the target has jumped but before the camera moves again, so the radius is now
    // about 91 rather than 10.
    const Vec3 offset = camera->position() - Vec3{101, 0, 1};
    frames(60);
    expectNear(camera->position(), Vec3{101, 0, 1} + Quat::axisAngle({0, 1, 0}, 25) * offset,
               "a second around the moved target");
    expectNear(orbit.point, {1, 0, 1}, "start point kept");
}

// While the game is paused every per-second motion stands; the walker's per-frame change of
// destination goes on.
TEST_F(LevelMovers, PauseStopsAllButTheWalker) {
    // Level 10 has a slide of 2 a second; in a level without one, a car that stands still would
    // prove nothing about the pause.
    startLevel(10);
    Ref<SceneObject> car = w.createObject("MovingCar");
    car->addComponent<Rigidbody>();
    car->addComponent<TransformRigidBody>();
    Ref<SceneObject> turntable = w.createObject("ShowroomBus");
    turntable->addComponent<Rigidbody>();
    turntable->addComponent<carRotator>();
    Ref<SceneObject> camera = w.createObject("MenuCamera");
    // Away from the target at the origin, so that an orbit that went on would change the position.
    camera->setPosition({10, 0, 0});
    camera->addComponent<RotateCamera>()->target = w.createObject("Bus");
    Ref<SceneObject> student = w.createObject("Student");
    student->addComponent<NavMeshAgent>();
    Patrol& walker = student->addComponent<Patrol>().get();
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{5, 0, 0}, Vec3{5, 0, 5}}) {
        Ref<SceneObject> point = w.createObject("Waypoint");
        point->setPosition(p);
        // The waypoints are in place before the first frame, since the walker picks its first
        // destination when it starts.
        walker.points.push_back(point);
    }
    frame();  // everything has started; the walker heads for waypoint 1 now
    call("pauseGame");
    // Fatal on failure: with time still running, the checks below would say nothing about a pause.
    ASSERT_EQ(w.timeScale(), 0);
    // Recorded after the first frame, so the motion of that running frame does not count against
    // the pause.
    const Vec3 carAt = car->position(), cameraAt = camera->position();
    const Quat turntableAt = turntable->rotation();
    for (int frame = 0; frame < 3; ++frame) {
        frames(1);
        const std::string when = "stopped frame " + std::to_string(frame);
        // Waypoint 1 was set before the pause, so the stopped frames expect 2, 0 and 1: a full
        // round including the wrap.
        EXPECT_EQ(student->component<NavMeshAgent>().destination(),
                  walker.points[(frame + 2) % 3]->position())
            << when;
    }
    // Exact comparison holds because a step of speed times zero leaves the position unchanged; the
    // two that turn are compared with a tolerance.
    EXPECT_EQ(car->position(), carAt);
    expectNear(camera->position(), cameraAt, "orbiting camera");
    expectSameRotation(turntable->rotation(), turntableAt, "turntable");
    EXPECT_EQ(errorCount(), 0) << logText();
}

}  // namespace
