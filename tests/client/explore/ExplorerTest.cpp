// The explorer on small scenes of its own (assets/scenes beside this file): it finds a dead end
// and a fault, prints steps that replay to the same state, never presses what a click cannot
// reach, and makes the same run from the same seed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "client/driver/Explorer.h"
#include "client/driver/Game.h"
#include "client/driver/Script.h"
#include "platform/core/Engine.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// Hides an object, or swaps which of two is shown.
class Switch : public engine::Component {
public:
    engine::Ref<engine::SceneObject> a, b;

    void Hide(engine::Ref<engine::SceneObject> o) { o->setActive(false); }
    void Swap() {
        // Read before either object is changed, because the next line alters this very flag. With
        // a shown, a goes off and b comes on. The earlier state of b is not looked at, so after a
        // call exactly one of two distinct objects has its own flag set.
        const bool aShown = a->activeSelf();
        a->setActive(!aShown);
        b->setActive(aShown);
    }

    static void reflect(engine::TypeBuilder<Switch>& t) {
        t.field("a", &Switch::a)
            .field("b", &Switch::b)
            .op("Hide", &Switch::Hide)
            .op("Swap", &Switch::Swap);
    }
};

class ExplorerTest : public ::testing::Test {
protected:
    // The log is shared by the whole process, so it is emptied to keep an earlier test's messages
    // out of this one, and the destructor turns its echo back on for later tests.
    ExplorerTest() {
        engine::log().setEcho(false);
        engine::log().clear();
    }
    ~ExplorerTest() override { engine::log().setEcho(true); }

    // A game on one of the test scenes, with the test's component type known.
    std::unique_ptr<client::Game> start(const char* scene) {
        auto game = std::make_unique<client::Game>(
            client::GameSettings{fs::path(SCHOOLBUS_TEST_DATA) / "assets", dataDir_});
        // Some tests start several games in one process and the registry may already hold the
        // type, hence the lookup first. It is added before the scene is loaded, so that the scene
        // can name it.
        if (!engine::registry().find("Switch")) engine::registry().add<Switch>("Switch");
        // Throwing ends the test with the scene's name, and callers can use the returned game
        // without checking it.
        if (!game->start(scene)) throw std::runtime_error(std::string("cannot load ") + scene);
        return game;
    }

    // The replay script of a report: the lines after its "# replay:" line.
    static std::string replayOf(const std::string& report) {
        // From "# replay:" followed by "click UI/Bad" on the next line, this returns the click
        // line onwards. A report without the marker gives an empty script, which the HasSubstr
        // checks then catch.
        const std::size_t at = report.find("# replay:");
        return at == std::string::npos ? "" : report.substr(report.find('\n', at) + 1);
    }

    // Games are locals of the test bodies, so they are gone before this folder is. Games started
    // within one test share it.
    const testsupport::TempDir dataDir_{"explore"};
};

TEST_F(ExplorerTest, FindsADeadEndAndItsStepsReplayToIt) {
    std::ostringstream report;
    {
        // The inner block ends the explored game before the replay starts a new one.
        auto game = start("DeadEnd");
        client::Explorer explorer(*game, 7, client::Explorer::kAdFill);
        EXPECT_EQ(explorer.run(600, report), client::kExitCheckFailed);
    }
    EXPECT_THAT(report.str(), HasSubstr("explore 7: dead end"));
    const std::string script = replayOf(report.str());
    EXPECT_THAT(script, HasSubstr("click UI/Panel/Door"));

    auto game = start("DeadEnd");
    std::ostringstream out, err;
    // The added last line checks the state reached, as the steps could all run without error and
    // still leave the panel open.
    std::istringstream in(script + "assert-active UI/Panel false\n");
    EXPECT_EQ(client::ScriptRunner(*game, out, err).run(in), client::kExitOk) << err.str();
}

TEST_F(ExplorerTest, FindsControlsShownOverAFrozenBusThoughPausesComeBetween) {
    auto game = start("Frozen");
    std::ostringstream report;
    client::Explorer explorer(*game, 2, client::Explorer::kAdFill);
    EXPECT_EQ(explorer.run(600, report), client::kExitCheckFailed);
    EXPECT_THAT(report.str(), HasSubstr("the driving controls were shown over a frozen bus"));
    // Shows that the run did pause and resume. It looks for the step anywhere in the list, not at
    // a given place.
    EXPECT_THAT(explorer.steps(), Contains("click Hud/PausePanel/Resume"));
}

TEST_F(ExplorerTest, FailsOnAFaultInTheLog) {
    auto game = start("Broken");
    std::ostringstream report;
    EXPECT_EQ(client::Explorer(*game, 3, client::Explorer::kAdFill).run(600, report),
              client::kExitCheckFailed);
    EXPECT_THAT(report.str(), HasSubstr("fault in the log:"));
    // The report has to carry the log's own message, not merely say that there was a fault.
    EXPECT_THAT(report.str(), HasSubstr("no component type named 'Nothing'"));
    EXPECT_THAT(replayOf(report.str()), HasSubstr("click UI/Bad"));
}

TEST_F(ExplorerTest, PressesOnlyWhatAClickReachesAndPassesWithoutADeadEnd) {
    auto game = start("Rooms");
    std::ostringstream report;
    client::Explorer explorer(*game, 11, client::Explorer::kAdFill);
    EXPECT_EQ(explorer.run(300, report), client::kExitOk) << report.str();
    EXPECT_THAT(explorer.steps(), Contains("click UI/RoomA/ToB"));
    EXPECT_THAT(explorer.steps(), Contains("click UI/RoomB/ToA"));
    // This alone would also pass if nothing were pressed; the two clicks required above rule that
    // out.
    EXPECT_THAT(explorer.steps(), Not(Contains("click UI/Hidden")));
}

TEST_F(ExplorerTest, TheSameSeedMakesTheSameRun) {
    auto stepsOf = [&](std::uint64_t seed) {
        auto game = start("Rooms");
        std::ostringstream report;
        client::Explorer explorer(*game, seed, client::Explorer::kAdFill);
        explorer.run(120, report);
        // The lambda returns a copy, so the steps outlive the explorer and the game, and each call
        // starts afresh with only the seed differing.
        return explorer.steps();
    };
    const auto first = stepsOf(5);
    EXPECT_EQ(stepsOf(5), first);
    // Guards against a seed that is ignored. It holds for this pair; two other seeds could happen
    // to give equal runs.
    EXPECT_NE(stepsOf(6), first);
}

}  // namespace
