/*
 * Turns the district's grid into flat tables of junctions, lanes and crossings, then answers
 * routing and position questions from them. The build has to run first, since the later queries
 * index those tables and use the sizes it copied from the grid. Cars chain the lane queries: one
 * picks the next lane at a junction, another shapes the curve from the end of the old lane to the
 * start of the new one. Walkers' queries work on blocks, mapping points to blocks, blocks to
 * pavement points, and blocks to the crossings that touch them.
 */
#include "town/StreetNetwork.h"

#include <algorithm>
#include <cmath>

#include "town/StreetGrid.h"

using engine::Vec3;

namespace {

// Right-hand traffic: the lane's centre lies this way of the street's centre line.
Vec3 rightOf(Vec3 heading) { return {heading.z, 0, -heading.x}; }

// Arms are numbered clockwise and an arriving car's arm is its direction of travel, so leaving by
// the same arm is straight on. Heading north (0), out by east (1) is a right turn and out by west
// (3) a left one.
TurnKind kindOf(int inArm, int outArm) {
    if (outArm == inArm) return TurnKind::Straight;
    if (outArm == (inArm + 1) % 4) return TurnKind::Right;
    if (outArm == (inArm + 3) % 4) return TurnKind::Left;
    return TurnKind::Back;
}

}  // namespace

// --- Dice ---

// --- The network ---

Vec3 armDirection(int arm) {
    switch (arm) {
        case kNorth:
            return {0, 0, 1};
        case kEast:
            return {1, 0, 0};
        case kSouth:
            return {0, 0, -1};
        default:
            return {-1, 0, 0};
    }
}

// Walks to the segment holding `u` and interpolates linearly on it. The heading is that segment's
// direction, so it changes in small steps from one segment to the next. A `u` before the start or
// past the end gives the first or last point.
Vec3 JunctionTurn::at(float u, Vec3& heading) const {
    int i = 0;
    while (i < kPoints - 2 && along[static_cast<std::size_t>(i) + 1] < u) ++i;
    const Vec3 a = points[static_cast<std::size_t>(i)], b = points[static_cast<std::size_t>(i) + 1];
    const float a0 = along[static_cast<std::size_t>(i)],
                a1 = along[static_cast<std::size_t>(i) + 1];
    // Two coinciding samples would make this a division by zero; the segment's first point is used
    // instead.
    const float t = a1 > a0 ? std::clamp((u - a0) / (a1 - a0), 0.0f, 1.0f) : 0.0f;
    heading = (b - a).normalized();
    return a + (b - a) * t;
}

