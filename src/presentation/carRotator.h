#pragma once
// Turns a car (a showroom turntable) about its own up axis at degreesPerSecond of game time.

#include "platform/core/Engine.h"
#include "platform/physics/Rigidbody.h"

class carRotator : public engine::Component {
public:
    engine::Ref<engine::Rigidbody> rb;  // the body on this object, taken at start
    float degreesPerSecond = 30;

    void started() override;
    void update() override;

    static void reflect(engine::TypeBuilder<carRotator>& t);
};
