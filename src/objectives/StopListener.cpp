#include "objectives/StopListener.h"

#include <vector>

#include "platform/vehicle/VehicleController.h"

void StopListener::tellPlayerBus(const std::function<void(StopListener&)>& tell) {
    const engine::Ref<engine::VehicleController> bus = engine::VehicleController::player();
    if (!bus) return;
    // A copy: a listener may add components to the bus as it hears.
    const std::vector<engine::Ref<engine::Component>> parts = bus->object().components();
    for (const engine::Ref<engine::Component>& c : parts)
        if (auto* listener = dynamic_cast<StopListener*>(c.tryGet())) tell(*listener);
}
