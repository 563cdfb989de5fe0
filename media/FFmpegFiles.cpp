// FFmpeg: opening the inputs and outputs of a conversion and making the output streams from the options.
#include "FFmpeg.h"

#include "FFmpegLoader.h"
#include "FFUtils.h"
#include "MyUtils.h"
#include "ScopeExit.h"
#include "UnicodeProtocol.h"

#include <cmath>
#include <cstring>
#include <sys/stat.h>

namespace {

// Inputs, and outputs that wait for their reader, answer the stop request, so that a blocked read or
// write ends at once.
int InputInterrupt(void* AOpaque)
{
    // AOpaque is the address of FBroken, handed over where the callback is installed. A result of
    // 1 makes the library give up the blocked call with AVERROR_EXIT. The flag is atomic, so it
    // can be set from another thread while this one waits.
    return static_cast<const std::atomic<bool>*>(AOpaque)->load() ? 1 : 0;
}

// A fraction with both terms at most 255 for a ratio.
AVRational Fraction255(double AValue)
{
    // 0/1 is the library's value for an unknown ratio. The test below is written as !(AValue > 0)
    // so that a NaN ends there as well as zero and negative values.
    AVRational r{0, 1};
    if (!(AValue > 0) || !std::isfinite(AValue))
        return r;
    // The value is first written as a fraction over 2^24, then av_reduce finds a close one with
    // small terms: 1.42222 becomes about 23860929/16777216 and comes out as 64/45.
    const int64_t scale = int64_t(1) << 24;
    ff::av_reduce(&r.num, &r.den, int64_t(std::nearbyint(AValue * double(scale))), scale, 255);
    return r;
}

// Encoders that take only some picture sizes: width and height in multiples of these steps (0: the step of
// the chroma planes of the encoder's pixel format, so 2 for 4:2:0 pictures).
struct TSizeSteps {
    // Compared exactly with AVCodec::name, so this is the name of an encoder and not of a codec.
    const char* Encoder;
    int Width;
    int Height;
};

// A 0 in either column hands both steps over to the chroma planes, so the two columns have to be 0
// together.
constexpr TSizeSteps EncoderSizeSteps[] = {
    {"libx264", 0, 0}, {"libx265", 0, 0}, {"libxvid", 2, 2}, {"wmv1", 2, 1}, {"wmv2", 2, 1}, {"huffyuv", 2, 1},
    {"h263", 4, 4}, {"h263p", 4, 4}, {"rv20", 4, 4}, {"cinepak", 4, 4}, {"msvideo1", 4, 4}, {"rv10", 16, 16},
};

// Compares with the muxer's short name. ApplySubstitutions asks this before it lets AAC into an
// output.
bool IsMpegProgramMuxer(const char* AName)
{
    for (const char* n : {"mpeg", "vob", "dvd", "svcd", "vcd"})
        if (std::strcmp(AName, n) == 0)
            return true;
    return false;
}

}  // namespace

// Rounds the encoder's picture size down to the steps of its table row. A side shorter than one
// step is left as it is, since rounding would make it 0. For rv10, with steps of 16, 100x50
// becomes 96x48, while a height of 10 would stay 10. pix_fmt has to be set before the call, as the
// chroma steps are read from it. An encoder without a row keeps its size.
void TCustomFFmpeg::FitSizeToEncoder(AVCodecContext* AEnc, const AVCodec* ACodec)
{
    const TSizeSteps* steps = nullptr;
    for (const TSizeSteps& entry : EncoderSizeSteps)
        if (std::strcmp(entry.Encoder, ACodec->name) == 0)
            steps = &entry;
    if (!steps)
        return;
    int stepW = steps->Width, stepH = steps->Height;
    if (stepW == 0 || stepH == 0) {
        const AVPixFmtDescriptor* desc = ff::av_pix_fmt_desc_get(AEnc->pix_fmt);
        // log2_chroma_w and log2_chroma_h are shifts: yuv420p has 1 and 1, giving 2x2, so 641x481
        // becomes 640x480; yuv422p has 1 and 0, giving 2x1; yuv444p has 0 and 0 and rounds
        // nothing. A format without a descriptor gives steps of 1 and changes nothing either.
        stepW = desc ? 1 << desc->log2_chroma_w : 1;
        stepH = desc ? 1 << desc->log2_chroma_h : 1;
    }
    const int width = AEnc->width >= stepW ? AEnc->width - AEnc->width % stepW : AEnc->width;
    const int height = AEnc->height >= stepH ? AEnc->height - AEnc->height % stepH : AEnc->height;
    if (width == AEnc->width && height == AEnc->height)
        return;
    Log(llInfo, Format("Picture size %dx%d taken as %dx%d: encoder '%s' needs multiples of %dx%d", AEnc->width,
                    AEnc->height, width, height, ACodec->name, stepW, stepH));
    AEnc->width = width;
    AEnc->height = height;
}

// ---------------------------------------------------------------------------------------------------------
// Inputs

TInputSummary SummariseInput(const AVFormatContext* AContext)
{
    // Copies by value what planning and the set-up need, so that the summary can be used without
    // the open file. Format stays a pointer, but to the demuxer's static description, which lasts
    // as long as the library is loaded. The indexes in Streams are those of the context's streams,
    // and TakeInputStream uses one index for both.
    TInputSummary s;
    s.Format = AContext->iformat;
    s.StartTime = AContext->start_time;
    s.Duration = AContext->duration;
    s.Streams.resize(AContext->nb_streams);
    for (unsigned i = 0; i < AContext->nb_streams; ++i) {
        const AVStream* st = AContext->streams[i];
        const AVCodecParameters* par = st->codecpar;
        TInputStreamSummary& d = s.Streams[i];
        d.Type = par->codec_type;
        d.Discard = st->discard;
        d.Format = par->format;
        d.Width = par->width;
        d.Height = par->height;
        d.StreamAspect = st->sample_aspect_ratio;
        d.CodecAspect = par->sample_aspect_ratio;
        d.FrameRate = st->r_frame_rate;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO)
            d.CodecTimeBase = ff::av_stream_get_codec_timebase(st);
        d.TimeBase = st->time_base;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            d.StampedRate = st->avg_frame_rate;
            d.DeclaredRate = DeclaredPictureRate(AContext, st);
            d.CodecRate = CodecPictureRate(st);
        }
        d.Turn = StreamTurn(st);
        d.Channels = par->ch_layout.nb_channels;
        // u.mask is one member of a union and holds a mask only in the native order. Another order
        // gives 0, which NewAudioStream takes as no known layout and answers with the default one
        // for the channel count.
        d.ChannelMask = par->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? par->ch_layout.u.mask : 0;
        d.SampleRate = par->sample_rate;
        if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            d.SoundStretch = SoundStretch(st);
            d.SoundPacketRate = SoundPacketRate(st);
        }
        d.Lack = StreamLack(AContext, i);
        // Tells a stream whose packets were read without yielding its parameters from one of which
        // no packet was read; LackText words the two cases differently.
        d.PacketsRead = st->event_flags & AVSTREAM_EVENT_FLAG_NEW_PACKETS;
        d.Cover = (st->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
    }
    // Every stamp of the file counted in one damaged scale: its pictures are timed by their order, its sound by
    // its samples.
    if (const double apart = StampsAgainstDurations(AContext); apart > 0)
        for (TInputStreamSummary& d : s.Streams)
            if ((d.Type == AVMEDIA_TYPE_VIDEO || d.Type == AVMEDIA_TYPE_AUDIO) && d.Lack == TStreamLack::None) {
                // Only streams without a lack of their own get here, so a reason already found is
                // not overwritten. A StampsApart above 0 marks this cause and is tested first
                // among the time base cases in LackText.
                d.Lack = TStreamLack::TimeBase;
                d.StampsApart = apart;
            }
    return s;
}

// Decides from the lack alone. Decoder, Parameters and SampleRate rule out decoding but not
// copying; Codec and Packets rule out both. The switch has no default, so the compiler can warn
// when a new lack is not placed here; such a value would count as not convertible.
bool Convertible(const TInputStreamSummary& AStream, bool ACopy)
{
    switch (AStream.Lack) {
    case TStreamLack::None: return true;
    // Decoded, pictures of a damaged time base are timed by their order.
    case TStreamLack::TimeBase: return true;
    case TStreamLack::Decoder:
    case TStreamLack::Parameters:
    // Copied, the packets keep their stamps as they are: no picture or sample is made for them.
    case TStreamLack::SampleRate: return ACopy;
    case TStreamLack::Codec:
    case TStreamLack::Packets: break;
    }
    return false;
}

