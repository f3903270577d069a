#pragma once
// One picture of the game: the 3D view from the active camera (sky and ground alone when there
// is none) under the scene's lighting, its edges smoothed, then every canvas over it, minimaps
// included, drawn sharp. Needs a current OpenGL 3.3 context.

#include <filesystem>
#include <string>

#include "platform/render/Lighting.h"
#include "platform/render/RenderList.h"
#include "platform/render/gl/PictureTarget.h"
#include "platform/render/gl/SceneRenderer.h"
#include "platform/render/gl/UiPainter.h"

namespace engine {

// What the picture spends on looks: the sun's shadows and smoothed edges, or neither (for a slow
// machine, and for the benchmarks' measure of what the two cost).
struct Graphics {
    bool shadows = true;
    Smoothing smoothing = Smoothing::Auto;

    // From $SCHOOLBUS_GRAPHICS: "full" (or unset) for both, "shadows" or "smooth" for one,
    // "plain" for neither, "multisample" for both with multisampling whatever the rasteriser;
    // another value is logged and taken as "full".
    static Graphics fromEnvironment();
};

class FrameRenderer {
public:
    // Sprites come from assetsDir/sprites, the font from assetsDir/fonts or the system's DejaVu.
    explicit FrameRenderer(const std::filesystem::path& assetsDir, Graphics graphics = {});
    // Draws the current world into the window's back buffer of w x h pixels.
    void draw(int windowW, int windowH, const UiPointerState& pointer, const std::string& overlay);

    // Writes the picture just drawn (before it is shown) to a PNG file; false, logged, when it
    // cannot be written.
    static bool savePng(const std::filesystem::path& file, int windowW, int windowH);

    // How many primitives the last picture drew.
    std::size_t primitives() const { return list_.items().size(); }

private:
    Graphics graphics_;
    RenderList list_;
    SceneRenderer scene_;
    UiPainter ui_;
    Lighting defaultLighting_;  // with a scene that has none
    PictureTarget target_;
};

}  // namespace engine
