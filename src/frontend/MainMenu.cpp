/*
 * Drives the main menu: starting a mode, the exit question, the panels, the settings and the
 * progress table. Button operations change the preference store or the settings, and then the
 * matching show method rewrites its texts from there, so what is displayed follows what is stored.
 * The show methods skip texts the scene leaves out. update() watches the back key and the coin
 * balance, which can change without a click. While the exit question is open the main canvas takes
 * no clicks.
 */
#include "frontend/MainMenu.h"

#include "GameControls.h"
#include "GameKeys.h"
#include "level/GameManager.h"
#include "level/LevelStars.h"
#include "ads/AdManager.h"
#include "frontend/MusicOn.h"
#include "GameSettings.h"
#include "platform/app/App.h"
#include "platform/audio/AudioSource.h"
#include "platform/content/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/CanvasGroup.h"

using namespace engine;

namespace {

// The best times as three columns of one line a level: its name, its stars, its best time (or
// whether it is finished, for a level finished before best times were kept).
struct ScoreColumns {
    std::string levels, stars, times;
};

ScoreColumns scoreColumns() {
    ScoreColumns c;
    for (int level = 1; level <= GameManager::kLevelCount; ++level) {
        const std::string key = keys::bestTimeKey(level);
        // No line break follows the last level, and all three columns share this ending, so that
        // line n of each is level n.
        const char* end = level < GameManager::kLevelCount ? "\n" : "";
        c.levels += "Level " + std::to_string(level) + end;
        c.stars += stars::text(stars::best(level)) + end;
        // A stored best time wins over the finished mark, so "finished" appears just for a level
        // that has the mark but no time.
        c.times += (prefs().hasKey(key) ? stars::timeText(prefs().getInt(key))
                    : keys::finished(level) ? std::string("finished")
                                            : std::string("not yet")) +
                   end;
    }
    return c;
}

// Optional texts may be unset in a scene, and this check lets callers write to them without
// testing each one.
void show(const Ref<Text>& text, const std::string& value) {
    if (text) text->setTextUtf8(value);
}

}  // namespace

// The fields marked optional are the ones the code tests before use, through show() or an if of
// their own. Dropping a mark or a test breaks that pairing.
void MainMenu::reflect(TypeBuilder<MainMenu>& t) {
    t.field("MainCanvas", &MainMenu::MainCanvas)
        .field("ExitCanvas", &MainMenu::ExitCanvas)
        .field("playButton", &MainMenu::playButton)
        .field("MainPanel", &MainMenu::MainPanel)
        .field("NotAvailablePopup", &MainMenu::NotAvailablePopup)
        .field("ButonClick", &MainMenu::ButonClick)
        .field("BackgroundMusic", &MainMenu::BackgroundMusic)
        .field("CoinsText", &MainMenu::CoinsText).optional()
        .field("ScoresText", &MainMenu::ScoresText).optional()
        .field("ScoreStarsText", &MainMenu::ScoreStarsText).optional()
        .field("ScoreTimesText", &MainMenu::ScoreTimesText).optional()
        .field("MusicStateText", &MainMenu::MusicStateText).optional()
        .field("MusicVolumeText", &MainMenu::MusicVolumeText).optional()
        .field("EffectsVolumeText", &MainMenu::EffectsVolumeText).optional()
        .field("SensitivityText", &MainMenu::SensitivityText).optional()
        .field("StreetLifeText", &MainMenu::StreetLifeText).optional()
        .field("GhostText", &MainMenu::GhostText).optional()
        .field("ColourSafeText", &MainMenu::ColourSafeText).optional()
        .field("MusicOnButton", &MainMenu::MusicOnButton).optional()
        .field("MusicOffButton", &MainMenu::MusicOffButton).optional()
        .field("chosenColour", &MainMenu::chosenColour)
        .field("unchosenColour", &MainMenu::unchosenColour)
        .field("KeyboardControlsText", &MainMenu::KeyboardControlsText).optional()
        .field("PointerControlsText", &MainMenu::PointerControlsText).optional()
        .field("GamepadControlsText", &MainMenu::GamepadControlsText).optional()
        .field("ResetConfirm", &MainMenu::ResetConfirm).optional()
        .op("PlayLevel", &MainMenu::PlayLevel)
        .op("FreeMode", &MainMenu::FreeMode)
        .op("ChoseMode", &MainMenu::ChoseMode)
        .op("ShowExitCanvas", &MainMenu::ShowExitCanvas)
        .op("NOExit", &MainMenu::NOExit)
        .op("YesExit", &MainMenu::YesExit)
        .op("RateUS", &MainMenu::RateUS)
        .op("More", &MainMenu::More)
        .op("Reset", &MainMenu::Reset)
        .op("ShowTarget", &MainMenu::ShowTarget)
        .op("HideTarget", &MainMenu::HideTarget)
        .op("OnMainPanel", &MainMenu::OnMainPanel)
        .op("Notavailablepopup", &MainMenu::Notavailablepopup)
        .op("CanvasIntrectableON", &MainMenu::CanvasIntrectableON)
        .op("CanvasIntrectableOF", &MainMenu::CanvasIntrectableOF)
        .op("OnMusic", &MainMenu::OnMusic)
        .op("OffMusic", &MainMenu::OffMusic)
        .op("MusicVolume", &MainMenu::MusicVolume)
        .op("EffectsVolume", &MainMenu::EffectsVolume)
        .op("SteerSensitivity", &MainMenu::SteerSensitivity)
        .op("StreetLife", &MainMenu::StreetLife)
        .op("ToggleGhost", &MainMenu::ToggleGhost)
        .op("ToggleColourSafe", &MainMenu::ToggleColourSafe)
        .op("ButtonClickSound", &MainMenu::ButtonClickSound)
        .sequence("showPlayButton", &MainMenu::showPlayButton);
}

