// The rows of an open level: kinds, state effects (morphing, frame animation), the skinned face drawn
// from the skin's menu-item object at the skin's row height or scaled to the menu's default height, the
// header rows, the built-in look, and the rows' own marks.
#include <cmath>
#include <memory>

#include "SysUtils.h"
#include "bsSkinMenus.h"
#include "bsSkinMenus_Internal.h"

namespace {

using bsmenus::PartInPicture;
using bsmenus::SizeBitmap;

// The built-in look of a hovered row.
constexpr TColor DefaultActiveFill = TColor(0xF3D4C1);

// The lowest bit marks an odd height for either sign, so -11 counts as odd just as 11 does.
// Callers use the result to lift the text by one pixel.
bool OddHeight(const TFont* F) { return (F->Height() & 1) != 0; }

// The caption of a header row: without its first and last character.
std::string HeaderText(const std::string& Caption)
{
    // Steps by whole UTF-8 characters, not bytes, so a multi-byte character is never cut. "-File-"
    // gives first = 1 and last = 5, hence "File"; "--" gives 1 and 1, hence an empty text.
    const size_t first = Utf8NextPos(Caption, 0);
    const size_t last = Utf8PrevPos(Caption, Caption.size());
    return first < last ? Caption.substr(first, last - first) : std::string();
}


// With Skin false the name, height and style arguments are ignored and the menu's default font is
// copied instead.
void SetFontFrom(TFont* F, TbsSkinMenu* Menu, bool Skin, const std::string& Name, int Height, TFontStyles Style)
{
    if (Skin) {
        F->SetName(Name);
        F->SetHeight(Height);
        F->SetStyle(Style);
    } else
        F->Assign(Menu->DefaultMenuItemFont);
    TbsSkinData* sd = Menu->SkinData;
    // Must come after the branch above, since Assign brings in the default font's own charset. The
    // charset of the skin's resource strings wins when there are any.
    F->SetCharset(sd && sd->ResourceStrData() ? sd->ResourceStrData()->CharSet()
                                              : Menu->DefaultMenuItemFont->Charset());
}


// The item's glyph: its image from the image list, else its bitmap; false for none.
bool GlyphSize(TMenuItem* Item, TCustomImageList* IL, int& W, int& H, bool& FromList)
{
    // An index outside the list falls through to the item's bitmap. When neither exists, W, H and
    // FromList stay untouched, so callers may read them only after a true result.
    if (IL && Item->ImageIndex() >= 0 && Item->ImageIndex() < IL->Count()) {
        W = IL->Width();
        H = IL->Height();
        FromList = true;
        return true;
    }
    if (Item->HasBitmap()) {
        W = Item->Bitmap()->Width();
        H = Item->Bitmap()->Height();
        FromList = false;
        return true;
    }
    return false;
}

// FromList must come from GlyphSize for the same item and list: it is what guarantees that IL is
// not null here. The disabled look is requested for list images only.
void DrawGlyph(TCanvas* C, TMenuItem* Item, TCustomImageList* IL, bool FromList, int X, int Y)
{
    if (FromList)
        IL->Draw(C, X, Y, Item->ImageIndex(), Item->Enabled());
    else
        C->Draw(X, Y, Item->Bitmap());
}

// The caption-button glyph of a system-menu item, null for other names.
using TGlyphRoutine = void (*)(TCanvas*, int, int, TColor);
// Pairs the component name of a menu item with the routine that draws its glyph.
struct TSysGlyph {
    const char* Name;
    TGlyphRoutine Draw;
};
constexpr TSysGlyph SysGlyphs[] = {
    {"BSF_CLOSE", DrawCloseGlyph},     {"TRAY_BSF_CLOSE", DrawCloseGlyph}, {"BSF_MINITEM", DrawMinimizeGlyph},
    {"BSF_MAXITEM", DrawMaximizeGlyph}, {"BSF_RESTORE", DrawRestoreGlyph}, {"TRAY_BSF_RESTORE", DrawRestoreGlyph},
    {"BSF_ROLLUP", DrawRollUpGlyph},   {"BSF_MINTOTRAY", DrawMinimizeToTrayGlyph},
};

// The match is exact and case-sensitive, on the item's Name and not on its caption.
TGlyphRoutine SysGlyphOf(const std::string& Name)
{
    for (const TSysGlyph& g : SysGlyphs)
        if (Name == g.Name)
            return g.Draw;
    return nullptr;
}

// The caption rectangle: Left..Right measured from the top, then placed at its centre line.
TRect MeasureLine(TCanvas* C, const std::string& Text, int Left, int Right)
{
    // DT_CALCRECT fits the rectangle to the text and paints nothing. Callers take the height and
    // move the result to their own centre line; passing 0 and 0 serves to get the bare width of a
    // text.
    TRect r{Left, 0, Right, 0};
    DrawWideText(C, Text, r, DT_CALCRECT);
    return r;
}

}   // namespace

