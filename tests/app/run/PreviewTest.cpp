// MainPreview and MainSnapshot: the selected job plays paused in Panel6 (dummy SDL drivers); snapshots
// of its picture go into the snapshot folder.
#include "RunTestSupport.h"

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Graphics.h"
#include "JpegGif.h"
#include "PngImage.h"
#include "ToolPictures.h"

namespace {

class MainPreview : public MainRunBase {
protected:
    bool Logged(const std::string& Line)
    {
        for (int i = 0; i < Form1->mmoLog->Lines()->Count(); ++i)
            if (Form1->mmoLog->Lines()->Strings(i) == Line) return true;
        return false;
    }
    // The log lines from the first that equals First on.
    std::vector<std::string> LogFrom(const std::string& First)
    {
        std::vector<std::string> lines;
        bool on = false;
        for (int i = 0; i < Form1->mmoLog->Lines()->Count(); ++i) {
            const std::string line = Form1->mmoLog->Lines()->Strings(i);
            on = on || line == First;
            if (on) lines.push_back(line);
        }
        return lines;
    }
    bool Wait(const std::function<bool()>& Pred, uint32_t Ms = HangMs)
    {
        return Dispatcher().WaitFor([&] {
            ProcessPendingMessages();
            return Pred();
        }, Ms);
    }
    void SliderDown() { Form1->bsSkinSlider1MouseDown(Form1->bsSkinSlider1, mbLeft, {}, 0, 0); }
    void SliderUp() { Form1->bsSkinSlider1MouseUp(Form1->bsSkinSlider1, mbLeft, {}, 0, 0); }
};

using MainSnapshot = MainPreview;

TEST_F(MainPreview, ASelectedRowOpensPausedAndPlaysToTheEndAndBack)
{
    AddCopy("clip2.mp4", "clip2.mp4");
    ASSERT_TRUE(Wait([&] { return Logged("Pause"); })) << "opened paused";
    EXPECT_TRUE(Logged("duration: 2.00, frame size: 320x240"));
    // The states after the open (engine log lines may come between).
    std::vector<std::string> states;
    for (const std::string& line : LogFrom("duration: 2.00, frame size: 320x240"))
        if (std::find(PlayStateNames.begin(), PlayStateNames.end(), line) != PlayStateNames.end()) states.push_back(line);
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states[0], "Play");
    EXPECT_EQ(states[1], "Pause");
    EXPECT_EQ(Form1->Label2->Caption(), "2.00");
    // The picture is fitted into the panel, not into the desktop.
    EXPECT_EQ(Form1->FScreenControl, Form1->Panel6);
    EXPECT_EQ(Form1->FFPlayer->ScreenWidth(), 210);
    EXPECT_EQ(Form1->FFPlayer->ScreenHeight(), 135);
    EXPECT_EQ(Form1->bsSkinSlider1->MaxValue(), 218);
    // At the start: the positions of the open's first pictures (0.08 s at most) may come after "Pause".
    EXPECT_LT(Form1->bsSkinSlider1->Value(), 10);
    EXPECT_EQ(Form1->cboVideo->Items()->Count(), 1);
    EXPECT_FALSE(Form1->cboVideo->Enabled()) << "one stream: no choice";

    // "播放": playback resumes and the slider moves; at the end the preview rewinds and holds.
    Form1->bsSkinButton13->Click();
    ASSERT_TRUE(Wait([&] { return Form1->bsSkinSlider1->Value() > 0; }));
    ASSERT_TRUE(Wait([&] { return Logged("End"); }))
        << "stalled at " << Form1->Label3->Caption() << " s: " << Form1->FFPlayer->Stats().PicturesShown
        << " pictures shown, " << Form1->FFPlayer->Stats().SilenceBuffers << " silent sound buffers";
    // The next state after "End" is "Pause" (engine log lines come between).
    auto nextState = [&] {
        const auto lines = LogFrom("End");
        for (size_t i = 1; i < lines.size(); ++i)
            if (std::find(PlayStateNames.begin(), PlayStateNames.end(), lines[i]) != PlayStateNames.end())
                return lines[i];
        return std::string();
    };
    ASSERT_TRUE(Wait([&] { return !nextState().empty(); }));
    EXPECT_EQ(nextState(), "Pause");
}

