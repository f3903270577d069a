// Every screen at the window shapes players have: 16:9 at two sizes, 4:3, 21:9, a phone held
// sideways and a phone held upright. Each screen state is reached as a player reaches it (a
// script from a fresh store) and laid out at every shape; it fails when
//   - two drawn elements overlap, neither being the other's container: an ancestor in the UI
//     tree; a plain picture drawn under the other and holding it whole (a frame); a backdrop, a
//     picture reaching across the window that what lies on it is drawn on, or an unseen button
//     over the whole window that a tap anywhere presses (a picture covering the
//     whole window hides what was drawn before it, and a solid picture what it holds whole);
//   - a text does not fit its box at the size it is drawn (more lines than its height holds, a
//     line wider than the box, a word broken in two);
//   - an element reaches outside the window, or outside the picture it is drawn on;
//   - on the phone shapes, a touch screen's (TouchScreen.h, CSS pixels there being window pixels):
//     a button smaller than a finger's least, two buttons closer than the least gap, or a text
//     drawn smaller than the least (held upright, a phone's page shows a hint to turn it over
//     every screen but the driving one, which has an upright layout of its own).
// The ad banners take part like any element, so nothing lies under them.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "client/driver/Game.h"
#include "client/driver/Script.h"
#include "platform/ads/HouseAds.h"
#include "platform/minimap/MiniMap.h"
#include "platform/render/gl/UiFonts.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/Text.h"
#include "platform/ui/TouchScreen.h"
#include "support/TempDir.h"

