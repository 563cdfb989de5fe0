// TbsSkinCustomListBox and its inner list TbsListBox: the layout of the inner list and the skin scroll bars
// that mirror its scroll state, the relays of its events, the skin and the caption buttons; and the drop-down
// window TbsPopupListBox.
#include <algorithm>
#include <climits>

#include "bsReference.h"
#include "Clock.h"
#include "Forms.h"
#include "ScopeExit.h"
#include "SysUtils.h"
#include "TextEngine.h"
#include "bsDropDownList.h"
#include "bsSkinBoxCtrls.h"

namespace {

// The id that setting, killing and receiving the caption buttons' repeat timer must share.
// Dispatch hands a WM_TIMER with another id to the base only.
constexpr uintptr_t CaptionTimerId = 1;

// Saturates instead of wrapping: 200,000,000 rows of 16 pixels make 3,200,000,000, which becomes
// INT_MAX.
int ClampToInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// A bar skinned from an entry that stretches every way keeps whatever size it was made with (100 x 20):
// it gets the entry's thickness, as an entry of fixed thickness gives it.
void FitBarToEntry(TbsSkinScrollBar* Bar)
{
    // Bars without a skin, and those with another resize mode, keep the size they have. The skin
    // must be loaded before the call, since SkinRect is read from the bar.
    if (Bar->SkinIndex() == -1 || Bar->ResizeMode != rmNinePart)
        return;
    if (Bar->Kind() == sbHorizontal)
        Bar->SetHeight(GetRectHeight(Bar->SkinRect));
    else
        Bar->SetWidth(GetRectWidth(Bar->SkinRect));
}

}   // namespace

// ---------------------------------------------------------------------------------------------------------
// Tab stops

int ReadTabStops(TStrings* TabWidths, int* Stops)
{
    // Stops needs room for 10 numbers, since no more than that are read. No list means no stops.
    if (!TabWidths)
        return 0;
    const int n = std::min(TabWidths->Count(), 10);
    for (int i = 0; i < n; ++i) {
        const std::string s = TabWidths->Strings(i);
        int v = 0;
        // Only plain digits count: "40" gives 40, while "", "-5" and "4a" give 0. A bad entry
        // keeps its place as 0, so the stops after it do not move up.
        const bool digits = !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
        // A stop too long for a number is no stop.
        if (digits && !TryStrToInt(s, v))
            v = 0;
        Stops[i] = digits ? v : 0;
    }
    return n;
}

void DrawTabbedItemText(TCanvas* Cnvs, const std::string& Text, const TRect& T, int X, TStrings* TabWidths)
{
    int stops[10] = {};
    const int n = ReadTabStops(TabWidths, stops);
    // Centres the text: a rectangle from 10, 20 high, with text 13 high gives 10 + 10 - 6 = 14. An
    // odd font height, negative ones included, lifts it by one pixel to 13.
    int y = T.Top + GetRectHeight(T) / 2 - Cnvs->TextHeight(Text) / 2;
    if (Cnvs->Font()->Height() % 2 != 0)
        --y;
    HDC dc = Cnvs->Handle();
    // The text is drawn with a direct GDI call on the DC, so font, colour and background mode are
    // set on the DC itself.
    SelectObject(dc, Cnvs->Font()->Handle());
    SetTextColor(dc, ColorToRGB(Cnvs->Font()->Color()));
    SetBkMode(dc, TRANSPARENT);
    // The last argument is the origin of the tab stops: they count from 0 in the DC and not from
    // X, so columns line up whatever indent an item's text has.
    TabbedTextOut(dc, X, y, Text, n, stops, 0);
}

// ---------------------------------------------------------------------------------------------------------
// TbsListBox

TbsListBox::TbsListBox(TComponent* AOwner) : TListBox(AOwner)
{
    SetBorderStyle(bsNone);
    FControlStyle = csCaptureMouse | csOpaque | csDoubleClicks;
    FHorizontalExtentValue = 0;
}

void TbsListBox::CreateParams(TCreateParams& Params)
{
    TListBox::CreateParams(Params);
    Params.Style &= ~WS_BORDER;
    Params.ExStyle &= ~WS_EX_CLIENTEDGE;
    // Replaces the whole class style. CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive, and
    // without the two redraw styles a change of size does not invalidate the whole list.
    Params.WindowClass.style = CS_DBLCLKS;
    Params.Style |= WS_TABSTOP;
}

void TbsListBox::CreateWnd()
{
    TListBox::CreateWnd();
    if (SkinListBox) {
        SkinListBox->ListBoxCreateWnd();
        // The native scroll state exists from now on.
        SkinListBox->UpDateScrollBar();
    }
}

// Every scroll of the list reaches the skin bars here, whether or not the list erases its background for
// the paint that follows.
void TbsListBox::ScrollStateChanged()
{
    if (SkinListBox)
        SkinListBox->FollowListScroll();
}

void TbsListBox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    const int oldWidth = Width();
    TListBox::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (Width() != oldWidth && FHorizontalExtentValue > 0) {
        // The horizontal offset shrinks by what the list gains in width and not below 0: offset 50
        // with a width going from 100 to 120 becomes 30. Width() is read again because the base
        // may settle on a width other than the one asked for.
        FHorizontalExtentValue = std::max(FHorizontalExtentValue + oldWidth - Width(), 0);
        Invalidate();
    }
}

void TbsListBox::WndProc(TMessage& Message)
{
    if (SkinListBox) {
        // True means that the message goes on to the list box; an owner that sets it to false has
        // dealt with the message and ends it here.
        bool handled = true;
        SkinListBox->ListBoxWProc(Message, handled);
        if (!handled)
            return;
    }
    TListBox::WndProc(Message);
}

// An owner-drawn item, painted on the list's canvas bound to the item's DC for the call.
void TbsListBox::HandleDrawItem(TMessage& Message)
{
    const DRAWITEMSTRUCT& dis = *reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam);
    TCanvas* c = Canvas();
    // The canvas drops a DC of its own before it is bound to the item's DC.
    static_cast<TControlCanvas*>(c)->FreeHandle();
    c->Lock();
    // The item's DC belongs to the sender of the message. The scope exit unbinds it and unlocks
    // the canvas even if drawing throws.
    TScopeExit unbind([c] {
        c->SetHandle(0);
        c->Unlock();
    });
    c->SetHandle(dis.hDC);
    // Font and brush are set afresh for each item, so that what one item's drawing changed does
    // not carry over to the next.
    c->Font()->Assign(Font());
    c->Brush()->SetColor(Color());
    TOwnerDrawState state = 0;
    if (dis.itemState & ODS_SELECTED)
        state |= odSelected;
    if (dis.itemState & ODS_FOCUS)
        state |= odFocused;
    DrawListItem(c, int(dis.itemID), state, dis.rcItem);
    Message.Result = 1;
}

