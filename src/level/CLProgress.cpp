#include "level/CLProgress.h"

#include <limits>

#include "GameKeys.h"

void CLProgress::reflect(engine::TypeBuilder<CLProgress>&) {}

void CLProgress::UpdateLevel(const std::string& key, int currentLevel) {
    engine::PrefStore& store = engine::prefs();
    // The largest level stays where it is rather than wrapping to the smallest.
    store.setInt(key,
                 currentLevel < std::numeric_limits<int>::max() ? currentLevel + 1 : currentLevel);
    const int finished = store.getInt(key);
    if (finished > store.getInt(keys::kSavedLevel)) store.setInt(keys::kSavedLevel, finished);
}