void MainMenu::started() {
    setTimeScale(1);
    // Started by name, so the string must stay equal to the one given to sequence() in reflect().
    startSequence("showPlayButton");
    showProgress();
    showSettings();
    showControls();
}

// Again whenever a panel opens or closes: the keys may have changed on the Keys panel.
void MainMenu::showControls() {
    show(KeyboardControlsText, controls::lines(controls::Device::Keyboard));
    show(PointerControlsText, controls::lines(controls::Device::Pointer));
    show(GamepadControlsText, controls::lines(controls::Device::Gamepad));
}

void MainMenu::showProgress() {
    // Keeps the balance just drawn, which update() compares with the stored one to notice a
    // change.
    shownCoins_ = prefs().getInt(keys::kTotalMoney);
    show(CoinsText, std::to_string(shownCoins_));
    const ScoreColumns scores = scoreColumns();
    show(ScoresText, scores.levels);
    show(ScoreStarsText, scores.stars);
    show(ScoreTimesText, scores.times);
}

// Rewrites every settings text whichever one changed, so an operation needs just this one call
// after its setter. The values are read back from the settings, not taken from the click.
void MainMenu::showSettings() {
    show(MusicStateText, settings::musicOn() ? "Music is on" : "Music is off");
    show(MusicVolumeText, std::to_string(settings::musicVolume()) + " %");
    show(EffectsVolumeText, std::to_string(settings::effectsVolume()) + " %");
    show(SensitivityText, std::to_string(settings::steerSensitivity()) + " %");
    show(StreetLifeText, settings::streetLifeName(settings::streetLife()));
    show(GhostText, settings::ghostOn() ? "Ghost: on" : "Ghost: off");
    show(ColourSafeText, settings::colourSafe() ? "Colour-safe" : "Usual");
    const bool music = settings::musicOn();
    // The two buttons act as a pair: with music on, the on button has the chosen colour and the
    // off button the other, and the reverse with music off.
    if (MusicOnButton) MusicOnButton->color = music ? chosenColour : unchosenColour;
    if (MusicOffButton) MusicOffButton->color = music ? unchosenColour : chosenColour;
}

// The wait suspends this sequence alone; started() goes on and fills the texts meanwhile.
Sequence MainMenu::showPlayButton() {
    co_await seconds(3);
    playButton->setActive(true);
}

void MainMenu::update() {
    // The test on the exit canvas keeps a second press from repeating the click sound and the ad
    // call while the question is already open.
    if (input().backKeyDown() && !ExitCanvas->activeSelf()) ShowExitCanvas();
    // The balance changes under the menu when the save takes in coins earned while it could not
    // be written.
    if (prefs().getInt(keys::kTotalMoney) != shownCoins_) showProgress();
}

void MainMenu::setCanvasInteractable(bool interactable) {
    MainCanvas->object().component<CanvasGroup>().interactable = interactable;
}

void MainMenu::PlayLevel() {
    ButtonClickSound();
    AdManager::Instance().MainMenuPlay();
    // Written before leaving because the garage reads this flag to choose its next scene: 0 leads
    // from there to level selection, while the 1 set by FreeMode leads to loading, or back to this
    // menu.
    prefs().setInt(keys::kFreeMode, 0);
    scenes().loadScene("LevelSelector");
}

void MainMenu::FreeMode() {
    prefs().setInt(keys::kFreeMode, 1);
    scenes().loadScene("Inapp");
}

void MainMenu::ChoseMode() { MainCanvas->object().setActive(false); }

