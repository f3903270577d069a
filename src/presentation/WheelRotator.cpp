/*
 * Turns its object in update alone, keeping no state and reflecting nothing.
 */
#include "presentation/WheelRotator.h"

void WheelRotator::update() { object().rotate({0, 0, 1}, 180); }

void WheelRotator::reflect(engine::TypeBuilder<WheelRotator>&) {}
