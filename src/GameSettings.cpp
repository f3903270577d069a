/*
 * Turns stored preferences into bools and bounded ints, asking keys::setting on each read and
 * keeping no copy here. Setters for numbers clamp before they store. The volume setters then call
 * applyVolumes, which pushes both groups to the audio.
 */
#include "GameSettings.h"

#include <algorithm>

#include "GameKeys.h"
#include "platform/audio/Mixer.h"

namespace settings {

namespace {
// Clamps on reading too, so a stored 140 comes out as 100 and -5 as 0.
int percent(const char* key) { return std::clamp(keys::setting(key, 100), 0, 100); }
void store(const char* key, int value) { engine::prefs().setInt(key, value); }
}  // namespace

bool musicOn() { return keys::setting(keys::kMusicOn, 1) != 0; }
int musicVolume() { return percent(keys::kMusicVolume); }
int effectsVolume() { return percent(keys::kEffectsVolume); }
int steerSensitivity() {
    return std::clamp(keys::setting(keys::kSteerSensitivity, 100), kMinSteer, kMaxSteer);
}

bool ghostOn() { return keys::setting(keys::kGhost, 1) != 0; }
bool colourSafe() { return keys::setting(keys::kColourSafe, 0) != 0; }

int streetLife() {
    return std::clamp(keys::setting(keys::kStreetLife, kLightStreetLife), kNoStreetLife,
                      kBusyStreetLife);
}

// Accepts any int: 0 or less gives "None", 1 "Light", and everything else, even 7, "Busy".
const char* streetLifeName(int density) {
    return density <= kNoStreetLife ? "None" : density == kLightStreetLife ? "Light" : "Busy";
}

void setMusicOn(bool on) { store(keys::kMusicOn, on ? 1 : 0); }

void setMusicVolume(int value) {
    store(keys::kMusicVolume, std::clamp(value, 0, 100));
    // Must come after the store, since applyVolumes takes no value and reads the setting back.
    applyVolumes();
}

void setEffectsVolume(int value) {
    store(keys::kEffectsVolume, std::clamp(value, 0, 100));
    applyVolumes();
}

void setSteerSensitivity(int value) {
    store(keys::kSteerSensitivity, std::clamp(value, kMinSteer, kMaxSteer));
}

void setStreetLife(int density) {
    store(keys::kStreetLife, std::clamp(density, kNoStreetLife, kBusyStreetLife));
}

void setGhostOn(bool on) { store(keys::kGhost, on ? 1 : 0); }
void setColourSafe(bool on) { store(keys::kColourSafe, on ? 1 : 0); }

void applyVolumes() {
    // The float divisor keeps the fraction: 70 becomes 0.7, where integer division would give 0.
    engine::audio().setGroupVolume(engine::SoundGroup::Music, musicVolume() / 100.0f);
    engine::audio().setGroupVolume(engine::SoundGroup::Effects, effectsVolume() / 100.0f);
}

}  // namespace settings
