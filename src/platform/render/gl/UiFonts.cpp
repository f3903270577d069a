/*
 * Bakes one font file at several sizes into an atlas, then picks a bake for each text and breaks
 * the text into lines. The constructor fills the font list from small to large and builds the
 * atlas; fontFor searches that order, and lines measures with the bake it returns.
 */
#include "platform/render/gl/UiFonts.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "platform/core/Log.h"

namespace engine {

namespace {

// Latin with its accents, punctuation, currency, arrows, shapes, symbols and dingbats (stars,
// ticks), and U+FFFD (which a lone surrogate shows as).
const ImWchar kAllGlyphs[] = {0x0020, 0x017F, 0x2010, 0x205E, 0x20A0, 0x20BF, 0x2190,
                              0x21FF, 0x25A0, 0x27BF, 0xFFFD, 0xFFFD, 0};
// Pairs of first and last code points, closed by 0. ImGui keeps the pointer rather than a copy, so
// the arrays must outlive the atlas.
const ImWchar kLetterGlyphs[] = {0x0020, 0x017F, 0x2010, 0x205E, 0x20A0, 0x20BF, 0xFFFD, 0xFFFD, 0};

// The bakes of the font atlas: a text is drawn from the smallest bake at least its size, so that
// glyphs are only ever scaled down. The largest bake holds letters only, which keeps the atlas
// quick to build at start; a large text with symbols comes from the next bake down.
struct FontBake {
    float size;
    const ImWchar* glyphs;
};
// Keep the sizes rising: fontFor takes the first bake that is large enough.
constexpr FontBake kFontBakes[] = {{18, kAllGlyphs}, {36, kAllGlyphs}, {72, kLetterGlyphs}};

}  // namespace

UiFonts::UiFonts(const std::vector<std::filesystem::path>& files)
    : atlas_(std::make_unique<ImFontAtlas>()) {
    const auto file = std::find_if(files.begin(), files.end(), [](const std::filesystem::path& p) {
        // With an error code the test does not throw; a path that cannot be checked counts as
        // absent.
        std::error_code ec;
        return std::filesystem::is_regular_file(p, ec);
    });
    if (file != files.end()) {
        for (const FontBake& bake : kFontBakes) {
            ImFontConfig config;
            config.OversampleH = bake.size < 30 ? 2 : 1;
            config.OversampleV = 1;
            if (ImFont* f = atlas_->AddFontFromFileTTF(file->string().c_str(), bake.size, &config,
                                                       bake.glyphs))
                fonts_.push_back(f);
        }
    }
    if (fonts_.empty()) {
        log().warning("ui: no DejaVu Sans font found; texts use ImGui's small built-in font");
        // Keeps the list from being empty, which fontFor relies on when it steps back from the
        // end.
        fonts_.push_back(atlas_->AddFontDefault());
    }
    atlas_->Build();
}

UiFonts::~UiFonts() = default;

std::vector<std::filesystem::path> UiFonts::gameFiles(const std::filesystem::path& assetsDir) {
    return {assetsDir / "fonts" / "DejaVuSans.ttf",
            "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
}

// Starts at the smallest bake of at least the wanted size and steps down while a glyph is missing.
// A 40 pixel text with an arrow skips 72, which has letters only, and tries 36. The smallest bake
// is returned untested.
ImFont* UiFonts::fontFor(float pixels, std::string_view utf8) const {
    auto has = [&](ImFont* f) {
        for (const char* p = utf8.data(); p < utf8.data() + utf8.size();) {
            unsigned c = 0;
            const int n = ImTextCharFromUtf8(&c, p, utf8.data() + utf8.size());
            if (n <= 0) break;
            p += n;
            // Control characters such as newlines need no glyph.
            if (c >= 0x20 && !f->FindGlyphNoFallback(static_cast<ImWchar>(c))) return false;
        }
        return true;
    };
    auto it = std::find_if(fonts_.begin(), fonts_.end(),
                           [&](ImFont* f) { return f->FontSize >= pixels; });
    // Larger than every bake: the last one is scaled up.
    if (it == fonts_.end()) --it;
    while (it != fonts_.begin() && !has(*it)) --it;
    return *it;
}

std::vector<UiFonts::Line> UiFonts::lines(std::string_view utf8, float boxWidth,
                                          float pixels) const {
    std::vector<Line> out;
    if (utf8.empty() || pixels < 1) return out;
    ImFont* font = fontFor(pixels, utf8);
    const float scale = pixels / font->FontSize;
    // At least one text height wide, so a very narrow box still takes some text per line.
    const float wrap = std::max(boxWidth, pixels);
    const char* s = utf8.data();
    const char* end = s + utf8.size();
    auto isSpace = [](char c) { return c == ' ' || c == '\n'; };
    while (true) {
        const char* paragraphEnd = std::find(s, end, '\n');
        const char* p = s;
        do {
            const char* e = font->CalcWordWrapPositionA(scale, p, paragraphEnd, wrap);
            // Moves on by at least a byte so the loop ends, then past UTF-8 continuation bytes so
            // no character is cut.
            if (e <= p) e = p + 1;
            while (e < paragraphEnd && (static_cast<unsigned char>(*e) & 0xC0) == 0x80) ++e;
            const bool splitsWord = e < paragraphEnd && e > p && !isSpace(e[-1]) && !isSpace(*e);
            const char* shown = e;
            while (shown > p && shown[-1] == ' ') --shown;
            // The views point into the caller's text, which must outlive the lines.
            out.push_back({std::string_view(p, static_cast<std::size_t>(shown - p)),
                           font->CalcTextSizeA(pixels, FLT_MAX, 0, p, shown).x, splitsWord});
            // Spaces at a break are dropped; those opening a paragraph stay.
            p = e;
            while (p < paragraphEnd && *p == ' ') ++p;
        } while (p < paragraphEnd);
        if (paragraphEnd == end) break;
        s = paragraphEnd + 1;
    }
    return out;
}

}  // namespace engine
