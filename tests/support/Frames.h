#pragma once
// Game time for tests: fixed 1/60 s frames, counted in whole frames, and the ways tests run them
// (a number of frames, the frames of some seconds, until something holds, watching for when
// things first happen). Counting frames rather than game time, each ends even when something
// stops the time.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Engine.h"

namespace testsupport {

inline constexpr double kFrame = 1.0 / 60;
// Times are measured in whole frames: two times agree within half a frame.
inline constexpr double kHalfFrame = kFrame / 2;
inline constexpr double kNever = std::numeric_limits<double>::infinity();

// The frames that make `seconds` while time runs at scale 1.
inline int framesIn(double seconds) { return static_cast<int>(std::lround(seconds / kFrame)); }

inline void runFrames(engine::World& w, int n) {
    for (int f = 0; f < n; ++f) w.frame(kFrame);
}
inline void runFor(engine::World& w, double seconds) { runFrames(w, framesIn(seconds)); }

// Runs frames until `holds`, at most the frames of `limit` seconds; returns the game time taken,
// or kNever.
inline double timeUntil(engine::World& w, const std::function<bool()>& holds, double limit) {
    const double start = w.time().gameTime;
    for (int f = framesIn(limit); f > 0; --f) {
        w.frame(kFrame);
        if (holds()) return w.time().gameTime - start;
    }
    return kNever;
}

// Named conditions watched frame by frame.
using Watches = std::vector<std::pair<std::string, std::function<bool()>>>;

// Runs the frames of `seconds` and returns, for each watch, the game time (counted from the call)
// at the end of the first frame after which it held, or kNever.
inline std::map<std::string, double> watch(engine::World& w, double seconds,
                                           const Watches& watches) {
    std::map<std::string, double> first;
    for (const auto& [name, holds] : watches) first[name] = kNever;
    const double start = w.time().gameTime;
    for (int f = framesIn(seconds); f > 0; --f) {
        w.frame(kFrame);
        for (const auto& [name, holds] : watches)
            if (first[name] == kNever && holds()) first[name] = w.time().gameTime - start;
    }
    return first;
}

// Checks a watched time: an event expected never must not have happened; any other within
// `slack`.
inline void expectTime(const std::string& what, double actual, double expected,
                       double slack = kHalfFrame) {
    if (expected == kNever) {
        EXPECT_EQ(actual, kNever) << what << " happened";
    } else {
        EXPECT_NEAR(actual, expected, slack) << what;
    }
}

// The errors logged so far whose text contains `text`.
inline int errorsMentioning(const std::string& text) {
    int n = 0;
    for (const engine::LogLine& line : engine::log().lines())
        if (line.level == engine::LogLevel::Error && line.text.find(text) != std::string::npos) ++n;
    return n;
}

}  // namespace testsupport
