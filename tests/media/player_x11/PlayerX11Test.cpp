// The player hosted in a control of a form on X (a private Xvfb): the host shows the picture the capture
// gives, follows the control's size, redraws when uncovered while paused, passes presses to the control
// with the focus, shows the control's own picture again after the stop, shows a sound's wave and spectrum,
// and leaves every thread at rest with music and its cover.
#include "HangDeadline.h"
#include "X11TestSupport.h"

#include "FFPlay.h"
#include "FFmpegLoader.h"
#include "FFmpegLogger.h"
#include "Graphics.h"
#include "MyUtils.h"
#include "OpaquePanel.h"
#include "ThreadTicks.h"
#include "Threads.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// A control of one colour, that counts the presses it gets.
class THostPanel : public TOpaquePanel {
    DECLARE_CLASS(THostPanel, TOpaquePanel)
public:
    explicit THostPanel(TComponent* AOwner) : TOpaquePanel(AOwner) { SetColor(clTeal); }
    int Presses = 0;

protected:
    void Dispatch(TMessage& AMsg) override
    {
        if (AMsg.Msg == WM_LBUTTONDOWN)
            ++Presses;
        TOpaquePanel::Dispatch(AMsg);
    }
};

class TStates : public TObject {
    DECLARE_CLASS(TStates, TObject)
public:
    void State(TObject*, TPlayState AState) { Seen.push_back(AState); }
    std::vector<TPlayState> Seen;
};

class PlayerX11 : public TX11Test {
protected:
    void SetUp() override
    {
        TX11Test::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(FFLoader.Load(PlayerLibraries)) << FFLoader.LastErrMsg();
        Form = TForm::Create<TForm>(Application);
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(100, 100, 400, 300);
        Panel = new THostPanel(Form);
        Panel->SetParent(Form);
        Panel->SetBounds(20, 20, 320, 240);
        Other = new THostPanel(Form);
        Other->SetParent(Form);
        Other->SetBounds(350, 20, 40, 40);
        Form->Show();
        ASSERT_TRUE(PumpUntil([&] { return X.Viewable(X11WindowOf(Form->Handle())); }));
        Player = new TFFPlayer(nullptr);
        ASSERT_TRUE(Player->LoadAVLib(""));
        // The X11 driver of SDL, whatever the test environment says.
        Player->SetVideoDriver(vdGDI);
        Player->OnState = TPlayStateEvent(&States, &TStates::State);
    }
    void TearDown() override
    {
        if (Player)
            Player->Free();
        TX11Test::TearDown();
    }

    bool WaitFor(const std::function<bool()>& APred, int ALimitMs = HangMs)
    {
        return PumpUntil([&] {
            Dispatcher().ProcessPending();
            return APred();
        }, ALimitMs);
    }
    bool OpenPaused(const std::string& AFile)
    {
        if (!Player->Open(AFile, Panel->Handle(), true))
            return false;
        return WaitFor([&] { return !States.Seen.empty() && States.Seen.back() == psPause; }) &&
               WaitFor([&] {
                   const TPlayerStats s = Player->Stats();
                   return s.PicturesShown + s.PicturesDropped >= 2;
               });
    }
    // The control's area as the server shows it, 0xRRGGBB.
    std::vector<uint32_t> HostPixels(int& AWidth, int& AHeight)
    {
        ProcessPendingMessages();
        X.Sync();
        TRect r;
        GetWindowRect(Panel->Handle(), &r);
        AWidth = r.Width();
        AHeight = r.Height();
        return X.Pixels(0, r.Left, r.Top, AWidth, AHeight);
    }
    static int Colours(const std::vector<uint32_t>& APixels)
    {
        return static_cast<int>(std::set<uint32_t>(APixels.begin(), APixels.end()).size());
    }
    // The mean difference per channel of the host's pixels and a bitmap of the same size.
    static double Difference(const std::vector<uint32_t>& APixels, int AWidth, TBitmap* ABitmap)
    {
        const auto studio = [](int AValue) { return static_cast<double>(AValue); };
        double sum = 0;
        for (int y = 0; y < ABitmap->Height(); ++y) {
            const uint8_t* row = ABitmap->ScanLine(y);
            for (int x = 0; x < ABitmap->Width(); ++x) {
                const uint32_t c = APixels[static_cast<size_t>(y) * AWidth + x];
                sum += std::fabs(int(c & 0xFF) - studio(row[3 * x])) +
                       std::fabs(int((c >> 8) & 0xFF) - studio(row[3 * x + 1])) +
                       std::fabs(int((c >> 16) & 0xFF) - studio(row[3 * x + 2]));
            }
        }
        return sum / (3.0 * ABitmap->Width() * ABitmap->Height());
    }
    static std::string Fixture(const std::string& AName) { return std::string(TEST_FIXTURES_DIR) + "/" + AName; }
    // Every thread the player started rests: at most a tick and a wakeup a second over two seconds ("" when it
    // does).
    std::string PlayerRestless()
    {
        return Started.Restless(2, [this](const std::function<bool()>& APred, int AMs) { return WaitFor(APred, AMs); });
    }
    int Count(TPlayState AState) { return int(std::count(States.Seen.begin(), States.Seen.end(), AState)); }

