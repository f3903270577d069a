#include "client/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/AutopilotRoute.h"
#include "frontend/CLManager.h"
#include "level/GameManager.h"
#include "level/Manager.h"
#include "platform/ads/HouseAds.h"
#include "platform/content/SceneManager.h"
#include "platform/content/StreetGrid.h"
#include "platform/input/Input.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Button.h"
#include "platform/vehicle/DrivingControls.h"
#include "platform/vehicle/VehicleController.h"
#include "presentation/CutScene.h"
#include "presentation/ObjectiveZones.h"
#include "presentation/Patrol.h"
#include "presentation/TransformRigidBody.h"
#include "presentation/carRotator.h"

namespace client {

using engine::Ref;
using engine::SceneObject;
using engine::Vec3;

namespace {

// Frames left between two clicks, so that the game has answered one before the next.
constexpr int kClickPause = 5;
// Farther than this from its route, the bus needs a new one.
constexpr float kOffRoute = 6;
// Headway: the bus has come at least this much nearer its objective.
constexpr float kHeadway = 1;
// The room a bus keeps beyond its half width, and the speed at which it drives through a zone
// that does not hold it.
constexpr float kRoomMargin = 0.5f;
constexpr float kPassSpeed = 6;
// Seconds before a route that could not be found is looked for again.
constexpr double kReplanPause = 2;
constexpr const char* kNoRoute = "no route leads from the bus to any open zone";
// Solids that rise less than this above the bottom of the bus are ground it drives on; solids
// more than kBelow under it are of no concern.
constexpr float kStep = 0.1f;
constexpr float kBelow = 1;

std::string position(Vec3 p) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f)", p.x, p.y, p.z);
    return text;
}

Vec3 mul(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

// The product of the local scales from the object up, as colliders grow with their objects.
Vec3 worldScale(const SceneObject& o) {
    Vec3 s = o.localScale();
    for (const SceneObject* p = o.parent().tryGet(); p; p = p->parent().tryGet())
        s = mul(s, p->localScale());
    return s;
}

Footprint footprintOf(const engine::Collider& c) {
    const SceneObject& o = c.object();
    const Vec3 scale = worldScale(o);
    Footprint f;
    f.centre = o.position() + o.rotation() * mul(c.center, scale);
    f.yawDegrees = yawOf(o.forward());
    float halfY = 0.5f;
    if (const auto* box = dynamic_cast<const engine::BoxCollider*>(&c)) {
        f.halfX = std::fabs(box->size.x * scale.x) * 0.5f;
        halfY = std::fabs(box->size.y * scale.y) * 0.5f;
        f.halfZ = std::fabs(box->size.z * scale.z) * 0.5f;
    } else if (const auto* sphere = dynamic_cast<const engine::SphereCollider*>(&c)) {
        const float r = std::fabs(sphere->radius) *
                        std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
        f.halfX = f.halfZ = halfY = r;
    }
    f.bottom = f.centre.y - halfY;
    f.top = f.centre.y + halfY;
    return f;
}

template <class Fn>
void walk(const Ref<SceneObject>& root, Fn&& fn) {
    const SceneObject* o = root.tryGet();
    if (!o) return;
    fn(*o);
    for (const Ref<SceneObject>& child : o->children()) walk(child, fn);
}

// The first collider of `o` that is (or is not) a trigger.
Ref<engine::Collider> colliderOf(const SceneObject& o, bool trigger) {
    for (const Ref<engine::Component>& r : o.components())
        if (auto* c = dynamic_cast<engine::Collider*>(r.tryGet()); c && c->isTrigger == trigger)
            return c->self<engine::Collider>();
    return {};
}

// The bus's solid collider: on the bus or beneath it.
Ref<engine::Collider> bodyOf(const Ref<SceneObject>& bus) {
    Ref<engine::Collider> found;
    walk(bus, [&](const SceneObject& o) {
        if (!found && o.activeInHierarchy()) found = colliderOf(o, false);
    });
    return found;
}

// Whether the object, or one it hangs from, moves by itself or is driven: such solids are no
// part of the map (the buses, moving cars, walking students).
bool moves(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent().tryGet()) {
        if (const auto rb = p->getComponent<engine::Rigidbody>(); rb && !rb->isKinematic)
            return true;
        if (p->getComponent<engine::VehicleController>() || p->getComponent<TransformRigidBody>() ||
            p->getComponent<carRotator>() || p->getComponent<Patrol>() ||
            p->getComponent<engine::NavMeshAgent>())
            return true;
    }
    return false;
}

