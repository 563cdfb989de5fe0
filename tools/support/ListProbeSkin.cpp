// The lists' probe entries and their picture.
#include "ListProbeSkin.h"

#include <algorithm>
#include <memory>
#include <vector>
#include <string>

#include "Graphics.h"

namespace listprobe {

// RGB puts red in the low byte, so 0x204060 becomes 0x604020.
TColor Color(uint32_t rgb) { return TColor(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF)); }

namespace {

// A new entry of the name in place of the skin's, or, for a name to keep, one that is filled in but never
// joins the skin.
template <class T>
T* Replace(TbsSkinData* SD, int PictureIndex, const std::string& Name, const std::set<std::string>& Keep,
           std::vector<std::unique_ptr<TbsDataSkinControl>>& Unused)
{
    // The new entry gets exactly one holder: Unused for a kept name, otherwise the skin's
    // CtrlList.
    auto* e = new T(Name);
    e->PictureIndex = PictureIndex;
    // A kept name still gets an entry to fill, so the caller places the same rectangles whatever
    // Keep holds. The pointer is valid until Unused is destroyed.
    if (Keep.count(Name)) {
        Unused.emplace_back(e);
        return e;
    }
    // Removes every entry of the name, not just the first. The index is looked up again each time
    // because a deletion moves the entries behind it.
    for (int i; (i = SD->GetControlIndex(Name)) != -1;)
        SD->CtrlList->Delete(i);
    SD->CtrlList->Add(e);
    SD->Empty = false;
    return e;
}

// Rectangles handed out row by row from a bitmap the skin owns.
class TBitmapSheet : public TSheet {
public:
    explicit TBitmapSheet(TBitmap* B) : FB(B) {}
    TRect Place(int w, int h, uint32_t rgb) override
    {
        // Starts a new row when the rectangle would pass the right edge. On a 512 wide sheet with
        // 480 used, a 60 wide one goes to x 0, below the tallest rectangle of the old row. The
        // height is not checked, so the bitmap must be tall enough.
        if (FX + w > FB->Width()) {
            FX = 0;
            FY += FRowH;
            FRowH = 0;
        }
        const TRect r = Rect(FX, FY, FX + w, FY + h);
        FX += w;
        FRowH = std::max(FRowH, h);
        Fill(r, rgb);
        return r;
    }
    void Fill(const TRect& r, uint32_t rgb) override
    {
        FB->Canvas()->Brush()->SetStyle(bsSolid);
        FB->Canvas()->Brush()->SetColor(Color(rgb));
        FB->Canvas()->FillRect(r);
    }

private:
    TBitmap* FB;
    int FX = 0, FY = 0, FRowH = 0;
};

}   // namespace

