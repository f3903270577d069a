#pragma once
// The three ad networks the game talks to, as interfaces: a banner-and-interstitial network, a
// video-ad network, and a second interstitial network that shows ads it has cached at named
// locations. The implementations are simulated house ads of our own (HouseAds.h) and, for tests,
// networks whose readiness a test sets (tests/support/TestAdNetworks.h).
//
// The game's players are likely children: a network behind these interfaces makes every request
// child-directed and sends no advertising identifier with it. The interfaces offer no way to ask
// for anything else.

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

#include "platform/core/Error.h"
#include "platform/core/Ref.h"

namespace engine {

enum class BannerSize { SmartBanner, Custom };
enum class AdPosition { Top, Bottom, BottomLeft };

struct BannerRequest {
    std::string adUnitId;
    BannerSize size = BannerSize::SmartBanner;
    int width = 0, height = 0;  // Custom size, in density-independent pixels
    AdPosition position = AdPosition::Top;
};

class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void load() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;
    virtual bool isLoaded() const = 0;
    virtual const BannerRequest& request() const = 0;
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    virtual void load() = 0;
    virtual bool isLoaded() const = 0;
    virtual void show() = 0;
    virtual void destroy() = 0;
    // Called when the ad opens on screen, possibly from a thread of the network's own: the
    // handler only hands the news over to the main thread.
    virtual void setOnAdOpened(std::function<void()> handler) = 0;
};

class BannerInterstitialNetwork {
public:
    virtual ~BannerInterstitialNetwork() = default;
    virtual void initialize(const std::string& appId) = 0;
    virtual std::shared_ptr<BannerView> createBanner(const BannerRequest& request) = 0;
    virtual std::shared_ptr<InterstitialAd> createInterstitial(const std::string& adUnitId) = 0;
};

// How a rewarded video ended. Only Watched earns the reward.
enum class VideoResult { Watched, ClosedEarly, NotAvailable };

class VideoAdNetwork {
public:
    virtual ~VideoAdNetwork() = default;
    virtual void initialize(const std::string& gameId) = 0;
    virtual bool isReady() const = 0;  // for the default placement
    virtual void show() = 0;           // a full-screen video ad; no result
    // A rewarded video for the default placement. `done` runs once, on the main thread: when the
    // player closes the video (Watched only if it played to its end), or at once with
    // NotAvailable when no video is ready or another full-screen ad is on screen.
    virtual void showRewarded(std::function<void(VideoResult)> done) = 0;
};

class CachedInterstitialNetwork {
public:
    virtual ~CachedInterstitialNetwork() = default;
    virtual void cacheInterstitial(const std::string& location) = 0;
    virtual bool hasInterstitial(const std::string& location) const = 0;
    virtual void showInterstitial(const std::string& location) = 0;
};

// A handle to an ad object that a network created (a banner, an interstitial). Using an empty one
// throws MissingReference, so a caller that runs before the ad manager has set its handles up ends
// its step with a log line instead of crashing.
template <class T>
class AdHandle {
public:
    AdHandle() = default;
    AdHandle(std::shared_ptr<T> p) : p_(std::move(p)) {}  // NOLINT: assigned from the networks

    T& get() const {
        if (!p_) throw MissingReference("empty ad handle (" + detail::typeNameOf(typeid(T)) + ")");
        return *p_;
    }
    T* operator->() const { return &get(); }
    explicit operator bool() const { return p_ != nullptr; }

private:
    std::shared_ptr<T> p_;
};

// The networks the game uses, installed at start by the client (or by a test). Empty until then.
struct AdNetworks {
    std::shared_ptr<BannerInterstitialNetwork> bannerInterstitial;
    std::shared_ptr<VideoAdNetwork> video;
    std::shared_ptr<CachedInterstitialNetwork> cachedInterstitial;
};

AdNetworks& adNetworks();  // process-wide, like the networks' own SDKs

// A banner request's size ("smart", "280x250") and position ("top", "bottom-left"), as the
// networks' histories record them.
std::string describeSize(const BannerRequest& r);
std::string describePosition(AdPosition p);

}  // namespace engine
