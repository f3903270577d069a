/*
 * Each frame reads the bus's speed and wheel angle and the fill of a gauge picture, and turns
 * three parts by them. Every turn starts from the rest rotations that started() took, not from the
 * last frame's, so the parts cannot drift.
 */
#include "presentation/Cabin.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/Rigidbody.h"

void Cabin::started() {
    bus_ = object().parent()->getComponent<engine::VehicleController>();
    wheelRest_ = wheel->localRotation();
    speedRest_ = speedNeedle->localRotation();
    fuelRest_ = fuelNeedle->localRotation();
}

void Cabin::update() {
    const engine::VehicleController& bus = bus_.get();
    const engine::SceneObject& o = bus.object();
    // Only motion along the bus counts, and backing up reads as a positive speed.
    speed_ = std::fabs(engine::dot(o.component<engine::Rigidbody>().velocity(), o.forward()));
    const engine::Image* gauge = fuelGauge.tryGet();
    // A gauge that is missing or hidden reads as a full tank.
    fuel_ = gauge && gauge->object().activeInHierarchy() ? gauge->fillAmount() : 1.0f;
    const auto turn = [](engine::SceneObject& part, engine::Quat rest, float clockwise) {
        // The minus makes a positive angle clockwise about the part's own z.
        part.setLocalRotation(rest * engine::Quat::axisAngle({0, 0, 1}, -clockwise));
    };
    turn(wheel.get(), wheelRest_, bus.wheelAngle() * wheelTurns);
    // With a top speed of 20 m/s, 10 m/s turns a 240 degree sweep by 120. The needle stops at the
    // end of its sweep, and a top speed below 1 is taken as 1, which avoids dividing by zero.
    turn(speedNeedle.get(), speedRest_,
         speedSweep * std::min(1.0f, speed_ / std::max(bus.topSpeed, 1.0f)));
    turn(fuelNeedle.get(), fuelRest_, fuelSweep * fuel_);
}

void Cabin::reflect(engine::TypeBuilder<Cabin>& t) {
    t.field("wheel", &Cabin::wheel)
        .field("speedNeedle", &Cabin::speedNeedle)
        .field("fuelNeedle", &Cabin::fuelNeedle)
        .field("fuelGauge", &Cabin::fuelGauge)
        .optional()
        .field("wheelTurns", &Cabin::wheelTurns)
        .range(0, 100)
        .field("speedSweep", &Cabin::speedSweep)
        .range(0, 360)
        .field("fuelSweep", &Cabin::fuelSweep)
        .range(0, 360);
}
