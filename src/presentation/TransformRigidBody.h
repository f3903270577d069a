#pragma once
// Slides its object along a world axis, by setting its position every frame, at a speed that
// depends on the level being played: level 6 along +z at 1 unit per second, levels 7 to 9 along
// +x at 3, level 10 along +x at 2; other levels leave it where it is.

#include "platform/core/Engine.h"
#include "platform/physics/Rigidbody.h"

class TransformRigidBody : public engine::Component {
public:
    engine::Ref<engine::Rigidbody> rb;  // the body on this object, taken at start

    void started() override;
    void update() override;

    static void reflect(engine::TypeBuilder<TransformRigidBody>& t);

private:
    void shift(engine::Vec3 offset);
};
