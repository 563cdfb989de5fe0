// Conversions through the filter graph, the hook step and the preview step: the encoder's size and
// picture, what the frame-hook modules and the custom hook change, and the preview's pictures, windows
// and switching.
#include "../ConversionTestSupport.h"

#include "AVProbe.h"
#include "FFConverter.h"
#include "Forms.h"
#include "WinTestSupport.h"

#include <algorithm>
#include <functional>

namespace {

// The mean luma of each picture of a file's first video stream (at most AMax).
std::vector<double> MeanLuma(const std::string& AFile, int AMax = 1000)
{
    // Stays empty when the file can't be loaded. The tests that use this on an output check the
    // number of means first, so a missing file shows up there.
    std::vector<double> means;
    TAVProbe* probe = new TAVProbe(nullptr);
    if (probe->LoadFile(AFile)) {
        // The count is tested before decoding, so no picture beyond AMax is read.
        while (int(means.size()) < AMax && probe->Decode()) {
            const TFrameInfo& f = probe->FrameInfo();
            double sum = 0;
            // Plane 0 holds the luma of planar YUV. Rows are linesize bytes apart, which can be
            // more than the width, so only the first Width bytes of each are summed.
            for (int y = 0; y < f.Height; ++y)
                for (int x = 0; x < f.Width; ++x)
                    sum += f.Picture.data[0][y * f.Picture.linesize[0] + x];
            means.push_back(sum / (double(f.Width) * f.Height));
        }
    }
    probe->Free();
    return means;
}

// Error is set when opening or an option failed, and then the run has not begun: Finished stays
// false and Fatal empty. With an empty Error the other two tell how the run went.
struct TResult {
    std::string Error;   // set-up failure
    bool Finished = false;
    std::string Fatal;   // run failure
};

// Gives each test a converter of its own, ready for options and event handlers. Tests set hooks
// and previews on F first, then call Convert, which opens the files and runs to the end.
class HookRunBase : public ConversionTestBase {
protected:
    void SetUp() override
    {
        ConversionTestBase::SetUp();
        F = std::make_unique<TCustomFFmpeg>(20);
        F->PrepareConversion();
    }
    void TearDown() override
    {
        // The converter goes first, while what the base class set up is still there.
        F.reset();
        ConversionTestBase::TearDown();
    }

    // Opens AInput, then the outputs with their options (key=value lines), then converts on this thread.
    TResult Convert(const std::string& AInput, const std::vector<std::pair<std::string, std::vector<std::string>>>& AOutputs)
    {
        TResult r;
        try {
            if (!F->OpenInputFile(AInput)) {
                r.Error = F->LastErrMsg();
                return r;
            }
            for (auto& [file, options] : AOutputs) {
                // Options are applied just before the output they belong to is opened, so each
                // output of a run can have different ones.
                ApplyOptions(*F, options);
                // A negative result means failure.
                if (F->OpenOutputFile(file, false) < 0) {
                    r.Error = F->LastErrMsg();
                    return r;
                }
            }
        } catch (const std::exception& e) {
            r.Error = e.what();
            return r;
        }
        // With false the call returns only after the run, so the result can be read right away.
        F->StartConvert(false);
        r.Finished = F->Finished();
        r.Fatal = F->FatalMessage();
        return r;
    }
    TResult ConvertAv(const std::string& AOutput, const std::vector<std::string>& AOptions)
    {
        return Convert(Fixture("av.mp4"), {{AOutput, AOptions}});
    }

