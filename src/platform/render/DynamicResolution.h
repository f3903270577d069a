#pragma once
// How many drawn pixels a page gives each CSS pixel of the screen. A phone's screen at ratio 3
// would be drawn with 2.25 times the pixels of ratio 2 for little a player sees, so the ratio
// starts at the screen's own, at most 2. While frames run long it steps down (to 1 at the least:
// text and the HUD are drawn with the scene and would blur below it), and it steps back up once
// they have run short for a good while. Hysteresis keeps it from see-sawing: a step up waits
// three windows of fast frames, and a ratio that proved too slow is not tried again for a long
// while (twice as long each time a step up proves too slow, up to eight times).

#include <vector>

namespace engine {

class DynamicResolution {
public:
    static constexpr float kMostRatio = 2.0f;
    static constexpr float kLeastRatio = 1.0f;
    static constexpr float kStep = 0.25f;
    static constexpr int kWindow = 30;             // frames judged together, by their median
    static constexpr double kSlowSeconds = 1.0 / 45;  // a window slower than this steps down
    static constexpr double kFastSeconds = 1.0 / 55;  // ... faster than this, towards a step up
    static constexpr double kIgnoredSeconds = 0.25;   // a pause, a hidden page: not a frame's cost
    static constexpr int kRetryFrames = 1200;          // before a slow ratio is tried again

    explicit DynamicResolution(float screenRatio);

    // The page moved to a screen of another ratio (or the browser zoomed): start from it again.
    void setScreenRatio(float screenRatio);

    // A frame was shown `seconds` after the one before; true when the ratio changed.
    bool frameShown(double seconds);

    float ratio() const { return ratio_; }

private:
    float screenRatio_ = 1;
    float highest_ = 1;  // the screen's ratio, capped
    float ratio_ = 1;
    std::vector<double> window_;
    int fastWindows_ = 0;
    float ceiling_ = 0;   // the last ratio found too slow, not tried again yet; 0: none
    int retryWait_ = 0;   // frames before the ceiling goes
    int retryFrames_ = kRetryFrames;  // the wait after the next slow window
    bool steppedUp_ = false;          // the last change was a step up
};

}  // namespace engine