namespace {

using engine::Ref;
using engine::SceneObject;
using engine::ScreenRect;

struct WindowShape {
    const char* name;
    int width, height;
    bool phone;  // a touch screen
};
constexpr WindowShape kShapes[] = {{"1280x720", 1280, 720, false},  {"1920x1080", 1920, 1080, false},
                                   {"1024x768", 1024, 768, false},  {"2560x1080", 2560, 1080, false},
                                   {"844x390", 844, 390, true},     {"390x844", 390, 844, true}};

// A screen state and the script that reaches it from a fresh store.
struct ScreenState {
    const char* name;
    const char* script;
    bool upright = false;  // a phone held upright shows it
};

// The level's screen while driving: its gauges, the guidance and the driving controls.
#define LEVEL_HUD(n) {"level" #n, "start-level " #n "\ndrive 1 0\nrun 6\n", true}

#define kWinLevel10                                                                               \
    "start-level 10\n"                                                                             \
    "place bus Levels/Level10/TowardsTheCarPark\nuntil-active Levels/Level10/NorthToTheBays 2\n"   \
    "place bus Levels/Level10/NorthToTheBays\nuntil-active Levels/Level10/BayApproach 2\n"         \
    "place bus Levels/Level10/BayApproach\nuntil-active Levels/Level10/ParkingSpot 2\n"            \
    "place bus Levels/Level10/ParkingSpot\nuntil-active Panels/FinalPanel 20\nrun 60\n"

// Level 10 won by the autopilot, so that its best run is kept, then the best times open.
#define kScoresWithARun                                                                           \
    "start-level 10\nautopilot on\nuntil-active Panels/FinalPanel 300\nautopilot off\nrun 2\n"    \
    "load MainMenu\nuntil-active *MainMenu:MainMenu.playButton 10\n"                             \
    "click MainCanvas/Buttons/Scores\nframes 1\n"

const ScreenState kStates[] = {
    {"splash", "load Splash\nframes 2\n"},
    {"splashLoading", "load Splash\nuntil-active MainCanvas 30\n"},
    {"loading", "load Loading\nframes 2\n"},
    {"menu", "load MainMenu\nuntil-active *MainMenu:MainMenu.playButton 10\n"},
    {"menuSettings",
     "load MainMenu\nuntil-active *MainMenu:MainMenu.playButton 10\n"
     "click MainCanvas/Buttons/Settings\nframes 1\n"},
    {"menuControls",
     "load MainMenu\nuntil-active *MainMenu:MainMenu.playButton 10\n"
     "click MainCanvas/Buttons/Settings\nclick MainCanvas/SettingsPanel/Window/Controls\n"
     "frames 1\n"},
    // The Keys panel listening for the horn's new key, its message saying so.
    {"menuKeys",
     "load MainMenu\nuntil-active *MainMenu:MainMenu.playButton 10\n"
     "click MainCanvas/Buttons/Settings\nclick MainCanvas/SettingsPanel/Window/Controls\n"
     "click MainCanvas/ControlsPanel/Window/ChangeKeys\nframes 1\n"
     "click MainCanvas/KeysPanel/Window/Key5/Key\nframes 1\n"},
    {"menuReset",
     "load MainMenu\nuntil-active *MainMenu:MainMenu.playButton 10\n"
     "click MainCanvas/Buttons/Settings\nclick MainCanvas/SettingsPanel/Window/Reset\nframes 1\n"},
    {"menuGames",
     "load MainMenu\nuntil-active *MainMenu:MainMenu.playButton 10\n"
     "click MainCanvas/Buttons/OurGames\nframes 1\n"},
    {"menuScores",
     "prefs set SavedLevel 10\nprefs set BestTime1 83456\nprefs set BestTime10 612345\n"
     "load MainMenu\nuntil-active *MainMenu:MainMenu.playButton 10\n"
     "click MainCanvas/Buttons/Scores\nframes 1\n"},
    {"menuScoresWithARun", kScoresWithARun},
    // Once the bus is on its way: the distance and the speed show beside the controls.
    {"watching", kScoresWithARun "click MainCanvas/ScoresPopup/Window/Watch10\nrun 12\n"
                 "assert-active Hud/Distance true\n"},
    {"watchingPausedAtTheEnd",
     kScoresWithARun "click MainCanvas/ScoresPopup/Window/Watch10\nframes 1\n"
                     "click WatchCanvas/Bar/Speed\nclick WatchCanvas/Bar/Speed\nrun 12\n"
                     "click WatchCanvas/Bar/Pause\nframes 1\n"},
    {"menuExit",
     "load MainMenu\nuntil-active *MainMenu:MainMenu.playButton 10\nkey back\nframes 1\n"},
    {"levels",
     "prefs set SavedLevel 3\nprefs set BestTime1 40000\nprefs set BestTime2 70000\n"
     "prefs set BestTime10 412000\nload LevelSelector\nframes 2\n"},
    {"levelsLocked",
     "prefs set SavedLevel 3\nload LevelSelector\nframes 2\nclick Canvas/Levels/Level9\n"
     "frames 1\n"},
    {"levelsReset",
     "prefs set SavedLevel 3\nload LevelSelector\nframes 2\nclick Canvas/Reset\nframes 1\n"},
    {"garage", "prefs set TotalMoney 1234\nload Inapp\nframes 2\n"},
    {"garageVideo", "load Inapp\nframes 2\nclick MainCanvas/Next\nclick MainCanvas/Buy\nframes 1\n"},
    {"cutScene", "prefs set SavedLevel 1\nprefs set Level 2\nload MainScene\nrun 2\n"},
    {"cutSceneSkip",
     "prefs set settings.seen.CutScenes/CutScene2 1\nprefs set SavedLevel 1\nprefs set Level 2\n"
     "load MainScene\nuntil-active SkipCanvas/Skip 3\n"},
    {"instruction", "prefs set Level 4\nprefs set SavedLevel 3\nload MainScene\n"
                    "until-active Panels/InstructionPanel 20\n"},
    LEVEL_HUD(1),
    LEVEL_HUD(2),
    LEVEL_HUD(3),
    LEVEL_HUD(4),
    LEVEL_HUD(5),
    LEVEL_HUD(6),
    LEVEL_HUD(7),
    LEVEL_HUD(8),
    LEVEL_HUD(9),
    LEVEL_HUD(10),
    // Racing the ghost of the run just won: the gap beside the speed, the road ahead clear.
    {"ghostRace",
     "start-level 1\nautopilot on\nuntil-active Panels/SuccessPanel 120\nautopilot off\n"
     "start-level 1\nautopilot on\nrun 12\nassert-active Hud/GhostGap true\n"},
    {"paused", "start-level 2\nrun 1\nkey back\nframes 1\n"},
    {"failed", "start-level 8\nuntil-active Panels/FailPanel 100\nframes 1\n"},
    {"failedNoVideo",
     "start-level 8\nuntil-active Panels/FailPanel 100\n"
     "click Panels/FailPanel/VideoOffer/WatchButton\nrun 1\n"},
    {"success", "start-level 3\ncall GameManager GameManager.openSuccessPanel\nrun 2\n"},
    // Slower than the best time, and slow enough that the next star is named.
    {"successSlow",
     "prefs set BestTime3 20000\nstart-level 3\nrun 70\ncall GameManager GameManager.openSuccessPanel\n"
     "run 2\n"},
    {"final", kWinLevel10},
    {"finalStartOver", kWinLevel10 "click Panels/FinalPanel/StartOverButton\nframes 1\n"},
};

std::string describe(const ScreenRect& r) {
    std::ostringstream s;
    s << "(" << r.x << ", " << r.y << ") " << r.width << "x" << r.height;
    return s.str();
}

constexpr float kHair = 0.5f;

bool overlaps(const ScreenRect& a, const ScreenRect& b) {
    return a.x + kHair < b.x + b.width && b.x + kHair < a.x + a.width &&
           a.y + kHair < b.y + b.height && b.y + kHair < a.y + a.height;
}

bool holds(const ScreenRect& outer, const ScreenRect& inner) {
    return inner.x >= outer.x - kHair && inner.y >= outer.y - kHair &&
           inner.x + inner.width <= outer.x + outer.width + kHair &&
           inner.y + inner.height <= outer.y + outer.height + kHair;
}

bool isAncestor(const SceneObject& ancestor, const SceneObject& o) {
    for (const SceneObject* p = o.parent().tryGet(); p; p = p->parent().tryGet())
        if (p == &ancestor) return true;
    return false;
}

// What an element shows as drawn: its canvas groups' alpha, and the pixels per layout unit.
struct Chain {
    float alpha = 1;
    float scale = 1;
};

Chain chainOf(const SceneObject& o, const WindowShape& shape) {
    Chain c;
    const SceneObject* root = &o;
    for (const SceneObject* p = &o; p; p = p->parent().tryGet()) {
        if (Ref<engine::CanvasGroup> g = p->getComponent<engine::CanvasGroup>(); g && g->enabled())
            c.alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
        if (p->getComponent<engine::Canvas>()) root = p;
    }
    for (const SceneObject* p = &o; p && p != root; p = p->parent().tryGet())
        c.scale *= std::abs(p->localScale().y);
    c.scale *= root->component<engine::Canvas>().scaleFor(shape.width, shape.height);
    return c;
}

struct Drawn {
    const SceneObject* object;
    ScreenRect rect;
    bool backdrop;     // reaches from one edge of the window to the other, no button
    bool coversAll;    // a backdrop over the whole window: hides what was drawn before it
    bool frame;        // a plain picture (no text, no button): what it holds whole lies on it
    bool opaque;       // a frame drawn solid: what it holds whole and was drawn before is hidden
    std::size_t layer; // how many whole-window backdrops lie under it
};

// One is drawn as the other's container: its ancestor, or a plain picture drawn under it that
// holds it whole (what lies on the picture's own children is checked against them).
bool contains(const Drawn& under, const Drawn& over) {
    return isAncestor(*under.object, *over.object) || (under.frame && holds(under.rect, over.rect));
}

std::string where(const Drawn& d) { return d.object->path() + " " + describe(d.rect); }

class Layout : public ::testing::TestWithParam<ScreenState> {
protected:
    Layout() {
        engine::log().setEcho(false);
        // The banners fill, so that nothing may lie under them; no full-screen ad covers a
        // screen on its way.
        engine::houseAdSettings() = {};
        engine::houseAdSettings().interstitial = {engine::AdFill::Never};
        engine::houseAdSettings().video = {engine::AdFill::Never};
        engine::houseAdSettings().cached = {engine::AdFill::Never};
    }
    ~Layout() override {
        engine::touchScreen() = {};
        engine::houseAdSettings() = {};
        engine::log().setEcho(true);
    }

