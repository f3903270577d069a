// The content check on a small game of its own (fixture/scenes: the six scenes, a garage of two
// buses, ten levels of one short route each). The fixture passes; each broken copy of it fails
// with a problem that names the file, the object (or JSON location) and the reason, and with no
// problem in any other file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "client/content/ContentCheck.h"
#include "platform/core/Engine.h"
#include "support/RowName.h"
#include "support/RunGame.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

// The pictures and sounds the fixture names. Only their presence is checked, so the test makes
// them as empty files.
const char* const kAssetFiles[] = {"sprites/icon.png", "sprites/lock.png", "sounds/click.wav",
                                   "sounds/music.ogg"};  // the music comes compressed

// Reads in binary so that line endings come through unchanged; edit writes the text back the same
// way, and all but the replaced part stays byte for byte. A file that cannot be opened gives an
// empty string, which edit then reports as lacking the text it looks for.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Formats the problems for a failure message. Each starts on a new indented line, so the result
// can follow "problems:" directly, and an empty list still prints something readable.
std::string listed(const std::vector<client::ContentProblem>& problems) {
    std::string out;
    for (const client::ContentProblem& p : problems) out += "\n  " + p.text();
    return out.empty() ? " none" : out;
}

// Gives each test its own copy of the fixture game in a temporary folder, so a test may edit or
// delete scenes without touching the source fixture or another test's copy. Tests call
// checkContent on dir_ after making their change, since the check sees only what is on disk.
class ContentCheck : public ::testing::Test {
protected:
    // The member dir_ is initialised before this body runs, although it is declared at the end of
    // the class, so the folder can be filled here.
    ContentCheck() {
        // The broken cases are meant to produce problems, so the log's echo is off while a test
        // runs, and entries left from an earlier test are cleared. The destructor turns the echo
        // on again for whatever test comes next.
        engine::log().setEcho(false);
        engine::log().clear();
        // The target folder already exists, so the recursive copy puts the contents of fixture
        // straight into it: the scenes land in dir_/scenes, where sceneFile looks for them.
        fs::copy(fs::path(SCHOOLBUS_TEST_DATA) / "fixture", dir_, fs::copy_options::recursive);
        for (const char* file : kAssetFiles) {
            // An ofstream does not create folders. Without this step sprites and sounds would be
            // missing, the files would silently not be made, and even the unbroken fixture would
            // be reported for missing assets.
            fs::create_directories((dir_ / file).parent_path());
            std::ofstream(dir_ / file).close();
        }
    }
    ~ContentCheck() override { engine::log().setEcho(true); }

    fs::path sceneFile(const std::string& scene) const {
        return dir_ / "scenes" / (scene + ".json");
    }

    // Replaces the one occurrence of `from` in the scene file.
    void edit(const std::string& scene, const std::string& from, const std::string& to) const {
        // The ASSERTs below return from this function alone. When one fails, the calling test is
        // marked as failed but carries on with the scene as it was.
        std::string text = slurp(sceneFile(scene));
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << scene << " has no '" << from << "'";
        // Searching on from at + 1 finds a second occurrence, even one that overlaps the first.
        // The text must be unique so that a case breaks one known place; this is why some rows
        // quote more of the JSON than the part they change.
        ASSERT_EQ(text.find(from, at + 1), std::string::npos)
            << scene << " has '" << from << "' twice";
        text.replace(at, from.size(), to);
        // The temporary stream truncates the file, writes it and closes at the end of the
        // statement, so the new text is on disk before any check reads it.
        std::ofstream(sceneFile(scene), std::ios::binary) << text;
    }

    const testsupport::TempDir dir_{"content"};
};

// The baseline for the broken cases: as the unedited copy gives no problems, whatever a broken
// copy reports comes from its edit.
TEST_F(ContentCheck, TheFixtureGamePasses) {
    const std::vector<client::ContentProblem> problems = client::checkContent(dir_);
    EXPECT_TRUE(problems.empty()) << "problems:" << listed(problems);
}

