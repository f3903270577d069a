// The game in a web page (the browser build's entry, in place of main.cpp): the same game, window
// events and pictures as the desktop client, with the frame loop driven by the browser's
// animation frames. The page (browser/page.mjs) mounts the data folder before the game starts,
// passes the address's query as options and feeds scripts through schoolbus_run_script(); a
// replay comes in through schoolbus_watch_replay() (an upload, or the link the page was opened
// with).
// The canvas is drawn at a pixel ratio of its own (DynamicResolution): the page's
// emscripten_get_device_pixel_ratio (browser/pixel-ratio.js) answers SDL with it. Where even
// the least ratio cannot hold the frame time, the picture is drawn plain from then on (no
// shadows, no smoothing: on a software rasteriser they cost more than the rest of the picture).
//
// The page takes the options of the command line's table that a tab can use (Options.h).

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "client/desktop/DesktopEvents.h"
#include "client/desktop/FirstFrame.h"
#include "client/desktop/SoundDevice.h"
#include "client/driver/Game.h"
#include "client/driver/Options.h"
#include "client/driver/Script.h"
#include "platform/ads/HouseAds.h"
#include "platform/app/App.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/DynamicResolution.h"
#include "platform/render/gl/FrameRenderer.h"
#include "platform/ui/TouchScreen.h"
#include "platform/web/WebStorage.h"

