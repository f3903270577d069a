// Index of this file
// [SECTION] Settings and Recast helpers
// [SECTION] Building a tile
// [SECTION] Building the mesh
// [SECTION] Saving and loading
// [SECTION] Queries

#include "platform/nav/NavMesh.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/core/Log.h"
#include "platform/nav/detail/NavBuild.h"

namespace engine {

namespace {

// --- Settings and Recast helpers ---

constexpr unsigned short kWalkableFlag = 1;
using navbuild::kTileCells;

template <auto Free>
struct FreeWith {
    template <class T>
    void operator()(T* p) const {
        Free(p);
    }
};

template <class T, auto Free>
using RecastPtr = std::unique_ptr<T, FreeWith<Free>>;

void freeTileData(unsigned char* data) { dtFree(data); }
using TileData = RecastPtr<unsigned char, freeTileData>;

// Keeps Recast's own complaints (mostly running out of memory) while tiles build on worker
// threads, for the log once the build is done.
class RecastContext : public rcContext {
public:
    explicit RecastContext(std::vector<std::string>& messages)
        : rcContext(true), messages_(messages) {
        enableTimer(false);
    }

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category != RC_LOG_PROGRESS) messages_.emplace_back(msg, static_cast<size_t>(len));
    }

private:
    std::vector<std::string>& messages_;
};

Vec3 toVec3(const float* v) { return {v[0], v[1], v[2]}; }

// --- Building a tile ---

struct Obstacle {
    std::array<Vec3, 4> footprint;
    float bottom, top;
};

// Everything a tile build reads; shared by the worker threads and never written while they run.
struct BuildInput {
    const NavMeshDef& def;
    const NavMeshGeometry& geometry;
    const std::vector<unsigned char>& areas;  // per triangle
    const std::vector<Obstacle>& obstacles;
    rcConfig config;  // with the whole mesh's bounds
};

struct TileJob {
    int x = 0, y = 0;  // y counts along z, as Detour numbers its tiles
    std::vector<int> triangles;
};

struct TileResult {
    TileData data;
    int dataSize = 0;
    int polygons = 0;
    const char* failure = nullptr;
    std::vector<std::string> messages;
};

