#pragma once
// Turns a wheel of a bus as the bus drives: it rolls about its own z axis (the axle) as far as
// the bus has gone along its length, and a front wheel also turns about the bus's up axis with
// the steering, following the wheel angle of the bus's VehicleController. It sits on
// the wheel, a child of the bus; the wheel's pose in the scene file is its straight-ahead pose.

#include "platform/core/Engine.h"
#include "platform/vehicle/VehicleController.h"

class BusWheel : public engine::Component {
public:
    float radius = 0.55f;  // metres: a turn of the wheel is 2 pi r driven
    bool steers = false;   // a front wheel
    float steerSpeed = 6;  // per second: how quickly the wheel follows the steering input

    float steerAngle() const { return steer_; }  // degrees, positive to the right

    void started() override;
    void update() override;

    static void reflect(engine::TypeBuilder<BusWheel>& t);

private:
    engine::Ref<engine::VehicleController> bus_;  // the parent's, taken at start
    engine::Quat mount_;                          // the straight-ahead pose
    float roll_ = 0;                              // degrees about the axle
    float steer_ = 0;
};
