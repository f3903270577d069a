// The house ad networks on their own: fill settings and their timing, the cached network's own
// start, banners where they stand, full-screen ads and their close button, the opening
// notification from a thread of the network's own, one full-screen ad at a time, and the
// rewarded video's result.

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "platform/ads/HouseAdsFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "support/RowName.h"

namespace {

using engine::AdFill;
using engine::HouseAdSettings;
using engine::Ref;
using engine::SceneObject;
using housetest::HouseAdTest;

// --- Fill settings
// --------------------------------------------------------------------------------

class AdFillSettings : public testsupport::EngineTest {};

TEST_F(AdFillSettings, ReadAsATesterWritesThem) {
    // A default fill means the ad is there as soon as it is asked for, which is why an empty
    // HouseAdSettings equals "always".
    const AdFill always{};
    const AdFill never{.kind = AdFill::Never};
    const AdFill twoSeconds{.kind = AdFill::AfterSeconds, .seconds = 2};
    struct Case {
        const char* name;
        const char* text;
        // The values are positional: banner, interstitial, video, cached, then the cap as seconds
        // before the first ad and seconds between ads. So "first:60,cap:120" ends in {60, 120}.
        HouseAdSettings want;
    };
    // Items apply from left to right. In "never, video=after:2,banner=always" the first item sets
    // all four kinds to never, the next two overwrite video and banner, and interstitial and
    // cached stay at never. A fill without a kind also clears a cap set before it, so a cap has to
    // come after it.
    const Case cases[] = {
        {"Always", "always", {}},
        {"Never", "never", {never, never, never, never, {}}},
        {"Seconds", "after:2", {twoSeconds, twoSeconds, twoSeconds, twoSeconds, {}}},
        {"SecondsWithUnit",
         "video=after:1.5s",
         {always, always, {.kind = AdFill::AfterSeconds, .seconds = 1.5}, always, {}}},
        {"Frames",
         "cached=after:90f",
         {always, always, always, {.kind = AdFill::AfterFrames, .frames = 90}, {}}},
        {"ZeroFrames", "banner=after:0f", {{.kind = AdFill::AfterFrames}, always, always, always, {}}},
        {"OneKind", "interstitial=never", {always, never, always, always, {}}},
        {"LaterItemsWin", "never, video=after:2,banner=always", {always, never, twoSeconds, never, {}}},
        {"Cap", "first:60,cap:120", {always, always, always, always, {60, 120}}},
        {"CapWithUnitAndAFill", "interstitial=never,cap:90s", {always, never, always, always, {0, 90}}},
        {"AFillForAllLiftsTheCap", "first:60,cap:120,always", {}},
        {"ACapAfterAFillForAll", "never,first:30", {never, never, never, never, {30, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HouseAdSettings s;
        // No value means success; a problem would come back as text.
        EXPECT_EQ(engine::applyAdFill(s, c.text), std::nullopt);
        EXPECT_EQ(s, c.want);
    }
}

// Settings change as a whole or not at all: in "interstitial=never,video=soon" the first item is
// valid, yet it must not be applied because the second fails.
TEST_F(AdFillSettings, AMalformedOneSaysWhyAndChangesNothing) {
    struct Case {
        const char* name;
        const char* text;
        const char* problem;
    };
    // The problem quotes only the part that failed, such as 'soon' for "video=soon". Seconds may
    // have a fraction but frames may not, so "after:1.5f" fails where "after:1.5s" passes, and a
    // cap takes no frames at all. A trailing comma counts as one more, empty item.
    const Case cases[] = {
        {"Empty", "", "'' is not a fill"},
        {"Unknown", "sometimes", "'sometimes' is not a fill"},
        {"NoAmount", "after:", "'after:' is not a fill"},
        {"Negative", "after:-1", "'after:-1' is not a fill"},
        {"NotANumber", "after:nan", "'after:nan' is not a fill"},
        {"PartOfAFrame", "after:1.5f", "'after:1.5f' is not a fill"},
        {"UnknownKind", "popup=never", "'popup' is not a kind of ad"},
        {"EmptyItem", "never,", "'' is not a fill"},
        {"OneBadItemOfTwo", "interstitial=never,video=soon", "'soon' is not a fill"},
        {"CapWithoutSeconds", "cap:", "'cap:' is not a cap"},
        {"NegativeFirst", "first:-60", "'first:-60' is not a cap"},
        {"CapInFrames", "always,cap:90f", "'cap:90f' is not a cap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HouseAdSettings s;
        // A value that differs from the default, so that a parser resetting the settings on
        // failure would be caught as well as one applying half of them.
        s.banner = {.kind = AdFill::AfterFrames, .frames = 7};
        const HouseAdSettings before = s;
        const std::optional<std::string> problem = engine::applyAdFill(s, c.text);
        // An assertion rather than an expectation, because the next line reads the text inside.
        ASSERT_TRUE(problem);
        EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
        EXPECT_EQ(s, before);
    }
}

TEST_F(AdFillSettings, TheEnvironmentVariableIsReadAndAMalformedValueIgnoredWithOneWarning) {
    // A null pointer is what std::getenv gives for an unset variable; it yields the defaults
    // without a warning.
    EXPECT_EQ(engine::adFillFromEnvironment(nullptr), HouseAdSettings{});
    EXPECT_EQ(engine::adFillFromEnvironment(""), HouseAdSettings{});
    EXPECT_EQ(engine::adFillFromEnvironment("interstitial=never").interstitial.kind, AdFill::Never);
    // Shows that valid input logs nothing, and makes the single line counted below belong to the
    // malformed value alone.
    EXPECT_TRUE(engine::log().lines().empty());

    // The valid "video=never" is dropped along with the bad item, so the result is the plain
    // defaults.
    EXPECT_EQ(engine::adFillFromEnvironment("video=never,cached=later"), HouseAdSettings{});
    ASSERT_EQ(engine::log().lines().size(), 1u);
    EXPECT_EQ(engine::log().lines()[0].level, engine::LogLevel::Warning);
    EXPECT_NE(engine::log().lines()[0].text.find("SCHOOLBUS_AD_FILL: 'later' is not a fill"),
              std::string::npos);
}

// --- When ads arrive
// ------------------------------------------------------------------------------

// One kind of ad, asked for and then asked whether it is there, through the interfaces.
struct Probe {
    // Kept apart from the question below, so that a test can ask before the request, straight
    // after it, and again some frames later.
    std::function<void()> request;
    std::function<bool()> ready;
};

// The returned functions hold their own copy of the ad or network pointer, so the ad lives as long
// as the probe. A banner counts as ready when it is visible, not merely loaded. Any kind not named
// in the branches gets the cached interstitial.
Probe probeOf(const std::string& kind, const engine::HouseAds& ads) {
    if (kind == "banner") {
        auto banner = ads.bannerInterstitial->createBanner({.adUnitId = "unit/1"});
        return {[banner] { banner->load(); }, [banner] { return banner->isVisible(); }};
    }
    if (kind == "interstitial") {
        auto ad = ads.bannerInterstitial->createInterstitial("unit/2");
        return {[ad] { ad->load(); }, [ad] { return ad->isLoaded(); }};
    }
    if (kind == "video") {
        auto video = ads.video;
        return {[video] { video->initialize("1234567"); }, [video] { return video->isReady(); }};
    }
    auto cached = ads.cachedInterstitial;
    return {[cached] { cached->cacheInterstitial("Default"); },
            [cached] { return cached->hasInterstitial("Default"); }};
}

// Frame counts are for 60 frames a second: a fill of 0.5 s is still missing after 29 frames and
// there after 30.
struct FillCase {
    const char* name;
    const char* fill;
    int notYetAfter;  // frames after the request at which the ad is still missing; -1: none
    int readyAfter;   // frames after the request at which it is there; -1: never
};
// GoogleTest finds this by argument lookup and prints the row's name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class Fill : public HouseAdTest, public ::testing::WithParamInterface<FillCase> {};

// Real frame time counts, so an ad arrives while the game stands still at time scale 0.
TEST_P(Fill, EachKindOfAdArrivesWhenItsSettingSays) {
    const FillCase& c = GetParam();
    for (const char* kind : {"banner", "interstitial", "video", "cached"}) {
        SCOPED_TRACE(kind);
        // Builds a setting such as "video=after:0.5", so only the kind under test is delayed and
        // the others keep their default.
        const engine::HouseAds& a = install(fill((std::string(kind) + "=" + c.fill).c_str()));
        frames(1);  // the cached network starts with the first frame
        // Stopped only after the first frame has run, and set back to 1 at the end of the round,
        // so each kind starts under the same conditions.
        w.setTimeScale(0);
        Probe probe = probeOf(kind, a);
        // Holds for "always" too: that fill answers a request at once but does not replace one.
        EXPECT_FALSE(probe.ready()) << "nothing before the request";
        probe.request();
        if (c.notYetAfter >= 0) {
            frames(c.notYetAfter);
            EXPECT_FALSE(probe.ready()) << "after " << c.notYetAfter << " frames";
        }
        if (c.readyAfter >= 0) {
            // Both counts start at the request, so the frames already run are taken off: 30 - 29
            // leaves one frame for the half second. With -1 as the first count nothing has run,
            // and max() keeps the subtraction from adding a frame.
            frames(c.readyAfter - std::max(c.notYetAfter, 0));
            EXPECT_TRUE(probe.ready()) << "after " << c.readyAfter << " frames";
        }
        w.setTimeScale(1);
    }
}

// "Always" is checked with no frame in between, as its ready count is 0. "Never" can only be
// checked for a while: 600 frames are 10 s.
INSTANTIATE_TEST_SUITE_P(Settings, Fill,
                         ::testing::Values(FillCase{"Always", "always", -1, 0},
                                           FillCase{"Never", "never", 600, -1},
                                           FillCase{"HalfASecond", "after:0.5", 29, 30},
                                           FillCase{"TenFrames", "after:10f", 9, 10}),
                         testsupport::RowName());

// --- The cached network's own start
// ---------------------------------------------------------------

TEST_F(HouseAdTest, TheCachedNetworkIgnoresCachingAndShowingUntilItHasStartedWithTheFirstFrame) {
    // No frame has run since the networks were installed, so the cached network has not started
    // yet.
    engine::HouseAds& a = install();
    engine::CachedInterstitialNetwork& cached = *a.cachedInterstitial;
    cached.cacheInterstitial("Default");
    frames(1);
    EXPECT_FALSE(cached.hasInterstitial("Default")) << "the early request was dropped";
    // The network is running by now but holds nothing for this location, so the call is recorded
    // as ignored and puts no panel up.
    cached.showInterstitial("Default");
    EXPECT_FALSE(overlay("Panels/CachedInterstitial"));

    cached.cacheInterstitial("Default");
    EXPECT_TRUE(cached.hasInterstitial("Default"));
    EXPECT_FALSE(cached.hasInterstitial("Home Screen")) << "never cached there";
    // Locations are separate: the ad cached for "Default" must not be used for another one.
    cached.showInterstitial("Home Screen");
    cached.showInterstitial("Default");
    EXPECT_TRUE(overlay("Panels/CachedInterstitial"));
    EXPECT_TRUE(cached.hasInterstitial("Default")) << "the network refills a location it showed";

    // Every request and show is listed in call order, the ignored ones included, while
    // hasInterstitial() leaves no entry. The last line is the refill that the network asks for
    // itself after a show.
    const std::vector<std::string> want = {
        "ignored request cached Default",
        "ignored show cached Default",
        "request cached Default",
        "ignored show cached Home Screen",
        "show cached Default",
        "request cached Default (by the network)",
    };
    EXPECT_EQ(history(), want);
}

// --- Banners
// --------------------------------------------------------------------------------------

struct BannerCase {
    const char* name;
    engine::BannerRequest request;
    // The size the layout is computed for; no real window is opened or resized.
    int windowW, windowH;
    engine::ScreenRect rect;  // where it stands, in window pixels
};
void PrintTo(const BannerCase& c, std::ostream* os) { *os << c.name; }

class BannerPlace : public HouseAdTest, public ::testing::WithParamInterface<BannerCase> {};

TEST_P(BannerPlace, StandsWhereItsRequestSaysAndShowsOnlyWhileLoadedAndNotHidden) {
    const BannerCase& c = GetParam();
    engine::HouseAds& a = install();
    // The overlay object exists as soon as the banner is created, inactive and numbered from 1, so
    // it can be looked up before anything is loaded.
    std::shared_ptr<engine::BannerView> banner = a.bannerInterstitial->createBanner(c.request);
    const Ref<SceneObject> ui = overlay("Banners/Banner1");
    ASSERT_TRUE(ui);
    EXPECT_FALSE(ui->activeSelf()) << "not loaded yet";

    banner->load();
    frames(1);
    EXPECT_TRUE(ui->activeInHierarchy());
    // The rectangle depends only on the request and the window size passed in, so one banner can
    // be measured for any window.
    EXPECT_EQ(engine::screenRect(*ui, c.windowW, c.windowH), c.rect);
    // Hiding and showing take effect at once, without a frame. The frame run in between checks
    // that the per-frame update does not bring a hidden banner back, and show() needs no second
    // load.
    banner->hide();
    EXPECT_FALSE(ui->activeSelf());
    frames(1);
    EXPECT_FALSE(ui->activeSelf()) << "stays hidden";
    banner->show();
    EXPECT_TRUE(ui->activeSelf());
}

// Sizes are given for a 1280 x 720 window and scale with it. At 1920 x 1080 the factor is 1.5, so
// the smart banner's height of 50 becomes 75. At 640 x 360 it is 0.5: 280 x 250 becomes 140 x 125,
// and the top edge lies at 360 - 125 = 235. A smart banner takes the full width.
INSTANTIATE_TEST_SUITE_P(
    Requests, BannerPlace,
    ::testing::Values(
        BannerCase{"SmartAtTheTop", {.adUnitId = "u/1"}, 1280, 720, {0, 0, 1280, 50}},
        BannerCase{
            "SmartAtTheTopOfALargerWindow", {.adUnitId = "u/1"}, 1920, 1080, {0, 0, 1920, 75}},
        BannerCase{"SmartAtTheBottom",
                   {.adUnitId = "u/1", .position = engine::AdPosition::Bottom},
                   1280,
                   720,
                   {0, 670, 1280, 50}},
        BannerCase{"FixedAtTheBottomLeft",
                   {.adUnitId = "u/2",
                    .size = engine::BannerSize::Custom,
                    .width = 280,
                    .height = 250,
                    .position = engine::AdPosition::BottomLeft},
                   1280,
                   720,
                   {0, 470, 280, 250}},
        BannerCase{"FixedAtTheBottomLeftOfASmallerWindow",
                   {.adUnitId = "u/2",
                    .size = engine::BannerSize::Custom,
                    .width = 280,
                    .height = 250,
                    .position = engine::AdPosition::BottomLeft},
                   640,
                   360,
                   {0, 235, 140, 125}}),
    testsupport::RowName());

TEST_F(HouseAdTest, ABannerThatNeverFillsNeverAppearsEvenWhenShown) {
    engine::HouseAds& a = install(fill("banner=never"));
    std::shared_ptr<engine::BannerView> banner = a.bannerInterstitial->createBanner({});
    banner->load();
    // Asking for it to be shown does not stand in for a fill: visibility needs both, and two
    // seconds of frames change nothing.
    banner->show();
    frames(120);
    EXPECT_FALSE(banner->isLoaded());
    EXPECT_FALSE(overlay("Banners/Banner1")->activeSelf());
}

// --- Full-screen ads
// ------------------------------------------------------------------------------

struct PanelCase {
    const char* name;
    const char* panel;  // its object under HouseAds/Panels
    float closeAfter;   // seconds
    // Brings the ad up through the public interface of its own network, with whatever request that
    // network needs before a show.
    std::function<void(engine::HouseAds&)> show;
};
void PrintTo(const PanelCase& c, std::ostream* os) { *os << c.name; }

class Panel : public HouseAdTest, public ::testing::WithParamInterface<PanelCase> {};

// The close button works after the countdown and not before, even with the game stopped; until
// then the ad covers the scene's controls; it stays on screen across a scene load.
TEST_P(Panel, ClosesByItsButtonOnlyAfterItsCountdown) {
    const PanelCase& c = GetParam();
    engine::HouseAds& a = install();
    // A menu of the scene under it: one button over the whole window.
    const Ref<SceneObject> menu = w.createObject("Menu");
    // A high order for a scene canvas, yet below the overlay's, so the click test shows that the
    // ad wins over it.
    menu->addComponent<engine::Canvas>()->sortOrder = 1000;
    const Ref<SceneObject> play = w.createObject("Play", menu);
    play->addComponent<engine::Button>();
    frames(1);
    // Set before the ad opens, so that the whole countdown has to run on real frame time.
    w.setTimeScale(0);
    c.show(a);
    const Ref<SceneObject> panel = overlay(std::string("Panels/") + c.panel);
    ASSERT_TRUE(panel) << logText();
    // A persistent root is what carries the panel through the scene load below.
    EXPECT_TRUE(overlay("")->persistent());
    // Over every scene; only the notices lie over it.
    EXPECT_EQ(overlay("")->component<engine::Canvas>().sortOrder,
              std::numeric_limits<int>::max() - 1);
    const Ref<SceneObject> close = w.findPath("HouseAds/Panels/" + std::string(c.panel) + "/Close");
    ASSERT_TRUE(close);
    // Refers to a component inside the panel, so it may be read only while the panel exists; the
    // last read comes before the click that closes it.
    const engine::Text& label = close->findChild("Label")->component<engine::Text>();

    EXPECT_FALSE(clickOn(*play)) << "the ad covers the menu";
    const int countdown = testsupport::framesIn(c.closeAfter);
    engine::scenes().loadScene("Opening");
    frames(1);
    EXPECT_TRUE(panel) << "a scene load leaves the ad on screen";
    // The label rounds the remaining time up: one frame into a 3 s countdown it still says 3.
    EXPECT_EQ(label.textUtf8(), "Close in " + std::to_string(static_cast<int>(c.closeAfter)));
    // One frame has run since the ad opened, so this stops a single frame short of the end. For 3
    // s, or 180 frames, that is 1 + 178 = 179, and the next frame completes it.
    frames(countdown - 2);
    EXPECT_EQ(label.textUtf8(), "Close in 1");
    EXPECT_FALSE(clickOn(*close));
    // Bypasses the hit test, so it proves that the button itself refuses and is not just covered
    // by something.
    EXPECT_FALSE(close->component<engine::Button>().click());
    panel->component<engine::HouseAdPanel>().Close();
    EXPECT_FALSE(panel->isDestroyRequested()) << "nor can it be closed another way";

    frames(1);
    EXPECT_EQ(label.textUtf8(), "Close");
    EXPECT_TRUE(clickOn(*close));
    frames(1);
    EXPECT_FALSE(panel) << "closed at the end of the frame of the click";
    EXPECT_EQ(engine::log().errorCount(), 0) << logText();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Panel,
    ::testing::Values(PanelCase{"Interstitial", "Interstitial",
                                engine::HouseAds::kInterstitialCloseAfter,
                                [](engine::HouseAds& a) {
                                    // This pointer goes out of scope when the function returns, so
                                    // the panel must stay up without the caller keeping the ad.
                                    auto ad = a.bannerInterstitial->createInterstitial("u/3");
                                    ad->load();
                                    ad->show();
                                }},
                      PanelCase{"Video", "Video", engine::HouseAds::kVideoCloseAfter,
                                [](engine::HouseAds& a) {
                                    // The video network needs its start before a show; with the
                                    // default fill the video is ready straight away.
                                    a.video->initialize("1234567");
                                    a.video->show();
                                }},
                      PanelCase{"CachedInterstitial", "CachedInterstitial",
                                engine::HouseAds::kInterstitialCloseAfter,
                                [](engine::HouseAds& a) {
                                    // The location must be the same in both calls. The request is
                                    // accepted because the test has already run the frame in which
                                    // this network starts.
                                    a.cachedInterstitial->cacheInterstitial("Home Screen");
                                    a.cachedInterstitial->showInterstitial("Home Screen");
                                }}),
    testsupport::RowName());

TEST_F(HouseAdTest, AnInterstitialShowsOnceAndItsDestructionLeavesTheShownAdOnScreen) {
    engine::HouseAds& a = install();
    auto ad = a.bannerInterstitial->createInterstitial("u/3");
    EXPECT_FALSE(ad->isLoaded()) << "not asked for yet";
    ad->load();
    ASSERT_TRUE(ad->isLoaded());
    ad->show();
    EXPECT_FALSE(ad->isLoaded()) << "used up";
    // The ad has been used and not loaded again, so this is recorded as ignored and adds no second
    // panel, as the child count below confirms.
    ad->show();
    ad->destroy();
    EXPECT_TRUE(overlay("Panels/Interstitial"));
    EXPECT_EQ(overlay("Panels")->childCount(), 1);
    const std::vector<std::string> want = {"request interstitial u/3", "show interstitial u/3",
                                           "ignored show interstitial u/3",
                                           "destroy interstitial u/3"};
    EXPECT_EQ(history(), want);
}

// The cap, as a network applies it: inside it the interstitial, the video and the cached
// interstitial have no fill (so a placement falls back as for an empty network), the rewarded
// video plays; after the first full-screen ad the next may come `every` seconds later.
TEST_F(HouseAdTest, TheCapHoldsFullScreenAdsBackByRealTime) {
    // No full-screen ad for the first 2 s, then at least 5 s between the openings of two of them.
    engine::HouseAds& a = install(fill("always,first:2,cap:5"));
    a.video->initialize("game");
    frames(1);  // the cached network starts with the first frame
    auto ad = a.bannerInterstitial->createInterstitial("u/cap");
    ad->load();
    a.cachedInterstitial->cacheInterstitial("Default");
    // Asks all three capped kinds in one go. None of the requests is repeated later, so they must
    // stay pending and fill when the cap allows.
    auto anyFill = [&] {
        return ad->isLoaded() || a.video->isReady() ||
               a.cachedInterstitial->hasInterstitial("Default");
    };
    EXPECT_FALSE(anyFill()) << "in the first 2 s of the launch";

    std::optional<engine::VideoResult> rewarded;
    a.video->showRewarded([&](engine::VideoResult r) { rewarded = r; });
    // Waiting matters here even though this video's button works from the start: closing it early
    // would report ClosedEarly. It also takes the clock past the 2 s of the launch.
    closeShownAd();  // 5 s of countdown
    EXPECT_EQ(rewarded, engine::VideoResult::Watched) << "a rewarded video is the player's choice";
    EXPECT_TRUE(ad->isLoaded()) << "a rewarded video does not count";

    // This opening starts the 5 s period; the time is counted from here and not from the closing.
    ad->show();
    closeShownAd();  // 3 s of its 5 s cap
    // Both calls fall inside the period and are ignored. shows() leaves out ignored entries, so
    // the list below must hold only the two ads that really opened.
    a.video->show();
    a.cachedInterstitial->showInterstitial("Default");
    EXPECT_EQ(shows(), (std::vector<std::string>{"show video default rewarded",
                                                  "show interstitial u/cap"}))
        << "within 5 s of the interstitial's opening, nothing fills";
    auto next = a.bannerInterstitial->createInterstitial("u/next");
    next->load();
    EXPECT_FALSE(next->isLoaded());
    // Closing the interstitial took 3 s and one frame, 181 frames in all; with these 120 it is
    // 301, just past the 300 frames of the 5 s cap.
    frames(120);  // 5 s after the interstitial opened
    EXPECT_TRUE(next->isLoaded());
    EXPECT_TRUE(a.video->isReady());
    EXPECT_TRUE(a.cachedInterstitial->hasInterstitial("Default"));
    a.cachedInterstitial->showInterstitial("Default");
    // An ad that was loaded a moment ago reads as not loaded again: the cap is applied whenever
    // the question is asked, not only when the request is made.
    EXPECT_FALSE(next->isLoaded()) << "the cached interstitial counts too";
}

TEST_F(HouseAdTest, TheOpeningNotificationComesFromAThreadOfTheNetworksOwn) {
    engine::HouseAds& a = install(fill("interstitial=never"));
    // Atomic because the handler adds to it on another thread while the test reads it on its own.
    std::atomic<int> calls = 0;
    std::thread::id from;
    auto handler = [&] {
        // Stored before the counter goes up, so a reader that sees the new count also sees this
        // id.
        from = std::this_thread::get_id();
        ++calls;
    };
    auto unloaded = a.bannerInterstitial->createInterstitial("u/3");
    unloaded->setOnAdOpened(handler);
    unloaded->load();
    unloaded->show();
    EXPECT_EQ(calls, 0) << "an ad that did not open sends nothing";

    // Replaces the networks held in `ads` with ones that fill at once; from here on they are
    // reached through `ads` and not through the earlier reference.
    install();
    auto ad = ads->bannerInterstitial->createInterstitial("u/3");
    ad->setOnAdOpened(handler);
    ad->load();
    ad->show();
    // Checked with no wait or frame in between, so the handler must have finished on its thread by
    // the time show() returns.
    EXPECT_EQ(calls, 1);
    EXPECT_NE(from, std::this_thread::get_id());
}

}  // namespace

// --- One full-screen ad at a time ---------------------------------------------------------------

// Two shows in one frame (two clicks) stand one ad on screen: the second is dropped with one log
// line, whatever its kind, and an interstitial dropped so is still there for a later placement.
TEST_F(HouseAdTest, AShowWhileAFullScreenAdIsUpIsDroppedWithOneLogLine) {
    struct Case {
        const char* name;
        // Tries to open a second ad while the first one is up; expectations that concern only this
        // kind stand inside the function.
        std::function<void(engine::HouseAds&)> show;
        const char* ignored;
    };
    const Case cases[] = {
        {"interstitial",
         [](engine::HouseAds& a) {
             auto ad = a.bannerInterstitial->createInterstitial("u/4");
             ad->load();
             ad->show();
             EXPECT_TRUE(ad->isLoaded()) << "not used up";
         },
         "ignored show interstitial u/4"},
        {"video", [](engine::HouseAds& a) { a.video->show(); }, "ignored show video default"},
        {"rewarded video",
         [](engine::HouseAds& a) {
             // The callback writes to a local variable, so it has to run before showRewarded()
             // returns; a dropped video answers NotAvailable straight away.
             std::optional<engine::VideoResult> result;
             a.video->showRewarded([&](engine::VideoResult r) { result = r; });
             EXPECT_EQ(result, engine::VideoResult::NotAvailable);
         },
         "ignored show video default rewarded"},
        {"cached", [](engine::HouseAds& a) { a.cachedInterstitial->showInterstitial("Default"); },
         "ignored show cached Default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each row with an empty log, so the count of one below belongs to this row's
        // dropped show.
        engine::log().clear();
        engine::HouseAds& a = install();
        // The video and the cached ad are made ready before the first show, so the only reason
        // left to refuse the second is the ad already on screen.
        a.video->initialize("1234567");
        frames(1);  // the cached network starts with the first frame
        a.cachedInterstitial->cacheInterstitial("Default");
        auto first = a.bannerInterstitial->createInterstitial("u/3");
        first->load();
        first->show();
        const Ref<engine::HouseAdPanel> shown = engine::fullScreenAd();
        ASSERT_TRUE(shown);
        // Taken from the panel while it is up, because the parent is still needed for counting
        // after the panel has gone.
        const Ref<SceneObject> panels = shown->object().parent();
        c.show(a);
        EXPECT_EQ(engine::fullScreenAd(), shown);
        EXPECT_EQ(panels->childCount(), 1);
        EXPECT_EQ(history().back(), c.ignored);
        EXPECT_EQ(engine::log().count("dropped: a full-screen ad is already on screen"), 1)
            << logText();
        closeShownAd();
        EXPECT_FALSE(engine::fullScreenAd());
        // No panel follows the closed one: the second show was dropped, not put in a queue.
        EXPECT_EQ(panels->childCount(), 0);
    }
}

// --- Rewarded video -----------------------------------------------------------------------------

// The video can be closed at any time; only a video played to its end reports Watched, and the
// result comes when it is closed, once.
TEST_F(HouseAdTest, ARewardedVideoReportsWhetherItPlayedToItsEnd) {
    struct Case {
        const char* name;
        int framesBeforeClose;  // -1: no video ready
        engine::VideoResult want;
    };
    // The length of the video in frames: 5 s at 60 a second gives 300. Closing after 299 is early,
    // closing after 300 counts as watched.
    const int whole = testsupport::framesIn(engine::HouseAds::kVideoCloseAfter);
    const Case cases[] = {
        {"closed at once", 0, engine::VideoResult::ClosedEarly},
        {"closed a frame before its end", whole - 1, engine::VideoResult::ClosedEarly},
        {"played to its end", whole, engine::VideoResult::Watched},
        {"none ready", -1, engine::VideoResult::NotAvailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::HouseAds& a =
            install(c.framesBeforeClose < 0 ? fill("video=never") : fill("always"));
        a.video->initialize("1234567");
        // Collects every call instead of keeping the last, so a result reported twice would fail
        // the comparison at the end of the row.
        std::vector<engine::VideoResult> results;
        a.video->showRewarded([&](engine::VideoResult r) { results.push_back(r); });
        // With no video ready there is no panel to close, and the result has already arrived
        // during showRewarded().
        if (c.framesBeforeClose >= 0) {
            ASSERT_TRUE(engine::fullScreenAd());
            // Held before the click, because fullScreenAd() is empty right after it while the
            // panel object lives on until the end of the frame.
            const Ref<SceneObject> panel = engine::fullScreenAd()->objectRef();
            EXPECT_EQ(panel->path(), "HouseAds/Panels/RewardedVideo");
            ASSERT_TRUE(panel->findChild("Picture"));
            const Ref<SceneObject> close = panel->findChild("Close");
            frames(c.framesBeforeClose);
            EXPECT_TRUE(results.empty()) << "nothing before it is closed";
            EXPECT_TRUE(clickOn(*close)) << "closable at any time";
            EXPECT_FALSE(engine::fullScreenAd()) << "off the screen at once";
            // A second close in that remaining time must not report again.
            panel->component<engine::HouseAdPanel>().Close();
            frames(1);
            EXPECT_FALSE(panel);
        }
        // Compares the whole list: exactly one result, and the right one.
        EXPECT_EQ(results, std::vector<engine::VideoResult>{c.want});
    }
}

TEST_F(HouseAdTest, ARewardedVideoShowsTheTimeToItsReward) {
    engine::HouseAds& a = install();
    a.video->initialize("1234567");
    a.video->showRewarded([](engine::VideoResult) {});
    const engine::Text& countdown =
        overlay("Panels/RewardedVideo/Countdown")->component<engine::Text>();
    EXPECT_EQ(countdown.textUtf8(), "Your reward in 5 s");
    // Moves only the ad's own clock, without running a world frame. After 2.5 of the 5 s, 2.5 s
    // are left and the text rounds them up to 3.
    engine::runFullScreenAd(2.5f);
    EXPECT_EQ(countdown.textUtf8(), "Your reward in 3 s");
    // Two steps of 2.5 add up to exactly 5 in floating point, so the end is reached without a
    // spare frame.
    engine::runFullScreenAd(2.5f);
    EXPECT_EQ(countdown.textUtf8(), "Reward earned: close the video");
    EXPECT_EQ(overlay("Panels/RewardedVideo/Close/Label")->component<engine::Text>().textUtf8(),
              "Close");
}
