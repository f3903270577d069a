// Students walking over the scene's NavMeshSurface boxes through the world's navigation service.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/detail/WorldBuild.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/RecastNavigation.h"
#include "support/EngineTest.h"
#include "support/Frames.h"
#include "support/TempDir.h"

namespace engine {
namespace {

using testsupport::kFrame;
constexpr float kStep = 1.0f / 60.0f;
// How close, along the ground, an agent that has arrived stands to its destination.
constexpr float kArrived = 0.05f;

float flatDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Inside the school building of the yard, or within `margin` of its walls.
bool nearSchool(Vec3 p, float margin) {
    return std::abs(p.x - 50) < 3 + margin && std::abs(p.z - 10) < 3 + margin;
}

class NavServiceTest : public testsupport::EngineTest {
protected:
    void SetUp() override { nav = &w.addService<RecastNavigation>(); }

    Ref<SceneObject> surface(const std::string& name, Vec3 position, Vec3 size,
                             Ref<SceneObject> parent = {}, bool obstacle = false) {
        Ref<SceneObject> o = w.createObject(name, parent);
        o->setPosition(position);
        NavMeshSurface& s = o->addComponent<NavMeshSurface>().get();
        s.size = size;
        s.obstacle = obstacle;
        return o;
    }

    // The school's surroundings, all with their tops at y = 0:
    // - the street, x 0..20 by z 0..2: a unit box under a parent stretched along x, itself
    //   stretched to 10 x 2;
    // - the crossing, x 18..20 by z 1..21: a 20 x 2 box turned by 90 degrees;
    // - the yard, x 40..60 by z 0..20, with nothing leading to it and the 6 m school building in
    //   its middle.
    void buildSurroundings() {
        Ref<SceneObject> walkway = w.createObject("Walkway");
        walkway->setPosition({10, 0, 0});
        walkway->setLocalScale({2, 1, 1});
        Ref<SceneObject> street = surface("Street", {10, -0.05f, 1}, {1, 0.1f, 1}, walkway);
        street->setLocalScale({10, 1, 2});
        crossing = surface("Crossing", {19, -0.05f, 11}, {20, 0.1f, 2});
        crossing->setRotation(Quat::euler(0, 90, 0));
        Ref<SceneObject> yard = surface("Yard", {50, -0.05f, 10}, {20, 0.1f, 20});
        surface("School", {50, 1.5f, 10}, {6, 3, 6}, yard, true);
    }

    NavMeshAgent& agent(const std::string& name, Vec3 position, Ref<SceneObject> parent = {}) {
        Ref<SceneObject> o = w.createObject(name, parent);
        o->setPosition(position);
        return o->addComponent<NavMeshAgent>().get();
    }

    void frames(int n) { testsupport::runFrames(w, n); }

    // Runs frames until the agent has stopped at `destination`; `eachFrame` sees the agent's
    // position before and after every frame. Returns the frames it took, or -1 past `maxFrames`.
    int walkTo(NavMeshAgent& a, Vec3 destination, int maxFrames = 1500,
               const std::function<void(Vec3 before, Vec3 after)>& eachFrame = {}) {
        a.setDestination(destination);
        for (int frame = 1; frame <= maxFrames; ++frame) {
            const Vec3 before = a.object().position();
            w.frame(kFrame);
            const Vec3 after = a.object().position();
            if (eachFrame) eachFrame(before, after);
            if (flatDistance(after, destination) < kArrived && a.velocity().length() == 0) {
                return frame;
            }
        }
        return -1;
    }

