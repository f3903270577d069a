#pragma once
// A student's walk between a stop and the player's bus. Sent on board (GetOn), the student walks
// from where it stands, through its waypoint if it has one, to the door of the bus, wherever the
// bus came to rest, and gets in there, after the student sent before it: it leaves the scene
// and the bus's seat it names shows through the windows. Sent off (GetOff), it appears at the door,
// steps out and walks through its waypoint to its destination, where a KidsExit takes it, or where
// it stays when there is none.
//
// Students walk straight from point to point: a stop's shelter, the school's gate and a house's
// front path all open onto the kerb, and the bus's door stands in the road, off the pavements the
// navigation mesh is made of. A student that has not reached the door walkLimit seconds after it
// was sent gets in where it is, so that a bus stopped badly never waits for its children.

#include <string>

#include "platform/core/Engine.h"

class StudentWalk : public engine::Component {
public:
    engine::Ref<engine::SceneObject> via;          // optional: passed on the way, both ways
    engine::Ref<engine::SceneObject> destination;  // optional: where a student sent off goes
    std::string seat;    // the bus's child shown as this student gets in ("" for none)
    float speed = 1.8f;  // m/s: a child hurrying to the bus, or home
    // s from GetOn: the third child of a stop, sent last, is then aboard before the stop closes
    // the door.
    float walkLimit = 3.0f;
    float reach = 0.3f;  // how close to a point counts as there (m)

    // Send the students of a stop on their way, the one of `turn` that many turns after the
    // first, so that the children get in and out one after the other; one getting on waits at
    // the door until `ahead` (sent before it) is in.
    static void sendOn(engine::Ref<engine::SceneObject> student, int turn,
                       engine::Ref<engine::SceneObject> ahead);
    static void sendOff(engine::Ref<engine::SceneObject> student, int turn);
    static constexpr double kTurn = 0.4;  // s between two students

    void GetOn();
    void GetOff();  // also switches the student's object on

    bool walking() const { return leg_ != Leg::None; }
    bool boarded() const { return boarded_; }

    // The door of the player's bus: its child "Door", or where that door stands on a bus without
    // one.
    static engine::Vec3 busDoor();

    void update() override;

    static void reflect(engine::TypeBuilder<StudentWalk>& t);

private:
    enum class Leg { None, Via, End };
    engine::Vec3 target() const;
    void setOff(bool boarding);
    void getIn();
    void face(engine::Vec3 direction);

    Leg leg_ = Leg::None;
    bool boarding_ = false;
    bool boarded_ = false;
    double sentAt_ = 0;
    double boardedAt_ = 0;
    engine::Ref<StudentWalk> ahead_;
};
