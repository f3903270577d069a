// The game's pictures, taken by the real binary in a window on a virtual display (Xvfb) with
// `--screenshot FILE --frames N`, and checked for coarse facts rather than against golden images:
// the picture is not blank, the banner strip runs along the top, and what a scene object shows is
// where it should be (found by taking the picture again with the object hidden and looking where
// the two differ). The fixture scenes of tests/render/assets are pictured always; the game's own
// scenes once they exist.
//
// Index of this file
// [SECTION] The checks and the fixture
// [SECTION] The fixture scenes
// [SECTION] The shapes
// [SECTION] The sun, the sky and smooth edges
// [SECTION] The game's own scenes

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "render/Picture.h"
#include "render/VirtualDisplay.h"
#include "support/RunGame.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace rendertest;

namespace {

// --- The checks and the fixture --------------------------------------------------------------

const fs::path kFixtures = fs::path(SCHOOLBUS_TEST_DATA) / "assets";
const fs::path kGameAssets = SCHOOLBUS_ASSETS_DIR;

constexpr Box kLowerMiddle{0.25, 0.4, 0.75, 1};

struct Shot {
    fs::path assets;
    std::string scene;   // empty: the game's opening scene
    std::string script;  // played (undrawn) before the pictured frames
    int frames = 2;
    std::string size;                // "WxH"; empty: the default 1280x720
    testsupport::Environment env{};  // more of the game's environment
};

Shot fixture(std::string scene, std::string script = "") {
    return {kFixtures, std::move(scene), std::move(script), 2, ""};
}
// The game from its opening scene.
Shot ofGame(std::string script) { return {kGameAssets, "", std::move(script), 2, ""}; }

// A shot drawn with the given $SCHOOLBUS_GRAPHICS ("plain": no shadows, unsmoothed edges).
Shot drawn(Shot s, const char* graphics) {
    s.env["SCHOOLBUS_GRAPHICS"] = graphics;
    return s;
}

::testing::AssertionResult notBlank(const Picture& p) {
    if (p.empty()) return ::testing::AssertionFailure() << "no picture";
    if (p.brightnessSpread() < 0.04 || p.distinctColours() < 12)
        return ::testing::AssertionFailure()
               << "a blank picture: brightness spread " << p.brightnessSpread() << ", "
               << p.distinctColours() << " colours";
    return ::testing::AssertionSuccess();
}

// A strip along the whole top edge that stands out from what lies below it.
::testing::AssertionResult topBanner(const Picture& p) {
    const Colour strip = p.mean({0, 0, 1, 0.045});
    const Colour below = p.mean({0, 0.12, 1, 0.2});
    const Colour leftEnd = p.mean({0, 0, 0.08, 0.045}), rightEnd = p.mean({0.92, 0, 1, 0.045});
    if (distance(strip, below) < 0.12)
        return ::testing::AssertionFailure()
               << "the top strip looks like what is below it (" << distance(strip, below) << ")";
    if (distance(leftEnd, strip) > 0.12 || distance(rightEnd, strip) > 0.12)
        return ::testing::AssertionFailure()
               << "the top strip does not run the whole width (ends " << distance(leftEnd, strip)
               << ", " << distance(rightEnd, strip) << ")";
    return ::testing::AssertionSuccess();
}

// What hiding an object took away: enough of the picture, and mostly inside `where`.
::testing::AssertionResult shownIn(const Change& c, Box where, double minShare) {
    if (c.share < minShare)
        return ::testing::AssertionFailure()
               << "only " << c.share * 100 << " % of the picture changed";
    const double inside = c.insideShare(where);
    if (inside < 0.85)
        return ::testing::AssertionFailure()
               << "only " << inside * 100 << " % of the change lies where expected; "
               << "it spans x " << c.bounds.left << ".." << c.bounds.right << ", y " << c.bounds.top
               << ".." << c.bounds.bottom;
    return ::testing::AssertionSuccess();
}

class Screenshots : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display_ = new VirtualDisplay(); }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }
    void SetUp() override {
        if (!display_->running()) GTEST_SKIP() << "no virtual display: " << display_->error();
    }

    // The environment of a run on the virtual display: silent, on the software rasteriser, and
    // without leak reports (the system's GL and D-Bus libraries keep a few blocks to the end).
    testsupport::Environment displayEnv() const {
        return {{"DISPLAY", display_->display()},  {"WAYLAND_DISPLAY", std::nullopt},
                {"SDL_VIDEODRIVER", std::nullopt}, {"SDL_AUDIODRIVER", "dummy"},
                {"LIBGL_ALWAYS_SOFTWARE", "1"},    {"ASAN_OPTIONS", "detect_leaks=0"}};
    }

    static testsupport::GameRun game(const std::vector<std::string>& args,
                                     const testsupport::Environment& env) {
        return testsupport::runGame(args, "", env);
    }

    // The picture of a shot, on a data folder of its own so that every shot starts alike.
    Picture take(const Shot& s, const std::string& name) {
        const fs::path script = scratch_ / (name + ".script"), png = scratch_ / (name + ".png");
        std::ofstream(script) << s.script;
        std::vector<std::string> args{
            "--assets",     s.assets.string(), "--data-dir", (scratch_ / ("data-" + name)).string(),
            "--script",     script.string(),   "--frames",   std::to_string(s.frames),
            "--screenshot", png.string()};
        if (!s.scene.empty()) args.insert(args.end(), {"--scene", s.scene});
        if (!s.size.empty()) args.insert(args.end(), {"--window-size", s.size});
        testsupport::Environment env = displayEnv();
        for (const auto& [key, value] : s.env) env[key] = value;
        const testsupport::GameRun o = game(args, env);
        EXPECT_EQ(o.status, 0) << name << ": " << o.err;
        return Picture::load(png);
    }

    // The change that hiding the object at `path` (after the shot's own script) makes.
    Change hiding(Shot s, const std::string& path, const std::string& name) {
        s.script += "frames 1\n";  // the scene started, its cameras placed
        const Picture shown = take(s, name + "-shown");
        s.script += "setactive " + path + " false\n";
        const Picture hidden = take(s, name + "-hidden");
        EXPECT_EQ(shown.width, hidden.width);
        return changeBetween(shown, hidden);
    }

    static VirtualDisplay* display_;
    const testsupport::TempDir scratch_{"shots"};
};

