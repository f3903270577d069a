#include "town/StreetCar.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/Rigidbody.h"
#include "town/TrafficLights.h"

using namespace engine;

namespace {

// Metres it looks beyond its stopping distance for the bus.
constexpr float kLookBeyond = 12;
// The bus is kept this far from the car's sides and front.
constexpr float kBusMargin = 0.6f;
// A car stops so much harder than it plans when something appears in its way.
constexpr float kSharpBraking = 2;
constexpr float kLookFar = 80;
// Going round a standing bus: out to the middle of the oncoming lane over kPassRamp metres,
// alongside it, and back beyond it; oncoming traffic must be this far clear of the way round.
constexpr float kPassOut = 2 * StreetNetwork::kLaneOffset;
constexpr float kPassRamp = 4;
constexpr float kPassClear = 40;
// A car stops this far behind a standing bus, room to pull out round it.
constexpr float kStandingGap = 3;
// Backing off the bus's way: how fast, and how far clear of it.
constexpr float kReverseSpeed = 2.5f;
constexpr float kBackClear = 1;
// A car waits at its stop line while a bus coming across would reach the junction before the
// car is through it, with this many seconds to spare.
constexpr float kCrossingSpare = 1;
// The speed a car judges its way through a junction by, at the least (it starts from a stop).
constexpr float kThroughSpeed = 4;
// Yielding to a honking bus: over to this far from the kerb, at this pace sideways, at a crawl;
// only with this much of its lane left before its stop line.
constexpr float kKerbGap = 0.3f, kSidePace = 1.2f, kYieldSpeed = 2, kYieldRoom = 12;
// Run into from behind: when the bus closes faster than this, within what it covers in a frame
// and a physics step more (plus a margin); the pushed car's braking; its hazards' period.
constexpr float kBumpSpeed = 1, kBumpStep = 0.02f, kBumpMargin = 0.3f, kBumpBraking = 5;
constexpr float kBlinkPeriod = 0.8f;

}  // namespace

void StreetCar::reflect(TypeBuilder<StreetCar>& t) {
    t.field("cruiseSpeed", &StreetCar::cruiseSpeed)
        .range(0, 40)
        .field("turnSpeed", &StreetCar::turnSpeed)
        .range(0, 40)
        .field("acceleration", &StreetCar::acceleration)
        .positive(50)
        .field("braking", &StreetCar::braking)
        .positive(50)
        .field("gap", &StreetCar::gap)
        .range(0, 50)
        .field("halfLength", &StreetCar::halfLength)
        .positive(20)
        .field("halfWidth", &StreetCar::halfWidth)
        .positive(10)
        .field("passPatience", &StreetCar::passPatience)
        .range(0, 600)
        .field("yieldTime", &StreetCar::yieldTime)
        .range(0, 600)
        .field("hazardTime", &StreetCar::hazardTime)
        .range(0, 600);
}

void StreetCar::place(Ref<StreetLife> life, int slot, int lane, float along, std::uint32_t dice) {
    life_ = life;
    slot_ = slot;
    lane_ = lane;
    along_ = along;
    speed_ = 0;
    committed_ = false;
    waited_ = 0;
    passTo_ = -1;
    side_ = sideRate_ = yielding_ = 0;
    bumped_ = false;
    hazard_ = blink_ = 0;
    lamps_.clear();
    for (const Ref<Component>& c : object().components())
        if (auto* lamp = dynamic_cast<MeshRenderer*>(c.tryGet()); lamp && !lamp->lit)
            lamps_.push_back(lamp->self<MeshRenderer>());
    dice_ = StreetDice(dice);
    next_ = life->network().laneAfter(lane_, dice_);
    turn_ = life->network().turn(lane_, next_);
    pose(*life);
}

StreetLife::CarView StreetCar::view() const {
    StreetLife::CarView v;
    v.lane = lane_;
    v.next = next_;
    v.along = along_;
    v.turnLength = turn_.length();
    v.speed = speed_;
    v.halfLength = halfLength;
    v.committed = committed_;
    v.turn = turn_.kind;
    if (passTo_ >= 0 && life_)
        v.borrowed = StreetNetwork::laneBack(life_->network().lanes()[static_cast<std::size_t>(lane_)]);
    v.body = {position_, heading_, halfLength, halfWidth};
    return v;
}

