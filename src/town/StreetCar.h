#pragma once
// A car of the street life: a kinematic body its street life places in a lane; it drives the
// lanes, picks a way at every junction with its own seeded dice, and follows a smooth arc through
// it. It keeps its gap behind the car ahead, stops at its stop line on red (on amber when it
// can), waits there while the junction is taken by crossing traffic, the lane it is about to
// enter has no room, a walker is on a crossing it is about to cross, or the bus (or a level's
// own car) is in its way, or the bus is coming across fast enough to reach the junction before
// the car is through; and it never moves into the bus. Should the bus run into its front all the
// same (the player drove into a junction it had taken), it backs off the bus's way, and those
// behind it back with it as far as there is room. While it goes round a standing bus in the
// oncoming lane, no car turns into that lane. Honked at from behind, it pulls over to the kerb
// and crawls, so that the bus can go by. Run into from behind by the bus, it is pushed on at the
// speed the two share, as vehicles that meet do (the bus loses only that much), brakes to a
// stop with its hazard lights blinking, waits a moment and carries on. It takes another way out of a junction
// when the bus stands in the lane it meant to enter, and goes round a bus standing in its own
// lane on the other side of the street, once it has waited a moment and the oncoming lane is
// clear alongside; so that no queue grows behind a bus left in a lane.

#include <cstdint>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/render/MeshRenderer.h"
#include "town/StreetLife.h"
#include "town/StreetNetwork.h"

class StreetCar : public engine::Component {
public:
    float cruiseSpeed = 8;      // m/s on a straight lane
    float turnSpeed = 4.5f;     // m/s through a turn
    float acceleration = 2.5f;  // m/s²
    float braking = 4;          // m/s², the braking it plans with
    float gap = 2.5f;           // metres kept behind the car ahead, standing
    float halfLength = 2.2f, halfWidth = 1.0f;
    float passPatience = 3;  // seconds it waits behind a standing bus before going round it
    float yieldTime = 4;     // seconds it keeps to the kerb once honked at
    float hazardTime = 3;    // seconds it stands with its hazard lights on once bumped to a stop

    // Puts the car on `lane`, its centre `along` metres from the lane's start, standing.
    void place(engine::Ref<StreetLife> life, int slot, int lane, float along, std::uint32_t dice);

    void update() override;

    // For the street life's snapshot.
    StreetLife::CarView view() const;

    static void reflect(engine::TypeBuilder<StreetCar>& t);

private:
    // Where the path of lane, turn and next lane is `u` metres along the lane's start (out on
    // the other side of the street where it goes round a bus).
    engine::Vec3 pathPoint(const StreetLife& life, float u, engine::Vec3& heading) const;
    // Metres out to the left at `u` on the way round a standing bus (0 when not going round).
    float passOffset(float u) const;
    // Starts going round the standing obstacle ahead, when the way round is clear and ends
    // before the stop line.
    void startPass(const StreetLife& life);
    // Whether a standing bus (or a level's car) is in lane `lane`.
    bool standingIn(const StreetLife& life, int lane) const;
    // Metres the car's front may still go before something it must not reach.
    float roomAhead(const StreetLife& life) const;
    // What keeps it at the stop line, if anything (the light's colour is judged by the caller).
    bool junctionBlocked(const StreetLife& life) const;
    // Whether the bus, coming across, reaches the junction within `kerbs` before the car could
    // be through it: a car never enters a junction it cannot leave.
    bool busComing(const StreetLife& life, const engine::GroundRect& kerbs) const;
    // Metres it must back: out of the bus that has run into its front, or from a car ahead
    // that backs towards it.
    float backOff(const StreetLife& life) const;
    // Metres it may back before the car behind, a crossing with a walker, or its lane's start.
    float roomBehind(const StreetLife& life) const;
    // Whether the bus is about to run into it from behind: then it is pushed on.
    void bumpedBy(StreetLife& life, float dt);
    void showHazards(bool on);
    // Pulls over to the kerb while it yields to the bus, and back out after.
    void keepToKerb(const StreetLife& life, float dt);
    void advance(const StreetLife& life, float metres);
    void pose(const StreetLife& life);

    engine::Ref<StreetLife> life_;
    int slot_ = -1;
    int lane_ = -1, next_ = -1;
    float along_ = 0, speed_ = 0;
    bool committed_ = false;
    float waited_ = 0;                      // seconds standing still
    float passFrom_ = 0, passTo_ = -1;      // the way round, along the lane; passTo_ < 0: none
    float side_ = 0, sideRate_ = 0;  // metres out to the left of its lane (over to the kerb: < 0)
    float yielding_ = 0;             // seconds it still keeps to the kerb for the bus
    bool bumped_ = false;            // pushed on by the bus, braking to a stop
    float hazard_ = 0, blink_ = 0;   // seconds its hazards still show; their clock (< 0: off)
    std::vector<engine::Ref<engine::MeshRenderer>> lamps_;  // the ones that glow: the hazards
    JunctionTurn turn_;
    StreetDice dice_;
    engine::Vec3 position_, heading_{0, 0, 1};  // as last posed: others read them every frame
};
