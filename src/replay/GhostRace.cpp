#include "replay/GhostRace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "GameKeys.h"
#include "GameSettings.h"
#include "GameVersion.h"
#include "level/GameManager.h"
#include "level/Manager.h"
#include "platform/content/SceneManager.h"
#include "platform/core/SceneHash.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/MeshRenderer.h"
#include "replay/ReplayRecorder.h"

namespace {

using engine::Ref;
using engine::SceneObject;
using replay::TrackPoint;

// Farther from every point of the ghost's line than this, the bus has no gap to it.
constexpr float kOffTheLine = 20;
// The nearest point is looked for from a little behind the last one found to some way ahead:
// the track may cross itself, and the bus does not jump along it.
constexpr std::size_t kLookBack = 12, kLookAhead = 90;

float flatDistance(engine::Vec3 a, const TrackPoint& p) { return std::hypot(a.x - p.x, a.z - p.z); }

}  // namespace

TrackPoint GhostRace::where(const std::vector<TrackPoint>& track, double seconds) {
    if (track.empty()) return {};
    const double at = std::max(0.0, seconds / replay::kTrackSeconds);
    const std::size_t i = static_cast<std::size_t>(at);
    if (i + 1 >= track.size()) return track.back();
    const float f = static_cast<float>(at - static_cast<double>(i));
    const TrackPoint& a = track[i];
    const TrackPoint& b = track[i + 1];
    // The heading the short way round.
    const float turn = std::remainder(b.heading - a.heading, 360.0f);
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f,
            a.heading + turn * f};
}

std::optional<double> GhostRace::gap(const std::vector<TrackPoint>& track, engine::Vec3 bus,
                                     double seconds, std::size_t& near) {
    if (track.empty()) return std::nullopt;
    const std::size_t from = near > kLookBack ? near - kLookBack : 0;
    const std::size_t to = std::min(track.size(), near + kLookAhead);
    std::size_t best = from;
    for (std::size_t i = from; i < to; ++i)
        if (flatDistance(bus, track[i]) < flatDistance(bus, track[best])) best = i;
    if (flatDistance(bus, track[best]) > kOffTheLine) return std::nullopt;
    near = best;
    return seconds - static_cast<double>(best) * replay::kTrackSeconds;
}

std::string GhostRace::gapLabel(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f s", seconds);
    return text;
}

void GhostRace::started() {
    if (gapText) gapText->object().setActive(false);
    const GameManager* gm = GameManager::Instance.tryGet();
    if (!gm || !GameManager::isMissionLevel(gm->lvl) || !settings::ghostOn()) return;
    // The data folder of the player's store: a replay's store of its own has none.
    const std::filesystem::path& store = engine::prefs().file();
    if (store.empty()) return;
    const replay::ReadResult best = replay::readFile(
        replay::ReplayRecorder::bestFile(store.parent_path() / "replays", gm->lvl),
        game::kVersion, replay::playedContentHash(engine::scenes().scenesDir()));
    if (!best.replay || best.replay->track.empty()) return;
    track_ = best.replay->track;
    startTime_ = engine::world().time().gameTime;
    buildGhost(playerBus().get());
}

// The bus's shapes, each where it sits on the bus, in the ghost's tint.
void GhostRace::buildGhost(const SceneObject& bus) {
    engine::World& w = engine::world();
    ghost_ = w.createObject("Ghost");
    ghost_->tag = engine::kDisplayOnlyTag;
    auto copy = [&](auto& self, const SceneObject& from, Ref<SceneObject> to) -> void {
        for (const Ref<engine::Component>& component : from.components()) {
            const auto* m = dynamic_cast<const engine::MeshRenderer*>(component.tryGet());
            if (!m) continue;
            engine::MeshRenderer& r = to->addComponent<engine::MeshRenderer>().get();
            r.shape = m->shape;
            r.size = m->size;
            r.offset = m->offset;
            r.rotation = m->rotation;
            r.color = {(m->color.r + tint.r) / 2, (m->color.g + tint.g) / 2,
                       (m->color.b + tint.b) / 2, tint.a};
            r.lit = m->lit;
        }
        for (const Ref<SceneObject>& child : from.children()) {
            const SceneObject* c = child.tryGet();
            if (!c || !c->activeSelf()) continue;
            // Named apart from the bus's parts, which components may look up by name.
            const Ref<SceneObject> part = w.createObject("GhostPart", to);
            part->setLocalPosition(c->localPosition());
            part->setLocalRotation(c->localRotation());
            part->setLocalScale(c->localScale());
            self(self, *c, part);
        }
    };
    copy(copy, bus, ghost_);
    update();
}

void GhostRace::update() {
    if (!ghost_) return;
    const double seconds = engine::world().time().gameTime - startTime_;
    const TrackPoint p = where(track_, seconds);
    ghost_->setPosition({p.x, p.y, p.z});
    ghost_->setRotation(engine::Quat::euler(0, p.heading, 0));
    if (!gapText) return;
    const GameManager* gm = GameManager::Instance.tryGet();
    if (gm && gm->levelEnded) return;  // the gap at the finish stays
    std::optional<double> behind;
    if (const SceneObject* bus = playerBus().tryGet())
        behind = gap(track_, bus->position(), seconds, near_);
    gapText->object().setActive(behind.has_value());
    if (behind) gapText->setTextUtf8(gapLabel(*behind));
}

void GhostRace::activated() {
    if (ghost_) ghost_->setActive(true);
}

void GhostRace::deactivated() {
    if (ghost_) ghost_->setActive(false);
}

void GhostRace::destroyed() {
    if (ghost_) engine::destroy(ghost_);
}