float StreetCar::passOffset(float u) const {
    if (passTo_ < 0) return 0;
    const float out = std::clamp((u - passFrom_) / kPassRamp, 0.0f, 1.0f);
    const float back = std::clamp((passTo_ + kPassRamp - u) / kPassRamp, 0.0f, 1.0f);
    return kPassOut * std::min(out, back);
}

Vec3 StreetCar::pathPoint(const StreetLife& life, float u, Vec3& heading) const {
    const auto& lanes = life.network().lanes();
    const StreetNetwork::Lane& lane = lanes[static_cast<std::size_t>(lane_)];
    if (u <= lane.length) {
        const Vec3 left{-lane.heading.z, 0, lane.heading.x};
        const float offset = passOffset(u) + side_;
        const float slope = (passOffset(u + 0.5f) - passOffset(u - 0.5f));
        heading = (lane.heading + left * slope).normalized();
        return lane.at(u) + left * offset;
    }
    u -= lane.length;
    if (u <= turn_.length()) return turn_.at(u, heading);
    const StreetNetwork::Lane& next = lanes[static_cast<std::size_t>(next_)];
    heading = next.heading;
    return next.at(u - turn_.length());
}

bool StreetCar::junctionBlocked(const StreetLife& life) const {
    const StreetNetwork& net = life.network();
    const auto& lanes = net.lanes();
    const StreetNetwork::Lane& lane = lanes[static_cast<std::size_t>(lane_)];
    const StreetNetwork::Lane& next = lanes[static_cast<std::size_t>(next_)];
    const int junction = lane.to;
    // A walker on the crossing before the junction or on the one after it.
    if (life.walkersOn(StreetNetwork::crossingIndex(junction, opposite(lane.arm))) > 0 ||
        life.walkersOn(StreetNetwork::crossingIndex(junction, next.arm)) > 0)
        return true;
    // The junction taken by a car whose way crosses this one's: anything but the one ahead in
    // the same lane, or oncoming traffic when neither turns across the other.
    const std::vector<StreetLife::CarView>& cars = life.cars();
    for (std::size_t i = 0; i < cars.size(); ++i) {
        const StreetLife::CarView& v = cars[i];
        if (static_cast<int>(i) == slot_ || v.lane < 0 || !v.committed || v.lane == lane_) continue;
        const StreetNetwork::Lane& other = lanes[static_cast<std::size_t>(v.lane)];
        if (other.to != junction) continue;
        const bool across = turn_.kind == TurnKind::Left || turn_.kind == TurnKind::Back ||
                            v.turn == TurnKind::Left || v.turn == TurnKind::Back;
        if (other.arm != opposite(lane.arm) || across) return true;
    }
    // A car going round a standing bus in the lane it would turn into, coming towards it.
    for (const StreetLife::CarView& v : cars)
        if (v.borrowed == next_) return true;
    // No room beyond the crossing after the junction: wait here rather than block it.
    const float needed =
        next.startCrossing() + StreetGeometry::kCrossingDepth + 2 * halfLength + gap;
    for (int i : life.carsOn(next_))
        if (cars[static_cast<std::size_t>(i)].along - cars[static_cast<std::size_t>(i)].halfLength <
            needed)
            return true;
    // The bus in the junction, or anywhere on the way through it and into the next lane.
    const GroundRect& kerbs = net.junctions()[static_cast<std::size_t>(junction)].area;
    GroundRect area = {kerbs.minX - 3, kerbs.minZ - 3, kerbs.maxX + 3, kerbs.maxZ + 3};
    if (busComing(life, kerbs)) return true;
    const float end = lane.length + turn_.length() + 15;
    for (const StreetBody& o : life.obstacles()) {
        if (area.contains(o.centre.x, o.centre.z)) return true;
        for (float u = lane.stopLine(); u < end; u += 1) {
            Vec3 heading;
            if (o.contains(pathPoint(life, u, heading), halfWidth + 1)) return true;
        }
    }
    return false;
}

