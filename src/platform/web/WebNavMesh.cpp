// The navigation mesh in the browser: the same Recast/Detour, as the page's @recast-navigation
// module (browser/nav.mjs), which builds the tiled mesh and answers the queries. The game's side
// is NavMesh as on the desktop; only the mesh lives in the page's module, under a number.
//
// Two differences from the desktop's build, both in what that module offers: tiles build one
// after the other (the page has one thread), and obstacles are cut out by walls around their
// footprint rather than by marking their cells, so that no walk crosses a building.

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/core/Log.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/detail/NavBuild.h"

namespace engine {

namespace {

constexpr int kMaxPathPoints = 2048;

// The module's meshes are numbered from 1; a failed build answers -1, with the reason kept for
// jsNavError().
EM_JS(int, jsNavBuild,
      (const float* vertices, int vertexCount, const int* indices, int indexCount,
       const char* settings),
      {
          return Module.schoolbusNav.build(vertices, vertexCount, indices, indexCount,
                                           JSON.parse(UTF8ToString(settings)));
      });
EM_JS(char*, jsNavError, (), { return allocateUTF8(Module.schoolbusNav.lastError); });
EM_JS(int, jsNavPolygons, (int mesh), { return Module.schoolbusNav.polygons(mesh); });
EM_JS(void, jsNavFree, (int mesh), { Module.schoolbusNav.free(mesh); });
EM_JS(int, jsNavNearest, (int mesh, const float* point, const float* half, float* out),
      { return Module.schoolbusNav.nearest(mesh, point, half, out); });
// The number of points written, or -1 start off the mesh, -2 end off it, -3 no walk between.
EM_JS(int, jsNavPath,
      (int mesh, const float* start, const float* end, const float* half, float* out,
       int maxPoints),
      { return Module.schoolbusNav.path(mesh, start, end, half, out, maxPoints); });

// A number as JSON: a float's exact value, which the page reads back to the same float.
std::string jsonNumber(double x) {
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, x);
    return ec == std::errc() ? std::string(text, end) : "0";
}

// The build settings by name, as the page's module takes them, with the voxels' bounds.
std::string settingsJson(const navbuild::RecastSettings& s, Vec3 lo, Vec3 hi) {
    const std::pair<const char*, double> named[] = {
        {"cs", s.cs},
        {"ch", s.ch},
        {"walkableSlopeAngle", s.walkableSlopeAngle},
        {"walkableHeight", s.walkableHeight},
        {"walkableClimb", s.walkableClimb},
        {"walkableRadius", s.walkableRadius},
        {"borderSize", s.borderSize},
        {"tileSize", s.tileSize},
        {"maxEdgeLen", s.maxEdgeLen},
        {"maxSimplificationError", s.maxSimplificationError},
        {"minRegionArea", s.minRegionArea},
        {"mergeRegionArea", s.mergeRegionArea},
        {"maxVertsPerPoly", s.maxVertsPerPoly},
        {"detailSampleDist", s.detailSampleDist},
        {"detailSampleMaxError", s.detailSampleMaxError},
    };
    auto point = [](Vec3 p) {
        return "[" + jsonNumber(p.x) + "," + jsonNumber(p.y) + "," + jsonNumber(p.z) + "]";
    };
    std::string json = "{";
    for (const auto& [name, value] : named)
        json += "\"" + std::string(name) + "\":" + jsonNumber(value) + ",";
    return json + "\"bounds\":[" + point(lo) + "," + point(hi) + "]}";
}

std::string navError() {
    char* text = jsNavError();
    std::string error = text ? text : "the page's navigation module gave no reason";
    std::free(text);
    return error;
}

}  // namespace

struct NavMesh::Detour {
    int id = 0;  // the page's mesh
    int polygonCount = 0;
    float lift = 0;  // the mesh stands this much above the surfaces it was built from
    ~Detour() { jsNavFree(id); }
};

NavMesh::NavMesh() = default;
NavMesh::~NavMesh() = default;
NavMesh::NavMesh(NavMesh&&) noexcept = default;
NavMesh& NavMesh::operator=(NavMesh&&) noexcept = default;

