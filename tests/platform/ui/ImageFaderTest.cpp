// The canvas fader: one fade-in, hold and fade-out cycle per start, on scaled game time.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/core/Engine.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/ImageFader.h"
#include "support/EngineTest.h"
#include "support/Frames.h"

namespace uitest {
namespace {

using engine::ImageFader;
using testsupport::errorsMentioning;
using testsupport::kFrame;

constexpr const char* kFadeOutLine = "During fade Out";
// A cycle takes its nominal time plus a few frames: the scheduled start, the frame in which each
// ramp sees its bound, the 0-second wait, and a float step or two short of the bound.
constexpr double kCycleSlack = 6 * kFrame;

class ImageFaderTest : public testsupport::EngineTest {
protected:
    engine::Ref<engine::SceneObject> make(const std::string& name, bool active) {
        engine::Ref<engine::SceneObject> o = w.createObject(name);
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
    double timeUntil(const std::function<bool()>& holds, double limit) {
        return testsupport::timeUntil(w, holds, limit);
    }
    // A banner panel as the scenes have it: inactive, with a canvas group at `alpha`.
    ImageFader& banner(float alpha, bool active = false) {
        panel = make("Banner", active);
        group = &add<engine::CanvasGroup>(panel);
        group->alpha = alpha;
        return add<ImageFader>(panel);
    }
    // Starts a cycle the way the parking zone does: by name, with no delay.
    void startByName(ImageFader& fader) { w.invoke(fader.self(), "Start", 0); }
    bool shown() const { return panel->activeSelf(); }

    engine::Ref<engine::SceneObject> panel;
    engine::CanvasGroup* group = nullptr;
};

TEST_F(ImageFaderTest, CycleFromTransparentRampsAtHalfAlphaPerSecondAndLastsSixSeconds) {
    ImageFader& fader = banner(0);
    const double start = now();
    startByName(fader);

    runFor(1.0);
    EXPECT_TRUE(shown());
    // One cycle, not two: the start-up run of the panel's first activation is the invoked one.
    EXPECT_NEAR(group->alpha, 0.5f, 0.02f);
    EXPECT_TRUE(group->interactable);  // blocked only once the panel is fully shown

    timeUntil([&] { return group->alpha >= 1; }, 2);
    EXPECT_NEAR(now() - start, 2.0, kCycleSlack);
    frames(1);
    EXPECT_FALSE(group->interactable);

    timeUntil([&] { return !shown(); }, 10);
    EXPECT_NEAR(now() - start, 6.0, kCycleSlack);
    EXPECT_LE(group->alpha, 0.0f);
    EXPECT_GT(group->alpha, -0.01f);

    // Logged once, in the frame the panel went away.
    ASSERT_EQ(engine::log().count(kFadeOutLine), 1);
    for (const engine::LogLine& line : engine::log().lines()) {
        if (line.text == kFadeOutLine) {
            EXPECT_EQ(line.frame, w.time().frame);
        }
    }
    EXPECT_EQ(engine::log().errorCount(), 0);
}

TEST_F(ImageFaderTest, TheHoldStartsFromWhereverTheAlphaStands) {
    struct Case {
        const char* name;
        float alpha;
        double untilHidden;  // seconds from the start to the panel's deactivation
        bool rampsUp;
    };
    const Case cases[] = {
        {"transparent", 0.0f, 6.0, true},
        {"half", 0.5f, 5.0, true},
        {"opaque: no ramp, the hold begins at once", 1.0f, 4.0, false},
        {"above one: held, then a longer ramp down", 1.3f, 4.6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::log().clear();
        ImageFader& fader = banner(c.alpha);
        startByName(fader);
        runFor(0.5);
        if (c.rampsUp) {
            EXPECT_NEAR(group->alpha, c.alpha + 0.25f, 0.02f);
        } else {
            EXPECT_EQ(group->alpha, c.alpha);  // untouched during the hold
        }
        const double hidden = 0.5 + timeUntil([&] { return !shown(); }, 10);
        EXPECT_NEAR(hidden, c.untilHidden, kCycleSlack);
        EXPECT_EQ(engine::log().count(kFadeOutLine), 1);
        engine::destroy(panel);
        frames(1);
    }
}

TEST_F(ImageFaderTest, EachCycleLogsOnceAndALaterCycleStartsFromWhatTheLastOneLeft) {
    ImageFader& fader = banner(0);
    for (int cycle = 1; cycle <= 3; ++cycle) {
        SCOPED_TRACE(cycle);
        startByName(fader);
        frames(1);
        EXPECT_TRUE(shown());
        EXPECT_NEAR(timeUntil([&] { return !shown(); }, 10), 6.0, kCycleSlack);
        EXPECT_EQ(engine::log().count(kFadeOutLine), cycle);
        EXPECT_LE(group->alpha, 0.0f);
    }
}

TEST_F(ImageFaderTest, APanelActiveAtLoadRunsOneCycleWhenItStarts) {
    banner(0, true);
    EXPECT_NEAR(timeUntil([&] { return !shown(); }, 10), 6.0, kCycleSlack);
    runFor(8);
    EXPECT_EQ(engine::log().count(kFadeOutLine), 1);
}

TEST_F(ImageFaderTest, TimeScaleZeroHoldsTheRampAndTheHold) {
    ImageFader& fader = banner(0);
    startByName(fader);
    runFor(1.0);
    const float midRamp = group->alpha;

    engine::setTimeScale(0);
    frames(300);
    EXPECT_EQ(group->alpha, midRamp);

    engine::setTimeScale(1);
    timeUntil([&] { return group->alpha >= 1; }, 2);
    runFor(0.5);  // into the hold
    const double heldAt = now();
    engine::setTimeScale(0);
    frames(600);  // ten seconds of real time, none of game time
    EXPECT_TRUE(shown());
    EXPECT_EQ(engine::log().count(kFadeOutLine), 0);

    engine::setTimeScale(1);
    // The rest of the cycle still takes its game time: 1.5 s of hold and 2 s of ramp.
    timeUntil([&] { return !shown(); }, 10);
    EXPECT_NEAR(now() - heldAt, 3.5, kCycleSlack);
    EXPECT_EQ(engine::log().count(kFadeOutLine), 1);
}

TEST_F(ImageFaderTest, WithoutACanvasGroupTheFadeEndsWithAnErrorAndThePanelStaysUp) {
    panel = make("Banner", false);
    ImageFader& fader = add<ImageFader>(panel);
    startByName(fader);
    runFor(8);
    EXPECT_TRUE(shown());
    EXPECT_EQ(errorsMentioning("ImageFader on 'Banner': sequence FadeIn"), 1);
    EXPECT_EQ(errorsMentioning("CanvasGroup"), 1);
    EXPECT_EQ(engine::log().count(kFadeOutLine), 0);
}

}  // namespace
}  // namespace uitest
