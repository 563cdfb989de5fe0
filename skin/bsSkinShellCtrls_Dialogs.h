// The skinned shell dialogs' shared pieces: the five tool glyphs of the dialogs' tool bars.
#pragma once

#include <string>

class TbsPngImageList;

// Registers the five tool glyphs as program resources ("BS_BACK_PNG", "BS_UP_PNG", "BS_NEWFOLDER_PNG",
// "BS_LVSTYLE_PNG", "BS_STRETCH_PNG"; 16 x 16 PNG with alpha).
void RegisterDialogGlyphs();
// Appends the glyph of that name to a PNG image list; false for another name.
bool AddDialogGlyph(TbsPngImageList* List, const std::string& Name);
