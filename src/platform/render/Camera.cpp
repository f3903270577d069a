#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

namespace engine {

Vec3 Camera::toViewport(Vec3 world, float aspect) const {
    const SceneObject& o = object();
    const Vec3 local = o.rotation().conjugate() * (world - o.position());
    const float halfHeight =
        std::tan(std::clamp(fieldOfView, 1.0f, 179.0f) * 0.5f * kDegToRad);
    const float along = std::max(std::fabs(local.z), 1e-6f);
    return {local.x / (along * halfHeight * aspect), local.y / (along * halfHeight), local.z};
}

Ref<Camera> activeCamera() {
    Ref<Camera> best;
    float bestDepth = 0;
    std::vector<Ref<SceneObject>> stack(world().roots().rbegin(), world().roots().rend());
    while (!stack.empty()) {
        Ref<SceneObject> r = stack.back();
        stack.pop_back();
        SceneObject* o = r.tryGet();
        if (!o || !o->activeInHierarchy()) continue;
        for (const Ref<Component>& rc : o->components()) {
            Camera* c = refCast<Camera>(rc).tryGet();
            if (c && c->isActiveAndEnabled() && (!best || c->depth > bestDepth)) {
                best = c->self<Camera>();
                bestDepth = c->depth;
            }
        }
        for (auto it = o->children().rbegin(); it != o->children().rend(); ++it)
            stack.push_back(*it);
    }
    return best;
}

}  // namespace engine
