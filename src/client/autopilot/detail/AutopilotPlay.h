#pragma once
// The autopilot's insides, shared by its sources and by no one else (the rest of the game sees
// client/autopilot/Autopilot.h): what it knows of the scene being played, the map it keeps from
// scene to scene, and the scene helpers they share. The work of Autopilot::Play is split by
// concern:
//
//   Autopilot.cpp            the service and the per-frame dispatch
//   AutopilotMenus.cpp       which button to press on each screen
//   AutopilotObjectives.cpp  the level's zones and the open ones
//   AutopilotDriving.cpp     the map, the route and its following, waiting while the bus is held
//   AutopilotReport.cpp      the outcome, the levels won, the failed and stuck reports, the summary

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/autopilot/Autopilot.h"
#include "client/autopilot/AutopilotRoute.h"
#include "objectives/ObjectiveZones.h"
#include "platform/core/Engine.h"

class CLManager;
class CutScene;
class GameManager;
class StreetGrid;
class StreetLife;

namespace engine {
class Button;
class Collider;
class Rigidbody;
}  // namespace engine

namespace client {

namespace autopilot {

// Calls `fn` on `root` and on every object beneath it.
template <class Fn>
void walk(const engine::Ref<engine::SceneObject>& root, Fn&& fn) {
    const engine::SceneObject* o = root.tryGet();
    if (!o) return;
    fn(*o);
    for (const engine::Ref<engine::SceneObject>& child : o->children()) walk(child, fn);
}

// Whether the object is there and shown, and not about to go.
bool alive(const engine::Ref<engine::SceneObject>& r);

// What a button the autopilot presses does.
enum class Role { Play, LevelSelect, CloseInstruction, Next, SkipCutScene };

struct Clickable {
    engine::Ref<engine::Button> button;
    Role role;
};

}  // namespace autopilot

// The last map and what it was made of: every level of the city drives over the same streets, so
// one map serves them all.
struct Autopilot::MapCache {
    std::vector<Footprint> ground, obstacles, streets;
    float busRadius = 0;
    std::shared_ptr<const DriveMap> map;

    std::shared_ptr<const DriveMap> get(std::vector<Footprint> g, std::vector<Footprint> o,
                                        std::vector<Footprint> s, float radius);
};

struct Autopilot::Play {
    explicit Play(Autopilot& p) : pilot(p) {}

    Autopilot& pilot;
    engine::Ref<engine::SceneObject> marker;  // the first root of the scene this is about
    bool scanned = false;
    std::vector<autopilot::Clickable> buttons;
    std::vector<engine::Ref<engine::Collider>> solids;
    engine::Ref<CLManager> levelSelection;
    std::vector<engine::Ref<StreetGrid>> districts;
    engine::Ref<StreetLife> streetLife;  // the town's cars and walkers, if it has any
    int clickPause = 0;
    engine::Ref<engine::Button> lastClicked;

    // Headway: a clock of game time (of real time while the game stands still), and the time on
    // it when the bus last came nearer its objective or the game last moved on.
    double clock = 0;
    double lastHeadway = 0;
    std::string holding;  // what keeps the bus from driving, if anything

    // The level being played.
    engine::Ref<GameManager> controller;
    int level = 0;
    bool won = false;
    std::vector<ObjectiveZone> zones;
    std::vector<engine::Ref<CutScene>> cutScenes;
    std::vector<int> open;  // the zones the bus may enter next, as last seen
    bool inZone = false;    // the bus is inside one of the level's zones
    std::shared_ptr<const DriveMap> map;
    std::vector<char> solidsShown;         // which solids were active when the map was made
    engine::Ref<engine::SceneObject> bus;  // the bus the route was made for
    std::optional<RouteFollower> follower;
    int target = -1;  // the zone the route leads to
    float best = std::numeric_limits<float>::infinity();
    double replanAt = 0;
    // Waiting for street life in the way: since when, and until when it is ignored after a wait
    // that lasted too long.
    double streetWaitSince = -1;
    double streetIgnoredUntil = 0;

    void headway() { lastHeadway = clock; }

    // Autopilot.cpp: one frame of play, handed to the concerns below.
    void frame();

    // AutopilotMenus.cpp: the screen's buttons and which to press.
    void scan();
    static std::optional<autopilot::Role> roleOf(const engine::Button& b);
    bool press(engine::Button& b);
    bool click(autopilot::Role role, int argument = -1);
    bool clickLevel();

    // AutopilotObjectives.cpp: the level's zones and which of them are open.
    void collectZones(GameManager& gm);
    std::vector<int> openZones(const Footprint& busFoot);

    // AutopilotDriving.cpp: driving to the next zone, or waiting while the bus is held.
    std::string holdOf(const engine::Rigidbody& rb, bool covered) const;
    void drive(GameManager& gm, bool covered);
    void plan(const engine::SceneObject& driven, const Footprint& busFoot);
    void makeMap(const Footprint& busFoot);
    // Metres of route ahead of the bus's front before a car or walker of the street life.
    float streetRoom(const BusState& state, const Footprint& busFoot) const;
    // The speed the street ahead allows the bus, in m/s.
    float streetSpeedCap(const BusState& state, const Footprint& busFoot);

    // AutopilotReport.cpp: what it tells of its play.
    void wonLevel(int n);
    std::string where() const;
    std::string stuckReport(const GameManager* gm) const;
};

}  // namespace client
