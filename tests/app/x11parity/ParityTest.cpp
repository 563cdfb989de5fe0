// Every window the program shows, on a private X server: what the server shows of it equals its back
// buffer, at once and after another client's window has covered and uncovered it, and nothing of the
// skin's transparent colour shows. One test process per group of windows: the main window idle, with rows
// and during a run with its live preview window; the dialogs; the file, folder and skin choosers.
#include "ParitySupport.h"
#include "ToolPictures.h"

#include <cmath>
#include <cstdio>

#include "Dialogs.h"
#include "FFConverter.h"
#include "JobList.h"
#include "StdCtrls.h"
#include "Unit2.h"
#include "Unit5.h"
#include "Unit7.h"
#include "bsDialogHandler.h"
#include "bsSkinTabs.h"

namespace {

using tooltest::CommandOutput;
using tooltest::MeanDifference;
using tooltest::Quoted;

// The ffmpeg tool's picture of File at Seconds, scaled to Width x Height, as 0xRRGGBB.
std::vector<uint32_t> ToolPicture(const std::string& File, double Seconds, int Width, int Height)
{
    char at[32];
    std::snprintf(at, sizeof at, "%.3f", Seconds);
    const std::string raw =
        CommandOutput("ffmpeg -v error -nostdin -ss " + std::string(at) + " -i " + Quoted(File) + " -frames:v 1 -vf scale=" +
                      std::to_string(Width) + ":" + std::to_string(Height) + " -f rawvideo -pix_fmt rgb24 -");
    return tooltest::Rgb24Pixels(raw);
}

// "HH:MM:SS.mmm" as seconds; -1 for another text.
double CaptionSeconds(HWND H)
{
    std::string caption;
    GetWindowText(H, caption);
    int h = 0, m = 0, s = 0, ms = 0;
    if (std::sscanf(caption.c_str(), "%d:%d:%d.%d", &h, &m, &s, &ms) != 4) return -1;
    return h * 3600.0 + m * 60.0 + s + ms / 1000.0;
}

// The client area of a top-level: its place in the window and its size.
TRect ClientInWindow(HWND H)
{
    TRect window, client;
    GetWindowRect(H, &window);
    GetClientRect(H, &client);
    TPoint origin{0, 0};
    ClientToScreen(H, &origin);
    return Bounds(origin.X - window.Left, origin.Y - window.Top, client.Width(), client.Height());
}

// A screen point of the window where it answers the hit-test code Code (the close box, say).
bool PointOf(HWND H, LRESULT Code, TPoint& P)
{
    TRect r;
    GetWindowRect(H, &r);
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Right - 1; x >= r.Left; --x)
            if (SendMessage(H, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == Code) {
                P = TPoint{x, y};
                return true;
            }
    return false;
}

// The visible form the program did not build: a live preview window.
HWND PreviewWindow()
{
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (TCustomForm* f = Screen->CustomForms(i); f->Name().empty() && f->Visible()) return f->Handle();
    return 0;
}

// Boxes that a run should not show (a failed conversion's warning): noted instead of waiting for a click.
class TNotedBoxes : public TMessageBoxHandler {
public:
    TNotedBoxes() : FOld(SetMessageBoxHandler(this)) {}
    ~TNotedBoxes() override { SetMessageBoxHandler(FOld); }
    int Show(HWND, const std::string& Text, const std::string& Caption, UINT) override
    {
        Boxes += Caption + ": " + Text + "\n";
        return IDOK;
    }
    std::string Boxes;

private:
    TMessageBoxHandler* FOld;
};

class XParity : public TParityFixture {};

TEST_F(XParity, MainWindowIdleWithRowsAndDuringARunWithItsPreview)
{
    ExpectParity(Form1->Handle(), "main idle");

    // A 30 s clip whose pictures change all the time (its container lets the ffmpeg tool seek to the
    // picture of a time exactly), and a short one.
    const std::string clip = Env.Temp.Path + "/moving.mp4";
    ASSERT_EQ(std::system(("ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=320x240:rate=30:duration=30 "
                           "-c:v libx264 -preset ultrafast -pix_fmt yuv420p " + Quoted(clip)).c_str()), 0);
    TbsDialogRecorder dialogs;
    TbsDialogHandlerScope scope(&dialogs);
    TNotedBoxes boxes;
    for (const std::string& file : {clip, std::string(TEST_FIXTURES_DIR) + "/clip2.avi"}) {
        dialogs.AnswerFile(file);
        Form1->btnAdd->Click();
    }
    ASSERT_EQ(Form1->Jobs()->Count(), 2) << dialogs.Text();
    ExpectParity(Form1->Handle(), "main with rows");

    Form1->FFConv->SetPreview(true);
    Form1->btnStart->Click();
    // The preview window of the first conversion, a second into the clip.
    HWND preview = 0;
    ASSERT_TRUE(PumpUntil([&] { return (preview = PreviewWindow()) != 0 && CaptionSeconds(preview) >= 1; }))
        << boxes.Boxes;
    ExpectParity(Form1->Handle(), "main during a run");
    ExpectParity(preview, "live preview", false);

    // Its client area is the conversion's picture at the caption's time, as the ffmpeg tool decodes it
    // (the scalers differ a little), clearly nearer to it than to the picture two seconds later. The clip
    // has the output's frame rate, so that no picture is doubled or dropped on the way.
    const TRect client = ClientInWindow(preview);
    ProcessPendingMessages();
    const double at = CaptionSeconds(preview);
    const std::vector<uint32_t> shown =
        X.Pixels(X11WindowOf(preview), client.Left, client.Top, client.Width(), client.Height());
    const double near = MeanDifference(shown, ToolPicture(clip, at, client.Width(), client.Height()));
    const double later = MeanDifference(shown, ToolPicture(clip, at + 2, client.Width(), client.Height()));
    std::printf("live preview at %.3f s: mean difference %.2f (%.2f two seconds later)\n", at, near, later);
    EXPECT_LT(near, 4) << at;
    EXPECT_GT(later, near + 10) << at;

    // Dragged by its picture it moves, and shows its picture where it went.
    TRect before;
    GetWindowRect(preview, &before);
    const TPoint grip{before.Left + before.Width() / 2, before.Top + before.Height() / 2};
    X.MoveTo(grip.X, grip.Y);
    X.Button(1, true);
    X.MoveTo(grip.X - 60, grip.Y - 40);
    X.Button(1, false);
    EXPECT_TRUE(PumpUntil([&] {
        TRect now;
        GetWindowRect(preview, &now);
        return now.Left == before.Left - 60 && now.Top == before.Top - 40;
    }));
    ExpectParity(preview, "live preview moved", false);

    // Its close box closes it for the rest of the conversion, which goes on.
    TPoint close;
    ASSERT_TRUE(PointOf(preview, HTCLOSE, close));
    X.MoveTo(close.X, close.Y);
    X.Click();
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(preview); }));
    // (The next file's conversion may open a preview of its own: only this one must stay closed.)
    EXPECT_FALSE(PumpUntil([&] { return IsWindow(preview) && IsWindowVisible(preview); }, 1500))
        << "the closed preview came back";
    Form1->btnStop->Click();
    EXPECT_EQ(boxes.Boxes, "");
    EXPECT_EQ(dialogs.Pending(), 0u) << dialogs.Text();
}