VirtualDisplay* Screenshots::display_ = nullptr;

// --- The fixture scenes ----------------------------------------------------------------------

struct Placement {
    const char* name;
    const char* scene;
    const char* hide;
    Box where;
    double minShare;
};

const Placement kPlacements[] = {
    {"the play button in the middle", "Menu", "Menu/Play", {0.3, 0.35, 0.7, 0.75}, 0.02},
    {"the banner along the top", "Menu", "Banner/Strip", {0, 0, 1, 0.12}, 0.05},
    {"the bus in the lower middle", "Street", "Bus", kLowerMiddle, 0.05},
    {"the minimap in the top-right corner", "Street", "Hud/Map", {0.7, 0.05, 1, 0.5}, 0.02},
    {"the driving controls along the bottom", "Street", "Controls", {0, 0.6, 1, 1}, 0.02},
};

TEST_F(Screenshots, WhatEachObjectShowsIsWhereItBelongs) {
    for (const Placement& p : kPlacements) {
        SCOPED_TRACE(p.name);
        EXPECT_TRUE(shownIn(hiding(fixture(p.scene), p.hide, p.scene), p.where, p.minShare));
    }
}

TEST_F(Screenshots, TheFixturePicturesAreNotBlankAndHaveTheBannerOnTop) {
    for (const char* scene : {"Menu", "Street"}) {
        SCOPED_TRACE(scene);
        const Picture p = take(fixture(scene), scene);
        EXPECT_EQ(p.width, 1280);
        EXPECT_EQ(p.height, 720);
        EXPECT_TRUE(notBlank(p));
        EXPECT_TRUE(topBanner(p));
    }
}

TEST_F(Screenshots, TheMenuLayoutHoldsAtAnyWindowSize) {
    for (const char* size : {"1920x1080", "800x600", "640x960"}) {
        SCOPED_TRACE(size);
        Shot shot = fixture("Menu");
        shot.size = size;
        const Picture p = take(shot, "menu");
        EXPECT_EQ(std::to_string(p.width) + "x" + std::to_string(p.height), size);
        EXPECT_TRUE(notBlank(p));
        EXPECT_TRUE(topBanner(p));
        const Change play = hiding(shot, "Menu/Play", "play");
        EXPECT_TRUE(shownIn(play, {0.2, 0.3, 0.8, 0.8}, 0.01));
        EXPECT_NEAR((play.bounds.left + play.bounds.right) / 2, 0.5, 0.02)
            << "the play button stays centred";
    }
}