TileResult buildTile(const BuildInput& in, const TileJob& job) {
    TileResult result;
    RecastContext ctx(result.messages);
    auto fail = [&result](const char* why) {
        result.failure = why;
        return std::move(result);
    };
    rcConfig cfg = in.config;
    const float tileWorld = kTileCells * cfg.cs;
    const float pad = cfg.borderSize * cfg.cs;
    cfg.bmin[0] = in.config.bmin[0] + job.x * tileWorld - pad;
    cfg.bmin[2] = in.config.bmin[2] + job.y * tileWorld - pad;
    cfg.bmax[0] = in.config.bmin[0] + (job.x + 1) * tileWorld + pad;
    cfg.bmax[2] = in.config.bmin[2] + (job.y + 1) * tileWorld + pad;
    cfg.width = cfg.height = kTileCells + 2 * cfg.borderSize;

    RecastPtr<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                       cfg.cs, cfg.ch)) {
        return fail("out of memory for the voxel grid");
    }
    const std::vector<Vec3>& vertices = in.geometry.vertices;
    for (int t : job.triangles) {
        const int* tri = &in.geometry.indices[static_cast<size_t>(3 * t)];
        if (!rcRasterizeTriangle(&ctx, &vertices[static_cast<size_t>(tri[0])].x,
                                 &vertices[static_cast<size_t>(tri[1])].x,
                                 &vertices[static_cast<size_t>(tri[2])].x,
                                 in.areas[static_cast<size_t>(t)], *solid, cfg.walkableClimb)) {
            return fail("could not voxelise the walkable surfaces");
        }
    }
    // No ledge filter: surfaces come as bare top faces, so every outline would count as a drop and
    // lose a cell on top of the margin that erosion keeps from it anyway.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    RecastPtr<rcCompactHeightfield, rcFreeCompactHeightfield> open(rcAllocCompactHeightfield());
    if (!open ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *open)) {
        return fail("out of memory for the open space");
    }
    solid.reset();
    // Buildings are cut out before eroding, so that agents keep their radius from walls too.
    for (const Obstacle& obstacle : in.obstacles) {
        rcMarkConvexPolyArea(&ctx, &obstacle.footprint[0].x, 4, obstacle.bottom, obstacle.top,
                             RC_NULL_AREA, *open);
    }
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *open) ||
        !rcBuildRegionsMonotone(&ctx, *open, cfg.borderSize, cfg.minRegionArea,
                                cfg.mergeRegionArea)) {
        return fail("could not divide the walkable area into regions");
    }
    RecastPtr<rcContourSet, rcFreeContourSet> contours(rcAllocContourSet());
    if (!contours ||
        !rcBuildContours(&ctx, *open, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours)) {
        return fail("could not trace the outlines of the walkable area");
    }
    // A tile whose surfaces are all too narrow or built over adds nothing.
    if (contours->nconts == 0) return result;
    RecastPtr<rcPolyMesh, rcFreePolyMesh> polyMesh(rcAllocPolyMesh());
    if (!polyMesh || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *polyMesh)) {
        return fail("could not make polygons of the walkable area");
    }
    if (polyMesh->npolys == 0) return result;
    RecastPtr<rcPolyMeshDetail, rcFreePolyMeshDetail> detail(rcAllocPolyMeshDetail());
    if (!detail || !rcBuildPolyMeshDetail(&ctx, *polyMesh, *open, cfg.detailSampleDist,
                                          cfg.detailSampleMaxError, *detail)) {
        return fail("could not fit the polygons to the surface heights");
    }
    for (int i = 0; i < polyMesh->npolys; ++i) {
        polyMesh->flags[i] = polyMesh->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;
    }
    // Lower the mesh by the half cell the voxels were shifted down by (see build()); Recast also
    // puts the detail samples a whole cell above the polygon corners.
    for (int i = 0; i < detail->nverts; ++i) detail->verts[3 * i + 1] -= cfg.ch * 1.5f;

    dtNavMeshCreateParams params;
    std::memset(&params, 0, sizeof(params));
    params.verts = polyMesh->verts;
    params.vertCount = polyMesh->nverts;
    params.polys = polyMesh->polys;
    params.polyAreas = polyMesh->areas;
    params.polyFlags = polyMesh->flags;
    params.polyCount = polyMesh->npolys;
    params.nvp = polyMesh->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    params.walkableHeight = in.def.agentHeight;
    params.walkableRadius = in.def.agentRadius;
    params.walkableClimb = in.def.maxClimb;
    params.tileX = job.x;
    params.tileY = job.y;
    rcVcopy(params.bmin, polyMesh->bmin);
    rcVcopy(params.bmax, polyMesh->bmax);
    params.bmin[1] -= cfg.ch / 2;
    params.bmax[1] -= cfg.ch / 2;
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    if (!dtCreateNavMeshData(&params, &data, &result.dataSize)) {
        return fail("Detour could not pack a tile of the mesh");
    }
    result.data.reset(data);
    result.polygons = polyMesh->npolys;
    return result;
}

}  // namespace

// --- Building the mesh ---

struct NavMesh::Detour {
    RecastPtr<dtNavMesh, dtFreeNavMesh> mesh{dtAllocNavMesh()};
    RecastPtr<dtNavMeshQuery, dtFreeNavMeshQuery> query{dtAllocNavMeshQuery()};
    dtQueryFilter filter;
    int polygonCount = 0;
    // Scratch for path searches, sized so that no walk is cut short: a path visits each polygon
    // at most once.
    std::vector<dtPolyRef> polys;
    std::vector<float> corners;

