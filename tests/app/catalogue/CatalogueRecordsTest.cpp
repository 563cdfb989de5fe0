// The add's settings copy, a run's rebuild from the row and the adaptation to the current libraries.
#include <gtest/gtest.h>

#include "Catalogue.h"
#include "Exceptions.h"
#include "FFmpegLogger.h"

namespace {

TCurrentFileSettings MappedSettings(int Key)
{
    int g = -1, f = -1;
    // A non-fatal check, because the fatal macros need a function returning void. A failed lookup
    // is reported here and the positions may stay at -1.
    EXPECT_TRUE(KeyPositions(MainCatalogue, Key, g, f));
    TCurrentFileSettings s;
    s.Video_AddFileName = "/in/src.mkv";
    // The folder does not exist, so no file in it can cause a numbered output name.
    ApplyProfileSettings(MainCatalogue, g, f, {"/nonexistent-folder", false, {}}, s);
    return s;
}

}  // namespace

TEST(CatalogueRecords, SettingsCopyOfAnAdd)
{
    TCurrentFileSettings s = MappedSettings(1302);
    s.Video_AudioSampleRate = "AUTO";
    TOutputOptions o;
    CopySettingsToOutputOptions(s, o);
    EXPECT_EQ(o.VideoCodec, "libxvid");
    EXPECT_EQ(o.VideoPreset, "");
    EXPECT_EQ(o.AudioCodec, "libfaac");
    EXPECT_EQ(o.FrameSize, "640*480");
    EXPECT_EQ(o.FrameRate, "30");
    EXPECT_EQ(o.VideoBitrate, 1200000);
    EXPECT_EQ(o.AudioBitrate, 128000);
    EXPECT_EQ(o.AudioChannels, 2);
    EXPECT_EQ(o.AudioSampleRate, -1);  // "AUTO" keeps the default
    EXPECT_EQ(o.AudioVolume, 256);
    EXPECT_EQ(o.TargetType, ttIgnore);
    EXPECT_EQ(o.NormType, ntAuto);
    EXPECT_EQ(o.FileExt, "");  // the add never sets the extension
    EXPECT_EQ(o.FileName, "");

    s = MappedSettings(302);
    // A fresh record, so the preset can only come from this copy. It goes with the libx264 codec;
    // the libxvid entry above left it empty.
    TOutputOptions x264;
    CopySettingsToOutputOptions(s, x264);
    EXPECT_EQ(x264.VideoPreset, "libx264-default");

    // This entry names a target type. The copy turns it into a target and a norm, while codec and
    // bitrates stay unset.
    s = MappedSettings(113);
    TOutputOptions vcd;
    CopySettingsToOutputOptions(s, vcd);
    EXPECT_EQ(vcd.TargetType, ttVCD);
    EXPECT_EQ(vcd.NormType, ntPAL);
    EXPECT_EQ(vcd.VideoBitrate, -1);  // -1000: not set
    EXPECT_EQ(vcd.AudioBitrate, -1);
    EXPECT_EQ(vcd.VideoCodec, "");

    // The volume is stored as text and converted during the copy, so a text that is no number
    // raises the conversion error.
    s.Video_AudioVolume = "loud";
    EXPECT_THROW(CopySettingsToOutputOptions(s, vcd), EConvertError);
    s.Video_AudioVolume = "128";
    // -2000 counts as not set, just like -1000. The new record below shows this as its untouched
    // default of -1.
    s.Video_AudioBitrate = -2000;
    TOutputOptions quiet;
    CopySettingsToOutputOptions(s, quiet);
    EXPECT_EQ(quiet.AudioVolume, 128);
    EXPECT_EQ(quiet.AudioBitrate, -1);
}

