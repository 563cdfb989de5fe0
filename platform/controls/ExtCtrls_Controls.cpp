// TBevel, TSplitter, TCustomPanel and TImage.
#include "ExtCtrls.h"

#include <algorithm>
#include <typeinfo>

#include "MessageLoop.h"
#include "PngImage.h"
#include "StdCtrls.h"
#include "TextEngine.h"

// ---- TBevel ----

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner)
{
    FControlStyle |= csReplicatable;
    FWidth = 50;
    FHeight = 50;
}

void TBevel::SetShape(TBevelShape v)
{
    if (v == FShape)
        return;
    FShape = v;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle v)
{
    if (v == FStyle)
        return;
    FStyle = v;
    Invalidate();
}

// The two functions mirror each other, so changing FStyle swaps light and shadow for every shape
// that Paint draws.
TColor TBevel::Color1() const { return FStyle == bsLowered ? clBtnShadow : clBtnHighlight; }
TColor TBevel::Color2() const { return FStyle == bsLowered ? clBtnHighlight : clBtnShadow; }

// Strokes the left and top edges in c1, then the right and bottom edges in c2. R holds the
// coordinates to draw on, not exclusive limits, which is why Paint passes w - 1 and h - 1 for a
// box that fills the control.
void TBevel::BevelRect(const TRect& R, TColor c1, TColor c2)
{
    TCanvas* c = Canvas();
    c->Pen()->SetColor(c1);
    const TPoint first[] = {{R.Left, R.Bottom}, {R.Left, R.Top}, {R.Right, R.Top}};
    c->Polyline(first, 3);
    c->Pen()->SetColor(c2);
    const TPoint second[] = {{R.Right, R.Top}, {R.Right, R.Bottom}, {R.Left, R.Bottom}};
    c->Polyline(second, 3);
}

void TBevel::BevelLine(TColor color, int x1, int y1, int x2, int y2)
{
    TCanvas* c = Canvas();
    c->Pen()->SetColor(color);
    c->MoveTo(x1, y1);
    c->LineTo(x2, y2);
}

void TBevel::Paint()
{
    Canvas()->Pen()->SetWidth(1);
    Canvas()->Pen()->SetStyle(psSolid);
    const TColor c1 = Color1(), c2 = Color2();
    const int w = FWidth, h = FHeight;
    switch (FShape) {
    case bsBox: BevelRect(Rect(0, 0, w - 1, h - 1), c1, c2); break;
    case bsFrame:
        // Two one-colour rectangles shifted by one pixel give the etched look. With a width of 50
        // the first spans 1 to 49 and the second 0 to 48; the c1 rectangle comes last and wins
        // where they cross.
        BevelRect(Rect(1, 1, w - 1, h - 1), c2, c2);
        BevelRect(Rect(0, 0, w - 2, h - 2), c1, c1);
        break;
    case bsTopLine:
        // LineTo leaves out the end point, so a line to w covers the pixels 0 to w - 1.
        BevelLine(c1, 0, 0, w, 0);
        BevelLine(c2, 0, 1, w, 1);
        break;
    case bsBottomLine:
        BevelLine(c1, 0, h - 2, w, h - 2);
        BevelLine(c2, 0, h - 1, w, h - 1);
        break;
    case bsLeftLine:
        BevelLine(c1, 0, 0, 0, h);
        BevelLine(c2, 1, 0, 1, h);
        break;
    case bsRightLine:
        BevelLine(c1, w - 2, 0, w - 2, h);
        BevelLine(c2, w - 1, 0, w - 1, h);
        break;
    // A spacer paints nothing and only takes up room in the layout.
    case bsSpacer: break;
    }
}

// ---- TSplitter ----

TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner)
{
    FAlign = alLeft;
    FWidth = 3;
    FHeight = 100;
    FCursor = crHSplit;
    // Assigned, not or-ed, so the flags set by the base constructor are dropped. csOpaque goes
    // with Paint filling the whole rectangle, and mouse capture keeps a drag going once the
    // pointer leaves the narrow bar.
    FControlStyle = csCaptureMouse | csOpaque;
}

