#include "PlayDemoHost.h"

#include "Controls.h"
#include "Forms.h"
#include "Graphics.h"
#include "Headless.h"
#include "PngImage.h"
#include "Window.h"

namespace {

// A control that paints one colour: what shows whenever the player does not draw over it.
class THostPanel : public TCustomControl {
    DECLARE_CLASS(THostPanel, TCustomControl)
public:
    explicit THostPanel(TComponent* AOwner) : TCustomControl(AOwner)
    {
        FControlStyle |= csOpaque;
        FParentColor = false;
    }

protected:
    void Paint() override
    {
        Canvas()->Brush()->SetColor(Color());
        Canvas()->FillRect(ClientRect());
    }
    void Dispatch(TMessage& AMsg) override
    {
        if (AMsg.Msg == WM_ERASEBKGND) {
            AMsg.Result = 1;
            return;
        }
        TCustomControl::Dispatch(AMsg);
    }
};

}  // namespace

TPlayDemoHost::~TPlayDemoHost()
{
    if (FForm)
        FForm->Free();
    FForm = nullptr;
    FControl = nullptr;
    DoneApplication();
    TPlatform::Shutdown();
}

std::unique_ptr<TPlayDemoHost> TPlayDemoHost::CreateHeadless(bool AWithControl, int AWidth, int AHeight)
{
    std::unique_ptr<TPlayDemoHost> host(new TPlayDemoHost());
    // Real time: the playback runs at its own pace.
    TPlatform::InitHeadless(false);
    InitApplication();
    if (AWithControl)
        host->MakeForm(AWidth, AHeight);
    return host;
}

std::unique_ptr<TPlayDemoHost> TPlayDemoHost::CreateX11(int, int, std::string& AError)
{
    AError = "the X11 backend is not available in this build";
    return nullptr;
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
    FControl->HandleNeeded();
    ProcessPendingMessages();
}

HWND TPlayDemoHost::Control() const
{
    return FControl ? FControl->Handle() : 0;
}

void TPlayDemoHost::ControlSize(int& AWidth, int& AHeight) const
{
    if (!FControl)
        return;
    AWidth = FControl->ClientWidth();
    AHeight = FControl->ClientHeight();
}

void TPlayDemoHost::Resize(int AWidth, int AHeight)
{
    if (!FControl)
        return;
    FForm->SetBounds(FForm->Left(), FForm->Top(), AWidth, AHeight);
    FControl->SetBounds(0, 0, AWidth, AHeight);
    ProcessPendingMessages();
}

bool TPlayDemoHost::SaveHostPng(const std::string& AFile) const
{
    if (!FControl)
        return false;
    // Headless: the form's own pixels of the control's area (the player draws into SDL's window).
    TSurfacePtr surface = CaptureWindowSurface(FForm->Handle());
    if (!surface)
        return false;
    TBitmap bitmap;
    bitmap.SetSurface(surface);
    TPngImage png;
    png.Assign(&bitmap);
    png.SaveToFile(AFile);
    return true;
}
