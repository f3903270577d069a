#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/render/HighestActive.h"

namespace engine {

Vec3 Camera::toViewport(Vec3 world, float aspect) const {
    const SceneObject& o = object();
    const Vec3 local = o.rotation().conjugate() * (world - o.position());
    const float halfHeight =
        std::tan(std::clamp(fieldOfView, 1.0f, 179.0f) * 0.5f * kDegToRad);
    const float along = std::max(std::fabs(local.z), 1e-6f);
    return {local.x / (along * halfHeight * aspect), local.y / (along * halfHeight), local.z};
}

Ref<Camera> activeCamera() { return highestActive(&Camera::depth); }

}  // namespace engine
