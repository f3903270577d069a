#pragma once
// The root of a UI tree, drawn over the 3D view. Canvases draw in order of `sortOrder`, higher on
// top. The tree is laid out for the window's size (see RectLayout.h); with a reference size set,
// sizes and offsets are in pixels of that size, scaled with the window (the geometric mean of
// the width and height ratios), so that a menu made for 1280x720 fills a 1920x1080 window alike.

#include "platform/core/Engine.h"

namespace engine {

class Canvas : public Component {
public:
    int sortOrder = 0;
    float referenceWidth = 0;  // 0: sizes are window pixels
    float referenceHeight = 0;

    // Window pixels per layout unit for a window of w x h pixels.
    float scaleFor(int windowW, int windowH) const;

    static void reflect(TypeBuilder<Canvas>& t) {
        t.field("sortOrder", &Canvas::sortOrder)
            .field("referenceWidth", &Canvas::referenceWidth)
            .range(0, 1e5)
            .field("referenceHeight", &Canvas::referenceHeight)
            .range(0, 1e5);
    }
};

}  // namespace engine