void MainMenu::ShowExitCanvas() {
    ButtonClickSound();
    AdManager::Instance().MainMenuExit();
    ExitCanvas->setActive(true);
    // Blocks the menu behind the question; NOExit() undoes both steps, hiding the canvas and
    // letting the menu take clicks again.
    setCanvasInteractable(false);
}

void MainMenu::NOExit() {
    ButtonClickSound();
    ExitCanvas->setActive(false);
    setCanvasInteractable(true);
}

void MainMenu::YesExit() {
    ButtonClickSound();
    app().quit();
}

void MainMenu::RateUS() {
    ButtonClickSound();
    AdManager::Instance().RateUs();
}

void MainMenu::More() {
    ButtonClickSound();
    AdManager::Instance().MoreGames();
}

void MainMenu::Reset() {
    ButtonClickSound();
    keys::eraseAll();
    // The question's popup is closed from here, since the erase is done by this operation and not
    // by the popup itself.
    if (ResetConfirm) ResetConfirm->setActive(false);
    // Redraws coins and scores from the erased store. The settings texts are left alone, as a
    // reset of progress does not erase settings.
    showProgress();
}

// Serves any panel: the button that calls it supplies the object to open. The control texts are
// renewed first, so a panel that shows them opens with the current keys.
void MainMenu::ShowTarget(Ref<SceneObject> Target) {
    ButtonClickSound();
    showControls();
    Target->setActive(true);
}

void MainMenu::HideTarget(Ref<SceneObject> Target) {
    ButtonClickSound();
    CanvasGroup& group = MainCanvas->object().component<CanvasGroup>();
    // Closing a panel also gives the main canvas its clicks back, whatever had switched them off,
    // so a panel opened after CanvasIntrectableOF needs no separate call to undo it.
    if (!group.interactable) group.interactable = true;
    Target->setActive(false);
    showControls();
}

void MainMenu::OnMainPanel() { MainPanel->setActive(true); }

// Hides the popup, despite a name that could suggest showing it.
void MainMenu::Notavailablepopup() { NotAvailablePopup->setActive(false); }

void MainMenu::CanvasIntrectableON() { setCanvasInteractable(true); }

void MainMenu::CanvasIntrectableOF() { setCanvasInteractable(false); }

// The music object the menu scene brings removes itself on a second visit, so the switch acts on
// the one that survived: the first.
SceneObject& MainMenu::musicObject() {
    // Without a surviving instance the object assigned in the scene is used, so BackgroundMusic
    // must be set for that case.
    if (Ref<MusicOn> music = MusicOn::Instance()) return music->object();
    return BackgroundMusic.get();
}

void MainMenu::OnMusic() {
    ButtonClickSound();
    // Switching the source changes the sound at once, while the setting below records the choice
    // that showSettings() then reads.
    musicObject().component<AudioSource>().setEnabled(true);
    settings::setMusicOn(true);
    showSettings();
}

void MainMenu::OffMusic() {
    musicObject().component<AudioSource>().setEnabled(false);
    settings::setMusicOn(false);
    showSettings();
}

void MainMenu::MusicVolume(int change) {
    ButtonClickSound();
    // The change is a signed step in percent points: at 60 a step of -10 asks for 50. No limit is
    // applied here, so any range has to be kept by the setter; the same goes for the effects and
    // steering steps.
    settings::setMusicVolume(settings::musicVolume() + change);
    showSettings();
}

void MainMenu::EffectsVolume(int change) {
    settings::setEffectsVolume(settings::effectsVolume() + change);
    ButtonClickSound();  // after the change: the click lets the player hear the new level
    showSettings();
}

void MainMenu::SteerSensitivity(int change) {
    ButtonClickSound();
    settings::setSteerSensitivity(settings::steerSensitivity() + change);
    showSettings();
}

void MainMenu::StreetLife(int change) {
    ButtonClickSound();
    // The step moves through the values that streetLifeName puts into words, so this text shows a
    // name and not a percentage.
    settings::setStreetLife(settings::streetLife() + change);
    showSettings();
}

void MainMenu::ToggleGhost() {
    ButtonClickSound();
    // One button serves both directions by storing the opposite of the current value, as
    // ToggleColourSafe does too.
    settings::setGhostOn(!settings::ghostOn());
    showSettings();
}

void MainMenu::ToggleColourSafe() {
    ButtonClickSound();
    settings::setColourSafe(!settings::colourSafe());
    showSettings();
}

void MainMenu::ButtonClickSound() {
    // Plays through the AudioSource on the menu's own object, not the one on the music object, so
    // switching the music off leaves the clicks audible.
    object().component<AudioSource>().playOneShot(ButonClick, 0.5f);
}
