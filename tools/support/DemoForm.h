// The demo form both form tools show (headless in formdemo, on a real display in x11demo): a windowed
// panel with a windowless shape on it, a client panel with a windowless shape below a windowed panel, and a
// default button. Same script, same pixels.
#pragma once

#include <string>

#include "Forms.h"
#include "StdCtrls.h"

// Prints "paint <name>" for every control as it paints (the paint order).
extern bool DemoTracePaint;

// A windowed panel: a fill, a frame and a caption.
class TDemoPanel : public TCustomControl {
    DECLARE_CLASS(TDemoPanel, TCustomControl)
public:
    explicit TDemoPanel(TComponent* AOwner);

protected:
    void Paint() override;
    void Dispatch(TMessage& m) override;
};

// A windowless shape: a filled rectangle with a frame and a text line.
class TDemoShape : public TGraphicControl {
    DECLARE_CLASS(TDemoShape, TGraphicControl)
public:
    explicit TDemoShape(TComponent* AOwner);

protected:
    void Paint() override;
};

class TDemoForm : public TForm {
    DECLARE_CLASS(TDemoForm, TForm)
public:
    explicit TDemoForm(TComponent* AOwner);
    TDemoPanel* Top;
    TDemoShape* Badge;
    TDemoPanel* Client;
    TDemoShape* Under;
    TDemoPanel* Over;
    TButton* Ok;

protected:
    void PaintWindow(HDC dc) override;
};
