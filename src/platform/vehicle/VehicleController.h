#pragma once
// Drives a bus through its rigid body from the player's driving input: engine force up to a
// bus's top speed, brakes (held at a stop they back it up), tyre grip that cancels sliding
// sideways, and steering that turns the body about its up axis in proportion to its speed, as a
// bicycle with the given wheel base would.
//
// Forces are pushed in every fixed step, so the rigid body's drag and kinematic flag act on the
// bus as on any body: a drag of 5 stops it within a few metres, a kinematic bus stands still. The
// input reaches only the player's vehicle (the first active controller marked isPlayer), and only
// while driving controls are shown. The bus slides on its collider without friction: its grip is
// the controller's.

#include "platform/core/Engine.h"
#include "platform/physics/PhysicsService.h"

namespace engine {

class VehicleController : public Component, public FixedStepListener {
public:
    bool isPlayer = true;
    float topSpeed = 14;               // metres per second (50 km/h)
    float acceleration = 2.5f;         // m/s² at full throttle, fading out near the top speed
    float brakeDeceleration = 8;       // m/s² at full brake
    float reverseSpeed = 4;            // m/s when the brake is held at a stop
    float rollingDeceleration = 0.5f;  // m/s² with neither pedal pressed
    float maxSteerAngle = 30;          // degrees of the front wheels at full lock
    float wheelBase = 6;               // metres between the axles
    float grip = 12;                   // m/s²: the most sideways pull the tyres give

    // The vehicle the player drives now, or an empty handle.
    static Ref<VehicleController> player();
    // Whether the player's input drives this vehicle now.
    bool driven() const;

    void started() override;
    void activated() override;
    void deactivated() override;
    void physicsStep(float dt) override;

    static void reflect(TypeBuilder<VehicleController>& t) {
        t.field("isPlayer", &VehicleController::isPlayer)
            .field("topSpeed", &VehicleController::topSpeed)
            .range(0, 1000)
            .field("acceleration", &VehicleController::acceleration)
            .range(0, 1000)
            .field("brakeDeceleration", &VehicleController::brakeDeceleration)
            .range(0, 1000)
            .field("reverseSpeed", &VehicleController::reverseSpeed)
            .range(0, 1000)
            .field("rollingDeceleration", &VehicleController::rollingDeceleration)
            .range(0, 1000)
            .field("maxSteerAngle", &VehicleController::maxSteerAngle)
            .range(0, 89)
            .field("wheelBase", &VehicleController::wheelBase)
            .positive(100)
            .field("grip", &VehicleController::grip)
            .range(0, 1000);
    }
};

}  // namespace engine
