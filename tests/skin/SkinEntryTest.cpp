// The window-part objects, the single entries and the control entries: defaults of a section without keys
// against the constructors', written key order, round trips, and the quirks of single kinds.
#include "SkinModelTestSupport.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "SysUtils.h"

namespace {

// An entry of either list, as key views.
struct TAnyEntry {
    // Make fills one of the two pointers and leaves the other null. The methods below test Obj
    // first and otherwise use Ctrl unchecked, so one of them must be set before any call.
    TbsDataSkinObject* Obj = nullptr;
    TbsDataSkinControl* Ctrl = nullptr;
    // The struct owns the entry it holds. Free also runs on the pointer that stayed null. A copy
    // of the struct would free the same entry twice, so pass it by reference or through the
    // unique_ptr from Make.
    ~TAnyEntry()
    {
        TObject::Free(Obj);
        TObject::Free(Ctrl);
    }
    // The views point straight at the fields of the entry: FillDistinct writes through them and
    // SkinKeyText reads through them. They are valid only as long as the entry lives.
    TSkinKeyViews Keys()
    {
        TSkinKeyViews k;
        if (Obj)
            Obj->GetSkinKeys(k);
        else
            Ctrl->GetSkinKeys(k);
        return k;
    }
    void Load(TCustomIniFile* Ini) { Obj ? Obj->LoadFromFile(Ini) : Ctrl->LoadFromFile(Ini); }
    void Save(TCustomIniFile* Ini) { Obj ? Obj->SaveToFile(Ini) : Ctrl->SaveToFile(Ini); }
    // A snapshot as text, so later changes to the entry do not show in it. The map sorts by key
    // name and loses the written order, which is why the order tests go through Keys() and
    // ReadSection.
    std::map<std::string, std::string> Values()
    {
        std::map<std::string, std::string> v;
        for (const TSkinKeyView& k : Keys())
            v[std::string(k.Key)] = SkinKeyText(k);
        return v;
    }
};

// The name is also the section the entry reads and writes, which is why the sections in these
// tests are called [e]. A kind word the factory does not know leaves both pointers null.
std::unique_ptr<TAnyEntry> Make(bool Object, const std::string& Kind, const std::string& Name = "e")
{
    auto e = std::make_unique<TAnyEntry>();
    if (Object)
        e->Obj = CreateSkinObject(Kind, Name);
    else
        e->Ctrl = CreateSkinControl(Kind, Name);
    return e;
}

struct TKindCase {
    // Picks the factory. The flag is needed because the word "button" names one kind among the
    // objects and another among the controls.
    bool Object;
    const char* Kind;
    std::set<std::string> CtorDiffers; // keys whose constructor value differs from the key default
};

// One row per kind, 8 objects and 29 controls. The loops below cover just the kinds listed here,
// so a new kind needs a row, and a change to a constructor value or a key default may need a
// change to the key set of its row.
const TKindCase KindCases[] = {
    {true, "menuitem", {"fontname", "fontheight", "animateinterval"}},
    {true, "mainmenubaritem", {"fontname", "fontheight", "animateinterval"}},
    {true, "stdbutton", {"command"}},
    {true, "mainmenubarbutton", {"command"}},
    {true, "button", {}},
    {true, "caption", {"fontname", "fontheight", "alignment", "animateinterval", "glowsize", "quickbuttonalphamaskpictureindex"}},
    {true, "animate", {"countframes", "timerinterval", "command"}},
    {true, "userobject", {}},
    {false, "panel", {"grippertransparentcolor", "buttontransparentcolor"}},
    {false, "expanel", {"buttonstransparentcolor"}},
    {false, "menubutton", {"animateinterval"}},
    {false, "button", {"animateinterval"}},
    {false, "checkradio", {}},
    {false, "gauge", {"progresstransparentcolor"}},
    {false, "splitter", {"grippertransparentcolor"}},
    {false, "trackbar", {"buttontransparentcolor"}},
    {false, "label", {}},
    {false, "stdlabel", {}},
    {false, "updown", {}},
    {false, "grid", {}},
    {false, "tab", {"buttontransparentcolor", "dividertransparentcolor"}},
    {false, "mainmenubar", {}},
    {false, "controlbar", {"itemoffset1", "itemoffset2"}},
    {false, "appmenu",
     {"itemoffset1", "itemoffset2", "pageitemoffset1", "pageitemoffset2", "fontname", "fontheight", "fontpageheight"}},
    {false, "memo", {}},
    {false, "edit", {}},
    {false, "checklistbox", {"vscrollbarname", "hscrollbarname", "bothhscrollbarname"}},
    {false, "listbox", {"vscrollbarname", "hscrollbarname", "bothhscrollbarname"}},
    {false, "combobox", {}},
    {false, "scrollbar", {"thumbtransparentcolor", "glyphtransparentcolor"}},
    {false, "spinedit", {}},
    {false, "scrollbox", {}},
    {false, "treeview", {"bgcolor"}},
    {false, "bevel", {}},
    {false, "slider", {}},
    {false, "listview", {"bgcolor"}},
    {false, "richedit", {"fontheight", "bgcolor"}},
};

TEST(SkinEntry, EveryKindWordIsInTheTablesAndWrittenBack)
{
    // Literal counts, so that adding a kind to the tables fails here and points to KindCases,
    // whose size nothing else compares.
    EXPECT_EQ(SkinObjectKinds().size(), 8u);
    EXPECT_EQ(SkinControlKinds().size(), 29u);
    for (const TKindCase& c : KindCases) {
        auto e = Make(c.Object, c.Kind);
        // Ends the test on an unknown word, before the next line would ask for the kind word of a
        // null entry.
        ASSERT_TRUE(e->Obj || e->Ctrl) << c.Kind;
        EXPECT_EQ(c.Object ? SkinObjectKindWord(e->Obj) : SkinControlKindWord(e->Ctrl), c.Kind);
    }
    // Kind words are case-sensitive: "button" creates a control, "Button" gives null.
    EXPECT_EQ(CreateSkinControl("Button", "x"), nullptr);
    // An object of the base class itself belongs to no kind, so its word is the empty string.
    TbsDataSkinControl base("b");
    EXPECT_EQ(SkinControlKindWord(&base), "");
}

TEST(SkinEntry, ConstructorDefaultsDifferFromKeyDefaultsOnlyWhereTheKindSaysSo)
{
    // The section exists but holds no key, so whatever Load puts into a field is the default that
    // goes with its key.
    auto empty = IniOf("[e]\r\n");
    for (const TKindCase& c : KindCases) {
        // This entry is never loaded and keeps its constructor values, while the second one goes
        // through Load. Both are of one class and so have the same keys to compare.
        auto built = Make(c.Object, c.Kind);
        auto read = Make(c.Object, c.Kind);
        read->Load(empty.get());
        auto a = built->Values(), b = read->Values();
        std::set<std::string> differs;
        for (auto& [key, value] : a)
            if (b[key] != value)
                differs.insert(key);
        // The sets must be equal, so the check works both ways: a difference that is not listed
        // fails, and so does a listed key whose two values have become the same.
        EXPECT_EQ(differs, c.CtorDiffers) << c.Kind;
    }
}

TEST(SkinEntry, KeyDefaultsOfASectionWithoutKeys)
{
    // The test above only compares two sources of defaults and would not notice both changing
    // together. These rows pin the texts themselves. Colours appear in decimal, so 16711680 is
    // 0xFF0000, and a picture index of -1 means no picture.
    struct TCase {
        bool Object;
        const char* Kind;
        const char* Key;
        const char* Text;
    } cases[] = {
        {false, "button", "animateinterval", "25"},
        {false, "panel", "grippertransparentcolor", "0"},
        {false, "panel", "alignment", "tacenter"},
        {false, "controlbar", "itemoffset1", "3"},
        {false, "listbox", "vscrollbarname", "vscrollbar"},
        {false, "listbox", "hscrollbarname", "hscrollbar"},
        {false, "listbox", "bothhscrollbarname", "bothhscrollbar"},
        {false, "combobox", "listboxname", ""},
        {false, "stdlabel", "activefontcolor", "16711680"},
        {false, "treeview", "bgcolor", "0"},
        {false, "richedit", "fontheight", "13"},
        {false, "appmenu", "itemoffset1", "3"},
        {false, "appmenu", "pageitemoffset1", "10"},
        {false, "appmenu", "fontpageheight", "16"},
        {false, "scrollbar", "thumbtransparentcolor", "0"},
        {false, "tab", "updown", ""},
        {false, "tab", "bgpictureindex", "-1"},
        {false, "mainmenubar", "menubaritem", ""},
        {false, "edit", "pictureindex", "-1"},
        {false, "edit", "stretchtype", "stfull"},
        {true, "stdbutton", "command", "cmdefault"},
        {true, "animate", "countframes", "1"},
        {true, "animate", "timerinterval", "50"},
        {true, "caption", "glowsize", "3"},
        {true, "caption", "fontname", "Tahoma"},
        {true, "menuitem", "animateinterval", "25"},
        {true, "button", "glowlayeralphablendvalue", "255"},
        {true, "button", "alphamaskpictureindex", "-1"},
    };
    auto empty = IniOf("[e]\r\n");
    for (const auto& c : cases) {
        auto e = Make(c.Object, c.Kind);
        e->Load(empty.get());
        EXPECT_EQ(e->Values()[c.Key], c.Text) << c.Kind << "." << c.Key;
    }
}

// Gives every field of an entry a value of its own (and not its default); a radius gets one within the
// bound it is read with.
void FillDistinct(TAnyEntry& e, int Seed)
{
    // Counts up once per key before use, so with seed 100 the first key gets 101. Neighbouring
    // integers, texts, points and rectangles therefore differ, and two fields swapped between
    // reading and writing would show.
    int n = Seed;
    for (const TSkinKeyView& k : e.Keys()) {
        ++n;
        // The form decides the type behind the untyped Field pointer, so each cast must match its
        // form. A form without a case leaves the field at its constructor value, so a new form
        // needs a case here.
        switch (k.Form) {
        case TSkinForm::Integer:
        // The radius test comes first, as a radius is bounded when read: 4 + n % (bsMaxGlowSize -
        // 4) stays between 4 and bsMaxGlowSize - 1. Of the colours, those with n divisible by 3
        // become negative like system colours: n = 102 gives -16777099.
        case TSkinForm::Colour:
            *static_cast<int*>(k.Field) = k.Role == TSkinRole::Radius                        ? 4 + n % (bsMaxGlowSize - 4)
                                          : (k.Form == TSkinForm::Colour && n % 3 == 0) ? -16777201 + n
                                                                                        : n;
            break;
        case TSkinForm::Text: *static_cast<std::string*>(k.Field) = "t" + IntToStr(n); break;
        // Flags and the enumerated forms below have too few values to differ per key, so every
        // field of such a form gets the same one.
        case TSkinForm::Flag: *static_cast<bool*>(k.Field) = true; break;
        // The negative second coordinate makes the round trip cover signs inside a point as well:
        // n = 101 gives 101,-101.
        case TSkinForm::Point: *static_cast<TPoint*>(k.Field) = TPoint{n, -n}; break;
        // Four different edges around a 20 x 20 area: n = 101 gives 101,102,121,122. An exchange
        // of two edges would change the text.
        case TSkinForm::Rect: *static_cast<TRect*>(k.Field) = TRect{n, n + 1, n + 20, n + 21}; break;
        // Two styles at once, so that writing and reading a set of more than one member is
        // covered.
        case TSkinForm::Styles: *static_cast<TFontStyles*>(k.Field) = TFontStyles{fsItalic, fsStrikeOut}; break;
        case TSkinForm::Alignment: *static_cast<TAlignment*>(k.Field) = taRightJustify; break;
        case TSkinForm::Stretch: *static_cast<TbsStretchType*>(k.Field) = bsstVert; break;
        case TSkinForm::Morph: *static_cast<TbsMorphKind*>(k.Field) = mkPush; break;
        case TSkinForm::Command: *static_cast<TbsStdCommand*>(k.Field) = cmRollUp; break;
        case TSkinForm::Effect: *static_cast<TbsInActiveEffect*>(k.Field) = ieNoise; break;
        }
    }
}

TEST(SkinEntry, WritingAndReadingBackGivesTheSameValues)
{
    for (const TKindCase& c : KindCases) {
        auto e = Make(c.Object, c.Kind);
        // Must come before Save. With constructor values alone, a key that is written but never
        // read back could pass unnoticed wherever both values agree.
        FillDistinct(*e, 100);
        // FillDistinct has set the flag, but loading an animation leaves it false. Without this
        // line the saved values would say true and the ones read back false.
        if (e->Obj && e->Obj->Is<TbsDataSkinAnimate>())
            e->Obj->Morphing = false; // an animation never morphs
        // The empty file name keeps everything in memory; nothing here touches the disk.
        TMemIniFile ini("");
        e->Save(&ini);
        auto back = Make(c.Object, c.Kind);
        back->Load(&ini);
        auto saved = e->Values(); // after saving: the up-down kind zeroed its geometry
        auto read = back->Values();
        EXPECT_EQ(saved, read) << c.Kind;
        // Every key is written, in the key order of the class.
        TStringList keys;
        // ReadSection lists the key names in the order they stand in the section, which is the
        // order Save wrote them.
        ini.ReadSection("e", &keys);
        TSkinKeyViews views = e->Keys();
        // An assertion, not an expectation: the loop below indexes the key list by position in the
        // views and must not run past its end.
        ASSERT_EQ(size_t(keys.Count()), views.size()) << c.Kind;
        for (size_t i = 0; i < views.size(); ++i)
            EXPECT_EQ(keys.Strings(int(i)), views[i].Key) << c.Kind;
    }
}

// The keys a kind writes, as "k1,k2,...".
std::string WrittenKeys(bool Object, const std::string& Kind)
{
    // The entry is neither loaded nor filled, and its keys are written all the same. Saving does
    // not leave out values that equal a default, so the result is the full key list of the kind.
    auto e = Make(Object, Kind);
    TMemIniFile ini("");
    e->Save(&ini);
    TStringList keys;
    ini.ReadSection("e", &keys);
    std::string s;
    for (int i = 0; i < keys.Count(); ++i)
        s += (i ? "," : "") + keys.Strings(i);
    return s;
}

TEST(SkinEntry, WrittenKeyOrdersOfTheFamilies)
{
    // Three keys that open the list of the control kinds compared here. The longer prefix below
    // adds eleven more: four corner points, the client rectangle, four stretch flags, the effect
    // and the stretch type.
    const std::string base = "pictureindex,maskpictureindex,skinrect";
    const std::string custom = base + ",lefttoppoint,righttoppoint,leftbottompoint,rightbottompoint,clientrect,"
                                      "leftstretch,topstretch,rightstretch,bottomstretch,stretcheffect,stretchtype";
    EXPECT_EQ(WrittenKeys(false, "gauge"),
              custom + ",progressarea,progressrect,beginoffset,endoffset,vertical,fontname,fontheight,fontstyle,"
                       "fontcolor,progresstransparent,progresstransparentcolor,progressstretch,animationskinrect,"
                       "animationcountframes,animationtimerinterval,progressanimationskinrect,"
                       "progressanimationcountframes,progressanimationtimerinterval,animationbeginoffset,"
                       "animationendoffset");
    // The standard label and the bevel go from the three base keys straight to their own, without
    // the eleven of the longer prefix.
    EXPECT_EQ(WrittenKeys(false, "stdlabel"), base + ",fontname,fontheight,fontstyle,fontcolor,activefontcolor");
    EXPECT_EQ(WrittenKeys(false, "bevel"), base + ",lightcolor,darkcolor");
    std::string cr = WrittenKeys(false, "checkradio");
    // The text searched for spans several keys, so it is found only if they stand side by side in
    // this order.
    EXPECT_NE(cr.find("fontcolor,framefontcolor,activefontcolor,unenabledfontcolor"), std::string::npos);
    std::string grid = WrittenKeys(false, "grid");
    EXPECT_NE(grid.find("linescolor,bgcolor,bgpictureindex"), std::string::npos);
    std::string cl = WrittenKeys(false, "checklistbox");
    // The three names and two commas are 13 + 1 + 16 + 1 + 14 = 45 characters, so this demands
    // that these keys come last.
    EXPECT_EQ(cl.substr(cl.size() - 45), "itemcheckrect,uncheckimagerect,checkimagerect");
    // Counts commas, one fewer than keys: 3 base keys, 11 of the custom prefix, 32 in between and
    // the 3 just checked make 49 keys and 48 commas.
    EXPECT_EQ(std::count(cl.begin(), cl.end(), ','), 3 + 11 + 32 + 3 - 1);
    // A user object writes its rectangle alone, without even the picture indices.
    EXPECT_EQ(WrittenKeys(true, "userobject"), "skinrect");
    std::string mbb = WrittenKeys(true, "mainmenubarbutton");
    EXPECT_EQ(mbb, WrittenKeys(true, "stdbutton"));
    // The search is case-sensitive and the odd spelling is the key as written. Correcting it in
    // the class would rename a key of the file format; the same goes for the other odd names in
    // this test.
    EXPECT_NE(mbb.find("downrect,disableskinrsect,"), std::string::npos);
    EXPECT_NE(WrittenKeys(true, "caption").find("reflactioncolor,reflactionactivecolor"), std::string::npos);
    EXPECT_NE(WrittenKeys(true, "mainmenubaritem").find("downfontcolor,unenabledfontColor,"), std::string::npos);
    std::string tab = WrittenKeys(false, "tab");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The tab kind has an order of its own: its tab rectangles, the client rectangle and
    // bgpictureindex come before the corner points.
    EXPECT_EQ(tab.rfind(base + ",tabrect,activetabrect,focustabrect,mouseintabrect,clientrect,bgpictureindex,lefttoppoint,", 0), 0u);
}

TEST(SkinEntry, QuirksOfSingleKinds)
{
    // The up-down kind resets its geometry when reading and when writing.
    auto ud = IniOf("[e]\r\nlefttoppoint=5,5\r\nclientrect=1,1,10,10\r\nskinrect=0,0,16,22\r\n");
    auto u = Make(false, "updown");
    u->Load(ud.get());
    auto* up = static_cast<TbsDataSkinUpDownControl*>(u->Ctrl);
    EXPECT_EQ(up->LTPoint, TPoint{});
    EXPECT_EQ(up->ClRect, TRect{});
    // Only the points and the client rectangle are reset; the skin rectangle is kept as read.
    EXPECT_EQ(up->SkinRect, (TRect{0, 0, 16, 22}));
    // Set after loading, so the zeros expected below can only come from the reset done when
    // writing.
    up->RBPoint = TPoint{3, 4};
    TMemIniFile out("");
    up->SaveToFile(&out);
    EXPECT_EQ(out.ReadString("e", "rightbottompoint", ""), "0,0");
    EXPECT_EQ(out.ReadString("e", "clientrect", ""), "0,0,0,0");

    // An animation never morphs; a user object reads its rectangle alone.
    auto an = IniOf("[e]\r\nmorphing=1\r\nhint=x\r\nskinrect=1,2,3,4\r\nactivepictureindex=2\r\n");
    auto a = Make(true, "animate");
    a->Load(an.get());
    EXPECT_FALSE(a->Obj->Morphing);
    // The hint shows that the rest of the section was read and only the morphing flag was
    // overruled.
    EXPECT_EQ(a->Obj->Hint, "x");
    // Reads the same section as the animation. Hint and picture index keep their constructor
    // values although both keys are present, and only the rectangle arrives.
    auto uo = Make(true, "userobject");
    uo->Load(an.get());
    EXPECT_EQ(uo->Obj->Hint, "");
    EXPECT_EQ(uo->Obj->ActivePictureIndex, -1);
    EXPECT_EQ(uo->Obj->SkinRect, (TRect{1, 2, 3, 4}));
    TMemIniFile uout("");
    uo->Save(&uout);
    TStringList keys;
    uout.ReadSection("e", &keys);
    // Text ends each line with a line break, so this is a list of exactly one key.
    EXPECT_EQ(keys.Text(), "skinrect\r\n");

    // Restore hints derived from hint and command, case-sensitively; a given one stays.
    struct THint {
        // Hint and command must fit together. "Maximize" with cmmaximize derives "Restore", but
        // the lower-case hint or the command cmminimize derives nothing. Roll up is known in two
        // spellings, and a restorehint key in the section wins over the derived text.
        const char* Section;
        const char* Restore;
    } hints[] = {
        {"hint=Maximize\r\ncommand=cmmaximize\r\n", "Restore"},
        {"hint=maximize\r\ncommand=cmmaximize\r\n", ""},
        {"hint=Minimize\r\ncommand=cmminimize\r\n", "Restore"},
        {"hint=Roll Up\r\ncommand=cmrollup\r\n", "Restore"},
        {"hint=RollUp\r\ncommand=cmrollup\r\n", "Restore"},
        {"hint=Maximize\r\ncommand=cmminimize\r\n", ""},
        {"hint=Maximize\r\ncommand=cmmaximize\r\nrestorehint=Back\r\n", "Back"},
    };
    for (const THint& h : hints) {
        auto ini = IniOf(std::string("[e]\r\n") + h.Section);
        auto s = Make(true, "stdbutton");
        s->Load(ini.get());
        EXPECT_EQ(static_cast<TbsDataSkinStdButton*>(s->Obj)->RestoreHint, h.Restore) << h.Section;
        // The animation kind follows the same derivation, so each section is loaded into both
        // kinds and must give the same result.
        auto an2 = Make(true, "animate");
        an2->Load(ini.get());
        EXPECT_EQ(static_cast<TbsDataSkinAnimate*>(an2->Obj)->RestoreHint, h.Restore) << h.Section;
    }

    // A menu item's active marks fall back to the normal ones.
    auto mi = IniOf("[e]\r\ncheckimagerect=1,1,9,9\r\nradioimagerect=2,2,8,8\r\nactiveradioimagerect=3,3,7,7\r\n"
                    "arrowimagerect=0,0,4,0\r\n");
    auto m = Make(true, "menuitem");
    m->Load(mi.get());
    auto* item = static_cast<TbsDataSkinMenuItem*>(m->Obj);
    // The section has no key for the active check mark, so the normal rectangle is taken over.
    EXPECT_EQ(item->ActiveCheckImageRect, (TRect{1, 1, 9, 9}));
    // This one has a key of its own and keeps it instead of taking 2,2,8,8.
    EXPECT_EQ(item->ActiveRadioImageRect, (TRect{3, 3, 7, 7}));
    // The normal arrow is 4 wide and 0 high. It is taken over as it stands, so the fallback does
    // not ask whether the normal rectangle has an area.
    EXPECT_EQ(item->ActiveArrowImageRect, (TRect{0, 0, 4, 0}));

    // Keys match without regard to case, so the odd spellings read either way.
    auto odd = IniOf("[e]\r\nUNENABLEDFONTCOLOR=5\r\n");
    auto bi = Make(true, "mainmenubaritem");
    bi->Load(odd.get());
    // The class writes this key as unenabledfontColor, and the section spells it in capitals.
    EXPECT_EQ(static_cast<TbsDataSkinMainMenuBarItem*>(bi->Obj)->UnEnabledFontColor, 5);

    // A system colour written as a negative number reads back as the same colour.
    auto bev = IniOf("[e]\r\nlightcolor=-16777201\r\ndarkcolor=0x00FF00\r\n");
    auto b = Make(false, "bevel");
    b->Load(bev.get());
    // -16777201 is 0xFF00000F as a signed 32-bit number, the value of clBtnFace. The second colour
    // shows that hexadecimal with a 0x prefix is read too.
    EXPECT_EQ(static_cast<TbsDataSkinBevel*>(b->Ctrl)->LightColor, clBtnFace);
    EXPECT_EQ(static_cast<TbsDataSkinBevel*>(b->Ctrl)->DarkColor, 0x00FF00);
}

TEST(SkinEntry, WritingAnEntryRemovesKeysNoClassWrites)
{
    auto ini = IniOf("[e]\r\nfoo=1\r\npictureindex=3\r\n");
    auto e = Make(false, "bevel");
    e->Load(ini.get());
    // Saves into the file just read. The unknown key disappears because saving clears the section
    // first, so an entry must be loaded before it is saved over its section; pictureindex survives
    // as 3 only because Load put it into the field.
    e->Save(ini.get());
    EXPECT_FALSE(ini->ValueExists("e", "foo"));
    EXPECT_EQ(ini->ReadString("e", "pictureindex", ""), "3");
}

TEST(SkinEntry, SingleEntriesReadTheirSectionsAndTheColoursWriterDoesNotErase)
{
    auto ini = IniOf("[LAYERFRAME]\r\npictureindex=2\r\nmaskpictureindex=3\r\n[SKINCOLORS]\r\ncwindow=255\r\nextra=1\r\n");
    // These classes take no section name and look for their own fixed section.
    TbsDataSkinLayerFrame lf;
    lf.LoadFromFile(ini.get());
    EXPECT_EQ(lf.PictureIndex, 2);
    // The section has no key for this value, so it shows the default used when reading.
    EXPECT_EQ(lf.AlphaBlendValue, 255);
    TbsSkinColors colors;
    colors.LoadFromFile(ini.get());
    EXPECT_EQ(colors.cWindow(), 255);
    // Colours without a key become system colours, while cwindow above keeps the 255 from the
    // file.
    EXPECT_EQ(colors.cBtnFace(), clBtnFace);
    EXPECT_EQ(colors.cHighLightText(), clHighlightText);
    // Unlike the entries, this writer sets its keys without clearing the section, so a key it does
    // not know stays.
    colors.SaveToFile(ini.get());
    EXPECT_TRUE(ini->ValueExists("SKINCOLORS", "extra"));
    // The file has no section for the hint window at all, and loading still succeeds and fills in
    // the defaults.
    TbsDataSkinHintWindow hw;
    hw.LoadFromFile(ini.get());
    EXPECT_EQ(hw.FontName, "Tahoma");
    EXPECT_EQ(hw.FontHeight, 13);
    EXPECT_EQ(hw.WindowPictureIndex, -1);
    // A new object holds zeros, not the system colours. They arrive with LoadFromFile or
    // SetColorsToDefault, so one of the two has to run before the colours are used.
    TbsSkinColors zero;
    EXPECT_EQ(zero.cBtnFace(), 0);
    zero.SetColorsToDefault();
    EXPECT_EQ(zero.cBtnShadow(), clBtnShadow);
}

} // namespace

