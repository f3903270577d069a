// The game scene headless, as the phone runs it without its drawing: the load of the scene at
// level 1 with its navigation mesh, and its frames while the bus drives level 1, with the street
// life the player can choose (none, light, busy).
//
// The drive is the autopilot's: a first run lets it play level 1 and records its driving input
// frame by frame; the timed run replays that input without the autopilot, so that the frames
// measure the game and not the player. Headless runs are deterministic, so the replay drives
// the same route (the bench checks that the bus ends where it ended the first time).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "GameKeys.h"
#include "ScratchDir.h"
#include "client/autopilot/Autopilot.h"
#include "client/driver/Game.h"
#include "level/GameManager.h"
#include "platform/ads/HouseAds.h"
#include "platform/content/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/nav/RecastNavigation.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/Button.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// 40 s of level 1: the drive to the bus stop, the children walking to the bus, and on to the
// school.
constexpr int kFrames = 2400;

// A game about to load the game scene at level 1, from a store that has seen no level won, with
// street life at `density` (settings.streetLife).
struct LevelOneGame {
    bool quiet = (engine::log().setEcho(false), true);
    // No full-screen ad over the level: nobody would close it in the timed run.
    engine::HouseAdSettings fills = std::exchange(engine::houseAdSettings(), engine::noAdFills());
    ScratchDir data{"game-bench"};
    client::Game game;

    // On a data folder of its own, or on `dataDir` when given (to find what an earlier game
    // kept there).
    explicit LevelOneGame(int density = 1, const fs::path& dataDir = {})
        : game{{SCHOOLBUS_ASSETS_DIR, dataDir.empty() ? data.dir() : dataDir}} {
        engine::input().reset();
        engine::prefs().setInt("SavedLevel", 0);
        engine::prefs().setInt("Level", 1);
        engine::prefs().setInt(keys::kStreetLife, density);
    }
    ~LevelOneGame() {
        engine::houseAdSettings() = fills;
        engine::log().setEcho(true);
    }

    // Closes the level's instructions once they are up, as a player does; true when it did.
    bool closeInstructions() {
        const engine::Ref<engine::SceneObject> close =
            game.world().findPath("Panels/InstructionPanel/CloseButton");
        return close && close->activeInHierarchy() &&
               close->getComponent<engine::Button>()->click();
    }
    engine::Vec3 busPosition() {
        const engine::Ref<engine::SceneObject> bus = game.world().findPath("Buses/Bus0");
        return bus ? bus->position() : engine::Vec3{};
    }
};

// What the autopilot did in each frame of level 1, from the frame after the instructions closed.
struct Drive {
    std::vector<engine::DrivingAxes> axes;  // the input after each frame, read by the next
    engine::Vec3 busEnd;
};

Drive recordDrive(int density) {
    Drive d;
    {
        LevelOneGame g(density);
        g.game.start("MainScene");
        client::Autopilot& pilot = client::Autopilot::attach(g.game.world());
        pilot.setEnabled(false);
        for (int i = 0; i < kFrames; ++i) {
            g.game.frame();
            if (!pilot.enabled() && g.closeInstructions()) pilot.setEnabled(true);
            d.axes.push_back(engine::input().driving());
        }
        d.busEnd = g.busPosition();
    }
    engine::input().reset();
    return d;
}

