// The skin form component: construction and destruction around the form's window procedure, its
// construction values, the form style and skinnable switches, the lookup routine, icons; and the window
// procedure's answers to the non-client and skin-set messages.
#include "FrameTestSupport.h"

#include "Exceptions.h"
#include "Icon.h"

using SkinFormComponent = TFrameFixture;
using SkinFormWndProc = TFrameFixture;

TEST_F(SkinFormComponent, TakesOverTheFormsProcedureAndGivesBackExactlyThatOne)
{
    auto* form = new TForm(Application);
    Owned.push_back(form);
    form->SetBounds(0, 0, 300, 200);
    form->HandleNeeded();
    const TWndMethod original = form->WindowProc();
    auto* frame = new TbsSkinForm(form);
    EXPECT_FALSE(form->WindowProc() == original);
    EXPECT_TRUE(frame->OldWindowProc == original);
    EXPECT_TRUE(form->WindowProc() == TWndMethod(frame, &TbsSkinForm::SkinFormWndProc));
    // The window was recreated, so the new procedure saw its creation and framed it.
    EXPECT_EQ(form->Width() - form->ClientWidth(), 6);
    // Someone replaces the procedure meanwhile: destruction still restores the saved one.
    form->SetWindowProc(TWndMethod::FromCallable([](TMessage&) {}));
    frame->Free();
    EXPECT_TRUE(form->WindowProc() == original);
    EXPECT_FALSE(form->OnShortCut.Assigned());
}

TEST_F(SkinFormComponent, AnOwnerThatIsNoFormFailsConstruction)
{
    auto* c = new TComponent(Application);
    Owned.push_back(c);
    EXPECT_THROW(new TbsSkinForm(c), EInvalidCast);
    EXPECT_EQ(c->ComponentCount(), 0);
}

TEST_F(SkinFormComponent, ConstructionValues)
{
    TFrameForm f = Make(nullptr, 300, 200, bsSingle, biSystemMenu | biMinimize | biMaximize | biRollUp, false);
    auto* frame = new TbsSkinForm(f.Form);
    EXPECT_EQ(frame->BorderIcons(), biSystemMenu | biMinimize | biMaximize | biRollUp);
    EXPECT_EQ(frame->WindowState(), wsNormal);
    EXPECT_EQ(frame->MagneticSize(), 5);
    EXPECT_FALSE(frame->Magnetic());
    EXPECT_EQ(frame->AlphaBlendValue(), 200);
    EXPECT_EQ(frame->MenusAlphaBlendValue(), 200);
    EXPECT_TRUE(frame->UseDefaultObjectHint());
    EXPECT_TRUE(frame->UseSkinFontInCaption());
    EXPECT_TRUE(frame->UseDefaultSysMenu());
    EXPECT_TRUE(frame->QuickButtonsShowDivider());
    EXPECT_TRUE(frame->ShowMDIScrollBars());
    EXPECT_EQ(frame->PositionInMonitor(), bspDefault);
    EXPECT_EQ(frame->DefCaptionFont()->Name(), "Tahoma");
    EXPECT_EQ(frame->DefCaptionFont()->Height(), 13);
    EXPECT_TRUE(frame->DefCaptionFont()->Style().Contains(fsBold));
    EXPECT_EQ(frame->DefCaptionFont()->Color(), clBtnText);
    EXPECT_EQ(frame->DefInActiveCaptionFont()->Color(), clBtnShadow);
    EXPECT_TRUE(frame->SkinnableForm());
    EXPECT_EQ(frame->GetProductVersion(), "10.10");
    EXPECT_EQ(f.Form->BorderIcons(), 0);
    EXPECT_TRUE(f.Form->OnShortCut == TShortCutEvent(frame, &TbsSkinForm::FormShortCut));
    // Layered windows are not offered here: no layered border, no glow.
    EXPECT_FALSE(frame->FIsLayerEnabled);
    EXPECT_TRUE(frame->FIsVistaOs);
    EXPECT_TRUE(frame->FIsW7);
    // Setters that ignore values out of range.
    frame->SetMaxMenuItemsInWindow(-1);
    EXPECT_EQ(frame->MaxMenuItemsInWindow(), 0);
    frame->SetDefMenuItemHeight(0);
    EXPECT_EQ(frame->DefMenuItemHeight(), 20);
}