namespace {

// A 24-bit picture whose pixel (x, y) is red x, green y, blue Blue.
TBitmap* CodedPicture(int w, int h, int Blue)
{
    TSurfacePtr s = TSurface::Create(w, h, 24, true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Three bytes per pixel, in the order blue, green, red.
            uint8_t* p = s->ScanLine(y) + 3 * x;
            p[0] = uint8_t(Blue);
            p[1] = uint8_t(y);
            p[2] = uint8_t(x);
        }
    TBitmap* b = new TBitmap;
    b->SetSurface(s);
    return b;
}

// A skin with picture 0 (20 x 10, coded), picture 1 (a grey mask 8 x 4: pixel (x, y) = 10x, 20y, 30),
// picture 2 (a layer frame picture) and a layer frame with or without full border.
TbsSkinData* AlphaSkin(bool LayerPicture, bool FullBorder)
{
    // The caller has to free the skin data. The pictures are added in a fixed order, because the
    // tests refer to them by index.
    TbsSkinData* sd = new TbsSkinData(nullptr);
    sd->FActivePictures->Add(CodedPicture(20, 10, 100));
    TSurfacePtr m = TSurface::Create(8, 4, 24, true);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = m->ScanLine(y) + 3 * x;
            p[0] = 30;
            p[1] = uint8_t(20 * y);
            p[2] = uint8_t(10 * x);
        }
    TBitmap* mask = new TBitmap;
    mask->SetSurface(m);
    sd->FActivePictures->Add(mask);
    sd->FActivePictures->Add(CodedPicture(6, 6, 7));
    // An index of -1 leaves the frame without a picture, one of the two conditions the button
    // images depend on.
    sd->LayerFrame->PictureIndex = LayerPicture ? 2 : -1;
    sd->LayerFrame->FullBorder = FullBorder;
    return sd;
}