    // The threads of the test before its player started any.
    TStartedThreads Started;
    TForm* Form = nullptr;
    THostPanel* Panel = nullptr;
    THostPanel* Other = nullptr;
    TFFPlayer* Player = nullptr;
    TStates States;
};

TEST_F(PlayerX11, TheHostShowsThePictureTheCaptureGives)
{
    ASSERT_TRUE(OpenPaused(Fixture("clip2.avi"))) << Player->LastErrMsg();
    EXPECT_EQ(Player->ScreenWidth(), 320) << "the host's size is the output size";
    EXPECT_EQ(Player->ScreenHeight(), 240);
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(WaitFor([&] {
        pixels = HostPixels(w, h);
        return Colours(pixels) > 100;
    }));
    TBitmap* frame = Player->CurrentFrame();
    ASSERT_EQ(frame->Width(), w);
    ASSERT_EQ(frame->Height(), h);
    const double same = Difference(pixels, w, frame);
    EXPECT_LT(same, 3.0) << "the same picture";
    // A picture a second later differs more than the conversions do.
    Player->Seek(static_cast<int64_t>(1000000), TSeekFlags{}, true);
    EXPECT_GT(Difference(pixels, w, Player->CurrentFrame()), same + 1.0);
}

TEST_F(PlayerX11, TheHostFollowsTheControlsSizeAndRedrawsWhenUncovered)
{
    ASSERT_TRUE(OpenPaused(Fixture("clip2.avi"))) << Player->LastErrMsg();
    int w = 0, h = 0;
    ASSERT_TRUE(WaitFor([&] { return Colours(HostPixels(w, h)) > 100; }));
    const std::vector<uint32_t> before = HostPixels(w, h);

    // Covered and uncovered: the paused picture is drawn again.
    TRect r;
    GetWindowRect(Panel->Handle(), &r);
    const unsigned long cover = X.MapForeignWindow(r.Left, r.Top, r.Width(), r.Height());
    X.DrawBars(cover, r.Width(), r.Height());
    X.Sync();
    X.Destroy(cover);
    ASSERT_TRUE(WaitFor([&] { return HostPixels(w, h) == before; })) << "the picture is back";

    // A smaller control: the picture shrinks with it, still the whole picture.
    Panel->SetBounds(20, 20, 160, 120);
    std::vector<uint32_t> small;
    ASSERT_TRUE(WaitFor([&] {
        small = HostPixels(w, h);
        return w == 160 && h == 120 && Colours(small) > 50;
    }));
    // Its corners are the picture's (not the control's teal): it fills the control.
    for (uint32_t corner : {small.front(), small[159], small[119 * 160]})
        EXPECT_NE(corner, 0x008080u);
    EXPECT_TRUE(Player->Paused());
}

