/*
 * Flattens the object tree into one list of primitives placed in the world, starting from empty at
 * each collect. The walk goes depth first from the roots, handing down the product of local
 * scales, and adds an object's own renderers before its children's. Shape names are looked up on
 * the way.
 */
#include "platform/render/RenderList.h"

#include "platform/render/MeshRenderer.h"

namespace engine {

namespace {
Vec3 scaled(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
}  // namespace

std::optional<Shape> shapeNamed(std::string_view name) {
    for (int s = 0; s < kShapeCount; ++s)
        if (kShapeNames[s] == name) return static_cast<Shape>(s);
    return std::nullopt;
}

std::string shapeNameList() {
    std::string list;
    // With three names a, b and c this gives "a, b or c".
    for (int s = 0; s < kShapeCount; ++s)
        list.append(s == 0 ? "" : s + 1 == kShapeCount ? " or " : ", ").append(kShapeNames[s]);
    return list;
}

const std::vector<DrawItem>& RenderList::collect(const World& world) {
    items_.clear();
    for (const Ref<SceneObject>& r : world.roots())
        if (const SceneObject* o = r.tryGet()) visit(*o, {1, 1, 1});
    return items_;
}

void RenderList::visit(const SceneObject& o, Vec3 parentScale) {
    if (!o.activeInHierarchy()) return;
    const Vec3 scale = scaled(parentScale, o.localScale());
    // Position and rotation are fetched at the first drawable renderer, so objects without one
    // never ask for them.
    bool placed = false;
    Vec3 position;
    Quat rotation;
    for (const Ref<Component>& rc : o.components()) {
        const MeshRenderer* m = refCast<MeshRenderer>(rc).tryGet();
        if (!m || !m->enabled()) continue;
        const std::optional<Shape> shape = shapeNamed(m->shape);
        if (!shape) {
            // Keyed by path: a second bad renderer on the same object stays silent.
            if (reported_.insert(o.path()).second)
                log().warning("MeshRenderer on '" + o.path() + "': unknown shape '" + m->shape +
                              "' (" + shapeNameList() + "); not drawn");
            continue;
        }
        if (!placed) {
            position = o.position();
            rotation = o.rotation();
            placed = true;
        }
        const Quat turned =
            m->rotation == Vec3{}
                ? rotation
                : rotation * Quat::euler(m->rotation.x, m->rotation.y, m->rotation.z);
        // The offset turns with the object alone, so a renderer's own rotation does not swing it
        // around.
        items_.push_back({*shape, position + rotation * scaled(m->offset, scale), turned,
                          scaled(m->size, scale), m->color, m->lit, m->glow,
                          m->castsShadow});
    }
    for (const Ref<SceneObject>& child : o.children())
        if (const SceneObject* c = child.tryGet()) visit(*c, scale);
}

}  // namespace engine
