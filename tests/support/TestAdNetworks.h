#pragma once
// Ad networks for tests. A test says what each network has ready; every call the game makes is
// written, in order, to one journal shared by the three networks, and what actually appeared on
// screen is listed apart. Readiness stays what the test set: showing an ad changes nothing.
//
// Journal lines, one per call ("<unit>" is the ad unit id):
//   banner.initialize <appId>      banner.create <unit> <size> <position>
//   banner.load <unit>             banner.show <unit>             banner.hide <unit>
//   interstitial.create <unit>     interstitial.load <unit>       interstitial.show <unit>
//   interstitial.destroy <unit>    video.initialize <gameId>      video.show
//   video.showRewarded
//   cached.cache <location>        cached.show <location>
// Sizes read "smart" or "<w>x<h>"; positions "top", "bottom", "bottom-left".
// Shown entries: "interstitial", "video", "rewarded video", "cached:<location>".

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ads/AdNetworks.h"

namespace engine {

struct TestAdJournal {
    std::vector<std::string> calls;
    std::vector<std::string> shown;
};

class TestBannerView : public BannerView {
public:
    TestBannerView(BannerRequest request, std::shared_ptr<TestAdJournal> journal);
    void load() override;
    void show() override;
    void hide() override;
    // On screen: loaded and not hidden (a banner shows as soon as it has an ad).
    bool isVisible() const override { return loaded_ && !hidden_; }
    bool isLoaded() const override { return loaded_; }
    const BannerRequest& request() const override { return request_; }

private:
    BannerRequest request_;
    std::shared_ptr<TestAdJournal> journal_;
    bool loaded_ = false;
    bool hidden_ = false;
};

class TestInterstitialAd : public InterstitialAd {
public:
    TestInterstitialAd(std::string adUnitId, bool fills, std::shared_ptr<TestAdJournal> journal);
    void load() override;  // loaded at once when the network fills
    bool isLoaded() const override { return loaded && !destroyed; }
    // Shows a loaded ad and then delivers the opening notification, on the caller's thread.
    void show() override;
    void destroy() override;
    void setOnAdOpened(std::function<void()> handler) override { onOpened_ = std::move(handler); }

    const std::string& adUnitId() const { return adUnitId_; }
    bool loaded = false;  // a test may set it directly
    bool destroyed = false;

private:
    std::string adUnitId_;
    bool fills_;
    std::shared_ptr<TestAdJournal> journal_;
    std::function<void()> onOpened_;
};

class TestBannerInterstitialNetwork : public BannerInterstitialNetwork {
public:
    explicit TestBannerInterstitialNetwork(std::shared_ptr<TestAdJournal> journal);
    void initialize(const std::string& appId) override;
    std::shared_ptr<BannerView> createBanner(const BannerRequest& request) override;
    std::shared_ptr<InterstitialAd> createInterstitial(const std::string& adUnitId) override;

    // Whether interstitials load: sets the current ones and those created later.
    void setInterstitialsLoaded(bool loaded);

    std::vector<std::shared_ptr<TestBannerView>> banners;            // in creation order
    std::vector<std::shared_ptr<TestInterstitialAd>> interstitials;  // in creation order

private:
    std::shared_ptr<TestAdJournal> journal_;
    bool fills_ = true;
};

class TestVideoAdNetwork : public VideoAdNetwork {
public:
    explicit TestVideoAdNetwork(std::shared_ptr<TestAdJournal> journal)
        : journal_(std::move(journal)) {}
    void initialize(const std::string& gameId) override;
    bool isReady() const override { return ready; }
    void show() override;  // shows only when ready
    // Shows when ready and waits for the test to end the video (finishVideo); answers
    // NotAvailable at once otherwise.
    void showRewarded(std::function<void(VideoResult)> done) override;
    // Ends the rewarded video on screen with `result`; false when none is on screen.
    bool finishVideo(VideoResult result);

    bool ready = false;

private:
    std::shared_ptr<TestAdJournal> journal_;
    std::function<void(VideoResult)> playing_;  // the rewarded video on screen, if any
};

class TestCachedInterstitialNetwork : public CachedInterstitialNetwork {
public:
    explicit TestCachedInterstitialNetwork(std::shared_ptr<TestAdJournal> journal)
        : journal_(std::move(journal)) {}
    void cacheInterstitial(const std::string& location) override;
    bool hasInterstitial(const std::string& location) const override {
        return ready.contains(location);
    }
    void showInterstitial(const std::string& location) override;  // shows only when ready there

    std::set<std::string> ready;  // locations with an ad cached, as the test says

private:
    std::shared_ptr<TestAdJournal> journal_;
};

// The three test networks with their shared journal. install() makes them the process's networks.
struct TestAdNetworks {
    TestAdNetworks();
    void install() const;

    std::shared_ptr<TestAdJournal> journal;
    std::shared_ptr<TestBannerInterstitialNetwork> bannerInterstitial;
    std::shared_ptr<TestVideoAdNetwork> video;
    std::shared_ptr<TestCachedInterstitialNetwork> cachedInterstitial;
};

}  // namespace engine
