/*
 * Builds the scene files of an assets folder without running the game and gathers the content
 * mistakes found in them as a list of problems. runContentCheck prints what checkContent returns;
 * checkContent registers the component types first, then builds each JSON scene in a world of its
 * own and hands its root objects to a SceneCheck. SceneCheck walks the objects and picks its
 * checks by component type, adding to one problem list shared across the scenes. For a game scene
 * it also builds a LevelChain per level, which works out what that level's links can switch on.
 * Bus names leave each SceneCheck as plain strings, so garage and game scene can be compared after
 * the last scene is done.
 */
#include "client/ContentCheck.h"

#include <algorithm>
#include <array>
#include <map>
#include <ostream>
#include <set>

#include "GameTypes.h"
#include "ads/WatchVideo.h"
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
#include "platform/content/SceneFile.h"
#include "platform/content/SceneManager.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "presentation/CutScene.h"

namespace client {

namespace {

namespace fs = std::filesystem;
using engine::Component;
using engine::Ref;
using engine::SceneObject;

// The scenes the game loads by name: the opening scene and every screen's way out.
constexpr std::array<const char*, 6> kLoadedScenes = {"Splash",        "MainMenu", "Inapp",
                                                      "LevelSelector", "Loading",  "MainScene"};

// Components that reach another component of their own object without checking for it, and
// would lose the rest of every step that does so.
struct OwnNeed {
    // Both names are looked up in the type registry while checking. An unregistered `type` matches
    // no object, so its row does nothing; an unregistered `needs` is reported for each object that
    // carries `type`.
    const char* type;
    const char* needs;
    const char* why;
};
// Rows are tested one by one, so a GameManager object with neither an AudioSource nor a Manager
// gets two problems.
constexpr OwnNeed kOwnNeeds[] = {
    {"MainMenu", "AudioSource", "it plays its click sound there"},
    {"CLManager", "AudioSource", "it plays its click sound there"},
    {"InAppPurchase", "AudioSource", "it plays its click sound there"},
    {"GameManager", "AudioSource", "it plays its clicks and the level's sounds there"},
    {"GameManager", "Manager", "it hands each level to the bus spawner there"},
    {"LoadingBeforeMenu", "MenuManager", "the splash's second stage runs there"},
};

bool carries(const SceneObject& o, const engine::TypeInfo& type) {
    return std::any_of(o.components().begin(), o.components().end(), [&](const Ref<Component>& c) {
        const Component* p = c.tryGet();
        return p && type.isInstance(*p);
    });
}

bool carries(const SceneObject& o, std::string_view typeName) {
    const engine::TypeInfo* type = engine::registry().find(typeName);
    return type && carries(o, *type);
}

// Depth first, in file order: the order the scene's objects are reported in.
void collect(const Ref<SceneObject>& o, std::vector<const SceneObject*>& out) {
    // A parent goes in before its children. The pointers own nothing, so the list must not outlive
    // the scene it was taken from.
    out.push_back(&o.get());
    for (const Ref<SceneObject>& child : o->children()) collect(child, out);
}

// Which objects of the game scene one level's chain switches on. Starting from the level root
// and its cut scene, an object is live when it and every object above it is active in the file
// or switched on; each live zone switches on what its links name, and each live cut scene its
// checkpoint. Lists that switch objects off are left out: they only ever take objects away from
// a route already run. The other nine level roots stay off, as the level controller leaves them.
class LevelChain {
public:
    // Runs to a fixed point, so that once constructed the object only answers questions through
    // live() and blocker().
    LevelChain(const std::vector<const SceneObject*>& objects,
               const std::set<const SceneObject*>& roots, const SceneObject& levelRoot,
               const SceneObject& cutScene)
        : otherRoots_(roots) {
        // This works on a copy of the set: the caller passes the same roots for each level, and
        // each level leaves out a different one.
        otherRoots_.erase(&levelRoot);
        on_ = {&levelRoot, &cutScene};
        // One pass is not enough, because a link may point backwards in file order. If the object
        // at position 7 switches on the one at position 3, the first pass has already skipped 3,
        // and the second finds it live. The loop ends because `grew` needs a new entry in on_, and
        // a scene has a finite number of objects.
        for (bool grew = true; grew;) {
            grew = false;
            for (const SceneObject* o : objects)
                if (!followed_.contains(o) && live(*o)) {
                    // Marked before its links are followed, so an object's links are read once
                    // even when links form a ring.
                    followed_.insert(o);
                    grew |= follow(*o);
                }
        }
    }

