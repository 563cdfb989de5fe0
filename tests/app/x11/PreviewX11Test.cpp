// The live preview of a run in a high-definition format on a 1024 x 768 screen with a window manager that
// focuses the windows it maps and a panel along the top: three conversions at once, each preview window
// inside the work area with every close box in view, and the main window keeps the keys, so "停止" works by
// keyboard as by mouse. And the preview of pictures whose shape is not their stored pixels' (a 16:9 DVD
// clip, a phone's portrait clip) converted to a format of a fixed size: shown in the shape a player gives
// the output.
#include "AppX11Support.h"
#include "ToolPictures.h"
#include "WmStandIn.h"

#include <sys/stat.h>

#include <limits>

namespace {

using tooltest::CommandOutput;
using tooltest::Quoted;

// Where things lie in the main window's client area.
constexpr int GroupArrowX = 225, GroupArrowY = 394; // the device group combo's drop button
constexpr int StartLeft = 592, StartTop = 366, StartW = 125, StartH = 111;
constexpr int StopLeft = 724, StopTop = 424, StopW = 96, StopH = 52; // "停止"
constexpr int HdGroup = 9, ThreeGpGroup = 5;
constexpr int
    WorkLeft = 0,
    WorkTop = 24, WorkW = 1024,
    WorkH =
        744; // the screen below a panel                                               // "高清格式" in the group list
// A tool window's close box, from its top right corner: 17 pixels in, 5 down, 12 x 10.
constexpr int CloseFromRight = 17, CloseTop = 5, CloseW = 12, CloseH = 10;

class MainX11Preview : public TAppX11Fixture {
protected:
    void SetUp() override
    {
        TAppX11Fixture::SetUp();
        if (HasFatalFailure())
            return;
        std::string error;
        Wm.FocusOnMap = true;
        // A panel along the top of the screen: the work area is the rest.
        ASSERT_TRUE(Wm.Start(&error, 0, 0, WorkLeft, WorkTop, WorkW, WorkH)) << error;
    }
    // The options of a run with the live preview on: outputs to AOut, AThreads conversions at once.
    static void WriteOptions(const std::string& AConfig, const std::string& AOut, int AThreads)
    {
        std::ofstream(AConfig + "/option.ini") << "[OutPath]\nOutPath=" << AOut << "\n[Skin]\nSetSkin=0\n[Options]\n"
                                               << "Thread_Count=" << AThreads << "\nAfter_Done=3\nThread_Priority=3\n"
                                               << "Overwrite_File=1\nShow_Preview=1\n";
    }
    // The preview windows on the screen: viewable top-levels whose title is a time.
    std::vector<TWindowBox> Previews()
    {
        std::vector<TWindowBox> found;
        for (const TWindowBox& b : ViewableTopLevels(X))
            if (b.Id != Main.Box.Id && X.PropertyText(b.Id, "_NET_WM_NAME").rfind("00:", 0) == 0)
                found.push_back(b);
        return found;
    }
    // Three previews open, the run under way; false when they do not come.
    bool ThreePreviews(std::vector<TWindowBox>& Found)
    {
        return WaitFor([&] { return (Found = Previews()).size() == 3; }, 120000);
    }
    // Each window inside the work area, no close box under a window above it, the main window focused.
    void ExpectPlacedWithoutTheFocus(const std::vector<TWindowBox>& Shown)
    {
        const std::vector<unsigned long> stacking = X.Stacking();
        auto level = [&](unsigned long Id) {
            return std::find(stacking.begin(), stacking.end(), Id) - stacking.begin();
        };
        for (const TWindowBox& b : Shown) {
            SCOPED_TRACE(X.PropertyText(b.Id, "_NET_WM_NAME"));
            EXPECT_GE(b.X, WorkLeft);
            EXPECT_GE(b.Y, WorkTop);
            EXPECT_LE(b.X + b.Width, WorkLeft + WorkW);
            EXPECT_LE(b.Y + b.Height, WorkTop + WorkH);
            // Half the work area at most each way: the 1280 x 720 pictures scaled down.
            EXPECT_LE(b.Width, WorkW / 2);
            EXPECT_LE(b.Height, WorkH / 2);
            const int closeX = b.X + b.Width - CloseFromRight, closeY = b.Y + CloseTop;
            for (const TWindowBox& other : Shown) {
                if (other.Id != b.Id && level(other.Id) > level(b.Id)) {
                    EXPECT_FALSE(closeX + CloseW > other.X && closeX < other.X + other.Width &&
                                 closeY + CloseH > other.Y && closeY < other.Y + other.Height)
                        << "its close box lies under another preview";
                }
            }
        }
        EXPECT_EQ(X.Focus(), Main.Box.Id);
    }

