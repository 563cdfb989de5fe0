// The probe entries and their picture.
#include "ViewProbeSkin.h"

#include <string>

#include "Graphics.h"
#include "ProbeSkin.h"

namespace viewprobe {

namespace {

// Splits 0xRRGGBB into its bytes because RGB puts red in the lowest one: 0xC08000 becomes
// 0x0080C0.
TColor C(uint32_t Rgb) { return TColor(RGB((Rgb >> 16) & 0xFF, (Rgb >> 8) & 0xFF, Rgb & 0xFF)); }

// Draws the probe picture while the entries are filled in: Fill and Framed return the rectangle
// they painted, so an entry's field and its pixels come from the same numbers. There is no
// destructor, since the bitmap must outlive this object in the skin's picture list.
class TProbePicture {
public:
    TProbePicture()
    {
        B = new TBitmap;
        B->SetPixelFormat(pf24bit);
        B->SetSize(200, 200);
        // None of the probe colours is black, so a black pixel copied from the picture comes from
        // an area no face covers.
        Fill(Rect(0, 0, 200, 200), 0x000000);
    }
    // A rectangle of the picture in one colour inside a one-pixel frame of the key colour 0xFF00FF (the
    // automatic transparent colour of an image drawn transparent is its bottom-left pixel); returns it.
    TRect Framed(const TRect& R, uint32_t Rgb)
    {
        // The key colour goes down first and the inside over it, so a 13 x 13 mark keeps 11 x 11
        // pixels of its own colour.
        Fill(R, 0xFF00FF);
        Fill(Rect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1), Rgb);
        return R;
    }
    // A rectangle of the picture in one colour; returns it.
    TRect Fill(const TRect& R, uint32_t Rgb)
    {
        TCanvas* c = B->Canvas();
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(C(Rgb));
        c->FillRect(R);
        return R;
    }
    TBitmap* B;
};

using probeskin::Replace;

// A nine-part button entry over three solid faces side by side at (X, Y), each 20 x 18.
void ButtonEntry(TbsSkinData* SD, TProbePicture& P, int Picture, const std::string& Name, int X, int Y, uint32_t Face,
                 uint32_t Active, uint32_t Down, uint32_t Font, uint32_t ActiveFont, uint32_t DownFont)
{
    auto* e = Replace<TbsDataSkinButtonControl>(SD, Name);
    e->PictureIndex = Picture;
    // The three faces take 60 x 18 pixels of the picture from (X, Y); other areas must stay clear
    // of that block.
    e->SkinRect = P.Fill(Bounds(X, Y, 20, 18), Face);
    e->ActiveSkinRect = P.Fill(Bounds(X + 20, Y, 20, 18), Active);
    e->DownSkinRect = P.Fill(Bounds(X + 40, Y, 20, 18), Down);
    // The corner points and the client rectangle count from the face's own corner, not the
    // picture's: 3 pixels in from each side of 20 x 18 gives 17 and 15.
    e->LTPoint = TPoint{3, 3};
    e->RTPoint = TPoint{17, 3};
    e->LBPoint = TPoint{3, 15};
    e->RBPoint = TPoint{17, 15};
    e->ClRect = Rect(3, 3, 17, 15);
    e->FontColor = C(Font);
    e->ActiveFontColor = C(ActiveFont);
    e->DownFontColor = C(DownFont);
    e->DisabledFontColor = C(0x808080);
}

// Up and Dn are relative to Face. The active and pressed faces lie at fixed places in row 140, so
// both up-down entries share them; this works because all their buttons are 20 x 20 and the second
// call paints the same pixels again.
void UpDownEntry(TbsSkinData* SD, TProbePicture& P, int Picture, const std::string& Name, const TRect& Face,
                 const TRect& Up, const TRect& Dn)
{
    auto* e = Replace<TbsDataSkinUpDownControl>(SD, Name);
    e->PictureIndex = Picture;
    e->SkinRect = P.Fill(Face, UpDownFace);
    e->UpButtonRect = Up;
    e->DownButtonRect = Dn;
    e->ActiveUpButtonRect = P.Fill(Bounds(40, 140, Up.Width(), Up.Height()), UpActive);
    e->DownUpButtonRect = P.Fill(Bounds(60, 140, Up.Width(), Up.Height()), UpDown);
    e->ActiveDownButtonRect = P.Fill(Bounds(80, 140, Dn.Width(), Dn.Height()), DownActive);
    e->DownDownButtonRect = P.Fill(Bounds(100, 140, Dn.Width(), Dn.Height()), DownDown);
}

}   // namespace

