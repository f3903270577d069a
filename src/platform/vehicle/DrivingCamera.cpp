/*
 * Places the camera once per late update from the vehicle's pose and the stored view. The view is
 * read from the preferences each time, so a change there takes effect at the next placement. The
 * last target and view are remembered only to decide between jumping and gliding.
 */
#include "platform/vehicle/DrivingCamera.h"

#include <cmath>

#include "platform/prefs/PrefStore.h"
#include "platform/render/Camera.h"
#include "platform/vehicle/VehicleController.h"

namespace engine {

DrivingCamera::View DrivingCamera::view() {
    // A stored number outside the known views falls back to the chase.
    const int v = prefs().getInt(kCameraViewKey);
    return v >= 0 && v < kViewCount ? static_cast<View>(v) : Chase;
}

void DrivingCamera::NextView() {
    prefs().setInt(kCameraViewKey, (view() + 1) % kViewCount);
    lateUpdate();  // the new view shows in this very frame
}

bool DrivingCamera::nextViewOfActiveCamera() {
    const Ref<Camera> camera = activeCamera();
    if (!camera) return false;
    const Ref<DrivingCamera> driving = camera->object().getComponent<DrivingCamera>();
    if (!driving) return false;
    driving->NextView();
    return true;
}

void DrivingCamera::lateUpdate() {
    Ref<VehicleController> vehicle = VehicleController::player();
    if (!vehicle) return;
    const SceneObject& bus = vehicle->object();
    SceneObject& self = object();
    const View v = view();
    const bool jump = bus.self() != target_ || v != shown_;
    target_ = bus.self();
    shown_ = v;
    if (v == DriverSeat) {
        self.setPosition(bus.position() + bus.rotation() * seat);
        self.setRotation(bus.rotation() * Quat::euler(seatPitch, 0, 0));
        return;
    }
    const float scale = v == FarChase ? farScale : 1;
    // Behind the bus along the ground, whichever way it pitches.
    Vec3 back = -bus.forward();
    back.y = 0;
    // A bus pointing straight up or down has no heading on the ground, and normalizing a near-zero
    // vector would be meaningless.
    back = back.length() > 1e-3f ? back.normalized() : Vec3{0, 0, -1};
    const Vec3 wanted = bus.position() + back * (distance * scale) + Vec3{0, height * scale, 0};
    if (jump) {
        self.setPosition(wanted);
    } else {
        // Exponential, so the glide does not depend on the frame rate: at rate 4, a step of 0.02 s
        // closes about 7.7% of the way.
        const float share = 1 - std::exp(-followRate * deltaTime());
        self.setPosition(self.position() + (wanted - self.position()) * share);
    }
    self.lookAt(bus.position() + Vec3{0, lookHeight, 0});
}

}  // namespace engine
