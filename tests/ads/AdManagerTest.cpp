// The ad manager: one instance per process, its start-up, every placement with its order of
// preference, and the store pages.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "GameTypes.h"
#include "ads/AdIds.h"
#include "ads/AdManager.h"
#include "platform/app/App.h"
#include "platform/content/SceneManager.h"
#include "platform/core/Engine.h"
#include "platform/core/detail/WorldBuild.h"
#include "platform/prefs/PrefStore.h"
#include "support/EngineTest.h"
#include "support/RowName.h"
#include "support/TestAdNetworks.h"

namespace {

using engine::Ref;
using engine::SceneObject;

std::string id(std::string_view v) { return std::string(v); }

// Runs a real AdManager against test networks. Their journal lists the requests made in `calls`
// and the ads that appeared in `shown`, and the tests compare these lists.
class AdTest : public testsupport::EngineTest {
protected:
    AdTest() {
        game::registerAllTypes();
        engine::app().reset();
        engine::setPrefs(nullptr);
        // The networks must be in place before enterScene(), because the manager makes its
        // requests during the frame run there.
        ads.install();
        // The opening scene of these tests: the ad manager and a splash object.
        w.addService<engine::SceneManager>(std::filesystem::path(SCHOOLBUS_TEST_DATA) / "scenes");
    }
    // An ad manager object built as a scene load builds it, then one frame.
    Ref<SceneObject> enterScene() {
        Ref<SceneObject> o;
        {
            engine::detail::BuildScope scope(w);
            o = w.createObject("AdManager");
            o->addComponent<AdManager>();
        }
        // This one frame covers the whole start-up: when it ends, the requests are in the journal
        // and a surplus manager has been destroyed, so the Ref returned for it tests false.
        w.frame(1.0 / 60);
        return o;
    }
    // Looks at root objects alone; a manager beneath another object would not be counted.
    int adManagers() const {
        int n = 0;
        for (const Ref<SceneObject>& r : w.roots())
            if (r->getComponent<AdManager>()) ++n;
        return n;
    }
    static std::string logText() {
        std::string out;
        for (const engine::LogLine& l : engine::log().lines()) out += l.text + "\n";
        return out;
    }

