// The content check: the engine's rules, what any scene needs (references filled, animators'
// and animations' names, button bindings, assets, scene names), the table of every rule, and the
// check that runs them over the scenes. The bus game's own rules are in GameContentRules.cpp.
//
// Index of this file
// [SECTION] Helpers the rules share
// [SECTION] The scene under check
// [SECTION] Assets and references
// [SECTION] Animators and animations
// [SECTION] Buttons
// [SECTION] Shapes
// [SECTION] The table of rules
// [SECTION] The check

#include "client/content/ContentCheck.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>

#include "GameTypes.h"
#include "client/content/ContentRules.h"
#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioClip.h"
#include "platform/content/SceneFile.h"
#include "platform/content/SceneManager.h"
#include "platform/core/Engine.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderList.h"
#include "platform/ui/Button.h"
#include "platform/ui/Sprite.h"

namespace client {

namespace fs = std::filesystem;
using engine::Component;
using engine::Ref;
using engine::SceneObject;

// --- Helpers the rules share ---

bool contains(const engine::CheckedArray<std::string>& names, std::string_view name) {
    // The match is exact and case sensitive, and an empty name is found only if the list itself
    // holds an empty entry, so callers that allow an empty name test for it first.
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The name is looked up in the registry on each call, and an unregistered one gives the same false
// as an object that lacks the component. A misspelt type name therefore shows up as a missing
// component, not as an error.
bool carries(const SceneObject& o, std::string_view typeName) {
    const engine::TypeInfo* type = engine::registry().find(typeName);
    return type &&
           std::any_of(o.components().begin(), o.components().end(), [&](const Ref<Component>& c) {
               const Component* p = c.tryGet();
               return p && type->isInstance(*p);
           });
}

// The object is added before its children, so a root A with children B and C, where B holds D,
// gives A, B, D, C. The list holds plain pointers and owns nothing: it is good only while the
// world that holds the objects lives. The reference is used without a test, so an empty one must
// not be passed in.
void collect(const Ref<SceneObject>& o, std::vector<const SceneObject*>& out) {
    out.push_back(&o.get());
    for (const Ref<SceneObject>& child : o->children()) collect(child, out);
}

// --- The scene under check ---

SceneCheck::SceneCheck(std::string file, fs::path assetsDir, std::vector<ContentProblem>& problems)
    : file_(std::move(file)), assetsDir_(std::move(assetsDir)), problems_(problems) {}

// The object's path becomes the `where` of the problem, so both overloads end in the same list
// entry.
void SceneCheck::problem(const SceneObject& o, std::string reason) {
    problem(o.path(), std::move(reason));
}

void SceneCheck::problem(std::string where, std::string reason) {
    problems_.push_back({file_, std::move(where), std::move(reason)});
}

// Turns the asset's kind and name into a file path, then answers from the map of paths already
// asked for. The key is the whole path, so a sprite and a sound that share a name keep separate
// answers.
bool SceneCheck::assetExists(const engine::AssetValue& a) {
    fs::path file;
    if (a.kind == engine::Sprite::kAssetKind) {
        file = assetsDir_ / "sprites" / (a.name + ".png");
    } else if (a.kind == engine::AudioClip::kAssetKind) {
        file = engine::AudioClip{a.name}.fileIn(assetsDir_ / "sounds");
    } else {
        return true;  // a kind with no folder of its own
    }
    // try_emplace inserts false only when the path is new, and `fresh` tells which case it was. A
    // path seen before skips the disk and returns the stored answer. The error code keeps a failed
    // lookup from throwing: it counts as a file that is not there.
    auto [it, fresh] = assetFound_.try_emplace(file.string(), false);
    if (fresh) {
        std::error_code ec;
        it->second = fs::is_regular_file(file, ec);
    }
    return it->second;
}

namespace {

// --- Assets and references ---

// Whether a reference field holds nothing (an empty reference, or one to an object gone).
bool isEmptyReference(const engine::Value& v) {
    // A value that holds neither kind of reference is not an empty reference, so it falls through
    // to false.
    if (const auto* o = std::get_if<Ref<SceneObject>>(&v)) return !o->tryGet();
    if (const auto* c = std::get_if<Ref<Component>>(&v)) return !c->tryGet();
    return false;
}

// Walks the fields the component's type has registered, so a new asset field is covered without a
// change here. Single assets and lists of them go through the same check; a list entry is named
// with its index, as in "clips[2]".
void checkAssets(SceneCheck& s, const SceneObject& o, const Component& c) {
    for (const engine::FieldInfo& f : c.type().fields) {
        // An asset field left without a name is passed over here: only a name that leads to no
        // file is a problem.
        auto check = [&](const engine::Value& v, const std::string& name) {
            const auto* a = std::get_if<engine::AssetValue>(&v);
            if (!a || a->name.empty() || s.assetExists(*a)) return;
            // Only sprites and sounds can fail assetExists, as it accepts other kinds outright, so
            // whatever is not a sprite here is a sound.
            const char* file =
                a->kind == engine::Sprite::kAssetKind ? "sprites/NAME.png" : "sounds/NAME.wav or .ogg";
            s.problem(o, c.type().name + "." + name + ": no " + a->kind + " '" + a->name + "' (" +
                             file + " in the assets folder)");
        };
        if (f.type.kind == engine::FieldType::Asset) {
            check(f.get(c), f.name);
        } else if (f.type.kind == engine::FieldType::Array &&
                   f.type.element->kind == engine::FieldType::Asset) {
            // The list is kept in a local because `items` refers into it for the whole loop.
            const engine::Value list = f.get(c);
            const auto& items = std::get<engine::ValueList>(list);
            for (std::size_t i = 0; i < items.size(); ++i)
                check(items[i], f.name + "[" + std::to_string(i) + "]");
        }
    }
}

// A reference a component uses without testing it must be filled, and so must each entry of
// a list of them; the ones it may go without are declared optional with the field.
void checkReferences(SceneCheck& s, const SceneObject& o, const Component& c) {
    auto isReference = [](const engine::FieldType& t) {
        return t.kind == engine::FieldType::Object || t.kind == engine::FieldType::ComponentRef;
    };
    auto report = [&](const std::string& field) {
        s.problem(o, c.type().name + "." + field + " is empty, and " + c.type().name +
                         " uses it without a check");
    };
    for (const engine::FieldInfo& f : c.type().fields) {
        // The optional mark covers the field and, when it is a list, its entries too.
        if (f.optional) continue;
        if (isReference(f.type)) {
            if (isEmptyReference(f.get(c))) report(f.name);
        } else if (f.type.kind == engine::FieldType::Array && isReference(*f.type.element)) {
            // An empty list has no entry to report, so it passes; a rule that needs a certain
            // number of entries has to count them itself.
            const engine::Value list = f.get(c);
            const auto& items = std::get<engine::ValueList>(list);
            for (std::size_t i = 0; i < items.size(); ++i)
                if (isEmptyReference(items[i])) report(f.name + "[" + std::to_string(i) + "]");
        }
    }
}

// --- Animators and animations ---

// Each entry of an animator's triggerStates, and its defaultState, is one of its states.
void checkAnimator(SceneCheck& s, const SceneObject& o, const Component& component) {
    // The cast relies on the table: this rule is listed under "Animator", and run() tests each
    // component against that type before it calls the rule. The same holds for the other rules
    // that cast their component.
    const auto& a = static_cast<const engine::Animator&>(component);
    if (a.triggers.size() != a.triggerStates.size())
        s.problem(o,
                  "Animator.triggers and triggerStates need the same number of entries, and "
                  "have " +
                      std::to_string(a.triggers.size()) + " and " +
                      std::to_string(a.triggerStates.size()));
    // The entries are checked even when the two lists differ in length. An empty entry is reported
    // unless the states hold an empty name, whereas an empty defaultState is allowed.
    for (int i = 0; i < a.triggerStates.size(); ++i)
        if (!contains(a.states, a.triggerStates[i]))
            s.problem(o, "Animator.triggerStates[" + std::to_string(i) + "] '" +
                             a.triggerStates[i] + "' is none of its states");
    if (!a.defaultState.empty() && !contains(a.states, a.defaultState))
        s.problem(o, "Animator.defaultState '" + a.defaultState + "' is none of its states");
}

void checkAnimation(SceneCheck& s, const SceneObject& o, const Component& component) {
    const auto& a = static_cast<const engine::Animation&>(component);
    if (!a.defaultClip.empty() && !contains(a.clips, a.defaultClip))
        s.problem(o, "Animation.defaultClip '" + a.defaultClip + "' is none of its clips");
}

// --- Buttons ---

// A button passes the one argument field that matches what its operation takes; another
// field set instead is a binding written for some other operation.
void checkArgument(SceneCheck& s, const SceneObject& o, const engine::Button& b,
                   const engine::OpInfo& op) {
    using Kind = engine::FieldType::Kind;
    const std::string call = b.targetType + "." + b.op;
    // A field counts as set when it differs from its blank value, so a zero or false argument
    // cannot be told from one never filled in. That is why an operation that takes an int is not
    // reported when intArgument is 0. The rows stand in the same order as fieldNames, which the
    // loop below indexes alongside them.
    const std::pair<Kind, bool> given[] = {{Kind::Int, b.intArgument != 0},
                                           {Kind::Float, b.floatArgument != 0},
                                           {Kind::Bool, b.boolArgument},
                                           {Kind::String, !b.stringArgument.empty()},
                                           {Kind::Object, !b.objectArgument.isNull()}};
    const char* fieldNames[] = {"intArgument", "floatArgument", "boolArgument", "stringArgument",
                                "objectArgument"};
    const Kind wanted = op.argument.kind;
    // An argument type without a row in `given` can't come from a button at all. It returns here,
    // since remarks on the other fields would add nothing to that.
    if (wanted != Kind::None && std::none_of(std::begin(given), std::end(given),
                                             [&](auto& g) { return g.first == wanted; })) {
        s.problem(o, call + " takes an argument of type " + op.argument.describe() +
                         ", which a button cannot pass");
        return;
    }
    // For an operation that takes an int, on a button with intArgument 3 and stringArgument "x",
    // row 0 matches and passes while row 3 is reported. When the operation takes nothing, each
    // field that is set is reported.
    for (std::size_t i = 0; i < std::size(given); ++i)
        if (given[i].second && given[i].first != wanted)
            s.problem(o, call +
                             (wanted == Kind::None
                                  ? " takes no argument"
                                  : " takes an argument of type " + op.argument.describe()) +
                             ", but the button sets " + fieldNames[i]);
    // Tested with tryGet, so a reference to an object that is gone counts as empty too, even
    // though isNull let it count as set above.
    if (wanted == Kind::Object && !b.objectArgument.tryGet())
        s.problem(o, call + " takes a scene object, but the button's objectArgument is empty");
}

// Follows the binding one link at a time: target object, component type, component on the target,
// operation, argument. Each link needs the one before it, so the first that fails is reported and
// ends the check, and a button gets several problems only from its argument.
void checkButton(SceneCheck& s, const SceneObject& o, const Component& component) {
    const auto& b = static_cast<const engine::Button&>(component);
    if (b.target.isNull() && b.op.empty() && b.targetType.empty()) {
        s.problem(o, "the button is bound to nothing: a click does nothing");
        return;
    }
    const SceneObject* target = b.target.tryGet();
    if (!target) {
        s.problem(o,
                  "the button has no target object (it calls " + b.targetType + "." + b.op + ")");
        return;
    }
    const engine::TypeInfo* type = engine::registry().find(b.targetType);
    if (!type) {
        s.problem(o, "the button's targetType '" + b.targetType + "' is no component type");
        return;
    }
    // The first component that fits targetType is taken, in the target's own order. The operation
    // is then looked up on that component's actual type, not on the type named in the button.
    const Component* receiver = nullptr;
    for (const Ref<Component>& c : target->components())
        if (const Component* p = c.tryGet(); p && type->isInstance(*p)) {
            receiver = p;
            break;
        }
    if (!receiver) {
        s.problem(o, "the button's target '" + target->path() + "' has no " + b.targetType);
        return;
    }
    const engine::OpInfo* op = receiver->type().findOp(b.op);
    if (!op) {
        // The operations the type does have are listed in the message, to help find a misspelt
        // name.
        std::string known;
        for (const engine::OpInfo& candidate : receiver->type().ops)
            known += (known.empty() ? "" : ", ") + candidate.name;
        s.problem(o, b.targetType + " has no operation '" + b.op + "'" +
                         (known.empty() ? "" : " (its operations: " + known + ")"));
        return;
    }
    checkArgument(s, o, b, *op);
}

// --- Shapes ---

// The renderer draws nothing for a shape it does not know (and says so only while playing).
void checkMeshRenderer(SceneCheck& s, const SceneObject& o, const Component& component) {
    const auto& m = static_cast<const engine::MeshRenderer&>(component);
    if (!engine::shapeNamed(m.shape))
        s.problem(o, "MeshRenderer.shape '" + m.shape + "' is no shape (" +
                         engine::shapeNameList() + ")");
}

// --- The table of rules ---

// Every rule the check holds a scene to, in the order its problems are reported: for each object,
// its object rules, then for each of its components in turn the rules of the component's type.
constexpr ContentRule kRules[] = {
    // What any scene needs.
    {nullptr, nullptr, checkAssets},
    {nullptr, nullptr, checkReferences},
    {nullptr, "Button", checkButton},
    {nullptr, "Animator", checkAnimator},
    {nullptr, "Animation", checkAnimation},
    {nullptr, "MeshRenderer", checkMeshRenderer},
    // What the bus game needs.
    {checkOwnNeeds, nullptr, nullptr},
    {nullptr, "InAppPurchase", checkGarage},
    {nullptr, "CLManager", checkLevelSelection},
    {nullptr, "LoadingScript", checkLoading},
    {nullptr, "MainMenu", checkMenu},
    {nullptr, "WatchVideo", checkVideoOffer},
    {nullptr, "GameManager", checkLevelLists},
    {nullptr, "GameManager", checkLevelHours},
    {nullptr, "Manager", checkFaderStates},
    {nullptr, "Manager", checkFuelBarClips},
    {nullptr, "Manager", checkSpawnedBuses},
    {nullptr, "DestinationScript", checkStop},
    {nullptr, "Parking", checkParking},
    {nullptr, "CutSceneMan", checkCutSceneTrigger},
    {nullptr, "SuccessBanner", checkPromotionIds},
};

// The registered type of each rule of kRules, null for a rule on every component.
std::vector<const engine::TypeInfo*> ruleTypes() {
    // The result runs parallel to kRules: entry i is the type of rule i, so neither may be
    // filtered or reordered alone.
    std::vector<const engine::TypeInfo*> types;
    for (const ContentRule& rule : kRules) {
        const engine::TypeInfo* type = rule.type ? engine::registry().find(rule.type) : nullptr;
        // A null type means "every component" to run(), so a misspelt name must stop the check
        // here. Otherwise its rule would be handed components of other types and cast them
        // wrongly.
        if (rule.type && !type)
            throw std::logic_error(std::string("a content rule checks the unregistered type ") +
                                   rule.type);
        types.push_back(type);
    }
    return types;
}

}  // namespace

// The types are resolved before any rule runs, and all objects are gathered before the first is
// checked, so a rule can look through objects() and find the whole scene. The list is added to and
// not cleared, so a SceneCheck is meant for one run.
void SceneCheck::run(const std::vector<Ref<SceneObject>>& roots) {
    const std::vector<const engine::TypeInfo*> types = ruleTypes();
    for (const Ref<SceneObject>& root : roots) collect(root, objects_);
    for (const SceneObject* o : objects_) {
        for (const ContentRule& rule : kRules)
            if (rule.onObject) rule.onObject(*this, *o);
        for (const Ref<Component>& ref : o->components()) {
            const Component& c = ref.get();
            for (std::size_t i = 0; i < std::size(kRules); ++i)
                if (kRules[i].onComponent && (!types[i] || types[i]->isInstance(c)))
                    kRules[i].onComponent(*this, *o, c);
        }
    }
}

// --- The check ---

std::string ContentProblem::text() const {
    // A problem of the file as a whole has no place in it, and its empty `where` is left out along
    // with its colon.
    return where.empty() ? file + ": " + reason : file + ": " + where + ": " + reason;
}

std::vector<ContentProblem> checkContent(const fs::path& assetsDir) {
    // Must come first: building the scenes and resolving the rules' types both depend on the
    // registered types.
    game::registerAllTypes();
    std::vector<ContentProblem> problems;
    const fs::path scenesDir = assetsDir / "scenes";
    std::vector<fs::path> files;
    std::error_code ec;
    // With the error code, a scenes folder that cannot be opened gives an empty listing instead of
    // an exception.
    for (const fs::directory_entry& e : fs::directory_iterator(scenesDir, ec))
        if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
    // A directory is listed in no set order, so sorting keeps the report the same from run to run.
    std::sort(files.begin(), files.end());
    checkLoadedScenes(scenesDir, problems);

    std::vector<std::string> gameBuses, gameHandling;
    std::vector<GarageBuses> garages;
    for (const fs::path& path : files) {
        if (!engine::SceneManager::isSceneName(path.stem().string())) {
            problems.push_back({path.string(), "",
                                "the file's name is not a scene name (letters, digits, '_' and "
                                "'-'), so no load reaches it"});
            continue;
        }
        engine::SceneFile scene(path);
        // A file that fails to load has no objects to hold to the rules; its own errors are passed
        // on and the next file is taken up.
        if (!scene.prepare()) {
            for (const engine::SceneError& e : scene.errors())
                problems.push_back({e.file, e.location, e.reason});
            continue;
        }
        // Each scene gets a world of its own, which lives to the end of this pass and so outlasts
        // the check that points into it.
        engine::World world;
        const std::size_t logged = engine::log().lines().size();
        const std::vector<Ref<SceneObject>> roots = scene.build(world);
        // What building logs (a field its component refuses, a garage whose lists disagree).
        const auto& lines = engine::log().lines();
        for (std::size_t i = logged; i < lines.size(); ++i)
            if (lines[i].level == engine::LogLevel::Error)
                problems.push_back({path.string(), "", lines[i].text});
        SceneCheck check(path.string(), assetsDir, problems);
        check.run(roots);
        // Of several scenes that note game buses, the last in name order is kept, while each
        // garage is kept along with its file and path.
        if (!check.gameBuses.empty()) {
            gameBuses = check.gameBuses;
            gameHandling = check.gameHandling;
        }
        if (!check.garageBuses.empty())
            garages.push_back(
                {path.string(), check.garagePath, check.garageBuses, check.garageHandling});
    }

    // Waits until all files are read, because a garage scene may sort before the game scene it is
    // compared with.
    checkGarageOrder(gameBuses, gameHandling, garages, problems);
    return problems;
}

int runContentCheck(const fs::path& assetsDir, std::ostream& out) {
    const std::vector<ContentProblem> problems = checkContent(assetsDir);
    for (const ContentProblem& p : problems) out << p.text() << '\n';
    out << "content check of " << (assetsDir / "scenes").string() << ": "
        << (problems.empty() ? "every scene passes"
                             : std::to_string(problems.size()) + " problem(s)")
        << '\n';
    return problems.empty() ? 0 : 1;
}

}  // namespace client
