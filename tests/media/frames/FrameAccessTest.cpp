// Frame access of the probe: decoding pictures in order with their times and types, seeking by time and
// by byte, stepping to key frames and back, the end of the input, still images, and every refusal.
#include "AVProbe.h"
#include "Exceptions.h"
#include "Graphics.h"
#include "Threads.h"

#include "../probe/ProbeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Has no slash at its end, so each use adds its own, as in Fixtures + "/av.mp4".
const std::string Fixtures = TEST_FIXTURES_DIR;

// A clip made with the ffmpeg tool into the build tree once: AOptions between the generated input and the
// output name.
std::string MakeClip(const std::string& AName, const std::string& AOptions)
{
    const std::string path = std::string(TEST_BINARY_DIR) + "/tests/media/frames/" + AName;
    // The generated input gives 25 pictures a second for 2 seconds: 50 pictures, 40000
    // microseconds apart. The tests below rely on these numbers. -y overwrites a clip left by an
    // earlier run, and -nostdin keeps the tool from reading the test's input.
    const std::string command = "ffmpeg -hide_banner -nostdin -loglevel error -y -f lavfi -i "
                                "testsrc=size=160x120:rate=25:duration=2 " + AOptions + " \"" + path + "\"";
    // An EXPECT, because the ASSERT macros can't be used in a function that returns a value. The
    // path is returned even when the command failed.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
}

// The tests work on the one probe FProbe and on FLogged, the lines it has logged, both from the
// base fixture. Picture() turns the held picture into a short text, so one comparison covers time,
// key flag and type.
class FrameAccess : public TProbeFixture {
protected:
    // A failed ASSERT here leaves only Load, not the test that called it: the failure is recorded
    // and the test runs on.
    void Load(const std::string& AFile)
    {
        ASSERT_TRUE(FProbe->LoadFile(AFile)) << FProbe->LastErrMsg();
        // Forgets what loading logged, so that LoggedAt finds only lines from the calls made after
        // it.
        FLogged.clear();
    }

    // pts/key/type of the picture held, as "pts:K/-:T".
    std::string Picture() const
    {
        const TFrameInfo& f = FProbe->FrameInfo();
        // Checked first, as the other fields mean nothing without a picture. The word also makes a
        // failed comparison easy to read.
        if (!f.Ready)
            return "none";
        // Indexed by FFmpeg's picture type: 0 unknown, 1 I, 2 P, 3 B, 4 S. Higher types have no
        // letter here and print as x. A P picture at 40000 that is not a key frame gives
        // "40000:-:P".
        static const char Types[] = "?IPBS";
        return std::to_string(f.PTS) + (f.IsKeyFrame ? ":K:" : ":-:") +
               (f.PictureType < 5 ? Types[f.PictureType] : 'x');
    }

    // Level and whole text must both match; part of a line is not enough. The search covers the
    // lines since FLogged was last cleared.
    bool LoggedAt(TLogLevel ALevel, const std::string& AText) const
    {
        for (const TLogged& line : FLogged)
            if (line.Level == ALevel && line.Text == AText)
                return true;
        return false;
    }
};

TEST_F(FrameAccess, DecodeGivesThePicturesInOrderWithTimesTypesAndSize)
{
    Load(Fixtures + "/av.mp4");
    std::vector<std::string> pictures;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(FProbe->Decode()) << FProbe->LastErrMsg();
        pictures.push_back(Picture());
    }
    // As ffprobe -show_frames says.
    EXPECT_EQ(pictures, (std::vector<std::string>{"0:K:I", "40000:-:P", "80000:-:P"}));
    // Describes the third picture, the last one the loop decoded, so the checks below use its
    // values.
    const TFrameInfo& f = FProbe->FrameInfo();
    EXPECT_EQ(f.Width, 320);
    EXPECT_EQ(f.Height, 240);
    EXPECT_EQ(f.PixFmt, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(f.StreamIndex, 0);
    EXPECT_GT(f.Position, 0);
    // 1024 / 12800 is 0.08 seconds, the same moment as the 80000 microseconds in PTS.
    EXPECT_EQ(f.OriginalPTS, 1024); // the stream's time base is 1/12800
    ASSERT_NE(f.Picture.data[0], nullptr);
    // One byte for each luma sample and no padding, so the line size equals the width.
    EXPECT_EQ(f.Picture.linesize[0], 320);
    // YUV 4:2:0 needs one and a half bytes a pixel: 320 * 240 * 3 / 2 = 115200. The size may be
    // larger, but not smaller.
    EXPECT_GE(f.Size, 320 * 240 * 3 / 2);
    EXPECT_GT(FProbe->Position(), 0);
}