    // Once its tiles are in: the search state for queries. False when out of memory.
    bool readyForQueries() {
        // Enough search nodes for a walk across every polygon, within Detour's limits (its node
        // pool hashes into a quarter as many buckets, so a tiny pool would have none).
        const int maxNodes = std::clamp(polygonCount + 1, 256, 65535);
        if (!query || dtStatusFailed(query->init(mesh.get(), maxNodes))) return false;
        filter.setIncludeFlags(kWalkableFlag);
        polys.resize(static_cast<size_t>(polygonCount));
        corners.resize(static_cast<size_t>(polygonCount + 2) * 3);
        return true;
    }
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
    std::vector<bool> walkable;
    if (std::optional<std::string> why = navbuild::prepare(geometry, def, walkable))
        return fail(*why);
    const int triangleCount = static_cast<int>(walkable.size());
    const int vertexCount = static_cast<int>(geometry.vertices.size());
    std::vector<unsigned char> areas(walkable.size(), RC_NULL_AREA);
    for (std::size_t t = 0; t < walkable.size(); ++t)
        if (walkable[t]) areas[t] = RC_WALKABLE_AREA;
    // Cells are cut out by their centres, so a wall may lose up to half a cell of its clearance;
    // half a cell wider keeps agents at least about their radius from it. Reaching down by a step
    // cuts out a building that sits a little above its ground.
    std::vector<Obstacle> obstacles;
    for (const NavObstacle& o : geometry.obstacles) {
        Vec3 half = o.halfExtents + Vec3{def.cellSize / 2, 0, def.cellSize / 2};
        obstacles.push_back({boxCorners(o.centre, half, o.yawDegrees, o.centre.y),
                             o.centre.y - o.halfExtents.y - def.maxClimb,
                             o.centre.y + o.halfExtents.y});
    }

    const navbuild::RecastSettings s = navbuild::recastSettings(def);
    static_assert(DT_VERTS_PER_POLYGON == 6);
    rcConfig cfg{};
    cfg.cs = s.cs;
    cfg.ch = s.ch;
    cfg.walkableSlopeAngle = s.walkableSlopeAngle;
    cfg.walkableHeight = s.walkableHeight;
    cfg.walkableClimb = s.walkableClimb;
    cfg.walkableRadius = s.walkableRadius;
    cfg.borderSize = s.borderSize;
    cfg.tileSize = s.tileSize;
    cfg.maxEdgeLen = s.maxEdgeLen;
    cfg.maxSimplificationError = s.maxSimplificationError;
    cfg.minRegionArea = s.minRegionArea;
    cfg.mergeRegionArea = s.mergeRegionArea;
    cfg.maxVertsPerPoly = s.maxVertsPerPoly;
    cfg.detailSampleDist = s.detailSampleDist;
    cfg.detailSampleMaxError = s.detailSampleMaxError;
    static_assert(sizeof(Vec3) == 3 * sizeof(float));
    rcCalcBounds(&geometry.vertices[0].x, vertexCount, cfg.bmin, cfg.bmax);
    // Recast rounds a surface up to the top of its voxel, which for a sidewalk at a round height
    // is often a whole cell up: agents would float above it. With the voxels half a cell lower such
    // a surface lands mid-voxel, and lowering the finished mesh by that half cell puts it back.
    cfg.bmin[1] -= cfg.ch / 2;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    const int tilesX = (cfg.width + kTileCells - 1) / kTileCells;
    const int tilesZ = (cfg.height + kTileCells - 1) / kTileCells;
    const int tileBits =
        static_cast<int>(dtIlog2(dtNextPow2(static_cast<unsigned>(tilesX * tilesZ))));
    if (tileBits > 14) return fail("the walkable area is too large; use a larger cellSize");