    bool live(const SceneObject& o) const {
        for (const SceneObject* a = &o; a; a = a->parent().tryGet()) {
            // Tested before on_, so another level's root counts as off even if a link of this
            // level names it, and everything under it stays off too.
            if (otherRoots_.contains(a)) return false;
            if (!a->activeSelf() && !on_.contains(a)) return false;
        }
        return true;
    }

    // The outermost object at or above `o` that keeps it off: what the chain must switch on.
    const SceneObject* blocker(const SceneObject& o) const {
        // The walk does not stop at the first hit; each later one overwrites it, so the outermost
        // remains. With A off, B active below it and C off below B, asking for C finds C first and
        // then returns A. The condition must stay the exact opposite of the one in live(): the
        // result is null just when the object is live, and checkRoute dereferences it after live()
        // said no.
        const SceneObject* found = nullptr;
        for (const SceneObject* a = &o; a; a = a->parent().tryGet())
            if (otherRoots_.contains(a) || (!a->activeSelf() && !on_.contains(a))) found = a;
        return found;
    }

private:
    // True only when the target is new in on_, which is what asks the constructor for another
    // pass. An empty link adds nothing and is no error here.
    bool switchOn(const Ref<SceneObject>& target) {
        const SceneObject* t = target.tryGet();
        return t && on_.insert(t).second;
    }
    bool switchOn(const engine::CheckedArray<Ref<SceneObject>>& targets) {
        bool grew = false;
        for (const Ref<SceneObject>& t : targets) grew |= switchOn(t);
        return grew;
    }

    bool follow(const SceneObject& o) {
        bool grew = false;
        if (auto c = o.getComponent<CheckPointScript>()) grew |= switchOn(c->next);
        // The single | is needed: both links must be followed. With || a first link that grew the
        // set would skip the second, and since the object is already in followed_, it would not be
        // visited again.
        if (auto d = o.getComponent<DestinationScript>())
            grew |= switchOn(d->next) | switchOn(d->ArronObjects);
        if (auto p = o.getComponent<Parking>())
            grew |= switchOn(p->nextCheckpoint) | switchOn(p->EnableObjects);
        if (auto z = o.getComponent<Pick_Drop>()) grew |= switchOn(z->onObjects);
        if (auto s = o.getComponent<CutScene>()) grew |= switchOn(s->checkPoint);
        return grew;
    }

    // Roots of the other levels, which override on_.
    std::set<const SceneObject*> otherRoots_;
    // Objects switched on by a link, plus the two starting ones. Being in here does not make an
    // object live: one that sits under an inactive parent stays off until that parent is switched
    // on as well.
    std::set<const SceneObject*> on_;
    // Live objects whose links have been read.
    std::set<const SceneObject*> followed_;
};

// Gives the word used in messages, or null for an object that is no objective, which checkRoute
// passes over. An object with several of these components is named after the first match in this
// order.
const char* objectiveKind(const SceneObject& o) {
    if (o.getComponent<CheckPointScript>()) return "checkpoint";
    if (o.getComponent<DestinationScript>()) return "destination";
    if (o.getComponent<Parking>()) return "parking zone";
    if (o.getComponent<Pick_Drop>()) return "boarding zone";
    return nullptr;
}

std::string pathOf(const Ref<SceneObject>& o) { return o ? o->path() : std::string("(empty)"); }

// Checks one scene. Build a new one for each file: the bus lists are appended to, and the file
// name given here is stamped on each problem.
class SceneCheck {
public:
    SceneCheck(std::string file, const fs::path& assetsDir, std::vector<ContentProblem>& problems)
        : file_(std::move(file)), assetsDir_(assetsDir), problems_(problems) {}