    std::vector<Drawn> drawn(const WindowShape& shape) const {
        std::vector<Drawn> out;
        std::size_t layer = 0;
        for (const engine::UiElement& e : engine::layoutUi(shape.width, shape.height)) {
            const SceneObject& o = *e.object;
            const Chain chain = chainOf(o, shape);
            if (chain.alpha <= 0.01f) continue;
            const Ref<engine::Image> image = o.getComponent<engine::Image>();
            const Ref<engine::Text> text = o.getComponent<engine::Text>();
            const Ref<engine::MiniMap> map = o.getComponent<engine::MiniMap>();
            const bool shows = (image && image->enabled() && image->color.a > 0.01f) ||
                               (text && text->enabled() && !text->text().empty()) ||
                               (map && map->enabled()) || o.getComponent<engine::Button>();
            if (!shows) continue;
            const ScreenRect& r = e.rect;
            const bool wide = r.x <= kHair && r.x + r.width >= shape.width - kHair;
            const bool tall = r.y <= kHair && r.y + r.height >= shape.height - kHair;
            // A tap-anywhere layer (an unseen button over the whole window) is one too.
            const bool unseen = !image || image->color.a * chain.alpha <= 0.01f;
            const bool backdrop = o.getComponent<engine::Button>()
                                      ? unseen && wide && tall
                                      : image && (wide || tall);
            const bool coversAll = backdrop && wide && tall && !unseen;
            if (coversAll) ++layer;
            const bool frame = image && !text && !map && !o.getComponent<engine::Button>();
            const bool opaque = frame && chain.alpha * image->color.a >= 0.95f;
            out.push_back({&o, r, backdrop, coversAll, frame, opaque, layer});
        }
        // What a later solid picture (a popup over a panel) covers whole is out of sight.
        std::vector<Drawn> seen;
        for (std::size_t i = 0; i < out.size(); ++i) {
            bool hidden = false;
            for (std::size_t j = i + 1; j < out.size() && !hidden; ++j)
                hidden = out[j].opaque && out[j].layer == out[i].layer &&
                         holds(out[j].rect, out[i].rect) && !isAncestor(*out[i].object, *out[j].object);
            if (!hidden) seen.push_back(out[i]);
        }
        return seen;
    }

