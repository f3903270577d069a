// Meshes kept in a cache folder: read back as they were built, and never used when the file is
// stale or damaged: the mesh is built again, with one log line, and the file written over.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshCache.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A yard with a building in it, and a street leading off it.
NavMeshGeometry yard() {
    // Boxes are given by centre and half size. The yard covers 0 to 20 in x and z, and the street
    // runs on from x = 20 to 40 at z = 0 to 2. Both have their top at y = 0, so a path can cross
    // from one to the other.
    NavMeshGeometry g;
    g.addBox({10, -0.1f, 10}, {10, 0.1f, 10});
    g.addBox({30, -0.1f, 1}, {10, 0.1f, 1});
    g.addObstacle({10, 3, 10}, {3, 3, 3});
    return g;
}

// A file that cannot be opened gives an empty vector and no error.
std::vector<char> slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file, so a shortened vector leaves no old bytes at the end.
void spit(const fs::path& file, const std::vector<char>& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(),
                                                                  static_cast<long>(bytes.size()));
}

class NavMeshCacheTest : public testsupport::EngineTest {
protected:
    // Must stay above cache: members are set up in the order they are declared, and the cache
    // takes its path from this one.
    testsupport::TempDir folder{"navmesh-cache"};
    NavMeshCache cache{folder.path()};
    NavMeshGeometry geometry = yard();
    NavMeshDef def;

    // Builds from the fixture's present geometry and def, so a test that changes either gets
    // another mesh from its next call.
    NavMesh built() {
        NavMesh mesh;
        EXPECT_TRUE(mesh.build(geometry, def));
        return mesh;
    }
};

TEST_F(NavMeshCacheTest, AMeshReadBackAnswersAsTheOneBuilt) {
    const NavMesh original = built();
    NavMesh read;
    EXPECT_FALSE(cache.read(read, geometry, def)) << "nothing is kept yet";
    cache.write(original, geometry, def);
    ASSERT_TRUE(cache.read(read, geometry, def));
    EXPECT_EQ(read.polygonCount(), original.polygonCount());
    EXPECT_EQ(read.def().cellSize, original.def().cellSize);
    const NavPath a = original.findStraightPath({1, 0, 1}, {39, 0, 1}, {1, 1, 1});
    const NavPath b = read.findStraightPath({1, 0, 1}, {39, 0, 1}, {1, 1, 1});
    // Checked before the points, because two failed searches would also agree with each other.
    ASSERT_EQ(a.status, NavPathStatus::Found);
    ASSERT_EQ(a.points.size(), b.points.size());
    // Compares bits and not distances: a mesh read back must give exactly the same path. The sizes
    // were asserted equal above, so this stays within both arrays.
    EXPECT_EQ(std::memcmp(a.points.data(), b.points.data(), a.points.size() * sizeof(Vec3)), 0);
    EXPECT_EQ(log().warningCount(), 0);
}