    void run(const std::vector<Ref<SceneObject>>& roots) {
        std::vector<const SceneObject*> objects;
        for (const Ref<SceneObject>& root : roots) collect(root, objects);
        // checkRoute needs the whole scene, not only one level's objects, so the list is set
        // before the checks begin. It points at a local of this method and is meant for use during
        // run() alone.
        objects_ = &objects;
        for (const SceneObject* o : objects) {
            for (const OwnNeed& need : kOwnNeeds)
                if (carries(*o, need.type) && !carries(*o, need.needs))
                    problem(*o, std::string(need.type) + " needs a component " + need.needs +
                                    " on its object: " + need.why);
            for (const Ref<Component>& ref : o->components()) {
                const Component& c = ref.get();
                checkAssets(*o, c);
                // These tests depend on what the scene contains: one without a GameManager, for
                // example, gets no level checks and is no problem for it. The casts are
                // independent of each other, so a component is offered to each of the checks.
                if (auto* b = dynamic_cast<const engine::Button*>(&c)) checkButton(*o, *b);
                if (auto* g = dynamic_cast<const InAppPurchase*>(&c)) checkGarage(*o, *g);
                if (auto* l = dynamic_cast<const CLManager*>(&c)) checkLevelSelection(*o, *l);
                if (auto* s = dynamic_cast<const LoadingScript*>(&c)) checkLoading(*o, *s);
                if (auto* m = dynamic_cast<const MainMenu*>(&c)) checkMenu(*o, *m);
                if (auto* v = dynamic_cast<const WatchVideo*>(&c)) checkVideoOffer(*o, *v);
                if (auto* gm = dynamic_cast<const GameManager*>(&c)) checkGameScene(*o, *gm);
            }
        }
    }

    // For the check across scenes: the garage's buses and the game scene's, by name.
    std::vector<std::string> garageBuses, gameBuses;
    // Set together with the last names added to garageBuses, so it stays empty if no garage had
    // matching lists.
    std::string garagePath;

private:
    void problem(const SceneObject& o, std::string reason) { problem(o.path(), std::move(reason)); }
    void problem(std::string where, std::string reason) {
        problems_.push_back({file_, std::move(where), std::move(reason)});
    }

    // Maps an asset to its file: a sprite named bus is looked for at sprites/bus.png, a sound of
    // that name at sounds/bus.wav. Other kinds count as found.
    bool assetExists(const engine::AssetValue& a) {
        fs::path file;
        if (a.kind == engine::Sprite::kAssetKind) {
            file = assetsDir_ / "sprites" / (a.name + ".png");
        } else if (a.kind == engine::AudioClip::kAssetKind) {
            file = assetsDir_ / "sounds" / (a.name + ".wav");
        } else {
            return true;  // a kind with no folder of its own
        }
        // The false is a placeholder, inserted only if the path is new; `fresh` then tells whether
        // the disk must be asked. Many components can share one sprite, and each path is looked up
        // once per scene.
        auto [it, fresh] = assetFound_.try_emplace(file.string(), false);
        if (fresh) {
            // With an error code the lookup does not throw, and a file that cannot be examined
            // counts as missing.
            std::error_code ec;
            it->second = fs::is_regular_file(file, ec);
        }
        return it->second;
    }

    // Goes through the reflected field list, so a new asset field of a component is covered as
    // soon as it is registered. Single assets and flat arrays of assets are examined; array
    // entries appear as name[0], name[1] and so on.
    void checkAssets(const SceneObject& o, const Component& c) {
        for (const engine::FieldInfo& f : c.type().fields) {
            auto check = [&](const engine::Value& v, const std::string& name) {
                const auto* a = std::get_if<engine::AssetValue>(&v);
                // An empty name means that no asset was chosen, which is allowed.
                if (!a || a->name.empty() || assetExists(*a)) return;
                // Anything but a sprite must be a sound here, since assetExists accepts the other
                // kinds. A further kind with its own folder would need a change in both places.
                const char* file =
                    a->kind == engine::Sprite::kAssetKind ? "sprites/NAME.png" : "sounds/NAME.wav";
                problem(o, c.type().name + "." + name + ": no " + a->kind + " '" + a->name + "' (" +
                               file + " in the assets folder)");
            };
            if (f.type.kind == engine::FieldType::Asset) {
                check(f.get(c), f.name);
            } else if (f.type.kind == engine::FieldType::Array &&
                       f.type.element->kind == engine::FieldType::Asset) {
                // Kept in a named variable because `items` refers into it throughout the loop.
                const engine::Value list = f.get(c);
                const auto& items = std::get<engine::ValueList>(list);
                for (std::size_t i = 0; i < items.size(); ++i)
                    check(items[i], f.name + "[" + std::to_string(i) + "]");
            }
        }
    }

