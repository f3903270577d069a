/*
 * Switches entering objects tagged "Passenger" off without destroying them.
 */
#include "objectives/Passenger.h"

void Passenger::triggerEntered(engine::Ref<engine::SceneObject> other) {
    if (other->compareTag("Passenger")) other->setActive(false);
}

void Passenger::reflect(engine::TypeBuilder<Passenger>&) {}
