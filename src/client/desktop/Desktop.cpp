#include "client/desktop/Desktop.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <vector>

#include "client/desktop/DesktopEvents.h"
#include "client/desktop/FirstFrame.h"
#include "client/desktop/SoundDevice.h"
#include "client/driver/Script.h"
#include "client/driver/Values.h"
#include "platform/app/App.h"
#include "platform/input/Input.h"
#include "platform/render/gl/FrameRenderer.h"
#include "platform/render/gl/Gl.h"
#include "platform/vehicle/DrivingControls.h"

namespace client {

namespace {

using Clock = std::chrono::steady_clock;

// As early as the process's own start-up allows: for the time to the first drawn frame.
const Clock::time_point kProcessStart = Clock::now();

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
    const auto i = static_cast<std::size_t>(std::lround(p * static_cast<double>(v.size() - 1)));
    return v[std::min(i, v.size() - 1)];
}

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
        const auto firstNs = firstFrame ? std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              firstFrame->time_since_epoch())
                                              .count()
                                        : 0;
        out << "{\"frames\": " << frameMs.size() + (firstFrame ? 1 : 0)
            << ", \"medianMs\": " << formatNumber(percentile(frameMs, 0.5))
            << ", \"p95Ms\": " << formatNumber(percentile(frameMs, 0.95))
            << ", \"firstFrameSinceStartMs\": " << formatNumber(sinceStart)
            << ", \"firstFrameSteadyNs\": " << firstNs << ", \"peakMemoryKb\": " << peakMemoryKb()
            << ", \"primitives\": " << primitives << ", \"width\": " << w << ", \"height\": " << h
            << ", \"renderer\": " << engine::formatValue(engine::Value(renderer)) << "}\n";
        if (!out) engine::log().error("frame statistics: cannot write " + file.string());
    }
};

// Draws the frames the game runs into the window and shows them.
class Presenter {
public:
    Presenter(DesktopWindow& window, const DesktopOptions& options, long frames)
        : window_(window),
          renderer_(options.assetsDir, engine::Graphics::fromEnvironment()),
          options_(options),
          frames_(frames) {}

    // Draws the frame just run and shows it, unless it is a new scene's first (FirstFrame).
    // Returns whether the frame was drawn.
    bool present(const engine::UiPointerState& pointer, const std::string& note) {
        if (!firstFrame_.mayDraw()) return false;
        const int w = window_.pixelWidth(), h = window_.pixelHeight();
        renderer_.draw(w, h, pointer, note);
        ++drawn_;
        if (options_.screenshot && drawn_ == frames_ &&
            !engine::FrameRenderer::savePng(*options_.screenshot, w, h))
            failed_ = true;
        // Measured frames include the rasteriser's work, not only handing it the commands.
        if (options_.frameStats) glFinish();
        window_.present();
        const Clock::time_point now = Clock::now();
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
    FirstFrame firstFrame_;
    long drawn_ = 0;
    bool failed_ = false;
    FrameStats stats_;
    std::optional<Clock::time_point> last_;
};

// The keys of a replay being watched, beside its on-screen controls: P or Space pauses, 1, 2 and
// 4 set the speed, the left and right arrows jump 10 s back or ahead, Escape goes back to the
// best times. The watcher's other keys do not reach the game.
bool watchKey(Game& game, SDL_Keycode key) {
    if (!game.replayPlayer()) return false;
    replay::ReplayTheatre& theatre = game.theatre();
    switch (key) {
        case SDLK_p:
        case SDLK_SPACE:
            theatre.setPaused(!theatre.paused());
            break;
        case SDLK_1:
        case SDLK_2:
        case SDLK_4:
            theatre.setSpeed(key == SDLK_1 ? 1 : key == SDLK_2 ? 2 : 4);
            break;
        case SDLK_LEFT:
        case SDLK_RIGHT:
            theatre.jump(key == SDLK_LEFT ? -10 : 10);
            break;
        case SDLK_ESCAPE:
            theatre.end();
            break;
        default:
            break;
    }
    return true;
}

// Shows the frames a script runs, so that a script played in the window can be watched. It is
// a service of the game's world, which outlives the window: it draws only while attached.
class ScriptFrames : public engine::Service {
public:
    void attach(Presenter* presenter, DesktopEvents* session) {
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
    DesktopEvents* session_ = nullptr;
};

}  // namespace

int runDesktop(Game& game, const DesktopOptions& options) {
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
    const SoundDevice sound(options.assetsDir);
    engine::app().setLaunchUrls(interactive);
    int status = kExitOk;
    {
        Presenter presenter(window, options, frames);
        DesktopInput input;
        DesktopEvents session(window, input, interactive);
        if (options.script) {
            // Before measured frames the script runs undrawn, as fast as it can.
            ScriptFrames* shown = timed ? nullptr : &game.world().addService<ScriptFrames>();
            if (shown) shown->attach(&presenter, &session);
            status = ScriptRunner(game, std::cout, std::cerr).run(*options.script);
            if (shown) shown->attach(nullptr, nullptr);
        }
        const Clock::time_point begin = Clock::now();
        Clock::time_point last = begin;
        session.takesKey = [&](SDL_Keycode key) { return watchKey(game, key); };
        session.droppedFile = [&](const std::filesystem::path& file) {
            game.theatre().watchFile(file);
        };
        while ((timed || interactive) && status == kExitOk && session.pumpEvents() &&
               !engine::app().quitRequested()) {
            const Clock::time_point now = Clock::now();
            const double dt = timed ? game.dt() : std::chrono::duration<double>(now - last).count();
            last = now;
            input.setWindowSize(window.pixelWidth(), window.pixelHeight());
            input.beginFrame(static_cast<float>(dt));
            game.runFor(dt);  // in whole frames of the fixed frame time, as headless
            presenter.present(input.pointerState(), input.note());
            if (presenter.failed()) status = 1;
            if (timed && presenter.drawn() >= frames) break;
            if (options.maxSeconds &&
                std::chrono::duration<double>(Clock::now() - begin).count() >= *options.maxSeconds)
                break;
            // Without vsync a window would spin as fast as it can draw: hold it near 60 a second.
            if (interactive && !window.vsync()) {
                const auto spent = Clock::now() - now;
                if (spent < std::chrono::milliseconds(16))
                    SDL_Delay(
                        static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::milliseconds(16) - spent)
                                                  .count()));
            }
        }
        presenter.writeStats();
    }
    return status;
}

}  // namespace client
