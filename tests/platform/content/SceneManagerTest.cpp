// Scene loads: when they take effect, what survives them, and loads spread over frames.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SceneActors.h"
#include "support/RowName.h"

namespace contenttest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// Boot: a persistent Music (Keeper "music"), Splash (with Logo) and Late (Actors).
class LoadTest : public SceneTest {
protected:
    // Loads Boot between frames and runs one frame, so the started hooks are over. Clearing the
    // trace last means a test sees only the entries it causes itself.
    void boot() {
        ASSERT_TRUE(scenes.loadNow("Boot"));
        frames(1);
        trace().clear();
    }
    // Keeps the order of the world's roots, so an ElementsAre on the result checks order as well
    // as presence: a surviving Music comes before the roots of the new scene.
    std::vector<std::string> rootNames() const {
        std::vector<std::string> out;
        for (const auto& r : w.roots()) out.push_back(r->name);
        return out;
    }
};

// Asks for a load in the middle of a step and carries on with the step.
engine::Sequence requestThenGoOn(std::string scene) {
    // Hands control back first, so that the request comes from the next frame's sequence pass and
    // not from the call to startSequence.
    co_await engine::nextFrame();
    engine::scenes().loadScene(scene);
    trace().push_back("the step goes on after the request");
    // Splash owns this sequence and is destroyed at the end of the frame, so the sequence must end
    // here with it. The line below would add a trace entry that the test's exact lists don't hold.
    co_await engine::nextFrame();
    trace().push_back("resumed after the load");
}

TEST_F(LoadTest, ALoadRequestedMidStepTakesEffectAtTheEndOfTheFrame) {
    boot();
    actorAt("Splash").startSequence(requestThenGoOn("Menu"), "Request");
    actions()["late.update"] = [&](Actor&) {
        trace().push_back(scenes.activeScene() +
                          (w.findPath("Splash") ? " with Splash" : " without Splash"));
    };
    frames(1);  // the sequence asks for the load in this frame's sequence pass
    // ElementsAre wants the whole trace in this order. Created hooks run inside the load, while
    // "menu.started" is absent because starting waits for the next frame.
    EXPECT_THAT(
        trace(),
        ElementsAre("splash.update", "logo.update", "late.update", "Boot with Splash",
                    "the step goes on after the request",
                    // end of the frame: the old scene goes, in one batch, then the new one comes
                    "splash.destroyed", "logo.destroyed", "late.destroyed", "music-copy.created",
                    "menu.created"));
    EXPECT_EQ(scenes.activeScene(), "Menu");
    EXPECT_FALSE(w.findPath("Splash"));
    EXPECT_TRUE(w.findPath("MenuRoot"));

    trace().clear();
    // The first frame starts and updates Menu, then drops the second Music at its end. The second
    // frame shows that only Menu's updates go on.
    frames(2);
    EXPECT_THAT(trace(),
                ElementsAre("menu.started", "menu.update", "music-copy.destroyed", "menu.update"));
}

TEST_F(LoadTest, TheLastRequestOfAFrameWins) {
    boot();
    // Splash updates before Late, so Menu is asked for first and the misspelt name second, within
    // one frame.
    actions()["splash.update"] = [&](Actor&) { scenes.loadScene("Menu"); };
    actions()["late.update"] = [&](Actor&) { scenes.loadScene("LevelSlector"); };
    frames(1);
    EXPECT_EQ(scenes.activeScene(), "LevelSelector");
    EXPECT_THAT(rootNames(), ElementsAre("Music", "Selector"));
    // With no "menu.created" or "music-copy.created" here, the replaced request is shown to have
    // built nothing, not merely to have been switched away from.
    EXPECT_THAT(traced(".created"), ElementsAre("selector.created"));
}

TEST(SceneNames, TheMisspeltLevelSelectorIsServedByTheLevelSelector) {
    const struct {
        const char* asked;
        const char* served;
    } rows[] = {
        {"LevelSlector", "LevelSelector"}, {"LevelSelector", "LevelSelector"}, {"Menu", "Menu"}};
    // Aliases are static, so one added before the manager exists still applies to it. A name
    // without an alias, such as "Menu", comes back unchanged.
    engine::SceneManager::addAlias("LevelSlector", "LevelSelector");
    engine::SceneManager manager("scenes");
    for (const auto& row : rows) {
        EXPECT_EQ(engine::SceneManager::resolveAlias(row.asked), row.served) << row.asked;
        EXPECT_EQ(manager.fileOf(row.asked),
                  std::filesystem::path("scenes") / (std::string(row.served) + ".json"));
    }
}

