/*
 * Sums the bus's forward speed into a roll angle each frame and, on a steering wheel, eases a
 * second angle towards the controller's. The rotation is rebuilt from both angles and the pose
 * taken in started(), so rounding errors do not pile up in it.
 */
#include "presentation/BusWheel.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/Rigidbody.h"

void BusWheel::started() {
    mount_ = object().localRotation();
    bus_ = object().parent()->getComponent<engine::VehicleController>();
}

void BusWheel::update() {
    const float dt = engine::deltaTime();
    const engine::SceneObject& bus = bus_->object();
    const float speed = engine::dot(bus.component<engine::Rigidbody>().velocity(), bus.forward());
    // At 5.5 m/s, 0.02 s and a radius of 0.55 this adds 0.2 radians, about 11.5 degrees. The wrap
    // at 360 keeps the float precise on a long drive.
    roll_ = std::fmod(roll_ + speed * dt / radius / engine::kDegToRad, 360.0f);
    // The cap at 1 stops a long frame from overshooting the angle.
    if (steers) steer_ += (bus_->wheelAngle() - steer_) * std::min(1.0f, dt * steerSpeed);
    // Steering comes first, in the bus's axes, and roll last, in the wheel's own, so the axle
    // turns with the steering.
    object().setLocalRotation(engine::Quat::axisAngle({0, 1, 0}, steer_) * mount_ *
                              engine::Quat::axisAngle({0, 0, 1}, roll_));
}

void BusWheel::reflect(engine::TypeBuilder<BusWheel>& t) {
    t.field("radius", &BusWheel::radius)
        .positive(10)
        .field("steers", &BusWheel::steers)
        .field("steerSpeed", &BusWheel::steerSpeed)
        .positive(100);
}
