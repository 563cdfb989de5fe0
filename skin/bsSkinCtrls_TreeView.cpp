// TbsSkinCustomTreeView: skin font, colours and expand buttons, no frame and no system scroll bars, two
// linked skinned bars kept in step with the tree's own scroll state, and the node drawing of DrawSkin
// (fading connectors, buttons, images, text and the selected node's face).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "FlagScope.h"
#include "bsReference.h"
#include "bsSkinCtrls.h"

namespace {

// A node's row (whole row) or label (text only) rectangle, as the tree answers it.
TRect NodeItemRect(HWND Tree, TTreeNode* Node, bool TextOnly)
{
    // TVM_GETITEMRECT expects the item handle in the first bytes of the rectangle it is to fill;
    // memcpy puts it there without an aliasing cast. When the message fails, as for a node inside
    // a collapsed parent, the result is an empty rectangle.
    TRect r;
    HTREEITEM item = Node->ItemId();
    std::memcpy(static_cast<void*>(&r), &item, sizeof item);
    if (!SendMessage(Tree, TVM_GETITEMRECT, WPARAM(TextOnly ? TRUE : FALSE), LPARAM(&r)))
        return TRect{};
    return r;
}

}   // namespace

// ---------------------------------------------------------------------------------------------------------
// Construction and properties

TbsSkinCustomTreeView::TbsSkinCustomTreeView(TComponent* AOwner)
    : TCustomTreeView(AOwner), FExpandImage(new TBitmap), FNoExpandImage(new TBitmap), FDefaultFont(new TFont)
{
    FDefaultFont->SetName("Tahoma");
    FDefaultFont->SetHeight(13);
    FDefaultFont->SetStyle({});
    FLineColor = 0;
    FButtonColor = 0;
}

TbsSkinCustomTreeView::~TbsSkinCustomTreeView()
{
    // The bars are separate components and may outlive the tree, so a handler that still points
    // here is removed. One that somebody else has set in the meantime is left alone.
    const TNotifyEvent v(this, &TbsSkinCustomTreeView::VScrollBarChange), h(this, &TbsSkinCustomTreeView::HScrollBarChange);
    if (FVScrollBar && FVScrollBar->OnChange == v)
        FVScrollBar->OnChange = TNotifyEvent();
    if (FHScrollBar && FHScrollBar->OnChange == h)
        FHScrollBar->OnChange = TNotifyEvent();
    delete FDefaultFont;
    delete FExpandImage;
    delete FNoExpandImage;
}

void TbsSkinCustomTreeView::SetDrawSkin(bool Value)
{
    FDrawSkin = Value;
    // The handler is installed only at run time; in the designer the tree keeps its standard
    // drawing.
    if (Value && !(ComponentState() & csDesigning))
        OnAdvancedCustomDrawItem = TTVAdvancedCustomDrawItemEvent(this, &TbsSkinCustomTreeView::SkinDrawItem);
}

void TbsSkinCustomTreeView::SetButtonImageList(TCustomImageList* Value)
{
    SetReference(this, FButtonImageList, Value);
    Invalidate();
}

void TbsSkinCustomTreeView::SetDefaultFont(TFont* Value)
{
    // Copies the settings into the tree's own font object, so the caller keeps ownership of Value.
    // The visible font changes only while no skin entry is in use.
    FDefaultFont->Assign(Value);
    if (FIndex == -1)
        Font()->Assign(FDefaultFont);
}

void TbsSkinCustomTreeView::SetDefaultColor(TColor Value)
{
    FDefaultColor = Value;
    if (FIndex == -1)
        SetColor(Value);
}

void TbsSkinCustomTreeView::SetSkinData(TbsSkinData* Value)
{
    SetReference(this, FSD, Value);
    // An empty skin or one set in the designer is only remembered here. While the form is loading
    // ChangeSkinData returns at once, and Loaded calls it again.
    if (Value && !Value->Empty && !(ComponentState() & csDesigning))
        ChangeSkinData();
}