// A picture without sound (H.264, decoded on several threads) ends once, at its duration: the slider has
// reached its end when "End" comes, and the preview then rewinds and holds.
TEST_F(MainPreview, AClipWithoutSoundEndsOnceAtItsDuration)
{
    const std::string clip = Env.Temp.Path + "/in/noaudio.mp4";
    ForceDirectories(Env.Temp.Path + "/in");
    ASSERT_EQ(std::system(("ffmpeg -hide_banner -nostdin -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=25 "
                           "-t 3 -c:v libx264 -pix_fmt yuv420p '" + clip + "'").c_str()),
              0);
    // The slider as the first "End" finds it, before the window's own handling rewinds.
    int sliderAtEnd = -1;
    const TPlayStateEvent own = Form1->FFPlayer->OnState;
    Form1->FFPlayer->OnState = TPlayStateEvent::FromCallable([&](TObject* Sender, TPlayState State) {
        if (State == psEnd && sliderAtEnd < 0) sliderAtEnd = Form1->bsSkinSlider1->Value();
        Form1->FFPlayerState(Sender, State);
    });
    Dialogs.AnswerFile(clip);
    Form1->btnAdd->Click();
    ASSERT_TRUE(Wait([&] { return Logged("Pause"); }));
    Form1->bsSkinButton13->Click();
    ASSERT_TRUE(Wait([&] { return sliderAtEnd >= 0 && Form1->FFPlayer->Paused() && Form1->bsSkinSlider1->Value() < 10; }));
    Wait([] { return false; }, 500);
    const std::vector<std::string> lines = LogFrom("End");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "End"), 1);
    EXPECT_EQ(sliderAtEnd, Form1->bsSkinSlider1->MaxValue()) << "the end comes at the duration";
    Form1->StopPreview();
    Form1->FFPlayer->OnState = own;
}

TEST_F(MainPreview, TheSliderHeldIgnoresPositionsAndSeeksOnRelease)
{
    AddCopy("clip2.avi", "a.avi");
    ASSERT_TRUE(Wait([&] { return Logged("Pause"); }));
    // The positions of the pictures the paused open shows may still be on their way (one of them may come
    // after "Pause"): what the slider and the label hold at the press is what they keep.
    SliderDown();
    EXPECT_EQ(Form1->bsSkinSlider1_down_UP, "Down");
    const int value = Form1->bsSkinSlider1->Value();
    const std::string label = Form1->Label3->Caption();
    Form1->FFPlayerPosition(nullptr, 1000000);
    EXPECT_EQ(Form1->bsSkinSlider1->Value(), value);
    EXPECT_EQ(Form1->Label3->Caption(), label);
    Form1->bsSkinSlider1->SetValue(218);
    SliderUp();
    EXPECT_EQ(Form1->bsSkinSlider1_down_UP, "UP");
    Form1->FFPlayerPosition(nullptr, 1000000);
    EXPECT_EQ(Form1->bsSkinSlider1->Value(), int(1000000LL * 218 / Form1->FDuration));
    EXPECT_EQ(Form1->Label3->Caption(), "1.00");

    // No duration: the release seeks nothing and divides by nothing.
    Form1->FDuration = 0;
    SliderDown();
    SliderUp();
    EXPECT_EQ(Form1->bsSkinSlider1_down_UP, "UP");
}

TEST_F(MainPreview, TheMuteButtonsSwapAndStopNeedsARow)
{
    Form1->bsSkinButton16->Click();
    EXPECT_TRUE(Form1->FFPlayer->Mute());
    EXPECT_TRUE(Form1->bsSkinButton20->Visible());
    EXPECT_FALSE(Form1->bsSkinButton16->Visible());
    Form1->bsSkinButton20->Click();
    EXPECT_FALSE(Form1->FFPlayer->Mute());
    EXPECT_FALSE(Form1->bsSkinButton20->Visible());
    EXPECT_TRUE(Form1->bsSkinButton16->Visible());

    const int lines = Form1->mmoLog->Lines()->Count();
    Form1->bsSkinButton15->Click();
    EXPECT_EQ(Form1->mmoLog->Lines()->Count(), lines) << "no row: nothing";
}

