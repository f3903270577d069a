#pragma once
// House ads: the game's own ad networks behind the interfaces of AdNetworks.h, one per kind (the
// banner-and-interstitial network, the video network, the network that caches interstitials at
// named locations). They are what a player of this build sees and what tests drive.
//
// Each kind of ad fills as a tester says (at once, never, or some seconds of real frame time or
// some frames after its request), so that any placement can be made to fall back. Ads on screen
// are engine UI objects on one persistent canvas above every scene, "HouseAds":
//
//   HouseAds [Canvas, highest sortOrder, 1280 x 720 reference] [HouseAdOverlay]
//     Banners / Banner1, Banner2, ...   one per banner, active while it is on screen
//     Panels / Interstitial, Video, CachedInterstitial   full-screen ads, each with a Close
//                                                         button that works after a countdown
//              RewardedVideo                              closable at any time; the reward only
//                                                         once its countdown has run out
//
// A full-screen ad swallows every click outside its close button, as the network's own view
// would. One is on screen at a time: a show while one is up is dropped, with one log line. On a
// phone the ad is another activity that pauses the game under it; here the client does the same
// by running only the ad's frames while fullScreenAd() is set (runFullScreenAd). The opening
// notification of an interstitial comes from a thread of the network's own; show() returns once
// that thread has called the handler, so that headless runs stay deterministic. Every request the
// networks make is child-directed and carries no advertising identifier (the game's players are
// likely children); the history records that with each request.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ads/AdNetworks.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace engine {

// When an ad that was asked for arrives.
struct AdFill {
    enum Kind { Always, Never, AfterSeconds, AfterFrames };
    Kind kind = Always;
    double seconds = 0;       // AfterSeconds: real frame time, so it runs at time scale 0 too
    std::int64_t frames = 0;  // AfterFrames
    friend bool operator==(const AdFill&, const AdFill&) = default;
};

// How often full-screen ads may show, as a network caps them on its own side: none in the first
// `first` seconds of real time from launch, then at most one in any `every` seconds. Inside the
// cap the interstitial, video and cached networks have no fill, so that a placement falls back
// as for an empty network. Rewarded videos, which the player asks for, are never held back and
// do not count.
struct AdCap {
    double first = 0;
    double every = 0;
    friend bool operator==(const AdCap&, const AdCap&) = default;
};

// The pacing a player meets: no full-screen ad in the first minute, then one in two minutes.
inline constexpr AdCap kPlayerAdCap{60, 120};

// The fill of each kind of ad, and the cap on full-screen ones.
struct HouseAdSettings {
    AdFill banner, interstitial, video, cached;
    AdCap cap;
    friend bool operator==(const HouseAdSettings&, const HouseAdSettings&) = default;
};

// What the house ads say: the game gives its own; an empty text leaves its line blank.
struct HouseAdTexts {
    std::string banner = "Ad";
    std::string interstitial;  // the message under the title
    std::string video;
    std::string cached;
    std::string rewardedPicture;  // on the rewarded video's picture
};

// Applies fill settings as a tester writes them (after --ad-fill, or in SCHOOLBUS_AD_FILL): a
// comma-separated list of items, each a fill for every kind or, as KIND=FILL, for one of
// banner, interstitial, video and cached; later items win. A fill is "always", "never",
// "after:SECONDS" (also "after:1.5s") or "after:FRAMESf" (e.g. "after:90f"). The items
// "first:SECONDS" and "cap:SECONDS" set the cap's two parts; a fill for every kind lifts the cap:
//   never                        nothing ever fills: every placement shows nothing
//   interstitial=never           the interstitial never loads: every placement falls back
//   always,video=after:2,cached=after:120f
//   always,first:60,cap:120      every ad fills, but full-screen ones as a player meets them
// Returns what is wrong, leaving `settings` untouched, or nothing once they are applied.
std::optional<std::string> applyAdFill(HouseAdSettings& settings, std::string_view text);

// The settings a value of SCHOOLBUS_AD_FILL stands for (null or empty: every ad fills at once).
// A malformed value is ignored, with one warning in the log saying why.
HouseAdSettings adFillFromEnvironment(const char* value);

// Nothing ever fills ("never" for every kind).
HouseAdSettings noAdFills();

