/*
 * Derives both axes' signals from game time and the timing fields, then colours the lamps to
 * match. signalAt() reads the colour off the phase, and signal(), mayWalkAcross() and update()
 * build on it. started() has to collect the heads first, since show() paints only those; after
 * that update() repaints only on a change.
 */
#include "town/TrafficLights.h"

#include <cmath>
#include <string>

using namespace engine;

namespace {

struct LampColours {
    Color on, off;
};
// Red, amber, green.
const std::array<LampColours, 3> kLamps = {{
    {{1.0f, 0.16f, 0.12f, 1}, {0.25f, 0.06f, 0.05f, 1}},
    {{1.0f, 0.7f, 0.05f, 1}, {0.26f, 0.19f, 0.05f, 1}},
    {{0.15f, 0.95f, 0.4f, 1}, {0.05f, 0.2f, 0.1f, 1}},
}};
// The order matters: started() takes even indices as traffic along z and odd ones as along x.
const char* const kApproaches[4] = {"South", "West", "North", "East"};
const char* const kLampNames[3] = {"Red", "Amber", "Green"};

// Signal counts from Green, the lamps from Red, so a plain cast would pick the wrong lamp.
int lampOf(Signal s) { return s == Signal::Red ? 0 : s == Signal::Amber ? 1 : 2; }

}  // namespace

void TrafficLights::reflect(TypeBuilder<TrafficLights>& t) {
    t.field("greenTime", &TrafficLights::greenTime)
        .positive(600)
        .field("amberTime", &TrafficLights::amberTime)
        .positive(60)
        .field("allRedTime", &TrafficLights::allRedTime)
        .range(0, 60)
        .field("offset", &TrafficLights::offset)
        .field("walkTime", &TrafficLights::walkTime)
        .range(0, 600);
}

double TrafficLights::phase(double seconds) const {
    const double c = cycle();
    const double p = std::fmod(seconds + offset, c);
    // fmod keeps the sign of its input: with a cycle of 30, -4 stays -4 and becomes 26 here.
    return p < 0 ? p + c : p;
}

Signal TrafficLights::signalAt(Axis axis, double seconds) const {
    double p = phase(seconds);
    // Traffic along x runs half a cycle behind. By default, phase 0 becomes 15, which is red, and
    // phase 15 becomes 0, the start of its green.
    if (axis == kAlongX) p = std::fmod(p + cycle() / 2, cycle());
    if (p < greenTime) return Signal::Green;
    if (p < greenTime + amberTime) return Signal::Amber;
    return Signal::Red;
}

Signal TrafficLights::signal(Axis axis) const { return signalAt(axis, world().time().gameTime); }

bool TrafficLights::mayWalkAcross(Axis axis) const {
    const double now = world().time().gameTime;
    // By default, traffic along z has red from phase 13 to 30, so walkers may start from 13 until
    // just before 21.
    return signalAt(axis, now) == Signal::Red && signalAt(axis, now + walkTime) == Signal::Red;
}

void TrafficLights::started() {
    headCount_ = 0;
    for (int a = 0; a < 4; ++a) {
        const Ref<SceneObject> approach = object().findChild(kApproaches[a]);
        // An absent approach is skipped and the found ones fill heads_ from the front, but an
        // approach without one of its lamps throws.
        if (!approach) continue;
        Head& h = heads_[static_cast<std::size_t>(headCount_++)];
        h.axis = a % 2 == 0 ? kAlongZ : kAlongX;
        for (int l = 0; l < 3; ++l) {
            const Ref<SceneObject> lamp = approach->findChild(kLampNames[l]);
            if (!lamp)
                throw MissingReference("no lamp '" + std::string(kLampNames[l]) + "' under '" +
                                       approach->path() + "'");
            h.lamps[static_cast<std::size_t>(l)] = lamp->getComponent<MeshRenderer>();
        }
    }
    update();
}

void TrafficLights::update() {
    const Signal z = signal(kAlongZ), x = signal(kAlongX);
    if (shown_ && z == shownZ_ && x == shownX_) return;
    show(z, x);
}

void TrafficLights::show(Signal alongZ, Signal alongX) {
    shown_ = true;
    shownZ_ = alongZ;
    shownX_ = alongX;
    for (int i = 0; i < headCount_; ++i) {
        const Head& h = heads_[static_cast<std::size_t>(i)];
        const int on = lampOf(h.axis == kAlongZ ? alongZ : alongX);
        for (int l = 0; l < 3; ++l) {
            MeshRenderer* r = h.lamps[static_cast<std::size_t>(l)].tryGet();
            if (!r) continue;
            r->color = l == on ? kLamps[static_cast<std::size_t>(l)].on
                               : kLamps[static_cast<std::size_t>(l)].off;
            r->lit = l != on;
        }
    }
}
