// The desktop client's figures, measured by running the game binary in a window on a virtual
// display (Xvfb, drawn by Mesa's software rasteriser) at 1280 x 720: the median and 95th
// percentile of the frame time while the bus drives through a city of a few thousand
// primitives and through the game scene at level 1 (also with busy street life against none, and
// with the sun's shadows and smoothed edges against neither),
// the time from starting the client to its first drawn frame, and the client's peak memory. The
// frame times are the benchmarks' times; the rest are counters.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ScratchDir.h"
#include "render/VirtualDisplay.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr int kFrames = 600;

struct Figures {
    double medianMs = 0, p95Ms = 0, firstFrameMs = 0, peakMb = 0;
    long primitives = 0;
    std::string error;
};

rendertest::VirtualDisplay& display() {
    static rendertest::VirtualDisplay d("1280x720x24");
    return d;
}

// Runs the client with `args` and reads back what it measured of itself.
Figures measure(std::vector<std::string> args, const std::string& script,
                std::map<std::string, std::string> env = {}) {
    Figures f;
    if (!display().running()) {
        f.error = "no virtual display: " + display().error();
        return f;
    }
    ScratchDir scratch{"render-bench"};
    const fs::path stats = scratch.dir() / "stats.json",
                   scriptFile = scratch.dir() / "bench.script";
    std::ofstream(scriptFile) << script;
    args.insert(args.end(), {"--data-dir", (scratch.dir() / "data").string(), "--script",
                             scriptFile.string(), "--frame-stats", stats.string()});
    const auto start = std::chrono::steady_clock::now();
    env.insert({{"DISPLAY", display().display()},
                {"WAYLAND_DISPLAY", ""},
                {"SDL_AUDIODRIVER", "dummy"},
                {"LIBGL_ALWAYS_SOFTWARE", "1"}});
    const rendertest::Outcome o = rendertest::run(SCHOOLBUS_BINARY, args, env, scratch.dir());
    if (o.status != 0) {
        f.error = "the client ended with status " + std::to_string(o.status) + ": " + o.err;
        return f;
    }
    const json j = json::parse(rendertest::slurp(stats));
    f.medianMs = j["medianMs"];
    f.p95Ms = j["p95Ms"];
    f.peakMb = j["peakMemoryKb"].get<double>() / 1024;
    f.primitives = j["primitives"];
    const auto first = std::chrono::nanoseconds(j["firstFrameSteadyNs"].get<long long>());
    f.firstFrameMs =
        std::chrono::duration<double, std::milli>(first - start.time_since_epoch()).count();
    return f;
}

// The render tests' street, its houses and trees repeated over a 12 x 13 grid of blocks on both
// sides of a long road: about 3100 primitives.
fs::path writeCity(const fs::path& assets) {
    std::ifstream in(fs::path(SCHOOLBUS_RENDER_FIXTURES) / "scenes" / "Street.json");
    json scene = json::parse(in, nullptr, true, true);
    json objects = json::array();
    for (const json& o : scene["objects"])
        if (o["name"] != "Houses" && o["name"] != "Trees") objects.push_back(o);
    json blocks = json::array();
    int n = 0;
    for (int bx = -6; bx <= 6; ++bx)
        for (int bz = -6; bz <= 6; ++bz) {
            if (bx == 0) continue;  // the road
            for (int k = 0; k < 4; ++k) {
                const int x = bx * 40 + (k % 2) * 16 - 8, z = bz * 40 + (k / 2) * 16 - 8;
                blocks.push_back({{"name", "H" + std::to_string(n++)},
                                  {"prefab", "House"},
                                  {"position", {x, 0, z}},
                                  {"rotation", {0, 90 * k, 0}}});
                blocks.push_back({{"name", "T" + std::to_string(n++)},
                                  {"prefab", "Tree"},
                                  {"position", {x + 7, 0, z + 7}}});
            }
        }
    objects.push_back({{"name", "City"}, {"children", blocks}});
    scene["objects"] = objects;
    fs::create_directories(assets / "scenes");
    std::ofstream(assets / "scenes" / "City.json") << scene.dump();
    return assets;
}

void report(benchmark::State& state, const Figures& f) {
    state.counters["median_ms"] = f.medianMs;
    state.counters["p95_ms"] = f.p95Ms;
    state.counters["peak_mb"] = f.peakMb;
    state.counters["primitives"] = static_cast<double>(f.primitives);
}

// The bus drives on, turning, while the frames are timed (after one second to settle).
const std::string kDrive = "drive 1 0.15\nrun 1\n";
// In the game scene the autopilot drives, so that the bus follows the level's roads for every
// timed frame instead of ending against a building.
const std::string kDriveLevel = "autopilot on\nrun 1\n";

