#pragma once
// What the player's devices do, one row an action: its keys (by the names the keyboard's keys
// go by), what the mouse or a finger does, and its gamepad buttons (by their names) or stick.
// The window's and the page's key and gamepad handling bind from this table, and the settings'
// controls panel lists it, so that the two cannot drift apart. The player may give any action
// another first key (the settings' Keys panel), kept under "settings.key.<id>" as the key's
// place in kBindableKeys counted from 1 (0 or none: the table's); a key another action has is
// refused.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace controls {

enum class Action {
    Accelerate, Brake, SteerLeft, SteerRight, HardBrake, Horn, Camera, Pause, Back,
    SteeringDown, SteeringUp, Fullscreen, NextButton, PressButton,
};

enum class Device { Keyboard, Pointer, Gamepad };

struct Row {
    Action action;
    const char* id;    // its key among the settings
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
    {Action::Accelerate, "accelerate", "Drive", {"W", "Up", ""}, "", "hold GO", {"", ""}, "right trigger"},
    {Action::Brake, "brake", "Brake, back up", {"S", "Down", ""}, "", "hold STOP", {"", ""}, "left trigger"},
    {Action::SteerLeft, "steerLeft", "Steer left", {"A", "Left", ""}, "", "hold <", {"", ""}, "left stick"},
    {Action::SteerRight, "steerRight", "Steer right", {"D", "Right", ""}, "", "hold >", {"", ""}, "left stick"},
    {Action::HardBrake, "hardBrake", "Brake hard", {"Space", "", ""}, "", "", {"", ""}, ""},
    {Action::Horn, "horn", "Horn", {"H", "", ""}, "", "hold HORN", {"", ""}, ""},
    {Action::Camera, "camera", "Camera view", {"C", "", ""}, "", "the CAM button", {"", ""}, ""},
    {Action::Pause, "pause", "Pause", {"P", "Pause", ""}, "", "the pause button", {"start", ""}, "Start"},
    {Action::Back, "back", "Back", {"Escape", "", ""}, "", "", {"b", "back"}, "B or Back"},
    {Action::SteeringDown, "steeringDown", "Steering -", {"[", "-", "Keypad -"}, "", "", {"leftshoulder", ""}, "LB"},
    {Action::SteeringUp, "steeringUp", "Steering +", {"]", "=", "Keypad +"}, "", "", {"rightshoulder", ""}, "RB"},
    {Action::Fullscreen, "fullscreen", "Full screen", {"F11", "", ""}, "", "", {"", ""}, ""},
    {Action::NextButton, "nextButton", "Next button", {"Tab", "", ""}, " (Shift+Tab: back), arrows in menus", "point",
     {"", ""}, "D-pad"},
    {Action::PressButton, "pressButton", "Press it", {"Return", "Keypad Enter", ""}, " (Space in menus)",
     "click or tap", {"a", ""}, "A"},
};

// The keys a player may give an action: letters, digits, the arrows, the function keys, the
// keypad and the punctuation the keyboard's layer names. Escape is not among them: it stops
// the listening for a key.
extern const std::vector<std::string> kBindableKeys;

// The keys of `row` now: its first key as the player chose it (or as the table has it), then
// the table's others that no other action took as its first key.
std::vector<std::string> keysOf(const Row& row);

// Makes `keyName` the first key of `action`. Refused, with what to tell the player, when the
// key cannot be bound or another action has it; empty on success.
std::string bind(Action action, const std::string& keyName);
// Every action's keys back to the table's.
void resetKeys();

// The action of the key named `keyName`, of the gamepad button named `buttonName`; none when
// it does nothing.
std::optional<Action> actionOfKey(std::string_view keyName);
std::optional<Action> actionOfPadButton(std::string_view buttonName);

// A key's name as the player reads it: "Esc" for "Escape", "Enter" for "Return".
std::string_view shownKey(std::string_view name);

// The controls panel's column for a device: one line an action the device can do,
// "Drive: W or Up".
std::string lines(Device device);

}  // namespace controls
