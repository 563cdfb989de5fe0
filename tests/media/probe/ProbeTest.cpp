// The media probe against the fixtures: records compared with ffprobe, the report's lines, every failure
// text, and the probe's three states (empty, owning, sharing).
#include "AVProbe.h"
#include "Exceptions.h"
#include "FFUtils.h"
#include "MyUtils.h"
#include "SysUtils.h"
#include "Threads.h"

#include "HangDeadline.h"
#include "ProbeFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <thread>

namespace {

const std::string Fixtures = TEST_FIXTURES_DIR;

// "key=value" lines of ffprobe's format and first streams of a file.
std::map<std::string, std::string> FFprobe(const std::string& AFile, const std::string& AEntries)
{
    const std::string command = "ffprobe -v error -of default=noprint_wrappers=1 " + AEntries + " \"file:" + AFile +
                                "\" 2>/dev/null";
    std::map<std::string, std::string> values;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return values;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text = line;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        const size_t eq = text.find('=');
        if (eq != std::string::npos && !values.count(text.substr(0, eq)))
            values[text.substr(0, eq)] = text.substr(eq + 1);
    }
    pclose(pipe);
    return values;
}

std::vector<std::string> Lines(const std::string& AText)
{
    std::vector<std::string> lines;
    size_t start = 0, end;
    while ((end = AText.find("\r\n", start)) != std::string::npos) {
        lines.push_back(AText.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, AText.size()) << "the report ends with CR LF";
    return lines;
}

bool HasLine(const std::vector<std::string>& ALines, const std::string& ALine)
{
    return std::find(ALines.begin(), ALines.end(), ALine) != ALines.end();
}

class Probe : public TProbeFixture {
protected:

};

TEST_F(Probe, NewProbeIsEmpty)
{
    EXPECT_EQ(FProbe->StreamCount(), -1);
    EXPECT_EQ(FProbe->FileSize(), -1);
    EXPECT_EQ(FProbe->FirstAudioStreamIndex(), -1);
    EXPECT_EQ(FProbe->FirstVideoStreamIndex(), -1);
    EXPECT_EQ(FProbe->FirstSubtitleStreamIndex(), -1);
    EXPECT_EQ(FProbe->FileInfoText(), "");
    EXPECT_EQ(FProbe->LastErrMsg(), "file not loaded.");
    ASSERT_EQ(FLogged.size(), 1u);
    EXPECT_EQ(FLogged[0].Level, llWarning);
    const TVideoStreamInfo video = FProbe->FirstVideoStreamInfo();
    EXPECT_EQ(video.Width, -1);
    EXPECT_FLOAT_EQ(video.AspectRatio, -1.0f);
    EXPECT_EQ(video.FrameRate.num, -1);
}

TEST_F(Probe, RecordsMatchFFprobe)
{
    const std::string file = Fixtures + "/av.mp4";
    ASSERT_TRUE(FProbe->LoadFile(file)) << FProbe->LastErrMsg();
    auto format = FFprobe(file, "-show_entries format=format_name,duration,bit_rate,size,start_time");
    const TFileStreamInfo info = FProbe->FileStreamInfo();
    EXPECT_EQ(FProbe->FormatName(), format["format_name"]);
    EXPECT_EQ(info.Duration, std::llround(std::stod(format["duration"]) * 1e6));
    EXPECT_EQ(info.StartTime, std::llround(std::stod(format["start_time"]) * 1e6));
    EXPECT_EQ(info.BitRate, std::stoi(format["bit_rate"]));
    EXPECT_EQ(FProbe->FileSize(), std::stoll(format["size"]));
    EXPECT_EQ(FProbe->StreamCount(), 2);
    EXPECT_EQ(FProbe->VideoStreamCount(), 1);
    EXPECT_EQ(FProbe->AudioStreamCount(), 1);

    auto video = FFprobe(file, "-select_streams v:0 -show_entries stream=width,height,r_frame_rate,bit_rate,pix_fmt");
    const TVideoStreamInfo v = FProbe->FirstVideoStreamInfo();
    EXPECT_EQ(v.Width, std::stoi(video["width"]));
    EXPECT_EQ(v.Height, std::stoi(video["height"]));
    EXPECT_EQ(Format("%d/%d", v.FrameRate.num, v.FrameRate.den), video["r_frame_rate"]);
    EXPECT_EQ(v.BitRate, std::stoi(video["bit_rate"]));
    EXPECT_NEAR(v.AspectRatio, 320.0 / 240.0, 1e-6);
    EXPECT_EQ(v.CodecName.rfind("h264", 0), 0u) << v.CodecName;
    EXPECT_EQ(v.Language, "und");

    auto audio = FFprobe(file, "-select_streams a:0 -show_entries stream=sample_rate,channels,bit_rate");
    const TAudioStreamInfo a = FProbe->FirstAudioStreamInfo();
    EXPECT_EQ(a.SampleRate, std::stoi(audio["sample_rate"]));
    EXPECT_EQ(a.Channels, std::stoi(audio["channels"]));
    EXPECT_EQ(a.BitRate, std::stoi(audio["bit_rate"]));
    EXPECT_EQ(a.SampleFormat, AV_SAMPLE_FMT_FLTP);
    EXPECT_EQ(a.StartTimeScaled, 0);
    EXPECT_GT(a.DurationScaled, 4900000);
}

TEST_F(Probe, ReportLines)
{
    const std::string file = Fixtures + "/av.mp4";
    ASSERT_TRUE(FProbe->LoadFile(file));
    const auto lines = Lines(FProbe->FileInfoText());
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], "File Name: " + file);
    EXPECT_EQ(lines[1], "Format Name: mov,mp4,m4a,3gp,3g2,mj2");
    EXPECT_EQ(lines[2], "Format Long Name: QuickTime / MOV");
    EXPECT_EQ(lines[3], "File Size: " + SizeToText(FileSize(file)));
    EXPECT_EQ(lines[4], "Duration: 00:00:05.000");
    EXPECT_EQ(lines[5], "StartTime: 0.000000");
    EXPECT_TRUE(std::regex_match(lines[6], std::regex("Bit Rate: [0-9]+ kb/s"))) << lines[6];
    int streamLines = 0;
    for (const std::string& line : lines) {
        if (line.rfind("Stream #0[0x1](und), 1/12800: Video: h264", 0) == 0) {
            ++streamLines;
            EXPECT_NE(line.find(", 25 fps, 25 tbr, 12800 tbn"), std::string::npos) << line;
        }
        if (line.rfind("Stream #1[0x2](und), 1/44100: Audio: aac", 0) == 0)
            ++streamLines;
    }
    EXPECT_EQ(streamLines, 2);
}

