// The frame's geometry for the form's current size (corner points, client and caption areas, the objects'
// places, the window region cut from the mask), the hit test, the size limits, roll-up and placement, the
// window states the component performs itself, and magnetic snapping.
#include <algorithm>
#include <vector>

#include "bsSkinCtrls.h"
#include "bsSkinForm.h"

namespace {

// Left and top edges inside, right and bottom edges outside.
bool In(const TRect& R, int X, int Y) { return X >= R.Left && Y >= R.Top && X < R.Right && Y < R.Bottom; }
bool In(const TRect& R, TPoint P) { return In(R, P.X, P.Y); }

// The rectangle is taken by value, so the caller's own one stays as it was and the shifted copy is
// returned with its size unchanged.
TRect Moved(TRect R, int DX, int DY)
{
    R.Left += DX;
    R.Right += DX;
    R.Top += DY;
    R.Bottom += DY;
    return R;
}

// The region of a strip's black pixels placed at (X, Y), or 0 when it has none.
HRGN StripRegion(TBitmap* Strip, int X, int Y)
{
    if (!Strip || Strip->Empty())
        return 0;
    // BuildMaskRegionData fills the buffer from the strip, offset to (X, Y), and RegionFromData
    // turns what was filled in into the region handle that the caller then owns.
    std::vector<uint8_t> data;
    return RegionFromData(data, BuildMaskRegionData(Strip, X, Y, data));
}

// True when the pixel of the strip is black; a point outside the strip is not.
bool StripBlack(TBitmap* Strip, int X, int Y, TColor Black)
{
    if (!Strip || Strip->Empty() || X < 0 || Y < 0 || X >= Strip->Width() || Y >= Strip->Height())
        return false;
    // The pixel goes through ColorToRGB so that it is compared as a plain RGB value with the Black
    // that was passed in.
    return TColor(ColorToRGB(Strip->Canvas()->Pixels(X, Y))) == Black;
}

}   // namespace

// ---------------------------------------------------------------------------------------------------------
// Geometry

void TbsSkinForm::CalcFramePoints()
{
    // A size of zero means that none has been recorded yet, so the form's own size is taken. This
    // comes before the skin test because an unskinned form needs the size too, for its rectangular
    // region.
    if (FFormWidth == 0)
        FFormWidth = FForm->Width();
    if (FFormHeight == 0)
        FFormHeight = FForm->Height();
    if (!SkinFrameUsable())
        return;
    const int w = FSD->FPicture->Width(), h = FSD->FPicture->Height();
    // The frame grows by the difference between form and picture. With a picture 200 wide and a
    // form 500 wide, dw is 300 and a right corner point at X 180 moves to 480. Points on the left
    // and top keep their place; a form smaller than the picture gives negative differences.
    const int dw = FFormWidth - w, dh = FFormHeight - h;
    NewLTPoint = FSD->LTPoint;
    NewRTPoint = TPoint{FSD->RTPoint.X + dw, FSD->RTPoint.Y};
    NewLBPoint = TPoint{FSD->LBPoint.X, FSD->LBPoint.Y + dh};
    NewRBPoint = TPoint{FSD->RBPoint.X + dw, FSD->RBPoint.Y + dh};
    NewClRect = TRect{FSD->ClRect.Left, FSD->ClRect.Top, FSD->ClRect.Right + dw, FSD->ClRect.Bottom + dh};
    NewCaptionRect = FSD->CaptionRect;
    // An empty caption rectangle has to stay empty: widened by dw it would look like a real one,
    // and PlaceObjects would take it as the anchor for the buttons.
    if (!RectIsEmpty(NewCaptionRect))
        NewCaptionRect.Right += dw;
    NewButtonsRect = FSD->ButtonsRect;
    NewButtonsInLeft = FSD->CapButtonsInLeft;
    // The buttons stick to the side of the frame they are drawn on. In a picture 200 wide, a
    // rectangle starting at 150 moves with the right edge, while one starting at 100 or less keeps
    // its place on the left.
    if (!RectIsEmpty(FSD->ButtonsRect) && FSD->ButtonsRect.Left > w / 2)
        NewButtonsRect = Moved(NewButtonsRect, dw, 0);
    NewButtonsOffset = FSD->ButtonsOffset;
    NewHitTestLTPoint = FSD->HitTestLTPoint;
    NewHitTestRTPoint = TPoint{FSD->HitTestRTPoint.X + dw, FSD->HitTestRTPoint.Y};
    NewHitTestLBPoint = TPoint{FSD->HitTestLBPoint.X, FSD->HitTestLBPoint.Y + dh};
    NewHitTestRBPoint = TPoint{FSD->HitTestRBPoint.X + dw, FSD->HitTestRBPoint.Y + dh};
    const TRect& m = FSD->MaskRectArea;
    // This is the middle area that counts as inside the window shape without looking at the mask;
    // the four strips cut by TakeFrameShape lie around it.
    NewMaskRectArea = TRect{m.Left, m.Top, m.Right + dw, m.Bottom + dh};
}

// Maps a rectangle from picture coordinates to the form's present size, going by the corner zones
// its two opposite corners lie in. Inside one zone it moves with that corner, across two zones it
// stretches between them, and in any other position it comes back unchanged.
TRect TbsSkinForm::MapSkinRect(const TRect& R) const
{
    if (!SkinFrameUsable())
        return R;
    const int w = FSD->FPicture->Width(), h = FSD->FPicture->Height();
    const TRect lt{0, 0, FSD->LTPoint.X, FSD->LTPoint.Y};
    const TRect rt{FSD->RTPoint.X, 0, w, FSD->RTPoint.Y};
    const TRect lb{0, FSD->LBPoint.Y, FSD->LBPoint.X, h};
    const TRect rb{FSD->RBPoint.X, FSD->RBPoint.Y, w, h};
    // The growth is read back from the moved corner point, so CalcFramePoints must have run for
    // the present size before anything is mapped.
    const int dx = NewRBPoint.X - FSD->RBPoint.X, dy = NewRBPoint.Y - FSD->RBPoint.Y;
    const TPoint tl{R.Left, R.Top}, br{R.Right, R.Bottom};
    auto inZone = [&](const TRect& Z) { return In(Z, tl) && In(Z, br); };
    TRect r = R;
    if (inZone(lt))
        return r;
    if (inZone(rt))
        return Moved(r, dx, 0);
    if (inZone(lb))
        return Moved(r, 0, dy);
    if (inZone(rb))
        return Moved(r, dx, dy);
    // From here the rectangle spans two zones and each of its edges follows the zone it lies in.
    // With a growth of 300 across the top, a rectangle from 10 to 190 whose ends lie in the left
    // and right zones becomes 10 to 490.
    if (In(lt, tl) && In(rb, br)) {
        r.Right += dx;
        r.Bottom += dy;
    } else if (In(lt, tl) && In(rt, br))
        r.Right += dx;
    else if (In(lb, tl) && In(rb, br)) {
        // A rectangle along the bottom gets wider by dx but keeps its height, so it is shifted
        // down as a whole instead of having its bottom edge stretched.
        r.Right += dx;
        r = Moved(r, 0, dy);
    } else if (In(lt, tl) && In(lb, br))
        r.Bottom += dy;
    else if (In(rt, tl) && In(rb, br)) {
        r = Moved(r, dx, 0);
        r.Bottom += dy;
    }
    return r;
}

