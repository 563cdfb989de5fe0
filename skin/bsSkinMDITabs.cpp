// The MDI tab bar: layout, the unskinned and skinned faces, the tabs' looks (tab, resized tab, button),
// close and add buttons, child icons, tab dragging with its drop marker, the list buttons and the right
// click's system menu.
#include "bsReference.h"
#include "bsSkinMDITabs.h"

#include <algorithm>
#include <memory>

#include "Icon.h"
#include "bsSkinForm.h"

namespace {

// TColor keeps its bytes as blue, green, red, so the hex reads in the reverse order of the RGB
// note: 0xF3 = 243 is the blue part.
constexpr TColor HotTabColor = TColor(0xF3D4C1);      // RGB(193, 212, 243)
constexpr TColor ActiveTabColor = TColor(0xE4BCA2);   // RGB(162, 188, 228)

// A face of W x H from Part of a button entry (nine parts moved to the new size).
void ComposeButtonFace(TBitmap* B, TbsDataSkinButtonControl* E, TbsSkinData* SD, const TRect& Part, int W, int H)
{
    TbsSkinFace f;
    f.ReadFace(E, SD);
    // The rectangle of the wanted state replaces the one read from the entry before the face is
    // adjusted, so the nine parts are worked out for that state's look.
    f.SkinRect = Part;
    // An undrawable entry or a size of zero or less leaves B as the caller passed it.
    if (!f.FaceDrawable() || W <= 0 || H <= 0)
        return;
    // AdjustFace gets copies, while the bitmap and the composing keep using W and H, so the face
    // has exactly the size asked for.
    int w = W, h = H;
    f.AdjustFace(w, h, false);
    B->SetSize(W, H);
    f.ComposeFace(B, f.Picture, Part, W, H, false);
}

// The button entry's look for the state: down (pressed and hot), active (hot) or normal; an empty active
// rectangle falls back to the normal one and an empty down rectangle to the active one.
TRect ButtonLook(TbsDataSkinButtonControl* E, bool Down, bool Hot)
{
    // The active rectangle is resolved first because the down one falls back to the resolved
    // value. With both empty, all three states give SkinRect.
    const TRect active = RectIsEmpty(E->ActiveSkinRect) ? E->SkinRect : E->ActiveSkinRect;
    const TRect down = RectIsEmpty(E->DownSkinRect) ? active : E->DownSkinRect;
    return Down ? down : (Hot ? active : E->SkinRect);
}

}   // namespace

// ---------------------------------------------------------------------------------------------------------
// A tab

TbsMDITab::TbsMDITab(TbsSkinMDITabsBar* ATabsBar, TCustomForm* AChild) : TabsBar(ATabsBar), Child(AChild) {}

// Needs TabData, so Draw reaches it on the skinned paths alone. An active tab takes the active
// colour even with the mouse over it; the hot colour is for inactive tabs.
void TbsMDITab::SetSkinFont(TCanvas* C)
{
    TbsDataSkinTabControl* e = TabsBar->TabData;
    ApplySkinFont(C, TabsBar->FUseSkinFont, e->FontName, e->FontHeight, e->FontStyle, TabsBar->FDefaultFont,
                  TabsBar->FSD);
    TextFontColor = MouseIn && !Active ? e->MouseInFontColor : (Active ? e->ActiveFontColor : e->FontColor);
    C->Font()->SetColor(TextFontColor);
}

