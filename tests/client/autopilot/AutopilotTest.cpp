// The autopilot playing the game's own components on the tests' small district (assets/scenes
// beside this file): through the menus by their buttons, through levels by driving, and to a
// clear report where a level cannot be won.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>

#include "client/autopilot/Autopilot.h"
#include "client/driver/Game.h"
#include "client/driver/Script.h"
#include "level/GameManager.h"
#include "level/Manager.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PrefStore.h"
#include "support/TempDir.h"

namespace {

using client::Autopilot;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

int errorLines() {
    int n = 0;
    for (const engine::LogLine& l : engine::log().lines()) n += l.level == engine::LogLevel::Error;
    return n;
}

std::string logText() {
    std::string all;
    for (const engine::LogLine& l : engine::log().lines()) all += l.text + "\n";
    return all;
}

class Play : public testing::Test {
protected:
    Play() : game_({std::filesystem::path(SCHOOLBUS_TEST_DATA) / "assets", dataDir_}) {
        engine::log().setEcho(false);
        engine::log().clear();
        engine::input().setDriving({});
    }
    ~Play() override {
        engine::input().setDriving({});
        engine::log().setEcho(true);
    }

    // Starts in `scene` at level `level` with the levels before it won.
    void startLevel(int level) {
        engine::prefs().setInt("Level", level);
        engine::prefs().setInt("SavedLevel", level - 1);
        ASSERT_TRUE(game_.start("MainScene"));
    }
    // Runs frames while the autopilot plays, for at most `seconds` of frames.
    void playFor(double seconds) {
        const Autopilot* pilot = Autopilot::of(game_.world());
        for (long i = game_.framesFor(seconds); i > 0; --i) {
            if (pilot && pilot->outcome() != Autopilot::Outcome::Playing) return;
            game_.frame();
        }
    }
    // The bus's speed; 0 before the level has placed it.
    static float busSpeed() {
        try {
            const engine::SceneObject& bus = *playerBus();
            return engine::dot(bus.component<engine::Rigidbody>().velocity(), bus.forward());
        } catch (const std::exception&) {
            return 0;
        }
    }

    // Made before the game opens its preference store there.
    const testsupport::TempDir dataDir_{"autopilot"};
    client::Game game_;
};

TEST_F(Play, GoesThroughTheMenusAndWinsLevelsByDrivingUntilOneCannotBeReached) {
    ASSERT_TRUE(game_.start("MainMenu"));
    Autopilot& pilot = Autopilot::attach(game_.world());
    playFor(600);
    // Level 1: checkpoints, a stopping checkpoint, boarding behind a fade, a cut scene that frees
    // the bus. Level 2: a stop that exchanges the bus. Level 3: a level end walled in.
    EXPECT_THAT(pilot.levelsWon(), ElementsAre(1, 2)) << logText();
    EXPECT_EQ(engine::prefs().getInt("SavedLevel"), 2);
    EXPECT_EQ(engine::prefs().getInt("TotalMoney"), 600);
    ASSERT_EQ(pilot.outcome(), Autopilot::Outcome::Stuck) << logText();
    EXPECT_THAT(pilot.report(),
                AllOf(HasSubstr("stuck on level 3"), HasSubstr("no headway for 60 s"),
                      HasSubstr("'Levels/Level3/End' (level end)"),
                      HasSubstr("the bus 'Bus' stands at (-54."),
                      HasSubstr("no route leads from the bus")));
    EXPECT_EQ(errorLines(), 1) << "the report, and nothing else: " << logText();
    EXPECT_TRUE(engine::log().contains(pilot.report()));
    EXPECT_THAT(pilot.summary(), AllOf(HasSubstr("got stuck"), HasSubstr("won levels 1, 2"),
                                       HasSubstr("s of game time"), Not(HasSubstr("wall"))));
    EXPECT_THAT(pilot.speed(), HasSubstr("times real time"));
    // Each won level was left by its "next" button, behind an interstitial the autopilot closed.
    EXPECT_GE(engine::log().count("autopilot: level"), 2);
}

TEST_F(Play, AFailedLevelEndsThePlayNamingTheLevelAndWhereTheBusWasGoing) {
    startLevel(8);  // a countdown of one second on a long way
    Autopilot& pilot = Autopilot::attach(game_.world());
    playFor(120);
    ASSERT_EQ(pilot.outcome(), Autopilot::Outcome::Failed) << logText();
    EXPECT_THAT(pilot.report(), AllOf(HasSubstr("level 8 failed"), HasSubstr("failure panel"),
                                      HasSubstr("'Levels/Level8/End' (level end)"),
                                      HasSubstr("the bus 'NewBus' stands at")));
    EXPECT_THAT(pilot.levelsWon(), IsEmpty());
    EXPECT_LT(pilot.gameSeconds(), 30);
}

TEST_F(Play, TurnedOffItLetsGoOfTheWheelAndTurnedOnAgainItPlaysOn) {
    startLevel(1);
    Autopilot& pilot = Autopilot::attach(game_.world());
    for (int i = 0; i < 60 * 60 && busSpeed() < 5; ++i) game_.frame();
    ASSERT_GT(busSpeed(), 5) << "under way within a minute: " << logText();
    pilot.setEnabled(false);
    const engine::DrivingAxes let = engine::input().driving();
    EXPECT_EQ(let.throttle, 0);
    EXPECT_EQ(let.steer, 0);
    playFor(20);
    EXPECT_LT(busSpeed(), 0.5f) << "it rolled to a stop on its own";
    EXPECT_THAT(pilot.levelsWon(), IsEmpty());
    EXPECT_EQ(pilot.outcome(), Autopilot::Outcome::Playing)
        << "it does not judge what it does not drive";
    pilot.setEnabled(true);
    for (int i = 0; i < 60 * 120 && pilot.levelsWon().empty(); ++i) game_.frame();
    EXPECT_THAT(pilot.levelsWon(), ElementsAre(1)) << logText();
}

TEST_F(Play, TheScriptCommandHandsTheGameToItAndBack) {
    startLevel(1);
    std::istringstream script(
        "autopilot on\n"
        "until-active GameManager:GameManager.SuccessPanel 120\n"
        "assert-pref SavedLevel 1\n"
        "autopilot off\n");
    std::ostringstream out, err;
    EXPECT_EQ(client::ScriptRunner(game_, out, err).run(script), client::kExitOk) << err.str();
    const Autopilot* pilot = Autopilot::of(game_.world());
    ASSERT_NE(pilot, nullptr);
    EXPECT_FALSE(pilot->enabled());
    EXPECT_THAT(pilot->levelsWon(), ElementsAre(1));
}

}  // namespace
