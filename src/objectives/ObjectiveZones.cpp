#include "objectives/ObjectiveZones.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "objectives/CheckPointScript.h"
#include "objectives/DestinationScript.h"
#include "objectives/Parking.h"
#include "objectives/Pick_Drop.h"

using engine::Ref;
using engine::SceneObject;
using engine::Vec3;

namespace {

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

void collect(const Ref<SceneObject>& r, std::vector<ObjectiveZone>& out) {
    const SceneObject* o = r.tryGet();
    if (!o) return;
    if (const Ref<engine::Collider> trigger = triggerOf(*o)) {
        ObjectiveZone z{o->self(), {}, trigger, ZoneKind::Checkpoint, o->path()};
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

bool isOpen(const ObjectiveZone& z) {
    auto shows = [&](const Ref<SceneObject>& marker) {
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

bool zoneContains(const ObjectiveZone& z, Vec3 point) {
    const engine::Collider* c = z.trigger.tryGet();
    if (!c) return false;
    const SceneObject& o = c->object();
    Vec3 scale = o.localScale();
    for (const SceneObject* p = o.parent().tryGet(); p; p = p->parent().tryGet())
        scale = {scale.x * p->localScale().x, scale.y * p->localScale().y,
                 scale.z * p->localScale().z};
    const Vec3 local = o.rotation().conjugate() * (point - o.position());
    if (const auto* box = dynamic_cast<const engine::BoxCollider*>(c))
        return std::fabs(local.x - box->center.x * scale.x) <=
                   std::fabs(box->size.x * scale.x) / 2 &&
               std::fabs(local.z - box->center.z * scale.z) <= std::fabs(box->size.z * scale.z) / 2;
    if (const auto* sphere = dynamic_cast<const engine::SphereCollider*>(c)) {
        const float r =
            sphere->radius * std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
        return std::hypot(local.x - sphere->center.x * scale.x,
                          local.z - sphere->center.z * scale.z) <= r;
    }
    return false;
}

std::vector<int> nextObjectives(const std::vector<ObjectiveZone>& zones,
                                const std::vector<int>& open) {
    std::vector<int> next;
    for (int i : open)
        if (zones[i].kind != ZoneKind::LevelEnd) next.push_back(i);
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
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}
