// The inactive overlay: a still picture of a form's client area laid over it while the form is inactive,
// blurred or veiled with the form's own background.
#pragma once

#include "bsSkinCtrls.h"
#include "bsSkinForm.h"

class TbsClientInActivePanel : public TbsSkinPaintPanel {
    DECLARE_CLASS(TbsClientInActivePanel, TbsSkinPaintPanel)
public:
    explicit TbsClientInActivePanel(TComponent* AOwner);
    ~TbsClientInActivePanel() override;

    // Captures the client area of AForm, applies the effect and shows the picture over it; nothing for a
    // missing or hidden form or an empty client area.
    void ShowPanel(TCustomForm* AForm, TbsClientInActiveEffect AEffect);
    void HidePanel();

    // The captured and processed picture while shown, else null.
    TbsBitmap* Buffer = nullptr;

protected:
    void Paint() override;
};
