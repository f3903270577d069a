#pragma once
// Where walking students vanish: any object tagged "Passenger" that enters is deactivated.

#include "platform/core/Engine.h"

class Passenger : public engine::Component {
public:
    void triggerEntered(engine::Ref<engine::SceneObject> other) override;

    static void reflect(engine::TypeBuilder<Passenger>& t);
};