// Erasing for a paint draws nothing: the paint covers every pixel (the items and the rest).
void TbsListBox::HandleEraseBackground(TMessage& Message)
{
    if (Width() > 0 && Height() > 0 && Message.WParam) {
        // An erase into any other kind of DC, such as a memory DC, has no paint to count on and
        // gets the background drawn.
        if (GetDCKind(HDC(Message.WParam)) != TDCKind::dkPaint)
            PaintBackgroundToDC(HDC(Message.WParam));
        Message.Result = 1;
    }
    // The erase doubles as a signal that the list's look may have changed, so the bars are brought
    // up to date here too.
    if (SkinListBox)
        SkinListBox->UpDateScrollBar();
}

// An item added, inserted or deleted, or all of them: the skinned list hears before and after.
void TbsListBox::HandleItemsChange(TMessage& Message)
{
    // Before a deletion the item still exists, so ItemsChanging can measure its text.
    if (SkinListBox)
        SkinListBox->ItemsChanging(Message.Msg, Message.WParam);
    TListBox::Dispatch(Message);
    if (!SkinListBox)
        return;
    // The second call carries the message with bit 0x10000 set and the index the item really got,
    // which in a sorted list is not known beforehand. A negative result is a failure and is not
    // reported.
    if ((Message.Msg == LB_ADDSTRING || Message.Msg == LB_INSERTSTRING) && Message.Result >= 0)
        SkinListBox->ItemsChanging(Message.Msg | 0x10000, WPARAM(Message.Result));
    // A hidden list (a closed drop-down) follows when it shows: showing erases it, and the erase updates the
    // bars.
    if (Message.Msg != LB_RESETCONTENT && SkinListBox->Showing())
        SkinListBox->UpDateScrollBar();
}

// The wheel scrolls a line through the skin's vertical bar, else moves the horizontal one.
void TbsListBox::HandleMouseWheel(TMessage& Message)
{
    TListBox::Dispatch(Message);
    if (!SkinListBox)
        return;
    const int delta = GET_WHEEL_DELTA_WPARAM(Message.WParam);
    if (SkinListBox->ScrollBar) {
        // The list scrolls natively, and the skin bar then reads its position back from it.
        SendMessage(Handle(), WM_VSCROLL, delta > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
        SkinListBox->UpDateScrollBar();
    } else if (TbsSkinScrollBar* h = SkinListBox->HScrollBar)
        h->SetPosition(delta > 0 ? h->Position() - h->SmallChange() : h->Position() + h->SmallChange());
    Message.Result = 1;
}

void TbsListBox::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CN_DRAWITEM: HandleDrawItem(Message); return;
    case WM_ERASEBKGND: HandleEraseBackground(Message); return;
    case WM_PAINT: PaintHandler(Message); return;
    case WM_SETREDRAW:
        TListBox::Dispatch(Message);
        // The flag must be off before the update below, because UpDateScrollBar returns at once
        // while drawing is off.
        FRedrawOff = Message.WParam == 0;
        if (Message.WParam && SkinListBox)
            SkinListBox->UpDateScrollBar();
        return;
    // Without the default handling the client area is the whole window, so the native scroll bars
    // take up no room. Their range and position can still be read, and UpDateScrollBar relies on
    // that.
    case WM_NCCALCSIZE: return;
    // Every point counts as client area, so the mouse cannot reach a native scroll bar.
    case WM_NCHITTEST: Message.Result = HTCLIENT; return;
    case SKINMSG_PAINT_NC_TO_DC: Message.Result = SKINMSG_NC_PAINTED; return;
    case SKINMSG_PAINT_BG_TO_DC:
        // An empty list has no items to paint, so its background is the whole picture and the mark
        // is returned as the answer. A list with items goes on to the base.
        if (Message.LParam == SKINMSG_PAINT_TO_DC_MARK && Count() == 0) {
            if (Message.WParam)
                PaintBackgroundToDC(HDC(Message.WParam));
            Message.Result = SKINMSG_PAINT_TO_DC_MARK;
            return;
        }
        break;
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_DELETESTRING:
    case LB_RESETCONTENT: HandleItemsChange(Message); return;
    case WM_MOUSEWHEEL: HandleMouseWheel(Message); return;
    case WM_LBUTTONDBLCLK: {
        // A double click often closes a window, and the handler may free this list before the
        // owner is told.
        TComponentGuard guard(this);
        TListBox::Dispatch(Message);
        if (guard.Alive() && SkinListBox)
            SkinListBox->ListBoxDblClick();
        return;
    }
    case CM_ENTER:
        if (SkinListBox)
            SkinListBox->ListBoxEnter();
        break;
    case CM_EXIT:
        if (SkinListBox)
            SkinListBox->ListBoxExit();
        break;
    default: break;
    }
    TListBox::Dispatch(Message);
}

// The owner's event comes before the list's own handling here, and the same order holds in the
// mouse, key and click methods below.
void TbsListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (SkinListBox)
        SkinListBox->ListBoxMouseDown(Button, Shift, X, Y);
    TListBox::MouseDown(Button, Shift, X, Y);
}

void TbsListBox::MouseMove(TShiftState Shift, int X, int Y)
{
    if (SkinListBox)
        SkinListBox->ListBoxMouseMove(Shift, X, Y);
    TListBox::MouseMove(Shift, X, Y);
}

void TbsListBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (SkinListBox)
        SkinListBox->ListBoxMouseUp(Button, Shift, X, Y);
    TListBox::MouseUp(Button, Shift, X, Y);
}

void TbsListBox::KeyDown(WORD& Key, TShiftState Shift)
{
    if (SkinListBox) {
        SkinListBox->ListBoxKeyDown(Key, Shift);
        // Key is looked at after the owner's handler, which may have changed it. Left and Right
        // move the horizontal bar by one small step, and clearing the key keeps the list from
        // moving its selection as well.
        if (TbsSkinScrollBar* h = SkinListBox->HScrollBar; h && (Key == VK_LEFT || Key == VK_RIGHT)) {
            h->SetPosition(Key == VK_LEFT ? h->Position() - h->SmallChange() : h->Position() + h->SmallChange());
            Key = 0;
        }
    }
    TListBox::KeyDown(Key, Shift);
}

void TbsListBox::KeyUp(WORD& Key, TShiftState Shift)
{
    if (SkinListBox)
        SkinListBox->ListBoxKeyUp(Key, Shift);
    TListBox::KeyUp(Key, Shift);
}