// Common last step of the tab looks. B and TextR are in the tab's own coordinates, with 0,0 at its
// top left corner; ObjectRect places the finished bitmap on the bar. The font must already be set
// in B's canvas, because the caption is measured with it.
void TbsMDITab::FinishFace(TBitmap* B, TRect TextR, bool WithClose, TCanvas* Cnvs)
{
    TCanvas* c = B->Canvas();
    // The close button gets what lies right of the text. With w = 150 and a close size of 14 the
    // text ends at 150 - 14 - 5 = 131, and the button starts there.
    if (WithClose)
        DrawCloseButton(c, TRect{TextR.Right, TextR.Top, B->Width(), B->Height()});
    if (TabsBar->FShowChildIcon) {
        // The icon's slot is 20 pixels wide, but DrawChildIcon may widen ir, so the text starts
        // from ir.Right as it stands after the call.
        TRect ir{TextR.Left, TextR.Top, TextR.Left + 20, TextR.Bottom};
        DrawChildIcon(ir, c);
        TextR.Left = ir.Right;
    }
    std::string caption = Child->Caption();
    FitCaption(c, caption, TextR.Width());
    TabsBar->OnTabGetDrawParamsEvent(this, c);
    // Set after the draw event, so whatever brush the handler leaves, the caption is drawn without
    // a filled background over the face.
    c->Brush()->SetStyle(bsClear);
    DrawWideText(c, caption, TextR, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    Cnvs->Draw(ObjectRect.Left, ObjectRect.Top, B);
}

// Remembers the last fitting of this tab, so repaints with the same text, width and font skip the
// measuring. A change in one part of the key fits the caption anew and replaces the single
// remembered result.
void TbsMDITab::FitCaption(TCanvas* C, std::string& Caption, int Width)
{
    TFont* f = C->Font();
    // The key must be built from the full caption before FitWideTextToWidth, which shortens
    // Caption in place; a key made afterwards would not match the next call.
    TFitted key{Caption, f->Name(), Width, f->Height(), f->Style(), f->Charset(), f->Pitch()};
    if (key == FFitKey) {
        Caption = FFitted;
        return;
    }
    FitWideTextToWidth(C, Caption, Width);
    FFitKey = std::move(key);
    FFitted = Caption;
}

// Chooses the look in a fixed order: button kind, then the tab stretched to the bar's size, then
// the skin-sized or plain tab drawn here. Without both the entry and its picture the plain tab is
// used, whatever the kind.
void TbsMDITab::Draw(TCanvas* Cnvs)
{
    const int w = ObjectRect.Width(), h = ObjectRect.Height();
    if (w <= 0 || h <= 0)
        return;
    TbsSkinMDITabsBar* bar = TabsBar;
    const bool skinned = bar->TabData != nullptr && bar->Picture != nullptr;
    if (skinned && bar->FTabKind == bstkButton) {
        ButtonDraw(Cnvs);
        return;
    }
    if (skinned && !bar->FUseSkinSize) {
        ResizeDraw(Cnvs);
        return;
    }
    TBitmap b;
    b.SetSize(w, h);
    TCanvas* c = b.Canvas();
    const bool close = bar->FShowCloseButtons;
    TRect textR;
    if (!skinned) {
        c->Brush()->SetColor(MouseIn && !Active ? HotTabColor : (Active ? ActiveTabColor : clBtnFace));
        c->FillRect(TRect{0, 0, w, h});
        ApplySkinFont(c, false, "", 0, TFontStyles(), bar->FDefaultFont, bar->FSD);
        TextFontColor = bar->FDefaultFont->Color();
        textR = close ? TRect{2, 0, w - bar->FCloseSize - 5, h} : TRect{2, 0, w - 2, h};
    } else {
        TbsDataSkinTabControl* e = bar->TabData;
        // The active look wins over the hot one, as in the plain colours above.
        const TRect look = bar->TabLook(MouseIn, Active);
        auto compose = [&](TBitmap* F) {
            ComposeHorzSkinImage(e->TabLeftOffset, e->TabRightOffset, F, bar->Picture, look, w, h, e->TabStretchEffect);
        };
        // A shared face exists only while DrawTabs runs. When RefreshTab draws a single tab the
        // result is null and the face is composed straight into b.
        if (TBitmap* shared = bar->SharedFace(look, w, h, compose)) {
            // The composed face has the look's height, as composing into b gives it.
            const TRect all{0, 0, shared->Width(), shared->Height()};
            b.SetSize(all.Right, all.Bottom);
            // The shared face is copied, not drawn on, because FinishFace puts this tab's own
            // caption, icon and close button over it.
            c->CopyRect(all, shared->Canvas(), all);
        } else
            compose(&b);
        SetSkinFont(c);
        textR = close ? TRect{2, 1, w - bar->FCloseSize - 5, h} : TRect{e->TabLeftOffset, 1, w - e->TabRightOffset, h};
    }
    FinishFace(&b, textR, close, Cnvs);
}

// Stretches the look to the tab's rectangle instead of keeping the skin's height, for bars that do
// not follow the skin's size.
void TbsMDITab::ResizeDraw(TCanvas* Cnvs)
{
    TbsSkinMDITabsBar* bar = TabsBar;
    TbsDataSkinTabControl* e = bar->TabData;
    const int w = ObjectRect.Width();
    // An active look taller than the normal one reaches below ObjectRect: with looks of 20 and 22
    // the offset is 2, and a rectangle of 23 is drawn 25 high, over the strip under the tabs.
    const int h = ObjectRect.Height() + (Active ? bar->FActiveTabOffset : 0);
    if (w <= 0 || h <= 0)
        return;
    const TRect look = bar->TabLook(MouseIn, Active);
    TBitmap b;
    b.SetSize(w, h);
    // A quarter of the normal tab's height serves as the upper and lower margin. For a TabRect 24
    // high q is 6, so the inner rectangle starts 6 below the look's top and ends 6 above its
    // bottom.
    const int q = GetRectHeight(e->TabRect) / 4;
    ComposeStretchedSkinImage(&b, bar->Picture, look,
                              TRect{e->TabLeftOffset, q, look.Width() - e->TabRightOffset, look.Height() - q}, true);
    SetSkinFont(b.Canvas());
    const bool close = bar->FShowCloseButtons;
    FinishFace(&b, close ? TRect{2, 1, w - bar->FCloseSize - 5, h} : TRect{2, 1, w - 2, h}, close, Cnvs);
}

// Draws the tab as a button: the active tab takes the button's down look and down colour, and a
// hot tab its active look. The font comes from the tab entry, the colours from the button entry.
void TbsMDITab::ButtonDraw(TCanvas* Cnvs)
{
    TbsSkinMDITabsBar* bar = TabsBar;
    const int w = ObjectRect.Width(), h = ObjectRect.Height();
    TbsDataSkinButtonControl* e = bar->ButtonEntry("resizebutton");
    if (!e) {
        // Without the button entry the plain tab look stands in.
        TBitmap b;
        b.SetSize(w, h);
        b.Canvas()->Brush()->SetColor(Active ? ActiveTabColor : (MouseIn ? HotTabColor : clBtnFace));
        b.Canvas()->FillRect(TRect{0, 0, w, h});
        ApplySkinFont(b.Canvas(), false, "", 0, TFontStyles(), bar->FDefaultFont, bar->FSD);
        FinishFace(&b, TRect{2, 0, w - 2, h}, false, Cnvs);
        return;
    }
    TBitmap b;
    b.SetSize(w, h);
    ComposeButtonFace(&b, e, bar->FSD, ButtonLook(e, Active, MouseIn), w, h);
    TCanvas* c = b.Canvas();
    TbsDataSkinTabControl* t = bar->TabData;
    ApplySkinFont(c, bar->FUseSkinFont, t->FontName, t->FontHeight, t->FontStyle, bar->FDefaultFont, bar->FSD);
    TextFontColor = Active ? e->DownFontColor : (MouseIn ? e->ActiveFontColor : e->FontColor);
    c->Font()->SetColor(TextFontColor);
    // The entry's client area moved to the tab's size.
    const TRect cl{e->ClRect.Left, e->ClRect.Top, w - (e->SkinRect.Width() - e->ClRect.Right),
                   h - (e->SkinRect.Height() - e->ClRect.Bottom)};
    // The client area keeps its distance from the right and bottom edges. With a SkinRect 60 wide
    // and ClRect.Right at 55 the margin is 5, so a tab 150 wide has its text end at 145.
    TRect textR = cl;
    const bool close = bar->FShowCloseButtons;
    if (close)
        textR.Right -= bar->FCloseSize + 3;
    // A caption taller than its rectangle is centred in the whole tab.
    const int th = c->TextHeight("Wg");
    // For example, a text rectangle 10 high with a font 16 high in a tab of 24 becomes 4 to 20.
    // Left and right stay, so the close button keeps its room.
    if (th > textR.Height())
        textR = TRect{textR.Left, (h - th) / 2, textR.Right, (h - th) / 2 + th};
    FinishFace(&b, textR, close, Cnvs);
}

// Draws one of three buttons: a bare glyph without a skin, the tab entry's own picture, or a glyph
// on the tool button entry. ButtonRect is set here in the tab's coordinates, and the mouse methods
// test against it, so the clickable area follows the last drawing.
void TbsMDITab::DrawCloseButton(TCanvas* Cnvs, const TRect& R)
{
    TbsSkinMDITabsBar* bar = TabsBar;
    const bool skinned = bar->TabData != nullptr && bar->Picture != nullptr;
    if (!skinned) {
        // A square of 14 centred in R's height: for R from 0 to 24 it runs from 5 to 19, and the
        // glyph starts 2 pixels inside.
        ButtonRect = TRect{R.Left, R.Top + R.Height() / 2 - 7, R.Left + 14, R.Top + R.Height() / 2 + 7};
        DrawCloseGlyph(Cnvs, ButtonRect.Left + 2, ButtonRect.Top + 2, ButtonMouseIn ? clWhite : clBlack);
        return;
    }
    if (!RectIsEmpty(bar->CloseButtonRect)) {
        // The down picture needs the mouse to be over the button as well, so dragging off a
        // pressed button shows it released.
        const TRect src = ButtonMouseDown && ButtonMouseIn ? bar->CloseButtonDownRect
                          : ButtonMouseIn                  ? bar->CloseButtonActiveRect
                                                           : bar->CloseButtonRect;
        const int y = R.Top + R.Height() / 2 - src.Height() / 2;
        ButtonRect = TRect{R.Left, y, R.Left + src.Width(), y + src.Height()};
        // Sizes the bitmap itself, because it is used both for a fresh shared face and for the
        // local one below. Transparency is set on the bitmap, so it is in force when the finished
        // picture is drawn on the tab.
        auto make = [&](TBitmap* G) {
            G->SetSize(src.Width(), src.Height());
            CopyPicturePart(G->Canvas(), TRect{0, 0, src.Width(), src.Height()}, bar->Picture, src);
            if (bar->TabData->ButtonTransparent) {
                G->SetTransparent(true);
                G->SetTransparentColor(bar->TabData->ButtonTransparentColor);
            }
        };
        // The zero size leaves sizing to make, and it also keeps button pictures apart from tab
        // faces in the shared list, since those are stored with a positive width and height.
        if (TBitmap* shared = bar->SharedFace(src, 0, 0, make)) {
            Cnvs->Draw(ButtonRect.Left, ButtonRect.Top, shared);
            return;
        }
        TBitmap g;
        make(&g);
        Cnvs->Draw(ButtonRect.Left, ButtonRect.Top, &g);
        return;
    }
    TbsDataSkinButtonControl* e = bar->ButtonEntry("resizetoolbutton");
    if (!e)
        return;
    // Reached with an empty CloseButtonRect, for which GetCloseSize gives 14. The glyph then
    // starts at 14 / 2 - 5 = 2, the same inset as in the unskinned button.
    const int s = bar->FCloseSize;
    TBitmap g;
    g.SetSize(s, s);
    ComposeButtonFace(&g, e, bar->FSD, ButtonLook(e, ButtonMouseDown && ButtonMouseIn, ButtonMouseIn), s, s);
    const TColor color = ButtonMouseDown && ButtonMouseIn ? e->DownFontColor : (ButtonMouseIn ? e->ActiveFontColor : e->FontColor);
    DrawCloseGlyph(g.Canvas(), s / 2 - 5, s / 2 - 5, color);
    const int y = R.Top + R.Height() / 2 - s / 2;
    ButtonRect = TRect{R.Left, y, R.Left + s, y + s};
    Cnvs->Draw(ButtonRect.Left, ButtonRect.Top, &g);
}

// Looks for an icon in the child, then in the application, then in the system. R is the slot in
// the tab's bitmap and may come back wider.
void TbsMDITab::DrawChildIcon(TRect& R, TCanvas* Cnvs)
{
    HICON source = 0;
    bool own = false;
    if (Child->Icon() && !Child->Icon()->Empty())
        source = Child->Icon()->Handle();
    else if (Application && Application->Icon() && !Application->Icon()->Empty())
        source = Application->Icon()->Handle();
    else {
        source = LoadIcon(0, IDI_APPLICATION);
        own = true;
    }
    // GetSystemMetrics returns 0 on failure, so 1 is the least size used.
    const int w = std::max(GetSystemMetrics(SM_CXSMICON), 1), h = std::max(GetSystemMetrics(SM_CYSMICON), 1);
    // CopyImage makes a separate icon at the small icon size. The copy belongs to this method and
    // is destroyed after drawing; the child's or application's own handle is left alone.
    if (HICON copy = source ? CopyImage(source, IMAGE_ICON, w, h, 0) : 0) {
        DrawIconEx(Cnvs->Handle(), R.Left + (R.Width() - w) / 2, R.Top + (R.Height() - h) / 2, copy, w, h, 0, 0,
                   DI_NORMAL);
        DestroyIcon(copy);
    }
    if (own && source)
        DestroyIcon(source);
    // A small icon of 24 in the slot of 20 moves R.Right 4 pixels on, so FinishFace starts the
    // caption after the icon and not over it.
    if (w > R.Width())
        R.Right = R.Left + w;
}

// ---------------------------------------------------------------------------------------------------------
// The bar

TbsSkinMDITabsBar::TbsSkinMDITabsBar(TComponent* AOwner) : TbsSkinControl(AOwner)
{
    // The list owns its tabs: deleting an entry also frees the TbsMDITab, so a tab pointer must
    // not be used after that.
    ObjectList = new TObjectList<TbsMDITab>(true);
    FDefaultFont = new TFont;
    FDefaultFont->SetName("Tahoma");
    FDefaultFont->SetHeight(13);
    // Both menus start empty and are filled when they pop up, from the tabs as they are then.
    FListMenu = new TbsSkinPopupMenu(this);
    FListMenu->OnPopup = TNotifyEvent(this, &TbsSkinMDITabsBar::ListMenuPopup);
    FHideListMenu = new TbsSkinPopupMenu(this);
    FHideListMenu->OnPopup = TNotifyEvent(this, &TbsSkinMDITabsBar::HideListMenuPopup);
    FSkinDataName = "tab";
    SetAlign(alTop);
    SetHeight(25);
}

TbsSkinMDITabsBar::~TbsSkinMDITabsBar()
{
    // Must run while ObjectList still exists, since it walks the tabs to end the children's free
    // notifications.
    ClearTabs();
    delete ObjectList;
    // Cleared because the base destructor may still lead to Notification, which tests ObjectList
    // before it looks through the tabs.
    ObjectList = nullptr;
    delete FDefaultFont;
}

bool TbsSkinMDITabsBar::AcceptsEntry(TbsDataSkinControl* Entry) const
{
    // The static_cast in GetSkinData is valid only for an entry that passes this test.
    return dynamic_cast<TbsDataSkinTabControl*>(Entry) != nullptr;
}

// Gives null without skin data, with an empty skin, for an unknown name and for an entry of
// another kind. Callers must be ready for that: the button look and the add button then use plain
// drawing.
TbsDataSkinButtonControl* TbsSkinMDITabsBar::ButtonEntry(const char* Name) const
{
    if (!FSD || FSD->Empty)
        return nullptr;
    const int i = FSD->GetControlIndex(Name);
    return i == -1 ? nullptr : dynamic_cast<TbsDataSkinButtonControl*>(FSD->CtrlList->Items(i));
}

// Needs TabData. An empty active or hot rectangle falls back to TabRect, and active wins when a
// tab is both.
TRect TbsSkinMDITabsBar::TabLook(bool Hot, bool Active) const
{
    const TRect active = RectIsEmpty(TabData->ActiveTabRect) ? TabData->TabRect : TabData->ActiveTabRect;
    const TRect hot = RectIsEmpty(TabData->MouseInTabRect) ? TabData->TabRect : TabData->MouseInTabRect;
    return Active ? active : (Hot ? hot : TabData->TabRect);
}

// Reads the tab entry and the values derived from it. The fields are reset before the early
// return, so losing the skin leaves no rectangles or offsets of the old one behind.
void TbsSkinMDITabsBar::GetSkinData()
{
    TbsSkinControl::GetSkinData();
    TabData = FIndex == -1 ? nullptr : static_cast<TbsDataSkinTabControl*>(FSD->CtrlList->Items(FIndex));
    Picture = TabData ? FSD->ActivePicture(TabData->PictureIndex) : nullptr;
    FBottomOffset = 0;
    FActiveTabOffset = 0;
    CloseButtonRect = CloseButtonActiveRect = CloseButtonDownRect = TRect{0, 0, 0, 0};
    if (!TabData)
        return;
    CloseButtonRect = TabData->CloseButtonRect;
    // The fallbacks form a chain: hot takes the normal picture and down takes the resolved hot
    // one, so an entry with only CloseButtonRect shows that picture in every state.
    CloseButtonActiveRect =
        RectIsEmpty(TabData->CloseButtonActiveRect) ? CloseButtonRect : TabData->CloseButtonActiveRect;
    CloseButtonDownRect =
        RectIsEmpty(TabData->CloseButtonDownRect) ? CloseButtonActiveRect : TabData->CloseButtonDownRect;
    // The top of the client rectangle is used as the height of the strip drawn under the tabs; a
    // negative value counts as no strip.
    FBottomOffset = std::max(TabData->ClRect.Top, 0);
    // Example: an active look 22 high over a normal one of 20 gives 2. Without an active rectangle
    // both are the same and the offset is 0.
    FActiveTabOffset = GetRectHeight(TabLook(false, true)) - GetRectHeight(TabData->TabRect);
}

int TbsSkinMDITabsBar::GetCloseSize() const
{
    if (!TabData || RectIsEmpty(TabData->CloseButtonRect))
        return 14;
    return TabData->CloseButtonRect.Width();
}

// GetSkinData comes first because the close size and the height are taken from the new entry.
void TbsSkinMDITabsBar::ChangeSkinData()
{
    GetSkinData();
    FCloseSize = GetCloseSize();
    // A TabRect 22 high with a strip of 4 makes the bar 26 high for tabs and 22 for buttons, which
    // have no strip.
    if (TabData && FUseSkinSize)
        SetHeight(GetRectHeight(TabData->TabRect) + (FTabKind == bstkTab ? FBottomOffset : 0));
    else if (FDefaultHeight > 0)
        SetHeight(FDefaultHeight);
    for (TbsSkinMenuSpeedButton* b : {FListButton, FHideListButton})
        if (b)
            b->SetSkinData(FSD);
    Realign();
    Repaint();
}

void TbsSkinMDITabsBar::AdjustClientRect(TRect& Rect)
{
    TbsSkinControl::AdjustClientRect(Rect);
    // Keeps the strip out of the client area, so the aligned list buttons end above it as the tabs
    // do.
    if (TabData && FTabKind == bstkTab)
        Rect.Bottom -= FBottomOffset;
}

void TbsSkinMDITabsBar::SetbsSkinForm(TbsSkinForm* Value) { SetReference(this, BSF, Value); }

void TbsSkinMDITabsBar::SetShowAddButton(bool Value)
{
    if (FShowAddButton == Value)
        return;
    FShowAddButton = Value;
    Invalidate();
}

void TbsSkinMDITabsBar::SetShowChildIcon(bool Value)
{
    if (FShowChildIcon == Value)
        return;
    FShowChildIcon = Value;
    Invalidate();
}

void TbsSkinMDITabsBar::SetShowCloseButtons(bool Value)
{
    FShowCloseButtons = Value;
    Invalidate();
}

void TbsSkinMDITabsBar::SetMinTabWidth(int Value)
{
    // Zero turns the minimum off: CalcTabRects then narrows the tabs as far as needed and hides
    // none.
    FMinTabWidth = std::max(Value, 0);
    Invalidate();
}

void TbsSkinMDITabsBar::SetDefaultTabWidth(int Value)
{
    FDefaultTabWidth = std::max(Value, 1);
    Invalidate();
}

void TbsSkinMDITabsBar::SetTabKind(TbsSkinMDITabKind Value)
{
    FTabKind = Value;
    // The height depends on the kind, so the skin data is applied again. Without a skin entry both
    // kinds are laid out and drawn alike, and nothing needs to change.
    if (FIndex != -1)
        ChangeSkinData();
}

void TbsSkinMDITabsBar::SetUseSkinSize(bool Value)
{
    FUseSkinSize = Value;
    Invalidate();
}

void TbsSkinMDITabsBar::SetUseSkinFont(bool Value)
{
    FUseSkinFont = Value;
    Invalidate();
}

void TbsSkinMDITabsBar::SetDefaultHeight(int Value)
{
    FDefaultHeight = Value;
    // Takes effect at once only without a skin entry; otherwise ChangeSkinData decides between
    // this height and the skin's.
    if (FIndex == -1 && Value > 0)
        SetHeight(Value);
}

// ---- tabs ----

void TbsSkinMDITabsBar::AddTab(TCustomForm* Child)
{
    if (!Child)
        return;
    ObjectList->Add(new TbsMDITab(this, Child));
    // Lets Notification remove the tab when the child is freed. The same child may be added twice;
    // DeleteTab allows for that.
    Child->FreeNotification(this);
    if (!FListButton)
        CreateListButton();
    Invalidate();
}

// Removes the first tab of Child and brings the indexes into line with the shorter list.
void TbsSkinMDITabsBar::DeleteTab(TCustomForm* Child)
{
    if (ActiveTabIndex >= 0 && ActiveTabIndex < TabCount() && Tabs(ActiveTabIndex)->Child == Child) {
        // The leave event is sent while the tab still exists, because its handler receives the tab
        // itself.
        OnTabMouseLeave(Tabs(ActiveTabIndex));
        ActiveTabIndex = OldTabIndex = -1;
    }
    for (int i = 0; i < TabCount(); ++i)
        if (Tabs(i)->Child == Child) {
            ObjectList->Delete(i);
            // Removing a tab shifts the indexes after it, so a press or drag in progress is
            // dropped, even one on another tab.
            if (DragIndex == i || FDown) {
                DragIndex = -1;
                FDown = IsDrag = false;
                TabDX = 0;
            }
            break;
        }
    if (ActiveTabIndex >= TabCount())
        ActiveTabIndex = OldTabIndex = -1;
    // The free notification is shared by all tabs of one child, so it is ended only when the last
    // of them is gone. It is also left alone while the bar or the child is being destroyed.
    bool still = false;
    for (int i = 0; i < TabCount(); ++i)
        still = still || Tabs(i)->Child == Child;
    if (!still && !(ComponentState() & csDestroying) && !(Child->ComponentState() & csDestroying))
        Child->RemoveFreeNotification(this);
    if (TabCount() == 0)
        RemoveListButton();
    Invalidate();
}

void TbsSkinMDITabsBar::ClearTabs()
{
    while (TabCount() > 0) {
        // The child is read first because deleting the entry frees the tab that holds the pointer.
        TCustomForm* child = Tabs(TabCount() - 1)->Child;
        ObjectList->Delete(TabCount() - 1);
        if (child)
            child->RemoveFreeNotification(this);
    }
    ActiveTabIndex = OldTabIndex = DragIndex = -1;
}

// Draws directly on the window with the rectangles of the last layout. A tab hidden by the layout
// has an empty rectangle, and its Draw returns at once.
void TbsSkinMDITabsBar::RefreshTab(TCustomForm* Child)
{
    if (!HandleAllocated())
        return;
    for (int i = 0; i < TabCount(); ++i)
        if (Tabs(i)->Child == Child)
            Tabs(i)->Draw(Canvas());
}

void TbsSkinMDITabsBar::CheckActiveTab()
{
    TCustomForm* main = Application ? static_cast<TCustomForm*>(Application->MainForm()) : nullptr;
    // Without an MDI main form or an active child the tabs keep their earlier Active state, and
    // the bar is only repainted.
    if (main && main->FormStyle() == fsMDIForm && main->ActiveMDIChild())
        for (int i = 0; i < TabCount(); ++i)
            Tabs(i)->Active = Tabs(i)->Child == main->ActiveMDIChild();
    Invalidate();
}

// Both edges count as inside, so neighbours share a column and the lower index wins: with tabs at
// 15 to 165 and 165 to 315, X = 165 gives the first. Hidden tabs must be skipped, as their zero
// rectangle would match the point 0,0.
int TbsSkinMDITabsBar::GetTabIndex(int X, int Y) const
{
    for (int i = 0; i < TabCount(); ++i) {
        const TbsMDITab* t = Tabs(i);
        const TRect& r = t->ObjectRect;
        if (t->Visible && X >= r.Left && X <= r.Right && Y >= r.Top && Y <= r.Bottom)
            return i;
    }
    return -1;
}

TbsMDITab* TbsSkinMDITabsBar::GetTab(int X, int Y) const
{
    const int i = GetTabIndex(X, Y);
    return i == -1 ? nullptr : Tabs(i);
}

// ---- layout ----

void TbsSkinMDITabsBar::CalcTabRects()
{
    // Runs at the start of DrawTabs. The mouse methods use the rectangles left by the last run, so
    // a changed list reaches them with the next painting.
    const int h = Height();
    if (TabCount() == 0) {
        FAddButtonRect = TRect{2, h / 2 - 8, 16, h / 2 + 6};
        return;
    }
    FInVisibleCount = 0;
    // The 19 pixels hold the add button: a gap of 2, the button's 14 and 3 to spare.
    const int avail = Width() - (FShowAddButton ? 19 : 0);
    const int th = (FTabKind == bstkButton || !TabData) ? h : h - FBottomOffset;
    const int n = TabCount();
    // The first 15 pixels are the left list button's width. With a bar of 400, an add button, 4
    // tabs and a default width of 150, avail is 381 and w is (381 - 15) / 4 = 91.
    const int w = std::min((avail - 15) / n, FDefaultTabWidth);
    int x = 15;
    int lastRight = -1;
    if (w < FMinTabWidth && FMinTabWidth != 0) {
        // Room for the right list button is taken off too. Continuing the example with a minimum
        // of 100, (381 - 30) / 100 = 3 tabs stay and the fourth is hidden. The lower bound of 0
        // covers a bar too narrow for one tab.
        const int fit = std::max((avail - 30) / FMinTabWidth, 0);
        for (int i = 0; i < n; ++i) {
            TbsMDITab* t = Tabs(i);
            if (i < fit) {
                t->ObjectRect = TRect{x, 0, x + FMinTabWidth, th};
                t->Visible = true;
                x += FMinTabWidth;
                lastRight = t->ObjectRect.Right;
            } else {
                t->ObjectRect = TRect{0, 0, 0, 0};
                t->Visible = false;
                ++FInVisibleCount;
            }
        }
        DragLimit = avail - 15;
    } else {
        for (int i = 0; i < n; ++i) {
            Tabs(i)->ObjectRect = TRect{x, 0, x + w, th};
            Tabs(i)->Visible = true;
            x += w;
        }
        // Gives the last tab the remainder of the division: four tabs of 91 end at 379, so the
        // fourth is stretched to 381.
        if (w < FDefaultTabWidth)
            Tabs(n - 1)->ObjectRect.Right = avail;
        lastRight = Tabs(n - 1)->ObjectRect.Right;
        DragLimit = avail;
    }
    // With no tab fitting, lastRight is still -1 and the add button goes to the left edge.
    const int left = lastRight >= 0 ? lastRight + 2 : 2;
    FAddButtonRect = TRect{left, h / 2 - 8, left + 14, h / 2 + 6};
    // The dragged tab is moved after the layout, so the other tabs and the add button keep their
    // places. The left limit is applied last and therefore wins for a tab wider than the space.
    if (IsDrag && DragIndex >= 0 && DragIndex < n) {
        TRect& r = Tabs(DragIndex)->ObjectRect;
        OffsetRect(r, TabDX, 0);
        if (r.Right > DragLimit)
            OffsetRect(r, DragLimit - r.Right, 0);
        if (r.Left < 0)
            OffsetRect(r, -r.Left, 0);
    }
}

// Gives the index the dragged tab would take, or -1 for no move. It compares the dragged
// rectangle, already shifted by CalcTabRects, with the middles of the other visible tabs.
int TbsSkinMDITabsBar::GetDropIndex() const
{
    if (TabCount() == 0 || TabDX == 0 || DragIndex < 0 || DragIndex >= TabCount())
        return -1;
    const TRect& d = Tabs(DragIndex)->ObjectRect;
    int result = -1;
    if (TabDX > 0) {
        // Going right, the search runs on and keeps the farthest tab passed. A tab at 15 to 115
        // dragged by 60 has its right edge at 175, past the middle 165 of a neighbour at 115 to
        // 215, so that neighbour is the target.
        for (int i = DragIndex + 1; i < TabCount(); ++i) {
            const TRect& r = Tabs(i)->ObjectRect;
            if (Tabs(i)->Visible && r.Left + r.Width() / 2 < d.Right)
                result = i;
        }
    } else {
        // Going left, the first tab whose middle lies right of the dragged left edge is the
        // farthest one passed, so the search stops there.
        for (int i = 0; i < DragIndex; ++i) {
            const TRect& r = Tabs(i)->ObjectRect;
            if (Tabs(i)->Visible && r.Left + r.Width() / 2 > d.Left)
                return i;
        }
    }
    return result;
}

// ---- faces ----

TBitmap* TbsSkinMDITabsBar::SharedFace(const TRect& Source, int W, int H, const std::function<void(TBitmap*)>& Make)
{
    // Outside DrawTabs there is no list, and callers must compose the face themselves.
    if (!FSharedFaces)
        return nullptr;
    for (TSharedFace& f : *FSharedFaces)
        if (RectsEqual(f.Source, Source) && f.W == W && f.H == H)
            return f.Bitmap.get();
    // The bitmap is held by pointer, so addresses handed out earlier stay valid when the list
    // grows and moves its entries. The list keeps ownership; callers must not free the result or
    // keep it after the paint.
    TSharedFace f{Source, W, H, std::make_unique<TBitmap>()};
    if (W > 0 && H > 0)
        f.Bitmap->SetSize(W, H);
    Make(f.Bitmap.get());
    FSharedFaces->push_back(std::move(f));
    return FSharedFaces->back().Bitmap.get();
}

void TbsSkinMDITabsBar::DrawTabs(TBitmap* B)
{
    // Tabs of one look and size and the close buttons of one look share their pictures during the paint.
    std::vector<TSharedFace> shared;
    FSharedFaces = &shared;
    // Clears the pointer on every way out, exceptions included. Declared after the list, it is
    // destroyed before it, so FSharedFaces never points to a dead list.
    struct TReset {
        std::vector<TSharedFace>*& P;
        ~TReset() { P = nullptr; }
    } reset{FSharedFaces};
    TCanvas* c = B->Canvas();
    // Must come before the drawing, since the add button and the tabs are drawn at the rectangles
    // it sets.
    CalcTabRects();
    DrawAddButton(c);
    // The pressed tab is left out of the loop and drawn last, so while dragged it lies over its
    // neighbours. With tab moving off, DragIndex is -1 and the tab is drawn in its turn.
    const int pressed = FDown ? DragIndex : -1;
    for (int i = 0; i < TabCount(); ++i)
        if (Tabs(i)->Visible && i != pressed)
            Tabs(i)->Draw(c);
    if (pressed >= 0 && pressed < TabCount()) {
        Tabs(pressed)->Draw(c);
        const int drop = IsDrag ? GetDropIndex() : -1;
        if (drop != -1) {
            const TRect& r = Tabs(drop)->ObjectRect;
            // The marker stands where the tab will land: right of the target when moving right,
            // left of it when moving left.
            const int x = TabDX < 1 ? r.Left : r.Right;
            const int mid = B->Height() / 2;
            // Inverting the pixels keeps the marker visible on any face. The mode must be set back
            // below, or later pen drawing on this canvas would invert too.
            c->Pen()->SetMode(pmNot);
            for (int dx = -1; dx <= 1; ++dx) {
                c->MoveTo(x + dx, 0);
                c->LineTo(x + dx, B->Height());
            }
            // Small triangles on both sides of the line, closed by repeating the first point. With
            // x = 200 and mid = 12 the right one has its tip at 202,12 and its base at 205 from 9
            // to 15.
            const TPoint right[] = {{x + 2, mid}, {x + 5, mid - 3}, {x + 5, mid + 3}, {x + 2, mid}};
            const TPoint left[] = {{x - 2, mid}, {x - 5, mid - 3}, {x - 5, mid + 3}, {x - 2, mid}};
            c->Polyline(right, 4);
            c->Polyline(left, 4);
            c->Pen()->SetMode(pmCopy);
        }
    }
}

void TbsSkinMDITabsBar::DrawAddButton(TCanvas* Cnvs)
{
    if (!FShowAddButton || RectIsEmpty(FAddButtonRect))
        return;
    const TRect& r = FAddButtonRect;
    TbsDataSkinButtonControl* e = TabData ? ButtonEntry("resizetoolbutton") : nullptr;
    // Without a skin or without the tool button entry a flat square with the arrow is drawn.
    if (!e) {
        Cnvs->Brush()->SetColor(FAddButtonActive ? HotTabColor : clBtnFace);
        Cnvs->FillRect(r);
        DrawSmallArrow(Cnvs, r, clBtnText, 5);
        return;
    }
    TBitmap b;
    b.SetSize(r.Width(), r.Height());
    // The down look needs the mouse over the button, as with the tabs' close buttons.
    ComposeButtonFace(&b, e, FSD, ButtonLook(e, FAddButtonDown && FAddButtonActive, FAddButtonActive), r.Width(),
                      r.Height());
    DrawSmallArrow(b.Canvas(), TRect{0, 0, r.Width(), r.Height()},
                   FAddButtonActive || FAddButtonDown ? e->DownFontColor : e->FontColor, 5);
    Cnvs->Draw(r.Left, r.Top, &b);
}

void TbsSkinMDITabsBar::CreateControlDefaultImage(TBitmap* B)
{
    B->Canvas()->Brush()->SetColor(clBtnFace);
    B->Canvas()->FillRect(TRect{0, 0, B->Width(), B->Height()});
    DrawTabs(B);
}

void TbsSkinMDITabsBar::CreateControlSkinImage(TBitmap* B)
{
    TCanvas* c = B->Canvas();
    // The background covers the height above the strip for tabs and the full height for buttons.
    const int th = FTabKind == bstkButton ? B->Height() : B->Height() - FBottomOffset;
    if (FSD->MDITabsTransparent)
        PaintParentBackground(this, c);
    else if (Picture && !RectIsEmpty(TabData->TabsBGRect) && !RectIsEmpty(TabData->TabRect)) {
        TBitmap tile;
        tile.SetSize(TabData->TabRect.Width(), std::max(th, 1));
        CopyPicturePart(tile.Canvas(), TRect{0, 0, tile.Width(), tile.Height()}, Picture, TabData->TabsBGRect);
        const int tw = TabData->TabsBGRect.Width();
        // Running up to and including the quotient covers the rest at the right: with B 120 wide
        // and tiles of 50, the three tiles reach 150 and the bitmap cuts off the surplus.
        for (int i = 0; i <= B->Width() / tw; ++i)
            c->StretchDraw(TRect{i * tw, 0, (i + 1) * tw, th}, &tile);
    } else {
        c->Brush()->SetColor(clBtnFace);
        c->FillRect(TRect{0, 0, B->Width(), B->Height()});
    }
    if (Picture && FTabKind == bstkTab && !RectIsEmpty(TabData->SkinRect) && FBottomOffset > 0) {
        const TRect& s = TabData->SkinRect;
        const TRect src{s.Left + TabData->LTPoint.X, s.Top, s.Left + TabData->RTPoint.X, s.Top + FBottomOffset};
        // There must be a middle part between the two corner points to fill the width with. With a
        // SkinRect of 100 and corners at 10 and 90, both ends keep 10 pixels and the 80 between
        // them cover the rest.
        if (src.Width() > 0) {
            TBitmap strip;
            ComposeHorzSkinImage(TabData->LTPoint.X, s.Width() - TabData->RTPoint.X, &strip, Picture,
                                 TRect{s.Left, s.Top, s.Right, s.Top + FBottomOffset}, B->Width(), FBottomOffset,
                                 TabData->TopStretch);
            c->Draw(0, B->Height() - FBottomOffset, &strip);
        }
    }
    // The tabs come after the strip, so a taller active tab can cover part of it.
    DrawTabs(B);
}

void TbsSkinMDITabsBar::Paint()
{
    TbsSkinControl::Paint();
    // The count of hidden tabs comes from the layout made while drawing, so the right list button
    // is created or removed after the base has painted.
    if (FInVisibleCount > 0 && !FHideListButton)
        CreateHideListButton();
    else if (FInVisibleCount == 0 && FHideListButton)
        RemoveHideListButton();
}

// ---- mouse ----

void TbsSkinMDITabsBar::ShowChild(TCustomForm* Child)
{
    // Restoring the window can run code that frees the child, so it is shown only if it is still
    // there.
    TComponentGuard guard(Child);
    if (TbsSkinForm* c = GetSkinFormComponent(Child); c && c->WindowState() == wsMinimized)
        c->SetWindowState(wsNormal);
    if (guard.Alive())
        Child->Show();
}

// Showing the child, the handlers and the menu can free the bar or change its tabs. That is why
// the bar is checked after such calls and the tab is compared with its index before it is used
// again.
void TbsSkinMDITabsBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TComponentGuard self(this);
    TbsSkinControl::MouseDown(Button, Shift, X, Y);
    if (!self.Alive())
        return;
    const int index = GetTabIndex(X, Y);
    TbsMDITab* tab = index == -1 ? nullptr : Tabs(index);
    if (Button == mbLeft && tab) {
        TCustomForm* child = tab->Child;
        TComponentGuard guard(child);
        ShowChild(child);
        if (!self.Alive())
            return;
        FDown = true;
        // An index of -1 keeps MouseMove from starting a drag when moving tabs is switched off.
        DragIndex = FMoveTabs ? index : -1;
        DX = X;
        TabDX = 0;
        // A double click puts a child in its normal state at the top left corner of its parent,
        // without changing its size.
        if (guard.Alive() && (Shift & ssDouble) && FDblClickChildMove)
            if (TbsSkinForm* c = GetSkinFormComponent(child); c && c->WindowState() == wsNormal)
                child->SetBounds(0, 0, child->Width(), child->Height());
        // Compares the pointer with the entry now at the index, without reading through it,
        // because the tab may have been freed.
        if (!self.Alive() || index >= TabCount() || Tabs(index) != tab)
            return;
        OnTabMouseDown(Button, Shift, tab);
        if (!self.Alive() || index >= TabCount() || Tabs(index) != tab)
            return;
        const TRect br = tab->ButtonRect;
        // ButtonRect is in the tab's coordinates, so the point is converted: X = 140 on a tab
        // starting at 15 becomes 125.
        const TPoint p{X - tab->ObjectRect.Left, Y - tab->ObjectRect.Top};
        if (FShowCloseButtons && PtInRect(br, p)) {
            // A press on the close button is not a press on the tab, so it must not start a drag.
            FDown = false;
            tab->ButtonMouseIn = tab->ButtonMouseDown = true;
        } else
            tab->ButtonMouseIn = tab->ButtonMouseDown = false;
        Invalidate();
    } else if (Button == mbRight && tab) {
        TbsSkinForm* childForm = GetSkinFormComponent(tab->Child);
        if (FSupportChildMenus && childForm && BSF) {
            BSF->SkinMenuOpen();
            const TPoint p = ClientToScreen(TPoint{X, Y});
            TbsSkinData* sd = BSF->MenusSkinData() ? BSF->MenusSkinData() : BSF->SkinData();
            // The menu's rectangle has no size; it is just the clicked point in screen
            // coordinates.
            BSF->SkinMenu->Popup(Parent(), sd, 0, TRect{p.X, p.Y, p.X, p.Y}, childForm->GetSystemMenuItems(), false);
            if (!self.Alive())
                return;
        }
        if (index < TabCount() && Tabs(index) == tab)
            OnTabMouseDown(Button, Shift, tab);
    }
    // Relies on FAddButtonActive, which TestActive sets as the mouse moves over the button.
    if (self.Alive() && Button == mbLeft && !tab && FAddButtonActive) {
        FAddButtonDown = true;
        Invalidate();
    }
}

