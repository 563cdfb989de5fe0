// skinlab's state: the skin, the named controls and image lists, the events printed, and the property and
// method tables.
#include "Lab.h"
#include "LabTables.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>

#include "Clock.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Headless.h"
#include "IniFiles.h"
#include "Menus.h"
#include "MessageLoop.h"
#include "ScriptInput.h"
#include "StdCtrls.h"
#include "Streams.h"
#include "SysUtils.h"
#include "TextEngine.h"
#include "bsDefaultSkin.h"

namespace skinlab {

// Maps script names to live controls through raw pointers. The free action in Event calls Forget
// before Free, so that no entry is left pointing at a deleted control; other code that destroys a
// registered control must do the same.
std::map<std::string, TControl*> Controls;
// Searched by NeedImageList when a property names an image list, and by NameOf, after Controls,
// when one is read back.
std::map<std::string, TCustomImageList*> ImageLists;

namespace {

// Null until CreateLabSkin and again after FreeLabSkin. ApplySkin, DropEntries and ChangeEntry use
// it without a null test, so they may run only between those two calls.
TbsSkinData* GSkin = nullptr;
// Holds the loaded default skin for the whole run, so that ApplySkin can start again from the same
// data however much GSkin has been edited since.
TbsCompressedStoredSkin* GStored = nullptr;
// Tick count taken at the end of CreateLabSkin; NowMs subtracts it. Until then it is 0 and NowMs
// gives the raw tick count.
int64_t GStartMs = 0;

// ---- values ----

template <class E>
E EnumOf(const std::string& v, std::initializer_list<std::pair<const char*, E>> names)
{
    // The comparison is exact and case-sensitive, so "Left" does not match "left". The first
    // matching pair wins.
    for (auto& [n, e] : names)
        if (v == n)
            return e;
    // An unknown word stops the script command here, before the property's setter is called, so
    // the control keeps its old value.
    throw TScriptError("unknown value " + v);
}

// The reverse of EnumOf. A value outside the table gives "?" instead of an exception, so that
// reading a property works in states which the script has no word for.
template <class E>
std::string EnumName(E value, std::initializer_list<std::pair<const char*, E>> names)
{
    for (auto& [n, e] : names)
        if (value == e)
            return n;
    return "?";
}

// Parses the text as one hexadecimal number and takes red from the top byte. "FF8000" becomes
// 0xFF8000, which splits into red 255, green 128 and blue 0. Text without a leading hexadecimal
// digit makes std::stoul throw its own standard exception, not a TScriptError.
TColor ColorOf(const std::string& hex)
{
    // RRGGBB as the picture shows it.
    const unsigned v = unsigned(std::stoul(hex, nullptr, 16));
    // RGB puts red in the lowest byte, the reverse of the script's order, so the number cannot be
    // cast to TColor directly: FF8000 has to become 0x0080FF.
    return TColor(RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF));
}

TCustomImageList* NeedImageList(const std::string& name)
{
    // Both the empty text and "none" mean no list, which lets a script detach an image list.
    // NameOf answers "none" for null, so the value read back is accepted here again.
    if (name.empty() || name == "none")
        return nullptr;
    // Uses find, not operator[], which would add a null entry under the misspelled name.
    auto it = ImageLists.find(name);
    if (it == ImageLists.end())
        throw TScriptError("no image list " + name);
    return it->second;
}

// A glyph strip "WxH:RRGGBB,RRGGBB,...": one glyph of W x H per colour, side by side, each a filled square
// on a magenta ground (the strip's transparent colour).
void SetStrip(TBitmap* b, const std::string& v)
{
    // For "16x12:FF0000,00FF00" x is 2 and colon is 5, so the width is read from "16" and the
    // height from the two characters after the x. An x found only after the colon means that the
    // size part is malformed.
    const size_t colon = v.find(':'), x = v.find('x');
    if (colon == std::string::npos || x == std::string::npos || x > colon)
        throw TScriptError("glyph strip WxH:COLOUR,... expected: " + v);
    const int w = Int(v.substr(0, x)), h = Int(v.substr(x + 1, colon - x - 1));
    const std::vector<std::string> colours = toolscript::Split(v.substr(colon + 1), ',');
    // Sizes below 1 are refused before the bitmap is touched, so a rejected strip leaves it as it
    // was.
    if (w < 1 || h < 1 || colours.empty())
        throw TScriptError("bad glyph strip " + v);
    b->SetPixelFormat(pf24bit);
    // The strip is as wide as all glyphs together: two colours at 16x12 give a bitmap of 32x12. A
    // control that is to cut it into the same glyphs needs NumGlyphs set to the number of colours.
    b->SetSize(w * int(colours.size()), h);
    TCanvas* c = b->Canvas();
    c->Brush()->SetStyle(bsSolid);
    for (size_t i = 0; i < colours.size(); ++i) {
        // The whole cell is painted magenta first, so that the rim left by the smaller square
        // below stays in the transparent colour.
        c->Brush()->SetColor(TColor(RGB(255, 0, 255)));
        c->FillRect(Rect(int(i) * w, 0, int(i + 1) * w, h));
        c->Brush()->SetColor(ColorOf(colours[i]));
        // The square is one pixel smaller on each side. With w = 16 and h = 12 the second glyph
        // fills x from 17 to 30 and y from 1 to 10, as the right and bottom edges are exclusive. A
        // glyph 2 pixels wide or high has no coloured pixels left.
        c->FillRect(Rect(int(i) * w + 1, 1, int(i + 1) * w - 1, h - 1));
    }
}

// ---- properties ----

// The skin-data properties that the bases and the labels carry each on their own.
template <class C>
void SkinProps(std::vector<TLabProp>& d)
{
    // Any value except "none" attaches the lab's one skin object, and the getter answers "lab" for
    // whichever skin is attached. Before CreateLabSkin, LabSkin returns null, so the property then
    // stays "none".
    d.push_back(P<C>(
        "SkinData", [](C* c, auto& v) { c->SetSkinData(v == "none" ? nullptr : LabSkin()); },
        [](C* c) { return std::string(c->SkinData() ? "lab" : "none"); }));
    d.push_back(P<C>(
        "SkinDataName", [](C* c, auto& v) { c->SetSkinDataName(v); }, [](C* c) { return c->SkinDataName(); }));
    // Tells whether the control has found its entry in the skin: an index of -1 means that it has
    // none and the control is drawn without one.
    d.push_back(R<C>("Skinned", [](C* c) { return B(c->SkinIndex() != -1); }));
}

// Instantiated for TbsSkinButton and for TbsSkinSpeedButton. A property added here needs accessors
// or fields of the same name in both classes, otherwise the file does not compile; one that only a
// single class has belongs in AddButtonProps.
template <class C>
void ButtonProps(std::vector<TLabProp>& d)
{
    d.push_back(P<C>("Down", [](C* c, auto& v) { c->SetDown(Bool(v)); }, [](C* c) { return B(c->Down()); }));
    d.push_back(P<C>("GroupIndex", [](C* c, auto& v) { c->SetGroupIndex(Int(v)); }, [](C* c) { return I(c->GroupIndex()); }));
    d.push_back(P<C>("AllowAllUp", [](C* c, auto& v) { c->SetAllowAllUp(Bool(v)); }, [](C* c) { return B(c->AllowAllUp()); }));
    d.push_back(P<C>("CheckedMode", [](C* c, auto& v) { c->SetCheckedMode(Bool(v)); }, [](C* c) { return B(c->CheckedMode()); }));
    d.push_back(P<C>("RepeatMode", [](C* c, auto& v) { c->SetRepeatMode(Bool(v)); }, [](C* c) { return B(c->RepeatMode()); }));
    d.push_back(P<C>("RepeatInterval", [](C* c, auto& v) { c->SetRepeatInterval(Int(v)); }, [](C* c) { return I(c->RepeatInterval()); }));
    d.push_back(P<C>("Transparent", [](C* c, auto& v) { c->SetTransparent(Bool(v)); }, [](C* c) { return B(c->Transparent()); }));
    d.push_back(P<C>("ImageIndex", [](C* c, auto& v) { c->SetImageIndex(Int(v)); }, [](C* c) { return I(c->ImageIndex()); }));
    d.push_back(P<C>(
        "ImageList", [](C* c, auto& v) { c->SetImageList(NeedImageList(v)); },
        [](C* c) { return NameOf(c->ImageList()); }));
    d.push_back(P<C>("NumGlyphs", [](C* c, auto& v) { c->SetNumGlyphs(Int(v)); }, [](C* c) { return I(c->NumGlyphs()); }));
    d.push_back(P<C>("Margin", [](C* c, auto& v) { c->SetMargin(Int(v)); }, [](C* c) { return I(c->Margin()); }));
    d.push_back(P<C>("Spacing", [](C* c, auto& v) { c->SetSpacing(Int(v)); }, [](C* c) { return I(c->Spacing()); }));
    // The word table stands once in the setter and once in the getter. Both must be changed
    // together, or a value that can be set reads back as "?". The same holds for the other enum
    // properties that spell out two tables.
    d.push_back(P<C>(
        "Layout",
        [](C* c, auto& v) {
            c->SetLayout(EnumOf<TbsButtonLayout>(
                v, {{"left", blGlyphLeft}, {"right", blGlyphRight}, {"top", blGlyphTop}, {"bottom", blGlyphBottom}}));
        },
        [](C* c) {
            return EnumName<TbsButtonLayout>(
                c->Layout(), {{"left", blGlyphLeft}, {"right", blGlyphRight}, {"top", blGlyphTop}, {"bottom", blGlyphBottom}});
        }));
    // The value is a strip for SetStrip. Empty text or "none" skips the drawing and passes an
    // empty bitmap, which is how a script removes a glyph. The bitmap is a local that dies when
    // the setter returns, so its address must not be kept.
    d.push_back(W<C>("Glyph", [](C* c, auto& v) {
        TBitmap b;
        if (!v.empty() && v != "none")
            SetStrip(&b, v);
        c->SetGlyph(&b);
    }));
    d.push_back(P<C>("UseSkinSize", [](C* c, auto& v) { c->SetUseSkinSize(Bool(v)); }, [](C* c) { return B(c->UseSkinSize()); }));
    d.push_back(P<C>(
        "UseSkinFontColor", [](C* c, auto& v) { c->SetUseSkinFontColor(Bool(v)); },
        [](C* c) { return B(c->UseSkinFontColor()); }));
    // Assigned as a field, without a setter and without any mouse message, so a script can put a
    // button in the hot state with no pointer over it. The assignment asks for no repaint; the
    // script can call Repaint or RefreshButton.
    d.push_back(P<C>("MouseIn", [](C* c, auto& v) { c->FMouseIn = Bool(v); }, [](C* c) { return B(c->FMouseIn); }));
    // Writes the step directly into the effects state, so one chosen frame of a morph can be shown
    // without waiting for the timer to reach it.
    d.push_back(P<C>(
        "MorphStep", [](C* c, auto& v) { c->Effects.MorphStep = Int(v); }, [](C* c) { return I(c->Effects.MorphStep); }));
    d.push_back(
        R<C>("Timers", [](C* c) {
            // Joins the words of the running timers. The second and third word bring their own
            // leading space, so a lone animation timer reads " animate", and the text is empty
            // when none runs.
            return std::string(c->Effects.MorphTimer.Running() ? "morph" : "") +
                   (c->Effects.AnimateTimer.Running() ? " animate" : "") + (c->Effects.RepeatTimer.Running() ? " repeat" : "");
        }));
}

// Instantiated for TbsSkinCustomControl and TbsGraphicSkinCustomControl, so each name used here
// has to exist in both classes.
template <class C>
void CustomProps(std::vector<TLabProp>& d)
{
    d.push_back(P<C>("DefaultWidth", [](C* c, auto& v) { c->SetDefaultWidth(Int(v)); }, [](C* c) { return I(c->DefaultWidth()); }));
    d.push_back(P<C>("DefaultHeight", [](C* c, auto& v) { c->SetDefaultHeight(Int(v)); }, [](C* c) { return I(c->DefaultHeight()); }));
    d.push_back(P<C>("UseSkinFont", [](C* c, auto& v) { c->SetUseSkinFont(Bool(v)); }, [](C* c) { return B(c->UseSkinFont()); }));
    d.push_back(R<C>("ResizeMode", [](C* c) { return I(c->ResizeMode); }));
    d.push_back(R<C>("RealClientRect", [](C* c) { return RectText(c->RealClientRect()); }));
}

// Every control.
void AddControlProps(std::vector<TLabProp>& d)
{
    // The properties on TControl need no window. Those that ask for focus, tab stops or a modal
    // result further down are registered on TWinControl and TCustomForm, because a graphic control
    // has no such members.
    d.push_back(P<TControl>(
        "Left", [](TControl* c, auto& v) { c->SetLeft(Int(v)); }, [](TControl* c) { return I(c->Left()); }));
    d.push_back(P<TControl>(
        "Top", [](TControl* c, auto& v) { c->SetTop(Int(v)); }, [](TControl* c) { return I(c->Top()); }));
    d.push_back(P<TControl>(
        "Width", [](TControl* c, auto& v) { c->SetWidth(Int(v)); }, [](TControl* c) { return I(c->Width()); }));
    d.push_back(P<TControl>(
        "Height", [](TControl* c, auto& v) { c->SetHeight(Int(v)); }, [](TControl* c) { return I(c->Height()); }));
    d.push_back(R<TControl>("Bounds", [](TControl* c) { return RectText(c->BoundsRect()); }));
    d.push_back(P<TControl>(
        "ClientWidth", [](TControl* c, auto& v) { c->SetClientWidth(Int(v)); },
        [](TControl* c) { return I(c->ClientWidth()); }));
    d.push_back(P<TControl>(
        "Visible", [](TControl* c, auto& v) { c->SetVisible(Bool(v)); }, [](TControl* c) { return B(c->Visible()); }));
    d.push_back(P<TControl>(
        "Enabled", [](TControl* c, auto& v) { c->SetEnabled(Bool(v)); }, [](TControl* c) { return B(c->Enabled()); }));
    // SetProperty has already unescaped the value when the setter sees it. The getter escapes the
    // caption again, so what is read has the same form as what a script writes.
    d.push_back(P<TControl>(
        "Caption", [](TControl* c, auto& v) { c->SetCaption(v); },
        [](TControl* c) { return toolscript::Escape(c->Caption()); }));
    d.push_back(P<TControl>(
        "Align",
        [](TControl* c, auto& v) {
            c->SetAlign(EnumOf<TAlign>(v, {{"none", alNone},
                                           {"top", alTop},
                                           {"bottom", alBottom},
                                           {"left", alLeft},
                                           {"right", alRight},
                                           {"client", alClient}}));
        },
        [](TControl* c) {
            return EnumName<TAlign>(c->Align(), {{"none", alNone},
                                                 {"top", alTop},
                                                 {"bottom", alBottom},
                                                 {"left", alLeft},
                                                 {"right", alRight},
                                                 {"client", alClient}});
        }));
    // The size limits live in the control's Constraints object, not in the control, so these four
    // entries go through it.
    d.push_back(P<TControl>(
        "MinHeight", [](TControl* c, auto& v) { c->Constraints()->SetMinHeight(Int(v)); },
        [](TControl* c) { return I(c->Constraints()->MinHeight()); }));
    d.push_back(P<TControl>(
        "MaxHeight", [](TControl* c, auto& v) { c->Constraints()->SetMaxHeight(Int(v)); },
        [](TControl* c) { return I(c->Constraints()->MaxHeight()); }));
    d.push_back(P<TControl>(
        "MinWidth", [](TControl* c, auto& v) { c->Constraints()->SetMinWidth(Int(v)); },
        [](TControl* c) { return I(c->Constraints()->MinWidth()); }));
    d.push_back(P<TControl>(
        "MaxWidth", [](TControl* c, auto& v) { c->Constraints()->SetMaxWidth(Int(v)); },
        [](TControl* c) { return I(c->Constraints()->MaxWidth()); }));
    d.push_back(R<TWinControl>("Focused", [](TWinControl* c) { return B(c->Focused()); }));
    d.push_back(P<TWinControl>(
        "TabStop", [](TWinControl* c, auto& v) { c->SetTabStop(Bool(v)); },
        [](TWinControl* c) { return B(c->TabStop()); }));
    d.push_back(P<TCustomForm>(
        "ModalResult", [](TCustomForm* c, auto& v) { c->SetModalResult(Int(v)); },
        [](TCustomForm* c) { return I(c->ModalResult()); }));
    // Only the exact word "stayontop" is tested. Any other value, a misspelled one included,
    // selects the normal style without an error.
    d.push_back(P<TCustomForm>(
        "FormStyle", [](TCustomForm* c, auto& v) { c->SetFormStyle(v == "stayontop" ? fsStayOnTop : fsNormal); },
        [](TCustomForm* c) { return std::string(c->FormStyle() == fsStayOnTop ? "stayontop" : "normal"); }));

    // Each of these classes needs its own instantiation, because the accessors are not declared in
    // a common base. A new class that carries its own SkinData has to be added to this list.
    SkinProps<TbsSkinControl>(d);
    SkinProps<TbsGraphicSkinControl>(d);
    SkinProps<TbsSkinStdLabel>(d);
    SkinProps<TbsSkinTextLabel>(d);
    SkinProps<TbsSkinBevel>(d);
    CustomProps<TbsSkinCustomControl>(d);
    CustomProps<TbsGraphicSkinCustomControl>(d);
    d.push_back(P<TbsSkinCustomControl>(
        "ForcebackGround", [](TbsSkinCustomControl* c, auto& v) { c->SetForcebackGround(Bool(v)); },
        [](TbsSkinCustomControl* c) { return B(c->ForcebackGround()); }));
}

// Buttons.
void AddButtonProps(std::vector<TLabProp>& d)
{
    ButtonProps<TbsSkinButton>(d);
    ButtonProps<TbsSkinSpeedButton>(d);
    // Entries for one button class only. The members common to both button classes come from
    // ButtonProps above.
    d.push_back(P<TbsSkinButton>(
        "Default", [](TbsSkinButton* c, auto& v) { c->SetDefault(Bool(v)); },
        [](TbsSkinButton* c) { return B(c->Default()); }));
    d.push_back(P<TbsSkinButton>(
        "Cancel", [](TbsSkinButton* c, auto& v) { c->SetCancel(Bool(v)); },
        [](TbsSkinButton* c) { return B(c->Cancel()); }));
    d.push_back(P<TbsSkinButton>(
        "ModalResult", [](TbsSkinButton* c, auto& v) { c->SetModalResult(Int(v)); },
        [](TbsSkinButton* c) { return I(c->ModalResult()); }));
    d.push_back(P<TbsSkinButton>(
        "CanFocused", [](TbsSkinButton* c, auto& v) { c->SetCanFocused(Bool(v)); },
        [](TbsSkinButton* c) { return B(c->CanFocused()); }));
    d.push_back(P<TbsSkinButton>(
        "AlwaysShowLayeredFrame", [](TbsSkinButton* c, auto& v) { c->SetAlwaysShowLayeredFrame(Bool(v)); },
        [](TbsSkinButton* c) { return B(c->AlwaysShowLayeredFrame()); }));
    // Assigned directly, like MouseIn, so the drawing of the active state can be tried without
    // moving the focus or activating a window.
    d.push_back(P<TbsSkinButton>(
        "Active", [](TbsSkinButton* c, auto& v) { c->FActive = Bool(v); },
        [](TbsSkinButton* c) { return B(c->FActive); }));
    // Reads the visible flag of the button's layer manager, so a script can check the glow without
    // looking at pixels.
    d.push_back(R<TbsSkinButton>("Glow", [](TbsSkinButton* c) { return B(c->FLayerManager->IsVisible); }));
    d.push_back(P<TbsSkinSpeedButton>(
        "Flat", [](TbsSkinSpeedButton* c, auto& v) { c->SetFlat(Bool(v)); },
        [](TbsSkinSpeedButton* c) { return B(c->Flat()); }));
    d.push_back(P<TbsSkinSpeedButton>(
        "ShowCaption", [](TbsSkinSpeedButton* c, auto& v) { c->SetShowCaption(Bool(v)); },
        [](TbsSkinSpeedButton* c) { return B(c->ShowCaption()); }));
    d.push_back(P<TbsSkinSpeedButton>(
        "WidthWithCaption", [](TbsSkinSpeedButton* c, auto& v) { c->SetWidthWithCaption(Int(v)); },
        [](TbsSkinSpeedButton* c) { return I(c->WidthWithCaption()); }));
    d.push_back(P<TbsSkinSpeedButton>(
        "WidthWithoutCaption", [](TbsSkinSpeedButton* c, auto& v) { c->SetWidthWithoutCaption(Int(v)); },
        [](TbsSkinSpeedButton* c) { return I(c->WidthWithoutCaption()); }));
}

// Panels and the tool bar.
void AddPanelProps(std::vector<TLabProp>& d)
{
    using TP = TbsSkinPanel;
    // This alias and TT below shorten the table. An entry's template argument fixes the class that
    // its lambdas are given, so a tool bar property must be registered with TT, not TP.
    d.push_back(P<TP>(
        "CaptionMode", [](TP* c, auto& v) { c->SetCaptionMode(Bool(v)); }, [](TP* c) { return B(c->CaptionMode()); }));
    d.push_back(P<TP>(
        "DefaultCaptionHeight", [](TP* c, auto& v) { c->SetDefaultCaptionHeight(Int(v)); },
        [](TP* c) { return I(c->DefaultCaptionHeight()); }));
    d.push_back(P<TP>(
        "DefaultAlignment",
        [](TP* c, auto& v) {
            c->SetDefaultAlignment(
                EnumOf<TAlignment>(v, {{"left", taLeftJustify}, {"right", taRightJustify}, {"center", taCenter}}));
        },
        [](TP* c) {
            return EnumName<TAlignment>(c->DefaultAlignment(),
                                        {{"left", taLeftJustify}, {"right", taRightJustify}, {"center", taCenter}});
        }));
    d.push_back(P<TP>(
        "BorderStyle",
        [](TP* c, auto& v) {
            c->SetBorderStyle(EnumOf<TbsSkinBorderStyle>(v, {{"frame", TbsSkinBorderStyle::bvFrame},
                                                             {"raised", TbsSkinBorderStyle::bvRaised},
                                                             {"lowered", TbsSkinBorderStyle::bvLowered},
                                                             {"none", TbsSkinBorderStyle::bvNone}}));
        },
        [](TP* c) {
            return EnumName<TbsSkinBorderStyle>(c->BorderStyle(), {{"frame", TbsSkinBorderStyle::bvFrame},
                                                                   {"raised", TbsSkinBorderStyle::bvRaised},
                                                                   {"lowered", TbsSkinBorderStyle::bvLowered},
                                                                   {"none", TbsSkinBorderStyle::bvNone}});
        }));
    d.push_back(P<TP>(
        "NumGlyphs", [](TP* c, auto& v) { c->SetNumGlyphs(Int(v)); }, [](TP* c) { return I(c->NumGlyphs()); }));
    d.push_back(P<TP>(
        "RibbonStyle", [](TP* c, auto& v) { c->SetRibbonStyle(Bool(v)); }, [](TP* c) { return B(c->RibbonStyle()); }));
    d.push_back(P<TP>(
        "Checked", [](TP* c, auto& v) { c->SetChecked(Bool(v)); }, [](TP* c) { return B(c->Checked()); }));
    d.push_back(P<TP>(
        "CheckedMode", [](TP* c, auto& v) { c->SetCheckedMode(Bool(v)); }, [](TP* c) { return B(c->CheckedMode()); }));
    d.push_back(P<TP>(
        "AutoEnabledControls", [](TP* c, auto& v) { c->SetAutoEnabledControls(Bool(v)); },
        [](TP* c) { return B(c->AutoEnabledControls()); }));
    d.push_back(P<TP>(
        "RollUpMode", [](TP* c, auto& v) { c->SetRollUpMode(Bool(v)); }, [](TP* c) { return B(c->RollUpMode()); }));
    d.push_back(P<TP>(
        "RollUpState", [](TP* c, auto& v) { c->SetRollUpState(Bool(v)); }, [](TP* c) { return B(c->RollUpState()); }));
    d.push_back(R<TP>("RealHeight", [](TP* c) { return I(c->RealHeight()); }));
    d.push_back(P<TP>(
        "TransparentMode", [](TP* c, auto& v) { c->SetTransparentMode(Bool(v)); },
        [](TP* c) { return B(c->TransparentMode()); }));
    d.push_back(P<TP>(
        "EmptyDrawing", [](TP* c, auto& v) { c->EmptyDrawing = Bool(v); }, [](TP* c) { return B(c->EmptyDrawing); }));
    d.push_back(P<TP>(
        "UseSkinSize", [](TP* c, auto& v) { c->SetUseSkinSize(Bool(v)); }, [](TP* c) { return B(c->UseSkinSize()); }));
    d.push_back(R<TP>("SkinClientRect", [](TP* c) { return RectText(c->GetSkinClientRect()); }));
    // Works like the Glyph entry in ButtonProps: text for SetStrip, or an empty bitmap for no
    // glyph. It is repeated because that template is not instantiated for panels.
    d.push_back(W<TP>("Glyph", [](TP* c, auto& v) {
        TBitmap b;
        if (!v.empty() && v != "none")
            SetStrip(&b, v);
        c->SetGlyph(&b);
    }));
    using TT = TbsSkinToolBar;
    // This entry and the next two assign members directly, with no setter call. A changed value
    // therefore takes effect when the tool bar next reads it, not at the assignment.
    d.push_back(P<TT>(
        "CanScroll", [](TT* c, auto& v) { c->CanScroll = Bool(v); }, [](TT* c) { return B(c->CanScroll); }));
    d.push_back(P<TT>(
        "HotScroll", [](TT* c, auto& v) { c->HotScroll = Bool(v); }, [](TT* c) { return B(c->HotScroll); }));
    d.push_back(P<TT>(
        "AdjustControls", [](TT* c, auto& v) { c->AdjustControls = Bool(v); },
        [](TT* c) { return B(c->AdjustControls); }));
    d.push_back(P<TT>(
        "ScrollOffset", [](TT* c, auto& v) { c->SetScrollOffset(Int(v)); },
        [](TT* c) { return I(c->ScrollOffset()); }));
    d.push_back(P<TT>(
        "ScrollTimerInterval", [](TT* c, auto& v) { c->SetScrollTimerInterval(Int(v)); },
        [](TT* c) { return I(c->ScrollTimerInterval()); }));
    d.push_back(P<TT>(
        "Flat", [](TT* c, auto& v) { c->SetFlat(Bool(v)); }, [](TT* c) { return B(c->Flat()); }));
    // The three image list entries take a name from ImageLists. An unknown name throws before the
    // setter runs, and "none" detaches the list.
    d.push_back(P<TT>(
        "Images", [](TT* c, auto& v) { c->SetImages(NeedImageList(v)); }, [](TT* c) { return NameOf(c->Images()); }));
    d.push_back(P<TT>(
        "HotImages", [](TT* c, auto& v) { c->SetHotImages(NeedImageList(v)); },
        [](TT* c) { return NameOf(c->HotImages()); }));
    d.push_back(P<TT>(
        "DisabledImages", [](TT* c, auto& v) { c->SetDisabledImages(NeedImageList(v)); },
        [](TT* c) { return NameOf(c->DisabledImages()); }));
    d.push_back(P<TT>(
        "ShowCaptions", [](TT* c, auto& v) { c->SetShowCaptions(Bool(v)); },
        [](TT* c) { return B(c->ShowCaptions()); }));
    // This flag and the two widths below are also assigned without a setter, so a script should
    // give them before the action that is to use them.
    d.push_back(P<TT>(
        "AutoShowHideCaptions", [](TT* c, auto& v) { c->AutoShowHideCaptions = Bool(v); },
        [](TT* c) { return B(c->AutoShowHideCaptions); }));
    d.push_back(P<TT>(
        "WidthWithCaptions", [](TT* c, auto& v) { c->WidthWithCaptions = Int(v); },
        [](TT* c) { return I(c->WidthWithCaptions); }));
    d.push_back(P<TT>(
        "WidthWithoutCaptions", [](TT* c, auto& v) { c->WidthWithoutCaptions = Int(v); },
        [](TT* c) { return I(c->WidthWithoutCaptions); }));
    // Packs the scrolling state into one line, for example "SMax=120 SPosition=40 SPage=300"
    // followed by the arrows flag, so a script sees values from one moment together.
    d.push_back(R<TT>("Scroll", [](TT* c) {
        return "SMax=" + I(c->SMax) + " SPosition=" + I(c->SPosition) + " SPage=" + I(c->SPage) +
               " Arrows=" + B(c->ArrowsShown());
    }));
}

// Check and radio boxes.
void AddCheckBoxProps(std::vector<TLabProp>& d)
{
    using TC = TbsSkinCheckRadioBox;
    d.push_back(P<TC>(
        "Checked", [](TC* c, auto& v) { c->SetChecked(Bool(v)); }, [](TC* c) { return B(c->Checked()); }));
    // Gives the three-valued view of the box, where Checked above is a yes or no. The words for
    // the grayed state exist only here.
    d.push_back(P<TC>(
        "State",
        [](TC* c, auto& v) {
            c->SetState(
                EnumOf<TCheckBoxState>(v, {{"unchecked", cbUnchecked}, {"checked", cbChecked}, {"grayed", cbGrayed}}));
        },
        [](TC* c) {
            return EnumName<TCheckBoxState>(c->State(),
                                            {{"unchecked", cbUnchecked}, {"checked", cbChecked}, {"grayed", cbGrayed}});
        }));
    d.push_back(P<TC>(
        "AllowGrayed", [](TC* c, auto& v) { c->SetAllowGrayed(Bool(v)); }, [](TC* c) { return B(c->AllowGrayed()); }));
    d.push_back(P<TC>(
        "Radio", [](TC* c, auto& v) { c->SetRadio(Bool(v)); }, [](TC* c) { return B(c->Radio()); }));
    // Assigned directly. The "radiobox" kind already starts with group 1, so a second independent
    // set of radio boxes needs another number here.
    d.push_back(P<TC>(
        "GroupIndex", [](TC* c, auto& v) { c->GroupIndex = Int(v); }, [](TC* c) { return I(c->GroupIndex); }));
    d.push_back(P<TC>(
        "Flat", [](TC* c, auto& v) { c->SetFlat(Bool(v)); }, [](TC* c) { return B(c->Flat()); }));
    d.push_back(P<TC>(
        "WordWrap", [](TC* c, auto& v) { c->SetWordWrap(Bool(v)); }, [](TC* c) { return B(c->WordWrap()); }));
    d.push_back(P<TC>(
        "CanFocused", [](TC* c, auto& v) { c->SetCanFocused(Bool(v)); }, [](TC* c) { return B(c->CanFocused()); }));
    d.push_back(P<TC>(
        "Images", [](TC* c, auto& v) { c->SetImages(NeedImageList(v)); }, [](TC* c) { return NameOf(c->Images()); }));
    d.push_back(P<TC>(
        "ImageIndex", [](TC* c, auto& v) { c->SetImageIndex(Int(v)); }, [](TC* c) { return I(c->ImageIndex()); }));
    d.push_back(P<TC>(
        "MouseIn", [](TC* c, auto& v) { c->FMouseIn = Bool(v); }, [](TC* c) { return B(c->FMouseIn); }));
}

// Labels and the bevel.
void AddLabelProps(std::vector<TLabProp>& d)
{
    d.push_back(P<TbsSkinStdLabel>(
        "EllipsType",
        [](TbsSkinStdLabel* c, auto& v) {
            c->SetEllipsType(
                EnumOf<TbsEllipsType>(v, {{"none", bsetNone}, {"end", bsetEndEllips}, {"path", bsetPathEllips}}));
        },
        [](TbsSkinStdLabel* c) {
            return EnumName<TbsEllipsType>(c->EllipsType(),
                                           {{"none", bsetNone}, {"end", bsetEndEllips}, {"path", bsetPathEllips}});
        }));
    // Registered on TCustomLabel. TbsSkinTextLabel gets AutoSize and WordWrap entries of its own
    // below, with lambdas that take that class.
    d.push_back(P<TCustomLabel>(
        "AutoSize", [](TCustomLabel* c, auto& v) { c->SetAutoSize(Bool(v)); },
        [](TCustomLabel* c) { return B(c->AutoSize()); }));
    d.push_back(P<TCustomLabel>(
        "WordWrap", [](TCustomLabel* c, auto& v) { c->SetWordWrap(Bool(v)); },
        [](TCustomLabel* c) { return B(c->WordWrap()); }));
    // "one|two" sets two lines. SetProperty unescapes the text before it is split here, so a bar
    // character separates lines however it was written in the script. The getter returns the whole
    // text escaped, not joined by bars.
    d.push_back(P<TbsSkinTextLabel>(
        "Lines",
        [](TbsSkinTextLabel* c, auto& v) {
            TStringList l;
            for (auto& s : toolscript::Split(v, '|'))
                l.Add(s);
            c->SetLines(&l);
        },
        [](TbsSkinTextLabel* c) { return toolscript::Escape(c->Lines()->Text()); }));
    d.push_back(P<TbsSkinTextLabel>(
        "AutoSize", [](TbsSkinTextLabel* c, auto& v) { c->SetAutoSize(Bool(v)); },
        [](TbsSkinTextLabel* c) { return B(c->AutoSize()); }));
    d.push_back(P<TbsSkinTextLabel>(
        "Alignment",
        [](TbsSkinTextLabel* c, auto& v) {
            c->SetAlignment(
                EnumOf<TAlignment>(v, {{"left", taLeftJustify}, {"right", taRightJustify}, {"center", taCenter}}));
        },
        [](TbsSkinTextLabel* c) {
            return EnumName<TAlignment>(c->Alignment(),
                                        {{"left", taLeftJustify}, {"right", taRightJustify}, {"center", taCenter}});
        }));
    d.push_back(P<TbsSkinTextLabel>(
        "WordWrap", [](TbsSkinTextLabel* c, auto& v) { c->SetWordWrap(Bool(v)); },
        [](TbsSkinTextLabel* c) { return B(c->WordWrap()); }));
    // The setter takes a word but the getter returns the number of the enum value, so a check in a
    // script has to compare with the number.
    d.push_back(P<TbsSkinBevel>(
        "Shape",
        [](TbsSkinBevel* c, auto& v) {
            c->SetShape(EnumOf<TBevelShape>(v, {{"box", bsBox},
                                                {"frame", bsFrame},
                                                {"topline", bsTopLine},
                                                {"bottomline", bsBottomLine},
                                                {"leftline", bsLeftLine},
                                                {"rightline", bsRightLine},
                                                {"spacer", bsSpacer}}));
        },
        [](TbsSkinBevel* c) { return I(int(c->Shape())); }));
    // Only "raised" is tested; any other value gives the lowered style without an error.
    d.push_back(P<TbsSkinBevel>(
        "Style", [](TbsSkinBevel* c, auto& v) { c->SetStyle(v == "raised" ? bsRaised : bsLowered); },
        [](TbsSkinBevel* c) { return std::string(c->Style() == bsRaised ? "raised" : "lowered"); }));
    d.push_back(P<TbsSkinBevel>(
        "DividerMode", [](TbsSkinBevel* c, auto& v) { c->SetDividerMode(Bool(v)); },
        [](TbsSkinBevel* c) { return B(c->DividerMode()); }));
}

// The scroll bar.
void AddScrollBarProps(std::vector<TLabProp>& d)
{
    using TS = TbsSkinScrollBar;
    // Only "vertical" is tested; any other value gives a horizontal bar. The property changes
    // nothing but the direction, while the "vscrollbar" kind also sets the skin entry and the
    // default sizes.
    d.push_back(P<TS>(
        "Kind", [](TS* c, auto& v) { c->SetKind(v == "vertical" ? sbVertical : sbHorizontal); },
        [](TS* c) { return std::string(c->Kind() == sbVertical ? "vertical" : "horizontal"); }));
    d.push_back(P<TS>(
        "Min", [](TS* c, auto& v) { c->SetMin(Int(v)); }, [](TS* c) { return I(c->Min()); }));
    d.push_back(P<TS>(
        "Max", [](TS* c, auto& v) { c->SetMax(Int(v)); }, [](TS* c) { return I(c->Max()); }));
    d.push_back(P<TS>(
        "Position", [](TS* c, auto& v) { c->SetPosition(Int(v)); }, [](TS* c) { return I(c->Position()); }));
    d.push_back(P<TS>(
        "PageSize", [](TS* c, auto& v) { c->SetPageSize(Int(v)); }, [](TS* c) { return I(c->PageSize()); }));
    d.push_back(P<TS>(
        "SmallChange", [](TS* c, auto& v) { c->SetSmallChange(Int(v)); }, [](TS* c) { return I(c->SmallChange()); }));
    d.push_back(P<TS>(
        "LargeChange", [](TS* c, auto& v) { c->SetLargeChange(Int(v)); }, [](TS* c) { return I(c->LargeChange()); }));
    d.push_back(P<TS>(
        "Both", [](TS* c, auto& v) { c->SetBoth(Bool(v)); }, [](TS* c) { return B(c->Both()); }));
    d.push_back(P<TS>(
        "BothMarkerWidth", [](TS* c, auto& v) { c->SetBothMarkerWidth(Int(v)); },
        [](TS* c) { return I(c->BothMarkerWidth()); }));
    d.push_back(P<TS>(
        "CanFocused", [](TS* c, auto& v) { c->SetCanFocused(Bool(v)); }, [](TS* c) { return B(c->CanFocused()); }));
    // Looks up the skin data and recalculates the rectangles before it reads the first one.
    // Without these two calls the answer would depend on whether the bar has been painted since
    // its last change.
    d.push_back(R<TS>("Thumb", [](TS* c) {
        c->GetSkinData();
        c->CalcRects();
        return RectText(c->Buttons[0].R);
    }));
}

// Plain controls.
void AddPlainControlProps(std::vector<TLabProp>& d)
{
    d.push_back(P<TCustomEdit>(
        "Text", [](TCustomEdit* c, auto& v) { c->SetText(v); },
        [](TCustomEdit* c) { return toolscript::Escape(c->Text()); }));
    // Appends N rows and keeps those already there; numbering starts at 0 on each call, and N
    // below 1 adds nothing. The columns must exist first, because a row gets one cell per column
    // after the first: with three columns row 0 holds "cell 0.1" and "cell 0.2".
    d.push_back(W<TCustomListView>("Rows", [](TCustomListView* c, auto& v) {
        const int n = Int(v);
        // Holds back the list's redrawing while rows are added, so that a large N does not repaint
        // for each item. It must be paired with EndUpdate, or the list stays frozen.
        c->Items()->BeginUpdate();
        for (int i = 0; i < n; ++i) {
            TListItem* item = c->Items()->Add();
            item->SetCaption("row " + std::to_string(i));
            for (int k = 1; k < c->Columns()->Count(); ++k)
                item->SubItems()->Add("cell " + std::to_string(i) + "." + std::to_string(k));
        }
        c->Items()->EndUpdate();
    }));
    // Adds one column per width in the comma list and keeps the existing ones. The title is made
    // after Add, so the count already includes the new column: "80,120" on an empty list gives
    // "col 1" and "col 2".
    d.push_back(W<TCustomListView>("Columns", [](TCustomListView* c, auto& v) {
        for (const std::string& w : toolscript::Split(v, ',')) {
            TListColumn* col = c->Columns()->Add();
            col->SetCaption("col " + std::to_string(c->Columns()->Count()));
            col->SetWidth(Int(w));
        }
    }));
    // Reports the vertical position as a row index and the horizontal one as the scroll bar's
    // position. The structure starts zeroed, so the second number is 0 if nothing is filled in.
    d.push_back(R<TCustomListView>("TopIndex", [](TCustomListView* c) {
        SCROLLINFO h{};
        h.fMask = SIF_ALL;
        c->GetScrollInfo(SB_HORZ, &h);
        return I(c->TopIndex()) + " HScroll=" + I(h.nPos);
    }));
}

// ---- methods ----

std::vector<TLabMethod> MethodTable()
{
    // Binds script names to calls. A name such as ButtonClick or ChangeSkinData has one entry per
    // class, because those classes share no base that declares it. Arguments are fetched by
    // position through Arg, and entries that take none leave the parameter unnamed.
    return {
        M<TWinControl>("SetFocus", [](TWinControl* c, auto&) { c->SetFocus(); }),
        M<TControl>("Click", [](TControl* c, auto&) { c->Click(); }),
        M<TControl>("Repaint", [](TControl* c, auto&) { c->Repaint(); }),
        M<TbsSkinButton>("ButtonClick", [](TbsSkinButton* c, auto&) { c->ButtonClick(); }),
        M<TbsSkinButton>("RefreshButton", [](TbsSkinButton* c, auto&) { c->RefreshButton(); }),
        M<TbsSkinSpeedButton>("ButtonClick", [](TbsSkinSpeedButton* c, auto&) { c->ButtonClick(); }),
        M<TbsSkinSpeedButton>("RefreshButton", [](TbsSkinSpeedButton* c, auto&) { c->RefreshButton(); }),
        M<TbsSkinControl>("ChangeSkinData", [](TbsSkinControl* c, auto&) { c->ChangeSkinData(); }),
        M<TbsGraphicSkinControl>("ChangeSkinData", [](TbsGraphicSkinControl* c, auto&) { c->ChangeSkinData(); }),
        M<TbsSkinScrollBar>("SetRange",
                            [](TbsSkinScrollBar* c, auto& a) {
                                c->SetRange(Int(Arg(a, 0)), Int(Arg(a, 1)), Int(Arg(a, 2)), Int(Arg(a, 3)));
                            }),
        M<TbsSkinScrollBar>("SimplySetPosition",
                            [](TbsSkinScrollBar* c, auto& a) { c->SimplySetPosition(Int(Arg(a, 0))); }),
        M<TbsSkinToolBar>("ScrollStep", [](TbsSkinToolBar* c, auto& a) { c->ScrollStep(Int(Arg(a, 0))); }),
        M<TbsSkinCheckRadioBox>("DoClick", [](TbsSkinCheckRadioBox* c, auto&) { c->DoClick(); }),
        // A caption of N code points: TEXT repeated.
        M<TControl>("LongCaption",
                    [](TControl* c, auto& a) {
                        const int n = Int(Arg(a, 0));
                        const std::string text = Arg(a, 1);
                        // Works on whole code points, not bytes, so a character of several bytes
                        // is never cut and N counts what the text engine sees.
                        const std::u32string unit = Utf8Decode(text);
                        // An empty text has to be refused, since the modulo below would divide by
                        // zero.
                        if (unit.empty())
                            throw TScriptError("LongCaption N TEXT");
                        std::u32string s;
                        // A negative N is raised to 0 before the cast; as size_t it would ask for
                        // a huge block. The loop then does not run and the caption becomes empty.
                        s.reserve(size_t(std::max(n, 0)));
                        // Repeats the text cyclically and stops in the middle if need be: N = 5
                        // with "ab" gives "ababa".
                        for (int i = 0; i < n; ++i)
                            s += unit[size_t(i) % unit.size()];
                        c->SetCaption(Utf8Encode(s));
                    }),
    };
}

// ---- events ----

struct TAction {
    // Action is one of the four words that AddEventAction lets through. Target is a name, not a
    // pointer, so it can still be stored after the control is gone; for "log" it is not used.
    std::string Action, Target;
};
// Actions run in the order in which they were added. Entries are not removed when a control is
// forgotten, so a new control registered under the same name takes up its old actions.
std::map<std::string, std::vector<TAction>> GActions;   // "NAME.EVENT"

// Shows a form modally and closes it again without a user. ShowModal returns only when the form
// ends, so the request to close must already be waiting in the queue: the hook is installed, the
// message is posted, and then the form is shown.
void RunModal(TControl* target)
{
    auto* form = dynamic_cast<TCustomForm*>(target);
    if (!form)
        throw TScriptError("modal needs a form: " + NameOf(target));
    // The modal form ends itself once it is up.
    const THookToken hook = PushWindowHook(form->Handle(), [form](TMessage& m, const TWindowHookNext& next) {
        // This private message number is shared with the PostMessage call below; the two must stay
        // equal, or the form would wait for a user. It is swallowed here and does not reach the
        // form's own handling.
        if (m.Msg == WM_USER + 0x7F0) {
            form->SetModalResult(mrCancel);
            return;
        }
        // Everything else has to be passed on, or the form could neither paint nor react while the
        // hook is in place.
        next(m);
    });
    // Posted, not sent: a sent message would be handled at once, before the modal loop has
    // started.
    PostMessage(form->Handle(), WM_USER + 0x7F0, 0, 0);
    const int r = form->ShowModal();
    // The hook captures this form and serves this one showing only, so it is taken off before the
    // result is printed.
    RemoveWindowHook(hook);
    Out(std::to_string(NowMs()) + " modal " + NameOf(form) + " returned " + std::to_string(r));
}

// Every printed event passes here. The line is written first and the actions follow, so the output
// shows the cause before its effects. An event without arguments gets no trailing space.
void Event(const std::string& name, const std::string& event, const std::string& args)
{
    Out(std::to_string(NowMs()) + " " + name + ": " + event + (args.empty() ? "" : " " + args));
    auto it = GActions.find(name + "." + event);
    if (it == GActions.end())
        return;
    // A copy, because an action can run a modal loop or destroy controls, and events raised
    // meanwhile enter this function again. A list stored in GActions could then change while this
    // loop still walks it.
    const std::vector<TAction> actions = it->second;
    for (const TAction& a : actions) {
        if (a.Action == "log")
            continue;
        // The target is looked up when the action runs, not when it was added. If an earlier
        // action or event has already freed it, the name is missing and the action is skipped.
        auto target = Controls.find(a.Target);
        if (target == Controls.end())
            continue;
        TControl* t = target->second;
        if (a.Action == "free") {
            // Forget comes first because it follows Parent links of live controls, and it also
            // drops the names of the controls inside t. The target may be the very control that
            // raised the event, so t must not be used after Free.
            Forget(t);
            t->Free();
        } else if (a.Action == "disable")
            t->SetEnabled(false);
        else if (a.Action == "modal")
            RunModal(t);
    }
}

std::string ButtonName(TMouseButton b) { return b == mbLeft ? "Left" : b == mbRight ? "Right" : "Middle"; }

}   // namespace