void TbsListBox::KeyPress(char32_t& Key)
{
    if (SkinListBox)
        SkinListBox->ListBoxKeyPress(Key);
    TListBox::KeyPress(Key);
}

void TbsListBox::Click()
{
    if (SkinListBox)
        SkinListBox->ListBoxClick();
    TListBox::Click();
}

// ---------------------------------------------------------------------------------------------------------
// TbsSkinCustomListBox: construction and properties

TbsSkinCustomListBox::TbsSkinCustomListBox(TComponent* AOwner)
    : TbsSkinCustomControl(AOwner), FTabWidths(new TStringList), FGlyph(new TBitmap), FDefaultCaptionFont(new TFont)
{
    FControlStyle = csCaptureMouse | csClickEvents | csOpaque | csDoubleClicks | csReplicatable | csAcceptsControls;
    FForceBackground = true;
    FDrawbackground = false;
    FDefaultCaptionFont->SetName("Tahoma");
    FDefaultCaptionFont->SetHeight(13);
    // The handler is attached after the name and height are set, so setting up the font does not
    // call it.
    FDefaultCaptionFont->OnChange = TNotifyEvent(this, &TbsSkinCustomListBox::DefaultCaptionFontChange);
    TFont* f = Font();
    f->SetName("Tahoma");
    f->SetHeight(13);
    f->SetColor(clWindowText);
    f->SetStyle({});
    ListBox = new TbsListBox(this);
    // The back link is set before the list gets its parent, so the list can already reach its
    // owner when its window is created.
    ListBox->SkinListBox = this;
    ListBox->SetStyle(lbOwnerDrawFixed);
    ListBox->SetItemHeight(FDefaultItemHeight);
    ListBox->SetParent(this);
    ListBox->SetVisible(true);
    SetHeight(120);
    SetWidth(120);
    FSkinDataName = "listbox";
}

TbsSkinCustomListBox::~TbsSkinCustomListBox()
{
    delete FTabWidths;
    FTabWidths = nullptr;
    FreeAndNil(ScrollBar);
    // The link is cut before the list is freed, so messages sent while its window goes do not call
    // into an owner that is being destroyed.
    if (ListBox)
        ListBox->SkinListBox = nullptr;
    FreeAndNil(ListBox);
    delete FDefaultCaptionFont;
    delete FGlyph;
}

void TbsSkinCustomListBox::CreateParams(TCreateParams& Params)
{
    TbsSkinCustomControl::CreateParams(Params);
    // A change of size does not invalidate the whole control by itself; the WM_SIZE handler does
    // the new layout and SetBounds repaints when there is no skin.
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TbsSkinCustomListBox::Notification(TComponent* AComponent, TOperation Operation)
{
    TbsSkinCustomControl::Notification(AComponent, Operation);
    // A bar freed by someone else is forgotten (the owner's tear-down frees them too).
    if (Operation == opRemove)
        ForgetRemoved(AComponent, FImages, ScrollBar, HScrollBar, ListBox);
}

bool TbsSkinCustomListBox::AcceptsEntry(TbsDataSkinControl* Entry) const
{
    // GetSkinData casts the entry to this type without a check of its own, so the two must name
    // the same class.
    return dynamic_cast<TbsDataSkinListBox*>(Entry) != nullptr;
}

void TbsSkinCustomListBox::SetItems(TStrings* Value)
{
    ListBox->Items()->Assign(Value);
    UpDateScrollBar();
}

void TbsSkinCustomListBox::SetSorted(bool Value)
{
    // The bar goes before the list changes; the next UpDateScrollBar makes a new one if the list
    // still needs it.
    if (ScrollBar && ScrollBar->Visible())
        HideVScrollBar();
    ListBox->SetSorted(Value);
}

void TbsSkinCustomListBox::SetColumns(int Value)
{
    // The main bar runs down the side for one column and across the bottom for several: a bar of the
    // other kind goes, the update makes the right one.
    if (ScrollBar && (Value > 0) != (ListBox->Columns() > 0))
        HideVScrollBar();
    ListBox->SetColumns(Value);
    UpDateScrollBar();
}

void TbsSkinCustomListBox::SetShowCaptionButtons(bool Value)
{
    if (Value == FShowCaptionButtons)
        return;
    FShowCaptionButtons = Value;
    Repaint();
}

void TbsSkinCustomListBox::SetTabWidths(TStrings* Value)
{
    FTabWidths->Assign(Value);
    if (ListBox && ListBox->Count() > 0)
        ListBox->Invalidate();
}

void TbsSkinCustomListBox::TabWidthsChange(TObject*) {}

void TbsSkinCustomListBox::SetHorizontalExtent(bool Value)
{
    FHorizontalExtent = Value;
    UpDateScrollBar();
}

void TbsSkinCustomListBox::SetRowCount(int Value)
{
    FRowCount = Value;
    // A row count of 0 leaves the height alone. Any other value sizes the control to show that
    // many rows.
    if (Value != 0)
        SetHeight(CalcHeight(Value));
    UpDateScrollBar();
}

void TbsSkinCustomListBox::SetGlyph(TBitmap* Value)
{
    FGlyph->Assign(Value);
    Repaint();
}

void TbsSkinCustomListBox::SetNumGlyphs(int Value)
{
    FNumGlyphs = Value;
    Repaint();
}

void TbsSkinCustomListBox::SetSpacing(int Value)
{
    FSpacing = Value;
    Repaint();
}

void TbsSkinCustomListBox::SetImages(TCustomImageList* Value)
{
    SetReference(this, FImages, Value);
    if (ListBox)
        ListBox->Repaint();
}

void TbsSkinCustomListBox::SetImageIndex(int Value)
{
    FImageIndex = Value;
    if (ListBox)
        ListBox->Repaint();
}

void TbsSkinCustomListBox::SetDefaultItemHeight(int Value)
{
    FDefaultItemHeight = Value;
    // With a skin that sets the item height, the value is only stored; ChangeSkinData applies it
    // when the skin goes.
    if (FIndex == -1 || !FUseSkinItemHeight)
        ListBox->SetItemHeight(Value);
}

void TbsSkinCustomListBox::SetDefaultCaptionHeight(int Value)
{
    FDefaultCaptionHeight = Value;
    // The default caption height matters only without a skin; CalcLayout starts the list below it.
    if (FIndex == -1 && FCaptionMode) {
        CalcLayout();
        Repaint();
    }
}

void TbsSkinCustomListBox::DefaultCaptionFontChange(TObject*)
{
    if (FIndex == -1 && FCaptionMode)
        Repaint();
}

void TbsSkinCustomListBox::SetCaptionMode(bool Value)
{
    FCaptionMode = Value;
    if (FIndex == -1) {
        CalcLayout();
        Repaint();
    }
}

void TbsSkinCustomListBox::SetAlignment(TAlignment Value)
{
    if (Value == FAlignment)
        return;
    FAlignment = Value;
    if (FCaptionMode)
        Repaint();
}

void TbsSkinCustomListBox::Clear()
{
    ListBox->Clear();
    UpDateScrollBar();
}

int TbsSkinCustomListBox::ItemTextWidth(int Index, TCanvas* Canvas)
{
    return Canvas->TextWidth(ListBox->Items()->Strings(Index));
}

// Gives the control height that shows AItemsCount rows. The sum is kept in 64 bits and clamped at
// the end, so a huge count cannot overflow.
int TbsSkinCustomListBox::CalcHeight(int AItemsCount)
{
    const int64_t ih = ListBox->ItemHeight();
    int64_t h;
    if (FIndex == -1) {
        // Without a skin the frame takes 4 pixels: 5 items of 16 make 84, or 104 with a caption of
        // 20.
        h = AItemsCount * ih + 4;
        if (FCaptionMode)
            h += FDefaultCaptionHeight;
    } else
        h = GetRectHeight(SkinRect) - GetRectHeight(ClRect) + AItemsCount * ih;
    // The horizontal bar takes its height from the list, so it is added to keep the number of rows
    // visible.
    if (HScrollBar)
        h += HScrollBar->Height();
    return ClampToInt(h);
}

// ---------------------------------------------------------------------------------------------------------
// Relays

void TbsSkinCustomListBox::ListBoxMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    OnListBoxMouseDown(this, Button, Shift, X, Y);
}

