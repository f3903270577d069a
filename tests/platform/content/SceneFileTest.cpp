// Scene files: what a valid file builds, and how each kind of bad file is refused.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "SceneActors.h"
#include "support/Near.h"
#include "support/RowName.h"
#include "support/TempDir.h"

namespace contenttest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Loads scene files through a SceneManager and compares the world they leave, or the errors they
// give, with what is expected. The first tests share the scene Town, find its objects by path and
// read the hook order from the trace that its actors write. The later ones write their own JSON
// into a temporary folder, call validateFile for the list of errors and loadNow for the effect on
// the world. The helpers at the top turn objects and errors into plain names and text, kept in
// order so that matchers can check the order too.
std::vector<std::string> childNames(engine::Ref<engine::SceneObject> o) {
    std::vector<std::string> out;
    for (const auto& c : o->children()) out.push_back(c->name);
    return out;
}

// Gives the registered type names in the order the components sit on the object, so a test can
// tell an appended component from one placed first.
std::vector<std::string> componentTypes(engine::Ref<engine::SceneObject> o) {
    std::vector<std::string> out;
    for (const auto& c : o->components()) out.push_back(c->type().name);
    return out;
}

// Serves as the message of a failed count check, where the errors found say more than their
// number.
std::string joined(const std::vector<engine::SceneError>& errors) {
    std::string out;
    for (const auto& e : errors) out += e.text() + "\n";
    return out;
}

// The stream is a temporary, closed at the end of the statement, so the text is on disk before the
// caller loads the file. A file already there is replaced, and binary mode keeps line ends as
// written.
void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

using testsupport::expectNear;

using TownTest = SceneTest;

// Looks at structure only: which objects exist, under which parent, in what order and with which
// components. Field values and references have tests of their own below.
TEST_F(TownTest, BuildsTheTreeAsWritten) {
    ASSERT_TRUE(scenes.loadNow("Town")) << engine::log().lines().front().text;
    EXPECT_EQ(scenes.activeScene(), "Town");

    std::vector<std::string> roots;
    for (const auto& r : w.roots()) roots.push_back(r->name);
    // ElementsAre fixes order and number together, so a root that is missing, extra or out of
    // place fails the check.
    EXPECT_THAT(roots, ElementsAre("GameManager", "Kid1", "Kid2", "Stop1", "Canvas", "Levels"));
    // Counts objects at every depth: the six roots and fourteen below them. Objects that came from
    // prefabs and inactive ones, such as those under FailPanel, are included.
    EXPECT_EQ(w.objectCount(), 20u);
    EXPECT_THAT(childNames(w.findPath("Kid2")), ElementsAre("Backpack", "Body", "Hat"));
    EXPECT_THAT(childNames(w.findPath("Canvas")), ElementsAre("FailPanel", "Hud"));
    EXPECT_THAT(componentTypes(w.findPath("GameManager")), ElementsAre("Actor", "Marker"));
    EXPECT_THAT(componentTypes(w.findPath("Canvas/Hud/InfoButton")),
                ElementsAre("Marker", "Special"));
    EXPECT_THAT(componentTypes(w.findPath("Kid2")), ElementsAre("Actor", "Marker"));  // appended

    auto level2 = w.findPath("Levels/Level2");
    EXPECT_EQ(level2->tag, "");
    EXPECT_EQ(level2->localScale(), (engine::Vec3{1, 2, 3}));
    EXPECT_EQ(w.findPath("Kid2/Hat")->localScale(), (engine::Vec3{0.5f, 0.5f, 0.5f}));
}

