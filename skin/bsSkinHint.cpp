// The skinned hint window and the hint component.
#include "bsSkinHint.h"

#include <algorithm>
#include <memory>

#include "Clock.h"
#include "ImgList.h"
#include "TextEngine.h"
#include "bsSkinCtrls.h"
#include "bsSkinData.h"
#include "bsUtils.h"

namespace {

// Matched by address in HintClassInstalled, so the application must be given this very function
// and not a wrapper around it.
THintWindow* MakeSkinHintWindow(TComponent* Owner) { return new TbsSkinHintWindow(Owner); }
using THintWindowMaker = THintWindow* (*)(TComponent*);

// The hint components created at run time, oldest first, and the show-hint handler that was in place
// before the first of them took the application's over.
std::vector<TbsSkinHint*>& LiveHints()
{
    // Holds plain pointers without owning them: InstallApplicationWide adds a component and
    // UninstallApplicationWide, called from its destructor, takes it out again.
    static std::vector<TbsSkinHint*> list;
    return list;
}
TShowHintEvent& SavedShowHint()
{
    // Filled when the first component installs itself and emptied when the last one leaves. In
    // between it is kept for handing back and is not called from here.
    static TShowHintEvent saved;
    return saved;
}

bool HintClassInstalled()
{
    if (!Application)
        return false;
    // target gives null unless the stored callable is a plain function pointer of this type, so a
    // maker of another kind set by other code counts as not installed.
    const THintWindowMaker* fn = Application->HintWindowClass().target<THintWindowMaker>();
    return fn && *fn == &MakeSkinHintWindow;
}

// The skin a hint draws with: set, loaded, and with a frame picture for hints.
TbsSkinData* UsableSkin(TbsSkinHint* Hint)
{
    // A null Hint is allowed and yields null. Callers take a null result as the order to draw the
    // plain look.
    TbsSkinData* sd = Hint ? Hint->SkinData() : nullptr;
    if (!sd || sd->Empty || !sd->HintWindow || sd->HintWindow->WindowPictureIndex == -1)
        return nullptr;
    // An index other than -1 is not enough: the picture behind it must exist too, because
    // measuring and painting read its width and height.
    if (!sd->ActivePicture(sd->HintWindow->WindowPictureIndex))
        return nullptr;
    return sd;
}

// DT_CALCRECT makes DrawText fill in the rectangle without drawing. No word-break flag is passed,
// so the width is that of the longest line and long lines are not wrapped.
int TextWidthOf(TCanvas* C, const std::string& Text, int& Height)
{
    TRect r{0, 0, 0, 0};
    DrawText(C->Handle(), Text, -1, &r, DT_CALCRECT);
    Height = r.Height();
    return r.Width();
}

// Uses the same formatting as TextWidthOf, apart from the measuring flag, so the drawn lines break
// where the measured ones did.
void DrawPlain(TCanvas* C, const std::string& Text, TRect R) { DrawText(C->Handle(), Text, -1, &R, 0); }

} // namespace

// ---------------------------------------------------------------------------------------------------------
// TbsSkinHintWindow

TbsSkinHintWindow::TbsSkinHintWindow(TComponent* AOwner) : THintWindow(AOwner) {}

TbsSkinHintWindow::~TbsSkinHintWindow() = default;

// Takes the first active hint component among the main form's own components. The window asks this
// instead of looking at its Owner, because the application creates windows of this class too, with
// an owner of its own.
TbsSkinHint* TbsSkinHintWindow::GoverningHint()
{
    if (!Application || !Application->MainForm())
        return nullptr;
    TForm* f = Application->MainForm();
    for (int i = 0; i < f->ComponentCount(); ++i)
        if (auto* h = dynamic_cast<TbsSkinHint*>(f->Components(i)); h && h->Active())
            return h;
    return nullptr;
}

void TbsSkinHintWindow::CreateParams(TCreateParams& Params)
{
    THintWindow::CreateParams(Params);
    // Paint draws the frame inside the client area, so a system border would add a second one and
    // shift the sizes worked out in Measure.
    Params.Style &= ~DWORD(WS_BORDER);
    if (IsWindowsXPOrLater())
        Params.WindowClass.style |= CS_DROPSHADOW;
}

void TbsSkinHintWindow::Dispatch(TMessage& Message)
{
    // Paint covers the whole client area from a buffer. Letting the system draw a frame or erase
    // the background first would only cause flicker; the result 1 tells Windows that the erasing
    // is done.
    switch (Message.Msg) {
    case WM_NCPAINT: return;
    case WM_ERASEBKGND: Message.Result = 1; return;
    default: THintWindow::Dispatch(Message);
    }
}

TBitmap* TbsSkinHintWindow::FramePicture() const
{
    // Null means the plain look. FSD is set by Show only through UsableSkin, which is why
    // HintWindow can be read here without a test.
    return FSD ? FSD->ActivePicture(FSD->HintWindow->WindowPictureIndex) : nullptr;
}

