/*
 * Runs one named state at a time and writes its alpha to the object. play resolves the name to an
 * index, resets the clock and applies the first alpha; update adds frame time and applies again,
 * with no step that ends a state. setTrigger is a lookup that leads to play. The two free
 * functions at the top also serve the Animation component.
 */
#include "platform/anim/Animator.h"

#include <algorithm>

#include "platform/anim/Playback.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"

namespace engine {

void setAnimatedAlpha(SceneObject& o, float alpha) {
    // The canvas group wins, and the image's own colour is then left alone. An object with neither
    // is silently unchanged.
    if (Ref<CanvasGroup> group = o.getComponent<CanvasGroup>()) {
        group->alpha = alpha;
    } else if (Ref<Image> image = o.getComponent<Image>()) {
        image->color.a = alpha;
    }
}

float clipProgress(double elapsed, float length) {
    // Testing the length first keeps the division below from meeting zero. A negative elapsed time
    // counts as 0.
    if (length <= 0 || elapsed >= length * (1 - 1e-6)) return 1;
    return static_cast<float>(std::max(0.0, elapsed / length));
}

int Animator::stateIndex(std::string_view state) const {
    for (int i = 0; i < states.size(); ++i)
        if (states[i] == state) return i;
    return -1;
}

void Animator::play(std::string_view state) {
    int i = stateIndex(state);
    // Nothing is assigned until the name is found. Playing the current state again restarts it
    // from 0.
    if (i < 0) {
        log().error(describe() + ": no state '" + std::string(state) + "' to play");
        return;
    }
    current_ = std::string(state);
    currentIndex_ = i;
    elapsed_ = 0;
    apply();
}

void Animator::setTrigger(std::string_view trigger) {
    // Recorded before the lookup, so hasTrigger is true even for a trigger that plays no state.
    firedTriggers_.emplace_back(trigger);
    // Only the first matching entry plays, and a trigger beyond the end of triggerStates counts as
    // having no state.
    for (int i = 0; i < triggers.size() && i < triggerStates.size(); ++i)
        if (triggers[i] == trigger) {
            play(triggerStates[i]);
            return;
        }
    log().warning(describe() + ": trigger '" + std::string(trigger) + "' plays no state");
}

bool Animator::hasTrigger(std::string_view name) const {
    return std::find(firedTriggers_.begin(), firedTriggers_.end(), name) != firedTriggers_.end();
}

bool Animator::getBool(std::string_view name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

float Animator::length() const {
    // A missing length reads as 0, which clipProgress treats as finished, so such a state goes
    // straight to its end alpha.
    return currentIndex_ >= 0 && currentIndex_ < lengths.size() ? lengths[currentIndex_] : 0;
}

float Animator::normalizedTime() const {
    return currentIndex_ < 0 ? 0 : clipProgress(elapsed_, length());
}

void Animator::started() {
    if (current_.empty() && !defaultState.empty()) play(defaultState);
}

void Animator::update() {
    if (currentIndex_ < 0) return;
    elapsed_ += deltaTime();
    apply();
}

void Animator::apply() {
    if (currentIndex_ >= alphaFrom.size() || currentIndex_ >= alphaTo.size()) return;
    float a0 = alphaFrom[currentIndex_];
    if (a0 < 0) return;
    float t = clipProgress(elapsed_, length());
    // Fading from 1 to 0 over 1 s, 0.25 s in, gives 1 + (0 - 1) * 0.25 = 0.75.
    setAnimatedAlpha(object(), a0 + (alphaTo[currentIndex_] - a0) * t);
}

}  // namespace engine
