#pragma once
// The trigger zone a level's route leads to. A stop zone (destination false) exchanges the bus for
// another one behind the fade, shows the next instruction and switches on the next objective; a
// level-end zone (destination true) runs the level's closing sequence, which ends on the success
// panel (the final panel on level 10). On the fuel level the zone also refills the fuel gauge.

#include <string>

#include "platform/core/Engine.h"

class DestinationScript : public engine::Component {
public:
    bool destination = false;                   // true: level end; false: stop
    engine::Ref<engine::SceneObject> next;      // stop: the objective switched on at its end
    std::string statement;                      // stop: the instruction shown at its end
    engine::Ref<engine::SceneObject> destMesh;  // the zone's visible marker
    bool fuel = false;  // set by the level end of level 4: refill the gauge every frame
    // Level ends of levels 2, 3, 5, 6 and 10: switched off, then on, behind the dark screen; the
    // students among ArronObjects get off the bus instead, one after the other (StudentWalk).
    // Stop zones: element 0 of ArronObjects is the replacement bus.
    engine::CheckedArray<engine::Ref<engine::SceneObject>> ArroffObjects;
    engine::CheckedArray<engine::Ref<engine::SceneObject>> ArronObjects;

    void update() override;
    // Any collider brakes the bus; only the bus itself starts a sequence. A level-end zone runs
    // its closing sequence once, so a bus that drives out and back in before the zone is gone is
    // braked again but is not paid twice. A stop zone makes its stop once: once the bus has
    // driven in, later entries neither brake nor exchange it again, since nothing would release
    // the brake and the objective it opened may be gone.
    void triggerEntered(engine::Ref<engine::SceneObject> other) override;

    engine::Sequence controlDestination();
    engine::Sequence endLevel();

    static void reflect(engine::TypeBuilder<DestinationScript>& t);

private:
    void swapObjects();
    void closingStep(int kind);  // one step of the level's closing row (not a wait)
    bool levelEndStarted_ = false;
    bool stopStarted_ = false;
};