TBitmap* TbsSkinHintWindow::MaskPicture() const
{
    return FSD ? FSD->ActivePicture(FSD->HintWindow->MaskPictureIndex) : nullptr;
}

// The entry the application uses for its own hints. The title and image were left in the governing
// component by SkinShowHint just before, and their presence decides between the plain and the
// extended layout.
void TbsSkinHintWindow::ActivateHint(TRect Rect, const std::string& AHint)
{
    AExtendedStyle = false;
    TbsSkinHint* h = GoverningHint();
    if (!h)
        return;
    if (!h->FHintTitle.empty() || h->FHintImageList) {
        // The component's own title is passed by reference and assigned back to itself in
        // ActivateHintEx, which std::string allows.
        ActivateHintEx(Rect, h->FHintTitle, AHint, h->FHintImageIndex, h->FHintImageList);
        return;
    }
    Show(Rect, AHint, TPlace::AtPoint, false);
}

void TbsSkinHintWindow::ActivateHintEx(TRect Rect, const std::string& AHintTitle, const std::string& AHint,
                                       int AImageIndex, TCustomImageList* AImageList)
{
    AExtendedStyle = true;
    TbsSkinHint* h = GoverningHint();
    if (!h)
        return;
    // The title and image are drawn from the governing component: an extended hint asked of the window
    // directly hands them over.
    h->FHintTitle = AHintTitle;
    h->FHintImageIndex = AImageIndex;
    // The free notification is asked for only when the list changes. It lets the component drop
    // its pointer when the list is destroyed before it.
    if (h->FHintImageList != AImageList) {
        h->FHintImageList = AImageList;
        if (AImageList)
            AImageList->FreeNotification(h);
    }
    Show(Rect, AHint, TPlace::AtPoint, false);
}

// Places the hint against a rectangle, centred above or below it. AExtendedStyle is left as the
// last activation set it.
void TbsSkinHintWindow::ActivateHintFromRect(TRect ARect, const std::string& AHint, bool ATop)
{
    if (!GoverningHint())
        return;
    Show(ARect, AHint, TPlace::FromRect, ATop);
}

// Sets the font on the window's canvas, which Measure uses and Paint later copies, so both work
// with the same letters. FspHint must be set already.
void TbsSkinHintWindow::SetupFont()
{
    TFont* f = Canvas()->Font();
    TbsSkinHint* h = FspHint;
    if (FSD && h->UseSkinFont()) {
        f->SetHeight(FSD->HintWindow->FontHeight);
        f->SetName(FSD->HintWindow->FontName);
        f->SetStyle(FSD->HintWindow->FontStyle);
    } else
        f->Assign(h->DefaultFont());
    // The character set is applied last, since it has to win over the one that comes with an
    // assigned default font.
    if (h->SkinData() && h->SkinData()->ResourceStrData())
        f->SetCharset(h->SkinData()->ResourceStrData()->CharSet());
    else
        f->SetCharset(h->DefaultFont()->Charset());
}

std::string TbsSkinHintWindow::PrepareText(const std::string& AHint) const
{
    const std::string& sep = FspHint->LineSeparator();
    // An empty separator would be found at the current position again and again without moving on,
    // so the loop below would not end.
    if (sep.empty())
        return AHint;
    std::string out;
    out.reserve(AHint.size() + 8);
    size_t pos = 0;
    for (;;) {
        size_t at = AHint.find(sep, pos);
        if (at == std::string::npos)
            break;
        // Copies the piece before the separator and puts a line break in its place. With the
        // separator "|", the text "a|b|c" becomes three lines; a separator at the very end leaves
        // an empty last line.
        out.append(AHint, pos, at - pos);
        out += "\n\r";
        pos = at + sep.size();
    }
    out.append(AHint, pos, std::string::npos);
    return out;
}

TSize TbsSkinHintWindow::TextExtent(const std::string& Text)
{
    int h = 0;
    int w = TextWidthOf(Canvas(), Text, h);
    return TSize{w, h};
}

// The area the hint is kept in: the monitor of the active form, else that of a visible main form,
// else the whole screen. Forms without a handle are passed over, as asking for one would create
// their window.
TRect TbsSkinHintWindow::BoundingArea() const
{
    TRect area{0, 0, 0, 0};
    TCustomForm* f = Screen ? Screen->ActiveCustomForm() : nullptr;
    if (f && f->HandleAllocated()) {
        GetWindowMonitorRect(f->Handle(), true, area);
        return area;
    }
    TForm* m = Application ? Application->MainForm() : nullptr;
    if (m && m->Visible() && m->HandleAllocated()) {
        GetWindowMonitorRect(m->Handle(), true, area);
        return area;
    }
    return TRect{0, 0, Screen ? Screen->Width() : GetSystemMetrics(SM_CXSCREEN),
                 Screen ? Screen->Height() : GetSystemMetrics(SM_CYSCREEN)};
}

