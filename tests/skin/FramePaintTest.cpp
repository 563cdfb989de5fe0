// Painting the frame from the skin and in the built-in look, the caption text, the client background, and
// the frame objects painted into a layered frame's 32-bit image.
#include "FrameTestSupport.h"

#include "Icon.h"

using SkinFormPaint = TFrameFixture;
using SkinFormCaption = TFrameFixture;

namespace {

// Paints the form's frame into a bitmap first filled with Marker and returns it.
std::unique_ptr<TBitmap> FrameInto(TForm* Form, TColor Marker = RGB(1, 2, 3))
{
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf32bit);
    b->SetSize(Form->Width(), Form->Height());
    b->Canvas()->Brush()->SetColor(Marker);
    b->Canvas()->FillRect(TRect{0, 0, Form->Width(), Form->Height()});
    SendMessage(Form->Handle(), SKINMSG_PAINT_NC_TO_DC, WPARAM(b->Canvas()->Handle()), 0);
    return b;
}

uint32_t Rgb(TColor C) { return uint32_t(((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF)); }

uint32_t At(TBitmap* B, int X, int Y) { return Rgb(TColor(ColorToRGB(B->Canvas()->Pixels(X, Y)))); }

// The form's window as shown, every pixel's bytes row after row.
std::vector<uint8_t> ShownBytes(TForm* Form)
{
    TSurfacePtr s = CaptureWindowSurface(Form->Handle());
    std::vector<uint8_t> bytes;
    for (int y = 0; y < s->Height(); ++y)
        bytes.insert(bytes.end(), s->ScanLine(y), s->ScanLine(y) + s->Width() * 4);
    return bytes;
}

}   // namespace

TEST_F(SkinFormPaint, TheStripsComeFromThePictureAndTheClientIsLeftAlone)
{
    TFrameForm f = Make(ProbeSkin(), 300, 200);
    auto b = FrameInto(f.Form);
    // Picture pixel (x, y) is RGB(x, y, 0x40): the corners keep their place, the middle of the top strip
    // repeats the picture between its corner points.
    EXPECT_EQ(At(b.get(), 4, 1), 0x040140u);
    EXPECT_EQ(At(b.get(), 299, 1), 0x630140u);        // the picture's last column in the right corner
    EXPECT_EQ(At(b.get(), 2, 199), 0x023B40u);        // bottom-left corner: picture row 59
    EXPECT_EQ(At(b.get(), 150, 100), 0x010203u);      // the client area is untouched
    EXPECT_EQ(At(b.get(), 4, 100) >> 16, 4u);         // the left strip: column 4 of the picture
}

// The face composed for a size and the client's tile are kept for the next paint; a skin loaded again with
// another picture of the same size and frame points is painted from that picture.
TEST_F(SkinFormPaint, ASkinLoadedAgainWithAnotherPictureIsPaintedFromIt)
{
    TbsSkinData* sd = ProbeSkin();
    TFrameForm f = Make(sd, 300, 200);
    EXPECT_EQ(At(FrameInto(f.Form).get(), 4, 1), 0x040140u);
    EXPECT_EQ(Pixel(f.Form, 150, 100), 0x3C2840u);   // the client tiled from the picture: its pixel (60, 40)
    const std::string ini = WriteProbeSkin();
    TSurfacePtr grey = TSurface::Create(probe::W, probe::H, 24, true);
    std::memset(grey->Bits(), 9, grey->ByteSize());
    WriteBmp("frame.bmp", *grey);
    sd->LoadFromFile(ini);
    Pump();
    EXPECT_EQ(At(FrameInto(f.Form).get(), 4, 1), 0x090909u);
    EXPECT_EQ(Pixel(f.Form, 150, 1), 0x090909u);
    EXPECT_EQ(Pixel(f.Form, 150, 100), 0x090909u);
}

TEST_F(SkinFormPaint, NothingIsPaintedBelowTheMinimumSize)
{
    TFrameForm f = Make(ProbeSkin(), 100, 200);
    EXPECT_NE(At(FrameInto(f.Form).get(), 50, 1), 0x010203u);
    f->SetWidth(99);
    EXPECT_EQ(f.Frame->FFormWidth, 99);
    EXPECT_EQ(At(FrameInto(f.Form).get(), 50, 1), 0x010203u);
    f->SetWidth(100);
    EXPECT_NE(At(FrameInto(f.Form).get(), 50, 1), 0x010203u);
}

