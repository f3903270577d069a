#pragma once
// The game's window: SDL2 with an OpenGL 3.3 core context, resizable, fullscreen on request.

#include <string>

#include "platform/core/Math.h"

struct SDL_Window;

namespace client {

class DesktopWindow {
public:
    // Opens a window of w x h pixels. When there is no display to open it on (no X11 or
    // Wayland server, or one that offers no OpenGL 3.3), the window is not open and error()
    // says why.
    DesktopWindow(int w, int h, bool vsync);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    bool isOpen() const { return context_ != nullptr; }
    const std::string& error() const { return error_; }
    bool vsync() const { return vsync_; }

    // The picture's size in pixels (more than the window's size on high-density screens).
    int pixelWidth() const;
    int pixelHeight() const;
    // A point the window reports (window coordinates) in picture pixels.
    engine::Vec3 toPixels(float x, float y) const;
    void toggleFullscreen();
    void present();
    std::string rendererName()
        const;  // the OpenGL renderer, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)"

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool vsync_ = false;
    std::string error_;
};

}  // namespace client
