// start-level on the game's own scenes: the level scripts' way into a level, in one command.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "client/driver/Game.h"
#include "client/driver/Script.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefStore.h"
#include "support/TempDir.h"

namespace {

// Drives the scripted start-level command through a ScriptRunner against a whole Game, over the
// game's assets and a temporary data directory. Each test first starts the game at Splash, then
// hands script text to run and judges it by the exit status. The game outlives the runner, so a
// later script in the same test continues where the earlier one stopped.
class StartLevel : public ::testing::Test {
protected:
    StartLevel() : game_({SCHOOLBUS_ASSETS_DIR, dataDir_}) { engine::log().setEcho(false); }
    ~StartLevel() override { engine::log().setEcho(true); }

    client::ExitStatus run(const std::string& script) {
        std::istringstream in(script);
        return client::ScriptRunner(game_, out_, err_).run(in);
    }

    // Declared before game_, because game_ is constructed from this directory and members are
    // built in declaration order.
    const testsupport::TempDir dataDir_{"start-level"};
    client::Game game_;
    std::ostringstream out_, err_;
};

TEST_F(StartLevel, PlaysTheLevelWithTheOnesBeforeItWonAndItsInstructionsClosed) {
    ASSERT_TRUE(game_.start("Splash"));
    // Starting level 3 must leave SavedLevel at 3 - 1 = 2, the last level counted as won.
    EXPECT_EQ(run("start-level 3\n"
                  "assert-scene MainScene\n"
                  "assert-pref Level 3\n"
                  "assert-pref SavedLevel 2\n"
                  "assert-active Panels/InstructionPanel false\n"
                  "assert-active Levels/Level3 true\n"),
              client::kExitOk)
        << err_.str();
}

TEST_F(StartLevel, TakesOneLevelNumberFromOne) {
    ASSERT_TRUE(game_.start("Splash"));
    for (const char* line :
         {"start-level", "start-level 0", "start-level two", "start-level 2 3"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(run(std::string(line) + "\n"), client::kExitBadLine) << err_.str();
    }
}

// The settings' steering sensitivity is the factor the vehicle steers by, from the next frame.
TEST_F(StartLevel, TheStoredSteeringSensitivityReachesTheVehicleEveryFrame) {
    ASSERT_TRUE(game_.start("Splash"));
    ASSERT_EQ(run("start-level 1\n"), client::kExitOk) << err_.str();
    EXPECT_FLOAT_EQ(engine::input().steerSensitivity(), 1) << "no key: 100 %";
    // The stored percentage is divided by 100 and held at 2.0: 50 gives 0.5, 200 gives 2.0, and
    // 5000 gives 2.0 as well, not 50.
    for (auto [percent, factor] : {std::pair{50, 0.5f}, {200, 2.0f}, {5000, 2.0f}}) {
        ASSERT_EQ(run("prefs set settings.steerSensitivity " + std::to_string(percent) +
                      "\nframes 1\n"),
                  client::kExitOk);
        EXPECT_FLOAT_EQ(engine::input().steerSensitivity(), factor) << percent;
    }
    // The input object is shared beyond this fixture, so the last factor of 2.0 must not stay
    // behind for later tests.
    engine::input().reset();
}

}  // namespace
