// The main menu, its exit dialog and back key, the one music object, the settings that stay from
// run to run, the reset that keeps them, the coin balance and the best times.

#include <map>

#include "FrontendFixture.h"
#include "GameControls.h"
#include "frontend/EraseConfirm.h"
#include "frontend/MainMenu.h"
#include "frontend/MusicOn.h"
#include "platform/app/App.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"

using namespace engine;

namespace {

using Keys = std::vector<std::pair<std::string, int>>;  // the store's keys, as all() lists them

// Builds a small menu scene by hand and drives MainMenu through its methods and the back key, then
// checks the stored keys, the scene's objects, the recorded sounds and the list of ads shown. The
// constructor only wires the objects; they start in the first frames(1), so a case that wants the
// menu to start from certain stored keys writes them before that call. MusicOn::instance is static
// and outlives a case, which is why it is cleared at both ends. MenuWithPanelsTest adds the
// settings texts and the reset's question to the same scene.
class MainMenuTest : public fronttest::FrontendTest {
protected:
    MainMenuTest() {
        // A holder left by an earlier case would make this scene's music object count as a second
        // copy, and copies remove themselves. It has to be cleared before buildMenu makes the
        // music.
        MusicOn::instance = {};
        buildMenu();
    }
    ~MainMenuTest() override { MusicOn::instance = {}; }

    // The menu scene's objects (again after a case has left the scene).
    void buildMenu() {
        auto canvas = make("MainCanvas");
        canvas->addComponent<Canvas>();
        group = canvas->addComponent<CanvasGroup>();
        // Made without a parent, so the dialog lies outside MainCanvas and stays usable while that
        // canvas's group is not interactable.
        exitCanvas = make("ExitCanvas");
        exitCanvas->setActive(false);
        playButton = make("PlayButton", canvas);
        // Starts hidden, so a case that finds it active knows the menu showed it.
        playButton->setActive(false);
        music = makeMusic();
        auto menuObject = make("MainMenu");
        menuObject->addComponent<AudioSource>();
        menu = menuObject->addComponent<MainMenu>();
        menu->MainCanvas = canvas->getComponent<Canvas>();
        menu->ExitCanvas = exitCanvas;
        menu->playButton = playButton;
        menu->ButonClick = {"click"};
        menu->BackgroundMusic = music;
    }

    // Used for the scene's own music, for the copies that later visits bring and for the first
    // object of a new run. It does not touch the music field; the caller decides whether to keep
    // the new object there.
    Ref<SceneObject> makeMusic() {
        auto m = make("Music");
        auto& source = m->addComponent<AudioSource>().get();
        source.clip = {"music"};
        source.loop = true;
        // The source would play by itself, so a silent source in the case with music stored as off
        // shows that the stored switch was applied.
        source.playOnStart = true;
        m->addComponent<MusicOn>();
        return m;
    }
    // The menu's frame runs between the two beginFrame calls, so it meets the press once. Without
    // the second call, the frames a case runs next could still see a new press.
    void pressBack() {
        input().pressBackKey();
        input().beginFrame();
        frames(1);
        input().beginFrame();  // the key is down in one frame only
    }
    // Counts over the whole ad journal, which the back key case does not clear, so the expected
    // numbers are running totals.
    int exitPlacements() const {
        return static_cast<int>(
            std::count(ads.journal->shown.begin(), ads.journal->shown.end(), "cached:Default"));
    }

