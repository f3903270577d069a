#pragma once
// Level progress, on the level controller's object: records a finished level.

#include <string>

#include "platform/core/Engine.h"

class CLProgress : public engine::Component {
public:
    // Writes currentLevel + 1 under `key`, then raises "SavedLevel" to the value read back from
    // `key` when that is greater. The level controller passes "Level" and the level number - 1,
    // so "Level" keeps its value and "SavedLevel" never goes down on a replay.
    void UpdateLevel(const std::string& key, int currentLevel);

    static void reflect(engine::TypeBuilder<CLProgress>& t);
};