void TbsSkinCustomListBox::ListBoxMouseMove(TShiftState Shift, int X, int Y) { OnListBoxMouseMove(this, Shift, X, Y); }

void TbsSkinCustomListBox::ListBoxMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    OnListBoxMouseUp(this, Button, Shift, X, Y);
}

void TbsSkinCustomListBox::ListBoxClick() { OnListBoxClick(this); }
void TbsSkinCustomListBox::ListBoxDblClick() { OnListBoxDblClick(this); }
void TbsSkinCustomListBox::ListBoxKeyDown(WORD& Key, TShiftState Shift) { OnListBoxKeyDown(this, Key, Shift); }
void TbsSkinCustomListBox::ListBoxKeyUp(WORD& Key, TShiftState Shift) { OnListBoxKeyUp(this, Key, Shift); }
void TbsSkinCustomListBox::ListBoxKeyPress(char32_t& Key) { OnListBoxKeyPress(this, Key); }
// Lets each message go on to the list box; true is the value that TbsListBox::WndProc takes as
// "continue".
void TbsSkinCustomListBox::ListBoxWProc(TMessage&, bool& Handled) { Handled = true; }

// ---------------------------------------------------------------------------------------------------------
// Skin

void TbsSkinCustomListBox::GetSkinData()
{
    TbsSkinCustomControl::GetSkinData();
    // The base settles FIndex first. Without a skin the fields below keep their old values, so
    // other methods test FIndex before they use them.
    if (FIndex == -1)
        return;
    auto* e = static_cast<TbsDataSkinListBox*>(Entry());
    FontName = e->FontName;
    FontStyle = e->FontStyle;
    FontHeight = e->FontHeight;
    SItemRect = e->SItemRect;
    // A skin may leave out the active and focused looks; the normal item picture then stands in
    // for them.
    ActiveItemRect = RectIsEmpty(e->ActiveItemRect) ? e->SItemRect : e->ActiveItemRect;
    FocusItemRect = RectIsEmpty(e->FocusItemRect) ? e->SItemRect : e->FocusItemRect;
    ItemLeftOffset = e->ItemLeftOffset;
    ItemRightOffset = e->ItemRightOffset;
    ItemTextRect = e->ItemTextRect;
    FontColor = e->FontColor;
    ActiveFontColor = e->ActiveFontColor;
    FocusFontColor = e->FocusFontColor;
    CaptionRect = e->CaptionRect;
    CaptionFontName = e->CaptionFontName;
    CaptionFontStyle = e->CaptionFontStyle;
    CaptionFontHeight = e->CaptionFontHeight;
    CaptionFontColor = e->CaptionFontColor;
    UpButtonRect = e->UpButtonRect;
    ActiveUpButtonRect = e->ActiveUpButtonRect;
    // A missing pressed picture falls back to the active one; the other two buttons follow the
    // same rule.
    DownUpButtonRect = RectIsEmpty(e->DownUpButtonRect) ? e->ActiveUpButtonRect : e->DownUpButtonRect;
    DownButtonRect = e->DownButtonRect;
    ActiveDownButtonRect = e->ActiveDownButtonRect;
    DownDownButtonRect = RectIsEmpty(e->DownDownButtonRect) ? e->ActiveDownButtonRect : e->DownDownButtonRect;
    CheckButtonRect = e->CheckButtonRect;
    ActiveCheckButtonRect = e->ActiveCheckButtonRect;
    DownCheckButtonRect = RectIsEmpty(e->DownCheckButtonRect) ? e->ActiveCheckButtonRect : e->DownCheckButtonRect;
    VScrollBarName = e->VScrollBarName;
    HScrollBarName = e->HScrollBarName;
    BothScrollBarName = e->BothScrollBarName;
    ShowFocus = e->ShowFocus;
    ButtonsArea = e->ButtonsArea;
    DisabledButtonsRect = e->DisabledButtonsRect;
}

void TbsSkinCustomListBox::ChangeSkinData()
{
    // The cached pictures were made from the old skin and must go before anything is drawn with
    // the new one.
    FItemFaces.clear();
    FStrips.reset();
    TbsSkinCustomControl::ChangeSkinData();
    // While the flag is on, an UpDateScrollBar set off by the steps below does not measure texts,
    // and it removes a visible horizontal bar. The update at the end, with the flag off, decides
    // on that bar again.
    FStopUpDateHScrollBar = true;
    if (FIndex == -1) {
        ListBox->SetItemHeight(FDefaultItemHeight);
        ListBox->Font()->Assign(DefaultFont());
    } else if (FUseSkinItemHeight)
        ListBox->SetItemHeight(GetRectHeight(SItemRect));
    if (ScrollBar) {
        ScrollBar->SetSkinDataName(FIndex == -1 ? std::string() : ListBox->Columns() < 1 ? VScrollBarName : HScrollBarName);
        ScrollBar->SetSkinData(FSD);
        // Follows SetSkinData because it reads the size from the entry just loaded.
        FitBarToEntry(ScrollBar);
    }
    if (HScrollBar)
        SetupHScrollBarSkin();
    // Comes after the bars have their new skin, since CalcHeight adds the horizontal bar's height.
    if (FRowCount != 0)
        SetHeight(CalcHeight(FRowCount));
    CalcLayout();
    FStopUpDateHScrollBar = false;
    UpDateScrollBar();
    ListBox->Repaint();
}

