// Targets and presets on a conversion: norm detection, the settings of each target in each norm reaching
// the output, and the preset lookups and their refusals.
#include "TaskTestSupport.h"

#include "FFmpegPresetTable.h"

#include <fstream>
#include <sstream>

namespace {

// Owns one conversion object per test and works on it directly, without tasks. PrepareConversion
// puts it in its starting state, and tests call it again when settings left by an earlier step
// would distort the next one.
class TargetsPresets : public ConversionTestBase {
protected:
    void SetUp() override
    {
        ConversionTestBase::SetUp();
        F.reset(new TFFmpeg(4));
        F->PrepareConversion();
    }
    void TearDown() override
    {
        // The conversion object is released before the base class tears down, the reverse of the
        // order in SetUp.
        F.reset();
        ConversionTestBase::TearDown();
    }
    // Turns an exception into its text, so that a refusal can be compared like any other value. A
    // step that does not throw gives a text of its own, which makes a missing refusal fail the
    // comparison.
    std::string Raised(const std::function<void()>& AStep)
    {
        try {
            AStep();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(nothing raised)";
    }
    void WriteFile(const std::string& AName, const std::string& AText)
    {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before a preset is read. Binary mode keeps "\r\n" exactly as written.
        std::ofstream(Temp(AName), std::ios::binary) << AText;
    }
    TOwned<TFFmpeg> F;
};

// The first line of a probe answer, without the empty fields some streams add at its end.
std::string FirstLine(const std::string& AText)
{
    // Without a line feed find returns npos, and substr then takes the whole text, so a one-line
    // answer needs no special case.
    std::string line = AText.substr(0, AText.find('\n'));
    while (!line.empty() && line.back() == ',')
        line.pop_back();
    return line;
}

TEST_F(TargetsPresets, NormComesFromTheFrameRate)
{
    struct TCase {
        const char* Rate;
        int Width, Height, RateNum, RateDen;
        const char* Assumed;
    };
    // A rate of 24000/1001 also counts as NTSC. The target then replaces it by 30000/1001, so the
    // rate given and the rate afterwards differ in that case.
    const TCase cases[] = {
        {"25", 720, 576, 25, 1, "Assuming PAL for target."},
        {"30000/1001", 720, 480, 30000, 1001, "Assuming NTSC for target."},
        {"24000/1001", 720, 480, 30000, 1001, "Assuming NTSC for target."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Rate);
        // The target of the previous case has left its own size and rate behind, so each case
        // starts from prepared settings.
        F->PrepareConversion();
        F->SetFrameRate(c.Rate);
        // The log is emptied just before the call, so a message from an earlier case cannot
        // satisfy the check.
        LogCapture().Clear();
        F->ApplyTarget("dvd", "auto", "pal");
        EXPECT_EQ(F->FOptions.Fframe_width, c.Width);
        EXPECT_EQ(F->FOptions.Fframe_height, c.Height);
        EXPECT_EQ(F->FOptions.Fframe_rate.num, c.RateNum);
        EXPECT_EQ(F->FOptions.Fframe_rate.den, c.RateDen);
        EXPECT_TRUE(LogCapture().Contains(c.Assumed));
    }
    F->PrepareConversion();
    // With verbosity 0 the norm is still detected, but the note about it must not be logged.
    F->SetVerbose(0);
    F->SetFrameRate("25");
    LogCapture().Clear();
    F->ApplyTarget("dvd", "auto", "pal");
    EXPECT_FALSE(LogCapture().Contains("Assuming PAL for target."));
}

TEST_F(TargetsPresets, DetectionNeedsAFrameRateAndFallsBackToTheDefault)
{
    // The target name is wrong as well, yet the frame rate is what gets reported: detection runs
    // before the target name is looked at.
    F->FOptions.Fframe_rate = AVRational{0, 0};
    EXPECT_EQ(Raised([&] { F->ApplyTarget("nonsense", "auto", "pal"); }), "frame_rate is invalid.");
    // A plain 24 matches no norm, so the third argument decides. The rate has to be set again
    // before each call, because applying a target overwrites it.
    F->SetFrameRate("24");
    F->ApplyTarget("vcd", "auto", "ntsc");
    EXPECT_EQ(F->FOptions.Fframe_height, 240);
    F->SetFrameRate("24");
    F->ApplyTarget("vcd", "auto", "film");
    EXPECT_EQ(F->FOptions.Fframe_rate.num, 24000);
    F->SetFrameRate("24");
    F->ApplyTarget("vcd", "auto", "anything");
    // An unknown default norm acts like PAL: a VCD picture then has 288 lines instead of 240.
    EXPECT_EQ(F->FOptions.Fframe_height, 288);
    // Target names are compared in their exact case, so "DVD" is refused although "dvd" is known.
    EXPECT_EQ(Raised([&] { F->ApplyTarget("DVD", "pal", "pal"); }), "Unknown target type");
}

TEST_F(TargetsPresets, DetectionReadsTheOpenInputsVideoStreams)
{
    // The frame rate set last names no norm; the input's video codec time base (1/25) does.
    ASSERT_TRUE(F->OpenInputFile(Fixture("long.avi"))) << F->LastErrMsg();
    // The default passed is NTSC, which would give 480 lines. Getting 576 proves that the norm
    // came from the open input and not from the rate or the default.
    F->SetFrameRate("24");
    F->ApplyTarget("dvd", "auto", "ntsc");
    EXPECT_EQ(F->FOptions.Fframe_height, 576);
}

TEST_F(TargetsPresets, NamedNormsSetTheirValuesSilently)
{
    LogCapture().Clear();
    F->ApplyTarget("vcd", "film", "pal");
    EXPECT_EQ(F->FOptions.Fframe_width, 352);
    EXPECT_EQ(F->FOptions.Fframe_height, 240);
    EXPECT_EQ(F->FOptions.Fframe_rate.num, 24000);
    EXPECT_EQ(F->FOptions.Fframe_rate.den, 1001);
    // Only a detected norm is announced. The note on the aspect ratio is separate and appears
    // whenever none was set before.
    EXPECT_FALSE(LogCapture().Contains("for target."));
    EXPECT_TRUE(LogCapture().Contains("Assuming 4:3 for aspect ratio"));
    EXPECT_NEAR(F->FOptions.Fframe_aspect_ratio, 4.0 / 3, 1e-6);

    // Channels: vcd always 2, svcd and dvd turn 1 into 2 and keep the rest.
    F->FOptions.Faudio_channels = 6;
    // The channel count is changed by hand before each call, since a target that keeps it and a
    // target that sets it look alike when it is already 2.
    F->ApplyTarget("svcd", "pal", "pal");
    EXPECT_EQ(F->FOptions.Faudio_channels, 6);
    F->FOptions.Faudio_channels = 1;
    F->ApplyTarget("svcd", "pal", "pal");
    EXPECT_EQ(F->FOptions.Faudio_channels, 2);
    F->FOptions.Faudio_channels = 6;
    F->ApplyTarget("vcd", "pal", "pal");
    EXPECT_EQ(F->FOptions.Faudio_channels, 2);

    // An aspect ratio set before stays.
    F->PrepareConversion();
    // A DVD gets 16:9 when no ratio is set, as the last check shows, so 4:3 surviving here means
    // that the earlier setting was respected.
    F->SetAspectRatio("4:3");
    F->ApplyTarget("dvd", "pal", "pal");
    EXPECT_NEAR(F->FOptions.Fframe_aspect_ratio, 4.0 / 3, 1e-6);
    F->PrepareConversion();
    F->ApplyTarget("dvd", "ntsc", "pal");
    EXPECT_NEAR(F->FOptions.Fframe_aspect_ratio, 16.0 / 9, 1e-6);
}

TEST_F(TargetsPresets, DvTargetsChooseTheirPixelFormats)
{
    struct TCase {
        const char* Target;
        const char* Norm;
        AVPixelFormat Format;
    };
    // DV stores PAL colour as 4:2:0 and NTSC colour as 4:1:1, and film follows NTSC. DV50 uses
    // 4:2:2 for both norms, so the norm makes no difference there.
    const TCase cases[] = {{"dv", "pal", AV_PIX_FMT_YUV420P}, {"dv", "ntsc", AV_PIX_FMT_YUV411P},
        {"dv", "film", AV_PIX_FMT_YUV411P}, {"dv50", "pal", AV_PIX_FMT_YUV422P}, {"dv50", "ntsc", AV_PIX_FMT_YUV422P}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Target) + " " + c.Norm);
        F->ApplyTarget(c.Target, c.Norm, "pal");
        EXPECT_EQ(F->FOptions.Fframe_pix_fmt, c.Format);
        EXPECT_EQ(F->FOptions.Faudio_sample_rate, 48000);
        EXPECT_EQ(F->FOptions.Flast_asked_format, "dv");
    }
}

