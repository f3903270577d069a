/*
 * Lets a test watch and steer what the engine calls on a component. A traced hook first adds
 * "label.hook" to one shared list and then runs the callback the test stored for it, if there is
 * one. The fixture registers the component types and empties the list before the test body runs. A
 * test then creates objects, attaches probes, advances frames and reads the list back by prefix.
 */
#pragma once
// A component for engine tests: records its hooks in a shared trace and runs test-supplied
// behaviour in each of them.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "support/EngineTest.h"

namespace enginetest {

// A static inside an inline function gives one list to every source file of the program that
// includes this header. It outlives each test's world.
inline std::vector<std::string>& trace() {
    static std::vector<std::string> t;
    return t;
}

class Probe : public engine::Component {
public:
    std::string label = "probe";
    int counter = 0;
    float speed = 0;
    bool flag = false;
    std::string text;
    engine::Ref<engine::SceneObject> target;
    engine::CheckedArray<engine::Ref<engine::SceneObject>> items;
    std::function<void(Probe&)> onCreated, onStarted, onUpdate, onDestroyed;
    std::function<void(Probe&)> onLateUpdate, onBump;  // not traced
    std::function<void(Probe&, engine::Ref<engine::SceneObject>)> onTrigger;
    // Must be set before "Script" starts, since calling an empty std::function throws. A lambda
    // coroutine reads its captures from the closure stored here, so replacing it while the
    // sequence is suspended leaves them dangling.
    std::function<engine::Sequence(Probe&)> script;  // what the "Script" sequence runs

    // Callers reach these by string, as in startSequence("Count") or invoke with "Bump", so a
    // renamed entry is not caught when compiling.
    static void reflect(engine::TypeBuilder<Probe>& t) {
        t.field("label", &Probe::label)
            .field("counter", &Probe::counter)
            .field("speed", &Probe::speed)
            .field("flag", &Probe::flag)
            .field("text", &Probe::text)
            .field("target", &Probe::target)
            .field("items", &Probe::items)
            .op("Bump", &Probe::Bump)
            .op("Add", &Probe::Add)
            .op("Hide", &Probe::Hide)
            .op("Show", &Probe::Show)
            .sequence("Script", &Probe::Script)
            .sequence("Count", &Probe::Count);
    }

    void created() override { note("created", onCreated); }
    void started() override { note("started", onStarted); }
    void update() override { note("update", onUpdate); }
    void destroyed() override { note("destroyed", onDestroyed); }
    void lateUpdate() override {
        if (onLateUpdate) onLateUpdate(*this);
    }
    void triggerEntered(engine::Ref<engine::SceneObject> other) override {
        trace().push_back(label + ".trigger");
        if (onTrigger) onTrigger(*this, other);
    }

    void Bump() {
        ++counter;
        trace().push_back(label + ".Bump");
        if (onBump) onBump(*this);
    }
    void Add(int n) { counter += n; }
    void Hide(engine::Ref<engine::SceneObject> o) { o->setActive(false); }
    void Show(engine::Ref<engine::SceneObject> o) { o->setActive(true); }
    engine::Sequence Script() { return script(*this); }
    // Counts up once per second of game time, without end.
    engine::Sequence Count() {
        // The wait comes before the increment, so the counter stays unchanged for the first
        // second.
        for (;;) {
            co_await engine::seconds(1);
            ++counter;
        }
    }

private:
    // The entry goes in before the callback runs, so whatever the callback causes is listed after
    // it, and the entry stays even if the callback throws.
    void note(const char* hook, const std::function<void(Probe&)>& fn) {
        trace().push_back(label + "." + hook);
        if (fn) fn(*this);
    }
};

// A component without an every-frame hook, for the start pass alone.
class Quiet : public engine::Component {
public:
    static void reflect(engine::TypeBuilder<Quiet>&) {}
    void started() override { trace().push_back(object().name + ".quiet.started"); }
};

inline void registerTestTypes() {
    engine::registry().add<Probe>("Probe");
    engine::registry().add<Quiet>("Quiet");
}

// The engine fixture with a clean trace and the probes known.
class WorldTest : public testsupport::EngineTest {
protected:
    WorldTest() {
        registerTestTypes();
        trace().clear();
    }

    engine::Ref<engine::SceneObject> make(const std::string& name,
                                          engine::Ref<engine::SceneObject> parent = {}) {
        return w.createObject(name, parent);
    }
    // The label is set only after addComponent returns, so a hook run within that call records
    // "probe". Hold a BuildScope open, as Changes::stage does, when created must carry the label.
    Probe& probe(engine::Ref<engine::SceneObject> o, const std::string& label) {
        Probe& p = o->addComponent<Probe>().get();
        p.label = label;
        return p;
    }
    void frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) w.frame(dt);
    }
    // Trace entries since `from` that start with `prefix`.
    std::vector<std::string> traced(const std::string& prefix = "") const {
        std::vector<std::string> out;
        // Searching at position 0 only makes this a prefix test. The prefix "child" would also
        // match "children.update", so include the dot to pick one label.
        for (const std::string& s : trace())
            if (s.rfind(prefix, 0) == 0) out.push_back(s);
        return out;
    }
};

}  // namespace enginetest
