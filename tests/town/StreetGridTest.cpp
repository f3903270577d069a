// The street grid: the street graph it describes, and the district it builds for the bus, the
// students and the scene's own places.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "GameTypes.h"
#include "platform/core/Engine.h"
#include "platform/core/detail/WorldBuild.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/RecastNavigation.h"
#include "platform/physics/BulletPhysics.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/vehicle/VehicleController.h"
#include "support/EngineTest.h"
#include "support/Frames.h"
#include "support/Near.h"
#include "support/RowName.h"
#include "town/Props.h"
#include "town/StreetGrid.h"

namespace towntest {
namespace {

using engine::Ref;
using engine::SceneObject;
using engine::Vec3;

using testsupport::kFrame;

class StreetGridTest : public testsupport::EngineTest {
protected:
    StreetGridTest() { registerTownTypes(); }
    // A grid centred at `at`, set up by `setup` and built as a scene load builds it: its fields
    // are filled inside the build scope and it builds when the scope closes.
    StreetGrid& build(const std::function<void(StreetGrid&)>& setup = {}, Vec3 at = {}) {
        {
            engine::detail::BuildScope scope(w);
            city = w.createObject("City");
            city->setPosition(at);
            grid = city->addComponent<StreetGrid>();
            if (setup) setup(*grid);
        }
        return *grid;
    }
    void seconds(double s) { testsupport::runFor(w, s); }
    Ref<SceneObject> at(const std::string& path) const { return w.findPath("City/" + path); }