// The list view's source has it.
void LinkViewScrollBar(TComponent* View, TbsSkinScrollBar*& Field, TbsSkinScrollBar* Value,
                       const TNotifyEvent& Handler);

// Gives each direction its own change handler, then brings the newly linked bar to the tree's
// present scroll state.
void TbsSkinCustomTreeView::LinkBar(TbsSkinScrollBar*& Field, TbsSkinScrollBar* Value, bool Vertical)
{
    LinkViewScrollBar(this, Field, Value,
                      Vertical ? TNotifyEvent(this, &TbsSkinCustomTreeView::VScrollBarChange)
                               : TNotifyEvent(this, &TbsSkinCustomTreeView::HScrollBarChange));
    UpDateScrollBars();
}

void TbsSkinCustomTreeView::SetVScrollBar(TbsSkinScrollBar* Value) { LinkBar(FVScrollBar, Value, true); }

void TbsSkinCustomTreeView::SetHScrollBar(TbsSkinScrollBar* Value) { LinkBar(FHScrollBar, Value, false); }

void TbsSkinCustomTreeView::Loaded()
{
    TCustomTreeView::Loaded();
    ChangeSkinData();
}

void TbsSkinCustomTreeView::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomTreeView::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // The index belongs to the skin that is going away, so it is reset together with the pointer.
    if (AComponent == FSD) {
        FSD = nullptr;
        FIndex = -1;
    }
    if (AComponent == FVScrollBar)
        FVScrollBar = nullptr;
    if (AComponent == FHScrollBar)
        FHScrollBar = nullptr;
    if (AComponent == FButtonImageList)
        FButtonImageList = nullptr;
}

void TbsSkinCustomTreeView::CreateParams(TCreateParams& Params)
{
    TCustomTreeView::CreateParams(Params);
    // Without these styles the system shows no bars of its own; the linked skinned bars take their
    // place.
    Params.Style &= ~(WS_HSCROLL | WS_VSCROLL);
}

void TbsSkinCustomTreeView::Change(TTreeNode* Node)
{
    TCustomTreeView::Change(Node);
    UpDateScrollBars();
}

// ---------------------------------------------------------------------------------------------------------
// Skin

void TbsSkinCustomTreeView::ChangeSkinData()
{
    if (ComponentState() & csLoading)
        return;
    // Index -1 selects the default colours and font. An entry that exists but is not a tree view's
    // matches neither branch, so the earlier font settings and colours stay, apart from the
    // character set below.
    FIndex = (!FSD || FSD->Empty) ? -1 : FSD->GetControlIndex(FSkinDataName);
    if (FIndex == -1) {
        SetColor(FDefaultColor);
        Font()->Assign(FDefaultFont);
        FLineColor = clGray;
    } else if (auto* e = dynamic_cast<TbsDataSkinTreeView*>(FSD->CtrlList->Items(FIndex))) {
        ApplyEntryFont(Font(), *e, FUseSkinFont, FDefaultFont);
        SetColor(e->BGColor);
        // Lines are mixed with the background once more than the button frame is.
        FLineColor = MixColors(MixColors(e->FontColor, e->BGColor), e->BGColor);
        FButtonColor = MixColors(e->FontColor, e->BGColor);
        TBitmap* pic = FSD->ActivePicture(e->PictureIndex);
        // Both pictures are dropped if either rectangle lies outside the skin picture.
        // DrawNodeLines asks for the two together and otherwise draws its own plus and minus.
        if (!PartInside(pic, e->ExpandImageRect) || !PartInside(pic, e->NoExpandImageRect)) {
            FExpandImage->Assign(nullptr);
            FNoExpandImage->Assign(nullptr);
        } else {
            // Each button picture is made square (its rectangle's width), so a rectangle that is not square
            // is scaled.
            for (auto [b, part] : {std::pair{FExpandImage, e->ExpandImageRect}, std::pair{FNoExpandImage, e->NoExpandImageRect}}) {
                const int side = part.Width();
                b->Assign(nullptr);
                b->SetSize(side, side);
                b->Canvas()->CopyRect(Rect(0, 0, side, side), pic->Canvas(), part);
                b->SetTransparent(true);
            }
        }
    }
    Font()->SetCharset(SkinCharset(FSD, FDefaultFont));
    // The image lists take the tree's colour as their background, so it has to be passed on after
    // each colour change.
    if (Images())
        Images()->SetBkColor(Color());
    if (StateImages())
        StateImages()->SetBkColor(Color());
    UpDateScrollBars();
    // Comes after UpDateScrollBars, so the parent lays out bars whose visibility is already
    // settled.
    for (TbsSkinScrollBar* bar : {FVScrollBar, FHScrollBar})
        if (bar && bar->Align() != alNone && bar->Parent())
            bar->Parent()->Realign();
}

