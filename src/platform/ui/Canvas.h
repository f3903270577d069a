#pragma once
// The root of a UI tree, drawn over the 3D view. Canvases draw in order of `sortOrder`, higher on
// top. The tree is laid out for the window's size (see RectLayout.h); with a reference size set,
// sizes and offsets are in pixels of that size, scaled so that the reference rect fits the window
// whole (the smaller of the width and height ratios): a menu made for 1280x720 fills a 1920x1080
// window alike, and a wider or taller window adds room at the sides or above and below, never
// pushing apart what is anchored together nor crowding what is anchored apart. A window taller
// than wide uses the upright reference size when the canvas has one (a layout of its own for
// phones held upright, with UprightLayout), else the reference size.

#include "platform/core/Engine.h"

namespace engine {

class Canvas : public Component {
public:
    int sortOrder = 0;
    float referenceWidth = 0;  // 0: sizes are window pixels
    float referenceHeight = 0;
    float uprightReferenceWidth = 0;  // 0: upright windows use the reference size
    float uprightReferenceHeight = 0;

    // Window pixels per layout unit for a window of w x h pixels.
    float scaleFor(int windowW, int windowH) const;

    static void reflect(TypeBuilder<Canvas>& t) {
        t.field("sortOrder", &Canvas::sortOrder)
            .field("referenceWidth", &Canvas::referenceWidth)
            .range(0, 1e5)
            .field("referenceHeight", &Canvas::referenceHeight)
            .range(0, 1e5)
            .field("uprightReferenceWidth", &Canvas::uprightReferenceWidth)
            .range(0, 1e5)
            .field("uprightReferenceHeight", &Canvas::uprightReferenceHeight)
            .range(0, 1e5);
    }
};

}  // namespace engine
