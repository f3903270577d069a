// What the 3D view is given to draw: which renderers take part and where their shapes land.

#include <gtest/gtest.h>

#include <iterator>
#include <utility>

#include "platform/EngineTypes.h"
#include "platform/core/Engine.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderList.h"
#include "support/EngineTest.h"
#include "support/Near.h"

using namespace engine;

namespace {

// Each test here sets up objects and renderers, has the render list collect them and compares the
// resulting draw items by index. The indices rest on items coming out in the order their renderers
// were added, with skipped renderers leaving no gap. The size is asserted before an item is read,
// since indexing a vector that came out too short would be undefined behaviour.
class RenderListTest : public testsupport::EngineTest {
protected:
    // Puts one renderer on a new object of its own, so that a test can switch off the component or
    // the object separately. An empty `parent` leaves the object at the top level.
    Ref<MeshRenderer> renderer(const std::string& name, Ref<SceneObject> parent = {},
                               std::string shape = "box") {
        Ref<MeshRenderer> m = w.createObject(name, parent)->addComponent<MeshRenderer>();
        m->shape = std::move(shape);
        return m;
    }

    // GoogleTest builds a new fixture for each test, so repeated collects within a test share this
    // list while separate tests do not.
    RenderList list;
};

using testsupport::expectNear;

TEST_F(RenderListTest, OnlyEnabledRenderersOfActiveObjectsAreDrawn) {
    renderer("Shown");
    renderer("Switched off")->setEnabled(false);
    renderer("Hidden")->object().setActive(false);
    Ref<SceneObject> closed = w.createObject("Closed");
    // This renderer and its own object both stay switched on; the parent's state alone has to keep
    // it out.
    renderer("Inside a hidden parent", closed);
    closed->setActive(false);
    Ref<MeshRenderer> red = renderer("Shown too");
    red->color = {1, 0, 0, 1};
    red->glow = 0.5f;
    red->castsShadow = false;

    const std::vector<DrawItem>& items = list.collect(w);
    ASSERT_EQ(items.size(), 2u);
    // Index 1 is the fifth renderer created: the three between it and "Shown" are left out.
    EXPECT_EQ(items[1].color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(items[1].glow, 0.5f) << "its halo after dark";
    EXPECT_FALSE(items[1].castsShadow);
    // Nothing set this on "Shown", so the check pins the default.
    EXPECT_TRUE(items[0].castsShadow);

    closed->setActive(true);
    // The three are "Shown", the child of "Closed" and "Shown too"; the other two are still off by
    // their own switches.
    EXPECT_EQ(list.collect(w).size(), 3u) << "a parent shown again brings its children back";
}

TEST_F(RenderListTest, ShapesLandWhereTheObjectsAreWithTheirScales) {
    Ref<SceneObject> parent = w.createObject("Parent");
    parent->setLocalPosition({10, 0, 0});
    parent->setLocalRotation(Quat::euler(0, 90, 0));  // forward (+z) turned to +x
    parent->setLocalScale({2, 2, 2});
    Ref<MeshRenderer> m = renderer("Child", parent, "cylinder");
    m->object().setLocalPosition({0, 0, 1});
    m->size = {1, 2, 3};
    m->offset = {0, 1, 0};

    const std::vector<DrawItem>& items = list.collect(w);
    ASSERT_EQ(items.size(), 1u);
    const DrawItem& d = items[0];
    EXPECT_EQ(d.shape, Shape::Cylinder);
    // The child sits 1 m ahead of the parent, doubled by the parent's scale; the offset is in the
    // child's scaled local space.
    expectNear(m->object().position(), {12, 0, 0}, 1e-4f);
    // The offset of 1 up is doubled to 2 by the inherited scale and added to the child's (12, 0,
    // 0). The turn about y leaves an upward offset as it is.
    expectNear(d.position, {12, 2, 0}, 1e-4f);
    // Size times inherited scale, axis by axis: (1, 2, 3) x 2.
    expectNear(d.scale, {2, 4, 6}, 1e-4f);
    expectNear(d.rotation.forward(), {1, 0, 0}, 1e-4f);
}

TEST_F(RenderListTest, SeveralRenderersOnOneObjectMakeAComposite) {
    Ref<SceneObject> o = w.createObject("Stop");
    o->setLocalPosition({0, 0, 5});
    Ref<MeshRenderer> pole = o->addComponent<MeshRenderer>();
    pole->shape = "cylinder";
    Ref<MeshRenderer> sign = o->addComponent<MeshRenderer>();
    sign->shape = "plane";
    sign->offset = {0, 3, 0};

    const std::vector<DrawItem>& items = list.collect(w);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].shape, Shape::Cylinder);
    EXPECT_EQ(items[1].shape, Shape::Plane);
    // The object's (0, 0, 5) plus the sign's own offset of 3 up; the pole keeps a separate offset.
    expectNear(items[1].position, {0, 3, 5}, 1e-4f);
}

