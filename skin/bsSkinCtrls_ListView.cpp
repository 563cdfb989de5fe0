// TbsSkinCustomListView: skin font and colours, no frame and no system scroll bars, the "SysHeader32"
// header's procedure replaced to paint its sections from a button entry, and the two linked skinned bars
// kept in step with the view's own scroll state.
#include <algorithm>

#include "FlagScope.h"
#include "bsReference.h"
#include "bsSkinCtrls.h"

namespace {

// A bar is ranged only when something changes: an equal range repaints nothing.
void SetBarRange(TbsSkinScrollBar* Bar, int Min, int Max, int Pos, int Page)
{
    if (Bar->Min() != Min || Bar->Max() != Max || Bar->Position() != Pos || Bar->PageSize() != Page)
        Bar->SetRange(Min, Max, Pos, Page);
}

void SetBarSteps(TbsSkinScrollBar* Bar, int Small, int Large)
{
    if (Bar->SmallChange() != Small)
        Bar->SetSmallChange(Small);
    if (Bar->LargeChange() != Large)
        Bar->SetLargeChange(Large);
}

bool NonZero(const TPoint& P) { return P.X != 0 || P.Y != 0; }

}   // namespace

// ---------------------------------------------------------------------------------------------------------
// Construction and properties

TbsSkinCustomListView::TbsSkinCustomListView(TComponent* AOwner) : TCustomListView(AOwner), FDefaultFont(new TFont)
{
    FDefaultFont->SetName("Tahoma");
    FDefaultFont->SetHeight(13);
    FDefaultFont->SetStyle({});
    // Attached after the first settings, so these do not each copy the font into the view; the
    // Assign below does it once.
    FDefaultFont->OnChange = TNotifyEvent(this, &TbsSkinCustomListView::DefaultFontChange);
    Font()->Assign(FDefaultFont);
}

TbsSkinCustomListView::~TbsSkinCustomListView()
{
    // The header's hook calls back into this object, so it is removed while the view is still
    // whole.
    ReleaseHeader();
    // The bars may outlive the view: they must not call back into it.
    const TNotifyEvent v(this, &TbsSkinCustomListView::VScrollBarChange), h(this, &TbsSkinCustomListView::HScrollBarChange);
    if (FVScrollBar && FVScrollBar->OnChange == v)
        FVScrollBar->OnChange = TNotifyEvent();
    if (FHScrollBar && FHScrollBar->OnChange == h)
        FHScrollBar->OnChange = TNotifyEvent();
    // Detached before the delete, so that nothing the font reports on its way out reaches a view
    // being destroyed.
    FDefaultFont->OnChange = TNotifyEvent();
    delete FDefaultFont;
}

void TbsSkinCustomListView::DefaultFontChange(TObject*)
{
    // While a skin entry is in use the view's font belongs to ChangeSkinData, and a change of the
    // default font waits until the entry is gone.
    if (FIndex == -1)
        Font()->Assign(FDefaultFont);
}

void TbsSkinCustomListView::SetDefaultFont(TFont* Value)
{
    FDefaultFont->Assign(Value);
    if (FIndex == -1)
        Font()->Assign(FDefaultFont);
}

void TbsSkinCustomListView::SetDefaultColor(TColor Value)
{
    FDefaultColor = Value;
    if (FIndex == -1)
        SetColor(Value);
}

void TbsSkinCustomListView::SetSkinData(TbsSkinData* Value)
{
    SetReference(this, FSD, Value);
    // A skin that holds no data yet is only remembered, and in the designer the view keeps its
    // plain colours.
    if (Value && !Value->Empty && !(ComponentState() & csDesigning))
        ChangeSkinData();
}

void TbsSkinCustomListView::SetDrawSkin(bool Value)
{
    FDrawSkin = Value;
    if (Value && !(ComponentState() & csDesigning)) {
        OnCustomDrawItem = TLVCustomDrawItemEvent(this, &TbsSkinCustomListView::SkinDrawItem);
        SetFullDrag(false);
    }
}

// Makes Value the external scroll bar held in Field of a view (the list view's or the tree view's): enabled,
// hidden until the view needs it, its changes reported to Handler; the bar let go of no longer reports.
void LinkViewScrollBar(TComponent* View, TbsSkinScrollBar*& Field, TbsSkinScrollBar* Value, const TNotifyEvent& Handler)
{
    // The handler is compared first: if the bar has meanwhile been given to another owner, its new
    // handler stays in place.
    if (Field && Field != Value && Field->OnChange == Handler)
        Field->OnChange = TNotifyEvent();
    SetReference(View, Field, Value);
    if (!Value)
        return;
    Value->SetEnabled(true);
    // The bar starts hidden; UpDateScrollBars shows it once the content is larger than the view.
    Value->SetVisible(false);
    Value->OnChange = Handler;
}

