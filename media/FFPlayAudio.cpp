// The sound of the player: SDL's audio callback decodes on demand (never waiting), converts every frame
// to the device's signed 16-bit samples, feeds the audio display's ring, follows a video or external
// master clock and mixes at the component's volume. The audio display draws the wave or the spectrum of
// the sound when a file has no picture.
#include "FFPlayEngine.h"

#include "FFmpegEntries.h"
#include "FFmpegLogger.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace FFPlay {

namespace {

// The device's layout for its channel count.
AVChannelLayout DeviceLayout(int AChannels)
{
    AVChannelLayout layout{};
    ff::av_channel_layout_default(&layout, AChannels);
    return layout;
}

bool SameLayout(const AVChannelLayout& A, const AVChannelLayout& B)
{
    return ff::av_channel_layout_compare(&A, &B) == 0;
}

// Converts one decoded frame into audio_buf2; the number of bytes, or -1 when the frame is dropped.
int ConvertFrame(TVideoState* is, const AVFrame* AFrame)
{
    AVChannelLayout source{};
    if (AFrame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || AFrame->ch_layout.nb_channels <= 0)
        ff::av_channel_layout_default(&source, std::max(1, AFrame->ch_layout.nb_channels));
    else
        ff::av_channel_layout_copy(&source, &AFrame->ch_layout);

    if (!is->swr_ctx || AFrame->format != is->audio_src_fmt || AFrame->sample_rate != is->audio_src_rate ||
        !SameLayout(source, is->audio_src_layout)) {
        // A new converter for a new format, layout or rate (also in the middle of a stream).
        is->swr_ctx.reset();
        AVChannelLayout target = DeviceLayout(is->audio_tgt_channels);
        SwrContext* converter = nullptr;
        int r = ff::swr_alloc_set_opts2(&converter, &target, AV_SAMPLE_FMT_S16, is->audio_tgt_rate, &source,
                                        static_cast<AVSampleFormat>(AFrame->format), AFrame->sample_rate, 0, nullptr);
        is->swr_ctx.reset(converter);
        if (r >= 0)
            r = ff::swr_init(is->swr_ctx.get());
        ff::av_channel_layout_uninit(&target);
        if (r < 0) {
            const char* from = ff::av_get_sample_fmt_name(static_cast<AVSampleFormat>(AFrame->format));
            TEngine::LogError(is, Format("Cannot convert %s sample format to %s sample format", from ? from : "unknown",
                                         ff::av_get_sample_fmt_name(AV_SAMPLE_FMT_S16)));
            is->swr_ctx.reset();
            ff::av_channel_layout_uninit(&source);
            return -1;
        }
        is->audio_src_fmt = AFrame->format;
        is->audio_src_rate = AFrame->sample_rate;
        ff::av_channel_layout_uninit(&is->audio_src_layout);
        ff::av_channel_layout_copy(&is->audio_src_layout, &source);
    }
    ff::av_channel_layout_uninit(&source);

    const int frameBytes = 2 * is->audio_tgt_channels;
    const int outCount = ff::swr_get_out_samples(is->swr_ctx.get(), AFrame->nb_samples) + 32;
    // Room for the converted samples and a stretch of up to 10 % (with one sample frame to spare).
    const size_t needed = static_cast<size_t>(outCount) * frameBytes * 11 / 10 + frameBytes;
    if (is->audio_buf2.size() < needed)
        is->audio_buf2.resize(needed);
    uint8_t* out = is->audio_buf2.data();
    const int got = ff::swr_convert(is->swr_ctx.get(), &out, outCount, const_cast<const uint8_t**>(AFrame->extended_data),
                                    AFrame->nb_samples);
    if (got < 0) {
        TEngine::LogError(is, LibErrorText("Could not resample the audio", got));
        return -1;
    }
    return got * frameBytes;
}

}  // namespace