    // Follows the binding from target to type, to component, to operation. Each step needs the one
    // before it, so the first failure is reported and ends the check.
    void checkButton(const SceneObject& o, const engine::Button& b) {
        // A button left wholly blank gets its own message; one that names an operation but has
        // lost its target falls through to the next test.
        if (b.target.isNull() && b.op.empty() && b.targetType.empty()) {
            problem(o, "the button is bound to nothing: a click does nothing");
            return;
        }
        const SceneObject* target = b.target.tryGet();
        if (!target) {
            problem(o,
                    "the button has no target object (it calls " + b.targetType + "." + b.op + ")");
            return;
        }
        const engine::TypeInfo* type = engine::registry().find(b.targetType);
        if (!type) {
            problem(o, "the button's targetType '" + b.targetType + "' is no component type");
            return;
        }
        // The first matching component in the object's own order is taken as the receiver.
        const Component* receiver = nullptr;
        for (const Ref<Component>& c : target->components())
            if (const Component* p = c.tryGet(); p && type->isInstance(*p)) {
                receiver = p;
                break;
            }
        if (!receiver) {
            problem(o, "the button's target '" + target->path() + "' has no " + b.targetType);
            return;
        }
        // The lookup uses the type the found component reports for itself, which need not be the
        // one named by targetType.
        const engine::OpInfo* op = receiver->type().findOp(b.op);
        if (!op) {
            std::string known;
            for (const engine::OpInfo& candidate : receiver->type().ops)
                known += (known.empty() ? "" : ", ") + candidate.name;
            problem(o, b.targetType + " has no operation '" + b.op + "'" +
                           (known.empty() ? "" : " (its operations: " + known + ")"));
            return;
        }
        checkArgument(o, b, *op);
    }

    // A button passes the one argument field that matches what its operation takes; another
    // field set instead is a binding written for some other operation.
    void checkArgument(const SceneObject& o, const engine::Button& b, const engine::OpInfo& op) {
        using Kind = engine::FieldType::Kind;
        // A field counts as set when it differs from its blank value, so a deliberate 0, false or
        // empty string looks the same as an unset field. For an operation that takes an integer, a
        // button with intArgument 3 and a filled stringArgument gives one problem, naming
        // stringArgument.
        const std::string call = b.targetType + "." + b.op;
        const std::pair<Kind, bool> given[] = {{Kind::Int, b.intArgument != 0},
                                               {Kind::Float, b.floatArgument != 0},
                                               {Kind::Bool, b.boolArgument},
                                               {Kind::String, !b.stringArgument.empty()},
                                               {Kind::Object, !b.objectArgument.isNull()}};
        // Must keep the order of `given`, because one index reads both.
        const char* fieldNames[] = {"intArgument", "floatArgument", "boolArgument",
                                    "stringArgument", "objectArgument"};
        const Kind wanted = op.argument.kind;
        // Covers argument types with no field on the button; comparing the fields would then mean
        // nothing, so the check ends here.
        if (wanted != Kind::None && std::none_of(std::begin(given), std::end(given),
                                                 [&](auto& g) { return g.first == wanted; })) {
            problem(o, call + " takes an argument of type " + op.argument.describe() +
                           ", which a button cannot pass");
            return;
        }
        for (std::size_t i = 0; i < std::size(given); ++i)
            if (given[i].second && given[i].first != wanted)
                problem(o, call +
                               (wanted == Kind::None
                                    ? " takes no argument"
                                    : " takes an argument of type " + op.argument.describe()) +
                               ", but the button sets " + fieldNames[i]);
        // Only an object argument can be reported as not set. A 0, false or empty text may be just
        // what the operation should receive.
        if (wanted == Kind::Object && !b.objectArgument.tryGet())
            problem(o, call + " takes a scene object, but the button's objectArgument is empty");
    }

