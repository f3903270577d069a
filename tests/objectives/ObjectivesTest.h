#pragma once
// Helpers shared by the objectives tests: the frames of tests/support, and a plain world fixture
// for the components that need no level.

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
#include "support/Frames.h"

namespace objectivestest {

using testsupport::errorsMentioning;
using testsupport::expectTime;
using testsupport::framesIn;
using testsupport::kFrame;
using testsupport::kHalfFrame;
using testsupport::kNever;
using testsupport::Watches;
// A fader cycle takes its nominal time plus a few frames: the scheduled start, the frame in which
// each ramp sees its bound, the 0-second wait, and a float step or two short of the bound.
inline constexpr double kCycleSlack = 6 * kFrame;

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
    void frames(int n) { testsupport::runFrames(w, n); }
    void runFor(double seconds) { testsupport::runFor(w, seconds); }
    std::map<std::string, double> watch(double seconds, const Watches& watches) {
        return testsupport::watch(w, seconds, watches);
    }
    double timeUntil(const std::function<bool()>& holds, double limit) {
        return testsupport::timeUntil(w, holds, limit);
    }
};

}  // namespace objectivestest
