/*
 * Shows the state of a replay on screen and passes the watcher's button presses on. Playback state
 * stays with the theatre: refresh() reads it every frame and writes it to the widgets, and each
 * button looks the theatre up afresh, doing nothing when there is none. The one thing remembered
 * here is whether the bar was last up.
 */
#include "replay/ReplayWatch.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "replay/ReplayTheatre.h"

using engine::Ref;
using replay::ReplayTheatre;

namespace {

// Rounds to whole seconds before splitting off the minutes, so the seconds part never reaches 60:
// 3250 frames of 0.02 s are 65 s, shown as 1:05.
std::string clock(std::uint32_t frames, double dt) {
    const long s = std::lround(frames * dt);
    return std::to_string(s / 60) + ":" + (s % 60 < 10 ? "0" : "") + std::to_string(s % 60);
}

}  // namespace

void ReplayWatch::reflect(engine::TypeBuilder<ReplayWatch>& t) {
    t.field("bar", &ReplayWatch::bar)
        .field("endShade", &ReplayWatch::endShade)
        .field("status", &ReplayWatch::status)
        .field("progress", &ReplayWatch::progress)
        .field("pauseLabel", &ReplayWatch::pauseLabel)
        .field("speedLabel", &ReplayWatch::speedLabel)
        .field("linkButton", &ReplayWatch::linkButton)
        .field("drivingControls", &ReplayWatch::drivingControls)
        .op("TogglePause", &ReplayWatch::TogglePause)
        .op("NextSpeed", &ReplayWatch::NextSpeed)
        .op("Jump", &ReplayWatch::Jump)
        .op("Back", &ReplayWatch::Back)
        .op("Save", &ReplayWatch::Save)
        .op("Link", &ReplayWatch::Link);
}

void ReplayWatch::started() {
    if (ReplayTheatre* theatre = ReplayTheatre::of()) theatre->view = self<ReplayWatch>();
    refresh();
}

void ReplayWatch::update() { refresh(); }

void ReplayWatch::refresh() {
    const ReplayTheatre* theatre = ReplayTheatre::of();
    const bool watching = theatre && theatre->show();
    // An empty shown_ equals neither true nor false, so the first refresh always sets the bar and
    // the driving controls; later ones do so only on a change. The Link button is settled here
    // too, so a shareLink set while a replay is already up does not bring it out.
    if (watching != shown_) {
        shown_ = watching;
        bar->setActive(watching);
        drivingControls->alpha = watching ? 0 : 1;
        drivingControls->interactable = !watching;
        if (linkButton) linkButton->setActive(watching && theatre->shareLink);
    }
    if (!watching) {
        endShade->setActive(false);
        return;
    }
    const ReplayTheatre::Show& show = *theatre->show();
    endShade->setActive(show.frame > show.finishFrame);
    // The show can run on past the finish; capped here, the time and the bar stop at the total.
    const std::uint32_t at = std::min(show.frame, show.finishFrame);
    status->setTextUtf8("Replay of level " + std::to_string(show.level) + "   " + clock(at, show.dt) +
                        " / " + clock(show.finishFrame, show.dt));
    // A finish at frame 0 gives a full bar instead of a division by zero.
    progress->setFillAmount(show.finishFrame ? static_cast<float>(at) / show.finishFrame : 1);
    pauseLabel->setTextUtf8(theatre->paused() ? ">" : "II");
    speedLabel->setTextUtf8(std::to_string(theatre->speed()) + "x");
}

void ReplayWatch::TogglePause() {
    if (ReplayTheatre* theatre = ReplayTheatre::of()) theatre->setPaused(!theatre->paused());
}

void ReplayWatch::NextSpeed() {
    ReplayTheatre* theatre = ReplayTheatre::of();
    if (!theatre) return;
    const auto& speeds = ReplayTheatre::kSpeeds;
    const int* at = std::find(std::begin(speeds), std::end(speeds), theatre->speed());
    theatre->setSpeed(at + 1 < std::end(speeds) ? at[1] : speeds[0]);
}

void ReplayWatch::Jump(int seconds) {
    if (ReplayTheatre* theatre = ReplayTheatre::of()) theatre->jump(seconds);
}

void ReplayWatch::Back() {
    if (ReplayTheatre* theatre = ReplayTheatre::of()) theatre->end();
}

void ReplayWatch::Save() {
    if (ReplayTheatre* theatre = ReplayTheatre::of()) theatre->exportWatched();
}

void ReplayWatch::Link() {
    ReplayTheatre* theatre = ReplayTheatre::of();
    if (theatre && theatre->shareLink && theatre->watched())
        theatre->shareLink(replay::encode(*theatre->watched()));
}