    std::unique_ptr<TCustomFFmpeg> F;
};

// ---------------------------------------------------------------------------------------------------------

class FilterGraph : public HookRunBase {};

TEST_F(FilterGraph, TheEncoderTakesTheGraphsSizeForEachOutput)
{
    const std::vector<std::string> common = {"t=0.4", "vcodec=mpeg4", "qscale=2", "an=1"};
    // Returns the common options followed by the extra ones, leaving the common list as it is for
    // the next output.
    auto with = [&](std::vector<std::string> AExtra) {
        std::vector<std::string> all = common;
        all.insert(all.end(), AExtra.begin(), AExtra.end());
        return all;
    };
    // Two outputs of one input, each with a graph of its own: a chain that sets the size, and a scale to
    // the output's size before a chain that halves it.
    const TResult r = Convert(Fixture("av.mp4"), {{Temp("a.avi"), with({"vfilters=scale=160:120"})},
                                                  {Temp("b.avi"), with({"s=200x100", "vf=scale=iw/2:ih/2"})}});
    ASSERT_EQ(r.Error, "");
    EXPECT_TRUE(r.Finished) << r.Fatal;
    EXPECT_EQ(Probe("-select_streams v -show_entries stream=width,height", Temp("a.avi")), "160,120");
    // The output is set to 200x100 and its own chain then halves that, so the encoder must take
    // 100x50 from the end of the graph and not the size in the option.
    EXPECT_EQ(Probe("-select_streams v -show_entries stream=width,height", Temp("b.avi")), "100,50");
    // 0.4 seconds at 25 pictures a second are 10 pictures.
    EXPECT_EQ(Probe("-count_frames -select_streams v -show_entries stream=nb_read_frames", Temp("a.avi")), "10");
    EXPECT_EQ(Probe("-count_frames -select_streams v -show_entries stream=nb_read_frames", Temp("b.avi")), "10");
}

TEST_F(FilterGraph, CropAndScaleMatchTheToolsCropAndScale)
{
    const TResult r = ConvertAv(Temp("c.avi"), {"t=0.4", "croptop=20", "cropbottom=20", "s=160x120", "vf=null",
                                              "vcodec=mpeg4", "qscale=2", "an=1"});
    ASSERT_EQ(r.Error, "");
    ASSERT_TRUE(r.Finished) << r.Fatal;
    const std::string ref = Temp("r.avi");
    ASSERT_EQ(std::system(("ffmpeg -hide_banner -nostdin -loglevel error -y -i " + Fixture("av.mp4") +
                           " -t 0.4 -vf crop=320:200:0:20,scale=160:120 -c:v mpeg4 -q:v 2 -an " + ref).c_str()),
              0);
    // The tool prints the PSNR summary on standard error, hence the redirection. The pipe keeps
    // just the number after "average:".
    const std::string cmd = "ffmpeg -hide_banner -nostdin -i " + Temp("c.avi") + " -i " + ref +
                            " -lavfi psnr -f null - 2>&1 | grep -o 'average:[0-9.inf]*' | cut -d: -f2";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[64];
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    ASSERT_FALSE(out.empty());
    // "inf" means that the two files decode to the same pictures. Otherwise 30 dB is enough, as
    // both are lossy encodes.
    EXPECT_TRUE(out.rfind("inf", 0) == 0 || std::stod(out) >= 30) << out;
}

TEST_F(FilterGraph, AnUnknownFilterFailsTheRunWithTheLibrarysText)
{
    const TResult r = ConvertAv(Temp("n.avi"), {"vcodec=mpeg4", "vf=nosuchfilter"});
    // Opening the files succeeds: the filter's name is first looked up when the run builds its
    // graph, so the failure arrives as Fatal.
    ASSERT_EQ(r.Error, "");
    EXPECT_FALSE(r.Finished);
    EXPECT_EQ(r.Fatal, "Error opening filters: Invalid argument");
    EXPECT_EQ(F->LastErrMsg(), "Error opening filters: Invalid argument");
    EXPECT_TRUE(LogCapture().Contains("No such filter: 'nosuchfilter'"));
    // FileSize gives -1 for a file that doesn't exist.
    EXPECT_EQ(FileSize(Temp("n.avi")), -1) << "no file left behind";
}

// ---------------------------------------------------------------------------------------------------------

class FrameHooks : public HookRunBase, public TObject {
public:
    // The custom hook: what it does with each picture.
    std::function<void(TBitmap*, int, bool&, bool&)> Hook;
    // The picture numbers the hook was called with, in order. It shows how often the hook ran,
    // also when its edit was not used.
    std::vector<int> Numbers;
    void OnCustomHook(TObject*, void* ABitmap, int AFrameNumber, int64_t, bool& AUpdate, bool& AStopHook)
    {
        // Noted before the action runs, so a call that raises is counted too.
        Numbers.push_back(AFrameNumber);
        // The two flags are passed on by reference, so what the action sets in them reaches the
        // converter.
        Hook(static_cast<TBitmap*>(ABitmap), AFrameNumber, AUpdate, AStopHook);
    }
    void UseHook(std::function<void(TBitmap*, int, bool&, bool&)> AHook)
    {
        // Has to be called before the conversion, as the converter can only call a hook that is
        // already set.
        Hook = std::move(AHook);
        F->OnCustomHook = TCustomHookEvent(this, &FrameHooks::OnCustomHook);
    }
    static void Black(TBitmap* ABitmap)
    {
        // Black is zero in each of the three bytes of a 24-bit pixel. Rows are cleared one at a
        // time, without touching any padding after them.
        for (int y = 0; y < ABitmap->Height(); ++y)
            std::memset(ABitmap->ScanLine(y), 0, size_t(ABitmap->Width()) * 3);
    }

