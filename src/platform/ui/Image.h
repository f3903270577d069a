#pragma once
// A UI picture: a sprite tinted by a colour, optionally drawn only in part (a bar's fill).

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/ui/Sprite.h"

namespace engine {

class Image : public Component {
public:
    enum FillMethod { Simple = 0, Horizontal = 1, Vertical = 2, Radial = 3 };

    Sprite sprite;
    Color color;
    int fillMethod = Simple;

    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float f) { fillAmount_ = std::clamp(f, 0.0f, 1.0f); }  // kept within 0..1

    static void reflect(TypeBuilder<Image>& t) {
        t.field("sprite", &Image::sprite)
            .field("color", &Image::color)
            .field("fillMethod", &Image::fillMethod)
            .property("fillAmount", &Image::fillAmount, &Image::setFillAmount);
    }

private:
    float fillAmount_ = 1;
};

}  // namespace engine