namespace client {

namespace {

constexpr const char* kAssetsDir = "/assets";  // packed with the page
constexpr const char* kDataDir = "/data";      // the page's IndexedDB

// `workMs`: the frame's own time in the page (events, the game's frame, the drawing commands).
EM_JS(void, jsFrameShown, (const char* scene, double workMs),
      { Module.schoolbusFrame(UTF8ToString(scene), workMs); });
// What the page says when the game cannot start.
EM_JS(void, jsCannotStart, (const char* why), { Module.schoolbusCannotStart(UTF8ToString(why)); });
// Exit → Yes: the page says how to leave it.
EM_JS(void, jsQuit, (), { Module.schoolbusQuit(); });
EM_JS(double, jsScreenPixelRatio, (), { return window.devicePixelRatio || 1; });
// A screen a finger touches: the UI keeps a finger's sizes (TouchScreen.h).
EM_JS(int, jsTouchScreen, (), { return navigator.maxTouchPoints > 0 ? 1 : 0; });
EM_JS(void, jsSetPixelRatio, (double ratio), { Module.schoolbusPixelRatio = ratio; });
EM_JS(void, jsSetLooks, (int full), { Module.schoolbusLooks = full ? "full" : "plain"; });

// Replays in and out of the page. Saved: a download of the file (and, for tests, its name and
// size in schoolbus.downloads). Shared: a link whose fragment carries the file in base64url, put
// in the address bar and on the clipboard where the browser allows. Imported: an uploaded file,
// or the link the page was opened with; either goes to schoolbus_watch_replay.
EM_JS(void, jsDownload, (const char* name, const char* bytes, int size), {
  const a = document.createElement("a");
  a.href = URL.createObjectURL(new Blob([HEAPU8.slice(bytes, bytes + size)]));
  a.download = UTF8ToString(name);
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 60000);
  (window.schoolbus.downloads = window.schoolbus.downloads || []).push({ name: a.download, size });
});
EM_JS(void, jsShareLink, (const char* bytes, int size), {
  let text = "";
  for (const b of HEAPU8.subarray(bytes, bytes + size)) text += String.fromCharCode(b);
  const code = btoa(text).replaceAll("+", "-").replaceAll("/", "_").replace(/=+$/, "");
  const link = location.href.replace(/#.*$/, "") + "#replay=" + code;
  history.replaceState(history.state, "", link);
  window.schoolbus.link = link;
  if (navigator.clipboard) navigator.clipboard.writeText(link).catch(() => {});
});
EM_JS(void, jsChooseFile, (), {
  // One input for every Import, kept in the page: some browsers open no chooser for a detached
  // one, and a dialog closed without a choice leaves it for the next time.
  let input = document.getElementById("replay-file");
  if (!input) {
    input = document.createElement("input");
    input.id = "replay-file";
    input.type = "file";
    input.accept = ".replay";
    input.hidden = true;
    document.body.appendChild(input);
    input.addEventListener("change", async () => {
      const file = input.files[0];
      if (!file) return;
      // No more than a replay may hold: the reader refuses the rest as too large.
      const bytes = new Uint8Array(await file.slice(0, (4 << 20) + 1).arrayBuffer());
      input.value = "";
      const p = _malloc(bytes.length + 1);
      HEAPU8.set(bytes, p);
      ccall("schoolbus_watch_replay", null, ["number", "number", "string"], [p, bytes.length, file.name]);
      _free(p);
    });
  }
  input.click();
});
EM_JS(void, jsWatchLinkedReplay, (), {
  const found = /[#&]replay=([^&]*)/.exec(location.hash);
  if (!found) return;
  let text = "";
  try {
    text = atob(found[1].replaceAll("-", "+").replaceAll("_", "/"));
  } catch (e) {}  // not base64: the reader says it is no replay
  const p = _malloc(text.length + 1);
  for (let i = 0; i < text.length; ++i) HEAPU8[p + i] = text.charCodeAt(i);
  ccall("schoolbus_watch_replay", null, ["number", "number", "string"], [p, text.length, "the link"]);
  _free(p);
});

// Everything the page's game keeps between animation frames; it lives as long as the page.
class WebClient {
public:
    explicit WebClient(const Options& options)
        : game_({kAssetsDir, kDataDir, options.fixedDt()}),
          fixedDt_(options.dt),
          window_(1280, 720, true),
          events_(window_, input_, true),
          storage_(engine::prefs().file()),
          resolution_(static_cast<float>(jsScreenPixelRatio())) {}

    bool start(const std::string& scene) {
        if (!window_.isOpen()) {
            std::cerr << "schoolbus: " << window_.error() << '\n';
            jsCannotStart(
                ("The browser gave the game no picture to draw on: " + window_.error()).c_str());
            return false;
        }
        renderer_.emplace(kAssetsDir);
        jsSetLooks(1);
        if (!game_.start(scene)) {
            std::cerr << "schoolbus: cannot start in scene '" << scene
                      << "' (the log above says why)\n";
            jsCannotStart(("The game has no scene '" + scene + "'").c_str());
            return false;
        }
        sound_.emplace(kAssetsDir);
        engine::app().setLaunchUrls(true);
        engine::app().setOpenableSchemes({"http", "https", "market"});  // the store's web pages
        shareReplays(game_.theatre());
        last_ = emscripten_get_now();
        return true;
    }

    // An uploaded file or a link: watched, or refused on screen with the reader's reason.
    void watch(std::string_view bytes, const std::string& where) {
        game_.theatre().watchBytes(bytes, where);
    }

    void frame() {
        const double now = emscripten_get_now();
        const double shown = (now - last_) / 1000.0;
        last_ = now;
        resolution_.setScreenRatio(static_cast<float>(jsScreenPixelRatio()));
        if (resolution_.frameShown(shown) && !resolution_.looks() && !plain_) dropLooks();
        fitToPage();
        // Before the events: a finger is placed in the window's pixels as they are now, and
        // the buttons it lands on must be laid out in the same ones (the ratio changes them).
        input_.setWindowSize(window_.pixelWidth(), window_.pixelHeight());
        fitTouchSizes();
        events_.pumpEvents();
        const double dt = fixedDt_.value_or(shown);
        input_.beginFrame(static_cast<float>(dt));
        // In whole frames of the fixed frame time, as on the desktop, so that a level played in
        // the page is recorded and plays back exactly.
        game_.runFor(dt);
        present(now);
        storage_.syncIfChanged();
        if (engine::app().quitRequested()) {
            engine::app().cancelQuit();
            jsQuit();
        }
    }

    // A script, run at once without drawing, as the desktop runs one before its window shows.
    int runScript(const std::string& text) {
        std::istringstream script(text);
        std::ostringstream out;
        const int status = ScriptRunner(game_, out, std::cerr).run(script);
        scriptOutput_ = out.str();
        std::cout << scriptOutput_ << std::flush;
        storage_.syncIfChanged();
        last_ = emscripten_get_now();  // the script's frames are not the player's time
        return status;
    }
    const std::string& scriptOutput() const { return scriptOutput_; }

    // The page was hidden (another tab, the phone's screen off) or shown again.
    void pageHidden(bool hidden) {
        if (hidden) {
            pauseRunningLevel();
            engine::audio().mixer().pause();
        } else if (!engine::fullScreenAd()) {
            engine::audio().mixer().resume();
        }
    }

    // The phone's back gesture (the page's history entry): the back key.
    void back() { engine::input().pressBackKey(); }

private:
    // A link longer than this is refused: browsers and messengers cut long addresses.
    static constexpr std::size_t kMostLinkBytes = 24 << 10;

    void shareReplays(replay::ReplayTheatre& theatre) {
        theatre.download = [](const std::string& name, const std::string& bytes) {
            jsDownload(name.c_str(), bytes.data(), static_cast<int>(bytes.size()));
        };
        theatre.shareLink = [](const std::string& bytes) {
            if (bytes.size() > kMostLinkBytes) {
                engine::app().notify("This run is too long for a link: Save it as a file");
                return;
            }
            jsShareLink(bytes.data(), static_cast<int>(bytes.size()));
            engine::app().notify("The link to this run is in the address bar (and copied)");
        };
        theatre.chooseFile = [] { jsChooseFile(); };
        jsWatchLinkedReplay();
    }

    void dropLooks() {
        plain_ = true;
        engine::log().info("frames run long even at the least resolution: drawing without "
                           "shadows and smoothing");
        renderer_.emplace(kAssetsDir, engine::Graphics{false, engine::Smoothing::None});
        jsSetLooks(0);
    }

    // The canvas fills the page's stage (the screen less a phone's notch and rounded corners),
    // drawn at the resolution's pixel ratio.
    void fitToPage() {
        double w = 0, h = 0;
        if (emscripten_get_element_css_size("#stage", &w, &h) != EMSCRIPTEN_RESULT_SUCCESS) return;
        const int cw = std::max(1, static_cast<int>(w)), ch = std::max(1, static_cast<int>(h));
        int ww = 0, wh = 0;
        SDL_Window* window = SDL_GL_GetCurrentWindow();
        SDL_GetWindowSize(window, &ww, &wh);
        if (ww == cw && wh == ch && resolution_.ratio() == ratio_) return;
        ratio_ = resolution_.ratio();
        jsSetPixelRatio(ratio_);
        SDL_SetWindowSize(window, cw, ch);
    }

    // A finger's sizes in the pixels the window has now: a new ratio reaches them a frame or so
    // after it is asked for.
    void fitTouchSizes() {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(SDL_GL_GetCurrentWindow(), &ww, &wh);
        const float pixelsPerPoint =
            ww > 0 ? static_cast<float>(window_.pixelWidth()) / static_cast<float>(ww) : 1.0f;
        engine::touchScreen() = {jsTouchScreen() != 0, pixelsPerPoint};
    }

    void present(double frameStart) {
        if (!firstFrame_.mayDraw()) return;
        renderer_->draw(window_.pixelWidth(), window_.pixelHeight(), input_.pointerState(),
                        input_.note());
        jsFrameShown(engine::scenes().activeScene().c_str(), emscripten_get_now() - frameStart);
    }

    Game game_;
    std::optional<double> fixedDt_;
    DesktopWindow window_;
    std::optional<engine::FrameRenderer> renderer_;  // once the window has its context
    DesktopInput input_;
    DesktopEvents events_;
    engine::WebStorage storage_;
    engine::DynamicResolution resolution_;
    float ratio_ = 0;                   // the one the canvas has
    bool plain_ = false;                // drawn without the looks
    std::optional<SoundDevice> sound_;  // once the game has started
    FirstFrame firstFrame_;
    double last_ = 0;
    std::string scriptOutput_;
};

WebClient* gClient = nullptr;

}  // namespace

}  // namespace client

extern "C" {

EMSCRIPTEN_KEEPALIVE int schoolbus_run_script(const char* text) {
    return client::gClient ? client::gClient->runScript(text) : client::kExitBadLine;
}

EMSCRIPTEN_KEEPALIVE const char* schoolbus_script_output() {
    return client::gClient ? client::gClient->scriptOutput().c_str() : "";
}

EMSCRIPTEN_KEEPALIVE void schoolbus_page_hidden(int hidden) {
    if (client::gClient) client::gClient->pageHidden(hidden != 0);
}

EMSCRIPTEN_KEEPALIVE void schoolbus_back() {
    if (client::gClient) client::gClient->back();
}

EMSCRIPTEN_KEEPALIVE void schoolbus_watch_replay(const char* bytes, int size, const char* where) {
    if (client::gClient)
        client::gClient->watch(std::string_view(bytes, static_cast<std::size_t>(size)), where);
}
}

int main(int argc, char** argv) {
    client::Options options;
    try {
        options = client::parseOptions(argc, argv, client::Entry::Page);
    } catch (const client::BadOption& e) {
        std::cerr << "schoolbus: " << e.what() << " (try ?help)\n";
        client::jsCannotStart(
            "The page's address asks for an option the game cannot take "
            "(the browser's console says which)");
        return client::kExitBadLine;
    }
    if (options.help) client::printHelp(std::cout, client::Entry::Page);
    // The page keeps the client for as long as it is open; it is never destroyed.
    client::gClient = new client::WebClient(options);
    if (!client::gClient->start(options.scene)) return client::kExitBadLine;
    emscripten_set_main_loop([] { client::gClient->frame(); }, 0, false);
    return client::kExitOk;
}