TEST_F(SkinFormPaint, AnInactiveFormUsesTheActivePictureOrTheSkinsInactiveEffect)
{
    TbsSkinData* sd = ProbeSkin();
    TFrameForm f = Make(sd, 300, 200);
    const uint32_t active = Pixel(f.Form, 4, 100);
    MakeActivationSinkWindow();
    Pump();
    EXPECT_FALSE(f->Active());
    // No inactive picture and no rendered effect: the active picture.
    EXPECT_EQ(Pixel(f.Form, 4, 100), active);
    const uint32_t client = Pixel(f.Form, 150, 100);
    sd->AutoRenderingInActiveImage = true;
    sd->InActiveEffect = ieGrayScale;
    f.Frame->UpDateFormNC();
    const uint32_t grey = Pixel(f.Form, 4, 100);
    EXPECT_EQ(grey >> 16, (grey >> 8) & 0xFF);
    EXPECT_EQ(grey >> 16, grey & 0xFF);
    EXPECT_NE(grey, active);
    EXPECT_EQ(Pixel(f.Form, 150, 100), client);
}

// Each activation message repaints the frame once, also when the caption's state changes with it, and the
// frame then shows what a full repaint in the new state shows.
TEST_F(SkinFormPaint, ActivationRepaintsTheFrameOnceAMessageInItsNewState)
{
    TbsSkinData* sd = ProbeSkin();
    sd->AutoRenderingInActiveImage = true;
    sd->InActiveEffect = ieGrayScale;
    TFrameForm f = Make(sd, 300, 200);
    int repaints = 0;
    auto old = std::make_shared<TWndMethod>(f->WindowProc());
    f->SetWindowProc(TWndMethod::FromCallable([old, &repaints](TMessage& m) {
        if (m.Msg == WM_NCPAINT)
            ++repaints;
        (*old)(m);
    }));
    auto frame = [&] { return ShownBytes(f.Form); };
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        bool Active;
    } cases[] = {
        {"deactivated", [] { MakeActivationSinkWindow(); }, false},
        {"activated", [&] { SetForegroundWindow(f->Handle()); }, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        repaints = 0;
        c.Change();
        Pump();
        ASSERT_EQ(f->Active(), c.Active);
        // WM_NCACTIVATE and WM_ACTIVATE.
        EXPECT_EQ(repaints, 2);
        const std::vector<uint8_t> shown = frame();
        SendMessage(f->Handle(), WM_NCPAINT, 0, 0);
        EXPECT_TRUE(frame() == shown);
    }
    f->SetWindowProc(*old);
}

// A frame asked for while the form is hidden, or before the paint step paints a form just shown, is drawn
// by that paint step alone, once, in the state the form has then; a shown and painted form draws at once.
TEST_F(SkinFormPaint, FramesAskedForWhileHiddenOrBeforeTheShowsPaintAreLeftToThePaintStep)
{
    TbsSkinData* sd = ProbeSkin();
    sd->AutoRenderingInActiveImage = true;
    sd->InActiveEffect = ieGrayScale;
    TFrameForm f = Make(sd, 300, 200, bsSingle, biSystemMenu | biMinimize | biMaximize | biRollUp, false);
    std::vector<bool> draws;   // the state each frame draw paints the caption in
    f.Frame->OnCaptionPaint = TbsCaptionPaintEvent::FromCallable([&](TCanvas*, TRect, bool A) { draws.push_back(A); });
    auto frame = [&] { return ShownBytes(f.Form); };
    for (const char* round : {"first show", "shown again"}) {
        SCOPED_TRACE(round);
        draws.clear();
        f.Frame->UpDateFormNC();   // hidden
        f->Show();                 // activation asks for the frame twice before the first paint
        EXPECT_TRUE(draws.empty());
        EXPECT_GE(f.Frame->GetIndex("caption"), 0);   // the objects are there all the same
        Pump();
        EXPECT_EQ(draws, (std::vector<bool>{true}));
        const std::vector<uint8_t> shown = frame();
        f.Frame->UpDateFormNC();
        EXPECT_EQ(draws.size(), 2u);
        EXPECT_TRUE(frame() == shown);
        f->Hide();
        EXPECT_EQ(draws.size(), 2u);
    }
}