// Returns the window size for the text and, when there is a frame picture, also stores the
// stretched client rectangle and corner points. SetupRegion and Paint rely on those, so it has to
// run before them.
TSize TbsSkinHintWindow::Measure(const std::string& Text, const TRect& Area)
{
    TSize t = TextExtent(Text);
    int W = 0, H = 0;
    TBitmap* pic = FramePicture();
    const TbsDataSkinHintWindow* e = FSD ? FSD->HintWindow : nullptr;
    if (!AExtendedStyle) {
        if (pic) {
            // The borders are what the picture has outside ClRect. With a picture 100 wide, ClRect
            // from 10 to 90 and text 60 wide, W is 60 + 10 + 10 + 5 = 85.
            W = t.cx + e->ClRect.Left + (pic->Width() - e->ClRect.Right) + 5;
            H = t.cy + e->ClRect.Top + (pic->Height() - e->ClRect.Bottom);
        } else {
            W = t.cx + 4;
            H = t.cy + 4;
        }
    } else {
        const TbsSkinHint* h = FspHint;
        int Th = 0;
        W = t.cx;
        H = t.cy;
        if (!h->FHintTitle.empty()) {
            TSize title = TextExtent(h->FHintTitle);
            Th = title.cy;
            // The 10 covers the gap of 5 that Paint leaves between title and text, and 5 more
            // below.
            H = t.cy + Th + 10;
            W = std::max(t.cx, title.cx);
        }
        TCustomImageList* il = h->FHintImageList;
        // The index is checked against the list, and Paint repeats the same test, so space is
        // reserved exactly when an image will be drawn.
        if (il && h->FHintImageIndex >= 0 && h->FHintImageIndex < il->Count()) {
            W += il->Width() + 10;
            // The image sits beside the text but below the title, hence the larger of the two
            // heights, with the title height and its gap of 5 added to the image.
            H = std::max(H, il->Height() + Th + 5);
        }
        if (pic) {
            W += 10 + e->ClRect.Left + (pic->Width() - e->ClRect.Right);
            H += e->ClRect.Top + (pic->Height() - e->ClRect.Bottom);
        } else {
            W += 4;
            H += 4;
        }
    }
    // A hint never grows past the area it is kept in (a very long text is cut by the window's edge).
    if (Area.Width() > 0)
        W = std::min(W, Area.Width());
    if (Area.Height() > 0)
        H = std::min(H, Area.Height());
    // A size of at least one pixel keeps the window and the buffer valid even for an empty text.
    W = std::max(W, 1);
    H = std::max(H, 1);
    if (pic) {
        const int PW = pic->Width(), PH = pic->Height();
        // dx and dy say how far the right and bottom parts of the picture move. Where that would
        // push a right corner left of its left one, the size grows until they meet. With PW 100,
        // corners at 20 and 80 and W 30, dx is -70 and the right corner lands at 10, so W becomes
        // 40 and dx -60.
        int dx = W - PW, dy = H - PH;
        if (e->RTPoint.X + dx < e->LTPoint.X) {
            W += e->LTPoint.X - (e->RTPoint.X + dx);
            dx = W - PW;
        }
        if (e->RBPoint.X + dx < e->LBPoint.X) {
            W += e->LBPoint.X - (e->RBPoint.X + dx);
            dx = W - PW;
        }
        if (e->LBPoint.Y + dy < e->LTPoint.Y) {
            H += e->LTPoint.Y - (e->LBPoint.Y + dy);
            dy = H - PH;
        }
        if (e->RBPoint.Y + dy < e->RTPoint.Y) {
            H += e->RTPoint.Y - (e->RBPoint.Y + dy);
            dy = H - PH;
        }
        // Left and top edges stay as in the picture, while right and bottom ones move by dx and
        // dy. In the example of a picture 100 wide and W 85, a ClRect of 10 to 90 becomes 10 to
        // 75.
        NewClRect = TRect{e->ClRect.Left, e->ClRect.Top, e->ClRect.Right + dx, e->ClRect.Bottom + dy};
        NewLTPoint = e->LTPoint;
        NewRTPoint = TPoint{e->RTPoint.X + dx, e->RTPoint.Y};
        NewLBPoint = TPoint{e->LBPoint.X, e->LBPoint.Y + dy};
        NewRBPoint = TPoint{e->RBPoint.X + dx, e->RBPoint.Y + dy};
    }
    return TSize{W, H};
}