bool alive(const Ref<SceneObject>& r) {
    const SceneObject* o = r.tryGet();
    return o && o->activeInHierarchy() && !o->isDestroyRequested();
}

// The streets of a district, kerb to kerb, as footprints.
void addStreets(const engine::StreetGrid& grid, std::vector<Footprint>& out) {
    const Vec3 c = grid.object().position();
    const float half = grid.streetWidth / 2;
    for (int line = 0; line <= grid.columns; ++line)
        out.push_back({{grid.lineX(line), c.y, c.z}, half, grid.depth() / 2, 0, c.y - 1, c.y + 1});
    for (int cross = 0; cross <= grid.rows; ++cross)
        out.push_back(
            {{c.x, c.y, grid.crossZ(cross)}, grid.width() / 2, half, 0, c.y - 1, c.y + 1});
}

// The first root of the loaded scene: once it is gone, another scene has replaced it.
Ref<SceneObject> sceneMarker(const engine::World& w) {
    for (const Ref<SceneObject>& r : w.roots())
        if (const SceneObject* o = r.tryGet(); o && !o->persistent()) return r;
    return {};
}

enum class Role { Play, LevelSelect, CloseInstruction, Next };

struct Clickable {
    Ref<engine::Button> button;
    Role role;
};

}  // namespace

// The last map and what it was made of: every level of the city drives over the same streets, so
// one map serves them all.
struct Autopilot::MapCache {
    std::vector<Footprint> ground, obstacles, streets;
    float busRadius = 0;
    std::shared_ptr<const DriveMap> map;

    std::shared_ptr<const DriveMap> get(std::vector<Footprint> g, std::vector<Footprint> o,
                                        std::vector<Footprint> s, float radius) {
        if (!map || g != ground || o != obstacles || s != streets || radius != busRadius) {
            map = std::make_shared<const DriveMap>(g, o, s, radius);
            ground = std::move(g);
            obstacles = std::move(o);
            streets = std::move(s);
            busRadius = radius;
        }
        return map;
    }
};

struct Autopilot::Play {
    explicit Play(Autopilot& p) : pilot(p) {}

    Autopilot& pilot;
    Ref<SceneObject> marker;  // the first root of the scene this is about
    bool scanned = false;
    std::vector<Clickable> buttons;
    std::vector<Ref<engine::Collider>> solids;
    Ref<CLManager> levelSelection;
    std::vector<Ref<engine::StreetGrid>> districts;
    int clickPause = 0;
    Ref<engine::Button> lastClicked;

    // Headway: a clock of game time (of real time while the game stands still), and the time on
    // it when the bus last came nearer its objective or the game last moved on.
    double clock = 0;
    double lastHeadway = 0;
    std::string holding;  // what keeps the bus from driving, if anything

    // The level being played.
    Ref<GameManager> controller;
    int level = 0;
    bool won = false;
    std::vector<ObjectiveZone> zones;
    std::vector<Ref<CutScene>> cutScenes;
    std::vector<int> open;  // the zones the bus may enter next, as last seen
    bool inZone = false;    // the bus is inside one of the level's zones
    std::shared_ptr<const DriveMap> map;
    std::vector<char> solidsShown;  // which solids were active when the map was made
    Ref<SceneObject> bus;           // the bus the route was made for
    std::optional<RouteFollower> follower;
    int target = -1;  // the zone the route leads to
    float best = std::numeric_limits<float>::infinity();
    double replanAt = 0;