    engine::TestAdNetworks ads;
};

// The win banner is requested last of the three ad units and hidden straight after loading, so it
// is ready but out of sight until something shows it.
TEST_F(AdTest, StartsTheNetworksAndRequestsBannersAndTheInterstitialInOrder) {
    Ref<SceneObject> o = enterScene();
    const std::vector<std::string> want = {
        "video.initialize " + id(AdIds::VIDEO_ADS_ID),
        "banner.initialize " + id(AdIds::ADMOB_APP_ID),
        "banner.create " + id(AdIds::ADMOB_BANNER_ID) + " smart top",
        "banner.load " + id(AdIds::ADMOB_BANNER_ID),
        "interstitial.create " + id(AdIds::ADMOB_INTERSITIAL_ID),
        "interstitial.load " + id(AdIds::ADMOB_INTERSITIAL_ID),
        "banner.create " + id(AdIds::ADMOB_WINBANNER_ID) + " 280x250 bottom-left",
        "banner.load " + id(AdIds::ADMOB_WINBANNER_ID),
        "banner.hide " + id(AdIds::ADMOB_WINBANNER_ID),
        "cached.cache Default",
        "cached.cache Home Screen",
    };
    // The whole list is compared, so an extra, missing or swapped request fails the test.
    EXPECT_EQ(ads.journal->calls, want);
    // Banners do not count as shown here: the top banner is visible below although this list is
    // empty.
    EXPECT_TRUE(ads.journal->shown.empty());

    AdManager& m = AdManager::Instance();
    EXPECT_TRUE(AdManager::instance == o->getComponent<AdManager>());
    // Persistence lets the object outlive a scene change, which the test that enters the opening
    // scene again depends on.
    EXPECT_TRUE(o->persistent());
    EXPECT_TRUE(m.bannerView->isVisible());
    EXPECT_TRUE(m.WinBanner->isLoaded());
    EXPECT_FALSE(m.WinBanner->isVisible());
    EXPECT_EQ(m.WinBanner->request().width, 280);
    EXPECT_EQ(m.WinBanner->request().height, 250);
    EXPECT_TRUE(m.interstitialAd->isLoaded());
    EXPECT_EQ(engine::log().errorCount(), 0) << logText();
}

// --- Placements -------------------------------------------------------------------------------

struct PlacementCase {
    const char* name;
    // The operation's name as reflection knows it, looked up with findOp().
    const char* op;
    bool interstitial;             // the interstitial has loaded
    bool video;                    // the video network has an ad ready
    std::set<std::string> cached;  // locations where the second network has an ad
    // Written as the journal writes it; an ad of the second network carries its location, as in
    // "cached:Default".
    const char* shown;             // what appears, or "" for nothing
};
// GoogleTest finds this by argument-dependent lookup and prints a failing row by its name instead
// of its raw bytes.
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class Placement : public AdTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(Placement, ShowsTheFirstReadyAdOfItsOrder) {
    const PlacementCase& c = GetParam();
    enterScene();
    // Readiness is set after start-up, which has already loaded the interstitial; set earlier, a
    // row that wants it not loaded could be overruled by that load.
    ads.bannerInterstitial->setInterstitialsLoaded(c.interstitial);
    ads.video->ready = c.video;
    ads.cachedInterstitial->ready = c.cached;

    // Called by name, as the buttons of the scenes call it.
    AdManager& m = AdManager::Instance();
    const engine::OpInfo* op = m.type().findOp(c.op);
    // Stops the test here, before the null pointer would be used below.
    ASSERT_NE(op, nullptr) << c.op;
    op->call(m, {});

    const std::vector<std::string> nothing;
    // The first character decides: an empty string expects an empty list, anything else a list of
    // exactly that one entry. A placement that showed its fallback as well as its first choice
    // would therefore fail.
    EXPECT_EQ(ads.journal->shown, *c.shown ? std::vector<std::string>{c.shown} : nothing);
    EXPECT_TRUE(engine::app().openedUrls().empty());
}

// With the locations in separate sets, a row can offer just the one its placement must not use.
const std::set<std::string> kBoth = {"Default", "Home Screen"};
const std::set<std::string> kDefaultOnly = {"Default"};
const std::set<std::string> kHomeOnly = {"Home Screen"};

// Rows with several ads ready prove the order; rows with just the wrong one ready prove that a
// placement does not stray. ExitNotHomeScreen, for example, has a video and a Home Screen ad
// ready, yet MainMenuExit shows nothing, since after the interstitial it turns to Default alone.
// MainMenu falls back to Default too, Restart and StartInfo to Home Screen, MainMenuPlay to
// nothing, and Add1 tries the video before Default.
INSTANTIATE_TEST_SUITE_P(
    Ops, Placement,
    ::testing::Values(
        PlacementCase{"PlayInterstitial", "MainMenuPlay", true, true, kBoth, "interstitial"},
        PlacementCase{"PlayHasNoFallback", "MainMenuPlay", false, true, kBoth, ""},
        PlacementCase{"ExitInterstitial", "MainMenuExit", true, true, kBoth, "interstitial"},
        PlacementCase{"ExitDefault", "MainMenuExit", false, true, kBoth, "cached:Default"},
        PlacementCase{"ExitNotHomeScreen", "MainMenuExit", false, true, kHomeOnly, ""},
        PlacementCase{"MenuInterstitial", "MainMenu", true, false, {}, "interstitial"},
        PlacementCase{"MenuDefault", "MainMenu", false, false, kDefaultOnly, "cached:Default"},
        PlacementCase{"MenuNotHomeScreen", "MainMenu", false, true, kHomeOnly, ""},
        PlacementCase{"RestartInterstitial", "Restart", true, false, kBoth, "interstitial"},
        PlacementCase{"RestartHomeScreen", "Restart", false, true, kBoth, "cached:Home Screen"},
        PlacementCase{"RestartNotDefault", "Restart", false, true, kDefaultOnly, ""},
        PlacementCase{"StartInfoInterstitial", "StartInfo", true, false, {}, "interstitial"},
        PlacementCase{"StartInfoHomeScreen", "StartInfo", false, false, kHomeOnly,
                      "cached:Home Screen"},
        PlacementCase{"StartInfoNotDefault", "StartInfo", false, false, kDefaultOnly, ""},
        PlacementCase{"NextInterstitialOverVideo", "Add1", true, true, kBoth, "interstitial"},
        PlacementCase{"NextVideoOverCached", "Add1", false, true, kBoth, "video"},
        PlacementCase{"NextVideoWithNothingCached", "Add1", false, true, {}, "video"},
        PlacementCase{"NextDefault", "Add1", false, false, kBoth, "cached:Default"},
        PlacementCase{"NextNotHomeScreen", "Add1", false, false, kHomeOnly, ""},
        PlacementCase{"NextNothingReady", "Add1", false, false, {}, ""}),
    testsupport::RowName());

TEST_F(AdTest, AShownVideoAsksOnlyForTheDefaultPlacementAndPaysNothing) {
    // A balance other than zero, so that a reward, a deduction or a reset would each be noticed
    // below.
    engine::prefs().setInt("TotalMoney", 100);
    enterScene();
    // The interstitial comes first in Add1, so it has to be out of the way for the video to get
    // its turn.
    ads.bannerInterstitial->setInterstitialsLoaded(false);
    ads.video->ready = true;
    AdManager::Instance().Add1();
    // The entry names no placement; asking for a particular one would have to leave a different
    // entry.
    EXPECT_EQ(ads.journal->calls.back(), "video.show");
    EXPECT_EQ(engine::prefs().getInt("TotalMoney"), 100);
}

// --- Store pages ------------------------------------------------------------------------------

TEST_F(AdTest, StorePagesOpenTheirExactUrls) {
    enterScene();
    AdManager::Instance().RateUs();
    AdManager::Instance().MoreGames();
    const std::vector<std::string> want = {"market://details?id=" + id(AdIds::GAME_BUNDLE_ID),
                                           "market://search?q=pub:Quorrel+Vintrop"};
    // Compared in order and in full: the game's own page from RateUs, then the publisher search
    // from MoreGames.
    EXPECT_EQ(engine::app().openedUrls(), want);
    EXPECT_TRUE(ads.journal->shown.empty());
}

// The settings may be overridden by a build, but always in the forms the networks expect.
TEST(AdIds, HaveTheFormsTheStoreAndNetworksExpect) {
    // At least two parts joined by dots, each starting with a lower-case letter: "bus.game1"
    // matches, "bus" and "bus.1game" do not.
    const std::regex bundle(R"([a-z][a-z0-9_]*(\.[a-z][a-z0-9_]*)+)");
    const std::regex gameId(R"([0-9]{7})");
    // An application id has "~" where an ad unit has "/", so one pasted in place of the other
    // fails. The group captures the publisher's 16 digits for the comparison below.
    const std::regex appId(R"(ca-app-pub-([0-9]{16})~[0-9]{10})");
    const std::regex unit(R"(ca-app-pub-([0-9]{16})/[0-9]{10})");
    EXPECT_TRUE(std::regex_match(id(AdIds::GAME_BUNDLE_ID), bundle)) << AdIds::GAME_BUNDLE_ID;
    EXPECT_TRUE(std::regex_match(id(AdIds::VIDEO_ADS_ID), gameId)) << AdIds::VIDEO_ADS_ID;
    std::smatch app;
    // A match result points into the string it was made from, so the text needs a variable that
    // lives as long as `app` is read.
    const std::string appText = id(AdIds::ADMOB_APP_ID);
    ASSERT_TRUE(std::regex_match(appText, app, appId)) << appText;
    for (std::string_view u :
         {AdIds::ADMOB_BANNER_ID, AdIds::ADMOB_WINBANNER_ID, AdIds::ADMOB_INTERSITIAL_ID}) {
        const std::string text = id(u);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, unit)) << text;
        EXPECT_EQ(m[1], app[1]) << text << ": another publisher than the application's";
    }
    const std::set<std::string_view> units = {AdIds::ADMOB_BANNER_ID, AdIds::ADMOB_WINBANNER_ID,
                                              AdIds::ADMOB_INTERSITIAL_ID};
    // A set drops duplicates, so two units sharing an id would leave fewer than three.
    EXPECT_EQ(units.size(), 3u) << "each ad unit has its own id";
}

