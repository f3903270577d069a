#pragma once
// Where a UI object sits inside its parent's rect, set by anchors, a pivot, a size and an offset.
// Anchors and pivot are fractions of the parent's rect, (0, 0) its bottom-left corner, (1, 1) its
// top-right; `size` and `offset` are in layout units (window pixels, or the canvas's reference
// pixels), y up:
//
//   width  = (anchorMax.x - anchorMin.x) * parentWidth + size.x
//   left   = parentLeft + lerp(anchorMin.x, anchorMax.x, pivot.x) * parentWidth + offset.x
//            - pivot.x * width
//
// and the same for y. Equal anchors pin the rect to one point of the parent at a fixed size;
// anchors apart stretch it with the parent, `size` adding to the stretch (negative: a margin).
// The object's local position (x, y) moves the rect further, and its local scale (x, y) scales
// it and everything beneath it about its pivot, so position and scale animations move UI too.
// An object without a RectLayout fills its parent; the root of a tree (the object carrying the
// Canvas) fills the window. Rotation is not applied to UI. An object that also carries an
// UprightLayout is placed by it instead in a window taller than wide (a phone held upright).
// On a touch screen, buttons keep a finger's least size (TouchScreen.h).

#include <optional>
#include <vector>

#include "platform/core/Engine.h"

namespace engine {

struct RectFields {
    Vec3 anchorMin{0.5f, 0.5f, 0};  // z unused, as in all fields below
    Vec3 anchorMax{0.5f, 0.5f, 0};
    Vec3 pivot{0.5f, 0.5f, 0};
    Vec3 size{100, 100, 0};
    Vec3 offset;

    template <class T>
    static void reflectFields(TypeBuilder<T>& t) {
        t.field("anchorMin", &T::anchorMin)
            .field("anchorMax", &T::anchorMax)
            .field("pivot", &T::pivot)
            .field("size", &T::size)
            .field("offset", &T::offset);
    }
};

class RectLayout : public Component, public RectFields {
public:
    static void reflect(TypeBuilder<RectLayout>& t) { reflectFields(t); }
};

class UprightLayout : public Component, public RectFields {
public:
    static void reflect(TypeBuilder<UprightLayout>& t) { reflectFields(t); }
};

// A rectangle in window pixels: top-left corner, y down (as the pointer reports positions).
struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;

    // Left and top edges inside, right and bottom outside, so that buttons sharing an edge never
    // both hold a point.
    bool contains(Vec3 point) const {
        return point.x >= x && point.x < x + width && point.y >= y && point.y < y + height;
    }
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// A UI object as drawn in a window of a given size.
struct UiElement {
    Ref<SceneObject> object;
    ScreenRect rect;
    int sortOrder = 0;  // of the canvas at the root of its tree
};

// The rect of a UI object (one at or below an object carrying a Canvas) in a window of
// windowW x windowH pixels, active or not; nothing for an object under no canvas.
std::optional<ScreenRect> screenRect(const SceneObject& o, int windowW, int windowH);

// Every active UI object under an enabled canvas, back to front: in order of the canvases'
// sortOrder, and within one order as the hierarchy lists them (later on top). The renderer draws
// this list and the pointer hits it from the end, so drawing and clicks agree at any size.
std::vector<UiElement> layoutUi(int windowW, int windowH);

}  // namespace engine
