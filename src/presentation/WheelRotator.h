#pragma once
// Spins a wheel half a revolution about its own z axis every frame. The step is per frame, not
// per second, so it goes on at any frame rate and even while time is stopped.

#include "platform/core/Engine.h"

class WheelRotator : public engine::Component {
public:
    void update() override;

    static void reflect(engine::TypeBuilder<WheelRotator>& t);
};