TSplitter::~TSplitter()
{
    // The filter's lambda holds this, so it must not outlive the splitter.
    if (FKeyFilter)
        RemoveMessageFilter(FKeyFilter);
}

void TSplitter::SetBeveled(bool v)
{
    if (v == FBeveled)
        return;
    FBeveled = v;
    Invalidate();
}

void TSplitter::RequestAlign()
{
    TGraphicControl::RequestAlign();
    const TCursor wanted = (FAlign == alTop || FAlign == alBottom) ? crVSplit : crHSplit;
    // Only the two split cursors are switched with the alignment; a different cursor chosen by the
    // program stays.
    if (FCursor == crHSplit || FCursor == crVSplit)
        SetCursor(wanted);
}

void TSplitter::Notification(TComponent* AComponent, TOperation Operation)
{
    TGraphicControl::Notification(AComponent, Operation);
    // The neighbour may be destroyed in the middle of a drag, and the pointer must not survive it.
    // MouseDown asked for this notice with FreeNotification.
    if (Operation == opRemove && AComponent == FControl)
        EndDrag(false);
}

// Finds the neighbour to resize: the first visible sibling with the same alignment whose edge
// meets the splitter exactly. A left-aligned splitter at FLeft 120 matches a sibling with Left 0
// and Width 120, but not one that ends at 119. With no match the result is null and MouseDown
// starts no drag.
TControl* TSplitter::FindControl()
{
    if (!FParent || !(FAlign == alLeft || FAlign == alRight || FAlign == alTop || FAlign == alBottom))
        return nullptr;
    for (int i = 0; i < FParent->ControlCount(); ++i) {
        TControl* c = FParent->Controls(i);
        if (c == this || !c->Visible() || c->Align() != FAlign)
            continue;
        bool touches = false;
        switch (FAlign) {
        case alLeft: touches = c->Left() + c->Width() == FLeft; break;
        case alRight: touches = c->Left() == FLeft + FWidth; break;
        case alTop: touches = c->Top() + c->Height() == FTop; break;
        case alBottom: touches = c->Top() == FTop + FHeight; break;
        default: break;
        }
        if (touches)
            return c;
    }
    return nullptr;
}

// The size goes through by reference, so MouseMove compares and applies whatever value it holds
// after the event.
bool TSplitter::CanResize(int& NewSize)
{
    bool accept = true;
    OnCanResize(this, NewSize, accept);
    return accept;
}

// Turns a mouse position into a size for the neighbour, and needs the FControl, FDownPos and
// FMaxSize that MouseDown sets. With a size of 120, a press at X 1 and the pointer at X 31, a
// left-aligned neighbour gets 150 and a right-aligned one 90.
int TSplitter::NewSizeAt(int X, int Y)
{
    const int split = Horizontal() ? X - FDownPos.X : Y - FDownPos.Y;
    // Under rsUpdate the neighbour has already been resized during the drag, so the offset is
    // added to its present size. The other styles leave it at its old size until EndDrag.
    const int current = SizeOf(FControl);
    int size = (FAlign == alLeft || FAlign == alTop) ? current + split : current - split;
    if (size > FMaxSize)
        size = FMaxSize;
    // The minimum is checked after the maximum, so it wins when the two conflict. With FMinSize 30
    // and FAutoSnap on, 14 snaps to 0 while 15 to 29 become 30.
    if (size < FMinSize)
        size = (FAutoSnap && size < FMinSize / 2) ? 0 : FMinSize;
    return std::max(size, 0);
}

