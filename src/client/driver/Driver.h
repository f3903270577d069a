#pragma once
// The schoolbus executable: reads the options, starts the game at its first scene and plays it,
// either from a script or on its own until --max-seconds of real time have passed or the game
// quits. The exit status is 0 when the run ends well, 1 at a failed script check, 2 for bad
// options, a bad script line or a first scene that cannot be loaded.

namespace client {
int runDriver(int argc, char** argv);
}  // namespace client