TEST_F(SkinFormPaint, AnObjectBelowTheClientIsPaintedIntoTheBottomStrip)
{
    TbsSkinData* sd = ProbeSkin("[footer]\r\nactivepictureindex=0\r\nskinrect=2,55,12,59\r\nactiveskinrect=16,0,26,4\r\n",
                                true, {"footer:button"});
    TFrameForm f = Make(sd, 300, 200);
    TbsActiveSkinObject* o = Object(f.Frame, "footer");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->ObjectRect, (TRect{2, 195, 12, 199}));
    o->Active = true;
    f.Frame->UpDateFormNC();
    EXPECT_EQ(Pixel(f.Form, 6, 197), probe::Hot);
    EXPECT_EQ(o->ObjectRect, (TRect{2, 195, 12, 199}));   // back in window coordinates
}

TEST_F(SkinFormPaint, TheBuiltInFrame)
{
    TFrameForm f = Make(nullptr, 300, 200);
    EXPECT_EQ(Pixel(f.Form, 0, 0), 0x404040u);    // cl3DDkShadow
    EXPECT_EQ(Pixel(f.Form, 1, 1), 0xD4D0C8u);    // clBtnFace
    EXPECT_EQ(Pixel(f.Form, 299, 199), 0x404040u);
    // Caption text centred in the space the buttons leave: "Probe" in the 13-pixel test font.
    bool text = false;
    for (int x = 20; x < 212 && !text; ++x)
        text = Pixel(f.Form, x, 11) == 0x000000u;
    EXPECT_TRUE(text);
    // A tool window's caption is 15 pixels high with 13-pixel buttons.
    TFrameForm t = Make(nullptr, 300, 200, bsToolWindow);
    EXPECT_EQ(t->Height() - t->ClientHeight(), 21);
    EXPECT_EQ(Object(t.Frame, "closebutton")->ObjectRect, (TRect{284, 4, 297, 17}));
}

TEST_F(SkinFormPaint, ACaptionHandlerReplacesTheTextOnly)
{
    TFrameForm f = Make(nullptr, 300, 200);
    TRect given;
    bool active = false;
    f.Frame->OnCaptionPaint = TbsCaptionPaintEvent::FromCallable([&](TCanvas* C, TRect R, bool A) {
        given = R;
        active = A;
        C->Brush()->SetColor(RGB(255, 0, 0));
        C->FillRect(TRect{R.Left, 2, R.Left + 4, 6});
    });
    f.Frame->UpDateFormNC();
    EXPECT_EQ(given, (TRect{17, 0, 226, 19}));   // the caption bitmap's coordinates: (L, 0, width - R - 3, 19)
    EXPECT_TRUE(active);
    EXPECT_EQ(Pixel(f.Form, 21, 6), 0xFF0000u);
    for (int x = 30; x < 200; ++x)
        ASSERT_NE(Pixel(f.Form, x, 11), 0x000000u) << x;
    EXPECT_EQ(Pixel(f.Form, 0, 0), 0x404040u);
}

TEST_F(SkinFormPaint, TheClientBackgroundIsTiledOrStretchedFromTheSkin)
{
    TbsSkinData* sd = ProbeSkin();
    TFrameForm f = Make(sd, 300, 200);
    // Without a background picture: the client part of the frame picture, tiled (90 x 30 tiles).
    EXPECT_EQ(Pixel(f.Form, 5, 25), 0x051940u);
    EXPECT_EQ(Pixel(f.Form, 5 + 90, 25 + 30), 0x051940u);
    // The skin's background picture (sheet 0, 64 x 32), tiled from the client's corner.
    sd->BGPictureIndex = 0;
    f->Invalidate();
    Pump();
    EXPECT_EQ(Pixel(f.Form, 5 + 8, 25 + 8), probe::Normal);
    EXPECT_EQ(Pixel(f.Form, 5 + 64 + 20, 25 + 8), probe::Hot);
    EXPECT_EQ(Pixel(f.Form, 5 + 64 + 8, 25 + 32 + 20), probe::RestoreNormal);
    // Stretched over the whole client.
    sd->StretchEffect = true;
    sd->StretchType = bsstFull;
    f->Invalidate();
    Pump();
    EXPECT_EQ(Pixel(f.Form, 5 + 2, 25 + 2), probe::Normal);
    EXPECT_EQ(Pixel(f.Form, 5 + 289, 25 + 169), probe::Glow);
    // A logo larger than the client sits at its top-left corner.
    TBitmap logo;
    logo.SetSize(400, 400);
    logo.Canvas()->Brush()->SetColor(RGB(9, 8, 7));
    logo.Canvas()->FillRect(TRect{0, 0, 400, 400});
    f.Frame->SetLogoBitMap(&logo);
    f->Invalidate();
    Pump();
    EXPECT_EQ(Pixel(f.Form, 5, 25), 0x090807u);
}