void TbsSkinCustomListBox::DefaultFontChanged()
{
    if (FIndex == -1)
        Font()->Assign(DefaultFont());
}

void TbsSkinCustomListBox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TbsSkinCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    // Without a skin the frame is drawn to the control's size, so moving or sizing repaints it.
    if (FIndex == -1)
        Repaint();
}

// ---------------------------------------------------------------------------------------------------------
// Layout and scroll bars

void TbsSkinCustomListBox::CalcLayout()
{
    if (!ListBox)
        return;
    const bool skinned = FIndex != -1;
    const int w = Width(), h = Height();
    int top = 1;
    if (skinned) {
        // ClRect is measured in the skin picture, and its right and bottom margins stay fixed:
        // with a picture 100 wide and ClRect.Right at 95, a control 300 wide gets 95 + 200 = 295.
        NewClRect = ClRect;
        NewClRect.Right += w - GetRectWidth(SkinRect);
        NewClRect.Bottom += h - GetRectHeight(SkinRect);
    } else
        top = FCaptionMode ? FDefaultCaptionHeight : 1;
    const int columns = ListBox->Columns();
    int hH = 0;
    // A separate horizontal bar exists only for a single column; with several columns ScrollBar
    // itself runs along the bottom.
    if (columns == 0 && HScrollBar && HScrollBar->Visible()) {
        if (!skinned) {
            // In a control 120 high the bar runs from 100 to 119, hH is 18 and the list ends at
            // 120 - 2 - 18 = 100, right where the bar begins.
            HScrollBar->SetBounds(1, h - 20, w - 2, 19);
            hH = HScrollBar->Height() - 1;
        } else {
            HScrollBar->SetBounds(NewClRect.Left, NewClRect.Bottom - HScrollBar->Height(), GetRectWidth(NewClRect),
                                  HScrollBar->Height());
            hH = HScrollBar->Height();
        }
    }
    if (ScrollBar && ScrollBar->Visible()) {
        if (!skinned && columns <= 0) {
            // In a control 120 wide the bar starts at 100, which is also the list's right edge;
            // one pixel stays free for the frame.
            ScrollBar->SetBounds(w - 20, top, 19, h - 1 - top - hH);
            ListRect = Rect(2, top + 1, ScrollBar->Left(), h - 2 - hH);
        } else if (!skinned) {
            ScrollBar->SetBounds(1, h - 20, w - 2, 19);
            ListRect = Rect(2, top + 1, w - 2, ScrollBar->Top());
        } else if (columns <= 0) {
            // A skinned bar keeps the thickness its entry gave it and is only moved and stretched
            // along its length.
            ScrollBar->SetBounds(NewClRect.Right - ScrollBar->Width(), NewClRect.Top, ScrollBar->Width(),
                                 GetRectHeight(NewClRect) - hH);
            ListRect = NewClRect;
            ListRect.Right -= ScrollBar->Width();
            ListRect.Bottom -= hH;
        } else {
            ScrollBar->SetBounds(NewClRect.Left, NewClRect.Bottom - ScrollBar->Height(), GetRectWidth(NewClRect),
                                 ScrollBar->Height());
            ListRect = NewClRect;
            ListRect.Bottom -= ScrollBar->Height();
        }
    } else if (!skinned)
        ListRect = Rect(2, top + 1, w - 2, h - 2 - hH);
    else {
        ListRect = NewClRect;
        ListRect.Bottom -= hH;
    }
    // In a control smaller than its frame and bars the rectangle turns negative; the list then
    // gets a size of 0.
    ListBox->SetBounds(ListRect.Left, ListRect.Top, std::max(GetRectWidth(ListRect), 0),
                       std::max(GetRectHeight(ListRect), 0));
}

int TbsSkinCustomListBox::ZeroWidth(TCanvas* Canvas)
{
    return Canvas->TextWidth("0");
}

// Keeps the cached greatest text width right as items come and go, so adding an item measures one
// text and not the whole list. An invalid cache needs no care: CachedMaxTextWidth measures
// everything the next time.
void TbsSkinCustomListBox::ItemsChanging(UINT Msg, WPARAM WParam)
{
    if (!FExtent.Valid)
        return;
    const int index = int(intptr_t(WParam));
    switch (Msg) {
    // An empty list has the known greatest width 0, so the cache stays valid.
    case LB_RESETCONTENT: FExtent.Max = 0; return;
    case LB_DELETESTRING:
        // Dropping the widest item makes the widest one unknown.
        if (index >= 0 && index < ListBox->Count() && ListBox->HandleAllocated()) {
            TCanvas* c = ListBox->Canvas();
            // With a greatest width of 80, deleting an item 60 wide changes nothing, while
            // deleting one 80 wide forces a new measurement, as the next widest is not known.
            if (ItemTextWidth(index, c) >= FExtent.Max)
                FExtent.Valid = false;
        } else
            FExtent.Valid = false;
        return;
    // These two are the calls made after the insertion; the plain messages sent before it fall
    // through to the default and do nothing.
    case LB_ADDSTRING | 0x10000:
    case LB_INSERTSTRING | 0x10000:
        if (index >= 0 && index < ListBox->Count() && ListBox->HandleAllocated())
            FExtent.Max = std::max(FExtent.Max, ItemTextWidth(index, ListBox->Canvas()));
        else
            FExtent.Valid = false;
        return;
    default: return;
    }
}

namespace {

// Ranges a bar; a range it already has is not set again (the bar would repaint for nothing).
void SetBarRange(TbsSkinScrollBar* Bar, int Min, int Max, int Position, int Page)
{
    if (!Bar)
        return;
    // Works out where the position would end up so that it can be compared with the bar's: with 0
    // to 99 and a page of 10 the last position is 90, so 95 counts as 90. The inner max keeps the
    // upper bound from dropping below Min, which std::clamp does not allow.
    const int clamped = std::clamp(Position, Min, Page == 0 ? Max : std::max(Max - Page + 1, Min));
    if (Bar->Min() == Min && Bar->Max() == Max && Bar->PageSize() == Page && Bar->Position() == clamped)
        return;
    Bar->SetRange(Min, Max, Position, Page);
}

}   // namespace

