/*
 * Puts the component types behind the stops, checkpoints and student walks into the engine's
 * registry, each under a string equal to its class name.
 */
#include "GameTypes.h"
#include "objectives/CheckPointScript.h"
#include "objectives/DestinationScript.h"
#include "objectives/Parking.h"
#include "objectives/Passenger.h"
#include "objectives/Pick_Drop.h"
#include "objectives/StudentWalk.h"
#include "platform/core/Engine.h"

void registerObjectivesTypes() {
    engine::Registry& r = engine::registry();
    r.add<DestinationScript>("DestinationScript");
    r.add<CheckPointScript>("CheckPointScript");
    r.add<Pick_Drop>("Pick_Drop");
    r.add<Passenger>("Passenger");
    r.add<Parking>("Parking");
    r.add<StudentWalk>("StudentWalk");
}
