/*
 * Turns the minimap's state into a frame (centre, heading, range), and that frame into icon
 * positions in window pixels. mapIcons walks the active objects from the world's roots and
 * projects their markers onto the frame's axes, so it needs the frame first. Markers off the
 * picture are pulled back inside its edge.
 */
#include "platform/render/MiniMapView.h"

#include <algorithm>
#include <cmath>

namespace engine {

MiniMapFrame miniMapFrame(const MiniMap& map) {
    MiniMapFrame f;
    f.centre = map.center();
    f.range = map.viewRange();
    if (const SceneObject* t = map.target.tryGet()) {
        Vec3 h = t->forward();
        h.y = 0;
        // A target pointing almost straight up or down has no usable direction on the ground, so
        // the default heading, +z, stays, as it does without a target.
        if (h.length() > 1e-3f) f.heading = h.normalized();
    }
    return f;
}

namespace {

void collect(const SceneObject& o, const MiniMap& map, const MiniMapFrame& f, ScreenRect rect,
             std::vector<MapIcon>& icons) {
    if (!o.activeInHierarchy()) return;
    const Ref<MiniMapMarker> marker = o.getComponent<MiniMapMarker>();
    if (marker && marker->shown() && o.self() != map.target) {
        // The picture's right is the heading turned a quarter to the right (y up, +z forward).
        const Vec3 right{f.heading.z, 0, -f.heading.x};
        const Vec3 rel = o.position() - f.centre;
        float x = dot(rel, right) / f.range;  // -1 .. 1 across the picture
        float y = dot(rel, f.heading) / f.range;
        const float out = std::max(std::abs(x), std::abs(y));
        const bool atEdge = out > 1;
        const float cx = rect.x + rect.width / 2, cy = rect.y + rect.height / 2;
        Vec3 direction;
        if (atEdge) {
            // Onto the square `inset` pixels inside the edge, along the line from the centre.
            const float half = std::min(rect.width, rect.height) / 2;
            // In a 200 x 200 rect, half is 100 and the inset 12, so a marker at (2, 1) has out 2
            // and keep 0.44 and lands at (0.88, 0.44): 88 pixels right of the centre, 44 up.
            const float keep = std::max(0.0f, half - mapEdgeInset(rect)) / half / out;
            x *= keep;
            y *= keep;
            direction = Vec3{x * rect.width, -y * rect.height, 0}.normalized();
        }
        icons.push_back({{cx + x * rect.width / 2, cy - y * rect.height / 2, 0},
                         marker->color,
                         atEdge,
                         direction});
    }
    for (const Ref<SceneObject>& child : o.children())
        if (const SceneObject* c = child.tryGet()) collect(*c, map, f, rect, icons);
}

}  // namespace

std::vector<MapIcon> mapIcons(const MiniMap& map, const MiniMapFrame& frame, ScreenRect rect) {
    std::vector<MapIcon> icons;
    for (const Ref<SceneObject>& r : world().roots())
        if (const SceneObject* o = r.tryGet()) collect(*o, map, frame, rect, icons);
    return icons;
}

float mapEdgeInset(ScreenRect rect) { return 0.06f * std::min(rect.width, rect.height); }

// A 1280 x 720 window gives a side of 216 and a margin of 14.4, so the square starts at x 1049.6,
// y 100.8.
ScreenRect cornerMapRect(int windowW, int windowH) {
    const float side = 0.3f * static_cast<float>(std::min(windowW, windowH));
    const float margin = 0.02f * static_cast<float>(windowH);
    return {static_cast<float>(windowW) - side - margin, 0.14f * static_cast<float>(windowH), side,
            side};
}

}  // namespace engine
