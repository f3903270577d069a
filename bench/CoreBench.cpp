// The engine core under load: the frame loop with many busy objects, and loading a large scene.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "platform/content/SceneManager.h"
#include "platform/core/Engine.h"

// Every allocation of the process is counted, so that a frame can show it allocates nothing.
namespace {
std::atomic<std::uint64_t> gAllocations{0};

void* countedAlloc(std::size_t size, std::size_t alignment = 0) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0) size = 1;
    void* p = alignment > alignof(std::max_align_t)
                  ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                  : std::malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace

void* operator new(std::size_t size) { return countedAlloc(size); }
void* operator new[](std::size_t size) { return countedAlloc(size); }
void* operator new(std::size_t size, std::align_val_t a) {
    return countedAlloc(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return countedAlloc(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return countedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return countedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

std::uint64_t gResumes = 0;

// A busy object: moves every frame and, when asked, runs a timed loop on game time, as the game's
// timers do. The loop's first wait is `offset`, so that objects started together wake in
// different frames, as the timers of a real scene do.
class Ticker : public engine::Component {
public:
    float phase = 0;
    float period = 0.25f;
    float offset = 0;
    bool ticking = true;
    engine::Ref<engine::SceneObject> target;
    engine::Ref<Ticker> partner;
    engine::CheckedArray<engine::Ref<engine::SceneObject>> stops;

    static void reflect(engine::TypeBuilder<Ticker>& t) {
        t.field("phase", &Ticker::phase)
            .field("period", &Ticker::period)
            .field("target", &Ticker::target)
            .field("partner", &Ticker::partner)
            .field("stops", &Ticker::stops)
            .sequence("Tick", &Ticker::Loop);
    }
    void started() override {
        if (ticking) startSequence("Tick");
    }
    void update() override { phase += engine::deltaTime(); }
    engine::Sequence Loop() {
        co_await engine::seconds(offset);
        for (;;) {
            co_await engine::seconds(period);
            ++gResumes;
        }
    }
};

// Registers the bench component and silences the log.
void setUpBench() {
    engine::registry().add<Ticker>("Ticker");
    engine::log().setEcho(false);
}

// One frame of N tickers, each with its every-frame hook, and with a waiting sequence when the
// second argument is 1. The sequences' waits of 0.25 s (15 frames) are spread evenly over the
// frames, so that each frame resumes a fifteenth of them.
void BM_FrameLoop(benchmark::State& state) {
    setUpBench();
    const auto n = static_cast<int>(state.range(0));
    const bool ticking = state.range(1) != 0;
    constexpr int kFramesPerPeriod = 15;
    engine::World w;
    for (int i = 0; i < n; ++i) {
        auto o = w.createObject("Ticker" + std::to_string(i));
        Ticker& t = *o->addComponent<Ticker>();
        t.ticking = ticking;
        t.offset = static_cast<float>(i % kFramesPerPeriod) / 60.0f;
    }
    w.frame(1.0 / 60);  // start pass: the sequences begin their first wait
    if (w.runningSequences() != (ticking ? static_cast<std::size_t>(n) : 0))
        state.SkipWithError("sequences did not start");
    std::uint64_t allocations = 0, resumes = 0, frames = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const std::uint64_t allocationsBefore = gAllocations.load(std::memory_order_relaxed);
        const std::uint64_t resumesBefore = gResumes;
        w.frame(1.0 / 60);
        allocations += gAllocations.load(std::memory_order_relaxed) - allocationsBefore;
        resumes += gResumes - resumesBefore;
        ++frames;
    }
    state.SetLabel(ticking ? "update and a waiting sequence" : "update only");
    const double elapsedNs =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    state.counters["ns_per_object_frame"] = elapsedNs / (static_cast<double>(frames) * n);
    state.counters["resumes_per_frame"] =
        static_cast<double>(resumes) / static_cast<double>(frames);
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(frames);
    state.counters["allocs_per_resume"] =
        resumes ? static_cast<double>(allocations) / static_cast<double>(resumes) : 0.0;
}
BENCHMARK(BM_FrameLoop)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->ArgNames({"objects", "sequence"})
    ->Unit(benchmark::kMicrosecond);

// A generated scene of 1,000 objects: 9 streets of 22 bus stops (a prefab of five objects with
// overrides) and a manager that names every street, with references inside and across prefabs.
std::filesystem::path writeBenchScene() {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("schoolbus-core-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string text = R"({
  "prefabs": {
    "Stop": {
      "tag": "Stop",
      "components": [ { "type": "Ticker", "period": 0.5, "target": "./Door", "partner": "./Sign",
                        "stops": ["./Bench", "./Lamp", "./Door"] } ],
      "children": [
        { "name": "Sign", "position": [0, 2, 0],
          "components": [ { "type": "Ticker", "target": "../Lamp" } ] },
        { "name": "Bench", "position": [1, 0, 0], "components": [ { "type": "Ticker" } ] },
        { "name": "Lamp", "position": [-1, 0, 0], "rotation": [0, 45, 0],
          "components": [ { "type": "Ticker" } ] },
        { "name": "Door", "active": false, "components": [ { "type": "Ticker" } ] }
      ]
    }
  },
  "objects": [
    { "name": "GameManager", "components": [ { "type": "Ticker", "stops": [)";
    for (int s = 0; s < 9; ++s) text += (s ? ", \"Street" : "\"Street") + std::to_string(s) + "\"";
    text += "] } ] }";
    for (int s = 0; s < 9; ++s) {
        text += ",\n    { \"name\": \"Street" + std::to_string(s) + "\", \"children\": [";
        for (int i = 0; i < 22; ++i) {
            const std::string next =
                "Street" + std::to_string((s + 1) % 9) + "/Stop" + std::to_string(i);
            text += std::string(i ? "," : "") + "\n      { \"name\": \"Stop" + std::to_string(i) +
                    "\", \"prefab\": \"Stop\", \"position\": [" + std::to_string(i * 10) + ", 0, " +
                    std::to_string(s * 20) +
                    "], \"set\": { \"Ticker.phase\": " + std::to_string(i) +
                    ", \"Sign/Ticker.partner\": \"" + next + "\", \"Bench/Ticker.target\": \"" +
                    next + "/Bench\" } }";
        }
        text += " ] }";
    }
    text += "\n  ]\n}\n";
    std::ofstream(dir / "Bench.json", std::ios::binary) << text;
    return dir;
}

// Read, parse, validate, resolve and build, created() hooks included.
void BM_LoadScene(benchmark::State& state) {
    setUpBench();
    const std::filesystem::path dir = writeBenchScene();
    std::size_t objects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto w = std::make_unique<engine::World>();
            auto& scenes = w->addService<engine::SceneManager>(dir);
            state.ResumeTiming();
            if (!scenes.loadNow("Bench")) state.SkipWithError("the bench scene did not load");
            objects = w->objectCount();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(dir / "Bench.json"));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadScene)->Unit(benchmark::kMillisecond);

// The same file checked without building, as the content check does for every scene.
void BM_ValidateScene(benchmark::State& state) {
    setUpBench();
    const std::filesystem::path dir = writeBenchScene();
    for (auto _ : state) {
        auto errors = engine::SceneManager::validateFile(dir / "Bench.json");
        if (!errors.empty()) state.SkipWithError(errors.front().text().c_str());
        benchmark::DoNotOptimize(errors);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ValidateScene)->Unit(benchmark::kMillisecond);

// One object of many keys (a prefab instance's overrides, none of which applies): each key is
// read, checked for a second writing and refused, in time linear in the keys.
void BM_SceneObjectKeys(benchmark::State& state) {
    setUpBench();
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("schoolbus-keys-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string text = R"({"prefabs": {"P": {}}, "objects": [{"prefab": "P", "set": {)";
    for (int64_t i = 0; i < state.range(0); ++i)
        text += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": 1";
    text += "}}]}";
    std::ofstream(dir / "Keys.json", std::ios::binary) << text;
    for (auto _ : state) {
        auto errors = engine::SceneManager::validateFile(dir / "Keys.json");
        if (errors.empty()) state.SkipWithError("the overrides were taken");
        benchmark::DoNotOptimize(errors);
    }
    state.counters["ns_per_key"] = benchmark::Counter(
        static_cast<double>(state.range(0)) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    fs::remove_all(dir);
}
BENCHMARK(BM_SceneObjectKeys)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
