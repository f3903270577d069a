#pragma once
// What the stops tell the player's bus as it happens, heard by whatever on the bus shows it (the
// door): every component of the player's bus that is a StopListener. Declared with the stops, so
// that a stop knows nothing of who listens.

#include <functional>

#include "platform/core/Engine.h"

class StopListener {
public:
    virtual ~StopListener() = default;
    // Children board, or get off, at this zone; the bus serves them until the zone is gone.
    virtual void childrenBoarding(engine::Ref<engine::SceneObject> stop) = 0;
    // A stop has exchanged the bus: this is the new one, standing at the stop.
    virtual void busExchanged() = 0;

    // Tells every listener of the player's bus; nothing happens without a bus or a listener.
    static void tellPlayerBus(const std::function<void(StopListener&)>& tell);
};