// ---------------------------------------------------------------------------------------------------------
// Marks

void DrawMenuCheckMark(TCanvas* Cnvs, int X, int Y, TColor Color)
{
    Cnvs->Pen()->SetColor(Color);
    // Three copies of one stroke, each a pixel higher, make the mark three pixels thick. At 0,0
    // the first runs (0,5), (2,7), (7,2) and the last (0,3), (2,5), (7,0), so the mark fills an 8
    // by 8 box, which is why callers centre it with an offset of 4.
    for (int i = 0; i < 3; ++i) {
        const TPoint p[] = {{X, Y + 5 - i}, {X + 2, Y + 7 - i}, {X + 7, Y + 2 - i}};
        Cnvs->Polyline(p, 3);
    }
}

void DrawMenuSubmenuArrow(TCanvas* Cnvs, int X, int Y, TColor Color)
{
    Cnvs->Pen()->SetColor(Color);
    // Four vertical lines, each starting a pixel lower and ending a pixel higher than the one
    // before, form a triangle pointing right. LineTo leaves out its end point, so the lines are 7,
    // 5, 3 and 1 pixels high.
    for (int i = 0; i < 4; ++i) {
        Cnvs->MoveTo(X + i, Y + i);
        Cnvs->LineTo(X + i, Y + 7 - i);
    }
}

void DrawMenuRadioDot(TCanvas* Cnvs, int X, int Y, TColor Color)
{
    Cnvs->Pen()->SetColor(Color);
    // The brush is left solid, so a caller that goes on to draw text or frames on this canvas has
    // to set bsClear again.
    Cnvs->Brush()->SetStyle(bsSolid);
    Cnvs->Brush()->SetColor(Color);
    Cnvs->Ellipse(X, Y, X + 6, Y + 6);
}

// ---------------------------------------------------------------------------------------------------------
// Creation, kinds, state

TbsSkinMenuItem::TbsSkinMenuItem(TbsSkinPopupWindow* AParent, TMenuItem* AMenuItem, TbsDataSkinMenuItem* AData)
    : Parent(AParent), MI(AData), MenuItem(AMenuItem)
{
    // A row without skin data keeps MI null, and the painting methods take that as the sign for
    // the built-in look.
    if (!AData)
        return;
    TbsSkinData* sd = AParent->SD;
    ActivePicture = sd ? sd->ActivePicture(AData->ActivePictureIndex) : nullptr;
    // Without a picture the two rectangles are not taken over. PartInPicture then refuses the null
    // picture, and the row shows what lies under it.
    if (ActivePicture) {
        SkinRect = AData->SkinRect;
        ActiveSkinRect = AData->ActiveSkinRect;
    }
}

TbsSkinMenu* TbsSkinMenuItem::Menu() const { return Parent->ParentMenu; }

// Exactly one dash; longer captions framed by dashes are tested by IsHeader.
bool TbsSkinMenuItem::IsSeparator() const { return MenuItem->Caption() == "-"; }

bool TbsSkinMenuItem::IsHeader() const
{
    const std::string& c = MenuItem->Caption();
    // The item must also be disabled: an enabled "-File-" is an ordinary row that shows its
    // dashes. The empty test comes first because front() and back() need at least one character.
    return !c.empty() && c.front() == '-' && c.back() == '-' && !MenuItem->Enabled() && c != "-";
}

// Header rows need no test of their own, as IsHeader requires a disabled item.
bool TbsSkinMenuItem::Selectable() const { return MenuItem->Enabled() && !IsSeparator(); }

bool TbsSkinMenuItem::HasSubItems() const { return MenuItem->Count() > 0; }

void TbsSkinMenuItem::SetMorphKf(double Value)
{
    // Written as a negation so that NaN, which fails every comparison, also becomes 0.
    if (!(Value > 0))
        Value = 0;
    if (Value > 1)
        Value = 1;
    // Snaps to fifths so that repeated steps of 0.2 land exactly on 0 and 1. Plain addition gives
    // 0.6000000000000001 after three steps; here that becomes 3 / 5. The end tests in CanMorphing
    // and DrawFace rely on these exact values.
    FMorphKf = std::nearbyint(Value * 5) / 5;
}

bool TbsSkinMenuItem::EnableMorphing() const
{
    TbsSkinData* sd = Parent->SD;
    return MI && MI->Morphing && sd && !sd->Empty && sd->EnableSkinEffects();
}