TEST_F(Screenshots, TheNthFrameIsPicturedAndRunsRepeatAlike) {
    Shot driving = fixture("Street", "drive 1 0\n");
    driving.frames = 90;
    const Picture later = take(driving, "later");
    const Picture again = take(driving, "again");
    Shot first = driving;
    first.frames = 1;
    const Picture start = take(first, "first");
    EXPECT_EQ(changeBetween(later, again).share, 0)
        << "a fixed frame time makes every run the same";
    EXPECT_GT(changeBetween(start, later).share, 0.05) << "90 frames of driving move the view on";
}

TEST_F(Screenshots, AScriptPlayedInTheWindowIsShownFrameByFrameAndEndsTheRun) {
    const std::pair<const char*, int> cases[] = {{"frames 30\nassert-scene Menu\n", 0},
                                                 {"frames 30\nassert-scene Street\n", 1}};
    for (const auto& [script, status] : cases) {
        SCOPED_TRACE(script);
        const fs::path file = scratch_ / "watched.script", stats = scratch_ / "stats.json";
        std::ofstream(file) << script;
        const testsupport::GameRun o =
            game({"--assets", kFixtures.string(), "--data-dir", (scratch_ / "data").string(),
                  "--scene", "Menu", "--script", file.string(), "--frame-stats", stats.string()},
                 displayEnv());
        EXPECT_EQ(o.status, status) << o.err;
        EXPECT_EQ(nlohmann::json::parse(slurp(stats))["frames"], 30)
            << "each frame the script ran was shown";
    }
}

TEST_F(Screenshots, WithoutADisplayTheClientSaysSoAndSuggestsHeadless) {
    const testsupport::GameRun o = game({"--assets", kFixtures.string(), "--data-dir",
                                         (scratch_ / "data").string(), "--scene", "Menu"},
                                        {{"DISPLAY", std::nullopt},
                                         {"WAYLAND_DISPLAY", std::nullopt},
                                         {"SDL_VIDEODRIVER", std::nullopt},
                                         {"ASAN_OPTIONS", "detect_leaks=0"}});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("no display could be opened"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("--headless"), std::string::npos) << o.err;
}

TEST_F(Screenshots, BadPictureOptionsAreRefused) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--frames", "0"}, "--frames takes a number of frames above 0"},
        {{"--frames", "two"}, "--frames takes a number of frames above 0"},
        {{"--window-size", "100x100"}, "--window-size takes WIDTHxHEIGHT"},
        {{"--window-size", "1280"}, "--window-size takes WIDTHxHEIGHT"},
        {{"--screenshot"}, "--screenshot needs a value"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args.front());
        const testsupport::GameRun o = game(args, displayEnv());
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.err.find(message), std::string::npos) << o.err;
    }
}

// --- The shapes ------------------------------------------------------------------------------

// Where the Shapes fixture's objects lie in its picture.
constexpr Box kBuildingStoreys{0.18, 0.05, 0.32, 0.3}, kBuildingShopFront{0.19, 0.38, 0.32, 0.45};
constexpr Box kLamp{0.43, 0.43, 0.46, 0.48};
constexpr Box kCrateLeftSide{0.66, 0.46, 0.69, 0.52}, kCrateRightSide{0.72, 0.46, 0.725, 0.52};
constexpr Box kBigBallInside{0.69, 0.3, 0.75, 0.38};

TEST_F(Screenshots, ABuildingShowsWindowsAndAShopFrontWhereABoxShowsWall) {
    const Picture building = take(fixture("Shapes"), "building");
    const Picture box = take(fixture("Shapes", "set Building MeshRenderer.shape box\n"), "box");
    const double wall = brightness(box.mean(kBuildingStoreys));
    auto dark = [&](Colour c) { return brightness(c) < 0.6 * wall; };
    // Windows of 1.4 x 1.6 m in every 3 x 3 m of wall.
    EXPECT_GT(building.shareWhere(kBuildingStoreys, dark), 0.12);
    EXPECT_LT(building.shareWhere(kBuildingStoreys, dark), 0.45);
    EXPECT_GT(building.shareWhere(kBuildingShopFront, dark), 0.35) << "the shop windows";
    EXPECT_LT(box.shareWhere(kBuildingStoreys, dark) + box.shareWhere(kBuildingShopFront, dark),
              0.01);
}

