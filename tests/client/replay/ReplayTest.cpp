// Recording and playing back in the running game: a won level is kept as its last run and, when
// it beats the kept best, as its best; played back it ends as it was recorded, on a store of its
// own; a level left unfinished keeps nothing.
//
// Level 10 is played throughout: the shortest drive, and one of those that bring a bus of their
// own.

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "GameKeys.h"
#include "GameSettings.h"
#include "GameVersion.h"
#include "client/autopilot/Autopilot.h"
#include "client/driver/Game.h"
#include "client/driver/Script.h"
#include "platform/app/App.h"
#include "platform/core/SceneHash.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/Text.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayRecorder.h"
#include "replay/ReplayTheatre.h"
#include "support/RowName.h"
#include "support/TempDir.h"

namespace {

using replay::ReplayRecorder;

}  // namespace

namespace replay {
// gtest finds this by argument-dependent lookup, so it has to stand in namespace replay beside
// Finish. Hex sticks to a stream, so it is set for the hash alone and put back to decimal for
// whatever is printed next.
void PrintTo(const Finish& f, std::ostream* os) {
    *os << "frame " << f.frame << ", " << f.timeMs << " ms, " << f.coins << " coins, hash "
        << std::hex << f.sceneHash << std::dec;
}
}  // namespace replay

namespace {

using replay::ReplayRecorder;

// The searched log lines and the Watch10 button spell the level out as 10, so a change here has to
// be made there too.
constexpr int kLevel = 10;
// 7200 frames, two minutes of play at 1/60 s each. It bounds the waiting loops, so a run that is
// never recorded fails a check instead of hanging the test.
constexpr long kFrameLimit = 60 * 120;

// Each test gets a data folder of its own, and the game in it can be replaced while the folder
// stays. That is how a second run in the same test meets the replays the first one left. The log
// and the input are reached through global functions and outlive a game, so SetUp resets them.
class ReplayTest : public ::testing::Test {
protected:
    // Clearing the log lets the count of recorded lines start at zero, in step with
    // recordedLines_.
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
    // The file is read against the version and the scenes hash of the running game, so game_ must
    // hold a game before this is called. The result is empty when the reader gives no replay.
    std::optional<replay::Replay> read(const std::filesystem::path& file) {
        return replay::readFile(file, game::kVersion, game_->recorder().scenesHash()).replay;
    }
    // Level 10 with level 9 won, played by the autopilot until it has been recorded.
    void playLevel() {
        // emplace destroys the game already held before it builds the next one, so two games never
        // share the folder at once.
        game_.emplace(client::GameSettings{SCHOOLBUS_ASSETS_DIR, dataDir_});
        // The keys are written after the game is built and before the scene starts, so MainScene
        // begins with them in place.
        engine::prefs().setInt(keys::kSavedLevel, kLevel - 1);
        engine::prefs().setInt(keys::kLevel, kLevel);
        ASSERT_TRUE(game_->start("MainScene"));
        client::Autopilot::attach(game_->world());
        // The time of an earlier last run, or the smallest time when there is none. A second call
        // in the same test can then tell a rewritten file from the one left by the first.
        const auto before = std::filesystem::exists(ReplayRecorder::lastFile(folder(), kLevel))
                                ? std::filesystem::last_write_time(
                                      ReplayRecorder::lastFile(folder(), kLevel))
                                : std::filesystem::file_time_type::min();
        // The log keeps growing through a test, so the loop waits for more recorded lines than the
        // previous call saw: more than 0 the first time, more than 1 the second.
        for (long i = 0; i < kFrameLimit; ++i) {
            game_->frame();
            if (engine::log().count("replay: level 10 recorded") > recordedLines_) break;
        }
        recordedLines_ = engine::log().count("replay: level 10 recorded");
        // The loop may also have ended at the frame limit. Existence settles that for a first run;
        // for a later one the newer write time does.
        ASSERT_TRUE(std::filesystem::exists(ReplayRecorder::lastFile(folder(), kLevel)));
        EXPECT_GT(std::filesystem::last_write_time(ReplayRecorder::lastFile(folder(), kLevel)),
                  before);
        // Later frames, those of a replay among them, must run without the autopilot driving.
        client::Autopilot::of(game_->world())->setEnabled(false);
    }