// The drive of each density, recorded once.
const Drive& autopilotDrive(int density) {
    static std::array<Drive, 3> drives;
    static std::array<bool, 3> recorded{};
    const auto i = static_cast<std::size_t>(std::clamp(density, 0, 2));
    if (!recorded[i]) {
        drives[i] = recordDrive(density);
        recorded[i] = true;
    }
    return drives[i];
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Argument: the street life's density (0 none, 1 light, 2 busy). Frames of level 1 replaying the
// autopilot's drive. The time is the median of the frames in which the bus is driven (throttle
// held); the counters add the median of all frames and the worst frame after the first (the first
// runs every start hook of the scene).
void BM_GameSceneFrameLevel1(benchmark::State& state) {
    const int density = static_cast<int>(state.range(0));
    const Drive& drive = autopilotDrive(density);
    for (auto _ : state) {
        LevelOneGame g(density);
        g.game.start("MainScene");
        std::vector<double> driving, all;
        double worst = 0;
        int worstFrame = 0;
        bool closed = false;
        for (int i = 0; i < kFrames; ++i) {
            const auto start = Clock::now();
            g.game.frame();
            const double us =
                std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            if (!closed) closed = g.closeInstructions();
            engine::input().setDriving(drive.axes[static_cast<std::size_t>(i)]);
            if (i == 0) continue;
            all.push_back(us);
            if (i > 0 && drive.axes[static_cast<std::size_t>(i) - 1].throttle > 0)
                driving.push_back(us);
            if (us > worst) {
                worst = us;
                worstFrame = i;
            }
        }
        if (distance(g.busPosition(), drive.busEnd) > 0.01f) {
            state.SkipWithError("the replayed drive left the autopilot's route");
            break;
        }
        state.SetIterationTime(median(driving) / 1e6);
        state.counters["driving_median_us"] = median(driving);
        state.counters["all_median_us"] = median(all);
        state.counters["worst_us"] = worst;
        state.counters["worst_frame"] = worstFrame;
        state.counters["driving_frames"] = static_cast<double>(driving.size());
        engine::input().reset();
    }
}
BENCHMARK(BM_GameSceneFrameLevel1)
    ->ArgName("street_life")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The load of the game scene at level 1 on a fresh game: read, parse, validate and build, then
// its navigation mesh, which the walkers of the level need. The time is the two together; the
// counters split them, and add the first frame (every start hook, the physics bodies built).
// Argument: whether the data folder holds the mesh an earlier game built (warm), or is new (cold:
// the mesh is built, and kept).
void BM_GameSceneLoad(benchmark::State& state) {
    const bool warm = state.range(0) != 0;
    const ScratchDir kept("game-bench-kept");
    if (warm) {
        LevelOneGame first(1, kept.dir());
        first.game.start("MainScene");
        first.game.frame();  // the mesh is built by the end of the frame
    }
    std::vector<double> loads, meshes, firsts;
    for (auto _ : state) {
        state.PauseTiming();
        {
            LevelOneGame g(1, warm ? kept.dir() : fs::path{});
            auto& nav = *g.game.world().service<engine::RecastNavigation>();
            state.ResumeTiming();
            const auto start = Clock::now();
            if (!g.game.start("MainScene")) state.SkipWithError("the game scene did not load");
            const auto loaded = Clock::now();
            benchmark::DoNotOptimize(nav.mesh().polygonCount());
            const auto meshed = Clock::now();
            state.PauseTiming();
            g.game.frame();
            const auto first = Clock::now();
            using Ms = std::chrono::duration<double, std::milli>;
            loads.push_back(Ms(loaded - start).count());
            meshes.push_back(Ms(meshed - loaded).count());
            firsts.push_back(Ms(first - meshed).count());
        }
        state.ResumeTiming();
    }
    state.counters["scene_median_ms"] = median(loads);
    state.counters["navmesh_median_ms"] = median(meshes);
    state.counters["first_frame_median_ms"] = median(firsts);
}
BENCHMARK(BM_GameSceneLoad)
    ->ArgName("warm_cache")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// The game scene's file alone, as every load and the content check take it: read, parse and
// resolve, nothing built.
void BM_GameSceneFile(benchmark::State& state) {
    LevelOneGame g;  // the game's component types registered
    const fs::path file = fs::path(SCHOOLBUS_ASSETS_DIR) / "scenes" / "MainScene.json";
    for (auto _ : state) {
        std::vector<engine::SceneError> errors = engine::SceneManager::validateFile(file);
        if (!errors.empty()) state.SkipWithError(errors.front().text().c_str());
        benchmark::DoNotOptimize(errors);
    }
}
BENCHMARK(BM_GameSceneFile)->Unit(benchmark::kMicrosecond);

}  // namespace
