#pragma once
// The component of a kind that the picture uses when a scene holds several (cameras, lightings):
// of the active, enabled ones, the one ranked highest; of those ranked alike, the first in the
// hierarchy.

#include <vector>

#include "platform/core/Engine.h"

namespace engine {

template <class T>
Ref<T> highestActive(float T::*rank) {
    Ref<T> best;
    float bestRank = 0;
    std::vector<Ref<SceneObject>> stack(world().roots().rbegin(), world().roots().rend());
    while (!stack.empty()) {
        const SceneObject* o = stack.back().tryGet();
        stack.pop_back();
        if (!o || !o->activeInHierarchy()) continue;
        for (const Ref<Component>& rc : o->components()) {
            T* c = refCast<T>(rc).tryGet();
            if (c && c->isActiveAndEnabled() && (!best || c->*rank > bestRank)) {
                best = c->template self<T>();
                bestRank = c->*rank;
            }
        }
        stack.insert(stack.end(), o->children().rbegin(), o->children().rend());
    }
    return best;
}

}  // namespace engine
