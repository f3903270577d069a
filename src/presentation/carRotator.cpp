/*
 * Turns the object of the body found at start, scaled by frame time.
 */
#include "presentation/carRotator.h"

using namespace engine;

void carRotator::reflect(TypeBuilder<carRotator>& t) { t.field("rb", &carRotator::rb).optional(); }

void carRotator::started() { rb = object().getComponent<Rigidbody>(); }

void carRotator::update() { rb->object().rotate({0, 1, 0}, deltaTime() * 30.0f); }
