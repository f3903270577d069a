// The Keys panel: a click on an action's key listens for the next key, which becomes the
// action's first key and is kept; a key another action has is refused with a word, Escape keeps
// the key, and the reset brings the table's keys back.

#include <iterator>

#include "FrontendFixture.h"
#include "GameControls.h"
#include "frontend/KeyBindings.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/Text.h"

using namespace engine;
using controls::Action;

namespace {

constexpr int kHorn = 5, kAccelerate = 0;  // rows of the controls' table

class KeyBindingsTest : public fronttest::FrontendTest {
protected:
    KeyBindingsTest() {
        input().reset();
        Ref<SceneObject> panel = make("KeysPanel");
        panel->setActive(false);
        keys = panel->addComponent<KeyBindings>();
        for (std::size_t i = 0; i < std::size(controls::kRows); ++i)
            keys->keyTexts.push_back(make("Key" + std::to_string(i), panel)->addComponent<Text>());
        keys->message = make("Message", panel)->addComponent<Text>();
        panel->setActive(true);
        frames(1);
    }
    ~KeyBindingsTest() override { input().reset(); }
    // The player presses `key` while the panel listens, as the window hands it on.
    void press(const char* key) {
        ASSERT_TRUE(input().listeningForKey());
        input().typeKey(key);
        frames(1);
    }
    std::string key(int row) const { return keys->keyTexts[row]->textUtf8(); }
    std::string said() const { return keys->message->textUtf8(); }

    Ref<KeyBindings> keys;
};

TEST_F(KeyBindingsTest, AKeyPressedBecomesTheActionsFirstKeyAndIsKept) {
    EXPECT_EQ(key(kHorn), "H");
    keys->Change(kHorn);
    EXPECT_EQ(key(kHorn), "press a key");
    press("J");
    EXPECT_FALSE(input().listeningForKey()) << "the keys work again at once";
    EXPECT_EQ(key(kHorn), "J");
    EXPECT_EQ(said(), "Horn: J.");
    EXPECT_EQ(controls::actionOfKey("J"), Action::Horn);
    EXPECT_EQ(controls::actionOfKey("H"), std::nullopt) << "the old key does nothing now";
    EXPECT_EQ(prefs().getInt("settings.key.horn"),
              std::find(controls::kBindableKeys.begin(), controls::kBindableKeys.end(), "J") -
                  controls::kBindableKeys.begin() + 1);
    EXPECT_NE(controls::lines(controls::Device::Keyboard).find("Horn: J\n"), std::string::npos)
        << "the controls panel lists it";
}

TEST_F(KeyBindingsTest, AKeyAnotherActionHasIsRefusedWithAWordAndEscapeKeepsTheKey) {
    keys->Change(kHorn);
    press("Up");  // the second key of driving
    EXPECT_EQ(key(kHorn), "H");
    EXPECT_EQ(said(), "Up is already Drive: give that another key first.");
    EXPECT_EQ(controls::actionOfKey("Up"), Action::Accelerate);
    keys->Change(kHorn);
    press("Escape");
    EXPECT_EQ(key(kHorn), "H");
    EXPECT_EQ(said(), "");
    keys->Change(kHorn);
    press("Menu");  // no key an action can have
    EXPECT_EQ(said(), "Menu cannot be given to an action.");
    EXPECT_FALSE(prefs().hasKey("settings.key.horn")) << "nothing refused is kept";
}

TEST_F(KeyBindingsTest, ATablesSecondKeyGivenToAnotherActionLeavesTheFirstAndTheResetUndoesAll) {
    keys->Change(kAccelerate);
    press("I");
    EXPECT_EQ(controls::actionOfKey("I"), Action::Accelerate);
    EXPECT_EQ(controls::actionOfKey("Up"), Action::Accelerate) << "the arrow still drives";
    EXPECT_EQ(controls::actionOfKey("W"), std::nullopt);
    keys->Change(kHorn);
    press("W");  // free again
    EXPECT_EQ(controls::actionOfKey("W"), Action::Horn);
    keys->Reset();
    EXPECT_EQ(said(), "Every key is back as it was.");
    EXPECT_EQ(key(kAccelerate), "W");
    EXPECT_EQ(key(kHorn), "H");
    EXPECT_EQ(controls::actionOfKey("W"), Action::Accelerate);
    EXPECT_EQ(controls::actionOfKey("I"), std::nullopt);
}

TEST_F(KeyBindingsTest, ClosingThePanelWhileItListensGivesTheKeysBack) {
    keys->Change(kHorn);
    ASSERT_TRUE(input().listeningForKey());
    keys->object().setActive(false);
    EXPECT_FALSE(input().listeningForKey());
    EXPECT_EQ(controls::actionOfKey("H"), Action::Horn);
}

}  // namespace
