#pragma once
// What every navigation library the game builds its meshes with does first.

#include <optional>
#include <string>
#include <vector>

#include "platform/nav/NavMesh.h"

namespace engine::navbuild {

// Checks a build's settings and surfaces and marks each triangle walkable by its slope alone, so
// that the scene's triangles may be wound either way. A walkable area larger than
// def.maxWalkableCells cells coarsens def.cellSize to stay within it, with one log line. Returns
// why the mesh cannot be built, or nothing.
std::optional<std::string> prepare(const NavMeshGeometry& geometry, NavMeshDef& def,
                                   std::vector<bool>& walkable);

// Tile edge in cells. The city is built tile by tile; tiles much larger than this make Recast's
// polygon step slow, much smaller ones repeat more work along their borders.
constexpr int kTileCells = 128;

// Recast's build settings in its own units (cells), under Recast's own names, which the
// browser's module takes too: derived once from a definition for every navigation library.
struct RecastSettings {
    float cs = 0, ch = 0;                                           // cell size and height
    float walkableSlopeAngle = 0;                                   // degrees
    int walkableHeight = 0, walkableClimb = 0, walkableRadius = 0;  // cells
    int borderSize = 0, tileSize = 0, maxEdgeLen = 0;
    float maxSimplificationError = 0;
    int minRegionArea = 0, mergeRegionArea = 0;  // cells
    int maxVertsPerPoly = 0;
    float detailSampleDist = 0, detailSampleMaxError = 0;
};
RecastSettings recastSettings(const NavMeshDef& def);

}  // namespace engine::navbuild
