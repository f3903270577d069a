#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "GameKeys.h"
#include "ScratchDir.h"
#include "client/autopilot/Autopilot.h"
#include "client/driver/Game.h"
#include "platform/ads/HouseAds.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/Button.h"

namespace {

namespace fs = std::filesystem;

// A durable write of a setting, as when the player changes an option or finishes a route. Each
// of kWrites writes is timed on its own; the time column is their median, and the slow tail (the
// write-ahead log being folded back into the file now and then) is the p99 counter.
constexpr int kWrites = 2000;

void BM_PrefsSetInt(benchmark::State& state) {
    const fs::path dataDir =
        fs::temp_directory_path() / ("schoolbus-prefs-bench-" + std::to_string(getpid()));
    fs::remove_all(dataDir);
    {
        auto store = engine::PrefStore::open(dataDir);
        if (!store->isPersistent()) state.SkipWithError("no prefs file could be opened");
        std::vector<std::string> keys;
        for (int i = 0; i < 64; ++i) keys.push_back("route" + std::to_string(i) + ".best");
        for (auto _ : state) {
            std::vector<double> micros;
            for (int value = 0; value < kWrites; ++value) {
                const auto start = std::chrono::steady_clock::now();
                store->setInt(keys[static_cast<std::size_t>(value) % keys.size()], value);
                micros.push_back(std::chrono::duration<double, std::micro>(
                                     std::chrono::steady_clock::now() - start)
                                     .count());
            }
            std::sort(micros.begin(), micros.end());
            state.SetIterationTime(micros[micros.size() / 2] / 1e6);
            state.counters["median_us"] = micros[micros.size() / 2];
            state.counters["p99_us"] = micros[micros.size() * 99 / 100];
        }
    }
    fs::remove_all(dataDir);
}
BENCHMARK(BM_PrefsSetInt)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A read, served from the copy in memory.
void BM_PrefsGetInt(benchmark::State& state) {
    auto store = engine::PrefStore::inMemory();
    for (int i = 0; i < 64; ++i) store->setInt("route" + std::to_string(i) + ".best", i);
    for (auto _ : state) benchmark::DoNotOptimize(store->getInt("route42.best"));
}
BENCHMARK(BM_PrefsGetInt);

using Clock = std::chrono::steady_clock;

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Another program holding the save file, in a process of its own, until release(): either its
// write lock (a long write) or the whole file (as while it recovers the file after a crash).
class OtherHolder {
public:
    OtherHolder(const fs::path& file, bool whole) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(go_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(go_[1]);
            sqlite3* db = nullptr;
            sqlite3_open(file.c_str(), &db);
            const char* hold =
                whole ? "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE";
            const char held = sqlite3_exec(db, hold, nullptr, nullptr, nullptr) == SQLITE_OK;
            if (write(ready[1], &held, 1) != 1) _exit(2);
            char done = 0;
            if (read(go_[0], &done, 1) < 0) _exit(2);  // until the bench closes the pipe
            sqlite3_close(db);
            _exit(0);
        }
        close(ready[1]);
        close(go_[0]);
        char held = 0;
        held_ = pid_ > 0 && read(ready[0], &held, 1) == 1 && held == 1;
        close(ready[0]);
    }
    ~OtherHolder() { release(); }
    OtherHolder(const OtherHolder&) = delete;
    OtherHolder& operator=(const OtherHolder&) = delete;