TEST_F(FrameAccess, TheEndOfTheInputComesAfterTheLastPictureAndASeekClearsIt)
{
    Load(Fixtures + "/av_g25.mp4");
    int pictures = 0;
    int64_t last = 0;
    // Decode returns false at the end of the input as well as on an error, so the checks after the
    // loop tell which of the two ended it.
    while (FProbe->Decode()) {
        ++pictures;
        last = FProbe->FrameInfo().PTS;
    }
    EXPECT_EQ(pictures, 125);
    // The first of the 125 pictures is at 0, so the last is at 124 * 40000 = 4960000.
    EXPECT_EQ(last, 4960000);
    EXPECT_TRUE(FProbe->Eof());
    EXPECT_EQ(FProbe->LastErrMsg(), "stream eof reached.");
    EXPECT_TRUE(LoggedAt(llInfo, "stream eof reached."));
    EXPECT_EQ(Picture(), "4960000:-:P") << "the last picture stays until something clears it";
    // Cleared so that the line found below must come from the second call: decoding at the end
    // fails again and logs again.
    FLogged.clear();
    EXPECT_FALSE(FProbe->Decode());
    EXPECT_TRUE(LoggedAt(llInfo, "stream eof reached."));

    // The end is a state of the probe that lasts until a seek. Without one, the next Decode would
    // fail as the call above did.
    ASSERT_TRUE(FProbe->Seek(0));
    EXPECT_FALSE(FProbe->Eof());
    ASSERT_TRUE(FProbe->Decode());
    EXPECT_EQ(Picture(), "0:K:I");
}

TEST_F(FrameAccess, DecodingDrainsTheDecoderSoBFramePicturesAreNotLost)
{
    // -bf 2 allows two B pictures in a row. They are stored after the later picture they refer to,
    // so the decoder still holds pictures back when the file's packets run out.
    const std::string clip = MakeClip("bframes.avi", "-c:v mpeg4 -bf 2 -g 12");
    Load(clip);
    std::vector<int64_t> times;
    std::string types;
    while (FProbe->Decode()) {
        times.push_back(FProbe->FrameInfo().PTS);
        // The remainder keeps the index within the four letters. I, P and B are 1, 2 and 3 and
        // keep their own letter.
        types += "?IPB"[FProbe->FrameInfo().PictureType % 4];
    }
    // Every picture, evenly spaced. As ffprobe shows, the AVI stamps its first picture one frame late, and
    // the last one, which only the drain gives, carries no time at all.
    ASSERT_EQ(times.size(), 50u);
    // Stops before the last entry, which has no time. times[0] is 40000, times[1] is 80000, and so
    // on to times[48] at 1960000.
    for (size_t i = 0; i + 1 < times.size(); ++i)
        EXPECT_EQ(times[i], int64_t(i + 1) * 40000) << i;
    EXPECT_EQ(times.back(), AV_NOPTS_VALUE);
    // Makes sure the clip really holds B pictures; without them the test would prove nothing about
    // the drain.
    EXPECT_NE(types.find('B'), std::string::npos) << types;
    EXPECT_EQ(FProbe->LastErrMsg(), "stream eof reached.");
}

TEST_F(FrameAccess, SteppingBackFromAFirstPictureAfterTheStartGivesUp)
{
    // The AVI stamps its first picture one frame after the stream's start: every backward seek brings the
    // same picture back, so the search ends once its target lies before the start.
    Load(MakeClip("late_first.avi", "-c:v mpeg4 -bf 2 -g 12"));
    ASSERT_TRUE(FProbe->Decode());
    ASSERT_EQ(FProbe->FrameInfo().PTS, 40000);
    EXPECT_FALSE(FProbe->DecodePreviousKeyFrame());
    // rfind with position 0 tests only whether the message begins with this text. What follows it
    // is left open, and is printed if the check fails.
    EXPECT_EQ(FProbe->LastErrMsg().rfind("Could not seek to the previous key-frame. ", 0), 0u) << FProbe->LastErrMsg();
    // Stepping back by one picture gives up in the same way as stepping back to a key frame.
    EXPECT_FALSE(FProbe->DecodePreviousFrame());
}

