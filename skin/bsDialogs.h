// The skinned dialog components' shared pieces: texts by name from the controls' skin.
#pragma once

#include <string>
#include <string_view>

class TbsSkinData;

// A dialog text: when the controls' skin has resource strings, the value of the line named Name (an empty
// value included); the built-in text when no line has that name or no resource strings are linked.
std::string SkinDialogText(TbsSkinData* CtrlSkinData, std::string_view Name, std::string_view BuiltIn);
