// Index of this file
// [SECTION] Fill settings
// [SECTION] The shared core: history and overlay
// [SECTION] Banner-and-interstitial network
// [SECTION] Video network
// [SECTION] Cached-interstitial network
// [SECTION] The three together
// [SECTION] Overlay components

#include "platform/ads/HouseAds.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <thread>
#include <utility>

#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectLayout.h"

namespace engine {

// --- Fill settings ---

namespace {

// Takes off spaces but not tabs or line breaks. The result is a view into the caller's text, which
// must outlive it.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// The number must fill the whole text: "3x" fails although 3 can be read from it, and so do an
// empty text and a number too large for N. On failure `out` may already have been written, so look
// at it only after true.
template <class N>
bool parseWhole(std::string_view s, N& out) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// "2.5" and "2.5s" both give 2.5. The finite check is needed because from_chars also reads "inf"
// and "nan" as doubles.
std::optional<double> parseSeconds(std::string_view s) {
    if (s.ends_with('s')) s.remove_suffix(1);
    double seconds = 0;
    if (!parseWhole(s, seconds) || !std::isfinite(seconds) || seconds < 0) return std::nullopt;
    return seconds;
}

std::optional<AdFill> parseFill(std::string_view s) {
    if (s == "always") return AdFill{};
    if (s == "never") return AdFill{.kind = AdFill::Never};
    if (!s.starts_with("after:")) return std::nullopt;
    s.remove_prefix(6);
    // A trailing f chooses frames: "after:90f" waits 90 frames, "after:1.5" waits 1.5 seconds.
    // Frames are whole numbers, so "after:1.5f" is refused.
    if (s.ends_with('f')) {
        std::int64_t frames = 0;
        if (!parseWhole(s.substr(0, s.size() - 1), frames) || frames < 0) return std::nullopt;
        return AdFill{.kind = AdFill::AfterFrames, .frames = frames};
    }
    const std::optional<double> seconds = parseSeconds(s);
    if (!seconds) return std::nullopt;
    return AdFill{.kind = AdFill::AfterSeconds, .seconds = *seconds};
}

// The cap's part an item "first:S" or "cap:S" sets, or null for any other item.
double* capPartOf(AdCap& cap, std::string_view item) {
    if (item.starts_with("first:")) return &cap.first;
    if (item.starts_with("cap:")) return &cap.every;
    return nullptr;
}

// The pointer leads into `s`, so the caller sets the fill through it. The name must match exactly;
// a space left before the equals sign makes it unknown.
AdFill* fillOf(HouseAdSettings& s, std::string_view kind) {
    if (kind == "banner") return &s.banner;
    if (kind == "interstitial") return &s.interstitial;
    if (kind == "video") return &s.video;
    if (kind == "cached") return &s.cached;
    return nullptr;
}

}  // namespace

// Returns a message for the first bad item, or null when the whole text was good. All items go
// into a copy that is stored at the end, so a bad item anywhere leaves the settings as they were.
// Items apply from left to right: "never,banner=always" leaves banners alone able to arrive.
std::optional<std::string> applyAdFill(HouseAdSettings& settings, std::string_view text) {
    HouseAdSettings next = settings;
    std::size_t begin = 0;
    do {
        // After the last item, comma is the text's size and begin goes one past it, which ends the
        // loop. A comma at the very end leaves begin equal to the size, so one more, empty item is
        // read and refused.
        const std::size_t comma = std::min(text.find(',', begin), text.size());
        const std::string_view item = trimmed(text.substr(begin, comma - begin));
        begin = comma + 1;
        if (double* part = capPartOf(next.cap, item)) {
            const std::string_view value = item.substr(item.find(':') + 1);
            const std::optional<double> seconds = parseSeconds(value);
            if (!seconds) return "'" + std::string(item) + "' is not a cap: first:SECONDS or cap:SECONDS";
            *part = *seconds;
            continue;
        }
        const std::size_t eq = item.find('=');
        const std::string_view value = eq == std::string_view::npos ? item : item.substr(eq + 1);
        const std::optional<AdFill> fill = parseFill(value);
        if (!fill)
            return "'" + std::string(value) +
                   "' is not a fill: always, never, after:SECONDS or after:FRAMESf (or a cap: "
                   "first:SECONDS, cap:SECONDS)";
        if (eq == std::string_view::npos) {
            // A fill without a kind sets all four kinds and puts the cap back to its defaults, so
            // a cap must follow it: "never,first:30" keeps the 30 seconds, "first:30,never" does
            // not.
            next = {*fill, *fill, *fill, *fill, {}};
        } else if (AdFill* f = fillOf(next, item.substr(0, eq))) {
            *f = *fill;
        } else {
            return "'" + std::string(item.substr(0, eq)) +
                   "' is not a kind of ad: banner, interstitial, video or cached";
        }
    } while (begin <= text.size());
    settings = next;
    return std::nullopt;
}

// A null or empty value leaves the defaults. So does a bad one, as a whole, because applyAdFill()
// stores nothing when it fails.
HouseAdSettings adFillFromEnvironment(const char* value) {
    HouseAdSettings s;
    if (value && *value)
        if (std::optional<std::string> problem = applyAdFill(s, value))
            log().warning("SCHOOLBUS_AD_FILL: " + *problem + "; the setting is ignored");
    return s;
}

HouseAdSettings noAdFills() {
    const AdFill never{.kind = AdFill::Never};
    return {never, never, never, never, {}};
}

HouseAdSettings& houseAdSettings() {
    // The environment is read at the first call; a change to the variable after that has no
    // effect.
    static HouseAdSettings settings = adFillFromEnvironment(std::getenv("SCHOOLBUS_AD_FILL"));
    return settings;
}

// The video network's own fetch, for example, reads "request video default (by the network)", and
// a show that came too early reads "ignored show video default".
std::string HouseAdEvent::text() const {
    std::string t = (ignored ? "ignored " : "") + action + " " + kind + " " + subject;
    if (!detail.empty()) t += " " + detail;
    if (byNetwork) t += " (by the network)";
    return t;
}

// --- The shared core: history and overlay ---

namespace {

// When a request went out, to tell whether its fill has arrived.
struct Stamp {
    double realTime = 0;
    std::int64_t frame = 0;
};

Stamp now() { return {world().time().realTime, world().time().frame}; }

bool hasArrived(const AdFill& fill, const Stamp& requested) {
    const Stamp t = now();
    switch (fill.kind) {
        case AdFill::Always:
            return true;
        case AdFill::Never:
            return false;
        case AdFill::AfterSeconds:
            // The small allowance lets a wait end on time when the difference of two clock
            // readings comes out a hair short: 0.5 s asked for at 10.0 has arrived at 10.5.
            return t.realTime - requested.realTime + 1e-9 >= fill.seconds;
        case AdFill::AfterFrames:
            // A request made in frame 10 with 5 frames to wait has arrived in frame 15.
            return t.frame - requested.frame >= fill.frames;
    }
    return false;
}

constexpr float kReferenceWidth = 1280, kReferenceHeight = 720;

Ref<SceneObject> uiObject(const std::string& name, Ref<SceneObject> parent, Vec3 anchorMin,
                          Vec3 anchorMax, Vec3 pivot, Vec3 size, Vec3 offset = {}) {
    Ref<SceneObject> o = world().createObject(name, parent);
    RectLayout& l = o->addComponent<RectLayout>().get();
    l.anchorMin = anchorMin;
    l.anchorMax = anchorMax;
    l.pivot = pivot;
    l.size = size;
    l.offset = offset;
    return o;
}

HouseAdEvent event(std::string action, std::string kind, std::string subject,
                   bool ignored = false) {
    HouseAdEvent e;
    e.action = std::move(action);
    e.kind = std::move(kind);
    e.subject = std::move(subject);
    e.ignored = ignored;
    return e;
}

Ref<Text> addText(Ref<SceneObject> o, std::string_view text, float fontSize, Color color) {
    Ref<Text> t = o->addComponent<Text>();
    t->setTextUtf8(text);
    t->fontSize = fontSize;
    t->color = color;
    return t;
}

}  // namespace

// Named ahead because the core keeps a list of banners while a banner calls into the core;
// refreshBanners() is therefore defined after the banner's class.
class HouseBanner;

namespace {
Ref<HouseAdPanel> gOnScreen;  // one screen, so one full-screen ad for the whole process
}  // namespace

// gOnScreen is not cleared when an ad closes. Close() switches the panel off, and the activeSelf()
// test then frees the screen without waiting for the panel's destruction.
Ref<HouseAdPanel> fullScreenAd() {
    const HouseAdPanel* p = gOnScreen.tryGet();
    return p && p->object().activeSelf() ? gOnScreen : Ref<HouseAdPanel>{};
}

// Meant for frames in which the panel's own update() does not run: with both in one frame,
// closeAfter would go down twice.
void runFullScreenAd(float realDelta) {
    if (HouseAdPanel* p = fullScreenAd().tryGet()) p->tick(realDelta);
}

// Goes through the close button, so it takes the same path as a press. It returns false while any
// ad is counting down, a rewarded video included, although that video's button already works.
bool closeFullScreenAd() {
    const HouseAdPanel* ad = fullScreenAd().tryGet();
    return ad && !ad->countingDown() && ad->closeButton->click();
}

// What the three networks share: settings, texts, history, the cap and the overlay. Networks and
// ads own it through shared pointers, while it holds banners, and the overlay component holds it,
// through weak ones, so no cycle keeps them alive. It must itself be made by a shared pointer, or
// weak_from_this() would give the overlay nothing.
class HouseAdCore : public std::enable_shared_from_this<HouseAdCore> {
public:
    HouseAdCore(const HouseAdSettings& s, HouseAdTexts t) : settings(s), texts(std::move(t)) {}

