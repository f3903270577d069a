/*
 * Turns the sun's two angles into a direction and picks the lighting in use.
 */
#include "platform/render/Lighting.h"

#include <cmath>

#include "platform/render/HighestActive.h"

namespace engine {

Vec3 Lighting::towardsSun() const {
    const float elevation = sunElevation * kDegToRad, azimuth = sunAzimuth * kDegToRad;
    // Elevation 0 with azimuth 90 gives +x, due east.
    return {std::cos(elevation) * std::sin(azimuth), std::sin(elevation),
            std::cos(elevation) * std::cos(azimuth)};
}

Ref<Lighting> activeLighting() { return highestActive(&Lighting::priority); }

}  // namespace engine
