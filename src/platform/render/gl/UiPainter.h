#pragma once
// Draws every canvas with Dear ImGui's draw lists, back to front as layoutUi() lists the UI
// objects: images (a sprite from assets/sprites/NAME.png when there is one, else a rectangle of
// the image's colour) with their fill, texts in DejaVu Sans at their size, colour and alignment,
// buttons with their hover, pressed and greyed-out looks, all faded by their canvas groups. A
// minimap in a UI tree is drawn in its place, so that panels opened over it cover it.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/minimap/MiniMap.h"
#include "platform/render/MiniMapView.h"
#include "platform/render/gl/UiFonts.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectLayout.h"

struct ImDrawList;

namespace engine {

// The pointer's part in the buttons' looks.
struct UiPointerState {
    Ref<Button> hovered;               // under the mouse
    std::vector<Ref<Button>> pressed;  // held down by the mouse or a finger
    Ref<Button> focused;               // chosen with the keyboard or a gamepad
};

class UiPainter {
public:
    // Draws the world's part of a minimap picture into `rect`, with OpenGL, in the middle of the
    // UI's drawing.
    using MapPainter = std::function<void(const MiniMap&, const MiniMapFrame&, ScreenRect rect)>;

    // Needs a current OpenGL 3.3 context; makes the ImGui context. The first font file of
    // `fonts` that exists is used (ImGui's own font otherwise, with a warning).
    UiPainter(std::filesystem::path spritesDir, const std::vector<std::filesystem::path>& fonts);
    ~UiPainter();
    UiPainter(const UiPainter&) = delete;
    UiPainter& operator=(const UiPainter&) = delete;

    // Draws the UI of the current world over the whole window of w x h pixels, then `overlay`
    // (a short message of the client's own, centred near the top; empty for none).
    void draw(int windowW, int windowH, const UiPointerState& pointer, const MapPainter& paintMap,
              const std::string& overlay);

private:
    struct Texture {
        unsigned id = 0;
        bool loaded = false;  // false: no such picture; drawn as a rectangle of its colour
        int width = 0, height = 0;
    };
    struct MapRequest {
        UiPainter* painter;
        const MiniMap* map;
        MiniMapFrame frame;
        ScreenRect rect;
    };
    const Texture& sprite(const std::string& name);
    void drawText(ImDrawList& list, const std::u16string& text, ScreenRect rect, float pixels,
                  unsigned color, int alignment);
    void drawMiniMap(ImDrawList& list, const MiniMap& map, ScreenRect rect, float alpha);

    std::filesystem::path spritesDir_;
    std::map<std::string, Texture> sprites_;
    UiFonts fonts_;  // before the ImGui context, which draws from its atlas
    const MapPainter* paintMap_ = nullptr;
    std::vector<std::unique_ptr<MapRequest>> mapRequests_;  // this frame's, alive until drawn
};

}  // namespace engine
