#pragma once
// Turns a car (a showroom turntable) about its own up axis at 30 degrees per second of game time.

#include "platform/core/Engine.h"
#include "platform/physics/Rigidbody.h"

class carRotator : public engine::Component {
public:
    engine::Ref<engine::Rigidbody> rb;  // the body on this object, taken at start

    void started() override;
    void update() override;

    static void reflect(engine::TypeBuilder<carRotator>& t);
};
