/*
 * Runs one level in the game scene from start to finish. The start reads the stored level number,
 * shows that level's root or the free ride text, and notes the starting time. A win pays coins,
 * keeps the best time and records progress, while a failure stops the game behind its panel. The
 * panel buttons then pause, resume, restart or change scene, with the time scale as the shared
 * stop and go switch. The coin balance belongs to the preferences, and money is a copy of it for
 * display. The best time has to be recorded before a result panel shows, since that panel reads
 * it.
 */
#include "level/GameManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "GameKeys.h"
#include "ads/AdManager.h"
#include "level/CLProgress.h"
#include "level/Manager.h"
#include "platform/anim/Animator.h"
#include "platform/audio/Mixer.h"
#include "platform/content/SceneManager.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PrefStore.h"

using engine::prefs;
using engine::scenes;
using engine::setTimeScale;

// Set in started(), so code that goes through it, such as the result panel's, has to run after the
// controller has started.
engine::Ref<GameManager> GameManager::Instance;

namespace {
// Coins paid into the stored balance for a won level; kCoinBonus is the separate amount that
// addCoins pays.
constexpr int kSuccessReward = 300;
constexpr int kCoinBonus = 500;
constexpr float kClickVolume = 0.7f;
// The drag releaseBus() gives the bus when the player drives on after a win.
constexpr float kDrivingDrag = 0.05f;

constexpr const char* kFreeRideText =
    "Free ride: no mission and no clock. Drive anywhere in town; the pause button takes you back "
    "to the menu.";
constexpr const char* kDriveOnText =
    "Level complete! Drive on as long as you like. The pause button has the next level and the "
    "menu.";
}  // namespace

void GameManager::reflect(engine::TypeBuilder<GameManager>& t) {
    // The strings are the names under which fields and operations are known outside the C++ code,
    // so renaming one here means changing what refers to it, such as the invoke of ShowBannerAd.
    // Only celebration is optional, which is why openFinalPanel() tests it first.
    t.field("levels", &GameManager::levels)
        .field("FailPanel", &GameManager::FailPanel)
        .field("SuccessPanel", &GameManager::SuccessPanel)
        .field("SuccessPanel2", &GameManager::SuccessPanel2)
        .field("PausePanel", &GameManager::PausePanel)
        .field("instructionPanel", &GameManager::instructionPanel)
        .field("instructionText", &GameManager::instructionText)
        .field("blackImg", &GameManager::blackImg)
        .field("levelChanger", &GameManager::levelChanger)
        .field("destination3", &GameManager::destination3)
        .field("destination6", &GameManager::destination6)
        .field("destination8", &GameManager::destination8)
        .field("timer", &GameManager::timer)
        .field("checkPointCounterText", &GameManager::checkPointCounterText)
        .field("checkPointCounter", &GameManager::checkPointCounter)
        .field("rccCam", &GameManager::rccCam)
        .field("rccCanvas", &GameManager::rccCanvas)
        .field("successSound", &GameManager::successSound)
        .field("failSound", &GameManager::failSound)
        .field("instructionBtn", &GameManager::instructionBtn)
        .field("miniMap", &GameManager::miniMap)
        .field("lvl", &GameManager::lvl)
        .field("Fail", &GameManager::Fail)
        .field("money", &GameManager::money)
        .field("l", &GameManager::l)
        .field("ButtonClickSound", &GameManager::ButtonClickSound)
        .field("BannerAd", &GameManager::BannerAd)
        .field("levelEnded", &GameManager::levelEnded)
        .field("failReasonText", &GameManager::failReasonText)
        .field("coinTexts", &GameManager::coinTexts)
        .field("pauseNextButton", &GameManager::pauseNextButton)
        .field("celebration", &GameManager::celebration).optional()
        .op("loadLevel", &GameManager::loadLevel)
        .op("openSuccessPanel", &GameManager::openSuccessPanel)
        .op("closeSuccessPanel", &GameManager::closeSuccessPanel)
        .op("openFinalPanel", &GameManager::openFinalPanel)
        .op("openFailPanel", &GameManager::openFailPanel)
        .op("closeFailPanel", &GameManager::closeFailPanel)
        .op("openPausePanel", &GameManager::openPausePanel)
        .op("closePausePanel", &GameManager::closePausePanel)
        .op("pauseGame", &GameManager::pauseGame)
        .op("resumeGame", &GameManager::resumeGame)
        .op("openInstructionPanel", &GameManager::openInstructionPanel)
        .op("closeInstructionPanel", &GameManager::closeInstructionPanel)
        .op("hideRccCanvas", &GameManager::hideRccCanvas)
        .op("showRccCanvas", &GameManager::showRccCanvas)
        .op("offMainCam", &GameManager::offMainCam)
        .op("mainMenu", &GameManager::mainMenu)
        .op("restartLevel", &GameManager::restartLevel)
        .op("nextLevel", &GameManager::nextLevel)
        .op("resetPlayer", &GameManager::resetPlayer)
        .op("addCoins", &GameManager::addCoins)
        .op("vidNotAvailable", &GameManager::vidNotAvailable)
        .op("rateUs", &GameManager::rateUs)
        .op("ShowBannerAd", &GameManager::ShowBannerAd)
        .op("b_ClickSound", &GameManager::b_ClickSound);
}

