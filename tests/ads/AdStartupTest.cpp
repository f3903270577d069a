// The ad manager on the house networks: its start-up, the banners after it, the renewal of the
// interstitial through its opening notification (handed over from the network's thread to the
// next frame), and the fallbacks of a run whose interstitial never loads.

#include <cctype>
#include <string>
#include <vector>

#include "GameKeys.h"
#include "GameTypes.h"
#include "ads/AdIds.h"
#include "ads/AdManager.h"
#include "platform/ads/HouseAdsFixture.h"
#include "platform/core/detail/WorldBuild.h"
#include "platform/ui/Button.h"

namespace {

using engine::Ref;
using engine::SceneObject;

std::string id(std::string_view v) { return std::string(v); }

// The house networks under the game's own ad manager.
class AdStartup : public housetest::HouseAdTest {
protected:
    AdStartup() {
        game::registerAllTypes();
        AdManager::instance = {};
    }
    ~AdStartup() override { AdManager::instance = {}; }

    // The opening scene's ad manager, built as a scene load builds it, then one frame.
    AdManager& start(const engine::HouseAdSettings& settings = {}) {
        install(settings);
        {
            engine::detail::BuildScope scope(w);
            w.createObject("AdManager")->addComponent<AdManager>();
        }
        frames(1);
        return AdManager::Instance();
    }
    int interstitialRequests() const {
        return static_cast<int>(history("request", "interstitial").size());
    }
    // Waits out a full-screen ad's countdown and closes it by its button.
    void closeAd(const std::string& panel, float closeAfter) {
        frames(testsupport::framesIn(closeAfter));
        const Ref<SceneObject> close = overlay("Panels/" + panel + "/Close");
        ASSERT_TRUE(close);
        ASSERT_TRUE(clickOn(*close));
        frames(1);
    }
};

TEST_F(AdStartup, StartsTheNetworksAndRequestsInOrderWithChildDirectedRequestsOnly) {
    start();
    const std::vector<std::string> want = {
        "start video " + id(AdIds::VIDEO_ADS_ID),
        "request video default (by the network)",
        "start banner-interstitial " + id(AdIds::ADMOB_APP_ID),
        "request banner " + id(AdIds::ADMOB_BANNER_ID) + " smart top",
        "request interstitial " + id(AdIds::ADMOB_INTERSITIAL_ID),
        "request banner " + id(AdIds::ADMOB_WINBANNER_ID) + " 280x250 bottom-left",
        "hide banner " + id(AdIds::ADMOB_WINBANNER_ID),
        "request cached Default",
        "request cached Home Screen",
    };
    EXPECT_EQ(history(), want);
    for (const engine::HouseAdEvent& e : ads->history()) {
        SCOPED_TRACE(e.text());
        EXPECT_EQ(e.frame, 1);
        if (e.action != "request") continue;
        EXPECT_TRUE(e.childDirected);
        EXPECT_FALSE(e.advertisingId);
    }
    EXPECT_EQ(engine::log().errorCount(), 0) << logText();
}

class BannerFill : public AdStartup, public ::testing::WithParamInterface<const char*> {};

// Both banners load, at once or a while later: the top one shows, the win banner does not.
TEST_P(BannerFill, TheTopBannerShowsAndTheWinBannerStaysHiddenOnceBothHaveLoaded) {
    AdManager& m = start(fill(GetParam()));
    const bool atOnce = std::string(GetParam()) == "always";
    EXPECT_EQ(m.bannerView->isVisible(), atOnce);
    EXPECT_EQ(overlay("Banners/Banner1")->activeSelf(), atOnce);
    frames(60);
    EXPECT_TRUE(m.bannerView->isVisible());
    EXPECT_TRUE(m.WinBanner->isLoaded());
    EXPECT_FALSE(m.WinBanner->isVisible());
    EXPECT_TRUE(overlay("Banners/Banner1")->activeSelf());
    EXPECT_FALSE(overlay("Banners/Banner2")->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Fills, BannerFill,
                         ::testing::Values("always", "banner=after:1", "banner=after:45f"),
                         [](const auto& p) {
                             std::string name;
                             for (char ch : std::string(p.param))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

TEST_F(AdStartup, TheWinBannerAsksFor280By250AtTheBottomLeftAndStandsThereWhenShown) {
    AdManager& m = start();
    EXPECT_EQ(m.WinBanner->request().size, engine::BannerSize::Custom);
    EXPECT_EQ(m.WinBanner->request().width, 280);
    EXPECT_EQ(m.WinBanner->request().height, 250);
    const Ref<SceneObject> top = overlay("Banners/Banner1");
    const Ref<SceneObject> win = overlay("Banners/Banner2");
    ASSERT_TRUE(top);
    ASSERT_TRUE(win);
    EXPECT_TRUE(top->activeSelf());
    EXPECT_FALSE(win->activeSelf());

    // As the level controller does when the success panel opens.
    m.bannerView->hide();
    m.WinBanner->show();
    frames(1);
    EXPECT_FALSE(top->activeSelf());
    ASSERT_TRUE(win->activeSelf());
    const engine::ScreenRect want{0, 720 - 250, 280, 250};
    EXPECT_EQ(engine::screenRect(*win, housetest::kWindowW, housetest::kWindowH), want);
}

// The notification comes from the network's thread; the ad manager applies it on the main thread
// in the next frame: one log line, the opening ad's handle destroyed, exactly one new request.
TEST_F(AdStartup, AnOpenedInterstitialLeadsToExactlyOneNewRequestInTheNextFrame) {
    AdManager& m = start(fill("interstitial=after:1"));
    frames(60);
    const engine::InterstitialAd* first = &m.interstitialAd.get();
    ASSERT_TRUE(first->isLoaded());
    m.MainMenuPlay();
    EXPECT_FALSE(engine::log().contains("HandleAdOpened event received"))
        << "the notification is not applied on the network's thread";
    EXPECT_EQ(interstitialRequests(), 1);
    EXPECT_EQ(&m.interstitialAd.get(), first);

    frames(1);
    EXPECT_EQ(engine::log().count("HandleAdOpened event received"), 1);
    EXPECT_EQ(history("destroy", "interstitial").size(), 1u);
    EXPECT_EQ(interstitialRequests(), 2);
    EXPECT_EQ(ads->history().back().frame, w.time().frame);
    EXPECT_NE(&m.interstitialAd.get(), first);
    EXPECT_TRUE(overlay("Panels/Interstitial")) << "the opening ad is still on screen";

    // The fresh one is there for a placement once it has loaded, and not before.
    m.MainMenuPlay();
    EXPECT_EQ(shows().size(), 1u);
    closeAd("Interstitial", engine::HouseAds::kInterstitialCloseAfter);
    EXPECT_EQ(interstitialRequests(), 2) << "nothing more without another opening";
    m.Restart();
    frames(1);
    EXPECT_EQ(shows(),
              (std::vector<std::string>{"show interstitial " + id(AdIds::ADMOB_INTERSITIAL_ID),
                                        "show interstitial " + id(AdIds::ADMOB_INTERSITIAL_ID)}));
    EXPECT_EQ(interstitialRequests(), 3);
    EXPECT_EQ(engine::log().errorCount(), 0) << logText();
}

// The first interstitial never loads: it is never asked for again, and each placement shows its
// fallback every time for the rest of the run.
TEST_F(AdStartup, WhenTheFirstInterstitialNeverLoadsEveryPlacementFallsBackForTheRestOfTheRun) {
    AdManager& m = start(fill("interstitial=never"));
    struct Case {
        const char* op;
        const char* shown;  // "" for nothing
    };
    const Case cases[] = {
        {"MainMenuPlay", ""},
        {"MainMenuExit", "show cached Default"},
        {"MainMenu", "show cached Default"},
        {"Restart", "show cached Home Screen"},
        {"StartInfo", "show cached Home Screen"},
        {"Add1", "show video default"},
    };
    for (int round = 0; round < 2; ++round) {
        frames(600);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.op) + ", round " + std::to_string(round));
            const std::size_t before = shows().size();
            m.type().findOp(c.op)->call(m, {});
            frames(1);
            const std::vector<std::string> now = shows();
            const std::vector<std::string> added(now.begin() + static_cast<long>(before),
                                                 now.end());
            EXPECT_EQ(added,
                      *c.shown ? std::vector<std::string>{c.shown} : std::vector<std::string>{});
            closeShownAd();  // one full-screen ad at a time
        }
    }
    EXPECT_EQ(interstitialRequests(), 1);
    EXPECT_FALSE(engine::log().contains("HandleAdOpened"));
    EXPECT_EQ(engine::log().errorCount(), 0) << logText();
}

TEST_F(AdStartup, AVideoShownByTheNextLevelPlacementPaysNothing) {
    engine::prefs().setInt(keys::kTotalMoney, 100);
    AdManager& m = start(fill("interstitial=never"));
    const auto before = engine::prefs().all();
    m.Add1();
    ASSERT_TRUE(overlay("Panels/Video"));
    closeAd("Video", engine::HouseAds::kVideoCloseAfter);
    EXPECT_FALSE(overlay("Panels/Video"));
    EXPECT_EQ(engine::prefs().all(), before);
    EXPECT_EQ(history("show", "video").size(), 1u);
}

}  // namespace