void TSplitter::ApplySize(int size)
{
    if (!FControl || size == SizeOf(FControl))
        return;
    TControl* c = FControl;
    switch (FAlign) {
    case alLeft: c->SetWidth(size); break;
    case alTop: c->SetHeight(size); break;
    // The edge away from the splitter must stay put, so Left and Width change together: Left 300
    // and Width 100 set to size 80 gives Left 320. The parent's alignment is held off until the
    // new bounds are in place.
    case alRight:
        FParent->DisableAlign();
        c->SetBounds(c->Left() + c->Width() - size, c->Top(), size, c->Height());
        FParent->EnableAlign();
        break;
    case alBottom:
        FParent->DisableAlign();
        c->SetBounds(c->Left(), c->Top() + c->Height() - size, c->Width(), size);
        FParent->EnableAlign();
        break;
    default: break;
    }
}

// The track line: the splitter's rectangle moved to where it will stand, inverted on the parent.
void TSplitter::ToggleLine()
{
    if (!FParent || !FParent->HandleAllocated())
        return;
    // Over the windowed children too: the line crosses the neighbour.
    const HWND parent = FParent->Handle();
    TWindowDC dc(parent, GetDCEx(parent, 0, DCX_CACHE | DCX_CLIPSIBLINGS));
    // Inverting the same pixels twice restores them, so this one call both draws and erases the
    // line. It works only if FLinePos and the splitter's bounds are unchanged between the two
    // calls.
    if (Horizontal())
        PatBlt(dc, FLinePos, FTop, FWidth, FHeight, DSTINVERT);
    else
        PatBlt(dc, FLeft, FLinePos, FWidth, FHeight, DSTINVERT);
    FLineShown = !FLineShown;
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    // FControl doubles as the sign of a running drag, so a second press cannot start another one.
    if (Button != mbLeft || FControl)
        return;
    FControl = FindControl();
    if (!FControl)
        return;
    FControl->FreeNotification(this);
    FDownPos = TPoint{X, Y};
    FOldSize = FNewSize = SizeOf(FControl);
    // Room for the neighbour: everything of the parent not taken by the other controls of these sides.
    TRect client = FParent->ClientRect();
    // Example: a parent 400 wide, FMinSize 30, a left neighbour of 120 and this splitter of 3.
    // That is 370, less 123 in the loop, plus the neighbour's own 120 added back: 367, which
    // leaves 30 for the rest of the client area.
    FMaxSize = (Horizontal() ? client.Width() : client.Height()) - FMinSize;
    for (int i = 0; i < FParent->ControlCount(); ++i) {
        TControl* c = FParent->Controls(i);
        if (!c->Visible())
            continue;
        if (Horizontal() ? (c->Align() == alLeft || c->Align() == alRight)
                         : (c->Align() == alTop || c->Align() == alBottom))
            FMaxSize -= SizeOf(c);
    }
    FMaxSize += FOldSize;
    FMaxSize = std::max(FMaxSize, 0);
    FLinePos = Horizontal() ? FLeft : FTop;
    if (FResizeStyle == rsLine || FResizeStyle == rsPattern) {
        // Pending paints first, so none lands between drawing the inverted line and taking it out.
        RedrawWindow(FParent->Handle(), nullptr, 0, RDW_UPDATENOW | RDW_ALLCHILDREN);
        ToggleLine();
    }
    // The filter sees Escape whichever control has the keyboard focus. CancelDrag removes this
    // very filter while it is still running, so nothing after that call uses the captured this.
    FKeyFilter = AddMessageFilter([this](TMsg& msg, bool& handled) {
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE && FControl) {
            CancelDrag();
            handled = true;
        }
        return fcContinue;
    });
}