// ---------------------------------------------------------------------------------------------
// Level start and end
// ---------------------------------------------------------------------------------------------

void GameManager::started() {
    // Counted from 1 within the loaded scene: openFailPanel() adds one, so it reads 2 after the
    // first failure.
    Fail = 1;
    Instance = self<GameManager>();
    FailPanel->setActive(false);
    SuccessPanel->setActive(false);
    PausePanel->setActive(false);
    lvl = prefs().getInt(keys::kLevel);
    if (!isMissionLevel(lvl)) {
        engine::log().info("Level " + std::to_string(lvl) + " is not one of the " +
                           std::to_string(kLevelCount) + " levels: free ride, no mission");
        instructionText->component<engine::Text>().setTextUtf8(kFreeRideText);
    }
    // Hides the level roots before loadLevel() shows the chosen one; in the other order the chosen
    // root would be hidden again. The loop counts in the field itself, so it starts from the
    // field's current value, 0 by default, and leaves it at 10. The levels array needs an entry
    // for each index up to 9.
    for (; l < kLevelCount; ++l) levels[l]->setActive(false);
    loadLevel();
    money = prefs().getInt(keys::kTotalMoney);
    // The zero point from which recordBestTime() measures the run.
    startTime_ = engine::world().time().gameTime;
    showCoins();
}

void GameManager::loadLevel() {
    levelChanger->setActive(true);
    // Levels count from 1 and the array from 0, so level 3 shows levels[2]. The test also keeps a
    // free ride with level 0 from indexing at -1.
    if (isMissionLevel(lvl)) levels[lvl - 1]->setActive(true);
    // The scale may still be 0 from a panel that stopped the game before this scene loaded.
    setTimeScale(1);
    // The spawner fetches its animator again when it starts, after this: use the scene's one.
    object().component<Manager>().animator->play("Fade_In");
}

// Puts the ad banners back as they were before a win. Leaving straight from the success panel
// skips closeSuccessPanel(), so without this the win banner would stay up and the usual one
// hidden.
void GameManager::destroyed() {
    AdManager& ads = AdManager::Instance();
    ads.WinBanner->hide();
    ads.bannerView->show();
}

void GameManager::openSuccessPanel() {
    // From here on failLevel() returns at once, so a gauge or countdown that runs out afterwards
    // cannot open the failure panel over a won level.
    levelEnded = true;
    audioSource().playOneShot(successSound);
    // From the stored balance, so that coins a video paid during the level are kept.
    money = keys::addToBalance(kSuccessReward);
    showCoins();
    // Has to come before the panel is shown: LevelResult reads lastTime() when it starts and would
    // otherwise show a time of 0.
    recordBestTime();
    SuccessPanel->setActive(true);
    AdManager::Instance().bannerView->hide();
    // The banner follows one second later. The player may have closed the panel by then, so
    // ShowBannerAd() checks that it is still open.
    invoke("ShowBannerAd", 1);
    // UpdateLevel() stores its argument plus one, hence the minus one: winning level 4 passes 3,
    // writes 4 back under the level key, and raises the saved level to 4 if it was lower.
    object().component<CLProgress>().UpdateLevel(keys::kLevel, lvl - 1);
    hideRccCanvas();
    blackImg->setActive(true);
}

void GameManager::ShowBannerAd() {
    if (!SuccessPanel->activeSelf()) return;  // the player drove on within the second
    BannerAd->setActive(true);
    AdManager::Instance().WinBanner->show();
}

GameManager::LevelTime GameManager::recordBestTime() {
    // Game time is in seconds: a run of 83.4567 seconds becomes 83457 ms. The cap on the next line
    // is applied while the value is still a double, because converting one too large for an int is
    // undefined.
    const double ms = std::round((engine::world().time().gameTime - startTime_) * 1000);
    const int time = static_cast<int>(std::min<double>(ms, std::numeric_limits<int>::max()));
    const std::string key = keys::bestTimeKey(lvl);
    // A stored time of 0 or less is no time a level takes (a damaged or hand-made key): replaced.
    const bool hadBest = prefs().hasKey(key) && prefs().getInt(key) > 0;
    const int best = prefs().getInt(key);
    // With 90000 stored, a run of 83457 is a new best, and bestMs is corrected to 83457 below. A
    // slower run of 95000 leaves 90000 in place. A first run is stored too, but newBest stays
    // false because there was no earlier time to beat.
    lastTime_ = {time, best, hadBest && time < best};
    if (!hadBest || time < best) {
        prefs().setInt(key, time);
        lastTime_.bestMs = time;
    }
    return lastTime_;
}

