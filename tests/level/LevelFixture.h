#pragma once
// A game scene built in code, for the tests of the level controller and of everything that runs
// inside a level (zones, cut scenes, movers). It is laid out as the game scene is:
//
//   AdManager                      the opening scene's ad manager (persistent), on test networks
//   GameManager                    GameManager, Manager, CLProgress, AudioSource (in that order)
//   Levels/Level1 .. Level10       the level roots, all active in the file (the controller hides
//                                  them); Level3, Level6 and Level8 hold Destination3/6/8, each
//                                  with a MiniMapMarker
//   CutScenes/CutScene1 .. 10      the cut-scene roots, inactive
//   SpawnPoints/Spawn1 .. 10       spawn point N at (10 N, 0, 5) turned 30 N degrees about y
//   Buses/Bus0, Bus1, NewBus       the garage's two buses and the bus of levels 7-10, inactive
//   LevelChanger (inactive), RccCam
//   Canvas/FailPanel, SuccessPanel, PausePanel          active in the file (the controller hides
//                                                       them)
//   Canvas/SuccessPanel2, InstructionPanel, BlackImg, BannerAd     inactive
//   Canvas/InstructionText (Text), CheckPointCounterText (Text), InstructionBtn (Button),
//          FailReason (Text), Coins (Text), PauseNextButton (inactive)
//   Canvas/RccCanvas               the driving controls, active
//   Canvas/Fader                   Animator with "Fade_Out" (alpha 0 -> 1) and "Fade_In" (1 -> 0),
//                                  1 s each, on a CanvasGroup
//   Canvas/FuelBar (inactive)      Animation with "FuelPopCenter" and "FuelPopAnimation";
//     Filler                       its Image, full
//   Canvas/Timer (inactive)        TimerScript, 5 s
//     CountdownText                its Text
//   Canvas/MiniMap                 MiniMap
//
// Sounds: the click is "click", success "success", failure "fail". Scene loads go to small
// stand-in scenes (scenes/ beside this file: MainMenu, MainScene, LevelSelector), each holding one
// object named "<scene>Loaded", so a test sees which scene a load brought.
//
// Use: startLevel(N) stores "Level" N, builds the scene as a load does and runs the first frame
// (the level has started: both start hooks and the first step of the mission script have run).
// To change the scene before it starts, call storeKeys(), buildScene(), change it, then frame().
// Every test gets a fresh world, preference store, log, sound record, URL record and ad networks.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "GameKeys.h"
#include "GameTypes.h"
#include "ads/AdManager.h"
#include "level/CLProgress.h"
#include "level/GameManager.h"
#include "level/Manager.h"
#include "level/TimerScript.h"
#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/app/App.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Mixer.h"
#include "platform/content/SceneManager.h"
#include "platform/core/Engine.h"
#include "platform/core/detail/WorldBuild.h"
#include "platform/minimap/MiniMap.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "support/EngineTest.h"
#include "support/Frames.h"
#include "support/TestAdNetworks.h"

namespace leveltest {

using engine::Ref;
using engine::SceneObject;

using testsupport::kFrame;  // every test runs at this fixed frame time

// Handles to the objects of the built scene.
struct LevelScene {
    Ref<SceneObject> adManager;
    Ref<SceneObject> gameManager;
    std::vector<Ref<SceneObject>> levels, cutScenes, spawnPoints;
    Ref<SceneObject> bus0, bus1, newBus;
    Ref<SceneObject> destination3, destination6, destination8;
    Ref<SceneObject> levelChanger, rccCam;
    Ref<SceneObject> canvas, failPanel, successPanel, successPanel2, pausePanel, instructionPanel;
    Ref<SceneObject> instructionText, checkPointCounterText, instructionBtn, blackImg, bannerAd;
    Ref<SceneObject> failReason, coins, pauseNextButton;
    Ref<SceneObject> rccCanvas, fader, fuelBar, filler, timer, countdownText, miniMap;
};

class LevelFixture : public testsupport::EngineTest {
protected:
    LevelFixture() {
        game::registerAllTypes();
        engine::setPrefs(nullptr);
        engine::app().reset();
        engine::audio().setListenerVolume(1);
        engine::audio().recorder()->plays.clear();
        ads.install();
        w.addService<engine::SceneManager>(scenesDir());
    }

    static std::filesystem::path scenesDir() {
        return std::filesystem::path(__FILE__).parent_path() / "scenes";
    }

    // --- Building and running ---

    void storeKeys(int level, int activePlayer = 0) {
        engine::prefs().setInt(keys::kLevel, level);
        engine::prefs().setInt(keys::kActivePlayer, activePlayer);
    }

