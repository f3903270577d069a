#pragma once
// The window's events as the player makes them, shared by the desktop client and the browser's:
// keys, the mouse, fingers and gamepads handed to DesktopInput, the back and pause keys, and a
// level paused when the window loses the player's attention.

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "GameControls.h"
#include "client/desktop/DesktopInput.h"
#include "client/desktop/DesktopPause.h"
#include "client/desktop/DesktopWindow.h"
#include "platform/audio/Mixer.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/vehicle/DrivingCamera.h"
#include "platform/vehicle/DrivingControls.h"

namespace client {

// What the table's driving actions are to the input; the arrows drive while the driving
// controls are shown and move the focus between the buttons otherwise.
inline std::optional<DrivingKey> drivingKeyOf(controls::Action a) {
    switch (a) {
        case controls::Action::Accelerate:
            return DrivingKey::Accelerate;
        case controls::Action::Brake:
            return DrivingKey::Brake;
        case controls::Action::SteerLeft:
            return DrivingKey::Left;
        case controls::Action::SteerRight:
            return DrivingKey::Right;
        case controls::Action::HardBrake:
            return DrivingKey::HardBrake;
        default:
            return std::nullopt;
    }
}

inline std::optional<FocusMove> focusMoveOf(SDL_Keycode k) {
    switch (k) {
        case SDLK_UP:
            return FocusMove::Up;
        case SDLK_DOWN:
            return FocusMove::Down;
        case SDLK_LEFT:
            return FocusMove::Left;
        case SDLK_RIGHT:
            return FocusMove::Right;
        default:
            return std::nullopt;
    }
}

class DesktopEvents {
public:
    DesktopEvents(DesktopWindow& window, DesktopInput& input, bool interactive)
        : window_(window), input_(input), interactive_(interactive) {}

    // Handles the pending events; false once the player has closed the window. Runs that draw
    // a set number of frames (pictures for tests, measurements) take no input from the devices,
    // so that a pointer resting on the window changes nothing in them.
    bool pumpEvents() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) return false;
            if (e.type == SDL_DROPFILE) {
                if (interactive_ && droppedFile && e.drop.file) droppedFile(e.drop.file);
                SDL_free(e.drop.file);
                continue;
            }
            if (interactive_) handle(e);
        }
        return true;
    }

    // Keys taken before the game sees them (a replay's controls while one is watched): returns
    // whether it took the key.
    std::function<bool(SDL_Keycode)> takesKey;
    // A file dropped on the window (a replay to watch).
    std::function<void(const std::filesystem::path&)> droppedFile;

private:
    void handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) pauseRunningLevel();
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                    e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                    engine::audio().hold(engine::AudioHold::FocusLost,
                                         e.window.event == SDL_WINDOWEVENT_FOCUS_LOST);
                if (e.window.event == SDL_WINDOWEVENT_LEAVE) input_.mouseLeft();
                break;
            case SDL_KEYDOWN:
                if (!(takesKey && !e.key.repeat && takesKey(e.key.keysym.sym))) key(e.key, true);
                break;
            case SDL_KEYUP:
                key(e.key, false);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Fingers arrive as their own events; the mouse events SDL makes of them are
                // dropped.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    break;
                if (e.type == SDL_MOUSEBUTTONDOWN)
                    input_.pointerDown(DesktopInput::kMouse,
                                       window_.toPixels(e.button.x, e.button.y));
                else
                    input_.pointerUp(DesktopInput::kMouse,
                                     window_.toPixels(e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID)
                    input_.pointerMoved(DesktopInput::kMouse,
                                        window_.toPixels(e.motion.x, e.motion.y));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                const engine::Vec3 p{e.tfinger.x * static_cast<float>(window_.pixelWidth()),
                                     e.tfinger.y * static_cast<float>(window_.pixelHeight()), 0};
                const auto id = static_cast<std::int64_t>(e.tfinger.fingerId);
                if (e.type == SDL_FINGERDOWN) input_.pointerDown(id, p);
                if (e.type == SDL_FINGERMOTION) input_.pointerMoved(id, p);
                if (e.type == SDL_FINGERUP) input_.pointerUp(id, p);
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
                if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
                    engine::log().info(std::string("gamepad connected: ") +
                                       SDL_GameControllerName(pad));
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(e.cdevice.which))
                    SDL_GameControllerClose(pad);
                input_.gamepadRemoved();
                break;
            case SDL_CONTROLLERAXISMOTION: {
                const float v = static_cast<float>(e.caxis.value) / 32767.0f;
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) input_.gamepadSteer(v);
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
                    input_.gamepadTrigger(true, v);
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT)
                    input_.gamepadTrigger(false, v);
                break;
            }
            case SDL_CONTROLLERBUTTONDOWN:
                padButton(e.cbutton.button);
                break;
            default:
                break;
        }
    }

    void key(const SDL_KeyboardEvent& k, bool down) {
        const SDL_Keycode code = k.keysym.sym;
        if (engine::input().listeningForKey()) {  // a screen changing the keys takes it whole
            if (down && !k.repeat) engine::input().typeKey(SDL_GetKeyName(code));
            return;
        }
        const bool driving = engine::DrivingControls::shown();
        const std::optional<controls::Action> action =
            controls::actionOfKey(SDL_GetKeyName(code));
        const std::optional<FocusMove> focus = focusMoveOf(code);
        if (const auto d = action ? drivingKeyOf(*action) : std::nullopt;
            d && !k.repeat && (driving || !down || !focus))
            input_.drivingKey(*d, down);
        if (action == controls::Action::Horn && !k.repeat) engine::input().setHorn(down);
        if (!down) return;
        if (focus && !driving) input_.moveFocus(*focus);
        if (action) act(*action, k.repeat, (k.keysym.mod & KMOD_SHIFT) != 0, driving);
    }

    void padButton(std::uint8_t b) {
        switch (b) {  // the D-pad moves the focus as the arrows do in menus
            case SDL_CONTROLLER_BUTTON_DPAD_UP:
                input_.moveFocus(FocusMove::Up);
                return;
            case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
                input_.moveFocus(FocusMove::Down);
                return;
            case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
                input_.moveFocus(FocusMove::Left);
                return;
            case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
                input_.moveFocus(FocusMove::Right);
                return;
            default:
                break;
        }
        const char* name =
            SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(b));
        if (const auto action = controls::actionOfPadButton(name ? name : ""))
            act(*action, false, false, false);
    }

    // What a pressed key or button does beyond driving (which key() hands on itself).
    void act(controls::Action action, bool repeat, bool shift, bool driving) {
        using controls::Action;
        switch (action) {
            case Action::Back:
                if (!repeat) engine::input().pressBackKey();
                break;
            case Action::Fullscreen:
                if (!repeat) window_.toggleFullscreen();
                break;
            case Action::NextButton:
                input_.moveFocus(shift ? FocusMove::Previous : FocusMove::Next);
                break;
            case Action::PressButton:
                if (!repeat) input_.activateFocus();
                break;
            case Action::HardBrake:  // Space presses the chosen button in menus
                if (!repeat && !driving) input_.activateFocus();
                break;
            case Action::Camera:
                if (!repeat) engine::DrivingCamera::nextViewOfActiveCamera();
                break;
            case Action::Pause:
                if (!repeat) togglePause();
                break;
            case Action::SteeringDown:
                input_.changeSensitivity(-1);
                break;
            case Action::SteeringUp:
                input_.changeSensitivity(1);
                break;
            default:
                break;
        }
    }

    DesktopWindow& window_;
    DesktopInput& input_;
    bool interactive_;
};

}  // namespace client