    void headway() { lastHeadway = clock; }

    void frame() {
        const engine::World& w = engine::world();
        clock += w.timeScale() > 0 ? w.time().deltaTime : w.time().realDeltaTime;
        if (!scanned) scan();
        if (clickPause > 0) --clickPause;

        GameManager* gm = GameManager::Instance.tryGet();
        if (gm && !gm->hasStarted()) gm = nullptr;
        if (gm) {
            if (alive(gm->FailPanel)) {
                pilot.finish(Outcome::Failed, "autopilot: level " + std::to_string(gm->lvl) +
                                                  " failed: the failure panel opened" + where());
                return;
            }
            if (gm->lvl == GameManager::kLevelCount && alive(gm->SuccessPanel2)) {
                wonLevel(gm->lvl);
                pilot.finish(Outcome::Won, {});
                return;
            }
            if (alive(gm->SuccessPanel) && !won) wonLevel(gm->lvl);
        }
        // An ad opened in this frame; the game stands still under it from the next frame on.
        const bool covered = static_cast<bool>(engine::fullScreenAd());
        if (clickPause == 0 && !covered &&
            (click(Role::CloseInstruction) || click(Role::Next) || click(Role::Play) ||
             clickLevel()))
            return;
        if (gm && GameManager::isMissionLevel(gm->lvl) && !won) drive(*gm, covered);
        if (clock - lastHeadway > kStuckAfter) pilot.finish(Outcome::Stuck, stuckReport(gm));
    }

    // --- the screen ---------------------------------------------------------------------------

    void scan() {
        scanned = true;
        for (const Ref<SceneObject>& root : engine::world().roots()) {
            const SceneObject* r = root.tryGet();
            if (!r || r->persistent()) continue;
            walk(root, [&](const SceneObject& o) {
                for (const Ref<engine::Component>& ref : o.components()) {
                    engine::Component* c = ref.tryGet();
                    if (auto* b = dynamic_cast<engine::Button*>(c)) {
                        if (auto role = roleOf(*b))
                            buttons.push_back({b->self<engine::Button>(), *role});
                    } else if (auto* col = dynamic_cast<engine::Collider*>(c);
                               col && !col->isTrigger) {
                        solids.push_back(col->self<engine::Collider>());
                    } else if (auto* cl = dynamic_cast<CLManager*>(c)) {
                        levelSelection = cl->self<CLManager>();
                    } else if (auto* grid = dynamic_cast<engine::StreetGrid*>(c)) {
                        districts.push_back(grid->self<engine::StreetGrid>());
                    }
                }
            });
        }
    }

    static std::optional<Role> roleOf(const engine::Button& b) {
        struct Binding {
            const char* type;
            const char* op;
            Role role;
        };
        static constexpr Binding kBindings[] = {
            {"MainMenu", "PlayLevel", Role::Play},
            {"CLManager", "LevelSelect", Role::LevelSelect},
            {"GameManager", "closeInstructionPanel", Role::CloseInstruction},
            {"GameManager", "nextLevel", Role::Next},
        };
        for (const Binding& k : kBindings)
            if (b.targetType == k.type && b.op == k.op) return k.role;
        return std::nullopt;
    }

    // A click moves the game on, unless it is the same click again: a button that does nothing
    // leaves the autopilot stuck.
    bool press(engine::Button& b) {
        b.click();
        clickPause = kClickPause;
        if (lastClicked != b.self<engine::Button>()) headway();
        lastClicked = b.self<engine::Button>();
        engine::input().setDriving({});
        return true;
    }

    bool click(Role role, int argument = -1) {
        for (const Clickable& c : buttons) {
            engine::Button* b = c.button.tryGet();
            if (c.role != role || !b || !b->acceptsClicks()) continue;
            if (argument >= 0 && b->intArgument != argument) continue;
            return press(*b);
        }
        return false;
    }

