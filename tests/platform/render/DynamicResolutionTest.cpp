// The page's drawn pixels per CSS pixel: capped, lowered while frames run long, raised again
// with hysteresis.

#include <gtest/gtest.h>

#include "platform/render/DynamicResolution.h"

using engine::DynamicResolution;

namespace {

constexpr double kFast = 1.0 / 60, kSlow = 1.0 / 15;

// Shows `frames` frames of `seconds` each; returns how often the ratio changed.
int show(DynamicResolution& r, int frames, double seconds) {
    int changes = 0;
    for (int i = 0; i < frames; ++i) changes += r.frameShown(seconds) ? 1 : 0;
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
        show(r, 2000, kFast);
        EXPECT_FLOAT_EQ(r.ratio(), c.start) << c.name << ": fast frames never go past it";
    }
}

TEST(DynamicResolution, SlowFramesStepDownToOneAndNoFurther) {
    DynamicResolution r(3);
    EXPECT_EQ(show(r, DynamicResolution::kWindow - 1, kSlow), 0) << "a window is judged whole";
    EXPECT_TRUE(r.frameShown(kSlow));
    EXPECT_FLOAT_EQ(r.ratio(), 2 - DynamicResolution::kStep);
    show(r, 20 * DynamicResolution::kWindow, kSlow);
    EXPECT_FLOAT_EQ(r.ratio(), 1);
}

TEST(DynamicResolution, OneHitchOrAPauseChangesNothing) {
    DynamicResolution r(2);
    for (int i = 0; i < 10 * DynamicResolution::kWindow; ++i)
        r.frameShown(i % DynamicResolution::kWindow == 0 ? kSlow : kFast);
    EXPECT_FLOAT_EQ(r.ratio(), 2) << "a long frame in each window is no slow window";
    show(r, 100, 3.0);  // a hidden page, a script's run
    EXPECT_FLOAT_EQ(r.ratio(), 2);
}

TEST(DynamicResolution, StepsBackUpOnlyAfterAWhileAndWaitsLongerAfterAFailedTry) {
    constexpr int kWindow = DynamicResolution::kWindow, kRetry = DynamicResolution::kRetryFrames;
    DynamicResolution r(2);
    show(r, 2 * kWindow, kSlow);
    ASSERT_FLOAT_EQ(r.ratio(), 1.5f);
    EXPECT_EQ(show(r, 6 * kWindow, kFast), 0) << "1.75 proved too slow a moment ago";
    show(r, kRetry, kFast);
    EXPECT_FLOAT_EQ(r.ratio(), 2) << "once the wait is over, back up step by step";
    // The try at 2 fails: the next one waits twice as long.
    show(r, kWindow, kSlow);
    ASSERT_FLOAT_EQ(r.ratio(), 1.75f);
    show(r, kRetry + 6 * kWindow, kFast);
    EXPECT_FLOAT_EQ(r.ratio(), 1.75f);
    show(r, kRetry, kFast);
    EXPECT_FLOAT_EQ(r.ratio(), 2);
}

TEST(DynamicResolution, ANewScreenStartsAfresh) {
    DynamicResolution r(2);
    show(r, 4 * DynamicResolution::kWindow, kSlow);
    ASSERT_FLOAT_EQ(r.ratio(), 1);
    r.setScreenRatio(1.5f);
    EXPECT_FLOAT_EQ(r.ratio(), 1.5f);
}

}  // namespace
