/*
 * Runs the game in an SDL window. Each pass of one loop takes the pending events, advances the
 * game by a frame and draws the result, until the window is closed, the app asks to quit or a
 * frame or time limit is reached. Events pass through a session into a shared input object, which
 * is prepared before the game's frame runs and whose pointer state and note are drawn after it. A
 * script runs before that loop, with its frames shown by a world service that borrows the same
 * session and presenter. Asking for a set number of frames switches to a fixed time step without
 * device input.
 */
#include "client/Desktop.h"

#include <SDL.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fstream>
#include <iostream>
#include <vector>

#include "client/DesktopInput.h"
#include "client/DesktopPause.h"
#include "client/DesktopWindow.h"
#include "client/Script.h"
#include "client/Values.h"
#include "platform/app/App.h"
#include "platform/audio/SdlMixer.h"
#include "platform/input/Input.h"
#include "platform/render/gl/FrameRenderer.h"
#include "platform/render/gl/Gl.h"
#include "platform/vehicle/DrivingControls.h"

namespace client {

namespace {

using Clock = std::chrono::steady_clock;

// As early as the process's own start-up allows: for the time to the first drawn frame.
const Clock::time_point kProcessStart = Clock::now();

// The whole text has to be a number of at least 1: "12" gives 12, while "", "0", "-3", "+5" and
// "12a" give nothing. from_chars skips no leading spaces and reports a value too large for long
// through ec, so overflow is refused too.
std::optional<long> positive(std::string_view text) {
    long n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n < 1) return std::nullopt;
    return n;
}

// The first root object of the loaded scene: once it dies, the scene has been replaced.
engine::Ref<engine::SceneObject> sceneMarker() {
    // Persistent objects are passed over: a marker that lived through a change of scene could not
    // show that the scene was replaced.
    for (const engine::Ref<engine::SceneObject>& r : engine::world().roots())
        if (const engine::SceneObject* o = r.tryGet(); o && !o->persistent()) return r;
    // Without such a root the reference is null, which present() takes as having nothing to
    // compare with, not as a replaced scene.
    return {};
}

// Linux gives the peak resident size in kB on the VmHWM line; strtol skips the padding after the
// label and stops before the unit. Where the file cannot be opened, the first getline fails and
// the result is 0.
long peakMemoryKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:")) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// What the keys do; the arrows drive while the driving controls are shown and move the focus
// between the buttons otherwise.
std::optional<DrivingKey> drivingKeyOf(SDL_Keycode k) {
    switch (k) {
        case SDLK_w:
        case SDLK_UP:
            return DrivingKey::Accelerate;
        case SDLK_s:
        case SDLK_DOWN:
            return DrivingKey::Brake;
        case SDLK_a:
        case SDLK_LEFT:
            return DrivingKey::Left;
        case SDLK_d:
        case SDLK_RIGHT:
            return DrivingKey::Right;
        case SDLK_SPACE:
            return DrivingKey::HardBrake;
        default:
            return std::nullopt;
    }
}

// Holds just the arrows, not W, A, S and D: key() uses the result both to move the focus and to
// recognise the keys that may not drive while the controls are hidden.
std::optional<FocusMove> focusMoveOf(SDL_Keycode k) {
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

class Session {
public:
    // Keeps references, so the window and the input have to outlive the session; runDesktop
    // declares both before it.
    Session(DesktopWindow& window, DesktopInput& input, bool interactive)
        : window_(window), input_(input), interactive_(interactive) {}

    // Handles the pending events; false once the player has closed the window. Runs that draw
    // a set number of frames (pictures for tests, measurements) take no input from the devices,
    // so that a pointer resting on the window changes nothing in them.
    bool pumpEvents() {
        // The queue is emptied even when the run is not interactive, so that closing the window
        // still works there. A quit returns at once and leaves the events behind it unhandled.
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) return false;
            if (interactive_) handle(e);
        }
        return true;
    }

private:
    void handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_WINDOWEVENT:
                // Can be called on every loss of focus: pauseRunningLevel does nothing while no
                // level is being driven or when the pause panel is already up.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) pauseRunningLevel();
                if (e.window.event == SDL_WINDOWEVENT_LEAVE) input_.mouseLeft();
                break;
            case SDL_KEYDOWN:
                key(e.key, true);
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
                // SDL gives mouse positions in window units, which differ from pixels on a
                // high-density display. They are converted here so that mouse and fingers reach
                // the input in the same coordinates.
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
                // Finger positions come as fractions of the window, from 0 to 1: x = 0.5 in a
                // window 1280 pixels wide becomes 640.
                const engine::Vec3 p{e.tfinger.x * static_cast<float>(window_.pixelWidth()),
                                     e.tfinger.y * static_cast<float>(window_.pixelHeight()), 0};
                // The finger's own id serves as the pointer id, so several fingers down at once
                // stay apart from each other.
                const auto id = static_cast<std::int64_t>(e.tfinger.fingerId);
                if (e.type == SDL_FINGERDOWN) input_.pointerDown(id, p);
                if (e.type == SDL_FINGERMOTION) input_.pointerMoved(id, p);
                if (e.type == SDL_FINGERUP) input_.pointerUp(id, p);
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
                // SDL sends axis and button events only for controllers that have been opened. In
                // this event "which" is a device index; in the removal event below it is an
                // instance id, hence the different lookup.
                if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
                    engine::log().info(std::string("gamepad connected: ") +
                                       SDL_GameControllerName(pad));
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(e.cdevice.which))
                    SDL_GameControllerClose(pad);
                // Reported whether or not an open handle was found above.
                input_.gamepadRemoved();
                break;
            case SDL_CONTROLLERAXISMOTION: {
                // The axis runs from -32768 to 32767, so full right gives exactly 1 and full left
                // falls just beyond -1. Triggers rest at 0 and reach 1.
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
        const bool driving = engine::DrivingControls::shown();
        // A first press drives unless it is an arrow while the driving controls are hidden. A
        // release is passed on in either case: if Left goes down in a level and comes up after the
        // controls have gone, the input must still hear of it, or the key would stay held. Repeats
        // add nothing to a key already down.
        if (const auto d = drivingKeyOf(code);
            d && !k.repeat && (driving || !down || !focusMoveOf(code)))
            input_.drivingKey(*d, down);
        // Releases matter to driving alone; everything below acts on the press.
        if (!down) return;
        // Repeats are let through here, so a held arrow keeps moving the focus.
        if (const auto m = focusMoveOf(code); m && !driving) input_.moveFocus(*m);
        switch (code) {
            case SDLK_ESCAPE:
                // Without the repeat check, holding Escape would press the back key again and
                // again and could leave several screens at once.
                if (!k.repeat) engine::input().pressBackKey();
                break;
            case SDLK_F11:
                if (!k.repeat) window_.toggleFullscreen();
                break;
            case SDLK_TAB:
                input_.moveFocus((k.keysym.mod & KMOD_SHIFT) ? FocusMove::Previous
                                                             : FocusMove::Next);
                break;
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
                if (!k.repeat) input_.activateFocus();
                break;
            case SDLK_SPACE:
                // Space is the hard brake while driving, so it must not press a button then. With
                // the controls hidden one press does both: it has passed the check above as
                // HardBrake and also activates the focused button.
                if (!k.repeat && !driving) input_.activateFocus();
                break;
            case SDLK_p:
            case SDLK_PAUSE:
                if (!k.repeat) togglePause();
                break;
            case SDLK_LEFTBRACKET:
            case SDLK_MINUS:
            case SDLK_KP_MINUS:
                input_.changeSensitivity(-1);
                break;
            // The key code ignores Shift, so on a US keyboard the plus key arrives as SDLK_EQUALS.
            // Holding a key repeats the step.
            case SDLK_RIGHTBRACKET:
            case SDLK_EQUALS:
            case SDLK_KP_PLUS:
                input_.changeSensitivity(1);
                break;
            default:
                break;
        }
    }

    // Called on presses only, and SDL does not repeat controller buttons, so no repeat check is
    // needed. Unlike the arrow keys, the D-pad moves the focus during driving too, since a gamepad
    // steers with its left stick.
    void padButton(std::uint8_t b) {
        switch (b) {
            case SDL_CONTROLLER_BUTTON_DPAD_UP:
                input_.moveFocus(FocusMove::Up);
                break;
            case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
                input_.moveFocus(FocusMove::Down);
                break;
            case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
                input_.moveFocus(FocusMove::Left);
                break;
            case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
                input_.moveFocus(FocusMove::Right);
                break;
            case SDL_CONTROLLER_BUTTON_A:
                input_.activateFocus();
                break;
            case SDL_CONTROLLER_BUTTON_B:
            case SDL_CONTROLLER_BUTTON_BACK:
                engine::input().pressBackKey();
                break;
            case SDL_CONTROLLER_BUTTON_START:
                togglePause();
                break;
            case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
                input_.changeSensitivity(-1);
                break;
            case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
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

// Collects the timing of the frames shown. The first has no frame before it and is kept as a point
// in time, so n frames leave n - 1 entries in frameMs.
struct FrameStats {
    std::vector<double> frameMs;  // between one frame shown and the next
    std::optional<Clock::time_point> firstFrame;

    void write(const std::filesystem::path& file, const std::string& renderer,
               std::size_t primitives, int w, int h) const {
        std::ofstream out(file);
        const auto sinceStart =
            firstFrame
                ? std::chrono::duration<double, std::milli>(*firstFrame - kProcessStart).count()
                : 0;
        // A reading of the steady clock itself, not a time of day: it can be compared only with
        // other readings of that clock.
        const auto firstNs = firstFrame ? std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              firstFrame->time_since_epoch())
                                              .count()
                                        : 0;
        // Adds back the first frame, which has no interval: 59 intervals and a first frame make
        // 60, and a run that showed nothing reports 0.
        out << "{\"frames\": " << frameMs.size() + (firstFrame ? 1 : 0)
            << ", \"medianMs\": " << formatNumber(percentile(frameMs, 0.5))
            << ", \"p95Ms\": " << formatNumber(percentile(frameMs, 0.95))
            << ", \"firstFrameSinceStartMs\": " << formatNumber(sinceStart)
            << ", \"firstFrameSteadyNs\": " << firstNs << ", \"peakMemoryKb\": " << peakMemoryKb()
            << ", \"primitives\": " << primitives << ", \"width\": " << w << ", \"height\": " << h
            << ", \"renderer\": " << engine::formatValue(engine::Value(renderer)) << "}\n";
        // A file that could not be opened leaves the stream failed through all the writes above,
        // so this one check covers it as well. The failure is logged and does not change the exit
        // status.
        if (!out) engine::log().error("frame statistics: cannot write " + file.string());
    }
};

// Draws the frames the game runs into the window and shows them.
class Presenter {
public:
    // The options are kept by reference and must outlive the presenter. A frame count of 0 stands
    // for an open-ended run, in which no screenshot is taken, as drawn_ is at least 1 when the two
    // are compared.
    Presenter(DesktopWindow& window, const DesktopOptions& options, long frames)
        : window_(window), renderer_(options.assetsDir), options_(options), frames_(frames) {}

    // Draws the frame just run and shows it. A scene built at the end of the frame has not
    // started yet (its cameras are not placed, its panels not set up): its first picture waits
    // for its first frame. Returns whether the frame was drawn.
    bool present(const engine::UiPointerState& pointer, const std::string& note) {
        // True when an earlier call had a marker and that object has since died. On the first call
        // the marker is null, so the first frame is drawn.
        const bool replaced = !marker_.isNull() && !marker_.tryGet();
        // Taken anew before the early return, so that the next call compares with the new scene.
        // With the dead marker kept, every later frame would count as replaced and nothing would
        // be drawn again.
        marker_ = sceneMarker();
        if (replaced) return false;
        const int w = window_.pixelWidth(), h = window_.pixelHeight();
        renderer_.draw(w, h, pointer, note);
        // Skipped frames are not counted, so a change of scene uses up none of the requested
        // frames. With three frames asked for, the screenshot is the third one drawn, saved before
        // the window shows it.
        ++drawn_;
        if (options_.screenshot && drawn_ == frames_ &&
            !engine::FrameRenderer::savePng(*options_.screenshot, w, h))
            failed_ = true;
        // Measured frames include the rasteriser's work, not only handing it the commands.
        if (options_.frameStats) glFinish();
        window_.present();
        const Clock::time_point now = Clock::now();
        // Intervals run from one showing to the next and so include the game's own work and any
        // waiting. A skipped frame leaves last_ alone, which makes the next interval cover both
        // frames.
        if (last_)
            stats_.frameMs.push_back(
                std::chrono::duration<double, std::milli>(now - *last_).count());
        else
            stats_.firstFrame = now;
        last_ = now;
        return true;
    }

    long drawn() const { return drawn_; }
    bool failed() const { return failed_; }  // the picture could not be written
    void writeStats() const {
        if (options_.frameStats)
            stats_.write(*options_.frameStats, window_.rendererName(), renderer_.primitives(),
                         window_.pixelWidth(), window_.pixelHeight());
    }

private:
    DesktopWindow& window_;
    engine::FrameRenderer renderer_;
    const DesktopOptions& options_;
    long frames_;
    engine::Ref<engine::SceneObject> marker_;
    long drawn_ = 0;
    bool failed_ = false;
    FrameStats stats_;
    std::optional<Clock::time_point> last_;
};

// Shows the frames a script runs, so that a script played in the window can be watched. It is
// a service of the game's world, which outlives the window: it draws only while attached.
class ScriptFrames : public engine::Service {
public:
    // The pointers are borrowed from runDesktop's locals and have to be cleared before those go,
    // because the service stays in the world. Both are set or cleared together, so endOfFrame
    // tests just one.
    void attach(Presenter* presenter, Session* session) {
        presenter_ = presenter;
        session_ = session;
    }
    void endOfFrame() override {
        if (!presenter_) return;
        // Closing the window ends the show; the script runs on to its end without it.
        if (session_->pumpEvents())
            presenter_->present({}, "");
        else
            attach(nullptr, nullptr);
    }

private:
    Presenter* presenter_ = nullptr;
    Session* session_ = nullptr;
};

}  // namespace

