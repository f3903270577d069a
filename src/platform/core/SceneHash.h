#pragma once
// A hash of the whole scene: every object of the loaded scene, depth first in scene order, with
// its active flag, position and rotation, bit for bit (FNV-1a over their bytes). Two runs that
// moved everything alike end with the same hash; a run played again from its recording must too.
// The objects kept across loads (the ad manager, the music) are left out: they belong to no
// scene, and whether they came from an earlier scene depends on how the game got here. So are
// objects tagged kDisplayOnlyTag, with all beneath them: what only shows the player something
// and takes no part in play (a ghost of an earlier run), which a replay of this run lacks.

#include <cstdint>

namespace engine {

class World;

inline constexpr const char* kDisplayOnlyTag = "DisplayOnly";

std::uint64_t sceneHash(const World& world);

}  // namespace engine
