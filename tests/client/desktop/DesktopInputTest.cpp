// The player's devices turned into the engine's input: which device drives, what the keys and
// the gamepad's axes give, press-and-hold on the on-screen controls, clicks, the buttons' looks,
// moving a focus through menus without a pointer, and the remembered steering sensitivity.

#include <gtest/gtest.h>

#include <cmath>

#include "client/desktop/DesktopInput.h"
#include "platform/EngineTypes.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectLayout.h"
#include "platform/vehicle/DrivingControls.h"
#include "support/EngineTest.h"

using namespace engine;
using client::DesktopInput;
using client::DrivingDevice;
using client::DrivingKey;
using client::FocusMove;

namespace {

// The window size given to the devices. kH is also the default parent height in place(), so both
// must stay the same for pointer positions to meet the objects placed in the window.
constexpr int kW = 1000, kH = 600;

// Counts the clicks of the buttons bound to it, by the name each passes.
class Clicks : public Component {
public:
    // One entry for each click delivered, in order, so a test sees both which buttons fired and
    // how often.
    std::vector<std::string> names;
    void Press(std::string name) { names.push_back(std::move(name)); }
    // Buttons find Press by the strings "Clicks" and "Press", so a rename here has to be made in
    // button() and in the dialog test as well.
    static void reflect(TypeBuilder<Clicks>& t) { t.op("Press", &Clicks::Press); }
};

// The fixture behind each test here. Tests feed raw key, gamepad or pointer events to `devices`,
// step it with beginFrame() where time matters, and read the result from the engine-wide driving
// axes, from pointerState() or from the clicks collected in `clicks`.
class DesktopInputTest : public testsupport::EngineTest {
protected:
    // The type is registered before a component of it is added. The input and the preference store
    // are shared by the whole process, so both start fresh here: otherwise axes or a sensitivity
    // left by one test would show in the next.
    DesktopInputTest() {
        registry().add<Clicks>("Clicks");
        engine::input().reset();
        setPrefs(PrefStore::inMemory());
        clicks = w.createObject("Receiver")->addComponent<Clicks>();
        ui = w.createObject("Ui");
        ui->addComponent<Canvas>();
        devices.setWindowSize(kW, kH);
    }
    ~DesktopInputTest() override { engine::input().reset(); }

    // A UI object at (x, y) from the top-left corner of its parent (the window, or a parent
    // `parentHeight` pixels high), width x height pixels.
    Ref<SceneObject> place(const std::string& name, float x, float y, float width, float height,
                           Ref<SceneObject> parent = {}, float parentHeight = kH) {
        // Tests count y downwards from the top while the layout counts it upwards from the bottom,
        // so the offset is flipped. A 60 pixel high button at y 100 in the 600 pixel window gets
        // offset 600 - 100 - 60 = 440, and a pointer at y 130 falls on it.
        Ref<SceneObject> o = w.createObject(name, parent ? parent : ui);
        RectLayout& l = o->addComponent<RectLayout>().get();
        l.anchorMin = l.anchorMax = l.pivot = {0, 0, 0};
        l.size = {width, height, 0};
        l.offset = {x, parentHeight - y - height, 0};
        return o;
    }
    Ref<Button> button(const std::string& name, float x, float y, float width = 100,
                       float height = 60) {
        Ref<Button> b = place(name, x, y, width, height)->addComponent<Button>();
        b->target = clicks->objectRef();
        b->targetType = "Clicks";
        b->op = "Press";
        // The argument does double duty: Press records it as the click, and focused() reads it to
        // tell which button holds the focus.
        b->stringArgument = name;
        return b;
    }
    // The on-screen driving controls: a canvas carrying DrivingControls and its four buttons.
    void drivingControls() {
        // The four buttons stand at x 100, 300, 500 and 700, each 100 pixels square from y 450, so
        // their middles are (150, 500) for steer left, (350, 500) for steer right, (550, 500) for
        // brake and (750, 500) for accelerate. They are created in that order, which makes steer
        // left child 0.
        controls = w.createObject("Controls");
        controls->addComponent<Canvas>()->sortOrder = 1;
        controls->addComponent<DrivingControls>();
        const char* ops[] = {"SteerLeft", "SteerRight", "Brake", "Accelerate"};
        for (int i = 0; i < 4; ++i) {
            Ref<Button> b =
                place(ops[i], 100.0f + 200.0f * static_cast<float>(i), 450, 100, 100, controls)
                    ->addComponent<Button>();
            // The target is the object that carries DrivingControls, not the click receiver, so
            // pressing these buttons adds nothing to `clicks`.
            b->target = controls;
            b->targetType = "DrivingControls";
            b->op = ops[i];
        }
    }
    static Vec3 at(float x, float y) { return {x, y, 0}; }
    // Reads the engine's one set of axes, so it shows what was written last, whichever
    // DesktopInput wrote it.
    static DrivingAxes axes() { return engine::input().driving(); }