    void needsCanvasGroup(const SceneObject& o, const char* field,
                          const Ref<engine::Canvas>& canvas) {
        // An empty canvas field passes without a message; only a canvas whose object lacks the
        // group is reported.
        if (const engine::Canvas* c = canvas.tryGet();
            c && !c->object().getComponent<engine::CanvasGroup>())
            problem(
                o,
                std::string(field) + " '" + c->object().path() +
                    "' needs a CanvasGroup: the screen blocks and unblocks its buttons through it");
    }

    void checkGarage(const SceneObject& o, const InAppPurchase& g) {
        // The four lists are parallel, with index i standing for one bus in each. Sizes 5, 5, 4, 5
        // are reported together, and the method returns because the loop below reads all four at
        // the same index.
        const int sizes[] = {g.Player.size(), g.CameraPoint.size(), g.PlayerKey.size(),
                             g.PlayerPrice.size()};
        if (sizes[0] == 0 ||
            std::any_of(std::begin(sizes), std::end(sizes), [&](int n) { return n != sizes[0]; })) {
            problem(
                o,
                "Player, CameraPoint, PlayerKey and PlayerPrice need one entry per bus, and have " +
                    std::to_string(sizes[0]) + ", " + std::to_string(sizes[1]) + ", " +
                    std::to_string(sizes[2]) + " and " + std::to_string(sizes[3]));
            return;
        }
        // insert() returns false for a key seen before, so the later bus is the one reported. A
        // second empty key gets both messages, as empty and as a repeat.
        std::set<std::string> keys;
        for (int i = 0; i < g.busCount(); ++i) {
            const std::string at = "[" + std::to_string(i) + "]";
            const SceneObject* bus = g.Player[i].tryGet();
            if (!bus) problem(o, "Player" + at + " is empty");
            if (!g.CameraPoint[i].tryGet()) problem(o, "CameraPoint" + at + " is empty");
            if (g.PlayerKey[i].empty()) problem(o, "PlayerKey" + at + " is empty");
            if (!keys.insert(g.PlayerKey[i]).second)
                problem(o, "PlayerKey" + at + " '" + g.PlayerKey[i] +
                               "' is the key of an earlier bus too");
            // A price of 0 is accepted.
            if (g.PlayerPrice[i] < 0) problem(o, "PlayerPrice" + at + " is below 0");
            if (bus && i > 0 && bus->activeSelf())
                problem(o, "Player" + at + " '" + bus->path() +
                               "' is active: the garage opens on the first bus alone");
            // An empty slot still adds a name, so that position i in the list keeps meaning bus i
            // when checkContent compares the orders.
            garageBuses.push_back(bus ? bus->name : std::string());
        }
        garagePath = o.path();
        needsCanvasGroup(o, "MainCanvas", g.MainCanvas);
    }

    // The children of levelCanvas are taken as the level buttons, and their order matters: child i
    // stands for level i + 1.
    void checkLevelSelection(const SceneObject& o, const CLManager& l) {
        const SceneObject* canvas = l.levelCanvas.tryGet();
        if (!canvas) {
            problem(o, "CLManager.levelCanvas is empty");
            return;
        }
        const int count = canvas->childCount();
        // A wrong count is reported, but the checks go on with the children that are there.
        if (count != GameManager::kLevelCount)
            problem(*canvas, "holds " + std::to_string(count) +
                                 " level buttons, and the game has " +
                                 std::to_string(GameManager::kLevelCount) + " levels");
        // Measured against the buttons present, not against the number of levels. Longer lists
        // pass, since the extra entries belong to no button.
        if (l.levelIcons.size() < count || l.lockImages.size() < count)
            problem(o, "levelIcons and lockImages need an entry for each of the " +
                           std::to_string(count) + " level buttons, and have " +
                           std::to_string(l.levelIcons.size()) + " and " +
                           std::to_string(l.lockImages.size()));
        for (int i = 0; i < count; ++i) {
            const SceneObject& child = canvas->child(i).get();
            if (!child.getComponent<engine::Image>())
                problem(child, "a level button needs an Image for its icon or lock");
            const Ref<engine::Button> b = child.getComponent<engine::Button>();
            // The target must be this very object, so a button that calls the CLManager of another
            // object is not accepted. Once bound, child 0 must pass 1 and child 2 must pass 3.
            const bool bound = b && b->target.tryGet() == &o && b->targetType == "CLManager" &&
                               b->op == "LevelSelect";
            if (!bound)
                problem(child, "child " + std::to_string(i) +
                                   " of the level buttons must call CLManager.LevelSelect on '" +
                                   o.path() + "'");
            else if (b->intArgument != i + 1)
                problem(child, "child " + std::to_string(i) +
                                   " of the level buttons chooses level " +
                                   std::to_string(b->intArgument) + ", not level " +
                                   std::to_string(i + 1));
        }
    }

