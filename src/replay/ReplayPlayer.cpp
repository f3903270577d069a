/*
 * Feeds a recorded run back into the game one frame at a time and notes the first win that comes
 * of it. begin() swaps in the run's saved keys, rewinds the counters and loads the scene; after
 * that, beforeFrame() and afterFrame() must bracket each frame in turn. Both work from played_,
 * the index of the next frame: beforeFrame() picks input and clicks by it, and afterFrame() moves
 * it on.
 */
#include "replay/ReplayPlayer.h"

#include "platform/content/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "replay/LevelRun.h"

namespace replay {

ReplayPlayer::ReplayPlayer(Replay replay) : replay_(std::move(replay)) {}

// Without an earlier begin() there is no store to give back, and the current one stays in place.
ReplayPlayer::~ReplayPlayer() {
    if (playersStore_) engine::setPrefs(std::move(playersStore_));
    engine::input().reset();
}

bool ReplayPlayer::begin() {
    std::unique_ptr<engine::PrefStore> store = engine::PrefStore::inMemory();
    for (const auto& [key, value] : replay_.keys) store->setInt(key, value);
    std::unique_ptr<engine::PrefStore> previous = engine::exchangePrefs(std::move(store));
    // On a second begin() the store swapped out is the run's own, so only the first one is kept as
    // the player's.
    if (!playersStore_) playersStore_ = std::move(previous);
    engine::input().reset();
    played_ = 0;
    nextClick_ = 0;
    reached_.reset();
    level_ = {};
    if (!engine::scenes().loadNow("MainScene")) return false;
    engine::world().setClock({replay_.startGameTime, replay_.startAccumulator});
    return true;
}

void ReplayPlayer::beforeFrame() {
    engine::Input& in = engine::input();
    // With a finish frame of 99, frames 0 to 99 get recorded input; from played_ 100 on the
    // controls are let go.
    if (done()) {
        in.setDriving({});
        in.setHorn(false);
        return;
    }
    const FrameInput& f = replay_.frames[played_];
    in.setDriving(
        {engine::axisValue(f.throttle), engine::axisValue(f.brake), engine::axisValue(f.steer)});
    in.setHorn(f.horn);
    // The back key as the frame saw it, and nobody else's.
    in.beginFrame();
    if (f.back) {
        in.pressBackKey();
        in.beginFrame();
    }
    clicking_ = true;
    // Clicks lie in frame order, so one cursor is enough, and several made before the same frame
    // go out together in their order.
    for (; nextClick_ < replay_.clicks.size() && replay_.clicks[nextClick_].frame == played_;
         ++nextClick_) {
        const std::string& path = replay_.clicks[nextClick_].path;
        const engine::Ref<engine::SceneObject> o = engine::world().findPath(path);
        const engine::Ref<engine::Button> button =
            o ? o->getComponent<engine::Button>() : engine::Ref<engine::Button>{};
        if (!button || !button->click())
            engine::log().warning("replay: the click on '" + path + "' before frame " +
                                  std::to_string(played_) + " reached no button");
    }
    clicking_ = false;
}

void ReplayPlayer::afterFrame() {
    if (done()) return;
    const std::uint32_t frame = played_++;
    const GameManager* gm = GameManager::Instance.tryGet();
    // The start time is read after frame 0 has run, as the recorder reads it, so both runs measure
    // their time from the same point.
    if (frame == 0 && gm) {
        level_ = GameManager::Instance;
        startTime_ = engine::world().time().gameTime;
    }
    if (reached_ || !gm || GameManager::Instance != level_) return;
    if (won(*gm)) reached_ = finishNow(frame, startTime_);
}

}  // namespace replay
