#include "GameTypes.h"
#include "platform/core/Engine.h"
#include "replay/GhostRace.h"

void registerReplayTypes() { engine::registry().add<GhostRace>("GhostRace"); }
