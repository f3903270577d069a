#include "platform/vehicle/DrivingCamera.h"

#include <cmath>

#include "platform/vehicle/VehicleController.h"

namespace engine {

void DrivingCamera::lateUpdate() {
    Ref<VehicleController> vehicle = VehicleController::player();
    if (!vehicle) return;
    const SceneObject& bus = vehicle->object();
    // Behind the bus along the ground, whichever way it pitches.
    Vec3 back = -bus.forward();
    back.y = 0;
    back = back.length() > 1e-3f ? back.normalized() : Vec3{0, 0, -1};
    const Vec3 wanted = bus.position() + back * distance + Vec3{0, height, 0};
    SceneObject& self = object();
    if (bus.self() == target_) {
        const float share = 1 - std::exp(-followRate * deltaTime());
        self.setPosition(self.position() + (wanted - self.position()) * share);
    } else {
        target_ = bus.self();
        self.setPosition(wanted);
    }
    self.lookAt(bus.position() + Vec3{0, lookHeight, 0});
}

}  // namespace engine