// Entry point for code outside this unnamed namespace. Events printed through it also trigger the
// actions stored in GActions.
void PrintEvent(const std::string& Name, const std::string& EventName, const std::string& Args)
{
    Event(Name, EventName, Args);
}

// ---------------------------------------------------------------------------------------------------------

void TLabForm::Dispatch(TMessage& Message)
{
    // Both skin messages are handed to SkinChangeWalk with the skin pointer from WParam and do not
    // reach the normal form handling. SKINMSG_AFTER_CHANGE is not caught here and goes to TForm
    // like any other message.
    if (Message.Msg == SKINMSG_BEFORE_CHANGE || Message.Msg == SKINMSG_CHANGE) {
        SkinChangeWalk(this, Message.Msg, reinterpret_cast<TbsSkinData*>(Message.WParam));
        return;
    }
    TForm::Dispatch(Message);
}

// Makes a form owned by Application. Without a border the client area equals the given bounds, so
// positions and picture sizes in a script need no allowance for a frame.
TLabForm* NewLabForm(int Left, int Top, int Width, int Height)
{
    auto* f = new TLabForm(Application);
    f->SetBorderStyle(bsNone);
    f->SetBounds(Left, Top, Width, Height);
    // A negative height is the size of the characters in pixels, without internal leading, so the
    // text size does not depend on the screen's DPI setting.
    f->Font()->SetHeight(-13);
    f->SetColor(clBtnFace);
    return f;
}

