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

// A skin may carry its own texts; they serve every control of that skin data until a component is set
// in their place, survive writing and reading, and go with the skin. A skin without them leaves the
// controls their built-in texts.
TEST(SkinResStr, ASkinCarriesItsOwnTextsUntilAComponentIsSet)
{
    TSkinTemp temp;
    const std::string withTexts =
        WriteMiniSkin(temp.Path(), "[RESOURCESTRINGS]\r\nMSG_BTN_OK=好\r\nFLV_LOOKIN=查找范围:\r\nX=a=b\r\n");
    TbsSkinData* sd = new TbsSkinData(nullptr);
    sd->LoadFromFile(withTexts);
    ASSERT_NE(sd->ResourceStrData(), nullptr);
    EXPECT_EQ(sd->ResourceStrData()->GetResStr("msg_btn_ok"), "好");
    EXPECT_EQ(sd->ResourceStrData()->GetResStr("FLV_LOOKIN"), "查找范围:");
    EXPECT_EQ(sd->ResourceStrData()->GetResStr("X"), "a=b");
    EXPECT_EQ(sd->ResourceStrData()->GetResStr("MSG_BTN_CANCEL"), "");
    // Written and read again: the same texts in the same order.
    TMemIniFile ini("");
    sd->WriteSkinDescription(&ini);
    EXPECT_NE(IniText(&ini).find("[RESOURCESTRINGS]\r\nMSG_BTN_OK=好\r\nFLV_LOOKIN=查找范围:\r\nX=a=b\r\n"),
              std::string::npos)
        << IniText(&ini);
    // A component set in their place wins; taken away, the skin's texts serve again.
    TbsResourceStrData* own = new TbsResourceStrData(nullptr);
    sd->SetResourceStrData(own);
    EXPECT_EQ(sd->ResourceStrData()->GetResStr("MSG_BTN_OK"), "OK");
    sd->SetResourceStrData(nullptr);
    EXPECT_EQ(sd->ResourceStrData()->GetResStr("MSG_BTN_OK"), "好");
    // Another skin without texts, or none at all: the controls' built-in texts.
    TSkinTemp other;
    sd->LoadFromFile(WriteMiniSkin(other.Path()));
    EXPECT_EQ(sd->ResourceStrData(), nullptr);
    sd->LoadFromFile(withTexts);
    ASSERT_NE(sd->ResourceStrData(), nullptr);
    sd->ClearSkin();
    EXPECT_EQ(sd->ResourceStrData(), nullptr);
    own->Free();
    sd->Free();
}

} // namespace
