// Two headless runs of the same drive end with every transform the same, bit for bit, and with
// the hash recorded here: a change of physics, navigation or game code that moves anything in a
// level shows up in review as a change of kLevel1Hashes.
//
// The drive: level 1 from a store that has seen no level won, played by the autopilot for 30 s
// of game time (the drive to the bus stop, the children walking to the bus through their zones,
// the drive on towards the school).
//
// When a change is meant to move things (the game scene's file, a level's code, physics), run
// this test, check that the two runs still agree, and copy the hashes that the failure prints
// into kLevel1Hashes.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "GameKeys.h"
#include "client/autopilot/Autopilot.h"
#include "client/driver/Game.h"
#include "platform/core/SceneHash.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefStore.h"
#include "support/TempDir.h"

namespace {

constexpr int kFrames = 1800;

// The recorded hash of each street life the player can choose: the walkers and cars move too.
struct Recorded {
    const char* name;
    int streetLife;  // settings.streetLife
    std::uint64_t hash;
};
constexpr Recorded kLevel1Hashes[] = {
    {"light street life (the default)", 1, 0xbb9869adedc17642},
    {"busy street life", 2, 0xb3a5f4b56892c328},
};

std::uint64_t driveLevel1(int streetLife) {
    const testsupport::TempDir dataDir("determinism");
    std::uint64_t hash = 0;
    {
        engine::input().reset();
        client::Game game({SCHOOLBUS_ASSETS_DIR, dataDir});
        engine::prefs().setInt("SavedLevel", 0);
        engine::prefs().setInt("Level", 1);
        engine::prefs().setInt(keys::kStreetLife, streetLife);
        EXPECT_TRUE(game.start("MainScene"));
        client::Autopilot::attach(game.world());
        for (int i = 0; i < kFrames; ++i) game.frame();
        hash = engine::sceneHash(game.world());
    }
    engine::input().reset();
    return hash;
}

TEST(Determinism, TwoDrivesOfLevel1EndWithTheSameTransformsAsRecorded) {
    engine::log().setEcho(false);
    for (const Recorded& r : kLevel1Hashes) {
        SCOPED_TRACE(r.name);
        const std::uint64_t first = driveLevel1(r.streetLife);
        const std::uint64_t second = driveLevel1(r.streetLife);
        EXPECT_EQ(first, second) << "two runs of the same drive differ";
        EXPECT_EQ(first, r.hash) << "the level moved differently; if that is meant, record 0x"
                                 << std::hex << first << " for it";
    }
    engine::log().setEcho(true);
}

}  // namespace
