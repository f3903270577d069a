// The autopilot's objectives: the zones of the level being played and which of them the bus may
// enter next (the finding and the rule of a zone visited are shared with the guidance, in
// objectives/ObjectiveZones.h).
//
// Index of this file
// [SECTION] Scene lookups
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

// --- Scene lookups ---

namespace autopilot {

bool alive(const Ref<SceneObject>& r) {
    const SceneObject* o = r.tryGet();
    return o && o->activeInHierarchy() && !o->isDestroyRequested();
}

}  // namespace autopilot

// --- The level's zones ---

bool Autopilot::Play::Objectives::isOf(const GameManager& gm) const {
    return controller == gm.self<GameManager>() && level == gm.lvl;
}

void Autopilot::Play::Objectives::collect(GameManager& gm, std::string& holding) {
    controller = gm.self<GameManager>();
    level = gm.lvl;
    zones.clear();
    cutScenes.clear();
    open.clear();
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

std::vector<int> Autopilot::Play::Objectives::openZones(const Footprint& busFoot) {
    return visitOpenZones(zones, busFoot, inZone);
}

}  // namespace client