bool StreetCar::busComing(const StreetLife& life, const GroundRect& kerbs) const {
    const StreetBody* bus = life.bus();
    if (!bus || life.busSpeed() < 0.5f) return false;
    // Only a bus that comes across this car's way: one behind it or beside it in its own
    // direction follows it through, an oncoming one meets it only when it turns across.
    const StreetNetwork::Lane& lane = life.network().lanes()[static_cast<std::size_t>(lane_)];
    const Vec3 v = life.busVelocity();
    const float along = (v.x * lane.heading.x + v.z * lane.heading.z) / life.busSpeed();
    const bool turnsAcross = turn_.kind == TurnKind::Left || turn_.kind == TurnKind::Back;
    if (along > 0.7f || (along < -0.7f && !turnsAcross)) return false;
    // Where its nose will be while this car goes from its stop line out of the junction.
    const float way = lane.length - lane.stopLine() + turn_.length() + 2 * halfLength;
    const float seconds = way / std::max(speed_, kThroughSpeed) + kCrossingSpare;
    const float reach = bus->halfLength + 1;
    const GroundRect near = {kerbs.minX - reach, kerbs.minZ - reach, kerbs.maxX + reach,
                             kerbs.maxZ + reach};
    const float step = 1 / life.busSpeed();  // a metre of its way at a time
    for (float t = 0; t < seconds; t += step) {
        const Vec3 c = bus->centre + v * t;
        if (near.contains(c.x, c.z)) return true;
    }
    return false;
}

float StreetCar::backOff(const StreetLife& life) const {
    const float front = along_ + halfLength;
    float back = 0;
    // The bus run into its front: back until the front is clear of it.
    if (const StreetBody* bus = life.bus()) {
        Vec3 heading;
        const float margin = halfWidth + kBusMargin;
        if (bus->contains(pathPoint(life, front, heading), margin)) {
            float d = 0.5f;
            while (d < 2 * halfLength + bus->halfLength + bus->halfWidth + margin &&
                   bus->contains(pathPoint(life, front - d, heading), margin))
                d += 0.5f;
            back = d + kBackClear;
        }
    }
    // A car ahead backing into the gap kept behind it.
    const std::vector<StreetLife::CarView>& cars = life.cars();
    const float beyond = life.network().lanes()[static_cast<std::size_t>(lane_)].length +
                         turn_.length();
    const auto ahead = [&](int i, float from) {
        const StreetLife::CarView& v = cars[static_cast<std::size_t>(i)];
        if (i == slot_ || v.speed >= 0 || from + v.along <= along_) return;
        back = std::max(back, front + gap - (from + v.along - v.halfLength));
    };
    for (int i : life.carsOn(lane_)) ahead(i, 0);
    for (int i : life.carsOn(next_)) ahead(i, beyond);
    return back;
}

float StreetCar::roomBehind(const StreetLife& life) const {
    const StreetNetwork::Lane& lane = life.network().lanes()[static_cast<std::size_t>(lane_)];
    const float tail = along_ - halfLength;
    // Not back out of its lane into the junction behind.
    float room = tail;
    const std::vector<StreetLife::CarView>& cars = life.cars();
    for (int i : life.carsOn(lane_)) {
        const StreetLife::CarView& v = cars[static_cast<std::size_t>(i)];
        if (i != slot_ && v.along < along_)
            room = std::min(room, tail - (v.along + v.halfLength) - kBackClear);
    }
    // Nor onto a crossing with a walker on it.
    const auto crossingBehind = [&](int crossing, float at) {
        const float far = at + StreetGeometry::kCrossingDepth;
        if (tail >= far && life.walkersOn(crossing) > 0) room = std::min(room, tail - far - 0.3f);
    };
    crossingBehind(StreetNetwork::crossingIndex(lane.from, lane.arm), lane.startCrossing());
    crossingBehind(StreetNetwork::crossingIndex(lane.to, opposite(lane.arm)), lane.endCrossing());
    return room;
}