void TbsSkinForm::PlaceObjects()
{
    // While the full border is visible the objects keep the rectangles they have.
    if (FullBorderVisible())
        return;
    // Each place is worked out from the skin's own rectangle, not from the last ObjectRect, so
    // repeated resizing does not add up shifts. Objects with SkinRectInAPicture are left out here;
    // the button row below gives places to those that qualify for it.
    for (int i = 0; i < ObjectList->Count(); ++i)
        if (!Objects(i)->SkinRectInAPicture)
            Objects(i)->ObjectRect = MapSkinRect(Objects(i)->SkinRect);

    // The row hangs on the buttons rectangle, or on the caption when the skin has no buttons
    // rectangle. With neither there is nothing to line up against, and the mapped places above are
    // the final ones.
    TRect anchor;
    if (RectIsEmpty(NewButtonsRect) && !RectIsEmpty(NewCaptionRect))
        anchor = NewCaptionRect;
    else if (!RectIsEmpty(NewButtonsRect))
        anchor = NewButtonsRect;
    else
        return;

    // The command is written just when the result is true. Callers declare it without a value, so
    // they have to test the result before they read it.
    auto commandOf = [](TbsActiveSkinObject* o, TbsStdCommand& c) {
        if (auto* s = dynamic_cast<TbsSkinStdButtonObject*>(o))
            c = s->Command;
        else if (auto* a = dynamic_cast<TbsSkinAnimateObject*>(o))
            c = a->Command;
        else
            return false;
        return true;
    };
    // Finds the first visible button for the command, so a second one with the same command gets
    // no place from this search. Asking for SkinRectInAPicture keeps buttons already placed by
    // MapSkinRect from being moved again.
    auto buttonOf = [&](TbsStdCommand Command) -> TbsActiveSkinObject* {
        for (int i = 0; i < ObjectList->Count(); ++i) {
            TbsActiveSkinObject* o = Objects(i);
            TbsStdCommand c;
            if (commandOf(o, c) && c == Command && o->Visible && o->SkinRectInAPicture)
                return o;
        }
        return nullptr;
    };
    // The size comes from the skin rectangle, except that a system menu button showing the form's
    // icon takes the size of a small icon instead.
    auto sizeOf = [&](TbsActiveSkinObject* o, int& W, int& H) {
        W = o->SkinRect.Width();
        H = o->SkinRect.Height();
        if (FShowIcon && dynamic_cast<TbsSkinStdButtonObject*>(o) &&
            static_cast<TbsSkinStdButtonObject*>(o)->Command == cmSysMenu)
            GetSmallIconSize(W, H);
    };
    TbsSkinCaptionObject* caption = nullptr;
    for (int i = 0; i < ObjectList->Count() && !caption; ++i)
        caption = dynamic_cast<TbsSkinCaptionObject*>(Objects(i));

    // The row: the standard commands in their order, then the visible free buttons of this skin.
    std::vector<TbsActiveSkinObject*> row;
    for (TbsStdCommand c : {cmClose, cmMaximize, cmMinimize, cmRollUp, cmMinimizeToTray})
        if (TbsActiveSkinObject* o = buttonOf(c))
            row.push_back(o);
    for (int i = 0; i < ObjectList->Count(); ++i) {
        TbsActiveSkinObject* o = Objects(i);
        TbsStdCommand c;
        if (commandOf(o, c) && c == cmDefault && o->Visible && o->SkinRectInAPicture)
            row.push_back(o);
    }
    TbsActiveSkinObject* sys = buttonOf(cmSysMenu);
    const int top = anchor.Top;
    int w = 0, h = 0;
    if (!NewButtonsInLeft) {
        // x is the right edge of the next button and runs leftwards. From 490, with buttons 20
        // wide and a gap of 2, the first takes 470 to 490 and the second 448 to 468.
        int x = anchor.Right;
        for (TbsActiveSkinObject* o : row) {
            sizeOf(o, w, h);
            o->ObjectRect = TRect{x - w, top, x, top + h};
            x -= w + NewButtonsOffset;
        }
        // When the buttons share the caption's area the caption text has to end where they begin.
        // The loop has already taken off a gap after the last button, so it is added back: in the
        // example 446 becomes 448.
        if (RectIsEmpty(NewButtonsRect) && caption)
            caption->ObjectRect.Right = x + NewButtonsOffset;
        if (sys) {
            // In this layout the system button stands apart from the row, at the left end of the
            // caption and centred in its height. A caption from 4 to 28 with a button 16 high
            // gives a top of 12 + 4 - 8 = 8.
            sizeOf(sys, w, h);
            x = NewCaptionRect.Left;
            const int t = NewCaptionRect.Height() / 2 + NewCaptionRect.Top - h / 2;
            sys->ObjectRect = TRect{x, t, x + w, t + h};
            x += w + NewButtonsOffset;
            // The gap is taken off again, so the caption begins at the right edge of the system
            // button.
            if (caption)
                caption->ObjectRect.Left = x - NewButtonsOffset;
        }
        return;
    }
    int x = anchor.Left;
    // With the buttons on the left the row grows rightwards, and x is left one gap past the button
    // placed last.
    auto place = [&](TbsActiveSkinObject* o) {
        sizeOf(o, w, h);
        o->ObjectRect = TRect{x, top, x + w, top + h};
        x += w + NewButtonsOffset;
    };
    for (TbsActiveSkinObject* o : row)
        place(o);
    // The system button joins the row, as its last button, just when the row stands in the
    // caption; with a buttons rectangle of its own the skin leaves both it and the caption where
    // they are.
    if (RectIsEmpty(NewButtonsRect)) {
        if (sys)
            place(sys);
        if (caption)
            caption->ObjectRect.Left = x + NewButtonsOffset;
    }
}

void TbsSkinForm::ApplyFormSize(bool Replace)
{
    if ((ComponentState() & csDesigning) || !FSD || FSD->Empty)
        return;
    if (FSkinnableForm) {
        // The order matters: the objects are mapped with the new corner points, and the shape's
        // key in UpdateWindowRegion is built from those points and the new mask area.
        CalcFramePoints();
        if (Replace)
            PlaceObjects();
    }
    UpdateWindowRegion(Replace);
    // Setting a region makes the window redraw itself. With no region, and none waiting to be cut,
    // the frame would keep its old picture, so its painting is asked for directly.
    if (!FRgn && !FShapePending && FSkinnableForm && HasBorder() && FForm->HandleAllocated())
        SendMessage(FForm->Handle(), WM_NCPAINT, 0, 0);
    // A stretched background changes everywhere with the size, not just in the newly uncovered
    // part, so the whole form is repainted and controls that show their parent's background are
    // told.
    if (FSkinSupport && FSD->StretchEffect) {
        if (FForm->HandleAllocated())
            FForm->Invalidate();
        NotifyControlsParentBG();
    }
}

