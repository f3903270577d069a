// What the 3D view is given to draw: which renderers take part and where their shapes land.

#include <gtest/gtest.h>

#include "platform/EngineTypes.h"
#include "platform/core/Engine.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderList.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

class RenderListTest : public testsupport::EngineTest {
protected:
    Ref<MeshRenderer> renderer(const std::string& name, Ref<SceneObject> parent = {},
                               std::string shape = "box") {
        Ref<MeshRenderer> m = w.createObject(name, parent)->addComponent<MeshRenderer>();
        m->shape = std::move(shape);
        return m;
    }

    RenderList list;
};

void expectNear(Vec3 actual, Vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4);
    EXPECT_NEAR(actual.y, expected.y, 1e-4);
    EXPECT_NEAR(actual.z, expected.z, 1e-4);
}

TEST_F(RenderListTest, OnlyEnabledRenderersOfActiveObjectsAreDrawn) {
    renderer("Shown");
    renderer("Switched off")->setEnabled(false);
    renderer("Hidden")->object().setActive(false);
    Ref<SceneObject> closed = w.createObject("Closed");
    renderer("Inside a hidden parent", closed);
    closed->setActive(false);
    Ref<MeshRenderer> red = renderer("Shown too");
    red->color = {1, 0, 0, 1};

    const std::vector<DrawItem>& items = list.collect(w);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].color, (Color{1, 0, 0, 1}));

    closed->setActive(true);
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
    expectNear(m->object().position(), {12, 0, 0});
    expectNear(d.position, {12, 2, 0});
    expectNear(d.scale, {2, 4, 6});
    expectNear(d.rotation.forward(), {1, 0, 0});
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
    expectNear(items[1].position, {0, 3, 5});
}

TEST_F(RenderListTest, AnUnknownShapeIsReportedOnceAndNotDrawn) {
    renderer("Blob", {}, "torus");
    renderer("Cube");
    EXPECT_EQ(list.collect(w).size(), 1u);
    EXPECT_EQ(list.collect(w).size(), 1u);
    EXPECT_EQ(log().count("unknown shape 'torus'"), 1);
    EXPECT_TRUE(log().contains("'Blob'"));
}

TEST_F(RenderListTest, ShapeNamesAreTheFourPrimitives) {
    EXPECT_EQ(shapeNamed("box"), Shape::Box);
    EXPECT_EQ(shapeNamed("sphere"), Shape::Sphere);
    EXPECT_EQ(shapeNamed("cylinder"), Shape::Cylinder);
    EXPECT_EQ(shapeNamed("plane"), Shape::Plane);
    EXPECT_FALSE(shapeNamed("Box"));
    EXPECT_FALSE(shapeNamed(""));
}

}  // namespace
