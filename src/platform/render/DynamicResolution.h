#pragma once
// How many drawn pixels a page gives each CSS pixel of the screen, and whether the picture can
// afford its looks (the sun's shadows, smoothed edges). A phone's screen at ratio 3 would be
// drawn with 2.25 times the pixels of ratio 2 for little a player sees, so the ratio starts at
// the screen's own, at most 2.
//
// Frames are judged by time: every half second of shown frames (at least three frames), by
// their median. A slow judgement steps the ratio down at once by as much as the frame is too
// long, the drawn pixels going with the square of the ratio (down to 1 at the least: text and
// the HUD are drawn with the scene and would blur below it). When even the least ratio runs too
// slow for a second, the looks go for good (the page's next start tries them again). The ratio
// steps back up one step once frames have run short for a few seconds. Hysteresis keeps it from
// see-sawing: a ratio that proved too slow is not tried again for a long while (twice as long
// each time a step up proves too slow, up to eight times).

#include <vector>

namespace engine {

class DynamicResolution {
public:
    static constexpr float kMostRatio = 2.0f;
    static constexpr float kLeastRatio = 1.0f;
    static constexpr float kStep = 0.25f;             // ratios below the highest are multiples of it
    static constexpr double kJudgedSeconds = 0.5;     // frames judged together, by their median
    static constexpr int kJudgedFrames = 3;           // ... and at least this many
    static constexpr double kSlowSeconds = 1.0 / 45;  // a median slower than this steps down
    static constexpr double kAimSeconds = 1.0 / 50;   // ... by as much as it takes to reach this
    static constexpr double kFastSeconds = 1.0 / 55;  // ... faster than this, towards a step up
    static constexpr double kUpSeconds = 3;           // of fast frames before a step up
    static constexpr double kPlainSeconds = 1.0 / 30; // at the least ratio: the looks go
    static constexpr double kPlainJudgedSeconds = 1;  // ... once it has been so this long
    static constexpr double kIgnoredSeconds = 1.5;    // a pause, a hidden page: not a frame's cost
    static constexpr double kRetrySeconds = 20;       // before a slow ratio is tried again

    explicit DynamicResolution(float screenRatio);

    // The page moved to a screen of another ratio (or the browser zoomed): start from it again
    // (the looks, once gone, stay gone).
    void setScreenRatio(float screenRatio);

    // A frame was shown `seconds` after the one before; true when the ratio or the looks changed.
    bool frameShown(double seconds);

    float ratio() const { return ratio_; }
    // False once even the least ratio could not hold the frame time.
    bool looks() const { return looks_; }

private:
    void judge(double median, double judgedSeconds);

    float screenRatio_ = 0;  // none yet
    float highest_ = 1;  // the screen's ratio, capped
    float ratio_ = 1;
    bool looks_ = true;
    std::vector<double> judged_;  // the frames being judged
    double judgedSeconds_ = 0;
    double fastSeconds_ = 0;       // of fast judgements in a row
    double slowAtLeastSeconds_ = 0; // of judgements at the least ratio too slow for the looks
    float ceiling_ = 0;            // the last ratio found too slow, not tried again yet; 0: none
    double retryWait_ = 0;         // seconds before the ceiling goes
    double retrySeconds_ = kRetrySeconds;  // the wait after the next slow judgement
    bool steppedUp_ = false;               // the last change was a step up
    bool changed_ = false;
};

}  // namespace engine