void TbsSkinHintWindow::SetupAlpha()
{
    if (!IsWindows2000OrLater())
        return;
    const TbsSkinHint* h = FspHint;
    HWND wnd = Handle();
    const intptr_t ex = GetWindowLongPtr(wnd, GWL_EXSTYLE);
    // FOldAlphaBlend remembers whether the layered style is on the window, so the style is changed
    // only when the setting has changed.
    if (h->AlphaBlend() && !FOldAlphaBlend) {
        SetWindowLongPtr(wnd, GWL_EXSTYLE, ex | WS_EX_LAYERED);
        FOldAlphaBlend = true;
    } else if (!h->AlphaBlend() && FOldAlphaBlend) {
        SetWindowLongPtr(wnd, GWL_EXSTYLE, ex & ~intptr_t(WS_EX_LAYERED));
        FOldAlphaBlend = false;
    }
    // An animated hint starts fully transparent. Otherwise it would flash up at its previous
    // strength when Show makes it visible, before FadeIn begins.
    if (h->AlphaBlend() && h->AlphaBlendAnimation())
        SetWindowAlphaBlend(wnd, 0);
    if (h->AlphaBlend() && h->AlphaBlendValue() != FOldAlphaBlendValue) {
        if (!h->AlphaBlendAnimation())
            SetWindowAlphaBlend(wnd, h->AlphaBlendValue());
        FOldAlphaBlendValue = h->AlphaBlendValue();
    }
}

void TbsSkinHintWindow::SetupRegion(int W, int H)
{
    TBitmap* mask = MaskPicture();
    if (FSD && mask) {
        const TbsDataSkinHintWindow* e = FSD->HintWindow;
        HRGN rgn = 0;
        ComposeSkinRegion(rgn, e->LTPoint, e->RTPoint, e->LBPoint, e->RBPoint, e->ClRect, NewLTPoint, NewRTPoint,
                          NewLBPoint, NewRBPoint, NewClRect, mask, W, H);
        // After this call the system owns the region, so it must not be deleted here. FRgn is kept
        // as a sign that the window has a shape which the other branch has to take off when a skin
        // without a mask follows.
        SetWindowRgn(Handle(), rgn, FALSE);
        FRgn = rgn;
    } else if (FRgn) {
        SetWindowRgn(Handle(), 0, FALSE);
        FRgn = 0;
    }
}

void TbsSkinHintWindow::FadeIn()
{
    const TbsSkinHint* h = FspHint;
    if (!IsWindows2000OrLater() || !h->AlphaBlend() || !h->AlphaBlendAnimation())
        return;
    const int target = h->AlphaBlendValue();
    // The minimum of 1 keeps the loop moving for values below 10. A value of 200 rises by 20 in
    // ten steps; 205 also rises by 20 and has its eleventh step cut to the target.
    const int step = std::max(target / 10, 1);
    int alpha = 0;
    bool first = true;
    uint32_t last = GetTickCount();
    // Runs on the UI thread without handling messages: about ten steps of more than 3 ms each.
    do {
        const uint32_t now = GetTickCount();
        // The first step is taken at once. The unsigned difference stays right when the tick count
        // wraps round to zero.
        if (first || now - last > 3) {
            first = false;
            last = now;
            alpha = std::min(alpha + step, target);
            Repaint();
            SetWindowAlphaBlend(Handle(), uint8_t(alpha));
        }
    } while (alpha < target);
}

// The one path by which every activation shows the window. The order matters: component and skin
// first, then font, text and size, then position, transparency and shape, and only then
// visibility. Callers have checked that a governing component exists, as the helpers use FspHint
// without a test.
void TbsSkinHintWindow::Show(const TRect& Anchor, const std::string& AHint, TPlace Place, bool ATop)
{
    FspHint = GoverningHint();
    FSD = UsableSkin(FspHint);
    // The steps below need a real window: text is measured on its canvas, and style, region and
    // position are set on its handle.
    HandleNeeded();
    SetupFont();
    const std::string text = PrepareText(AHint);
    SetCaption(text);
    const TRect area = BoundingArea();
    const TSize size = Measure(text, area);
    const int W = size.cx, H = size.cy;
    TRect R;
    // At a point, only the anchor's left and top count, so callers pass a rectangle of no size.
    if (Place == TPlace::AtPoint)
        R = TRect{Anchor.Left, Anchor.Top, Anchor.Left + W, Anchor.Top + H};
    else {
        // Centres the hint on the anchor: for an anchor from 100 to 200 and W 60, left is 100 + 50
        // - 30 = 120.
        const int left = Anchor.Left + Anchor.Width() / 2 - W / 2;
        const int top = ATop ? Anchor.Top - H : Anchor.Bottom;
        R = TRect{left, top, left + W, top + H};
    }
    // Flipped to the other side of the point at the area's right and bottom edges, and never past its
    // left and top.
    if (area.Right < R.Right)
        OffsetRect(R, -(W + 2), 0);
    // As with the right edge above, the hint jumps to the far side with 2 pixels between. For an
    // area ending at 1000, a point at 950 and W 120, the horizontal span 950 to 1070 becomes 828
    // to 948.
    if (area.Bottom < R.Bottom)
        OffsetRect(R, 0, -(H + 2));
    if (R.Left < area.Left)
        OffsetRect(R, area.Left - R.Left, 0);
    if (R.Top < area.Top)
        OffsetRect(R, 0, area.Top - R.Top);
    SetBoundsRect(R);
    SetupAlpha();
    SetupRegion(W, H);
    // The size was set by SetBoundsRect, so the zeros are ignored here. SWP_NOACTIVATE keeps the
    // focus in the window the user is working in.
    SetWindowPos(Handle(), HWND_TOPMOST, R.Left, R.Top, 0, 0, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOSIZE);
    // The window was shown through SetWindowPos and not SetVisible, so the flag has to follow by
    // hand.
    FVisible = true;
    Repaint();
    FadeIn();
}