TEST_F(TownTest, SetsEveryKindOfFieldAndResolvesForwardReferences) {
    ASSERT_TRUE(scenes.loadNow("Town"));
    Actor& gm = actorAt("GameManager");
    EXPECT_EQ(gm.count, 3);
    EXPECT_TRUE(gm.flag);
    EXPECT_EQ(gm.offset, (engine::Vec3{1, 2, 3}));
    EXPECT_EQ(gm.tint.r, 1.0f);
    EXPECT_EQ(gm.tint.g, 0.0f);
    // Compared with a tolerance because the alpha is a fraction of 255: 128 / 255 is about 0.502,
    // which a float holds only approximately. The channels at the ends, 0 and 1, are exact.
    EXPECT_NEAR(gm.tint.a, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(gm.icon.name, "bus");
    EXPECT_EQ(gm.sound.name, "");
    // Written before the objects they name.
    EXPECT_EQ(gm.target, w.findPath("Canvas/FailPanel"));
    // Stops the test here if the reference is empty, as the next lines go through it.
    ASSERT_TRUE(gm.partner);
    EXPECT_EQ(gm.partner->label, "info");  // the Special on InfoButton, which is an Actor
    EXPECT_EQ(gm.partner->objectRef(), w.findPath("Canvas/Hud/InfoButton"));
    // The size is asserted before any element is read. It is 3 although the last entry is null: an
    // empty reference keeps its place in the array, so later indices do not shift.
    ASSERT_EQ(gm.levels.size(), 3);
    EXPECT_EQ(gm.levels[0], w.findPath("Levels/Level1"));
    EXPECT_EQ(gm.levels[1], w.findPath("Levels/Level2"));
    EXPECT_TRUE(gm.levels[2].isNull());
    EXPECT_THAT(gm.weights.items(), ElementsAre(1.0f, 2.5f));
    EXPECT_THAT(gm.names.items(), ElementsAre("north", "south"));
    ASSERT_EQ(gm.partners.size(), 2);
    EXPECT_EQ(gm.partners[0]->label, "kid1");
    EXPECT_EQ(gm.partners[1]->label, "info");

    // Relative to the object carrying the component.
    EXPECT_EQ(actorAt("Canvas/FailPanel").target, w.findPath("Canvas/Hud"));
    // It is the component that is off here and not its object. The hook test below depends on
    // this: Retry's Actor gets created() when the panel opens, but no started().
    EXPECT_FALSE(actorAt("Canvas/FailPanel/Retry").enabled());
}

// Kid1 and Kid2 carry the same kinds of parts but different values. Reading both shows that an
// override reaches its own instance and that paths written in a prefab are resolved inside each
// instance.
TEST_F(TownTest, PrefabInstancesTakeTheirOverrides) {
    ASSERT_TRUE(scenes.loadNow("Town"));
    auto kid1 = w.findPath("Kid1");
    EXPECT_EQ(kid1->tag, "Passenger");
    EXPECT_EQ(kid1->localPosition(), (engine::Vec3{3, 0, 4}));
    expectNear(kid1->forward(), {1, 0, 0}, 1e-5f);  // turned 90 degrees about y
    Actor& k1 = actorAt("Kid1");
    EXPECT_EQ(k1.label, "kid1");
    EXPECT_EQ(k1.speed, 2.0f);
    // Kid2's target is its own Backpack in the same way, so the path is looked up from the
    // instance and not shared between the two.
    EXPECT_EQ(k1.target, w.findPath("Kid1/Backpack"));
    EXPECT_EQ(k1.partner->label, "gm");  // overridden with a path from the scene root
    auto body1 = w.findPath("Kid1/Body");
    EXPECT_FALSE(body1->activeSelf());
    EXPECT_EQ(body1->component<Actor>().tint, (engine::Color{1, 0, 0, 1}));
    // A world position, 1 straight above Kid1 at (3, 0, 4). The quarter turn about y does not show
    // in it, since turning about an axis leaves an offset along that axis alone.
    expectNear(body1->position(), {3, 1, 4}, 1e-5f);

    // The second instance keeps the prefab's values; its paths are its own.
    auto kid2 = w.findPath("Kid2");
    EXPECT_EQ(kid2->tag, "Late");
    Actor& k2 = actorAt("Kid2");
    EXPECT_EQ(k2.label, "student");
    EXPECT_EQ(k2.speed, 1.5f);
    EXPECT_EQ(k2.target, w.findPath("Kid2/Backpack"));
    EXPECT_EQ(k2.partner->objectRef(), w.findPath("Kid2/Body"));
    EXPECT_TRUE(w.findPath("Kid2/Body")->activeSelf());
    // Kid1's body was overridden to red. This one staying blue shows that the override did not
    // write into the values both instances start from.
    EXPECT_EQ(actorAt("Kid2/Body").tint, (engine::Color{0, 0, 1, 1}));

    // A prefab inside a prefab, overridden from the outer instance.
    EXPECT_THAT(componentTypes(w.findPath("Stop1")), ElementsAre("Marker"));
    EXPECT_EQ(actorAt("Stop1/Waiting").label, "waiting");
    EXPECT_EQ(actorAt("Stop1/Waiting").target, w.findPath("Stop1/Waiting/Backpack"));
    // The body of Kid2 keeps the label \"body\", as the hook trace below shows, so this one was
    // changed two levels down, through Waiting.
    EXPECT_EQ(actorAt("Stop1/Waiting/Body").label, "stop-body");
}

// The trace is the evidence here: each Actor appends its label and the hook's name, then runs the
// action stored under that text.
TEST_F(TownTest, CreatedHooksRunInSceneOrderForActiveObjectsOnceTheSceneIsBuilt) {
    // The first created() already sees every field, forward references included.
    actions()["gm.created"] = [&](Actor& gm) {
        // The action runs right after its hook was traced, so this line has to follow
        // \"gm.created\" directly. It goes through both references, which would fail if the hook
        // ran before they were resolved.
        trace().push_back("gm sees " + gm.target->path() + " and " + gm.partner->label);
    };
    ASSERT_TRUE(scenes.loadNow("Town"));
    // Parents come before their children and siblings follow the file, as in student then body.
    // Only one body appears because Kid1's Body is inactive, and nothing under FailPanel appears
    // while the panel is closed.
    EXPECT_THAT(trace(), ElementsAre("gm.created", "gm sees Canvas/FailPanel and info",
                                     "kid1.created", "student.created", "body.created",
                                     "waiting.created", "stop-body.created", "info.created"));

    trace().clear();
    w.findPath("Canvas/FailPanel")->setActive(true);
    // The hooks run inside setActive, as no frame has passed yet. Retry gets its created()
    // although its component is disabled.
    EXPECT_THAT(trace(), ElementsAre("fail.created", "retry.created"));
    frames(1);
    // Starting follows the scene's order and not the order of creation: fail was created after
    // info but starts before it, because FailPanel precedes Hud under Canvas.
    EXPECT_THAT(traced(".started"),
                ElementsAre("gm.started", "kid1.started", "student.started", "body.started",
                            "waiting.started", "stop-body.started", "fail.started",
                            "info.started"));  // Retry's Actor is disabled
}

// ---------------------------------------------------------------------------------------------
// Bad files
// ---------------------------------------------------------------------------------------------

struct BadScene {
    // Kept to letters, because googletest accepts only letters, digits and underscores in the
    // names of parameterised tests.
    const char* name;
    const char* json;
    // Compared in full. It is a JSON Pointer to the offending value, with array indices counted
    // from 0, or a line and column when the text cannot be parsed at all.
    const char* location;
    // Only a part of the message, matched as a substring, so a row can leave out wording that does
    // not matter to it.
    const char* reason;
    // Lets googletest print a failing row by its name; without an operator it would fall back to
    // dumping the bytes of the struct.
    friend std::ostream& operator<<(std::ostream& os, const BadScene& row) {
        return os << row.name;
    }
};

const BadScene kBadScenes[] = {
    {"SyntaxError", "{\n  \"objects\": [\n    { \"name\": \"A\" oops }\n  ]\n}",
     "line 3, column 19", "JSON syntax error while parsing object"},
    {"SceneIsNotAnObject", "[1, 2]", "", "expected a scene"},
    {"ObjectsIsNotAnArray", R"({"objects": {}})", "/objects",
     "expected an array of objects, found object {}"},
    {"UnknownSceneKey", R"({"objects": [], "prefab": {}})", "/prefab", "unknown key 'prefab'"},
    {"MissingName", R"({"objects": [{"components": []}]})", "/objects/0", "missing name"},
    {"NameWithSlash", R"({"objects": [{"name": "A/B"}]})", "/objects/0/name", "cannot contain '/'"},
    {"UnknownObjectKey", R"({"objects": [{"name": "A", "postion": [0, 0, 0]}]})",
     "/objects/0/postion", "unknown key 'postion'"},
    {"ActiveIsNotABool", R"({"objects": [{"name": "A", "active": "yes"}]})", "/objects/0/active",
     "expected true or false, found string \"yes\""},
    {"ShortPosition", R"({"objects": [{"name": "A", "position": [0, 0]}]})", "/objects/0/position",
     "expected a position [x, y, z], found array [0,0]"},
    {"UnknownComponentType", R"({"objects": [{"name": "A", "components": [{"type": "Actr"}]}]})",
     "/objects/0/components/0/type", "unknown component type 'Actr'"},
    {"ComponentWithoutType", R"({"objects": [{"name": "A", "components": [{"label": "x"}]}]})",
     "/objects/0/components/0", "a component needs a \"type\""},
    {"UnknownField",
     R"({"objects": [{"name": "A", "components": [{"type": "Marker", "sped": 1}]}]})",
     "/objects/0/components/0/sped", "Marker has no field 'sped' (it has no fields)"},
    {"StringForInt",
     R"({"objects": [{"name": "A", "components": [{"type": "Actor", "count": "three"}]}]})",
     "/objects/0/components/0/count", "expected int, found string \"three\""},
    {"FractionForInt",
     R"({"objects": [{"name": "A", "components": [{"type": "Actor", "count": 2.5}]}]})",
     "/objects/0/components/0/count", "expected int, found number 2.5"},
    {"IntOutOfRange",
     R"({"objects": [{"name": "A", "components": [{"type": "Actor", "count": 3000000000}]}]})",
     "/objects/0/components/0/count", "expected int (from -2147483648 to 2147483647)"},
    {"NumberForString",
     R"({"objects": [{"name": "A", "components": [{"type": "Actor", "label": 5}]}]})",
     "/objects/0/components/0/label", "expected string, found number 5"},
    {"StringForBool",
     R"({"objects": [{"name": "A", "components": [{"type": "Actor", "flag": "true"}]}]})",
     "/objects/0/components/0/flag", "expected bool"},
    {"ShortColour",
     R"({"objects": [{"name": "A", "components": [{"type": "Actor", "tint": [1, 0]}]}]})",
     "/objects/0/components/0/tint", "expected colour"},
    {"BadHexColour",
     R"({"objects": [{"name": "A", "components": [{"type": "Actor", "tint": "#12345g"}]}]})",
     "/objects/0/components/0/tint", "expected colour"},
    {"NumberForSprite",
     R"({"objects": [{"name": "A", "components": [{"type": "Actor", "icon": 7}]}]})",
     "/objects/0/components/0/icon", "expected the name of a sprite, or null"},
    {"ArrayElementOfWrongType",
     R"({"objects": [{"name": "A", "components": [{"type": "Actor", "weights": [1, "x"]}]}]})",
     "/objects/0/components/0/weights/1", "expected float, found string \"x\""},
    {"ObjectForArray",
     R"({"objects": [{"name": "A", "components": [{"type": "Actor", "names": {}}]}]})",
     "/objects/0/components/0/names", "expected array of string"},
    {"MissingPath",
     R"({"objects": [{"name": "A", "components": [{"type": "Actor", "target": "Canvas/Missing"}]},
                     {"name": "Canvas"}]})",
     "/objects/0/components/0/target", "no object at path 'Canvas/Missing'"},
    {"RelativePathAboveTheRoot",
     R"({"objects": [{"name": "A", "components": [{"type": "Actor", "target": "../../X"}]}]})",
     "/objects/0/components/0/target", "no object at path '../../X' from 'A'"},
    {"MissingPathInArray",
     R"({"objects": [{"name": "A", "components": [{"type": "Actor", "levels": ["A", "Nope"]}]}]})",
     "/objects/0/components/0/levels/1", "no object at path 'Nope'"},
    {"ObjectWithoutTheComponent",
     R"({"objects": [{"name": "A", "components": [{"type": "Actor", "partner": "B"}]},
                     {"name": "B", "components": [{"type": "Marker"}]}]})",
     "/objects/0/components/0/partner", "'B' has no Actor"},
    {"UnknownPrefab",
     R"({"prefabs": {"Student": {}}, "objects": [{"name": "K", "prefab": "Studnt"}]})",
     "/objects/0/prefab", "unknown prefab 'Studnt' (prefabs: Student)"},
    {"PrefabContainsItself",
     R"({"prefabs": {"Loop": {"children": [{"name": "Inner", "prefab": "Loop"}]}}, "objects": []})",
     "/prefabs/Loop/children/0/prefab", "prefab 'Loop' contains itself"},
    {"ErrorInAnUnusedPrefab",
     R"({"prefabs": {"Spare": {"components": [{"type": "Nope"}]}}, "objects": []})",
     "/prefabs/Spare/components/0/type", "unknown component type 'Nope'"},
    {"PrefabPathMissingForAnInstance",
     R"({"prefabs": {"Student": {"components": [{"type": "Actor", "target": "Canvas"}]}},
         "objects": [{"name": "K", "prefab": "Student"}]})",
     "/prefabs/Student/components/0/target",
     "no object at path 'Canvas' (in the prefab instance at /objects/0)"},
    {"SetWithoutPrefab", R"({"objects": [{"name": "A", "set": {}}]})", "/objects/0/set",
     "this object has no \"prefab\""},
    {"SetOnAMissingChild",
     R"({"prefabs": {"Student": {"children": [{"name": "Body"}]}},
         "objects": [{"name": "K", "prefab": "Student", "set": {"Bdy/Actor.label": "x"}}]})",
     "/objects/0/set/Bdy~1Actor.label", "no child 'Bdy' under the instance"},
    {"SetOnAMissingComponent",
     R"({"prefabs": {"Student": {"children": [{"name": "Body"}]}},
         "objects": [{"name": "K", "prefab": "Student", "set": {"Body/Actor.label": "x"}}]})",
     "/objects/0/set/Body~1Actor.label", "no Actor component on 'Body'"},
    {"SetOfAWrongValue",
     R"({"prefabs": {"Student": {"components": [{"type": "Actor"}]}},
         "objects": [{"name": "K", "prefab": "Student", "set": {"Actor.count": "x"}}]})",
     "/objects/0/set/Actor.count", "expected int, found string \"x\""},
    {"SetOfAnUnknownKey",
     R"({"prefabs": {"Student": {}},
         "objects": [{"name": "K", "prefab": "Student", "set": {"colour": 1}}]})",
     "/objects/0/set/colour", "'colour' is neither Type.field nor an object key"},
    {"DuplicateSiblings",
     R"({"objects": [{"name": "A", "children": [{"name": "B"}, {"name": "B"}]}]})",
     "/objects/0/children/1", "two objects at path 'A/B' (the first at /objects/0/children/0)"},
    {"DuplicateRoots", R"({"objects": [{"name": "A"}, {"name": "A"}]})", "/objects/1",
     "two objects at path 'A'"},
    {"DuplicateFromTwoInstances",
     R"({"prefabs": {"Student": {}}, "objects": [{"prefab": "Student"}, {"prefab": "Student"}]})",
     "/objects/1", "two objects at path 'Student'"},
    {"PersistentChild",
     R"({"objects": [{"name": "A", "children": [{"name": "B", "persistent": true}]}]})",
     "/objects/0/children/0", "only root objects can be persistent"},
    // Numbers: what no double holds, what no float holds, and what the field's range excludes.
    {"NumberBeyondADouble",
     R"({"objects": [{"name": "A", "components": [{"type": "Actor", "volume": 1e400}]}]})",
     "/objects/0/components/0/volume", "the number 1e400 is out of range"},
    {"NegativeNumberBeyondADoubleInAnArray",
     R"({"objects": [{"name": "A", "components": [{"type": "Actor", "weights": [1, -1e400]}]}]})",
     "/objects/0/components/0/weights/1", "the number -1e400 is out of range"},
    {"NumberBeyondAFloat",
     R"({"objects": [{"name": "A", "components": [{"type": "Actor", "speed": 1e39}]}]})",
     "/objects/0/components/0/speed", "is beyond what a float holds"},
    {"PositionBeyondAFloat", R"({"objects": [{"name": "A", "position": [0, -1e300, 0]}]})",
     "/objects/0/position/1", "is beyond what a float holds"},
    {"PositionOutOfTheWorld", R"({"objects": [{"name": "A", "position": [2e6, 0, 0]}]})",
     "/objects/0/position/0", "expected a number from -1e+06 to 1e+06, found number 2000000.0"},
    {"ScaleBeyondAFloat", R"({"objects": [{"name": "A", "scale": 1e39}]})", "/objects/0/scale",
     "is beyond what a float holds"},
    {"FloatAboveItsRange",
     R"({"objects": [{"name": "A", "components": [{"type": "Actor", "volume": 1.5}]}]})",
     "/objects/0/components/0/volume", "expected a number from 0 to 1, found number 1.5"},
    {"VectorCoordinateNotAboveZero",
     R"({"objects": [{"name": "A", "components": [{"type": "Actor", "extent": [1, 0, 1]}]}]})",
     "/objects/0/components/0/extent/1", "expected a number above 0 and at most 100"},
    {"RangeOfAPrefabOverride",
     R"({"prefabs": {"Student": {"components": [{"type": "Actor"}]}},
         "objects": [{"name": "K", "prefab": "Student", "set": {"Actor.volume": -0.5}}]})",
     "/objects/0/set/Actor.volume", "expected a number from 0 to 1"},
    // Duplicate keys: the last one would silently win.
    {"DuplicateSceneKey", R"({"objects": [{"name": "A"}], "objects": []})", "/objects",
     "the key 'objects' is written twice"},
    {"DuplicateField",
     R"({"objects": [{"name": "A", "components": [{"type": "Actor", "count": 1, "count": 2}]}]})",
     "/objects/0/components/0/count", "the key 'count' is written twice"},
};

