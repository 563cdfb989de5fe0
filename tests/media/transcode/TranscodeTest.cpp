// Opening files and converting the short fixtures from end to end.
#include "../ConversionTestSupport.h"
#include "../MediaMutants.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

struct TRun {
    bool Opened = false;
    std::string Error;
    bool Finished = false;
    bool Failed = false;
    std::string Message;
};

class TProgressRecorder : public TObject {
public:
    void OnProgress(TObject*, int AFile, int AFrame, int, float, float, int64_t ASize, int64_t ATime, int64_t ATotal)
    {
        {
            std::lock_guard<std::mutex> lock(Lock);
            Reports.push_back({AFile, AFrame, ASize, ATime, ATotal});
        }
        if (OnReport)
            OnReport();
    }
    std::function<void()> OnReport;   // called after each report is recorded
    struct TReport {
        int File, Frame;
        int64_t Size, Time, Total;
    };
    std::mutex Lock;
    std::vector<TReport> Reports;
};

class TranscodeBase : public ConversionTestBase {
protected:
    // Opens the inputs with their options, then the output with its options, then converts on the caller's
    // thread.
    TRun Convert(const std::vector<std::pair<std::vector<std::string>, std::string>>& AInputs,
        const std::string& AOutput, const std::vector<std::string>& AOutputOptions, bool AJoin = false,
        const std::vector<std::string>& AAfter = {}, TProgressRecorder* AProgress = nullptr)
    {
        TRun run;
        TCustomFFmpeg f(20);
        f.PrepareConversion();
        f.ReportInterval = 0;
        if (AProgress)
            f.OnProgress = TProgressEvent(AProgress, &TProgressRecorder::OnProgress);
        try {
            for (auto& [options, file] : AInputs) {
                ApplyOptions(f, options);
                if (!f.OpenInputFile(file)) {
                    run.Error = f.LastErrMsg();
                    return run;
                }
            }
            ApplyOptions(f, AOutputOptions);
            if (f.OpenOutputFile(AOutput, AJoin) < 0) {
                run.Error = f.LastErrMsg();
                return run;
            }
            ApplyOptions(f, AAfter);
        } catch (const std::exception& e) {
            run.Error = e.what();
            return run;
        }
        run.Opened = true;
        EXPECT_EQ(f.StartConvert(false), nullptr);
        run.Finished = f.Finished();
        run.Failed = f.FatalException();
        run.Message = f.FatalMessage();
        return run;
    }
    TRun Convert(const std::string& AInput, const std::string& AOutput, const std::vector<std::string>& AOptions)
    {
        return Convert({{{}, AInput}}, AOutput, AOptions);
    }