void TbsSkinHintWindow::Paint()
{
    // The governing component and its skin are looked up again: either may have gone since the hint was
    // measured. A skin that is no longer the one measured for draws the plain look.
    FspHint = GoverningHint();
    if (!FspHint)
        return;
    // The old pointer is only compared, not followed, as the skin may be destroyed already. A
    // different skin is not taken up either, because the stored corner points belong to the
    // picture that was measured.
    if (FSD && UsableSkin(FspHint) != FSD)
        FSD = nullptr;
    const int W = Width(), H = Height();
    if (W <= 0 || H <= 0)
        return;
    // Everything is drawn into a bitmap and copied in one go at the end, so the user sees no
    // half-drawn hint.
    auto DrawBuffer = std::make_unique<TBitmap>();
    DrawBuffer->SetSize(W, H);
    TCanvas* C = DrawBuffer->Canvas();
    TBitmap* pic = FramePicture();
    const TbsDataSkinHintWindow* e = FSD ? FSD->HintWindow : nullptr;
    if (pic) {
        ComposeSkinImage2(e->LTPoint, e->RTPoint, e->LBPoint, e->RBPoint, e->ClRect, NewLTPoint, NewRTPoint,
                          NewLBPoint, NewRBPoint, NewClRect, DrawBuffer.get(), pic,
                          TRect{0, 0, pic->Width(), pic->Height()}, W, H, true, e->LeftStretch, e->TopStretch,
                          e->RightStretch, e->BottomStretch, e->StretchEffect, e->StretchType);
    } else {
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(clInfoBk);
        C->FillRect(TRect{0, 0, W, H});
        C->Brush()->SetColor(clBtnShadow);
        C->FrameRect(ClientRect());
    }
    // The text uses the window canvas's font as the activation set it.
    C->Brush()->SetStyle(bsClear);
    C->Font()->Assign(Canvas()->Font());
    C->Font()->SetColor(pic ? e->FontColor : clInfoText);
    const std::string& caption = Caption();
    int th = 0;
    const int tw = TextWidthOf(C, caption, th);
    if (!AExtendedStyle) {
        if (pic) {
            const int x = NewClRect.Left + NewClRect.Width() / 2 - tw / 2;
            const int y = NewClRect.Top + NewClRect.Height() / 2 - th / 2;
            DrawPlain(C, caption, TRect{x, y, x + tw, y + th});
        } else
            DrawPlain(C, caption, TRect{2, 2, W - 2, H - 2});
    } else {
        const std::string& title = FspHint->FHintTitle;
        TCustomImageList* il = FspHint->FHintImageList;
        const int index = FspHint->FHintImageIndex;
        const bool image = il && index >= 0 && index < il->Count();
        // Saved because the title switches to bold and then to plain, which would lose a style the
        // font came with.
        const TFontStyles style = C->Font()->Style();
        // The height taken by the title plus its gap: a title 16 high gives V 21, and without a
        // title it stays 0.
        int V = 0;
        const TRect area = pic ? NewClRect : TRect{2, 2, W - 2, H - 2};
        const int L = pic ? NewClRect.Left + 5 : 2;
        if (!title.empty()) {
            C->Font()->SetStyle(TFontStyles{fsBold});
            int Th = 0;
            const int Tw = TextWidthOf(C, title, Th);
            DrawPlain(C, title, TRect{L, area.Top, L + Tw, area.Top + Th});
            C->Font()->SetStyle(TFontStyles{});
            V = Th + 5;
        }
        int textX = L;
        if (image) {
            // Under a title the image starts right below it; without one it is centred in the
            // height of the area.
            const int y = !title.empty() ? area.Top + V : area.Top + area.Height() / 2 - il->Height() / 2;
            il->Draw(C, L, y, index, true);
            textX = L + il->Width() + 5;
        }
        if (pic) {
            // Measured again, since drawing the title has reset the font style and the earlier
            // size may no longer fit.
            int th2 = 0;
            const int tw2 = TextWidthOf(C, caption, th2);
            const int y = !title.empty() ? NewClRect.Top + V : NewClRect.Top + NewClRect.Height() / 2 - th2 / 2;
            DrawPlain(C, caption, TRect{textX, y, textX + tw2, y + th2});
        } else {
            TRect r = area;
            r.Top += V;
            if (image)
                r.Left += il->Width() + 7;
            DrawPlain(C, caption, r);
        }
        C->Font()->SetStyle(style);
    }
    Canvas()->Draw(0, 0, DrawBuffer.get());
}