    // Each triangle goes to every tile it overlaps, border included.
    const float tileWorld = kTileCells * cfg.cs;
    const float pad = cfg.borderSize * cfg.cs;
    std::vector<TileJob> tiles(static_cast<size_t>(tilesX * tilesZ));
    for (int z = 0; z < tilesZ; ++z) {
        for (int x = 0; x < tilesX; ++x) tiles[static_cast<size_t>(z * tilesX + x)] = {x, z, {}};
    }
    auto tileRange = [&](float lo, float hi, float origin, int count) {
        int first = static_cast<int>(std::floor((lo - pad - origin) / tileWorld));
        int last = static_cast<int>(std::floor((hi + pad - origin) / tileWorld));
        return std::pair{std::max(first, 0), std::min(last, count - 1)};
    };
    for (int t = 0; t < triangleCount; ++t) {
        Vec3 lo{INFINITY, 0, INFINITY};
        Vec3 hi{-INFINITY, 0, -INFINITY};
        for (int k = 0; k < 3; ++k) {
            Vec3 v = geometry.vertices[static_cast<size_t>(
                geometry.indices[static_cast<size_t>(3 * t + k)])];
            lo = {std::min(lo.x, v.x), 0, std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), 0, std::max(hi.z, v.z)};
        }
        auto [x0, x1] = tileRange(lo.x, hi.x, cfg.bmin[0], tilesX);
        auto [z0, z1] = tileRange(lo.z, hi.z, cfg.bmin[2], tilesZ);
        for (int z = z0; z <= z1; ++z) {
            for (int x = x0; x <= x1; ++x) {
                tiles[static_cast<size_t>(z * tilesX + x)].triangles.push_back(t);
            }
        }
    }
    std::erase_if(tiles, [](const TileJob& tile) { return tile.triangles.empty(); });

    // Tiles build independently, on as many threads as asked; the results are joined in tile order,
    // so the mesh is the same whatever the number of threads.
    const BuildInput input{def, geometry, areas, obstacles, cfg};
    std::vector<TileResult> results(tiles.size());
    std::atomic<size_t> nextTile{0};
    auto work = [&] {
        for (size_t i; (i = nextTile++) < tiles.size();) results[i] = buildTile(input, tiles[i]);
    };
    const int hardware = static_cast<int>(std::thread::hardware_concurrency());
    const int threads = std::clamp(def.buildThreads > 0 ? def.buildThreads : hardware, 1,
                                   static_cast<int>(tiles.size()));
    std::vector<std::thread> workers;
    for (int i = 1; i < threads; ++i) workers.emplace_back(work);
    work();
    for (std::thread& worker : workers) worker.join();

    dtNavMeshParams meshParams{};
    rcVcopy(meshParams.orig, cfg.bmin);
    meshParams.tileWidth = meshParams.tileHeight = tileWorld;
    meshParams.maxTiles = 1 << tileBits;
    meshParams.maxPolys = 1 << (22 - tileBits);
    auto detour = std::make_unique<Detour>();
    if (!detour->mesh || dtStatusFailed(detour->mesh->init(&meshParams))) {
        return fail("out of memory for the mesh");
    }
    for (size_t i = 0; i < results.size(); ++i) {
        TileResult& tile = results[i];
        std::string where =
            " (tile " + std::to_string(tiles[i].x) + ", " + std::to_string(tiles[i].y) + ")";
        for (const std::string& message : tile.messages) {
            log().warning("navmesh build: Recast: " + message + where);
        }
        if (tile.failure) return fail(tile.failure + where);
        if (!tile.data) continue;
        if (tile.polygons > meshParams.maxPolys) {
            return fail("a tile has too many polygons; use a larger cellSize" + where);
        }
        if (dtStatusFailed(detour->mesh->addTile(tile.data.get(), tile.dataSize, DT_TILE_FREE_DATA,
                                                 0, nullptr))) {
            return fail("Detour could not add a tile" + where);
        }
        static_cast<void>(tile.data.release());  // the mesh owns it now
        detour->polygonCount += tile.polygons;
    }
    if (detour->polygonCount == 0) {
        return fail("nothing walkable is left once agents keep clear of edges and buildings");
    }
    if (!detour->readyForQueries()) return fail("out of memory for path searches");
    detour_ = std::move(detour);
    return true;
}

// --- Saving and loading ---

