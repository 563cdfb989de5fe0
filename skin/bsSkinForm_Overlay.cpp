// The inactive overlay panel and the component's calls that show and remove it.
#include "bsSkinForm_Overlay.h"

TbsClientInActivePanel::TbsClientInActivePanel(TComponent* AOwner) : TbsSkinPaintPanel(AOwner) { SetVisible(false); }

TbsClientInActivePanel::~TbsClientInActivePanel()
{
    delete Buffer;
    Buffer = nullptr;
}

void TbsClientInActivePanel::Paint()
{
    if (Buffer)
        Buffer->Draw(Canvas(), 0, 0);
}

void TbsClientInActivePanel::ShowPanel(TCustomForm* AForm, TbsClientInActiveEffect AEffect)
{
    if (!AForm || !AForm->Visible() || AForm->ClientWidth() <= 0 || AForm->ClientHeight() <= 0)
        return;
    const int w = AForm->ClientWidth(), h = AForm->ClientHeight();
    SetVisible(false);
    SetParent(AForm);
    SetBounds(0, 0, w, h);
    delete Buffer;
    Buffer = new TbsBitmap;
    Buffer->SetSize(w, h);
    // The client as it stands now, read through a window DC: a repaint the form still has pending is left
    // for its own WM_PAINT.
    const HWND wnd = AForm->Handle();
    if (const TWindowDC dc(wnd); dc)
        BitBlt(Buffer->DC(), 0, 0, w, h, dc, Left(), Top(), SRCCOPY);
    Buffer->SetAlphaBlend(false);
    if (AEffect == bsieBlur)
        StackBlurBitmap(Buffer, 3);
    else {
        TbsBitmap veil;
        veil.SetSize(w, h);
        SendMessage(wnd, WM_ERASEBKGND, WPARAM(veil.DC()), 0);
        veil.SetAlpha(170);
        veil.SetAlphaBlend(true);
        veil.Draw(Buffer, 0, 0);
    }
    SetVisible(true);
}

void TbsClientInActivePanel::HidePanel()
{
    SetVisible(false);
    delete Buffer;
    Buffer = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// The component's side

void TbsSkinForm::ShowClientInActiveEffect()
{
    HideClientInActiveEffect();
    FInActivePanel = new TbsClientInActivePanel(this);
    FClientInActiveDraw = true;
    FInActivePanel->ShowPanel(FForm, FClientInActiveEffectType);
    FClientInActiveDraw = false;
}

void TbsSkinForm::HideClientInActiveEffect()
{
    if (!FInActivePanel)
        return;
    TbsClientInActivePanel* p = FInActivePanel;
    FInActivePanel = nullptr;
    p->HidePanel();
    p->Free();
}