TEST_F(FrameAccess, SeekByTimeAndByByte)
{
    Load(Fixtures + "/av_g25.mp4");
    // Each row is a target in microseconds, the flags, the expected result and the picture the
    // next Decode must give. The key frames of this clip are one second apart, so 2500000 lies
    // halfway between two of them and shows which way the seek rounds.
    const struct {
        const char* Name;
        int64_t Target;
        TSeekFlags Flags;
        bool Result;
        const char* Picture;
    } cases[] = {
        {"to a key frame", 2000000, {}, true, "2000000:K:I"},
        {"forward to the next key frame", 2500000, {}, true, "3000000:K:I"},
        {"backward to the key frame before", 2500000, {sfBackward}, true, "2000000:K:I"},
        {"to the start", 0, {}, true, "0:K:I"},
        {"below the start", -3000000, {}, true, "0:K:I"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Puts a picture in the probe, so that the Ready check after the seek shows that the seek
        // removed it.
        ASSERT_TRUE(FProbe->Decode()); // something to clear
        EXPECT_EQ(FProbe->Seek(c.Target, c.Flags), c.Result) << FProbe->LastErrMsg();
        EXPECT_FALSE(FProbe->FrameInfo().Ready) << "a seek clears the picture";
        ASSERT_TRUE(FProbe->Decode()) << FProbe->LastErrMsg();
        EXPECT_EQ(Picture(), c.Picture);
    }

    // Beyond the end: the seek fails, with the time in seconds; and by byte, in bytes.
    EXPECT_FALSE(FProbe->Seek(100000000));
    EXPECT_EQ(FProbe->LastErrMsg(), "could not seek to position 100.000 seconds");
    EXPECT_TRUE(LoggedAt(llError, "could not seek to position 100.000 seconds"));
    // The loop's last Decode left a picture held, so this shows that a failed seek clears it too.
    EXPECT_FALSE(FProbe->FrameInfo().Ready);
    // The MP4 demuxer cannot seek by byte.
    EXPECT_FALSE(FProbe->Seek(1000, {sfByte}));
    EXPECT_EQ(FProbe->LastErrMsg(), "could not seek to position 1000 bytes");

    // An MPEG program stream can: the value is a byte position, with no start-time offset.
    Load(Fixtures + "/ntsc.mpg");
    // Two pictures are read to move away from the start. Only the seek can then bring back the
    // picture at 0.
    ASSERT_TRUE(FProbe->Decode());
    ASSERT_TRUE(FProbe->Decode());
    EXPECT_TRUE(FProbe->Seek(0, {sfByte})) << FProbe->LastErrMsg();
    ASSERT_TRUE(FProbe->Decode()) << FProbe->LastErrMsg();
    EXPECT_EQ(Picture(), "0:K:I");
}

TEST_F(FrameAccess, StepsToKeyFramesAndBack)
{
    Load(Fixtures + "/av_g25.mp4");
    ASSERT_TRUE(FProbe->Seek(2000000));
    ASSERT_TRUE(FProbe->Decode());
    ASSERT_TRUE(FProbe->DecodePreviousFrame()) << FProbe->LastErrMsg();
    // One picture before 2000000 is 1960000. It is not a key frame, so the probe can't reach it by
    // a seek alone: it has to decode up to it from an earlier one.
    EXPECT_EQ(Picture(), "1960000:-:P");
    ASSERT_TRUE(FProbe->DecodePreviousFrame()) << FProbe->LastErrMsg();
    EXPECT_EQ(Picture(), "1920000:-:P");
    ASSERT_TRUE(FProbe->DecodePreviousKeyFrame()) << FProbe->LastErrMsg();
    // From 1920000 the nearest key frame before is the one at 1000000.
    EXPECT_EQ(Picture(), "1000000:K:I");
    ASSERT_TRUE(FProbe->DecodeNextKeyFrame()) << FProbe->LastErrMsg();
    EXPECT_EQ(Picture(), "2000000:K:I");
    ASSERT_TRUE(FProbe->DecodeNextKeyFrame());
    EXPECT_EQ(Picture(), "3000000:K:I");

    // Just after a key frame the previous picture is that key frame.
    ASSERT_TRUE(FProbe->Decode());
    ASSERT_TRUE(FProbe->DecodePreviousFrame());
    EXPECT_EQ(Picture(), "3000000:K:I");

    // At the first picture there is nothing before it: the first picture again.
    ASSERT_TRUE(FProbe->Seek(0));
    ASSERT_TRUE(FProbe->Decode());
    // Succeeds here, unlike in the late_first.avi test: this clip's first picture lies at the very
    // start, at 0.
    ASSERT_TRUE(FProbe->DecodePreviousKeyFrame());
    EXPECT_EQ(Picture(), "0:K:I");

    // With no picture held and none before, the search starts from the end of the file.
    ASSERT_TRUE(FProbe->LoadFile(Fixtures + "/av_g25.mp4"));
    ASSERT_TRUE(FProbe->DecodePreviousKeyFrame()) << FProbe->LastErrMsg();
    // The clip's last picture is at 4960000, so the last key frame is the one at 4000000.
    EXPECT_EQ(Picture(), "4000000:K:I");
}

TEST_F(FrameAccess, TimesCountFromTheStartOfAStreamThatStartsLate)
{
    // The offset makes the file's stamps begin at 3 seconds, while PTS must still read 0 for the
    // first picture. With -g 25 at 25 pictures a second, the next key frame comes one second
    // later, at 1000000.
    const std::string clip = MakeClip("late.mkv", "-c:v mpeg4 -g 25 -output_ts_offset 3");
    Load(clip);
    ASSERT_TRUE(FProbe->Decode());
    EXPECT_EQ(Picture(), "0:K:I");
    ASSERT_TRUE(FProbe->Seek(1000000)) << FProbe->LastErrMsg();
    ASSERT_TRUE(FProbe->Decode()) << FProbe->LastErrMsg();
    EXPECT_EQ(Picture(), "1000000:K:I");
    // A time read from the picture goes back to the same picture.
    const int64_t t = FProbe->FrameInfo().PTS;
    // Moves on by one picture, so that the time found at the end must come from the seek and not
    // from the picture still held.
    ASSERT_TRUE(FProbe->Decode());
    ASSERT_TRUE(FProbe->Seek(t, {sfBackward}));
    ASSERT_TRUE(FProbe->Decode());
    EXPECT_EQ(FProbe->FrameInfo().PTS, t);
}

TEST_F(FrameAccess, StillImagesGiveTheirPictureAgainAndCannotBeSought)
{
    for (const char* name : {"still.jpg", "still.png"}) {
        SCOPED_TRACE(name);
        Load(Fixtures + "/" + name);
        ASSERT_TRUE(FProbe->Decode()) << FProbe->LastErrMsg();
        EXPECT_EQ(FProbe->FrameInfo().Width, 320);
        // A video would reach its end after its only picture; a still image gives it on each call.
        EXPECT_TRUE(FProbe->Decode()) << "the same picture again";
        EXPECT_TRUE(FProbe->FrameInfo().Ready);
        EXPECT_FALSE(FProbe->Seek(0));
        EXPECT_EQ(FProbe->LastErrMsg(), "\"image2\" format cannot to be seeked.");
        // Logged as information, while a seek beyond the end of a video is logged as an error.
        EXPECT_TRUE(LoggedAt(llInfo, "\"image2\" format cannot to be seeked."));
    }
}

TEST_F(FrameAccess, RefusalsAndTheirTexts)
{
    // No file.
    EXPECT_FALSE(FProbe->Decode());
    EXPECT_EQ(FProbe->LastErrMsg(), "file not loaded.");
    EXPECT_FALSE(FProbe->Seek(0));
    EXPECT_EQ(FProbe->Position(), -1);
    EXPECT_TRUE(LoggedAt(llWarning, "file not loaded."));

    Load(Fixtures + "/tagged.mp3");
    EXPECT_FALSE(FProbe->Decode());
    EXPECT_EQ(FProbe->LastErrMsg(), "no video stream.");
    EXPECT_TRUE(LoggedAt(llError, "no video stream."));
    EXPECT_FALSE(FProbe->DecodePreviousFrame());

    Load(Fixtures + "/av.mp4");
    const struct {
        int Index;
        // Stream 1 exists but is not video, while index 7 is outside the file's streams. The two
        // cases have different messages.
        const char* Text;
    } cases[] = {{1, "stream #1 is not video stream."}, {7, "stream index #7 is invalid."}};
    for (const auto& c : cases) {
        EXPECT_FALSE(FProbe->Decode(c.Index));
        EXPECT_EQ(FProbe->LastErrMsg(), c.Text);
    }

    // Another component's context: every operation that would move its position raises.
    TAVProbe* owner = new TAVProbe(nullptr);
    ASSERT_TRUE(owner->LoadFile(Fixtures + "/av.mp4"));
    FProbe->SetFileHandle(owner->FileHandle());
    // The plus turns each lambda into a plain function pointer. The lambdas would otherwise all
    // have different types and could not share one list.
    for (auto op : {+[](TAVProbe* p) { p->Seek(0); }, +[](TAVProbe* p) { p->Decode(); },
                    +[](TAVProbe* p) { p->DecodeNextKeyFrame(); }, +[](TAVProbe* p) { p->DecodePreviousFrame(); },
                    +[](TAVProbe* p) { p->DecodePreviousKeyFrame(); }}) {
        try {
            op(FProbe);
            // Reached only when the call returned without raising, which is the failure this loop
            // looks for.
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "file cannot be seeked, handle is readonly.");
        }
    }
    // The refused calls left the probe's own state alone: no end of input and no picture.
    EXPECT_FALSE(FProbe->Eof());
    EXPECT_FALSE(FProbe->FrameInfo().Ready);
    // The borrowed handle is given up before its owner is freed, so FProbe doesn't keep a handle
    // to a file that is gone.
    FProbe->SetFileHandle(nullptr);
    owner->Free();
}