    void checkLoading(const SceneObject& o, const LoadingScript& s) {
        if (s.sceneToLoad.empty()) {
            problem(o, "LoadingScript.sceneToLoad is empty");
        } else {
            // The name may be an alias, so it is resolved before the file is looked for, while the
            // message shows the name as written in the scene.
            const std::string name = engine::SceneManager::resolveAlias(s.sceneToLoad);
            std::error_code ec;
            if (!fs::is_regular_file(assetsDir_ / "scenes" / (name + ".json"), ec))
                problem(o, "LoadingScript.sceneToLoad names '" + s.sceneToLoad +
                               "', and there is no scene of that name");
        }
        // An empty filler is not reported; one that is set must have the Image.
        if (const SceneObject* filler = s.loadingFiller.tryGet();
            filler && !filler->getComponent<engine::Image>())
            problem(o, "LoadingScript.loadingFiller '" + filler->path() +
                           "' needs an Image: the bar is its fill");
    }

    void checkMenu(const SceneObject& o, const MainMenu& m) {
        // An empty field, a missing MusicOn and a missing AudioSource share one message, in which
        // pathOf writes an empty field as (empty). The null test must come first, because the
        // other two dereference the object.
        const SceneObject* music = m.BackgroundMusic.tryGet();
        if (!music || !carries(*music, "MusicOn") || !carries(*music, "AudioSource"))
            problem(o, "MainMenu.BackgroundMusic '" + pathOf(m.BackgroundMusic) +
                           "' must be the scene's music object, with MusicOn and an AudioSource");
        needsCanvasGroup(o, "MainCanvas", m.MainCanvas);
    }

    void checkVideoOffer(const SceneObject& o, const WatchVideo& v) {
        needsCanvasGroup(o, "MainCanvas", v.MainCanvas);
    }

