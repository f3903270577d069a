#pragma once
// State animation played by name. Each state is a clip of `length` seconds of game time that
// takes the alpha of the object's canvas group (or, without one, its image) from `alphaFrom` to
// `alphaTo`; a negative `alphaFrom` leaves the alpha alone. The current state keeps writing its
// alpha every frame, its end value once it is over, until another state plays. Triggers play the
// state listed beside them; bool parameters are kept for the objects that read them (a student's
// "walk", a passenger's "tray").
//
// The states are parallel arrays, in the scene file as in code:
//   "states": ["Idle", "Fade_Out", "Fade_In"], "lengths": [0, 1, 1],
//   "alphaFrom": [-1, 0, 1], "alphaTo": [-1, 1, 0]

#include <map>
#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace engine {

class Animator : public Component {
public:
    CheckedArray<std::string> states;
    CheckedArray<float> lengths;
    CheckedArray<float> alphaFrom;
    CheckedArray<float> alphaTo;
    CheckedArray<std::string> triggers;       // trigger names ...
    CheckedArray<std::string> triggerStates;  // ... and the state each one plays
    std::string defaultState;                 // played when the component starts

    // Plays a state from its start. An unknown state is logged and the current one goes on, so
    // that the mission script that asked runs on.
    void play(std::string_view state);
    // Plays the state listed for the trigger; a trigger with no state is logged.
    void setTrigger(std::string_view trigger);
    void setBool(std::string_view name, bool value) { bools_[std::string(name)] = value; }
    bool getBool(std::string_view name) const;  // false for a bool never set
    const std::string& currentState() const { return current_; }
    float stateTime() const { return static_cast<float>(elapsed_); }  // game seconds in the state
    float normalizedTime() const;                                     // 0..1 through the state
    bool hasTrigger(std::string_view name) const;  // set at least once (a record for tests)

    void started() override;
    void update() override;

    static void reflect(TypeBuilder<Animator>& t) {
        t.field("states", &Animator::states)
            .field("lengths", &Animator::lengths)
            .field("alphaFrom", &Animator::alphaFrom)
            .field("alphaTo", &Animator::alphaTo)
            .field("triggers", &Animator::triggers)
            .field("triggerStates", &Animator::triggerStates)
            .field("defaultState", &Animator::defaultState)
            .op("Play", &Animator::playByName)
            .op("SetTrigger", &Animator::setTriggerByName);
    }

private:
    void playByName(std::string state) { play(state); }
    void setTriggerByName(std::string trigger) { setTrigger(trigger); }
    float length() const;
    void apply();
    int stateIndex(std::string_view state) const;

    std::map<std::string, bool, std::less<>> bools_;
    std::vector<std::string> firedTriggers_;
    std::string current_;
    int currentIndex_ = -1;
    double elapsed_ = 0;
};

}  // namespace engine
