// The skinned scroll box.
#include "bsReference.h"
#include "bsSkinBoxCtrls.h"

#include <algorithm>
#include <climits>

namespace {

// Sums of coordinates saturate instead of overflowing (children may lie a million pixels out).
int SatAdd(int64_t A, int64_t B) { return int(std::clamp<int64_t>(A + B, INT_MIN / 2, INT_MAX / 2)); }

} // namespace

TbsSkinScrollBox::TbsSkinScrollBox(TComponent* AOwner) : TbsSkinCustomControl(AOwner)
{
    // This style lets a designer drop controls into the box; they become the children that
    // GetRange measures.
    FControlStyle |= csAcceptsControls;
    FSkinDataName = "scrollbox";
    // The size goes straight into the fields, so SetBounds and the range work it starts do not run
    // during construction.
    FWidth = 150;
    FHeight = 150;
}

TbsSkinScrollBox::~TbsSkinScrollBox() = default;

void TbsSkinScrollBox::SetBorderStyle(TbsSkinBorderStyle Value)
{
    if (Value == FBorderStyle)
        return;
    FBorderStyle = Value;
    // WM_NCCALCSIZE takes the frame's width from the client area, so the window is rebuilt to have
    // it measured again for the new style.
    if (HandleAllocated())
        RecreateWnd();
}

// Slot is the bar member of the chosen axis. The bar is hidden and its events are tied to this box
// before GetRange decides whether the content needs it.
void TbsSkinScrollBox::LinkBar(TbsSkinScrollBar*& Slot, TbsSkinScrollBar* Value, bool Vertical)
{
    SetReference(this, Slot, Value);
    if (Value) {
        Value->SetCanFocused(false);
        Value->SetEnabled(true);
        Value->SetVisible(false);
        Value->OnChange = Vertical ? TNotifyEvent(this, &TbsSkinScrollBox::VBarChange)
                                   : TNotifyEvent(this, &TbsSkinScrollBox::HBarChange);
        Value->OnLastChange = TNotifyEvent(this, &TbsSkinScrollBox::BarLastChange);
    }
    GetRange(Vertical);
}

void TbsSkinScrollBox::SetVScrollBar(TbsSkinScrollBar* Value) { LinkBar(FVScrollBar, Value, true); }
void TbsSkinScrollBox::SetHScrollBar(TbsSkinScrollBar* Value) { LinkBar(FHScrollBar, Value, false); }

void TbsSkinScrollBox::Notification(TComponent* AComponent, TOperation Operation)
{
    TbsSkinCustomControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // A bar can be freed before the box; the scrolling methods treat a null pointer as an axis
    // without a bar.
    if (AComponent == FVScrollBar)
        FVScrollBar = nullptr;
    if (AComponent == FHScrollBar)
        FHScrollBar = nullptr;
}

// Amount is the change of the scroll position, so the children go the opposite way: from position
// 10 to 30 it is 20, and a child at 5 lands at -15.
void TbsSkinScrollBox::MoveChildren(bool Vertical, int Amount)
{
    if (Amount == 0)
        return;
    if (Vertical)
        ScrollBy(0, -Amount);
    else
        ScrollBy(-Amount, 0);
    // A stretched background does not scroll with the children.
    if (FIndex != -1 && StretchEffect)
        Repaint();
}

// Moves the children by the distance from the last recorded position: from 40 to 55 they go 15
// pixels left. Code that moves them on another path must also update FOldHScrollBarPos, or the
// next change would count that distance again.
void TbsSkinScrollBox::HBarChange(TObject*)
{
    if (!FHScrollBar)
        return;
    const int pos = FHScrollBar->Position();
    MoveChildren(false, pos - FOldHScrollBarPos);
    FOldHScrollBarPos = pos;
}

void TbsSkinScrollBox::VBarChange(TObject*)
{
    if (!FVScrollBar)
        return;
    const int pos = FVScrollBar->Position();
    MoveChildren(true, pos - FOldVScrollBarPos);
    FOldVScrollBarPos = pos;
}

void TbsSkinScrollBox::BarLastChange(TObject*) { Invalidate(); }

void TbsSkinScrollBox::UpDateScrollRange()
{
    GetHRange();
    GetVRange();
}

void TbsSkinScrollBox::GetHRange() { GetRange(false); }
void TbsSkinScrollBox::GetVRange() { GetRange(true); }

