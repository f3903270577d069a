/*
 * Requests the game's ads at start-up and shows them when a placement asks. Once started, the
 * manager has a top banner, a hidden win banner and an interstitial loading, and two locations of
 * a second network caching. A placement uses what is ready at that moment, so a call may show
 * nothing. Opening notifications are counted in a mutex-guarded Openings object; update() drains
 * the count on the main thread, and each opening leads to a request for the next interstitial.
 */
#include "ads/AdManager.h"

#include <string>
#include <utility>

#include "ads/AdIds.h"
#include "platform/app/App.h"

using engine::adNetworks;

engine::Ref<AdManager> AdManager::instance;

namespace {

// The second network's two locations, passed as the network names them.
constexpr const char* kDefault = "Default";
constexpr const char* kHomeScreen = "Home Screen";

// The installed network of one kind; a missing one ends the caller's step with a log line.
template <class N>
N& network(const std::shared_ptr<N>& n, const char* kind) {
    // Throwing here lets callers use the reference without a check. In started() it also ends the
    // remaining steps: with no video network, no banner is requested either.
    if (!n) throw engine::MissingReference(std::string("no ") + kind + " network installed");
    return *n;
}

engine::BannerInterstitialNetwork& bannerNetwork() {
    return network(adNetworks().bannerInterstitial, "banner-and-interstitial");
}
engine::VideoAdNetwork& videoNetwork() { return network(adNetworks().video, "video-ad"); }
engine::CachedInterstitialNetwork& cachedNetwork() {
    return network(adNetworks().cachedInterstitial, "second interstitial");
}

}  // namespace

// These strings are the names the operations are bound by, so they must stay as they are when a
// method is renamed.
void AdManager::reflect(engine::TypeBuilder<AdManager>& t) {
    t.op("MainMenuPlay", &AdManager::MainMenuPlay)
        .op("MainMenuExit", &AdManager::MainMenuExit)
        .op("MainMenu", &AdManager::MainMenu)
        .op("Restart", &AdManager::Restart)
        .op("StartInfo", &AdManager::StartInfo)
        .op("Add1", &AdManager::Add1)
        .op("RateUs", &AdManager::RateUs)
        .op("MoreGames", &AdManager::MoreGames);
}

AdManager& AdManager::Instance() { return instance.get(); }

void AdManager::created() {
    if (instance && instance != self<AdManager>()) {
        engine::destroy(objectRef());
        return;
    }
    instance = self<AdManager>();
    object().setPersistent();
}

void AdManager::started() {
    // Keeps a duplicate, which created() has already marked for removal, from initialising the
    // networks again.
    if (instance != self<AdManager>()) return;
    videoNetwork().initialize(std::string(AdIds::VIDEO_ADS_ID));
    bannerNetwork().initialize(std::string(AdIds::ADMOB_APP_ID));
    RequestBanner();
    RequestInterstitial();
    RequestWinBanner();
    // Both locations used by the placements are cached up front, so that hasInterstitial() can
    // find an ad there later.
    cachedNetwork().cacheInterstitial(kDefault);
    cachedNetwork().cacheInterstitial(kHomeScreen);
}

void AdManager::RequestBanner() {
    bannerView = bannerNetwork().createBanner({.adUnitId = std::string(AdIds::ADMOB_BANNER_ID),
                                               .size = engine::BannerSize::SmartBanner,
                                               .position = engine::AdPosition::Top});
    bannerView->load();
}

void AdManager::RequestWinBanner() {
    // Deliberately 280 wide, not the common 300 x 250 rectangle.
    WinBanner = bannerNetwork().createBanner({.adUnitId = std::string(AdIds::ADMOB_WINBANNER_ID),
                                              .size = engine::BannerSize::Custom,
                                              .width = 280,
                                              .height = 250,
                                              .position = engine::AdPosition::BottomLeft});
    WinBanner->load();
    // Loading starts before the banner is needed; it stays hidden until another component shows
    // it.
    WinBanner->hide();
}

void AdManager::update() {
    // take() runs once, before the first pass, so an opening posted during the loop waits for the
    // next frame. With 2 pending, the handler runs twice and the counter is already 0.
    for (int opened = openings_->take(); opened > 0; --opened) HandleOnAdOpened();
}

void AdManager::RequestInterstitial() {
    if (interstitialAd) interstitialAd->destroy();
    interstitialAd = bannerNetwork().createInterstitial(std::string(AdIds::ADMOB_INTERSITIAL_ID));
    // The handler holds the shared counter and not this, so the network's thread touches no member
    // of the component. It is subscribed before load(), so no opening can come before it.
    interstitialAd->setOnAdOpened([openings = openings_] { openings->post(); });
    interstitialAd->load();
}

void AdManager::HandleOnAdOpened() {
    engine::log().info("HandleAdOpened event received");
    RequestInterstitial();
}

void AdManager::Openings::post() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++pending_;
}

int AdManager::Openings::take() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Reading and zeroing happen under one lock, so a post() from another thread lands in this
    // count or the next and is never lost.
    return std::exchange(pending_, 0);
}

bool AdManager::showInterstitialIfLoaded() {
    // False tells the caller that nothing was shown and its fallback may run; true means the show
    // request was made.
    if (!interstitialAd || !interstitialAd->isLoaded()) return false;
    interstitialAd->show();
    return true;
}

void AdManager::showCached(const char* location) {
    engine::CachedInterstitialNetwork& n = cachedNetwork();
    // With nothing cached at the location, the placement ends without an ad.
    if (n.hasInterstitial(location)) n.showInterstitial(location);
}

void AdManager::interstitialOrCached(const char* location) {
    if (!showInterstitialIfLoaded()) showCached(location);
}

void AdManager::MainMenuPlay() { showInterstitialIfLoaded(); }
void AdManager::MainMenuExit() { interstitialOrCached(kDefault); }
void AdManager::MainMenu() { interstitialOrCached(kDefault); }
void AdManager::Restart() { interstitialOrCached(kHomeScreen); }
void AdManager::StartInfo() { interstitialOrCached(kHomeScreen); }

void AdManager::Add1() {
    // Returning here keeps one call from asking for two ads.
    if (showInterstitialIfLoaded()) return;
    if (videoNetwork().isReady()) {
        videoNetwork().show();
    } else {
        showCached(kDefault);
    }
}

void AdManager::RateUs() {
    engine::app().openUrl("market://details?id=" + std::string(AdIds::GAME_BUNDLE_ID));
}

void AdManager::MoreGames() { engine::app().openUrl("market://search?q=pub:Quorrel+Vintrop"); }