// A base ahead of SceneTest, so that the folder is made before the scene manager on it.
struct BadSceneFolder {
    // Bases are destroyed in reverse order, so the folder also outlasts the scene manager that
    // reads from it.
    const testsupport::TempDir folder{"bad-scene"};
};

// A scene manager on a folder of its own, holding a small valid scene to start from.
class BadSceneTest : private BadSceneFolder,
                     public SceneTest,
                     public ::testing::WithParamInterface<BadScene> {
protected:
    // The label is what shows up in the trace: as long as this scene stays loaded, a frame adds
    // \"base.update\" to it.
    BadSceneTest() : SceneTest(folder.path()) {
        writeFile(folder / "Base.json",
                  R"({"objects": [{"name": "Town",
                             "components": [{"type": "Actor", "label": "base"}]}]})");
    }
};

// Loads Base, notes what the world holds, then offers the row's file twice: to validateFile for
// the exact error and to loadNow for its effect. Afterwards the world must be the one noted.
TEST_P(BadSceneTest, IsRefusedWithFileLocationAndReasonAndNothingIsBuilt) {
    const BadScene& bad = GetParam();
    ASSERT_TRUE(scenes.loadNow("Base"));
    // Gets the created and started hooks of Base out of the way, so that the frame at the end can
    // trace nothing but an update.
    frames(1);
    // Kept to compare identity later: a Town destroyed and rebuilt from the same file would have
    // the same path but would not be this object.
    engine::Ref<engine::SceneObject> town = w.findPath("Town");
    const std::size_t objects = w.objectCount();
    std::filesystem::path file = scenes.fileOf("Bad");
    writeFile(file, bad.json);

    std::vector<engine::SceneError> errors = engine::SceneManager::validateFile(file);
    // Ends the test unless there is exactly one error. This guards the index below and also
    // catches a mistake that sets off further errors after it.
    ASSERT_EQ(errors.size(), 1u) << joined(errors);
    EXPECT_EQ(errors[0].file, file.string());
    EXPECT_EQ(errors[0].location, bad.location);
    EXPECT_THAT(errors[0].reason, HasSubstr(bad.reason));

    // From here on the trace covers only the refused load and one more frame.
    trace().clear();
    EXPECT_FALSE(scenes.loadNow("Bad"));
    // Loading has to log the same text that validation returned, so both ways of checking a file
    // agree.
    EXPECT_TRUE(engine::log().contains(errors[0].text()));
    EXPECT_TRUE(engine::log().contains("scene 'Bad' not loaded (1 error); 'Base' stays"));
    EXPECT_EQ(scenes.activeScene(), "Base");
    EXPECT_EQ(w.objectCount(), objects);
    EXPECT_EQ(w.findPath("Town"), town);
    frames(1);
    EXPECT_THAT(trace(), ElementsAre("base.update"));  // nothing built, nothing destroyed
}