    // What a command writes on standard output (its error output is dropped).
    static std::string Output(const std::string& ACommand) { return Read(ACommand + " 2>/dev/null"); }
    // What a command writes on its error output (its standard output is dropped).
    static std::string ErrorOutput(const std::string& ACommand) { return Read(ACommand + " 2>&1 >/dev/null"); }
    static std::string Read(const std::string& ACommand)
    {
        std::string out;
        if (FILE* p = popen(ACommand.c_str(), "r")) {
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0)
                out.append(buf, n);
            pclose(p);
        }
        return out;
    }
    // The longest audio frame of a file's sound, in seconds (the tolerance of a place in it).
    static double AudioFrame(const std::string& AFile)
    {
        std::istringstream durations(Output("ffprobe -v error -select_streams a:0 -show_entries packet=duration_time "
                                            "-of csv=p=0 '" + AFile + "'"));
        double longest = 0, d = 0;
        while (durations >> d)
            longest = std::max(longest, d);
        return longest;
    }
    // Runs the ffmpeg tool quietly; true when it succeeded.
    static bool Tool(const std::string& AArgs)
    {
        return std::system(("ffmpeg -hide_banner -nostdin -loglevel error -y " + AArgs + " >/dev/null 2>&1").c_str()) == 0;
    }
    // A copy of a fixture in the scratch folder under AName, with ADamage done to its bytes.
    std::string DamagedCopy(const std::string& AFixture, const std::string& AName,
        const std::function<void(std::string&)>& ADamage)
    {
        const std::string path = Temp(AName);
        std::ifstream in(Fixture(AFixture), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ADamage(bytes);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // A copy of a short clip in the scratch folder with runs of 0xFF bytes written over it every kilobyte.
    std::string DamagedClip(const std::string& AName)
    {
        return DamagedCopy("clip2.avi", AName, [](std::string& ABytes) {
            for (size_t off = 20000; off + 20040 < ABytes.size(); off += 997)
                std::fill_n(ABytes.begin() + long(off), 40, char(0xFF));
        });
    }
    // Decoded video frames and audio samples of a file, and the lines of errors decoding it gives.
    struct TContent {
        int Frames = 0;
        int64_t Samples = 0;
        std::string Errors;
    };
    static TContent Content(const std::string& AFile)
    {
        TContent c;
        const std::string frames =
            Probe("-select_streams v:0 -count_frames -show_entries stream=nb_read_frames", AFile);
        c.Frames = frames.empty() ? 0 : std::stoi(frames);
        std::istringstream samples(Output("ffprobe -v error -select_streams a:0 -show_entries frame=nb_samples "
                                          "-of csv=p=0 '" + AFile + "'"));
        for (int64_t n; samples >> n;)
            c.Samples += n;
        c.Errors = ErrorOutput("ffmpeg -nostdin -v error -i '" + AFile + "' -f null -");
        return c;
    }
};

// ---------------------------------------------------------------------------------------------------------

class InputOutputFiles : public TranscodeBase {};

TEST_F(InputOutputFiles, AnInputGivesItsParametersToTheNextOutput)
{
    TCustomFFmpeg f(20);
    f.PrepareConversion();
    ASSERT_TRUE(f.OpenInputFile(Fixture("av.mp4"))) << f.LastErrMsg();
    EXPECT_EQ(f.FOptions.Fframe_width, 320);
    EXPECT_EQ(f.FOptions.Fframe_height, 240);
    EXPECT_EQ(f.FOptions.Fframe_rate.num, 25);
    EXPECT_EQ(f.FOptions.Faudio_sample_rate, 44100);
    EXPECT_EQ(f.FOptions.Faudio_channels, 2);
    EXPECT_NEAR(f.FOptions.Fframe_aspect_ratio, 4.0 / 3.0, 1e-4);
    EXPECT_NEAR(double(f.TotalOutputDuration()), 5e6, 1e5);
    ASSERT_EQ(f.OpenOutputFile(Temp("o.avi"), false), 1) << f.LastErrMsg();
    AVFormatContext* oc = f.OutputFile(0);
    ASSERT_EQ(oc->nb_streams, 2u);
    EXPECT_EQ(oc->streams[0]->codecpar->codec_type, AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(oc->streams[1]->codecpar->codec_type, AVMEDIA_TYPE_AUDIO);
    EXPECT_EQ(f.FOptions.Fframe_pix_fmt, -1) << "the video stream consumed the pixel format";

    // Disabled video stays disabled for later outputs: only a video stream resets it.
    f.ParseOption("vn", "1");
    ASSERT_EQ(f.OpenOutputFile(Temp("a.mkv"), false), 2) << f.LastErrMsg();
    ASSERT_EQ(f.OutputFile(1)->nb_streams, 1u);
    ASSERT_EQ(f.OpenOutputFile(Temp("b.mkv"), false), 3) << f.LastErrMsg();
    EXPECT_EQ(f.OutputFile(2)->nb_streams, 1u);
}

TEST_F(InputOutputFiles, OpenFailuresAndTheirTexts)
{
    struct Case {
        std::vector<std::string> inputOptions;
        std::string input;
        std::vector<std::string> outputOptions;
        std::string output;
        std::string error;
    } cases[] = {
        {{}, Fixture("nosuch.mp4"), {}, "", Fixture("nosuch.mp4") + ": No such file or directory"},
        {{}, Fixture("empty.mp4"), {}, "", Fixture("empty.mp4") + ": Invalid data found when processing input"},
        {{}, Fixture("text.mp4"), {}, "", Fixture("text.mp4") + ": Invalid data found when processing input"},
        {{"programid=99"}, Fixture("programs.ts"), {}, "", "Specified program id not found"},
        {{"f=nosuch"}, Fixture("av.mp4"), {}, "", "Unknown input format: \"nosuch\""},
        {{"vcodec=nosuch"}, Fixture("av.mp4"), {}, "", "Unknown decoder 'nosuch'"},
        {{}, Fixture("av.mp4"), {}, Temp("x.nosuchext"), "Unable to find a suitable output format for '" +
                                                                Temp("x.nosuchext") + "'"},
        {{}, Fixture("av.mp4"), {"f=nosuch"}, Temp("x.avi"),
            "Requested output format 'nosuch' is not a suitable output format"},
        {{}, Fixture("av.mp4"), {"vcodec=nosuch"}, Temp("x.avi"), "new_video_stream fail: Unknown encoder 'nosuch'"},
        {{}, Fixture("av.mp4"), {"acodec=mpeg4"}, Temp("x.avi"), "new_audio_stream fail: Invalid encoder type 'mpeg4'"},
        {{}, Fixture("av.mp4"), {}, Temp("missing/x.avi"), Temp("missing/x.avi") + ": No such file or directory"},
        {{}, Fixture("av.mp4"), {"rc_override=10"}, Temp("x.avi"), "new_video_stream fail: error parsing rc_override"},
        {{}, Fixture("av.mp4"), {}, Fixture("av.mp4"),
            "Output file '" + Fixture("av.mp4") + "' is the same as input file '" + Fixture("av.mp4") + "'"},
    };
    for (const Case& c : cases) {
        TRun run = Convert({{c.inputOptions, c.input}}, c.output.empty() ? Temp("unused.avi") : c.output, c.outputOptions);
        EXPECT_FALSE(run.Opened) << c.error;
        EXPECT_EQ(run.Error, c.error);
    }
    EXPECT_EQ(FileSize(Temp("x.avi")), -1) << "a refused output leaves no file";
    EXPECT_EQ(FileSize(Temp("unused.avi")), -1);
}

TEST_F(InputOutputFiles, AnInputThatIsTheOutputIsRefused)
{
    const std::string out = Temp("o.avi");
    TCustomFFmpeg f(20);
    f.PrepareConversion();
    ASSERT_TRUE(f.OpenInputFile(Fixture("av.mp4")));
    ASSERT_EQ(f.OpenOutputFile(out, false), 1);
    EXPECT_FALSE(f.OpenInputFile(Dir + "/./o.avi"));
    EXPECT_EQ(f.LastErrMsg(), "Output file '" + out + "' is the same as input file '" + Dir + "/./o.avi'");
}

TEST_F(InputOutputFiles, AnUnknownFormatIsAFileThatCannotBeTakenNotAnError)
{
    // Asked for an input or an output, it is told as every file that cannot be taken: false or -1 with
    // LastErrMsg, nothing raised.
    TCustomFFmpeg in(20);
    in.PrepareConversion();
    in.ParseOption("f", "nosuch");
    bool opened = true;
    EXPECT_NO_THROW(opened = in.OpenInputFile(Fixture("av.mp4")));
    EXPECT_FALSE(opened);
    EXPECT_EQ(in.LastErrMsg(), "Unknown input format: \"nosuch\"");
    EXPECT_EQ(in.nb_input_files(), 0);

    TCustomFFmpeg out(20);
    out.PrepareConversion();
    ASSERT_TRUE(out.OpenInputFile(Fixture("av.mp4"))) << out.LastErrMsg();
    out.ParseOption("f", "nosuch");
    int made = 0;
    EXPECT_NO_THROW(made = out.OpenOutputFile(Temp("x.avi"), false));
    EXPECT_EQ(made, -1);
    EXPECT_EQ(out.LastErrMsg(), "Requested output format 'nosuch' is not a suitable output format");
}

TEST_F(InputOutputFiles, JoinMakesOneEntryPerInputAndAddsTheDurations)
{
    TCustomFFmpeg f(20);
    f.PrepareConversion();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(f.OpenInputFile(Fixture("part" + std::to_string(i) + ".avi")));
    int64_t sum = 0;
    for (int i = 0; i < 3; ++i)
        sum += f.InputFile(i)->duration;
    EXPECT_EQ(f.OpenOutputFile(Temp("j.avi"), true), 3);
    EXPECT_EQ(f.TotalOutputDuration(), sum);
    EXPECT_EQ(f.OutputFile(0), f.OutputFile(2));
    EXPECT_EQ(f.OpenOutputFile(Temp("k.avi"), true), -1);
    EXPECT_EQ(f.LastErrMsg(), "Cannot join more than one output file.");
}

TEST_F(InputOutputFiles, StreamIdsGoToTheNextOutput)
{
    TCustomFFmpeg f(20);
    f.PrepareConversion();
    ASSERT_TRUE(f.OpenInputFile(Fixture("av.mp4")));
    f.ParseOption("streamid", "1:300");
    ASSERT_EQ(f.OpenOutputFile(Temp("s.ts"), false), 1);
    EXPECT_EQ(f.OutputFile(0)->streams[1]->id, 300);
    EXPECT_EQ(f.FOptions.Fstreamid_map[1], 0);
}

// ---------------------------------------------------------------------------------------------------------

class Transcode : public TranscodeBase {};

TEST_F(Transcode, EncodesVideoAndAudioIntoAvi)
{
    const std::string out = Temp("o.avi");
    TRun run = Convert(Fixture("av.mp4"), out, {"vcodec=mpeg4", "b=800000", "acodec=mp2", "ab=128000"});
    ASSERT_TRUE(run.Opened) << run.Error;
    EXPECT_TRUE(run.Finished) << run.Message;
    EXPECT_FALSE(run.Failed) << run.Message;
    EXPECT_EQ(Probe("-select_streams v:0 -show_entries stream=codec_name,width,height", out), "mpeg4,320,240");
    EXPECT_EQ(Probe("-select_streams a:0 -show_entries stream=codec_name,sample_rate", out), "mp2,44100");
    EXPECT_EQ(Probe("-select_streams v:0 -count_frames -show_entries stream=nb_read_frames", out), "125");
    EXPECT_NEAR(std::stod(Probe("-show_entries format=duration", out)), 5.0, 0.1);
    EXPECT_TRUE(LogCapture().Contains("Stream mapping:"));
    EXPECT_TRUE(LogCapture().Contains("  Stream #0.0 -> #0.0 (Video)"));
    EXPECT_TRUE(LogCapture().Contains("video:"));
}

TEST_F(Transcode, StreamCopyKeepsEveryPacket)
{
    const std::string out = Temp("c.mkv");
    TRun run = Convert(Fixture("av.mp4"), out, {"vcodec=copy", "acodec=copy"});
    ASSERT_TRUE(run.Opened) << run.Error;
    EXPECT_TRUE(run.Finished) << run.Message;
    EXPECT_EQ(Probe("-select_streams v:0 -count_packets -show_entries stream=codec_name,nb_read_packets", out),
        "h264,125");
    EXPECT_EQ(Probe("-select_streams a:0 -count_packets -show_entries stream=codec_name,nb_read_packets", out),
        "aac,217");
}

TEST_F(Transcode, SetUpFailuresEndTheTaskWithTheirText)
{
    struct Case {
        std::vector<std::string> options;
        std::string output;
        std::string message;
    } cases[] = {
        {{"acodec=copy", "vol=512"}, "v.mkv", "-acodec copy and -vol are incompatible (frames are not decoded)"},
        {{"vcodec=mpeg1video", "r=10", "force_fps=1"}, "bad.mpg",
            "Error while opening encoder for output stream #0.0 (Video) - maybe incorrect parameters such as "
            "bit_rate, rate, width or height. Please check error log message to find out more detail information."},
        {{"vcodec=mpeg4", "pass=2", "passlogfile=" + Temp("none")}, "p.avi",
            "Cannot read file: Error reading log file \"" + Temp("none") + "-0.log\" for pass-2 encoding"},
        {{"map=0:1", "vcodec=mpeg4"}, "m.avi", "Number of stream maps must match number of output streams"},
        {{"map=0:1", "map=0:0", "vcodec=mpeg4"}, "t.avi",
            "Codec type mismatch for mapping #0.1 (Audio) -> #0.0 (Video)"},
        {{"map=0:0", "map=0:2", "vcodec=mpeg4"}, "u.avi", "Could not find input stream #0.2"},
        {{"map_meta_data=2:0", "vcodec=mpeg4"}, "w.avi", "Invalid output file index 2 map_meta_data(2,0)"},
    };
    for (const Case& c : cases) {
        TRun run = Convert(Fixture("av.mp4"), Temp(c.output), c.options);
        ASSERT_TRUE(run.Opened) << run.Error;
        EXPECT_TRUE(run.Failed);
        EXPECT_FALSE(run.Finished);
        EXPECT_EQ(run.Message, c.message);
        EXPECT_EQ(FileSize(Temp(c.output)), -1) << "a failed conversion leaves no empty file: " << c.output;
    }
}

TEST_F(Transcode, EncodersOfTheOlderLibrariesGetTheirEqualsOncePerTask)
{
    struct Case {
        std::string output;
        std::vector<std::string> options;
        std::string logged;
        std::string streams;
    } cases[] = {
        {"faac.mp4", {"acodec=libfaac", "vcodec=mpeg4"}, "Encoder 'libfaac' is not available, using 'aac'", "mpeg4;aac;"},
        {"ps.mpg", {"acodec=aac", "vcodec=mpeg1video"}, "Encoder 'aac' cannot be muxed into 'mpeg', using 'mp2'", "mpeg1video;mp2;"},
        {"ms.avi", {"vcodec=msmpeg4v1", "an=1"}, "Encoder 'msmpeg4v1' is not available, using 'msmpeg4v2'", "msmpeg4v2;"},
        {"default.mp4", {"an=1"}, "Default video encoder of 'mp4' is 'mpeg4'", "mpeg4;"},
        {"audio.mp3", {}, "", "mp3;"},
    };
    for (const Case& c : cases) {
        LogCapture().Clear();
        const std::string out = Temp(c.output);
        TRun run = Convert(Fixture("clip2.avi"), out, c.options);
        ASSERT_TRUE(run.Opened) << run.Error;
        EXPECT_TRUE(run.Finished) << c.output << ": " << run.Message;
        if (!c.logged.empty()) {
            EXPECT_EQ(LogCapture().Count(c.logged), 1) << c.output;
        }
        std::string streams = Probe("-show_entries stream=codec_name", out);
        std::replace(streams.begin(), streams.end(), '\n', ';');
        EXPECT_EQ(streams + ";", c.streams) << c.output;
    }
}

TEST_F(Transcode, StartBeforeAnInputSeeksItAndTagsGoToTheOutput)
{
    const std::string out = Temp("ss.mkv");
    TRun run = Convert({{{"ss=2"}, Fixture("av.mp4")}}, out,
        {"vcodec=mpeg4", "acodec=mp2", "metadata=title=first", "metadata=title=second", "metadata=comment=a=b",
            "timestamp=2020-01-02T03:04:05Z"});
    ASSERT_TRUE(run.Opened) << run.Error;
    EXPECT_TRUE(run.Finished) << run.Message;
    EXPECT_NEAR(std::stod(Probe("-show_entries format=duration", out)), 3.0, 0.15);
    EXPECT_EQ(Probe("-show_entries format_tags=title", out), "first") << "the first of two equal keys wins";
    EXPECT_EQ(Probe("-show_entries format_tags=comment", out), "a=b");
    EXPECT_EQ(Probe("-show_entries format_tags=creation_time", out).substr(0, 19), "2020-01-02T03:04:05");
}

TEST_F(Transcode, DamagedPacketsAreSkippedOrEndTheTaskWithXerror)
{
    const std::string damaged = DamagedClip("bad.avi");
    TRun run = Convert(damaged, Temp("o.avi"), {"vcodec=mpeg4"});
    ASSERT_TRUE(run.Opened) << run.Error;
    EXPECT_TRUE(run.Finished) << run.Message;
    EXPECT_TRUE(LogCapture().Contains("Error while decoding stream #0."));

    run = Convert(damaged, Temp("x.avi"), {"vcodec=mpeg4", "xerror=1"});
    ASSERT_TRUE(run.Opened) << run.Error;
    EXPECT_TRUE(run.Failed);
    EXPECT_EQ(run.Message.rfind("Error while decoding stream #0.", 0), 0u) << run.Message;
}

TEST_F(Transcode, MetadataMapsCopyAnInputsTags)
{
    const std::string without = Temp("plain.mp3"), with = Temp("mapped.mp3");
    TRun run = Convert(Fixture("tagged.mp3"), without, {"acodec=copy"});
    ASSERT_TRUE(run.Finished) << run.Message;
    EXPECT_EQ(Probe("-show_entries format_tags=title", without), "");
    run = Convert(Fixture("tagged.mp3"), with, {"acodec=copy", "map_meta_data=0:0"});
    ASSERT_TRUE(run.Finished) << run.Message;
    EXPECT_EQ(Probe("-show_entries format_tags=title,artist", with), "T1,A1");
}

TEST_F(Transcode, NamesWithAnyCharacters)
{
    const std::string in = Temp("输入 a:b 'q'.mp4");
    std::filesystem::copy_file(Fixture("av.mp4"), in);
    const std::string out = Temp("输出 c:d \"q\".avi");
    TRun run = Convert(in, out, {"vcodec=mpeg4", "t=1"});
    ASSERT_TRUE(run.Opened) << run.Error;
    EXPECT_TRUE(run.Finished) << run.Message;
    EXPECT_EQ(Probe("-select_streams v:0 -count_frames -show_entries stream=nb_read_frames", out), "25");
}

TEST_F(Transcode, OutputsThatAreNotFiles)
{
    TRun run = Convert(Fixture("clip2.avi"), "/dev/null", {"f=avi", "vcodec=mpeg4"});
    ASSERT_TRUE(run.Opened) << run.Error;
    EXPECT_TRUE(run.Finished) << run.Message;
    struct stat sb;
    ASSERT_EQ(stat("/dev/null", &sb), 0);
    EXPECT_TRUE(S_ISCHR(sb.st_mode));

    TRun full = Convert(Fixture("clip2.avi"), "/dev/full", {"f=avi", "vcodec=mpeg4"});
    ASSERT_TRUE(full.Opened) << full.Error;
    EXPECT_TRUE(full.Failed);
    EXPECT_FALSE(full.Finished);
    EXPECT_NE((full.Message + LogCapture().All()).find("No space left on device"), std::string::npos) << full.Message;
}

TEST_F(Transcode, OutputsAreWrittenInBlocks)
{
    // An output is gathered and written in blocks, whatever its container: one write call for 16 kB of it or
    // more, but the last. Each used to be written a call per packet (the muxers mark the end of each packet as
    // a point to flush at, and the I/O context flushed at every one): some 330 calls for the AVI or the MP4
    // here, of 300 kB, 195 for the MP3 of 120 kB. Nothing is lost on the way: every picture and the whole
    // sound decode without an error.
    struct Case {
        const char* Output;
        std::vector<std::string> Options;
        int Frames;
    } cases[] = {
        {"w.avi", {"vcodec=mpeg4", "b=1000000"}, 125},
        {"w.mp4", {"vcodec=mpeg4", "b=1000000"}, 125},
        {"w.mkv", {"vcodec=mpeg4", "b=1000000"}, 125},
        {"w.flv", {"b=1000000", "ar=44100"}, 125},
        {"w.mpg", {"vcodec=mpeg1video", "b=1000000"}, 125},
        {"w.wmv", {"vcodec=wmv2", "acodec=wmav2", "b=1000000"}, 125},
        {"w.mp3", {"vn=1", "ab=192000"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Output);
        const std::string out = Temp(c.Output);
        const int64_t before = TFFFileIO::WriteCalls();
        TRun run = Convert(Fixture("av.mp4"), out, c.Options);
        const int64_t calls = TFFFileIO::WriteCalls() - before;
        ASSERT_TRUE(run.Opened) << run.Error;
        ASSERT_TRUE(run.Finished) << run.Message;
        const int64_t size = FileSize(out);
        EXPECT_GT(size, 64 * 1024);
        EXPECT_LE(calls - 1, size / (16 * 1024)) << calls << " write calls for " << size << " bytes";
        const TContent content = Content(out);
        EXPECT_EQ(content.Errors, "");
        EXPECT_EQ(content.Frames, c.Frames);
        EXPECT_NEAR(double(content.Samples) / 44100, 5.0, 0.1);
        std::filesystem::remove(out);
    }
}

TEST_F(Transcode, TwoPassWritesAndReadsItsStatistics)
{
    const std::string prefix = Temp("pl");
    for (int pass : {1, 2}) {
        TRun run = Convert(Fixture("clip2.avi"), Temp("p" + std::to_string(pass) + ".avi"),
            {"an=1", "vcodec=mpeg4", "b=200000", "pass=" + std::to_string(pass), "passlogfile=" + prefix});
        ASSERT_TRUE(run.Opened) << run.Error;
        EXPECT_TRUE(run.Finished) << run.Message;
        EXPECT_GT(FileSize(prefix + "-0.log"), 0);
    }
    // libx264 writes and reads its own statistics under the same name.
    const std::string x264 = Temp("x");
    for (int pass : {1, 2}) {
        TRun run = Convert(Fixture("clip2.mp4"), Temp("x" + std::to_string(pass) + ".mp4"),
            {"an=1", "vcodec=libx264", "b=200000", "pass=" + std::to_string(pass), "passlogfile=" + x264});
        ASSERT_TRUE(run.Opened) << run.Error;
        EXPECT_TRUE(run.Finished) << run.Message;
        EXPECT_GT(FileSize(x264 + "-0.log"), 0);
    }
}

TEST_F(Transcode, JoinWritesThePartsOneAfterAnother)
{
    TProgressRecorder progress;
    const std::string out = Temp("j.avi");
    TRun run = Convert({{{}, Fixture("part0.avi")}, {{}, Fixture("part1.avi")}, {{}, Fixture("part2.avi")}}, out,
        {"vcodec=mpeg4", "acodec=mp2"}, true, {}, &progress);
    ASSERT_TRUE(run.Opened) << run.Error;
    EXPECT_TRUE(run.Finished) << run.Message;
    EXPECT_EQ(Probe("-select_streams v:0 -count_frames -show_entries stream=nb_read_frames", out), "150");
    EXPECT_NEAR(std::stod(Probe("-show_entries format=duration", out)), 6.0, 0.15);
    ASSERT_FALSE(progress.Reports.empty());
    EXPECT_NEAR(double(progress.Reports.back().Total), 6e6, 2e5);
}

TEST_F(Transcode, ThreadedDecodingGivesTheSamePictures)
{
    // A conversion running alone decodes with every core (frame threads); its pictures are those of a
    // decoder on one thread. An H.264 input with B-frames, and an MPEG-4 one.
    const std::string h264 = Temp("b.mp4");
    ASSERT_TRUE(Tool("-f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -c:v libx264 -preset medium -bf 3 " + h264));
    for (const std::string& in : {h264, Fixture("xvid.avi")}) {
        const std::string out = Temp("raw.nut");
        TRun run = Convert(in, out, {"an=1", "vcodec=rawvideo"});
        ASSERT_TRUE(run.Finished) << in << ": " << run.Message;
        EXPECT_TRUE(LogCapture().Contains("Codec threads: automatic (1 conversion running on ")) << LogCapture().All();
        auto hashes = [&](const std::string& AArgs) {
            std::istringstream lines(Output("ffmpeg -nostdin -v error " + AArgs + " -map 0:v -f framemd5 -"));
            std::vector<std::string> list;
            for (std::string line; std::getline(lines, line);)
                if (!line.empty() && line[0] != '#')
                    list.push_back(line.substr(line.rfind(',') + 1));
            return list;
        };
        const std::vector<std::string> engine = hashes("-i '" + out + "'");
        EXPECT_GE(engine.size(), 50u) << in;
        EXPECT_EQ(engine, hashes("-threads 1 -i '" + in + "' -pix_fmt yuv420p")) << in;
    }
}

// ---------------------------------------------------------------------------------------------------------

class Join : public TranscodeBase {
protected:
    // The parts joined by the ffmpeg tool's concat demuxer with the same encoders.
    TContent ToolConcat(const std::vector<std::string>& AParts, const std::string& AVideo, const std::string& AAudio,
        const std::string& AOutput)
    {
        const std::string list = Temp("list.txt");
        std::ofstream file(list);
        for (const std::string& part : AParts)
            file << "file '" << part << "'\n";
        file.close();
        EXPECT_TRUE(Tool("-f concat -safe 0 -i " + list + " -c:v " + AVideo + " -c:a " + AAudio + " " + AOutput));
        return Content(AOutput);
    }
    TRun JoinParts(const std::vector<std::string>& AParts, const std::string& AOutput, const std::vector<std::string>& AOptions)
    {
        std::vector<std::pair<std::vector<std::string>, std::string>> inputs;
        for (const std::string& part : AParts)
            inputs.push_back({{}, part});
        return Convert(inputs, AOutput, AOptions, true);
    }
};

TEST_F(Join, EveryFrameAndSampleOfEveryPartAsInTheToolsConcat)
{
    // Encoders that hold frames back (libx264's look-ahead, the audio encoders' queues) must be flushed at
    // the end of the whole output, and every part must start where the one before ended. Parts cut from an
    // H.264 stream with B-frames in MPEG-TS start late and reorder their pictures.
    const std::string source = Temp("src.ts");
    ASSERT_TRUE(Tool("-f lavfi -i testsrc2=size=320x240:rate=25:duration=6 -f lavfi -i sine=duration=6 -c:v libx264 "
                     "-preset medium -g 25 -c:a aac -ac 2 " + source));
    std::vector<std::string> cut;
    for (int i = 0; i < 3; ++i) {
        cut.push_back(Temp(Format("cut%d.ts", i)));
        ASSERT_TRUE(Tool(Format("-ss %d -t 2 -i %s -c:v libx264 -c:a aac %s", 2 * i, source, cut.back())));
    }
    const std::vector<std::string> parts{Fixture("part0.avi"), Fixture("part1.avi"), Fixture("part2.avi")};
    const struct {
        const std::vector<std::string>& Parts;
        const char *Video, *Audio, *Ext;
        int64_t AudioFrame;
    } cases[] = {
        {parts, "libx264", "aac", "mkv", 1024},
        {parts, "mpeg4", "libmp3lame", "avi", 1152},
        {cut, "libx264", "aac", "mkv", 1024},
    };
    for (const auto& c : cases) {
        const std::string out = Temp(std::string("j.") + c.Ext);
        TRun run = JoinParts(c.Parts, out, {std::string("vcodec=") + c.Video, std::string("acodec=") + c.Audio});
        ASSERT_TRUE(run.Opened) << run.Error;
        EXPECT_TRUE(run.Finished) << run.Message;
        const TContent joined = Content(out);
        const TContent tool = ToolConcat(c.Parts, c.Video, c.Audio, Temp(std::string("t.") + c.Ext));
        const std::string what = c.Parts[0] + " " + c.Video + " " + c.Audio;
        EXPECT_EQ(joined.Frames, 150) << what;
        EXPECT_NEAR(joined.Frames, tool.Frames, 1) << what;
        EXPECT_NEAR(double(joined.Samples), double(tool.Samples), double(c.AudioFrame)) << what;
        EXPECT_EQ(joined.Errors, "") << what;
    }
}

TEST_F(Join, PartsOfDifferentSizesRatesAndSampleRatesAreAllInTheOutput)
{
    // 25, 30 and 15 pictures a second: the output takes the highest rate, so no picture is dropped; sizes
    // are scaled and sample rates resampled to the output's.
    const std::string p1 = Temp("p1.avi"), p2 = Temp("p2.avi");
    ASSERT_TRUE(Tool("-f lavfi -i testsrc=size=640x480:rate=30:duration=2 -f lavfi -i sine=sample_rate=48000:duration=2 "
                     "-ac 2 -c:v mpeg4 -c:a mp2 " + p1));
    ASSERT_TRUE(Tool("-f lavfi -i testsrc=size=176x144:rate=15:duration=2 -f lavfi -i sine=sample_rate=22050:duration=2 "
                     "-c:v mpeg4 -c:a libmp3lame " + p2));
    const std::string out = Temp("mixed.mkv");
    TRun run = JoinParts({Fixture("part0.avi"), p1, p2}, out, {"vcodec=mpeg4", "acodec=aac"});
    ASSERT_TRUE(run.Opened) << run.Error;
    EXPECT_TRUE(run.Finished) << run.Message;
    const TContent c = Content(out);
    EXPECT_EQ(c.Frames, 50 + 60 + 30);
    EXPECT_EQ(c.Errors, "");
    // Every part's audio, and at most the encoder's priming and last frame more.
    double parts = 0;
    for (const std::string& part : {Fixture("part0.avi"), p1, p2})
        parts += std::stod(Probe("-select_streams a:0 -show_entries stream=duration", part));
    const int rate = std::stoi(Probe("-select_streams a:0 -show_entries stream=sample_rate", out));
    EXPECT_GE(double(c.Samples) / rate, parts - 0.01);
    EXPECT_LE(double(c.Samples) / rate, parts + 2048.0 / rate + 0.01);
    EXPECT_NEAR(std::stod(Probe("-show_entries format=duration", out)), 6.0, 0.15);
}

TEST_F(Transcode, TwentyFiveStreamsCopiedIntoOneOutput)
{
    std::vector<std::string> options{"vcodec=copy", "acodec=copy"};
    for (int i = 0; i < 25; ++i)
        options.push_back("map=0:" + std::to_string(i));
    std::vector<std::string> after;
    for (int i = 0; i < 23; ++i) {
        after.push_back("acodec=copy");
        after.push_back("newaudio=");
    }
    const std::string out = Temp("many.mkv");
    TRun run = Convert({{{}, Fixture("many.mkv")}}, out, options, false, after);
    ASSERT_TRUE(run.Opened) << run.Error;
    EXPECT_TRUE(run.Finished) << run.Message;
    EXPECT_EQ(Probe("-show_entries format=nb_streams", out), "25");
}

TEST_F(Transcode, ChaptersInTheStartAndLengthWindow)
{
    const std::string out = Temp("ch.mkv");
    TRun run = Convert({{{}, Fixture("chapters.mkv")}}, out, {"vn=1", "acodec=copy", "ss=1", "t=3"});
    ASSERT_TRUE(run.Opened) << run.Error;
    EXPECT_TRUE(run.Finished) << run.Message;
    EXPECT_EQ(Probe("-show_entries chapter=start_time,end_time", out), "0.000000,1.000000\n1.000000,3.000000");
}

TEST_F(Transcode, JoinedChaptersFollowTheirInput)
{
    const std::string out = Temp("jc.mkv");
    TRun run = Convert({{{}, Fixture("chapters.mkv")}, {{}, Fixture("chapters.mkv")}}, out,
        {"vcodec=mpeg4", "acodec=mp2"}, true);
    ASSERT_TRUE(run.Opened) << run.Error;
    EXPECT_TRUE(run.Finished) << run.Message;
    const std::string chapters = Probe("-show_entries chapter=start_time", out);
    ASSERT_EQ(std::count(chapters.begin(), chapters.end(), '\n'), 3) << chapters;
    EXPECT_EQ(chapters.substr(0, chapters.find('\n')), "0.000000");
    EXPECT_NEAR(std::stod(chapters.substr(chapters.rfind('\n') + 1)), 7.0, 0.1) << "moved behind the first input";
}

// ---------------------------------------------------------------------------------------------------------

class WholeOrAbsent : public TranscodeBase {};

TEST_F(WholeOrAbsent, TheOutputsNameIsTakenWhenItIsWhole)
{
    // Over an older file of that name, which stays as it was until the new output is whole.
    const std::string out = Temp("out.mkv");
    std::ofstream(out) << "older";
    TProgressRecorder progress;
    std::vector<std::vector<std::string>> seen;
    progress.OnReport = [&] { seen.push_back(Listing()); };
    TRun run = Convert({{{}, Fixture("clip2.avi")}}, out, {"vcodec=mpeg4", "acodec=mp2"}, false, {}, &progress);
    ASSERT_TRUE(run.Finished) << run.Message;
    ASSERT_GE(seen.size(), 2u);
    for (const std::vector<std::string>& names : seen) {
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(names[0].rfind(".out.mkv.~", 0), 0u) << names[0];
        EXPECT_EQ(names[1], "out.mkv");
    }
    EXPECT_EQ(Listing(), std::vector<std::string>{"out.mkv"});
    EXPECT_EQ(Content(out).Frames, 50);
    EXPECT_EQ(Content(out).Errors, "");
    // The decoder's errors are read (every check of an output's errors relies on it): a damaged clip has them.
    EXPECT_NE(Content(DamagedClip("damaged.avi")).Errors, "");
}

TEST_F(WholeOrAbsent, AFailedConversionLeavesWhatWasThere)
{
    // A refused encoder set-up, a damaged input with xerror, a disk that fills up or is full from the start (a
    // file size limit), a set-up refused after the encoder was opened.
    const std::string damaged = DamagedClip("damaged.avi");
    struct Case {
        std::string input;
        std::vector<std::string> options;
        rlim_t sizeLimit;
        std::string message;
    } cases[] = {
        {Fixture("clip2.avi"),
         {"vcodec=mpeg1video", "r=10", "force_fps=1"},
         RLIM_INFINITY,
         "Error while opening encoder"},
        {damaged, {"vcodec=mpeg4", "xerror=1"}, RLIM_INFINITY, "Error while decoding stream #0."},
        {Fixture("long.avi"), {"vcodec=mpeg4"}, 200000, "File too large"},
        // A disk with no room left when the task starts: a container whose header goes out at once fails
        // there, and says why, as a full disk met later does.
        {Fixture("clip2.avi"),
         {"f=mp4", "vcodec=mpeg4"},
         0,
         "Could not write header for output file #0 (incorrect codec parameters ?): File too large"},
        // A set-up that fails after its encoder was opened (a bitstream filter for another codec).
        {Fixture("clip2.avi"),
         {"vcodec=mpeg4", "an=1", "vbsf=h264_mp4toannexb"},
         RLIM_INFINITY,
         "h264_mp4toannexb failed for stream 0"},
    };
    std::signal(SIGXFSZ, SIG_IGN);
    for (const Case& c : cases)
        for (const bool existed : {false, true}) {
            const std::string out = Temp("o.avi");
            std::filesystem::remove(out);
            if (existed)
                std::ofstream(out) << "older";
            rlimit old{};
            getrlimit(RLIMIT_FSIZE, &old);
            rlimit limit = old;
            limit.rlim_cur = c.sizeLimit;
            setrlimit(RLIMIT_FSIZE, &limit);
            TRun run = Convert(c.input, out, c.options);
            setrlimit(RLIMIT_FSIZE, &old);
            ASSERT_TRUE(run.Opened) << run.Error;
            EXPECT_TRUE(run.Failed && !run.Finished) << c.message;
            EXPECT_NE(run.Message.find(c.message), std::string::npos) << run.Message;
            const std::vector<std::string> expected =
                existed ? std::vector<std::string>{"damaged.avi", "o.avi"} : std::vector<std::string>{"damaged.avi"};
            EXPECT_EQ(Listing(), expected) << c.message;
            if (existed) {
                std::ifstream in(out);
                std::string text;
                std::getline(in, text);
                EXPECT_TRUE(text == "older") << c.message << ": the older file was replaced";
            }
        }
    std::signal(SIGXFSZ, SIG_DFL);
}

TEST_F(WholeOrAbsent, NothingConvertedIsAFailure)
{
    // Inputs whose header opens but of which nothing can be decoded: each used to "finish" with an output
    // that held no packet (a 258-byte stream-less MP4, a Matroska file that does not open).
    for (const char* input : {"damaged/zeroed.wmv", "damaged/cut.wmv", "damaged/noise.avi"})
        for (const char* output : {"x.mp4", "x.avi", "x.mkv"}) {
            const std::string out = Temp(output);
            TRun run = Convert(Fixture(input), out,
                std::string(output) == "x.mkv" ? std::vector<std::string>{"vcodec=libx264"} : std::vector<std::string>{});
            ASSERT_TRUE(run.Opened) << input << ": " << run.Error;
            EXPECT_TRUE(run.Failed) << input << " -> " << output;
            EXPECT_FALSE(run.Finished);
            EXPECT_EQ(run.Message, "Nothing was written to output file '" + out +
                                       "': no packet of any stream could be converted");
            EXPECT_EQ(Listing(), std::vector<std::string>{}) << input << " -> " << output;
        }
    // An input without any stream (a metadata file) has nothing to give an output.
    const std::string meta = Temp("meta.txt");
    std::ofstream(meta) << ";FFMETADATA1\ntitle=no streams\n";
    TRun run = Convert(meta, Temp("m.avi"), {});
    ASSERT_TRUE(run.Opened) << run.Error;
    EXPECT_TRUE(run.Failed);
    EXPECT_EQ(run.Message, "Output file #0 does not contain any stream");
    EXPECT_EQ(Listing(), std::vector<std::string>{"meta.txt"});
}

TEST_F(WholeOrAbsent, AnOutputFolderRemovedDuringTheRunIsAFailure)
{
    const std::string folder = Temp("out");
    std::filesystem::create_directory(folder);
    const std::string out = folder + "/x.avi";
    TProgressRecorder progress;
    progress.OnReport = [&] { std::filesystem::remove_all(folder); };
    TRun run = Convert({{{}, Fixture("clip2.avi")}}, out, {"vcodec=mpeg4"}, false, {}, &progress);
    ASSERT_TRUE(run.Opened) << run.Error;
    EXPECT_TRUE(run.Failed);
    EXPECT_FALSE(run.Finished);
    EXPECT_EQ(run.Message, "Error writing output file '" + out + "': No such file or directory");
    EXPECT_EQ(Listing(), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------------------------------------

class KeptSize : public TranscodeBase {};

TEST_F(KeptSize, AnOddSizeIsKeptAsFarAsTheEncoderTakesIt)
{
    // An odd-sized source kept at its own size: encoders that need whole chroma samples or blocks get the
    // size rounded down, the others keep it; a size asked for is used as it is.
    const std::string odd = Temp("odd.mkv");
    ASSERT_TRUE(Tool("-f lavfi -i testsrc=size=179x101:rate=25:duration=0.4 -pix_fmt yuv420p -c:v ffv1 '" + odd + "'"));
    struct Case {
        std::vector<std::string> options;
        const char* output;
        std::string size;
    } cases[] = {
        {{"vcodec=libx264"}, "a.mkv", "178,100"},
        {{"vcodec=libxvid"}, "b.avi", "178,100"},
        {{"vcodec=wmv2"}, "c.wmv", "178,101"},
        {{"vcodec=h263p"}, "d.avi", "176,100"},
        {{"vcodec=mpeg4"}, "e.avi", "179,101"},
        {{"vcodec=libx264", "s=178x100"}, "f.mkv", "178,100"},
        {{"vcodec=libx264", "cropleft=2"}, "g.mkv", "176,100"},
    };
    for (const Case& c : cases) {
        const std::string out = Temp(c.output);
        TRun run = Convert(odd, out, c.options);
        ASSERT_TRUE(run.Opened) << c.output << ": " << run.Error;
        EXPECT_TRUE(run.Finished) << c.output << ": " << run.Message;
        EXPECT_EQ(Probe("-select_streams v:0 -show_entries stream=width,height", out), c.size) << c.output;
        EXPECT_EQ(Content(out).Frames, 10) << c.output;
    }
    // The picture keeps its shape: the row scaled away is made up by the pixel aspect.
    const std::string dar = Probe("-select_streams v:0 -show_entries stream=display_aspect_ratio", Temp("a.mkv"));
    const size_t colon = dar.find(':');
    ASSERT_NE(colon, std::string::npos) << dar;
    EXPECT_NEAR(std::stod(dar.substr(0, colon)) / std::stod(dar.substr(colon + 1)), 179.0 / 101.0, 0.01) << dar;

    // An odd size asked for is not changed: the encoder refuses it.
    TRun asked = Convert(odd, Temp("h.mkv"), {"vcodec=libx264", "s=179x101"});
    ASSERT_TRUE(asked.Opened) << asked.Error;
    EXPECT_TRUE(asked.Failed);
    EXPECT_EQ(asked.Message.rfind("Error while opening encoder for output stream #0.0 (Video)", 0), 0u) << asked.Message;
}

// ---------------------------------------------------------------------------------------------------------

class AudioPath : public TranscodeBase {
protected:
    // The tone of a file's sound in one channel: its frequency in each window (zero crossings of the decoded
    // samples) and the length of the decoded sound (seconds).
    struct TTone {
        std::vector<double> Hertz;
        double Seconds = 0;
    };

    static TTone ToneOf(const std::string& AFile, int AChannel, const std::vector<std::pair<double, double>>& AWindows)
    {
        TTone tone;
        const int rate = std::atoi(Probe("-select_streams a:0 -show_entries stream=sample_rate", AFile).c_str());
        if (rate <= 0)
            return tone;
        const std::string raw = Read("ffmpeg -nostdin -v error -i '" + AFile + "' -af 'pan=mono|c0=c" +
                                     std::to_string(AChannel) + "' -f s16le - 2>/dev/null");
        std::vector<int16_t> samples(raw.size() / 2);
        std::memcpy(samples.data(), raw.data(), samples.size() * 2);
        tone.Seconds = double(samples.size()) / rate;
        for (const auto& [from, to] : AWindows) {
            const size_t first = std::min(samples.size(), size_t(from * rate));
            const size_t last = std::min(samples.size(), size_t(to * rate));
            int crossings = 0;
            for (size_t i = first + 1; i < last; ++i)
                crossings += (samples[i - 1] < 0) != (samples[i] < 0);
            tone.Hertz.push_back(crossings / 2.0 / (to - from));
        }
        return tone;
    }
};

TEST_F(AudioPath, ResamplesConvertsAndScalesVolume)
{
    const std::string out = Temp("a.wav");
    TRun run = Convert(Fixture("av.mp4"), out, {"vn=1", "ar=22050", "ac=1", "acodec=pcm_s16le", "vol=512"});
    ASSERT_TRUE(run.Opened) << run.Error;
    EXPECT_TRUE(run.Finished) << run.Message;
    EXPECT_EQ(Probe("-show_entries stream=codec_name,sample_rate,channels", out), "pcm_s16le,22050,1");
    EXPECT_NEAR(std::stod(Probe("-show_entries format=duration", out)), 5.0, 0.1);
}

TEST_F(AudioPath, LateAudioIsPaddedWithSilenceWithAsync)
{
    // The audio input starts half a second after the video.
    const std::string out = Temp("late.mkv");
    TRun run = Convert({{{}, Fixture("clip2.avi")}, {{"itsoffset=0.5"}, Fixture("pcm.wav")}}, out,
        {"map=0:0", "map=1:0", "vcodec=mpeg4", "acodec=pcm_s16le", "async=1", "v=3"});
    ASSERT_TRUE(run.Opened) << run.Error;
    EXPECT_TRUE(run.Finished) << run.Message;
    EXPECT_TRUE(LogCapture().Contains("adding 22050 audio samples of silence")) << LogCapture().All();
    EXPECT_NEAR(std::stod(Probe("-show_entries format=duration", out)), 3.5, 0.05);
}

TEST_F(AudioPath, EarlyAudioIsCutWithAsync)
{
    // The audio input starts half a second before the video: that half second is dropped.
    const std::string out = Temp("early.mkv");
    TRun run = Convert({{{}, Fixture("clip2.avi")}, {{"itsoffset=-0.5"}, Fixture("pcm.wav")}}, out,
        {"map=0:0", "map=1:0", "vcodec=mpeg4", "acodec=pcm_s16le", "async=1", "v=3"});
    ASSERT_TRUE(run.Opened) << run.Error;
    EXPECT_TRUE(run.Finished) << run.Message;
    EXPECT_TRUE(LogCapture().Contains("discarding")) << LogCapture().All();
    EXPECT_NEAR(std::stod(Probe("-show_entries format=duration", out)), 2.5, 0.1);
}

TEST_F(AudioPath, TimeStampsThroughARateChangeFollowTheSamples)
{
    // 44.1 kHz into 48 kHz PCM: every packet starts where the one before ended.
    const std::string out = Temp("r.nut");
    TRun run = Convert(Fixture("av.mp4"), out, {"vn=1", "ar=48000", "acodec=pcm_s16le"});
    ASSERT_TRUE(run.Finished) << run.Message;
    std::istringstream packets(Output("ffprobe -v error -select_streams a:0 -show_entries packet=pts,duration "
                                      "-of csv=p=0 '" + out + "'"));
    int count = 0;
    int64_t next = 0;
    for (std::string line; std::getline(packets, line); ++count) {
        int64_t pts = 0, duration = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%" SCNd64 ",%" SCNd64, &pts, &duration), 2) << line;
        if (count > 0) {
            ASSERT_EQ(pts, next) << "packet " << count;
        }
        next = pts + duration;
    }
    EXPECT_GT(count, 100);
    EXPECT_NEAR(double(next) / 48000, 5.0, 0.05);
}

TEST_F(AudioPath, SoundWhoseRateOrChannelsChangeKeepsItsToneAsTheTools)
{
    // Sound whose decoded rate or channels change on the way, converted as the catalogue's audio formats do
    // (at the input's rate, in stereo) and by the tool. The resampler was made for the first change and kept
    // through the change back: from there on the sound of MP3s of 44.1 kHz, 32 kHz and 44.1 kHz joined played
    // at 319 Hz for 440 Hz and lasted 5.9 s for 5.1 s, the sound after one MP3 frame header of an FLV that said
    // 32 kHz did the same, and stereo after mono lost its right channel. Each part keeps the tool's tone in
    // each channel, the sound lasts the tool's within two of its frames, and the log tells each change once.
    using TWindows = std::vector<std::pair<double, double>>;
    const TWindows joined = {{0.5, 1.5}, {2.2, 2.8}, {3.5, 4.5}};
    const struct {
        const char* Input;
        TWindows Parts;
        int Changes;                      // the decoded sound's changes
        const char* Ext;
        std::vector<std::string> Options; // ours; the tool's are "-c:a CODEC -ar RATE -ac 2"
        const char* Codec;
        const char* Rate = "44100";
    } cases[] = {
        {"changes/rates.mp3", joined, 2, ".m4a", {"acodec=aac"}, "aac"},
        {"changes/rates.mp3", joined, 2, ".mp3", {"acodec=libmp3lame"}, "libmp3lame"},
        {"changes/rates.mp3", joined, 2, ".ogg", {"acodec=libvorbis"}, "libvorbis"},
        // Resampled all the way: each packet starts where the one before ended.
        {"changes/rates.mp3", joined, 2, ".nut", {"acodec=pcm_s16le", "ar=48000"}, "pcm_s16le", "48000"},
        {"changes/channels.mp3", joined, 2, ".m4a", {"acodec=aac"}, "aac"},
        {"changes/channels.mp3", joined, 2, ".ogg", {"acodec=libvorbis"}, "libvorbis"},
        {"changes/rate_header.flv", {{0.2, 0.9}, {1.2, 2.8}}, 2, ".m4a", {"acodec=aac"}, "aac"},
        {"changes/rate_header.flv", {{0.2, 0.9}, {1.2, 2.8}}, 2, ".mp3", {"acodec=libmp3lame"}, "libmp3lame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Input) + " to " + c.Ext + " " + c.Codec);
        LogCapture().Clear();
        const std::string in = Fixture(c.Input), out = Temp(std::string("o") + c.Ext), tool = Temp(std::string("t") + c.Ext);
        std::vector<std::string> options = c.Options;
        options.insert(options.end(), {"ac=2", std::string("ar=") + c.Rate});
        TRun run = Convert(in, out, options);
        ASSERT_TRUE(run.Opened) << run.Error;
        ASSERT_TRUE(run.Finished) << run.Message;
        ASSERT_TRUE(Tool("-i '" + in + "' -c:a " + c.Codec + " -ar " + c.Rate + " -ac 2 '" + tool + "'"));
        const double lasts = AudioFrame(tool);
        for (int channel : {0, 1}) {
            const TTone ours = ToneOf(out, channel, c.Parts), tools = ToneOf(tool, channel, c.Parts);
            std::string text = Format("channel %d: ours %.3f s", channel, ours.Seconds);
            for (double hz : ours.Hertz)
                text += Format(" %.0f Hz", hz);
            text += Format(", the tool's %.3f s", tools.Seconds);
            for (double hz : tools.Hertz)
                text += Format(" %.0f Hz", hz);
            ASSERT_EQ(ours.Hertz.size(), tools.Hertz.size()) << text;
            for (size_t part = 0; part < tools.Hertz.size(); ++part) {
                EXPECT_GT(tools.Hertz[part], 400) << text;
                EXPECT_NEAR(ours.Hertz[part], tools.Hertz[part], tools.Hertz[part] * 0.01) << "part " << part << ", " << text;
            }
            EXPECT_NEAR(ours.Seconds, tools.Seconds, 2 * lasts + 0.001) << text;
        }
        EXPECT_EQ(LogCapture().Count("the decoded sound changes from"), c.Changes) << LogCapture().All();
        if (std::string(c.Ext) == ".nut") {
            std::istringstream packets(Output("ffprobe -v error -select_streams a:0 -show_entries packet=pts,duration "
                                              "-of csv=p=0 '" + out + "'"));
            int64_t next = -1;
            for (std::string line; std::getline(packets, line);) {
                int64_t pts = 0, duration = 0;
                ASSERT_EQ(std::sscanf(line.c_str(), "%" SCNd64 ",%" SCNd64, &pts, &duration), 2) << line;
                if (next >= 0) {
                    ASSERT_EQ(pts, next) << line;
                }
                next = pts + duration;
            }
        }
        std::filesystem::remove(out);
        std::filesystem::remove(tool);
    }
}

TEST_F(AudioPath, DvTargetsFromA44kHzSourceConvertInFull)
{
    // The DV muxer needs contiguous audio for every picture.
    for (const char* target : {"pal-dv", "ntsc-dv", "pal-dv50"}) {
        const std::string out = Temp(std::string(target) + ".dv");
        TRun run = Convert(Fixture("av.mp4"), out, {std::string("target=") + target});
        ASSERT_TRUE(run.Opened) << run.Error;
        EXPECT_TRUE(run.Finished) << target << ": " << run.Message;
        EXPECT_NEAR(std::stod(Probe("-show_entries format=duration", out)), 5.0, 0.05) << target;
        EXPECT_EQ(Content(out).Errors, "") << target;
    }
}

// ---------------------------------------------------------------------------------------------------------

class VideoPath : public TranscodeBase {};

TEST_F(VideoPath, ALowerRateDropsFrames)
{
    const std::string out = Temp("d.avi");
    TRun run = Convert(Fixture("clip2.avi"), out, {"vcodec=mpeg4", "r=10", "an=1", "v=3"});
    ASSERT_TRUE(run.Opened) << run.Error;
    EXPECT_TRUE(run.Finished) << run.Message;
    // Within 1.1 frame periods of the input clock a frame is kept: 2 s at 10 fps keep 20 to 22 of 50.
    const int frames = std::stoi(Probe("-select_streams v:0 -count_frames -show_entries stream=nb_read_frames", out));
    EXPECT_GE(frames, 20);
    EXPECT_LE(frames, 22);
    EXPECT_TRUE(LogCapture().Contains("*** drop!"));
}

TEST_F(VideoPath, StatisticsFileAndPsnr)
{
    const std::string stats = Temp("vstats.log");
    TRun run = Convert(Fixture("clip2.avi"), Temp("v.avi"), {"vcodec=mpeg4", "psnr=1", "vstats_file=" + stats});
    ASSERT_TRUE(run.Finished) << run.Message;
    std::ifstream in(stats);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first.rfind("frame=     1 q=", 0), 0u) << first;
    EXPECT_NE(first.find("PSNR="), std::string::npos);
    EXPECT_NE(first.find("type= I"), std::string::npos);
    EXPECT_TRUE(LogCapture().Contains("PSNR=Y:"));
}

TEST_F(VideoPath, AMidStreamSizeChangeRebuildsTheScaler)
{
    const std::string out = Temp("sc.avi");
    TRun run = Convert(Fixture("sizechange.ts"), out, {"vcodec=mpeg4", "s=320x240", "v=3"});
    ASSERT_TRUE(run.Opened) << run.Error;
    EXPECT_TRUE(run.Finished) << run.Message;
    EXPECT_EQ(LogCapture().Count("frame size changed to 640x480, yuv420p"), 1) << LogCapture().All();
    EXPECT_EQ(Probe("-select_streams v:0 -show_entries stream=width,height", out), "320,240");
    // The second part's time stamps start again: the jump back is taken out of the time line.
    EXPECT_TRUE(LogCapture().Contains("time stamp discontinuity of -2.000 s")) << LogCapture().All();
    EXPECT_NEAR(std::stod(Probe("-show_entries format=duration", out)), 4.0, 0.1);
}

TEST_F(VideoPath, MpegFourPicturesAtFilmAndNtscRatesKeepTheirTimes)
{
    // An MPEG-4 stream without a fixed picture rate tells its stamps' resolution (24000 or 30000 ticks a second)
    // where other codecs tell their picture rate; taken as a rate, a thousand times its stamps', it made the
    // stream look damaged and timed by the order of its pictures: 2 pictures of 72 were written.
    const std::string ntsc = Temp("ntsc.avi");
    ASSERT_TRUE(Tool("-f lavfi -i testsrc=size=160x120:rate=30000/1001:duration=2 -c:v mpeg4 '" + ntsc + "'"));
    for (const std::string& in : {Fixture("film.avi"), ntsc}) {
        SCOPED_TRACE(in);
        const std::string out = Temp("o.mp4"), ref = Temp("t.mp4");
        ASSERT_TRUE(Tool("-i '" + in + "' -c:v libx264 -preset ultrafast '" + ref + "'"));
        TRun run = Convert(in, out, {"vcodec=libx264", "preset=ultrafast"});
        ASSERT_TRUE(run.Finished) << run.Message;
        EXPECT_FALSE(LogCapture().Contains("timed by the order of its pictures")) << LogCapture().All();
        EXPECT_EQ(Probe("-count_packets -show_entries stream=nb_read_packets", out),
                  Probe("-count_packets -show_entries stream=nb_read_packets", ref));
        EXPECT_NEAR(std::stod(Probe("-show_entries format=duration", out)),
                    std::stod(Probe("-show_entries format=duration", ref)), 0.05);
        std::filesystem::remove(out);
        std::filesystem::remove(ref);
    }
}

TEST_F(VideoPath, FrameLimitAndDuplicationByRate)
{
    const std::string out = Temp("r.avi");
    TRun run = Convert(Fixture("clip2.avi"), out, {"vcodec=mpeg4", "r=50", "vframes=60", "an=1", "v=3"});
    ASSERT_TRUE(run.Opened) << run.Error;
    EXPECT_TRUE(run.Finished) << run.Message;
    EXPECT_EQ(Probe("-select_streams v:0 -count_frames -show_entries stream=nb_read_frames", out), "60");
    EXPECT_TRUE(LogCapture().Contains("*** 1 dup!"));
}

// ---------------------------------------------------------------------------------------------------------

class PacketOutput : public TranscodeBase {};

TEST_F(PacketOutput, BitstreamFiltersInChainOrder)
{
    const std::string out = Temp("b.ts");
    TRun run = Convert(Fixture("av.mp4"), out, {"vcodec=copy", "an=1", "vbsf=h264_mp4toannexb", "vbsf=null"});
    ASSERT_TRUE(run.Opened) << run.Error;
    EXPECT_TRUE(run.Finished) << run.Message;
    const std::string packets = Probe("-select_streams v:0 -count_packets -show_entries stream=nb_read_packets", out);
    EXPECT_EQ(packets.substr(0, packets.find('\n')), "125");

    TRun wrong = Convert(Fixture("clip2.avi"), Temp("w.avi"), {"vcodec=copy", "an=1", "vbsf=h264_mp4toannexb"});
    ASSERT_TRUE(wrong.Opened) << wrong.Error;
    EXPECT_TRUE(wrong.Failed);
    EXPECT_EQ(wrong.Message.rfind("h264_mp4toannexb failed for stream 0, codec mpeg4: ", 0), 0u) << wrong.Message;
}

TEST_F(PacketOutput, SubtitlesEncodedAndCopied)
{
    const std::string encoded = Temp("s.mkv");
    TRun run = Convert(Fixture("subs.mkv"), encoded, {"vcodec=copy", "acodec=copy"});
    ASSERT_TRUE(run.Finished) << run.Message;
    EXPECT_EQ(Probe("-select_streams s:0 -count_packets -show_entries stream=codec_name,nb_read_packets", encoded),
        "ass,2");
    const std::string copied = Temp("c.mkv");
    run = Convert(Fixture("subs.mkv"), copied, {"vcodec=copy", "acodec=copy", "scodec=copy"});
    ASSERT_TRUE(run.Finished) << run.Message;
    EXPECT_EQ(Probe("-select_streams s:0 -count_packets -show_entries stream=codec_name,nb_read_packets", copied),
        "subrip,2");
}

TEST_F(PacketOutput, TextSubtitleEncodersGetTheDecodersHeader)
{
    const std::string mp4 = Temp("t.mp4");
    TRun run = Convert(Fixture("subs.mkv"), mp4, {"vcodec=copy", "acodec=copy", "scodec=mov_text"});
    ASSERT_TRUE(run.Finished) << run.Message;
    EXPECT_EQ(Probe("-select_streams s:0 -show_entries stream=codec_name", mp4), "mov_text");
    const std::string text = Output("ffmpeg -nostdin -v error -i '" + mp4 + "' -map 0:s -f srt -");
    EXPECT_NE(text.find("Hello"), std::string::npos) << text;
    EXPECT_NE(text.find("World"), std::string::npos) << text;
    // The default ASS track of Matroska carries the header as its codec data.
    const std::string mkv = Temp("t.mkv");
    run = Convert(Fixture("subs.mkv"), mkv, {"vcodec=copy", "acodec=copy"});
    ASSERT_TRUE(run.Finished) << run.Message;
    EXPECT_EQ(Probe("-select_streams s:0 -show_entries stream=codec_name", mkv), "ass");
    EXPECT_GT(std::stoi(Probe("-select_streams s:0 -show_entries stream=extradata_size", mkv)), 100);
}

TEST_F(PacketOutput, CopiedPacketsMoveBehindTheStartTime)
{
    const std::string out = Temp("ss.mkv");
    TRun run = Convert(Fixture("av.mp4"), out, {"vn=1", "acodec=copy", "ss=2"});
    ASSERT_TRUE(run.Finished) << run.Message;
    EXPECT_NEAR(std::stod(Probe("-show_entries format=duration", out)), 3.0, 0.1);
    EXPECT_NEAR(std::stod(Probe("-select_streams a:0 -show_entries stream=start_time", out)), 0.0, 0.05);
}

// ---------------------------------------------------------------------------------------------------------

class Progress : public TranscodeBase {};

TEST_F(Progress, ReportsGrowAndTheSummaryEndsTheRun)
{
    TProgressRecorder progress;
    TRun run = Convert({{{}, Fixture("clip2.avi")}}, Temp("pr.avi"), {"vcodec=mpeg4"}, false, {}, &progress);
    ASSERT_TRUE(run.Finished) << run.Message;
    ASSERT_GE(progress.Reports.size(), 2u);
    int64_t last = 0;
    for (auto& r : progress.Reports) {
        EXPECT_GE(r.Time, last);
        last = r.Time;
        EXPECT_GE(r.Frame, 1);
    }
    EXPECT_EQ(progress.Reports.back().File, -1);
    EXPECT_NEAR(double(progress.Reports.back().Time), 2e6, 1e5);
    EXPECT_TRUE(LogCapture().Contains("muxing overhead"));
}

TEST_F(Progress, AudioOnlyReportsNoFrames)
{
    TProgressRecorder progress;
    TRun run = Convert({{{}, Fixture("pcm.wav")}}, Temp("a.mp2"), {}, false, {}, &progress);
    ASSERT_TRUE(run.Finished) << run.Message;
    ASSERT_FALSE(progress.Reports.empty());
    EXPECT_EQ(progress.Reports.back().Frame, -1);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Damaged time stamps

// One picture or audio packet stamped far ahead of its stream, converted to MP4, AVI and Matroska: the output
// stays as long as the clip (3 s of pictures, 3 s of samples at the fixture's rate) and the log
// says what became of the stamp.
struct TFarStamp {
    const char* what;
    const char* fixture;
    int stream, n;
    double seconds;
    bool ptsOnly;
    int rate;          // the fixture's sample rate, which the outputs keep
    const char* log;   // in the log at that level; "" when nothing is said
    TLogLevel level;
};

// A mutant of the engine's fuzz check (MediaMutants): its fixture, damage and seed, the output and its codecs,
// and the length the output stays under.
struct TSeededMutant {
    const char* fixture;
    MediaMutants::TKind kind;
    uint64_t seed;
    const char* ext;
    std::vector<std::string> options;
    double atMost;
};

class DamagedTimes : public TranscodeBase {
protected:
    using TFields = std::vector<MediaMutants::TStampField>;
    // The codecs of the fuzz check's targets.
    static inline const std::vector<std::string> Mp4 = {"vcodec=libx264", "preset=ultrafast", "acodec=aac"};
    static inline const std::vector<std::string> Avi = {"vcodec=mpeg4", "acodec=libmp3lame"};
    static inline const std::vector<std::string> Mpg = {"vcodec=mpeg2video", "acodec=mp2"};
    // The PES number of the Nth packet (from 0) with time stamps of the stream AId (0xE0 video, 0xC0 or 0xBD
    // audio).
    static int Pes(const TFields& AFields, int AId, int AN)
    {
        int seen = -1;
        for (const MediaMutants::TStampField& f : AFields)
            if (f.Stream == AId && !f.Dts && ++seen == AN)
                return f.Pes;
        ADD_FAILURE() << "no packet " << AN << " of stream " << AId;
        return -1;
    }
    // A fixture's copy with the stamps of the Nth packet of a stream (and every later one with AOn, of every
    // stream with AAll) moved by ASeconds; APtsOnly moves the presentation time alone.
    std::string Shifted(const std::string& AFixture, int AId, int AN, double ASeconds, bool AOn = false,
        bool AAll = false, bool APtsOnly = false)
    {
        const std::string ext = AFixture.substr(AFixture.rfind('.'));
        return DamagedCopy(AFixture, "damaged" + ext, [&](std::string& ABytes) {
            const TFields fields = MediaMutants::FindStamps(ABytes);
            const int from = Pes(fields, AId, AN);
            const int64_t delta = std::llrint(ASeconds * 90000);
            for (const MediaMutants::TStampField& f : fields)
                if ((AAll || f.Stream == AId) && (AOn ? f.Pes >= from : f.Pes == from) && !(APtsOnly && f.Dts))
                    MediaMutants::WriteStamp(ABytes, f.Offset, MediaMutants::ReadStamp(ABytes, f.Offset) + delta);
        });
    }
    static double Duration(const std::string& AFile, const std::string& AStream = "")
    {
        const std::string d = Probe(AStream.empty() ? "-show_entries format=duration"
                                                    : "-select_streams " + AStream + " -show_entries stream=duration",
                                    AFile);
        return d.empty() || d == "N/A" ? -1 : std::stod(d);
    }
    // The packets of a file's stream ("v:0", "a:0"; 0 when there is none).
    static int Packets(const std::string& AFile, const std::string& AStream)
    {
        const std::string n =
            Probe("-count_packets -select_streams " + AStream + " -show_entries stream=nb_read_packets", AFile);
        return n.empty() ? 0 : std::stoi(n);
    }
    // The presentation time of a file's last video packet (-1 when there is none).
    static double LastPictureTime(const std::string& AFile)
    {
        std::istringstream times(Output("ffprobe -v error -select_streams v:0 -show_entries packet=pts_time "
                                        "-of csv=p=0 '" + AFile + "'"));
        double last = -1, t = 0;
        while (times >> t)
            last = std::max(last, t);
        return last;
    }
    void CheckFarStamp(const TFarStamp& ACase);
    void CheckSeededMutants(const std::vector<TSeededMutant>& ACases);
};

void DamagedTimes::CheckFarStamp(const TFarStamp& ACase)
{
    const TFarStamp& c = ACase;
    for (const char* ext : {".mp4", ".avi", ".mkv"}) {
        SCOPED_TRACE(std::string(c.fixture) + ", " + c.what + " -> " + ext);
        LogCapture().Clear();
        const std::string out = Temp(std::string("o") + ext);
        TRun run = Convert(Shifted(c.fixture, c.stream, c.n, c.seconds, false, false, c.ptsOnly), out, Avi);
        ASSERT_TRUE(run.Finished) << run.Message;
        EXPECT_LT(Duration(out), 3.3);
        const TContent content = Content(out);
        // The pictures last the clip's 3 s (at the rate the output took, which a damaged stamp may double).
        EXPECT_NEAR(LastPictureTime(out), 2.96, 0.15) << content.Frames << " pictures";
        EXPECT_NEAR(double(content.Samples) / c.rate, 3.0, 0.15);
        if (*c.log) {
            EXPECT_TRUE(LogCapture().Contains(c.log, c.level)) << LogCapture().All();
        }
        std::filesystem::remove(out);
    }
}

TEST_F(DamagedTimes, AStampFarAheadInOnePacketNeitherStretchesTheOutputNorIsFilled)
{
    // Three-second clips, 25 pictures a second, in MPEG-TS (H.264, AAC at 44.1 kHz) and MPEG-PS (MPEG-2
    // video, MP2 at 48 kHz). One picture stamped seconds or hours ahead used to be followed by as many
    // duplicated pictures (an MP4 of 11,933 s from one stamp); the picture keeps its place. A jump past the
    // threshold in MPEG-TS is taken into the input's offset and back, as the tool takes it.
    const int video = 0xE0;
    const TFarStamp cases[] = {
        {"picture 5 s ahead", "clip3.ts", video, 20, 5, true, 44100, "a picture stamped 5.0", llWarning},
        {"picture 3 h ahead", "clip3.ts", video, 20, 11930.5, true, 44100,
            "time stamp discontinuity of -11930.500 s", llVerbose},
        {"picture 5 s ahead", "clip3.vob", video, 30, 5, true, 48000, "a picture stamped 5.0", llWarning},
        {"picture 3 h ahead", "clip3.vob", video, 30, 11930.5, false, 48000, "", llWarning},
    };
    for (const TFarStamp& c : cases)
        CheckFarStamp(c);
}

TEST_F(DamagedTimes, ARunOfAudioChunksStampedAheadIsNotFilled)
{
    // An audio packet of MPEG-TS or MPEG-PS holds several audio frames, so one damaged stamp puts a run of
    // chunks 5 s ahead (7 AAC frames in clip3.ts); they used to be followed by 5 s of silence, as the ffmpeg
    // tool writes it. They are put in their place.
    const int audio = 0xC0;
    const TFarStamp cases[] = {
        {"audio 5 s ahead", "clip3.ts", audio, 10, 5, false, 44100, "samples stamped 5.0", llWarning},
        {"audio 5 s ahead", "clip3.vob", audio, 30, 5, false, 48000, "samples stamped 5.0", llWarning},
    };
    for (const TFarStamp& c : cases)
        CheckFarStamp(c);
}

TEST_F(DamagedTimes, JumpsAreTakenIntoTheInputsOffsetAsTheToolDoes)
{
    // Time stamps that jump for good in a format whose stamps may jump (MPEG-TS, MPEG-PS): past the
    // threshold of 10 s, or back, the stream goes on where it was; a stream that starts far from the
    // others starts with them. A jump under the threshold in one stream is a gap the stream really has: its
    // pictures are repeated over it, as the tool does.
    const int video = 0xE0, audio = 0xC0;
    struct Case {
        const char* what;
        const char* fixture;
        int stream, n;
        double seconds;
        bool all;
        double duration, videoDuration;
    } cases[] = {
        {"everything from a packet on 1 h later", "clip3.ts", video, 30, 3600, true, 3.0, 3.0},
        {"everything from a packet on 1 h earlier", "clip3.vob", video, 30, -3600, true, 3.0, 3.0},
        {"everything from a packet on 0.5 s earlier", "clip3.ts", video, 30, -0.5, true, 3.0, 3.0},
        {"the audio 60 s after the pictures", "clip3.ts", audio, 0, 60, false, 3.0, 3.0},
        {"the pictures 60 s after the audio", "clip3.vob", video, 0, 60, false, 3.0, 3.0},
        {"the pictures from one on 3 s later", "clip3.ts", video, 40, 3, false, 6.0, 6.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + ": " + c.what);
        const std::string out = Temp("o.mp4");
        TRun run = Convert(Shifted(c.fixture, c.stream, c.n, c.seconds, true, c.all), out, Mp4);
        ASSERT_TRUE(run.Finished) << run.Message;
        EXPECT_NEAR(Duration(out), c.duration, 0.25);
        EXPECT_NEAR(Duration(out, "v:0"), c.videoDuration, 0.25);
        EXPECT_NEAR(Duration(out, "a:0"), 3.0, 0.25);
        std::filesystem::remove(out);
    }
}

void DamagedTimes::CheckSeededMutants(const std::vector<TSeededMutant>& ACases)
{
    for (const TSeededMutant& c : ACases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + std::to_string(c.seed) + " -> " + c.ext);
        const std::string in = DamagedCopy(c.fixture, std::string("in") + std::strrchr(c.fixture, '.'),
            [&](std::string& ABytes) { ABytes = MediaMutants::Mutate(ABytes, c.kind, c.seed); });
        const std::string out = Temp(std::string("o") + c.ext);
        TRun run = Convert(in, out, c.options);
        ASSERT_TRUE(run.Finished) << run.Message;
        EXPECT_LT(Duration(out), c.atMost);
        EXPECT_EQ(Content(out).Errors, "");
        std::filesystem::remove(out);
    }
}

TEST_F(DamagedTimes, SeededMutantsThatRanAwayEndInTime)
{
    // Mutants that made the conversion run for minutes, writing hours of duplicated pictures or silence (the
    // ffmpeg tool writes a few seconds of each).
    CheckSeededMutants({
        {"ntsc.mpg", MediaMutants::TKind::Stamps, 1000004, ".avi", Avi, 3.5},
        {"in.flv", MediaMutants::TKind::Flip, 1000125, ".mp4", Avi, 2.5},
        {"in.mpg", MediaMutants::TKind::Stamps, 1000302, ".mp4", Avi, 2.5},
        {"programs.ts", MediaMutants::TKind::Stamps, 1000332, ".avi", Avi, 5.5},
    });
}

TEST_F(DamagedTimes, SeededMutantsWhoseStreamsDisagreeForGoodEndInTime)
{
    // The 2 s MPEG-PS clip with three pictures (one packet) stamped 8.6 s late: the two that went on from the
    // first made the gap look real and the first was repeated over the 8.6 s; the jump back was taken into the
    // input's offset, and from then on each stream's packet moved the offset the other's way, so the pictures
    // went on from their damaged stamps: 10.6 s came out of 2 s. The jump back brings the pictures in line with
    // the audio again (the offset stays), and the three pictures are put in their place.
    // The same clip with its audio stamped 995 s (and 499 s) after the pictures from the first packet on: the
    // pictures' first packet was taken to the audio's time, the output began with a gap of 995 s (499 s)
    // filled with the first picture and silence. The file's first packet far after its start now starts the
    // output. The two concatenated clips of sizechange.ts (4 s) with a packet of two pictures 2.8 s ahead:
    // the gap was filled (6.6 s). The 7 s MPEG-PS clip with a packet of two sound frames stamped 4 s back, the
    // pictures in line: the pictures moved the input's offset back after the first frame, the second moved it
    // again, and the sound after it went on 4 s late (10.9 s). The 2 s MPEG-PS clip whose pictures are stamped
    // 12 hours on and whose sound is taken for stamped after a wrap, 26 hours on (the file's first packet,
    // 12 hours before the file's start): the pictures were written 12 hours into the output (44,408 s; the
    // sound's last packets jump 8.8 s, as the tool keeps them). The 3 s MPEG-PS clip whose sound is stamped
    // an hour back from its 20th packet (a wrap makes it 25 hours on) and everything 8.5 s back from the
    // 35th: the sound's step back was taken for one toward where it lies among the pictures, and its
    // packets went 25 hours into the output, which the AVI muxer refused ("Invalid argument").
    CheckSeededMutants({
        {"clip3.vob", MediaMutants::TKind::Stamps, 39001252, ".avi", Avi, 3.5},
        {"in.mpg", MediaMutants::TKind::Stamps, 34001417, ".avi", Avi, 11.5},
        {"clip3.vob", MediaMutants::TKind::Stamps, 32001117, ".avi", Avi, 7.5},
        {"in.mpg", MediaMutants::TKind::Stamps, 1001655, ".mp4", Mp4, 3.5},
        {"in.mpg", MediaMutants::TKind::Stamps, 1001622, ".mpg", Mpg, 3.5},
        {"in.mpg", MediaMutants::TKind::Stamps, 1001952, ".avi", Avi, 3.5},
        {"sizechange.ts", MediaMutants::TKind::Stamps, 1001950, ".mpg", Mpg, 4.5},
    });
}

TEST_F(DamagedTimes, ForeignBytesAfterAnMpegPsClipLeaveTheToolsPicturesAndRate)
{
    // The 3 s MPEG-PS clip (25 pictures a second, MPEG-2 video, MP2) with foreign bytes after it: pieces of a
    // WebM file and noise, in some tails with the start of a packet of a video stream the clip lacks. The
    // demuxer takes those for streams of their own, one packet each, whose "rate" is their time base: the
    // output took the input's last video stream's rate, 90,000 pictures a second, and wrote 267,302
    // pictures in 3 s into 3GP (50 MB, 24 s of work) while the MPEG-4 encoder of an MP4 refused to open. A
    // stream stamped before the clip put a gap before the output, filled with the first picture. Each output
    // holds the tool's pictures and sound.
    // MP4 and FLV (whose pictures may come at any time) with the engine's own codecs for the tails with
    // streams of their own; the 3GP of the report for every tail.
    struct Target {
        const char* ext;
        std::vector<std::string> engine;
        const char* tool;   // the same codecs for the ffmpeg tool
        bool allTails;
    } targets[] = {
        {".mp4", {}, "-c:v mpeg4 -c:a aac", false},
        {".flv", {}, "-c:v flv -c:a libmp3lame", false},
        {".3gp", {"vcodec=h263", "s=176x144", "acodec=libopencore_amrnb", "ar=8000", "ac=1"},
            "-c:v h263 -s 176x144 -c:a libopencore_amrnb -ar 8000 -ac 1 -b:a 12.2k", true},
    };
    int strays = 0;
    for (int i = 0; i < 6; ++i) {
        const std::string in = Fixture("tails/tail" + std::to_string(i) + ".vob");
        std::istringstream kinds(Probe("-show_entries stream=codec_type", in));
        int videos = 0;
        for (std::string kind; std::getline(kinds, kind);)
            videos += kind.rfind("video", 0) == 0;
        strays += videos - 1;
        for (const Target& t : targets) {
            if (!t.allTails && videos == 1)
                continue;
            SCOPED_TRACE("tail" + std::to_string(i) + " -> " + t.ext);
            const std::string out = Temp(std::string("o") + t.ext), ref = Temp(std::string("t") + t.ext);
            ASSERT_TRUE(Tool("-i '" + in + "' " + t.tool + " '" + ref + "'"));
            TRun run = Convert(in, out, t.engine);
            ASSERT_TRUE(run.Finished) << run.Message;
            const std::string packets = Probe("-count_packets -show_entries stream=codec_type,nb_read_packets", out);
            EXPECT_EQ(packets, Probe("-count_packets -show_entries stream=codec_type,nb_read_packets", ref));
            EXPECT_NEAR(Duration(out), Duration(ref), 0.05);
            // Never more pictures than the stream's 25 a second allow over the output's length.
            const std::string pictures =
                Probe("-count_packets -select_streams v:0 -show_entries stream=nb_read_packets", out);
            EXPECT_LE(std::stoi(pictures.empty() ? "0" : pictures), Duration(out) * 25 + 1);
            EXPECT_EQ(Probe("-select_streams v:0 -show_entries stream=r_frame_rate", out), "25/1");
            std::filesystem::remove(out);
            std::filesystem::remove(ref);
        }
    }
    EXPECT_GE(strays, 4) << "the tails hold fewer streams of their own than they were made with";
}

TEST_F(DamagedTimes, StreamsOfAForeignTailLeaveTheOutputsParametersAsTheTools)
{
    // The 3 s MPEG-PS clip (320x240, 4:3, 4:2:0 pictures; 48 kHz mono MP2) with a stray audio stream after it
    // that has no parameters (0 Hz, no channels), and with stray streams of another size, aspect, pixel format
    // and sample rate (176x144, 16:9, 4:2:2; 22.05 kHz). An output given none of these took them from the
    // input's last stream of each kind, not from the stream feeding it: AAC at 7350 Hz into MP4 (23 packets
    // where the tool writes 142), 8 kHz MP3 into AVI, an FLV refused at its header, the pictures at 176x144.
    // Each output has the tool's streams, packets and length with the engines' default codecs of each format.
    const std::string entries = "-count_packets -show_entries stream=codec_type,nb_read_packets,sample_rate,"
                                "channels,width,height,sample_aspect_ratio,pix_fmt";
    for (const char* tail : {"tail6.vob", "tail7.vob"}) {
        const std::string in = Fixture(std::string("tails/") + tail);
        for (const char* ext : {".mp4", ".avi", ".flv", ".mkv"}) {
            SCOPED_TRACE(std::string(tail) + " -> " + ext);
            const std::string out = Temp(std::string("o") + ext), ref = Temp(std::string("t") + ext);
            ASSERT_TRUE(Tool("-i '" + in + "' '" + ref + "'"));
            TRun run = Convert(in, out, {});
            ASSERT_TRUE(run.Finished) << run.Message;
            EXPECT_EQ(Probe(entries, out), Probe(entries, ref));
            EXPECT_NEAR(Duration(out), Duration(ref), 0.05);
            std::filesystem::remove(out);
            std::filesystem::remove(ref);
        }
    }
}

TEST_F(DamagedTimes, MatroskaClustersMovedOrMetAgainGiveTheContentOnce)
{
    // A 4 s Matroska clip (25 pictures a second, AAC) with clusters out of place. Its last cluster, two audio
    // frames, before the first: the sound started with them at 4 s and the rest followed, 8 s of output. The
    // second to fourth clusters again after the fourth (stamps 1.5 s back): the pictures were written again,
    // as the stamps were taken for the stream's own jump (138 where the tool writes 102), and so was the
    // sound. The last cluster, pictures and sound, before the first (the input then starts at its time): the
    // pictures and sound before it are the streams' own met late, not stamped wrong. Each output holds the
    // clip once: the pictures and sound of the whole clip, its length, never more pictures than its length
    // allows, and the tool's pictures where the tool does not lose them. The sound met again is told as
    // dropped in the log, how much and from where.
    const std::string whole = Temp("whole.mp4");
    ASSERT_TRUE(Tool("-i '" + Fixture("clusters/whole.mkv") + "' -c:v libx264 -preset ultrafast -c:a aac '" + whole + "'"));
    const struct {
        const char* fixture;
        bool toolLoses;   // the tool's own output lacks most of the pictures
        bool again;       // a piece of the file is met again
    } cases[] = {{"clusters/moved_sound.mkv", false, false}, {"clusters/repeated.mkv", false, true},
                 {"clusters/moved.mkv", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        LogCapture().Clear();
        const std::string in = Fixture(c.fixture), out = Temp("o.mp4"), ref = Temp("t.mp4");
        ASSERT_TRUE(Tool("-i '" + in + "' -c:v libx264 -preset ultrafast -c:a aac '" + ref + "'"));
        TRun run = Convert(in, out, Mp4);
        ASSERT_TRUE(run.Finished) << run.Message;
        EXPECT_NEAR(Duration(out), Duration(whole), 0.15);
        // The sound of the whole clip, with at most a tenth of a second met again (what a stream may overlap
        // itself by goes on after it).
        EXPECT_NEAR(Packets(out, "a:0"), Packets(whole, "a:0"), 6);
        EXPECT_NEAR(Packets(out, "v:0"), Packets(whole, "v:0"), 4);
        EXPECT_LE(Packets(out, "v:0"), Duration(out) * 25 + 1);
        if (!c.toolLoses) {
            EXPECT_NEAR(Packets(out, "v:0"), Packets(ref, "v:0"), 1);
        }
        EXPECT_EQ(LogCapture().Contains("of sound met again (stamped from "), c.again) << LogCapture().All();
        std::filesystem::remove(out);
        std::filesystem::remove(ref);
    }
}

TEST_F(DamagedTimes, DeclaredRatesOutOfRangeLeaveTheStreamsTiming)
{
    // An FLV whose header declares 1e-9 pictures a second: each picture was taken to last 1e9 s, the real
    // stamps of the pictures after it were dropped as over 30 hours off, and the gaps were filled without end
    // (the ffmpeg tool keeps 2 of the 50 pictures). An AVI whose sound's time scale is a thousand times its
    // own, each audio frame stamped 26 s after the one before: the gaps were taken as the stream's, an
    // output of 33 minutes for 2 s of sound (the tool's as well). Each output is what the tool makes of the
    // undamaged file, at most 200 pictures (a picture limit ends a run away at once).
    const struct {
        const char* damaged;
        const char* whole;
        const char* ext;
        std::vector<std::string> engine;
        const char* tool;
    } cases[] = {
        {"rates_flv.flv", "in.flv", ".mp4", {"vcodec=mpeg4", "r=25", "acodec=libmp3lame", "vframes=200"},
            "-c:v mpeg4 -r 25 -c:a libmp3lame"},
        {"rates_avi.avi", "part0.avi", ".avi", {"vcodec=mpeg4", "r=25", "acodec=libmp3lame", "vframes=200"},
            "-c:v mpeg4 -r 25 -c:a libmp3lame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damaged);
        const std::string out = Temp(std::string("o") + c.ext), ref = Temp(std::string("t") + c.ext);
        ASSERT_TRUE(Tool("-i '" + Fixture(c.whole) + "' " + c.tool + " '" + ref + "'"));
        TRun run = Convert(Fixture(c.damaged), out, c.engine);
        ASSERT_TRUE(run.Finished) << run.Message;
        // The tool repeats the FLV's last picture once more at the end of an MP4, from the undamaged file too.
        EXPECT_NEAR(Packets(out, "v:0"), Packets(ref, "v:0"), 1);
        EXPECT_EQ(Packets(out, "a:0"), Packets(ref, "a:0"));
        EXPECT_NEAR(Duration(out), Duration(ref), 0.05);
        std::filesystem::remove(out);
        std::filesystem::remove(ref);
    }
}

TEST_F(DamagedTimes, AStretchedTimeScaleNeitherFillsNorStretchesThePictures)
{
    // A Matroska file (1 s, 25 pictures, AAC) whose TimecodeScale is a thousand times its own: each picture
    // is stamped 40 s after the one before and lasts a second by its block's duration. Each picture was
    // taken as a jump that the next confirmed and the 40 s before it filled, 25,000 pictures in over a
    // minute (the tool's as well). A picture that comes that far after the held one does not go on from it
    // (the stream's rate says 25 a second): the gaps stay unfilled, the pictures last as the rate says, as
    // the audio frames do. The output is the tool's of the undamaged file. (A picture limit ends a runaway.)
    const std::string out = Temp("o.mp4"), ref = Temp("t.mp4");
    ASSERT_TRUE(Tool("-i '" + Fixture("src.mkv") + "' -c:v libx264 -preset ultrafast -c:a aac '" + ref + "'"));
    std::vector<std::string> options = Mp4;
    options.push_back("vframes=200");
    TRun run = Convert(Fixture("rates_mkv.mkv"), out, options);
    ASSERT_TRUE(run.Finished) << run.Message;
    EXPECT_NEAR(Packets(out, "v:0"), Packets(ref, "v:0"), 1);
    EXPECT_NEAR(Packets(out, "a:0"), Packets(ref, "a:0"), 2);
    EXPECT_NEAR(Duration(out), Duration(ref), 0.1);
    EXPECT_EQ(Content(out).Errors, "");
}

TEST_F(DamagedTimes, AJumpBeyondWhatTheInputHoldsIsCut)
{
    // An FLV of 6 s whose stamps jump 300 s forward halfway: the gap was filled with the last picture and
    // left in the sound, an output of 306 s. Whatever makes the stamps jump, an output lasts no longer than
    // what the input's packets last and 15 s: the gap is cut, sound and pictures go on together, every
    // picture and all the sound kept, and the log says what was cut.
    const std::string out = Temp("o.mp4");
    TRun run = Convert(Fixture("trusted/jump_300s.flv"), out, Mp4);
    ASSERT_TRUE(run.Finished) << run.Message;
    EXPECT_LE(Duration(out), 6.0 + 15);
    EXPECT_EQ(Packets(out, "v:0"), 150);
    EXPECT_GE(Packets(out, "a:0"), 6 * 44100 / 1024);
    EXPECT_TRUE(LogCapture().Contains("the time stamps went 300.0", llWarning)) << LogCapture().All();
    EXPECT_TRUE(LogCapture().Contains("beyond what the input holds", llWarning)) << LogCapture().All();
}

TEST_F(DamagedTimes, GapsBeyondWhatTheInputHoldsAreCut)
{
    // Many gaps take an output beyond its input as one jump does: past what the input's packets last and
    // 15 s, they are cut, all the sound kept, and the log says so.
    const struct {
        const char* Input;
        std::vector<std::string> Options;
        double Content;
        int Sound;  // the sound's packets at least
    } cases[] = {
        // Sound of 3 s whose Matroska timecode scale is 7.29 times its own: each frame is stamped 0.26 s after
        // the one before and lasts 0.03 s, and each gap was kept, an output of 22 s.
        {"trusted/sound_apart.mkv", Mp4, 3.0, 3 * 44100 / 1024},
        // A 10 s AVI whose sound's block align is a tenth of its own: the sound's stamps spread over 40 s. Its
        // gaps were cut only once the output passed the input's content and 15 s, and the sound after that
        // point went on beyond it (28.8 s); the pictures are the input's.
        {"trusted/sound_spread.avi", Mp4, 10.0, 10 * 44100 / 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Input);
        LogCapture().Clear();
        const std::string out = Temp("o.mp4");
        TRun run = Convert(Fixture(c.Input), out, c.Options);
        ASSERT_TRUE(run.Finished) << run.Message;
        EXPECT_LE(Duration(out), c.Content + 15);
        EXPECT_GE(Packets(out, "a:0"), c.Sound);
        EXPECT_TRUE(LogCapture().Contains("the gaps of its time stamps take it beyond what the input holds", llWarning))
            << LogCapture().All();
        std::filesystem::remove(out);
    }
}

TEST_F(DamagedTimes, PicturesAfterAGapKeepTheirTimesAsTheTools)
{
    // An AVI whose pictures 1 to 3 (and three later ones) are missing, to MP4: the picture after a gap was
    // repeated over it, so from the first gap on the pictures came one place early (100 pictures, the last at
    // 3.96 s; the tool writes 101, the last at 4.00 s). The picture before a gap fills it: the tool's number
    // of pictures, the last at the same time, and each picture at its time (as the tool's fps filter puts
    // the pictures on the output's rate).
    const std::string in = Fixture("gaps.avi");
    const std::string out = Temp("o.mp4"), ref = Temp("t.mp4"), timed = Temp("f.mp4");
    ASSERT_TRUE(Tool("-i '" + in + "' -c:v libx264 -preset ultrafast -c:a aac '" + ref + "'"));
    ASSERT_TRUE(Tool("-i '" + in + "' -vf fps=25 -c:v libx264 -preset ultrafast -an '" + timed + "'"));
    TRun run = Convert(in, out, Mp4);
    ASSERT_TRUE(run.Finished) << run.Message;
    EXPECT_EQ(Probe("-count_packets -show_entries stream=codec_type,nb_read_packets", out),
              Probe("-count_packets -show_entries stream=codec_type,nb_read_packets", ref));
    EXPECT_NEAR(Duration(out), Duration(ref), 0.05);
    EXPECT_NEAR(LastPictureTime(out), LastPictureTime(ref), 0.001);
    // Picture by picture (a picture one place off differs by far more).
    const std::string psnr = Output("ffmpeg -nostdin -i '" + out + "' -i '" + timed +
                                    "' -lavfi '[0:v][1:v]psnr' -f null - 2>&1 | grep -o 'min:[0-9.inf]*'");
    ASSERT_EQ(psnr.rfind("min:", 0), 0u) << psnr;
    EXPECT_GT(psnr.substr(4, 3) == "inf" ? 1000.0 : std::stod(psnr.substr(4)), 40.0);
}

// ---------------------------------------------------------------------------------------------------------
// Sound and pictures in time

namespace {

class InTime : public TranscodeBase {
protected:
    // A stream of a file as a player meets it: its packets, its first presentation time and its end (the
    // latest presentation time and duration), in seconds.
    struct TTimes {
        std::string Type;
        int Packets = 0;
        double First = 0, End = 0;
    };
    // The seconds the first sound stream of a file decodes to.
    static double DecodedSound(const std::string& AFile)
    {
        const std::string bytes =
            Output("ffmpeg -v quiet -i '" + AFile + "' -map 0:a:0 -ac 1 -ar 8000 -f s16le - 2>/dev/null | wc -c");
        return std::atof(bytes.c_str()) / 16000;
    }
    static std::map<std::string, TTimes> Times(const std::string& AFile)
    {
        std::map<int, std::string> types;
        std::istringstream streams(
            Output("ffprobe -v error -show_entries stream=index,codec_type -of csv=p=0 '" + AFile + "'"));
        for (std::string line; std::getline(streams, line);)
            if (const size_t comma = line.find(','); comma != std::string::npos)
                types[std::stoi(line)] = line.substr(comma + 1, line.find(',', comma + 1) - comma - 1);
        std::map<std::string, TTimes> times;
        std::istringstream packets(Output("ffprobe -v error -show_entries packet=stream_index,pts_time,duration_time "
                                          "-of csv=p=0 '" + AFile + "'"));
        for (std::string line; std::getline(packets, line);) {
            int index = 0;
            char pts[32] = "", duration[32] = "";
            if (std::sscanf(line.c_str(), "%d,%31[^,],%31s", &index, pts, duration) < 2 || !types.count(index))
                continue;
            const std::string type = types[index];
            if (type != "video" && type != "audio")
                continue;
            TTimes& t = times[type];
            const bool first = t.Packets++ == 0;
            t.Type = type;
            if (!std::isdigit(uint8_t(pts[0])) && pts[0] != '-')
                continue;
            const double at = std::stod(pts), lasts = std::isdigit(uint8_t(duration[0])) ? std::stod(duration) : 0;
            t.First = first ? at : std::min(t.First, at);
            t.End = std::max(t.End, at + lasts);
        }
        return times;
    }
    static std::string Text(const std::map<std::string, TTimes>& ATimes)
    {
        std::string text;
        for (const auto& [type, t] : ATimes)
            text += Format("%s: %d packets %.3f..%.3f s; ", type.c_str(), t.Packets, t.First, t.End);
        return text;
    }
    // The pictures of the engine's conversion of AInput, where its sound (its last stamp, or its first plus
    // what it decodes to, where a muxer squeezed the stamps) ends within 0.5 s of them; AText tells both.
    TTimes PicturesBesideSound(const std::string& AInput, const char* AExt, const std::vector<std::string>& AOptions,
                               std::string& AText)
    {
        const std::string out = Temp(std::string("o") + AExt);
        TRun run = Convert(AInput, out, AOptions);
        EXPECT_TRUE(run.Finished) << run.Message;
        const std::map<std::string, TTimes> ours = Times(out);
        const double sound = DecodedSound(out);
        AText = Text(ours) + Format("%.2f s of sound", sound);
        std::filesystem::remove(out);
        if (!ours.count("video") || !ours.count("audio")) {
            ADD_FAILURE() << "no pictures or no sound: " << AText;
            return {};
        }
        const TTimes& audio = ours.at("audio");
        EXPECT_NEAR(std::max(audio.End, audio.First + sound), ours.at("video").End, 0.5) << AText;
        return ours.at("video");
    }
    // The engine's options ("NAME=VALUE") as the tool's ("-NAME VALUE"; the codecs "-c:v", "-c:a").
    static std::string ToolOptions(const std::vector<std::string>& AOptions)
    {
        std::string options;
        for (const std::string& o : AOptions) {
            const std::string name = o.substr(0, o.find('='));
            options += " -" + (name == "vcodec" ? std::string("c:v") : name == "acodec" ? "c:a" : name) + " " +
                       o.substr(o.find('=') + 1);
        }
        return options;
    }
};

}  // namespace

TEST_F(InTime, SoundAndPicturesKeepTheirPlacesAsTheToolsDo)
{
    // Each file converted by the engine and by the tool with the container's codecs. Every output holds the
    // tool's kinds of streams, no more pictures than the tool's x 1.1 + 25 and at least nine in ten of
    // them, lasts no more than twice the tool's + 2 s, and keeps sound and pictures within 0.5 s of each
    // other at their starts and ends. Where the tool's stamps are sound ("Same"), our sound starts and ends
    // within one audio frame of the tool's. Where the tool loses pictures the undamaged file holds (it drops
    // an AVI's pictures stamped as the one before), or keeps a piece of the file met again, its output of the
    // undamaged file bounds the packets too.
    const struct {
        const char* Input;
        const char* Ext;
        std::vector<std::string> Options; // given to the tool as "-NAME VALUE"
        bool Same;
        const char* Log = "";       // a line the log holds
        const char* Undamaged = ""; // the file the input was made from
        bool Fewer = false;         // fewer pictures than the tool's (it repeats them over a gap not the stream's)
        bool Pieces = false;        // the sound lies in pieces far apart, its last one before the pictures' end
    } cases[] = {
        // Lossless sound, whose decoders give their first frames several packets after the one they came
        // from: the sound took the last packet's stamp and started 0.7-0.8 s late (2-4 s for WavPack),
        // and an AVI's sound lasted that much longer, its start filled with empty chunks.
        {"timing/flac_av.mkv", ".mkv", {"vcodec=mpeg4", "acodec=libmp3lame"}, true},
        {"timing/flac_av.mkv", ".mp4", {"vcodec=mpeg4", "acodec=aac"}, true},
        {"timing/flac_av.mkv", ".avi", {"vcodec=mpeg4", "acodec=libmp3lame"}, true},
        {"timing/flac.flac", ".mp4", {"acodec=aac"}, true},
        {"timing/flac.flac", ".wmv", {"acodec=wmav2"}, true},
        {"timing/alac.m4a", ".mkv", {"acodec=libmp3lame"}, true},
        {"timing/alac.m4a", ".flv", {"acodec=libmp3lame", "ar=44100"}, true},
        {"timing/wavpack.wv", ".mpg", {"acodec=mp2"}, true},
        {"timing/wavpack.wv", ".mp4", {"acodec=aac"}, true},
        {"timing/tta.tta", ".avi", {"acodec=libmp3lame"}, true},
        // Stamps that jump 10 s forward halfway, the sound resampled from 44.1 kHz or not: the resampled
        // sound counted its samples and closed the gap its pictures kept, ending 10 s before them.
        {"timing/jump.ts", ".mp4", {"vcodec=mpeg4", "acodec=aac", "ar=48000"}, true},
        {"timing/jump.ts", ".mp4", {"vcodec=mpeg4", "acodec=aac"}, true},
        {"timing/jump.flv", ".mp4", {"vcodec=mpeg4", "acodec=aac", "ar=48000"}, true},
        // Half a second of pictures after a jump of 8 s, too few to show it is the stream's, where the sound
        // keeps it: the pictures were put where the stream was, 7.5 s before the sound's end.
        {"timing/jump_few.mkv", ".mp4", {"vcodec=mpeg4", "acodec=aac"}, true},
        // A video track's time scale damaged, its edit list gone: each picture lasted 512 s (32 s at 16), a
        // runaway of repeated pictures; it is timed by the order of its pictures. Its sound's scale damaged:
        // each frame lasted 64 s, filled with silence; it is timed by its samples.
        {"timing/video_scale_max.mp4", ".wmv", {"vcodec=wmv2", "acodec=wmav2"}, false,
         "Input stream #0.0 (Video) timed by the order of its pictures, 25 a second: its time base of 1/1 s is "
         "damaged"},
        {"timing/video_scale_16.mp4", ".wmv", {"vcodec=wmv2", "acodec=wmav2"}, false,
         "Input stream #0.0 (Video) timed by the order of its pictures, 25 a second"},
        // The same with its edit list kept: the reader gives the first picture alone, to last the movie; it
        // lasted a second, the longest an unconfirmed picture lasts, and now lasts while the sound goes on.
        {"timing/video_scale_edited.mp4", ".wmv", {"vcodec=wmv2", "acodec=wmav2", "r=25"}, true},
        {"timing/sound_scale_16.mp4", ".mp4", {"vcodec=mpeg4", "acodec=aac"}, false,
         "Input stream #0.1 (Audio) timed by its samples: its time base of 1/16 s is damaged"},
        // Every picture stamped 0: only the first two were kept.
        {"timing/stts_zero.mp4", ".mp4", {"vcodec=mpeg4", "acodec=aac"}, true},
        {"timing/stts_zero.mp4", ".mpg", {"vcodec=mpeg2video", "acodec=mp2"}, true},
        {"timing/stts_zero.mp4", ".wmv", {"vcodec=wmv2", "acodec=wmav2"}, true},
        {"timing/stts_zero.mp4", ".avi", {"vcodec=mpeg4", "acodec=libmp3lame"}, false, "", "clip2.mp4"},
        // The same where the pictures come in another order than they show: their composition offsets set
        // them back and forth among four stamps, and 5 of 50 were kept (the tool keeps 6). They are timed by
        // their order.
        {"timing/stts_zero_bframes.mp4", ".mpg", {"vcodec=mpeg2video", "acodec=mp2"}, false,
         "Input stream #0.0 (Video) timed by the order of its pictures, 25 a second", "timing/bframes.mp4"},
        // Sound whose samples 3 to 31 are stamped alike: the sound after them, stamped 0.6 s behind where the
        // stream had reached, was dropped. Sound whose time scale shrinks its times a thousand fold (its edit
        // list kept): all but its first frames lay behind the stream and were dropped.
        {"timing/sound_stamped_alike.mp4", ".mp4", {"vcodec=mpeg4", "acodec=aac", "ar=48000"}, false},
        {"timing/sound_scale_shrunk.mp4", ".mkv", {"vcodec=mpeg4", "acodec=libmp3lame"}, false},
        // A piece of another clip's pictures in an MPEG-PS, stamped 2 s ahead, then the clip's own pictures in
        // line with its sound: the gap before the piece was filled and the clip's pictures went on after it,
        // ending 2.9 s after the sound. The piece takes its place, and the clip's pictures theirs.
        {"timing/foreign_pictures.mpg", ".mpg", {"vcodec=mpeg2video", "acodec=mp2"}, false, "", "", true},
        // Subtitles of a cluster met again, stamped behind the ones given: the muxer refused them and the task
        // failed.
        {"timing/subtitles_met_again.mkv", ".mkv", {"vcodec=mpeg4", "acodec=libmp3lame"}, false, "", "subs.mkv"},
        // Sound alone stamped 0.8 s back from halfway on, its pictures going on: it was taken for sound met
        // again and dropped, and the output's sound ended 0.7 s before its pictures.
        {"timing/sound_back_alone.flv", ".mpg", {"vcodec=mpeg2video", "acodec=mp2", "ar=44100"}, false},
        // Sound of a damaged time scale, its frames in pieces a second apart: the samples an encoder's frame
        // had not yet taken went on after each gap with the next piece's, and the sound started 1.1 s late.
        {"timing/sound_scale_883.mp4", ".flv", {"vcodec=flv", "acodec=libmp3lame", "ar=22050"}, true, "", "", false, true},
        // An Ogg file whose first video page is stamped near the 64-bit limit: the file's start was taken
        // from the first picture with a usable stamp, 0.56 s in, and the pictures before it were dropped.
        {"timing/video_page_far.ogv", ".wmv", {"vcodec=wmv2", "acodec=wmav2"}, true},
        // A 3GP of 15 pictures a second whose 26th picture lasts 15 hours: the pictures' mean duration took
        // the time scale for damaged, and they were timed at the codec's 30 a second, in half their time.
        {"timing/picture_lasts_hours.3gp", ".flv", {"vcodec=flv", "acodec=libmp3lame", "ar=22050"}, true},
        // An MPEG-PS packet whose length swallows the packets after it: the sound frames found in them ran
        // 0.6 s ahead of the pictures, and the sound after them, back in line, was taken for a jump back: it
        // went on from where those frames ended, 0.6 s late to the end. It takes its place again, what those
        // frames covered dropped.
        {"timing/swallowed_packets.vob", ".mkv", {"vcodec=mpeg4", "acodec=libmp3lame"}, false},
        // A clip cut short whose pictures come alone, spliced onto one whose sound comes first: the pictures'
        // jump back to the sound was taken for pictures stamped wrong, and the second clip's were dropped.
        {"timing/sound_first_spliced.mpg", ".mkv", {"vcodec=mpeg4", "acodec=libmp3lame"}, false},
        // The same where the second clip's sound starts 0.75 s behind the first clip's pictures (51 pictures
        // of the tool's 67).
        {"timing/sound_first_spliced_near.mpg", ".mp4", {"vcodec=mpeg4", "acodec=aac"}, false},
        // An H.263 3GP of 15 pictures a second whose video time scale is 15: timed by the order of its
        // pictures at its codec's clock of 29.97 a second, they lasted half the sound (25 pictures of 50).
        {"timing/h263_scale_15.3gp", ".flv", {"vcodec=flv", "acodec=libmp3lame", "ar=22050"}, false,
         "Input stream #0.0 (Video) timed by the order of its pictures, 15 a second", "in.3gp"},
        // Sound whose frames from the 35th on are stamped a quarter of their length apart: each frame set the
        // clock back over the samples waiting for the encoder, and the next that went on where the sound had
        // reached took the distance for a gap: a tenth of a second of silence every third of a second, and
        // the sound ended 2.3 s after its pictures.
        {"timing/sound_stamps_shrink.mp4", ".wmv", {"vcodec=wmv2", "acodec=wmav2"}, false},
        // A Matroska file whose timecode scale is a tenth of its own, its length gone: every stamp ten times
        // nearer than its packets last (25 pictures of a second stamped within a tenth of it), where the
        // tracks' default durations and the codec keep their rate. The output's rate kept 4 pictures of 25,
        // and the sound, timed by its samples, ran 0.9 s past them.
        {"timing/scale_tenth.mkv", ".mpg", {"vcodec=mpeg2video", "acodec=mp2"}, false,
         "Input stream #0.0 (Video) timed by the order of its pictures, 25 a second", "src.mkv"},
        // A GIF whose 31st picture is held 655.35 s: its stamps rise and make it last as long as the file, yet
        // it was taken for one of a damaged time base (its codec's tick of 1/100 s against pictures 11 s apart
        // on average) and timed by its order: 16 pictures in 0.64 s. Legal stamps are trusted.
        {"trusted/long_delay.gif", ".mp4", {"vcodec=mpeg4", "r=5"}, false},
        // A transport stream whose video's stamps jump 2^32 ticks ahead, come back and jump again: the second
        // jump was taken for one that undid the step back (which had needed no move of the offset) and kept,
        // its 13.3 h filled with the last picture (stopped here by a limit of pictures). Each jump moves the
        // input's offset, as the tool's does.
        {"trusted/jump_2p32.ts", ".3gp", {"vcodec=mpeg4", "acodec=aac", "s=176x144", "r=12", "vframes=300"}, true},
    };
    for (const auto& c : cases) {
        const std::string toolOptions = ToolOptions(c.Options);
        SCOPED_TRACE(std::string(c.Input) + " to " + c.Ext + toolOptions);
        LogCapture().Clear();
        const std::string in = Fixture(c.Input), out = Temp(std::string("o") + c.Ext), tool = Temp(std::string("t") + c.Ext);
        TRun run = Convert(in, out, c.Options);
        ASSERT_TRUE(run.Opened) << run.Error;
        ASSERT_TRUE(run.Finished) << run.Message;
        ASSERT_TRUE(Tool("-i '" + in + "'" + toolOptions + " '" + tool + "'"));
        const std::map<std::string, TTimes> ours = Times(out), tools = Times(tool);
        std::map<std::string, TTimes> undamaged;
        if (*c.Undamaged) {
            const std::string peer = Temp(std::string("u") + c.Ext);
            ASSERT_TRUE(Tool("-i '" + Fixture(c.Undamaged) + "'" + toolOptions + " '" + peer + "'"));
            undamaged = Times(peer);
        }
        const std::string both = "ours " + Text(ours) + "the tool's " + Text(tools) + Text(undamaged);
        ASSERT_EQ(ours.size(), tools.size()) << both;
        for (const auto& [type, t] : tools) {
            ASSERT_TRUE(ours.count(type)) << both;
            const TTimes& o = ours.at(type);
            const int bound = std::max(t.Packets, undamaged.count(type) ? undamaged.at(type).Packets : 0);
            EXPECT_LE(o.Packets, bound * 1.1 + 25) << both;
            // (Where the tool keeps a piece of the file met again, the undamaged file bounds what is kept.)
            const int least = undamaged.count(type) ? std::min(t.Packets, undamaged.at(type).Packets) : t.Packets;
            if (type == "audio" || !c.Fewer) {
                EXPECT_GE(o.Packets, least * 0.9) << both;
            }
            EXPECT_LE(o.End - o.First, 2 * (t.End - t.First) + 2) << both;
            if (c.Same && type == "audio") {
                const double frame = std::max(AudioFrame(tool), 0.001);
                EXPECT_NEAR(o.First, t.First, frame) << both;
                EXPECT_NEAR(o.End, t.End, frame) << both;
            }
        }
        if (ours.size() == 2) {
            EXPECT_NEAR(ours.at("audio").First, ours.at("video").First, 0.5) << both;
            if (!c.Pieces) {
                EXPECT_NEAR(ours.at("audio").End, ours.at("video").End, 0.5) << both;
            }
        }
        if (*c.Log) {
            EXPECT_TRUE(LogCapture().Contains(c.Log, llWarning)) << LogCapture().All();
        }
        std::filesystem::remove(out);
        std::filesystem::remove(tool);
    }
}

TEST_F(InTime, PicturesBeforeTheFirstUsableStampKeepTheirPlaces)
{
    // An Ogg file whose first video page is stamped near the 64-bit limit, and whose sound is stamped years
    // late: the file started at the first picture with a usable stamp, and the pictures before it were
    // dropped (a file the fuzz check made lost 13 of its 50 pictures: 44 of the tool's 60 in a DVD's
    // MPEG-PS). They lie before it by what they last: the output holds every picture of the file, from its
    // start, and its sound.
    const std::string in = Fixture("timing/video_pages_far.ogv"), out = Temp("o.mpg");
    TRun run = Convert(in, out, {"vcodec=mpeg2video", "acodec=mp2"});
    ASSERT_TRUE(run.Finished) << run.Message;
    const std::map<std::string, TTimes> ours = Times(out), input = Times(in);
    const std::string both = "ours " + Text(ours) + "the file's " + Text(input);
    ASSERT_TRUE(ours.count("video") && ours.count("audio") && input.count("video")) << both;
    EXPECT_EQ(ours.at("video").Packets, input.at("video").Packets) << both;
    EXPECT_NEAR(ours.at("video").End - ours.at("video").First, input.at("video").Packets * 0.04, 0.05) << both;
    EXPECT_GE(ours.at("audio").End - ours.at("audio").First, 1.9) << both;
}

TEST_F(InTime, SoundWhoseStampsGoBackAndForthStaysBesideItsPictures)
{
    // An MPEG-PS whose every sound frame's header is damaged: the frames that decode are stamped back and
    // forth by a few tenths of a second. Each step back was taken into the input's offset for the sound
    // alone, and the steps added up: the sound of a 3 s clip ended at 12.6 s (the tool's, whose pictures
    // follow each step, at 8.9 s and its pictures at 10 s). A step back that brings the sound nearer to where
    // it lies among the pictures is no jump: the sound keeps its place beside them.
    const std::string out = Temp("o.mkv");
    TRun run = Convert(Fixture("timing/sound_out_of_order.vob"), out, {"vcodec=mpeg4", "acodec=libmp3lame", "ar=44100"});
    ASSERT_TRUE(run.Finished) << run.Message;
    const std::map<std::string, TTimes> times = Times(out);
    ASSERT_EQ(times.size(), 2u) << Text(times);
    EXPECT_NEAR(times.at("video").End, 3.0, 0.1) << Text(times);
    EXPECT_NEAR(times.at("audio").End, times.at("video").End, 0.5) << Text(times);
    EXPECT_GE(times.at("audio").Packets, 40) << Text(times);
}

TEST_F(InTime, SoundAfterStampsThatJumpIsDroppedOnlyWithItsPictures)
{
    // Files whose sound is stamped out of its place, each converted by the engine and by the tool
    // with the container's codecs. The sound after stamps that jumped ahead and came back, or that went back,
    // was dropped as sound met again: up to half of it. Every output keeps the sound the file holds (at least
    // the least of the tool's seconds and the file's own, less a tenth; sound the damage repeated may be left
    // out, and so is the sound of a stretch whose pictures are dropped as they lie behind the output), nine in
    // ten of the tool's pictures (or of the file's), and its sound ends (its last stamp, or its first plus what
    // it decodes to, where a muxer squeezed the stamps) within 0.5 s of its pictures, or of where the tool's
    // ends beside its pictures.
    const struct {
        const char* Input;
        const char* Ext;
        std::vector<std::string> Options;
        double Sound;       // the seconds of sound the file holds
        double Apart = 0.5; // how far the sound's end may lie from the pictures' beyond the tool's
        double Behind = 0;  // the seconds of it beside pictures dropped behind the output, dropped with them
        int Pictures = 0;   // the pictures the file holds, a piece met again counted once (0: its packets)
    } cases[] = {
        // A Vorbis block stamped 1 s late: the sound after it was dropped until its stamps came there again
        // (83 of the tool's 117 MP3 frames); in AVI the sound after it ran 0.9 s ahead of the pictures.
        {"jumps/block_late.webm", ".avi", {"vcodec=mpeg4", "acodec=libmp3lame"}, 3},
        {"jumps/block_late.webm", ".mp3", {"acodec=libmp3lame"}, 3},
        {"jumps/block_late.webm", ".wav", {"acodec=pcm_s16le"}, 3},
        {"jumps/block_late.webm", ".mkv", {"vcodec=mpeg4", "acodec=libmp3lame"}, 3},
        // Packets of 1.1 s on put in again after 0.25 s: the sound after them, back at its stamps, was dropped
        // (1.7 s of 2.5 s). The packets put in early, their sound lasting as long as a jump of the stream's,
        // are kept at their place, the gap before them kept (the tool keeps them too): the pictures and the
        // sound the stream then gives behind the output, up to where those packets come again, are dropped
        // (the tool squeezes the sound onto one stamp), and the sound ends with the pictures.
        {"jumps/packets_early.asf", ".asf", {"vcodec=wmv2", "acodec=wmav2"}, 2.5, 0.5, 0.9},
        // The same of an FLV whose tags from 4.56 s to 5.64 s come again after 2.36 s: the sound behind the
        // output was kept, after the rest, and ended 3.3 s after the pictures.
        {"trusted/chunk_again.flv", ".wmv", {"vcodec=wmv2", "acodec=wmav2"}, 6, 0.5, 2.3},
        // A program stream of 3 s, its pictures stored 0.6 s ahead of its sound, whose packs from 1 s on come
        // early, 0.65 s of them, and again at their place: the pictures met again were dropped, the sound met
        // again was kept (its runs forgotten when the stream came back in line), ending 0.63 s after them.
        {"trusted/piece_early.vob", ".mpg", {"vcodec=mpeg2video", "acodec=mp2", "ar=44100", "ac=2"}, 3, 0.5, 0, 75},
        // A Matroska file of 4 s whose clusters of 0.4 s all restart their stamps near its start, so that they
        // go back and forth (a second ahead, 0.4 s back): the pictures stamped back were dropped as too late
        // (80 of 100), the sound went on after what came before and ended 0.84 s after them. Pictures and
        // sound stamped back over times the stream gave, neither met again, go on from where the output is.
        {"trusted/clusters_restart.mkv", ".mp4", {"vcodec=mpeg4", "acodec=libmp3lame", "ar=44100", "ac=2"}, 4},
        // An Ogg page of sound stamped 1.77 s late: the sound after it was taken for sound covered by it and
        // dropped (2.35 s of 4 s).
        {"jumps/page_late.ogv", ".ogv", {"vcodec=libtheora", "acodec=libvorbis"}, 4},
        {"jumps/page_late.ogv", ".avi", {"vcodec=mpeg4", "acodec=libmp3lame"}, 4},
        // The first 16 kB of an FLV put in again in its middle.
        {"jumps/tags_again.flv", ".mpg", {"vcodec=mpeg2video", "acodec=mp2"}, 4},
        // 18 blocks of a 5.1 Matroska file stamped 1.8 s late (1.9 s of 3 s).
        {"jumps/blocks_late.mkv", ".mpg", {"acodec=mp2"}, 3},
        // A WebM's clusters of half a second swapped (3.5 s of 4 s): the first, half a second ahead, keeps the
        // gap before it, and the second goes on after it.
        {"jumps/clusters_swapped.webm", ".m4a", {"acodec=aac"}, 4, 0.75},
        // The same WebM, its stamps from its middle on gone 1.5 s back: the sound after them was taken for
        // sound met again and dropped (2.6 s of 4 s). The pictures stamped back are dropped, as the tool drops
        // them (its sound squeezed onto the stamps its pictures reached).
        {"jumps/stamps_back.webm", ".wav", {"acodec=pcm_s16le"}, 4},
        {"jumps/stamps_back.webm", ".mkv", {"vcodec=mpeg4", "acodec=libmp3lame"}, 4},
        // An MPEG program stream whose stamps from its middle on go 1.5 s back, its pictures stored 0.6 s ahead
        // of its sound: the pictures' jump was taken for one back in line with the sound, and the pictures after
        // it dropped (113 of 150), the sound ending 1.5 s after them. The file's offset takes the jump, as the
        // tool's does.
        {"jumps/stamps_back.vob", ".flv", {"vcodec=flv", "acodec=libmp3lame", "ar=22050"}, 6},
        {"jumps/stamps_back.vob", ".mkv", {"vcodec=mpeg4", "acodec=libmp3lame"}, 6},
        // A Matroska file whose clusters from the second on are stamped 3,275 s back, before the file's start
        // (their unsigned stamps wrapped): the sound stamped there was dropped as sound before the output's
        // start (0.5 s of 1 s), where only a start time the user gave cuts it.
        {"jumps/stamps_wrapped.mkv", ".mp4", {"vcodec=mpeg4", "acodec=libmp3lame"}, 1},
    };
    for (const auto& c : cases) {
        const std::string toolOptions = ToolOptions(c.Options);
        SCOPED_TRACE(std::string(c.Input) + " to " + c.Ext + toolOptions);
        const std::string in = Fixture(c.Input), out = Temp(std::string("o") + c.Ext), tool = Temp(std::string("t") + c.Ext);
        TRun run = Convert(in, out, c.Options);
        ASSERT_TRUE(run.Opened) << run.Error;
        ASSERT_TRUE(run.Finished) << run.Message;
        ASSERT_TRUE(Tool("-i '" + in + "'" + toolOptions + " '" + tool + "'"));
        const std::map<std::string, TTimes> ours = Times(out), tools = Times(tool);
        const double ourSound = DecodedSound(out), toolSound = DecodedSound(tool);
        const std::string both = Format("ours %s%.2f s of sound; the tool's %s%.2f s of sound", Text(ours).c_str(),
                                        ourSound, Text(tools).c_str(), toolSound);
        ASSERT_EQ(ours.size(), tools.size()) << both;
        ASSERT_TRUE(ours.count("audio")) << both;
        EXPECT_GE(ourSound, std::min(toolSound, c.Sound) - c.Behind - 0.1) << both;
        EXPECT_LE(ourSound, toolSound + 0.1) << both;
        if (!ours.count("video"))
            continue;
        // (The tool repeats pictures over the gap its offset leaves after an Ogg page stamped late.)
        const std::map<std::string, TTimes> input = Times(in);
        const int held = c.Pictures ? c.Pictures : input.count("video") ? input.at("video").Packets : 0;
        const int pictures = held ? std::min(tools.at("video").Packets, held) : tools.at("video").Packets;
        EXPECT_GE(ours.at("video").Packets, pictures * 0.9) << both;
        const auto soundEnd = [](const TTimes& ASound, double ASeconds) {
            return std::max(ASound.End, ASound.First + ASeconds);
        };
        const double ourGap = soundEnd(ours.at("audio"), ourSound) - ours.at("video").End;
        const double toolGap = soundEnd(tools.at("audio"), toolSound) - tools.at("video").End;
        EXPECT_LE(std::fabs(ourGap), std::max(c.Apart, std::fabs(toolGap) + c.Apart)) << both;
        std::filesystem::remove(out);
        std::filesystem::remove(tool);
    }
}

TEST_F(InTime, PicturesStampedBackGoOnBesideTheirSound)
{
    // Files whose stamps go back where stamps only go on, each converted by the engine: the pictures go as
    // their sound goes. Stamped back over times the stream gave, neither met again, both go on from where
    // the output is; stamped back into a gap the stream jumped over, both are dropped; met again, both are
    // dropped, though only the sound's packets are the same bytes. The pictures of every output last at
    // least Least and at most Most seconds, and its sound (its last stamp, or its first plus what it
    // decodes to, where a muxer squeezed the stamps) ends within 0.5 s of them.
    const struct {
        const char* Input;
        const char* Ext;
        std::vector<std::string> Options;
        double Least, Most;
    } cases[] = {
        // Clusters of 0.4 s that all restart their stamps near the file's start: the pictures stamped back
        // were dropped as too late (3.2 s of 4 s), the sound went on and ended 0.84 s after them.
        {"trusted/clusters_restart.mkv", ".mp4", {"vcodec=mpeg4", "acodec=libmp3lame", "ar=44100", "ac=2"}, 3.6, 5},
        // An FLV of 6 s whose stamps go 2.3 s back from its middle on, to 12 pictures a second: the pictures
        // after the step back were dropped (3.75 s), the sound went on (6.04 s). Taken anew at each picture
        // the output's rate dropped, they ran on to 8.7 s.
        {"trusted/stamps_back.flv", ".3gp", {"vcodec=mpeg4", "s=176x144", "r=12", "acodec=aac", "ar=8000", "ac=1"},
         5.6, 6.7},
        // Two Matroska files of the same sound and other pictures, one after the other: the second file's
        // sound is the first's met again and dropped; its pictures, other bytes, ran on to 9 s.
        {"trusted/two_files.mkv", ".mpg", {"vcodec=mpeg2video", "acodec=mp2"}, 4, 6},
        // An FLV piece given early: the sound of the stretch behind the output dropped with its pictures left
        // a gap that AVI, which times its sound by its bytes, squeezed: the sound after it came 1.5 s early
        // and ended at 4.0 s, its pictures at 6.1 s. The gap is silence.
        {"trusted/chunk_again.flv", ".avi", {"vcodec=mpeg4", "acodec=libmp3lame"}, 5.6, 6.6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Input) + " to " + c.Ext);
        std::string text;
        const TTimes pictures = PicturesBesideSound(Fixture(c.Input), c.Ext, c.Options, text);
        EXPECT_GE(pictures.End, c.Least) << text;
        EXPECT_LE(pictures.End, c.Most) << text;
    }
}

TEST_F(InTime, SoundAndPicturesOfStampsThatMayJumpEndTogether)
{
    // Program and transport streams whose stamps jump, each converted by the engine: every picture of the
    // input comes out at least once (Least), and the sound ends within 0.5 s of the pictures.
    const struct {
        const char* Input;
        const char* Ext;
        std::vector<std::string> Options;
        int Least;
    } cases[] = {
        // The last ten packs of a 2 s program stream put in again after its fifth: two pictures of the end
        // came 2.7 s ahead of the output and were held, the pictures after them (the stream going on from
        // before them, one second back) were held with them and dropped behind the first two at the end:
        // 26 pictures of 51.
        {"trusted/piece_ahead.mpg", ".flv", {"acodec=libmp3lame", "ar=22050", "ac=2", "r=25"}, 48},
        // A 3 s transport stream with eight pictures of its end put in again after its first half second,
        // 0.68 s ahead: they were written at their stamps (under the second that makes a gap to check), the
        // pictures after them came one second back, behind the output, and were dropped: 59 pictures of 75.
        {"trusted/piece_ahead.ts", ".flv", {"acodec=libmp3lame", "ar=22050", "ac=2", "r=25"}, 70},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Input) + " to " + c.Ext);
        std::string text;
        EXPECT_GE(PicturesBesideSound(Fixture(c.Input), c.Ext, c.Options, text).Packets, c.Least) << text;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Damage one read fails on

namespace {

class ReadOn : public InTime {};

}  // namespace

TEST_F(ReadOn, DamageInOneBlockChunkOrPageCostsOnlyItself)
{
    // Files of 4 s with one place of damage that fails a read of the demuxer, each converted by the engine and
    // by the tool with the container's codecs. A failed read was taken for the file's end: the output kept
    // the sound and pictures before it, and nothing told what was lost. The damaged data is skipped and the
    // reading goes on: every stream keeps at least the tool's seconds and packets (less one audio frame),
    // no more than the file holds, and the log says where data was skipped.
    const std::vector<std::string> h264 = {"vcodec=libx264", "preset=ultrafast", "acodec=aac"};
    const struct {
        const char* Input;
        const char* Ext;
        std::vector<std::string> Options;
        const char* Log; // the line that tells what was lost; "" where nothing converted is lost
    } cases[] = {
        // A block of the second audio track, which no output takes, with its lacing flags set: its frame
        // sizes could not be parsed and the input ended at 0.5 s. The track is not read at all (as the tool
        // discards it): nothing is lost.
        {"reads/lacing.mkv", ".mov", h264, ""},
        // A chunk of the sound placed at 2^31 - 1, beyond the file: the input ended at 0.8 s of sound and 1.8 s
        // of pictures (the tool keeps 4 s of sound and those pictures).
        {"reads/stco.mp4", ".mp4", h264, "Input file #0: damaged data skipped at byte 2147483647 (after "},
        // A picture's sample size of 2^31 - 1: the demuxer's index of the pictures ends there when the file is
        // opened, for the tool as well; the 35 pictures before it last the 4 s, as the tool's do.
        {"reads/stsz.mp4", ".mp4", h264, "Sample size 2147483647 is too large"},
        // A page of the sound given a serial number of its own: the input ended at 2 s.
        {"reads/oggserial.ogv", ".ogv", {"vcodec=libtheora", "acodec=libvorbis"},
         "Input file #0: damaged data skipped at byte "},
    };
    for (const auto& c : cases) {
        const std::string toolOptions = ToolOptions(c.Options);
        SCOPED_TRACE(std::string(c.Input) + " to " + c.Ext + toolOptions);
        LogCapture().Clear();
        const std::string in = Fixture(c.Input), out = Temp(std::string("o") + c.Ext), tool = Temp(std::string("t") + c.Ext);
        TRun run = Convert(in, out, c.Options);
        ASSERT_TRUE(run.Opened) << run.Error;
        ASSERT_TRUE(run.Finished) << run.Message;
        ASSERT_TRUE(Tool("-i '" + in + "'" + toolOptions + " '" + tool + "'"));
        const std::map<std::string, TTimes> ours = Times(out), tools = Times(tool);
        const std::string both = "ours " + Text(ours) + "the tool's " + Text(tools);
        ASSERT_EQ(ours.size(), 2u) << both;
        ASSERT_EQ(tools.size(), 2u) << both;
        for (const auto& [type, t] : tools) {
            const TTimes& o = ours.at(type);
            // (The tool's Vorbis lasts 0.24 s beyond the file's 4 s.)
            const double frame = type == "audio" ? std::max(AudioFrame(tool), 0.001) : 0.04;
            EXPECT_GE(o.End - o.First, std::min(t.End - t.First, 4.0) - frame) << both;
            EXPECT_GE(o.Packets, t.Packets - 1) << both;
            EXPECT_LE(o.End, 4 + 2 * frame) << both;
        }
        if (*c.Log) {
            EXPECT_TRUE(LogCapture().Contains(c.Log)) << LogCapture().All();
        } else {
            EXPECT_FALSE(LogCapture().Contains("damaged data skipped")) << LogCapture().All();
        }
        std::filesystem::remove(out);
        std::filesystem::remove(tool);
    }
}

TEST_F(ReadOn, ASampleRateNoStreamHasFailsTheTask)
{
    // A WAV whose fmt chunk declares 2^31 - 1 Hz, to FLV (MP3 at 22,050 Hz): the resampler built its filter for
    // that rate, seconds and up to gigabytes of memory, before the task failed with "Can not resample". The
    // stream cannot be converted and the task fails at once and says why (the tool fails as well, its
    // resampler refusing the rate). At 2^24 Hz, the highest rate taken, a WAV converts as the tool converts it.
    const std::string out = Temp("o.flv");
    TRun run = Convert(Fixture("reads/rate_max.wav"), out, {"acodec=libmp3lame", "ar=22050", "ac=2"});
    ASSERT_TRUE(run.Opened) << run.Error;
    EXPECT_TRUE(run.Failed && !run.Finished);
    EXPECT_EQ(run.Message, "Input stream #0.0 (Audio) cannot be converted: its sample rate of 2147483647 Hz is damaged "
                           "(no codec's rate is above 16777216 Hz)");
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(Tool("-i '" + Fixture("reads/rate_max.wav") + "' -c:a libmp3lame -ar 22050 -ac 2 '" + Temp("t.flv") + "'"));
    const std::string highest = Fixture("reads/rate_2p24.wav"), wav = Temp("o.wav"), tool = Temp("t.wav");
    run = Convert(highest, wav, {"acodec=pcm_s16le"});
    ASSERT_TRUE(run.Finished) << run.Message;
    ASSERT_TRUE(Tool("-i '" + highest + "' -c:a pcm_s16le '" + tool + "'"));
    const auto sound = [](const std::string& AFile) {
        return Probe("-show_entries stream=sample_rate,duration_ts", AFile);
    };
    EXPECT_EQ(sound(wav), sound(tool));
    EXPECT_EQ(sound(wav).rfind("16777216,", 0), 0u) << sound(wav);
}

// ---------------------------------------------------------------------------------------------------------
// Streams that receive nothing

TEST_F(WholeOrAbsent, AStreamThatReceivedNothingIsLeftOut)
{
    // An MP4 whose picture parameters (the SPS in its avcC box) are damaged: not one picture decodes, the
    // sound does. The output used to be reported finished with an empty video stream that nothing decodes,
    // and then the task failed ("Nothing was written to stream #0.0 (Video)"). The finished output is
    // written again without the empty stream: it holds the sound alone, as the sound's own conversion into
    // the same container does, the log says why the pictures are left out, and nothing else is left.
    const std::string in = DamagedCopy("clip2.mp4", "in.mp4", [](std::string& ABytes) {
        const size_t at = ABytes.find("avcC");
        ASSERT_NE(at, std::string::npos);
        for (size_t i = at + 12; i < at + 18; ++i)
            ABytes[i] = char(~ABytes[i]);
    });
    const auto streams = [](const std::string& AFile) {
        return Output("ffprobe -v error -count_packets -show_entries stream=codec_type,nb_read_packets -of csv=p=0 '" +
                      AFile + "'");
    };
    for (const char* ext : {".avi", ".mp4", ".mkv"}) {
        SCOPED_TRACE(ext);
        LogCapture().Clear();
        const std::string out = Temp(std::string("x") + ext), sound = Temp(std::string("a") + ext);
        TRun run = Convert(in, out, {"vcodec=mpeg4"});
        ASSERT_TRUE(run.Opened) << run.Error;
        EXPECT_TRUE(run.Finished && !run.Failed) << run.Message;
        EXPECT_TRUE(LogCapture().Contains("Stream #0.0 (Video) of output file '" + out +
                                              "' left out: no packet of its input stream #0.0 could be converted",
                                          llWarning))
            << LogCapture().All();
        // The sound alone converts.
        TRun alone = Convert(in, sound, {"vn=1"});
        ASSERT_TRUE(alone.Finished) << alone.Message;
        const std::string held = streams(out);
        EXPECT_EQ(held, streams(sound));
        EXPECT_EQ(held.find("video"), std::string::npos) << held;
        EXPECT_NE(held.find("audio,"), std::string::npos) << held;
        EXPECT_EQ(Listing(), (std::vector<std::string>{"a" + std::string(ext), "in.mp4", "x" + std::string(ext)}));
        std::filesystem::remove(out);
        std::filesystem::remove(sound);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Streams that cannot be converted

namespace {

class Unconvertible : public TranscodeBase {
protected:
    struct TStream {
        std::string Type;
        int Packets;
    };
    // The streams of a file in their order, with their packets (ffprobe counts a stream without any as N/A).
    static std::vector<TStream> Streams(const std::string& AFile)
    {
        std::vector<TStream> streams;
        std::istringstream lines(
            Output("ffprobe -v error -count_packets -show_entries stream=codec_type,nb_read_packets "
                   "-of csv=p=0 '" +
                   AFile + "'"));
        for (std::string line; std::getline(lines, line);) {
            const size_t comma = line.find(',');
            if (comma == std::string::npos)
                continue;
            const std::string count = line.substr(comma + 1, line.find(',', comma + 1) - comma - 1);
            streams.push_back({line.substr(0, comma), std::isdigit(uint8_t(count[0])) ? std::stoi(count) : 0});
        }
        return streams;
    }
    static std::string Text(const std::vector<TStream>& AStreams)
    {
        std::string text;
        for (const TStream& s : AStreams)
            text += s.Type + ":" + std::to_string(s.Packets) + " ";
        return text;
    }
    static double Duration(const std::string& AFile)
    {
        const std::string d = Probe("-show_entries format=duration", AFile);
        return d.empty() || d == "N/A" ? -1 : std::stod(d);
    }
    // The engine's output against the tool's of the same input: the same streams in the same order with the
    // same packets, and the same duration. With AOnlyFilled the tool's streams without packets are not
    // counted.
    static void ExpectAsTheTools(const std::string& AOurs, const std::string& ATools, bool AOnlyFilled)
    {
        std::vector<TStream> tools = Streams(ATools);
        if (AOnlyFilled)
            tools.erase(std::remove_if(tools.begin(), tools.end(), [](const TStream& s) { return s.Packets == 0; }),
                        tools.end());
        const std::vector<TStream> ours = Streams(AOurs);
        EXPECT_EQ(Text(ours), Text(tools));
        EXPECT_NEAR(Duration(AOurs), Duration(ATools), 0.05);
    }
    // The picture slots of a file's video at ARate pictures a second, from its first picture to its last
    // (-1 with fewer than two pictures).
    static int PictureSlots(const std::string& AFile, double ARate)
    {
        std::istringstream times(Output("ffprobe -v error -select_streams v -show_entries packet=pts_time "
                                        "-of csv=p=0 '" + AFile + "'"));
        std::vector<double> pts;
        for (std::string line; std::getline(times, line);)
            if (!line.empty())
                pts.push_back(std::stod(line));
        if (pts.size() < 2)
            return -1;
        const auto [first, last] = std::minmax_element(pts.begin(), pts.end());
        return int(std::lround((*last - *first) * ARate)) + 1;
    }
    // An output that holds no stream without packets and decodes without errors, the log saying why a
    // stream was left out (ALogLine).
    void ExpectWholeWithout(const std::string& AOut, const std::string& ALogLine)
    {
        EXPECT_EQ(Text(Streams(AOut)).find(":0 "), std::string::npos) << "a stream without packets";
        EXPECT_EQ(Content(AOut).Errors, "");
        EXPECT_TRUE(LogCapture().Contains(ALogLine, llWarning)) << LogCapture().All();
    }
    // The engine's output against the tool's of the same input: the same kinds of stream holding packets, in
    // the same order, none of the engine's without packets and none with more than the tool's x 1.1 + 25.
    // Streams of other kinds than video and audio are the muxer's own (a DVD's navigation) and not counted.
    static void ExpectTheToolsKinds(const std::string& AOurs, const std::string& ATools)
    {
        const auto media = [](std::vector<TStream> AStreams, bool AOnlyFilled) {
            AStreams.erase(std::remove_if(AStreams.begin(), AStreams.end(),
                                          [&](const TStream& s) {
                                              return (s.Type != "video" && s.Type != "audio") ||
                                                     (AOnlyFilled && s.Packets == 0);
                                          }),
                           AStreams.end());
            return AStreams;
        };
        const std::vector<TStream> tools = media(Streams(ATools), true);
        const std::vector<TStream> ours = media(Streams(AOurs), false);
        ASSERT_EQ(ours.size(), tools.size()) << Text(ours) << "against the tool's " << Text(tools);
        for (size_t i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(ours[i].Type, tools[i].Type) << Text(ours) << "against the tool's " << Text(tools);
            EXPECT_GT(ours[i].Packets, 0) << Text(ours);
            EXPECT_LE(ours[i].Packets, tools[i].Packets * 1.1 + 25)
                << Text(ours) << "against the tool's " << Text(tools);
        }
    }
    static inline const std::vector<std::string> Codecs = {"vcodec=mpeg4", "acodec=libmp3lame"};
    static inline const std::string ToolCodecs = "-c:v mpeg4 -c:a libmp3lame";
    // The engine's conversion of AIn into a file of AExt (AOut) and the tool's (ATool, with AToolExtra
    // after its codecs), each finished; the log holds the engine's conversion alone.
    void ConvertBoth(const std::string& AIn, const char* AExt, const std::string& AToolExtra, std::string& AOut,
                     std::string& ATool)
    {
        LogCapture().Clear();
        AOut = Temp(std::string("o") + AExt);
        ATool = Temp(std::string("t") + AExt);
        TRun run = Convert(AIn, AOut, Codecs);
        ASSERT_TRUE(run.Opened) << run.Error;
        ASSERT_TRUE(run.Finished) << run.Message;
        ASSERT_TRUE(Tool("-i '" + AIn + "' " + ToolCodecs + AToolExtra + " '" + ATool + "'"));
    }
};

}  // namespace

TEST_F(Unconvertible, AStreamOfAnUnknownCodecIsLeftOut)
{
    // An MP4 with pictures and an audio stream of a codec nobody knows (the tool fails on it: "Decoder (codec
    // none) not found"). The conversion used to fail the same way; the pictures are converted, as the tool
    // converts the file without its audio, and the log says why the audio is left out.
    const std::string in = Fixture("unknown_audio.mp4");
    for (const char* ext : {".avi", ".mp4", ".mkv"}) {
        SCOPED_TRACE(ext);
        std::string out, tool;
        ASSERT_NO_FATAL_FAILURE(ConvertBoth(in, ext, " -an", out, tool));
        ExpectAsTheTools(out, tool, false);
        EXPECT_EQ(Content(out).Errors, "");
        EXPECT_TRUE(LogCapture().Contains("Input stream #0.1 (Audio) left out: its codec is unknown", llWarning))
            << LogCapture().All();
    }
    // Nothing else to convert: the conversion fails and says why, and leaves nothing.
    const std::string out = Temp("a.mp3");
    TRun run = Convert(in, out, {"vn=1", "acodec=libmp3lame"});
    ASSERT_TRUE(run.Opened) << run.Error;
    EXPECT_TRUE(run.Failed && !run.Finished);
    EXPECT_EQ(run.Message, "Decoder (codec id 0) not found for input stream #0.1 (Audio)");
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(Unconvertible, AStreamTheFileHoldsNoPacketOfIsLeftOut)
{
    // An MP4 whose audio stream lost its chunk offsets (its index, read when the file is opened, holds none
    // of its packets), and the same in Matroska, whose header cannot show that the audio track has no
    // block. The conversion used to fail at its end ("Nothing was written to stream #0.1 (Audio)"), and then
    // to finish the Matroska one with an empty audio stream, which no player can play. The tool writes the
    // stream empty where the container keeps such a stream (AVI, Matroska) and leaves it out of MP4. It is
    // left out of every output, whose pictures are the tool's.
    for (const char* name : {"no_audio_packets.mp4", "no_audio_packets.mkv"}) {
        const std::string in = Fixture(name);
        for (const char* ext : {".avi", ".mp4", ".mkv"}) {
            SCOPED_TRACE(std::string(name) + " to " + ext);
            std::string out, tool;
            ASSERT_NO_FATAL_FAILURE(ConvertBoth(in, ext, "", out, tool));
            ExpectAsTheTools(out, tool, true);
            ExpectWholeWithout(out, "Input stream #0.1 (Audio) left out: the file holds no packet of it");
        }
    }
}

TEST_F(Unconvertible, EveryStreamTheFileHoldsIsConvertedAndNoneItLacks)
{
    // Damaged files, each converted by the engine and the tool into the containers where it went wrong, with
    // the codecs of those containers. The engine's output holds each kind of stream the tool's holds, each
    // with packets (no more than the tool's, give or take), and pictures of the tool's size, decodes without
    // errors, and holds no stream without packets; the log names the stream left out where one is.
    const std::string noVideo = "Input stream #0.0 (Video) left out: its codec parameters could not be found (the "
                                "examination read no packet of it)";
    const std::string noAudio = "Input stream #0.1 (Audio) left out: its codec parameters could not be found (the "
                                "examination read no packet of it)";
    const struct {
        const char* Input;
        std::vector<const char*> Exts;
        std::string LeftOut; // the log line that names the stream left out ("" where none is)
        std::vector<std::string> Options = {}; // more options, given to the tool as "-NAME VALUE"
        std::string Logged = {}; // a line the log holds, at any level ("" where none is asked for)
    } cases[] = {
        // A MJPEG and PCM MOV whose pictures' edit list starts at 2^31 - 1: its one picture (which the MOV
        // reader flags to be discarded) is converted; the engine used to leave the pictures out, taking the
        // index's entries for none.
        {"streams/edit_list_max.mov", {".wmv"}, ""},
        // Transport streams whose program table declares a stream that carries no packet: the other one is
        // converted alone. The engine used to fail ("Error while opening encoder"), or to finish with an
        // empty stream.
        {"streams/ts_no_audio.ts", {".wmv", ".mkv", ".ts"}, noAudio},
        {"streams/ts_no_video.ts", {".flv", ".mp4", ".3gp", ".mpg"}, noVideo},
        // Ogg Vorbis whose granule positions lie near 2^63, and wrap past it: the file starts at its first
        // packet, and a time beyond 64 bits is dropped. The engine used to fail ("av_interleaved_write_frame():
        // Invalid argument": times of centuries), and, on the wrapped ones, to overflow its times.
        {"streams/ogg_granule_near.ogg", {".wmv"}, ""},
        {"streams/ogg_granule_wrap.ogg", {".wmv"}, ""},
        // A program stream's reader makes its streams as their packets come; a second reading of the file
        // that numbered them otherwise could take one that holds packets for one that holds none. The
        // pictures are converted: the head of a VOB on the tail of a 3GP, the first 2 kB of a program
        // stream (one picture cut short), a transport stream of two programs whose first video is given
        // another stream type.
        {"streams/ps_head_3gp_tail.vob", {".mp4"}, ""},
        {"streams/ps_cut_2k.mpg", {".flv"}, ""},
        {"streams/ts_retyped_video.ts", {".mpg"}, ""},
        // An MP4 whose pictures' edit list starts at 2^31 - 1, to a DVD: the reader gives the sound alone, and
        // some of its packets share a decoding time once the output's times are moved to start at 0. The
        // finished output, written again without its empty video, used to fail there ("non monotonically
        // increasing dts").
        {"streams/edit_list_max.mp4", {".vob"}, "", {"target=pal-dvd", "ar=44100"}},
        // A transport stream whose first MPEG-2 sequence header says 4096x8192 and whose pictures after the
        // first of that group lost their headers: the examination takes that size, while the decoder gives
        // its first picture, 320x240, after the next sequence header. The engine used to fail where the
        // encoder refuses the size (MPEG-2, MPEG-4: "Error while opening encoder"), and elsewhere to write
        // 4096x8192 pictures; it takes the size of the first decoded picture, as the tool does.
        {"streams/ts_seq_size.ts", {".mpg", ".mp4", ".wmv", ".flv"}, "", {},
         "stream #0 (Video): parameters taken from its first decoded picture: 320x240 (its examination read "
         "4096x8192)"},
        // A transport stream of two programs whose pictures are damaged after the first program's first two
        // (the second program's all): the decoder gives those two, which are written, as the tool writes them.
        {"streams/ts_two_pictures.ts", {".mpg", ".mkv"}, ""},
    };
    // Each container's codecs, as the catalogue's formats of it have them.
    const std::map<std::string, std::pair<std::string, std::string>> codecs = {
        {".wmv", {"wmv2", "wmav2"}},     {".mkv", {"mpeg4", "libmp3lame"}}, {".ts", {"mpeg2video", "mp2"}},
        {".flv", {"flv", "libmp3lame"}}, {".mp4", {"mpeg4", "aac"}},        {".3gp", {"mpeg4", "aac"}},
        {".mpg", {"mpeg2video", "mp2"}}, {".vob", {"mpeg2video", "ac3"}},
    };
    for (const auto& c : cases) {
        for (const char* ext : c.Exts) {
            SCOPED_TRACE(std::string(c.Input) + " to " + ext);
            const auto& [video, audio] = codecs.at(ext);
            LogCapture().Clear();
            const std::string in = Fixture(c.Input), out = Temp(std::string("o") + ext),
                              tool = Temp(std::string("t") + ext);
            std::vector<std::string> options = c.Options;
            std::string toolOptions;
            for (const std::string& o : c.Options)
                toolOptions += " -" + o.substr(0, o.find('=')) + " " + o.substr(o.find('=') + 1);
            options.push_back("vcodec=" + video);
            options.push_back("acodec=" + audio);
            TRun run = Convert(in, out, options);
            ASSERT_TRUE(run.Opened) << run.Error;
            ASSERT_TRUE(run.Finished) << run.Message;
            // Where the tool fails (it refuses the times of the wrapped granule positions), the input itself is
            // the peer.
            const bool converted = Tool("-i '" + in + "'" + toolOptions + " -c:v " + video + " -c:a " + audio +
                                        " '" + tool + "'");
            ExpectTheToolsKinds(out, converted ? tool : in);
            if (converted) {
                const std::string size = "-select_streams v:0 -show_entries stream=width,height";
                EXPECT_EQ(Probe(size, out), Probe(size, tool));
            }
            // A decoding error the tool's output gives too is the container's (a DVD's sound packets that
            // share a time as read back); any other is ours.
            const auto errors = [](const std::string& AFile) {
                return std::regex_replace(Content(AFile).Errors, std::regex(" @ 0x[0-9a-f]+"), "");
            };
            const std::string ours = errors(out);
            if (!ours.empty()) {
                EXPECT_EQ(ours, converted ? errors(tool) : "");
            }
            if (!c.LeftOut.empty()) {
                EXPECT_TRUE(LogCapture().Contains(c.LeftOut, llWarning)) << LogCapture().All();
            }
            if (!c.Logged.empty()) {
                EXPECT_TRUE(LogCapture().Contains(c.Logged)) << LogCapture().All();
            }
            std::filesystem::remove(out);
            std::filesystem::remove(tool);
        }
    }
}

TEST_F(Unconvertible, AStreamNoPacketOfWhichDecodesIsLeftOut)
{
    // A 3GP whose media data boxes changed places: its audio packets are there and none of them decodes. The
    // conversion used to fail at its end ("Nothing was written to stream #0.1 (Audio)"), where the tool
    // writes the pictures with no audio into an MPEG program stream and an empty audio stream beside them
    // into AVI and Matroska. The finished output is written again without the empty stream: it holds the
    // tool's pictures alone, and the log says which stream was left out and why.
    const std::string in = Fixture("undecodable_audio.3gp");
    for (const char* ext : {".mpg", ".mkv", ".avi"}) {
        SCOPED_TRACE(ext);
        std::string out, tool;
        ASSERT_NO_FATAL_FAILURE(ConvertBoth(in, ext, "", out, tool));
        const std::vector<TStream> ours = Streams(out);
        ASSERT_EQ(ours.size(), 1u) << Text(ours);
        EXPECT_EQ(ours[0].Type, "video");
        // Some pictures do not decode: the tool leaves their slots empty in an AVI, where the engine repeats
        // the picture before (an AVI's pictures have no times of their own), so the engine's pictures fill
        // every slot of the tool's first to last, at the input's 15 pictures a second.
        if (std::strcmp(ext, ".avi") != 0) {
            ExpectAsTheTools(out, tool, true);
        } else {
            EXPECT_EQ(ours[0].Packets, PictureSlots(tool, 15));
            EXPECT_NEAR(Duration(out), Duration(tool), 0.05);
        }
        EXPECT_EQ(Content(out).Errors, "");
        EXPECT_TRUE(LogCapture().Contains("Stream #0.1 (Audio) of output file '" + out +
                                              "' left out: no packet of its input stream #0.1 could be converted",
                                          llWarning))
            << LogCapture().All();
        // Nothing is left beside it: the first writing's temporary and the second's are gone.
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(out).parent_path()))
            files += entry.path().filename().string().front() == '.' ? 1 : 0;
        EXPECT_EQ(files, 0u) << "a temporary is left";
    }
    // H.264 into MP4: the encoder gives its headers in start-code form and the muxer stores them, and the
    // pictures, in its own; the output written again takes them as the file holds them (it had taken the
    // encoder's, and no picture of it decoded).
    const std::string out = Temp("x.mp4");
    TRun run = Convert(in, out, {"vcodec=libx264", "acodec=aac"});
    ASSERT_TRUE(run.Finished) << run.Message;
    EXPECT_EQ(Text(Streams(out)).substr(0, 6), "video:");
    EXPECT_EQ(Streams(out).size(), 1u);
    EXPECT_EQ(Content(out).Errors, "");
}

TEST_F(Unconvertible, AFileCutBeforeAStreamsFirstPacketConvertsTheOthers)
{
    // A Matroska file cut inside the first picture: its header announces the H.264 pictures (without their
    // pixel format) and the file holds the first sounds and no picture. The tool refuses it ("Cannot
    // determine format of input stream 0:0 after EOF"); the engine used to finish an output whose video
    // stream was empty. The sounds the file holds are converted, and the log says why the pictures are not.
    const std::string first = Output("ffprobe -v error -select_streams v -show_entries packet=pos -of csv=p=0 "
                                     "-read_intervals '%+#1' '" + Fixture("src.mkv") + "'");
    ASSERT_FALSE(first.empty());
    const std::string in = DamagedCopy("src.mkv", "cut.mkv", [&](std::string& ABytes) {
        ABytes.resize(size_t(std::stoll(first)) + 16);
    });
    ASSERT_FALSE(Tool("-i '" + in + "' " + ToolCodecs + " '" + Temp("t.mkv") + "'")) << "the tool converts it";
    for (const char* ext : {".avi", ".mkv"}) {
        SCOPED_TRACE(ext);
        LogCapture().Clear();
        const std::string out = Temp(std::string("o") + ext);
        TRun run = Convert(in, out, Codecs);
        ASSERT_TRUE(run.Opened) << run.Error;
        ASSERT_TRUE(run.Finished) << run.Message;
        const std::string streams = Text(Streams(out));
        EXPECT_EQ(streams.find("video"), std::string::npos) << streams;
        EXPECT_NE(streams.find("audio:"), std::string::npos) << streams;
        ExpectWholeWithout(out, "Input stream #0.0 (Video) left out: the file holds no packet of it");
    }
}

TEST_F(Unconvertible, AStreamNoFirstProgramTableListsIsConverted)
{
    // A transport stream spliced from two: the program table of the first part lists its pictures only,
    // and the sound comes with the second part. The examination read the first table alone and the sound
    // was lost; every program table is read, as the tool reads them, and the output holds the tool's
    // streams and packets.
    const std::string in = Fixture("spliced_pmt.ts");
    std::string out, tool;
    ASSERT_NO_FATAL_FAILURE(ConvertBoth(in, ".mkv", "", out, tool));
    EXPECT_EQ(Text(Streams(out)), Text(Streams(tool)));
    EXPECT_NE(Text(Streams(tool)).find("audio:"), std::string::npos);
    EXPECT_EQ(Content(out).Errors, "");
}

TEST_F(Unconvertible, AFileSplicedFromTwoWithOtherCodecsConvertsTheStreamsFound)
{
    // The first half of an FLV (Sorenson pictures, MP3) and the second half of another (H.264 without its
    // sequence header, AAC). The libraries' analysis ends at the H.264 pictures and keeps nothing of what it
    // found: the conversion used to refuse the file ("could not find codec parameters"). The tool carries on;
    // the engine takes the pictures' size from the first decoded picture, leaves the H.264 stream out, and
    // converts what the tool converts.
    const std::string in = Fixture("spliced.flv");
    for (const char* ext : {".avi", ".mp4", ".mkv"}) {
        SCOPED_TRACE(ext);
        std::string out, tool;
        ASSERT_NO_FATAL_FAILURE(ConvertBoth(in, ext, "", out, tool));
        ExpectAsTheTools(out, tool, false);
        EXPECT_EQ(Probe("-select_streams v:0 -show_entries stream=width,height", out), "320,240");
        EXPECT_TRUE(LogCapture().Contains("parameters taken from its first decoded picture: 320x240", llInfo))
            << LogCapture().All();
        EXPECT_TRUE(LogCapture().Contains("stream #3 (Video) is not converted: its codec parameters could not be found",
                                          llWarning))
            << LogCapture().All();
    }
}

TEST_F(Unconvertible, AFileCutShortInAPacketConvertsWhatItHolds)
{
    // A RealMedia file cut inside a packet: its demuxer says "Input/output error" at the cut though the file
    // read nothing wrong. The conversion used to fail there; it ends the input at the cut and keeps what
    // came before, as the tool does.
    for (const size_t size : {size_t(72589), size_t(40000)}) {
        SCOPED_TRACE(size);
        const std::string in =
            DamagedCopy("in.rm", "cut" + std::to_string(size) + ".rm", [&](std::string& b) { b.resize(size); });
        for (const char* ext : {".avi", ".mkv"}) {
            SCOPED_TRACE(ext);
            std::string out, tool;
            ASSERT_NO_FATAL_FAILURE(ConvertBoth(in, ext, "", out, tool));
            ExpectAsTheTools(out, tool, false);
        }
    }
}

TEST_F(Unconvertible, AStreamWhoseParametersTheAnalysisMissedIsConverted)
{
    // The head of one transport stream and the tail of another, cut inside a packet: the analysis finds no
    // sample rate or channels of the audio, whose later packets decode all the same. The conversion set its
    // encoder up from nothing (a third of the audio came out, and an MP4's header could not be written); the
    // audio's parameters are now taken from its first decoded samples and it converts as the tool converts it.
    // It is neither left out nor passed over: it is the only audio stream.
    const std::string in = Fixture("late_params.ts");
    for (const char* ext : {".avi", ".mkv", ".mp4"}) {
        SCOPED_TRACE(ext);
        std::string out, tool;
        ASSERT_NO_FATAL_FAILURE(ConvertBoth(in, ext, "", out, tool));
        const std::vector<TStream> ours = Streams(out), tools = Streams(tool);
        ASSERT_EQ(ours.size(), 2u) << Text(ours);
        ASSERT_EQ(tools.size(), 2u) << Text(tools);
        EXPECT_EQ(ours[1].Type + ":" + std::to_string(ours[1].Packets),
                  tools[1].Type + ":" + std::to_string(tools[1].Packets));
        // (The tool's MP4 holds one picture more, from how it times the pictures' rate, whatever the audio.)
        // A picture of the clip does not decode: the tool leaves its slot empty in an AVI, where the engine
        // repeats the picture before it (an AVI's pictures have no times of their own), so the engine's
        // pictures fill every slot of the tool's first to last. A Matroska file keeps the gap in both.
        if (std::strcmp(ext, ".mkv") == 0)
            ExpectAsTheTools(out, tool, false);
        if (std::strcmp(ext, ".avi") == 0) {
            EXPECT_EQ(ours[0].Type, "video");
            EXPECT_EQ(ours[0].Packets, PictureSlots(tool, 25));
            EXPECT_NEAR(Duration(out), Duration(tool), 0.05);
        }
        EXPECT_EQ(Content(out).Errors, "");
    }
}

TEST_F(Unconvertible, AStreamOfADamagedRateIsTimedByOrderOrFailsTheTask)
{
    // An AVI whose video time scale is 4294967295 (a tick of 171798692 s): each picture was taken as a jump
    // of years that the next picture confirmed, and the gap before it filled, hundreds of thousands of
    // pictures in a minute; then the stream was left out (the tool writes none where the rate is fixed, as
    // each would be duplicated too often, and sets them years apart where it is not). Its 50 pictures are
    // timed by their order at 25 a second, as long as the sound, which converts as the tool converts it.
    const std::string in = Fixture("rates_tb.avi");
    // (The tool fails to write an AVI or a Matroska file: its encoder refuses the pictures' time increment.)
    for (const char* ext : {".mp4", ".wmv", ".mpg", ".avi", ".mkv"}) {
        SCOPED_TRACE(ext);
        LogCapture().Clear();
        const std::string out = Temp(std::string("o") + ext), tool = Temp(std::string("t") + ext);
        // At the fuzz check's rate (at the input's, the tool's encoder refuses the first picture's duration).
        std::vector<std::string> options = Codecs;
        options.insert(options.end(), {"r=25", "vframes=200"});
        TRun run = Convert(in, out, options);
        ASSERT_TRUE(run.Finished) << run.Message;
        const std::vector<TStream> ours = Streams(out);
        ASSERT_EQ(Text(ours), "video:50 audio:78 ");
        EXPECT_NEAR(Duration(out), 2, 0.1);
        if (Tool("-i '" + in + "' " + ToolCodecs + " -r 25 '" + tool + "'")) {
            const std::vector<TStream> tools = Streams(tool);
            ASSERT_FALSE(tools.empty());
            EXPECT_EQ(Text({ours.back()}), Text({tools.back()}));
        }
        EXPECT_EQ(Content(out).Errors, "");
        EXPECT_TRUE(LogCapture().Contains("Input stream #0.0 (Video) timed by the order of its pictures, 25 a "
                                          "second: its time base of 858993459/5 s is damaged",
                                          llWarning))
            << LogCapture().All();
    }
    // A WAV declared at 1 Hz: its 3 s of samples became 6 h 40 min of sound (the tool's as well, for minutes).
    // Nothing else to convert: the conversion fails and says why, and leaves nothing.
    const std::string out = Temp("a.mp3");
    TRun run = Convert(Fixture("rates_wav.wav"), out, {"acodec=libmp3lame", "t=10"});
    ASSERT_TRUE(run.Opened) << run.Error;
    EXPECT_TRUE(run.Failed && !run.Finished);
    EXPECT_EQ(run.Message, "Input stream #0.0 (Audio) cannot be converted: its sample rate of 1 Hz is damaged (no "
                           "codec's rate is below 1000 Hz, and its samples would last more than an hour)");
    EXPECT_FALSE(std::filesystem::exists(out));
    // Declared at 80 Hz, the same samples last 5 min: converted as the file declares them, as the tool
    // converts them (it used to be refused as well).
    const std::string low = Fixture("rates_wav80.wav"), lowOut = Temp("low.wav"), lowTool = Temp("lowt.wav");
    run = Convert(low, lowOut, {"acodec=pcm_s16le", "ar=48000"});
    ASSERT_TRUE(run.Finished) << run.Message;
    ASSERT_TRUE(Tool("-i '" + low + "' -c:a pcm_s16le -ar 48000 '" + lowTool + "'"));
    ExpectAsTheTools(lowOut, lowTool, false);
    EXPECT_NEAR(Duration(lowOut), 300, 0.05);
}

// ---------------------------------------------------------------------------------------------------------
// Cover pictures

namespace {

class CoverPicture : public Unconvertible {
protected:
    // A catalogue format as its job converts: the container, the encoders (empty: the container's own), the
    // video tag, size and rate (empty: the input's), the sample rate, two channels.
    struct TFormat {
        const char* Name;      // the catalogue's key and what it makes
        const char* Ext;
        const char* Video;     // nullptr: an audio format, which takes no video
        const char* Tag;
        const char* Size;
        const char* Rate;
        const char* Audio;
        int SampleRate;
        bool Picture;          // the output holds the cover as a one-picture video stream
        const char* ToolExtra; // the tool's conversion that keeps to the same rule
    };
    static void Options(const TFormat& AFormat, std::vector<std::string>& AOurs, std::string& ATools)
    {
        const auto both = [&](const std::string& AName, const std::string& ATool, const char* AValue) {
            if (!AValue || !*AValue)
                return;
            AOurs.push_back(AName + "=" + AValue);
            ATools += " -" + ATool + " " + AValue;
        };
        if (AFormat.Video) {
            both("vcodec", "c:v", AFormat.Video);
            both("vtag", "tag:v", AFormat.Tag);
            both("s", "s", AFormat.Size);
            both("r", "r", AFormat.Rate);
        } else {
            AOurs.push_back("vn=1");
            ATools += " -vn";
        }
        both("acodec", "c:a", AFormat.Audio);
        both("ar", "ar", std::to_string(AFormat.SampleRate).c_str());
        both("ac", "ac", "2");
    }
    // The attached-picture flag of a file's first video stream ("1" or "0"; "" when it has none).
    static std::string AttachedPicture(const std::string& AFile)
    {
        return Probe("-select_streams v:0 -show_entries stream_disposition=attached_pic", AFile);
    }
};

}  // namespace

TEST_F(CoverPicture, GoesInAsAPictureOfItsOwnAndTheOutputHoldsTheWholeSound)
{
    // An MP3 tagged with its cover (a JPEG or a PNG attached picture), converted as catalogue formats of every
    // container convert it. The MP4, MOV and 3GP ones used to fail ("Could not write header"): the cover,
    // encoded as MPEG-4 or H.264 video, kept its attached-picture flag, which their muxer takes only for JPEG,
    // PNG or BMP covers (the tool fails the same way). In every container with a video stream it goes in as an
    // ordinary video stream of that one picture, as the tool writes it into AVI or Matroska, and as the tool
    // writes it into MP4 once the flag is dropped; audio formats take the sound alone. An SWF file carries its
    // sound only with its pictures (beside one picture the tool keeps two sound packets of 194): the cover is
    // left out there and the log says so. Each output holds the whole sound, as the tool's output holds it.
    // An M4A's cover (its "covr" tag, of AAC or ALAC sound) follows the same rule: it used to be left out
    // everywhere, the log saying the file held no packet of it, where the MP4 demuxer gives its one packet
    // from outside the track index that the engine looked in.
    const TFormat formats[] = {
        {"101 MP4", ".mp4", "mpeg4", "", "", "25", "libmp3lame", 44100, true, " -disposition:v 0"},
        {"400 MP4 H.264", ".mp4", "libx264", "", "320x240", "25", "aac", 48000, true, " -disposition:v 0"},
        {"705 3GP", ".3gp", "mpeg4", "", "176x144", "12", "aac", 32000, true, " -disposition:v 0"},
        {"103 MOV", ".mov", "", "", "", "25", "aac", 44100, true, " -disposition:v 0"},
        {"100 AVI", ".avi", "mpeg4", "XVID", "", "25", "libmp3lame", 44100, true, ""},
        {"105 MKV", ".mkv", "mpeg4", "", "", "29.97", "libmp3lame", 44100, true, ""},
        {"110 WMV", ".wmv", "wmv2", "", "", "25", "wmav2", 44100, true, ""},
        {"1200 FLV", ".flv", "", "", "", "25", "libmp3lame", 22050, true, ""},
        {"106 MPEG", ".mpg", "mpeg1video", "", "320x240", "25", "", 44100, true, ""},
        {"1201 SWF", ".swf", "", "", "", "25", "libmp3lame", 22050, false, " -vn"},
        {"200 MP3", ".mp3", nullptr, "", "", "", "libmp3lame", 44100, false, ""},
        {"204 M4A", ".m4a", nullptr, "", "", "", "", 44100, false, ""},
    };
    const std::string leftOut =
        "Input stream #0.1 (Video) left out: it is a cover picture, and an SWF file carries its sound only with its "
        "pictures";
    for (const char* cover : {"cover_mjpeg.mp3", "cover_png.mp3", "cover_aac.m4a", "cover_alac.m4a"}) {
        const std::string in = Fixture(cover);
        for (const TFormat& format : formats) {
            SCOPED_TRACE(std::string(cover) + " as " + format.Name);
            LogCapture().Clear();
            const std::string out = Temp(std::string("o") + format.Ext), tool = Temp(std::string("t") + format.Ext);
            std::vector<std::string> options;
            std::string toolOptions;
            Options(format, options, toolOptions);
            TRun run = Convert(in, out, options);
            ASSERT_TRUE(run.Opened) << run.Error;
            ASSERT_TRUE(run.Finished) << run.Message;
            ASSERT_TRUE(Tool("-i '" + in + "'" + toolOptions + format.ToolExtra + " '" + tool + "'"));

            // The cover where the rule puts it: a video stream of one picture, flagged as nothing but a picture.
            const std::vector<TStream> ours = Streams(out);
            ASSERT_EQ(Text(ours), Text(Streams(tool)));
            ASSERT_EQ(Text(ours).find("video:1 ") != std::string::npos, format.Picture) << Text(ours);
            const TContent content = Content(out), tools = Content(tool);
            EXPECT_EQ(content.Errors, "");
            if (format.Picture) {
                EXPECT_EQ(content.Frames, 1);
                EXPECT_EQ(AttachedPicture(out), "0");
            }
            // The whole sound: the tool's packets (above) and samples (give or take the input's first 25 ms, which
            // a resampled start may keep or not), as long as the input's 5 s.
            EXPECT_NEAR(double(content.Samples), double(tools.Samples), format.SampleRate * 0.03);
            EXPECT_NEAR(double(content.Samples) / format.SampleRate, 5.0, 0.1);
            EXPECT_EQ(LogCapture().Contains(leftOut, llWarning), !format.Picture && format.Video)
                << LogCapture().All();
            EXPECT_FALSE(LogCapture().Contains("holds no packet")) << LogCapture().All();
            std::filesystem::remove(out);
            std::filesystem::remove(tool);
        }
    }
}