TBitmap* TbsSkinForm::FrameMask()
{
    // A flag marks the answer as known, because null is a valid answer too: a skin without a mask
    // is looked up once and not again at each call. ForgetSkinPictures clears the flag when the
    // skin changes.
    if (!FFrameMaskReady) {
        TBitmap* mask = FSD ? FSD->FMask : nullptr;
        FFrameMask = mask && !mask->Empty() ? MaskAs32Bit(mask, *FMask32) : nullptr;
        FFrameMaskReady = true;
    }
    return FFrameMask;
}

std::shared_ptr<const TbsMaskRuns> TbsSkinForm::FrameMaskRuns()
{
    // Kept like the frame mask, with null for a mask that cannot be read as runs. The result is
    // shared, so a shape plan can hold on to its runs after this member lets go of them.
    if (!FMaskRunsReady) {
        auto runs = std::make_shared<TbsMaskRuns>();
        FMaskRuns = FSD && ReadMaskRuns(FSD->FMask, *runs) ? std::move(runs) : nullptr;
        FMaskRunsReady = true;
    }
    return FMaskRuns;
}

void TbsSkinForm::ForgetSkinPictures()
{
    // A waiting shape is cut first, while the old mask can still be read; its key carries the old
    // serial number. This must therefore be called before the skin's pictures are replaced.
    CutPendingShape();
    FFrameMaskReady = false;
    // A shape cut before keeps the runs it was cut from.
    FMaskRuns.reset();
    FMaskRunsReady = false;
    // The serial number is part of each shape key, so shapes cut from the former pictures no
    // longer match, even at the same size and with the same corner points.
    ++FSkinSerial;
}

void TbsSkinForm::SwapFrameShapes()
{
    // Strips, region, key, validity and plan describe one cut and have to change places together,
    // or the hit test would read the strips of a different size. The window is not told here: the
    // caller gives it the region that is now in FRgn.
    std::swap(RMTop, FSpareStrips[0]);
    std::swap(RMBottom, FSpareStrips[1]);
    std::swap(RMLeft, FSpareStrips[2]);
    std::swap(RMRight, FSpareStrips[3]);
    std::swap(FRgn, FSpareRgn);
    std::swap(FShapeKey, FSpareShapeKey);
    std::swap(FShapeValid, FSpareShapeValid);
    std::swap(FShapePlan, FSparePlan);
}

void TbsSkinForm::ClearShapeStrips()
{
    // In an empty strip no point is black, and without a plan ShapeStripBlack reads these strips,
    // so after this call nothing outside the middle area counts as inside the shape.
    for (TBitmap* s : {RMTop.get(), RMBottom.get(), RMLeft.get(), RMRight.get()})
        s->SetSize(0, 0);
    FShapePlan.reset();
}

bool TbsSkinForm::CutShapeFromRuns(const TFrameShapeKey& Key)
{
    // The quick way to a shape: the region is made from the mask's runs without drawing strip
    // bitmaps. The region and plan members are replaced after the last step that can fail, so on
    // false they are as before and the caller can compose the strips instead.
    std::shared_ptr<const TbsMaskRuns> runs = FrameMaskRuns();
    if (!runs)
        return false;
    auto plan = std::make_unique<TFrameShapePlan>();
    PlanSkinFrameTiled(Key.LT, Key.RT, Key.LB, Key.RB, Key.Area, Key.NewLT, Key.NewRT, Key.NewLB, Key.NewRB,
                       Key.NewArea, runs->Width, runs->Height, Key.Width, plan->Plans);
    // Every strip made and plain: what the composed strips would hold does not depend on what they held.
    for (const TbsFrameStripPlan& p : plan->Plans)
        if (!p.Made)
            return false;
    if (!FrameStripsPlain(plan->Plans, runs->Width, runs->Height))
        return false;
    std::vector<TRect> rects;
    if (!AppendFrameShapeRects(plan->Plans, Key.NewArea, *runs, rects))
        return false;
    // One region is made from the collected rectangles in a single call, where the slower way
    // combines a region for each strip.
    const HRGN rgn = CreateRectsRegion(rects);
    if (!rgn)
        return false;
    // The plan keeps the runs alive because ShapeStripBlack goes on reading them for as long as
    // this shape is in use, even after the skin's own copy has been dropped.
    plan->Runs = std::move(runs);
    FRgn.Reset(rgn);
    FShapePlan = std::move(plan);
    return true;
}

bool TbsSkinForm::ShapeStripBlack(int Strip, int X, int Y)
{
    // A shape has one of two sources: a plan with its runs, or composed bitmaps. The plan goes
    // first, since the bitmaps are not filled when the shape was cut from runs. X and Y are
    // counted from the strip's own corner.
    if (FShapePlan)
        return FrameStripBlack(FShapePlan->Plans[Strip], *FShapePlan->Runs, X, Y);
    // The order here has to agree with the bsStrip indexes that PointInFrameShape passes and that
    // also select the entry in Plans.
    TBitmap* const strips[] = {RMTop.get(), RMBottom.get(), RMLeft.get(), RMRight.get()};
    return StripBlack(strips[Strip], X, Y, BlackColor);
}

void TbsSkinForm::TakeFrameShape(const TFrameShapeKey& Key)
{
    // Two shapes are kept, the one in use and a spare, so going back and forth between two sizes
    // cuts each once. After A and then B, A is the spare; asking for A again just swaps. A third
    // size C replaces the shape not in use at that moment.
    if (!(FShapeValid && FShapeKey == Key) && FSpareShapeValid && FSpareShapeKey == Key)
        SwapFrameShapes();
    if (FShapeValid && FShapeKey == Key)
        return;
    // The shape in place becomes the spare; the spare's strips and region make room for the new one.
    if (FShapeValid)
        SwapFrameShapes();
    // Cleared before the cut, so that an exception or the rectangle used as a fallback does not
    // leave the former key standing for a region that no longer matches it.
    FShapeValid = false;
    if (CutShapeFromRuns(Key)) {
        FShapeKey = Key;
        FShapeValid = true;
        return;
    }
    // The old plan must go, or ShapeStripBlack would prefer it to the strips composed below.
    FShapePlan.reset();
    // The mask cut into strips for this size; every strip's black pixels join the always-inside area. A
    // frame too large for a strip keeps the rectangle of the form.
    TBitmap* mask = FrameMask();
    bool cut = mask != nullptr;
    if (cut) {
        try {
            ComposeSkinFrameTiled(Key.LT, Key.RT, Key.LB, Key.RB, Key.Area, Key.NewLT, Key.NewRT, Key.NewLB,
                                  Key.NewRB, Key.NewArea, mask, RMTop.get(), RMLeft.get(), RMRight.get(),
                                  RMBottom.get(), Key.Width, Key.Height);
        } catch (const EOutOfResources&) {
            // Running out of resources is the one failure handled here, by falling back to the
            // rectangle; any other exception goes on to the caller.
            cut = false;
        }
    }
    // The validity flag stays false on this way out, so the next request for the same key tries
    // the cut again instead of settling for the rectangle.
    if (!cut) {
        ClearShapeStrips();
        FRgn.Reset(CreateRectRgn(0, 0, Key.Width, Key.Height));
        return;
    }
    const TRect& a = Key.NewArea;
    HRGN rgn = CreateRectRgn(a.Left, a.Top, a.Right, a.Bottom);
    // Each strip is paired with its place in the form. Top and bottom strips begin at the left
    // edge, above and below the middle area; left and right ones stand beside it. Tall tells which
    // dimension is the strip's thickness.
    const struct {
        TBitmap* Strip;
        int X, Y;
        bool Tall;
    } strips[] = {{RMTop.get(), 0, 0, false}, {RMBottom.get(), 0, a.Bottom, false}, {RMLeft.get(), 0, a.Top, true},
                  {RMRight.get(), a.Right, a.Top, true}};
    for (const auto& s : strips) {
        if (s.Strip->Empty() || (s.Tall ? s.Strip->Width() : s.Strip->Height()) < 1)
            continue;
        // CombineRgn copies the part into the result, so the handle for the part is freed at the
        // end of each pass.
        if (const TOwnedGdiHandle part(StripRegion(s.Strip, s.X, s.Y)); part)
            CombineRgn(rgn, rgn, part, RGN_OR);
    }
    FRgn.Reset(rgn);
    FShapeKey = Key;
    FShapeValid = true;
}