    // Builds the opening scene's ad manager and the game scene in one build scope, as a load
    // does: created() hooks run when the scope closes, start hooks in the first frame.
    void buildScene() {
        engine::detail::BuildScope scope(w);
        s.adManager = make("AdManager");
        s.adManager->addComponent<AdManager>();
        buildGameScene();
    }

    void startLevel(int level, int activePlayer = 0) {
        storeKeys(level, activePlayer);
        buildScene();
        frame();
    }

    // Runs one frame; the first one starts the level and marks its start time.
    void frame() {
        w.frame(kFrame);
        if (!started_) {
            started_ = true;
            startTime_ = w.time().gameTime;
        }
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Runs frames until `seconds` more of game time have passed. Time standing still (scale 0)
    // on the way fails the test rather than running forever.
    void runFor(double seconds) {
        const double until = w.time().gameTime + seconds - 1e-9;
        while (w.time().gameTime < until) {
            if (w.timeScale() <= 0) {
                ADD_FAILURE() << "time stands still " << levelTime() << " s into the level";
                return;
            }
            frame();
        }
    }
    // Runs frames until `done` holds, at most `maxFrames`; returns whether it came to hold.
    bool runUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames && !done(); ++i) frame();
        return done();
    }
    // Game time since the first frame of the level.
    double levelTime() const { return w.time().gameTime - startTime_; }

    // --- Reading the scene ---

    GameManager& gm() const { return s.gameManager->component<GameManager>(); }
    Manager& manager() const { return s.gameManager->component<Manager>(); }
    TimerScript& timerScript() const { return s.timer->component<TimerScript>(); }
    static std::string textOf(Ref<SceneObject> o) {
        return o->component<engine::Text>().textUtf8();
    }
    float fuel() const { return s.filler->component<engine::Image>().fillAmount(); }
    engine::Animator& faderAnimator() const { return s.fader->component<engine::Animator>(); }
    engine::MiniMap& miniMap() const { return s.miniMap->component<engine::MiniMap>(); }
    static bool active(Ref<SceneObject> o) { return o->activeInHierarchy(); }

    // Calls a level controller operation by its registered name, as a panel button does.
    void call(const std::string& op) {
        GameManager& c = gm();
        const engine::OpInfo* info = c.type().findOp(op);
        ASSERT_NE(info, nullptr) << "no operation " << op;
        w.guarded(c, op, [&] { info->call(c, {}); });
    }

    // One-shot plays of `clip` so far.
    static std::vector<engine::PlayRecord> playsOf(const std::string& clip) {
        std::vector<engine::PlayRecord> out;
        for (const engine::PlayRecord& p : engine::audio().recorder()->plays)
            if (p.clip == clip) out.push_back(p);
        return out;
    }
    static int errorCount() { return engine::log().errorCount(); }
    // All log lines, for failure messages.
    static std::string logText() {
        std::string out;
        for (const engine::LogLine& l : engine::log().lines()) out += l.text + "\n";
        return out;
    }
    const std::string& activeScene() const { return engine::scenes().activeScene(); }

    engine::TestAdNetworks ads;
    LevelScene s;

private:
    Ref<SceneObject> make(const std::string& name, Ref<SceneObject> parent = {},
                          bool isActive = true) {
        Ref<SceneObject> o = w.createObject(name, parent);
        o->setActive(isActive);
        return o;
    }
    template <class T>
    T& add(Ref<SceneObject> o) {
        return o->addComponent<T>().get();
    }

