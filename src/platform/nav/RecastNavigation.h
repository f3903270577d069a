#pragma once
// The world's navigation: one Recast mesh made from the scene's active NavMeshSurface boxes, and
// the walk of every NavMeshAgent over it. The mesh is brought up to date at the end of a frame in
// which the set of surfaces changed (a scene load, a level root switched on or off), so that the
// load pays for it and no frame of play does; an agent that moves before then builds it at once.
// Built meshes are kept by the geometry they were made from: a restart of the same scene, or a
// level whose surfaces were seen before, finds its mesh ready; with a cache folder, so does the
// first load of a scene whose mesh an earlier run built.

#include <deque>
#include <filesystem>
#include <optional>
#include <unordered_map>

#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshCache.h"
#include "platform/nav/NavService.h"
#include "platform/nav/detail/NavAgentMotion.h"

namespace engine {

class RecastNavigation : public NavService {
public:
    // With a cache folder, each mesh built is kept there and read back at later loads.
    explicit RecastNavigation(NavMeshDef def = {}, std::filesystem::path cacheFolder = {});

    // Plans the agent's walk to its destination when that changed, moves it for dt seconds of
    // scaled time and puts its object there, turned about the world's up to face its way. An
    // object moved by other code since the last step walks on from where it was put.
    void moveAgent(NavMeshAgent& agent, float dt) override;
    void agentRemoved(NavMeshAgent& agent) override;
    void surfacesChanged() override { meshStale_ = true; }
    void endOfFrame() override;

    // The mesh of the current surfaces, built first if they changed since.
    const NavMesh& mesh();
    // How many meshes were built rather than found among those kept or read from the cache.
    int buildCount() const { return builds_; }

private:
    struct Walker {
        NavAgentMotion motion;
        // Where the object stood and how it faced after the last step: a different position
        // means other code moved it.
        Vec3 placedAt;
        float placedYaw;
    };
    struct Built {
        NavMeshGeometry geometry;
        NavMesh mesh;
    };
    // Meshes kept at most: the game scene's levels and a test scene or two.
    static constexpr std::size_t kKeptMeshes = 4;

    Walker& walkerOf(NavMeshAgent& agent);
    void rebuild();

    NavMeshDef def_;
    std::optional<NavMeshCache> cache_;
    std::deque<Built> built_;  // the most recently used first; the front is the current mesh
    NavMesh none_;             // the mesh of a scene without walkable surfaces
    const NavMesh* mesh_ = &none_;
    int builds_ = 0;
    bool meshStale_ = true;
    bool emptyUnreported_ = false;  // the surfaces are gone and no agent was told yet
    std::unordered_map<Ref<NavMeshAgent>, Walker> walkers_;
};

}  // namespace engine