void TbsSkinForm::CutPendingShape()
{
    if (!FShapePending)
        return;
    // The flag is cleared first, which makes a second call do nothing. That is needed because the
    // deferred callback, the hit test and ForgetSkinPictures can each get here first.
    FShapePending = false;
    TakeFrameShape(FPendingShapeKey);
    if (FForm->HandleAllocated())
        SetWindowRgn(FForm->Handle(), FRgn, TRUE);
}

void TbsSkinForm::UpdateWindowRegion(bool Replace)
{
    // Puts a region that is not a cut frame shape in place and takes ownership of it; 0 removes
    // the shape. Clearing both flags keeps a cached or waiting shape from being mistaken for it,
    // while the spare shape stays usable for a later size.
    auto set = [this](HRGN Rgn) {
        FShapeValid = false;
        FShapePending = false;
        // The window lets go of the old region before it is freed.
        const TOwnedGdiHandle old(FRgn.Release());
        FRgn.Reset(Rgn);
        if (FForm->HandleAllocated())
            SetWindowRgn(FForm->Handle(), Rgn, TRUE);
    };
    auto rect = [](int W, int H) { return CreateRectRgn(0, 0, W, H); };
    if (!FSkinnableForm) {
        set(0);
        return;
    }
    // With a visible full border the frame is drawn by the border windows and the form itself is a
    // plain rectangle. Collapsed, its height comes from the border's roll-up height, and if that
    // is zero, from FIsW7: one pixel when set, none otherwise.
    if (FSkinSupport && HasBorder() && IsLayeredBordersActive() && FullBorderVisible()) {
        int h = FFormHeight;
        if (IsCollapsedWithFullBorder()) {
            h = FBorderLayer->FData->RollUpFormHeight;
            if (h == 0)
                h = FIsW7 ? 1 : 0;
        }
        set(rect(FFormWidth, h));
        return;
    }
    if (!HasBorder()) {
        set(0);
        return;
    }
    // A form with a border but no skin gets its full rectangle, and the strips of an earlier skin
    // are emptied so that they hold no memory or stale pixels.
    if (!FSkinSupport) {
        set(rect(FFormWidth, FFormHeight));
        ClearShapeStrips();
        return;
    }
    // (The mask is made 32-bit only for a cut: a hidden form's shape may never be cut.)
    if (!FSD->FMask || FSD->FMask->Empty() || IsMaximizedMDIChild()) {
        set(rect(FFormWidth, FFormHeight));
        return;
    }
    // Without Replace the region is made from the mask as it is, not from strips cut for the
    // form's size. If that gives no region, the shape in place stays.
    if (!Replace) {
        HRGN r = 0;
        CreateMaskRegion(r, FrameMask());
        if (r)
            set(r);
        return;
    }
    // The key gathers what the cut depends on: the skin's serial number, the corner points and
    // middle area in both picture and form, and the form's size. Equal keys can therefore share
    // one region.
    const TFrameShapeKey key{FSkinSerial, FSD->LTPoint, FSD->RTPoint, FSD->LBPoint, FSD->RBPoint,
                             NewLTPoint, NewRTPoint, NewLBPoint, NewRBPoint, FSD->MaskRectArea, NewMaskRectArea,
                             FFormWidth, FFormHeight};
    const HWND h = FForm->HandleAllocated() ? FForm->Handle() : 0;
    // A shape already cut costs nothing to hand over, so it is set even on a hidden window; just a
    // new cut is worth putting off.
    const bool cutBefore = (FShapeValid && FShapeKey == key) || (FSpareShapeValid && FSpareShapeKey == key);
    if (!cutBefore && !(h && (GetWindowLongPtr(h, GWL_STYLE) & WS_VISIBLE))) {
        // Nobody sees a hidden window's shape: it is cut when the window is shown or the shape is asked
        // for, once for the last of the sizes the form takes meanwhile.
        FPendingShapeKey = key;
        FShapePending = true;
        // The component may be gone before the deferred call runs, so the call tests a token
        // first. Several calls may be waiting after a series of sizes: the first cuts the latest
        // key, and the others find the pending flag cleared.
        if (h)
            DeferWindowRgn(h, [this, alive = Token()] {
                if (alive.Alive())
                    CutPendingShape();
            });
        return;
    }
    // A shape cut before is given again (the window's handle may be new).
    FShapePending = false;
    TakeFrameShape(key);
    if (h)
        SetWindowRgn(h, FRgn, TRUE);
}

void TbsSkinForm::RefreshFormSize()
{
    const int w = FForm->Width();
    // The width is changed by one pixel and set back so that the form handles a size change
    // although its size ends up the same. It shrinks first unless that would break the lower
    // limit: at a minimum and width of 120 it goes to 121 and back.
    if (w - 1 < GetMinWidth()) {
        FForm->SetWidth(w + 1);
        FForm->SetWidth(w);
    } else {
        FForm->SetWidth(w - 1);
        FForm->SetWidth(w);
    }
}

void TbsSkinForm::EnableShadow(bool AShowShadow, bool AHideFormBefore)
{
    // Nothing is recorded without a window handle, so a request made too early is not taken for
    // done and can be repeated later.
    if (!IsWindows2000OrLater() || AShowShadow == FHaveShadow || !FForm->HandleAllocated())
        return;
    FHaveShadow = AShowShadow;
    if (AHideFormBefore)
        FForm->Hide();
    // The shadow is a style of the window class, not of the one window, so other windows of the
    // same class share the setting. Hiding the form around the change lets it appear anew with or
    // without the shadow.
    const uintptr_t style = GetClassLongPtr(FForm->Handle(), GCL_STYLE);
    SetClassLongPtr(FForm->Handle(), GCL_STYLE, AShowShadow ? style | CS_DROPSHADOW : style & ~uintptr_t(CS_DROPSHADOW));
    if (AHideFormBefore)
        FForm->Show();
}