    // Declared before game_, so the folder is there when the game is built and is destroyed only
    // after it.
    testsupport::TempDir dataDir_{"replay"};
    std::optional<client::Game> game_;
    int recordedLines_ = 0;
};

// The first run in an empty folder has no best to beat, so both files must hold the same run. The
// test then watches it and checks that neither the player's money nor the count of recordings has
// changed.
TEST_F(ReplayTest, AWonLevelIsKeptAsItsBestAndLastRunAndPlaysBackOnAStoreOfItsOwn) {
    playLevel();
    const std::optional<replay::Replay> best = read(ReplayRecorder::bestFile(folder(), kLevel));
    const std::optional<replay::Replay> last = read(ReplayRecorder::lastFile(folder(), kLevel));
    ASSERT_TRUE(best && last);
    EXPECT_EQ(*best, *last);
    EXPECT_EQ(best->level(), kLevel);
    // The time inside the replay and the best time in the preferences are stored apart and have to
    // agree.
    EXPECT_EQ(best->finish.timeMs, engine::prefs().getInt(keys::bestTimeKey(kLevel)));
    EXPECT_LT(std::filesystem::file_size(ReplayRecorder::bestFile(folder(), kLevel)), 8000u);

    // Watching changes nothing of the player's: it plays on the run's own keys.
    engine::prefs().setInt(keys::kTotalMoney, 5);
    ASSERT_TRUE(game_->playReplay(*best));
    // The reference is used only while the replay is on, and not after stopReplay.
    const replay::ReplayPlayer& player = *game_->replayPlayer();
    // The player's money was just set to 5, yet the preferences now answer with the value the run
    // carries.
    EXPECT_EQ(engine::prefs().getInt(keys::kTotalMoney), best->key(keys::kTotalMoney));
    while (!player.done()) game_->frame();
    // reached() is optional, so it is checked before the finish is taken out of it.
    ASSERT_TRUE(player.reached());
    EXPECT_EQ(*player.reached(), best->finish);
    EXPECT_TRUE(player.matches());
    // A watched run is no run of the player's.
    for (int i = 0; i < 120; ++i) game_->frame();
    // The 120 frames run past the finish give a wrongly started recording time to show up before
    // the replay is stopped.
    game_->stopReplay();
    EXPECT_EQ(engine::prefs().getInt(keys::kTotalMoney), 5);
    // The single line comes from playLevel; a second would mean that the watched run was recorded.
    EXPECT_EQ(engine::log().count("replay: level 10 recorded"), 1);
}

// The same frame is reached in two ways and the scene hashes are compared. With a finish at frame
// 3000, the replay jumps to 1700 and is hashed, goes back to 1500 and plays 200 frames, which must
// give the same hash at 1700.
TEST_F(ReplayTest, AJumpBackOrAheadLandsOnTheFrameAndPlaysOnToTheSameFinish) {
    playLevel();
    const replay::Replay best = *read(ReplayRecorder::bestFile(folder(), kLevel));
    ASSERT_TRUE(game_->playReplay(best));
    // The run must be longer than about 400 frames, or middle + 200 would lie past its finish.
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
    // The button is looked up afresh on each frame, since the panel or its component may not be
    // there yet. The loop ends as soon as one is found that accepts clicks.
    for (int i = 0; i < kFrameLimit && !close; ++i) {
        game_->frame();
        const engine::Ref<engine::SceneObject> o =
            engine::world().findPath("Panels/InstructionPanel/CloseButton");
        const engine::Ref<engine::Button> b =
            o ? o->getComponent<engine::Button>() : engine::Ref<engine::Button>{};
        // Waiting for this makes the refusal below mean something: the button itself is ready, so
        // click() returns false because of the replay.
        if (b && b->acceptsClicks()) close = b;
    }
    ASSERT_TRUE(close);
    EXPECT_FALSE(close->click());
    game_->stopReplay();
}

struct BestCase {
    const char* name;
    int keptTimeMs;  // the kept best run's time, made up
    // Whether the second, real run is expected to take the kept one's place.
    bool replaced;
};
void PrintTo(const BestCase& c, std::ostream* os) { *os << c.name; }

// ReplayTest is already a gtest fixture, so only the parameter interface is added to it.
class KeptBest : public ReplayTest, public ::testing::WithParamInterface<BestCase> {};

// A first run leaves a real best file, whose time is then overwritten with the row's. Both rows
// leave the best time in the preferences alone, so their different outcomes have to come from the
// time in the file.
TEST_P(KeptBest, IsReplacedOnlyByAFasterRun) {
    playLevel();
    replay::Replay kept = *read(ReplayRecorder::bestFile(folder(), kLevel));
    kept.finish.timeMs = GetParam().keptTimeMs;
    ASSERT_TRUE(replay::writeFile(ReplayRecorder::bestFile(folder(), kLevel), kept));
    playLevel();
    const replay::Replay best = *read(ReplayRecorder::bestFile(folder(), kLevel));
    const replay::Replay last = *read(ReplayRecorder::lastFile(folder(), kLevel));
    // A replaced best is the same run as the last one. A best that was kept differs from it at
    // least in its made-up time.
    EXPECT_EQ(best == last, GetParam().replaced);
    EXPECT_EQ(best.finish.timeMs == GetParam().keptTimeMs, !GetParam().replaced);
}

// The names describe the kept run. No real run beats 1 ms, so that one stays; a real run beats
// INT_MAX, so that one goes.
const BestCase kBestCases[] = {
    {"Faster", 1, false},
    {"Slower", INT_MAX, true},
};
INSTANTIATE_TEST_SUITE_P(ReplayTest, KeptBest, ::testing::ValuesIn(kBestCases),
                         testsupport::RowName());

// The start is written out here because playLevel returns only after a win or the frame limit. Ten
// seconds into the level the menu is loaded, and not even the replays folder may have been
// created.
TEST_F(ReplayTest, ALevelLeftUnfinishedKeepsNothing) {
    game_.emplace(client::GameSettings{SCHOOLBUS_ASSETS_DIR, dataDir_});
    engine::prefs().setInt(keys::kSavedLevel, kLevel - 1);
    engine::prefs().setInt(keys::kLevel, kLevel);
    ASSERT_TRUE(game_->start("MainScene"));
    client::Autopilot::attach(game_->world());
    for (int i = 0; i < 600; ++i) game_->frame();
    game_->scenes().loadScene("MainMenu");
    // One more second of frames lets the scene change happen, along with anything that might be
    // written on the way out.
    for (int i = 0; i < 60; ++i) game_->frame();
    EXPECT_FALSE(std::filesystem::exists(folder()));
}

}  // namespace

