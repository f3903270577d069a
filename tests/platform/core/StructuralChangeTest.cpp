// Changes to the hierarchy and to the running sequences made from inside each part of the frame:
// every hook runs once, every object is freed once, and immediate changes are refused.
//
//   Stage           the objects every row starts from
//   Pass            where in the frame a row's change runs (kPasses, Changes::arrange)
//   Changes         the table: every change from every pass, plus a resumed step that fails

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <utility>

#include "Probe.h"
#include "platform/core/detail/WorldBuild.h"
#include "support/RowName.h"

namespace {

using namespace engine;
using enginetest::Probe;
using enginetest::trace;

// Parent with Child, Other, an inactive Sleeper, Doomed (whose destroyed hook can run a change)
// and Driver, whose hooks run the change.
struct Stage {
    std::map<std::string, Ref<SceneObject>> objects;  // by probe label
    Probe* driver = nullptr;

    Ref<SceneObject> operator[](const std::string& label) const { return objects.at(label); }
};

enum class Pass { Start, Physics, Update, Scheduled, Sequence, Late, Destroyed };

// Each pass with the ending of the names of its rows.
constexpr std::pair<Pass, const char*> kPasses[] = {
    {Pass::Start, "FromTheStartPass"},       {Pass::Physics, "FromPhysics"},
    {Pass::Update, "FromTheUpdatePass"},     {Pass::Scheduled, "FromAScheduledCall"},
    {Pass::Sequence, "FromASequenceStep"},   {Pass::Late, "FromTheLatePass"},
    {Pass::Destroyed, "FromADestroyedHook"},
};

// Physics stands in: runs `call` in every fixed step.
struct FixedStepCall : Service {
    std::function<void()> call;
    void fixedStep(float) override { call(); }
};

// Starts enough sequences to make the list of running ones grow (and move), then fails.
constexpr int kStarted = 64;
void startManyThenFail(Probe& p) {
    for (int i = 0; i < kStarted; ++i) p.startSequence("Count");
    throw std::runtime_error("failed after starting sequences");
}
Sequence burst(Probe& p) {
    startManyThenFail(p);
    co_return;
}

struct Change {
    const char* name;
    std::function<void(World&, Stage&)> run;
    std::vector<std::string> gone;   // labels of the objects destroyed by the end
    std::vector<std::string> hooks;  // further hook calls that must happen, once each
    std::string logged;              // the one error line's text, or none when empty
};

struct Row {
    std::string name;
    Pass pass;
    Change change;
    friend std::ostream& operator<<(std::ostream& os, const Row& row) { return os << row.name; }
};

std::vector<Row> rows() {
    const Change changes[] = {
        {"ChildThenParent",
         [](World&, Stage& s) {
             destroy(s["child"]);
             destroy(s["parent"]);
         },
         {"parent", "child"},
         {},
         ""},
        {"ParentThenChild",
         [](World&, Stage& s) {
             destroy(s["parent"]);
             destroy(s["child"]);
         },
         {"parent", "child"},
         {},
         ""},
        {"TheSameObjectTwice",
         [](World&, Stage& s) {
             destroy(s["other"]);
             destroy(s["other"]);
         },
         {"other"},
         {},
         ""},
        {"AQueuedObjectMovedUnderAnother",
         [](World&, Stage& s) {
             destroy(s["other"]);
             destroy(s["parent"]);
             s["other"]->setParent(s["parent"]);
         },
         {"parent", "child", "other"},
         {},
         ""},
        {"AChildMovedOutOfADestroyedParent",
         [](World&, Stage& s) {
             destroy(s["parent"]);
             s["child"]->setParent({});
         },
         {"parent", "child"},
         {},
         ""},
        {"ASequenceThatStartsOthersThenFails",
         [](World&, Stage& s) { s.driver->startSequence(burst(*s.driver), "Burst"); },
         {},
         {},
         "Probe on 'Driver': sequence Burst: failed after starting sequences"},
        {"Activation",
         [](World&, Stage& s) { s["sleeper"]->setActive(true); },
         {},
         {"sleeper.created", "sleeper.started"},
         ""},
        {"DestroyNow",
         [](World& w, Stage& s) { engine::detail::destroyNow(w, s["parent"]); },
         {},
         {},
         "destroyNow of 'Parent': refused during a frame or a hook"},
    };
    std::vector<Row> out;
    for (const Change& c : changes)
        for (const auto& [pass, ending] : kPasses)
            out.push_back({std::string(c.name) + ending, pass, c});
    // The step resumed by the sequence pass fails itself, after starting others.
    out.push_back({"AResumedStepThatStartsOthersThenFails",
                   Pass::Sequence,
                   {"",
                    [](World&, Stage& s) { startManyThenFail(*s.driver); },
                    {},
                    {},
                    "Probe on 'Driver': sequence Script: failed after starting sequences"}});
    return out;
}

std::string logText() {
    std::string out;
    for (const LogLine& line : log().lines()) out += line.text + "\n";
    return out;
}

class Changes : public enginetest::WorldTest, public ::testing::WithParamInterface<Row> {
protected:
    Stage stage() {
        Stage s;
        engine::detail::BuildScope build(w);  // created() once the labels are set
        auto add = [&](const std::string& name, const std::string& label,
                       Ref<SceneObject> parent = {}) {
            s.objects[label] = make(name, parent);
            return &probe(s.objects[label], label);
        };
        add("Parent", "parent");
        add("Child", "child", s["parent"]);
        add("Other", "other");
        add("Sleeper", "sleeper");
        s["sleeper"]->setActive(false);
        add("Doomed", "doomed");
        s.driver = add("Driver", "driver");
        return s;
    }