// Face rectangles such as SkinRect are in picture coordinates. The corner points, ClRect,
// ItemTextRect and ButtonRect count from the top left of their own face.
void AddEntries(TbsSkinData* SD, int PictureIndex, TSheet& P, const std::set<std::string>& Keep)
{
    // Holds the entries for kept names until the function returns, then frees them.
    std::vector<std::unique_ptr<TbsDataSkinControl>> unused;
    {
        auto* e = Replace<TbsDataSkinListBox>(SD, PictureIndex, "listbox", Keep, unused);
        e->SkinRect = P.Place(100, 80, ListFace);
        // Leaves 4 pixels of ListFace on each side of the 100 x 80 face, which matches the corner
        // points at 4 and 96 across, 4 and 76 down.
        P.Fill(Rect(e->SkinRect.Left + 4, e->SkinRect.Top + 4, e->SkinRect.Right - 4, e->SkinRect.Bottom - 4), ListClient);
        e->LTPoint = TPoint{4, 4};
        e->RTPoint = TPoint{96, 4};
        e->LBPoint = TPoint{4, 76};
        e->RBPoint = TPoint{96, 76};
        e->ClRect = Rect(4, 4, 96, 76);
        e->SItemRect = P.Place(60, 18, ListItem);
        e->ActiveItemRect = P.Place(60, 18, ListActive);
        e->FocusItemRect = P.Place(60, 18, ListFocus);
        e->ItemLeftOffset = 2;
        e->ItemRightOffset = 2;
        e->ItemTextRect = Rect(4, 0, 56, 18);
        e->FontName = "Tahoma";
        e->FontHeight = 13;
        e->FontColor = Color(ListFont);
        e->ActiveFontColor = Color(ListActiveFont);
        e->FocusFontColor = Color(ListFocusFont);
        // These are names of other entries, and AddEntries does not create them; the skin has to
        // bring its own scroll bars.
        e->VScrollBarName = "vscrollbar";
        e->HScrollBarName = "hscrollbar";
        e->BothScrollBarName = "bothhscrollbar";
    }
    {
        auto* e = Replace<TbsDataSkinComboBox>(SD, PictureIndex, "combobox", Keep, unused);
        e->SkinRect = P.Place(100, 22, ComboFace);
        P.Fill(Rect(e->SkinRect.Left + 3, e->SkinRect.Top + 3, e->SkinRect.Left + 81, e->SkinRect.Top + 19), ComboClient);
        // The normal button is painted into the face itself, at the place ButtonRect names. Its
        // other states are separate 17 x 18 rectangles.
        P.Fill(Rect(e->SkinRect.Left + 81, e->SkinRect.Top + 2, e->SkinRect.Left + 98, e->SkinRect.Top + 20), ComboButton);
        e->LTPoint = TPoint{3, 3};
        e->RTPoint = TPoint{81, 3};
        e->LBPoint = TPoint{3, 19};
        e->RBPoint = TPoint{81, 19};
        e->ClRect = Rect(3, 3, 81, 19);
        e->ActiveSkinRect = P.Place(100, 22, ComboActiveFace);
        e->SItemRect = P.Place(60, 16, ComboItem);
        e->FocusItemRect = P.Place(60, 16, ComboFocusItem);
        e->ActiveItemRect = P.Place(60, 16, ComboActiveItem);
        e->ItemLeftOffset = 1;
        e->ItemRightOffset = 1;
        e->ItemTextRect = Rect(3, 0, 58, 16);
        e->FontName = "Tahoma";
        e->FontHeight = 13;
        e->FontColor = Color(ComboFont);
        e->FocusFontColor = Color(ComboFocusFont);
        e->ActiveFontColor = Color(ComboActiveFont);
        e->ButtonRect = Rect(81, 2, 98, 20);
        e->ActiveButtonRect = P.Place(17, 18, ComboActiveButton);
        e->DownButtonRect = P.Place(17, 18, ComboDownButton);
        e->UnEnabledButtonRect = P.Place(17, 18, ComboDisabledButton);
        // Points to the entry made above, so the two names have to stay the same.
        e->ListBoxName = "listbox";
        e->ShowFocus = false;
    }
    auto edit = [&](const char* name, bool button) {
        auto* e = Replace<TbsDataSkinEditControl>(SD, PictureIndex, name, Keep, unused);
        // The right end of the text area: 61 leaves room for the button at 61 to 78, and 77 leaves
        // a plain 3-pixel border in the 80 wide face.
        const int right = button ? 61 : 77;
        e->SkinRect = P.Place(80, 22, EditFace);
        P.Fill(Rect(e->SkinRect.Left + 3, e->SkinRect.Top + 3, e->SkinRect.Left + right, e->SkinRect.Top + 19), EditClient);
        e->ActiveSkinRect = P.Place(80, 22, EditActiveFace);
        P.Fill(Rect(e->ActiveSkinRect.Left + 3, e->ActiveSkinRect.Top + 3, e->ActiveSkinRect.Left + right,
                    e->ActiveSkinRect.Top + 19),
               EditActiveClient);
        e->LTPoint = TPoint{3, 3};
        e->RTPoint = TPoint{right, 3};
        e->LBPoint = TPoint{3, 19};
        e->RBPoint = TPoint{right, 19};
        e->ClRect = Rect(3, 3, right, 19);
        e->FontName = "Tahoma";
        e->FontHeight = 13;
        e->FontColor = Color(EditFont);
        e->ActiveFontColor = Color(EditActiveFont);
        e->DisabledFontColor = Color(EditDisabledFont);
        if (button) {
            e->ButtonRect = Rect(61, 2, 78, 20);
            P.Fill(Rect(e->SkinRect.Left + 61, e->SkinRect.Top + 2, e->SkinRect.Left + 78, e->SkinRect.Top + 20), EditButton);
            e->ActiveButtonRect = P.Place(17, 18, EditActiveButton);
            e->DownButtonRect = P.Place(17, 18, EditDownButton);
        }
    };
    edit("edit", false);
    edit("buttonedit", true);
    {
        auto* h = Replace<TbsDataSkinLabelControl>(SD, PictureIndex, "menuheader", Keep, unused);
        h->SkinRect = P.Place(40, 20, HeaderFace);
        h->LTPoint = TPoint{4, 0};
        h->RTPoint = TPoint{36, 0};
        h->ClRect = Rect(4, 0, 36, 20);
        h->FontName = "Tahoma";
        h->FontHeight = 13;
        h->FontColor = Color(HeaderFont);
    }
}

void ApplyListProbe(TbsSkinData* SD, const std::set<std::string>& Keep)
{
    // Sent before anything in the skin changes; the two messages at the end follow only when all
    // entries are in place.
    SD->SendSkinDataMessage(SKINMSG_BEFORE_CHANGE);
    auto* b = new TBitmap;
    b->SetPixelFormat(pf24bit);
    // The rectangles of AddEntries fill three rows and end at y 124, so there is room for more.
    b->SetSize(512, 256);
    TBitmapSheet sheet(b);
    // No probe colour is 0x404040, so this grey in a control means that a pixel outside the placed
    // faces was read.
    sheet.Fill(Rect(0, 0, 512, 256), 0x404040);
    // The index has to be known before the entries are made, because each one stores it.
    const int picture = SD->FActivePictures->Add(b);
    AddEntries(SD, picture, sheet, Keep);
    SD->SendSkinDataMessage(SKINMSG_CHANGE);
    SD->SendSkinDataMessage(SKINMSG_AFTER_CHANGE);
}

}   // namespace listprobe
