/*
 * Composes a picture in a fixed order: the scene goes into the smoothing target if there is one,
 * otherwise straight into the window, then minimaps and UI are painted over the result. The list
 * collected for the main view is drawn again for a minimap, under default light and without
 * shadows.
 */
#include "platform/render/gl/FrameRenderer.h"

#include <stb_image_write.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/render/gl/Gl.h"

namespace engine {

Graphics Graphics::fromEnvironment() {
    const char* value = std::getenv("SCHOOLBUS_GRAPHICS");
    const std::string_view v = value ? value : "";
    if (v == "plain") return {false, Smoothing::None};
    if (v == "shadows") return {true, Smoothing::None};
    if (v == "smooth") return {false, Smoothing::Auto};
    if (v == "multisample") return {true, Smoothing::Multisample};
    // An unset or empty variable means full, without a warning.
    if (!v.empty() && v != "full")
        log().warning("SCHOOLBUS_GRAPHICS: '" + std::string(v) +
                      "' is none of full, shadows, smooth, multisample and plain; drawing in full");
    return {};
}

// The scene renderer creates its OpenGL objects here, so a context must already be current. Its
// programs are compiled with or without shadows, which settles that choice too.
FrameRenderer::FrameRenderer(const std::filesystem::path& assetsDir, Graphics graphics)
    : graphics_(graphics),
      scene_(graphics.shadows),
      ui_(assetsDir / "sprites", UiFonts::gameFiles(assetsDir)),
      target_(graphics.smoothing) {}

void FrameRenderer::draw(int windowW, int windowH, const UiPointerState& pointer,
                         const std::string& overlay) {
    // This comes before the clear because it decides which framebuffer is bound, and so which one
    // is cleared.
    const bool smoothed = target_.begin(windowW, windowH);
    glViewport(0, 0, windowW, windowH);
    // glClear respects the scissor box, so a test left on would clear only part of the picture.
    glDisable(GL_SCISSOR_TEST);
    const Ref<Lighting> lighting = activeLighting();
    const SceneLight light =
        SceneLight::of(lighting ? *lighting : defaultLighting_, world().time().realTime);
    glClearColor(light.horizon.r, light.horizon.g, light.horizon.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const std::vector<DrawItem>& items = list_.collect(world());
    const float aspect = static_cast<float>(windowW) / static_cast<float>(std::max(windowH, 1));
    const Ref<Camera> camera = activeCamera();
    scene_.draw(items, camera ? SceneView::fromCamera(*camera, aspect) : SceneView::horizon(aspect),
                light, graphics_.shadows);
    if (smoothed) target_.finish();

    // The minimap and the UI over the window's own picture: unsmoothed, so that text keeps its
    // pixels as the font drew them. The map is a map: in daylight at any hour.
    const SceneLight mapLight = SceneLight::of(defaultLighting_, 0);
    const UiPainter::MapPainter paintMap = [&](const MiniMap&, const MiniMapFrame& frame,
                                               ScreenRect r) {
        const int x = static_cast<int>(r.x), w = static_cast<int>(r.width),
                  h = static_cast<int>(r.height);
        // In a window 720 high, a map 200 high starting 20 from the top gets y = 720 - 20 - 200 =
        // 500.
        const int y = windowH - static_cast<int>(r.y) - h;  // OpenGL counts rows from the bottom
        if (w <= 0 || h <= 0) return;
        glViewport(x, y, w, h);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, w, h);
        // The scissor test confines this clear to the map's box; old depths there could hide the
        // map's shapes.
        glClear(GL_DEPTH_BUFFER_BIT);
        scene_.draw(items,
                    SceneView::topDown(frame.centre, frame.heading, frame.range,
                                       static_cast<float>(w) / static_cast<float>(h)),
                    mapLight, false);
        glViewport(0, 0, windowW, windowH);
    };
    ui_.draw(windowW, windowH, pointer, paintMap, overlay);
}

bool FrameRenderer::savePng(const std::filesystem::path& file, int windowW, int windowH) {
    const std::size_t row = static_cast<std::size_t>(windowW) * 3;
    std::vector<unsigned char> pixels(row * static_cast<std::size_t>(windowH));
    // Rows are packed without padding to match the buffer: at the default alignment of 4, a width
    // of 101 would take 304 bytes a row, not 303, and overrun it.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, windowW, windowH, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // OpenGL's first row is the bottom one; a PNG's is the top one.
    stbi_flip_vertically_on_write(1);
    if (!stbi_write_png(file.string().c_str(), windowW, windowH, 3, pixels.data(),
                        static_cast<int>(row))) {
        log().error("screenshot: cannot write " + file.string());
        return false;
    }
    return true;
}

}  // namespace engine
