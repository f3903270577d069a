#pragma once
// The navigation service that moves agents over the scene's navigation mesh. Without one
// (tests of other services) agents keep their destination and stand still.

#include "platform/core/Engine.h"

namespace engine {

class NavMeshAgent;

class NavService : public Service {
public:
    virtual void moveAgent(NavMeshAgent& agent, float dt) = 0;
    virtual void agentRemoved(NavMeshAgent& agent) = 0;
    // A NavMeshSurface joined or left the walkable set: its object was activated, deactivated or
    // destroyed, it was switched on or off, or a scene loaded. The mesh is out of date.
    virtual void surfacesChanged() = 0;
};

}  // namespace engine
