#pragma once
// The level controller of the game scene: shows the chosen level root, owns the panels, sets the
// time scale, keeps the in-scene coin balance, handles the panel buttons and scene changes, and
// calls the ad placements of the game scene.

#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

class GameManager : public engine::Component {
public:
    engine::CheckedArray<engine::Ref<engine::SceneObject>> levels;
    engine::Ref<engine::SceneObject> FailPanel;
    engine::Ref<engine::SceneObject> SuccessPanel;
    engine::Ref<engine::SceneObject> SuccessPanel2;
    engine::Ref<engine::SceneObject> PausePanel;
    engine::Ref<engine::SceneObject> instructionPanel;
    engine::Ref<engine::SceneObject> instructionText;
    engine::Ref<engine::SceneObject> blackImg;
    engine::Ref<engine::SceneObject> levelChanger;
    engine::Ref<engine::SceneObject> destination3;
    engine::Ref<engine::SceneObject> destination6;
    engine::Ref<engine::SceneObject> destination8;
    engine::Ref<engine::SceneObject> timer;
    engine::Ref<engine::Text> checkPointCounterText;
    int checkPointCounter = 0;
    engine::Ref<engine::SceneObject> rccCam;
    engine::Ref<engine::SceneObject> rccCanvas;
    engine::AudioClip successSound;
    engine::AudioClip failSound;
    engine::Ref<engine::Button> instructionBtn;
    engine::Ref<engine::SceneObject> miniMap;
    int lvl = 1;
    int Fail = 1;
    int money = 0;
    int l = 0;
    engine::AudioClip ButtonClickSound;
    engine::Ref<engine::SceneObject> BannerAd;

    // Once the bus has reached the level's end zone the level is won for good: nothing drains,
    // counts down or fails any more, whether the player rests on the success panel or drives on.
    bool levelEnded = false;
    engine::Ref<engine::Text> failReasonText;  // on the failure panel: why the level failed
    // The coin balance, in digits beside a coin, on the success and failure panels.
    engine::CheckedArray<engine::Ref<engine::Text>> coinTexts;
    // The pause panel's way on to the next level, shown once the player drives on in a won level.
    engine::Ref<engine::SceneObject> pauseNextButton;
    // Optional: shown with the final panel, the game's end celebrated (confetti, a fanfare).
    engine::Ref<engine::SceneObject> celebration;

    // The level controller of the loaded game scene; set when it starts, never cleared.
    static engine::Ref<GameManager> Instance;

    static constexpr int kLevelCount = 10;
    // Whether `level` is one of the ten levels. Any other "Level" (free mode on a fresh store
    // leaves it 0) is a free ride: the bus at the first spawn point, no level root, no mission.
    static bool isMissionLevel(int level) { return level >= 1 && level <= kLevelCount; }

    void started() override;
    void destroyed() override;

    void loadLevel();
    void openSuccessPanel();
    void closeSuccessPanel();
    // The end of the last level: its best time kept, the dark backdrop, the final panel and the
    // celebration; no sound, no coins, no progress.
    void openFinalPanel();
    void openFailPanel();
    void closeFailPanel();
    void openPausePanel();
    void closePausePanel();
    void pauseGame();
    void resumeGame();
    void openInstructionPanel();
    void closeInstructionPanel();
    void hideRccCanvas();
    void showRccCanvas();
    void offMainCam();
    void mainMenu();
    void restartLevel();
    void nextLevel();
    void resetPlayer();
    void addCoins();
    void vidNotAvailable(engine::Ref<engine::SceneObject> target);
    void rateUs();
    void ShowBannerAd();
    void b_ClickSound();

    // The source on this object that plays the controller's, the spawner's and the timer's sounds.
    engine::AudioSource& audioSource() const { return object().component<engine::AudioSource>(); }
    // The two ways to fail (fuel gauge empty, countdown at 0) share this: hide the driving
    // controls, play failSound, hide `gauge` (the one that ran out), say `reason` on the failure
    // panel and open it. A level that has ended does not fail.
    void failLevel(engine::Ref<engine::SceneObject> gauge, const std::string& reason);
    // A won level's time as its panel shows it.
    struct LevelTime {
        int ms = 0;            // from the level's start to its end
        int bestMs = 0;        // the best time now kept: this one when it is the fastest
        bool newBest = false;  // faster than the best time kept before it
    };
    // Keeps the time from the level's start to now as the level's best time when it is faster,
    // and as lastTime().
    LevelTime recordBestTime();
    // The time recordBestTime() last kept in this scene.
    const LevelTime& lastTime() const { return lastTime_; }

    static void reflect(engine::TypeBuilder<GameManager>& t);

private:
    void showCoins();
    // Gives the bus back to the player: no brake, no freeze.
    void releaseBus();

    double startTime_ = 0;  // game time at the level's start
    LevelTime lastTime_;
};
