// Index of this file
// [SECTION] Bytes out
// [SECTION] Bytes in
// [SECTION] The replay
// [SECTION] Files

#include "replay/ReplayFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "platform/input/Input.h"

namespace replay {

namespace {

// The first four bytes of an encoded replay, written without a length. decode looks at them before
// the format and the check sum, so an unrelated file is refused as NotAReplay rather than as
// damaged.
constexpr std::string_view kMagic = "SBRP";
constexpr std::int64_t kTrackReachCm = 1000000;  // 10 km

// The common reflected CRC-32. The table is built once, on the first call, with one entry for each
// byte value, so that an input byte then costs one lookup instead of eight shifts.
std::uint32_t crc32(std::string_view bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xffffffffu;
    for (unsigned char b : bytes) c = table[(c ^ b) & 0xffu] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// Folds the sign into the lowest bit, so that small negative numbers stay short as varints: 0, -1,
// 1, -2 become 0, 1, 2, 3. The shift by 63 gives all ones for a negative v and zero otherwise.
std::uint64_t zigzag(std::int64_t v) {
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
// Undoes zigzag: the low bit becomes a mask of all ones or zero, so 3 gives 1 ^ -1 = -2 and 4
// gives 2.
std::int64_t unzigzag(std::uint64_t v) {
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
}

// Centimetres and a byte of heading: finer than a ghost needs, and small.
std::int64_t centimetres(float metres) { return std::llround(static_cast<double>(metres) * 100); }
std::uint8_t headingByte(float degrees) {
    // Taking away the floor brings the heading into one turn: -90 degrees is 0.75 of a turn, byte
    // 192. The mask catches rounding up to a full turn: 359.9 degrees gives 256, which wraps to 0.
    const double turns = static_cast<double>(degrees) / 360.0;
    return static_cast<std::uint8_t>(std::llround((turns - std::floor(turns)) * 256) & 0xff);
}

// --- Bytes out ---

class Writer {
public:
    void byte(std::uint8_t b) { out_.push_back(static_cast<char>(b)); }
    // Lowest byte first, made by shifts, so the file does not depend on the machine's byte order:
    // 0x0102 in two bytes is 02 01.
    void fixed(std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // Seven bits to a byte, lowest first, with the high bit set on all but the last: 300 is
    // written as AC 02. Values below 128 take one byte, which is what makes storing differences
    // pay.
    void varint(std::uint64_t v) {
        while (v >= 0x80) {
            byte(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        byte(static_cast<std::uint8_t>(v));
    }
    void signedVarint(std::int64_t v) { varint(zigzag(v)); }
    // Stores the exact bits of the double, so a time reads back identical, with no rounding on the
    // way.
    void real(double d) { fixed(std::bit_cast<std::uint64_t>(d), 8); }
    void text(std::string_view s) {
        varint(s.size());
        out_.append(s);
    }
    // Gives out the buffer itself: encode appends the magic to it without a length, takes the
    // check sum over it and at last moves it out.
    std::string& bytes() { return out_; }

private:
    std::string out_;
};

// --- Bytes in ---

struct Bad : std::runtime_error {
    // Travels with the message, so that the single catch in decode can fill in both halves of a
    // refusal.
    Refusal refusal;
    Bad(Refusal r, const std::string& what) : std::runtime_error(what), refusal(r) {}
};

class Reader {
public:
    // Keeps a view, not a copy: the bytes must outlive the reader.
    explicit Reader(std::string_view bytes) : in_(bytes) {}
    std::uint8_t byte() {
        // fixed and varint read through here, so this one check bounds them too.
        if (at_ >= in_.size()) throw Bad(Refusal::Damaged, "it ends early");
        return static_cast<std::uint8_t>(in_[at_++]);
    }
    std::uint64_t fixed(int bytes) {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(byte()) << (8 * i);
        return v;
    }
    std::uint64_t varint() {
        std::uint64_t v = 0;
        // Ten bytes at most, with shifts 0 to 63. If the tenth still has its high bit set, the
        // number is refused instead of being shifted out of range.
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t b = byte();
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        throw Bad(Refusal::Damaged, "a number in it is too long");
    }
    // A count of things that follow, each at least `minBytes` long: never more than the bytes
    // left could hold, nor than the limit.
    std::size_t count(std::size_t limit, std::size_t minBytes, const char* what) {
        const std::uint64_t n = varint();
        // The limit comes first, so that the product below is formed from a bounded n. Together
        // the two checks keep a few damaged bytes from causing a huge allocation or a long loop.
        if (n > limit) throw Bad(Refusal::TooLarge, std::string("it holds too many ") + what);
        if (n * minBytes > in_.size() - at_) throw Bad(Refusal::Damaged, "it ends early");
        return static_cast<std::size_t>(n);
    }
    std::int64_t signedVarint() { return unzigzag(varint()); }
    int int32() {
        const std::int64_t v = signedVarint();
        if (v < INT32_MIN || v > INT32_MAX) throw Bad(Refusal::Damaged, "a value is out of range");
        return static_cast<int>(v);
    }
    double real() {
        const double d = std::bit_cast<double>(fixed(8));
        // Any bit pattern can arrive here, NaN and infinity among them. The two start times get no
        // further check in decode, so they depend on this one.
        if (!std::isfinite(d)) throw Bad(Refusal::Damaged, "a time in it is not a number");
        return d;
    }
    std::string text() {
        const std::size_t n = count(kMaxString, 1, "letters in a name");
        // count has already made sure that n bytes are left, so at_ cannot pass the end.
        std::string s(in_.substr(at_, n));
        at_ += n;
        return s;
    }
    bool atEnd() const { return at_ == in_.size(); }

private:
    std::string_view in_;
    std::size_t at_ = 0;
};

// Run byte: which axes follow, the horn and the back key, and a short run length.
constexpr std::uint8_t kThrottleFollows = 1, kBrakeFollows = 2, kSteerFollows = 4, kHorn = 8,
                       kBack = 16;
// The five flags fill bits 0 to 4 and the length takes the three bits above them, hence a longest
// short run of 7.
constexpr int kShortRunShift = 5, kShortRunMax = 7;

void writeFrames(Writer& w, const std::vector<FrameInput>& frames) {
    std::vector<std::pair<FrameInput, std::uint64_t>> runs;
    // Equal neighbouring frames are joined first, so a steady stretch costs a few bytes: 600
    // frames that change only the horn take a head byte and a two-byte length.
    for (const FrameInput& f : frames)
        if (!runs.empty() && runs.back().first == f)
            ++runs.back().second;
        else
            runs.push_back({f, 1});
    w.varint(runs.size());
    // The first run is stored as differences from a default FrameInput. readFrames starts from the
    // same default, and the two must stay alike.
    FrameInput last;
    for (const auto& [f, length] : runs) {
        std::uint8_t head = (f.horn ? kHorn : 0) | (f.back ? kBack : 0);
        if (f.throttle != last.throttle) head |= kThrottleFollows;
        if (f.brake != last.brake) head |= kBrakeFollows;
        if (f.steer != last.steer) head |= kSteerFollows;
        // Five frames with only the horn on give 5 << 5 | 8 = 168. A longer run leaves the three
        // bits at 0, which tells the reader that a varint length follows.
        if (length <= kShortRunMax) head |= static_cast<std::uint8_t>(length << kShortRunShift);
        w.byte(head);
        if (length > kShortRunMax) w.varint(length);
        // Axes go out in the order throttle, brake, steer, and only where flagged. readFrames
        // takes them in the same order, since nothing else in the bytes tells them apart.
        if (head & kThrottleFollows) w.signedVarint(f.throttle - last.throttle);
        if (head & kBrakeFollows) w.signedVarint(f.brake - last.brake);
        if (head & kSteerFollows) w.signedVarint(f.steer - last.steer);
        last = f;
    }
}

std::vector<FrameInput> readFrames(Reader& r) {
    const std::size_t runs = r.count(kMaxFrames, 1, "frames");
    std::vector<FrameInput> frames;
    FrameInput f;
    for (std::size_t i = 0; i < runs; ++i) {
        const std::uint8_t head = r.byte();
        std::uint64_t length = head >> kShortRunShift;
        // Zero in the head means a long run. A zero in the varint as well is refused below, so
        // each run adds at least one frame.
        if (length == 0) length = r.varint();
        // This same check keeps frames.size() at or below kMaxFrames, so the subtraction cannot
        // wrap. It comes before the insert, so an absurd length allocates nothing.
        if (length == 0 || length > kMaxFrames - frames.size())
            throw Bad(Refusal::TooLarge, "it holds too many frames");
        // Horn and back are set afresh from each head, while an axis without its flag keeps the
        // value of the run before.
        f.horn = head & kHorn;
        f.back = head & kBack;
        // Each axis stays within its steps, so no sum can overflow.
        auto axis = [&](std::int32_t& value, std::int32_t lowest) {
            const std::int64_t v = value + r.signedVarint();
            if (v < lowest || v > engine::kAxisSteps)
                throw Bad(Refusal::Damaged, "a driving input in it is out of range");
            value = static_cast<std::int32_t>(v);
        };
        if (head & kThrottleFollows) axis(f.throttle, 0);
        if (head & kBrakeFollows) axis(f.brake, 0);
        if (head & kSteerFollows) axis(f.steer, -engine::kAxisSteps);
        frames.insert(frames.end(), static_cast<std::size_t>(length), f);
    }
    return frames;
}

}  // namespace

// --- The replay ---

int Replay::key(std::string_view name) const {
    // The first entry of that name wins if it is there twice.
    for (const auto& [k, v] : keys)
        if (k == name) return v;
    // A missing key reads as 0, just like a key stored as 0; level() and bus() pass that on.
    return 0;
}
int Replay::level() const { return key("Level"); }
int Replay::bus() const { return key("ActivePlayer"); }

// The order of the writes is the format: sections carry no tags, and decode reads them back in
// this same order. A change here needs the matching change there, and a new kFormatVersion so that
// the two layouts are told apart.
std::string encode(const Replay& replay) {
    Writer w;
    w.bytes().append(kMagic);
    w.fixed(kFormatVersion, 2);
    w.text(replay.gameVersion);
    w.fixed(replay.contentHash, 8);
    w.real(replay.dt);
    w.real(replay.startGameTime);
    w.real(replay.startAccumulator);
    w.varint(replay.keys.size());
    for (const auto& [name, value] : replay.keys) {
        w.text(name);
        w.signedVarint(value);
    }
    w.varint(replay.finish.frame);
    w.signedVarint(replay.finish.timeMs);
    w.signedVarint(replay.finish.coins);
    w.fixed(replay.finish.sceneHash, 8);
    writeFrames(w, replay.frames);
    w.varint(replay.clicks.size());
    std::uint32_t lastFrame = 0;
    for (const Click& c : replay.clicks) {
        // Clicks must be in frame order, as the unsigned difference would wrap otherwise. Clicks
        // on frames 30, 30 and 95 are stored as 30, 0 and 65.
        w.varint(c.frame - lastFrame);
        w.text(c.path);
        lastFrame = c.frame;
    }
    w.varint(replay.track.size());
    std::int64_t x = 0, y = 0, z = 0;
    for (const TrackPoint& p : replay.track) {
        // Rounded before the difference is taken, so the reader's running sums land on these same
        // centimetres and rounding errors do not add up along the track.
        const std::int64_t px = centimetres(p.x), py = centimetres(p.y), pz = centimetres(p.z);
        w.signedVarint(px - x);
        w.signedVarint(py - y);
        w.signedVarint(pz - z);
        w.byte(headingByte(p.heading));
        x = px, y = py, z = pz;
    }
    // Covers all bytes so far, magic and format included, so it has to be written last.
    w.fixed(crc32(w.bytes()), 4);
    return std::move(w.bytes());
}

// Checks from the outside in: size, magic, format, check sum, then the fields. A failure throws
// Bad and ends up as a refusal and a message in the result; the replay is set only after the last
// check, so a caller does not get half of one.
ReadResult decode(std::string_view bytes) {
    ReadResult result;
    try {
        if (bytes.size() > kMaxFileBytes)
            throw Bad(Refusal::TooLarge,
                      "it is larger than any replay (" + std::to_string(bytes.size()) + " bytes)");
        if (!bytes.starts_with(kMagic)) throw Bad(Refusal::NotAReplay, "it is not a replay");
        Reader head(bytes.substr(kMagic.size()));
        const auto format = static_cast<std::uint16_t>(head.fixed(2));
        // Tested before the check sum, so that a file of another format is named as such and not
        // called damaged, whatever its layout after these two bytes.
        if (format != kFormatVersion)
            throw Bad(Refusal::OtherFormat, "it is in replay format " + std::to_string(format) +
                                                ", this game reads " +
                                                std::to_string(kFormatVersion));
        // Ten bytes hold the magic, the format and the check sum. With fewer, body would be too
        // short for the substr calls below, which throw an exception that the catch does not take.
        if (bytes.size() < kMagic.size() + 2 + 4) throw Bad(Refusal::Damaged, "it ends early");
        const std::string_view body = bytes.substr(0, bytes.size() - 4);
        if (Reader(bytes.substr(body.size())).fixed(4) != crc32(body))
            throw Bad(Refusal::Damaged, "it is damaged (its check sum does not match)");

        Reader r(body.substr(kMagic.size() + 2));
        Replay p;
        p.gameVersion = r.text();
        p.contentHash = r.fixed(8);
        p.dt = r.real();
        if (!(p.dt > 0 && p.dt <= 0.1)) throw Bad(Refusal::Damaged, "its frame time is no frame's");
        p.startGameTime = r.real();
        p.startAccumulator = r.real();
        const std::size_t keys = r.count(kMaxKeys, 2, "saved keys");
        for (std::size_t i = 0; i < keys; ++i) {
            std::string name = r.text();
            p.keys.emplace_back(std::move(name), r.int32());
        }
        // Capped before narrowing, so a huge number cannot wrap to a small one. A frame at the cap
        // is refused below, since readFrames returns at most kMaxFrames frames and that finish
        // would need one more.
        p.finish.frame =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(r.varint(), kMaxFrames));
        p.finish.timeMs = r.int32();
        p.finish.coins = r.int32();
        p.finish.sceneHash = r.fixed(8);
        p.frames = readFrames(r);
        // Frames count from 0 and the winning one is included: a finish on frame 99 needs 100
        // frames.
        if (p.frames.size() != static_cast<std::size_t>(p.finish.frame) + 1)
            throw Bad(Refusal::Damaged, "its frames do not end at its finish");
        const std::size_t clicks = r.count(kMaxClicks, 2, "clicks");
        std::uint64_t frame = 0;
        for (std::size_t i = 0; i < clicks; ++i) {
            frame += r.varint();
            // Steps are unsigned and add up, so a click may share the frame of the one before, and
            // the finish frame itself is allowed.
            if (frame > p.finish.frame) throw Bad(Refusal::Damaged, "a click lies past its finish");
            p.clicks.push_back({static_cast<std::uint32_t>(frame), r.text()});
        }
        // At most one point a frame. Four bytes is the least a point takes: three varints and the
        // heading byte.
        const std::size_t points = r.count(p.frames.size(), 4, "points of the bus's track");
        std::int64_t x = 0, y = 0, z = 0;
        for (std::size_t i = 0; i < points; ++i) {
            // A track within kTrackReach of the town's middle, where a float keeps centimetres.
            auto step = [&](std::int64_t& at) {
                const std::int64_t d = r.signedVarint();
                // The longest step between two valid positions is from one edge to the other,
                // twice the reach. Testing d first keeps the sum on the next line from
                // overflowing.
                if (d < -2 * kTrackReachCm || d > 2 * kTrackReachCm ||
                    std::abs(at + d) > kTrackReachCm)
                    throw Bad(Refusal::Damaged, "its track leaves the town");
                at += d;
            };
            step(x), step(y), step(z);
            // 256 steps to the turn, so byte 64 is 90 degrees.
            const float heading = static_cast<float>(r.byte()) * 360.0f / 256.0f;
            p.track.push_back({static_cast<float>(x) / 100, static_cast<float>(y) / 100,
                               static_cast<float>(z) / 100, heading});
        }
        if (!r.atEnd()) throw Bad(Refusal::Damaged, "it has bytes past its end");
        result.replay = std::move(p);
    } catch (const Bad& e) {
        result.refusal = e.refusal;
        result.message = e.what();
    }
    return result;
}

ReadResult decodeFor(std::string_view bytes, std::string_view gameVersion,
                     std::uint64_t contentHash) {
    ReadResult result = decode(bytes);
    if (!result.replay) return result;
    if (result.replay->gameVersion != gameVersion) {
        result.refusal = Refusal::OtherVersion;
        // Built before the reset, which destroys the version string it quotes.
        result.message = "it was made by version " + result.replay->gameVersion +
                         " of the game, this is version " + std::string(gameVersion);
        result.replay.reset();
    } else if (result.replay->contentHash != contentHash) {
        result.refusal = Refusal::OtherContent;
        result.message = "it was made on other levels than this game's (its scenes differ)";
        result.replay.reset();
    }
    return result;
}

// --- Files ---

ReadResult readFile(const std::filesystem::path& file, std::string_view gameVersion,
                    std::uint64_t contentHash) {
    ReadResult result;
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    std::ifstream in(file, std::ios::binary);
    if (ec || !in) {
        // The refusal stays at its default here; only the message tells what happened.
        result.message = "cannot read " + file.string();
        return result;
    }
    // Refused by its size on disk, before the whole file is read into memory.
    if (size > kMaxFileBytes) {
        result.refusal = Refusal::TooLarge;
        result.message = file.string() + " is larger than any replay";
        return result;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    result = decodeFor(bytes, gameVersion, contentHash);
    if (!result.replay) result.message = file.string() + ": " + result.message;
    return result;
}

// Writes beside the target and renames at the end, so a failed write leaves the previous file as
// it was. A folder that cannot be made shows up when the stream fails, so its error is not looked
// at here.
bool writeFile(const std::filesystem::path& file, const Replay& replay) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const std::filesystem::path partial = file.string() + ".partial";
    {
        // The inner block closes the stream before the rename, as Windows may refuse to rename an
        // open file.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        const std::string bytes = encode(replay);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Also false when the file could not be opened or the write failed, since the stream keeps
        // its error state.
        if (!out.flush()) return false;
    }
    // Replaces a file already at that path.
    std::filesystem::rename(partial, file, ec);
    return !ec;
}

std::uint64_t contentHash(const std::filesystem::path& scenesDir) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // The scenes and the prefab files they include (prefabs/), each under its name in the folder.
    for (const std::filesystem::path& dir : {scenesDir, scenesDir / "prefabs"})
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
            if (entry.path().extension() == ".json") files.push_back(entry.path());
    // Directory order is unspecified, and the hash depends on the order of its input: without the
    // sort, equal folders could give different hashes.
    std::sort(files.begin(), files.end());
    // 64-bit FNV-1a: this is its standard starting value, and the multiplier in add is its prime.
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto add = [&](std::string_view bytes) {
        for (unsigned char b : bytes) h = (h ^ b) * 0x100000001b3ull;
    };
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        // generic_string uses forward slashes on Windows too, so the hash does not change with the
        // platform or with where the folder lies.
        add(f.lexically_relative(scenesDir).generic_string());
        // Ends the name, so that bytes moved between a name and its contents change the hash. The
        // length is given because a plain "\0" literal would make an empty view.
        add(std::string_view("\0", 1));
        add(bytes);
    }
    return h;
}

}  // namespace replay

namespace replay {

std::uint64_t playedContentHash(const std::filesystem::path& scenesDir) {
    // Kept until the program ends: a folder is read and hashed on the first call only, and scene
    // files changed after that do not alter the answer. Paths are compared as written, so two
    // spellings of one folder are hashed separately.
    static std::vector<std::pair<std::filesystem::path, std::uint64_t>> known;
    for (const auto& [dir, hash] : known)
        if (dir == scenesDir) return hash;
    known.emplace_back(scenesDir, contentHash(scenesDir));
    return known.back().second;
}

}  // namespace replay