    void checkTexts(const std::vector<Drawn>& list, const WindowShape& shape,
                    const std::string& at) const {
        for (const Drawn& d : list) {
            const Ref<engine::Text> text = d.object->getComponent<engine::Text>();
            if (!text || !text->enabled() || text->text().empty()) continue;
            const float pixels = text->drawnPixels(chainOf(*d.object, shape).scale);
            if (engine::leastTextPixels(*d.object) > 0) {
                EXPECT_GE(pixels, engine::TouchScreen::kTextPoints - 0.01f)
                    << at << where(d) << ": \"" << text->textUtf8() << "\" is drawn at " << pixels
                    << " px";
            }
            const std::string words = text->textUtf8();  // the lines point into it
            const auto lines = fonts_.lines(words, d.rect.width, pixels);
            const float height = pixels * static_cast<float>(lines.size());
            EXPECT_LE(height, d.rect.height + kHair)
                << at << where(d) << ": \"" << text->textUtf8() << "\" needs " << lines.size()
                << " lines of " << pixels << " px";
            for (const auto& line : lines) {
                EXPECT_LE(line.width, d.rect.width + kHair)
                    << at << where(d) << ": the line \"" << line.text << "\" is " << line.width
                    << " px wide";
                EXPECT_FALSE(line.splitsWord)
                    << at << where(d) << ": a word is broken after \"" << line.text << "\"";
            }
        }
    }

