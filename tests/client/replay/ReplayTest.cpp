// Recording and playing back in the running game: a won level is kept as its last run and, when
// it beats the kept best, as its best; played back it ends as it was recorded, on a store of its
// own; a level left unfinished keeps nothing.
//
// Level 10 is played throughout: the shortest drive, and one of those that bring a bus of their
// own.

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "GameKeys.h"
#include "GameSettings.h"
#include "GameVersion.h"
#include "client/autopilot/Autopilot.h"
#include "client/driver/Game.h"
#include "platform/core/SceneHash.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/Text.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayRecorder.h"
#include "support/RowName.h"
#include "support/TempDir.h"

namespace {

using replay::ReplayRecorder;

}  // namespace

namespace replay {
void PrintTo(const Finish& f, std::ostream* os) {
    *os << "frame " << f.frame << ", " << f.timeMs << " ms, " << f.coins << " coins, hash "
        << std::hex << f.sceneHash << std::dec;
}
}  // namespace replay

namespace {

using replay::ReplayRecorder;

constexpr int kLevel = 10;
constexpr long kFrameLimit = 60 * 120;

class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log().setEcho(false);
        engine::log().clear();
        engine::input().reset();
    }
    void TearDown() override {
        engine::input().reset();
        engine::log().setEcho(true);
    }
    std::filesystem::path folder() const { return dataDir_ / "replays"; }
    std::optional<replay::Replay> read(const std::filesystem::path& file) {
        return replay::readFile(file, game::kVersion, game_->recorder().scenesHash()).replay;
    }
    // Level 10 with level 9 won, played by the autopilot until it has been recorded.
    void playLevel() {
        game_.emplace(client::GameSettings{SCHOOLBUS_ASSETS_DIR, dataDir_});
        engine::prefs().setInt(keys::kSavedLevel, kLevel - 1);
        engine::prefs().setInt(keys::kLevel, kLevel);
        ASSERT_TRUE(game_->start("MainScene"));
        client::Autopilot::attach(game_->world());
        const auto before = std::filesystem::exists(ReplayRecorder::lastFile(folder(), kLevel))
                                ? std::filesystem::last_write_time(
                                      ReplayRecorder::lastFile(folder(), kLevel))
                                : std::filesystem::file_time_type::min();
        for (long i = 0; i < kFrameLimit; ++i) {
            game_->frame();
            if (engine::log().count("replay: level 10 recorded") > recordedLines_) break;
        }
        recordedLines_ = engine::log().count("replay: level 10 recorded");
        ASSERT_TRUE(std::filesystem::exists(ReplayRecorder::lastFile(folder(), kLevel)));
        EXPECT_GT(std::filesystem::last_write_time(ReplayRecorder::lastFile(folder(), kLevel)),
                  before);
        client::Autopilot::of(game_->world())->setEnabled(false);
    }

    testsupport::TempDir dataDir_{"replay"};
    std::optional<client::Game> game_;
    int recordedLines_ = 0;
};

TEST_F(ReplayTest, AWonLevelIsKeptAsItsBestAndLastRunAndPlaysBackOnAStoreOfItsOwn) {
    playLevel();
    const std::optional<replay::Replay> best = read(ReplayRecorder::bestFile(folder(), kLevel));
    const std::optional<replay::Replay> last = read(ReplayRecorder::lastFile(folder(), kLevel));
    ASSERT_TRUE(best && last);
    EXPECT_EQ(*best, *last);
    EXPECT_EQ(best->level(), kLevel);
    EXPECT_EQ(best->finish.timeMs, engine::prefs().getInt(keys::bestTimeKey(kLevel)));
    EXPECT_LT(std::filesystem::file_size(ReplayRecorder::bestFile(folder(), kLevel)), 8000u);

    // Watching changes nothing of the player's: it plays on the run's own keys.
    engine::prefs().setInt(keys::kTotalMoney, 5);
    ASSERT_TRUE(game_->playReplay(*best));
    const replay::ReplayPlayer& player = *game_->replayPlayer();
    EXPECT_EQ(engine::prefs().getInt(keys::kTotalMoney), best->key(keys::kTotalMoney));
    while (!player.done()) game_->frame();
    ASSERT_TRUE(player.reached());
    EXPECT_EQ(*player.reached(), best->finish);
    EXPECT_TRUE(player.matches());
    // A watched run is no run of the player's.
    for (int i = 0; i < 120; ++i) game_->frame();
    game_->stopReplay();
    EXPECT_EQ(engine::prefs().getInt(keys::kTotalMoney), 5);
    EXPECT_EQ(engine::log().count("replay: level 10 recorded"), 1);
}

