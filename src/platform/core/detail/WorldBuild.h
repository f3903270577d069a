#pragma once
// The world's calls for the scene loader and the engine core, kept off the face that components
// see: building a scene with its created() hooks held back, and changes that take effect at once
// between frames. Tests that build a scene by hand, as a load does, come through here too.

#include <string_view>

#include "platform/core/World.h"

namespace engine::detail {

// While a build scope is open (a scene being built), created() hooks wait; closing the last one
// runs them for active objects in scene order.
class BuildScope {
public:
    explicit BuildScope(World& w);
    ~BuildScope();
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

private:
    World& world_;
};

// Between frames: destroys `object` at once, with whatever else was requested. Refused (and
// logged) while the world is busy.
void destroyNow(World& w, Ref<SceneObject> object);

// For changes that take effect at once: true when allowed; while the world is busy, logs an error
// naming `what` and returns false.
bool allowsImmediateChange(const World& w, std::string_view what);

}  // namespace engine::detail
