#include "client/desktop/DesktopInput.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/input/Input.h"
#include "platform/prefs/PrefStore.h"
#include "platform/ui/HitTest.h"
#include "platform/ui/RectLayout.h"
#include "platform/vehicle/DrivingControls.h"

namespace client {

using engine::Ref;
using engine::Vec3;

namespace {

Vec3 centreOf(const engine::ScreenRect& r) { return {r.x + r.width / 2, r.y + r.height / 2, 0}; }

// Moves `value` towards `target` by at most `step`.
float approach(float value, float target, float step) {
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

}  // namespace

bool DesktopInput::isDrivingButton(const engine::Button& b) {
    const engine::SceneObject* target = b.target.tryGet();
    if (!target || b.targetType != "DrivingControls") return false;
    const Ref<engine::DrivingControls> controls = target->getComponent<engine::DrivingControls>();
    if (!controls) return false;
    const engine::OpInfo* op = controls->type().findOp(b.op);
    return op && op->argument.kind == engine::FieldType::Int;
}

// --- Keyboard and gamepad -------------------------------------------------------------------

void DesktopInput::drivingKey(DrivingKey key, bool down) {
    keys_[static_cast<int>(key)] = down;
    if (down) device_ = DrivingDevice::Keyboard;
}

void DesktopInput::gamepadSteer(float x) {
    stickX_ = std::clamp(x, -1.0f, 1.0f);
    if (std::abs(stickX_) > kStickDeadZone) device_ = DrivingDevice::Gamepad;
}

void DesktopInput::gamepadTrigger(bool right, float value) {
    (right ? rightTrigger_ : leftTrigger_) = std::clamp(value, 0.0f, 1.0f);
    if (value > kTriggerDeadZone) device_ = DrivingDevice::Gamepad;
}

void DesktopInput::gamepadRemoved() { stickX_ = rightTrigger_ = leftTrigger_ = 0; }

void DesktopInput::beginFrame(float realDelta) {
    if (noteLeft_ > 0 && (noteLeft_ -= realDelta) <= 0) note_.clear();
    const bool left = keys_[static_cast<int>(DrivingKey::Left)];
    const bool right = keys_[static_cast<int>(DrivingKey::Right)];
    // Keyboard steering turns the wheel over a moment rather than snapping it to full lock (the
    // vehicle scales every device's steering by the sensitivity).
    keyboardSteer_ = approach(keyboardSteer_, (right ? 1.0f : 0.0f) - (left ? 1.0f : 0.0f),
                              kKeyboardSteerRate * realDelta);
    engine::DrivingAxes axes;
    switch (device_) {
        case DrivingDevice::Keyboard: {
            const bool hard = keys_[static_cast<int>(DrivingKey::HardBrake)];
            axes.throttle = keys_[static_cast<int>(DrivingKey::Accelerate)] && !hard ? 1.0f : 0.0f;
            axes.brake = hard                                         ? 1.0f
                         : keys_[static_cast<int>(DrivingKey::Brake)] ? kKeyboardBrake
                                                                      : 0.0f;
            axes.steer = keyboardSteer_;
            break;
        }
        case DrivingDevice::Gamepad: {
            // Past the dead zone the stick's travel is spread over the whole steering range.
            const float travel =
                std::max(0.0f, std::abs(stickX_) - kStickDeadZone) / (1 - kStickDeadZone);
            axes.throttle = rightTrigger_ > kTriggerDeadZone ? rightTrigger_ : 0.0f;
            axes.brake = leftTrigger_ > kTriggerDeadZone ? leftTrigger_ : 0.0f;
            axes.steer = std::copysign(travel, stickX_);
            break;
        }
        case DrivingDevice::Pointer:  // the on-screen controls write their own axes
        case DrivingDevice::None:     // nothing touched yet: a script's axes stand
            return;
    }
    engine::input().setDriving(axes);
}

// --- Pointer --------------------------------------------------------------------------------

void DesktopInput::hold(Hold& h, int pressed) {
    engine::Button* b = h.button.tryGet();
    if (!b || !h.driving) return;
    engine::SceneObject* target = b->target.tryGet();
    engine::DrivingControls* controls =
        target ? target->getComponent<engine::DrivingControls>().tryGet() : nullptr;
    if (!controls) return;  // the canvas went away; it let go of its buttons itself
    const engine::OpInfo* op = controls->type().findOp(b->op);
    if (!op) return;
    engine::world().guarded(*controls, b->op + " (held on '" + b->object().path() + "')",
                            [&] { op->call(*controls, engine::Value(pressed)); });
}

void DesktopInput::pointerDown(std::int64_t id, Vec3 p) {
    if (id == kMouse) {
        mouse_ = p;
        mouseInside_ = true;
        focused_ = {};  // the pointer is in use: the keyboard's focus steps back
    }
    engine::input().setPointer(p);
    const Ref<engine::Button> b = engine::buttonAt(p, windowW_, windowH_);
    if (!b) return;
    Hold h{id, b, p, isDrivingButton(*b)};
    if (h.driving) {
        device_ = DrivingDevice::Pointer;
        hold(h, 1);
    }
    holds_.push_back(h);
}

void DesktopInput::pointerMoved(std::int64_t id, Vec3 p) {
    if (id == kMouse) {
        mouse_ = p;
        mouseInside_ = true;
    }
    engine::input().setPointer(p);
    for (Hold& h : holds_) {
        if (h.id != id) continue;
        h.at = p;
        if (!h.driving) continue;
        // A finger sliding from one driving button to the next lets go of the first.
        const Ref<engine::Button> under = engine::buttonAt(p, windowW_, windowH_);
        if (under == h.button) continue;
        hold(h, 0);
        h.button = under;
        h.driving = under && isDrivingButton(*under);
        if (h.driving) hold(h, 1);
    }
    std::erase_if(holds_, [&](const Hold& h) { return h.id == id && !h.button; });
}

void DesktopInput::pointerUp(std::int64_t id, Vec3 p) {
    engine::input().setPointer(p);
    std::vector<Hold> released;
    std::erase_if(holds_, [&](const Hold& h) {
        if (h.id == id) released.push_back(h);
        return h.id == id;
    });
    for (Hold& h : released) {
        if (h.driving)
            hold(h, 0);
        else if (engine::buttonAt(p, windowW_, windowH_) == h.button)
            // A click lands when the pointer is let go over the button it went down on.
            engine::clickAt(p, windowW_, windowH_);
    }
}

void DesktopInput::mouseLeft() { mouseInside_ = false; }

engine::UiPointerState DesktopInput::pointerState() const {
    engine::UiPointerState s;
    if (mouseInside_) s.hovered = engine::buttonAt(mouse_, windowW_, windowH_);
    for (const Hold& h : holds_)
        if (h.driving || engine::buttonAt(h.at, windowW_, windowH_) == h.button)
            s.pressed.push_back(h.button);
    if (focusable(focused_)) s.focused = focused_;
    return s;
}

// --- Focus ----------------------------------------------------------------------------------

bool DesktopInput::focusable(const Ref<engine::Button>& b) const {
    const engine::Button* button = b.tryGet();
    if (!button || !button->acceptsClicks() || isDrivingButton(*button)) return false;
    const std::optional<engine::ScreenRect> r =
        engine::screenRect(button->object(), windowW_, windowH_);
    // Only a button that a click on its middle would reach: not one under an open dialog.
    return r && r->width >= 1 && r->height >= 1 &&
           engine::buttonAt(centreOf(*r), windowW_, windowH_) == b;
}

std::vector<DesktopInput::Target> DesktopInput::focusTargets() const {
    std::vector<Target> targets;
    for (const engine::UiElement& e : engine::layoutUi(windowW_, windowH_)) {
        const Ref<engine::Button> b = e.object->getComponent<engine::Button>();
        if (b && focusable(b)) targets.push_back({b, e.rect});
    }
    // Reading order: by rows from the top, then from the left.
    std::stable_sort(targets.begin(), targets.end(), [](const Target& a, const Target& b) {
        const Vec3 ca = centreOf(a.rect), cb = centreOf(b.rect);
        return ca.y != cb.y ? ca.y < cb.y : ca.x < cb.x;
    });
    return targets;
}

void DesktopInput::moveFocus(FocusMove move) {
    const std::vector<Target> targets = focusTargets();
    if (targets.empty()) return;
    const auto current = std::find_if(targets.begin(), targets.end(),
                                      [&](const Target& t) { return t.button == focused_; });
    if (current == targets.end()) {
        // The first move picks the panel's forward button, else the one nearest the middle of
        // the window: the main action.
        const auto primary = std::find_if(targets.begin(), targets.end(),
                                          [](const Target& t) { return t.button->primary; });
        if (primary != targets.end()) {
            focused_ = primary->button;
            return;
        }
        const Vec3 middle{static_cast<float>(windowW_) / 2, static_cast<float>(windowH_) / 2, 0};
        focused_ =
            std::min_element(targets.begin(), targets.end(), [&](const Target& a, const Target& b) {
                return engine::distance(centreOf(a.rect), middle) <
                       engine::distance(centreOf(b.rect), middle);
            })->button;
        return;
    }
    if (move == FocusMove::Next || move == FocusMove::Previous) {
        const auto n = static_cast<std::ptrdiff_t>(targets.size());
        const std::ptrdiff_t i = current - targets.begin() + (move == FocusMove::Next ? 1 : -1);
        focused_ = targets[static_cast<std::size_t>((i % n + n) % n)].button;
        return;
    }
    const Vec3 dir = move == FocusMove::Up     ? Vec3{0, -1, 0}
                     : move == FocusMove::Down ? Vec3{0, 1, 0}
                     : move == FocusMove::Left ? Vec3{-1, 0, 0}
                                               : Vec3{1, 0, 0};
    const Vec3 from = centreOf(current->rect);
    float best = std::numeric_limits<float>::max();
    for (const Target& t : targets) {
        const Vec3 v = centreOf(t.rect) - from;
        const float along = engine::dot(v, dir);
        if (t.button == focused_ || along < 1) continue;
        // Straight ahead is preferred to nearer but off to the side.
        const float score = along + 2 * std::abs(v.x * dir.y - v.y * dir.x);
        if (score < best) {
            best = score;
            focused_ = t.button;
        }
    }
}

void DesktopInput::activateFocus() {
    if (!focusable(focused_)) {
        focused_ = {};
        // With one button on screen there is nothing to choose: Enter presses it (a cut scene's
        // skip); otherwise the first press picks the main action.
        const std::vector<Target> targets = focusTargets();
        if (targets.size() != 1) {
            moveFocus(FocusMove::Next);
            return;
        }
        focused_ = targets.front().button;
    }
    const std::optional<engine::ScreenRect> r =
        engine::screenRect(focused_->object(), windowW_, windowH_);
    engine::clickAt(centreOf(*r), windowW_, windowH_);
}

// --- Settings -------------------------------------------------------------------------------

int DesktopInput::sensitivityPercent() const { return settings::steerSensitivity(); }

void DesktopInput::changeSensitivity(int steps) {
    settings::setSteerSensitivity(sensitivityPercent() + steps * kSensitivityStep);
    const int value = sensitivityPercent();
    note_ = "Steering sensitivity " + std::to_string(value) + " %";
    noteLeft_ = 2;
}

}  // namespace client
