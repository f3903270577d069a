#pragma once
// The one component through which the game asks for advertisements and store pages. One
// instance per process, on a persistent object of the opening scene. Callers never wait for an
// ad: a placement asks the networks what is ready, hands the show request over and returns.

#include <memory>
#include <mutex>

#include "platform/ads/AdNetworks.h"
#include "platform/core/Engine.h"

class AdManager : public engine::Component {
public:
    // The process-wide ad manager; empty until the first one is created, never cleared.
    static engine::Ref<AdManager> instance;
    static AdManager& Instance();  // throws MissingReference while there is none

    // Set when the instance starts; other components only show and hide the two banners.
    engine::AdHandle<engine::BannerView> bannerView;  // the top banner
    // Read by the placements and replaced by HandleOnAdOpened, both on the main thread only.
    engine::AdHandle<engine::InterstitialAd> interstitialAd;
    engine::AdHandle<engine::BannerView> WinBanner;  // 280 x 250, shown with the success panel

    // A second ad manager (its scene entered again) removes its own object here and never sets
    // anything up; the first one becomes the instance and outlives every scene load.
    void created() override;
    // The instance starts the networks and requests its banners and its first interstitial.
    void started() override;
    // Applies the interstitial openings that the network reported since the last frame.
    void update() override;

    // Placements: the interstitial when it is loaded, else the fallback the placement names.
    void MainMenuPlay();  // no fallback
    void MainMenuExit();  // second network at "Default"
    void MainMenu();      // second network at "Default"
    void Restart();       // second network at "Home Screen"
    void StartInfo();     // second network at "Home Screen"
    void Add1();          // the video ad when ready, else the second network at "Default"
    // Store pages.
    void RateUs();
    void MoreGames();

    void RequestBanner();
    void RequestWinBanner();
    // Replaces interstitialAd with a new one, loading, subscribed to its opening.
    void RequestInterstitial();
    // An interstitial has opened on screen: logs it and requests the next one at once, while the
    // opening one is still shown. Runs on the main thread, in the frame after the network's
    // notification.
    void HandleOnAdOpened();

    static void reflect(engine::TypeBuilder<AdManager>& t);

private:
    // The network's opening notifications, which may come from its own thread, wait here for
    // the next frame. Shared with the handlers, so that a late notification never outlives it.
    class Openings {
    public:
        void post();
        int take();  // the number posted since the last take

    private:
        std::mutex mutex_;
        int pending_ = 0;
    };

    bool showInterstitialIfLoaded();
    void showCached(const char* location);
    void interstitialOrCached(const char* location);

    std::shared_ptr<Openings> openings_ = std::make_shared<Openings>();
};
