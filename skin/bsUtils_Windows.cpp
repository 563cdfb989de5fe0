// Parent background painting, the platform services table, layered glow windows and alpha bitmaps.
#include <cstring>

#include "ExtCtrls.h"
#include "Forms.h"
#include "PngImage.h"
#include "Window.h"
#include "bsUtils.h"

// ---------------------------------------------------------------------------------------------------------
// Parent background

namespace {

// The MDI client window of an MDI form: its child window of the MDI client class (0 when it has none).
HWND MDIClientOf(TCustomForm* Form)
{
    // A form without a window has no child windows to search, so the handle is not asked for.
    if (!Form->HandleAllocated())
        return 0;
    for (HWND h : ChildWindows(Form->Handle())) {
        std::string name;
        GetClassName(h, name);
        if (name == MDIClientClassName)
            return h;
    }
    return 0;
}

// Paints the parent and the windowless controls below Control into the canvas, whose (0, 0) lies at
// (DX, DY) in the control's client coordinates.
void PaintParentPart(TControl* Control, int DX, int DY, TCanvas* Canvas)
{
    if (!Control || !Control->Parent() || !Canvas)
        return;
    TWinControl* parent = Control->Parent();
    const int n = parent->ControlCount();
    const HDC dc = Canvas->Handle();
    const TRect cr = Control->BoundsRect();
    WithPaintCopy(parent, [&] {
        {
            const TSavedDC saved(dc);
            // The viewport origin is moved so that the parent's point under the control's (DX, DY)
            // lands on the canvas's (0, 0). With the control at (30, 20) in its parent and DX 5,
            // DY 0 the origin is (-35, -20), and the parent's point (35, 20) is drawn at (0, 0).
            SetViewportOrgEx(dc, -Control->Left() - DX, -Control->Top() - DY, nullptr);
            // This must follow the origin change, because the clip rectangle is given in logical
            // coordinates, here those of the parent.
            IntersectClipRect(dc, 0, 0, parent->ClientWidth(), parent->ClientHeight());
            auto* form = dynamic_cast<TCustomForm*>(parent);
            // In an MDI form the client window covers the form's own surface, so it is the one
            // asked to erase. Without such a window nothing is drawn here.
            if (form && form->FormStyle() == fsMDIForm) {
                if (HWND client = MDIClientOf(form))
                    SendMessage(client, WM_ERASEBKGND, WPARAM(dc), 0);
            } else {
                parent->Perform(WM_ERASEBKGND, WPARAM(dc), 0);
                // A form contributes its erased background only; other parents also paint their
                // own content over it.
                if (!form)
                    parent->PaintWindow(dc);
            }
        }
        // The windowless controls come first in Controls; those below the control are painted in order.
        for (int i = 0; i < n; ++i) {
            TControl* child = parent->Controls(i);
            if (child == Control)
                break;
            auto* g = dynamic_cast<TGraphicControl*>(child);
            TRect meet;
            // Both rectangles are in the parent's coordinates, so a control that does not touch
            // the painted one is skipped without any painting.
            if (!g || !g->Visible() || !IntersectRect(meet, g->BoundsRect(), cr))
                continue;
            WithPaintCopy(g, [&] {
                const TSavedDC saved(dc);
                // The child's own (0, 0) must fall where it stands relative to the control: a
                // child at Left 50 below a control at Left 30, with DX 0, starts at x = 20 on the
                // canvas.
                SetViewportOrgEx(dc, g->Left() - Control->Left() - DX, g->Top() - Control->Top() - DY, nullptr);
                IntersectClipRect(dc, 0, 0, g->Width(), g->Height());
                g->Perform(WM_PAINT, WPARAM(dc), 0);
            });
        }
    });
}

} // namespace

void PaintParentBackground(TWinControl* Control, TCanvas* Canvas) { PaintParentPart(Control, 0, 0, Canvas); }

// Draws the face with its key colour left out. The transparency settings are written to Face
// itself and stay there after the call. The fixed mode makes the given colour the key, instead of
// one taken from a pixel of the picture.
void DrawSkinFace(TCanvas* Canvas, int X, int Y, TBitmap* Face)
{
    if (!Canvas || !Face || Face->Empty())
        return;
    Face->SetTransparentMode(tmFixed);
    Face->SetTransparentColor(SkinTransparentColor);
    Face->SetTransparent(true);
    Canvas->Draw(X, Y, Face);
}

