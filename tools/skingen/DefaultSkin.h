// The project's own default skin, drawn and described in code.
#pragma once

class TbsSkinData;

// Fills an empty skin data component with the default skin: the frame picture and its mask, the five
// sheets, their file names, the frame geometry, the single entries, 13 window-part objects and 68
// control entries. The component ends loaded (Empty false); nothing is sent to any form.
void BuildDefaultSkin(TbsSkinData* SD);
