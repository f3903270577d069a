// The page's drawn pixels per CSS pixel: capped, lowered while frames run long by as much as
// they are too long, raised again with hysteresis; the looks dropped when even the least ratio
// is too slow.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/DynamicResolution.h"

using engine::DynamicResolution;

namespace {

constexpr double kFast = 1.0 / 60, kSlightlySlow = 1.0 / 40;

// Shows frames of `frame` seconds each for `seconds` of time; returns how often a change came.
int show(DynamicResolution& r, double seconds, double frame) {
    int changes = 0;
    const int frames = static_cast<int>(std::ceil(seconds / frame - 1e-9));
    for (int i = 0; i < frames; ++i) changes += r.frameShown(frame) ? 1 : 0;
    return changes;
}

TEST(DynamicResolution, StartsAtTheScreensRatioCappedAtTwo) {
    struct Case {
        const char* name;
        float screen, start;
    };
    const Case cases[] = {
        {"a desktop screen", 1, 1}, {"a laptop at 1.5", 1.5f, 1.5f},
        {"a phone at 3", 3, 2},     {"a screen claiming none", 0, 1},
    };
    for (const Case& c : cases) {
        DynamicResolution r(c.screen);
        EXPECT_FLOAT_EQ(r.ratio(), c.start) << c.name;
        show(r, 60, kFast);
        EXPECT_FLOAT_EQ(r.ratio(), c.start) << c.name << ": fast frames never go past it";
        EXPECT_TRUE(r.looks()) << c.name;
    }
}

TEST(DynamicResolution, SlowFramesStepDownAtOnceByAsMuchAsTheyAreTooLong) {
    struct Case {
        const char* name;
        double frame;
        float after;  // the ratio after the first judgement, from 2
    };
    const Case cases[] = {
        {"a little slow: one step", kSlightlySlow, 1.75f},
        {"twice too slow", 1.0 / 25, 1.25f},
        {"2.5 frames a second: straight to the least", 0.4, 1},
    };
    for (const Case& c : cases) {
        DynamicResolution r(3);
        // A judgement takes half a second and three frames.
        const int frames = std::max(3, static_cast<int>(std::ceil(0.5 / c.frame - 1e-9)));
        for (int i = 0; i < frames - 1; ++i) ASSERT_FALSE(r.frameShown(c.frame)) << c.name;
        EXPECT_TRUE(r.frameShown(c.frame)) << c.name;
        EXPECT_FLOAT_EQ(r.ratio(), c.after) << c.name;
        EXPECT_TRUE(r.looks()) << c.name << ": a ratio to step down to comes first";
        show(r, 10, c.frame);
        EXPECT_FLOAT_EQ(r.ratio(), 1) << c.name << ": and no further than 1";
    }
}

TEST(DynamicResolution, TheLooksGoWhenEvenTheLeastRatioIsTooSlowForASecond) {
    struct Case {
        const char* name;
        double frame;
        bool looks;
    };
    const Case cases[] = {
        {"5 frames a second", 0.2, false},
        {"20 frames a second", 1.0 / 20, false},
        {"35 frames a second: slow, but the looks stay", 1.0 / 35, true},
    };
    for (const Case& c : cases) {
        DynamicResolution r(1);
        show(r, 0.9, c.frame);
        EXPECT_TRUE(r.looks()) << c.name << ": not at the first judgement";
        show(r, 30, c.frame);
        EXPECT_EQ(r.looks(), c.looks) << c.name;
        r.setScreenRatio(2);
        EXPECT_EQ(r.looks(), c.looks) << c.name << ": gone for good";
    }
    DynamicResolution phone(3);
    EXPECT_EQ(show(phone, 1.2, 0.4), 1);
    ASSERT_FLOAT_EQ(phone.ratio(), 1);
    EXPECT_TRUE(phone.looks()) << "the judgement at 2 does not count at 1";
    EXPECT_EQ(show(phone, 1.2, 0.4), 1);
    EXPECT_FALSE(phone.looks());
}

TEST(DynamicResolution, OneHitchOrAPauseChangesNothing) {
    DynamicResolution r(2);
    for (int i = 0; i < 3600; ++i) r.frameShown(i % 30 == 0 ? 0.2 : kFast);
    EXPECT_FLOAT_EQ(r.ratio(), 2) << "a long frame in each judgement is no slow judgement";
    show(r, 300, 3.0);  // a hidden page, a script's run
    EXPECT_FLOAT_EQ(r.ratio(), 2);
    EXPECT_TRUE(r.looks());
}

TEST(DynamicResolution, StepsBackUpOnlyAfterAWhileAndWaitsLongerAfterAFailedTry) {
    constexpr double kUp = DynamicResolution::kUpSeconds, kRetry = DynamicResolution::kRetrySeconds;
    DynamicResolution r(2);
    show(r, 1, kSlightlySlow);
    ASSERT_FLOAT_EQ(r.ratio(), 1.5f);
    EXPECT_EQ(show(r, 6 * kUp, kFast), 0) << "1.75 proved too slow a moment ago";
    show(r, kRetry, kFast);
    EXPECT_FLOAT_EQ(r.ratio(), 2) << "once the wait is over, back up step by step";
    // The try at 2 fails: the next one waits twice as long.
    show(r, 1, kSlightlySlow);
    const float after = r.ratio();
    ASSERT_LT(after, 2);
    show(r, kRetry + 2 * kUp, kFast);
    EXPECT_FLOAT_EQ(r.ratio(), after);
    show(r, kRetry + 2 * kUp, kFast);
    EXPECT_FLOAT_EQ(r.ratio(), 2);
}

TEST(DynamicResolution, ANewScreenStartsAfresh) {
    DynamicResolution r(2);
    show(r, 4, kSlightlySlow);
    ASSERT_FLOAT_EQ(r.ratio(), 1);
    r.setScreenRatio(1.5f);
    EXPECT_FLOAT_EQ(r.ratio(), 1.5f);
}

}  // namespace