int TEngine::DecodeAudioFrame(TVideoState* is, double& APts)
{
    AVCodecContext* dec = is->audio_dec.get();
    for (;;) {
        if (is->paused || is->audioq.abort_request)
            return -1;
        while (is->audio_draining) {
            const int r = ff::avcodec_receive_frame(dec, is->audio_frame.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) {
                is->audio_draining = false;
                break;
            }
            if (r < 0) {
                Log(is, llInfo, LibErrorText("Could not decode the audio", r));
                is->audio_draining = false;
                break;
            }
            AVFrame* frame = is->audio_frame.get();
            if (frame->pts != AV_NOPTS_VALUE)
                is->audio_clock = static_cast<double>(frame->pts) * av_q2d(is->audio_st.load()->time_base);
            const int size = ConvertFrame(is, frame);
            ff::av_frame_unref(frame);
            if (size <= 0)
                continue;
            is->audio_buf = is->audio_buf2.data();
            APts = is->audio_clock;
            const int bytesPerSecond = 2 * is->audio_tgt_channels * is->audio_tgt_rate;
            is->audio_clock = is->audio_clock + static_cast<double>(size) / bytesPerSecond;
            if (is->external_clock_pending && !VideoPlays(is))
                SetExternalClock(is, APts);
            return size;
        }

        TPacketKind kind = pkData;
        AVPacket* pkt = is->audio_pkt.get();
        if (GetPacket(is->audioq, pkt, false, kind) <= 0)
            return -1;
        if (kind == pkFlush) {
            ff::avcodec_flush_buffers(dec);
            is->audio_draining = false;
            continue;
        }
        if (kind == pkEnd || pkt->size == 0) {
            ff::av_packet_unref(pkt);
            continue;
        }
        if (pkt->pts != AV_NOPTS_VALUE)
            is->audio_clock = static_cast<double>(pkt->pts) * av_q2d(is->audio_st.load()->time_base);
        const int r = ff::avcodec_send_packet(dec, pkt);
        ff::av_packet_unref(pkt);
        if (r < 0) {
            Log(is, llInfo, LibErrorText("Could not decode the audio", r));
            continue;
        }
        is->audio_draining = true;
    }
}

void TEngine::AudioOutputCallback(void* AArg, uint8_t* AStream, int ALen)
{
    auto* is = static_cast<TVideoState*>(AArg);
    TCustomPlayer* player = is->Owner;
    {
        // Paused, or at the announced end once its last sample went out, the device waits here (SDL's thread
        // would otherwise feed it silence at its own pace) until the resume, a seek that withdraws the end, or
        // the close; SDL has already filled the buffer with silence.
        std::unique_lock<std::mutex> lock(is->wake_mutex);
        is->wake_cond.wait(lock, [is] {
            return (!is->paused && !(EndAnnounced(is) && is->audio_buf_silent)) || is->audioq.abort_request ||
                   is->abort_request;
        });
    }
    player->Faudio_callback_time = WallTimeUs();
    while (ALen > 0) {
        if (is->audio_buf_index >= static_cast<int>(is->audio_buf_size)) {
            double pts = 0;
            const int size = DecodeAudioFrame(is, pts);
            if (is->audioq.abort_request)
                return;
            if (size < 0) {
                // Nothing ready: silence.
                if (is->audio_buf1.size() < 1024)
                    is->audio_buf1.resize(1024);
                std::memset(is->audio_buf1.data(), 0, 1024);
                is->audio_buf = is->audio_buf1.data();
                is->audio_buf_size = 1024;
                is->audio_buf_silent = true;
                ++is->SilenceBuffers;
            } else {
                is->audio_buf_silent = false;
                if (is->show_audio)
                    CopyToSampleArray(is, reinterpret_cast<const int16_t*>(is->audio_buf), size);
                is->audio_buf_size = static_cast<unsigned>(AdjustAudioSamples(is, is->audio_buf, size));
            }
            is->audio_buf_index = 0;
        }
        const int n = std::min(static_cast<int>(is->audio_buf_size) - is->audio_buf_index, ALen);
        if (player->FMute)
            std::memset(AStream, 0, n);
        else
            ff::SDL_MixAudio(AStream, is->audio_buf + is->audio_buf_index, static_cast<Uint32>(n),
                             std::min(128, player->FAudioVolume.load()));
        is->audio_buf_index += n;
        ALen -= n;
        AStream += n;
    }
}

