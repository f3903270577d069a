// The content check's rules of the bus game itself: what its menus, garage, levels, objectives
// and banners need of the scenes, beyond what any scene needs.
//
// Index of this file
// [SECTION] What the game loads, needs and plays by name
// [SECTION] Level routes
// [SECTION] Shared checks
// [SECTION] Components' own objects
// [SECTION] Menus, garage and loading screens
// [SECTION] The game scene
// [SECTION] Objectives and the success banner
// [SECTION] Across scenes

#include <algorithm>
#include <array>
#include <limits>
#include <set>
#include <sstream>

#include "ads/StoreLinks.h"
#include "ads/SuccessBanner.h"
#include "ads/WatchVideo.h"
#include "client/content/ContentRules.h"
#include "client/driver/Values.h"
#include "frontend/CLManager.h"
#include "frontend/InAppPurchase.h"
#include "frontend/LoadingScript.h"
#include "frontend/MainMenu.h"
#include "level/GameManager.h"
#include "level/Manager.h"
#include "objectives/CheckPointScript.h"
#include "objectives/DestinationScript.h"
#include "objectives/Parking.h"
#include "objectives/Pick_Drop.h"
#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/content/SceneManager.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Lighting.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/vehicle/VehicleController.h"
#include "presentation/CutScene.h"
#include "presentation/CutSceneMan.h"

namespace client {

namespace fs = std::filesystem;
using engine::Component;
using engine::Ref;
using engine::SceneObject;

namespace {

// --- What the game loads, needs and plays by name ---

// The scenes the game loads by name: the opening scene and every screen's way out.
constexpr std::array<const char*, 6> kLoadedScenes = {"Splash",        "MainMenu", "Inapp",
                                                      "LevelSelector", "Loading",  "MainScene"};

// Components that reach another component of their own object without checking for it, and
// would lose the rest of every step that does so.
struct OwnNeed {
    // Both names are plain text that carries() looks up, so the compiler can't catch a typo or a
    // component renamed elsewhere. Such a row would no longer match what it is meant to match.
    const char* type;
    const char* needs;
    // Completes the message after "on its object: ", so it is written as a clause, without a
    // capital or a full stop.
    const char* why;
};
// Each row is checked separately, so a type with two needs takes two rows. A GameManager object
// with neither an AudioSource nor a Manager gets two problems.
constexpr OwnNeed kOwnNeeds[] = {
    {"MainMenu", "AudioSource", "it plays its click sound there"},
    {"CLManager", "AudioSource", "it plays its click sound there"},
    {"InAppPurchase", "AudioSource", "it plays its click sound there"},
    {"GameManager", "AudioSource", "it plays its clicks and the level's sounds there"},
    {"GameManager", "Manager", "it hands each level to the bus spawner there"},
    {"LoadingBeforeMenu", "MenuManager", "the splash's second stage runs there"},
};

// Animator states and animation clips that components play by name. The fader is the animator
// of Manager.animator (Manager.fader's object); the fuel bar is Manager.fuelBar.
constexpr const char* kFaderStates[] = {"Fade_Out", "Fade_In"};
constexpr const char* kFuelBarClips[] = {"FuelPopCenter", "FuelPopAnimation"};
constexpr const char* kCutSceneTrigger = "FadeOut";  // set by CutSceneMan on its animator

// --- Level routes ---

// Which objects of the game scene one level's chain switches on. Starting from the level root
// and its cut scene, an object is live when it and every object above it is active in the file
// or switched on; each live zone switches on what its links name, and each live cut scene its
// checkpoint. Lists that switch objects off are left out: they only ever take objects away from
// a route already run. The other nine level roots stay off, as the level controller leaves them.
class LevelChain {
public:
    // Repeats passes over the scene until one switches on nothing new, because a link may name an
    // object earlier in the list. With the list B, A, cut scene, where the cut scene starts A and
    // A leads to B, pass 1 switches on A, pass 2 switches on B, and pass 3 follows B and ends the
    // loop if B links no further.
    LevelChain(const std::vector<const SceneObject*>& objects,
               const std::set<const SceneObject*>& roots, const SceneObject& levelRoot,
               const SceneObject& cutScene)
        : otherRoots_(roots) {
        // The set passed in holds this level's root too. Left in, it would make live() refuse
        // everything beneath that root.
        otherRoots_.erase(&levelRoot);
        // Both may be inactive in the file, so they count as switched on from the start. Objects
        // above them still have to be active or switched on for either to be live.
        on_ = {&levelRoot, &cutScene};
        // The loop must end: a pass repeats only when on_ gained an object, and each object is
        // followed at most once.
        for (bool grew = true; grew;) {
            grew = false;
            for (const SceneObject* o : objects)
                if (!followed_.contains(o) && live(*o)) {
                    // Marked before its links are followed and never unmarked, so zones that link
                    // back to each other, A to B and B to A, cannot keep the loop running.
                    followed_.insert(o);
                    // The |= matters: `grew || follow(*o)` would skip the call once grew is true,
                    // and this object, already marked as followed, would never have its links run.
                    grew |= follow(*o);
                }
        }
    }

