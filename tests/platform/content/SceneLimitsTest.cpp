// What keeps a bad scene from crashing, hanging or quietly breaking the game: the loader's limits
// on nesting and prefab expansion, the ranges the engine's components declare for their fields,
// and scene names that can only name a file of the scenes folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "SceneActors.h"
#include "support/RowName.h"
#include "support/TempDir.h"

namespace contenttest {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::string joined(const std::vector<engine::SceneError>& errors) {
    std::string out;
    for (const auto& e : errors) out += e.text() + "\n";
    return out;
}

// A scene folder of its own, with a valid scene "Base" to start from and a scene file just
// outside it that no scene name may reach.
class LimitsTest : public SceneTest {
public:
    // One folder for the whole run, since the AbsolutePath row below names a file in it before
    // any test starts; each test makes it afresh and removes it.
    static const std::filesystem::path& scratch() {
        static const testsupport::TempDir dir{"limits"};
        return dir.path();
    }

protected:
    LimitsTest() : SceneTest(scratch() / "scenes") {
        write(scratch() / "scenes" / "Base.json",
              R"({"objects": [{"name": "Town",
                               "components": [{"type": "Actor", "label": "base"}]}]})");
        write(scratch() / "Outside.json", R"({"objects": [{"name": "Escaped"}]})");
        EXPECT_TRUE(scenes.loadNow("Base"));
        frames(1);
        trace().clear();
    }
    ~LimitsTest() override { std::filesystem::remove_all(scratch()); }

    static void write(const std::filesystem::path& file, const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    // The errors of a scene file holding `json`, after checking that a load of it builds nothing
    // and leaves "Base" running.
    std::vector<engine::SceneError> refused(const std::string& json) {
        trace().clear();
        write(scenes.fileOf("Bad"), json);
        std::vector<engine::SceneError> errors = scenes.validate("Bad");
        EXPECT_FALSE(scenes.loadNow("Bad"));
        EXPECT_EQ(scenes.activeScene(), "Base");
        EXPECT_TRUE(w.findPath("Town"));
        frames(1);
        EXPECT_THAT(trace(), ::testing::ElementsAre("base.update"));
        return errors;
    }
};

// ---------------------------------------------------------------------------------------------
// Nesting and prefab expansion
// ---------------------------------------------------------------------------------------------

// Children inside children: 3,000 levels overflowed the stack.
std::string nestedChildren(int levels) {
    return R"({"objects": [)" + repeated(R"({"name": "A", "children": [)", levels) +
           repeated("]}", levels) + "]}";
}

TEST_F(LimitsTest, DeepNestingIsRefusedWhereItBegins) {
    std::vector<engine::SceneError> errors = refused(nestedChildren(3000));
    ASSERT_EQ(errors.size(), 1u) << joined(errors);
    // The root object, "objects", then an object and its "children" per level: the 129th
    // container opened is the 64th object's.
    EXPECT_EQ(errors[0].location, "/objects/0" + repeated("/children/0", 63));
    EXPECT_THAT(errors[0].reason, HasSubstr("nested deeper than 128 levels"));

    errors = refused(R"({"objects": [{"name": "A", "components": [{"type": "Actor", "names": )" +
                     repeated("[", 200) + repeated("]", 200) + "}]}]}");
    ASSERT_EQ(errors.size(), 1u) << joined(errors);
    EXPECT_EQ(errors[0].location, "/objects/0/components/0/names" + repeated("/0", 123));
}

TEST_F(LimitsTest, ObjectTreesDeeperThanTheEngineKeepsAreRefused) {
    // 60 levels of objects fit in the JSON nesting, not in a scene.
    std::vector<engine::SceneError> errors = refused(nestedChildren(60));
    ASSERT_EQ(errors.size(), 1u) << joined(errors);
    EXPECT_EQ(errors[0].location, "/objects/0" + repeated("/children/0", 11));
    EXPECT_THAT(errors[0].reason, HasSubstr("holds objects nested deeper than 48 levels"));

    // A prefab of 30 levels is fine alone, and too deep under 30 more.
    const std::string deep =
        repeated(R"({"name": "P", "children": [)", 29) + R"({"name": "P"})" + repeated("]}", 29);
    errors = refused(R"({"prefabs": {"Tower": )" + deep + R"(}, "objects": [)" +
                     repeated(R"({"name": "A", "children": [)", 30) + R"({"prefab": "Tower"})" +
                     repeated("]}", 30) + "]}");
    ASSERT_FALSE(errors.empty());
    EXPECT_THAT(errors[0].reason, HasSubstr("holds objects nested deeper than 48 levels"));
}

