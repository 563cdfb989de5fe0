// The skin description: value codecs, point and rectangle parsing, lists, "FORMINFO" with its two rules,
// and the description writer's order and line ends.
#include "SkinModelTestSupport.h"

#include "SysUtils.h"

namespace {

struct TRectCase {
    const char* Text;
    TRect Expected;
};

// The text is cut at the commas, then each part keeps its digits and a minus that comes before the
// first of them. So "x3y" gives 3, "2a1" gives 21 and "--2" gives -2.
TEST(SkinDesc, ParsesRectanglesKeepingOnlyDigitsAndLeadingMinus)
{
    const TRectCase cases[] = {
        {"3,21,143,115", {3, 21, 143, 115}},
        {"3 , 21 , 143 , 115", {3, 21, 143, 115}},
        {"-5,7,-1,0", {-5, 7, -1, 0}},
        {"x3y,2a1,1-4,5", {3, 21, 14, 5}},   // a minus after a digit is dropped
        {"1,2,3,4,5,6", {1, 2, 3, 4}},       // extra parts are ignored
        {"--2,+3,0,0", {-2, 3, 0, 0}},
        {"0,0,0,0", {0, 0, 0, 0}},
        {"-1234567890,2147483647,0,0", {-1234567890, 2147483647, 0, 0}}, // ten digits
        {"1a2b3c4d5e6f7g8h9i0,x-1y2,-0,0", {1234567890, -12, 0, 0}},
    };
    for (const TRectCase& c : cases)
        EXPECT_EQ(ParseSkinRect(c.Text), c.Expected) << c.Text;
    // Points follow the same rule for each part, and parts after the second are ignored.
    EXPECT_EQ(ParseSkinPoint("-5,7"), (TPoint{-5, 7}));
    EXPECT_EQ(ParseSkinPoint(" 8 , 9 , 10"), (TPoint{8, 9}));
}

// The message quotes what is left of a part after stripping, not the part as written. A lone minus
// therefore shows up as an empty text, just like a missing part. Eleven nines keep all their
// digits but do not fit into 32 bits.
TEST(SkinDesc, ARectangleOrPointPartWithoutDigitsRaisesTheConversionError)
{
    struct TCase {
        const char* Text;
        bool Point;
        const char* Message;
    } cases[] = {
        {"5", true, "'' is not a valid integer value"},
        {"", true, "'' is not a valid integer value"},
        {"5,-", true, "'' is not a valid integer value"},
        {"1,2,3", false, "'' is not a valid integer value"},
        {"1,,3,4", false, "'' is not a valid integer value"},
        {"99999999999,1", true, "'99999999999' is not a valid integer value"},
    };
    for (const TCase& c : cases) {
        try {
            if (c.Point)
                ParseSkinPoint(c.Text);
            else
                ParseSkinRect(c.Text);
            // Reached only when the parser returned instead of raising.
            ADD_FAILURE() << c.Text << " parsed";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), c.Message) << c.Text;
        }
    }
}

