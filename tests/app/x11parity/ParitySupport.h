// The program's forms on the X11 backend of this test process, on its private Xvfb, and a second
// connection that reads back what the server shows: each top-level is compared with its back buffer (the
// picture the headless backend gives), also after another client's window has covered it and gone.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "Codecs.h"
#include "ExtCtrls.h"
#include "PumpUntil.h"
#include "SystemActions.h"
#include "TestDisplay.h"
#include "Threads.h"
#include "Unit1.h"
#include "X11Driver.h"
#include "X11Platform.h"

// How far the server's picture of a window is from its back buffer: the pixels compared (on the screen,
// under no other window, inside the window's shape, outside native child windows such as the player's
// surface) and those of them with a channel off by more than 2 levels.
struct TParity {
    std::string Window;
    long Compared = 0;
    long Differing = 0;
    bool Equal() const { return Compared > 0 && Differing * 1000 <= Compared; }
};

inline std::ostream& operator<<(std::ostream& Out, const TParity& P)
{
    return Out << P.Window << ": " << P.Differing << " of " << P.Compared << " pixels differ";
}

// A folder where the pictures of windows that differ are written for a look: <build>/x11parity.
inline std::string ParityPictureFolder()
{
    const std::string folder = std::string(TEST_BINARY_DIR) + "/x11parity";
    ForceDirectories(folder);
    return folder;
}

// Reads windows back from the server through a connection of its own.
class TParityReader {
public:
    explicit TParityReader(TX11Driver& AX) : X(AX) {}

    // Compares the top-level H as the server shows it now with its back buffer; Name labels the figures
    // and, when they differ, the two pictures written to ParityPictureFolder().
    TParity Compare(HWND H, const std::string& Name)
    {
        TParity p;
        p.Window = Name;
        // Paints and presents what is pending, then copies the buffer (with the caret as presented).
        TSurfacePtr buffer = CaptureWindowSurface(H);
        TRect shownRect;
        const std::vector<uint32_t> shown = Shown(H, shownRect);
        if (!buffer || shown.empty() || buffer->Width() != FWindow.Width() || buffer->Height() != FWindow.Height())
            return p;
        // Of that, the part no other window covers and no child window of another client shows.
        const int ww = FWindow.Width(), wh = FWindow.Height();
        std::vector<uint8_t> mask(size_t(ww) * size_t(wh), 1);
        auto clear = [&](const TRect& Screen) {
            for (int y = std::max(Screen.Top - FWindow.Top, 0); y < std::min(Screen.Bottom - FWindow.Top, wh); ++y)
                for (int x = std::max(Screen.Left - FWindow.Left, 0); x < std::min(Screen.Right - FWindow.Left, ww); ++x)
                    mask[size_t(y) * ww + x] = 0;
        };
        const unsigned long id = X11WindowOf(H);
        bool above = false;
        for (unsigned long w : X.Stacking()) {
            TRect r;
            if (above && X.Viewable(w) && Geometry(w, r)) clear(r);
            above = above || w == id;
        }
        for (unsigned long child : X.Children(id)) {
            TRect r;
            if (X.Viewable(child) && Geometry(child, r)) clear(r);
        }
        const int sw = shownRect.Width();
        for (int y = shownRect.Top; y < shownRect.Bottom; ++y) {
            const uint8_t* row = buffer->ScanLine(y);
            for (int x = shownRect.Left; x < shownRect.Right; ++x) {
                const uint8_t* b = row + size_t(x) * 4;
                if (!mask[size_t(y) * ww + x] || b[3] == 0) continue;
                const uint32_t s = shown[size_t(y - shownRect.Top) * sw + (x - shownRect.Left)];
                ++p.Compared;
                if (std::abs(int((s >> 16) & 0xFF) - b[2]) > 2 || std::abs(int((s >> 8) & 0xFF) - b[1]) > 2 ||
                    std::abs(int(s & 0xFF) - b[0]) > 2)
                    ++p.Differing;
            }
        }
        if (!p.Equal()) Keep(Name, *buffer, shown, shownRect);
        return p;
    }

