// AVProbe: frame access of TAVProbe (seeking, decoding and stepping through the pictures of a video
// stream of a file the probe opened itself, and copying a picture into a bitmap).
#include "AVProbe.h"

#include "Exceptions.h"
#include "FFUtils.h"
#include "MyUtils.h"
#include "SyncObjs.h"

#include <chrono>
#include <new>
#include <cstring>
#include <thread>

namespace {

// The backward key-frame search gives up after this many steps.
constexpr int MaxBackwardSteps = 64;
// A step of 0 microseconds (an absurd frame rate) counts as one frame at 25 per second.
constexpr int64_t DefaultStep = 40000;

bool IsSet(int64_t ATime)
{
    return ATime != AV_NOPTS_VALUE;
}

// The result is above zero in either case, which the stepping methods rely on: a step of 0 would
// leave their seek target where it was.
int64_t StreamFrameDuration(const AVStream* AStream)
{
    const int64_t d = FrameDuration(AStream->r_frame_rate);
    return d > 0 ? d : DefaultStep;
}

}  // namespace

TAVProbe::TAVProbe(TComponent* AOwner) : TCustomAVProbe(AOwner)
{
    TAVProbe::CloseFile();
}

// CloseFile keeps the picture memory so that the next file can reuse it, so the buffer has to be
// freed here.
TAVProbe::~TAVProbe()
{
    TAVProbe::CloseFile();
    if (FPicture.Buffer)
        ff::av_free(FPicture.Buffer);
    FPicture.Buffer = nullptr;
    FPicture.Size = 0;
    ResetRGBConvertContext(FRGBContext);
}

// The base version runs first because the stream indexes read here are its results. With neither
// video nor audio, FSeekIndex stays -1. FStartTime is then the container's start in microseconds;
// otherwise it is in the time base of the chosen stream, and Seek relies on that pairing.
void TAVProbe::RefreshFileInfo()
{
    TCustomAVProbe::RefreshFileInfo();
    FSeekIndex = FirstVideoStreamIndex() >= 0 ? FirstVideoStreamIndex() : FirstAudioStreamIndex();
    if (FFileHandle) {
        const int64_t start =
            FSeekIndex >= 0 ? FFileHandle->streams[FSeekIndex]->start_time : FFileHandle->start_time;
        FStartTime = IsSet(start) ? start : 0;
    }
}

void TAVProbe::CloseFile()
{
    FSeekIndex = -1;
    FStartTime = -1;
    FDecodeIndex = -1;
    FEOF = false;
    // ResetFrameInfo copies the time and position of the current picture into FLastPTS and
    // FLastPos, so those two are cleared after it. In the other order, values from the closed file
    // would serve as a reference in the next one.
    ResetFrameInfo();
    FLastPTS = AV_NOPTS_VALUE;
    FLastPos = -1;
    CloseDecoder();
    ResetRGBConvertContext(FRGBContext);
    TCustomAVProbe::CloseFile();
}

// Takes the codec lock itself, and just for the release of an open decoder. OpenDecoder calls this
// before it takes the same lock.
void TAVProbe::CloseDecoder()
{
    if (FCodec) {
        TLockGuard guard(CodecLock());
        FCodec.reset();
    }
    FCodecIndex = -1;
    FDraining = false;
}

// Empties the description of the picture but first saves its time and position, so that stepping
// backward still has a reference after a seek has dropped the picture. Buffer and Size stay as
// they are, for reuse by StoreFrame.
void TAVProbe::ResetFrameInfo()
{
    if (IsSet(FPicture.PTS))
        FLastPTS = FPicture.PTS;
    if (FPicture.Position != -1)
        FLastPos = FPicture.Position;
    FPicture.PixFmt = AV_PIX_FMT_NONE;
    FPicture.Width = FPicture.Height = -1;
    FPicture.IsKeyFrame = false;
    FPicture.PictureType = ptUnknown;
    FPicture.PTS = FPicture.OriginalDTS = FPicture.OriginalPTS = AV_NOPTS_VALUE;
    FPicture.StreamIndex = -1;
    FPicture.Position = -1;
    FPicture.Ready = false;
}

void TAVProbe::LogDebug(const std::string& AText)
{
    GetFFLogger()->Log(this, llDebug, AText);
}

