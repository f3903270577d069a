/*
 * Moves the zoom step through the preference store, clamping it on both read and write, and
 * derives the visible range from it.
 */
#include "platform/minimap/MiniMap.h"

#include <algorithm>
#include <cmath>

#include "platform/prefs/PrefStore.h"

namespace engine {

namespace {
void storeZoom(int step) {
    prefs().setInt(kMiniMapZoomKey, std::clamp(step, MiniMap::kMinZoom, MiniMap::kMaxZoom));
}
}  // namespace

int MiniMap::zoom() { return std::clamp(prefs().getInt(kMiniMapZoomKey), kMinZoom, kMaxZoom); }

float MiniMap::viewRange() const {
    const float base = range > 0 ? range : 80;
    // With a range of 80, step 2 shows 20 and step -1 shows 160.
    return base * std::exp2(-static_cast<float>(zoom()));
}

void MiniMap::ZoomIn() { storeZoom(zoom() + 1); }
void MiniMap::ZoomOut() { storeZoom(zoom() - 1); }

}  // namespace engine
