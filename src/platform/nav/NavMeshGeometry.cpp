/*
 * Gathers the triangles and obstacles a mesh is built from, checks them and translates the
 * settings into cells. Boxes pass through boxCorners and addTriangles into the shared vertex and
 * index lists, which prepare then validates and sorts by slope. Because prepare may enlarge
 * def.cellSize, recastSettings has to be given the definition after that call, or its cell counts
 * would belong to the finer grid.
 */
#include <cmath>
#include <cstdio>

#include "platform/core/Log.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/detail/NavBuild.h"

// What a mesh is built from, and what it answers from nearestPoint alone: the same for every
// navigation library the game builds on.

namespace engine {

namespace {
// How close, horizontally, a point must be to the mesh to count as on it; covers the rounding of
// points that lie exactly on a polygon's edge.
constexpr float kOnMeshTolerance = 0.01f;
}  // namespace

// The search box is square while the tolerance is a circle, so the result is measured again: an
// offset of 0.009 in both x and z lies in the box, but 0.000162 exceeds 0.0001 and the point is
// off the mesh.
bool NavMesh::isOnMesh(Vec3 point, float heightTolerance) const {
    std::optional<Vec3> nearest =
        nearestPoint(point, {kOnMeshTolerance, heightTolerance, kOnMeshTolerance});
    if (!nearest) return false;
    float dx = nearest->x - point.x;
    float dz = nearest->z - point.z;
    return dx * dx + dz * dz <= kOnMeshTolerance * kOnMeshTolerance &&
           std::abs(nearest->y - point.y) <= heightTolerance;
}

// The corners go round the rectangle, so 0-1-2 and 0-2-3 cover it without overlap. All get the
// height `y`; halfExtents.y is not used.
std::array<Vec3, 4> boxCorners(Vec3 centre, Vec3 halfExtents, float yawDegrees, float y) {
    Quat turn = Quat::euler(0, yawDegrees, 0);
    std::array<Vec3, 4> corners;
    const float signs[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (int i = 0; i < 4; ++i) {
        Vec3 offset = turn * Vec3{signs[i][0] * halfExtents.x, 0, signs[i][1] * halfExtents.z};
        corners[i] = {centre.x + offset.x, y, centre.z + offset.z};
    }
    return corners;
}

void NavMeshGeometry::addTriangles(std::span<const Vec3> triangleVertices,
                                   std::span<const int> triangleIndices) {
    // Taken before the insertion: with 4 vertices present, a given index 2 is stored as 6. The
    // spans must not view this geometry's own lists, which may move as they grow.
    const int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), triangleVertices.begin(), triangleVertices.end());
    for (int index : triangleIndices) indices.push_back(base + index);
}

// Only the top face is added; the box's sides and underside do not enter the mesh.
void NavMeshGeometry::addBox(Vec3 centre, Vec3 halfExtents, float yawDegrees) {
    std::array<Vec3, 4> top = boxCorners(centre, halfExtents, yawDegrees, centre.y + halfExtents.y);
    const int quad[6] = {0, 1, 2, 0, 2, 3};
    addTriangles(top, quad);
}

void NavMeshGeometry::addObstacle(Vec3 centre, Vec3 halfExtents, float yawDegrees) {
    obstacles.push_back({centre, halfExtents, yawDegrees});
}