// Needs the canvas to hold the font in which the items are drawn. The result is kept with a key
// made of that font's name, height and style, such as "Tahoma/13/0", so a change of font measures
// the texts again.
int TbsSkinCustomListBox::CachedMaxTextWidth(TCanvas* Canvas)
{
    TFont* f = Canvas->Font();
    std::string key = f->Name() + "/" + std::to_string(f->Height()) + "/" + std::to_string(f->Style().Bits());
    if (!FExtent.Valid || key != FExtent.FontKey) {
        int m = 0;
        const int n = ListBox->Count();
        for (int i = 0; i < n; ++i)
            m = std::max(m, ItemTextWidth(i, Canvas));
        FExtent.Max = m;
        FExtent.FontKey = std::move(key);
        // The width of "0" depends on the same font, so it is cached alongside; it becomes the
        // horizontal bar's scroll step.
        FExtent.ZeroWidth = ZeroWidth(Canvas);
        FExtent.Valid = true;
    }
    return FExtent.Max;
}

void TbsSkinCustomListBox::FollowListScroll()
{
    if (!ScrollBar || !ListBox || !ListBox->HandleAllocated() || (ComponentState() & csDestroying))
        return;
    const int bar = ListBox->Columns() > 0 ? SB_HORZ : SB_VERT;
    // Equal positions mean that nothing is left to do. This also ends the circle when the bar
    // itself scrolled the list: the list reports the scroll, the positions match and no update
    // follows.
    if (GetScrollPos(ListBox->Handle(), bar) != ScrollBar->Position())
        UpDateScrollBar();
}

// Decides which bars exist and copies the list's native scroll state into them. Bars are made when
// needed and freed when not, so ScrollBar and HScrollBar may be null after any call.
void TbsSkinCustomListBox::UpDateScrollBar()
{
    // Inside an update of the items the bars follow once, when the list draws again.
    if (!ListBox || !ListBox->HandleAllocated() || ListBox->RedrawOff())
        return;
    HWND h = ListBox->Handle();
    const int count = ListBox->Count();
    // At least 1, because the height of the list is divided by it below.
    const int itemHeight = std::max(ListBox->ItemHeight(), 1);
    // Several columns: the main bar runs across the bottom.
    if (ListBox->Columns() > 0) {
        int mn = 0, mx = 0;
        GetScrollRange(h, SB_HORZ, &mn, &mx);
        const int p = GetScrollPos(h, SB_HORZ);
        const int page = ListBox->Columns();
        // A bar is needed when the columns cannot hold all items: 100 pixels of height with items
        // of 20 and 3 columns hold 15, so the 16th brings the bar. The product is taken in 64 bits
        // to avoid an overflow.
        if (mx > mn && p <= mx && page <= mx && int64_t(ListBox->Height() / itemHeight) * page < count) {
            if (!ScrollBar)
                ShowVScrollBar();
            SetBarRange(ScrollBar, mn, mx, p, page);
        } else if (ScrollBar && ScrollBar->Visible())
            HideVScrollBar();
        return;
    }
    // The horizontal bar of wide texts.
    if (FHorizontalExtent && !FStopUpDateHScrollBar) {
        TCanvas* c = ListBox->Canvas();
        // Texts are measured in the font they are drawn with, the skin's or the list's own;
        // another font would give a wrong range.
        if (FIndex != -1 && FUseSkinFont) {
            c->Font()->SetName(FontName);
            c->Font()->SetStyle(FontStyle);
            c->Font()->SetHeight(FontHeight);
        } else
            c->Font()->Assign(ListBox->Font());
        const int m = CachedMaxTextWidth(c);
        // The page is the width left for text. With a skin the item's margins come off: an item
        // picture 100 wide with a text part of 90 takes 10 from the list's width.
        int page = FIndex == -1 ? ListBox->Width() - 4
                                : ListBox->Width() - (GetRectWidth(SItemRect) - GetRectWidth(ItemTextRect));
        // Images stand before the text and take their width plus a gap of 4.
        if (FImages)
            page -= FImages->Width() + 4;
        if (page < m) {
            if (!HScrollBar)
                ShowHScrollBar();
            // Asked again because showing the bar changes the list's size, and the list's erase
            // can come back into this method and take the bar away.
            if (HScrollBar) {
                SetBarRange(HScrollBar, 0, m, HScrollBar->Position(), page);
                if (HScrollBar->SmallChange() != FExtent.ZeroWidth)
                    HScrollBar->SetSmallChange(FExtent.ZeroWidth);
                if (HScrollBar->LargeChange() != FExtent.ZeroWidth)
                    HScrollBar->SetLargeChange(FExtent.ZeroWidth);
            }
        } else if (HScrollBar && HScrollBar->Visible())
            HideHScrollBar();
    } else if (HScrollBar && HScrollBar->Visible())
        HideHScrollBar();
    // The main bar.
    if (FRowCount <= 0 || FRowCount != count) {
        int mn = 0, mx = 0;
        // Read after the horizontal bar is settled: that bar changes the list's height and so the
        // number of rows on a page.
        GetScrollRange(h, SB_VERT, &mn, &mx);
        const int p = GetScrollPos(h, SB_VERT);
        const int page = ListBox->Height() / itemHeight;
        // A list 100 high with rows of 16 shows 6 whole rows, so the bar appears from the 7th item
        // on.
        if (mx > mn && p <= mx && page < count) {
            if (!ScrollBar)
                ShowVScrollBar();
            if (ScrollBar) {
                SetBarRange(ScrollBar, mn, mx, p, page);
                if (ScrollBar->LargeChange() != page)
                    ScrollBar->SetLargeChange(page);
            }
            return;
        }
    }
    if (ScrollBar && ScrollBar->Visible())
        HideVScrollBar();
}

void TbsSkinCustomListBox::SetupHScrollBarSkin()
{
    if (FIndex == -1) {
        HScrollBar->SetSkinDataName("");
        // With both bars present the horizontal one has to allow for the corner. Its marker width
        // of 19 is the width CalcLayout gives the vertical bar without a skin.
        if (ScrollBar) {
            HScrollBar->SetBoth(true);
            HScrollBar->SetBothMarkerWidth(19);
        }
    } else if (ScrollBar) {
        // A skin has a separate entry for the case of two bars. The names are set before
        // SetSkinData, which looks the entry up.
        HScrollBar->BothSkinDataName = BothScrollBarName;
        HScrollBar->SetSkinDataName(BothScrollBarName);
        HScrollBar->SetBoth(true);
    } else {
        HScrollBar->BothSkinDataName = HScrollBarName;
        HScrollBar->SetSkinDataName(HScrollBarName);
        HScrollBar->SetBoth(false);
    }
    HScrollBar->SetSkinData(FSD);
    FitBarToEntry(HScrollBar);
}

