// The offer of coins for a video: the reward, the popups, the blocked main canvas, and every
// combination of references the scene may leave empty.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "GameKeys.h"
#include "GameTypes.h"
#include "ads/WatchVideo.h"
#include "platform/core/Engine.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/CanvasGroup.h"
#include "support/EngineTest.h"
#include "support/RowName.h"

namespace {

using engine::Ref;
using engine::SceneObject;

// A menu screen: its main canvas (with the canvas group that blocks it), the offer popup, the
// not-available popup (hidden), the coins text, and the component on an object of its own.
class WatchVideoTest : public testsupport::EngineTest {
protected:
    // Besides the four references it is given, WatchVideo works on the canvas group, which it
    // reaches through MainCanvas because both sit on the same object. The component has an object
    // of its own outside the canvas, so hiding a popup does not hide the component with it.
    WatchVideoTest() {
        game::registerAllTypes();
        engine::setPrefs(engine::PrefStore::inMemory());
        canvas = w.createObject("Canvas");
        canvas->addComponent<engine::Canvas>();
        group = canvas->addComponent<engine::CanvasGroup>();
        offer = w.createObject("WatchVideoPopup", canvas);
        offer->addComponent<engine::Image>();
        notAvailable = w.createObject("NotAvailPopup", canvas);
        notAvailable->addComponent<engine::Image>();
        notAvailable->setActive(false);
        coins = w.createObject("Coins", canvas)->addComponent<engine::Text>();
        video = &w.createObject("Rewards")->addComponent<WatchVideo>().get();
        wireAll();
    }
    // Sets all four references; tests for incomplete scenes clear some of them afterwards.
    void wireAll() {
        video->CoinsText = coins;
        video->NotAvailPopup = notAvailable->getComponent<engine::Image>();
        video->WatchVideoPopup = offer->getComponent<engine::Image>();
        video->MainCanvas = canvas->getComponent<engine::Canvas>();
    }
    // Called by name as the popups' controls call it, with the engine's guard around it.
    void call(const char* op, engine::Value argument = {}) {
        // Looked up by name so that a renamed or unregistered operation fails here, as it would
        // for a control in a scene. The argument matters to OffTarget, which takes the object to
        // hide; the other operations are called with the empty default.
        const engine::OpInfo* info = video->type().findOp(op);
        ASSERT_NE(info, nullptr) << op;
        w.guarded(*video, op, [&] { info->call(*video, argument); });
    }
    int total() const { return engine::prefs().getInt(keys::kTotalMoney); }