    // Walks from the object up to the top of its tree, and one switched-off object on the way is
    // enough to fail. A zone that is switched on below a group that is still off is therefore not
    // live yet, and a later pass tries it again.
    bool live(const SceneObject& o) const {
        for (const SceneObject* a = &o; a; a = a->parent().tryGet()) {
            // Tested before the active flag and on_, so another level's root keeps its objects off
            // even when it is active in the file or a link names it.
            if (otherRoots_.contains(a)) return false;
            if (!a->activeSelf() && !on_.contains(a)) return false;
        }
        return true;
    }

    // The outermost object at or above `o` that keeps it off: what the chain must switch on.
    const SceneObject* blocker(const SceneObject& o) const {
        // Stays null when nothing keeps the object off, so callers should ask only about an object
        // for which live() is false.
        const SceneObject* found = nullptr;
        // Uses the same test as live(), but goes on to the top and overwrites the result at each
        // hit, so the last hit is the outermost. For a zone that is off inside a group that is
        // off, it returns the group.
        for (const SceneObject* a = &o; a; a = a->parent().tryGet())
            if (otherRoots_.contains(a) || (!a->activeSelf() && !on_.contains(a))) found = a;
        return found;
    }

private:
    // Returns true only when the target was not in the set before. This is what tells the
    // constructor whether another pass is needed; an empty link adds nothing and returns false.
    bool switchOn(const Ref<SceneObject>& target) {
        const SceneObject* t = target.tryGet();
        return t && on_.insert(t).second;
    }
    // Takes every entry of the list, even after one has already counted as new, because |= does
    // not stop early.
    bool switchOn(const engine::CheckedArray<Ref<SceneObject>>& targets) {
        bool grew = false;
        for (const Ref<SceneObject>& t : targets) grew |= switchOn(t);
        return grew;
    }

    // The tests are separate ifs because one object may carry several of these components, and the
    // links of each count. Flags such as DestinationScript.destination or Parking.NoPoint are not
    // consulted, so the route found covers every link a zone has, whichever of them its flags use.
    bool follow(const SceneObject& o) {
        bool grew = false;
        if (auto c = o.getComponent<CheckPointScript>()) grew |= switchOn(c->next);
        if (auto d = o.getComponent<DestinationScript>()) {
            grew |= switchOn(d->next);
            grew |= switchOn(d->ArronObjects);
        }
        if (auto p = o.getComponent<Parking>()) {
            grew |= switchOn(p->nextCheckpoint);
            grew |= switchOn(p->EnableObjects);
        }
        if (auto z = o.getComponent<Pick_Drop>()) grew |= switchOn(z->onObjects);
        if (auto s = o.getComponent<CutScene>()) grew |= switchOn(s->checkPoint);
        return grew;
    }