TEST(SkinEntry, ButtonObjectsBuildAlphaImagesOnlyForAFullLayeredFrame)
{
    // Each round breaks one condition: first a full border without a frame picture, then a frame
    // picture without the full border. The button itself is given a valid picture and rectangles,
    // so only the frame can be the reason for the null images.
    for (auto [picture, full] : {std::pair{false, true}, {true, false}}) {
        TbsSkinData* sd = AlphaSkin(picture, full);
        TbsDataSkinStdButton b("b");
        b.ActivePictureIndex = 0;
        b.SkinRect = TRect{0, 0, 4, 4};
        b.RestoreRect = TRect{0, 0, 4, 4};
        b.InitAlphaImages(sd);
        EXPECT_EQ(b.FAlphaNormalImage, nullptr);
        EXPECT_EQ(b.FAlphaRestoreNormalImage, nullptr);
        sd->Free();
    }
    TbsSkinData* sd = AlphaSkin(true, true);
    TbsDataSkinStdButton b("b");
    b.SkinRect = TRect{2, 1, 12, 6};
    b.InitAlphaImages(sd); // no active picture: nothing
    EXPECT_EQ(b.FAlphaNormalImage, nullptr);

    b.ActivePictureIndex = 0;
    b.ActiveSkinRect = TRect{0, 0, 21, 4};      // wider than the picture: nothing
    b.DownRect = TRect{-1, 0, 3, 3};            // outside it: nothing
    // The right and bottom edges equal the picture size of 20 x 10. Edges are exclusive, so this
    // still lies inside the picture and an image is built.
    b.InActiveSkinRect = TRect{10, 4, 20, 10};  // mask index -1: opaque
    b.RestoreRect = TRect{2, 1, 12, 6};
    b.AlphaMaskPictureIndex = 1;
    // The skin has just pictures 0 to 2, so 99 finds no mask and the inactive image is expected to
    // be fully opaque.
    b.AlphaMaskInActivePictureIndex = 99;
    b.InitAlphaImages(sd);
    EXPECT_EQ(b.FAlphaActiveImage, nullptr);
    EXPECT_EQ(b.FAlphaDownImage, nullptr);
    ASSERT_NE(b.FAlphaInActiveImage, nullptr);
    EXPECT_TRUE(b.FAlphaInActiveImage->AlphaBlend());
    // Image pixel (1, 2) is picture pixel (10 + 1, 4 + 2) = (11, 6). With alpha 255 the colours
    // come through unchanged.
    EXPECT_EQ(*b.FAlphaInActiveImage->GetPixelPtr(1, 2), bsColor(11, 6, 100, 255));
    ASSERT_NE(b.FAlphaNormalImage, nullptr);
    TbsBitmap* n = b.FAlphaNormalImage;
    // The size is that of the rectangle: 12 - 2 = 10 wide and 6 - 1 = 5 high.
    EXPECT_EQ(n->Width(), 10);
    EXPECT_EQ(n->Height(), 5);
    EXPECT_TRUE(n->AlphaBlend());
    // Pixel (3, 2) comes from picture pixel (5, 3) (red 5, green 3, blue 100) and mask pixel (3, 2)
    // (30, 40, 30): alpha (30 + 40 + 30 + 1) div 3 = 33, the colours premultiplied.
    TbsColor p = *n->GetPixelPtr(3, 2);
    EXPECT_EQ(bsAlphaOf(p), 33);
    // The low byte is blue: 100 * 33 / 255 is about 12.9, rounded to 13.
    EXPECT_EQ(p & 0xFF, uint32_t(std::lround(100 * 33 / 255.0)));
    // Beyond the mask's 8 x 4 pixels the alpha is 0.
    EXPECT_EQ(bsAlphaOf(*n->GetPixelPtr(9, 0)), 0);
    EXPECT_EQ(bsAlphaOf(*n->GetPixelPtr(0, 4)), 0);
    ASSERT_NE(b.FAlphaRestoreNormalImage, nullptr);
    // Without the full border again, every image goes.
    sd->LayerFrame->FullBorder = false;
    // InitAlphaImages checks its conditions again on each call and drops what an earlier call
    // built, so it can be repeated after a change to the skin.
    b.InitAlphaImages(sd);
    EXPECT_EQ(b.FAlphaNormalImage, nullptr);
    EXPECT_EQ(b.FAlphaInActiveImage, nullptr);
    EXPECT_EQ(b.FAlphaRestoreNormalImage, nullptr);
    sd->Free();
}

