#pragma once
// The zones a level's route is built from (checkpoints, stops, the level end, boarding zones,
// parking zones), which of them are still to be entered, and the one the bus should make for
// next, and when the bus is in one. The guidance on the driving screen and the autopilot both
// steer by it.

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/GroundBox.h"

enum class ZoneKind { Checkpoint, StoppingPoint, Stop, LevelEnd, Boarding, Parking, ParkingSpot };

// "checkpoint", "stop", "level end", ... for log lines and reports.
const char* describe(ZoneKind kind);
// Whether the bus stops in a zone of this kind rather than driving through it.
bool holdsBus(ZoneKind kind);

struct ObjectiveZone {
    engine::Ref<engine::SceneObject> object;
    engine::Ref<engine::Component> component;  // the zone's objective component
    engine::Ref<engine::Collider> trigger;
    ZoneKind kind = ZoneKind::Checkpoint;
    std::string path;
    bool visited = false;  // the bus has been inside it while it was open; set by the caller
};

// The objective zones at or below `root`, depth first: objects with a trigger collider and one
// of CheckPointScript, DestinationScript, Pick_Drop or Parking.
std::vector<ObjectiveZone> collectObjectiveZones(const engine::Ref<engine::SceneObject>& root);

// Whether the zone can be entered now: its object active and not being destroyed, its component
// there and its trigger active.
bool isLive(const ObjectiveZone& zone);
// Whether the zone is still to be entered: its marker still shows, or, for a zone without a
// marker, the bus has not been inside it yet. A level end counts once only.
bool isOpen(const ObjectiveZone& zone);

// The bus's body: the first active solid collider on the bus or beneath it.
engine::Ref<engine::Collider> busBodyOf(const engine::Ref<engine::SceneObject>& bus);
// Whether the bus is in the zone, the one rule for the guidance and the autopilot alike: the
// bus's body, 0.2 m in from each side, overlaps the zone's trigger seen from above, and their
// heights overlap.
bool busInZone(const ObjectiveZone& zone, const engine::GroundBox& busBody);
// The bus seen from above: its body's ground box, or a point at its position when it has none.
engine::GroundBox busGroundBox(const engine::SceneObject& bus);
// Marks the live zones the bus is in as visited and returns the open ones, as indices into
// `zones`; `busInAny` tells whether the bus is in any live zone.
std::vector<int> visitOpenZones(std::vector<ObjectiveZone>& zones, const engine::GroundBox& busBody,
                                bool& busInAny);

// Of the open zones (indices into `zones`), those the bus should make for: all but the level end,
// which comes last since every other open zone is on the way to it.
std::vector<int> nextObjectives(const std::vector<ObjectiveZone>& zones,
                                const std::vector<int>& open);
// Of those, the nearest to `from` seen from above; -1 when none is open.
int nearestObjective(const std::vector<ObjectiveZone>& zones, const std::vector<int>& open,
                     engine::Vec3 from);