// The tests under TimeBase depend on their order, each relying on the earlier ones having failed:
// the scale of the whole file, then a tick too long for pictures, then sound stretched against its
// samples, then the packet rate of the sound, and last the picture rates. Moving one of them could
// put figures into the message that do not belong to the stream's fault.
std::string LackText(const TInputStreamSummary& AStream)
{
    switch (AStream.Lack) {
    case TStreamLack::SampleRate:
        if (AStream.SampleRate > MaxSampleRate)
            return Format("its sample rate of %d Hz is damaged (no codec's rate is above %d Hz)", AStream.SampleRate,
                          MaxSampleRate);
        return Format("its sample rate of %d Hz is damaged (no codec's rate is below %d Hz, and its samples "
                      "would last more than an hour)",
                      AStream.SampleRate, MinSampleRate);
    case TStreamLack::TimeBase:
        if (AStream.StampsApart > 0)
            return Format("its time base of %d/%d s is damaged (its file's stamps set its packets %.3g times as far "
                          "apart as they last)",
                          AStream.TimeBase.num, AStream.TimeBase.den, AStream.StampsApart);
        // Compares by multiplying with the denominator, so a denominator of 0 or below is shut out
        // first; av_q2d below then divides by a positive number.
        if (AStream.TimeBase.den > 0 && AStream.TimeBase.num > MaxVideoTick * AStream.TimeBase.den)
            return Format("its time base of %d/%d s is damaged (a tick of %.0f s: its pictures would lie that far "
                          "apart)",
                          AStream.TimeBase.num, AStream.TimeBase.den, av_q2d(AStream.TimeBase));
        if (AStream.Type == AVMEDIA_TYPE_AUDIO && AStream.SoundStretch > 0)
            return Format("its time base of %d/%d s is damaged (its stamps make its sound last %.3g times as long as "
                          "its samples do)",
                          AStream.TimeBase.num, AStream.TimeBase.den, AStream.SoundStretch);
        if (AStream.Type == AVMEDIA_TYPE_AUDIO)
            return Format("its time base of %d/%d s is damaged (its stamps give it %.3g packets a second, of %d "
                          "samples a second)",
                          AStream.TimeBase.num, AStream.TimeBase.den, AStream.SoundPacketRate, AStream.SampleRate);
        // What remains is pictures. Their distance is the reciprocal of the stamped rate: 1/10 of
        // a picture a second means 10 s apart. A rate with a numerator of 0 is shown as 0.0
        // instead of being divided by.
        return Format("its time base of %d/%d s is damaged (its stamps set its pictures %.3g s apart, where its "
                      "length gives %.3g a second)",
                      AStream.TimeBase.num, AStream.TimeBase.den,
                      AStream.StampedRate.num > 0 ? 1 / av_q2d(AStream.StampedRate) : 0.0,
                      av_q2d(AStream.DeclaredRate));
    case TStreamLack::Parameters:
        return AStream.PacketsRead ? StreamLackText(AStream.Lack)
                                   : StreamLackText(AStream.Lack) + " (the examination read no packet of it)";
    default: return StreamLackText(AStream.Lack);
    }
}

// The common way out of a failed opening. It drops the decoder names and the channel given for
// this input, so that they do not pass to the next one, and releases the context before the I/O
// object it reads through. FLastErrMsg is left to the caller. The result is always false, so that
// callers can return it directly.
bool TCustomFFmpeg::FailInput(TInputContextPtr& AContext, std::unique_ptr<TFFFileIO>& AIO)
{
    FOptions.Fvideo_codec_name.clear();
    FOptions.Faudio_codec_name.clear();
    FOptions.Fsubtitle_codec_name.clear();
    FOptions.Fvideo_channel = 0;
    AContext.reset();
    AIO.reset();
    return false;
}

// Returns a dictionary that belongs to the caller: NewStreamCommon frees it after use,
// TakeInputStream stores it with the input.
AVDictionary* TCustomFFmpeg::CodecOptions(AVMediaType AType, int AFlags)
{
    return ApplyLibOptions(FLibOptions, AType, AFlags);
}

// Opens the input, applies the forced decoders and the chosen program, and analyses the streams.
// It takes over AOptions and frees it on each path. AContext is set only on success; until then
// the context is held locally, and a failure goes through FailInput, which also empties AIO. The
// order matters: decoders and the interrupt callback have to be in place before the opening, since
// the opening already reads, and the program choice before the analysis.
bool TCustomFFmpeg::OpenAndExamineInput(const std::string& AFileName, const AVInputFormat* AFormat,
                                        AVDictionary* AOptions, TInputContextPtr& AContext,
                                        std::unique_ptr<TFFFileIO>& AIO)
{
    AVDictionary* opts = AOptions;
    TInputContextPtr ic(ff::avformat_alloc_context());
    std::unique_ptr<TFFFileIO>& io = AIO;
    auto fail = [&] { return FailInput(ic, io); };
    if (!ic) {
        ff::av_dict_free(&opts);
        FLastErrMsg = LibErrorText(AFileName, AVERROR(ENOMEM));
        return fail();
    }

    // Forced decoders.
    const struct {
        const std::string& name;
        AVMediaType type;
    } forced[] = {{FOptions.Fvideo_codec_name, AVMEDIA_TYPE_VIDEO},
                  {FOptions.Faudio_codec_name, AVMEDIA_TYPE_AUDIO},
                  {FOptions.Fsubtitle_codec_name, AVMEDIA_TYPE_SUBTITLE}};
    for (const auto& f : forced) {
        // An id of AV_CODEC_ID_NONE with a null decoder leaves the choice to the library. A name
        // that is refused refuses the input, before anything of the file is read.
        AVCodecID id = AV_CODEC_ID_NONE;
        if (!FindCodecId(f.name, f.type, false, StrictOf(f.type), id)) {
            ff::av_dict_free(&opts);
            return fail();
        }
        const AVCodec* codec = id != AV_CODEC_ID_NONE ? ff::avcodec_find_decoder_by_name(f.name.c_str()) : nullptr;
        if (f.type == AVMEDIA_TYPE_VIDEO) {
            ic->video_codec_id = id;
            ic->video_codec = codec;
        } else if (f.type == AVMEDIA_TYPE_AUDIO) {
            ic->audio_codec_id = id;
            ic->audio_codec = codec;
        } else {
            ic->subtitle_codec_id = id;
            ic->subtitle_codec = codec;
        }
    }
    ic->flags |= AVFMT_FLAG_NONBLOCK;
    // Comes after the loop so that it replaces the id that a forced video decoder put there.
    if (FOptions.Fpgmyuv_compatibility_hack)
        ic->video_codec_id = AV_CODEC_ID_PGMYUV;
    // The library keeps the address of FBroken and asks it during reads, so this object has to
    // outlive the context.
    ic->interrupt_callback = {InputInterrupt, &FBroken};

    // A FIFO that planning examined gives its data once: planning keeps what it read, with the FIFO still
    // open, and the conversion reads that first, then the rest.
    TFifoReading fifo;
    fifo.Keep = FPlanning;
    // Kept FIFOs are stored by input number, so the conversion has to open its inputs in the order
    // in which they were planned. Moving the entry out lets its data be used once.
    if (!FPlanning && size_t(Fnb_input_files) < FKeptFifos.size())
        fifo.From = std::move(FKeptFifos[size_t(Fnb_input_files)]);
    // Local files are read by the engine itself; network names go to the libraries' protocols.
    AVFormatContext* opened = ic.release();
    // Ownership was given up before this call: on failure the library frees the context and sets
    // the pointer to null, and a context still held by ic would be freed twice. Afterwards ic
    // takes back whatever is there, the open context or null. What is left in opts are options
    // that nobody took.
    int ret = OpenMediaInput(&opened, AFileName, AFormat, &opts, io, 0, fifo);
    ic.reset(opened);
    ff::av_dict_free(&opts);
    if (ret < 0) {
        FLastErrMsg = LibErrorText(AFileName, ret);
        return fail();   // the library has freed the context
    }

    // 0 means that no program was asked for. The streams are switched off first and those of the
    // wanted program on again, so a stream shared by two programs stays on in whatever order they
    // come: for the other programs only the program's own discard is set.
    if (FOptions.Fopt_programid) {
        bool found = false;
        for (unsigned i = 0; i < ic->nb_streams; ++i)
            ic->streams[i]->discard = AVDISCARD_ALL;
        for (unsigned p = 0; p < ic->nb_programs; ++p) {
            AVProgram* prog = ic->programs[p];
            if (prog->id != FOptions.Fopt_programid) {
                prog->discard = AVDISCARD_ALL;
                continue;
            }
            found = true;
            for (unsigned k = 0; k < prog->nb_stream_indexes; ++k)
                if (prog->stream_index[k] < ic->nb_streams)
                    ic->streams[prog->stream_index[k]]->discard = AVDISCARD_DEFAULT;
        }
        if (!found) {
            FLastErrMsg = "Specified program id not found";
            return fail();
        }
        // Used up by this input, so the next one starts without a program choice.
        FOptions.Fopt_programid = 0;
    }

    int analysed;
    {
        // The inner scope holds the lock for the analysis alone; analysed is declared outside it
        // because the checks below need the result.
        TLockGuard lock(CodecLock());
        analysed = ff::avformat_find_stream_info(ic.get(), nullptr);
    }
    // A stop during the analysis interrupts its reads: what was read is no input to convert. Nor is all
    // that an input without end (a device) gave when nothing usable came of it.
    if (FBroken || (io && io->Exhausted())) {
        // A stop has precedence over an exhausted input, so the user's own stop is not reported as
        // a missing medium.
        FLastErrMsg = LibErrorText(AFileName, FBroken ? AVERROR_EXIT : AVERROR_NO_MEDIA);
        return fail();
    }
    if (analysed >= 0) {
        // A stream whose first packets were cut off (a file spliced or cut inside a packet) can come out of
        // the analysis without its parameters though its later packets decode: it gets them from its first
        // decoded frame, the encoders being set up from them.
        if (CompleteStreamParameters(ic.get(), AFileName, this) > 0 && FBroken) {
            FLastErrMsg = LibErrorText(AFileName, AVERROR_EXIT);
            return fail();
        }
    } else if (FOptions.Fverbose >= 0) {
        // The analysis ends at the first packet its bitstream filters refuse (a file spliced from two with
        // other codecs) and keeps nothing of what its decoders found: the streams it left without their
        // parameters get them from their first decoded frame. What was found is converted, the rest left out;
        // only an input of which no stream can be converted is refused.
        CompleteStreamParameters(ic.get(), AFileName, this);
        if (FBroken) {
            FLastErrMsg = LibErrorText(AFileName, AVERROR_EXIT);
            return fail();
        }
        bool found = false;
        for (unsigned i = 0; i < ic->nb_streams && !found; ++i)
            found = StreamLack(ic.get(), i) == TStreamLack::None;
        const std::string message = Format("%s: could not find codec parameters", AFileName);
        if (!found) {
            FLastErrMsg = message;
            Log(llVerbose, FLastErrMsg);
            return fail();
        }
        Log(llWarning, message + " of every stream; the streams found are converted");
        // The streams that stay as the analysis left them, and why.
        for (unsigned i = 0; i < ic->nb_streams; ++i) {
            const TStreamLack lack = StreamLack(ic.get(), i);
            if (lack != TStreamLack::None)
                Log(llWarning, Format("%s: stream #%d (%s) is not converted: %s", AFileName, int(i),
                                      MediaTypeName(ic->streams[i]->codecpar->codec_type), StreamLackText(lack)));
        }
    }
    // Only here does the caller get the context; on the failing paths above AContext is left
    // untouched.
    AContext = std::move(ic);
    return true;
}