// ---------------------------------------------------------------------------------------------------------
// Messages

void TbsSkinCustomTreeView::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    // Answering without the inherited handler leaves the proposed rectangle untouched, so the
    // whole window becomes client area and no frame is reserved. The hit-test and paint cases
    // below follow from that: there is no non-client part to hit or to draw.
    case WM_NCCALCSIZE: Message.Result = 0; return;
    case WM_NCHITTEST: Message.Result = HTCLIENT; return;
    case WM_NCPAINT: return;
    case SKINMSG_PAINT_NC_TO_DC: Message.Result = SKINMSG_NC_PAINTED; return;
    case CM_VISIBLECHANGED:
        TCustomTreeView::Dispatch(Message);
        // The bars are separate controls and would otherwise stay on screen beside a hidden tree.
        for (TbsSkinScrollBar* bar : {FVScrollBar, FHScrollBar})
            if (bar)
                bar->SetVisible(Visible());
        return;
    default: TCustomTreeView::Dispatch(Message);
    }
}

void TbsSkinCustomTreeView::WndProc(TMessage& Message)
{
    const UINT msg = Message.Msg;
    // These are the messages after which the tree's scroll state may differ: a new size, a
    // repaint, a key, or a mouse release that may have expanded a node. The rest go straight
    // through.
    if (msg != WM_SIZE && msg != WM_PAINT && msg != WM_KEYDOWN && msg != WM_LBUTTONUP) {
        TCustomTreeView::WndProc(Message);
        return;
    }
    // The inherited handling can run user events that free the tree, so the guard is asked before
    // any member is touched again.
    TComponentGuard guard(this);
    TCustomTreeView::WndProc(Message);
    if (guard.Alive() && !FInCheckScrollBars)
        UpDateScrollBars();
}

// ---------------------------------------------------------------------------------------------------------
// Bars

void TbsSkinCustomTreeView::SetBarVisible(TbsSkinScrollBar* Bar, bool Value, bool& Changed)
{
    if (!Bar || Bar->Visible() == Value)
        return;
    // Showing or hiding a bar can make the parent realign and resize the tree. The resulting
    // WM_SIZE would come back into UpDateScrollBars, and the flag stops it there.
    TFlagScope guard(FInCheckScrollBars);
    Bar->SetVisible(Value);
    // Set only on a real change and never cleared here, so the caller's one variable gathers the
    // result for both bars.
    Changed = true;
}

