#pragma once
// Pausing a level from outside the game, as its pause button would: when the window loses focus
// (the player switched away) or the player presses the pause key. Found through the registry by
// name, so that the client needs none of the level's headers.

namespace client {

// Calls "pauseGame" on the level controller ("GameManager") when a level is being driven: the
// controller is active, its "PausePanel" is not open, and the driving controls are shown (so
// not during a cut scene, the instruction panel or a result panel, which the pause would break).
// Returns whether it paused.
bool pauseRunningLevel();

// The pause key: pauses a level being driven, and resumes a paused one ("resumeGame", as the
// panel's Resume button). Returns whether it did either.
bool togglePause();

}  // namespace client