// One row is one edit and the problem it must cause. An empty `to` cuts the text out of the file,
// while a null one deletes the file and leaves `from` unused. The scene and the file are separate
// because a fault made in one scene can be reported in another: swapping the buses in MainScene is
// reported against the garage in Inapp.
struct BrokenCase {
    const char* name;
    const char* scene;  // the file edited ...
    const char* from;   // ... where this text ...
    const char* to;     // ... becomes this; null: the file is deleted
    const char* file;   // the file the problem is reported in
    const char* where;  // the object's path, or the JSON location
    const char* reason;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter.
// Otherwise it would dump the struct's bytes, which here are pointers and say nothing about the
// case.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

// ContentCheck already derives from testing::Test, so the parameter is added through
// WithParamInterface. TestWithParam would bring in Test a second time.
class BrokenContent : public ContentCheck, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenContent, IsReportedWithFileObjectAndReason) {
    const BrokenCase& c = GetParam();
    // The test is for a null pointer and not for an empty string: rows with "" go through edit and
    // lose the matched text.
    if (c.to) {
        edit(c.scene, c.from, c.to);
    } else {
        fs::remove(sceneFile(c.scene));
    }
    const std::vector<client::ContentProblem> problems = client::checkContent(dir_);
    // Problems carry the path as built from the folder given to checkContent, so the expected name
    // is the full path in the temporary folder and not the bare scene name.
    const std::string file = sceneFile(c.file).string();
    // File and location must match exactly, but the reason need only contain the expected text, so
    // a row can quote the telling part of a long message. The UnknownOperation row, for instance,
    // stops partway through the list of operations.
    const bool found =
        std::any_of(problems.begin(), problems.end(), [&](const client::ContentProblem& p) {
            return p.file == file && p.where == c.where &&
                   p.reason.find(c.reason) != std::string::npos;
        });
    EXPECT_TRUE(found) << "wanted " << file << ": " << c.where << ": ..." << c.reason
                       << "...; problems:" << listed(problems);
    // Further problems in the expected file are allowed, since one edit can upset several rules
    // there. A problem in any other file fails the case, because it would send the reader to the
    // wrong scene.
    for (const client::ContentProblem& p : problems) EXPECT_EQ(p.file, file) << p.text();
}

