/*
 * Places the camera each late update from the player's vehicle and the stored view. The driver's
 * seat is set rigidly, while the chases ease position and aim point towards their goals. target_
 * and shown_ remember the last placement, which is how a change of vehicle or view is noticed.
 */
#include "platform/vehicle/DrivingCamera.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Camera.h"
#include "platform/vehicle/VehicleController.h"

namespace engine {

DrivingCamera::View DrivingCamera::view() {
    const int v = prefs().getInt(kCameraViewKey);
    // A stored number outside the known views reads as Chase, so NextView goes on from there to
    // FarChase.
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

void DrivingCamera::showCabin(Ref<SceneObject> cabin) {
    // lateUpdate calls this every frame, so an unchanged cabin must cost nothing.
    if (cabin == cabin_) return;
    if (SceneObject* old = cabin_.tryGet()) old->setActive(false);
    cabin_ = cabin;
    if (SceneObject* now = cabin_.tryGet()) now->setActive(true);
}

void DrivingCamera::deactivated() { showCabin({}); }

void DrivingCamera::lateUpdate() {
    Ref<VehicleController> vehicle = VehicleController::player();
    if (!vehicle) {
        showCabin({});
        return;
    }
    const SceneObject& bus = vehicle->object();
    SceneObject& self = object();
    const View v = view();
    // Must be compared before the two fields are overwritten below.
    const bool jump = bus.self() != target_ || v != shown_;
    target_ = bus.self();
    shown_ = v;
    showCabin(v == DriverSeat ? vehicle->cabin : Ref<SceneObject>());
    if (v == DriverSeat) {
        self.setPosition(bus.position() + bus.rotation() * seat);
        self.setRotation(bus.rotation() * Quat::euler(seatPitch, 0, 0));
        // aim_ is left stale here, which does no harm: leaving the seat changes the view, and the
        // jump sets it afresh.
        return;
    }
    const float scale = v == FarChase ? farScale : 1;
    // Behind the bus along the ground, whichever way it pitches.
    Vec3 ahead = bus.forward();
    ahead.y = 0;
    // A vehicle pointing straight up or down has no direction along the ground, and normalizing it
    // would divide by almost zero.
    ahead = ahead.length() > 1e-3f ? ahead.normalized() : Vec3{0, 0, 1};
    const Vec3 wanted = bus.position() - ahead * (distance * scale) + Vec3{0, height * scale, 0};
    // Reversing counts as 0. At 20 m/s the defaults aim 2 + 20 * 0.5 = 12 metres ahead.
    const float speed = std::max(0.0f, dot(vehicle->object().component<Rigidbody>().velocity(), ahead));
    const Vec3 aim = bus.position() + ahead * (lookAhead + speed * lookAheadTime) +
                     Vec3{0, lookHeight, 0};
    if (jump) {
        self.setPosition(wanted);
        aim_ = aim;
    } else {
        // The exponential makes two half steps close as much as one whole step, so the easing does
        // not depend on the frame rate.
        const float share = 1 - std::exp(-followRate * deltaTime());
        self.setPosition(self.position() + (wanted - self.position()) * share);
        aim_ = aim_ + (aim - aim_) * share;
    }
    self.lookAt(aim_);
}

}  // namespace engine
