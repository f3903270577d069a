#pragma once
// A camera. Of the active, enabled cameras, the one with the highest depth is drawn; of cameras
// at the same depth, the first in the hierarchy.

#include "platform/core/Engine.h"

namespace engine {

class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    // Degrees across, at the least: a picture narrower than this allows (a phone held upright)
    // gets a taller field instead of a slit of the view a wide one shows.
    float minHorizontalFieldOfView = 60;
    float depth = 0;
    float nearPlane = 0.3f;
    float farPlane = 1000;

    // Where `world` falls in this camera's picture of the given aspect (width / height): x and y
    // from -1 to 1 across it (right, up) when inside, z the distance ahead along the view
    // (negative behind the camera).
    Vec3 toViewport(Vec3 world, float aspect) const;
    // The vertical field of view, degrees, of a picture of that aspect.
    float verticalFieldOfView(float aspect) const;

    static void reflect(TypeBuilder<Camera>& t) {
        t.field("fieldOfView", &Camera::fieldOfView)
            .range(1, 179)
            .field("minHorizontalFieldOfView", &Camera::minHorizontalFieldOfView)
            .range(0, 170)
            .field("depth", &Camera::depth)
            .field("nearPlane", &Camera::nearPlane)
            .positive(1e5)
            .field("farPlane", &Camera::farPlane)
            .positive(1e6);
    }
};

// The camera that is drawn now, or an empty handle.
Ref<Camera> activeCamera();

}  // namespace engine
