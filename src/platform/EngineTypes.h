#pragma once
// Registers every component type of the engine layer by name.

namespace engine {
void registerEngineTypes();
}