// Fits one bar to the children. V is the length of the view, P the scroll position and B the
// content's far edge in client coordinates, which scrolling has already shifted, so B + P is the
// full length. Content of 250 in a view of 100 gives the range 0 to 249; at position 50 B is 200
// and the sum is still 250.
void TbsSkinScrollBox::GetRange(bool Vertical)
{
    TbsSkinScrollBar* bar = Vertical ? FVScrollBar : FHScrollBar;
    // Showing a bar and realigning below can resize the box and lead back here through SetBounds;
    // the flag ends such nested calls.
    if (!bar || FInCheckScrollBars || !Parent())
        return;
    int& sizeOffset = Vertical ? FVSizeOffset : FHSizeOffset;
    int& oldPos = Vertical ? FOldVScrollBarPos : FOldHScrollBarPos;
    const TRect cr = ClientRect();
    const int V = Vertical ? cr.Height() : cr.Width();
    // The far edge of the farthest visible child (0 without one; a child wholly before the view counts).
    int B = INT_MIN;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (c->Visible())
            B = std::max(B, Vertical ? SatAdd(c->Top(), c->Height()) : SatAdd(c->Left(), c->Width()));
    }
    // INT_MIN tells a box without visible children from one whose children all end before the
    // view, where B is negative.
    if (B == INT_MIN)
        B = 0;
    const int P = bar->Position();
    bool show;
    if (V < SatAdd(B, P)) {
        show = true;
        const int AMax = SatAdd(SatAdd(P, B), -1);
        // Example: content 300 at position 150, the view grown from 150 to 200. B is 150 and
        // sizeOffset 50, so the position drops to 100 and the children move down 50, which puts
        // their end at 200. Capping sizeOffset at P keeps the position from going below 0.
        if (P > 0 && B < V && sizeOffset > 0) {
            // The box grew while scrolled: the children follow its bottom edge.
            sizeOffset = std::min(sizeOffset, P);
            bar->SetRange(0, AMax, P - sizeOffset, V);
            MoveChildren(Vertical, -sizeOffset);
        } else if (sizeOffset == 0 && AMax < bar->Max() && P > 0 && B < V) {
            // The content shrank: no empty space is left after it.
            const int D = std::min(P, V - B);
            // D is the gap after the content, but no more than P. Content shrunk from 300 to 220
            // at position 150 in a view of 100 has B at 70, so D is 30, the position becomes 120
            // and the content ends at the view's edge.
            MoveChildren(Vertical, -D);
            bar->SetRange(0, AMax, P - D, V);
        } else
            bar->SetRange(0, AMax, P, V);
        // A recorded growth is used up by one pass; left set, it would shift the children again on
        // the next call.
        sizeOffset = 0;
        oldPos = bar->Position();
    } else {
        // Everything fits, so the children go back to their unscrolled places before the position
        // is dropped.
        if (P > 0)
            MoveChildren(Vertical, -P);
        sizeOffset = 0;
        oldPos = 0;
        // The empty range also serves as a mark: HScroll and VScroll do nothing at page size 0,
        // and CM_VISIBLECHANGED keeps a bar hidden whose Max is not above its Min.
        bar->SetRange(0, 0, 0, 0);
        show = false;
    }
    if (show != bar->Visible()) {
        FInCheckScrollBars = true;
        bar->SetVisible(show);
        FInCheckScrollBars = false;
        if (Align() != alNone) {
            FInCheckScrollBars = true;
            Parent()->Realign();
            Realign();
            FInCheckScrollBars = false;
        }
    }
    if (FHScrollBar && FVScrollBar)
        FHScrollBar->SetBoth(FVScrollBar->Visible());
}

// Scrolls from code. The position is clamped first, and the outer max lets Min win when the page
// is larger than the range. The children are moved before the bar because the distance is taken
// from its old position; the new one is then recorded for HBarChange.
void TbsSkinScrollBox::HScroll(int APosition)
{
    if (!FHScrollBar || FHScrollBar->PageSize() == 0)
        return;
    APosition = std::max(std::min(APosition, FHScrollBar->Max() - FHScrollBar->PageSize()), FHScrollBar->Min());
    MoveChildren(false, APosition - FHScrollBar->Position());
    FHScrollBar->SimplySetPosition(APosition);
    FOldHScrollBarPos = FHScrollBar->Position();
}