    Ref<SceneObject> canvas, offer, notAvailable;
    Ref<engine::CanvasGroup> group;
    Ref<engine::Text> coins;
    // Points into the world, which owns the component; the fixture never deletes it.
    WatchVideo* video = nullptr;
};

TEST_F(WatchVideoTest, EveryRewardPays500MoreWithNoLimitAndShowsTheTotal) {
    engine::prefs().setInt(keys::kTotalMoney, 40);
    for (int reward = 1; reward <= 3; ++reward) {
        // The reward hides the offer and unblocks the canvas, so both are put back each round;
        // otherwise rounds two and three would pass without the operation doing anything. The
        // total goes 40, 540, 1040, 1540.
        offer->setActive(true);
        group->interactable = false;
        call("ifvideowatched");
        EXPECT_EQ(total(), 40 + 500 * reward);
        EXPECT_EQ(coins->textUtf8(), std::to_string(40 + 500 * reward));
        EXPECT_FALSE(offer->activeSelf());
        EXPECT_TRUE(group->interactable);
    }
    EXPECT_EQ(engine::log().errorCount(), 0);
}

TEST_F(WatchVideoTest, TheFirstRewardOnAFreshStoreLeaves500) {
    // A total that was never stored has to count as 0, which a key already present would not test.
    ASSERT_FALSE(engine::prefs().hasKey(keys::kTotalMoney));
    call("ifvideowatched");
    EXPECT_EQ(total(), 500);
    EXPECT_EQ(coins->textUtf8(), "500");
}

TEST_F(WatchVideoTest, ATotalNearTheTopOfTheStoreStopsThere) {
    const int top = std::numeric_limits<int>::max();
    // Adding 500 here would pass the largest int by 400 and overflow. The total has to stop at the
    // maximum instead, without an error in the log.
    engine::prefs().setInt(keys::kTotalMoney, top - 100);
    call("ifvideowatched");
    EXPECT_EQ(total(), top);
    EXPECT_EQ(engine::log().errorCount(), 0);
}

// Which references the scene has set, and what an operation leaves behind.
struct RefsCase {
    const char* name;
    const char* op;
    bool coinsText, notAvail, offerPopup, mainCanvas;  // set in the scene
    // Set to the opposite of what the operation would leave, so a canvas that was never touched
    // can be told from one that was set.
    bool interactableBefore;
    // After the call:
    int total;
    const char* text;
    bool offerShown, notAvailShown, interactable;
};
// Found by googletest through the argument's namespace; a failing case then prints its name
// instead of the raw bytes of the struct.
void PrintTo(const RefsCase& c, std::ostream* os) { *os << c.name; }

class References : public WatchVideoTest, public ::testing::WithParamInterface<RefsCase> {};

TEST_P(References, EmptyOnesAreSkipped) {
    const RefsCase& c = GetParam();
    // The fixture has wired everything, so a row only takes references away. The objects
    // themselves stay in the world and can still be inspected.
    if (!c.coinsText) video->CoinsText = {};
    if (!c.notAvail) video->NotAvailPopup = {};
    if (!c.offerPopup) video->WatchVideoPopup = {};
    if (!c.mainCanvas) video->MainCanvas = {};
    group->interactable = c.interactableBefore;
    call(c.op);
    EXPECT_EQ(total(), c.total);
    // Read through the fixture's own reference, so it also shows that the text stays empty when
    // CoinsText was not set.
    EXPECT_EQ(coins->textUtf8(), c.text);
    EXPECT_EQ(offer->activeSelf(), c.offerShown);
    EXPECT_EQ(notAvailable->activeSelf(), c.notAvailShown);
    EXPECT_EQ(group->interactable, c.interactable);
    EXPECT_EQ(engine::log().errorCount(), 0);
}

// The rows show what depends on what. After a reward the coins are paid whatever is missing, but
// the canvas is unblocked only where the offer popup is set too: WatchedNoOfferLeavesTheCanvas
// ends with 500 coins and interactable still false. Without a video, blocking the canvas needs the
// canvas reference alone, so NotWatchedNoOffer still goes from true to false. The last row calls
// the offer button's own operation, which changes none of the checked values.
INSTANTIATE_TEST_SUITE_P(
    Ops, References,
    ::testing::Values(
        //                name, op, coins text, not-available, offer, canvas set; interactable
        //                before; total, text, offer shown, not-available shown, interactable after
        RefsCase{"WatchedAllSet", "ifvideowatched", true, true, true, true, false, 500, "500",
                 false, false, true},
        RefsCase{"WatchedNoOfferLeavesTheCanvas", "ifvideowatched", true, true, false, true, false,
                 500, "500", true, false, false},
        RefsCase{"WatchedNoCanvas", "ifvideowatched", true, true, true, false, false, 500, "500",
                 false, false, false},
        RefsCase{"WatchedNoText", "ifvideowatched", false, true, true, true, false, 500, "", false,
                 false, true},
        RefsCase{"WatchedNothingSetStillPays", "ifvideowatched", false, false, false, false, false,
                 500, "", true, false, false},
        RefsCase{"NotWatchedAllSet", "ifvideonotwatched", true, true, true, true, true, 0, "",
                 false, true, false},
        RefsCase{"NotWatchedNoOffer", "ifvideonotwatched", true, true, false, true, true, 0, "",
                 true, true, false},
        RefsCase{"NotWatchedNoCanvas", "ifvideonotwatched", true, true, true, false, true, 0, "",
                 false, true, true},
        RefsCase{"NotWatchedNoNotAvailable", "ifvideonotwatched", true, false, true, true, true, 0,
                 "", false, false, false},
        RefsCase{"NotWatchedNothingSet", "ifvideonotwatched", false, false, false, false, true, 0,
                 "", true, false, true},
        RefsCase{"TheOfferButtonItselfPaysNothing", "watchvideo", true, true, true, true, false, 0,
                 "", true, false, false}),
    testsupport::RowName());

TEST_F(WatchVideoTest, ClosingTheNotAvailablePopupUnblocksTheScreen) {
    call("ifvideonotwatched");
    // Makes sure the popup is up and the screen blocked, so that the call below has something to
    // undo.
    ASSERT_TRUE(notAvailable->activeSelf());
    ASSERT_FALSE(group->interactable);
    call("OffTarget", notAvailable);
    // Hidden by the first call, not by OffTarget, which is given the other popup; closing that one
    // must not bring the offer back.
    EXPECT_FALSE(offer->activeSelf());
    EXPECT_FALSE(notAvailable->activeSelf());
    EXPECT_TRUE(group->interactable);
    EXPECT_EQ(engine::log().errorCount(), 0);
}

TEST_F(WatchVideoTest, OffTargetWithoutACanvasOnlyHidesTheTarget) {
    video->MainCanvas = {};
    // With no canvas set the group is out of reach, so it has to keep this value while the target
    // is still hidden.
    group->interactable = false;
    call("OffTarget", offer);
    EXPECT_FALSE(offer->activeSelf());
    EXPECT_FALSE(group->interactable);
    EXPECT_EQ(engine::log().errorCount(), 0);
}

TEST_F(WatchVideoTest, OffTargetWithoutATargetEndsWithALogLineAndChangesNothing) {
    // Starts blocked, so that an operation which unblocked the canvas before noticing the empty
    // target would be caught.
    group->interactable = false;
    call("OffTarget", Ref<SceneObject>{});
    // The guard in call() turns the failure into a single log entry and the test carries on to
    // check the state.
    EXPECT_EQ(engine::log().errorCount(), 1);
    EXPECT_TRUE(engine::log().contains("OffTarget"));
    EXPECT_FALSE(group->interactable);
    EXPECT_TRUE(offer->activeSelf());
}

}  // namespace