// ---------------------------------------------------------------------------------------------------------
// Hit test

bool TbsSkinForm::IsCaptionPoint(TPoint P)
{
    for (int i = 0; i < ObjectList->Count(); ++i) {
        // The rectangle first: the hit test asks this for every pointer move.
        TbsActiveSkinObject* o = Objects(i);
        if (!In(o->ObjectRect, P))
            continue;
        auto* cap = dynamic_cast<TbsSkinCaptionObject*>(o);
        if (!cap)
            continue;
        // The quick buttons cover the left end of the caption and their share must not drag the
        // form. Three buttons with images 16 wide take 3 * (16 + 8) + 7 = 79 pixels, and the
        // caption counts from there on.
        if (FQuickButtons->Count() > 0 && FQuickImageList && !CanDrawAppMenuCaption()) {
            TRect r = cap->ObjectRect;
            r.Left += FQuickButtons->Count() * (FQuickImageList->Width() + 8) + 7;
            return In(r, P);
        }
        return true;
    }
    return false;
}

bool TbsSkinForm::PointInFrameShape(TPoint Q)
{
    // Q is in form coordinates. A waiting shape is cut first, since until then the strips belong
    // to an earlier size.
    CutPendingShape();
    const TRect& a = NewMaskRectArea;
    if (In(a, Q))
        return true;
    // Top and bottom strips run across the whole width, so they are tried before the side strips,
    // which fill the height between them. The strip's origin is subtracted: with a middle area
    // from (10, 30) to (490, 370), the point (495, 100) is looked up in the right strip at (5,
    // 70).
    if (Q.Y <= a.Top)
        return ShapeStripBlack(bsStripTop, Q.X, Q.Y);
    if (Q.Y >= a.Bottom)
        return ShapeStripBlack(bsStripBottom, Q.X, Q.Y - a.Bottom);
    if (Q.X <= a.Left)
        return ShapeStripBlack(bsStripLeft, Q.X, Q.Y - a.Top);
    return ShapeStripBlack(bsStripRight, Q.X - a.Right, Q.Y - a.Top);
}

bool TbsSkinForm::IsNearFrameEdge(TPoint P)
{
    const int b = FSD ? FSD->BorderW : 0;
    // The point is near the edge when a step of one border width to the left, up, right or down
    // leaves the shape. This follows rounded or cut corners, where the distance to the form's
    // rectangle would be misleading.
    const TPoint probes[] = {{P.X - b, P.Y}, {P.X, P.Y - b}, {P.X + b, P.Y}, {P.X, P.Y + b}};
    const bool masked = FSD && FSD->FMask && !FSD->FMask->Empty();
    // Without a mask the shape is the form's full rectangle, so no strips are consulted.
    if (!masked) {
        const TRect all{0, 0, FForm->Width(), FForm->Height()};
        return std::any_of(std::begin(probes), std::end(probes), [&](TPoint q) { return !In(all, q); });
    }
    // The middle area is settled at once, without probing, so a point there is not an edge even if
    // it lies within a border width of one.
    if (In(NewMaskRectArea, P))
        return false;
    return std::any_of(std::begin(probes), std::end(probes), [&](TPoint q) { return !PointInFrameShape(q); });
}

int TbsSkinForm::SkinHitTest(TPoint P)
{
    // A rolled-up or minimized form offers just its caption for dragging; it has no sizing edges
    // and no client area to report.
    if (FRollUpState || FWindowStateInit == wsMinimized)
        return IsCaptionPoint(P) ? HTCAPTION : 19;
    const bool caption = IsCaptionPoint(P);
    // An object under the pointer outside caption and client area takes precedence over the sizing
    // edges, so a button close to the border is not read as a resize grip. During sizing this is
    // skipped, so the edge code does not change under the pointer.
    if (ActiveObject != -1 && !caption && !In(NewClRect, P) && !FSizeMove)
        return 19;
    // The client area is tested before the caption and wins where the two overlap.
    auto inner = [&]() { return In(NewClRect, P) ? HTCLIENT : caption ? HTCAPTION : 19; };
    if (FWindowStateInit == wsMaximized || !IsSizeable())
        return inner();
    if (!IsNearFrameEdge(P))
        return inner();
    const int x = P.X, y = P.Y;
    // Corners come before sides, measured by the skin's own hit test points, which can make a
    // corner's grip larger than the frame is thick.
    if (x <= NewHitTestLTPoint.X && y <= NewHitTestLTPoint.Y)
        return HTTOPLEFT;
    if (x >= NewHitTestRTPoint.X && y <= NewHitTestRTPoint.Y)
        return HTTOPRIGHT;
    if (x <= NewHitTestLBPoint.X && y >= NewHitTestLBPoint.Y)
        return HTBOTTOMLEFT;
    if (x >= NewHitTestRBPoint.X && y >= NewHitTestRBPoint.Y)
        return HTBOTTOMRIGHT;
    const int w = FForm->Width(), h = FForm->Height();
    // The sides take up the bands left between the corner points, down to the client rectangle. A
    // point near the edge but in none of the bands falls through to the plain answer.
    if (In(TRect{NewHitTestLTPoint.X, 0, NewHitTestRTPoint.X, NewClRect.Top}, P))
        return HTTOP;
    if (In(TRect{NewHitTestLBPoint.X, NewClRect.Bottom, NewHitTestRBPoint.X, h}, P))
        return HTBOTTOM;
    if (In(TRect{0, NewHitTestLTPoint.Y, NewClRect.Left, NewHitTestLBPoint.Y}, P))
        return HTLEFT;
    if (In(TRect{NewClRect.Right, NewHitTestRTPoint.Y, w, NewHitTestRBPoint.Y}, P))
        return HTRIGHT;
    return inner();
}

int TbsSkinForm::DefaultHitTest(TPoint P)
{
    const int w = FForm->Width(), h = FForm->Height(), c = GetDefCaptionHeight();
    auto plain = [&]() {
        if (In(NewDefCaptionRect, P))
            return HTCAPTION;
        // The unskinned frame is 3 pixels thick with the caption inside it. With a caption height
        // of 20, a form of 300 by 200 has its client area from (3, 23) to (297, 197).
        if (In(TRect{3, c + 3, w - 3, h - 3}, P))
            return HTCLIENT;
        return 19;
    };
    if (FWindowState == wsMaximized || FWindowState == wsMinimized || FRollUpState || !IsSizeable())
        return plain();
    if (ActiveObject != -1)
        return 19;
    const int x = P.X, y = P.Y;
    // The corners must be tested before the sides: the point (1, 1) also satisfies the left side's
    // test, and would allow sizing in one direction instead of two.
    if (x <= 2 && y <= 2)
        return HTTOPLEFT;
    if (x >= w - 2 && y <= 2)
        return HTTOPRIGHT;
    if (x <= 2 && y >= h - 2)
        return HTBOTTOMLEFT;
    if (x >= w - 2 && y >= h - 2)
        return HTBOTTOMRIGHT;
    if (x <= 2)
        return HTLEFT;
    if (y <= 2)
        return HTTOP;
    if (x >= w - 2)
        return HTRIGHT;
    if (y >= h - 2)
        return HTBOTTOM;
    return plain();
}

