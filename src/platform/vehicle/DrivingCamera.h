#pragma once
// The driving camera: follows the player's vehicle in the late pass, in the view the player
// chose: the chase from behind and above, a far chase higher and farther back, or the driver's
// seat. The chases ride high enough to see the road ahead over and beside the bus (a car standing
// 10 to 30 m ahead of its nose shows above its roof) and look farther ahead the faster it goes.
// They close on their place behind the vehicle smoothly in scaled time (a paused game holds them
// still) and jump there at once when the vehicle changes (a bus exchanged behind a dark screen)
// or the view; the seat moves with the vehicle and shows its cabin (the vehicle's, shown only in
// that view). The choice is kept in the preference store, so that every drive opens in the
// player's view.

#include "platform/core/Engine.h"

namespace engine {

// The player's driving view: 0 chase, 1 far chase, 2 driver's seat.
inline constexpr const char* kCameraViewKey = "settings.camera";

class DrivingCamera : public Component {
public:
    enum View { Chase = 0, FarChase = 1, DriverSeat = 2 };
    static constexpr int kViewCount = 3;

    float distance = 10;      // metres behind the vehicle
    float height = 6.5f;      // metres above its origin
    float lookHeight = 0;     // the chase looks at a point this high above the vehicle's origin,
    float lookAhead = 2;      // this many metres ahead of it,
    float lookAheadTime = 0.5f;  // and farther by as far as it goes in this many seconds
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
    void deactivated() override;  // the cabin goes with the view

    static void reflect(TypeBuilder<DrivingCamera>& t) {
        t.field("distance", &DrivingCamera::distance)
            .field("height", &DrivingCamera::height)
            .field("lookHeight", &DrivingCamera::lookHeight)
            .range(-10, 100)
            .field("lookAhead", &DrivingCamera::lookAhead)
            .range(-100, 100)
            .field("lookAheadTime", &DrivingCamera::lookAheadTime)
            .range(0, 10)
            .field("followRate", &DrivingCamera::followRate)
            .field("farScale", &DrivingCamera::farScale)
            .field("seat", &DrivingCamera::seat)
            .field("seatPitch", &DrivingCamera::seatPitch)
            .op("NextView", &DrivingCamera::NextView);
    }

private:
    void showCabin(Ref<SceneObject> cabin);

    Ref<SceneObject> target_;
    View shown_ = Chase;  // the view of the last placement: a new one jumps into place
    Vec3 aim_;            // where the chase looks, closing on its place as the camera does
    Ref<SceneObject> cabin_;  // the cabin shown, in the driver's seat
};

}  // namespace engine