TEST_F(LimitsTest, PrefabsThatMultiplyAreStoppedAtTheObjectLimit) {
    // Each prefab holds two copies of the one before: 2^40 objects once took 30 s and 3 GB.
    std::string prefabs = R"("P0": {"name": "X"})";
    for (int i = 1; i <= 40; ++i)
        prefabs += ", \"P" + std::to_string(i) +
                   R"(": {"name": "X", "children": [{"name": "L", "prefab": "P)" +
                   std::to_string(i - 1) + R"("}, {"name": "R", "prefab": "P)" +
                   std::to_string(i - 1) + "\"}]}";
    std::vector<engine::SceneError> errors = refused(
        "{\"prefabs\": {" + prefabs + R"(}, "objects": [{"name": "Bomb", "prefab": "P40"}]})");
    ASSERT_EQ(errors.size(), 1u) << joined(errors);
    EXPECT_THAT(errors[0].location, StartsWith("/prefabs/P"));
    EXPECT_THAT(errors[0].reason, HasSubstr("makes more than 20000 objects"));

    // Plain objects count as much.
    std::string many;
    for (int i = 0; i <= 20000; ++i)
        many += std::string(i ? ", " : "") + R"({"name": "O)" + std::to_string(i) + "\"}";
    errors = refused(R"({"objects": [)" + many + "]}");
    ASSERT_EQ(errors.size(), 1u) << joined(errors);
    EXPECT_EQ(errors[0].location, "/objects/20000");
}

TEST_F(LimitsTest, PrefabsMadeOfPrefabsNestOnlySoDeep) {
    // Each prefab's root is an instance of the next: no object level grows, the parser's does.
    std::string prefabs;
    for (int i = 0; i < 3000; ++i)
        prefabs +=
            "\"P" + std::to_string(i) + R"(": {"prefab": "P)" + std::to_string(i + 1) + "\"}, ";
    std::vector<engine::SceneError> errors =
        refused("{\"prefabs\": {" + prefabs +
                R"("P3000": {}}, "objects": [{"name": "A", "prefab": "P0"}]})");
    ASSERT_FALSE(errors.empty());
    EXPECT_THAT(errors[0].reason, HasSubstr("prefab instances nested deeper than 128 levels"));
}

// ---------------------------------------------------------------------------------------------
// The load budget: bytes, not only objects
// ---------------------------------------------------------------------------------------------

// A list of `n` numbers: "1, 1, ..."
std::string numbers(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += i ? ", 1" : "1";
    return out;
}

// `n` children, each an instance of `prefab`.
std::string instances(const std::string& prefab, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += std::string(i ? ", " : "") + R"({"name": "C)" + std::to_string(i) +
               R"(", "prefab": ")" + prefab + "\"}";
    return out;
}

TEST_F(LimitsTest, CopiesThatMultiplyBytesAreStoppedAtTheBudget) {
    // A leaf of 2,000 numbers, three levels of 20 copies: 8,421 objects, under the object limit,
    // and 16 million values; a 14 KB file once aborted above 5.8 GB.
    std::vector<engine::SceneError> errors = refused(
        R"({"prefabs": {"Leaf": {"components": [{"type": "Actor", "weights": [)" + numbers(2000) +
        R"(]}]}, "Mid": {"children": [)" + instances("Leaf", 20) +
        R"(]}, "Top": {"children": [)" + instances("Mid", 20) +
        R"(]}}, "objects": [{"name": "Bomb", "children": [)" + instances("Top", 20) + "]}]}");
    ASSERT_EQ(errors.size(), 1u) << joined(errors);
    EXPECT_THAT(errors[0].location, StartsWith("/prefabs/Top/children/"));
    EXPECT_THAT(errors[0].reason, HasSubstr("more than the loader's budget of 64 MB here"));
    EXPECT_THAT(errors[0].text(), StartsWith(scenes.fileOf("Bad").string() + ": /prefabs/Top"));

    // A 100 KB text copied by each instance.
    errors = refused(R"({"prefabs": {"Sign": {"components": [{"type": "Actor", "label": ")" +
                     std::string(100000, 'x') + R"("}]}}, "objects": [{"name": "Street",
                     "children": [)" +
                     instances("Sign", 2000) + "]}]}");
    ASSERT_EQ(errors.size(), 1u) << joined(errors);
    EXPECT_THAT(errors[0].location, StartsWith("/objects/0/children/"));
    EXPECT_THAT(errors[0].reason, HasSubstr("budget of 64 MB"));

    // The same prefabs with few copies load.
    write(scenes.fileOf("Fair"),
          R"({"prefabs": {"Leaf": {"components": [{"type": "Actor", "weights": [)" +
              numbers(2000) + R"(]}]}, "Mid": {"children": [)" + instances("Leaf", 20) +
              R"(]}}, "objects": [{"name": "Town", "children": [)" + instances("Mid", 3) +
              "]}]}");
    EXPECT_TRUE(scenes.loadNow("Fair")) << joined(scenes.validate("Fair"));
    EXPECT_EQ(actorAt("Town/C2/C19").weights.size(), 2000u);
}