// ---------------------------------------------------------------------------------------------------------
// TbsSkinHint

TbsSkinHint::TbsSkinHint(TComponent* AOwner) : TComponent(AOwner), TbsAlphaBlendProps(0), FDefaultFont(new TFont())
{
    SetInsertNoticesMatter(false); // Notification acts on removals only
    // A private window for the hints asked of this component by its own methods. Hints of the
    // application appear in the window the application makes from MakeSkinHintWindow.
    HW = new TbsSkinHintWindow(this);
    HW->SetVisible(false);
    // In the form designer the component must not take over the hints of the application that
    // hosts it.
    if (!(ComponentState() & csDesigning))
        InstallApplicationWide();
}

TbsSkinHint::~TbsSkinHint()
{
    // The timer goes first so that no tick can arrive while the rest is taken down. HW is owned by
    // this component and goes with it; the font has no owner and is deleted here.
    DiscardTimer();
    UninstallApplicationWide();
    delete FDefaultFont;
}

void TbsSkinHint::InstallApplicationWide()
{
    if (!Application)
        return;
    FInstalled = true;
    auto& live = LiveHints();
    // Saved only for the first component. Later ones would find the handler of an earlier hint
    // component here and lose the real one.
    if (live.empty())
        SavedShowHint() = Application->OnShowHint;
    live.push_back(this);
    Application->SetHintWindowClass(&MakeSkinHintWindow);
    // Turning hints off and on makes the application replace its hint window by one of the new class.
    const bool show = Application->ShowHint();
    Application->SetShowHint(!show);
    Application->SetShowHint(show);
    Application->OnShowHint = TShowHintEvent(this, &TbsSkinHint::SkinShowHint);
    Application->SetHintShortPause(100);
}

void TbsSkinHint::UninstallApplicationWide()
{
    if (!FInstalled)
        return;
    auto& live = LiveHints();
    // Done before the Application test, so that the list holds no dead pointer even when the
    // application object is already gone. It also keeps this component out of the search for a
    // successor below.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (!Application)
        return;
    // Nothing of the application may call into this component once it is gone: the shown hint it
    // governs is hidden, and its handler and (for the last one) the window class are given back while
    // they are still the ones it set.
    if (auto* w = dynamic_cast<TbsSkinHintWindow*>(Application->HintWindow()); w && w->FspHint == this) {
        Application->CancelHint();
        w->FspHint = nullptr;
    }
    if (Application->OnShowHint == TShowHintEvent(this, &TbsSkinHint::SkinShowHint)) {
        TbsSkinHint* next = nullptr;
        // The loop runs to the end, so the newest active component takes over. If none is active,
        // the saved handler returns.
        for (TbsSkinHint* h : live)
            if (h->Active())
                next = h;
        Application->OnShowHint = next ? TShowHintEvent(next, &TbsSkinHint::SkinShowHint) : SavedShowHint();
    }
    if (live.empty()) {
        if (HintClassInstalled())
            Application->SetHintWindowClass(nullptr);
        SavedShowHint() = TShowHintEvent();
    }
}

void TbsSkinHint::SetSkinData(TbsSkinData* Value)
{
    if (FSD == Value)
        return;
    // The notification from the old skin is given up, so its destruction no longer concerns this
    // component.
    if (FSD)
        FSD->RemoveFreeNotification(this);
    FSD = Value;
    if (FSD)
        FSD->FreeNotification(this);
}

void TbsSkinHint::SetActive(bool Value)
{
    // Switching off needs no more than the flag, since GoverningHint passes over inactive
    // components.
    FActive = Value;
    if (!Value)
        return;
    if (Application && Application->MainForm()) {
        TForm* f = Application->MainForm();
        for (int i = 0; i < f->ComponentCount(); ++i)
            if (auto* h = dynamic_cast<TbsSkinHint*>(f->Components(i)); h && h != this && h->Active())
                h->SetActive(false);
    }
    if (Application && FInstalled)
        Application->OnShowHint = TShowHintEvent(this, &TbsSkinHint::SkinShowHint);
}

