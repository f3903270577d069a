// The desktop's sound device on SDL_mixer, on SDL's silent "dummy" audio driver: voices, their
// volumes, stopping, clips that cannot be read, the listener volume, pausing, and the music's
// stream.

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/audio/Mixer.h"
#include "platform/audio/SdlMixer.h"
#include "platform/core/Log.h"
#include "support/TempDir.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A mono 16-bit WAV of `seconds` of a 440 Hz tone.
void writeTone(const fs::path& file, double seconds) {
    const std::uint32_t rate = 22050;
    const auto samples = static_cast<std::uint32_t>(seconds * rate);
    std::ofstream out(file, std::ios::binary);
    // Writes the value's bytes in memory order, which matches WAV's little-endian fields on a
    // little-endian machine.
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    // The RIFF size counts what follows its own first 8 bytes: 36 bytes of header and 2 per
    // sample. Two seconds at 22050 Hz are 44100 samples, so 88200 bytes of data and 88236 here.
    u32(36 + samples * 2);
    out << "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out << "data";
    u32(samples * 2);
    for (std::uint32_t i = 0; i < samples; ++i)
        u16(static_cast<std::uint16_t>(
            static_cast<std::int16_t>(8000 * std::sin(i * 2 * 3.14159265 * 440 / rate))));
}

class SdlMixerTest : public ::testing::Test {
protected:
    SdlMixerTest() {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        log().clear();
        log().setEcho(false);
        writeTone(dir / "click.wav", 2);
        writeTone(dir / "music.wav", 2);
        std::ofstream(dir / "broken.wav") << "not a sound";
        mixer = SdlMixer::open(dir);
        // SDL_mixer marks a paused channel with the tick count, so that a pause within SDL's
        // first millisecond marks none: the device opens fast enough for that.
        while (SDL_GetTicks() == 0) {
        }
    }
    ~SdlMixerTest() override {
        mixer.reset();
        SDL_Quit();  // as the client does when its window closes
        log().setEcho(true);
    }

    const testsupport::TempDir dir{"sounds"};
    std::unique_ptr<SdlMixer> mixer;
};

TEST_F(SdlMixerTest, EachPlayIsAVoiceAtItsOwnVolumeUntilStopped) {
    ASSERT_TRUE(mixer) << "the dummy audio driver opens";
    const int music = mixer->play({"music"}, 0.5f, true, "Music");
    const int click = mixer->play({"click"}, 1, false, "Menu/Play");
    ASSERT_GT(music, 0);
    ASSERT_GT(click, 0);
    EXPECT_NE(music, click);
    EXPECT_TRUE(mixer->isPlaying(music));
    EXPECT_TRUE(mixer->isPlaying(click));
    // SDL_mixer volumes run from 0 to 128, so 0.5 gives 64 and 1 gives 128.
    EXPECT_EQ(mixer->deviceVolume(music), 64);
    EXPECT_EQ(mixer->deviceVolume(click), 128);
    mixer->stop(music);
    EXPECT_FALSE(mixer->isPlaying(music));
    EXPECT_EQ(mixer->deviceVolume(music), -1);
    EXPECT_TRUE(mixer->isPlaying(click)) << "stopping one voice leaves the others";
}

TEST_F(SdlMixerTest, AVoicesNewVolumeIsScaledByItsGroupsVolume) {
    ASSERT_TRUE(mixer);
    mixer->setGroupVolume(SoundGroup::Effects, 0.5f);
    const int engine = mixer->play({"music"}, 1, true, "Bus");
    const int music = mixer->play({"music"}, 1, true, "Music", SoundGroup::Music);
    // No group is passed for this voice, and it follows Effects: 1 x 0.5 x 128 = 64.
    EXPECT_EQ(mixer->deviceVolume(engine), 64);
    mixer->setVolume(engine, 0.5f);  // the engine's loop fades as the bus slows
    mixer->setVolume(music, 0.25f);
    // Both factors count: 0.5 x 0.5 x 128 = 32 here, and 0.25 x 1 x 128 = 32 for the music, whose
    // group was left alone.
    EXPECT_EQ(mixer->deviceVolume(engine), 32);
    EXPECT_EQ(mixer->deviceVolume(music), 32);
    mixer->setGroupVolume(SoundGroup::Effects, 1);  // the settings: the new volume stays
    EXPECT_EQ(mixer->deviceVolume(engine), 64);
    mixer->stop(engine);
    mixer->setVolume(engine, 1);  // an ended voice: nothing else changes
    EXPECT_EQ(mixer->deviceVolume(music), 32);
}

TEST_F(SdlMixerTest, WhilePausedEveryVoiceHoldsAndSoDoThosePlayedMeanwhile) {
    ASSERT_TRUE(mixer);
    const int engine = mixer->play({"music"}, 1, true, "Bus");
    mixer->pause();  // a full-screen ad
    // With -1, Mix_Paused returns how many channels are paused.
    EXPECT_EQ(Mix_Paused(-1), 1);
    const int horn = mixer->play({"click"}, 1, false, "Bus");
    EXPECT_EQ(Mix_Paused(-1), 2) << "a horn played under the ad is not heard";
    // A paused voice still counts as playing.
    EXPECT_TRUE(mixer->isPlaying(engine));
    EXPECT_TRUE(mixer->isPlaying(horn));
    mixer->resume();
    EXPECT_EQ(Mix_Paused(-1), 0);
    mixer->play({"click"}, 1, false, "Menu");
    EXPECT_EQ(Mix_Paused(-1), 0);
}