void TbsSkinMDITabsBar::MouseMove(TShiftState Shift, int X, int Y)
{
    TbsSkinControl::MouseMove(Shift, X, Y);
    // A drag starts with the first sideways move and then goes on, even when the mouse returns to
    // its starting column. Meanwhile TestActive is not called, so the hot states stay as they
    // were.
    if (FDown && DragIndex != -1 && (IsDrag || X != DX)) {
        IsDrag = true;
        TabDX = X - DX;
        Invalidate();
        return;
    }
    TestActive(X, Y);
}

void TbsSkinMDITabsBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TComponentGuard self(this);
    TbsSkinControl::MouseUp(Button, Shift, X, Y);
    if (!self.Alive())
        return;
    FDown = false;
    if (IsDrag) {
        // The target depends on TabDX, DragIndex and the shifted rectangle, so it must be found
        // before these are reset.
        const int drop = GetDropIndex();
        // The target is the tab's final index: with tabs A, B, C, moving 0 to 1 gives B, A, C.
        if (drop != -1 && drop != DragIndex)
            ObjectList->Move(DragIndex, drop);
        IsDrag = false;
        DragIndex = -1;
        TabDX = 0;
        Invalidate();
    } else {
        DragIndex = -1;
        if (TbsMDITab* tab = GetTab(X, Y)) {
            OnTabMouseUp(Button, Shift, tab);
            if (!self.Alive())
                return;
        }
    }
    if (FAddButtonDown) {
        FAddButtonDown = false;
        Invalidate();
        const TPoint p{X, Y};
        // The click counts only if the button is released over the add button; the pressed state
        // ends either way.
        if (PtInRect(FAddButtonRect, p)) {
            OnAddButtonClick(this);
            if (!self.Alive())
                return;
        }
    }
    if (!FShowCloseButtons || Button != mbLeft)
        return;
    // Looked up afresh, since the mouse handlers above may have added or removed tabs.
    const int index = GetTabIndex(X, Y);
    if (index == -1)
        return;
    TbsMDITab* tab = Tabs(index);
    const TPoint p{X - tab->ObjectRect.Left, Y - tab->ObjectRect.Top};
    if (PtInRect(tab->ButtonRect, p)) {
        // The child may free the bar, its own tab and other children while it closes.
        tab->ButtonMouseDown = false;
        // After this call the tab may no longer exist, so its pressed state is cleared before, and
        // afterwards nothing but the bar is checked and used.
        tab->Child->Close();
        if (self.Alive())
            Invalidate();
    } else if (tab->ButtonMouseDown || tab->ButtonMouseIn) {
        tab->ButtonMouseDown = tab->ButtonMouseIn = false;
        Invalidate();
    }
}

