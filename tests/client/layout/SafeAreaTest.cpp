// The safe area: no part of the game's UI that a player reads or presses lies under an ad banner,
// at the window shapes players have (16:9, 4:3, 21:9). The banners are the house networks' own
// objects, as the ad manager requests them: the top banner is on screen in every scene, the win
// banner (bottom left) while the success panel is up, so the success panel is checked against
// both and everything else against the top banner.
//
// Checked: every object under a scene's canvases, shown or not (panels and popups are hidden at
// load), that carries a button, a text or a picture. Exempt are backdrops: pictures without a
// button that reach from one edge of the window to the other (the fader, the dark backdrop behind
// the panels, the cut scenes' letterbox bars, background pictures) and unseen buttons over the
// whole window (a tap anywhere skips a cut scene); what lies on them is checked.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "client/driver/Game.h"
#include "level/GameManager.h"
#include "platform/ads/HouseAds.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/Text.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using engine::Ref;
using engine::SceneObject;
using engine::ScreenRect;

struct WindowShape {
    const char* name;
    int width, height;
};
constexpr WindowShape kShapes[] = {{"16:9", 1280, 720}, {"4:3", 1024, 768}, {"21:9", 2520, 1080}};

constexpr const char* kScenes[] = {"Splash",        "MainMenu", "Inapp",
                                   "LevelSelector", "Loading",  "MainScene"};

std::string describe(const ScreenRect& r) {
    std::ostringstream s;
    s << "(" << r.x << ", " << r.y << ") " << r.width << "x" << r.height;
    return s.str();
}

// Overlap of more than a hair: rects that share an edge do not overlap.
bool overlaps(const ScreenRect& a, const ScreenRect& b) {
    constexpr float kHair = 0.5f;
    return a.x + kHair < b.x + b.width && b.x + kHair < a.x + a.width &&
           a.y + kHair < b.y + b.height && b.y + kHair < a.y + a.height;
}

bool isBackdrop(const SceneObject& o, const ScreenRect& r, const WindowShape& shape) {
    constexpr float kEdge = 0.5f;
    const bool wide = r.x <= kEdge && r.x + r.width >= shape.width - kEdge;
    const bool tall = r.y <= kEdge && r.y + r.height >= shape.height - kEdge;
    const Ref<engine::Image> image = o.getComponent<engine::Image>();
    // A tap-anywhere layer: an unseen button over the whole window (a cut scene's skip).
    if (o.getComponent<engine::Button>()) return wide && tall && (!image || image->color.a <= 0);
    return image && (wide || tall);
}

bool isChecked(const SceneObject& o) {
    return o.getComponent<engine::Button>() || o.getComponent<engine::Text>() ||
           o.getComponent<engine::Image>();
}

bool isUnder(const SceneObject& o, const SceneObject& ancestor) {
    for (const SceneObject* p = &o; p; p = p->parent().tryGet())
        if (p == &ancestor) return true;
    return false;
}

template <class Fn>
void walk(const SceneObject& o, Fn&& fn) {
    fn(o);
    for (const Ref<SceneObject>& child : o.children())
        if (const SceneObject* c = child.tryGet()) walk(*c, fn);
}

class SafeArea : public ::testing::Test {
protected:
    SafeArea() {
        engine::log().setEcho(false);
        engine::houseAdSettings() = {};  // every ad fills, so both banners are requested
    }
    ~SafeArea() override { engine::log().setEcho(true); }

    const testsupport::TempDir dataDir_{"layout"};
};

TEST_F(SafeArea, NoUiLiesUnderABanner) {
    client::Game game({SCHOOLBUS_ASSETS_DIR, dataDir_});
    ASSERT_TRUE(game.start("Splash"));
    game.frame();  // the ad manager starts and asks for its banners

    Ref<SceneObject> banners;
    for (const Ref<SceneObject>& root : engine::world().roots())
        if (root->name == "HouseAds") banners = root->findChild("Banners");
    ASSERT_TRUE(banners) << "the house ads have no banner layer";

    for (const char* scene : kScenes) {
        ASSERT_TRUE(game.scenes().loadNow(scene)) << scene;
        const SceneObject* successPanel = nullptr;
        for (const Ref<SceneObject>& root : engine::world().roots())
            walk(*root, [&](const SceneObject& o) {
                if (Ref<GameManager> gm = o.getComponent<GameManager>())
                    successPanel = gm->SuccessPanel.tryGet();
            });

        for (const WindowShape& shape : kShapes) {
            std::vector<ScreenRect> top, win;
            for (const Ref<SceneObject>& banner : banners->children()) {
                const ScreenRect r = *engine::screenRect(*banner, shape.width, shape.height);
                (r.y <= 0 ? top : win).push_back(r);
            }
            ASSERT_EQ(top.size(), 1u) << "the top banner at " << shape.name;
            ASSERT_EQ(win.size(), 1u) << "the win banner at " << shape.name;

            int checked = 0;
            for (const Ref<SceneObject>& root : engine::world().roots()) {
                if (root->persistent()) continue;  // the ads' own canvas
                walk(*root, [&](const SceneObject& o) {
                    const auto laidOut = engine::screenRect(o, shape.width, shape.height);
                    if (!laidOut || !isChecked(o)) return;
                    const ScreenRect r = *laidOut;
                    if (isBackdrop(o, r, shape)) return;
                    ++checked;
                    auto check = [&](const ScreenRect& banner, const char* which) {
                        EXPECT_FALSE(overlaps(r, banner))
                            << scene << ": " << o.path() << " " << describe(r) << " lies under the "
                            << which << " banner " << describe(banner) << " at " << shape.name
                            << " (" << shape.width << "x" << shape.height << ")";
                    };
                    check(top[0], "top");
                    if (successPanel && isUnder(o, *successPanel)) check(win[0], "win");
                });
            }
            EXPECT_GT(checked, 0) << scene << " shows nothing to check at " << shape.name;
        }
    }
}

}  // namespace