// --- One instance -----------------------------------------------------------------------------

TEST_F(AdTest, ASecondAdManagerRemovesItselfAndSetsUpNothing) {
    Ref<SceneObject> first = enterScene();
    const Ref<AdManager> instance = AdManager::instance;
    // The address is kept so that a banner view replaced by another object can be told from the
    // first one.
    engine::BannerView* banner = &AdManager::Instance().bannerView.get();
    const std::vector<std::string> callsBefore = ads.journal->calls;

    Ref<SceneObject> second = enterScene();
    // A Ref tests false once its object is destroyed; the first manager's Ref must still hold.
    EXPECT_FALSE(second) << "destroyed at the end of the frame it was created in";
    EXPECT_TRUE(first);
    EXPECT_TRUE(AdManager::instance == instance);
    EXPECT_EQ(&AdManager::Instance().bannerView.get(), banner);
    EXPECT_EQ(ads.journal->calls, callsBefore) << "the second one requested nothing";
    EXPECT_EQ(adManagers(), 1);
    EXPECT_EQ(engine::log().errorCount(), 0) << logText();
}

TEST_F(AdTest, EnteringTheOpeningSceneAgainKeepsTheFirstInstance) {
    ASSERT_TRUE(engine::scenes().loadNow("Opening")) << logText();
    w.frame(1.0 / 60);
    const Ref<AdManager> instance = AdManager::instance;
    const Ref<SceneObject> splash = w.findPath("Splash");
    ASSERT_TRUE(instance);
    // The top banner and the win banner: the starting count that the check after the visits must
    // find unchanged.
    ASSERT_EQ(ads.bannerInterstitial->banners.size(), 2u);

    // Going back twice shows that managers and banners do not pile up from visit to visit.
    for (int visit = 0; visit < 2; ++visit) {
        engine::scenes().loadScene("Opening");
        w.frame(1.0 / 60);
        w.frame(1.0 / 60);
    }
    // The old Ref is dead while the path below finds a new object, which proves that the scene
    // really was loaded again and that the manager survived a true replacement.
    EXPECT_FALSE(splash) << "the rest of the scene was replaced";
    EXPECT_TRUE(w.findPath("Splash"));
    EXPECT_TRUE(AdManager::instance == instance);
    EXPECT_EQ(adManagers(), 1);
    EXPECT_EQ(ads.bannerInterstitial->banners.size(), 2u) << "no second top banner";
    EXPECT_EQ(ads.bannerInterstitial->interstitials.size(), 1u);
    EXPECT_TRUE(AdManager::Instance().bannerView->isVisible());
    EXPECT_EQ(engine::log().errorCount(), 0) << logText();
}

