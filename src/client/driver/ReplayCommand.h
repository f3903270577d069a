#pragma once
// The replay option (--replay FILE): a recorded run read from a file and played, headless to
// check it (one JSON line: how the played run ended, and whether as recorded) or in the window
// to watch it.

#include <filesystem>
#include <iosfwd>
#include <optional>

#include "client/driver/Game.h"
#include "replay/ReplayFile.h"

namespace client {

// The replay in `file` made by this version on the scenes of `assetsDir`; none, with the reason
// written to `err`, when it cannot be played.
std::optional<replay::Replay> readReplayOption(const std::filesystem::path& file,
                                               const std::filesystem::path& assetsDir,
                                               std::ostream& err);

// Plays `replay` in the started game to one frame past its finish and prints how it ended:
// kExitOk when as recorded, kExitCheckFailed when not.
int playReplayHeadless(Game& game, replay::Replay replay, std::ostream& out);

}  // namespace client
