/*
 * Runs the fade as two chained sequences that step the canvas group's alpha once a frame. They are
 * started by the names reflect() registers, so a name has to change in both places.
 */
#include "presentation/ImageFader.h"

#include "platform/ui/CanvasGroup.h"

namespace {
// Alpha per second of scaled game time, in both directions.
constexpr float kFadeRate = 0.5f;
constexpr double kHoldSeconds = 2.0;

engine::Ref<engine::CanvasGroup> groupOf(const engine::Component& c) {
    return c.object().component<engine::CanvasGroup>().self<engine::CanvasGroup>();
}
}  // namespace

void ImageFader::Start() {
    // Set before the activation below, which can bring on started(); that would otherwise begin a
    // second cycle.
    startRan_ = true;
    object().setActive(true);
    startSequence("FadeIn");
}

void ImageFader::started() {
    if (!startRan_) Start();
}

engine::Sequence ImageFader::FadeIn() {
    engine::Ref<engine::CanvasGroup> group = groupOf(*this);
    while (group->alpha < 1) {
        // A frame of 0.02 s adds 0.01, so a full ramp from 0 takes 2 s.
        group->alpha += engine::deltaTime() * kFadeRate;
        co_await engine::nextFrame();
    }
    group->interactable = false;
    co_await engine::seconds(kHoldSeconds);
    startSequence("FadeOut");
}

engine::Sequence ImageFader::FadeOut() {
    engine::Ref<engine::CanvasGroup> group = groupOf(*this);
    while (group->alpha > 0) {
        group->alpha -= engine::deltaTime() * kFadeRate;
        co_await engine::nextFrame();
    }
    group->interactable = false;
    co_await engine::seconds(0);
    engine::log().info("During fade Out");
    object().setActive(false);
}

void ImageFader::reflect(engine::TypeBuilder<ImageFader>& t) {
    t.op("Start", &ImageFader::Start)
        .sequence("FadeIn", &ImageFader::FadeIn)
        .sequence("FadeOut", &ImageFader::FadeOut);
}