// Many readers tell a missing key from an unknown word and answer them differently, so the two
// cases are checked apart.
TEST(SkinDesc, ValueReadersTakeTheirDefaultsAndTheirOddWords)
{
    auto ini = IniOf("[s]\r\nflag2=2\r\nflag1=1\r\nflagx=true\r\n"
                     "st1=fsbold,fsunderline\r\nst2=FSBOLD\r\nst3=xxfsboldyy fsstrikeout\r\n"
                     "al1=taleftjustify\r\nal2=center\r\nal3=tacenter\r\n"
                     "sh=sthorz\r\nsv=stvert\r\nsx=stretch\r\n"
                     "mk=mkpush\r\nmx=morph\r\nie=ieinvert\r\nix=brightness\r\n"
                     "c6=cmrollup\r\nc7=cmminimizetotray\r\ncx=close\r\nrect=\r\n");
    TMemIniFile* i = ini.get();
    // Only a 1 counts as true. A 2, the word "true" and a missing key all give false.
    EXPECT_TRUE(ReadSkinBool(i, "s", "flag1"));
    EXPECT_FALSE(ReadSkinBool(i, "s", "flag2"));
    EXPECT_FALSE(ReadSkinBool(i, "s", "flagx"));
    EXPECT_FALSE(ReadSkinBool(i, "s", "missing"));

    EXPECT_EQ(ReadSkinFontStyles(i, "s", "st1"), (TFontStyles{fsBold, fsUnderline}));
    // The style words are matched in lower case only, but anywhere in the text, which is why
    // "xxfsboldyy" still gives bold.
    EXPECT_EQ(ReadSkinFontStyles(i, "s", "st2"), TFontStyles{});
    EXPECT_EQ(ReadSkinFontStyles(i, "s", "st3"), (TFontStyles{fsBold, fsStrikeOut}));

    EXPECT_EQ(ReadSkinAlignment(i, "s", "al1"), taLeftJustify);
    // A word that is not known becomes right alignment, while a missing key gives centre.
    EXPECT_EQ(ReadSkinAlignment(i, "s", "al2"), taRightJustify);
    EXPECT_EQ(ReadSkinAlignment(i, "s", "al3"), taCenter);
    EXPECT_EQ(ReadSkinAlignment(i, "s", "missing"), taCenter);

    EXPECT_EQ(ReadStretchType(i, "s", "sh"), bsstHorz);
    EXPECT_EQ(ReadStretchType(i, "s", "sv"), bsstVert);
    // An unknown word falls to the horizontal type; only a missing key gives the full one.
    EXPECT_EQ(ReadStretchType(i, "s", "sx"), bsstHorz);
    EXPECT_EQ(ReadStretchType(i, "s", "missing"), bsstFull);

    EXPECT_EQ(ReadMorphKind(i, "s", "mk"), mkPush);
    EXPECT_EQ(ReadMorphKind(i, "s", "mx"), mkDefault);
    EXPECT_EQ(ReadInActiveEffect(i, "s", "ie"), ieInvert);
    // Even "brightness" is not a known word and ends as gray scale, although a missing key does
    // give the brightness effect.
    EXPECT_EQ(ReadInActiveEffect(i, "s", "ix"), ieGrayScale);
    EXPECT_EQ(ReadInActiveEffect(i, "s", "missing"), ieBrightness);

    EXPECT_EQ(ReadStdCommand(i, "s", "c6"), cmRollUp);
    EXPECT_EQ(ReadStdCommand(i, "s", "c7"), cmMinimizeToTray);
    // An unknown word ends at the same command as "cmminimizetotray", whereas a missing key gives
    // the default command.
    EXPECT_EQ(ReadStdCommand(i, "s", "cx"), cmMinimizeToTray);
    EXPECT_EQ(ReadStdCommand(i, "s", "missing"), cmDefault);

    EXPECT_EQ(ReadSkinRect(i, "s", "missing"), TRect{});
    // The key exists but is empty, so it is parsed and fails. Only a missing key gives the zero
    // rectangle.
    EXPECT_THROW(ReadSkinRect(i, "s", "rect"), EConvertError);
}

TEST(SkinDesc, WritersGiveTheTextTheReadersTakeBack)
{
    TMemIniFile ini("");
    WriteSkinRect(&ini, "s", "r", TRect{-5, 7, 0, 12});
    WriteSkinPoint(&ini, "s", "p", TPoint{-5, 7});
    WriteSkinBool(&ini, "s", "b", true);
    // Given in the other order on purpose. A set keeps no order, so the text follows the writer's
    // own, with bold before strikeout.
    WriteSkinFontStyles(&ini, "s", "f", TFontStyles{fsStrikeOut, fsBold});
    WriteSkinAlignment(&ini, "s", "a", taRightJustify);
    EXPECT_EQ(ini.ReadString("s", "r", ""), "-5,7,0,12");
    EXPECT_EQ(ini.ReadString("s", "p", ""), "-5,7");
    EXPECT_EQ(ini.ReadString("s", "b", ""), "1");
    EXPECT_EQ(ini.ReadString("s", "f", ""), "fsbold,fsstrikeout");
    EXPECT_EQ(ini.ReadString("s", "a", ""), "tarightjustify");
    EXPECT_EQ(ReadSkinRect(&ini, "s", "r"), (TRect{-5, 7, 0, 12}));
    EXPECT_EQ(ReadSkinPoint(&ini, "s", "p"), (TPoint{-5, 7}));
}