// ---------------------------------------------------------------------------------------------------------
// Limits, roll-up, placement

bool TbsSkinForm::IsSizeable() const
{
    // FAlwaysResize makes a form sizeable whatever its border style.
    return FAlwaysResize || FForm->BorderStyle() == bsSizeable || FForm->BorderStyle() == bsSizeToolWin;
}

int TbsSkinForm::GetMinWidth() const
{
    if (!FSkinSupport)
        return FMinWidth > 0 ? FMinWidth : 120;
    const int pw = FSD->FPicture->Width();
    const bool minimized = FWindowState == wsMinimized;
    // The form's own minimum counts unless the form is minimized. With a picture 200 wide, a skin
    // minimum of 150 and FMinWidth of 180, the result is 180, and 150 once minimized. A skin
    // without a minimum gives the picture's width.
    if (pw < FMinWidth && !minimized)
        return FMinWidth;
    if (FSD->FormMinWidth > 0)
        return (FSD->FormMinWidth >= FMinWidth || minimized) ? std::min(FSD->FormMinWidth, bsMaxFormSize) : FMinWidth;
    return pw;
}

int TbsSkinForm::GetMinHeight() const
{
    // A collapsed form ignores FMinHeight, which makes this its collapsed height as well:
    // RollUpForm and MinimizeForm size the form to it. The state therefore has to be set before
    // they run.
    const bool collapsed = FRollUpState || FWindowState == wsMinimized;
    auto pick = [&](int Base) { return (Base >= FMinHeight || collapsed) ? Base : FMinHeight; };
    if (!FSkinSupport)
        return pick(GetDefCaptionHeight() + 6);
    // What remains of the picture without its client area is the lowest the frame can get. A
    // picture 240 high with a client area of 200 leaves 40; with FMinHeight at 100 the limit is
    // 100, and 40 when rolled up.
    const int frameH = FSD->FPicture->Height() - FSD->ClRect.Height();
    if (IsLayeredBordersActive() && FBorderLayer->FData && FBorderLayer->FData->FullBorder)
        return (frameH >= FMinHeight || collapsed) ? 10 : FMinHeight;
    if (FSD->FormMinHeight != 0)
        return pick(std::min(FSD->FormMinHeight, bsMaxFormSize));
    return pick(frameH);
}

int TbsSkinForm::GetMaxWidth() const
{
    // Zero means that no limit was set. The form may then be as wide as its monitor, or as the
    // work area unless it maximizes over the full screen.
    if (FMaxWidth != 0)
        return FMaxWidth;
    TRect r{0, 0, 0, 0};
    GetWindowMonitorRect(FForm->HandleAllocated() ? FForm->Handle() : 0, !FMaximizeOnFullScreen, r);
    return r.Width();
}

int TbsSkinForm::GetMaxHeight() const
{
    if (FMaxHeight != 0)
        return FMaxHeight;
    TRect r{0, 0, 0, 0};
    GetWindowMonitorRect(FForm->HandleAllocated() ? FForm->Handle() : 0, !FMaximizeOnFullScreen, r);
    return r.Height();
}

TPoint TbsSkinForm::GetPositionInMonitor(int AX, int AY, int AW, int AH) const
{
    if (FPositionInMonitor == bspDefault)
        return TPoint{AX, AY};
    TRect r{0, 0, 0, 0};
    GetWindowMonitorRect(FForm->HandleAllocated() ? FForm->Handle() : 0, FPositionInMonitor == bspDesktopCenter, r);
    // The given size is centred and the given position is ignored. On a monitor from 0 to 1920, a
    // form 500 wide goes to 960 - 250 = 710.
    return TPoint{r.Left + r.Width() / 2 - AW / 2, r.Top + r.Height() / 2 - AH / 2};
}

void TbsSkinForm::ApplyPositionInMonitor()
{
    if (FPositionInMonitor == bspDefault)
        return;
    const TPoint p = GetPositionInMonitor(FForm->Left(), FForm->Top(), FForm->Width(), FForm->Height());
    SetFormBounds(p.X, p.Y, FForm->Width(), FForm->Height());
}

bool TbsSkinForm::MDIChildArea(TRect& A) const
{
    TCustomForm* main = Application ? static_cast<TCustomForm*>(Application->MainForm()) : nullptr;
    if (!IsMDIChild() || !main || main->FormStyle() != fsMDIForm)
        return false;
    const TRect client = GetMDIClientRect();
    // The area starts at (0, 0) because an MDI child's position is counted from the client
    // window's corner. When the result is false the caller's rectangle is left untouched, and the
    // callers then fill it from the monitor.
    A = TRect{0, 0, client.Width(), client.Height()};
    return true;
}

void TbsSkinForm::GetMinimizedPosition(TPoint& P) const
{
    // Slots are never less than a pixel apart, so the search always moves on.
    const int mw = std::max(GetMinWidth(), 1), mh = std::max(GetMinHeight(), 1);
    TCustomForm* main = Application ? static_cast<TCustomForm*>(Application->MainForm()) : nullptr;
    // An MDI child parks along the bottom of its main form's client area among its brothers; any other
    // form along the bottom of its monitor's work area among the forms of the screen.
    TRect area{0, 0, 0, 0};
    const bool child = MDIChildArea(area);
    if (!child)
        GetWindowMonitorRect(FForm->HandleAllocated() ? FForm->Handle() : 0, true, area);
    std::vector<TCustomForm*> others;
    // The main form is known to exist here, since MDIChildArea has just returned true.
    if (child)
        others = main->MDIChildList();
    else if (Screen)
        for (int i = 0; i < Screen->CustomFormCount(); ++i)
            if (TCustomForm* f = Screen->CustomForms(i); f != main && !dynamic_cast<TbsFormLayerWindow*>(f))
                others.push_back(f);
    // A slot is taken when another visible form with a skin component is minimized exactly there.
    // The form itself is left out, so minimizing it again does not push it off its own slot.
    auto taken = [&](int X, int Y) {
        for (TCustomForm* f : others) {
            if (f == FForm || !f->Visible())
                continue;
            TbsSkinForm* c = GetSkinFormComponent(f);
            if (c && c->WindowState() == wsMinimized && f->Left() == X && f->Top() == Y)
                return true;
        }
        return false;
    };
    // The search starts at the bottom left and goes right, then up. In an area of 1000 by 700 with
    // slots of 300 by 30, the places are X 0, 300 and 600 at Y 670; the next would end at 1200, so
    // it becomes (0, 640).
    int x = area.Left, y = area.Bottom - mh;
    // At most one pass over the area's slots.
    const int64_t slots = (int64_t(std::max(area.Width(), mw)) / mw + 1) * (int64_t(std::max(area.Height(), mh)) / mh + 1);
    for (int64_t n = 0; n < slots && taken(x, y); ++n) {
        x += mw;
        if (x + mw > area.Right) {
            x = area.Left;
            y -= mh;
        }
        // With every row up to the top used, the form goes back to the first slot and lies over
        // the one parked there.
        if (y < area.Top) {
            y = area.Bottom - mh;
            break;
        }
    }
    P = TPoint{x, y};
}