    void buildGameScene() {
        s.gameManager = make("GameManager");
        GameManager& g = add<GameManager>(s.gameManager);
        Manager& m = add<Manager>(s.gameManager);
        add<CLProgress>(s.gameManager);
        add<engine::AudioSource>(s.gameManager);

        Ref<SceneObject> levels = make("Levels");
        Ref<SceneObject> cutScenes = make("CutScenes");
        Ref<SceneObject> spawnPoints = make("SpawnPoints");
        for (int n = 1; n <= GameManager::kLevelCount; ++n) {
            const std::string number = std::to_string(n);
            s.levels.push_back(make("Level" + number, levels));
            s.cutScenes.push_back(make("CutScene" + number, cutScenes, false));
            Ref<SceneObject> spawn = make("Spawn" + number, spawnPoints);
            spawn->setPose({10.0f * n, 0, 5}, engine::Quat::euler(0, 30.0f * n, 0));
            s.spawnPoints.push_back(spawn);
        }
        s.destination3 = destination(3);
        s.destination6 = destination(6);
        s.destination8 = destination(8);

        Ref<SceneObject> buses = make("Buses");
        s.bus0 = make("Bus0", buses, false);
        s.bus1 = make("Bus1", buses, false);
        s.newBus = make("NewBus", buses, false);
        s.levelChanger = make("LevelChanger", {}, false);
        s.rccCam = make("RccCam");

        s.canvas = make("Canvas");
        s.failPanel = make("FailPanel", s.canvas);
        s.successPanel = make("SuccessPanel", s.canvas);
        s.pausePanel = make("PausePanel", s.canvas);
        s.successPanel2 = make("SuccessPanel2", s.canvas, false);
        s.instructionPanel = make("InstructionPanel", s.canvas, false);
        s.blackImg = make("BlackImg", s.canvas, false);
        s.bannerAd = make("BannerAd", s.canvas, false);
        s.instructionText = make("InstructionText", s.canvas);
        add<engine::Text>(s.instructionText);
        s.checkPointCounterText = make("CheckPointCounterText", s.canvas);
        add<engine::Text>(s.checkPointCounterText);
        s.instructionBtn = make("InstructionBtn", s.canvas);
        add<engine::Button>(s.instructionBtn);
        s.failReason = make("FailReason", s.canvas);
        add<engine::Text>(s.failReason);
        s.coins = make("Coins", s.canvas);
        add<engine::Text>(s.coins);
        s.pauseNextButton = make("PauseNextButton", s.canvas, false);
        s.rccCanvas = make("RccCanvas", s.canvas);
        s.miniMap = make("MiniMap", s.canvas);
        add<engine::MiniMap>(s.miniMap);

        s.fader = make("Fader", s.canvas);
        add<engine::CanvasGroup>(s.fader);
        engine::Animator& fade = add<engine::Animator>(s.fader);
        fade.states = {"Fade_Out", "Fade_In"};
        fade.lengths = {1, 1};
        fade.alphaFrom = {0, 1};
        fade.alphaTo = {1, 0};

        s.fuelBar = make("FuelBar", s.canvas, false);
        engine::Animation& pop = add<engine::Animation>(s.fuelBar);
        pop.clips = {"FuelPopCenter", "FuelPopAnimation"};
        pop.kinds = {"scale", "scale"};
        pop.lengths = {0.5f, 1};
        pop.loops = {true, true};
        pop.from = {{1, 1, 1}, {1, 1, 1}};
        pop.to = {{1.4f, 1.4f, 1}, {1.2f, 1.2f, 1}};
        s.filler = make("Filler", s.fuelBar);
        add<engine::Image>(s.filler).setFillAmount(1);

        s.timer = make("Timer", s.canvas, false);
        TimerScript& countdown = add<TimerScript>(s.timer);
        s.countdownText = make("CountdownText", s.timer);
        countdown.countdownText = s.countdownText->addComponent<engine::Text>();

        for (const Ref<SceneObject>& level : s.levels) g.levels.push_back(level);
        g.FailPanel = s.failPanel;
        g.SuccessPanel = s.successPanel;
        g.SuccessPanel2 = s.successPanel2;
        g.PausePanel = s.pausePanel;
        g.instructionPanel = s.instructionPanel;
        g.instructionText = s.instructionText;
        g.blackImg = s.blackImg;
        g.levelChanger = s.levelChanger;
        g.destination3 = s.destination3;
        g.destination6 = s.destination6;
        g.destination8 = s.destination8;
        g.timer = s.timer;
        g.checkPointCounterText = s.checkPointCounterText->getComponent<engine::Text>();
        g.checkPointCounter = 3;
        g.rccCam = s.rccCam;
        g.rccCanvas = s.rccCanvas;
        g.successSound = {"success"};
        g.failSound = {"fail"};
        g.instructionBtn = s.instructionBtn->getComponent<engine::Button>();
        g.miniMap = s.miniMap;
        g.ButtonClickSound = {"click"};
        g.BannerAd = s.bannerAd;
        g.failReasonText = s.failReason->getComponent<engine::Text>();
        g.coinTexts = {s.coins->getComponent<engine::Text>()};
        g.pauseNextButton = s.pauseNextButton;

        m.animator = s.fader->getComponent<engine::Animator>();
        m.fader = s.fader;
        for (const Ref<SceneObject>& c : s.cutScenes) m.CutScenes.push_back(c);
        m.Cars = {s.bus0, s.bus1};
        m.newBus = s.newBus;
        for (const Ref<SceneObject>& p : s.spawnPoints) m.spawnPoints.push_back(p);
        m.fuelBar = s.fuelBar;
        m.fillerImage = s.filler->getComponent<engine::Image>();
    }

    Ref<SceneObject> destination(int level) {
        Ref<SceneObject> o = make("Destination" + std::to_string(level), s.levels[level - 1]);
        add<engine::MiniMapMarker>(o);
        return o;
    }

    bool started_ = false;
    double startTime_ = 0;
};

}  // namespace leveltest