    // The highest level the selection screen shows open.
    bool clickLevel() {
        const CLManager* cl = levelSelection.tryGet();
        if (!cl || !cl->hasStarted()) return false;
        return click(Role::LevelSelect, std::min(GameManager::kLevelCount, cl->levelID + 1));
    }

    void wonLevel(int n) {
        won = true;
        pilot.levelsWon_.push_back(n);
        engine::log().info("autopilot: level " + std::to_string(n) + " won");
        engine::input().setDriving({});
        headway();
    }

    // --- the level ----------------------------------------------------------------------------

    void collectZones(GameManager& gm) {
        controller = gm.self<GameManager>();
        level = gm.lvl;
        zones.clear();
        cutScenes.clear();
        open.clear();
        map.reset();
        follower.reset();
        target = -1;
        Ref<SceneObject> root;
        try {
            root = gm.levels[gm.lvl - 1];
        } catch (const std::exception& e) {
            holding = std::string("the level has no root: ") + e.what();
            return;
        }
        zones = collectObjectiveZones(root);
        walk(root, [&](const SceneObject& o) {
            if (const auto cs = o.getComponent<CutScene>()) cutScenes.push_back(cs);
        });
        // The level's own cut scene hangs from the bus spawner rather than the level root.
        if (const Manager* m = gm.object().getComponent<Manager>().tryGet()) {
            for (int i = 0; i < m->CutScenes.size(); ++i)
                walk(m->CutScenes[i], [&](const SceneObject& o) {
                    if (const auto cs = o.getComponent<CutScene>()) cutScenes.push_back(cs);
                });
        }
    }

    std::vector<int> openZones(const Footprint& busFoot) {
        Footprint inner = busFoot;
        inner.halfX = std::max(0.1f, inner.halfX - 0.2f);
        inner.halfZ = std::max(0.1f, inner.halfZ - 0.2f);
        std::vector<int> out;
        inZone = false;
        for (std::size_t i = 0; i < zones.size(); ++i) {
            ObjectiveZone& z = zones[i];
            if (!isLive(z)) continue;
            const Footprint zf = footprintOf(*z.trigger);
            const bool inside =
                zf.bottom < busFoot.top && busFoot.bottom < zf.top && overlaps(inner, zf);
            inZone = inZone || inside;
            if (inside) z.visited = true;
            if (isOpen(z)) out.push_back(static_cast<int>(i));
        }
        return out;
    }

    std::string holdOf(const engine::Rigidbody& rb, bool covered) const {
        if (engine::world().timeScale() <= 0) return "the game is stopped";
        if (covered) return "an ad covers the screen";
        if (!engine::DrivingControls::shown()) return "the driving controls are hidden";
        if (rb.isKinematic) return "the bus is frozen";
        // The game brakes the bus in its zones; braked anywhere else (something else set off a
        // zone's brake), a player drives on, however slowly.
        if (rb.drag >= 2 && inZone) return "the bus is braked";
        for (const Ref<CutScene>& r : cutScenes)
            if (const CutScene* cs = r.tryGet();
                cs && cs->isActiveAndEnabled() && alive(cs->cutSceneCamera))
                return "a cut scene is running";
        for (const ObjectiveZone& z : zones)
            if (z.kind == ZoneKind::Boarding && z.visited && alive(z.object))
                return "students are boarding";
        return {};
    }

