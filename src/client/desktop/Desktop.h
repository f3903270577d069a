#pragma once
// The desktop client: the game in a window, with sound, played with the keyboard, the mouse,
// touch or a gamepad. Also draws pictures for tests and measures its frames for benchmarks.

#include <filesystem>
#include <iosfwd>
#include <optional>

#include "client/driver/Game.h"

namespace client {

struct DesktopOptions {
    int width = 1280, height = 720;  // --window-size WxH: the window's size at start
    // --frames N: draw N frames at the game's fixed frame time (no vsync), then exit; 0: play
    // until the window is closed or the game quits (or, with a script, show the script's
    // frames and exit at its end).
    long frames = 0;
    std::optional<std::filesystem::path> screenshot;  // --screenshot FILE: PNG of the last frame
    std::optional<std::filesystem::path> frameStats;  // --frame-stats FILE: timings, as JSON
    std::filesystem::path assetsDir;                  // sprites/, sounds/, fonts/
    std::istream* script = nullptr;    // played first, without drawing; then the window takes over
    std::optional<double> maxSeconds;  // without --frames: stop after this much real time
};

// Runs the started game in a window until it ends. Exit status: 0, the script's status when it
// fails, 1 when no window can be opened (no display) or the picture cannot be written.
int runDesktop(Game& game, const DesktopOptions& options);

}  // namespace client