TEST_F(SkinFormComponent, FormStylesOfMultipleDocumentsAreIgnored)
{
    TFrameForm f = Make(nullptr);
    for (TFormStyle s : {fsMDIForm, fsMDIChild})
        f.Frame->SetFormStyle(s);
    EXPECT_EQ(f->FormStyle(), fsNormal);
    f.Frame->SetFormStyle(fsStayOnTop);
    EXPECT_EQ(f->FormStyle(), fsStayOnTop);
}

TEST_F(SkinFormComponent, LookupFindsTheFirstComponentOfTheForm)
{
    EXPECT_EQ(GetSkinFormComponent(nullptr), nullptr);
    auto* plain = new TForm(Application);
    Owned.push_back(plain);
    EXPECT_EQ(GetSkinFormComponent(plain), nullptr);
    TFrameForm f = Make(nullptr);
    auto* second = new TbsSkinForm(f.Form);
    EXPECT_EQ(GetSkinFormComponent(f.Form), f.Frame);
    second->Free();
}

TEST_F(SkinFormComponent, NotSkinnableGivesTheFormItsOwnCaptionAndIcons)
{
    TbsSkinData* sd = ProbeSkin();
    TFrameForm f = Make(sd, 300, 200, bsSingle, biMinimize | biRollUp);
    EXPECT_EQ(f->BorderIcons(), 0);
    EXPECT_EQ(f->Width() - f->ClientWidth(), 10);
    f.Frame->SetSkinnableForm(false);
    EXPECT_EQ(f->BorderIcons(), biSystemMenu | biMinimize);
    // The platform's frame: 3 px borders and a 19-px caption.
    EXPECT_EQ(f->Width() - f->ClientWidth(), 6);
    EXPECT_EQ(f->Height() - f->ClientHeight(), 25);
    EXPECT_EQ(f.Frame->ObjectCount(), 0);
    f.Frame->SetSkinnableForm(true);
    EXPECT_EQ(f->BorderIcons(), 0);
    EXPECT_EQ(f->Width() - f->ClientWidth(), 10);
}

TEST_F(SkinFormComponent, IconsFallBackToTheStandardIconAndTellTheirAlpha)
{
    TFrameForm f = Make(nullptr);
    // No icon of the form or the application: the system's standard icon, which has an alpha channel.
    EXPECT_TRUE(f.Frame->CheckIconAlpha());
    // A masked icon of the form has no alpha of its own.
    TFrameForm g = Make(nullptr);
    auto data = std::make_shared<TIconData>();
    TIconFrame frame;
    frame.Pixels = TSurface::Create(16, 16, 32, true);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = frame.Pixels->ScanLine(y) + x * 4;
            p[0] = 0x20, p[1] = 0x40, p[2] = 0x80, p[3] = 255;
        }
    data->Frames.push_back(frame);
    TIcon icon;
    icon.SetData(data);
    g->SetIcon(&icon);
    EXPECT_FALSE(g.Frame->CheckIconAlpha());
    g->SetIcon(nullptr);
}

// ---------------------------------------------------------------------------------------------------------

TEST_F(SkinFormWndProc, ClientInsetsComeFromTheSkinOrTheBuiltInFrame)
{
    struct {
        TFormBorderStyle Border;
        bool Skin;
        TRect Insets;   // left, top, right, bottom
    } cases[] = {
        {bsSingle, false, {3, 22, 3, 3}},
        {bsToolWindow, false, {3, 18, 3, 3}},
        {bsSizeToolWin, false, {3, 18, 3, 3}},
        {bsSingle, true, {5, 25, 5, 5}},
        {bsNone, true, {0, 0, 0, 0}},
    };
    TbsSkinData* sd = ProbeSkin();
    for (const auto& c : cases) {
        TFrameForm f = Make(c.Skin ? sd : nullptr, 300, 200, c.Border);
        TRect r{10, 10, 110, 40};
        TMessage m{WM_NCCALCSIZE, 0, LPARAM(&r), 0};
        f.Form->WindowProc()(m);
        EXPECT_EQ(r, (TRect{10 + c.Insets.Left, 10 + c.Insets.Top, 110 - c.Insets.Right, 40 - c.Insets.Bottom}))
            << int(c.Border) << " " << c.Skin;
    }
    // A window smaller than its frame gets an empty client, never an inverted one.
    TFrameForm f = Make(nullptr);
    TRect tiny{0, 0, 4, 10};
    TMessage m{WM_NCCALCSIZE, 0, LPARAM(&tiny), 0};
    f.Form->WindowProc()(m);
    EXPECT_EQ(tiny, (TRect{3, 22, 3, 22}));
}

