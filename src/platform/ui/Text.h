#pragma once
// A UI text. The content is kept as UTF-16 code units, so that a typewriter adding one unit at a
// time may leave half of a surrogate pair at the end for a moment; drawing shows a lone half as
// the replacement character.

#include <string>
#include <string_view>

#include "platform/core/Engine.h"

namespace engine {

std::u16string utf8ToUtf16(std::string_view utf8);   // malformed bytes become U+FFFD
std::string utf16ToUtf8(std::u16string_view utf16);  // a lone surrogate becomes U+FFFD

class Text : public Component {
public:
    enum Alignment { Left = 0, Center = 1, Right = 2 };

    float fontSize = 24;
    Color color{0, 0, 0, 1};
    int alignment = Center;

    const std::u16string& text() const { return text_; }
    void setText(std::u16string t) { text_ = std::move(t); }
    std::string textUtf8() const { return utf16ToUtf8(text_); }
    void setTextUtf8(std::string_view t) { text_ = utf8ToUtf16(t); }
    // The height it is drawn at, in window pixels, under `scale` window pixels per layout unit:
    // its font size, but never below the touch screen's least (TouchScreen.h).
    float drawnPixels(float scale) const;

    static void reflect(TypeBuilder<Text>& t) {
        t.property("text", &Text::textUtf8, &Text::setTextUtf8)
            .field("fontSize", &Text::fontSize)
            .field("color", &Text::color)
            .field("alignment", &Text::alignment);
    }

private:
    std::u16string text_;
};

}  // namespace engine
