#pragma once
// The world's navigation: one Recast mesh made from the scene's active NavMeshSurface boxes, and
// the walk of every NavMeshAgent over it. The mesh is built when an agent next moves after the
// set of surfaces changed (a scene load, a level root switched on or off), so a scene without
// walkers never pays for it and a scene load pays once.

#include <unordered_map>

#include "platform/nav/NavAgentMotion.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavService.h"

namespace engine {

class RecastNavigation : public NavService {
public:
    explicit RecastNavigation(NavMeshDef def = {});

    // Plans the agent's walk to its destination when that changed, moves it for dt seconds of
    // scaled time and puts its object there, turned about the world's up to face its way. An
    // object moved by other code since the last step walks on from where it was put.
    void moveAgent(NavMeshAgent& agent, float dt) override;
    void agentRemoved(NavMeshAgent& agent) override;
    void surfacesChanged() override { meshStale_ = true; }

    // The mesh of the current surfaces, built first if they changed since.
    const NavMesh& mesh();

private:
    struct Walker {
        NavAgentMotion motion;
        // Where the object stood and how it faced after the last step: a different position
        // means other code moved it.
        Vec3 placedAt;
        float placedYaw;
    };
    Walker& walkerOf(NavMeshAgent& agent);
    void rebuild();

    NavMeshDef def_;
    NavMesh mesh_;
    bool meshStale_ = true;
    std::unordered_map<Ref<NavMeshAgent>, Walker> walkers_;
};

}  // namespace engine
