// The replay file: what is written reads back the same, and a file that is not a replay of this
// game, this version and these scenes is refused with a message that says which, whatever its
// bytes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/input/Input.h"
#include "replay/ReplayFile.h"
#include "support/RowName.h"
#include "support/TempDir.h"

namespace {

using replay::Refusal;

// The base of the tests below: a replay that decode accepts, which the refusal cases then alter in
// one respect. It has 30 + 41 + 500 = 571 frames, so its finish is at frame 570.
replay::Replay sample() {
    replay::Replay r;
    r.gameVersion = "9.9.9";
    r.contentHash = 0x0123456789abcdefull;
    r.dt = 1.0 / 60;
    r.startGameTime = 12.345678901234;
    r.startAccumulator = 0.0133333;
    // The round-trip test expects level() to be 4 and bus() to be 2 from these, so new values here
    // need new ones there. The -7 checks that a negative value survives.
    r.keys = {{"ActivePlayer", 2}, {"Level", 4}, {"TotalMoney", -7}, {"settings.streetLife", 2}};
    // Held keys, a ramp of the wheel, the horn, a back key press, a long run.
    for (int i = 0; i < 30; ++i) r.frames.push_back({engine::kAxisSteps, 0, 0, false, false});
    // The wheel goes from 0 to -32000 in steps of 800, so no two frames of the ramp are alike; the
    // horn sounds for its last ten.
    for (int i = 0; i <= 40; ++i)
        r.frames.push_back({engine::kAxisSteps, 0, -i * 800, i > 30, i == 20});
    for (int i = 0; i < 500; ++i) r.frames.push_back({0, engine::kAxisSteps, engine::kAxisSteps});
    // The finish must name the index of the last frame, or decode refuses the replay as damaged.
    r.finish = {static_cast<std::uint32_t>(r.frames.size() - 1), 9876, 1500, 0xfeedfacecafebeefull};
    // Two clicks share frame 25, so the comparison also checks that clicks within one frame keep
    // their order.
    r.clicks = {{0, "Panels/InstructionPanel/CloseButton"},
                {25, "Canvas/Pause"},
                {25, "Panels/PausePanel/Resume"}};
    // One point each tenth frame, 58 in all. Positions are multiples of a quarter and headings
    // whole 256ths of a turn (frame 10 gives 14.0625 degrees), which a float holds exactly, so the
    // points can be compared with ==.
    for (std::size_t i = 0; i < r.frames.size(); i += 10)
        r.track.push_back({-185.25f + static_cast<float>(i) * 0.5f, 0.75f, 37.0f,
                           static_cast<float>(i % 256) * 360.0f / 256.0f});
    return r;
}

TEST(ReplayFile, WhatIsWrittenReadsBackTheSame) {
    const replay::Replay r = sample();
    const replay::ReadResult read = replay::decode(replay::encode(r));
    ASSERT_TRUE(read.replay) << read.message;
    EXPECT_EQ(*read.replay, r);
    EXPECT_EQ(read.replay->level(), 4);
    EXPECT_EQ(read.replay->bus(), 2);
}

TEST(ReplayFile, HeldInputTakesAByteARun) {
    replay::Replay r = sample();
    const std::size_t before = replay::encode(r).size();
    // Copies of the last frame prolong its run without starting another. With the track cleared,
    // these 100000 frames have to cost less than the 58 points did.
    r.frames.insert(r.frames.end(), 100000, r.frames.back());
    r.finish.frame = static_cast<std::uint32_t>(r.frames.size() - 1);
    r.track.clear();
    EXPECT_LT(replay::encode(r).size(), before);  // the track's points were most of it
}

struct RefusalCase {
    const char* name;
    // A function rather than the bytes themselves, so that each file is built when its own test
    // runs, not when the table is initialised.
    std::string (*bytes)();
    Refusal refusal;
    const char* says;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// The sample with one byte changed, counted from its start or (negative) its end.
std::string flipped(long at) {
    std::string b = replay::encode(sample());
    // A negative position counts back from the size, so -1 is the last byte. The XOR turns over
    // one bit, so the byte differs whatever it held.
    b[static_cast<std::size_t>(at < 0 ? static_cast<long>(b.size()) + at : at)] ^= 0x20;
    return b;
}

// Changes the sample before it is encoded, so the bytes are consistent in themselves and decode
// has to object to the content. It takes a plain function pointer, so the lambdas passed in cannot
// capture.
std::string withTooMany(void (*grow)(replay::Replay&)) {
    replay::Replay r = sample();
    grow(r);
    return replay::encode(r);
}

const RefusalCase kRefusals[] = {
    {"Empty", [] { return std::string(); }, Refusal::NotAReplay, "not a replay"},
    {"SceneText", [] { return std::string("{\"objects\": []}"); }, Refusal::NotAReplay,
     "not a replay"},
    {"OtherFormat",
     [] {
         std::string b = replay::encode(sample());
         // The byte after the four letters "SBRP" is the format version. It must be judged before
         // the check sum, or this change would count as damage. The expected text spells a number
         // out, so a new kFormatVersion needs it changed too.
         b[4] = static_cast<char>(replay::kFormatVersion + 1);
         return b;
     },
     Refusal::OtherFormat, "format 3"},
    {"OneByteChanged", [] { return flipped(40); }, Refusal::Damaged, "damaged"},
    {"CheckSumChanged", [] { return flipped(-1); }, Refusal::Damaged, "damaged"},
    {"CutShort", [] { return replay::encode(sample()).substr(0, 5); }, Refusal::Damaged, "early"},
    {"CutInHalf",
     [] {
         const std::string b = replay::encode(sample());
         return b.substr(0, b.size() / 2);
     },
     Refusal::Damaged, "damaged"},
    {"LargerThanAnyReplay", [] { return "SBRP" + std::string(replay::kMaxFileBytes, '\0'); },
     Refusal::TooLarge, "larger"},
    {"TooManyFrames",
     [] {
         // One frame over the limit, with the finish moved to the new last index so that the count
         // is what decode objects to. Identical frames encode as one run; the expected word
         // "frames" tells this refusal from that of a file too large.
         return withTooMany([](replay::Replay& r) {
             r.frames.assign(replay::kMaxFrames + 1, {});
             r.finish.frame = replay::kMaxFrames;
             r.track.clear();
         });
     },
     Refusal::TooLarge, "frames"},
    {"TooManyClicks",
     [] {
         // Every click is on frame 0, well before the finish, so their number is the reason for
         // the refusal and not their place.
         return withTooMany([](replay::Replay& r) {
             r.clicks.assign(replay::kMaxClicks + 1, {0, "x"});
         });
     },
     Refusal::TooLarge, "clicks"},
    {"TooLongAName",
     [] {
         return withTooMany([](replay::Replay& r) {
             r.clicks = {{0, std::string(replay::kMaxString + 1, 'a')}};
         });
     },
     Refusal::TooLarge, "letters"},
    {"FramesNotEndingAtTheFinish",
     [] { return withTooMany([](replay::Replay& r) { r.finish.frame += 1; }); }, Refusal::Damaged,
     "finish"},
    {"AClickPastTheFinish",
     [] {
         // The finish is at 570, so this click falls on frame 571, one past the last frame.
         return withTooMany([](replay::Replay& r) {
             r.clicks.push_back({r.finish.frame + 1, "x"});
         });
     },
     Refusal::Damaged, "click"},
    {"NoFrameTime", [] { return withTooMany([](replay::Replay& r) { r.dt = 0; }); },
     Refusal::Damaged, "frame time"},
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, AreNamed) {
    const replay::ReadResult read = replay::decode(GetParam().bytes());
    // Stops here if the replay was accepted, since the refusal and message below would then mean
    // nothing.
    ASSERT_FALSE(read.replay);
    EXPECT_EQ(read.refusal, GetParam().refusal) << read.message;
    EXPECT_NE(read.message.find(GetParam().says), std::string::npos) << read.message;
}

INSTANTIATE_TEST_SUITE_P(ReplayFile, Refusals, ::testing::ValuesIn(kRefusals),
                         testsupport::RowName());

// Each refusal differs from the accepted call in one argument, so the version and the content are
// tested apart. The version message must name the file's own 9.9.9, not the 1.0.0 asked for.
TEST(ReplayFile, AReplayOfAnotherVersionOrOtherScenesIsRefusedSayingWhich) {
    const std::string bytes = replay::encode(sample());
    EXPECT_TRUE(replay::decodeFor(bytes, "9.9.9", 0x0123456789abcdefull).replay);
    const replay::ReadResult version = replay::decodeFor(bytes, "1.0.0", 0x0123456789abcdefull);
    EXPECT_EQ(version.refusal, Refusal::OtherVersion);
    EXPECT_NE(version.message.find("version 9.9.9"), std::string::npos) << version.message;
    const replay::ReadResult content = replay::decodeFor(bytes, "9.9.9", 1);
    EXPECT_EQ(content.refusal, Refusal::OtherContent);
    EXPECT_NE(content.message.find("other levels"), std::string::npos) << content.message;
}

TEST(ReplayFile, FilesAreWrittenWholeAndNamedWhenRefused) {
    const testsupport::TempDir dir("replayfile");
    // Nothing creates "sub" beforehand, so writeFile has to make the folder itself.
    const std::filesystem::path file = dir / "sub" / "best-4.replay";
    ASSERT_TRUE(replay::writeFile(file, sample()));
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".partial"));
    const replay::ReadResult read = replay::readFile(file, "9.9.9", 0x0123456789abcdefull);
    ASSERT_TRUE(read.replay) << read.message;
    EXPECT_EQ(*read.replay, sample());

