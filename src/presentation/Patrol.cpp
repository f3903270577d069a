#include "presentation/Patrol.h"

void Patrol::started() {
    agent = object().getComponent<engine::NavMeshAgent>();
    // The student walks on through each waypoint instead of slowing down at it.
    agent->autoBraking = false;
    GotoNextPoint();
}

void Patrol::update() { GotoNextPoint(); }

void Patrol::GotoNextPoint() {
    if (points.empty()) return;
    agent->setDestination(points[destPoint]->position());
    destPoint = (destPoint + 1) % points.size();
}

void Patrol::reflect(engine::TypeBuilder<Patrol>& t) {
    t.field("points", &Patrol::points)
        .field("destPoint", &Patrol::destPoint)
        .field("agent", &Patrol::agent)
        .optional()
        .op("GotoNextPoint", &Patrol::GotoNextPoint);
}
