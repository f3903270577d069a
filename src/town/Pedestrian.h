#pragma once
// A walker of the street life: on its navigation agent it walks the pavements of its block, to a
// point on them or to the end of a zebra crossing; there it waits until it may cross (the lights
// let it where there are lights, no car is near, the bus is well away) and walks straight over,
// pausing while the bus stands in its way. It never walks onto a crossing the street network
// keeps clear for the levels, and gives up waiting after a while; now and then it stands a few
// seconds where it got to. Honked at by the bus while on a crossing, it hurries back to the
// pavement it is nearer (honked at on the kerb, it does not step out). On the pavement it steps
// aside, off the bus's way, from a bus coming at it, and back once it has gone by: never hurt. Its box (the first collider on its object) is solid while it crosses,
// the only time the bus can meet it: something the bus bumps into, and no bus, so no objective
// zone takes it for one.

#include <cstdint>

#include "platform/core/Engine.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "town/StreetLife.h"
#include "town/StreetNetwork.h"

class Pedestrian : public engine::Component {
public:
    float crossSpeed = 1.4f;  // m/s over a crossing
    float patience = 40;      // seconds it waits at a crossing before it walks elsewhere
    float walkLimit = 120;    // seconds it walks towards one goal before it picks another
    float longestStand = 8;   // seconds it may stand at a goal on the pavement

    // Puts the walker at `at` (on a pavement) with its own dice.
    void place(engine::Ref<StreetLife> life, int slot, engine::Vec3 at, std::uint32_t dice);

    void started() override;
    void update() override;

    // The crossing it is walking over, -1 when on a pavement. The street life counts the walkers
    // on each crossing from this in its snapshot, so a walker switched off mid-crossing gives it
    // back at the next frame.
    int crossing() const { return state_ == State::Crossing ? crossing_ : -1; }
    // Steps onto `crossing` from where it stands, towards its far end.
    void startCrossing(int crossing);

    static void reflect(engine::TypeBuilder<Pedestrian>& t);

private:
    enum class State { Walking, Standing, Waiting, Crossing, SteppingAside };
    // Whether the bus, as it goes, comes over where the walker stands within a moment.
    bool busComingAt(const StreetLife& life, engine::Vec3 p) const;
    // Steps aside from the bus, off its line.
    void stepAside(const StreetLife& life, engine::Vec3 p);
    void chooseGoal(const StreetLife& life, int avoid = -1);
    void setSolid(bool solid);

    engine::Ref<StreetLife> life_;
    engine::Ref<engine::NavMeshAgent> agent_;
    engine::Ref<engine::Collider> box_;
    int slot_ = -1;  // among the street life's walkers
    State state_ = State::Walking;
    int crossing_ = -1;       // the one it walks to, waits at or walks over
    engine::Vec3 goal_, to_;  // where it walks to on the pavement, and over a crossing
    float clock_ = 0;         // seconds in the current state
    bool hurry_ = false;      // off the crossing the quickest way, honked at
    engine::Vec3 from_;       // where it stepped aside from, to go back to
    float standFor_ = 0;      // seconds it stands where it got to
    StreetDice dice_;
};
