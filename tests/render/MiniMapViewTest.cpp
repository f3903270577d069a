// The minimap's picture: centred on the followed vehicle, turned so that it heads up, with the
// shown markers as icons and those out of range held just inside the edge, pointing their way;
// and its zoom, which every minimap shares through the preference store.

#include <gtest/gtest.h>

#include "platform/EngineTypes.h"
#include "platform/core/Engine.h"
#include "platform/core/detail/WorldBuild.h"
#include "platform/minimap/MiniMap.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/MiniMapView.h"

using namespace engine;

namespace {

constexpr ScreenRect kRect{100, 50, 200, 200};  // centre (200, 150), 100 px to each edge
// Icons beyond the edge sit 12 px inside it (6 % of the side), on the square 88 px from the
// centre.
constexpr float kInside = 88;

class MiniMapViewTest : public ::testing::Test {
protected:
    MiniMapViewTest() {
        registerEngineTypes();
        setPrefs(nullptr);
        log().setEcho(false);
        bus = w.createObject("Bus");
        bus->setLocalPosition({5, 0, 5});
        map = w.createObject("Map")->addComponent<MiniMap>();
        map->range = 50;
        map->follow(bus);
    }
    ~MiniMapViewTest() override { log().setEcho(true); }

    Ref<MiniMapMarker> marker(Vec3 at, Color c = {1, 0, 0, 1}) {
        Ref<SceneObject> o = w.createObject("Marker");
        o->setLocalPosition(at);
        Ref<MiniMapMarker> m = o->addComponent<MiniMapMarker>();
        m->color = c;
        return m;
    }
    std::vector<MapIcon> icons() { return mapIcons(*map, miniMapFrame(*map), kRect); }

    World w;
    Ref<SceneObject> bus;
    Ref<MiniMap> map;
};

struct Placement {
    const char* name;
    float busYaw;  // degrees; 0 heads along +z
    Vec3 offset;   // of the marker from the bus, in the world
    Vec3 expected;
    bool atEdge;
    Vec3 pointer;  // atEdge: the way it points, in window pixels (y down)
};

const Placement kPlacements[] = {
    {"ahead is up", 0, {0, 0, 25}, {200, 100, 0}, false, {}},
    {"to the right is right", 0, {25, 0, 0}, {250, 150, 0}, false, {}},
    {"behind and left", 0, {-25, 0, -25}, {150, 200, 0}, false, {}},
    {"height does not matter", 0, {0, 30, 25}, {200, 100, 0}, false, {}},
    {"a bus heading +x has +x up", 90, {25, 0, 0}, {200, 100, 0}, false, {}},
    {"a bus heading +x has -z to its right", 90, {0, 0, -25}, {250, 150, 0}, false, {}},
    // Out of range: inside the edge, on the line from the centre, pointing out along it.
    {"far ahead", 0, {0, 0, 200}, {200, 150 - kInside, 0}, true, {0, -1, 0}},
    {"far on the diagonal", 0, {300, 0, 300}, {200 + kInside, 62, 0}, true, {0.7071f, -0.7071f, 0}},
    {"far, mostly right", 0, {100, 0, 50}, {200 + kInside, 106, 0}, true, {0.8944f, -0.4472f, 0}},
    {"far behind a bus heading +x", 90, {-200, 0, 0}, {200, 150 + kInside, 0}, true, {0, 1, 0}},
};

TEST_F(MiniMapViewTest, MarkersSitWhereTheyAreSeenFromTheBusHeadingUp) {
    for (const Placement& p : kPlacements) {
        SCOPED_TRACE(p.name);
        bus->setLocalRotation(Quat::euler(0, p.busYaw, 0));
        Ref<MiniMapMarker> m = marker(bus->position() + p.offset);
        map->lateUpdate();
        const std::vector<MapIcon> shown = icons();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NEAR(shown[0].point.x, p.expected.x, 1e-3);
        EXPECT_NEAR(shown[0].point.y, p.expected.y, 1e-3);
        EXPECT_EQ(shown[0].atEdge, p.atEdge);
        if (p.atEdge) {
            EXPECT_NEAR(shown[0].direction.x, p.pointer.x, 1e-3);
            EXPECT_NEAR(shown[0].direction.y, p.pointer.y, 1e-3);
        }
        m->object().setActive(false);
    }
}

TEST_F(MiniMapViewTest, OnlyShownMarkersOtherThanTheFollowedOneHaveIcons) {
    bus->addComponent<MiniMapMarker>();
    marker({5, 0, 20}, {0, 1, 0, 1});
    marker({5, 0, 30})->isActive = false;
    marker({5, 0, 40})->setEnabled(false);
    marker({5, 0, 10})->object().setActive(false);
    const std::vector<MapIcon> shown = icons();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].color, (Color{0, 1, 0, 1}));
}