    const std::vector<std::string> Mpeg4 = {"t=0.4", "vcodec=mpeg4", "qscale=2", "an=1"};
    std::vector<double> Plain()
    {
        // The source decoded directly, limited to the 10 pictures that t=0.4 lets through. Mean i
        // of an output can then be compared with mean i here.
        return MeanLuma(Fixture("av.mp4"), 10);
    }
};

TEST_F(FrameHooks, AModuleInvertsEveryPicture)
{
    std::vector<std::string> options = Mpeg4;
    options.push_back("vhook=" + std::string(TEST_BINARY_DIR) + "/tests/media/libframehook_negate.so");
    const TResult r = ConvertAv(Temp("neg.avi"), options);
    ASSERT_EQ(r.Error, "");
    ASSERT_TRUE(r.Finished) << r.Fatal;
    const std::vector<double> plain = Plain(), out = MeanLuma(Temp("neg.avi"));
    ASSERT_EQ(out.size(), 10u);
    // Inverting a picture turns a mean luma of, say, 100 into 155. The tolerance of 3 covers the
    // loss from encoding.
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR(out[i], 255 - plain[i], 3) << i;
}

TEST_F(FrameHooks, AMissingModuleIsAnOptionError)
{
    const std::string none = Temp("none.so");
    try {
        // The module is loaded as soon as the option is parsed, so the mistake shows before any
        // file is opened.
        F->ParseOption("vhook", none);
        ADD_FAILURE() << "accepted";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "Failed to add video hook function: " + none);
    }
    // Runs the work queued for the main thread, so that log lines sent that way have arrived
    // before the capture is read.
    Dispatcher().ProcessPending();
    EXPECT_TRUE(LogCapture().Contains(none, llError));
}

