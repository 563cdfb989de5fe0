// A sound file decoded whole into 16-bit samples, then handed to SDL's sound device until its last sample.
#include "FFSound.h"

#include "FFUtils.h"
#include "FFmpegLoader.h"
#include "FFmpegOwners.h"
#include "UnicodeProtocol.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Samples the device asks for at a time: about 23 ms at 44.1 kHz.
constexpr Uint16 SoundDeviceSamples = 1024;
// How much longer than the sound itself a device may take to play it before the sound is given up.
constexpr auto SoundDeviceSlack = std::chrono::seconds(10);

// A sound as the device takes it: interleaved 16-bit samples of one or two channels.
struct TDecodedSound {
    int Rate = 0;
    int Channels = 0;
    std::vector<uint8_t> Bytes;

    int FrameBytes() const { return 2 * Channels; }
};

// The decoder's frames converted to the sound's rate and channels (those of its first frame), whatever
// their own format, layout or rate.
class TSoundConverter {
public:
    explicit TSoundConverter(TDecodedSound& ASound) : FSound(ASound) {}
    ~TSoundConverter() { ff::av_channel_layout_uninit(&FSource); }

    // Appends AFrame's samples, or with a null frame what the resampler still holds; false when they
    // cannot be converted.
    bool Add(const AVFrame* AFrame)
    {
        if (AFrame && !Prepare(AFrame))
            return false;
        if (!FResampler)
            return true;
        const int room = ff::swr_get_out_samples(FResampler.get(), AFrame ? AFrame->nb_samples : 0) + 32;
        const size_t at = FSound.Bytes.size();
        FSound.Bytes.resize(at + size_t(room) * FSound.FrameBytes());
        uint8_t* out = FSound.Bytes.data() + at;
        const int got = ff::swr_convert(FResampler.get(), &out, room,
                                        AFrame ? const_cast<const uint8_t**>(AFrame->extended_data) : nullptr,
                                        AFrame ? AFrame->nb_samples : 0);
        FSound.Bytes.resize(at + size_t(std::max(got, 0)) * FSound.FrameBytes());
        return got >= 0;
    }

private:
    bool Prepare(const AVFrame* AFrame)
    {
        AVChannelLayout source{};
        if (AFrame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || AFrame->ch_layout.nb_channels <= 0)
            ff::av_channel_layout_default(&source, std::max(1, AFrame->ch_layout.nb_channels));
        else
            ff::av_channel_layout_copy(&source, &AFrame->ch_layout);
        const bool same = FResampler && AFrame->format == FFormat && AFrame->sample_rate == FRate &&
                          ff::av_channel_layout_compare(&source, &FSource) == 0;
        if (same) {
            ff::av_channel_layout_uninit(&source);
            return true;
        }
        if (FSound.Rate == 0) {
            FSound.Rate = AFrame->sample_rate;
            FSound.Channels = source.nb_channels == 1 ? 1 : 2;
        }
        // What the converter before still holds goes first.
        if (FResampler)
            Add(nullptr);
        AVChannelLayout target{};
        ff::av_channel_layout_default(&target, FSound.Channels);
        SwrContext* converter = nullptr;
        int r = ff::swr_alloc_set_opts2(&converter, &target, AV_SAMPLE_FMT_S16, FSound.Rate, &source,
                                        AVSampleFormat(AFrame->format), AFrame->sample_rate, 0, nullptr);
        FResampler.reset(converter);
        if (r >= 0)
            r = ff::swr_init(FResampler.get());
        ff::av_channel_layout_uninit(&target);
        ff::av_channel_layout_uninit(&FSource);
        FSource = source;
        FFormat = AFrame->format;
        FRate = AFrame->sample_rate;
        if (r < 0)
            FResampler.reset();
        return r >= 0;
    }

    TDecodedSound& FSound;
    TSwrPtr FResampler;
    AVChannelLayout FSource{};
    int FFormat = -1;
    int FRate = 0;
};

