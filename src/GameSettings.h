#pragma once
// The player's settings, read and changed here alone: stored under the "settings." keys of
// GameKeys.h (which no reset erases), each read within its limits and with its default, and
// applied to the sound at once, and again when the game starts. Every folder of the game reads
// them here (the main menu, the town, the driver); the engine keeps its own two (the driving
// camera's view, the minimap's zoom) behind DrivingCamera::view() and MiniMap::zoom().

namespace settings {

inline constexpr int kVolumeStep = 10;  // percent per press of - or +
inline constexpr int kMinSteer = 50, kMaxSteer = 200, kSteerStep = 10;
// The town's cars and walkers: none, light or busy.
inline constexpr int kNoStreetLife = 0, kLightStreetLife = 1, kBusyStreetLife = 2;

bool musicOn();
int musicVolume();       // percent, 0..100
int effectsVolume();     // percent, 0..100
int steerSensitivity();  // percent, kMinSteer..kMaxSteer
int streetLife();        // kNoStreetLife..kBusyStreetLife
bool ghostOn();          // the best run's ghost drives beside the player
bool colourSafe();       // the game scene's marks in colours told apart by every eye
// What the settings panel shows for a density: "None", "Light", "Busy".
const char* streetLifeName(int density);

// Each keeps the value within its limits, stores it and applies it.
void setMusicOn(bool on);  // stored only: the menu switches the music object's source
void setMusicVolume(int percent);
void setEffectsVolume(int percent);
void setSteerSensitivity(int percent);  // the desktop input reads it at every steer
void setStreetLife(int density);        // the game scene reads it when it loads
void setGhostOn(bool on);               // read when a level starts
void setColourSafe(bool on);            // read when the game scene is made

// The stored volumes, to the audio (the game's start and after a change).
void applyVolumes();

}  // namespace settings