void TbsSkinScrollBox::VScroll(int APosition)
{
    if (!FVScrollBar || FVScrollBar->PageSize() == 0)
        return;
    APosition = std::max(std::min(APosition, FVScrollBar->Max() - FVScrollBar->PageSize()), FVScrollBar->Min());
    MoveChildren(true, APosition - FVScrollBar->Position());
    FVScrollBar->SimplySetPosition(APosition);
    FOldVScrollBarPos = FVScrollBar->Position();
}

void TbsSkinScrollBox::ScrollToControl(TControl* C)
{
    // Left and Top are relative to the direct parent, so a deeper descendant cannot be measured
    // here.
    if (!C || C->Parent() != this)
        return;
    const TRect cr = ClientRect();
    // The far edge into view; a child larger than the view, or one before its start, shows its near edge.
    auto delta = [](int Near, int Size, int View) -> int {
        // In a view of 100, a child at 120 of size 30 ends at 150 and gives 50; one at -10 gives
        // -10; one at 20 of size 140 gives 20, which brings its start to 0.
        const int Far = SatAdd(Near, Size);
        if (Near < 0 || Size > View)
            return Near;
        return Far > View ? Far - View : 0;
    };
    if (FHScrollBar && FHScrollBar->Visible())
        if (const int d = delta(C->Left(), C->Width(), cr.Width()))
            HScroll(SatAdd(FHScrollBar->Position(), d));
    if (FVScrollBar && FVScrollBar->Visible())
        if (const int d = delta(C->Top(), C->Height(), cr.Height()))
            VScroll(SatAdd(FVScrollBar->Position(), d));
}

void TbsSkinScrollBox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // The old size must be read before the inherited call replaces it. Growing from 150 to 200
    // records 50 for GetRange; a first sizing from 0 does not count as growth.
    const int oldW = Width(), oldH = Height();
    TbsSkinCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    FHSizeOffset = (oldW != 0 && Width() > oldW) ? Width() - oldW : 0;
    if (Align() != alNone)
        GetHRange();
    FVSizeOffset = (oldH != 0 && Height() > oldH) ? Height() - oldH : 0;
    if (Align() != alNone)
        GetVRange();
}

// Gives aligned children the whole scrolled content to lie in, not just the visible part. At
// vertical position 50 with Max 249 and a client height of 100, the area runs from -50 to 199.
void TbsSkinScrollBox::AdjustClientRect(TRect& Rect)
{
    const TRect cr = ClientRect();
    if (FHScrollBar && FHScrollBar->Visible()) {
        Rect.Left = -FHScrollBar->Position();
        Rect.Right = Rect.Left + std::max(FHScrollBar->Max(), cr.Width());
    } else {
        Rect.Left = 0;
        Rect.Right = cr.Width();
    }
    if (FVScrollBar && FVScrollBar->Visible()) {
        Rect.Top = -FVScrollBar->Position();
        Rect.Bottom = Rect.Top + std::max(FVScrollBar->Max(), cr.Height());
    } else {
        Rect.Top = 0;
        Rect.Bottom = cr.Height();
    }
    TbsSkinCustomControl::AdjustClientRect(Rect);
}

void TbsSkinScrollBox::CreateParams(TCreateParams& Params)
{
    TbsSkinCustomControl::CreateParams(Params);
    // With these class styles Windows would redraw the whole client area on every change of size.
    Params.WindowClass.style &= ~UINT(CS_HREDRAW | CS_VREDRAW);
}

void TbsSkinScrollBox::GetSkinData()
{
    TbsSkinCustomControl::GetSkinData();
    // Reset on each call, so that an index from an earlier skin does not outlive it.
    BGPictureIndex = -1;
    // A background picture the skin does not have counts as none.
    if (auto* e = dynamic_cast<TbsDataSkinScrollBoxControl*>(Entry()); e && FSD->ActivePicture(e->BGPictureIndex))
        BGPictureIndex = e->BGPictureIndex;
}

void TbsSkinScrollBox::ChangeSkinData()
{
    TbsSkinCustomControl::ChangeSkinData();
    // The new skin may have other frame margins, and the rebuilt window measures them in
    // WM_NCCALCSIZE.
    if (HandleAllocated())
        RecreateWnd();
    if (Parent() && ((FVScrollBar && FVScrollBar->Align() != alNone) || (FHScrollBar && FHScrollBar->Align() != alNone)))
        Parent()->Realign();
}

