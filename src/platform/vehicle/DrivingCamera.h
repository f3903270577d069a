#pragma once
// The driving camera: follows the player's vehicle in the late pass, in the view the player
// chose: the chase from behind and above, a far chase higher and farther back, or the driver's
// seat. The chases close on their place behind the vehicle smoothly in scaled time (a paused game
// holds them still) and jump there at once when the vehicle changes (a bus exchanged behind a
// dark screen) or the view; the seat moves with the vehicle. The choice is kept in the preference
// store, so that every drive opens in the player's view.

#include "platform/core/Engine.h"

namespace engine {

// The player's driving view: 0 chase, 1 far chase, 2 driver's seat.
inline constexpr const char* kCameraViewKey = "settings.camera";

class DrivingCamera : public Component {
public:
    enum View { Chase = 0, FarChase = 1, DriverSeat = 2 };
    static constexpr int kViewCount = 3;

    float distance = 9;       // metres behind the vehicle
    float height = 4;         // metres above its origin
    float lookHeight = 1.5f;  // the camera looks at this point above the vehicle's origin
    // The share of the remaining way closed in t seconds is 1 - exp(-followRate * t).
    float followRate = 4;
    float farScale = 1.8f;  // the far chase's distance and height, in chase distances and heights
    Vec3 seat{-0.6f, 2.5f, 5.1f};  // the driver's eyes in the vehicle's own space
    float seatPitch = 5;           // degrees the seat view looks down

    // The vehicle followed, or an empty handle before the first one.
    Ref<SceneObject> target() const { return target_; }

    // The player's view, from the store (the chase when none was chosen).
    static View view();
    // Switches to the next view, remembered from now on.
    void NextView();
    // Switches the camera that is drawn now to its next view, when it is a driving camera (a
    // key of the client's); false when it is not (a cut scene).
    static bool nextViewOfActiveCamera();

    void lateUpdate() override;

    static void reflect(TypeBuilder<DrivingCamera>& t) {
        t.field("distance", &DrivingCamera::distance)
            .field("height", &DrivingCamera::height)
            .field("lookHeight", &DrivingCamera::lookHeight)
            .field("followRate", &DrivingCamera::followRate)
            .field("farScale", &DrivingCamera::farScale)
            .field("seat", &DrivingCamera::seat)
            .field("seatPitch", &DrivingCamera::seatPitch)
            .op("NextView", &DrivingCamera::NextView);
    }

private:
    Ref<SceneObject> target_;
    View shown_ = Chase;  // the view of the last placement: a new one jumps into place
};

}  // namespace engine