void TbsSkinCustomTreeView::UpDateScrollBars()
{
    // Reads the scroll state the tree keeps in its window and copies it to the linked bars. The
    // opposite direction runs through VScrollBarChange and HScrollBarChange.
    if ((ComponentState() & csLoading) || FInCheckScrollBars || !HandleAllocated())
        return;
    const HWND h = Handle();
    bool changed = false;
    int vmin = 0, vmax = 0;
    GetScrollRange(h, SB_VERT, &vmin, &vmax);
    const int vpos = GetScrollPos(h, SB_VERT);
    const int page = int(SendMessage(h, TVM_GETVISIBLECOUNT, 0, 0));
    const int count = int(SendMessage(h, TVM_GETCOUNT, 0, 0));
    // The vertical range counts rows. With 50 items, 20 of them visible and a range of 0 to 49,
    // the bar shows since 20 <= 49 and 49 < 50; with room for 50 rows it hides. A maximum that
    // reaches the item count is not accepted as a row range.
    const bool v = vmax > 0 && page <= vmax && vmax < count && Visible();
    SetBarVisible(FVScrollBar, v, changed);
    // The bar is written only when a value differs, because this code runs after each paint.
    if (v && FVScrollBar &&
        (FVScrollBar->Min() != vmin || FVScrollBar->Max() != vmax || FVScrollBar->Position() != vpos ||
         FVScrollBar->PageSize() != page))
        FVScrollBar->SetRange(vmin, vmax, vpos, page);
    int hmin = 0, hmax = 0;
    GetScrollRange(h, SB_HORZ, &hmin, &hmax);
    const int hpos = GetScrollPos(h, SB_HORZ);
    // The horizontal range is in pixels, so it is compared with the tree's width, which also
    // serves as the page size.
    const bool hv = Width() < hmax && Visible();
    SetBarVisible(FHScrollBar, hv, changed);
    if (hv && FHScrollBar &&
        (FHScrollBar->Min() != hmin || FHScrollBar->Max() != hmax || FHScrollBar->Position() != hpos ||
         FHScrollBar->PageSize() != Width()))
        FHScrollBar->SetRange(hmin, hmax, hpos, Width());
    if (FVScrollBar && FHScrollBar && FHScrollBar->Both() != FVScrollBar->Visible())
        FHScrollBar->SetBoth(FVScrollBar->Visible());
    // A bar that appeared or vanished changes the room left for an aligned tree. The flag keeps
    // the WM_SIZE of that realignment from starting another round.
    if (changed && Align() != alNone && Parent()) {
        TFlagScope guard(FInCheckScrollBars);
        Parent()->Realign();
    }
}

void TbsSkinCustomTreeView::VScrollBarChange(TObject*)
{
    if (!FVScrollBar || !HandleAllocated())
        return;
    const int pos = FVScrollBar->Position();
    // The tree's own position first (the system's tree of version 6 scrolls from it), then the scroll.
    if (IsWindowsVistaOrLater()) {
        SCROLLINFO si;
        si.fMask = SIF_POS;
        si.nPos = pos;
        SetScrollInfo(SB_VERT, &si, true);
    }
    // The position travels in the high word of WParam, so only its low 16 bits arrive. The zero
    // LParam marks the message as coming from the window's own scroll bar rather than from a
    // control.
    SendMessage(Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, pos), 0);
}

void TbsSkinCustomTreeView::HScrollBarChange(TObject*)
{
    if (!FHScrollBar || !HandleAllocated())
        return;
    SendMessage(Handle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, FHScrollBar->Position()), 0);
}

// ---------------------------------------------------------------------------------------------------------
// Node drawing