void TbsSkinMDITabsBar::CMMouseLeave(TMessage& Message)
{
    TbsSkinControl::CMMouseLeave(Message);
    // The point -1,-1 lies outside the tabs and the add button, so the hot states are cleared by
    // the usual path.
    TestActive(-1, -1);
}

// Brings the hot states of the tabs, the close button and the add button in line with the point.
// Changes are collected in one flag, so a mouse move over unchanged ground causes no repaint.
void TbsSkinMDITabsBar::TestActive(int X, int Y)
{
    TComponentGuard self(this);
    const int index = GetTabIndex(X, Y);
    bool repaint = false;
    if (index != ActiveTabIndex) {
        OldTabIndex = ActiveTabIndex;
        ActiveTabIndex = index;
        // The old index may be past the end if tabs were removed since the last move.
        if (OldTabIndex >= 0 && OldTabIndex < TabCount()) {
            TbsMDITab* old = Tabs(OldTabIndex);
            old->MouseIn = false;
            repaint = true;
            OnTabMouseLeave(old);
            if (!self.Alive())
                return;
        }
        if (ActiveTabIndex >= 0 && ActiveTabIndex < TabCount()) {
            Tabs(ActiveTabIndex)->MouseIn = true;
            repaint = true;
            OnTabMouseEnter(Tabs(ActiveTabIndex));
            if (!self.Alive())
                return;
        }
        for (int i = 0; i < TabCount(); ++i)
            if (i != ActiveTabIndex && (Tabs(i)->ButtonMouseIn || Tabs(i)->ButtonMouseDown)) {
                Tabs(i)->ButtonMouseIn = Tabs(i)->ButtonMouseDown = false;
                repaint = true;
            }
    }
    // The range is tested again because the enter and leave handlers may have changed the tabs or
    // ActiveTabIndex.
    if (ActiveTabIndex >= 0 && ActiveTabIndex < TabCount() && FShowCloseButtons) {
        TbsMDITab* t = Tabs(ActiveTabIndex);
        const TPoint p{X - t->ObjectRect.Left, Y - t->ObjectRect.Top};
        const bool in = PtInRect(t->ButtonRect, p);
        if (in != t->ButtonMouseIn) {
            t->ButtonMouseIn = in;
            repaint = true;
        }
    }
    const TPoint p{X, Y};
    const bool addHot = FShowAddButton && PtInRect(FAddButtonRect, p);
    if (addHot != FAddButtonActive) {
        FAddButtonActive = addHot;
        repaint = true;
    }
    if (repaint)
        Invalidate();
}

