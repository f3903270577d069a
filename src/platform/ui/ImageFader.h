#pragma once
// Fades the panel it sits on in, holds it, and fades it out again (the level-complete banner of a
// finishing parking zone, or any screen's panel). Each run of Start is one cycle: the panel's
// object is activated, the canvas group's alpha rises at 0.5 per second from wherever it stands to
// 1, stays 2 seconds, falls at the same rate to 0, and the object is deactivated. Every ramp and
// wait runs on scaled time.

#include "platform/core/Engine.h"

namespace engine {

class ImageFader : public Component {
public:
    // Runs at the component's start, and whenever another component invokes it by name. A run
    // invoked on a panel that had never been active counts as its start-up run, so activating the
    // panel that way gives one cycle, not two.
    void Start();

    // The two halves of a cycle; FadeIn starts FadeOut when its hold ends.
    Sequence FadeIn();
    Sequence FadeOut();

    void started() override;

    static void reflect(TypeBuilder<ImageFader>& t);

private:
    bool startRan_ = false;
};

}  // namespace engine
