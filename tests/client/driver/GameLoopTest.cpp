// The front ends' loop (Game::runFor): whatever the display's pace, the world runs at the fixed
// frame time, the real time between pictures paid in whole frames, to the nearest, at most a few
// a picture. A window or a page that runs it so records runs that play back exactly.

#include <gtest/gtest.h>

#include <vector>

#include "client/driver/Game.h"
#include "support/RowName.h"
#include "support/TempDir.h"

namespace {

struct Pace {
    const char* name;
    std::vector<double> pictures;  // the real time before each picture, in frame times
    std::vector<int> frames;       // the frames run for each
};
void PrintTo(const Pace& p, std::ostream* os) { *os << p.name; }

const Pace kPaces[] = {
    {"AtTheFrameTimeOneEach", {1, 1, 1}, {1, 1, 1}},
    {"JitterAroundItStillOneEach", {0.6, 1.4, 1}, {1, 1, 1}},
    {"AtHalfTheRateTwoEach", {2, 2}, {2, 2}},
    {"AFasterDisplayWaitsForAWholeFrame", {0.4, 0.4, 0.4, 0.4, 0.4}, {0, 1, 0, 1, 0}},
    {"AStallRunsFourAndDropsTheRest", {60, 1}, {4, 1}},
};

class GameLoop : public ::testing::TestWithParam<Pace> {};

TEST_P(GameLoop, PaysRealTimeInWholeFramesOfTheFixedFrameTime) {
    engine::log().setEcho(false);
    const testsupport::TempDir data("game-loop");
    client::Game game({SCHOOLBUS_ASSETS_DIR, data});
    ASSERT_TRUE(game.start("Splash"));
    const Pace& pace = GetParam();
    std::vector<int> ran;
    const std::int64_t before = game.world().time().frame;
    for (double p : pace.pictures) ran.push_back(game.runFor(p * game.dt()));
    EXPECT_EQ(ran, pace.frames);
    std::int64_t total = 0;
    for (int n : pace.frames) total += n;
    EXPECT_EQ(game.world().time().frame - before, total);
    EXPECT_DOUBLE_EQ(game.world().time().realTime, static_cast<double>(total) * game.dt())
        << "every frame is one of the fixed frame time";
    engine::log().setEcho(true);
}

INSTANTIATE_TEST_SUITE_P(Paces, GameLoop, ::testing::ValuesIn(kPaces), testsupport::RowName());

}  // namespace
