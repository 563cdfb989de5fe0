// The demo form of the form tools.
#include "DemoForm.h"

#include <cstdio>

#include "TextEngine.h"

// Read at every paint, so it can be switched on or off between two paints.
bool DemoTracePaint = false;

namespace {

// Each paint method calls this before it draws, which puts the printed names in the order the
// painting starts.
void Painted(const std::string& name)
{
    if (DemoTracePaint)
        std::printf("paint %s\n", name.c_str());
}

// Draws with the font, text colour and background mode already set on dc. The rectangle is a copy,
// so the caller's stays as it was.
void DrawCaption(HDC dc, const std::string& text, TRect r, UINT flags)
{
    DrawText(dc, text.c_str(), int(text.size()), &r, flags);
}

}   // namespace

TDemoPanel::TDemoPanel(TComponent* AOwner) : TCustomControl(AOwner)
{
    FControlStyle |= csAcceptsControls | csOpaque;
    FParentColor = false;
}

void TDemoPanel::Paint()
{
    Painted(Name());
    TRect r = ClientRect();
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(r);
    // The edge works on a copy, and the caption below is still centred in the full client
    // rectangle.
    TRect e = r;
    DrawEdge(Canvas()->Handle(), &e, BDR_RAISEDOUTER, BF_RECT);
    SetBkMode(Canvas()->Handle(), TRANSPARENT);
    SelectObject(Canvas()->Handle(), Font()->Handle());
    SetTextColor(Canvas()->Handle(), ColorToRGB(clBtnText));
    DrawCaption(Canvas()->Handle(), Caption(), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void TDemoPanel::Dispatch(TMessage& m)
{
    // Answering 1 says the background is done. Paint fills the whole client area anyway, so a
    // separate erase would only add flicker.
    if (m.Msg == WM_ERASEBKGND) {
        m.Result = 1;
        return;
    }
    TCustomControl::Dispatch(m);
}

TDemoShape::TDemoShape(TComponent* AOwner) : TGraphicControl(AOwner) { FParentColor = false; }

void TDemoShape::Paint()
{
    Painted(Name());
    TRect r = ClientRect();
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(r);
    // FrameRect draws with the brush, so the brush changes colour only after the fill.
    Canvas()->Brush()->SetColor(clWindowFrame);
    Canvas()->FrameRect(r);
    SetBkMode(Canvas()->Handle(), TRANSPARENT);
    SelectObject(Canvas()->Handle(), Font()->Handle());
    SetTextColor(Canvas()->Handle(), ColorToRGB(clWindowText));
    TRect t = r;
    // Keeps the text off the frame: a 70 x 32 shape leaves 62 x 28 for it.
    InflateRect(t, -4, -2);
    DrawCaption(Canvas()->Handle(), Caption(), t, DT_LEFT | DT_TOP | DT_SINGLELINE);
}

TDemoForm::TDemoForm(TComponent* AOwner) : TForm(AOwner)
{
    TLoadingScope scope(this);
    SetName("DemoForm");
    SetBounds(40, 30, 320, 220);
    SetCaption("Form demo");
    SetBorderStyle(bsSizeable);
    Top = new TDemoPanel(this);
    Top->SetName("TopPanel");
    Top->SetParent(this);
    // With alTop only the height of 48 counts; the width follows the form.
    Top->SetBounds(0, 0, 100, 48);
    Top->SetAlign(alTop);
    Top->SetColor(clSkyBlue);
    Top->SetCaption("Windowed panel");
    Badge = new TDemoShape(this);
    Badge->SetName("Badge");
    Badge->SetParent(Top);
    Badge->SetBounds(8, 8, 70, 32);
    Badge->SetColor(clCream);
    Badge->SetCaption("Shape");
    Client = new TDemoPanel(this);
    Client->SetName("ClientArea");
    Client->SetParent(this);
    Client->SetAlign(alClient);
    Client->SetColor(clBtnFace);
    Under = new TDemoShape(this);
    Under->SetName("Under");
    Under->SetParent(Client);
    Under->SetBounds(16, 16, 180, 70);
    Under->SetColor(clMoneyGreen);
    Under->SetCaption("Windowless below");
    Over = new TDemoPanel(this);
    Over->SetName("Over");
    Over->SetParent(Client);
    // Covers 120 to 280 across and 40 to 100 down, so it overlaps Under (16 to 196, 16 to 86) in a
    // 76 x 46 area where the stacking shows.
    Over->SetBounds(120, 40, 160, 60);
    Over->SetColor(clYellow);
    Over->SetCaption("Windowed above");
    Ok = new TButton(this);
    Ok->SetName("OkButton");
    Ok->SetParent(Client);
    Ok->SetBounds(210, 115, 75, 25);
    Ok->SetCaption("&OK");
    Ok->SetDefault(true);
    scope.Ref(this, [this](TComponent* c) { SetActiveControl(dynamic_cast<TWinControl*>(c)); }, "OkButton");
    scope.End();
}

void TDemoForm::PaintWindow(HDC dc)
{
    Painted(Name());
    TForm::PaintWindow(dc);
}
