/*
 * Adds six types to the engine's registry in one call, each under a string key that is the same as
 * its class name.
 */
#include "GameTypes.h"
#include "platform/core/Engine.h"
#include "town/Pedestrian.h"
#include "town/StreetCar.h"
#include "town/StreetGrid.h"
#include "town/StreetLife.h"
#include "town/TrafficLights.h"

void registerTownTypes() {
    engine::Registry& r = engine::registry();
    r.add<StreetGrid>("StreetGrid");
    r.add<StreetLife>("StreetLife");
    r.add<StreetCar>("StreetCar");
    r.add<Pedestrian>("Pedestrian");
    r.add<TrafficLights>("TrafficLights");
    r.add<Props>("Props");
}
