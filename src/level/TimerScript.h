#pragma once
// The countdown of the timed level, on the level controller's `timer` object, which the level's
// mission script switches on. Counts whole seconds of game time and fails the level at 0 unless
// the level has been won; the level end switches the object off, which stops it.

#include "platform/core/Engine.h"
#include "platform/ui/Text.h"

class TimerScript : public engine::Component {
public:
    int timeLeft = 5;  // whole seconds left; the level's allowance
    engine::Ref<engine::Text> countdownText;

    void started() override;
    void update() override;
    // Takes one second off every second of game time, without end. Started and stopped by its
    // name, so that the per-frame check can stop it without holding on to it.
    engine::Sequence LoseTime();

    static void reflect(engine::TypeBuilder<TimerScript>& t);
};
