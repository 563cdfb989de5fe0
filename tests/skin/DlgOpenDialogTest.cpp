// The open and save dialogs' pieces: the tool glyphs.
#include <cstdlib>

#include "DlgTestSupport.h"
#include "PngImage.h"
#include "bsPngImageList.h"
#include "bsSkinShellCtrls_Dialogs.h"

namespace {

class SkinOpenDialog : public TDlgFixture {};

TEST_F(SkinOpenDialog, TheFiveToolGlyphsAre16By16WithAlpha)
{
    auto* list = new TbsPngImageList(Form);
    list->SetPngWidth(16);
    list->SetPngHeight(16);
    const char* names[] = {"BS_BACK_PNG", "BS_UP_PNG", "BS_NEWFOLDER_PNG", "BS_LVSTYLE_PNG", "BS_STRETCH_PNG"};
    for (const char* n : names)
        EXPECT_TRUE(AddDialogGlyph(list, n)) << n;
    EXPECT_FALSE(AddDialogGlyph(list, "BS_NOPE_PNG"));
    ASSERT_EQ(list->PngImages()->Count(), 5);
    for (int i = 0; i < 5; ++i) {
        TbsPngImage* png = list->PngImages()->GetItem(i)->PngImage();
        EXPECT_EQ(png->Width(), 16) << names[i];
        EXPECT_EQ(png->Height(), 16) << names[i];
        ASSERT_NE(png->AlphaScanline(0), nullptr) << names[i];
        int clear = 0, opaque = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint8_t a = png->AlphaScanline(y)[x];
                clear += a == 0;
                opaque += a == 255;
            }
        EXPECT_GT(clear, 0) << names[i];
        EXPECT_GT(opaque, 40) << names[i];
    }
    // Kept for a look at them when asked for.
    if (const char* dir = std::getenv("DIALOG_GLYPHS_OUT"))
        for (int i = 0; i < 5; ++i)
            list->PngImages()->GetItem(i)->PngImage()->SaveToFile(std::string(dir) + "/" + names[i] + ".png");
}

}   // namespace
