/*
 * Walks the roots and their descendants depth first, feeding active flag and world pose into one
 * running hash, so the order of roots and children counts as well.
 */
#include "platform/core/SceneHash.h"

#include <bit>

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"

namespace engine {

namespace {

class Fnv1a {
public:
    void add(std::uint32_t word) {
        // Low byte first by shifting, whatever the machine's byte order: 0x01020304 goes in as 04,
        // 03, 02, 01.
        for (int i = 0; i < 4; ++i) {
            value_ ^= (word >> (8 * i)) & 0xffu;
            value_ *= 0x100000001b3ull;
        }
    }
    // Compares bits, not values: 0.0f and -0.0f hash differently.
    void add(float f) { add(std::bit_cast<std::uint32_t>(f)); }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ull;
};

void addObject(const SceneObject& o, Fnv1a& hash) {
    if (o.compareTag(kDisplayOnlyTag)) return;
    hash.add(static_cast<std::uint32_t>(o.activeSelf()));
    const Vec3 p = o.position();
    const Quat q = o.rotation();
    for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) hash.add(f);
    for (const Ref<SceneObject>& child : o.children())
        if (const SceneObject* c = child.tryGet()) addObject(*c, hash);
}

}  // namespace

std::uint64_t sceneHash(const World& world) {
    Fnv1a hash;
    for (const Ref<SceneObject>& root : world.roots())
        if (const SceneObject* o = root.tryGet(); o && !o->persistent()) addObject(*o, hash);
    return hash.value();
}

}  // namespace engine