    void record(HouseAdEvent e) {
        e.frame = world().time().frame;
        history.push_back(std::move(e));
    }
    void recordRequest(std::string kind, std::string subject, std::string detail = {},
                       bool byNetwork = false) {
        // The one place where requests go out: child-directed, no advertising identifier.
        HouseAdEvent e = event("request", std::move(kind), std::move(subject));
        e.detail = std::move(detail);
        e.byNetwork = byNetwork;
        e.childDirected = true;
        e.advertisingId = false;
        record(std::move(e));
    }

    Ref<SceneObject> bannerLayer() { return layer(banners_); }

    // Whether the cap holds full-screen ads back at this moment of real time.
    bool capped() const {
        const double t = world().time().realTime;
        // The `first` part counts from the start of real time, the `every` part from the last
        // counted ad. With first 30 and every 60, nothing opens before 30 s, and an ad opened at
        // 40 s holds the next back until 100 s.
        if (t + 1e-9 < settings.cap.first) return true;
        return lastFullScreen_ && t - *lastFullScreen_ + 1e-9 < settings.cap.every;
    }
    // A full-screen ad the cap counts has opened.
    void countFullScreen() { lastFullScreen_ = world().time().realTime; }

    // Whether a full-screen ad may open now; when not, the show is recorded as ignored and
    // logged once.
    bool screenFree(const std::string& kind, const std::string& subject) {
        if (!fullScreenAd()) return true;
        record(event("show", kind, subject, true));
        log().warning("house ads: " + kind + " " + subject +
                      " dropped: a full-screen ad is already on screen");
        return false;
    }