// Collects what was set for the input as demuxer options; the caller owns the dictionary. The
// recorded library options come first, and av_dict_set without flags replaces an entry of the same
// key, so the engine's own settings win. A setting that was not given adds no key. That matters
// for planning: OpenInputFile reuses an earlier summary only when the demuxer knows none of the
// keys made here.
AVDictionary* TCustomFFmpeg::DemuxerOptions()
{
    AVDictionary* opts = ApplyLibOptions(FLibOptions, AVMEDIA_TYPE_UNKNOWN, AV_OPT_FLAG_DECODING_PARAM);
    if (FOptions.Faudio_sample_rate > 0)
        ff::av_dict_set_int(&opts, "sample_rate", FOptions.Faudio_sample_rate, 0);
    if (FOptions.Faudio_channels > 0) {
        // The layout is passed by its name, 2 channels as "stereo"; a result of 0 or below means
        // that there is no text to pass. A layout can hold allocated memory, hence the uninit at
        // the end.
        AVChannelLayout layout{};
        ff::av_channel_layout_default(&layout, FOptions.Faudio_channels);
        char text[128];
        if (ff::av_channel_layout_describe(&layout, text, sizeof(text)) > 0)
            ff::av_dict_set(&opts, "ch_layout", text, 0);
        ff::av_channel_layout_uninit(&layout);
    }
    if (FOptions.Fframe_rate.num > 0 && FOptions.Fframe_rate.den > 0)
        ff::av_dict_set(&opts, "framerate", Format("%d/%d", FOptions.Fframe_rate.num, FOptions.Fframe_rate.den).c_str(),
                        0);
    if (FOptions.Fframe_width > 0 && FOptions.Fframe_height > 0)
        ff::av_dict_set(&opts, "video_size", Format("%dx%d", FOptions.Fframe_width, FOptions.Fframe_height).c_str(), 0);
    // AV_PIX_FMT_NONE is -1, so 0 is a real format and passes the test. A number the library does
    // not know has no name and adds nothing.
    if (FOptions.Fframe_pix_fmt >= 0)
        if (const char* name = ff::av_get_pix_fmt_name(AVPixelFormat(FOptions.Fframe_pix_fmt)))
            ff::av_dict_set(&opts, "pixel_format", name, 0);
    if (FOptions.Fvideo_channel)
        ff::av_dict_set_int(&opts, "channel", FOptions.Fvideo_channel, 0);
    if (!FOptions.Fvideo_standard.empty())
        ff::av_dict_set(&opts, "standard", FOptions.Fvideo_standard.c_str(), 0);
    if (FOptions.Floop_input)
        ff::av_dict_set(&opts, "loop", "1", 0);
    return opts;
}

// Turns one stream of the summary into settings: its decoder options, its forced decoder, whether
// it is read, and the first guess for outputs opened later. FOptions is overwritten stream by
// stream, so the last stream of a kind that is not passed over leaves its values there. AIn.ic is
// null when planning reused a summary, so code that touches the live stream has to test ic first.
// codecs, codec_opts and discard must already have the size of the stream list.
void TCustomFFmpeg::TakeInputStream(TInputFile& AIn, size_t AIndex, const TInputStreamSummary& APar)
{
    AVFormatContext* ic = AIn.ic.get();
    AVDiscard& discard = AIn.discard[AIndex];
    discard = APar.Discard;
    // A stream that cannot be converted gives the outputs none of its parameters while its file holds one of
    // its kind that can: that one is converted.
    bool passedOver = false;
    if (!Convertible(APar, false))
        for (const TInputStreamSummary& other : AIn.summary->Streams)
            passedOver = passedOver || (other.Type == APar.Type && Convertible(other, false));
    switch (APar.Type) {
    case AVMEDIA_TYPE_VIDEO: {
        AIn.codec_opts[AIndex] = CodecOptions(AVMEDIA_TYPE_VIDEO, AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_DECODING_PARAM);
        if (ic && ic->streams[AIndex]->codecpar->format < 0)
            ic->streams[AIndex]->codecpar->format = AV_PIX_FMT_YUV420P;
        if (!passedOver) {
            // The picture as it shows, turned by its display matrix.
            const TPictureTurn& turn = APar.Turn;
            // The size is stored before DisplayAspect is called, because that call reads it back
            // from FOptions. Fframe_aspect_ratio goes into the call as the previous value and
            // comes out as the new one.
            FOptions.Fframe_height = turn.ShownHeight(APar.Width, APar.Height);
            FOptions.Fframe_width = turn.ShownWidth(APar.Width, APar.Height);
            FOptions.Fframe_size_from_input = true;
            FOptions.Fframe_aspect_ratio =
                DisplayAspect(FOptions.Fframe_aspect_ratio, FOptions.Fframe_width, FOptions.Fframe_height,
                              turn.ShownAspect(APar.StreamAspect), turn.ShownAspect(APar.CodecAspect));
            FOptions.Fframe_aspect_from_input = true;
            FOptions.Fframe_pix_fmt = APar.Format < 0 ? AV_PIX_FMT_YUV420P : APar.Format;
            FOptions.Fframe_pix_fmt_from_input = true;
            AVRational rfps = APar.FrameRate;
            AVRational ctb = APar.CodecTimeBase;
            if (ctb.num && rfps.num && FOptions.Fverbose >= 0) {
                // The codec's time base may count two ticks a picture. With 25/1 pictures a second
                // and a time base of 1/50, 2 * 25 * 1 / 1 is 50, so ticks is 2, 50 equals 25 * 2,
                // and nothing is logged; 1/24 against 25/1 is logged. max keeps a den of 0 from
                // being divided by.
                int ticks = ctb.den == 2 * int64_t(rfps.num) * ctb.num / std::max(rfps.den, 1) ? 2 : 1;
                if (ctb.den != int64_t(rfps.num) * ticks || ctb.num != rfps.den)
                    Log(llInfo, Format("Seems stream %d codec frame rate differs from container frame rate: "
                                       "%2.2f (%d/%d) -> %2.2f (%d/%d)",
                                       int(AIndex), double(ctb.den) / ctb.num, ctb.den, ctb.num, av_q2d(rfps), rfps.num,
                                       rfps.den));
            }
            FOptions.Fframe_rate = rfps;
            FOptions.Fframe_rate_from_input = true;
        }
        if (!FOptions.Fvideo_codec_name.empty())
            AIn.codecs[AIndex] = ff::avcodec_find_decoder_by_name(FOptions.Fvideo_codec_name.c_str());
        // Switching video off wins over a discard level. With neither, the level from the summary
        // stays, which holds the effect of the program choice.
        if (FOptions.Fvideo_disable)
            discard = AVDISCARD_ALL;
        else if (FOptions.Fvideo_discard)
            discard = AVDiscard(FOptions.Fvideo_discard);
        break;
    }
    case AVMEDIA_TYPE_AUDIO:
        AIn.codec_opts[AIndex] = CodecOptions(AVMEDIA_TYPE_AUDIO, AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_DECODING_PARAM);
        if (!passedOver) {
            FOptions.Fchannel_layout = int64_t(APar.ChannelMask);
            FOptions.Faudio_channels = APar.Channels;
            FOptions.Faudio_sample_rate = APar.SampleRate;
            FOptions.Faudio_sample_fmt = APar.Format;
            FOptions.Faudio_sample_rate_from_input = FOptions.Faudio_channels_from_input =
                FOptions.Faudio_sample_fmt_from_input = true;
        }
        // Cleared for each audio stream, so a request made before the input was opened does not
        // last; it has to follow the input and precede its output.
        FOptions.Faudio_mono_to_stereo = false;
        if (!FOptions.Faudio_codec_name.empty())
            AIn.codecs[AIndex] = ff::avcodec_find_decoder_by_name(FOptions.Faudio_codec_name.c_str());
        if (FOptions.Faudio_disable)
            discard = AVDISCARD_ALL;
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        AIn.codec_opts[AIndex] =
            CodecOptions(AVMEDIA_TYPE_SUBTITLE, AV_OPT_FLAG_SUBTITLE_PARAM | AV_OPT_FLAG_DECODING_PARAM);
        if (!FOptions.Fsubtitle_codec_name.empty())
            AIn.codecs[AIndex] = ff::avcodec_find_decoder_by_name(FOptions.Fsubtitle_codec_name.c_str());
        if (FOptions.Fsubtitle_disable)
            discard = AVDISCARD_ALL;
        break;
    // These kinds have no settings of their own and keep the discard level of the summary.
    case AVMEDIA_TYPE_DATA:
    case AVMEDIA_TYPE_ATTACHMENT:
    case AVMEDIA_TYPE_UNKNOWN: break;
    default:
        // The input is closed by hand because the exception leaves before it has reached
        // Finput_files. The options meant for this input are cleared for the same reason: the end
        // of OpenInputFile, which does so otherwise, is not reached.
        CloseInputFile(AIn);
        FOptions.Fvideo_codec_name.clear();
        FOptions.Faudio_codec_name.clear();
        FOptions.Fsubtitle_codec_name.clear();
        FOptions.Fvideo_channel = 0;
        Raise("invalid codec_type");
    }
    // The demuxer is told as well, so that it can leave out the packets of a discarded stream.
    if (ic)
        ic->streams[AIndex]->discard = discard;
}