TEST_F(FrameAccess, CopyToBitmapGivesA24BitCopyOfThePicture)
{
    Load(Fixtures + "/av.mp4");
    TBitmap* bitmap = new TBitmap();
    // Frees the bitmap however the test is left, also when an ASSERT returns early.
    struct TFree {
        TBitmap* B;
        ~TFree() { B->Free(); }
    } freeBitmap{bitmap};
    EXPECT_FALSE(FProbe->CopyToBitmap(bitmap));
    EXPECT_EQ(FProbe->LastErrMsg(), "picture not ready, please decode first");
    EXPECT_TRUE(LoggedAt(llError, "picture not ready, please decode first"));

    ASSERT_TRUE(FProbe->Decode());
    ASSERT_TRUE(FProbe->CopyToBitmap(bitmap));
    EXPECT_EQ(bitmap->Width(), 320);
    EXPECT_EQ(bitmap->Height(), 240);
    EXPECT_EQ(bitmap->PixelFormat(), pf24bit);
    // The first picture as the ffmpeg tool converts it to 24-bit BGR.
    const std::string raw = std::string(TEST_BINARY_DIR) + "/tests/media/frames/first.bgr";
    const std::string command = "ffmpeg -hide_banner -nostdin -loglevel error -y -i \"" + Fixtures +
                                "/av.mp4\" -frames:v 1 -pix_fmt bgr24 -f rawvideo \"" + raw + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string expected;
    if (FILE* f = std::fopen(raw.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            expected.append(buf, n);
        std::fclose(f);
    }
    // The raw output has no header and no gaps between rows: 320 * 240 * 3 = 230400 bytes. The
    // comparison below reads that many, so a shorter file must stop the test here.
    ASSERT_EQ(expected.size(), 320u * 240 * 3);
    // Counts samples that differ by more than 24 of 255. The two conversions may round
    // differently, so up to 1 % of the samples, 2304 of 230400, may be that far off.
    int far = 0;
    for (int y = 0; y < 240; ++y) {
        // Fetched row by row, as the bitmap's rows need not follow one another in memory the way
        // those of the raw file do. Row y of the file starts at y * 960.
        const uint8_t* row = bitmap->ScanLine(y);
        for (int x = 0; x < 320 * 3; ++x)
            far += std::abs(int(row[x]) - int(uint8_t(expected[size_t(y) * 960 + x]))) > 24;
    }
    EXPECT_LT(far, 320 * 240 * 3 / 100) << "more than 1 % of the samples differ";

    // The copy is the caller's: a later picture does not change it.
    auto rows = [](TBitmap* ABitmap) {
        std::string bytes;
        for (int y = 0; y < ABitmap->Height(); ++y)
            bytes.append(reinterpret_cast<const char*>(ABitmap->ScanLine(y)), size_t(ABitmap->Width()) * 3);
        return bytes;
    };
    const std::string first = rows(bitmap);
    // Goes 25 pictures on, one second of the clip, so that the pattern has clearly changed.
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(FProbe->Decode());
    TBitmap* second = new TBitmap();
    TFree freeSecond{second};
    ASSERT_TRUE(FProbe->CopyToBitmap(second));
    EXPECT_NE(rows(second), first) << "the test pattern moves";
    EXPECT_EQ(rows(bitmap), first);
}

TEST_F(FrameAccess, ATruncatedFileEndsAfterItsLastWholePicture)
{
    const std::string cut = std::string(TEST_BINARY_DIR) + "/tests/media/frames/truncated.avi";
    // Keeps the first 300000 bytes, wherever in a picture that cut falls.
    const std::string command = "head -c 300000 \"" + Fixtures + "/long.avi\" > \"" + cut + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    Load(cut);
    int pictures = 0;
    // The limit of 1000 stops the loop if the probe should go on giving pictures without reaching
    // an end.
    while (FProbe->Decode() && pictures < 1000)
        ++pictures;
    EXPECT_LT(pictures, 1000);
    // The cut is reported as a normal end of the input, not as a decoding error.
    EXPECT_TRUE(FProbe->Eof());
    EXPECT_EQ(FProbe->LastErrMsg(), "stream eof reached.");
}

// The driver's output of one call.
std::string Driver(const std::string& AArgs)
{
    // Only standard output is compared; what the tool writes to standard error is dropped.
    const std::string command = std::string(TEST_BINARY_DIR) + "/tools/ffconv frames " + AArgs + " 2>/dev/null";
    std::string out;
    // If the command can't be started the result stays empty, and the caller's comparison fails.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, pipe))
            out += buf;
        pclose(pipe);
    }
    return out;
}

