/*
 * Forwards agents' frame updates and removal, and changes to the surface set, to the world's
 * NavService; with no service registered, nothing happens.
 */
#include "platform/nav/NavMeshAgent.h"

#include "platform/nav/NavService.h"

namespace engine {

void NavMeshAgent::setDestination(Vec3 destination) {
    destination_ = destination;
    hasDestination_ = true;
}

void NavMeshAgent::update() {
    if (NavService* nav = world().service<NavService>()) nav->moveAgent(*this, deltaTime());
}

// Lets the service drop what it keeps for this agent, such as RecastNavigation's walker entry.
NavMeshAgent::~NavMeshAgent() {
    if (NavService* nav = World::current().service<NavService>()) nav->agentRemoved(*this);
}

namespace {
void reportSurfaceChange() {
    if (NavService* nav = world().service<NavService>()) nav->surfacesChanged();
}
}  // namespace

void NavMeshSurface::activated() { reportSurfaceChange(); }
void NavMeshSurface::deactivated() { reportSurfaceChange(); }

}  // namespace engine