    void drive(GameManager& gm, bool covered) {
        if (controller != gm.self<GameManager>() || level != gm.lvl) collectZones(gm);
        Ref<SceneObject> busRef;
        try {
            busRef = playerBus();
        } catch (const std::exception& e) {
            holding = std::string("there is no bus: ") + e.what();
            return;
        }
        const SceneObject* driven = busRef.tryGet();
        const engine::Rigidbody* rb =
            driven ? driven->getComponent<engine::Rigidbody>().tryGet() : nullptr;
        const Ref<engine::Collider> body = bodyOf(busRef);
        if (!driven || !driven->activeInHierarchy() || !rb || !body) {
            holding = "the bus is not there, or has no rigid body or collider";
            return;
        }
        const Footprint busFoot = footprintOf(*body);
        if (busRef != bus) {
            bus = busRef;
            follower.reset();
            headway();
        }
        if (std::vector<int> now = openZones(busFoot); now != open) {
            open = std::move(now);
            follower.reset();
            target = -1;
            best = std::numeric_limits<float>::infinity();
            headway();
        }
        holding = holdOf(*rb, covered);
        if (holding.empty() && open.empty()) holding = "no objective is open";
        if (holding.empty() &&
            (!follower || follower->backedOff() || follower->offRoute() > kOffRoute))
            plan(*driven, busFoot);
        if (!holding.empty() || !follower) {
            engine::input().setDriving({});
            return;
        }
        const BusState state{driven->position(), driven->forward(),
                             engine::dot(rb->velocity(), driven->forward())};
        engine::input().setDriving(follower->drive(state, engine::world().time().deltaTime));
        if (follower->remaining() < best - kHeadway) {
            best = follower->remaining();
            headway();
        }
    }

    void plan(const SceneObject& driven, const Footprint& busFoot) {
        follower.reset();
        const double now = engine::world().time().gameTime;
        if (now < replanAt) {
            holding = kNoRoute;
            return;
        }
        makeMap(busFoot);
        const std::vector<int> candidates = nextObjectives(zones, open);
        std::vector<Footprint> goals;
        for (int i : candidates) goals.push_back(footprintOf(*zones[i].trigger));
        const engine::VehicleController* vc =
            driven.getComponent<engine::VehicleController>().tryGet();
        SpeedLimits limits;
        Steering steering;
        if (vc) {
            limits.top = std::min(limits.top, vc->topSpeed - 1);
            steering = {vc->wheelBase, vc->maxSteerAngle};
        }
        std::optional<Route> route = map->plan(driven.position(), driven.forward(), goals, limits);
        if (!route) {
            replanAt = now + kReplanPause;
            target = candidates.front();
            holding = kNoRoute;
            return;
        }
        target = candidates[route->goal];
        limits.endSpeed = holdsBus(zones[target].kind) ? 0 : kPassSpeed;
        shapeSpeeds(*route, limits);
        follower.emplace(std::move(*route), steering);
    }

    void makeMap(const Footprint& busFoot) {
        std::vector<char> shown(solids.size());
        for (std::size_t i = 0; i < solids.size(); ++i) {
            const engine::Collider* c = solids[i].tryGet();
            shown[i] = c && c->isActiveAndEnabled();
        }
        if (map && shown == solidsShown) return;
        solidsShown = std::move(shown);
        std::vector<Footprint> ground, obstacles, streets;
        for (const Ref<engine::StreetGrid>& g : districts)
            if (const engine::StreetGrid* grid = g.tryGet()) addStreets(*grid, streets);
        for (std::size_t i = 0; i < solids.size(); ++i) {
            if (!solidsShown[i]) continue;
            const engine::Collider& c = *solids[i];
            if (moves(c.object())) continue;
            const Footprint f = footprintOf(c);
            if (f.top <= busFoot.bottom + kStep) {
                if (f.top >= busFoot.bottom - kBelow) ground.push_back(f);
            } else if (f.bottom < busFoot.top) {
                obstacles.push_back(f);
            }
        }
        map = pilot.maps_->get(std::move(ground), std::move(obstacles), std::move(streets),
                               std::min(busFoot.halfX, busFoot.halfZ) + kRoomMargin);
    }

    // --- reports ------------------------------------------------------------------------------

    std::string where() const {
        std::string s;
        if (target >= 0 && target < static_cast<int>(zones.size())) {
            s += " on the way to '" + zones[target].path + "' (" + describe(zones[target].kind) +
                 ")";
        } else if (!open.empty()) {
            s += " with '" + zones[open.front()].path + "' (" + describe(zones[open.front()].kind) +
                 ") open";
        } else if (controller) {
            s += " with no objective open";
        }
        if (const SceneObject* b = bus.tryGet())
            s += "; the bus '" + b->path() + "' stands at " + position(b->position());
        if (!holding.empty()) s += "; " + holding;
        return s;
    }

