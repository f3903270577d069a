#pragma once
// A marked spot on the route that reacts to any collider tagged "Auto". On entry it hides its
// parking marker and, just after, switches its two lists. A checkpoint zone (NoPoint false)
// switches on the next checkpoint and removes itself right after the entry; an action zone
// (NoPoint true) places or sets moving a person, or shows the level-complete banner, as its flags
// say, and is removed by the first of those sequences to finish.

#include "platform/core/Engine.h"
#include "platform/ui/ImageFader.h"

class Parking : public engine::Component {
public:
    engine::Ref<engine::SceneObject> nextCheckpoint;  // switched on by a checkpoint zone
    engine::Ref<engine::ImageFader> IF;               // the level-complete banner (finish)
    bool NoPoint = false;                             // true: action zone
    engine::CheckedArray<engine::Ref<engine::SceneObject>> EnableObjects;  // on, just after entry
    engine::CheckedArray<engine::Ref<engine::SceneObject>> DisableObject;  // then off
    engine::Ref<engine::SceneObject> parking;  // the zone's parking marker
    bool pickup = false;                       // the zone goes 1 s after entry
    bool drop = false;                         // the person is placed at 1 s, the zone goes at 2 s
    // The person that drop and cargodrop place; it carries a navigation agent and an animator
    // with the bool "tray".
    engine::Ref<engine::SceneObject> passenger;
    engine::Ref<engine::SceneObject> passengerPosition;  // where the person is placed
    bool finish = false;                                 // the banner's cycle; the zone goes at 8 s
    bool cargoload = false;  // the person sets off and the zone goes at 1 s
    bool cargodrop = false;  // the person is placed in the tray pose at 1 s, sets off at 2 s

    void triggerEntered(engine::Ref<engine::SceneObject> other) override;
    // Scheduled by name with no delay on entry, Enable first.
    void Enable();
    void Disable();  // a checkpoint zone removes itself here

    engine::Sequence pick_Drop();
    engine::Sequence Drop();
    engine::Sequence CargoLoad();
    engine::Sequence CargoDrop();
    engine::Sequence LevelComplete();

    static void reflect(engine::TypeBuilder<Parking>& t);
};
