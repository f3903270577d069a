#pragma once
// The game scene's colours for the player's chosen palette. With the colour-safe palette of the
// settings on, every colour of `usual` that the guidance arrow, a minimap mark or a gauge's
// picture carries is swapped for the colour of `safe` at the same place when the scene is made,
// before anything starts: colours that people with the common colour-vision deficiencies (red,
// green or blue cones weak or missing) still tell apart, in lightness as well as in hue. The
// usual palette changes nothing.

#include "platform/core/Engine.h"

class ColourPalette : public engine::Component {
public:
    engine::CheckedArray<engine::Color> usual;
    engine::CheckedArray<engine::Color> safe;  // one per colour of `usual`

    void created() override;

    // The colour that stands for `c` in the colour-safe palette: `c` itself when it has none.
    engine::Color safeFor(engine::Color c) const;

    static void reflect(engine::TypeBuilder<ColourPalette>& t) {
        t.field("usual", &ColourPalette::usual).field("safe", &ColourPalette::safe);
    }
};