void TSplitter::MouseMove(TShiftState Shift, int X, int Y)
{
    TGraphicControl::MouseMove(Shift, X, Y);
    if (!FControl || !(Shift & ssLeft))
        return;
    int size = NewSizeAt(X, Y);
    // An unchanged size returns early, which saves a needless resize or an erase and redraw of the
    // line.
    if (!CanResize(size) || size == FNewSize)
        return;
    if (FResizeStyle == rsUpdate) {
        FNewSize = size;
        ApplySize(size);
        return;
    }
    const bool line = FResizeStyle == rsLine || FResizeStyle == rsPattern;
    // The old line has to be erased before FLinePos changes, or the second inversion would hit
    // other pixels and leave the first line on screen.
    if (line && FLineShown)
        ToggleLine();
    const int delta = size - FOldSize;
    const int base = Horizontal() ? FLeft : FTop;
    // The line moves with the growing edge. For a left splitter at 120, growing from 120 to 150
    // puts it at 150; for a right splitter at 297, growing from 100 to 130 puts it at 267.
    FLinePos = (FAlign == alLeft || FAlign == alTop) ? base + delta : base - delta;
    FNewSize = size;
    if (line)
        ToggleLine();
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The drag is finished before the base class handles the release.
    if (Button == mbLeft && FControl)
        EndDrag(true);
    TGraphicControl::MouseUp(Button, Shift, X, Y);
}

void TSplitter::CancelDrag() { EndDrag(false); }

// The common end of a drag, for a release, a cancel and the removal of the neighbour. A null
// FControl means no drag is running, so a repeated call does nothing.
void TSplitter::EndDrag(bool apply)
{
    if (!FControl)
        return;
    // Erased first, while the controls still stand where they stood when the line was drawn.
    if (FLineShown)
        ToggleLine();
    if (FKeyFilter) {
        RemoveMessageFilter(FKeyFilter);
        FKeyFilter = 0;
    }
    if (GetCaptureControl() == this)
        SetCaptureControl(nullptr);
    // A neighbour that is being destroyed is neither resized nor asked for its size; only the
    // pointer is dropped.
    if (FControl->ComponentState() & csDestroying) {
        FControl = nullptr;
        return;
    }
    // Under rsUpdate a cancel puts the original size back here, while a release finds the size
    // already applied.
    ApplySize(apply ? FNewSize : FOldSize);
    // Judged by the size the neighbour really has, not the one requested, and read before FControl
    // is cleared. OnMoved then runs with the drag state already reset.
    const bool moved = apply && SizeOf(FControl) != FOldSize;
    FControl->RemoveFreeNotification(this);
    FControl = nullptr;
    if (moved)
        OnMoved(this);
}

void TSplitter::Paint()
{
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    c->Brush()->SetColor(FColor);
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(r);
    if (FBeveled) {
        TRect b = r;
        Frame3D(c, b, clBtnHighlight, clBtnShadow, 1);
    }
    OnPaint(this);
}

// ---- TCustomPanel ----

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner)
{
    FControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csOpaque |
                    csDoubleClicks | csReplicatable;
    FWidth = 185;
    FHeight = 41;
    FColor = clBtnFace;
    FParentColor = false;
}

void TCustomPanel::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    // Window styles are read when the window is created, so SetBorderStyle recreates it.
    if (FBorderStyle == bsSingle)
        Params.Style |= WS_BORDER;
}

// Bevel and border sizes feed AdjustClientRect, so the aligned children must be laid out again as
// well as the panel repainted.
void TCustomPanel::BordersChanged()
{
    Realign();
    Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment v)
{
    if (v == FAlignment)
        return;
    FAlignment = v;
    Invalidate();
}

void TCustomPanel::SetBevelOuter(TBevelCut v)
{
    if (v == FBevelOuter)
        return;
    FBevelOuter = v;
    BordersChanged();
}

void TCustomPanel::SetBevelInner(TBevelCut v)
{
    if (v == FBevelInner)
        return;
    FBevelInner = v;
    BordersChanged();
}

void TCustomPanel::SetBevelWidth(int v)
{
    // Clamped before the comparison, so setting 0 on a width of 1 counts as no change.
    v = std::max(v, 1);
    if (v == FBevelWidth)
        return;
    FBevelWidth = v;
    BordersChanged();
}