    void checkGameScene(const SceneObject& o, const GameManager& gm) {
        constexpr int kLevels = GameManager::kLevelCount;
        const Ref<Manager> spawner = o.getComponent<Manager>();
        // Reports a wrong size and also returns whether it was right, so the caller can go on to
        // the next list before deciding to stop.
        auto countIs = [&](const char* list, int n) {
            if (n == kLevels) return true;
            problem(o, std::string(list) + " needs one entry for each of the " +
                           std::to_string(kLevels) + " levels, and has " + std::to_string(n));
            return false;
        };
        // Combined with &= rather than &&, so a bad first list does not hide the sizes of the
        // others.
        bool complete = countIs("GameManager.levels", gm.levels.size());
        if (spawner) {
            complete &= countIs("Manager.CutScenes", spawner->CutScenes.size());
            complete &= countIs("Manager.spawnPoints", spawner->spawnPoints.size());
            // Gathered before the early return below, so the comparison with the garage still
            // takes place when the level lists are wrong. Empty slots keep their place here too.
            for (const Ref<SceneObject>& bus : spawner->Cars)
                gameBuses.push_back(bus.tryGet() ? bus->name : std::string());
        }
        // A missing Manager was already reported through kOwnNeeds. Beyond this point the three
        // lists are read at each index below kLevels, so their sizes must match.
        if (!complete || !spawner) return;
        std::set<const SceneObject*> roots;
        for (const Ref<SceneObject>& r : gm.levels)
            if (const SceneObject* p = r.tryGet()) roots.insert(p);
        // Indexes count from 0 and messages from 1: index 2 is reported as level 3.
        for (int i = 0; i < kLevels; ++i) {
            const std::string level = "level " + std::to_string(i + 1) + ": ";
            const SceneObject* root = gm.levels[i].tryGet();
            const SceneObject* cut = spawner->CutScenes[i].tryGet();
            if (!root) problem(o, level + "GameManager.levels[" + std::to_string(i) + "] is empty");
            if (!spawner->spawnPoints[i].tryGet())
                problem(o, level + "Manager.spawnPoints[" + std::to_string(i) + "] is empty");
            if (!cut) {
                problem(o, level + "Manager.CutScenes[" + std::to_string(i) + "] is empty");
            } else if (!cut->getComponent<CutScene>()) {
                problem(*cut, level + "the level's cut scene has no CutScene");
                // Cleared so that the route check at the end of the loop is skipped: without a
                // CutScene the chain has no starting link. A cut scene whose checkPoint is empty
                // keeps its pointer and is still checked.
                cut = nullptr;
            } else if (const SceneObject* start = cut->component<CutScene>().checkPoint.tryGet();
                       !start) {
                problem(*cut,
                        level + "the cut scene's checkPoint is empty: nothing starts the route");
            } else if (const int other = levelHolding(gm, *start); other >= 0 && other != i) {
                // For i = 2 and other = 3 this reads as the root of level 4 being off during level
                // 3. A checkpoint outside all level roots gives -1 and is accepted.
                problem(*cut, level + "the cut scene's checkPoint '" + start->path() +
                                  "' lies in the root of level " + std::to_string(other + 1) +
                                  ", which is off during level " + std::to_string(i + 1));
            }
            if (root && cut) checkRoute(level, *root, *cut, roots);
        }
    }

    // The index of the level root at or above `o`, or -1.
    static int levelHolding(const GameManager& gm, const SceneObject& o) {
        // Walks up from the object itself, so the nearest root wins. An empty levels entry cannot
        // match, because `a` is not null inside the loop.
        for (const SceneObject* a = &o; a; a = a->parent().tryGet())
            for (int i = 0; i < gm.levels.size(); ++i)
                if (gm.levels[i].tryGet() == a) return i;
        return -1;
    }

    void checkRoute(const std::string& level, const SceneObject& root, const SceneObject& cut,
                    const std::set<const SceneObject*>& roots) {
        // The chain is built from the whole scene, so links that pass through objects outside the
        // level root count. Only the objectives under the root are judged below.
        const LevelChain chain(*objects_, roots, root, cut);
        std::vector<const SceneObject*> inLevel;
        collect(root.self(), inLevel);
        bool levelEnd = false;
        for (const SceneObject* o : inLevel) {
            const char* kind = objectiveKind(*o);
            if (!kind) continue;
            if (!chain.live(*o)) {
                // Not null here, since live() has just returned false. If an inactive parent is
                // the cause, the message names the parent, because that is the object a link would
                // have to switch on.
                const SceneObject* off = chain.blocker(*o);
                problem(
                    *o,
                    level + "this " + kind + " is never switched on: no link of the chain from '" +
                        cut.path() + "' reaches " +
                        (off == o ? std::string("it") : "'" + off->path() + "', which holds it"));
                continue;
            }
            // Reached for live objects only, so an end that nothing switches on does not count: it
            // gets its own message, and the level gets the one below as well. The component is
            // asked for directly, because objectiveKind may have named the object after another
            // one it carries.
            if (auto d = o->getComponent<DestinationScript>(); d && d->destination) levelEnd = true;
        }
        if (!levelEnd)
            problem(
                root,
                level +
                    "the chain reaches no level end (a DestinationScript with destination true)");
    }

