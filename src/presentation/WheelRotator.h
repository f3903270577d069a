#pragma once
// Spins a wheel: half a turn about its own z axis every frame. The step is per frame, not per
// second, so it goes on while the game stands (time scale 0).

#include "platform/core/Engine.h"

class WheelRotator : public engine::Component {
public:
    void update() override;

    static void reflect(engine::TypeBuilder<WheelRotator>& t);
};
