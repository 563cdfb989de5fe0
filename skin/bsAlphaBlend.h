// The translucency a popup or a dialog is shown with, for the components that offer it.
#pragma once

#include <cstdint>

// Whether the window is translucent, its opacity (0..255) and whether it fades in to it.
class TbsAlphaBlendProps {
public:
    explicit TbsAlphaBlendProps(uint8_t AValue = 200) : FAlphaBlendValue(AValue) {}

    bool AlphaBlend() const { return FAlphaBlend; }
    void SetAlphaBlend(bool Value) { FAlphaBlend = Value; }
    bool AlphaBlendAnimation() const { return FAlphaBlendAnimation; }
    void SetAlphaBlendAnimation(bool Value) { FAlphaBlendAnimation = Value; }
    uint8_t AlphaBlendValue() const { return FAlphaBlendValue; }
    void SetAlphaBlendValue(uint8_t Value) { FAlphaBlendValue = Value; }

protected:
    bool FAlphaBlend = false;
    bool FAlphaBlendAnimation = false;
    uint8_t FAlphaBlendValue;
};