void TbsSkinScrollBox::CreateControlDefaultImage(TBitmap* B)
{
    B->Canvas()->Brush()->SetStyle(bsSolid);
    B->Canvas()->Brush()->SetColor(Color());
    B->Canvas()->FillRect(ClientRect());
}

// Copies Part out of Picture and covers the box with it, stretched or repeated. A Part that is
// empty or reaches outside the picture paints nothing.
void TbsSkinScrollBox::PaintTile(TCanvas* C, TBitmap* Picture, const TRect& Part, const TRect& Area)
{
    const int tw = GetRectWidth(Part), th = GetRectHeight(Part);
    if (!Picture || tw <= 0 || th <= 0 || Part.Left < 0 || Part.Top < 0 || Part.Right > Picture->Width() ||
        Part.Bottom > Picture->Height())
        return;
    TBitmap tile;
    tile.SetSize(tw, th);
    tile.Canvas()->CopyRect(Rect(0, 0, tw, th), Picture->Canvas(), Part);
    const int w = GetRectWidth(Area), h = GetRectHeight(Area);
    if (StretchEffect && w > 0 && h > 0) {
        switch (StretchType) {
        case bsstFull: C->StretchDraw(Rect(0, 0, Width(), Height()), &tile); return;
        case bsstHorz:
            // The extra step covers the remainder: a width of 150 with tiles of 40 takes four, up
            // to 160, and the clip region set in Paint cuts the rest.
            for (int i = 0, x = 0; i <= Width() / tw; ++i, x += tw)
                C->StretchDraw(Rect(x, 0, x + tw, Height()), &tile);
            return;
        case bsstVert:
            for (int i = 0, y = 0; i <= Height() / th; ++i, y += th)
                C->StretchDraw(Rect(0, y, Width(), y + th), &tile);
            return;
        }
    }
    C->TileDraw(0, 0, w / tw + 1, h / th + 1, &tile);
}

void TbsSkinScrollBox::Paint()
{
    GetSkinData();
    const TRect cr = ClientRect();
    if (FIndex == -1) {
        Canvas()->Brush()->SetStyle(bsSolid);
        Canvas()->Brush()->SetColor(Color());
        Canvas()->FillRect(cr);
        return;
    }
    if (cr.Width() < 1 || cr.Height() < 1)
        return;
    HDC dc = Canvas()->Handle();
    // The clip region belongs to the device context, so it is saved here and restored after
    // painting.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, cr.Left, cr.Top, cr.Right, cr.Bottom);
    // ClRect is relative to the skin's face, so adding the corner of SkinRect turns it into
    // picture coordinates.
    if (BGPictureIndex == -1)
        PaintTile(Canvas(), Picture,
                  TRect{SkinRect.Left + ClRect.Left, SkinRect.Top + ClRect.Top, SkinRect.Left + ClRect.Right,
                        SkinRect.Top + ClRect.Bottom},
                  cr);
    else if (TBitmap* bg = FSD->ActivePicture(BGPictureIndex))
        PaintTile(Canvas(), bg, TRect{0, 0, bg->Width(), bg->Height()}, TRect{0, 0, Width(), Height()});
    RestoreDC(dc, saved);
}

// Tells whether a frame is drawn. WM_NCCALCSIZE tests the same conditions; if the two differed,
// the frame would have no room or leave an unpainted border.
bool TbsSkinScrollBox::HasFrame()
{
    GetSkinData();
    return FBorderStyle != TbsSkinBorderStyle::bvNone && BGPictureIndex == -1;
}

