// The autopilot's map and routes, apart from any scene: the room a bus has, routes round walls and
// along streets, and the speeds planned along a route.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "client/autopilot/AutopilotRoute.h"
#include "support/RowName.h"

namespace {

using client::DriveMap;
using client::Footprint;
using client::Route;
using client::SpeedLimits;
using engine::Vec3;

// Sizes are half extents about the centre, so box(0, 0, 50, 50) is a square of ground 100 m on a
// side, reaching from -50 to 50 on both axes.
Footprint box(float x, float z, float halfX, float halfZ, float yaw = 0) {
    return {{x, 0, z}, halfX, halfZ, yaw, 0, 4};
}

// --- the map ----------------------------------------------------------------------------------

constexpr float kBusRadius = 1.75f;

// Leaves out the first and last points, since a route may start or end where the bus lacks its
// full room, as at a stop by the kerb. A route of two points or fewer has nothing to measure and
// gives 1e9, which passes any lower bound.
float minClearance(const DriveMap& map, const Route& r) {
    float least = 1e9f;
    for (std::size_t i = 1; i + 1 < r.points.size(); ++i)
        least = std::min(least, map.clearance(r.points[i].x, r.points[i].z));
    return least;
}

TEST(DriveMapTest, ClearanceIsTheDistanceToTheNearestSolidOrTheEdgeOfTheGround) {
    const std::vector<Footprint> ground{box(0, 0, 50, 50)};
    const std::vector<Footprint> solids{box(0, 0, 2, 2)};
    const DriveMap map(ground, solids, {}, kBusRadius);
    // The block's east face is at x = 2, so the true distance from x = 10 is 8. The tolerance of 1
    // m leaves room for a map that measures from cells and not from exact points.
    EXPECT_NEAR(map.clearance(10, 0), 8, 1.0f) << "8 m east of the block's face";
    // The ground ends at z = -50, 5 m away, while the block's face at z = -2 is 43 m away, so the
    // edge has to win.
    EXPECT_NEAR(map.clearance(0, -45), 5, 1.0f) << "5 m from the edge of the ground";
    EXPECT_EQ(map.clearance(0, 0), 0) << "inside the block";
    EXPECT_EQ(map.clearance(80, 0), 0) << "off the ground";
    // About 8 m of clearance is well over the radius of 1.75 m; at x = 3 the block is only 1 m
    // away.
    EXPECT_TRUE(map.roomy(10, 0));
    EXPECT_FALSE(map.roomy(3, 0));
}

TEST(DriveMapTest, ALargeGroundGetsCoarserCellsThanItAskedFor) {
    const std::vector<Footprint> ground{box(0, 0, 5000, 5000)};
    const DriveMap map(ground, {}, {}, kBusRadius);
    // The ground is 10 km on a side. Cells of 1 m would make 100 million of them; to stay near 4
    // million, each must be about 5 m across.
    EXPECT_GT(map.cellSize(), 1);
    // The cast stands before the multiplication, so the product is formed as a long and not as an
    // int.
    EXPECT_LE(static_cast<long>(map.width()) * map.depth(), 4'100'000L);
}

TEST(DriveMapTest, AThinWallBetweenCellCentresStillClosesTheWay) {
    const std::vector<Footprint> ground{box(0, 0, 30, 30)};
    // 10 cm thick, half-way between two rows of cell centres, across the whole ground.
    const std::vector<Footprint> solids{box(0, 0.0f, 31, 0.05f)};
    const DriveMap map(ground, solids, {}, kBusRadius);
    const std::vector<Footprint> goal{box(0, 20, 3, 3)};
    // The wall reaches x = -31 and x = 31 while the ground stops at 30, so there is no way past
    // its ends. A map that tested only cell centres against the solids would miss the wall and
    // return a route.
    EXPECT_FALSE(map.plan({0, 0, -20}, {0, 0, 1}, goal, {}).has_value());
}

TEST(DriveMapTest, ARouteGoesRoundAWallKeepingTheBusClearOfIt) {
    const std::vector<Footprint> ground{box(0, 0, 30, 30)};
    // A wall from the south edge to 10 m short of the north edge, between start and goal.
    const std::vector<Footprint> solids{box(0, -5, 0.5f, 25)};
    const DriveMap map(ground, solids, {}, kBusRadius);
    const std::vector<Footprint> goals{box(15, -20, 2, 2)};
    const auto route = map.plan({-15, 0, -20}, {0, 0, 1}, goals, {});
    ASSERT_TRUE(route.has_value());
    // The goal of a route is an index into the list of zones handed to plan.
    EXPECT_EQ(route->goal, 0);
    float northmost = -1e9f;
    for (const Vec3& p : route->points) northmost = std::max(northmost, p.z);
    // The wall runs from z = -30 to z = 20, and the only gap is the strip of ground from 20 to 30.
    EXPECT_GT(northmost, 20) << "round the end of the wall";
    EXPECT_GE(minClearance(map, *route), kBusRadius - 0.01f);
    // The start and the zone are 30 m apart in a straight line, but the bus must climb from z =
    // -20 to past 20 and come back, which is 40 m each way.
    EXPECT_GT(route->length(), 2 * 40) << "the way round is long";
    EXPECT_TRUE(goals[0].contains(route->points.back().x, route->points.back().z))
        << "it ends inside the zone";
    // The route begins at the exact start position, not at the centre of the cell that holds it,
    // hence the tight tolerance.
    EXPECT_NEAR(route->points.front().x, -15, 1e-4);
    EXPECT_NEAR(route->points.front().z, -20, 1e-4);
}

TEST(DriveMapTest, AZoneThatNoWayReachesHasNoRoute) {
    const std::vector<Footprint> ground{box(0, 0, 40, 40)};
    // Four walls that meet at their corners: x from 10 to 30 and z from -10 to 10, with open
    // ground all round the outside.
    const std::vector<Footprint> pen{box(20, 10, 10, 0.5f), box(20, -10, 10, 0.5f),
                                     box(10, 0, 0.5f, 10), box(30, 0, 0.5f, 10)};
    const DriveMap map(ground, pen, {}, kBusRadius);
    const std::vector<Footprint> inside{box(20, 0, 2, 2)};
    EXPECT_FALSE(map.plan({-20, 0, 0}, {1, 0, 0}, inside, {}).has_value());
    // The closed-in zone comes first, so index 1 shows that an unreachable zone is passed over and
    // does not end the search.
    const std::vector<Footprint> both{box(20, 0, 2, 2), box(-20, 30, 2, 2)};
    const auto route = map.plan({-20, 0, 0}, {1, 0, 0}, both, {});
    ASSERT_TRUE(route.has_value());
    EXPECT_EQ(route->goal, 1) << "the zone it can reach";
}

TEST(DriveMapTest, TheNearestOfSeveralZonesByRoadIsChosen) {
    const std::vector<Footprint> ground{box(0, 0, 40, 40)};
    // A wall just north of the start: the zone beyond it is nearer as the crow flies only.
    const std::vector<Footprint> solids{box(0, 4, 30, 0.5f)};
    const DriveMap map(ground, solids, {}, kBusRadius);
    const std::vector<Footprint> goals{box(0, 10, 2, 2), box(25, -5, 2, 2)};
    const auto route = map.plan({0, 0, 0}, {1, 0, 0}, goals, {});
    ASSERT_TRUE(route.has_value());
    // The zone north of the wall is 10 m away, but the wall spans x = -30 to 30, so the drive
    // there is some 60 m. The other zone is about 25 m away with nothing between.
    EXPECT_EQ(route->goal, 1);
}

TEST(DriveMapTest, ARouteToAZoneBehindTheBusDoesNotBeginByTurningRound) {
    const std::vector<Footprint> ground{box(0, 0, 60, 60)};
    const DriveMap map(ground, {}, {}, kBusRadius);
    const std::vector<Footprint> behind{box(0, -12, 2, 2)};
    const auto route = map.plan({0, 0, 0}, {0, 0, 1}, behind, {});
    ASSERT_TRUE(route.has_value());
    // The bus faces +z and the zone lies at z = -12. Over the first 5 m the route may fall back by
    // less than 1 m, so it has to drive forward before it curves round. The size test comes first,
    // so along is not read past its end.
    for (std::size_t i = 0; i < route->points.size() && route->along[i] < 5; ++i)
        EXPECT_GT(route->points[i].z, -1.0f) << "at " << route->along[i] << " m";
}

TEST(DriveMapTest, AStopAtTheKerbIsReachedThoughTheBusHasNoRoomThere) {
    const std::vector<Footprint> ground{box(0, 0, 30, 30)};
    const std::vector<Footprint> kerb{box(0, 10, 30, 0.5f)};
    const DriveMap map(ground, kerb, {}, kBusRadius);
    // A zone of 1 m against the kerb: every cell of it is short of the bus's room.
    const std::vector<Footprint> stop{box(5, 9, 1, 0.5f)};
    const auto route = map.plan({-10, 0, -10}, {0, 0, 1}, stop, {});
    ASSERT_TRUE(route.has_value());
    const Vec3 end = route->points.back();
    EXPECT_TRUE(stop[0].contains(end.x, end.z, map.cellSize())) << end.x << ", " << end.z;
}

TEST(DriveMapTest, RoutesKeepToTheStreetsWhereThereAreAny) {
    const std::vector<Footprint> ground{box(0, 0, 50, 50)};
    // A U of streets: west along x = -30, joined to the start and the goal by two cross streets.
    const std::vector<Footprint> streets{box(-30, 0, 5, 45), box(-15, -40, 20, 5),
                                         box(-15, 40, 20, 5)};
    const std::vector<Footprint> goal{box(0, 40, 2, 2)};
    const DriveMap onStreets(ground, {}, streets, kBusRadius);
    const auto route = onStreets.plan({0, 0, -40}, {-1, 0, 0}, goal, {});
    ASSERT_TRUE(route.has_value());
    float westmost = 1e9f;
    for (const Vec3& p : route->points) westmost = std::min(westmost, p.x);
    // The west street covers x = -35 to -25, so a point west of -25 lies within its width and not
    // merely on a cross street's near end.
    EXPECT_LT(westmost, -25) << "round by the streets";

    const DriveMap open(ground, {}, {}, kBusRadius);
    // Ground, start and goal are the same as before, so only the streets can make the difference:
    // about 80 m straight north against roughly 140 m round the U.
    const auto straight = open.plan({0, 0, -40}, {-1, 0, 0}, goal, {});
    ASSERT_TRUE(straight.has_value());
    EXPECT_LT(straight->length(), route->length()) << "without streets the short way is taken";
}

struct SideCase {
    const char* name;
    Vec3 start, heading, goal;
    float side;  // +1: the route keeps east of the street's middle (x > 0), -1: west
};

class KeepRight : public testing::TestWithParam<SideCase> {};

TEST_P(KeepRight, RoutesKeepToTheRightHandSideOfAStreet) {
    const SideCase& c = GetParam();
    const std::vector<Footprint> ground{box(0, 0, 60, 60)};
    const std::vector<Footprint> street{box(0, 0, 7, 55)};  // north-south, 14 m wide
    const DriveMap map(ground, {}, street, kBusRadius);
    // The goal spans the street's whole width of 14 m, so it does not itself draw the route to
    // either side.
    const std::vector<Footprint> goal{box(c.goal.x, c.goal.z, 7, 2)};  // across the street
    const auto route = map.plan(c.start, c.heading, goal, {});
    ASSERT_TRUE(route.has_value());
    float sum = 0;
    int n = 0;
    // The start is in the middle of the street, so the first and last 20 m are left out: the bus
    // needs them to move over and to finish.
    for (std::size_t i = 0; i < route->points.size(); ++i)
        if (route->along[i] > 20 && route->along[i] < route->length() - 20) {
            sum += route->points[i].x;
            ++n;
        }
    // Stops the test before the division below when too few points were counted, zero included.
    ASSERT_GT(n, 10);
    // Multiplying by side lets one check serve both directions: southbound, a mean x of -3 times
    // -1 gives 3, which passes.
    EXPECT_GT(c.side * sum / static_cast<float>(n), 1.5f)
        << "mean x " << sum / static_cast<float>(n);
}

INSTANTIATE_TEST_SUITE_P(
    Streets, KeepRight,
    testing::Values(SideCase{"Northbound", {0, 0, -45}, {0, 0, 1}, {0, 0, 45}, 1},
                    SideCase{"Southbound", {0, 0, 45}, {0, 0, -1}, {0, 0, -45}, -1}),
    testsupport::RowName());

// --- speeds -----------------------------------------------------------------------------------

Route corner(float leg, float step = 1) {
    Route r;
    // This leg stops short of its end and the next one starts there, so the corner point occurs
    // once. With a leg of 60 and a step of 1 it has index 60, and the route has 121 points.
    for (float z = 0; z < leg; z += step) r.points.push_back({0, 0, z});
    for (float x = 0; x <= leg; x += step) r.points.push_back({x, 0, leg});
    // The resize fills along with zeros, which gives the first point its distance of 0; the loop
    // then adds up the legs.
    r.along.resize(r.points.size());
    for (std::size_t i = 1; i < r.points.size(); ++i)
        r.along[i] = r.along[i - 1] + engine::distance(r.points[i], r.points[i - 1]);
    return r;
}

TEST(ShapeSpeedsTest, SlowsForTheCornerAndStopsAtTheEndBrakingInTime) {
    Route r = corner(60);
    SpeedLimits limits;
    client::shapeSpeeds(r, limits);
    const std::size_t cornerAt = 60;
    EXPECT_NEAR(r.speed[10], limits.top, 1e-4) << "full speed on the straight";
    EXPECT_LT(r.speed[cornerAt], 6) << "slow in the turn";
    EXPECT_GE(r.speed[cornerAt], limits.slowest);
    EXPECT_EQ(r.speed.back(), 0);
    // Checks v² ≤ next² + 2 · braking · distance for each pair of neighbours. Before the final
    // stop, with points 1 m apart, this caps the speed at the square root of twice the braking.
    // The 1e-3 absorbs float rounding.
    for (std::size_t i = 0; i + 1 < r.points.size(); ++i) {
        const float ds = r.along[i + 1] - r.along[i];
        EXPECT_LE(r.speed[i] * r.speed[i],
                  r.speed[i + 1] * r.speed[i + 1] + 2 * limits.braking * ds + 1e-3f)
            << "no point is faster than the bus can brake for the next, at " << i;
    }
}

TEST(ShapeSpeedsTest, ARouteThroughAZoneEndsAtThePassingSpeed) {
    Route r = corner(40);
    SpeedLimits limits;
    // With the default limits the route ends at rest, as the test above expects; this makes the
    // end a point to drive through.
    limits.endSpeed = 6;
    client::shapeSpeeds(r, limits);
    EXPECT_EQ(r.speed.back(), 6);
    // The route has 81 points, so this one is 9 m before the end. A higher speed here shows that
    // the end speed caps the end and not the whole last leg.
    EXPECT_GT(r.speed[r.speed.size() - 10], 6);
}

}  // namespace
