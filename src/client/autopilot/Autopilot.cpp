// The autopilot's service and its frame: each frame it looks for a new scene, then hands the
// frame to the parts of its play in turn (reports, menus, driving). The parts keep their own
// state and live in files of their own, sharing client/autopilot/detail/AutopilotPlay.h.
//
// Index of this file
// [SECTION] The frame
// [SECTION] The service

#include "client/autopilot/Autopilot.h"

#include <memory>
#include <string>

#include "client/autopilot/detail/AutopilotPlay.h"
#include "level/GameManager.h"
#include "platform/ads/HouseAds.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"

namespace client {

using autopilot::alive;
using autopilot::Role;
using engine::Ref;
using engine::SceneObject;

// --- The frame ---

void Autopilot::Play::frame() {
    const engine::World& w = engine::world();
    headway.clock += w.timeScale() > 0 ? w.time().deltaTime : w.time().realDeltaTime;
    if (!scanned) scan();
    if (menus.clickPause > 0) --menus.clickPause;

    GameManager* gm = GameManager::Instance.tryGet();
    if (gm && !gm->hasStarted()) gm = nullptr;
    if (gm) {
        if (alive(gm->FailPanel)) {
            pilot.finish(Outcome::Failed, "autopilot: level " + std::to_string(gm->lvl) +
                                              " failed: the failure panel opened" + where());
            return;
        }
        if (gm->lvl == GameManager::kLevelCount && alive(gm->SuccessPanel2)) {
            wonLevel(gm->lvl);
            pilot.finish(Outcome::Won, {});
            return;
        }
        if (alive(gm->SuccessPanel) && !objectives.won) wonLevel(gm->lvl);
    }
    // An ad opened in this frame; the game stands still under it from the next frame on.
    const bool covered = static_cast<bool>(engine::fullScreenAd());
    if (menus.clickPause == 0 && !covered &&
        (menus.click(Role::CloseInstruction, headway) || menus.click(Role::Next, headway) ||
         menus.click(Role::Play, headway) || menus.clickLevel(headway) ||
         menus.click(Role::SkipCutScene, headway)))
        return;
    if (gm && GameManager::isMissionLevel(gm->lvl) && !objectives.won)
        driving.drive(pilot, *gm, covered, objectives, headway);
    if (headway.stuck()) pilot.finish(Outcome::Stuck, stuckReport(gm));
}

// --- The service ---

Autopilot& Autopilot::attach(engine::World& world) {
    Autopilot* a = world.service<Autopilot>();
    if (!a) a = &world.addService<Autopilot>();
    a->setEnabled(true);
    return *a;
}

Autopilot* Autopilot::of(const engine::World& world) { return world.service<Autopilot>(); }

Autopilot::Autopilot() : maps_(std::make_unique<MapCache>()) {}
Autopilot::~Autopilot() = default;

void Autopilot::setEnabled(bool on) {
    if (on && !enabled_ && !started_) {
        started_ = true;
        startGameTime_ = engine::world().time().gameTime;
        startWall_ = Clock::now();
    }
    if (!on && enabled_) engine::input().setDriving({});
    enabled_ = on;
    // What it knew of the game may be out of date when it takes over again.
    play_.reset();
}

void Autopilot::closeFullScreenAd() {
    if (!enabled_ || outcome_ != Outcome::Playing) return;
    engine::closeFullScreenAd();
}

void Autopilot::endOfFrame() {
    if (!enabled_ || outcome_ != Outcome::Playing) return;
    // A scene built at the end of this frame starts in the next: look at it then.
    const Ref<SceneObject> marker = engine::world().sceneMarker();
    if (!play_ || marker != play_->marker) {
        play_ = std::make_unique<Play>(*this);
        play_->marker = marker;
        return;
    }
    play_->frame();
}

}  // namespace client