    Ref<SceneObject> city;
    Ref<StreetGrid> grid;
};

using testsupport::expectNear;

// Whether `point` lies on a street of the grid (kerb to kerb, intersections included), ignoring y.
bool onStreet(const StreetGrid& g, Vec3 point) {
    const Vec3 centre = g.object().position();
    const float x = point.x - (centre.x - g.width() / 2);
    const float z = point.z - (centre.z - g.depth() / 2);
    if (x < 0 || x > g.width() || z < 0 || z > g.depth()) return false;
    return std::fmod(x, g.pitch()) <= g.streetWidth || std::fmod(z, g.pitch()) <= g.streetWidth;
}

// --- The street graph ---------------------------------------------------------------------

TEST_F(StreetGridTest, TheGraphHasAnIntersectionWhereverTwoStreetLinesCross) {
    const StreetGraph g = build().graph();
    ASSERT_EQ(g.intersections.size(), 36u);  // six street lines each way
    expectNear(g.intersections[0].position, {-185, 0, -185});
    expectNear(g.intersections[35].position, {185, 0, 185});
    // The crossing east of the middle block's south-east corner: line 3, cross 2.
    expectNear(g.intersections[2 * 6 + 3].position, {37, 0, -37});
    EXPECT_EQ(g.intersections[15].line, 3);
    EXPECT_EQ(g.intersections[15].cross, 2);
}

TEST_F(StreetGridTest, TheGraphMovesWithTheGridsObjectAndItsSizes) {
    StreetGrid& g = build(
        [](StreetGrid& s) {
            s.columns = 3;
            s.rows = 2;
            s.blockSize = 40;
            s.streetWidth = 10;
        },
        {1000, 2, -500});
    const StreetGraph graph = g.graph();
    ASSERT_EQ(graph.intersections.size(), 12u);
    // 3 x 40 + 4 x 10 = 160 m wide, 2 x 40 + 3 x 10 = 110 m deep.
    expectNear(graph.intersections[0].position, {1000 - 80 + 5, 2, -500 - 55 + 5});
    expectNear(graph.intersections[11].position, {1000 + 80 - 5, 2, -500 + 55 - 5});
    expectNear(g.blockCenter(0, 0), {1000 - 80 + 10 + 20, 2, -500 - 55 + 10 + 20});
}

// --- Where the blocks are ---------------------------------------------------------------

struct NameCase {
    std::string name;
    std::string block;
    std::optional<StreetGrid::Block> parsed;
};

class StreetGridNames : public StreetGridTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(StreetGridNames, ParsesBlockNamesOfTheGridOnly) {
    StreetGrid& g = build([](StreetGrid& s) { s.rows = 12; });
    const std::optional<StreetGrid::Block> b = g.parseBlock(GetParam().block);
    ASSERT_EQ(b.has_value(), GetParam().parsed.has_value());
    if (!b) return;
    EXPECT_EQ(b->column, GetParam().parsed->column);
    EXPECT_EQ(b->row, GetParam().parsed->row);
    EXPECT_EQ(StreetGrid::blockName(b->column, b->row), GetParam().block);
}

INSTANTIATE_TEST_SUITE_P(
    Names, StreetGridNames,
    ::testing::Values(NameCase{"SouthWestCorner", "A1", StreetGrid::Block{0, 0}},
                      NameCase{"Middle", "C3", StreetGrid::Block{2, 2}},
                      NameCase{"TwoDigitRow", "E12", StreetGrid::Block{4, 11}},
                      NameCase{"ColumnBeyondTheGrid", "F1", std::nullopt},
                      NameCase{"RowBeyondTheGrid", "A13", std::nullopt},
                      NameCase{"RowZero", "A0", std::nullopt},
                      NameCase{"LeadingZero", "A01", std::nullopt},
                      NameCase{"LowerCase", "a1", std::nullopt},
                      NameCase{"NoRow", "A", std::nullopt}, NameCase{"Empty", "", std::nullopt}),
    testsupport::RowName());

// --- What it builds -----------------------------------------------------------------------

TEST_F(StreetGridTest, BuildsFillerOnlyOnBlocksTheSceneDoesNotReserve) {
    build([](StreetGrid& s) {
        s.reserved = {"C3", "A1"};
        s.buildingColors = {engine::Color{1, 0, 0, 1}, engine::Color{0, 0, 1, 1}};
    });
    EXPECT_EQ(engine::log().errorCount(), 0);
    for (const char* reservedBlock : {"C3", "A1"}) {
        SCOPED_TRACE(reservedBlock);
        ASSERT_TRUE(at(reservedBlock));
        EXPECT_EQ(at(reservedBlock)->childCount(), 5);  // its pavement and furniture only
        EXPECT_FALSE(at(std::string(reservedBlock) + "/Building1"));
    }
    // Every other block: four solid buildings inside its pavement ring, off the streets.
    const float inner = 27;  // half of the 54 m within the ring
    int buildings = 0;
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 5; ++column) {
            const std::string name = StreetGrid::blockName(column, row);
            if (name == "C3" || name == "A1") continue;
            const Vec3 centre = grid->blockCenter(column, row);
            for (int k = 1; k <= 4; ++k) {
                SCOPED_TRACE(name + " building " + std::to_string(k));
                Ref<SceneObject> b = at(name + "/Building" + std::to_string(k));
                ASSERT_TRUE(b);
                const engine::BoxCollider& box = b->component<engine::BoxCollider>();
                EXPECT_FALSE(box.isTrigger);
                const Vec3 p = b->position();
                EXPECT_LE(std::abs(p.x - centre.x) + box.size.x / 2, inner);
                EXPECT_LE(std::abs(p.z - centre.z) + box.size.z / 2, inner);
                EXPECT_NEAR(p.y + box.center.y - box.size.y / 2, 0, 1e-4f);  // on the ground
                EXPECT_GE(box.size.y, grid->minHeight);
                EXPECT_LE(box.size.y, grid->maxHeight);
                ++buildings;
            }
        }
    }
    EXPECT_EQ(buildings, 23 * 4);
}

TEST_F(StreetGridTest, AnUnknownReservedBlockIsReportedAndTheRestBuilt) {
    build([](StreetGrid& s) { s.reserved = {"Q7", "B2"}; });
    EXPECT_TRUE(
        engine::log().contains("reserved block 'Q7' is not a block of the grid (A1 to E5)"));
    EXPECT_EQ(engine::log().errorCount(), 1);
    EXPECT_FALSE(at("B2/Building1"));
    EXPECT_TRUE(at("E5/Building4"));
}

TEST_F(StreetGridTest, SettingsThatMakeNoDistrictAreReportedAndNothingIsBuilt) {
    build([](StreetGrid& s) {
        s.columns = 4;
        s.blockSize = 5;  // narrower than its two 3 m pavements
    });
    EXPECT_TRUE(engine::log().contains("StreetGrid on 'City': cannot build 4 x 5 blocks"));
    EXPECT_EQ(city->childCount(), 0);
}

