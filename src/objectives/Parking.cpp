/*
 * Reacts to a collider tagged "Auto" by hiding the marker, scheduling the two list switches and
 * starting one sequence for each flag that is set. The flags are tested one by one, so several
 * sequences can run side by side. Drop and CargoDrop place the person and then hand over to
 * pick_Drop and CargoLoad, whose own wait supplies the further second before the zone goes. The
 * strings passed to invoke and startSequence have to match the names given in reflect.
 */
#include "objectives/Parking.h"

#include "platform/anim/Animator.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/render/MeshRenderer.h"

namespace {
constexpr double kActionDelay = 1.0;
}  // namespace

void Parking::triggerEntered(engine::Ref<engine::SceneObject> other) {
    if (!other->compareTag("Auto")) return;
    parking->setActive(false);
    invoke("Enable", 0);
    invoke("Disable", 0);
    // A zone with NoPoint false needs nextCheckpoint set, although reflect lets the field stay
    // empty.
    if (!NoPoint) nextCheckpoint->setActive(true);
    if (pickup) startSequence("pick_Drop");
    if (drop) startSequence("Drop");
    if (finish) {
        engine::world().invoke(IF, "Start", 0);
        startSequence("LevelComplete");
    }
    if (cargoload) startSequence("CargoLoad");
    if (cargodrop) startSequence("CargoDrop");
}

void Parking::Enable() {
    for (const engine::Ref<engine::SceneObject>& o : EnableObjects) o->setActive(true);
}

void Parking::Disable() {
    for (const engine::Ref<engine::SceneObject>& o : DisableObject) o->setActive(false);
    if (!NoPoint) engine::destroy(objectRef());
}

engine::Sequence Parking::pick_Drop() {
    co_await engine::seconds(kActionDelay);
    engine::destroy(objectRef());
}

engine::Sequence Parking::Drop() {
    co_await engine::seconds(kActionDelay);
    passenger->setActive(true);
    passenger->setPosition(passengerPosition->position());
    startSequence("pick_Drop");
}

engine::Sequence Parking::CargoLoad() {
    co_await engine::seconds(kActionDelay);
    // After CargoDrop this runs a second after the person was placed, so the position is set
    // before the agent starts to move it.
    passenger->component<engine::NavMeshAgent>().setEnabled(true);
    engine::destroy(objectRef());
}

engine::Sequence Parking::CargoDrop() {
    co_await engine::seconds(kActionDelay);
    passenger->setActive(true);
    passenger->component<engine::Animator>().setBool("tray", true);
    passenger->setPosition(passengerPosition->position());
    startSequence("CargoLoad");
}

engine::Sequence Parking::LevelComplete() {
    // Only the mesh goes at once. The object has to stay until the waits below, 2 + 3 + 3 = 8 s,
    // are over, because this sequence belongs to it.
    object().component<engine::MeshRenderer>().setEnabled(false);
    // The banner's cycle (about 6 s) plays out before the zone goes.
    co_await engine::seconds(2);
    co_await engine::seconds(3);
    co_await engine::seconds(3);
    engine::destroy(objectRef());
}

void Parking::reflect(engine::TypeBuilder<Parking>& t) {
    t.field("nextCheckpoint", &Parking::nextCheckpoint).optional()
        .field("IF", &Parking::IF).optional()
        .field("NoPoint", &Parking::NoPoint)
        .field("EnableObjects", &Parking::EnableObjects)
        .field("DisableObject", &Parking::DisableObject)
        .field("parking", &Parking::parking)
        .field("pickup", &Parking::pickup)
        .field("drop", &Parking::drop)
        .field("passenger", &Parking::passenger).optional()
        .field("passengerPosition", &Parking::passengerPosition).optional()
        .field("finish", &Parking::finish)
        .field("cargoload", &Parking::cargoload)
        .field("cargodrop", &Parking::cargodrop)
        .op("Enable", &Parking::Enable)
        .op("Disable", &Parking::Disable)
        .sequence("pick_Drop", &Parking::pick_Drop)
        .sequence("Drop", &Parking::Drop)
        .sequence("CargoLoad", &Parking::CargoLoad)
        .sequence("CargoDrop", &Parking::CargoDrop)
        .sequence("LevelComplete", &Parking::LevelComplete);
}