TEST_F(SkinFormPaint, ButtonsAndTheCaptionPaintIntoALayeredFrameImage)
{
    // The button looks of a layered frame are made only for a skin that has one.
    TFrameForm f = Make(ProbeSkin("[LAYERFRAME]\r\npictureindex=0\r\nfullborder=1\r\n"), 300, 200);
    TbsBitmap image;
    image.SetSize(300, 30);
    image.Clear(0);   // transparent black
    auto* close = Object(f.Frame, "closebutton");
    close->DrawAlpha(image.Canvas(), &image);
    const TRect r = close->ObjectRect;
    const TbsColor p = *image.GetPixelPtr(r.Left + 8, r.Top + 8);
    EXPECT_EQ(bsAlphaOf(p), 255);
    EXPECT_EQ(p & 0xFFFFFF, probe::Normal);
    EXPECT_EQ(*image.GetPixelPtr(r.Left - 2, r.Top + 8), 0u);
    // The caption's text raises the alpha where it covers the image and leaves it elsewhere.
    auto* cap = Object(f.Frame, "caption");
    cap->DrawAlpha(image.Canvas(), &image);
    int covered = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = cap->ObjectRect.Left; x < cap->ObjectRect.Right; ++x)
            covered += bsAlphaOf(*image.GetPixelPtr(x, y)) > 0;
    EXPECT_GT(covered, 20);
    EXPECT_EQ(bsAlphaOf(*image.GetPixelPtr(cap->ObjectRect.Right - 3, 25)), 0);
    // The system-menu button with the form's icon.
    f.Frame->SetShowIcon(true);
    TbsBitmap icon;
    icon.SetSize(300, 30);
    icon.Clear(0);
    Object(f.Frame, "sysmenubutton")->DrawAlpha(icon.Canvas(), &icon);
    int opaque = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            opaque += bsAlphaOf(*icon.GetPixelPtr(x, y)) > 0;
    EXPECT_GT(opaque, 0);
}

// ---------------------------------------------------------------------------------------------------------

TEST_F(SkinFormCaption, TextPlacementAlignmentCutAndTheOddHeightRule)
{
    TFrameForm f = Make(ProbeSkin(), 300, 200);
    auto* cap = static_cast<TbsSkinCaptionObject*>(Object(f.Frame, "caption"));
    ASSERT_EQ(cap->ObjectRect, (TRect{24, 3, 222, 21}));
    cap->Alignment = taLeftJustify;   // a skin without the key centres
    f->SetCaption("ab");
    Pump();
    // Left aligned in (2, 0, 196, 18); the 13-pixel font (odd) sits one pixel above the exact centre: its
    // cell starts at y 3 + 2 and each box covers x 1..5 and rows 1..10 of the cell.
    EXPECT_EQ(Pixel(f.Form, 24 + 2 + 1, 5 + 1), 0xFFFFFFu);
    EXPECT_NE(Pixel(f.Form, 24 + 2 + 1, 5), 0xFFFFFFu);
    EXPECT_NE(Pixel(f.Form, 24 + 2, 5 + 4), 0xFFFFFFu);
    cap->Alignment = taCenter;
    f.Frame->UpDateFormNC();
    // Centred: 2 + 194 / 2 - 14 / 2 = 92.
    EXPECT_EQ(Pixel(f.Form, 24 + 92 + 1, 5 + 4), 0xFFFFFFu);
    cap->Alignment = taRightJustify;
    f.Frame->UpDateFormNC();
    EXPECT_EQ(Pixel(f.Form, 24 + 196 - 14 + 1, 5 + 4), 0xFFFFFFu);
    // A text wider than the space is cut and ends with "..." inside it.
    cap->Alignment = taLeftJustify;
    f->SetCaption(std::string(60, 'x'));
    Pump();
    for (int x = 24 + 196; x < 240; ++x)
        EXPECT_NE(Pixel(f.Form, x, 5 + 4), 0xFFFFFFu) << x;
    EXPECT_EQ(Pixel(f.Form, 24 + 2 + 189 - 3, 5 + 4), 0xFFFFFFu);   // 24 characters and the last dot
    // Inactive: the inactive colour.
    f->SetCaption("ab");
    MakeActivationSinkWindow();
    Pump();
    EXPECT_EQ(Pixel(f.Form, 24 + 2 + 1, 5 + 4), 0x808080u);
}