// Opens one input, or when planning takes a summary that AExamined may supply, and appends it to
// Finput_files. Both ways meet at the summary, from which the stream set-up works; in the second
// there is no open context and ic stays null. The options meant for one input, such as its format,
// decoder names and start time, are used up here. When the result is false, the reason is in
// FLastErrMsg and nothing has been appended.
bool TCustomFFmpeg::OpenInputFile(const std::string& AFileName, const TExaminedInput& AExamined)
{
    const AVInputFormat* fmt = nullptr;
    if (!FOptions.Flast_asked_format.empty()) {
        fmt = ff::av_find_input_format(FOptions.Flast_asked_format.c_str());
        if (!fmt) {
            FLastErrMsg = Format("Unknown input format: \"%s\"", FOptions.Flast_asked_format);
            return false;
        }
        // ChooseOutputFormat reads the same option, so a format left in place would be taken for
        // the next file's.
        FOptions.Flast_asked_format.clear();
    }
    if (Fnb_input_files >= FMaxFiles) {
        FLastErrMsg = "Assertion failure";
        return false;
    }
    // An input that is one of this conversion's outputs would be read while it is written.
    for (const auto& out : Foutput_files)
        if (out->io && SameLocalFile(out->file_name, AFileName)) {
            FLastErrMsg = Format("Output file '%s' is the same as input file '%s'", out->file_name, AFileName);
            return false;
        }

    TInputContextPtr owned;
    AVFormatContext* ic = nullptr;
    std::unique_ptr<TFFFileIO> io;

    // Demuxer parameters: only raw and capture demuxers read them; the rest leave them unused.
    AVDictionary* opts = DemuxerOptions();

    // An input opened with nothing asked of it that its demuxer reads is what a plain open and examination
    // of the file gives: a planned conversion takes the summary of one made before for the unchanged file.
    const bool plain = !fmt && FOptions.Fvideo_codec_name.empty() && FOptions.Faudio_codec_name.empty() &&
                       FOptions.Fsubtitle_codec_name.empty() && !FOptions.Fpgmyuv_compatibility_hack &&
                       !FOptions.Fopt_programid;
    // An empty key with AV_DICT_IGNORE_SUFFIX walks through the whole dictionary. The keys are
    // copied because opts is freed or taken over before fits is called for the last time.
    std::vector<std::string> asked;
    for (const AVDictionaryEntry* e = nullptr; (e = ff::av_dict_get(opts, "", e, AV_DICT_IGNORE_SUFFIX));)
        asked.emplace_back(e->key);
    // True when none of the asked keys is an option of the format layer or of this demuxer, that
    // is, when the options make no difference to it. AV_OPT_SEARCH_FAKE_OBJ lets a pointer to a
    // class pointer stand for an object, so no demuxer has to be open. With a null demuxer only
    // the general class is searched.
    auto fits = [&asked](const AVInputFormat* ADemuxer) {
        const AVClass* classes[] = {ff::avformat_get_class(), ADemuxer ? ADemuxer->priv_class : nullptr};
        for (const std::string& key : asked)
            for (const AVClass* cls : classes)
                if (cls && ff::av_opt_find(&cls, key.c_str(), nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ))
                    return false;
        return true;
    };
    // A summary from outside is accepted only while planning, as a conversion needs the open
    // context. fits goes along so that the supplier can test it on the demuxer of the file.
    std::shared_ptr<const TInputSummary> summary = FPlanning && plain && AExamined ? AExamined(fits) : nullptr;
    if (summary) {
        // Nobody else takes opts on this path; on the other one OpenAndExamineInput frees it.
        ff::av_dict_free(&opts);
    } else {
        if (!OpenAndExamineInput(AFileName, fmt, opts, owned, io))
            return false;
        // The raw pointer stays good after owned has been moved into the new entry, since the
        // context itself does not move.
        ic = owned.get();
        summary = std::make_shared<const TInputSummary>(SummariseInput(ic));
    }
    const std::string url = NarrowFileName(AFileName);

    // In microseconds, with the asked start counted from the file's own first stamp: 10 s into a
    // file that starts at 1.4 s is 11,400,000.
    int64_t timestamp = FOptions.Fstart_time;
    if (summary->StartTime != AV_NOPTS_VALUE)
        timestamp += summary->StartTime;
    const bool startSeek = FOptions.Fstart_time != 0;
    if (FOptions.Fstart_time != 0) {
        // A planned input is read only when its conversion starts: it is positioned then.
        if (!FPlanning) {
            // Stream -1 makes the position count in microseconds, and AVSEEK_FLAG_BACKWARD looks
            // for a place at or before it, so that the wanted start is not jumped over. A failed
            // seek does not refuse the input; at most it is logged.
            int r = ff::av_seek_frame(ic, -1, timestamp, AVSEEK_FLAG_BACKWARD);
            if (r < 0 && FOptions.Fverbose > 0)
                Log(llVerbose,
                    Format("%s: could not seek to position %0.3f", AFileName, double(timestamp) / 1000000.0));
        }
        FOptions.Fstart_time = 0;
    }

    const size_t streams = summary->Streams.size();
    TInputFile in;
    in.io = std::move(io);
    in.ic = std::move(owned);
    in.start_seek = startSeek;
    in.file_name = AFileName;
    in.summary = summary;
    // Noted with the demuxer that the file turned out to have: only with that is it known whether
    // one of the asked keys counted.
    in.plain = plain && fits(summary->Format);
    in.codecs.assign(streams, nullptr);
    in.codec_opts.assign(streams, nullptr);
    in.discard.resize(streams);
    for (size_t i = 0; i < streams; ++i)
        TakeInputStream(in, i, summary->Streams[i]);

    // The longest input sets the total; SetUpJoin replaces it with the sum when the inputs follow
    // one another.
    if (summary->Duration != AV_NOPTS_VALUE && summary->Duration > FTotalOutputDuration)
        FTotalOutputDuration = summary->Duration;
    // As an offset to the stamps this moves the asked start to 0: with timestamp at 11.4 s and no
    // offset of the user's the entry is -11.4 s, so a packet at 11.4 s lands at 0. With Fcopy_ts
    // the file's stamps keep their place. The entry has the same index as the input in
    // Finput_files, so the two lists must grow together.
    Finput_files_ts_offset.push_back(FOptions.Fcopy_ts ? FOptions.Finput_ts_offset
                                                       : FOptions.Finput_ts_offset - timestamp);
    if (ic && FOptions.Fverbose >= 0)
        ff::av_dump_format(ic, Fnb_input_files, url.c_str(), 0);
    Finput_files.push_back(std::move(in));
    ++Fnb_input_files;
    FOptions.Fvideo_channel = 0;
    FOptions.Fvideo_codec_name.clear();
    FOptions.Faudio_codec_name.clear();
    FOptions.Fsubtitle_codec_name.clear();
    return true;
}

// In join mode only the first input counts, and min keeps the count at 0 when there is none.
// Discarded streams count here as well; LeaveOutUnconvertible skips them afterwards.
void TCustomFFmpeg::CheckInputStreamTypes(bool& AHasVideo, bool& AHasAudio, bool AJoin, bool& AHasSubtitle)
{
    AHasVideo = AHasAudio = AHasSubtitle = false;
    int count = AJoin ? std::min(Fnb_input_files, 1) : Fnb_input_files;
    for (int j = 0; j < count; ++j) {
        for (const TInputStreamSummary& st : Finput_files[j].summary->Streams) {
            switch (st.Type) {
            case AVMEDIA_TYPE_VIDEO: AHasVideo = true; break;
            case AVMEDIA_TYPE_AUDIO: AHasAudio = true; break;
            case AVMEDIA_TYPE_SUBTITLE: AHasSubtitle = true; break;
            case AVMEDIA_TYPE_DATA:
            case AVMEDIA_TYPE_ATTACHMENT:
            case AVMEDIA_TYPE_UNKNOWN: break;
            default: Raise("invalid codec_type of input file");
            }
        }
    }
}

// Switches off the kinds of stream that convert worse than the best kind. The flags stand in the
// table by reference, so setting Use changes the caller's flag. With video at rank 2 and audio at
// 1 the audio is left out; with both at 1 both stay. A kind whose streams are discarded keeps rank
// 0. When no kind gets above 0 nothing is switched off, and the conversion goes on to meet its own
// error.
void TCustomFFmpeg::LeaveOutUnconvertible(bool& AUseVideo, bool& AUseAudio, bool& AUseSubtitle, bool AJoin)
{
    // How well a kind's streams can be converted: one that can be (2); else one whose parameters the
    // examination missed (1), which a conversion with nothing better to do tries all the same (its decoder may
    // find them in packets after those the examination read, or it fails with its own reason); else none (0).
    struct TKind {
        AVMediaType Type;
        bool& Use;
        bool Copy;
        int Rank;
    } kinds[] = {
        {AVMEDIA_TYPE_VIDEO, AUseVideo, FOptions.Fvideo_stream_copy != 0, 0},
        {AVMEDIA_TYPE_AUDIO, AUseAudio, FOptions.Faudio_stream_copy != 0, 0},
        {AVMEDIA_TYPE_SUBTITLE, AUseSubtitle, FOptions.Fsubtitle_stream_copy != 0, 0},
    };
    // The inputs the output's streams come from (in join mode the first part's, as for the kinds it takes).
    const int count = AJoin ? std::min(Fnb_input_files, 1) : Fnb_input_files;
    int best = 0;
    for (TKind& kind : kinds) {
        for (int j = 0; j < count && kind.Use; ++j)
            for (size_t k = 0; k < Finput_files[j].summary->Streams.size(); ++k) {
                const TInputStreamSummary& st = Finput_files[j].summary->Streams[k];
                if (st.Type != kind.Type || Finput_files[j].discard[k] == AVDISCARD_ALL)
                    continue;
                // A kind takes the rank of its best stream. The copy setting is part of the
                // question: a stream without a decoder gives 2 when it is copied and 0 when it has
                // to be decoded.
                kind.Rank = std::max(kind.Rank, ::Convertible(st, kind.Copy)         ? 2
                                                : st.Lack == TStreamLack::Parameters ? 1
                                                                                     : 0);
            }
        if (kind.Use)
            best = std::max(best, kind.Rank);
    }
    // A kind is left out only for one that converts better: a stream whose parameters are unknown never
    // fails a conversion while another converts.
    if (best == 0)
        return;
    for (TKind& kind : kinds) {
        if (!kind.Use || kind.Rank == best)
            continue;
        kind.Use = false;
        // Planning takes the same decision but leaves the messages to the conversion, so that they
        // do not appear twice.
        if (FPlanning)
            continue;
        for (int j = 0; j < count; ++j)
            for (size_t k = 0; k < Finput_files[j].summary->Streams.size(); ++k) {
                const TInputStreamSummary& st = Finput_files[j].summary->Streams[k];
                if (st.Type == kind.Type && Finput_files[j].discard[k] != AVDISCARD_ALL)
                    Log(llWarning, Format("Input stream #%d.%d (%s) left out: %s", j, int(k), MediaTypeName(kind.Type),
                                          LackText(st)));
            }
    }
}

