#pragma once
// The lights of one junction: a pole for each approach with red, amber and green lamps, switched
// from game time alone, so that every run shows the same phases. Traffic along z has green, then
// amber, then all four approaches red for a moment; then traffic along x has its turn. A lamp that
// is on glows (drawn unshaded); one that is off is a dark glass.
//
// Its children are the approaches, named for where their traffic comes from ("South", "West",
// "North", "East"), each with lamps "Red", "Amber" and "Green" beneath it.

#include <array>

#include "platform/core/Engine.h"
#include "platform/render/MeshRenderer.h"
#include "town/StreetNetwork.h"

enum class Signal { Green, Amber, Red };

class TrafficLights : public engine::Component {
public:
    float greenTime = 10;  // seconds
    float amberTime = 3;
    float allRedTime = 2;
    float offset = 0;    // seconds added to game time: neighbouring junctions need not agree
    float walkTime = 9;  // walkers step off only while the traffic across has red this long ahead

    // The signal for traffic along `axis` at `seconds` of game time.
    Signal signalAt(Axis axis, double seconds) const;
    Signal signal(Axis axis) const;  // now
    // Whether a walker may step onto a crossing over a street along `axis` now: its traffic has
    // red for at least walkTime more.
    bool mayWalkAcross(Axis axis) const;
    float cycle() const { return 2 * (greenTime + amberTime + allRedTime); }

    void started() override;
    void update() override;

    static void reflect(engine::TypeBuilder<TrafficLights>& t);

private:
    struct Head {
        std::array<engine::Ref<engine::MeshRenderer>, 3> lamps;  // red, amber, green
        Axis axis = kAlongZ;
    };
    // Seconds into the cycle, 0 at the start of green along z.
    double phase(double seconds) const;
    void show(Signal alongZ, Signal alongX);

    std::array<Head, 4> heads_;
    int headCount_ = 0;
    Signal shownZ_ = Signal::Green, shownX_ = Signal::Green;
    bool shown_ = false;
};