// The columns alone decide every field they carry: an empty or "AUTO" column, and "-1000" or "-2000" for
// a bitrate, leave the field unset whatever the record held; the fields no column carries stay.
TEST(CatalogueRecords, RowUpdateOfARun)
{
    TOutputOptions o;
    InitOutputOptions(o);
    // The record is filled with values that differ from the defaults, so a field the update fails
    // to reset is easy to spot.
    o.VideoCodec = "slot";
    o.VideoPreset = "slotpreset";
    o.AudioCodec = "slotaudio";
    o.TargetType = ttDVD;
    o.NormType = ntNTSC;
    o.AudioBitrate = 64000;
    o.AudioSampleRate = 22050;
    o.AudioChannels = 6;
    o.FrameSize = "720*576";
    o.FrameRate = "25";
    o.VideoBitrate = 5000000;
    o.FrameAspectRatio = "16:9";
    o.AudioVolume = 128;
    o.FileFormat = "mpegts";
    // Column order: video codec, audio codec, channels, tag, extension, frame size, video bitrate,
    // frame rate, audio bitrate, sample rate, aspect, disable video, target type, norm. The tag is
    // the one column here that sets something.
    TRowColumns row{"", "AUTO", "", "XVID", "", "", "", "", "-2000", "AUTO", "", "", "", ""};
    UpdateOutputOptionsFromRow(row, o);
    EXPECT_EQ(o.VideoCodec, "");
    EXPECT_EQ(o.VideoPreset, "");
    EXPECT_EQ(o.AudioCodec, "");
    EXPECT_EQ(o.VideoTag, "XVID");
    EXPECT_EQ(o.AudioBitrate, -1);
    EXPECT_EQ(o.AudioSampleRate, -1);
    EXPECT_EQ(o.AudioChannels, -1);
    EXPECT_EQ(o.FrameSize, "");
    EXPECT_EQ(o.FrameRate, "");
    EXPECT_EQ(o.VideoBitrate, -1);
    EXPECT_EQ(o.FrameAspectRatio, "");
    EXPECT_FALSE(o.DisableVideo);
    EXPECT_EQ(o.TargetType, ttIgnore);
    EXPECT_EQ(o.NormType, ntAuto);
    EXPECT_EQ(o.AudioVolume, 128) << "no column carries the volume";
    EXPECT_EQ(o.FileFormat, "mpegts");
    // The row array begins at the first settings column, so a column constant needs this offset to
    // become an index.
    row[rcAudioBitrate - FirstSettingsColumn] = "-1000";
    row[rcVideoBitrate - FirstSettingsColumn] = "-1000";
    UpdateOutputOptionsFromRow(row, o);
    EXPECT_EQ(o.AudioBitrate, -1);
    EXPECT_EQ(o.VideoBitrate, -1);

    // A full row written over the same record. A bitrate of "-1" also ends up unset, and the
    // libx264 codec brings its preset back.
    row = {"libx264", "libfaac", "2", "XVID", ".mp4", "640*480", "-1000", "25", "-1", "48000", "16:9", "True", "vcd", "NTSC"};
    UpdateOutputOptionsFromRow(row, o);
    EXPECT_EQ(o.VideoCodec, "libx264");
    EXPECT_EQ(o.VideoPreset, "libx264-default");
    EXPECT_EQ(o.VideoTag, "");  // no tag with libx264
    EXPECT_EQ(o.FileExt, ".mp4");
    EXPECT_EQ(o.VideoBitrate, -1);
    EXPECT_EQ(o.AudioBitrate, -1);
    EXPECT_EQ(o.AudioSampleRate, 48000);
    EXPECT_EQ(o.FrameAspectRatio, "16:9");
    EXPECT_TRUE(o.DisableVideo);
    EXPECT_EQ(o.TargetType, ttVCD);
    EXPECT_EQ(o.NormType, ntNTSC);

    // The channel count is converted as a number, so a word raises the error instead of being
    // taken as unset.
    row[rcAudioChannels - FirstSettingsColumn] = "two";
    EXPECT_THROW(UpdateOutputOptionsFromRow(row, o), EConvertError);
}

