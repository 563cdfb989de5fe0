// The lists' probe skin: the entries the list box, the combo boxes, the edits and the office lists' headers
// read ("listbox", "combobox", "edit", "buttonedit", "menuheader"), every face, item state and button a
// solid rectangle of its own colour, so a pixel of a control tells which face or state was drawn there.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "bsSkinData.h"

namespace listprobe {

// The colours, 0xRRGGBB.
constexpr uint32_t ListFace = 0x204060, ListClient = 0xC0E0F0, ListItem = 0xE0E0E0, ListActive = 0x3060C0,
                   ListFocus = 0x60C030, ListFont = 0x101010, ListActiveFont = 0xFFFF00, ListFocusFont = 0xFF00FF;
constexpr uint32_t ComboFace = 0x806040, ComboActiveFace = 0xA08060, ComboClient = 0xF0E0C0, ComboItem = 0xD0D0A0,
                   ComboFocusItem = 0x40A0A0, ComboActiveItem = 0xB0B0F0, ComboButton = 0x800000,
                   ComboActiveButton = 0xC00000, ComboDownButton = 0xFF4040, ComboDisabledButton = 0x808080,
                   ComboFont = 0x000080, ComboFocusFont = 0xFFFFFF, ComboActiveFont = 0x008000;
constexpr uint32_t EditFace = 0x6040A0, EditActiveFace = 0x8060C0, EditClient = 0xF0F0D0, EditActiveClient = 0xE0F0FF,
                   EditFont = 0x200000, EditActiveFont = 0x002000, EditDisabledFont = 0xA0A0A0,
                   EditButton = 0x00A0A0, EditActiveButton = 0x00C0C0, EditDownButton = 0x00F0F0;
constexpr uint32_t HeaderFace = 0x505050, HeaderFont = 0xFFE000;

// Where the entries' faces go: a picture of the skin and the rectangles handed out of it.
class TSheet {
public:
    virtual ~TSheet() = default;
    // A new w x h rectangle of the picture filled with rgb.
    virtual TRect Place(int w, int h, uint32_t rgb) = 0;
    // Fills a rectangle of the picture with rgb.
    virtual void Fill(const TRect& r, uint32_t rgb) = 0;
};

// Puts the probe entries into SD, drawn on Sheet, which is SD's picture PictureIndex; entries of the same
// names are replaced, except those named in Keep. The listbox face is 100 x 80 with a 4-pixel frame and
// item faces of 60 x 18; the combobox 100 x 22 with a button of 17 x 18 in its right cap; the edits 80 x 22,
// three-part, the buttonedit with a button.
void AddEntries(TbsSkinData* SD, int PictureIndex, TSheet& Sheet, const std::set<std::string>& Keep = {});

// Lays the probe entries over the skin SD holds (the other entries, the scroll bars' among them, stay the
// loaded skin's, as do those named in Keep) in a picture of their own; the change is announced to the forms
// as a skin change.
void ApplyListProbe(TbsSkinData* SD, const std::set<std::string>& Keep = {});

TColor Color(uint32_t rgb);

}   // namespace listprobe