    // A full-screen ad over everything; the caller has made sure that the screen is free.
    HouseAdPanel& openPanel(const std::string& name, std::string_view title,
                            std::string_view message, float closeAfter, bool rewarded = false) {
        Ref<SceneObject> panel =
            uiObject(name, layer(panels_), {0, 0, 0}, {1, 1, 0}, {0.5f, 0.5f, 0}, {0, 0, 0});
        Image& back = panel->addComponent<Image>().get();
        back.color = {0.07f, 0.09f, 0.16f, 1};
        // Takes the touches on the panel, so that they do not reach what lies under it.
        back.raycastTarget = true;
        const Color light{1, 1, 1, 1};
        addText(uiObject("Title", panel, {0, 0.6f, 0}, {1, 0.8f, 0}, {0.5f, 0.5f, 0}, {0, 0, 0}),
                title, 56, light);
        addText(uiObject("Message", panel, {0.1f, 0.3f, 0}, {0.9f, 0.6f, 0}, {0.5f, 0.5f, 0},
                         {0, 0, 0}),
                message, 32, light);
        Ref<Text> countdown;
        // For other ads `countdown` stays empty, which showCountdown() checks before writing to
        // it.
        if (rewarded) {
            // The video itself: a picture with the time left to its end under it.
            Ref<SceneObject> picture = uiObject("Picture", panel, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0},
                                                {0.5f, 0.5f, 0}, {480, 200, 0});
            picture->addComponent<Image>()->color = {0.98f, 0.78f, 0.18f, 1};
            addText(world().createObject("Label", picture), texts.rewardedPicture, 36,
                    {0.1f, 0.1f, 0.2f, 1});
            countdown = addText(uiObject("Countdown", panel, {0, 0.1f, 0}, {1, 0.25f, 0},
                                         {0.5f, 0.5f, 0}, {0, 0, 0}),
                                "", 30, light);
        }
        Ref<SceneObject> close =
            uiObject("Close", panel, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {220, 72, 0}, {-24, -24, 0});
        close->addComponent<Image>()->color = {0.95f, 0.77f, 0.1f, 1};
        Ref<Button> button = close->addComponent<Button>();
        // The button finds its action by name: targetType must be the name under which the
        // HouseAds constructor registers the panel, and op the panel's Close.
        button->target = panel;
        button->targetType = "HouseAdPanel";
        button->op = "Close";
        Ref<Text> label = addText(world().createObject("Label", close), "", 30, {0, 0, 0, 1});
        HouseAdPanel& p = panel->addComponent<HouseAdPanel>().get();
        p.closeAfter = closeAfter;
        p.rewarded = rewarded;
        p.closeButton = button;
        p.closeLabel = label;
        p.countdown = countdown;
        // Has to come after closeButton and closeLabel are set, since it writes to both; it gives
        // them their first state before the panel is seen.
        p.showCountdown();
        gOnScreen = p.self<HouseAdPanel>();
        log().info("house ads: " + name + " on screen");
        return p;
    }

