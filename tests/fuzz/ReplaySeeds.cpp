// Writes the seeds of fuzz_replay into the folder it is given: replays in the current format of
// the shapes a run takes (held keys, a wheel turned every frame, clicks, a long track, many saved
// keys), so that the fuzzer starts from files the reader reads whole.

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/input/Input.h"
#include "replay/ReplayFile.h"

namespace {

replay::Replay shaped(int frames, int steerEvery, int clicks, int keys) {
    replay::Replay r;
    r.gameVersion = "1.0.0";
    r.contentHash = 0x1234;
    r.startGameTime = 3.5;
    for (int k = 0; k < keys; ++k) r.keys.push_back({"Key" + std::to_string(k), k * 37 - 500});
    for (int i = 0; i < frames; ++i)
        r.frames.push_back({i % 300 < 200 ? engine::kAxisSteps : 0, i % 300 >= 250 ? 9000 : 0,
                            steerEvery > 0 ? (i / steerEvery) % 200 * 100 - 10000 : 0,
                            i % 97 == 0, i % 400 == 13});
    for (int c = 0; c < clicks; ++c)
        r.clicks.push_back({static_cast<std::uint32_t>(c * frames / (clicks + 1)),
                            "Panels/Panel" + std::to_string(c) + "/Button"});
    for (int i = 0; i < frames; i += 10)
        r.track.push_back({static_cast<float>(i % 400) * 0.37f - 74, 0.6f,
                           static_cast<float>(i / 400) * 1.5f - 148, static_cast<float>(i % 360)});
    r.finish = {static_cast<std::uint32_t>(frames - 1), frames * 17, 300, 0xabcdef};
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fuzz_replay_seeds FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const struct {
        const char* name;
        replay::Replay replay;
    } seeds[] = {
        {"one-frame", shaped(1, 0, 0, 0)},
        {"held-keys", shaped(3000, 0, 2, 4)},
        {"wheel-every-frame", shaped(2000, 1, 1, 10)},
        {"many-clicks", shaped(600, 7, 40, 2)},
        {"many-keys", shaped(120, 3, 0, 200)},
    };
    for (const auto& seed : seeds)
        if (!replay::writeFile(folder / (std::string(seed.name) + ".replay"), seed.replay))
            return 1;
    return 0;
}
