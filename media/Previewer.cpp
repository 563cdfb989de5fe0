#include "Previewer.h"

#include "FFUtils.h"
#include "Forms.h"
#include "MessageLoop.h"
#include "MyUtils.h"
#include "Threads.h"
#include "Window.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {

// The places the open preview windows take in their cascade (main thread only): the index of a place is
// its step from the first.
std::vector<bool> CascadePlaces;

int TakeCascadePlace()
{
    size_t i = 0;
    while (i < CascadePlaces.size() && CascadePlaces[i])
        ++i;
    if (i == CascadePlaces.size())
        CascadePlaces.push_back(true);
    CascadePlaces[i] = true;
    return int(i);
}

void FreeCascadePlace(int Place)
{
    if (Place >= 0 && size_t(Place) < CascadePlaces.size())
        CascadePlaces[size_t(Place)] = false;
}

// The work area of the monitor the program's main window is on (the primary one before it has a window).
TRect PreviewWorkArea()
{
    TCustomForm* main = Application ? Application->MainForm() : nullptr;
    const HMONITOR monitor = main && main->HandleAllocated()
                                 ? MonitorFromWindow(main->Handle(), MONITOR_DEFAULTTONEAREST)
                                 : MonitorFromPoint(TPoint{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    if (GetMonitorInfo(monitor, &info) && !info.rcWork.IsEmpty())
        return info.rcWork;
    TRect area;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

// A preview form never takes the activation: the keyboard stays where the user works (the main window's
// stop and pause buttons among it), however many previews open.
class TPreviewForm : public TForm {
    DECLARE_CLASS(TPreviewForm, TForm)
public:
    using TForm::TForm;

protected:
    void CreateParams(TCreateParams& Params) override
    {
        TForm::CreateParams(Params);
        Params.ExStyle |= WS_EX_NOACTIVATE;
    }
};

// The largest size of the shape AWidth x AHeight within AMaxWidth x AMaxHeight: one side takes the whole of
// its room, the other is brought to the shape to the nearest pixel (one at least). Of the two ways that
// fit, the larger; so a room of the shape itself is taken whole.
TSize FitShape(int AWidth, int AHeight, int AMaxWidth, int AMaxHeight)
{
    // Side of Whole, brought to Max.
    const auto other = [](int Side, int Max, int Whole) {
        return std::max(1, int((int64_t(Side) * Max * 2 + Whole) / (int64_t(Whole) * 2)));
    };
    const TSize byWidth{AMaxWidth, other(AHeight, AMaxWidth, AWidth)};
    const TSize byHeight{other(AWidth, AMaxHeight, AHeight), AMaxHeight};
    const bool widthFits = byWidth.cy <= AMaxHeight, heightFits = byHeight.cx <= AMaxWidth;
    if (widthFits && (!heightFits || int64_t(byWidth.cx) * byWidth.cy >= int64_t(byHeight.cx) * byHeight.cy))
        return byWidth;
    return heightFits ? byHeight : TSize{std::min(byHeight.cx, AMaxWidth), AMaxHeight};
}

} // namespace

TSize PreviewClientSize(int APictureWidth, int APictureHeight, int AMaxWidth, int AMaxHeight)
{
    if (APictureWidth <= AMaxWidth && APictureHeight <= AMaxHeight)
        return TSize{APictureWidth, APictureHeight};
    return FitShape(APictureWidth, APictureHeight, AMaxWidth, AMaxHeight);
}

TRect PreviewPictureRect(int AShownWidth, int AShownHeight, int AClientWidth, int AClientHeight)
{
    if (AShownWidth <= 0 || AShownHeight <= 0 || AClientWidth <= 0 || AClientHeight <= 0)
        return TRect(0, 0, std::max(AClientWidth, 0), std::max(AClientHeight, 0));
    const TSize size = FitShape(AShownWidth, AShownHeight, AClientWidth, AClientHeight);
    const int left = (AClientWidth - size.cx) / 2, top = (AClientHeight - size.cy) / 2;
    return TRect(left, top, left + size.cx, top + size.cy);
}

TPoint PreviewPlace(const TRect& AWorkArea, int AWidth, int AHeight, int AStep, int APlace)
{
    // The first place is the middle of the work area; each further one a step down and right while the
    // window stays inside the work area, then the steps begin again at its top left corner.
    const TPoint centre{AWorkArea.Left + (AWorkArea.Width() - AWidth) / 2,
                        AWorkArea.Top + (AWorkArea.Height() - AHeight) / 2};
    // The places from a corner: one, and one more for each step the room right and below takes.
    const auto places = [AStep](int RoomRight, int RoomBelow) {
        return AStep > 0 ? 1 + std::max(0, std::min(RoomRight, RoomBelow)) / AStep : 1;
    };
    const int fromCentre = places(AWorkArea.Right - AWidth - centre.X, AWorkArea.Bottom - AHeight - centre.Y);
    const int fromCorner = places(AWorkArea.Width() - AWidth, AWorkArea.Height() - AHeight);
    const int place = APlace % (fromCentre + fromCorner);
    if (place < fromCentre)
        return TPoint{centre.X + place * AStep, centre.Y + place * AStep};
    const int corner = place - fromCentre;
    return TPoint{AWorkArea.Left + corner * AStep, AWorkArea.Top + corner * AStep};
}

// The main thread's side of a previewer: the form, its own copy of the picture shown last (at the window's
// size) and the link in the application's message chain. It outlives the previewer until the main thread
// has freed the window.
struct TPreviewWindow : TObject {
    TForm* Form = nullptr;
    HWND Handle = 0;
    TFilterToken Filter = 0;
    int Place = -1;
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

    // Takes a copy of ABitmap, shown at AShown's shape, scaled into the window's client area and centred
    // there (black round it where the client has another shape), and shows it.
    void Show(TBitmap* ABitmap, TSize AShown)
    {
        if (!Picture)
            Picture = std::make_unique<TBitmap>();
        Picture->SetPixelFormat(ABitmap->PixelFormat());
        const int width = Form->ClientWidth(), height = Form->ClientHeight();
        Picture->SetSize(width, height);
        const TRect at = PreviewPictureRect(AShown.cx, AShown.cy, width, height);
        if (at.Width() != width || at.Height() != height) {
            Picture->Canvas()->Brush()->SetStyle(bsSolid);
            Picture->Canvas()->Brush()->SetColor(clBlack);
            Picture->Canvas()->FillRect(TRect(0, 0, width, height));
        }
        if (at.Width() == ABitmap->Width() && at.Height() == ABitmap->Height()) {
            Picture->Canvas()->Draw(at.Left, at.Top, ABitmap);
        } else {
            SetStretchBltMode(Picture->Canvas()->Handle(), HALFTONE);
            Picture->Canvas()->StretchDraw(at, ABitmap);
        }
        Paint(nullptr);
    }

    void Create(int AWidth, int AHeight)
    {
        Form = new TPreviewForm(nullptr);
        Form->SetFormStyle(fsStayOnTop);
        Form->SetBorderStyle(bsToolWindow);
        Form->SetBorderIcons(biSystemMenu);
        Form->SetPosition(poDesigned);
        // The frame's size counts once the window has its tool-window frame and is larger than it.
        Form->HandleNeeded();
        Form->SetBounds(0, 0, AWidth, AHeight);
        Form->SetClientWidth(AWidth);
        Form->SetClientHeight(AHeight);
        const int frameWidth = Form->Width() - Form->ClientWidth(), frameHeight = Form->Height() - Form->ClientHeight();
        // The window takes at most half the work area each way, the picture scaled down to it with its shape
        // kept; the rest of the work area is room for the cascade of the other previews, each a caption
        // lower, so that every window's caption and close box stay in view.
        const TRect work = PreviewWorkArea();
        const TSize client = PreviewClientSize(AWidth, AHeight, std::max(1, work.Width() / 2 - frameWidth),
                                               std::max(1, work.Height() / 2 - frameHeight));
        Form->SetClientWidth(client.cx);
        Form->SetClientHeight(client.cy);
        Place = TakeCascadePlace();
        const TPoint at = PreviewPlace(work, Form->Width(), Form->Height(), std::max(1, frameHeight), Place);
        Form->SetBounds(at.X, at.Y, Form->Width(), Form->Height());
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
        FreeCascadePlace(Place);
        Place = -1;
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

bool TPreviewer::PaintFrame(TBitmap* ABitmap, uint32_t AFrameNumber, int64_t APTS, AVRational ASampleAspect)
{
    if (!FWindow->Closed) {
        FBitmap = ABitmap;
        FSampleAspect = ASampleAspect;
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
    // The stored pixels with their sample aspect applied, as a player shows them.
    const TSize shown = PictureDisplaySize(FSampleAspect, FBitmap->Width(), FBitmap->Height());
    if (!window.Form)
        window.Create(shown.cx, shown.cy);
    window.Form->SetCaption(DurationToText(FPTS));
    window.Show(FBitmap, shown);
}
