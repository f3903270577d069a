#pragma once
// Navigation meshes kept in a folder, so that the mesh of a scene is built once and read back at
// its later loads. A file is named by a hash of the geometry it was built from and holds, beside
// the mesh, the hash of the build settings and one of its own bytes: a file made for other
// settings, by another version of the game or damaged is never used; the mesh is built again,
// with one log line, and the file written over.

#include <cstdint>
#include <filesystem>

#include "platform/nav/NavMesh.h"

namespace engine {

class NavMeshCache {
public:
    explicit NavMeshCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // Reads the mesh of `geometry` built with `def` into `mesh`. False when it must be built:
    // nothing kept for it, or a kept file that is unusable (said in the log).
    bool read(NavMesh& mesh, const NavMeshGeometry& geometry, const NavMeshDef& def) const;
    // Keeps a mesh just built from `geometry` with `def`. A folder that cannot be written is
    // said once; the game goes on building.
    void write(const NavMesh& mesh, const NavMeshGeometry& geometry, const NavMeshDef& def);

    // The file that holds the mesh of `geometry`.
    std::filesystem::path fileFor(const NavMeshGeometry& geometry) const;

private:
    std::filesystem::path folder_;
    bool writeFailed_ = false;
};

}  // namespace engine
