#include "StreamParameters.h"

#include "FFmpegLoader.h"
#include "FFmpegLogger.h"
#include "FFmpegOwners.h"
#include "FFUtils.h"
#include "SysUtils.h"
#include "UnicodeProtocol.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <sys/stat.h>

namespace {

const AVCodec* ForcedOrOwnDecoder(const AVFormatContext* AContext, const AVCodecParameters* APar)
{
    const AVCodec* forced = APar->codec_type == AVMEDIA_TYPE_VIDEO      ? AContext->video_codec
                            : APar->codec_type == AVMEDIA_TYPE_AUDIO    ? AContext->audio_codec
                            : APar->codec_type == AVMEDIA_TYPE_SUBTITLE ? AContext->subtitle_codec
                                                                        : nullptr;
    return forced ? forced : ff::avcodec_find_decoder(APar->codec_id);
}

// The MP4 and QuickTime demuxer reads its packets from the index it builds when the file is opened, over
// every fragment of a file that can be sought: a stream of such a file whose index holds no entry gives no
// packet. (Entries an edit list leaves out are still read, flagged to be discarded, and their pictures
// decoded: a file whose edit list is damaged can hold its only pictures there.) A cover (an attached
// picture, the "covr" tag of an M4A) is no track and has no index: its one packet is the stream's
// attached_pic, which the libraries queue for reading when the file is opened and after each seek, as they
// queue an MP3's or FLAC's cover.
bool IndexHoldsNoPacket(const AVFormatContext* AContext, const AVStream* AStream)
{
    if ((AStream->disposition & AV_DISPOSITION_ATTACHED_PIC) && AStream->attached_pic.size > 0)
        return false;
    return std::strncmp(AContext->iformat->name, "mov,", 4) == 0 && AContext->pb &&
           (AContext->pb->seekable & AVIO_SEEKABLE_NORMAL) && ff::avformat_index_get_entries_count(AStream) == 0;
}

// How long an audio stream's samples last at its declared rate, at most, in seconds (-1 when nothing tells):
// the longer of the container's duration and, for a codec of a fixed sample size, the whole file read as
// the stream's samples (a container can time the stream by its own rate, not the one declared).
double LongestAudioSeconds(const AVFormatContext* AContext, const AVStream* AStream)
{
    const AVCodecParameters* par = AStream->codecpar;
    double longest = -1;
    if (AStream->duration != AV_NOPTS_VALUE && AStream->duration > 0 && AStream->time_base.den > 0)
        longest = double(AStream->duration) * AStream->time_base.num / AStream->time_base.den;
    else if (AContext->duration != AV_NOPTS_VALUE && AContext->duration > 0)
        longest = double(AContext->duration) / AV_TIME_BASE;
    const int bits = ff::av_get_bits_per_sample(par->codec_id);
    // An MP4 or MOV track of raw samples counts them in its index: they last that long at the rate declared.
    if (bits > 0 && AStream->nb_frames > 0 && par->sample_rate > 0 && std::strstr(AContext->iformat->name, "mov"))
        return std::max(longest, double(AStream->nb_frames) / par->sample_rate);
    const int64_t size = AContext->pb ? ff::avio_size(AContext->pb) : -1;
    if (bits > 0 && par->ch_layout.nb_channels > 0 && par->sample_rate > 0 && size > 0)
        longest = std::max(longest, double(size) * 8 / (double(bits) * par->ch_layout.nb_channels * par->sample_rate));
    return longest;
}

bool LacksParameters(const AVStream* AStream)
{
    const AVMediaType type = AStream->codecpar->codec_type;
    return AStream->discard != AVDISCARD_ALL && AStream->codecpar->codec_id != AV_CODEC_ID_NONE &&
           (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO) && !HasStreamParameters(AStream->codecpar);
}

// One stream's decoder in the second reading, and the first frame it gave with parameters.
struct TParameterDecoder {
    unsigned Index = 0;
    TLockedCodecContextPtr Context;
    TFramePtr First;
};

// The parameters of a decoded frame, put where the stream has none.
void TakeFrameParameters(AVCodecParameters* APar, const AVFrame* AFrame)
{
    if (APar->codec_type == AVMEDIA_TYPE_VIDEO) {
        APar->width = AFrame->width;
        APar->height = AFrame->height;
        if (APar->format < 0)
            APar->format = AFrame->format;
        if (!APar->sample_aspect_ratio.num)
            APar->sample_aspect_ratio = AFrame->sample_aspect_ratio;
        return;
    }
    APar->sample_rate = AFrame->sample_rate;
    if (APar->ch_layout.nb_channels <= 0)
        ff::av_channel_layout_copy(&APar->ch_layout, &AFrame->ch_layout);
    if (APar->format < 0)
        APar->format = AFrame->format;
}

// Receives the decoder's frames, keeping the first that has parameters of a stream of AType; true once one
// came.
bool ReceiveParameters(TParameterDecoder& ADecoder, AVFrame* AFrame, AVMediaType AType)
{
    while (ff::avcodec_receive_frame(ADecoder.Context.get(), AFrame) >= 0) {
        const bool usable = AType == AVMEDIA_TYPE_VIDEO ? AFrame->width > 0 && AFrame->height > 0
                                                        : AFrame->sample_rate > 0 && AFrame->ch_layout.nb_channels > 0;
        if (usable && !ADecoder.First) {
            ADecoder.First.reset(ff::av_frame_alloc());
            if (ADecoder.First)
                ff::av_frame_move_ref(ADecoder.First.get(), AFrame);
        }
        ff::av_frame_unref(AFrame);
    }
    return ADecoder.First != nullptr;
}

// Whether two readings' codecs of a stream are the same: the examination names an MPEG-2 stream MPEG-1
// where its parser read a sequence header without the extension that follows it (a damaged one), the
// demuxer alone by the stream's declared type.
bool SameCodec(AVCodecID AFirst, AVCodecID ASecond)
{
    const auto mpeg = [](AVCodecID AId) { return AId == AV_CODEC_ID_MPEG1VIDEO || AId == AV_CODEC_ID_MPEG2VIDEO; };
    return AFirst == ASecond || (mpeg(AFirst) && mpeg(ASecond));
}

// The stream of the first reading (AFirst) that stream AIndex of a second reading (ASecond) of the same file
// is: the one of its identifier (a transport stream's PID, a program stream's stream number, a track's
// number) and codec. A reader that creates its streams as their packets come (a program stream's) numbers
// them otherwise in a reading from the start than in one that read the file's end first; only where the
// identifier names several such streams does the number decide. -1 when none is.
int FirstReadingStream(const AVFormatContext* AFirst, const AVFormatContext* ASecond, int AIndex)
{
    const AVStream* st = ASecond->streams[AIndex];
    int found = -1, count = 0;
    for (unsigned k = 0; k < AFirst->nb_streams; ++k) {
        const AVStream* first = AFirst->streams[k];
        if (first->id == st->id && first->codecpar->codec_type == st->codecpar->codec_type &&
            SameCodec(first->codecpar->codec_id, st->codecpar->codec_id)) {
            ++count;
            if (found < 0 || int(k) == AIndex)
                found = int(k);
        }
    }
    return count == 1 || (count > 1 && found == AIndex) ? found : -1;
}

// The stamps of a stream's first packets that its file's index holds (MP4, MOV), in order; empty where under 3.
std::vector<int64_t> IndexStamps(const AVStream* AStream)
{
    constexpr int MaxRead = 10000;
    const int count = std::min(ff::avformat_index_get_entries_count(AStream), MaxRead);
    if (count < 3 || AStream->time_base.num <= 0 || AStream->time_base.den <= 0)
        return {};
    std::vector<int64_t> stamps;
    stamps.reserve(size_t(count));
    AVStream* st = const_cast<AVStream*>(AStream);
    for (int i = 0; i < count; ++i)
        if (const AVIndexEntry* e = ff::avformat_index_get_entry(st, i); e && e->timestamp != AV_NOPTS_VALUE)
            stamps.push_back(e->timestamp);
    if (stamps.size() < 3)
        return {};
    std::sort(stamps.begin(), stamps.end());
    return stamps;
}

// The median of the steps between the stamps of a stream's first pictures in its file's index (seconds); 0
// where the index holds fewer than three of them, or their steps are 0.
double MedianPictureDuration(const AVStream* AStream)
{
    const std::vector<int64_t> stamps = IndexStamps(AStream);
    if (stamps.empty())
        return 0;
    std::vector<int64_t> steps;
    steps.reserve(stamps.size() - 1);
    for (size_t i = 1; i < stamps.size(); ++i)
        steps.push_back(stamps[i] - stamps[i - 1]);
    std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
    const int64_t median = steps[steps.size() / 2];
    return median > 0 ? double(median) * av_q2d(AStream->time_base) : 0;
}

// Every picture the index holds decoded at one stamp (a track whose time-to-sample durations are all 0):
// the stamps say nothing of the pictures' times.
bool PicturesStampedAlike(const AVStream* AStream)
{
    const std::vector<int64_t> stamps = IndexStamps(AStream);
    return !stamps.empty() && stamps.front() == stamps.back();
}

// How a video stream's stamps stand against its codec's own rate of pictures (its bitstream's timing; a
// codec that counts fields ticks twice a picture): over 1 where the stamps set the pictures further apart
// than the codec says, under 1 where nearer; 0 where either is unknown.
double StampsAgainstCodec(const AVStream* AStream)
{
    const double codec = CodecPictureRate(AStream);
    if (codec <= 0)
        return 0;
    // Where the file's index holds the pictures' stamps (MP4, MOV), what a picture lasts by most of them: a
    // few damaged durations (a sample's entry displaced) stretch the mean, a damaged time scale all of them.
    if (const double lasts = MedianPictureDuration(AStream); lasts > 0)
        return codec * lasts;
    const AVRational stamped = AStream->avg_frame_rate;
    if (stamped.num <= 0 || stamped.den <= 0)
        return 0;
    return codec / av_q2d(stamped);
}

// A video stream whose time scale alone is damaged, its stamps setting its pictures much further apart (or
// nearer) than its codec's own rate says: where they also make the stream last ten times longer (or
// shorter) than its file's sound or length (an MP4 track's stamps come from its own time scale, the movie's
// length from the movie's; an AVI stream's from its header, its sound's from its samples), or where nothing
// tells the stream's length against its file's and they stand a thousand times from the codec's rate (a
// tick of 1001 s for 24 pictures a second). Legal stamps are trusted: stamps that rise (not all alike) and
// make the stream last about as long as its file never make it damaged, however unevenly they set its
// pictures apart (a slide show, a GIF that holds one picture for minutes, a recording of a screen that stood
// still).
bool PicturesStretched(const AVFormatContext* AContext, const AVStream* AStream)
{
    if (PicturesStampedAlike(AStream))
        return true;
    const double reference = ReferenceLength(AContext);
    const bool lengthKnown =
        AStream->duration > 0 && AStream->time_base.num > 0 && AStream->time_base.den > 0 && reference > 0;
    const double own = lengthKnown ? double(AStream->duration) * av_q2d(AStream->time_base) : 0;
    if (lengthKnown && own < MaxPictureStretch * reference && own * MaxPictureStretch > reference)
        return false;
    const double codec = StampsAgainstCodec(AStream);
    if (codec >= MaxCodecStretch || (codec > 0 && codec <= 1 / MaxCodecStretch))
        return true;
    if (!lengthKnown)
        return false;
    // (Where the codec tells no rate, only a stretch a hundred times the reference tells.)
    if (codec == 0)
        return own >= MaxSoundStretch * reference;
    if (own >= MaxPictureStretch * reference)
        return codec >= MaxPictureStretch;
    return codec <= 1 / MaxPictureStretch;
}


// The file of AContext opened again for a second reading from its start, in a context of its own with the
// same demuxer and stopped as the input is; null where it is no regular local file (only those are read
// again) or does not open.
TInputContextPtr OpenAgain(const AVFormatContext* AContext, const std::string& AFileName, std::unique_ptr<TFFFileIO>& AIO)
{
    struct stat st;
    if (IsNetworkName(AFileName) || stat(LocalFileName(AFileName).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    AVFormatContext* opened = ff::avformat_alloc_context();
    if (!opened)
        return nullptr;
    opened->interrupt_callback = AContext->interrupt_callback;
    if (OpenMediaInput(&opened, AFileName, AContext->iformat, nullptr, AIO) < 0)
        return nullptr;
    return TInputContextPtr(opened);
}

// The second reading: each of ADecoders' streams' packets decoded until it gave a frame with parameters
// (TParameterDecoder::First) or as much was read as an examination reads (AContext->probesize).
void ReadFirstFrames(AVFormatContext* AContext, const std::string& AFileName, std::vector<TParameterDecoder>& ADecoders)
{
    if (ADecoders.empty())
        return;
    std::unique_ptr<TFFFileIO> io;
    TInputContextPtr ic = OpenAgain(AContext, AFileName, io);
    if (!ic)
        return;

    for (TParameterDecoder& d : ADecoders) {
        const AVStream* stream = AContext->streams[d.Index];
        const AVCodec* codec = ForcedOrOwnDecoder(AContext, stream->codecpar);
        d.Context.reset(codec ? ff::avcodec_alloc_context3(codec) : nullptr);
        if (!d.Context || ff::avcodec_parameters_to_context(d.Context.get(), stream->codecpar) < 0) {
            d.Context.reset();
            continue;
        }
        d.Context->pkt_timebase = stream->time_base;
        TLockGuard lock(CodecLock());
        if (ff::avcodec_open2(d.Context.get(), codec, nullptr) < 0)
            d.Context.reset();
    }

    TPacketPtr pkt(ff::av_packet_alloc());
    TFramePtr frame(ff::av_frame_alloc());
    if (!pkt || !frame)
        return;
    const int64_t limit = AContext->probesize > 0 ? AContext->probesize : 5000000;
    auto waiting = [&] {
        for (const TParameterDecoder& d : ADecoders)
            if (d.Context && !d.First)
                return true;
        return false;
    };
    while (waiting() && ff::av_read_frame(ic.get(), pkt.get()) >= 0) {
        const int index =
            pkt->stream_index < int(ic->nb_streams) ? FirstReadingStream(AContext, ic.get(), pkt->stream_index) : -1;
        for (TParameterDecoder& d : ADecoders) {
            if (int(d.Index) != index || !d.Context || d.First)
                continue;
            if (ff::avcodec_send_packet(d.Context.get(), pkt.get()) >= 0)
                ReceiveParameters(d, frame.get(), AContext->streams[index]->codecpar->codec_type);
        }
        ff::av_packet_unref(pkt.get());
        if (ic->pb && ff::avio_seek(ic->pb, 0, SEEK_CUR) > limit)
            break;
    }
    // What the decoders still hold.
    for (TParameterDecoder& d : ADecoders)
        if (d.Context && !d.First && ff::avcodec_send_packet(d.Context.get(), nullptr) >= 0)
            ReceiveParameters(d, frame.get(), AContext->streams[d.Index]->codecpar->codec_type);
}

// An audio stream whose time scale alone is damaged: its stamps make it last a hundred times longer or
// shorter than its samples do (where its packets hold a fixed count of them), or set its packets further apart
// on average than a minute, or nearer than its samples are (no packet holds less than one sample).
bool SoundStampsDamaged(const AVStream* AStream)
{
    if (const double stretch = SoundStretch(AStream); stretch > 0)
        return stretch >= MaxSoundStretch || stretch <= 1 / MaxSoundStretch;
    // (A packet of raw samples may hold one of them; a coded frame lasts a millisecond at least.)
    const double rate = SoundPacketRate(AStream);
    const bool raw = ff::av_get_bits_per_sample(AStream->codecpar->codec_id) > 0;
    return rate > 0 && (rate < 1.0 / MaxSoundPacketSeconds || rate > (raw ? AStream->codecpar->sample_rate : 1000));
}

}  // namespace

double StampsAgainstDurations(const AVFormatContext* AContext)
{
    if (std::strncmp(AContext->iformat->name, "matroska", 8) != 0 || !AContext->url)
        return 0;
    std::unique_ptr<TFFFileIO> io;
    TInputContextPtr ic = OpenAgain(AContext, WidenFileName(AContext->url), io);
    if (!ic)
        return 0;
    // Sixteen packets of each stream tell, read within as much as an examination reads.
    constexpr int StampedPacketsRead = 16, MinStampedPackets = 5;
    const int64_t limit = AContext->probesize > 0 ? AContext->probesize : 5000000;
    struct TSpan {
        int64_t First = AV_NOPTS_VALUE, Last = AV_NOPTS_VALUE, Lasts = 0, LastDuration = 0;
        int Packets = 0;
        bool Without = false; // a packet of it carried no duration: its durations come from its stamps
    };
    std::vector<TSpan> spans(ic->nb_streams);
    const auto counted = [&](unsigned AIndex) {
        const AVMediaType type = ic->streams[AIndex]->codecpar->codec_type;
        return (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO) && !spans[AIndex].Without;
    };
    const auto enough = [&] {
        for (unsigned i = 0; i < ic->nb_streams; ++i)
            if (counted(i) && spans[i].Packets < StampedPacketsRead)
                return false;
        return true;
    };
    TPacketPtr pkt(ff::av_packet_alloc());
    if (!pkt)
        return 0;
    while (!enough() && ff::av_read_frame(ic.get(), pkt.get()) >= 0) {
        const unsigned index = unsigned(pkt->stream_index);
        const int64_t stamp = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
        if (index < spans.size() && counted(index)) {
            TSpan& span = spans[index];
            if (pkt->duration <= 0) {
                span.Without = true;
            } else if (stamp != AV_NOPTS_VALUE && span.Packets < StampedPacketsRead &&
                       (span.Last == AV_NOPTS_VALUE || stamp > span.Last)) {
                if (span.First == AV_NOPTS_VALUE)
                    span.First = stamp;
                else
                    span.Lasts += span.LastDuration;
                span.Last = stamp;
                span.LastDuration = pkt->duration;
                ++span.Packets;
            }
        }
        ff::av_packet_unref(pkt.get());
        if (ic->pb && ff::avio_seek(ic->pb, 0, SEEK_CUR) > limit)
            break;
    }
    double video = 0;
    bool nearer = false, further = false;
    for (unsigned i = 0; i < spans.size(); ++i) {
        if (!counted(i) || spans[i].Packets < MinStampedPackets || spans[i].Lasts <= 0)
            continue;
        const double ratio = double(spans[i].Last - spans[i].First) / double(spans[i].Lasts);
        if (ratio <= 1 / MaxPictureStretch)
            nearer = true;
        else if (ratio >= MaxPictureStretch)
            further = true;
        else
            return 0; // a stream whose stamps keep its packets' times: the scale is sound
        if (ic->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && video == 0)
            video = ratio;
    }
    return video > 0 && nearer != further ? video : 0;
}

double SoundPacketRate(const AVStream* AStream)
{
    if (AStream->nb_frames < 2 || AStream->duration <= 0 || AStream->time_base.num <= 0 ||
        AStream->time_base.den <= 0 || AStream->codecpar->sample_rate <= 0)
        return 0;
    return double(AStream->nb_frames) / (double(AStream->duration) * av_q2d(AStream->time_base));
}

double SoundStretch(const AVStream* AStream)
{
    const AVCodecParameters* par = AStream->codecpar;
    if (AStream->nb_frames < 2 || par->frame_size <= 0 || par->sample_rate <= 0 || AStream->duration <= 0 ||
        AStream->time_base.num <= 0 || AStream->time_base.den <= 0)
        return 0;
    const double bySamples = double(AStream->nb_frames) * par->frame_size / par->sample_rate;
    return double(AStream->duration) * av_q2d(AStream->time_base) / bySamples;
}

bool HasStreamParameters(const AVCodecParameters* AParameters)
{
    switch (AParameters->codec_type) {
    case AVMEDIA_TYPE_VIDEO: return AParameters->width > 0 && AParameters->height > 0;
    case AVMEDIA_TYPE_AUDIO: return AParameters->sample_rate > 0 && AParameters->ch_layout.nb_channels > 0;
    default: return true;
    }
}

TStreamLack StreamLack(const AVFormatContext* AContext, unsigned AIndex)
{
    const AVStream* st = AContext->streams[AIndex];
    const AVCodecParameters* par = st->codecpar;
    if (par->codec_id == AV_CODEC_ID_NONE)
        return TStreamLack::Codec;
    if (IndexHoldsNoPacket(AContext, st))
        return TStreamLack::Packets;
    if (!ForcedOrOwnDecoder(AContext, par))
        return TStreamLack::Decoder;
    if (!HasStreamParameters(par))
        return TStreamLack::Parameters;
    if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->sample_rate < MinSampleRate) {
        const double longest = par->sample_rate > 0 ? LongestAudioSeconds(AContext, st) : -1;
        if (longest < 0 || longest > MaxLowRateSeconds)
            return TStreamLack::SampleRate;
    }
    if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->sample_rate > MaxSampleRate)
        return TStreamLack::SampleRate;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && st->time_base.den > 0 &&
        (st->time_base.num > MaxVideoTick * st->time_base.den || PicturesStretched(AContext, st)))
        return TStreamLack::TimeBase;
    if (par->codec_type == AVMEDIA_TYPE_AUDIO && SoundStampsDamaged(st))
        return TStreamLack::TimeBase;
    return TStreamLack::None;
}

