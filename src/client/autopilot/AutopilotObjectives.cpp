// The autopilot's objectives: the zones of the level being played and which of them the bus may
// enter next (the finding is shared with the guidance, in presentation/ObjectiveZones.h), and
// the footprints it takes of colliders, its bus's among them, to tell when the bus is inside one.
//
// Index of this file
// [SECTION] Scene lookups and footprints
// [SECTION] The level's zones

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "client/autopilot/detail/AutopilotPlay.h"
#include "level/GameManager.h"
#include "level/Manager.h"
#include "platform/physics/Collider.h"
#include "presentation/CutScene.h"

namespace client {

using engine::Ref;
using engine::SceneObject;
using engine::Vec3;

namespace {

Vec3 mul(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

// The product of the local scales from the object up, as colliders grow with their objects.
Vec3 worldScale(const SceneObject& o) {
    Vec3 s = o.localScale();
    for (const SceneObject* p = o.parent().tryGet(); p; p = p->parent().tryGet())
        s = mul(s, p->localScale());
    return s;
}

// The first collider of `o` that is (or is not) a trigger.
Ref<engine::Collider> colliderOf(const SceneObject& o, bool trigger) {
    for (const Ref<engine::Component>& r : o.components())
        if (auto* c = dynamic_cast<engine::Collider*>(r.tryGet()); c && c->isTrigger == trigger)
            return c->self<engine::Collider>();
    return {};
}

}  // namespace

// --- Scene lookups and footprints ---

namespace autopilot {

bool alive(const Ref<SceneObject>& r) {
    const SceneObject* o = r.tryGet();
    return o && o->activeInHierarchy() && !o->isDestroyRequested();
}

Footprint footprintOf(const engine::Collider& c) {
    const SceneObject& o = c.object();
    const Vec3 scale = worldScale(o);
    Footprint f;
    f.centre = o.position() + o.rotation() * mul(c.center, scale);
    f.yawDegrees = yawOf(o.forward());
    float halfY = 0.5f;
    if (const auto* box = dynamic_cast<const engine::BoxCollider*>(&c)) {
        f.halfX = std::fabs(box->size.x * scale.x) * 0.5f;
        halfY = std::fabs(box->size.y * scale.y) * 0.5f;
        f.halfZ = std::fabs(box->size.z * scale.z) * 0.5f;
    } else if (const auto* sphere = dynamic_cast<const engine::SphereCollider*>(&c)) {
        const float r = std::fabs(sphere->radius) *
                        std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
        f.halfX = f.halfZ = halfY = r;
    }
    f.bottom = f.centre.y - halfY;
    f.top = f.centre.y + halfY;
    return f;
}

Ref<engine::Collider> bodyOf(const Ref<SceneObject>& bus) {
    Ref<engine::Collider> found;
    walk(bus, [&](const SceneObject& o) {
        if (!found && o.activeInHierarchy()) found = colliderOf(o, false);
    });
    return found;
}

}  // namespace autopilot

// --- The level's zones ---

void Autopilot::Play::collectZones(GameManager& gm) {
    controller = gm.self<GameManager>();
    level = gm.lvl;
    zones.clear();
    cutScenes.clear();
    open.clear();
    map.reset();
    follower.reset();
    target = -1;
    Ref<SceneObject> root;
    try {
        root = gm.levels[gm.lvl - 1];
    } catch (const std::exception& e) {
        holding = std::string("the level has no root: ") + e.what();
        return;
    }
    zones = collectObjectiveZones(root);
    autopilot::walk(root, [&](const SceneObject& o) {
        if (const auto cs = o.getComponent<CutScene>()) cutScenes.push_back(cs);
    });
    // The level's own cut scene hangs from the bus spawner rather than the level root.
    if (const Manager* m = gm.object().getComponent<Manager>().tryGet()) {
        for (int i = 0; i < m->CutScenes.size(); ++i)
            autopilot::walk(m->CutScenes[i], [&](const SceneObject& o) {
                if (const auto cs = o.getComponent<CutScene>()) cutScenes.push_back(cs);
            });
    }
}

// Also marks the zones the bus stands in as visited, and notes whether it stands in any.
std::vector<int> Autopilot::Play::openZones(const Footprint& busFoot) {
    Footprint inner = busFoot;
    inner.halfX = std::max(0.1f, inner.halfX - 0.2f);
    inner.halfZ = std::max(0.1f, inner.halfZ - 0.2f);
    std::vector<int> out;
    inZone = false;
    for (std::size_t i = 0; i < zones.size(); ++i) {
        ObjectiveZone& z = zones[i];
        if (!isLive(z)) continue;
        const Footprint zf = autopilot::footprintOf(*z.trigger);
        const bool inside =
            zf.bottom < busFoot.top && busFoot.bottom < zf.top && overlaps(inner, zf);
        inZone = inZone || inside;
        if (inside) z.visited = true;
        if (isOpen(z)) out.push_back(static_cast<int>(i));
    }
    return out;
}

}  // namespace client
