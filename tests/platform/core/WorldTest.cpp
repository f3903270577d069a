// The frame order, start order, timed sequences, scheduled calls, destruction and handles.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "Probe.h"
#include "platform/core/detail/WorldBuild.h"

using namespace engine;
using enginetest::Probe;
using enginetest::trace;

namespace {

// Adds nothing to WorldTest. The tests here compare the shared trace, where a probe's hooks leave
// entries such as "a.started" under the probe's label.
class FrameOrder : public enginetest::WorldTest {};

// Each pass covers the whole scene before the next begins: four created, four started, four
// update. A started hook can therefore count on every component built with it having been created.
TEST_F(FrameOrder, ComponentsStartInSceneOrderBeforeTheirFirstUpdate) {
    {
        // Holds the created hooks back until the scope closes, so the objects appear to the hooks
        // as one finished scene. Frames must run after the closing brace.
        engine::detail::BuildScope build(w);
        auto root = make("Root");
        probe(root, "a");
        probe(root, "b");
        auto child = make("Child", root);
        probe(child, "c");
        probe(make("Second"), "d");
    }
    frames(1);
    EXPECT_EQ(traced(),
              (std::vector<std::string>{"a.created", "b.created", "c.created", "d.created",
                                        "a.started", "b.started", "c.started", "d.started",
                                        "a.update", "b.update", "c.update", "d.update"}));
}

// Activation has two effects at different times. The created hook runs inside setActive, hence
// "level.created" straight after "controller.started", while the started hook joins the end of the
// pass under way, behind the spawner.
TEST_F(FrameOrder, ActivatedDuringTheStartPassStartsInThatPassAfterThoseWaiting) {
    Ref<SceneObject> level;
    {
        engine::detail::BuildScope build(w);
        auto gm = make("GameManager");
        // Captures by reference because level is still empty here. It is filled in below and read
        // only once the first frame runs.
        probe(gm, "controller").onStarted = [&](Probe&) { level->setActive(true); };
        probe(gm, "spawner");
        level = make("Level");
        probe(level, "level");
        // Turned off before the scope closes, so its created hook does not run with the other two
        // but waits for the activation.
        level->setActive(false);
    }
    frames(1);
    EXPECT_EQ(traced(), (std::vector<std::string>{
                            "controller.created", "spawner.created", "controller.started",
                            "level.created", "spawner.started", "level.started",
                            "controller.update", "spawner.update", "level.update"}));
}

// A stand-in for physics: activates an object from the fixed step of a chosen frame.
struct ActivateInFixedStep : Service {
    Ref<SceneObject> target;
    void fixedStep(float) override {
        // Frames count from 1, so this acts in the very first frame, after its start pass. The
        // check on target skips an empty or dead handle.
        if (target && world().time().frame == 1) target->setActive(true);
    }
};

// Once the start pass of a frame is over, an activated object has to wait for the next one,
// whichever phase activated it. Each case picks another phase and expects the start one frame
// after the activation.
TEST_F(FrameOrder, ActivatedLaterInTheFrameStartsInTheNextFrame) {
    struct Case {
        const char* name;
        int activatedIn;  // frame
        // Prepares the one thing that will activate the late object. It is called before the first
        // frame, with the case's own world and driver probe.
        std::function<void(World&, Probe&, Ref<SceneObject>)> arrange;
    };
    const Case cases[] = {
        {"physics", 1,
         [](World& game, Probe&, Ref<SceneObject> late) {
             game.addService<ActivateInFixedStep>().target = late;
         }},
        {"update", 1,
         [](World&, Probe& p, Ref<SceneObject> late) {
             p.onUpdate = [late](Probe&) { late->setActive(true); };
         }},
        {"scheduled call", 1,
         [](World&, Probe& p, Ref<SceneObject> late) {
             p.onStarted = [late](Probe& self) {
                 // A delay of 0 still falls in frame 1 but after the start pass, so the late
                 // object starts in frame 2.
                 world().invoke(self.self(), "Show", 0, Value(late));
             };
         }},
        {"sequence", 2,
         [](World&, Probe& p, Ref<SceneObject> late) {
             // The capture lives in the closure and not in the coroutine, so the closure kept in
             // p.script must stay in place until the step after the wait has read it.
             p.script = [late](Probe&) -> Sequence {
                 // The sequence starts in frame 1 and resumes in frame 2, which is why this case
                 // has activatedIn 2 and expects the start in frame 3.
                 co_await nextFrame();
                 late->setActive(true);
             };
             p.onStarted = [](Probe& self) { self.startSequence("Script"); };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A world for each case starts its frame count anew, so frame f of the loop below is also
        // the world's frame f.
        World fresh;
        Ref<SceneObject> late = fresh.createObject("Late");
        // Comes before the probe is added, so that nothing but the case's own activation can lead
        // to its start.
        late->setActive(false);
        late->addComponent<Probe>()->label = "late";
        Probe& driver = fresh.createObject("Driver")->addComponent<Probe>().get();
        c.arrange(fresh, driver, late);
        int startedIn = -1;
        // The latest start expected is in frame 3, so four frames leave one to spare. If the
        // object does not start at all, startedIn stays -1 and the comparison fails.
        for (int f = 1; f <= 4 && startedIn < 0; ++f) {
            // Emptied each time, so that an entry found below belongs to this frame.
            trace().clear();
            // Long enough for a fixed step in the first frame, which the physics case depends on.
            fresh.frame(1.0 / 50);
            for (const std::string& s : trace())
                if (s == "late.started") startedIn = f;
        }
        EXPECT_EQ(startedIn, c.activatedIn + 1);
    }
}

class Sequences : public enginetest::WorldTest {};

// startSequence runs the body up to its first wait before it returns, so "step1" comes before
// "after start". A wait of 0 still suspends: started in frame 1, the second step runs in frame 2.
TEST_F(Sequences, FirstStepRunsInsideTheStartCallAndZeroWaitResumesNextFrame) {
    Probe& p = probe(make("O"), "p");
    p.script = [](Probe& self) -> Sequence {
        trace().push_back("step1");
        co_await seconds(0);
        trace().push_back("step2 frame " + std::to_string(world().time().frame));
        (void)self;
    };
    p.onStarted = [](Probe& self) {
        self.startSequence("Script");
        trace().push_back("after start");
    };
    frames(2);
    EXPECT_EQ(traced("step"), (std::vector<std::string>{"step1", "step2 frame 2"}));
    EXPECT_EQ(traced("after"), (std::vector<std::string>{"after start"}));
    EXPECT_EQ(trace()[2], "step1");  // p.created, p.started, then the first step inside started()
}

// Waits count scaled game time, so frames at scale 0 bring them no nearer to their end.
TEST_F(Sequences, SixtyFramesOfOneSixtiethMakeOneSecondAndTimeScaleZeroHolds) {
    Probe& p = probe(make("O"), "p");
    p.onStarted = [](Probe& self) { self.startSequence("Count"); };
    frames(60);  // started in frame 1, so one second is over in frame 61
    EXPECT_EQ(p.counter, 0);
    frames(1);
    EXPECT_EQ(p.counter, 1);
    w.setTimeScale(0);
    frames(600);
    EXPECT_EQ(p.counter, 1);
    w.setTimeScale(1);
    // The second wait began in frame 61 and gained nothing in the 600 held frames, so it still
    // needs its full 60.
    frames(60);
    EXPECT_EQ(p.counter, 2);
}

// Ending a sequence does not interrupt the step that is running. The step goes on to its next wait
// and is not resumed from there.
TEST_F(Sequences, EndWhenTheObjectIsDestroyedOrDeactivatedButTheStepRunsOn) {
    for (bool destroyIt : {true, false}) {
        SCOPED_TRACE(destroyIt ? "destroyed" : "deactivated");
        trace().clear();
        auto o = make("Zone");
        Probe& p = probe(o, "zone");
        p.script = [destroyIt](Probe& self) -> Sequence {
            co_await seconds(0.5);
            if (destroyIt) {
                // The object lasts until the end of the frame, so the step can still use self
                // after this call.
                destroy(self.objectRef());
            } else {
                self.object().setActive(false);
            }
            trace().push_back("rest of step");
            // The sequence gets no further than this wait, even though a wait of 0 would otherwise
            // end in the next frame.
            co_await seconds(0);
            trace().push_back("never");
        };
        p.onStarted = [](Probe& self) { self.startSequence("Script"); };
        frames(120);
        EXPECT_EQ(traced("rest"), std::vector<std::string>{"rest of step"});
        EXPECT_TRUE(traced("never").empty());
        // Only destruction kills the handle; a deactivated object still answers through it.
        EXPECT_EQ(bool(o), !destroyIt);
        if (!destroyIt) {
            o->setActive(true);  // reactivating does not revive the sequence
            frames(10);
            EXPECT_TRUE(traced("never").empty());
        }
        EXPECT_EQ(w.runningSequences(), 0u);
    }
}

// The enabled flag of a component does not govern its sequences. This differs from deactivating
// the object, which ends them.
TEST_F(Sequences, DisablingTheComponentDoesNotEndThemAndStopByNameDoes) {
    Probe& p = probe(make("O"), "p");
    p.onStarted = [](Probe& self) { self.startSequence("Count"); };
    frames(1);
    p.setEnabled(false);
    frames(60);
    EXPECT_EQ(p.counter, 1);
    p.stopSequence("Count");
    // Two more seconds, enough for the counter to reach 3 if the sequence were still running.
    frames(120);
    EXPECT_EQ(p.counter, 1);
}

// The wait of 0.1 s is over after about six frames, and the rest of the 30 would show a second
// error line if the faulty step were tried again. The counter stays at 2 because the line after
// the fault is not reached.
TEST_F(Sequences, AFaultEndsTheSequenceWithOneLogLineAndEarlierStepsStayDone) {
    Probe& p = probe(make("Zone"), "p");
    p.script = [](Probe& self) -> Sequence {
        self.counter = 1;
        co_await seconds(0.1);
        self.counter = 2;
        self.target->setActive(true);  // empty reference
        self.counter = 3;
    };
    p.onStarted = [](Probe& self) { self.startSequence("Script"); };
    frames(30);
    EXPECT_EQ(p.counter, 2);
    ASSERT_EQ(log().errorCount(), 1);
    // The line names the component's class, its object, the sequence and the cause, in that order.
    EXPECT_NE(log().lines().back().text.find("Probe on 'Zone': sequence Script: empty reference"),
              std::string::npos)
        << log().lines().back().text;
}

// Finishing a sequence runs its remaining steps in this call, in order, each wait taken as over;
// a step that stops the game's time leaves the rest to run in time; one that never ends is cut
// off with one error line.
TEST_F(Sequences, FinishedAtOnceTheyRunTheirStepsInOrderUntilTimeStops) {
    Probe& p = probe(make("O"), "p");
    p.script = [](Probe& self) -> Sequence {
        for (int i = 1; i <= 3; ++i) {
            // Far longer than the two frames run below, so these waits can end only through
            // finishSequence. That all three steps note frame 2 shows they ran within one call.
            co_await seconds(10);
            trace().push_back("step" + std::to_string(i) + " at " +
                              std::to_string(static_cast<int>(world().time().frame)));
        }
        world().setTimeScale(0);  // a panel that waits for the player
        co_await seconds(1);
        trace().push_back("after the panel");
        (void)self;
    };
    p.onStarted = [](Probe& self) { self.startSequence("Script"); };
    frames(2);
    EXPECT_FALSE(p.finishSequence("Count")) << "not running";
    ASSERT_TRUE(p.sequenceRunning("Script"));
    // True means that a running sequence was found and hurried on, not that it reached its end:
    // here it stops at the wait after the time scale became 0.
    EXPECT_TRUE(p.finishSequence("Script"));
    EXPECT_EQ(traced("step"), (std::vector<std::string>{"step1 at 2", "step2 at 2", "step3 at 2"}));
    EXPECT_TRUE(p.sequenceRunning("Script")) << "waits on behind the panel";
    frames(120);
    EXPECT_TRUE(traced("after").empty());
    w.setTimeScale(1);
    // The wait of one second takes 60 frames once time runs again; one more is allowed.
    frames(61);
    EXPECT_EQ(traced("after"), std::vector<std::string>{"after the panel"});
    EXPECT_FALSE(p.sequenceRunning("Script"));

    p.onStarted = nullptr;
    p.script = [](Probe&) -> Sequence {
        while (true) co_await seconds(1);
    };
    p.startSequence("Script");
    EXPECT_TRUE(p.finishSequence("Script"));
    // Being cut off ends the hurrying and not the sequence, which stays among the running ones.
    EXPECT_TRUE(p.sequenceRunning("Script"));
    EXPECT_EQ(log().errorCount(), 1);
}

// Notes `name` after each of `rounds` waits of `wait` seconds.
Sequence noteAfterWaits(std::string name, double wait, int rounds) {
    // The name is taken by value, so the coroutine holds its own copy and a caller's string may go
    // away between rounds.
    for (int i = 0; i < rounds; ++i) {
        co_await seconds(wait);
        trace().push_back(name);
    }
}

// Writes through the pointer only after the wait, so the target must outlive the sequence. A
// target left at its first value means that the wait did not end.
Sequence noteFrameAfter(double wait, std::int64_t* resumedIn) {
    co_await seconds(wait);
    *resumedIn = world().time().frame;
}

// Waits that end in the same frame resume in the order the sequences started, not the order the
// waits end; one that ends leaves the others in that order.
TEST_F(Sequences, DueTogetherTheyResumeInStartOrderAndEndingOneKeepsTheOrder) {
    Probe& p = probe(make("O"), "p");
    p.onStarted = [](Probe& self) {
        for (auto [name, wait, rounds] :
             {std::tuple{"seq.late", 0.25, 3}, std::tuple{"seq.early", 0.05, 1},
              std::tuple{"seq.middle", 0.15, 3}}) {
            // Not a coroutine itself: it hands its values to one as arguments, which are copied
            // into the coroutine. That matters because the next turn of the loop replaces
            // self.script, and captures read after a wait would be gone with the old closure.
            self.script = [name = name, wait = wait, rounds = rounds](Probe&) {
                return noteAfterWaits(name, wait, rounds);
            };
            self.startSequence("Script");
        }
    };
    w.frame(1.0 / 60);  // started
    w.setTimeScale(3);  // 0.3 s a frame: every wait under way ends in the next frame
    // In the first of these frames all three resume, and in each of the other two only the late
    // and middle ones do, which makes the seven entries 3 + 2 + 2. Sorted by the end of the wait,
    // "seq.early" would come first.
    frames(3, 0.1);
    EXPECT_EQ(traced("seq."),
              (std::vector<std::string>{"seq.late", "seq.early", "seq.middle", "seq.late",
                                        "seq.middle", "seq.late", "seq.middle"}));
    EXPECT_EQ(w.runningSequences(), 0u);
}

TEST_F(Sequences, ManyWaitingOnesResumeEachInTheFrameItsWaitEnds) {
    constexpr int kCount = 300;
    // Sized once and not grown later, because the sequences keep pointers to its elements.
    std::vector<std::int64_t> resumedIn(kCount, -1);
    Probe& p = probe(make("O"), "p");
    p.onStarted = [&](Probe& self) {
        for (int i = 0; i < kCount; ++i) {
            std::int64_t* out = &resumedIn[static_cast<std::size_t>(i)];
            self.script = [i, out](Probe&) { return noteFrameAfter(i / 60.0, out); };
            self.startSequence("Script");
        }
    };
    // The longest wait, 299 frames, ends in frame 300, so the last of these 301 frames is spare.
    frames(kCount + 1);
    // Started in frame 1: a wait of i frames' time ends in frame 1 + i, and one of 0 in frame 2.
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(resumedIn[static_cast<std::size_t>(i)], std::max(2, 1 + i)) << "wait " << i;
    EXPECT_EQ(w.runningSequences(), 0u);
}

class ScheduledCalls : public enginetest::WorldTest {};

TEST_F(ScheduledCalls, ZeroDelayRunsAfterTheHookInTheSameFrameInSchedulingOrder) {
    auto o = make("O");
    Probe& a = probe(o, "a");
    Probe& b = probe(make("P"), "b");
    a.onUpdate = [&](Probe& self) {
        // Without this, every later update would schedule three more calls and the final count
        // would not be 2.
        if (w.time().frame != 1) return;
        // Scheduled first but due about 30 frames later, so it must not hold back or overtake the
        // two calls with no delay.
        w.invoke(b.self(), "Bump", 0.5);  // due later
        w.invoke(self.self(), "Bump", 0);
        w.invoke(b.self(), "Bump", 0);
        // Entered before either Bump, which shows that invoke queues even a call with no delay and
        // does not run it inside the hook.
        trace().push_back("hook returns");
    };
    frames(1);
    EXPECT_EQ(traced("a.Bump").size() + traced("b.Bump").size(), 2u);
    std::vector<std::string> order;
    for (const std::string& s : trace())
        if (s == "hook returns" || s.find("Bump") != std::string::npos) order.push_back(s);
    EXPECT_EQ(order, (std::vector<std::string>{"hook returns", "a.Bump", "b.Bump"}));
    frames(30);
    // One call without delay and the one due after half a second.
    EXPECT_EQ(b.counter, 2);
}

TEST_F(ScheduledCalls, CallsDueTogetherRunInSchedulingOrder) {
    Probe& a = probe(make("A"), "a");
    Probe& b = probe(make("B"), "b");
    // At 1/60 s a frame, 0.50 s is 30 frames and 0.49 s is 29.4, so both are run in the 30th.
    // Ordered by due time, a would come first.
    w.invoke(b.self(), "Bump", 0.50);
    w.invoke(a.self(), "Bump", 0.49);  // due in the same frame at 1/60 s a frame
    frames(40);
    std::vector<std::string> order;
    for (const std::string& s : trace())
        if (s.find("Bump") != std::string::npos) order.push_back(s);
    EXPECT_EQ(order, (std::vector<std::string>{"b.Bump", "a.Bump"}));
}

// A scheduled call needs its target to exist, not to be active. When the target is gone the call
// is dropped without an error line.
TEST_F(ScheduledCalls, RunOnInactiveObjectsAndAreDroppedWithTheirTarget) {
    auto hidden = make("Hidden");
    Probe& h = probe(hidden, "h");
    hidden->setActive(false);
    auto doomed = make("Doomed");
    Probe& d = probe(doomed, "d");
    w.invoke(h.self(), "Add", 1.0, Value(5));
    w.invoke(d.self(), "Bump", 1.0);
    frames(1);
    // One frame in, well before the call is due at one second; the 90 frames that follow go past
    // that time.
    destroy(doomed);
    frames(90);
    EXPECT_EQ(h.counter, 5);
    EXPECT_TRUE(traced("d.Bump").empty());
    EXPECT_EQ(log().errorCount(), 0);
}

class Destruction : public enginetest::WorldTest {};

// destroy is a request that is carried out when the frame ends. Until then handles still resolve;
// afterwards those to the object, its child and its component are all dead, and the destroyed hook
// has run once.
TEST_F(Destruction, TakesEffectAtTheEndOfTheFrameAndHandlesDie) {
    auto o = make("Zone");
    auto child = make("Marker", o);
    Probe& p = probe(o, "zone");
    Ref<Probe> handle = p.self<Probe>();
    bool aliveAfterRequest = false;
    p.onUpdate = [&](Probe& self) {
        destroy(self.objectRef());
        aliveAfterRequest = static_cast<bool>(self.objectRef());
    };
    frames(1);
    EXPECT_TRUE(aliveAfterRequest);
    EXPECT_FALSE(o);
    EXPECT_FALSE(child);
    EXPECT_FALSE(handle);
    // Going through a dead handle throws. Inside a hook the engine turns this into a log line, but
    // here the test makes the call itself and sees the exception.
    EXPECT_THROW(handle->Bump(), MissingReference);
    EXPECT_EQ(traced("zone.destroyed").size(), 1u);
}

TEST_F(Destruction, UsingADestroyedHandleEndsTheHookWithOneLineAndEarlierStepsStayDone) {
    auto gone = make("Gone");
    destroy(gone);
    // The handle is dead only after a frame has ended, so this has to come before the update that
    // uses it.
    frames(1);
    Probe& p = probe(make("User"), "user");
    p.target = gone;
    // The exception ends this one call and not the component: the hook runs again in each of the
    // three frames, adding 1 and logging one line each time, while the 100 is not reached.
    p.onUpdate = [](Probe& self) {
        self.counter += 1;
        self.target->setActive(true);
        self.counter += 100;
    };
    frames(3);
    EXPECT_EQ(p.counter, 3);
    EXPECT_EQ(log().errorCount(), 3);
    EXPECT_NE(log().lines()[0].text.find("Probe on 'User': update: destroyed scene object"),
              std::string::npos)
        << log().lines()[0].text;
}

TEST_F(Destruction, CheckedArraysThrowIndexOutOfRange) {
    Probe& p = probe(make("O"), "p");
    p.items.push_back(make("Only"));
    // The array holds one object, so index 1 is just past its end. The checked access throws, and
    // the hook's error line gives both the index and the size.
    p.onUpdate = [](Probe& self) { self.items[1]->setActive(false); };
    frames(1);
    ASSERT_EQ(log().errorCount(), 1);
    EXPECT_NE(log().lines()[0].text.find("index 1 outside an array of 1"), std::string::npos);
}

class Transforms : public enginetest::WorldTest {};

TEST_F(Transforms, ParentsComposeAndTheHelpersMoveAsDescribed) {
    auto parent = make("Parent");
    parent->setPose({10, 0, 0}, Quat::axisAngle({0, 1, 0}, 90));
    auto child = make("Child", parent);
    // The parent's turn makes this offset (1, 0, 0), and its position adds 10, so the child stands
    // at x = 11.
    child->setLocalPosition({0, 0, 1});
    Vec3 p = child->position();  // +z of a parent turned 90 degrees about y is +x
    EXPECT_NEAR(p.x, 11, 1e-5);
    EXPECT_NEAR(p.z, 0, 1e-5);

    auto o = make("O");
    o->translate({0, 0, 2});
    EXPECT_NEAR(o->position().z, 2, 1e-6);
    // The axis has length 8, so the result holds only if the axis is normalised first. The quarter
    // turn about the origin takes z = 2 to x = 2.
    o->rotateAround({0, 0, 0}, {0, 8, 0}, 90);
    EXPECT_NEAR(o->position().x, 2, 1e-5);
    EXPECT_NEAR(o->position().z, 0, 1e-5);
    // The object stands at (2, 0, 0), so the way to this point is straight along +z, whatever turn
    // it had before.
    o->lookAt({2, 0, 5});
    EXPECT_NEAR(o->forward().z, 1, 1e-5);
    o->rotate({0, 1, 0}, 180);
    EXPECT_NEAR(o->forward().z, -1, 1e-5);

    child->setPosition({0, 0, 0});  // world position through the parent
    EXPECT_NEAR(child->position().x, 0, 1e-5);
    EXPECT_NE(child->transformVersion(), 0u);
}

class Reflection : public enginetest::WorldTest {};

// Reads, writes and calls a probe through its type description alone, then checks the C++ members
// to see that both reach the same data.
TEST_F(Reflection, FieldsOpsAndSequencesByName) {
    const TypeInfo* t = registry().find("Probe");
    ASSERT_NE(t, nullptr);
    Probe& p = probe(make("O"), "p");
    auto target = make("Target");
    t->findField("counter")->set(p, Value(7));
    t->findField("target")->set(p, Value(target));
    // The second entry is an empty reference, which must keep its place in the list and is written
    // as null.
    t->findField("items")->set(p, Value(ValueList{Value(target), Value(Ref<SceneObject>{})}));
    EXPECT_EQ(p.counter, 7);
    EXPECT_EQ(formatValue(t->findField("target")->get(p)), "\"Target\"");
    EXPECT_EQ(formatValue(t->findField("items")->get(p)), "[\"Target\",null]");
    EXPECT_EQ(t->findOp("Add")->argument.kind, FieldType::Int);
    t->findOp("Add")->call(p, Value(3));
    EXPECT_EQ(p.counter, 10);
    t->findOp("Hide")->call(p, Value(target));
    EXPECT_FALSE(target->activeSelf());
    EXPECT_NE(t->findSequence("Count"), nullptr);
    EXPECT_TRUE(t->hasUpdate);
    EXPECT_FALSE(registry().find("Quiet")->hasUpdate);
    // The counter was set to 7 and Add brought it to 10. Finding it again by path shows that the
    // world holds this same probe.
    EXPECT_EQ(w.findPath("O")->getComponent<Probe>().get().counter, 10);
}

}  // namespace

namespace {

class Services : public enginetest::WorldTest {};

struct Counter : Service {
    int steps = 0;
    void fixedStep(float) override { ++steps; }
};
struct Other : Service {};

TEST_F(Services, AnAnswerHoldsUntilAServiceIsAdded) {
    // Asked first on purpose: the answer "none" may be kept, and adding the service must then do
    // away with it.
    EXPECT_EQ(w.service<Counter>(), nullptr);
    Counter& counter = w.addService<Counter>();
    EXPECT_EQ(w.service<Counter>(), &counter) << "asked before it was added";
    // Services are matched by base class too, and the one added first wins.
    EXPECT_EQ(w.service<Service>(), &counter) << "the first that is one";
    w.addService<Other>();
    EXPECT_EQ(w.service<Counter>(), &counter);
    EXPECT_NE(w.service<Other>(), nullptr);
    w.frame(1.0 / 50);
    EXPECT_EQ(counter.steps, 1);
}

// What only scene loading may do is off the world's face: game code cannot call it.
template <class W>
concept LoaderCallsOnTheFace = requires(W& w, Ref<SceneObject> o) {
    w.destroyNow(o);
}
|| requires(W& w) { typename W::BuildScope; }
|| requires(const W& w) { w.allowsImmediateChange("x"); };
// Fails the build if any one of the three expressions becomes valid for World. The test goes
// through a template parameter because there an invalid expression makes the requirement false and
// is no compile error.
static_assert(!LoaderCallsOnTheFace<World>);

// A probe of a class of its own, to be found as itself or as a probe.
class LoudProbe : public Probe {
public:
    static void reflect(engine::TypeBuilder<LoudProbe>&) {}
};

class Lookups : public enginetest::WorldTest {};

TEST_F(Lookups, AComponentIsFoundAsItsOwnClassOrABaseAndNeverAsAnother) {
    registry().add<LoudProbe>("LoudProbe");
    Ref<SceneObject> o = make("O");
    // Added before the loud probe, so a lookup for Probe has to pass over a component of another
    // class.
    const Ref<Component> quiet = o->addComponent<enginetest::Quiet>();
    const Ref<Component> loud = o->addComponent<LoudProbe>();
    Ref<SceneObject> plain = make("Plain");
    const Ref<Component> probe = plain->addComponent<Probe>();

    // Twice each, since the answer for a base is kept after the first.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "first lookup" : "kept answer");
        EXPECT_TRUE(o->getComponent<Probe>() == refCast<Probe>(loud)) << "found through its base";
        EXPECT_TRUE(o->getComponent<enginetest::Quiet>() == refCast<enginetest::Quiet>(quiet));
        EXPECT_FALSE(plain->getComponent<LoudProbe>()) << "a base is not the derived class";
        EXPECT_FALSE(plain->getComponent<enginetest::Quiet>());
        struct Case {
            const char* name;
            bool resolves, expected;
        };
        // Built anew in each pass, so the casts are repeated too. A cast to a class that the
        // component is not gives a handle that does not resolve.
        const Case handles[] = {
            {"a loud probe as a probe", static_cast<bool>(refCast<Probe>(loud)), true},
            {"a loud probe as itself", static_cast<bool>(refCast<LoudProbe>(loud)), true},
            {"a probe as a loud probe", static_cast<bool>(refCast<LoudProbe>(probe)), false},
            {"a quiet as a probe", static_cast<bool>(refCast<Probe>(quiet)), false},
            {"a probe as a component", static_cast<bool>(Ref<Component>(probe)), true},
        };
        for (const Case& c : handles) EXPECT_EQ(c.resolves, c.expected) << c.name;
    }
}

// Uses no fixture, since it needs two worlds of its own one after the other, and therefore
// registers the test types itself.
TEST(Handles, AHandleKeptPastItsWorldNeverResolvesInALaterOne) {
    enginetest::registerTestTypes();
    Ref<SceneObject> stale;
    Ref<Probe> staleProbe;
    {
        World first;
        stale = first.createObject("Old");
        staleProbe = stale->addComponent<Probe>();
    }
    World second;
    Ref<SceneObject> fresh = second.createObject("New");
    fresh->addComponent<Probe>();
    EXPECT_FALSE(stale);
    EXPECT_FALSE(staleProbe);
    // The index alone would lead the old handle to the new object, so something besides it must
    // tell them apart. If the slots differed, the checks above would prove little.
    EXPECT_EQ(stale.index(), fresh.index());  // same slot, and still no confusion
}

}  // namespace