TEST_F(TargetsPresets, TargetOptionTakesANormPrefix)
{
    // The part before the hyphen names the norm and the rest the target, so no frame rate is
    // needed for detection.
    F->ParseOption("target", "pal-dvd");
    EXPECT_EQ(F->FOptions.Fframe_height, 576);
    F->PrepareConversion();
    F->SetFrameRate("24");
    // Blanks around the value are trimmed. Without a prefix the norm is detected, and 24 matches
    // none, so the option's default applies.
    F->ParseOption("target", " dvd ");
    EXPECT_EQ(F->FOptions.Fframe_height, 480); // the option's default norm is NTSC
    F->PrepareConversion();
    F->ParseOption("target", "film-vcd");
    EXPECT_EQ(F->FOptions.Fframe_rate.num, 24000);
    // Prefixes are matched in their case only.
    EXPECT_EQ(Raised([&] { F->ParseOption("target", "PAL-dvd"); }), "Unknown target type");
}

TEST_F(TargetsPresets, EveryTargetInEveryNormReachesTheOutput)
{
    struct TCase {
        const char* Target;
        const char* Ext;
        const char* Norm;
        const char* Video;   // codec,width,height,rate
        const char* Audio;   // codec,sample rate
    };
    const TCase cases[] = {
        {"vcd", "mpg", "pal", "mpeg1video,352,288,25/1", "mp2,44100"},
        {"vcd", "mpg", "ntsc", "mpeg1video,352,240,30000/1001", "mp2,44100"},
        {"svcd", "mpg", "pal", "mpeg2video,480,576,25/1", "mp2,44100"},
        {"svcd", "mpg", "ntsc", "mpeg2video,480,480,30000/1001", "mp2,44100"},
        {"dvd", "vob", "pal", "mpeg2video,720,576,25/1", "ac3,48000"},
        {"dvd", "vob", "ntsc", "mpeg2video,720,480,30000/1001", "ac3,48000"},
        {"dv", "dv", "pal", "dvvideo,720,576,25/1", "pcm_s16le,48000"},
        {"dv", "dv", "ntsc", "dvvideo,720,480,30000/1001", "pcm_s16le,48000"},
        {"dv50", "dv", "pal", "dvvideo,720,576,25/1", "pcm_s16le,48000"},
        {"dv50", "dv", "ntsc", "dvvideo,720,480,30000/1001", "pcm_s16le,48000"},
    };
    for (const TCase& c : cases) {
        const std::string out = Temp(Format("%s-%s.%s", c.Norm, c.Target, c.Ext));
        SCOPED_TRACE(out);
        // Each case opens its own input and writes its own file, so it gets a separate conversion
        // object instead of the fixture's.
        TOwned<TFFmpeg> f(new TFFmpeg(4));
        f->PrepareConversion();
        ASSERT_TRUE(f->OpenInputFile(Fixture("av.mp4"))) << f->LastErrMsg();
        // One second keeps the ten conversions short and is still long enough for two key frames:
        // about 25 pictures in PAL with the second key frame at 15, about 30 in NTSC with it at
        // 18.
        f->ParseOption("t", "1");
        f->ParseOption("target", std::string(c.Norm) + "-" + c.Target);
        ASSERT_GE(f->OpenOutputFile(out, false), 0) << f->LastErrMsg();
        f->StartConvert(false);
        EXPECT_TRUE(f->Finished()) << f->FatalMessage();
        // Only the first line is compared, because the probe may list a stream more than once and
        // may add empty fields at the end of a line.
        EXPECT_EQ(FirstLine(Probe("-select_streams v -show_entries stream=codec_name,width,height,r_frame_rate", out)),
            c.Video);
        // A DV50 file carries its audio as two streams.
        EXPECT_EQ(FirstLine(Probe("-select_streams a -show_entries stream=codec_name,sample_rate", out)), c.Audio);
        // The group of pictures: the second key frame follows after 15 (PAL) or 18 (NTSC) pictures.
        if (std::string(c.Target).rfind("dv", 0) != 0) {
            std::istringstream keys(Probe("-select_streams v -show_entries frame=key_frame", out));
            std::vector<int> keyFrames;
            std::string line;
            // One line per picture ("1" or "0" first); lines of side data in between are passed over.
            for (int i = 0; std::getline(keys, line);) {
                line = Trim(line);
                if (line.empty() || (line[0] != '0' && line[0] != '1'))
                    continue;
                if (line[0] == '1')
                    keyFrames.push_back(i);
                // The counter moves only for lines that describe a picture. Skipped lines leave it
                // alone, so the stored numbers are picture positions and not line numbers.
                ++i;
            }
            // This check is fatal because the next line reads the second entry, which does not
            // exist when fewer key frames were found.
            ASSERT_GE(keyFrames.size(), 2u);
            EXPECT_EQ(keyFrames[1] - keyFrames[0], std::string(c.Norm) == "pal" ? 15 : 18);
        }
    }
}