TEST_F(SkinFormCaption, QuickButtonsCentreTheTextAndStartTheDragArea)
{
    TFrameForm f = Make(ProbeSkin(), 300, 200);
    auto* il = BlankImages(f.Form, 3);
    f.Frame->SetQuickImageList(il);
    for (int i = 0; i < 3; ++i)
        f.Frame->QuickButtons()->Add()->SetImageIndex(i);
    // The caption begins 3 x (16 + 8) + 7 = 79 pixels right of the caption object's left edge.
    const TRect cap = Object(f.Frame, "caption")->ObjectRect;
    EXPECT_FALSE(f.Frame->IsCaptionPoint(TPoint{cap.Left + 78, 10}));
    EXPECT_TRUE(f.Frame->IsCaptionPoint(TPoint{cap.Left + 79, 10}));
    // The buttons take their places at the caption's left; an image index outside the list draws nothing
    // and keeps its place.
    f.Frame->QuickButtons()->Items(1)->SetImageIndex(99);
    f->SetCaption("ab");
    Pump();
    EXPECT_EQ(f.Frame->QuickButtons()->Items(0)->ItemRect, (TRect{24, 2, 44, 22}));
    EXPECT_EQ(f.Frame->QuickButtons()->Items(2)->ItemRect, (TRect{72, 2, 92, 22}));
    // The text is centred in what the buttons leave: T = (2 + 77, 0, 196, 18).
    const int x = 24 + 79 + (196 - 79) / 2 - 7;
    EXPECT_EQ(Pixel(f.Form, x + 1, 5 + 4), 0xFFFFFFu);
}

TEST_F(SkinFormCaption, QuickButtonFacesFromPicturesTheSkinDoesNotHaveDrawNothing)
{
    TbsSkinData* sd = DefaultSkin();
    TFrameForm f = Make(sd, 400, 300);
    auto* il = BlankImages(f.Form, 1);
    f.Frame->SetQuickImageList(il);
    TbsQuickButtonItem* item = f.Frame->QuickButtons()->Add();
    item->SetImageIndex(0);
    Pump();
    const int entry = sd->GetControlIndex("resizetoolbutton");
    ASSERT_GE(entry, 0);
    auto* e = dynamic_cast<TbsDataSkinButtonControl*>(sd->CtrlList->Items(entry));
    ASSERT_NE(e, nullptr);
    // The pixels of the button's place, lit or not.
    auto shot = [&](bool Lit) {
        item->Active = Lit;
        f.Frame->UpDateFormNC();
        return Pixels(f.Form, item->ItemRect);
    };
    const std::vector<uint32_t> plain = shot(false);
    ASSERT_NE(shot(true), plain);   // the skin's face under the lit button
    const int picture = e->PictureIndex;
    for (int bad : {-5, 99}) {
        SCOPED_TRACE(bad);
        e->PictureIndex = bad;
        EXPECT_EQ(shot(true), plain);
    }
    e->PictureIndex = picture;
    // A mask picture the skin does not have: the face is drawn without one, into a layered frame image too.
    auto* cap = static_cast<TbsSkinCaptionObject*>(Object(f.Frame, "caption"));
    for (int bad : {-5, 99}) {
        cap->QuickButtonAlphaMaskPictureIndex = bad;
        TbsBitmap image;
        image.SetSize(f->Width(), 40);
        image.Clear(0);
        item->Active = true;
        EXPECT_NO_THROW(cap->DrawAlpha(image.Canvas(), &image));
        EXPECT_NE(shot(true), plain);
    }
}