// A cover picture goes into an output as an ordinary video stream of that one picture (see
// SetUpOutputStreams). An SWF file carries its sound in blocks written with its pictures, and its muxer
// holds no more than a few seconds of sound between two pictures: beside one picture the rest of the sound
// could not be written. There a video made of cover pictures alone is left out beside sound, so the output
// holds the whole sound.
void TCustomFFmpeg::LeaveOutCoverFromSwf(const AVOutputFormat* AFormat, bool& AUseVideo, bool AUseAudio, bool AJoin)
{
    // Without sound in the output there is nothing to lose, and the cover picture stays.
    if (!AUseVideo || !AUseAudio || std::strcmp(AFormat->name, "swf") != 0)
        return;
    const int count = AJoin ? std::min(Fnb_input_files, 1) : Fnb_input_files;
    bool covers = false;
    for (int j = 0; j < count; ++j)
        for (size_t k = 0; k < Finput_files[j].summary->Streams.size(); ++k) {
            const TInputStreamSummary& st = Finput_files[j].summary->Streams[k];
            if (st.Type != AVMEDIA_TYPE_VIDEO || Finput_files[j].discard[k] == AVDISCARD_ALL)
                continue;
            // One ordinary video stream in use is enough to keep the video, since its pictures go
            // on and can carry the sound.
            if (!st.Cover)
                return;
            covers = true;
        }
    // No video stream in use was found at all, so there is nothing to leave out and the flag stays
    // as it was.
    if (!covers)
        return;
    AUseVideo = false;
    if (FPlanning)
        return;
    for (int j = 0; j < count; ++j)
        for (size_t k = 0; k < Finput_files[j].summary->Streams.size(); ++k) {
            const TInputStreamSummary& st = Finput_files[j].summary->Streams[k];
            if (st.Type == AVMEDIA_TYPE_VIDEO && Finput_files[j].discard[k] != AVDISCARD_ALL)
                Log(llWarning, Format("Input stream #%d.%d (Video) left out: it is a cover picture, and an SWF file "
                                      "carries its sound only with its pictures",
                                      j, int(k)));
        }
}

// ---------------------------------------------------------------------------------------------------------
// Output streams

void TCustomFFmpeg::LogSubstitution(const std::string& AText)
{
    // The text itself is the key, so a message that names the muxer is logged again for another
    // muxer, while a repeat for the same one is dropped.
    if (std::find(FLoggedSubstitutions.begin(), FLoggedSubstitutions.end(), AText) != FLoggedSubstitutions.end())
        return;
    FLoggedSubstitutions.push_back(AText);
    Log(llInfo, AText);
}

// The encoders and defaults of the older library generation that this one lacks get their closest equal.
void TCustomFFmpeg::ApplySubstitutions(TOutputFile& AOut, AVMediaType AType, std::string& ACodecName)
{
    // ACodecName is changed in place, before NewStreamCommon looks the encoder up; an empty name
    // stands for the muxer's default. replace acts only on an exact name that the library does not
    // have, so a library that was built with that encoder goes on using it.
    const char* muxer = AOut.oc->oformat->name;
    auto replace = [&](const char* AFrom, const char* ATo) {
        if (ACodecName == AFrom && !ff::avcodec_find_encoder_by_name(AFrom)) {
            LogSubstitution(Format("Encoder '%s' is not available, using '%s'", AFrom, ATo));
            ACodecName = ATo;
        }
    };
    // The order counts: libfaac asked for in a vob output first becomes aac, which the test for
    // program streams then turns into mp2. Where the library does have libfaac, its codec id is
    // AAC too and the result is the same.
    if (AType == AVMEDIA_TYPE_AUDIO) {
        replace("libfaac", "aac");
        // MPEG program streams cannot carry AAC.
        if (IsMpegProgramMuxer(muxer)) {
            AVCodecID id = AV_CODEC_ID_NONE;
            // With a name the encoder's own id decides, since more than one encoder can make AAC;
            // without one it is the muxer's default. A name the library does not know leaves the
            // id at NONE and passes on unchanged.
            if (!ACodecName.empty()) {
                if (const AVCodec* c = ff::avcodec_find_encoder_by_name(ACodecName.c_str()))
                    id = c->id;
            } else {
                id = ff::av_guess_codec(AOut.oc->oformat, nullptr, AOut.oc->url, nullptr, AVMEDIA_TYPE_AUDIO);
            }
            if (id == AV_CODEC_ID_AAC) {
                LogSubstitution(Format("Encoder '%s' cannot be muxed into '%s', using '%s'",
                    ACodecName.empty() ? "aac" : ACodecName, muxer, "mp2"));
                ACodecName = "mp2";
            }
        }
    } else if (AType == AVMEDIA_TYPE_VIDEO) {
        replace("msmpeg4v1", "msmpeg4v2");
        // Only an unset name is filled in, so an encoder that the user names for these muxers
        // stays.
        if (ACodecName.empty() && (std::strcmp(muxer, "mp4") == 0 || std::strcmp(muxer, "mov") == 0 ||
                                      std::strcmp(muxer, "psp") == 0)) {
            LogSubstitution(Format("Default video encoder of '%s' is 'mpeg4'", muxer));
            ACodecName = "mpeg4";
        }
    }
}

// The part that the three kinds of stream share: it adds the stream to the muxer context and to
// AOut.streams, settles the encoder and makes its context. Errors leave as exceptions, which
// OpenOutputFile turns into its error result. The reference returned points into AOut.streams, and
// the callers are done with it before another stream is added.
TOutputStreamSetup& TCustomFFmpeg::NewStreamCommon(TOutputFile& AOut, AVMediaType AType,
    std::vector<std::string>& AFilters, uint32_t ATag, const std::string& ACodecName)
{
    AVFormatContext* oc = AOut.oc.get();
    // Read before avformat_new_stream raises nb_streams, so it is the index of the new stream. An
    // entry of 0 in the id map means that no id was asked for.
    unsigned index = oc->nb_streams;
    AVStream* st = ff::avformat_new_stream(oc, nullptr);
    if (!st)
        Raise("Could not alloc stream");
    if (index < unsigned(MAX_STREAMS) && FOptions.Fstreamid_map[index])
        st->id = FOptions.Fstreamid_map[index];
    AOut.streams.emplace_back();
    TOutputStreamSetup& s = AOut.streams.back();
    s.st = st;
    // The filters go to this stream alone. A moved-from vector has no promised content, so the
    // option is cleared explicitly for the next stream.
    s.bitstream_filters = std::move(AFilters);
    AFilters.clear();

    std::string name = ACodecName;
    ApplySubstitutions(AOut, AType, name);
    AVCodecID id = AV_CODEC_ID_NONE;
    const AVCodec* codec = nullptr;
    const bool copy = (AType == AVMEDIA_TYPE_VIDEO && FOptions.Fvideo_stream_copy) ||
                      (AType == AVMEDIA_TYPE_AUDIO && FOptions.Faudio_stream_copy) ||
                      (AType == AVMEDIA_TYPE_SUBTITLE && FOptions.Fsubtitle_stream_copy);
    if (!copy) {
        if (!name.empty()) {
            if (!FindCodecId(name, AType, true, StrictOf(AType), id))
                Raise(FLastErrMsg);
            codec = ff::avcodec_find_encoder_by_name(name.c_str());
            // Only an encoder asked for by name is remembered. For a default SetVideoEncoder and
            // NewAudioStream find it again by the id in the context.
            s.codec = codec;
        } else {
            id = ff::av_guess_codec(oc->oformat, nullptr, oc->url, nullptr, AType);
            codec = ff::avcodec_find_encoder(id);
        }
    }
    s.stream_copy = copy;
    s.enc.reset(ff::avcodec_alloc_context3(codec));
    if (!s.enc)
        Raise("Could not alloc stream");
    s.enc->codec_type = AType;
    // For a copy the id stays open at this point. For a default the muxer's id is kept even if the
    // library has no encoder for it, so the context still says what was wanted.
    s.enc->codec_id = copy ? AV_CODEC_ID_NONE : (codec ? codec->id : id);
    st->codecpar->codec_type = AType;
    st->codecpar->codec_id = s.enc->codec_id;
    if (ATag)
        s.enc->codec_tag = ATag;
    if (!copy) {
        // Library options recorded for this type, set now so that the stream's own settings below follow
        // them (as options given before an output always did); what the context does not take waits for
        // the encoder's opening.
        const int flags = AV_OPT_FLAG_ENCODING_PARAM | (AType == AVMEDIA_TYPE_VIDEO   ? AV_OPT_FLAG_VIDEO_PARAM
                                                           : AType == AVMEDIA_TYPE_AUDIO ? AV_OPT_FLAG_AUDIO_PARAM
                                                                                         : AV_OPT_FLAG_SUBTITLE_PARAM);
        AVDictionary* opts = CodecOptions(AType, flags);
        AVDictionaryEntry* e = nullptr;
        // AV_OPT_SEARCH_CHILDREN reaches the encoder's private options as well. The walk goes on
        // from the previous entry, which works because the loop writes to another dictionary than
        // the one it reads.
        while ((e = ff::av_dict_get(opts, "", e, AV_DICT_IGNORE_SUFFIX)))
            if (ff::av_opt_set(s.enc.get(), e->key, e->value, AV_OPT_SEARCH_CHILDREN) < 0)
                ff::av_dict_set(&s.codec_opts, e->key, e->value, 0);
        ff::av_dict_free(&opts);
    }
    return s;
}