    void addBanner(std::weak_ptr<HouseBanner> b) { bannerViews_.push_back(std::move(b)); }
    void refreshBanners();

    // Calls `handler` on a thread of its own, as a network's SDK does, and returns once it has
    // run, so that the frame in which the game sees the news is the same in every run. The
    // browser build has no threads: there the handler runs on the game's, at the same moment.
    static void deliver(const std::function<void()>& handler) {
#ifdef __EMSCRIPTEN__
        handler();
#else
        // The handler must not throw: an exception that leaves a thread's function ends the
        // program.
        std::thread(handler).join();
#endif
    }

    // A copy taken at construction, so a later change to houseAdSettings() does not reach networks
    // that already exist.
    HouseAdSettings settings;
    HouseAdTexts texts;
    std::vector<HouseAdEvent> history;

private:
    std::optional<double> lastFullScreen_;  // real time the last counted ad opened

    // A child of the overlay's root, which is made on first use in the current world.
    Ref<SceneObject> layer(Ref<SceneObject>& slot) {
        if (!root_) {
            root_ = world().createObject("HouseAds");
            Canvas& canvas = root_->addComponent<Canvas>().get();
            canvas.sortOrder = std::numeric_limits<int>::max() - 1;  // notices go over it
            canvas.referenceWidth = kReferenceWidth;
            canvas.referenceHeight = kReferenceHeight;
            root_->addComponent<HouseAdOverlay>()->core = weak_from_this();
            root_->setPersistent();
            // Banners first, so that full-screen ads always lie on top of them.
            banners_ = world().createObject("Banners", root_);
            panels_ = world().createObject("Panels", root_);
        }
        // `slot` refers to banners_ or panels_ itself, so it holds the child made just above even
        // though it was empty when the call began. Passed by value, it would still be empty on
        // first use.
        return slot;
    }

    Ref<SceneObject> root_, banners_, panels_;
    std::vector<std::weak_ptr<HouseBanner>> bannerViews_;  // kept on screen while they show
};

// --- Banner-and-interstitial network ---

class HouseBanner : public BannerView {
public:
    HouseBanner(BannerRequest request, std::shared_ptr<HouseAdCore> core)
        : request_(std::move(request)), core_(std::move(core)) {
        const bool smart = request_.size == BannerSize::SmartBanner;
        // Bottom and BottomLeft share y 0 and differ in x. The same point serves as anchor and
        // pivot, so a BottomLeft banner has its own corner at (0, 0) in the corner of the layer.
        const float y = request_.position == AdPosition::Top ? 1.0f : 0.0f;
        const float x = request_.position == AdPosition::BottomLeft ? 0.0f : 0.5f;
        // A smart banner has width 0 here because its anchors run from x 0 to 1; a custom one has
        // both anchors at one point and brings its own width and height.
        const Vec3 size = smart ? Vec3{0, HouseAds::kSmartBannerHeight, 0}
                                : Vec3{static_cast<float>(request_.width),
                                       static_cast<float>(request_.height), 0};
        Ref<SceneObject> layer = core_->bannerLayer();
        ui_ = uiObject("Banner" + std::to_string(layer->childCount() + 1), layer,
                       {smart ? 0 : x, y, 0}, {smart ? 1 : x, y, 0}, {x, y, 0}, size);
        Image& back = ui_->addComponent<Image>().get();
        back.color = {0.16f, 0.45f, 0.85f, 1};
        back.raycastTarget = true;  // a banner view takes the touches on it
        addText(world().createObject("Label", ui_), core_->texts.banner, 24, {1, 1, 1, 1});
        // Starts switched off; refresh() switches it on once it is loaded and not hidden.
        ui_->setActive(false);
    }