TLabForm* NewGalleryForm(bool TestFont)
{
    // The substitution is set before the form exists, so that the form and its controls do not
    // first pick up another font.
    if (TestFont)
        SetFontSubstitute("*", "PlatformTest");
    return NewLabForm(0, 0, 800, 600);
}

TbsSkinData* LabSkin() { return GSkin; }

// Creates the skin object and unpacks the built-in skin into GStored. GSkin gets no content yet;
// that takes a call of ApplySkin. Both objects have no owner, which is why FreeLabSkin has to
// release them.
void CreateLabSkin()
{
    GSkin = new TbsSkinData(nullptr);
    GStored = new TbsCompressedStoredSkin(nullptr);
    const std::span<const uint8_t> bytes = DefaultSkinData();
    // The stream only reads the built-in bytes and lives until this function returns, so the
    // stored skin has to be loaded completely here.
    TReadOnlyMemoryStream s(bytes.data(), int64_t(bytes.size()));
    GStored->LoadFromCompressStream(&s);
    // Taken last, so the time spent on unpacking the skin does not appear in the printed times.
    GStartMs = int64_t(GetTickCount64());
}

// Sets both pointers back to null, so LabSkin returns null afterwards, and a second call has
// nothing left to free.
void FreeLabSkin()
{
    FreeAndNil(GSkin);
    FreeAndNil(GStored);
}