// The shape of one pixel when a picture of W x H is to be shown at AAspect, the reverse of
// DisplayAspect: 16/9 at 720x576 gives 1.7778 * 576 / 720 = 1.4222, or 64/45. Without a size a 4:3
// grid is assumed, so 4/3 gives 1/1.
AVRational TCustomFFmpeg::FrameAspect(float AAspect, int W, int H)
{
    double r = (W && H) ? double(AAspect) * H / W : double(AAspect) * 3 / 4;
    return Fraction255(r);
}

// The stream's pixel aspect wins over the codec's. One with a den of 0 divides to infinity or NaN
// and counts as unknown. 720x576 with 64/45 gives 1.7778; with no aspect the pixels are taken as
// square, and the result is 720 / 576 = 1.25. APrevious is returned only when the size is missing
// and a pixel aspect is there.
float TCustomFFmpeg::DisplayAspect(float APrevious, int W, int H, AVRational AStreamAspect, AVRational ACodecAspect)
{
    double sar = AStreamAspect.num ? av_q2d(AStreamAspect) : av_q2d(ACodecAspect);
    if (!std::isfinite(sar))
        sar = 0;
    if (W && H)
        return float(sar != 0 ? W * sar / H : double(W) / H);
    return sar == 0 ? 4.0f / 3.0f : APrevious;
}

// Reads groups of start frame, end frame and quality, parted by slashes: "0,100,4/101,200,-150"
// gives frames 0 to 100 a fixed qscale of 4 and frames 101 to 200 a quality factor of 1.5. The one
// character after each of the first two numbers is skipped whatever it is. A group that ends right
// after its first or second number raises an error.
void TCustomFFmpeg::ParseRcOverride(AVCodecContext* AEnc)
{
    const std::string& rc = FOptions.Fvideo_rc_override_string;
    size_t pos = 0;
    while (!rc.empty() && pos < rc.size()) {
        const char* p = rc.c_str() + pos;
        char* end;
        long start = std::strtol(p, &end, 10);
        if (end == p || !*end) {
            // Cleared here because the scope guard in NewVideoStream has already been released
            // when this runs; the name would otherwise pass to the next output.
            FOptions.Fvideo_codec_name.clear();
            Raise("error parsing rc_override");
        }
        p = end + 1;
        long endFrame = std::strtol(p, &end, 10);
        if (end == p || !*end) {
            FOptions.Fvideo_codec_name.clear();
            Raise("error parsing rc_override");
        }
        p = end + 1;
        long q = std::strtol(p, &end, 10);
        // The array belongs to the encoder context, which frees it, so it has to come from the
        // library's allocator. On failure the old array is still in place with its old count; the
        // count goes up only once the larger array is stored.
        RcOverride* grown = static_cast<RcOverride*>(
            ff::av_realloc_array(AEnc->rc_override, AEnc->rc_override_count + 1, sizeof(RcOverride)));
        if (!grown)
            Raise("error parsing rc_override");
        AEnc->rc_override = grown;
        RcOverride& o = AEnc->rc_override[AEnc->rc_override_count++];
        o.start_frame = int(start);
        o.end_frame = int(endFrame);
        if (q > 0) {
            o.qscale = int(q);
            o.quality_factor = 1.0f;
        } else {
            o.qscale = 0;
            o.quality_factor = float(-q) / 100.0f;
        }
        // The search starts behind the quality value, so other text before the slash is passed
        // over. A slash at the very end sets pos to the length, and the loop ends.
        const char* slash = std::strchr(end, '/');
        if (!slash)
            break;
        pos = size_t(slash + 1 - rc.c_str());
    }
}

// Fills the encoder context from FOptions. Values that came from an input are marked as such in S,
// so that the set-up can replace them. It runs after NewStreamCommon has applied the library
// options, so a field assigned here overrides an option for the same field.
void TCustomFFmpeg::SetVideoEncoder(TOutputStreamSetup& S, AVCodecContext* AEnc)
{
    const AVCodec* codec = ff::avcodec_find_encoder(AEnc->codec_id);
    if (S.codec)
        codec = S.codec;
    // A rate taken from an input is only a first guess: the set-up gives the stream the rate of the input
    // stream that feeds it, once it is known.
    S.rate_from_input = FOptions.Fframe_rate_from_input || FOptions.Fframe_rate.num <= 0;
    // 25 pictures a second stand in when no usable rate is known. The time base is the rate upside
    // down, so that one tick is one picture: 30000/1001 gives 1001/30000.
    const AVRational rate = EncoderFrameRate(
        FOptions.Fframe_rate.num > 0 && FOptions.Fframe_rate.den > 0 ? FOptions.Fframe_rate : AVRational{25, 1}, codec,
        AEnc->codec_id);
    AEnc->time_base = AVRational{rate.den, rate.num};
    AEnc->framerate = rate;
    // What the input gives is only a first guess (its last stream's): the set-up takes it from the input
    // stream that feeds the output, fitted to the encoder then (TakeInputParameters).
    S.size_from_input = FOptions.Fframe_size_from_input;
    S.aspect_from_input = FOptions.Fframe_aspect_from_input;
    S.pix_fmt_from_input = FOptions.Fframe_pix_fmt_from_input;
    AEnc->pix_fmt = AVPixelFormat(FOptions.Fframe_pix_fmt);
    ChoosePixelFormat(AEnc, codec);
    AEnc->width = FOptions.Fframe_width;
    AEnc->height = FOptions.Fframe_height;
    // S.aspect keeps the shape of the whole picture, from which FrameAspect can work out the
    // pixels for another size; the encoder context and the stream get the pixel shape.
    S.aspect = FOptions.Fframe_aspect_ratio;
    AEnc->sample_aspect_ratio = FrameAspect(S.aspect, AEnc->width, AEnc->height);
    S.st->sample_aspect_ratio = AEnc->sample_aspect_ratio;
    if (FOptions.Fintra_only)
        AEnc->gop_size = 0;
    if (FOptions.Fvideo_qscale != 0) {
        AEnc->flags |= AV_CODEC_FLAG_QSCALE;
        // global_quality counts in lambda units: FF_QP2LAMBDA is 118, so a qscale of 5 becomes
        // 590. S.quality keeps the value before it is cut to an integer.
        S.quality = FF_QP2LAMBDA * FOptions.Fvideo_qscale;
        AEnc->global_quality = int(S.quality);
    }
    // The context gets its own copy from the library's allocator, since it frees the matrix with
    // itself. A matrix that is set has to hold 64 entries, because 64 are copied whatever its
    // size.
    if (!FOptions.Fintra_matrix.empty())
        AEnc->intra_matrix =
            static_cast<uint16_t*>(ff::av_memdup(FOptions.Fintra_matrix.data(), 64 * sizeof(uint16_t)));
    if (!FOptions.Finter_matrix.empty())
        AEnc->inter_matrix =
            static_cast<uint16_t*>(ff::av_memdup(FOptions.Finter_matrix.data(), 64 * sizeof(uint16_t)));
    ParseRcOverride(AEnc);
    // Applies only while no option has set a value: the buffer starts three quarters full, 300000
    // of 400000 bits.
    if (AEnc->rc_initial_buffer_occupancy == 0)
        AEnc->rc_initial_buffer_occupancy = AEnc->rc_buffer_size * 3 / 4;
    // The option counts in bits and the context in bits above 8, so 8 gives 0 and 10 gives 2.
    AEnc->intra_dc_precision = FOptions.Fintra_dc_precision - 8;
    if (FOptions.Fdo_psnr)
        AEnc->flags |= AV_CODEC_FLAG_PSNR;
    // 1 is the first pass; another value except 0 is taken as the second.
    if (FOptions.Fdo_pass == 1)
        AEnc->flags |= AV_CODEC_FLAG_PASS1;
    else if (FOptions.Fdo_pass)
        AEnc->flags |= AV_CODEC_FLAG_PASS2;
}

void TCustomFFmpeg::NewVideoStream(TOutputFile& AOut)
{
    TOutputStreamSetup* sp;
    {
        // Clears the codec name if NewStreamCommon throws. On success the guard is released, and
        // the name is cleared at the end of the method instead.
        TScopeExit forgetCodec([this] { FOptions.Fvideo_codec_name.clear(); });
        sp = &NewStreamCommon(AOut, AVMEDIA_TYPE_VIDEO, FOptions.Fvideo_bitstream_filters, FOptions.Fvideo_codec_tag,
                              FOptions.Fvideo_codec_name);
        forgetCodec.Release();
    }
    TOutputStreamSetup& s = *sp;
    AVCodecContext* enc = s.enc.get();
    AVFormatContext* oc = AOut.oc.get();
    // Bit 0 asks for global headers and bit 1 for headers in the stream; only a value of 0 leaves
    // the choice to the muxer. So 2 sets the local flag alone, even for a muxer that wants global
    // headers, and 3 sets both.
    if ((FOptions.Fvideo_global_header & 1) ||
        (FOptions.Fvideo_global_header == 0 && (oc->oformat->flags & AVFMT_GLOBALHEADER)))
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (FOptions.Fvideo_global_header & 2)
        enc->flags2 |= AV_CODEC_FLAG2_LOCAL_HEADER;
    if (s.stream_copy)
        enc->sample_aspect_ratio = s.st->sample_aspect_ratio =
            FrameAspect(FOptions.Fframe_aspect_ratio, FOptions.Fframe_width, FOptions.Fframe_height);
    else
        SetVideoEncoder(s, enc);
    if (!FOptions.Fvideo_language.empty()) {
        ff::av_dict_set(&s.st->metadata, "language", FOptions.Fvideo_language.c_str(), 0);
        FOptions.Fvideo_language.clear();
    }
    // These settings hold for one stream and are reset. Size, rate and aspect are not, so an
    // output opened afterwards still starts from them.
    FOptions.Fvideo_disable = false;
    FOptions.Fvideo_codec_name.clear();
    FOptions.Fvideo_stream_copy = 0;
    FOptions.Fframe_pix_fmt = -1;
    FOptions.Fframe_pix_fmt_from_input = false;
}

