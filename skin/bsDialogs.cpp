// The skinned dialog components' shared pieces.
#include "bsDialogs.h"

#include "SysUtils.h"
#include "bsSkinData.h"

std::string SkinDialogText(TbsSkinData* CtrlSkinData, std::string_view Name, std::string_view BuiltIn)
{
    if (CtrlSkinData && CtrlSkinData->ResourceStrData()) {
        TStrings* lines = CtrlSkinData->ResourceStrData()->ResStrings();
        for (int i = 0, n = lines->Count(); i < n; ++i) {
            const std::string line = lines->Strings(i);
            const size_t eq = line.find('=');
            if (eq != std::string::npos && SameText(std::string_view(line).substr(0, eq), Name))
                return line.substr(eq + 1);
        }
    }
    return std::string(BuiltIn);
}