TEST_F(SkinFormWndProc, ActivationIsAnsweredWithoutTheSystemAndRepaintsTheFrame)
{
    TFrameForm f = Make(ProbeSkin());
    int saved = 0;
    const TWndMethod old = f.Frame->OldWindowProc;
    f.Frame->OldWindowProc = TWndMethod::FromCallable([&](TMessage& m) {
        if (m.Msg == WM_NCACTIVATE)
            ++saved;
        old(m);
    });
    EXPECT_EQ(SendMessage(f->Handle(), WM_NCACTIVATE, 0, 0), 1);
    EXPECT_EQ(SendMessage(f->Handle(), WM_NCACTIVATE, 1, 0), 1);
    EXPECT_EQ(saved, 0);
    EXPECT_TRUE(f.Frame->FFormActive);
    f.Frame->OldWindowProc = old;
}

TEST_F(SkinFormWndProc, SkinSetQueriesAndPaintRequests)
{
    TFrameForm f = Make(ProbeSkin());
    const HWND h = f->Handle();
    EXPECT_EQ(SendMessage(h, SKINMSG_QUERY_SKINNED, 0, 0), SKINMSG_SKINNED);
    EXPECT_EQ(SendMessage(h, SKINMSG_MDI_QUERY_MAXIMIZED, 0, 0), 0);
    // The frame painted into a caller's bitmap.
    TBitmap b;
    b.SetPixelFormat(pf32bit);
    b.SetSize(300, 200);
    EXPECT_EQ(SendMessage(h, SKINMSG_PAINT_NC_TO_DC, WPARAM(b.Canvas()->Handle()), 0), SKINMSG_NC_PAINTED);
    EXPECT_EQ(Pixel(f.Form, 0, 0), 0xFF000000);   // the cut corner belongs to the window's outside
    const uint32_t c = b.Canvas()->Pixels(4, 100);
    EXPECT_EQ(c & 0xFF, 4u) << std::hex << c;       // left strip: x 4 of the picture
    EXPECT_EQ(SendMessage(h, SKINMSG_PAINT_NC_TO_DC, 0, 0), 0);
    EXPECT_EQ(SendMessage(h, SKINMSG_PAINT_FRAME_TO_DC, WPARAM(b.Canvas()->Handle()), SKINMSG_PAINT_TO_DC_MARK),
              SKINMSG_PAINT_TO_DC_MARK);
    EXPECT_EQ(SendMessage(h, SKINMSG_PAINT_FRAME_TO_DC, 0, SKINMSG_PAINT_TO_DC_MARK), SKINMSG_PAINT_TO_DC_MARK);
    // Any other lParam is the form's own business.
    EXPECT_EQ(SendMessage(h, SKINMSG_PAINT_FRAME_TO_DC, WPARAM(b.Canvas()->Handle()), 1), 0);
    // A stale device context paints nothing and harms nothing.
    EXPECT_EQ(SendMessage(h, SKINMSG_PAINT_NC_TO_DC, WPARAM(0x7FFF1234), 0), SKINMSG_NC_PAINTED);
    f.Frame->SetSkinnableForm(false);
    EXPECT_EQ(SendMessage(f->Handle(), SKINMSG_QUERY_SKINNED, 0, 0), SKINMSG_NOT_SKINNED);
}