void TCustomFFmpeg::NewAudioStream(TOutputFile& AOut)
{
    TOutputStreamSetup* sp;
    // A failure must not leave the name and the language to the next output, so both are cleared
    // before the exception goes on.
    try {
        sp = &NewStreamCommon(AOut, AVMEDIA_TYPE_AUDIO, FOptions.Faudio_bitstream_filters, FOptions.Faudio_codec_tag,
                              FOptions.Faudio_codec_name);
    } catch (...) {
        FOptions.Faudio_codec_name.clear();
        FOptions.Faudio_language.clear();
        throw;
    }
    TOutputStreamSetup& s = *sp;
    AVCodecContext* enc = s.enc.get();
    if (AOut.oc->oformat->flags & AVFMT_GLOBALHEADER)
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // At least 1, so that a default layout can be made even when no count is known.
    const int channels = std::max(FOptions.Faudio_channels, 1);
    if (s.stream_copy) {
        ff::av_channel_layout_default(&enc->ch_layout, channels);
        enc->sample_rate = FOptions.Faudio_sample_rate;
    } else {
        const AVCodec* codec = s.codec ? s.codec : ff::avcodec_find_encoder(enc->codec_id);
        // A value above -99999 counts as given, so 0 and negative qualities can be asked for.
        if (FOptions.Faudio_qscale > -99999) {
            enc->flags |= AV_CODEC_FLAG_QSCALE;
            s.quality = FF_QP2LAMBDA * FOptions.Faudio_qscale;
            enc->global_quality = int(s.quality);
        }
        ff::av_channel_layout_uninit(&enc->ch_layout);
        AVChannelLayout layout{};
        // The mask is used only when it has as many channels as are wanted. If the mask names 6
        // channels and the user asked for 2, the counts differ and the default layout for 2 is
        // taken. The temporary layout is released whichever way was gone.
        if (FOptions.Fchannel_layout &&
            ff::av_channel_layout_from_mask(&layout, uint64_t(FOptions.Fchannel_layout)) == 0 &&
            layout.nb_channels == channels)
            ff::av_channel_layout_copy(&enc->ch_layout, &layout);
        else
            ff::av_channel_layout_default(&enc->ch_layout, channels);
        ff::av_channel_layout_uninit(&layout);
        enc->sample_fmt = AVSampleFormat(FOptions.Faudio_sample_fmt);
        enc->sample_rate = FOptions.Faudio_sample_rate;
        // What the input gives is only a first guess (its last stream's): the set-up takes it from the input
        // stream that feeds the output and fits it to the encoder then (TakeInputParameters).
        s.sample_rate_from_input = FOptions.Faudio_sample_rate_from_input;
        s.channels_from_input = FOptions.Faudio_channels_from_input;
        s.sample_fmt_from_input = FOptions.Faudio_sample_fmt_from_input;
        s.mono_to_stereo = FOptions.Faudio_mono_to_stereo;
        // Only values that the user gave are fitted to the encoder now; those from the input stand
        // in the context unfitted for the time being.
        if (!s.channels_from_input)
            ChooseChannelLayout(enc, codec);
        if (!s.sample_fmt_from_input)
            ChooseSampleFormat(enc, codec);
        if (!s.sample_rate_from_input)
            ChooseSampleRate(enc, codec);
    }
    // One tick is one sample, 1/48000 for 48000 Hz; max keeps the denominator from being 0 when
    // the rate is unknown.
    enc->time_base = AVRational{1, std::max(enc->sample_rate, 1)};
    if (!FOptions.Faudio_language.empty()) {
        ff::av_dict_set(&s.st->metadata, "language", FOptions.Faudio_language.c_str(), 0);
        FOptions.Faudio_language.clear();
    }
    FOptions.Faudio_disable = false;
    FOptions.Faudio_codec_name.clear();
    FOptions.Faudio_stream_copy = 0;
}

void TCustomFFmpeg::NewSubtitleStream(TOutputFile& AOut)
{
    TOutputStreamSetup* sp;
    try {
        sp = &NewStreamCommon(AOut, AVMEDIA_TYPE_SUBTITLE, FOptions.Fsubtitle_bitstream_filters,
                              FOptions.Fsubtitle_codec_tag, FOptions.Fsubtitle_codec_name);
    } catch (...) {
        FOptions.Fsubtitle_codec_name.clear();
        FOptions.Fsubtitle_language.clear();
        throw;
    }
    TOutputStreamSetup& s = *sp;
    // The encoder counts in milliseconds; beyond this the stream gets no encoder settings here.
    s.enc->time_base = AVRational{1, 1000};
    if (!FOptions.Fsubtitle_language.empty()) {
        ff::av_dict_set(&s.st->metadata, "language", FOptions.Fsubtitle_language.c_str(), 0);
        FOptions.Fsubtitle_language.clear();
    }
    FOptions.Fsubtitle_disable = false;
    FOptions.Fsubtitle_codec_name.clear();
    FOptions.Fsubtitle_stream_copy = 0;
}

// Adds a further stream to the output opened last, from the options as they stand now. Unlike
// OpenOutputFile, it does not look whether the inputs have a stream of this kind, and a failure
// leaves as an exception.
void TCustomFFmpeg::OptNewVideoStream()
{
    if (Foutput_files.empty())
        Raise("At least one output file must be specified");
    NewVideoStream(*Foutput_files.back());
}

// Follows the same rules as OptNewVideoStream: the last output takes the stream, and the audio
// options are used up by it.
void TCustomFFmpeg::OptNewAudioStream()
{
    if (Foutput_files.empty())
        Raise("At least one output file must be specified");
    NewAudioStream(*Foutput_files.back());
}

void TCustomFFmpeg::OptNewSubtitleStream()
{
    if (Foutput_files.empty())
        Raise("At least one output file must be specified");
    NewSubtitleStream(*Foutput_files.back());
}

// "1:257" gives the output's second stream the id 257; ":5" and "5:" are refused because both
// parts have to be there. NewStreamCommon reads the map while it creates streams, and a successful
// OpenOutputFile clears it, so the option has to come before its output. A value of 0 is the same
// as asking for none. The index is checked before it reaches the map.
void TCustomFFmpeg::OptStreamId(const std::string& AOpt, const std::string& AArg)
{
    if (AOpt.empty() || AArg.empty())
        return;
    size_t colon = AArg.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= AArg.size())
        Raise(Format("Invalid value \"%s\" for option \"%s\", required syntax is \"index:value\"", AArg, AOpt));
    int index = StrToInt(AArg.substr(0, colon));
    int value = StrToInt(AArg.substr(colon + 1));
    if (index < 0 || index >= MAX_STREAMS)
        Raise(Format("stream index over MAX_STREAMS(%d)", MAX_STREAMS));
    FOptions.Fstreamid_map[index] = value;
}

// ---------------------------------------------------------------------------------------------------------
// Outputs

bool TCustomFFmpeg::IsSameAsAnInput(const std::string& AFileName, std::string& AInput)
{
    // Two names mean the same file when device and inode agree, which also finds links and other
    // spellings of a path. An output that does not exist yet cannot be one of the inputs, so a
    // failed stat ends the search at once.
    struct stat so;
    if (stat(AFileName.c_str(), &so) != 0)
        return false;
    for (int i = 0; i < Fnb_input_files; ++i) {
        struct stat si;
        if (stat(Finput_files[i].file_name.c_str(), &si) == 0 && si.st_dev == so.st_dev && si.st_ino == so.st_ino) {
            AInput = Finput_files[i].file_name;
            return true;
        }
    }
    return false;
}

// Null means failure, with the reason in FLastErrMsg. An asked format goes by its name alone and
// is used up; otherwise the output's file name decides. For .vob the muxer is asked for by name
// first, since an extension can belong to more than one muxer.
const AVOutputFormat* TCustomFFmpeg::ChooseOutputFormat(const std::string& AFileName, const std::string& AUrl)
{
    const AVOutputFormat* ofmt = nullptr;
    if (!FOptions.Flast_asked_format.empty()) {
        ofmt = ff::av_guess_format(FOptions.Flast_asked_format.c_str(), nullptr, nullptr);
        if (!ofmt) {
            FLastErrMsg =
                Format("Requested output format '%s' is not a suitable output format", FOptions.Flast_asked_format);
            return nullptr;
        }
        FOptions.Flast_asked_format.clear();
    } else {
        if (SameText(ExtractFileExt(AFileName), ".vob"))
            ofmt = ff::av_guess_format("vob", nullptr, nullptr);
        if (!ofmt)
            ofmt = ff::av_guess_format(nullptr, AUrl.c_str(), nullptr);
        if (!ofmt) {
            FLastErrMsg = Format("Unable to find a suitable output format for '%s'", AFileName);
            return nullptr;
        }
    }
    return ofmt;
}

void TCustomFFmpeg::SetOutputMetadata(AVFormatContext* AContext)
{
    // 0 means that no time was given. gmtime_r gives UTC, as the Z in the text says.
    if (FOptions.Frecording_timestamp) {
        std::time_t t = std::time_t(FOptions.Frecording_timestamp);
        std::tm tmv{};
        gmtime_r(&t, &tmv);
        char text[32];
        std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S.000000Z", &tmv);
        ff::av_dict_set(&AContext->metadata, "creation_time", text, 0);
    }
    // Walked from the back, and av_dict_set replaces an entry of the same key, so of two entries
    // with one key the earlier in the list wins. A creation_time given here likewise replaces the
    // one set above. The list is then emptied, so it serves one output.
    for (auto it = Fmetadata.rbegin(); it != Fmetadata.rend(); ++it)
        ff::av_dict_set(&AContext->metadata, it->key.c_str(), it->value.c_str(), 0);
    Fmetadata.clear();
}