TEST_F(ReplayTest, AJumpBackOrAheadLandsOnTheFrameAndPlaysOnToTheSameFinish) {
    playLevel();
    const replay::Replay best = *read(ReplayRecorder::bestFile(folder(), kLevel));
    ASSERT_TRUE(game_->playReplay(best));
    const std::uint32_t middle = best.finish.frame / 2;
    ASSERT_TRUE(game_->seekReplay(middle + 200));
    const std::uint64_t ahead = engine::sceneHash(game_->world());
    ASSERT_TRUE(game_->seekReplay(middle));  // back
    EXPECT_EQ(game_->replayPlayer()->framesPlayed(), middle);
    for (int i = 0; i < 200; ++i) game_->frame();
    EXPECT_EQ(engine::sceneHash(game_->world()), ahead);
    while (!game_->replayPlayer()->done()) game_->frame();
    EXPECT_TRUE(game_->replayPlayer()->matches());
    game_->stopReplay();
}

TEST_F(ReplayTest, WhileAReplayPlaysOnlyItsOwnClicksReachTheButtons) {
    playLevel();
    ASSERT_TRUE(game_->playReplay(*read(ReplayRecorder::bestFile(folder(), kLevel))));
    // Until the instruction panel's close button works: the replay's click on it comes later.
    engine::Ref<engine::Button> close;
    for (int i = 0; i < kFrameLimit && !close; ++i) {
        game_->frame();
        const engine::Ref<engine::SceneObject> o =
            engine::world().findPath("Panels/InstructionPanel/CloseButton");
        const engine::Ref<engine::Button> b =
            o ? o->getComponent<engine::Button>() : engine::Ref<engine::Button>{};
        if (b && b->acceptsClicks()) close = b;
    }
    ASSERT_TRUE(close);
    EXPECT_FALSE(close->click());
    game_->stopReplay();
}

struct BestCase {
    const char* name;
    int keptTimeMs;  // the kept best run's time, made up
    bool replaced;
};
void PrintTo(const BestCase& c, std::ostream* os) { *os << c.name; }

class KeptBest : public ReplayTest, public ::testing::WithParamInterface<BestCase> {};

TEST_P(KeptBest, IsReplacedOnlyByAFasterRun) {
    playLevel();
    replay::Replay kept = *read(ReplayRecorder::bestFile(folder(), kLevel));
    kept.finish.timeMs = GetParam().keptTimeMs;
    ASSERT_TRUE(replay::writeFile(ReplayRecorder::bestFile(folder(), kLevel), kept));
    playLevel();
    const replay::Replay best = *read(ReplayRecorder::bestFile(folder(), kLevel));
    const replay::Replay last = *read(ReplayRecorder::lastFile(folder(), kLevel));
    EXPECT_EQ(best == last, GetParam().replaced);
    EXPECT_EQ(best.finish.timeMs == GetParam().keptTimeMs, !GetParam().replaced);
}

const BestCase kBestCases[] = {
    {"Faster", 1, false},
    {"Slower", INT_MAX, true},
};
INSTANTIATE_TEST_SUITE_P(ReplayTest, KeptBest, ::testing::ValuesIn(kBestCases),
                         testsupport::RowName());