void BM_RenderedFrameCity(benchmark::State& state) {
    ScratchDir assets{"render-bench-city"};
    writeCity(assets.dir());
    for (auto _ : state) {
        const Figures f = measure({"--assets", assets.dir().string(), "--scene", "City", "--frames",
                                   std::to_string(kFrames)},
                                  kDrive);
        if (!f.error.empty()) {
            state.SkipWithError(f.error.c_str());
            break;
        }
        state.SetIterationTime(f.medianMs / 1000);
        report(state, f);
    }
}
BENCHMARK(BM_RenderedFrameCity)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RenderedFrameGameLevel1(benchmark::State& state) {
    const fs::path assets = SCHOOLBUS_ASSETS_DIR;
    for (auto _ : state) {
        if (!fs::exists(assets / "scenes" / "MainScene.json")) {
            state.SkipWithError("the game's MainScene is not written yet");
            break;
        }
        // From the opening scene through the menu, as a player comes; with no full-screen ad
        // over the level when its instruction panel closes.
        const Figures f =
            measure({"--assets", assets.string(), "--frames", std::to_string(kFrames)},
                    "until-scene MainMenu 60\nprefs set Level 1\nload MainScene\n"
                    "until-active *GameManager:GameManager.instructionPanel 60\n"
                    "call *GameManager GameManager.closeInstructionPanel\n" +
                        kDriveLevel,
                    {{"SCHOOLBUS_AD_FILL", "interstitial=never,cached=never,video=never"}});
        if (!f.error.empty()) {
            state.SkipWithError(f.error.c_str());
            break;
        }
        state.SetIterationTime(f.medianMs / 1000);
        report(state, f);
    }
}
BENCHMARK(BM_RenderedFrameGameLevel1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Level 1 played in each of a few ways, the ways run alternately, a few hundred frames at a time,
// so that whatever else the machine does weighs on all alike; each way's figure is the median of
// its runs' medians, by name, with the peak memory of all the runs under "peak".
struct Way {
    std::string name;
    int streetLife;
    std::map<std::string, std::string> env;
};
std::map<std::string, double> alternately(benchmark::State& state, const std::vector<Way>& ways) {
    constexpr int kRounds = 4, kRoundFrames = 300;
    const fs::path assets = SCHOOLBUS_ASSETS_DIR;
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    std::map<std::string, std::vector<double>> runs;
    double peakMb = 0;
    for (int round = 0; round < kRounds; ++round)
        for (const Way& way : ways) {
            std::map<std::string, std::string> env = way.env;
            env["SCHOOLBUS_AD_FILL"] = "interstitial=never,cached=never,video=never";
            const Figures f =
                measure({"--assets", assets.string(), "--frames", std::to_string(kRoundFrames)},
                        "prefs set settings.streetLife " + std::to_string(way.streetLife) +
                            "\nstart-level 1\n" + kDriveLevel,
                        env);
            if (!f.error.empty()) {
                state.SkipWithError(f.error.c_str());
                return {};
            }
            runs[way.name].push_back(f.medianMs);
            peakMb = std::max(peakMb, f.peakMb);
        }
    std::map<std::string, double> figures{{"peak", peakMb}};
    for (const auto& [name, medians] : runs) figures[name] = median(medians);
    return figures;
}

// Level 1 with busy street life against the same level with none: what the street life costs.
// The time is the busy street's.
void BM_RenderedFrameStreetLife(benchmark::State& state) {
    for (auto _ : state) {
        const auto f = alternately(state, {{"busy", 2, {}}, {"none", 0, {}}});
        if (f.empty()) break;
        state.SetIterationTime(f.at("busy") / 1000);
        state.counters["busy_ms"] = f.at("busy");
        state.counters["none_ms"] = f.at("none");
        state.counters["busy_over_none"] = f.at("none") > 0 ? f.at("busy") / f.at("none") : 0;
        state.counters["peak_mb"] = f.at("peak");
    }
}
BENCHMARK(BM_RenderedFrameStreetLife)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Level 1 with busy street life as the player sees it, the sun's shadows and smoothed edges on,
// against the same drawn plainly: what the two cost. The time is the full picture's.
void BM_RenderedFrameShadowsAndSmoothing(benchmark::State& state) {
    for (auto _ : state) {
        const auto f = alternately(state, {{"full", 2, {{"SCHOOLBUS_GRAPHICS", "full"}}},
                                           {"plain", 2, {{"SCHOOLBUS_GRAPHICS", "plain"}}}});
        if (f.empty()) break;
        state.SetIterationTime(f.at("full") / 1000);
        state.counters["full_ms"] = f.at("full");
        state.counters["plain_ms"] = f.at("plain");
        state.counters["full_over_plain"] = f.at("plain") > 0 ? f.at("full") / f.at("plain") : 0;
        state.counters["peak_mb"] = f.at("peak");
    }
}
BENCHMARK(BM_RenderedFrameShadowsAndSmoothing)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A player's start: the opening scene, from the process's start to its first frame on screen.
void BM_ClientStartToFirstFrame(benchmark::State& state) {
    const fs::path assets = SCHOOLBUS_ASSETS_DIR;
    std::vector<double> starts;
    Figures last;
    for (auto _ : state) {
        last = measure({"--assets", assets.string(), "--frames", "1"}, "");
        if (!last.error.empty()) {
            state.SkipWithError(last.error.c_str());
            break;
        }
        state.SetIterationTime(last.firstFrameMs / 1000);
        starts.push_back(last.firstFrameMs);
    }
    if (starts.empty()) return;
    std::sort(starts.begin(), starts.end());
    state.counters["first_frame_ms"] = starts[starts.size() / 2];
    state.counters["peak_mb"] = last.peakMb;
}
BENCHMARK(BM_ClientStartToFirstFrame)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