void ApplySkin(const std::string& What, bool FullBorder)
{
    // Handled first, since clearing needs neither the stored skin nor the checks below.
    if (What == "none") {
        GSkin->ClearSkin();
        return;
    }
    if (What == "probe") {
        // The default skin with the views' probe entries, then the lists' (the views' list box entry stays).
        ApplyProbeSkin();
        ApplyListProbeSkin();
        return;
    }
    // An unknown word is rejected before GSkin is touched, so the skin in use stays as it was.
    if (What != "default" && What != "inverted" && What != "layer")
        throw TScriptError("skin default|none|inverted|probe|layer [full-border]|drop NAME,... expected");
    // Each of the three words starts from a fresh load of the stored skin, so changes do not pile
    // up: "inverted" given twice shows the inverted skin, not the default one again. Entries
    // changed by DropEntries or ChangeEntry also come back here.
    GSkin->LoadCompressedStoredSkin(GStored);
    if (What == "default")
        return;
    if (What == "layer") {
        // The first message goes out while the old entries still exist, the other two once the
        // edit is complete. The same frame stands around every direct edit of GSkin in this file;
        // without it controls would go on using what they had looked up before the edit.
        GSkin->SendSkinDataMessage(SKINMSG_BEFORE_CHANGE);
        AddLabLayerFrame(GSkin, FullBorder);
        GSkin->SendSkinDataMessage(SKINMSG_CHANGE);
        GSkin->SendSkinDataMessage(SKINMSG_AFTER_CHANGE);
        return;
    }
    GSkin->SendSkinDataMessage(SKINMSG_BEFORE_CHANGE);
    // Inverts the pictures one by one inside the loaded skin. Slots with an empty bitmap have no
    // pixels to copy and are passed over.
    for (int i = 0; i < GSkin->FActivePictures->Count(); ++i) {
        TBitmap* b = GSkin->FActivePictures->Items(i);
        if (b->Empty())
            continue;
        TBitmap inverted;
        inverted.SetPixelFormat(pf24bit);
        inverted.SetSize(b->Width(), b->Height());
        // NOTSRCCOPY writes the complement of each pixel: the colour 102030 becomes EFDFCF. The
        // result goes to a second bitmap of the same size, which keeps source and target apart.
        BitBlt(inverted.Canvas()->Handle(), 0, 0, b->Width(), b->Height(), b->Canvas()->Handle(), 0, 0, NOTSRCCOPY);
        // Assign changes the content of the bitmap in the list and keeps the object, so pointers
        // held to it stay valid.
        b->Assign(&inverted);
    }
    GSkin->SendSkinDataMessage(SKINMSG_CHANGE);
    GSkin->SendSkinDataMessage(SKINMSG_AFTER_CHANGE);
}