TEST_F(MainPreview, TheVolumeBarSetsThePlayersVolume)
{
    EXPECT_EQ(Form1->TrackBar2->Min(), 0);
    EXPECT_EQ(Form1->TrackBar2->Max(), 128);
    EXPECT_EQ(Form1->TrackBar2->Position(), 128);
    EXPECT_EQ(Form1->FFPlayer->AudioVolume(), 128);
    for (int volume : {40, 0, 128, 1}) {
        Form1->TrackBar2->SetPosition(volume);
        EXPECT_EQ(Form1->FFPlayer->AudioVolume(), volume);
    }
    Form1->TrackBar1->SetPosition(7);
    EXPECT_EQ(Form1->TrackBar1->Position(), 7);
    EXPECT_EQ(Form1->FFPlayer->AudioVolume(), 1) << "the other bar does nothing";
}

TEST_F(MainPreview, FilesWithoutPicturesLogTheErrorOrShowNothing)
{
    for (const char* name : {"text.mp4", "truncated.mp4"}) {
        Form1->T_Movie_PLayer_FileName = Fixture(name);
        const int before = Form1->mmoLog->Lines()->Count();
        Form1->Button31->Click();
        EXPECT_GT(Form1->mmoLog->Lines()->Count(), before) << name;
        Form1->StopPreview();
    }
}

TEST_F(MainPreview, SecToDateWrapsHoursAtADay)
{
    EXPECT_EQ(SecToDate(0), "00:00:00");
    EXPECT_EQ(SecToDate(3599), "00:59:59");
    EXPECT_EQ(SecToDate(86400), "00:00:00");
    EXPECT_EQ(SecToDate(90061), "01:01:01");
}

std::unique_ptr<TGraphic> LoadPicture(const std::string& File)
{
    std::unique_ptr<TGraphic> g;
    const std::string ext = ExtractFileExt(File);
    if (ext == ".jpg") g = std::make_unique<TJPEGImage>();
    else if (ext == ".gif") g = std::make_unique<TGIFImage>();
    else if (ext == ".png") g = std::make_unique<TPngImage>();
    else g = std::make_unique<TBitmap>();
    g->LoadFromFile(File);
    return g;
}

TEST_F(MainSnapshot, NumbersTypesAndFolders)
{
    const std::string folder = Env.Home + "/澜岳视频软件/快照";
    // Nothing open: no picture, but the folder and both keys.
    Form1->bsSkinButton22->Click();
    EXPECT_TRUE(DirectoryExists(folder));
    EXPECT_NE(ReadText(Env.IniPath()).find("[SnapShot]\nDir=" + folder + "\nPicture=BMP\n"), std::string::npos)
        << ReadText(Env.IniPath());
    EXPECT_EQ(OutputFilesIn(folder), std::vector<std::string>{});

    AddCopy("clip2.avi", "clip2.avi");
    ASSERT_TRUE(Wait([&] { return Logged("Pause") && Form1->FFPlayer->CurrentFrame() &&
                                  Form1->FFPlayer->CurrentFrame()->Width() > 0; }));
    Form1->JPG1->Click();
    EXPECT_NE(ReadText(Env.IniPath()).find("Picture=JPG"), std::string::npos);
    Form1->bsSkinButton22->Click();
    Form1->bsSkinButton22->Click();
    EXPECT_EQ(OutputFilesIn(folder), (std::vector<std::string>{"clip2_1.jpg", "clip2_2.jpg"}));
    DeleteFile(folder + "/clip2_1.jpg");
    Form1->bsSkinButton22->Click();
    EXPECT_EQ(OutputFilesIn(folder), (std::vector<std::string>{"clip2_1.jpg", "clip2_2.jpg"}));

    // Every type decodes to the frame's size.
    for (TMenuItem* item : {Form1->BMP1, Form1->GIF1, Form1->PNG1}) {
        item->Click();
        Form1->bsSkinButton22->Click();
    }
    for (const char* name : {"clip2_1.bmp", "clip2_1.gif", "clip2_1.png", "clip2_1.jpg"}) {
        auto picture = LoadPicture(folder + "/" + name);
        EXPECT_EQ(picture->Width(), 320) << name;
        EXPECT_EQ(picture->Height(), 240) << name;
    }

    // Another stored type is written back as "BMP"; the "设置" click follows the stored type.
    Form1->OptionFile().Write("SnapShot", "Picture", "TIFF");
    Form1->bsSkinButton23->Click();
    EXPECT_NE(ReadText(Env.IniPath()).find("Picture=BMP"), std::string::npos);
    EXPECT_TRUE(Form1->BMP1->Checked());

    // A name with inner dots and odd characters keeps them.
    Form1->T_Movie_PLayer_FileName = "/x/测试 视频 a:b.c.mp4";
    Form1->PNG1->Click();
    Form1->bsSkinButton22->Click();
    EXPECT_TRUE(FileExists(folder + "/测试 视频 a:b.c_1.png"));

    // Dir naming a regular file: the error box, nothing written.
    const std::string file = Env.Temp.Path + "/plain";
    WriteText(file, "x");
    Form1->OptionFile().Write("SnapShot", "Dir", file);
    Form1->bsSkinButton22->Click();
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].rfind("澜岳rOde格式视频转换器: ", 0), 0u) << Boxes.Boxes[0];
    EXPECT_EQ(ReadText(file), "x");
}

