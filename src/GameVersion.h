#pragma once
// The game's version. A recorded run plays back only in the version that recorded it: raise this
// with every release, since any change of the game's code may move a bus differently.

namespace game {
inline constexpr const char* kVersion = "1.0.0";
}  // namespace game
