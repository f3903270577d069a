/*
 * Turns button presses into driving input and tracks which buttons are down. Each handler reads
 * the shared axes, changes its own and writes all of them back, so the others keep their values.
 * Activation enters the component in a set that shown() queries; deactivation takes it out and
 * releases what is held.
 */
#include "platform/vehicle/DrivingControls.h"

#include "platform/input/Input.h"
#include "platform/vehicle/ActiveSet.h"

namespace engine {
namespace {

ActiveSet<DrivingControls>& activeControls() {
    static ActiveSet<DrivingControls> set;
    return set;
}

}  // namespace

bool DrivingControls::shown() {
    return static_cast<bool>(activeControls().first([](const DrivingControls&) { return true; }));
}

void DrivingControls::SteerLeft(int pressed) {
    left_ = pressed != 0;
    writeSteer();
}

void DrivingControls::SteerRight(int pressed) {
    right_ = pressed != 0;
    writeSteer();
}

void DrivingControls::writeSteer() {
    DrivingAxes axes = input().driving();
    // Both buttons held cancel out to 0; releasing one steers towards the other.
    axes.steer = (right_ ? 1.0f : 0.0f) - (left_ ? 1.0f : 0.0f);
    input().setDriving(axes);
}

void DrivingControls::Accelerate(int pressed) {
    throttle_ = pressed != 0;
    DrivingAxes axes = input().driving();
    axes.throttle = throttle_ ? 1.0f : 0.0f;
    input().setDriving(axes);
}

void DrivingControls::Brake(int pressed) {
    brake_ = pressed != 0;
    DrivingAxes axes = input().driving();
    axes.brake = brake_ ? 1.0f : 0.0f;
    input().setDriving(axes);
}

void DrivingControls::Horn(int pressed) {
    horn_ = pressed != 0;
    input().setHorn(horn_);
}

void DrivingControls::activated() { activeControls().add(*this); }

void DrivingControls::deactivated() {
    activeControls().remove(*this);
    // A button held while the canvas disappears is never released by the player.
    if (left_ || right_) {
        // Cleared before the write, which computes the axis from these flags.
        left_ = right_ = false;
        writeSteer();
    }
    // Only held pedals are released, so an axis this component is not holding stays untouched.
    if (throttle_) Accelerate(0);
    if (brake_) Brake(0);
    if (horn_) Horn(0);
}

}  // namespace engine