// A row added to the table becomes a test without further code. Its name must differ from the
// others, because googletest refuses duplicate names within a suite.
INSTANTIATE_TEST_SUITE_P(EachKind, BadSceneTest, ::testing::ValuesIn(kBadScenes),
                         testsupport::RowName());

// Runs once and not per row, as TEST_F takes no parameter; GetParam() may not be called in it or
// in the other TEST_F tests on this fixture.
TEST_F(BadSceneTest, ReportsEveryErrorOfAStepInFileOrder) {
    std::filesystem::path file = scenes.fileOf("Bad");
    // Four mistakes in two objects: two wrong field values in the first, then a missing name and
    // an unknown type in the second. None of them hides a later one, even within the same object.
    writeFile(file, R"({"objects": [
        {"name": "A", "components": [{"type": "Actor", "count": "x", "speed": "fast"}]},
        {"components": [{"type": "Ghost"}]}
    ]})");
    std::vector<engine::SceneError> errors = engine::SceneManager::validateFile(file);
    std::vector<std::string> locations;
    locations.reserve(errors.size());
    for (const auto& e : errors) locations.push_back(e.location);
    EXPECT_THAT(locations,
                ElementsAre("/objects/0/components/0/count", "/objects/0/components/0/speed",
                            "/objects/1", "/objects/1/components/0/type"));

    // References are checked once the tree is sound, all of them.
    writeFile(file,
              R"({"objects": [{"name": "A",
                         "components": [{"type": "Actor", "target": "X", "partner": "Y"}]}]})");
    // The file was overwritten with a sound tree whose two references lead nowhere. Both are
    // reported, target before partner as written.
    errors = engine::SceneManager::validateFile(file);
    ASSERT_EQ(errors.size(), 2u) << joined(errors);
    EXPECT_THAT(errors[0].reason, HasSubstr("'X'"));
    EXPECT_THAT(errors[1].reason, HasSubstr("'Y'"));
    EXPECT_FALSE(scenes.loadNow("Bad"));
    // This test never loads Base, so the message has no earlier scene to name and the world stays
    // empty. With two errors it also uses the plural, unlike the rows above.
    EXPECT_TRUE(
        engine::log().contains("scene 'Bad' not loaded (2 errors); no scene was loaded before"));
    EXPECT_EQ(w.objectCount(), 0u);
}