    DesktopInput devices;
    Ref<Clicks> clicks;
    Ref<SceneObject> ui;
    Ref<SceneObject> controls;
};

// The axes are listed as throttle, brake, steer throughout. The tolerance absorbs the rounding of
// steering built up from several float steps.
void expectAxes(DrivingAxes actual, DrivingAxes expected) {
    EXPECT_NEAR(actual.throttle, expected.throttle, 1e-4);
    EXPECT_NEAR(actual.brake, expected.brake, 1e-4);
    EXPECT_NEAR(actual.steer, expected.steer, 1e-4);
}

struct KeyCase {
    const char* name;
    std::vector<DrivingKey> held;
    // Turned into a whole number of frames by rounding: 0.05 gives 1 frame, 0.1 gives 2 and 1
    // gives 20.
    float seconds;  // held for this long, in frames of 1/20 s
    DrivingAxes expected;
};

// The keys turn the wheel by 0.2 per frame of 0.05 s, which is 4 per second: one frame gives 0.2,
// two give 0.4, and five reach the lock at 1, where it stays. Throttle and brake have their full
// value from the first frame.
const KeyCase kKeys[] = {
    {"accelerate", {DrivingKey::Accelerate}, 0.05f, {1, 0, 0}},
    {"brake, which backs up at a stop",
     {DrivingKey::Brake},
     0.05f,
     {0, DesktopInput::kKeyboardBrake, 0}},
    {"the hard brake wins over the throttle",
     {DrivingKey::Accelerate, DrivingKey::HardBrake},
     0.05f,
     {0, 1, 0}},
    {"steering turns over a moment", {DrivingKey::Right}, 0.05f, {0, 0, 0.2f}},
    {"and reaches full lock", {DrivingKey::Right}, 1, {0, 0, 1}},
    {"left is negative", {DrivingKey::Left}, 1, {0, 0, -1}},
    {"both ways at once cancel", {DrivingKey::Left, DrivingKey::Right}, 1, {0, 0, 0}},
    {"drive and steer together", {DrivingKey::Accelerate, DrivingKey::Left}, 0.1f, {1, 0, -0.4f}},
};

TEST_F(DesktopInputTest, TheKeysDriveTheBus) {
    for (const KeyCase& c : kKeys) {
        SCOPED_TRACE(c.name);
        // A new device set for each row, so no held key or half-turned wheel carries over from the
        // row before.
        DesktopInput keyboard;
        for (DrivingKey k : c.held) keyboard.drivingKey(k, true);
        for (long i = 0; i < std::lround(c.seconds * 20); ++i) keyboard.beginFrame(0.05f);
        EXPECT_EQ(keyboard.device(), DrivingDevice::Keyboard);
        expectAxes(axes(), c.expected);
    }
}

TEST_F(DesktopInputTest, LettingGoOfEveryKeyLetsTheBusRoll) {
    devices.drivingKey(DrivingKey::Accelerate, true);
    devices.drivingKey(DrivingKey::Right, true);
    // Full lock takes only five of these twenty frames; the rest show that the wheel stops at 1,
    // from which the fall to 0.8 below is measured.
    for (int i = 0; i < 20; ++i) devices.beginFrame(0.05f);
    devices.drivingKey(DrivingKey::Accelerate, false);
    devices.drivingKey(DrivingKey::Right, false);
    devices.beginFrame(0.05f);
    EXPECT_FLOAT_EQ(axes().throttle, 0);
    EXPECT_NEAR(axes().steer, 0.8f, 1e-4) << "the wheel comes back over a moment too";
    // Four frames would bring the wheel from 0.8 back to the middle; the others show that it stays
    // there and does not swing past.
    for (int i = 0; i < 20; ++i) devices.beginFrame(0.05f);
    expectAxes(axes(), {0, 0, 0});
}

TEST_F(DesktopInputTest, TheGamepadsTriggersAndStickDriveBeyondTheirDeadZones) {
    // True means the throttle trigger and false the brake trigger. Beyond the dead zone a
    // trigger's value goes through as it is, while the stick is rescaled: with a dead zone of
    // 0.15, (0.575 - 0.15) / 0.85 = 0.5.
    devices.gamepadTrigger(true, 0.8f);
    devices.gamepadTrigger(false, 0.25f);
    devices.gamepadSteer(-0.575f);  // half way between the dead zone and the end
    devices.beginFrame(0.05f);
    EXPECT_EQ(devices.device(), DrivingDevice::Gamepad);
    expectAxes(axes(), {0.8f, 0.25f, -0.5f});
    // Both values now lie inside their dead zones and must give exactly nothing, while the
    // untouched throttle trigger keeps its 0.8.
    devices.gamepadSteer(0.1f);
    devices.gamepadTrigger(false, 0.02f);
    devices.beginFrame(0.05f);
    expectAxes(axes(), {0.8f, 0, 0});
    // An unplugged gamepad sends no releases, so its last values have to be dropped here or the
    // bus would drive on with the throttle at 0.8.
    devices.gamepadRemoved();
    devices.beginFrame(0.05f);
    expectAxes(axes(), {0, 0, 0});
}

TEST_F(DesktopInputTest, TheLastDeviceTouchedDrives) {
    drivingControls();
    // This key is not released anywhere in the test, which is what lets the later steps tell a
    // device that is held from the device that drives.
    devices.drivingKey(DrivingKey::Accelerate, true);
    devices.beginFrame(0.05f);
    EXPECT_EQ(devices.device(), DrivingDevice::Keyboard);

    // A stick at rest inside its dead zone, or a released key, takes nothing over.
    devices.gamepadSteer(0.1f);
    devices.drivingKey(DrivingKey::Left, false);
    devices.beginFrame(0.05f);
    EXPECT_EQ(devices.device(), DrivingDevice::Keyboard);

    devices.gamepadTrigger(false, 0.5f);
    devices.beginFrame(0.05f);
    EXPECT_EQ(devices.device(), DrivingDevice::Gamepad);
    expectAxes(axes(), {0, 0.5f, 0});  // the held W no longer drives

    devices.pointerDown(7, at(150, 500));  // a finger on "steer left"
    devices.beginFrame(0.05f);
    EXPECT_EQ(devices.device(), DrivingDevice::Pointer);
    // An on-screen control steers fully at once, without the gradual turn that the keys have.
    EXPECT_FLOAT_EQ(axes().steer, -1);
    EXPECT_FLOAT_EQ(axes().throttle, 0);

    // Pressing any driving key hands control back to the keyboard with all the keys it still
    // holds, so the accelerator from the start counts again next to the brake. The finger's
    // steering is gone although it was not lifted.
    devices.drivingKey(DrivingKey::Brake, true);
    devices.beginFrame(0.05f);
    EXPECT_EQ(devices.device(), DrivingDevice::Keyboard);
    expectAxes(axes(), {1, DesktopInput::kKeyboardBrake, 0});
}

TEST_F(DesktopInputTest, UntouchedDevicesLeaveTheAxesAsAScriptSetThem) {
    // 0.05 is inside the stick's dead zone, so no device has taken over, and beginFrame() must
    // then not write to the axes at all, not even zeros.
    engine::input().setDriving({0.3f, 0, 0.2f});
    devices.gamepadSteer(0.05f);
    devices.beginFrame(0.05f);
    EXPECT_EQ(devices.device(), DrivingDevice::None);
    expectAxes(axes(), {0.3f, 0, 0.2f});
}

TEST_F(DesktopInputTest, TheOnScreenControlsAreHeldWhilePressed) {
    drivingControls();
    // Pointer events change the axes right away: this test never calls beginFrame(). Each pointer
    // id holds its own button, so two fingers can steer and accelerate together.
    devices.pointerDown(1, at(750, 500));  // accelerate
    devices.pointerDown(2, at(150, 500));  // steer left, with a second finger
    expectAxes(axes(), {1, 0, -1});
    EXPECT_EQ(devices.pointerState().pressed.size(), 2u);

    // A held pointer presses whatever driving control it is over now. Moving from x 150 to 350
    // lets go of steer left and takes steer right without lifting the finger.
    devices.pointerMoved(2, at(350, 500));  // slid over to steer right
    expectAxes(axes(), {1, 0, 1});
    devices.pointerMoved(2, at(350, 200));  // slid off the controls
    expectAxes(axes(), {1, 0, 0});
    // This finger is no longer over a control, so its release has nothing left to undo; the
    // accelerator goes only with the first finger.
    devices.pointerUp(2, at(350, 200));
    devices.pointerUp(1, at(750, 500));
    expectAxes(axes(), {0, 0, 0});
    EXPECT_TRUE(devices.pointerState().pressed.empty());
    EXPECT_TRUE(clicks->names.empty());
}

TEST_F(DesktopInputTest, AHeldControlIsLetGoWhenItsCanvasIsHidden) {
    drivingControls();
    devices.pointerDown(DesktopInput::kMouse, at(750, 500));
    EXPECT_FLOAT_EQ(axes().throttle, 1);
    // No pointer event comes with the hiding, so the release has to follow from the canvas going
    // inactive. The pointerUp() afterwards meets a button that is already let go and must not log
    // an error.
    controls->setActive(false);  // a cut scene takes the bus away
    EXPECT_FLOAT_EQ(axes().throttle, 0);
    devices.pointerUp(DesktopInput::kMouse, at(750, 500));
    EXPECT_EQ(log().errorCount(), 0);
}

struct ClickCase {
    const char* name;
    // Window pixels from the top-left corner. Play covers x 100 to 200, Quit 300 to 400 and Shop
    // 500 to 600, all at y 100 to 160, so a point at y 300 is on no button.
    Vec3 down, up;
    std::vector<std::string> expected;
};

const ClickCase kClicks[] = {
    {"pressed and released on it", {150, 130, 0}, {160, 140, 0}, {"Play"}},
    {"released beside it", {150, 130, 0}, {150, 300, 0}, {}},
    {"released on another button", {150, 130, 0}, {350, 130, 0}, {}},
    {"pressed beside and released on it", {150, 300, 0}, {150, 130, 0}, {}},
    {"a greyed-out button", {550, 130, 0}, {550, 130, 0}, {}},
};

TEST_F(DesktopInputTest, AClickLandsWhenLetGoOverTheButtonItWentDownOn) {
    button("Play", 100, 100);
    button("Quit", 300, 100);
    button("Shop", 500, 100)->interactable = false;
    for (const ClickCase& c : kClicks) {
        SCOPED_TRACE(c.name);
        // The same devices and buttons serve all rows; only the record is emptied, so a press left
        // hanging by one row would show up in the next.
        clicks->names.clear();
        devices.pointerDown(DesktopInput::kMouse, c.down);
        devices.pointerUp(DesktopInput::kMouse, c.up);
        EXPECT_EQ(clicks->names, c.expected);
    }
}

TEST_F(DesktopInputTest, ButtonsLookHoveredAndPressedUnderThePointer) {
    const Ref<Button> play = button("Play", 100, 100);
    button("Quit", 300, 100);
    devices.pointerMoved(DesktopInput::kMouse, at(150, 130));
    EXPECT_EQ(devices.pointerState().hovered, play);
    EXPECT_TRUE(devices.pointerState().pressed.empty());
    devices.pointerDown(DesktopInput::kMouse, at(150, 130));
    // Being pressed is a matter of where the held pointer is now: dragging off empties the list
    // although the mouse button is still down.
    EXPECT_EQ(devices.pointerState().pressed, std::vector<Ref<Button>>{play});
    devices.pointerMoved(DesktopInput::kMouse, at(150, 300));
    EXPECT_TRUE(devices.pointerState().pressed.empty()) << "dragged off, it looks released";
    EXPECT_FALSE(devices.pointerState().hovered);
    devices.pointerMoved(DesktopInput::kMouse, at(150, 130));
    // Leaving the window comes without a last position outside it, so the hover has to be cleared
    // by this call; the last known point is still on the button.
    devices.mouseLeft();
    EXPECT_FALSE(devices.pointerState().hovered);
}

// Adds a fixed layout of buttons for moving the focus. Middle is centred on (500, 300), the exact
// middle of the window, with Left and Right 250 pixels to either side, TopLeft above them and a
// greyed-out button below.
class Focus : public DesktopInputTest {
protected:
    Focus() {
        button("TopLeft", 50, 50);
        button("Left", 200, 270);
        button("Middle", 450, 270);
        button("Right", 700, 270);
        button("Greyed", 450, 450)->interactable = false;
    }
    // Gives the name of the focused button, or an empty string when nothing has the focus. It asks
    // pointerState() anew at each call, so a focus lost because something now covers the button
    // shows without another move.
    std::string focused() const {
        const Ref<Button> b = devices.pointerState().focused;
        return b ? b->stringArgument : "";
    }
};

TEST_F(Focus, TheFirstMovePicksTheButtonNearestTheMiddle) {
    EXPECT_EQ(focused(), "");
    devices.moveFocus(FocusMove::Down);
    EXPECT_EQ(focused(), "Middle");
}

TEST_F(Focus, TheFirstMovePicksThePanelsForwardButtonWhereverItIs) {
    // At y 600 the button starts at the window's lower edge and lies wholly outside it, as far
    // from the middle as can be, and being primary still puts it ahead of Middle.
    button("Next", 900, 600)->primary = true;
    devices.moveFocus(FocusMove::Next);
    EXPECT_EQ(focused(), "Next");
}

TEST_F(Focus, ArrowsMoveToTheNearestButtonThatWay) {
    devices.moveFocus(FocusMove::Next);
    // Starting from Middle. A direction with no button further that way leaves the focus where it
    // is, as the second move to the right shows, instead of wrapping round as Tab does.
    const std::pair<FocusMove, const char*> steps[] = {
        {FocusMove::Right, "Right"}, {FocusMove::Right, "Right"}, {FocusMove::Left, "Middle"},
        {FocusMove::Left, "Left"},   {FocusMove::Up, "TopLeft"},  {FocusMove::Down, "Left"},
        {FocusMove::Down, "Left"},  // the greyed-out button below cannot take the focus
    };
    for (auto [move, expected] : steps) {
        devices.moveFocus(move);
        EXPECT_EQ(focused(), expected);
    }
}

TEST_F(Focus, TabGoesThroughTheButtonsInReadingOrderAndWraps) {
    // Reading order is by rows from the top and then from the left: TopLeft, Left, Middle, Right.
    // Five steps from Middle therefore pass the end once and come to Right a second time.
    devices.moveFocus(FocusMove::Next);  // Middle
    std::vector<std::string> order;
    for (int i = 0; i < 5; ++i) {
        devices.moveFocus(FocusMove::Next);
        order.push_back(focused());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Right", "TopLeft", "Left", "Middle", "Right"}));
    devices.moveFocus(FocusMove::Previous);
    EXPECT_EQ(focused(), "Middle");
}

TEST_F(Focus, ActivatingClicksTheFocusedButton) {
    devices.activateFocus();
    EXPECT_EQ(focused(), "Middle") << "with nothing focused, activating only picks a button";
    EXPECT_TRUE(clicks->names.empty());
    devices.moveFocus(FocusMove::Left);
    devices.activateFocus();
    EXPECT_EQ(clicks->names, std::vector<std::string>{"Left"});
}

TEST_F(Focus, AButtonUnderADialogCannotTakeTheFocus) {
    devices.moveFocus(FocusMove::Next);
    // The dialog covers x 300 to 700 and y 150 to 450, which hides Middle but leaves Left and
    // Right just outside its edges.
    Ref<SceneObject> dialog = place("Dialog", 300, 150, 400, 300);  // over "Middle"
    // Being a raycast target is what makes the image cover the buttons beneath it.
    dialog->addComponent<Image>()->raycastTarget = true;
    // Placed within the dialog, so the dialog's height of 300 is passed for the flip. In the
    // window it is centred on (450, 375), about 90 pixels from the middle, against 250 for Left
    // and Right.
    Ref<Button> ok = place("Ok", 100, 200, 100, 50, dialog, 300)->addComponent<Button>();
    ok->target = clicks->objectRef();
    ok->targetType = "Clicks";
    ok->op = "Press";
    ok->stringArgument = "Ok";
    EXPECT_EQ(focused(), "") << "the focused button is under the dialog now";
    devices.moveFocus(FocusMove::Next);
    EXPECT_EQ(focused(), "Ok") << "the dialog's button is nearest the middle";
    devices.activateFocus();
    EXPECT_EQ(clicks->names, (std::vector<std::string>{"Ok"}));
    // Four buttons can take the focus now, so five steps go all the way round and would have met
    // Middle if it were still among them.
    for (int i = 0; i < 5; ++i) {
        devices.moveFocus(FocusMove::Next);
        EXPECT_NE(focused(), "Middle");
    }
}

TEST_F(Focus, ThePointerTakesOverFromTheFocus) {
    devices.moveFocus(FocusMove::Next);
    // The point is on no button: a press anywhere ends the focus, not just one that lands on
    // something.
    devices.pointerDown(DesktopInput::kMouse, at(900, 550));
    EXPECT_EQ(focused(), "");
}

TEST_F(DesktopInputTest, TheDrivingControlsNeverTakeTheFocus) {
    drivingControls();
    // The driving controls are the only buttons in this scene, so a move that skips them finds
    // nothing to focus.
    devices.moveFocus(FocusMove::Next);
    EXPECT_FALSE(devices.pointerState().focused);
    EXPECT_TRUE(DesktopInput::isDrivingButton(controls->child(0)->component<Button>()));
}

TEST_F(DesktopInputTest, TheSteeringSensitivityIsRememberedWithinItsLimits) {
    EXPECT_EQ(devices.sensitivityPercent(), 100) << "a store without the key";
    // Changes are counted in steps of 10 percent: two steps from 100 give 120, and the 50 steps
    // further down would give 620 if the maximum did not hold them.
    devices.changeSensitivity(2);
    EXPECT_EQ(prefs().getInt(DesktopInput::kSensitivityKey), 120);
    EXPECT_EQ(devices.note(), "Steering sensitivity 120 %");
    EXPECT_EQ(DesktopInput().sensitivityPercent(), 120) << "read back by the next session";
    devices.changeSensitivity(50);
    EXPECT_EQ(devices.sensitivityPercent(), DesktopInput::kMaxSensitivity);
    devices.changeSensitivity(-50);
    EXPECT_EQ(devices.sensitivityPercent(), DesktopInput::kMinSensitivity);
    // Written straight to the store, past changeSensitivity(), so the limit must also be applied
    // when the value is read.
    prefs().setInt(DesktopInput::kSensitivityKey, 5000);
    EXPECT_EQ(devices.sensitivityPercent(), DesktopInput::kMaxSensitivity)
        << "a stored value out of range";
    // Fifty frames of 0.05 s are 2.5 s, longer than the note stays up.
    for (int i = 0; i < 50; ++i) devices.beginFrame(0.05f);
    EXPECT_EQ(devices.note(), "") << "the note goes after a moment";
}

// The vehicle scales every device's steering by the sensitivity (tested with it): the devices
// give their own travel whatever it is, so that it is applied once.
TEST_F(DesktopInputTest, TheDevicesLeaveTheSensitivityToTheVehicle) {
    for (int percent : {50, 100, 200}) {
        SCOPED_TRACE(percent);
        prefs().setInt(DesktopInput::kSensitivityKey, percent);
        // The gamepad and the keyboard write to the same axes, so each gets its own DesktopInput
        // and is checked before the other one runs. The results must be the same for all three
        // percentages: 0.5 from the stick and two key steps of 0.2.
        DesktopInput pad;
        pad.gamepadSteer(0.575f);
        pad.beginFrame(0.05f);
        EXPECT_NEAR(axes().steer, 0.5f, 1e-4) << "past the dead zone, spread over the range";
        DesktopInput keys;
        keys.drivingKey(DrivingKey::Right, true);
        keys.beginFrame(0.05f);
        keys.beginFrame(0.05f);
        EXPECT_NEAR(axes().steer, 0.4f, 1e-4) << "the keys turn the wheel over a moment";
    }
}

}  // namespace
