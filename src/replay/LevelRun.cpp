/*
 * Reads a level's outcome from live state: its panels, the game clock, the saved balance and the
 * scene.
 */
#include "replay/LevelRun.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "GameKeys.h"
#include "platform/core/SceneHash.h"

namespace replay {

bool won(const GameManager& level) {
    return level.SuccessPanel->activeSelf() || level.SuccessPanel2->activeSelf();
}

Finish finishNow(std::uint32_t frame, double startTime) {
    // Rounded to the nearest millisecond: 83.4567 s gives 83457. The cap below keeps the cast to
    // int in range.
    const double ms = std::round((engine::world().time().gameTime - startTime) * 1000);
    return {frame, static_cast<int>(std::min<double>(ms, INT32_MAX)),
            engine::prefs().getInt(keys::kTotalMoney), engine::sceneHash(engine::world())};
}

}  // namespace replay
