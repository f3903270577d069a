// The guidance on the driving screen: which zone it points the player to, the distance and speed
// it shows, the arrow over the bus, and that it hides with the driving controls.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <type_traits>

#include "objectives/CheckPointScript.h"
#include "objectives/DestinationScript.h"
#include "objectives/Parking.h"
#include "objectives/Pick_Drop.h"
#include "objectives/ZoneTest.h"
#include "platform/core/detail/WorldBuild.h"
#include "platform/physics/Collider.h"
#include "platform/ui/Text.h"
#include "platform/vehicle/DrivingCamera.h"
#include "platform/vehicle/DrivingControls.h"
#include "presentation/Guidance.h"

namespace objectivestest {
namespace {

using engine::Vec3;

TEST(GuidanceTexts, DistancesInWholeMetresThenKilometres) {
    const std::pair<float, const char*> rows[] = {
        {0, "0 m"},         {7.4f, "7 m"},    {119.6f, "120 m"}, {999.4f, "999 m"},
        {999.6f, "1.0 km"}, {1449, "1.4 km"}, {12345, "12.3 km"}};
    for (const auto& [metres, text] : rows) EXPECT_EQ(formatDistance(metres), text) << metres;
}

TEST(GuidanceTexts, SpeedsInWholeKilometresPerHourEitherWay) {
    const std::pair<float, const char*> rows[] = {
        {0, "0 km/h"}, {10, "36 km/h"}, {13.9f, "50 km/h"}, {-4, "14 km/h"}};
    for (const auto& [speed, text] : rows) EXPECT_EQ(formatSpeed(speed), text) << speed;
}

// The texts are made again only when their figure changes: values of one figure must make one
// text, at the halves where the rounding turns too.
TEST(GuidanceTexts, ValuesOfOneFigureMakeOneText) {
    struct Case {
        const char* name;
        float (*figure)(float);
        std::string (*format)(float);
        float from, to, step;
    };
    const Case cases[] = {
        {"metres", distanceFigure, formatDistance, -2, 1010, 0.0625f},
        {"metres at the halves", distanceFigure, formatDistance, 0.5f, 1000.5f, 1},
        {"speeds", speedFigure, formatSpeed, -30, 30, 1 / 72.0f},
        {"speeds at the halves", speedFigure, formatSpeed, 0.5f / 3.6f, 30, 1 / 3.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float last = c.from;
        for (float v = c.from + c.step; v < c.to; v += c.step) {
            for (const float w : {v, std::nextafter(v, -1e9f), std::nextafter(v, 1e9f)}) {
                if (c.figure(w) == c.figure(last)) {
                    ASSERT_EQ(c.format(w), c.format(last)) << last << " and " << w;
                }
            }
            last = v;
        }
    }
}

// Level 2 under way with the bus in the player's hands; zones are laid out about the bus before
// the guidance first looks at the level.
class GuidanceTest : public ZoneTest {
protected:
    void SetUp() override {
        startZoneLevel(2);
        s.rccCanvas->addComponent<engine::DrivingControls>();
        s.rccCanvas->setActive(true);  // the cut scene has handed the bus over
        busAt = bus()->position();
    }

    // A zone `offset` from the bus with a trigger 6 x 6 m and its component; its marker
    // (`marked`) shows.
    template <class T>
    T& zone(const std::string& name, Vec3 offset, bool marked = true) {
        Ref<SceneObject> o = object(name, root());
        zones[name] = o;
        o->setPosition(busAt + offset);
        engine::BoxCollider& box = o->addComponent<engine::BoxCollider>().get();
        box.isTrigger = true;
        box.size = {6, 4, 6};
        T& c = o->addComponent<T>().get();
        Ref<SceneObject> marker = marked ? object(name + "Mesh", o) : Ref<SceneObject>{};
        if constexpr (std::is_same_v<T, CheckPointScript>) c.mesh = marker;
        if constexpr (std::is_same_v<T, DestinationScript>) c.destMesh = marker;
        if constexpr (std::is_same_v<T, Parking>) c.parking = marker;
        return c;
    }
    // The driving screen with the guidance on it, started.
    Guidance& guidance() {
        Ref<SceneObject> hud = object("Hud", {});
        distance = object("Distance", hud);
        speed = object("Speed", hud);
        Guidance& g = hud->addComponent<Guidance>().get();
        g.distanceText = distance->addComponent<engine::Text>();
        g.speedText = speed->addComponent<engine::Text>();
        frame();
        return g;
    }
    void place(Vec3 p) { bus()->setPosition(p); }
    void destroyNow(const std::string& zone) { engine::detail::destroyNow(w, zones.at(zone)); }
    std::string objectiveOf(const Guidance& g) const {
        const SceneObject* o = g.objective().tryGet();
        return o ? o->name : "none";
    }

    Vec3 busAt;
    std::map<std::string, Ref<SceneObject>> zones;
    Ref<SceneObject> distance, speed;
};

TEST_F(GuidanceTest, PointsToTheNearestOpenZoneAndToTheLevelEndLast) {
    zone<DestinationScript>("LevelEnd", {0, 0, 10}).destination = true;
    zone<CheckPointScript>("Passed", {0, 0, 15}, false);  // no marker: open until driven through
    zone<CheckPointScript>("Hidden", {0, 0, 20}).mesh->setActive(false);  // done with
    zone<DestinationScript>("Stop", {40, 0, 0});
    zone<Pick_Drop>("Boarding", {0, 0, -60});
    zone<Parking>("ParkingSpot", {0, 0, 70}).NoPoint = true;
    zone<CheckPointScript>("Inactive", {5, 0, 0}).object().setActive(false);
    Guidance& g = guidance();
    EXPECT_EQ(objectiveOf(g), "Passed");

    place(zones["Passed"]->position());  // the bus drives through it
    frame();
    EXPECT_EQ(objectiveOf(g), "Stop");
    EXPECT_EQ(distance->component<engine::Text>().textUtf8(), "43 m");  // from inside "Passed"

    place(busAt);
    destroyNow("Stop");
    frame();
    EXPECT_EQ(objectiveOf(g), "Boarding");
    place(busAt + Vec3{0, 0, -60});  // the children get on
    frame();
    EXPECT_EQ(objectiveOf(g), "ParkingSpot");
    destroyNow("ParkingSpot");
    frame();
    EXPECT_EQ(objectiveOf(g), "LevelEnd") << "the level end once nothing else is open";
    place(busAt + Vec3{0, 0, 10});
    frame();
    EXPECT_EQ(objectiveOf(g), "none") << "reached";
    EXPECT_FALSE(active(distance));
    EXPECT_FALSE(g.arrow()->activeSelf());
    EXPECT_TRUE(active(speed)) << "the speed shows without an objective";
}

TEST_F(GuidanceTest, TheArrowFloatsOverTheBusAndTurnsToTheObjective) {
    zone<CheckPointScript>("Ahead", {30, 0, 40});
    Guidance& g = guidance();
    const SceneObject& arrow = *g.arrow();
    ASSERT_TRUE(arrow.activeInHierarchy());
    EXPECT_LT(engine::distance(arrow.position(), bus()->position() + g.arrowOver), 1e-3f);
    const Vec3 pointing = arrow.forward();
    const Vec3 flatPointing = Vec3{pointing.x, 0, pointing.z}.normalized();
    EXPECT_GT(engine::dot(flatPointing, Vec3{0.6f, 0, 0.8f}), 0.9999f);
    EXPECT_GT(pointing.y, 0) << "its tip rises towards a camera behind it";
    EXPECT_EQ(distance->component<engine::Text>().textUtf8(), "50 m");
    EXPECT_EQ(speed->component<engine::Text>().textUtf8(), "0 km/h");
    EXPECT_GT(arrow.children().size(), 1u) << "a shaft and a head";

    engine::prefs().setInt(engine::kCameraViewKey, engine::DrivingCamera::DriverSeat);
    frame();
    EXPECT_LT(
        engine::distance(arrow.position(), bus()->position() + bus()->rotation() * g.arrowAhead),
        1e-3f)
        << "ahead of the windscreen, in the driver's sight";
}

TEST_F(GuidanceTest, HidesWithTheDrivingControlsAndWithTheDrivingScreen) {
    zone<CheckPointScript>("Ahead", {0, 0, 40});
    Guidance& g = guidance();
    auto shown = [&] { return active(distance) && active(speed) && g.arrow()->activeSelf(); };
    auto hidden = [&] { return !active(distance) && !active(speed) && !g.arrow()->activeSelf(); };
    ASSERT_TRUE(shown());
    s.rccCanvas->setActive(false);  // a panel or a cut scene
    frame();
    EXPECT_TRUE(hidden());
    s.rccCanvas->setActive(true);
    frame();
    EXPECT_TRUE(shown());
    g.object().setActive(false);
    EXPECT_FALSE(g.arrow()->activeSelf()) << "the arrow lies outside the driving screen";
}

}  // namespace
}  // namespace objectivestest