void ApplyViewProbe(TbsSkinData* SD)
{
    SD->SendSkinDataMessage(SKINMSG_BEFORE_CHANGE);
    TProbePicture p;
    // Taken before the picture is added, this count is the index the picture will get. Nothing
    // else may be added to the list before the Add below, or every entry would point to a wrong
    // picture.
    const int pic = SD->FActivePictures->Count();

    auto* lv = Replace<TbsDataSkinListView>(SD, "listview");
    lv->FontName = "Tahoma";
    lv->FontHeight = 13;
    lv->FontColor = C(ListViewFont);
    lv->BGColor = C(ListViewBack);

    ButtonEntry(SD, p, pic, "header", 0, 0, HeaderFace, HeaderActive, HeaderDown, HeaderFont, HeaderFont, HeaderDownFont);

    auto* lb = Replace<TbsDataSkinListBox>(SD, "listbox");
    lb->PictureIndex = pic;
    lb->SkinRect = p.Fill(Bounds(40, 20, 20, 16), ItemFace);
    lb->ActiveItemRect = p.Fill(Bounds(0, 20, 20, 16), ItemActive);
    lb->FocusItemRect = p.Fill(Bounds(20, 20, 20, 16), ItemFocus);
    lb->ItemTextRect = Rect(2, 2, 18, 14);
    lb->FontColor = C(ListViewFont);
    lb->ActiveFontColor = C(ItemActiveFont);
    lb->FocusFontColor = C(ItemFocusFont);

    auto* cb = Replace<TbsDataSkinCheckRadioControl>(SD, "checkbox");
    cb->PictureIndex = pic;
    // Spans both marks, 2 x 13 = 26 pixels wide; the tree's expand marks start clear of it at 30.
    cb->SkinRect = Bounds(0, 40, 26, 13);
    cb->CheckImageRect = p.Framed(Bounds(0, 40, 13, 13), CheckOn);
    cb->UnCheckImageRect = p.Framed(Bounds(13, 40, 13, 13), CheckOff);

    auto* tv = Replace<TbsDataSkinTreeView>(SD, "treeview");
    tv->PictureIndex = pic;
    tv->FontName = "Tahoma";
    tv->FontHeight = 13;
    tv->FontColor = C(TreeFont);
    tv->BGColor = C(TreeBack);
    tv->ExpandImageRect = p.Framed(Bounds(30, 40, 13, 13), TreeExpand);
    tv->NoExpandImageRect = p.Framed(Bounds(43, 40, 13, 13), TreeNoExpand);

    auto* sl = Replace<TbsDataSkinSlider>(SD, "slider");
    sl->PictureIndex = pic;
    // The rulers are drawn transparent too: their bottom row (horizontal) or left column (vertical) is
    // the key colour.
    sl->HRulerRect = p.Fill(Bounds(0, 60, 20, 5), SliderRuler);
    // The ruler covers rows 60 to 64, so this overwrites its last row and leaves four in the
    // ruler's colour.
    p.Fill(Bounds(0, 64, 20, 1), 0xFF00FF);
    p.Framed(Bounds(20, 60, 8, 14), SliderThumb);
    p.Framed(Bounds(28, 60, 8, 14), SliderThumbDown);
    // One rectangle holds both states side by side, 2 x 8 = 16 wide: normal on the left, pressed
    // on the right.
    sl->HThumbRect = Bounds(20, 60, 16, 14);
    sl->VRulerRect = p.Fill(Bounds(40, 60, 5, 20), SliderRuler);
    p.Fill(Bounds(40, 60, 1, 20), 0xFF00FF);
    p.Framed(Bounds(50, 60, 14, 8), SliderThumb);
    p.Framed(Bounds(64, 60, 14, 8), SliderThumbDown);
    // Here too the states lie side by side, 2 x 14 = 28 wide.
    sl->VThumbRect = Bounds(50, 60, 28, 8);
    sl->EdgeSize = 2;
    sl->BGColor = C(SliderBack);
    sl->PointsColor = C(SliderPoints);

    auto* tab = Replace<TbsDataSkinTabControl>(SD, "tab");
    tab->PictureIndex = pic;
    // The client colour must go over the frame colour, which leaves a frame 3 pixels wide around
    // 34 x 34.
    p.Fill(Bounds(0, 90, 40, 40), TabFrame);
    p.Fill(Bounds(3, 93, 34, 34), TabClient);
    tab->SkinRect = Bounds(0, 90, 40, 40);
    tab->ClRect = Rect(3, 3, 37, 37);
    tab->LTPoint = TPoint{3, 3};
    tab->RTPoint = TPoint{37, 3};
    tab->LBPoint = TPoint{3, 37};
    tab->RBPoint = TPoint{37, 37};
    tab->TabRect = p.Fill(Bounds(40, 90, 30, TabHeight), TabNormal);
    tab->ActiveTabRect = p.Fill(Bounds(70, 90, 30, ActiveTabHeight), TabActive);
    tab->FocusTabRect = p.Fill(Bounds(100, 90, 30, ActiveTabHeight), TabFocus);
    tab->MouseInTabRect = p.Fill(Bounds(130, 90, 30, TabHeight), TabHot);
    tab->TabsBGRect = p.Fill(Bounds(160, 90, 10, 10), TabStrip);
    probeskin::TabText(tab, TabFont, TabActiveFont, TabFocusFont, TabHotFont);
    tab->UpDown = "hupdown";

    // The horizontal pair has its up button on the right half and its down button on the left; the
    // vertical pair has up on top.
    UpDownEntry(SD, p, pic, "hupdown", Bounds(0, 140, 40, 20), Rect(20, 0, 40, 20), Rect(0, 0, 20, 20));
    p.Fill(Bounds(120, 140, 20, 40), UpDownFace);
    UpDownEntry(SD, p, pic, "vupdown", Bounds(120, 140, 20, 40), Rect(0, 0, 20, 20), Rect(0, 20, 20, 40));

    // This entry and the next fill x 0 to 120 in this row, right up to the vertical up-down face,
    // which starts at 120 and reaches down to 180.
    ButtonEntry(SD, p, pic, "resizetoolbutton", 0, 170, ToolFace, ToolActive, ToolDown, ToolFont, ToolActiveFont,
                ToolDownFont);
    ButtonEntry(SD, p, pic, "resizebutton", 60, 170, ResizeFace, ResizeActive, ResizeDown, ToolFont, ToolActiveFont,
                ToolDownFont);

    // The bitmap and its name get one Add each, which keeps the two lists in step. Both come
    // before the change messages, since controls that react to those look the picture up by its
    // index.
    SD->FActivePictures->Add(p.B);
    SD->FActivePicturesNames->Add("probe.bmp");
    SD->SendSkinDataMessage(SKINMSG_CHANGE);
    SD->SendSkinDataMessage(SKINMSG_AFTER_CHANGE);
}

}   // namespace viewprobe
