#pragma once
// The driver's cabin of a bus, seen from the driver's seat (the driving camera shows it in that
// view only): the steering wheel turns with the front wheels, the speedometer's needle sweeps
// with the speed and the fuel needle shows the level's fuel gauge (full where a level has none).
// It sits on the cabin object, a child of the bus; its parts' poses in the scene file are their
// poses at rest (a standing bus, straight ahead, an empty tank).

#include "platform/core/Engine.h"
#include "platform/ui/Image.h"
#include "platform/vehicle/VehicleController.h"

class Cabin : public engine::Component {
public:
    engine::Ref<engine::SceneObject> wheel;        // turns about its own z
    engine::Ref<engine::SceneObject> speedNeedle;  // turns about its own z, clockwise
    engine::Ref<engine::SceneObject> fuelNeedle;   // likewise
    engine::Ref<engine::Image> fuelGauge;          // optional: the level's gauge, when shown
    float wheelTurns = 8;     // degrees of the steering wheel per degree of the front wheels
    float speedSweep = 240;   // degrees of the speed needle at the bus's top speed
    float fuelSweep = 90;     // degrees of the fuel needle at a full tank

    void started() override;
    void update() override;

    static void reflect(engine::TypeBuilder<Cabin>& t);

    float shownSpeed() const { return speed_; }  // m/s on the dial
    float shownFuel() const { return fuel_; }    // 0..1

private:
    engine::Ref<engine::VehicleController> bus_;  // the parent's, taken at start
    engine::Quat wheelRest_, speedRest_, fuelRest_;
    float speed_ = 0, fuel_ = 1;
};
