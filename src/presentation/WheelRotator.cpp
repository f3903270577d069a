#include "presentation/WheelRotator.h"

using namespace engine;

void WheelRotator::reflect(TypeBuilder<WheelRotator>&) {}

void WheelRotator::update() { object().rotate({0, 0, 1}, 180); }