// Replaces the key-coloured pixels of Face, in place, by what lies behind the control; At is where
// the face's top-left corner sits in the control's client coordinates. A first pass looks for a
// key pixel, so a face without one costs neither a second bitmap nor any painting of the parent.
// After the call the key colour is gone from the face, so the face shows this one background until
// it is drawn anew.
void ShowParentThroughFace(TControl* Control, TBitmap* Face, TPoint At)
{
    if (!Control || !Face || Face->Empty())
        return;
    const TPixelFormat format = Face->PixelFormat();
    // Only these two formats hold a pixel as the bytes B, G, R that the key test reads; a face in
    // another format is left as it is.
    if (format != pf24bit && format != pf32bit)
        return;
    const size_t step = format == pf32bit ? 4 : 3;
    const int w = Face->Width(), h = Face->Height();
    // The key is red 255, green 0, blue 255: the bytes B, G, R of a pixel are 255, 0, 255.
    auto keyed = [](const uint8_t* p) { return p[0] == 0xFF && p[1] == 0 && p[2] == 0xFF; };
    int first = -1;
    for (int y = 0; y < h && first < 0; ++y) {
        const uint8_t* row = Face->ScanLine(y);
        for (int x = 0; x < w; ++x)
            if (keyed(row + size_t(x) * step)) {
                first = y;
                break;
            }
    }
    if (first < 0)
        return;
    TBitmap below;
    // The background is 32-bit whatever the face's format is, which is why its pixels are 4 bytes
    // apart below while those of the face are step bytes apart.
    below.SetPixelFormat(pf32bit);
    below.SetSize(w, h);
    // A transparent windowless control paints over what its parent left on the canvas; below a windowed
    // or an opaque windowless one the parent has painted nothing, so it is painted here.
    auto* windowless = dynamic_cast<TGraphicControl*>(Control);
    if (windowless && !(windowless->ControlStyle() & csOpaque))
        below.Canvas()->CopyRect(Rect(0, 0, w, h), windowless->Canvas(), Rect(At.X, At.Y, At.X + w, At.Y + h));
    else
        PaintParentPart(Control, At.X, At.Y, below.Canvas());
    // The rows above the first one found hold no key pixel and need no second look.
    for (int y = first; y < h; ++y) {
        uint8_t* row = Face->ScanLine(y);
        const uint8_t* back = below.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            uint8_t* p = row + size_t(x) * step;
            // Three bytes are copied, so the fourth byte of a 32-bit face keeps its value. At x =
            // 10 a 24-bit face is written at byte 30 from the background's byte 40.
            if (keyed(p))
                std::memcpy(p, back + size_t(x) * 4, 3);
        }
    }
}

void PaintParentBackgroundRect(TWinControl* Control, const TRect& R, TCanvas* Canvas)
{
    // Only the top-left corner of R counts here: it becomes the canvas's (0, 0). How much is
    // painted depends on the canvas and its clipping, not on R's right and bottom.
    PaintParentPart(Control, R.Left, R.Top, Canvas);
}

// ---------------------------------------------------------------------------------------------------------
// Platform services

TbsPlatformBindings bsBindings{};

// With these entries null, IsDwmCompositionEnabled answers false, and SetDwmTransitions and
// EnableDwmBlurBehind return without doing anything.
void LoadDwmApi()
{
    // No desktop-composition library exists here: its three entries stay null.
    bsBindings.DwmIsCompositionEnabled = nullptr;
    bsBindings.DwmSetWindowAttribute = nullptr;
    bsBindings.DwmEnableBlurBehindWindow = nullptr;
}

// Fills the table through which the functions below reach the platform. An entry may be null, so a
// new caller has to test it before the call, as the existing ones do.
void BindPlatformServices()
{
    bsBindings.LayeredWindowsAvailable = IsLayeredWindowsAvailable;
    bsBindings.MonitorFromWindow = MonitorFromWindow;
    bsBindings.GetMonitorInfo = GetMonitorInfo;
    // The platform offers no scroll-bar query: the skin's own fallback answers.
    bsBindings.GetScrollBarInfo = nullptr;
    bsBindings.SetLayeredWindowAttributes = SetLayeredWindowAttributes;
    bsBindings.UpdateLayeredWindow = UpdateLayeredWindow;
    LoadDwmApi();
}

namespace {

// Its constructor fills the table during static initialisation. It stands after bsBindings in the
// same source, so the table is initialised before it is filled. Static objects of other sources
// may be constructed earlier and would then find null entries.
struct TServicesStartUp {
    TServicesStartUp() { BindPlatformServices(); }
} ServicesStartUp;

} // namespace

