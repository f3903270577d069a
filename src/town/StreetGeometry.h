#pragma once
// The markings on each arm of an intersection, along the street outwards from the corners' kerb
// line: a gap, the zebra crossing, a gap, the stop line. The grid paints them, and the street
// network places its crossings and the cars' stopping points from the same numbers.

struct StreetGeometry {
    static constexpr float kCrossingGap = 0.5f;  // from the corners' kerb line to the crossing
    static constexpr float kCrossingDepth = 4.0f;
    static constexpr float kStopGap = 1.0f;  // between the crossing and its stop line
    static constexpr float kStopDepth = 0.4f;
    // From the crossing to the stop line's side away from it: where the front of the traffic
    // arriving waits.
    static constexpr float kStopLineBeyondCrossing = kStopGap + kStopDepth;
};
