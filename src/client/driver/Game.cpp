#include "client/driver/Game.h"

#include <algorithm>
#include <cmath>

#include "GameKeys.h"
#include "GameSettings.h"
#include "GameTypes.h"
#include "client/autopilot/Autopilot.h"
#include "platform/ads/HouseAds.h"
#include "platform/app/App.h"
#include "platform/app/Notice.h"
#include "platform/audio/Mixer.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/nav/RecastNavigation.h"
#include "platform/physics/BulletPhysics.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/BackAction.h"
#include "platform/ui/Button.h"

namespace client {

namespace {
engine::HouseAdTexts houseAdTexts() {
    return {.banner = "Ad: Buckle up for every ride!",
            .interstitial = "Thanks for riding with us!",
            .video = "Ride along with the school bus!",
            .cached = "Every stop is a new adventure!",
            .rewardedPicture = "School bus adventures"};
}
}  // namespace

Game::Game(const GameSettings& settings)
    : dataLock_(settings.dataDir),
      dt_(settings.dt),
      recorder_(settings.dataDir / "replays", settings.assetsDir / "scenes", settings.dt) {
    game::registerAllTypes();
    addServices(settings);
    openPrefs(settings.dataDir);
    engine::installHouseAds(engine::houseAdSettings(), houseAdTexts());
    engine::app().setNoticeView(engine::showNotice);
    // A click on a full-screen ad is no click of a run: ads come and go outside the game.
    engine::Button::setClickObserver([this](const engine::Button& button) {
        if (engine::fullScreenAd()) return true;
        // The watching view's own buttons are the watcher's.
        if (player_) return player_->allows() || button.targetType == "ReplayWatch";
        recorder_.noteClick(button);
        return true;
    });
}

void Game::addServices(const GameSettings& settings) {
    scenes_ = &world_.addService<engine::SceneManager>(settings.assetsDir / "scenes");
    world_.addService<engine::BulletPhysics>();
    // Meshes built in one run are read back by the next from the player's data folder.
    world_.addService<engine::RecastNavigation>(
        engine::NavMeshDef{},
        settings.dataDir.empty() ? settings.dataDir : settings.dataDir / "navmesh-cache");
    world_.addService<engine::BackKeyRouter>();
    theatre_ = &world_.addService<replay::ReplayTheatre>();
    theatre_->exportFolder = settings.dataDir.empty() ? settings.dataDir : settings.dataDir / "exports";
}

void Game::openPrefs(const std::filesystem::path& dataDir) {
    if (dataLock_.takenByAnotherGame()) {
        engine::log().error("prefs: another copy of the game is using " + dataDir.string() +
                            " (it holds " + dataLock_.file().string() +
                            "); quit it first, or give this one a --data-dir of its own");
        return;
    }
    if (!dataLock_.held()) {
        engine::log().warning("prefs: " + dataLock_.problem() +
                              "; nothing keeps a second copy of the game out of this folder");
    }
    std::unique_ptr<engine::PrefStore> store = engine::PrefStore::open(dataDir);
    store->setMergeRule(&keys::mergeRule);
    engine::setPrefs(std::move(store));
}

Game::~Game() {
    engine::Button::setClickObserver(nullptr);
    player_.reset();
    engine::app().setNoticeView(nullptr);
    engine::setPrefs(nullptr);
}

bool Game::start(std::string_view scene) {
    return !dataLock_.takenByAnotherGame() && scenes_->loadNow(scene);
}

void Game::frame() {
    serveTheatre();
    if (player_ && theatre_->paused()) return;
    for (int i = 0, times = player_ ? theatre_->speed() : 1; i < times; ++i) step();
}

int Game::runFor(double seconds) {
    serveTheatre();  // a paused show runs no frame, yet its buttons work
    owed_ += seconds;
    int frames = 0;
    // To the nearest whole frame, so that a display's jitter around the frame time still makes
    // one frame a picture.
    for (; owed_ > dt_ / 2; owed_ -= dt_) {
        if (frames == kMostFramesPerPicture) {
            owed_ = 0;  // a loop that cannot keep up drops the time
            break;
        }
        frame();
        ++frames;
    }
    return frames;
}

void Game::serveTheatre() {
    std::optional<replay::ReplayTheatre::Request> r = theatre_->takeRequest();
    if (!r) return;
    using Kind = replay::ReplayTheatre::Request::Kind;
    if (r->kind == Kind::Watch) {
        if (!playReplay(std::move(r->replay)))
            engine::app().notify("The replay cannot be played (the log says why)");
    } else if (r->kind == Kind::Jump && player_) {
        const std::int64_t to = static_cast<std::int64_t>(player_->framesPlayed()) + r->frameDelta;
        seekReplay(static_cast<std::uint32_t>(
            std::clamp<std::int64_t>(to, 0, player_->replay().finish.frame)));
    } else if (r->kind == Kind::End && player_) {
        stopReplay();
        theatre_->backToScores = true;
        scenes_->loadNow("MainMenu");
    }
}

void Game::step() {
    // A store that is not saving tries again in each new scene, and says so again on screen.
    if (scenes_->activeScene() != prefsScene_) {
        prefsScene_ = scenes_->activeScene();
        engine::prefs().retry();
    }
    engine::prefs().tick(dt_);
    engine::input().beginFrame();
    engine::input().setSteerSensitivity(static_cast<float>(settings::steerSensitivity()) / 100);
    const bool covered = static_cast<bool>(engine::fullScreenAd());
    if (covered != covered_) {
        covered_ = covered;
        engine::audio().hold(engine::AudioHold::FullScreenAd, covered);
    }
    if (!covered) {
        if (player_) {
            player_->beforeFrame();
            world_.frame(player_->replay().dt);
            player_->afterFrame();
            const replay::Replay& r = player_->replay();
            theatre_->setShow(replay::ReplayTheatre::Show{r.level(), player_->framesPlayed(),
                                                          r.finish.frame, r.dt});
        } else {
            recorder_.beforeFrame();
            world_.frame(dt_);
            recorder_.afterFrame();
        }
        return;
    }
    engine::runFullScreenAd(static_cast<float>(dt_));
    if (Autopilot* pilot = Autopilot::of(world_)) pilot->closeFullScreenAd();
    // Nobody sits through ads to watch a replay.
    if (player_) engine::closeFullScreenAd();
}

bool Game::playReplay(replay::Replay replay) {
    if (replay.dt != dt_) {
        engine::log().error("replay: it was made at frames of " + std::to_string(replay.dt) +
                            " s, the game runs at " + std::to_string(dt_) + " s");
        return false;
    }
    recorder_.pause(true);
    player_ = std::make_unique<replay::ReplayPlayer>(std::move(replay));
    // A show starts at its beginning, at 1x.
    theatre_->setPaused(false);
    theatre_->setSpeed(1);
    theatre_->setWatched(&player_->replay());
    if (player_->begin()) {
        announceShow();
        return true;
    }
    stopReplay();
    return false;
}

bool Game::seekReplay(std::uint32_t frame) {
    if (!player_ || !player_->begin()) return false;
    // At least one frame, so that the rebuilt scene has started and has a picture to show.
    while ((player_->framesPlayed() < frame || player_->framesPlayed() == 0) && !player_->done())
        step();
    return true;
}

void Game::announceShow() {
    const replay::Replay& r = player_->replay();
    theatre_->setShow(replay::ReplayTheatre::Show{r.level(), 0, r.finish.frame, r.dt});
}

void Game::stopReplay() {
    theatre_->setShow(std::nullopt);
    theatre_->setWatched(nullptr);
    player_.reset();
    recorder_.pause(false);
}

long Game::framesFor(double seconds) const {
    if (seconds <= 0) return 0;
    // A tolerance for rounding: 0.07 s of 0.01 s frames is seven frames, though the quotient
    // comes out a hair above 7.
    return std::max(1L, static_cast<long>(std::ceil(seconds / dt_ - 1e-6)));
}

}  // namespace client