// ---- list buttons ----

TbsSkinMenuSpeedButton* TbsSkinMDITabsBar::MakeListButton(TAlign Align, int ArrowType, TbsSkinPopupMenu* Menu)
{
    auto* b = new TbsSkinMenuSpeedButton(this);
    // The width matches the 15 pixels that CalcTabRects leaves free at an edge for a list button.
    b->SetWidth(15);
    b->SetAlign(Align);
    b->SetSkinDataName("resizetoolbutton");
    b->FDrawStandardArrow = true;
    b->FArrowType = ArrowType;
    b->SetSkinPopupMenu(Menu);
    b->SetSkinData(FSD);
    b->SetParent(this);
    return b;
}

void TbsSkinMDITabsBar::CreateListButton()
{
    if (!FListButton)
        FListButton = MakeListButton(alLeft, 4, FListMenu);
}

void TbsSkinMDITabsBar::RemoveListButton()
{
    if (!FListButton)
        return;
    TbsSkinMenuSpeedButton* b = FListButton;
    // The field is cleared before the button is freed, so code running during the free does not
    // find a dying button through it.
    FListButton = nullptr;
    b->Free();
}

void TbsSkinMDITabsBar::CreateHideListButton()
{
    if (!FHideListButton)
        FHideListButton = MakeListButton(alRight, 2, FHideListMenu);
}