void TbsSkinHint::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // Without this, UsableSkin would follow a pointer to a destroyed skin at the next paint. The
    // same goes for the image list.
    if (AComponent == FSD)
        FSD = nullptr;
    if (AComponent == FHintImageList)
        FHintImageList = nullptr;
}

void TbsSkinHint::ClearTitleAndImage()
{
    FHintTitle.clear();
    FHintImageIndex = 0;
    FHintImageList = nullptr;
}

void TbsSkinHint::SkinShowHint(std::string& HintStr, bool& CanShow, THintInfo& HintInfo)
{
    // Clears what the previous control left, so that a control without a title does not show the
    // last one's.
    ClearTitleAndImage();
    // Skinned controls add a bold title and an image to their hint.
    auto take = [this](const std::string& Title, int Index, TCustomImageList* List) {
        FHintTitle = Title;
        FHintImageIndex = Index;
        FHintImageList = List;
        if (List)
            List->FreeNotification(this);
    };
    if (auto* c = dynamic_cast<TbsSkinControl*>(HintInfo.HintControl))
        take(c->HintTitle(), c->HintImageIndex(), c->HintImageList());
    else if (auto* g = dynamic_cast<TbsGraphicSkinControl*>(HintInfo.HintControl))
        take(g->HintTitle(), g->HintImageIndex(), g->HintImageList());
    // Runs last, after the title and image are taken over, so the component's own handler has the
    // final say on the text and on whether the hint shows.
    OnShowHint(HintStr, CanShow, HintInfo);
}

// Tells only about the component's private window; a hint shown in the application's window is not
// counted.
bool TbsSkinHint::IsVisible() const { return HW && HW->Visible(); }

// Shows the hint at once and starts no timer, so the caller ends it with HideHint.
void TbsSkinHint::ActivateHint(TPoint P, const std::string& AHint)
{
    ClearTitleAndImage();
    HW->ActivateHint(TRect{P.X, P.Y, P.X, P.Y}, AHint);
}

void TbsSkinHint::ActivateHintEx(TPoint P, const std::string& AHintTitle, const std::string& AHint,
                                 int AImageIndex, TCustomImageList* AImageList)
{
    FHintTitle = AHintTitle;
    FHintImageIndex = AImageIndex;
    FHintImageList = AImageList;
    if (AImageList)
        AImageList->FreeNotification(this);
    HW->ActivateHintEx(TRect{P.X, P.Y, P.X, P.Y}, AHintTitle, AHint, AImageIndex, AImageList);
}

void TbsSkinHint::ActivateHint2(const std::string& AHint)
{
    ClearTitleAndImage();
    // The timed variants only store what to show. ShowTimerTick does the showing and passes on to
    // HideTimerTick.
    StartTimed(TTimedKind::Point, AHint);
}

void TbsSkinHint::ActivateHint3(const TRect& AFromRect, const std::string& AHint, bool ATop)
{
    ClearTitleAndImage();
    FromRect = AFromRect;
    Top = ATop;
    StartTimed(TTimedKind::Rect, AHint);
}

void TbsSkinHint::ActivateHintEx2(const std::string& AHintTitle, const std::string& AHint, int AImageIndex,
                                  TCustomImageList* AImageList)
{
    FHintTitle = AHintTitle;
    FHintImageIndex = AImageIndex;
    FHintImageList = AImageList;
    if (AImageList)
        AImageList->FreeNotification(this);
    StartTimed(TTimedKind::PointEx, AHint);
}

// A new request replaces a waiting one. One timer serves both phases: first the delay before
// showing, then, with another interval and handler, the time until hiding.
void TbsSkinHint::StartTimed(TTimedKind Kind, const std::string& AHint)
{
    DiscardTimer();
    HintText = AHint;
    FTimedKind = Kind;
    HintTimer = new TTimer(this);
    HintTimer->SetEnabled(false);
    HintTimer->SetInterval(UINT(Application ? Application->HintPause() : 500));
    HintTimer->SetOnTimer(TNotifyEvent(this, &TbsSkinHint::ShowTimerTick));
    HintTimer->SetEnabled(true);
}

void TbsSkinHint::DiscardTimer()
{
    if (!HintTimer)
        return;
    TTimer* t = HintTimer;
    // The member is cleared before the timer is freed, because ShowTimerTick takes a null
    // HintTimer as the sign that the hint was called off.
    HintTimer = nullptr;
    t->SetEnabled(false);
    t->Free();
}

