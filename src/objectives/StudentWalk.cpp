/*
 * Moves a student in straight lines, one step a frame, between a stop and the bus. sendOn and
 * sendOff start the walk at once or by a scheduled call; setOff picks the first leg, and update
 * heads for target() until the student is near enough, passing from the Via leg to the End leg and
 * ending in getIn or at a standstill. Boarding students form a chain through ahead_, reading
 * boarded_ and boardedAt_ of the one in front. While the leg is None, update does nothing.
 */
#include "objectives/StudentWalk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "level/Manager.h"
#include "platform/anim/Animator.h"

namespace {
// Where the door of a bus without a "Door" child stands: on the ground at its right side.
constexpr engine::Vec3 kDoorOffset{1.25f, 0, 2.1f};

// The first student sets off at once, the others by a call scheduled for their turn.
void send(StudentWalk& walk, bool getOn, int turn) {
    // Turn 2, for example, is called 2 * 0.4 = 0.8 s from now.
    if (turn > 0)
        engine::world().invoke(walk.self<StudentWalk>(), getOn ? "GetOn" : "GetOff",
                               turn * StudentWalk::kTurn);
    else if (getOn)
        walk.GetOn();
    else
        walk.GetOff();
}
}  // namespace

void StudentWalk::sendOn(engine::Ref<engine::SceneObject> student, int turn,
                         engine::Ref<engine::SceneObject> ahead) {
    StudentWalk& walk = student->component<StudentWalk>();
    // Set before send, which for turn 0 calls GetOn at once; an empty `ahead` also clears the link
    // left by an earlier boarding.
    walk.ahead_ =
        ahead ? ahead->component<StudentWalk>().self<StudentWalk>() : engine::Ref<StudentWalk>{};
    send(walk, true, turn);
}

void StudentWalk::sendOff(engine::Ref<engine::SceneObject> student, int turn) {
    send(student->component<StudentWalk>(), false, turn);
}

engine::Vec3 StudentWalk::busDoor() {
    const engine::Ref<engine::SceneObject> bus = playerBus();
    if (const engine::Ref<engine::SceneObject> door = bus->findChild("Door"))
        return door->position();
    return bus->position() + bus->rotation() * kDoorOffset;
}

void StudentWalk::GetOn() { setOff(true); }

void StudentWalk::GetOff() {
    object().setActive(true);
    object().setPosition(busDoor());
    // Checked here rather than thrown at the first step, so that the stop sending the children
    // off goes on to its end and clears the screen.
    if (!destination) {
        engine::log().error("StudentWalk on '" + object().path() +
                            "': GetOff without a destination; the student stays by the door");
        return;
    }
    setOff(false);
}

void StudentWalk::setOff(bool boarding) {
    boarding_ = boarding;
    // Cleared so that the student behind waits again when the same students board a second time.
    boarded_ = false;
    sentAt_ = engine::world().time().gameTime;
    leg_ = via ? Leg::Via : Leg::End;
    face(target() - object().position());
    if (auto animator = object().getComponent<engine::Animator>()) animator->setBool("walk", true);
}

// Worked out anew on each call, so a boarding student follows the door if the bus still moves.
engine::Vec3 StudentWalk::target() const {
    if (leg_ == Leg::Via) return via->position();
    return boarding_ ? busDoor() : destination->position();
}

void StudentWalk::update() {
    if (leg_ == Leg::None) return;
    // Tested before anything else, so it also ends a wait at the door for the student ahead. The
    // time runs from the student's own start: one sent at 0.8 s gets in at about 3.8 s at the
    // latest, just within the 4 s Pick_Drop waits.
    if (boarding_ && engine::world().time().gameTime - sentAt_ >= walkLimit) {
        const engine::Vec3 at = object().position();
        char text[160];
        std::snprintf(text, sizeof(text),
                      "': the bus door was not reached in %.1f s; gets in from (%.1f, %.1f)",
                      walkLimit, at.x, at.z);
        engine::log().warning("StudentWalk on '" + object().path() + text);
        getIn();
        return;
    }
    const engine::Vec3 to = target() - object().position();
    const float left = to.length();
    const float step = speed * engine::deltaTime();
    // At 1.8 m/s and 60 frames a second a step is 0.03 m, so reach (0.3 m) decides. In a 0.5 s
    // frame the step is 0.9 m and takes over, so the student can't overshoot the point and turn
    // back. Passing this test also means that `left` is above zero for the division below.
    if (left > std::max(reach, step)) {
        face(to);
        object().setPosition(object().position() + to * (step / left));
        return;
    }
    if (leg_ == Leg::Via) {
        object().setPosition(target());
        leg_ = Leg::End;
    } else if (boarding_) {
        // At the door: in when the student before it is in, and a turn later.
        const StudentWalk* ahead = ahead_.tryGet();
        const double now = engine::world().time().gameTime;
        // If the student ahead got in at 2.0 s, this one gets in from 2.4 s on, even when both
        // reached the door together.
        if (!ahead || (ahead->boarded_ && now >= ahead->boardedAt_ + kTurn)) getIn();
    } else {
        object().setPosition(target());
        // Arrived, and no KidsExit took it: it stays.
        leg_ = Leg::None;
        if (auto animator = object().getComponent<engine::Animator>())
            animator->setBool("walk", false);
    }
}

void StudentWalk::getIn() {
    leg_ = Leg::None;
    boarded_ = true;
    boardedAt_ = engine::world().time().gameTime;
    if (!seat.empty()) {
        const engine::Ref<engine::SceneObject> bus = playerBus();
        if (const engine::Ref<engine::SceneObject> shown = bus->findChild(seat))
            shown->setActive(true);
        else
            engine::log().warning("StudentWalk on '" + object().path() + "': no seat '" + seat +
                                  "' on '" + bus->path() + "'");
    }
    // Switched off and not destroyed, because the student behind still reads boarded_ and
    // boardedAt_ from this component.
    object().setActive(false);
}

void StudentWalk::face(engine::Vec3 direction) {
    // Straight up or down gives no heading, so the student keeps the one it has. The angle below
    // is 0 along +z and 90 degrees along +x.
    if (direction.x == 0 && direction.z == 0) return;
    const float yaw = std::atan2(direction.x, direction.z) / engine::kDegToRad;
    object().setRotation(engine::Quat::axisAngle({0, 1, 0}, yaw));
}

void StudentWalk::reflect(engine::TypeBuilder<StudentWalk>& t) {
    t.field("via", &StudentWalk::via).optional()
        .field("destination", &StudentWalk::destination).optional()
        .field("seat", &StudentWalk::seat)
        .field("speed", &StudentWalk::speed).range(0, 100)
        .field("walkLimit", &StudentWalk::walkLimit).range(0, 1000)
        .field("reach", &StudentWalk::reach).range(0, 100)
        .op("GetOn", &StudentWalk::GetOn)
        .op("GetOff", &StudentWalk::GetOff);
}