// Every start the report shows carries its sign as ffprobe shows it: the file's start line (shown whenever the
// file has a start, before zero too) and each stream's.
TEST_F(Probe, StartTimesShowTheirSignAsFFprobeShowsThem)
{
    const struct {
        const char* File;
        const char* FileStart;
    } cases[] = {
        {"av.mp4", "0.000000"},
        {"starts/opus.webm", "-0.007000"},   // the Opus encoder's delay
        {"starts/wrapped.ts", "-0.627711"},  // first packets before the wrap of the stamps
    };
    for (const auto& c : cases) {
        const std::string file = Fixtures + "/" + c.File;
        SCOPED_TRACE(file);
        ASSERT_TRUE(FProbe->LoadFile(file)) << FProbe->LastErrMsg();
        const auto lines = Lines(FProbe->FileInfoText());
        auto format = FFprobe(file, "-show_entries format=start_time");
        EXPECT_EQ(format["start_time"], c.FileStart);
        EXPECT_TRUE(HasLine(lines, std::string("StartTime: ") + c.FileStart));
        EXPECT_EQ(FProbe->FileStreamInfo().StartTime, std::llround(std::stod(c.FileStart) * 1e6));
        int streams = 0;
        for (const std::string& line : lines) {
            std::smatch m;
            if (!std::regex_search(line, m, std::regex("^Stream #([0-9]+)\\b.*, StartTime: ([^,]*),")))
                continue;
            auto stream = FFprobe(file, "-select_streams " + m[1].str() + " -show_entries stream=start_time");
            EXPECT_EQ(m[2].str(), stream["start_time"]) << line;
            ++streams;
        }
        EXPECT_EQ(streams, FProbe->StreamCount());
    }
}

