#pragma once
// A world for the front-end screens: an in-memory preference store, a scene manager over a
// folder of placeholder scenes (so that a requested load can be seen taking effect), the audio
// recorder, and an ad manager over networks that record what they are asked to show.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameTypes.h"
#include "ads/AdManager.h"
#include "platform/audio/Mixer.h"
#include "platform/content/SceneManager.h"
#include "platform/core/Engine.h"
#include "platform/prefs/PrefStore.h"

namespace fronttest {

// Networks that record every show: the interstitial as "interstitial" (when a test says it is
// loaded), a fallback of the second network as "Default" or "Home Screen".
struct RecordingAds : engine::BannerInterstitialNetwork, engine::VideoAdNetwork, engine::CachedInterstitialNetwork {
    struct Banner : engine::BannerView {
        engine::BannerRequest req;
        bool visible = true;
        void load() override {}
        void show() override { visible = true; }
        void hide() override { visible = false; }
        bool isVisible() const override { return visible; }
        bool isLoaded() const override { return true; }
        const engine::BannerRequest& request() const override { return req; }
    };
    struct Interstitial : engine::InterstitialAd {
        RecordingAds* owner = nullptr;
        void load() override {}
        bool isLoaded() const override { return owner->interstitialLoaded; }
        void show() override { owner->shows.push_back("interstitial"); }
        void destroy() override {}
        void setOnAdOpened(std::function<void()>) override {}
    };
    std::vector<std::string> shows;
    bool interstitialLoaded = false;

    void initialize(const std::string&) override {}
    std::shared_ptr<engine::BannerView> createBanner(const engine::BannerRequest& r) override {
        auto b = std::make_shared<Banner>();
        b->req = r;
        return b;
    }
    std::shared_ptr<engine::InterstitialAd> createInterstitial(const std::string&) override {
        auto ad = std::make_shared<Interstitial>();
        ad->owner = this;
        return ad;
    }
    bool isReady() const override { return false; }
    void show() override { shows.push_back("video"); }
    void cacheInterstitial(const std::string&) override {}
    bool hasInterstitial(const std::string&) const override { return true; }
    void showInterstitial(const std::string& location) override { shows.push_back(location); }
};

class FrontendTest : public ::testing::Test {
protected:
    FrontendTest() {
        game::registerAllTypes();
        engine::log().clear();
        engine::log().setEcho(false);
        engine::setPrefs(engine::PrefStore::inMemory());
        engine::audio().recorder()->plays.clear();
        ads = std::make_shared<RecordingAds>();
        engine::adNetworks() = {ads, ads, ads};
        w.addService<engine::SceneManager>(std::string(SCHOOLBUS_TEST_DATA) + "/scenes");
        AdManager::instance = {};
        w.createObject("AdManager")->addComponent<AdManager>();
        frames(1);
        ads->shows.clear();
    }
    ~FrontendTest() override {
        engine::log().setEcho(true);
        AdManager::instance = {};
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) w.frame(1.0 / 60);
    }
    void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5)); }
    std::string scene() const { return engine::scenes().activeScene(); }
    int clicks(float volume) const {
        int n = 0;
        for (const engine::PlayRecord& p : engine::audio().recorder()->plays)
            n += p.clip == "click" && std::abs(p.volume - volume) < 1e-6f ? 1 : 0;
        return n;
    }
    engine::Ref<engine::SceneObject> make(const std::string& name, engine::Ref<engine::SceneObject> parent = {}) {
        return w.createObject(name, parent);
    }

    engine::World w;
    std::shared_ptr<RecordingAds> ads;
};

}  // namespace fronttest