bool IsWindows2000OrLater(int Major, int Minor) { return Major > 5 || (Major == 5 && Minor >= 0 && Minor <= 2); }
bool IsWindowsXPOrLater(int Major, int Minor) { return Major > 5 || (Major == 5 && Minor == 1); }
bool IsWindowsVistaOrLater(int Major, int) { return Major > 5; }
bool IsWindows7(int Major, int Minor) { return Major == 6 && Minor == 1; }
bool IsWindows8OrLater(int Major, int Minor) { return (Major == 6 && Minor == 2) || Major > 6; }

void GetWindowsVersion(int& Major, int& Minor)
{
    const DWORD v = GetVersion();
    // The low byte of the version is the major number and the next byte the minor one: a value
    // ending in 0x0106 gives 6 and 1.
    Major = int(v & 0xFF);
    Minor = int((v >> 8) & 0xFF);
}

// Layered windows are what the skin asks this test for; the capability answers it.
bool IsWindows2000OrLater() { return bsBindings.LayeredWindowsAvailable && bsBindings.LayeredWindowsAvailable(); }

namespace {

// The parameter's type picks the overload with two ints, so a test without arguments can name its
// own two-argument form here without calling itself.
template <bool (*Test)(int, int)>
bool OnThisSystem()
{
    int major, minor;
    GetWindowsVersion(major, minor);
    return Test(major, minor);
}

} // namespace

bool IsWindowsXPOrLater() { return OnThisSystem<IsWindowsXPOrLater>(); }
bool IsWindowsVistaOrLater() { return OnThisSystem<IsWindowsVistaOrLater>(); }
bool IsWindows7() { return OnThisSystem<IsWindows7>(); }
bool IsWindows8OrLater() { return OnThisSystem<IsWindows8OrLater>(); }

// The null test of GetMonitorInfo belongs to the answer: GetWindowMonitorRect calls that entry
// without a test of its own once this returns true.
bool HasMultipleMonitors() { return GetSystemMetrics(SM_CMONITORS) > 1 && bsBindings.GetMonitorInfo; }

void GetPrimaryMonitorRect(bool WorkArea, TRect& R)
{
    if (WorkArea) {
        SystemParametersInfo(SPI_GETWORKAREA, 0, &R, 0);
        return;
    }
    // Screen may be null, in which case the system metrics give the size.
    R = TRect{0, 0, Screen ? Screen->Width() : GetSystemMetrics(SM_CXSCREEN),
              Screen ? Screen->Height() : GetSystemMetrics(SM_CYSCREEN)};
}

// R keeps its old value when the monitor lookup is not available or the query fails, so the caller
// should give it a usable value first.
void GetWindowMonitorRect(HWND Wnd, bool WorkArea, TRect& R)
{
    if (!HasMultipleMonitors()) {
        GetPrimaryMonitorRect(WorkArea, R);
        return;
    }
    if (!bsBindings.MonitorFromWindow)
        return;
    MONITORINFO mi;
    // The size must be set before the query. The structure takes 40 bytes: two rectangles of 16
    // and two 4-byte fields.
    mi.cbSize = 40;
    // The nearest monitor is asked for, so a window lying outside every screen still gets a
    // rectangle.
    if (bsBindings.GetMonitorInfo(bsBindings.MonitorFromWindow(Wnd, MONITOR_DEFAULTTONEAREST), &mi))
        R = WorkArea ? mi.rcWork : mi.rcMonitor;
}

int CallGetScrollBarInfo(HWND Wnd, long IdObject, TbsScrollBarInfo& Info)
{
    if (bsBindings.GetScrollBarInfo)
        return bsBindings.GetScrollBarInfo(Wnd, IdObject, &Info);
    // Element 0 describes the scroll bar as a whole, so a caller that looks only at Info finds an
    // invisible bar. The other fields are not written, and the result 0 reports failure.
    Info.rgstate[0] = STATE_SYSTEM_INVISIBLE;
    return 0;
}

bool IsDwmCompositionEnabled()
{
    if (!bsBindings.DwmIsCompositionEnabled)
        return false;
    // Starting from FALSE makes a call that fails without writing a value count as no composition.
    BOOL enabled = FALSE;
    bsBindings.DwmIsCompositionEnabled(&enabled);
    return enabled != 0;
}