// Each `from` must occur exactly once in its scene and match it character for character, including
// the line breaks and indentation inside the raw strings; reformatting a fixture scene can
// therefore break rows here. Indices in the messages count from 0 and levels from 1: the third
// level button is child 2 and should choose level 3, and level 7 uses spawnPoints[6]. A location
// starting with "/" is a JSON location, used where the file itself does not load; the others are
// object paths, and a missing file has an empty one.
const BrokenCase kBroken[] = {
    // Buttons.
    {"UnknownOperation", "MainMenu", R"("op": "PlayLevel")", R"("op": "PlayLevels")", "MainMenu",
     "MainCanvas/Play",
     "MainMenu has no operation 'PlayLevels' (its operations: PlayLevel, FreeMode"},
    {"TargetWithoutTheType", "MainMenu", R"("targetType": "MainMenu", "op": "PlayLevel")",
     R"("targetType": "CLManager", "op": "PlayLevel")", "MainMenu", "MainCanvas/Play",
     "the button's target 'Menu' has no CLManager"},
    {"UnknownType", "MainMenu", R"("targetType": "MainMenu", "op": "PlayLevel")",
     R"("targetType": "MainMenuX", "op": "PlayLevel")", "MainMenu", "MainCanvas/Play",
     "targetType 'MainMenuX' is no component type"},
    {"NoTarget", "MainMenu", R"("target": "Menu", "targetType": "MainMenu", "op": "PlayLevel")",
     R"("target": null, "targetType": "MainMenu", "op": "PlayLevel")", "MainMenu",
     "MainCanvas/Play", "the button has no target object (it calls MainMenu.PlayLevel)"},
    {"BoundToNothing", "MainMenu",
     R"({ "type": "Button", "target": "Menu", "targetType": "MainMenu", "op": "OffMusic" })",
     R"({ "type": "Button" })", "MainMenu", "MainCanvas/Panel/MusicOff",
     "the button is bound to nothing"},
    {"ObjectPassedAsString", "MainMenu", R"("objectArgument": "MainCanvas/Panel")",
     R"("stringArgument": "MainCanvas/Panel")", "MainMenu", "MainCanvas/Open",
     "MainMenu.ShowTarget takes an argument of type scene object, but the button sets "
     "stringArgument"},
    {"ArgumentToAnOperationWithout", "MainMenu", R"("op": "PlayLevel" })",
     R"("op": "PlayLevel", "intArgument": 2 })", "MainMenu", "MainCanvas/Play",
     "MainMenu.PlayLevel takes no argument, but the button sets intArgument"},
    // Assets.
    {"MissingSound", "MainMenu", R"("ButonClick": "click")", R"("ButonClick": "clack")", "MainMenu",
     "Menu", "MainMenu.ButonClick: no audio 'clack' (sounds/NAME.wav or .ogg in the assets folder)"},
    {"MissingSprite", "Splash", R"("sprite": "icon")", R"("sprite": "icn")", "Splash", "Canvas/Bar",
     "Image.sprite: no sprite 'icn' (sprites/NAME.png in the assets folder)"},
    {"MissingSpriteInAList", "LevelSelector", R"("lock", "lock"])", R"("lock", "lok"])",
     "LevelSelector", "Selection", "CLManager.lockImages[9]: no sprite 'lok'"},
    // Shapes.
    {"UnknownShape", "Splash", R"({ "type": "MusicOn" })",
     R"({ "type": "MusicOn" }, { "type": "MeshRenderer", "shape": "cube" })", "Splash", "Music",
     "MeshRenderer.shape 'cube' is no shape (box, sphere, cylinder, plane, wedge, building, "
     "school, shop, crossing, shadow or glow)"},
    // What components find on their own object and on the canvases they block.
    {"MenuWithoutItsAudioSource", "MainMenu", R"({ "type": "AudioSource" })",
     R"({ "type": "Text" })", "MainMenu", "Menu",
     "MainMenu needs a component AudioSource on its object: it plays its click sound there"},
    {"SplashWithoutItsSecondStage", "Splash",
     R"(,
        { "type": "MenuManager", "MainCanvas": "Canvas", "LoadingCanvas": "Canvas/Bar" })",
     "", "Splash", "Splash", "LoadingBeforeMenu needs a component MenuManager on its object"},
    {"MenuCanvasWithoutGroup", "MainMenu", R"({ "type": "Canvas" }, { "type": "CanvasGroup" })",
     R"({ "type": "Canvas" })", "MainMenu", "Menu", "MainCanvas 'MainCanvas' needs a CanvasGroup"},
    {"MusicSwitchOnAnotherObject", "MainMenu", R"("BackgroundMusic": "Music")",
     R"("BackgroundMusic": "Menu")", "MainMenu", "Menu",
     "MainMenu.BackgroundMusic 'Menu' must be the scene's music object"},
    // The garage.
    {"GarageListsDiffer", "Inapp", R"("PlayerPrice": [0, 600])", R"("PlayerPrice": [0])", "Inapp",
     "Garage",
     "Player, CameraPoint, PlayerKey and PlayerPrice need one entry per bus, and have 2, 2, 2 and "
     "1"},
    {"GarageShowsASecondBus", "Inapp", R"({ "name": "Bus1", "active": false })",
     R"({ "name": "Bus1" })", "Inapp", "Garage",
     "Player[1] 'Showroom/Bus1' is active: the garage opens on the first bus alone"},
    {"TwoBusesShareAKey", "Inapp", R"(["Bus0Owned", "Bus1Owned"])", R"(["Bus0Owned", "Bus0Owned"])",
     "Inapp", "Garage", "PlayerKey[1] 'Bus0Owned' is the key of an earlier bus too"},
    {"GarageOrderIsNotTheGames", "MainScene", R"("Cars": ["Buses/Bus0", "Buses/Bus1"])",
     R"("Cars": ["Buses/Bus1", "Buses/Bus0"])", "Inapp", "Garage",
     "bus 0 of the garage is 'Bus0', but Manager.Cars[0] of the game scene is 'Bus1'"},
    {"GarageShowsOtherHandling", "Inapp", R"("isPlayer": false, "topSpeed": 15)",
     R"("isPlayer": false, "topSpeed": 12)", "Inapp", "Garage",
     "bus 0 of the garage shows topSpeed 12, acceleration 2.5, fullPullSpeed 8, "
     "brakeDeceleration 8, maxSteerAngle 30, wheelBase 6, maxLateralAcceleration 3.5, mass "
     "9000, but it drives with topSpeed 15, acceleration 2.5, fullPullSpeed 8, brakeDeceleration "
     "8, maxSteerAngle 30, wheelBase 6, maxLateralAcceleration 3.5, mass 9000 in the game scene"},
    // Level selection and loading.
    {"LevelButtonWithAnotherNumber", "LevelSelector", R"({ "Button.intArgument": 3 })",
     R"({ "Button.intArgument": 4 })", "LevelSelector", "Canvas/Levels/Level3",
     "child 2 of the level buttons chooses level 4, not level 3"},
    {"LevelButtonBoundElsewhere", "LevelSelector", R"({ "Button.intArgument": 5 })",
     R"({ "Button.intArgument": 5, "Button.op": "carSelectionScreen" })", "LevelSelector",
     "Canvas/Levels/Level5",
     "child 4 of the level buttons must call CLManager.LevelSelect on 'Selection'"},
    {"NineLevelButtons", "LevelSelector", R"(,
            { "name": "Level10", "prefab": "Level", "set": { "Button.intArgument": 10 } })",
     "", "LevelSelector", "Canvas/Levels", "holds 9 level buttons, and the game has 10 levels"},
    {"TooFewIcons", "LevelSelector", R"("levelIcons": ["icon", )", R"("levelIcons": [)",
     "LevelSelector", "Selection",
     "levelIcons and lockImages need an entry for each of the 10 level buttons, and have 9 and 10"},
    {"LoadsAnUnknownScene", "Loading", R"("sceneToLoad": "MainScene")",
     R"("sceneToLoad": "MainScen")", "Loading", "Loading",
     "LoadingScript.sceneToLoad names 'MainScen', and there is no scene of that name"},
    {"FileThatDoesNotLoad", "Loading", R"("sceneToLoad")", R"("sceneToLod")", "Loading",
     "/objects/0/components/0/sceneToLod", "LoadingScript has no field 'sceneToLod'"},
    {"SceneMissing", "LevelSelector", "", nullptr, "LevelSelector", "",
     "missing: the game loads the scene 'LevelSelector' by name"},
    {"LoadsAPath", "Loading", R"("sceneToLoad": "MainScene")", R"("sceneToLoad": "../MainScene")",
     "Loading", "Loading", "LoadingScript.sceneToLoad '../MainScene' is not a scene name"},
    // Files that once stopped the check itself, or passed it and failed in play.
    {"NumberOutOfRange", "MainScene", R"("lengths": [0, 1, 1])", R"("lengths": [0, 1e400, 1])",
     "MainScene", "/objects/3/children/0/components/1/lengths/1",
     "the number 1e400 is out of range"},
    {"DuplicateKey", "Loading", R"("sceneToLoad": "MainScene")",
     R"("sceneToLoad": "MainScene", "sceneToLoad": "Inapp")", "Loading",
     "/objects/0/components/0/sceneToLoad", "the key 'sceneToLoad' is written twice"},
    // The game scene and its routes.
    {"NineLevelRoots", "MainScene", R"("levels": ["Levels/Level1", )", R"("levels": [)",
     "MainScene", "GameManager",
     "GameManager.levels needs one entry for each of the 10 levels, and has 9"},
    {"LevelWithTwoHours", "MainScene", R"({ "name": "Level3", "prefab": "Level", "active": false })",
     R"({ "name": "Level3", "prefab": "Level", "active": false, "components": [ { "type": "Lighting", "priority": 1 } ] })",
     "MainScene", "Levels/Level3", "level 3: its root holds 2 Lightings; it needs one, the level's hour"},
    {"DaylightOutranksALevelsHour", "MainScene", R"({ "name": "Level1", "prefab": "Level", "active": false },)",
     R"({ "name": "Daylight", "components": [ { "type": "Lighting", "priority": 1 } ] },
        { "name": "Level1", "prefab": "Level", "active": false },)",
     "MainScene", "Levels/Level1/Hour",
     "level 1: its Lighting.priority 1 does not rank above the scene's other lightings (1)"},
    {"EmptySpawnPoint", "MainScene", R"("Spawns/Spawn7")", "null", "MainScene", "GameManager",
     "level 7: Manager.spawnPoints[6] is empty"},
    {"CheckpointLinkCut", "MainScene", R"("next": "../CP2")", R"("next": null)", "MainScene",
     "Levels/Level1/CP2",
     "level 1: this checkpoint is never switched on: no link of the chain from 'CutScenes/Intro1' "
     "reaches it"},
    {"GroupNeverSwitchedOn", "MainScene", R"("checkPoint": "../Stops")", R"("checkPoint": null)",
     "MainScene", "Levels/Level1/Stops/Park",
     "level 1: this parking zone is never switched on: no link of the chain from "
     "'CutScenes/Intro1' reaches "
     "'Levels/Level1/Stops', which holds it"},
    {"RouteStartsInAnotherLevel", "MainScene", R"("CutScene.checkPoint": "Levels/Level2/CP1")",
     R"("CutScene.checkPoint": "Levels/Level1/CP1")", "MainScene", "CutScenes/Intro2",
     "level 2: the cut scene's checkPoint 'Levels/Level1/CP1' lies in the root of level 1, which "
     "is off during "
     "level 2"},
    {"RouteOfALevelNotReached", "MainScene", R"("CutScene.checkPoint": "Levels/Level3/CP1")",
     R"("CutScene.checkPoint": "Levels/Level3/CP2")", "MainScene", "Levels/Level3/CP1",
     "level 3: this checkpoint is never switched on: no link of the chain from 'CutScenes/Intro3' "
     "reaches it"},
    {"CutSceneStartsNothing", "MainScene", R"("CutScene.checkPoint": "Levels/Level4/CP1")",
     R"("CutScene.checkPoint": null)", "MainScene", "CutScenes/Intro4",
     "level 4: the cut scene's checkPoint is empty: nothing starts the route"},
    // What play needs of the game scene.
    {"FaderWithoutFadeIn", "MainScene",
     R"("states": ["Idle", "Fade_Out", "Fade_In"], "lengths": [0, 1, 1])",
     R"("states": ["Idle", "Fade_Out"], "lengths": [0, 1])", "MainScene", "GameManager",
     "Manager.animator 'Ui/Black' has no state 'Fade_In'"},
    {"FuelBarWithoutAClip", "MainScene", R"("clips": ["FuelPopCenter", "FuelPopAnimation"])",
     R"("clips": ["FuelPopCenter", "FuelPop"])", "MainScene", "GameManager",
     "Manager.fuelBar 'Ui/FuelBar' needs an Animation with the clip 'FuelPopAnimation'"},
    {"BusWithoutRigidbody", "MainScene",
     R"({ "name": "Bus1", "active": false, "components": [ { "type": "Rigidbody" } ] })",
     R"({ "name": "Bus1", "active": false })", "MainScene", "GameManager",
     "Manager.Cars[1] 'Buses/Bus1' has no Rigidbody"},
    {"SpecialBusWithoutRigidbody", "MainScene",
     R"({ "name": "Special", "active": false, "components": [ { "type": "Rigidbody" } ] })",
     R"({ "name": "Special", "active": false })", "MainScene", "GameManager",
     "Manager.newBus 'Buses/Special' has no Rigidbody"},
    {"ReplacementBusWithoutRigidbody", "MainScene", R"("destination": true, "destMesh": ".")",
     R"("destination": false, "destMesh": ".", "next": "../CP1", "ArronObjects": ["Cameras/Driving"])",
     "MainScene", "Levels/Level1/End",
     "DestinationScript.ArronObjects[0] 'Cameras/Driving' has no Rigidbody"},
    {"StopWithoutNext", "MainScene", R"("destination": true, "destMesh": ".")",
     R"("destination": false, "destMesh": ".", "ArronObjects": ["Buses/Bus1"])", "MainScene",
     "Levels/Level1/End", "DestinationScript.next is empty: a stop zone switches it on"},
    {"NeededReferenceEmpty", "MainScene", R"("FailPanel": "Ui/Fail")", R"("FailPanel": null)",
     "MainScene", "GameManager",
     "GameManager.FailPanel is empty, and GameManager uses it without a check"},
    {"NeededListEntryEmpty", "MainScene", R"("onObjects": ["../Handover"])",
     R"("onObjects": [null])", "MainScene", "Levels/Level1/Stop",
     "Pick_Drop.onObjects[0] is empty, and Pick_Drop uses it without a check"},
    {"CheckpointZoneLeadingNowhere", "MainScene", R"("nextCheckpoint": "../../End")",
     R"("nextCheckpoint": null)", "MainScene", "Levels/Level1/Stops/Park",
     "Parking.nextCheckpoint is empty: a checkpoint zone (NoPoint false) switches it on"},
    {"CargoWithoutItsAgent", "MainScene", R"("nextCheckpoint": "../../End", "parking": ".")",
     R"("nextCheckpoint": "../../End", "parking": ".", "NoPoint": true, "cargodrop": true,
        "passenger": "Cameras/Driving", "passengerPosition": ".")",
     "MainScene", "Levels/Level1/Stops/Park",
     "Parking.passenger 'Cameras/Driving' needs a NavMeshAgent"},
    {"PromotionIdNotAPackageId", "MainScene", R"("Bannerurl": ["com.example.promo"])",
     R"("Bannerurl": ["com.Example.promo"])", "MainScene", "Ui/Success",
     "SuccessBanner.Bannerurl[0] 'com.Example.promo' is not a package id"},
    {"NoLevelEnd", "MainScene", R"("destination": true)", R"("destination": false)", "MainScene",
     "Levels/Level1",
     "level 1: the chain reaches no level end (a DestinationScript with destination true)"},
};