// A true result implies that MI is not null, so callers read the animation fields without a test
// of their own. It is also the precondition of GetAnimationFrameRect, which divides by FrameCount.
bool TbsSkinMenuItem::EnableAnimation() const
{
    TbsSkinData* sd = Parent->SD;
    // Frames are cut by FrameCount and stepped by the interval: both must be positive.
    return MI && !RectIsEmpty(MI->AnimateSkinRect) && MI->FrameCount >= 1 && MI->AnimateInterval >= 1 && sd &&
           !sd->Empty && sd->EnableSkinEffects();
}

// Tells whether another morph step is due: upwards while the row is hovered or pressed, downwards
// otherwise. A lit row at 0.6 answers true, at 1 false. It is not a pure query: a hidden row
// caught in mid-morph is reset to the unlit state and answers false.
bool TbsSkinMenuItem::CanMorphing()
{
    const bool s = Active || Down;
    if (!FVisible && FMorphKf != 0) {
        Active = false;
        Down = false;
        FMorphKf = 0;
    }
    return FVisible && ((s && FMorphKf < 1) || (!s && FMorphKf > 0));
}

void TbsSkinMenuItem::DoMorphing()
{
    // Five calls take a row from 0 to 1 or back; SetMorphKf stops it at the ends.
    SetMorphKf(FMorphKf + ((Active || Down) ? 0.2 : -0.2));
    DrawRowNow();
}

// Paints straight onto the window's canvas instead of waiting for a paint message, hence the check
// that the window exists and is visible.
void TbsSkinMenuItem::DrawRowNow()
{
    if (Parent->HandleAllocated() && Parent->Visible())
        Draw(Parent->Canvas());
}

void TbsSkinMenuItem::Redraw()
{
    // The timer belongs to the window and is shared by its rows, so the row that asks for a redraw
    // sets the interval for the others as well. Animation takes precedence over morphing.
    TTimer* t = Parent->MorphTimer;
    if (EnableAnimation()) {
        if (int(t->Interval()) != MI->AnimateInterval)
            t->SetInterval(UINT(MI->AnimateInterval));
        if (!Active && !MI->InActiveAnimation) {
            // Frame 0 lies outside 1..FrameCount, which makes DrawFace paint the still face at
            // once. In the other case nothing is painted here: the row changes when the timer
            // runs.
            CurrentFrame = 0;
            DrawRowNow();
        } else
            t->SetEnabled(true);
    } else if (EnableMorphing()) {
        if (t->Interval() != 20)
            t->SetInterval(20);
        // Morphing rows are not painted here either; enabling the timer leaves the steps to it.
        t->SetEnabled(true);
    } else
        DrawRowNow();
}

TRect TbsSkinMenuItem::GetAnimationFrameRect(int N) const
{
    const TRect& a = MI->AnimateSkinRect;
    // N counts from 1. A strip taller than the row's own picture holds its frames one below the
    // other, otherwise side by side. With a strip from top 100 to 200, five frames and a row 20
    // high, h is 20 and frame 3 spans 140 to 160. Pixels left over by the division are not used.
    if (GetRectHeight(MI->SkinRect) < GetRectHeight(a)) {
        const int h = GetRectHeight(a) / MI->FrameCount;
        return TRect{a.Left, a.Top + h * (N - 1), a.Right, a.Top + h * N};
    }
    const int w = GetRectWidth(a) / MI->FrameCount;
    return TRect{a.Left + w * (N - 1), a.Top, a.Left + w * N, a.Bottom};
}

// ---------------------------------------------------------------------------------------------------------
// Mouse and keyboard

void TbsSkinMenuItem::ReleaseDownRows(int Level)
{
    // Level is used as an index without a check, so the caller must know that this level exists.
    TbsSkinPopupWindow* w = Menu()->FPopupList[size_t(Level)];
    for (int i = 0; i < w->ItemCount(); ++i) {
        TbsSkinMenuItem* r = w->Items(i);
        if (!r->Down)
            continue;
        r->Down = false;
        // Redraw would start the timer for a row whose Active is still set; going to frame 0 here
        // shows the still face at once in that case too.
        if (r->EnableAnimation() && !r->MI->InActiveAnimation) {
            r->CurrentFrame = 0;
            r->DrawRowNow();
        } else
            r->Redraw();
    }
}

