/*
 * Looks through the live scene tree for the component that runs a level, reads from it whether its
 * pause panel is open, and calls its pause or resume operation by name. Nothing is kept between
 * calls: each request searches the world afresh, so a replaced scene leaves no stale pointer here.
 */
#include "client/desktop/DesktopPause.h"

#include <string>

#include "platform/core/Engine.h"
#include "platform/vehicle/DrivingControls.h"

namespace client {

namespace {

// Depth-first search in hierarchy order that returns the first match, or null. An inactive object
// is dropped with its whole subtree.
engine::Component* findActive(const engine::TypeInfo& type) {
    std::vector<engine::Ref<engine::SceneObject>> stack(engine::world().roots().rbegin(),
                                                        engine::world().roots().rend());
    while (!stack.empty()) {
        const engine::SceneObject* o = stack.back().tryGet();
        stack.pop_back();
        if (!o || !o->activeInHierarchy()) continue;
        for (const engine::Ref<engine::Component>& rc : o->components())
            if (engine::Component* c = rc.tryGet();
                c && c->isActiveAndEnabled() && type.isInstance(*c))
                return c;
        // Pushed in reverse because the stack pops from the back: children A, B go in as B, A, so
        // A and its descendants are visited before B.
        stack.insert(stack.end(), o->children().rbegin(), o->children().rend());
    }
    return nullptr;
}

// The active level controller and whether its pause panel is open; none when no level runs.
struct Level {
    engine::Component* manager = nullptr;
    bool paused = false;
};

Level runningLevel() {
    const engine::TypeInfo* type = engine::registry().find("GameManager");
    const engine::FieldInfo* panelField = type ? type->findField("PausePanel") : nullptr;
    engine::Component* manager = panelField ? findActive(*type) : nullptr;
    if (!manager) return {};
    // A value of another type or an empty reference counts as not paused.
    const engine::Value panel = panelField->get(*manager);
    const auto* ref = std::get_if<engine::Ref<engine::SceneObject>>(&panel);
    return {manager, ref && *ref && (*ref)->activeSelf()};
}

bool callOp(engine::Component& manager, const char* op, const char* why) {
    const engine::OpInfo* info = manager.type().findOp(op);
    return info && engine::world().guarded(manager, std::string(op) + " (" + why + ")",
                                           [&] { info->call(manager, engine::Value{}); });
}

}  // namespace

bool pauseRunningLevel() {
    const Level level = runningLevel();
    if (!level.manager || level.paused || !engine::DrivingControls::shown()) return false;
    return callOp(*level.manager, "pauseGame", "the game lost the player's attention");
}

bool togglePause() {
    const Level level = runningLevel();
    // Resuming does not ask for the driving controls, unlike pausing.
    if (level.manager && level.paused) return callOp(*level.manager, "resumeGame", "pause key");
    return pauseRunningLevel();
}

}  // namespace client
