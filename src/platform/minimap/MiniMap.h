#pragma once
// The minimap widget: a top-down view that follows one transform at a time, showing the objects
// whose markers are active. The player zooms it in and out in steps of two; the step is kept in
// the preference store, so that every minimap of every scene opens at the player's zoom.

#include "platform/core/Engine.h"

namespace engine {

// The player's minimap zoom, in steps of two from the scene's range (positive: closer).
inline constexpr const char* kMiniMapZoomKey = "settings.minimapZoom";

class MiniMap : public Component {
public:
    Ref<SceneObject> target;  // the transform the view follows; may be empty
    float range = 80;         // metres from the centre to the edge of the view, unzoomed

    static constexpr int kMinZoom = -1, kMaxZoom = 2;
    // The player's zoom step, from the store; 0 when none was chosen.
    static int zoom();
    // What the view shows now: `range` at the player's zoom.
    float viewRange() const;
    // One step closer / farther, within kMinZoom..kMaxZoom, remembered for every minimap.
    void ZoomIn();
    void ZoomOut();

    // Follows another transform from now on (the bus replaced by another vehicle): the view jumps
    // to it at once rather than a frame later.
    void follow(Ref<SceneObject> t) {
        target = t;
        lateUpdate();
    }
    // Where the view is centred: the target's position after the late pass (once everything has
    // moved), or where the target last was when it is gone.
    Vec3 center() const { return center_; }

    void lateUpdate() override {
        if (target) center_ = target->position();
    }

    static void reflect(TypeBuilder<MiniMap>& t) {
        t.field("target", &MiniMap::target)
            .optional()
            .field("range", &MiniMap::range)
            .op("ZoomIn", &MiniMap::ZoomIn)
            .op("ZoomOut", &MiniMap::ZoomOut);
    }

private:
    Vec3 center_;
};

// Shows its object on the minimap while `isActive` is set (and the object is active).
class MiniMapMarker : public Component {
public:
    bool isActive = true;
    Color color{1, 0.8f, 0, 1};

    void setActive(bool active) { isActive = active; }
    bool shown() const { return isActive && isActiveAndEnabled(); }

    static void reflect(TypeBuilder<MiniMapMarker>& t) {
        t.field("isActive", &MiniMapMarker::isActive).field("color", &MiniMapMarker::color);
    }
};

}  // namespace engine