void GameManager::openFinalPanel() {
    recordBestTime();
    blackImg->setActive(true);
    SuccessPanel2->setActive(true);
    if (celebration) celebration->setActive(true);
}

void GameManager::failLevel(engine::Ref<engine::SceneObject> gauge, const std::string& reason) {
    if (levelEnded) return;  // the bus reached the end in time
    hideRccCanvas();
    audioSource().playOneShot(failSound);
    gauge->setActive(false);
    failReasonText->setTextUtf8(reason);
    openFailPanel();
}

void GameManager::showCoins() {
    for (const engine::Ref<engine::Text>& t : coinTexts) t->setTextUtf8(std::to_string(money));
}

void GameManager::releaseBus() {
    engine::Rigidbody& bus = playerBus()->component<engine::Rigidbody>();
    bus.drag = kDrivingDrag;
    bus.removeAllConstraints();
    // Lifting the constraints is not enough by itself: a kinematic body does not respond to
    // forces, so the bus could not be driven.
    bus.isKinematic = false;
}

// ---------------------------------------------------------------------------------------------
// Panels
// ---------------------------------------------------------------------------------------------

void GameManager::closeSuccessPanel() {
    SuccessPanel->setActive(false);
    setTimeScale(1);
    // "Keep driving": the won level goes on with the bus in the player's hands, without the
    // panel's backdrop and win banner; the pause panel now leads on to the next level.
    blackImg->setActive(false);
    // Both the banner object and the ad are hidden here. If the delayed ShowBannerAd() is still to
    // come, it finds the panel closed and does nothing.
    BannerAd->setActive(false);
    AdManager& ads = AdManager::Instance();
    ads.WinBanner->hide();
    ads.bannerView->show();
    pauseNextButton->setActive(true);
    instructionText->component<engine::Text>().setTextUtf8(kDriveOnText);
    releaseBus();
    showRccCanvas();
}

void GameManager::openFailPanel() {
    setTimeScale(0);
    // Read again from the store, so the failure panel shows coins that were added elsewhere since
    // money was last set.
    money = prefs().getInt(keys::kTotalMoney);
    showCoins();
    FailPanel->setActive(true);
    Fail += 1;
}

void GameManager::closeFailPanel() {
    setTimeScale(1);
    FailPanel->setActive(false);
}

void GameManager::openPausePanel() { PausePanel->setActive(true); }
void GameManager::closePausePanel() { PausePanel->setActive(false); }

void GameManager::pauseGame() {
    b_ClickSound();
    setTimeScale(0);
    openPausePanel();
    // The reference is to the button component; switching off its object takes the whole button
    // away until resumeGame() brings it back.
    instructionBtn->object().setActive(false);
    hideRccCanvas();
}

void GameManager::resumeGame() {
    b_ClickSound();
    setTimeScale(1);
    closePausePanel();
    instructionBtn->object().setActive(true);
    showRccCanvas();
    engine::audio().setListenerVolume(1);
}

void GameManager::openInstructionPanel() {
    rccCanvas->setActive(false);
    instructionPanel->setActive(true);
    setTimeScale(0);
}

void GameManager::closeInstructionPanel() {
    setTimeScale(1);
    AdManager::Instance().StartInfo();
    instructionPanel->setActive(false);
    rccCanvas->setActive(true);
}

void GameManager::hideRccCanvas() { rccCanvas->setActive(false); }
void GameManager::showRccCanvas() { rccCanvas->setActive(true); }
void GameManager::offMainCam() { rccCam->setActive(false); }
void GameManager::vidNotAvailable(engine::Ref<engine::SceneObject> target) {
    target->setActive(false);
}

// ---------------------------------------------------------------------------------------------
// Scene changes, coins, store page
// ---------------------------------------------------------------------------------------------

void GameManager::mainMenu() {
    b_ClickSound();
    AdManager::Instance().MainMenu();
    scenes().loadScene("MainMenu");
    // Called for its time scale as much as for the panel: the menu can be chosen while the game is
    // stopped, and the scale has to be back at 1 for the next scene.
    closeFailPanel();
}

void GameManager::restartLevel() {
    b_ClickSound();
    AdManager::Instance().Restart();
    // A restart from the pause or failure panel comes with the time scale at 0.
    setTimeScale(1);
    scenes().loadScene("MainScene");
}

void GameManager::nextLevel() {
    AdManager::Instance().Add1();
    scenes().loadScene("LevelSelector");
}

void GameManager::resetPlayer() {
    keys::eraseAll();
    scenes().loadScene("LevelSelector");
}

void GameManager::addCoins() {
    // Adds to the stored balance rather than to money, then takes the result as the new copy to
    // show.
    money = keys::addToBalance(kCoinBonus);
    showCoins();
}

void GameManager::rateUs() { AdManager::Instance().RateUs(); }

void GameManager::b_ClickSound() { audioSource().playOneShot(ButtonClickSound, kClickVolume); }