void TbsSkinCustomListView::LinkBar(TbsSkinScrollBar*& Field, TbsSkinScrollBar* Value, bool Vertical)
{
    LinkViewScrollBar(this, Field, Value,
                      Vertical ? TNotifyEvent(this, &TbsSkinCustomListView::VScrollBarChange)
                               : TNotifyEvent(this, &TbsSkinCustomListView::HScrollBarChange));
    // Ranges and visibility are set at once, so a bar linked to a view that is already filled does
    // not wait for the next paint.
    UpDateScrollBars();
}

void TbsSkinCustomListView::SetVScrollBar(TbsSkinScrollBar* Value) { LinkBar(FVScrollBar, Value, true); }

void TbsSkinCustomListView::SetHScrollBar(TbsSkinScrollBar* Value) { LinkBar(FHScrollBar, Value, false); }

void TbsSkinCustomListView::Loaded()
{
    {
        // The flag holds back bar updates set off by item changes and resizing while the base
        // class loads. It ends with the inner block, before ChangeSkinData, whose own bar update
        // would otherwise return without doing anything.
        TFlagScope guard(FInCheckScrollBars);
        TCustomListView::Loaded();
    }
    ChangeSkinData();
}

void TbsSkinCustomListView::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomListView::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FSD) {
        FSD = nullptr;
        FIndex = -1;
        FHIndex = -1;
        // The picture and the composed faces come from the skin being destroyed, so they go with
        // it, and the header falls back to its plain look.
        HPicture = nullptr;
        ForgetHeaderFaces();
    }
    if (AComponent == FVScrollBar)
        FVScrollBar = nullptr;
    if (AComponent == FHScrollBar)
        FHScrollBar = nullptr;
}

void TbsSkinCustomListView::CreateParams(TCreateParams& Params)
{
    TCustomListView::CreateParams(Params);
    // The system bars are suppressed, yet the view still keeps scroll ranges and positions, and
    // UpDateScrollBars reads these to drive the linked bars.
    Params.Style &= ~(WS_HSCROLL | WS_VSCROLL);
}

void TbsSkinCustomListView::Change(TListItem* Item, TItemChange AChange)
{
    TCustomListView::Change(Item, AChange);
    // In an update the view sets its scroll state once, at the end: the bars follow it with the paint
    // that the end of the update asks for.
    if (!FInCheckScrollBars && !Updating())
        UpDateScrollBars();
}

// ---------------------------------------------------------------------------------------------------------
// Skin

void TbsSkinCustomListView::ChangeSkinData()
{
    // Faces composed from the former skin must not be found again, so the cache is emptied before
    // the new entry is read.
    ForgetHeaderFaces();
    FIndex = (!FSD || FSD->Empty) ? -1 : FSD->GetControlIndex(FSkinDataName);
    if (FIndex == -1) {
        SetColor(FDefaultColor);
        Font()->Assign(FDefaultFont);
    } else if (auto* e = dynamic_cast<TbsDataSkinListView*>(FSD->CtrlList->Items(FIndex))) {
        ApplyEntryFont(Font(), *e, FUseSkinFont, FDefaultFont);
        SetColor(e->BGColor);
        // Each mix brings the colour closer to the background, so the lines end up much fainter
        // than the text.
        TColor c = MixColors(e->FontColor, e->BGColor);
        c = MixColors(c, e->BGColor);
        FLineColor = MixColors(c, e->BGColor);
    }
    // Set after the font has been assigned in either branch, since Assign would bring its own
    // charset along.
    Font()->SetCharset(SkinCharset(FSD, FDefaultFont));
    UpDateScrollBars();
    // An aligned bar may need other room under the new skin, so its parent lays out its children
    // again.
    for (TbsSkinScrollBar* bar : {FVScrollBar, FHScrollBar})
        if (bar && bar->Align() != alNone && bar->Parent())
            bar->Parent()->Realign();
    if (ViewStyle() == vsReport && HeaderShown())
        InvalidateRect(FHeaderHandle, nullptr, TRUE);
}

// ---------------------------------------------------------------------------------------------------------
// Messages

void TbsSkinCustomListView::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_NCCALCSIZE:
        // No default processing: the client area is the whole window (no border, no system bars).
        Message.Result = 0;
        return;
    // The whole window counts as client area, so no point is reported as a border or a system
    // scroll bar.
    case WM_NCHITTEST: Message.Result = HTCLIENT; return;
    case WM_NCPAINT: return;
    case SKINMSG_PAINT_NC_TO_DC: Message.Result = SKINMSG_NC_PAINTED; return;
    case SKINMSG_PAINT_HEADER_TO_DC:
        if (Message.WParam && HeaderShown())
            PaintHeader(HDC(Message.WParam));
        return;
    case CM_VISIBLECHANGED:
        TCustomListView::Dispatch(Message);
        for (TbsSkinScrollBar* bar : {FVScrollBar, FHScrollBar})
            if (bar)
                bar->SetVisible(Visible());
        return;
    default: TCustomListView::Dispatch(Message);
    }
}

