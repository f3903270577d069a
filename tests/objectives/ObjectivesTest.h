#pragma once
// Helpers shared by the objectives tests: fixed 1/60 s frames, watches that note in game time
// when things first happen, and a plain world fixture for the components that need no level.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "GameTypes.h"
#include "platform/core/Engine.h"
#include "support/EngineTest.h"

namespace objectivestest {

inline constexpr double kFrame = 1.0 / 60;
// Times are measured in whole frames: two times agree within half a frame.
inline constexpr double kHalfFrame = kFrame / 2;
inline constexpr double kNever = std::numeric_limits<double>::infinity();
// A fader cycle takes its nominal time plus a few frames: the scheduled start, the frame in which
// each ramp sees its bound, the 0-second wait, and a float step or two short of the bound.
inline constexpr double kCycleSlack = 6 * kFrame;

// Named conditions watched frame by frame.
using Watches = std::vector<std::pair<std::string, std::function<bool()>>>;

// The frames that make `seconds` while time runs at scale 1.
inline int framesIn(double seconds) { return static_cast<int>(seconds / kFrame + 0.5); }

// Runs the frames of `seconds` and returns, for each watch, the game time (counted from the call)
// at the end of the first frame after which it held, or kNever. Counting frames rather than game
// time, it ends even when something stops the time.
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

inline int errorsMentioning(const std::string& text) {
    int n = 0;
    for (const engine::LogLine& line : engine::log().lines())
        if (line.level == engine::LogLevel::Error && line.text.find(text) != std::string::npos) ++n;
    return n;
}

inline bool allActive(const std::vector<engine::Ref<engine::SceneObject>>& list, bool active) {
    for (const auto& o : list)
        if (o->activeSelf() != active) return false;
    return true;
}

// A fresh world with every component type registered and a quiet, empty log.
class WorldTest : public testsupport::EngineTest {
protected:
    WorldTest() { game::registerAllTypes(); }
    engine::Ref<engine::SceneObject> make(const std::string& name,
                                          engine::Ref<engine::SceneObject> parent = {},
                                          bool active = true) {
        engine::Ref<engine::SceneObject> o = w.createObject(name, parent);
        o->setActive(active);
        return o;
    }
    template <class T>
    T& add(engine::Ref<engine::SceneObject> o) {
        return o->addComponent<T>().get();
    }

    double now() const { return w.time().gameTime; }
    void frames(int n) {
        for (int f = 0; f < n; ++f) w.frame(kFrame);
    }
    void runFor(double seconds) { frames(framesIn(seconds)); }
    std::map<std::string, double> watch(double seconds, const Watches& watches) {
        return objectivestest::watch(w, seconds, watches);
    }
    double timeUntil(const std::function<bool()>& holds, double limit) {
        return objectivestest::timeUntil(w, holds, limit);
    }
};

}  // namespace objectivestest
