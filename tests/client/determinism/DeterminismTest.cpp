// Two headless runs of the same drive end with every transform the same, bit for bit, and with
// the hash recorded here: a change of physics, navigation or game code that moves anything in a
// level shows up in review as a change of kLevel1Hash.
//
// The drive: level 1 from a store that has seen no level won, played by the autopilot for 30 s
// of game time (the drive to the bus stop, the children walking to the bus through their zones,
// the drive on towards the school).
//
// When a change is meant to move things (the game scene's file, a level's code, physics), run
// this test, check that the two runs still agree, and copy the hash that the failure prints into
// kLevel1Hash.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "client/autopilot/Autopilot.h"
#include "client/driver/Game.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefStore.h"
#include "support/TempDir.h"

namespace {

constexpr std::uint64_t kLevel1Hash = 0xf4162cecd032d3b3;
constexpr int kFrames = 1800;

class Hash {
public:
    void add(std::uint32_t word) {
        for (int i = 0; i < 4; ++i) {
            value_ ^= (word >> (8 * i)) & 0xffu;
            value_ *= 0x100000001b3ull;  // FNV-1a
        }
    }
    void add(float f) { add(std::bit_cast<std::uint32_t>(f)); }
    void add(engine::Vec3 v) {
        add(v.x);
        add(v.y);
        add(v.z);
    }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ull;
};

// Every object depth first, in scene order: its active flag, position and rotation.
void addTransforms(const engine::SceneObject& o, Hash& hash) {
    hash.add(static_cast<std::uint32_t>(o.activeSelf()));
    hash.add(o.position());
    const engine::Quat q = o.rotation();
    hash.add(engine::Vec3{q.x, q.y, q.z});
    hash.add(q.w);
    for (const engine::Ref<engine::SceneObject>& child : o.children())
        if (const engine::SceneObject* c = child.tryGet()) addTransforms(*c, hash);
}

std::uint64_t driveLevel1() {
    const testsupport::TempDir dataDir("determinism");
    Hash hash;
    {
        engine::input().reset();
        client::Game game({SCHOOLBUS_ASSETS_DIR, dataDir});
        engine::prefs().setInt("SavedLevel", 0);
        engine::prefs().setInt("Level", 1);
        EXPECT_TRUE(game.start("MainScene"));
        client::Autopilot::attach(game.world());
        for (int i = 0; i < kFrames; ++i) game.frame();
        for (const engine::Ref<engine::SceneObject>& root : game.world().roots())
            if (const engine::SceneObject* o = root.tryGet()) addTransforms(*o, hash);
    }
    engine::input().reset();
    return hash.value();
}

TEST(Determinism, TwoDrivesOfLevel1EndWithTheSameTransformsAsRecorded) {
    engine::log().setEcho(false);
    const std::uint64_t first = driveLevel1();
    const std::uint64_t second = driveLevel1();
    engine::log().setEcho(true);
    EXPECT_EQ(first, second) << "two runs of the same drive differ";
    EXPECT_EQ(first, kLevel1Hash) << "the level moved differently; if that is meant, record 0x"
                                  << std::hex << first << " in kLevel1Hash";
}

}  // namespace