    std::string file_;
    fs::path assetsDir_;
    // Belongs to the caller and must outlive this object.
    std::vector<ContentProblem>& problems_;
    const std::vector<const SceneObject*>* objects_ = nullptr;
    std::map<std::string, bool> assetFound_;
};

}  // namespace

// Problems that concern a whole file have an empty `where`, and the middle part is then left out.
std::string ContentProblem::text() const {
    return where.empty() ? file + ": " + reason : file + ": " + where + ": " + reason;
}

std::vector<ContentProblem> checkContent(const fs::path& assetsDir) {
    // Has to come first: building a scene and looking up types by name both rely on the registry
    // being filled.
    game::registerAllTypes();
    std::vector<ContentProblem> problems;
    const fs::path scenesDir = assetsDir / "scenes";
    std::vector<fs::path> files;
    // Taking an error code keeps a missing scenes folder from throwing. The list of files is then
    // empty, and the loop over kLoadedScenes reports each of its scenes as missing.
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(scenesDir, ec))
        if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
    // Directory order is unspecified; sorting gives the report the same order on each run.
    std::sort(files.begin(), files.end());
    for (const char* name : kLoadedScenes)
        if (!fs::is_regular_file(scenesDir / (std::string(name) + ".json"), ec))
            problems.push_back(
                {(scenesDir / (std::string(name) + ".json")).string(), "",
                 "missing: the game loads the scene '" + std::string(name) + "' by name"});

    // If several scenes have a bus list, the last one in sorted order is kept.
    std::vector<std::string> gameBuses;
    struct Garage {
        std::string file, path;
        std::vector<std::string> buses;
    };
    // Garages are kept until the end because a garage's file may come before the game scene's.
    // With 5 garage buses and 4 in the game, index 4 is reported as missing; extra buses in the
    // game scene are not reported. Without any game buses the comparison is skipped.
    std::vector<Garage> garages;
    for (const fs::path& path : files) {
        engine::SceneFile scene(path);
        // A scene that fails here is reported and passed over, so its buses take no part in the
        // later comparison.
        if (!scene.prepare()) {
            for (const engine::SceneError& e : scene.errors())
                problems.push_back({e.file, e.location, e.reason});
            continue;
        }
        // A new world per scene keeps objects of different scenes apart. It is declared before the
        // SceneCheck that holds pointers to its objects, and so outlives it.
        engine::World world;
        // The log is shared and already holds earlier lines. If it has 12 now, reading starts at
        // index 12, so an error is charged to the scene whose building wrote it.
        const std::size_t logged = engine::log().lines().size();
        const std::vector<Ref<SceneObject>> roots = scene.build(world);
        // What building logs (a field its component refuses, a garage whose lists disagree).
        const auto& lines = engine::log().lines();
        for (std::size_t i = logged; i < lines.size(); ++i)
            if (lines[i].level == engine::LogLevel::Error)
                problems.push_back({path.string(), "", lines[i].text});
        SceneCheck check(path.string(), assetsDir, problems);
        check.run(roots);
        if (!check.gameBuses.empty()) gameBuses = check.gameBuses;
        if (!check.garageBuses.empty())
            garages.push_back({path.string(), check.garagePath, check.garageBuses});
    }

    // The garage's index i is the bus the game scene drives for index i.
    if (!gameBuses.empty())
        for (const Garage& g : garages)
            for (std::size_t i = 0; i < g.buses.size(); ++i)
                if (i >= gameBuses.size() || g.buses[i] != gameBuses[i])
                    problems.push_back({g.file, g.path,
                                        "bus " + std::to_string(i) + " of the garage is '" +
                                            g.buses[i] + "', but Manager.Cars[" +
                                            std::to_string(i) + "] of the game scene is " +
                                            (i < gameBuses.size() ? "'" + gameBuses[i] + "'"
                                                                  : std::string("missing")) +
                                            ": the garage's order must be the game's"});
    return problems;
}

// Prints one line per problem, then a summary line that appears in either case.
int runContentCheck(const fs::path& assetsDir, std::ostream& out) {
    const std::vector<ContentProblem> problems = checkContent(assetsDir);
    for (const ContentProblem& p : problems) out << p.text() << '\n';
    out << "content check of " << (assetsDir / "scenes").string() << ": "
        << (problems.empty() ? "every scene passes"
                             : std::to_string(problems.size()) + " problem(s)")
        << '\n';
    // The result follows the usual exit status: 0 when nothing was found, 1 for any number of
    // problems.
    return problems.empty() ? 0 : 1;
}

}  // namespace client