    void load() override {
        core_->recordRequest("banner", request_.adUnitId,
                             describeSize(request_) + " " + describePosition(request_.position));
        // A second load starts the wait again: with a fill that takes time, a banner already
        // showing goes off until the new fill has arrived.
        requested_ = now();
        loading_ = true;
        refresh();
    }
    void show() override {
        core_->record(event("show", "banner", request_.adUnitId));
        hidden_ = false;
        refresh();
    }
    void hide() override {
        core_->record(event("hide", "banner", request_.adUnitId));
        // Outlasts a load: a banner hidden before its fill arrives stays off until show() is
        // called.
        hidden_ = true;
        refresh();
    }
    // On screen from its first load on, unless hidden.
    bool isVisible() const override { return isLoaded() && !hidden_; }
    bool isLoaded() const override {
        return loading_ && hasArrived(core_->settings.banner, requested_);
    }
    const BannerRequest& request() const override { return request_; }

    // Has to run every frame, through the overlay's update(), because a fill arrives by the
    // passing of time alone, with no call to announce it. The comparison leaves the object
    // untouched while nothing has changed, and a banner whose object is gone is passed over.
    void refresh() {
        if (SceneObject* o = ui_.tryGet(); o && o->activeSelf() != isVisible())
            o->setActive(isVisible());
    }

private:
    BannerRequest request_;
    std::shared_ptr<HouseAdCore> core_;
    Ref<SceneObject> ui_;
    Stamp requested_;
    bool loading_ = false;
    bool hidden_ = false;
};

void HouseAdCore::refreshBanners() {
    std::erase_if(bannerViews_, [](const std::weak_ptr<HouseBanner>& b) { return b.expired(); });
    for (const std::weak_ptr<HouseBanner>& b : bannerViews_)
        if (std::shared_ptr<HouseBanner> banner = b.lock()) banner->refresh();
}

namespace {

// Good for one showing: shown_ and destroyed_ are never set back, so a load() afterwards still
// records a request but isLoaded() stays false. The next ad needs a new object from
// createInterstitial().
class HouseInterstitial : public InterstitialAd {
public:
    HouseInterstitial(std::string adUnitId, std::shared_ptr<HouseAdCore> core)
        : adUnitId_(std::move(adUnitId)), core_(std::move(core)) {}

    void load() override {
        core_->recordRequest("interstitial", adUnitId_);
        requested_ = now();
        loading_ = true;
    }
    // Loaded once its fill has arrived, until it is shown or destroyed.
    bool isLoaded() const override {
        return loading_ && !shown_ && !destroyed_ &&
               hasArrived(core_->settings.interstitial, requested_) && !core_->capped();
    }
    void show() override {
        // The cap is part of isLoaded(), so a show while it holds is recorded as ignored, and the
        // ad can still be shown once the cap has passed.
        if (!isLoaded()) {
            core_->record(event("show", "interstitial", adUnitId_, true));
            return;
        }
        // Comes before shown_ and the cap are touched, so an ad dropped because of another on
        // screen stays loaded and does not delay the ones after it.
        if (!core_->screenFree("interstitial", adUnitId_)) return;
        shown_ = true;
        core_->countFullScreen();
        core_->record(event("show", "interstitial", adUnitId_));
        core_->openPanel("Interstitial", "Advertisement", core_->texts.interstitial,
                         HouseAds::kInterstitialCloseAfter);
        // Called after the panel is open, so the handler finds the ad on screen already.
        if (onOpened_) HouseAdCore::deliver(onOpened_);
    }
    // The ad on screen, if any, stays until it is closed.
    void destroy() override {
        core_->record(event("destroy", "interstitial", adUnitId_));
        destroyed_ = true;
    }
    void setOnAdOpened(std::function<void()> handler) override { onOpened_ = std::move(handler); }

private:
    std::string adUnitId_;
    std::shared_ptr<HouseAdCore> core_;
    std::function<void()> onOpened_;
    Stamp requested_;
    bool loading_ = false;
    bool shown_ = false;
    bool destroyed_ = false;
};

class HouseBannerInterstitialNetwork : public BannerInterstitialNetwork {
public:
    explicit HouseBannerInterstitialNetwork(std::shared_ptr<HouseAdCore> core)
        : core_(std::move(core)) {}