double ReferenceLength(const AVFormatContext* AContext)
{
    // The sound's length by its samples where a stream's packets hold a fixed count of them.
    double sound = 0;
    for (unsigned i = 0; i < AContext->nb_streams; ++i) {
        const AVStream* st = AContext->streams[i];
        const AVCodecParameters* par = st->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_AUDIO && st->nb_frames > 0 && par->frame_size > 0 && par->sample_rate > 0)
            sound = std::max(sound, double(st->nb_frames) * par->frame_size / par->sample_rate);
    }
    if (sound > 0)
        return sound;
    return AContext->duration > 0 ? double(AContext->duration) / AV_TIME_BASE : 0;
}

double CodecPictureRate(const AVStream* AStream)
{
    const AVRational tick = ff::av_stream_get_codec_timebase(AStream);
    if (tick.num <= 0 || tick.den <= 0)
        return 0;
    double codec = 1 / av_q2d(tick);
    switch (AStream->codecpar->codec_id) {
    // An MPEG-4 stream without a fixed picture rate tells the resolution of its stamps (24000 or 30000 ticks a
    // second for film and NTSC rates), not a rate of pictures: above a thousand a second it says nothing.
    case AV_CODEC_ID_MPEG4: return codec > 1000 ? 0 : codec;
    case AV_CODEC_ID_H264:
    case AV_CODEC_ID_HEVC:
    case AV_CODEC_ID_MPEG1VIDEO:
    case AV_CODEC_ID_MPEG2VIDEO: codec /= 2; break;
    default: break;
    }
    return codec;
}

