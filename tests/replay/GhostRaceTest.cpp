// Where the ghost drives and the gap the HUD shows, on a made-up track: a straight run north
// at 10 m/s, a stop, then a turn.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "replay/GhostRace.h"
#include "support/RowName.h"

namespace {

using replay::TrackPoint;

// One point each kTrackSeconds: 20 points north at 10 m/s, 12 standing still, then 10 east.
std::vector<TrackPoint> track() {
    std::vector<TrackPoint> t;
    t.reserve(42);
    const float step = static_cast<float>(10 * replay::kTrackSeconds);
    for (int i = 0; i < 20; ++i) t.push_back({0, 0, step * static_cast<float>(i), 350});
    for (int i = 0; i < 12; ++i) t.push_back(t.back());
    for (int i = 1; i <= 10; ++i) t.push_back({step * static_cast<float>(i), 0, t[19].z, 10});
    return t;
}

TEST(GhostRace, DrivesBetweenThePointsTheShortWayRoundAndStopsAtTheEnd) {
    const std::vector<TrackPoint> t = track();
    const TrackPoint half = GhostRace::where(t, 2.5 * replay::kTrackSeconds);
    EXPECT_FLOAT_EQ(half.z, (t[2].z + t[3].z) / 2);
    // From 350 to 10 degrees is a turn of 20 through north, not 340 back.
    const TrackPoint turning = GhostRace::where(t, 31.5 * replay::kTrackSeconds);
    EXPECT_NEAR(std::remainder(turning.heading, 360.0f), 0, 1e-3);
    EXPECT_EQ(GhostRace::where(t, 1000), t.back());
    EXPECT_EQ(GhostRace::where(t, -5), t.front());
    EXPECT_EQ(GhostRace::where({}, 3), TrackPoint{});
}

struct GapCase {
    const char* name;
    engine::Vec3 bus;
    double seconds;      // into the level
    std::size_t near;    // where the search starts
    bool onTheLine;
    double gap;          // seconds, negative ahead
};
void PrintTo(const GapCase& c, std::ostream* os) { *os << c.name; }

const GapCase kGaps[] = {
    // The ghost passed z = 10 at 1 s.
    {"Behind", {0, 0, 10}, 3.0, 0, true, 2.0},
    {"Ahead", {0, 0, 10}, 0.5, 0, true, -0.5},
    {"Level", {0.5f, 0, 10}, 1.0, 0, true, 0.0},
    // Where the ghost stood still the gap counts from its arrival there.
    {"WhereItWaited", {0, 0, 31.6667f}, 5.0, 19, true, 5.0 - 19 * replay::kTrackSeconds},
    {"OffTheLine", {60, 0, 10}, 3.0, 0, false, 0},
};

class Gaps : public ::testing::TestWithParam<GapCase> {};

TEST_P(Gaps, AreTheTimeSinceTheGhostWasAtTheNearestPoint) {
    const GapCase& c = GetParam();
    std::size_t near = c.near;
    const std::optional<double> gap = GhostRace::gap(track(), c.bus, c.seconds, near);
    ASSERT_EQ(gap.has_value(), c.onTheLine);
    if (gap) {
        EXPECT_NEAR(*gap, c.gap, 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(GhostRace, Gaps, ::testing::ValuesIn(kGaps), testsupport::RowName());

TEST(GhostRace, GapsReadWithTheirSign) {
    EXPECT_EQ(GhostRace::gapLabel(-2.44), "-2.4 s");
    EXPECT_EQ(GhostRace::gapLabel(1.25), "+1.2 s");
    EXPECT_EQ(GhostRace::gapLabel(0), "+0.0 s");
}

}  // namespace