// A scene that does not exist is refused like a bad one: the log gives the path that was tried,
// and the scene already loaded stays.
TEST_F(BadSceneTest, AMissingFileIsAnErrorNamingIt) {
    ASSERT_TRUE(scenes.loadNow("Base"));
    EXPECT_FALSE(scenes.loadNow("Nowhere"));
    EXPECT_TRUE(
        engine::log().contains(scenes.fileOf("Nowhere").string() + ": no scene file there"));
    EXPECT_EQ(scenes.activeScene(), "Base");
    EXPECT_TRUE(w.findPath("Town"));
}

TEST_F(BadSceneTest, CommentsAreAllowed) {
    std::filesystem::path file = scenes.fileOf("Commented");
    // Standard JSON has no comments, so the parser has to be told to accept them. Both forms are
    // tried, one ahead of the document and one inside an array.
    writeFile(file, "// the depot\n{ \"objects\": [ /* one bus */ { \"name\": \"Bus\" } ] }");
    EXPECT_TRUE(scenes.loadNow("Commented")) << engine::log().lines().front().text;
    EXPECT_TRUE(w.findPath("Bus"));
}

// Two scenes including one prefab file: a body written once, built on each scene's own frame.
class IncludeTest : private BadSceneFolder, public SceneTest {
protected:
    // Each file serves a different outcome. Parts is the good one, and the rest carry one problem
    // each, which comes to light only when a scene includes them.
    IncludeTest() : SceneTest(folder.path()) {
        // An output stream does not create folders, so this has to come before the files are
        // written.
        std::filesystem::create_directories(folder / "prefabs");
        // Bus is built on Frame, which is not defined here: the including scene has to supply it.
        // That Frame needs an Actor as well, because Bus sets Actor.speed on it.
        writeFile(folder / "prefabs" / "Parts.json", R"(// parts of a bus
            {"prefabs": {
              "Wheel": {"components": [{"type": "Actor", "label": "wheel"}]},
              "Bus": {"prefab": "Frame", "set": {"Actor.speed": 3},
                      "children": [{"name": "FrontWheel", "prefab": "Wheel"}]}}})");
        writeFile(folder / "prefabs" / "Broken.json",
                  R"({"prefabs": {"Ghost": {"components": [{"type": "Nope"}]}}})");
        // The target is looked up for an instance, so the row that uses this file also places an
        // object made from Lost.
        writeFile(
            folder / "prefabs" / "Lost.json",
            R"({"prefabs": {"Lost": {"components": [{"type": "Actor", "target": "Nowhere"}]}}})");
        // The stray comma is the 14th character, which gives the column expected in the row for
        // this file.
        writeFile(folder / "prefabs" / "Syntax.json", "{\"prefabs\": {,}}");
        writeFile(folder / "prefabs" / "Extra.json", R"({"prefabs": {}, "objects": []})");
    }