    bool held() const { return held_; }
    void release() {
        if (pid_ <= 0) return;
        close(go_[1]);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int go_[2] = {-1, -1};
    bool held_ = false;
};

// Argument: 0 another program holds the write lock, 1 the whole file. Frames of 1/60 s in which
// the game writes a setting every tenth frame while the file is held for 300 frames, then free
// for 300. The time is the worst frame while it is held; the counters add the worst frame once it
// is free (a durable write, with the reopening and check of the file), the opening of the store
// (the game's start) and the median frame, and whether every change reached the file.
void BM_PrefsFramesWhileTheSaveIsHeld(benchmark::State& state) {
    const bool whole = state.range(0) == 1;
    engine::log().setEcho(false);
    for (auto _ : state) {
        const ScratchDir data{"prefs-held-bench"};
        engine::PrefStore::open(data.dir())->setInt("TotalMoney", 1200);
        OtherHolder other(data.dir() / "prefs.sqlite3", whole);
        if (!other.held()) {
            state.SkipWithError("the other program could not take the file");
            break;
        }
        const auto opening = Clock::now();
        auto store = engine::PrefStore::open(data.dir());
        const double openMs = millisSince(opening);
        std::vector<double> frames;
        double worstHeld = 0;
        double worstFree = 0;
        for (int frame = 0; frame < 600; ++frame) {
            if (frame == 300) other.release();
            const auto start = Clock::now();
            if (frame % 10 == 0) store->setInt("settings.musicVolume", frame);
            store->tick(1.0 / 60);
            const double ms = millisSince(start);
            (frame < 300 ? worstHeld : worstFree) =
                std::max(frame < 300 ? worstHeld : worstFree, ms);
            frames.push_back(ms);
        }
        const bool saved = store->isSaving() && store->getInt("settings.musicVolume") == 590;
        std::sort(frames.begin(), frames.end());
        state.SetIterationTime(worstHeld / 1e3);
        state.counters["worst_held_ms"] = worstHeld;
        state.counters["worst_free_ms"] = worstFree;
        state.counters["median_frame_us"] = frames[frames.size() / 2] * 1e3;
        state.counters["open_ms"] = openMs;
        state.counters["saved_once_free"] = saved ? 1 : 0;
    }
    engine::log().setEcho(true);
}
BENCHMARK(BM_PrefsFramesWhileTheSaveIsHeld)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Argument: 1 another program holds the whole save file from before the game starts until after
// the win, 0 nobody does (the same run for comparison). The autopilot wins level 1. The time is the
// worst frame of the run; the counters add the game's start, the frame of the win (coins, the level
// unlocked and the best time written) and whether the win reached the file once it was free.
void BM_WinLevelOneWhileTheSaveIsHeld(benchmark::State& state) {
    engine::log().setEcho(false);
    const engine::HouseAdSettings fills =
        std::exchange(engine::houseAdSettings(), engine::noAdFills());
    for (auto _ : state) {
        const ScratchDir data{"prefs-win-bench"};
        {
            auto store = engine::PrefStore::open(data.dir());
            store->setInt(keys::kSavedLevel, 0);
            store->setInt(keys::kLevel, 1);
            store->setInt(keys::kStreetLife, 1);
        }
        std::optional<OtherHolder> other;
        if (state.range(0) == 1) other.emplace(data.dir() / "prefs.sqlite3", true);
        if (other && !other->held()) {
            state.SkipWithError("the other program could not take the file");
            break;
        }
        engine::input().reset();
        const auto starting = Clock::now();
        client::Game game{{SCHOOLBUS_ASSETS_DIR, data.dir()}};
        game.start("MainScene");
        const double startMs = millisSince(starting);
        client::Autopilot& pilot = client::Autopilot::attach(game.world());
        pilot.setEnabled(false);
        double worst = 0;
        double winFrame = 0;
        int frame = 0;
        for (; frame < 12000 && engine::prefs().getInt(keys::kSavedLevel) < 1; ++frame) {
            const auto start = Clock::now();
            game.frame();
            const double ms = millisSince(start);
            worst = std::max(worst, frame > 0 ? ms : 0.0);  // the first runs every start hook
            winFrame = ms;
            if (!pilot.enabled()) {
                const engine::Ref<engine::SceneObject> close =
                    game.world().findPath("Panels/InstructionPanel/CloseButton");
                if (close && close->activeInHierarchy() &&
                    close->getComponent<engine::Button>()->click())
                    pilot.setEnabled(true);
            }
        }
        const bool won = engine::prefs().getInt(keys::kSavedLevel) >= 1;
        other.reset();
        for (int i = 0; i < 60; ++i) game.frame();
        const bool saved = engine::prefs().isSaving();
        if (!won) {
            state.SkipWithError("the autopilot did not win level 1");
            break;
        }
        state.SetIterationTime(worst / 1e3);
        state.counters["worst_frame_ms"] = worst;
        state.counters["win_frame_ms"] = winFrame;
        state.counters["start_ms"] = startMs;
        state.counters["frames"] = frame;
        state.counters["saved_once_free"] = saved ? 1 : 0;
        engine::input().reset();
    }
    engine::houseAdSettings() = fills;
    engine::log().setEcho(true);
}
BENCHMARK(BM_WinLevelOneWhileTheSaveIsHeld)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