    void initialize(const std::string& appId) override {
        core_->record(event("start", "banner-interstitial", appId));
    }
    std::shared_ptr<BannerView> createBanner(const BannerRequest& request) override {
        auto banner = std::make_shared<HouseBanner>(request, core_);
        core_->addBanner(banner);
        return banner;
    }
    std::shared_ptr<InterstitialAd> createInterstitial(const std::string& adUnitId) override {
        return std::make_shared<HouseInterstitial>(adUnitId, core_);
    }

private:
    std::shared_ptr<HouseAdCore> core_;
};

// --- Video network ---

class HouseVideoAdNetwork : public VideoAdNetwork {
public:
    explicit HouseVideoAdNetwork(std::shared_ptr<HouseAdCore> core) : core_(std::move(core)) {}

    // Started in test mode off; it fetches an ad for its default placement at once.
    void initialize(const std::string& gameId) override {
        core_->record(event("start", "video", gameId));
        started_ = true;
        // Without this first fetch, requested_ would not mark a real request and the fill would be
        // timed from zero.
        fetch();
    }
    bool isReady() const override { return filled() && !core_->capped(); }
    // Plays the ad and fetches the next one; the game gets no result.
    void show() override {
        if (!isReady()) {
            core_->record(event("show", "video", kPlacement, true));
            return;
        }
        if (!core_->screenFree("video", kPlacement)) return;
        core_->countFullScreen();
        core_->record(event("show", "video", kPlacement));
        core_->openPanel("Video", "Video ad", core_->texts.video, HouseAds::kVideoCloseAfter);
        // The ad just shown is used up: the new stamp makes isReady() wait for the next fill.
        fetch();
    }
    // The same video, with a reward for watching it to its end.
    void showRewarded(std::function<void(VideoResult)> done) override {
        // Asks filled() and not isReady(), and does not call countFullScreen() below: a rewarded
        // video is neither held back by the cap nor starts it. With 60 seconds between ads, one
        // can play 10 seconds after an interstitial and leaves the interstitial's next time as it
        // was.
        if (!filled()) {
            core_->record(event("show", "video", kRewarded, true));
            done(VideoResult::NotAvailable);
            return;
        }
        if (!core_->screenFree("video", kRewarded)) {
            done(VideoResult::NotAvailable);
            return;
        }
        core_->record(event("show", "video", kRewarded));
        // No message: the countdown under the picture says what watching earns.
        HouseAdPanel& panel =
            core_->openPanel("RewardedVideo", "Video", "", HouseAds::kVideoCloseAfter, true);
        // The panel passes true if its countdown had ended when it was closed, and that alone
        // makes the result Watched.
        panel.onClosed = [done = std::move(done)](bool toTheEnd) {
            done(toTheEnd ? VideoResult::Watched : VideoResult::ClosedEarly);
        };
        fetch();
    }

private:
    static constexpr const char* kPlacement = "default";
    static constexpr const char* kRewarded = "default rewarded";
    bool filled() const { return started_ && hasArrived(core_->settings.video, requested_); }
    void fetch() {
        core_->recordRequest("video", kPlacement, {}, true);
        requested_ = now();
    }

    std::shared_ptr<HouseAdCore> core_;
    Stamp requested_;
    bool started_ = false;
};

// --- Cached-interstitial network ---

class HouseCachedInterstitialNetwork : public CachedInterstitialNetwork {
public:
    explicit HouseCachedInterstitialNetwork(std::shared_ptr<HouseAdCore> core)
        : core_(std::move(core)) {}

