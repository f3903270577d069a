#pragma once
// A world for the front-end screens: an in-memory preference store, a scene manager over a
// folder of placeholder scenes (so that a requested load can be seen taking effect), the audio
// recorder, and an ad manager over test networks with no interstitial loaded and an ad cached at
// both locations of the second network, so that a placement's fallback shows as "cached:...".

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameTypes.h"
#include "ads/AdManager.h"
#include "platform/audio/Mixer.h"
#include "platform/content/SceneManager.h"
#include "platform/core/Engine.h"
#include "platform/prefs/PrefStore.h"
#include "support/EngineTest.h"
#include "support/Frames.h"
#include "support/TestAdNetworks.h"

namespace fronttest {

class FrontendTest : public testsupport::EngineTest {
protected:
    FrontendTest() {
        game::registerAllTypes();
        engine::setPrefs(engine::PrefStore::inMemory());
        engine::audio().recorder()->plays.clear();
        engine::audio().setGroupVolume(engine::SoundGroup::Music, 1);
        engine::audio().setGroupVolume(engine::SoundGroup::Effects, 1);
        ads.bannerInterstitial->setInterstitialsLoaded(false);
        ads.cachedInterstitial->ready = {"Default", "Home Screen"};
        ads.install();
        w.addService<engine::SceneManager>(std::string(SCHOOLBUS_TEST_DATA) + "/scenes");
        AdManager::instance = {};
        w.createObject("AdManager")->addComponent<AdManager>();
        frames(1);
        shown().clear();
    }
    ~FrontendTest() override { AdManager::instance = {}; }

    void frames(int n) { testsupport::runFrames(w, n); }
    void seconds(double s) { testsupport::runFor(w, s); }
    std::string scene() const { return engine::scenes().activeScene(); }
    int clicks(float volume) const {
        int n = 0;
        for (const engine::PlayRecord& p : engine::audio().recorder()->plays)
            n += p.clip == "click" && std::abs(p.volume - volume) < 1e-6f ? 1 : 0;
        return n;
    }
    engine::Ref<engine::SceneObject> make(const std::string& name,
                                          engine::Ref<engine::SceneObject> parent = {}) {
        return w.createObject(name, parent);
    }

    // What appeared on screen: "interstitial", "video", "cached:<location>".
    std::vector<std::string>& shown() { return ads.journal->shown; }

    engine::TestAdNetworks ads;
};

}  // namespace fronttest
