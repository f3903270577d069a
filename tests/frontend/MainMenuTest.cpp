// The main menu, its exit dialog and back key, and the one music object.

#include "FrontendFixture.h"
#include "frontend/MainMenu.h"
#include "frontend/MusicOn.h"
#include "platform/app/App.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"

using namespace engine;

namespace {

class MainMenuTest : public fronttest::FrontendTest {
protected:
    MainMenuTest() {
        MusicOn::instance = {};
        buildMenu();
    }
    ~MainMenuTest() override { MusicOn::instance = {}; }

    // The menu scene's objects (again after a case has left the scene).
    void buildMenu() {
        auto canvas = make("MainCanvas");
        canvas->addComponent<Canvas>();
        group = canvas->addComponent<CanvasGroup>();
        exitCanvas = make("ExitCanvas");
        exitCanvas->setActive(false);
        playButton = make("PlayButton", canvas);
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

    Ref<SceneObject> makeMusic() {
        auto m = make("Music");
        auto& source = m->addComponent<AudioSource>().get();
        source.clip = {"music"};
        source.loop = true;
        source.playOnStart = true;
        m->addComponent<MusicOn>();
        return m;
    }
    void pressBack() {
        input().pressBackKey();
        input().beginFrame();
        frames(1);
        input().beginFrame();  // the key is down in one frame only
    }
    int exitPlacements() const {
        return static_cast<int>(
            std::count(ads.journal->shown.begin(), ads.journal->shown.end(), "cached:Default"));
    }

    Ref<CanvasGroup> group;
    Ref<SceneObject> exitCanvas, playButton, music;
    Ref<MainMenu> menu;
};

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
            frames(5);
        }
        EXPECT_EQ(exitCanvas->activeSelf(), s.dialogOpenAfter);
        EXPECT_EQ(group->interactable, !s.dialogOpenAfter);
        EXPECT_EQ(exitPlacements(), s.placementsAfter);
    }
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
    EXPECT_EQ(w.timeScale(), 1);
    seconds(2.9);
    EXPECT_FALSE(playButton->activeSelf());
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
    const Case cases[] = {{"play", &MainMenu::PlayLevel, 0, "LevelSelector", 1, true},
                          {"free mode", &MainMenu::FreeMode, 1, "Inapp", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!menu) buildMenu();  // the previous case left the menu scene
        audio().recorder()->plays.clear();
        shown().clear();
        ads.bannerInterstitial->setInterstitialsLoaded(true);
        prefs().setInt("FreeMode", 7);
        frames(1);
        ((*menu).*c.op)();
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
    for (int visit = 2; visit <= 3; ++visit) {
        scenes().loadScene("Empty");
        frames(1);
        makeMusic();  // the menu scene brings its music object again
        frames(1);
    }
    int musicObjects = 0;
    for (const Ref<SceneObject>& root : w.roots())
        musicObjects += root->getComponent<MusicOn>() ? 1 : 0;
    EXPECT_EQ(musicObjects, 1);
    EXPECT_TRUE(first);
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
    later.BackgroundMusic = Ref<SceneObject>{};
    frames(1);
    AudioSource& source = first->component<AudioSource>();
    later.OffMusic();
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
    menu->CanvasIntrectableOF();
    menu->ShowTarget(panel);
    menu->HideTarget(panel);
    EXPECT_TRUE(group->interactable);

    prefs().setInt("TotalMoney", 900);
    prefs().setInt("SavedLevel", 4);
    menu->Reset();
    frames(1);
    EXPECT_TRUE(prefs().all().empty());
    EXPECT_EQ(scene(), "");  // no scene was loaded

    app().reset();
    menu->YesExit();
    EXPECT_TRUE(app().quitRequested());
    EXPECT_EQ(clicks(0.5f), 6);  // ShowTarget and HideTarget twice each, Reset, YesExit
}

}  // namespace