TEST_F(StreetGridTest, FillerBuildingsDifferAndTurnTheirShopFrontsToTheirStreet) {
    build([](StreetGrid& s) { s.landmarks = {"D3/3"}; });
    EXPECT_EQ(engine::log().errorCount(), 0);
    std::set<int> heights;
    int pitched = 0, flat = 0;
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 5; ++column)
            for (int k = 1; k <= 4; ++k) {
                const std::string name =
                    StreetGrid::blockName(column, row) + "/Building" + std::to_string(k);
                SCOPED_TRACE(name);
                Ref<SceneObject> b = at(name);
                ASSERT_TRUE(b);
                const engine::MeshRenderer* body = nullptr;
                int wedges = 0;
                for (const Ref<engine::Component>& c : b->components())
                    if (const auto* m = engine::refCast<engine::MeshRenderer>(c).tryGet()) {
                        if (m->shape == "building" && !body) body = m;
                        wedges += m->shape == "wedge" && m->offset.y > body->size.y ? 1 : 0;
                    }
                ASSERT_TRUE(body);
                heights.insert(static_cast<int>(body->size.y));
                (wedges == 2 ? pitched : flat) += 1;
                // The shape's shop front is its +z side: towards the street north of the
                // northern buildings (3, 4) and south of the southern ones (1, 2).
                EXPECT_EQ(body->rotation.y, k >= 3 ? 0.0f : 180.0f);
                // Against the block's outer corner, clear of the pavement.
                const Vec3 off = b->position() - grid->blockCenter(column, row);
                EXPECT_GT(off.z * (k >= 3 ? 1 : -1), 0);
                EXPECT_GT(off.x * (k % 2 == 0 ? 1 : -1), 0);
            }
    EXPECT_GT(heights.size(), 12u) << "heights of their own";
    EXPECT_GT(pitched, 5) << "some roofs pitched";
    EXPECT_GT(flat, 30) << "most flat";
    const engine::BoxCollider& tower = at("D3/Building3")->component<engine::BoxCollider>();
    EXPECT_EQ(tower.size.y, grid->landmarkHeight) << "the landmark stands out";
    EXPECT_GT(tower.size.y, grid->maxHeight);
}

TEST_F(StreetGridTest, ALandmarkThatIsNoFillerBuildingIsReported) {
    for (const char* bad : {"C3/1", "D3", "D3/5", "Z9/1"}) {
        SCOPED_TRACE(bad);
        engine::log().clear();
        build([&](StreetGrid& s) {
            s.reserved = {"C3"};
            s.landmarks = {bad};
        });
        EXPECT_TRUE(engine::log().contains(std::string("landmark '") + bad +
                                           "' is not BLOCK/N of a filler block"));
    }
}

// The edge is scenery: each side's wall drawn as a hedge at least as high as it stands, with
// trees beyond it (outside the district) all along, their crowns never more than 12 m apart.
TEST_F(StreetGridTest, TheEdgeIsAHedgeWithTreesBeyondAllAlong) {
    build([](StreetGrid& s) {
        s.columns = 2;
        s.rows = 1;
    });
    for (const char* side : {"EdgeNorth", "EdgeSouth", "EdgeEast", "EdgeWest"}) {
        SCOPED_TRACE(side);
        const Ref<SceneObject> edge = at(side);
        const engine::BoxCollider& wall = edge->component<engine::BoxCollider>();
        const bool alongX = wall.size.x > wall.size.z;
        const Vec3 out = (edge->position() - at("Ground")->position()).normalized();
        float hedge = 0;
        std::vector<float> trees;
        for (const Ref<engine::Component>& c : edge->components()) {
            const auto* r = dynamic_cast<const engine::MeshRenderer*>(c.tryGet());
            if (!r) continue;
            if (r->shape == "box") hedge = std::max(hedge, r->size.y);
            if (r->shape != "sphere") continue;
            EXPECT_GT(r->offset.x * out.x + r->offset.z * out.z, 2) << "beyond the wall";
            trees.push_back(alongX ? r->offset.x : r->offset.z);
        }
        EXPECT_GE(hedge, wall.size.y) << "the hedge hides the wall";
        ASSERT_GT(trees.size(), 3u);
        std::sort(trees.begin(), trees.end());
        const float length = alongX ? wall.size.x : wall.size.z;
        EXPECT_LT(trees.front() + length / 2, 12) << "from one end";
        EXPECT_LT(length / 2 - trees.back(), 12) << "to the other";
        for (std::size_t i = 1; i < trees.size(); ++i) EXPECT_LE(trees[i] - trees[i - 1], 12);
    }
}