void TbsSkinMenuItem::MouseEnter(bool Kb)
{
    // Set before any drawing or activation below, because Redraw and DrawFace read it to choose
    // the lit look.
    Active = true;
    if (EnableAnimation())
        CurrentFrame = 0;
    // Keeps at most this row pressed in the window: a neighbour whose submenu was open loses its
    // pressed look.
    for (int i = 0; i < Parent->ItemCount(); ++i) {
        TbsSkinMenuItem* r = Parent->Items(i);
        if (r != this && r->Down) {
            r->Down = false;
            r->Redraw();
        }
    }
    TbsSkinMenu* menu = Menu();
    if (WaitCommand && !Kb)
        Redraw();
    else if (Down) {
        // The submenu is open: everything above it closes and it keeps none of its rows pressed.
        const int l = menu->LevelIndex(Parent);
        // Level l holds this row and l + 1 its submenu. With l = 0 and four levels, levels 2 and 3
        // close while level 1 stays open with its rows released. With just two levels there is
        // nothing to do.
        if (l >= 0 && l + 2 < menu->LevelCount()) {
            menu->CloseToLevel(l + 2);
            ReleaseDownRows(l + 1);
        }
    } else {
        Redraw();
        // ActivateItem may end with this window destroyed. The guard reports that, and the method
        // then returns before Parent is read again for the hint.
        TComponentGuard level(Parent);
        menu->ActivateItem(Parent, this, false, Kb);
        if (!level.Alive())
            return;
    }
    if (Parent->Hint() != MenuItem->Hint())
        Parent->SetHint(MenuItem->Hint());
}

void TbsSkinMenuItem::MouseLeave()
{
    Active = false;
    // One past the last frame, so DrawFace paints the still face until the counter changes. For a
    // row that does not animate while inactive, Redraw below sets it to 0.
    if (EnableAnimation())
        CurrentFrame = MI->FrameCount + 1;
    WaitCommand = false;
    // A pressed row looks the same with or without the mouse over it, since the lit state is
    // Active or Down.
    if (!Down)
        Redraw();
    TbsSkinMenu* menu = Menu();
    // Cancels the pending wait if it was started for this row; a wait that belongs to another row
    // goes on.
    if (menu->WItem == this) {
        menu->WaitTimer->SetEnabled(false);
        menu->WItem = nullptr;
    }
}

void TbsSkinMenuItem::MouseDown(int, int)
{
    WaitCommand = false;
    // A row that is already pressed is not activated a second time, and a disabled one not at all.
    if (!Down && MenuItem->Enabled())
        Menu()->ActivateItem(Parent, this, true, false);
}

// ---------------------------------------------------------------------------------------------------------
// Painting

void TbsSkinMenuItem::Draw(TCanvas* Cnvs)
{
    if (!FVisible)
        return;
    if (!MI) {
        DefaultDraw(Cnvs);
        return;
    }
    // MI has to be tested first: both skinned paths read its fields without a check.
    if (!Menu()->UseSkinSize) {
        ResizeDraw(Cnvs);
        return;
    }
    DrawFace(Cnvs, false);
}

// Repeats the visibility and skin tests of Draw, so it can be called directly to get the scaled
// face whatever UseSkinSize says.
void TbsSkinMenuItem::ResizeDraw(TCanvas* Cnvs)
{
    if (!FVisible)
        return;
    if (!MI) {
        DefaultDraw(Cnvs);
        return;
    }
    DrawFace(Cnvs, true);
}

void TbsSkinMenuItem::DrawFace(TCanvas* Cnvs, bool Scaled)
{
    const int w = ObjectRect.Width();
    if (w <= 0 || ObjectRect.Height() <= 0)
        return;
    // The row is composed off screen and reaches the canvas in one copy at the end, so no
    // half-drawn state is seen.
    TBitmap b;
    if (IsSeparator()) {
        // A cached divider is copied directly and stays the property of the cache. Without one,
        // the empty source rectangle makes DrawFaceBackground copy what lies under the row.
        if (TBitmap* face = Parent->CachedFace(ActivePicture, MI->DividerRect, MI->DividerLO, MI->DividerRO, w,
                                               MI->DividerStretchEffect)) {
            Cnvs->Draw(ObjectRect.Left, ObjectRect.Top, face);
            return;
        } else
            DrawFaceBackground(&b, Cnvs, TRect{}, false, false, Scaled);
    } else {
        const bool s = Active || Down;
        // A valid animation frame wins over morphing. Frames 0 and FrameCount + 1 mean no frame
        // and fall through to the branches below.
        if (EnableAnimation() && CurrentFrame >= 1 && CurrentFrame <= MI->FrameCount) {
            const TRect frame = GetAnimationFrameRect(CurrentFrame);
            DrawItemImage(&b, Cnvs, s, &frame, Scaled);
        } else if (EnableMorphing() && (s || FMorphKf != 0) && !(s && FMorphKf >= 1)) {
            // Blends the unlit face in b with the lit one in b2 by FMorphKf. Rows at rest at
            // either end skip this and draw a single face.
            TBitmap b2;
            DrawItemImage(&b, Cnvs, false, nullptr, Scaled);
            DrawItemImage(&b2, Cnvs, true, nullptr, Scaled);
            // Both images need the same size for the blend; if they differ, the unlit face is
            // shown as it is.
            if (b.Width() == b2.Width() && b.Height() == b2.Height() && !b.Empty()) {
                std::unique_ptr<TbsEffectBmp> e1(TbsEffectBmp::CreateFromhWnd(b.Handle()));
                std::unique_ptr<TbsEffectBmp> e2(TbsEffectBmp::CreateFromhWnd(b2.Handle()));
                ApplyMorph(e1.get(), MI->MorphKind, e2.get(), FMorphKf);
                e1->Draw(b.Canvas()->Handle(), 0, 0);
            }
        } else if (EnableMorphing())
            DrawItemImage(&b, Cnvs, s && FMorphKf >= 1, nullptr, Scaled);
        else
            DrawItemImage(&b, Cnvs, s, nullptr, Scaled);
    }
    if (!b.Empty())
        Cnvs->Draw(ObjectRect.Left, ObjectRect.Top, &b);
}

