// What the probe skins share: an entry of the skin data put in place of every entry of its name, and the
// tabs' text.
#pragma once

#include <cstdint>
#include <string>

#include "bsSkinData.h"

namespace probeskin {

template <class T>
T* Replace(TbsSkinData* SD, const std::string& Name)
{
    for (int i; (i = SD->GetControlIndex(Name)) != -1;)
        SD->CtrlList->Delete(i);
    auto* e = new T(Name);
    SD->CtrlList->Add(e);
    return e;
}

// The tabs' text: 3-pixel offsets, 13-pixel Tahoma in the colours of a tab's states (0xRRGGBB).
inline void TabText(TbsDataSkinTabControl* Tab, uint32_t Font, uint32_t Active, uint32_t Focus, uint32_t Hot)
{
    auto c = [](uint32_t Rgb) { return TColor(RGB((Rgb >> 16) & 0xFF, (Rgb >> 8) & 0xFF, Rgb & 0xFF)); };
    Tab->TabLeftOffset = 3;
    Tab->TabRightOffset = 3;
    Tab->FontName = "Tahoma";
    Tab->FontHeight = 13;
    Tab->FontColor = c(Font);
    Tab->ActiveFontColor = c(Active);
    Tab->FocusFontColor = c(Focus);
    Tab->MouseInFontColor = c(Hot);
}

} // namespace probeskin