// Keep this list in step with setDesktopOption: a name accepted here but not handled there would
// fall through to its last return and be taken without effect.
bool isDesktopOption(std::string_view name) {
    return name == "--window-size" || name == "--frames" || name == "--screenshot" ||
           name == "--frame-stats";
}

// Returns the text of the problem, or nothing on success; a refused value leaves the options as
// they were. File names are taken unchecked, so a path that cannot be written shows up only when
// the file is written.
std::optional<std::string> setDesktopOption(DesktopOptions& o, std::string_view name,
                                            std::string_view value) {
    if (name == "--frames") {
        const auto n = positive(value);
        if (!n)
            return "--frames takes a number of frames above 0, not '" + std::string(value) + "'";
        o.frames = *n;
    } else if (name == "--window-size") {
        const auto x = value.find('x');
        // Splits at the first 'x': "1280x720" gives 1280 and 720, while "1280x720x2" leaves
        // "720x2", which positive() refuses. Without an 'x' both halves are empty and the size is
        // rejected.
        const auto w = x == std::string_view::npos ? std::nullopt : positive(value.substr(0, x));
        const auto h = x == std::string_view::npos ? std::nullopt : positive(value.substr(x + 1));
        if (!w || !h || *w < 320 || *h < 240 || *w > 8192 || *h > 8192)
            return "--window-size takes WIDTHxHEIGHT from 320x240 to 8192x8192, not '" +
                   std::string(value) + "'";
        // The range check above guarantees that both values fit an int.
        o.width = static_cast<int>(*w);
        o.height = static_cast<int>(*h);
    } else if (name == "--screenshot") {
        o.screenshot = std::filesystem::path(value);
    } else if (name == "--frame-stats") {
        o.frameStats = std::filesystem::path(value);
    }
    return std::nullopt;
}

