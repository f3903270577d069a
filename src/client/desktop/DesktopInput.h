#pragma once
// The player's devices as the desktop client hears them, turned into the engine's input: the
// keyboard, the mouse and fingers on the UI (clicks, and press-and-hold on the on-screen driving
// controls), and gamepads. Whichever device was touched last drives the bus; releasing
// everything on it lets the bus roll to a stop. Menus are also played with the keyboard or a
// gamepad by moving a highlighted focus between the buttons that can be clicked.
//
// Events come in as the window reports them (Desktop.cpp translates SDL's), and beginFrame()
// writes the driving axes once a frame, before the world's frame.

#include <cstdint>
#include <string>
#include <vector>

#include "GameKeys.h"
#include "GameSettings.h"
#include "platform/core/Engine.h"
#include "platform/render/gl/UiPainter.h"
#include "platform/ui/Button.h"

namespace client {

enum class DrivingDevice { None, Keyboard, Pointer, Gamepad };
enum class DrivingKey { Accelerate, Brake, Left, Right, HardBrake };
enum class FocusMove { Up, Down, Left, Right, Next, Previous };

class DesktopInput {
public:
    static constexpr std::int64_t kMouse = -1;  // the mouse's pointer id; fingers use theirs
    // The steering sensitivity in percent: the setting that the main menu's settings change too.
    static constexpr const char* kSensitivityKey = keys::kSteerSensitivity;
    static constexpr int kMinSensitivity = settings::kMinSteer,
                         kMaxSensitivity = settings::kMaxSteer;
    static constexpr int kSensitivityStep = settings::kSteerStep;
    static constexpr float kKeyboardBrake = 0.6f;  // S / down: brake, and back up at a stop
    static constexpr float kStickDeadZone = 0.15f;
    static constexpr float kTriggerDeadZone = 0.05f;
    static constexpr float kKeyboardSteerRate = 4;  // full input reached in 1/4 s

    // The window's size in pixels, for laying the UI out against pointer positions.
    void setWindowSize(int w, int h) {
        windowW_ = w;
        windowH_ = h;
    }

    // --- Keyboard ---
    void drivingKey(DrivingKey key, bool down);

    // --- Gamepad: the left stick's x (-1..1) and the triggers (0..1) ---
    void gamepadSteer(float x);
    void gamepadTrigger(bool right, float value);
    void gamepadRemoved();  // its axes go back to rest

    // --- Pointer: the mouse (kMouse) or a finger, in window pixels (y down) ---
    void pointerDown(std::int64_t id, engine::Vec3 p);
    void pointerMoved(std::int64_t id, engine::Vec3 p);
    void pointerUp(std::int64_t id, engine::Vec3 p);
    void mouseLeft();  // the mouse left the window: nothing is hovered

    // --- Menus without a pointer ---
    void moveFocus(FocusMove move);
    void activateFocus();  // a click on the focused button (focusing one first if none is)

    // --- Settings ---
    int sensitivityPercent() const;
    void changeSensitivity(int steps);  // steps of kSensitivityStep, kept within the limits

    // Once a frame, before the world's frame: the driving device's axes into engine::input().
    void beginFrame(float realDelta);

    DrivingDevice device() const { return device_; }
    engine::UiPointerState pointerState() const;
    // A short note for the player (a setting just changed); empty when there is none.
    const std::string& note() const { return note_; }

    // Whether a button is one of the on-screen driving controls: bound to an operation of
    // DrivingControls that takes the pressed state (1 pressed, 0 released).
    static bool isDrivingButton(const engine::Button& b);

private:
    struct Hold {
        std::int64_t id;
        engine::Ref<engine::Button> button;
        engine::Vec3 at;
        bool driving;
    };
    struct Target {
        engine::Ref<engine::Button> button;
        engine::ScreenRect rect;
    };
    void hold(Hold& h, int pressed);
    std::vector<Target> focusTargets() const;
    bool focusable(const engine::Ref<engine::Button>& b) const;

    int windowW_ = 1280, windowH_ = 720;
    DrivingDevice device_ = DrivingDevice::None;
    bool keys_[5] = {};
    float keyboardSteer_ = 0;
    float stickX_ = 0, rightTrigger_ = 0, leftTrigger_ = 0;
    std::vector<Hold> holds_;
    engine::Vec3 mouse_;
    bool mouseInside_ = false;
    engine::Ref<engine::Button> focused_;
    std::string note_;
    float noteLeft_ = 0;  // seconds
};

}  // namespace client
