#include "platform/render/gl/FrameRenderer.h"

#include <stb_image_write.h>

#include "platform/render/gl/Gl.h"

namespace engine {

FrameRenderer::FrameRenderer(const std::filesystem::path& assetsDir)
    : ui_(assetsDir / "sprites", UiFonts::gameFiles(assetsDir)) {}

void FrameRenderer::draw(int windowW, int windowH, const UiPointerState& pointer,
                         const std::string& overlay) {
    glViewport(0, 0, windowW, windowH);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.78f, 0.85f, 0.93f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const std::vector<DrawItem>& items = list_.collect(world());
    const float aspect = static_cast<float>(windowW) / static_cast<float>(std::max(windowH, 1));
    const Ref<Camera> camera = activeCamera();
    scene_.draw(items,
                camera ? SceneView::fromCamera(*camera, aspect) : SceneView::horizon(aspect));

    const UiPainter::MapPainter paintMap = [&](const MiniMap&, const MiniMapFrame& frame,
                                               ScreenRect r) {
        const int x = static_cast<int>(r.x), w = static_cast<int>(r.width),
                  h = static_cast<int>(r.height);
        const int y = windowH - static_cast<int>(r.y) - h;  // OpenGL counts rows from the bottom
        if (w <= 0 || h <= 0) return;
        glViewport(x, y, w, h);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, w, h);
        glClear(GL_DEPTH_BUFFER_BIT);
        scene_.draw(items, SceneView::topDown(frame.centre, frame.heading, frame.range,
                                              static_cast<float>(w) / static_cast<float>(h)));
        glViewport(0, 0, windowW, windowH);
    };
    ui_.draw(windowW, windowH, pointer, paintMap, overlay);
}

bool FrameRenderer::savePng(const std::filesystem::path& file, int windowW, int windowH) {
    const std::size_t row = static_cast<std::size_t>(windowW) * 3;
    std::vector<unsigned char> pixels(row * static_cast<std::size_t>(windowH));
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