TEST_F(Screenshots, ASchoolAndAShopEachHaveAFrontOfTheirOwn) {
    const Picture building = take(fixture("Shapes"), "town-building");
    const Picture box = take(fixture("Shapes", "set Building MeshRenderer.shape box\n"), "plain-box");
    const Picture school =
        take(fixture("Shapes", "set Building MeshRenderer.shape school\n"), "school");
    const Picture shop = take(fixture("Shapes", "set Building MeshRenderer.shape shop\n"), "shop");
    const double wall = brightness(box.mean(kBuildingStoreys));
    auto dark = [&](Colour c) { return brightness(c) < 0.6 * wall; };
    EXPECT_GT(school.shareWhere(kBuildingStoreys, dark), 0.12) << "the classroom windows";
    EXPECT_GT(changeBetween(school, building).insideShare(kBuildingStoreys), 0)
        << "in a rhythm of the school's own";
    EXPECT_GT(shop.shareWhere(kBuildingShopFront, dark), 0.5) << "glazed across its front";
    EXPECT_LT(shop.shareWhere(kBuildingStoreys, dark), 0.01) << "under a blank fascia";
}

TEST_F(Screenshots, ACrossingIsStripesWithTheRoadBetween) {
    const Change crossing = hiding(fixture("Shapes"), "Crossing", "crossing");
    EXPECT_NEAR(crossing.fill(), 0.5, 0.15) << "stripes as wide as the gaps";
    const Picture p = take(fixture("Shapes"), "stripes");
    // Along a row through the middle of the crossing: white, road, white, ...
    const double y = (crossing.bounds.top + crossing.bounds.bottom) / 2;
    int stripes = 0;
    bool white = false;
    for (double x = crossing.bounds.left; x < crossing.bounds.right; x += 0.5 / p.width) {
        const bool now = brightness(p.mean({x, y, x + 1.0 / p.width, y + 1.0 / p.height})) > 0.8;
        stripes += now && !white ? 1 : 0;
        white = now;
    }
    EXPECT_GE(stripes, 7) << "a crossing 8 m wide has a stripe every metre";
    EXPECT_LE(stripes, 9);
}

TEST_F(Screenshots, AShadowDarkensTheRoadMostUnderItsMiddle) {
    const Picture shown = take(fixture("Shapes"), "shadow-shown");
    const Picture hidden =
        take(fixture("Shapes", "setactive Ball/Shadow false\n"), "shadow-hidden");
    const Change shadow = changeBetween(shown, hidden);
    ASSERT_GT(shadow.share, 0.0005);
    const Box b = shadow.bounds;
    const double midY = (b.top + b.bottom) / 2, w = b.right - b.left;
    auto darkening = [&](double x) {
        const Box at{x - 0.03 * w, midY - 0.002, x + 0.03 * w, midY + 0.002};
        return brightness(shown.mean(at)) / brightness(hidden.mean(at));
    };
    const double middle = darkening(b.left + 0.5 * w), nearEdge = darkening(b.left + 0.12 * w);
    EXPECT_LT(middle, 0.75) << "dark under the middle";
    EXPECT_GT(nearEdge, middle + 0.1) << "and fading towards the edge";
}

TEST_F(Screenshots, AnUnlitShapeShowsItsOwnColourAndALitOneIsShaded) {
    const Colour lampColour{1, 0.3, 0.1};
    const Picture unlit = take(fixture("Shapes"), "unlit");
    const Picture lit = take(fixture("Shapes", "set Lamp MeshRenderer.lit true\n"), "lit");
    EXPECT_LT(distance(unlit.mean(kLamp), lampColour), 0.05);
    EXPECT_GT(distance(lit.mean(kLamp), lampColour), 0.15);
}

TEST_F(Screenshots, AWedgeSeenSideOnIsATriangleTallAtItsBack) {
    // Drawn plain: hiding it would take its shadow on the ground away too.
    const Change wedge = hiding(drawn(fixture("Shapes"), "plain"), "Wedge", "wedge");
    const Change box = hiding(drawn(fixture("Shapes", "set Wedge MeshRenderer.shape box\n"), "plain"),
                              "Wedge", "wedge-box");
    EXPECT_NEAR(wedge.fill(), 0.5, 0.12);
    EXPECT_GT(box.fill(), 0.85);
    // Turned a quarter to the right, its back (-z, full height) is on the left.
    const Box b = wedge.bounds;
    const double quarter = (b.right - b.left) / 4;
    const double left = wedge.insideShare({b.left, 0, b.left + quarter, 1}),
                 right = wedge.insideShare({b.right - quarter, 0, b.right, 1});
    EXPECT_GT(left, 2 * right);
}

