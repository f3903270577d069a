/*
 * Picks the camera to draw by walking the active scene objects depth first, with a stack in place
 * of recursion.
 */
#include "platform/render/Camera.h"

namespace engine {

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
        // Pushed last child first so that the first is popped first: the strict depth comparison
        // above relies on this order to settle ties.
        for (auto it = o->children().rbegin(); it != o->children().rend(); ++it)
            stack.push_back(*it);
    }
    return best;
}

}  // namespace engine