// Gives the muxer something to write to. The result is 0 or a negative error; std::min turns a
// positive result of the calls into 0. It is called after the streams are made, so an output
// refused for its streams has created no file. Muxers with AVFMT_NOFILE do not write through pb
// and need nothing here.
int TCustomFFmpeg::OpenOutputIO(TOutputFile& AOut, const std::string& AFileName, const std::string& AUrl)
{
    AVFormatContext* oc = AOut.oc.get();
    if (oc->oformat->flags & AVFMT_NOFILE)
        return 0;
    // A planned output's file is created when its conversion starts; now only whether it could be. A
    // local file is written under a temporary name until its trailer is written; a file that is there
    // already stays as it is until then.
    TStream* stream = FindMediaStream(AFileName);
    if (FPlanning)
        return stream || IsNetworkName(AFileName) ? 0
                                                  : std::min(TFFFileIO::CheckCreatable(LocalFileName(AFileName)), 0);
    if (!stream && IsNetworkName(AFileName))
        return std::min(ff::avio_open2(&oc->pb, AUrl.c_str(), AVIO_FLAG_WRITE, &oc->interrupt_callback, nullptr), 0);
    // A registered stream object, like a local file, is written through the engine's own I/O context. A
    // FIFO waits for its reader, and for room when its reader takes nothing: a stop ends those waits.
    AOut.io = std::make_unique<TFFFileIO>();
    // Kept in AOut and not in a local variable, because SetInterrupt is given its address and the
    // waits come while the output is written.
    AOut.stop = {InputInterrupt, &FBroken};
    AOut.io->SetInterrupt(&AOut.stop);
    const int r = stream ? AOut.io->OpenStream(stream, true) : AOut.io->OpenOutput(LocalFileName(AFileName));
    if (r < 0) {
        // OpenInputFile takes a set io as a sign of a file being written, so one that failed to
        // open must not stay.
        AOut.io.reset();
        return r;
    }
    oc->pb = AOut.io->Context();
    // Tells the library that pb is not its own to close; AOut.io has to live until the muxer has
    // written its last data.
    oc->flags |= AVFMT_FLAG_CUSTOM_IO;
    return 0;
}

void TCustomFFmpeg::SetMuxerOptions(TOutputFile& AOut)
{
    // Muxer settings go to the header call.
    AOut.muxer_opts = ApplyLibOptions(FLibOptions, AVMEDIA_TYPE_UNKNOWN, AV_OPT_FLAG_ENCODING_PARAM);
    // Seconds become microseconds, 0.5 as 500000. AV_DICT_DONT_OVERWRITE leaves a preload that was
    // recorded as a library option in place.
    ff::av_dict_set_int(&AOut.muxer_opts, "preload", int64_t(FOptions.Fmux_preload * 1000000), AV_DICT_DONT_OVERWRITE);
    AOut.oc->max_delay = int(FOptions.Fmux_max_delay * 1000000);
    // 0 is a value that can be asked for, so only a negative one means not set.
    if (FOptions.Floop_output >= 0)
        ff::av_dict_set_int(&AOut.muxer_opts, "loop", FOptions.Floop_output, AV_DICT_DONT_OVERWRITE);
    AOut.oc->flags |= AVFMT_FLAG_NONBLOCK;
}

// Chooses the muxer, decides which kinds of stream the output gets, creates them, opens the I/O
// and appends the output. The result is the number of outputs, so success is above 0; failure is
// -1 with the reason in FLastErrMsg. With AJoin and more than one input the output is set up to
// take them one after the other, and from then on no further output is accepted.
int TCustomFFmpeg::OpenOutputFile(const std::string& AFileName, bool AJoin)
{
    if (FJoinMode) {
        FLastErrMsg = "Cannot join more than one output file.";
        return -1;
    }
    std::string sameInput;
    if (IsSameAsAnInput(AFileName, sameInput)) {
        FLastErrMsg = Format("Output file '%s' is the same as input file '%s'", AFileName, sameInput);
        return -1;
    }
    FOptions.FEnableFilter = !FOptions.Fvfilters.empty();

    auto out = std::make_shared<TOutputFile>();
    out->file_name = AFileName;
    const std::string url = NarrowFileName(AFileName);
    const AVOutputFormat* ofmt = ChooseOutputFormat(AFileName, url);
    if (!ofmt)
        return -1;
    AVFormatContext* made = nullptr;
    const int allocated = ff::avformat_alloc_output_context2(&made, ofmt, nullptr, url.c_str());
    // The output takes the context before the result is checked, so the returns below release it
    // with the output.
    out->oc.reset(made);
    if (allocated < 0 || !out->oc) {
        FLastErrMsg = LibErrorText(Format("Could not allocate the muxer context of output file '%s'", AFileName),
                                   allocated < 0 ? allocated : AVERROR(ENOMEM));
        return -1;
    }
    AVFormatContext* oc = out->oc.get();

    // Once the context exists, a failure also has to close the output, so the steps below leave
    // through this helper.
    auto fail = [&](const std::string& AMsg) {
        FLastErrMsg = AMsg;
        CloseOutputFile(*out, true);
        return -1;
    };

    // Which streams the output gets.
    bool useVideo =
        ofmt->video_codec != AV_CODEC_ID_NONE || FOptions.Fvideo_stream_copy || !FOptions.Fvideo_codec_name.empty();
    bool useAudio =
        ofmt->audio_codec != AV_CODEC_ID_NONE || FOptions.Faudio_stream_copy || !FOptions.Faudio_codec_name.empty();
    bool useSubtitle = ofmt->subtitle_codec != AV_CODEC_ID_NONE || FOptions.Fsubtitle_stream_copy ||
                       !FOptions.Fsubtitle_codec_name.empty();
    // Audio-only formats list a picture codec for cover art: they get no automatic video stream.
    if (ofmt->video_codec == AV_CODEC_ID_PNG && !FOptions.Fvideo_stream_copy && FOptions.Fvideo_codec_name.empty())
        useVideo = false;
    // Without inputs the kinds of the muxer and the options stand as they are; with them a kind
    // also needs a stream in the inputs.
    if (Fnb_input_files > 0) {
        bool hasVideo, hasAudio, hasSubtitle;
        try {
            CheckInputStreamTypes(hasVideo, hasAudio, AJoin, hasSubtitle);
        } catch (const std::exception& e) {
            return fail(Format("check_audio_video_sub_inputs fail: %s", e.what()));
        }
        useVideo = useVideo && hasVideo;
        useAudio = useAudio && hasAudio;
        useSubtitle = useSubtitle && hasSubtitle;
    }
    // Comes after the wishes above, so switching a kind off wins over a codec or a copy asked for.
    if (FOptions.Fvideo_disable)
        useVideo = false;
    if (FOptions.Faudio_disable)
        useAudio = false;
    if (FOptions.Fsubtitle_disable)
        useSubtitle = false;
    if (Fnb_input_files > 0) {
        LeaveOutUnconvertible(useVideo, useAudio, useSubtitle, AJoin);
        LeaveOutCoverFromSwf(ofmt, useVideo, useAudio, AJoin);
    }

    // The order of the rows is the order of the streams in the file, and so the index that
    // OptStreamId refers to: video, then audio, then subtitles. A kind left out moves the
    // following ones up.
    const struct {
        bool Use;
        void (TCustomFFmpeg::*NewStream)(TOutputFile&);
        const char* Kind;
    } streams[] = {
        {useVideo, &TCustomFFmpeg::NewVideoStream, "video"},
        {useAudio, &TCustomFFmpeg::NewAudioStream, "audio"},
        {useSubtitle, &TCustomFFmpeg::NewSubtitleStream, "subtitle"},
    };
    for (const auto& stream : streams) {
        if (!stream.Use)
            continue;
        try {
            (this->*stream.NewStream)(*out);
        } catch (const std::exception& e) {
            return fail(Format("new_%s_stream fail: %s", stream.Kind, e.what()));
        }
    }

    SetOutputMetadata(oc);

    // A muxer that writes numbered files needs a number pattern such as %03d in the name, from
    // which it makes one name for each picture.
    if ((ofmt->flags & AVFMT_NEEDNUMBER) && !ff::av_filename_number_test(oc->url))
        return fail(LibErrorText(AFileName, AVERROR(EDOM)));

    if (int r = OpenOutputIO(*out, AFileName, url); r < 0)
        return fail(LibErrorText(AFileName, r));

    SetMuxerOptions(*out);

    // Only now does the output count: a failure above leaves the list of outputs unchanged.
    Foutput_files.push_back(out);
    ++Fnb_output_files;
    // The ids were meant for the streams of this output; without the reset the next one would get
    // them too.
    FOptions.Fstreamid_map.fill(0);
    if (AJoin && Fnb_input_files > 1) {
        FJoinMode = true;
        SetUpJoin();
    }
    return Fnb_output_files;
}

// In join mode the inputs follow one another into one file. The same shared output is entered once
// for each input, so that entry i goes with input i: 3 inputs give 3 entries for one TOutputFile,
// and code that walks Foutput_files has to expect the repeats. The total is the sum of the known
// durations: 60 s, unknown and 30 s give 90 s, and -1 stands for no known duration.
void TCustomFFmpeg::SetUpJoin()
{
    int64_t sum = 0;
    for (int i = 0; i < Fnb_input_files; ++i)
        if (Finput_files[i].summary->Duration != AV_NOPTS_VALUE)
            sum += Finput_files[i].summary->Duration;
    FTotalOutputDuration = sum == 0 ? -1 : sum;
    auto last = Foutput_files.back();
    for (int i = 1; i < Fnb_input_files; ++i)
        Foutput_files.push_back(last);
    Fnb_output_files = int(Foutput_files.size());
}