// A sound without pictures shows itself on the host: a 440 Hz tone's wave as white columns within its
// amplitude round the middle row on black, then its spectrum as columns whose brightest point is the
// tone's frequency (bin 28 of 256 at 8 kHz) counted from the bottom.
TEST_F(PlayerX11, ASoundShowsItsWaveAndThenItsSpectrum)
{
    Player->SetShowAudio(saWave);
    ASSERT_TRUE(Player->Open(Fixture("mono8k.wav"), Panel->Handle(), false)) << Player->LastErrMsg();
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    // Rows holding white in the upper and the lower half, and pixels that are neither black nor white.
    int above = 0, below = 0, other = 0, farthest = 0;
    auto wave = [&] {
        above = below = other = farthest = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t c = px[size_t(y) * size_t(w) + size_t(x)];
                if (c == 0xFFFFFF) {
                    (y < h / 2 ? above : below)++;
                    farthest = std::max(farthest, std::abs(y - h / 2));
                } else if (c != 0)
                    ++other;
            }
    };
    ASSERT_TRUE(WaitFor([&] {
        px = HostPixels(w, h);
        if (w != 320 || h != 240)
            return false;
        wave();
        return above > 100 && below > 100 && other == 0;
    })) << above << " " << below << " " << other;
    // The tone's amplitude is an eighth of the full scale: 108 * 4096 / 32768 rows at most.
    EXPECT_LE(farthest, 15);
    EXPECT_GE(farthest, 10);

    Player->SetShowAudio(saRDFT);
    // Columns drawn so far and how many of them peak at the tone's row.
    int columns = 0, atTone = 0;
    ASSERT_TRUE(WaitFor([&] {
        px = HostPixels(w, h);
        columns = atTone = 0;
        for (int x = 0; x < w; ++x) {
            int peak = -1, level = 0, grey = 0, shades = 0;
            for (int y = 0; y < h; ++y) {
                const uint32_t c = px[size_t(y) * size_t(w) + size_t(x)];
                const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
                grey += r == g && g == b;
                shades += r > 0 && r < 255;
                if (r > level) {
                    level = r;
                    peak = h - 1 - y;
                }
            }
            // A spectrum column is grey (one channel fills both levels) with a bright peak and shades between
            // black and white (a column the wave left behind has none).
            if (grey == h && shades > 0 && level > 100) {
                ++columns;
                atTone += std::abs(peak - 28) <= 2;
            }
        }
        return columns >= 10;
    })) << columns;
    EXPECT_EQ(atTone, columns);
    Player->Stop(true);
}

// Music tagged with its cover, in the host: opened paused (the cover drawn, the host shown: the event thread
// is woken to show it without an entry in its ring), played to its end, after a seek to its end, and paused
// there, every thread of the player rests, and the end comes once each time.
TEST_F(PlayerX11, MusicWithItsCoverLeavesEveryThreadAtRest)
{
    for (const char* file : {"cover_mjpeg.mp3", "rest/cover.flac", "rest/cover.ogg", "cover_aac.m4a"}) {
        SCOPED_TRACE(file);
        States.Seen.clear();
        ASSERT_TRUE(Player->Open(Fixture(file), Panel->Handle(), true)) << Player->LastErrMsg();
        int w = 0, h = 0;
        ASSERT_TRUE(WaitFor([&] { return Colours(HostPixels(w, h)) > 100; })) << "the cover shows";
        ASSERT_EQ(PlayerRestless(), "") << "opened paused";
        Player->Resume();
        ASSERT_TRUE(WaitFor([&] { return Count(psEnd) == 1; }));
        ASSERT_EQ(PlayerRestless(), "") << "at its end";
        Player->Seek(static_cast<int64_t>(5000000), TSeekFlags{}, true);
        ASSERT_TRUE(WaitFor([&] { return Count(psEnd) == 2; }));
        ASSERT_EQ(PlayerRestless(), "") << "after a seek to its end";
        Player->Pause();
        ASSERT_EQ(PlayerRestless(), "") << "paused at its end";
        EXPECT_EQ(Count(psEnd), 2);
        Player->Stop(true);
    }
}

TEST_F(PlayerX11, PressesReachTheControlWithTheFocusAndTheStopShowsTheControlAgain)
{
    ASSERT_TRUE(OpenPaused(Fixture("clip2.avi"))) << Player->LastErrMsg();
    SetFocus(Other->Handle());
    ASSERT_EQ(GetFocus(), Other->Handle());
    TRect r;
    GetWindowRect(Panel->Handle(), &r);
    X.MoveTo(r.Left + 50, r.Top + 50);
    X.Click(1);
    ASSERT_TRUE(WaitFor([&] { return Panel->Presses == 1; }));
    EXPECT_EQ(GetFocus(), Panel->Handle());

    // Closing the control's window is not the player's business: it stays.
    EXPECT_EQ(SendMessage(Panel->Handle(), WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(IsWindow(Panel->Handle()));

    Player->Stop(true);
    EXPECT_EQ(States.Seen.back(), psStop);
    int w = 0, h = 0;
    std::vector<uint32_t> after;
    ASSERT_TRUE(WaitFor([&] {
        after = HostPixels(w, h);
        return Colours(after) == 1;
    }));
    EXPECT_EQ(after.front(), 0x008080u) << "the control's own teal";

    // The next open shows the picture again in the same control.
    ASSERT_TRUE(OpenPaused(Fixture("clip2.avi")));
    EXPECT_TRUE(WaitFor([&] { return Colours(HostPixels(w, h)) > 100; }));
}

}  // namespace