// ---- audio display ----

namespace {

void FillScreenRect(SDL_Surface* AScreen, int AX, int AY, int AW, int AH, Uint32 AColor)
{
    SDL_Rect r;
    r.x = static_cast<Sint16>(AX);
    r.y = static_cast<Sint16>(AY);
    r.w = static_cast<Uint16>(std::max(0, AW));
    r.h = static_cast<Uint16>(std::max(0, AH));
    ff::SDL_FillRect(AScreen, &r, AColor);
}

int SampleAt(const TVideoState* is, int APos)
{
    return static_cast<int>(is->sample_array[((APos % SampleArraySize) + SampleArraySize) % SampleArraySize]);
}

// A trigger point: a zero crossing with the steepest fall nearby, so the wave stands still.
int WaveTrigger(const TVideoState* is, int AStart, int AChannels)
{
    int bestScore = INT_MIN;
    int best = AStart;
    for (int k = 0; k < 1000; k += AChannels) {
        const int p = (AStart + SampleArraySize - k) % SampleArraySize;
        const int a = SampleAt(is, p + 4 * AChannels);
        const int b = SampleAt(is, p + 5 * AChannels);
        const int score = SampleAt(is, p) - SampleAt(is, p + 9 * AChannels);
        if (((a < 0) != (b < 0)) && score > bestScore) {
            bestScore = score;
            best = p;
        }
    }
    return best;
}

// Where in the ring the drawing starts: the samples being heard now (the device's buffer and the time since
// its last callback taken back), or the last start while paused.
int AudioDisplayStart(TVideoState* is, bool AWave, int AChannels, int AWindow, int64_t ACallbackTime)
{
    if (is->paused)
        return is->last_i_start;
    int64_t delay = (static_cast<int64_t>(is->audio_buf_size) - is->audio_buf_index) / (2 * AChannels);
    if (ACallbackTime)
        delay -= ff::av_rescale(WallTimeUs() - ACallbackTime, is->audio_tgt_rate, 1000000);
    delay += 2 * AWindow;
    if (delay < AWindow)
        delay = AWindow;
    int start = static_cast<int>(((is->sample_array_index - delay * AChannels) % SampleArraySize + SampleArraySize) %
                                 SampleArraySize);
    if (AWave)
        start = WaveTrigger(is, start, AChannels);
    is->last_i_start = start;
    return start;
}

// The wave: one band per channel, a white column per sample from the band's middle.
void DrawWave(SDL_Surface* AScreen, TVideoState* is, int AStart, int AChannels)
{
    const int width = is->width, height = is->height;
    const Uint32 black = ff::SDL_MapRGB(AScreen->format, 0, 0, 0);
    const Uint32 white = ff::SDL_MapRGB(AScreen->format, 0xFF, 0xFF, 0xFF);
    FillScreenRect(AScreen, is->xleft, is->ytop, width, height, black);
    const int h = height / AChannels;
    const int amplitude = h * 9 / 20;
    for (int c = 0; c < AChannels; ++c) {
        int position = AStart + c;
        const int centre = is->ytop + c * h + h / 2;
        for (int x = 0; x < width; ++x) {
            const int y = (SampleAt(is, position) * amplitude) >> 15;
            if (y < 0)
                FillScreenRect(AScreen, is->xleft + x, centre + y, 1, -y, white);
            else
                FillScreenRect(AScreen, is->xleft + x, centre, 1, y, white);
            position = (position + AChannels) % SampleArraySize;
        }
    }
    for (int c = 1; c < AChannels; ++c)
        FillScreenRect(AScreen, is->xleft, is->ytop + c * h, width, 1, white);
    ff::SDL_UpdateRect(AScreen, is->xleft, is->ytop, width, height);
}

// The transform of AUsed channels' windows, made anew when the size changes; false when it can't be made.
bool TransformChannels(TVideoState* is, int AStart, int AChannels, int AUsed, int ABits, FFTSample* AData[2])
{
    const int frequencies = 1 << (ABits - 1);
    if (ABits != is->rdft_bits || !is->rdft) {
        // The old transform and buffers go before the new ones are made.
        is->rdft.reset();
        is->rdft.reset(ff::av_rdft_init(ABits, DFT_R2C));
        is->rdft_bits = ABits;
        // The transform's vector code needs its buffers aligned as the library aligns its memory.
        is->rdft_data.reset();
        is->rdft_data.reset(
            static_cast<FFTSample*>(ff::av_mallocz(sizeof(FFTSample) * 4 * static_cast<size_t>(frequencies))));
    }
    if (!is->rdft || !is->rdft_data)
        return false;
    AData[0] = is->rdft_data.get();
    AData[1] = is->rdft_data.get() + 2 * frequencies;
    for (int c = 0; c < AUsed; ++c) {
        int position = AStart + c;
        for (int i = 0; i < 2 * frequencies; ++i) {
            const double w = static_cast<double>(i - frequencies) / frequencies;
            AData[c][i] = static_cast<FFTSample>(SampleAt(is, position) * (1.0 - w * w));
            position = (position + AChannels) % SampleArraySize;
        }
        ff::av_rdft_calc(is->rdft.get(), AData[c]);
    }
    return true;
}

// The spectrum: one column per drawing, scrolling by overwriting the oldest.
void DrawSpectrumColumn(SDL_Surface* AScreen, TVideoState* is, int AStart, int AChannels, int ABits)
{
    const int used = std::min(AChannels, 2);
    FFTSample* data[2] = {nullptr, nullptr};
    if (!TransformChannels(is, AStart, AChannels, used, ABits, data))
        return;
    const int width = is->width, height = is->height;
    if (is->xpos >= width)
        is->xpos = is->xleft;
    const double norm = std::sqrt(static_cast<double>(1 << (ABits - 1)));
    for (int y = 0; y < height; ++y) {
        int level[2];
        for (int c = 0; c < 2; ++c) {
            // A mono sound shows its one channel in both levels.
            const FFTSample* d = data[c < used ? c : 0];
            const double re = d[2 * y];
            const double im = d[2 * y + 1];
            const double m = std::sqrt(re * re + im * im);
            level[c] = std::min(255, static_cast<int>(std::nearbyint(std::sqrt(m / norm))));
        }
        const Uint8 red = static_cast<Uint8>(level[0]), green = static_cast<Uint8>(level[1]);
        const Uint32 colour = ff::SDL_MapRGB(AScreen->format, red, green, static_cast<Uint8>((level[0] + level[1]) / 2));
        FillScreenRect(AScreen, is->xpos, is->ytop + height - 1 - y, 1, 1, colour);
    }
    ff::SDL_UpdateRect(AScreen, is->xpos, is->ytop, 1, height);
    if (++is->xpos >= is->xleft + width)
        is->xpos = is->xleft;
}

}  // namespace

void TEngine::DisplayAudio(TVideoState* is)
{
    TCustomPlayer* player = is->Owner;
    SDL_Surface* screen = player->Fscreen;
    if (!screen || is->width <= 0 || is->height <= 0)
        return;
    const int channels = std::max(1, is->audio_tgt_channels.load());
    const int bits = SpectrumBits(is->height);
    if (is->clear_display.exchange(0)) {
        const Uint32 black = ff::SDL_MapRGB(screen->format, 0, 0, 0);
        FillScreenRect(screen, is->xleft, is->ytop, is->width, is->height, black);
        ff::SDL_UpdateRect(screen, is->xleft, is->ytop, is->width, is->height);
    }
    const bool wave = is->show_audio == saWave;
    const int window = wave ? is->width : 2 * (1 << (bits - 1));
    // The sound callback goes on writing the samples: it waits for the drawing (a few columns' work).
    const std::lock_guard<std::mutex> lock(is->sample_mutex);
    const int start = AudioDisplayStart(is, wave, channels, window, player->Faudio_callback_time);
    if (wave)
        DrawWave(screen, is, start, channels);
    else
        DrawSpectrumColumn(screen, is, start, channels, bits);
}

}  // namespace FFPlay
