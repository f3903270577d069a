#pragma once
// One picture of the game: the 3D view from the active camera (sky and ground alone when there
// is none), then every canvas over it, minimaps included. Needs a current OpenGL 3.3 context.

#include <filesystem>
#include <string>

#include "platform/render/RenderList.h"
#include "platform/render/gl/SceneRenderer.h"
#include "platform/render/gl/UiPainter.h"

namespace engine {

class FrameRenderer {
public:
    // Sprites come from assetsDir/sprites, the font from assetsDir/fonts or the system's DejaVu.
    explicit FrameRenderer(const std::filesystem::path& assetsDir);

    // Draws the current world into the window's back buffer of w x h pixels.
    void draw(int windowW, int windowH, const UiPointerState& pointer, const std::string& overlay);

    // Writes the picture just drawn (before it is shown) to a PNG file; false, logged, when it
    // cannot be written.
    static bool savePng(const std::filesystem::path& file, int windowW, int windowH);

    // How many primitives the last picture drew.
    std::size_t primitives() const { return list_.items().size(); }

private:
    RenderList list_;
    SceneRenderer scene_;
    UiPainter ui_;
};

}  // namespace engine
