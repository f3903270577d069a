#pragma once
// Plays a recorded run again: the game scene built afresh on the run's own saved keys (in a store
// of its own, so that watching pays no coins and changes no best time) and from the run's clock,
// then before each frame the input the player gave before it, the clicks included. Since the
// game's frame is deterministic, the same frames come out: the level is won in the same frame,
// with the same coins and the same whole-scene hash, which afterFrame() checks at the finish.
// After the last recorded frame the game goes on with no input (the success panel stays up).
//
// While it plays, only its own clicks reach the buttons: a watcher's clicks on the game's
// buttons would make another run.

#include <memory>
#include <optional>

#include "level/GameManager.h"
#include "platform/prefs/PrefStore.h"
#include "replay/ReplayFile.h"

namespace replay {

class ReplayPlayer {
public:
    explicit ReplayPlayer(Replay replay);
    ~ReplayPlayer();  // gives the player's store back
    ReplayPlayer(const ReplayPlayer&) = delete;
    ReplayPlayer& operator=(const ReplayPlayer&) = delete;

    // Puts the run's saved keys and clock in place and builds the game scene at once; false,
    // with the error in the log, when it cannot be built. Called again, it starts over.
    bool begin();
    void beforeFrame();
    void afterFrame();
    // Whether a click between frames may go through (Button's click observer).
    bool allows() const { return clicking_; }

    const Replay& replay() const { return replay_; }
    std::uint32_t framesPlayed() const { return played_; }
    bool done() const { return played_ > replay_.finish.frame; }
    // How the played run ended: the frame in which the level was won and what it left; none
    // while it has not been won.
    const std::optional<Finish>& reached() const { return reached_; }
    // The played run ended as the recorded one did.
    bool matches() const { return reached_ && *reached_ == replay_.finish; }

private:
    Replay replay_;
    std::unique_ptr<engine::PrefStore> playersStore_;  // while the run's own is in place
    std::uint32_t played_ = 0;
    std::size_t nextClick_ = 0;
    bool clicking_ = false;
    engine::Ref<GameManager> level_;
    double startTime_ = 0;
    std::optional<Finish> reached_;
};

}  // namespace replay
