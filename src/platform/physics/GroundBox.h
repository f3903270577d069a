#pragma once
// What a shape covers seen from above, for whatever plans on the ground (the street life, the
// autopilot, the objective zones): a rectangle along the world axes, and a box turned about the
// up axis with the heights of its bottom and top.

#include "platform/core/Math.h"

namespace engine {

class Collider;

struct GroundRect {
    float minX = 0, minZ = 0, maxX = 0, maxZ = 0;

    bool overlaps(const GroundRect& o) const {
        return minX < o.maxX && o.minX < maxX && minZ < o.maxZ && o.minZ < maxZ;
    }
    bool contains(float x, float z) const {
        return x >= minX && x <= maxX && z >= minZ && z <= maxZ;
    }
    // The rectangle round a box of half sizes (halfX, halfZ) turned by `yawDegrees` about up.
    static GroundRect around(Vec3 centre, float halfX, float halfZ, float yawDegrees);
};

struct GroundBox {
    Vec3 centre;
    float halfX = 0.5f, halfZ = 0.5f;  // along its own axes
    float yawDegrees = 0;              // about up, from +z towards +x (yawOf)
    float bottom = 0, top = 1;

    friend bool operator==(const GroundBox&, const GroundBox&) = default;

    // Whether the point (x, z) lies within the box grown by `margin` on every side.
    bool contains(float x, float z, float margin = 0) const;
    // The smallest rectangle along the world axes around it.
    GroundRect bounds() const;
};

// Whether two boxes overlap seen from above (their heights are not compared).
bool overlaps(const GroundBox& a, const GroundBox& b);

// A collider seen from above, as its object places, turns and scales it: a box collider by its
// size, a sphere by the square round it.
GroundBox groundBox(const Collider& c);

}  // namespace engine
