#pragma once
// The light and the sky a scene is seen under: where the sun stands and what colour it is, the
// light of the sky and the ground, the sky's colours and its clouds, the hills on the horizon,
// the haze, and whether it is dark enough for windows, lamps and vehicle lights to be on. A
// level carries its own on its root, so that each level chooses its hour. Of the active, enabled
// ones the one with the highest priority is used; of those at the same priority, the first in
// the hierarchy. With none, the defaults: a clear late morning.

#include "platform/core/Engine.h"

namespace engine {

class Lighting : public Component {
public:
    float sunElevation = 54;  // degrees above the horizon
    float sunAzimuth = 52;    // compass degrees it shines from: 0 north (+z), 90 east (+x)
    Color sunColor{0.62f, 0.58f, 0.50f, 1};       // on a face turned to the sun
    Color skyAmbient{0.48f, 0.51f, 0.56f, 1};     // on what faces up
    Color groundAmbient{0.32f, 0.30f, 0.27f, 1};  // bounced onto what faces down
    Color zenith{0.30f, 0.52f, 0.85f, 1};         // the sky overhead
    Color horizon{0.78f, 0.85f, 0.93f, 1};        // the sky at the horizon: the haze far things fade into
    Color sunDisc{1.0f, 0.95f, 0.8f, 1};          // the sun and its glow in the sky
    Color clouds{1, 1, 1, 1};
    float cloudCover = 0.35f;  // share of the sky under cloud
    Vec3 wind{3, 0, 1.5f};     // metres a second the clouds drift, on the ground's axes
    Color hills{0.55f, 0.66f, 0.62f, 1};  // the far hills and the town beyond them, before haze
    float hazeDistance = 260;             // metres at which the haze covers 60 % of a colour
    float windowLights = 0;  // share of windows lit from inside
    bool lightsOn = false;   // street lamps and vehicles' lights glow
    float priority = 0;

    static void reflect(TypeBuilder<Lighting>& t) {
        t.field("sunElevation", &Lighting::sunElevation)
            .range(-10, 90)
            .field("sunAzimuth", &Lighting::sunAzimuth)
            .range(-360, 360)
            .field("sunColor", &Lighting::sunColor)
            .range(0, 2)
            .field("skyAmbient", &Lighting::skyAmbient)
            .range(0, 2)
            .field("groundAmbient", &Lighting::groundAmbient)
            .range(0, 2)
            .field("zenith", &Lighting::zenith)
            .range(0, 1)
            .field("horizon", &Lighting::horizon)
            .range(0, 1)
            .field("sunDisc", &Lighting::sunDisc)
            .range(0, 2)
            .field("clouds", &Lighting::clouds)
            .range(0, 1)
            .field("cloudCover", &Lighting::cloudCover)
            .range(0, 1)
            .field("wind", &Lighting::wind)
            .range(-50, 50)
            .field("hills", &Lighting::hills)
            .range(0, 1)
            .field("hazeDistance", &Lighting::hazeDistance)
            .positive(1e5)
            .field("windowLights", &Lighting::windowLights)
            .range(0, 1)
            .field("lightsOn", &Lighting::lightsOn)
            .field("priority", &Lighting::priority);
    }

    // Unit vector towards the sun, on the world's axes.
    Vec3 towardsSun() const;
};

// The lighting that is used now, or an empty handle (the defaults then hold).
Ref<Lighting> activeLighting();

}  // namespace engine
