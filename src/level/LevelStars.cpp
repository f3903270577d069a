#include "level/LevelStars.h"

#include <algorithm>
#include <cmath>

#include "GameKeys.h"
#include "platform/prefs/PrefStore.h"

namespace stars {

int parMs(int level) {
    for (const LevelPar& row : kPars)
        if (row.level == level) return row.parSeconds * 1000;
    return 0;
}

int limitMs(int level, int count) {
    const int par = parMs(level);
    return count >= kMost ? par : static_cast<int>(std::lround(par * kTwoStarsFactor));
}

int forTime(int level, int ms) {
    if (parMs(level) == 0) return 0;
    if (ms <= limitMs(level, kMost)) return kMost;
    if (ms <= limitMs(level, 2)) return 2;
    return 1;
}

int best(int level) {
    const std::string key = keys::bestTimeKey(level);
    if (parMs(level) == 0 || !keys::finished(level)) return 0;
    // Finished with no time kept (before times were kept, or a time of 0 or less, which is none a
    // level takes): the star for finishing.
    const int ms = engine::prefs().getInt(key);
    return engine::prefs().hasKey(key) && ms > 0 ? forTime(level, ms) : 1;
}

std::string text(int count) {
    std::string out;
    for (int i = 0; i < kMost; ++i) out += i < count ? "\u2605" : "\u2606";
    return out;
}

std::string timeText(int ms) {
    const long long tenths = (static_cast<long long>(std::max(ms, 0)) + 50) / 100;
    const long long seconds = tenths / 10 % 60;
    return std::to_string(tenths / 600) + ":" + (seconds < 10 ? "0" : "") +
           std::to_string(seconds) + "." + std::to_string(tenths % 10);
}

}  // namespace stars
