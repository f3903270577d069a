#pragma once
// A recorded run of one level: what the run depends on (the game's version, the scenes it was
// played on, the saved keys and the clock it started with, the frame time), what the player did
// before each frame (the driving axes, the horn, the back key, the buttons clicked), where the bus
// went, and how the run ended. Played again in the same version on the same scenes, the same
// frames come out, to the last bit (the game's loop is deterministic at a fixed frame time).
//
// The file (".replay"), all integers little-endian, "varint" an unsigned LEB128 and "zigzag" a
// signed value folded into one:
//
//   "SBRP" u16 format version (kFormatVersion)
//   string game version, u64 content hash (contentHash of the scenes folder), u64 bits of the
//   frame time (a double), u64 bits of the game time and of the physics remainder at the start
//   varint key count, then per key: string name, zigzag value (the saved keys at the start)
//   varint finish frame, zigzag time in ms, zigzag coins, u64 scene hash (how the run ended)
//   varint run count, then per run: a byte (bits 0-2: throttle, brake, steer follow, each as a
//     zigzag of its change from the run before, else it is as before; bit 3 horn; bit 4 back
//     key; bits 5-7: frames in the run, 1..7, or 0 and a varint of them)
//   varint click count, then per click: varint frames after the click before it, string path
//   varint track point count, then per point (one each kTrackSeconds of the level's game time,
//     at most one a frame): zigzag x, y, z in
//     centimetres (within 10 km of the town's middle) and a byte of heading, the first from 0,
//     each later one from the one before
//   u32 CRC-32 of every byte before it
//
// where a string is a varint length and its bytes. A reader takes nothing on trust: a file that
// is not a replay, of another format, damaged (its CRC), or past the limits below is refused
// with a message that says which, before anything of it is used.
//
// Index of this file
// [SECTION] What a run holds
// [SECTION] Writing and reading

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace replay {

// --- What a run holds ---

inline constexpr std::uint16_t kFormatVersion = 2;
inline constexpr double kTrackSeconds = 1.0 / 6;  // game time between two points of the track
// Limits a reader holds a file to, each far beyond a real run: an hour of frames, a click a
// second, a key per saved value.
inline constexpr std::size_t kMaxFileBytes = 4 << 20;
inline constexpr std::uint32_t kMaxFrames = 60 * 60 * 60;
inline constexpr std::size_t kMaxClicks = 3600;
inline constexpr std::size_t kMaxKeys = 256;
inline constexpr std::size_t kMaxString = 256;

// What the player did before one frame: the driving axes in the steps the game reads them in
// (engine::kAxisSteps to 1).
struct FrameInput {
    std::int32_t throttle = 0;  // 0 .. kAxisSteps
    std::int32_t brake = 0;
    std::int32_t steer = 0;  // -kAxisSteps .. kAxisSteps
    bool horn = false;
    bool back = false;  // the back key went down
    friend bool operator==(const FrameInput&, const FrameInput&) = default;
};

struct Click {
    std::uint32_t frame = 0;  // before this frame of the run
    std::string path;         // the button's object
    friend bool operator==(const Click&, const Click&) = default;
};

// Where the bus was at a moment of the level's game time: the track a ghost drives along.
struct TrackPoint {
    float x = 0, y = 0, z = 0;
    float heading = 0;  // degrees about the up axis, 0 along +z
    friend bool operator==(const TrackPoint&, const TrackPoint&) = default;
};

// How the run ended.
struct Finish {
    std::uint32_t frame = 0;  // frames from the run's first to the one in which the level was won
    int timeMs = 0;           // the level's time, as its best time counts it
    int coins = 0;            // the balance after the reward
    std::uint64_t sceneHash = 0;
    friend bool operator==(const Finish&, const Finish&) = default;
};

struct Replay {
    std::string gameVersion;
    std::uint64_t contentHash = 0;
    double dt = 1.0 / 60;
    double startGameTime = 0;
    double startAccumulator = 0;
    std::vector<std::pair<std::string, int>> keys;  // the saved keys as the run started
    Finish finish;
    std::vector<FrameInput> frames;  // one per frame of the run, the finish frame the last
    std::vector<Click> clicks;       // in the order they were made
    std::vector<TrackPoint> track;

    int key(std::string_view name) const;  // a saved key at the start; 0 when absent
    int level() const;
    int bus() const;
    friend bool operator==(const Replay&, const Replay&) = default;
};

// --- Writing and reading ---

std::string encode(const Replay& replay);

enum class Refusal { NotAReplay, OtherFormat, Damaged, TooLarge, OtherVersion, OtherContent };

struct ReadResult {
    std::optional<Replay> replay;
    Refusal refusal = Refusal::Damaged;  // when there is none
    std::string message;                 // why there is none, for the player
};

// Reads a file's bytes; refuses what is not a well-formed replay of this format.
ReadResult decode(std::string_view bytes);
// Reads and also refuses a replay made by another version of the game or on other scenes.
ReadResult decodeFor(std::string_view bytes, std::string_view gameVersion,
                     std::uint64_t contentHash);
// A file, read as decodeFor does; a missing or unreadable file is refused with its name.
ReadResult readFile(const std::filesystem::path& file, std::string_view gameVersion,
                    std::uint64_t contentHash);
// Writes through a temporary file renamed into place, so that a crash never leaves half a replay.
bool writeFile(const std::filesystem::path& file, const Replay& replay);

// A hash of every scene file of the folder, names and bytes, in name order: a replay made on
// other scenes would not play the same.
std::uint64_t contentHash(const std::filesystem::path& scenesDir);
// contentHash of the folder the game plays from, worked out once: its scenes do not change
// while it runs.
std::uint64_t playedContentHash(const std::filesystem::path& scenesDir);

}  // namespace replay