void TbsSkinCustomTreeView::SkinDrawItem(TCustomTreeView*, TTreeNode* Node, TCustomDrawState State,
                                         TCustomDrawStage Stage, bool&, bool& DefaultDraw)
{
    // The selected node's entry, read as a list box's; an entry of another kind counts as missing.
    auto* entry = Stage == cdPrePaint && Node && HandleAllocated()
                      ? EntryOfKind<TbsDataSkinListBox>(FSD, FItemSkinDataName)
                      : nullptr;
    // At other drawing stages, or without a usable entry, DefaultDraw is left alone and the tree
    // draws the node itself.
    if (!entry)
        return;
    DefaultDraw = false;
    TCanvas* cv = Canvas();
    const HWND h = Handle();
    SCROLLINFO si;
    si.fMask = SIF_POS;
    ::GetScrollInfo(h, SB_HORZ, &si);
    const int hscroll = si.nPos;
    TRect row = NodeItemRect(h, Node, false);
    const TRect text = NodeItemRect(h, Node, true);
    // Indents are counted from the content's left edge, so the row moves with the horizontal
    // scroll. The label rectangle already includes that scroll and is not shifted.
    OffsetRect(row, -hscroll, 0);
    cv->Brush()->SetStyle(bsSolid);
    cv->Brush()->SetColor(Color());
    cv->FillRect(row);
    // The shifted row may end short of the label: with a scroll of 50 a row of 0 to 200 becomes
    // -50 to 150, and a label reaching past 150 needs its own fill.
    cv->FillRect(text);
    cv->Brush()->SetStyle(bsClear);

    TRect r = row;
    // Without root lines a top-level node gets level -1. With an Indent of 19 its connector column
    // then starts at -19, out of sight, and its image lands at 0.
    const int level = Node->Level() - (ShowRoot() ? 0 : 1);
    r.Left += level * Indent();
    // Must come before DrawNodeImage: it sets FButtonSize, which is added to the left edge next
    // and taken off again inside DrawNodeImage. The image therefore starts exactly one Indent
    // after the line column.
    DrawNodeLines(r, Node);
    r.Left += Indent() + FButtonSize;
    DrawNodeImage(r, Node->ImageIndex());

    if (!(State & cdsSelected)) {
        cv->Brush()->SetStyle(bsClear);
        DrawLeftText(cv, Node->Text(), Rect(text.Left + 2, text.Top + 1, text.Right, text.Bottom));
        return;
    }
    const int w = text.Width(), hgt = text.Height();
    if (w < 1 || hgt < 1 || w > MaxSkinFaceSide || hgt > MaxSkinFaceSide)
        return;
    // The selected label is built in a bitmap and copied in one go. Its text sits at the same
    // offset of 2 and 1 as an unselected label's, so it does not jump when selected.
    TBitmap b;
    b.SetSize(w, hgt);
    TCanvas* bc = b.Canvas();
    TBitmap* pic = FSD->ActivePicture(entry->PictureIndex);
    // The face and its font colour both depend on the focus, so a selection in an unfocused tree
    // looks different.
    const TRect face = Focused() ? entry->FocusItemRect : entry->ActiveItemRect;
    bc->Font()->Assign(Font());
    if (PartInside(pic, face)) {
        ComposeStretchedSkinImage(&b, pic, face, entry->ItemTextRect, true);
        bc->Font()->SetColor(Focused() ? entry->FocusFontColor : entry->ActiveFontColor);
    } else {
        // No picture for the face: the system's selection colours.
        bc->Brush()->SetStyle(bsSolid);
        bc->Brush()->SetColor(clHighlight);
        bc->FillRect(Rect(0, 0, w, hgt));
        bc->Font()->SetColor(clHighlightText);
    }
    bc->Brush()->SetStyle(bsClear);
    DrawLeftText(bc, Node->Text(), Rect(2, 1, w, hgt));
    cv->Draw(text.Left, text.Top, &b);
}

