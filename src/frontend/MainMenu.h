#pragma once
// The main menu: play (level selection, free mode off), free mode (the garage, free mode on), the
// exit dialog opened by a button or the back key, store links, reset, the music switch and the
// operations its buttons use to show and hide panels. It also shows the coin balance, the best
// times, and the settings (music, volumes, steering sensitivity, street life, the ghost), which
// stay from run to run.

#include "platform/audio/AudioClip.h"
#include "platform/core/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

class MainMenu : public engine::Component {
public:
    engine::Ref<engine::Canvas> MainCanvas;
    engine::Ref<engine::SceneObject> ExitCanvas;
    engine::Ref<engine::SceneObject> playButton;
    engine::Ref<engine::SceneObject> MainPanel;
    engine::Ref<engine::SceneObject> NotAvailablePopup;
    engine::AudioClip ButonClick;
    engine::Ref<engine::SceneObject> BackgroundMusic;
    // Optional, each shown when the menu starts and kept up to date: the balance, the best times
    // in three columns of one line a level (the level, its stars, its best time), the settings'
    // values, and the reset's question, which Reset closes.
    engine::Ref<engine::Text> CoinsText;
    engine::Ref<engine::Text> ScoresText;
    engine::Ref<engine::Text> ScoreStarsText;
    engine::Ref<engine::Text> ScoreTimesText;
    engine::Ref<engine::Text> MusicStateText;
    engine::Ref<engine::Text> MusicVolumeText;
    engine::Ref<engine::Text> EffectsVolumeText;
    engine::Ref<engine::Text> SensitivityText;
    engine::Ref<engine::Text> StreetLifeText;
    engine::Ref<engine::Text> GhostText;  // the ghost switch's own label: it says its state
    engine::Ref<engine::Text> ColourSafeText;  // the palette switch's label: the one chosen
    // The music switch's two buttons: the chosen one lit, the other greyed.
    engine::Ref<engine::Image> MusicOnButton;
    engine::Ref<engine::Image> MusicOffButton;
    engine::Color chosenColour{0.06f, 0.67f, 0.52f, 1};
    engine::Color unchosenColour{0.51f, 0.58f, 0.65f, 0.6f};
    // The controls panel's columns, one per device, written from the controls' table.
    engine::Ref<engine::Text> KeyboardControlsText;
    engine::Ref<engine::Text> PointerControlsText;
    engine::Ref<engine::Text> GamepadControlsText;
    engine::Ref<engine::SceneObject> ResetConfirm;

    void started() override;
    void update() override;

    void PlayLevel();
    void FreeMode();
    void ChoseMode();
    void ShowExitCanvas();
    void NOExit();
    void YesExit();
    void RateUS();
    void More();
    void Reset();
    void ShowTarget(engine::Ref<engine::SceneObject> Target);
    void HideTarget(engine::Ref<engine::SceneObject> Target);
    void OnMainPanel();
    void Notavailablepopup();
    void CanvasIntrectableON();
    void CanvasIntrectableOF();
    void OnMusic();
    void OffMusic();
    // Settings steps, bound to the - and + buttons with the change in percent as argument.
    void MusicVolume(int change);
    void EffectsVolume(int change);
    void SteerSensitivity(int change);
    void StreetLife(int change);  // one step of none, light, busy
    void ToggleGhost();           // the best run's ghost in a level, on or off
    void ToggleColourSafe();      // the usual palette or the colour-safe one
    void ButtonClickSound();

    static void reflect(engine::TypeBuilder<MainMenu>& t);

private:
    engine::Sequence showPlayButton();
    void setCanvasInteractable(bool interactable);
    engine::SceneObject& musicObject();
    void showProgress();
    void showSettings();
    void showControls();
    int shownCoins_ = 0;  // the balance CoinsText says
};
