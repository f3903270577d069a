#pragma once
// A checkpoint of a level's route. When the bus drives through, it switches on the next objective
// of the chain, hides its marker and counts down the level's checkpoint counter; a stopping point
// (increaseDrag) also brakes the bus at once and freezes it a second later.

#include "platform/core/Engine.h"
#include "platform/physics/Rigidbody.h"

class CheckPointScript : public engine::Component {
public:
    engine::Ref<engine::SceneObject> next;  // the next objective of the chain
    engine::Ref<engine::SceneObject> mesh;  // the checkpoint's visible marker
    bool increaseDrag = false;              // a stopping point
    // The body of the bus in use when this checkpoint started. A stop that exchanges the bus
    // later does not update it, so a stopping point then brakes and freezes the old bus.
    engine::Ref<engine::Rigidbody> rb;

    void started() override;
    // Any collider hides the minimap icon; only the bus passes the checkpoint, once per entry.
    void triggerEntered(engine::Ref<engine::SceneObject> other) override;
    // Freezes rb; scheduled by name a second after a stopping point is passed.
    void Kinem();

    static void reflect(engine::TypeBuilder<CheckPointScript>& t);
};