TEST_F(TargetsPresets, PresetsAreFoundIgnoringCaseAndUnderTheEncodersName)
{
    F->ApplyPreset("vpre", "LIBX264-DEFAULT");
    // Applying a preset leaves no flag of its own. The option "direct-pred" among the library
    // options is the proof that the entry was found and its lines were applied.
    EXPECT_NE(std::find(F->FLibOptions.opt_names.begin(), F->FLibOptions.opt_names.end(), "direct-pred"),
              F->FLibOptions.opt_names.end());
    F->PrepareConversion();
    // "default" alone is no known preset. With the encoder set it is looked up as
    // "libx264-default", and the call must not throw.
    F->SetVideoCodec("libx264");
    F->ApplyPreset("vpre", "default");
    // This clears the encoder name, so the next lookups cannot profit from its prefix.
    F->PrepareConversion();
    // "fpre" never uses the table.
    EXPECT_EQ(Raised([&] { F->ApplyPreset("fpre", "libx264-default"); }), "Preset \"libx264-default\" not found");
    // Without an encoder name the name stays as it is.
    EXPECT_EQ(Raised([&] { F->ApplyPreset("vpre", "default"); }), "Preset \"default\" not found");
    // Nothing happens with an empty name or value.
    F->ApplyPreset("", "x");
    F->ApplyPreset("vpre", "");
}

