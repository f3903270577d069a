/*
 * Knocks over pieces of street furniture that the player's bus runs into and stands them up again.
 * setGround() lays out a grid, add() files each piece under the cell of its foot, and update()
 * searches the cells around the bus for standing pieces to knock. Those go on the moving_ list,
 * which update() steps through falling, lying and rising until they stand again. Cells and list
 * hold indices into pieces_, which stay valid because pieces are only ever appended.
 */
#include "town/Props.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/Collider.h"
#include "platform/physics/GroundBox.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/VehicleController.h"

using namespace engine;

void Props::reflect(TypeBuilder<Props>& t) {
    t.field("downTime", &Props::downTime)
        .range(0, 3600)
        .field("fallTime", &Props::fallTime)
        .positive(60)
        .field("hitSpeed", &Props::hitSpeed)
        .range(0, 100);
}

// Call it before add(): it empties the cells, and pieces filed earlier would no longer be found by
// the bus.
void Props::setGround(Vec3 southWest, float cell, int across, int deep) {
    southWest_ = southWest;
    cell_ = cell;
    across_ = across;
    deep_ = deep;
    cells_.assign(static_cast<std::size_t>(std::max(0, across * deep)), {});
}

int Props::cellOf(Vec3 p) const {
    // floor, not a plain cast, which would round -0.5 up to 0 and take a point just outside the
    // grid for one in its first cell.
    const int x = static_cast<int>(std::floor((p.x - southWest_.x) / cell_));
    const int z = static_cast<int>(std::floor((p.z - southWest_.z) / cell_));
    return x >= 0 && z >= 0 && x < across_ && z < deep_ ? z * across_ + x : -1;
}

// The shapes must be standing when added, since their present offsets become the rest pose. They
// should share one object: the foot is turned into local terms by the first shape's object alone.
// A piece off the grid or without shapes is dropped.
void Props::add(std::vector<Ref<MeshRenderer>> shapes, Vec3 foot, float radius) {
    const int c = cellOf(foot);
    if (c < 0 || shapes.empty()) return;
    Piece p;
    for (const Ref<MeshRenderer>& s : shapes) p.rest.push_back(s->offset);
    p.local = foot - shapes.front()->object().position();
    p.shapes = std::move(shapes);
    p.foot = foot;
    p.radius = radius;
    cells_[static_cast<std::size_t>(c)].push_back(static_cast<int>(pieces_.size()));
    pieces_.push_back(std::move(p));
}

int Props::knocked() const { return static_cast<int>(moving_.size()); }

void Props::pose(Piece& p) const {
    // Over towards `away`: about the axis across it, through the foot.
    const Vec3 axis{p.away.z, 0, -p.away.x};
    const Vec3 turn{axis.x * p.angle, 0, axis.z * p.angle};
    // Since `away` lies along a world axis, only one of the two angles is non-zero and the order
    // of Euler turns does not matter. Falling towards +x gives a turn of -90 about z, which brings
    // the top down on the +x side.
    const Quat q = Quat::euler(turn.x, 0, turn.z);
    for (std::size_t i = 0; i < p.shapes.size(); ++i) {
        MeshRenderer* s = p.shapes[i].tryGet();
        if (!s) continue;
        // Worked out from the rest offset each time, not from the last pose, so no error builds up
        // and angle 0 gives back the standing pose.
        s->offset = p.local + q * (p.rest[i] - p.local);
        s->rotation = turn;
    }
}

void Props::update() {
    const float dt = deltaTime();
    if (dt <= 0) return;
    // The bus running into pieces near it.
    if (const Ref<VehicleController> v = VehicleController::player()) {
        const SceneObject& bus = v->object();
        const Ref<Rigidbody> rb = bus.getComponent<Rigidbody>();
        const Ref<BoxCollider> box = bus.getComponent<BoxCollider>();
        const Vec3 vel = rb ? rb->velocity() : Vec3{};
        if (box && std::hypot(vel.x, vel.z) >= hitSpeed) {
            const GroundBox body = groundBox(*box);
            // Only the cells under the bus, and in them only the pieces within its bounds.
            GroundRect near = body.bounds();
            // The extra metre brings in pieces whose foot is outside the bounds but whose radius,
            // up to 1 m, reaches the bus.
            near = {near.minX - 1, near.minZ - 1, near.maxX + 1, near.maxZ + 1};
            const auto cellX = [&](float x) {
                return std::clamp(static_cast<int>(std::floor((x - southWest_.x) / cell_)), 0, across_ - 1);
            };
            const auto cellZ = [&](float z) {
                return std::clamp(static_cast<int>(std::floor((z - southWest_.z) / cell_)), 0, deep_ - 1);
            };
            for (int z = cellZ(near.minZ); z <= cellZ(near.maxZ) && across_ > 0; ++z)
                for (int x = cellX(near.minX); x <= cellX(near.maxX); ++x) {
                    for (int i : cells_[static_cast<std::size_t>(z * across_ + x)]) {
                        Piece& p = pieces_[static_cast<std::size_t>(i)];
                        // Only a piece standing upright can be knocked. One still rising has
                        // falling false and down below 0, so its angle has to be checked too;
                        // otherwise it would enter moving_ twice and be stepped twice a frame.
                        if (!near.contains(p.foot.x, p.foot.z) || p.falling || p.down >= 0 ||
                            p.angle > 0 || !body.contains(p.foot.x, p.foot.z, p.radius))
                            continue;
                        // Away from the bus, along the world axis nearest its way.
                        p.away = std::fabs(vel.x) > std::fabs(vel.z)
                                     ? Vec3{vel.x > 0 ? 1.0f : -1.0f, 0, 0}
                                     : Vec3{0, 0, vel.z > 0 ? 1.0f : -1.0f};
                        p.falling = true;
                        moving_.push_back(i);
                    }
                }
        }
    }
    // Falling, lying, standing up again.
    const float rate = 90 / fallTime;
    for (std::size_t k = 0; k < moving_.size();) {
        Piece& p = pieces_[static_cast<std::size_t>(moving_[k])];
        if (p.falling) {
            p.angle = std::min(90.0f, p.angle + rate * dt);
            if (p.angle >= 90) {
                p.falling = false;
                p.down = 0;
            }
        } else if (p.down >= 0) {
            p.down += dt;
            // -1 with the angle still at 90 is what marks a piece as rising, so the last branch
            // takes over from the next frame.
            if (p.down >= downTime) p.down = -1;
        } else {
            p.angle = std::max(0.0f, p.angle - rate * dt);
        }
        pose(p);
        if (!p.falling && p.down < 0 && p.angle <= 0) {
            // The next piece slides into place k, so k stays. pose() has already run, leaving the
            // piece drawn fully upright.
            moving_.erase(moving_.begin() + static_cast<std::ptrdiff_t>(k));
        } else {
            ++k;
        }
    }
}