namespace {

// What save() writes first; the tiles follow, each its size and then Detour's own bytes.
struct SavedHeader {
    char magic[4] = {'S', 'B', 'N', 'M'};
    std::uint32_t format = 1;
    std::uint32_t detourVersion = DT_NAVMESH_VERSION;
    std::uint32_t polyRefBytes = sizeof(dtPolyRef);
    NavMeshDef def;
    dtNavMeshParams params{};
    std::int32_t polygonCount = 0;
    std::int32_t tileCount = 0;
};
static_assert(std::is_trivially_copyable_v<SavedHeader>);

// The size Detour lays a tile out in from the counts in its header (as dtNavMesh::addTile reads
// it): a tile whose size says otherwise would be read past its end.
std::size_t tileLayoutSize(const dtMeshHeader& h) {
    auto size = [](std::size_t each, int count) {
        return static_cast<std::size_t>(dtAlign4(static_cast<int>(each) * count));
    };
    return size(sizeof(dtMeshHeader), 1) + size(sizeof(float) * 3, h.vertCount) +
           size(sizeof(dtPoly), h.polyCount) + size(sizeof(dtLink), h.maxLinkCount) +
           size(sizeof(dtPolyDetail), h.detailMeshCount) +
           size(sizeof(float) * 3, h.detailVertCount) + size(4, h.detailTriCount) +
           size(sizeof(dtBVNode), h.bvNodeCount) +
           size(sizeof(dtOffMeshConnection), h.offMeshConCount);
}

bool countsFit(const dtMeshHeader& h) {
    for (int n : {h.vertCount, h.polyCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount,
                  h.detailTriCount, h.bvNodeCount, h.offMeshConCount})
        if (n < 0 || n > (1 << 22)) return false;
    return true;
}

}  // namespace

std::vector<unsigned char> NavMesh::save() const {
    std::vector<unsigned char> out;
    if (!detour_) return out;
    const dtNavMesh& mesh = *detour_->mesh;
    SavedHeader header;
    header.def = def_;
    header.params = *mesh.getParams();
    header.polygonCount = detour_->polygonCount;
    for (int i = 0; i < mesh.getMaxTiles(); ++i)
        if (const dtMeshTile* tile = mesh.getTile(i); tile->header && tile->dataSize > 0)
            ++header.tileCount;
    auto put = [&out](const void* p, std::size_t n) {
        const auto* bytes = static_cast<const unsigned char*>(p);
        out.insert(out.end(), bytes, bytes + n);
    };
    put(&header, sizeof(header));
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh.getTile(i);
        if (!tile->header || tile->dataSize <= 0) continue;
        const std::int32_t size = tile->dataSize;
        put(&size, sizeof(size));
        put(tile->data, static_cast<std::size_t>(size));
    }
    return out;
}

std::optional<std::string> NavMesh::load(std::span<const unsigned char> bytes) {
    detour_.reset();
    SavedHeader header, expected;
    if (bytes.size() < sizeof(header)) return "cut short";
    std::memcpy(&header, bytes.data(), sizeof(header));
    if (std::memcmp(header.magic, expected.magic, sizeof(header.magic)) != 0)
        return "not a saved navmesh";
    if (header.format != expected.format || header.detourVersion != expected.detourVersion ||
        header.polyRefBytes != expected.polyRefBytes)
        return "saved by another version of the game";
    if (header.params.maxTiles <= 0 || header.params.maxTiles > (1 << 14) || header.tileCount < 0 ||
        header.tileCount > header.params.maxTiles || header.polygonCount <= 0)
        return "its counts are out of range";
    auto detour = std::make_unique<Detour>();
    if (!detour->mesh || dtStatusFailed(detour->mesh->init(&header.params)))
        return "out of memory for the mesh";
    std::size_t at = sizeof(header);
    int polygons = 0;
    for (int t = 0; t < header.tileCount; ++t) {
        std::int32_t size = 0;
        if (bytes.size() - at < sizeof(size)) return "cut short";
        std::memcpy(&size, bytes.data() + at, sizeof(size));
        at += sizeof(size);
        if (size < static_cast<std::int32_t>(sizeof(dtMeshHeader)) ||
            bytes.size() - at < static_cast<std::size_t>(size))
            return "cut short";
        dtMeshHeader tileHeader;
        std::memcpy(&tileHeader, bytes.data() + at, sizeof(tileHeader));
        if (tileHeader.magic != DT_NAVMESH_MAGIC || tileHeader.version != DT_NAVMESH_VERSION ||
            !countsFit(tileHeader) || tileLayoutSize(tileHeader) != static_cast<std::size_t>(size))
            return "a tile does not add up";
        TileData data(static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM)));
        if (!data) return "out of memory for the mesh";
        std::memcpy(data.get(), bytes.data() + at, static_cast<std::size_t>(size));
        at += static_cast<std::size_t>(size);
        if (dtStatusFailed(detour->mesh->addTile(data.get(), size, DT_TILE_FREE_DATA, 0, nullptr)))
            return "Detour refused a tile";
        static_cast<void>(data.release());  // the mesh owns it now
        polygons += tileHeader.polyCount;
    }
    if (at != bytes.size()) return "more bytes than tiles";
    if (polygons != header.polygonCount) return "its polygons do not add up";
    detour->polygonCount = polygons;
    if (!detour->readyForQueries()) return "out of memory for path searches";
    def_ = header.def;
    detour_ = std::move(detour);
    return std::nullopt;
}

