// The control that earns a reward through a video: what each way the video ends runs, the reward
// only for a video played to its end, a notice for a video closed early, and no second video
// while one plays.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameKeys.h"
#include "GameTypes.h"
#include "ads/WatchVideo.h"
#include "platform/ads/RewardedVideo.h"
#include "platform/app/App.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "support/EngineTest.h"
#include "support/TestAdNetworks.h"

namespace {

using engine::Ref;
using engine::SceneObject;
using engine::VideoResult;

// A popup's Watch button on a RewardedVideo bound to a WatchVideo, as the scenes bind them.
class RewardedVideoTest : public testsupport::EngineTest {
protected:
    // Builds the whole chain the tests drive. A click makes the button call Show on the
    // RewardedVideo of its own object, which asks the ad network for a video; finishVideo then
    // plays the network's part and reports how it ended. On that result the control calls an
    // operation of the WatchVideo on the offer object, which pays the coins or shows the popup.
    // Each link is bound by object, type name and operation name.
    RewardedVideoTest() {
        game::registerAllTypes();
        engine::app().reset();
        engine::setPrefs(engine::PrefStore::inMemory());
        nets.install();
        nets.video->ready = true;
        offer = w.createObject("Offer");
        offer->addComponent<WatchVideo>();
        noVideo = w.createObject("NoVideo");
        offer->component<WatchVideo>().NotAvailPopup = noVideo->addComponent<engine::Image>();
        // Hidden from the start, so that finding it active later proves the not-available
        // operation ran.
        noVideo->setActive(false);
        watch = w.createObject("Watch");
        engine::Button& b = watch->addComponent<engine::Button>().get();
        b.target = watch;
        b.targetType = "RewardedVideo";
        b.op = "Show";
        // The button above already names this component by type; this first call to video() is
        // what adds it.
        engine::RewardedVideo& v = video();
        v.watchedTarget = offer;
        v.watchedType = "WatchVideo";
        v.watchedOp = "ifvideowatched";
        v.notAvailableTarget = offer;
        v.notAvailableType = "WatchVideo";
        v.notAvailableOp = "ifvideonotwatched";
        w.frame(1.0 / 60);
    }
    // The network list is global and would otherwise still refer to this fixture's networks after
    // they are gone. The body runs before the members are destroyed, so they still exist at this
    // point.
    ~RewardedVideoTest() override { engine::adNetworks() = {}; }

    engine::RewardedVideo& video() {
        // Adds the component on the first call only, so later calls reach the same one with its
        // bindings intact.
        if (!watch->getComponent<engine::RewardedVideo>())
            watch->addComponent<engine::RewardedVideo>();
        return watch->component<engine::RewardedVideo>();
    }
    bool clickWatch() { return watch->component<engine::Button>().click(); }
    static int coins() { return engine::prefs().getInt(keys::kTotalMoney); }
    // Counts requests that reached the network, not clicks: a click the control swallows leaves
    // the number as it was.
    int rewardedShows() const {
        int n = 0;
        for (const std::string& c : nets.journal->calls) n += c == "video.showRewarded";
        return n;
    }