void TbsSkinForm::SetRollUpState(bool Value)
{
    if (!(FBorderIcons & biRollUp))
        return;
    // A form that was rolled up before it was maximized keeps that state while maximized; just a
    // roll-up made in the maximized state can be undone there.
    if (FRollUpState && FWindowState == wsMaximized && !MaxRollUpState)
        return;
    if (FWindowState == wsMinimized)
        return;
    if (FWindowStateInit == wsMaximized)
        MaxRollUpState = Value;
    const bool was = FRollUpState;
    // The state is set before the form is resized, because GetMinHeight, which gives the rolled-up
    // height, depends on it.
    FRollUpState = Value;
    if (Value) {
        // Rolling up a form already rolled up keeps the height it is to unroll to.
        if (!was)
            OldHeight = FForm->Height();
        RollUpForm();
    } else if (FClientHeight > 0)
        SetFormClientSize(0, FClientHeight);
    else
        RollDownForm();
    OnChangeRollUpState(this);
}

void TbsSkinForm::RollUpForm()
{
    const int h = GetMinHeight();
    // A form that already has the collapsed height would see no change of size, so it is first
    // made one pixel higher. That height also becomes the one to unroll to.
    if (IsLayeredBordersActive() && FullBorderVisible() && FForm->Height() == h) {
        FForm->SetHeight(h + 1);
        OldHeight = h + 1;
    }
    SetFormBounds(FForm->Left(), FForm->Top(), FForm->Width(), h);
}

void TbsSkinForm::RollDownForm() { SetFormBounds(FForm->Left(), FForm->Top(), FForm->Width(), OldHeight); }

// While the form is rolled up its present height is the collapsed one, so the height kept for
// unrolling is given instead.
int TbsSkinForm::GetRealHeight() const { return FRollUpState ? OldHeight : FFormHeight; }

void TbsSkinForm::ScreenToFramePoint(TPoint& P) const
{
    if (IsMDIChild() && FForm->HandleAllocated()) {
        // A child's position is relative to its parent, so the point goes through the client
        // area's coordinates and the frame's thickness is added back. With a skin whose client
        // area begins at (8, 30), the client point (0, 0) becomes the frame point (8, 30).
        ScreenToClient(FForm->Handle(), &P);
        if (!FSkinSupport)
            P = TPoint{P.X + 3, P.Y + GetDefCaptionHeight() + 3};
        else
            P = TPoint{P.X + NewClRect.Left, P.Y + NewClRect.Top};
        return;
    }
    P = TPoint{P.X - FForm->Left(), P.Y - FForm->Top()};
}

// ---------------------------------------------------------------------------------------------------------
// Window states

void TbsSkinForm::ChangeWindowState(TWindowState Value)
{
    if (!FSkinnableForm) {
        FForm->SetWindowState(Value);
        return;
    }
    if (Value == FWindowState)
        return;
    const TWindowState old = FWindowState;
    OldWindowState = old;
    // The main form and forms minimized the default way are handed to the application or to the
    // form itself, so this component does not count them as minimized; it records just the states
    // it carries out.
    if (!(Value == wsMinimized && (IsMainForm() || FMinimizeDefault)))
        FWindowState = Value;
    switch (Value) {
    case wsNormal:
        // A roll-up made while maximized ends with that state, but one from before it is kept.
        // FWindowState already holds the new value here, so SetRollUpState's test for a maximized
        // form does not refuse the change.
        if (old == wsMaximized && FRollUpState && !FRollUpBeforeMaximize)
            SetRollUpState(false);
        FRollUpBeforeMaximize = false;
        RestoreForm();
        break;
    case wsMinimized: MinimizeForm(); break;
    case wsMaximized:
        FRollUpBeforeMaximize = FRollUpState;
        MaximizeForm();
        break;
    }
}

void TbsSkinForm::MinimizeForm()
{
    if (IsMainForm()) {
        if (Application->MainFormOnTaskBar() && FBorderLayer->FVisible)
            FBorderLayer->Hide();
        Application->Minimize();
    } else if (FMinimizeDefault)
        FForm->SetWindowState(wsMinimized);
    else {
        // Bounds already stored are kept: going from maximized to minimized must not replace the
        // normal bounds with the maximized ones, or restoring would bring back the wrong size.
        if (RectIsEmpty(OldBoundsRect))
            OldBoundsRect = FForm->BoundsRect();
        TPoint p;
        GetMinimizedPosition(p);
        // The border windows reach beyond the form, so the form is moved inwards from its slot by
        // their left and bottom sizes, and up by the roll-up height.
        if (FullBorderVisible())
            SetFormBounds(p.X + FBorderLayer->LeftSize,
                          p.Y - FBorderLayer->BottomSize + 10 - FBorderLayer->FData->RollUpFormHeight, GetMinWidth(),
                          GetMinHeight());
        else
            SetFormBounds(p.X, p.Y, GetMinWidth(), GetMinHeight());
        if (IsMDIChild() && FWindowState != wsMaximized && Application && Application->MainForm() &&
            Application->MainForm()->HandleAllocated() && FForm->HandleAllocated()) {
            const HWND main = Application->MainForm()->Handle();
            // The main form is told of the change so that it can deal with the other children; the
            // handle in the second message names this form as the exception.
            SendMessage(main, SKINMSG_MDI_CHILD_RESTORED, 0, 0);
            SendMessage(main, SKINMSG_MDI_RESTORE_ALL_EXCEPT, WPARAM(FForm->Handle()), 0);
        }
    }
    OnMinimize(this);
}

void TbsSkinForm::MaximizeForm()
{
    if (RectIsEmpty(OldBoundsRect))
        OldBoundsRect = FForm->BoundsRect();
    if (IsMDIChild()) {
        // The pointer tracking stops and the active object is let go, so that no object stays
        // highlighted while the frame is out of use. RestoreForm starts the timer again.
        MouseTimer->SetEnabled(false);
        TrackActiveObject(-1, -1, false);
        const TRect client = GetMDIClientRect();
        const int w = FForm->Width(), hh = FForm->Height();
        SetFormBounds(0, 0, client.Width(), client.Height());
        // A form that already filled the client area gets no size change from the new bounds, so
        // one is forced to bring the frame up to date.
        if (FForm->Width() == w && FForm->Height() == hh)
            RefreshFormSize();
        // Handling the message may destroy this component, so the token is tested afterwards and
        // before any member is touched again.
        const TComponentToken alive = Token();
        if (Application && Application->MainForm() && Application->MainForm()->HandleAllocated())
            SendMessage(Application->MainForm()->Handle(), SKINMSG_MDI_MAXIMIZE_ALL, 0, 0);
        if (!alive.Alive())
            return;
    } else
        MaximizeToMonitor();
    // A maximized form cannot be resized: the status bar's grip goes until the form is restored.
    if (FStatusBar && FStatusBar->SizeGrip())
        FStatusBar->SetShowGrip(false);
    OnMaximize(this);
    // Ordinary border windows have no place around a maximized form. A full border stays, since it
    // carries the frame itself.
    if (FBorderLayer->FVisible && !(FBorderLayer->FData && FBorderLayer->FData->FullBorder))
        FBorderLayer->Hide();
}

