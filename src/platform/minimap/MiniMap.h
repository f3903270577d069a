#pragma once
// The minimap widget: a top-down view that follows one transform at a time, showing the objects
// whose markers are active.

#include "platform/core/Engine.h"

namespace engine {

class MiniMap : public Component {
public:
    Ref<SceneObject> target;  // the transform the view follows
    float range = 80;         // metres from the centre to the edge of the view

    void follow(Ref<SceneObject> t) { target = t; }

    static void reflect(TypeBuilder<MiniMap>& t) {
        t.field("target", &MiniMap::target).field("range", &MiniMap::range);
    }
};

// Shows its object on the minimap while `isActive` is set (and the object is active).
class MiniMapMarker : public Component {
public:
    bool isActive = true;
    Color color{1, 0.8f, 0, 1};

    void setActive(bool active) { isActive = active; }

    static void reflect(TypeBuilder<MiniMapMarker>& t) {
        t.field("isActive", &MiniMapMarker::isActive).field("color", &MiniMapMarker::color);
    }
};

}  // namespace engine
