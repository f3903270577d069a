#pragma once
// A stop where students get on or off the bus, behind the fade. When the bus drives in, the
// driving controls go, the screen darkens, the students set off one after the other (StudentWalk:
// at a pick-up they walk to the bus's door and get in, at a drop-off they step out of it and
// walk home), the two object lists are switched, the screen clears and, 4 seconds later, the
// zone removes itself. Showing the controls again and releasing the bus are left to the objects
// the zone switches on.

#include "platform/core/Engine.h"

class Pick_Drop : public engine::Component {
public:
    engine::CheckedArray<engine::Ref<engine::SceneObject>> onObjects;   // switched on, in order
    engine::CheckedArray<engine::Ref<engine::SceneObject>> offObjects;  // then switched off
    engine::CheckedArray<engine::Ref<engine::SceneObject>> Passengers;  // the students of the stop
    bool pick = false;  // pick-up: the students standing at the stop get on
    bool drop = false;  // drop-off: the students on board get off
    // Positions in the lists. Only i is set back when a boarding starts, so the lists and the
    // drop-off students are walked once over all the boardings of a zone.
    int i = 0;  // Passengers, pick-up
    int j = 0;  // onObjects
    int k = 0;  // offObjects
    int l = 0;  // Passengers, drop-off

    void triggerEntered(engine::Ref<engine::SceneObject> other) override;

    // A zone with both flags runs the pick-up, then the drop-off with its own fade, and only
    // then removes itself, so the screen is never left dark. A zone with neither flag hides the
    // controls and stays.
    engine::Sequence controlPickUp();

    static void reflect(engine::TypeBuilder<Pick_Drop>& t);

private:
    void switchLists();
};