TEST(SkinDesc, SplitsListLinesAtTheFirstColon)
{
    EXPECT_EQ(SplitSkinEntry("panel:panel"), (std::pair<std::string, std::string>{"panel", "panel"}));
    // Only the first colon separates, so the rest, "b:button", is the kind as a whole.
    EXPECT_EQ(SplitSkinEntry("a:b:button"), (std::pair<std::string, std::string>{"a", "b:button"}));
    // A line without a colon gives two empty texts, the same result as a lone colon.
    EXPECT_EQ(SplitSkinEntry("nocolon"), (std::pair<std::string, std::string>{}));
    EXPECT_EQ(SplitSkinEntry(":"), (std::pair<std::string, std::string>{"", ""}));
}

// The count is limited by the highest numbered key plus one, and by 10000. In [a] key 2 brings a
// billion down to 3, and in [e] key 15000 would allow 15001, so the upper limit applies. A
// negative count gives 0.
TEST(SkinDesc, ListCountsAreBoundedByTheKeysPresent)
{
    auto ini = IniOf("[a]\r\ncount=1000000000\r\n0=x\r\n1=y\r\n2=z\r\n"
                     "[b]\r\ncount=-4\r\n0=x\r\n"
                     "[c]\r\ncount=3\r\n0=x\r\n2=z\r\n"
                     "[d]\r\ncount=2\r\n00=x\r\n7=y\r\n"
                     "[e]\r\ncount=20000\r\n15000=x\r\n");
    EXPECT_EQ(ReadSkinListCount(ini.get(), "a", "count"), 3);
    EXPECT_EQ(ReadSkinListCount(ini.get(), "b", "count"), 0);
    // The gap at 1 does not lower the count, otherwise entry 2 would be lost.
    EXPECT_EQ(ReadSkinListCount(ini.get(), "c", "count"), 3);
    EXPECT_EQ(ReadSkinListCount(ini.get(), "d", "count"), 2);
    EXPECT_EQ(ReadSkinListCount(ini.get(), "e", "count"), 10000);
    EXPECT_EQ(ReadSkinListCount(ini.get(), "missing", "count"), 0);

    TStringList names;
    auto pics = IniOf("[PICTURES]\r\nactivepicturescount=3\r\n0=a.bmp\r\n2=c.bmp\r\n");
    ReadSkinStrings(pics.get(), "PICTURES", "activepictures", &names);
    EXPECT_EQ(names.Text(), "a.bmp\r\n\r\nc.bmp\r\n");
    TMemIniFile out("");
    WriteSkinStrings(&out, "PICTURES", "activepictures", &names);
    EXPECT_EQ(IniText(&out), "[PICTURES]\r\nactivepicturescount=3\r\n0=a.bmp\r\n1=\r\n2=c.bmp\r\n\r\n");
}

TEST(SkinDesc, RequiredSectionsAreCheckedInOrder)
{
    auto full = IniOf("[VERSION]\r\n[PICTURES]\r\n[FORMINFO]\r\n[SKINOBJECTS]\r\n[SKINCONTROLS]\r\n");
    // The lower-case [pictures] is accepted, since the section reported is FORMINFO. SKINCONTROLS
    // is missing as well, but only the first in order is named.
    auto lacking = IniOf("[VERSION]\r\n[pictures]\r\n[SKINOBJECTS]\r\n");
    EXPECT_TRUE(IsValidSkinIni(full.get()));
    EXPECT_FALSE(IsValidSkinIni(lacking.get()));
    EXPECT_EQ(MissingSkinSection(lacking.get()), "FORMINFO");
    try {
        CheckSkinIni(lacking.get());
        ADD_FAILURE();
    } catch (const EbsSkinError& e) {
        EXPECT_STREQ(e.what(), "Skin description lacks section [FORMINFO]");
    }
}

