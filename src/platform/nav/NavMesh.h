#pragma once
// Walking areas of a level for students and other pedestrians: a Recast navigation mesh built at
// scene load from the surfaces the scene marks walkable (sidewalks, school yards, floors), with
// buildings cut out of it, and the Detour queries that agents plan their walks with.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace engine {

// Build settings. Lengths in metres, angles in degrees. The defaults suit walking students.
struct NavMeshDef {
    float cellSize = 0.3f;     // horizontal voxel size; build time grows with its inverse square
    float cellHeight = 0.1f;   // vertical voxel size
    float agentRadius = 0.3f;  // walls, kerbs and buildings are kept this far away
    float agentHeight = 1.8f;  // headroom an agent needs
    float maxClimb = 0.4f;     // step up or down an agent still takes (a kerb, a stair)
    float maxSlope = 45.0f;
    float minRegionArea = 1.0f;     // m²; walkable scraps smaller than this are dropped
    float mergeRegionArea = 20.0f;  // m²; pieces smaller than this join their neighbours
    float maxEdgeLength = 12.0f;
    float maxSimplificationError = 0.9f;  // how far, in cells, an outline may stray from the voxels
    // A larger walkable area is built with cells coarse enough to stay within this many, which
    // bounds the load time of a whole city (0: never coarser). The school grounds and a few streets
    // stay well within it.
    int maxWalkableCells = 250'000;
    int buildThreads = 0;  // 0: one per core
};

// A building or other solid that no one walks through: an upright box, turned about y.
struct NavObstacle {
    Vec3 centre;
    Vec3 halfExtents;
    float yawDegrees = 0;
    friend bool operator==(const NavObstacle&, const NavObstacle&) = default;
};

// The footprint corners of a box turned about y, at height y, counter-clockwise seen from above:
// the top face of a walkable box, the walls of an obstacle.
std::array<Vec3, 4> boxCorners(Vec3 centre, Vec3 halfExtents, float yawDegrees, float y);

// What a mesh is built from. Triangles are walkable whichever way they are wound, as long as they
// are no steeper than the mesh's maxSlope.
struct NavMeshGeometry {
    std::vector<Vec3> vertices;
    std::vector<int> indices;  // three per triangle
    std::vector<NavObstacle> obstacles;

    void addTriangles(std::span<const Vec3> triangleVertices, std::span<const int> triangleIndices);
    // The top face of a flat box, the usual shape of a sidewalk or a yard in the scene.
    void addBox(Vec3 centre, Vec3 halfExtents, float yawDegrees = 0);
    void addObstacle(Vec3 centre, Vec3 halfExtents, float yawDegrees = 0);
    friend bool operator==(const NavMeshGeometry&, const NavMeshGeometry&) = default;
};

// A polygon of a mesh, as a walker remembers the one it stands on; 0 is none.
using NavPolygon = std::uint64_t;

enum class NavPathStatus { Found, NoMesh, StartOffMesh, EndOffMesh, Unreachable };

struct NavPath {
    NavPathStatus status = NavPathStatus::NoMesh;
    std::vector<Vec3> points;  // start, each corner, end; on the mesh
};

// A tiled Detour mesh. Queries share scratch memory: use a mesh from one thread at a time.
class NavMesh {
public:
    NavMesh();
    ~NavMesh();
    NavMesh(NavMesh&&) noexcept;
    NavMesh& operator=(NavMesh&&) noexcept;

    // Replaces the mesh. On failure the mesh is left empty and the reason is logged.
    bool build(const NavMeshGeometry& geometry, const NavMeshDef& def = {});
    bool empty() const;
    int polygonCount() const;
    // The settings the mesh was built with, with the cell size it ended up using.
    const NavMeshDef& def() const { return def_; }

    // The built mesh as bytes, its settings and tiles, for NavMeshCache; empty where the mesh
    // lives outside the game (the browser's).
    std::vector<unsigned char> save() const;
    // Replaces the mesh with one saved by this build of the game. Nothing is taken on trust: bytes
    // of another version, cut short or not adding up leave the mesh empty and return why.
    std::optional<std::string> load(std::span<const unsigned char> bytes);

    // The closest point of the mesh to `point` within the box of `halfExtents` around it.
    std::optional<Vec3> nearestPoint(Vec3 point, Vec3 halfExtents) const;
    // The same answer for a walker that remembers its polygon: while `point` stays over it, no
    // search; otherwise the search, and `polygon` becomes the one found.
    std::optional<Vec3> nearestPoint(Vec3 point, Vec3 halfExtents, NavPolygon& polygon) const;
    // Whether `point` lies over the mesh, at most `heightTolerance` above or below its surface.
    bool isOnMesh(Vec3 point, float heightTolerance = 0.5f) const;
    // The shortest walk from start to end, each first moved to the nearest mesh point within
    // `halfExtents`. Only a walk that reaches the end counts as found.
    NavPath findStraightPath(Vec3 start, Vec3 end, Vec3 halfExtents) const;

private:
    struct Detour;
    std::unique_ptr<Detour> detour_;
    NavMeshDef def_;
};

}  // namespace engine