AVRational DeclaredPictureRate(const AVFormatContext* AContext, const AVStream* AStream)
{
    double length = AContext->duration > 0 ? double(AContext->duration) / AV_TIME_BASE : 0;
    if (AStream->duration > 0 && AStream->time_base.num > 0 && AStream->time_base.den > 0) {
        const double own = double(AStream->duration) * av_q2d(AStream->time_base);
        length = length > 0 ? std::min(length, own) : own;
    }
    if (AStream->nb_frames < 2 || length <= 0)
        return AVRational{0, 1};
    return ff::av_d2q(double(AStream->nb_frames) / length, 1 << 20);
}

std::string StreamLackText(TStreamLack ALack)
{
    switch (ALack) {
    case TStreamLack::Codec: return "its codec is unknown";
    case TStreamLack::Decoder: return "decoder not found for its codec";
    case TStreamLack::Parameters: return "its codec parameters could not be found";
    case TStreamLack::Packets: return "the file holds no packet of it";
    case TStreamLack::SampleRate: return "its sample rate is damaged";
    case TStreamLack::TimeBase: return "its time base is damaged";
    case TStreamLack::None: break;
    }
    return {};
}

int CompleteStreamParameters(AVFormatContext* AContext, const std::string& AFileName, TObject* ASender)
{
    std::vector<TParameterDecoder> decoders;
    for (unsigned i = 0; i < AContext->nb_streams; ++i)
        if (LacksParameters(AContext->streams[i]) && ForcedOrOwnDecoder(AContext, AContext->streams[i]->codecpar))
            decoders.push_back({i, nullptr, nullptr});
    ReadFirstFrames(AContext, AFileName, decoders);

    int found = 0;
    for (const TParameterDecoder& d : decoders) {
        if (!d.First)
            continue;
        ++found;
        AVCodecParameters* par = AContext->streams[d.Index]->codecpar;
        TakeFrameParameters(par, d.First.get());
        GetFFLogger()->Log(ASender, llInfo,
                           par->codec_type == AVMEDIA_TYPE_VIDEO
                               ? Format("%s: stream #%d (%s): parameters taken from its first decoded picture: %dx%d",
                                        AFileName, int(d.Index), MediaTypeName(par->codec_type), par->width,
                                        par->height)
                               : Format("%s: stream #%d (%s): parameters taken from its first decoded samples: %d "
                                        "Hz, %d channels",
                                        AFileName, int(d.Index), MediaTypeName(par->codec_type), par->sample_rate,
                                        par->ch_layout.nb_channels));
    }
    return found;
}