TEST(SkinEntry, TheLayerFrameTakesItsAlphaFromTheMaskWithoutMultiplying)
{
    TbsSkinData* sd = AlphaSkin(true, true);
    TbsDataSkinLayerFrame* lf = sd->LayerFrame;
    lf->PictureIndex = 0;
    // Valid indices are 0 to 2. An index equal to the count must be refused, and then no image is
    // built.
    lf->MaskPictureIndex = 3; // not below the three pictures
    lf->InitAlphaImages(sd);
    EXPECT_EQ(lf->FSourceBitmap, nullptr);
    lf->MaskPictureIndex = 1;
    // Picture 2 exists, but the inactive mask index was never set. The frame needs both for an
    // image, where a button without a mask gets an opaque one.
    lf->InActivePictureIndex = 2;
    lf->InitAlphaImages(sd);
    ASSERT_NE(lf->FSourceBitmap, nullptr);
    EXPECT_EQ(lf->FSourceInActiveBitMap, nullptr); // no inactive mask
    TbsBitmap* s = lf->FSourceBitmap;
    EXPECT_EQ(s->Width(), 20);
    // The alpha is (30 + 40 + 30 + 1) div 3 = 33 as for the button, but blue stays 100 where the
    // button image has 13.
    EXPECT_EQ(*s->GetPixelPtr(3, 2), bsColor(3, 2, 100, 33));
    // Outside the 8 x 4 mask the alpha is 0 here as well.
    EXPECT_EQ(bsAlphaOf(*s->GetPixelPtr(15, 8)), 0);
    EXPECT_TRUE(s->AlphaBlend());
    // A clear removes the images.
    sd->ClearObjects();
    // The frame object outlives the clear, so lf may still be used; the bitmap behind s must not
    // be.
    EXPECT_EQ(lf->FSourceBitmap, nullptr);
    EXPECT_EQ(lf->PictureIndex, -1);
    sd->Free();
}

} // namespace
