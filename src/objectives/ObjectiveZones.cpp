/*
 * Turns the scene tree under a root into a flat list of zones, then answers from that list which
 * zones are still to be entered, whether the bus stands in one and which is nearest.
 * collectObjectiveZones() builds the list; visitOpenZones() reads the scene afresh at each call,
 * updates the visited flags and returns the indices that nextObjectives() and nearestObjective()
 * take. Those indices are positions in that same vector, so it must not be reordered or shortened
 * between the calls. The bus comes in as a ground box, which busGroundBox() makes from the
 * collider busBodyOf() finds.
 */
#include "objectives/ObjectiveZones.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "objectives/CheckPointScript.h"
#include "objectives/DestinationScript.h"
#include "objectives/Parking.h"
#include "objectives/Pick_Drop.h"

using engine::Ref;
using engine::SceneObject;
using engine::Vec3;

namespace {

// An object queued for destruction counts as gone from the moment its removal is asked for, even
// while it still exists.
bool alive(const Ref<SceneObject>& r) {
    const SceneObject* o = r.tryGet();
    return o && o->activeInHierarchy() && !o->isDestroyRequested();
}

Ref<engine::Collider> triggerOf(const SceneObject& o) {
    for (const Ref<engine::Component>& r : o.components())
        if (auto* c = dynamic_cast<engine::Collider*>(r.tryGet()); c && c->isTrigger)
            return c->self<engine::Collider>();
    return {};
}

// Activity is not checked here, so zones that are switched off now are listed too and can become
// live later; isLive() sorts them out at each use.
void collect(const Ref<SceneObject>& r, std::vector<ObjectiveZone>& out) {
    const SceneObject* o = r.tryGet();
    if (!o) return;
    if (const Ref<engine::Collider> trigger = triggerOf(*o)) {
        ObjectiveZone z{o->self(), {}, trigger, ZoneKind::Checkpoint, o->path()};
        // The order of these branches decides the kind when an object carries several of the
        // scripts: a DestinationScript wins over a CheckPointScript, then Pick_Drop, then Parking.
        // The flags are read once, so a later change to them does not alter the zone's kind.
        if (const auto d = o->getComponent<DestinationScript>()) {
            z.component = d;
            z.kind = d->destination ? ZoneKind::LevelEnd : ZoneKind::Stop;
        } else if (const auto cp = o->getComponent<CheckPointScript>()) {
            z.component = cp;
            z.kind = cp->increaseDrag ? ZoneKind::StoppingPoint : ZoneKind::Checkpoint;
        } else if (const auto pd = o->getComponent<Pick_Drop>()) {
            z.component = pd;
            z.kind = ZoneKind::Boarding;
        } else if (const auto pk = o->getComponent<Parking>()) {
            z.component = pk;
            z.kind = pk->NoPoint ? ZoneKind::ParkingSpot : ZoneKind::Parking;
        }
        if (z.component) out.push_back(std::move(z));
    }
    for (const Ref<SceneObject>& child : o->children()) collect(child, out);
}

float flatDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

const char* describe(ZoneKind kind) {
    switch (kind) {
        case ZoneKind::Checkpoint:
            return "checkpoint";
        case ZoneKind::StoppingPoint:
            return "stopping checkpoint";
        case ZoneKind::Stop:
            return "stop";
        case ZoneKind::LevelEnd:
            return "level end";
        case ZoneKind::Boarding:
            return "boarding zone";
        case ZoneKind::Parking:
            return "parking checkpoint";
        case ZoneKind::ParkingSpot:
            return "parking spot";
    }
    return "zone";
}

// A kind added to the enum counts as holding the bus unless it is named here.
bool holdsBus(ZoneKind kind) { return kind != ZoneKind::Checkpoint && kind != ZoneKind::Parking; }

std::vector<ObjectiveZone> collectObjectiveZones(const Ref<SceneObject>& root) {
    std::vector<ObjectiveZone> zones;
    collect(root, zones);
    return zones;
}

bool isLive(const ObjectiveZone& z) {
    const engine::Collider* t = z.trigger.tryGet();
    return alive(z.object) && z.component.tryGet() && t && t->isActiveAndEnabled();
}

// Dereferences the component, so call it for zones that isLive() has accepted. The casts rely on
// collect() setting kind and component together.
bool isOpen(const ObjectiveZone& z) {
    auto shows = [&](const Ref<SceneObject>& marker) {
        // With a marker, the marker alone decides: the zone stays open while it shows, even if
        // visited. Without one, the visited flag decides.
        return marker.isNull() ? !z.visited : alive(marker);
    };
    switch (z.kind) {
        case ZoneKind::Checkpoint:
        case ZoneKind::StoppingPoint:
            return shows(static_cast<CheckPointScript&>(*z.component).mesh);
        case ZoneKind::Stop:
            return shows(static_cast<DestinationScript&>(*z.component).destMesh);
        case ZoneKind::LevelEnd:
            return !z.visited && shows(static_cast<DestinationScript&>(*z.component).destMesh);
        case ZoneKind::Boarding:
            return !z.visited;
        case ZoneKind::Parking:
        case ZoneKind::ParkingSpot:
            return shows(static_cast<Parking&>(*z.component).parking);
    }
    return false;
}

Ref<engine::Collider> busBodyOf(const Ref<SceneObject>& bus) {
    std::vector<Ref<SceneObject>> open{bus};
    while (!open.empty()) {
        const Ref<SceneObject> r = open.back();
        open.pop_back();
        const SceneObject* o = r.tryGet();
        // An inactive object is skipped together with everything beneath it.
        if (!o || !o->activeInHierarchy()) continue;
        for (const Ref<engine::Component>& c : o->components())
            if (auto* body = dynamic_cast<engine::Collider*>(c.tryGet()); body && !body->isTrigger)
                return body->self<engine::Collider>();
        // Children go on in reverse so that the first is taken off next: for A and B, all of A's
        // subtree is searched before B.
        open.insert(open.end(), o->children().rbegin(), o->children().rend());
    }
    return {};
}

bool busInZone(const ObjectiveZone& zone, const engine::GroundBox& busBody) {
    const engine::Collider* trigger = zone.trigger.tryGet();
    if (!trigger) return false;
    engine::GroundBox inner = busBody;
    // Taking 0.2 off a half size moves both sides in by 0.2, so a half width of 1.25 becomes 1.05.
    // The floor of 0.1 keeps a box for a bus that is a mere point.
    inner.halfX = std::max(0.1f, inner.halfX - 0.2f);
    inner.halfZ = std::max(0.1f, inner.halfZ - 0.2f);
    const engine::GroundBox z = engine::groundBox(*trigger);
    return z.bottom < busBody.top && busBody.bottom < z.top && overlaps(inner, z);
}

engine::GroundBox busGroundBox(const SceneObject& bus) {
    if (const engine::Collider* body = busBodyOf(bus.self()).tryGet())
        return engine::groundBox(*body);
    const Vec3 p = bus.position();
    return {p, 0, 0, 0, p.y, p.y};
}

std::vector<int> visitOpenZones(std::vector<ObjectiveZone>& zones, const engine::GroundBox& busBody,
                                bool& busInAny) {
    std::vector<int> open;
    busInAny = false;
    for (std::size_t i = 0; i < zones.size(); ++i) {
        ObjectiveZone& z = zones[i];
        if (!isLive(z)) continue;
        const bool inside = busInZone(z, busBody);
        busInAny = busInAny || inside;
        // Marking comes before isOpen(), so a zone without a marker closes in the same call in
        // which the bus is first found inside.
        if (inside) z.visited = true;
        if (isOpen(z)) open.push_back(static_cast<int>(i));
    }
    return open;
}

std::vector<int> nextObjectives(const std::vector<ObjectiveZone>& zones,
                                const std::vector<int>& open) {
    std::vector<int> next;
    for (int i : open)
        if (zones[i].kind != ZoneKind::LevelEnd) next.push_back(i);
    // With a stop 2 and a level end 5 open the result is {2}; with only 5 open the list above is
    // empty and {5} is returned.
    return next.empty() ? open : next;
}

int nearestObjective(const std::vector<ObjectiveZone>& zones, const std::vector<int>& open,
                     Vec3 from) {
    // The same choice as nextObjectives() makes, without a list of its own: it runs every frame.
    const bool others = std::any_of(open.begin(), open.end(),
                                    [&](int i) { return zones[i].kind != ZoneKind::LevelEnd; });
    int best = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (int i : open) {
        if (others && zones[i].kind == ZoneKind::LevelEnd) continue;
        const float d = flatDistance(zones[i].object->position(), from);
        // The strict comparison keeps the earlier of two zones at the same distance. With nothing
        // open, best stays -1.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}
