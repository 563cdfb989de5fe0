// Shared by the skin frame suites (SkinForm*): a headless platform with Application per test, skinned
// forms built in code, a probe skin written by the test (every part in a colour of its own), the default
// skin, and pixel probes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Codecs.h"
#include "Forms.h"
#include "Headless.h"
#include "ImgList.h"
#include "MessageLoop.h"
#include "TextEngine.h"
#include "bsDefaultSkin.h"
#include "bsSkinData.h"
#include "bsSkinForm.h"

// The probe skin: a 100 x 60 frame whose pixel (x, y) is RGB(x, y, 0x40), a mask with the 3 x 3 top-left
// corner cut away, and one sheet of 16 x 16 caption-button looks in plain colours.
namespace probe {
constexpr int W = 100, H = 60;
constexpr TRect ClRect{5, 25, 95, 55};
constexpr uint32_t Normal = 0xC00000, Hot = 0x00C000, Down = 0x0000C0, Disabled = 0xC0C000, RestoreNormal = 0x00C0C0,
                   RestoreHot = 0xC000C0, InActive = 0x808080, Glow = 0xFFFFFF;
}   // namespace probe

// An image list of Count blank 16 x 16 images, for quick buttons.
inline TCustomImageList* BlankImages(TComponent* Owner, int Count)
{
    auto* il = new TCustomImageList(Owner);
    il->SetWidth(16);
    il->SetHeight(16);
    TBitmap img;
    img.SetPixelFormat(pf32bit);
    img.SetSize(16, 16);
    for (int i = 0; i < Count; ++i)
        il->Add(&img, nullptr);
    return il;
}

class TFrameFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        TPlatform::InitHeadless();
        InitApplication();
        SetFontSubstitute("*", "PlatformTest");
        char pattern[] = "/tmp/skin_frame_XXXXXX";
        const char* p = ::mkdtemp(pattern);
        Folder = p ? p : "/tmp";
    }
    void TearDown() override
    {
        for (TComponent* c : Owned)
            if (c && Application)
                for (int i = 0; i < Application->ComponentCount(); ++i)
                    if (Application->Components(i) == c) {
                        c->Free();
                        break;
                    }
        SetFontSubstitute("*", "");
        DoneApplication();
        TPlatform::Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }
    static void Pump() { ProcessPendingMessages(); }
    static THeadlessBackend& H() { return *Headless(); }

    struct TFrameForm {
        TForm* Form = nullptr;
        TbsSkinForm* Frame = nullptr;
        TForm* operator->() const { return Form; }
    };

    // A form at (100, 80) of W x H with a skin frame; shown unless told not to.
    TFrameForm Make(TbsSkinData* Skin, int Width = 300, int Height = 200, TFormBorderStyle Border = bsSingle,
                    TbsBorderIcons Icons = biSystemMenu | biMinimize | biMaximize | biRollUp, bool Show = true)
    {
        TFrameForm f;
        f.Form = new TForm(Application);
        Owned.push_back(f.Form);
        f.Form->SetBorderStyle(Border);
        f.Form->SetCaption("Probe");
        f.Form->SetBounds(100, 80, Width, Height);
        f.Frame = new TbsSkinForm(f.Form);
        f.Frame->SetBorderIcons(Icons);
        if (Skin)
            f.Frame->SetSkinData(Skin);
        f.Form->HandleNeeded();
        f.Form->SetBounds(100, 80, Width, Height);
        if (Show) {
            f.Form->Show();
            Pump();
        }
        return f;
    }

    // A skin data component owned by the application (freed with it).
    TbsSkinData* NewSkinData()
    {
        auto* sd = new TbsSkinData(Application);
        return sd;
    }

    // The probe skin written into the test's folder and loaded. Objects are more "name:kind" lines of
    // SKINOBJECTS; Extra is appended to the description (their sections, or changed keys).
    TbsSkinData* ProbeSkin(const std::string& Extra = std::string(), bool Mask = true,
                           const std::vector<std::string>& Objects = {})
    {
        TbsSkinData* sd = NewSkinData();
        sd->LoadFromFile(WriteProbeSkin(Extra, Mask, Objects));
        return sd;
    }

    std::string WriteProbeSkin(const std::string& Extra = std::string(), bool Mask = true,
                               const std::vector<std::string>& Objects = {})
    {
        TSurfacePtr frame = TSurface::Create(probe::W, probe::H, 24, true);
        for (int y = 0; y < probe::H; ++y)
            for (int x = 0; x < probe::W; ++x) {
                uint8_t* p = frame->ScanLine(y) + x * 3;
                p[0] = 0x40;
                p[1] = uint8_t(y);
                p[2] = uint8_t(x);
            }
        WriteBmp("frame.bmp", *frame);
        TSurfacePtr mask = TSurface::Create(probe::W, probe::H, 1, true);
        for (int y = 0; y < probe::H; ++y)
            for (int x = 0; x < probe::W; ++x)
                mask->SetIndex(x, y, (x < 3 && y < 3) ? 1 : 0);
        WriteBmp("mask.bmp", *mask);
        // Sheet 0: row 0 normal, hot, down, disabled; row 1 restore normal, restore hot, inactive, glow.
        TSurfacePtr sheet = TSurface::Create(64, 32, 24, true);
        const uint32_t cells[2][4] = {{probe::Normal, probe::Hot, probe::Down, probe::Disabled},
                                      {probe::RestoreNormal, probe::RestoreHot, probe::InActive, probe::Glow}};
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                const uint32_t c = cells[y / 16][x / 16];
                uint8_t* p = sheet->ScanLine(y) + x * 3;
                p[0] = uint8_t(c);
                p[1] = uint8_t(c >> 8);
                p[2] = uint8_t(c >> 16);
            }
        WriteBmp("sheet0.bmp", *sheet);
        // Sheet 1: a hover mask, black in its left half.
        TSurfacePtr hmask = TSurface::Create(16, 16, 24, true);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                std::memset(hmask->ScanLine(y) + x * 3, x < 8 ? 0 : 255, 3);
        WriteBmp("sheet1.bmp", *hmask);
        std::string objects = "[SKINOBJECTS]\r\ncount=" + std::to_string(6 + Objects.size()) +
                              "\r\n0=caption:caption\r\n1=closebutton:stdbutton\r\n2=maxbutton:stdbutton\r\n"
                              "3=minbutton:stdbutton\r\n4=sysmenubutton:stdbutton\r\n5=rollupbutton:stdbutton\r\n";
        for (size_t i = 0; i < Objects.size(); ++i)
            objects += std::to_string(6 + i) + "=" + Objects[i] + "\r\n";
        auto button = [](const std::string& Name, const std::string& Command, const std::string& More) {
            return "[" + Name + "]\r\ncommand=" + Command +
                   "\r\nskinrectinapicture=1\r\nactivepictureindex=0\r\nskinrect=0,0,16,16\r\nactiveskinrect=16,0,32,16\r\n"
                   "downrect=32,0,48,16\r\ndisableskinrsect=48,0,64,16\r\nhint=" +
                   Name + "\r\n" + More;
        };
        std::string text =
            "[VERSION]\r\nver=1\r\nskinname=Probe\r\n"
            "[PICTURES]\r\npicture=frame.bmp\r\nmask=" +
            std::string(Mask ? "mask.bmp" : "") +
            "\r\nactivepicturescount=2\r\n0=sheet0.bmp\r\n1=sheet1.bmp\r\n"
            "[FORMINFO]\r\nclientrect=5,25,95,55\r\nlefttoppoint=20,25\r\nrighttoppoint=80,25\r\n"
            "leftbottompoint=20,50\r\nrightbottompoint=80,50\r\nmaskrectarea=5,25,95,55\r\n"
            "hittestlefttoppoint=8,8\r\nhittestrighttoppoint=92,8\r\nhittestleftbottompoint=8,52\r\n"
            "hittestrightbottompoint=92,52\r\ncaptionrect=8,3,92,21\r\nbuttonsoffset=2\r\nborderwidth=3\r\n" +
            objects +
            "[caption]\r\nskinrect=8,3,92,21\r\ntextrect=2,0,82,18\r\nfontname=PlatformTest\r\nfontheight=13\r\n"
            "fontcolor=8421504\r\nactivefontcolor=16777215\r\n" +
            button("closebutton", "cmclose", "") +
            button("maxbutton", "cmmaximize", "restorerect=0,16,16,32\r\nrestoreactiverect=16,16,32,32\r\n") +
            button("minbutton", "cmminimize", "restorerect=0,16,16,32\r\nrestoreactiverect=16,16,32,32\r\n") +
            button("sysmenubutton", "cmsysmenu", "") + button("rollupbutton", "cmrollup", "") +
            "[SKINCONTROLS]\r\ncount=0\r\n" + Extra;
        std::ofstream(Folder + "/skin.ini", std::ios::binary | std::ios::trunc) << text;
        return Folder + "/skin.ini";
    }

    // The default skin the build drew.
    TbsSkinData* DefaultSkin()
    {
        TbsSkinData* sd = NewSkinData();
        auto* stored = new TbsCompressedStoredSkin(nullptr);
        TMemoryStream m;
        m.WriteBuffer(DefaultSkinData().data(), int64_t(DefaultSkinData().size()));
        stored->LoadFromCompressStream(&m);
        sd->LoadCompressedStoredSkin(stored);
        stored->Free();
        return sd;
    }

    // The window's pixel (window coordinates) as shown, 0xRRGGBB, or 0xFF000000 outside its region.
    static uint32_t Pixel(TForm* Form, int X, int Y)
    {
        return SurfacePixel(CaptureWindowSurface(Form->Handle()), X, Y);
    }
    // The pixels of R (window coordinates) as shown, row by row, from one capture of the window.
    static std::vector<uint32_t> Pixels(TForm* Form, const TRect& R)
    {
        const TSurfacePtr s = CaptureWindowSurface(Form->Handle());
        std::vector<uint32_t> px;
        for (int y = R.Top; y < R.Bottom; ++y)
            for (int x = R.Left; x < R.Right; ++x)
                px.push_back(SurfacePixel(s, x, y));
        return px;
    }
    static uint32_t SurfacePixel(const TSurfacePtr& S, int X, int Y)
    {
        if (!S || X < 0 || Y < 0 || X >= S->Width() || Y >= S->Height())
            return 0xFF000000;
        const uint8_t* p = S->ScanLine(Y) + X * 4;
        if (p[3] == 0)
            return 0xFF000000;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    // A window point in screen coordinates.
    static TPoint ScreenOf(TForm* Form, int X, int Y) { return TPoint{Form->Left() + X, Form->Top() + Y}; }
    // The hit code the form answers at a window point.
    static int Hit(TForm* Form, int X, int Y)
    {
        return int(SendMessage(Form->Handle(), WM_NCHITTEST, 0, PointToLParam(ScreenOf(Form, X, Y))));
    }
    static TbsActiveSkinObject* Object(TbsSkinForm* F, const std::string& Name)
    {
        const int i = F->GetIndex(Name);
        return i < 0 ? nullptr : F->Objects(i);
    }
    // Moves the mouse over the object and lets the frame's mouse timer find it.
    void Hover(TFrameForm& F, const std::string& Name)
    {
        const TRect r = Object(F.Frame, Name)->ObjectRect;
        H().MouseMove(ScreenOf(F.Form, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        AdvanceTime(60);
    }
    TPoint CentreOf(TFrameForm& F, const std::string& Name)
    {
        const TRect r = Object(F.Frame, Name)->ObjectRect;
        return ScreenOf(F.Form, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }

    // A window of the program made active, so the forms lose the activation.
    static void MakeActivationSinkWindow()
    {
        RegisterClass("TFrameTestSink", 0, &DefWindowProc);
        const HWND sink = CreateWindowEx(0, "TFrameTestSink", "", WS_POPUP, 900, 700, 10, 10, 0);
        ShowWindow(sink, SW_SHOWNOACTIVATE);
        SetForegroundWindow(sink);
    }

    void WriteBmp(const std::string& Name, const TSurface& S)
    {
        const TBytes b = EncodeBmp(S);
        std::ofstream(Folder + "/" + Name, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }

    std::string Folder;
    std::vector<TComponent*> Owned;
};
