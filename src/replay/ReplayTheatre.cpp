/*
 * Holds one request at a time from the buttons until takeRequest() collects it, along with the
 * pause and speed settings. Replays given as bytes or files are checked first, and a refusal goes
 * on screen instead of into the queue. Exporting acts at once, on the replay that setWatched()
 * pointed to; the theatre does not own it, so it must outlive its use here.
 */
#include "replay/ReplayTheatre.h"

#include <cmath>

#include "GameVersion.h"
#include "platform/app/App.h"
#include "platform/content/SceneManager.h"
#include "replay/ReplayWatch.h"

namespace replay {

ReplayTheatre* ReplayTheatre::of() { return engine::world().service<ReplayTheatre>(); }

void ReplayTheatre::watch(Replay replay) {
    request_ = Request{Request::Kind::Watch, std::move(replay), 0};
}

bool ReplayTheatre::watchBytes(std::string_view bytes, std::string_view where) {
    ReadResult read =
        decodeFor(bytes, game::kVersion, playedContentHash(engine::scenes().scenesDir()));
    if (!read.replay) {
        engine::app().notify("Cannot play " + std::string(where) + ": " + read.message);
        return false;
    }
    // True means the replay was accepted and queued, not that it has started.
    watch(std::move(*read.replay));
    return true;
}

bool ReplayTheatre::watchFile(const std::filesystem::path& file) {
    ReadResult read =
        readFile(file, game::kVersion, playedContentHash(engine::scenes().scenesDir()));
    if (!read.replay) {
        engine::app().notify("Cannot play the replay " + read.message);
        return false;
    }
    watch(std::move(*read.replay));
    return true;
}

void ReplayTheatre::jump(double seconds) {
    const double dt = show_ ? show_->dt : 1.0 / 60;
    // Rounded to the nearest frame: at 1/60 s a jump of 5 seconds is 300 frames, and one of -5 is
    // -300.
    const std::int64_t frames = std::llround(seconds / dt);
    // Jumps asked for between two frames add up.
    if (request_ && request_->kind == Request::Kind::Jump)
        request_->frameDelta += frames;
    else
        request_ = Request{Request::Kind::Jump, {}, frames};
}

void ReplayTheatre::end() { request_ = Request{Request::Kind::End, {}, 0}; }

std::optional<ReplayTheatre::Request> ReplayTheatre::takeRequest() {
    std::optional<Request> r = std::move(request_);
    // A moved-from optional still counts as set, so without the reset the next call would hand out
    // an emptied request again.
    request_.reset();
    return r;
}

void ReplayTheatre::setPaused(bool paused) {
    paused_ = paused;
    if (ReplayWatch* v = view.tryGet()) v->refresh();
}

void ReplayTheatre::setSpeed(int times) {
    // A value outside kSpeeds, such as 3, leaves the speed as it was.
    for (int s : kSpeeds)
        if (s == times) speed_ = times;
    if (ReplayWatch* v = view.tryGet()) v->refresh();
}

std::string exportName(const Replay& replay) {
    // Rounding to tenths comes before the split, so that seconds carry into minutes: 59960 ms is
    // 600 tenths and reads 1m00s0. 65432 ms is 654 tenths: 1 minute, 5 seconds padded to 05, and
    // 4, giving 1m05s4.
    const int tenths = (replay.finish.timeMs + 50) / 100;
    return "schoolbus-level-" + std::to_string(replay.level()) + "-" +
           std::to_string(tenths / 600) + "m" + (tenths / 10 % 60 < 10 ? "0" : "") +
           std::to_string(tenths / 10 % 60) + "s" +
           std::to_string(tenths % 10) + ".replay";
}

void ReplayTheatre::exportWatched() {
    if (!watched_) return;
    const std::string name = exportName(*watched_);
    // A download, where the front end set one, takes precedence over the export folder.
    if (download) {
        download(name, encode(*watched_));
        engine::app().notify("Downloaded " + name);
        return;
    }
    const std::filesystem::path file = exportFolder / name;
    if (exportFolder.empty() || !writeFile(file, *watched_)) {
        engine::app().notify("Could not save the replay in " + exportFolder.string());
        return;
    }
    engine::app().notify("Saved as " + file.string());
}

}  // namespace replay
