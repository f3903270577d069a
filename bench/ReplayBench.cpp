// The replay figures: what recording costs a frame (the recorder's work around each frame of a
// level being played), and how long the watcher's jump to the middle of a level's replay takes
// (the level played again headless from its start).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <utility>

#include "GameVersion.h"
#include "ScratchDir.h"
#include "client/autopilot/Autopilot.h"
#include "client/driver/Game.h"
#include "platform/ads/HouseAds.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefStore.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayRecorder.h"

namespace {

// Level 1 played by the autopilot until it is won and recorded.
struct RecordedLevelOne {
    bool quiet = (engine::log().setEcho(false), true);
    engine::HouseAdSettings fills = std::exchange(engine::houseAdSettings(), engine::noAdFills());
    ScratchDir data{"replay-bench"};
    client::Game game{{SCHOOLBUS_ASSETS_DIR, data.dir()}};
    std::filesystem::path best = replay::ReplayRecorder::bestFile(data.dir() / "replays", 1);

    RecordedLevelOne() {
        engine::input().reset();
        engine::prefs().setInt("Level", 1);
        game.start("MainScene");
        client::Autopilot::attach(game.world());
        for (int i = 0; i < 60 * 300 && !std::filesystem::exists(best); ++i) game.frame();
        client::Autopilot::of(game.world())->setEnabled(false);
    }
    ~RecordedLevelOne() {
        engine::houseAdSettings() = fills;
        engine::input().reset();
    }
};

// The recorder around one frame, without the frame: a level under way, driven.
void BM_RecordingCostPerFrame(benchmark::State& state) {
    ScratchDir data{"replay-bench-record"};
    engine::log().setEcho(false);
    client::Game game{{SCHOOLBUS_ASSETS_DIR, data.dir()}};
    engine::prefs().setInt("Level", 1);
    game.start("MainScene");
    for (int i = 0; i < 30; ++i) game.frame();  // the run has started
    engine::input().setDriving({1, 0, 0.25f});
    replay::ReplayRecorder& recorder = game.recorder();
    for (auto _ : state) {
        recorder.beforeFrame();
        recorder.afterFrame();
    }
    engine::input().reset();
}
// Fewer iterations than a replay holds frames, so that every one of them is recorded.
BENCHMARK(BM_RecordingCostPerFrame)->Iterations(200000);

void BM_JumpToTheMiddleOfLevelOne(benchmark::State& state) {
    RecordedLevelOne level;
    const replay::ReadResult read = replay::readFile(level.best, game::kVersion,
                                                     level.game.recorder().scenesHash());
    if (!read.replay) {
        state.SkipWithError("level 1 was not recorded");
        return;
    }
    const std::uint32_t middle = read.replay->finish.frame / 2;
    level.game.playReplay(*read.replay);
    for (auto _ : state) level.game.seekReplay(middle);
    state.counters["frames"] = middle;
    level.game.stopReplay();
}
BENCHMARK(BM_JumpToTheMiddleOfLevelOne)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