bool PictureSizeInDoubt(const AVCodecParameters* APar)
{
    return APar->codec_type == AVMEDIA_TYPE_VIDEO &&
           (APar->codec_id == AV_CODEC_ID_MPEG1VIDEO || APar->codec_id == AV_CODEC_ID_MPEG2VIDEO) &&
           (APar->width > MaxMpegHeaderSide || APar->height > MaxMpegHeaderSide);
}

bool TakeFirstPictureSize(AVFormatContext* AContext, const std::string& AFileName, unsigned AIndex, TObject* ASender)
{
    AVCodecParameters* par = AContext->streams[AIndex]->codecpar;
    if (par->codec_type != AVMEDIA_TYPE_VIDEO || !ForcedOrOwnDecoder(AContext, par))
        return false;
    std::vector<TParameterDecoder> decoders;
    decoders.push_back({AIndex, nullptr, nullptr});
    ReadFirstFrames(AContext, AFileName, decoders);
    const AVFrame* picture = decoders[0].First.get();
    if (!picture || (picture->width == par->width && picture->height == par->height))
        return false;
    GetFFLogger()->Log(ASender, llInfo,
                       Format("%s: stream #%d (%s): parameters taken from its first decoded picture: %dx%d (its "
                              "examination read %dx%d)",
                              AFileName, int(AIndex), MediaTypeName(par->codec_type), picture->width, picture->height,
                              par->width, par->height));
    // The examination's pixel format and aspect came with its size from the same header.
    par->width = picture->width;
    par->height = picture->height;
    if (picture->format >= 0)
        par->format = picture->format;
    if (picture->sample_aspect_ratio.num)
        par->sample_aspect_ratio = picture->sample_aspect_ratio;
    return true;
}