void TbsSkinCustomTreeView::DrawNodeLines(const TRect& R, TTreeNode* Node)
{
    TCanvas* cv = Canvas();
    cv->Pen()->SetStyle(psSolid);
    cv->Pen()->SetColor(FLineColor);
    const bool skinButtons = !FExpandImage->Empty() && !FNoExpandImage->Empty();
    // FButtonSize is half the button's side. It comes from the larger side of an image list
    // picture, from the skin picture, or is 5 for the drawn box.
    if (FButtonImageList)
        FButtonSize = std::max(FButtonImageList->Width(), FButtonImageList->Height()) / 2;
    else if (skinButtons)
        FButtonSize = FExpandImage->Width() / 2 - 2;
    else
        FButtonSize = 5;
    const int s = FButtonSize;
    const int indent = Indent();
    const int yc = R.Top + R.Height() / 2;
    // bx is the middle of the indent column, and the vertical lines run one pixel left of it. With
    // R.Left 0 and an indent of 19, bx is 9 and lx is 8.
    const int bx = R.Left + indent / 2;
    const int lx = bx - 1;
    const bool children = Node->HasChildren();

    if (ShowLines()) {
        // A node with children starts its connector right of the button, a leaf at the vertical
        // line itself. With s 5, R.Left 0 and indent 19 the line runs from 13 to 19 for the first
        // and from 8 to 19 for the second.
        if (children)
            DrawFadingLine(bx + s - 1, indent + R.Left + s - 5, yc - 1);
        else
            DrawFadingLine(lx, indent + R.Left, yc - 1);
        // Every node but the tree's first (absolute index 0) has a line upwards.
        if (Node != Items()->GetFirstNode()) {
            cv->MoveTo(lx, yc - 1);
            cv->LineTo(lx, R.Top);
        }
        TTreeNode* next = Node->GetNextVisible();
        // The line goes on downwards if the next visible node is on the same level or a sibling
        // follows below this node's open children. LineTo leaves out its end point, hence the
        // extra pixel at the bottom.
        if ((next && next->Level() == Node->Level()) || Node->getNextSibling()) {
            cv->MoveTo(lx, yc);
            cv->LineTo(lx, R.Bottom + 1);
        }
    }
    if (children && ShowButtons()) {
        if (FButtonImageList) {
            cv->Brush()->SetStyle(bsSolid);
            cv->Brush()->SetColor(Color());
            cv->FillRect(Rect(bx - s, yc - s, bx + s, yc + s));
            const int index = Node->Expanded() ? FButtonExpandImageIndex : FButtonNoExpandImageIndex;
            if (index >= 0 && index < FButtonImageList->Count())
                FButtonImageList->Draw(cv, bx - s, yc - s, index, true);
        } else {
            cv->Brush()->SetStyle(bsClear);
            cv->Pen()->SetColor(FButtonColor);
            // Rectangle leaves out its right and bottom edge. With bx 9 and s 5 the box covers 4
            // to 12, so its middle is 8, the same column as lx.
            cv->Rectangle(bx - s, yc - s, bx + s - 1, yc + s - 1);
            cv->Pen()->SetColor(Font()->Color());
            cv->MoveTo(bx - s + 2, yc - 1);
            cv->LineTo(bx + s - 3, yc - 1);
            // The horizontal stroke alone is the minus of an expanded node; the vertical one turns
            // it into a plus.
            if (!Node->Expanded()) {
                cv->MoveTo(lx, yc - s + 2);
                cv->LineTo(lx, yc + s - 3);
            }
            cv->Pen()->SetColor(FLineColor);
            // The skin picture goes over the drawn box, whose area is filled first because the
            // picture is transparent.
            if (skinButtons) {
                TRect box = Rect(bx - s, yc - s, bx + s, yc + s);
                OffsetRect(box, -2, -2);
                cv->Brush()->SetStyle(bsSolid);
                cv->Brush()->SetColor(Color());
                cv->FillRect(box);
                cv->Draw(bx - s - 3, yc - s - 3, Node->Expanded() ? FExpandImage : FNoExpandImage);
            }
        }
    }
    if (ShowLines()) {
        int x = bx;
        // Walks up the ancestors, one indent to the left for each. An ancestor with a later
        // sibling needs its vertical line carried through this row; otherwise the column stays
        // blank.
        for (TTreeNode* p = Node->Parent(); p; p = p->Parent()) {
            x -= indent;
            if (p->getNextSibling()) {
                cv->MoveTo(x - 1, R.Top);
                cv->LineTo(x - 1, R.Bottom + 1);
            }
        }
    }
    cv->Brush()->SetStyle(bsClear);
}

