// The whole game, played by the autopilot as a player would: from an empty store, headless, from
// the opening scene through the menus, winning levels 1 to 10 in order by driving, to the final
// panel. Proves that every level can be won by driving: the roads lead to every zone, the zones
// can be entered at a bus's size and speed, the countdown and the fuel leave enough time, and
// every frozen bus is released. Every ad fills, as in the window: the autopilot meets the
// interstitials and closes them by their buttons, the game standing still under each. It plays
// with each bus of the garage (each handles in its own way) at each street life: none, the
// light street life a new player gets, and busy street life, through which it must find its way
// as well.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#include "GameKeys.h"
#include "client/autopilot/Autopilot.h"
#include "client/driver/Game.h"
#include "level/GameManager.h"
#include "platform/ads/HouseAds.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefStore.h"
#include "support/RowName.h"
#include "support/TempDir.h"

namespace {

using client::Autopilot;
using ::testing::ElementsAre;

// More game time than the whole game takes a careful driver; the autopilot itself gives up
// after a minute without headway.
constexpr double kGameTimeLimit = 3600;

// The bus the store holds as chosen and owned, and the street life's density it holds before
// the game starts (-1: none stored).
struct GameCase {
    const char* name;
    int bus;
    int density;
};
void PrintTo(const GameCase& c, std::ostream* os) { *os << c.name; }

class WholeGame : public ::testing::TestWithParam<GameCase> {};

TEST_P(WholeGame, TheAutopilotWinsEveryLevelInOrderByDrivingFromAnEmptyStore) {
    engine::log().setEcho(false);
    engine::log().clear();
    engine::input().setDriving({});
    const testsupport::TempDir dataDir("wholegame");
    const engine::HouseAdSettings fills = engine::houseAdSettings();
    engine::houseAdSettings() = {};
    {
        client::Game game({SCHOOLBUS_ASSETS_DIR, dataDir});
        if (GetParam().density >= 0) engine::prefs().setInt(keys::kStreetLife, GetParam().density);
        if (GetParam().bus > 0) {
            engine::prefs().setInt("Bus" + std::to_string(GetParam().bus) + "Owned", 1);
            engine::prefs().setInt("ActivePlayer", GetParam().bus);
        }
        ASSERT_TRUE(game.start("Splash"));
        Autopilot& pilot = Autopilot::attach(game.world());
        // Frames are counted as well as game time, so that a game stopped for good ends too.
        const long frameLimit = game.framesFor(kGameTimeLimit) * 2;
        for (long i = 0; i < frameLimit && pilot.outcome() == Autopilot::Outcome::Playing &&
                         pilot.gameSeconds() < kGameTimeLimit;
             ++i)
            game.frame();
        std::cout << pilot.summary() << " in " << pilot.speed() << std::endl;

        // A failure names the level and the objective where the autopilot stopped.
        ASSERT_EQ(pilot.outcome(), Autopilot::Outcome::Won)
            << (pilot.report().empty() ? pilot.summary() : pilot.report());
        EXPECT_THAT(pilot.levelsWon(), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
        const GameManager* controller = GameManager::Instance.tryGet();
        ASSERT_NE(controller, nullptr);
        EXPECT_TRUE(controller->SuccessPanel2->activeInHierarchy()) << "it ends on the final panel";
        EXPECT_FALSE(controller->FailPanel->activeInHierarchy());
        EXPECT_EQ(engine::prefs().getInt("SavedLevel"), 9);
        EXPECT_EQ(engine::prefs().getInt("TotalMoney"), 2700);
        EXPECT_EQ(engine::prefs().getInt("ActivePlayer"), GetParam().bus) << "with that bus";
        // One interstitial behind each level's instructions and each "next" at the least.
        EXPECT_GE(engine::log().count("HandleAdOpened event received"), 19);
        EXPECT_FALSE(engine::fullScreenAd());
        for (const engine::LogLine& line : engine::log().lines())
            EXPECT_NE(line.level, engine::LogLevel::Error)
                << "frame " << line.frame << ", " << line.gameTime << " s: " << line.text;
    }
    engine::houseAdSettings() = fills;
    engine::log().setEcho(true);
}

INSTANTIATE_TEST_SUITE_P(
    EveryBus, WholeGame,
    ::testing::Values(GameCase{"Bus0Light", 0, -1}, GameCase{"Bus0None", 0, 0},
                      GameCase{"Bus0Busy", 0, 2}, GameCase{"Bus1Light", 1, -1},
                      GameCase{"Bus1None", 1, 0}, GameCase{"Bus1Busy", 1, 2},
                      GameCase{"Bus2Light", 2, -1}, GameCase{"Bus2None", 2, 0},
                      GameCase{"Bus2Busy", 2, 2}, GameCase{"Bus3Light", 3, -1},
                      GameCase{"Bus3None", 3, 0}, GameCase{"Bus3Busy", 3, 2}),
    testsupport::RowName());

}  // namespace
