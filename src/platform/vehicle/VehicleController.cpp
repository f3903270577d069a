#include "platform/vehicle/VehicleController.h"

#include <algorithm>
#include <cmath>

#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/ActiveSet.h"
#include "platform/vehicle/DrivingControls.h"

namespace engine {
namespace {

ActiveSet<VehicleController>& activeVehicles() {
    static ActiveSet<VehicleController> set;
    return set;
}

PhysicsService* physics() { return world().service<PhysicsService>(); }

// Below this speed a held brake backs the bus up instead of braking.
constexpr float kStopped = 0.5f;
// The engine's pull fades to nothing over the last metres per second below the top speed (and
// the reverse speed).
constexpr float kTopSpeedFade = 2;

}  // namespace

Ref<VehicleController> VehicleController::player() {
    return activeVehicles().first([](const VehicleController& v) { return v.isPlayer; });
}

bool VehicleController::driven() const {
    return isPlayer && DrivingControls::shown() && player() == self<VehicleController>();
}

void VehicleController::started() {
    if (PhysicsService* p = physics()) p->setFriction(object().component<Rigidbody>(), 0);
}

void VehicleController::activated() {
    activeVehicles().add(*this);
    if (PhysicsService* p = physics()) p->addStepListener(*this);
}

void VehicleController::deactivated() {
    activeVehicles().remove(*this);
    if (PhysicsService* p = physics()) p->removeStepListener(*this);
}

void VehicleController::physicsStep(float dt) {
    Rigidbody& rb = object().component<Rigidbody>();
    if (rb.isKinematic) return;
    DrivingAxes in;
    if (driven()) {
        const DrivingAxes raw = input().driving();
        in = {std::clamp(raw.throttle, 0.0f, 1.0f), std::clamp(raw.brake, 0.0f, 1.0f),
              std::clamp(raw.steer, -1.0f, 1.0f)};
    }
    const SceneObject& o = object();
    const Vec3 forward = o.forward();
    const Vec3 right = o.right();
    const Vec3 up = o.up();
    const Vec3 v = rb.velocity();
    const float speed = dot(v, forward);

    // Along the bus: no step may take away more speed than there is, so brakes stop it dead.
    float pull = 0;
    if (in.throttle > 0)
        pull +=
            acceleration * in.throttle * std::clamp((topSpeed - speed) / kTopSpeedFade, 0.0f, 1.0f);
    if (in.brake > 0 && speed > kStopped)
        pull -= std::min(brakeDeceleration * in.brake, speed / dt);
    else if (in.brake > 0)
        pull -= acceleration * in.brake *
                std::clamp((reverseSpeed + speed) / kTopSpeedFade, 0.0f, 1.0f);
    if (in.throttle == 0 && in.brake == 0)
        pull -= std::copysign(std::min(rollingDeceleration, std::fabs(speed) / dt), speed);
    // Across it: the tyres cancel the sideways slide, up to their grip.
    const float slide = std::clamp(-dot(v, right) / dt, -grip, grip);
    rb.addForce((forward * pull + right * slide) * rb.mass);

    const float yawRate = speed * std::tan(in.steer * maxSteerAngle * kDegToRad) / wheelBase;
    const Vec3 w = rb.angularVelocity();
    rb.setAngularVelocity(w - up * dot(w, up) + up * yawRate);
}

}  // namespace engine