TEST_F(SkinFormWndProc, TheKeyboardMenuCommandNeverReachesTheSystem)
{
    TFrameForm f = Make(ProbeSkin());
    int saved = 0;
    const TWndMethod old = f.Frame->OldWindowProc;
    f.Frame->OldWindowProc = TWndMethod::FromCallable([&](TMessage& m) {
        if (m.Msg == WM_SYSCOMMAND)
            ++saved;
        old(m);
    });
    SendMessage(f->Handle(), WM_SYSCOMMAND, SC_KEYMENU, 0);
    SendMessage(f->Handle(), WM_SYSCOMMAND, SC_KEYMENU, ' ');
    EXPECT_EQ(saved, 0);
    SendMessage(f->Handle(), WM_SYSCOMMAND, SC_MOVE, 0);
    EXPECT_EQ(saved, 1);
    f.Frame->OldWindowProc = old;
}

TEST_F(SkinFormWndProc, TrackingLimitsAreTheFramesMinimumAndTheWorkArea)
{
    TFrameForm f = Make(ProbeSkin());
    MINMAXINFO mmi{};
    SendMessage(f->Handle(), WM_GETMINMAXINFO, 0, LPARAM(&mmi));
    EXPECT_EQ(mmi.ptMinTrackSize, (TPoint{100, 30}));
    EXPECT_EQ(mmi.ptMaxTrackSize, (TPoint{1024, 740}));
    f.Frame->SetMaxWidth(500);
    f.Frame->SetMinHeight(90);
    SendMessage(f->Handle(), WM_GETMINMAXINFO, 0, LPARAM(&mmi));
    EXPECT_EQ(mmi.ptMinTrackSize, (TPoint{100, 90}));
    EXPECT_EQ(mmi.ptMaxTrackSize, (TPoint{500, 740}));
}

TEST_F(SkinFormWndProc, AFramePictureLargerThanTheScreenFramesNothing)
{
    // The probe frame picture grown to each size (the screen is 1024 x 768; the client rectangle stays
    // inside the picture): a form of 300 x 200 wears a frame only when the picture fits the screen, and
    // keeps its size either way.
    struct TCase {
        int W, H;
        bool Framed;
        int FormW, FormH;
    } cases[] = {{1000, 700, true, 300, 200}, {1025, 60, false, 300, 200}, {200, 769, false, 300, 200},
                 {16384, 16384, false, 300, 200}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
        const std::string ini = WriteProbeSkin();
        TSurfacePtr big = TSurface::Create(c.W, c.H, 1, true);
        WriteBmp("frame.bmp", *big);
        TbsSkinData* sd = NewSkinData();
        sd->LoadFromFile(ini);
        TFrameForm f = Make(sd, 300, 200, bsSizeable);
        EXPECT_EQ(f.Frame->FSkinSupport, c.Framed);
        EXPECT_EQ(f->Width(), c.FormW);
        EXPECT_EQ(f->Height(), c.FormH);
        f->Free();
        sd->Free();
    }
}

TEST_F(SkinFormWndProc, AnMDIClientWindowGetsTheSkinsBackgroundAndNoFrame)
{
    TbsSkinData* sd = ProbeSkin();
    TFrameForm f = Make(sd, 300, 200);
    RegisterClass("MDICLIENT", 0, &DefWindowProc);
    const HWND client = CreateWindowEx(0, "MDICLIENT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 200, 100, f->Handle());
    f.Frame->SubclassMDIClient(client);
    f.Frame->SubclassMDIClient(client);   // once only
    // No frame of its own: both non-client messages are swallowed.
    TRect r{0, 0, 200, 100};
    EXPECT_EQ(SendMessage(client, WM_NCCALCSIZE, 0, LPARAM(&r)), 0);
    EXPECT_EQ(r, (TRect{0, 0, 200, 100}));
    EXPECT_EQ(SendMessage(client, WM_NCACTIVATE, 0, 0), 1);
    // The background is the skin's client part, not the window colour.
    TBitmap b;
    b.SetSize(200, 100);
    EXPECT_EQ(SendMessage(client, WM_ERASEBKGND, WPARAM(b.Canvas()->Handle()), 0), 0);
    const uint32_t c = ColorToRGB(b.Canvas()->Pixels(0, 0));
    EXPECT_EQ(c, uint32_t(RGB(5, 25, 0x40)));   // the picture's pixel at the client rectangle's corner
    f.Frame->UnsubclassMDIClient();
    DestroyWindow(client);
}