// --- Queries ---

bool NavMesh::empty() const { return detour_ == nullptr; }

int NavMesh::polygonCount() const { return detour_ ? detour_->polygonCount : 0; }

std::optional<Vec3> NavMesh::nearestPoint(Vec3 point, Vec3 halfExtents) const {
    if (!detour_) return std::nullopt;
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(detour_->query->findNearestPoly(&point.x, &halfExtents.x, &detour_->filter,
                                                       &ref, nearest)) ||
        ref == 0) {
        return std::nullopt;
    }
    return toVec3(nearest);
}

std::optional<Vec3> NavMesh::nearestPoint(Vec3 point, Vec3 halfExtents, NavPolygon& polygon) const {
    if (!detour_) return std::nullopt;
    // The search takes the first polygon it meets that the point lies over within the agents'
    // climb: on a mesh of one layer that is the remembered one, and its height is the answer.
    const auto ref = static_cast<dtPolyRef>(polygon);
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    float height = 0;
    if (ref != 0 && dtStatusSucceed(detour_->mesh->getTileAndPolyByRef(ref, &tile, &poly)) &&
        dtStatusSucceed(detour_->query->getPolyHeight(ref, &point.x, &height))) {
        const float dy = std::fabs(point.y - height);
        if (dy <= tile->header->walkableClimb && dy <= halfExtents.y)
            return Vec3{point.x, height, point.z};
    }
    dtPolyRef found = 0;
    float nearest[3];
    if (dtStatusFailed(detour_->query->findNearestPoly(&point.x, &halfExtents.x, &detour_->filter,
                                                       &found, nearest)) ||
        found == 0) {
        polygon = 0;
        return std::nullopt;
    }
    polygon = found;
    return toVec3(nearest);
}

NavPath NavMesh::findStraightPath(Vec3 start, Vec3 end, Vec3 halfExtents) const {
    NavPath path;
    if (!detour_) return path;
    dtNavMeshQuery& query = *detour_->query;
    dtPolyRef startRef = 0;
    dtPolyRef endRef = 0;
    float startOnMesh[3];
    float endOnMesh[3];
    query.findNearestPoly(&start.x, &halfExtents.x, &detour_->filter, &startRef, startOnMesh);
    if (startRef == 0) {
        path.status = NavPathStatus::StartOffMesh;
        return path;
    }
    query.findNearestPoly(&end.x, &halfExtents.x, &detour_->filter, &endRef, endOnMesh);
    if (endRef == 0) {
        path.status = NavPathStatus::EndOffMesh;
        return path;
    }
    path.status = NavPathStatus::Unreachable;
    int polyCount = 0;
    dtStatus status = query.findPath(startRef, endRef, startOnMesh, endOnMesh, &detour_->filter,
                                     detour_->polys.data(), &polyCount, detour_->polygonCount);
    if (dtStatusFailed(status) || dtStatusDetail(status, DT_PARTIAL_RESULT) || polyCount == 0 ||
        detour_->polys[static_cast<size_t>(polyCount - 1)] != endRef) {
        return path;
    }
    int cornerCount = 0;
    status = query.findStraightPath(startOnMesh, endOnMesh, detour_->polys.data(), polyCount,
                                    detour_->corners.data(), nullptr, nullptr, &cornerCount,
                                    static_cast<int>(detour_->corners.size() / 3));
    if (dtStatusFailed(status) || cornerCount == 0) return path;
    path.points.reserve(static_cast<size_t>(cornerCount));
    for (int i = 0; i < cornerCount; ++i) {
        path.points.push_back(toVec3(&detour_->corners[static_cast<size_t>(3 * i)]));
    }
    path.status = NavPathStatus::Found;
    return path;
}

}  // namespace engine
