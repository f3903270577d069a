#pragma once
// Every key the game keeps in the preference store. The values are 32-bit integers; a key never
// written (or erased) reads 0. Bus ownership keys are scene content (the garage's PlayerKey list).

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

#include "platform/prefs/PrefStore.h"

namespace keys {
inline constexpr const char* kTotalMoney = "TotalMoney";      // coin balance
inline constexpr const char* kActivePlayer = "ActivePlayer";  // index of the chosen bus
inline constexpr const char* kLevel = "Level";                // level to play, counted from 1
inline constexpr const char* kSavedLevel = "SavedLevel";      // highest level finished, 0 = none
inline constexpr const char* kFreeMode = "FreeMode";  // 1: the garage was entered in free mode
inline constexpr const char* kTutorial = "Tutorial";  // written 0 by level selection, never read
inline constexpr const char* kLoading = "loading";    // written 1 by the splash, never read

// Adds `coins` to the stored balance and returns the new balance. Read from the store at the
// moment of the change, so that no other writer's coins are lost; the balance stops at the largest
// value the store holds.
inline int addToBalance(int coins) {
    const long long sum = static_cast<long long>(engine::prefs().getInt(kTotalMoney)) + coins;
    const int total = static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(),
                                                             std::numeric_limits<int>::max()));
    engine::prefs().setInt(kTotalMoney, total);
    return total;
}

// The best time of level 1..10, in milliseconds of game time from the level's start to the
// moment its end zone pays out (the final panel for level 10); only a faster finish replaces it.
// "BestTime1" .. "BestTime10"; absent: never finished.
inline constexpr std::string_view kBestTimePrefix = "BestTime";
inline std::string bestTimeKey(int level) {
    return std::string(kBestTimePrefix) + std::to_string(level);
}
// Whether the player has finished `level`: levels 1..9 through "SavedLevel", level 10 (which
// records no progress) through its best time.
inline bool finished(int level) {
    return level <= engine::prefs().getInt(kSavedLevel) ||
           engine::prefs().hasKey(bestTimeKey(level));
}

// The player's settings. They all start with kSettingsPrefix, which every reset keeps, and an
// absent key means the default, so the values are read through setting().
inline constexpr const char* kSettingsPrefix = "settings.";
inline constexpr const char* kMusicOn = "settings.musicOn";                    // 1 on, 0 off; on
inline constexpr const char* kMusicVolume = "settings.musicVolume";            // percent; 100
inline constexpr const char* kEffectsVolume = "settings.effectsVolume";        // percent; 100
inline constexpr const char* kSteerSensitivity = "settings.steerSensitivity";  // 50..200; 100
inline constexpr const char* kStreetLife = "settings.streetLife";  // 0 none, 1 light, 2 busy; 1
inline constexpr const char* kGhost = "settings.ghost";  // the best run's ghost: 1 on, 0 off; on
inline constexpr const char* kColourSafe = "settings.colourSafe";  // 1 the colour-safe palette; 0
// Whether the player has watched the cut scene on that object path to its hand-over once: 1;
// absent, never. Kept like the settings, so that no reset brings an unskippable scene back.
inline constexpr std::string_view kSeenPrefix = "settings.seen.";
inline std::string cutSceneSeenKey(const std::string& path) {
    return std::string(kSeenPrefix) + path;
}
// Kept by the engine's own components under these names: engine::kCameraViewKey
// ("settings.camera", the driving camera's view) and engine::kMiniMapZoomKey
// ("settings.minimapZoom").
inline int setting(const char* key, int fallback) {
    return engine::prefs().hasKey(key) ? engine::prefs().getInt(key) : fallback;
}

// How a key changed while the save file could not be read joins the file's value once it can
// (engine::PrefStore): the player keeps both. Every other key is the player's latest choice.
inline engine::PrefStore::Merge mergeRule(std::string_view key) {
    using Merge = engine::PrefStore::Merge;
    if (key == kTotalMoney) return Merge::Add;      // coins earned (or spent) meanwhile count
    if (key == kSavedLevel) return Merge::Highest;  // every level unlocked stays unlocked
    if (key.starts_with(kBestTimePrefix)) return Merge::Lowest;  // the better time
    if (key.starts_with(kSeenPrefix)) return Merge::Highest;     // a scene watched stays so
    return Merge::Latest;  // the chosen bus, the level to play, the settings; a bus bought is 1
}

// Erases the progress: coins, buses, levels, best times (the three reset buttons: level
// controller, level selection, main menu). The settings stay. After it the balance is 0, bus 0
// is chosen, "Level" and "SavedLevel" are 0.
inline void eraseAll() { engine::prefs().deleteAll(kSettingsPrefix); }
}  // namespace keys
