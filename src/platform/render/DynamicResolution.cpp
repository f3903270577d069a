/*
 * Gathers the times of shown frames into batches and moves the drawing ratio by each batch's
 * median. frameShown collects the times and hands a full batch to judge, which steps down at once
 * but up only after a run of fast batches, and sets changed_ for frameShown to return. A ratio
 * found too slow becomes a ceiling that bars its return until a wait runs out.
 */
#include "platform/render/DynamicResolution.h"

#include <algorithm>
#include <cmath>

namespace engine {

DynamicResolution::DynamicResolution(float screenRatio) { setScreenRatio(screenRatio); }

void DynamicResolution::setScreenRatio(float screenRatio) {
    if (screenRatio <= 0) screenRatio = 1;
    // A repeated call with the same ratio must not wipe the ceiling and the waits learnt so far.
    if (screenRatio == screenRatio_) return;
    screenRatio_ = screenRatio;
    highest_ = std::min(screenRatio_, kMostRatio);
    ratio_ = highest_;
    judged_.clear();
    judgedSeconds_ = 0;
    fastSeconds_ = 0;
    slowAtLeastSeconds_ = 0;
    ceiling_ = 0;
    retryWait_ = 0;
    steppedUp_ = false;
    retrySeconds_ = kRetrySeconds;
}

bool DynamicResolution::frameShown(double seconds) {
    if (seconds <= 0 || seconds > kIgnoredSeconds) return false;
    judged_.push_back(seconds);
    judgedSeconds_ += seconds;
    if (judgedSeconds_ < kJudgedSeconds || static_cast<int>(judged_.size()) < kJudgedFrames)
        return false;
    const auto middle = judged_.begin() + static_cast<std::ptrdiff_t>(judged_.size() / 2);
    std::nth_element(judged_.begin(), middle, judged_.end());
    const double median = *middle, judgedSeconds = judgedSeconds_;
    judged_.clear();
    judgedSeconds_ = 0;
    changed_ = false;
    judge(median, judgedSeconds);
    return changed_;
}

void DynamicResolution::judge(double median, double judgedSeconds) {
    if (retryWait_ > 0 && (retryWait_ -= judgedSeconds) <= 0) ceiling_ = 0;
    const float least = std::min(kLeastRatio, highest_);
    if (ratio_ <= least && looks_) {
        slowAtLeastSeconds_ = median > kPlainSeconds ? slowAtLeastSeconds_ + judgedSeconds : 0;
        if (slowAtLeastSeconds_ >= kPlainJudgedSeconds) {
            looks_ = false;
            changed_ = true;
            fastSeconds_ = 0;
            return;
        }
    }
    if (median > kSlowSeconds && ratio_ > least) {
        // A step down that follows a step up doubles the wait, from 20 seconds to 40, 80 and at
        // most 160.
        if (steppedUp_) retrySeconds_ = std::min(2 * retrySeconds_, 8 * kRetrySeconds);
        ceiling_ = ratio_;
        retryWait_ = retrySeconds_;
        // The drawn pixels, and so roughly the frame's time, go with the square of the ratio.
        const float fitting = ratio_ * static_cast<float>(std::sqrt(kAimSeconds / median));
        // A median of 0.04 s at ratio 2 fits 1.41, which rounds down to 1.25.
        const float stepped = std::floor(fitting / kStep) * kStep;
        ratio_ = std::max(least, std::min(stepped, ratio_ - kStep));
        fastSeconds_ = 0;
        steppedUp_ = false;
        changed_ = true;
        return;
    }
    fastSeconds_ = median < kFastSeconds ? fastSeconds_ + judgedSeconds : 0;
    const float up = std::min(highest_, ratio_ + kStep);
    // With a ceiling of 1.5, a ratio of 1 may rise to 1.25 but no further while the ceiling
    // stands.
    if (fastSeconds_ >= kUpSeconds && up > ratio_ && (ceiling_ == 0 || up < ceiling_)) {
        ratio_ = up;
        fastSeconds_ = 0;
        steppedUp_ = true;
        changed_ = true;
    }
}

}  // namespace engine
