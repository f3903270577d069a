#pragma once
// The game binary run as a player or a tester starts it, for the tests of the executable itself.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct GameRun {
    int status = -1;  // the exit status, or 128 and the signal that ended the game
    std::string out;
    std::string err;
};

// Variables to change for the run: a value sets one (empty too), std::nullopt removes it.
using Environment = std::map<std::string, std::optional<std::string>>;

// Runs the game with `args`, `input` on its standard input, until it exits.
GameRun runGame(const std::vector<std::string>& args, const std::string& input = "",
                const Environment& env = {});

}  // namespace testsupport