TEST_F(LimitsTest, ObjectPathsCountAgainstTheBudget) {
    // Names of 20 KB in a chain of 40: each object's path holds every name above it, so the
    // paths of three copies take some 100 MB, where their objects take 2.4 MB.
    std::string chain = R"({"name": ")" + std::string(20000, 'n') + "\"}";
    for (int i = 0; i < 39; ++i)
        chain = R"({"name": ")" + std::string(20000, 'n') + R"(", "children": [)" + chain + "]}";
    std::vector<engine::SceneError> errors =
        refused(R"({"prefabs": {"Chain": )" + chain + R"(}, "objects": [)" +
                [] {
                    std::string out;
                    for (int i = 0; i < 3; ++i)
                        out += std::string(i ? ", " : "") + R"({"name": "R)" + std::to_string(i) +
                               R"(", "prefab": "Chain"})";
                    return out;
                }() +
                "]}");
    ASSERT_EQ(errors.size(), 1u) << joined(errors);
    EXPECT_THAT(errors[0].reason, HasSubstr("budget of 64 MB"));
}

TEST_F(LimitsTest, AFileLargerThanTheBudgetIsNotRead) {
    write(scenes.fileOf("Bad"), R"({"objects": [{"name": "A"}]})");
    std::filesystem::resize_file(scenes.fileOf("Bad"), (std::uintmax_t{64} << 20) + 1);
    std::vector<engine::SceneError> errors = scenes.validate("Bad");
    ASSERT_EQ(errors.size(), 1u) << joined(errors);
    EXPECT_EQ(errors[0].location, "");
    EXPECT_THAT(errors[0].reason,
                HasSubstr("the file holds 67108865 bytes, more than the loader's budget of 64 MB"));
}

TEST_F(LimitsTest, ManyMistakesAreListedUpToALimit) {
    std::string keys;
    for (int i = 0; i < 5000; ++i) keys += ", \"k" + std::to_string(i) + "\": 1";
    std::vector<engine::SceneError> errors =
        refused(R"({"objects": [{"name": "A", "components": [{"type": "Actor")" + keys + "}]}]}");
    ASSERT_EQ(errors.size(), 101u);
    EXPECT_EQ(errors[0].location, "/objects/0/components/0/k0");
    EXPECT_EQ(errors[99].location, "/objects/0/components/0/k99");
    EXPECT_EQ(errors[100].reason, "more than 100 problems: the rest are not listed");
}

