#pragma once
// A UI picture: a sprite tinted by a colour, optionally drawn only in part (a bar's fill).

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/ui/Sprite.h"

namespace engine {

class Image : public Component {
public:
    enum FillMethod { Simple = 0, Horizontal = 1, Vertical = 2, Radial = 3 };

    Sprite sprite;
    Color color;
    int fillMethod = Simple;
    // Catches the pointer, so that a panel's background keeps clicks from the buttons behind it
    // (a click on it reaches the button it lies in, if any). Off by default: the full-screen
    // fader and decorations must not swallow clicks.
    bool raycastTarget = false;
    // Keeps the picture's proportions by cutting what reaches past the rect's shape, so that a
    // background covers any window without being stretched.
    bool cover = false;

    float fillAmount() const { return fillAmount_; }
    // Kept within 0..1; a NaN (a bar computed from 0/0) reads as empty.
    void setFillAmount(float f) { fillAmount_ = std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f); }

    static void reflect(TypeBuilder<Image>& t) {
        t.field("sprite", &Image::sprite)
            .field("color", &Image::color)
            .field("fillMethod", &Image::fillMethod)
            .field("raycastTarget", &Image::raycastTarget)
            .field("cover", &Image::cover)
            .property("fillAmount", &Image::fillAmount, &Image::setFillAmount);
    }

private:
    float fillAmount_ = 1;
};

}  // namespace engine
