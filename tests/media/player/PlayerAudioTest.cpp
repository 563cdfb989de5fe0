// The player's sound as SDL's disk driver writes it: the samples the ffmpeg tool decodes to signed 16-bit,
// at full volume, at half volume, or silence when muted.
#include "PlayerTestSupport.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

class PlayerDiskAudio : public TPlayerFixture {
protected:
    void SetUp() override
    {
        TPlayerFixture::SetUp();
        FOutput = TempDir() + "/device.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", FOutput.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "23", 1);
    }
    void TearDown() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
        TPlayerFixture::TearDown();
    }

    static std::vector<int16_t> ReadSamples(const std::string& AFile)
    {
        std::ifstream in(AFile, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }
    // What the device got from playing AFile to its end.
    std::vector<int16_t> Play(const std::string& AFile)
    {
        Rec.Clear();
        EXPECT_TRUE(Player->Open(AFile, 0, false)) << Player->LastErrMsg();
        EXPECT_TRUE(WaitState(psEnd, 1));
        Player->Stop(true);
        return ReadSamples(FOutput);
    }
    // The tool's decode of AFile as interleaved stereo 16-bit samples at 44.1 kHz.
    std::vector<int16_t> Decode(const std::string& AFile)
    {
        const std::string raw = TempDir() + "/tool.raw";
        EXPECT_TRUE(RunFFmpeg("-i \"" + AFile + "\" -map 0:a -f s16le -ac 2 -ar 44100 \"" + raw + "\""));
        return ReadSamples(raw);
    }
    // Where ANeedle lies in AHaystack, -1 when it does not.
    static long Find(const std::vector<int16_t>& AHaystack, const std::vector<int16_t>& ANeedle)
    {
        const auto it = std::search(AHaystack.begin(), AHaystack.end(), ANeedle.begin(), ANeedle.end());
        return it == AHaystack.end() ? -1 : static_cast<long>(it - AHaystack.begin());
    }

    std::string FOutput;
};

TEST_F(PlayerDiskAudio, TheDeviceGetsTheDecodedSamplesExactly)
{
    for (const char* name : {"pcm.wav", "clip2.mp4"}) {
        const std::vector<int16_t> tool = Decode(Fixture(name));
        ASSERT_GT(tool.size(), 44100u) << name;
        const std::vector<int16_t> played = Play(Fixture(name));
        EXPECT_GE(Find(played, tool), 0) << name << ": every sample, in order, unchanged";
    }
}

TEST_F(PlayerDiskAudio, VolumeScalesAndMuteSilences)
{
    const std::vector<int16_t> tool = Decode(Fixture("pcm.wav"));
    Player->SetAudioVolume(64);
    std::vector<int16_t> half(tool.size());
    for (size_t i = 0; i < tool.size(); ++i)
        half[i] = static_cast<int16_t>(tool[i] * 64 / 128);
    EXPECT_GE(Find(Play(Fixture("pcm.wav")), half), 0) << "half volume: every sample halved";

    Player->SetAudioVolume(128);
    Player->SetMute(true);
    const std::vector<int16_t> muted = Play(Fixture("pcm.wav"));
    EXPECT_GT(muted.size(), tool.size());
    EXPECT_TRUE(std::all_of(muted.begin(), muted.end(), [](int16_t s) { return s == 0; }));
}

}  // namespace