TEST_F(RenderListTest, AnUnknownShapeIsReportedOnceAndNotDrawn) {
    renderer("Blob", {}, "torus");
    renderer("Cube");
    EXPECT_EQ(list.collect(w).size(), 1u);
    // The second collect meets the same bad shape again, which is what gives the count of one
    // below its meaning.
    EXPECT_EQ(list.collect(w).size(), 1u);
    EXPECT_EQ(log().count("unknown shape 'torus'"), 1);
    EXPECT_TRUE(log().contains("'Blob'"));
}

TEST_F(RenderListTest, EveryShapeNameHasItsShapeAndOthersNone) {
    const std::pair<const char*, Shape> named[] = {
        {"box", Shape::Box},           {"sphere", Shape::Sphere}, {"cylinder", Shape::Cylinder},
        {"plane", Shape::Plane},       {"wedge", Shape::Wedge},   {"building", Shape::Building},
        {"school", Shape::School},     {"shop", Shape::Shop},     {"crossing", Shape::Crossing},
        {"shadow", Shape::Shadow},     {"glow", Shape::Glow}};
    // Ties the table to the enum's count, so a shape added without a row here fails the test.
    ASSERT_EQ(std::size(named), static_cast<std::size_t>(kShapeCount));
    for (const auto& [name, shape] : named) EXPECT_EQ(shapeNamed(name), shape) << name;
    // Names match exactly: a capital letter or a trailing space is enough to find no shape.
    for (const char* other : {"Box", "", "torus", "box "}) EXPECT_FALSE(shapeNamed(other)) << other;
    EXPECT_EQ(shapeNameList(),
              "box, sphere, cylinder, plane, wedge, building, school, shop, crossing, shadow "
              "or glow");
}

// A renderer's own rotation turns its shape about the shape's centre in the object's local
// space: the offset still lands where the object's turn puts it.
TEST_F(RenderListTest, ARenderersRotationTurnsItsShapeAboutItsCentre) {
    struct Case {
        const char* what;
        Vec3 objectRotation, rendererRotation;
        Vec3 position, forward, up;
    };
    // The offset is (0, 1, 2) throughout. A quarter turn of the object about y carries its z of 2
    // onto x, giving (2, 1, 0), while the renderer's own tilt leaves the position alone. Tilting
    // 30 degrees about x takes forward from (0, 0, 1) to (0, -sin 30, cos 30) = (0, -0.5, 0.866).
    const Case cases[] = {
        {"unturned", {}, {}, {0, 1, 2}, {0, 0, 1}, {0, 1, 0}},
        {"a bonnet tilted 30 degrees forward",
         {},
         {30, 0, 0},
         {0, 1, 2},
         {0, -0.5f, 0.8660254f},
         {0, 0.8660254f, 0.5f}},
        {"the object turned a quarter", {0, 90, 0}, {}, {2, 1, 0}, {1, 0, 0}, {0, 1, 0}},
        {"both: the tilt follows the object's turn",
         {0, 90, 0},
         {30, 0, 0},
         {2, 1, 0},
         {0.8660254f, -0.5f, 0},
         {0.5f, 0.8660254f, 0}},
        {"rolled on its side", {}, {0, 0, 90}, {0, 1, 2}, {0, 0, 1}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        Ref<SceneObject> o = w.createObject(c.what);
        o->setLocalRotation(
            Quat::euler(c.objectRotation.x, c.objectRotation.y, c.objectRotation.z));
        Ref<MeshRenderer> m = o->addComponent<MeshRenderer>();
        m->shape = "wedge";
        m->size = {2, 0.5f, 1};
        m->offset = {0, 1, 2};
        m->rotation = c.rendererRotation;
    }
    // Collected once after all the objects exist, so item i belongs to case i.
    const std::vector<DrawItem>& items = list.collect(w);
    ASSERT_EQ(items.size(), std::size(cases));
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        expectNear(items[i].position, cases[i].position, 1e-4f);
        expectNear(items[i].rotation.forward(), cases[i].forward, 1e-4f);
        expectNear(items[i].rotation.up(), cases[i].up, 1e-4f);
        // Scale stays in the shape's own axes, so no rotation swaps its components.
        expectNear(items[i].scale, {2, 0.5f, 1}, 1e-4f);
        EXPECT_EQ(items[i].shape, Shape::Wedge);
    }
}

TEST_F(RenderListTest, UnlitRenderersAreMarkedSoAndOthersLit) {
    renderer("Body");
    Ref<MeshRenderer> lamp = renderer("Head lamp", {}, "sphere");
    lamp->lit = false;
    lamp->color = {1, 1, 0.8f, 0.5f};
    const std::vector<DrawItem>& items = list.collect(w);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0].lit);
    EXPECT_FALSE(items[1].lit);
    EXPECT_EQ(items[1].color, (Color{1, 1, 0.8f, 0.5f})) << "an unlit colour keeps its alpha";
}

}  // namespace
