// libFuzzer target: any bytes through the replay reader. It must refuse them or read a replay,
// never crash, run past its limits or take memory beyond them, and what it reads must read back
// the same once written again. Seeds: replays of every shape, written by fuzz_replay_seeds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "replay/ReplayFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const replay::ReadResult read =
        replay::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read.replay) {
        if (read.message.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    const replay::ReadResult again = replay::decode(replay::encode(*read.replay));
    if (!again.replay || !(*again.replay == *read.replay)) std::abort();
    return 0;
}
