#include "objectives/CheckPointScript.h"

#include "level/GameManager.h"
#include "level/Manager.h"
#include "platform/minimap/MiniMap.h"

namespace {
constexpr float kBrakeDrag = 5.0f;
constexpr double kFreezeDelay = 1.0;
}  // namespace

void CheckPointScript::started() { rb = playerBus()->getComponent<engine::Rigidbody>(); }

void CheckPointScript::triggerEntered(engine::Ref<engine::SceneObject> other) {
    object().component<engine::MiniMapMarker>().isActive = false;
    if (other != playerBus()) return;
    // The objective this checkpoint opened has done its job and gone (a boarding zone after the
    // children got on): the route has moved on, and a stopping point must not hold the bus again.
    if (!next && !next.isNull()) return;
    if (increaseDrag) {
        rb->drag = kBrakeDrag;
        invoke("Kinem", kFreezeDelay);
    }
    GameManager::Instance->checkPointCounter -= 1;
    next->setActive(true);
    mesh->setActive(false);
}

void CheckPointScript::Kinem() { rb->isKinematic = true; }

void CheckPointScript::reflect(engine::TypeBuilder<CheckPointScript>& t) {
    t.field("next", &CheckPointScript::next)
        .field("mesh", &CheckPointScript::mesh)
        .field("increaseDrag", &CheckPointScript::increaseDrag)
        .field("rb", &CheckPointScript::rb).optional()
        .op("Kinem", &CheckPointScript::Kinem);
}