// FORMINFO read into a fresh component, with or without a mask name.
struct TFormInfoCase {
    const char* Text;
    bool Mask;
    TPoint LT;
    // The expected mask area after reading, which can differ from the one in the text.
    TRect MaskArea;
    TPoint HitLT;
};

// In the first case 2,2 lies outside the client rectangle and moves to its corner 3,21. In the
// fourth, 10,10,100,130 joined with 3,21,143,115 gives 3,10,143,130, and the hit-test corner 7,0
// is replaced as a whole by 4,30 because one of its coordinates is 0.
TEST(SkinDesc, FormInfoAppliesTheMaskRuleThenTheCornerRule)
{
    const TFormInfoCase cases[] = {
        // The corner rule moves LT onto the client rectangle.
        {"clientrect=3,21,143,115\r\nlefttoppoint=2,2\r\nrightbottompoint=140,100\r\n", false, {3, 21}, {}, {}},
        // Unless RB and LT share a coordinate.
        {"clientrect=3,21,143,115\r\nlefttoppoint=2,2\r\nrightbottompoint=2,100\r\n", false, {2, 2}, {}, {}},
        // With a mask an empty mask area becomes the client rectangle, and hit-test corners with a 0
        // take the corner points as read (before the corner rule).
        {"clientrect=3,21,143,115\r\nlefttoppoint=2,2\r\nrightbottompoint=140,100\r\n", true, {3, 21},
         {3, 21, 143, 115}, {2, 2}},
        // A mask area is widened to hold the client rectangle.
        {"clientrect=3,21,143,115\r\nmaskrectarea=10,10,100,130\r\nhittestlefttoppoint=7,0\r\n"
         "lefttoppoint=4,30\r\nrightbottompoint=100,100\r\n",
         true, {4, 30}, {3, 10, 143, 130}, {4, 30}},
        // Without a mask nothing of that happens.
        {"maskrectarea=0,0,0,0\r\nhittestlefttoppoint=0,5\r\n", false, {0, 0}, {}, {0, 5}},
    };
    for (const TFormInfoCase& c : cases) {
        auto ini = IniOf(std::string("[FORMINFO]\r\n") + c.Text);
        TbsSkinData* sd = new TbsSkinData(nullptr);
        // The mask rule goes by the name alone, so it is set by hand and no mask picture is
        // needed.
        sd->FMaskName = c.Mask ? "mask.bmp" : "";
        sd->ReadFormInfo(ini.get());
        EXPECT_EQ(sd->LTPoint, c.LT) << c.Text;
        EXPECT_EQ(sd->MaskRectArea, c.MaskArea) << c.Text;
        EXPECT_EQ(sd->HitTestLTPoint, c.HitLT) << c.Text;
        sd->Free();
    }
}

TEST(SkinDesc, ListReadersCompareKindWordsExactlyAndSkipTheRest)
{
    auto ini = IniOf("[SKINOBJECTS]\r\ncount=5\r\n0=a:menuItem\r\n1=b:menuitem\r\n3=c\r\n4=d:caption\r\n"
                     "[SKINCONTROLS]\r\ncount=1000000000\r\n0=x:Button\r\n1=panel:panel\r\n2=a:b:button\r\n"
                     "3=m:menubutton\r\n4=cl:checklistbox\r\n5=ud:updown\r\n6=:\r\n7=panel:memo\r\n");
    TbsSkinData* sd = new TbsSkinData(nullptr);
    sd->ReadSkinObjects(ini.get());
    sd->ReadSkinControls(ini.get());
    ASSERT_EQ(sd->ObjectList->Count(), 2);
    EXPECT_EQ(sd->ObjectList->Items(0)->ClassName(), "TbsDataSkinMenuItem");
    EXPECT_EQ(sd->ObjectList->Items(0)->IDName, "b");
    EXPECT_EQ(sd->ObjectList->Items(1)->ClassName(), "TbsDataSkinCaption");
    ASSERT_EQ(sd->CtrlList->Count(), 5);
    const char* classes[] = {"TbsDataSkinPanelControl", "TbsDataSkinMenuButtonControl", "TbsDataSkinCheckListBox",
                             "TbsDataSkinUpDownControl", "TbsDataSkinMemoControl"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sd->CtrlList->Items(i)->ClassName(), classes[i]);
    // A menu button is also a button by class, so code that looks for buttons finds it too.
    EXPECT_TRUE(sd->CtrlList->Items(1)->Is<TbsDataSkinButtonControl>());
    // Duplicate names load; lookups find the first.
    EXPECT_EQ(sd->GetControlIndex("panel"), 0);
    EXPECT_EQ(sd->GetControlIndex("Panel"), -1);
    sd->Free();
}