TEST_F(LoadTest, AnImmediateLoadOfTheAliasBuildsTheLevelSelector) {
    boot();
    ASSERT_TRUE(scenes.loadNow("LevelSlector"));
    // The active scene goes by the name that was served, not the one asked for, so code comparing
    // scene names needs to know only the correct spelling.
    EXPECT_EQ(scenes.activeScene(), "LevelSelector");
    EXPECT_TRUE(w.findPath("Selector"));
}

TEST_F(LoadTest, PersistentObjectsSurviveLoadsAndASecondCopyRemovesItself) {
    boot();
    engine::Ref<engine::SceneObject> music = w.findPath("Music");
    ASSERT_TRUE(music);
    EXPECT_TRUE(music->persistent());
    // This reference is used again after the load, which is valid only because Music and its
    // Keeper are the same objects throughout.
    Keeper& keeper = music->component<Keeper>();
    const int updates = keeper.updates;

    scenes.loadScene("Menu");
    frames(1);
    EXPECT_EQ(w.findPath("Music"), music);  // the copy is on its way out
    EXPECT_THAT(trace(), Contains("music-copy.created"));
    // The copy removes itself but stays until the end of its first frame, so a second frame is
    // needed before the root list holds a single Music.
    frames(1);
    EXPECT_THAT(rootNames(), ElementsAre("Music", "MenuRoot"));
    EXPECT_THAT(traced(".destroyed"), ElementsAre("splash.destroyed", "logo.destroyed",
                                                  "late.destroyed", "music-copy.destroyed"));
    // The copy must neither take over the instance when it is created nor clear it when it is
    // destroyed.
    EXPECT_EQ(Keeper::instance(), music->getComponent<Keeper>());
    // One update falls in the frame that ends with the switch and one in the frame after it: a
    // count of 1 before must be 3 now.
    EXPECT_EQ(keeper.updates, updates + 2);  // it ran on through the load

    ASSERT_TRUE(scenes.loadNow("LevelSelector"));
    // No frame runs between loadNow and this check, so an immediate load has to remove the old
    // roots and add the new ones before it returns.
    EXPECT_THAT(rootNames(), ElementsAre("Music", "Selector"));
    EXPECT_EQ(w.findPath("Music"), music);
    EXPECT_THAT(trace(), Not(Contains("music.destroyed")));
}

struct Seen {
    std::int64_t frame;
    float progress;
    bool isDone;
    bool splashThere;
    // The default comparison is exact for progress too, so the expected values are written as
    // floats (0.3f) to equal the stored ones.
    friend bool operator==(const Seen&, const Seen&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Seen& s) {
        return os << "{frame " << s.frame << ", " << s.progress << (s.isDone ? ", done" : "")
                  << (s.splashThere ? ", Splash there}" : "}");
    }
};

// The list lives as long as the process, so a test that uses it has to clear it first.
std::vector<Seen>& seen() {
    static std::vector<Seen> s;
    return s;
}

// What a loading screen does: look at the load once a frame until it is done.
engine::Sequence pollLoad(std::shared_ptr<const engine::AsyncLoad> load) {
    for (;;) {
        engine::World& w = engine::world();
        // Recorded before the isDone check, so the frame on which the load finishes is in the list
        // as well. The load is taken by value, which keeps it alive while the sequence is
        // suspended.
        seen().push_back({w.time().frame, load->progress, load->isDone,
                          static_cast<bool>(w.findPath("Splash"))});
        if (load->isDone) co_return;
        co_await engine::nextFrame();
    }
}

TEST_F(LoadTest, AnAsyncLoadReportsProgressOverFramesAndSwitchesAtTheEndOfTheDoneFrame) {
    boot();
    seen().clear();
    std::shared_ptr<const engine::AsyncLoad> load;
    actions()["splash.update"] = [&](Actor& splash) {
        // Splash updates every frame until the switch. Without this guard each update would make a
        // new request, replacing the one before, and no load would finish.
        if (load) return;
        load = scenes.loadSceneAsync("Menu");
        splash.startSequence(pollLoad(load), "Poll");
    };
    // The request is made by the next frame's update, hence one more than the current number.
    const std::int64_t f = w.time().frame + 1;  // the frame of the request
    std::vector<std::string> sceneAfter;
    for (int i = 0; i < 6; ++i) {
        frames(1);
        sceneAfter.push_back(scenes.activeScene());
    }
    // Requested in frame f, the load is done in f + 4. Splash is still found on that frame,
    // because the switch waits for its end; the fifth entry of sceneAfter, taken after the frame,
    // is already "Menu".
    EXPECT_THAT(seen(), ElementsAre(Seen{f, 0, false, true}, Seen{f + 1, 0.3f, false, true},
                                    Seen{f + 2, 0.6f, false, true}, Seen{f + 3, 0.9f, false, true},
                                    Seen{f + 4, 1, true, true}));
    EXPECT_THAT(sceneAfter, ElementsAre("Boot", "Boot", "Boot", "Boot", "Menu", "Menu"));
    EXPECT_TRUE(load->isDone);
    EXPECT_FALSE(load->failed);
    EXPECT_THAT(traced(".created"), ElementsAre("music-copy.created", "menu.created"));
}

