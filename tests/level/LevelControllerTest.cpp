// The level controller's panels, buttons, scene changes, coins, progress and banners.

#include "ads/AdIds.h"
#include "ads/WatchVideo.h"
#include "level/LevelFixture.h"
#include "platform/physics/Rigidbody.h"
#include "support/RowName.h"

namespace leveltest {
namespace {

// Starts levels in the fixture's scene, runs the controller's ops by name and checks the panels,
// the time scale, the stored keys, the sounds and the ads shown. Time moves only when a case runs
// frames: what is checked right after a call was done within it, and what needs a frame first is
// delayed work such as a scene load or the win banner. The two banners belong to the ad manager,
// not to the scene, so they outlast the controller. The top one shows while driving and the win
// banner takes its place after a success.
engine::BannerView& topBanner() { return AdManager::Instance().bannerView.get(); }
engine::BannerView& winBanner() { return AdManager::Instance().WinBanner.get(); }

// --- Success ----------------------------------------------------------------------------------

struct SuccessCase {
    const char* name;
    int level;
    int savedBefore;
    // The higher of savedBefore and level: winning level 3 with 2 stored gives 3, and with 5
    // stored it leaves 5.
    int savedAfter;
};
// GoogleTest finds this by argument lookup and prints the row's name in its messages instead of
// the struct's raw bytes.
void PrintTo(const SuccessCase& c, std::ostream* os) { *os << c.name; }

class Success : public LevelFixture, public ::testing::WithParamInterface<SuccessCase> {};

// Checks the win in two parts: what the call does at once, and the win banner that follows after a
// second of game time.
TEST_P(Success, PaysRecordsProgressAndShowsTheWinBannerASecondLater) {
    const SuccessCase& c = GetParam();
    engine::prefs().setInt(keys::kTotalMoney, 200);
    engine::prefs().setInt(keys::kSavedLevel, c.savedBefore);
    startLevel(c.level);
    runFor(3);
    // The top banner must be showing before the win, or finding it hidden afterwards would prove
    // nothing.
    ASSERT_TRUE(topBanner().isVisible());

    call("openSuccessPanel");
    // 200 + 300 for the win. The controller's own money must hold the same sum as the store.
    EXPECT_EQ(engine::prefs().getInt(keys::kTotalMoney), 500);
    EXPECT_EQ(gm().money, 500);
    EXPECT_EQ(engine::prefs().getInt(keys::kLevel), c.level);
    EXPECT_EQ(engine::prefs().getInt(keys::kSavedLevel), c.savedAfter);
    EXPECT_TRUE(active(s.successPanel));
    EXPECT_TRUE(active(s.blackImg));
    EXPECT_FALSE(s.rccCanvas->activeSelf());
    // Unlike the failure panel, success leaves time running; the win banner's wait is counted in
    // game time and would not end at scale 0.
    EXPECT_EQ(w.timeScale(), 1);
    ASSERT_EQ(playsOf("success").size(), 1u);
    EXPECT_EQ(playsOf("success")[0].volume, 1.0f);
    EXPECT_FALSE(topBanner().isVisible());

    // 59 frames fall just short of the second and the next one completes it, so a frame here is a
    // sixtieth of a second.
    frames(59);
    EXPECT_FALSE(s.bannerAd->activeSelf());
    EXPECT_FALSE(winBanner().isVisible());
    frame();
    EXPECT_TRUE(s.bannerAd->activeSelf()) << "one second of game time later";
    EXPECT_TRUE(winBanner().isVisible());
    EXPECT_FALSE(topBanner().isVisible());
    EXPECT_EQ(errorCount(), 0) << logText();
}

// Covers a win that moves the record on, a replay below it, a store with nothing in it and level
// 9, the last one of the table.
INSTANTIATE_TEST_SUITE_P(Levels, Success,
                         ::testing::Values(SuccessCase{"HighestOpenLevel", 3, 2, 3},
                                           SuccessCase{"Replay", 3, 5, 5},
                                           SuccessCase{"FirstLevelOnAFreshStore", 1, 0, 1},
                                           SuccessCase{"LastPayingLevel", 9, 8, 9}),
                         testsupport::RowName());

TEST_F(LevelFixture, CoinsAddToTheStoredBalanceSoNoOtherWriteIsLost) {
    engine::prefs().setInt(keys::kTotalMoney, 200);
    startLevel(2);
    // The controller read 200 when the level started. Adding to that copy would store 700 and lose
    // this write, while adding to the store gives 9999 + 500 = 10499, and the win then makes it
    // 10799.
    engine::prefs().setInt(keys::kTotalMoney, 9999);  // written behind the controller's back
    call("addCoins");
    EXPECT_EQ(engine::prefs().getInt(keys::kTotalMoney), 10499);
    call("openSuccessPanel");
    EXPECT_EQ(engine::prefs().getInt(keys::kTotalMoney), 10799);
    EXPECT_EQ(gm().money, 10799);
    EXPECT_EQ(textOf(s.coins), "10799");
}

TEST_F(LevelFixture, CoinsOfTheFailurePanelsVideoSurviveTheWin) {
    engine::prefs().setInt(keys::kTotalMoney, 100);
    startLevel(4);
    // The case puts the component on the panel itself and calls its reward directly, so no ad has
    // to play.
    WatchVideo& video = s.failPanel->addComponent<WatchVideo>().get();
    call("openFailPanel");
    EXPECT_EQ(textOf(s.coins), "100") << "the panel shows the balance";
    video.ifvideowatched();
    // 100 + 500 from the video. The win must add its 300 to this 600 and not to the 100 known when
    // the level started, which gives 900.
    EXPECT_EQ(engine::prefs().getInt(keys::kTotalMoney), 600);
    call("closeFailPanel");
    call("openSuccessPanel");
    EXPECT_EQ(engine::prefs().getInt(keys::kTotalMoney), 900);
}

TEST_F(LevelFixture, KeepDrivingGivesTheBusBackInTheWonLevel) {
    startLevel(7);
    // Added after the level has started and braked at once, so the values expected after closing
    // cannot be ones remembered from an earlier state of this body.
    engine::Rigidbody& bus = s.newBus->addComponent<engine::Rigidbody>().get();
    bus.drag = 5;  // braked and frozen by the level's end zone
    bus.isKinematic = true;
    bus.constraints = engine::FreezeAll;
    call("openSuccessPanel");
    // Goes past the one second wait, so closing has a visible win banner to take down.
    runFor(1.5);
    ASSERT_TRUE(s.bannerAd->activeSelf());

    call("closeSuccessPanel");
    EXPECT_FALSE(active(s.successPanel));
    EXPECT_FALSE(active(s.blackImg));
    EXPECT_FALSE(active(s.bannerAd));
    EXPECT_FALSE(winBanner().isVisible());
    EXPECT_TRUE(topBanner().isVisible());
    EXPECT_TRUE(active(s.rccCanvas));
    EXPECT_TRUE(active(s.pauseNextButton)) << "the pause panel leads on to the next level";
    EXPECT_FALSE(bus.isKinematic);
    EXPECT_EQ(bus.drag, 0.05f);
    EXPECT_EQ(bus.constraints, engine::FreezeNone);
    EXPECT_NE(textOf(s.instructionText).find("Level complete"), std::string::npos);
    EXPECT_EQ(w.timeScale(), 1);
    // Driving on does not reopen the level: it still counts as ended.
    EXPECT_TRUE(gm().levelEnded);

    // Pausing hides the driving controls, and resuming must bring them back in a won level as
    // well.
    call("pauseGame");
    call("resumeGame");
    EXPECT_TRUE(active(s.rccCanvas));
    EXPECT_EQ(errorCount(), 0) << logText();
}

TEST_F(LevelFixture, DrivingOnWithinTheSecondKeepsTheWinBannerAway) {
    startLevel(2);
    call("openSuccessPanel");
    call("closeSuccessPanel");
    // Goes well past the second at which the banner was due, so closing the panel must have
    // cancelled it and not merely hidden it.
    runFor(2);
    EXPECT_FALSE(s.bannerAd->activeSelf());
    EXPECT_FALSE(winBanner().isVisible());
}

TEST_F(LevelFixture, AWinKeepsTheFastestTimeOfTheLevel) {
    startLevel(3);
    const std::string key = keys::bestTimeKey(3);
    runFor(90);
    call("openSuccessPanel");
    // 90 seconds are stored as 90000 milliseconds. The margin of 20 is a little more than one
    // frame of about 16.7 ms.
    EXPECT_NEAR(engine::prefs().getInt(key), 90000, 20);
    EXPECT_TRUE(keys::finished(3));

    engine::prefs().setInt(key, 60000);  // an earlier, faster run
    // No frame runs from here on, so the level's time stays at about 90000: the stored 60000 is
    // faster and stays, while 120000 is slower and is replaced.
    gm().recordBestTime();
    EXPECT_EQ(engine::prefs().getInt(key), 60000);
    engine::prefs().setInt(key, 120000);
    gm().recordBestTime();
    EXPECT_NEAR(engine::prefs().getInt(key), 90000, 20);
    // Zero and negative values are smaller than any real time, so a plain comparison would keep
    // them for good; they must count as no time stored.
    for (int stored : {0, -5}) {  // no time a level takes: once never replaced
        engine::prefs().setInt(key, stored);
        gm().recordBestTime();
        EXPECT_NEAR(engine::prefs().getInt(key), 90000, 20) << stored;
    }
}

TEST_F(LevelFixture, FreeRideExplainsItselfOnTheInstructionPanel) {
    // Level 0 is the free ride, so its instructions come from their own text.
    startLevel(0);
    EXPECT_NE(textOf(s.instructionText).find("Free ride"), std::string::npos);
}

TEST_F(LevelFixture, LeavingTheGameSceneSwapsTheBannersBack) {
    startLevel(3);
    call("openSuccessPanel");
    runFor(1.5);
    ASSERT_TRUE(winBanner().isVisible());
    engine::destroy(s.gameManager);
    // The destruction takes effect with this frame, and the controller must swap the banners back
    // on its way out because they stay after it.
    frame();
    EXPECT_FALSE(winBanner().isVisible());
    EXPECT_TRUE(topBanner().isVisible());
}

// --- Panels -----------------------------------------------------------------------------------

TEST_F(LevelFixture, PauseAndResume) {
    startLevel(1);
    // A volume other than 0 and 1 tells the two halves apart: pausing must leave it as it is, and
    // resuming must set it to full.
    engine::audio().setListenerVolume(0.25f);
    call("pauseGame");
    EXPECT_EQ(w.timeScale(), 0);
    EXPECT_TRUE(active(s.pausePanel));
    EXPECT_FALSE(s.instructionBtn->activeSelf());
    EXPECT_FALSE(s.rccCanvas->activeSelf());
    EXPECT_EQ(engine::audio().listenerVolume(), 0.25f);

    call("resumeGame");
    EXPECT_EQ(w.timeScale(), 1);
    EXPECT_FALSE(active(s.pausePanel));
    EXPECT_TRUE(s.instructionBtn->activeSelf());
    EXPECT_TRUE(s.rccCanvas->activeSelf());
    EXPECT_EQ(engine::audio().listenerVolume(), 1.0f);
    // One click each for pausing and resuming.
    EXPECT_EQ(playsOf("click").size(), 2u);
}

TEST_F(LevelFixture, TheInstructionPanelStopsTimeUntilClosed) {
    ads.cachedInterstitial->ready = {"Default", "Home Screen"};
    startLevel(1);
    call("openInstructionPanel");
    EXPECT_EQ(w.timeScale(), 0);
    EXPECT_TRUE(active(s.instructionPanel));
    EXPECT_FALSE(s.rccCanvas->activeSelf());
    // With no interstitial loaded, closing the panel falls back on a cached placement. Both are
    // ready, so the journal shows which one it picks.
    ads.bannerInterstitial->setInterstitialsLoaded(false);
    call("closeInstructionPanel");
    EXPECT_EQ(w.timeScale(), 1);
    EXPECT_FALSE(active(s.instructionPanel));
    EXPECT_TRUE(s.rccCanvas->activeSelf());
    // The exact list also proves that opening the panel showed no ad.
    EXPECT_EQ(ads.journal->shown, std::vector<std::string>{"cached:Home Screen"});
}

TEST_F(LevelFixture, FailAndSuccessPanelsOpenAndClose) {
    startLevel(2);
    call("openFailPanel");
    // Failure stops time and closing the panel starts it again; several cases below rely on the 0
    // left by an open panel.
    EXPECT_EQ(w.timeScale(), 0);
    EXPECT_TRUE(active(s.failPanel));
    EXPECT_EQ(gm().Fail, 2);
    call("closeFailPanel");
    EXPECT_EQ(w.timeScale(), 1);
    EXPECT_FALSE(active(s.failPanel));

    call("openSuccessPanel");
    call("closeSuccessPanel");
    EXPECT_FALSE(active(s.successPanel));
    EXPECT_EQ(w.timeScale(), 1);
}

TEST_F(LevelFixture, SmallButtons) {
    startLevel(2);
    call("offMainCam");
    EXPECT_FALSE(s.rccCam->activeSelf());

    Ref<SceneObject> popup = w.createObject("NoVideoPopup", s.canvas);
    GameManager& c = gm();
    // This op takes an object, so it is looked up in the type's registered ops and called with the
    // popup wrapped in a Value.
    c.type().findOp("vidNotAvailable")->call(c, engine::Value{popup});
    EXPECT_FALSE(popup->activeSelf());

    call("rateUs");
    EXPECT_EQ(
        engine::app().openedUrls(),
        std::vector<std::string>{"market://details?id=" + std::string(AdIds::GAME_BUNDLE_ID)});
}

// --- Scene changes and click sounds -----------------------------------------------------------

struct ButtonCase {
    // Serves as the test's name too, so each row's op must be unique and made of letters, digits
    // and underscores.
    const char* op;
    bool clicks;
    const char* scene;  // loaded at the end of the frame, or "" for none
    const char* shown;  // the ad it shows with no interstitial loaded and everything else ready
};
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.op; }

class Button : public LevelFixture, public ::testing::WithParamInterface<ButtonCase> {};

// Every row starts with the same ads ready, so the ad that appears, or its absence, depends on the
// op alone.
TEST_P(Button, ClicksShowsItsAdAndLoadsItsScene) {
    const ButtonCase& c = GetParam();
    ads.cachedInterstitial->ready = {"Default", "Home Screen"};
    ads.video->ready = true;
    startLevel(5);
    ads.bannerInterstitial->setInterstitialsLoaded(false);
    // Cleared after the start, so sounds of the level's beginning cannot be taken for the op's
    // click.
    engine::audio().recorder()->plays.clear();

    call(c.op);
    const auto clicks = playsOf("click");
    ASSERT_EQ(clicks.size(), c.clicks ? 1u : 0u);
    if (c.clicks) {
        EXPECT_FLOAT_EQ(clicks[0].volume, 0.7f);
        EXPECT_EQ(clicks[0].source, "GameManager");
    }
    const std::vector<std::string> noAd;
    EXPECT_EQ(ads.journal->shown, *c.shown ? std::vector<std::string>{c.shown} : noAd);

    // A requested scene replaces this one at the end of the frame, so the sounds and ads were read
    // before it.
    frame();
    if (*c.scene) {
        EXPECT_EQ(activeScene(), c.scene);
        // Looks for an object named after the scene, so the scene's contents must have come in and
        // not only its name changed.
        EXPECT_TRUE(w.findPath(std::string(c.scene) + "Loaded"));
        // The reference turns empty once its object is destroyed with the old scene.
        EXPECT_FALSE(s.gameManager) << "the game scene was replaced";
    } else {
        EXPECT_TRUE(s.gameManager);
    }
    EXPECT_EQ(errorCount(), 0) << logText();
}

INSTANTIATE_TEST_SUITE_P(
    Ops, Button,
    ::testing::Values(ButtonCase{"pauseGame", true, "", ""}, ButtonCase{"resumeGame", true, "", ""},
                      ButtonCase{"mainMenu", true, "MainMenu", "cached:Default"},
                      ButtonCase{"restartLevel", true, "MainScene", "cached:Home Screen"},
                      ButtonCase{"nextLevel", false, "LevelSelector", "video"},
                      ButtonCase{"resetPlayer", false, "LevelSelector", ""},
                      ButtonCase{"closeInstructionPanel", false, "", "cached:Home Screen"},
                      ButtonCase{"addCoins", false, "", ""}, ButtonCase{"rateUs", false, "", ""},
                      ButtonCase{"b_ClickSound", true, "", ""}),
    [](const auto& p) { return std::string(p.param.op); });

TEST_F(LevelFixture, RestartFromTheFailurePanelRunsTimeBeforeTheLoad) {
    startLevel(4);
    call("openFailPanel");
    call("restartLevel");
    // The open failure panel held time at 0; left there, the reloaded level would start frozen.
    EXPECT_EQ(w.timeScale(), 1) << "set in the same call, before the load takes effect";
    EXPECT_EQ(activeScene(), "") << "the load waits for the end of the frame";
    frame();
    EXPECT_EQ(activeScene(), "MainScene");
    EXPECT_EQ(w.timeScale(), 1);
}

// In contrast to restartLevel and mainMenu, nextLevel does not set the time scale, so the 0 of the
// failure panel carries over into LevelSelector.
TEST_F(LevelFixture, NextLevelLeavesTheTimeScale) {
    startLevel(4);
    call("openFailPanel");
    call("nextLevel");
    EXPECT_EQ(w.timeScale(), 0);
    frame();
    EXPECT_EQ(activeScene(), "LevelSelector");
    EXPECT_EQ(w.timeScale(), 0);
}

TEST_F(LevelFixture, MainMenuStillClosesTheFailurePanelAfterRequestingTheLoad) {
    startLevel(4);
    call("openFailPanel");
    call("mainMenu");
    // The load waits for the end of the frame, so the rest of the op still runs on live objects:
    // the panel closes and time runs before the scene changes.
    EXPECT_FALSE(active(s.failPanel));
    EXPECT_EQ(w.timeScale(), 1);
    frame();
    EXPECT_EQ(activeScene(), "MainMenu");
}

// The level's reset empties the whole store, settings included, whereas the main menu's reset
// keeps the settings.
TEST_F(LevelFixture, ResetErasesEveryKey) {
    storeKeys(3, 1);
    engine::prefs().setInt(keys::kTotalMoney, 1200);
    engine::prefs().setInt(keys::kSavedLevel, 4);
    engine::prefs().setInt("Bus1Owned", 1);
    // The scene is built after the keys are written, so the controller starts from a store that
    // has something to erase.
    buildScene();
    frame();
    call("resetPlayer");
    // Checked without a frame after the call, so the erase is done within the op and does not wait
    // for the scene change.
    EXPECT_TRUE(engine::prefs().all().empty());
    for (const char* key :
         {keys::kTotalMoney, keys::kActivePlayer, keys::kLevel, keys::kSavedLevel})
        EXPECT_EQ(engine::prefs().getInt(key), 0) << key;
}

}  // namespace
}  // namespace leveltest