// Deletes every entry with one of the given names. A name that the skin does not have is passed
// over, unlike in ChangeEntry, and the messages are sent in any case.
void DropEntries(const std::vector<std::string>& Names)
{
    GSkin->SendSkinDataMessage(SKINMSG_BEFORE_CHANGE);
    // The index is looked up again after each deletion, because several entries can share a name
    // and a deletion shifts those behind it. The loop ends when the lookup gives -1.
    for (const std::string& n : Names)
        for (int i; (i = GSkin->GetControlIndex(n)) != -1;)
            GSkin->CtrlList->Delete(i);
    GSkin->SendSkinDataMessage(SKINMSG_CHANGE);
    GSkin->SendSkinDataMessage(SKINMSG_AFTER_CHANGE);
}

// Edits one entry through its own file format: the entry is saved to an ini file in memory, the
// keys are overwritten there, and the result is loaded back. No field needs to be known here by
// name; the entry's SaveToFile and LoadFromFile decide which keys count.
void ChangeEntry(const std::string& Name, const std::vector<std::string>& Assignments)
{
    const int i = GSkin->GetControlIndex(Name);
    // Tested before the first message is sent, so controls are not told of a change that does not
    // take place.
    if (i == -1)
        throw TScriptError("the skin has no entry " + Name);
    GSkin->SendSkinDataMessage(SKINMSG_BEFORE_CHANGE);
    TMemIniFile ini("");
    TbsDataSkinControl* e = GSkin->CtrlList->Items(i);
    // Saving first fills the ini with the current values, so keys not named in the assignments
    // keep them when the entry is loaded again.
    e->SaveToFile(&ini);
    for (const std::string& a : Assignments) {
        const size_t eq = a.find('=');
        if (eq == std::string::npos)
            throw TScriptError("expected key=value: " + a);
        // Splits at the first equals sign, so a value may itself contain one: "a=b=c" sets the key
        // a to "b=c".
        const std::string key = a.substr(0, eq), value = a.substr(eq + 1);
        // "kind" is not a key of the entry: it replaces the object by one of another class. The
        // ini still holds the old object's values, so keys that both kinds understand carry over.
        if (key == "kind") {
            TbsDataSkinControl* other = CreateSkinControl(value, Name);
            if (!other)
                throw TScriptError("no entry kind " + value);
            // The new object goes in at the same index, so the entries behind it keep their
            // places. e has to move on to it, because the old object has left the list and the
            // load below must fill the new one.
            GSkin->CtrlList->Delete(i);
            GSkin->CtrlList->Insert(i, other);
            e = other;
        } else
            ini.WriteString(Name, key, value);
    }
    // Loads once, after all assignments, so it does not matter whether "kind" stands before or
    // after the other keys.
    e->LoadFromFile(&ini);
    GSkin->SendSkinDataMessage(SKINMSG_CHANGE);
    GSkin->SendSkinDataMessage(SKINMSG_AFTER_CHANGE);
}