void TbsSkinMenuItem::DrawFaceBackground(TBitmap* B, TCanvas* Under, const TRect& Source, bool Stretch,
                                         bool Transparent, bool Scaled)
{
    const int w = ObjectRect.Width(), h = ObjectRect.Height();
    TBitmap* buffer = Parent->FPaintBuffer;
    // A transparent face takes its pixels from the window's paint buffer at the row's own place.
    // Without a buffer the ordinary face is used instead.
    if (Transparent && buffer) {
        SizeBitmap(*B, w, h);
        B->Canvas()->CopyRect(TRect{0, 0, w, h}, buffer->Canvas(), ObjectRect);
        return;
    }
    if (!PartInPicture(ActivePicture, Source)) {
        // No face to draw (the object's picture is missing): the row shows what lies under it.
        SizeBitmap(*B, w, Scaled ? h : (MI && !IsSeparator() ? GetRectHeight(MI->SkinRect) : h));
        B->Canvas()->CopyRect(TRect{0, 0, B->Width(), B->Height()}, Under,
                              TRect{ObjectRect.Left, ObjectRect.Top, ObjectRect.Left + B->Width(),
                                    ObjectRect.Top + B->Height()});
        return;
    }
    if (Scaled) {
        SizeBitmap(*B, w, h);
        const int sw = GetRectWidth(Source), sh = GetRectHeight(Source);
        // The side margins come from the skin, the top and bottom ones are a quarter of the source
        // height. A source 22 high gives 5 and 17, leaving rows 5 to 17 as the middle part.
        ComposeStretchedSkinImage(B, ActivePicture, Source, TRect{MI->ItemLO, sh / 4, sw - MI->ItemRO, sh - sh / 4},
                                  true);
    } else if (TBitmap* face = Parent->CachedFace(ActivePicture, Source, MI->ItemLO, MI->ItemRO, w, Stretch)) {
        // Copies the cached face instead of handing it out, because the caption and marks are
        // drawn onto B next and would otherwise stay in the cache. With no face B remains empty,
        // and DrawItemImage stops there.
        SizeBitmap(*B, face->Width(), face->Height());
        B->Canvas()->CopyRect(TRect{0, 0, face->Width(), face->Height()}, face->Canvas(),
                              TRect{0, 0, face->Width(), face->Height()});
    }
}

void TbsSkinMenuItem::DrawItemImage(TBitmap* B, TCanvas* Under, bool AActive, const TRect* Frame, bool Scaled)
{
    // A frame overrides both still pictures, while AActive goes on deciding colours, stretching
    // and transparency.
    const TRect source = Frame ? *Frame : AActive ? ActiveSkinRect : SkinRect;
    const bool stretch =
        AActive ? MI->StretchEffect : (MI->InActiveStretchEffect || (Frame && MI->StretchEffect));
    DrawFaceBackground(B, Under, source, stretch, !AActive && MI->InActiveTransparent, Scaled);
    if (B->Empty())
        return;
    TCanvas* c = B->Canvas();
    // The skin's rectangles are measured within SkinRect, so they grow with the face. For a
    // picture 100 wide and a row 160 wide, dw is 60 and a text edge at 90 moves to 150. The height
    // changes for scaled rows only.
    const int dw = B->Width() - GetRectWidth(MI->SkinRect);
    const int dh = Scaled ? B->Height() - GetRectHeight(MI->SkinRect) : 0;
    TRect t = MI->TextRct;
    t.Right += dw;
    t.Bottom += dh;
    TRect imageArea = MI->ImageRct;
    // The image column keeps its width and follows the row in height. An empty rectangle is left
    // alone, since its emptiness later means that there is no such column.
    if (!RectIsEmpty(imageArea)) {
        imageArea.Right += 0;
        imageArea.Bottom += dh;
    }
    SetFontFrom(c->Font(), Menu(), Menu()->UseSkinFont, MI->FontName, MI->FontHeight, MI->FontStyle);
    // The active colour is chosen before Enabled is looked at, so a lit disabled row gets the
    // active colour.
    c->Font()->SetColor(AActive ? MI->ActiveFontColor : MenuItem->Enabled() ? MI->FontColor : MI->UnEnabledFontColor);
    c->Brush()->SetStyle(bsClear);
    // A handler replaces caption, shortcut and marks alike. It gets the canvas with the background
    // painted and the font and brush already set.
    if (MenuItem->OnDrawItem.Assigned()) {
        MenuItem->OnDrawItem(this, c, t, AActive);
        return;
    }
    if (IsHeader()) {
        DrawHeaderItem(B, Scaled);
        return;
    }
    DrawCaptionAndMarks(c, t, imageArea, AActive, Scaled);
}

