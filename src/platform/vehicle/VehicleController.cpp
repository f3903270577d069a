#include "platform/vehicle/VehicleController.h"

#include <algorithm>
#include <cmath>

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
// The body's spring is a little under critically damped: it settles with a hint of sway.
constexpr float kBodyDamping = 0.7f;
// The most the body leans either way, degrees, whatever the pull (a bump into a wall).
constexpr float kMostLean = 8;

}  // namespace

float steerLockAt(float speed, float maxSteerAngle, float wheelBase, float maxLateral) {
    // speed² tan(lock) / wheelBase = maxLateral.
    const float v2 = speed * speed;
    if (v2 < 1e-6f) return maxSteerAngle;
    // In double, rounded once: the browser's C library rounds a float atan and tan differently
    // from the desktop's, and the page would drive another bus.
    const auto lock = static_cast<float>(std::atan(static_cast<double>(maxLateral * wheelBase / v2)));
    return std::min(maxSteerAngle, lock / kDegToRad);
}

Ref<VehicleController> VehicleController::player() {
    return activeVehicles().first([](const VehicleController& v) { return v.isPlayer; });
}

bool VehicleController::driven() const {
    return isPlayer && DrivingControls::shown() && player() == self<VehicleController>();
}

void VehicleController::started() {
    if (PhysicsService* p = physics()) p->setFriction(object().component<Rigidbody>(), 0);
    rest_.clear();
    for (const Ref<SceneObject>& part : body)
        rest_.push_back({part->localPosition(), part->localRotation()});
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
              std::clamp(raw.steer * input().steerSensitivity(), -1.0f, 1.0f)};
    }
    axes_ = in;
    const SceneObject& o = object();
    const Vec3 forward = o.forward();
    const Vec3 right = o.right();
    const Vec3 up = o.up();
    const Vec3 v = rb.velocity();
    const Vec3 w = rb.angularVelocity();
    const float speed = dot(v, forward);
    leanBody(dt, speed * dot(w, up), (speed - lastSpeed_) / dt);
    lastSpeed_ = speed;

    // The brakes' pressure follows the pedal over a moment, both ways.
    const float pressureStep = brakeBuildUp > 0 ? dt / brakeBuildUp : 1;
    brakePressure_ += std::clamp(in.brake - brakePressure_, -pressureStep, pressureStep);

    // Along the bus: no step may take away more speed than there is, so brakes stop it dead.
    float pull = 0;
    if (in.throttle > 0) {
        const float power = std::min(1.0f, fullPullSpeed / std::max(std::fabs(speed), 1e-3f));
        pull += acceleration * in.throttle * power *
                std::clamp((topSpeed - speed) / kTopSpeedFade, 0.0f, 1.0f);
    }
    if (in.brake > 0 && speed > kStopped)
        pull -= std::min(brakeDeceleration * brakePressure_, speed / dt);
    else if (in.brake > 0)
        pull -= acceleration * in.brake *
                std::clamp((reverseSpeed + speed) / kTopSpeedFade, 0.0f, 1.0f);
    if (in.throttle == 0 && in.brake == 0)
        pull -= std::copysign(std::min(rollingDeceleration, std::fabs(speed) / dt), speed);
    // Across it: the tyres cancel the sideways slide, up to their grip.
    const float slide = std::clamp(-dot(v, right) / dt, -grip, grip);
    rb.addForce((forward * pull + right * slide) * rb.mass);

    wheelAngle_ = in.steer * steerLock(speed);
    const float yawRate =
        speed * static_cast<float>(std::tan(static_cast<double>(wheelAngle_ * kDegToRad))) / wheelBase;
    rb.setAngularVelocity(w - up * dot(w, up) + up * yawRate);
}

void VehicleController::leanBody(float dt, float lateral, float along) {
    // A spring towards the lean the pull asks for: out of the turn, nose down under the brakes.
    const auto spring = [&](float& angle, float& rate, float target) {
        target = std::clamp(target, -kMostLean, kMostLean);
        const float k = bodyResponse * bodyResponse;
        rate += (k * (target - angle) - 2 * kBodyDamping * bodyResponse * rate) * dt;
        angle = std::clamp(angle + rate * dt, -kMostLean, kMostLean);
    };
    spring(roll_, rollRate_, -lateral * bodyRoll);
    spring(pitch_, pitchRate_, -along * bodyPitch);
    if (rest_.empty()) return;
    const Vec3 pivot{0, bodyPivot, 0};
    const Quat lean =
        Quat::axisAngle({1, 0, 0}, pitch_) * Quat::axisAngle({0, 0, 1}, -roll_);
    for (int i = 0; i < body.size() && i < static_cast<int>(rest_.size()); ++i) {
        SceneObject* part = body[i].tryGet();
        if (!part) continue;
        const Rest& r = rest_[static_cast<std::size_t>(i)];
        part->setLocalPosition(pivot + lean * (r.position - pivot));
        part->setLocalRotation(lean * r.rotation);
    }
}

}  // namespace engine