namespace {

// The lab's own kinds, each with a function that makes the control for a given owner. It is a
// vector, not a map, so KindList shows the kinds in the order written here.
const std::vector<std::pair<std::string, std::function<TControl*(TComponent*)>>>& Kinds()
{
    // Built on the first call and kept, so the references returned to callers stay valid until the
    // program ends.
    static const std::vector<std::pair<std::string, std::function<TControl*(TComponent*)>>> kinds = {
        {"button", [](TComponent* o) { return new TbsSkinButton(o); }},
        {"speedbutton", [](TComponent* o) { return new TbsSkinSpeedButton(o); }},
        {"panel", [](TComponent* o) { return new TbsSkinPanel(o); }},
        {"paintpanel", [](TComponent* o) { return new TbsSkinPaintPanel(o); }},
        {"toolbar", [](TComponent* o) { return new TbsSkinToolBar(o); }},
        {"checkbox", [](TComponent* o) { return new TbsSkinCheckRadioBox(o); }},
        {"radiobox",
         [](TComponent* o) {
             // There is no class of its own for radio boxes: it is the check box class with the
             // radio flag, its own skin entry and group 1. Boxes made this way on one form thus
             // start in the same group.
             auto* r = new TbsSkinCheckRadioBox(o);
             r->SetRadio(true);
             r->SetSkinDataName("radiobox");
             r->GroupIndex = 1;
             return r;
         }},
        {"stdlabel", [](TComponent* o) { return new TbsSkinStdLabel(o); }},
        {"textlabel", [](TComponent* o) { return new TbsSkinTextLabel(o); }},
        {"bevel", [](TComponent* o) { return new TbsSkinBevel(o); }},
        {"scrollbar", [](TComponent* o) { return new TbsSkinScrollBar(o); }},
        {"vscrollbar",
         [](TComponent* o) {
             // Direction, skin entry and default sizes are set together. The fixed thickness of 19
             // is given as the width, and the default height is 0, because the length of a
             // vertical bar runs along its height.
             auto* s = new TbsSkinScrollBar(o);
             s->SetKind(sbVertical);
             s->SetSkinDataName("vscrollbar");
             s->SetDefaultHeight(0);
             s->SetDefaultWidth(19);
             return s;
         }},
        {"edit", [](TComponent* o) { return new TEdit(o); }},
        {"tbutton", [](TComponent* o) { return new TButton(o); }},
        {"label", [](TComponent* o) { return new TLabel(o); }},
        {"listview",
         [](TComponent* o) {
             auto* l = new TListView(o);
             // Column headers and sub-items appear only in report view, so the Columns and Rows
             // properties need this style to show anything.
             l->SetViewStyle(vsReport);
             return l;
         }},
    };
    return kinds;
}

}   // namespace