// One object of many keys: read in linear time (the bench's BM_SceneObjectKeys shows it), and a
// key written twice is still found wherever it is.
TEST_F(LimitsTest, AKeyWrittenTwiceIsFoundInObjectsLargeAndSmall) {
    for (int keys : {2, 15, 16, 17, 200000}) {
        SCOPED_TRACE(keys);
        std::string set;
        for (int i = 0; i < keys; ++i) set += ", \"k" + std::to_string(i) + "\": 1";
        std::vector<engine::SceneError> errors =
            refused(R"({"prefabs": {"P": {}}, "objects": [{"prefab": "P", "set": {"x": 0)" + set +
                    ", \"k" + std::to_string(keys - 1) + "\": 2}}]}");
        ASSERT_EQ(errors.size(), 1u) << joined(errors);
        EXPECT_EQ(errors[0].location, "/objects/0/set/k" + std::to_string(keys - 1));
        EXPECT_THAT(errors[0].reason, HasSubstr("is written twice in this object"));
    }
}

// ---------------------------------------------------------------------------------------------
// The ranges the engine's components declare
// ---------------------------------------------------------------------------------------------

struct OutOfRange {
    const char* name;
    const char* component;  // the JSON of one component
    const char* location;   // under /objects/0/components/0
    const char* reason;
    friend std::ostream& operator<<(std::ostream& os, const OutOfRange& row) {
        return os << row.name;
    }
};

const OutOfRange kOutOfRange[] = {
    {"NoWheelBase", R"({"type": "VehicleController", "wheelBase": 1e-38})", "/wheelBase",
     "expected a number from 2 to 20, found number 1e-38"},
    {"RocketBus", R"({"type": "VehicleController", "topSpeed": 1000})", "/topSpeed",
     "expected a number from 0 to 40, found number 1000"},
    {"NegativeDrag", R"({"type": "Rigidbody", "drag": -1})", "/drag",
     "expected a number from 0 to 1e+06"},
    {"NoMass", R"({"type": "Rigidbody", "mass": 0})", "/mass", "expected a number above 0"},
    {"HugeBoxCollider", R"({"type": "BoxCollider", "size": [3.4e38, 1, 1]})", "/size/0",
     "expected a number above 0 and at most 100000"},
    {"FlatBoxCollider", R"({"type": "BoxCollider", "size": [1, 0, 1]})", "/size/1",
     "expected a number above 0"},
    {"NoSphereRadius", R"({"type": "SphereCollider", "radius": -0.5})", "/radius",
     "expected a number above 0"},
    {"LoudVolume", R"({"type": "AudioSource", "volume": 1.01})", "/volume",
     "expected a number from 0 to 1"},
    {"NegativeAgentSpeed", R"({"type": "NavMeshAgent", "speed": -3})", "/speed",
     "expected a number from 0 to 1000"},
    {"ClosedCamera", R"({"type": "Camera", "fieldOfView": 0})", "/fieldOfView",
     "expected a number from 1 to 179"},
};

class EngineRangeTest : public LimitsTest, public ::testing::WithParamInterface<OutOfRange> {};

TEST_P(EngineRangeTest, IsRefusedBeforeAnythingIsBuilt) {
    const OutOfRange& row = GetParam();
    std::vector<engine::SceneError> errors = refused(
        std::string(R"({"objects": [{"name": "A", "components": [)") + row.component + "]}]}");
    ASSERT_EQ(errors.size(), 1u) << joined(errors);
    EXPECT_EQ(errors[0].location, std::string("/objects/0/components/0") + row.location);
    EXPECT_THAT(errors[0].reason, HasSubstr(row.reason));
}

INSTANTIATE_TEST_SUITE_P(Fields, EngineRangeTest, ::testing::ValuesIn(kOutOfRange),
                         testsupport::RowName());

