/*
 * Stands in for the ad networks in tests: nothing is displayed, and the calls made here are
 * written as text lines to one journal that the networks and their ads share, so a test can check
 * their order across networks. The journal's calls list holds what was asked for, and shown the
 * interstitials and videos that would have appeared, which needs a loaded or ready ad. A test
 * calls install to put the three networks in place through adNetworks(), then steers them with
 * setInterstitialsLoaded, ready and finishVideo.
 */
#include "support/TestAdNetworks.h"

#include <utility>

namespace engine {

TestBannerView::TestBannerView(BannerRequest request, std::shared_ptr<TestAdJournal> journal)
    : request_(std::move(request)), journal_(std::move(journal)) {}

void TestBannerView::load() {
    journal_->calls.push_back("banner.load " + request_.adUnitId);
    loaded_ = true;
}

void TestBannerView::show() {
    journal_->calls.push_back("banner.show " + request_.adUnitId);
    hidden_ = false;
}

void TestBannerView::hide() {
    journal_->calls.push_back("banner.hide " + request_.adUnitId);
    hidden_ = true;
}

TestInterstitialAd::TestInterstitialAd(std::string adUnitId, bool fills,
                                       std::shared_ptr<TestAdJournal> journal)
    : adUnitId_(std::move(adUnitId)), fills_(fills), journal_(std::move(journal)) {}

void TestInterstitialAd::load() {
    journal_->calls.push_back("interstitial.load " + adUnitId_);
    if (fills_) loaded = true;
}

// The call is recorded even when nothing is loaded, but then nothing counts as shown and onOpened_
// is not run.
void TestInterstitialAd::show() {
    journal_->calls.push_back("interstitial.show " + adUnitId_);
    if (!isLoaded()) return;
    journal_->shown.push_back("interstitial");
    if (onOpened_) onOpened_();
}

void TestInterstitialAd::destroy() {
    journal_->calls.push_back("interstitial.destroy " + adUnitId_);
    destroyed = true;
}

TestBannerInterstitialNetwork::TestBannerInterstitialNetwork(std::shared_ptr<TestAdJournal> journal)
    : journal_(std::move(journal)) {}

void TestBannerInterstitialNetwork::initialize(const std::string& appId) {
    journal_->calls.push_back("banner.initialize " + appId);
}

std::shared_ptr<BannerView> TestBannerInterstitialNetwork::createBanner(
    const BannerRequest& request) {
    journal_->calls.push_back("banner.create " + request.adUnitId + " " + describeSize(request) +
                              " " + describePosition(request.position));
    // The network keeps a reference too, so a test can inspect a banner after its user has let go
    // of it.
    banners.push_back(std::make_shared<TestBannerView>(request, journal_));
    return banners.back();
}

std::shared_ptr<InterstitialAd> TestBannerInterstitialNetwork::createInterstitial(
    const std::string& adUnitId) {
    journal_->calls.push_back("interstitial.create " + adUnitId);
    interstitials.push_back(std::make_shared<TestInterstitialAd>(adUnitId, fills_, journal_));
    return interstitials.back();
}

// Applies at once to the ads already created and, through fills_, to those created later when they
// load.
void TestBannerInterstitialNetwork::setInterstitialsLoaded(bool loaded) {
    fills_ = loaded;
    for (const auto& ad : interstitials) ad->loaded = loaded;
}

void TestVideoAdNetwork::initialize(const std::string& gameId) {
    journal_->calls.push_back("video.initialize " + gameId);
}

void TestVideoAdNetwork::show() {
    journal_->calls.push_back("video.show");
    if (ready) journal_->shown.push_back("video");
}

void TestVideoAdNetwork::showRewarded(std::function<void(VideoResult)> done) {
    journal_->calls.push_back("video.showRewarded");
    // Refused at once when no video is ready or an earlier one is unfinished; otherwise done waits
    // in playing_ until finishVideo.
    if (!ready || playing_) {
        done(VideoResult::NotAvailable);
        return;
    }
    journal_->shown.push_back("rewarded video");
    playing_ = std::move(done);
}

bool TestVideoAdNetwork::finishVideo(VideoResult result) {
    if (!playing_) return false;
    // playing_ is emptied before the callback runs, so the callback may itself start another
    // rewarded video.
    std::exchange(playing_, nullptr)(result);
    return true;
}

void TestCachedInterstitialNetwork::cacheInterstitial(const std::string& location) {
    journal_->calls.push_back("cached.cache " + location);
}

void TestCachedInterstitialNetwork::showInterstitial(const std::string& location) {
    journal_->calls.push_back("cached.show " + location);
    if (hasInterstitial(location)) journal_->shown.push_back("cached:" + location);
}

TestAdNetworks::TestAdNetworks()
    : journal(std::make_shared<TestAdJournal>()),
      bannerInterstitial(std::make_shared<TestBannerInterstitialNetwork>(journal)),
      video(std::make_shared<TestVideoAdNetwork>(journal)),
      cachedInterstitial(std::make_shared<TestCachedInterstitialNetwork>(journal)) {}

void TestAdNetworks::install() const {
    // The pointers are shared, so the test can still steer and inspect the networks the engine now
    // uses.
    adNetworks() = AdNetworks{bannerInterstitial, video, cachedInterstitial};
}

}  // namespace engine