    // The pixels of the exact colour Rgb (0xRRGGBB) that the server shows of the window.
    long CountColour(HWND H, uint32_t Rgb)
    {
        TRect r;
        const std::vector<uint32_t> shown = Shown(H, r);
        return long(std::count(shown.begin(), shown.end(), Rgb));
    }

    // What the server shows of the top-level H on the screen (0xRRGGBB), in Rect (window coordinates); empty
    // when it is not on the screen. FWindow gets the window's rectangle on the screen.
    std::vector<uint32_t> Shown(HWND H, TRect& Rect)
    {
        const unsigned long id = X11WindowOf(H);
        if (!id || !X.Viewable(id) || !Geometry(id, FWindow)) return {};
        int sw = 0, sh = 0;
        X.ScreenSize(sw, sh);
        // XGetImage wants a rectangle on the screen.
        Rect = TRect{std::max(0, -FWindow.Left), std::max(0, -FWindow.Top), std::min(FWindow.Width(), sw - FWindow.Left),
                     std::min(FWindow.Height(), sh - FWindow.Top)};
        if (Rect.IsEmpty()) return {};
        std::vector<uint32_t> pixels = X.Pixels(id, Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
        if (pixels.size() != size_t(Rect.Width()) * size_t(Rect.Height())) return {};
        return pixels;
    }

    // Maps a window of another client over the top-level H and draws bars in it, takes it away again and
    // pumps until the server shows H as its buffer or the time is up.
    TParity CoverAndUncover(HWND H, const std::string& Name)
    {
        const unsigned long id = X11WindowOf(H);
        int wx = 0, wy = 0, ww = 0, wh = 0;
        X.RootGeometry(id, wx, wy, ww, wh);
        // Over the middle and one corner, so that the uncovered part is not the whole window.
        const int cw = std::max(ww * 2 / 3, 1), ch = std::max(wh * 2 / 3, 1);
        const unsigned long cover = X.MapForeignWindow(wx + ww / 4, wy + wh / 4, cw, ch);
        X.DrawBars(cover, cw, ch);
        X.Sync();
        ProcessPendingMessages();
        // Where the program does not draw again the bars stay on the screen.
        X.Destroy(cover);
        X.Sync();
        TParity p;
        PumpUntil([&] { return (p = Compare(H, Name + " uncovered")).Equal(); });
        return p;
    }

    TX11Driver& X;

private:
    // The rectangle of a window on the screen.
    bool Geometry(unsigned long W, TRect& R)
    {
        int x = 0, y = 0, w = 0, h = 0;
        if (!X.RootGeometry(W, x, y, w, h)) return false;
        R = TRect{x, y, x + w, y + h};
        return true;
    }

    // Writes the buffer and the server's picture of the compared rectangle as two PNG files.
    static void Keep(const std::string& Name, const TSurface& Buffer, const std::vector<uint32_t>& Shown, const TRect& R)
    {
        const int w = R.Width(), h = R.Height();
        TSurfacePtr mine = TSurface::Create(w, h, 32, true);
        TSurfacePtr theirs = TSurface::Create(w, h, 32, true);
        for (int y = 0; y < h; ++y) {
            std::memcpy(mine->ScanLine(y), Buffer.ScanLine(y + R.Top) + size_t(R.Left) * 4, size_t(w) * 4);
            uint8_t* row = theirs->ScanLine(y);
            for (int x = 0; x < w; ++x) {
                const uint32_t s = Shown[size_t(y) * w + x];
                row[x * 4] = uint8_t(s);
                row[x * 4 + 1] = uint8_t(s >> 8);
                row[x * 4 + 2] = uint8_t(s >> 16);
            }
        }
        std::string file = Name;
        std::replace(file.begin(), file.end(), ' ', '_');
        for (const auto& [surface, suffix] : {std::pair{mine, "_buffer.png"}, std::pair{theirs, "_server.png"}}) {
            const TBytes png = EncodePng(*surface, nullptr, 6);
            if (FILE* f = std::fopen((ParityPictureFolder() + "/" + file + suffix).c_str(), "wb")) {
                std::fwrite(png.data(), 1, png.size(), f);
                std::fclose(f);
            }
        }
    }

    TRect FWindow;
};

// Runs Check while a modal window that Open shows is up: a timer of the UI loop (served inside modal
// loops) waits for a new active window, Check gets it, then it is closed. False when no window came.
class TWhileModal : public TObject {
public:
    bool Run(const std::function<void()>& Open, const std::function<void(HWND)>& Check)
    {
        FBefore = GetActiveWindow();
        FCheck = Check;
        FDone = false;
        FTimer = new TTimer(nullptr);
        FTimer->SetInterval(20);
        FTimer->SetOnTimer(TNotifyEvent(this, &TWhileModal::Tick));
        FStarted = int64_t(GetTickCount64());
        Open();
        FTimer->Free();
        FTimer = nullptr;
        return FDone;
    }

private:
    void Tick(TObject*)
    {
        const HWND active = GetActiveWindow();
        const bool timedOut = int64_t(GetTickCount64()) - FStarted > 15000;
        if (!timedOut && (!active || active == FBefore || !IsWindowVisible(active))) return;
        FTimer->SetEnabled(false);
        if (!timedOut) {
            FDone = true;
            FCheck(active);
        }
        // Closed as the user would with the close box.
        if (IsWindow(active)) PostMessage(active, WM_SYSCOMMAND, SC_CLOSE, 0);
    }