void SetDwmTransitions(HWND Wnd, bool Enabled)
{
    if (!bsBindings.DwmSetWindowAttribute)
        return;
    // The attribute disables transitions, so the sense is turned round: Enabled gives 0, and not
    // Enabled gives -1, a true value.
    const int32_t value = Enabled ? 0 : -1;
    bsBindings.DwmSetWindowAttribute(Wnd, DWMWA_TRANSITIONS_FORCEDISABLED, &value, sizeof value);
}

void EnableDwmBlurBehind(HWND Wnd, bool Enable, HRGN Region)
{
    if (!bsBindings.DwmEnableBlurBehindWindow)
        return;
    TbsBlurBehind bb;
    // The region flag tells that hRgnBlur is to be used, so it is set only when there is a region.
    bb.dwFlags = DWM_BB_ENABLE | (Region ? DWM_BB_BLURREGION : 0);
    bb.fEnable = Enable ? -1 : 0;
    bb.hRgnBlur = Region;
    bb.fTransitionOnMaximized = FALSE;
    bsBindings.DwmEnableBlurBehindWindow(Wnd, &bb);
}

// ---------------------------------------------------------------------------------------------------------
// Layered glow windows

void TbsLayerWindow::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    // The styles are assigned, not added, which drops what the base class chose, such as a child
    // style. The layered style is missing here because TbsLayerManager::Show adds it once the
    // window exists.
    Params.Style = WS_POPUP;
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT;
    Params.WindowClass.style |= CS_SAVEBITS;
}

void TbsLayerWindow::WndProc(TMessage& Message)
{
    // Answered without the base class, so that a click on the glow does not take the activation
    // away from the window it surrounds.
    if (Message.Msg == WM_MOUSEACTIVATE) {
        Message.Result = MA_NOACTIVATE;
        return;
    }
    TCustomControl::WndProc(Message);
}

TbsLayerManager::TbsLayerManager(TComponent* AOwner) : TComponent(AOwner)
{
    SetInsertNoticesMatter(false);
    Timer = new TTimer(this);
    // The timer stays off until Show starts a fade; each tick of 25 ms is one step of it.
    Timer->SetEnabled(false);
    Timer->SetInterval(25);
    Timer->SetOnTimer(TNotifyEvent(this, &TbsLayerManager::FadeTimerTick));
}

TbsLayerManager::~TbsLayerManager()
{
    // The timer and the window are owned components, freed with the manager; the bitmap is not one.
    delete Bmp;
    Bmp = nullptr;
}

// Builds a new layered window for the image at (X, Y) and lets it fade in to AAlphaBlendValue. A
// window still shown from an earlier call is hidden and freed first, so the manager holds one at a
// time.
void TbsLayerManager::Show(int X, int Y, TBitmap* AImage, TBitmap* AImageMask, int AAlphaBlendValue)
{
    if (!IsWindows2000OrLater() || !AImage)
        return;
    if (LayerWindow)
        Hide();
    IsVisible = true;
    LayerWindow = new TbsLayerWindow(this);
    LayerWindow->SetVisible(false);
    LayerWindow->SetBounds(X, Y, AImage->Width(), AImage->Height());
    const HWND h = LayerWindow->Handle();
    // The layered style has to be on the window before UpdateLayeredBitmap, since the platform
    // refuses layered content for a window without it.
    SetWindowLongPtr(h, GWL_EXSTYLE, GetWindowLongPtr(h, GWL_EXSTYLE) | WS_EX_LAYERED);
    delete Bmp;
    Bmp = new TbsBitmap();
    MakeAlphaBitmap(AImage, AImageMask, Bmp);
    // The first picture goes out with opacity 0 before the window is shown, so nothing flashes up
    // ahead of the fade.
    UpdateLayeredBitmap(Bmp, 0, LayerWindow);
    SetWindowPos(h, TopMostMode ? HWND_TOPMOST : HWND_NOTOPMOST, X, Y, 0, 0,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOSIZE);
    EndAlphaBlendValue = AAlphaBlendValue;
    // A tenth of the target, at least 1. A target of 255 gives steps of 25 and is reached at the
    // 11th tick, after about 275 ms. For a target of 5 the division gives 0, and without the
    // minimum the fade would stay at 0 and the timer would run on.
    StepAlphaBlendValue = std::max(AAlphaBlendValue / 10, 1);
    StartTimer();
}