TEST(CatalogueRecords, AdaptationsToTheCurrentLibraries)
{
    struct TCase {
        std::string_view VideoCodec, Tag, AudioCodec, Output;
        bool NoVideo;
        std::string_view ExpectVideo, ExpectTag, ExpectAudio;
        size_t Lines;
    };
    // The output extension decides most cases, whatever its letter case: libfaac becomes aac for
    // .mp4 but mp2 for .vob and .MPG. The tag DX50 is dropped for .mp4 and kept for .avi. A .mov
    // without a video codec gets mpeg4, unless video is disabled. The last number is the count of
    // logged lines, one per change.
    const TCase cases[] = {
        {"mpeg4", "", "libfaac", "a.mp4", false, "mpeg4", "", "aac", 1},
        {"", "", "libfaac", "a.vob", false, "", "", "mp2", 1},
        {"mpeg2video", "", "libfaac", "a.MPG", false, "mpeg2video", "", "mp2", 1},
        {"mpeg2video", "", "aac", "a.mpeg", false, "mpeg2video", "", "mp2", 1},
        {"msmpeg4v1", "", "libmp3lame", "a.avi", false, "msmpeg4v2", "", "libmp3lame", 1},
        {"mpeg4", "DX50", "libfaac", "a.mp4", false, "mpeg4", "", "aac", 2},
        {"mpeg4", "DX50", "libmp3lame", "a.avi", false, "mpeg4", "DX50", "libmp3lame", 0},
        {"mpeg4", "XVID", "", "a.3g2", false, "mpeg4", "", "", 1},
        {"h263", "", "libamr_nb", "a.3gp", false, "h263", "", "libopencore_amrnb", 1},
        {"", "", "libfaac", "a.mov", false, "mpeg4", "", "aac", 2},
        {"", "", "libmp3lame", "a.mov", true, "", "", "libmp3lame", 0},
        {"", "", "libmp3lame", "a.mp3", true, "", "", "libmp3lame", 0},
        {"", "", "", "a.mpg", false, "", "", "", 0},
    };
    for (const TCase& c : cases) {
        TOutputOptions o;
        o.VideoCodec = c.VideoCodec;
        o.VideoTag = c.Tag;
        o.AudioCodec = c.AudioCodec;
        o.DisableVideo = c.NoVideo;
        // Set so that the check below can show that replacing the encoder leaves the bitrate
        // alone.
        o.AudioBitrate = 128000;
        // A new log for each case, because a log suppresses lines it has already written and would
        // spoil the counts.
        TAdaptationLog log;
        AdaptOutputOptions(o, c.Output, log);
        EXPECT_EQ(o.VideoCodec, c.ExpectVideo) << c.Output;
        EXPECT_EQ(o.VideoTag, c.ExpectTag) << c.Output;
        EXPECT_EQ(o.AudioCodec, c.ExpectAudio) << c.Output;
        EXPECT_EQ(o.AudioBitrate, 128000);
        EXPECT_EQ(log.Lines().size(), c.Lines) << c.Output;
    }
}

TEST(CatalogueRecords, EachAdaptationIsLoggedOncePerJob)
{
    std::vector<std::string> sunk;
    // The sink receives lines as they are logged, so it shows directly whether the second call
    // adds a repeat.
    TAdaptationLog log([&](const std::string& line) { sunk.push_back(line); });
    TOutputOptions o;
    o.AudioCodec = "libfaac";
    AdaptOutputOptions(o, "/out/a.mp4", log);
    o.AudioCodec = "libfaac";  // the row brings it back
    AdaptOutputOptions(o, "/out/a.mp4", log);
    EXPECT_EQ(sunk, (std::vector<std::string>{"Audio encoder libfaac replaced by aac"}));
    // The second call still replaces the encoder; just the log line is left out.
    EXPECT_EQ(o.AudioCodec, "aac");
}

TEST(CatalogueRecords, AdaptationsReachTheEngineLogAtInfo)
{
    TFFLogger* logger = GetFFLogger();
    // The logger is shared by the whole process, so its setting is saved here and put back before
    // the results are checked.
    const bool trigger = logger->TriggerEventInMainThread();
    // The test runs no main-thread event loop, so the handler must not depend on one to receive
    // the lines.
    logger->SetTriggerEventInMainThread(false);
    std::vector<std::pair<TLogLevel, std::string>> logged;
    // The handler holds a reference to the local vector, so it must be detached before this test
    // ends.
    logger->OnLog = TLogEvent::FromCallable([&](TObject*, uint32_t, TLogLevel Level, const std::string& Text) {
        logged.emplace_back(Level, Text);
    });
    // The context is text, never a format: a file name may hold "%".
    TAdaptationLog log(EngineLogSink("holiday 100%s.avi: "));
    TOutputOptions o;
    o.VideoCodec = "mpeg4";
    o.VideoTag = "DX50";
    o.AudioCodec = "libfaac";
    AdaptOutputOptions(o, "/out/holiday.mp4", log);
    // Brings back the encoder but not the tag, so the second call has one replacement to make and
    // nothing new to log.
    o.AudioCodec = "libfaac";
    AdaptOutputOptions(o, "/out/holiday.mp4", log);
    logger->OnLog = nullptr;
    logger->SetTriggerEventInMainThread(trigger);

    // Audio comes before the tag, and the two calls together give two lines. The "%s" in the
    // context arrives unchanged.
    const std::vector<std::pair<TLogLevel, std::string>> expected = {
        {llInfo, "holiday 100%s.avi: Audio encoder libfaac replaced by aac"},
        {llInfo, "holiday 100%s.avi: Video tag DX50 dropped for .mp4 output"}};
    EXPECT_EQ(logged, expected);
}