    // The errors of a scene file written with `json`.
    std::vector<engine::SceneError> errorsOf(const std::string& json) {
        // Each call overwrites the same Bad.json, so the errors name that file whichever case is
        // running.
        const std::filesystem::path file = scenes.fileOf("Bad");
        writeFile(file, json);
        return engine::SceneManager::validateFile(file);
    }
};

// Both scenes place the same Bus but define Frame differently. What they share, the speed and the
// wheel, must come from Parts, and what differs from the scene's own Frame.
TEST_F(IncludeTest, AnIncludedPrefabIsBuiltOnTheFrameEachSceneWrites) {
    writeFile(scenes.fileOf("Depot"), R"({"include": ["Parts"],
        "prefabs": {"Frame": {"components": [{"type": "Actor", "label": "depot frame"}]}},
        "objects": [{"name": "Bus1", "prefab": "Bus"}]})");
    writeFile(scenes.fileOf("Garage"), R"({"include": ["Parts"],
        "prefabs": {"Frame": {"components": [{"type": "Marker"},
                                             {"type": "Actor", "label": "garage frame"}]}},
        "objects": [{"name": "Shown", "prefab": "Bus", "set": {"FrontWheel/Actor.label": "shown"}}]})");

    ASSERT_TRUE(scenes.loadNow("Depot"));
    // The single Actor is the one from Depot's Frame: Bus changes its speed but adds no component
    // of its own.
    EXPECT_THAT(componentTypes(w.findPath("Bus1")), ElementsAre("Actor"));
    EXPECT_EQ(actorAt("Bus1").label, "depot frame");
    EXPECT_EQ(actorAt("Bus1").speed, 3);
    EXPECT_EQ(actorAt("Bus1/FrontWheel").label, "wheel");

    // Loaded on top of Depot, so a Frame or Bus remembered from the first scene would show up in
    // the checks below.
    ASSERT_TRUE(scenes.loadNow("Garage"));
    EXPECT_THAT(componentTypes(w.findPath("Shown")), ElementsAre("Marker", "Actor"));
    EXPECT_EQ(actorAt("Shown").label, "garage frame");
    EXPECT_EQ(actorAt("Shown").speed, 3);
    // The wheel is labelled \"wheel\" in Parts, and the scene's set reaches through the instance
    // by child name to replace that.
    EXPECT_EQ(actorAt("Shown/FrontWheel").label, "shown");
}