void TbsLayerManager::Hide()
{
    if (!IsWindows2000OrLater())
        return;
    // The timer stops before the bitmap it draws from is deleted.
    StopTimer();
    delete Bmp;
    Bmp = nullptr;
    IsVisible = false;
    if (LayerWindow) {
        if (LayerWindow->HandleAllocated())
            SetWindowPos(LayerWindow->Handle(), 0, 0, 0, 0, 0,
                         SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        TbsLayerWindow* w = LayerWindow;
        // The field is cleared before the window is freed, so code that runs during its
        // destruction finds no window in the manager.
        LayerWindow = nullptr;
        w->Free();
    }
}

// Applies the current TopMostMode to a window already shown, at its present place and without
// activating it.
void TbsLayerManager::Update()
{
    if (!IsVisible || !LayerWindow)
        return;
    SetWindowPos(LayerWindow->Handle(), TopMostMode ? HWND_TOPMOST : HWND_NOTOPMOST, LayerWindow->Left(),
                 LayerWindow->Top(), 0, 0, SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOSIZE);
}

void TbsLayerManager::StartTimer()
{
    BeginAlphaBlendValue = 0;
    Timer->SetEnabled(true);
}

void TbsLayerManager::StopTimer() { Timer->SetEnabled(false); }

void TbsLayerManager::FadeTimerTick(TObject*)
{
    if (!Bmp || !LayerWindow)
        return;
    BeginAlphaBlendValue = std::min(BeginAlphaBlendValue + StepAlphaBlendValue, EndAlphaBlendValue);
    // The target is a plain int, so the value is clamped before the cast: 300 would otherwise wrap
    // round to 44.
    UpdateLayeredBitmap(Bmp, uint8_t(std::clamp(BeginAlphaBlendValue, 0, 255)), LayerWindow);
    if (BeginAlphaBlendValue >= EndAlphaBlendValue)
        StopTimer();
}

// ---------------------------------------------------------------------------------------------------------
// Alpha bitmaps

void MakeAlphaBitmap(TBitmap* Image, TBitmap* Mask, TbsBitmap* Dest)
{
    if (!Dest || !Image)
        return;
    Dest->Assign(Image);
    TbsBitmap mask;
    if (Mask)
        mask.Assign(Mask);
    // The alpha values come after the assignment of the image, which replaces the content of Dest.
    SetAlphaFromGray(Dest, &mask);
    Dest->CheckRGBA();
}

void PngToAlphaBitmap(TbsBitmap* Dest, TPngImage* Png)
{
    if (!Dest || !Png || Png->Empty())
        return;
    Dest->SetSize(Png->Width(), Png->Height());
    if (Dest->Empty())
        return;
    for (int y = 0; y < Dest->Height(); ++y) {
        const uint8_t* rgb = Png->Scanline(y);
        const uint8_t* alpha = Png->AlphaScanline(y);   // null without an alpha channel: opaque
        TbsColor* row = Dest->GetRowPtr(y);
        // Alpha goes to the top byte, and the three bytes of a source pixel fill the rest from the
        // lowest upwards: the bytes 10, 20, 30 with alpha 128 give 0x801E140A.
        for (int x = 0; x < Dest->Width(); ++x)
            row[x] = (TbsColor(alpha ? alpha[x] : 255) << 24) | (TbsColor(rgb[3 * x + 2]) << 16) |
                     (TbsColor(rgb[3 * x + 1]) << 8) | TbsColor(rgb[3 * x]);
    }
    Dest->CheckingAlphaBlend();
}

// Hands the bitmap to the platform as the window's whole content, together with its position and
// size. Each pixel's own alpha is scaled by Opacity, so a fade needs only a new Opacity and no
// change to the bitmap. The control's window must already carry the layered style.
void UpdateLayeredBitmap(TbsBitmap* Bitmap, uint8_t Opacity, TWinControl* Control)
{
    if (!Control || !Bitmap || !bsBindings.UpdateLayeredWindow)
        return;
    const TPoint pos{Control->Left(), Control->Top()}, src{0, 0};
    const TSize size{Bitmap->Width(), Bitmap->Height()};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, Opacity, AC_SRC_ALPHA};
    bsBindings.UpdateLayeredWindow(Control->Handle(), 0, &pos, &size, Bitmap->DC(), &src, 0, &blend, ULW_ALPHA);
}

void SetWindowAlphaBlend(HWND Wnd, uint8_t Opacity)
{
    if (bsBindings.SetLayeredWindowAttributes)
        bsBindings.SetLayeredWindowAttributes(Wnd, 0, Opacity, LWA_ALPHA);
}
