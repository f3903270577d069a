/*
 * Runs a fade as two chained sequences over the alpha of the CanvasGroup on the same object. Start
 * activates the object and starts FadeIn, which starts FadeOut after its hold, and FadeOut ends by
 * deactivating the object.
 */
#include "platform/ui/ImageFader.h"

#include "platform/ui/CanvasGroup.h"

namespace engine {

namespace {
// Alpha per second of scaled game time, in both directions.
constexpr float kFadeRate = 0.5f;
constexpr double kHoldSeconds = 2.0;

Ref<CanvasGroup> groupOf(const Component& c) {
    return c.object().component<CanvasGroup>().self<CanvasGroup>();
}
}  // namespace

void ImageFader::Start() {
    // Set before setActive, so that a started() brought on by the activation finds it true and
    // does not begin a second cycle.
    startRan_ = true;
    object().setActive(true);
    startSequence("FadeIn");
}

void ImageFader::started() {
    if (!startRan_) Start();
}

Sequence ImageFader::FadeIn() {
    Ref<CanvasGroup> group = groupOf(*this);
    // From 0 this takes 2 seconds, and the last step may end slightly above 1.
    while (group->alpha < 1) {
        group->alpha += deltaTime() * kFadeRate;
        co_await nextFrame();
    }
    group->interactable = false;
    co_await seconds(kHoldSeconds);
    startSequence("FadeOut");
}

Sequence ImageFader::FadeOut() {
    Ref<CanvasGroup> group = groupOf(*this);
    while (group->alpha > 0) {
        group->alpha -= deltaTime() * kFadeRate;
        co_await nextFrame();
    }
    group->interactable = false;
    co_await seconds(0);
    log().info("During fade Out");
    object().setActive(false);
}

void ImageFader::reflect(TypeBuilder<ImageFader>& t) {
    t.op("Start", &ImageFader::Start)
        .sequence("FadeIn", &ImageFader::FadeIn)
        .sequence("FadeOut", &ImageFader::FadeOut);
}

}  // namespace engine
