/*
 * Builds an arrow from boxes at start, then each frame picks the nearest open objective zone,
 * writes the speed and distance texts and points the arrow at the zone. lateUpdate() drives it
 * all: when the driving controls are not shown it hides everything and stops there, otherwise
 * findObjective() sets objective_, from which the rest follows. Texts are rewritten only when
 * their rounded figure changes, so the figure functions have to round as the format functions do.
 */
#include "presentation/Guidance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "level/GameManager.h"
#include "level/Manager.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/vehicle/DrivingCamera.h"
#include "platform/vehicle/DrivingControls.h"

using engine::Ref;
using engine::SceneObject;
using engine::Vec3;

namespace {

// One box of the arrow, which points along its own +z: a shaft and the two arms of its head.
struct ArrowPart {
    const char* name;
    Vec3 position;
    float yaw;
    Vec3 size;
};
constexpr float kArmYaw = 40;
const ArrowPart kArrowParts[] = {
    {"Shaft", {0, 0, -0.7f}, 0, {0.5f, 0.35f, 2.4f}},
    {"LeftArm", {-0.51f, 0, 0.39f}, kArmYaw, {0.5f, 0.35f, 1.6f}},
    {"RightArm", {0.51f, 0, 0.39f}, -kArmYaw, {0.5f, 0.35f, 1.6f}},
};

void setShown(const Ref<engine::Text>& text, bool shown) {
    if (SceneObject* o = text.tryGet() ? &text->object() : nullptr; o && o->activeSelf() != shown)
        o->setActive(shown);
}

// Gives `text` what `format` makes of `value` when its figure differs from `shown` (which a value
// that is not a number always does).
void show(engine::Text& text, float value, float figure, float& shown,
          std::string (*format)(float)) {
    if (figure == shown) return;
    text.setTextUtf8(format(value));
    shown = figure;
}

}  // namespace

std::string formatDistance(float metres) {
    char text[32];
    // "%.0f" would turn 999.5 into "1000 m", so kilometres begin there: 999.4 gives "999 m" and
    // 999.5 gives "1.0 km".
    if (metres < 999.5f)
        std::snprintf(text, sizeof text, "%.0f m", std::max(0.0f, metres));
    else
        std::snprintf(text, sizeof text, "%.1f km", metres / 1000);
    return text;
}

// Rounded to nearest, ties to even, as the texts' "%.0f" rounds.
float distanceFigure(float metres) {
    // In kilometres the raw distance is the figure, so that text is made again on any change of
    // distance.
    return metres < 999.5f ? std::nearbyint(std::max(0.0f, metres)) : metres;
}
float speedFigure(float metresPerSecond) {
    // 13.9 m/s is 50.04 km/h, figure 50; the text stays until the speed rounds to another whole
    // number.
    return std::nearbyint(std::fabs(metresPerSecond) * 3.6f);
}

std::string formatSpeed(float metresPerSecond) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f km/h", std::fabs(metresPerSecond) * 3.6f);
    return text;
}

Ref<SceneObject> Guidance::objective() const {
    // Covers the -1 that stands for no objective, so callers get an empty handle.
    if (objective_ < 0 || objective_ >= static_cast<int>(zones_.size())) return {};
    return zones_[objective_].object;
}

void Guidance::started() {
    engine::World& w = engine::world();
    // Made without a parent, so it does not hide or die with this object; deactivated() and
    // destroyed() see to that.
    arrow_ = w.createObject("GuidanceArrow");
    for (const ArrowPart& p : kArrowParts) {
        const Ref<SceneObject> part = w.createObject(p.name, arrow_);
        part->setLocalPosition(p.position);
        part->setLocalRotation(engine::Quat::euler(0, p.yaw, 0));
        engine::MeshRenderer& m = part->addComponent<engine::MeshRenderer>().get();
        m.size = p.size;
        // Taken once, here: a later change of arrowColor does not reach the boxes.
        m.color = arrowColor;
        m.castsShadow = false;  // a sign over the bus, not a thing in the street
    }
    arrow_->setActive(false);
}

