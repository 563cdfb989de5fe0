// A control that paints all of itself in its own colour (not its parent's): what shows where a native
// window hosted on it does not draw.
#pragma once

#include "Controls.h"

class TOpaquePanel : public TCustomControl {
    DECLARE_CLASS(TOpaquePanel, TCustomControl)
public:
    explicit TOpaquePanel(TComponent* AOwner) : TCustomControl(AOwner)
    {
        FControlStyle |= csOpaque;
        FParentColor = false;
    }

protected:
    void Paint() override
    {
        Canvas()->Brush()->SetColor(Color());
        Canvas()->FillRect(ClientRect());
    }
};