// A portrait clip (stored on its side, turned by its display matrix): the preview reports the size it shows
// at, and its snapshot is the picture as it shows, as the ffmpeg tool shows it.
TEST_F(MainSnapshot, APortraitClipIsSavedAsItShows)
{
    const std::string folder = Env.Home + "/澜岳视频软件/快照";
    AddCopy("turned/phone90.mp4", "phone.mp4");
    ASSERT_TRUE(Wait([&] { return Logged("Pause") && Form1->FFPlayer->CurrentFrame() &&
                                  Form1->FFPlayer->CurrentFrame()->Width() > 0; }));
    EXPECT_TRUE(Logged("duration: 3.00, frame size: 144x176"));
    EXPECT_TRUE(Logged("  Display matrix: turned 90 degrees counterclockwise, shown 144x176"));
    int64_t pts = 0;
    Form1->FFPlayer->CurrentFrame(pts);
    Form1->PNG1->Click();
    Form1->bsSkinButton22->Click();
    const auto picture = LoadPicture(folder + "/phone_1.png");
    ASSERT_EQ(picture->Width(), 144);
    ASSERT_EQ(picture->Height(), 176);
    TBitmap saved;
    saved.Assign(picture.get());
    std::vector<uint32_t> pixels;
    for (int y = 0; y < saved.Height(); ++y)
        for (int x = 0; x < saved.Width(); ++x) {
            const TColor c = saved.Canvas()->Pixels(x, y);
            pixels.push_back(uint32_t(c & 0xFF) << 16 | uint32_t(c & 0xFF00) | uint32_t(c >> 16 & 0xFF));
        }
    // The tool's picture of the same time (25 a second), and mirrored either way.
    const auto tools = [&](const std::string& AFilter) {
        const std::string filters = "select=eq(n\\," + std::to_string(pts / 40000) + ")" + AFilter;
        return tooltest::Rgb24Pixels(tooltest::CommandOutput("ffmpeg -v error -nostdin -i " +
                                                             tooltest::Quoted(Fixture("turned/phone90.mp4")) +
                                                             " -vf " + tooltest::Quoted(filters) +
                                                             " -frames:v 1 -f rawvideo -pix_fmt rgb24 -"));
    };
    const double apart = tooltest::MeanDifference(pixels, tools(""));
    EXPECT_LT(apart, 4);
    EXPECT_GT(tooltest::MeanDifference(pixels, tools(",hflip")), apart + 25);
    EXPECT_GT(tooltest::MeanDifference(pixels, tools(",vflip")), apart + 25);
}

// A saved snapshot is told where the user looks: the preview's title names the picture for five seconds, and
// the log has a line with its path.
TEST_F(MainSnapshot, ASavedPictureIsNamedInThePreviewTitleAndTheLog)
{
    const std::string folder = Env.Home + "/澜岳视频软件/快照";
    AddCopy("clip2.avi", "clip2.avi");
    ASSERT_TRUE(Wait([&] { return Logged("Pause") && Form1->FFPlayer->CurrentFrame() &&
                                  Form1->FFPlayer->CurrentFrame()->Width() > 0; }));
    EXPECT_EQ(Form1->bsSkinPanel3->Caption(), "视频预览");
    Form1->PNG1->Click();
    Form1->bsSkinButton22->Click();
    ASSERT_TRUE(FileExists(folder + "/clip2_1.png"));
    EXPECT_EQ(Form1->bsSkinPanel3->Caption(), "快照已保存：clip2_1.png");
    EXPECT_TRUE(Logged("***Snapshot saved: " + folder + "/clip2_1.png"));
    // A second one names itself and takes the whole time again.
    AdvanceTime(4000);
    Form1->bsSkinButton22->Click();
    EXPECT_EQ(Form1->bsSkinPanel3->Caption(), "快照已保存：clip2_2.png");
    AdvanceTime(4000);
    ProcessPendingMessages();
    EXPECT_EQ(Form1->bsSkinPanel3->Caption(), "快照已保存：clip2_2.png");
    AdvanceTime(1000);
    ProcessPendingMessages();
    EXPECT_EQ(Form1->bsSkinPanel3->Caption(), "视频预览");
}

