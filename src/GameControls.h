#pragma once
// What the player's devices do, one row an action: its keys (by the names the keyboard's keys
// go by), what the mouse or a finger does, and its gamepad buttons (by their names) or stick.
// The window's and the page's key and gamepad handling bind from this table, and the settings'
// controls panel lists it, so that the two cannot drift apart.

#include <optional>
#include <string>
#include <string_view>

namespace controls {

enum class Action {
    Accelerate, Brake, SteerLeft, SteerRight, HardBrake, Horn, Camera, Pause, Back,
    SteeringDown, SteeringUp, Fullscreen, NextButton, PressButton,
};

enum class Device { Keyboard, Pointer, Gamepad };

struct Row {
    Action action;
    const char* does;  // what the panel calls it
    const char* keys[3];  // the keys' names; the unused ones empty
    const char* keysNote;  // said after the keys in the panel ("" for nothing)
    const char* pointer;   // "" when the mouse and fingers have no way to do it
    const char* padButtons[2];  // the gamepad buttons' names; the unused ones empty
    const char* gamepad;   // what the panel says for the gamepad ("" for nothing)
};

// The keys' names are those of the window's keyboard layer (its names of keys: "W", "Up",
// "Space", "Escape", "Keypad -"), the buttons' those of its gamepad layer ("a", "start").
inline constexpr Row kRows[] = {
    {Action::Accelerate, "Drive", {"W", "Up", ""}, "", "hold GO", {"", ""}, "right trigger"},
    {Action::Brake, "Brake, back up", {"S", "Down", ""}, "", "hold STOP", {"", ""}, "left trigger"},
    {Action::SteerLeft, "Steer left", {"A", "Left", ""}, "", "hold <", {"", ""}, "left stick"},
    {Action::SteerRight, "Steer right", {"D", "Right", ""}, "", "hold >", {"", ""}, "left stick"},
    {Action::HardBrake, "Brake hard", {"Space", "", ""}, "", "", {"", ""}, ""},
    {Action::Horn, "Horn", {"H", "", ""}, "", "hold HORN", {"", ""}, ""},
    {Action::Camera, "Camera view", {"C", "", ""}, "", "the CAM button", {"", ""}, ""},
    {Action::Pause, "Pause", {"P", "Pause", ""}, "", "the pause button", {"start", ""}, "Start"},
    {Action::Back, "Back", {"Escape", "", ""}, "", "", {"b", "back"}, "B or Back"},
    {Action::SteeringDown, "Steering -", {"[", "-", "Keypad -"}, "", "", {"leftshoulder", ""}, "LB"},
    {Action::SteeringUp, "Steering +", {"]", "=", "Keypad +"}, "", "", {"rightshoulder", ""}, "RB"},
    {Action::Fullscreen, "Full screen", {"F11", "", ""}, "", "", {"", ""}, ""},
    {Action::NextButton, "Next button", {"Tab", "", ""}, " (Shift+Tab: back), arrows in menus", "point",
     {"", ""}, "D-pad"},
    {Action::PressButton, "Press it", {"Return", "Keypad Enter", ""}, " (Space in menus)",
     "click or tap", {"a", ""}, "A"},
};

// The action of the key named `keyName`, of the gamepad button named `buttonName`; none when
// it does nothing.
std::optional<Action> actionOfKey(std::string_view keyName);
std::optional<Action> actionOfPadButton(std::string_view buttonName);

// The controls panel's column for a device: one line an action the device can do,
// "Drive: W or Up".
std::string lines(Device device);

}  // namespace controls
