// The default skin as the build embeds it: a fixed point of writing and reading, the frame and mask it
// promises, faces with their geometry, and caption buttons with every look and hint.
#include "SkinModelTestSupport.h"

#include <set>
#include <utility>

#include "SysUtils.h"
#include "bsDefaultSkin.h"

namespace {

// Loads the embedded skin afresh for each test, in the order bytes, compressed skin, skin data, so
// a test may change SD without affecting the others.
class SkinGen : public ::testing::Test {
protected:
    void SetUp() override
    {
        SD = new TbsSkinData(nullptr);
        Stored = new TbsCompressedStoredSkin(nullptr);
        TMemoryStream s;
        s.WriteBuffer(DefaultSkinData().data(), int64_t(DefaultSkinData().size()));
        Stored->LoadFromCompressStream(&s);
        // Stored is kept after this, since the fixed point test unpacks it again to get at the
        // original bytes.
        SD->LoadCompressedStoredSkin(Stored);
    }
    void TearDown() override
    {
        // Both objects were created without an owner, so they have to be freed here.
        Stored->Free();
        SD->Free();
    }
    // Looks up a control entry by name and kind. The result is null both for an unknown name and
    // for an entry of another kind, so a non-null result proves name and kind at once.
    template <class T>
    T* Control(const std::string& Name)
    {
        int i = SD->GetControlIndex(Name);
        return i < 0 ? nullptr : dynamic_cast<T*>(SD->CtrlList->Items(i));
    }
    // The same for the object list, which holds the window-part objects such as caption buttons
    // and menu bar items. Names are looked up in one list only, so choose the helper by the list.
    template <class T>
    T* Object(const std::string& Name)
    {
        int i = SD->GetIndex(Name);
        return i < 0 ? nullptr : dynamic_cast<T*>(SD->ObjectList->Items(i));
    }
    TbsSkinData* SD;
    TbsCompressedStoredSkin* Stored;
};

TEST_F(SkinGen, TheDescriptionIsAFixedPointOfWritingAndReading)
{
    TMemoryStream* payload = new TMemoryStream;
    Stored->DeCompressToStream(payload);
    // Built from pointer and length, because the payload may contain zero bytes that would end a C
    // string. The copy also allows the stream to be deleted at once.
    std::string p(reinterpret_cast<const char*>(payload->Memory()), size_t(payload->Size()));
    delete payload;
    TMemIniFile ini("");
    // Writes out what SetUp loaded. A change to key order, spelling, number format or to any value
    // lost on reading makes the text differ from the embedded one.
    SD->WriteSkinDescription(&ini);
    std::string written = IniText(&ini);
    // Stops the test before the subtraction below, which is unsigned and would wrap if the payload
    // were the shorter one.
    ASSERT_GT(p.size(), written.size());
    // The description is the last part of the payload, so only a tail of equal length is compared;
    // the bytes before it are not.
    EXPECT_EQ(p.substr(p.size() - written.size()), written);
}

TEST_F(SkinGen, TheFrameItsMaskAndItsGeometry)
{
    ASSERT_FALSE(SD->Empty);
    EXPECT_LE(SD->FPicture->Width(), 200);
    EXPECT_LE(SD->FPicture->Height(), 160);
    EXPECT_EQ(SD->FPicture->PixelFormat(), pf24bit);
    // There is no inactive picture, which goes with the AutoRenderingInActiveImage flag expected
    // below.
    EXPECT_TRUE(SD->FInActivePicture->Empty());
    ASSERT_EQ(SD->FMask->PixelFormat(), pf1bit);
    EXPECT_EQ(SD->FMask->Width(), SD->FPicture->Width());
    EXPECT_EQ(SD->FMask->Height(), SD->FPicture->Height());
    TSurfacePtr mask = SD->FMask->Surface();
    int w = mask->Width(), h = mask->Height();
    // Black (the window) inside, white where the outer corners are rounded off.
    EXPECT_EQ(mask->GetPixelBGRA(w / 2, h / 2) & 0xFFFFFF, 0u);
    // The middle of the top edge is still window, so only the corners are cut and the frame
    // reaches the border of the picture.
    EXPECT_EQ(mask->GetPixelBGRA(w / 2, 0) & 0xFFFFFF, 0u);
    for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
        EXPECT_EQ(mask->GetPixelBGRA(x, y) & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;
    EXPECT_EQ(SD->MaskRectArea, SD->ClRect);
    // Each corner point must lie within the client rectangle, edges included.
    for (TPoint p : {SD->LTPoint, SD->RTPoint, SD->LBPoint, SD->RBPoint})
        EXPECT_TRUE(p.X >= SD->ClRect.Left && p.X <= SD->ClRect.Right && p.Y >= SD->ClRect.Top && p.Y <= SD->ClRect.Bottom);
    EXPECT_TRUE(SD->AutoRenderingInActiveImage);
    // Without a frame picture the caption buttons build no alpha images, whatever the border flag
    // says.
    EXPECT_EQ(SD->LayerFrame->PictureIndex, -1);
    EXPECT_EQ(SD->FActivePictures->Count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(SD->FActivePictures->Items(i)->PixelFormat(), pf24bit);
    EXPECT_NE(SD->PopupWindow->WindowPictureIndex, -1);
    EXPECT_NE(SD->HintWindow->WindowPictureIndex, -1);
    // The right bottom point marks a nine-part picture when both its coordinates are non-zero.
    for (TPoint p : {SD->PopupWindow->RBPoint, SD->HintWindow->RBPoint})
        EXPECT_TRUE(p.X != 0 && p.Y != 0); // nine parts
    TbsSkinColors* c = SD->SkinColors();
    // System colours carry 0xFF in the top byte, as in 0xFF00000F for clBtnFace, so a plain colour
    // leaves nothing under this mask.
    for (TColor colour : {c->cBtnFace(), c->cBtnText(), c->cWindow(), c->cWindowText(), c->cHighLight(),
                          c->cHighLightText(), c->cBtnHighLight(), c->cBtnShadow()})
        EXPECT_EQ(colour & 0xFF000000, 0); // plain colours, none left at a system colour
}

TEST_F(SkinGen, EveryFaceHasItsPictureGeometryAndNoNegativeValue)
{
    // Entries, by name, that are excused from the face checks at the end of the loop.
    const std::set<std::string> faceless = {"stdlabel", "treeview", "listview", "richedit", "bevel", "slider", "grid"};
    for (int i = 0; i < SD->CtrlList->Count(); ++i) {
        TbsDataSkinControl* e = SD->CtrlList->Items(i);
        TSkinKeyViews keys;
        e->GetSkinKeys(keys);
        for (const TSkinKeyView& k : keys) {
            // Both may rightly be negative: a picture index of -1 means no picture, and system
            // colours are negative numbers.
            if (k.Role == TSkinRole::Picture || k.Form == TSkinForm::Colour)
                continue;
            std::string text = SkinKeyText(k);
            // Searching the text for a minus sign covers integers, points and rectangles alike, in
            // any of their coordinates.
            EXPECT_EQ(text.find('-'), std::string::npos) << e->IDName << "." << k.Key << "=" << text;
        }
        if (faceless.count(e->IDName)) {
            // Slider and grid may have a picture index, so only the other faceless entries must
            // have none.
            if (e->IDName != "slider" && e->IDName != "grid") {
                EXPECT_EQ(e->PictureIndex, -1) << e->IDName;
            }
            continue;
        }
        EXPECT_NE(SD->ActivePicture(e->PictureIndex), nullptr) << e->IDName;
        EXPECT_FALSE(e->SkinRect.IsEmpty()) << e->IDName;
        // The cast gives null for kinds without corner points, which are done after the picture
        // and rectangle checks above.
        if (auto* c = dynamic_cast<TbsDataSkinCustomControl*>(e)) {
            bool nine = c->RBPoint.X != 0 && c->RBPoint.Y != 0;
            // Only these kinds are required to have a nine-part face; for others the value is
            // worked out but not checked.
            if (c->Is<TbsDataSkinButtonControl>() || c->Is<TbsDataSkinEditControl>() || c->Is<TbsDataSkinComboBox>() ||
                c->Is<TbsDataSkinListBox>() || c->Is<TbsDataSkinPanelControl>() || c->Is<TbsDataSkinScrollBarControl>()) {
                EXPECT_TRUE(nine) << e->IDName;
            }
        }
    }
    for (const char* view : {"treeview", "listview", "richedit"}) {
        TSkinKeyViews keys;
        SD->CtrlList->Items(SD->GetControlIndex(view))->GetSkinKeys(keys);
        for (const TSkinKeyView& k : keys) {
            if (k.Key == "bgcolor") {
                // A view without this key would read 0, which is black, so the skin has to state
                // white explicitly.
                EXPECT_EQ(*static_cast<int*>(k.Field), 0xFFFFFF) << view;
            }
        }
    }
    // Names between entries resolve to the kinds that read them.
    EXPECT_EQ(Control<TbsDataSkinComboBox>("combobox")->ListBoxName, "listbox");
    // The caption combo box must name its own list box, not the one of the ordinary combo box.
    EXPECT_EQ(Control<TbsDataSkinComboBox>("captioncombobox")->ListBoxName, "captionlistbox");
    EXPECT_NE(Control<TbsDataSkinListBox>("captionlistbox"), nullptr);
    // Follows a name from one entry to the next: the list box names a scroll bar, and that name
    // must lead to an entry of the scroll bar kind.
    EXPECT_NE(Control<TbsDataSkinScrollBarControl>(Control<TbsDataSkinListBox>("listbox")->VScrollBarName), nullptr);
    EXPECT_NE(Control<TbsDataSkinUpDownControl>(Control<TbsDataSkinTabControl>("tab")->UpDown), nullptr);
    auto* bar = Control<TbsDataSkinMainMenuBar>("mainmenubar");
    // The bar is a control, but its items and buttons are found among the objects, so the lookup
    // changes lists here.
    EXPECT_NE(Object<TbsDataSkinMainMenuBarItem>(bar->MenuBarItem), nullptr);
    for (const std::string& b : {bar->CloseButton, bar->MinButton, bar->MaxButton, bar->SysMenuButton})
        EXPECT_NE(Object<TbsDataSkinMainMenuBarButton>(b), nullptr) << b;
}

TEST_F(SkinGen, CaptionButtonsHaveEveryLookAndTheResourceHints)
{
    // The hints are the skin's own texts of the same names.
    TbsResourceStrData* rs = SD->ResourceStrData();
    ASSERT_NE(rs, nullptr);
    struct TCase {
        const char* Name;
        TbsStdCommand Command;
        const char* HintName;
        // Whether the button has a second look and hint for undoing its command; true for
        // minimize, maximize and roll up.
        bool Restore;
    } cases[] = {
        {"closebutton", cmClose, "CLOSEBUTTON_HINT", false},   {"minbutton", cmMinimize, "MINBUTTON_HINT", true},
        {"maxbutton", cmMaximize, "MAXBUTTON_HINT", true},     {"rollupbutton", cmRollUp, "ROLLUPBUTTON_HINT", true},
        {"sysmenubutton", cmSysMenu, "MENUBUTTON_HINT", false}, {"traybutton", cmMinimizeToTray, "TRAYBUTTON_HINT", false},
    };
    for (const TCase& c : cases) {
        auto* b = Object<TbsDataSkinStdButton>(c.Name);
        ASSERT_NE(b, nullptr) << c.Name;
        // The lookup would also accept a kind derived from the standard button, so the menu bar
        // kind is ruled out separately.
        EXPECT_FALSE(b->Is<TbsDataSkinMainMenuBarButton>());
        EXPECT_EQ(b->Command, c.Command);
        EXPECT_EQ(b->Hint, rs->GetResStr(c.HintName)) << c.Name;
        EXPECT_TRUE(b->SkinRectInAPicture);
        EXPECT_NE(SD->ActivePicture(b->ActivePictureIndex), nullptr);
        for (const TRect& r : {b->SkinRect, b->ActiveSkinRect, b->DownRect, b->InActiveSkinRect})
            EXPECT_FALSE(r.IsEmpty()) << c.Name;
        // All four restore rectangles must be present or all four empty, as the Restore column
        // says.
        for (const TRect& r : {b->RestoreRect, b->RestoreActiveRect, b->RestoreDownRect, b->RestoreInActiveRect})
            EXPECT_EQ(r.IsEmpty(), !c.Restore) << c.Name;
        // Loading derives a restore hint only from English hints such as "Maximize", and then
        // gives the English "Restore". With translated hints the text has to be stored in the
        // skin.
        EXPECT_EQ(b->RestoreHint, c.Restore ? rs->GetResStr("RESTORE_HINT") : "");
    }
}

// The skin speaks the program's language: a text for every name the skin engine knows, none of them the
// built-in English one, and the names of the desktop, the computer, the home folder and the file system.
TEST_F(SkinGen, EveryResourceNameHasATextInTheProgramsLanguage)
{
    TbsResourceStrData* rs = SD->ResourceStrData();
    ASSERT_NE(rs, nullptr);
    // True as soon as one character lies in the block of common Chinese characters, U+4E00 to
    // U+9FFF. Mixed texts such as 打开(&O) pass; empty, Latin or punctuation-only texts do not.
    auto chinese = [](const std::string& Text) {
        for (char32_t c : Utf8Decode(Text))
            if (c >= 0x4E00 && c <= 0x9FFF)
                return true;
        return false;
    };
    for (std::string_view line : TbsResourceStrData::DefaultLines()) {
        // Each line has the form name=text, and the name is what stands before the first equals
        // sign.
        const std::string name(line.substr(0, line.find('=')));
        const std::string text = rs->GetResStr(name);
        EXPECT_TRUE(chinese(text)) << name << "=" << text;
    }
    const std::pair<const char*, const char*> shell[] = {
        {"SHELL_DESKTOP", "桌面"}, {"SHELL_COMPUTER", "计算机"}, {"SHELL_HOME", "主文件夹"}, {"SHELL_FILESYSTEM", "文件系统"}};
    // These names are compared word for word, while the loops before and after only ask for some
    // Chinese text.
    for (auto [name, text] : shell)
        EXPECT_EQ(rs->GetResStr(name), text);
    // The shell views' menu, properties window and messages.
    for (const char* name :
         {"SHELL_OPEN", "SHELL_CUT", "SHELL_COPY", "SHELL_PASTE", "SHELL_RENAME", "SHELL_DELETE", "SHELL_PROPERTIES",
          "SHELL_TRASH_FAILED", "SHELL_RENAME_FAILED", "SHELL_PASTE_INTO", "SHELL_PASTE_SOURCE", "SHELL_PASTE_ITSELF",
          "SHELL_PASTE_MOVE", "SHELL_PASTE_NOTFILE", "SHELL_PASTE_COPY", "SHELL_PASTE_ORIGINAL", "SHELL_PROP_CAPTION",
          "SHELL_PROP_NAME", "SHELL_PROP_TYPE", "SHELL_PROP_SIZE", "SHELL_PROP_CONTAINS", "SHELL_PROP_CREATED",
          "SHELL_PROP_MODIFIED", "SHELL_PROP_ACCESSED", "SHELL_PROP_PERMISSIONS", "SHELL_PROP_LINK", "SHELL_PROP_FOLDER",
          "SHELL_PROP_FILE", "SHELL_PROP_FILE_OF_TYPE", "SHELL_PROP_BYTE", "SHELL_PROP_BYTES", "SHELL_PROP_SIZE_BYTES",
          "SHELL_PROP_AT_LEAST", "SHELL_PROP_CONTENTS", "SHELL_PROP_MODE"})
        EXPECT_TRUE(chinese(rs->GetResStr(name))) << name << "=" << rs->GetResStr(name);
    EXPECT_EQ(rs->GetResStr("FLV_LOOKIN"), "查找范围：");
    EXPECT_EQ(rs->GetResStr("MSG_BTN_OK"), "确定");
    EXPECT_EQ(rs->GetResStr("MSG_BTN_CANCEL"), "取消");
    EXPECT_EQ(rs->GetResStr("MSG_BTN_OPEN"), "打开(&O)");
    // The colon here is the ASCII one, while the FLV_LOOKIN text ends in a full-width colon; the
    // comparison tells them apart.
    EXPECT_EQ(rs->GetResStr("MSG_FILENAME"), "文件名:");
}

} // namespace