    std::string stuckReport(const GameManager* gm) const {
        std::string s = "autopilot: stuck ";
        if (gm)
            s += "on level " + std::to_string(gm->lvl);
        else
            s += "in scene '" + engine::scenes().activeScene() + "'";
        char quiet[64];
        std::snprintf(quiet, sizeof quiet, ": no headway for %.0f s", kStuckAfter);
        return s + quiet + where();
    }
};

Autopilot& Autopilot::attach(engine::World& world) {
    Autopilot* a = world.service<Autopilot>();
    if (!a) a = &world.addService<Autopilot>();
    a->setEnabled(true);
    return *a;
}

Autopilot* Autopilot::of(const engine::World& world) { return world.service<Autopilot>(); }

Autopilot::Autopilot() : maps_(std::make_unique<MapCache>()) {}
Autopilot::~Autopilot() = default;

void Autopilot::setEnabled(bool on) {
    if (on && !enabled_ && !started_) {
        started_ = true;
        startGameTime_ = engine::world().time().gameTime;
        startWall_ = Clock::now();
    }
    if (!on && enabled_) engine::input().setDriving({});
    enabled_ = on;
    // What it knew of the game may be out of date when it takes over again.
    play_.reset();
}

double Autopilot::gameSeconds() const {
    return (outcome_ == Outcome::Playing ? engine::world().time().gameTime : endGameTime_) -
           startGameTime_;
}

double Autopilot::wallSeconds() const {
    const Clock::time_point end = outcome_ == Outcome::Playing ? Clock::now() : endWall_;
    return std::chrono::duration<double>(end - startWall_).count();
}

std::string Autopilot::summary() const {
    std::string levels = "no level";
    if (!levelsWon_.empty()) {
        levels = levelsWon_.size() > 1 ? "levels " : "level ";
        for (std::size_t i = 0; i < levelsWon_.size(); ++i)
            levels += (i ? ", " : "") + std::to_string(levelsWon_[i]);
    }
    const char* how = outcome_ == Outcome::Won      ? "won the game"
                      : outcome_ == Outcome::Failed ? "failed a level"
                      : outcome_ == Outcome::Stuck  ? "got stuck"
                                                    : "is still playing";
    const double game = gameSeconds(), wall = wallSeconds();
    char figures[160];
    std::snprintf(figures, sizeof figures,
                  "%.1f s of game time in %.2f s of wall time: %.0f times real time", game, wall,
                  wall > 0 ? game / wall : 0.0);
    return std::string("autopilot: ") + how + " (won " + levels + "); " + figures;
}

void Autopilot::finish(Outcome outcome, std::string report) {
    outcome_ = outcome;
    endGameTime_ = engine::world().time().gameTime;
    endWall_ = Clock::now();
    report_ = report.empty() ? summary() : std::move(report);
    engine::input().setDriving({});
    if (outcome == Outcome::Won)
        engine::log().info(report_);
    else
        engine::log().error(report_);
}

void Autopilot::closeFullScreenAd() {
    if (!enabled_ || outcome_ != Outcome::Playing) return;
    // Its close button, once the countdown lets it work, as a player waits for it.
    if (const engine::HouseAdPanel* ad = engine::fullScreenAd().tryGet(); ad && !ad->countingDown())
        ad->closeButton->click();
}

void Autopilot::endOfFrame() {
    if (!enabled_ || outcome_ != Outcome::Playing) return;
    // A scene built at the end of this frame starts in the next: look at it then.
    const Ref<SceneObject> marker = sceneMarker(engine::world());
    if (!play_ || marker != play_->marker) {
        play_ = std::make_unique<Play>(*this);
        play_->marker = marker;
        return;
    }
    play_->frame();
}

}  // namespace client
