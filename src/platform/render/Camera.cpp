/*
 * Projects world points into a camera's picture, with the vertical field widened where the picture
 * is narrow.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/render/HighestActive.h"

namespace engine {

Vec3 Camera::toViewport(Vec3 world, float aspect) const {
    const SceneObject& o = object();
    const Vec3 local = o.rotation().conjugate() * (world - o.position());
    const float halfHeight = std::tan(verticalFieldOfView(aspect) * 0.5f * kDegToRad);
    // Dividing by the depth without its sign keeps a point behind the camera on its own side; the
    // floor prevents a division by zero.
    const float along = std::max(std::fabs(local.z), 1e-6f);
    return {local.x / (along * halfHeight * aspect), local.y / (along * halfHeight), local.z};
}

float Camera::verticalFieldOfView(float aspect) const {
    float v = std::clamp(fieldOfView, 1.0f, 179.0f);
    if (minHorizontalFieldOfView > 0 && aspect > 0) {
        // At aspect 0.5, 60 degrees across needs about 98 upright.
        const float across = std::tan(std::min(minHorizontalFieldOfView, 170.0f) * 0.5f * kDegToRad);
        v = std::max(v, 2 * std::atan(across / aspect) / kDegToRad);
    }
    return std::min(v, 179.0f);
}

Ref<Camera> activeCamera() { return highestActive(&Camera::depth); }

}  // namespace engine
