// Clips whose display matrix turns their pictures (a phone's portrait clips, mirrored ones), converted with
// the settings the catalogue's formats give a task and compared with the ffmpeg tool's conversion of the
// same clip with the same settings: the output's size, aspect and streams, no display matrix, and the
// picture turned as the tool turns it; a copied stream keeps its matrix.
#include "TaskTestSupport.h"

#include "ToolPictures.h"

#include "Graphics.h"

#include <algorithm>
#include <mutex>
#include <sstream>

namespace {

using tooltest::CommandOutput;
using tooltest::MeanDifference;
using tooltest::Quoted;

// A format of the catalogue as a task gets it (the fields its job line gives, as "ffconv profile convert
// --dry-run" prints them), with the output's extension.
struct TCatalogueFormat {
    int Key;
    const char* Ext;
    const char* VideoCodec;
    const char* VideoTag;
    const char* VideoPreset;
    const char* FrameSize; // "" keeps the input's
    const char* FrameRate;
    int VideoBitrate;
    const char* AudioCodec;
    int AudioBitrate, AudioSampleRate, AudioChannels;
};

const TCatalogueFormat Formats[] = {
    {100, ".avi", "mpeg4", "XVID", "", "", "25.00", 816000, "libmp3lame", 128000, 44100, 2},
    {101, ".mp4", "mpeg4", "", "", "", "25.00", 768000, "libmp3lame", 128000, 44100, 2},
    {105, ".mkv", "mpeg4", "", "", "", "29.97", 1200000, "libmp3lame", 128000, 44100, 2},
    {110, ".wmv", "wmv2", "", "", "", "25.00", 600000, "wmav2", 128000, 44100, 2},
    {400, ".mp4", "libx264", "", "libx264-default", "320*240", "25.00", 1000000, "aac", 128000, 48000, 2},
    {705, ".3gp", "mpeg4", "", "", "176*144", "12", 128000, "aac", 48000, 32000, 2},
    {1200, ".flv", "", "", "", "", "25.00", 816000, "libmp3lame", 128000, 22050, 2},
};

const TCatalogueFormat& FormatOfKey(int AKey)
{
    for (const TCatalogueFormat& f : Formats)
        if (f.Key == AKey)
            return f;
    ADD_FAILURE() << "no format of key " << AKey;
    return Formats[0];
}

// One case: a fixture, a key, and the crop bands or the filter chain of the task (the tool crops and
// filters the picture it has turned).
struct TTurnCase {
    const char* Fixture;
    int Key;
    const char* Turned; // the log's words for the turn
    int Width, Height;  // the output's size
    int CropTop = 0, CropRight = 0;
    const char* Filters = "";
    // The display aspect where it is not the tool's: crop bands keep the aspect of the whole picture (as
    // it shows), where the tool gives the cropped picture its own.
    const char* Aspect = nullptr;
};

class TurnedPictures : public TaskTestBase {
protected:
    // The task's options for a format, with the crop and the filters of the case.
    static TOutputOptions TaskOptions(const TCatalogueFormat& AFormat, const TTurnCase& ACase)
    {
        TOutputOptions o;
        o.VideoCodec = AFormat.VideoCodec;
        o.VideoTag = AFormat.VideoTag;
        o.VideoPreset = AFormat.VideoPreset;
        o.FrameSize = AFormat.FrameSize;
        o.FrameRate = AFormat.FrameRate;
        o.VideoBitrate = AFormat.VideoBitrate;
        o.AudioCodec = AFormat.AudioCodec;
        o.AudioBitrate = AFormat.AudioBitrate;
        o.AudioSampleRate = AFormat.AudioSampleRate;
        o.AudioChannels = AFormat.AudioChannels;
        if (ACase.CropTop)
            o.CropTop = ACase.CropTop;
        if (ACase.CropRight)
            o.CropRight = ACase.CropRight;
        o.VideoFilters = ACase.Filters;
        return o;
    }
    // The same settings as the tool's arguments (its preset files are not the engine's: the encoder's
    // defaults stand for them).
    static std::string ToolArguments(const TCatalogueFormat& AFormat, const TTurnCase& ACase)
    {
        std::ostringstream args;
        if (*AFormat.VideoCodec)
            args << " -c:v " << AFormat.VideoCodec;
        if (*AFormat.VideoTag)
            args << " -tag:v " << AFormat.VideoTag;
        args << " -r " << AFormat.FrameRate << " -b:v " << AFormat.VideoBitrate;
        std::string size = AFormat.FrameSize;
        std::replace(size.begin(), size.end(), '*', 'x');
        if (!size.empty())
            args << " -s " << size;
        std::string filters = ACase.Filters;
        if (ACase.CropTop || ACase.CropRight)
            filters = "crop=iw-" + std::to_string(ACase.CropRight) + ":ih-" + std::to_string(ACase.CropTop) +
                      ":0:" + std::to_string(ACase.CropTop);
        if (!filters.empty())
            args << " -vf " << Quoted(filters);
        args << " -c:a " << AFormat.AudioCodec << " -b:a " << AFormat.AudioBitrate << " -ar " << AFormat.AudioSampleRate
             << " -ac " << AFormat.AudioChannels;
        return args.str();
    }
    // Converts AInput by a task with AOptions into AOutput (the one task of the component); false with the
    // task's message when it failed.
    bool ConvertByTask(const std::string& AInput, const std::string& AOutput, TOutputOptions AOptions,
                       std::string& AMessage)
    {
        C->ClearTasks();
        const int task = C->AddTask(AInput, static_cast<PInputOptions>(nullptr));
        if (task < 0) {
            AMessage = C->LastErrMsg();
            return false;
        }
        if (!C->SetOutputFile(task, AOutput, &AOptions)) {
            AMessage = C->LastErrMsg();
            return false;
        }
        C->Start(0);
        const TTerminateInfo* end = R.End(task);
        AMessage = end ? end->ExceptionMsg : "no report";
        return end && end->Finished;
    }
    static bool Tool(const std::string& AArgs)
    {
        const std::string command = "ffmpeg -hide_banner -nostdin -loglevel error -y " + AArgs + " >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }
    // The first picture of a file's video as 0xRRGGBB pixels, through AFilter when one is given.
    static std::vector<uint32_t> FirstPicture(const std::string& AFile, const std::string& AFilter = "")
    {
        return tooltest::Rgb24Pixels(CommandOutput("ffmpeg -v error -nostdin -i " + Quoted(AFile) + " -frames:v 1 " +
                                                   (AFilter.empty() ? "" : "-vf " + AFilter + " ") +
                                                   "-f rawvideo -pix_fmt rgb24 -"));
    }
    // The size of a file's video, "W,H".
    static std::string Size(const std::string& AFile)
    {
        std::string size = Probe("-select_streams v:0 -show_entries stream=width,height", AFile);
        while (!size.empty() && size.back() == ',')
            size.pop_back();
        return size;
    }
    // The rotation of the display matrix of a file's video ("" without one).
    static std::string Rotation(const std::string& AFile)
    {
        return Probe("-select_streams v:0 -show_entries stream_side_data=rotation", AFile);
    }
    // Our output against the tool's: the size, the aspect and the kinds of stream; no matrix; the first
    // picture as the tool's, and far from it mirrored either way.
    static void ExpectAsTheTools(const std::string& AOurs, const std::string& ATools, const TTurnCase& ACase)
    {
        const std::string size = std::to_string(ACase.Width) + "," + std::to_string(ACase.Height);
        EXPECT_EQ(Size(AOurs), size);
        EXPECT_EQ(Size(ATools), size);
        const std::string aspect = Probe("-select_streams v:0 -show_entries stream=display_aspect_ratio", AOurs);
        EXPECT_EQ(aspect, ACase.Aspect
                              ? std::string(ACase.Aspect)
                              : Probe("-select_streams v:0 -show_entries stream=display_aspect_ratio", ATools));
        EXPECT_EQ(Probe("-show_entries stream=codec_type", AOurs), Probe("-show_entries stream=codec_type", ATools));
        EXPECT_EQ(Rotation(AOurs), "");
        EXPECT_EQ(Rotation(ATools), "");
        const std::vector<uint32_t> ours = FirstPicture(AOurs), tools = FirstPicture(ATools);
        const double apart = MeanDifference(ours, tools);
        EXPECT_LT(apart, 12) << "the first picture against the tool's";
        for (const char* mirror : {"hflip", "vflip"})
            EXPECT_GT(MeanDifference(ours, FirstPicture(ATools, mirror)), apart + 25)
                << "the first picture against the tool's, " << mirror;
    }

    void Check(const TTurnCase& ACase)
    {
        const TCatalogueFormat& format = FormatOfKey(ACase.Key);
        SCOPED_TRACE(std::string(ACase.Fixture) + " by key " + std::to_string(ACase.Key) +
                     (ACase.CropTop ? " cropped" : "") + (*ACase.Filters ? std::string(" vf ") + ACase.Filters : ""));
        const std::string input = Fixture(std::string("turned/") + ACase.Fixture);
        const std::string name = std::to_string(ACase.Key) + (ACase.CropTop ? "c" : "") + (*ACase.Filters ? "f" : "");
        const std::string ours = Temp("ours" + name + format.Ext), tools = Temp("tool" + name + format.Ext);
        LogCapture().Clear();
        std::string message;
        ASSERT_TRUE(ConvertByTask(input, ours, TaskOptions(format, ACase), message)) << message;
        EXPECT_TRUE(LogCapture().Contains(
            std::string("Input stream #0.0 (Video) ") + ACase.Turned + " by its display matrix", llInfo))
            << LogCapture().All();
        ASSERT_TRUE(Tool("-i " + Quoted(input) + ToolArguments(format, ACase) + " " + Quoted(tools)));
        ExpectAsTheTools(ours, tools, ACase);
    }
};

// The portrait clip (stored 176x144, turned a quarter counterclockwise to show 144x176) into the formats of
// the catalogue: those that keep the input's size give 144x176; a catalogue size is given to the turned
// picture as to any input of its shape (its aspect kept by the pixels' shape, as the tool keeps it).
TEST_F(TurnedPictures, APortraitClipShowsAsTheToolShowsItInEveryFormat)
{
    const char* ccw = "turned 90 degrees counterclockwise";
    const TTurnCase cases[] = {
        {"phone90.mp4", 100, ccw, 144, 176},
        {"phone90.mp4", 101, ccw, 144, 176},
        {"phone90.mp4", 105, ccw, 144, 176},
        {"phone90.mp4", 110, ccw, 144, 176},
        {"phone90.mp4", 400, ccw, 320, 240},
        {"phone90.mp4", 705, ccw, 176, 144},
        {"phone90.mp4", 1200, ccw, 144, 176},
        // The crop bands and the filter chain cut the turned picture.
        {"phone90.mp4", 101, ccw, 136, 160, 16, 8, "", "9:11"},
        {"phone90.mp4", 105, ccw, 120, 100, 0, 0, "crop=120:100:12:40"},
    };
    for (const TTurnCase& c : cases)
        Check(c);
}

// Every turn and mirror a display matrix gives, into a format that keeps the size and one of its own.
TEST_F(TurnedPictures, EveryTurnAndMirrorShowsAsTheToolShowsIt)
{
    const TTurnCase cases[] = {
        {"phone180.mp4", 105, "turned 180 degrees", 176, 144},
        {"phone180.mp4", 400, "turned 180 degrees", 320, 240},
        {"phone270.mp4", 100, "turned 90 degrees clockwise", 144, 176},
        {"phone270.mp4", 705, "turned 90 degrees clockwise", 176, 144},
        {"mirror.mp4", 101, "mirrored left to right", 176, 144},
        {"mirror.mp4", 1200, "mirrored left to right", 176, 144},
        {"mirror_diagonal.mp4", 110, "mirrored left to right and turned 90 degrees counterclockwise", 144, 176},
        {"mirror_diagonal.mp4", 400, "mirrored left to right and turned 90 degrees counterclockwise", 320, 240},
    };
    for (const TTurnCase& c : cases)
        Check(c);
}

// What the hook step and the preview of a task are given: the hook's bitmaps, where it draws a white block
// in the top left corner, and the first picture the preview shows.
class TTurnedPictureHooks : public TObject {
public:
    std::mutex Lock;
    std::vector<std::pair<int, int>> HookSizes;
    int PreviewWidth = 0, PreviewHeight = 0;
    std::vector<uint32_t> FirstPreview;

