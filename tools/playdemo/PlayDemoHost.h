// Where playdemo's picture goes: headless (SDL's own window, or a control of a form kept in memory when a
// host size is given), or a plain one-colour control of a form on the X display.
#pragma once

#include "GdiTypes.h"

#include <memory>
#include <string>

class TForm;
class TWinControl;

class TPlayDemoHost {
public:
    ~TPlayDemoHost();

    static std::unique_ptr<TPlayDemoHost> CreateHeadless(bool AWithControl, int AWidth, int AHeight);
    // Null with the reason when the display cannot be used.
    static std::unique_ptr<TPlayDemoHost> CreateX11(int AWidth, int AHeight, std::string& AError);

    // The host control's window (0: none, the picture goes into SDL's own window).
    HWND Control() const;
    void ControlSize(int& AWidth, int& AHeight) const;
    void Resize(int AWidth, int AHeight);
    // The host's screen area as a PNG file.
    bool SaveHostPng(const std::string& AFile) const;

private:
    TPlayDemoHost() = default;
    void MakeForm(int AWidth, int AHeight);

    bool FX11 = false;
    TForm* FForm = nullptr;
    TWinControl* FControl = nullptr;
};
