// FFmpeg: the body of a conversion. The set-up builds the stream tables, maps input streams to output
// streams, prepares stream copy and encoding, opens the codecs and writes the headers; the packet loop reads
// the inputs in output-time order; the end steps flush, write the trailers and close the codecs.
#include "FFmpegTranscode.h"

#include "FFmpegLoader.h"
#include "FFUtils.h"
#include "MyUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

std::string ErrorText(int ACode)
{
    if (const char* own = EngineErrorText(ACode))
        return own;
    char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    if (ff::av_strerror(ACode, buf, sizeof(buf)) < 0)
        return Format("Error number %d occurred", ACode);
    return buf;
}

AVRational PlausibleRate(AVRational ARate)
{
    const int64_t longest = 3600;
    if (ARate.num <= 0 || ARate.den <= 0 || ARate.den > ARate.num * longest)
        return AVRational{0, 1};
    return ARate;
}

bool AllocEncoderPicture(TAVOutputStream* AOst)
{
    AOst->pict_tmp.reset(ff::av_frame_alloc());
    if (!AOst->pict_tmp)
        return false;
    AOst->pict_tmp->format = AOst->enc->pix_fmt;
    AOst->pict_tmp->width = AOst->enc->width;
    AOst->pict_tmp->height = AOst->enc->height;
    return ff::av_frame_get_buffer(AOst->pict_tmp.get(), 0) >= 0;
}

std::string ScaledPictureError(const TAVOutputStream* AOst)
{
    return Format("Could not allocate the scaled picture of output stream #%d.%d", AOst->file_index, AOst->index);
}

std::string ScalerError(const TAVOutputStream* AOst)
{
    const char* format = ff::av_get_pix_fmt_name(AOst->enc->pix_fmt);
    return Format("Could not make the picture scaler of output stream #%d.%d (%dx%d in pixel format %s)",
                  AOst->file_index, AOst->index, AOst->enc->width, AOst->enc->height, format ? format : "none");
}

TTranscodeState::~TTranscodeState()
{
    // However the run ended (at its end, stopped, or broken off by an error), the codecs are closed first,
    // under the codec lock and before the caller frees the output contexts: the encoders (a joined output's
    // segments share the first segment's), then the decoders. The records then go with what they own:
    // frames, resamplers, FIFOs, scalers, filter graphs, bitstream filters and pass-1 logs.
    for (auto& ost : ost_table) {
        if (ost->encoding_needed && ost->setup)
            FreeCodecContext(ost->setup->enc);
        ost->enc = nullptr;
    }
    for (auto& ist : ist_table)
        FreeCodecContext(ist->dec);
    ost_table.clear();
    ist_table.clear();
}

TAVOutputStream::~TAVOutputStream()
{
    if (swr_in_layout.nb_channels)
        ff::av_channel_layout_uninit(&swr_in_layout);
}

