// Index of this file
// [SECTION] Fonts and button tints
// [SECTION] Colours and canvas chains
// [SECTION] Outlines: polygons, radial fills, button looks
// [SECTION] Finding a world minimap
// [SECTION] The ImGui context and sprites
// [SECTION] Text
// [SECTION] Drawing a minimap
// [SECTION] Drawing confetti
// [SECTION] Drawing a frame

#include "platform/render/gl/UiPainter.h"

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/render/gl/Gl.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Confetti.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace engine {

namespace {

// --- Fonts and button tints ---

// Button tints: a pressed button is drawn darker, a switched-off one greyed and half transparent.
constexpr float kPressedTint = 0.78f;
constexpr float kDisabledTint = 0.78f, kDisabledAlpha = 0.5f;
// A channel of 0.5 becomes 0.5 + 0.5 * 0.18 = 0.59, and one at 1 stays there.
constexpr float kHoverLift = 0.18f;  // a hovered button's colour moves this far towards white

// --- Colours and canvas chains ---

ImU32 rgba(Color c, float alpha) {
    // The clamp keeps each channel within its byte; a larger value would spill into the
    // neighbouring channel when packed.
    auto byte = [](float v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    return IM_COL32(byte(c.r), byte(c.g), byte(c.b), byte(c.a * alpha));
}

struct Chain {
    float alpha = 1;  // product of the canvas groups' alphas
    float scale = 1;  // layout units to pixels, with the objects' own scales
};

// Walks up twice: first to the top for the alphas and the outermost canvas, then up to that canvas
// for the scales. Needs a canvas on `o` or above it, because the last step asks the root for one.
Chain chainOf(const SceneObject& o, int windowW, int windowH) {
    Chain c;
    const SceneObject* root = &o;
    for (const SceneObject* p = &o; p; p = p->parent().tryGet()) {
        // Group alphas may overshoot, so each is clamped before it is multiplied in; 1.1 counts as
        // 1 and cannot make up for a faded parent.
        if (Ref<CanvasGroup> g = p->getComponent<CanvasGroup>(); g && g->enabled())
            c.alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
        // Overwritten on the way up, so with nested canvases the outermost one wins.
        if (p->getComponent<Canvas>()) root = p;
    }
    // Stops below the root, whose size comes from scaleFor instead. With a parent scaled by 0.5 on
    // a canvas at 1.5, a font size of 24 is drawn at 18 pixels.
    for (const SceneObject* p = &o; p && p != root; p = p->parent().tryGet())
        c.scale *= std::abs(p->localScale().y);
    c.scale *= root->component<Canvas>().scaleFor(windowW, windowH);
    return c;
}

bool holds(const std::vector<Ref<Button>>& list, const Ref<Button>& b) {
    return std::find(list.begin(), list.end(), b) != list.end();
}

// --- Outlines: polygons, radial fills, button looks ---

// The part of a picture drawn over a rect: all of it, or for a picture that covers its rect the
// middle part of the rect's shape, so that it is cut rather than stretched.
struct UvWindow {
    ImVec2 min{0, 0}, max{1, 1};
};

UvWindow coverWindow(ScreenRect rect, int pictureW, int pictureH) {
    if (rect.width <= 0 || rect.height <= 0 || pictureW <= 0 || pictureH <= 0) return {};
    const float rectAspect = rect.width / rect.height;
    const float pictureAspect = static_cast<float>(pictureW) / static_cast<float>(pictureH);
    if (rectAspect > pictureAspect) {
        const float span = pictureAspect / rectAspect;
        return {{0, (1 - span) / 2}, {1, (1 + span) / 2}};
    }
    const float span = rectAspect / pictureAspect;
    return {{(1 - span) / 2, 0}, {(1 + span) / 2, 1}};
}

// A convex outline filled with `color`, its texture coordinates taken from where each point
// lies in `rect` (the window of the picture spread over the rect).
void fillPolygon(ImDrawList& list, const std::vector<ImVec2>& points, ScreenRect rect,
                 bool textured, ImU32 color, UvWindow uv = {}) {
    if (points.size() < 3) return;
    const int n = static_cast<int>(points.size());
    list.PrimReserve((n - 2) * 3, n);
    const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
    const ImDrawIdx base = static_cast<ImDrawIdx>(list._VtxCurrentIdx);
    for (const ImVec2& p : points) {
        const ImVec2 at =
            textured ? ImVec2(uv.min.x + (uv.max.x - uv.min.x) * (p.x - rect.x) / rect.width,
                              uv.min.y + (uv.max.y - uv.min.y) * (p.y - rect.y) / rect.height)
                     : white;
        list.PrimWriteVtx(p, at, color);
    }
    for (int i = 1; i + 1 < n; ++i) {
        list.PrimWriteIdx(base);
        list.PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
        list.PrimWriteIdx(static_cast<ImDrawIdx>(base + i + 1));
    }
}

// The part of `rect` swept clockwise from twelve o'clock through `fill` of a turn.
std::vector<ImVec2> radialOutline(ScreenRect rect, float fill) {
    const float cx = rect.x + rect.width / 2, cy = rect.y + rect.height / 2;
    const float hw = rect.width / 2, hh = rect.height / 2;
    auto edge = [&](float angle) {  // angle clockwise from up
        // Screen y grows downwards, hence the minus: angle 0 points to (0, -1) and a quarter turn
        // to (1, 0).
        const float dx = std::sin(angle), dy = -std::cos(angle);
        // The ray stops at whichever side it meets first. A direction almost parallel to a side
        // gets a huge distance there, which avoids dividing by zero and lets the other side
        // decide.
        const float t = std::min(std::abs(dx) > 1e-6f ? hw / std::abs(dx) : 1e9f,
                                 std::abs(dy) > 1e-6f ? hh / std::abs(dy) : 1e9f);
        return ImVec2(cx + dx * t, cy + dy * t);
    };
    const float end = fill * 2 * kPi;
    std::vector<float> angles{0, end};
    // The angle from straight up to the top right corner: 45 degrees for a square, about 63 for a
    // rect twice as wide as high.
    const float corner = std::atan2(hw, hh);
    // Corners already swept become points of their own, or a straight edge would cut them off.
    // Half a turn of a square gives the centre, top middle, top right, bottom right and bottom
    // middle.
    for (float a : {corner, kPi - corner, kPi + corner, 2 * kPi - corner})
        if (a < end) angles.push_back(a);
    std::sort(angles.begin(), angles.end());
    std::vector<ImVec2> points{ImVec2(cx, cy)};
    for (float a : angles) points.push_back(edge(a));
    return points;
}

// The colour of a button's own image, and its alpha, for the button's state.
Color buttonLook(Color c, float& alpha, bool accepts, bool pressed, bool hovered) {
    auto scaled = [&](float k) { return Color{c.r * k, c.g * k, c.b * k, c.a}; };
    // Being switched off wins over pressed, and pressed over hovered. `alpha` is changed in place,
    // in this case only.
    if (!accepts) {
        alpha *= kDisabledAlpha;
        return scaled(kDisabledTint);
    }
    if (pressed) return scaled(kPressedTint);
    if (hovered) {
        auto lift = [](float v) { return v + (1 - v) * kHoverLift; };
        return {lift(c.r), lift(c.g), lift(c.b), c.a};
    }
    return c;
}

// The part of an image's rect that its fill shows (all of it for a simple image, whatever its
// fill amount); empty when nothing shows.
std::vector<ImVec2> filledOutline(const Image& image, ScreenRect r) {
    const float fill = image.fillAmount();
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    if (image.fillMethod != Image::Simple && fill <= 0) return {};
    if (image.fillMethod == Image::Horizontal) {
        const float x = x0 + r.width * fill;
        return {{x0, y0}, {x, y0}, {x, y1}, {x0, y1}};
    }
    if (image.fillMethod == Image::Vertical) {
        // Fills from the bottom up: with y = 100, height 40 and a fill of 0.25, the visible part
        // starts at y = 130.
        const float y = y1 - r.height * fill;
        return {{x0, y}, {x1, y}, {x1, y1}, {x0, y1}};
    }
    // A full turn needs no sweep and falls through to the plain rectangle.
    if (image.fillMethod == Image::Radial && fill < 1) return radialOutline(r, fill);
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// --- Finding a world minimap ---

// The first active minimap on a world object (one in no UI tree), depth first.
const MiniMap* worldMiniMap(int windowW, int windowH) {
    std::vector<const SceneObject*> stack;
    // Pushed in reverse, so that the first root is popped first; the children below are pushed the
    // same way.
    for (auto it = world().roots().rbegin(); it != world().roots().rend(); ++it)
        stack.push_back(it->tryGet());
    while (!stack.empty()) {
        const SceneObject* o = stack.back();
        stack.pop_back();
        // Leaving an inactive object here also skips everything beneath it.
        if (!o || !o->activeInHierarchy()) continue;
        const Ref<MiniMap> map = o->getComponent<MiniMap>();
        if (map && map->enabled() && !screenRect(*o, windowW, windowH)) return &map.get();
        for (auto it = o->children().rbegin(); it != o->children().rend(); ++it)
            stack.push_back(it->tryGet());
    }
    return nullptr;
}

}  // namespace

// --- The ImGui context and sprites ---

UiPainter::UiPainter(std::filesystem::path spritesDir,
                     const std::vector<std::filesystem::path>& fonts)
    : spritesDir_(std::move(spritesDir)), fonts_(fonts) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext(&fonts_.atlas());
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui_ImplOpenGL3_Init(kGlslVersion);
    // The font atlas on the device: white of every glyph's coverage. Desktop OpenGL keeps only
    // the coverage and reads it out as white (a quarter of the RGBA picture that WebGL needs).
    // Then the atlas's pixels and font files are not needed again, only the glyphs' places for
    // laying out text: kept, the atlas would be held three times over, and each font file once
    // per size.
    ImGui_ImplOpenGL3_CreateDeviceObjects();
    ImFontAtlas& atlas = fonts_.atlas();
    if (!kGlEs) {
        unsigned char* coverage = nullptr;
        int w = 0, h = 0;
        atlas.GetTexDataAsAlpha8(&coverage, &w, &h);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glBindTexture(GL_TEXTURE_2D,
                      static_cast<GLuint>(reinterpret_cast<intptr_t>(atlas.TexID)));
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, coverage);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    }
    atlas.ClearTexData();
    atlas.ClearInputData();
}

// The OpenGL context must still be current. Failed sprites have id 0, which glDeleteTextures
// ignores, and the backend shuts down before the ImGui context that holds its data.
UiPainter::~UiPainter() {
    for (auto& [name, t] : sprites_) glDeleteTextures(1, &t.id);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext();
}

const UiPainter::Texture& UiPainter::sprite(const std::string& name) {
    auto [it, inserted] = sprites_.try_emplace(name);
    if (!inserted) return it->second;
    if (!isAssetName(name)) {  // never a path out of the sprites folder
        log().warning("ui: " + notAnAssetName(name, Sprite::kAssetKind) + "; drawn as a plain rectangle");
        return it->second;
    }
    const std::filesystem::path file = spritesDir_ / (name + ".png");
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
    if (!pixels) {
        std::error_code ec;
        log().warning(std::filesystem::exists(file, ec)
                          ? "ui: the sprite " + file.string() + " cannot be read (" +
                                stbi_failure_reason() + "); drawn as a plain rectangle"
                          : "ui: there is no sprite '" + name + "' (" + file.string() +
                                "); drawn as a plain rectangle");
        return it->second;
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    stbi_image_free(pixels);
    it->second = {id, true, w, h};
    return it->second;
}

// --- Text ---

void UiPainter::drawText(ImDrawList& list, const std::u16string& text, ScreenRect rect,
                         float pixels, unsigned color, int alignment) {
    if (text.empty() || pixels < 1) return;
    const std::string utf8 = utf16ToUtf8(text);
    ImFont* font = fonts_.fontFor(pixels, utf8);
    const std::vector<UiFonts::Line> lines = fonts_.lines(utf8, rect.width, pixels);
    float y = rect.y + (rect.height - pixels * static_cast<float>(lines.size())) / 2;
    for (const UiFonts::Line& line : lines) {
        float x = rect.x;
        if (alignment == Text::Center) x += (rect.width - line.width) / 2;
        if (alignment == Text::Right) x += rect.width - line.width;
        list.AddText(font, pixels, ImVec2(std::round(x), std::round(y)), color, line.text.data(),
                     line.text.data() + line.text.size());
        y += pixels;
    }
}

// --- Drawing a minimap ---

void UiPainter::drawMiniMap(ImDrawList& list, const MiniMap& map, ScreenRect rect, float alpha) {
    // The same frame serves the world's picture and the icons, so that the two line up.
    const MiniMapFrame frame = miniMapFrame(map);
    if (paintMap_ && *paintMap_) {
        // The draw command keeps only a pointer. Each request has its own allocation, so its
        // address holds when the vector grows.
        mapRequests_.push_back(std::make_unique<MapRequest>(MapRequest{this, &map, frame, rect}));
        // Runs later, while draw() renders the lists, after what was added before it and ahead of
        // the icons below.
        list.AddCallback(
            [](const ImDrawList*, const ImDrawCmd* cmd) {
                const auto* r = static_cast<const MapRequest*>(cmd->UserCallbackData);
                (*r->painter->paintMap_)(*r->map, r->frame, r->rect);
            },
            mapRequests_.back().get());
        // The map painter may leave OpenGL in another state; this makes the backend set up its own
        // again for the commands that follow.
        list.AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    }
    const ImVec2 a(rect.x, rect.y), b(rect.x + rect.width, rect.y + rect.height);
    // Markers scale with the map: at 200 pixels wide a unit is 5, an icon's radius 6.5 and one at
    // the edge 4.5.
    const float unit = rect.width / 40;
    for (const MapIcon& icon : mapIcons(map, frame, rect)) {
        const ImVec2 p(icon.point.x, icon.point.y);
        const float radius = icon.atEdge ? unit * 0.9f : unit * 1.3f;
        list.AddCircleFilled(p, radius + 1.5f, IM_COL32(20, 20, 20, static_cast<int>(200 * alpha)));
        list.AddCircleFilled(p, radius, rgba(icon.color, alpha));
        if (icon.atEdge) {
            // A pointer beside the icon, the way the marker lies.
            const ImVec2 d(icon.direction.x, icon.direction.y), n(-d.y, d.x);
            // For direction (1, 0) and radius 4.5 the tip lies 11.7 to the right, and the base
            // 5.85 to the right, reaching 4.5 up and down.
            const ImVec2 tip(p.x + d.x * radius * 2.6f, p.y + d.y * radius * 2.6f);
            const ImVec2 l(p.x + d.x * radius * 1.3f + n.x * radius,
                           p.y + d.y * radius * 1.3f + n.y * radius);
            const ImVec2 r(p.x + d.x * radius * 1.3f - n.x * radius,
                           p.y + d.y * radius * 1.3f - n.y * radius);
            list.AddTriangleFilled(tip, l, r, rgba(icon.color, alpha));
            list.AddTriangle(tip, l, r, IM_COL32(20, 20, 20, static_cast<int>(200 * alpha)), 1.2f);
        }
    }
    // The followed vehicle at the centre, heading up.
    const ImVec2 c((a.x + b.x) / 2, (a.y + b.y) / 2);
    const ImVec2 tip(c.x, c.y - unit * 1.8f), left(c.x - unit * 1.2f, c.y + unit * 1.3f),
        right(c.x + unit * 1.2f, c.y + unit * 1.3f);
    // Tip, right, left runs clockwise on screen, which ImGui's smoothed edges expect of filled
    // shapes.
    list.AddTriangleFilled(tip, right, left,
                           IM_COL32(255, 255, 255, static_cast<int>(255 * alpha)));
    list.AddTriangle(tip, right, left, IM_COL32(20, 20, 20, static_cast<int>(255 * alpha)), 1.5f);
    list.AddRect(a, b, IM_COL32(250, 250, 250, static_cast<int>(230 * alpha)), 0, 0,
                 std::max(2.0f, unit / 2));
}

// --- Drawing confetti ---

namespace {

// Each piece a paper strip, half as wide as long, turned about its centre.
void drawConfetti(ImDrawList& list, const Confetti& confetti, ScreenRect rect, float alpha) {
    for (const Confetti::Piece& p : confetti.pieces(confetti.secondsShown())) {
        const ImVec2 c(rect.x + p.x * rect.width, rect.y + p.y * rect.height);
        const float half = p.size * rect.height / 2;
        const ImVec2 along(std::cos(p.angle) * half, std::sin(p.angle) * half);
        const ImVec2 across(-along.y / 2, along.x / 2);
        list.AddQuadFilled(ImVec2(c.x - along.x - across.x, c.y - along.y - across.y),
                           ImVec2(c.x + along.x - across.x, c.y + along.y - across.y),
                           ImVec2(c.x + along.x + across.x, c.y + along.y + across.y),
                           ImVec2(c.x - along.x + across.x, c.y - along.y + across.y),
                           rgba(p.colour, alpha));
    }
}

}  // namespace

// --- Drawing a frame ---

void UiPainter::draw(int windowW, int windowH, const UiPointerState& pointer,
                     const MapPainter& paintMap, const std::string& overlay) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(windowW), static_cast<float>(windowH));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    io.DeltaTime = 1.0f / 60;
    paintMap_ = &paintMap;
    mapRequests_.clear();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    ImDrawList& list = *ImGui::GetBackgroundDrawList();

    bool uiMap = false;
    std::optional<ScreenRect> focusRect;
    for (const UiElement& e : layoutUi(windowW, windowH)) {
        const SceneObject& o = *e.object;
        const ScreenRect& r = e.rect;
        const Chain chain = chainOf(o, windowW, windowH);
        if (chain.alpha <= 0) continue;
        const Ref<Button> button = o.getComponent<Button>();
        const bool accepts = button && button->acceptsClicks();
        if (const Ref<Image> image = o.getComponent<Image>(); image && image->enabled()) {
            float alpha = chain.alpha;
            const Color c =
                button ? buttonLook(image->color, alpha, accepts, holds(pointer.pressed, button),
                                    button == pointer.hovered)
                       : image->color;
            const Texture t = image->sprite.name.empty() ? Texture{} : sprite(image->sprite.name);
            if (t.loaded)
                list.PushTextureID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(t.id)));
            fillPolygon(list, filledOutline(*image, r), r, t.loaded, rgba(c, alpha),
                        image->cover ? coverWindow(r, t.width, t.height) : UvWindow{});
            if (t.loaded) list.PopTextureID();
        }
        if (const Ref<MiniMap> map = o.getComponent<MiniMap>(); map && map->enabled()) {
            drawMiniMap(list, *map, r, chain.alpha);
            uiMap = true;
        }
        if (const Ref<Text> text = o.getComponent<Text>(); text && text->enabled())
            drawText(list, text->text(), r, text->drawnPixels(chain.scale),
                     rgba(text->color, chain.alpha), text->alignment);
        if (const Ref<Confetti> confetti = o.getComponent<Confetti>(); confetti && confetti->enabled())
            drawConfetti(list, *confetti, r, chain.alpha);
        if (button && button == pointer.focused) focusRect = r;
    }
    if (!uiMap)
        if (const MiniMap* map = worldMiniMap(windowW, windowH))
            drawMiniMap(list, *map, cornerMapRect(windowW, windowH), 1);
    if (focusRect) {
        const float grow = 3;
        list.AddRect(
            {focusRect->x - grow, focusRect->y - grow},
            {focusRect->x + focusRect->width + grow, focusRect->y + focusRect->height + grow},
            IM_COL32(255, 214, 10, 255), 4, 0, 4);
    }
    if (!overlay.empty()) {
        const float pixels = std::max(18.0f, static_cast<float>(windowH) / 28);
        ImFont* font = fonts_.fontFor(pixels, overlay);
        const ImVec2 size = font->CalcTextSizeA(pixels, FLT_MAX, 0, overlay.c_str());
        const ImVec2 p((static_cast<float>(windowW) - size.x) / 2,
                       static_cast<float>(windowH) * 0.16f);
        const float pad = pixels / 2;
        list.AddRectFilled({p.x - pad, p.y - pad / 2}, {p.x + size.x + pad, p.y + size.y + pad / 2},
                           IM_COL32(0, 0, 0, 170), pad / 2);
        list.AddText(font, pixels, p, IM_COL32(255, 255, 255, 255), overlay.c_str());
    }
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    paintMap_ = nullptr;
}

}  // namespace engine
