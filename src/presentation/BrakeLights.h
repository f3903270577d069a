#pragma once
// Lights the bus's brake lights (an object of bright lamps over the tail lights) while the player
// brakes it, forward or backing up, and puts them out otherwise. It sits on the bus beside its
// VehicleController.

#include "platform/core/Engine.h"

class BrakeLights : public engine::Component {
public:
    engine::Ref<engine::SceneObject> lamps;  // on while braking
    float threshold = 0.1f;                  // brake input from which they light

    void update() override;
    void deactivated() override;  // out with the bus

    static void reflect(engine::TypeBuilder<BrakeLights>& t);
};
