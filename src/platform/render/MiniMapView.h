#pragma once
// The minimap as the player sees it: a square top-down picture of the world about the widget's
// centre, turned so that the followed vehicle always heads up the picture, with an icon for each
// shown marker. Markers beyond the picture's edge sit just inside it, with a pointer the way
// they lie, so that an objective out of range is never cut off.

#include <vector>

#include "platform/core/Engine.h"
#include "platform/minimap/MiniMap.h"
#include "platform/ui/RectLayout.h"

namespace engine {

// What the picture shows: `range` metres from the centre to each edge, up along `heading`.
struct MiniMapFrame {
    Vec3 centre;
    Vec3 heading{0, 0, 1};  // on the ground, unit length
    float range = 80;
};

MiniMapFrame miniMapFrame(const MiniMap& map);

struct MapIcon {
    Vec3 point;  // window pixels, y down
    Color color;
    bool atEdge = false;  // beyond the picture, held inside its edge
    Vec3 direction;       // atEdge: unit vector in window pixels from the centre towards it
};

// How far inside the picture's edge the icons of markers beyond it sit: room for the icon and
// its pointer.
float mapEdgeInset(ScreenRect rect);

// The icons of the shown markers (active objects with an active MiniMapMarker) in the picture
// drawn in `rect`, in hierarchy order. The followed object's own marker is left out: the
// picture's centre shows it.
std::vector<MapIcon> mapIcons(const MiniMap& map, const MiniMapFrame& frame, ScreenRect rect);

// Where a minimap that is not part of a UI tree is drawn in a window of w x h pixels: a square
// in the top-right corner, below the banner strip.
ScreenRect cornerMapRect(int windowW, int windowH);

}  // namespace engine
