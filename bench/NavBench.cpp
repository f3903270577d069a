// Navmesh costs at the scale of the game's city: 400 m by 400 m of streets every 40 m, each with a
// 3 m sidewalk on either side of an 8 m road, and a building in every block that reaches half a
// metre onto its sidewalks. The mesh is built at scene load, so its build time is a load-time cost.

#include <benchmark/benchmark.h>

#include "platform/core/Log.h"
#include "platform/nav/NavMesh.h"

namespace {

constexpr float kCitySize = 400;
constexpr float kBlock = 40;
constexpr float kHalfRoad = 4;
constexpr float kSidewalk = 3;

engine::NavMeshGeometry cityGeometry() {
    engine::NavMeshGeometry city;
    const float length = kCitySize + 2 * (kHalfRoad + kSidewalk);
    for (float street = 0; street <= kCitySize; street += kBlock) {
        for (float side : {-1.0f, 1.0f}) {
            float centre = street + side * (kHalfRoad + kSidewalk / 2);
            // Sidewalks run the whole length, across the roads they meet, as crossings do.
            city.addBox({centre, 0.05f, kCitySize / 2}, {kSidewalk / 2, 0.1f, length / 2});
            city.addBox({kCitySize / 2, 0.05f, centre}, {length / 2, 0.1f, kSidewalk / 2});
        }
    }
    const float building = kBlock / 2 - kHalfRoad - kSidewalk + 0.5f;
    for (float x = kBlock / 2; x < kCitySize; x += kBlock) {
        for (float z = kBlock / 2; z < kCitySize; z += kBlock) {
            city.addObstacle({x, 6, z}, {building, 6, building});
        }
    }
    return city;
}

// Arguments: build threads (0: one per core, as the game builds) and whether to keep the fine
// 0.3 m cells for the whole city instead of the coarser ones its size gets by default.
void BM_BuildCityNavMesh(benchmark::State& state) {
    const engine::NavMeshGeometry city = cityGeometry();
    engine::NavMeshDef def;
    def.buildThreads = static_cast<int>(state.range(0));
    if (state.range(1) != 0) def.maxWalkableCells = 0;
    engine::log().setEcho(false);
    engine::NavMesh mesh;
    for (auto _ : state) {
        bool built = mesh.build(city, def);
        benchmark::DoNotOptimize(built);
    }
    engine::log().setEcho(true);
    state.counters["polygons"] = mesh.polygonCount();
    state.counters["cellSize"] = mesh.def().cellSize;
    if (mesh.empty()) state.SkipWithError("the city's navmesh did not build");
}
BENCHMARK(BM_BuildCityNavMesh)
    ->ArgNames({"threads", "fine"})
    ->ArgsProduct({{0, 1, 2, 4}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A walk from one corner of the city to the other, the longest a student plans.
void BM_FindPathAcrossCity(benchmark::State& state) {
    engine::NavMesh mesh;
    mesh.build(cityGeometry());
    const engine::Vec3 start{-kHalfRoad - kSidewalk / 2, 0.15f, 0};
    const engine::Vec3 end{kCitySize + kHalfRoad + kSidewalk / 2, 0.15f, kCitySize};
    size_t corners = 0;
    for (auto _ : state) {
        engine::NavPath path = mesh.findStraightPath(start, end, {1, 1, 1});
        corners = path.points.size();
        benchmark::DoNotOptimize(path);
    }
    state.counters["corners"] = static_cast<double>(corners);
    if (corners == 0) state.SkipWithError("no walk across the city");
}
BENCHMARK(BM_FindPathAcrossCity)->Unit(benchmark::kMicrosecond);

}  // namespace
