#pragma once
// Records every level the player plays: from the first frame of the game scene, what the player
// did before each frame and where the bus went after it, until the level is won. A won level's
// run is kept in the replay folder as the level's last run, and as its best run when it beats
// the best one kept (or none is kept yet); a run left before the finish is dropped. A free ride
// (no level) is not recorded.
//
// The game loop calls beforeFrame() and afterFrame() around each frame the world runs (none
// while a full-screen ad stands the game still). Recording costs a few nanoseconds a frame.

#include <filesystem>
#include <optional>

#include "level/GameManager.h"
#include "platform/core/Engine.h"
#include "replay/ReplayFile.h"

namespace replay {

class ReplayRecorder {
public:
    // Replays go to `folder` (the data folder's replays/), made on the scenes of `scenesDir` at
    // the frame time `dt`.
    ReplayRecorder(std::filesystem::path folder, std::filesystem::path scenesDir, double dt);
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    // Around each frame, which the game runs at the fixed frame time in every front end.
    void beforeFrame();
    void afterFrame();
    // Stops recording the run under way and records none until resumed (a replay is playing).
    void pause(bool paused);
    // A user's click between frames (Button's click observer): the run under way keeps it.
    void noteClick(const engine::Button& button);
    // The hash of the scenes the game plays (playedContentHash).
    std::uint64_t scenesHash() const { return playedContentHash(scenesDir_); }

    static std::filesystem::path bestFile(const std::filesystem::path& folder, int level);
    static std::filesystem::path lastFile(const std::filesystem::path& folder, int level);
    const std::filesystem::path& folder() const { return folder_; }

private:
    void finishRun();

    std::filesystem::path folder_;
    std::filesystem::path scenesDir_;
    double dt_;
    bool paused_ = false;
    // Taken before every frame: a run that starts in the frame becomes one from it.
    FrameInput pending_;
    engine::World::Clock pendingClock_;
    engine::Ref<GameManager> level_;  // the level controller of the run under way, or of the last
    std::optional<Replay> run_;
    double startTime_ = 0;  // the level's start, as its best time counts from it
};

}  // namespace replay
