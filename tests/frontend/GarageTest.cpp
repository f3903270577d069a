// The bus garage: browsing without wrap-around, buying, picking the bus, the bonus coins, the
// price or ownership shown for the bus in view, and the back key.

#include "FrontendFixture.h"
#include "frontend/InAppPurchase.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/detail/WorldBuild.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"

using namespace engine;

namespace {

// Assembles a garage screen by hand, presses its buttons through the component's own methods and
// compares what it shows and what it stores. The tests write preferences first, build with
// makeGarage and run a frame so that the garage opens on that state. The view helper condenses the
// visible state into one string, so a single comparison covers model, camera, price and buttons.
// The preference store is the state shared between the garage and the checks, and scene changes
// show only after a further frame.
class GarageTest : public fronttest::FrontendTest {
protected:
    // A garage of `buses` buses priced 0, 1000, 2000, ... with stands 10 m apart, built as a scene
    // is: its created hook runs once every field is filled. `prices` shortens the price list.
    InAppPurchase& makeGarage(int buses = 3, int prices = -1) {
        // The scope lasts until makeGarage returns, so the fields below can be filled in any order
        // before the created hook sees them.
        engine::detail::BuildScope scope(w);
        auto canvas = make("Canvas");
        canvas->addComponent<Canvas>();
        canvas->addComponent<CanvasGroup>();
        auto o = make("Garage");
        o->addComponent<AudioSource>();
        InAppPurchase& g = o->addComponent<InAppPurchase>().get();
        g.MainCamera = make("GarageCamera")->addComponent<Camera>();
        g.MainCanvas = canvas->getComponent<Canvas>();
        for (int i = 0; i < buses; ++i) {
            auto bus = make("Bus" + std::to_string(i));
            // Every model starts hidden, so a '#' in view can only come from the garage showing
            // that bus.
            bus->setActive(false);
            g.Player.push_back(bus);
            auto stand = make("Stand" + std::to_string(i));
            // The x coordinate identifies the stand: 0, 10 and 20 for buses 0, 1 and 2. The view
            // helper reads it back from the camera.
            stand->setPosition({10.0f * i, 2, -5});
            g.CameraPoint.push_back(stand);
            g.PlayerKey.push_back("Bus" + std::to_string(i) + "Owned");
            // With prices at -1 each bus gets a price; makeGarage(3, 2) gives three buses but only
            // the prices 0 and 1000.
            if (prices < 0 || i < prices) g.PlayerPrice.push_back(1000 * i);
        }
        g.PriceText = make("Price", canvas)->addComponent<Text>();
        g.TotalCoinsText = make("Coins", canvas)->addComponent<Text>();
        g.UnlockButton = make("Unlock", canvas)->addComponent<Button>();
        g.PlayButton = make("Play", canvas)->addComponent<Button>();
        g.WatchVideoPopup = make("VideoPopup", canvas);
        g.WatchVideoPopup->setActive(false);
        g.ButtonClickSound = {"click"};
        return g;
    }
    // Which bus is in view, as the garage shows it: the active model, the camera, the buttons.
    std::string view(const InAppPurchase& g) const {
        // For example, ".#. x=10 price=1000 buy" means that only bus 1 is active, the camera is at
        // its stand, and the unlock button shows while the play button is hidden.
        std::string s;
        for (const Ref<SceneObject>& bus : g.Player) s += bus->activeSelf() ? '#' : '.';
        s += " x=" + std::to_string(static_cast<int>(g.MainCamera->object().position().x));
        s += " price=" + g.PriceText->textUtf8();
        s += g.UnlockButton->object().activeSelf() ? " buy" : "";
        s += g.PlayButton->object().activeSelf() ? " play" : "";
        return s;
    }
};

TEST_F(GarageTest, OpensOnTheFirstBusOwnedWithTheBalance) {
    prefs().setInt("ActivePlayer", 2);  // the garage opens on the first bus anyway
    InAppPurchase& g = makeGarage();
    frames(1);
    EXPECT_EQ(view(g), "#.. x=0 price=Owned play");  // owned, but bus 2 is the one driven
    // Nothing in the test stores this key, so opening the garage must itself have recorded the
    // first bus as owned.
    EXPECT_EQ(prefs().getInt("Bus0Owned"), 1);
    EXPECT_EQ(g.TotalCoinsText->textUtf8(), "0");
}

TEST_F(GarageTest, BrowsingStopsAtTheEndsAndRefreshesTheButtons) {
    prefs().setInt("Bus2Owned", 1);
    InAppPurchase& g = makeGarage();
    frames(1);
    struct Step {
        void (InAppPurchase::*press)();
        const char* view;
    };
    // The rows run in sequence on one garage, so each starts from the bus the previous press left
    // in view; reordering them changes the expected strings.
    const Step steps[] = {
        // At the first bus the view stays; bus 0 is the chosen one ("ActivePlayer" absent).
        {&InAppPurchase::BackButton, "#.. x=0 price=Driving play"},
        {&InAppPurchase::NextButton, ".#. x=10 price=1000 buy"},
        {&InAppPurchase::NextButton, "..# x=20 price=Owned play"},
        {&InAppPurchase::NextButton,
         "..# x=20 price=Owned play"},  // at the last bus: only a refresh
        {&InAppPurchase::BackButton, ".#. x=10 price=1000 buy"},
    };
    int n = 0;
    for (const Step& s : steps) {
        ((g).*s.press)();
        EXPECT_EQ(view(g), s.view) << "after press " << ++n;
    }
    // All five presses click, including the two at the ends that do not move the view.
    EXPECT_EQ(clicks(0.7f), 5);
}

TEST_F(GarageTest, BuyingNeedsTheWholePrice) {
    struct Case {
        int balance;
        bool bought;
    };
    // Bus 1 costs 1000 * 1 = 1000. A balance of exactly 1000 buys it and leaves 0, while 999 buys
    // nothing and stays 999.
    for (Case c : {Case{1000, true}, Case{999, false}}) {
        SCOPED_TRACE("balance " + std::to_string(c.balance));
        // Without this, the bus bought in the first case would still be owned in the second.
        prefs().deleteAll();
        prefs().setInt("TotalMoney", c.balance);
        InAppPurchase& g = makeGarage();
        frames(1);
        g.NextButton();
        g.f_UnlockButton();
        EXPECT_EQ(prefs().getInt("Bus1Owned"), c.bought ? 1 : 0);
        EXPECT_EQ(prefs().getInt("TotalMoney"), c.bought ? 0 : c.balance);
        EXPECT_EQ(g.WatchVideoPopup->activeSelf(), !c.bought);
        // A refused purchase opens the video popup and also blocks input on the main canvas behind
        // it.
        EXPECT_EQ(g.MainCanvas->object().component<CanvasGroup>().interactable, c.bought);
        EXPECT_EQ(view(g), c.bought ? ".#. x=10 price=Owned play" : ".#. x=10 price=1000 buy");
        if (c.bought) {
            EXPECT_EQ(g.TotalCoinsText->textUtf8(), "0");
            // The reward is 500 coins, taking the balance from 0 to 500; the text must follow at
            // once, as no frame runs before it is checked.
            g.addCoins();
            EXPECT_EQ(prefs().getInt("TotalMoney"), 500);
            EXPECT_EQ(g.TotalCoinsText->textUtf8(), "500");
        }
        // The load and the frame after it leave this garage's scene before the next case builds
        // another.
        scenes().loadScene("Empty");
        frames(1);
    }
}

TEST_F(GarageTest, PlayStoresTheBusInViewAndLeavesByFreeMode) {
    for (int freeMode : {1, 0}) {
        SCOPED_TRACE("FreeMode " + std::to_string(freeMode));
        prefs().setInt("FreeMode", freeMode);
        InAppPurchase& g = makeGarage();
        frames(1);
        // Moving to bus 1 makes the stored choice differ from 0, which is what an absent
        // ActivePlayer reads as.
        g.NextButton();
        g.f_PlayButton();
        frames(1);
        EXPECT_EQ(prefs().getInt("ActivePlayer"), 1);
        EXPECT_EQ(scene(), freeMode ? "Loading" : "LevelSelector");
    }
}

TEST_F(GarageTest, BackKeyLeavesForTheScreenItCameFrom) {
    struct Case {
        int freeMode;  // -1: never written
        const char* scene;
    };
    // An absent FreeMode must lead to the same screen as a stored 0.
    for (Case c : {Case{1, "MainMenu"}, Case{0, "LevelSelector"}, Case{-1, "LevelSelector"}}) {
        SCOPED_TRACE("FreeMode " + std::to_string(c.freeMode));
        prefs().deleteAll();
        if (c.freeMode >= 0) prefs().setInt("FreeMode", c.freeMode);
        makeGarage();
        // The first frame runs without a key press and must leave the scene alone, which shows
        // that the later change comes from the back key.
        const std::string before = scene();
        frames(1);
        EXPECT_EQ(scene(), before);
        input().pressBackKey();
        // A new input frame begins between the press and the world's frame, and another begins
        // afterwards, so the next case does not start in the input frame of this press.
        input().beginFrame();
        frames(1);
        input().beginFrame();
        EXPECT_EQ(scene(), c.scene);
        scenes().loadScene("Empty");
        frames(1);
    }
}

TEST_F(GarageTest, ListsOfDifferentLengthsAreAContentErrorAndNothingIndexesPastThem) {
    InAppPurchase& g = makeGarage(3, 2);
    frames(1);
    ASSERT_EQ(log().errorCount(), 1);
    const std::string& line = log().lines().back().text;
    EXPECT_NE(
        line.find("Player, CameraPoint, PlayerKey and PlayerPrice differ in length (3, 3, 3, 2)"),
        std::string::npos)
        << line;
    g.NextButton();
    g.NextButton();
    g.NextButton();
    // Three presses would pass index 1 if the three buses set the limit. The shortest list has two
    // entries, so browsing stops at 2 - 1 = 1.
    EXPECT_EQ(g.CurrentObject, 1);
    // The mismatch is reported once on opening; browsing afterwards must not repeat it.
    EXPECT_EQ(log().errorCount(), 1);
}

TEST_F(GarageTest, TheBusInViewIsNamedDescribedAndItsHandlingBarredBesideTheOthers) {
    InAppPurchase& g = makeGarage(3);
    // Bus 0 the quickest and heaviest, bus 1 in the middle, bus 2 a model that does not drive.
    const float topSpeeds[] = {16, 13}, masses[] = {12000, 7000};
    for (int i = 0; i < 2; ++i) {
        g.Player[i]->addComponent<Rigidbody>()->mass = masses[i];
        VehicleController& v = g.Player[i]->addComponent<VehicleController>().get();
        v.isPlayer = false;
        v.topSpeed = topSpeeds[i];
    }
    g.PlayerName = {"Classic", "Shorty"};  // bus 2 has no name: it shows none
    g.PlayerAbout = {"The yellow one.", "The short one."};
    g.NameText = make("Name")->addComponent<Text>();
    g.AboutText = make("About")->addComponent<Text>();
    for (int k = 0; k < InAppPurchase::kHandlingCount; ++k)
        g.HandlingBars.push_back(make("Bar" + std::to_string(k))->addComponent<Image>());
    // A Handling value is used directly as an index into HandlingBars, which is why the loop above
    // makes kHandlingCount bars.
    auto bar = [&](InAppPurchase::Handling k) { return g.HandlingBars[k]->fillAmount(); };
    frames(1);
    EXPECT_EQ(g.NameText->textUtf8(), "Classic");
    EXPECT_EQ(g.AboutText->textUtf8(), "The yellow one.");
    EXPECT_EQ(bar(InAppPurchase::TopSpeed), 1.0f) << "the quickest bus fills its bar";
    EXPECT_EQ(bar(InAppPurchase::Weight), 1.0f);
    // Neither bus sets a pull, so both keep the component's default and there is no spread to
    // scale by.
    EXPECT_EQ(bar(InAppPurchase::Pull), 1.0f) << "a figure all buses share fills every bar";
    g.NextButton();
    EXPECT_EQ(g.NameText->textUtf8(), "Shorty");
    // Bars are scaled between the lowest and highest figure of the buses that drive: 16 fills the
    // bar and 13 gets the shortest. Bus 2 has no figure and must not count as zero, or 13 would no
    // longer be the bottom of the range.
    EXPECT_EQ(bar(InAppPurchase::TopSpeed), InAppPurchase::kShortestBar)
        << "the slowest still shows a bar";
    EXPECT_EQ(bar(InAppPurchase::Weight), InAppPurchase::kShortestBar);
    g.NextButton();
    EXPECT_EQ(g.NameText->textUtf8(), "");
    EXPECT_EQ(g.AboutText->textUtf8(), "");
    EXPECT_EQ(bar(InAppPurchase::TopSpeed), 0.0f) << "a model that does not drive has no figures";
    // Names and descriptions may be shorter than the bus list without being a content error,
    // unlike the four lists that must match in length.
    EXPECT_EQ(log().errorCount(), 0);
}

}  // namespace