    Ref<CanvasGroup> group;
    Ref<SceneObject> exitCanvas, playButton, music;
    // Turns empty when its object goes with the scene, which the play case uses to tell that it
    // must build the menu again.
    Ref<MainMenu> menu;
};

// Each step starts from the state the one before it left, so their order matters. The first frame
// lets the menu start before any key comes.
TEST_F(MainMenuTest, BackKeyOpensTheExitDialogOnceAndNOExitRearmsIt) {
    frames(1);
    struct Step {
        const char* what;
        bool pressKey;
        bool dialogOpenAfter;
        int placementsAfter;
    };
    const Step steps[] = {
        {"key down, dialog closed: opens", true, true, 1},
        {"key held (no new press): nothing", false, true, 1},
        {"key pressed again while open: nothing", true, true, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.pressKey) {
            pressBack();
        } else {
            // Five frames with no new press: a dialog that reacted to a held key would raise the
            // placement count above 1 here.
            frames(5);
        }
        EXPECT_EQ(exitCanvas->activeSelf(), s.dialogOpenAfter);
        // The main canvas and the dialog take turns: the group is interactable exactly while the
        // dialog is closed.
        EXPECT_EQ(group->interactable, !s.dialogOpenAfter);
        EXPECT_EQ(exitPlacements(), s.placementsAfter);
    }
    // Closing must also lift the guard that ignored the press in the last step, or the dialog
    // could open only once per visit. The second opening shows its placement again, which makes
    // the total 2.
    menu->NOExit();
    EXPECT_FALSE(exitCanvas->activeSelf());
    EXPECT_TRUE(group->interactable);
    pressBack();
    EXPECT_TRUE(exitCanvas->activeSelf());
    EXPECT_EQ(exitPlacements(), 2);
}

TEST_F(MainMenuTest, PlayButtonAppearsAfterThreeSecondsWhateverTimeScaleWasLeft) {
    setTimeScale(0);  // left behind by a paused level
    frames(1);
    // One frame is enough: the menu itself puts the scale back to 1 when it starts.
    EXPECT_EQ(w.timeScale(), 1);
    seconds(2.9);
    EXPECT_FALSE(playButton->activeSelf());
    // 2.9 + 0.2 = 3.1 seconds, so the two checks stand just before and just after the three second
    // mark.
    seconds(0.2);
    EXPECT_TRUE(playButton->activeSelf());
}

TEST_F(MainMenuTest, PlayAndFreeModeStoreTheModeAndLoadTheirScenes) {
    struct Case {
        const char* name;
        void (MainMenu::*op)();
        int freeMode;
        const char* scene;
        int clicks;
        bool placement;
    };
    // The two ops differ in everything that is checked: PlayLevel stores 0, clicks and shows an
    // interstitial, while FreeMode stores 1 and does neither.
    const Case cases[] = {{"play", &MainMenu::PlayLevel, 0, "LevelSelector", 1, true},
                          {"free mode", &MainMenu::FreeMode, 1, "Inapp", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!menu) buildMenu();  // the previous case left the menu scene
        // Plays and shown ads add up over the cases, so both lists are emptied for each case to
        // count only its own.
        audio().recorder()->plays.clear();
        shown().clear();
        // With interstitials loaded in both cases, the empty list expected for free mode means
        // that the op asks for none, not that none was there to show.
        ads.bannerInterstitial->setInterstitialsLoaded(true);
        // 7 is neither mode. A missing key would read as 0, which is what PlayLevel must store, so
        // a write left out would pass unnoticed.
        prefs().setInt("FreeMode", 7);
        frames(1);
        ((*menu).*c.op)();
        // The op only requests the scene; the load takes effect with the frame.
        frames(1);
        EXPECT_EQ(prefs().getInt("FreeMode"), c.freeMode);
        EXPECT_EQ(scene(), c.scene);
        EXPECT_EQ(clicks(0.5f), c.clicks);
        EXPECT_EQ(clicks(0.7f), 0);
        EXPECT_EQ(shown(), c.placement ? std::vector<std::string>{"interstitial"}
                                       : std::vector<std::string>{});
    }
}

TEST_F(MainMenuTest, OneMusicObjectSurvivesThreeVisitsAndTheSwitchActsOnIt) {
    frames(1);
    Ref<SceneObject> first = music;
    // The constructor's scene is the first visit, so the loop makes the second and the third.
    for (int visit = 2; visit <= 3; ++visit) {
        scenes().loadScene("Empty");
        // The load must be over before the new copy is made, otherwise the copy would go with the
        // scene that is left.
        frames(1);
        makeMusic();  // the menu scene brings its music object again
        frames(1);
    }
    // Looks at the world's roots only. Three objects were made, so a count of 1 means both copies
    // removed themselves.
    int musicObjects = 0;
    for (const Ref<SceneObject>& root : w.roots())
        musicObjects += root->getComponent<MusicOn>() ? 1 : 0;
    EXPECT_EQ(musicObjects, 1);
    EXPECT_TRUE(first);
    // The instance must still be the first object; a copy that took the place before removing
    // itself would leave the switch with nothing to act on.
    EXPECT_TRUE(MusicOn::Instance()->objectRef() == first);

    // A menu of the later visit, whose BackgroundMusic is the copy that removed itself.
    auto canvas = make("Canvas2");
    canvas->addComponent<Canvas>();
    canvas->addComponent<CanvasGroup>();
    auto menuObject = make("Menu2");
    menuObject->addComponent<AudioSource>();
    MainMenu& later = menuObject->addComponent<MainMenu>().get();
    later.MainCanvas = canvas->getComponent<Canvas>();
    later.ExitCanvas = make("Exit2");
    later.playButton = make("Play2");
    // An empty reference is what is left of a removed copy, so the switch has to reach the music
    // through the surviving instance.
    later.BackgroundMusic = Ref<SceneObject>{};
    frames(1);
    AudioSource& source = first->component<AudioSource>();
    later.OffMusic();
    // Off means both disabled and silent. On must undo both, since enabling the source alone need
    // not start the clip again.
    EXPECT_FALSE(source.enabled());
    EXPECT_FALSE(source.isPlaying());
    later.OnMusic();
    EXPECT_TRUE(source.enabled());
    EXPECT_TRUE(source.isPlaying());
    EXPECT_EQ(log().errorCount(), 0);
}

TEST_F(MainMenuTest, PanelsResetAndExit) {
    frames(1);
    auto panel = make("Panel");
    panel->setActive(false);
    menu->ShowTarget(panel);
    EXPECT_TRUE(panel->activeSelf());
    menu->HideTarget(panel);  // the canvas is interactive: only the panel changes
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_TRUE(group->interactable);
    // The second round starts from a canvas that does not take input, and here HideTarget has to
    // make it interactable again.
    menu->CanvasIntrectableOF();
    menu->ShowTarget(panel);
    menu->HideTarget(panel);
    EXPECT_TRUE(group->interactable);

    prefs().setInt("TotalMoney", 900);
    prefs().setInt("SavedLevel", 4);
    prefs().setInt("BestTime2", 61000);
    prefs().setInt("settings.musicVolume", 40);
    // ResetConfirm is not wired in this fixture, so this also checks that Reset works without a
    // question to close.
    menu->Reset();
    // Gives a scene load time to take effect, so that the empty scene name below means none was
    // requested.
    frames(1);
    // Only the settings are left.
    EXPECT_EQ(prefs().all(), (Keys{{"settings.musicVolume", 40}}));
    EXPECT_EQ(scene(), "");  // no scene was loaded

    // Clears the app's state first, so the quit request can only come from YesExit.
    app().reset();
    menu->YesExit();
    EXPECT_TRUE(app().quitRequested());
    // 4 + 1 + 1 = 6 for the whole case; CanvasIntrectableOF makes no click.
    EXPECT_EQ(clicks(0.5f), 6);  // ShowTarget and HideTarget twice each, Reset, YesExit
}

// The settings panel's texts and the reset's question, as the menu scene wires them.
class MenuWithPanelsTest : public MainMenuTest {
protected:
    // Runs after the base constructor has built the menu and before the first frame, so the texts
    // are in place when the menu starts. ColourSafeText and the three controls texts are not wired
    // here; the cases that read them do it themselves.
    MenuWithPanelsTest() {
        for (Ref<Text>* text :
             {&menu->CoinsText, &menu->ScoresText, &menu->ScoreStarsText, &menu->ScoreTimesText,
              &menu->MusicStateText, &menu->MusicVolumeText, &menu->EffectsVolumeText,
              &menu->SensitivityText, &menu->StreetLifeText, &menu->GhostText})
            *text = make("Text")->addComponent<Text>();
        auto confirm = make("ResetConfirm");
        confirm->setActive(false);
        question = confirm->addComponent<EraseConfirm>();
        menu->ResetConfirm = confirm;
    }
    // Hides the inherited shown() that lists the ads: in this fixture's cases the plain name takes
    // a text.
    std::string shown(const Ref<Text>& text) const { return text->textUtf8(); }

