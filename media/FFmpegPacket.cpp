// FFmpeg: the per-packet work of a conversion. OutputPacket decodes a packet (or copies it) and hands every
// frame to the audio, video or subtitle path of each output stream it feeds; WriteOutputPacket is the one
// door to the muxer; ReportProgress measures and reports.
#include "FFmpegTranscode.h"

#include "FFmpegLoader.h"
#include "FFUtils.h"
#include "ScopeExit.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>
#include <thread>

namespace {

// A frame for ACount samples in the encoder's sample format and channel layout; empty when memory runs out.
TFramePtr NewAudioFrame(const AVCodecContext* AEnc, int ACount, int ARate)
{
    TFramePtr f(ff::av_frame_alloc());
    if (!f)
        return f;
    f->nb_samples = ACount;
    f->format = AEnc->sample_fmt;
    f->sample_rate = ARate;
    ff::av_channel_layout_copy(&f->ch_layout, &AEnc->ch_layout);
    if (ff::av_frame_get_buffer(f.get(), 0) < 0)
        f.reset();
    return f;
}

// A picture or chunk of samples stamped further ahead of its stream than this (in seconds) waits for the next
// one before the gap before it is kept: a stamp damaged in one packet must not make the output hours long.
constexpr double MaxUncheckedGap = 1.0;
// How long the pictures or samples going on from one stamped that far last (in seconds) before the jump is
// taken as the stream's: one damaged stamp of an MPEG-PS or MPEG-TS packet moves all the pictures or audio
// frames in it. Pictures are held until then, at most MaxHeldPictures of them.
constexpr double MinConfirmedJump = 0.5;
constexpr size_t MaxHeldPictures = 32;
constexpr size_t MaxHeldChunks = 256;
constexpr int MaxHeldAudioReports = 10;
// Changes of the decoded sound's parameters the log tells of, per output stream.
constexpr int MaxSoundChangeReports = 10;
// Samples that overlap those given before by less than this (in seconds) go on after them: the rounding of
// stamps, an encoder's priming.
constexpr double MaxAudioOverlap = 0.1;
// Sound stamped further ahead of where its stream is than this (in seconds) waits for the chunks after it
// before the gap before it is kept: a chunk stamped late alone, its stream going on from before it, then goes
// on where the stream is instead of leaving a gap that the sound after it would have to fill.
constexpr double MaxUncheckedSoundGap = MinConfirmedJump;
// The packets whose bytes are remembered per input stream (to tell a piece of the file met again).
constexpr size_t MaxGivenPackets = 65536;
// The packets sent to a video decoder whose pictures may still come: more than any decoder holds.
constexpr size_t MaxPicturesDue = 256;
// Within this (in seconds) of each other, runs of the sound or pictures a stream gave are one.
constexpr double GivenJoin = 0.01;
// The runs of given sound or pictures remembered per output stream; beyond them the earliest are forgotten.
constexpr size_t MaxGivenRuns = 256;
// How many slots behind the output's next one a picture may lie and still take one (its own or the next):
// one further behind comes too late and is dropped, as a stream faster than the output has its pictures
// dropped. An output of variable rate takes a picture at its place, unless it lies half a slot and more
// behind.
constexpr double LateSlots = 1.1;
constexpr double LateSlotsVariable = 0.6;
// How much longer than the input's content read so far (what its packets last, its longest stream's) an
// output is made, in seconds: a gap as long as a format of discontinuous stamps keeps (its offset takes the
// jumps beyond 10 s) and a few seconds more. A jump of the stamps further than that, whatever its cause (a
// damaged stamp, a wrap, a piece of another file), is no gap of the input's: it is never filled.
constexpr double MaxBeyondContent = 15;

// The process-wide quantiser histogram of the progress line.
std::atomic<int> QpHistogram[52];

// Volume on decoded samples, by sample format: integers (x * vol + 128) >> 8 with clamping, floats
// scaled by vol / 256.
template <class T>
void ScaleInt(uint8_t* AData, int ACount, int AVolume, int64_t ALow, int64_t AHigh, int64_t AOffset = 0)
{
    T* p = reinterpret_cast<T*>(AData);
    for (int i = 0; i < ACount; ++i) {
        int64_t v = (int64_t(p[i]) - AOffset) * AVolume + 128;
        v = v >= 0 ? v >> 8 : -((-v) >> 8);
        v += AOffset;
        p[i] = T(std::clamp(v, ALow, AHigh));
    }
}

template <class T>
void ScaleFloat(uint8_t* AData, int ACount, int AVolume)
{
    T* p = reinterpret_cast<T*>(AData);
    const T k = T(AVolume) / T(256);
    for (int i = 0; i < ACount; ++i)
        p[i] *= k;
}

void ApplyVolume(AVFrame* AFrame, int AVolume)
{
    const AVSampleFormat fmt = AVSampleFormat(AFrame->format);
    const bool planar = ff::av_sample_fmt_is_planar(fmt);
    const int channels = AFrame->ch_layout.nb_channels;
    const int planes = planar ? channels : 1;
    const int count = planar ? AFrame->nb_samples : AFrame->nb_samples * channels;
    for (int p = 0; p < planes; ++p) {
        uint8_t* d = AFrame->extended_data[p];
        switch (fmt) {
        case AV_SAMPLE_FMT_U8:
        case AV_SAMPLE_FMT_U8P: ScaleInt<uint8_t>(d, count, AVolume, 0, 255, 128); break;
        case AV_SAMPLE_FMT_S16:
        case AV_SAMPLE_FMT_S16P: ScaleInt<int16_t>(d, count, AVolume, INT16_MIN, INT16_MAX); break;
        case AV_SAMPLE_FMT_S32:
        case AV_SAMPLE_FMT_S32P: ScaleInt<int32_t>(d, count, AVolume, INT32_MIN, INT32_MAX); break;
        case AV_SAMPLE_FMT_FLT:
        case AV_SAMPLE_FMT_FLTP: ScaleFloat<float>(d, count, AVolume); break;
        case AV_SAMPLE_FMT_DBL:
        case AV_SAMPLE_FMT_DBLP: ScaleFloat<double>(d, count, AVolume); break;
        default: break;
        }
    }
}

// Float samples past 16 (24 dB over full scale) come only from a damaged stream: some encoders abort the
// process on them (an assertion in libmp3lame). They are cut to that level, and NaN made silence.
template <class T>
void LimitFloat(uint8_t* AData, int ACount)
{
    T* p = reinterpret_cast<T*>(AData);
    for (int i = 0; i < ACount; ++i)
        p[i] = p[i] == p[i] ? std::clamp(p[i], T(-16), T(16)) : T(0);
}

void LimitFloatSamples(AVFrame* AFrame)
{
    const AVSampleFormat fmt = AVSampleFormat(AFrame->format);
    const bool planar = ff::av_sample_fmt_is_planar(fmt);
    const int planes = planar ? AFrame->ch_layout.nb_channels : 1;
    const int count = planar ? AFrame->nb_samples : AFrame->nb_samples * AFrame->ch_layout.nb_channels;
    for (int p = 0; p < planes; ++p) {
        if (fmt == AV_SAMPLE_FMT_FLT || fmt == AV_SAMPLE_FMT_FLTP)
            LimitFloat<float>(AFrame->extended_data[p], count);
        else if (fmt == AV_SAMPLE_FMT_DBL || fmt == AV_SAMPLE_FMT_DBLP)
            LimitFloat<double>(AFrame->extended_data[p], count);
    }
}

// The quality, picture type and errors an encoder attached to a packet.
void ReadQualityStats(const AVPacket* APkt, TAVOutputStream* AOst)
{
    size_t size = 0;
    const uint8_t* sd = ff::av_packet_get_side_data(APkt, AV_PKT_DATA_QUALITY_STATS, &size);
    if (!sd || size < 6)
        return;
    AOst->last_quality = int(uint32_t(sd[0]) | uint32_t(sd[1]) << 8 | uint32_t(sd[2]) << 16 | uint32_t(sd[3]) << 24);
    AOst->last_pict_type = sd[4];
    const int errors = std::min<int>(sd[5], 4);
    for (int i = 0; i < errors && 8 + size_t(i + 1) * 8 <= size; ++i) {
        uint64_t v = 0;
        std::memcpy(&v, sd + 8 + i * 8, 8);
        AOst->last_error[i] = v;
    }
}

// A view of AFrame without the crop bands (no pixels are copied); false for formats that cannot be cut.
bool CropView(AVFrame* ADst, const AVFrame* ASrc, int ATop, int ALeft, int ABottom, int ARight)
{
    const AVPixFmtDescriptor* desc = ff::av_pix_fmt_desc_get(AVPixelFormat(ASrc->format));
    if (!desc || (desc->flags & (AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL)))
        return false;
    if (ff::av_frame_ref(ADst, ASrc) < 0)
        return false;
    for (int p = 0; p < 4 && ADst->data[p]; ++p) {
        const bool chroma = p == 1 || p == 2;
        const int shiftW = chroma ? desc->log2_chroma_w : 0;
        const int shiftH = chroma ? desc->log2_chroma_h : 0;
        int step = 0;
        for (int c = 0; c < desc->nb_components; ++c)
            if (desc->comp[c].plane == p)
                step = std::max(step, int(desc->comp[c].step));
        ADst->data[p] += (ATop >> shiftH) * ADst->linesize[p] + (ALeft >> shiftW) * step;
    }
    ADst->width = ASrc->width - ALeft - ARight;
    ADst->height = ASrc->height - ATop - ABottom;
    return ADst->width > 0 && ADst->height > 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Packet output

void TCustomFFmpeg::Mux(TAVOutputStream* AOst, AVPacket* APkt)
{
    AVFormatContext* oc = AOst->file->oc.get();
    APkt->stream_index = AOst->index;
    // A subtitle stamped at or before the one before it was met again (a piece of the file repeated) or is
    // stamped wrong, and the muxer takes only rising times: it is dropped, as pictures and sound behind the
    // output are.
    if (AOst->st->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE && APkt->dts != AV_NOPTS_VALUE) {
        const bool equalTaken = oc->oformat->flags & AVFMT_TS_NONSTRICT;
        if (AOst->last_subtitle_dts != NO_TIME &&
            (APkt->dts < AOst->last_subtitle_dts || (APkt->dts == AOst->last_subtitle_dts && !equalTaken))) {
            Log(llWarning, Format("Stream #%d.%d: a subtitle stamped %0.3f s behind the one before was dropped",
                               AOst->file_index, AOst->index,
                               double(AOst->last_subtitle_dts - APkt->dts) * av_q2d(AOst->st->time_base)));
            return;
        }
        AOst->last_subtitle_dts = APkt->dts;
    }
    // The end of the last muxed packet is the stream's output time.
    int64_t ts = APkt->dts != AV_NOPTS_VALUE ? APkt->dts : APkt->pts;
    if (ts != AV_NOPTS_VALUE) {
        int64_t end = ff::av_rescale_q(ts + std::max<int64_t>(APkt->duration, 0), AOst->st->time_base,
            MicrosecondTimeBase);
        if (end > AOst->last_end_us)
            AOst->last_end_us = end;
        const int64_t start = ff::av_rescale_q(ts, AOst->st->time_base, MicrosecondTimeBase);
        if (AOst->file->first_us == AV_NOPTS_VALUE || start < AOst->file->first_us)
            AOst->file->first_us = start;
    }
    int r = ff::av_interleaved_write_frame(oc, APkt);
    if (oc->pb && oc->pb->error < 0)
        Raise(Format("Error writing output file '%s': %s", AOst->file->file_name, ErrorText(oc->pb->error)));
    if (r < 0)
        Raise(LibErrorText("av_interleaved_write_frame()", r));
    ++AOst->file->packets;
    ++AOst->packets;
}

void TCustomFFmpeg::FilterAndMux(TAVOutputStream* AOst, AVPacket* APkt, size_t AFilter)
{
    if (AFilter >= AOst->bsfs.size()) {
        if (APkt)
            Mux(AOst, APkt);
        return;
    }
    AVBSFContext* bsf = AOst->bsfs[AFilter].get();
    int r = ff::av_bsf_send_packet(bsf, APkt);
    if (r < 0) {
        const std::string msg = LibErrorText(Format("%s failed for stream %d, codec %s", bsf->filter->name,
                                                 AOst->index, (AOst->enc && AOst->enc->codec) ? AOst->enc->codec->name : "copy"),
            r);
        if (FOptions.Fexit_on_error)
            Raise(msg);
        Log(llError, msg);
        FilterAndMux(AOst, APkt, AFilter + 1);
        return;
    }
    TPacketPtr out(ff::av_packet_alloc());
    while (out && (r = ff::av_bsf_receive_packet(bsf, out.get())) >= 0) {
        FilterAndMux(AOst, out.get(), AFilter + 1);
        ff::av_packet_unref(out.get());
    }
    out.reset();
    if (!APkt)
        FilterAndMux(AOst, nullptr, AFilter + 1);
}

void TCustomFFmpeg::WriteOutputPacket(TAVOutputStream* AOst, AVPacket* APkt)
{
    APkt->stream_index = AOst->index;
    FilterAndMux(AOst, APkt, 0);
}

void TCustomFFmpeg::FlushBitstreamFilters(TTranscodeState& S)
{
    for (auto& p : S.ost_table)
        if (!p->bsfs.empty())
            FilterAndMux(p.get(), nullptr, 0);
}

// Sends one frame (or none: drain) to an encoder and writes what comes out. The size of the last packet.
int TCustomFFmpeg::EncodeAndWrite(TAVOutputStream* AOst, AVFrame* AFrame)
{
    AVCodecContext* enc = AOst->enc;
    // Audio frames are the stream's own (made from its FIFO): their samples may be changed.
    if (AFrame && enc->codec_type == AVMEDIA_TYPE_AUDIO)
        LimitFloatSamples(AFrame);
    int r = ff::avcodec_send_frame(enc, AFrame);
    if (r < 0 && r != AVERROR_EOF)
        Raise(enc->codec_type == AVMEDIA_TYPE_VIDEO ? "Video encoding failed" : "Audio encoding failed");
    int lastSize = 0;
    TPacketPtr owned(ff::av_packet_alloc());
    AVPacket* pkt = owned.get();
    if (!pkt)
        Raise(Format("Could not allocate a packet for the encoder of output stream #%d.%d", AOst->file_index,
                     AOst->index));
    // Each packet asked of the encoder is work (most of it, for an encoder that holds pictures back, while
    // it is drained at the end): a pause holds it here.
    for (;;) {
        FPauseGate.Wait(FBroken);
        if ((r = ff::avcodec_receive_packet(enc, pkt)) < 0)
            break;
        lastSize = pkt->size;
        if (enc->codec_type == AVMEDIA_TYPE_VIDEO) {
            ReadQualityStats(pkt, AOst);
            FOptions.Fvideo_size += pkt->size;
            if (AOst->logfile && enc->stats_out)
                std::fprintf(AOst->logfile.get(), "%s", enc->stats_out);
        } else {
            FOptions.Faudio_size += pkt->size;
        }
        ff::av_packet_rescale_ts(pkt, enc->time_base, AOst->st->time_base);
        WriteOutputPacket(AOst, pkt);
        ff::av_packet_unref(pkt);
    }
    owned.reset();
    if (r != AVERROR(EAGAIN) && r != AVERROR_EOF)
        Raise(enc->codec_type == AVMEDIA_TYPE_VIDEO ? "Video encoding failed" : "Audio encoding failed");
    return lastSize;
}

void TCustomFFmpeg::CopyPacket(TAVOutputStream* AOst, TAVInputStream* AIst, const AVPacket* APkt)
{
    if (AOst->frame_number == 0 && !(APkt->flags & AV_PKT_FLAG_KEY) && !FOptions.Fcopy_initial_nonkeyframes)
        return;
    const AVRational itb = AIst->st->time_base;
    const AVRational otb = AOst->st->time_base;
    const int64_t start = ff::av_rescale_q(FOptions.Fstart_time, MicrosecondTimeBase, otb);
    const AVMediaType type = AIst->st->codecpar->codec_type;
    if (type == AVMEDIA_TYPE_AUDIO)
        FOptions.Faudio_size += APkt->size;
    else if (type == AVMEDIA_TYPE_VIDEO) {
        FOptions.Fvideo_size += APkt->size;
        ++AOst->sync_opts;
    }
    TPacketPtr opkt(ff::av_packet_alloc());
    if (const int r = opkt ? ff::av_packet_ref(opkt.get(), APkt) : AVERROR(ENOMEM); r < 0)
        Raise(Format("Could not copy a packet of input stream #%d.%d to output stream #%d.%d: %s", AIst->file_index,
                     AIst->index, AOst->file_index, AOst->index, ErrorText(r)));
    opkt->pts = APkt->pts != AV_NOPTS_VALUE ? ff::av_rescale_q(APkt->pts, itb, otb) - start : AV_NOPTS_VALUE;
    opkt->dts = (APkt->dts != AV_NOPTS_VALUE ? ff::av_rescale_q(APkt->dts, itb, otb)
                                              : ff::av_rescale_q(AIst->pts, MicrosecondTimeBase, otb)) -
                start;
    opkt->duration = ff::av_rescale_q(APkt->duration, itb, otb);
    opkt->pos = -1;
    WriteOutputPacket(AOst, opkt.get());
    opkt.reset();
    ++AOst->frame_number;
}

// ---------------------------------------------------------------------------------------------------------
// Decoding and dispatch

// Decoded data reaches the encoders from the output's start time on; an input that was seeked to a start
// position may give pictures and samples from before it (the seek lands on the key frame before), which
// are decoded but not encoded.
bool TCustomFFmpeg::InWindow(const TAVInputStream* AIst) const
{
    if (FOptions.Fstart_time != 0 && AIst->pts < FOptions.Fstart_time)
        return false;
    return !(Finput_files[AIst->file_index].start_seek && AIst->pts < 0);
}

// A joined segment writes through the first segment's record, following its own input's clock.
template <typename TFn>
void TCustomFFmpeg::ForEachOutput(TTranscodeState& S, int AIstIndex, TFn&& AFn)
{
    for (auto& p : S.ost_table)
        if (p->source_index == AIstIndex) {
            p->primary->sync_ist = p->sync_ist;
            AFn(p->primary);
        }
}

void TCustomFFmpeg::CopyToOutputs(TTranscodeState& S, TAVInputStream* AIst, int AIstIndex, const AVPacket* APkt)
{
    if (FOptions.Fstart_time != 0 && AIst->pts < FOptions.Fstart_time)
        return;
    ForEachOutput(S, AIstIndex, [&](TAVOutputStream* ost) {
        if (!ost->encoding_needed)
            CopyPacket(ost, AIst, APkt);
    });
}

int TCustomFFmpeg::OutputPacket(TTranscodeState& S, TAVInputStream* AIst, int AIstIndex, const AVPacket* APkt)
{
    if (AIst->next_pts == AV_NOPTS_VALUE)
        AIst->next_pts = AIst->pts;
    // Decoded sound and pictures take their place from their frames' own stamps, or from the frames before
    // them where a frame has none: a decoder that works on several packets at once gives a frame packets
    // after the one it came from (lossless sound codecs, threaded video decoders), and the last packet's stamp
    // would place it that much late. Until a frame has come, the first packet starts the clock: packets
    // without a stamp before the first stamped one lie before it by what they last. (A stream copied moves
    // its clock with every packet.)
    if (APkt && !AIst->frame_clock_set) {
        if (APkt->dts != AV_NOPTS_VALUE && (!AIst->packet_clock_set || !AIst->decoding_needed)) {
            AIst->pts = AIst->next_pts =
                ff::av_rescale_q(APkt->dts, AIst->st->time_base, MicrosecondTimeBase) - AIst->unstamped_start;
            AIst->packet_clock_set = true;
        } else if (APkt->dts == AV_NOPTS_VALUE && !AIst->packet_clock_set) {
            AIst->unstamped_start += PacketDuration(AIst, APkt);
        }
    }
    // The decoding clock, against which the next packet's time stamp is checked for a jump.
    if (APkt && (APkt->dts != AV_NOPTS_VALUE || AIst->next_dts != NO_TIME)) {
        AIst->dts = APkt->dts != AV_NOPTS_VALUE ? ff::av_rescale_q(APkt->dts, AIst->st->time_base, MicrosecondTimeBase)
                                                 : AIst->next_dts;
        AIst->next_dts = AIst->dts + PacketDuration(AIst, APkt);
    }
    // Where the file's pictures are read to, by their packets' own stamps.
    if (APkt && AIst->st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !AIst->discard &&
        (APkt->dts != AV_NOPTS_VALUE || APkt->pts != AV_NOPTS_VALUE))
        Finput_files[AIst->file_index].pictures_dts = ff::av_rescale_q(
            APkt->dts != AV_NOPTS_VALUE ? APkt->dts : APkt->pts, AIst->st->time_base, MicrosecondTimeBase);

    if (!AIst->decoding_needed) {
        if (!APkt)
            return 0;
        AIst->pts = AIst->next_pts;
        AdvanceCopyClock(AIst, APkt);
        CopyToOutputs(S, AIst, AIstIndex, APkt);
        return 0;
    }
    if (AIst->st->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE)
        return APkt ? DecodeSubtitle(S, AIst, AIstIndex, APkt) : 0;
    return DecodeFrames(S, AIst, AIstIndex, APkt);
}

int64_t TCustomFFmpeg::PacketDuration(const TAVInputStream* AIst, const AVPacket* APkt)
{
    const AVCodecParameters* par = AIst->st->codecpar;
    if (APkt->duration > 0)
        return ff::av_rescale_q(APkt->duration, AIst->st->time_base, MicrosecondTimeBase);
    if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->frame_size > 0 && par->sample_rate > 0)
        return int64_t(par->frame_size) * 1000000 / par->sample_rate;
    if (const AVRational rate = PlausibleRate(AIst->st->avg_frame_rate); par->codec_type == AVMEDIA_TYPE_VIDEO && rate.num)
        return FrameDuration(rate);
    return 0;
}

void TCustomFFmpeg::AdvanceCopyClock(TAVInputStream* AIst, const AVPacket* APkt)
{
    AIst->next_pts += PacketDuration(AIst, APkt);
}

namespace {

// A decoded subtitle, freed when it leaves scope.
struct TSubtitleHolder {
    AVSubtitle Sub{};
    TSubtitleHolder() = default;
    TSubtitleHolder(const TSubtitleHolder&) = delete;
    TSubtitleHolder& operator=(const TSubtitleHolder&) = delete;
    ~TSubtitleHolder() { ff::avsubtitle_free(&Sub); }
};

} // namespace

int TCustomFFmpeg::DecodeSubtitle(TTranscodeState& S, TAVInputStream* AIst, int AIstIndex, const AVPacket* APkt)
{
    AIst->pts = AIst->next_pts;
    TSubtitleHolder sub;
    int got = 0;
    TPacketPtr work(ff::av_packet_alloc());
    ff::av_packet_ref(work.get(), APkt);
    const int r = ff::avcodec_decode_subtitle2(AIst->dec.get(), &sub.Sub, &got, work.get());
    work.reset();
    if (r < 0)
        return -1;
    if (got && InWindow(AIst))
        ForEachOutput(S, AIstIndex, [&](TAVOutputStream* ost) {
            if (ost->encoding_needed)
                DoSubtitleOut(ost, AIst, &sub.Sub, APkt->pts);
        });
    CopyToOutputs(S, AIst, AIstIndex, APkt);
    return 0;
}

namespace {

// Whether the packet's bytes were read before (the sound or picture decoded from it is met again),
// remembering them. Sound comes from its packet at once; a picture may come packets later (a decoder that
// reorders pictures or works on several at once): the packet's stamp waits with the answer until it comes.
void NotePacket(TAVInputStream* AIst, const AVPacket* APkt)
{
    uint64_t hash = 0xCBF29CE484222325ull;   // FNV-1a
    for (int i = 0; i < APkt->size; ++i)
        hash = (hash ^ APkt->data[i]) * 0x100000001B3ull;
    hash ^= uint64_t(APkt->size) << 32;
    const bool again = !AIst->packets_given.insert(hash).second;
    if (!again) {
        AIst->packets_given_order.push_back(hash);
        if (AIst->packets_given_order.size() > MaxGivenPackets) {
            AIst->packets_given.erase(AIst->packets_given_order.front());
            AIst->packets_given_order.pop_front();
        }
    }
    if (AIst->st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
        AIst->packet_met_again = again;
        return;
    }
    // A packet of the same stamp still waiting gave no picture (the decoder dropped it: a piece that starts
    // without its reference pictures): its entry goes, so that this packet's picture finds its own.
    const int64_t stamp = APkt->pts != AV_NOPTS_VALUE ? APkt->pts : APkt->dts;
    std::deque<std::pair<int64_t, bool>>& due = AIst->pictures_due;
    std::erase_if(due, [stamp](const std::pair<int64_t, bool>& AEntry) { return AEntry.first == stamp; });
    due.emplace_back(stamp, again);
    if (due.size() > MaxPicturesDue)
        due.pop_front();
}

// Whether a decoded picture came from a packet met again: the packet sent with its stamp.
bool PictureMetAgain(TAVInputStream* AIst, const AVFrame* AFrame)
{
    const int64_t stamp = AFrame->pts != AV_NOPTS_VALUE ? AFrame->pts : AFrame->pkt_dts;
    std::deque<std::pair<int64_t, bool>>& due = AIst->pictures_due;
    for (auto i = due.begin(); i != due.end(); ++i)
        if (i->first == stamp) {
            const bool again = i->second;
            due.erase(i);
            return again;
        }
    return false;
}

} // namespace

// The pictures or sound frames that may fail in a row while a decoder drains before it is given up on: more
// than any decoder holds.
constexpr int MaxDrainFailures = 64;

int TCustomFFmpeg::DecodeFrames(TTranscodeState& S, TAVInputStream* AIst, int AIstIndex, const AVPacket* APkt)
{
    // Audio and video: send the packet (none: drain), then take every frame it gives.
    AVCodecContext* dec = AIst->dec.get();
    int r = ff::avcodec_send_packet(dec, APkt);
    // A decoder that works on several pictures at once reports an earlier packet's error when it is sent
    // the next: the drain is sent again, so that the pictures it still holds come out.
    if (!APkt && r < 0 && r != AVERROR_EOF)
        r = ff::avcodec_send_packet(dec, nullptr);
    if (r < 0 && r != AVERROR_EOF && r != AVERROR(EAGAIN))
        return -1;
    const bool audio = AIst->st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
    if (APkt && APkt->size > 0)
        NotePacket(AIst, APkt);
    int frames = 0, failed = 0;
    AVFrame* frame = AIst->frame.get();
    for (;;) {
        r = ff::avcodec_receive_frame(dec, frame);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            break;
        // A picture that fails while the decoder drains is passed over: the ones after it may be whole (the
        // next packet takes them otherwise). Each failure is a picture the decoder held; a decoder that
        // keeps failing is given up on.
        if (r < 0 && (APkt || ++failed > MaxDrainFailures))
            return -1;
        if (r < 0)
            continue;
        ++frames;
        if (frames == 2 && APkt &&
            ((!AIst->showed_multi_packet_warning && FOptions.Fverbose > 0) || FOptions.Fverbose > 1)) {
            Log(llError, Format("Multiple frames in a packet from stream %d", APkt->stream_index));
            AIst->showed_multi_packet_warning = 1;
        }
        if (!audio) {
            AIst->packet_met_again = PictureMetAgain(AIst, frame);
            // A picture whose stamp went back from the one before it (not one the output's rate drops as
            // its stream is faster): only such a picture is placed anew behind the output.
            const int64_t stamp = frame->best_effort_timestamp;
            AIst->picture_stepped_back = stamp != AV_NOPTS_VALUE && AIst->last_picture_stamp != AV_NOPTS_VALUE &&
                                         stamp < AIst->last_picture_stamp;
            if (stamp != AV_NOPTS_VALUE)
                AIst->last_picture_stamp = stamp;
        }
        AdvanceDecodeClock(AIst, frame);
        if (audio && FOptions.Faudio_volume != 256 && ff::av_frame_make_writable(frame) >= 0)
            ApplyVolume(frame, FOptions.Faudio_volume);
        if (FOptions.Frate_emu) {
            int64_t now = ff::av_gettime() - AIst->start;
            if (AIst->pts - now > 1000)
                std::this_thread::sleep_for(std::chrono::microseconds(AIst->pts - now));
        }
        if (InWindow(AIst))
            ForEachOutput(S, AIstIndex, [&](TAVOutputStream* ost) {
                if (ost->encoding_needed)
                    EncodeFrame(ost, AIst, frame);
            });
        ff::av_frame_unref(frame);
    }
    if (APkt)
        CopyToOutputs(S, AIst, AIstIndex, APkt);
    return failed ? -1 : 0;
}

void TCustomFFmpeg::AdvanceDecodeClock(TAVInputStream* AIst, AVFrame* AFrame)
{
    if (AIst->st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
        // Sound stamped as the frame before it (a track whose sample durations are all 0) goes on after it.
        const int64_t stamp = AFrame->best_effort_timestamp;
        AIst->frame_stamp_us =
            stamp == AV_NOPTS_VALUE ? NO_TIME : ff::av_rescale_q(stamp, AIst->st->time_base, MicrosecondTimeBase);
        if (stamp != AV_NOPTS_VALUE && stamp != AIst->last_frame_stamp)
            AIst->next_pts = AIst->frame_stamp_us;
        AIst->last_frame_stamp = stamp;
        AIst->frame_clock_set = true;
        AIst->pts = AIst->next_pts;
        if (AFrame->sample_rate > 0)
            AIst->next_pts += int64_t(AFrame->nb_samples) * 1000000 / AFrame->sample_rate;
        return;
    }
    // A picture stamped as the picture before it (a track whose sample durations are all 0 stamps every
    // picture 0) has no place of its own: it takes the next one after that picture, as a picture without a
    // stamp does, rather than being dropped as one that came too late.
    const int64_t stamp = AFrame->best_effort_timestamp;
    if (stamp != AV_NOPTS_VALUE && stamp != AIst->last_frame_stamp)
        AIst->next_pts = ff::av_rescale_q(stamp, AIst->st->time_base, MicrosecondTimeBase);
    AIst->last_frame_stamp = stamp;
    AIst->frame_clock_set = true;
    AIst->pts = AIst->next_pts;
    // Pictures timed by their order go at the rate chosen for them (a decoder may set its own clock's rate,
    // as H.263's does, once it decoded a picture).
    const AVCodecContext* dec = AIst->dec.get();
    AVRational rate = PlausibleRate(AIst->order_timed ? AIst->picture_rate : dec->framerate);
    if (!rate.num)
        rate = PlausibleRate(AIst->st->avg_frame_rate);
    if (!rate.num)
        rate = PlausibleRate(AIst->st->r_frame_rate);
    if (rate.num)
        AIst->next_pts += int64_t(1000000) * rate.den / rate.num * (2 + AFrame->repeat_pict) / 2;
    AIst->quality = float(AFrame->quality);
    PreprocessVideoFrame(AIst, AFrame);
}

void TCustomFFmpeg::EncodeFrame(TAVOutputStream* AOst, TAVInputStream* AIst, AVFrame* AFrame)
{
    if (AIst->st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
        DoAudioOut(AOst, AIst, AFrame);
        return;
    }
    if (!FOptions.FEnableFilter || !AOst->filter_graph.Graph) {
        const int size = DoVideoOut(AOst, AIst, AFrame);
        if (!FOptions.Fvstats_filename.empty() && size)
            DoVideoStats(AOst, size);
        return;
    }
    // Pictures pass the stream's filter graph, which may give 0..n pictures for one.
    const int64_t pts = AFrame->pts;
    AFrame->pts = AIst->pts;
    const int added = GetFilteredVideoFrame(AOst, AFrame);
    AFrame->pts = pts;
    if (added < 0)
        return;
    while (GetFilteredVideoFrame(AOst, nullptr) > 0) {
        if (AOst->filtered->sample_aspect_ratio.num)
            AOst->enc->sample_aspect_ratio = AOst->filtered->sample_aspect_ratio;
        const int size = DoVideoOut(AOst, AIst, AOst->filtered.get());
        if (!FOptions.Fvstats_filename.empty() && size)
            DoVideoStats(AOst, size);
        ff::av_frame_unref(AOst->filtered.get());
    }
}

void TCustomFFmpeg::FlushEncoders(TTranscodeState& S)
{
    // A joined output encodes through the first segment's records.
    const int count = FJoinMode ? S.first_file_streams : S.nb_ostreams();
    for (int n = 0; n < count; ++n) {
        TAVOutputStream* ost = S.ost_table[n].get();
        if (!ost->encoding_needed || ost->flushed)
            continue;
        // Pictures a filter graph still holds come out first.
        if (ost->filter_graph.Graph && AddVideoFilterFrame(ost->filter_graph, nullptr) >= 0)
            while (GetFilteredVideoFrame(ost, nullptr) > 0) {
                int size = DoVideoOut(ost, ost->sync_ist, ost->filtered.get());
                if (!FOptions.Fvstats_filename.empty() && size)
                    DoVideoStats(ost, size);
                ff::av_frame_unref(ost->filtered.get());
            }
        // Pictures still held: too few came to show that the jump before them is real, unless the output's
        // sound went on past their place (the sound kept the same jump): then it is the stream's.
        if (!ost->held.empty()) {
            const double place = ost->held.front().ipts * av_q2d(ost->enc->time_base);
            int size = WriteHeldPictures(ost, ost->sync_ist, SoundReaches(S, ost->file) > place);
            if (!FOptions.Fvstats_filename.empty() && size)
                DoVideoStats(ost, size);
        }
        // Samples still held: too few came to show that the jump before them is real, unless the output's
        // pictures went on past their place (the pictures kept the same jump): then it is the stream's.
        if (!ost->held_audio.empty())
            WriteHeldAudio(ost, PicturesReach(S, ost->file) > ost->held_audio.front().ipts);
        if (ost->sync_ist)
            ReportMetAgain(ost, ost->sync_ist);
        if (ost->enc->codec_type == AVMEDIA_TYPE_VIDEO) {
            int size = RepeatLastPicture(ost);
            size = std::max(size, HoldLastPicture(S, ost));
            if (!FOptions.Fvstats_filename.empty() && size)
                DoVideoStats(ost, size);
        }
        FlushEncoder(ost);
    }
}

void TCustomFFmpeg::FlushEncoder(TAVOutputStream* AOst)
{
    if (!AOst->encoding_needed || AOst->flushed || !AOst->enc)
        return;
    AOst->flushed = true;
    AVCodecContext* enc = AOst->enc;
    if (enc->codec_type == AVMEDIA_TYPE_AUDIO) {
        // A resampler holds the last samples of its input back (its filter reaches past them): they come out
        // now, in whole frames first.
        if (AOst->swr && AOst->fifo) {
            uint8_t** data = nullptr;
            int count = 0;
            while (ConvertAudio(AOst, nullptr, data, count) && count > 0)
                WriteAudioFifo(AOst, data, count);
            EncodeAudioFrames(AOst);
        }
        // What is left in the FIFO: one short last frame, padded with silence for encoders that need whole
        // frames.
        int left = AOst->fifo ? ff::av_audio_fifo_size(AOst->fifo.get()) : 0;
        if (left > 0) {
            const bool variable = (enc->codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME |
                                                                AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) ||
                                  enc->frame_size <= 0;
            const int n = variable ? left : enc->frame_size;
            TFramePtr f = NewAudioFrame(enc, n, enc->sample_rate);
            if (!f)
                Raise(Format("Could not allocate the last audio frame of output stream #%d.%d", AOst->file_index,
                             AOst->index));
            ff::av_samples_set_silence(f->extended_data, 0, n, enc->ch_layout.nb_channels, enc->sample_fmt);
            ff::av_audio_fifo_read(AOst->fifo.get(), reinterpret_cast<void**>(f->extended_data), left);
            AOst->sync_opts = std::max(AOst->sync_opts, AOst->next_audio_pts);
            f->pts = AOst->sync_opts;
            AOst->sync_opts += n;
            EncodeAndWrite(AOst, f.get());
        }
        EncodeAndWrite(AOst, nullptr);
    } else if (enc->codec_type == AVMEDIA_TYPE_VIDEO) {
        EncodeAndWrite(AOst, nullptr);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Audio

namespace {

// The decoded sound's parameters as the log names them: "44100 Hz stereo fltp".
std::string SoundParameters(int ARate, const AVChannelLayout& ALayout, int AFormat)
{
    char layout[64] = "";
    if (ff::av_channel_layout_describe(&ALayout, layout, sizeof(layout)) < 0)
        std::snprintf(layout, sizeof(layout), "%d channels", ALayout.nb_channels);
    const char* format = ff::av_get_sample_fmt_name(AVSampleFormat(AFormat));
    return Format("%d Hz %s %s", ARate, layout, format ? format : "?");
}

}  // namespace

void TCustomFFmpeg::PrepareResampler(TAVOutputStream* AOst, const TAVInputStream* AIst, const AVFrame* AFrame)
{
    AVCodecContext* enc = AOst->enc;
    const int outRate = enc->sample_rate;
    const int outChannels = enc->ch_layout.nb_channels;
    // The frame's layout; an unspecified order counts as the default layout of its channel count.
    AVChannelLayout inLayout{};
    if (AFrame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        ff::av_channel_layout_default(&inLayout, AFrame->ch_layout.nb_channels);
    else
        ff::av_channel_layout_copy(&inLayout, &AFrame->ch_layout);
    // The decoded sound may change its rate, layout or sample format from one frame to the next (MP3s of two
    // rates joined, a damaged frame header): a resampler built for other samples would play them at the
    // wrong speed or on the wrong channels, so it is made again for each change, back and forth. What it
    // holds back of the samples before the change comes out first, into the FIFO, where the clock counts it.
    const bool known = AOst->swr_in_rate > 0;
    if (known && (AOst->swr_in_fmt != AFrame->format || AOst->swr_in_rate != AFrame->sample_rate ||
                  ff::av_channel_layout_compare(&AOst->swr_in_layout, &inLayout) != 0)) {
        const int reports = AOst->sound_change_reports++;
        if (reports < MaxSoundChangeReports)
            Log(llInfo, Format("Input stream #%d.%d: the decoded sound changes from %s to %s; it is converted as it "
                               "comes%s",
                               AIst->file_index, AIst->index,
                               SoundParameters(AOst->swr_in_rate, AOst->swr_in_layout, AOst->swr_in_fmt).c_str(),
                               SoundParameters(AFrame->sample_rate, inLayout, AFrame->format).c_str(),
                               reports + 1 == MaxSoundChangeReports ? " (further changes not reported)" : ""));
        if (AOst->swr) {
            uint8_t** data = nullptr;
            int count = 0;
            while (ConvertAudio(AOst, nullptr, data, count) && count > 0)
                WriteAudioFifo(AOst, data, count);
            AOst->swr.reset();
        }
    }
    const bool sameLayout = ff::av_channel_layout_compare(&inLayout, &enc->ch_layout) == 0;
    if (!sameLayout)
        AOst->audio_resample = 1;
    const bool needSwr = AOst->audio_resample || AFrame->format != enc->sample_fmt || AFrame->sample_rate != outRate;
    if (needSwr && !AOst->swr) {
        SwrContext* made = nullptr;
        int r = ff::swr_alloc_set_opts2(&made, &enc->ch_layout, enc->sample_fmt, outRate, &inLayout,
                                        AVSampleFormat(AFrame->format), AFrame->sample_rate, 0, nullptr);
        AOst->swr.reset(made);
        if (r >= 0) {
            ff::av_opt_set_int(AOst->swr.get(), "filter_size", 16, 0);
            ff::av_opt_set_int(AOst->swr.get(), "phase_shift", 10, 0);
            ff::av_opt_set_int(AOst->swr.get(), "linear_interp", 0, 0);
            ff::av_opt_set_double(AOst->swr.get(), "cutoff", 0.8, 0);
            r = ff::swr_init(AOst->swr.get());
        }
        if (r < 0) {
            AOst->swr.reset();
            ff::av_channel_layout_uninit(&inLayout);
            if (AOst->audio_resample || AFrame->sample_rate != outRate)
                Raise(Format("Can not resample %d channels @ %d Hz to %d channels @ %d Hz",
                    AFrame->ch_layout.nb_channels, AFrame->sample_rate, outChannels, outRate));
            Raise(Format("Cannot convert %s sample format to %s sample format",
                ff::av_get_sample_fmt_name(AVSampleFormat(AFrame->format)), ff::av_get_sample_fmt_name(enc->sample_fmt)));
        }
    }
    // The samples the resampler is built for (or, without one, those the encoder takes as they are).
    AOst->swr_in_fmt = AFrame->format;
    AOst->swr_in_rate = AFrame->sample_rate;
    ff::av_channel_layout_uninit(&AOst->swr_in_layout);
    ff::av_channel_layout_copy(&AOst->swr_in_layout, &inLayout);
    ff::av_channel_layout_uninit(&inLayout);
}

namespace {

// The frame's own time by its stamp (seconds of input, no shift): sound for what its samples last, a picture
// for its packet's duration (a second at most) or a period of its stream's rate. False where it has none.
bool OwnTime(const TAVInputStream* AIst, const AVFrame* AFrame, double& AStart, double& AEnd)
{
    if (AFrame->best_effort_timestamp == AV_NOPTS_VALUE)
        return false;
    double lasts = 0;
    if (AIst->st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
        lasts = AFrame->sample_rate > 0 ? double(AFrame->nb_samples) / AFrame->sample_rate : -1;
    else if (AFrame->pkt_duration > 0)
        lasts = std::min(double(AFrame->pkt_duration) * av_q2d(AIst->st->time_base), MaxUncheckedGap);
    else if (AIst->picture_rate.num > 0)
        lasts = 1 / av_q2d(AIst->picture_rate);
    if (lasts < 0)
        return false;
    AStart = double(ff::av_rescale_q(AFrame->best_effort_timestamp, AIst->st->time_base, MicrosecondTimeBase)) /
             1000000.0;
    AEnd = AStart + lasts;
    return true;
}

// Where a frame's own time lies among the runs of own stamps its stream gave: among them (most of it within
// them, or in a gap between them that the stream did not jump over, or no wider than a jump it takes
// unchecked: times given, a piece met again, or stamps gone back over them), before them, in a gap the stream
// jumped over to the run after it (a piece of the file given early), or after them (stamps going on).
// Unknown without a stamp or runs of that stream.
enum class TOwnPlace { Unknown, Among, Before, Gap, After };

TOwnPlace OwnPlace(const TAVOutputStream* AOst, const TAVInputStream* AIst, const AVFrame* AFrame)
{
    double start = 0, end = 0;
    const std::vector<TAVOutputStream::TGivenRun>& runs = AOst->given;
    if (AOst->given_ist != AIst || runs.empty() || !OwnTime(AIst, AFrame, start, end))
        return TOwnPlace::Unknown;
    double covered = 0;
    for (const TAVOutputStream::TGivenRun& r : runs)
        covered += std::max(0.0, std::min(r.to, end) - std::max(r.from, start));
    if (end > start && covered * 2 > end - start)
        return TOwnPlace::Among;
    if (start < runs.front().from - GivenJoin)
        return TOwnPlace::Before;
    const auto next = std::find_if(runs.begin(), runs.end(), [start](const auto& ARun) { return ARun.from > start; });
    if (next == runs.end())
        return start < runs.back().to - GivenJoin ? TOwnPlace::Among : TOwnPlace::After;
    return next->jumped && next->from - std::prev(next)->to > MaxUncheckedSoundGap ? TOwnPlace::Gap : TOwnPlace::Among;
}

// Sound or a picture met again: its packet's bytes were read before, and most of its own time lies in runs
// its stream gave already (a piece of the file repeated, a cluster met twice). A frame stamped back over those
// runs that the file had not held before (all the stamps from a place on gone back, a foreign file's piece)
// is not met again.
bool MetAgain(const TAVOutputStream* AOst, const TAVInputStream* AIst, const AVFrame* AFrame, bool AAgain)
{
    return AAgain && OwnPlace(AOst, AIst, AFrame) == TOwnPlace::Among;
}

// Whether a picture lies in the stretch whose sound its file dropped last as met again (or just before
// where that sound is being dropped still: pictures come a little ahead of their sound): content met again
// goes from every stream alike, though the pictures' own bytes differ from what came before.
bool InSoundMetAgain(const TAVOutputStream* AOst, const TAVInputStream* AIst, const AVFrame* AFrame)
{
    const TOutputFile* file = AOst->file;
    double start = 0, end = 0;
    if (file->sound_again_from > file->sound_again_to || !OwnTime(AIst, AFrame, start, end) ||
        start < file->sound_again_from - GivenJoin)
        return false;
    return start < file->sound_again_to || (file->sound_again_open && start < file->sound_again_to + MaxUncheckedGap);
}

// The frame's own time joins the runs its stream gave (those of another input stream forgotten). The runs
// after its start are forgotten: a stream whose stamps went back to it had stamped those ahead of their place
// (or given a piece of the file early), and the sound or pictures at those stamps are still to come. Not so
// where the stream came back in line after frames that ran ahead of it (AIst->covered), nor where it goes
// on from where the output is (stamped back over times it gave): those frames were a piece of the file
// given early, and what of it comes again at its place is met again.
void RecordGiven(TAVOutputStream* AOst, const TAVInputStream* AIst, const AVFrame* AFrame)
{
    double start = 0, end = 0;
    if (!OwnTime(AIst, AFrame, start, end))
        return;
    std::vector<TAVOutputStream::TGivenRun>& runs = AOst->given;
    if (AOst->given_ist != AIst) {
        runs.clear();
        AOst->given_ist = AIst;
        AOst->given_last = -1e300;
    }
    AOst->given_last = std::max(AOst->given_last, start);
    std::vector<TAVOutputStream::TGivenRun> ahead;
    while (!runs.empty() && runs.back().from > start) {
        if (AIst->covered || AOst->going_on)
            ahead.push_back(runs.back());
        runs.pop_back();
    }
    if (!runs.empty() && runs.back().to + GivenJoin >= start)
        runs.back().to = std::max(runs.back().to, end);
    else
        runs.push_back({start, end, !runs.empty() && ahead.empty()});
    // (The runs kept stay in order after the frame's: a run it reaches into takes it in.)
    for (auto r = ahead.rbegin(); r != ahead.rend(); ++r) {
        if (runs.back().to + GivenJoin >= r->from)
            runs.back().to = std::max(runs.back().to, r->to);
        else
            runs.push_back(*r);
    }
    while (runs.size() > MaxGivenRuns)
        runs.erase(runs.begin());
}

} // namespace

double TCustomFFmpeg::AudioPlace(const TAVOutputStream* AOst) const
{
    // The samples given to the encoder and waiting in the FIFO; before the first, where the clock put them.
    const int64_t given = AOst->next_audio_pts == INT64_MIN ? AOst->sync_opts
                                                            : std::max(AOst->sync_opts, AOst->next_audio_pts);
    return double(given + ff::av_audio_fifo_size(AOst->fifo.get())) / AOst->enc->sample_rate;
}

bool TCustomFFmpeg::AudioChunkDue(TAVOutputStream* AOst, TAVInputStream* AIst, AVFrame* AFrame, double& AIpts)
{
    if (!AOst->held_audio.empty()) {
        // A chunk that goes on from the held ones (starts where they end, as sound goes on, and nearer there
        // than where the stream is) confirms their jump, which is the stream's once they reach MinConfirmedJump
        // beyond it (a damaged stamp of an MPEG-PS or MPEG-TS packet moves all the chunks in it; a Matroska
        // cluster holds many) and the file's pictures came there too (an Ogg page of sound stamped late alone
        // lasts a second); or once they last that long, their stamps going back and forth among themselves
        // (clusters that restart their times), where the output's pictures made the same jump. One that
        // does not shows their stamps were wrong: a chunk far from the held ones as well (each stamped a
        // thousand times its length after the one before, by a damaged time base) never makes their gap the
        // stream's.
        const double here = AudioPlace(AOst);
        const double after = std::fabs(AIpts - AOst->held_audio_end);
        if (after <= MaxUncheckedGap && after < std::fabs(AIpts - here)) {
            HoldAudioChunk(AOst, AIst, AFrame, AIpts);
            const double first = AOst->held_audio.front().ipts;
            double lasts = 0;
            for (const TAVOutputStream::THeldChunk& c : AOst->held_audio)
                lasts += double(c.frame->nb_samples) / c.frame->sample_rate;
            if ((AOst->held_audio_end - first >= MinConfirmedJump && HeldSoundBesidePictures(AOst)) ||
                (lasts >= MinConfirmedJump && AOst->file->pictures_reached > first) ||
                AOst->held_audio.size() >= MaxHeldChunks)
                WriteHeldAudio(AOst, true);
            return false;
        }
        WriteHeldAudio(AOst, false);
    }
    const double place = AudioPlace(AOst);
    const double lasts = double(AFrame->nb_samples) / AFrame->sample_rate;
    // After sound met late the stream goes on from where it was before (a cluster moved further on): it
    // follows the sound met late, which took its place, rather than keep that sound's shift.
    if (const double own = AIpts - AOst->audio_shift; AOst->audio_met_late && own >= AOst->audio_reached - MaxAudioOverlap) {
        AOst->audio_shift = place - own;
        AOst->audio_met_late = false;
        AIpts = place;
    }
    const double jump = AIpts - place;
    const double end = AIpts + lasts;
    const int64_t stamp = AIst->frame_stamp_us;
    // Sound back in line after frames stamped wrong ran ahead of it: what those frames covered, where it is
    // sound the stream gave already, is dropped, so that the sound after it keeps its place beside the
    // pictures. Sound the stream had not given goes on (below) after what came before.
    if (AIst->covered) {
        if (end >= place - MaxAudioOverlap)
            AIst->covered = false;
        else if (MetAgain(AOst, AIst, AFrame, AIst->packet_met_again))
            return DropMetAgain(AOst, AIst, AFrame);
    }
    if (!AOst->audio_met_late)
        AOst->audio_reached = std::max(AOst->audio_reached, end - AOst->audio_shift);
    if (!StampsMayJump(AIst) && AOst->audio_started && end < place - MaxAudioOverlap) {
        // Where stamps only go on, a chunk wholly behind where the stream is, before the stream's first one,
        // is its own sound met late (a Matroska cluster moved before the first): it goes on where the stream
        // is, and so do the chunks after it. One stamped within the times the stream has given was given
        // already (a cluster met again) or is stamped wrong: it is dropped, as a picture that comes too late
        // is; far behind, once the chunks after it show that the stream went back.
        if (MetLate(AIst, AOst->audio_start - (AIpts + end) / 2)) {
            AOst->audio_shift += place - AIpts;
            AOst->audio_met_late = true;
            AIpts = place;
            return true;
        }
        // Sound stamped back into a gap its stream jumped over (a piece of the file given early, the stream
        // then going on from before it; the piece, met again at its place, is dropped as sound met again):
        // that stretch lies behind the output, and the file's pictures of it are dropped as they come too
        // late. Its sound is dropped with them, so that the sound ends with the pictures, as in the file.
        // (Sound beside no pictures, or ahead of where they reached, goes on as any other.)
        if (OwnPlace(AOst, AIst, AFrame) == TOwnPlace::Gap && AOst->file->pictures_reached > end)
            return DropMetAgain(AOst, AIst, AFrame, true);
        // Stamps that still rise (sound after a run of frames stamped alike, stamps of a damaged time scale
        // that shrinks the stream's times): the sound goes on where the stream is. Sound met again lies
        // behind the latest stamp, and is dropped; so is sound before the output's start (cut by a start
        // time or an offset), unless its stamps rise by less than half of what it lasts. (Sound that goes on
        // after stamps that went back, its stamps reaching the latest again, goes on as it did.)
        const bool rises = stamp != NO_TIME && (AOst->audio_last_stamp == NO_TIME || stamp > AOst->audio_last_stamp);
        const bool slow = AOst->audio_last_stamp != NO_TIME && stamp != NO_TIME &&
                          (double(stamp) - double(AOst->audio_last_stamp)) / 1000000.0 < lasts / 2;
        // Sound that goes back alone is stamped wrong: its file's pictures, read on after it went back, are
        // half a second and more further ahead of it than they ever were of the sound taken in its place (a
        // file may hold its sound that far behind its pictures). A piece of the file met again brings its
        // pictures back with it: the chunks of it before its first picture are dropped until that picture
        // is read.
        const int64_t pictures = Finput_files[AIst->file_index].pictures_dts;
        const double lead = double(std::max<int64_t>(AOst->audio_pictures_lead, 0));
        const bool alone = stamp != NO_TIME && pictures != NO_TIME && AIpts >= 0 &&
                           (double(pictures) - double(stamp) - lead) / 1000000.0 > MinConfirmedJump;
        const bool confirmed = alone && AOst->audio_alone_at != NO_TIME && pictures != AOst->audio_alone_at;
        if (alone && AOst->audio_alone_at == NO_TIME)
            AOst->audio_alone_at = pictures;
        else if (!alone)
            AOst->audio_alone_at = NO_TIME;
        if ((rises && !AOst->going_on && (AIpts >= 0 || slow)) || confirmed) {
            AOst->audio_shift += place - AIpts;
            AOst->audio_last_stamp = stamp;
            AOst->audio_alone_at = NO_TIME;
            // Sound gone back alone for a while (a packet or two stamped wrong) goes on from where it was
            // once its stamps are back there, as sound met late does.
            if (confirmed && !rises)
                AOst->audio_met_late = true;
            AIpts = place;
            return true;
        }
        // Sound met again (its stamps among those the stream gave) and sound before the start the user cut
        // the output at (a start time, an offset back) are dropped. Any other sound behind where the stream
        // is (after stamps that jumped ahead and came back, after pieces of the file swapped, after stamps
        // that went back before the file's start) goes on after what came before, never dropped: the chunks
        // after it do so too until their stamps are ahead of where the stream is again.
        if (AIpts < 0 && (FOptions.Fstart_time != 0 || FOptions.Finput_ts_offset < 0))
            return false;
        if (MetAgain(AOst, AIst, AFrame, AIst->packet_met_again))
            return DropMetAgain(AOst, AIst, AFrame);
        AOst->going_on = true;
        AIpts = place;
        return true;
    }
    AOst->going_on = false;
    // Samples stamped far ahead of where the stream is (from its start on: a piece of the stream moved before
    // the rest starts it that late), or far behind it where stamps only go on, wait until the chunks after
    // them show whether the jump is the stream's.
    if (jump <= MaxUncheckedSoundGap && (jump >= -MaxUncheckedGap || StampsMayJump(AIst))) {
        if (stamp != NO_TIME && (AOst->audio_last_stamp == NO_TIME || stamp > AOst->audio_last_stamp))
            AOst->audio_last_stamp = stamp;
        const int64_t pictures = Finput_files[AIst->file_index].pictures_dts;
        if (stamp != NO_TIME && pictures != NO_TIME) {
            AOst->audio_pictures_lead = std::max(AOst->audio_pictures_lead, pictures - stamp);
            AOst->audio_sound_lead = std::max(AOst->audio_sound_lead, stamp - pictures);
        }
        return true;
    }
    HoldAudioChunk(AOst, AIst, AFrame, AIpts);
    return false;
}

bool TCustomFFmpeg::HeldSoundBesidePictures(const TAVOutputStream* AOst) const
{
    // The file's pictures were read to where the held sound reaches by its own stamps, within as far as its
    // sound was read ahead of its pictures before and half a second, or the file gives none.
    const TAVOutputStream::THeldChunk& last = AOst->held_audio.back();
    const int64_t pictures = Finput_files[last.ist->file_index].pictures_dts;
    double start = 0, end = 0;
    if (pictures == NO_TIME || !OwnTime(last.ist, last.frame.get(), start, end))
        return true;
    return end - double(pictures) / 1000000.0 <= double(AOst->audio_sound_lead) / 1000000.0 + MinConfirmedJump;
}

void TCustomFFmpeg::HoldAudioChunk(TAVOutputStream* AOst, TAVInputStream* AIst, AVFrame* AFrame, double AIpts)
{
    TFramePtr held(ff::av_frame_alloc());
    if (const int r = held ? ff::av_frame_ref(held.get(), AFrame) : AVERROR(ENOMEM); r < 0)
        Raise(Format("Could not hold the samples of output stream #%d.%d: %s", AOst->file_index, AOst->index,
                     ErrorText(r)));
    AOst->held_audio.push_back({std::move(held), AIst, AIpts, AIst->packet_met_again});
    AOst->held_audio_end = AIpts + double(AFrame->nb_samples) / AFrame->sample_rate;
}

bool TCustomFFmpeg::DropMetAgain(TAVOutputStream* AOst, const TAVInputStream* AIst, const AVFrame* AFrame, bool AInGap)
{
    double start = 0, end = 0;
    if (OwnTime(AIst, AFrame, start, end)) {
        if (AOst->again_dropped > 0 && AOst->again_in_gap != AInGap)
            ReportMetAgain(AOst, AIst);
        if (AOst->again_dropped == 0) {
            AOst->again_from = start;
            AOst->again_in_gap = AInGap;
        }
        AOst->again_dropped += end - start;
        // The run of sound met again, which the pictures of its stretch follow (a run in a gap is no sound
        // met again: the pictures there are dropped by their own place).
        TOutputFile* file = AOst->file;
        if (AIst->st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && !AInGap) {
            if (!file->sound_again_open || start > file->sound_again_to + GivenJoin ||
                end < file->sound_again_from - GivenJoin)
                file->sound_again_from = start;
            file->sound_again_to = std::max(file->sound_again_open ? file->sound_again_to : end, end);
            file->sound_again_open = true;
        }
    }
    if (AIst->st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
        ++FOptions.Fnb_frames_drop;
        FOptions.FShowDupOrDrop = true;
    }
    return false;
}

void TCustomFFmpeg::ReportMetAgain(TAVOutputStream* AOst, const TAVInputStream* AIst)
{
    // A run of sound or pictures met again (a piece of the file repeated), or stamped back into a gap, is told
    // once it ends: how much, from where.
    if (AOst->again_dropped <= 0)
        return;
    const bool sound = AIst->st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
    const char* what = sound ? "sound" : "pictures";
    const int reports = AOst->again_reports++;
    if (reports < MaxHeldAudioReports && AOst->again_in_gap)
        Log(llWarning, Format("Stream #%d.%d: %0.3f s of %s stamped back into a gap its stream jumped over (from "
                              "%0.3f s on, behind the output%s) were dropped",
                           AIst->file_index, AIst->index, AOst->again_dropped, what, AOst->again_from,
                           sound ? ", as the pictures of that stretch" : ""));
    else if (reports < MaxHeldAudioReports)
        Log(llWarning, Format("Stream #%d.%d: %0.3f s of %s met again (stamped from %0.3f s on, given already) "
                              "were dropped",
                           AIst->file_index, AIst->index, AOst->again_dropped, what, AOst->again_from));
    else if (reports == MaxHeldAudioReports)
        Log(llWarning, Format("Stream #%d.%d: more %s met again or stamped back into a gap %s dropped (not "
                              "reported further)",
                              AIst->file_index, AIst->index, what, sound ? "was" : "were"));
    AOst->again_dropped = 0;
}

void TCustomFFmpeg::WriteHeldAudio(TAVOutputStream* AOst, bool AReal)
{
    std::vector<TAVOutputStream::THeldChunk> held = std::move(AOst->held_audio);
    AOst->held_audio.clear();
    const TAVInputStream* ist = held.front().ist;
    const double jump = held.front().ipts - AudioPlace(AOst);
    // A stream whose every chunk is stamped wrong says so a few times, not once a chunk.
    const int reports = !AReal || jump < 0 ? AOst->held_audio_reports++ : 0;
    if (reports == MaxHeldAudioReports)
        Log(llWarning, Format("Stream #%d.%d: more samples stamped far from the stream were put in their place or "
                              "dropped (not reported further)",
                           ist->file_index, ist->index));
    const bool report = reports < MaxHeldAudioReports;
    if (AReal && jump < 0) {
        // Stamps that go back behind the output: samples met again (a Matroska cluster repeated) are dropped;
        // the others go on after what came before, never dropped.
        int dropped = 0;
        for (TAVOutputStream::THeldChunk& c : held) {
            if (MetAgain(AOst, c.ist, c.frame.get(), c.again))
                ++dropped;
            else
                WriteAudioChunk(AOst, c.ist, c.frame.get(), std::max(c.ipts, AudioPlace(AOst)));
        }
        if (report)
            Log(llWarning, Format("Stream #%d.%d: samples stamped %0.3f s behind the output (%d chunks) went on after "
                                  "it, %d of them given already were dropped",
                               ist->file_index, ist->index, -jump, int(held.size()), dropped));
        return;
    }
    // A jump forward that would take the output beyond what the input holds is no gap of the stream's: the
    // samples go on where the stream is, and so do the chunks after them, the gap cut.
    if (const double limit = ContentLimit(); AReal && jump > 0 && held.front().ipts > limit) {
        if (report)
            Log(llWarning, Format("Stream #%d.%d: samples stamped %0.3f s ahead of the stream, beyond what the input "
                                  "holds (%0.3f s read): the gap was cut, they go on where the stream is",
                               ist->file_index, ist->index, jump, limit - MaxBeyondContent));
        const double by = AudioPlace(AOst) - held.front().ipts;
        AOst->audio_shift += by;
        for (TAVOutputStream::THeldChunk& c : held)
            WriteAudioChunk(AOst, c.ist, c.frame.get(), c.ipts + by);
        return;
    }
    if (!AReal && report)
        Log(llWarning, Format("Stream #%d.%d: samples stamped %0.3f s %s the stream (%d chunks) were put in their "
                              "place%s",
                           ist->file_index, ist->index, std::fabs(jump), jump > 0 ? "ahead of" : "behind",
                           int(held.size()), jump > 0 ? ": the gap was not filled" : ""));
    // A gap that is the stream's is kept (the clock fills or leaves it, as for any chunk); otherwise the
    // samples go on where the stream is. Held chunks stamped back behind the ones before them go on after
    // them, as sound behind the output does, unless they were given already.
    for (TAVOutputStream::THeldChunk& c : held) {
        const double place = AudioPlace(AOst);
        if (!AReal || c.ipts + double(c.frame->nb_samples) / c.frame->sample_rate >= place - MaxAudioOverlap)
            WriteAudioChunk(AOst, c.ist, c.frame.get(), AReal ? c.ipts : place);
        else if (MetAgain(AOst, c.ist, c.frame.get(), c.again))
            DropMetAgain(AOst, c.ist, c.frame.get());
        else {
            AOst->going_on = true;
            WriteAudioChunk(AOst, c.ist, c.frame.get(), place);
        }
    }
}

void TCustomFFmpeg::SyncAudioClock(TAVOutputStream* AOst, TAVInputStream* AIst, const AVFrame* AFrame, double AIpts,
                                   int64_t& ADrop, int64_t& ASilence)
{
    const int outRate = AOst->enc->sample_rate;
    // Keeping the output in step with the input clock, in output samples.
    const double ipts = AIpts;
    const int fifoSize = ff::av_audio_fifo_size(AOst->fifo.get());
    if (FOptions.Faudio_sync_method != 0) {
        const double delta = ipts * outRate - double(AOst->sync_opts) - fifoSize;
        if (std::fabs(delta) > 50) {
            if (AIst->is_start || std::fabs(delta) > double(FOptions.Faudio_drift_threshold) * outRate) {
                if (delta < 0) {
                    ADrop = int64_t(-delta);
                    if (FOptions.Fverbose > 2)
                        Log(llVerbose, Format("discarding %d audio samples", int(-delta)));
                } else {
                    ASilence = int64_t(delta);
                    AIst->is_start = 0;
                    if (FOptions.Fverbose > 2)
                        Log(llVerbose, Format("adding %d audio samples of silence", int(delta)));
                }
            } else if (FOptions.Faudio_sync_method > 1 && AOst->swr) {
                int comp = int(
                    std::clamp<double>(std::trunc(delta), -FOptions.Faudio_sync_method, FOptions.Faudio_sync_method));
                if (FOptions.Fverbose > 2)
                    Log(llVerbose, Format("compensating audio timestamp drift:%f compensation:%d in:%d", delta, comp,
                                       outRate));
                ff::swr_set_compensation(AOst->swr.get(), comp, outRate);
            }
        }
    } else if (AFrame->sample_rate == outRate || AOst->audio_clock_ist != AIst) {
        // Without sync the output follows the input clock.
        // (A gap lies between the clock and where the waiting samples go: a clock set back by chunks that
        // overlapped the ones before it never lets the frames go back.)
        const int64_t clock = std::llrint(ipts * outRate) - fifoSize;
        const int64_t waiting = AOst->next_audio_pts == INT64_MIN ? AOst->sync_opts
                                                                  : std::max(AOst->sync_opts, AOst->next_audio_pts);
        const int64_t gap = clock - waiting;
        if (AOst->audio_clock_ist == AIst && SoundGapFilled(AOst, gap)) {
            ASilence = gap;
        } else if (AOst->audio_clock_ist != AIst || !KeepWaitingSamples(AOst, gap)) {
            AOst->sync_opts = clock;
            AOst->audio_gap_after = 0;
        }
    } else {
        // Through a rate change it follows the clock at the first chunk of each input stream and then
        // advances by the samples actually produced: the resampler's delay and rounding would otherwise put
        // gaps and overlaps between the chunks, which muxers that need contiguous audio (DV) refuse. A chunk
        // further from the counted samples than rounding goes (the stream's stamps jumped, and the jump was
        // found to be the stream's) is followed as at the same rate, so that the sound keeps the gap the
        // pictures keep. The samples the resampler holds back come out before this chunk's.
        const int64_t held = AOst->swr ? ff::swr_get_delay(AOst->swr.get(), outRate) : 0;
        const double counted = double(AOst->sync_opts + fifoSize + held);
        const int64_t gap = std::llrint(ipts * outRate - counted);
        if (SoundGapFilled(AOst, gap)) {
            ASilence = gap;
        } else if (std::fabs(ipts * outRate - counted) > double(FOptions.Faudio_drift_threshold) * outRate &&
                   !KeepWaitingSamples(AOst, gap)) {
            AOst->sync_opts = std::llrint(ipts * outRate) - fifoSize - held;
            AOst->audio_gap_after = 0;
        }
    }
    AOst->audio_clock_ist = AIst;
}

bool TCustomFFmpeg::SoundGapFilled(const TAVOutputStream* AOst, int64_t AGap) const
{
    // An AVI file times its sound by its bytes alone: a gap left in the sound's stamps would bring all the
    // sound after it early against the pictures (which fill their own gap with the picture before it). A gap
    // beyond the drift threshold there (the stream's stamps jumped forward, and the jump was its own; a
    // stretch whose sound was dropped with its pictures) is filled with silence.
    return AGap > int64_t(double(FOptions.Faudio_drift_threshold) * AOst->enc->sample_rate) &&
           std::strcmp(AOst->file->oc->oformat->name, "avi") == 0;
}

bool TCustomFFmpeg::KeepWaitingSamples(TAVOutputStream* AOst, int64_t AGap)
{
    // Samples waiting in the FIFO keep their place before a gap of an encoder's frame and more: the frame
    // they start takes the first samples after the gap (a frame holds no gap), and the gap follows that
    // frame, so that the rest of the samples after it keep their place too. (Moved on with the chunk after
    // the gap, samples of a stream in pieces far apart would all go to its last piece.) A shorter gap, as
    // stamps rounded to the millisecond give, is followed at once.
    const AVCodecContext* enc = AOst->enc;
    const bool anySize = enc->frame_size <= 1 || (enc->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
    if (anySize || AGap < enc->frame_size || ff::av_audio_fifo_size(AOst->fifo.get()) <= 0)
        return false;
    AOst->audio_gap_after = AGap;
    return true;
}

bool TCustomFFmpeg::ConvertAudio(TAVOutputStream* AOst, const AVFrame* AFrame, uint8_t**& AData, int& ACount)
{
    AVCodecContext* enc = AOst->enc;
    const int outChannels = enc->ch_layout.nb_channels;
    const int in = AFrame ? AFrame->nb_samples : 0;
    int room = ff::swr_get_out_samples(AOst->swr.get(), in);
    if (room > AOst->conv_samples) {
        AOst->conv.reset();
        int linesize = 0;
        TAvMemoryPtr<uint8_t*> planes(
            static_cast<uint8_t**>(ff::av_mallocz(sizeof(uint8_t*) * std::max(outChannels, 1))));
        if (!planes || ff::av_samples_alloc(planes.get(), &linesize, outChannels, room, enc->sample_fmt, 0) < 0) {
            planes.reset();
            AOst->conv_samples = 0;
            Raise(Format("Could not allocate room for %d converted samples of output stream #%d.%d", room,
                         AOst->file_index, AOst->index));
        }
        AOst->conv.reset(planes.release());
        AOst->conv_samples = room;
    }
    ACount = ff::swr_convert(AOst->swr.get(), AOst->conv.get(), AOst->conv_samples,
                             AFrame ? const_cast<const uint8_t**>(AFrame->extended_data) : nullptr, in);
    if (ACount < 0) {
        const std::string msg = Format("Could not resample the audio of output stream #%d.%d: %s", AOst->file_index,
                                       AOst->index, ErrorText(ACount));
        if (FOptions.Fexit_on_error)
            Raise(msg);
        Log(llError, msg);
        return false;
    }
    AData = AOst->conv.get();
    return true;
}

// Whole encoder frames out of the FIFO.
void TCustomFFmpeg::EncodeAudioFrames(TAVOutputStream* AOst)
{
    AVCodecContext* enc = AOst->enc;
    const int outRate = enc->sample_rate;
    const bool anySize = enc->frame_size <= 1 || (enc->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
    for (;;) {
        int avail = ff::av_audio_fifo_size(AOst->fifo.get());
        int n = anySize ? avail : enc->frame_size;
        if (avail <= 0 || avail < n)
            break;
        TFramePtr f = NewAudioFrame(enc, n, outRate);
        if (!f)
            Raise(Format("Could not allocate an audio frame of %d samples for the encoder of output stream #%d.%d", n,
                         AOst->file_index, AOst->index));
        ff::av_audio_fifo_read(AOst->fifo.get(), reinterpret_cast<void**>(f->extended_data), n);
        // The clock may place a chunk over samples already given (a joined input starts where the output
        // ended, the encoder's delay aside): frames never go back in time.
        AOst->sync_opts = std::max(AOst->sync_opts, AOst->next_audio_pts);
        f->pts = AOst->sync_opts;
        AOst->sync_opts += n + AOst->audio_gap_after;
        AOst->audio_gap_after = 0;
        AOst->next_audio_pts = AOst->sync_opts;
        EncodeAndWrite(AOst, f.get());
        f.reset();
        ++AOst->frame_number;
    }
}

void TCustomFFmpeg::DoAudioOut(TAVOutputStream* AOst, TAVInputStream* AIst, AVFrame* AFrame)
{
    AVCodecContext* enc = AOst->enc;
    const int outRate = enc->sample_rate;
    const int outChannels = enc->ch_layout.nb_channels;
    if (outRate <= 0 || outChannels <= 0 || AFrame->nb_samples <= 0 || AFrame->sample_rate <= 0)
        return;
    // The chunk's time by the input clock (seconds of output), with the jumps back taken so far.
    double ipts = double(AOst->sync_ist->pts - FOptions.Fstart_time) / 1000000.0 + AOst->audio_shift;
    if (AudioChunkDue(AOst, AIst, AFrame, ipts))
        WriteAudioChunk(AOst, AIst, AFrame, ipts);
}

void TCustomFFmpeg::WriteAudioChunk(TAVOutputStream* AOst, TAVInputStream* AIst, AVFrame* AFrame, double AIpts)
{
    if (!AOst->audio_started) {
        AOst->audio_started = true;
        AOst->audio_start = AIpts;
    }
    else if (const double here = AudioPlace(AOst); GapBeyondContent(AOst, AIst, here, AIpts)) {
        AOst->audio_shift += here - AIpts;
        AIpts = here;
    }
    ReportMetAgain(AOst, AIst);
    RecordGiven(AOst, AIst, AFrame);
    AOst->file->sound_again_open = false;
    AVCodecContext* enc = AOst->enc;
    const int outChannels = enc->ch_layout.nb_channels;
    PrepareResampler(AOst, AIst, AFrame);

    int64_t drop = 0, silence = 0;
    SyncAudioClock(AOst, AIst, AFrame, AIpts, drop, silence);

    // Conversion into the encoder's format, rate and layout.
    uint8_t** data = AFrame->extended_data;
    int count = AFrame->nb_samples;
    if (AOst->swr && !ConvertAudio(AOst, AFrame, data, count))
        return;

    if (drop > 0) {
        if (drop >= count)
            return;   // the whole chunk is dropped; the stream still counts as starting
        AIst->is_start = 0;
    }
    const bool planar = ff::av_sample_fmt_is_planar(enc->sample_fmt);
    const int bps = ff::av_get_bytes_per_sample(enc->sample_fmt);
    const int nplanes = planar ? outChannels : 1;
    std::vector<uint8_t*> planes(nplanes);
    for (int p = 0; p < nplanes; ++p)
        planes[p] = data[p] + drop * bps * (planar ? 1 : outChannels);
    count -= int(drop);

    if (silence > 0) {
        std::vector<uint8_t*> buf(nplanes);
        int linesize = 0;
        if (ff::av_samples_alloc(buf.data(), &linesize, outChannels, int(silence), enc->sample_fmt, 0) >= 0) {
            ff::av_samples_set_silence(buf.data(), 0, int(silence), outChannels, enc->sample_fmt);
            ff::av_audio_fifo_write(AOst->fifo.get(), reinterpret_cast<void**>(buf.data()), int(silence));
            ff::av_freep(&buf[0]);
        }
    }
    WriteAudioFifo(AOst, planes.data(), count);
    EncodeAudioFrames(AOst);
    AOst->file->sound_reached = std::max(AOst->file->sound_reached, AudioPlace(AOst));
}

void TCustomFFmpeg::WriteAudioFifo(TAVOutputStream* AOst, uint8_t** AData, int ACount)
{
    if (ff::av_audio_fifo_write(AOst->fifo.get(), reinterpret_cast<void**>(AData), ACount) < ACount)
        Raise(Format("Could not allocate room for %d samples in the audio FIFO of output stream #%d.%d", ACount,
                     AOst->file_index, AOst->index));
}

// ---------------------------------------------------------------------------------------------------------
// Video

int TCustomFFmpeg::DoVideoOut(TAVOutputStream* AOst, TAVInputStream* AIst, AVFrame* AFrame)
{
    AVCodecContext* enc = AOst->enc;
    if (enc->time_base.num <= 0 || enc->time_base.den <= 0)
        return 0;
    const double tb = av_q2d(enc->time_base);
    double syncIpts = (double(AOst->sync_ist->pts - FOptions.Fstart_time) / 1000000.0) / tb + AOst->ipts_shift;
    // Pictures that go on from where the output is (stamped back into times the stream gave) do so until
    // their own places reach the output again, one after another as their sound does: a gap among their own
    // stamps (where a piece of the file came before them) is no gap of the output's.
    if (AOst->going_on) {
        // (Not those of a stretch whose sound is dropped as met again: they go with it.)
        if (InSoundMetAgain(AOst, AIst, AFrame))
            return DropMetAgain(AOst, AIst, AFrame);
        const double here = double(AOst->sync_opts);
        if (syncIpts - AOst->going_shift >= here - LateBy(AOst)) {
            AOst->ipts_shift -= AOst->going_shift;
            syncIpts -= AOst->going_shift;
            AOst->going_shift = 0;
            AOst->going_on = false;
        } else if (syncIpts > here) {
            AOst->ipts_shift -= syncIpts - here;
            AOst->going_shift -= syncIpts - here;
            syncIpts = here;
        }
    }
    int size = 0;
    if (!AOst->held.empty()) {
        // A picture that goes on from the held ones (nearer their place than the stream's, and at the
        // stream's pace after the last of them) confirms their jump; enough of them make it the stream's. One
        // that does not shows their stamps were wrong: a picture far from the held ones as well (each stamped
        // many times its length after the one before, by a damaged time scale) never makes their gap the
        // stream's, and each such gap stays unfilled; so does one stamped back from them (the held ones were
        // a piece of the stream given early, which goes on from before them).
        const double here = double(AOst->sync_opts);
        const double first = AOst->held.front().ipts;
        const double after = syncIpts - AOst->held.back().ipts;
        const bool goesOn = (first > here ? syncIpts > (first + here) / 2 : syncIpts < (first + here) / 2) &&
                            after >= -LateBy(AOst) && after * tb <= PicturePace(AIst);
        if (goesOn) {
            HoldPicture(AOst, AIst, AFrame, syncIpts);
            // A jump forward that the output's sound made too (or where there is none) is the stream's once
            // the pictures have gone on from it a while; one the sound did not make waits as long as pictures
            // may be held: a piece of another file's pictures, stamped its own way, ends before that.
            const bool soundKeeps = first <= here || AOst->file->sound_reached < 0 ||
                                    AOst->file->sound_reached >= first * tb - MaxUncheckedGap;
            const bool confirmed = ((syncIpts - first) * tb >= MinConfirmedJump && soundKeeps) ||
                                   AOst->held.size() >= MaxHeldPictures;
            return confirmed ? WriteHeldPictures(AOst, AIst, true) : 0;
        }
        size = WriteHeldPictures(AOst, AIst, false);
    }
    // After pictures met late (a cluster moved further on) the stream goes on from where it was before: it
    // follows them, as they took its place, rather than keep their shift or be dropped behind them.
    const double own = syncIpts - AOst->ipts_shift;
    if (AOst->video_met_late && own >= AOst->video_reached) {
        AOst->ipts_shift = double(AOst->sync_opts) - own;
        AOst->video_met_late = false;
        syncIpts = double(AOst->sync_opts);
    }
    if (!AOst->video_met_late)
        AOst->video_reached = std::max(AOst->video_reached, own);
    // A picture far behind the output but in line with the output's sound (the pictures before it took time
    // that was not theirs: a piece of another file) is no jump back: it takes its own place, behind the
    // output until the stream catches up.
    const bool withSound = syncIpts < double(AOst->sync_opts) && AOst->file->sound_reached >= 0 &&
                           std::fabs(syncIpts * tb - AOst->file->sound_reached) <= MaxUncheckedGap;
    // A gap forward is held until it is confirmed beyond a second, and beyond half of one where stamps may
    // jump (MPEG-TS, MPEG-PS): a piece of the stream given early there lies as near, and the stream then
    // goes on from before it, behind pictures written at the piece's stamps.
    const double unchecked =
        StampsMayJump(AIst) && syncIpts > double(AOst->sync_opts) ? MinConfirmedJump : MaxUncheckedGap;
    if (FOptions.Fvideo_sync_method != 0 && std::fabs(syncIpts - double(AOst->sync_opts)) * tb > unchecked &&
        !withSound) {
        HoldPicture(AOst, AIst, AFrame, syncIpts);
        return size;
    }
    if (!PictureBehindDue(AOst, AIst, AFrame, AIst->packet_met_again, AIst->picture_stepped_back, syncIpts))
        return size;
    const int written = WriteVideoFrame(AOst, AIst, AFrame, syncIpts);
    return written ? written : size;
}

void TCustomFFmpeg::HoldPicture(TAVOutputStream* AOst, const TAVInputStream* AIst, AVFrame* AFrame, double ASyncIpts)
{
    TFramePtr held(ff::av_frame_alloc());
    if (const int r = held ? ff::av_frame_ref(held.get(), AFrame) : AVERROR(ENOMEM); r < 0)
        Raise(Format("Could not hold a picture of output stream #%d.%d: %s", AOst->file_index, AOst->index,
                     ErrorText(r)));
    AOst->held.push_back({std::move(held), ASyncIpts, AIst->packet_met_again, AIst->picture_stepped_back});
}

double TCustomFFmpeg::LateBy(const TAVOutputStream* AOst) const
{
    return VariableRate(AOst) ? LateSlotsVariable : LateSlots;
}

bool TCustomFFmpeg::PictureBehindDue(TAVOutputStream* AOst, TAVInputStream* AIst, const AVFrame* AFrame, bool AAgain,
                                     bool ABack, double& ASyncIpts)
{
    // Where stamps only go on (Matroska, MP4, AVI, FLV), a picture too late for the output's next slot whose
    // stamp went back is placed as the sound of its stretch is. Met again (a cluster repeated), or stamped
    // back into a gap its stream jumped over (a piece of the file given early, the stream then going on from
    // before it), it lies behind the output and is dropped: the sound met again, or beside pictures dropped
    // there, is dropped too. Stamped back over times the stream gave, or before them, with a picture the
    // file had not given (its stamps gone back from a place on, clusters that restart their times), it goes
    // on from where the output is, and so do the pictures after it until their own places reach the output
    // again, as their sound goes on after what came before. A picture whose stamp goes on (a stream faster
    // than the output, a picture stamped late) is left to the slots.
    double start = 0, end = 0;
    if (!ABack || StampsMayJump(AIst) || FOptions.Fvideo_sync_method == 0 || AIst->order_timed || AOst->filter_graph.Graph ||
        ASyncIpts >= double(AOst->sync_opts) - LateBy(AOst) || !OwnTime(AIst, AFrame, start, end) ||
        start >= AOst->given_last - GivenJoin)
        return true;
    switch (OwnPlace(AOst, AIst, AFrame)) {
    case TOwnPlace::Among:
        if (AAgain)
            return DropMetAgain(AOst, AIst, AFrame);
        [[fallthrough]];
    case TOwnPlace::Before: {
        if (InSoundMetAgain(AOst, AIst, AFrame))
            return DropMetAgain(AOst, AIst, AFrame);
        const double by = double(AOst->sync_opts) - ASyncIpts;
        AOst->ipts_shift += by;
        AOst->going_shift += by;
        AOst->going_on = true;
        ASyncIpts += by;
        return true;
    }
    case TOwnPlace::Gap:
        return DropMetAgain(AOst, AIst, AFrame, true);
    default:
        return true;
    }
}

int TCustomFFmpeg::WriteHeldPictures(TAVOutputStream* AOst, TAVInputStream* AIst, bool AReal)
{
    // A gap forward is filled; after a jump back the pictures go on from where the output is.
    std::vector<TAVOutputStream::THeldPicture> held = std::move(AOst->held);
    AOst->held.clear();
    const double here = double(AOst->sync_opts);
    const double tb = av_q2d(AOst->enc->time_base);
    const double jump = (held.front().ipts - here) * tb;
    if (AReal && jump < 0 && !StampsMayJump(AIst) &&
        !MetLate(AIst, (AOst->stream_start - held.front().ipts) * tb)) {
        // Stamps that go back in a format where they only go on (Matroska, MP4, AVI, FLV): pictures met again
        // (a cluster repeated; taken as a jump of the stream, a repeated piece was written twice) and pictures
        // stamped back into a gap the stream jumped over lie behind the output, and are dropped as the
        // pictures that come too late are; the others go on from where the output is, as their sound does
        // (PictureBehindDue). Stamps that go back before the stream's first picture, no further than the
        // input lasts, are its own pictures met late (a cluster moved before the first): below.
        const double before = AOst->ipts_shift;
        int dropped = 0, size = 0;
        for (TAVOutputStream::THeldPicture& p : held) {
            double at = p.ipts + AOst->ipts_shift - before;
            const int taken = AOst->frame_number;
            if (PictureBehindDue(AOst, AIst, p.frame.get(), p.again, p.back, at)) {
                const int written = WriteVideoFrame(AOst, AIst, p.frame.get(), at);
                size = written ? written : size;
            }
            dropped += AOst->frame_number == taken;
        }
        if (dropped > 0)
            Log(llWarning, Format("Stream #%d.%d: %d pictures stamped %0.3f s behind the output were dropped%s",
                               AIst->file_index, AIst->index, dropped, -jump,
                               dropped < int(held.size()) ? ", the others went on from where the output is" : ""));
        return size;
    }
    // A jump forward that would take the output beyond what the input holds is no gap of the stream's (a
    // damaged stamp or fragment time, a wrap): the pictures go on from where the output is, as after a jump
    // back, the gap cut.
    const double limit = ContentLimit();
    const bool tooFar = AReal && jump > 0 && held.front().ipts * tb > limit;
    if (jump < 0)
        AOst->video_met_late = true;
    if (AReal && jump < 0) {
        AOst->ipts_shift += here - held.front().ipts;
        Log(llWarning, Format("Stream #%d.%d: the time stamps went %0.3f s back: the pictures go on from where "
                              "the output is",
                           AIst->file_index, AIst->index, -jump));
    } else if (tooFar) {
        AOst->ipts_shift += here - held.front().ipts;
        Log(llWarning, Format("Stream #%d.%d: the time stamps went %0.3f s forward, beyond what the input holds "
                              "(%0.3f s read): the gap was cut, the pictures go on from where the output is",
                           AIst->file_index, AIst->index, jump, limit - MaxBeyondContent));
    } else if (!AReal) {
        Log(llWarning, Format("Stream #%d.%d: %s stamped %0.3f s %s the stream %s put in %s place%s",
                           AIst->file_index, AIst->index,
                           held.size() == 1 ? "a picture" : Format("%d pictures", int(held.size())).c_str(),
                           std::fabs(AOst->stream_end_known ? (held.front().ipts - AOst->stream_end) * tb : jump),
                           jump > 0 ? "ahead of" : "behind", held.size() == 1 ? "was" : "were",
                           held.size() == 1 ? "its" : "their", jump > 0 ? ": the gap was not filled" : ""));
    }
    const double shift = AReal ? (jump < 0 || tooFar ? here - held.front().ipts : 0) : 0;
    int size = 0;
    for (TAVOutputStream::THeldPicture& p : held) {
        const int written =
            WriteVideoFrame(AOst, AIst, p.frame.get(), AReal ? p.ipts + shift : double(AOst->sync_opts));
        size = written ? written : size;
    }
    return size;
}

bool TCustomFFmpeg::GapBeyondContent(TAVOutputStream* AOst, const TAVInputStream* AIst, double AHere, double AAt)
{
    // Many small gaps (a damaged time scale sets the packets far apart from what they last) take an output
    // as far beyond its input as one jump. A gap is cut as a jump's is where it takes the stream further than
    // MaxBeyondContent beyond what its own packets read so far last (with the inputs before its own), at a
    // place no other stream's content reaches: the stream's content after it then ends within the bound.
    // (A stream silent for a while beside pictures that go on keeps its gap.)
    if (AAt <= AHere)
        return false;
    const double limit = ContentLimit();
    double own = double(AIst->content) / 1000000.0;
    for (size_t i = 0; i < Finput_files.size(); ++i)
        if (int(i) != AIst->file_index)
            own += double(Finput_files[i].content) / 1000000.0;
    if (AAt - own <= MaxBeyondContent || AAt <= limit - MaxBeyondContent + MaxUncheckedGap)
        return false;
    if (!AOst->gaps_cut)
        Log(llWarning, Format("Stream #%d.%d: the gaps of its time stamps take it beyond what the input holds (%0.3f "
                              "s read): they are cut from %0.3f s of the output on",
                           AIst->file_index, AIst->index, limit - MaxBeyondContent, AHere));
    AOst->gaps_cut = true;
    return true;
}

double TCustomFFmpeg::ContentLimit() const
{
    double content = 0;
    for (const TInputFile& f : Finput_files)
        content += double(f.content) / 1000000.0;
    return content + MaxBeyondContent;
}

bool TCustomFFmpeg::StampsMayJump(const TAVInputStream* AIst) const
{
    return Finput_files[AIst->file_index].ic->iformat->flags & AVFMT_TS_DISCONT;
}

bool TCustomFFmpeg::MetLate(const TAVInputStream* AIst, double ABefore) const
{
    // Pictures or sound stamped before all that the stream gave, though no further back than the input lasts
    // (a damaged cluster time may send them thousands of seconds back).
    const int64_t duration = Finput_files[AIst->file_index].ic->duration;
    return ABefore > 0 && (duration <= 0 || ABefore <= double(duration) / 1000000.0 + MaxUncheckedGap);
}

double TCustomFFmpeg::PicturePace(const TAVInputStream* AIst)
{
    // A stream slower than a picture a second (a slide show) keeps its pictures that far apart, as its rate
    // says; twice that allows for a picture that did not decode.
    const double span = AIst->picture_rate.num > 0 ? 2 / av_q2d(AIst->picture_rate) : 0;
    return std::max(MaxUncheckedGap, span);
}

double TCustomFFmpeg::OwnPictureTicks(const TAVOutputStream* AOst, const TAVInputStream* AIst, const AVFrame* AFrame)
{
    // The packet's own duration, as long as it says (a filter graph's picture has none of its own).
    if (AOst->filter_graph.Graph || AFrame->pkt_duration <= 0 || AIst->order_timed)
        return 0;
    return double(AFrame->pkt_duration) * av_q2d(AIst->st->time_base) / av_q2d(AOst->enc->time_base);
}

double TCustomFFmpeg::PictureTicks(const TAVOutputStream* AOst, const TAVInputStream* AIst, const AVFrame* AFrame)
{
    const AVCodecContext* enc = AOst->enc;
    const double tb = av_q2d(enc->time_base);
    double ticks = 0, rateTicks = 0;
    if (AIst->picture_rate.num > 0)
        ticks = rateTicks = 1 / (av_q2d(AIst->picture_rate) * tb);
    // The packet's own duration where it tells one (a filter graph's picture has none of its own).
    if (!AOst->filter_graph.Graph && AFrame->pkt_duration > 0)
        ticks = double(AFrame->pkt_duration) * av_q2d(AIst->st->time_base) / tb;
    // A damaged duration repeats a picture no longer than a gap that nothing confirms may last; one as long
    // as that where the stream's rate is faster (a damaged time scale stretches the durations with the
    // stamps) lasts as the rate says. (A real long picture keeps its time all the same: the gap up to the
    // next one is filled with it.)
    if (ticks * tb >= MaxUncheckedGap * (1 - 1e-6) && rateTicks > 0 && rateTicks < ticks)
        ticks = rateTicks;
    return std::min(ticks, MaxUncheckedGap / tb);
}

TCustomFFmpeg::TPictureSlots TCustomFFmpeg::VideoFrameCount(TAVOutputStream* AOst, double ASyncIpts,
                                                             double ADuration)
{
    TPictureSlots slots;
    if (FOptions.Fvideo_sync_method == 0) {
        AOst->sync_opts = std::llrint(ASyncIpts);
        return slots;
    }
    // How far the picture's place lies ahead of the output's next slot.
    const double vdelta = ASyncIpts - double(AOst->sync_opts);
    TScopeExit partStarted([AOst] { AOst->segment_start = false; });
    const bool variable = VariableRate(AOst);
    if (vdelta < -LateSlots) {
        slots.Count = 0;
    } else if (variable) {
        if (vdelta <= -LateSlotsVariable)
            slots.Count = 0;
        else if (vdelta > 0.6)
            AOst->sync_opts = std::llrint(ASyncIpts);
    } else {
        // The picture takes as many slots as it lasts (a slower output: one). The whole slots its place lies
        // ahead of the output's (a missing picture and more; less is the wobble of stamps and of the start of
        // a joined part) are a gap, filled with the picture before it: every picture keeps its time, and
        // none is repeated over a gap before it.
        // Each part is kept to half the range of an int, so that their sum is one.
        slots.Count = std::max(1, int(std::llrint(std::min(ADuration, double(INT32_MAX) / 2))));
        if (AOst->segment_start && vdelta > 0 && vdelta <= 1.1)
            // A joined part starts where the longest stream of the part before ended, which stamps in whole
            // pictures can only round to: a picture late there is no gap, the part's pictures go on from
            // where the output is.
            AOst->ipts_shift -= vdelta;
        else
            slots.Previous = int(std::clamp(std::floor(vdelta + 0.1), 0.0, double(INT32_MAX) / 2));
        slots.Count += slots.Previous;
    }
    if (slots.Count == 0) {
        ++FOptions.Fnb_frames_drop;
        FOptions.FShowDupOrDrop = true;
        if (FOptions.Fverbose > 2)
            Log(llVerbose, "*** drop!");
    } else if (slots.Count > 1) {
        FOptions.Fnb_frames_dup += slots.Count - 1;
        FOptions.FShowDupOrDrop = true;
        if (FOptions.Fverbose > 2)
            Log(llVerbose, Format("*** %d dup!", slots.Count - 1));
    }
    return slots;
}

// A change of the input picture: the bands keep their proportion (made even) and the scaler is rebuilt for
// the new size.
void TCustomFFmpeg::FollowInputPicture(TAVOutputStream* AOst, TAVInputStream* AIst, const AVFrame* AFrame)
{
    AVCodecContext* enc = AOst->enc;
    const int inW = AFrame->width, inH = AFrame->height;
    if (AOst->resample_pix_fmt == AFrame->format &&
        AOst->resample_width == inW - (AOst->leftBand + AOst->rightBand) &&
        AOst->resample_height == inH - (AOst->topBand + AOst->bottomBand))
        return;
    const char* name = ff::av_get_pix_fmt_name(AVPixelFormat(AFrame->format));
    Log(llQuiet, Format("Input Stream #%d.%d frame size changed to %dx%d, %s", AIst->file_index, AIst->index, inW,
                        inH, name ? name : "none"));
    if (AOst->original_height > 0 && AOst->original_width > 0) {
        AOst->topBand = int(int64_t(inH) * AOst->original_topBand / AOst->original_height) & ~1;
        AOst->bottomBand = int(int64_t(inH) * AOst->original_bottomBand / AOst->original_height) & ~1;
        AOst->leftBand = int(int64_t(inW) * AOst->original_leftBand / AOst->original_width) & ~1;
        AOst->rightBand = int(int64_t(inW) * AOst->original_rightBand / AOst->original_width) & ~1;
    }
    AOst->resample_width = inW - (AOst->leftBand + AOst->rightBand);
    AOst->resample_height = inH - (AOst->topBand + AOst->bottomBand);
    AOst->resample_pix_fmt = AFrame->format;
    AOst->video_resample = (AOst->resample_width != enc->width || AOst->resample_height != enc->height ||
                            AOst->resample_pix_fmt != enc->pix_fmt)
                               ? 1
                               : 0;
    AOst->img_resample_ctx.reset();
    if (AOst->original_height == 0) {
        AOst->original_height = inH;
        AOst->original_width = inW;
    }
}

AVFrame* TCustomFFmpeg::PictureForEncoder(TAVOutputStream* AOst, AVFrame* AFrame, TFramePtr& ACropped)
{
    AVCodecContext* enc = AOst->enc;
    AVFrame* picture = AFrame;
    if (AOst->video_crop || AOst->topBand || AOst->bottomBand || AOst->leftBand || AOst->rightBand) {
        ACropped.reset(ff::av_frame_alloc());
        if (!ACropped ||
            !CropView(ACropped.get(), AFrame, AOst->topBand, AOst->leftBand, AOst->bottomBand, AOst->rightBand)) {
            if (FOptions.Fexit_on_error)
                Raise("error cropping picture");
            Log(llError, "error cropping picture");
            return nullptr;
        }
        picture = ACropped.get();
    }
    if (!AOst->video_resample)
        return picture;
    if (AOst->resample_width <= 0 || AOst->resample_height <= 0)
        return nullptr;
    if (!AOst->img_resample_ctx) {
        FOptions.Fsws_flags = FOptions.Fsws_flags ? FOptions.Fsws_flags : SWS_BICUBIC;
        AOst->img_resample_ctx.reset(ff::sws_getContext(
            AOst->resample_width, AOst->resample_height, AVPixelFormat(AOst->resample_pix_fmt), enc->width, enc->height,
            enc->pix_fmt, int(FOptions.Fsws_flags), nullptr, nullptr, nullptr));
        if (!AOst->img_resample_ctx)
            Raise(ScalerError(AOst));
    }
    if (!AOst->pict_tmp && !AllocEncoderPicture(AOst))
        Raise(ScaledPictureError(AOst));
    // The encoder may still hold the previous picture.
    if (const int r = ff::av_frame_make_writable(AOst->pict_tmp.get()); r < 0)
        Raise(Format("Could not make the scaled picture of output stream #%d.%d writable: %s", AOst->file_index,
                     AOst->index, ErrorText(r)));
    ff::sws_scale(AOst->img_resample_ctx.get(), picture->data, picture->linesize, 0, AOst->resample_height,
                  AOst->pict_tmp->data, AOst->pict_tmp->linesize);
    ff::av_frame_copy_props(AOst->pict_tmp.get(), AFrame);
    return AOst->pict_tmp.get();
}

int TCustomFFmpeg::EncodePictureCopies(TAVOutputStream* AOst, AVFrame* APicture, const AVFrame* AFrame, int ACount)
{
    AVCodecContext* enc = AOst->enc;
    int frameSize = 0;
    for (int i = 0; i < ACount; ++i) {
        if (i > 0)
            FPauseGate.Wait(FBroken);
        if (FBroken)
            return frameSize;
        AVFrame* f = AOst->enc_frame.get();
        if (const int r = ff::av_frame_ref(f, APicture); r < 0)
            Raise(Format("Could not hand a picture to the encoder of output stream #%d.%d: %s", AOst->file_index,
                         AOst->index, ErrorText(r)));
        // The encoder's frame lets its reference go however the encoding ends.
        TScopeExit unref([f] { ff::av_frame_unref(f); });
        f->width = enc->width;
        f->height = enc->height;
        f->interlaced_frame = AFrame->interlaced_frame;
        if (enc->flags & (AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME))
            f->top_field_first = FOptions.Ftop_field_first == -1 ? AFrame->top_field_first : FOptions.Ftop_field_first;
        f->quality = int(std::nearbyint(AOst->setup->quality));
        f->pict_type = AV_PICTURE_TYPE_NONE;
        f->pts = AOst->sync_opts;
        f->sample_aspect_ratio = enc->sample_aspect_ratio;
        const int size = EncodeAndWrite(AOst, f);
        if (size > 0)
            frameSize = size;
        // The picture just given to the encoder (which may hold it back before a packet comes out).
        if (PostHooks() != 0)
            RunPostHooks(f, enc);
        ++AOst->sync_opts;
        ++AOst->frame_number;
    }
    return frameSize;
}

int TCustomFFmpeg::WriteVideoFrame(TAVOutputStream* AOst, TAVInputStream* AIst, AVFrame* AFrame, double ASyncIpts)
{
    if (const double tb = av_q2d(AOst->enc->time_base), here = double(AOst->sync_opts);
        AOst->last_picture && ASyncIpts - here > LateBy(AOst) && GapBeyondContent(AOst, AIst, here * tb, ASyncIpts * tb)) {
        AOst->ipts_shift += here - ASyncIpts;
        ASyncIpts = here;
    }
    const double duration = PictureTicks(AOst, AIst, AFrame);
    ReportMetAgain(AOst, AIst);
    if (!AOst->filter_graph.Graph)
        RecordGiven(AOst, AIst, AFrame);
    if (!AOst->stream_end_known)
        AOst->stream_start = ASyncIpts;
    AOst->stream_end = ASyncIpts + duration;
    AOst->claimed_end = ASyncIpts + std::max(duration, OwnPictureTicks(AOst, AIst, AFrame));
    AOst->stream_end_known = true;
    TPictureSlots slots = VideoFrameCount(AOst, ASyncIpts, duration);
    // The first picture of a file that holds pictures alone starts at its place (a clip cut at its start),
    // the time before it left empty, as the tool leaves it: nothing else of the file plays then. Beside
    // other streams it fills the time from the start, so that the pictures start with them.
    if (!AOst->last_picture && slots.Previous > 0 && AlonePictures(AIst)) {
        AOst->sync_opts += slots.Previous;
        slots.Count -= slots.Previous;
        FOptions.Fnb_frames_dup -= slots.Previous;
        slots.Previous = 0;
    }
    const int count = std::min(slots.Count, FOptions.Fmax_frames[AVMEDIA_TYPE_VIDEO] - AOst->frame_number);
    // The stream's gaps: the slots before the picture's place show the picture before it (the first picture
    // of the stream fills them itself).
    const int previous = AOst->last_picture ? std::clamp(slots.Previous, 0, std::max(count, 0)) : 0;
    std::copy_backward(std::begin(AOst->last_previous), std::end(AOst->last_previous) - 1,
                       std::end(AOst->last_previous));
    AOst->last_previous[0] = previous;
    if (count <= 0)
        return 0;
    int size = 0;
    if (previous > 0) {
        AVFrame* last = AOst->last_picture.get();
        size = EncodePictureCopies(AOst, last, last, previous);
    }
    AVFrame* picture = AFrame;
    TFramePtr cropped;
    if (!FOptions.FEnableFilter) {
        FollowInputPicture(AOst, AIst, AFrame);
        picture = PictureForEncoder(AOst, AFrame, cropped);
        if (!picture)
            return size;
    }
    const int written = EncodePictureCopies(AOst, picture, AFrame, count - previous);
    KeepLastPicture(AOst, picture);
    AOst->file->pictures_reached =
        std::max(AOst->file->pictures_reached, double(AOst->sync_opts) * av_q2d(AOst->enc->time_base));
    return written ? written : size;
}

void TCustomFFmpeg::KeepLastPicture(TAVOutputStream* AOst, AVFrame* APicture)
{
    // The scaled picture is handed over as it is (the next one is scaled into a new one, not copied first).
    if (APicture == AOst->pict_tmp.get()) {
        AOst->last_picture = std::move(AOst->pict_tmp);
        return;
    }
    if (!AOst->last_picture)
        AOst->last_picture.reset(ff::av_frame_alloc());
    else
        ff::av_frame_unref(AOst->last_picture.get());
    if (const int r = AOst->last_picture ? ff::av_frame_ref(AOst->last_picture.get(), APicture) : AVERROR(ENOMEM);
        r < 0)
        Raise(Format("Could not keep the last picture of output stream #%d.%d: %s", AOst->file_index, AOst->index,
                     ErrorText(r)));
}

int TCustomFFmpeg::RepeatLastPicture(TAVOutputStream* AOst)
{
    // At the end the last picture lasts as its predecessors did: when the pictures before it were repeated
    // over gaps (a stream slower than the output), it is repeated as often as the middle of the last three.
    int* p = AOst->last_previous;
    const int middle = std::max(std::min(p[0], p[1]), std::min(std::max(p[0], p[1]), p[2]));
    const int count = std::min(middle, FOptions.Fmax_frames[AVMEDIA_TYPE_VIDEO] - AOst->frame_number);
    if (count <= 0 || !AOst->last_picture || FOptions.Fvideo_sync_method == 0)
        return 0;
    AVFrame* last = AOst->last_picture.get();
    return EncodePictureCopies(AOst, last, last, count);
}

double TCustomFFmpeg::PicturesReach(TTranscodeState& S, const TOutputFile* AFile) const
{
    // Where the pictures of an output file have reached, in seconds of output (0 without pictures).
    double pictures = 0;
    for (auto& p : S.ost_table)
        if (p->file == AFile && p->encoding_needed && p->enc && p->enc->codec_type == AVMEDIA_TYPE_VIDEO &&
            p->frame_number > 0)
            pictures = std::max(pictures, double(p->sync_opts) * av_q2d(p->enc->time_base));
    return pictures;
}

bool TCustomFFmpeg::AlonePictures(const TAVInputStream* AIst) const
{
    return Finput_files[AIst->file_index].ic->nb_streams == 1 && !FJoinMode;
}

bool TCustomFFmpeg::VariableRate(const TAVOutputStream* AOst) const
{
    return FOptions.Fvideo_sync_method == 2 ||
           (FOptions.Fvideo_sync_method < 0 && (AOst->file->oc->oformat->flags & AVFMT_VARIABLE_FPS));
}

double TCustomFFmpeg::SoundReaches(TTranscodeState& S, const TOutputFile* AFile) const
{
    // Where the sound of an output file has reached, in seconds of output (0 without sound).
    double sound = 0;
    for (auto& p : S.ost_table)
        if (p->file == AFile && p->encoding_needed && p->enc && p->enc->codec_type == AVMEDIA_TYPE_AUDIO &&
            p->enc->sample_rate > 0 && p->fifo)
            sound = std::max(sound, AudioPlace(p.get()));
    return sound;
}

int TCustomFFmpeg::HoldLastPicture(TTranscodeState& S, TAVOutputStream* AOst)
{
    // A last picture longer than a gap that nothing confirms (a still picture over the rest of the sound, a
    // single picture whose packet lasts the movie) lasts as its packet says where the output's sound goes on
    // that long: the sound confirms it. It never lasts beyond the sound, whatever a damaged duration says.
    // (An output of variable rate shows each picture until the next one: nothing is repeated there.)
    if (!AOst->last_picture || !AOst->stream_end_known || FOptions.Fvideo_sync_method == 0 || VariableRate(AOst))
        return 0;
    // (The pictures of a stream timed by their order have no durations of their own: the last lasts while
    // the sound goes on.)
    const double tb = av_q2d(AOst->enc->time_base);
    const double claimed = AOst->sync_ist && AOst->sync_ist->order_timed ? 1e300 : AOst->claimed_end;
    const double end = std::min(claimed, SoundReaches(S, AOst->file) / tb);
    // Whole slots only: a picture placed between two slots already took the one its place rounds to.
    const int count = std::min(int(std::floor(std::min(end - double(AOst->sync_opts), double(INT32_MAX) / 2))),
                               FOptions.Fmax_frames[AVMEDIA_TYPE_VIDEO] - AOst->frame_number);
    if (count <= 0)
        return 0;
    AVFrame* last = AOst->last_picture.get();
    return EncodePictureCopies(AOst, last, last, count);
}

void TCustomFFmpeg::DoVideoStats(TAVOutputStream* AOst, int AFrameSize)
{
    if (!Fvstats_file) {
        Fvstats_file.reset(std::fopen(FOptions.Fvstats_filename.c_str(), "w"));
        if (!Fvstats_file)
            Raise(Format("Cannot create file \"%s\". %s", FOptions.Fvstats_filename, ErrorText(AVERROR(errno))));
    }
    AVCodecContext* enc = AOst->enc;
    if (enc->codec_type != AVMEDIA_TYPE_VIDEO)
        return;
    std::fprintf(Fvstats_file.get(), "frame= %5d q= %2.1f ", AOst->frame_number,
                 float(AOst->last_quality) / FF_QP2LAMBDA);
    if (enc->flags & AV_CODEC_FLAG_PSNR) {
        double scale = double(enc->width) * enc->height * 255.0 * 255.0;
        std::fprintf(Fvstats_file.get(), "PSNR= %6.2f ", -10.0 * std::log10(double(AOst->last_error[0]) / scale));
    }
    std::fprintf(Fvstats_file.get(), "f_size= %6d ", AFrameSize);
    double ti1 = std::max(double(AOst->sync_opts) * av_q2d(enc->time_base), 0.01);
    double bitrate = double(AFrameSize) * 8 / av_q2d(enc->time_base) / 1000.0;
    double avg = double(FOptions.Fvideo_size) * 8 / ti1 / 1000.0;
    std::fprintf(Fvstats_file.get(), "s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s avg_br= %7.1fkbits/s ",
                 double(FOptions.Fvideo_size) / 1024, ti1, bitrate, avg);
    std::fprintf(Fvstats_file.get(), "type= %c\n", ff::av_get_picture_type_char(AVPictureType(AOst->last_pict_type)));
}

// ---------------------------------------------------------------------------------------------------------
// Subtitles

void TCustomFFmpeg::DoSubtitleOut(TAVOutputStream* AOst, TAVInputStream* AIst, AVSubtitle* ASub, int64_t APts)
{
    if (APts == AV_NOPTS_VALUE) {
        if (FOptions.Fexit_on_error)
            Raise("Subtitle packets must have a pts");
        Log(llError, "Subtitle packets must have a pts");
        return;
    }
    const size_t bufferSize = 1024 * 1024;
    if (FSubtitleBuffer.size() < bufferSize)
        FSubtitleBuffer.resize(bufferSize);
    AVCodecContext* enc = AOst->enc;
    const int n = enc->codec_id == AV_CODEC_ID_DVB_SUBTITLE ? 2 : 1;
    for (int i = 0; i < n; ++i) {
        ASub->pts = ff::av_rescale_q(APts, AIst->st->time_base, MicrosecondTimeBase) +
                    ff::av_rescale_q(ASub->start_display_time, AVRational{1, 1000}, MicrosecondTimeBase);
        ASub->end_display_time -= ASub->start_display_time;
        ASub->start_display_time = 0;
        int size = ff::avcodec_encode_subtitle(enc, FSubtitleBuffer.data(), int(bufferSize), ASub);
        if (size < 0)
            Raise("Subtitle encoding failed");
        TPacketPtr pkt(ff::av_packet_alloc());
        if (!pkt || ff::av_new_packet(pkt.get(), size) < 0)
            Raise(Format("Could not allocate a packet of %d bytes for the subtitles of output stream #%d.%d", size,
                         AOst->file_index, AOst->index));
        std::memcpy(pkt->data, FSubtitleBuffer.data(), size_t(size));
        pkt->pts = ff::av_rescale_q(ASub->pts, MicrosecondTimeBase, AOst->st->time_base);
        if (enc->codec_id == AV_CODEC_ID_DVB_SUBTITLE)
            pkt->pts += ff::av_rescale_q(i == 0 ? ASub->start_display_time : ASub->end_display_time, AVRational{1, 1000},
                AOst->st->time_base);
        pkt->dts = pkt->pts;
        pkt->duration = ff::av_rescale_q(ASub->end_display_time, AVRational{1, 1000}, AOst->st->time_base);
        WriteOutputPacket(AOst, pkt.get());
        pkt.reset();
        ++AOst->frame_number;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Progress

namespace {

// The report line, written piece by piece into a fixed buffer (cut where it is full).
class TReportLine {
public:
    template <class... T>
    void Append(const char* AFmt, T... AArgs)
    {
        if (FLen >= sizeof(FBuf) - 1)
            return;
        int n = std::snprintf(FBuf + FLen, sizeof(FBuf) - FLen, AFmt, AArgs...);
        if (n > 0)
            FLen = std::min(sizeof(FBuf) - 1, FLen + size_t(n));
    }
    const char* Text() const { return FBuf; }

private:
    char FBuf[1024] = {0};
    size_t FLen = 0;
};

// The first video stream's figures: frame, fps, quantizer, with the quantizer histogram and the PSNR when
// they were asked for.
struct TVideoFigures {
    int FrameNumber = -1, Fps = -1;
    float Quality = -1.0f;
};

} // namespace

int64_t TCustomFFmpeg::OutputSizeSoFar() const
{
    AVFormatContext* oc = Foutput_files.empty() ? nullptr : Foutput_files[0]->oc.get();
    if (!oc || !oc->pb)
        return 0;
    // The file's size, and where the writing has got to: a file written in blocks holds less than was
    // written into it until the next block goes out.
    const int64_t totalSize = ff::avio_size(oc->pb);
    const int64_t position = ff::avio_seek(oc->pb, 0, SEEK_CUR);
    return std::max<int64_t>({totalSize, position, 0});
}

void TCustomFFmpeg::LogSizeSummary(int64_t ATotalSize)
{
    const int64_t raw = FOptions.Faudio_size + FOptions.Fvideo_size + FOptions.Fextra_size;
    char summary[256];
    if (raw > 0)
        std::snprintf(summary, sizeof(summary),
                      "video:%1.0fkB audio:%1.0fkB global headers:%1.0fkB muxing overhead %.2f%%",
                      double(FOptions.Fvideo_size) / 1024, double(FOptions.Faudio_size) / 1024,
                      double(FOptions.Fextra_size) / 1024, double(ATotalSize - raw) * 100 / double(raw));
    else
        std::snprintf(summary, sizeof(summary), "video:%1.0fkB audio:%1.0fkB global headers:%1.0fkB",
                      double(FOptions.Fvideo_size) / 1024, double(FOptions.Faudio_size) / 1024,
                      double(FOptions.Fextra_size) / 1024);
    Log(llVerbose, summary);
}

namespace {

// The PSNR of each plane and of the whole picture, from the encoder's error sums.
void AppendPsnr(TReportLine& ALine, const TAVOutputStream* AOst, int AFrameNumber, bool AIsLastReport)
{
    double errSum = 0, scaleSum = 0;
    ALine.Append("PSNR=");
    for (int j = 0; j < 3; ++j) {
        double error = double(AIsLastReport ? AOst->enc->error[j] : AOst->last_error[j]);
        double scale = double(AOst->enc->width) * AOst->enc->height * 255.0 * 255.0;
        if (AIsLastReport)
            scale *= AFrameNumber;
        if (j)
            scale /= 4;
        errSum += error;
        scaleSum += scale;
        ALine.Append("%c:%2.2f ", "YUV"[j], -10.0 * std::log10(error / scale));
    }
    ALine.Append("*:%2.2f ", -10.0 * std::log10(errSum / scaleSum));
}

} // namespace

void TCustomFFmpeg::ReportProgress(TTranscodeState& S, int AFileIndex, bool AIsLastReport)
{
    TReportLine line;
    const int64_t totalSize = OutputSizeSoFar();
    TVideoFigures video;
    bool found = false;
    double ti = 1e10;
    const int count = FJoinMode ? S.first_file_streams : S.nb_ostreams();
    for (int n = 0; n < count; ++n) {
        TAVOutputStream* ost = S.ost_table[n].get();
        const AVMediaType type = ost->st->codecpar->codec_type;
        const float q = ost->encoding_needed ? float(ost->last_quality) / FF_QP2LAMBDA : -1.0f;
        if (found && type == AVMEDIA_TYPE_VIDEO)
            line.Append("q=%2.1f ", double(q));
        if (!found && type == AVMEDIA_TYPE_VIDEO && ost->show_fps == 1) {
            const float t = float(ff::av_gettime() - Ftimer_start) / 1000000.0f;
            video.FrameNumber = ost->frame_number;
            if (video.FrameNumber < 1)
                return;
            video.Fps = t > 1 ? int(float(video.FrameNumber) / t + 0.5f) : 0;
            video.Quality = q;
            found = true;
            line.Append("frame=%5d fps=%3d q=%3.1f ", video.FrameNumber, video.Fps, double(video.Quality));
            if (AIsLastReport)
                line.Append("L");
            if (FOptions.Fqp_hist) {
                int qp = int(std::nearbyint(video.Quality));
                if (qp >= 0 && qp < 52)
                    ++QpHistogram[qp];
                for (int j = 0; j < 32; ++j)
                    line.Append("%X", unsigned(std::nearbyint(std::log2(double(QpHistogram[j].load()) + 1))));
            }
            if (ost->enc && (ost->enc->flags & AV_CODEC_FLAG_PSNR))
                AppendPsnr(line, ost, video.FrameNumber, AIsLastReport);
        }
        const double t = double(ost->last_end_us) / 1000000.0;
        if (t < ti && t > 0)
            ti = t;
    }
    // No stream has a time yet: the report says 0; the bit rate divides by at least 0.01 s. A stream that
    // starts late does not move the reported time backwards.
    double reportTime = ti >= 1e10 ? 0.0 : ti;
    reportTime = std::max(reportTime, FLastReportTime);
    FLastReportTime = reportTime;
    const double rateTime = std::max(reportTime, 0.01);
    if (OnProgress.Assigned() || FOptions.Fverbose > 0 || AIsLastReport) {
        const double bitrate = double(totalSize) * 8 / rateTime / 1000.0;
        line.Append("size=%8.0fkB time=%0.2f bitrate=%6.1fkbits/s", double(totalSize) / 1024, reportTime, bitrate);
        if (FOptions.Fnb_frames_dup || FOptions.Fnb_frames_drop) {
            line.Append(" dup=%lld drop=%lld", static_cast<long long>(FOptions.Fnb_frames_dup),
                        static_cast<long long>(FOptions.Fnb_frames_drop));
            if (FOptions.FShowDupOrDrop && FOptions.Fverbose >= 0 && OnProgress.Assigned()) {
                FOptions.FShowDupOrDrop = false;
                Log(llVerbose, line.Text());
            }
        }
        if (OnProgress.Assigned())
            OnProgress(this, AFileIndex, video.FrameNumber, video.Fps, video.Quality, float(bitrate), totalSize,
                int64_t(reportTime * 1000000), FTotalOutputDuration);
        else if (FOptions.Fverbose >= 0)
            Log(llVerbose, line.Text());
    }
    if (AIsLastReport && FOptions.Fverbose >= 0)
        LogSizeSummary(totalSize);
}
