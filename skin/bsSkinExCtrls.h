// bsSkinExCtrls: the extra skinned controls. The hyperlink label: a windowless label that acts as a link.
#pragma once

#include <string>

#include "bsSkinCtrls.h"

// ---------------------------------------------------------------------------------------------------------
// Hyperlink label

// A windowless label that acts as a link: underlined text that changes colour (or glows) under the pointer,
// a hand cursor, and a click that opens its URL with the desktop. Font and colours come from the skin's
// "stdlabel" entry or from its own defaults.
class TbsSkinLinkLabel : public TCustomLabel, public TbsSkinChangeClient {
    DECLARE_CLASS(TbsSkinLinkLabel, TCustomLabel)
public:
    explicit TbsSkinLinkLabel(TComponent* AOwner);
    ~TbsSkinLinkLabel() override;

    // While hovered the text glows instead of changing colour; it always sits GlowSize pixels lower.
    bool GlowEffect() const { return FGlowEffect; }
    void SetGlowEffect(bool Value) { FGlowEffect = Value; }
    int GlowSize() const { return FGlowSize; }
    void SetGlowSize(int Value) { FGlowSize = Value; }
    TbsSkinData* SkinData() const { return FSD; }
    void SetSkinData(TbsSkinData* Value);
    const std::string& SkinDataName() const { return FSkinDataName; }
    void SetSkinDataName(const std::string& Value) { FSkinDataName = Value; }
    TFont* DefaultFont() const { return FDefaultFont; }
    void SetDefaultFont(TFont* Value) { FDefaultFont->Assign(Value); }
    bool UseSkinFont() const { return FUseSkinFont; }
    void SetUseSkinFont(bool Value) { FUseSkinFont = Value; }
    TColor DefaultActiveFontColor() const { return FDefaultActiveFontColor; }
    void SetDefaultActiveFontColor(TColor Value) { FDefaultActiveFontColor = Value; }
    const std::string& URL() const { return FURL; }
    void SetURL(const std::string& Value) { FURL = Value; }
    bool UseUnderLine() const { return FUseUnderLine; }
    void SetUseUnderLine(bool Value);
    bool MouseIn() const { return FMouseIn; }
    int SkinIndex() const { return FIndex; }

    // The "stdlabel" entry's font and colours, as read last.
    std::string FontName;
    TFontStyles FontStyle;
    int FontHeight = 0;
    TColor FontColor = 0;
    TColor ActiveFontColor = 0;

    void ChangeSkinData();
    void GetSkinData();
    // OnClick, then the URL opened by the desktop (when there is one).
    void Click() override;
    void DoDrawText(TRect& Rect, UINT Flags) override;

    TbsSkinData* SkinChangeData() const override { return FSD; }
    void SkinChangeApply() override { ChangeSkinData(); }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CMMouseEnter(TMessage& Message) override;
    void CMMouseLeave(TMessage& Message) override;

private:
    bool FGlowEffect = false;
    int FGlowSize = 7;
    bool FMouseIn = false;
    int FIndex = -1;
    TbsSkinData* FSD = nullptr;
    std::string FSkinDataName = "stdlabel";
    TFont* FDefaultFont;
    bool FUseSkinFont = true;
    TColor FDefaultActiveFontColor = 0xFF0000;
    std::string FURL;
    bool FUseUnderLine = true;
};
