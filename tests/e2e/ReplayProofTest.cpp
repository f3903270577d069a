// The proof that a replay plays its run again to the frame: the autopilot wins every level from
// an empty store, with every ad filling as in the window, and each level's recorded best run,
// played back, wins the level in the same frame, with the same coins and the same whole-scene
// hash. All ten play in a row in one game (as watching from the menu does), and one more through
// the command line, which also refuses a damaged file saying so.
//
// The replay sizes of the ten runs are printed: they are the figure the README quotes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

#include "GameKeys.h"
#include "GameVersion.h"
#include "client/autopilot/Autopilot.h"
#include "client/driver/Game.h"
#include "level/GameManager.h"
#include "platform/ads/HouseAds.h"
#include "platform/input/Input.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayRecorder.h"
#include "support/RunGame.h"
#include "support/TempDir.h"

namespace {

using client::Autopilot;
using replay::ReplayRecorder;

constexpr double kGameTimeLimit = 3600;

TEST(ReplayProof, EveryLevelWonByTheAutopilotPlaysBackToTheSameFrameCoinsAndSceneHash) {
    engine::log().setEcho(false);
    engine::input().reset();
    const engine::HouseAdSettings fills = engine::houseAdSettings();
    engine::houseAdSettings() = {};
    const testsupport::TempDir dataDir("replayproof");
    const std::filesystem::path folder = dataDir / "replays";
    {
        client::Game game({SCHOOLBUS_ASSETS_DIR, dataDir});
        ASSERT_TRUE(game.start("Splash"));
        Autopilot& pilot = Autopilot::attach(game.world());
        const long frameLimit = game.framesFor(kGameTimeLimit) * 2;
        for (long i = 0; i < frameLimit && pilot.outcome() == Autopilot::Outcome::Playing; ++i)
            game.frame();
        ASSERT_EQ(pilot.outcome(), Autopilot::Outcome::Won) << pilot.report();
    }
    engine::input().reset();

    std::vector<std::uintmax_t> sizes;
    {
        const testsupport::TempDir watcherDir("replayproof-watcher");
        client::Game game({SCHOOLBUS_ASSETS_DIR, watcherDir});
        ASSERT_TRUE(game.start("MainMenu"));
        for (int level = 1; level <= GameManager::kLevelCount; ++level) {
            SCOPED_TRACE("level " + std::to_string(level));
            const std::filesystem::path file = ReplayRecorder::bestFile(folder, level);
            sizes.push_back(std::filesystem::file_size(file));
            replay::ReadResult read =
                replay::readFile(file, game::kVersion, game.recorder().scenesHash());
            ASSERT_TRUE(read.replay) << read.message;
            EXPECT_EQ(read.replay->level(), level);
            ASSERT_TRUE(game.playReplay(*read.replay));
            const replay::ReplayPlayer& player = *game.replayPlayer();
            while (!player.done()) game.frame();
            ASSERT_TRUE(player.reached()) << "the level was not won";
            EXPECT_EQ(player.reached()->frame, read.replay->finish.frame);
            EXPECT_EQ(player.reached()->coins, read.replay->finish.coins);
            EXPECT_EQ(player.reached()->timeMs, read.replay->finish.timeMs);
            EXPECT_EQ(player.reached()->sceneHash, read.replay->finish.sceneHash);
            game.stopReplay();
        }
    }
    std::sort(sizes.begin(), sizes.end());
    std::cout << "replay sizes: median " << (sizes[4] + sizes[5]) / 2 << " bytes, largest "
              << sizes.back() << " bytes" << std::endl;

    const testsupport::GameRun played = testsupport::runGame(
        {"--headless", "--data-dir", (dataDir / "cli").string(), "--replay",
         ReplayRecorder::bestFile(folder, 10).string()});
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_NE(played.out.find("\"same\":true"), std::string::npos) << played.out;

    const std::filesystem::path damaged = dataDir / "damaged.replay";
    std::filesystem::copy_file(ReplayRecorder::bestFile(folder, 10), damaged);
    std::fstream(damaged, std::ios::in | std::ios::out | std::ios::binary).seekp(60).put('\x7f');
    const testsupport::GameRun refused = testsupport::runGame(
        {"--headless", "--data-dir", (dataDir / "cli").string(), "--replay", damaged.string()});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("damaged.replay: it is damaged"), std::string::npos) << refused.err;

    engine::houseAdSettings() = fills;
    engine::log().setEcho(true);
}

}  // namespace