// The first audio stream of AFileName, decoded whole; false with the reason.
bool DecodeSound(const std::string& AFileName, TDecodedSound& ASound, std::string& AReason)
{
    AVFormatContext* ic = nullptr;
    std::unique_ptr<TFFFileIO> io;
    struct TClose {
        AVFormatContext*& Context;
        std::unique_ptr<TFFFileIO>& IO;
        ~TClose() { CloseMediaInput(&Context, IO); }
    } close{ic, io};
    int r = OpenMediaInput(&ic, AFileName, nullptr, nullptr, io);
    if (r >= 0)
        r = ff::avformat_find_stream_info(ic, nullptr);
    if (r < 0) {
        AReason = LibErrorText(AFileName, r);
        return false;
    }
    const AVCodec* codec = nullptr;
    const int index = ff::av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (index < 0 || !codec) {
        AReason = AFileName + ": " + (index < 0 ? "no sound in it" : "no decoder for its sound");
        return false;
    }
    AVStream* st = ic->streams[index];
    TLockedCodecContextPtr dec(ff::avcodec_alloc_context3(codec));
    if (!dec || ff::avcodec_parameters_to_context(dec.get(), st->codecpar) < 0) {
        AReason = AFileName + ": cannot allocate its decoder";
        return false;
    }
    dec->pkt_timebase = st->time_base;
    {
        TLockGuard lock(CodecLock());
        r = ff::avcodec_open2(dec.get(), codec, nullptr);
    }
    if (r < 0) {
        AReason = LibErrorText(AFileName + ": error while opening decoder", r);
        return false;
    }
    TPacketPtr packet(ff::av_packet_alloc());
    TFramePtr frame(ff::av_frame_alloc());
    TSoundConverter converter(ASound);
    bool input = true;
    while (true) {
        if (input) {
            r = ff::av_read_frame(ic, packet.get());
            if (r < 0) {
                input = false;
                ff::avcodec_send_packet(dec.get(), nullptr);
            } else {
                if (packet->stream_index == index)
                    ff::avcodec_send_packet(dec.get(), packet.get());   // a damaged packet is passed over
                ff::av_packet_unref(packet.get());
            }
        }
        while ((r = ff::avcodec_receive_frame(dec.get(), frame.get())) >= 0) {
            const bool added = converter.Add(frame.get());
            ff::av_frame_unref(frame.get());
            if (!added) {
                AReason = AFileName + ": cannot convert its sound to 16-bit samples";
                return false;
            }
        }
        // Once the input has ended, the decoder has given what it held.
        if (!input)
            break;
    }
    converter.Add(nullptr);
    if (ASound.Bytes.empty()) {
        AReason = AFileName + ": no sound in it";
        return false;
    }
    return true;
}

// What the device's thread and the caller share while a sound plays.
struct TPlayback {
    const TDecodedSound* Sound = nullptr;
    size_t At = 0;           // bytes handed to the device
    bool Taken = false;      // the device asked again after the last sample: it has taken them all
    std::mutex Lock;
    std::condition_variable Moved;
};

// SDL's callback: the next bytes of the sound, silence after its end.
void FillDevice(void* AUser, Uint8* AStream, int ALength)
{
    auto* p = static_cast<TPlayback*>(AUser);
    std::lock_guard<std::mutex> lock(p->Lock);
    const std::vector<uint8_t>& bytes = p->Sound->Bytes;
    const size_t n = std::min(size_t(std::max(ALength, 0)), bytes.size() - p->At);
    if (n == 0 && !p->Taken) {
        p->Taken = true;
        p->Moved.notify_all();
    }
    std::memcpy(AStream, bytes.data() + p->At, n);
    std::memset(AStream + n, 0, size_t(std::max(ALength, 0)) - n);
    p->At += n;
}

std::string SDLError()
{
    const char* error = ff::SDL_GetError();
    return error && *error ? error : "unknown error";
}

}  // namespace

TSoundResult PlaySoundFile(const std::string& AFileName, std::string& AReason)
{
    TDecodedSound sound;
    if (!DecodeSound(AFileName, sound, AReason))
        return srUnplayable;
    if (ff::SDL_Init(SDL_INIT_AUDIO | SDL_INIT_NOPARACHUTE) != 0) {
        AReason = "no sound device: " + SDLError();
        ff::SDL_Quit();
        return srNoDevice;
    }
    TPlayback playback;
    playback.Sound = &sound;
    SDL_AudioSpec wanted{};
    wanted.freq = sound.Rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = Uint8(sound.Channels);
    wanted.samples = SoundDeviceSamples;
    wanted.callback = FillDevice;
    wanted.userdata = &playback;
    // Without a spec to fill, SDL converts the sound to what the device takes.
    if (ff::SDL_OpenAudio(&wanted, nullptr) < 0) {
        AReason = "no sound device for this sound: " + SDLError();
        ff::SDL_Quit();
        return srNoDevice;
    }
    ff::SDL_PauseAudio(0);
    const auto length = std::chrono::milliseconds(int64_t(sound.Bytes.size()) * 1000 / sound.FrameBytes() / sound.Rate);
    bool taken;
    {
        std::unique_lock<std::mutex> lock(playback.Lock);
        taken = playback.Moved.wait_for(lock, length + SoundDeviceSlack, [&] { return playback.Taken; });
    }
    // The close lets the device play what it holds to its end.
    ff::SDL_CloseAudio();
    ff::SDL_Quit();
    if (!taken) {
        AReason = "the sound device took no sound";
        return srNoDevice;
    }
    return srPlayed;
}
