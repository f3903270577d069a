/*
 * Carries out a stop's boarding as one timed sequence, from the bus driving in to the destruction
 * of the zone. triggerEntered() starts it by the name that reflect() registers, so the two strings
 * must stay the same. The students are sent and the lists switched between a fade out and the fade
 * in after it.
 */
#include "objectives/Pick_Drop.h"

#include "level/GameManager.h"
#include "level/Manager.h"
#include "objectives/StopListener.h"
#include "objectives/StudentWalk.h"

namespace {
constexpr double kControlsDelay = 0.1;
constexpr double kDarkening = 1.5;
constexpr double kWalkBeforeLeaving = 4.0;

void fade(const char* state) { levelManager().animator->play(state); }
}  // namespace

void Pick_Drop::triggerEntered(engine::Ref<engine::SceneObject> other) {
    if (other == playerBus()) startSequence("controlPickUp");
}

// In a zone with both flags the second call finds j and k at the ends of their lists and changes
// nothing.
void Pick_Drop::switchLists() {
    for (; j < onObjects.size(); ++j) onObjects[j]->setActive(true);
    for (; k < offObjects.size(); ++k) offObjects[k]->setActive(false);
}

engine::Sequence Pick_Drop::controlPickUp() {
    const auto tellBoarding = [this] {
        StopListener::tellPlayerBus(
            [this](StopListener& bus) { bus.childrenBoarding(objectRef()); });
    };
    i = 0;
    GameManager::Instance->rccCanvas->setActive(false);
    co_await engine::seconds(kControlsDelay);
    if (!pick && !drop) co_return;

    if (pick) {
        fade("Fade_Out");
        co_await engine::seconds(kDarkening);
        for (; i < Passengers.size(); ++i)
            StudentWalk::sendOn(Passengers[i], i,
                                i > 0 ? Passengers[i - 1] : engine::Ref<engine::SceneObject>{});
        tellBoarding();
        switchLists();
        fade("Fade_In");
        co_await engine::seconds(kWalkBeforeLeaving);
    }
    if (drop) {
        fade("Fade_Out");
        co_await engine::seconds(kDarkening);
        // turn starts at 0 in each run although l does not: a run that begins with l at 2 sends
        // that student first.
        for (int turn = 0; l < Passengers.size(); ++l, ++turn)
            StudentWalk::sendOff(Passengers[l], turn);
        tellBoarding();
        switchLists();
        fade("Fade_In");
        co_await engine::seconds(kWalkBeforeLeaving);
    }
    // A zone with one flag gets here about 0.1 + 1.5 + 4 = 5.6 s after entry, one with both after
    // about 11.1 s.
    engine::destroy(objectRef());
}

void Pick_Drop::reflect(engine::TypeBuilder<Pick_Drop>& t) {
    t.field("onObjects", &Pick_Drop::onObjects)
        .field("offObjects", &Pick_Drop::offObjects)
        .field("Passengers", &Pick_Drop::Passengers)
        .field("pick", &Pick_Drop::pick)
        .field("drop", &Pick_Drop::drop)
        .field("i", &Pick_Drop::i)
        .field("j", &Pick_Drop::j)
        .field("k", &Pick_Drop::k)
        .field("l", &Pick_Drop::l)
        .sequence("controlPickUp", &Pick_Drop::controlPickUp);
}
