// The headless backend: top-levels exist only as back buffers, input is scripted, time is the virtual
// clock. Tests and the renderer tools use it; the same script always gives the same messages and pixels.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Backend.h"

class THeadlessBackend : public IDisplayBackend {
public:
    THeadlessBackend();
    const char* Name() const override { return "headless"; }

    // ---- configuration ----
    // Replaces the monitors (default: one 1024x768 monitor, work area 0,0,1024,740) and sends
    // WM_DISPLAYCHANGE to every top-level when they changed.
    void SetMonitors(const std::vector<TMonitorDesc>& monitors);
    // True makes the loop wait in poll() on the real clock (the tracer's --real-clock mode).
    void SetMayBlock(bool value) { FMayBlock = value; }

    // ---- scripted input (queued raw events, consumed by the next pumping, nested loops included) ----
    void MouseMove(TPoint pt);
    void MouseDown(int button, TPoint pt);
    void MouseUp(int button, TPoint pt);
    void Click(TPoint pt, int button = mbiLeft);
    void DoubleClick(TPoint pt, int button = mbiLeft);
    // A press at `from`, one move to `to` and the release there.
    void Drag(TPoint from, TPoint to, int button = mbiLeft);
    void Wheel(int delta, TPoint pt);
    void KeyDown(WORD vk, const std::string& text = std::string());
    void KeyUp(WORD vk);
    // A press and release of vk with the modifiers held around it; the text is what the key types.
    void Key(WORD vk, bool shift = false, bool ctrl = false, bool alt = false);
    // Input-method text: WM_CHAR messages alone.
    void TypeText(const std::string& utf8);
    void TapAlt();
    void FocusOut();
    void FocusIn(HWND h);

    // ---- state queries ----
    struct TNativeState {
        TNativeWindowInfo Info;
        bool Visible = false;
        bool Iconic = false;
        bool Shaped = false;
        int Presents = 0;
    };
    const TNativeState* Native(HWND h) const;
    // The icon last given to the window (null: none).
    const TIconData* NativeIcon(HWND h) const;
    int PointerGrab() const { return int(FGrab); }
    HWND PointerGrabWindow() const { return FGrab; }
    int CursorShapeId() const { return FCursorShape; }
    int Beeps() const { return FBeeps; }
    HWND FocusRequest() const { return FFocusRequest; }

    // ---- IDisplayBackend ----
    void CreateNative(HWND h, const TNativeWindowInfo& info) override;
    void DestroyNative(HWND h) override;
    void SetNativeBounds(HWND h, const TRect& bounds) override;
    void SetNativeTitle(HWND h, const std::string& title) override;
    void ShowNative(HWND h, bool visible, bool activate) override;
    void IconifyNative(HWND h, bool iconic) override;
    void RaiseNative(HWND) override {}
    void SetNativeTopmost(HWND h, bool topmost) override;
    void SetNativeShape(HWND h, const TRegion* shape) override;
    void SetNativeIcon(HWND h, const TIconData* icon) override;
    void Present(HWND h, const TSurface& surface, const TRegion& dirty) override;
    void RequestFocus(HWND h) override { FFocusRequest = h; }
    void GrabPointer(HWND h) override { FGrab = h; }
    void SetCursorShape(int idc) override { FCursorShape = idc; }
    TPoint PointerPos() override { return FPointer; }
    void SetPointerPos(TPoint p) override { FPointer = p; }
    std::vector<TMonitorDesc> Monitors() override { return FMonitors; }
    bool LayeredWindowsAvailable() override { return false; }
    void SetClipboardText(const std::string& text) override
    {
        FClipboard = text;
        FClipboardFiles.clear();
        FClipboardData.clear();
    }
    std::string ClipboardText() override { return FClipboard; }
    void SetClipboardFiles(const std::vector<std::string>& paths, bool cut) override;
    bool ClipboardFiles(std::vector<std::string>& paths, bool& cut) override;
    void SetClipboardData(const std::vector<TClipboardForm>& forms) override;
    bool ClipboardData(const std::string& type, std::string& data) override;
    void SetPrimarySelectionText(const std::string& text) override { FPrimary = text; }
    std::string PrimarySelectionText() override { return FPrimary; }
    void Beep() override { ++FBeeps; }
    uintptr_t CreateNativeChildHost(HWND, const TRect&) override { return 0; }
    void SetNativeChildHostBounds(uintptr_t, const TRect&, bool) override {}
    void DestroyNativeChildHost(uintptr_t) override {}
    std::vector<int> Fds() override { return {}; }
    bool MayBlock() override { return FMayBlock; }
    bool Flush() override { return false; }
    void ReadEvents(std::vector<TRawEvent>&) override {}

private:
    void Push(TRawEvent ev);
    std::vector<TMonitorDesc> FMonitors;
    std::map<HWND, TNativeState> FNative;
    HWND FGrab = 0;
    HWND FFocusRequest = 0;
    int FCursorShape = 0;
    int FBeeps = 0;
    TPoint FPointer;
    std::string FClipboard;
    std::vector<std::string> FClipboardFiles;
    bool FClipboardCut = false;
    std::vector<TClipboardForm> FClipboardData;
    std::string FPrimary;
    std::map<HWND, std::shared_ptr<const TIconData>> FIcons;
    bool FMayBlock = false;
};

// The installed headless backend, or null when another backend runs.
THeadlessBackend* Headless();

// The top-level's back buffer with the frame after painting what is pending: a 32-bit copy whose alpha
// is 255 inside the window region and 0 outside (null for an invalid handle or an empty window).
TSurfacePtr CaptureWindowSurface(HWND h);
// The same, saved as a PNG file; false on failure.
bool RenderWindowPng(HWND h, const std::string& path);