void TbsSkinForm::MaximizeToMonitor()
{
    const HWND h = FForm->HandleAllocated() ? FForm->Handle() : 0;
    TRect r{0, 0, 0, 0};
    GetWindowMonitorRect(h, !FMaximizeOnFullScreen, r);
    if (!FMaximizeOnFullScreen) {
        // A work area as large as the whole monitor shows that no task bar takes up space. On a
        // primary screen of 1920 by 1080 the form then gets 1918 by 1078, starting at (1, 1).
        TRect monitor{0, 0, 0, 0};
        GetWindowMonitorRect(h, false, monitor);
        const TRect primary{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        // On a screen without a visible task bar the form stays one pixel inside its edges.
        if (r.Width() == monitor.Width() && r.Height() == monitor.Height() && monitor == primary)
            r = TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    }
    // The bounds are those of the form without its border windows, so their sizes are taken off on
    // each side and the outer edge of the border meets the edge of the area.
    if (IsLayeredBordersActive() && FullBorderVisible()) {
        const TbsFormLayerBorder* b = FBorderLayer;
        SetFormBounds(r.Left + b->LeftSize, r.Top + b->TopSize, r.Width() - b->LeftSize - b->RightSize,
                      r.Height() - b->TopSize - b->BottomSize);
    } else
        SetFormBounds(r.Left, r.Top, r.Width(), r.Height());
}

void TbsSkinForm::RestoreForm()
{
    MaxRollUpState = false;
    // The size before restoring is kept to find out below whether the bounds changed it; if not, a
    // size change is forced.
    const int w = FForm->Width(), h = FForm->Height();
    if (IsLayeredBordersActive() && !FBorderLayer->FVisible)
        FBorderLayer->ShowWithForm();
    if (!RectIsEmpty(OldBoundsRect)) {
        // The first restore after starting places the form by its monitor setting and keeps just
        // the stored size. Later ones go back to the stored position as well.
        if (FStartShow) {
            FStartShow = false;
            const TPoint p =
                GetPositionInMonitor(OldBoundsRect.Left, OldBoundsRect.Top, OldBoundsRect.Width(), OldBoundsRect.Height());
            SetFormBounds(p.X, p.Y, OldBoundsRect.Width(), OldBoundsRect.Height());
        } else {
            // The visible border is given the target bounds before the form moves, so it does not
            // have to catch up from the old place.
            if (FBorderLayer->FVisible)
                FBorderLayer->SetBoundsWithForm3(OldBoundsRect.Left, OldBoundsRect.Top, OldBoundsRect.Width(),
                                                 OldBoundsRect.Height());
            SetFormBounds(OldBoundsRect.Left, OldBoundsRect.Top, OldBoundsRect.Width(), OldBoundsRect.Height());
        }
    }
    MouseTimer->SetEnabled(true);
    if (FForm->Width() == w && FForm->Height() == h)
        RefreshFormSize();
    if (FForm->HandleAllocated())
        FForm->Invalidate();
    if (IsMDIChild() && FWindowState != wsMaximized && Application && Application->MainForm() &&
        Application->MainForm()->HandleAllocated()) {
        const HWND main = Application->MainForm()->Handle();
        SendMessage(main, SKINMSG_MDI_CHILD_RESTORED, 0, 0);
        SendMessage(main, SKINMSG_MDI_RESTORE_ALL, 0, 0);
    }
    // Emptied once the bounds have been used, since an empty rectangle is what lets the next
    // minimize or maximize store new ones.
    OldBoundsRect = TRect{0, 0, 0, 0};
    if (FStatusBar && FStatusBar->SizeGrip())
        FStatusBar->SetShowGrip(true);
    OnRestore(this);
}

// ---------------------------------------------------------------------------------------------------------
// Magnetic snapping

void TbsSkinForm::MagneticSnap(int& X, int& Y, int W, int H)
{
    // The edges an MDI child sticks to are its client area's, in the client window's coordinates, which
    // are those of its proposed position; another form sticks to its monitor's work area on the screen.
    TRect a{0, 0, 0, 0};
    if (!MDIChildArea(a))
        GetWindowMonitorRect(FForm->HandleAllocated() ? FForm->Handle() : 0, true, a);
    const bool outer = IsLayeredBordersActive() && FBorderLayer->FVisible && FBorderLayer->FData &&
                       !RectIsEmpty(FBorderLayer->FData->BorderRect);
    const TbsFormLayerBorder* b = FBorderLayer;
    // Snapping works on the outer edge of the border windows. X and Y become the outer corner,
    // while W and H grow by the right and bottom sizes alone; the left and top sizes are added
    // separately where the far edges are worked out.
    if (outer) {
        X -= b->LeftSize;
        Y -= b->TopSize;
        W += b->RightSize;
        H += b->BottomSize;
    }
    const int m = FMagneticSize;
    TPoint cursor;
    GetCursorPos(&cursor);
    // Snaps one coordinate to a target and holds it. With a target of 0 and a reach of 10, a
    // position of 6 becomes 0 and the cursor, say at 406, is stored as the anchor. At 412 the form
    // still holds; at 420 it lets go and goes to 420 + 0 - 406 = 14.
    auto edge = [&](int& V, int Target, int CursorV, int& Anchor, bool& Flag, int Pos) {
        // Nearness is judged by Pos, a copy of the position passed in, so writing the snapped
        // value to V does not affect it. Both limits are exclusive: with a reach of 10, a distance
        // of exactly 10 is not near.
        const bool near = Target - m < Pos && Pos < Target + m;
        if (near && !Flag) {
            V = Target;
            Anchor = CursorV;
        } else if (Flag && std::abs(CursorV - Anchor) > m)
            V = CursorV + Target - Anchor;
        else if (Flag)
            V = Target;
        Flag = near;
        return near;
    };
    edge(X, a.Left, cursor.X, FOnMouseDownCoord.X, HMagnetized, X);
    edge(Y, a.Top, cursor.Y, FOnMouseDownCoord.Y, VMagnetized, Y);
    // These use X and Y as the left and top rules left them, so the far edges are those of the
    // form after a possible first snap.
    const int right = X + W + (outer ? b->LeftSize : 0);
    const int bottom = Y + H + (outer ? b->TopSize : 0);
    // The right and bottom rules give the position that puts the far edge at the area's edge; they run
    // last and win when both edges of a direction are near.
    const bool nearR = edge(X, a.Right - W, cursor.X, FOnMouseDownCoord.X, HMagnetized2, right - W);
    const bool nearB = edge(Y, a.Bottom - H, cursor.Y, FOnMouseDownCoord.Y, VMagnetized2, bottom - H);
    // A right or bottom snap already gives the form's own position: with an area ending at 1000, a
    // width of 300 and borders of 8, it yields 692, and 692 + 308 is 1000. Otherwise the
    // coordinate is still the outer corner's and the border size is added back.
    if (outer) {
        if (!nearR)
            X += b->LeftSize;
        if (!nearB)
            Y += b->TopSize;
    }
}