TEST_F(IncludeTest, WhatIsWrongWithAnIncludeIsNamedWhereItIsWritten) {
    struct Case {
        const char* name;
        std::string json;
        // A plain pointer refers to the scene file. For a mistake inside an included file the
        // location starts with that file's path, then # and the pointer, or a line and column if
        // it cannot be parsed.
        const char* location;
        const char* reason;
    };
    // Gives Bus the Frame and Actor it needs, so the row that includes Parts twice reports the
    // repetition alone. The row TheFrameMissing leaves it out on purpose.
    const std::string frame =
        R"("prefabs": {"Frame": {"components": [{"type": "Actor"}]}}, "objects": [])";
    const Case cases[] = {
        {"NotAList", R"({"include": "Parts", "objects": []})", "/include",
         "expected an array of prefab file names"},
        {"APath", R"({"include": ["../Parts"], "objects": []})", "/include/0",
         "expected the name of a prefab file"},
        {"NoSuchFile", R"({"include": ["Nowhere"], "objects": []})", "/include/0",
         "prefabs/Nowhere.json: no prefab file there"},
        {"Twice", R"({"include": ["Parts", "Parts"], )" + frame + "}", "/include/1",
         "prefabs/Parts.json is included twice"},
        {"ANameTakenTwice",
         R"({"include": ["Parts"], "objects": [],
             "prefabs": {"Wheel": {}, "Frame": {"components": [{"type": "Actor"}]}}})",
         "/prefabs/Wheel", "is written at prefabs/Parts.json#/prefabs/Wheel too"},
        {"TheFrameMissing", R"({"include": ["Parts"], "objects": []})",
         "prefabs/Parts.json#/prefabs/Bus/prefab", "unknown prefab 'Frame'"},
        {"AnErrorInTheFile", R"({"include": ["Broken"], "objects": []})",
         "prefabs/Broken.json#/prefabs/Ghost/components/0/type", "unknown component type 'Nope'"},
        {"AReferenceFromTheFile",
         R"({"include": ["Lost"], "objects": [{"name": "L", "prefab": "Lost"}]})",
         "prefabs/Lost.json#/prefabs/Lost/components/0/target",
         "no object at path 'Nowhere' (in the prefab instance at /objects/0)"},
        {"ASyntaxError", R"({"include": ["Syntax"], "objects": []})",
         "prefabs/Syntax.json: line 1, column 14", "JSON syntax error"},
        {"AKeyOfAScene", R"({"include": ["Extra"], "objects": []})", "prefabs/Extra.json#/objects",
         "a prefab file has \"prefabs\" only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<engine::SceneError> errors = errorsOf(c.json);
        // A wrong number of errors ends the whole test, not just this case, since the lines below
        // read the first error.
        ASSERT_EQ(errors.size(), 1u) << joined(errors);
        // The file field names the scene that was validated even when the mistake sits in an
        // included file, which only the location tells.
        EXPECT_EQ(errors[0].file, scenes.fileOf("Bad").string());
        EXPECT_EQ(errors[0].location, c.location);
        EXPECT_THAT(errors[0].reason, HasSubstr(c.reason));
    }
}

}  // namespace
}  // namespace contenttest