    HWND FBefore = 0;
    std::function<void(HWND)> FCheck;
    bool FDone = false;
    TTimer* FTimer = nullptr;
    int64_t FStarted = 0;
};

// The program's forms on the X11 backend, as the program starts them, with settings in a home of their
// own, system actions recorded and the main window shown.
class TParityFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(StartTestDisplay(&error)) << error;
        ASSERT_TRUE(X.Open(&error)) << error;
        ASSERT_TRUE(InitX11Platform(&error)) << error;
        SetSystemActions(&Actions);
        InitApplication();
        Started = true;
        Application->SetTitle("澜岳rOde格式视频转换器");
        CreateProgramForms();
        Form1->Show();
        ASSERT_TRUE(PumpUntil([] { return X11WindowOf(Form1->Handle()) != 0; }));
        ASSERT_TRUE(PumpUntil([&] { return X.Viewable(X11WindowOf(Form1->Handle())); }));
    }
    void TearDown() override
    {
        if (Started) {
            if (Form1) {
                bool canClose = true;
                Form1->FormCloseQuery(Form1, canClose);
            }
            DoneApplication();
            TPlatform::Shutdown();
        }
        SetSystemActions(nullptr);
    }

    // The window as the server shows it equals its back buffer, at once and after being covered and
    // uncovered by another client's window; a window drawn from the skin shows nothing of the skin's
    // transparent colour. The figures are printed for the record.
    void ExpectParity(HWND H, const std::string& Name, bool Skinned = true)
    {
        TParity p;
        PumpUntil([&] { return (p = Reader.Compare(H, Name)).Equal(); });
        std::printf("parity %s: %ld of %ld pixels differ\n", Name.c_str(), p.Differing, p.Compared);
        EXPECT_TRUE(p.Equal()) << p;
        if (Skinned) {
            EXPECT_EQ(Reader.CountColour(H, 0xFF00FF), 0) << Name << ": pixels of the skin's transparent colour";
        }
        const TParity u = Reader.CoverAndUncover(H, Name);
        std::printf("parity %s: %ld of %ld pixels differ\n", u.Window.c_str(), u.Differing, u.Compared);
        EXPECT_TRUE(u.Equal()) << u;
    }

    TAppEnvironment Env;
    TX11Driver X;
    TParityReader Reader{X};
    TSystemActionsRecorder Actions;
    bool Started = false;
};