TEST_F(LimitsTest, TheEndsOfARangeLoad) {
    write(scenes.fileOf("Edges"),
          R"({"objects": [{"name": "Bus", "position": [-1e6, 0, 1e6], "components": [
                {"type": "AudioSource", "volume": 0}, {"type": "Rigidbody", "drag": 0},
                {"type": "VehicleController", "wheelBase": 20}]},
              {"name": "Horn", "components": [{"type": "AudioSource", "volume": 1}]}]})");
    EXPECT_TRUE(scenes.loadNow("Edges")) << joined(scenes.validate("Edges"));
}

// ---------------------------------------------------------------------------------------------
// Scene names
// ---------------------------------------------------------------------------------------------

struct BadName {
    const char* name;
    std::string scene;
    friend std::ostream& operator<<(std::ostream& os, const BadName& row) { return os << row.name; }
};

const BadName kBadNames[] = {
    {"ParentFolder", "../Outside"},
    {"AbsolutePath", (LimitsTest::scratch() / "Outside").string()},
    {"SubFolder", "sub/Base"},
    {"WithExtension", "Base.json"},
    {"Empty", ""},
    {"WithSpace", "Base "},
    {"LongerThanAFileName", std::string(5000, 'a')},
};

class BadNameTest : public LimitsTest, public ::testing::WithParamInterface<BadName> {};

TEST_P(BadNameTest, LoadsNothingAndSaysWhy) {
    const std::string& name = GetParam().scene;
    const std::string shown = name.substr(0, 80);
    EXPECT_FALSE(scenes.loadNow(name));
    EXPECT_TRUE(engine::log().contains("scene '" + shown)) << engine::log().lines().back().text;
    EXPECT_TRUE(engine::log().contains("is not a scene name"));

    engine::log().clear();
    scenes.loadScene(name);
    std::shared_ptr<const engine::AsyncLoad> async = scenes.loadSceneAsync(name);
    EXPECT_TRUE(async->failed);
    EXPECT_EQ(engine::log().count("is not a scene name"), 2);
    frames(5);
    EXPECT_EQ(scenes.activeScene(), "Base");
    EXPECT_TRUE(w.findPath("Town"));
    EXPECT_FALSE(w.findPath("Escaped"));

    std::vector<engine::SceneError> errors = scenes.validate(name);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0].reason, HasSubstr("is not a scene name"));
    EXPECT_TRUE(scenes.fileOf(name).empty());
}

INSTANTIATE_TEST_SUITE_P(Names, BadNameTest, ::testing::ValuesIn(kBadNames),
                         testsupport::RowName());

// Sprites and sounds are named like scenes: a name within their folder, never a path (a sprite
// named by an absolute path once passed and the window opened that file with .png added).
class BadAssetNameTest : public LimitsTest, public ::testing::WithParamInterface<BadName> {};

TEST_P(BadAssetNameTest, IsRefusedWhereItIsWritten) {
    const std::string name = engine::formatValue(engine::Value(GetParam().scene));  // as JSON
    std::vector<engine::SceneError> errors =
        refused(R"({"objects": [{"name": "A", "components": [{"type": "Actor", "icon": )" + name +
                "}, {\"type\": \"Actor\", \"sound\": " + name + "}]}]}");
    ASSERT_EQ(errors.size(), 2u) << joined(errors);
    EXPECT_EQ(errors[0].location, "/objects/0/components/0/icon");
    EXPECT_THAT(errors[0].reason, HasSubstr("is not a sprite name"));
    EXPECT_EQ(errors[1].location, "/objects/0/components/1/sound");
    EXPECT_THAT(errors[1].reason, HasSubstr("is not an audio name"));
}

INSTANTIATE_TEST_SUITE_P(Names, BadAssetNameTest, ::testing::ValuesIn(kBadNames),
                         testsupport::RowName());

TEST_F(LimitsTest, ABadNameLeavesThePendingLoadAlone) {
    write(scenes.fileOf("Next-1_b"), R"({"objects": [{"name": "Depot"}]})");
    scenes.loadScene("Next-1_b");
    scenes.loadScene("../Outside");
    frames(1);
    EXPECT_EQ(scenes.activeScene(), "Next-1_b");
    EXPECT_TRUE(w.findPath("Depot"));
}

}  // namespace
}  // namespace contenttest
