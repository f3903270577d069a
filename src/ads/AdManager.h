#pragma once
// The one component through which the game asks for advertisements and store pages. One
// instance per process, on a persistent object of the opening scene.

#include <memory>

#include "platform/ads/AdNetworks.h"
#include "platform/core/Engine.h"

class AdManager : public engine::Component {
public:
    // The process-wide ad manager; empty until the first one is created, never cleared.
    static engine::Ref<AdManager> instance;
    static AdManager& Instance();  // throws MissingReference while there is none

    std::shared_ptr<engine::BannerView> bannerView;      // the top banner
    std::shared_ptr<engine::InterstitialAd> interstitialAd;
    std::shared_ptr<engine::BannerView> WinBanner;       // shown with the success panel

    void created() override;
    void started() override;

    // Placements.
    void MainMenuPlay();
    void MainMenuExit();
    void MainMenu();
    void Restart();
    void StartInfo();
    void Add1();
    // Store pages.
    void RateUs();
    void MoreGames();

    static void reflect(engine::TypeBuilder<AdManager>& t);
};