    void Hook(TObject*, PHookInfo A)
    {
        std::lock_guard<std::mutex> lock(Lock);
        HookSizes.emplace_back(A->Bitmap->Width(), A->Bitmap->Height());
        TCanvas* canvas = A->Bitmap->Canvas();
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(clWhite);
        canvas->FillRect(TRect(0, 0, 40, 30));
        A->Update = true;
    }
    void Preview(TObject*, const TPreviewInfo& A)
    {
        std::lock_guard<std::mutex> lock(Lock);
        if (!FirstPreview.empty())
            return;
        PreviewWidth = A.Bitmap->Width();
        PreviewHeight = A.Bitmap->Height();
        for (int y = 0; y < PreviewHeight; ++y)
            for (int x = 0; x < PreviewWidth; ++x) {
                const TColor c = A.Bitmap->Canvas()->Pixels(x, y);
                FirstPreview.push_back(uint32_t(c & 0xFF) << 16 | uint32_t(c & 0xFF00) | uint32_t(c >> 16 & 0xFF));
            }
    }
};

// The hook step edits the picture as it shows, and the preview shows it so: the portrait clip's bitmaps are
// 144x176, the block the hook draws in the top left corner is there in the output as where the tool draws
// it on its turned picture, and the preview's first picture is that picture.
TEST_F(TurnedPictures, TheHookAndThePreviewSeeThePictureAsItShows)
{
    const TCatalogueFormat& format = FormatOfKey(101);
    const TTurnCase shape{"phone90.mp4", 101, "", 144, 176};
    const std::string input = Fixture("turned/phone90.mp4");
    const std::string ours = Temp("hooked.mp4"), tools = Temp("tool.mp4");
    TTurnedPictureHooks hooks;
    C->OnCustomHook = FFConverter::TCustomHookEvent(&hooks, &TTurnedPictureHooks::Hook);
    C->OnPreviewBitmap = FFConverter::TPreviewBitmapEvent(&hooks, &TTurnedPictureHooks::Preview);
    C->SetPreviewBitmap(true);
    TOutputOptions options = TaskOptions(format, shape);
    options.CustomHook = true;
    std::string message;
    ASSERT_TRUE(ConvertByTask(input, ours, options, message)) << message;
    ASSERT_TRUE(Tool("-i " + Quoted(input) + ToolArguments(format, shape) +
                     " -vf drawbox=x=0:y=0:w=40:h=30:color=white:t=fill " + Quoted(tools)));
    ExpectAsTheTools(ours, tools, shape);
    std::lock_guard<std::mutex> lock(hooks.Lock);
    ASSERT_FALSE(hooks.HookSizes.empty());
    for (const auto& size : hooks.HookSizes)
        EXPECT_EQ(size, std::make_pair(144, 176));
    EXPECT_EQ(hooks.PreviewWidth, 144);
    EXPECT_EQ(hooks.PreviewHeight, 176);
    const std::vector<uint32_t> tool = FirstPicture(tools);
    const double apart = MeanDifference(hooks.FirstPreview, tool);
    EXPECT_LT(apart, 12);
    EXPECT_GT(MeanDifference(hooks.FirstPreview, FirstPicture(tools, "hflip")), apart + 25);
    // The block, in the output and in the preview, lies in the top left corner (white, within the coding's
    // blur at its edges).
    const auto block = [](const std::vector<uint32_t>& APicture) {
        int white = 0;
        for (int y = 2; y < 28 && APicture.size() == 144u * 176u; ++y)
            for (int x = 2; x < 38; ++x) {
                const uint32_t p = APicture[size_t(y) * 144 + size_t(x)];
                white += (p >> 16 & 0xFF) > 215 && (p >> 8 & 0xFF) > 215 && (p & 0xFF) > 215;
            }
        return white;
    };
    EXPECT_EQ(block(FirstPicture(ours)), 26 * 36);
    EXPECT_EQ(block(hooks.FirstPreview), 26 * 36);
}

// A copied stream is not turned: it keeps its stored size and the matrix that turns it, as the tool's copy
// does, where the container holds one.
TEST_F(TurnedPictures, ACopiedStreamKeepsItsMatrix)
{
    for (const char* ext : {".mp4", ".mov", ".mkv"}) {
        SCOPED_TRACE(ext);
        const std::string input = Fixture("turned/phone90.mp4");
        const std::string ours = Temp(std::string("ours") + ext), tools = Temp(std::string("tool") + ext);
        TOutputOptions o;
        o.VideoCodec = "copy";
        o.AudioCodec = "copy";
        LogCapture().Clear();
        std::string message;
        ASSERT_TRUE(ConvertByTask(input, ours, o, message)) << message;
        EXPECT_FALSE(LogCapture().Contains("by its display matrix")) << LogCapture().All();
        ASSERT_TRUE(Tool("-i " + Quoted(input) + " -c copy " + Quoted(tools)));
        EXPECT_EQ(Size(ours), "176,144");
        EXPECT_EQ(Rotation(ours), Rotation(tools));
        if (std::string(ext) != ".mkv") {
            EXPECT_EQ(Rotation(ours), "90");
        }
    }
}

} // namespace