namespace {

// The packets of a stream that may go on from a jump of its stamps before it comes back, the jump then taken
// for damage: a damaged MPEG packet holds a few frames.
constexpr int MaxPacketsAfterJump = 8;
// A stream's usual lead over the file's other streams is the median of the leads of its first packets that
// go on from the one before.
constexpr size_t LeadsLearnt = 15;
// Streams whose next packets lie within this of each other's are in line (a file's packets are interleaved
// that closely).
constexpr int64_t InLineWithin = 1000000;
// A stream further than this from every other stream's next packet is out of line with them (sound a few
// damaged frames ran ahead of the pictures).
constexpr int64_t OutOfLineBeyond = 500000;
// A read that fails this often in a row at one place of an input (the same error at the same byte) ends the
// input there: the demuxer cannot get past that damage (the player's read loop takes the same count).
constexpr int MaxFailuresAtOnePlace = 20;
// Reads of an input that fail one after another, wherever, without a packet between them, before the input
// ends: damage no demuxer resyncs from that quickly is the rest of the file.
constexpr int MaxFailuresInRow = 10000;
// The places of damaged data of an input each told in the log; beyond, their count is told at the input's end.
constexpr int MaxSkipsLogged = 20;

// The log's line for damaged data an input's demuxer failed a read on at AFile.failed_at, and skipped.
std::string SkippedText(int AFileIndex, const TAVInputFile& AFile, int AError)
{
    const std::string when = AFile.failed_ts == NO_TIME ? std::string("before its first packet")
                                                       : Format("after %.3f s", double(AFile.failed_ts) / 1000000.0);
    return Format("Input file #%d: damaged data skipped at byte %d (%s): %s", AFileIndex, AFile.failed_at, when,
                  ErrorText(AError));
}

// The scaler flags: the recorded "sws_flags" option when there is one, else the conversion's own.
unsigned ScalerFlags(TFFOptions& AOptions, unsigned ADefault)
{
    unsigned flags = ADefault;
    AVDictionary* d = ApplyLibOptions(AOptions, AVMEDIA_TYPE_NB, 0);
    if (AVDictionaryEntry* e = ff::av_dict_get(d, "sws_flags", nullptr, 0)) {
        if (TSwsPtr sws{ff::sws_alloc_context()}) {
            int64_t v = 0;
            if (ff::av_opt_set(sws.get(), "sws_flags", e->value, 0) >= 0 &&
                ff::av_opt_get_int(sws.get(), "sws_flags", 0, &v) >= 0)
                flags = unsigned(v);
        }
    }
    ff::av_dict_free(&d);
    return flags;
}

// The rate an input stream's pictures come at, as the ffmpeg tool takes it for the stream's output: the
// libraries' guess (the stream's base rate; its average rate where the base rate is a time base, as when a
// damaged tail holds a stream of 90,000 "pictures" a second; the codec's rate where the codec repeats
// fields), else the base rate. 0/1 when nothing tells.
AVRational PictureRate(AVFormatContext* AContext, AVStream* AStream)
{
    const AVRational rate = PlausibleRate(ff::av_guess_frame_rate(AContext, AStream, nullptr));
    return rate.num > 0 ? rate : PlausibleRate(AStream->r_frame_rate);
}

std::string TagText(uint32_t ATag)
{
    std::string s;
    for (int i = 0; i < 4; ++i) {
        char c = char((ATag >> (8 * i)) & 0xFF);
        s += (c >= 32 && c < 127) ? c : '?';
    }
    return s;
}

// AStamp (of time base ATimeBase) moved by ABy, or AV_NOPTS_VALUE where it has none or where the stamp moved,
// or its time in microseconds, does not fit 64 bits.
int64_t MovedStamp(int64_t AStamp, int64_t ABy, AVRational ATimeBase)
{
    int64_t moved;
    if (AStamp == AV_NOPTS_VALUE || ABy == INT64_MIN || __builtin_add_overflow(AStamp, ABy, &moved) ||
        moved == AV_NOPTS_VALUE || ff::av_rescale_q(moved, ATimeBase, MicrosecondTimeBase) == INT64_MIN)
        return AV_NOPTS_VALUE;
    return moved;
}

// Appends to AContext a chapter like AFrom (its id, time base and metadata) from AStart to AEnd, in its
// time base; false when out of memory (the context is then as it was).
bool AppendChapter(AVFormatContext* AContext, const AVChapter* AFrom, int64_t AStart, int64_t AEnd)
{
    TAvMemoryPtr<AVChapter> chapter(static_cast<AVChapter*>(ff::av_mallocz(sizeof(AVChapter))));
    if (!chapter)
        return false;
    AVChapter** grown = static_cast<AVChapter**>(
        ff::av_realloc_array(AContext->chapters, AContext->nb_chapters + 1, sizeof(AVChapter*)));
    if (!grown)
        return false;
    AContext->chapters = grown;
    chapter->id = AFrom->id;
    chapter->time_base = AFrom->time_base;
    chapter->start = AStart;
    chapter->end = AEnd;
    ff::av_dict_copy(&chapter->metadata, AFrom->metadata, 0);
    AContext->chapters[AContext->nb_chapters++] = chapter.release(); // the muxer context frees it
    return true;
}

// Puts a copy of ASize bytes of AData on AStream as its side data of AType (one of a type: a copy replaces
// what the stream held); false when out of memory.
bool PutStreamSideData(AVStream* AStream, AVPacketSideDataType AType, const uint8_t* AData, size_t ASize)
{
    uint8_t* copy = ff::av_stream_new_side_data(AStream, AType, ASize);
    if (!copy)
        return false;
    std::memcpy(copy, AData, ASize);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Set-up, first half: tables, mapping, stream preparation

void TCustomFFmpeg::BuildInputTables(TTranscodeState& S)
{
    int count = 0;
    S.files.resize(Fnb_input_files);
    for (int i = 0; i < Fnb_input_files; ++i) {
        S.files[i].ist_index = count;
        S.files[i].nb_streams = int(Finput_files[i].ic->nb_streams);
        count += S.files[i].nb_streams;
    }
    for (int i = 0; i < Fnb_input_files; ++i) {
        AVFormatContext* ic = Finput_files[i].ic.get();
        for (unsigned k = 0; k < ic->nb_streams; ++k) {
            auto ist = std::make_unique<TAVInputStream>();
            ist->st = ic->streams[k];
            ist->file_index = i;
            ist->index = int(k);
            ist->discard = 1;
            if (FOptions.Frate_emu)
                ist->start = ff::av_gettime();
            if (ist->st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
                ist->picture_rate = PictureRate(ic, ist->st);
                ist->turn = StreamTurn(ist->st);
            }
            TakeOrderTiming(ist.get());
            ist->frame.reset(ff::av_frame_alloc());
            if (!ist->frame)
                Raise(Format("Could not allocate the decoded frame of input stream #%d.%d", i, int(k)));
            S.ist_table.push_back(std::move(ist));
        }
    }
}

void TCustomFFmpeg::TakeOrderTiming(TAVInputStream* AIst)
{
    // A video stream whose ticks last hours (a damaged AVI time scale, a Matroska timecode scale), or whose
    // stamps set its pictures far further apart than its length allows (a damaged MP4 track time scale), has
    // stamps that would set its pictures hours or years apart: each would be repeated for that long, or the
    // output would last years. Its pictures are timed by their order instead, at the rate its length gives
    // where that is a rate of moving pictures, else at the default rate, as if the file said nothing of
    // their times.
    const std::vector<TInputStreamSummary>& summaries = Finput_files[AIst->file_index].summary->Streams;
    if (size_t(AIst->index) >= summaries.size() || summaries[size_t(AIst->index)].Lack != TStreamLack::TimeBase)
        return;
    // Sound whose time scale alone is damaged is timed by its samples, as sound without stamps is.
    AIst->order_timed = true;
    if (AIst->st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
        return;
    // The rate its codec declares, else the one its length gives, where that is a rate of moving pictures.
    // An H.263 stream's codec tells its picture clock (29.97 ticks a second, which its pictures may skip),
    // not their rate: the length's rate goes first there.
    const auto moving = [](double ARate) { return ARate >= 1 && ARate <= MaxOrderedRate; };
    const TInputStreamSummary& summary = summaries[size_t(AIst->index)];
    const AVCodecID id = AIst->st->codecpar->codec_id;
    const bool clock = id == AV_CODEC_ID_H263 || id == AV_CODEC_ID_H263P || id == AV_CODEC_ID_H263I;
    if (clock && summary.DeclaredRate.num > 0 && moving(av_q2d(summary.DeclaredRate)))
        AIst->picture_rate = summary.DeclaredRate;
    else if (moving(summary.CodecRate))
        AIst->picture_rate = ff::av_d2q(summary.CodecRate, 100000);
    else if (summary.DeclaredRate.num > 0 && moving(av_q2d(summary.DeclaredRate)))
        AIst->picture_rate = summary.DeclaredRate;
    else
        AIst->picture_rate = AVRational{DefaultPictureRate, 1};
}

void TCustomFFmpeg::DumpOutput(int AIndex)
{
    AVFormatContext* oc = Foutput_files[AIndex]->oc.get();
    ff::av_dump_format(oc, AIndex, oc->url, 1);
}

void TCustomFFmpeg::BuildOutputTables(TTranscodeState& S)
{
    int total = 0;
    for (int i = 0; i < int(Foutput_files.size()); ++i) {
        int n = int(Foutput_files[i]->streams.size());
        if (n == 0) {
            DumpOutput(i);
            Raise(Format("Output file #%d does not contain any stream", i));
        }
        total += n;
    }
    S.first_file_streams = int(Foutput_files[0]->streams.size());
    if (!FOptions.Fstream_maps.empty() && int(FOptions.Fstream_maps.size()) != total)
        Raise("Number of stream maps must match number of output streams");
    for (const TAVStreamMap& m : FOptions.Fstream_maps) {
        if (m.file_index < 0 || m.file_index >= Fnb_input_files || m.stream_index < 0 ||
            m.stream_index >= S.files[m.file_index].nb_streams)
            Raise(Format("Could not find input stream #%d.%d", m.file_index, m.stream_index));
        if (m.sync_file_index < 0 || m.sync_file_index >= Fnb_input_files || m.sync_stream_index < 0 ||
            m.sync_stream_index >= S.files[m.sync_file_index].nb_streams)
            Raise(Format("Could not find sync stream #%d.%d", m.sync_file_index, m.sync_stream_index));
    }
    for (int i = 0; i < int(Foutput_files.size()); ++i) {
        TOutputFile* file = Foutput_files[i].get();
        for (int k = 0; k < int(file->streams.size()); ++k) {
            auto ost = std::make_unique<TAVOutputStream>();
            ost->file_index = i;
            ost->index = k;
            ost->file = file;
            ost->setup = &file->streams[k];
            ost->st = ost->setup->st;
            ost->enc = ost->setup->enc.get();
            S.ost_table.push_back(std::move(ost));
        }
    }
    // A joined output: every segment encodes and writes through the first segment's records.
    if (FJoinMode)
        for (int n = S.first_file_streams; n < S.nb_ostreams(); ++n)
            S.ost_table[n]->primary = S.ost_table[n % S.first_file_streams].get();
    AssignOutputStreams(S);
    SetUpOutputStreams(S);
    // The input streams no output takes are not read at all, as the ffmpeg tool discards them: the demuxer
    // skips their packets unparsed, so damage in them neither cuts the streams converted nor costs reading.
    for (auto& ist : S.ist_table)
        if (ist->discard)
            ist->st->discard = AVDISCARD_ALL;
}

void TCustomFFmpeg::AssignOutputStreams(TTranscodeState& S)
{
    for (int n = 0; n < S.nb_ostreams(); ++n) {
        TAVOutputStream* ost = S.ost_table[n].get();
        if (!FOptions.Fstream_maps.empty()) {
            const TAVStreamMap& m = FOptions.Fstream_maps[n];
            ost->source_index = S.files[m.file_index].ist_index + m.stream_index;
            TAVInputStream* ist = S.ist_table[ost->source_index].get();
            if (ist->st->codecpar->codec_type != ost->enc->codec_type) {
                DumpOutput(ost->file_index);
                Raise(Format("Codec type mismatch for mapping #%d.%d (%s) -> #%d.%d (%s)", m.file_index,
                    m.stream_index, MediaTypeName(ist->st->codecpar->codec_type), ost->file_index, ost->index,
                    MediaTypeName(ost->enc->codec_type)));
            }
        } else {
            FindSourceStream(S, ost);
        }
        S.ist_table[ost->source_index]->discard = 0;
        if (!FOptions.Fstream_maps.empty()) {
            const TAVStreamMap& m = FOptions.Fstream_maps[n];
            ost->sync_ist = S.ist_table[S.files[m.sync_file_index].ist_index + m.sync_stream_index].get();
        } else {
            ost->sync_ist = S.ist_table[ost->source_index].get();
        }
        ost->show_fps = 1;
    }
}

void TCustomFFmpeg::FindSourceStream(TTranscodeState& S, TAVOutputStream* AOst)
{
    const AVMediaType type = AOst->enc->codec_type;
    const bool copy = AOst->setup->stream_copy;
    int found = -1;
    int firstCandidate = -1;
    // A stream that cannot be converted (by what its examination found) is taken only where none can: the
    // conversion then fails with the reason.
    int unconvertible = -1;
    const TAVInputStream* passedOver = nullptr;
    for (int j = 0; j < S.nb_istreams(); ++j) {
        TAVInputStream* ist = S.ist_table[j].get();
        AVFormatContext* ic = Finput_files[ist->file_index].ic.get();
        if (!ist->discard || ist->st->discard == AVDISCARD_ALL || ist->st->codecpar->codec_type != type)
            continue;
        if (FJoinMode && ist->file_index != AOst->file_index)
            continue;
        if (FOptions.Fopt_programid) {
            bool inProgram = false;
            for (unsigned p = 0; p < ic->nb_programs && !inProgram; ++p) {
                AVProgram* prog = ic->programs[p];
                if (prog->id != FOptions.Fopt_programid)
                    continue;
                for (unsigned k = 0; k < prog->nb_stream_indexes; ++k)
                    if (int(prog->stream_index[k]) == ist->index)
                        inProgram = true;
            }
            if (!inProgram)
                continue;
        }
        // The libraries' own choice of the file's best stream of that type wins.
        const bool libraryChoice = ff::av_find_best_stream(ic, type, -1, -1, nullptr, 0) == ist->index;
        const std::vector<TInputStreamSummary>& summaries = Finput_files[ist->file_index].summary->Streams;
        if (size_t(ist->index) < summaries.size() && !Convertible(summaries[size_t(ist->index)], copy)) {
            if (unconvertible < 0 || libraryChoice)
                unconvertible = j;
            if (libraryChoice)
                passedOver = ist;
            continue;
        }
        if (firstCandidate < 0)
            firstCandidate = j;
        if (libraryChoice) {
            found = j;
            break;
        }
    }
    if (found < 0)
        found = firstCandidate;
    if (found >= 0 && passedOver) {
        const TInputSummary& summary = *Finput_files[passedOver->file_index].summary;
        Log(llWarning, Format("Input stream #%d.%d (%s) passed over: %s", passedOver->file_index, passedOver->index,
                              MediaTypeName(type), LackText(summary.Streams[size_t(passedOver->index)])));
    }
    if (found < 0 && unconvertible >= 0) {
        // A stream of a damaged sample rate would be decoded into hours of samples: the conversion fails with
        // what is damaged.
        const TAVInputStream* ist = S.ist_table[unconvertible].get();
        const std::vector<TInputStreamSummary>& summaries = Finput_files[ist->file_index].summary->Streams;
        const TInputStreamSummary summary =
            size_t(ist->index) < summaries.size() ? summaries[size_t(ist->index)] : TInputStreamSummary{};
        if (summary.Lack == TStreamLack::SampleRate)
            Raise(Format("Input stream #%d.%d (%s) cannot be converted: %s", ist->file_index, ist->index,
                         MediaTypeName(type), LackText(summary)));
        found = unconvertible;
    }
    if (found < 0 && !FOptions.Fopt_programid && !FJoinMode) {
        for (int j = 0; j < S.nb_istreams(); ++j) {
            TAVInputStream* ist = S.ist_table[j].get();
            if (ist->st->codecpar->codec_type == type && ist->st->discard != AVDISCARD_ALL)
                found = j;
        }
    }
    if (found < 0) {
        DumpOutput(AOst->file_index);
        Raise(Format("Could not find input stream matching output stream #%d.%d (%s)", AOst->file_index, AOst->index,
            MediaTypeName(type)));
    }
    AOst->source_index = found;
}

void TCustomFFmpeg::SetUpOutputStreams(TTranscodeState& S)
{
    for (int n = 0; n < S.nb_ostreams(); ++n) {
        TAVOutputStream* ost = S.ost_table[n].get();
        TAVInputStream* ist = S.ist_table[ost->source_index].get();
        // In join mode the later segments share the first segment's streams: they are set up once.
        if (FJoinMode && n >= S.first_file_streams) {
            ost->encoding_needed = S.ost_table[n % S.first_file_streams]->encoding_needed;
            ist->decoding_needed |= ost->encoding_needed;
            continue;
        }
        AVDictionaryEntry* tag = nullptr;
        while ((tag = ff::av_dict_get(ist->st->metadata, "", tag, AV_DICT_IGNORE_SUFFIX)))
            ff::av_dict_set(&ost->st->metadata, tag->key, tag->value, AV_DICT_DONT_OVERWRITE);
        // A cover picture (an attached picture of an audio file) goes into every container as an ordinary
        // one-picture video stream: the flag would make MP4 and 3GP take it for their cover, which they hold
        // only in JPEG, PNG or BMP, and refuse the header.
        ost->st->disposition = ist->st->disposition & ~AV_DISPOSITION_ATTACHED_PIC;
        ost->enc->bits_per_raw_sample = ist->st->codecpar->bits_per_raw_sample;
        ost->enc->chroma_sample_location = ist->st->codecpar->chroma_location;
        if (ost->setup->stream_copy)
            SetUpStreamCopy(ost, ist);
        else
            SetUpEncoding(S, n, ost, ist);
    }
}

void TCustomFFmpeg::CorrectInputStartTimes(TTranscodeState& S)
{
    // The start of a file is the earliest stamp of any of its streams. In a format whose stamps may jump
    // (MPEG-PS, MPEG-TS), foreign bytes after the clip may hold what the demuxer takes for streams of their
    // own, stamped anywhere: the output would begin with a gap as long, filled with the first picture. As
    // the ffmpeg tool does, such an input starts where the streams that are converted start.
    for (int i = 0; i < Fnb_input_files; ++i) {
        const AVFormatContext* ic = Finput_files[i].ic.get();
        TAVInputFile& file = S.files[i];
        file.start_time = ic->start_time == AV_NOPTS_VALUE ? NO_TIME : ic->start_time;
        if (file.start_time == NO_TIME && !FOptions.Fcopy_ts && !Finput_files[i].start_seek)
            StartAtEarliestStream(S, i);
        if (file.start_time == NO_TIME || !(ic->iformat->flags & AVFMT_TS_DISCONT) || FOptions.Fcopy_ts ||
            Finput_files[i].start_seek)
            continue;
        const int64_t start = EarliestStreamStart(S, i);
        if (start == NO_TIME || start <= file.start_time)
            continue;
        Log(llVerbose, Format("Input #%d starts %0.3f s after its earliest stream, where the streams it converts "
                              "start",
                           i, double(start - file.start_time) / 1000000.0));
        Finput_files_ts_offset[i] -= start - file.start_time;
        file.start_time = start;
    }
}

void TCustomFFmpeg::SetUpStreamCopy(TAVOutputStream* AOst, TAVInputStream* AIst)
{
    const AVCodecParameters* ipar = AIst->st->codecpar;
    AVCodecParameters* par = AOst->st->codecpar;
    if (int64_t(ipar->extradata_size) + AV_INPUT_BUFFER_PADDING_SIZE > INT32_MAX)
        Raise("icodec.extradata_size is invalid (too large)");
    switch (ipar->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
        if (FOptions.Faudio_volume != 256)
            Raise("-acodec copy and -vol are incompatible (frames are not decoded)");
        break;
    case AVMEDIA_TYPE_VIDEO:
        if (OnCustomHook.Assigned())
            Raise("-vcodec copy and CustomHook are incompatible (frames are not decoded)");
        if (FOptions.Fusing_vhook)
            Raise("-vcodec copy and -vhook are incompatible (frames are not decoded)");
        if (PostHooks() != 0)
            Raise("-vcodec copy and PostHooks are incompatible (frames are not decoded)");
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        break;
    default:
        Raise("invalid codec_type of output stream");
    }
    const uint32_t wantedTag = AOst->enc->codec_tag;
    if (const int r = ff::avcodec_parameters_copy(par, ipar); r < 0)
        Raise(Format("Could not copy the codec parameters of input stream #%d.%d to output stream #%d.%d: %s",
                     AIst->file_index, AIst->index, AOst->file_index, AOst->index, ErrorText(r)));
    // The input's tag is kept only where the muxer's tag table agrees with it (or has none).
    const AVOutputFormat* ofmt = AOst->file->oc->oformat;
    if (wantedTag) {
        par->codec_tag = wantedTag;
    } else if (ofmt->codec_tag && ff::av_codec_get_id(ofmt->codec_tag, ipar->codec_tag) != ipar->codec_id &&
               ff::av_codec_get_tag(ofmt->codec_tag, ipar->codec_id) != 0) {
        par->codec_tag = 0;
    } else if (ofmt->codec_tag && ff::av_codec_get_id(ofmt->codec_tag, ipar->codec_tag) != ipar->codec_id) {
        par->codec_tag = 0;
    }
    AVRational ctb = ff::av_stream_get_codec_timebase(AIst->st);
    AVRational stb = AIst->st->time_base;
    AOst->st->time_base = (ctb.num && av_q2d(ctb) > av_q2d(stb) && av_q2d(stb) < 0.001) ? ctb : stb;
    if (ipar->codec_type == AVMEDIA_TYPE_AUDIO) {
        if ((par->block_align == 1 && par->codec_id == AV_CODEC_ID_MP3) || par->codec_id == AV_CODEC_ID_AC3)
            par->block_align = 0;
    } else if (ipar->codec_type == AVMEDIA_TYPE_VIDEO) {
        if (!ipar->sample_aspect_ratio.num && AIst->st->sample_aspect_ratio.num)
            par->sample_aspect_ratio = AIst->st->sample_aspect_ratio;
        AOst->st->sample_aspect_ratio = par->sample_aspect_ratio;
        // The pictures are copied as they are stored: they keep the display matrix that turns them.
        size_t size = 0;
        const uint8_t* matrix = ff::av_stream_get_side_data(AIst->st, AV_PKT_DATA_DISPLAYMATRIX, &size);
        if (matrix && !PutStreamSideData(AOst->st, AV_PKT_DATA_DISPLAYMATRIX, matrix, size))
            Raise(Format("Could not copy the display matrix of input stream #%d.%d to output stream #%d.%d",
                         AIst->file_index, AIst->index, AOst->file_index, AOst->index));
    }
    AOst->st->avg_frame_rate = AIst->st->avg_frame_rate;
    AOst->st->r_frame_rate = AIst->st->r_frame_rate;
}

void TCustomFFmpeg::SetUpEncoding(TTranscodeState& S, int AIndex, TAVOutputStream* AOst, TAVInputStream* AIst)
{
    AVCodecContext* enc = AOst->enc;
    const AVCodecParameters* ipar = AIst->st->codecpar;
    const int T = FOptions.Fframe_topBand, B = FOptions.Fframe_bottomBand, L = FOptions.Fframe_leftBand,
              R = FOptions.Fframe_rightBand;
    // An MPEG stream's examined size may come from a damaged header its decoder refused: before an output
    // takes it, the stream's first decoded picture tells the size its pictures have.
    if (enc->codec_type == AVMEDIA_TYPE_VIDEO && AOst->setup->size_from_input &&
        PictureSizeInDoubt(S.ist_table[ParametersSource(S, AIndex, AOst)]->st->codecpar))
        RetakeSourcePictureSize(S, AIndex, AOst);
    if (enc->codec_type == AVMEDIA_TYPE_AUDIO || enc->codec_type == AVMEDIA_TYPE_VIDEO)
        TakeInputParameters(S, AIndex, AOst);
    switch (enc->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
        AOst->audio_resample = (ipar->sample_rate != enc->sample_rate || FOptions.Faudio_sync_method > 1) ? 1 : 0;
        break;
    case AVMEDIA_TYPE_VIDEO: {
        if (AOst->setup->rate_from_input)
            TakeInputFrameRate(S, AIndex, AOst);
        // The input's picture as it shows, turned by its display matrix: the bands cut it, and without a
        // size of its own the output takes its (cropped) size.
        const int inW = AIst->ShownWidth(), inH = AIst->ShownHeight();
        if (enc->width <= 0 || enc->height <= 0) {
            enc->width = inW - (L + R);
            enc->height = inH - (T + B);
        }
        if (enc->pix_fmt == AV_PIX_FMT_NONE)
            Raise("Video pixel format is unknown, stream cannot be encoded");
        AOst->video_crop = (T + B + L + R) != 0;
        AOst->video_resample =
            (inW - (L + R) != enc->width || inH - (T + B) != enc->height || ipar->format != enc->pix_fmt) ? 1 : 0;
        if (AOst->video_crop) {
            AOst->topBand = AOst->original_topBand = T;
            AOst->bottomBand = AOst->original_bottomBand = B;
            AOst->leftBand = AOst->original_leftBand = L;
            AOst->rightBand = AOst->original_rightBand = R;
        }
        // An input whose picture size is still unknown gets its scaler with its first picture.
        const bool sized = inW - (L + R) > 0 && inH - (T + B) > 0;
        if (AOst->video_resample && !FOptions.FEnableFilter && sized) {
            if (!AllocEncoderPicture(AOst))
                Raise(ScaledPictureError(AOst));
            FOptions.Fsws_flags = ScalerFlags(FLibOptions, FOptions.Fsws_flags);
            AOst->img_resample_ctx.reset(ff::sws_getContext(inW - (L + R), inH - (T + B), AVPixelFormat(ipar->format),
                enc->width, enc->height, enc->pix_fmt, int(FOptions.Fsws_flags), nullptr, nullptr, nullptr));
            if (!AOst->img_resample_ctx)
                Raise(ScalerError(AOst));
            AOst->original_height = inH;
            AOst->original_width = inW;
            enc->bits_per_raw_sample = 0;
        }
        AOst->resample_height = inH - (T + B);
        AOst->resample_width = inW - (L + R);
        AOst->resample_pix_fmt = ipar->format;
        AOst->enc_frame.reset(ff::av_frame_alloc());
        FLastErrMsg.clear();
        if (FOptions.FEnableFilter && BuildFilterGraph(AIst, AOst) != 0) {
            FLastErrMsg = FLastErrMsg.empty() ? "Error opening filters!" : "Error opening filters: " + FLastErrMsg;
            Raise(FLastErrMsg);
        }
        break;
    }
    case AVMEDIA_TYPE_SUBTITLE:
        break;
    default:
        Raise("invalid codec_type of output stream");
    }
    AOst->encoding_needed = 1;
    AIst->decoding_needed = 1;
    if (enc->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2))
        OpenPassLogFile(AIndex, AOst);
    (void)S;
}

AVRational TCustomFFmpeg::EncoderFrameRate(AVRational ARate, const AVCodec* ACodec, AVCodecID AId) const
{
    AVRational rate = ARate;
    if (ACodec && ACodec->supported_framerates && !FOptions.Fforce_fps)
        rate = ACodec->supported_framerates[ff::av_find_nearest_q_idx(rate, ACodec->supported_framerates)];
    // MPEG-4 part 2 writes the time base in 16 bits: a finer rate is brought to the nearest it can write
    // (its encoder refuses the rest).
    if (AId == AV_CODEC_ID_MPEG4)
        ff::av_reduce(&rate.num, &rate.den, rate.num, rate.den, 65535);
    return rate;
}

void TCustomFFmpeg::TakeInputFrameRate(TTranscodeState& S, int AIndex, TAVOutputStream* AOst)
{
    // The rate of the input stream that feeds the output, not that of the input's last video stream: a
    // damaged tail may add streams whose "rate" is their time base, and 90,000 pictures a second came out
    // of a 25 fps stream. A joined output keeps every picture of every part: it takes the highest rate among
    // the parts' streams (a part at a lower rate has its pictures repeated, none dropped).
    AVRational rate{0, 1};
    const int step = FJoinMode ? S.first_file_streams : S.nb_ostreams();
    for (int n = AIndex; n < S.nb_ostreams(); n += step) {
        const AVRational r = S.ist_table[S.ost_table[n]->source_index]->picture_rate;
        if (r.num > 0 && (rate.num <= 0 || av_cmp_q(r, rate) > 0))
            rate = r;
        if (!FJoinMode)
            break;
    }
    if (rate.num <= 0) {
        rate = AVRational{DefaultPictureRate, 1};
        Log(llWarning, Format("No information about the input framerate is available. Falling back to a default "
                              "value of %dfps for output stream #%d.%d. Use the -r option if you want a different "
                              "framerate.",
                           DefaultPictureRate, AOst->file_index, AOst->index));
    }
    AVCodecContext* enc = AOst->enc;
    const AVCodec* codec = AOst->setup->codec ? AOst->setup->codec : ff::avcodec_find_encoder(enc->codec_id);
    rate = EncoderFrameRate(rate, codec, enc->codec_id);
    enc->time_base = AVRational{rate.den, rate.num};
    enc->framerate = rate;
}

int TCustomFFmpeg::ParametersSource(TTranscodeState& S, int AIndex, const TAVOutputStream* AOst)
{
    // A joined output's parts are read one after another: as the options had it, its last part tells.
    int source = AOst->source_index;
    if (FJoinMode)
        for (int n = AIndex; n < S.nb_ostreams(); n += S.first_file_streams)
            source = S.ost_table[n]->source_index;
    return source;
}

bool TCustomFFmpeg::RetakeSourcePictureSize(TTranscodeState& S, int AIndex, const TAVOutputStream* AOst)
{
    const TAVInputStream* ist = S.ist_table[ParametersSource(S, AIndex, AOst)].get();
    const TInputFile& in = Finput_files[ist->file_index];
    return in.ic && TakeFirstPictureSize(in.ic.get(), in.file_name, unsigned(ist->index), this);
}

void TCustomFFmpeg::TakeInputParameters(TTranscodeState& S, int AIndex, TAVOutputStream* AOst)
{
    const TAVInputStream* ist = S.ist_table[ParametersSource(S, AIndex, AOst)].get();
    const AVStream* st = ist->st;
    const AVCodecParameters* par = st->codecpar;
    TOutputStreamSetup& setup = *AOst->setup;
    AVCodecContext* enc = AOst->enc;
    const AVCodec* codec = setup.codec ? setup.codec : ff::avcodec_find_encoder(enc->codec_id);
    if (enc->codec_type == AVMEDIA_TYPE_VIDEO) {
        if (setup.pix_fmt_from_input) {
            enc->pix_fmt = par->format < 0 ? AV_PIX_FMT_YUV420P : AVPixelFormat(par->format);
            ChoosePixelFormat(enc, codec);
        }
        // The picture as it shows, turned by its display matrix.
        const int shownW = ist->ShownWidth(), shownH = ist->ShownHeight();
        if (setup.size_from_input) {
            // The stream's size less the crop bands; the encoder's steps come from its pixel format.
            const int W = shownW - (FOptions.Fframe_leftBand + FOptions.Fframe_rightBand);
            const int H = shownH - (FOptions.Fframe_topBand + FOptions.Fframe_bottomBand);
            if (shownW > 0 && shownH > 0 && W > 0 && H > 0) {
                enc->width = W;
                enc->height = H;
            }
            if (codec)
                FitSizeToEncoder(enc, codec);
        }
        if (setup.aspect_from_input && shownW > 0 && shownH > 0)
            setup.aspect = DisplayAspect(setup.aspect, shownW, shownH, ist->turn.ShownAspect(st->sample_aspect_ratio),
                                         ist->turn.ShownAspect(par->sample_aspect_ratio));
        enc->sample_aspect_ratio = FrameAspect(setup.aspect, enc->width, enc->height);
        AOst->st->sample_aspect_ratio = enc->sample_aspect_ratio;
        return;
    }
    if (setup.sample_rate_from_input) {
        if (par->sample_rate > 0)
            enc->sample_rate = par->sample_rate;
        ChooseSampleRate(enc, codec);
        enc->time_base = AVRational{1, std::max(enc->sample_rate, 1)};
    }
    if (setup.channels_from_input) {
        const int told = par->ch_layout.nb_channels;
        int channels = told > 0 ? told : enc->ch_layout.nb_channels;
        if (setup.mono_to_stereo && channels == 1)
            channels = 2;
        if (told > 0 || channels != enc->ch_layout.nb_channels) {
            AVChannelLayout layout{};
            if (par->ch_layout.order == AV_CHANNEL_ORDER_NATIVE && par->ch_layout.nb_channels == channels)
                ff::av_channel_layout_copy(&layout, &par->ch_layout);
            else
                ff::av_channel_layout_default(&layout, channels);
            ff::av_channel_layout_uninit(&enc->ch_layout);
            enc->ch_layout = layout;
        }
        ChooseChannelLayout(enc, codec);
    }
    if (setup.sample_fmt_from_input) {
        if (par->format >= 0)
            enc->sample_fmt = AVSampleFormat(par->format);
        ChooseSampleFormat(enc, codec);
    }
}

void TCustomFFmpeg::OpenPassLogFile(int AIndex, TAVOutputStream* AOst)
{
    AVCodecContext* enc = AOst->enc;
    std::string name = Format("%s-%d.log",
                              FOptions.Fpass_logfilename_prefix.empty() ? std::string("ffmpeg2pass")
                                                                        : FOptions.Fpass_logfilename_prefix,
                              AIndex);
    if (name.size() >= 1024)
        name.resize(1023);
    const AVCodec* codec = AOst->setup->codec ? AOst->setup->codec : ff::avcodec_find_encoder(enc->codec_id);
    const bool x264 = codec && std::strcmp(codec->name, "libx264") == 0;
    if (enc->flags & AV_CODEC_FLAG_PASS1) {
        if (x264) {
            // libx264 writes its own statistics (and the macroblock-tree file beside them).
            ff::av_dict_set(&AOst->setup->codec_opts, "stats", name.c_str(), 0);
            return;
        }
        AOst->logfile.reset(std::fopen(name.c_str(), "wb"));
        if (!AOst->logfile)
            Raise(Format("Cannot write log file %s for pass-1 encoding", name));
        return;
    }
    std::string buf;
    int size = 0;
    int r = ReadWholeFile(name, buf, size);
    if (r == -12)
        Raise(Format("Could not allocate file buffer: Error reading log file \"%s\" for pass-2 encoding", name));
    if (r != 0)
        Raise(Format("Cannot read file: Error reading log file \"%s\" for pass-2 encoding", name));
    if (x264) {
        ff::av_dict_set(&AOst->setup->codec_opts, "stats", name.c_str(), 0);
        return;
    }
    ff::av_freep(&enc->stats_in);
    enc->stats_in = static_cast<char*>(ff::av_malloc(buf.size() + 1));
    if (!enc->stats_in)
        Raise(Format("Could not allocate file buffer: Error reading log file \"%s\" for pass-2 encoding", name));
    std::memcpy(enc->stats_in, buf.c_str(), buf.size() + 1);
}

// ---------------------------------------------------------------------------------------------------------
// Set-up, second half: codecs, time stamps, metadata, chapters, headers

void TCustomFFmpeg::FailSetUp(TTranscodeState& S, const std::string& AMsg)
{
    DumpStreamMapping(S);
    Log(llError, AMsg);
    Raise(AMsg);
}

void TCustomFFmpeg::OpenEncoders(TTranscodeState& S)
{
    for (int n = 0; n < S.nb_ostreams(); ++n) {
        TAVOutputStream* ost = S.ost_table[n].get();
        if (FJoinMode && n >= S.first_file_streams)
            break;
        if (!ost->encoding_needed)
            continue;
        AVCodecContext* enc = ost->enc;
        const AVCodec* codec = ost->setup->codec ? ost->setup->codec : ff::avcodec_find_encoder(enc->codec_id);
        const std::string type = MediaTypeName(enc->codec_type);
        if (!codec)
            FailSetUp(S, Format("Encoder (codec id %d) not found for output stream #%d.%d (%s)", int(enc->codec_id),
                             ost->file_index, ost->index, type));
        // A tag the muxer's table does not give to this codec is dropped: the muxer writes its own.
        const AVOutputFormat* ofmt = ost->file->oc->oformat;
        if (enc->codec_tag && ofmt->codec_tag && ff::av_codec_get_id(ofmt->codec_tag, enc->codec_tag) != enc->codec_id) {
            LogSubstitution(Format("Tag %s is not used with codec %s in format '%s'", TagText(enc->codec_tag),
                codec->name, ofmt->name));
            enc->codec_tag = 0;
        }
        // Text subtitles carry their styles in a header (ASS): the encoder writes the decoder's.
        const AVCodecContext* dec = S.ist_table[ost->source_index]->dec.get();
        if (enc->codec_type == AVMEDIA_TYPE_SUBTITLE && dec && dec->subtitle_header && dec->subtitle_header_size > 0 &&
            !enc->subtitle_header) {
            enc->subtitle_header = static_cast<uint8_t*>(ff::av_mallocz(size_t(dec->subtitle_header_size) + 1));
            if (!enc->subtitle_header)
                Raise(Format("Could not allocate the subtitle header of output stream #%d.%d", ost->file_index,
                             ost->index));
            std::memcpy(enc->subtitle_header, dec->subtitle_header, size_t(dec->subtitle_header_size));
            enc->subtitle_header_size = dec->subtitle_header_size;
        }
        enc->thread_count = FOptions.Fthread_count;
        auto open = [&] {
            TLockGuard lock(CodecLock());
            ost->codec_id = enc->codec_id;
            return ff::avcodec_open2(enc, codec, &ost->setup->codec_opts);
        };
        int r = open();
        // An encoder that refuses the picture size its input stream's examination read (a damaged header can
        // give a size the stream's pictures do not have) is set up again, once, from the size of the
        // stream's first decoded picture where that differs.
        if (r < 0 && enc->codec_type == AVMEDIA_TYPE_VIDEO && ost->setup->size_from_input &&
            RetakeSourcePictureSize(S, n, ost)) {
            // The refused opening left its coded size, which an opening takes before the size set.
            enc->coded_width = enc->coded_height = 0;
            SetUpEncoding(S, n, ost, S.ist_table[ost->source_index].get());
            r = open();
        }
        // An encoder set up without its input's parameters (none converts better) fails for that reason.
        if (r < 0 && !SourceLack(S, ost).empty())
            FailSetUp(S, SourceLack(S, ost));
        if (r < 0)
            FailSetUp(S, Format("Error while opening encoder for output stream #%d.%d (%s) - maybe incorrect "
                                "parameters such as bit_rate, rate, width or height. Please check error log "
                                "message to find out more detail information.",
                             ost->file_index, ost->index, type));
        AVDictionaryEntry* e = nullptr;
        while ((e = ff::av_dict_get(ost->setup->codec_opts, "", e, AV_DICT_IGNORE_SUFFIX)))
            Log(llVerbose, Format("Option %s not used by encoder %s", e->key, codec->name));
        if (const int p = ff::avcodec_parameters_from_context(ost->st->codecpar, enc); p < 0)
            Raise(Format("Could not copy the encoder's parameters to output stream #%d.%d: %s", ost->file_index,
                         ost->index, ErrorText(p)));
        // What the encoder tells of its whole stream goes on the stream, where the muxers read it: the rates
        // and buffer of its rate control (the MPEG program stream's muxer sets its mux rate and its buffers
        // by them; without them it takes the bit rate as the stream's peak and its packets come late).
        for (int i = 0; i < enc->nb_coded_side_data; ++i) {
            const AVPacketSideData& data = enc->coded_side_data[i];
            if (!PutStreamSideData(ost->st, data.type, data.data, data.size))
                Raise(Format("Could not copy the encoder's side data to output stream #%d.%d", ost->file_index,
                             ost->index));
        }
        ost->st->time_base = enc->time_base;
        if (enc->codec_type == AVMEDIA_TYPE_VIDEO) {
            ost->st->avg_frame_rate = enc->framerate;
        } else if (enc->codec_type == AVMEDIA_TYPE_AUDIO) {
            ost->fifo.reset(ff::av_audio_fifo_alloc(enc->sample_fmt, enc->ch_layout.nb_channels, 1024));
            if (!ost->fifo)
                Raise(Format("Could not allocate the audio FIFO of output stream #%d.%d", ost->file_index, ost->index));
        }
        FOptions.Fextra_size += enc->extradata_size;
    }
}

std::string TCustomFFmpeg::SourceLack(TTranscodeState& S, const TAVOutputStream* AOst)
{
    const TAVInputStream* ist = S.ist_table[AOst->source_index].get();
    const std::vector<TInputStreamSummary>& summaries = Finput_files[ist->file_index].summary->Streams;
    if (size_t(ist->index) >= summaries.size() || summaries[size_t(ist->index)].Lack == TStreamLack::None)
        return "";
    return Format("Input stream #%d.%d (%s) cannot be converted: %s", ist->file_index, ist->index,
                  MediaTypeName(ist->st->codecpar->codec_type), LackText(summaries[size_t(ist->index)]));
}

void TCustomFFmpeg::OpenDecoders(TTranscodeState& S)
{
    for (auto& p : S.ist_table) {
        TAVInputStream* ist = p.get();
        if (!ist->decoding_needed)
            continue;
        TInputFile& in = Finput_files[ist->file_index];
        const AVCodecParameters* par = ist->st->codecpar;
        const AVCodec* codec = in.codecs[ist->index] ? in.codecs[ist->index] : ff::avcodec_find_decoder(par->codec_id);
        const std::string type = MediaTypeName(par->codec_type);
        if (!codec)
            FailSetUp(S, Format("Decoder (codec id %d) not found for input stream #%d.%d (%s)", int(par->codec_id),
                             ist->file_index, ist->index, type));
        ist->dec.reset(ff::avcodec_alloc_context3(codec));
        if (!ist->dec || ff::avcodec_parameters_to_context(ist->dec.get(), par) < 0)
            FailSetUp(S, Format("Error while opening decoder for input stream #%d.%d (%s)", ist->file_index,
                             ist->index, type));
        ist->dec->pkt_timebase = ist->st->time_base;
        ist->dec->thread_count = FOptions.Fthread_count;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            const AVRational average = PlausibleRate(ist->st->avg_frame_rate);
            ist->dec->framerate = average.num ? average : PlausibleRate(ist->st->r_frame_rate);
            if (ist->turn.Turned())
                Log(llInfo, Format("Input stream #%d.%d (Video) %s by its display matrix", ist->file_index,
                                   ist->index, TurnText(ist->turn)));
            if (ist->order_timed) {
                ist->dec->framerate = ist->picture_rate;
                Log(llWarning, Format("Input stream #%d.%d (Video) timed by the order of its pictures, %g a second: "
                                      "%s",
                                      ist->file_index, ist->index, av_q2d(ist->picture_rate),
                                      LackText(in.summary->Streams[size_t(ist->index)])));
            }
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && ist->order_timed) {
            Log(llWarning, Format("Input stream #%d.%d (Audio) timed by its samples: %s", ist->file_index, ist->index,
                                  LackText(in.summary->Streams[size_t(ist->index)])));
        }
        AVDictionary* opts = nullptr;
        ff::av_dict_copy(&opts, in.codec_opts[ist->index], 0);
        int r;
        {
            TLockGuard lock(CodecLock());
            r = ff::avcodec_open2(ist->dec.get(), codec, &opts);
        }
        ff::av_dict_free(&opts);
        if (r < 0)
            FailSetUp(S, Format("Error while opening decoder for input stream #%d.%d (%s)", ist->file_index,
                             ist->index, type));
    }
}

void TCustomFFmpeg::InitBitstreamFilters(TTranscodeState& S)
{
    for (int n = 0; n < S.nb_ostreams(); ++n) {
        TAVOutputStream* ost = S.ost_table[n].get();
        if (FJoinMode && n >= S.first_file_streams) {
            // The joined segments write through the first segment's chains.
            continue;
        }
        for (const std::string& name : ost->setup->bitstream_filters) {
            const AVBitStreamFilter* filter = ff::av_bsf_get_by_name(name.c_str());
            AVBSFContext* bsf = nullptr;
            if (!filter || ff::av_bsf_alloc(filter, &bsf) < 0)
                Raise("Unknown bitstream filter " + name);
            TBsfPtr owned(bsf);
            const AVCodecParameters* from = ost->bsfs.empty() ? ost->st->codecpar : ost->bsfs.back()->par_out;
            ff::avcodec_parameters_copy(bsf->par_in, from);
            bsf->time_base_in = ost->st->time_base;
            int r = ff::av_bsf_init(bsf);
            ost->bsfs.push_back(std::move(owned));
            if (r < 0)
                Raise(LibErrorText(Format("%s failed for stream %d, codec %s", name, ost->index,
                                       ff::avcodec_get_name(ost->st->codecpar->codec_id)),
                    r));
        }
        if (!ost->bsfs.empty())
            ff::avcodec_parameters_copy(ost->st->codecpar, ost->bsfs.back()->par_out);
    }
}

void TCustomFFmpeg::InitInputPts(TTranscodeState& S)
{
    for (auto& p : S.ist_table) {
        TAVInputStream* ist = p.get();
        // The pictures a decoder holds back start the clock that many pictures before 0. (Pictures timed by
        // their order start at 0: the first one the decoder gives is the first shown.)
        const AVRational r = ist->order_timed ? AVRational{0, 1} : PlausibleRate(ist->st->avg_frame_rate);
        if (r.num) {
            int h = ist->st->codecpar->video_delay;
            ist->pts = -std::llrint(double(h * 1000000) / (double(r.num) / r.den));
        } else {
            ist->pts = 0;
        }
        ist->next_pts = NO_TIME;
        ist->is_start = 1;
    }
}

void TCustomFFmpeg::MapMetadata(TTranscodeState& S)
{
    for (const TAVMetaDataMap& m : FOptions.Fmeta_data_maps) {
        if (m.out_file < 0 || m.out_file >= int(Foutput_files.size()))
            FailSetUp(S, Format("Invalid output file index %d map_meta_data(%d,%d)", m.out_file, m.out_file, m.in_file));
        if (m.in_file < 0 || m.in_file >= Fnb_input_files)
            FailSetUp(S, Format("Invalid input file index %d map_meta_data(%d,%d)", m.in_file, m.out_file, m.in_file));
        AVFormatContext* oc = Foutput_files[m.out_file]->oc.get();
        AVDictionaryEntry* tag = nullptr;
        while ((tag = ff::av_dict_get(Finput_files[m.in_file].ic->metadata, "", tag, AV_DICT_IGNORE_SUFFIX)))
            ff::av_dict_set(&oc->metadata, tag->key, tag->value, AV_DICT_DONT_OVERWRITE);
    }
}

void TCustomFFmpeg::CopyChapters(int AInput, int AOutput, int64_t AShift)
{
    AVFormatContext* is = Finput_files[AInput].ic.get();
    AVFormatContext* os = Foutput_files[AOutput]->oc.get();
    for (unsigned i = 0; i < is->nb_chapters; ++i) {
        const AVChapter* in = is->chapters[i];
        const int64_t ts_off = ff::av_rescale_q(FOptions.Fstart_time - Finput_files_ts_offset[AInput] - AShift,
                                                MicrosecondTimeBase, in->time_base);
        const int64_t rt = FOptions.Frecording_time == MAX_TIME
                               ? MAX_TIME
                               : ff::av_rescale_q(FOptions.Frecording_time, MicrosecondTimeBase, in->time_base);
        if (in->end < ts_off)
            continue;
        if (rt != MAX_TIME && in->start > rt + ts_off)
            break;
        if (!AppendChapter(os, in, std::max<int64_t>(0, in->start - ts_off), std::min(rt, in->end - ts_off)))
            Raise(Format("Could not allocate chapter %d of output file #%d", i, AOutput));
    }
}

void TCustomFFmpeg::CopyAllChapters(TTranscodeState&)
{
    if (FJoinMode) {
        // One output: each input's chapters once, moved behind the inputs before it.
        int64_t shift = 0;
        for (int i = 0; i < Fnb_input_files; ++i) {
            if (Finput_files[i].ic->nb_chapters)
                CopyChapters(i, 0, shift);
            if (Finput_files[i].ic->duration != AV_NOPTS_VALUE)
                shift += Finput_files[i].ic->duration;
        }
        return;
    }
    for (int i = 0; i < Fnb_input_files; ++i)
        if (Finput_files[i].ic->nb_chapters)
            for (int j = 0; j < int(Foutput_files.size()); ++j)
                CopyChapters(i, j, 0);
}

void TCustomFFmpeg::WriteHeaders(TTranscodeState& S)
{
    bool sdp = true;
    for (int i = 0; i < int(Foutput_files.size()); ++i) {
        TOutputFile& out = *Foutput_files[i];
        int r = out.io ? out.io->Truncate() : 0;
        ff::av_dict_free(&out.header_opts);
        if (r >= 0 && out.muxer_opts)
            r = std::min(ff::av_dict_copy(&out.header_opts, out.muxer_opts, 0), 0);
        if (r >= 0)
            r = ff::avformat_write_header(out.oc.get(), &out.muxer_opts);
        // The header goes out at once, though the packets after it are written in blocks (TFFFileIO): a
        // disk that has no room for it fails the task here.
        if (r >= 0 && out.oc->pb)
            ff::avio_flush(out.oc->pb);
        // The cause goes with the message: a header that meets a full disk (a task that starts after the
        // others filled it) fails for that reason, not for its codec parameters. The write's own error is
        // the more particular one where the muxer reports only that it failed.
        if (out.oc->pb && out.oc->pb->error < 0)
            r = out.oc->pb->error;
        if (r < 0)
            FailSetUp(S, Format("Could not write header for output file #%d (incorrect codec parameters ?): %s", i,
                                ErrorText(r)));
        out.header_written = true;
        AVDictionaryEntry* e = nullptr;
        while ((e = ff::av_dict_get(out.muxer_opts, "", e, AV_DICT_IGNORE_SUFFIX)))
            Log(llVerbose, Format("Option %s not used by muxer %s", e->key, out.oc->oformat->name));
        if (std::strcmp(out.oc->oformat->name, "rtp") != 0)
            sdp = false;
        if (FJoinMode)
            break;
    }
    if (sdp) {
        std::vector<AVFormatContext*> list;
        for (auto& f : Foutput_files)
            list.push_back(f->oc.get());
        char text[2048] = {0};
        ff::av_sdp_create(list.data(), int(list.size()), text, sizeof(text));
        Log(llInfo, "SDP:\r\n" + Trim(text));
    }
}

void TCustomFFmpeg::DumpStreamMapping(TTranscodeState& S)
{
    for (int i = 0; i < int(Foutput_files.size()); ++i) {
        DumpOutput(i);
        if (FJoinMode)
            break;
    }
    if (FOptions.Fverbose < 0)
        return;
    Log(llVerbose, "Stream mapping:");
    for (auto& p : S.ost_table) {
        TAVOutputStream* ost = p.get();
        TAVInputStream* ist = S.ist_table[ost->source_index].get();
        const std::string type = MediaTypeName(ost->enc->codec_type);
        Log(llVerbose, Format("  Stream #%d.%d -> #%d.%d (%s)", ist->file_index, ist->index,
                           FJoinMode ? 0 : ost->file_index, ost->index, type));
        if (ost->sync_ist != ist)
            Log(llVerbose, Format(" [sync #%d.%d (%s)]", ost->sync_ist->file_index, ost->sync_ist->index, type));
    }
}

// ---------------------------------------------------------------------------------------------------------
// The packet loop

int TCustomFFmpeg::MaxFrames(const TAVOutputStream* AOst) const
{
    const int type = AOst->st->codecpar->codec_type;
    return type >= 0 && type < int(FOptions.Fmax_frames.size()) ? FOptions.Fmax_frames[type] : INT32_MAX;
}

void TCustomFFmpeg::ClearNoPacket(TTranscodeState& S)
{
    std::fill(S.no_packet.begin(), S.no_packet.end(), false);
    S.no_packet_count = 0;
}

void TCustomFFmpeg::Transcode()
{
    FState = std::make_unique<TTranscodeState>();
    TTranscodeState& S = *FState;
    S.no_packet.assign(FMaxFiles, false);
    // The codecs and filters opened below share the cores with the other conversions running now.
    ChooseCodecThreads();
    SetUpTranscode(S);
    S.pkt.reset(ff::av_packet_alloc());
    if (!S.pkt)
        Raise("Could not allocate the packet the inputs are read into");
    RunPacketLoop(S);
    FinishTranscode(S);
}

void TCustomFFmpeg::SetUpTranscode(TTranscodeState& S)
{
    BuildInputTables(S);
    BuildOutputTables(S);
    CorrectInputStartTimes(S);
    // Decoders first: a subtitle encoder starts from its decoder's header.
    OpenDecoders(S);
    OpenEncoders(S);
    InitBitstreamFilters(S);
    InitInputPts(S);
    MapMetadata(S);
    CopyAllChapters(S);
    WriteHeaders(S);
    DumpStreamMapping(S);
}

void TCustomFFmpeg::RunPacketLoop(TTranscodeState& S)
{
    Ftimer_start = ff::av_gettime();
    FLastReportTime = 0;
    int64_t lastReport = Ftimer_start;
    int fileIndex = 0;
    ClearNoPacket(S);
    while (!FBroken) {
        FPauseGate.Wait(FBroken);
        if (FBroken)
            break;
        fileIndex = NextInputToRead(S, fileIndex);
        if (fileIndex < 0) {
            // Nothing to read: the end, or every input asked to be tried again.
            if (FJoinMode || S.no_packet_count == 0)
                break;
            ClearNoPacket(S);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (OutputSizeLimitReached())
            break;
        const TReadResult read = ReadNextPacket(S, fileIndex);
        if (read == rdStop)
            break;
        if (read == rdRetry || !FeedPacket(S, fileIndex))
            continue;
        const int64_t now = ff::av_gettime();
        if (now - lastReport > ReportInterval) {
            lastReport = now;
            ReportProgress(S, fileIndex, false);
        }
    }
}

int TCustomFFmpeg::NextInputToRead(TTranscodeState& S, int AFileIndex)
{
    // Join mode reads the inputs one after the other, until an output stream has all its frames.
    if (FJoinMode) {
        const int width = S.first_file_streams;
        for (int n = AFileIndex * width; n < (AFileIndex + 1) * width && n < S.nb_ostreams(); ++n) {
            TAVOutputStream* ost = S.ost_table[n]->primary;
            if (ost->frame_number >= MaxFrames(ost))
                return -1;
        }
        return AFileIndex;
    }
    // Otherwise the input feeding the output stream that is furthest behind (or, with input sync, the input
    // stream that is).
    int fileIndex = -1;
    double opts_min = 1e100, ipts_min = 1e100;
    for (auto& p : S.ost_table) {
        TAVOutputStream* ost = p.get();
        TAVInputStream* ist = S.ist_table[ost->source_index].get();
        if (ist->is_past_recording_time || S.no_packet[ist->file_index])
            continue;
        const double opts = double(ost->last_end_us) / 1000000.0;
        const double ipts = double(ist->pts);
        if (!S.files[ist->file_index].eof_reached) {
            if (ipts < ipts_min) {
                ipts_min = ipts;
                if (FOptions.Finput_sync)
                    fileIndex = ist->file_index;
            }
            if (opts < opts_min) {
                opts_min = opts;
                if (!FOptions.Finput_sync)
                    fileIndex = ist->file_index;
            }
        }
        if (ost->frame_number >= MaxFrames(ost))
            return -1;
    }
    return fileIndex;
}

bool TCustomFFmpeg::OutputSizeLimitReached()
{
    if (FOptions.Flimit_filesize == 0)
        return false;
    AVIOContext* pb = Foutput_files[0]->oc->pb;
    return pb && ff::avio_seek(pb, 0, SEEK_CUR) > FOptions.Flimit_filesize;
}

TCustomFFmpeg::TReadResult TCustomFFmpeg::ReadNextPacket(TTranscodeState& S, int& AFileIndex)
{
    AVFormatContext* ic = Finput_files[AFileIndex].ic.get();
    const int r = ff::av_read_frame(ic, S.pkt.get());
    if (r == AVERROR(EAGAIN)) {
        S.no_packet[AFileIndex] = true;
        ++S.no_packet_count;
        if (FJoinMode)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return rdRetry;
    }
    if (r >= 0) {
        if (Finput_files[AFileIndex].io)
            Finput_files[AFileIndex].io->MarkUseful();
        ClearNoPacket(S);
        // An end of the file met before more packets was a read past it (a chunk placed beyond the file's
        // end): told now that reading went on.
        TAVInputFile& file = S.files[AFileIndex];
        if (file.failed_in_row > 0 && file.failed_error == AVERROR_EOF && ++file.skipped <= MaxSkipsLogged)
            Log(llWarning, SkippedText(AFileIndex, file, AVERROR_EOF));
        file.failed_here = file.failed_in_row = 0;
        return rdPacket;
    }
    // A read that fails once a stop was asked for is the stop's doing (the input's interrupt answers it with
    // AVERROR_EXIT): the loop ends as a stop does, with the end steps and the trailer.
    if (FBroken)
        return rdStop;
    // A read error of the file itself fails the task. A demuxer that meets the end of a file cut short in the
    // middle of a packet says EIO too (RealMedia does) while the file read nothing wrong: the input ends
    // there, as the ffmpeg tool ends it, and what came before is kept.
    const bool cutShort = r == AVERROR(EIO) && ic->pb && ic->pb->eof_reached && ic->pb->error == 0;
    if ((r == AVERROR(EIO) && !cutShort) || (ic->pb && ic->pb->error < 0 && ic->pb->error != AVERROR_EOF)) {
        const int code = r == AVERROR(EIO) ? r : ic->pb->error;
        Raise(Format("Error while reading input file #%d: %s", AFileIndex, ErrorText(code)));
    }
    // Any other failure is damaged data the demuxer met in the middle of the file (a block whose frame sizes
    // cannot be parsed, a page of an unknown stream, a chunk offset beyond the file, which some demuxers
    // tell as the file's end): it costs what it damaged, and reading goes on after it, as the ffmpeg tool
    // reads on. The file's end is the end that the demuxer tells again at the same place.
    if (ReadOnAfterFailure(S, AFileIndex, r))
        return rdRetry;
    if (S.files[AFileIndex].skipped > MaxSkipsLogged)
        Log(llWarning, Format("Input file #%d: damaged data skipped at %d places in all", AFileIndex,
                              S.files[AFileIndex].skipped));
    S.files[AFileIndex].eof_reached = 1;
    if (!FJoinMode)
        return FOptions.Fopt_shortest ? rdStop : rdRetry;
    return SwitchSegment(S, AFileIndex) ? rdRetry : rdStop;
}

bool TCustomFFmpeg::ReadOnAfterFailure(TTranscodeState& S, int AFileIndex, int AError)
{
    TAVInputFile& file = S.files[AFileIndex];
    AVFormatContext* ic = Finput_files[AFileIndex].ic.get();
    const int64_t at = ic->pb ? ff::avio_seek(ic->pb, 0, SEEK_CUR) : -1;
    const bool again = at == file.failed_at && AError == file.failed_error;
    file.failed_here = again ? file.failed_here + 1 : 1;
    file.failed_at = at;
    file.failed_error = AError;
    // The same failure again and again at one place is damage the demuxer cannot get past (or the end of a
    // file it does not tell as such); reads that fail one after another without a packet, anywhere, end
    // the input as well.
    if (file.failed_here >= MaxFailuresAtOnePlace || ++file.failed_in_row >= MaxFailuresInRow) {
        if (AError != AVERROR_EOF)
            Log(llError, Format("Error while reading input file #%d at byte %d: %s; the input ends there",
                                AFileIndex, at, ErrorText(AError)));
        return false;
    }
    if (!again)
        file.failed_ts = file.last_ts;
    // Each place of damaged data is told once (the demuxer's own message says what it could not read); an
    // end of the file when the next packet shows it was not the end.
    if (!again && AError != AVERROR_EOF && ++file.skipped <= MaxSkipsLogged)
        Log(llWarning, SkippedText(AFileIndex, file, AError));
    return true;
}

bool TCustomFFmpeg::FeedPacket(TTranscodeState& S, int AFileIndex)
{
    AVPacket* pkt = S.pkt.get();
    AVFormatContext* ic = Finput_files[AFileIndex].ic.get();
    if (FOptions.Fdo_pkt_dump)
        ff::av_pkt_dump_log2(nullptr, AV_LOG_DEBUG, pkt, FOptions.Fdo_hex_dump, ic->streams[pkt->stream_index]);
    if (pkt->stream_index >= S.files[AFileIndex].nb_streams) {
        ff::av_packet_unref(pkt);
        return false;
    }
    const int istIndex = S.files[AFileIndex].ist_index + pkt->stream_index;
    TAVInputStream* ist = S.ist_table[istIndex].get();
    if (ist->discard) {
        ff::av_packet_unref(pkt);
        return false;
    }
    ++ist->packets;
    AdjustPacketTimes(S, AFileIndex, ist, pkt);
    CountContent(AFileIndex, ist, pkt);
    if (FOptions.Frecording_time != MAX_TIME && pkt->pts != AV_NOPTS_VALUE &&
        ff::av_compare_ts(pkt->pts, ist->st->time_base, FOptions.Frecording_time + FOptions.Fstart_time,
                          MicrosecondTimeBase) >= 0) {
        ist->is_past_recording_time = 1;
        ff::av_packet_unref(pkt);
        return false;
    }
    if (OutputPacket(S, ist, istIndex, pkt) < 0) {
        const std::string msg = Format("Error while decoding stream #%d.%d (%s)", ist->file_index, ist->index,
                                       MediaTypeName(ist->st->codecpar->codec_type));
        ff::av_packet_unref(pkt);
        if (FOptions.Fexit_on_error)
            Raise(msg);
        if (FOptions.Fverbose >= 0)
            Log(llVerbose, msg);
        return false;
    }
    ff::av_packet_unref(pkt);
    return true;
}

void TCustomFFmpeg::AdjustPacketTimes(TTranscodeState& S, int AFileIndex, TAVInputStream* AIst, AVPacket* APkt)
{
    if (AIst->order_timed && AIst->decoding_needed) {
        APkt->pts = APkt->dts = AV_NOPTS_VALUE;
        APkt->duration = 0;
    }
    CorrectStartWrap(AFileIndex, AIst, APkt);
    // A stamp that 64-bit microseconds cannot hold, as it is or moved by the input's offset (stamps near the
    // 64-bit limit, or wrapped past it), is dropped: the packet goes on at the time its stream reached, as
    // one without a stamp does.
    const AVRational tb = AIst->st->time_base;
    for (int64_t* ts : {&APkt->dts, &APkt->pts})
        *ts = MovedStamp(*ts, 0, tb);
    if (APkt->dts == AV_NOPTS_VALUE && APkt->pts == AV_NOPTS_VALUE && S.files[AFileIndex].start_time == NO_TIME &&
        S.files[AFileIndex].last_ts == NO_TIME)
        AIst->unstamped_read += PacketDuration(AIst, APkt);
    StartAtFirstPacket(S, AFileIndex, AIst, APkt);
    // The input's offset and time-stamp scale.
    const int64_t by = ff::av_rescale_q(Finput_files_ts_offset[AFileIndex], MicrosecondTimeBase, tb);
    for (int64_t* ts : {&APkt->dts, &APkt->pts})
        *ts = MovedStamp(*ts, by, tb);
    if (APkt->stream_index < MAX_STREAMS && AFileIndex < int(FOptions.Finput_files_ts_scale.size())) {
        double scale = FOptions.Finput_files_ts_scale[AFileIndex][APkt->stream_index];
        if (scale != 0) {
            if (APkt->pts != AV_NOPTS_VALUE)
                APkt->pts = std::llrint(double(APkt->pts) * scale);
            if (APkt->dts != AV_NOPTS_VALUE)
                APkt->dts = std::llrint(double(APkt->dts) * scale);
        }
    }
    if (!FOptions.Fcopy_ts)
        AbsorbDiscontinuity(S, AFileIndex, AIst, APkt);
    if (APkt->dts != AV_NOPTS_VALUE)
        S.files[AFileIndex].last_ts = ff::av_rescale_q(APkt->dts, tb, MicrosecondTimeBase);
}

void TCustomFFmpeg::CountContent(int AFileIndex, TAVInputStream* AIst, const AVPacket* APkt)
{
    // (A damaged duration of hours counts as it says: the bound is a safety net, never a cut of real content.)
    const int64_t lasts = std::max<int64_t>(PacketDuration(AIst, APkt), 0);
    if (__builtin_add_overflow(AIst->content, lasts, &AIst->content))
        AIst->content = INT64_MAX;
    Finput_files[AFileIndex].content = std::max(Finput_files[AFileIndex].content, AIst->content);
}

int64_t TCustomFFmpeg::EarliestStreamStart(TTranscodeState& S, int AFileIndex) const
{
    // The earliest start of the file's streams that are read, in microseconds (a start beyond what they hold
    // left out); NO_TIME where none has one.
    const TAVInputFile& file = S.files[AFileIndex];
    int64_t start = INT64_MAX;
    for (int j = file.ist_index; j < file.ist_index + file.nb_streams; ++j) {
        const AVStream* st = S.ist_table[j]->st;
        if (S.ist_table[j]->discard || st->start_time == AV_NOPTS_VALUE)
            continue;
        if (const int64_t at = ff::av_rescale_q(st->start_time, st->time_base, MicrosecondTimeBase); at != INT64_MIN)
            start = std::min(start, at);
    }
    return start == INT64_MAX ? NO_TIME : start;
}

void TCustomFFmpeg::StartFileAt(TTranscodeState& S, int AFileIndex, int64_t AStart, const char* AWhose)
{
    S.files[AFileIndex].start_time = AStart;
    Finput_files_ts_offset[AFileIndex] -= AStart;
    Log(llVerbose, Format("Input #%d has no start time: it starts at its %s, %0.3f s", AFileIndex, AWhose,
                          double(AStart) / 1000000.0));
}

void TCustomFFmpeg::StartAtEarliestStream(TTranscodeState& S, int AFileIndex)
{
    // A file whose start the reader could not tell because one stream's start lies beyond what microseconds
    // hold (a page or packet stamped near the 64-bit limit) starts where its other streams start: the
    // packets of that stream without a usable stamp go on from there, as packets without a stamp do.
    if (const int64_t start = EarliestStreamStart(S, AFileIndex); start != NO_TIME)
        StartFileAt(S, AFileIndex, start, "earliest stream's");
}

void TCustomFFmpeg::StartAtFirstPacket(TTranscodeState& S, int AFileIndex, const TAVInputStream* AIst,
                                       const AVPacket* APkt)
{
    // A file whose start the examination could not tell (stamps near the 64-bit limit that its reader wraps,
    // or a start that overflows microseconds) starts at its first packet's time: its stamps would otherwise
    // go to the outputs as they are, years from their start, and muxers refuse such times. The packets of its
    // stream read before it without a usable stamp lie before it by what they last.
    const TAVInputFile& file = S.files[AFileIndex];
    const int64_t ts = APkt->dts != AV_NOPTS_VALUE ? APkt->dts : APkt->pts;
    if (file.start_time != NO_TIME || file.last_ts != NO_TIME || ts == AV_NOPTS_VALUE || FOptions.Fcopy_ts ||
        Finput_files[AFileIndex].start_seek)
        return;
    if (const int64_t first = ff::av_rescale_q(ts, AIst->st->time_base, MicrosecondTimeBase); first != INT64_MIN)
        StartFileAt(S, AFileIndex, first - AIst->unstamped_read, "first packet's");
}

void TCustomFFmpeg::CorrectStartWrap(int AFileIndex, TAVInputStream* AIst, AVPacket* APkt)
{
    const AVFormatContext* ic = Finput_files[AFileIndex].ic.get();
    const int bits = AIst->st->pts_wrap_bits;
    if (AIst->wrap_checked || ic->start_time == AV_NOPTS_VALUE || bits <= 0 || bits >= 63)
        return;
    AIst->wrap_checked = true;
    const int64_t start = ff::av_rescale_q(ic->start_time, MicrosecondTimeBase, AIst->st->time_base);
    // A stamp more than half the wrap period after the start lies before it, on the other side of a wrap.
    for (int64_t* ts : {&APkt->dts, &APkt->pts})
        if (*ts != AV_NOPTS_VALUE && *ts > start + (int64_t(1) << (bits - 1))) {
            *ts -= int64_t(1) << bits;
            AIst->wrap_checked = false;
        }
}

void TCustomFFmpeg::AbsorbDiscontinuity(TTranscodeState& S, int AFileIndex, TAVInputStream* AIst, AVPacket* APkt)
{
    const AVMediaType type = AIst->st->codecpar->codec_type;
    if (APkt->dts == AV_NOPTS_VALUE || (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO))
        return;
    const AVRational tb = AIst->st->time_base;
    const int64_t pkt_dts = ff::av_rescale_q(APkt->dts, tb, MicrosecondTimeBase);
    if (!(Finput_files[AFileIndex].ic->iformat->flags & AVFMT_TS_DISCONT)) {
        if (AIst->next_dts != NO_TIME)
            DropImpossibleStamps(AIst, APkt, pkt_dts);
        return;
    }
    int64_t& offset = Finput_files_ts_offset[AFileIndex];
    int64_t delta = 0;
    bool absorb = false;
    const int64_t threshold = int64_t(double(FOptions.Fdts_delta_threshold) * 1000000.0);
    if (AIst->next_dts == NO_TIME) {
        // A stream's first packet: against the file's other streams. The file's first one against its start:
        // far after it, another stream's packets were stamped far apart from this one's (the start is the
        // earliest stamp of any stream), and the output would begin with a gap as long; far before it (a
        // stamp taken to lie on the other side of a wrap), the other streams would begin that far after it.
        const int64_t last = S.files[AFileIndex].last_ts;
        const int64_t start = S.files[AFileIndex].start_time;
        if (last != NO_TIME)
            delta = pkt_dts - last;
        else if (start != NO_TIME && !Finput_files[AFileIndex].start_seek)
            delta = pkt_dts - (start + offset);
        absorb = std::llabs(delta) > threshold;
        AIst->started_apart = !absorb && std::llabs(delta) > OutOfLineBeyond;
    } else {
        delta = pkt_dts - AIst->next_dts;
        absorb = JumpAbsorbed(S, AFileIndex, AIst, delta, pkt_dts, offset);
    }
    AIst->offset_seen = absorb ? offset - delta : offset;
    if (!absorb)
        return;
    offset -= delta;
    Log(llVerbose, Format("Stream #%d.%d: time stamp discontinuity of %0.3f s, new offset of input #%d %0.3f s",
                       AIst->file_index, AIst->index, double(delta) / 1000000.0, AFileIndex,
                       double(offset) / 1000000.0));
    const int64_t shift = ff::av_rescale_q(delta, MicrosecondTimeBase, tb);
    APkt->dts -= shift;
    if (APkt->pts != AV_NOPTS_VALUE)
        APkt->pts -= shift;
}

bool TCustomFFmpeg::JumpAbsorbed(TTranscodeState& S, int AFileIndex, TAVInputStream* AIst, int64_t& ADelta,
                                 int64_t ADts, int64_t AOffset)
{
    const int64_t threshold = int64_t(double(FOptions.Fdts_delta_threshold) * 1000000.0);
    const int64_t tolerance = 100000;
    // The stream's own jump: the offset may have moved since its last packet, by another stream's jump.
    const int64_t moved = AIst->offset_seen == NO_TIME ? 0 : AOffset - AIst->offset_seen;
    const int64_t own = ADelta - moved;
    const bool undoes = AIst->last_jump != 0 && std::llabs(own + AIst->last_jump) < tolerance;
    bool absorb;
    if (std::llabs(own) < tolerance)
        // The stream goes on as it did: another stream's jump moved the offset, not this one's.
        absorb = std::llabs(ADelta) >= tolerance;
    else if (undoes)
        // Back where it was before its last packet: that packet's stamp was damaged, not the stream's (the
        // offset, if that packet moved it, goes back too). Where it did not (its stamps went back in line
        // under an offset another stream's jump had moved), a step beyond the threshold from where the
        // stream is under the offset now is a jump all the same, and moves the offset as any other does.
        absorb = AIst->last_jump_absorbed || std::llabs(ADelta) > threshold;
    else {
        // Forward past the threshold, or back.
        absorb = std::llabs(ADelta) > threshold || ADts + tolerance < std::max(AIst->pts, AIst->dts);
        // Unless that brings a stream out of line with the file's other streams back in line with one: its
        // packets before were the ones stamped wrong. The offset becomes the one that stream was read with.
        // Out of line before, in line after.
        const TAVInputStream* other = absorb && !InLineWith(S, AFileIndex, AIst, ADts - own, AOffset, OutOfLineBeyond)
                                          ? InLineWith(S, AFileIndex, AIst, ADts, AOffset, InLineWithin)
                                          : nullptr;
        // Back in line is nearer to where the stream usually lies among the others, where that place is known
        // and in line with them (one learnt while the stream ran far ahead is no usual place): a stream whose
        // packets are stored apart from the others' of the same time (an MPEG program stream's pictures half a
        // second ahead of its sound) may lie beyond that before a jump back; if the jump takes it further from
        // its usual place, the file's stamps jumped and the offset takes the jump.
        int64_t before = 0, after = 0;
        if (other && AIst->usual_lead != NO_TIME && std::llabs(AIst->usual_lead) <= InLineWithin &&
            NearestOther(S, AFileIndex, AIst, ADts - own, AOffset, before) &&
            NearestOther(S, AFileIndex, AIst, ADts, AOffset, after) &&
            std::llabs(after - AIst->usual_lead) >= std::llabs(before - AIst->usual_lead))
            other = nullptr;
        // Or a step back that brings the stream nearer to where it usually lies among the others, within a
        // second of it: frames found in damaged data ran ahead of the others (a packet whose length swallowed
        // what came after it), or the stream's stamps are out of order; the file's stamps did not jump.
        if (!other && absorb && ADelta < 0 && -ADelta <= threshold && AIst->usual_lead != NO_TIME &&
            NearestOther(S, AFileIndex, AIst, ADts - own, AOffset, before)) {
            const TAVInputStream* nearest = NearestOther(S, AFileIndex, AIst, ADts, AOffset, after);
            const int64_t off = std::llabs(after - AIst->usual_lead);
            if (nearest && off < InLineWithin && off + tolerance <= std::llabs(before - AIst->usual_lead))
                other = nearest;
        }
        // Unless that stream started that far apart a packet or two ago: its start was the jump (a clip spliced
        // on whose sound comes before its pictures), and it goes on under the offset this jump makes, as the
        // pictures of the clip do.
        if (other && other->started_apart && other->packets <= MaxPacketsAfterJump) {
            Log(llVerbose, Format("Stream #%d.%d: a jump of %0.3f s comes to where stream #%d.%d started: both go "
                                  "on from there",
                               AIst->file_index, AIst->index, double(ADelta) / 1000000.0, other->file_index,
                               other->index));
            S.ist_table[S.files[AFileIndex].ist_index + other->index]->offset_seen = AOffset - ADelta;
            other = nullptr;
        }
        if (other) {
            Log(llVerbose, Format("Stream #%d.%d: a jump of %0.3f s brings its time stamps back in line with stream "
                                  "#%d.%d: the packets before were stamped wrong",
                               AIst->file_index, AIst->index, double(ADelta) / 1000000.0, other->file_index,
                               other->index));
            ADelta = AOffset - other->offset_seen;
            absorb = ADelta != 0;
            AIst->covered = AIst->st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
        }
    }
    if (std::llabs(own) < tolerance)
        LearnLead(S, AFileIndex, AIst, absorb ? ADts - ADelta : ADts, absorb ? AOffset - ADelta : AOffset);
    // A jump stays undoable while a few packets go on from it (a damaged MPEG packet holds several frames;
    // another stream's packets between them may have moved the offset back), until the stream comes back.
    if (std::llabs(own) < tolerance && AIst->last_jump != 0 && ++AIst->since_jump <= MaxPacketsAfterJump)
        return absorb;
    AIst->last_jump = std::llabs(own) >= tolerance && !undoes ? own : 0;
    AIst->since_jump = 0;
    AIst->last_jump_absorbed = absorb;
    return absorb;
}

const TAVInputStream* TCustomFFmpeg::InLineWith(TTranscodeState& S, int AFileIndex, const TAVInputStream* AIst,
                                               int64_t ATime, int64_t AOffset, int64_t AWithin)
{
    int64_t lead = 0;
    const TAVInputStream* nearest = NearestOther(S, AFileIndex, AIst, ATime, AOffset, lead);
    return nearest && std::llabs(lead) <= AWithin ? nearest : nullptr;
}

void TCustomFFmpeg::LearnLead(TTranscodeState& S, int AFileIndex, TAVInputStream* AIst, int64_t ATime,
                              int64_t AOffset)
{
    int64_t lead = 0;
    if (AIst->usual_lead != NO_TIME || !NearestOther(S, AFileIndex, AIst, ATime, AOffset, lead))
        return;
    AIst->early_leads.push_back(lead);
    if (AIst->early_leads.size() < LeadsLearnt)
        return;
    std::vector<int64_t>& leads = AIst->early_leads;
    std::nth_element(leads.begin(), leads.begin() + leads.size() / 2, leads.end());
    AIst->usual_lead = leads[leads.size() / 2];
    leads = std::vector<int64_t>();
}

const TAVInputStream* TCustomFFmpeg::NearestOther(TTranscodeState& S, int AFileIndex, const TAVInputStream* AIst,
                                                  int64_t ATime, int64_t AOffset, int64_t& ALead)
{
    const TAVInputStream* found = nullptr;
    int64_t nearest = INT64_MAX;
    const TAVInputFile& file = S.files[AFileIndex];
    for (int i = file.ist_index; i < file.ist_index + file.nb_streams; ++i) {
        const TAVInputStream* other = S.ist_table[i].get();
        const AVMediaType type = other->st->codecpar->codec_type;
        if (other == AIst || other->discard || other->next_dts == NO_TIME || other->offset_seen == NO_TIME ||
            (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO))
            continue;
        // Its next packet by its stamps under the offset now.
        const int64_t lead = ATime - (other->next_dts + AOffset - other->offset_seen);
        if (std::llabs(lead) < nearest) {
            nearest = std::llabs(lead);
            ALead = lead;
            found = other;
        }
    }
    return found;
}

void TCustomFFmpeg::DropImpossibleStamps(TAVInputStream* AIst, AVPacket* APkt, int64_t ADts)
{
    // Formats whose stamps never jump: only a stamp over 30 hours from the expected one is dropped.
    const int64_t impossible = int64_t(3600) * 30 * 1000000;
    if (std::llabs(ADts - AIst->next_dts) > impossible) {
        Log(llWarning, Format("Stream #%d.%d: decoding time %0.3f s is %0.1f s off, dropped", AIst->file_index,
                           AIst->index, double(ADts) / 1000000.0, double(ADts - AIst->next_dts) / 1000000.0));
        APkt->dts = AV_NOPTS_VALUE;
    }
    if (APkt->pts != AV_NOPTS_VALUE &&
        std::llabs(ff::av_rescale_q(APkt->pts, AIst->st->time_base, MicrosecondTimeBase) - AIst->next_dts) > impossible) {
        Log(llWarning, Format("Stream #%d.%d: a presentation time over 30 hours off was dropped", AIst->file_index,
                           AIst->index));
        APkt->pts = AV_NOPTS_VALUE;
    }
}

void TCustomFFmpeg::FinishTranscode(TTranscodeState& S)
{
    // Drain the decoders not drained yet, then flush every encoder once (in join mode after the last input,
    // since the encoders belong to the whole output), write the trailers, report, close.
    DrainDecoders(S);
    FlushEncoders(S);
    FlushBitstreamFilters(S);
    // A task paused before its trailer writes it once resumed; one writing it already may finish.
    FPauseGate.Wait(FBroken);
    const std::string writeError = WriteTrailers(S);
    ReportProgress(S, -1, true);
    FFinished = !FBroken && writeError.empty();
    if (!writeError.empty())
        Raise(writeError);
}

void TCustomFFmpeg::DrainDecoders(TTranscodeState& S)
{
    for (int j = 0; j < S.nb_istreams(); ++j) {
        TAVInputStream* ist = S.ist_table[j].get();
        if (ist->decoding_needed && !ist->decoder_flushed) {
            OutputPacket(S, ist, j, nullptr);
            ist->decoder_flushed = 1;
        }
    }
}

std::string TCustomFFmpeg::WriteTrailers(TTranscodeState& S)
{
    std::string writeError;
    for (int i = 0; i < int(Foutput_files.size()); ++i) {
        TOutputFile& out = *Foutput_files[i];
        int r = ff::av_write_trailer(out.oc.get());
        if (r >= 0 && out.oc->pb) {
            ff::avio_flush(out.oc->pb);
            r = out.oc->pb->error;
        }
        if (r < 0 && writeError.empty())
            writeError = Format("Error writing output file '%s': %s", out.file_name, ErrorText(r));
        // An output takes its name when it is whole and holds something: finished, or stopped (whole up to
        // the stop). A run that converted nothing (an input whose every packet is damaged) is a failure. A
        // stream of a finished output that received nothing (its input gave no packet, or none that could
        // be converted) is left out: the output is written again without it, the streams that received
        // packets as they are, since no player could play an empty stream.
        const std::vector<const TAVOutputStream*> empty = r >= 0 && !FBroken && out.packets > 0 && writeError.empty()
                                                              ? EmptyStreams(S, i)
                                                              : std::vector<const TAVOutputStream*>();
        const TAVOutputStream* failed = LeaveOutEmptyStreams(S, i, empty);
        out.keep = r >= 0 && out.packets > 0 && !failed;
        if (r >= 0 && out.packets == 0 && !FBroken && writeError.empty())
            writeError = Format("Nothing was written to output file '%s': no packet of any stream could be "
                                "converted",
                                out.file_name);
        if (r >= 0 && failed && writeError.empty())
            writeError =
                Format("Nothing was written to stream #%d.%d (%s) of output file '%s': no packet of its "
                       "input stream #%d.%d could be converted",
                       i, failed->index, MediaTypeName(failed->st->codecpar->codec_type), out.file_name,
                       S.ist_table[failed->source_index]->file_index, S.ist_table[failed->source_index]->index);
        if (FJoinMode)
            break;
    }
    return writeError;
}

std::vector<const TAVOutputStream*> TCustomFFmpeg::EmptyStreams(TTranscodeState& S, int AFile)
{
    std::vector<const TAVOutputStream*> empty;
    // A joined output's streams are the first segment's records, fed by every segment's input streams.
    const int count = FJoinMode ? S.first_file_streams : S.nb_ostreams();
    for (int n = 0; n < count; ++n) {
        const TAVOutputStream* ost = S.ost_table[n].get();
        if (ost->file_index == AFile && ost->packets == 0)
            empty.push_back(ost);
    }
    return empty;
}

bool TCustomFFmpeg::InputGavePackets(TTranscodeState& S, const TAVOutputStream* AOst)
{
    for (const auto& other : S.ost_table)
        if (other->primary == AOst && S.ist_table[other->source_index]->packets > 0)
            return true;
    return false;
}

const TAVOutputStream* TCustomFFmpeg::LeaveOutEmptyStreams(TTranscodeState& S, int AFile,
                                                           const std::vector<const TAVOutputStream*>& AEmpty)
{
    if (AEmpty.empty())
        return nullptr;
    const TOutputFile& out = *Foutput_files[AFile];
    std::vector<int> indexes;
    for (const TAVOutputStream* ost : AEmpty)
        indexes.push_back(ost->index);
    const std::string why = RewriteWithout(S, AFile, indexes);
    if (!why.empty())
        Log(llVerbose,
            Format("Output file '%s' could not be written without its empty streams: %s", out.file_name, why));
    const TAVOutputStream* failed = nullptr;
    for (const TAVOutputStream* ost : AEmpty) {
        const TAVInputStream* ist = S.ist_table[ost->source_index].get();
        const std::string type = MediaTypeName(ost->st->codecpar->codec_type);
        if (InputGavePackets(S, ost)) {
            if (why.empty())
                Log(llWarning, Format("Stream #%d.%d (%s) of output file '%s' left out: no packet of its input stream "
                                      "#%d.%d could be converted",
                                      AFile, ost->index, type, out.file_name, ist->file_index, ist->index));
            else if (!failed)
                failed = ost;
        } else if (why.empty()) {
            // What the conversion read of its input says the stream holds nothing: the file's end, or the
            // end of the part converted.
            Log(llWarning, Format("Input stream #%d.%d (%s) left out: %s", ist->file_index, ist->index, type,
                                  S.files[ist->file_index].eof_reached ? "the file holds no packet of it"
                                                                       : "the part converted holds no packet of it"));
        } else {
            Log(llWarning, Format("Stream #%d.%d (%s) of output file '%s' holds nothing: its input stream #%d.%d gave "
                                  "no packet",
                                  AFile, ost->index, type, out.file_name, ist->file_index, ist->index));
        }
    }
    return failed;
}

namespace {

// Whether a stream read back from an output is of the kind and codec of the output's stream: the MPEG
// program stream reader names every MPEG video stream MPEG-2.
bool SameKindAndCodec(const AVCodecParameters* ARead, const AVCodecParameters* AWritten)
{
    if (ARead->codec_type != AWritten->codec_type)
        return false;
    const auto mpegVideo = [](AVCodecID AId) { return AId == AV_CODEC_ID_MPEG1VIDEO || AId == AV_CODEC_ID_MPEG2VIDEO; };
    return ARead->codec_id == AWritten->codec_id || (mpegVideo(ARead->codec_id) && mpegVideo(AWritten->codec_id));
}

// A finished output read back from its temporary file.
struct TReadBack {
    std::unique_ptr<TFFFileIO> io;
    TInputContextPtr ic; // closed before io
};

// Opens the file APath (again) and examines it; "" when done, else why not.
std::string OpenReadBack(const std::string& APath, TReadBack& ARead)
{
    ARead.ic.reset();
    ARead.io = std::make_unique<TFFFileIO>();
    int r = ARead.io->OpenRead(APath);
    if (r < 0)
        return "reading it back: " + ErrorText(r);
    AVFormatContext* context = ff::avformat_alloc_context();
    if (!context)
        return "out of memory";
    context->pb = ARead.io->Context();
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    r = ff::avformat_open_input(&context, "", nullptr, nullptr);
    if (r < 0)
        return "reading it back: " + ErrorText(r);
    ARead.ic.reset(context);
    r = ff::avformat_find_stream_info(ARead.ic.get(), nullptr);
    return r < 0 ? "reading it back: " + ErrorText(r) : "";
}

// The output stream each stream read back (ARead) came from, into ASource (-1: none): by its place where
// the reader shows every stream of the output (AWritten), else (a reader that shows only the streams that
// hold packets, as the MPEG program stream's) by kind and codec, in order, among the streams that received
// packets (AReceived; ALeave: the streams left out). "" when every stream that received packets is found
// again, else why not (its packets would be lost).
std::string MapReadBack(const AVFormatContext* ARead, const AVFormatContext* AWritten,
                        const std::vector<bool>& AReceived, const std::vector<bool>& ALeave, std::vector<int>& ASource)
{
    const int count = int(AWritten->nb_streams);
    ASource.assign(ARead->nb_streams, -1);
    bool byPlace = int(ARead->nb_streams) == count;
    for (int k = 0; byPlace && k < count; ++k)
        byPlace = SameKindAndCodec(ARead->streams[k]->codecpar, AWritten->streams[k]->codecpar);
    if (byPlace) {
        for (int k = 0; k < count; ++k)
            ASource[k] = k;
        return "";
    }
    std::vector<int> order(ARead->nb_streams);
    for (int k = 0; k < int(ARead->nb_streams); ++k)
        order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](int A, int B) { return ARead->streams[A]->id < ARead->streams[B]->id; });
    std::vector<bool> taken(count, false);
    for (int k : order) {
        for (int n = 0; n < count && ASource[k] < 0; ++n)
            if (!taken[n] && !ALeave[n] && AReceived[n] &&
                SameKindAndCodec(ARead->streams[k]->codecpar, AWritten->streams[n]->codecpar)) {
                taken[n] = true;
                ASource[k] = n;
            }
        // A stream of a kind the output was given none of is the muxer's own (a DVD's navigation packets):
        // the muxer writes it again.
        bool ownKind = false;
        for (int n = 0; n < count; ++n)
            ownKind = ownKind || AWritten->streams[n]->codecpar->codec_type == ARead->streams[k]->codecpar->codec_type;
        if (ASource[k] < 0 && ownKind)
            return Format("stream #%d read back matches none of its streams", k);
    }
    for (int n = 0; n < count; ++n)
        if (!taken[n] && !ALeave[n] && AReceived[n])
            return Format("its stream #%d is not found where it is read back", n);
    return "";
}

// Copies AFrom's headers (its extradata) into APar.
bool CopyHeaders(AVCodecParameters* APar, const AVCodecParameters* AFrom)
{
    auto* headers = static_cast<uint8_t*>(ff::av_mallocz(size_t(AFrom->extradata_size) + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!headers)
        return false;
    std::memcpy(headers, AFrom->extradata, size_t(AFrom->extradata_size));
    ff::av_freep(&APar->extradata);
    APar->extradata = headers;
    APar->extradata_size = AFrom->extradata_size;
    return true;
}

// The muxer context of an output written again (ANew, writing to APb): AOld's muxer, settings, metadata and
// chapters, and its streams but those of ALeave, ATarget giving each old stream's new index (-1: left
// out). A stream's headers are those the file read back (ARead, ASource: as MapReadBack gives) holds: they
// are in the form of the packets read back (an encoder's H.264 headers in start-code form become the MP4's
// own record, and its packets lengths: the encoder's form would make the muxer take the packets for
// start-code ones). "" when done, else why not.
std::string MakeRewriteContext(const AVFormatContext* AOld, const AVFormatContext* ARead,
                               const std::vector<int>& ASource, const std::vector<bool>& ALeave, AVIOContext* APb,
                               TFormatContextPtr& ANew, std::vector<int>& ATarget)
{
    AVFormatContext* made = nullptr;
    const int r = ff::avformat_alloc_output_context2(&made, AOld->oformat, nullptr, nullptr);
    if (r < 0 || !made)
        return "writing it again: " + ErrorText(r < 0 ? r : AVERROR(ENOMEM));
    ANew.reset(made);
    if (AOld->url)
        made->url = ff::av_strdup(AOld->url);
    made->pb = APb;
    made->flags = AOld->flags | AVFMT_FLAG_CUSTOM_IO;
    made->max_delay = AOld->max_delay;
    made->max_interleave_delta = AOld->max_interleave_delta;
    made->avoid_negative_ts = AOld->avoid_negative_ts;
    made->output_ts_offset = AOld->output_ts_offset;
    made->start_time_realtime = AOld->start_time_realtime;
    ff::av_dict_copy(&made->metadata, AOld->metadata, 0);
    ATarget.assign(AOld->nb_streams, -1);
    for (unsigned n = 0; n < AOld->nb_streams; ++n) {
        if (ALeave[n])
            continue;
        const AVStream* old = AOld->streams[n];
        AVStream* st = ff::avformat_new_stream(made, nullptr);
        if (!st || ff::avcodec_parameters_copy(st->codecpar, old->codecpar) < 0)
            return "out of memory";
        st->id = old->id;
        st->time_base = old->time_base;
        st->sample_aspect_ratio = old->sample_aspect_ratio;
        st->avg_frame_rate = old->avg_frame_rate;
        st->r_frame_rate = old->r_frame_rate;
        st->disposition = old->disposition;
        ff::av_dict_copy(&st->metadata, old->metadata, 0);
        ATarget[n] = st->index;
    }
    for (unsigned k = 0; k < ARead->nb_streams; ++k) {
        const AVCodecParameters* read = ARead->streams[k]->codecpar;
        if (ASource[k] >= 0 && ATarget[ASource[k]] >= 0 && read->extradata_size > 0 &&
            !CopyHeaders(made->streams[ATarget[ASource[k]]]->codecpar, read))
            return "out of memory";
    }
    for (unsigned c = 0; c < AOld->nb_chapters; ++c)
        if (!AppendChapter(made, AOld->chapters[c], AOld->chapters[c]->start, AOld->chapters[c]->end))
            return "out of memory";
    return "";
}

// The packets of an output read back, of the streams that are placed (ASource and ATarget as
// MakeRewriteContext has them), one at a time.
class TReadBackPackets {
public:
    TReadBackPackets(TReadBack& ARead, const std::vector<int>& ASource, const std::vector<int>& ATarget,
                     const std::atomic<bool>& AStop)
        : FRead(ARead), FSource(ASource), FTarget(ATarget), FStop(AStop), FPacket(ff::av_packet_alloc())
    {
    }
    // The next packet read back of a stream that is placed (Packet()); false at the end, or with Why() set.
    bool Next()
    {
        while (FWhy.empty() && FPacket) {
            if (FStop) {
                FWhy = "stopped";
                return false;
            }
            const int r = ff::av_read_frame(FRead.ic.get(), FPacket.get());
            if (r == AVERROR_EOF)
                return false;
            if (r < 0) {
                FWhy = "reading it back: " + ErrorText(r);
                return false;
            }
            const int k = FPacket->stream_index;
            // A stream the reader showed only after its examination was not mapped: its packets would be lost.
            if (k < 0 || k >= int(FSource.size())) {
                FWhy = "a stream read back came too late to be placed";
                ff::av_packet_unref(FPacket.get());
                return false;
            }
            if (FSource[k] >= 0 && FTarget[FSource[k]] >= 0)
                return true;
            ff::av_packet_unref(FPacket.get());
        }
        if (!FPacket && FWhy.empty())
            FWhy = "out of memory";
        return false;
    }
    AVPacket* Packet() const { return FPacket.get(); }
    const std::string& Why() const { return FWhy; }

private:
    TReadBack& FRead;
    const std::vector<int>& FSource;
    const std::vector<int>& FTarget;
    const std::atomic<bool>& FStop;
    TPacketPtr FPacket;
    std::string FWhy;
};

// The earliest time of the packets read back (microseconds), into AFirst; "" when found, else why not.
std::string EarliestReadBack(TReadBackPackets& APackets, const AVFormatContext* ARead, int64_t& AFirst)
{
    AFirst = AV_NOPTS_VALUE;
    while (APackets.Next()) {
        const AVPacket* pkt = APackets.Packet();
        const int64_t ts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
        if (ts != AV_NOPTS_VALUE) {
            const int64_t us = ff::av_rescale_q(ts, ARead->streams[pkt->stream_index]->time_base, MicrosecondTimeBase);
            if (AFirst == AV_NOPTS_VALUE || us < AFirst)
                AFirst = us;
        }
        ff::av_packet_unref(APackets.Packet());
    }
    if (!APackets.Why().empty())
        return APackets.Why();
    return AFirst == AV_NOPTS_VALUE ? "its packets read back have no times" : "";
}

// Writes the packets read back into ANew (ATarget as MakeRewriteContext has it), each moved by AShift
// microseconds, and its trailer; "" when done, else why not.
std::string CopyReadBack(TReadBackPackets& APackets, const AVFormatContext* ARead, AVFormatContext* ANew,
                         const std::vector<int>& ASource, const std::vector<int>& ATarget, int64_t AShift)
{
    std::vector<int64_t> lastDts(ANew->nb_streams, AV_NOPTS_VALUE);
    while (APackets.Next()) {
        AVPacket* pkt = APackets.Packet();
        const int k = pkt->stream_index;
        AVStream* st = ANew->streams[ATarget[ASource[k]]];
        const AVRational tb = ARead->streams[k]->time_base;
        const int64_t by = ff::av_rescale_q(AShift, MicrosecondTimeBase, tb);
        if (pkt->pts != AV_NOPTS_VALUE)
            pkt->pts += by;
        if (pkt->dts != AV_NOPTS_VALUE)
            pkt->dts += by;
        ff::av_packet_rescale_ts(pkt, tb, st->time_base);
        // A reader may give two packets one decoding time (an MPEG program stream's sound, of which only
        // some packets carry times): the later one goes a tick after, as the muxer takes only rising ones.
        int64_t& last = lastDts[size_t(st->index)];
        if (pkt->dts != AV_NOPTS_VALUE && last != AV_NOPTS_VALUE && pkt->dts <= last) {
            pkt->dts = last + 1;
            if (pkt->pts != AV_NOPTS_VALUE && pkt->pts < pkt->dts)
                pkt->pts = pkt->dts;
        }
        if (pkt->dts != AV_NOPTS_VALUE)
            last = pkt->dts;
        pkt->stream_index = st->index;
        pkt->pos = -1;
        int r = ff::av_interleaved_write_frame(ANew, pkt);
        if (r >= 0 && ANew->pb->error < 0)
            r = ANew->pb->error;
        ff::av_packet_unref(pkt);
        if (r < 0)
            return "writing it again: " + ErrorText(r);
    }
    if (!APackets.Why().empty())
        return APackets.Why();
    int r = ff::av_write_trailer(ANew);
    if (r >= 0) {
        ff::avio_flush(ANew->pb);
        r = ANew->pb->error;
    }
    return r < 0 ? "writing it again: " + ErrorText(r) : "";
}

} // namespace

std::string TCustomFFmpeg::RewriteWithout(TTranscodeState& S, int AFile, const std::vector<int>& ALeaveOut)
{
    TOutputFile& out = *Foutput_files[AFile];
    AVFormatContext* oc = out.oc.get();
    // Only a local output written under a temporary name can be written again before it takes its name.
    if (!out.io || !out.io->Temporary() || (oc->oformat->flags & AVFMT_NOFILE))
        return "it is not written to a file of its own";
    if (out.first_us == AV_NOPTS_VALUE)
        return "its packets have no times";
    const int count = int(oc->nb_streams);
    std::vector<bool> leave(count, false), received(count, false);
    for (int n : ALeaveOut)
        if (n >= 0 && n < count)
            leave[n] = true;
    const int records = FJoinMode ? S.first_file_streams : S.nb_ostreams();
    for (int n = 0; n < records; ++n) {
        const TAVOutputStream* ost = S.ost_table[n].get();
        if (ost->file_index == AFile && ost->index >= 0 && ost->index < count)
            received[ost->index] = ost->packets > 0;
    }

    // The finished output is read back twice: once for its earliest time, once to copy it. Its packets are
    // moved back to the times they were handed to the muxer with (a muxer may move them, as the MPEG program
    // stream's does by its preload): the reader's earliest time is the first run's earliest one.
    TReadBack read;
    std::vector<int> source;
    std::string why = OpenReadBack(out.io->TemporaryPath(), read);
    if (why.empty())
        why = MapReadBack(read.ic.get(), oc, received, leave, source);
    if (!why.empty())
        return why;
    auto writeIO = std::make_unique<TFFFileIO>();
    writeIO->SetInterrupt(&out.stop);
    if (const int r = writeIO->OpenOutput(LocalFileName(out.file_name)); r < 0)
        return "writing it again: " + ErrorText(r);
    if (!writeIO->Temporary()) {
        writeIO->Close();
        return "writing it again: the file is no longer a regular file";
    }
    {
        TFormatContextPtr noc;
        std::vector<int> target;
        why = MakeRewriteContext(oc, read.ic.get(), source, leave, writeIO->Context(), noc, target);
        AVDictionary* options = nullptr;
        if (why.empty() && out.header_opts)
            ff::av_dict_copy(&options, out.header_opts, 0);
        if (const int r = why.empty() ? ff::avformat_write_header(noc.get(), &options) : 0; r < 0)
            why = "writing it again: " + ErrorText(r);
        ff::av_dict_free(&options);
        int64_t readFirst = AV_NOPTS_VALUE;
        if (why.empty()) {
            TReadBackPackets packets(read, source, target, FBroken);
            why = EarliestReadBack(packets, read.ic.get(), readFirst);
        }
        // The second reading must show the streams as the first one did.
        if (why.empty())
            why = OpenReadBack(out.io->TemporaryPath(), read);
        if (why.empty() && read.ic->nb_streams != source.size())
            why = "it reads back otherwise the second time";
        if (why.empty()) {
            TReadBackPackets packets(read, source, target, FBroken);
            why = CopyReadBack(packets, read.ic.get(), noc.get(), source, target, out.first_us - readFirst);
        }
        if (noc)
            noc->pb = nullptr;
    }
    read.ic.reset();
    read.io.reset();
    if (!why.empty()) {
        writeIO->Close();
        writeIO->Discard();
        return why;
    }
    // The new file takes the first one's place: the first one is removed, the output goes on with the new.
    oc->pb = writeIO->Context();
    out.io->Close();
    out.io->Discard();
    out.io = std::move(writeIO);
    return "";
}

bool TCustomFFmpeg::SwitchSegment(TTranscodeState& S, int& AFileIndex)
{
    const int s = AFileIndex;
    // The ended input's decoders are drained into the encoders, which stay open and go on counting: a
    // segment switch never flushes an encoder.
    for (int j = 0; j < S.nb_istreams(); ++j) {
        TAVInputStream* ist = S.ist_table[j].get();
        if (ist->file_index != s || !ist->decoding_needed)
            continue;
        OutputPacket(S, ist, j, nullptr);
        ist->decoder_flushed = 1;
    }
    if (s >= Fnb_input_files - 1)
        return false;
    // The next input starts where this one ended on the input clock: after the end of its longest stream
    // that feeds the output. (What the muxer has received lags behind: encoders hold pictures back.)
    int64_t end = NO_TIME;
    for (auto& p : S.ist_table)
        if (p->file_index == s && !p->discard && p->next_pts != NO_TIME)
            end = std::max(end, p->next_pts);
    if (end != NO_TIME)
        Finput_files_ts_offset[s + 1] += end;
    for (auto& p : S.ost_table)
        p->primary->segment_start = true;
    AFileIndex = s + 1;
    return true;
}
