#include "platform/nav/NavMesh.h"

// What a mesh is built from, the same for every navigation library the game builds on.

namespace engine {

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
    const int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), triangleVertices.begin(), triangleVertices.end());
    for (int index : triangleIndices) indices.push_back(base + index);
}

void NavMeshGeometry::addBox(Vec3 centre, Vec3 halfExtents, float yawDegrees) {
    std::array<Vec3, 4> top = boxCorners(centre, halfExtents, yawDegrees, centre.y + halfExtents.y);
    const int quad[6] = {0, 1, 2, 0, 2, 3};
    addTriangles(top, quad);
}

void NavMeshGeometry::addObstacle(Vec3 centre, Vec3 halfExtents, float yawDegrees) {
    obstacles.push_back({centre, halfExtents, yawDegrees});
}

}  // namespace engine
