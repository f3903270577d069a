#pragma once
// What a rigid body may not do: the flags of its `constraints`.

namespace engine {

// World axes along which a body may not move or about which it may not turn, combined with |.
// Scene files store them as this int, so the values stay as they are (bit 0 is unused).
enum Constraints : int {
    FreezeNone = 0,
    FreezePositionX = 1 << 1,
    FreezePositionY = 1 << 2,
    FreezePositionZ = 1 << 3,
    FreezeRotationX = 1 << 4,
    FreezeRotationY = 1 << 5,
    FreezeRotationZ = 1 << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};

}  // namespace engine