// Disk full (a child whose files cannot grow past 64 KiB): the broken picture is removed and the box says
// why; the next number stays free.
TEST_F(MainSnapshot, ADiskFullLeavesNoPartialPicture)
{
    testing::GTEST_FLAG(death_test_style) = "threadsafe";
    const std::string folder = Env.Home + "/澜岳视频软件/快照";
    EXPECT_EXIT(
        {
            AddCopy("clip2.avi", "clip2.avi");
            const bool open = Wait([&] { return Logged("Pause") && Form1->FFPlayer->CurrentFrame() &&
                                                Form1->FFPlayer->CurrentFrame()->Width() > 0; });
            Form1->BMP1->Click();
            Form1->bsSkinButton22->Click();  // the folder and the keys first
            DeleteFile(folder + "/clip2_1.bmp");
            LimitFileSize(64 * 1024);
            Form1->bsSkinButton22->Click();
            std::fprintf(stderr, "open=%d boxes=%zu files=%zu\n", int(open), Boxes.Boxes.size(),
                         OutputFilesIn(folder).size());
            std::fflush(stderr);
            // The child skips every destructor: its own temporary folder goes here.
            TTempFolder::Remove(Env.Temp.Path);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "open=1 boxes=1 files=0");
}

TEST_F(MainSnapshot, TheFolderChooserWritesOnlyAnExistingFolder)
{
    TbsDialogRecorder& dialogs = Dialogs;
    dialogs.Clear();
    dialogs.AnswerCancel(dkFolder);
    Form1->MenuItem2->Click();
    EXPECT_EQ(ReadText(Env.IniPath()).find("[SnapShot]"), std::string::npos);
    dialogs.AnswerFolder(Env.Temp.Path + "/nope");
    Form1->MenuItem2->Click();
    EXPECT_EQ(ReadText(Env.IniPath()).find("[SnapShot]"), std::string::npos);
    dialogs.AnswerFolder(Env.Temp.Path);
    Form1->MenuItem2->Click();
    EXPECT_NE(ReadText(Env.IniPath()).find("Dir=" + Env.Temp.Path), std::string::npos);
    Form1->MenuItem1->Click();
    EXPECT_EQ(Actions.Lines(), std::vector<std::string>{"open-folder " + Env.Temp.Path});
    // The output folder's "浏览..." shares the chooser: each command starts it at its own folder of the
    // moment (the snapshot folder's default before any was chosen), never at the other's.
    const std::string out = Env.Temp.Path + "/out2";
    ForceDirectories(out);
    dialogs.AnswerFolder(out);
    const std::string outBefore = Form1->FileOutPutPath;
    Form1->bsSkinButton5->Click();
    EXPECT_EQ(Form1->Video_OutPut_Folder_Edit->Text(), out);
    EXPECT_NE(ReadText(Env.IniPath()).find("OutPath=" + out), std::string::npos);
    const std::string shots = IncludeTrailingPathDelimiter(HomeFolder()) + "澜岳视频软件/快照";
    EXPECT_EQ(dialogs.Lines(), (std::vector<std::string>{
                                   "folder 选择输出目录 dir=" + shots + " -> 0",
                                   "folder 选择输出目录 dir=" + shots + " -> 1 dir=" + Env.Temp.Path + "/nope",
                                   "folder 选择输出目录 dir=" + shots + " -> 1 dir=" + Env.Temp.Path,
                                   "folder 选择输出目录 dir=" + outBefore + " -> 1 dir=" + out,
                               }));
}

}  // namespace