TEST_F(MiniMapViewTest, TheViewFollowsTheTargetAndStaysWhereItWasWhenTheTargetIsGone) {
    bus->setLocalPosition({40, 0, -3});
    map->lateUpdate();
    MiniMapFrame f = miniMapFrame(*map);
    EXPECT_EQ(f.centre, (Vec3{40, 0, -3}));
    EXPECT_FLOAT_EQ(f.range, 50);
    engine::detail::destroyNow(w, bus);
    map->lateUpdate();
    f = miniMapFrame(*map);
    EXPECT_EQ(f.centre, (Vec3{40, 0, -3}));
    EXPECT_EQ(f.heading, (Vec3{0, 0, 1})) << "without a target the picture has +z up";
}

TEST_F(MiniMapViewTest, ZoomStepsHalveOrDoubleTheRangeWithinTheirLimitsAndAreRemembered) {
    struct Step {
        const char* op;
        float range;  // of the picture after it, with a scene range of 50
    };
    const Step steps[] = {{"ZoomIn", 25},  {"ZoomIn", 12.5f}, {"ZoomIn", 12.5f}, {"ZoomOut", 25},
                          {"ZoomOut", 50}, {"ZoomOut", 100},  {"ZoomOut", 100},  {"ZoomIn", 50}};
    EXPECT_FLOAT_EQ(miniMapFrame(*map).range, 50) << "unzoomed until the player zooms";
    for (const Step& s : steps) {
        SCOPED_TRACE(s.op);
        std::string(s.op) == "ZoomIn" ? map->ZoomIn() : map->ZoomOut();
        EXPECT_FLOAT_EQ(miniMapFrame(*map).range, s.range);
    }
    map->ZoomIn();
    EXPECT_EQ(prefs().getInt(kMiniMapZoomKey), 1);
    Ref<MiniMap> another = w.createObject("AnotherScenesMap")->addComponent<MiniMap>();
    another->range = 90;
    EXPECT_FLOAT_EQ(miniMapFrame(*another).range, 45) << "a minimap opens at the player's zoom";
}

TEST_F(MiniMapViewTest, AZoomedInMapHoldsOnItsEdgeWhatItShowedBefore) {
    Ref<MiniMapMarker> m = marker(bus->position() + Vec3{0, 0, 40});
    ASSERT_FALSE(icons()[0].atEdge);
    map->ZoomIn();
    const std::vector<MapIcon> shown = icons();
    EXPECT_TRUE(shown[0].atEdge);
    EXPECT_NEAR(shown[0].point.y, 150 - kInside, 1e-3);
    m->object().setActive(false);
}

TEST_F(MiniMapViewTest, AWorldMinimapHasASquareInTheTopRightCornerBelowTheBanner) {
    for (auto [width, h] : {std::pair{1280, 720}, std::pair{800, 600}, std::pair{1920, 1080}}) {
        const ScreenRect r = cornerMapRect(width, h);
        EXPECT_FLOAT_EQ(r.width, r.height);
        EXPECT_LT(r.x + r.width, static_cast<float>(width));
        EXPECT_GT(r.x, static_cast<float>(width) / 2);
        EXPECT_GT(r.y, 0.1f * static_cast<float>(h)) << "clear of a top banner";
        EXPECT_LT(r.y + r.height, static_cast<float>(h) / 2);
    }
}

}  // namespace