void TbsSkinMDITabsBar::RemoveHideListButton()
{
    if (!FHideListButton)
        return;
    TbsSkinMenuSpeedButton* b = FHideListButton;
    FHideListButton = nullptr;
    b->Free();
}

void TbsSkinMDITabsBar::FillListMenu(TbsSkinPopupMenu* Menu, bool HiddenOnly)
{
    Menu->Items()->Clear();
    TCustomForm* main = Application ? static_cast<TCustomForm*>(Application->MainForm()) : nullptr;
    TCustomForm* active = main ? main->ActiveMDIChild() : nullptr;
    for (int i = 0; i < TabCount(); ++i) {
        TbsMDITab* t = Tabs(i);
        // Visible is false for the tabs that did not fit in the last layout; these alone go into
        // the right button's menu.
        if (HiddenOnly && t->Visible)
            continue;
        auto* item = new TMenuItem(Menu);
        item->SetName(t->Child->Name() + (HiddenOnly ? "_BSFCHILDITEMBARHIDE" : "_BSFCHILDITEMBAR"));
        item->SetCaption(t->Child->Caption());
        item->SetRadioItem(true);
        item->SetChecked(t->Child == active);
        // The tag carries the tab's index. It matches the list because the menu is refilled at
        // each popup.
        item->SetTag(i);
        item->OnClick = TNotifyEvent(this, &TbsSkinMDITabsBar::ListItemClick);
        Menu->Items()->Add(item);
    }
}