int64_t TAVProbe::Position()
{
    if (!FFileHandle) {
        LogMessage(llWarning, "file not loaded.");
        return -1;
    }
    if (!FFileHandle->pb) {
        LogMessage(llWarning, "cannot get position");
        return -1;
    }
    // A seek by 0 from the current place moves nothing and returns the offset. This is where the
    // input is being read, which can lie beyond the packet of the picture held.
    return ff::avio_seek(FFileHandle->pb, 0, SEEK_CUR);
}

// Has three outcomes: false with a warning when there is nothing to read, an exception when the
// probe does not own what it shows, and true for its own file. In the last case the file counts as
// touched even if the caller then fails, so OfferedFile no longer hands it out.
bool TAVProbe::CheckOwnHandle()
{
    if (!FFileHandle && !ShowsReport()) {
        LogMessage(llWarning, "file not loaded.");
        return false;
    }
    if (!FOwnHandle) {
        const char* text = "file cannot be seeked, handle is readonly.";
        LogMessage(llWarning, text);
        throw Exception(text);
    }
    FileTouched();
    return true;
}

// Single pictures: "image2", "image2pipe" and the per-codec picture demuxers ("png_pipe", "bmp_pipe", ...).
bool TAVProbe::IsStillImage() const
{
    if (!FFileHandle || !FFileHandle->iformat || !FFileHandle->iformat->name)
        return false;
    const std::string name = LowerCase(FFileHandle->iformat->name);
    // The suffix test needs at least one character before "_pipe": "png_pipe" has 8 characters, so
    // the comparison starts at offset 3 and matches.
    return name == "image2" || name == "image2pipe" ||
           (name.size() > 5 && name.compare(name.size() - 5, 5, "_pipe") == 0);
}

bool TAVProbe::CheckSeekable()
{
    if (!CheckOwnHandle())
        return false;
    if (IsStillImage()) {
        LogMessage(llInfo, "\"image2\" format cannot to be seeked.");
        return false;
    }
    return true;
}

// Drops the current picture and moves the input; a picture is available again after the next
// Decode. Landing at the end of the input also returns false, although the library accepted the
// seek.
bool TAVProbe::Seek(int64_t APTS, TSeekFlags ASeekFlags)
{
    if (!CheckSeekable())
        return false;
    AVIOContext* pb = FFileHandle->pb;
    if (pb)
        LogDebug(Format("currunt position %d bytes", ff::avio_seek(pb, 0, SEEK_CUR)));
    const bool byBytes = ASeekFlags.Contains(sfByte);
    int64_t t = APTS < 0 ? 0 : APTS;
    // The start time is added after the rescaling because it is already in stream units. With a
    // time base of 1/90000 and a start of 9000, a target of 2000000 microseconds becomes 180000
    // and then 189000. Without a seek stream both values stay in microseconds. A byte position is
    // passed on unchanged.
    if (!byBytes) {
        if (FSeekIndex >= 0)
            t = ff::av_rescale_q(t, MicrosecondTimeBase, FFileHandle->streams[FSeekIndex]->time_base);
        if (FStartTime > 0)
            t += FStartTime;
    }
    // The decoder may still hold pictures from the old position, and once drained it accepts no
    // packets until it is flushed. FDraining has to be cleared with it, or Decode would take the
    // first request for more input as the end.
    if (FCodec) {
        ff::avcodec_flush_buffers(FCodec.get());
        FDraining = false;
    }
    FEOF = false;
    ResetFrameInfo();

    const int flags = SeekFlagsToLib(ASeekFlags);
    int r;
    if (APTS > 0) {
        r = ff::av_seek_frame(FFileHandle, FSeekIndex, t, flags);
    } else {
        // A target at or before the start does not use t. It asks for timestamp 0 with the
        // backward flag, and if that is refused, tries once more without the flag.
        r = ff::av_seek_frame(FFileHandle, FSeekIndex, 0, flags | AVSEEK_FLAG_BACKWARD);
        if (r < 0)
            r = ff::av_seek_frame(FFileHandle, FSeekIndex, APTS, flags & ~AVSEEK_FLAG_BACKWARD);
    }
    bool result = r >= 0;
    if (!result) {
        if (byBytes)
            LogMessage(llError, Format("could not seek to position %d bytes", APTS));
        else
            LogMessage(llError, Format("could not seek to position %0.3f seconds", double(APTS) / 1000000));
    }
    if (pb) {
        LogDebug(Format("seek to position %d bytes", ff::avio_seek(pb, 0, SEEK_CUR)));
        if (ff::avio_feof(pb)) {
            if (result)
                LogMessage(llInfo, "stream eof reached.");
            // Decode returns false at once while this is set; another Seek or closing the file
            // clears it.
            FEOF = true;
            result = false;
        }
    }
    return result;
}