TEST_F(XParity, Dialogs)
{
    TWhileModal modal;
    EXPECT_TRUE(modal.Run([] { Form1->bsSkinButton19Click(nullptr); }, [&](HWND H) {
        Form5->bsSkinPageControl1->SetActivePageIndex(0);
        ExpectParity(H, "options page 0");
        Form5->bsSkinPageControl1->SetActivePageIndex(1);
        ExpectParity(H, "options page 1");
    }));
    EXPECT_TRUE(modal.Run([] { Form1->bsSkinButton24Click(nullptr); }, [&](HWND H) { ExpectParity(H, "preset"); }));
    EXPECT_TRUE(modal.Run([] { Form1->N5Click(nullptr); }, [&](HWND H) { ExpectParity(H, "about"); }));
    EXPECT_TRUE(modal.Run([] { Form1->btnRemoveClick(nullptr); }, [&](HWND H) { ExpectParity(H, "prompt"); }));
}

TEST_F(XParity, FileFolderAndSkinDialogs)
{
    TWhileModal modal;
    EXPECT_TRUE(modal.Run([] { Form1->btnAddClick(nullptr); }, [&](HWND H) { ExpectParity(H, "open file"); }));
    EXPECT_TRUE(modal.Run([] { Form1->bsSkinButton5Click(nullptr); }, [&](HWND H) { ExpectParity(H, "folder"); }));
    EXPECT_TRUE(modal.Run([] { Form1->bsSkinButton9Click(nullptr); }, [&](HWND H) { ExpectParity(H, "skin"); }));
}

}  // namespace
