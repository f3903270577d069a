/*
 * Builds up a replay in run_ while a mission level is played and writes it out on the win.
 * beforeFrame() samples the input and the clock before it is known whether the frame will start a
 * level; afterFrame() then opens, drops, extends or finishes the run by looking at the current
 * level controller. level_ remembers the controller last recorded, even once its run is gone, so
 * one controller gives at most one run.
 */
#include "replay/ReplayRecorder.h"

#include <cmath>

#include "GameVersion.h"
#include "level/Manager.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefStore.h"
#include "replay/LevelRun.h"

namespace replay {

namespace {

// Axes are kept as whole steps, which the player turns back with axisValue().
FrameInput currentInput() {
    const engine::Input& in = engine::input();
    const engine::DrivingAxes axes = in.driving();
    return {engine::axisStep(axes.throttle), engine::axisStep(axes.brake),
            engine::axisStep(axes.steer), in.horn(), in.backKeyDown()};
}

std::optional<TrackPoint> busPoint() {
    try {
        const engine::SceneObject& bus = playerBus().get();
        const engine::Vec3 p = bus.position(), f = bus.forward();
        // atan2(x, z) measures from +z towards +x: a forward of (0, 0, 1) gives 0 degrees, (1, 0,
        // 0) gives 90.
        return TrackPoint{p.x, p.y, p.z, std::atan2(f.x, f.z) / engine::kDegToRad};
    } catch (const std::exception&) {
        return std::nullopt;  // no bus in place yet
    }
}

}  // namespace

ReplayRecorder::ReplayRecorder(std::filesystem::path folder, std::filesystem::path scenesDir,
                               double dt)
    : folder_(std::move(folder)), scenesDir_(std::move(scenesDir)), dt_(dt) {}


std::filesystem::path ReplayRecorder::bestFile(const std::filesystem::path& folder, int level) {
    return folder / ("best-" + std::to_string(level) + ".replay");
}

std::filesystem::path ReplayRecorder::lastFile(const std::filesystem::path& folder, int level) {
    return folder / ("last-" + std::to_string(level) + ".replay");
}

// Resuming drops the run as well as pausing: frames are replayed by index, so a run with a gap in
// them would not play back.
void ReplayRecorder::pause(bool paused) {
    paused_ = paused;
    run_.reset();
}

void ReplayRecorder::beforeFrame() {
    pending_ = currentInput();
    pendingClock_ = engine::world().clock();
    if (run_) run_->frames.push_back(pending_);
}

void ReplayRecorder::afterFrame() {
    if (paused_) return;
    const GameManager* gm = GameManager::Instance.tryGet();
    if (!run_) {
        // A level controller that started in this frame: its scene's first.
        if (!gm || GameManager::Instance == level_ || !GameManager::isMissionLevel(gm->lvl)) return;
        // Stays set after the run ends, so the frames that follow a win do not open a second run
        // on the same controller.
        level_ = GameManager::Instance;
        run_.emplace();
        run_->gameVersion = game::kVersion;
        run_->contentHash = scenesHash();
        run_->dt = dt_;
        run_->startGameTime = pendingClock_.gameTime;
        run_->startAccumulator = pendingClock_.fixedAccumulator;
        run_->keys = engine::prefs().all();
        // beforeFrame() had no run to add this input to, so frame 0 is filled in here; later
        // frames are added there.
        run_->frames.push_back(pending_);
        startTime_ = engine::world().time().gameTime;
    } else if (!gm || GameManager::Instance != level_) {
        run_.reset();  // the scene was left before the finish
        return;
    } else if (run_->frames.size() >= kMaxFrames) {
        engine::log().warning("replay: level " + std::to_string(gm->lvl) +
                              " is longer than a replay holds; it is not recorded");
        run_.reset();
        return;
    }
    const double levelTime = engine::world().time().gameTime - startTime_;
    // Point n is due at n / 6 s. At 60 frames a second, point 0 falls in the run's first frame and
    // point 1 ten frames later; the 1e-9 keeps a rounding error in the sum from delaying a point
    // by a frame.
    if (levelTime + 1e-9 >= static_cast<double>(run_->track.size()) * kTrackSeconds) {
        const std::optional<TrackPoint> p = busPoint();
        // With no bus to read, the last point is repeated, or a zero one stored, so that a point's
        // index still tells its time.
        run_->track.push_back(p ? *p : run_->track.empty() ? TrackPoint{} : run_->track.back());
    }
    if (won(*gm)) finishRun();
}

// The size is the index of the frame to come: with frames 0 to 9 recorded, a click is stored for
// frame 10.
void ReplayRecorder::noteClick(const engine::Button& button) {
    if (run_ && !paused_)
        run_->clicks.push_back(
            {static_cast<std::uint32_t>(run_->frames.size()), button.object().path()});
}

void ReplayRecorder::finishRun() {
    Replay& run = *run_;
    run.finish = finishNow(static_cast<std::uint32_t>(run.frames.size() - 1), startTime_);
    // A click made in the finishing frame's end (the autopilot's, on the success panel) comes
    // after the run.
    std::erase_if(run.clicks, [&](const Click& c) { return c.frame > run.finish.frame; });
    const int level = run.level();
    const ReadResult best = readFile(bestFile(folder_, level), run.gameVersion, run.contentHash);
    // A best run that is missing or refused, as one from another version is, counts as none and is
    // replaced. An equal time keeps the older run.
    const bool better = !best.replay || run.finish.timeMs < best.replay->finish.timeMs;
    // The last run is written first; if that fails, the best file is not touched.
    const bool kept = writeFile(lastFile(folder_, level), run) &&
                      (!better || writeFile(bestFile(folder_, level), run));
    if (!kept)
        engine::log().error("replay: cannot write the replay of level " + std::to_string(level) +
                            " into " + folder_.string());
    else
        engine::log().info("replay: level " + std::to_string(level) + " recorded, " +
                           std::to_string(run.frames.size()) + " frames" +
                           (better ? ", the best run so far" : ""));
    // Ends the life of what `run` refers to, so it has to come last.
    run_.reset();
}

}  // namespace replay