// Asks the sources in turn and takes the first control it gets: views, periphery, the table above,
// then the lists. A kind known to two sources is made by the earlier one, and each Make function
// has to return null for kinds it does not know. The new control is not entered in Controls here.
TControl* MakeControl(const std::string& Kind, TComponent* Owner)
{
    if (TControl* view = MakeViewControl(Kind, Owner))
        return view;
    if (TControl* periphery = MakePeripheryControl(Kind, Owner))
        return periphery;
    for (auto& [name, make] : Kinds())
        if (name == Kind)
            return make(Owner);
    if (TControl* list = MakeListControl(Kind, Owner))
        return list;
    throw TScriptError("unknown control kind " + Kind);
}

// Answers without making a control. It relies on the three other sets listing each kind that they
// can make.
bool IsKnownKind(const std::string& Kind)
{
    if (std::any_of(Kinds().begin(), Kinds().end(), [&](auto& k) { return k.first == Kind; }))
        return true;
    // The joined list is framed by separators so that only whole names match: a search for ",
    // bar," does not hit ", toolbar,". This requires the lists to be joined with a comma and one
    // space.
    const std::string others = ", " + ListKindList() + ", " + ViewKindList() + ", " + PeripheryKindList() + ",";
    return others.find(", " + Kind + ",") != std::string::npos;
}

std::string KindList()
{
    std::string s;
    for (auto& k : Kinds())
        s += (s.empty() ? "" : ", ") + k.first;
    return s + ", " + ListKindList() + ", " + ViewKindList() + ", " + PeripheryKindList();
}

// Flushes after each line, so the output is complete up to the last event even if the program then
// hangs or ends abruptly, and a reader at the other end of a pipe sees it at once.
void Out(const std::string& Line)
{
    std::printf("%s\n", Line.c_str());
    std::fflush(stdout);
}

// Milliseconds since CreateLabSkin finished; used as the time stamp of the event and modal lines.
int64_t NowMs() { return int64_t(GetTickCount64()) - GStartMs; }

// Never returns null for a missing name but throws, so callers can use the result directly, as
// AddEventAction does.
TControl* NeedControl(const std::string& Name)
{
    auto it = Controls.find(Name);
    if (it == Controls.end())
        throw TScriptError("no control " + Name);
    return it->second;
}

// Searches by address, controls first and then image lists. An object registered under two names
// gives the alphabetically first one, as the maps are sorted. "none" stands for null and "?" for
// an object without a name.
std::string NameOf(TObject* Object)
{
    if (!Object)
        return "none";
    for (auto& [n, c] : Controls)
        if (c == Object)
            return n;
    for (auto& [n, l] : ImageLists)
        if (l == Object)
            return n;
    return "?";
}

// Removes the names of C and of every registered control inside it at any depth, since those are
// destroyed together with their parent. It must run while the controls are alive, because it
// follows their Parent pointers.
void Forget(TControl* C)
{
    for (auto it = Controls.begin(); it != Controls.end();) {
        bool under = false;
        for (TControl* p = it->second; p; p = p->Parent())
            if (p == C) {
                under = true;
                break;
            }
        // erase returns the iterator after the removed one, which keeps the walk valid; advancing
        // the erased iterator would not.
        it = under ? Controls.erase(it) : std::next(it);
    }
}

// Binds printing handlers for the events that the lab reports by default. The handlers hold the
// name as a copy, so a control keeps printing under the name given here.
void WatchEvents(const std::string& Name, TControl* C)
{
    // ev is kept as a bare pointer, so callers must pass a string literal. args is called when the
    // event fires, not when it is bound, so the line shows the state at that moment; without it
    // the event prints no arguments.
    auto notify = [Name](const char* ev, std::function<std::string()> args = nullptr) {
        return TNotifyEvent::FromCallable([Name, ev, args](TObject*) { Event(Name, ev, args ? args() : std::string()); });
    };
    auto mouse = [Name](const char* ev) {
        return TMouseEvent::FromCallable([Name, ev](TObject*, TMouseButton b, TShiftState, int x, int y) {
            Event(Name, ev, ButtonName(b) + " " + std::to_string(x) + "," + std::to_string(y));
        });
    };
    C->OnMouseDown = mouse("OnMouseDown");
    C->OnMouseUp = mouse("OnMouseUp");
    // A check box also reports its new state with the click. The captured pointer b belongs to the
    // control that holds the handler. A form gets no OnClick handler here.
    if (auto* b = dynamic_cast<TbsSkinCheckRadioBox*>(C))
        C->OnClick = notify("OnClick", [b] { return "Checked=" + B(b->Checked()) + " State=" + I(int(b->State())); });
    else if (!dynamic_cast<TCustomForm*>(C))
        C->OnClick = notify("OnClick");
    // The position is read inside each handler, so it is the value that the bar has at the time of
    // the event.
    if (auto* s = dynamic_cast<TbsSkinScrollBar*>(C)) {
        s->OnChange = notify("OnChange", [s] { return "Position=" + I(s->Position()); });
        s->OnLastChange = notify("OnLastChange", [s] { return "Position=" + I(s->Position()); });
        s->OnPageUp = notify("OnPageUp", [s] { return "Position=" + I(s->Position()); });
        s->OnPageDown = notify("OnPageDown", [s] { return "Position=" + I(s->Position()); });
    }
    if (auto* p = dynamic_cast<TbsSkinPanel*>(C)) {
        p->OnChecked = notify("OnChecked", [p] { return "Checked=" + B(p->Checked()); });
        p->OnChangeRollUpState = notify("OnChangeRollUpState", [p] { return "RollUpState=" + B(p->RollUpState()) + " Height=" + I(p->Height()); });
    }
    // These run last. An event property holds one handler, so a set that binds an event already
    // bound above replaces that handler.
    WatchListEvents(Name, C);
    WatchViewEvents(Name, C);
    WatchPeripheryEvents(Name, C);
}