TEST_F(Screenshots, ShadingShowsForm) {
    const Picture p = take(fixture("Shapes"), "form");
    EXPECT_GT(distance(p.mean(kCrateLeftSide), p.mean(kCrateRightSide)), 0.03)
        << "two sides of a box turned to the eye read apart";
    EXPECT_GT(brightness(p.mean(kBigBallInside)), 0.1);
    EXPECT_LT(p.largestStep(kBigBallInside), 0.025) << "a ball is shaded smoothly, facets unseen";
}

// --- The sun, the sky and smooth edges ------------------------------------------------------

TEST_F(Screenshots, TheSunCastsAShadowAwayFromItOnlyWithShadowsOn) {
    // The sun stands to the north-east, ahead of the camera and to its right: the building's
    // shadow falls across the grass to its left.
    const Change shadows = hiding(drawn(fixture("Shapes"), "shadows"), "Building", "bld-shadows");
    const Change plain = hiding(drawn(fixture("Shapes"), "plain"), "Building", "bld-plain");
    EXPECT_LT(shadows.bounds.left, plain.bounds.left - 0.05) << "its shadow went with it";
    const Box grass{0.01, 0.47, 0.1, 0.5};  // left of the building, in its shadow
    const Picture lit = take(drawn(fixture("Shapes"), "plain"), "grass-plain");
    const Picture shaded = take(drawn(fixture("Shapes"), "shadows"), "grass-shadows");
    EXPECT_LT(brightness(shaded.mean(grass)), 0.8 * brightness(lit.mean(grass)));
}

TEST_F(Screenshots, AShadowLeavesWithWhatCastItAfterItHadStoodStill) {
    // Standing still for half a second, the building is in the map kept of what stands still;
    // hidden then, its shadow goes at once, as if it had never been there.
    Shot stood = drawn(fixture("Shapes", "frames 40\nsetactive Building false\n"), "shadows");
    stood.frames = 42;
    Shot never = drawn(fixture("Shapes", "setactive Building false\n"), "shadows");
    never.frames = 42;
    Shot kept = drawn(fixture("Shapes", "frames 40\n"), "shadows");
    kept.frames = 42;
    const Picture without = take(never, "never-stood");
    EXPECT_EQ(changeBetween(take(stood, "stood-then-hidden"), without).share, 0);
    EXPECT_GT(changeBetween(take(kept, "stood-and-kept"), without).share, 0.01)
        << "while it stays, so do it and its shadow";
}

TEST_F(Screenshots, LitFacesShowNoAcneAndTheMenuIsDrawnAlikeWithOrWithoutSmoothing) {
    const Picture p = take(drawn(fixture("Shapes"), "full"), "acne");
    EXPECT_LT(p.largestStep(kCrateLeftSide), 0.02) << "a flat lit face is one shade";
    EXPECT_LT(p.largestStep(kBigBallInside), 0.025) << "a ball does not shadow itself in rings";
    // The UI is drawn after the 3D view is smoothed: its text keeps the font's pixels.
    const Picture full = take(drawn(fixture("Menu"), "full"), "menu-full");
    const Picture plain = take(drawn(fixture("Menu"), "plain"), "menu-plain");
    EXPECT_EQ(changeBetween(full, plain).share, 0);
}

TEST_F(Screenshots, EdgesAreSmoothedUnlessDrawnPlain) {
    // No shadows either way: what differs is the smoothing alone.
    const Picture plain = take(drawn(fixture("Shapes"), "plain"), "edges-plain");
    const Picture smooth = take(drawn(fixture("Shapes"), "smooth"), "edges-smooth");
    const Change blended = changeBetween(plain, smooth);
    EXPECT_GT(blended.share, 0.002) << "the shapes' edges blend into what lies behind";
    EXPECT_LT(blended.share, 0.05) << "and nothing but the edges changes";
    const Box roadMiddle{0.45, 0.75, 0.55, 0.9};
    EXPECT_EQ(blended.insideShare(roadMiddle), 0) << "a flat face keeps its colour";
}

