/*
 * Opens an SDL window with an OpenGL context and answers questions about its size, renderer and
 * vsync. The constructor does not throw: at the first step that fails it stores a message and
 * returns, leaving the context null, which is how isOpen() tells failure. The other methods use
 * the window unchecked, so callers look at isOpen() first.
 */
#include "client/desktop/DesktopWindow.h"

#include <SDL.h>

#include <cstdlib>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/render/gl/Gl.h"

namespace client {

DesktopWindow::DesktopWindow(int w, int h, bool vsync) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        error_ = std::string("no display could be opened (") + SDL_GetError() + ")";
        return;
    }
    // SDL falls back on a window of its own in memory when there is no display; a player would
    // see nothing, so that counts as no display unless asked for by name.
    const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if ((driver == "offscreen" || driver == "dummy") && !std::getenv("SDL_VIDEODRIVER")) {
        error_ =
            "no display could be opened (neither DISPLAY nor WAYLAND_DISPLAY names a running one)";
        return;
    }
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, engine::kGlMajorVersion);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, engine::kGlMinorVersion);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        engine::kGlEs ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window_ = SDL_CreateWindow("School Bus", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        error_ = std::string("the window could not be opened (") + SDL_GetError() + ")";
        return;
    }
    SDL_SetWindowMinimumSize(window_, 320, 240);
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error_ = std::string("the display offers no OpenGL 3.3 (") + SDL_GetError() + ")";
        return;
    }
    // The swap interval applies to the current context, which SDL_GL_CreateContext has just made
    // current. vsync_ ends up true only if it was asked for and the driver accepted it.
    vsync_ = vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!vsync) SDL_GL_SetSwapInterval(0);
}

// Also runs after a half-finished constructor, hence the null checks. The context goes before its
// window, and SDL_Quit shuts down all SDL subsystems, so other users of SDL must be done by then.
DesktopWindow::~DesktopWindow() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

int DesktopWindow::pixelWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int DesktopWindow::pixelHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

// Scales by drawable size over window size: with a 1280x720 window drawn at 2560x1440, (100, 50)
// becomes (200, 100). A window without area returns the point unchanged, which avoids dividing by
// zero.
engine::Vec3 DesktopWindow::toPixels(float x, float y) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (ww <= 0 || wh <= 0) return {x, y, 0};
    return {x * static_cast<float>(pixelWidth()) / static_cast<float>(ww),
            y * static_cast<float>(pixelHeight()) / static_cast<float>(wh), 0};
}

void DesktopWindow::toggleFullscreen() {
    // The state is read from SDL rather than remembered here, so the toggle follows the window's
    // actual mode.
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        engine::log().warning(std::string("window: fullscreen could not be switched: ") +
                              SDL_GetError());
}

void DesktopWindow::present() { SDL_GL_SwapWindow(window_); }

std::string DesktopWindow::rendererName() const {
    // glGetString returns null when no context is current.
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name ? name : "";
}

}  // namespace client