void AddEventAction(const std::string& Name, const std::string& Event, const std::string& Action,
                    const std::string& Target)
{
    // Checked before anything is stored, so Event needs no branch for unknown words.
    if (Action != "free" && Action != "disable" && Action != "modal" && Action != "log")
        throw TScriptError("on NAME.EVENT free|disable|modal|log TARGET expected");
    // Parts of a menu are not in Controls, so NeedControl below would throw for them. Their action
    // is stored without a control lookup.
    if (IsMenuPartName(Name)) {
        // A menu item prints its events by itself.
        GActions[Name + "." + Event].push_back(TAction{Action, Target});
        return;
    }
    // Throws for an unknown control before the action is stored. The target is not checked here;
    // Event looks it up each time, so it may be created later.
    TControl* c = NeedControl(Name);
    GActions[Name + "." + Event].push_back(TAction{Action, Target});
    // Only "log" may need a new handler. The list and view sets are asked first, and a true result
    // means that one of them has dealt with the event.
    if (Action != "log" || LogListEvent(Name, c, Event) || LogViewEvent(Name, c, Event))
        return;
    // Events the lab does not print by itself are bound when asked for.
    auto notify = [Name, Event] { return TNotifyEvent::FromCallable([Name, Event](TObject*) { skinlab::Event(Name, Event, ""); }); };
    // An event that matches no branch gets no new handler; OnClick, for example, is already bound
    // by WatchEvents. The variables s and w stay in scope in the later else branches and may be
    // null there, hence the repeated tests. The handlers write skinlab::Event because the
    // parameter Event hides the function.
    if (Event == "OnMouseEnter")
        c->OnMouseEnter = notify();
    else if (Event == "OnMouseLeave")
        c->OnMouseLeave = notify();
    else if (auto* s = dynamic_cast<TbsSkinScrollBar*>(c); s && Event == "OnUpButtonClick")
        s->OnUpButtonClick = notify();
    else if (s && Event == "OnDownButtonClick")
        s->OnDownButtonClick = notify();
    else if (auto* w = dynamic_cast<TWinControl*>(c); w && Event == "OnKeyDown")
        w->OnKeyDown = TKeyEvent::FromCallable(
            [Name](TObject*, WORD& k, TShiftState) { skinlab::Event(Name, "OnKeyDown", std::to_string(k)); });
}

// The control sets' tables in the order a name is looked up: the lists', the lab's own, the views', the
// periphery's.
std::vector<const TLabTables*> SetTables()
{
    // Built once on the first call. The order of the Add functions is also the order in which
    // PropertyList shows the names.
    static const TLabTables core{PropsOf({AddControlProps, AddButtonProps, AddPanelProps, AddCheckBoxProps,
                                          AddLabelProps, AddScrollBarProps, AddPlainControlProps}),
                                 MethodTable()};
    // PropertyList picks these tables by position, 0 for the lists up to 3 for the periphery, so a
    // change of order has to be made there too.
    return {&ListTables(), &core, &ViewTables(), &PeripheryTables()};
}

void SetProperty(TControl* C, const std::string& Assignment)
{
    // Only the first equals sign separates, and only the value is unescaped: "Caption=a=b" sets
    // Caption to "a=b".
    const size_t eq = Assignment.find('=');
    if (eq == std::string::npos)
        throw TScriptError("expected Prop=Value: " + Assignment);
    const std::string prop = Assignment.substr(0, eq), value = toolscript::Unescape(Assignment.substr(eq + 1));
    // The first table that accepts the name for this control ends the search, so a list control's
    // own entry goes before a general one of the same name in the core table.
    for (const TLabTables* t : SetTables())
        if (SetTableProperty(t->Props, C, prop, value))
            return;
    throw TScriptError("unknown property " + prop + " of " + C->ClassName());
}

// Searches in the same order as SetProperty, so a name is read through the table that also set it,
// provided the table has both directions.
std::string GetProperty(TControl* C, const std::string& Prop)
{
    std::string out;
    for (const TLabTables* t : SetTables())
        if (GetTableProperty(t->Props, C, Prop, out))
            return out;
    throw TScriptError("unknown property " + Prop + " of " + C->ClassName());
}

// Same search as for properties, on the method tables. An error thrown inside the called method
// passes through unchanged; the message below means only that no table took the name.
void CallMethod(TControl* C, const std::string& Method, const std::vector<std::string>& Args)
{
    for (const TLabTables* t : SetTables())
        if (CallTableMethod(t->Methods, C, Method, Args))
            return;
    throw TScriptError("unknown method " + Method + " of " + C->ClassName());
}

std::string PropertyList()
{
    // The lab's own names and the lists' names merged, each once; then the views' and the periphery's.
    const std::vector<const TLabTables*> sets = SetTables();
    std::string s;
    std::vector<std::string> names;
    // Many names are registered for several classes, such as CheckedMode for both buttons and
    // panels, so each is added only if it is not yet there. The core table comes first here,
    // against the lookup order, which affects only the display.
    for (const TLabTables* t : {sets[1], sets[0]})
        for (const TLabProp& d : t->Props)
            if (std::find(names.begin(), names.end(), d.Name) == names.end())
                names.push_back(d.Name);
    for (const std::string& n : names)
        s += (s.empty() ? "" : " ") + n;
    s += " " + TableNames(sets[2]->Props, " ") + " " + TableNames(sets[3]->Props, " ");
    std::string wrapped, line = "   ";
    std::istringstream words(s);
    for (std::string w; words >> w;) {
        // Breaks before a word that would make the line longer than 106 characters, counting the
        // space before it. At 100 characters a word of 5 still fits, giving 106, while one of 6
        // would give 107 and starts a new line.
        if (line.size() + w.size() + 1 > 106) {
            wrapped += line + "\n";
            line = "   ";
        }
        line += " " + w;
    }
    return wrapped + line + "\n";
}

// Couples a list with two skin scroll bars in both directions. Three raw pointers are captured in
// the handlers, so the bars have to live as long as the list still handles messages, and the list
// as long as a bar can change.
void PairList(TControl* List, TControl* VBar, TControl* HBar)
{
    auto* list = dynamic_cast<TWinControl*>(List);
    auto* v = dynamic_cast<TbsSkinScrollBar*>(VBar);
    auto* h = dynamic_cast<TbsSkinScrollBar*>(HBar);
    // A failed cast gives null, so this one test covers both a wrong kind of control and a missing
    // one.
    if (!list || !v || !h)
        throw TScriptError("pair LIST VBAR HBAR needs a windowed list and two scroll bars");
    // List to bars: after every message of the list, the bars follow its scroll state without events.
    auto follow = [list, v, h] {
        for (auto [bar, sb] : {std::pair{v, SB_VERT}, std::pair{h, SB_HORZ}}) {
            SCROLLINFO si{};
            si.fMask = SIF_ALL;
            // False means that the list has no scroll data for this direction; the bar then keeps
            // its last state.
            if (!list->GetScrollInfo(sb, &si))
                continue;
            // The range is set only if it differs from the bar's. This code runs after every
            // message, and usually only the position has moved, for which the cheaper call is
            // enough.
            if (bar->Min() != si.nMin || bar->Max() != si.nMax || bar->PageSize() != int(si.nPage))
                bar->SetRange(si.nMin, si.nMax, si.nPos, int(si.nPage));
            else
                bar->SimplySetPosition(si.nPos);
        }
    };
    // The message goes to the list first, so that follow reads the scroll state after the list has
    // acted on it. In the other order the bars would lag one message behind.
    list->PushHook([follow](TMessage& m, const TWindowHookNext& next) {
        next(m);
        follow();
    });
    // Bars to list: a bar's change scrolls the list to its position.
    for (auto [bar, msg] : {std::pair{v, WM_VSCROLL}, std::pair{h, WM_HSCROLL}}) {
        // Looked up once at pairing, so the bar must already have its name in Controls; otherwise
        // its events are printed under "?".
        const std::string name = NameOf(bar);
        const UINT m = msg;
        // Takes the place of the OnChange handler from WatchEvents, so it prints the same event
        // line itself before it scrolls the list.
        bar->OnChange = TNotifyEvent::FromCallable([list, bar, name, m](TObject*) {
            Event(name, "OnChange", "Position=" + I(bar->Position()));
            // The low word holds the scroll code and the bits above it the position: 300 gives
            // 0x012C0004. The cast through uint32_t comes before the shift, so that a negative
            // value is not sign-extended. The last parameter is 0, as for a window's own scroll
            // bar. The message also passes the hook above, which brings the bars in line with
            // where the list ended up.
            SendMessage(list->Handle(), m, WPARAM(SB_THUMBPOSITION) | (WPARAM(uint32_t(bar->Position())) << 16), 0);
        });
    }
    // Sets the bars once right away; otherwise they would show their own ranges until the list
    // gets its next message.
    follow();
}

}   // namespace skinlab
