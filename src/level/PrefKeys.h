#pragma once
// Every key the game keeps in the preference store. The values are 32-bit integers; a key never
// written (or erased) reads 0. Bus ownership keys are scene content (the garage's PlayerKey list).

#include "platform/prefs/PrefStore.h"

namespace keys {
inline constexpr const char* kTotalMoney = "TotalMoney";      // coin balance
inline constexpr const char* kActivePlayer = "ActivePlayer";  // index of the chosen bus
inline constexpr const char* kLevel = "Level";                // level to play, counted from 1
inline constexpr const char* kSavedLevel = "SavedLevel";      // highest level finished, 0 = none
inline constexpr const char* kFreeMode = "FreeMode";  // 1: the garage was entered in free mode
inline constexpr const char* kTutorial = "Tutorial";  // written 0 by level selection, never read
inline constexpr const char* kLoading = "loading";    // written 1 by the splash, never read

// Erases every key: the three reset buttons (level controller, level selection, main menu). After
// it the balance is 0, bus 0 is chosen, "Level" and "SavedLevel" are 0.
inline void eraseAll() { engine::prefs().deleteAll(); }
}  // namespace keys
