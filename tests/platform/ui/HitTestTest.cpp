// The pointer against the laid-out UI: which button a click reaches, and what a button passes
// to the operation it is bound to.

#include <ostream>

#include "UiFixture.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/HitTest.h"
#include "platform/ui/Image.h"

using namespace engine;
using uitest::centred;
using uitest::Layout;

namespace {

// The centre is written out as half the window, so it must change together with the width and
// height. Points count y down from the top edge, while layout offsets count it up.
constexpr int kW = 800, kH = 600;
constexpr Vec3 kCentre{400, 300, 0};

// Adds a click helper to the shared fixture. It empties the receiver's log, clicks, and reads back
// the label the button sent, so each call tells of its own click alone.
class HitTest : public uitest::UiTest {
protected:
    // The label of the button a click at `p` reaches, after clicking it; "" for none.
    std::string clickedAt(Vec3 p, int width = kW, int height = kH) {
        clicks->calls.clear();
        bool delivered = clickAt(p, width, height);
        // Holds only while a delivered click also records a call. A failing binding breaks that
        // link, so the broken-binding test calls clickAt directly instead.
        EXPECT_EQ(delivered, !clicks->calls.empty());
        return clicks->calls.empty() ? "" : clicks->calls.back();
    }
};

// Two overlapping buttons, "A" made first; the row says where each lives.
struct OrderCase {
    const char* name;
    int sortA, sortB;  // the sort orders of their canvases
    bool sameCanvas;   // both on A's canvas (sortB unused)
    // Tested before sameCanvas when the parent is picked, so it wins if both are set.
    bool bInsideA;     // B a child of A
    const char* expected;
};

// Sort order decides first, and hierarchy order only breaks a tie. With orders 3 and 1, A wins
// although B is made later; with 1 and 1, the later canvas holding B wins.
const OrderCase kOrders[] = {
    {"the later sibling draws on top", 0, 0, true, false, "B"},
    {"a child draws over its parent", 0, 0, true, true, "B"},
    {"a higher canvas order wins though made first", 3, 1, false, false, "A"},
    {"a higher canvas order wins when made later", 0, 2, false, false, "B"},
    {"equal canvas orders: the later canvas is on top", 1, 1, false, false, "B"},
    {"a negative order sits below the default", 0, -1, false, false, "A"},
};

TEST_F(HitTest, TheTopmostButtonTakesTheClick) {
    for (const OrderCase& c : kOrders) {
        SCOPED_TRACE(c.name);
        Ref<SceneObject> canvasA = canvas("CanvasA", c.sortA);
        Ref<Button> a = button("A", canvasA, centred(200, 200));
        // CanvasB is made only in the last branch, and after A, so in the rows with two canvases
        // B's is the later one.
        Ref<SceneObject> parentB = c.bInsideA     ? a->objectRef()
                                   : c.sameCanvas ? canvasA
                                                  : canvas("CanvasB", c.sortB);
        // A covers 300 to 500 by 200 to 400 and B covers 375 to 425 by 275 to 325, wherever B is
        // parented. The point (320, 300) is therefore on A alone.
        button("B", parentB, centred(50, 50));
        EXPECT_EQ(clickedAt(kCentre), c.expected);
        EXPECT_EQ(buttonAt(kCentre, kW, kH)->stringArgument, c.expected);
        // Outside the small button only A is there; outside both, nothing.
        EXPECT_EQ(clickedAt({320, 300, 0}), "A");
        EXPECT_EQ(clickedAt({10, 10, 0}), "");
        // The loop walks a copy of the roots, so destroying objects cannot disturb the list being
        // walked. The receiver is spared because it carries the click log that the fixture and
        // later rows still use.
        for (const Ref<SceneObject>& r : std::vector<Ref<SceneObject>>(w.roots()))
            if (r->name != "Receiver") engine::destroy(r);
        w.frame(1.0 / 60);
    }
}

TEST_F(HitTest, AnInactiveButtonIsSkippedAndTheOneBeneathTakesTheClick) {
    Ref<SceneObject> root = canvas("Canvas");
    button("Beneath", root, centred(200, 200));
    Ref<Button> top = button("Top", root);
    top->objectRef()->setActive(false);
    EXPECT_EQ(clickedAt(kCentre), "Beneath");
    top->objectRef()->setActive(true);
    EXPECT_EQ(clickedAt(kCentre), "Top");
    // An inactive panel hides the buttons in it as well.
    Ref<SceneObject> panel = element("Panel", root, centred(300, 300));
    // Has the same rect as Top and comes later in the hierarchy, so it would take the click if its
    // inactive panel did not hide it.
    button("InPanel", panel);
    panel->setActive(false);
    EXPECT_EQ(clickedAt(kCentre), "Top");
}

TEST_F(HitTest, AClickOnAButtonUnderANonInteractableGroupDoesNothing) {
    Ref<SceneObject> menu = canvas("Menu", 0);
    // Covers x from 250 to 550 and the panel 300 to 500, so (260, 300) is on the menu button but
    // beside the dialog.
    button("MenuButton", menu, centred(300, 300));
    Ref<SceneObject> dialog = canvas("Dialog", 1);
    Ref<SceneObject> panel = element("Panel", dialog, centred(200, 200));
    CanvasGroup& group = panel->addComponent<CanvasGroup>().get();
    Ref<SceneObject> row = element("Row", panel, centred(200, 100));
    // The group sits two levels up, on the panel, so the button must heed ancestors beyond its
    // direct parent.
    Ref<Button> ok = button("Ok", row);

    EXPECT_EQ(clickedAt(kCentre), "Ok");
    group.interactable = false;
    EXPECT_FALSE(ok->acceptsClicks());
    EXPECT_EQ(clickedAt(kCentre), "") << "neither the dialog's button nor the menu behind it";
    EXPECT_FALSE(buttonAt(kCentre, kW, kH));
    EXPECT_EQ(clickedAt({260, 300, 0}), "MenuButton") << "beside the dialog the menu still works";
    // The group's interactable is still false here, so only switching the component off can
    // explain the click getting through.
    group.setEnabled(false);
    EXPECT_EQ(clickedAt(kCentre), "Ok") << "a switched-off group blocks nothing";
    group.setEnabled(true);
    group.interactable = true;
    // The group is restored first, which leaves the button's own flag as the only thing blocking.
    ok->interactable = false;
    EXPECT_EQ(clickedAt(kCentre), "") << "nor does a button that is not interactable";
}

TEST_F(HitTest, ARaycastPictureShieldsTheButtonsBehindItAndHandsClicksToItsButton) {
    Ref<SceneObject> root = canvas("Canvas");
    button("Behind", root, centred(400, 400));
    // Shade covers x from 250 to 550 inside Behind's 200 to 600. So (300, 300) is on both, and
    // (230, 300) is on Behind alone.
    Ref<SceneObject> shade = element("Shade", root, centred(300, 300));
    Image& shadeImage = shade->addComponent<Image>().get();
    Ref<Button> play = button("Play", root, centred(100, 100));
    // The icon spans x from 320 to 480 and its button 350 to 450, so a click at 335 can reach Play
    // only by way of the child picture.
    Ref<SceneObject> icon =
        element("Icon", play->objectRef(), centred(160, 40));  // wider than its button
    icon->addComponent<Image>()->raycastTarget = true;

    EXPECT_EQ(clickedAt({300, 300, 0}), "Behind") << "a plain picture lets clicks through";
    shadeImage.raycastTarget = true;
    EXPECT_EQ(clickedAt({300, 300, 0}), "");
    EXPECT_EQ(clickedAt({230, 300, 0}), "Behind") << "outside the shade";
    EXPECT_EQ(clickedAt({335, 300, 0}), "Play") << "on the icon, outside its button's own rect";
    // raycastTarget stays true, so this shows that a disabled picture stops shielding whatever its
    // flag says.
    shadeImage.setEnabled(false);
    EXPECT_EQ(clickedAt({300, 300, 0}), "Behind");
}

TEST_F(HitTest, ButtonsSharingAnEdgeNeverBothHoldAPoint) {
    Ref<SceneObject> root = canvas("Canvas");
    // The pivot is the point placed on the canvas centre. With x at 1 this button ends at 400 and
    // spans 300 to 400; with x at 0 the next one spans 400 to 500.
    button("Left", root, Layout{.pivot = {1, 0.5f, 0}});
    button("Right", root, Layout{.pivot = {0, 0.5f, 0}});
    EXPECT_EQ(clickedAt({399.5f, 300, 0}), "Left");
    // A rect holds its left edge but not its right one, so the shared edge belongs to the
    // right-hand button.
    EXPECT_EQ(clickedAt({400, 300, 0}), "Right");
    EXPECT_EQ(clickedAt({500, 300, 0}), "") << "the right edge is outside";
    EXPECT_EQ(clickedAt({300, 300, 0}), "Left");
}

TEST_F(HitTest, ClicksLandWhereTheButtonIsDrawnAtEachWindowSize) {
    Ref<SceneObject> root = canvas("Canvas");
    button("Close", root,
           Layout{.anchorMin = {1, 1, 0},
                  .anchorMax = {1, 1, 0},
                  .pivot = {1, 1, 0},
                  .size = {60, 60, 0}});
    button("Play", root, centred(200, 80));
    struct Probe {
        int width, height;
        Vec3 point;
        const char* expected;
    };
    // Close is 60 wide and pinned to the top-right corner, so it spans x from 740 to 800 in the
    // small window and 1540 to 1600 in the large one. The point (770, 30) hits it only in the
    // small window.
    const Probe probes[] = {
        {800, 600, {770, 30, 0}, "Close"},  {1600, 900, {1570, 30, 0}, "Close"},
        {1600, 900, {770, 30, 0}, ""},      {800, 600, {400, 300, 0}, "Play"},
        {1600, 900, {800, 450, 0}, "Play"}, {1600, 900, {400, 300, 0}, ""},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(std::to_string(p.width) + "x" + std::to_string(p.height) + " at " +
                     std::to_string(p.point.x) + "," + std::to_string(p.point.y));
        EXPECT_EQ(clickedAt(p.point, p.width, p.height), p.expected);
    }
}

TEST_F(HitTest, ASwitchedOffCanvasTakesNoClicks) {
    Ref<SceneObject> root = canvas("Canvas", 1);
    // On the higher canvas with the same rect as Below, so it would win if its canvas were on.
    button("Hidden", root);
    button("Below", canvas("Below", 0));
    root->component<Canvas>().setEnabled(false);
    EXPECT_EQ(clickedAt(kCentre), "Below");
}

// What a button passes to the operation bound to it.
struct BindingCase {
    const char* name;
    const char* op;
    const char* expected;
};

// Name logs its argument bare, so that row expects just the string. Volume goes through
// std::to_string, which prints six decimals.
const BindingCase kBindings[] = {
    {"no argument", "Press", "Press"},        {"an integer", "Count", "Count 7"},
    {"a float", "Volume", "Volume 0.250000"}, {"a bool", "Toggle", "Toggle on"},
    {"a string", "Name", "level 3"},          {"a scene object", "Pick", "Pick Bus"},
};

TEST_F(HitTest, AButtonPassesTheArgumentItsOperationTakes) {
    Ref<SceneObject> root = canvas("Canvas");
    Button& b = button("Button", root).get();
    // All the arguments are set at once and bind leaves them alone, so the operation's parameter
    // type is what decides which one is passed.
    b.intArgument = 7;
    b.floatArgument = 0.25f;
    b.boolArgument = true;
    b.stringArgument = "level 3";
    b.objectArgument = w.createObject("Bus");
    for (const BindingCase& c : kBindings) {
        SCOPED_TRACE(c.name);
        bind(b, c.op);
        EXPECT_EQ(clickedAt(kCentre), c.expected);
    }
    EXPECT_EQ(log().errorCount(), 0);
}

TEST_F(HitTest, ABrokenBindingIsLoggedWithTheButtonAndTheCause) {
    struct Broken {
        const char* name;
        std::function<void(Button&)> breakIt;
        const char* logged;
    };
    // Each row spoils one part of a working binding. Aim exists but takes a Vec3, a kind of
    // argument the button does not carry.
    const Broken rows[] = {
        {"unknown operation", [](Button& b) { b.op = "Jump"; }, "ClickLog has no operation 'Jump'"},
        {"unknown type", [](Button& b) { b.targetType = "Nope"; },
         "no component type named 'Nope'"},
        {"argument a button cannot pass", [](Button& b) { b.op = "Aim"; }, "ClickLog.Aim takes"},
        {"target gone", [](Button& b) { b.target = {}; }, "empty reference to a scene object"},
    };
    Ref<SceneObject> root = canvas("Canvas");
    Button& b = button("Start", root).get();
    for (const Broken& row : rows) {
        SCOPED_TRACE(row.name);
        log().clear();
        // Binding again resets target, type and operation, which undoes the previous row's damage.
        bind(b, "Press");
        row.breakIt(b);
        EXPECT_TRUE(clickAt(kCentre, kW, kH)) << "the click was delivered; the binding failed";
        EXPECT_TRUE(clicks->calls.empty());
        // Stops the test here on a mismatch, since the messages below read the last log line and
        // need one to exist.
        ASSERT_EQ(log().errorCount(), 1);
        EXPECT_TRUE(log().contains("Button on 'Canvas/Start': click: "))
            << log().lines().back().text;
        EXPECT_TRUE(log().contains(row.logged)) << log().lines().back().text;
    }
    // A button bound to nothing clicks quietly.
    log().clear();
    // An empty target is an error while an operation is still named, as in the last row above.
    // With both empty the button counts as unbound.
    b.target = {};
    b.op.clear();
    EXPECT_TRUE(b.click());
    EXPECT_EQ(log().errorCount(), 0);
}

}  // namespace
