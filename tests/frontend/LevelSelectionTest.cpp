// Level selection: icons and locks from the saved progress, locked levels refused, the chosen
// level stored before the loading scene loads, the notice a locked level gives, the finished
// levels' badges, the coin balance, and the reset that keeps the settings.

#include "FrontendFixture.h"
#include "frontend/CLManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/Input.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace {

// Builds a level selection screen with ten level buttons by default, then chooses levels or leaves
// the screen and checks the stored values, the log and the scene. Saved progress is written before
// the first frame, in which the screen sets its icons from it. The notice, badges, star texts and
// coin text are added only by the tests that check them, so the other tests also show that the
// screen works without them. A scene requested by a choice appears only once another frame runs.
class LevelSelectionTest : public fronttest::FrontendTest {
protected:
    CLManager& makeScreen(int buttons = 10) {
        auto canvas = make("LevelCanvas");
        for (int i = 0; i < buttons; ++i)
            make("Level" + std::to_string(i + 1), canvas)->addComponent<Image>();
        auto o = make("LevelSelection");
        o->addComponent<AudioSource>();
        // The fields are filled after the component is added, so they are complete by the first
        // frame but not at the moment of creation.
        CLManager& m = o->addComponent<CLManager>().get();
        m.levelCanvas = canvas;
        m.ButtonClickSound = {"click"};
        for (int i = 0; i < buttons; ++i) {
            // The open icons need names other than "lock", since the sprites helper tells the two
            // states apart by that name alone.
            m.levelIcons.push_back({"level" + std::to_string(i + 1)});
            m.lockImages.push_back({"lock"});
        }
        return m;
    }
    // One letter per button in the canvas's child order: "ooooLLLLLL" means levels 1 to 4 are open
    // and 5 to 10 locked.
    std::string sprites(const CLManager& m) const {
        std::string s;
        for (const Ref<SceneObject>& child : m.levelCanvas->children())
            s += child->component<Image>().sprite.name == "lock" ? 'L' : 'o';
        return s;
    }
};

TEST_F(LevelSelectionTest, OpenLevelsFollowTheSavedProgress) {
    struct Case {
        int saved;  // -1: never written
        const char* icons;
        int highestChoosable;
        bool tutorialWritten;
    };
    // The highest open level is SavedLevel + 1, kept within 1 to 10: 3 opens level 4, 9 opens
    // level 10, 25 still gives 10 and -4 still gives 1. The Tutorial key is written only in the
    // cases where no level has been won.
    const Case cases[] =
        {
            {-1, "oLLLLLLLLL", 1, true},   {0, "oLLLLLLLLL", 1, true},
            {3, "ooooLLLLLL", 4, false},   {9, "oooooooooo", 10, false},
            {25, "oooooooooo", 10, false},  // beyond the buttons: all open
            {-4, "oLLLLLLLLL", 1, true},    // below 0: only level 1
        };
    for (const Case& c : cases) {
        SCOPED_TRACE("SavedLevel " + std::to_string(c.saved));
        prefs().deleteAll();
        if (c.saved != -1) prefs().setInt("SavedLevel", c.saved);
        CLManager& m = makeScreen();
        frames(1);
        EXPECT_EQ(sprites(m), c.icons);
        EXPECT_EQ(prefs().hasKey("Tutorial"), c.tutorialWritten);
        for (int level = 1; level <= 10; ++level) {
            // Clearing the log and the stored level before each choice keeps the result of the
            // previous one from passing for this one.
            log().clear();
            prefs().setInt("Level", 0);
            // Choosing an open level requests a scene load, but no frame runs inside this loop, so
            // the same screen can be asked about all ten levels.
            m.LevelSelect(level);
            bool open = level <= c.highestChoosable;
            EXPECT_EQ(log().contains("Level is Locked"), !open) << "level " << level;
            EXPECT_EQ(prefs().getInt("Level"), open ? level : 0) << "level " << level;
        }
        EXPECT_EQ(log().errorCount(), 0);
        // The canvas is a separate object from the screen, so both are destroyed, and the frame
        // lets that take effect before the next case.
        destroy(m.objectRef());
        destroy(m.levelCanvas);
        frames(1);
    }
}

TEST_F(LevelSelectionTest, ChoosingStoresTheLevelThenLoadsLoadingAtFullVolume) {
    prefs().setInt("SavedLevel", 2);
    CLManager& m = makeScreen();
    frames(1);
    // Lowered first so that the return to full volume can be seen.
    audio().setListenerVolume(0.2f);
    m.LevelSelect(3);
    EXPECT_EQ(prefs().getInt("Level"), 3);  // before the scene changes
    EXPECT_EQ(audio().listenerVolume(), 1);
    frames(1);
    EXPECT_EQ(scene(), "Loading");
    EXPECT_EQ(clicks(0.7f), 1);
}