void TbsSkinHint::ShowTimerTick(TObject*)
{
    if (!HintTimer)
        return;
    TPoint p;
    // The position is read now and not at the request, so the hint appears where the pointer has
    // moved to meanwhile. The margin puts it below the drawn part of the cursor.
    GetCursorPos(&p);
    p.Y += GetCursorHeightMargin();
    const TRect at{p.X, p.Y, p.X, p.Y};
    // Showing runs painting and window calls, during which this component may be destroyed or the
    // hint hidden. The members may be touched again only after the check below.
    TComponentGuard guard(this);
    switch (FTimedKind) {
    case TTimedKind::Point: HW->ActivateHint(at, HintText); break;
    case TTimedKind::PointEx:
        HW->ActivateHintEx(at, FHintTitle, HintText, FHintImageIndex, FHintImageList);
        break;
    case TTimedKind::Rect: HW->ActivateHintFromRect(FromRect, HintText, Top); break;
    }
    if (!guard.Alive() || !HintTimer)
        return;
    HintTimer->SetEnabled(false);
    HintTimer->SetInterval(UINT(Application ? Application->HintHidePause() : 2500));
    HintTimer->SetOnTimer(TNotifyEvent(this, &TbsSkinHint::HideTimerTick));
    HintTimer->SetEnabled(true);
}

void TbsSkinHint::HideTimerTick(TObject*) { HideHint(); }

void TbsSkinHint::HideHint()
{
    // Comes before the visibility test, so that a hint still waiting for its delay is cancelled
    // too.
    DiscardTimer();
    if (!HW || !HW->Visible())
        return;
    HW->SetVisible(false);
    if (HW->HandleAllocated())
        SetWindowPos(HW->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOSIZE);
    ClearTitleAndImage();
}

// Gives the distance from the pointer position to the bottom of the cursor's drawn part. Whenever
// the mask cannot be read or evaluated, the system's cursor height is used instead, which leaves a
// larger gap.
int TbsSkinHint::GetCursorHeightMargin()
{
    int result = GetSystemMetrics(SM_CYCURSOR);
    ICONINFO ii;
    if (!GetIconInfo(GetCursor(), &ii))
        return result;
    // GetIconInfo creates both bitmaps for the caller. The holders release them on each way out;
    // otherwise every hint would leak two handles.
    const TOwnedGdiHandle mask(ii.hbmMask), color(ii.hbmColor);
    BITMAP bm{};
    if (ii.hbmMask && GetObject(ii.hbmMask, sizeof(bm), &bm) && bm.bmBitsPixel == 1 && bm.bmWidth > 0 &&
        bm.bmHeight > 0) {
        const int B = ((bm.bmWidth + 31) / 32) * 4;
        std::vector<uint8_t> bits(size_t(B) * size_t(bm.bmHeight));
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = bm.bmWidth;
        bi.bmiHeader.biHeight = bm.bmHeight;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 1;
        const int lines = GetDIBits(TWindowDC(0), ii.hbmMask, 0, UINT(bm.bmHeight), bits.data(), &bi, DIB_RGB_COLORS);
        int margin = 0;
        if (lines == bm.bmHeight &&
            CursorMaskMargin(bits.data(), bits.size(), bm.bmWidth, bm.bmHeight, int(ii.yHotspot), margin))
            result = margin;
    }
    return result;
}

// Works on plain bytes of a one-bit, bottom-up mask. On false, Margin is left untouched.
bool CursorMaskMargin(const uint8_t* Bits, size_t Size, int Width, int Height, int HotSpotY, int& Margin)
{
    if (!Bits || Width <= 0 || Height <= 0)
        return false;
    // Rows are padded to 32 bits: a width of 32 takes 4 bytes, a width of 33 takes 8. S is the
    // size of a square of Width rows.
    const size_t B = size_t((Width + 31) / 32) * 4;
    const size_t S = size_t(Width) * B;
    if (B * size_t(Height) > Size || S > Size)
        return false;
    // The AND mask: the square at the end of the bottom-up bits (the image's top).
    const uint8_t* andMask = Bits + (Size - S);
    // Set bits in the AND mask leave the screen as it is, so the first byte other than 0xFF lies
    // in the lowest drawn row. The bytes after it belong to that row and the ones above.
    size_t count = 0;
    for (size_t i = 0; i < S; ++i)
        if (andMask[i] != 0xFF) {
            count = S - i - 1;
            break;
        }
    // A cursor drawn only by its XOR mask: the square just before.
    if (count == 0 && Height >= 2 * Width && Size >= 2 * S) {
        // Reached only when the mask holds two squares. For 32 by 64, Size is 256 and S 128, so
        // the AND square starts at 128 and this one at 0. Zero bits change nothing here, hence the
        // test against 0x00.
        const uint8_t* xorMask = Bits + (Size - 2 * S);
        for (size_t i = 0; i < S; ++i)
            if (xorMask[i] != 0x00) {
                count = S - i - 1;
                break;
            }
    }
    // The division turns bytes into rows. For 32 by 32 with the lowest drawn row 20 below the top,
    // i is 44 to 47, count 83 to 80 and the quotient 20; a hot spot at row 4 leaves 16.
    Margin = int(count / B) - HotSpotY;
    return true;
}