void TbsSkinCustomListView::WndProc(TMessage& Message)
{
    const UINT msg = Message.Msg;
    // The list view creates its header itself, so this notification is the moment to catch the new
    // window. It comes again whenever the header is recreated, and SubclassHeader then replaces
    // the former hook.
    if (msg == WM_PARENTNOTIFY && LOWORD(Message.WParam) == WM_CREATE) {
        const HWND child = HWND(Message.LParam);
        std::string cls;
        GetClassName(child, cls);
        if (cls.size() > 80)
            cls.resize(80);
        if (cls == "SysHeader32" && ShowColumnHeaders())
            SubclassHeader(child);
    }
    // Only these four messages need work after the default handling: they can change the size, the
    // picture or the scroll position. The rest pass straight through.
    if (msg != WM_SIZE && msg != WM_PAINT && msg != WM_KEYDOWN && msg != WM_LBUTTONUP) {
        TCustomListView::WndProc(Message);
        return;
    }
    TComponentGuard guard(this);
    if (msg == WM_PAINT) {
        struct TPaintScope {
            TbsSkinCustomListView* V;
            ~TPaintScope() { --V->FPaintDepth; }
        };
        // Painting can be nested, hence a count and not a flag. While it is above zero
        // OwnerDataFetch holds errors back, and they are reported only when the outermost paint is
        // over.
        ++FPaintDepth;
        {
            TPaintScope scope{this};
            TCustomListView::WndProc(Message);
        }
        if (!guard.Alive())
            return;
        // A row that could not be fetched leaves its row blank; the error is reported once, after the
        // whole view is painted.
        if (FFetchError && FPaintDepth == 0) {
            std::exception_ptr e = FFetchError;
            // Cleared before the report, because a message box repaints the view, and that paint
            // must not find and report the same error again.
            FFetchError = nullptr;
            try {
                // HandleException works on the exception being handled, so the stored one is
                // thrown again to make it current.
                std::rethrow_exception(e);
            } catch (...) {
                Application->HandleException(this);
            }
            if (!guard.Alive())
                return;
        }
    } else
        TCustomListView::WndProc(Message);
    if (!guard.Alive())
        return;
    switch (msg) {
    case WM_SIZE:
        if (ViewStyle() == vsReport && HeaderShown())
            InvalidateRect(FHeaderHandle, nullptr, FALSE);
        if (!FInCheckScrollBars && Items()->Count() > 0)
            UpDateScrollBars();
        break;
    case WM_PAINT:
        if (!FInCheckScrollBars)
            UpDateScrollBars();
        if (ViewStyle() == vsReport && HeaderShown() && (GridLines() || FDrawSkin) && HandleAllocated()) {
            // The row just below the header takes the view's colour.
            TRect hr;
            GetWindowRect(FHeaderHandle, &hr);
            // A DC passed in WParam belongs to the sender and is drawn on as it is. Without one
            // the view's own DC is fetched, and TWindowDC gives it back at the end of the block.
            const bool own = Message.WParam == 0;
            const TWindowDC ownDC(Handle(), own ? GetDC(Handle()) : HDC(0));
            if (const HDC dc = own ? HDC(ownDC) : HDC(Message.WParam)) {
                // With a header 24 pixels high this is the single row from 24 to 25.
                TRect row = Rect(0, hr.Height(), Width(), hr.Height() + 1);
                FillRect(dc, &row, TOwnedGdiHandle(CreateSolidBrush(ColorToRGB(Color()))));
            }
        }
        break;
    // A key or the end of a mouse press may have scrolled the view without telling the bars, so
    // they are compared with it again.
    default: UpDateScrollBars(); break;
    }
}

