#include "Previewer.h"

#include "FFUtils.h"
#include "Forms.h"
#include "MessageLoop.h"
#include "MyUtils.h"
#include "Threads.h"
#include "Window.h"

#include <atomic>
#include <memory>

// The main thread's side of a previewer: the form, its own copy of the picture shown last and the link in
// the application's message chain. It outlives the previewer until the main thread has freed the window.
struct TPreviewWindow : TObject {
    TForm* Form = nullptr;
    HWND Handle = 0;
    TFilterToken Filter = 0;
    std::atomic<bool> Closed{false};
    // The conversion's bitmap is only read while its worker waits: the window keeps a copy, which every
    // paint (uncovered, moved, shown) draws again.
    std::unique_ptr<TBitmap> Picture;

    void CloseQuery(TObject*, bool&) { Closed = true; }

    void Paint(TObject*)
    {
        if (Picture)
            Form->Canvas()->Draw(0, 0, Picture.get());
    }

    // Takes a copy of ABitmap and shows it.
    void Show(TBitmap* ABitmap)
    {
        if (!Picture)
            Picture = std::make_unique<TBitmap>();
        Picture->SetPixelFormat(ABitmap->PixelFormat());
        Picture->SetSize(ABitmap->Width(), ABitmap->Height());
        Picture->Canvas()->Draw(0, 0, ABitmap);
        Paint(nullptr);
    }

    void Create(int AWidth, int AHeight)
    {
        Form = new TForm(nullptr);
        Form->SetFormStyle(fsStayOnTop);
        Form->SetBorderStyle(bsToolWindow);
        Form->SetBorderIcons(biSystemMenu);
        Form->SetPosition(poScreenCenter);
        // The client size counts once the window has its tool-window frame and is larger than it.
        Form->HandleNeeded();
        Form->SetBounds(0, 0, AWidth, AHeight);
        Form->SetClientWidth(AWidth);
        Form->SetClientHeight(AHeight);
        Form->OnCloseQuery = TCloseQueryEvent(this, &TPreviewWindow::CloseQuery);
        Form->OnPaint = TNotifyEvent(this, &TPreviewWindow::Paint);
        Form->Show();
        Handle = Form->Handle();
        // A press on the picture is a press on the caption, so the picture drags the window.
        const HWND handle = Handle;
        Filter = AddMessageFilter([handle](TMsg& AMsg, bool& AHandled) {
            if (AMsg.hwnd == handle && AMsg.message == WM_LBUTTONDOWN) {
                const DWORD pos = GetMessagePos();
                SendMessage(handle, WM_NCLBUTTONDOWN, HTCAPTION, LPARAM(pos));
                AHandled = true;
            }
            return fcContinue;
        });
    }

    void Free()
    {
        RemoveMessageFilter(Filter);
        Filter = 0;
        if (Form)
            Form->Free();
        Form = nullptr;
        Handle = 0;
        Picture.reset();
    }
};

TPreviewer::TPreviewer() : FWindow(std::make_shared<TPreviewWindow>()) {}

TPreviewer::~TPreviewer()
{
    std::shared_ptr<TPreviewWindow> window = std::move(FWindow);
    if (Dispatcher().IsMainThread())
        window->Free();
    else
        TThread::Queue(nullptr, [window] { window->Free(); });
}

bool TPreviewer::Closed() const
{
    return FWindow->Closed;
}

HWND TPreviewer::Handle() const
{
    return FWindow->Handle;
}

bool TPreviewer::PaintFrame(TBitmap* ABitmap, uint32_t AFrameNumber, int64_t APTS)
{
    if (!FWindow->Closed) {
        FBitmap = ABitmap;
        FFrameNumber = AFrameNumber;
        FPTS = APTS;
        CallInMainThread([this] { ShowFrame(); });
    }
    return !FWindow->Closed;
}

void TPreviewer::ShowFrame()
{
    TPreviewWindow& window = *FWindow;
    if (window.Closed || !FBitmap)
        return;
    if (!window.Form)
        window.Create(FBitmap->Width(), FBitmap->Height());
    window.Form->SetCaption(DurationToText(FPTS));
    window.Show(FBitmap);
}