void TCustomPanel::SetBorderWidth(int v)
{
    v = std::max(v, 0);
    if (v == FBorderWidth)
        return;
    FBorderWidth = v;
    BordersChanged();
}

void TCustomPanel::SetBorderStyle(TFormBorderStyle v)
{
    if (v == FBorderStyle)
        return;
    FBorderStyle = v;
    RecreateWnd();
}

// Must agree with the rings Paint draws, or children would cover the bevels. A border of 2 with
// both bevels at width 1 insets each side by 4.
void TCustomPanel::AdjustClientRect(TRect& Rect)
{
    TCustomControl::AdjustClientRect(Rect);
    int inset = FBorderWidth;
    if (FBevelOuter != bvNone)
        inset += FBevelWidth;
    if (FBevelInner != bvNone)
        inset += FBevelWidth;
    InflateRect(Rect, -inset, -inset);
}

// Works from the outside in: outer bevel, border, inner bevel, then the fill. Each Frame3D call
// leaves r as the area inside its ring, so the order decides the look.
void TCustomPanel::Paint()
{
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    auto bevel = [&](TBevelCut cut) {
        if (cut == bvNone)
            return;
        // A cut that is neither lowered nor raised is drawn in the panel's own colour: it takes
        // its width but does not show.
        const TColor top = cut == bvLowered ? clBtnShadow : cut == bvRaised ? clBtnHighlight : FColor;
        const TColor bottom = cut == bvLowered ? clBtnHighlight : cut == bvRaised ? clBtnShadow : FColor;
        Frame3D(c, r, top, bottom, FBevelWidth);
    };
    bevel(FBevelOuter);
    if (FBorderWidth > 0)
        Frame3D(c, r, FColor, FColor, FBorderWidth);
    bevel(FBevelInner);
    c->Brush()->SetColor(FColor);
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(r);
    if (Caption().empty())
        return;
    c->Brush()->SetStyle(bsClear);
    c->Font()->Assign(Font());
    // DT_VCENTER works only together with DT_SINGLELINE.
    const UINT flags = DT_EXPANDTABS | DT_SINGLELINE | DT_VCENTER |
                       (FAlignment == taCenter ? DT_CENTER : FAlignment == taRightJustify ? DT_RIGHT : DT_LEFT);
    DrawControlText(c->Handle(), Caption(), r, flags, Enabled(), Font()->Color());
}

void TCustomPanel::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_TEXTCHANGED:
    case CM_ENABLEDCHANGED:
    case CM_COLORCHANGED:
        // The base class handles the change first; the repaint follows because Paint uses the
        // caption, the enabled state and the colour.
        TCustomControl::Dispatch(Message);
        Invalidate();
        return;
    default: TCustomControl::Dispatch(Message);
    }
}

// ---- TImage ----

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(std::make_unique<TPicture>())
{
    FControlStyle |= csReplicatable;
    FWidth = 105;
    FHeight = 105;
    FPicture->OnChange = TNotifyEvent(this, &TImage::PictureChanged);
}

// The picture is a member and is destroyed after this body, so it is disconnected first and can no
// longer call into a control that is going away.
TImage::~TImage() { FPicture->OnChange = TNotifyEvent(); }

// Assigns into the picture the control owns; the pointer passed in is not kept.
void TImage::SetPicture(TPicture* v) { FPicture->Assign(v); }

void TImage::SetStretch(bool v)
{
    if (v == FStretch)
        return;
    FStretch = v;
    UpdateOpaque();
    Invalidate();
}

void TImage::SetCenter(bool v)
{
    if (v == FCenter)
        return;
    FCenter = v;
    UpdateOpaque();
    Invalidate();
}

void TImage::SetProportional(bool v)
{
    if (v == FProportional)
        return;
    FProportional = v;
    UpdateOpaque();
    Invalidate();
}

