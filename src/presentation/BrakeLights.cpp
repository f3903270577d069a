/*
 * Compares the wanted lamp state with the actual one on each update, so setActive runs only on a
 * change. A time scale of 0 counts as not braking.
 */
#include "presentation/BrakeLights.h"

#include "platform/input/Input.h"
#include "platform/vehicle/VehicleController.h"

void BrakeLights::update() {
    const bool on = object().component<engine::VehicleController>().driven() &&
                    engine::world().timeScale() != 0 &&
                    engine::input().driving().brake >= threshold;
    if (lamps->activeSelf() != on) lamps->setActive(on);
}

void BrakeLights::deactivated() {
    // An empty lamps reference is skipped here.
    if (lamps && lamps->activeSelf()) lamps->setActive(false);
}

void BrakeLights::reflect(engine::TypeBuilder<BrakeLights>& t) {
    t.field("lamps", &BrakeLights::lamps).field("threshold", &BrakeLights::threshold).range(0, 1);
}
