#pragma once
// What the 3D view shows this frame, gathered from the world without touching the graphics
// device: every primitive of an active object whose MeshRenderer is enabled, placed in the world.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Engine.h"

namespace engine {

enum class Shape { Box, Sphere, Cylinder, Plane };
inline constexpr int kShapeCount = 4;

// "box", "sphere", "cylinder" or "plane"; nothing for another name.
std::optional<Shape> shapeNamed(std::string_view name);

// One primitive: the unit shape (1 x 1 x 1 about the origin; the plane lies in x-z, facing up)
// stretched along its own axes by `scale`, turned by `rotation` and centred at `position`.
struct DrawItem {
    Shape shape = Shape::Box;
    Vec3 position;
    Quat rotation;
    Vec3 scale{1, 1, 1};
    Color color;
};

class RenderList {
public:
    // The primitives of the current world, in hierarchy order. An object's scale is the product
    // of its own and its parents' local scales; a renderer's size and offset are in the object's
    // local space. A renderer with an unknown shape draws nothing and is reported once.
    const std::vector<DrawItem>& collect(const World& world);
    const std::vector<DrawItem>& items() const { return items_; }

private:
    void visit(const SceneObject& o, Vec3 parentScale);

    std::vector<DrawItem> items_;
    std::set<std::string> reported_;  // objects whose unknown shape is already in the log
};

}  // namespace engine