    // What a finger presses on a phone: big enough, and apart.
    void checkTargets(const std::vector<Drawn>& list, const std::string& at) const {
        std::vector<const Drawn*> buttons;
        for (const Drawn& d : list)
            if (d.object->getComponent<engine::Button>() && !d.backdrop &&
                engine::leastTargetPixels(*d.object) > 0)
                buttons.push_back(&d);
        constexpr float kLeast = engine::TouchScreen::kTargetPoints - 0.01f;
        constexpr float kGap = engine::TouchScreen::kGapPoints - kHair;
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            const Drawn& a = *buttons[i];
            EXPECT_TRUE(a.rect.width >= kLeast && a.rect.height >= kLeast)
                << at << where(a) << " is smaller than a finger";
            for (std::size_t j = i + 1; j < buttons.size(); ++j) {
                const Drawn& b = *buttons[j];
                if (a.layer != b.layer || isAncestor(*a.object, *b.object) ||
                    isAncestor(*b.object, *a.object))
                    continue;
                const float apart = std::max(
                    std::max(b.rect.x - (a.rect.x + a.rect.width), a.rect.x - (b.rect.x + b.rect.width)),
                    std::max(b.rect.y - (a.rect.y + a.rect.height), a.rect.y - (b.rect.y + b.rect.height)));
                EXPECT_GE(apart, kGap) << at << where(a) << " and " << where(b) << " are " << apart
                                       << " px apart";
            }
        }
    }

    const testsupport::TempDir dataDir_{"layout"};
    const engine::UiFonts fonts_{engine::UiFonts::gameFiles(SCHOOLBUS_ASSETS_DIR)};
};

TEST_P(Layout, NothingOverlapsOverflowsOrLiesOutside) {
    const ScreenState& state = GetParam();
    client::Game game({SCHOOLBUS_ASSETS_DIR, dataDir_});
    ASSERT_TRUE(game.start("Splash"));
    std::ostringstream out, err;
    std::istringstream script(state.script);
    ASSERT_EQ(client::ScriptRunner(game, out, err).run(script), client::kExitOk) << err.str();

    for (const WindowShape& shape : kShapes) {
        const std::string at = std::string(state.name) + " at " + shape.name + ": ";
        engine::touchScreen().on = shape.phone && (shape.width > shape.height || state.upright);
        const std::vector<Drawn> list = drawn(shape);
        EXPECT_GT(list.size(), 1u) << at << "nothing is drawn";
        for (const Drawn& d : list) {
            const ScreenRect& r = d.rect;
            EXPECT_TRUE(r.x >= -kHair && r.y >= -kHair && r.x + r.width <= shape.width + kHair &&
                        r.y + r.height <= shape.height + kHair)
                << at << where(d) << " reaches outside the window";
            // Nor past the picture it is drawn on (a button on a panel, a label on a button).
            for (const Drawn& box : list) {
                if (box.object == d.object->parent().tryGet() && !box.backdrop) {
                    EXPECT_TRUE(holds(box.rect, r))
                        << at << where(d) << " reaches outside " << where(box);
                }
            }
        }
        for (std::size_t i = 0; i < list.size(); ++i)
            for (std::size_t j = i + 1; j < list.size(); ++j) {
                const Drawn& a = list[i];
                const Drawn& b = list[j];
                if (a.layer != b.layer || a.backdrop || b.backdrop) continue;
                if (contains(a, b) || isAncestor(*b.object, *a.object)) continue;
                EXPECT_FALSE(overlaps(a.rect, b.rect)) << at << where(a) << " overlaps " << where(b);
            }
        checkTexts(list, shape, at);
        checkTargets(list, at);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, Layout, ::testing::ValuesIn(kStates),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