// Settles which video stream to decode and remembers it in FDecodeIndex, which StoreFrame uses for
// the time base and start time. Returns -1 with the reason logged, and raises through
// CheckOwnHandle when the file belongs to another component.
int TAVProbe::SelectDecodeStream(int AStreamIndex)
{
    if (!CheckOwnHandle())
        return -1;
    int index = AStreamIndex;
    if (index < 0) {
        index = FDecodeIndex >= 0 ? FDecodeIndex : FirstVideoStreamIndex();
        if (index < 0) {
            LogMessage(llError, "no video stream.");
            return -1;
        }
    } else if (index >= StreamCount()) {
        LogMessage(llError, Format("stream index #%d is invalid.", index));
        return -1;
    } else if (FFileHandle->streams[index]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
        LogMessage(llError, Format("stream #%d is not video stream.", index));
        return -1;
    }
    // A picture of another stream must not pass for one of the newly selected stream, so a change
    // of stream drops it.
    if (index != FDecodeIndex)
        ResetFrameInfo();
    FDecodeIndex = index;
    return index;
}

AVCodecContext* TAVProbe::OpenDecoder(int AStreamIndex)
{
    const AVStream* st = FFileHandle->streams[AStreamIndex];
    const AVCodecParameters* par = st->codecpar;
    if (par->width == 0 || par->height == 0) {
        LogMessage(llError, "frame size of codec is invalid.");
        return nullptr;
    }
    // Successive calls for one stream must share the decoder, since it holds reference pictures
    // and pictures not yet delivered.
    if (FCodec && FCodecIndex == AStreamIndex)
        return FCodec.get();
    CloseDecoder();
    const AVCodec* decoder = ff::avcodec_find_decoder(par->codec_id);
    if (!decoder) {
        LogMessage(llError, Format("Unsupported codec (id=%d) for input file stream #%d", int(par->codec_id),
                                AStreamIndex));
        return nullptr;
    }
    TCodecContextPtr context(ff::avcodec_alloc_context3(decoder));
    if (!context || ff::avcodec_parameters_to_context(context.get(), par) < 0) {
        LogMessage(llError, Format("Error while opening codec for input file stream #%d", AStreamIndex));
        return nullptr;
    }
    // Tells the decoder in which unit the packet times are given.
    context->pkt_timebase = st->time_base;
    // With a single thread the decoder does not hold back extra pictures for frame threading.
    context->thread_count = 1;
    TLockGuard guard(CodecLock());
    if (ff::avcodec_open2(context.get(), decoder, nullptr) < 0) {
        // Released explicitly while the lock is held: guard is declared after context and so is
        // destroyed first, which would leave the release outside the lock.
        context.reset();
        LogMessage(llError, Format("Error while opening codec for input file stream #%d", AStreamIndex));
        return nullptr;
    }
    FCodec = std::move(context);
    FCodecIndex = AStreamIndex;
    FDraining = false;
    return FCodec.get();
}