void TbsSkinMenuItem::DrawCaptionAndMarks(TCanvas* C, TRect T, const TRect& ImageArea, bool AActive, bool)
{
    TbsSkinPopupWindow* w = Parent;
    // Room left of the caption for the glyph. With an image column none is needed, as the glyph
    // goes there.
    const int g = !RectIsEmpty(MI->ImageRct) ? 0 : w->ImgL ? w->GlyphWidth : 16;
    const bool odd = OddHeight(C->Font());
    const int mid = T.Top + T.Height() / 2;
    TRect cr = MeasureLine(C, MenuItem->Caption(), T.Left + g, T.Right - 16);
    const int ch = cr.Height();
    // Centres the measured caption on the row's middle. For T.Top = 2 and a height of 20, mid is
    // 12; a text 13 high spans 6 to 19, or 5 to 18 after the lift for an odd font height.
    cr.Top = mid - ch / 2;
    cr.Bottom = cr.Top + ch;
    cr.Right += 2;
    if (odd) {
        --cr.Top;
        --cr.Bottom;
    }
    DrawWideText(C, MenuItem->Caption(), cr, DT_CENTER | DT_VCENTER);
    if (MenuItem->ShortCut() != 0) {
        const std::string sc = ShortCutToText(MenuItem->ShortCut());
        const int tw = MeasureLine(C, sc, 0, 0).Width();
        // The shortcut is right-aligned and ends 16 pixels before the text edge, which leaves the
        // submenu arrow its place. It takes over the caption's top and bottom, so both share one
        // line.
        TRect sr{T.Right - tw - 16, cr.Top, T.Right - 16, cr.Bottom};
        DrawWideText(C, sc, sr, DT_CENTER | DT_VCENTER);
    }
    if (HasSubItems()) {
        // ArrowImageRect alone decides between picture and drawn arrow, and its width also places
        // the active picture. With T.Right = 150 and an arrow 8 wide, the target is 137 to 150 and
        // the picture starts at 139.
        if (RectIsEmpty(MI->ArrowImageRect))
            DrawMenuSubmenuArrow(C, T.Right - 7, mid - 4, C->Font()->Color());
        else
            DrawPicturePart(C, AActive ? MI->ActiveArrowImageRect : MI->ArrowImageRect,
                            TRect{T.Right - GetRectWidth(MI->ArrowImageRect) - 5, T.Top, T.Right, T.Bottom});
    }
    TColor markColor = C->Font()->Color();
    if (MI->UseImageColor)
        markColor = AActive ? MI->ActiveImageColor : MI->ImageColor;
    int gw = 0, gh = 0;
    bool fromList = false;
    // The left-hand mark has an order of precedence: the item's own glyph, then a system glyph by
    // name, then the check or radio mark. Each of the first two returns, so just one is drawn.
    if (GlyphSize(MenuItem, w->ImgL, gw, gh, fromList)) {
        int x, y;
        if (RectIsEmpty(ImageArea)) {
            x = T.Left + 2;
            y = mid - gh / 2;
        } else {
            x = ImageArea.Left + ImageArea.Width() / 2 - gw / 2;
            y = ImageArea.Top + ImageArea.Height() / 2 - gh / 2;
        }
        // With a glyph in the mark's place, a checked item is shown by a frame one pixel outside
        // the glyph. The clear brush keeps the frame from being filled.
        if (MenuItem->Checked()) {
            C->Brush()->SetStyle(bsClear);
            C->Pen()->SetColor(markColor);
            C->Rectangle(x - 1, y - 1, x + gw + 1, y + gh + 1);
        }
        DrawGlyph(C, MenuItem, w->ImgL, fromList, x, y);
        return;
    }
    // Top-left corner of an 8 by 8 mark centred in the image column, or on the caption's middle
    // line when there is none.
    int x0, y0;
    if (RectIsEmpty(ImageArea)) {
        x0 = T.Left + 2;
        y0 = mid - 4;
    } else {
        x0 = ImageArea.Left + ImageArea.Width() / 2 - 4;
        y0 = ImageArea.Top + ImageArea.Height() / 2 - 4;
    }
    if (TGlyphRoutine g2 = SysGlyphOf(MenuItem->Name())) {
        g2(C, x0, y0, markColor);
        return;
    }
    if (!MenuItem->Checked())
        return;
    const TRect markArea = !RectIsEmpty(ImageArea)
                               ? ImageArea
                               : TRect{MI->TextRct.Left + 2, MI->TextRct.Top, MI->TextRct.Left + 16, MI->TextRct.Bottom};
    if (MenuItem->RadioItem()) {
        // The dot is 6 pixels high, so one pixel down from y0 centres it on the same line as the
        // 8-pixel marks.
        if (RectIsEmpty(MI->RadioImageRect))
            DrawMenuRadioDot(C, x0, y0 + 1, markColor);
        else
            DrawPicturePart(C, AActive ? MI->ActiveRadioImageRect : MI->RadioImageRect, markArea);
    } else if (RectIsEmpty(MI->CheckImageRect))
        DrawMenuCheckMark(C, x0, y0, markColor);
    else
        DrawPicturePart(C, AActive ? MI->ActiveCheckImageRect : MI->CheckImageRect, markArea);
}