void TbsSkinCustomListBox::ShowVScrollBar()
{
    auto* bar = new TbsSkinScrollBar(this);
    bar->SetKind(ListBox->Columns() > 0 ? sbHorizontal : sbVertical);
    bar->SetHeight(100);
    bar->SetWidth(20);
    bar->SetPageSize(0);
    bar->SetMin(0);
    bar->SetPosition(0);
    // Attached after the range and position are set, so preparing the bar does not scroll the
    // list.
    bar->OnChange = TNotifyEvent(this, &TbsSkinCustomListBox::VScrollBarChange);
    bar->SetSkinDataName(FIndex == -1 ? std::string() : ListBox->Columns() > 0 ? HScrollBarName : VScrollBarName);
    bar->SetSkinData(FSD);
    FitBarToEntry(bar);
    // The member is set before SetupHScrollBarSkin, which tests it to choose between the skin for
    // one bar and the skin for two.
    ScrollBar = bar;
    if (HScrollBar)
        SetupHScrollBarSkin();
    bar->SetParent(this);
    CalcLayout();
    bar->SetVisible(true);
    Repaint();
}

void TbsSkinCustomListBox::ShowHScrollBar()
{
    auto* bar = new TbsSkinScrollBar(this);
    bar->SetKind(sbHorizontal);
    bar->SetHeight(100);
    bar->SetWidth(20);
    bar->SetPageSize(0);
    bar->SetMin(0);
    bar->SetPosition(0);
    bar->OnChange = TNotifyEvent(this, &TbsSkinCustomListBox::HScrollBarChange);
    // SetupHScrollBarSkin works on the member and not on the local variable, so it has to be set
    // first.
    HScrollBar = bar;
    SetupHScrollBarSkin();
    bar->SetParent(this);
    bar->SetVisible(true);
    CalcLayout();
    Repaint();
}

void TbsSkinCustomListBox::HideVScrollBar()
{
    if (!ScrollBar)
        return;
    ScrollBar->SetVisible(false);
    // The pointer is null before CalcLayout runs, which then gives the bar's room back to the
    // list.
    FreeAndNil(ScrollBar);
    CalcLayout();
}

void TbsSkinCustomListBox::HideHScrollBar()
{
    if (!HScrollBar)
        return;
    // The offset goes back to 0 first; otherwise the texts would stay shifted with no bar left to
    // move them.
    ListBox->SetHorizontalExtentValue(0);
    HScrollBar->SetVisible(false);
    FreeAndNil(HScrollBar);
    CalcLayout();
    ListBox->Repaint();
}

void TbsSkinCustomListBox::VScrollBarChange(TObject*)
{
    if (!ScrollBar || !ListBox)
        return;
    // Moves the native list as if its own thumb had been dropped: the low word is the scroll code,
    // the high word the position. With several columns the list scrolls sideways.
    SendMessage(ListBox->Handle(), ListBox->Columns() > 0 ? WM_HSCROLL : WM_VSCROLL,
                MAKEWPARAM(SB_THUMBPOSITION, WPARAM(uint16_t(ScrollBar->Position()))), 0);
}

void TbsSkinCustomListBox::HScrollBarChange(TObject*)
{
    if (!HScrollBar || !ListBox)
        return;
    // The sideways offset is the list box's own value and not native scrolling, so the list has to
    // be repainted to show it.
    ListBox->SetHorizontalExtentValue(HScrollBar->Position());
    ListBox->Repaint();
}

// ---------------------------------------------------------------------------------------------------------
// Messages and the caption buttons' mouse

void TbsSkinCustomListBox::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_SIZE:
        TbsSkinCustomControl::Dispatch(Message);
        // The order matters: the skin's rectangles feed the layout, and the layout gives the list
        // the height from which the bars are worked out.
        GetSkinData();
        CalcLayout();
        UpDateScrollBar();
        if (ScrollBar)
            ScrollBar->Repaint();
        return;
    case WM_TIMER:
        TbsSkinCustomControl::Dispatch(Message);
        if (Message.WParam == CaptionTimerId)
            TimerTick();
        return;
    case CM_TEXTCHANGED:
        PassOnAndRepaint(Message, FCaptionMode);
        return;
    case CM_MOUSEENTER:
        TbsSkinCustomControl::Dispatch(Message);
        // A point outside the buttons resets ActiveButton. CM_MOUSELEAVE clears MouseIn but leaves
        // ActiveButton set, and without the reset a return straight onto the same button would not
        // count as entering it.
        TrackCaptionButtons(-1, -1);
        return;
    case CM_MOUSELEAVE: {
        TbsSkinCustomControl::Dispatch(Message);
        bool changed = false;
        for (TbsCBButtonX& b : Buttons)
            if (b.MouseIn) {
                b.MouseIn = false;
                changed = true;
            }
        if (changed)
            Repaint();
        return;
    }
    default: TbsSkinCustomControl::Dispatch(Message);
    }
}

// Finds the button under the point and reports leaving the old one before entering the new one.
// Left and top edges belong to a button, right and bottom ones do not, so buttons that touch do
// not overlap.
void TbsSkinCustomListBox::TrackCaptionButtons(int X, int Y)
{
    // Nothing is tracked when the caption buttons are off or the skin has neither an up nor a down
    // button.
    if ((FIndex != -1 && RectIsEmpty(UpButtonRect) && RectIsEmpty(DownButtonRect)) || !FShowCaptionButtons)
        return;
    OldActiveButton = ActiveButton;
    int found = -1;
    for (int i = 0; i < 3; ++i) {
        const TRect& r = Buttons[i].R;
        if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) {
            found = i;
            break;
        }
    }
    // While a button is held only that one can be active: with button 0 pressed, a pointer over
    // button 1 counts as over none.
    if (CaptureButton != -1 && found != CaptureButton)
        found = -1;
    ActiveButton = found;
    if (ActiveButton != OldActiveButton) {
        if (OldActiveButton != -1)
            CaptionButtonLeave(OldActiveButton);
        if (ActiveButton != -1)
            CaptionButtonEnter(ActiveButton);
    }
}