    const replay::ReadResult missing = replay::readFile(dir / "none.replay", "9.9.9", 0);
    EXPECT_FALSE(missing.replay);
    EXPECT_NE(missing.message.find("none.replay"), std::string::npos) << missing.message;
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // readFile opens it.
    std::ofstream(dir / "text.replay") << "a note";
    const replay::ReadResult text = replay::readFile(dir / "text.replay", "9.9.9", 0);
    EXPECT_EQ(text.refusal, Refusal::NotAReplay);
    EXPECT_NE(text.message.find("text.replay"), std::string::npos) << text.message;
}

TEST(ReplayFile, TheContentHashFollowsEverySceneAndPrefabFile) {
    const testsupport::TempDir dir("contenthash");
    std::ofstream(dir / "A.json") << "{}";
    std::ofstream(dir / "B.json") << "{\"x\": 1}";
    const std::uint64_t first = replay::contentHash(dir);
    EXPECT_EQ(replay::contentHash(dir), first);
    // The new text is as long as the old one, so a hash of names and sizes alone would not change.
    std::ofstream(dir / "B.json") << "{\"x\": 2}";
    const std::uint64_t second = replay::contentHash(dir);
    EXPECT_NE(second, first);
    // The prefab files the scenes include count as the scenes do.
    std::filesystem::create_directory(dir / "prefabs");
    // First a new file in the subfolder has to change the hash, then new text in that same file.
    // The folder must exist by now, as an ofstream does not create it and would fail without a
    // word.
    std::ofstream(dir / "prefabs" / "Buses.json") << "{}";
    const std::uint64_t third = replay::contentHash(dir);
    EXPECT_NE(third, second);
    std::ofstream(dir / "prefabs" / "Buses.json") << "{\"prefabs\": {}}";
    EXPECT_NE(replay::contentHash(dir), third);
}

}  // namespace