// Junctions are filled before lanes because a lane's usability depends on both of its end
// junctions. Every table is reassigned, so building again starts afresh.
void StreetNetwork::build(const StreetGrid& grid, std::span<const GroundRect> keepOut) {
    columns_ = grid.columns;
    rows_ = grid.rows;
    // Streets bound the blocks on both sides, so there is one more street than blocks each way: 3
    // columns have 4 lines.
    lines_ = columns_ + 1;
    crosses_ = rows_ + 1;
    halfStreet_ = grid.streetWidth / 2;
    pitch_ = grid.pitch();
    blockSize_ = grid.blockSize;
    sidewalk_ = grid.sidewalkWidth;
    westX_ = grid.lineX(0);
    southZ_ = grid.crossZ(0);
    const float y = grid.object().position().y;
    const auto clear = [&](const GroundRect& r) {
        return std::none_of(keepOut.begin(), keepOut.end(),
                            [&](const GroundRect& k) { return k.overlaps(r); });
    };

    junctions_.assign(static_cast<std::size_t>(lines_ * crosses_), {});
    for (int cross = 0; cross < crosses_; ++cross) {
        for (int line = 0; line < lines_; ++line) {
            Junction& j = junctions_[static_cast<std::size_t>(junctionAt(line, cross))];
            j.position = {grid.lineX(line), y, grid.crossZ(cross)};
            j.area = {j.position.x - halfStreet_, j.position.z - halfStreet_,
                      j.position.x + halfStreet_, j.position.z + halfStreet_};
            j.usable = clear(j.area);
        }
    }

    // Each junction gets four slots, even for arms that lead out of the district, so that junction
    // * 4 + arm is a valid index for every arm.
    lanes_.assign(junctions_.size() * 4, {});
    crossings_.assign(junctions_.size() * 4, {});
    for (int cross = 0; cross < crosses_; ++cross) {
        for (int line = 0; line < lines_; ++line) {
            const int from = junctionAt(line, cross);
            const Junction& here = junctions_[static_cast<std::size_t>(from)];
            for (int arm = 0; arm < 4; ++arm) {
                const Vec3 d = armDirection(arm);
                const int toLine = line + static_cast<int>(d.x),
                          toCross = cross + static_cast<int>(d.z);
                Lane& lane = lanes_[static_cast<std::size_t>(laneIndex(from, arm))];
                lane.from = from;
                lane.arm = arm;
                lane.heading = d;
                lane.exists = toLine >= 0 && toLine < lines_ && toCross >= 0 && toCross < crosses_;
                if (lane.exists) {
                    lane.to = junctionAt(toLine, toCross);
                    lane.start = here.position + d * halfStreet_ + rightOf(d) * kLaneOffset;
                    lane.length = pitch_ - 2 * halfStreet_;
                    const Vec3 far = here.position + d * (pitch_ - halfStreet_);
                    const Vec3 near = here.position + d * halfStreet_;
                    // Both ends lie on the centre line, so the box is widened by half a street
                    // across the heading only. It covers both directions of traffic, hence a
                    // kept-out zone closes the two opposite lanes together.
                    const GroundRect street = {
                        std::min(near.x, far.x) - (d.x == 0 ? halfStreet_ : 0),
                        std::min(near.z, far.z) - (d.z == 0 ? halfStreet_ : 0),
                        std::max(near.x, far.x) + (d.x == 0 ? halfStreet_ : 0),
                        std::max(near.z, far.z) + (d.z == 0 ? halfStreet_ : 0)};
                    lane.usable = here.usable &&
                                  junctions_[static_cast<std::size_t>(lane.to)].usable &&
                                  clear(street);
                }

                Crossing& c = crossings_[static_cast<std::size_t>(crossingIndex(from, arm))];
                c.junction = from;
                c.arm = arm;
            }
        }
    }
    // The crossings the grid paints; an arm without one (the district's edge) is never usable.
    for (const StreetGrid::Crossing& painted : grid.crossings()) {
        // Finds the arm by direction. Different arms' directions are at least 1.4 apart, so 0.5
        // tells them apart; a direction that matches none of the first three ends as west.
        int arm = kNorth;
        while (arm < kWest && distance(armDirection(arm), painted.along) > 0.5f) ++arm;
        Crossing& c =
            crossings_[static_cast<std::size_t>(crossingIndex(painted.intersection, arm))];
        const Vec3 d = armDirection(arm), across = rightOf(d);
        const float halfAlong = painted.depth / 2, halfAcross = painted.width / 2;
        c.area = GroundRect::around(painted.centre, d.x != 0 ? halfAlong : halfAcross,
                                    d.x != 0 ? halfAcross : halfAlong, 0);
        for (int side = 0; side < 2; ++side) {
            const auto s = static_cast<std::size_t>(side);
            // Side 0 is to the right of the arm's direction, side 1 to the left, each half a
            // pavement beyond the crossing's edge.
            c.ends[s] = painted.centre +
                        across * ((side == 0 ? 1.0f : -1.0f) * (halfAcross + sidewalk_ / 2));
            c.blocks[s] = blockOf(c.ends[s]);
        }
        c.usable = c.blocks[0] >= 0 && c.blocks[1] >= 0 && clear(c.area);
    }
}

// Picks evenly among the usable ways out, leaving turning back for a dead end. That fallback needs
// no check: a usable lane has two usable junctions and a clear street, which its opposite lane
// shares.
int StreetNetwork::laneAfter(int lane, StreetDice& dice, int closed) const {
    const Lane& in = lanes_[static_cast<std::size_t>(lane)];
    std::array<int, 3> choices{};
    int n = 0;
    // The closed lane is left out while there is another way; with none, it is one again.
    for (int skip : {closed, -1}) {
        for (int arm = 0; arm < 4; ++arm) {
            const int out = laneIndex(in.to, arm);
            // With the way back excluded at most three arms remain, which is what `choices` holds.
            if (arm != opposite(in.arm) && out != skip && lanes_[static_cast<std::size_t>(out)].usable)
                choices[static_cast<std::size_t>(n++)] = out;
        }
        if (n > 0 || skip < 0) break;
    }
    // A street that leads nowhere else: turn round in the junction at its end.
    if (n == 0) return laneIndex(in.to, opposite(in.arm));
    return choices[static_cast<std::size_t>(dice.below(n))];
}