    // Makes `fire` run in `pass` of the first frame that has one.
    void arrange(Pass pass, Stage& s, const std::function<void()>& fire) {
        Probe& d = *s.driver;
        switch (pass) {
            case Pass::Start:
                d.onStarted = [fire](Probe&) { fire(); };
                break;
            case Pass::Physics:
                w.addService<FixedStepCall>().call = fire;
                break;
            case Pass::Update:
                d.onUpdate = [fire](Probe&) { fire(); };
                break;
            case Pass::Scheduled:
                d.onStarted = [](Probe& self) { world().invoke(self.self(), "Bump", 0); };
                d.onBump = [fire](Probe&) { fire(); };
                break;
            case Pass::Sequence:
                d.script = [fire](Probe&) -> Sequence {
                    co_await nextFrame();
                    fire();
                };
                d.onStarted = [](Probe& self) { self.startSequence("Script"); };
                break;
            case Pass::Late:
                d.onLateUpdate = [fire](Probe&) { fire(); };
                break;
            case Pass::Destroyed:
                d.onStarted = [doomed = s["doomed"]](Probe&) { destroy(doomed); };
                s["doomed"]->getComponent<Probe>()->onDestroyed = [fire](Probe&) { fire(); };
                break;
        }
    }
};

TEST_P(Changes, RunEachHookOnceAndFreeEachObjectOnce) {
    const Row& row = GetParam();
    Stage s = stage();
    bool done = false;
    arrange(row.pass, s, [&] {
        if (std::exchange(done, true)) return;
        row.change.run(w, s);
    });
    const std::size_t before = w.objectCount();
    for (int i = 0; i < 3; ++i) w.frame(World::kFixedStep);  // one fixed step a frame
    ASSERT_TRUE(done);

    std::set<std::string> gone(row.change.gone.begin(), row.change.gone.end());
    if (row.pass == Pass::Destroyed) gone.insert("doomed");
    for (const auto& [label, object] : s.objects) {
        SCOPED_TRACE(label);
        EXPECT_EQ(static_cast<bool>(object), !gone.contains(label));
        EXPECT_EQ(traced(label + ".destroyed").size(), gone.contains(label) ? 1u : 0u);
    }
    EXPECT_EQ(w.objectCount(), before - gone.size());
    for (const std::string& hook : row.change.hooks) EXPECT_EQ(traced(hook).size(), 1u) << hook;
    std::map<std::string, int> calls;
    for (const std::string& entry : trace())
        if (!entry.ends_with(".update") && !entry.ends_with(".Bump")) ++calls[entry];
    for (const auto& [entry, n] : calls) EXPECT_EQ(n, 1) << entry;

    if (row.change.logged.empty()) {
        EXPECT_EQ(log().errorCount(), 0) << logText();
    } else {
        EXPECT_EQ(log().errorCount(), 1) << logText();
        EXPECT_TRUE(log().contains(row.change.logged)) << logText();
    }
}

INSTANTIATE_TEST_SUITE_P(DuringAFrame, Changes, ::testing::ValuesIn(rows()),
                         testsupport::RowName());

}  // namespace
