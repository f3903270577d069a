// The walker that leads a student along its waypoints.

#include "objectives/ObjectivesTest.h"
#include "platform/nav/NavMeshAgent.h"
#include "presentation/Patrol.h"

namespace objectivestest {
namespace {

class PatrolTest : public WorldTest {
protected:
    // A student with an agent and a walker over `count` waypoints at x = 10, 20, 30, ...
    Patrol& student(int count, bool walkerEnabled = true) {
        engine::Ref<engine::SceneObject> o = make("Student");
        agent = &add<engine::NavMeshAgent>(o);
        Patrol& patrol = add<Patrol>(o);
        patrol.setEnabled(walkerEnabled);
        for (int i = 0; i < count; ++i) {
            engine::Ref<engine::SceneObject> p = make("Waypoint" + std::to_string(i));
            p->setPosition({10.0f * static_cast<float>(i + 1), 0, 5});
            patrol.points.push_back(p);
        }
        return patrol;
    }
    float destinationX() const { return agent->destination().x; }

    engine::NavMeshAgent* agent = nullptr;
};

TEST_F(PatrolTest, TheDestinationStepsThroughTheWaypointsFrameByFrame) {
    Patrol& patrol = student(3);
    frames(1);  // start, then the first every-frame step
    EXPECT_TRUE(patrol.agent);
    EXPECT_FALSE(agent->autoBraking);
    // Started at waypoint 0, moved to 1 in the same frame's every-frame pass.
    EXPECT_EQ(destinationX(), 20.0f);
    const float expected[] = {30, 10, 20, 30, 10};
    for (float x : expected) {
        frames(1);
        EXPECT_EQ(destinationX(), x);
    }
    EXPECT_EQ(agent->destination().z, 5.0f);
}

TEST_F(PatrolTest, ASwitchedOffWalkerWaitsUntilItIsSwitchedOn) {
    Patrol& patrol = student(3, false);
    frames(2);
    EXPECT_FALSE(agent->hasDestination());
    EXPECT_FALSE(patrol.hasStarted());

    // What the boarding zone does. The start heads for waypoint 0 and the frame's step moves on.
    patrol.setEnabled(true);
    frames(1);
    EXPECT_TRUE(patrol.hasStarted());
    EXPECT_EQ(destinationX(), 20.0f);
    EXPECT_EQ(patrol.destPoint, 2);
}

TEST_F(PatrolTest, WaypointCountsAndTimeScale) {
    struct Case {
        const char* name;
        int waypoints;
        float timeScale;
        bool hasDestination;
        float destinationAfterFourFrames;
    };
    const Case cases[] = {
        {"no waypoints: never a destination", 0, 1, false, 0},
        {"one waypoint: keeps heading for it", 1, 1, true, 10},
        {"time scale 0 still moves the destination on each frame", 3, 0, true, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::setTimeScale(c.timeScale);
        Patrol& patrol = student(c.waypoints);
        frames(4);  // start + four every-frame steps: waypoint index 4 mod 3 = 1
        EXPECT_EQ(agent->hasDestination(), c.hasDestination);
        if (c.hasDestination) {
            EXPECT_EQ(destinationX(), c.destinationAfterFourFrames);
        }
        engine::destroy(patrol.objectRef());
        for (engine::Ref<engine::SceneObject> p : patrol.points) engine::destroy(p);
        frames(1);
    }
    engine::setTimeScale(1);
    EXPECT_EQ(engine::log().errorCount(), 0);
}

}  // namespace
}  // namespace objectivestest