    // The roots of the other levels. Whatever lies at or below one of them is never live for this
    // level.
    std::set<const SceneObject*> otherRoots_;
    // Holds the two starting objects and what links have named, not what is active in the file.
    // Being in here does not make an object live, since an object above it may still be off.
    std::set<const SceneObject*> on_;
    // Kept apart from on_ because the two differ both ways: an object active in the file is
    // followed without being in on_, and one in on_ waits here until everything above it is on.
    std::set<const SceneObject*> followed_;
};

// The words go into checkRoute's messages. For an object with several of these components the
// first match names it, and null means that the object is no objective and is skipped.
const char* objectiveKind(const SceneObject& o) {
    if (o.getComponent<CheckPointScript>()) return "checkpoint";
    if (o.getComponent<DestinationScript>()) return "destination";
    if (o.getComponent<Parking>()) return "parking zone";
    if (o.getComponent<Pick_Drop>()) return "boarding zone";
    return nullptr;
}

// Lets a message be put together for an empty reference too, where calling path() would have no
// object to work on.
std::string pathOf(const Ref<SceneObject>& o) { return o ? o->path() : std::string("(empty)"); }

// --- Shared checks ---

void needsCanvasGroup(SceneCheck& s, const SceneObject& o, const char* field,
                      const Ref<engine::Canvas>& canvas) {
    // An empty canvas passes without a problem here; only a canvas that is set but lacks the group
    // is reported.
    if (const engine::Canvas* c = canvas.tryGet();
        c && !c->object().getComponent<engine::CanvasGroup>())
        s.problem(
            o, std::string(field) + " '" + c->object().path() +
                   "' needs a CanvasGroup: the screen blocks and unblocks its buttons through it");
}

// An empty reference is a problem here, unlike in needsCanvasGroup. A caller whose field may stay
// empty has to test it first, as checkSpawnedBuses does for newBus.
void needsRigidbody(SceneCheck& s, const SceneObject& o, const std::string& field,
                    const Ref<SceneObject>& bus) {
    const SceneObject* b = bus.tryGet();
    if (!b)
        s.problem(o, field + " is empty: it names a bus");
    else if (!b->getComponent<engine::Rigidbody>())
        s.problem(o, field + " '" + b->path() +
                         "' has no Rigidbody: the game brakes, freezes and releases a bus "
                         "through it");
}

// The index of the level root at or above `o`, or -1.
int levelHolding(const GameManager& gm, const SceneObject& o) {
    // The outer loop climbs from the object, so if roots were nested the nearest one would win.
    // Empty entries of levels cannot match, because `a` is not null inside the loop.
    for (const SceneObject* a = &o; a; a = a->parent().tryGet())
        for (int i = 0; i < gm.levels.size(); ++i)
            if (gm.levels[i].tryGet() == a) return i;
    // Not a problem in itself: a cut scene's checkpoint may lie outside all level roots, and
    // checkLevelLists accepts that.
    return -1;
}

// The chain is worked out over the whole scene, since the cut scene and linked objects may lie
// outside the root, but only objectives inside the root are required to be reached.
void checkRoute(SceneCheck& s, const std::string& level, const SceneObject& root,
                const SceneObject& cut, const std::set<const SceneObject*>& roots) {
    const LevelChain chain(s.objects(), roots, root, cut);
    std::vector<const SceneObject*> inLevel;
    collect(root.self(), inLevel);
    // Set only by a live destination, because the loop moves on before reaching that test for an
    // objective that is off. A level end that no link reaches thus gives two problems: one for the
    // zone and one for the level.
    bool levelEnd = false;
    for (const SceneObject* o : inLevel) {
        const char* kind = objectiveKind(*o);
        if (!kind) continue;
        if (!chain.live(*o)) {
            // Not null, because blocker() applies the same test that live() has just failed.
            // Naming the outermost object matters: switching on the zone alone would not help
            // while its group is off.
            const SceneObject* off = chain.blocker(*o);
            s.problem(
                *o, level + "this " + kind + " is never switched on: no link of the chain from '" +
                        cut.path() + "' reaches " +
                        (off == o ? std::string("it") : "'" + off->path() + "', which holds it"));
            continue;
        }
        if (auto d = o->getComponent<DestinationScript>(); d && d->destination) levelEnd = true;
    }
    if (!levelEnd)
        s.problem(
            root,
            level + "the chain reaches no level end (a DestinationScript with destination true)");
}

}  // namespace

// --- Components' own objects ---

void checkOwnNeeds(SceneCheck& s, const SceneObject& o) {
    // Goes through the whole table without stopping at the first hit, so everything an object
    // lacks is reported in one run.
    for (const OwnNeed& need : kOwnNeeds)
        if (carries(o, need.type) && !carries(o, need.needs))
            s.problem(o, std::string(need.type) + " needs a component " + need.needs +
                             " on its object: " + need.why);
}

// --- Menus, garage and loading screens ---

void checkGarage(SceneCheck& s, const SceneObject& o, const Component& component) {
    // The cast is not checked at run time, so this function must be given an InAppPurchase. The
    // other checks that take a Component rely on the same rule for their own types.
    const auto& g = static_cast<const InAppPurchase&>(component);
    // The four lists run in parallel: index i in each of them describes the same bus.
    const int sizes[] = {g.Player.size(), g.CameraPoint.size(), g.PlayerKey.size(),
                         g.PlayerPrice.size()};
    // Comparing each size with the first is enough to show that all four agree. Sizes 5, 5, 5 and
    // 4 are reported, and so is 0 in all four, since a garage needs a bus.
    if (sizes[0] == 0 ||
        std::any_of(std::begin(sizes), std::end(sizes), [&](int n) { return n != sizes[0]; })) {
        s.problem(
            o, "Player, CameraPoint, PlayerKey and PlayerPrice need one entry per bus, and have " +
                   std::to_string(sizes[0]) + ", " + std::to_string(sizes[1]) + ", " +
                   std::to_string(sizes[2]) + " and " + std::to_string(sizes[3]));
        // The loop below uses one index for all four lists and would run past the end of a shorter
        // one. Returning here also means that no buses are recorded for the comparison with the
        // game scene.
        return;
    }
    std::set<std::string> keys;
    for (int i = 0; i < g.busCount(); ++i) {
        const std::string at = "[" + std::to_string(i) + "]";
        const SceneObject* bus = g.Player[i].tryGet();
        if (!bus) s.problem(o, "Player" + at + " is empty");
        if (!g.CameraPoint[i].tryGet()) s.problem(o, "CameraPoint" + at + " is empty");
        if (g.PlayerKey[i].empty()) s.problem(o, "PlayerKey" + at + " is empty");
        // insert() reports false for a key that is already in the set. Two empty keys therefore
        // give "is empty" twice and, for the second, this message as well.
        if (!keys.insert(g.PlayerKey[i]).second)
            s.problem(
                o, "PlayerKey" + at + " '" + g.PlayerKey[i] + "' is the key of an earlier bus too");
        if (g.PlayerPrice[i] < 0) s.problem(o, "PlayerPrice" + at + " is below 0");
        // Bus 0 is exempt, as it is the one on show when the garage opens.
        if (bus && i > 0 && bus->activeSelf())
            s.problem(o, "Player" + at + " '" + bus->path() +
                             "' is active: the garage opens on the first bus alone");
        // An empty slot still adds an entry, so that position i stays bus i. checkGarageOrder
        // compares by position, and a skipped slot would shift every later bus.
        s.garageBuses.push_back(bus ? bus->name : std::string());
        s.garageHandling.push_back(handlingOf(bus));
    }
    s.garagePath = o.path();
    needsCanvasGroup(s, o, "MainCanvas", g.MainCanvas);
}

void checkLevelSelection(SceneCheck& s, const SceneObject& o, const Component& component) {
    const auto& l = static_cast<const CLManager&>(component);
    const SceneObject* canvas = l.levelCanvas.tryGet();
    if (!canvas) {
        s.problem(o, "CLManager.levelCanvas is empty");
        return;
    }
    // Every child of the canvas counts as a level button, so a decoration placed directly under it
    // changes the count and shifts the level expected of the buttons after it.
    const int count = canvas->childCount();
    if (count != GameManager::kLevelCount)
        s.problem(*canvas, "holds " + std::to_string(count) + " level buttons, and the game has " +
                               std::to_string(GameManager::kLevelCount) + " levels");
    // More entries than buttons are accepted; only a shortage is a problem, because button i needs
    // entry i.
    if (l.levelIcons.size() < count || l.lockImages.size() < count)
        s.problem(o, "levelIcons and lockImages need an entry for each of the " +
                         std::to_string(count) + " level buttons, and have " +
                         std::to_string(l.levelIcons.size()) + " and " +
                         std::to_string(l.lockImages.size()));
    // Runs over the children that are there, even when their number is wrong, so faults in single
    // buttons show up in the same run.
    for (int i = 0; i < count; ++i) {
        const SceneObject& child = canvas->child(i).get();
        if (!child.getComponent<engine::Image>())
            s.problem(child, "a level button needs an Image for its icon or lock");
        const Ref<engine::Button> b = child.getComponent<engine::Button>();
        // The target must be the very object that holds this CLManager, while the type and method
        // are compared as text and so must match letter for letter.
        const bool bound =
            b && b->target.tryGet() == &o && b->targetType == "CLManager" && b->op == "LevelSelect";
        // The argument is looked at only once the button calls the right method, because it means
        // nothing otherwise. Levels count from 1 and children from 0: child 0 must pass 1, child 4
        // must pass 5.
        if (!bound)
            s.problem(child, "child " + std::to_string(i) +
                                 " of the level buttons must call CLManager.LevelSelect on '" +
                                 o.path() + "'");
        else if (b->intArgument != i + 1)
            s.problem(child, "child " + std::to_string(i) + " of the level buttons chooses level " +
                                 std::to_string(b->intArgument) + ", not level " +
                                 std::to_string(i + 1));
    }
}

void checkLoading(SceneCheck& s, const SceneObject& o, const Component& component) {
    const auto& script = static_cast<const LoadingScript&>(component);
    if (script.sceneToLoad.empty()) {
        s.problem(o, "LoadingScript.sceneToLoad is empty");
    } else {
        // The file is looked up under the resolved name, while the messages quote the name as it
        // is written in the scene, which is the text a maintainer can search for.
        const std::string name = engine::SceneManager::resolveAlias(script.sceneToLoad);
        // With an error code, is_regular_file does not throw. A lookup that fails counts as a
        // missing scene.
        std::error_code ec;
        // Comes before the file test so that only text accepted as a scene name becomes part of a
        // path.
        if (!engine::SceneManager::isSceneName(script.sceneToLoad))
            s.problem(o, "LoadingScript.sceneToLoad '" + script.sceneToLoad +
                             "' is not a scene name (letters, digits, '_' and '-'; no paths)");
        else if (!fs::is_regular_file(s.assetsDir() / "scenes" / (name + ".json"), ec))
            s.problem(o, "LoadingScript.sceneToLoad names '" + script.sceneToLoad +
                             "', and there is no scene of that name");
    }
    // An empty filler is accepted; only one that is set and has no Image is a problem.
    if (const SceneObject* filler = script.loadingFiller.tryGet();
        filler && !filler->getComponent<engine::Image>())
        s.problem(o, "LoadingScript.loadingFiller '" + filler->path() +
                         "' needs an Image: the bar is its fill");
}

void checkMenu(SceneCheck& s, const SceneObject& o, const Component& component) {
    const auto& m = static_cast<const MainMenu&>(component);
    const SceneObject* music = m.BackgroundMusic.tryGet();
    // The null test has to come first, since the two tests after it dereference music. The three
    // cases share one message, in which pathOf() prints "(empty)" when there is no object.
    if (!music || !carries(*music, "MusicOn") || !carries(*music, "AudioSource"))
        s.problem(o, "MainMenu.BackgroundMusic '" + pathOf(m.BackgroundMusic) +
                         "' must be the scene's music object, with MusicOn and an AudioSource");
    needsCanvasGroup(s, o, "MainCanvas", m.MainCanvas);
}

void checkVideoOffer(SceneCheck& s, const SceneObject& o, const Component& component) {
    const auto& v = static_cast<const WatchVideo&>(component);
    needsCanvasGroup(s, o, "MainCanvas", v.MainCanvas);
}

// --- The game scene ---

// Each level chooses its hour: one Lighting in its root, ranked above every lighting of the scene
// outside the level roots (the town's daylight), so that it is the one used while it plays.
void checkLevelHours(SceneCheck& s, const SceneObject&, const Component& component) {
    const auto& gm = static_cast<const GameManager&>(component);
    auto lightings = [](const SceneObject& below) {
        std::vector<const SceneObject*> objects;
        collect(below.self(), objects);
        std::vector<const engine::Lighting*> found;
        for (const SceneObject* p : objects)
            if (const engine::Lighting* l = p->getComponent<engine::Lighting>().tryGet())
                found.push_back(l);
        return found;
    };
    // Gathered from all levels first, so that the loop over the whole scene can tell the town's
    // lightings from those of the levels.
    std::set<const engine::Lighting*> inLevels;
    for (const Ref<SceneObject>& r : gm.levels)
        if (const SceneObject* root = r.tryGet())
            for (const engine::Lighting* l : lightings(*root)) inLevels.insert(l);
    // Starts below every finite priority, so with no lighting outside the levels any finite
    // priority ranks high enough.
    float outside = -std::numeric_limits<float>::infinity();
    for (const SceneObject* p : s.objects())
        if (const engine::Lighting* l = p->getComponent<engine::Lighting>().tryGet();
            l && !inLevels.count(l))
            outside = std::max(outside, l->priority);
    for (int i = 0; i < gm.levels.size(); ++i) {
        const SceneObject* root = gm.levels[i].tryGet();
        if (!root) continue;  // checkLevelLists says so
        const std::string level = "level " + std::to_string(i + 1) + ": ";
        const std::vector<const engine::Lighting*> hours = lightings(*root);
        // None and several are both wrong, and the ranking is then not checked, as there is no
        // single hour to rank. With one, a tie fails too: if the highest priority outside is 1, a
        // level at 1 is reported and a level at 2 passes.
        if (hours.size() != 1) {
            s.problem(*root, level + "its root holds " + std::to_string(hours.size()) +
                                 " Lightings; it needs one, the level's hour");
        } else if (hours.front()->priority <= outside) {
            s.problem(hours.front()->object(),
                      level + "its Lighting.priority " + formatNumber(hours.front()->priority) +
                          " does not rank above the scene's other lightings (" +
                          formatNumber(outside) + "): the level would not be lit by its hour");
        }
    }
}

void checkLevelLists(SceneCheck& s, const SceneObject& o, const Component& component) {
    const auto& gm = static_cast<const GameManager&>(component);
    constexpr int kLevels = GameManager::kLevelCount;
    // Looked up on the GameManager's own object. Its absence is not reported here, because
    // checkOwnNeeds already does so.
    const Ref<Manager> spawner = o.getComponent<Manager>();
    auto countIs = [&](const char* list, int n) {
        if (n == kLevels) return true;
        s.problem(o, std::string(list) + " needs one entry for each of the " +
                         std::to_string(kLevels) + " levels, and has " + std::to_string(n));
        return false;
    };
    // The results are joined with &= rather than &&, so each list is counted and each wrong length
    // reported, instead of stopping at the first.
    bool complete = countIs("GameManager.levels", gm.levels.size());
    if (spawner) {
        complete &= countIs("Manager.CutScenes", spawner->CutScenes.size());
        complete &= countIs("Manager.spawnPoints", spawner->spawnPoints.size());
        // Recorded before the early return, so the garage can still be compared with the game when
        // a level list is incomplete. Empty entries are kept for the same reason as in
        // checkGarage: position is what gets compared.
        for (const Ref<SceneObject>& bus : spawner->Cars) {
            s.gameBuses.push_back(bus.tryGet() ? bus->name : std::string());
            s.gameHandling.push_back(handlingOf(bus.tryGet()));
        }
    }
    // The loop below indexes levels, CutScenes and spawnPoints up to kLevels, which is only valid
    // once all three have that length.
    if (!complete || !spawner) return;
    std::set<const SceneObject*> roots;
    for (const Ref<SceneObject>& r : gm.levels)
        if (const SceneObject* p = r.tryGet()) roots.insert(p);
    for (int i = 0; i < kLevels; ++i) {
        const std::string level = "level " + std::to_string(i + 1) + ": ";
        const SceneObject* root = gm.levels[i].tryGet();
        const SceneObject* cut = spawner->CutScenes[i].tryGet();
        if (!root) s.problem(o, level + "GameManager.levels[" + std::to_string(i) + "] is empty");
        if (!spawner->spawnPoints[i].tryGet())
            s.problem(o, level + "Manager.spawnPoints[" + std::to_string(i) + "] is empty");
        // Each branch relies on the ones before it: the component is fetched only from a cut scene
        // that exists and has one, and the level lookup needs a checkpoint that is set.
        if (!cut) {
            s.problem(o, level + "Manager.CutScenes[" + std::to_string(i) + "] is empty");
        } else if (!cut->getComponent<CutScene>()) {
            s.problem(*cut, level + "the level's cut scene has no CutScene");
            // Skips the route check for this level. Nothing could start the chain from this
            // object, and the missing component has just been reported.
            cut = nullptr;
        } else if (const SceneObject* start = cut->component<CutScene>().checkPoint.tryGet();
                   !start) {
            s.problem(*cut,
                      level + "the cut scene's checkPoint is empty: nothing starts the route");
        } else if (const int other = levelHolding(gm, *start); other >= 0 && other != i) {
            // A checkpoint outside all roots gave -1 and passed. For i = 2 with a checkpoint below
            // levels[3], the message says that level 3 starts in the root of level 4.
            s.problem(*cut, level + "the cut scene's checkPoint '" + start->path() +
                                "' lies in the root of level " + std::to_string(other + 1) +
                                ", which is off during level " + std::to_string(i + 1));
        }
        // Still runs when the checkpoint is empty or lies in another level, so the objectives that
        // are left off as a result are listed as well.
        if (root && cut) checkRoute(s, level, *root, *cut, roots);
    }
}

void checkFaderStates(SceneCheck& s, const SceneObject& o, const Component& component) {
    // An unset animator is passed over here; this check concerns only the states of one that is
    // set.
    if (const engine::Animator* fader = static_cast<const Manager&>(component).animator.tryGet())
        for (const char* state : kFaderStates)
            if (!contains(fader->states, state))
                s.problem(o, "Manager.animator '" + fader->object().path() + "' has no state '" +
                                 state + "': the fades of every level play it");
}

void checkFuelBarClips(SceneCheck& s, const SceneObject& o, const Component& component) {
    if (const SceneObject* bar = static_cast<const Manager&>(component).fuelBar.tryGet()) {
        // May be empty, and the loop tests that for each clip, so a fuel bar without an Animation
        // gives one problem per clip name.
        const Ref<engine::Animation> clips = bar->getComponent<engine::Animation>();
        for (const char* clip : kFuelBarClips)
            if (!clips || !contains(clips->clips, clip))
                s.problem(o, "Manager.fuelBar '" + bar->path() +
                                 "' needs an Animation with the clip '" + clip +
                                 "': the fuel level plays and stops it");
    }
}

// The buses the spawner puts in play.
void checkSpawnedBuses(SceneCheck& s, const SceneObject& o, const Component& component) {
    const auto& m = static_cast<const Manager&>(component);
    for (int i = 0; i < m.Cars.size(); ++i)
        needsRigidbody(s, o, "Manager.Cars[" + std::to_string(i) + "]", m.Cars[i]);
    // newBus may stay empty, so it is tested first; needsRigidbody would report an empty one.
    // Entries of Cars have no such exemption.
    if (m.newBus.tryGet()) needsRigidbody(s, o, "Manager.newBus", m.newBus);
}

void checkCutSceneTrigger(SceneCheck& s, const SceneObject& o, const Component& component) {
    const auto& m = static_cast<const CutSceneMan&>(component);
    const engine::Animator* a = m.animator.tryGet();
    if (a && !contains(a->triggers, kCutSceneTrigger))
        s.problem(o, "CutSceneMan.animator '" + a->object().path() + "' has no trigger '" +
                         kCutSceneTrigger + "' to fade out with");
}

// --- Objectives and the success banner ---

// A stop zone puts element 0 of its ArronObjects in the bus's place, and switches on `next`.
void checkStop(SceneCheck& s, const SceneObject& o, const Component& component) {
    const auto& d = static_cast<const DestinationScript&>(component);
    // A level end needs neither a next object nor a replacement bus, so the remaining rules apply
    // to stop zones only.
    if (d.destination) return;
    if (!d.next.tryGet())
        s.problem(o, "DestinationScript.next is empty: a stop zone switches it on at its end");
    if (d.ArronObjects.size() == 0) {
        s.problem(o,
                  "a stop zone (destination false) needs its replacement bus in "
                  "ArronObjects[0]");
        // Without this return the line below would read element 0 of an empty list. A list whose
        // first entry is empty does go on, and needsRigidbody reports it.
        return;
    }
    needsRigidbody(s, o, "DestinationScript.ArronObjects[0]", d.ArronObjects[0]);
}

// What a parking zone's flags make it use.
void checkParking(SceneCheck& s, const SceneObject& o, const Component& component) {
    const auto& p = static_cast<const Parking&>(component);
    // Each row pairs a finished test with its message, and the rows do not exclude each other. A
    // drop zone with neither person nor position gives two problems, while a cargoload zone needs
    // the person but no position.
    const std::pair<bool, const char*> needs[] = {
        {!p.NoPoint && !p.nextCheckpoint.tryGet(),
         "Parking.nextCheckpoint is empty: a checkpoint zone (NoPoint false) switches it on"},
        {p.finish && !p.IF.tryGet(),
         "Parking.IF is empty: a finish zone shows the level-complete banner through it"},
        {(p.drop || p.cargoload || p.cargodrop) && !p.passenger.tryGet(),
         "Parking.passenger is empty: drop, cargoload and cargodrop zones move that person"},
        {(p.drop || p.cargodrop) && !p.passengerPosition.tryGet(),
         "Parking.passengerPosition is empty: drop and cargodrop zones place the person there"},
    };
    for (const auto& [missing, reason] : needs)
        if (missing) s.problem(o, reason);
    const SceneObject* person = p.passenger.tryGet();
    // Whether the zone's flags need a person was settled by the table above; what follows only
    // looks at the one that is set.
    if (!person) return;
    if ((p.cargoload || p.cargodrop) && !carries(*person, "NavMeshAgent"))
        s.problem(o, "Parking.passenger '" + person->path() +
                         "' needs a NavMeshAgent: cargoload and cargodrop zones set it walking");
    if (p.cargodrop && !carries(*person, "Animator"))
        s.problem(o, "Parking.passenger '" + person->path() +
                         "' needs an Animator: a cargodrop zone sets its \"tray\" pose");
}

// Each picture of the banner opens the store page of its package id.
void checkPromotionIds(SceneCheck& s, const SceneObject& o, const Component& component) {
    const auto& b = static_cast<const SuccessBanner&>(component);
    // Spare ids beyond the pictures are accepted in number, but the loop below still checks how
    // each of them is written.
    if (b.Bannerurl.size() < b.BannerSprites.size())
        s.problem(o, "SuccessBanner.Bannerurl needs a package id for each of the " +
                         std::to_string(b.BannerSprites.size()) + " BannerSprites, and has " +
                         std::to_string(b.Bannerurl.size()));
    for (int i = 0; i < b.Bannerurl.size(); ++i) {
        const std::string& id = b.Bannerurl[i];
        // The capital letter test is added to isPackageId(), so an id such as com.Studio.game is
        // reported whatever that function says of it.
        if (!isPackageId(id) ||
            std::any_of(id.begin(), id.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
            s.problem(o, "SuccessBanner.Bannerurl[" + std::to_string(i) + "] '" + id +
                             "' is not a package id (lower-case reverse domain, such as "
                             "com.studio.game)");
    }
}

// --- Across scenes ---

void checkLoadedScenes(const fs::path& scenesDir, std::vector<ContentProblem>& problems) {
    std::error_code ec;
    // The object path in the problem is left empty, because a missing scene file has no object to
    // point to.
    for (const char* name : kLoadedScenes)
        if (!fs::is_regular_file(scenesDir / (std::string(name) + ".json"), ec))
            problems.push_back(
                {(scenesDir / (std::string(name) + ".json")).string(), "",
                 "missing: the game loads the scene '" + std::string(name) + "' by name"});
}

// Turns the driving values into text, so that one string comparison finds a difference and the
// same string can be shown in the message. A value left out here is not compared between garage
// and game.
std::string handlingOf(const SceneObject* bus) {
    const engine::VehicleController* v =
        bus ? bus->getComponent<engine::VehicleController>().tryGet() : nullptr;
    const engine::Rigidbody* rb = bus ? bus->getComponent<engine::Rigidbody>().tryGet() : nullptr;
    // A missing bus and a bus lacking either component give this same text, so two such buses
    // count as equal in handling.
    if (!v || !rb) return "no VehicleController and Rigidbody";
    std::ostringstream out;
    // The stream writes numbers with its default six significant digits, so 12.34567 and 12.34568
    // both become 12.3457 and count as the same.
    out << "topSpeed " << v->topSpeed << ", acceleration " << v->acceleration
        << ", fullPullSpeed " << v->fullPullSpeed << ", brakeDeceleration " << v->brakeDeceleration
        << ", maxSteerAngle " << v->maxSteerAngle << ", wheelBase " << v->wheelBase
        << ", maxLateralAcceleration " << v->maxLateralAcceleration << ", mass " << rb->mass;
    return out.str();
}

void checkGarageOrder(const std::vector<std::string>& gameBuses,
                      const std::vector<std::string>& gameHandling,
                      const std::vector<GarageBuses>& garages,
                      std::vector<ContentProblem>& problems) {
    // With no buses recorded from the game scene there is nothing to compare with, and every
    // garage bus would otherwise be reported as missing.
    if (gameBuses.empty()) return;
    for (const GarageBuses& g : garages)
        for (std::size_t i = 0; i < g.buses.size(); ++i) {
            const std::string bus = "bus " + std::to_string(i) + " of the garage";
            // The range test must come before the index. For a garage of A, B, C and a game of A,
            // C, bus 1 is reported as B against C and bus 2 as missing. Handling is compared only
            // when the names agree, and game buses beyond the garage's last one are not reported.
            if (i >= gameBuses.size() || g.buses[i] != gameBuses[i])
                problems.push_back({g.file, g.path,
                                    bus + " is '" + g.buses[i] + "', but Manager.Cars[" +
                                        std::to_string(i) + "] of the game scene is " +
                                        (i < gameBuses.size() ? "'" + gameBuses[i] + "'"
                                                              : std::string("missing")) +
                                        ": the garage's order must be the game's"});
            else if (i < g.handling.size() && i < gameHandling.size() &&
                     g.handling[i] != gameHandling[i])
                problems.push_back({g.file, g.path,
                                    bus + " shows " + g.handling[i] + ", but it drives with " +
                                        gameHandling[i] + " in the game scene"});
        }
}

}  // namespace client
