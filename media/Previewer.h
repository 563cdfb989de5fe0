// The preview window of a conversion: a small stay-on-top tool window, centred on the screen and the size
// of the first picture, that shows the pictures a worker hands it, with the picture's time as caption. The
// window keeps a copy of the picture shown last and draws it whenever it is painted (shown, uncovered,
// moved). It lives on the main thread; the worker that owns the previewer paints through it (and waits for
// the paint) and frees it without waiting. Dragging the picture moves the window.
#pragma once

#include <cstdint>
#include <memory>

#include "GdiTypes.h"

class TBitmap;
struct TPreviewWindow;

class TPreviewer {
public:
    TPreviewer();
    // Removes the window's link from the application's message chain and frees the window on the main
    // thread; from another thread this is posted there and does not wait.
    ~TPreviewer();
    TPreviewer(const TPreviewer&) = delete;
    TPreviewer& operator=(const TPreviewer&) = delete;

    // Shows ABitmap (read while the caller waits) with the caption of APTS, creating the window with the
    // first picture. False once the user has closed the window; it is then never shown again.
    bool PaintFrame(TBitmap* ABitmap, uint32_t AFrameNumber, int64_t APTS);
    bool Closed() const;
    // The window (0 before the first picture).
    HWND Handle() const;

private:
    void ShowFrame();

    std::shared_ptr<TPreviewWindow> FWindow;
    TBitmap* FBitmap = nullptr;   // not owned
    uint32_t FFrameNumber = 0;
    int64_t FPTS = 0;
};
