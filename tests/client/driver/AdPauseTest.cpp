// A full-screen ad covers the game as another activity covers it on a phone: the game's frames,
// sound and input stand still under it, the ad's own countdown runs, and once it is closed the
// game goes on exactly where it was. Played on the game itself: level 8's countdown.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "ads/AdManager.h"
#include "client/driver/Game.h"
#include "level/TimerScript.h"
#include "platform/ads/HouseAds.h"
#include "platform/audio/Mixer.h"
#include "platform/core/detail/WorldBuild.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/Button.h"
#include "support/TempDir.h"

namespace {

using engine::Ref;
using engine::SceneObject;

// Runs the real game with house ads and stands in for the player: the helpers run frames, wait for
// a panel and close an ad by its button.
class AdPause : public ::testing::Test {
protected:
    // The ad settings and the AdManager instance outlive a single test, so the settings are saved
    // for the destructor to put back and the instance is emptied. The recording mixer lets the
    // test ask whether the sound is paused.
    AdPause() {
        engine::log().setEcho(false);
        engine::log().clear();
        engine::input().setDriving({});
        engine::audio().setMixer(std::make_unique<engine::NullMixer>());
        saved_ = engine::houseAdSettings();
        engine::houseAdSettings() = {};  // every ad fills at once
        AdManager::instance = {};
    }
    ~AdPause() override {
        AdManager::instance = {};
        engine::houseAdSettings() = saved_;
        engine::log().setEcho(true);
    }

    // Frames until `path` is active, at most `seconds` of them.
    bool runUntilActive(client::Game& game, const char* path, double seconds) {
        // The path is looked at before each frame, so one that is active already costs no frame.
        // It need not exist yet, hence the null check.
        for (long i = game.framesFor(seconds); i > 0; --i) {
            if (const SceneObject* o = game.world().findPath(path).tryGet();
                o && o->activeInHierarchy())
                return true;
            game.frame();
        }
        return false;
    }
    static void run(client::Game& game, double seconds) {
        for (long i = game.framesFor(seconds); i > 0; --i) game.frame();
    }
    // Waits out the ad's countdown and closes it by its button, as a player does.
    static void closeAd(client::Game& game) {
        // A failed ASSERT here leaves only this helper, not the test that called it.
        const engine::HouseAdPanel* ad = engine::fullScreenAd().tryGet();
        ASSERT_NE(ad, nullptr);
        // The button is clicked only after the ad's own waiting time has run; the frame after the
        // click lets the game take up again.
        run(game, ad->closeAfter);
        ASSERT_TRUE(ad->closeButton->click());
        game.frame();
    }

    const testsupport::TempDir dataDir_{"adpause"};
    engine::HouseAdSettings saved_;
};

TEST_F(AdPause, Level8sCountdownDoesNotRunBehindAnAdAndGoesOnFromWhereItWas) {
    client::Game game({SCHOOLBUS_ASSETS_DIR, dataDir_});
    // Both preferences are set after the game is constructed and before start(), so that they are
    // in place when the scene loads.
    engine::prefs().setInt("Level", 8);
    engine::prefs().setInt("SavedLevel", 7);
    ASSERT_TRUE(game.start("MainScene"));
    {
        engine::detail::BuildScope scope(game.world());
        game.world().createObject("AdManager")->addComponent<AdManager>();
    }
    ASSERT_TRUE(runUntilActive(game, "Panels/InstructionPanel", 20));
    ASSERT_TRUE(game.world()
                    .findPath("Panels/InstructionPanel/CloseButton")
                    ->component<engine::Button>()
                    .click());
    ASSERT_TRUE(engine::fullScreenAd()) << "closing the instructions shows an interstitial";
    closeAd(game);
    const char* timerPath = "Levels/Level8/CountdownCanvas/Timer";
    ASSERT_TRUE(runUntilActive(game, timerPath, 5));
    // Long enough for the countdown to have dropped below 90, so that the later comparison is made
    // with a timer known to be running.
    run(game, 2.5);
    const TimerScript& timer = game.world().findPath(timerPath)->component<TimerScript>();
    const int left = timer.timeLeft;
    ASSERT_LT(left, 90) << "the countdown runs";
    // A copy, not a reference, so that it keeps the moment before the ad while the world's own
    // clock can move.
    const engine::Time before = game.world().time();

    AdManager::Instance().StartInfo();
    const Ref<engine::HouseAdPanel> panel = engine::fullScreenAd();
    ASSERT_TRUE(panel);
    // Pressed while the ad is up. If the key were kept for the game, the pause panel would be open
    // after the frames that follow.
    engine::input().pressBackKey();
    // Ten seconds of frames are asked for, yet neither the world's time nor its frame number may
    // move. They do reach the ad, whose countdown has to be over by then.
    run(game, 10);
    const engine::NullMixer* sound = engine::audio().recorder();
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->paused);
    EXPECT_EQ(timer.timeLeft, left);
    EXPECT_EQ(game.world().time().gameTime, before.gameTime);
    EXPECT_EQ(game.world().time().frame, before.frame);
    EXPECT_EQ(game.world().timeScale(), before.timeScale);
    EXPECT_FALSE(game.world().findPath("Panels/PausePanel")->activeSelf())
        << "the back key did not reach the game";
    EXPECT_FALSE(panel->countingDown()) << "the ad's own countdown ran";

    ASSERT_TRUE(panel->closeButton->click());
    // The first frame after closing is an ordinary one: one frame more and one dt of game time,
    // with none of the ten seconds made up for.
    game.frame();
    EXPECT_FALSE(engine::fullScreenAd());
    EXPECT_FALSE(sound->paused);
    EXPECT_EQ(game.world().time().frame, before.frame + 1);
    EXPECT_NEAR(game.world().time().gameTime, before.gameTime + game.dt(), 1e-9);
    // With the frame above this is just over one second, so the countdown drops by exactly one.
    // Had time under the ad been counted, it would have dropped further.
    run(game, 1.01);
    EXPECT_EQ(timer.timeLeft, left - 1) << "the countdown goes on from where it stood";
    EXPECT_EQ(engine::log().errorCount(), 0);
}

}  // namespace
