#include "ads/WatchVideo.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "level/PrefKeys.h"
#include "platform/ui/CanvasGroup.h"

void WatchVideo::watchvideo() {}

void WatchVideo::ifvideowatched() {
    // Rewards have no limit, so the sum stops at the largest value the store holds.
    const std::int64_t sum = std::int64_t{engine::prefs().getInt(keys::kTotalMoney)} + kReward;
    const int total =
        static_cast<int>(std::min<std::int64_t>(sum, std::numeric_limits<int>::max()));
    engine::prefs().setInt(keys::kTotalMoney, total);
    if (CoinsText) CoinsText->setTextUtf8(std::to_string(total));
    if (WatchVideoPopup) {
        WatchVideoPopup->object().setActive(false);
        if (MainCanvas) setScreenBlocked(false);
    }
}

void WatchVideo::ifvideonotwatched() {
    if (WatchVideoPopup) WatchVideoPopup->object().setActive(false);
    if (MainCanvas) setScreenBlocked(true);
    if (NotAvailPopup) NotAvailPopup->object().setActive(true);
}

void WatchVideo::OffTarget(engine::Ref<engine::SceneObject> Target) {
    Target->setActive(false);
    if (MainCanvas) setScreenBlocked(false);
}

void WatchVideo::setScreenBlocked(bool blocked) {
    MainCanvas->object().component<engine::CanvasGroup>().interactable = !blocked;
}

void WatchVideo::reflect(engine::TypeBuilder<WatchVideo>& t) {
    t.field("CoinsText", &WatchVideo::CoinsText)
        .field("NotAvailPopup", &WatchVideo::NotAvailPopup)
        .field("WatchVideoPopup", &WatchVideo::WatchVideoPopup)
        .field("MainCanvas", &WatchVideo::MainCanvas)
        .field("updatecoins", &WatchVideo::updatecoins)
        .op("watchvideo", &WatchVideo::watchvideo)
        .op("ifvideowatched", &WatchVideo::ifvideowatched)
        .op("ifvideonotwatched", &WatchVideo::ifvideonotwatched)
        .op("OffTarget", &WatchVideo::OffTarget);
}
