/*
 * Builds and tears down the surroundings the player draws into: the platform layer, the
 * application and, where wanted, a borderless form filled by one panel. The platform must be up
 * before the application, and the application before the form; the destructor undoes this in
 * reverse. With no panel, the window handle is 0, and resizing or saving a picture does nothing.
 * Pictures are read back from the X server or from the form's own memory surface, depending on how
 * the host was created.
 */
#include "PlayDemoHost.h"

#include "Controls.h"
#include "Forms.h"
#include "Graphics.h"
#include "Headless.h"
#include "OpaquePanel.h"
#include "PngImage.h"
#include "Window.h"
#include "X11Driver.h"
#include "X11Platform.h"

#include <vector>

namespace {

// A control that paints one colour: what shows whenever the player does not draw over it.
class THostPanel : public TOpaquePanel {
    DECLARE_CLASS(THostPanel, TOpaquePanel)
public:
    using TOpaquePanel::TOpaquePanel;

protected:
    void Dispatch(TMessage& AMsg) override
    {
        // A result of 1 reports the background as already erased, so no separate fill runs before
        // the paint.
        if (AMsg.Msg == WM_ERASEBKGND) {
            AMsg.Result = 1;
            return;
        }
        TOpaquePanel::Dispatch(AMsg);
    }
};

}  // namespace

TPlayDemoHost::~TPlayDemoHost()
{
    // The form is the panel's owner and frees it, so FControl is only cleared. FForm is null for a
    // headless host without a control.
    if (FForm)
        FForm->Free();
    FForm = nullptr;
    FControl = nullptr;
    DoneApplication();
    TPlatform::Shutdown();
}

std::unique_ptr<TPlayDemoHost> TPlayDemoHost::CreateHeadless(bool AWithControl, int AWidth, int AHeight)
{
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<TPlayDemoHost> host(new TPlayDemoHost());
    // Real time: the playback runs at its own pace.
    TPlatform::InitHeadless(false);
    InitApplication();
    if (AWithControl)
        host->MakeForm(AWidth, AHeight);
    return host;
}

std::unique_ptr<TPlayDemoHost> TPlayDemoHost::CreateX11(int AWidth, int AHeight, std::string& AError)
{
    // Leaving before the host exists matters: its destructor would otherwise close an application
    // that was never started.
    if (!InitX11Platform(&AError))
        return nullptr;
    // SIGINT and SIGTERM stay the program's (SDL would turn them into its own quit event).
    InstallTerminationSignals();
    std::unique_ptr<TPlayDemoHost> host(new TPlayDemoHost());
    host->FX11 = true;
    InitApplication();
    host->MakeForm(AWidth, AHeight);
    return host;
}

void TPlayDemoHost::MakeForm(int AWidth, int AHeight)
{
    FForm = new TForm(nullptr);
    FForm->SetCaption("playdemo");
    FForm->SetBorderStyle(bsNone);
    FForm->SetBounds(100, 80, AWidth, AHeight);
    FControl = new THostPanel(FForm);
    FControl->SetParent(FForm);
    FControl->SetBounds(0, 0, AWidth, AHeight);
    FControl->SetColor(clTeal);
    FForm->Show();
    // The window handle is forced into being and waiting messages are handled, so that callers get
    // a finished window from Control().
    FControl->HandleNeeded();
    ProcessPendingMessages();
}

HWND TPlayDemoHost::Control() const
{
    return FControl ? FControl->Handle() : 0;
}

void TPlayDemoHost::ControlSize(int& AWidth, int& AHeight) const
{
    // Without a control both arguments keep the values the caller gave them.
    if (!FControl)
        return;
    AWidth = FControl->ClientWidth();
    AHeight = FControl->ClientHeight();
}

void TPlayDemoHost::Resize(int AWidth, int AHeight)
{
    if (!FControl)
        return;
    // Form and panel are sized separately, and the messages this causes are handled before
    // returning.
    FForm->SetBounds(FForm->Left(), FForm->Top(), AWidth, AHeight);
    FControl->SetBounds(0, 0, AWidth, AHeight);
    ProcessPendingMessages();
}

bool TPlayDemoHost::SaveHostPng(const std::string& AFile) const
{
    if (!FControl)
        return false;
    TBitmap bitmap;
    if (FX11) {
        // What the X server shows over the control, read by a connection of its own.
        ProcessPendingMessages();
        TRect r;
        GetWindowRect(FControl->Handle(), &r);
        TX11Driver driver;
        if (!driver.Open())
            return false;
        const std::vector<uint32_t> pixels = driver.Pixels(0, r.Left, r.Top, r.Width(), r.Height());
        // The loop below indexes by width and height, so a read that delivered any other number of
        // pixels is refused first.
        if (pixels.size() != static_cast<size_t>(r.Width()) * r.Height())
            return false;
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetSize(r.Width(), r.Height());
        for (int y = 0; y < r.Height(); ++y) {
            uint8_t* row = bitmap.ScanLine(y);
            for (int x = 0; x < r.Width(); ++x) {
                const uint32_t c = pixels[static_cast<size_t>(y) * r.Width() + x];
                // Rows of a 24-bit bitmap hold blue, green, red: 0xFF8000 is stored as 00 80 FF.
                row[3 * x] = static_cast<uint8_t>(c);
                row[3 * x + 1] = static_cast<uint8_t>(c >> 8);
                row[3 * x + 2] = static_cast<uint8_t>(c >> 16);
            }
        }
    } else {
        // Headless: the form's own pixels (the player draws into SDL's window).
        TSurfacePtr surface = CaptureWindowSurface(FForm->Handle());
        if (!surface)
            return false;
        bitmap.SetSurface(surface);
    }
    TPngImage png;
    png.Assign(&bitmap);
    png.SaveToFile(AFile);
    return true;
}