TEST_F(LevelSelectionTest, BackKeyGarageAndReset) {
    struct Case {
        const char* name;
        // The action either presses a key or calls the screen directly; the shared steps after it
        // serve both kinds.
        std::function<void(CLManager&)> act;
        const char* scene;
        bool storeErased;
    };
    const Case cases[] = {
        {"back key", [](CLManager&) { input().pressBackKey(); }, "MainMenu", false},
        {"garage", [](CLManager& m) { m.carSelectionScreen(); }, "Inapp", false},
        {"reset", [](CLManager& m) { m.reset(); }, "LevelSelector",
         true},  // served for "LevelSlector"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again for each case, so that a balance of 0 afterwards can only come from that
        // case's reset.
        prefs().setInt("TotalMoney", 300);
        prefs().setInt("settings.musicOn", 0);
        CLManager& m = makeScreen();
        frames(1);
        c.act(m);
        input().beginFrame();
        frames(1);
        input().beginFrame();
        EXPECT_EQ(scene(), c.scene);
        EXPECT_EQ(prefs().getInt("TotalMoney"), c.storeErased ? 0 : 300);
        // Checks that the key exists rather than its value, because the stored 0 would read the
        // same as an erased setting.
        EXPECT_TRUE(prefs().hasKey("settings.musicOn")) << "no reset erases the settings";
    }
}

TEST_F(LevelSelectionTest, ALockedLevelSaysWhichLevelsToFinishFirst) {
    struct Case {
        int saved;
        int chosen;
        const char* notice;  // nullptr: the level is open
    };
    // The levels to finish run from SavedLevel + 1 to the chosen level - 1. With 2 saved and level
    // 6 chosen that is 3 to 5; with 8 saved and level 10 chosen both ends are 9, so the notice
    // names a single level.
    const Case cases[] = {
        {0, 2, "Level 2 is locked: finish level 1 first."},
        {2, 6, "Level 6 is locked: finish levels 3 to 5 first."},
        {8, 10, "Level 10 is locked: finish level 9 first."},
        {2, 3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("SavedLevel " + std::to_string(c.saved) + ", level " +
                     std::to_string(c.chosen));
        prefs().deleteAll();
        prefs().setInt("SavedLevel", c.saved);
        log().clear();
        CLManager& m = makeScreen();
        auto notice = make("LockedNotice");
        // Hidden beforehand, so an active notice can only be the result of the choice, and an open
        // level must leave it hidden and empty.
        notice->setActive(false);
        m.lockedNotice = notice->addComponent<Text>();
        frames(1);
        m.LevelSelect(c.chosen);
        EXPECT_EQ(notice->activeSelf(), c.notice != nullptr);
        EXPECT_EQ(m.lockedNotice->textUtf8(), c.notice ? c.notice : "");
        EXPECT_EQ(log().contains("Level is Locked"), c.notice != nullptr);
        scenes().loadScene("Empty");
        frames(1);
    }
}

TEST_F(LevelSelectionTest, FinishedLevelsCarryTheirBadgeAndStarsAndTheBalanceShows) {
    prefs().setInt("SavedLevel", 3);
    prefs().setInt("BestTime1", 40000);    // within level 1's par: three stars
    prefs().setInt("BestTime2", 70000);    // within half as long again as level 2's: two
    prefs().setInt("BestTime10", 412000);  // level 10 finished, which SavedLevel cannot say
    prefs().setInt("TotalMoney", 1500);
    CLManager& m = makeScreen();
    auto badges = make("Badges");
    for (int i = 0; i < 10; ++i) {
        m.doneBadges.push_back(make("Done" + std::to_string(i + 1), badges));
        m.starTexts.push_back(make("Stars" + std::to_string(i + 1), badges)->addComponent<Text>());
    }
    m.coinsText = make("Coins")->addComponent<Text>();
    frames(1);
    std::string marks;
    for (const Ref<SceneObject>& badge : m.doneBadges) marks += badge->activeSelf() ? 'v' : '.';
    // SavedLevel 3 marks levels 1 to 3, and the stored best time marks level 10 although 4 to 9
    // are unfinished.
    EXPECT_EQ(marks, "vvv......v");
    std::string stars;
    // A hidden star text becomes ". ", so an unfinished level must hide its text rather than show
    // three empty stars.
    for (const Ref<Text>& text : m.starTexts)
        stars += text->object().activeSelf() ? text->textUtf8() + " " : std::string(". ");
    // Level 3 was finished before best times were kept: the star for finishing.
    EXPECT_EQ(stars, "★★★ ★★☆ ★☆☆ . . . . . . ★☆☆ ");
    EXPECT_EQ(m.coinsText->textUtf8(), "1500");
    EXPECT_EQ(log().errorCount(), 0);
}

}  // namespace