void TbsSkinCustomListBox::CaptionButtonEnter(int I)
{
    Buttons[I].MouseIn = true;
    Repaint();
    // Coming back onto a button that is still held resumes its repetition, with a tick due after
    // 50 ms.
    if (TimerMode != 0 && Buttons[I].Down && HandleAllocated()) {
        KillTimer(Handle(), CaptionTimerId);
        SetTimer(Handle(), CaptionTimerId, 50, nullptr);
    }
}

void TbsSkinCustomListBox::CaptionButtonLeave(int I)
{
    Buttons[I].MouseIn = false;
    Repaint();
    // Repetition pauses while the pointer is off the held button. TimerMode stays set, so
    // CaptionButtonEnter knows to resume it.
    if (TimerMode != 0 && Buttons[I].Down && HandleAllocated())
        KillTimer(Handle(), CaptionTimerId);
}

void TbsSkinCustomListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // Tracking first makes ActiveButton match the point of the click even if no mouse move came
    // before it.
    TrackCaptionButtons(X, Y);
    if (ActiveButton != -1) {
        CaptureButton = ActiveButton;
        TComponentGuard guard(this);
        CaptionButtonDown(ActiveButton);
        if (!guard.Alive())
            return;
    }
    TbsSkinCustomControl::MouseDown(Button, Shift, X, Y);
}

void TbsSkinCustomListBox::MouseMove(TShiftState Shift, int X, int Y)
{
    TComponentGuard guard(this);
    TbsSkinCustomControl::MouseMove(Shift, X, Y);
    if (guard.Alive())
        TrackCaptionButtons(X, Y);
}

void TbsSkinCustomListBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TComponentGuard guard(this);
    if (CaptureButton != -1) {
        const int b = CaptureButton;
        // Released before the button's action runs, because the handler may open a window, call
        // back into this control or free it.
        CaptureButton = -1;
        CaptionButtonUp(b);
        if (!guard.Alive())
            return;
    }
    CaptureButton = -1;
    TbsSkinCustomControl::MouseUp(Button, Shift, X, Y);
}

void TbsSkinCustomListBox::CaptionButtonDown(int I)
{
    Buttons[I].MouseIn = true;
    Buttons[I].Down = true;
    Repaint();
    // The order matches the button indexes: 0 is up, 1 is down, 2 is check. CaptionButtonUp uses
    // the same table.
    const TNotifyEvent* events[3] = {&OnUpButtonClick, &OnDownButtonClick, &OnCheckButtonClick};
    // Only up and down without a handler repeat while held. A button with a handler, and the check
    // button, act once on release.
    if (events[I]->Assigned() || I == 2)
        return;
    TimerMode = I == 0 ? 1 : 2;
    WaitMode = true;
    if (HandleAllocated()) {
        KillTimer(Handle(), CaptionTimerId);
        // The long first wait of 500 ms keeps a short click from repeating; TimerTick then
        // switches to the faster pace.
        SetTimer(Handle(), CaptionTimerId, 500, nullptr);
    }
}

void TbsSkinCustomListBox::CaptionButtonUp(int I)
{
    Buttons[I].Down = false;
    // Released elsewhere, the button loses its hot look as well.
    if (I != ActiveButton)
        Buttons[I].MouseIn = false;
    Repaint();
    const TNotifyEvent* events[3] = {&OnUpButtonClick, &OnDownButtonClick, &OnCheckButtonClick};
    TComponentGuard guard(this);
    // An assigned event replaces the built-in action, and it runs only if the pointer is still on
    // the button.
    if (Buttons[I].MouseIn && events[I]->Assigned()) {
        (*events[I])(this);
        return;
    }
    switch (I) {
    case 0:
        // The selection stops at the ends. With nothing selected (-1) up does nothing, while down
        // selects item 0 if there is one.
        if (ListBox->ItemIndex() > 0)
            ListBox->SetItemIndex(ListBox->ItemIndex() - 1);
        break;
    case 1:
        if (ListBox->ItemIndex() < ListBox->Count() - 1)
            ListBox->SetItemIndex(ListBox->ItemIndex() + 1);
        break;
    default: ListBox->Click(); break;
    }
    // Changing the selection or clicking the list can run user code, so the guard is asked before
    // the timer is stopped. A timer left running would go on moving the selection.
    if (guard.Alive() && TimerMode != 0)
        StopTimer();
}

void TbsSkinCustomListBox::StartTimer()
{
    if (!HandleAllocated())
        return;
    KillTimer(Handle(), CaptionTimerId);
    SetTimer(Handle(), CaptionTimerId, 100, nullptr);
}

void TbsSkinCustomListBox::StopTimer()
{
    if (HandleAllocated())
        KillTimer(Handle(), CaptionTimerId);
    TimerMode = 0;
}

void TbsSkinCustomListBox::TimerTick()
{
    // The first tick only ends the wait: after 500 ms held it restarts the timer at 100 ms, and
    // the first move follows at about 600 ms.
    if (WaitMode) {
        WaitMode = false;
        StartTimer();
        return;
    }
    const int i = ListBox->ItemIndex();
    // At the first or last item a tick changes nothing; the timer runs on until the button is
    // released or left.
    if (TimerMode == 1 && i > 0)
        ListBox->SetItemIndex(i - 1);
    else if (TimerMode == 2 && i < ListBox->Count() - 1)
        ListBox->SetItemIndex(i + 1);
}

// ---------------------------------------------------------------------------------------------------------
// TbsPopupListBox

TbsPopupListBox::TbsPopupListBox(TComponent* AOwner) : TbsDropDownList(AOwner)
{
    FControlStyle |= csAcceptsControls | csNoDesignVisible | csReplicatable;
    // Starts hidden; Show brings it up over its combo.
    SetVisible(false);
}

void TbsPopupListBox::Show(TPoint Origin)
{
    auto* combo = ShowOverCombo(Origin);
    // Without a combo to open over there is nothing to show and no fade.
    if (!combo)
        return;
    // The fade pumps the application's messages between its steps; whatever runs meanwhile may close or
    // free the list (or its combo), which ends the fade.
    TComponentGuard guard(this);
    TComponentGuard comboGuard(combo);
    // The guards are asked before Visible(), which reads a member and so needs the list to exist
    // still.
    auto stillShown = [&] { return guard.Alive() && comboGuard.Alive() && Visible(); };
    // Lets the waiting messages, paints among them, be handled before the fade starts.
    Application->ProcessMessages();
    if (!stillShown())
        return;
    // The callback runs the messages that have come in and returns whether to go on; false ends
    // the fade without touching a list or combo that may be gone.
    FadeInDropDownList(this, combo->AlphaBlendValue(), [&] {
        Application->ProcessMessages();
        return stillShown();
    });
}
