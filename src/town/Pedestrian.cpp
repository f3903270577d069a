#include "town/Pedestrian.h"

#include <array>
#include <cmath>

using namespace engine;

namespace {

constexpr float kArrived = 0.5f;        // metres from its goal
constexpr float kCrossingShare = 0.6f;  // of goals that are crossings, where there are any
constexpr float kBusMargin = 0.6f;      // room it leaves the bus while crossing
constexpr float kHurry = 2;             // its pace off a crossing, honked at, in crossing paces

float flatDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

void Pedestrian::reflect(TypeBuilder<Pedestrian>& t) {
    t.field("crossSpeed", &Pedestrian::crossSpeed)
        .positive(10)
        .field("patience", &Pedestrian::patience)
        .positive(3600)
        .field("walkLimit", &Pedestrian::walkLimit)
        .positive(3600)
        .field("longestStand", &Pedestrian::longestStand)
        .range(0, 3600);
}

void Pedestrian::place(Ref<StreetLife> life, int slot, Vec3 at, std::uint32_t dice) {
    life_ = life;
    slot_ = slot;
    dice_ = StreetDice(dice);
    object().setPosition(at);
    goal_ = at;
    state_ = State::Walking;
    crossing_ = -1;
    clock_ = 0;
}

void Pedestrian::started() {
    agent_ = object().getComponent<NavMeshAgent>();
    box_ = object().getComponent<Collider>();
    if (const StreetLife* life = life_.tryGet()) chooseGoal(*life);
}

void Pedestrian::chooseGoal(const StreetLife& life, int avoid) {
    const StreetNetwork& net = life.network();
    state_ = State::Walking;
    clock_ = 0;
    crossing_ = -1;
    const int block = net.blockOf(object().position());
    if (block < 0) return;  // not on a block's pavement: it stands where it is
    std::array<int, 8> found{};
    std::array<int, 8> choices{};
    int n = 0;
    const int all = net.crossingsFrom(block, found);
    for (int i = 0; i < all; ++i)
        if (found[static_cast<std::size_t>(i)] != avoid)
            choices[static_cast<std::size_t>(n++)] = found[static_cast<std::size_t>(i)];
    if (n > 0 && dice_.unit() < kCrossingShare) {
        crossing_ = choices[static_cast<std::size_t>(dice_.below(n))];
        const StreetNetwork::Crossing& c = net.crossings()[static_cast<std::size_t>(crossing_)];
        goal_ = c.ends[c.blocks[0] == block ? 0 : 1];
    } else {
        goal_ = net.pavementPoint(block, dice_.below(4), 0.05f + 0.9f * dice_.unit());
    }
    if (NavMeshAgent* agent = agent_.tryGet()) agent->setDestination(goal_);
}

void Pedestrian::update() {
    StreetLife* life = life_.tryGet();
    NavMeshAgent* agent = agent_.tryGet();
    const float dt = deltaTime();
    if (!life || !agent || dt <= 0) return;
    clock_ += dt;
    const Vec3 p = object().position();
    life->walkerAt(slot_, p);
    switch (state_) {
        case State::Walking:
            if (flatDistance(p, goal_) < kArrived) {
                state_ = crossing_ < 0 ? State::Standing : State::Waiting;
                clock_ = 0;
                standFor_ = longestStand * dice_.unit();
            } else if (clock_ > walkLimit) {
                chooseGoal(*life);
            }
            break;
        case State::Standing:
            if (clock_ >= standFor_) chooseGoal(*life);
            break;
        case State::Waiting:
            if (life->mayCross(crossing_)) {
                startCrossing(crossing_);
            } else if (clock_ > patience) {
                chooseGoal(*life, crossing_);
            }
            break;
        case State::Crossing: {
            const StreetNetwork::Crossing& c =
                life->network().crossings()[static_cast<std::size_t>(crossing_)];
            // Anywhere on a crossing the bus honks at, back to the nearer pavement.
            if (!hurry_ && life->horn() &&
                (life->hornedAt(p) || life->hornedAt({(c.area.minX + c.area.maxX) / 2, p.y,
                                                      (c.area.minZ + c.area.maxZ) / 2}))) {
                to_ = flatDistance(p, c.ends[0]) < flatDistance(p, c.ends[1]) ? c.ends[0] : c.ends[1];
                hurry_ = true;
                object().setRotation(Quat::lookRotation({to_.x - p.x, 0, to_.z - p.z}));
            }
            const Vec3 d{to_.x - p.x, 0, to_.z - p.z};
            const float left = d.length();
            const float step = crossSpeed * (hurry_ ? kHurry : 1) * dt;
            const Vec3 dir = d.normalized();
            // It waits while the bus stands where it is going.
            if (life->obstacleAt(p + dir * (step + 0.3f), kBusMargin)) break;
            if (left <= step) {
                object().setPosition(to_);
                setSolid(false);
                agent->setEnabled(true);
                chooseGoal(*life, hurry_ ? crossing_ : -1);
            } else {
                object().setPosition(p + dir * step);
            }
            break;
        }
    }
}

void Pedestrian::startCrossing(int crossing) {
    const StreetLife* life = life_.tryGet();
    if (!life) return;
    const Vec3 p = object().position();
    const StreetNetwork::Crossing& c = life->network().crossings()[static_cast<std::size_t>(crossing)];
    crossing_ = crossing;
    to_ = flatDistance(p, c.ends[0]) > flatDistance(p, c.ends[1]) ? c.ends[0] : c.ends[1];
    if (NavMeshAgent* agent = agent_.tryGet()) agent->setEnabled(false);
    setSolid(true);
    state_ = State::Crossing;
    hurry_ = false;
    clock_ = 0;
    object().setRotation(Quat::lookRotation({to_.x - p.x, 0, to_.z - p.z}));
}

void Pedestrian::setSolid(bool solid) {
    if (Collider* box = box_.tryGet()) box->setEnabled(solid);
}