// Asks the decoder for a picture before reading more input, since one packet may yield none or
// several pictures. Packets are fed in until a picture comes out or the input and the decoder are
// both exhausted.
bool TAVProbe::Decode(int AStreamIndex)
{
    const int index = SelectDecodeStream(AStreamIndex);
    if (index < 0)
        return false;
    // A still image has a single picture, so the one already held answers repeated calls instead
    // of running into the end of the input.
    if (FPicture.Ready && IsStillImage())
        return true;
    if (FEOF) {
        LogMessage(llInfo, "stream eof reached.");
        return false;
    }
    if (!OpenDecoder(index))
        return false;
    if (!FFrame)
        FFrame.reset(ff::av_frame_alloc());
    if (!FPacket.get())
        FPacket.reset(ff::av_packet_alloc());
    if (!FFrame || !FPacket.get())
        throw std::bad_alloc();
    const int64_t position = FFileHandle->pb ? ff::avio_seek(FFileHandle->pb, 0, SEEK_CUR) : -1;
    for (;;) {
        int r = ff::avcodec_receive_frame(FCodec.get(), FFrame.get());
        if (r >= 0) {
            LogDebug(Format("pkt.st_idx=%d, dts=%d, pts=%d, flags=%d, pict_type=%d", index, FFrame->pkt_dts,
                FFrame->pts, FFrame->key_frame ? AV_PKT_FLAG_KEY : 0, int(FFrame->pict_type)));
            StoreFrame(FFrame.get(), FFrame->pkt_pos >= 0 ? FFrame->pkt_pos : position);
            ff::av_frame_unref(FFrame.get());
            return true;
        }
        // While draining, no further input can follow, so any failure to deliver a picture counts
        // as the end. Before that, a failure just leads to reading the next packet.
        if (r == AVERROR_EOF || FDraining) {
            // The decoder gave its last picture.
            LogMessage(llInfo, "stream eof reached.");
            FEOF = true;
            return false;
        }
        r = ff::av_read_frame(FFileHandle, FPacket.get());
        // The input has no data yet but has not ended, so the loop pauses 10 ms and tries again.
        if (r == AVERROR(EAGAIN)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (r < 0) {
            // The end of the input: the pictures the decoder still holds come out first.
            ff::avcodec_send_packet(FCodec.get(), nullptr);
            // Kept in a member because the remaining pictures come out over several calls, one per
            // Decode.
            FDraining = true;
            continue;
        }
        if (FPacket->stream_index == index)
            ff::avcodec_send_packet(FCodec.get(), FPacket.get()); // a packet that fails to decode is skipped
        // Packets of other streams are released here too, before the next read reuses the packet.
        ff::av_packet_unref(FPacket.get());
    }
}

// Copies the pixels into the probe's own buffer, so the caller can release the decoder's frame
// straight away, and the picture stays valid until the next one is stored.
void TAVProbe::StoreFrame(const AVFrame* AFrame, int64_t APosition)
{
    const AVPixelFormat format = AVPixelFormat(AFrame->format);
    const int n = ff::av_image_get_buffer_size(format, AFrame->width, AFrame->height, 1);
    // The memory is replaced only when too small: after a 640x480 yuv420p picture (460800 bytes),
    // one of 320x240 (115200 bytes) reuses it.
    if (n > FPicture.Size) {
        if (FPicture.Buffer)
            ff::av_free(FPicture.Buffer);
        FPicture.Buffer = static_cast<uint8_t*>(ff::av_malloc(size_t(n)));
        // A failed allocation records size 0, so that the next picture tries to allocate again.
        FPicture.Size = FPicture.Buffer ? n : 0;
        if (!FPicture.Buffer)
            throw std::bad_alloc();
    }
    FPicture.PixFmt = format;
    FPicture.Width = AFrame->width;
    FPicture.Height = AFrame->height;
    FPicture.IsKeyFrame = AFrame->key_frame == 1;
    FPicture.PictureType = AFrame->pict_type >= AV_PICTURE_TYPE_NONE && AFrame->pict_type <= AV_PICTURE_TYPE_BI
                               ? TPictureType(AFrame->pict_type)
                               : ptUnknown;
    int64_t t = IsSet(AFrame->best_effort_timestamp) ? AFrame->best_effort_timestamp
                : IsSet(AFrame->pkt_dts)             ? AFrame->pkt_dts
                                                     : AFrame->pts;
    // The outgoing time has to be saved before it is overwritten below.
    if (IsSet(FPicture.PTS))
        FLastPTS = FPicture.PTS;
    if (IsSet(t)) {
        const AVStream* st = FFileHandle->streams[FDecodeIndex];
        // The reverse of the conversion in Seek: a timestamp of 189000 with a start of 9000 at
        // 1/90000 gives 180000, which is 2000000 microseconds.
        if (IsSet(st->start_time))
            t -= st->start_time;
        FPicture.PTS = ff::av_rescale_q(t, st->time_base, MicrosecondTimeBase);
        ff::av_log(nullptr, AV_LOG_DEBUG, "decode PTS: %0.3f\n", double(FPicture.PTS) / 1000000);
    } else {
        FPicture.PTS = AV_NOPTS_VALUE;
    }
    FPicture.OriginalDTS = AFrame->pkt_dts;
    FPicture.OriginalPTS = AFrame->pts;
    FPicture.StreamIndex = FDecodeIndex;
    if (FPicture.Position != -1)
        FLastPos = FPicture.Position;
    FPicture.Position = APosition;
    uint8_t* data[4] = {};
    int linesize[4] = {};
    // The alignment of 1 must match the one used for the size above, or the planes could extend
    // past the buffer.
    ff::av_image_fill_arrays(data, linesize, FPicture.Buffer, format, AFrame->width, AFrame->height, 1);
    ff::av_image_copy(data, linesize, const_cast<const uint8_t**>(AFrame->data), AFrame->linesize, format,
        AFrame->width, AFrame->height);
    for (int i = 0; i < 4; ++i) {
        FPicture.Picture.data[i] = data[i];
        FPicture.Picture.linesize[i] = linesize[i];
    }
    FPicture.Ready = true;
}

// Aims one frame duration past the current picture so that the seek does not find the same key
// frame again: at 1000000 with a step of 40000, the target is 1040000. Without a picture time the
// target is one step from the start.
bool TAVProbe::DecodeNextKeyFrame(int AStreamIndex)
{
    const int index = SelectDecodeStream(AStreamIndex);
    if (index < 0)
        return false;
    const int64_t d = StreamFrameDuration(FFileHandle->streams[index]);
    // Without the backward flag the library moves forward to a key frame.
    if (!Seek(FPicture.PTS > 0 ? FPicture.PTS + d : d))
        return false;
    return Decode(index);
}

bool TAVProbe::DecodePreviousKeyFrame(int AStreamIndex)
{
    const int index = SelectDecodeStream(AStreamIndex);
    if (index < 0)
        return false;
    const int64_t d = StreamFrameDuration(FFileHandle->streams[index]);
    // The reference is fixed before the loop because each Seek and Decode changes the picture's
    // time. After a seek has dropped the picture, its saved time serves; with no time at all, the
    // search runs back from the end of the file.
    const int64_t p = IsSet(FPicture.PTS) ? FPicture.PTS
                      : IsSet(FLastPTS)   ? FLastPTS
                      : IsSet(FFileHandle->duration) ? FFileHandle->duration
                                                     : 0;
    // Step back one frame duration more each time, until a picture before the reference comes out. The
    // search ends after MaxBackwardSteps steps, or once the target lies before the start of the file.
    for (int k = 1; k <= MaxBackwardSteps; ++k) {
        // With p at 200000 and d at 40000, the targets are 160000, 120000 and so on down to 0 at
        // step 5. Step 6 goes back 240000, more than p, and is the last attempt.
        const int64_t back = k * d;
        // Demuxers move the input only when they read again, so the decoded picture's time alone tells
        // whether the seek went back far enough.
        Seek(p - back, {sfBackward});
        if (Decode(index)) {
            // A picture at time 0 or below is accepted even if it is not before p, as there is
            // nothing earlier to find.
            if (FPicture.PTS < p || FPicture.PTS <= 0)
                return true;
            if (back <= p)
                continue;
        } else if (back <= p) {
            continue;
        }
        break;
    }
    FLastErrMsg = "Could not seek to the previous key-frame. " + FLastErrMsg;
    return false;
}

bool TAVProbe::DecodePreviousFrame(int AStreamIndex)
{
    const int index = SelectDecodeStream(AStreamIndex);
    if (index < 0)
        return false;
    const int64_t d = StreamFrameDuration(FFileHandle->streams[index]);
    // Computed before the key-frame search replaces the picture. At 400000 with a step of 40000,
    // the target is 320000: decoding on from a key frame at 0 passes 320000 and stops at 360000. A
    // key frame already past the target is returned as it is. AV_NOPTS_VALUE is the lowest 64-bit
    // value, so a picture without a time is passed over.
    const int64_t target = (IsSet(FPicture.PTS) ? FPicture.PTS : IsSet(FLastPTS) ? FLastPTS : 0) - 2 * d;
    if (!DecodePreviousKeyFrame(index))
        return false;
    // The first picture after the target: for evenly spaced pictures, the one before the starting one.
    while (FPicture.PTS <= target)
        if (!Decode(index))
            return false;
    return true;
}

bool TAVProbe::CopyToBitmap(TBitmap* ABitmap)
{
    if (!FPicture.Ready) {
        LogMessage(llError, "picture not ready, please decode first");
        return false;
    }
    if (FrameToBitmap(FRGBContext, FPicture.Picture, FPicture.PixFmt, FPicture.Width, FPicture.Height)) {
        ABitmap->Assign(FRGBContext.Bitmap);
        return true;
    }
    // The conversion failed, so the caller's bitmap is given the picture's size and painted black
    // rather than keeping its earlier content.
    ABitmap->SetPixelFormat(pf24bit);
    ABitmap->SetSize(FPicture.Width, FPicture.Height);
    TCanvas* canvas = ABitmap->Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(0);
    canvas->FillRect(canvas->ClipRect());
    ff::av_log(nullptr, AV_LOG_ERROR, "convert picture to bitmap failed\n");
    return false;
}
