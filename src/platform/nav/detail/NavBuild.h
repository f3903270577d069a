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

}  // namespace engine::navbuild
