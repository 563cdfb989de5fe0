// shellview: the shell views and the file controls of the skin set, headless or on X.
#pragma once

#include <string>

class TForm;
class TbsSkinData;

namespace shellview {

// The gallery: every view and file control on one form, linked, the tree rooted at Root, the views on
// Folder; with Skin the skin data given to every control (null: the plain look).
TForm* BuildGallery(const std::string& Root, const std::string& Folder, TbsSkinData* Skin);
// The default skin in a skin data owned by Owner.
TbsSkinData* LoadDefaultSkinData(TForm* Owner);
// The display self-test on a tree of its own: prints "ok STEP" or "FAIL STEP: why"; 0 when every step
// passed.
int RunSelfTest();

}   // namespace shellview
