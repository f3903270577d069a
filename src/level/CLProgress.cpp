#include "level/CLProgress.h"

#include "level/PrefKeys.h"

void CLProgress::reflect(engine::TypeBuilder<CLProgress>&) {}

void CLProgress::UpdateLevel(const std::string& key, int currentLevel) {
    engine::PrefStore& store = engine::prefs();
    store.setInt(key, currentLevel + 1);
    const int finished = store.getInt(key);
    if (finished > store.getInt(keys::kSavedLevel)) store.setInt(keys::kSavedLevel, finished);
}
