/*
 * Stop events and update() set one flag, open_, and the drawn openness shown_ moves towards it a
 * step each frame, which pose() turns into hinge rotations. open() and close() change the flag
 * together with stop_, and stop_ decides what closes the door: the zone going when it is set, the
 * bus moving off when it is null. started() has to take the closed poses before pose() first runs,
 * since each pose is built from them.
 */
#include "presentation/BusDoor.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/Rigidbody.h"
#include "presentation/BusSound.h"

// A repeat for the same zone is ignored. A new zone while the door is open replaces stop_ without
// a second door sound.
void BusDoor::childrenBoarding(engine::Ref<engine::SceneObject> stop) {
    if (stop && !(open_ && stop_ == stop)) open(stop);
}

void BusDoor::busExchanged() {
    if (!open_) open({});
}

void BusDoor::open(engine::Ref<engine::SceneObject> stop) {
    const bool wasOpen = open_;
    open_ = true;
    stop_ = stop;
    if (const engine::Ref<BusSound> sound = object().getComponent<BusSound>()) {
        if (!wasOpen) sound->doorMoved();
        sound->setChatter(static_cast<bool>(stop));
    }
}

void BusDoor::close() {
    open_ = false;
    stop_ = {};
    if (const engine::Ref<BusSound> sound = object().getComponent<BusSound>()) {
        sound->setChatter(false);
        sound->doorMoved();
    }
}

void BusDoor::started() {
    frontMount_ = frontLeaf->localRotation();
    rearMount_ = rearLeaf->localRotation();
    armMount_ = stopArm->localRotation();
}

void BusDoor::update() {
    if (open_) {
        // A handle that was set but no longer resolves counts as gone, and so does a zone switched
        // off. The null handle left by an exchange does not, so that door waits for movedOff.
        const bool stopGone = !stop_.isNull() && !(stop_ && stop_->activeInHierarchy());
        const bool movedOff =
            stop_.isNull() &&
            std::abs(engine::dot(object().component<engine::Rigidbody>().velocity(),
                                 object().forward())) > movingOff;
        if (stopGone || movedOff) close();
    }
    // At 0.5 s and a frame of 0.02 s the step is 0.04, about 25 frames for the whole swing. The
    // floor keeps openSeconds = 0 from dividing by zero.
    const float step = engine::deltaTime() / std::max(openSeconds, 1e-3f);
    const float target = open_ ? 1.0f : 0.0f;
    // Exact comparison works because the min and max below land on the target itself.
    if (shown_ == target) return;
    shown_ = shown_ < target ? std::min(target, shown_ + step) : std::max(target, shown_ - step);
    pose();
}

// At shown_ = 0.25 the eased t is 0.0625 * 2.5 = 0.156, so a leaf of 80 degrees stands at 12.5.
void BusDoor::pose() {
    // Eased, so the leaves start and stop gently rather than snapping.
    const float t = shown_ * shown_ * (3 - 2 * shown_);
    const engine::Vec3 up{0, 1, 0};
    frontLeaf->setLocalRotation(frontMount_ * engine::Quat::axisAngle(up, -leafAngle * t));
    rearLeaf->setLocalRotation(rearMount_ * engine::Quat::axisAngle(up, leafAngle * t));
    stopArm->setLocalRotation(armMount_ * engine::Quat::axisAngle(up, armAngle * t));
}

// Snaps shut without close(), so no door sound is asked for.
void BusDoor::deactivated() {
    open_ = false;
    stop_ = {};
    if (shown_ == 0) return;  // also before it has started and taken its closed poses
    shown_ = 0;
    pose();
}

void BusDoor::reflect(engine::TypeBuilder<BusDoor>& t) {
    t.field("frontLeaf", &BusDoor::frontLeaf)
        .field("rearLeaf", &BusDoor::rearLeaf)
        .field("stopArm", &BusDoor::stopArm)
        .field("leafAngle", &BusDoor::leafAngle)
        .range(0, 180)
        .field("armAngle", &BusDoor::armAngle)
        .range(0, 180)
        .field("openSeconds", &BusDoor::openSeconds)
        .positive(10)
        .field("movingOff", &BusDoor::movingOff)
        .range(0, 100);
}