float StreetCar::roomAhead(const StreetLife& life) const {
    const auto& lanes = life.network().lanes();
    const StreetNetwork::Lane& lane = lanes[static_cast<std::size_t>(lane_)];
    const StreetNetwork::Lane& next = lanes[static_cast<std::size_t>(next_)];
    const float front = along_ + halfLength;
    const float beyond = lane.length + turn_.length();
    float room = kLookFar;
    // The car ahead, in this lane or already in the next.
    const std::vector<StreetLife::CarView>& cars = life.cars();
    for (int i : life.carsOn(lane_)) {
        const StreetLife::CarView& v = cars[static_cast<std::size_t>(i)];
        if (i != slot_ && v.along > along_)
            room = std::min(room, v.along - v.halfLength - front - gap);
    }
    for (int i : life.carsOn(next_)) {
        const StreetLife::CarView& v = cars[static_cast<std::size_t>(i)];
        if (i != slot_) room = std::min(room, beyond + v.along - v.halfLength - front - gap);
    }
    // The stop line, on red, on amber when it can stop in time, or while the junction is taken;
    // judged once the car is near enough for it to matter.
    const float toLine = lane.stopLine() - front;
    if (!committed_ && !bumped_ &&
        toLine < std::min(room, speed_ * speed_ / (2 * braking) + kLookBeyond)) {
        bool stop = junctionBlocked(life);
        if (const TrafficLights* lights = life.lightsAt(lane.to); lights && !stop) {
            const Signal s = lights->signal(axisOf(lane.arm));
            stop = s == Signal::Red || (s == Signal::Amber &&
                                        toLine >= speed_ * speed_ / (2 * braking * kSharpBraking));
        }
        if (stop) room = std::min(room, lane.stopLine() - front);
    }
    // A walker on a crossing still ahead.
    const auto crossingAhead = [&](int crossing, float at) {
        if (front <= at + 0.1f && life.walkersOn(crossing) > 0)
            room = std::min(room, at - 0.5f - front);
    };
    crossingAhead(StreetNetwork::crossingIndex(lane.from, lane.arm), lane.startCrossing());
    crossingAhead(StreetNetwork::crossingIndex(lane.to, opposite(lane.arm)), lane.endCrossing());
    crossingAhead(StreetNetwork::crossingIndex(next.from, next.arm), beyond + next.startCrossing());
    // The bus or a level's car on the way.
    const float look = std::min(room, speed_ * speed_ / (2 * braking) + kLookBeyond);
    const Vec3 here = position_;
    for (const StreetBody& o : life.obstacles()) {
        if (std::hypot(o.centre.x - here.x, o.centre.z - here.z) >
            look + halfLength + o.halfLength + 2)
            continue;
        for (float d = 0; d < look; d += 1) {
            Vec3 heading;
            if (o.contains(pathPoint(life, front + d, heading), halfWidth + kBusMargin)) {
                room = std::min(room, d - (life.busSpeed() > 0.5f ? 1 : kStandingGap));
                break;
            }
        }
    }
    return room;
}

bool StreetCar::standingIn(const StreetLife& life, int lane) const {
    if (life.busSpeed() > 0.5f) return false;
    const StreetNetwork::Lane& l = life.network().lanes()[static_cast<std::size_t>(lane)];
    for (const StreetBody& o : life.obstacles())
        for (float u = 0; u < l.length; u += 2)
            if (o.contains(l.at(u), halfWidth)) return true;
    return false;
}

