// The back key presses the button of the topmost popup or panel shown, and nobody else sees it.

#include "UiFixture.h"
#include "platform/input/Input.h"
#include "platform/ui/BackAction.h"
#include "platform/ui/CanvasGroup.h"

namespace uitest {
namespace {

using engine::Ref;
using engine::SceneObject;

// A screen that reads the back key itself, as a menu's exit dialog does.
class BackReader : public engine::Component {
public:
    int seen = 0;
    void update() override { seen += engine::input().backKeyDown() ? 1 : 0; }
    static void reflect(engine::TypeBuilder<BackReader>&) {}
};

class BackActionTest : public UiTest {
protected:
    BackActionTest() {
        engine::registry().add<BackReader>("BackReader");
        engine::input().reset();
        w.addService<engine::BackKeyRouter>();
        reader = w.createObject("Menu")->addComponent<BackReader>();
        menu = canvas("MenuCanvas", 0);
        popups = canvas("Popups", 5);
    }
    ~BackActionTest() override { engine::input().reset(); }

    // A panel with a close button that the back key presses.
    Ref<SceneObject> panel(const std::string& name, Ref<SceneObject> parent) {
        Ref<SceneObject> p = element(name, parent, centred(400, 300));
        p->addComponent<engine::BackAction>()->button = button(name + "Close", p);
        return p;
    }
    void pressBack() {
        engine::input().pressBackKey();
        engine::input().beginFrame();
        w.frame(1.0 / 60);
    }

    Ref<BackReader> reader;
    Ref<SceneObject> menu, popups;
};

TEST_F(BackActionTest, TheTopmostShownPanelTakesTheKey) {
    panel("Settings", menu);
    Ref<SceneObject> confirm = panel("Confirm", popups);
    panel("Later", menu);  // later in the hierarchy, but on a lower canvas

    pressBack();
    EXPECT_EQ(clicks->calls, std::vector<std::string>{"ConfirmClose"});
    EXPECT_EQ(reader->seen, 0) << "the screen under the popup never sees the key";

    confirm->setActive(false);
    pressBack();
    EXPECT_EQ(clicks->calls.back(), "LaterClose") << "later in the hierarchy is on top";
}

TEST_F(BackActionTest, WithNothingOnTopTheScreenReadsTheKeyItself) {
    panel("Hidden", popups)->setActive(false);
    Ref<SceneObject> disabled = panel("Disabled", popups);
    disabled->component<engine::BackAction>().setEnabled(false);
    pressBack();
    EXPECT_TRUE(clicks->calls.empty());
    EXPECT_EQ(reader->seen, 1);
}

TEST_F(BackActionTest, ABlockedButtonStillSwallowsTheKey) {
    Ref<SceneObject> ad = panel("Ad", popups);
    ad->addComponent<engine::CanvasGroup>()->interactable = false;  // its close is not ready
    pressBack();
    EXPECT_TRUE(clicks->calls.empty());
    EXPECT_EQ(reader->seen, 0);
}

TEST_F(BackActionTest, AnActionWithoutAButtonIsLoggedAndTheGameGoesOn) {
    element("Broken", popups, centred(10, 10))->addComponent<engine::BackAction>();
    pressBack();
    EXPECT_TRUE(engine::log().contains("back key"));
    EXPECT_EQ(reader->seen, 0);
}

}  // namespace
}  // namespace uitest