bool NavMesh::build(const NavMeshGeometry& geometry, const NavMeshDef& requested) {
    detour_.reset();
    def_ = requested;
    NavMeshDef& def = def_;
    auto fail = [](const std::string& why) {
        log().error("navmesh build failed: " + why);
        return false;
    };
    std::vector<bool> walkable;  // Recast on the page judges the slopes itself
    if (std::optional<std::string> why = navbuild::prepare(geometry, def, walkable))
        return fail(*why);

    // The surfaces, then each obstacle's four walls, from a step below it to its top.
    std::vector<Vec3> vertices = geometry.vertices;
    std::vector<int> indices = geometry.indices;
    for (const NavObstacle& o : geometry.obstacles) {
        const Vec3 half = o.halfExtents + Vec3{def.cellSize / 2, 0, def.cellSize / 2};
        const auto low =
            boxCorners(o.centre, half, o.yawDegrees, o.centre.y - o.halfExtents.y - def.maxClimb);
        const auto high = boxCorners(o.centre, half, o.yawDegrees, o.centre.y + o.halfExtents.y);
        const int base = static_cast<int>(vertices.size());
        vertices.insert(vertices.end(), low.begin(), low.end());
        vertices.insert(vertices.end(), high.begin(), high.end());
        for (int side = 0; side < 4; ++side) {
            const int next = (side + 1) % 4;
            for (int k : {side, next, 4 + next, side, 4 + next, 4 + side})
                indices.push_back(base + k);
        }
    }
    // As on the desktop, the voxels start half a cell below the lowest surface, so that a
    // surface at a round height lands mid-voxel; the mesh then stands half a cell high, which
    // the queries take off again.
    Vec3 lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
    for (const Vec3& v : vertices) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    const std::string settings =
        settingsJson(navbuild::recastSettings(def), {lo.x, lo.y - def.cellHeight / 2, lo.z}, hi);
    static_assert(sizeof(Vec3) == 3 * sizeof(float));
    const int id = jsNavBuild(&vertices[0].x, static_cast<int>(vertices.size()), indices.data(),
                              static_cast<int>(indices.size()), settings.c_str());
    if (id < 0) return fail(navError());
    auto detour = std::make_unique<Detour>();
    detour->id = id;
    detour->polygonCount = jsNavPolygons(id);
    if (detour->polygonCount == 0) {
        return fail("nothing walkable is left once agents keep clear of edges and buildings");
    }
    detour->lift = def.cellHeight / 2;
    detour_ = std::move(detour);
    return true;
}

bool NavMesh::empty() const { return detour_ == nullptr; }

int NavMesh::polygonCount() const { return detour_ ? detour_->polygonCount : 0; }

std::optional<Vec3> NavMesh::nearestPoint(Vec3 point, Vec3 halfExtents) const {
    if (!detour_) return std::nullopt;
    const Vec3 lifted = point + Vec3{0, detour_->lift, 0};
    Vec3 nearest;
    if (!jsNavNearest(detour_->id, &lifted.x, &halfExtents.x, &nearest.x)) return std::nullopt;
    return nearest - Vec3{0, detour_->lift, 0};
}

// The mesh lives in the page's module: nothing to save, and each load builds it.
std::vector<unsigned char> NavMesh::save() const { return {}; }
std::optional<std::string> NavMesh::load(std::span<const unsigned char>) {
    return "the browser builds its meshes";
}

// The page's module is asked every time: it keeps no polygon for the game to remember.
std::optional<Vec3> NavMesh::nearestPoint(Vec3 point, Vec3 halfExtents, NavPolygon&) const {
    return nearestPoint(point, halfExtents);
}

NavPath NavMesh::findStraightPath(Vec3 start, Vec3 end, Vec3 halfExtents) const {
    NavPath path;
    if (!detour_) return path;
    const Vec3 lift{0, detour_->lift, 0};
    const Vec3 from = start + lift, to = end + lift;
    std::vector<Vec3> points(kMaxPathPoints);
    const int count =
        jsNavPath(detour_->id, &from.x, &to.x, &halfExtents.x, &points[0].x, kMaxPathPoints);
    if (count == -1) {
        path.status = NavPathStatus::StartOffMesh;
    } else if (count == -2) {
        path.status = NavPathStatus::EndOffMesh;
    } else if (count <= 0) {
        path.status = NavPathStatus::Unreachable;
    } else {
        path.status = NavPathStatus::Found;
        points.resize(static_cast<std::size_t>(count));
        for (Vec3& p : points) p = p - lift;
        path.points = std::move(points);
    }
    return path;
}

}  // namespace engine
