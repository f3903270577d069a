#pragma once
// The autopilot's insides, shared by its sources and by no one else (the rest of the game sees
// client/autopilot/Autopilot.h): what it knows of the scene being played, the map it keeps from
// scene to scene, and the scene helpers they share. Autopilot::Play holds one state for each part
// of its play, each with the file that works on it:
//
//   Headway     the clock of headway and what holds the bus    (Autopilot.cpp, with the frame)
//   Menus       the screen's buttons and the clicks on them     (AutopilotMenus.cpp)
//   Objectives  the level's zones and which are open            (AutopilotObjectives.cpp)
//   Driving     the map, the route and its following            (AutopilotDriving.cpp)
//
// and the reports, which read them all (AutopilotReport.cpp).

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

    // A clock of game time (of real time while the game stands still), the time on it when the
    // bus last came nearer its objective or the game last moved on, and what keeps the bus from
    // driving, if anything.
    struct Headway {
        double clock = 0;
        double last = 0;
        std::string holding;

        void made() { last = clock; }
        bool stuck() const { return clock - last > kStuckAfter; }
    };

    // The screen's buttons the autopilot presses, and the pause between two clicks.
    struct Menus {
        std::vector<autopilot::Clickable> buttons;
        engine::Ref<CLManager> levelSelection;
        int clickPause = 0;
        engine::Ref<engine::Button> lastClicked;

        static std::optional<autopilot::Role> roleOf(const engine::Button& b);
        bool press(engine::Button& b, Headway& headway);
        bool click(autopilot::Role role, Headway& headway, int argument = -1);
        bool clickLevel(Headway& headway);
    };

    // The level being played: its zones and cut scenes, and the zones the bus may enter next.
    struct Objectives {
        engine::Ref<GameManager> controller;
        int level = 0;
        bool won = false;
        std::vector<ObjectiveZone> zones;
        std::vector<engine::Ref<CutScene>> cutScenes;
        std::vector<int> open;  // as last seen
        bool inZone = false;    // the bus is inside one of the level's zones

        bool isOf(const GameManager& gm) const;
        // Sets `holding` when the level has no root.
        void collect(GameManager& gm, std::string& holding);
        // Also marks the zones the bus stands in as visited, and notes whether it stands in any.
        std::vector<int> openZones(const Footprint& busFoot);
    };

    // Driving to the next open zone: the map, the route and its following, the street life ahead.
    struct Driving {
        std::vector<engine::Ref<engine::Collider>> solids;
        std::vector<engine::Ref<StreetGrid>> districts;
        engine::Ref<StreetLife> streetLife;  // the town's cars and walkers, if it has any
        std::shared_ptr<const DriveMap> map;
        std::vector<char> solidsShown;         // which solids were active when the map was made
        engine::Ref<engine::SceneObject> bus;  // the bus the route was made for
        std::optional<RouteFollower> follower;
        int target = -1;  // the zone the route leads to
        float best = std::numeric_limits<float>::infinity();
        double replanAt = 0;
        // Waiting for street life in the way: since when, and until when it is ignored after a
        // wait that lasted too long.
        double streetWaitSince = -1;
        double streetIgnoredUntil = 0;

        // A new level: nothing of the last route holds.
        void forgetRoute();
        std::string holdOf(const engine::Rigidbody& rb, bool covered,
                           const Objectives& objectives) const;
        void drive(Autopilot& pilot, GameManager& gm, bool covered, Objectives& objectives,
                   Headway& headway);
        void plan(Autopilot& pilot, const engine::SceneObject& driven, const Footprint& busFoot,
                  const Objectives& objectives, std::string& holding);
        void makeMap(Autopilot& pilot, const Footprint& busFoot);
        // Metres of route ahead of the bus's front before a car or walker of the street life.
        float streetRoom(const BusState& state, const Footprint& busFoot) const;
        // The speed the street ahead allows the bus, in m/s.
        float streetSpeedCap(const BusState& state, const Footprint& busFoot, double clock);
    };

    Autopilot& pilot;
    engine::Ref<engine::SceneObject> marker;  // the first root of the scene this is about
    bool scanned = false;
    Headway headway;
    Menus menus;
    Objectives objectives;
    Driving driving;

    // Autopilot.cpp: one frame of play, handed to the parts above.
    void frame();
    // AutopilotMenus.cpp: the scene's buttons, and its solids and districts for the map.
    void scan();

    // AutopilotReport.cpp: what it tells of its play.
    void wonLevel(int n);
    std::string where() const;
    std::string stuckReport(const GameManager* gm) const;
};

}  // namespace client
