#pragma once
// Which objects moved, for the physics service: it places a body once from an object's transform
// and then looks again only at the objects whose transform was set since its last step, so that
// the scenery that stands still costs it nothing.

#include <vector>

#include "platform/core/World.h"

namespace engine::detail {

// From now on, setting the object's transform (or a parent's) puts it in the world's list of
// moved objects, once until the list is taken.
void watchTransform(SceneObject& o);

// Hands over the watched objects moved since the last take, in the order they first moved (some
// may be gone since), and starts the list anew. `into` is cleared first; its storage is reused.
void takeMovedObjects(World& w, std::vector<Ref<SceneObject>>& into);

}  // namespace engine::detail