// Makes one test of each row, so a new row in the table needs no other registration. The names in
// the table have to be unique and valid as parts of a test name.
INSTANTIATE_TEST_SUITE_P(Scenes, BrokenContent, ::testing::ValuesIn(kBroken),
                         testsupport::RowName());

// A scene file no load can reach, because its name is no scene name, is reported and not built.
TEST_F(ContentCheck, AFileWhoseNameIsNoSceneNameIsReported) {
    // The copied scene is valid in itself, so the space in the new name is the only thing that can
    // be reported.
    fs::copy_file(sceneFile("Loading"), dir_ / "scenes" / "Loading copy.json");
    const std::vector<client::ContentProblem> problems = client::checkContent(dir_);
    // Exactly one problem also shows that the contents were not checked under the bad name. Being
    // an ASSERT, it ends the test before problems[0] is read from an empty list.
    ASSERT_EQ(problems.size(), 1u) << listed(problems);
    EXPECT_EQ(problems[0].file, (dir_ / "scenes" / "Loading copy.json").string());
    EXPECT_THAT(problems[0].reason, HasSubstr("the file's name is not a scene name"));
}

TEST_F(ContentCheck, CommandPrintsEachProblemAndFailsOnlyWhenThereIsOne) {
    std::ostringstream passing;
    // The passing run has to come before the edits below, as both runs use the same folder.
    EXPECT_EQ(client::runContentCheck(dir_, passing), 0);
    EXPECT_THAT(passing.str(), HasSubstr("every scene passes"));

    // The two edits are in different scenes, so the second run shows that the check goes on after
    // the first file with a problem.
    edit("Loading", R"("sceneToLoad": "MainScene")", R"("sceneToLoad": "Nowhere")");
    edit("MainMenu", R"("op": "PlayLevel")", R"("op": "Play")");
    std::ostringstream failing;
    // The status says only whether there was a problem: two of them still give 1. The number is in
    // the printed summary.
    EXPECT_EQ(client::runContentCheck(dir_, failing), 1);
    // Pins the printed form, which is file, then location, then reason, separated by colons. Here
    // the object is called Loading just like its scene, so the word appears in the path and again
    // as the location.
    EXPECT_THAT(failing.str(), HasSubstr(sceneFile("Loading").string() +
                                         ": Loading: LoadingScript.sceneToLoad names 'Nowhere'"));
    EXPECT_THAT(failing.str(), HasSubstr(sceneFile("MainMenu").string() +
                                         ": MainCanvas/Play: MainMenu has no operation 'Play'"));
    EXPECT_THAT(failing.str(), HasSubstr(": 2 problem(s)"));
}

// The executable's option: status 0 on the fixture, 1 once a scene is broken.
TEST_F(ContentCheck, ExecutableOptionGivesTheStatus) {
    // The same command is run before and after the edit, so a change of status can come only from
    // the edited scene. The assets option points the game at the temporary copy.
    const auto run = [&] {
        return testsupport::runGame({"--check-content", "--assets", dir_.path().string()});
    };
    const testsupport::GameRun fixture = run();
    EXPECT_EQ(fixture.status, 0) << fixture.out << fixture.err;
    // Removes one key and leaves the other three garage lists with two entries each.
    edit("Inapp", R"("PlayerKey": ["Bus0Owned", "Bus1Owned"])", R"("PlayerKey": ["Bus0Owned"])");
    const testsupport::GameRun broken = run();
    EXPECT_EQ(broken.status, 1);
    // The counts follow the order Player, CameraPoint, PlayerKey, PlayerPrice, so the shortened
    // key list shows up as the third number. Both output streams are searched, so the test does
    // not depend on which one the problems are printed to.
    EXPECT_THAT(broken.out + broken.err, HasSubstr("and have 2, 2, 1 and 2"));
}

}  // namespace
