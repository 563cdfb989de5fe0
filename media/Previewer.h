// The preview window of a conversion: a small stay-on-top tool window that shows the pictures a worker hands it, with
// the picture's time as caption. A picture shows as a player shows it: its stored pixels with their sample aspect
// applied, at their own height (PictureDisplaySize). It never takes the activation, so the keyboard stays with the
// window the user works in. It fits the work area: at most half of it each way, the picture scaled down with its shape
// kept. The first opens in the middle of the work area; one that opens while others are open takes the next free place
// of a cascade, a frame's height lower and to the right, so every close box shows. The window keeps a copy of the
// picture shown last and draws it whenever it is painted (shown, uncovered, moved). It lives on the main thread; the
// worker that owns the previewer paints through it (and waits for the paint) and frees it without waiting. Dragging the
// picture moves the window.
#pragma once

#include <cstdint>
#include <memory>

#include "FFmpegHeaders.h"
#include "GdiTypes.h"

class TBitmap;
struct TPreviewWindow;

// The client size that shows a picture within AMaxWidth x AMaxHeight: the picture's own size when it fits,
// else scaled down by the larger of the two reductions, its shape kept to the nearest pixel.
TSize PreviewClientSize(int APictureWidth, int APictureHeight, int AMaxWidth, int AMaxHeight);
// Where a picture of the shape AShownWidth x AShownHeight shows in a client of AClientWidth x AClientHeight:
// the largest rectangle of its shape (to the nearest pixel) centred in it, the whole client when the
// client has that shape.
TRect PreviewPictureRect(int AShownWidth, int AShownHeight, int AClientWidth, int AClientHeight);
// The top left corner of a preview window of AWidth x AHeight at cascade place APlace (0 for the first
// window open) in AWorkArea, AStep pixels down and right from the place before.
TPoint PreviewPlace(const TRect& AWorkArea, int AWidth, int AHeight, int AStep, int APlace);

class TPreviewer {
public:
    TPreviewer();
    // Removes the window's link from the application's message chain and frees the window on the main
    // thread; from another thread this is posted there and does not wait.
    ~TPreviewer();
    TPreviewer(const TPreviewer&) = delete;
    TPreviewer& operator=(const TPreviewer&) = delete;

    // Shows ABitmap (read while the caller waits), its pixels of the sample aspect ASampleAspect (0/1:
    // square), with the caption of APTS, creating the window with the first picture. False once the user
    // has closed the window; it is then never shown again.
    bool PaintFrame(TBitmap* ABitmap, uint32_t AFrameNumber, int64_t APTS, AVRational ASampleAspect = {0, 1});
    bool Closed() const;
    // The window (0 before the first picture).
    HWND Handle() const;

private:
    void ShowFrame();

    std::shared_ptr<TPreviewWindow> FWindow;
    TBitmap* FBitmap = nullptr;   // not owned
    AVRational FSampleAspect{0, 1};
    uint32_t FFrameNumber = 0;
    int64_t FPTS = 0;
};
