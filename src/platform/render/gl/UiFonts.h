#pragma once
// The UI's fonts: DejaVu Sans baked at a few sizes into one ImGui font atlas, and the lines a
// text breaks into inside its box. The painter draws with these lines and the layout checks
// measure with them, so a text that the checks find fitting is drawn fitting.

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

struct ImFont;
struct ImFontAtlas;

namespace engine {

class UiFonts {
public:
    // The first file of `files` that exists is baked (ImGui's small built-in font otherwise,
    // with a warning). Needs no ImGui context and no OpenGL.
    explicit UiFonts(const std::vector<std::filesystem::path>& files);
    ~UiFonts();
    UiFonts(const UiFonts&) = delete;
    UiFonts& operator=(const UiFonts&) = delete;

    // Where the game looks for its font: the assets' fonts folder, then the system's DejaVu.
    static std::vector<std::filesystem::path> gameFiles(const std::filesystem::path& assetsDir);

    ImFontAtlas& atlas() { return *atlas_; }

    // The bake for a text of `pixels` that has every glyph of `utf8`.
    ImFont* fontFor(float pixels, std::string_view utf8) const;

    struct Line {
        std::string_view text;  // trailing spaces left out
        float width = 0;        // in pixels
        bool splitsWord = false;  // ends inside a word that did not fit the box's width
    };
    // The lines of `utf8` at `pixels` in a box `boxWidth` wide: broken at each newline, and
    // between words where the box's right edge comes (inside a word only when the word alone is
    // wider than the box). Each line is `pixels` high.
    std::vector<Line> lines(std::string_view utf8, float boxWidth, float pixels) const;

private:
    std::unique_ptr<ImFontAtlas> atlas_;
    std::vector<ImFont*> fonts_;  // small to large
};

}  // namespace engine
