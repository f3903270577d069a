#pragma once
// The driving camera: follows the player's vehicle from behind and above in the late pass,
// closing on its place behind the vehicle smoothly in scaled time (a paused game holds it still),
// and jumps there at once when the vehicle changes (a bus exchanged behind a dark screen).

#include "platform/core/Engine.h"

namespace engine {

class DrivingCamera : public Component {
public:
    float distance = 9;       // metres behind the vehicle
    float height = 4;         // metres above its origin
    float lookHeight = 1.5f;  // the camera looks at this point above the vehicle's origin
    // The share of the remaining way closed in t seconds is 1 - exp(-followRate * t).
    float followRate = 4;

    // The vehicle followed, or an empty handle before the first one.
    Ref<SceneObject> target() const { return target_; }

    void lateUpdate() override;

    static void reflect(TypeBuilder<DrivingCamera>& t) {
        t.field("distance", &DrivingCamera::distance)
            .field("height", &DrivingCamera::height)
            .field("lookHeight", &DrivingCamera::lookHeight)
            .field("followRate", &DrivingCamera::followRate);
    }

private:
    Ref<SceneObject> target_;
};

}  // namespace engine
