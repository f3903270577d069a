// The camera that is drawn, the renderer's data as scenes set it, and the minimap that follows
// one transform with markers that come and go.

#include <gtest/gtest.h>

#include <functional>

#include "platform/EngineTypes.h"
#include "platform/core/Engine.h"
#include "platform/minimap/MiniMap.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// Covers what decides the view: which camera activeCamera() picks, the fields of a mesh renderer
// set through the type registry, where a minimap is centred and when a marker shows. The camera
// cases each build a world of their own, because activeCamera() takes no world and cameras left
// from an earlier case could be picked. The other tests build their objects in the fixture's
// world.
class ViewTest : public testsupport::EngineTest {};

// Three cameras: "Main" (depth 0), "Cut" (depth 1, under "CutScene"), "Rear" (depth -1).
struct CameraCase {
    const char* name;
    std::function<void(World&)> change;
    const char* expected;  // the drawn camera's object, "" for none
};

const CameraCase kCameras[] = {
    {"the highest depth", [](World&) {}, "Cut"},
    {"an inactive camera is skipped",
     [](World& w) { w.findPath("CutScene/Cut")->setActive(false); }, "Main"},
    {"a camera under an inactive parent is skipped",
     [](World& w) { w.findPath("CutScene")->setActive(false); }, "Main"},
    {"a disabled camera is skipped",
     [](World& w) { w.findPath("CutScene/Cut")->component<Camera>().setEnabled(false); }, "Main"},
    {"negative depths count",
     [](World& w) {
         // With the other two out of play, "Rear" has to win at depth -1; a search that started
         // from depth 0 would find nothing.
         w.findPath("CutScene")->setActive(false);
         w.findPath("Main")->setActive(false);
     },
     "Rear"},
    {"equal depths: the first in the hierarchy",
     [](World& w) { w.findPath("Rear")->component<Camera>().depth = 1; }, "Cut"},
    {"a second camera on one object",
     [](World& w) {
         // The object's first camera is disabled and the second, at depth 5, beats "Cut" at 1, so
         // the search has to look at more than one camera per object.
         Ref<SceneObject> main = w.findPath("Main");
         main->component<Camera>().setEnabled(false);
         main->addComponent<Camera>()->depth = 5;
     },
     "Main"},
    {"none left",
     [](World& w) {
         // Switching off "CutScene" takes "Cut" with it, so three calls silence all cameras and
         // the result is an empty reference.
         for (const char* p : {"Main", "CutScene", "Rear"}) w.findPath(p)->setActive(false);
     },
     ""},
};

TEST_F(ViewTest, TheDrawnCameraIsTheActiveEnabledOneOfHighestDepth) {
    for (const CameraCase& c : kCameras) {
        SCOPED_TRACE(c.name);
        World scene;
        scene.createObject("Main")->addComponent<Camera>();
        scene.createObject("Cut", scene.createObject("CutScene"))->addComponent<Camera>()->depth =
            1;
        scene.createObject("Rear")->addComponent<Camera>()->depth = -1;
        c.change(scene);
        Ref<Camera> drawn = activeCamera();
        EXPECT_EQ(drawn ? drawn->object().name : "", c.expected);
        if (drawn) {
            EXPECT_TRUE(drawn->isActiveAndEnabled());
        }
    }
}

TEST_F(ViewTest, AMeshRendererIsSetByNameAsScenesSetIt) {
    const TypeInfo* type = registry().find("MeshRenderer");
    // Stops the test if the type is not registered, as the pointer is dereferenced below.
    ASSERT_NE(type, nullptr);
    Ref<SceneObject> o = w.createObject("Bus");
    // Held as a plain Component: the values go in through field names and Value objects, and are
    // read back through the real type further down.
    Component& c = w.addComponent(o, *type).get();
    type->findField("shape")->set(c, Value{std::string("cylinder")});
    type->findField("size")->set(c, Value{Vec3{2.5f, 3, 11}});
    type->findField("offset")->set(c, Value{Vec3{0, 1.5f, 0}});
    type->findField("color")->set(c, Value{Color{1, 0.8f, 0, 1}});
    const MeshRenderer& r = o->component<MeshRenderer>();
    EXPECT_EQ(r.shape, "cylinder");
    EXPECT_EQ(r.size, (Vec3{2.5f, 3, 11}));
    EXPECT_EQ(r.offset, (Vec3{0, 1.5f, 0}));
    EXPECT_EQ(r.color, (Color{1, 0.8f, 0, 1}));
}

TEST_F(ViewTest, TheMiniMapFollowsOneTransformAndKeepsItsPlaceWhenItIsGone) {
    Ref<SceneObject> bus = w.createObject("Bus");
    bus->setPosition({10, 0, 5});
    Ref<SceneObject> replacement = w.createObject("Arron");
    replacement->setPosition({-40, 0, 80});
    MiniMap& map = w.createObject("MiniMap")->addComponent<MiniMap>().get();

    map.follow(bus);
    EXPECT_EQ(map.center(), (Vec3{10, 0, 5})) << "at once, not a frame later";
    bus->setPosition({12, 0, 9});
    // A moved target is picked up in the next frame, while follow() itself centres the map at
    // once.
    w.frame(1.0 / 60);
    EXPECT_EQ(map.center(), (Vec3{12, 0, 9}));

    map.follow(replacement);
    EXPECT_EQ(map.target, replacement);
    EXPECT_EQ(map.center(), (Vec3{-40, 0, 80}));
    bus->setPosition({0, 0, 0});
    w.frame(1.0 / 60);
    EXPECT_EQ(map.center(), (Vec3{-40, 0, 80})) << "the old target no longer moves the view";

    // The map keeps the last centre it took from the target. Two frames are run to show that it
    // goes on without one and logs no error.
    engine::destroy(replacement);
    w.frame(1.0 / 60);
    w.frame(1.0 / 60);
    EXPECT_EQ(map.center(), (Vec3{-40, 0, 80}));
    EXPECT_EQ(log().errorCount(), 0);
}

TEST_F(ViewTest, AMarkerShowsWhileSetAndItsObjectActive) {
    struct Row {
        const char* name;
        bool isActive, objectActive, enabled, shown;
    };
    // The first row has all three conditions met and each later row drops exactly one, so each is
    // shown to be enough to hide the marker.
    const Row rows[] = {
        {"set", true, true, true, true},
        {"cleared when the checkpoint is passed", false, true, true, false},
        {"its object inactive", true, false, true, false},
        {"switched off", true, true, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Ref<SceneObject> o = w.createObject("CheckPoint");
        MiniMapMarker& m = o->addComponent<MiniMapMarker>().get();
        // The marker's own flag, separate from the active state of its object, which is set in the
        // next line.
        m.setActive(r.isActive);
        o->setActive(r.objectActive);
        m.setEnabled(r.enabled);
        EXPECT_EQ(m.shown(), r.shown);
        // The flag reads back as it was set, even when the object or the component is what hides
        // the marker.
        EXPECT_EQ(m.isActive, r.isActive);
    }
}

}  // namespace