TEST_F(FrameHooks, TheCustomHookEditsThePicturesAsBitmaps)
{
    UseHook([](TBitmap* ABitmap, int, bool&, bool&) { Black(ABitmap); });
    const TResult r = ConvertAv(Temp("black.avi"), Mpeg4);
    ASSERT_TRUE(r.Finished) << r.Error << r.Fatal;
    const std::vector<double> out = MeanLuma(Temp("black.avi"));
    ASSERT_EQ(out.size(), 10u);
    // Black in normal video range has luma 16; the limit of 20 leaves some room for encoding loss.
    for (double luma : out)
        EXPECT_LE(luma, 20);
    // Picture numbers start at 1, and the hook runs once for each picture.
    EXPECT_EQ(Numbers, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(FrameHooks, AStoppedHookStaysOffForTheRun)
{
    // Edits the first picture and asks to stop in the same call. The edit must still be used,
    // while later pictures are left alone.
    UseHook([](TBitmap* ABitmap, int, bool&, bool& AStop) {
        Black(ABitmap);
        AStop = true;
    });
    std::vector<std::string> options = Mpeg4;
    // A module is loaded as well, to show that stopping the custom hook switches off the module
    // too.
    options.push_back("vhook=" + std::string(TEST_BINARY_DIR) + "/tests/media/libframehook_negate.so");
    const TResult r = ConvertAv(Temp("stop.avi"), options);
    ASSERT_TRUE(r.Finished) << r.Error << r.Fatal;
    const std::vector<double> plain = Plain(), out = MeanLuma(Temp("stop.avi"));
    ASSERT_EQ(out.size(), 10u);
    // Had the module inverted the picture after the hook, it would be bright. The low value shows
    // that the hook's black was the last change.
    EXPECT_LE(out[0], 20);
    for (size_t i = 1; i < out.size(); ++i)
        EXPECT_NEAR(out[i], plain[i], 3) << "neither the hook nor the module: " << i;
    EXPECT_EQ(Numbers, std::vector<int>{1});
}

TEST_F(FrameHooks, AHookThatRaisesLeavesThePictureAndStaysOn)
{
    UseHook([](TBitmap* ABitmap, int, bool&, bool&) {
        // The picture is already black when the exception is raised, so an output like the source
        // proves that the edit was thrown away.
        Black(ABitmap);
        throw Exception("boom");
    });
    const TResult r = ConvertAv(Temp("raise.avi"), Mpeg4);
    ASSERT_TRUE(r.Finished) << r.Error << r.Fatal;
    const std::vector<double> plain = Plain(), out = MeanLuma(Temp("raise.avi"));
    ASSERT_EQ(out.size(), 10u);
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR(out[i], plain[i], 2) << i;
    EXPECT_EQ(Numbers.size(), 10u);
    // One message for each of the 10 pictures: an exception neither ends the run nor switches the
    // hook off.
    EXPECT_EQ(LogCapture().Count("Error occurs OnCustomHook: boom"), 10);
}

TEST_F(FrameHooks, AnOddWidthBgrPictureTakesTheHooksChangesAndRefusesDeinterlacing)
{
    const std::string odd = Temp("odd.avi");
    // 0.2 seconds at 25 pictures a second are 5 pictures. A row of 161 BGR pixels has 483 bytes,
    // not a multiple of four, so code that mixes up row length and line size would go wrong here.
    ASSERT_EQ(std::system(("ffmpeg -hide_banner -nostdin -loglevel error -y -f lavfi -i "
                           "testsrc=size=161x120:rate=25:duration=0.2 -pix_fmt bgr24 -c:v rawvideo " + odd).c_str()),
              0);
    UseHook([](TBitmap* ABitmap, int, bool&, bool&) {
        // The hook sees the width of the source, not the output's 160, so it runs before the
        // picture is scaled.
        EXPECT_EQ(ABitmap->Width(), 161);
        Black(ABitmap);
    });
    const TResult r = Convert(odd, {{Temp("odd_out.avi"), {"vcodec=mpeg4", "qscale=2", "s=160x120", "deinterlace=1"}}});
    ASSERT_TRUE(r.Finished) << r.Error << r.Fatal;
    const std::vector<double> out = MeanLuma(Temp("odd_out.avi"));
    ASSERT_EQ(out.size(), 5u);
    for (double luma : out)
        EXPECT_LE(luma, 20);
    // Deinterlacing is refused for each of the 5 pictures with a message, and the run still goes
    // on to the hook and the encoder.
    EXPECT_EQ(LogCapture().Count("Deinterlacing failed."), 5);
}

TEST_F(FrameHooks, DeinterlacingSmoothsTheFields)
{
    const TResult r = Convert(Fixture("interlaced.mpg"), {{Temp("d.avi"), {"t=0.2", "vcodec=mpeg4", "qscale=2",
                                                                          "deinterlace=1"}}});
    ASSERT_TRUE(r.Finished) << r.Error << r.Fatal;
    // This message is how the converter reports a refusal, as the test above shows. Its absence
    // means that the pictures' format was accepted.
    EXPECT_FALSE(LogCapture().Contains("Deinterlacing failed."));
    EXPECT_EQ(Probe("-select_streams v -show_entries stream=width,height", Temp("d.avi")), "720,576");
}

// ---------------------------------------------------------------------------------------------------------

class Preview : public HookRunBase, public TObject {
public:
    void SetUp() override
    {
        // Platform, then application, then converter. TearDown goes the opposite way, so the
        // converter is gone before the application that its windows live in.
        TPlatform::InitHeadless();
        InitApplication();
        HookRunBase::SetUp();
    }
    void TearDown() override
    {
        HookRunBase::TearDown();
        DoneApplication();
        TPlatform::Shutdown();
    }
    struct TEvent {
        int Frame;
        int64_t Pts;
        int Width, Height;
    };
    std::vector<TEvent> Events;
    std::function<void()> OnEvent;
    void OnPreviewBitmap(TObject*, void* ABitmap, int AFrameNumber, int64_t APTS)
    {
        auto* bitmap = static_cast<TBitmap*>(ABitmap);
        // Only the numbers and the size are kept, not the bitmap, which is not used after the
        // event.
        Events.push_back({AFrameNumber, APTS, bitmap->Width(), bitmap->Height()});
        // Called after the event is stored, so the action sees a count that includes it.
        if (OnEvent)
            OnEvent();
    }
    // Lists the handles of all forms on the screen. The tests open no forms themselves, so what is
    // found are preview windows.
    std::vector<HWND> Windows()
    {
        std::vector<HWND> windows;
        for (int i = 0; i < Screen->CustomFormCount(); ++i)
            windows.push_back(Screen->CustomForms(i)->Handle());
        return windows;
    }
    const std::vector<std::string> Mpeg4 = {"t=0.4", "vcodec=mpeg4", "an=1"};
};

TEST_F(Preview, BitmapsComeWithTheFirstPictureThenByTheInterval)
{
    F->OnPreviewBitmap = TPreviewBitmapEvent(this, &Preview::OnPreviewBitmap);
    F->SetPostHooks(PostHookBit(phBitmap) | PostHookBit(phPreview)); // the bitmap wins over the window
    F->PreviewInterval = -1;                                            // every picture
    const TResult r = ConvertAv(Temp("p.avi"), Mpeg4);
    ASSERT_TRUE(r.Finished) << r.Error << r.Fatal;
    ASSERT_EQ(Events.size(), 10u);
    for (size_t i = 0; i < Events.size(); ++i) {
        EXPECT_EQ(Events[i].Frame, int(i) + 1);
        // The time counts from 0 in microseconds, while the picture number counts from 1: picture
        // 3 comes with 80000.
        EXPECT_EQ(Events[i].Pts, int64_t(i) * 40000);
        EXPECT_EQ(Events[i].Width, 320);
        EXPECT_EQ(Events[i].Height, 240);
    }
    EXPECT_TRUE(Windows().empty());

    // An interval longer than the run: the first picture only.
    Events.clear();
    // A fresh converter, as the first one has already done its run. Hooks and interval have to be
    // set again on it.
    F = std::make_unique<TCustomFFmpeg>(20);
    F->PrepareConversion();
    F->OnPreviewBitmap = TPreviewBitmapEvent(this, &Preview::OnPreviewBitmap);
    F->SetPostHooks(PostHookBit(phBitmap));
    // The cast comes first because shifting a plain int by 50 would overflow it.
    F->PreviewInterval = int64_t(1) << 50;
    ASSERT_TRUE(ConvertAv(Temp("q.avi"), Mpeg4).Finished);
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_EQ(Events[0].Frame, 1);
}

TEST_F(Preview, SwitchedOffTheEventsStop)
{
    F->OnPreviewBitmap = TPreviewBitmapEvent(this, &Preview::OnPreviewBitmap);
    F->SetPostHooks(PostHookBit(phBitmap));
    F->PreviewInterval = -1;
    OnEvent = [this] {
        // Switches the preview off from inside its own event, on the third of 10 pictures. The
        // call must neither block nor let a fourth event through.
        if (Events.size() == 3)
            F->SetPostHooks(0);
    };
    ASSERT_TRUE(ConvertAv(Temp("p.avi"), Mpeg4).Finished);
    EXPECT_EQ(Events.size(), 3u);
}

TEST_F(Preview, TheWindowShowsThePicturesAndGoesWithTheRun)
{
    F->SetPostHooks(PostHookBit(phPreview));
    F->PreviewInterval = -1;
    std::vector<std::string> captions;
    // The window exists while the run goes on: look at it from the progress report.
    F->ReportInterval = 0;
    // Notes the caption and client size of each open window at every report. The caption is the
    // time of the picture shown.
    F->OnProgress = TProgressEvent::FromCallable([&](TObject*, int, int, int, float, float, int64_t, int64_t, int64_t) {
        for (HWND h : Windows()) {
            std::string caption;
            GetWindowText(h, caption);
            TRect client;
            GetClientRect(h, &client);
            captions.push_back(caption + " " + std::to_string(client.Width()) + "x" + std::to_string(client.Height()));
        }
    });
    ASSERT_TRUE(ConvertAv(Temp("w.avi"), Mpeg4).Finished);
    ASSERT_FALSE(captions.empty());
    // The tenth and last picture is at 9 * 40 ms = 360 ms.
    EXPECT_EQ(captions.back(), "00:00:00.360 320x240");
    // The window is removed by work queued for the main thread, so that work has to run before the
    // windows are counted.
    Dispatcher().ProcessPending();
    EXPECT_TRUE(Windows().empty()) << "the run's end frees its window";
}

// Pictures whose shape is not their stored pixels', converted to 176x144 pixels: the window shows each at
// the output's display aspect (its sample aspect applied, at the stored height), as a player shows it.
TEST_F(Preview, TheWindowShowsThePicturesInTheShapeOfTheOutput)
{
    struct TCase {
        const char* Input;
        const char* Client; // the window's client size
        const char* Aspect; // the output's sample aspect, as the tool reads it
    };
    // The height stays 144 and the width follows the display shape: 144 * 16 / 9 = 256, 144 * 9 /
    // 16 = 81, 144 * 4 / 3 = 192. Divided by the 176 stored pixels these give the sample aspects
    // 16:11, 81:176 and 12:11.
    for (const TCase& c : {TCase{"shape/wide_sar.mp4", "256x144", "16:11"}, // 720x576 at 64:45: 16:9
                           TCase{"shape/portrait.mp4", "81x144", "81:176"}, // turned upright: 9:16
                           TCase{"av.mp4", "192x144", "12:11"}}) {          // 320x240 square: 4:3
        SCOPED_TRACE(c.Input);
        // Each case needs a converter that has not run yet.
        F = std::make_unique<TCustomFFmpeg>(20);
        F->PrepareConversion();
        F->SetPostHooks(PostHookBit(phPreview));
        F->PreviewInterval = -1;
        std::string client;
        F->ReportInterval = 0;
        F->OnProgress =
            TProgressEvent::FromCallable([&](TObject*, int, int, int, float, float, int64_t, int64_t, int64_t) {
                for (HWND h : Windows()) {
                    TRect r;
                    GetClientRect(h, &r);
                    // Overwritten by each report, so after the run it holds the size last seen.
                    client = std::to_string(r.Width()) + "x" + std::to_string(r.Height());
                }
            });
        const std::string output = Temp("shape.avi");
        const TResult r = Convert(Fixture(c.Input), {{output, {"t=0.5", "s=176x144", "vcodec=mpeg4", "an=1"}}});
        ASSERT_EQ(r.Error, "");
        ASSERT_TRUE(r.Finished) << r.Fatal;
        EXPECT_EQ(client, c.Client);
        EXPECT_EQ(Probe("-select_streams v -show_entries stream=sample_aspect_ratio", output), c.Aspect);
        // Frees this case's converter and window before the next case starts; otherwise Windows()
        // could still list the old window.
        F.reset();
        Dispatcher().ProcessPending();
    }
}

TEST_F(Preview, SwitchingTheWindowOnAndOffDuringAThreadedRunNeverWaits)
{
    F = std::make_unique<TCustomFFmpeg>(20);
    F->PrepareConversion();
    F->PreviewInterval = -1;
    ASSERT_TRUE(F->OpenInputFile(Fixture("long.avi")));
    ApplyOptions(*F, {"t=4", "vcodec=mpeg4", "an=1"});
    ASSERT_GE(F->OpenOutputFile(Temp("t.avi"), false), 0);
    F->SetPostHooks(PostHookBit(phPreview));
    // With true the conversion gets a thread of its own, which is returned without running. The
    // caller has to start it.
    TThread* worker = F->StartConvert(true, tpNormal);
    ASSERT_NE(worker, nullptr);
    worker->Start();
    int switches = 0;
    // The wait serves the main thread's queue and returns false while the run still goes on, so
    // the body runs again and again during the conversion.
    while (!Dispatcher().WaitFor([&] { return F->Terminated(); }, 1)) {
        // Even counts switch the window off and odd ones on, so the first pass removes the window
        // set before the start.
        F->SetPostHooks(switches % 2 ? PostHookBit(phPreview) : 0);
        ++switches;
    }
    EXPECT_TRUE(F->Finished()) << F->FatalMessage();
    Dispatcher().ProcessPending();
    // A run that ended after a few switches would hardly have tested them against the worker.
    EXPECT_GT(switches, 10);
    F.reset();
    Dispatcher().ProcessPending();
    EXPECT_TRUE(Windows().empty());
}

TEST_F(Preview, ConversionsSideBySideEachHaveTheirOwnWindow)
{
    std::vector<std::unique_ptr<TCustomFFmpeg>> runs;
    // All six conversions are opened before the first one starts, so that their runs overlap as
    // much as possible.
    for (int i = 0; i < 6; ++i) {
        auto f = std::make_unique<TCustomFFmpeg>(20);
        f->PrepareConversion();
        f->PreviewInterval = -1;
        ASSERT_TRUE(f->OpenInputFile(Fixture("long.avi")));
        ApplyOptions(*f, {"t=2", "vcodec=mpeg4", "an=1"});
        ASSERT_GE(f->OpenOutputFile(Temp("m" + std::to_string(i) + ".avi"), false), 0);
        f->SetPostHooks(PostHookBit(phPreview));
        runs.push_back(std::move(f));
    }
    for (auto& f : runs) {
        TThread* worker = f->StartConvert(true, tpNormal);
        ASSERT_NE(worker, nullptr);
        worker->Start();
    }
    size_t most = 0;
    auto allEnded = [&] {
        // The windows are counted inside the wait's condition, so the highest number is taken
        // while the runs go on and not after them.
        most = std::max(most, Windows().size());
        return std::all_of(runs.begin(), runs.end(), [](auto& f) { return f->Terminated(); });
    };
    // The body is empty because the condition does all the work.
    while (!Dispatcher().WaitFor(allEnded, 1)) {
    }
    for (auto& f : runs)
        EXPECT_TRUE(f->Finished()) << f->FatalMessage();
    // How many windows overlap depends on timing, so two at the same moment are enough.
    EXPECT_GE(most, 2u) << "the windows of several conversions at once";
    runs.clear();
    Dispatcher().ProcessPending();
    EXPECT_TRUE(Windows().empty());
}

// The task component relays each preview bitmap to the main thread while the worker holds the preview
// lock; the main thread switches the preview of every task meanwhile, hundreds of times.
TEST_F(Preview, TheTaskComponentSwitchesThePreviewDuringARunWithoutDeadlock)
{
    TOwned<TFFConverter> converter(new TFFConverter(nullptr));
    TFFConverter& c = *converter;
    std::atomic<int> bitmaps{0};
    c.OnPreviewBitmap = FFConverter::TPreviewBitmapEvent::FromCallable([&](TObject*, const TPreviewInfo& A) {
        // The picture comes from a worker, but the event must be called on the main thread.
        EXPECT_TRUE(Dispatcher().IsMainThread());
        EXPECT_NE(A.Bitmap, nullptr);
        ++bitmaps;
    });
    std::atomic<int> finals{0};
    c.OnTerminate = FFConverter::TTerminateEvent::FromCallable([&](TObject*, const TTerminateInfo& A) {
        // Reports with a task's own index are passed over. The one with -1 stands for the end of
        // the whole run, and the loop below waits for it.
        if (A.TaskIndex == -1)
            ++finals;
    });
    for (int i = 0; i < 4; ++i) {
        // The cast gives the null pointer a type and so settles which AddTask is called.
        ASSERT_GE(c.AddTask(Fixture("long.avi"), static_cast<PInputOptions>(nullptr)), 0) << c.LastErrMsg();
        TOutputOptions o;
        o.VideoCodec = "mpeg4";
        o.DisableAudio = true;
        o.ExtOptions = "t=3";
        ASSERT_TRUE(c.SetOutputFile(i, Temp("c" + std::to_string(i) + ".avi"), &o)) << c.LastErrMsg();
    }
    c.SetPreviewBitmap(true);
    c.Start(4);
    int switches = 0;
    while (!Dispatcher().WaitFor([&] { return finals.load() > 0; }, 1)) {
        // The remainders by 3 and by 2 give a cycle of six passes that goes through all four
        // combinations: both on at 0, both off at 1, only the bitmap at 2, only the window at 3.
        c.SetPreview(switches % 3 == 0);
        c.SetPreviewBitmap(switches % 2 == 0);
        ++switches;
    }
    // The tasks belong to the converter, so they are checked before it is freed below. The
    // reference c is not valid after that either.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(c.Task(i)->Finished()) << c.Task(i)->FatalMessage();
    EXPECT_GT(switches, 20);
    // At least one bitmap must have reached the main thread, or the relay was not tested at all.
    EXPECT_GT(bitmaps.load(), 0);
    converter.reset();
    Dispatcher().ProcessPending();
    EXPECT_TRUE(Windows().empty());
}

}  // namespace