    RecastNavigation* nav = nullptr;
    Ref<SceneObject> crossing;
};

TEST_F(NavServiceTest, AgentsWalkToReachableWaypointsOverTheSurfaces) {
    buildSurroundings();
    struct Case {
        const char* name;
        Vec3 start;
        Vec3 destination;
    };
    const Case cases[] = {
        {"along the street", {1, 0, 1}, {15, 0, 1}},
        {"round the corner onto the crossing", {1, 0, 1}, {19, 0, 19}},
        {"across the yard, round the school", {42, 0, 10}, {58, 0, 10}},
        {"back along the street", {15, 0, 1}, {2, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavMeshAgent& student = agent(c.name, c.start);
        int offMesh = 0, inSchool = 0, tooFast = 0;
        Vec3 lastLeg;
        const int took = walkTo(student, c.destination, 1500, [&](Vec3 before, Vec3 after) {
            if (after != before) lastLeg = (after - before).normalized();
            offMesh += nav->mesh().isOnMesh(after) ? 0 : 1;
            inSchool += nearSchool(after, 0.2f) ? 1 : 0;
            tooFast += distance(before, after) > student.speed * kStep + 1e-3f ? 1 : 0;
        });
        ASSERT_GT(took, 0);
        // Never faster than its speed: the walk takes at least the straight line's time.
        EXPECT_GE(took, flatDistance(c.start, c.destination) / student.speed / kStep);
        EXPECT_EQ(offMesh, 0);
        EXPECT_EQ(inSchool, 0);
        EXPECT_EQ(tooFast, 0);
        EXPECT_NEAR(student.object().position().y, 0, 0.1f);
        // Upright, facing the way it last went.
        EXPECT_GT(dot(student.object().forward(), lastLeg), 0.99f);
        EXPECT_GT(student.object().up().y, 0.999f);
        EXPECT_EQ(student.velocity().length(), 0);
        student.object().setActive(false);
    }
    EXPECT_EQ(log().count("navmesh: built"), 1);
    EXPECT_EQ(log().count("from 3 walkable surfaces and 1 obstacles"), 1);
}

// What each box gives the mesh, wherever and however the scene puts it: the top face of a
// walkable box, and the footprint of an obstacle on the yard it stands in.
TEST_F(NavServiceTest, SurfacesCountAsTheBoxesTheSceneTurnsThemInto) {
    struct Point {
        Vec3 offset;  // from the box's centre on the ground
        bool walkable;
    };
    struct Case {
        const char* name;
        bool obstacle;
        Vec3 size;
        Quat rotation;
        float height;  // of the box's centre above the ground
        std::vector<Point> points;
    };
    const float rise = 8 * std::sin(10 * kDegToRad);  // 8 m along a 10 degree ramp
    const float run = 8 * std::cos(10 * kDegToRad);
    const Case cases[] = {
        {"a ramp pitched down by 10 degrees",
         false,
         {4, 0.1f, 20},
         Quat::euler(10, 0, 0),
         -0.05f,
         {{{0, 0, 0}, true},
          {{0, -rise, run}, true},
          {{0, rise, -run}, true},
          {{0, 0, run}, false}}},
        {"an upright building",
         true,
         {6, 3, 6},
         Quat{},
         1.5f,
         {{{0, 0, 0}, false}, {{0, 0, 2.5f}, false}, {{2.8f, 0, 2.8f}, false}, {{0, 0, 4}, true}}},
        {"a building turned by 45 degrees",
         true,
         {6, 3, 6},
         Quat::euler(0, 45, 0),
         1.5f,
         {{{0, 0, 0}, false}, {{0, 0, 4}, false}, {{2.8f, 0, 2.8f}, true}}},
        {"a container lying on its side",
         true,
         {6, 3, 6},
         Quat::euler(90, 0, 0),
         3,
         {{{0, 0, 0}, false}, {{0, 0, 1}, false}, {{2.5f, 0, 0}, false}, {{0, 0, 2.8f}, true}}},
    };
    // Each box on its own patch of ground, obstacles on a yard, all in one mesh.
    std::vector<Vec3> centres;
    for (const Case& c : cases) {
        const Vec3 centre{100.0f * static_cast<float>(centres.size() + 1), 0, 10};
        centres.push_back(centre);
        if (c.obstacle)
            surface(std::string(c.name) + " yard", centre - Vec3{0, 0.05f, 0}, {20, 0.1f, 20});
        Ref<SceneObject> box =
            surface(c.name, centre + Vec3{0, c.height, 0}, c.size, {}, c.obstacle);
        box->setRotation(c.rotation);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        for (const Point& p : cases[i].points) {
            const Vec3 at = centres[i] + p.offset;
            EXPECT_EQ(nav->mesh().isOnMesh(at), p.walkable) << at.x << ", " << at.y << ", " << at.z;
        }
    }
}

// With braking the agent slows down to stop at the destination; without it (a patrolling
// student walking on through a waypoint) it keeps its full speed up to the destination.
TEST_F(NavServiceTest, AutoBrakingDecidesWhetherTheAgentSlowsDownToArrive) {
    buildSurroundings();
    struct Case {
        const char* name;
        bool autoBraking;
    };
    const Case cases[] = {{"braking", true}, {"walking on", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavMeshAgent& student = agent(c.name, {1, 0, 1});
        student.autoBraking = c.autoBraking;
        const float fullStep = student.speed * kStep;
        std::vector<float> travel;
        std::vector<float> speeds;
        const int took = walkTo(student, {15, 0, 1}, 600, [&](Vec3 before, Vec3 after) {
            travel.push_back(distance(before, after));
            speeds.push_back(student.velocity().length());
        });
        ASSERT_GT(took, 2);
        // The frames from the first at full speed to the one before arrival.
        size_t cruising = 0;
        while (cruising < travel.size() && travel[cruising] < fullStep - 1e-4f) ++cruising;
        ASSERT_LT(cruising, travel.size() - 2);
        const size_t last = travel.size() - 2;
        if (c.autoBraking) {
            EXPECT_LT(travel[last], 0.5f * fullStep);
            EXPECT_LT(speeds[last], 0.5f * student.speed);
        } else {
            for (size_t i = cruising; i <= last; ++i) EXPECT_NEAR(travel[i], fullStep, 1e-4f) << i;
            EXPECT_NEAR(speeds[last], student.speed, 1e-4f);
        }
        student.object().setActive(false);
    }
}

TEST_F(NavServiceTest, AtTimeScaleZeroTheAgentStandsStillThenWalksOn) {
    buildSurroundings();
    struct Case {
        const char* name;
        Vec3 start;
        int framesBefore;  // walking at full time before the pause
    };
    const Case cases[] = {
        {"before it sets off", {1, 0, 1}, 0},
        // Not even settled onto the street while the game is paused.
        {"put a little above the street", {1, 0.3f, 1}, 0},
        {"mid-walk", {1, 0, 1}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavMeshAgent& student = agent(c.name, c.start);
        student.setDestination({15, 0, 1});
        frames(c.framesBefore);
        w.setTimeScale(0);
        const Vec3 position = student.object().position();
        const Quat rotation = student.object().rotation();
        frames(120);
        EXPECT_EQ(student.object().position(), position);
        EXPECT_EQ(student.object().rotation(), rotation);
        w.setTimeScale(1);
        EXPECT_GT(walkTo(student, {15, 0, 1}), 0);
        student.object().setActive(false);
    }
}

// A patrolling student is given the next of its three waypoints every frame: one behind it and
// two ahead along the street. Each frame it heads for that frame's waypoint without losing speed,
// so it makes its way forward at a third of its speed.
TEST_F(NavServiceTest, ADestinationChangedEveryFrameIsFollowed) {
    buildSurroundings();
    const Vec3 start{4, 0, 1};
    NavMeshAgent& student = agent("Student", start);
    student.autoBraking = false;
    const Vec3 waypoints[] = {{1, 0, 1}, {16, 0, 1}, {18, 0, 1}};
    const int frameCount = 300;
    int wrongWay = 0, tooFast = 0;
    float topSpeed = 0;
    for (int frame = 0; frame < frameCount; ++frame) {
        const Vec3 destination = waypoints[frame % 3];
        student.setDestination(destination);
        const Vec3 before = student.object().position();
        w.frame(kFrame);
        const Vec3 after = student.object().position();
        if ((after.x - before.x) * (destination.x - before.x) <= 0) ++wrongWay;
        tooFast += distance(before, after) > student.speed * kStep + 1e-3f ? 1 : 0;
        topSpeed = std::max(topSpeed, student.velocity().length());
    }
    EXPECT_EQ(wrongWay, 0);
    EXPECT_EQ(tooFast, 0);
    EXPECT_NEAR(topSpeed, student.speed, 1e-3f);
    EXPECT_NEAR(student.object().position().x, start.x + frameCount * student.speed * kStep / 3,
                0.3f);
    EXPECT_NEAR(student.object().position().z, 1, 0.05f);
}

TEST_F(NavServiceTest, ADisabledAgentDoesNotMove) {
    buildSurroundings();
    struct Case {
        const char* name;
        int framesBefore;  // walking before it is switched off
    };
    const Case cases[] = {{"switched off before its first step", 0}, {"switched off mid-walk", 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavMeshAgent& student = agent(c.name, {1, 0, 1});
        student.setDestination({15, 0, 1});
        frames(c.framesBefore);
        student.setEnabled(false);
        const Vec3 position = student.object().position();
        frames(60);
        EXPECT_EQ(student.object().position(), position);
        // Switched on again, it walks on from where it stood.
        student.setEnabled(true);
        frames(1);
        EXPECT_LE(distance(student.object().position(), position), student.speed * kStep + 1e-3f);
        EXPECT_GT(walkTo(student, {15, 0, 1}), 0);
        student.object().setActive(false);
    }
}

TEST_F(NavServiceTest, AnAgentWithNowhereToWalkLogsOnceAndStandsStill) {
    buildSurroundings();
    Ref<SceneObject> students = w.createObject("Students");
    struct Case {
        const char* name;
        Vec3 start;
        Vec3 destination;
        const char* reason;
    };
    const Case cases[] = {
        {"Lost", {100, 0, 100}, {10, 0, 1}, "no navmesh under it"},
        {"Dreamer", {1, 0, 1}, {30, 0, 30}, "is not on the navmesh"},
        {"Truant", {1, 0, 1}, {50, 0, 2}, "cannot be reached"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log().clear();
        NavMeshAgent& student = agent(c.name, c.start, students);
        student.setDestination(c.destination);
        frames(120);
        EXPECT_EQ(student.object().position(), c.start);
        EXPECT_EQ(student.velocity().length(), 0);
        EXPECT_EQ(log().count("'Students/" + std::string(c.name) + "'"), 1);
        EXPECT_EQ(log().count(c.reason), 1);
        EXPECT_EQ(log().count("standing still"), 1);
    }
}

TEST_F(NavServiceTest, AnAgentMovedByCodeWalksOnFromWhereItWasPut) {
    buildSurroundings();
    NavMeshAgent& student = agent("Student", {1, 0, 1});
    student.setDestination({15, 0, 1});
    frames(30);
    // Put further along, facing back the way it came.
    const Vec3 put{10, 0, 1.5f};
    student.object().setPose(put, Quat::euler(0, -90, 0));
    frames(1);
    EXPECT_LE(distance(student.object().position(), put), student.speed * kStep + 1e-3f);
    // It turns from where it was made to face, at its angular speed.
    EXPECT_LT(student.object().forward().x, -0.99f);
    // It walks the 5 m left from there, not the 13 m from where it was.
    const int took = walkTo(student, {15, 0, 1});
    ASSERT_GT(took, 0);
    EXPECT_LT(took, 5.5f / student.speed / kStep + 60);
}

// Switching a surface off or on, its object or its component, changes the walkable area from
// the next step of an agent: a student walking over the crossing when it goes stops there, and
// walks on once it is back. Only a set of surfaces never seen before builds a mesh: the first
// switch builds the area without the crossing, and the area with it is found kept, as are both
// at the second.
TEST_F(NavServiceTest, SwitchingASurfaceRebuildsTheMesh) {
    buildSurroundings();
    struct Case {
        const char* name;
        std::function<void(bool on)> switchCrossing;
        int builds;
    };
    const Case cases[] = {
        {"its object", [&](bool on) { crossing->setActive(on); }, 1},
        {"its component", [&](bool on) { crossing->component<NavMeshSurface>().setEnabled(on); },
         0},
    };
    const Vec3 destination{19, 0, 19};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavMeshAgent& student = agent(c.name, {19, 0, 3});
        student.setDestination(destination);
        frames(30);
        log().clear();
        const int builds = nav->buildCount();
        c.switchCrossing(false);
        frames(1);
        const Vec3 stopped = student.object().position();
        frames(30);
        EXPECT_EQ(student.object().position(), stopped);
        EXPECT_EQ(log().count("'" + std::string(c.name) + "': no navmesh under it"), 1);
        EXPECT_FALSE(nav->mesh().isOnMesh({19, 0, 15}));
        EXPECT_TRUE(nav->mesh().isOnMesh({5, 0, 1}));
        EXPECT_TRUE(nav->mesh().isOnMesh({45, 0, 5}));

        c.switchCrossing(true);
        EXPECT_GT(walkTo(student, destination), 0);
        EXPECT_EQ(nav->buildCount() - builds, c.builds);
        EXPECT_EQ(log().count("navmesh: built"), c.builds);
        student.object().setActive(false);
    }
}

// A scene load: the old scene's surfaces and walkers are destroyed and the new scene's built in
// the same frame. The next step of an agent builds the mesh of the new surfaces only.
TEST_F(NavServiceTest, SurfacesReplacedByASceneLoadRebuildTheMesh) {
    Ref<SceneObject> oldScene = w.createObject("Town");
    surface("Street", {10, -0.05f, 1}, {20, 0.1f, 2}, oldScene);
    NavMeshAgent& oldStudent = agent("Student", {1, 0, 1}, oldScene);
    ASSERT_GT(walkTo(oldStudent, {15, 0, 1}), 0);
    EXPECT_EQ(log().count("navmesh: built"), 1);

    w.destroy(oldScene);
    NavMeshAgent* newStudent = nullptr;
    {
        engine::detail::BuildScope loading(w);
        Ref<SceneObject> newScene = w.createObject("Campus");
        surface("Plaza", {110, -0.05f, 5}, {20, 0.1f, 10}, newScene);
        newStudent = &agent("Student", {101, 0, 5}, newScene);
    }
    const int took = walkTo(*newStudent, {118, 0, 8});
    ASSERT_GT(took, 0);
    EXPECT_EQ(log().count("navmesh: built"), 2);
    EXPECT_EQ(log().count("from 1 walkable surfaces and 0 obstacles"), 2);
    EXPECT_FALSE(nav->mesh().isOnMesh({15, 0, 1}));
    EXPECT_TRUE(nav->mesh().isOnMesh({105, 0, 5}));
    EXPECT_EQ(log().errorCount(), 0);
}

// The mesh is made at the end of the frame whose surfaces changed, before any agent asks for it,
// so that no later frame pays for it; a scene without surfaces makes none and logs nothing.
// Loading the same scene again finds its mesh kept; another scene builds its own.
TEST_F(NavServiceTest, TheMeshIsMadeAtTheEndOfTheLoadFrameAndKeptForTheSameSurfaces) {
    struct Load {
        const char* scene;
        std::function<void(Ref<SceneObject> root)> build;
        int builds;  // in all, after the load's frame
        Vec3 onMesh;
    };
    const auto town = [&](Ref<SceneObject> root) {
        surface("Street", {10, -0.05f, 1}, {20, 0.1f, 2}, root);
    };
    const Load loads[] = {
        {"Town", town, 1, {5, 0, 1}},
        {"Menu", [](Ref<SceneObject>) {}, 1, {}},
        {"Town", town, 1, {5, 0, 1}},
        {"Campus",
         [&](Ref<SceneObject> root) {
             surface("Plaza", {110, -0.05f, 5}, {20, 0.1f, 10}, root);
         },
         2,
         {105, 0, 5}},
        {"Town", town, 2, {5, 0, 1}},
    };
    Ref<SceneObject> current;
    for (const Load& load : loads) {
        SCOPED_TRACE(load.scene);
        if (current) w.destroy(current);
        {
            engine::detail::BuildScope loading(w);
            current = w.createObject(load.scene);
            load.build(current);
        }
        frames(1);
        EXPECT_EQ(nav->buildCount(), load.builds);
        if (load.onMesh == Vec3{}) continue;
        EXPECT_TRUE(nav->mesh().isOnMesh(load.onMesh));
        EXPECT_EQ(nav->buildCount(), load.builds) << "asking for the mesh builds nothing";
    }
    EXPECT_EQ(log().count("navmesh: built"), 2);
    EXPECT_EQ(log().errorCount(), 0);
}

// With a cache folder, the next run of the game reads the mesh this one built.
TEST_F(NavServiceTest, ANewGameReadsTheMeshAnEarlierOneKept) {
    const testsupport::TempDir folder("nav-service-cache");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first run" : "second run");
        World game;
        RecastNavigation& service = game.addService<RecastNavigation>(NavMeshDef{}, folder.path());
        Ref<SceneObject> street = game.createObject("Street");
        street->setPosition({10, -0.05f, 1});
        street->addComponent<NavMeshSurface>()->size = {20, 0.1f, 2};
        game.frame(kFrame);
        EXPECT_EQ(service.buildCount(), run == 0 ? 1 : 0);
        EXPECT_TRUE(service.mesh().isOnMesh({5, 0, 1}));
    }
    EXPECT_EQ(log().count("navmesh: built"), 1);
    EXPECT_EQ(log().count("navmesh: read from the cache"), 1);
    EXPECT_EQ(log().warningCount(), 0);
}

}  // namespace
}  // namespace engine