TEST_F(AdTest, InstanceIsAMissingReferenceUntilOneIsCreated) {
    // Instance() throws rather than returning something empty, so this test needs a process in
    // which no manager from an earlier test is still alive.
    EXPECT_THROW(AdManager::Instance(), engine::MissingReference);
    enterScene();
    EXPECT_NO_THROW(AdManager::Instance());
}

TEST_F(AdTest, WithoutNetworksStartUpAndPlacementsEndWithALogLine) {
    // Takes away the networks the fixture installed, before the manager starts.
    engine::adNetworks() = {};
    enterScene();
    EXPECT_EQ(engine::log().count("no video-ad network installed"), 1) << logText();
    AdManager& m = AdManager::Instance();
    // Called through guarded(), the failure becomes a log line and the test goes on. With no
    // interstitial loaded, Add1 moves on to the video network and meets the same error as
    // start-up.
    w.guarded(m, "Add1", [&] { m.Add1(); });
    EXPECT_EQ(engine::log().count("no video-ad network installed"), 2) << logText();
    w.guarded(m, "MainMenuPlay", [&] { m.MainMenuPlay(); });  // an empty interstitial: nothing
    // One error from start-up and one from Add1; MainMenuPlay adds none, because it has no
    // fallback that would need a network.
    EXPECT_EQ(engine::log().errorCount(), 2) << logText();
}

}  // namespace
