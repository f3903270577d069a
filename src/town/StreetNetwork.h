#pragma once
// The district's streets as its street life uses them: the junctions, the lanes between them
// (traffic keeps right, a lane's centre 3.5 m from the street's centre line), the arcs a car
// follows through a junction, and the zebra crossings the grid paints on each arm, with their
// stop lines. Ground the levels need to themselves (their objective zones, where
// their buses start) is kept out: a lane, junction or crossing that touches it is not usable, so
// no car or walker of the street life ever gets in a level's way.
//
// Junctions are indexed as the grid's street graph indexes its intersections; a lane by the
// junction it leaves and the arm it leaves by (junction * 4 + arm), a crossing by the junction
// and the arm it lies across.
//
// Index of this file
// [SECTION] Dice
// [SECTION] The network

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/Math.h"
#include "platform/physics/GroundBox.h"
#include "town/StreetGeometry.h"

class StreetGrid;

// --- Dice ---

using engine::GroundRect;

// Seeded numbers for the street life's choices: the same seed, the same town every run.
class StreetDice {
public:
    explicit StreetDice(std::uint32_t seed = 1) : state_(seed * 2654435761u + 0x9e3779b9u) {
        if (state_ == 0) state_ = 1;
    }
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    float unit() { return static_cast<float>(next() >> 8) / 16777216.0f; }  // [0, 1)
    int below(int n) {
        return n > 0 ? static_cast<int>(next() % static_cast<std::uint32_t>(n)) : 0;
    }

private:
    std::uint32_t state_;
};

// --- The network ---

enum Arm { kNorth = 0, kEast = 1, kSouth = 2, kWest = 3 };
// The two directions a junction's lights alternate between: traffic along z, traffic along x.
enum Axis { kAlongZ = 0, kAlongX = 1 };

inline int opposite(int arm) { return (arm + 2) % 4; }
inline Axis axisOf(int arm) { return arm == kNorth || arm == kSouth ? kAlongZ : kAlongX; }
engine::Vec3 armDirection(int arm);

enum class TurnKind { Straight, Right, Left, Back };

// A car's way through a junction: a smooth curve sampled at a few points.
struct JunctionTurn {
    static constexpr int kPoints = 9;
    std::array<engine::Vec3, kPoints> points{};
    std::array<float, kPoints> along{};  // metres from the first point
    TurnKind kind = TurnKind::Straight;

    float length() const { return along.back(); }
    // The point `u` metres along, and the heading there.
    engine::Vec3 at(float u, engine::Vec3& heading) const;
};

class StreetNetwork {
public:
    static constexpr float kLaneOffset = 3.5f;  // a lane's centre from the centre line

    struct Junction {
        engine::Vec3 position;
        GroundRect area;  // kerb to kerb
        bool usable = false;
    };
    // Leaves junction `from` along `arm` for junction `to`; runs from kerb line to kerb line.
    struct Lane {
        int from = -1, to = -1, arm = 0;
        engine::Vec3 start, heading;
        float length = 0;
        bool exists = false, usable = false;

        engine::Vec3 at(float u) const { return start + heading * u; }
        // Where a car's front stops before the crossing at the lane's end: behind the painted
        // stop line.
        float stopLine() const {
            return length - StreetGeometry::kCrossingDepth - StreetGeometry::kCrossingGap -
                   StreetGeometry::kStopLineBeyondCrossing;
        }
        // Where the crossings lie along the lane: at its start and at its end.
        float startCrossing() const { return StreetGeometry::kCrossingGap; }
        float endCrossing() const {
            return length - StreetGeometry::kCrossingGap - StreetGeometry::kCrossingDepth;
        }
    };
    struct Crossing {
        int junction = -1, arm = 0;
        GroundRect area;
        std::array<engine::Vec3, 2> ends{};  // on the pavements either side, at their middle
        std::array<int, 2> blocks{-1, -1};   // the block of each end
        bool usable = false;
    };

    // Reads the grid's streets; keeps every part touching a rectangle of `keepOut` unusable.
    void build(const StreetGrid& grid, std::span<const GroundRect> keepOut);

    const std::vector<Junction>& junctions() const { return junctions_; }
    const std::vector<Lane>& lanes() const { return lanes_; }
    const std::vector<Crossing>& crossings() const { return crossings_; }
    int junctionAt(int line, int cross) const { return cross * lines_ + line; }
    static int laneIndex(int junction, int arm) { return junction * 4 + arm; }
    static int crossingIndex(int junction, int arm) { return junction * 4 + arm; }
    // The lane a car arriving by `lane` takes out of the junction ahead; never `closed` while
    // there is another way (-1: none closed).
    int laneAfter(int lane, StreetDice& dice, int closed = -1) const;
    // The lane the other way along the same street: from the end of `lane` back to its start.
    static int laneBack(const Lane& lane) { return laneIndex(lane.to, opposite(lane.arm)); }
    // The way through the junction from the end of lane `in` to the start of lane `out`.
    JunctionTurn turn(int in, int out) const;

    // Blocks, by row * columns + column ("A1" is 0, "B1" 1); -1 off the blocks.
    int blockOf(engine::Vec3 p) const;
    int blockCount() const { return columns_ * rows_; }
    // A point in the middle of a block's pavement: side 0..3 as the arms, `along` in [0, 1).
    engine::Vec3 pavementPoint(int block, int side, float along) const;
    // The usable crossings with an end on `block`.
    int crossingsFrom(int block, std::array<int, 8>& out) const;

private:
    std::vector<Junction> junctions_;
    std::vector<Lane> lanes_;
    std::vector<Crossing> crossings_;
    int lines_ = 0, crosses_ = 0, columns_ = 0, rows_ = 0;
    float halfStreet_ = 7, pitch_ = 74, blockSize_ = 60, sidewalk_ = 3;
    float westX_ = 0, southZ_ = 0;  // the centre lines of street 0 each way
};
