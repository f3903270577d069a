// The whole game played by the autopilot, headless, from an empty store through every menu:
// how many times faster than real time it runs (game time over wall time), and the process's
// peak memory (the game's own when this bench runs alone: --benchmark_filter=Autopilot).

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>

#include "ScratchDir.h"
#include "client/autopilot/Autopilot.h"
#include "client/driver/Game.h"
#include "platform/core/Log.h"

namespace {

void BM_AutopilotWholeGame(benchmark::State& state) {
    engine::log().setEcho(false);
    double gameSeconds = 0, wallSeconds = 0;
    bool won = true;
    for (auto _ : state) {
        const ScratchDir data("autopilot-bench");
        client::Game game({SCHOOLBUS_ASSETS_DIR, data.dir()});
        const auto start = std::chrono::steady_clock::now();
        game.start("Splash");
        client::Autopilot& pilot = client::Autopilot::attach(game.world());
        while (pilot.outcome() == client::Autopilot::Outcome::Playing) game.frame();
        wallSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        gameSeconds += game.world().time().gameTime;
        won = won && pilot.outcome() == client::Autopilot::Outcome::Won;
    }
    state.counters["times_real_time"] = gameSeconds / wallSeconds;
    state.counters["game_seconds"] = gameSeconds / static_cast<double>(state.iterations());
    state.counters["won"] = won ? 1 : 0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_mb"] = static_cast<double>(usage.ru_maxrss) / 1024;  // kilobytes on Linux
    engine::log().setEcho(true);
}
BENCHMARK(BM_AutopilotWholeGame)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