    void cacheInterstitial(const std::string& location) override {
        // A call made too early leaves no stamp behind, so the location has to be cached again
        // once the game runs.
        if (!started()) {
            core_->record(event("request", "cached", location, true));
            return;
        }
        core_->recordRequest("cached", location);
        // Each location has its own stamp; caching one again restarts its wait, even if an ad was
        // ready there.
        cached_[location] = now();
    }
    bool hasInterstitial(const std::string& location) const override {
        const auto it = cached_.find(location);
        return started() && it != cached_.end() &&
               hasArrived(core_->settings.cached, it->second) && !core_->capped();
    }
    // Shows the ad cached there, then caches the location again by itself.
    void showInterstitial(const std::string& location) override {
        if (!hasInterstitial(location)) {
            core_->record(event("show", "cached", location, true));
            return;
        }
        if (!core_->screenFree("cached", location)) return;
        core_->countFullScreen();
        core_->record(event("show", "cached", location));
        core_->openPanel("CachedInterstitial", "Advertisement", core_->texts.cached,
                         HouseAds::kInterstitialCloseAfter);
        // The location is empty again after a show, and this request refills it, so the game need
        // not call cacheInterstitial() for it a second time.
        core_->recordRequest("cached", location, {}, true);
        cached_[location] = now();
    }

private:
    // The network starts by itself with the first frame of the game; calls before are ignored.
    static bool started() { return world().time().frame >= 1; }

    std::shared_ptr<HouseAdCore> core_;
    std::map<std::string, Stamp> cached_;
};

}  // namespace

// --- The three together ---

HouseAds::HouseAds(const HouseAdSettings& settings, HouseAdTexts texts)
    : core_(std::make_shared<HouseAdCore>(settings, std::move(texts))) {
    // Has to happen before the first ad opens, since a panel's close button looks for its target
    // type by name. The three networks below get the same core, so they share one history and one
    // cap between them.
    registry().add<HouseAdOverlay>("HouseAdOverlay");
    registry().add<HouseAdPanel>("HouseAdPanel");
    bannerInterstitial = std::make_shared<HouseBannerInterstitialNetwork>(core_);
    video = std::make_shared<HouseVideoAdNetwork>(core_);
    cachedInterstitial = std::make_shared<HouseCachedInterstitialNetwork>(core_);
}

void HouseAds::install() const {
    adNetworks() = AdNetworks{bannerInterstitial, video, cachedInterstitial};
}

const std::vector<HouseAdEvent>& HouseAds::history() const { return core_->history; }

// The HouseAds object goes at the end of the statement, but adNetworks() then holds the three
// networks, and they hold the core.
void installHouseAds(const HouseAdSettings& settings, HouseAdTexts texts) {
    HouseAds(settings, std::move(texts)).install();
}

// --- Overlay components ---

void HouseAdOverlay::update() {
    // If the core is gone, the overlay left in the scene does nothing.
    if (std::shared_ptr<HouseAdCore> c = core.lock()) c->refreshBanners();
}

namespace {
// Frame times summed in single precision: 180 frames of 1/60 s leave a few millionths.
constexpr float kCountdownTolerance = 1e-4f;
}  // namespace

void HouseAdPanel::update() { tick(world().time().realDeltaTime); }

void HouseAdPanel::tick(float realDelta) {
    // Once the count is over the labels are final, so closeAfter and the texts are left alone from
    // then on.
    if (!countingDown()) return;
    closeAfter -= realDelta;
    showCountdown();
}

bool HouseAdPanel::countingDown() const { return closeAfter > kCountdownTolerance; }

void HouseAdPanel::showCountdown() {
    // Rounds up, so 2.4 s left shows as 3. Taking the tolerance off first keeps 2.00005 at 2, and
    // makes the number reach 0 just when countingDown() turns false.
    const std::string left =
        std::to_string(static_cast<int>(std::ceil(closeAfter - kCountdownTolerance)));
    // A rewarded video may be closed at any time, at the cost of the reward, so its button works
    // from the start and reads "Close"; other ads keep theirs locked until the count is over.
    closeButton->interactable = rewarded || !countingDown();
    closeLabel->setTextUtf8(countingDown() && !rewarded ? "Close in " + left : "Close");
    if (countdown)
        countdown->setTextUtf8(countingDown() ? "Your reward in " + left + " s"
                                              : "Reward earned: close the video");
}

void HouseAdPanel::Close() {
    // A refused close changes nothing, so the ad can be closed later in the same way.
    if (countingDown() && !rewarded) return;
    // Off the screen at once, so that the game runs again from the next frame.
    object().setActive(false);
    destroy(objectRef());
    // onClosed is emptied before it is called, so a second Close(), even one made from inside the
    // handler, cannot report the result twice. The panel is already off by then, so the handler
    // may open another full-screen ad.
    if (onClosed) std::exchange(onClosed, nullptr)(!countingDown());
}

}  // namespace engine