std::optional<std::string> navbuild::prepare(const NavMeshGeometry& geometry, NavMeshDef& def,
                                             std::vector<bool>& walkable) {
    // Phrased as a negated condition so that a NaN in these settings fails it too.
    if (!(def.cellSize > 0 && def.cellHeight > 0 && def.agentHeight >= 3 * def.cellHeight &&
          def.agentRadius >= 0 && def.maxClimb >= 0)) {
        return "cell sizes must be positive and the agent at least three cells tall";
    }
    const std::size_t triangleCount = geometry.indices.size() / 3;
    const int vertexCount = static_cast<int>(geometry.vertices.size());
    // Checked before the loop below uses the indices to reach into the vertices.
    for (int index : geometry.indices) {
        if (index < 0 || index >= vertexCount) return "a triangle index is out of range";
    }
    if (triangleCount == 0) return "no walkable surfaces were given";

    // For a unit normal, y is the cosine of the slope, so a limit of 45 degrees asks for at least
    // 0.707. Comparing against minUp * length avoids dividing, and length > 0 leaves out triangles
    // without area.
    const float minUp = std::cos(def.maxSlope * kDegToRad);
    walkable.assign(triangleCount, false);
    double walkableArea = 0;  // seen from above
    for (std::size_t t = 0; t < triangleCount; ++t) {
        const int* tri = &geometry.indices[3 * t];
        const Vec3 a = geometry.vertices[static_cast<std::size_t>(tri[0])];
        const Vec3 normal = cross(geometry.vertices[static_cast<std::size_t>(tri[1])] - a,
                                  geometry.vertices[static_cast<std::size_t>(tri[2])] - a);
        const float length = normal.length();
        if (length > 0 && std::abs(normal.y) >= minUp * length) {
            walkable[t] = true;
            // The cross product is twice the triangle's area, so half its y is the area seen from
            // above. Surfaces lying over each other are each counted.
            walkableArea += std::abs(normal.y) / 2;
        }
    }
    // A limit of 0 or less switches this off. With 40000 m2, 1000000 cells and 0.1 m cells, the
    // limit is 10000 m2, so the size becomes sqrt(0.04) = 0.2 m.
    if (def.maxWalkableCells > 0 &&
        walkableArea > double(def.maxWalkableCells) * def.cellSize * def.cellSize) {
        const float coarser = static_cast<float>(std::sqrt(walkableArea / def.maxWalkableCells));
        char text[160];
        std::snprintf(
            text, sizeof(text),
            "navmesh: %.0f m2 walkable, more than %d cells of %.2f m; building with %.2f m cells",
            walkableArea, def.maxWalkableCells, def.cellSize, coarser);
        log().info(text);
        def.cellSize = coarser;
    }
    return std::nullopt;
}

navbuild::RecastSettings navbuild::recastSettings(const NavMeshDef& def) {
    RecastSettings s;
    s.cs = def.cellSize;
    s.ch = def.cellHeight;
    s.walkableSlopeAngle = def.maxSlope;
    // Height and radius round up and climb rounds down, so the agent gets no less room and no
    // higher step than asked. A radius of 0.5 with 0.3 m cells gives 2 cells; a climb of 0.5 with
    // 0.2 m cell height gives 2.
    s.walkableHeight = static_cast<int>(std::ceil(def.agentHeight / def.cellHeight));
    s.walkableClimb = static_cast<int>(std::floor(def.maxClimb / def.cellHeight));
    s.walkableRadius = static_cast<int>(std::ceil(def.agentRadius / def.cellSize));
    s.borderSize = s.walkableRadius + 3;
    s.tileSize = kTileCells;
    s.maxEdgeLen = static_cast<int>(def.maxEdgeLength / def.cellSize);
    s.maxSimplificationError = def.maxSimplificationError;
    const float cellArea = def.cellSize * def.cellSize;
    // Areas are divided by the area of one cell and cut to whole cells: 2 m2 at 0.3 m cells is 22.
    s.minRegionArea = static_cast<int>(def.minRegionArea / cellArea);
    s.mergeRegionArea = static_cast<int>(def.mergeRegionArea / cellArea);
    s.maxVertsPerPoly = 6;  // Detour's DT_VERTS_PER_POLYGON, which both libraries are built with
    // These two stay in world units, unlike the cell counts above.
    s.detailSampleDist = 6 * def.cellSize;
    s.detailSampleMaxError = def.cellHeight;
    return s;
}

}  // namespace engine
