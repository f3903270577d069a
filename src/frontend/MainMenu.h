#pragma once
// The main menu: play (level selection, free mode off), free mode (the garage, free mode on), the
// exit dialog opened by a button or the back key, store links, reset, the music switch and the
// operations its buttons use to show and hide panels.

#include "platform/audio/AudioClip.h"
#include "platform/core/Engine.h"
#include "platform/ui/Canvas.h"

class MainMenu : public engine::Component {
public:
    engine::Ref<engine::Canvas> MainCanvas;
    engine::Ref<engine::SceneObject> ExitCanvas;
    engine::Ref<engine::SceneObject> playButton;
    engine::Ref<engine::SceneObject> MainPanel;
    engine::Ref<engine::SceneObject> NotAvailablePopup;
    engine::AudioClip ButonClick;
    engine::Ref<engine::SceneObject> BackgroundMusic;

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
    void ButtonClickSound();

    static void reflect(engine::TypeBuilder<MainMenu>& t);

private:
    engine::Sequence showPlayButton();
    void setCanvasInteractable(bool interactable);
    engine::SceneObject& musicObject();
};