struct Replacement {
    const char* name;
    // Counted from a request made between frames. After 4 the load is one frame short of done, so
    // the later request just beats the switch.
    int framesBefore;  // frames the background load has run
    bool immediate;    // loadNow rather than loadScene
    friend std::ostream& operator<<(std::ostream& os, const Replacement& row) {
        return os << row.name;
    }
};

class ReplacedAsyncLoadTest : public LoadTest, public ::testing::WithParamInterface<Replacement> {};

TEST_P(ReplacedAsyncLoadTest, NeverSwitches) {
    const Replacement& r = GetParam();
    boot();
    auto load = scenes.loadSceneAsync("Menu");
    frames(r.framesBefore);
    if (r.immediate) {
        ASSERT_TRUE(scenes.loadNow("LevelSelector"));
    } else {
        scenes.loadScene("LevelSelector");
    }
    // Six frames are more than a background load needs, so Menu would have appeared by now had its
    // load survived. A replaced load ends as failed, and isDone stays false.
    frames(6);
    EXPECT_TRUE(load->failed);
    EXPECT_FALSE(load->isDone);
    EXPECT_EQ(scenes.activeScene(), "LevelSelector");
    EXPECT_THAT(traced(".created"), ElementsAre("selector.created"));
    EXPECT_TRUE(engine::log().contains("scene 'Menu': load request replaced"));
}

INSTANTIATE_TEST_SUITE_P(ByALaterRequest, ReplacedAsyncLoadTest,
                         ::testing::Values(Replacement{"InTheSameFrame", 0, false},
                                           Replacement{"WhileReading", 1, false},
                                           Replacement{"OnTheDoneFrame", 4, false},
                                           Replacement{"ByAnImmediateLoad", 2, true}),
                         testsupport::RowName());

TEST_F(LoadTest, AnAsyncLoadRequestedAfterALoadInTheSameFrameWins) {
    boot();
    scenes.loadScene("LevelSelector");
    auto load = scenes.loadSceneAsync("Menu");
    // A plain load would take effect at the end of this frame, so finding Boot still active shows
    // that the later request dropped it. The load needs five frames in all: this one and the four
    // below.
    frames(1);
    EXPECT_EQ(scenes.activeScene(), "Boot");
    frames(4);
    EXPECT_TRUE(load->isDone);
    EXPECT_EQ(scenes.activeScene(), "Menu");
    EXPECT_THAT(traced(".created"), ElementsAre("music-copy.created", "menu.created"));
}

struct FailedLoad {
    const char* name;
    const char* scene;
    bool async;
    const char* error;  // after "<file>: "
    friend std::ostream& operator<<(std::ostream& os, const FailedLoad& row) {
        return os << row.name;
    }
};

class FailedLoadTest : public LoadTest, public ::testing::WithParamInterface<FailedLoad> {};

TEST_P(FailedLoadTest, LogsTheErrorsAndKeepsTheCurrentScene) {
    const FailedLoad& f = GetParam();
    boot();
    // Stays null for the plain rows, which have no load object to check at the end.
    std::shared_ptr<const engine::AsyncLoad> load;
    if (f.async) {
        load = scenes.loadSceneAsync(f.scene);
    } else {
        scenes.loadScene(f.scene);
    }
    // One frame would do for a plain request; the background rows need the rest to reach their
    // failure.
    frames(6);
    EXPECT_TRUE(engine::log().contains(scenes.fileOf(f.scene).string() + ": " + f.error));
    EXPECT_TRUE(engine::log().contains("scene '" + std::string(f.scene) +
                                       "' not loaded (1 error); 'Boot' stays"));
    EXPECT_EQ(scenes.activeScene(), "Boot");
    EXPECT_THAT(rootNames(), ElementsAre("Music", "Splash", "Late"));
    EXPECT_THAT(traced(".destroyed"), IsEmpty());
    EXPECT_THAT(traced(".created"), IsEmpty());
    if (load) {
        EXPECT_TRUE(load->failed);
        EXPECT_FALSE(load->isDone);
    }
}

