#pragma once
// Leads its object along waypoints with the object's navigation agent: a student walking off or
// onto the bus. The boarding zone enables it when the student is to walk; it starts then.

#include "platform/core/Engine.h"
#include "platform/nav/NavMeshAgent.h"

class Patrol : public engine::Component {
public:
    engine::CheckedArray<engine::Ref<engine::SceneObject>> points;  // the waypoints
    int destPoint = 0;                                              // index of the next waypoint
    engine::Ref<engine::NavMeshAgent> agent;                        // taken at start

    // Heads the agent for waypoint destPoint and moves destPoint on, cycling. Called every frame,
    // so the destination steps through the waypoints frame by frame, whatever the time scale.
    void GotoNextPoint();

    void started() override;
    void update() override;

    static void reflect(engine::TypeBuilder<Patrol>& t);
};