void printDesktopOptions(std::ostream& out) {
    out << "  --window-size WxH   the window's size at start (default 1280x720)\n"
           "  --frames N          draw N frames at the fixed frame time (after the script, if "
           "any),\n"
           "                      then exit\n"
           "  --screenshot FILE   write the last of those frames to FILE as PNG (default 1 frame)\n"
           "  --frame-stats FILE  write frame times, time to the first frame and peak memory as "
           "JSON\n";
}

int runDesktop(Game& game, const DesktopOptions& options) {
    // An explicit count wins, a screenshot alone means one frame, and 0 leaves the run open-ended.
    // Asking for frame statistics alone does not make a run timed.
    const long frames = options.frames > 0 ? options.frames : options.screenshot ? 1 : 0;
    // Measured frames and pictures come at a fixed frame time, untouched by the devices; a
    // script plays on its own; otherwise the player plays.
    const bool timed = frames > 0;
    const bool interactive = !timed && !options.script;
    DesktopWindow window(options.width, options.height, !timed);
    if (!window.isOpen()) {
        std::cerr << "schoolbus: " << window.error()
                  << ".\nschoolbus: to play without a window, run it with --headless\n";
        return 1;
    }
    // A mixer that cannot be opened does not stop the run; the audio then keeps the mixer it had.
    if (std::unique_ptr<engine::SdlMixer> mixer =
            engine::SdlMixer::open(options.assetsDir / "sounds"))
        engine::audio().setMixer(std::move(mixer));
    engine::app().setLaunchUrls(interactive);
    int status = kExitOk;
    {
        Presenter presenter(window, options, frames);
        DesktopInput input;
        Session session(window, input, interactive);
        if (options.script) {
            // Before measured frames the script runs undrawn, as fast as it can.
            ScriptFrames* shown = timed ? nullptr : &game.world().addService<ScriptFrames>();
            if (shown) shown->attach(&presenter, &session);
            // Any status but kExitOk also keeps the loop below from drawing a frame.
            status = ScriptRunner(game, std::cout, std::cerr).run(*options.script);
            if (shown) shown->attach(nullptr, nullptr);
        }
        const Clock::time_point begin = Clock::now();
        Clock::time_point last = begin;
        // After a script without a frame count neither flag is set, so the run ends with the
        // script.
        while ((timed || interactive) && status == kExitOk && session.pumpEvents() &&
               !engine::app().quitRequested()) {
            const Clock::time_point now = Clock::now();
            // A timed run advances by the game's fixed step however long drawing takes, so its
            // pictures do not depend on the machine's speed. Otherwise the step is the real time
            // since the last pass, close to 0 on the first.
            const double dt = timed ? game.dt() : std::chrono::duration<double>(now - last).count();
            last = now;
            // Passed on every frame, since the window can change size or go full screen between
            // two of them.
            input.setWindowSize(window.pixelWidth(), window.pixelHeight());
            input.beginFrame(static_cast<float>(dt));
            game.frame(dt);  // the world stands still under a full-screen ad
            presenter.present(input.pointerState(), input.note());
            if (presenter.failed()) status = 1;
            // Counts pictures, not passes: 10 frames with one change of scene among them take 11
            // passes.
            if (timed && presenter.drawn() >= frames) break;
            // Counted from the end of the script, and tested after a frame, so even a limit of 0
            // shows one pass of the game.
            if (options.maxSeconds &&
                std::chrono::duration<double>(Clock::now() - begin).count() >= *options.maxSeconds)
                break;
            // Without vsync a window would spin as fast as it can draw: hold it near 60 a second.
            if (interactive && !window.vsync()) {
                // The remainder is cut to whole milliseconds: after 5.4 ms of work, 10.6 ms are
                // left and the delay is 10. The next step is measured, so the wait does not slow
                // the game.
                const auto spent = Clock::now() - now;
                if (spent < std::chrono::milliseconds(16))
                    SDL_Delay(
                        static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::milliseconds(16) - spent)
                                                  .count()));
            }
        }
        // Reached however the loop ended, so a run closed early still reports the frames it
        // showed.
        presenter.writeStats();
    }
    // The engine's audio outlives this function, so the SDL mixer is replaced before the window is
    // destroyed on return.
    engine::audio().setMixer(std::make_unique<engine::NullMixer>());
    return status;
}

}  // namespace client
