/*
 * Pauses the level being driven by finding its manager through the type registry and calling the
 * pause operation by name. A missing type, field, operation or active manager ends the attempt
 * with false, so callers need not know whether a level is running.
 */
#include "client/DesktopPause.h"

#include "platform/core/Engine.h"
#include "platform/vehicle/DrivingControls.h"

namespace client {

namespace {

engine::Component* findActive(const engine::TypeInfo& type) {
    // Roots and children are pushed in reverse, so the stack yields them in hierarchy order,
    // parents first. An inactive object is dropped with its whole subtree.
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
        stack.insert(stack.end(), o->children().rbegin(), o->children().rend());
    }
    return nullptr;
}

}  // namespace

bool pauseRunningLevel() {
    const engine::TypeInfo* type = engine::registry().find("GameManager");
    const engine::FieldInfo* panelField = type ? type->findField("PausePanel") : nullptr;
    const engine::OpInfo* pause = type ? type->findOp("pauseGame") : nullptr;
    if (!panelField || !pause || !engine::DrivingControls::shown()) return false;
    engine::Component* manager = findActive(*type);
    if (!manager) return false;
    const engine::Value panel = panelField->get(*manager);
    const auto* ref = std::get_if<engine::Ref<engine::SceneObject>>(&panel);
    // An active panel means the game is paused already, so it is not paused twice.
    if (ref && *ref && (*ref)->activeSelf()) return false;
    return engine::world().guarded(*manager, "pauseGame (the game lost the player's attention)",
                                   [&] { pause->call(*manager, engine::Value{}); });
}

}  // namespace client
