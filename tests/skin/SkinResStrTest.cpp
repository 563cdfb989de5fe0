// The resource strings: the built-in lines, lookups by name, replacing the lines.
#include "SkinModelTestSupport.h"

namespace {

TEST(SkinResStr, TheBuiltInLinesInOrder)
{
    TbsResourceStrData* rs = new TbsResourceStrData(nullptr);
    ASSERT_EQ(rs->ResStrings()->Count(), 131);
    EXPECT_EQ(rs->ResStrings()->Strings(0), "MI_MINCAPTION=Mi&nimize");
    EXPECT_EQ(rs->ResStrings()->Strings(12), "RESTORE_HINT=Restore");
    EXPECT_EQ(rs->ResStrings()->Strings(130), "DBNAV_REFRESH=REFRESH");
    EXPECT_EQ(rs->CharSet(), 1);
    for (const char* hint : {"MINBUTTON_HINT=Minimize", "MAXBUTTON_HINT=Maximize", "CLOSEBUTTON_HINT=Close",
                             "TRAYBUTTON_HINT=Minimize to Tray", "ROLLUPBUTTON_HINT=Roll Up", "MENUBUTTON_HINT=System menu"})
        EXPECT_GE(rs->ResStrings()->IndexOf(hint), 0) << hint;
    rs->Free();
}

TEST(SkinResStr, LookupsIgnoreCaseTakeTheFirstAndTheTextAfterTheFirstEquals)
{
    TbsResourceStrData* rs = new TbsResourceStrData(nullptr);
    EXPECT_EQ(rs->GetResStr("mi_maxcaption"), "Ma&ximize");
    EXPECT_EQ(rs->GetResStr("FLV_LOOKIN"), "Look in: ");
    EXPECT_EQ(rs->GetResStr("NO_SUCH_NAME"), "");
    EXPECT_EQ(rs->GetResStr("FIND_REPLACE_ALL"), "Replace All");
    TStringList lines;
    lines.SetText("A=x=y\r\nB=first\r\nb=second\r\nnoequals\r\n");
    rs->SetResStrings(&lines);
    EXPECT_EQ(rs->ResStrings()->Count(), 4);
    EXPECT_EQ(rs->GetResStr("a"), "x=y");
    EXPECT_EQ(rs->GetResStr("B"), "first");
    EXPECT_EQ(rs->GetResStr("noequals"), "");
    EXPECT_EQ(rs->GetResStr("MI_MAXCAPTION"), "");
    rs->Free();
}

} // namespace
