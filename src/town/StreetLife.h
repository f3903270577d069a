#pragma once
// The town's street life: traffic cars that drive the lanes and walkers on the pavements, as many
// as the player's setting asks for (none, light, busy), and what they know of each other. It
// reads the street network from the district's grid at start, keeping the played level's
// objective zones, every bus spawn point and the streets of the level's own traffic out of it
// (the other levels stay switched off: their zones never fire), places the
// cars and walkers of its pool (inactive children, listed in the scene) and switches on as many
// as the setting wants. Every frame, before they move, it takes a snapshot of them: the cars of
// each lane, the walkers on each crossing, the bus and the levels' own moving cars; cars and
// walkers decide from that snapshot alone, so the order in which they move does not matter.

#include <vector>

#include "platform/core/Engine.h"
#include "town/StreetGrid.h"
#include "town/StreetNetwork.h"

class StreetCar;
class Pedestrian;
class TrafficLights;

// A moving box seen from above: a car, a walker, the bus.
struct StreetBody {
    engine::Vec3 centre;
    engine::Vec3 forward{0, 0, 1};
    float halfLength = 0.5f, halfWidth = 0.5f;

    // Whether the point lies within the box grown by `margin` on every side.
    bool contains(engine::Vec3 p, float margin) const;
};

class StreetLife : public engine::Component {
public:
    engine::Ref<StreetGrid> city;
    // Optional: each level's root, level 1 first, with its zones and traffic. Which one is played
    // comes from the saved "Level"; with none of the ten (free ride) no zone is kept out.
    engine::CheckedArray<engine::Ref<engine::SceneObject>> levels;
    engine::Ref<engine::SceneObject> spawnPoints;  // optional: where the levels' buses start
    int lightCars = 8, busyCars = 20;
    int lightPeople = 15, busyPeople = 40;
    int seed = 7;

    // What a car is doing, as the others see it this frame.
    struct CarView {
        int lane = -1;  // -1: not driving
        int next = -1;
        float along = 0;       // metres of the car's centre along its lane and then its turn
        float turnLength = 0;  // of the way through the junction at the lane's end
        float speed = 0;
        float halfLength = 0;
        bool committed = false;  // past its stop line, into the junction
        TurnKind turn = TurnKind::Straight;
        int borrowed = -1;  // the oncoming lane it drives in to go round a standing bus
        StreetBody body;
    };

    // The number of cars and walkers at density 0, 1 or 2.
    int carsFor(int density) const;
    int peopleFor(int density) const;

    const StreetNetwork& network() const { return network_; }
    const std::vector<CarView>& cars() const { return views_; }
    // The cars on a lane this frame, by index into cars().
    const std::vector<int>& carsOn(int lane) const {
        return laneCars_[static_cast<std::size_t>(lane)];
    }
    // The lights of a junction, if it has any.
    const TrafficLights* lightsAt(int junction) const;
    // The bus and the levels' own cars this frame, and how fast the bus goes.
    const std::vector<StreetBody>& obstacles() const { return obstacles_; }
    float busSpeed() const { return busSpeed_; }
    // Whether the bus sounds its horn this frame, and whether `p` is where a horn is meant for:
    // within earshot ahead of the bus, not far off its line.
    bool horn() const { return horn_; }
    bool hornedAt(engine::Vec3 p) const { return horn_ && aheadOfBus(p); }
    bool aheadOfBus(engine::Vec3 p) const;
    // A car going `carSpeed` along `heading`, of `carMass`, run into from behind by the bus: the
    // two share their momentum along `heading` as two vehicles that meet, the bus slowing to
    // the speed it returns, which the car is pushed on at.
    float rearEnd(engine::Vec3 heading, float carSpeed, float carMass);
    // The bus alone (null when there is none), and its velocity over the ground.
    const StreetBody* bus() const { return busSeen_ ? &obstacles_.front() : nullptr; }
    engine::Vec3 busVelocity() const { return busVelocity_; }
    // Every car and walker this frame, for the autopilot to keep clear of.
    const std::vector<StreetBody>& bodies() const { return bodies_; }

    // Where a walker is this frame: each tells as it moves.
    void walkerAt(int slot, engine::Vec3 p) { walkers_[static_cast<std::size_t>(slot)].centre = p; }
    // Walkers on a crossing this frame.
    int walkersOn(int crossing) const {
        return crossingWalkers_[static_cast<std::size_t>(crossing)];
    }
    // Whether a walker may step onto the crossing now: the lights (where there are any) let it,
    // no car is on it or too near to stop before it, and the bus is well away.
    bool mayCross(int crossing) const;
    // Whether the bus or a level's car stands at `p`, grown by `margin`.
    bool obstacleAt(engine::Vec3 p, float margin) const;

    void started() override;
    void update() override;

    static void reflect(engine::TypeBuilder<StreetLife>& t);

private:
    std::vector<GroundRect> keepOut() const;
    void findLights();
    void placeCars(int count);
    void placePeople(int count);
    void snapshot();

    StreetNetwork network_;
    std::vector<engine::Ref<StreetCar>> carRefs_;
    std::vector<engine::Ref<Pedestrian>> walkerRefs_;  // by slot
    std::vector<engine::Ref<TrafficLights>> lights_;           // per junction; empty where none
    std::vector<engine::Ref<engine::SceneObject>> levelCars_;  // the levels' own traffic
    std::vector<CarView> views_;
    std::vector<std::vector<int>> laneCars_;
    std::vector<int> crossingWalkers_;
    std::vector<StreetBody> obstacles_, bodies_, walkers_;
    engine::Vec3 lastBus_;
    bool busSeen_ = false;
    float busSpeed_ = 0;
    engine::Vec3 busVelocity_;
    bool horn_ = false;
    engine::Ref<engine::SceneObject> busObject_;
};