// This run's settings: SCHOOLBUS_AD_FILL as read on first use, then whatever the driver applies
// from its command line. The game installs its networks with them at start.
HouseAdSettings& houseAdSettings();

// One call the game made on a house network, or one request the network made by itself.
struct HouseAdEvent {
    std::string action;   // "start", "request", "show", "hide" or "destroy"
    std::string kind;     // "banner-interstitial" (its start), "banner", "interstitial",
                          // "video" or "cached"
    std::string subject;  // the id the network started with, the ad unit, "default" (the video
                          // placement) or the location
    std::string detail;  // a banner request's size and position: "smart top", "280x250 bottom-left"
    bool ignored = false;    // the network did nothing: not started yet, or nothing to show
    bool byNetwork = false;  // a request of the network's own (a refill after a show)
    // Requests only: how the request went out.
    bool childDirected = false;
    bool advertisingId = false;
    std::int64_t frame = 0;  // the world's frame number

    // "request banner <unit> smart top", "ignored show cached Default",
    // "request video default (by the network)"
    std::string text() const;
};

class HouseAdCore;

// The three house networks, sharing one history and one overlay.
class HouseAds {
public:
    // Seconds of real frame time before a full-screen ad can be closed.
    static constexpr float kInterstitialCloseAfter = 3;
    static constexpr float kVideoCloseAfter = 5;
    static constexpr float kSmartBannerHeight = 50;  // the network's choice, reference pixels

    explicit HouseAds(const HouseAdSettings& settings = {}, HouseAdTexts texts = {});
    void install() const;  // makes them the process's networks (engine::adNetworks())

    const std::vector<HouseAdEvent>& history() const;

    std::shared_ptr<BannerInterstitialNetwork> bannerInterstitial;
    std::shared_ptr<VideoAdNetwork> video;
    std::shared_ptr<CachedInterstitialNetwork> cachedInterstitial;

private:
    std::shared_ptr<HouseAdCore> core_;
};

// Installs house networks with these settings and texts as the process's networks.
void installHouseAds(const HouseAdSettings& settings, HouseAdTexts texts = {});

// The overlay's root: keeps the banners' objects shown exactly while their ads are on screen.
class HouseAdOverlay : public Component {
public:
    std::weak_ptr<HouseAdCore> core;

    void update() override;
    static void reflect(TypeBuilder<HouseAdOverlay>& t) { (void)t; }
};

// A full-screen ad on the overlay. Its close button is bound to Close and works once
// `closeAfter` seconds of real frame time have passed since the ad appeared (a rewarded video's
// at any time); the game's time scale does not hold it up.
class HouseAdPanel : public Component {
public:
    float closeAfter = HouseAds::kInterstitialCloseAfter;  // seconds still to wait
    bool rewarded = false;  // closable early, which forfeits the reward
    Ref<Button> closeButton;
    Ref<Text> closeLabel;
    Ref<Text> countdown;  // rewarded videos: the time to the reward
    // Told when the ad goes, whether its countdown had run out (a rewarded video's result).
    std::function<void(bool toTheEnd)> onClosed;

    void update() override;  // the countdown, in the world's frames
    void tick(float realDelta);
    // Removes the ad at once (it is destroyed at the end of the world's next frame); refused
    // while the countdown runs, however it is called, unless the ad is a rewarded video.
    void Close();
    bool countingDown() const;
    void showCountdown();  // the button's state and labels for the time left

    static void reflect(TypeBuilder<HouseAdPanel>& t) {
        t.field("closeAfter", &HouseAdPanel::closeAfter)
            .field("rewarded", &HouseAdPanel::rewarded)
            .field("closeButton", &HouseAdPanel::closeButton)
            .field("closeLabel", &HouseAdPanel::closeLabel)
            .field("countdown", &HouseAdPanel::countdown)
            .optional()
            .op("Close", &HouseAdPanel::Close);
    }
};

// The full-screen house ad on screen, or an empty handle.
Ref<HouseAdPanel> fullScreenAd();
// One frame of the ad alone, while the game under it stands still: its countdown runs.
void runFullScreenAd(float realDelta);
// Closes the full-screen ad by its close button once its countdown lets it, as a player waiting
// for it would; whether it closed.
bool closeFullScreenAd();

}  // namespace engine