INSTANTIATE_TEST_SUITE_P(
    MissingOrInvalid, FailedLoadTest,
    ::testing::Values(FailedLoad{"MissingFile", "Nowhere", false, "no scene file there"},
                      FailedLoad{"MissingFileInTheBackground", "Nowhere", true,
                                 "no scene file there"},
                      FailedLoad{"InvalidFile", "Broken", false,
                                 "/objects/0/components/0/type: unknown component type 'Actr'"},
                      FailedLoad{"InvalidFileInTheBackground", "Broken", true,
                                 "/objects/0/components/0/type: unknown component type 'Actr'"}),
    testsupport::RowName());

// An immediate load from inside the frame would free the objects that the running pass or hook is
// still using: it is refused with an error, and a load already requested still happens.
struct ImmediateLoad {
    const char* name;
    const char* hook;  // the trace entry whose action tries loadNow
    bool inSequence;   // from a step of a sequence that the hook starts, a frame later
    bool requestMenu;  // a load of Menu is pending (or under way) when loadNow is tried
    friend std::ostream& operator<<(std::ostream& os, const ImmediateLoad& row) {
        return os << row.name;
    }
};

class ImmediateLoadTest : public LoadTest, public ::testing::WithParamInterface<ImmediateLoad> {};

// The function is taken by value so that the suspended sequence owns it. What it captures by
// reference must still outlive the sequence.
engine::Sequence afterAFrame(std::function<void()> fn) {
    co_await engine::nextFrame();
    fn();
}

TEST_P(ImmediateLoadTest, DuringAFrameIsRefusedAndChangesNothing) {
    const ImmediateLoad& row = GetParam();
    // Not boot(), which would run a frame: Splash's started hook has to be still ahead for the
    // rows that act on it.
    ASSERT_TRUE(scenes.loadNow("Boot"));
    int tries = 0;
    // Starts as true so that the check below fails if loadNow was not tried at all.
    bool loaded = true;
    auto attempt = [&] {
        if (tries++ == 0) loaded = scenes.loadNow("LevelSelector");
    };
    actions()[row.hook] = [&](Actor& a) {
        if (row.inSequence && tries == 0) {
            a.startSequence(afterAFrame(attempt), "Attempt");
        } else {
            attempt();
        }
    };
    // Pending from before the first frame, the load runs at its end, which is when the destroyed
    // and created hooks of two rows fire. The sequence row asks for no Menu, since that would
    // destroy Splash, and the sequence with it.
    if (row.requestMenu) scenes.loadScene("Menu");
    frames(3);

    EXPECT_EQ(tries, 1);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(engine::log().errorCount(), 1);
    EXPECT_TRUE(engine::log().contains("loadNow of scene 'LevelSelector': refused"));
    EXPECT_EQ(scenes.activeScene(), row.requestMenu ? "Menu" : "Boot");
    EXPECT_THAT(traced("selector.created"), IsEmpty());
    // Apart from updates, which repeat by nature, each hook may run once only. A second entry
    // would mean that the refused call had restarted or repeated part of a load.
    std::map<std::string, int> calls;
    for (const std::string& entry : trace())
        if (!entry.ends_with(".update")) ++calls[entry];
    for (const auto& [entry, n] : calls) EXPECT_EQ(n, 1) << entry;
}

INSTANTIATE_TEST_SUITE_P(
    FromEachPart, ImmediateLoadTest,
    ::testing::Values(ImmediateLoad{"TheStartPass", "splash.started", false, true},
                      ImmediateLoad{"TheUpdatePass", "splash.update", false, true},
                      ImmediateLoad{"ASequenceStep", "splash.started", true, false},
                      ImmediateLoad{"ADestroyedHookOfTheOldScene", "splash.destroyed", false, true},
                      ImmediateLoad{"ACreatedHookOfTheNewScene", "menu.created", false, true}),
    testsupport::RowName());

TEST(SceneService, ScenesIsTheCurrentWorldsManager) {
    engine::World w;
    // Without the service the call throws; it does not create a manager on demand. Comparing
    // addresses afterwards shows that it returns the world's own manager.
    EXPECT_THROW(engine::scenes(), std::logic_error);
    auto& manager = w.addService<engine::SceneManager>(fixtureScenes());
    EXPECT_EQ(&engine::scenes(), &manager);
}

}  // namespace
}  // namespace contenttest
