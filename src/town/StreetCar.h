#pragma once
// A car of the street life: a kinematic body its street life places in a lane; it drives the
// lanes, picks a way at every junction with its own seeded dice, and follows a smooth arc through
// it. It keeps its gap behind the car ahead, stops at its stop line on red (on amber when it
// can), waits there while the junction is taken by crossing traffic, the lane it is about to
// enter has no room, a walker is on a crossing it is about to cross, or the bus (or a level's
// own car) is in its way; and it never moves into the bus: however long the bus stands in its
// way, it waits.

#include <cstdint>

#include "platform/core/Engine.h"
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

    // Puts the car on `lane`, its centre `along` metres from the lane's start, standing.
    void place(engine::Ref<StreetLife> life, int slot, int lane, float along, std::uint32_t dice);

    void update() override;

    // For the street life's snapshot.
    StreetLife::CarView view() const;

    static void reflect(engine::TypeBuilder<StreetCar>& t);

private:
    // Where the path of lane, turn and next lane is `u` metres along the lane's start.
    engine::Vec3 pathPoint(const StreetLife& life, float u, engine::Vec3& heading) const;
    // Metres the car's front may still go before something it must not reach.
    float roomAhead(const StreetLife& life) const;
    // What keeps it at the stop line, if anything (the light's colour is judged by the caller).
    bool junctionBlocked(const StreetLife& life) const;
    void advance(const StreetLife& life, float metres);
    void pose(const StreetLife& life);

    engine::Ref<StreetLife> life_;
    int slot_ = -1;
    int lane_ = -1, next_ = -1;
    float along_ = 0, speed_ = 0;
    bool committed_ = false;
    JunctionTurn turn_;
    StreetDice dice_;
    engine::Vec3 position_, heading_{0, 0, 1};  // as last posed: others read them every frame
};
