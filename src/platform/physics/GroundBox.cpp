/*
 * Reduces colliders to upright boxes turned only about the vertical axis and answers ground-plane
 * questions about them in world x and z. groundBox takes the footprint and height span from a
 * collider; the containment, bounds and overlap tests then use the footprint alone, so boxes at
 * different heights can still overlap.
 */
#include "platform/physics/GroundBox.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/Collider.h"

namespace engine {

GroundRect GroundRect::around(Vec3 centre, float halfX, float halfZ, float yawDegrees) {
    return GroundBox{centre, halfX, halfZ, yawDegrees}.bounds();
}

// Turns the offset from the centre back into the box's own axes, so the edges become plain limits,
// inclusive and widened by margin. At yaw 90 an offset of (2, 0) becomes lx 0, lz 2, which is
// tested against halfZ.
bool GroundBox::contains(float x, float z, float margin) const {
    const float c = std::cos(yawDegrees * kDegToRad);
    const float s = std::sin(yawDegrees * kDegToRad);
    const float dx = x - centre.x, dz = z - centre.z;
    const float lx = dx * c - dz * s;
    const float lz = dx * s + dz * c;
    return std::fabs(lx) <= halfX + margin && std::fabs(lz) <= halfZ + margin;
}

GroundRect GroundBox::bounds() const {
    const float c = std::fabs(std::cos(yawDegrees * kDegToRad));
    const float s = std::fabs(std::sin(yawDegrees * kDegToRad));
    // Absolute sine and cosine give the furthest corner at any yaw: half sizes 1 and 3 at yaw 90
    // give ex 3, ez 1.
    const float ex = c * halfX + s * halfZ;
    const float ez = s * halfX + c * halfZ;
    return {centre.x - ex, centre.z - ez, centre.x + ex, centre.z + ez};
}

bool overlaps(const GroundBox& a, const GroundBox& b) {
    struct Axes {
        float xx, xz, zx, zz;  // the box's own x and z axes in world (x, z)
    };
    auto axesOf = [](const GroundBox& f) {
        const float c = std::cos(f.yawDegrees * kDegToRad);
        const float s = std::sin(f.yawDegrees * kDegToRad);
        return Axes{c, -s, s, c};
    };
    const Axes pa = axesOf(a), pb = axesOf(b);
    const float dx = b.centre.x - a.centre.x, dz = b.centre.z - a.centre.z;
    auto reach = [](const GroundBox& f, const Axes& p, float nx, float nz) {
        return f.halfX * std::fabs(p.xx * nx + p.xz * nz) +
               f.halfZ * std::fabs(p.zx * nx + p.zz * nz);
    };
    const float axes[4][2] = {{pa.xx, pa.xz}, {pa.zx, pa.zz}, {pb.xx, pb.xz}, {pb.zx, pb.zz}};
    // Two rectangles are apart only if a gap shows along one of their four edge directions, so one
    // gap settles it; touching edges count as overlap.
    for (const auto& n : axes) {
        if (std::fabs(dx * n[0] + dz * n[1]) > reach(a, pa, n[0], n[1]) + reach(b, pb, n[0], n[1]))
            return false;
    }
    return true;
}

GroundBox groundBox(const Collider& c) {
    const SceneObject& o = c.object();
    const Vec3 scale = o.worldScale();
    GroundBox f;
    f.centre = o.position() + o.rotation() * Vec3{c.center.x * scale.x, c.center.y * scale.y,
                                                  c.center.z * scale.z};
    f.yawDegrees = yawOf(o.forward());
    float halfY = 0.5f;
    if (const auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        // A mirrored object has negative scale; without fabs its half sizes would be negative and
        // contain nothing.
        f.halfX = std::fabs(box->size.x * scale.x) * 0.5f;
        halfY = std::fabs(box->size.y * scale.y) * 0.5f;
        f.halfZ = std::fabs(box->size.z * scale.z) * 0.5f;
    } else if (const auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
        // The largest axis scale keeps the sphere round: radius 0.5 at scale (1, 2, 3) gives 1.5.
        // Its footprint is the enclosing square.
        const float r = std::fabs(sphere->radius) *
                        std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
        f.halfX = f.halfZ = halfY = r;
    }
    f.bottom = f.centre.y - halfY;
    f.top = f.centre.y + halfY;
    return f;
}

}  // namespace engine