namespace {

// Components of the object and everything under it.
std::vector<std::string> componentsBelow(const engine::SceneObject& o) {
    // Collects type names depth first, the object's own before its children's, and skips
    // references that no longer lead to anything.
    std::vector<std::string> types;
    for (const engine::Ref<engine::Component>& c : o.components())
        if (const engine::Component* p = c.tryGet()) types.push_back(p->type().name);
    for (const engine::Ref<engine::SceneObject>& child : o.children())
        if (const engine::SceneObject* c = child.tryGet())
            for (std::string& t : componentsBelow(*c)) types.push_back(std::move(t));
    return types;
}

// The first run becomes the best and drives as the ghost in a second game on the same folder. The
// second run is then replayed with no ghost present; reaching the same finish shows that the ghost
// had no effect on it.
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
        // The gap is looked up on each frame because it shows only part of the time, and its text
        // is checked whenever it is visible.
        const engine::Ref<engine::SceneObject> gap = game_->world().findPath("Hud/GhostGap");
        if (gap && gap->activeInHierarchy()) {
            gapShown = true;
            EXPECT_NE(gap->component<engine::Text>().textUtf8().find(" s"), std::string::npos);
        }
        // playLevel logged the first recording and the log was not cleared, so the second line
        // marks the end of this run.
        if (engine::log().count("replay: level 10 recorded") > 1) break;
    }
    // Without this, a gap that never appeared would skip the text checks and still pass.
    EXPECT_TRUE(gapShown);
    client::Autopilot::of(game_->world())->setEnabled(false);
    const engine::Ref<engine::SceneObject> ghost = game_->world().findPath("Ghost");
    ASSERT_TRUE(ghost);
    EXPECT_EQ(ghost->tag, engine::kDisplayOnlyTag);
    // Anything but a mesh renderer, such as a collider or a script, could act on the world and
    // change the run.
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

// The first run leaves a best that could drive as a ghost, so its absence can be put down to the
// setting, which is switched off before the scene starts.
TEST_F(ReplayTest, TheSettingTurnsTheGhostOff) {
    playLevel();
    game_.emplace(client::GameSettings{SCHOOLBUS_ASSETS_DIR, dataDir_});
    engine::prefs().setInt(keys::kLevel, kLevel);
    settings::setGhostOn(false);
    ASSERT_TRUE(game_->start("MainScene"));
    for (int i = 0; i < 120; ++i) game_->frame();
    EXPECT_FALSE(game_->world().findPath("Ghost"));
}

// Watching from the best times, with the on-screen controls a touch or a mouse reaches, as a
// script clicks them; each step of `lines` must pass.
class Watching : public ReplayTest {
protected:
    // Each call makes a new runner on the same game, so a replay opened by one script is still on
    // in the next.
    void run(const std::string& lines) {
        std::istringstream script(lines);
        std::ostringstream out, err;
        ASSERT_EQ(client::ScriptRunner(*game_, out, err).run(script), client::kExitOk) << err.str();
    }
    // Valid only while a replay is on, since it goes straight through replayPlayer().
    std::uint32_t at() { return game_->replayPlayer()->framesPlayed(); }
};