void TbsSkinMenuItem::DrawPicturePart(TCanvas* C, const TRect& Part, const TRect& Target)
{
    // Centred in the target, never left of or above its top-left corner.
    const int x = std::max(Target.Left, Target.Left + Target.Width() / 2 - Part.Width() / 2);
    // A part 16 high in a target 10 high at 0 would start at 5 - 8 = -3; the limit puts it at 0,
    // so the surplus runs over the bottom instead.
    const int y = std::max(Target.Top, Target.Top + Target.Height() / 2 - Part.Height() / 2);
    DrawPicturePartTransparent(C, x, y, ActivePicture, Part);
}

void TbsSkinMenuItem::DrawHeaderItem(TBitmap* B, bool Scaled)
{
    TbsSkinData* sd = Parent->SD;
    if (!Parent->PW || !sd)
        return;
    TbsDataSkinLabelControl* e = nullptr;
    // "label" is the fallback. An object of another class under the first name counts as not
    // found, so the search goes on.
    for (const char* name : {"menuheader", "label"}) {
        const int i = sd->GetControlIndex(name);
        if (i >= 0 && (e = dynamic_cast<TbsDataSkinLabelControl*>(sd->CtrlList->Items(i))))
            break;
    }
    // Without a usable object or picture the row keeps the background that DrawItemImage has
    // painted and shows no caption.
    if (!e)
        return;
    TBitmap* pic = sd->ActivePicture(e->PictureIndex);
    if (!PartInPicture(pic, e->SkinRect))
        return;
    const std::string text = HeaderText(MenuItem->Caption());
    const int sw = GetRectWidth(e->SkinRect), sh = GetRectHeight(e->SkinRect);
    TBitmap hb;
    TCanvas* c = hb.Canvas();
    // Taken from B's font, where SetFontFrom has already resolved the charset of the skin.
    const uint8_t charset = B->Canvas()->Font()->Charset();
    if (Scaled) {
        SizeBitmap(hb, B->Width(), B->Height());
        ComposeStretchedSkinImage(&hb, pic, e->SkinRect, TRect{e->LTPoint.X, sh / 4, e->RTPoint.X, sh - sh / 4}, true);
        c->Font()->Assign(Menu()->DefaultMenuItemFont);
        c->Font()->SetColor(e->FontColor);
        c->Font()->SetCharset(charset);
        c->Brush()->SetStyle(bsClear);
        // Keeps the right and bottom margins of the label's text area at the new size: for sw =
        // 100, ClRect.Right = 90 and a width of 160 the right edge becomes 150.
        TRect t{e->ClRect.Left, e->ClRect.Top, hb.Width() - (sw - e->ClRect.Right), hb.Height() - (sh - e->ClRect.Bottom)};
        TRect m = t;
        // Measured in a copy, so that t keeps its sides and is merely narrowed to the text height
        // around its middle.
        DrawWideText(c, text, m, DT_CALCRECT | DT_CENTER);
        const int th = m.Height();
        t.Top = t.Top + t.Height() / 2 - th / 2;
        t.Bottom = t.Top + th;
        DrawWideText(c, text, t, DT_CENTER | DT_VCENTER);
        B->Canvas()->Draw(0, 0, &hb);
        return;
    }
    ComposeHorzSkinImage(e->LTPoint.X, sw - e->RTPoint.X, &hb, pic, e->SkinRect, B->Width(), 0, e->StretchEffect);
    c->Font()->SetName(e->FontName);
    c->Font()->SetHeight(e->FontHeight);
    c->Font()->SetStyle(e->FontStyle);
    c->Font()->SetColor(e->FontColor);
    c->Font()->SetCharset(charset);
    c->Brush()->SetStyle(bsClear);
    TRect t{e->ClRect.Left, e->ClRect.Top, hb.Width() + e->ClRect.Right - sw, hb.Height()};
    if (OddHeight(c->Font())) {
        --t.Top;
        --t.Bottom;
    }
    DrawWideText(c, text, t, DT_CENTER | DT_VCENTER);
    // At skin size the label keeps its own height and is centred in the row: 18 in 22 starts at 2.
    // A taller one starts above 0 and loses pixels at both ends.
    B->Canvas()->Draw(0, B->Height() / 2 - hb.Height() / 2, &hb);
}