TEST_F(TargetsPresets, PresetFilesAreReadLineByLine)
{
    // The text mixes an empty line, both kinds of line ending and blanks around a whole line. All
    // of these are accepted, and the codec from the last line shows that reading went on to the
    // end.
    WriteFile("good.ffpreset", "\r\n  b=500000 \r\nacodec=mp2\n\n");
    F->ApplyPreset("fpre", Temp("good.ffpreset"));
    EXPECT_EQ(F->FOptions.Faudio_codec_name, "mp2");

    // A file without any line is a valid preset that changes nothing.
    WriteFile("empty.ffpreset", "");
    F->ApplyPreset("fpre", Temp("empty.ffpreset"));

    const std::string blanks = Temp("blanks.ffpreset");
    // Blanks are trimmed around the line but not around "=". The option is therefore looked up as
    // "b " with a trailing blank, and no such option exists.
    WriteFile("blanks.ffpreset", "b = 500000\n");
    EXPECT_EQ(Raised([&] { F->ApplyPreset("fpre", blanks); }),
        blanks + ": Invalid option or argument: \"b = 500000\", parsed as \"b \" = \" 500000\"");

    const std::string comment = Temp("comment.ffpreset");
    // There is no comment syntax: a line starting with "#" is read like any other and refused
    // because it has no "=".
    WriteFile("comment.ffpreset", "# a comment\nb=1\n");
    EXPECT_EQ(Raised([&] { F->ApplyPreset("fpre", comment); }), comment + ": Invalid syntax: \"# a comment\"");

    const std::string novalue = Temp("novalue.ffpreset");
    // An empty value is a syntax error in a file. The call also shows that "vpre" reads a file
    // when the name is not built in.
    WriteFile("novalue.ffpreset", "acodec=\n");
    EXPECT_EQ(Raised([&] { F->ApplyPreset("vpre", novalue); }), novalue + ": Invalid syntax: \"acodec=\"");

    // Lines before a failing one stay applied.
    const std::string partly = Temp("partly.ffpreset");
    // The first line is valid and the second lacks an option name. Nothing is undone after the
    // failure, so the codec from the first line is still set.
    WriteFile("partly.ffpreset", "vcodec=mpeg4\n=1\n");
    // Settings are prepared afresh so that the codec checked below can only come from this file.
    F->PrepareConversion();
    EXPECT_EQ(Raised([&] { F->ApplyPreset("fpre", partly); }), partly + ": Invalid syntax: \"=1\"");
    EXPECT_EQ(F->FOptions.Fvideo_codec_name, "mpeg4");

    EXPECT_EQ(Raised([&] { F->ApplyPreset("fpre", Temp("missing.ffpreset")); }),
        "Preset \"" + Temp("missing.ffpreset") + "\" not found");
}

TEST_F(TargetsPresets, APrefixedNameAppearsInTheMessages)
{
    // The preset name is a full path without an extension. It matches nothing built in, and the
    // file is opened under exactly this name.
    const std::string name = Temp("mine");
    WriteFile("mine", "nonsense_option=1\n");
    // The audio encoder supplies the "mp2-" prefix, which then stands before the path in the error
    // text although the file was opened without it.
    F->SetAudioCodec("mp2");
    // Not built in, neither alone nor as "mp2-<path>": the file itself is read, the prefixed name reported.
    EXPECT_EQ(Raised([&] { F->ApplyPreset("apre", name); }),
        "mp2-" + name + ": Invalid option or argument: \"nonsense_option=1\", parsed as \"nonsense_option\" = \"1\"");
}

}  // namespace