int Guidance::findObjective(Vec3 from, const engine::GroundBox& body) {
    const GameManager* gm = GameManager::Instance.tryGet();
    if (!gm || !GameManager::isMissionLevel(gm->lvl)) return -1;
    // Levels count from 1, so level 3 is levels[2]; the mission test above comes before the index
    // is used.
    const Ref<SceneObject> root = gm->levels[gm->lvl - 1];
    // Zones are collected only when the level's root changes, but which of them are open is worked
    // out on every call.
    if (root != root_) {
        root_ = root;
        zones_ = collectObjectiveZones(root);
    }
    bool inZone = false;
    open_ = visitOpenZones(zones_, body, inZone);
    return nearestObjective(zones_, open_, from);
}

void Guidance::lateUpdate() {
    const bool driving = engine::DrivingControls::shown() && GameManager::Instance;
    // The whole driving screen goes with the controls: under cut scenes and panels nothing of it
    // shows or takes a press.
    if (Ref<engine::Canvas> canvas = object().getComponent<engine::Canvas>();
        canvas && canvas->enabled() != driving)
        canvas->setEnabled(driving);
    if (!driving) {
        hide();
        return;
    }
    const Ref<SceneObject> busRef = playerBus();
    const SceneObject& bus = *busRef;
    objective_ = findObjective(bus.position(), busGroundBox(bus));

    const engine::Rigidbody* body = bus.getComponent<engine::Rigidbody>().tryGet();
    setShown(speedText, body != nullptr);
    if (body) {
        // The length of the whole velocity, sideways and vertical motion included, where Cabin
        // takes only the part along the bus.
        const float speed = body->velocity().length();
        show(*speedText, speed, speedFigure(speed), shownSpeed_, formatSpeed);
    }

    const Ref<SceneObject> goal = objective();
    setShown(distanceText, static_cast<bool>(goal));
    showArrow(static_cast<bool>(goal));
    if (!goal) return;
    Vec3 toGoal = goal->position() - bus.position();
    // Height is dropped, so the distance is measured on the level and a zone above or below does
    // not tip the arrow.
    toGoal.y = 0;
    const float distance = toGoal.length();
    show(*distanceText, distance, distanceFigure(distance), shownDistance_, formatDistance);
    if (SceneObject* a = arrow_.tryGet()) {
        const bool seat = engine::DrivingCamera::view() == engine::DrivingCamera::DriverSeat;
        // Placed by the bus's heading alone, whichever way it pitches.
        Vec3 ahead = bus.forward();
        ahead.y = 0;
        // A bus standing on its nose or tail has no level heading, and +z stands in for it.
        const engine::Quat heading =
            engine::Quat::lookRotation(ahead.length() > 1e-3f ? ahead.normalized() : Vec3{0, 0, 1});
        a->setPosition(bus.position() + heading * (seat ? arrowAhead : arrowOver));
        // Within a millimetre of the goal there is no direction to take, so the arrow keeps its
        // last rotation. The tilt is applied last, about the arrow's own x axis.
        if (toGoal.length() > 1e-3f)
            a->setRotation(engine::Quat::lookRotation(toGoal.normalized()) *
                           engine::Quat::euler(-arrowRise, 0, 0));
    }
}

void Guidance::hide() {
    // Also makes objective() empty for other callers while nothing is shown.
    objective_ = -1;
    setShown(distanceText, false);
    setShown(speedText, false);
    showArrow(false);
}

void Guidance::showArrow(bool shown) {
    if (SceneObject* a = arrow_.tryGet(); a && a->activeSelf() != shown) a->setActive(shown);
}

void Guidance::deactivated() { hide(); }

void Guidance::destroyed() {
    if (arrow_) engine::destroy(arrow_);
}
