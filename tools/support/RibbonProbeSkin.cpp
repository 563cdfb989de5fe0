// The ribbon's probe entries and their pictures.
#include "RibbonProbeSkin.h"

#include "Graphics.h"
#include "ProbeSkin.h"

namespace ribbonprobe {

namespace {

// Paints a synthetic set of skin pictures in plain colours and points the skin data's tab, button
// and application menu entries at rectangles in them. One 240 x 200 bitmap carries all the faces,
// and two 64 x 64 bitmaps serve as the menu's backgrounds. The small helpers paint a rectangle and
// return it, so the pixels and the geometry stored in an entry come from the same numbers.
// ApplyRibbonProbe drives them between the skin's before-change and change messages, and adds the
// pictures to the skin last.
TColor C(uint32_t Rgb) { return TColor(RGB((Rgb >> 16) & 0xFF, (Rgb >> 8) & 0xFF, Rgb & 0xFF)); }

TBitmap* NewPicture(int W, int H, uint32_t Rgb)
{
    auto* b = new TBitmap;
    b->SetPixelFormat(pf24bit);
    b->SetSize(W, H);
    b->Canvas()->Brush()->SetStyle(bsSolid);
    b->Canvas()->Brush()->SetColor(C(Rgb));
    b->Canvas()->FillRect(Rect(0, 0, W, H));
    return b;
}

// A rectangle of the picture in one colour; returns it.
TRect Fill(TBitmap* B, const TRect& R, uint32_t Rgb)
{
    B->Canvas()->Brush()->SetStyle(bsSolid);
    B->Canvas()->Brush()->SetColor(C(Rgb));
    B->Canvas()->FillRect(R);
    return R;
}

using probeskin::Replace;

// A 40 x 40 nine-part frame at (X, Y) with a 3-pixel border; sets the entry's geometry.
template <class E>
void FrameEntry(E* e, TBitmap* P, int X, int Y, uint32_t FrameRgb, uint32_t ClientRgb)
{
    // The whole square is painted first and the client area over it; the other way round the frame
    // colour would cover the client.
    e->SkinRect = Fill(P, Bounds(X, Y, 40, 40), FrameRgb);
    Fill(P, Bounds(X + FrameWidth, Y + FrameWidth, 40 - 2 * FrameWidth, 40 - 2 * FrameWidth), ClientRgb);
    // These are relative to the frame's own corner, not to the picture, so X and Y are left out.
    // With a 3-pixel border the client is 3..37 both ways, wherever the frame lies.
    e->ClRect = Rect(FrameWidth, FrameWidth, 40 - FrameWidth, 40 - FrameWidth);
    e->LTPoint = TPoint{FrameWidth, FrameWidth};
    e->RTPoint = TPoint{40 - FrameWidth, FrameWidth};
    e->LBPoint = TPoint{FrameWidth, 40 - FrameWidth};
    e->RBPoint = TPoint{40 - FrameWidth, 40 - FrameWidth};
}

// A button entry over three solid 20 x 18 faces side by side at (X, Y).
void ButtonEntry(TbsSkinData* SD, TBitmap* P, int Picture, const std::string& Name, int X, int Y, uint32_t Face,
                 uint32_t Hot, uint32_t Down)
{
    auto* e = Replace<TbsDataSkinButtonControl>(SD, Name);
    e->PictureIndex = Picture;
    e->SkinRect = Fill(P, Bounds(X, Y, 20, 18), Face);
    e->ActiveSkinRect = Fill(P, Bounds(X + 20, Y, 20, 18), Hot);
    e->DownSkinRect = Fill(P, Bounds(X + 40, Y, 20, 18), Down);
    // One set of corner points serves the three faces, counted from a face's corner: 20 - 3 = 17
    // across and 18 - 3 = 15 down.
    e->LTPoint = TPoint{3, 3};
    e->RTPoint = TPoint{17, 3};
    e->LBPoint = TPoint{3, 15};
    e->RBPoint = TPoint{17, 15};
    e->ClRect = Rect(3, 3, 17, 15);
    e->FontColor = C(0xFFFFFF);
    e->ActiveFontColor = C(0x000000);
    e->DownFontColor = C(0xFFFF00);
    e->DisabledFontColor = C(0x808080);
}

}   // namespace

// An unknown variant returns false before any message is sent or entry replaced, so the skin stays
// as it was. An empty name gives the full set.
bool ApplyRibbonProbe(TbsSkinData* SD, const std::string& Variant)
{
    if (!Variant.empty() && Variant != "plain" && Variant != "same" && Variant != "nomdihot")
        return false;
    SD->SendSkinDataMessage(SKINMSG_BEFORE_CHANGE);
    TBitmap* p = NewPicture(240, 200, 0x000000);
    // The index p will get once it is added below; the two backgrounds follow as pic + 1 and pic +
    // 2. With 5 pictures present, the three become 5, 6 and 7.
    const int pic = SD->FActivePictures->Count();

    auto* tab = Replace<TbsDataSkinTabControl>(SD, "officetab");
    tab->PictureIndex = pic;
    FrameEntry(tab, p, 0, 0, Frame, Client);
    // Not filled, so the normal tab keeps the black the picture was created with.
    tab->TabRect = Bounds(40, 0, 30, TabHeight);
    tab->ActiveTabRect = Fill(p, Bounds(70, 0, 30, TabHeight), TabActive);
    tab->FocusTabRect = Fill(p, Bounds(100, 0, 30, TabHeight), TabFocus);
    tab->MouseInTabRect = Fill(p, Bounds(130, 0, 30, TabHeight), TabHot);
    tab->TabsBGRect = Fill(p, Bounds(160, 0, 10, 10), TabsBand);
    tab->DividerRect = Fill(p, Bounds(170, 0, 2, TabHeight), Divider);
    probeskin::TabText(tab, TabFont, TabActiveFont, TabFocusFont, TabHotFont);
    const uint32_t mdi[3][3] = {{MDIClose, MDICloseHot, MDICloseDown},
                                {MDIRestore, MDIRestoreHot, MDIRestoreDown},
                                {MDIMin, MDIMinHot, MDIMinDown}};
    TRect faces[3][3];
    for (int k = 0; k < 3; ++k)
        for (int s = 0; s < 3; ++s)
            faces[k][s] = Fill(p, Bounds(40 + (k * 3 + s) * 16, 40, 16, 16), mdi[k][s]);
    // The hot and down faces are painted in every variant; "nomdihot" only leaves their rectangles
    // unset in the entry.
    const bool hot = Variant != "nomdihot";
    tab->MDICloseRect = faces[0][0];
    tab->MDIRestoreRect = faces[1][0];
    tab->MDIMinRect = faces[2][0];
    if (hot) {
        tab->MDICloseActiveRect = faces[0][1], tab->MDICloseDownRect = faces[0][2];
        tab->MDIRestoreActiveRect = faces[1][1], tab->MDIRestoreDownRect = faces[1][2];
        tab->MDIMinActiveRect = faces[2][1], tab->MDIMinDownRect = faces[2][2];
    }

    // Each call takes a strip 60 pixels wide (three faces of 20), hence the steps of 60 in X.
    ButtonEntry(SD, p, pic, "officeribbonbutton", 0, 60, Frame, ItemHot, ItemDown);
    ButtonEntry(SD, p, pic, "resizetoolbutton", 60, 60, ToolFace, ToolHot, ToolDown);
    ButtonEntry(SD, p, pic, "officemenubutton", 120, 60, AppButtonFace, AppButtonHot, AppButtonDown);

    auto* am = Replace<TbsDataSkinAppMenu>(SD, "appmenu");
    am->PictureIndex = pic;
    FrameEntry(am, p, 0, 100, MenuFrame, MenuClient);
    am->BGPictureIndex = pic + 1;
    am->BGPagePictureIndex = pic + 2;
    am->ItemRect = Fill(p, Bounds(40, 100, 40, ItemHeight), MenuItem);
    // "same" gives page items the very rectangle of the main items.
    am->PageItemRect = Variant == "same" ? am->ItemRect : Fill(p, Bounds(80, 100, 40, PageItemHeight), MenuPageItem);
    am->PageItemActiveRect = Fill(p, Bounds(120, 100, 40, PageItemActiveHeight), MenuPageItemActive);
    am->ItemOffset1 = am->ItemOffset2 = 3;
    am->PageItemOffset1 = am->PageItemOffset2 = 3;
    am->TopLineRect = Fill(p, Bounds(0, 150, 40, 4), TopLine);
    am->TopLineOffset1 = am->TopLineOffset2 = 2;
    Fill(p, Bounds(40, 150, 10, 10), 0xFF00FF);
    am->GripperRect = Bounds(40, 150, 10, 10);
    // Painted 2 pixels in from the left and top of the magenta square, leaving an L-shaped edge in
    // the transparent colour.
    Fill(p, Bounds(42, 152, 8, 8), Gripper);
    am->GripperTransparentColor = C(0xFF00FF);
    if (Variant != "plain") {
        am->BackButtonRect = Fill(p, Bounds(160, 100, BackWidth, BackHeight), BackButton);
        // Starts 30 pixels after the normal face, so a BackWidth above 30 would paint over that
        // one.
        am->BackButtonActiveRect = Fill(p, Bounds(190, 100, BackWidth, BackHeight), BackButtonHot);
        am->CaptionRect = Fill(p, Bounds(60, 150, 60, 18), Caption);
        am->CaptionLeftOffset = CaptionLeftOffset;
        am->CaptionTopOffset = CaptionTopOffset;
    }
    am->PageOffset = 10;
    am->FontName = "Tahoma";
    am->FontHeight = 13;
    am->FontPageHeight = 13;
    am->FontColor = C(MenuFont);
    am->ActiveFontColor = C(MenuActiveFont);
    am->DisabledFontColor = C(MenuDisabledFont);
    am->FontPageColor = C(MenuPageFont);
    am->ActiveFontPageColor = C(MenuActivePageFont);

    // The order must match pic, pic + 1 and pic + 2 above, and the names below follow it too.
    SD->FActivePictures->Add(p);
    SD->FActivePictures->Add(NewPicture(64, 64, MenuColumn));
    SD->FActivePictures->Add(NewPicture(64, 64, MenuPageArea));
    for (const char* n : {"ribbonprobe.bmp", "ribbonprobe_column.bmp", "ribbonprobe_page.bmp"})
        SD->FActivePicturesNames->Add(n);
    // Sent only now, because until the pictures are added the entries hold indexes past the end of
    // the list.
    SD->SendSkinDataMessage(SKINMSG_CHANGE);
    SD->SendSkinDataMessage(SKINMSG_AFTER_CHANGE);
    return true;
}

}   // namespace ribbonprobe
