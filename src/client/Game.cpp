/*
 * Owns the world and moves it on one frame at a time. The constructor registers the types, adds
 * the services, then sets the preferences, ads and notice view that the engine holds outside the
 * world; start loads a scene. Each frame then advances either the world or the full-screen ad over
 * it.
 */
#include "client/Game.h"

#include <algorithm>
#include <cmath>

#include "GameTypes.h"
#include "client/Autopilot.h"
#include "platform/ads/HouseAds.h"
#include "platform/app/App.h"
#include "platform/app/Notice.h"
#include "platform/audio/Mixer.h"
#include "platform/input/Input.h"
#include "platform/nav/RecastNavigation.h"
#include "platform/physics/BulletPhysics.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/BackAction.h"

namespace client {

Game::Game(const GameSettings& settings) : dt_(settings.dt) {
    game::registerAllTypes();
    addServices(settings.assetsDir);
    engine::setPrefs(engine::PrefStore::open(settings.dataDir));
    engine::installHouseAds(engine::houseAdSettings());
    engine::app().setNoticeView(engine::showNotice);
}

void Game::addServices(const std::filesystem::path& assetsDir) {
    scenes_ = &world_.addService<engine::SceneManager>(assetsDir / "scenes");
    world_.addService<engine::BulletPhysics>();
    world_.addService<engine::RecastNavigation>();
    world_.addService<engine::BackKeyRouter>();
}

Game::~Game() {
    engine::app().setNoticeView(nullptr);
    engine::setPrefs(nullptr);
}

bool Game::start(std::string_view scene) { return scenes_->loadNow(scene); }

void Game::frame() { frame(dt_); }

void Game::frame(double realDelta) {
    engine::input().beginFrame();
    const bool covered = static_cast<bool>(engine::fullScreenAd());
    // Acts only on a change, so the mixer is paused once when an ad appears and resumed once when
    // it goes.
    if (covered != covered_) {
        covered_ = covered;
        if (covered)
            engine::audio().mixer().pause();
        else
            engine::audio().mixer().resume();
    }
    if (!covered) {
        world_.frame(realDelta);
        return;
    }
    engine::runFullScreenAd(static_cast<float>(realDelta));
    // The world's frame is skipped under an ad, so the autopilot's endOfFrame gets no turn and it
    // is called here instead.
    if (Autopilot* pilot = Autopilot::of(world_)) pilot->closeFullScreenAd();
}

// Rounds up: with dt_ at 0.01, 0.025 s gives 3 frames, and a tiny positive time still gives 1.
long Game::framesFor(double seconds) const {
    if (seconds <= 0) return 0;
    // A tolerance for rounding: 0.07 s of 0.01 s frames is seven frames, though the quotient
    // comes out a hair above 7.
    return std::max(1L, static_cast<long>(std::ceil(seconds / dt_ - 1e-6)));
}

}  // namespace client