void StreetCar::startPass(const StreetLife& life) {
    const StreetNetwork& net = life.network();
    const StreetNetwork::Lane& lane = net.lanes()[static_cast<std::size_t>(lane_)];
    const float front = along_ + halfLength;
    // Where the bus ends along the lane: the last point ahead that it covers.
    float last = -1;
    for (float u = front; u < lane.length; u += 0.5f)
        for (const StreetBody& o : life.obstacles())
            if (o.contains(lane.at(u), halfWidth + kBusMargin)) last = u;
    if (last < 0) return;
    const float to = last + halfLength + 2;  // the car's centre once its back is clear
    if (to + kPassRamp + halfLength > lane.stopLine()) return;  // no room before the junction
    // The oncoming lane clear alongside and well before, and nothing else in the way round.
    const int back = StreetNetwork::laneBack(lane);
    const std::vector<StreetLife::CarView>& cars = life.cars();
    for (int i : life.carsOn(back)) {
        const float mirrored = lane.length - cars[static_cast<std::size_t>(i)].along;
        if (mirrored > along_ - 2 * halfLength && mirrored < to + kPassRamp + kPassClear) return;
    }
    passFrom_ = along_;
    passTo_ = to;
    for (float u = front; u < to + kPassRamp + halfLength; u += 1) {
        Vec3 heading;
        for (const StreetBody& o : life.obstacles())
            if (o.contains(pathPoint(life, u, heading), halfWidth + kBusMargin)) {
                passTo_ = -1;  // the way round is taken too
                return;
            }
    }
}

void StreetCar::update() {
    StreetLife* life = life_.tryGet();
    const float dt = deltaTime();
    if (!life || lane_ < 0 || dt <= 0) return;
    bumpedBy(*life, dt);
    const StreetNetwork::Lane& lane = life->network().lanes()[static_cast<std::size_t>(lane_)];
    // A bus standing in the lane it was to take next: another way out of the junction.
    if (!committed_ && lane.stopLine() - along_ < 30 && standingIn(*life, next_)) {
        next_ = life->network().laneAfter(lane_, dice_, next_);
        turn_ = life->network().turn(lane_, next_);
    }
    // Off the bus's way when it has run into the car's front (or a car ahead backs so).
    if (const float back = backOff(*life); back > 0) {
        const float step = std::min({back, kReverseSpeed * dt, roomBehind(*life)});
        if (step > 0) {
            along_ -= step;
            speed_ = -step / dt;
            waited_ = 0;
            if (committed_ && along_ + halfLength <= lane.stopLine()) committed_ = false;
            pose(*life);
            return;
        }
    }
    keepToKerb(*life, dt);
    if (passTo_ >= 0 && along_ > passTo_ + kPassRamp) passTo_ = -1;  // round it and back
    if (passTo_ < 0 && waited_ > passPatience) startPass(*life);
    const float room = roomAhead(*life);
    float want = cruiseSpeed;
    if (turn_.kind != TurnKind::Straight) {
        const float toTurn = lane.length - along_ - halfLength;
        want = std::min(
            want, toTurn > 0 ? std::sqrt(turnSpeed * turnSpeed + 2 * braking * toTurn) : turnSpeed);
    }
    if (side_ < -0.1f) want = std::min(want, kYieldSpeed);
    if (bumped_ || hazard_ > 0) want = 0;  // pushed, or standing a moment after
    want = std::min(want, std::sqrt(2 * braking * std::max(room - 0.3f, 0.0f)));
    speed_ = speed_ < want  ? std::min(want, speed_ + acceleration * dt)
             : bumped_      ? std::max(want, speed_ - kBumpBraking * dt)
                            : std::max(want, speed_ - kSharpBraking * braking * dt);
    // Never into what is ahead, however fast it came.
    const float step = std::min(speed_ * dt, std::max(room, 0.0f));
    speed_ = step / dt;
    waited_ = step > 0 ? 0 : waited_ + dt;
    if (step <= 0) return;
    advance(*life, step);
    pose(*life);
}

