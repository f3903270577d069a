#pragma once
// The player's settings, as the main menu shows and changes them: stored under the "settings."
// keys (which no reset erases) and applied to the sound at once, and again when the game starts.

namespace settings {

inline constexpr int kVolumeStep = 10;  // percent per press of - or +
inline constexpr int kMinSteer = 50, kMaxSteer = 200, kSteerStep = 10;

bool musicOn();
int musicVolume();       // percent, 0..100
int effectsVolume();     // percent, 0..100
int steerSensitivity();  // percent, kMinSteer..kMaxSteer

// Each keeps the value within its limits, stores it and applies it.
void setMusicOn(bool on);  // stored only: the menu switches the music object's source
void setMusicVolume(int percent);
void setEffectsVolume(int percent);
void setSteerSensitivity(int percent);  // the desktop input reads it at every steer

// The stored volumes, to the audio (the game's start and after a change).
void applyVolumes();

}  // namespace settings