// Checks names, order and number of keys as well as values, since a changed order would alter the
// text of a saved skin.
TEST(SkinDesc, TheWriterErasesEachSectionAndWritesItInOrderWithCrLf)
{
    TbsSkinData* sd = new TbsSkinData(nullptr);
    sd->SkinName = "S";
    sd->FPictureName = "p.bmp";
    sd->FActivePicturesNames->Add("a.bmp");
    sd->ObjectList->Add(new TbsDataSkinMainMenuBarButton("mb"));
    // An object of the plain base class, to see how the writer treats an entry without a kind.
    sd->ObjectList->Add(new TbsDataSkinObject("base"));
    sd->CtrlList->Add(new TbsDataSkinCheckListBox("cl"));
    sd->CtrlList->Add(new TbsDataSkinMemoControl("me"));
    // Stale keys and sections the writer replaces.
    auto ini = IniOf("[FORMINFO]\r\nstale=1\r\n[mb]\r\nstale=1\r\n[keep]\r\nx=1\r\n");
    sd->WriteSkinDescription(ini.get());
    TStringList sections;
    ini->ReadSections(&sections);
    // FORMINFO stood first in the input but now comes after keep, because an erased section is
    // added again at the end.
    EXPECT_EQ(sections.Text(), "keep\r\nVERSION\r\nPICTURES\r\nFORMINFO\r\nPOPUPWINDOW\r\nLAYERFRAME\r\nHINTWINDOW\r\n"
                               "SKINCOLORS\r\nSKINOBJECTS\r\nmb\r\nbase\r\nSKINCONTROLS\r\ncl\r\nme\r\n");
    EXPECT_FALSE(ini->ValueExists("FORMINFO", "stale"));
    EXPECT_FALSE(ini->ValueExists("mb", "stale"));
    EXPECT_EQ(ini->ReadString("SKINOBJECTS", "0", ""), "mb:mainmenubarbutton");
    // The base class has no kind word, so nothing follows the colon.
    EXPECT_EQ(ini->ReadString("SKINOBJECTS", "1", ""), "base:");
    EXPECT_EQ(ini->ReadString("SKINCONTROLS", "0", ""), "cl:checklistbox");
    EXPECT_EQ(ini->ReadString("SKINCONTROLS", "1", ""), "me:memo");
    // Never set in this test; it is the command the button starts with, and it is written all the
    // same.
    EXPECT_EQ(ini->ReadString("mb", "command", ""), "cmclose");
    TStringList keys;
    ini->ReadSection("VERSION", &keys);
    EXPECT_EQ(keys.Text(), "ver\r\nskinname\r\nskinauthor\r\nauthoremail\r\nauthorurl\r\nskincomments\r\n");
    ini->ReadSection("PICTURES", &keys);
    // The count comes before the numbered names, and a single picture gives the single key 0.
    EXPECT_EQ(keys.Text(), "picture\r\ninactivepicture\r\nmask\r\nactivepicturescount\r\n0\r\n");
    ini->ReadSection("FORMINFO", &keys);
    // The total with the first and last key pins down the extent of the section without listing
    // every key.
    EXPECT_EQ(keys.Count(), 32);
    EXPECT_EQ(keys.Strings(0), "lefttoppoint");
    EXPECT_EQ(keys.Strings(31), "mainmenubartransparent");
    ini->ReadSection("SKINCOLORS", &keys);
    EXPECT_EQ(keys.Count(), 8);
    // The first line feed has to come straight after the first carriage return.
    EXPECT_EQ(IniText(ini.get()).find('\n') - 1, IniText(ini.get()).find('\r'));
    sd->Free();
}

} // namespace
