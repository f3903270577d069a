/*
 * Checks the navigation mesh and the single walking agent directly, with no world or scene in
 * between. Small helpers turn boxes into geometry and geometry into a built mesh, which the tests
 * then query for points and paths or hand to an agent. The agent is driven by hand: a destination
 * is set against a mesh, then steps of a fixed frame time move it, and a test reads its position,
 * velocity, yaw and whether it still has a path. The agent does not hold the mesh, so the same one
 * has to be passed to both calls. Failures are judged by the returned status and by the lines
 * counted in the fixture's log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/detail/NavAgentMotion.h"
#include "support/EngineTest.h"

namespace engine {
namespace {

// Seconds of one step at 60 frames a second, so loop limits such as 20 * 60 stand for 20 seconds
// of walking.
constexpr float kFrame = 1.0f / 60.0f;

// The bits of points, to hold two answers equal to the bit.
std::vector<std::uint32_t> bitsOf(std::span<const Vec3> points) {
    // Three words per point in the order x, y, z. Comparing bits is stricter than comparing
    // floats, for which 0.0 and -0.0 are equal.
    std::vector<std::uint32_t> bits;
    bits.reserve(3 * points.size());
    for (const Vec3& p : points)
        for (float f : {p.x, p.y, p.z}) bits.push_back(std::bit_cast<std::uint32_t>(f));
    return bits;
}

// A flat walkway with its top at y = 0, as the scene gives a sidewalk: a thin box.
void addWalkway(NavMeshGeometry& geometry, float x0, float z0, float x1, float z1) {
    // The box is given by its centre and half sizes: x 0..20 by z 0..2 becomes centre (10, -0.1,
    // 1) with halves (10, 0.1, 1), which puts the top at -0.1 + 0.1 = 0.
    geometry.addBox({(x0 + x1) / 2, -0.1f, (z0 + z1) / 2}, {(x1 - x0) / 2, 0.1f, (z1 - z0) / 2});
}

NavMesh buildMesh(const NavMeshGeometry& geometry) {
    NavMesh mesh;
    // ASSERT_TRUE needs a function returning void, so a failed build only marks the test as failed
    // here and the mesh is still returned to the caller.
    EXPECT_TRUE(mesh.build(geometry));
    return mesh;
}

// Along x from the gate, then a turn north at the far end: x 0..20 by z 0..2, x 18..20 by z 0..20.
NavMesh lWalkway() {
    NavMeshGeometry geometry;
    // The two strips overlap over x 18..20 by z 0..2, which is what joins them at the corner.
    addWalkway(geometry, 0, 0, 20, 2);
    addWalkway(geometry, 18, 0, 20, 20);
    return buildMesh(geometry);
}

// Two yards with nothing between them: x 0..10 and x 20..30, z 0..10.
NavMesh twoIslands() {
    NavMeshGeometry geometry;
    // The 10 m gap is far wider than the 1 m search used for path ends, so a point at x = 15
    // belongs to neither yard.
    addWalkway(geometry, 0, 0, 10, 10);
    addWalkway(geometry, 20, 0, 30, 10);
    return buildMesh(geometry);
}

// A 20 m school yard with a 6 m building in its middle, and beside it a sidewalk strip that the
// scene gives turned by 90 degrees (it runs along z over x 39..41, z 0..20).
NavMeshGeometry yardGeometry() {
    NavMeshGeometry geometry;
    addWalkway(geometry, 0, 0, 20, 20);
    // Spans x 7..13, y 0..6 and z 7..13, standing on the yard's surface.
    geometry.addObstacle({10, 3, 10}, {3, 3, 3});
    // Unturned, this box would cover x 30..50 by z 9..11; the quarter turn swaps the two extents.
    geometry.addBox({40, -0.1f, 10}, {10, 0.1f, 1}, 90);
    return geometry;
}

// Within `margin` of the yard's building, or inside it.
bool nearBuilding(Vec3 p, float margin) {
    // A square test rather than a distance from the walls: with a margin of 0.15 it covers x and z
    // between 6.85 and 13.15, corners included.
    return std::abs(p.x - 10) < 3 + margin && std::abs(p.z - 10) < 3 + margin;
}

class NavTest : public testsupport::EngineTest {};

// ---- NavMesh ----

TEST_F(NavTest, OnMeshQueries) {
    NavMesh yard = buildMesh(yardGeometry());
    struct Case {
        const char* name;
        Vec3 point;
        bool onMesh;
    };
    // The building's near wall is at z = 7, so z = 6.85 leaves 0.15 m to it and z = 6.3 leaves 0.7
    // m. The last point lies inside the strip's box as it would be without its turn, so it fails
    // if the angle is ignored.
    const Case cases[] = {
        {"open yard", {3, 0, 3}, true},
        {"inside the building", {10, 0, 10}, false},
        {"closer to the building wall than an agent's radius", {10, 0, 6.85f}, false},
        {"clear of the building wall", {10, 0, 6.3f}, true},
        {"high above the yard", {3, 2, 3}, false},
        {"off the yard", {25, 0, 3}, false},
        {"along the turned strip", {40, 0, 18}, true},
        {"where the strip would be unturned", {48, 0, 10}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(yard.isOnMesh(c.point), c.onMesh) << c.name;
}

TEST_F(NavTest, NearestPointSnapsWithinTheSearchBoxOnly) {
    NavMesh yard = buildMesh(yardGeometry());
    // The second argument reaches that far to each side of the point: z 19..23 touches the yard,
    // which ends at z = 20, and y -0.4..1.6 takes in its surface.
    std::optional<Vec3> snapped = yard.nearestPoint({5, 0.6f, 21}, {2, 1, 2});
    ASSERT_TRUE(snapped.has_value());
    EXPECT_TRUE(yard.isOnMesh(*snapped));
    EXPECT_NEAR(snapped->x, 5, 0.01f);
    EXPECT_NEAR(snapped->y, 0, 0.02f);
    EXPECT_GT(snapped->z, 19);
    // From z = 25 the search reaches back only to 23, still 3 m short of the yard.
    EXPECT_FALSE(yard.nearestPoint({5, 0, 25}, {2, 1, 2}).has_value());
}

TEST_F(NavTest, NearestPointFromAKeptPolygonIsTheSearchsAnswerBitForBit) {
    // Over the yard and its turned strip, up the ramp, and off the mesh: a walker's remembered
    // polygon must never change where it stands.
    NavMeshGeometry geometry = yardGeometry();
    // Rises from y = 0 at the yard's edge, x = 20, to y = 2 at x = 30.
    const Vec3 ramp[] = {{20, 0, 0}, {20, 0, 2}, {30, 2, 2}, {30, 2, 0}};
    const int rampTriangles[] = {0, 2, 1, 0, 3, 2};
    geometry.addTriangles(ramp, rampTriangles);
    NavMesh mesh = buildMesh(geometry);
    const Vec3 probe{0.05f, 1, 0.05f};
    // The probe reaches 1 m up and down, so at 1.5 m the flat yard is out of reach: having no
    // answer must agree between the two calls as well.
    for (float height : {0.0f, 0.3f, 0.9f, 1.5f}) {
        // Zero stands for no polygon yet. The three-argument call below both reads and updates
        // this value, so it has to live across the steps of one walk and start afresh for the next
        // height.
        NavPolygon kept = 0;
        int searched = 0;
        // A walk in small steps, as a walker takes them, back and forth across the whole area.
        for (int i = 0; i < 4000; ++i) {
            // x runs from -1 to 42 in steps of about 1 cm while z swings between 1 and 19. The
            // height term equals (x - 20) / 10, doubled and clamped, so the point follows the ramp
            // at a constant height above it.
            const float t = static_cast<float>(i) / 4000;
            const Vec3 p{-1 + 43 * t, height + 2 * std::clamp((43 * t - 21) / 10, 0.0f, 1.0f),
                         1 + 18 * std::abs(std::sin(9 * t))};
            const NavPolygon before = kept;
            const std::optional<Vec3> searchs = mesh.nearestPoint(p, probe);
            const std::optional<Vec3> kepts = mesh.nearestPoint(p, probe, kept);
            // Counts the steps on which the remembered polygon changed, which the limit below
            // holds under a tenth of the 4000.
            if (kept != before) ++searched;
            ASSERT_EQ(searchs.has_value(), kepts.has_value()) << "at step " << i;
            // Both calls found nothing, as checked just above, so there is no point to compare.
            if (!searchs) continue;
            ASSERT_EQ(bitsOf({&*searchs, 1}), bitsOf({&*kepts, 1}))
                << "at step " << i << " height " << height;
        }
        EXPECT_LT(searched, 400) << "the walker searched at most steps: it keeps no polygon";
    }
}

TEST_F(NavTest, PathGoesAroundTheBuilding) {
    NavMesh yard = buildMesh(yardGeometry());
    const Vec3 start{10, 0, 2};
    const Vec3 end{10, 0, 18};
    NavPath path = yard.findStraightPath(start, end, {1, 1, 1});
    ASSERT_EQ(path.status, NavPathStatus::Found);
    // The straight line along x = 10 runs through the building, so a path of only two points would
    // have to cross it.
    ASSERT_GE(path.points.size(), 3u);  // at least one corner of the building
    EXPECT_NEAR(distance(path.points.front(), start), 0, 0.15f);
    EXPECT_NEAR(distance(path.points.back(), end), 0, 0.15f);
    float length = 0;
    for (size_t i = 1; i < path.points.size(); ++i) {
        Vec3 a = path.points[i - 1];
        Vec3 b = path.points[i];
        length += distance(a, b);
        // Samples inside each segment, about 50 of them, because corners that are clear of the
        // building do not prove that the line between them is.
        for (float t = 0; t <= 1; t += 0.02f) {
            Vec3 p = a + (b - a) * t;
            EXPECT_FALSE(nearBuilding(p, 0.15f)) << "segment " << i << " at t " << t;
            EXPECT_TRUE(yard.isOnMesh(p)) << "segment " << i << " at t " << t;
        }
    }
    // The direct distance is 16 m. Even hugging the walls through (7, 7) and (7, 13) takes 5.83 +
    // 6 + 5.83 = 17.66 m, so the limit tells a detour from a straight line.
    EXPECT_GT(length, 16.5f);
}

TEST_F(NavTest, PathStatusTellsWhyThereIsNoWalk) {
    NavMesh islands = twoIslands();
    // Left unbuilt on purpose, for the status of a mesh that does not exist yet.
    NavMesh none;
    struct Case {
        const char* name;
        const NavMesh* mesh;
        Vec3 start, end;
        NavPathStatus status;
    };
    const Case cases[] = {
        {"across one island", &islands, {2, 0, 2}, {8, 0, 8}, NavPathStatus::Found},
        {"to the other island", &islands, {2, 0, 2}, {25, 0, 5}, NavPathStatus::Unreachable},
        {"start between the islands", &islands, {15, 0, 5}, {2, 0, 2}, NavPathStatus::StartOffMesh},
        {"end between the islands", &islands, {2, 0, 2}, {15, 0, 5}, NavPathStatus::EndOffMesh},
        {"no mesh", &none, {2, 0, 2}, {8, 0, 8}, NavPathStatus::NoMesh},
    };
    for (const Case& c : cases) {
        NavPath path = c.mesh->findStraightPath(c.start, c.end, {1, 1, 1});
        EXPECT_EQ(path.status, c.status) << c.name;
        // Points come back exactly when the status is Found; the other outcomes carry no partial
        // path.
        EXPECT_EQ(path.points.empty(), c.status != NavPathStatus::Found) << c.name;
    }
}

// A 100 m block of streets, 2 m sidewalks every 20 m both ways: several tiles of the mesh.
NavMeshGeometry streetGrid() {
    NavMeshGeometry geometry;
    // Six streets each way. Multiples of 20 are exact in a float, so the loop does include 100.
    for (float street = 0; street <= 100; street += 20) {
        addWalkway(geometry, street, 0, street + 2, 102);
        addWalkway(geometry, 0, street, 102, street + 2);
    }
    return geometry;
}

TEST_F(NavTest, TiledMeshIsTheSameOnAnyNumberOfBuildThreads) {
    // Only the thread count differs between the two definitions, so a difference in the result
    // could come only from how the tiles were shared out.
    NavMeshDef oneThread;
    oneThread.buildThreads = 1;
    NavMeshDef threeThreads;
    threeThreads.buildThreads = 3;
    NavMesh first;
    NavMesh second;
    ASSERT_TRUE(first.build(streetGrid(), oneThread));
    ASSERT_TRUE(second.build(streetGrid(), threeThreads));
    EXPECT_EQ(first.polygonCount(), second.polygonCount());
    const Vec3 walks[][2] = {
        {{1, 0, 1}, {101, 0, 101}}, {{61, 0, 5}, {3, 0, 81}}, {{90, 0, 41}, {41, 0, 99}}};
    for (const auto& walk : walks) {
        NavPath a = first.findStraightPath(walk[0], walk[1], {1, 1, 1});
        NavPath b = second.findStraightPath(walk[0], walk[1], {1, 1, 1});
        ASSERT_EQ(a.status, NavPathStatus::Found);
        // Sizes first, and fatal, so that a differing number of corners is reported as such before
        // the coordinates are compared.
        ASSERT_EQ(a.points.size(), b.points.size());
        EXPECT_EQ(bitsOf(a.points), bitsOf(b.points));
        // Straight down the sidewalks: the tiles join up along their borders.
        float length = 0;
        for (size_t i = 1; i < a.points.size(); ++i)
            length += distance(a.points[i - 1], a.points[i]);
        // The limit is the distance along the two axes plus 1 m, for example 58 + 76 + 1 = 135 m
        // for the second walk. A tile border that did not join would force a way round and exceed
        // it.
        EXPECT_LT(length, std::abs(walk[1].x - walk[0].x) + std::abs(walk[1].z - walk[0].z) + 1);
    }
}

TEST_F(NavTest, LargeWalkableAreaIsBuiltWithCoarserCells) {
    NavMeshDef def;
    // The cell size follows from the area: 440 / 1760 = 0.25 m² per cell, a square of 0.5 m.
    def.maxWalkableCells = 1760;  // yard and strip, 440 m² in all: 0.5 m cells
    NavMesh yard;
    ASSERT_TRUE(yard.build(yardGeometry(), def));
    // The mesh's own definition holds the cell size really used, not the one passed in.
    EXPECT_NEAR(yard.def().cellSize, 0.5f, 0.01f);
    EXPECT_TRUE(log().contains("building with 0.50 m cells"));
    EXPECT_EQ(yard.findStraightPath({10, 0, 2}, {10, 0, 18}, {1, 1, 1}).status,
              NavPathStatus::Found);
    // The coarser cells must still keep the building cut out of the yard.
    EXPECT_FALSE(yard.isOnMesh({10, 0, 10}));
}

TEST_F(NavTest, BuildWithoutWalkableSurfacesFailsAndSaysWhy) {
    // Starts from a mesh that is already built, to show that a failed build empties it rather than
    // leaving the old area in use.
    NavMesh mesh = lWalkway();
    NavMeshGeometry nothing;
    EXPECT_FALSE(mesh.build(nothing));
    EXPECT_TRUE(mesh.empty());
    EXPECT_EQ(log().errorCount(), 1);
    EXPECT_TRUE(log().contains("no walkable surfaces"));
}

// ---- NavAgentMotion ----

TEST_F(NavTest, AgentWalksAroundTheCornerToItsWaypoint) {
    NavMesh mesh = lWalkway();
    const Vec3 waypoint{19, 0, 19};
    NavAgentMotion agent("Student", {1, 0, 1});
    ASSERT_TRUE(agent.setDestination(mesh, waypoint));
    bool passedCorner = false;
    int frame = 0;
    // The path is dropped on arrival, which ends the loop; the frame limit only stops an agent
    // that would never get there.
    for (; agent.hasPath() && frame < 20 * 60; ++frame) {
        agent.step(mesh, kFrame);
        if (frame == 0) {
            // 120 degrees a second for 1/60 s is 2 degrees. Yaw starts at 0, facing +z, and grows
            // towards +x.
            EXPECT_NEAR(agent.yaw(), 120.0f * kFrame, 1e-4f);  // turning from +z towards +x
        }
        ASSERT_TRUE(mesh.isOnMesh(agent.position())) << "frame " << frame;
        ASSERT_LE(agent.velocity().length(), agent.settings.speed + 1e-4f);
        // Remembers whether any frame was in the corner area, since the final position alone does
        // not tell which way the agent came.
        passedCorner |= agent.position().x > 17.5f && agent.position().z < 2;
    }
    EXPECT_FALSE(agent.hasPath());
    EXPECT_TRUE(passedCorner);
    // Exact equality: arrival puts the agent on the waypoint itself, not merely close to it.
    EXPECT_EQ(agent.position().x, waypoint.x);
    EXPECT_EQ(agent.position().z, waypoint.z);
    EXPECT_NEAR(agent.position().y, 0, 0.02f);  // on the sidewalk, not floating above it
    EXPECT_NEAR(agent.yaw(), 0, 5.0f);          // the last leg runs north, nearly along +z
    EXPECT_LT(frame, 12 * 60);                  // 36 m at 3.5 m/s, with the starts and turns
}

TEST_F(NavTest, AgentKeepsToTheGroundOverARamp) {
    // Flat for 10 m, up 2 m over the next 10 m, flat again: one straight walk over both creases.
    // The ramp comes wound the other way round from the boxes, as a modelled mesh may.
    NavMeshGeometry geometry;
    addWalkway(geometry, 0, 0, 10, 2);
    const Vec3 ramp[] = {{10, 0, 0}, {10, 0, 2}, {20, 2, 2}, {20, 2, 0}};
    const int rampTriangles[] = {0, 2, 1, 0, 3, 2};
    geometry.addTriangles(ramp, rampTriangles);
    // Centre 1.9 plus half height 0.1 puts the top at y = 2, level with the ramp's upper end at x
    // = 20.
    geometry.addBox({25, 1.9f, 1}, {5, 0.1f, 1});
    NavMesh mesh = buildMesh(geometry);
    // The height expected at x: 2 m over 10 m is a fifth of the distance, so x = 15 gives 1, and
    // the clamp gives the flats at 0 and 2.
    auto ground = [](float x) { return std::clamp((x - 10) / 5, 0.0f, 2.0f); };
    NavAgentMotion agent("Student", {1, 0, 1});
    ASSERT_TRUE(agent.setDestination(mesh, {29, 2, 1}));
    for (int frame = 0; agent.hasPath() && frame < 20 * 60; ++frame) {
        agent.step(mesh, kFrame);
        ASSERT_NEAR(agent.position().y, ground(agent.position().x), 0.2f) << "frame " << frame;
    }
    EXPECT_NEAR(agent.position().x, 29, 1e-3f);
}

TEST_F(NavTest, ArrivalSpeedFollowsAutoBraking) {
    NavMesh mesh = lWalkway();
    struct Case {
        const char* name;
        bool autoBraking;
        float stoppingDistance;
        bool fullSpeedStepBeforeArrival;
    };
    const Case cases[] = {
        {"braking off: full speed to the destination", false, 0, true},
        {"braking on: slows to arrive", true, 0, false},
        {"braking on, stopping short", true, 2, false},
    };
    const Vec3 start{1, 0, 1};
    const Vec3 destination{15, 0, 1};
    for (const Case& c : cases) {
        NavAgentSettings settings;
        settings.autoBraking = c.autoBraking;
        settings.stoppingDistance = c.stoppingDistance;
        // Starts at yaw 90, already facing along +x, so that turning does not disturb the speeds
        // being measured.
        NavAgentMotion agent("Student", start, 90, settings);
        ASSERT_TRUE(agent.setDestination(mesh, destination)) << c.name;
        float speedBefore = 0;
        float lastSpeed = 0;
        for (int frame = 0; agent.hasPath() && frame < 20 * 60; ++frame) {
            // Trails one step behind, because the arriving step itself ends with speed 0; what
            // matters is the speed of the step before it.
            speedBefore = lastSpeed;
            agent.step(mesh, kFrame);
            lastSpeed = agent.velocity().length();
            // Checked on each frame so that overshooting and coming back would also fail. With a
            // stopping distance of 2 the limit is x = 13.
            ASSERT_LE(agent.position().x, destination.x - c.stoppingDistance + 1e-3f) << c.name;
        }
        EXPECT_FALSE(agent.hasPath()) << c.name;
        EXPECT_EQ(lastSpeed, 0) << c.name;
        if (c.fullSpeedStepBeforeArrival) {
            EXPECT_EQ(speedBefore, settings.speed) << c.name;
        } else {
            EXPECT_LT(speedBefore, 0.5f * settings.speed) << c.name;
        }
        EXPECT_NEAR(agent.position().x, destination.x - c.stoppingDistance, 0.02f) << c.name;
    }
}

TEST_F(NavTest, ZeroTimeStepStandsStill) {
    NavMesh mesh = lWalkway();
    NavAgentMotion agent("Student", {1, 0, 1});
    ASSERT_TRUE(agent.setDestination(mesh, {15, 0, 1}));
    for (int frame = 0; frame < 30; ++frame) agent.step(mesh, kFrame);
    const Vec3 position = agent.position();
    const Vec3 velocity = agent.velocity();
    const float yaw = agent.yaw();
    // The agent has to be moving here, or the comparisons below would hold for one that had never
    // set off.
    ASSERT_GT(velocity.length(), 0);
    for (int frame = 0; frame < 100; ++frame) {
        // Setting the destination again during the pause must not disturb the walk either, as game
        // code may do so on each frame.
        agent.setDestination(mesh, {15, 0, 1});
        agent.step(mesh, 0);
    }
    EXPECT_EQ(agent.position(), position);
    // Velocity is kept through a zero step, not cleared, so the walk resumes at the speed it had.
    // A division by the zero time would show up here too.
    EXPECT_EQ(agent.velocity(), velocity);
    EXPECT_EQ(agent.yaw(), yaw);
    EXPECT_TRUE(agent.hasPath());
}

// One end of the walkway, its corner and the far end of the northern arm, shared by the two patrol
// tests.
const Vec3 kPatrol[] = {{2, 0, 1}, {19, 0, 1}, {19, 0, 18}};

TEST_F(NavTest, DestinationChangedEveryFrameIsFollowed) {
    NavMesh mesh = lWalkway();
    NavAgentMotion agent("Guard", {10, 0, 1});
    float travelled = 0;
    for (int frame = 0; frame < 10 * 60; ++frame) {
        ASSERT_TRUE(agent.setDestination(mesh, kPatrol[frame % 3])) << "frame " << frame;
        Vec3 before = agent.position();
        agent.step(mesh, kFrame);
        // Adds up the distance of each step, so moves back and forth count as well as net
        // progress.
        travelled += distance(before, agent.position());
        ASSERT_TRUE(mesh.isOnMesh(agent.position())) << "frame " << frame;
    }
    EXPECT_GT(travelled, 1.0f);
    // Replanning on each frame must succeed quietly, without a single line in the log.
    EXPECT_EQ(log().lines().size(), 0u);
}

TEST_F(NavTest, FollowsADestinationThatCreepsAlong) {
    NavMesh mesh = lWalkway();
    NavAgentMotion agent("Student", {1, 0, 1});
    Vec3 target{5, 0, 1};
    for (int frame = 0; frame < 40 * 60; ++frame) {
        // From 5 to 17 at 0.005 m a frame takes 2400 frames, the length of the loop. If each small
        // move were measured only against the previous call, no replan would come and the agent
        // would stop near x = 5.
        target.x = std::min(target.x + 0.005f, 17.0f);  // slower per frame than a replan needs
        ASSERT_TRUE(agent.setDestination(mesh, target));
        agent.step(mesh, kFrame);
    }
    EXPECT_NEAR(agent.position().x, 17, 0.02f);
    EXPECT_NEAR(agent.position().z, 1, 0.02f);
}

// A patrol sets its current waypoint every frame and moves on to the next one on arrival. Returns
// the agent's position and yaw after each frame.
std::vector<float> patrol(const NavMesh& mesh, int frames, int* waypointsReached) {
    NavAgentMotion agent("Guard", {10, 0, 1});
    std::vector<float> trail;
    int next = 0;
    for (int frame = 0; frame < frames; ++frame) {
        agent.setDestination(mesh, kPatrol[next % 3]);
        agent.step(mesh, kFrame);
        // Has to come after the step, since a new agent has no path until its destination is set.
        // A destination that failed would also leave no path and be counted as reached.
        if (!agent.hasPath()) ++next;
        // Four floats a frame, so two runs can be compared as flat arrays.
        trail.insert(trail.end(),
                     {agent.position().x, agent.position().y, agent.position().z, agent.yaw()});
    }
    *waypointsReached = next;
    return trail;
}

TEST_F(NavTest, PatrolVisitsEveryWaypointTheSameWayEachRun) {
    int reachedFirst = 0;
    int reachedSecond = 0;
    // Each run gets a freshly built mesh, so the comparison covers the build as well as the
    // walking.
    std::vector<float> first = patrol(lWalkway(), 30 * 60, &reachedFirst);
    std::vector<float> second = patrol(lWalkway(), 30 * 60, &reachedSecond);
    // Four arrivals are roughly 8 + 17 + 17 + 34 = 76 m, about 22 s at 3.5 m/s, which leaves some
    // of the 30 s for braking and turning.
    EXPECT_GE(reachedFirst, 4);  // round the whole loop and on
    EXPECT_EQ(reachedFirst, reachedSecond);
    // Must be fatal: memcmp below reads the first run's length from both arrays.
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}

TEST_F(NavTest, AgentWithoutAWalkStandsStillAndWarnsOnce) {
    NavMesh islands = twoIslands();
    NavMesh none;
    struct Case {
        const char* name;
        const NavMesh* mesh;
        Vec3 start;
        Vec3 destinations[2];  // alternated, so that each frame really plans again
        const char* reason;
    };
    const Case cases[] = {
        {"agent between the islands",
         &islands,
         {15, 0, 5},
         {{2, 0, 2}, {8, 0, 8}},
         "no navmesh under it"},
        {"destination on the other island",
         &islands,
         {2, 0, 2},
         {{25, 0, 5}, {28, 0, 2}},
         "cannot be reached"},
        {"destination off the mesh",
         &islands,
         {2, 0, 2},
         {{15, 0, 5}, {40, 0, 5}},
         "is not on the navmesh"},
        {"no mesh at all", &none, {2, 0, 2}, {{8, 0, 8}, {5, 0, 5}}, "no navmesh has been built"},
    };
    for (const Case& c : cases) {
        // Each case counts its own warnings, so lines from the one before have to go.
        log().clear();
        NavAgentMotion agent("Student 7", c.start);
        for (int frame = 0; frame < 30; ++frame) {
            EXPECT_FALSE(agent.setDestination(*c.mesh, c.destinations[frame % 2])) << c.name;
            // Stepping after a refused destination must be harmless: the start is compared exactly
            // below, so not even a snap to the mesh is allowed.
            agent.step(*c.mesh, kFrame);
        }
        EXPECT_EQ(agent.position(), c.start) << c.name;
        EXPECT_FALSE(agent.hasPath()) << c.name;
        // Thirty refused plans give one line. Fatal, because the next check indexes that line.
        ASSERT_EQ(log().lines().size(), 1u) << c.name;
        EXPECT_EQ(log().lines()[0].level, LogLevel::Warning) << c.name;
        EXPECT_EQ(log().count("nav agent 'Student 7'"), 1) << c.name;
        EXPECT_EQ(log().count(c.reason), 1) << c.name;
    }
}

TEST_F(NavTest, AgentWarnsAgainOnlyAfterASuccess) {
    NavMesh islands = twoIslands();
    NavAgentMotion agent("Student 7", {15, 0, 5});
    EXPECT_FALSE(agent.setDestination(islands, {2, 0, 2}));
    EXPECT_FALSE(agent.setDestination(islands, {8, 0, 8}));
    // Puts the agent on the first island; from its old place between the islands no destination
    // could succeed.
    agent.warp({5, 0, 5});
    EXPECT_TRUE(agent.setDestination(islands, {8, 0, 8}));
    // The success just before re-arms the warning, so this failure is logged and the next one is
    // silent again: two lines for four failures.
    EXPECT_FALSE(agent.setDestination(islands, {25, 0, 5}));
    EXPECT_FALSE(agent.setDestination(islands, {28, 0, 2}));
    EXPECT_EQ(log().count("nav agent 'Student 7'"), 2);
    EXPECT_EQ(log().count("no navmesh under it"), 1);
    EXPECT_EQ(log().count("cannot be reached"), 1);
}

}  // namespace
}  // namespace engine