// One show is followed through all its buttons. Frame counts are compared between scripts, which
// works because the clicks and checks play no frame themselves.
TEST_F(Watching, ScoresWatchTheBestRunWithPauseSpeedsJumpsAndBackToTheScores) {
    playLevel();
    engine::prefs().setInt(keys::kTotalMoney, 77);
    // Only level 10 has been played, so its watch button works and level 9's does not.
    run("load MainMenu\nuntil-active *MainMenu:MainMenu.playButton 10\n"
        "click MainCanvas/Buttons/Scores\n"
        "assert MainCanvas/ScoresPopup/Window/Watch10 Button.interactable true\n"
        "assert MainCanvas/ScoresPopup/Window/Watch9 Button.interactable false\n"
        "click MainCanvas/ScoresPopup/Window/Watch10\nframes 1\n"
        "assert-active WatchCanvas/Bar true\nassert RccCanvas CanvasGroup.alpha 0\n");
    ASSERT_TRUE(game_->replayPlayer());
    EXPECT_EQ(engine::prefs().getInt(keys::kTotalMoney), game_->replayPlayer()->replay().key(keys::kTotalMoney))
        << "the show plays on the run's own keys";

    const std::uint32_t start = at();
    run("click WatchCanvas/Bar/Pause\nframes 30\nassert-text WatchCanvas/Bar/Pause/Label >\n");
    EXPECT_EQ(at(), start) << "a paused show runs no frame";
    // The first click ends the pause. The speed button then goes from 1x to 2x to 4x, and a
    // further click brings it back to 1x.
    run("click WatchCanvas/Bar/Pause\nclick WatchCanvas/Bar/Speed\n"
        "assert-text WatchCanvas/Bar/Speed/Label 2x\nclick WatchCanvas/Bar/Speed\n"
        "assert-text WatchCanvas/Bar/Speed/Label 4x\nframes 10\n");
    EXPECT_EQ(at(), start + 40) << "at 4x each frame of the loop plays four";
    run("click WatchCanvas/Bar/Speed\nassert-text WatchCanvas/Bar/Speed/Label 1x\n"
        "click WatchCanvas/Bar/Ahead10\nframes 1\n");
    EXPECT_EQ(at(), start + 40 + 600 + 1) << "+10 s is 600 frames of 1/60 s";
    // Two jumps take off 1200 frames, more than have been played, so the replay lands on frame 1
    // and the one frame run afterwards makes it 2.
    run("click WatchCanvas/Bar/Back10\nclick WatchCanvas/Bar/Back10\nframes 1\n");
    EXPECT_EQ(at(), 1u + 1u) << "a jump back stops at the start";

    // 77 was the player's money before the show and must be back once it is left.
    run("click WatchCanvas/Bar/Back\nframes 1\nassert-scene MainMenu\n"
        "assert-active MainCanvas/ScoresPopup true\nassert-pref TotalMoney 77\n");
    EXPECT_FALSE(game_->replayPlayer());
}

// Saving is checked by reading the export back and comparing it with the best run. The same run is
// then damaged to check the refusal.
TEST_F(Watching, SaveExportsTheRunIntoTheDataFoldersExportsAndADamagedFileIsRefusedOnScreen) {
    playLevel();
    const std::filesystem::path best = ReplayRecorder::bestFile(folder(), kLevel);
    ASSERT_TRUE(game_->playReplay(*read(best)));
    run("frames 1\nclick WatchCanvas/Bar/Save\n");
    // A copy, so the name and the bytes made from it below do not depend on the player.
    const replay::Replay watched = game_->replayPlayer()->replay();
    const std::filesystem::path saved = dataDir_ / "exports" / replay::exportName(watched);
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_EQ(read(saved), read(best));
    ASSERT_FALSE(engine::app().notices().empty());
    EXPECT_EQ(engine::app().notices().back(), "Saved as " + saved.string())
        << "the player is told where to find it";

    // A file with a byte changed, dropped on the window or named with --replay, is refused with
    // the reader's reason, and the show under way goes on.
    std::string bytes = replay::encode(watched);
    // Flips a single bit in the middle and leaves the length alone, so the damage can be told only
    // from the content.
    bytes[bytes.size() / 2] ^= 0x20;
    const std::filesystem::path damaged = dataDir_ / "damaged.replay";
    // The unnamed stream is closed at the end of this statement, so the file is complete before it
    // is opened for watching.
    std::ofstream(damaged, std::ios::binary) << bytes;
    EXPECT_FALSE(game_->theatre().watchFile(damaged));
    EXPECT_NE(engine::app().notices().back().find("damaged"), std::string::npos)
        << engine::app().notices().back();
    // The second argument is the name the notice gives to the source of the bytes.
    EXPECT_FALSE(game_->theatre().watchBytes("not a replay", "the link"));
    EXPECT_NE(engine::app().notices().back().find("Cannot play the link: "), std::string::npos);
    EXPECT_TRUE(game_->replayPlayer());
}

}  // namespace
