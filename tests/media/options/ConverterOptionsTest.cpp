// The converter's option vocabulary and its setters, and the conversion object's life cycle.
#include "../ConversionTestSupport.h"

#include "Exceptions.h"

#include <cmath>

namespace {

class ConverterOptions : public ConversionTestBase {
protected:
    void SetUp() override
    {
        ConversionTestBase::SetUp();
        // The 20 is the limit quoted in the expected "MAX_STREAMS(20)" texts; change them
        // together.
        FF = std::make_unique<TCustomFFmpeg>(20);
        FF->PrepareConversion();
    }
    void TearDown() override
    {
        // The conversion goes first, before the base class takes down what SetUp built ahead of
        // it.
        FF.reset();
        ConversionTestBase::TearDown();
    }
    // Gives the text of the exception the option raised, or an empty string when it was accepted.
    // Only std::exception and its descendants are caught; anything else fails the test.
    std::string ErrorOf(const std::string& AName, const std::string& AValue)
    {
        try {
            FF->ParseOption(AName, AValue);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
    std::unique_ptr<TCustomFFmpeg> FF;
};

TEST_F(ConverterOptions, DefaultsOfANewConversion)
{
    // PrepareConversion is not called, so these values have to come from the constructor alone.
    TCustomFFmpeg f(1);
    EXPECT_EQ(f.FOptions.Faudio_sample_rate, 44100);
    EXPECT_EQ(f.FOptions.Faudio_channels, 2);
    EXPECT_EQ(f.FOptions.Fintra_dc_precision, 8);
    EXPECT_EQ(f.FOptions.Faudio_volume, 256);
    EXPECT_EQ(f.FOptions.Fsws_flags, 4u);
    // No limit on the length, which is why TotalOutputDuration() below answers -1 until "t" is
    // given.
    EXPECT_EQ(f.FOptions.Frecording_time, INT64_MAX);
    EXPECT_FLOAT_EQ(f.FOptions.Fmux_max_delay, 0.7f);
    EXPECT_FLOAT_EQ(f.FOptions.Faudio_qscale, -99999.0f);
    EXPECT_EQ(f.FOptions.Fvideo_sync_method, -1);
    // One frame limit per media type, and each starts at the largest 32-bit integer, in effect
    // unlimited.
    for (int m : f.FOptions.Fmax_frames)
        EXPECT_EQ(m, 2147483647);
    EXPECT_EQ(f.TotalOutputDuration(), -1);
    EXPECT_NO_THROW(TCustomFFmpeg(512));
    // The values just outside the accepted range of 1 to 512.
    for (int bad : {0, 513}) {
        try {
            TCustomFFmpeg g(bad);
            ADD_FAILURE() << bad;
        } catch (const EAssertionFailed& e) {
            EXPECT_STREQ(e.what(), "Assertion failure");
        }
    }
}

TEST_F(ConverterOptions, FlagsAreFalseOnlyForZero)
{
    // The value is compared, not interpreted: an empty text switches the flag on just as "yes"
    // does.
    struct Case {
        const char* value;
        bool expected;
    } cases[] = {{"", true}, {"1", true}, {"yes", true}, {"0", false}};
    for (const Case& c : cases) {
        FF->ParseOption("vn", c.value);
        EXPECT_EQ(FF->FOptions.Fvideo_disable, c.expected) << c.value;
    }
    // These two ignore their value, so even "0" switches them on; they are the exception to the
    // rule above.
    FF->ParseOption("copyts", "0");
    FF->ParseOption("xerror", "0");
    EXPECT_TRUE(FF->FOptions.Fcopy_ts);
    EXPECT_TRUE(FF->FOptions.Fexit_on_error);
}

TEST_F(ConverterOptions, RefusedOptionsRaiseTheirTexts)
{
    // All rows run on one conversion with no files and no frame size. That is why the crops are
    // refused here, while the same "croptop" of 10 succeeds in SettersStoreWhatTheyParse after a
    // size is set. Several rows sit just outside a limit: "qscale" 0 and 256 around a range that
    // excludes 0 and includes 255, "pass" 3, and "itsscale" index 20, where 19 is the last valid
    // one.
    struct Case {
        const char* name;
        const char* value;
        // The whole text is compared, so the line break inside the crop messages and the quotes
        // around values matter.
        const char* error;
    } cases[] = {
        {"threads", "2", "TODO: option - threads"},
        {"padcolor", "000000", "Please use vfilters=pad"},
        {"padtop", "8", "Please use vfilters=pad"},
        {"vframes", "12a", "'12a' is not a valid integer value"},
        {"aq", "x", "'x' is not a valid floating point value"},
        {"aq", "1,5", "'1,5' is not a valid floating point value"},
        {"aspect", "4:0", "Incorrect aspect ratio specification."},
        {"aspect", "0:3", "Incorrect aspect ratio specification."},
        {"aspect", "wide", "Incorrect aspect ratio specification."},
        {"aspect", "-1", "Incorrect aspect ratio specification."},
        {"croptop", "10", "Vertical crop dimensions are outside the range of the original image.\n"
                          "Remember to crop first and scale second."},
        {"cropleft", "4", "Horizontal crop dimensions are outside the range of the original image.\n"
                          "Remember to crop first and scale second."},
        {"metadata", "novalue", "Missing ="},
        {"qscale", "0", "qscale must be > 0.0 and <= 255"},
        {"qscale", "256", "qscale must be > 0.0 and <= 255"},
        {"pass", "3", "pass number can be only 1 or 2"},
        {"itsscale", "20:2", "stream index over MAX_STREAMS(20)"},
        {"t", "abc", "Invalid duration specification for t: abc"},
        {"timestamp", "yesterday", "Invalid date specification for timestamp: yesterday"},
        {"r", "fast", "Incorrect frame rate"},
        {"s", "big", "Incorrect frame size"},
        {"pix_fmt", "nosuch", "Unknown pixel format requested: nosuch"},
        {"vhook", "a b", "Failed to add video hook function: a b"},
        {"vbsf", "nosuch", "Unknown bitstream filter nosuch"},
        {"streamid", "1:", "Invalid value \"1:\" for option \"streamid\", required syntax is \"index:value\""},
        {"streamid", ":300", "Invalid value \":300\" for option \"streamid\", required syntax is \"index:value\""},
        {"streamid", "1300", "Invalid value \"1300\" for option \"streamid\", required syntax is \"index:value\""},
        {"streamid", "25:1", "stream index over MAX_STREAMS(20)"},
        {"newvideo", "", "At least one output file must be specified"},
        {"atag", "abc", "audio tag parameter must be 4 chars"},
    };
    for (const Case& c : cases) {
        // A refusal must leave the object usable, since the next row runs on the same one.
        EXPECT_EQ(ErrorOf(c.name, c.value), c.error) << c.name << "=" << c.value;
    }
    // Index 0 is video, the field "vframes" sets; "12a" has to fail before anything is stored.
    EXPECT_EQ(FF->FOptions.Fmax_frames[0], 2147483647) << "a refused value leaves the field unchanged";
    // -1 is AV_PIX_FMT_NONE, so the refused "pix_fmt" left no format behind.
    EXPECT_EQ(FF->FOptions.Fframe_pix_fmt, -1);
}

TEST_F(ConverterOptions, QuantiserMatricesTakeSixtyFourCoefficientsFromOneTo255)
{
    // Builds a comma-separated list of equal values; matrix(3, 16) gives "16,16,16".
    auto matrix = [](int ACount, int AValue) {
        std::string s;
        for (int i = 0; i < ACount; ++i)
            s += (i ? "," : "") + std::to_string(AValue);
        return s;
    };
    // 63 values fill coefficients 0 to 62. The error names 62, the last one present, because no
    // comma and further value follow it.
    EXPECT_EQ(ErrorOf("intra_matrix", matrix(63, 16)),
        "Syntax error in matrix \"" + matrix(63, 16) + "\" at coeff 62");
    EXPECT_EQ(ErrorOf("inter_matrix", matrix(64, 0)), "Syntax error in matrix \"" + matrix(64, 0) + "\" at coeff 0");
    // The count is right, 1 + 63 = 64, so only the range can fail: 8 is accepted as coefficient 0
    // and 256 is refused as coefficient 1.
    EXPECT_EQ(ErrorOf("inter_matrix", "8," + matrix(63, 256)),
        "Syntax error in matrix \"8," + matrix(63, 256) + "\" at coeff 1");
    // Values after the sixty-fourth are ignored rather than refused; the list of 70 is stored as
    // 64.
    EXPECT_EQ(ErrorOf("intra_matrix", matrix(70, 17)), "");
    ASSERT_EQ(FF->FOptions.Fintra_matrix.size(), 64u);
    EXPECT_EQ(FF->FOptions.Fintra_matrix[63], 17);
}

TEST_F(ConverterOptions, SettersStoreWhatTheyParse)
{
    FF->ParseOption("aspect", "16:9");
    // 16 / 9 = 1.77778; a plain number, as in the next call, is taken as the ratio itself.
    EXPECT_NEAR(FF->FOptions.Fframe_aspect_ratio, 1.7778, 1e-4);
    FF->ParseOption("aspect", "1.5");
    EXPECT_FLOAT_EQ(FF->FOptions.Fframe_aspect_ratio, 1.5f);

    // The size must come before the crop, because the crop is checked against it and then
    // subtracted from it: 480 - 10 = 470.
    FF->ParseOption("s", "640x480");
    FF->ParseOption("croptop", "10");
    EXPECT_EQ(FF->FOptions.Fframe_topBand, 10);
    EXPECT_EQ(FF->FOptions.Fframe_height, 470);
    EXPECT_TRUE(LogCapture().Contains("CropXXX is deprecated in favor of the crop avfilter", llWarning));
    // "*" separates width and height as well as "x", and a later size replaces the earlier one.
    FF->ParseOption("s", "320*240");
    EXPECT_EQ(FF->FOptions.Fframe_width, 320);

    FF->ParseOption("acodec", "copy");
    FF->ParseOption("acodec", "mp2");
    // Naming a codec afterwards does not take back "copy": the flag stays set while the name is
    // stored beside it.
    EXPECT_EQ(FF->FOptions.Faudio_stream_copy, 1);
    EXPECT_EQ(FF->FOptions.Faudio_codec_name, "mp2");

    FF->ParseOption("atag", "abcd");
    // The first character goes into the lowest byte, so "abcd" is stored as 0x64636261.
    EXPECT_EQ(FF->FOptions.Faudio_codec_tag,
              uint32_t('a') | uint32_t('b') << 8 | uint32_t('c') << 16 | uint32_t('d') << 24);

    // The fields are file, stream, sync file and sync stream. Left out, the stream is 0 and the
    // sync pair repeats the first two: "1" becomes 1, 0, 1, 0 and "0.1" becomes 0, 1, 0, 1. A dot
    // separates as well as a colon.
    FF->ParseOption("map", "1");
    FF->ParseOption("map", "0:1:1:0");
    FF->ParseOption("map", "0.1");
    // Maps add up in the order given; a later one does not replace an earlier one.
    ASSERT_EQ(FF->FOptions.Fstream_maps.size(), 3u);
    auto same = [](const TAVStreamMap& m, int a, int b, int c, int d) {
        return m.file_index == a && m.stream_index == b && m.sync_file_index == c && m.sync_stream_index == d;
    };
    EXPECT_TRUE(same(FF->FOptions.Fstream_maps[0], 1, 0, 1, 0));
    EXPECT_TRUE(same(FF->FOptions.Fstream_maps[1], 0, 1, 1, 0));
    EXPECT_TRUE(same(FF->FOptions.Fstream_maps[2], 0, 1, 0, 1));

    // Only the first "=" separates key and value, so the value may contain more of them.
    FF->ParseOption("metadata", "title=a=b");
    FF->ParseOption("metadata", "");   // an empty text sets nothing, as with every text setter
    ASSERT_EQ(FF->Fmetadata.size(), 1u);
    EXPECT_EQ(FF->Fmetadata[0].key, "title");
    EXPECT_EQ(FF->Fmetadata[0].value, "a=b");

    FF->ParseOption("itsscale", "1:0.5");
    // The first index is the input file. None has been opened yet, so the scale is kept for file
    // 0, stream 1.
    EXPECT_EQ(FF->FOptions.Finput_files_ts_scale[0][1], 0.5);

    FF->ParseOption("streamid", "1:300");
    // Read as index:value, so stream index 1 gets the ID 300.
    EXPECT_EQ(FF->FOptions.Fstreamid_map[1], 300);

    FF->ParseOption("t", "00:00:10.5");
    // Durations are kept in microseconds: 10.5 s * 1000000 = 10500000. "ss" below uses the same
    // unit, and a plain number there means seconds.
    EXPECT_EQ(FF->FOptions.Frecording_time, 10500000);
    // The total output duration follows the "t" limit even before an output exists.
    EXPECT_EQ(FF->TotalOutputDuration(), 10500000);
    FF->ParseOption("ss", "2");
    EXPECT_EQ(FF->FOptions.Fstart_time, 2000000);
    FF->ParseOption("timestamp", "1970-01-01T00:01:40Z");
    // In whole seconds since 1970, unlike the durations above: one minute and 40 seconds is 100.
    EXPECT_EQ(FF->FOptions.Frecording_timestamp, 100);

    // A name gives the exact fraction 30000/1001, about 29.97003. The number 29.97 in the next
    // call has to stay 29.97 and must not be rounded to that fraction.
    FF->ParseOption("r", "ntsc");
    EXPECT_EQ(FF->FOptions.Fframe_rate.num, 30000);
    EXPECT_EQ(FF->FOptions.Fframe_rate.den, 1001);
    FF->ParseOption("r", "29.97");
    EXPECT_DOUBLE_EQ(av_q2d(FF->FOptions.Fframe_rate), 29.97);

    // Only the name before "=" is kept and the arguments are dropped. With nothing before "=", no
    // filter is added and no error is raised.
    FF->ParseOption("vbsf", "h264_mp4toannexb=some args");
    FF->ParseOption("vbsf", "=ignored");
    EXPECT_EQ(FF->FOptions.Fvideo_bitstream_filters, std::vector<std::string>{"h264_mp4toannexb"});

    // Unlike "pix_fmt", an unknown sample format raises nothing and leaves -1, AV_SAMPLE_FMT_NONE.
    FF->ParseOption("sample_fmt", "nosuch");
    EXPECT_EQ(FF->FOptions.Faudio_sample_fmt, -1);
    FF->ParseOption("sample_fmt", "s16");
    EXPECT_EQ(FF->FOptions.Faudio_sample_fmt, AV_SAMPLE_FMT_S16);

    // There is no lower bound on the volume, nor on the program number below: negative values are
    // stored as given.
    FF->ParseOption("vol", "-5");
    EXPECT_EQ(FF->FOptions.Faudio_volume, -5);
    FF->ParseOption("programid", "-3");
    EXPECT_EQ(FF->FOptions.Fopt_programid, -3);
    // Integers follow the Pascal rules: leading blanks are skipped and "$" marks hexadecimal, so
    // "$10" is 16.
    FF->ParseOption("vframes", " $10");
    EXPECT_EQ(FF->FOptions.Fmax_frames[AVMEDIA_TYPE_VIDEO], 16);
}

TEST_F(ConverterOptions, LogOnlyAndLibraryOptions)
{
    FF->ParseOption("L", "");
    EXPECT_TRUE(LogCapture().Contains("Do nothing: option - L", llInfo));
    // Clears the "L" message, so that the check below speaks only for the calls in between.
    LogCapture().Clear();
    // Option names are case-sensitive: "l" is not "L". An unknown or empty name raises nothing.
    EXPECT_NO_THROW(FF->ParseOption("l", "x"));
    EXPECT_NO_THROW(FF->ParseOption("nosuchoption", "1"));
    EXPECT_NO_THROW(FF->ParseOption("", "1"));
    EXPECT_FALSE(LogCapture().Contains("Do nothing"));
    FF->ParseOption("timelimit", "5");
    EXPECT_TRUE(LogCapture().Contains("Warning: -timelimit not implemented on Windows", llWarning));

    // The value is in bits per second, so 64 is almost certainly meant as kilobits; it draws a
    // warning but no exception.
    FF->ParseOption("b", "64");
    EXPECT_TRUE(LogCapture().Contains("WARNING: The bitrate parameter is set too low"));
    // Without this the warning for 64 would still be found after the two acceptable rates.
    LogCapture().Clear();
    FF->ParseOption("b", "1000");
    FF->ParseOption("ab", "128k");
    EXPECT_FALSE(LogCapture().Contains("WARNING: The bitrate parameter is set too low"));

    // The bit rates keep their older meaning: "b"/"vb" for video, "ab" for audio.
    auto value = [&](int AType, const char* AKey) {
        // The dictionaries are indexed by media type, 0 for video and 1 for audio. A missing key
        // gives a null entry, shown here as an empty text.
        AVDictionaryEntry* e = ff::av_dict_get(FF->FLibOptions.codec_opts[AType], AKey, nullptr, 0);
        return std::string(e ? e->value : "");
    };
    EXPECT_EQ(value(0, "b"), "1000");
    // "ab" is stored under the key "b" in the audio dictionary, and its text is kept as written,
    // with the "k" suffix unresolved.
    EXPECT_EQ(value(1, "b"), "128k");
    FF->ParseOption("maxrate", "2M");
    EXPECT_EQ(value(0, "maxrate"), "2M");
    // A rate limit belongs to video here; the audio dictionary must not receive it.
    EXPECT_EQ(value(1, "maxrate"), "");
    FF->ParseOption("g", "12");
    EXPECT_EQ(value(0, "g"), "12");
    // SetLibOption reports a bad value by returning false and logging it; it does not raise an
    // exception.
    EXPECT_FALSE(FF->SetLibOption("g", "twelve"));
    EXPECT_TRUE(LogCapture().Contains("Invalid value \"twelve\" for option \"g\""));
    EXPECT_FALSE(FF->SetLibOption("g", " "));
    // A private option is checked against every encoder that owns it: "preset" is a number for one
    // encoder and a name for another, and "veryslow" is good for the latter.
    LogCapture().Clear();
    EXPECT_TRUE(FF->SetLibOption("preset", "veryslow"));
    // The encoder that wants a number for "preset" must not leave a complaint in the log when
    // another one accepts the name.
    EXPECT_FALSE(LogCapture().Contains("veryslow"));
    // No owner of "crf" can read "abc" as a number, so here the answer is false.
    EXPECT_FALSE(FF->SetLibOption("crf", "abc"));

    // Library debugging switches the process log to debug level only when it is switched on.
    const TLogLevel level = GetFFLogger()->LogLevel();
    // Zero counts as off however it is written, so "0x0" must be read as a number and not compared
    // with "0".
    for (const char* off : {"0", "0x0"}) {
        FF->ParseOption("debug", off);
        FF->ParseOption("fdebug", off);
        EXPECT_EQ(GetFFLogger()->LogLevel(), level) << off;
    }
    FF->ParseOption("fdebug", "ts");
    EXPECT_EQ(GetFFLogger()->LogLevel(), llDebug);
    // The logger is shared by the whole process. Restoring the level lets the "debug" check below
    // prove its own effect and keeps later tests unaffected.
    GetFFLogger()->SetLogLevel(level);
    FF->ParseOption("debug", "mb_type");
    EXPECT_EQ(GetFFLogger()->LogLevel(), llDebug);
    GetFFLogger()->SetLogLevel(level);

    // "list" is a request, not a format: the names go to the log and the field stays unset.
    FF->ParseOption("pix_fmt", "list");
    EXPECT_TRUE(LogCapture().Contains("yuv420p"));
    EXPECT_EQ(FF->FOptions.Fframe_pix_fmt, -1);
    FF->ParseOption("f", "pgmyuv");
    // The deprecated name is replaced before it is stored, so later code sees only "image2".
    EXPECT_EQ(FF->FOptions.Flast_asked_format, "image2");
    EXPECT_TRUE(LogCapture().Contains("pgmyuv format is deprecated, use image2"));
}

TEST_F(ConverterOptions, FindCodecIdTexts)
{
    AVCodecID id;
    // An empty name is not an error: the answer is true with AV_CODEC_ID_NONE, which leaves the
    // choice of codec open.
    EXPECT_TRUE(FF->FindCodecId("", AVMEDIA_TYPE_VIDEO, true, 0, id));
    EXPECT_EQ(id, AV_CODEC_ID_NONE);
    EXPECT_TRUE(FF->FindCodecId("mpeg4", AVMEDIA_TYPE_VIDEO, true, 0, id));
    EXPECT_EQ(id, AV_CODEC_ID_MPEG4);
    // The lookup goes by the encoder's own name, not by the codec it produces, so a codec name
    // that no encoder bears is unknown.
    EXPECT_FALSE(FF->FindCodecId("h264", AVMEDIA_TYPE_VIDEO, true, 0, id));
    EXPECT_EQ(FF->LastErrMsg(), "Unknown encoder 'h264'");
    // The encoder exists but handles audio. This gets a different text from the unknown name
    // above.
    EXPECT_FALSE(FF->FindCodecId("mp2", AVMEDIA_TYPE_VIDEO, true, 0, id));
    EXPECT_EQ(FF->LastErrMsg(), "Invalid encoder type 'mp2'");
    // With false the name is looked up among the decoders, and the message says so.
    EXPECT_FALSE(FF->FindCodecId("nosuch", AVMEDIA_TYPE_AUDIO, false, 0, id));
    EXPECT_EQ(FF->LastErrMsg(), "Unknown decoder 'nosuch'");
    EXPECT_FALSE(FF->FindCodecId("vorbis", AVMEDIA_TYPE_AUDIO, true, 0, id));
    // rfind with position 0 matches only at the start, so the text may go on after these two
    // lines.
    EXPECT_EQ(FF->LastErrMsg().rfind("encoder 'vorbis' is experimental and might produce bad results.\r\n"
                                     "Add '-strict experimental' if you want to use it.",
                  0),
        0u);
    // The same call succeeds once the strictness argument allows experimental encoders.
    EXPECT_TRUE(FF->FindCodecId("vorbis", AVMEDIA_TYPE_AUDIO, true, FF_COMPLIANCE_EXPERIMENTAL, id));
}

// ---------------------------------------------------------------------------------------------------------

class ConversionObject : public ConversionTestBase {};

TEST_F(ConversionObject, StartWithoutFilesReportsTheOutputFirstAndOnce)
{
    TCustomFFmpeg f(2);
    f.PrepareConversion();
    TEndRecorder end;
    f.OnTerminate = TNotifyEvent(&end, &TEndRecorder::OnTerminate);
    // Null because no worker thread is started; the failure is reported before the call returns,
    // so the count can be read straight away.
    EXPECT_EQ(f.StartConvert(true), nullptr);
    EXPECT_EQ(end.Count, 1);
    EXPECT_TRUE(f.FatalException());
    // The input is missing as well, but the output is checked first and only that error is
    // reported.
    EXPECT_EQ(f.FatalMessage(), "At least one output file must be specified");
    EXPECT_TRUE(LogCapture().Contains("At least one output file must be specified", llQuiet));
    // Starting again fails the same way but must not call OnTerminate a second time.
    EXPECT_EQ(f.StartConvert(true), nullptr);
    EXPECT_EQ(end.Count, 1);
}

TEST_F(ConversionObject, StopOrFinishOfATaskThatNeverRanReportsOnceOnItsOwnThread)
{
    TCustomFFmpeg f(2);
    f.PrepareConversion();
    TEndRecorder end;
    f.OnTerminate = TNotifyEvent(&end, &TEndRecorder::OnTerminate);
    f.Pause();
    EXPECT_FALSE(f.Paused()) << "no worker: pause does nothing";
    // Returns only after OnTerminate has run, which is what lets the next line read the count
    // without waiting.
    f.StopOrFinish(true);
    EXPECT_EQ(end.Count, 1);
    // The handler runs on a thread of its own even though no conversion was started, so it must
    // not assume the caller's thread.
    EXPECT_NE(end.ThreadId, std::this_thread::get_id());
    f.StopOrFinish(true);
    EXPECT_EQ(end.Count, 1);
    // Stopping before the start is neither a finished conversion nor a failure, so both answers
    // stay false.
    EXPECT_FALSE(f.Finished());
    EXPECT_FALSE(f.FatalException());
}

TEST_F(ConversionObject, ChooseSampleRateTakesTheFirstOfEqualDistances)
{
    TCustomFFmpeg f(1);
    const AVCodec* mp2 = ff::avcodec_find_encoder(AV_CODEC_ID_MP2);
    ASSERT_NE(mp2, nullptr);
    AVCodecContext* ctx = ff::avcodec_alloc_context3(mp2);
    // 46050 - 44100 and 48000 - 46050 are both 1950, so the order of the encoder's list decides.
    ctx->sample_rate = 46050;   // halfway between 44100 and 48000
    f.ChooseSampleRate(ctx, mp2);
    EXPECT_EQ(ctx->sample_rate, 44100);
    EXPECT_TRUE(LogCapture().Contains("Requested sampling rate unsupported using closest supported (44100)", llWarning));
    // The same context serves for the pixel format check. It was allocated for an audio encoder,
    // but it only has to carry the field in and out.
    ctx->pix_fmt = AV_PIX_FMT_YUV444P;
    const AVCodec* mpeg4 = ff::avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    f.ChoosePixelFormat(ctx, mpeg4);
    EXPECT_EQ(ctx->pix_fmt, AV_PIX_FMT_YUV420P);
    // mp2 takes only 16-bit integers, so the float format is converted down.
    ctx->sample_fmt = AV_SAMPLE_FMT_FLT;
    f.ChooseSampleFormat(ctx, mp2);
    EXPECT_EQ(ctx->sample_fmt, AV_SAMPLE_FMT_S16);
    ff::avcodec_free_context(&ctx);
}

// A layout the encoder does not take becomes the nearest it takes, and the log names both; each expected
// layout is the one the ffmpeg tool's conversion of a source of that layout with that encoder gets.
TEST_F(ConversionObject, ChannelLayoutsTheEncoderLacksBecomeTheNearestItTakes)
{
    // The first rows pair layouts that differ only in back or side channels, which ac3 takes both
    // ways and must keep apart. The nearest layout may also be larger: alac has no quad and goes
    // up to 5.0, while mp2 takes at most two channels and folds 5.1 to stereo.
    struct Case {
        const char* encoder;
        uint64_t layout;
        const char* expected;
    } cases[] = {
        {"ac3", AV_CH_LAYOUT_5POINT1_BACK, "5.1"},
        {"ac3", AV_CH_LAYOUT_5POINT1, "5.1(side)"},
        {"ac3", AV_CH_LAYOUT_7POINT1, "5.1(side)"},
        {"ac3", AV_CH_LAYOUT_7POINT1_WIDE_BACK, "5.1"},
        {"ac3", AV_CH_LAYOUT_HEXAGONAL, "5.0"},
        {"ac3", AV_CH_LAYOUT_6POINT0_FRONT, "5.0(side)"},
        {"ac3", AV_CH_LOW_FREQUENCY, "2 channels (FC+LFE)"},
        {"ac3", AV_CH_FRONT_CENTER | AV_CH_BACK_CENTER, "3.0(back)"},
        {"ac3", AV_CH_LAYOUT_STEREO | AV_CH_LOW_FREQUENCY_2, "stereo"},
        {"mp2", AV_CH_LAYOUT_5POINT1, "stereo"},
        {"mp2", AV_CH_FRONT_CENTER | AV_CH_SIDE_LEFT | AV_CH_SIDE_RIGHT, "mono"},
        {"libmp3lame", AV_CH_LAYOUT_7POINT1, "stereo"},
        {"alac", AV_CH_LAYOUT_2POINT1, "stereo"},
        {"alac", AV_CH_LAYOUT_7POINT1, "6.1(back)"},
        {"alac", AV_CH_LAYOUT_6POINT0_FRONT, "7.1(wide)"},
        {"alac", AV_CH_LAYOUT_QUAD, "5.0"},
    };
    TCustomFFmpeg f(1);
    for (const Case& c : cases) {
        // Looked up by name, because one codec can have several encoders with different lists. A
        // library built without one of them stops the test here, with its name.
        const AVCodec* codec = ff::avcodec_find_encoder_by_name(c.encoder);
        ASSERT_NE(codec, nullptr) << c.encoder;
        AVCodecContext* ctx = ff::avcodec_alloc_context3(codec);
        ASSERT_EQ(ff::av_channel_layout_from_mask(&ctx->ch_layout, c.layout), 0);
        char asked[64], got[64];
        // Describe the layout before the call, since ChooseChannelLayout overwrites it in the
        // context.
        ff::av_channel_layout_describe(&ctx->ch_layout, asked, sizeof(asked));
        // Cleared for each row, because the silent case below compares the entire log with an
        // empty text.
        LogCapture().Clear();
        f.ChooseChannelLayout(ctx, codec);
        ff::av_channel_layout_describe(&ctx->ch_layout, got, sizeof(got));
        EXPECT_EQ(std::string(got), c.expected) << c.encoder << " " << asked;
        // A layout the encoder already takes must pass without a word; the log speaks only of a
        // change.
        if (std::string(asked) == c.expected)
            EXPECT_EQ(LogCapture().All(), "") << c.encoder << " " << asked;
        else
            EXPECT_TRUE(LogCapture().Contains(std::string("Channel layout ") + asked + " taken as " + c.expected +
                                                  ": encoder '" + c.encoder + "' does not support it",
                                              llWarning))
                << LogCapture().All();
        ff::avcodec_free_context(&ctx);
    }
}

// A sample format the encoder does not take becomes the nearest it takes (the ffmpeg tool's choice for a
// source of that format and that encoder), logged; none asked for takes the encoder's first, silently.
TEST_F(ConversionObject, SampleFormatsTheEncoderLacksBecomeTheNearestItTakes)
{
    // The nearest format keeps as much of the sample as it can: double becomes float for
    // libmp3lame, float becomes 32-bit integer for flac, which has no float, and 8-bit goes to
    // 16-bit. libtwolame shows that packed stays packed and planar stays planar when both are
    // offered.
    struct Case {
        const char* encoder;
        AVSampleFormat format;
        AVSampleFormat expected;
    } cases[] = {
        {"libmp3lame", AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16P},
        {"libmp3lame", AV_SAMPLE_FMT_U8, AV_SAMPLE_FMT_S16P},
        {"libmp3lame", AV_SAMPLE_FMT_DBL, AV_SAMPLE_FMT_FLTP},
        {"libmp3lame", AV_SAMPLE_FMT_S32P, AV_SAMPLE_FMT_S32P},
        {"flac", AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_S32},
        {"flac", AV_SAMPLE_FMT_U8P, AV_SAMPLE_FMT_S16},
        {"libtwolame", AV_SAMPLE_FMT_S32, AV_SAMPLE_FMT_FLT},
        {"libtwolame", AV_SAMPLE_FMT_S32P, AV_SAMPLE_FMT_FLTP},
        {"alac", AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_S32P},
        {"mp2", AV_SAMPLE_FMT_DBLP, AV_SAMPLE_FMT_S16},
        {"libmp3lame", AV_SAMPLE_FMT_NONE, AV_SAMPLE_FMT_S32P},
    };
    TCustomFFmpeg f(1);
    for (const Case& c : cases) {
        const AVCodec* codec = ff::avcodec_find_encoder_by_name(c.encoder);
        ASSERT_NE(codec, nullptr) << c.encoder;
        AVCodecContext* ctx = ff::avcodec_alloc_context3(codec);
        ctx->sample_fmt = c.format;
        LogCapture().Clear();
        f.ChooseSampleFormat(ctx, codec);
        // The library returns null for AV_SAMPLE_FMT_NONE, and a std::string must not be built
        // from null, so that case gets its own word.
        const std::string asked = c.format == AV_SAMPLE_FMT_NONE ? "none" : ff::av_get_sample_fmt_name(c.format);
        EXPECT_EQ(ctx->sample_fmt, c.expected) << c.encoder << " " << asked << ": "
                                               << ff::av_get_sample_fmt_name(ctx->sample_fmt);
        // Two cases are silent: the format was already right, or none was asked for, so there was
        // nothing to replace. A real change is logged at llInfo, lower than the llWarning for a
        // channel layout.
        if (c.format == c.expected || c.format == AV_SAMPLE_FMT_NONE)
            EXPECT_EQ(LogCapture().All(), "") << c.encoder << " " << asked;
        else
            EXPECT_TRUE(LogCapture().Contains("Sample format " + asked + " taken as " +
                                                  ff::av_get_sample_fmt_name(c.expected) + ": encoder '" + c.encoder +
                                                  "' does not support it",
                                              llInfo))
                << LogCapture().All();
        ff::avcodec_free_context(&ctx);
    }
}

TEST_F(ConversionObject, EmptyOutputsOfThisConversionAreDeletedOthersStay)
{
    const std::string created = Temp("new.avi");
    const std::string existing = Temp("old.avi");
    {
        // Gives the existing file one byte, so that a file emptied or deleted by the conversion
        // can be told from one left alone.
        FILE* f = std::fopen(existing.c_str(), "wb");
        std::fputc('x', f);
        std::fclose(f);
    }
    // Three kinds of output: a file the conversion creates, a file that was there before, and a
    // device that is not a regular file.
    for (const std::string& name : {created, existing, std::string("/dev/null")}) {
        // Destroyed at the end of each pass without having been started. The checks after the loop
        // therefore see the result of its clean-up.
        TCustomFFmpeg f(2);
        f.PrepareConversion();
        ASSERT_TRUE(f.OpenInputFile(Fixture("av.mp4"))) << f.LastErrMsg();
        // The device name has no extension to guess the container from, so the format has to be
        // given.
        if (name == "/dev/null")
            f.ParseOption("f", "avi");
        ASSERT_GT(f.OpenOutputFile(name, false), 0) << f.LastErrMsg();
    }
    // -1 is the helper's answer for a file that does not exist, as opposed to 0 for an empty one.
    EXPECT_EQ(FileSize(created), -1) << "a 0-byte file this conversion created is deleted";
    EXPECT_EQ(FileSize(existing), 1) << "a task that never ran leaves an existing file as it was";
    struct stat sb;
    // A device reports size 0 too, so size alone must not decide the deletion; a run as root could
    // really remove it.
    EXPECT_EQ(stat("/dev/null", &sb), 0);
    // Still a character device, so it was not replaced by a regular file of the same name.
    EXPECT_TRUE(S_ISCHR(sb.st_mode));
}

}  // namespace
