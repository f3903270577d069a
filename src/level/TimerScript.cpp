#include "level/TimerScript.h"

#include <string>

#include "level/GameManager.h"

void TimerScript::reflect(engine::TypeBuilder<TimerScript>& t) {
    t.field("timeLeft", &TimerScript::timeLeft)
        .field("countdownText", &TimerScript::countdownText)
        .sequence("LoseTime", &TimerScript::LoseTime);
}

void TimerScript::started() { startSequence("LoseTime"); }

engine::Sequence TimerScript::LoseTime() {
    for (;;) {
        co_await engine::seconds(1);
        timeLeft -= 1;
    }
}

void TimerScript::update() {
    GameManager& gm = GameManager::Instance.get();
    if (gm.levelEnded) {
        stopSequence("LoseTime");  // the clock stops where the bus reached the end
        return;
    }
    countdownText->setTextUtf8(std::to_string(timeLeft));
    if (timeLeft > 0) return;
    stopSequence("LoseTime");
    countdownText->setTextUtf8("Times Up!");
    // Switches this object off too, which ends this check.
    gm.failLevel(gm.timer, "Time's up! Reach the school before the countdown ends.");
}
