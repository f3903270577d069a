#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/prefs/PrefStore.h"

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

}  // namespace