TEST_F(Screenshots, TheScenesLightingChoosesTheSkyTheWindowsAndTheLights) {
    const Picture dusk = take(fixture("Dusk"), "dusk");
    const Picture day = take(fixture("Shapes"), "day");
    const Colour zenith{0.1, 0.14, 0.32};
    const Box top{0.3, 0.07, 0.7, 0.1};
    EXPECT_LT(distance(dusk.mean(top), zenith), distance(day.mean(top), zenith))
        << "the dusk sky is the scene's";
    const Picture off = take(fixture("Dusk", "set Sky Lighting.lightsOn false\n"), "dusk-off");
    const Change lights = changeBetween(dusk, off);
    EXPECT_GT(lights.share, 0.005) << "the lamp's halo and its pool on the road";
    EXPECT_TRUE(lights.insideShare({0.3, 0.35, 0.6, 0.75}) > 0.85)
        << "about the lamp; spans x " << lights.bounds.left << ".." << lights.bounds.right
        << ", y " << lights.bounds.top << ".." << lights.bounds.bottom;
    const Picture dark = take(fixture("Dusk", "set Sky Lighting.windowLights 0\n"), "dusk-dark");
    EXPECT_GT(brightness(dusk.mean(kBuildingStoreys)), brightness(dark.mean(kBuildingStoreys)) * 1.3);
}

TEST_F(Screenshots, CloudsDriftWithTheWind) {
    Shot still = fixture("Dusk", "set Sky Lighting.cloudCover 0.6\nset Sky Lighting.wind [40, 0, 0]\n");
    const Picture early = take(still, "clouds-early");
    still.frames = 120;
    const Picture later = take(still, "clouds-later");
    const Box sky{0, 0, 1, 0.33};  // down to the horizon
    const Change drift = changeBetween(early, later);
    EXPECT_GT(drift.insideShare(sky), 0.9) << "only the sky changes under a still camera";
    EXPECT_GT(drift.share, 0.01);
}

// --- The game's own scenes -------------------------------------------------------------------

// From the splash to the main menu, with its play button shown (3 s after the menu starts).
const std::string kToMenu = "until-scene MainMenu 60\nrun 4\n";

// Level 1 after its instruction panel. Closing the panel asks for a full-screen ad; with none to
// show, the level itself is on screen, with its banner.
Shot levelOneDriving() {
    Shot level = ofGame(kToMenu +
                        "prefs set Level 1\n"
                        "load MainScene\n"
                        "until-active *GameManager:GameManager.instructionPanel 60\n"
                        "call *GameManager GameManager.closeInstructionPanel\n"
                        "run 1\n");
    level.env = {{"SCHOOLBUS_AD_FILL", "interstitial=never,cached=never,video=never"}};
    return level;
}

TEST_F(Screenshots, TheMainMenu) {
    const Shot menu = ofGame(kToMenu);
    const Picture p = take(menu, "menu");
    EXPECT_TRUE(notBlank(p));
    EXPECT_TRUE(topBanner(p));
    const Change play = hiding(menu, "*MainMenu:MainMenu.playButton", "play");
    EXPECT_GT(play.share, 0.01) << "the play button stands out from the background";
    EXPECT_LT(play.bounds.right - play.bounds.left, 0.6)
        << "and is a button, not the whole picture";
    EXPECT_LT(play.bounds.bottom - play.bounds.top, 0.5);
}

TEST_F(Screenshots, TheLevelSelection) {
    const Picture p = take(
        ofGame(kToMenu + "load LevelSelector\nuntil-scene LevelSelector 10\nrun 1\n"), "levels");
    EXPECT_TRUE(notBlank(p));
    EXPECT_TRUE(topBanner(p));
}

TEST_F(Screenshots, TheGarage) {
    const Picture p = take(ofGame(kToMenu + "load Inapp\nuntil-scene Inapp 10\nrun 1\n"), "garage");
    EXPECT_TRUE(notBlank(p));
    EXPECT_TRUE(topBanner(p));
}

TEST_F(Screenshots, TheGameAtLevelOneShowsTheBusInTheLowerMiddle) {
    Shot level = levelOneDriving();
    const Picture p = take(level, "level");
    EXPECT_TRUE(notBlank(p));
    EXPECT_TRUE(topBanner(p));
    // Drawn plain: hiding the bus would take its shadow away too.
    EXPECT_TRUE(shownIn(hiding(drawn(level, "plain"), "bus", "bus"), kLowerMiddle, 0.02));
}

TEST_F(Screenshots, TheGuidanceArrowFloatsOverTheBus) {
    Shot level = levelOneDriving();
    const Picture shown = take(level, "arrow-shown");
    // The guidance shows the arrow itself whenever it has an objective: its parts are hidden.
    for (const char* part : {"Shaft", "LeftArm", "RightArm"})
        level.script += std::string("setactive GuidanceArrow/") + part + " false\n";
    const Picture hidden = take(level, "arrow-hidden");
    ASSERT_EQ(shown.width, hidden.width);
    EXPECT_TRUE(shownIn(changeBetween(shown, hidden), {0.35, 0.12, 0.65, 0.5}, 0.003));
}

}  // namespace
