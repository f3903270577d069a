/*
 * Moves one walker through a small state machine, run once a frame by update(). chooseGoal()
 * starts each round: the walker walks to a goal, stands there or waits at a crossing, perhaps
 * crosses, and chooses again. On the pavement the navigation agent moves it; while it crosses or
 * steps aside the agent is off and update() sets the position itself, so each way into those
 * states switches the agent off and each way out switches it on again before a new goal is chosen.
 */
#include "town/Pedestrian.h"

#include <array>
#include <cmath>

using namespace engine;

namespace {

constexpr float kArrived = 0.5f;        // metres from its goal
constexpr float kCrossingShare = 0.6f;  // of goals that are crossings, where there are any
constexpr float kBusMargin = 0.6f;      // room it leaves the bus while crossing
constexpr float kHurry = 2;             // its pace off a crossing, honked at, in crossing paces
// Out of the bus's way: when the bus would come within kAsideMargin of it in kAsideWarning
// seconds, it steps that far clear of the bus's side, at kAsidePace.
constexpr float kAsideWarning = 2, kAsideMargin = 1, kAsidePace = 3, kWalkerRadius = 0.3f;

// Height is left out, so a goal a little above or below the walker still counts as reached.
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
    // With the goal where it stands, a walker that finds no other goal counts as arrived and
    // simply stands, then tries again.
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

// Picks a crossing of the walker's block or a point on its pavement, and restarts the state and
// its clock. `avoid` is a crossing to leave out; the default -1 matches none. Off the pavement it
// returns early with the old goal kept.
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
        // blocks and ends go in pairs, so this is the end on the walker's own side of the road.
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
    // A walker already stepping aside is left out, or from_ would be overwritten and its way back
    // lost. After stepAside() the switch below already runs the new state, in this same frame.
    if (state_ != State::Crossing && state_ != State::SteppingAside && busComingAt(*life, p))
        stepAside(*life, p);
    switch (state_) {
        case State::SteppingAside: {
            // Aside till the bus has gone by, then back to the pavement where it stood.
            const bool back = !busComingAt(*life, to_) && !life->obstacleAt(from_, kAsideMargin);
            // Decided anew each frame: if the bus comes at the spot again while the walker is on
            // its way back, it turns round and goes out once more.
            const Vec3 target = back ? from_ : to_;
            const Vec3 d{target.x - p.x, 0, target.z - p.z};
            const float step = kAsidePace * dt;
            if (d.length() > step) {
                object().setPosition(p + d.normalized() * step);
            } else {
                object().setPosition(target);
                if (back) {
                    agent->setEnabled(true);
                    chooseGoal(*life);
                }
            }
            break;
        }
        case State::Walking:
            if (flatDistance(p, goal_) < kArrived) {
                // crossing_ tells the two kinds of goal apart: -1 is a point on the pavement,
                // anything else a crossing to wait at.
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
                // The crossing it gave up on is left out, so the dice cannot send it straight back
                // there.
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
                // The nearer end, where startCrossing() takes the farther one. hurry_ lets this
                // happen once per crossing, so more honking does not change its mind halfway.
                to_ = flatDistance(p, c.ends[0]) < flatDistance(p, c.ends[1]) ? c.ends[0] : c.ends[1];
                hurry_ = true;
                object().setRotation(Quat::lookRotation({to_.x - p.x, 0, to_.z - p.z}));
            }
            const Vec3 d{to_.x - p.x, 0, to_.z - p.z};
            const float left = d.length();
            const float step = crossSpeed * (hurry_ ? kHurry : 1) * dt;
            // The spot tested next lies 0.3 m beyond this frame's step: at 1.4 m/s and a frame of
            // 0.02 s, 0.328 m ahead.
            const Vec3 dir = d.normalized();
            // It waits while the bus stands where it is going.
            if (life->obstacleAt(p + dir * (step + 0.3f), kBusMargin)) break;
            if (left <= step) {
                object().setPosition(to_);
                setSolid(false);
                agent->setEnabled(true);
                // After a hurried retreat the same crossing is left out of the choice. It is
                // passed by value, so chooseGoal() can reset crossing_ and still compare with it.
                chooseGoal(*life, hurry_ ? crossing_ : -1);
            } else {
                object().setPosition(p + dir * step);
            }
            break;
        }
    }
}

// Tries the bus's body at nine moments, 0 to 2 s ahead in steps of 0.25 s, moved along its present
// velocity without turning. A true result also means that there is a bus and that it does at least
// 1 m/s, which stepAside() relies on when it dereferences the bus and divides by its speed.
bool Pedestrian::busComingAt(const StreetLife& life, Vec3 p) const {
    const StreetBody* bus = life.bus();
    if (!bus || life.busSpeed() < 1) return false;
    // A cheap test first, to spare most walkers the loop: at 10 m/s and a half length of 5 m, a
    // bus more than 27 m off along x or z is ruled out.
    const float reach = life.busSpeed() * kAsideWarning + bus->halfLength + kAsideMargin + 1;
    if (std::fabs(p.x - bus->centre.x) > reach || std::fabs(p.z - bus->centre.z) > reach)
        return false;
    StreetBody at = *bus;
    const Vec3 v = life.busVelocity();
    for (float t = 0; t <= kAsideWarning; t += 0.25f) {
        at.centre = bus->centre + v * t;
        if (at.contains(p, kAsideMargin + kWalkerRadius)) return true;
    }
    return false;
}

void Pedestrian::stepAside(const StreetLife& life, Vec3 p) {
    const StreetBody& bus = *life.bus();
    const Vec3 v = life.busVelocity() / life.busSpeed();
    const Vec3 right{v.z, 0, -v.x};
    const Vec3 d = p - bus.centre;
    const float across = d.x * right.x + d.z * right.z;
    // Out on the side it already is, clear of the bus's side.
    const float side = across >= 0 ? 1.0f : -1.0f;
    // How much farther out it must go. With a bus half width of 1.25 m and the walker 0.5 m right
    // of the centre line, 1.25 + 1 + 0.3 - 0.5 = 2.05 m to the right. Below zero it is clear
    // already and stays put.
    const float clear = bus.halfWidth + kAsideMargin + kWalkerRadius - std::fabs(across);
    from_ = p;
    to_ = p + right * (side * std::max(clear, 0.0f));
    if (NavMeshAgent* agent = agent_.tryGet()) agent->setEnabled(false);
    state_ = State::SteppingAside;
    clock_ = 0;
}

// `crossing` must be a valid index, as it is used unchecked. The far end is found by distance, so
// the walker should stand near one of the two ends.
void Pedestrian::startCrossing(int crossing) {
    const StreetLife* life = life_.tryGet();
    if (!life) return;
    const Vec3 p = object().position();
    const StreetNetwork::Crossing& c = life->network().crossings()[static_cast<std::size_t>(crossing)];
    crossing_ = crossing;
    to_ = flatDistance(p, c.ends[0]) > flatDistance(p, c.ends[1]) ? c.ends[0] : c.ends[1];
    if (NavMeshAgent* agent = agent_.tryGet()) agent->setEnabled(false);
    // Undone on arrival in update(); the two must stay paired, or the walker would be solid on the
    // pavement.
    setSolid(true);
    state_ = State::Crossing;
    hurry_ = false;
    clock_ = 0;
    object().setRotation(Quat::lookRotation({to_.x - p.x, 0, to_.z - p.z}));
}

void Pedestrian::setSolid(bool solid) {
    if (Collider* box = box_.tryGet()) box->setEnabled(solid);
}