// A bus driven into a street lamp knocks it over, away from the bus, onto the pavement; the
// lamps it missed stand; a while later the lamp stands up again as it was.
TEST_F(StreetGridTest, ALampTheBusRunsIntoFallsAndStandsUpAgainLater) {
    w.addService<engine::BulletPhysics>();
    build([](StreetGrid& s) {
        s.columns = 1;
        s.rows = 1;
    });
    Props& props = at("Props")->component<Props>();
    props.downTime = 3;
    // The lamp posts, and the one the bus will hit: its foot on the ground.
    const Ref<SceneObject> furniture = at("A1/Furniture");
    std::vector<engine::MeshRenderer*> posts;
    for (const Ref<engine::Component>& c : furniture->components())
        if (auto* r = dynamic_cast<engine::MeshRenderer*>(c.tryGet()); r && r->size.y == 6)
            posts.push_back(r);
    ASSERT_GT(posts.size(), 2u);
    engine::MeshRenderer& hit = *posts.front();
    const Vec3 rest = hit.offset;
    const Vec3 foot = furniture->position() + rest - Vec3{0, 3, 0};
    Ref<SceneObject> bus = w.createObject("Bus");
    engine::Rigidbody& rb = bus->addComponent<engine::Rigidbody>().get();
    rb.mass = 2000;
    engine::BoxCollider& box = bus->addComponent<engine::BoxCollider>().get();
    box.size = {2.5f, 3, 10};
    box.center = {0, 1.5f, 0};
    bus->addComponent<engine::VehicleController>();
    bus->setPosition({foot.x, 0.05f, foot.z - 15});  // on the pavement, heading north at it
    seconds(0.1);
    rb.setVelocity({0, 0, 8});
    seconds(2.5);
    EXPECT_NEAR(std::fabs(hit.rotation.x) + std::fabs(hit.rotation.z), 90, 1) << "lying";
    EXPECT_LT(hit.offset.y, 0.5f) << "on the ground";
    EXPECT_GT(hit.offset.z, rest.z + 2) << "fallen away from the bus, the way it went";
    for (std::size_t i = 1; i < posts.size(); ++i)
        EXPECT_EQ(posts[i]->rotation.x + posts[i]->rotation.z, 0) << "the others stand";
    EXPECT_EQ(props.knocked(), 1);
    bus->setActive(false);
    seconds(5);
    EXPECT_EQ(hit.rotation.x + hit.rotation.z, 0) << "up again";
    EXPECT_LT(engine::distance(hit.offset, rest), 1e-4f);
    EXPECT_EQ(props.knocked(), 0);
}

