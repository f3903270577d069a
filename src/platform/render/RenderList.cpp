#include "platform/render/RenderList.h"

#include "platform/render/MeshRenderer.h"

namespace engine {

namespace {
Vec3 scaled(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
}  // namespace

std::optional<Shape> shapeNamed(std::string_view name) {
    if (name == "box") return Shape::Box;
    if (name == "sphere") return Shape::Sphere;
    if (name == "cylinder") return Shape::Cylinder;
    if (name == "plane") return Shape::Plane;
    return std::nullopt;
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
    bool placed = false;
    Vec3 position;
    Quat rotation;
    for (const Ref<Component>& rc : o.components()) {
        const MeshRenderer* m = refCast<MeshRenderer>(rc).tryGet();
        if (!m || !m->enabled()) continue;
        const std::optional<Shape> shape = shapeNamed(m->shape);
        if (!shape) {
            if (reported_.insert(o.path()).second)
                log().warning("MeshRenderer on '" + o.path() + "': unknown shape '" + m->shape +
                              "' (box, sphere, cylinder or plane); not drawn");
            continue;
        }
        if (!placed) {
            position = o.position();
            rotation = o.rotation();
            placed = true;
        }
        items_.push_back({*shape, position + rotation * scaled(m->offset, scale), rotation,
                          scaled(m->size, scale), m->color});
    }
    for (const Ref<SceneObject>& child : o.children())
        if (const SceneObject* c = child.tryGet()) visit(*c, scale);
}

}  // namespace engine