TEST_F(SdlMixerTest, StoppingAnEndedVoiceLeavesTheSoundThatTookItsChannel) {
    ASSERT_TRUE(mixer);
    const int first = mixer->play({"click"}, 1, false, "A");
    mixer->stop(first);
    const int second = mixer->play({"click"}, 1, false, "B");
    // The second clip may now sit on the channel the first one had, so a stale handle must not
    // reach it; nor may 0, which play returns for an unreadable clip.
    mixer->stop(first);
    mixer->stop(0);
    EXPECT_TRUE(mixer->isPlaying(second));
}

TEST_F(SdlMixerTest, WhenEveryChannelIsBusyTheOldestSoundMakesWay) {
    ASSERT_TRUE(mixer);
    std::vector<int> voices;
    // The <= plays one clip more than there are channels, so just the first voice has to go and
    // voices[1] survives.
    for (int i = 0; i <= SdlMixer::kChannels; ++i)
        voices.push_back(mixer->play({"click"}, 1, false, "Spam"));
    EXPECT_GT(voices.back(), 0);
    EXPECT_TRUE(mixer->isPlaying(voices.back()));
    EXPECT_FALSE(mixer->isPlaying(voices.front()));
    EXPECT_TRUE(mixer->isPlaying(voices[1]));
}

TEST_F(SdlMixerTest, AClipThatCannotBeReadStaysSilentAndIsReportedOnce) {
    ASSERT_TRUE(mixer);
    for (const char* name : {"missing", "broken"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(mixer->play({name}, 1, false, "Level/Horn"), 0);
        EXPECT_EQ(mixer->play({name}, 1, true, "Level/Horn"), 0);
        EXPECT_EQ(log().count(std::string("the clip '") + name +
                              "' played by 'Level/Horn' cannot be read"),
                  1);
    }
    EXPECT_GT(mixer->play({"click"}, 1, false, "Menu"), 0);
}

// The music streams on SDL_mixer's music stream, one track at a time: a voice like the others
// for its volume, pausing and stopping.
TEST_F(SdlMixerTest, TheMusicStreamsAsAVoiceOfItsOwnAndANewTrackReplacesIt) {
    ASSERT_TRUE(mixer);
    mixer->setGroupVolume(SoundGroup::Music, 0.5f);
    const int first = mixer->play({"music"}, 1, true, "Music", SoundGroup::Music);
    ASSERT_GT(first, 0);
    EXPECT_EQ(Mix_PlayingMusic(), 1) << "on the music stream";
    EXPECT_EQ(Mix_Playing(-1), 0) << "no channel of the effects";
    EXPECT_EQ(mixer->deviceVolume(first), 64);
    mixer->pause();
    EXPECT_EQ(Mix_PausedMusic(), 1);
    mixer->resume();
    EXPECT_EQ(Mix_PausedMusic(), 0);
    const int second = mixer->play({"click"}, 1, true, "Music", SoundGroup::Music);
    EXPECT_FALSE(mixer->isPlaying(first)) << "replaced";
    EXPECT_TRUE(mixer->isPlaying(second));
    mixer->stop(first);
    EXPECT_TRUE(mixer->isPlaying(second)) << "stopping the replaced track leaves the new one";
    mixer->stop(second);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

// The game's own sounds: every clip is made at the mixer's rate, so none is resampled when the
// game starts, and the music plays from its compressed file.
TEST(GameSounds, AreMadeAtTheMixersRateAndTheMusicPlaysCompressed) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const fs::path sounds = fs::path(SCHOOLBUS_ASSETS_DIR) / "sounds";
    int clips = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(sounds)) {
        if (e.path().extension() != ".wav") continue;
        std::ifstream in(e.path(), std::ios::binary);
        char header[28] = {};
        in.read(header, sizeof(header));
        std::uint32_t rate = 0;
        std::memcpy(&rate, header + 24, sizeof(rate));
        EXPECT_EQ(rate, static_cast<std::uint32_t>(kSoundRate)) << e.path().filename();
        ++clips;
    }
    EXPECT_GT(clips, 5);
    EXPECT_EQ(AudioClip{"music"}.fileIn(sounds).extension(), ".ogg");
    std::unique_ptr<SdlMixer> mixer = SdlMixer::open(sounds);
    ASSERT_TRUE(mixer);
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_EQ(Mix_QuerySpec(&frequency, &format, &channels), 1);
    EXPECT_EQ(frequency, kSoundRate);
    const int music = mixer->play({"music"}, 1, true, "Music", SoundGroup::Music);
    EXPECT_TRUE(mixer->isPlaying(music));
    mixer.reset();
    SDL_Quit();
}

TEST_F(SdlMixerTest, TheListenerVolumeIsTheDevicesOverallVolume) {
    ASSERT_TRUE(mixer);
    mixer->setListenerVolume(0.25f);
    EXPECT_EQ(SdlMixer::masterVolume(), 32);
    // Above the range, 3 is held to 1, which is 128 on the device.
    mixer->setListenerVolume(3);
    EXPECT_EQ(SdlMixer::masterVolume(), 128);
    // Installed as the game's mixer, it starts at the volume the game has set.
    audio().setListenerVolume(0.5f);
    // The fixture's pointer is null from here on, so the volume is read through the static
    // masterVolume: 0.5 x 128 = 64.
    audio().setMixer(std::move(mixer));
    EXPECT_EQ(SdlMixer::masterVolume(), 64);
    // Puts a null mixer in place before the fixture's SDL_Quit, and the next line returns the
    // volume to 1 for whatever runs later.
    audio().setMixer(std::make_unique<NullMixer>());
    audio().setListenerVolume(1);
}

}  // namespace