TEST_F(StreetGridTest, BuildingsAndTheEdgeWallStopADrivingBus) {
    w.addService<engine::BulletPhysics>();
    // One block: streets x -37..-23 and 23..37 round the block x -23..23; the wall at 45.
    build([](StreetGrid& s) {
        s.columns = 1;
        s.rows = 1;
        s.blockSize = 46;
    });
    const Ref<SceneObject> building = at("A1/Building1");  // the south-west quarter
    const engine::BoxCollider& wall = building->component<engine::BoxCollider>();
    const float buildingWest = building->position().x - wall.size.x / 2;
    struct Case {
        const char* name;
        Vec3 start;
        float heading;
        float velocityX;
        float stopBefore;  // the x the bus's front may not pass
    };
    const Case cases[] = {
        {"into a building", {-30, 0, building->position().z}, 90, 10, buildingWest},
        {"into the edge wall", {-30, 0, 0}, -90, -10, -45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<SceneObject> bus = w.createObject(c.name);
        bus->setPose(c.start, engine::Quat::euler(0, c.heading, 0));
        engine::Rigidbody& rb = bus->addComponent<engine::Rigidbody>().get();
        rb.mass = 2000;
        engine::BoxCollider& box = bus->addComponent<engine::BoxCollider>().get();
        box.size = {2.5f, 3, 10};
        box.center = {0, 1.5f, 0};
        seconds(0.1);
        rb.setVelocity({c.velocityX, 0, 0});
        seconds(3);
        const float front = bus->position().x + (c.velocityX > 0 ? 5.0f : -5.0f);
        if (c.velocityX > 0) {
            EXPECT_LE(front, c.stopBefore + 0.1f);
        } else {
            EXPECT_GE(front, c.stopBefore - 0.1f);
        }
        EXPECT_NEAR(bus->position().y, 0, 0.1f);  // standing on the ground, not sunk into it
        bus->setActive(false);
    }
}

TEST_F(StreetGridTest, StudentsWalkRoundABlockOnItsPavement) {
    engine::RecastNavigation& nav = w.addService<engine::RecastNavigation>();
    build([](StreetGrid& s) {
        s.columns = 1;
        s.rows = 1;
    });
    // From the middle of the north pavement to the middle of the south one: round a corner,
    // never through the buildings in between.
    Ref<SceneObject> student = w.createObject("Student");
    student->setPosition({0, 0, 28.5f});
    engine::NavMeshAgent& agent = student->addComponent<engine::NavMeshAgent>().get();
    const Vec3 destination{0, 0, -28.5f};
    agent.setDestination(destination);
    int throughBlock = 0, frames = 0;
    for (; frames < 60 * 120; ++frames) {
        w.frame(kFrame);
        const Vec3 p = student->position();
        // The buildings keep 1 m inside the ring's inner edge (27 m from the middle).
        if (std::abs(p.x) < 26 && std::abs(p.z) < 26) ++throughBlock;
        if (std::hypot(p.x - destination.x, p.z - destination.z) < 0.1f) break;
    }
    EXPECT_LT(frames, 60 * 120) << "the student never arrived";
    EXPECT_EQ(throughBlock, 0);
    // Half the ring, corners cut: about 27 m to a corner, 55 m along the side and 27 m back,
    // where the straight line through the block is 57 m.
    EXPECT_GE(frames * kFrame * agent.speed, 100);
    EXPECT_TRUE(nav.mesh().isOnMesh(student->position()));
    EXPECT_EQ(engine::log().errorCount(), 0);
}

// --- Crossings and furniture --------------------------------------------------------------

TEST_F(StreetGridTest, EveryArmOfEveryIntersectionHasACrossingOffTheJunction) {
    StreetGrid& g = build();
    const StreetGraph graph = g.graph();
    const std::vector<StreetGrid::Crossing> crossings = g.crossings();
    ASSERT_EQ(crossings.size(), 120u);  // one at each end of the sixty street blocks
    std::vector<int> arms(graph.intersections.size(), 0);
    for (const StreetGrid::Crossing& c : crossings) {
        ++arms[static_cast<std::size_t>(c.intersection)];
        const Vec3 junction =
            graph.intersections[static_cast<std::size_t>(c.intersection)].position;
        // 9.5 m out along its arm, its near edge clear of the junction's square, kerb to kerb.
        expectNear(c.centre, junction + c.along * 9.5f);
        EXPECT_FLOAT_EQ(c.width, 14);
        EXPECT_FLOAT_EQ(c.depth, 4);
        const Vec3 across{c.along.z, 0, -c.along.x};
        for (float a : {-1.0f, 1.0f}) {
            for (float b : {-1.0f, 1.0f}) {
                const Vec3 corner = c.centre + c.along * (b * 1.999f) + across * (a * 6.999f);
                EXPECT_TRUE(onStreet(g, corner)) << c.intersection;
                for (const StreetGraph::Intersection& i : graph.intersections)
                    EXPECT_FALSE(std::abs(corner.x - i.position.x) < 7 &&
                                 std::abs(corner.z - i.position.z) < 7)
                        << "a crossing of " << c.intersection << " lies in a junction";
            }
        }
    }
    for (const StreetGraph::Intersection& i : graph.intersections) {
        const bool edgeLine = i.line == 0 || i.line == 5, edgeCross = i.cross == 0 || i.cross == 5;
        EXPECT_EQ(arms[static_cast<std::size_t>(i.cross * 6 + i.line)], edgeLine && edgeCross   ? 2
                                                                        : edgeLine || edgeCross ? 3
                                                                                                : 4)
            << "line " << i.line << ", cross " << i.cross;
    }
    // South of (37, -37): northbound traffic arrives in the lane x = 40.5 and waits behind the
    // stop line 1 m beyond the crossing.
    const auto south = std::find_if(crossings.begin(), crossings.end(), [](const auto& c) {
        return c.intersection == 15 && c.along.z < 0;
    });
    ASSERT_NE(south, crossings.end());
    expectNear(south->centre, {37, 0, -46.5f});
    expectNear(south->stopLine, {40.5f, 0, -49.7f});
}

// Every primitive a grid built below `root`, as its placement relative to the grid.
std::vector<std::string> primitives(const SceneObject& root, Vec3 origin) {
    std::vector<std::string> out;
    std::vector<const SceneObject*> open{&root};
    while (!open.empty()) {
        const SceneObject* o = open.back();
        open.pop_back();
        for (const Ref<engine::Component>& c : o->components()) {
            if (const auto* m = engine::refCast<engine::MeshRenderer>(c).tryGet()) {
                const Vec3 p = o->position() - origin + m->offset;
                out.push_back(o->path() + " " + m->shape + " " + std::to_string(p.x) + "," +
                              std::to_string(p.y) + "," + std::to_string(p.z) + " " +
                              std::to_string(m->size.x * m->size.y * m->size.z));
            }
        }
        for (const Ref<SceneObject>& child : o->children()) open.push_back(&child.get());
    }
    return out;
}

TEST_F(StreetGridTest, FurnitureStandsOnThePavementsClearOfTheStreetsAndTheKeptClearPlaces) {
    Ref<SceneObject> stop;
    {
        engine::detail::BuildScope scope(w);
        // A shelter 20 m long along the pavement x 27..30, turned to face the street.
        stop = w.createObject("Stop");
        stop->setPose({28.5f, 0, 81}, engine::Quat::euler(0, 90, 0));
        engine::MeshRenderer& shelter = stop->addComponent<engine::MeshRenderer>().get();
        shelter.size = {20, 2.5f, 1.4f};
        Ref<SceneObject> zones = w.createObject("Zones");
        Ref<SceneObject> zone = w.createObject("Zone", zones);
        zone->setPosition({-33.5f, 0, 0});
        zone->addComponent<engine::BoxCollider>()->isTrigger = true;
        w.createObject("NoCollider", zones)->setPosition({-53, 0, -44.9f});  // at a lamp of B2
    }
    StreetGrid& g = build([&](StreetGrid& s) {
        s.reserved = {"C3"};
        s.keepClear = {stop, w.findPath("Zones")};
    });
    struct Area {
        Vec3 min, max;
    };
    const Area clear[] = {{{27.8f, 0, 71}, {29.2f, 0, 91}}, {{-33.5f, 0, 0}, {-33.5f, 0, 0}}};
    int pieces = 0, nearUnlisted = 0;
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 5; ++column) {
            const std::string block = StreetGrid::blockName(column, row);
            const Ref<SceneObject> furniture = at(block + "/Furniture");
            ASSERT_TRUE(furniture) << block;
            for (const Ref<engine::Component>& c : furniture->components()) {
                const auto* m = engine::refCast<engine::MeshRenderer>(c).tryGet();
                ASSERT_TRUE(m);
                if (m->shape == "glow") continue;  // a lamp's light falls on the road too
                const Vec3 p = furniture->position() + m->offset;
                SCOPED_TRACE(block + " " + m->shape + " at " + std::to_string(p.x) + ", " +
                             std::to_string(p.z));
                for (float a : {-0.5f, 0.5f})
                    for (float b : {-0.5f, 0.5f})
                        EXPECT_FALSE(onStreet(g, p + Vec3{a * m->size.x, 0, b * m->size.z}));
                for (const Area& q : clear)
                    EXPECT_GT(std::hypot(std::max({q.min.x - p.x, 0.0f, p.x - q.max.x}),
                                         std::max({q.min.z - p.z, 0.0f, p.z - q.max.z})),
                              7.0f);
                if (std::hypot(p.x + 53, p.z + 44.9f) < 7) ++nearUnlisted;
                ++pieces;
            }
        }
    }
    // Two lamps and two trees to most of the hundred sides of blocks, a bench and a bin to half.
    EXPECT_GT(pieces, 100 * 8);
    EXPECT_GT(nearUnlisted, 0);  // an object below a listed one keeps clear only with a collider
    EXPECT_EQ(engine::log().errorCount(), 0);
}

TEST_F(StreetGridTest, EveryLoadBuildsTheSameDistrict) {
    auto setup = [](StreetGrid& s) {
        s.reserved = {"B2"};
        s.buildingColors = {engine::Color{1, 0, 0, 1}, engine::Color{0, 0, 1, 1}};
    };
    build(setup, {500, 0, 500});
    const std::vector<std::string> first = primitives(*city, city->position());
    build(setup, {500, 0, 500});
    const std::vector<std::string> second = primitives(*city, city->position());
    EXPECT_GT(first.size(), 1500u);
    EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace towntest
