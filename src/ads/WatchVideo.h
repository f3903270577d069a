#pragma once
// The offer of coins for watching a video, on a menu screen: pays 500 coins into the saved total
// and opens and closes the offer popup and the popup that says no video is available, blocking
// and unblocking the screen's main canvas. Its operations are bound to the popups' controls.
// Every reference may be empty: each one is checked before use.

#include "platform/core/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

class WatchVideo : public engine::Component {
public:
    static constexpr int kReward = 500;

    engine::Ref<engine::Text> CoinsText;         // the coin total after a reward
    engine::Ref<engine::Image> NotAvailPopup;    // "no video is available"
    engine::Ref<engine::Image> WatchVideoPopup;  // the offer
    // The screen's main canvas: the canvas group on its object blocks (interactable false) or
    // unblocks the screen's controls.
    engine::Ref<engine::Canvas> MainCanvas;
    bool updatecoins = false;  // not read

    void watchvideo();         // bound in the scenes; the reward comes through ifvideowatched
    void ifvideowatched();     // pays the reward, closes the offer and unblocks the screen
    void ifvideonotwatched();  // closes the offer, keeps the screen blocked, says none is there
    // Hides `Target` (which must be given), then unblocks the screen.
    void OffTarget(engine::Ref<engine::SceneObject> Target);

    static void reflect(engine::TypeBuilder<WatchVideo>& t);

private:
    void setScreenBlocked(bool blocked);
};
