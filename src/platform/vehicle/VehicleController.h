#pragma once
// Drives a bus through its rigid body from the player's driving input, as a heavy vehicle goes:
// an engine whose pull is full from a standstill and falls once its power is reached, up to a
// bus's top speed; air brakes whose pressure builds over a moment (held at a stop they back the
// bus up); tyre grip that cancels sliding sideways; and steering that turns the body about its up
// axis as a bicycle with the given wheel base would, its lock narrowing with speed so that a full
// turn never asks more across the bus than a loaded bus takes. The body (its painted parts, not
// the chassis and wheels) leans out of a turn and pitches under the brakes and the engine, for
// the eye only: the collider and the physics stay level.
//
// The steering sensitivity is applied here, for every device alike (keyboard, gamepad, the
// on-screen buttons, a script). Forces are pushed in every fixed step, so the rigid body's drag
// and kinematic flag act on the bus as on any body: a drag of 5 stops it within a few metres, a
// kinematic bus stands still. The input reaches only the player's vehicle (the first active
// controller marked isPlayer), and only while driving controls are shown. The bus slides on its
// collider without friction: its grip is the controller's.

#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsService.h"

namespace engine {

// The front wheels' full lock at `speed` (m/s, either way), in degrees: `maxSteerAngle` while
// slow, then what keeps speed² / turn radius at `maxLateral` m/s².
float steerLockAt(float speed, float maxSteerAngle, float wheelBase, float maxLateral);

class VehicleController : public Component, public FixedStepListener {
public:
    bool isPlayer = true;
    float topSpeed = 14;          // metres per second (50 km/h)
    float acceleration = 2.5f;    // m/s² at full throttle from a standstill
    float fullPullSpeed = 8;      // m/s up to which the full acceleration holds; above, it falls as 1/speed
    float brakeDeceleration = 8;  // m/s² at full brake, once the pressure is up
    float brakeBuildUp = 0.3f;    // seconds for the brakes to go from off to full (and back)
    float reverseSpeed = 4;       // m/s when the brake is held at a stop
    float rollingDeceleration = 0.5f;    // m/s² with neither pedal pressed
    float maxSteerAngle = 30;            // degrees of the front wheels at full lock, slowly
    float wheelBase = 6;                 // metres between the axles
    float maxLateralAcceleration = 3.5f;  // m/s² across the bus at full lock (0.36 g)
    float grip = 12;                     // m/s²: the most sideways pull the tyres give

    // The body's lean, drawn on the parts in `body` (children of the vehicle, at rest in their
    // scene poses) about an axis `bodyPivot` metres above the vehicle's origin.
    CheckedArray<Ref<SceneObject>> body;
    float bodyRoll = 1.2f;    // degrees of lean per m/s² across the bus
    float bodyPitch = 0.5f;   // degrees of pitch per m/s² along it
    float bodyPivot = 0.8f;   // metres
    float bodyResponse = 6;   // per second: how quickly the body follows (a spring's rate)
    // The driver's cabin (dashboard, wheel, mirrors), inactive in the scene: the driving camera
    // shows it while it looks from the driver's seat. Optional.
    Ref<SceneObject> cabin;

    // The vehicle the player drives now, or an empty handle.
    static Ref<VehicleController> player();
    // Whether the player's input drives this vehicle now.
    bool driven() const;
    // The input this vehicle took in its last step, sensitivity applied (nothing when not driven).
    DrivingAxes axes() const { return axes_; }
    // Degrees of the front wheels in the last step, positive to the right.
    float wheelAngle() const { return wheelAngle_; }
    // The full lock at `speed`, degrees.
    float steerLock(float speed) const {
        return steerLockAt(speed, maxSteerAngle, wheelBase, maxLateralAcceleration);
    }
    // The body's lean now, degrees: roll to the right, pitch nose down.
    float roll() const { return roll_; }
    float pitch() const { return pitch_; }

    void started() override;
    void activated() override;
    void deactivated() override;
    void physicsStep(float dt) override;

    static void reflect(TypeBuilder<VehicleController>& t) {
        // The ranges are the ones a bus stays drivable in, at either end of each: the speeds and
        // pulls of a road vehicle (a top speed of 1000 m/s goes through the ground), a bus's wheel
        // base, and tyres that grip.
        t.field("isPlayer", &VehicleController::isPlayer)
            .field("topSpeed", &VehicleController::topSpeed)
            .range(0, 40)
            .field("acceleration", &VehicleController::acceleration)
            .range(0, 10)
            .field("fullPullSpeed", &VehicleController::fullPullSpeed)
            .positive(40)
            .field("brakeDeceleration", &VehicleController::brakeDeceleration)
            .range(0, 20)
            .field("brakeBuildUp", &VehicleController::brakeBuildUp)
            .range(0, 2)
            .field("reverseSpeed", &VehicleController::reverseSpeed)
            .range(0, 10)
            .field("rollingDeceleration", &VehicleController::rollingDeceleration)
            .range(0, 10)
            .field("maxSteerAngle", &VehicleController::maxSteerAngle)
            .range(0, 60)
            .field("wheelBase", &VehicleController::wheelBase)
            .range(2, 20)
            .field("maxLateralAcceleration", &VehicleController::maxLateralAcceleration)
            .positive(20)
            .field("grip", &VehicleController::grip)
            .range(1, 50)
            .field("body", &VehicleController::body)
            .field("bodyRoll", &VehicleController::bodyRoll)
            .range(0, 10)
            .field("bodyPitch", &VehicleController::bodyPitch)
            .range(0, 10)
            .field("bodyPivot", &VehicleController::bodyPivot)
            .range(-10, 10)
            .field("bodyResponse", &VehicleController::bodyResponse)
            .positive(100)
            .field("cabin", &VehicleController::cabin)
            .optional();
    }

private:
    struct Rest {
        Vec3 position;
        Quat rotation;
    };
    void leanBody(float dt, float lateral, float along);

    DrivingAxes axes_;
    float brakePressure_ = 0;  // 0..1, following the brake input over brakeBuildUp
    float wheelAngle_ = 0;
    float lastSpeed_ = 0;
    float roll_ = 0, pitch_ = 0;          // degrees
    float rollRate_ = 0, pitchRate_ = 0;  // degrees per second
    std::vector<Rest> rest_;              // the body parts' scene poses, taken at start
};

}  // namespace engine
