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

// The unit shapes, 1 x 1 x 1 about the origin:
// - Box, Sphere, Cylinder (its axis along y);
// - Plane: the square in x-z, facing up;
// - Wedge: the box with its top sloping down from the back (z = -0.5, full height) to the front
//   edge of the bottom (z = +0.5, y = -0.5): bonnets, windscreens, roofs, awnings;
// - Building: a box whose sides show storeys of windows over a shop front, sized in metres;
// - School: a box whose sides show tall storeys of classroom windows in bands;
// - Shop: a box glazed across its front, with a glass door, under a fascia; blank elsewhere;
// - Crossing: a plane of zebra stripes along its z, 0.5 m wide with 0.5 m gaps;
// - Shadow: a plane holding a soft dark ellipse, drawn over the ground after everything solid;
// - Glow: a plane holding a soft ellipse of light added to what lies under it (a lamp's pool on
//   the pavement, headlights on the road), drawn only while the scene's lights are on.
enum class Shape {
    Box,
    Sphere,
    Cylinder,
    Plane,
    Wedge,
    Building,
    School,
    Shop,
    Crossing,
    Shadow,
    Glow
};
inline constexpr int kShapeCount = 11;
inline constexpr std::string_view kShapeNames[kShapeCount] = {
    "box",    "sphere", "cylinder", "plane",  "wedge", "building",
    "school", "shop",   "crossing", "shadow", "glow"};

// The shape of one of kShapeNames; nothing for another name.
std::optional<Shape> shapeNamed(std::string_view name);
// The names for a message: "box, sphere, ... or shadow".
std::string shapeNameList();

// One primitive: the unit shape stretched along its own axes by `scale`, turned by `rotation`
// and centred at `position`; `lit` false shows its colour without shading; `glow` is the radius
// in metres of the halo it shows while the scene's lights are on (0: none); `castsShadow` false
// keeps it out of the sun's shadow map.
struct DrawItem {
    Shape shape = Shape::Box;
    Vec3 position;
    Quat rotation;
    Vec3 scale{1, 1, 1};
    Color color;
    bool lit = true;
    float glow = 0;
    bool castsShadow = true;
};

class RenderList {
public:
    // The primitives of the current world, in hierarchy order. An object's scale is the product
    // of its own and its parents' local scales; a renderer's size and offset are in the object's
    // local space, and so is its rotation, which turns the shape about its offset (its size is
    // scaled along the shape's own axes: exact when the object's scale is uniform or the shape
    // unturned). A renderer with an unknown shape draws nothing and is reported once.
    const std::vector<DrawItem>& collect(const World& world);
    const std::vector<DrawItem>& items() const { return items_; }

private:
    void visit(const SceneObject& o, Vec3 parentScale);

    std::vector<DrawItem> items_;
    std::set<std::string> reported_;  // objects whose unknown shape is already in the log
};

}  // namespace engine