void TbsSkinScrollBox::PaintFrame(HDC DC)
{
    TCanvas c;
    c.SetHandle(DC);
    const int W = Width(), H = Height();
    if (FIndex == -1) {
        c.Brush()->SetStyle(bsClear);
        const TRect r{0, 0, W, H};
        switch (FBorderStyle) {
        case TbsSkinBorderStyle::bvFrame: Draw3DFrame(&c, r, clBtnShadow, clBtnShadow); break;
        case TbsSkinBorderStyle::bvRaised: Draw3DFrame(&c, r, clBtnShadow, clBtnHighlight); break;
        case TbsSkinBorderStyle::bvLowered: Draw3DFrame(&c, r, clBtnHighlight, clBtnShadow); break;
        default: break;
        }
    } else if (Picture) {
        // The right corner points move by the extra width and the lower ones by the extra height:
        // a face 100 wide in a box of 150 takes a corner at 90 to 140.
        const int dx = W - GetRectWidth(SkinRect), dy = H - GetRectHeight(SkinRect);
        const TPoint nlt = LTPt, nrt{RTPt.X + dx, RTPt.Y}, nlb{LBPt.X, LBPt.Y + dy}, nrb{RBPt.X + dx, RBPt.Y + dy};
        const TRect ncl{ClRect.Left, ClRect.Top, ClRect.Right + dx, ClRect.Bottom + dy};
        TBitmap left, top, right, bottom;
        ComposeSkinFrame(LTPt, RTPt, LBPt, RBPt, ClRect, nlt, nrt, nlb, nrb, ncl, &left, &top, &right, &bottom,
                         Picture, SkinRect, W, H, LeftStretch, TopStretch, RightStretch, BottomStretch);
        const int topH = top.Empty() ? 0 : top.Height();
        if (!top.Empty())
            c.Draw(0, 0, &top);
        if (!left.Empty())
            c.Draw(0, topH, &left);
        if (!right.Empty())
            c.Draw(W - right.Width(), topH, &right);
        if (!bottom.Empty())
            c.Draw(0, H - bottom.Height(), &bottom);
    }
    // The canvas only borrowed the handle and gives it up before it is destroyed.
    c.SetHandle(0);
}

void TbsSkinScrollBox::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case CN_COMMAND:
        // Only a box that takes the focus moves it on a press.
        if ((FCanFocused || Message.Msg == CN_COMMAND) && DropPressWithoutFocus(Message, [this] { SetFocus(); }))
            return;
        TbsSkinCustomControl::Dispatch(Message);
        return;
    case WM_NCCALCSIZE: {
        TbsSkinCustomControl::Dispatch(Message);
        // With a nonzero WParam the rectangle is the first one in NCCALCSIZE_PARAMS; otherwise
        // LParam points to it directly.
        TRect* r = Message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                                  : reinterpret_cast<TRect*>(Message.LParam);
        GetSkinData();
        if (FBorderStyle == TbsSkinBorderStyle::bvNone || BGPictureIndex != -1)
            return;
        if (FIndex != -1) {
            r->Left += ClRect.Left;
            r->Top += ClRect.Top;
            // The margins keep the skin's own size whatever the size of the box: a face 100 wide
            // with ClRect.Right at 94 leaves 6 pixels on the right.
            r->Right -= GetRectWidth(SkinRect) - ClRect.Right;
            r->Bottom -= GetRectHeight(SkinRect) - ClRect.Bottom;
        } else
            InflateRect(*r, -1, -1);
        return;
    }
    // The frame counts as client area too, so a press on it arrives as an ordinary mouse message.
    case WM_NCHITTEST: Message.Result = HTCLIENT; return;
    case WM_NCPAINT:
        if (HasFrame() && HandleAllocated()) {
            PaintFrame(TWindowDC(Handle(), GetWindowDC(Handle())));
        }
        return;
    case SKINMSG_PAINT_NC_TO_DC:
    case SKINMSG_PAINT_FRAME_TO_DC:
        // The comma expression paints and then yields true; without a frame it yields false and
        // nothing is painted.
        if (AnswerPaintToDC(Message, [this](HDC dc) { return HasFrame() && (PaintFrame(dc), true); }))
            return;
        break;
    case WM_SIZE:
        TbsSkinCustomControl::Dispatch(Message);
        // The frame lies outside the client area, so it is redrawn separately at its new size.
        if (HandleAllocated())
            SendMessage(Handle(), WM_NCPAINT, 1, 0);
        return;
    case WM_WINDOWPOSCHANGING:
        TbsSkinCustomControl::Dispatch(Message);
        // An aligned box recomputes its ranges in SetBounds instead.
        if (HandleAllocated() && Align() == alNone) {
            GetVRange();
            GetHRange();
        }
        return;
    case CM_VISIBLECHANGED:
        TbsSkinCustomControl::Dispatch(Message);
        // The bars follow the box; shown again, only a bar with something to scroll appears.
        for (TbsSkinScrollBar* bar : {FVScrollBar, FHScrollBar})
            if (bar)
                bar->SetVisible(Visible() && bar->Max() > bar->Min());
        return;
    default: break;
    }
    TbsSkinCustomControl::Dispatch(Message);
}