    Ref<EraseConfirm> question;
};

TEST_F(MenuWithPanelsTest, TheResetAsksFirstAndOnlyYesErasesTheProgress) {
    prefs().setInt("TotalMoney", 1200);
    prefs().setInt("SavedLevel", 3);
    prefs().setInt("Bus1Owned", 1);
    prefs().setInt("BestTime1", 83400);
    prefs().setInt("settings.effectsVolume", 30);
    // Comparing the whole store also catches a key that is added. The copy is taken before the
    // first frame, so starting the menu must not write anything either.
    const Keys before = prefs().all();
    frames(1);
    EXPECT_EQ(shown(menu->CoinsText), "1200");

    question->Open();
    EXPECT_TRUE(menu->ResetConfirm->activeSelf());
    question->Close();  // "No"
    EXPECT_FALSE(menu->ResetConfirm->activeSelf());
    EXPECT_EQ(prefs().all(), before) << "asking and answering no erase nothing";

    question->Open();
    menu->Reset();  // "Yes"
    EXPECT_FALSE(menu->ResetConfirm->activeSelf()) << "the question closes with the erase";
    EXPECT_EQ(prefs().all(), (Keys{{"settings.effectsVolume", 30}}));
    // No frame runs between the erase and this check, so Reset refreshes the texts itself.
    EXPECT_EQ(shown(menu->CoinsText), "0");
    // A best time is written as minutes:seconds, so a colon anywhere in the column would mean a
    // time is still shown.
    EXPECT_EQ(shown(menu->ScoreTimesText).find(':'), std::string::npos) << "no best time is left";
}

// The save takes in coins earned while it could not be written with the menu open: the balance
// shown follows the stored one, not the one read when the menu opened.
TEST_F(MenuWithPanelsTest, TheBalanceFollowsTheStoreWhileTheMenuIsOpen) {
    prefs().setInt("TotalMoney", 300);
    frames(1);
    EXPECT_EQ(shown(menu->CoinsText), "300");
    prefs().setInt("TotalMoney", 750);
    // One frame without any call to the menu must be enough for it to pick up the new balance.
    frames(1);
    EXPECT_EQ(shown(menu->CoinsText), "750");
}

// The three texts are columns side by side, with line n of each belonging to level n, so a level
// without a result still needs its line in all of them. SavedLevel 3 marks levels 1 to 3 as
// finished.
TEST_F(MenuWithPanelsTest, ScoresShowEachLevelsStarsAndBestTimeInColumns) {
    prefs().setInt("SavedLevel", 3);
    prefs().setInt("BestTime1", 83449);    // 1:23.449 shows its tenth; two stars (par 65 s)
    prefs().setInt("BestTime2", 54960);    // rounds up to 0:55.0, within the par: three stars
    // 605049 ms is 10 minutes and 5.049 seconds, shown as 10:05.0. The stored time alone makes the
    // level count as finished, and it earns one star.
    prefs().setInt("BestTime10", 605049);  // level 10 records no SavedLevel: its time tells
    // Level 3 is finished with no time kept (a save from before times were kept): one star.
    frames(1);
    EXPECT_EQ(shown(menu->ScoresText),
              "Level 1\nLevel 2\nLevel 3\nLevel 4\nLevel 5\nLevel 6\nLevel 7\nLevel 8\nLevel 9\n"
              "Level 10");
    EXPECT_EQ(shown(menu->ScoreStarsText),
              "★★☆\n★★★\n★☆☆\n☆☆☆\n☆☆☆\n☆☆☆\n☆☆☆\n☆☆☆\n☆☆☆\n★☆☆");
    // Level 3 has no time but lies within SavedLevel, so it reads "finished"; levels 4 to 9 have
    // neither and read "not yet".
    EXPECT_EQ(shown(menu->ScoreTimesText),
              "1:23.4\n0:55.0\nfinished\nnot yet\nnot yet\nnot yet\nnot yet\nnot yet\nnot yet\n"
              "10:05.0");
}

TEST_F(MenuWithPanelsTest, SettingsAreStoredWithinTheirLimitsShownAndApplied) {
    frames(1);
    // Nothing is stored yet, so these are the defaults the steps below start from.
    EXPECT_EQ(shown(menu->MusicStateText), "Music is on");
    EXPECT_EQ(shown(menu->MusicVolumeText), "100 %");
    EXPECT_EQ(shown(menu->SensitivityText), "100 %");
    EXPECT_EQ(shown(menu->StreetLifeText), "Light") << "a new player gets light street life";
    // Holds pointers to members, so each row names the op to call, the key it writes and the text
    // it must update.
    struct Step {
        const char* what;
        void (MainMenu::*op)(int);
        int change;
        const char* key;
        int stored;
        Ref<Text> MainMenu::*text;
        const char* shows;
    };
    // The rows build on each other. Music goes 100 - 10 = 90, then 90 + 30 = 120 is held at 100.
    // Effects go 100 - 150, held at 0, then 10. Steering goes 110, then 110 - 100 = 10 is raised
    // to 50. Street life starts at 1, goes to 2, stays at 2, and falls to 0 and stays there.
    const Step steps[] = {
        {"music down", &MainMenu::MusicVolume, -10, "settings.musicVolume", 90,
         &MainMenu::MusicVolumeText, "90 %"},
        {"music past full", &MainMenu::MusicVolume, 30, "settings.musicVolume", 100,
         &MainMenu::MusicVolumeText, "100 %"},
        {"effects to silence", &MainMenu::EffectsVolume, -150, "settings.effectsVolume", 0,
         &MainMenu::EffectsVolumeText, "0 %"},
        {"effects up", &MainMenu::EffectsVolume, 10, "settings.effectsVolume", 10,
         &MainMenu::EffectsVolumeText, "10 %"},
        {"steering up", &MainMenu::SteerSensitivity, 10, "settings.steerSensitivity", 110,
         &MainMenu::SensitivityText, "110 %"},
        {"steering below half", &MainMenu::SteerSensitivity, -100, "settings.steerSensitivity", 50,
         &MainMenu::SensitivityText, "50 %"},
        {"street life up", &MainMenu::StreetLife, 1, "settings.streetLife", 2,
         &MainMenu::StreetLifeText, "Busy"},
        {"street life past busy", &MainMenu::StreetLife, 1, "settings.streetLife", 2,
         &MainMenu::StreetLifeText, "Busy"},
        {"street life down", &MainMenu::StreetLife, -2, "settings.streetLife", 0,
         &MainMenu::StreetLifeText, "None"},
        {"street life below none", &MainMenu::StreetLife, -1, "settings.streetLife", 0,
         &MainMenu::StreetLifeText, "None"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        ((*menu).*s.op)(s.change);
        // Read straight after the call with no frame between, so the op itself stores the value
        // and updates its text.
        EXPECT_EQ(prefs().getInt(s.key), s.stored);
        EXPECT_EQ(shown((*menu).*s.text), s.shows);
    }
    // The sound groups take fractions of 1: the last music step left 100, which is 1, and the last
    // effects step left 10, which is 0.1.
    EXPECT_EQ(audio().groupVolume(SoundGroup::Music), 1);
    EXPECT_FLOAT_EQ(audio().groupVolume(SoundGroup::Effects), 0.1f);

    // The music switch's chosen button is lit, the other greyed, and its label says which.
    AudioSource& source = music->component<AudioSource>();
    // Wired after the menu has started, so the buttons get their colours from the next switch, not
    // from the start.
    menu->MusicOnButton = make("MusicOn")->addComponent<Image>();
    menu->MusicOffButton = make("MusicOff")->addComponent<Image>();
    // Joins the names of the lit buttons: both lit would give "onoff" and neither an empty string,
    // so one comparison checks the pair.
    auto lit = [&] {
        return std::string(menu->MusicOnButton->color == menu->chosenColour ? "on" : "") +
               (menu->MusicOffButton->color == menu->chosenColour ? "off" : "");
    };
    menu->OffMusic();
    EXPECT_EQ(prefs().getInt("settings.musicOn"), 0);
    EXPECT_EQ(shown(menu->MusicStateText), "Music is off");
    EXPECT_EQ(lit(), "off");
    // The helper only tells that this button is not lit; this checks that it has the grey meant
    // for it.
    EXPECT_EQ(menu->MusicOnButton->color, menu->unchosenColour);
    EXPECT_FALSE(source.isPlaying());
    menu->OnMusic();
    EXPECT_EQ(prefs().getInt("settings.musicOn"), 1);
    EXPECT_EQ(shown(menu->MusicStateText), "Music is on");
    EXPECT_EQ(lit(), "on");
    EXPECT_TRUE(source.isPlaying());

    // The ghost's switch says what it is, and each press turns it the other way.
    EXPECT_EQ(shown(menu->GhostText), "Ghost: on") << "a new player races the ghost";
    // A missing key reads as 0 too, so the label is what proves that the first press turned the
    // ghost off.
    menu->ToggleGhost();
    EXPECT_EQ(prefs().getInt("settings.ghost"), 0);
    EXPECT_EQ(shown(menu->GhostText), "Ghost: off");
    menu->ToggleGhost();
    EXPECT_EQ(prefs().getInt("settings.ghost"), 1);
    EXPECT_EQ(shown(menu->GhostText), "Ghost: on");

    // So does the palette's.
    menu->ColourSafeText = make("Colours")->addComponent<Text>();
    // This switch starts the other way round from the ghost's: off with nothing stored, so the
    // first press must store 1.
    menu->ToggleColourSafe();
    EXPECT_EQ(prefs().getInt("settings.colourSafe"), 1);
    EXPECT_EQ(shown(menu->ColourSafeText), "Colour-safe");
    menu->ToggleColourSafe();
    EXPECT_EQ(prefs().getInt("settings.colourSafe"), 0);
    EXPECT_EQ(shown(menu->ColourSafeText), "Usual") << "a new player has the usual colours";
}

// Each row plays the start of a new run: old music gone, instance cleared, volumes and store
// reset, then the row's keys written and a new music object made.
TEST_F(MainMenuTest, TheStoredSettingsTakeEffectWhenTheFirstMusicObjectIsCreated) {
    struct Case {
        const char* name;
        // Only the keys a row names are written; the others stay missing, so their defaults apply.
        std::map<std::string, int> stored;
        bool playing;
        float music, effects;
    };
    const Case cases[] = {
        {"nothing stored: music on at full volume", {}, true, 1, 1},
        {"music off, quieter effects",
         {{"settings.musicOn", 0}, {"settings.effectsVolume", 40}},
         false,
         1,
         0.4f},
        {"music on, at a third",
         {{"settings.musicOn", 1}, {"settings.musicVolume", 30}},
         true,
         0.3f,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        destroy(music);  // the next run of the game
        // Lets the destruction take effect before the instance is cleared and the next object
        // comes.
        frames(1);
        MusicOn::instance = {};
        // Group volumes outlast the music object. Without this reset the 0.4 for effects from the
        // second row could still stand in the third, which expects 1.
        audio().setGroupVolume(SoundGroup::Music, 1);
        audio().setGroupVolume(SoundGroup::Effects, 1);
        prefs().deleteAll();
        for (const auto& [key, value] : c.stored) prefs().setInt(key, value);
        // Must come after the keys are written, as the settings are taken from the store when this
        // object starts.
        music = makeMusic();
        frames(1);
        EXPECT_EQ(music->component<AudioSource>().isPlaying(), c.playing);
        // In the row with music off this is still 1: the switch silences the source and leaves the
        // group's volume alone.
        EXPECT_FLOAT_EQ(audio().groupVolume(SoundGroup::Music), c.music);
        EXPECT_FLOAT_EQ(audio().groupVolume(SoundGroup::Effects), c.effects);
        // The recorder must have been given the same music volume as the group holds.
        EXPECT_FLOAT_EQ(audio().recorder()->musicVolume, c.music);
    }
}

// Walks the controls table itself, so a new row is checked without a change here. Each row must
// have keyboard keys, while the pointer and gamepad entries may be empty.
TEST_F(MenuWithPanelsTest, TheControlsPanelListsEveryActionOfTheControlsTableForEachDevice) {
    menu->KeyboardControlsText = make("Keyboard")->addComponent<Text>();
    menu->PointerControlsText = make("Pointer")->addComponent<Text>();
    menu->GamepadControlsText = make("Gamepad")->addComponent<Text>();
    frames(1);
    const std::string keyboard = shown(menu->KeyboardControlsText);
    for (const controls::Row& row : controls::kRows) {
        // The action's name with its colon is the text searched for. The name of one action must
        // not end with the whole name of another, or the shorter one would be found twice and fail
        // the check for a single listing.
        const std::string line = std::string(row.does) + ": ";
        EXPECT_NE(keyboard.find(line), std::string::npos) << row.does << " has keys";
        EXPECT_EQ(keyboard.find(line), keyboard.rfind(line)) << row.does << " is listed once";
        const std::string pointer = shown(menu->PointerControlsText);
        // An empty string in the table means the device has no control for the action, and then
        // the action must be missing from that device's list.
        EXPECT_EQ(pointer.find(line) != std::string::npos, *row.pointer != 0) << row.does;
        const std::string gamepad = shown(menu->GamepadControlsText);
        EXPECT_EQ(gamepad.find(line) != std::string::npos, *row.gamepad != 0) << row.does;
    }
    // With the line break included, this pins the whole end of the line: the key's name and
    // nothing after it.
    EXPECT_NE(keyboard.find("Horn: H\n"), std::string::npos) << keyboard;
    EXPECT_NE(keyboard.find("Camera view: C\n"), std::string::npos) << keyboard;
    EXPECT_NE(keyboard.find("Back: Esc\n"), std::string::npos) << "keys go by the names players know";
    EXPECT_NE(shown(menu->PointerControlsText).find("Horn: hold HORN"), std::string::npos);
}

}  // namespace