void TbsSkinMDITabsBar::ListMenuPopup(TObject*) { FillListMenu(FListMenu, false); }
void TbsSkinMDITabsBar::HideListMenuPopup(TObject*) { FillListMenu(FHideListMenu, true); }

void TbsSkinMDITabsBar::ListItemClick(TObject* Sender)
{
    auto* item = dynamic_cast<TMenuItem*>(Sender);
    if (!item)
        return;
    const int i = int(item->Tag());
    // Guards against tabs removed between the popup and the click.
    if (i >= 0 && i < TabCount())
        ShowChild(Tabs(i)->Child);
}

// ---- messages ----

void TbsSkinMDITabsBar::Notification(TComponent* AComponent, TOperation Operation)
{
    TbsSkinControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // Pointers to components being freed are only compared and cleared. The loop over the tabs
    // runs backwards because DeleteTab shortens the list, and it goes on after a match to catch a
    // child with several tabs.
    if (static_cast<TComponent*>(BSF) == AComponent)
        BSF = nullptr;
    else if (AComponent == FListButton)
        FListButton = nullptr;
    else if (AComponent == FHideListButton)
        FHideListButton = nullptr;
    else if (ObjectList)
        // A child freed without hiding first: its tabs go with it.
        for (int i = TabCount() - 1; i >= 0; --i)
            if (static_cast<TComponent*>(Tabs(i)->Child) == AComponent)
                DeleteTab(Tabs(i)->Child);
}

void TbsSkinMDITabsBar::Dispatch(TMessage& Message)
{
    // Handling a message can free the bar, so its fields are read only if it is still alive.
    TComponentGuard self(this);
    TbsSkinControl::Dispatch(Message);
    if (!self.Alive())
        return;
    // With a transparent skin the face contains the parent's background. It must be redrawn when
    // that background changes, or when an unaligned bar moves over another part of it.
    const bool transparent = FIndex != -1 && FSD && FSD->MDITabsTransparent;
    if (transparent && (Message.Msg == SKINMSG_PARENT_BG_CHANGED || (Message.Msg == WM_MOVE && Align() == alNone)))
        Invalidate();
}
