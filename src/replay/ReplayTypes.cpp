/*
 * Registers the three replay components with the engine's type registry, each under its own class
 * name.
 */
#include "GameTypes.h"
#include "platform/core/Engine.h"
#include "replay/BestRuns.h"
#include "replay/GhostRace.h"
#include "replay/ReplayWatch.h"

void registerReplayTypes() {
    engine::registry().add<GhostRace>("GhostRace");
    engine::registry().add<ReplayWatch>("ReplayWatch");
    engine::registry().add<BestRuns>("BestRuns");
}
