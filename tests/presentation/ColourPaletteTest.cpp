// The colour-safe palette: with the setting on, the marks, the arrow and the gauges' pictures of
// the usual colours take the safe ones when the scene is made; with it off, nothing changes.

#include <gtest/gtest.h>

#include "GameSettings.h"
#include "GameTypes.h"
#include "platform/core/Engine.h"
#include "platform/core/detail/WorldBuild.h"
#include "platform/minimap/MiniMap.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/Image.h"
#include "presentation/ColourPalette.h"
#include "presentation/Guidance.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

const Color kYellow{0.945f, 0.769f, 0.059f, 1}, kGreen{0.18f, 0.85f, 0.35f, 1};
const Color kSafeYellow{0.94f, 0.894f, 0.259f, 1}, kSafeBlue{0.337f, 0.706f, 0.914f, 1};
const Color kOther{0.2f, 0.2f, 0.2f, 1};

class ColourPaletteTest : public testsupport::EngineTest {
protected:
    ColourPaletteTest() {
        game::registerAllTypes();
        setPrefs(nullptr);
    }
    // A scene with a palette, a mark, a half-transparent picture, a picture of no palette
    // colour and an arrow, made as a load makes it.
    void makeScene() {
        detail::BuildScope scope(w);
        ColourPalette& palette = w.createObject("GameManager")->addComponent<ColourPalette>().get();
        palette.usual = {kYellow, kGreen};
        palette.safe = {kSafeYellow, kSafeBlue};
        Ref<SceneObject> level = w.createObject("Level");
        level->setActive(false);  // marks of a level not yet shown change too
        marker = w.createObject("Stop", level)->addComponent<MiniMapMarker>();
        marker->color = kYellow;
        gauge = w.createObject("Gauge")->addComponent<Image>();
        gauge->color = {kGreen.r, kGreen.g, kGreen.b, 0.5f};
        other = w.createObject("Other")->addComponent<Image>();
        other->color = kOther;
        guidance = w.createObject("Hud")->addComponent<Guidance>();
        guidance->setEnabled(false);  // its arrow needs a bus; its colour is what counts here
        guidance->arrowColor = kGreen;
    }
    static bool near(Color a, Color b) {
        return std::abs(a.r - b.r) < 0.01f && std::abs(a.g - b.g) < 0.01f &&
               std::abs(a.b - b.b) < 0.01f && std::abs(a.a - b.a) < 0.01f;
    }
    Ref<MiniMapMarker> marker;
    Ref<Image> gauge, other;
    Ref<Guidance> guidance;
};

TEST_F(ColourPaletteTest, TheUsualPaletteChangesNothing) {
    makeScene();
    EXPECT_TRUE(near(marker->color, kYellow));
    EXPECT_TRUE(near(guidance->arrowColor, kGreen));
    EXPECT_TRUE(near(gauge->color, {kGreen.r, kGreen.g, kGreen.b, 0.5f}));
}

TEST_F(ColourPaletteTest, TheColourSafePaletteSwapsEachUsualColourAndKeepsItsAlpha) {
    settings::setColourSafe(true);
    EXPECT_TRUE(settings::colourSafe());
    makeScene();
    EXPECT_TRUE(near(marker->color, kSafeYellow));
    EXPECT_TRUE(near(guidance->arrowColor, kSafeBlue));
    EXPECT_TRUE(near(gauge->color, {kSafeBlue.r, kSafeBlue.g, kSafeBlue.b, 0.5f}))
        << "a see-through picture stays see-through";
    EXPECT_TRUE(near(other->color, kOther)) << "a colour of no palette stays";
    EXPECT_EQ(log().errorCount(), 0);
}

}  // namespace