TEST_F(ReplayTest, ALevelLeftUnfinishedKeepsNothing) {
    game_.emplace(client::GameSettings{SCHOOLBUS_ASSETS_DIR, dataDir_});
    engine::prefs().setInt(keys::kSavedLevel, kLevel - 1);
    engine::prefs().setInt(keys::kLevel, kLevel);
    ASSERT_TRUE(game_->start("MainScene"));
    client::Autopilot::attach(game_->world());
    for (int i = 0; i < 600; ++i) game_->frame();
    game_->scenes().loadScene("MainMenu");
    for (int i = 0; i < 60; ++i) game_->frame();
    EXPECT_FALSE(std::filesystem::exists(folder()));
}

}  // namespace

namespace {

// Components of the object and everything under it.
std::vector<std::string> componentsBelow(const engine::SceneObject& o) {
    std::vector<std::string> types;
    for (const engine::Ref<engine::Component>& c : o.components())
        if (const engine::Component* p = c.tryGet()) types.push_back(p->type().name);
    for (const engine::Ref<engine::SceneObject>& child : o.children())
        if (const engine::SceneObject* c = child.tryGet())
            for (std::string& t : componentsBelow(*c)) types.push_back(std::move(t));
    return types;
}

TEST_F(ReplayTest, TheBestRunDrivesAsAGhostOfShapesAloneAndARunBesideItStillPlaysBack) {
    playLevel();
    // The next run of the level: the ghost drives from the start, the gap shows once moving.
    game_.emplace(client::GameSettings{SCHOOLBUS_ASSETS_DIR, dataDir_});
    engine::prefs().setInt(keys::kLevel, kLevel);
    ASSERT_TRUE(game_->start("MainScene"));
    client::Autopilot::attach(game_->world());
    bool gapShown = false;
    for (long i = 0; i < kFrameLimit; ++i) {
        game_->frame();
        const engine::Ref<engine::SceneObject> gap = game_->world().findPath("Hud/GhostGap");
        if (gap && gap->activeInHierarchy()) {
            gapShown = true;
            EXPECT_NE(gap->component<engine::Text>().textUtf8().find(" s"), std::string::npos);
        }
        if (engine::log().count("replay: level 10 recorded") > 1) break;
    }
    EXPECT_TRUE(gapShown);
    client::Autopilot::of(game_->world())->setEnabled(false);
    const engine::Ref<engine::SceneObject> ghost = game_->world().findPath("Ghost");
    ASSERT_TRUE(ghost);
    EXPECT_EQ(ghost->tag, engine::kDisplayOnlyTag);
    for (const std::string& type : componentsBelow(*ghost)) EXPECT_EQ(type, "MeshRenderer");
    // The ghost and its gap take no part in the run: it plays back without them, as recorded,
    // in the same world, where the ghost's parts were made and freed.
    const replay::Replay last = *read(ReplayRecorder::lastFile(folder(), kLevel));
    ASSERT_TRUE(game_->playReplay(last));
    while (!game_->replayPlayer()->done()) game_->frame();
    ASSERT_TRUE(game_->replayPlayer()->reached());
    EXPECT_EQ(*game_->replayPlayer()->reached(), last.finish);
    EXPECT_FALSE(game_->world().findPath("Ghost")) << "a watched run has no ghost";
    game_->stopReplay();
}

TEST_F(ReplayTest, TheSettingTurnsTheGhostOff) {
    playLevel();
    game_.emplace(client::GameSettings{SCHOOLBUS_ASSETS_DIR, dataDir_});
    engine::prefs().setInt(keys::kLevel, kLevel);
    settings::setGhostOn(false);
    ASSERT_TRUE(game_->start("MainScene"));
    for (int i = 0; i < 120; ++i) game_->frame();
    EXPECT_FALSE(game_->world().findPath("Ghost"));
}

}  // namespace