    engine::TestAdNetworks nets;
    Ref<SceneObject> offer, noVideo, watch;
};

TEST_F(RewardedVideoTest, OnlyAVideoPlayedToItsEndPays) {
    struct Case {
        const char* name;
        bool ready;
        bool bindNotAvailable;
        VideoResult end;  // how the video ends, when one plays
        int coins;
        bool noVideoPopup;
        std::vector<std::string> notices;
    };
    const Case cases[] = {
        {"watched to its end", true, true, VideoResult::Watched, 500, false, {}},
        {"closed early",
         true,
         true,
         VideoResult::ClosedEarly,
         0,
         false,
         {"The video was closed before its end, so there is no reward."}},
        {"none ready", false, true, VideoResult::NotAvailable, 0, true, {}},
        {"none ready, nothing bound",
         false,
         false,
         VideoResult::NotAvailable,
         0,
         false,
         {"No video right now. Try again later!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one world, so the coins, the notices and the popup of the row before have
        // to be cleared first.
        engine::prefs().deleteAll();
        engine::app().reset();
        noVideo->setActive(false);
        nets.video->ready = c.ready;
        // Nothing binds the target again, so a row that clears it has to come after those that
        // need it.
        if (!c.bindNotAvailable) video().notAvailableTarget = {};
        ASSERT_TRUE(clickWatch());
        EXPECT_EQ(coins(), 0) << "nothing at the click";
        // With no video ready the click alone settles the outcome: there is nothing to finish, and
        // the row's end value is not used.
        if (c.ready) {
            EXPECT_TRUE(nets.video->finishVideo(c.end));
        }
        EXPECT_EQ(coins(), c.coins);
        EXPECT_EQ(noVideo->activeSelf(), c.noVideoPopup);
        EXPECT_EQ(engine::app().notices(), c.notices);
        EXPECT_TRUE(watch->activeSelf());
    }
    EXPECT_EQ(engine::log().errorCount(), 0);
}

TEST_F(RewardedVideoTest, ClicksWhileItsVideoPlaysStartNoOtherAndTheRewardComesOnce) {
    ASSERT_TRUE(clickWatch());
    // The button accepts the second click as well; it is the control behind it that declines to
    // ask the network again, as the count of one shows.
    ASSERT_TRUE(clickWatch());
    EXPECT_EQ(rewardedShows(), 1);
    EXPECT_TRUE(nets.video->finishVideo(VideoResult::Watched));
    // The video has already ended, so the network has none left to finish and no second reward can
    // come from it.
    EXPECT_FALSE(nets.video->finishVideo(VideoResult::Watched));
    EXPECT_EQ(coins(), 500);
    // Another video afterwards pays again.
    ASSERT_TRUE(clickWatch());
    EXPECT_TRUE(nets.video->finishVideo(VideoResult::Watched));
    EXPECT_EQ(coins(), 1000);
}

// The success panel's bonus: the button goes once the reward is paid, not before.
TEST_F(RewardedVideoTest, AOnceOnlyRewardHidesItsButtonWhenPaid) {
    video().hideWhenWatched = true;
    ASSERT_TRUE(clickWatch());
    EXPECT_TRUE(nets.video->finishVideo(VideoResult::ClosedEarly));
    EXPECT_TRUE(watch->activeSelf()) << "closed early: the player may try again";
    ASSERT_TRUE(clickWatch());
    EXPECT_TRUE(nets.video->finishVideo(VideoResult::Watched));
    EXPECT_FALSE(watch->activeSelf());
    // A hidden button refuses the click, which keeps the reward at a single 500.
    EXPECT_FALSE(clickWatch());
    EXPECT_EQ(coins(), 500);
}

TEST_F(RewardedVideoTest, AVideoThatEndsAfterItsControlIsGonePaysNobody) {
    ASSERT_TRUE(clickWatch());
    engine::destroy(watch);
    // Lets the removal take effect before the video ends.
    w.frame(1.0 / 60);
    // The network still has a result to deliver and does so. The offer that pays is alive too, but
    // the way to it led through the destroyed control, so no coins arrive and no error is logged.
    EXPECT_TRUE(nets.video->finishVideo(VideoResult::Watched));
    EXPECT_EQ(coins(), 0);
    EXPECT_EQ(engine::log().errorCount(), 0);
}

TEST_F(RewardedVideoTest, AMissingBindingEndsWithALogLineNamingIt) {
    // One letter too many, set after the control has started. The name is looked up later than
    // that, so the mistake shows when a video is played and not when the scene starts.
    video().watchedOp = "ifvideowatchedd";
    ASSERT_TRUE(clickWatch());
    EXPECT_TRUE(nets.video->finishVideo(VideoResult::Watched));
    EXPECT_EQ(coins(), 0);
    EXPECT_EQ(engine::log().errorCount(), 1);
    EXPECT_TRUE(engine::log().contains("WatchVideo has no operation 'ifvideowatchedd'"));
}

}  // namespace