TEST_F(Probe, TagsProgramsAndManyStreams)
{
    ASSERT_TRUE(FProbe->LoadFile(Fixtures + "/tagged.mp3"));
    auto lines = Lines(FProbe->FileInfoText());
    EXPECT_TRUE(HasLine(lines, "Metadata:"));
    EXPECT_TRUE(HasLine(lines, "  title           : T1"));
    EXPECT_EQ(FProbe->FileStreamInfo().Author, "A1");
    EXPECT_EQ(FProbe->FileStreamInfo().Album, "B1");

    ASSERT_TRUE(FProbe->LoadFile(Fixtures + "/programs.ts"));
    EXPECT_EQ(FProbe->ProgramCount(), 2);
    lines = Lines(FProbe->FileInfoText());
    EXPECT_TRUE(HasLine(lines, "Program 1 FFmpeg@A"));
    EXPECT_TRUE(HasLine(lines, "Program 2 FFmpeg@B"));

    ASSERT_TRUE(FProbe->LoadFile(Fixtures + "/many.mkv"));
    EXPECT_EQ(FProbe->StreamCount(), 25);
    EXPECT_EQ(FProbe->AudioStreamCount(), 24);
    EXPECT_EQ(FProbe->FirstAudioStreamIndex(), 1);
    lines = Lines(FProbe->FileInfoText());
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Stream #", 0) == 0; }),
              25);
    EXPECT_EQ(FProbe->AudioStreamInfo(24).SampleRate, 44100);
}

TEST_F(Probe, FailuresLeaveTheProbeEmpty)
{
    const struct {
        std::string File;
        std::string Format;
        std::string Message;
        bool Logged;
    } cases[] = {
        {Fixtures + "/none.mp4", "", Fixtures + "/none.mp4: No such file or directory", true},
        {Fixtures + "/text.mp4", "", Fixtures + "/text.mp4: Invalid data found when processing input", true},
        {Fixtures + "/empty.mp4", "", Fixtures + "/empty.mp4: Invalid data found when processing input", true},
        {Fixtures, "", Fixtures + ": Is a directory", true},
        {Fixtures + "/av.mp4", "nosuch", "Unknown input format: nosuch", false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(FProbe->LoadFile(Fixtures + "/av.mp4"));
        FLogged.clear();
        EXPECT_FALSE(FProbe->LoadFile(c.File, c.Format)) << c.File;
        EXPECT_EQ(FProbe->LastErrMsg(), c.Message);
        EXPECT_EQ(FLogged.size(), c.Logged ? 1u : 0u) << c.File;
        if (c.Logged && !FLogged.empty()) {
            EXPECT_EQ(FLogged[0].Level, llError);
        }
        EXPECT_EQ(FProbe->FileHandle(), nullptr);
        EXPECT_EQ(FProbe->StreamCount(), -1);
        EXPECT_EQ(FProbe->ForceFormat(), "");
    }
    // A truncated file either opens or fails with a text, never crashes.
    if (!FProbe->LoadFile(Fixtures + "/truncated.mp4")) {
        EXPECT_FALSE(FProbe->LastErrMsg().empty());
    }
}

TEST_F(Probe, AFileWhoseAnalysisEndsEarlyIsTakenWithTheStreamsFound)
{
    // The first half of an FLV (Sorenson pictures, MP3) and the second half of another (H.264 without its
    // sequence header, AAC): the libraries' analysis ends at the H.264 pictures and keeps nothing of what it
    // found. The file used to be refused ("could not find codec parameters"); it is taken, its pictures'
    // size read from their first decoded picture, as the conversion takes it.
    const std::string file = Fixtures + "/spliced.flv";
    ASSERT_TRUE(FProbe->LoadFile(file)) << FProbe->LastErrMsg();
    EXPECT_EQ(FProbe->VideoStreamCount(), 2);
    const TVideoStreamInfo v = FProbe->FirstVideoStreamInfo();
    EXPECT_EQ(v.Width, 320);
    EXPECT_EQ(v.Height, 240);
    EXPECT_EQ(v.CodecName.rfind("flv(", 0), 0u) << v.CodecName;
}

TEST_F(Probe, ForcedFormatAndOddNames)
{
    ASSERT_TRUE(FProbe->LoadFile(Fixtures + "/av.mp4", "mp4"));
    EXPECT_EQ(FProbe->ForceFormat(), "mp4");
    for (const char* name : {"测试 视频.mp4", "测试 视频 a:b.mp4", "a:b.mp4", "http:local.mp4"}) {
        const std::string file = Fixtures + "/" + name;
        ASSERT_TRUE(FProbe->LoadFile(file)) << name << ": " << FProbe->LastErrMsg();
        EXPECT_EQ(FProbe->FileName(), file);
        EXPECT_EQ(FProbe->StreamCount(), 2);
    }
    ASSERT_TRUE(FProbe->LoadFile(Fixtures + "/still.png"));
    EXPECT_EQ(FProbe->VideoStreamCount(), 1);
    EXPECT_EQ(FProbe->FileSize(), FileSize(Fixtures + "/still.png"));
}

TEST_F(Probe, StreamIndexMessages)
{
    ASSERT_TRUE(FProbe->LoadFile(Fixtures + "/av.mp4"));
    FLogged.clear();
    EXPECT_FALSE(FProbe->IsVideoStream(-1));
    EXPECT_EQ(FProbe->LastErrMsg(), "stream index #-1 is invalid.");
    EXPECT_FALSE(FProbe->IsAudioStream(2));
    EXPECT_EQ(FProbe->LastErrMsg(), "stream index #2 is invalid.");
    ASSERT_EQ(FLogged.size(), 2u);
    EXPECT_EQ(FLogged[1].Level, llError);
    // Asking about a stream of another kind is no failure.
    EXPECT_FALSE(FProbe->IsSubtitleStream(0));
    EXPECT_TRUE(FProbe->IsVideoStream(0));
    EXPECT_TRUE(FProbe->IsAudioStream(1));
    EXPECT_EQ(FLogged.size(), 2u);

    EXPECT_EQ(FProbe->AudioStreamInfo(0).SampleRate, -1);
    EXPECT_EQ(FProbe->LastErrMsg(), "stream #0 is not audio stream.");
    EXPECT_EQ(FProbe->VideoStreamInfo(1).Width, -1);
    EXPECT_EQ(FProbe->LastErrMsg(), "stream #1 is not video stream.");
    EXPECT_EQ(FProbe->SubtitleStreamInfo(5).CodecName, "");
    EXPECT_EQ(FProbe->LastErrMsg(), "stream index #5 is invalid.");
    EXPECT_EQ(FProbe->FirstSubtitleStreamInfo().Language, "");
    EXPECT_EQ(FProbe->LastErrMsg(), "no subtitle stream.");
}

TEST_F(Probe, MissingLibrariesRaiseAndLeaveTheProbeAsItWas)
{
    ASSERT_TRUE(FProbe->LoadFile(Fixtures + "/av.mp4"));
    FFLoader.Unload(avFormat);
    try {
        FProbe->LoadFile(Fixtures + "/av.mp4");
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "LibAVFormat not loaded.");
    }
    EXPECT_EQ(FProbe->StreamCount(), 2);
    ASSERT_TRUE(FFLoader.Load(avFormat));
}