TEST_F(NavMeshCacheTest, AStaleOrDamagedFileIsNeverUsedAndSaysWhyOnce) {
    struct Case {
        const char* name;
        // May change the bytes of the file or the settings that the read will ask for. The
        // settings case leaves the file whole and makes it stale instead.
        std::function<void(std::vector<char>&, NavMeshDef&)> spoil;
        const char* reason;
    };
    const Case cases[] = {
        {"cut short", [](std::vector<char>& b, NavMeshDef&) { b.resize(b.size() / 2); },
         "do not match"},
        {"nearly empty", [](std::vector<char>& b, NavMeshDef&) { b.resize(5); }, "cut short"},
        {"a byte of a tile flipped",
         [](std::vector<char>& b, NavMeshDef&) { b[b.size() - 100] ^= 0x40; }, "do not match"},
        {"not a cache file", [](std::vector<char>& b, NavMeshDef&) { b[0] = 'X'; },
         "not a cache file"},
        {"other build settings", [](std::vector<char>&, NavMeshDef& d) { d.agentRadius = 0.4f; },
         "other build settings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log().clear();
        // The last case may have changed the settings, and each file must first be written with
        // the default ones.
        def = {};
        cache.write(built(), geometry, def);
        const fs::path file = cache.fileFor(geometry);
        std::vector<char> bytes = slurp(file);
        c.spoil(bytes, def);
        spit(file, bytes);
        NavMesh mesh;
        EXPECT_FALSE(cache.read(mesh, geometry, def));
        EXPECT_TRUE(mesh.empty()) << "nothing of it is used";
        EXPECT_EQ(log().warningCount(), 1);
        // Together with the single warning this shows that the reason and the news of the rebuild
        // share one line.
        EXPECT_EQ(log().count("navmesh cache"), 1);
        EXPECT_TRUE(log().contains(c.reason));
        EXPECT_TRUE(log().contains("built again"));
        // Built again and written over, it reads back.
        cache.write(built(), geometry, def);
        EXPECT_TRUE(cache.read(mesh, geometry, def));
    }
}

// The mesh's own check, for bytes whose hash holds but which do not make a mesh.
TEST_F(NavMeshCacheTest, SavedBytesThatDoNotAddUpMakeNoMesh) {
    const std::vector<unsigned char> saved = built().save();
    // Makes sure that cutting to 100 bytes below really shortens the data.
    ASSERT_GT(saved.size(), 200u);
    NavMesh mesh;
    // load returns its error, so an empty result means success.
    EXPECT_FALSE(mesh.load(saved).has_value()) << "the bytes as saved load";
    EXPECT_FALSE(mesh.empty());
    struct Case {
        const char* name;
        std::function<void(std::vector<unsigned char>&)> spoil;
    };
    const Case cases[] = {
        {"cut short", [](auto& b) { b.resize(b.size() - 1); }},
        {"a byte too many", [](auto& b) { b.push_back(0); }},
        {"only the header", [](auto& b) { b.resize(100); }},
        {"another format", [](auto& b) { b[4] ^= 1; }},
        // Detour's tile header: its magic, then six more ints before the vertex count.
        {"a tile's vertex count",
         [](auto& b) {
             const unsigned char magic[] = {'V', 'A', 'N', 'D'};
             auto tile = std::search(b.begin(), b.end(), std::begin(magic), std::end(magic));
             ASSERT_NE(tile, b.end());
             // The count follows seven ints of four bytes, so this changes byte 28 of the tile
             // header, its lowest on a little-endian machine. The header then no longer agrees
             // with the data behind it.
             ++tile[7 * 4];
         }},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = saved;
        c.spoil(bytes);
        EXPECT_TRUE(mesh.load(bytes).has_value()) << c.name;
        // The mesh still holds the good load when the first case begins, so a failed load must
        // also clear what was there.
        EXPECT_TRUE(mesh.empty()) << c.name;
    }
}

TEST_F(NavMeshCacheTest, AFileOfOtherGeometryUnderThisOnesNameIsNotUsed) {
    NavMeshGeometry other = geometry;
    other.addBox({-10, -0.1f, 10}, {5, 0.1f, 5});
    NavMesh otherMesh;
    ASSERT_TRUE(otherMesh.build(other, def));
    cache.write(otherMesh, other, def);
    // The file name depends on the geometry, so the read now finds a file that is whole but
    // belongs to another yard. Only what the file says of its geometry can give it away.
    fs::rename(cache.fileFor(other), cache.fileFor(geometry));
    NavMesh mesh;
    EXPECT_FALSE(cache.read(mesh, geometry, def));
    EXPECT_TRUE(log().contains("made from other geometry"));
}

TEST_F(NavMeshCacheTest, AFolderThatCannotBeWrittenIsSaidOnce) {
    const fs::path file = folder / "not-a-folder";
    std::ofstream(file) << "x";
    // A folder cannot be made inside a plain file, so every write of this cache fails.
    NavMeshCache blocked(file / "cache");
    blocked.write(built(), geometry, def);
    // The second failure adds no line, so a cache that cannot be written does not fill the log.
    blocked.write(built(), geometry, def);
    EXPECT_EQ(log().count("cannot write"), 1);
    NavMesh mesh;
    EXPECT_FALSE(blocked.read(mesh, geometry, def));
}

}  // namespace
}  // namespace engine