void StreetCar::bumpedBy(StreetLife& life, float dt) {
    if (bumped_ && speed_ <= 0) {
        bumped_ = false;  // to a stop: it stands a moment before it carries on
        hazard_ = hazardTime;
    }
    if (hazard_ > 0 && !bumped_) hazard_ = std::max(0.0f, hazard_ - dt);
    showHazards(bumped_ || hazard_ > 0);
    const StreetBody* bus = life.bus();
    if (!bus || bus->forward.x * heading_.x + bus->forward.z * heading_.z < 0.7f) return;
    const Vec3 d = position_ - bus->centre;
    const float ahead = d.x * heading_.x + d.z * heading_.z;
    const float across = std::fabs(d.x * heading_.z - d.z * heading_.x);
    const Vec3 v = life.busVelocity();
    const float closing = v.x * heading_.x + v.z * heading_.z - speed_;
    if (ahead <= 0 || across >= halfWidth + bus->halfWidth || closing <= kBumpSpeed ||
        ahead - halfLength - bus->halfLength > closing * (dt + kBumpStep) + kBumpMargin)
        return;
    const Ref<Rigidbody> rb = object().getComponent<Rigidbody>();
    speed_ = std::max(speed_, life.rearEnd(heading_, speed_, rb ? rb->mass : 1000));
    bumped_ = true;
    passTo_ = -1;
    yielding_ = 0;
}

void StreetCar::showHazards(bool on) {
    if (!on && blink_ < 0) return;  // off, and the lamps shown as they are
    blink_ = on ? std::max(blink_, 0.0f) + deltaTime() : -1;
    const bool lampOn = !on || std::fmod(blink_, kBlinkPeriod) < kBlinkPeriod / 2;
    for (const Ref<MeshRenderer>& r : lamps_)
        if (MeshRenderer* lamp = r.tryGet()) lamp->lit = !lampOn;
}

void StreetCar::keepToKerb(const StreetLife& life, float dt) {
    const StreetNetwork::Lane& lane = life.network().lanes()[static_cast<std::size_t>(lane_)];
    const float left = lane.stopLine() - along_ - halfLength;
    const StreetBody* bus = life.bus();
    // Honked at from behind, going the bus's way, with room along the lane to pull over.
    const bool behind = bus && life.aheadOfBus(position_) &&
                        heading_.x * bus->forward.x + heading_.z * bus->forward.z > 0.8f;
    if (behind && !committed_ && passTo_ < 0 && left > kYieldRoom && life.horn())
        yielding_ = yieldTime;
    // Over for as long as the bus comes on behind it.
    if (yielding_ > 0 && behind && life.busSpeed() > speed_ + 1) yielding_ = std::max(yielding_, 1.0f);
    yielding_ = std::max(0.0f, yielding_ - dt);
    // Out again before the junction, or once the time is up.
    const float kerb = StreetNetwork::kLaneOffset - halfWidth - kKerbGap;
    const float target = yielding_ > 0 && left > kYieldRoom / 2 ? -kerb : 0;
    const float was = side_;
    side_ += std::clamp(target - side_, -kSidePace * dt, kSidePace * dt);
    sideRate_ = (side_ - was) / dt;
    if (side_ != was) pose(life);
}

void StreetCar::advance(const StreetLife& life, float metres) {
    const StreetNetwork& net = life.network();
    along_ += metres;
    const StreetNetwork::Lane* lane = &net.lanes()[static_cast<std::size_t>(lane_)];
    if (!committed_ && along_ + halfLength > lane->stopLine()) committed_ = true;
    while (along_ >= lane->length + turn_.length()) {
        along_ -= lane->length + turn_.length();
        lane_ = next_;
        passTo_ = -1;
        side_ = sideRate_ = yielding_ = 0;
        lane = &net.lanes()[static_cast<std::size_t>(lane_)];
        next_ = net.laneAfter(lane_, dice_);
        turn_ = net.turn(lane_, next_);
        committed_ = along_ + halfLength > lane->stopLine();
    }
}

void StreetCar::pose(const StreetLife& life) {
    position_ = pathPoint(life, along_, heading_);
    if (sideRate_ != 0 && along_ <= life.network().lanes()[static_cast<std::size_t>(lane_)].length) {
        // Turned a little towards the kerb, or away from it, while it moves across.
        const Vec3 left{-heading_.z, 0, heading_.x};
        heading_ = (heading_ * std::max(speed_, 1.0f) + left * sideRate_).normalized();
    }
    object().setPose(position_, Quat::lookRotation(heading_));
}
