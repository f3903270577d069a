#include "platform/render/DynamicResolution.h"

#include <algorithm>

namespace engine {

DynamicResolution::DynamicResolution(float screenRatio) {
    screenRatio_ = screenRatio > 0 ? screenRatio : 1;
    highest_ = std::min(screenRatio_, kMostRatio);
    ratio_ = highest_;
}

void DynamicResolution::setScreenRatio(float screenRatio) {
    if (screenRatio <= 0) screenRatio = 1;
    if (screenRatio == screenRatio_) return;
    screenRatio_ = screenRatio;
    highest_ = std::min(screenRatio_, kMostRatio);
    ratio_ = highest_;
    window_.clear();
    fastWindows_ = 0;
    ceiling_ = 0;
    retryWait_ = 0;
    steppedUp_ = false;
    retryFrames_ = kRetryFrames;
}

bool DynamicResolution::frameShown(double seconds) {
    if (retryWait_ > 0 && --retryWait_ == 0) ceiling_ = 0;
    if (seconds <= 0 || seconds > kIgnoredSeconds) return false;
    window_.push_back(seconds);
    if (static_cast<int>(window_.size()) < kWindow) return false;
    std::nth_element(window_.begin(), window_.begin() + kWindow / 2, window_.end());
    const double median = window_[kWindow / 2];
    window_.clear();
    const float least = std::min(kLeastRatio, highest_);
    if (median > kSlowSeconds && ratio_ > least) {
        if (steppedUp_) retryFrames_ = std::min(2 * retryFrames_, 8 * kRetryFrames);
        ceiling_ = ratio_;
        retryWait_ = retryFrames_;
        ratio_ = std::max(least, ratio_ - kStep);
        fastWindows_ = 0;
        steppedUp_ = false;
        return true;
    }
    fastWindows_ = median < kFastSeconds ? fastWindows_ + 1 : 0;
    const float up = std::min(highest_, ratio_ + kStep);
    if (fastWindows_ >= 3 && up > ratio_ && (ceiling_ == 0 || up < ceiling_)) {
        ratio_ = up;
        fastWindows_ = 0;
        steppedUp_ = true;
        return true;
    }
    return false;
}

}  // namespace engine