void TbsSkinMenuItem::DefaultDraw(TCanvas* Cnvs)
{
    if (!FVisible)
        return;
    const int w = ObjectRect.Width(), h = ObjectRect.Height();
    if (w <= 0 || h <= 0)
        return;
    TbsSkinPopupWindow* win = Parent;
    TBitmap b;
    SizeBitmap(b, w, h);
    TCanvas* c = b.Canvas();
    // Width of the glyph column at the left; the caption starts after it.
    const int g = win->ImgL ? win->GlyphWidth : 19;
    SetFontFrom(c->Font(), Menu(), false, "", 0, TFontStyles());
    const bool sep = IsSeparator();
    c->Brush()->SetStyle(bsSolid);
    // A separator keeps the plain background even when it is hovered.
    if ((Active || Down) && !sep) {
        c->Brush()->SetColor(DefaultActiveFill);
        c->FillRect(TRect{0, 0, w, h});
        c->Font()->SetColor(clWindowText);
    } else {
        c->Brush()->SetColor(clWindow);
        c->FillRect(TRect{0, 0, g, h});
        c->FillRect(TRect{g, 0, w, h});
        c->Font()->SetColor(MenuItem->Enabled() ? clWindowText : clBtnShadow);
    }
    c->Brush()->SetStyle(bsClear);
    if (sep) {
        c->Pen()->SetColor(clBtnShadow);
        c->MoveTo(0, h / 2);
        c->LineTo(w, h / 2);
    } else if (IsHeader()) {
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(clBtnShadow);
        // Covers the fill made above, hovered or not, so a header looks the same in both states.
        c->FillRect(TRect{0, 0, w, h});
        c->Brush()->SetStyle(bsClear);
        c->Font()->SetColor(clBtnHighlight);
        TRect r{2, 2, w - 2, h - 2};
        DrawWideText(c, HeaderText(MenuItem->Caption()), r, DT_CENTER | DT_VCENTER);
    } else {
        const TRect in{2, 2, w - 2, h - 2};
        // The middle in bitmap coordinates: for a row 20 high, in.Height() is 16 and mid is 10.
        // Caption, shortcut, arrow and marks all line up on it.
        const int mid = in.Height() / 2 + 2;
        const TColor color = c->Font()->Color();
        TRect cr = MeasureLine(c, MenuItem->Caption(), in.Left + g, in.Right - 19);
        const int th = cr.Height();
        cr.Top = mid - th / 2;
        cr.Bottom = cr.Top + th;
        cr.Right += 2;
        DrawWideText(c, MenuItem->Caption(), cr, DT_CENTER | DT_VCENTER);
        if (MenuItem->ShortCut() != 0) {
            const std::string sc = ShortCutToText(MenuItem->ShortCut());
            const int tw = MeasureLine(c, sc, 0, 0).Width();
            TRect sr{in.Right - 19 - tw, cr.Top, in.Right - 19, cr.Bottom};
            DrawWideText(c, sc, sr, DT_CENTER | DT_VCENTER);
        }
        if (HasSubItems())
            DrawMenuSubmenuArrow(c, in.Right - 7, mid - 4, color);
        int gw = 0, gh = 0;
        bool fromList = false;
        // Same precedence as in the skinned row: glyph with a frame if checked, system glyph, then
        // check or radio mark.
        if (GlyphSize(MenuItem, win->ImgL, gw, gh, fromList)) {
            const int x = in.Left + 2, y = mid - gh / 2;
            if (MenuItem->Checked()) {
                c->Pen()->SetColor(color);
                c->Rectangle(x - 1, y - 1, x + gw + 1, y + gh + 1);
            }
            DrawGlyph(c, MenuItem, win->ImgL, fromList, x, y);
        } else if (TGlyphRoutine gl = SysGlyphOf(MenuItem->Name()))
            gl(c, in.Left + 2, mid - 4, color);
        else if (MenuItem->Checked()) {
            if (MenuItem->RadioItem())
                DrawMenuRadioDot(c, in.Left + 3, mid - 4, color);
            else
                DrawMenuCheckMark(c, in.Left + 3, mid - 4, color);
        }
    }
    Cnvs->Draw(ObjectRect.Left, ObjectRect.Top, &b);
}