bool TbsSkinCustomListView::OwnerDataFetch(TListItem* Item, uint8_t Request)
{
    // Outside painting the caller gets the exception directly. During painting it must not escape
    // halfway through, so the first error is kept, later ones are dropped, and false leaves that
    // row without data.
    if (FPaintDepth == 0)
        return TCustomListView::OwnerDataFetch(Item, Request);
    try {
        return TCustomListView::OwnerDataFetch(Item, Request);
    } catch (...) {
        if (!FFetchError)
            FFetchError = std::current_exception();
        return false;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Bars

int TbsSkinCustomListView::ItemZeroHeight()
{
    if (Items()->Count() == 0)
        return 0;
    return ItemDisplayRect(0, drBounds).Height();
}

void TbsSkinCustomListView::SetBarVisible(TbsSkinScrollBar* Bar, bool Value, bool& Changed)
{
    if (!Bar || Bar->Visible() == Value)
        return;
    // Showing or hiding a bar can resize the view, and the resulting WM_SIZE would start
    // UpDateScrollBars inside itself; the flag stops that. Changed is only ever raised here, so
    // one variable collects the result for both bars.
    TFlagScope guard(FInCheckScrollBars);
    Bar->SetVisible(Value);
    Changed = true;
}

void TbsSkinCustomListView::UpDateScrollBars()
{
    // FromSB is set while a bar moves the view: writing the view's position back into the bar at
    // that moment would disturb the user's drag. The other tests skip a view with no window, one
    // too small to scroll, and a nested call.
    if (!HandleAllocated() || FromSB || Width() <= 5 || Height() <= 5 || FInCheckScrollBars)
        return;
    const HWND h = Handle();
    int vmin = 0, vmax = 0, hmin = 0, hmax = 0;
    GetScrollRange(h, SB_VERT, &vmin, &vmax);
    GetScrollRange(h, SB_HORZ, &hmin, &hmax);
    const int vpos = GetScrollPos(h, SB_VERT), hpos = GetScrollPos(h, SB_HORZ);
    bool changed = false;
    switch (ViewStyle()) {
    case vsIcon:
    case vsSmallIcon: {
        // Icon views scroll in pixels, and one step is half an item: an item 48 high gives 24. The
        // minimum of 1 keeps the arrows working when there are no items.
        const int step = std::max(ItemZeroHeight() / 2, 1);
        const bool v = Height() < vmax && Visible();
        SetBarVisible(FVScrollBar, v, changed);
        if (v) {
            if (FVScrollBar) {
                SetBarSteps(FVScrollBar, step, step);
                SetBarRange(FVScrollBar, vmin, vmax, vpos, Height());
            }
            // The position is remembered even without a linked bar, as the bar handlers work out
            // how far to scroll from this value.
            FOldVScrollBarPos = vpos;
        }
        const bool hv = Width() < hmax && Visible();
        SetBarVisible(FHScrollBar, hv, changed);
        if (hv) {
            if (FHScrollBar) {
                SetBarSteps(FHScrollBar, step, step);
                SetBarRange(FHScrollBar, hmin, hmax, hpos, Width());
            }
            FOldHScrollBarPos = hpos;
        }
        break;
    }
    case vsList: {
        SetBarVisible(FVScrollBar, false, changed);
        int itemWidth = Items()->Count() > 0 ? ItemDisplayRect(0, drBounds).Width() : 1;
        // Guards the division below: Width() / itemWidth needs at least 1.
        if (itemWidth <= 0)
            itemWidth = 1;
        const int perPage = int(SendMessage(h, LVM_GETCOUNTPERPAGE, 0, 0));
        const int count = int(SendMessage(h, LVM_GETITEMCOUNT, 0, 0));
        const bool hv = perPage < count && Visible();
        SetBarVisible(FHScrollBar, hv, changed);
        if (hv) {
            if (FHScrollBar) {
                // In list style the horizontal unit is a column, so the page is the number of
                // columns that fit: a width of 300 with items 100 wide gives 3.
                SetBarRange(FHScrollBar, hmin, hmax, hpos, Width() / itemWidth);
                SetBarSteps(FHScrollBar, 1, 1);
            }
            FOldHScrollBarPos = hpos;
        }
        break;
    }
    case vsReport: {
        const int perPage = int(SendMessage(h, LVM_GETCOUNTPERPAGE, 0, 0));
        // The range ends at the last row's index, so the row count is vmax + 1. Ten rows give vmax
        // 9, and with 10 rows per page 10 < 10 is false and no bar is shown; with twelve rows it
        // is. The sum is made in 64 bits so that the largest vmax cannot overflow.
        const bool v = int64_t(perPage) < int64_t(vmax) + 1 && Visible();
        SetBarVisible(FVScrollBar, v, changed);
        if (v) {
            if (FVScrollBar) {
                SetBarRange(FVScrollBar, vmin, vmax, vpos, perPage);
                SetBarSteps(FVScrollBar, 1, perPage > 0 ? perPage : 1);
            }
            FOldVScrollBarPos = vpos;
        }
        const bool hv = Width() < hmax && Visible();
        SetBarVisible(FHScrollBar, hv, changed);
        if (hv) {
            if (FHScrollBar)
                SetBarRange(FHScrollBar, hmin, hmax, hpos, Width());
            FOldHScrollBarPos = hpos;
        }
        break;
    }
    }
    // The horizontal bar has to know whether the vertical one stands beside it, and this is
    // settled only after both have been shown or hidden.
    if (FVScrollBar && FHScrollBar && FHScrollBar->Both() != FVScrollBar->Visible())
        FHScrollBar->SetBoth(FVScrollBar->Visible());
    if (changed && Align() != alNone && Parent()) {
        // A bar that appears or goes changes the room of an aligned view. The new layout sends
        // WM_SIZE to this view, and the flag keeps that from starting another round.
        TFlagScope guard(FInCheckScrollBars);
        Parent()->Realign();
    }
}

void TbsSkinCustomListView::VScrollBarChange(TObject*)
{
    if (!FVScrollBar)
        return;
    TFlagScope guard(FromSB);
    // An open caption editor would stay where it is while the rows move under it, so editing ends
    // first.
    if (IsEditing())
        EndEdit(false);
    const int pos = FVScrollBar->Position();
    const int64_t delta = int64_t(pos) - FOldVScrollBarPos;
    // Scroll takes pixels, but in these two styles the bar counts rows. Going from 10 to 13 with
    // rows 17 high scrolls by 3 * 17 = 51. The product is made in 64 bits and clamped, so a jump
    // through a very long list cannot wrap round.
    if (ViewStyle() == vsList || ViewStyle() == vsReport)
        Scroll(0, int(std::clamp<int64_t>(delta * ItemZeroHeight(), INT32_MIN, INT32_MAX)));
    else
        Scroll(0, int(std::clamp<int64_t>(delta, INT32_MIN, INT32_MAX)));
    FOldVScrollBarPos = pos;
}

void TbsSkinCustomListView::HScrollBarChange(TObject*)
{
    if (!FHScrollBar)
        return;
    TFlagScope guard(FromSB);
    if (IsEditing())
        EndEdit(false);
    const int pos = FHScrollBar->Position();
    const int64_t delta = int64_t(pos) - FOldHScrollBarPos;
    if (ViewStyle() == vsList) {
        // The list style moves by whole columns, so the distance is sent as single line steps:
        // from 5 to 2 the delta is -3 and three SB_LINELEFT messages follow.
        const WPARAM code = delta < 0 ? SB_LINELEFT : SB_LINERIGHT;
        TComponentGuard alive(this);
        for (int64_t i = 0; i < (delta < 0 ? -delta : delta) && alive.Alive(); ++i)
            SendMessage(Handle(), WM_HSCROLL, code, 0);
        if (!alive.Alive())
            return;
    } else
        Scroll(int(std::clamp<int64_t>(delta, INT32_MIN, INT32_MAX)), 0);
    FOldHScrollBarPos = pos;
}

// ---------------------------------------------------------------------------------------------------------
// The header

bool TbsSkinCustomListView::HeaderShown() const { return FHeaderHandle != 0 && IsWindow(FHeaderHandle); }

void TbsSkinCustomListView::SubclassHeader(HWND Header)
{
    // At most one header is hooked at a time, so a former one is let go before the new handle is
    // stored.
    ReleaseHeader();
    FHeaderHandle = Header;
    FHeaderInstance = PushWindowHook(Header, [this](TMessage& Message, const TWindowHookNext& Next) {
        HeaderWndProc(Message, Next);
    });
}

// May be called with nothing hooked. Clearing the handle makes HeaderShown false, which switches
// off the header painting and the redraws that depend on it.
void TbsSkinCustomListView::ReleaseHeader()
{
    if (FHeaderInstance)
        RemoveWindowHook(FHeaderInstance);
    FHeaderInstance = 0;
    FHeaderHandle = 0;
}

void TbsSkinCustomListView::HeaderWndProc(TMessage& Message, const TWindowHookNext& Next)
{
    switch (Message.Msg) {
    case WM_WINDOWPOSCHANGING:
        // The header always reaches 25 px past the view, so no gap shows at its right end.
        if (auto* wp = reinterpret_cast<WINDOWPOS*>(Message.LParam))
            wp->cx += 25;
        return;
    case WM_PAINT:
        PaintHeader(HDC(Message.WParam));
        Message.Result = 0;
        return;
    case WM_ERASEBKGND: Message.Result = 1; return;
    default: break;
    }
    // The handle is copied because the default handling can release or replace the header; the
    // tests after Next then refer to the window that received the message.
    const HWND h = FHeaderHandle;
    TComponentGuard guard(this);
    Next(Message);
    if (!guard.Alive() || !IsWindow(h))
        return;
    switch (Message.Msg) {
    case WM_MOUSEMOVE:
        // While a divider is dragged the sections change width under the mouse, so the whole
        // header is redrawn with each move.
        if (FDevDown)
            RedrawWindow(h, nullptr, 0, RDW_INVALIDATE);
        break;
    case WM_LBUTTONDOWN: {
        const TPoint p = LParamToPoint(Message.LParam);
        FActiveSection = -1;
        const int count = int(SendMessage(h, HDM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            if (GetHeaderSectionRect(i).Contains(p)) {
                FActiveSection = i;
                break;
            }
        HDHITTESTINFO info;
        info.pt = p;
        SendMessage(h, HDM_HITTEST, 0, LPARAM(&info));
        // A press on a divider resizes a column and is no click on the section, so FHeaderDown
        // stays false and PaintHeader shows no section pressed.
        FDevDown = info.flags == HHT_ONDIVIDER;
        FHeaderDown = !FDevDown;
        RedrawWindow(h, nullptr, 0, RDW_INVALIDATE);
        break;
    }
    case WM_LBUTTONUP:
        FHeaderDown = false;
        FDevDown = false;
        FActiveSection = -1;
        RedrawWindow(h, nullptr, 0, RDW_INVALIDATE);
        break;
    default: break;
    }
}

TRect TbsSkinCustomListView::GetHeaderSectionRect(int Index)
{
    TRect r;
    int item = Index;
    // With full drag the header can show its items in another order, and Index is then a place
    // counted from the left. With the order 2, 0, 1 the Index 0 asks for item 2. If the order
    // cannot be read, Index itself is used.
    if (FullDrag()) {
        const int n = Columns()->Count();
        if (Index >= 0 && Index < n) {
            std::vector<int> order(size_t(n), 0);
            if (SendMessage(FHeaderHandle, HDM_GETORDERARRAY, WPARAM(n), LPARAM(order.data())))
                item = order[size_t(Index)];
        }
    }
    if (!SendMessage(FHeaderHandle, HDM_GETITEMRECT, WPARAM(item), LPARAM(&r)))
        return TRect{};
    return r;
}

void TbsSkinCustomListView::GetHeaderSkinData()
{
    // Cleared before the lookup, so that every early return leaves the header in its plain look.
    FHIndex = -1;
    HPicture = nullptr;
    if (!FSD || FSD->Empty)
        return;
    // The header entry, else the tool-bar button's; an entry of another kind counts as missing.
    TbsDataSkinButtonControl* e = nullptr;
    for (const std::string& name : {FHeaderSkinDataName, std::string("resizetoolbutton")}) {
        const int i = FSD->GetControlIndex(name);
        if (i == -1)
            continue;
        if ((e = dynamic_cast<TbsDataSkinButtonControl*>(FSD->CtrlList->Items(i))) != nullptr) {
            FHIndex = i;
            break;
        }
    }
    if (!e)
        return;
    HPicture = FSD->ActivePicture(e->PictureIndex);
    HLTPt = e->LTPoint;
    HRTPt = e->RTPoint;
    HLBPt = e->LBPoint;
    HRBPt = e->RBPoint;
    HSkinRect = e->SkinRect;
    HClRect = e->ClRect;
    HStretchEffect = e->StretchEffect;
    HLeftStretch = e->LeftStretch;
    HTopStretch = e->TopStretch;
    HRightStretch = e->RightStretch;
    HBottomStretch = e->BottomStretch;
    HStretchType = e->StretchType;
    HFontColor = e->FontColor;
    HActiveFontColor = e->ActiveFontColor;
    HDownFontColor = e->DownFontColor;
    // Missing states fall back step by step: the active look to the normal one, the pressed look
    // to the active one. An entry with just SkinRect shows that same image for all three.
    HActiveSkinRect = RectIsEmpty(e->ActiveSkinRect) ? HSkinRect : e->ActiveSkinRect;
    HDownSkinRect = RectIsEmpty(e->DownSkinRect) ? HActiveSkinRect : e->DownSkinRect;
}

bool TbsSkinCustomListView::HeaderFaceDrawable() const
{
    if (FHIndex == -1 || !HPicture || HPicture->Empty() || RectIsEmpty(HSkinRect))
        return false;
    auto inside = [this](const TRect& r) {
        return r.Left >= 0 && r.Top >= 0 && r.Right <= HPicture->Width() && r.Bottom <= HPicture->Height();
    };
    // Both rectangles that faces are cut from must lie inside the picture. If either does not, the
    // whole header is drawn plain, so skinned and plain sections do not stand side by side.
    return inside(HSkinRect) && inside(HDownSkinRect);
}

void TbsSkinCustomListView::PaintHeader(HDC DC)
{
    const HWND h = FHeaderHandle;
    if (!h || !IsWindow(h))
        return;
    PAINTSTRUCT ps;
    HDC dc = DC;
    const bool own = dc == 0;
    if (own && (dc = BeginPaint(h, &ps)) == 0)
        return;
    // A DC of the caller stays the caller's; only BeginPaint's is ended here.
    struct TEnd {
        HWND H;
        PAINTSTRUCT* Ps;
        bool Own;
        ~TEnd()
        {
            if (Own)
                EndPaint(H, Ps);
        }
    } end{h, &ps, own};
    TBoundCanvas canvas(dc);
    canvas.Font()->Assign(Font());
    // Measured once for the header; DrawHeaderSection centres each caption by this height, so
    // captions with and without tall letters share a baseline.
    FHeaderTextHeight = canvas.TextHeight("W");
    int right = 0;
    // The header window and the Columns collection can differ for a moment while columns are added
    // or removed; the smaller count keeps both lookups in range.
    const int count = std::min(int(SendMessage(h, HDM_GETITEMCOUNT, 0, 0)), Columns()->Count());
    // The entry is looked up once for the whole header: it cannot change while the header paints.
    GetHeaderSkinData();
    // A section's drawing handler may destroy the view. The loop then leaves at once, and the end
    // of the paint still works because it uses only local values.
    TComponentGuard guard(this);
    for (int i = 0; i < count; ++i) {
        const TRect r = GetHeaderSectionRect(i);
        DrawHeaderSection(&canvas, Columns()->Items(i), r, i == FActiveSection && FHeaderDown);
        if (!guard.Alive())
            return;
        right = std::max(right, r.Right);
    }
    TRect wr;
    GetWindowRect(h, &wr);
    // The part to the right of the last section: with sections up to 240 and a header 325 wide it
    // runs from 240 to 326.
    const TRect rest = Rect(right, 0, wr.Width() + 1, wr.Height());
    if (!RectIsEmpty(rest))
        DrawHeaderRest(&canvas, rest);
}

void TbsSkinCustomListView::DrawHeaderRest(TCanvas* Cnvs, const TRect& R)
{
    if (!HeaderFaceDrawable()) {
        TRect r = R;
        Cnvs->Brush()->SetStyle(bsSolid);
        Cnvs->Brush()->SetColor(clBtnFace);
        Cnvs->FillRect(r);
        Frame3D(Cnvs, r, clBtnShadow, clBtnShadow, 1);
        return;
    }
    const int w = R.Width(), hgt = R.Height();
    if (w > MaxSkinFaceSide || hgt > MaxSkinFaceSide)
        return;
    TBitmap b;
    const int sw = GetRectWidth(HSkinRect), sh = GetRectHeight(HSkinRect);
    // A skin with a bottom left point has four corners and grows both ways. Stretching a 60 by 20
    // image to 85 by 24 gives dW 25 and dH 4, so a bottom right point at 55, 15 moves to 80, 19
    // while the top left one stays.
    if (NonZero(HLBPt)) {
        const int dW = w - sw, dH = hgt - sh;
        HNewLTPoint = HLTPt;
        HNewRTPoint = TPoint{HRTPt.X + dW, HRTPt.Y};
        HNewLBPoint = TPoint{HLBPt.X, HLBPt.Y + dH};
        HNewRBPoint = TPoint{HRBPt.X + dW, HRBPt.Y + dH};
        HNewClRect = Rect(HClRect.Left, HClRect.Top, HClRect.Right + dW, HClRect.Bottom + dH);
        ComposeSkinImageLeft(HLTPt, HRTPt, HLBPt, HRBPt, HClRect, HNewLTPoint, HNewRTPoint, HNewLBPoint, HNewRBPoint,
                             HNewClRect, &b, HPicture, HSkinRect, w, hgt, true, HLeftStretch, HTopStretch,
                             HRightStretch, HBottomStretch, HStretchEffect, HStretchType);
        Cnvs->Draw(R.Left, R.Top, &b);
    } else {
        // Without bottom corners the skin grows only in width: the strip is composed at its own
        // height and then stretched to the height of the header.
        ComposeHorzSkinImageLeft(HLTPt.X, sw - HRTPt.X, &b, HPicture, HSkinRect, w, sh, HStretchEffect);
        if (b.Empty())
            return;
        Cnvs->StretchDraw(R, &b);
    }
}

void TbsSkinCustomListView::ForgetHeaderFaces()
{
    FHeaderFaces.clear();
    FHeaderFacesPicture = nullptr;
    FHeaderFacesIndex = -1;
}

// Returns the face for this size and state, composing it on the first request. The cache owns the
// bitmap and may drop it on a later call, so the pointer is for immediate use only.
TBitmap* TbsSkinCustomListView::HeaderFace(int W, int H, bool Pressed)
{
    // The faces are valid for one picture and one entry; a change of either empties the cache,
    // even if nobody called ForgetHeaderFaces.
    if (HPicture != FHeaderFacesPicture || FHIndex != FHeaderFacesIndex) {
        ForgetHeaderFaces();
        FHeaderFacesPicture = HPicture;
        FHeaderFacesIndex = FHIndex;
    }
    for (auto& f : FHeaderFaces)
        if (f->W == W && f->H == H && f->Pressed == Pressed)
            return &f->Face;
    // A header shows a handful of sizes; a column dragged wider makes new ones, so old ones go first.
    if (FHeaderFaces.size() >= 32)
        FHeaderFaces.erase(FHeaderFaces.begin());
    auto face = std::make_unique<THeaderFace>();
    face->W = W;
    face->H = H;
    face->Pressed = Pressed;
    TBitmap& b = face->Face;
    b.SetSize(W, H);
    const TRect src = Pressed ? HDownSkinRect : HSkinRect;
    if (NonZero(HLBPt)) {
        const int dW = W - GetRectWidth(HSkinRect), dH = H - GetRectHeight(HSkinRect);
        HNewLTPoint = HLTPt;
        HNewRTPoint = TPoint{HRTPt.X + dW, HRTPt.Y};
        HNewLBPoint = TPoint{HLBPt.X, HLBPt.Y + dH};
        HNewRBPoint = TPoint{HRBPt.X + dW, HRBPt.Y + dH};
        HNewClRect = Rect(HClRect.Left, HClRect.Top, HClRect.Right + dW, HClRect.Bottom + dH);
        ComposeSkinImage(HLTPt, HRTPt, HLBPt, HRBPt, HClRect, HNewLTPoint, HNewRTPoint, HNewLBPoint, HNewRBPoint,
                         HNewClRect, &b, HPicture, src, W, H, true, HLeftStretch, HTopStretch, HRightStretch,
                         HBottomStretch, HStretchEffect, HStretchType);
    } else {
        TBitmap strip;
        const int sw = GetRectWidth(src), sh = GetRectHeight(src);
        // As in DrawHeaderRest, the strip has the skin's own height. It is copied as it is when it
        // already fits, and stretched to W by H otherwise.
        ComposeHorzSkinImage(HLTPt.X, sw - HRTPt.X, &strip, HPicture, src, W, sh, HStretchEffect);
        if (!strip.Empty()) {
            if (strip.Height() == H && strip.Width() == W)
                b.Canvas()->Draw(0, 0, &strip);
            else
                b.Canvas()->StretchDraw(Rect(0, 0, W, H), &strip);
        }
    }
    // The composition may have resized the bitmap: the face keeps the section's size.
    if (b.Width() != W || b.Height() != H)
        b.SetSize(W, H);
    FHeaderFaces.push_back(std::move(face));
    return &FHeaderFaces.back()->Face;
}

void TbsSkinCustomListView::DrawHeaderSection(TCanvas* Cnvs, TListColumn* Column, const TRect& R, bool Pressed)
{
    const int w = R.Width(), hgt = R.Height();
    if (w <= 0 || hgt <= 0 || w > MaxSkinFaceSide || hgt > MaxSkinFaceSide)
        return;
    const bool skinned = HeaderFaceDrawable();
    const TColor fontColor = !skinned ? clBtnText : Pressed ? HDownFontColor : HFontColor;
    // With a handler the section is a bitmap of its own, handed to it; otherwise the section's face (a
    // composed bitmap kept for its size) is copied once and the caption drawn over it.
    TBitmap own;
    TCanvas* c = Cnvs;
    int ox = R.Left, oy = R.Top;
    const bool handler = OnDrawHeaderSection.Assigned();
    if (handler) {
        // The bitmap has its own origin, so the drawing below starts at 0, 0 in place of the
        // section's position in the header.
        own.SetSize(w, hgt);
        c = own.Canvas();
        ox = oy = 0;
    }
    if (!skinned) {
        TRect r = Bounds(ox, oy, w, hgt);
        const TColor frame = Pressed ? TColor(RGB(59, 107, 183)) : clBtnShadow;
        Frame3D(c, r, frame, frame, 1);
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(Pressed ? TColor(RGB(162, 188, 228)) : clBtnFace);
        c->FillRect(r);
    } else
        c->Draw(ox, oy, HeaderFace(w, hgt, Pressed));
    // The header's canvas keeps its font from one section to the next, so it is set again only
    // when the colour differs. A handler's bitmap has a new canvas and needs the font each time.
    if (handler || c->Font()->Color() != fontColor) {
        c->Font()->Assign(Font());
        c->Font()->SetColor(fontColor);
    }
    if (handler) {
        OnDrawHeaderSection(c, Column, Pressed, Rect(0, 0, w, hgt));
        Cnvs->Draw(R.Left, R.Top, &own);
        return;
    }
    const TRect content = Rect(ox + 5, oy, ox + w - 5, oy + hgt);
    c->Brush()->SetStyle(bsClear);
    std::string caption = Column ? Column->Caption() : std::string();
    const size_t wholeSize = caption.size();
    TCustomImageList* images = SmallImages();
    const int imageIndex = Column ? Column->ImageIndex() : -1;
    int x = content.Left, textX;
    const int cw = content.Width();
    const TAlignment align = Column ? Column->Alignment() : taLeftJustify;
    if (images && imageIndex >= 0 && imageIndex < images->Count()) {
        const int iw = images->Width();
        // The image and a gap of 10 take their share of the width first, and the caption is
        // shortened to what is left.
        FitTextToWidth(c, caption, cw - iw - 10);
        // A caption that was cut fills the room from the left.
        if (caption.size() == wholeSize && align != taLeftJustify) {
            const int tw = c->TextWidth(caption);
            // Image, gap and caption are placed as one block. For a section from 0 to 100 the
            // content runs from 5 to 95; with a 16 pixel image and text 30 wide, right alignment
            // puts the image at 39 and the text at 65, ending at 95. Centred, the image starts at
            // 5 + 34 / 2 = 22.
            if (align == taRightJustify)
                x = content.Right - tw - iw - 10;
            else
                x = content.Left + (cw - (tw + iw + 10)) / 2;
        }
        images->Draw(c, x, content.Top + (content.Height() - images->Height()) / 2, imageIndex, true);
        textX = x + iw + 10;
    } else {
        FitTextToWidth(c, caption, cw);
        if (align != taLeftJustify) {
            const int tw = c->TextWidth(caption);
            x = align == taRightJustify ? content.Right - tw : content.Left + (cw - tw) / 2;
        }
        textX = x;
    }
    // Centred by halves: a section 24 high with a text height of 13 gives 12 - 6 = 6, and an odd
    // font height moves the caption up one more pixel, to 5.
    int top = content.Top + content.Height() / 2 - FHeaderTextHeight / 2;
    if (c->Font()->Height() % 2 != 0)
        --top;
    c->TextRect(content, textX, top, caption);
}