// Builds a cubic Bezier curve whose inner control points lie on the two lanes' headings, so a car
// enters and leaves the junction without a kink. `out` must leave the junction that `in` arrives
// at.
JunctionTurn StreetNetwork::turn(int in, int out) const {
    const Lane& a = lanes_[static_cast<std::size_t>(in)];
    const Lane& b = lanes_[static_cast<std::size_t>(out)];
    JunctionTurn t;
    t.kind = kindOf(a.arm, b.arm);
    // Control lengths that make the quarter circles of a right turn (radius: the lane offset)
    // and of a left turn (the far lane), and a U that stays inside the junction.
    constexpr float kCircle = 0.5523f;
    // A third of the way across, which spaces the samples of a straight run evenly.
    float k = 2 * halfStreet_ / 3;
    if (t.kind == TurnKind::Right) k = kCircle * (halfStreet_ - kLaneOffset);
    if (t.kind == TurnKind::Left) k = kCircle * (halfStreet_ + kLaneOffset);
    // The curve reaches three quarters of this depth: with a 7 m half street, 0.75 * 9.1 = 6.8 m,
    // just short of the junction's centre.
    if (t.kind == TurnKind::Back) k = 1.3f * halfStreet_;
    const Vec3 p0 = a.at(a.length), p3 = b.start;
    const Vec3 p1 = p0 + a.heading * k, p2 = p3 - b.heading * k;
    for (int i = 0; i < JunctionTurn::kPoints; ++i) {
        const float s = static_cast<float>(i) / (JunctionTurn::kPoints - 1), r = 1 - s;
        t.points[static_cast<std::size_t>(i)] =
            p0 * (r * r * r) + p1 * (3 * r * r * s) + p2 * (3 * r * s * s) + p3 * (s * s * s);
        // Sums the straight distances between samples, so the length agrees with the segments a
        // car is moved along.
        t.along[static_cast<std::size_t>(i)] =
            i == 0 ? 0
                   : t.along[static_cast<std::size_t>(i) - 1] +
                         distance(t.points[static_cast<std::size_t>(i)],
                                  t.points[static_cast<std::size_t>(i) - 1]);
    }
    return t;
}

int StreetNetwork::blockOf(Vec3 p) const {
    const float fx = (p.x - westX_) / pitch_, fz = (p.z - southZ_) / pitch_;
    // Checked before the casts, which round towards zero and would put a point just west or south
    // of the district in column or row 0.
    if (fx < 0 || fz < 0) return -1;
    const int column = static_cast<int>(fx), row = static_cast<int>(fz);
    // Within the block, not on the street beyond its kerb.
    const float inX = p.x - westX_ - static_cast<float>(column) * pitch_;
    const float inZ = p.z - southZ_ - static_cast<float>(row) * pitch_;
    // With a 74 m pitch and 7 m half street, a block spans 7 to 67 m of its cell. A point 80 m
    // east of the first line is 6 m into column 1, still on the street, so it gives -1.
    if (column >= columns_ || row >= rows_ || inX < halfStreet_ || inZ < halfStreet_ ||
        inX > pitch_ - halfStreet_ || inZ > pitch_ - halfStreet_)
        return -1;
    return row * columns_ + column;
}

// `block` must be a valid index, not the -1 that blockOf() can return. Rising `along` goes
// clockwise round the block.
Vec3 StreetNetwork::pavementPoint(int block, int side, float along) const {
    const int column = block % columns_, row = block / columns_;
    const Vec3 centre{westX_ + (static_cast<float>(column) + 0.5f) * pitch_,
                      junctions_.front().position.y,
                      southZ_ + (static_cast<float>(row) + 0.5f) * pitch_};
    const float out = (blockSize_ - sidewalk_) / 2;
    // Stops short of the corners: with a 60 m block and 3 m pavement, `out` is 28.5 and `run` goes
    // from -25.5 to 25.5.
    const float run = (2 * along - 1) * (out - sidewalk_);
    const Vec3 d = armDirection(side);
    return centre + d * out + rightOf(d) * run;
}

// Fills `out` in index order and returns how many were written; entries past that count are left
// as they were, and crossings beyond its capacity are dropped.
int StreetNetwork::crossingsFrom(int block, std::array<int, 8>& out) const {
    int n = 0;
    for (std::size_t i = 0; i < crossings_.size() && n < static_cast<int>(out.size()); ++i) {
        const Crossing& c = crossings_[i];
        if (c.usable && (c.blocks[0] == block || c.blocks[1] == block))
            out[static_cast<std::size_t>(n++)] = static_cast<int>(i);
    }
    return n;
}
