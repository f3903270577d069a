/*
 * Pays the video reward and switches the offer's popups, blocking or unblocking the main canvas
 * with them. Callers of setScreenBlocked() test MainCanvas first, because it uses the reference
 * unchecked.
 */
#include "ads/WatchVideo.h"

#include <string>

#include "GameKeys.h"
#include "platform/ui/CanvasGroup.h"

void WatchVideo::watchvideo() {}

void WatchVideo::ifvideowatched() {
    // Rewards have no limit, so the balance stops at the largest value the store holds.
    const int total = keys::addToBalance(kReward);
    if (CoinsText) CoinsText->setTextUtf8(std::to_string(total));
    // Unblocking depends on the offer popup: without one, the canvas keeps the state it had.
    if (WatchVideoPopup) {
        WatchVideoPopup->object().setActive(false);
        if (MainCanvas) setScreenBlocked(false);
    }
}

void WatchVideo::ifvideonotwatched() {
    if (WatchVideoPopup) WatchVideoPopup->object().setActive(false);
    // The screen stays blocked behind the second popup until OffTarget() hides an object and lifts
    // the block.
    if (MainCanvas) setScreenBlocked(true);
    if (NotAvailPopup) NotAvailPopup->object().setActive(true);
}

void WatchVideo::OffTarget(engine::Ref<engine::SceneObject> Target) {
    Target->setActive(false);
    if (MainCanvas) setScreenBlocked(false);
}

void WatchVideo::setScreenBlocked(bool blocked) {
    // The flag is inverted: blocked true makes the group's controls stop responding.
    MainCanvas->object().component<engine::CanvasGroup>().interactable = !blocked;
}

void WatchVideo::reflect(engine::TypeBuilder<WatchVideo>& t) {
    t.field("CoinsText", &WatchVideo::CoinsText).optional()
        .field("NotAvailPopup", &WatchVideo::NotAvailPopup).optional()
        .field("WatchVideoPopup", &WatchVideo::WatchVideoPopup).optional()
        .field("MainCanvas", &WatchVideo::MainCanvas).optional()
        .field("updatecoins", &WatchVideo::updatecoins)
        .op("watchvideo", &WatchVideo::watchvideo)
        .op("ifvideowatched", &WatchVideo::ifvideowatched)
        .op("ifvideonotwatched", &WatchVideo::ifvideonotwatched)
        .op("OffTarget", &WatchVideo::OffTarget);
}
