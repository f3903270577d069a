/*
 * Reads a recorded run and plays it back headless to compare its finish with the recorded one. The
 * caller gets a replay from readReplayOption, then hands it with a started game to
 * playReplayHeadless, which steps frames until the player is done, prints one JSON line and turns
 * the comparison into an exit status.
 */
#include "client/driver/ReplayCommand.h"

#include <iomanip>
#include <ostream>
#include <sstream>

#include "GameVersion.h"
#include "client/driver/Script.h"

namespace client {

namespace {

// Quoted, since many JSON readers round integers above 2^53; 42 gives "0x000000000000002a".
std::string hex(std::uint64_t v) {
    std::ostringstream s;
    s << "\"0x" << std::hex << std::setw(16) << std::setfill('0') << v << '"';
    return s.str();
}

std::string json(const replay::Finish& f) {
    return "{\"frame\":" + std::to_string(f.frame) + ",\"timeMs\":" + std::to_string(f.timeMs) +
           ",\"coins\":" + std::to_string(f.coins) + ",\"sceneHash\":" + hex(f.sceneHash) + "}";
}

}  // namespace

std::optional<replay::Replay> readReplayOption(const std::filesystem::path& file,
                                               const std::filesystem::path& assetsDir,
                                               std::ostream& err) {
    replay::ReadResult read =
        replay::readFile(file, game::kVersion, replay::contentHash(assetsDir / "scenes"));
    if (!read.replay) err << "schoolbus: cannot play the replay " << read.message << '\n';
    return std::move(read.replay);
}

int playReplayHeadless(Game& game, replay::Replay replay, std::ostream& out) {
    // The level and finish are copied first, because the replay is moved into the game below.
    const int level = replay.level();
    const replay::Finish recorded = replay.finish;
    if (!game.playReplay(std::move(replay))) return kExitCheckFailed;
    const replay::ReplayPlayer& player = *game.replayPlayer();
    while (!player.done()) game.frame();
    const bool same = player.matches();
    out << "{\"level\":" << level << ",\"recorded\":" << json(recorded)
        << ",\"played\":" << (player.reached() ? json(*player.reached()) : "null")
        << ",\"same\":" << (same ? "true" : "false") << "}" << std::endl;
    // Stopped last: the line above still reads the player.
    game.stopReplay();
    return same ? kExitOk : kExitCheckFailed;
}

}  // namespace client
