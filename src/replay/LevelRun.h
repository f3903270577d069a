#pragma once
// What the recorder and the player both read off a level being played.

#include <cstdint>

#include "level/GameManager.h"
#include "replay/ReplayFile.h"

namespace replay {

// The level has been won: its success panel (the final panel after level 10) is up.
bool won(const GameManager& level);
// The finish of a run whose `frame`-th frame has just won the level that started at game time
// `startTime`: its time as the best time counts it, the balance, the whole-scene hash.
Finish finishNow(std::uint32_t frame, double startTime);

}  // namespace replay