TEST_F(FrameAccess, TheDriverPrintsOneLinePerResult)
{
    const std::string f = Fixtures + "/";
    // The options run in the order given, on one probe. The last seek is by byte, which an MP4
    // refuses, so its message counts in bytes and not in seconds.
    EXPECT_EQ(Driver(f + "av_g25.mp4 --seek 2000000 --decode 1 --prev --seek 100000000 --seek 0 --byte"),
              "seek ok=1 eof=0\n"
              "decode ok=1 pts=2000000 key=1 type=I pos=72778 w=320 h=240 eof=0\n"
              "prev ok=1 pts=1960000 key=0 type=P pos=71502 w=320 h=240 eof=0\n"
              "seek ok=0 msg=\"could not seek to position 100.000 seconds\" eof=0\n"
              "seek ok=0 msg=\"could not seek to position 0 bytes\" eof=0\n");
    // Quotes inside a message are printed with a backslash, so the quoted msg value can still be
    // read to its end.
    EXPECT_EQ(Driver(f + "still.png --decode 2 --seek 0"),
              "decode ok=1 pts=0 key=1 type=I pos=0 w=320 h=240 eof=0\n"
              "decode ok=1 pts=0 key=1 type=I pos=0 w=320 h=240 eof=0\n"
              "seek ok=0 msg=\"\\\"image2\\\" format cannot to be seeked.\" eof=0\n");
    EXPECT_EQ(Driver(f + "tagged.mp3 --decode 3"), "decode ok=0 msg=\"no video stream.\" eof=0\n");
    const std::string bmp = std::string(TEST_BINARY_DIR) + "/tests/media/frames/prev.bmp";
    // The first --bmp comes before any picture is decoded and is refused; the second one writes
    // the file that is read back below.
    EXPECT_EQ(Driver(f + "av_g25.mp4 --bmp " + bmp + " --decode 1 --bmp " + bmp),
              "bmp ok=0 msg=\"picture not ready, please decode first\" eof=0\n"
              "decode ok=1 pts=0 key=1 type=I pos=386 w=320 h=240 eof=0\n"
              "bmp ok=1 pts=0 key=1 type=I pos=386 w=320 h=240 eof=0\n");
    TBitmap* saved = new TBitmap();
    saved->LoadFromFile(bmp);
    EXPECT_EQ(saved->Width(), 320);
    EXPECT_EQ(saved->Height(), 240);
    EXPECT_EQ(saved->PixelFormat(), pf24bit);
    saved->Free();
    // "--decode N" stops at its first failure.
    const std::string all = Driver(f + "av_g25.mp4 --decode 200");
    // 125 lines for the pictures and one for the failure at the end, although 200 were asked for.
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 126);
    EXPECT_NE(all.find("decode ok=0 msg=\"stream eof reached.\" eof=1\n"), std::string::npos);
}

}  // namespace
