#pragma once
// The one list of every component type of the engine and the game, registered by name for scene
// files, buttons, scheduled calls and the script driver.

namespace game {
void registerAllTypes();
}