void TImage::SetTransparent(bool v)
{
    if (v == FTransparent)
        return;
    FTransparent = v;
    // Covers the graphic loaded now; PictureChanged passes the flag on to later ones.
    if (TGraphic* g = FPicture->Graphic())
        g->SetTransparent(v);
    UpdateOpaque();
    Invalidate();
}

void TImage::PictureChanged(TObject*)
{
    // Set only when different, so a change notice raised by SetTransparent itself cannot loop back
    // here endlessly.
    if (TGraphic* g = FPicture->Graphic())
        if (g->Transparent() != FTransparent)
            g->SetTransparent(FTransparent);
    if (FAutoSize && FPicture->Width() > 0 && FPicture->Height() > 0)
        AdjustSize();
    // Comes after AdjustSize, because the answer depends on the control's final size.
    UpdateOpaque();
    Invalidate();
}

void TImage::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    UpdateOpaque();
}

void TImage::UpdateOpaque()
{
    // Only pictures drawn by a plain copy of their pixels count: a keyed bitmap, a picture with an alpha
    // channel, an icon's mask and any other kind let the parent show through somewhere.
    bool opaque = false;
    if (TGraphic* g = FPicture->Graphic(); g && !g->Empty() && !g->Transparent()) {
        // The exact type is compared, so a class derived from TBitmap, which may draw differently,
        // does not count as a plain copy.
        bool copies = typeid(*g) == typeid(TBitmap);
        if (typeid(*g) == typeid(TPngImage))
            copies = static_cast<TPngImage*>(g)->DrawAlpha() == nullptr;
        if (copies) {
            const TRect r = DestRect();
            // The picture must cover the whole control: 100 by 100 drawn unstretched in a control
            // of 105 by 105 leaves a strip of the parent visible.
            opaque = r.Left <= 0 && r.Top <= 0 && r.Right >= FWidth && r.Bottom >= FHeight;
        }
    }
    if (opaque)
        FControlStyle |= csOpaque;
    else
        FControlStyle &= ~csOpaque;
}

bool TImage::CanAutoSize(int& NewWidth, int& NewHeight)
{
    // Refusing keeps an empty picture from shrinking the control to nothing.
    if (FPicture->Width() <= 0 || FPicture->Height() <= 0)
        return false;
    NewWidth = FPicture->Width();
    NewHeight = FPicture->Height();
    return true;
}

TRect TImage::DestRect()
{
    int w = FPicture->Width(), h = FPicture->Height();
    const int cw = FWidth, ch = FHeight;
    if (w <= 0 || h <= 0)
        return TRect{};
    // FProportional alone only shrinks a picture that is too large; together with FStretch it
    // enlarges a small one too.
    if (FStretch || (FProportional && (w > cw || h > ch))) {
        if (FProportional) {
            // Fit inside the control keeping the proportions (64-bit products, truncated).
            if (int64_t(cw) * h <= int64_t(ch) * w) {
                // Width is the tighter limit: 400 by 200 in a control of 100 by 100 compares 20000
                // with 40000 and becomes 100 by 50.
                h = int(int64_t(h) * cw / w);
                w = cw;
            } else {
                // Height is the tighter limit: 200 by 400 in the same control becomes 50 by 100.
                w = int(int64_t(w) * ch / h);
                h = ch;
            }
        } else {
            w = cw;
            h = ch;
        }
    }
    TRect r = Rect(0, 0, w, h);
    // The offset goes negative for a picture larger than the control: a width of 205 in 105 starts
    // at -50, so both sides are cropped evenly.
    if (FCenter)
        OffsetRect(r, (cw - w) / 2, (ch - h) / 2);
    return r;
}

void TImage::Paint()
{
    TGraphic* g = FPicture->Graphic();
    if (!g || g->Empty())
        return;
    // Uses the same DestRect as UpdateOpaque, so the opaque flag describes what is really drawn.
    Canvas()->StretchDraw(DestRect(), g);
}
