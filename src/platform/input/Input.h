#pragma once
// What the player's devices say this frame. The desktop client (keyboard, mouse, touch, gamepad),
// the on-screen driving controls and the script driver write it; components read it.

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "platform/core/Math.h"

namespace engine {

struct DrivingAxes {
    float throttle = 0;  // 0..1
    float brake = 0;     // 0..1
    float steer = 0;     // -1 (left) .. 1 (right)
};

// The driving axes come in steps of 1/32768 (halves, quarters and full lock exact), so that a
// recorded run keeps exactly what the game read, in a few bits a frame; far finer than any
// device's feel.
inline constexpr int kAxisSteps = 32768;
// The step nearest to `value`, clamped to [-1, 1]; a value that is not a number is no input.
inline int axisStep(float value) {
    if (!std::isfinite(value)) return 0;
    return static_cast<int>(std::lround(std::clamp(value, -1.0f, 1.0f) * kAxisSteps));
}
inline float axisValue(int step) { return static_cast<float>(step) / kAxisSteps; }

class Input {
public:
    // The device's back key (Escape, a gamepad's Back): down in the frame it was pressed only.
    bool backKeyDown() const { return backDown_; }
    void pressBackKey() { backPressed_ = true; }
    // The press was handled (a popup closed by it): nobody else sees it this frame.
    void consumeBackKey() { backDown_ = false; }

    DrivingAxes driving() const { return driving_; }
    void setDriving(DrivingAxes axes) {
        driving_ = {axisValue(std::max(0, axisStep(axes.throttle))),
                    axisValue(std::max(0, axisStep(axes.brake))), axisValue(axisStep(axes.steer))};
    }
    // The horn, held (the H key, the horn button of the driving controls).
    bool horn() const { return horn_; }
    void setHorn(bool held) { horn_ = held; }
    // The player's steering sensitivity, a factor on every device's steering (1 = as given): the
    // vehicle applies it, so that keys, sticks and on-screen buttons all turn alike.
    float steerSensitivity() const { return steerSensitivity_; }
    void setSteerSensitivity(float factor) { steerSensitivity_ = factor; }

    // A key the player presses for the game to take as a name ("K", "Left", "F5"), asked for
    // by a screen that changes the keys: while it listens, the window hands it the next key
    // down and does nothing else with it (no driving, no back key).
    bool listeningForKey() const { return listening_; }
    void listenForKey(bool listen) {
        listening_ = listen;
        typedKey_.clear();
    }
    void typeKey(std::string name) { typedKey_ = std::move(name); }
    // The key typed since the last call, once; empty when none was.
    std::string takeTypedKey() { return std::exchange(typedKey_, {}); }

    // Pointer (mouse or first touch) in window pixels, y down.
    Vec3 pointer() const { return pointer_; }
    void setPointer(Vec3 p) { pointer_ = p; }

    // Called by the loop at the start of each frame: a press becomes this frame's "down".
    void beginFrame() {
        backDown_ = backPressed_;
        backPressed_ = false;
    }
    // Forgets every press and axis (a new game, a new test).
    void reset() { *this = Input{}; }

private:
    bool backPressed_ = false;
    bool backDown_ = false;
    DrivingAxes driving_;
    bool horn_ = false;
    float steerSensitivity_ = 1;
    Vec3 pointer_;
    bool listening_ = false;
    std::string typedKey_;
};

Input& input();

}  // namespace engine