void TbsSkinCustomTreeView::DrawFadingLine(int X1, int X2, int Y)
{
    if (X1 == X2)
        return;
    const int w = X2 > X1 ? X2 - X1 : X1 - X2;
    // The line is blended over the row's fill (the tree's colour), which lies under every connector: the
    // blended pixels are made once per width and copied.
    if (FFadingColor != FLineColor || FFadingBack != Color()) {
        FFadingLines.clear();
        FFadingColor = FLineColor;
        FFadingBack = Color();
    }
    TBitmap* line = nullptr;
    for (auto& [width, b] : FFadingLines)
        if (width == w)
            line = b.get();
    if (!line) {
        // At most 16 widths are kept. The one added first goes first, however recently it was
        // used.
        if (FFadingLines.size() >= 16)
            FFadingLines.erase(FFadingLines.begin());
        auto b = std::make_unique<TBitmap>();
        b->SetPixelFormat(pf32bit);
        b->SetSize(w, 1);
        const COLORREF rgb = ColorToRGB(FLineColor), back = ColorToRGB(Color());
        const TbsColor under = bsColor(GetRValue(back), GetGValue(back), GetBValue(back));
        const int c = w / 2;
        // A line of one pixel has no fading half: it stays opaque.
        const int step = c > 0 ? bsRound(255.0 / c) : 0;
        auto* p = reinterpret_cast<TbsColor*>(b->ScanLine(0));
        for (int x = 0; x < w; ++x) {
            // The first half is opaque and the second fades in equal steps. For a width of 11, c
            // is 5 and the step 51, so pixel 5 is still at 255, pixel 6 at 204 and pixel 10 at 0.
            const int64_t a = x < c ? 255 : 255 - int64_t(x - c) * step;
            // A step that was rounded up can overshoot: with width 21 the step is 26, and the last
            // pixel would come out at -5.
            const int alpha = int(std::max<int64_t>(a, 0));
            const TbsColor front = bsColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb), alpha);
            // The top byte is forced to full, because the blend with the background is already
            // done and the stored pixel is final.
            p[x] = (alpha == 255 ? front : alpha == 0 ? under : bsKernels.BlendPixel(front, under)) | 0xFF000000u;
        }
        line = b.get();
        // Moving the owner into the cache leaves the bitmap where it is, so the pointer taken just
        // before stays valid for the Draw below.
        FFadingLines.emplace_back(w, std::move(b));
    }
    Canvas()->Draw(X1, Y, line);
}

void TbsSkinCustomTreeView::DrawNodeImage(const TRect& R, int Index)
{
    TCanvas* cv = Canvas();
    const int x = R.Left - FButtonSize;
    const int cy = R.Top + R.Height() / 2;
    if (TCustomImageList* images = Images()) {
        // An index outside the list draws nothing, and an assigned list also rules out the
        // fallback below.
        if (Index >= 0 && Index < images->Count())
            images->Draw(cv, x, cy - images->Height() / 2, Index, true);
        return;
    }
    // With no list assigned through the component, the tree window is asked for one that was set
    // on it directly by message. It is asked again for each node, so a list that has been replaced
    // is picked up.
    FThirdImages = HIMAGELIST(SendMessage(Handle(), TVM_GETIMAGELIST, TVSIL_NORMAL, 0));
    TCustomImageList* l = FThirdImages ? GetImageListObject(FThirdImages) : nullptr;
    if (!l) {
        // The cached handle and sizes are cleared together, so no measurements remain from a list
        // that is gone.
        FThirdImages = 0;
        FThirdImageWidth = FThirdImageHeight = FThirdImagesCount = 0;
        return;
    }
    FThirdImageWidth = l->Width();
    FThirdImageHeight = l->Height();
    FThirdImagesCount = l->Count();
    if (Index >= 0 && Index < FThirdImagesCount)
        ImageList_DrawEx(FThirdImages, Index, cv->Handle(), x, cy - FThirdImageHeight / 2, 0, 0, CLR_NONE, CLR_NONE,
                         ILD_NORMAL);
}
