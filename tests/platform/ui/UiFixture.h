/*
 * Builds small UI trees for tests and turns button clicks into text that a test can compare. The
 * UiTest constructor registers ClickLog and puts one on a Receiver object; canvas() and element()
 * then grow the tree from parent to child, and bind() ties a button to that receiver by type name
 * and operation name. A click ends in the operation that reflect() lists under that name, which
 * appends to one shared vector, so both order and repeats can be checked.
 */
#pragma once
// A window-sized UI built in code: canvases, laid-out objects and buttons that report their
// clicks, by label, to one receiver.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/EngineTypes.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectLayout.h"
#include "support/EngineTest.h"

namespace uitest {

// Receives button clicks, one operation per kind of argument a button can pass.
class ClickLog : public engine::Component {
public:
    // In click order and not emptied between clicks, so a test that presses twice reads back() for
    // the latest.
    std::vector<std::string> calls;

    void Press() { calls.push_back("Press"); }
    void Count(int n) { calls.push_back("Count " + std::to_string(n)); }
    // std::to_string writes six decimals: 0.5 is recorded as "Volume 0.500000".
    void Volume(float v) { calls.push_back("Volume " + std::to_string(v)); }
    void Toggle(bool b) { calls.push_back(b ? "Toggle on" : "Toggle off"); }
    void Name(std::string s) { calls.push_back(std::move(s)); }
    void Pick(engine::Ref<engine::SceneObject> o) { calls.push_back("Pick " + o->name); }
    // Only x is recorded; a wrong y or z would go unnoticed.
    void Aim(engine::Vec3 v) { calls.push_back("Aim " + std::to_string(v.x)); }

    // These strings are what bind() takes as `op`, so renaming one means changing the tests that
    // use it.
    static void reflect(engine::TypeBuilder<ClickLog>& t) {
        t.op("Press", &ClickLog::Press)
            .op("Count", &ClickLog::Count)
            .op("Volume", &ClickLog::Volume)
            .op("Toggle", &ClickLog::Toggle)
            .op("Name", &ClickLog::Name)
            .op("Pick", &ClickLog::Pick)
            .op("Aim", &ClickLog::Aim);
    }
};

struct Layout {
    engine::Vec3 anchorMin{0.5f, 0.5f, 0};
    engine::Vec3 anchorMax{0.5f, 0.5f, 0};
    engine::Vec3 pivot{0.5f, 0.5f, 0};
    engine::Vec3 size{100, 100, 0};
    engine::Vec3 offset{};
};

// Members not named keep their defaults: centred(400, 300) has that size, with anchors and pivot
// at 0.5 and no offset.
inline Layout centred(float w, float h) { return {.size = {w, h, 0}}; }

class UiTest : public testsupport::EngineTest {
protected:
    UiTest() {
        engine::registry().add<ClickLog>("ClickLog");
        engine::Ref<engine::SceneObject> receiver = w.createObject("Receiver");
        clicks = receiver->addComponent<ClickLog>();
    }

    engine::Ref<engine::SceneObject> canvas(const std::string& name, int sortOrder = 0,
                                            engine::Ref<engine::SceneObject> parent = {}) {
        engine::Ref<engine::SceneObject> o = w.createObject(name, parent);
        o->addComponent<engine::Canvas>()->sortOrder = sortOrder;
        return o;
    }
    engine::Ref<engine::SceneObject> element(const std::string& name,
                                             engine::Ref<engine::SceneObject> parent,
                                             const Layout& l) {
        engine::Ref<engine::SceneObject> o = w.createObject(name, parent);
        engine::RectLayout& r = o->addComponent<engine::RectLayout>().get();
        r.anchorMin = l.anchorMin;
        r.anchorMax = l.anchorMax;
        r.pivot = l.pivot;
        r.size = l.size;
        r.offset = l.offset;
        return o;
    }
    // A button whose click records its own name.
    engine::Ref<engine::Button> button(const std::string& name,
                                       engine::Ref<engine::SceneObject> parent,
                                       const Layout& l = centred(100, 100)) {
        engine::Ref<engine::Button> b = element(name, parent, l)->addComponent<engine::Button>();
        bind(*b, "Name");
        b->stringArgument = name;
        return b;
    }
    // Sets only where the click goes; an argument the operation needs is set separately, as
    // button() does with stringArgument.
    void bind(engine::Button& b, const std::string& op) {
        b.target = clicks->objectRef();
        // Must match the name given to the registry in the constructor.
        b.targetType = "ClickLog";
        b.op = op;
    }

    engine::Ref<ClickLog> clicks;
};

// EXPECT rather than ASSERT, so one failure still reports the other sides.
inline void expectRect(const engine::ScreenRect& actual, const engine::ScreenRect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3);
    EXPECT_NEAR(actual.y, expected.y, 1e-3);
    EXPECT_NEAR(actual.width, expected.width, 1e-3);
    EXPECT_NEAR(actual.height, expected.height, 1e-3);
}

}  // namespace uitest