TEST_F(Probe, SharedContextIsNeverClosed)
{
    AVFormatContext* context = nullptr;
    std::unique_ptr<TFFFileIO> io;
    ASSERT_EQ(OpenMediaInput(&context, Fixtures + "/av.mp4", nullptr, nullptr, io), 0);
    ASSERT_GE(ff::avformat_find_stream_info(context, nullptr), 0);
    FProbe->SetFileHandle(context);
    EXPECT_EQ(FProbe->StreamCount(), 2);
    EXPECT_EQ(FProbe->FileSize(), FileSize(Fixtures + "/av.mp4"));
    ASSERT_TRUE(FProbe->LoadFile(Fixtures + "/tagged.mp3"));
    FProbe->SetFileHandle(context);
    FProbe->SetFileHandle(nullptr);
    EXPECT_EQ(FProbe->StreamCount(), -1);
    FProbe->SetFileHandle(context);
    FProbe->CloseFile();
    // Still open: the opener closes it.
    EXPECT_EQ(context->nb_streams, 2u);
    CloseMediaInput(&context, io);
}

std::string FileBytes(const std::string& APath)
{
    std::ifstream in(APath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A FIFO in a scratch folder, removed with the folder.
class TScratchFifo {
public:
    TScratchFifo()
    {
        char folder[] = "/tmp/probe-fifo-XXXXXX";
        if (mkdtemp(folder))
            FFolder = folder;
        Path = FFolder + "/input.mpg";
        EXPECT_EQ(mkfifo(Path.c_str(), 0600), 0);
    }
    ~TScratchFifo()
    {
        std::error_code ec;
        std::filesystem::remove_all(FFolder, ec);
    }
    std::string Path;

private:
    std::string FFolder;
};

// Loads AFile on a thread of its own; true when the load ended before the hang deadline. A load that would
// wait for ever is ended by AUnblock (which makes the input end), so that it fails instead of hanging.
bool LoadEnds(TAVProbe* AProbe, const std::string& AFile, bool& ALoaded, const std::function<void()>& AUnblock)
{
    std::atomic<bool> done{false};
    std::thread loader([&] {
        ALoaded = AProbe->LoadFile(AFile);
        done = true;
    });
    const bool ended = PollUntil([&] { return done.load(); });
    if (!ended)
        AUnblock();
    loader.join();
    return ended;
}

TEST_F(Probe, AnInputThatGivesNoDataEndsTheProbeAtItsWaitLimit)
{
    // A FIFO that no writer opens, one whose writer stays silent, and one whose writer stops after the first
    // bytes: each wait for data ends at the probe's wait limit with that reason, and the probe stays empty.
    const std::string start = FileBytes(Fixtures + "/in.mpg").substr(0, 2048);
    for (const char* kind : {"no writer", "silent writer", "stalled writer"}) {
        SCOPED_TRACE(kind);
        TScratchFifo fifo;
        int writer = -1;
        if (std::string(kind) != "no writer") {
            // Read and write: the open needs no reader, and the FIFO has a writer from then on.
            writer = open(fifo.Path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(writer, 0);
            if (std::string(kind) == "stalled writer") {
                ASSERT_EQ(write(writer, start.data(), start.size()), ssize_t(start.size()));
            }
        }
        FProbe->WaitLimit = 200000;
        bool loaded = true;
        EXPECT_TRUE(LoadEnds(FProbe, fifo.Path, loaded, [&] {
            // The writer's end ends the read; without one, a writer that comes and goes.
            if (writer < 0)
                writer = open(fifo.Path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            close(writer);
            writer = -1;
        }));
        if (writer >= 0)
            close(writer);
        EXPECT_FALSE(loaded);
        EXPECT_EQ(FProbe->LastErrMsg(),
                  fifo.Path + ": No data came from it (a FIFO without a writer, or an input with nothing to read)");
        EXPECT_EQ(FProbe->FileHandle(), nullptr);
        EXPECT_EQ(FProbe->StreamCount(), -1);
    }

    // A writer that gives the whole file is waited for as long as it takes, and the file is examined (the
    // writer meets a closed reader once the probe has read enough: an error, as in the program).
    std::signal(SIGPIPE, SIG_IGN);
    TScratchFifo fifo;
    FProbe->WaitLimit = DefaultProbeWaitLimit;
    const std::string whole = FileBytes(Fixtures + "/in.mpg");
    std::thread feeder([&] {
        const int fd = open(fifo.Path.c_str(), O_WRONLY | O_CLOEXEC);
        for (size_t done = 0; fd >= 0 && done < whole.size();) {
            const ssize_t n = write(fd, whole.data() + done, whole.size() - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
        if (fd >= 0)
            close(fd);
    });
    bool loaded = false;
    EXPECT_TRUE(LoadEnds(FProbe, fifo.Path, loaded, [&] {}));
    EXPECT_TRUE(loaded) << FProbe->LastErrMsg();
    EXPECT_EQ(FProbe->FormatName(), "mpeg");
    FProbe->CloseFile();
    feeder.join();
}

TEST_F(Probe, GuardsAgainstBrokenStreamRecords)
{
    // A context made by hand: a video stream without height, and a time base without denominator.
    AVFormatContext* context = ff::avformat_alloc_context();
    AVStream* st = ff::avformat_new_stream(context, nullptr);
    st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    st->codecpar->width = 320;
    st->codecpar->height = 0;
    st->codecpar->sample_aspect_ratio = {1, 1};
    st->time_base = {0, 0};
    st->start_time = AV_NOPTS_VALUE;
    FProbe->SetFileHandle(context);
    const TVideoStreamInfo info = FProbe->FirstVideoStreamInfo();
    EXPECT_EQ(info.AspectRatio, 0.0f);
    EXPECT_EQ(info.StartTime, AV_NOPTS_VALUE);
    EXPECT_EQ(info.StartTimeScaled, -1);
    EXPECT_EQ(st->time_base.den, 1);
    FProbe->SetFileHandle(nullptr);
    ff::avformat_free_context(context);
}

}  // namespace