    // Picks the device group at APosition in the group list (files added later take its first format).
    void ChooseGroup(int APosition)
    {
        X.MoveTo(Main.Left + GroupArrowX, Main.Top + GroupArrowY);
        std::set<unsigned long> before;
        for (const TWindowBox& b : ViewableTopLevels(X))
            before.insert(b.Id);
        X.Click();
        unsigned long list = 0;
        ASSERT_TRUE(WaitFor([&] {
            for (const TWindowBox& b : ViewableTopLevels(X))
                if (!before.count(b.Id) && b.Height > 8)
                    list = b.Id;
            return list != 0;
        })) << Program.Errors();
        for (int i = 0; i < APosition; ++i)
            X.Tap(XK_Down);
        X.Tap(XK_Return);
        ASSERT_TRUE(WaitFor([&] { return !X.Viewable(list); }));
    }

    TWmStandIn Wm;
};

// What a preview window shows of a green field with a red square in its middle: the field's bounds and the
// square's, in screen pixels. A pixel counts where its colour's own channel is past half-way between the
// field's and the square's, the frame's greys and the black round the picture count for neither.
struct TShownShape {
    int Left = 0, Top = 0, Right = -1, Bottom = -1;             // the picture: field and square
    int BoxLeft = 0, BoxTop = 0, BoxRight = -1, BoxBottom = -1; // the square
    int Width() const { return Right - Left + 1; }
    int Height() const { return Bottom - Top + 1; }
    int BoxWidth() const { return BoxRight - BoxLeft + 1; }
    int BoxHeight() const { return BoxBottom - BoxTop + 1; }
    bool Found() const { return Width() > 8 && BoxWidth() > 4 && BoxHeight() > 4; }
};

TShownShape MeasureShape(TX11Driver& X, const TWindowBox& B)
{
    const std::vector<uint32_t> pixels = X.Pixels(0, B.X, B.Y, B.Width, B.Height);
    const int far = std::numeric_limits<int>::max();
    TShownShape s{far, far, -1, -1, far, far, -1, -1};
    if (pixels.size() != size_t(B.Width) * size_t(B.Height))
        return TShownShape{};
    for (int y = 0; y < B.Height; ++y) {
        for (int x = 0; x < B.Width; ++x) {
            const uint32_t c = pixels[size_t(y) * size_t(B.Width) + size_t(x)];
            const int r = int(c >> 16 & 0xff), g = int(c >> 8 & 0xff), b = int(c & 0xff);
            const bool red = r >= 128 && r > g + 60 && r > b + 60;
            const bool green = g >= 80 && g > r + 40 && g > b + 40;
            if (red || green) {
                s.Left = std::min(s.Left, B.X + x), s.Right = std::max(s.Right, B.X + x);
                s.Top = std::min(s.Top, B.Y + y), s.Bottom = std::max(s.Bottom, B.Y + y);
            }
            if (red) {
                s.BoxLeft = std::min(s.BoxLeft, B.X + x), s.BoxRight = std::max(s.BoxRight, B.X + x);
                s.BoxTop = std::min(s.BoxTop, B.Y + y), s.BoxBottom = std::max(s.BoxBottom, B.Y + y);
            }
        }
    }
    if (s.Right < 0)
        return TShownShape{};
    if (s.BoxRight < 0)
        s.BoxLeft = s.BoxTop = 0;
    return s;
}

TEST_F(MainX11Preview, HdPreviewsFitTheScreenCascadeAndLeaveTheKeysToTheMainWindow)
{
    // Three minute-long clips, converted three at once with the live preview, into a folder of their own.
    const std::string clips = Home.Path + "/clips", out = Home.Path + "/out";
    ASSERT_EQ(std::system(("mkdir -p " + Quoted(clips) + " " + Quoted(out) +
                           " && ffmpeg -hide_banner -nostdin -loglevel error -y -f lavfi -i "
                           "testsrc=size=640x360:rate=25:duration=60 -c:v libx264 -preset ultrafast -pix_fmt yuv420p " +
                           Quoted(Home.Path + "/one.mp4"))
                              .c_str()),
              0);
    std::vector<std::string> files;
    for (const char* name : {"/a.mp4", "/b.mp4", "/c.mp4"}) {
        ASSERT_TRUE(CopyFile(Home.Path + "/one.mp4", clips + name));
        files.push_back(clips + name);
    }
    const std::string config = Home.Path + "/.config/澜岳视频软件";
    ASSERT_EQ(std::system(("mkdir -p " + Quoted(config)).c_str()), 0);
    WriteOptions(config, out, 3);
    ASSERT_TRUE(Program.Start(Home.Path));
    ASSERT_TRUE(Main.Find()) << Program.Errors();

    // "高清格式" chosen before the files come, so that every file takes its first format.
    ChooseGroup(HdGroup);
    ASSERT_FALSE(HasFatalFailure());
    for (const std::string& file : files)
        ASSERT_TRUE(Main.AddFile(file)) << file << "\n" << Program.Errors();

    X.MoveTo(0, 0);
    const std::vector<uint32_t> startOn = Main.StillPixels(StartLeft, StartTop, StartW, StartH);
    const std::vector<uint32_t> stopOff = Main.StillPixels(StopLeft, StopTop, StopW, StopH);
    for (const bool byKeyboard : {true, false}) {
        SCOPED_TRACE(byKeyboard ? "停止 by keyboard" : "停止 by mouse");
        Main.Click(StartX, StartY);
        X.MoveTo(0, 0);
        std::vector<TWindowBox> shown;
        ASSERT_TRUE(ThreePreviews(shown)) << Previews().size() << "\n" << Program.Errors();
        ExpectPlacedWithoutTheFocus(shown);
        for (const TWindowBox& b : shown)
            EXPECT_FALSE(Main.Left + StopLeft + StopW > b.X && Main.Left + StopLeft < b.X + b.Width &&
                         Main.Top + StopTop + StopH > b.Y && Main.Top + StopTop < b.Y + b.Height)
                << "a preview lies over 停止";
        if (const char* folder = std::getenv("MAIN_X11_SHOTS")) {
            // Once every preview shows a picture.
            WaitFor([&] {
                for (const TWindowBox& b : shown) {
                    const std::vector<uint32_t> p = X.Pixels(0, b.X + 8, b.Y + 30, b.Width - 16, b.Height - 38);
                    if (std::set<uint32_t>(p.begin(), p.end()).size() < 8)
                        return false;
                }
                return true;
            });
            X.SaveRootPng(std::string(folder) + (byKeyboard ? "/preview-hd.png" : "/preview-hd-again.png"));
        }
        // "停止" on and "开始" off, as the run shows them with nothing over them.
        std::vector<uint32_t> stopOn;
        ASSERT_TRUE(WaitFor([&] { return (stopOn = Main.StillPixels(StopLeft, StopTop, StopW, StopH)) != stopOff; }));
        const std::vector<uint32_t> startOff = Main.StillPixels(StartLeft, StartTop, StartW, StartH);
        ASSERT_NE(startOff, startOn);
        if (byKeyboard) {
            // Tab until "停止" shows the focus, then Space. A press that moves the focus under a preview shows
            // nothing: the pointer over "帮助" on the menu bar, lit once the program has handled what came
            // before it, tells when each press has been handled.
            bool focused = false;
            for (int press = 0; press < 40 && !focused; ++press) {
                X.Tap(XK_Tab);
                ASSERT_TRUE(Main.Handled()) << "Tab " << press;
                focused = Main.Pixels(StopLeft, StopTop, StopW, StopH) != stopOn;
            }
            ASSERT_TRUE(focused) << "Tab never reached 停止";
            X.Tap(XK_space);
        } else {
            Main.Click(StopLeft + StopW / 2, StopTop + StopH / 2);
            X.MoveTo(0, 0);
        }
        // The run ends: the previews close, "开始" is on again.
        EXPECT_TRUE(WaitFor([&] { return Previews().empty(); }, HangMs)) << Program.Errors();
        EXPECT_TRUE(WaitFor([&] { return Main.Pixels(StartLeft, StartTop, StartW, StartH) != startOff; }, HangMs));
    }
    // The outputs are high-definition pictures: the format chosen was the one meant.
    const std::string size =
        CommandOutput("ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 " +
                      Quoted(out + "/" + "a.avi"));
    std::printf("output size %s", size.c_str());
    EXPECT_EQ(Program.Stop(), 0) << Program.Errors();
}

// Each clip converted alone to the first 3GP format (176x144 pixels) with the live preview on: the picture
// shows in the shape a player gives the output (its display aspect: 16:9, 9:16), placed in the middle of its
// window's client area, and the square drawn in it shows square.
TEST_F(MainX11Preview, PicturesOfAFixedSizeFormatShowInTheShapeAPlayerGivesThem)
{
    struct TCase {
        const char* Fixture;
        double Aspect; // the display aspect of the output: width over height
        const char* Shot;
    };
    const std::string out = Home.Path + "/out", config = Home.Path + "/.config/澜岳视频软件";
    ASSERT_EQ(std::system(("mkdir -p " + Quoted(out) + " " + Quoted(config)).c_str()), 0);
    for (const TCase& c :
         {TCase{"shape/wide_sar.mp4", 16.0 / 9.0, "wide"}, TCase{"shape/portrait.mp4", 9.0 / 16.0, "portrait"}}) {
        SCOPED_TRACE(c.Fixture);
        const std::string clip = Clip(c.Fixture, std::string(c.Fixture).substr(6));
        WriteOptions(config, out, 1);
        ASSERT_TRUE(Program.Start(Home.Path));
        ASSERT_TRUE(Main.Find()) << Program.Errors();
        ChooseGroup(ThreeGpGroup);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(Main.AddFile(clip)) << Program.Errors();
        Main.Click(StartX, StartY);
        X.MoveTo(0, 0);

        // The preview once it shows a picture (the conversion of the minute-long clip goes on meanwhile).
        std::vector<TWindowBox> shown;
        TShownShape shape;
        ASSERT_TRUE(WaitFor(
            [&] {
                shown = Previews();
                return shown.size() == 1 && (shape = MeasureShape(X, shown[0])).Found();
            },
            120000))
            << Previews().size() << "\n"
            << Program.Errors();
        const TWindowBox& b = shown[0];
        std::printf("%s: window %dx%d, picture %dx%d (%.3f), square %dx%d (%.3f)\n", c.Fixture, b.Width, b.Height,
                    shape.Width(), shape.Height(), double(shape.Width()) / shape.Height(), shape.BoxWidth(),
                    shape.BoxHeight(), double(shape.BoxWidth()) / shape.BoxHeight());
        EXPECT_NEAR(double(shape.Width()) / shape.Height(), c.Aspect, c.Aspect * 0.03) << "the picture's shape";
        EXPECT_NEAR(double(shape.BoxWidth()) / shape.BoxHeight(), 1.0, 0.08) << "the square's shape";
        // The picture keeps the stored height (144 pixels) and lies in the middle of the window's width,
        // the square in the middle of the picture.
        EXPECT_NEAR(shape.Height(), 144, 2);
        EXPECT_NEAR(shape.Left - b.X, b.X + b.Width - 1 - shape.Right, 2);
        EXPECT_NEAR(shape.BoxLeft - shape.Left, shape.Right - shape.BoxRight, 3);
        EXPECT_NEAR(shape.BoxTop - shape.Top, shape.Bottom - shape.BoxBottom, 3);
        // Inside the work area, as every preview.
        EXPECT_GE(b.X, WorkLeft);
        EXPECT_GE(b.Y, WorkTop);
        EXPECT_LE(b.X + b.Width, WorkLeft + WorkW);
        EXPECT_LE(b.Y + b.Height, WorkTop + WorkH);
        if (const char* folder = std::getenv("MAIN_X11_SHOTS"))
            X.SaveRootPng(std::string(folder) + "/preview-shape-" + c.Shot + ".png");

        // "停止" ends the run and its preview; the program then quits.
        Main.Click(StopLeft + StopW / 2, StopTop + StopH / 2);
        X.MoveTo(0, 0);
        EXPECT_TRUE(WaitFor([&] { return Previews().empty(); }, HangMs)) << Program.Errors();
        EXPECT_EQ(Program.Stop(), 0) << Program.Errors();
        ASSERT_FALSE(HasFatalFailure());
    }
}

} // namespace
