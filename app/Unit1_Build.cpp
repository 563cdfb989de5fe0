// Unit1: the main window's builder. Components are created in the order a stored form lists them (a
// container before its children), their properties set while the form is loading, references recorded by
// name and event handlers bound; the embedded default skin is delivered as the skin list's binary property.
#include "Unit1.h"

#include <memory>

#include "AppArt.h"
#include "ComCtrls.h"
#include "ComboAdapters.h"
#include "Dialogs.h"
#include "FormBuilder.h"
#include "ExtCtrls.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "bsDefaultSkin.h"
#include "bsDialogs.h"
#include "bsPngImageList.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinCtrls.h"
#include "bsSkinData.h"
#include "bsSkinExCtrls.h"
#include "bsSkinForm.h"
#include "bsSkinForm_MenuBar.h"
#include "bsSkinHint.h"
#include "bsMessages.h"
#include "bsSkinMenus.h"
#include "bsSkinShellCtrls_Dialogs.h"

namespace {

// The main window's builder: the shared steps with the main window's own skin data, and the steps of its
// hidden buttons, labels and menu items.
class TBuilder : public TFormBuilder {
public:
    // The base class is given the name of the main skin data, so whatever Skinned dresses is tied
    // to "bsSkinData1" by name. That component need not exist yet when the builder is made. F
    // keeps the form under its own type, because the build steps fill fields that only TForm1 has.
    TBuilder(TForm1* Form, TLoadingScope& Scope) : TFormBuilder(Form, Scope, "bsSkinData1"), F(Form) {}

    // Lays the buttons out in three columns from Index alone: 88 x 24 buttons at a pitch of 92 x
    // 26, starting at 4, 4. Index 4 gives column 1 and row 1, so Left 96 and Top 30. A null
    // Handler leaves OnClick unbound.
    TButton* Hidden(TWinControl* Parent, const char* Name, const char* Caption, int Index,
                    void (TForm1::*Handler)(TObject*))
    {
        auto* b = Control<TButton>(Parent, Name, 4 + (Index % 3) * 92, 4 + (Index / 3) * 26, 88, 24);
        b->SetCaption(Caption);
        if (Handler) b->OnClick = TNotifyEvent(F, Handler);
        return b;
    }
    // The 80 x 16 size is just a starting value, since AutoSize is switched on before the caption
    // is set. Callers therefore give a position and no size.
    TbsSkinStdLabel* Label(TWinControl* Parent, const char* Name, const char* Caption, int Left, int Top)
    {
        auto* l = Skinned(Control<TbsSkinStdLabel>(Parent, Name, Left, Top, 80, 16), "stdlabel");
        l->SetAutoSize(true);
        l->SetCaption(Caption);
        return l;
    }
    // Items land in a menu in the order of the calls, because each one is appended to Parent as
    // the last step. A null Handler is used for submenu headings, for separators (caption "-") and
    // for items whose click is bound later in BindEvents.
    TMenuItem* Item(TMenuItem* Parent, const char* Name, const char* Caption, void (TForm1::*Handler)(TObject*),
                    bool Enabled = true)
    {
        auto* i = Component<TMenuItem>(Name);
        i->SetCaption(Caption);
        i->SetEnabled(Enabled);
        if (Handler) i->OnClick = TNotifyEvent(F, Handler);
        // The item joins its parent with caption, state and handler already set. Parent must exist
        // by then, so a heading has to be built before the items under it.
        Parent->Add(i);
        return i;
    }

    // Public because the build functions below reach the form through it, both to store the
    // created components and to name the handlers.
    TForm1* F;
};

// Fills a picture list with Count pictures of Size x Size drawn by Draw, transparent where they show their
// transparent colour.
void AddPictures(TbsPngImageList* List, int Size, int Count, TBitmap* (*Draw)(int, int))
{
    // The picture size is fixed before the first picture goes in. The same Size is passed to Draw,
    // so the list and its pictures agree on their dimensions.
    List->SetPngWidth(Size);
    List->SetPngHeight(Size);
    for (int i = 0; i < Count; ++i) {
        // Draw hands over a new bitmap that this loop owns and frees at the end of each round.
        // Picture i is added in round i, so a list that starts empty has the picture's number as
        // its index.
        std::unique_ptr<TBitmap> picture(Draw(i, Size));
        TPngImage png;
        // The key colour is read from the picture itself, so a drawing function may choose its own
        // transparent colour without this code knowing it.
        png.AssignKeyedBitmap(picture.get(), picture->TransparentColor());
        List->PngImages()->AddItem()->SetPngImage(&png);
    }
}

// The skin list with the embedded default skin, the skin data over it, and the parts that wear the
// main skin without being controls.
void BuildSkins(TBuilder& b)
{
    TForm1* F = b.F;
    TLoadingScope& scope = b.Scope();
    F->bsCompressedSkinList1 = b.Component<TbsCompressedSkinList>("bsCompressedSkinList1");
    // The entry must be added before the binary property is delivered, because the path
    // "Skins[0].Skin" addresses the first entry of this collection.
    F->bsCompressedSkinList1->Skins()->Add();
    scope.Binary(F->bsCompressedSkinList1, "Skins[0].Skin", DefaultSkinData());
    F->bsSkinData1 = b.Component<TbsSkinData>("bsSkinData1");
    F->bsSkinData1->SetSkinIndex(1);
    scope.Ref(F->bsSkinData1, &TbsSkinData::SetSkinList, "bsCompressedSkinList1");
    F->bsSkinData2 = b.Component<TbsSkinData>("bsSkinData2");
    // Index 0 is the entry that received the embedded skin above. bsSkinData2 thus names that skin
    // through the same list that bsSkinData1 uses.
    F->bsSkinData2->SetSkinIndex(0);
    scope.Ref(F->bsSkinData2, &TbsSkinData::SetSkinList, "bsCompressedSkinList1");
    F->bsSkinHint1 = b.Component<TbsSkinHint>("bsSkinHint1");
    scope.Ref(F->bsSkinHint1, &TbsSkinHint::SetSkinData, "bsSkinData1");
    // The tray icon gets no skin reference. It is tied in from the other side, when BuildMainMenu
    // records its name on bsSkinForm1.
    F->bsTrayIcon1 = b.Component<TbsTrayIcon>("bsTrayIcon1");
    // The program's prompts ("提示"): skinned boxes in the main skin, their texts from its strings.
    F->bsSkinMessage1 = b.Component<TbsSkinMessage>("bsSkinMessage1");
    scope.Ref(F->bsSkinMessage1, &TbsSkinMessage::SetSkinData, "bsSkinData1");
    scope.Ref(F->bsSkinMessage1, &TbsSkinMessage::SetCtrlSkinData, "bsSkinData1");
    F->bsSelectSkinDialog1 = b.Component<TbsSelectSkinDialog>("bsSelectSkinDialog1");
    F->bsSelectSkinDialog1->SetTitle("Select skin");
    // The dialog chooses among the entries of the same list that both skin data components refer
    // to, so there is one collection of skins to maintain.
    scope.Ref(F->bsSelectSkinDialog1, &TbsSelectSkinDialog::SetSkinList, "bsCompressedSkinList1");
    scope.Ref(F->bsSelectSkinDialog1, &TbsSelectSkinDialog::SetSkinData, "bsSkinData1");
    scope.Ref(F->bsSelectSkinDialog1, &TbsSelectSkinDialog::SetCtrlSkinData, "bsSkinData1");
}

// The skin frame and the main menu.
void BuildMainMenu(TBuilder& b)
{
    TForm1* F = b.F;
    TLoadingScope& scope = b.Scope();
    F->bsSkinForm1 = b.Component<TbsSkinForm>("bsSkinForm1");
    // There is no maximize icon here, nor among the form's own border icons in BuildForm1. The
    // layout consists of fixed coordinates for an 827 x 489 client area, so a larger window would
    // not be filled.
    F->bsSkinForm1->SetBorderIcons(biMinimize);
    F->bsSkinForm1->SetShowIcon(false);
    scope.Ref(F->bsSkinForm1, &TbsSkinForm::SetSkinData, "bsSkinData1");
    scope.Ref(F->bsSkinForm1, &TbsSkinForm::SetMenusSkinData, "bsSkinData1");
    // This is a forward reference: the menu bar is not created until BuildToolBar runs. It works
    // because a name is recorded instead of a pointer being read; F->bsSkinMainMenuBar1 could not
    // be used at this point.
    scope.Ref(F->bsSkinForm1, &TbsSkinForm::SetMainMenuBar, "bsSkinMainMenuBar1");
    scope.Ref(F->bsSkinForm1, &TbsSkinForm::SetSkinHint, "bsSkinHint1");
    scope.Ref(F->bsSkinForm1, &TbsSkinForm::SetTrayIcon, "bsTrayIcon1");

    F->bsSkinMainMenu1 = b.Component<TbsSkinMainMenu>("bsSkinMainMenu1");
    scope.Ref(F->bsSkinMainMenu1, &TbsSkinMainMenu::SetSkinData, "bsSkinData1");
    // Children of this root item are the headings on the menu bar. The headings get no handler, as
    // their job is to open the submenu built under them.
    TMenuItem* root = F->bsSkinMainMenu1->Items();
    F->Item11 = b.Item(root, "Item11", "文件", nullptr);
    // Adding one file has a single handler behind this item, the popup menu's N11111 and the
    // hidden btnAdd. Adding several files does not: this menu uses Button8Click, while the popup
    // menu uses N2222Click. A change to that command has to consider both.
    F->Item111 = b.Item(F->Item11, "Item111", "添加一个文件", &TForm1::btnAddClick);
    F->Item121 = b.Item(F->Item11, "Item121", "添加多个文件", &TForm1::Button8Click);
    F->N21 = b.Item(F->Item11, "N21", "添加整个目录", &TForm1::N21Click);
    F->N3 = b.Item(F->Item11, "N3", "-", nullptr);
    F->N4 = b.Item(F->Item11, "N4", "退出", &TForm1::N4Click);
    F->N6 = b.Item(root, "N6", "编辑", nullptr);
    F->N111 = b.Item(F->N6, "N111", "上移文件", &TForm1::bsSkinButton3Click);
    F->N2221 = b.Item(F->N6, "N2221", "下移文件", &TForm1::bsSkinButton4Click);
    F->N12 = b.Item(F->N6, "N12", "-", nullptr);
    // The items created with false belong to command groups that start switched off. BuildForm1
    // disables the same groups again through SetGroupEnabled at its end, so the start state
    // written here and the group list there should be kept in step.
    F->N13 = b.Item(F->N6, "N13", "删除选择", &TForm1::bsSkinButton7Click, false);
    F->N14 = b.Item(F->N6, "N14", "清空文件", &TForm1::bsSkinButton8Click, false);
    F->N25 = b.Item(F->N6, "N25", "-", nullptr);
    F->N26 = b.Item(F->N6, "N26", "重新命名", &TForm1::bsSkinButton21Click, false);
    F->N1 = b.Item(root, "N1", "动作", nullptr);
    // The four run items get their handlers in BindEvents, next to the buttons that do the same
    // work. A null handler here does not mean that the item does nothing.
    F->N7 = b.Item(F->N1, "N7", "开始转换", nullptr, false);
    F->N8 = b.Item(F->N1, "N8", "停止转换", nullptr, false);
    F->N9 = b.Item(F->N1, "N9", "-", nullptr);
    F->N10 = b.Item(F->N1, "N10", "暂停转换", nullptr, false);
    F->N11 = b.Item(F->N1, "N11", "继续继续", nullptr, false);
    F->N23 = b.Item(F->N1, "N23", "-", nullptr);
    // The conversion options are reached through one handler from here, from the tool bar's
    // bsSkinButton19, from the hidden Button26 and from bsSkinButton1.
    F->N24 = b.Item(F->N1, "N24", "转换选项", &TForm1::bsSkinButton19Click);
    F->N2 = b.Item(root, "N2", "帮助", nullptr);
    F->N15 = b.Item(F->N2, "N15", "帮助系统", &TForm1::N15Click);
    F->N15->SetShortCut(VK_F1);
    F->N16 = b.Item(F->N2, "N16", "-", nullptr);
    F->N19 = b.Item(F->N2, "N19", "官方网站", &TForm1::N19Click);
    F->EMAIL1 = b.Item(F->N2, "EMAIL1", "联系邮箱", &TForm1::EMAIL1Click);
    F->N5 = b.Item(F->N2, "N5", "关于软件", &TForm1::N5Click);
}

// The tool bar's add menu and the preview's snapshot menu.
void BuildPopupMenus(TBuilder& b)
{
    TForm1* F = b.F;
    TLoadingScope& scope = b.Scope();
    // This menu drops down from the tool bar's add button, which names it in BuildToolBar. Its
    // three items also belong to the jgAdd group, together with their counterparts in the main
    // menu.
    F->bsSkinPopupMenu1 = b.Component<TbsSkinPopupMenu>("bsSkinPopupMenu1");
    F->N11111 = b.Item(F->bsSkinPopupMenu1->Items(), "N11111", "添加一个文件", &TForm1::btnAddClick);
    F->N2222 = b.Item(F->bsSkinPopupMenu1->Items(), "N2222", "添加多个文件", &TForm1::N2222Click);
    F->N3331 = b.Item(F->bsSkinPopupMenu1->Items(), "N3331", "添加整个目录", &TForm1::N3331Click);

    scope.Ref(F->bsSkinPopupMenu1, &TbsSkinPopupMenu::SetSkinData, "bsSkinData1");
    F->bsSkinPopupMenu2 = b.Component<TbsSkinPopupMenu>("bsSkinPopupMenu2");
    scope.Ref(F->bsSkinPopupMenu2, &TbsSkinPopupMenu::SetSkinData, "bsSkinData1");
    // The first two items receive their handlers in BindEvents. N27 keeps none, since it is the
    // heading of the picture type submenu built below.
    F->MenuItem1 = b.Item(F->bsSkinPopupMenu2->Items(), "MenuItem1", "打开快照目录", nullptr);
    F->MenuItem2 = b.Item(F->bsSkinPopupMenu2->Items(), "MenuItem2", "设置快照目录", nullptr);
    F->MenuItem3 = b.Item(F->bsSkinPopupMenu2->Items(), "MenuItem3", "-", nullptr);
    F->N27 = b.Item(F->bsSkinPopupMenu2->Items(), "N27", "快照保存类型", nullptr);
    // Counts the rounds of the loop so that the first type starts as the chosen one: the counter
    // is 0 for BMP1, which gives true, and 1, 2 and 3 for JPG1, GIF1 and PNG1, which give false.
    int pictureType = 0;
    // Each tuple carries the address of a form field, so the loop can store the item it creates.
    // Radio style and the common group index are set before Checked, because they make the four
    // exclude one another; a new type needs the same group index to take part.
    for (auto [item, name, caption] :
         {std::tuple{&F->BMP1, "BMP1", "BMP文件"}, std::tuple{&F->JPG1, "JPG1", "JPG文件"},
          std::tuple{&F->GIF1, "GIF1", "GIF文件"}, std::tuple{&F->PNG1, "PNG1", "PNG文件"}}) {
        *item = b.Item(F->N27, name, caption, nullptr);
        (*item)->SetRadioItem(true);
        (*item)->SetGroupIndex(1);
        (*item)->SetChecked(pictureType++ == 0);
    }
}

// The file and folder dialogs, the picture lists and the media components.
void BuildDialogs(TBuilder& b)
{
    TForm1* F = b.F;
    TLoadingScope& scope = b.Scope();
    // The skinned dialogs wear the main skin on their frames and controls.
    auto skinned = [&](TbsSkinShellDialog* d, const char* title) {
        // Takes the dialogs by their common base class, so that this one step serves both the file
        // dialogs and the folder dialogs created below.
        d->SetTitle(title);
        scope.Ref(d, &TbsSkinShellDialog::SetSkinData, "bsSkinData1");
        scope.Ref(d, &TbsSkinShellDialog::SetCtrlSkinData, "bsSkinData1");
    };
    // Both open dialogs accept existing files only and differ just in whether several may be
    // picked: OpenDialog1 takes one and OpenDialog2 takes many.
    auto openDialog = [&](const char* name, bool several) {
        auto* d = b.Component<TbsSkinOpenDialog>(name);
        skinned(d, "打开文件");
        d->SetCheckFileExists(true);
        d->SetMultiSelection(several);
        return d;
    };
    F->OpenDialog1 = openDialog("OpenDialog1", false);
    F->OpenDialog2 = openDialog("OpenDialog2", true);
    auto folderDialog = [&](const char* name, const char* title) {
        auto* d = b.Component<TbsSkinSelectDirectoryDialog>(name);
        skinned(d, title);
        d->DefaultFont()->SetName("Arial");
        // A positive font height is the height of the whole line cell including its internal
        // leading. The form's own font uses a negative height, which measures the characters
        // alone, so the two numbers cannot be compared directly.
        d->DefaultFont()->SetHeight(14);
        return d;
    };
    F->bsSkinSelectDirectoryDialog1 = folderDialog("bsSkinSelectDirectoryDialog1", "选择目录");
    F->bsSkinSelectDirectoryDialog2 = folderDialog("bsSkinSelectDirectoryDialog2", "选择输出目录");
    // This is the standard dialog and not a skinned one, so it skips the skinned step and records
    // no skin references.
    F->SavePictureDialog1 = b.Component<TSavePictureDialog>("SavePictureDialog1");
    F->bsPngImageList3 = b.Component<TbsPngImageList>("bsPngImageList3");
    // The two picture lists must be filled before BuildOutputSettings runs. It passes them to the
    // combo boxes as pointers, not as recorded names, and would pass unset fields if the order
    // were reversed.
    AddPictures(F->bsPngImageList3, 32, FormatPictureCount, DrawFormatPicture);
    F->bsPngImageList5 = b.Component<TbsPngImageList>("bsPngImageList5");
    AddPictures(F->bsPngImageList5, 36, GroupPictureCount, DrawGroupPicture);
    F->FFConv = b.Component<TFFConverter>("FFConv");
    F->FFLogger = b.Component<TFFLogger>("FFLogger");
    // The logger's event is bound here at once; the events of the converter and the player follow
    // in BindEvents.
    F->FFLogger->OnLog = TLogEvent(F, &TForm1::FFLoggerLog);
    F->FFPlayer = b.Component<TFFPlayer>("FFPlayer");
}

// The menu bar and the tool bar.
void BuildToolBar(TBuilder& b)
{
    TForm1* F = b.F;
    TLoadingScope& scope = b.Scope();
    // The bar is as wide as the client area, 827, and 22 high. The tool bar below starts at Top 22
    // and is 72 high, so the two end at 94 and leave a gap of 5 before the panels at 99.
    F->bsSkinMainMenuBar1 = b.Skinned(b.Control<TbsSkinMainMenuBar>(F, "bsSkinMainMenuBar1", 0, 0, 827, 22), "mainmenubar");
    F->bsSkinMainMenuBar1->SetAlign(alTop);
    scope.Ref(F->bsSkinMainMenuBar1, &TbsSkinMainMenuBar::SetMainMenu, "bsSkinMainMenu1");
    // The bar and the skin form refer to each other. Neither could be finished first with plain
    // pointers, which is why both directions are recorded by name.
    scope.Ref(F->bsSkinMainMenuBar1, &TbsSkinMainMenuBar::SetbsSkinForm, "bsSkinForm1");
    F->bsSkinToolBar2 = b.Skinned(b.Control<TbsSkinToolBar>(F, "bsSkinToolBar2", 0, 22, 827, 72), "toolpanel");
    // The background has to be the first child of the tool bar. Children made later lie above it,
    // so moving this line down would put the picture over the progress label.
    F->Image19 = b.Picture(F->bsSkinToolBar2, "Image19", MakeToolBarBackground(827, 72), 0, 0);
    F->Image19->SetAlign(alClient);
    F->Image19->SetStretch(true);
    F->bsSkinMenuSpeedButton1 =
        b.Skinned(b.Control<TbsSkinMenuSpeedButton>(F->bsSkinToolBar2, "bsSkinMenuSpeedButton1", 8, 4, 72, 62),
                  "toolmenubutton");
    F->bsSkinMenuSpeedButton1->SetCaption("添加");
    F->bsSkinMenuSpeedButton1->SetLayout(blGlyphTop);
    scope.Ref(F->bsSkinMenuSpeedButton1, &TbsSkinMenuSpeedButton::SetSkinPopupMenu, "bsSkinPopupMenu1");
    // The large buttons are 72 wide at a pitch of 76: Left 8, 84 and 160. The bevel takes 236 to
    // 244, and the options button goes on at 248. A button inserted here means moving what stands
    // to its right.
    F->bsSkinButton7 = b.Button(F->bsSkinToolBar2, "bsSkinButton7", "删除", 84, 4, 72, 62, "toolbutton");
    F->bsSkinButton8 = b.Button(F->bsSkinToolBar2, "bsSkinButton8", "清空", 160, 4, 72, 62, "toolbutton");
    F->bsSkinBevel1 = b.Skinned(b.Control<TbsSkinBevel>(F->bsSkinToolBar2, "bsSkinBevel1", 236, 8, 8, 54), "bevel");
    F->bsSkinButton19 = b.Button(F->bsSkinToolBar2, "bsSkinButton19", "选项", 248, 4, 72, 62, "toolbutton");
    for (TbsSkinButton* button : {F->bsSkinButton7, F->bsSkinButton8, F->bsSkinButton19})
        button->SetLayout(blGlyphTop);
    // "添加" and "选项" show their glyphs as "删除" and "清空" do (whose glyphs follow their command groups).
    const std::unique_ptr<TBitmap> add(MakeGlyph(gkAdd, true, 32)), options(MakeGlyph(gkSettings, true, 32));
    // The two bitmaps belong to this function and are freed when it returns. No command group
    // supplies these glyphs: jgAdd is entered in BuildForm1 with picture numbers 0, and the
    // options button is in no group.
    F->bsSkinMenuSpeedButton1->SetGlyph(add.get());
    F->bsSkinButton19->SetGlyph(options.get());
    // Starts empty and hidden, to the right of the last button, so it takes up no visible space
    // until a handler gives it a text and shows it.
    F->lblAddProgress = b.Label(F->bsSkinToolBar2, "lblAddProgress", "", 340, 28);
    F->lblAddProgress->SetVisible(false);
}

// The job list with its scroll bars and move buttons, the splash panel over it, and the in-place
// rename edit.
void BuildJobList(TBuilder& b)
{
    TForm1* F = b.F;
    TLoadingScope& scope = b.Scope();
    // The panel is divided exactly: the list's 554 and the vertical bar's 16 make up the width of
    // 570. The list's 214 and the horizontal bar's 16 reach 230, which leaves the strip below for
    // the buttons at Top 234.
    F->bsSkinPanel1 = b.Skinned(b.Control<TbsSkinPanel>(F, "bsSkinPanel1", 5, 99, 570, 260), "panel");
    F->bsSkinPanel1->SetBorderStyle(TbsSkinBorderStyle::bvNone);
    F->lvFiles = b.Skinned(b.Control<TbsSkinListView>(F->bsSkinPanel1, "lvFiles", 0, 0, 554, 214), "listview");
    // Report view is the style that shows columns, so it goes together with the AddJobColumns call
    // below. Whole rows are selected, and they stay marked when the focus moves elsewhere, for
    // example to a button that acts on the selection.
    F->lvFiles->SetViewStyleProp(vsReport);
    F->lvFiles->SetGridLines(true);
    F->lvFiles->SetRowSelect(true);
    F->lvFiles->SetReadOnly(true);
    F->lvFiles->SetHideSelection(false);
    AddJobColumns(F->lvFiles->Columns());
    F->bsSkinScrollBar1 =
        b.Skinned(b.Control<TbsSkinScrollBar>(F->bsSkinPanel1, "bsSkinScrollBar1", 554, 0, 16, 214), "vscrollbar");
    F->bsSkinScrollBar1->SetKind(sbVertical);
    // Both scroll bars start disabled, as a list without rows has nothing to scroll. They are
    // separate controls beside the list and reach it through the two references below.
    F->bsSkinScrollBar1->SetEnabled(false);
    F->bsSkinScrollBar2 =
        b.Skinned(b.Control<TbsSkinScrollBar>(F->bsSkinPanel1, "bsSkinScrollBar2", 0, 214, 554, 16), "hscrollbar");
    F->bsSkinScrollBar2->SetEnabled(false);
    // The list is viewed as its base class because the two setters are members of that class. This
    // way the object and the member pointers passed to Ref have the same class.
    TbsSkinCustomListView* list = F->lvFiles;
    scope.Ref(list, &TbsSkinCustomListView::SetVScrollBar, "bsSkinScrollBar1");
    scope.Ref(list, &TbsSkinCustomListView::SetHScrollBar, "bsSkinScrollBar2");
    F->bsSkinButton3 = b.Button(F->bsSkinPanel1, "bsSkinButton3", "上移", 4, 234, 64, 24);
    F->bsSkinButton4 = b.Button(F->bsSkinPanel1, "bsSkinButton4", "下移", 72, 234, 64, 24);
    // A button without a caption: at 28 pixels wide it has room for the glyph alone, so the hint
    // carries its meaning. Hints are off unless ShowHint is set.
    F->bsSkinButton21 = b.Button(F->bsSkinPanel1, "bsSkinButton21", "", 140, 234, 28, 24);
    F->bsSkinButton21->SetHint("重命名");
    F->bsSkinButton21->SetShowHint(true);

    // Has the same bounds as bsSkinPanel1 and is created after it, so it covers the job list for
    // as long as it is visible. Changing the bounds of one panel means changing the other.
    F->bsSkinPanel5 = b.Skinned(b.Control<TbsSkinPanel>(F, "bsSkinPanel5", 5, 99, 570, 260), "panel");
    F->bsSkinPanel5->SetBorderStyle(TbsSkinBorderStyle::bvFrame);
    // The picture is 2 pixels smaller than the panel in both directions (570 - 2 and 260 - 2) and
    // starts at 1, 1, which leaves room for the frame around it.
    F->Image1 = b.Picture(F->bsSkinPanel5, "Image1", MakeSplashPicture(568, 258), 1, 1);
    F->Image1->SetAlign(alClient);
    F->Image1->SetCenter(true);

    // The rename edit is a child of the form and not of the list, so its position counts from the
    // form's client area. The bounds given here are placeholders while it is hidden; whoever shows
    // it has to place it over the right cell first.
    F->edt = b.Control<TEdit>(F, "edt", 0, 0, 80, 14);
    F->edt->SetBorderStyle(bsNone);
    F->edt->SetVisible(false);
}

// The preview group: the picture, the position slider and the player's buttons.
void BuildPreview(TBuilder& b)
{
    TForm1* F = b.F;
    F->bsSkinPanel3 = b.Skinned(b.Control<TbsSkinGroupBox>(F, "bsSkinPanel3", 584, 99, 226, 261), "groupbox");
    F->bsSkinPanel3->SetCaption(TForm1::PreviewCaption);
    F->Panel6 = b.Control<TPanel>(F->bsSkinPanel3, "Panel6", 8, 22, 210, 135);
    F->Panel6->SetColor(clBtnText);
    F->Panel6->SetBevelOuter(bvNone);
    // The offsets centre the 64 x 48 picture in the 210 x 135 panel: (210 - 64) / 2 is 73, and
    // (135 - 48) / 2 is 43 after rounding down.
    F->Image18 = b.Picture(F->Panel6, "Image18", MakePreviewPicture(64, 48), 73, 43);
    F->Image18->SetCenter(true);
    F->bsSkinSlider1 = b.Skinned(b.Control<TbsSkinSlider>(F->bsSkinPanel3, "bsSkinSlider1", 4, 162, 218, 20), "hslider");
    // One row per player button. Field points at the form's member, so the loop can store the
    // button it makes and a further button needs just another row.
    struct TPlayerButton {
        TbsSkinButton** Field;
        const char* Name;
        const char* Hint;
        TGlyphKind Glyph;
        // Position in the row of buttons, counted from 0. Two rows may share a slot when one of
        // them starts hidden, as bsSkinButton16 and bsSkinButton20 do in slot 3 for the two looks
        // of the sound button.
        int Slot;
        bool Visible;
    };
    for (const TPlayerButton& p : {TPlayerButton{&F->bsSkinButton13, "bsSkinButton13", "播放", gkStart, 0, true},
                                   TPlayerButton{&F->bsSkinButton14, "bsSkinButton14", "暂停", gkPause, 1, true},
                                   TPlayerButton{&F->bsSkinButton15, "bsSkinButton15", "停止", gkStop, 2, true},
                                   TPlayerButton{&F->bsSkinButton16, "bsSkinButton16", "静音", gkSound, 3, true},
                                   TPlayerButton{&F->bsSkinButton20, "bsSkinButton20", "静音", gkMute, 3, false},
                                   TPlayerButton{&F->bsSkinButton22, "bsSkinButton22", "快照", gkSnapshot, 4, true},
                                   TPlayerButton{&F->bsSkinButton23, "bsSkinButton23", "设置", gkSettings, 5, true},
                                   TPlayerButton{&F->bsSkinButton17, "bsSkinButton17", "全屏", gkFullScreen, 6, false}}) {
        // Slots are 30 pixels wide and start at 9, so slot 3 lies at 99 and slot 6 covers 189 to
        // 219, still inside the group box's width of 226. The caption stays empty and the hint
        // names the button.
        TbsSkinButton* button = b.Button(F->bsSkinPanel3, p.Name, "", 9 + p.Slot * 30, 190, 30, 30);
        // The drawn glyph is owned by this round of the loop and freed at its end, after the
        // button has been given it.
        std::unique_ptr<TBitmap> glyph(MakeGlyph(p.Glyph, true, 20));
        button->SetGlyph(glyph.get());
        button->SetHint(p.Hint);
        button->SetShowHint(true);
        button->SetVisible(p.Visible);
        *p.Field = button;
    }
}

// The output format and folder.
void BuildOutputSettings(TBuilder& b)
{
    TForm1* F = b.F;
    F->bsSkinPanel2 = b.Skinned(b.Control<TbsSkinPanel>(F, "bsSkinPanel2", 3, 367, 572, 109), "panel");
    F->bsSkinStdLabel1 = b.Label(F->bsSkinPanel2, "bsSkinStdLabel1", "输出格式：", 10, 22);
    F->bsSkinOfficeComboBox2 = b.Skinned(
        b.Control<TbsSkinOfficeComboBox>(F->bsSkinPanel2, "bsSkinOfficeComboBox2", 80, 8, 150, 41), "combobox");
    // The group combo is set up from MainCatalogue, the same catalogue that BuildForm1 stores as
    // the Variant of FProfileCombos. Both places have to name the same one, or the combo would
    // offer groups of a different catalogue from the one used to interpret them.
    SetUpGroupCombo(F->bsSkinOfficeComboBox2, F->bsPngImageList5, MainCatalogue);
    F->bsSkinOfficeComboBox1 = b.Skinned(
        b.Control<TbsSkinOfficeComboBox>(F->bsSkinPanel2, "bsSkinOfficeComboBox1", 236, 8, 246, 41), "combobox");
    SetUpFormatCombo(F->bsSkinOfficeComboBox1, F->bsPngImageList3);
    F->bsSkinButton24 = b.Button(F->bsSkinPanel2, "bsSkinButton24", "设置...", 488, 16, 76, 24);
    F->bsSkinStdLabel2 = b.Label(F->bsSkinPanel2, "bsSkinStdLabel2", "输出目录：", 10, 66);
    F->Video_OutPut_Folder_Edit = b.Skinned(
        b.Control<TbsSkinEdit>(F->bsSkinPanel2, "Video_OutPut_Folder_Edit", 80, 60, 300, 24), "edit");
    // The folder cannot be typed in. The edit still reacts to a click, which BindEvents binds to a
    // handler of its own.
    F->Video_OutPut_Folder_Edit->SetReadOnly(true);
    F->bsSkinButton5 = b.Button(F->bsSkinPanel2, "bsSkinButton5", "浏览...", 388, 60, 84, 24);
    F->bsSkinButton6 = b.Button(F->bsSkinPanel2, "bsSkinButton6", "打开", 480, 60, 84, 24);
    F->bsSkinButton1 = b.Button(F->bsSkinPanel2, "bsSkinButton1", "设置", 488, 84, 76, 20);
    // Hidden at the start, but bound in BindEvents to the same handler as the tool bar's options
    // button.
    F->bsSkinButton1->SetVisible(false);
}

// Start, pause, resume and stop.
void BuildRunButtons(TBuilder& b)
{
    TForm1* F = b.F;
    // The column of run buttons: start covers 366 to 477, and beside it two buttons of height 52
    // at 366 and 424 reach 476 with a gap of 6 between them.
    F->bsSkinButton2 = b.Button(F, "bsSkinButton2", "开始", 592, 366, 125, 111);
    F->bsSkinButton2->SetLayout(blGlyphTop);
    // "继续" lies under "暂停" at the same place.
    F->bsSkinButton12 = b.Button(F, "bsSkinButton12", "继续", 724, 366, 96, 52);
    // Created after bsSkinButton12 and with the same bounds, so this button is the one on top.
    // Swapping the two calls would reverse which one is seen while both are visible.
    F->bsSkinButton11 = b.Button(F, "bsSkinButton11", "暂停", 724, 366, 96, 52);
    F->bsSkinButton10 = b.Button(F, "bsSkinButton10", "停止", 724, 424, 96, 52);
}

// The option presets (outside the client area).
void BuildOptionPresets(TBuilder& b)
{
    TForm1* F = b.F;
    // Left 1133 lies beyond the client width of 827, so the user does not see this box. Its combo
    // boxes are still in use: BuildForm1 wraps them in adapters and enters them in the jgProfile
    // group.
    F->bsSkinPanel4 = b.Skinned(b.Control<TbsSkinGroupBox>(F, "bsSkinPanel4", 1133, 99, 300, 250), "groupbox");
    F->bsSkinPanel4->SetCaption("预置选项");
    struct TOptionRow {
        TbsSkinComboBox** Field;
        const char* Name;
        TbsSkinStdLabel** LabelField;
        const char* LabelName;
        const char* Caption;
        // Tells the shared change handler which option the row stands for, so one method can serve
        // the six combo boxes.
        TOptionCombo Which;
    };
    // Sets the vertical position at a pitch of 34. Row 2 puts its label at 96 and its combo box at
    // 92; the offset of 4 lines the label's text up with the taller box.
    int row = 0;
    // The rows stand in the same order as the options array in BuildForm1: combo boxes 1, 2, 3, 4,
    // 9 and 10. The numbers in the names jump, so an option added here needs its place in that
    // array as well.
    for (const TOptionRow& o : {TOptionRow{&F->bsSkinComboBox1, "bsSkinComboBox1", &F->bsSkinStdLabel3,
                                           "bsSkinStdLabel3", "视频分辨率：", ocResolution},
                                TOptionRow{&F->bsSkinComboBox2, "bsSkinComboBox2", &F->bsSkinStdLabel4,
                                           "bsSkinStdLabel4", "视频比特率：", ocVideoBitrate},
                                TOptionRow{&F->bsSkinComboBox3, "bsSkinComboBox3", &F->bsSkinStdLabel5,
                                           "bsSkinStdLabel5", "音频比特率：", ocAudioBitrate},
                                TOptionRow{&F->bsSkinComboBox4, "bsSkinComboBox4", &F->bsSkinStdLabel6,
                                           "bsSkinStdLabel6", "视频缩放：", ocAspect},
                                TOptionRow{&F->bsSkinComboBox9, "bsSkinComboBox9", &F->bsSkinStdLabel7,
                                           "bsSkinStdLabel7", "视频帧率：", ocFrameRate},
                                TOptionRow{&F->bsSkinComboBox10, "bsSkinComboBox10", &F->bsSkinStdLabel8,
                                           "bsSkinStdLabel8", "音频采样率：", ocSampleRate}}) {
        *o.LabelField = b.Label(F->bsSkinPanel4, o.LabelName, o.Caption, 12, 28 + row * 34);
        *o.Field = b.Skinned(b.Control<TbsSkinComboBox>(F->bsSkinPanel4, o.Name, 110, 24 + row * 34, 176, 20),
                             "combobox");
        // The value is copied out because the handler outlives the loop. Capturing o by reference
        // would leave the handler with a dangling reference once the table is gone.
        const TOptionCombo which = o.Which;
        (*o.Field)->OnChange = TNotifyEvent::FromCallable([F, which](TObject*) { F->OptionChange(which); });
        ++row;
    }
}

// The command groups' glyphs on the command panel, from Top down: the move buttons', then off and on of
// start, pause, resume, stop, clear, remove, and rename's on and off.
void AddCommandGlyphs(TBuilder& b, int Top)
{
    // Needs F->Panel1, which BuildCommandPanel creates before calling this function. The pictures
    // serve as a store of glyphs: the command groups refer to them by number, and the move buttons
    // copy their look from numbers 2 and 3.
    TForm1* F = b.F;
    struct TGlyphPicture {
        // Both the index into F->Images and the ending of the component's name. Numbers start at
        // 2, so 0 is free to mean "no picture" in the command groups.
        int Number;
        TGlyphKind Kind;
        bool On;
        int Size;
    };
    // The order matters: the second look of a command must directly follow the first, because the
    // loop compares an entry with the one just before it. The numbers are repeated in the group
    // table of BuildForm1, so renumbering a picture affects both.
    const TGlyphPicture glyphs[] = {
        {2, gkMoveUp, true, 16},   {3, gkMoveDown, true, 16}, {4, gkStart, false, 64},  {5, gkStart, true, 64},
        {6, gkPause, false, 32},   {7, gkPause, true, 32},    {8, gkResume, false, 32}, {9, gkResume, true, 32},
        {10, gkStop, false, 32},   {11, gkStop, true, 32},    {12, gkClear, false, 32}, {13, gkClear, true, 32},
        {14, gkRemove, false, 32}, {15, gkRemove, true, 32},  {16, gkRename, true, 16}, {17, gkRename, false, 16}};
    for (const TGlyphPicture& g : glyphs) {
        const std::string name = "Image" + std::to_string(g.Number);
        // The second look of a glyph is the first one recoloured.
        const TGlyphPicture* first = &g == glyphs ? nullptr : &g - 1;
        // Entry 5 follows entry 4 with the same kind and size, so it is recoloured from Images[4],
        // which the previous round has stored. Entry 3 differs in kind from entry 2 and is drawn
        // anew. The first entry has no predecessor, hence the null check before the comparison.
        TBitmap* glyph = first && first->Kind == g.Kind && first->Size == g.Size
                             ? RecolourGlyph(F->Images[first->Number]->Picture()->Bitmap(), g.Kind, g.On)
                             : MakeGlyph(g.Kind, g.On, g.Size);
        // Four pictures to a row at a pitch of 68, enough for the largest glyph of 64. Number 7
        // has position 5, so it goes to column 1 of row 1: Left 72 and Top + 68.
        F->Images[g.Number] =
            b.Picture(F->Panel1, name.c_str(), glyph, 4 + (g.Number - 2) % 4 * 68, Top + (g.Number - 2) / 4 * 68);
    }
}

// The command panel (outside the client area): the hidden buttons forwarding to the window's procedures,
// check boxes, the list and the progress bar, and the command groups' glyphs.
void BuildCommandPanel(TBuilder& b)
{
    TForm1* F = b.F;
    // Starts at 900, to the right of the 827 wide client area. The buttons on it are out of the
    // user's sight but remain real components with handlers, and several of them are entered in
    // the command groups.
    F->Panel1 = b.Control<TPanel>(F, "Panel1", 900, 0, 290, 560);
    struct THiddenButton {
        TButton** Field;
        const char* Name;
        const char* Caption;
        void (TForm1::*Handler)(TObject*);
    };
    // Runs through the table and gives Hidden the grid position. After the loop it holds the
    // number of buttons, from which the place of the controls below them is worked out.
    int index = 0;
    for (const THiddenButton& h : {
             // The order of the rows fixes the position in the grid and nothing else, as the
             // fields are addressed by pointer. Several rows share a handler with visible
             // controls, and a row with nullptr creates a button that does nothing when clicked.
             THiddenButton{&F->btnAdd, "btnAdd", "Open添加一个文件", &TForm1::btnAddClick},
             THiddenButton{&F->btnRemove, "btnRemove", "Remove", &TForm1::btnRemoveClick},
             THiddenButton{&F->btnClear, "btnClear", "Clear", &TForm1::btnClearClick},
             THiddenButton{&F->btnStart, "btnStart", "Start", &TForm1::btnStartClick},
             THiddenButton{&F->btnStop, "btnStop", "Stop", &TForm1::btnStopClick},
             THiddenButton{&F->btnPause, "btnPause", "Pause", &TForm1::btnPauseClick},
             THiddenButton{&F->btnResume, "btnResume", "Resume", &TForm1::btnResumeClick},
             THiddenButton{&F->Button15, "Button15", "初始化数值", &TForm1::Button15Click},
             THiddenButton{&F->button28, "button28", "新添加", &TForm1::button28Click},
             THiddenButton{&F->Button14, "Button14", "添加", &TForm1::Button14Click},
             THiddenButton{&F->Button7, "Button7", "确认oo数据", &TForm1::Button7Click},
             THiddenButton{&F->Button21, "Button21", "OpenDialog1", &TForm1::Button21Click},
             THiddenButton{&F->Button8, "Button8", "打开多个文件", &TForm1::Button8Click},
             THiddenButton{&F->Button12, "Button12", "添加整个目录", &TForm1::Button12Click},
             THiddenButton{&F->Button22, "Button22", "工作中设置为不能", &TForm1::Button22Click},
             THiddenButton{&F->Button23, "Button23", "工作完成设置为能", &TForm1::Button23Click},
             THiddenButton{&F->Button24, "Button24", "刷新皮肤", &TForm1::Button24Click},
             THiddenButton{&F->Button20, "Button20", "转换后打开文件夹", &TForm1::Button20Click},
             THiddenButton{&F->Button25, "Button25", "关机", &TForm1::Button25Click},
             THiddenButton{&F->Button29, "Button29", " 播放提示音", &TForm1::Button29Click},
             THiddenButton{&F->Button16, "Button16", "写ini文件", &TForm1::Button16Click},
             THiddenButton{&F->Button17, "Button17", "读ini文件", &TForm1::Button17Click},
             THiddenButton{&F->Button3, "Button3", "读入皮肤ini", &TForm1::Button3Click},
             THiddenButton{&F->Button4, "Button4", "写入皮肤ini", &TForm1::Button4Click},
             THiddenButton{&F->Button31, "Button31", "打开播放视频", &TForm1::Button31Click},
             THiddenButton{&F->Button2, "Button2", "添加combox", &TForm1::Button2Click},
             THiddenButton{&F->Button18, "Button18", "根据combox添加预设选项", &TForm1::Button18Click},
             THiddenButton{&F->Button5, "Button5", "根据combox添加数据", &TForm1::Button5Click},
             THiddenButton{&F->Button13, "Button13", "确认预置选项数据", &TForm1::Button13Click},
             THiddenButton{&F->Button6, "Button6", "初始化数据", &TForm1::Button6Click},
             THiddenButton{&F->Button9, "Button9", "播放视频", nullptr},
             THiddenButton{&F->Button11, "Button11", "onchange用", &TForm1::EmptyClick},
             THiddenButton{&F->Button19, "Button19", "Button19", &TForm1::EmptyClick},
             THiddenButton{&F->Button27, "Button27", "Button27", &TForm1::Button27Click},
             THiddenButton{&F->Button26, "Button26", "Button26", &TForm1::bsSkinButton19Click},
         })
        *h.Field = b.Hidden(F->Panel1, h.Name, h.Caption, index++, h.Handler);
    // Adding 2 before dividing by 3 rounds up to whole rows. The 35 buttons give (35 + 2) / 3 = 12
    // rows, so the next free line is 4 + 12 * 26 = 316. The check boxes, list, progress bar and
    // glyphs are placed relative to it and move down by themselves when rows are added.
    const int below = 4 + ((index + 2) / 3) * 26;
    F->chkThreadMode = b.Control<TCheckBox>(F->Panel1, "chkThreadMode", 4, below, 120, 20);
    F->chkThreadMode->SetCaption("Thread Mode");
    F->chkThreadMode->SetChecked(true);
    // Its click handler is bound in BindEvents, after the start state of the panel has been set
    // up.
    F->chkPreview = b.Control<TCheckBox>(F->Panel1, "chkPreview", 140, below, 120, 20);
    F->chkPreview->SetCaption("Preview");
    F->ListBox1 = b.Control<TListBox>(F->Panel1, "ListBox1", 4, below + 24, 270, 60);
    F->ProgressBar1 = b.Control<TProgressBar>(F->Panel1, "ProgressBar1", 4, below + 88, 270, 16);
    AddCommandGlyphs(b, below + 110);
}

// The player's settings panel (outside the client area).
void BuildPlayerSettings(TBuilder& b)
{
    TForm1* F = b.F;
    // With Left -600 and a width of 560 the panel ends at -40, so it lies wholly to the left of
    // the visible area. Its controls hold the player's settings without being shown.
    F->Panel5 = b.Control<TPanel>(F, "Panel5", -600, 0, 560, 480);
    F->mmoLog = b.Control<TMemo>(F->Panel5, "mmoLog", 4, 240, 552, 236);
    F->cboScreens = b.Control<TComboBox>(F->Panel5, "cboScreens", 4, 4, 160, 22);
    F->cboScreens->SetStyle(csDropDownList);
    // Makes a list from which a value can be picked but not typed. The first item is selected only
    // if there is one, since an empty list has no index 0; lists given as {} are left without a
    // selection.
    auto combo = [&](const char* name, int left, int top, std::initializer_list<const char*> items) {
        auto* c = b.Control<TComboBox>(F->Panel5, name, left, top, 160, 22);
        c->SetStyle(csDropDownList);
        for (const char* item : items) c->Items()->Add(item);
        if (items.size()) c->SetItemIndex(0);
        return c;
    };
    F->cboVideoDriver = combo("cboVideoDriver", 4, 32, {"Default", "DDraw", "GDI"});
    F->cboAudioDriver = combo("cboAudioDriver", 4, 60, {"Default", "DSound", "waveOut"});
    F->cboVideo = combo("cboVideo", 180, 4, {});
    F->cboAudio = combo("cboAudio", 180, 32, {});
    F->cboSubtitle = combo("cboSubtitle", 180, 60, {});
    // The three lists start without entries, so they are disabled until there is something to
    // choose.
    for (TComboBox* c : {F->cboVideo, F->cboAudio, F->cboSubtitle}) c->SetEnabled(false);
    F->cboAspectRatio = combo("cboAspectRatio", 180, 88, {});
    // The boxes get their start state here. None of them has an event bound in this function, so
    // setting Checked runs no handler of the form.
    auto check = [&](const char* name, const char* caption, int left, int top, bool checked) {
        auto* c = b.Control<TCheckBox>(F->Panel5, name, left, top, 140, 20);
        c->SetCaption(caption);
        c->SetChecked(checked);
        return c;
    };
    F->chkOpenPaused = check("chkOpenPaused", "Open Paused", 360, 4, true);
    F->chkStayOnTop = check("chkStayOnTop", "Stay On Top", 360, 28, false);
    F->chkMute = check("chkMute", "Mute", 360, 52, false);
    F->chkHook = check("chkHook", "Hook", 360, 76, false);
    F->chkWaterMark = check("chkWaterMark", "Water Mark", 360, 100, false);
    F->chkDisableDisplay = check("chkDisableDisplay", "Disable Display", 360, 124, false);
    F->chkDisableAudio = check("chkDisableAudio", "Disable Audio", 360, 148, false);
    F->chkDisableVideo = check("chkDisableVideo", "Disable Video", 360, 172, false);
    F->Label2 = b.Control<TLabel>(F->Panel5, "Label2", 4, 96, 80, 16);
    F->Label2->SetCaption("N/A");
    F->Label3 = b.Control<TLabel>(F->Panel5, "Label3", 4, 116, 80, 16);
    F->Label3->SetCaption("N/A");
    F->btnCapture = b.Control<TButton>(F->Panel5, "btnCapture", 4, 140, 80, 24);
    F->btnCapture->SetCaption("Capture");
    F->TrackBar2 = b.Control<TTrackBar>(F->Panel5, "TrackBar2", 180, 116, 160, 45);
    // The maximum must be raised before the position is set. A track bar starts with a maximum of
    // 10 and limits its position to the range, so in the reverse order 128 would be cut down. The
    // bar starts at its upper end.
    F->TrackBar2->SetMax(128);
    F->TrackBar2->SetPosition(128);
    F->TrackBar1 = b.Control<TTrackBar>(F->Panel5, "TrackBar1", 180, 164, 160, 45);
}

// The skin panel (outside the client area).
void BuildSkinPanel(TBuilder& b)
{
    TForm1* F = b.F;
    // Placed at Left 1200, outside the client area like the other two panels on that side.
    F->Panel4 = b.Control<TPanel>(F, "Panel4", 1200, 400, 200, 40);
    F->bsSkinButton9 = b.Button(F->Panel4, "bsSkinButton9", "皮肤", 4, 8, 80, 24);
    F->Button1 = b.Control<TButton>(F->Panel4, "Button1", 100, 8, 80, 24);
    F->Button1->SetCaption("help");
}

// The form's, the controls' and the components' events.
void BindEvents(TBuilder& b)
{
    // Must run after the other build functions, because it reaches into their components through
    // the form's fields. Running last also means that the start values set on controls such as
    // TrackBar2 and chkPreview do not call the handlers bound here.
    TForm1* F = b.F;
    F->OnCreate = TNotifyEvent(F, &TForm1::FormCreate);
    F->OnCloseQuery = TCloseQueryEvent(F, &TForm1::FormCloseQuery);
    F->bsSkinButton7->OnClick = TNotifyEvent(F, &TForm1::bsSkinButton7Click);
    F->bsSkinButton8->OnClick = TNotifyEvent(F, &TForm1::bsSkinButton8Click);
    F->bsSkinButton19->OnClick = TNotifyEvent(F, &TForm1::bsSkinButton19Click);
    F->bsSkinButton3->OnClick = TNotifyEvent(F, &TForm1::bsSkinButton3Click);
    F->bsSkinButton4->OnClick = TNotifyEvent(F, &TForm1::bsSkinButton4Click);
    F->bsSkinButton21->OnClick = TNotifyEvent(F, &TForm1::bsSkinButton21Click);
    F->bsSkinButton5->OnClick = TNotifyEvent(F, &TForm1::bsSkinButton5Click);
    F->bsSkinButton24->OnClick = TNotifyEvent(F, &TForm1::bsSkinButton24Click);
    F->bsSkinButton6->OnClick = TNotifyEvent(F, &TForm1::bsSkinButton6Click);
    F->bsSkinButton1->OnClick = TNotifyEvent(F, &TForm1::bsSkinButton19Click);
    F->bsSkinButton9->OnClick = TNotifyEvent(F, &TForm1::bsSkinButton9Click);
    // The visible button, the menu item and the hidden button of a command are kept on matching
    // handlers. Start and stop use the hidden buttons' handlers directly, while pause and resume
    // on the visible controls have handlers of their own, separate from btnPauseClick and
    // btnResumeClick.
    F->bsSkinButton2->OnClick = TNotifyEvent(F, &TForm1::btnStartClick);
    F->N7->OnClick = TNotifyEvent(F, &TForm1::btnStartClick);
    F->bsSkinButton10->OnClick = TNotifyEvent(F, &TForm1::btnStopClick);
    F->N8->OnClick = TNotifyEvent(F, &TForm1::btnStopClick);
    F->bsSkinButton11->OnClick = TNotifyEvent(F, &TForm1::bsSkinButton11Click);
    F->N10->OnClick = TNotifyEvent(F, &TForm1::bsSkinButton11Click);
    F->bsSkinButton12->OnClick = TNotifyEvent(F, &TForm1::bsSkinButton12Click);
    F->N11->OnClick = TNotifyEvent(F, &TForm1::bsSkinButton12Click);
    F->chkPreview->OnClick = TNotifyEvent(F, &TForm1::chkPreviewClick);
    F->FFPlayer->OnFileOpen = TFileOpenEvent(F, &TForm1::FFPlayerFileOpen);
    F->FFPlayer->OnPosition = TPositionEvent(F, &TForm1::FFPlayerPosition);
    F->FFPlayer->OnState = TPlayStateEvent(F, &TForm1::FFPlayerState);
    F->FFPlayer->OnHook = THookEvent(F, &TForm1::FFPlayerHook);
    F->bsSkinSlider1->OnMouseDown = TMouseEvent(F, &TForm1::bsSkinSlider1MouseDown);
    F->bsSkinSlider1->OnMouseUp = TMouseEvent(F, &TForm1::bsSkinSlider1MouseUp);
    // The player's buttons were created in a loop without events; they get their handlers here,
    // one method for each.
    F->bsSkinButton13->OnClick = TNotifyEvent(F, &TForm1::bsSkinButton13Click);
    F->bsSkinButton14->OnClick = TNotifyEvent(F, &TForm1::bsSkinButton14Click);
    F->bsSkinButton15->OnClick = TNotifyEvent(F, &TForm1::bsSkinButton15Click);
    F->bsSkinButton16->OnClick = TNotifyEvent(F, &TForm1::bsSkinButton16Click);
    F->bsSkinButton20->OnClick = TNotifyEvent(F, &TForm1::bsSkinButton20Click);
    F->TrackBar2->OnChange = TNotifyEvent(F, &TForm1::TrackBar2Change);
    F->TrackBar1->OnChange = TNotifyEvent(F, &TForm1::EmptyClick);
    F->bsSkinButton22->OnClick = TNotifyEvent(F, &TForm1::bsSkinButton22Click);
    F->bsSkinButton23->OnClick = TNotifyEvent(F, &TForm1::bsSkinButton23Click);
    F->bsSkinButton23->OnMouseDown = TMouseEvent(F, &TForm1::bsSkinButton23MouseDown);
    F->MenuItem1->OnClick = TNotifyEvent(F, &TForm1::MenuItem1Click);
    F->MenuItem2->OnClick = TNotifyEvent(F, &TForm1::MenuItem2Click);
    // The four picture types share one handler, so it has to find out from its sender, or from the
    // items themselves, which type was picked.
    for (TMenuItem* item : {F->BMP1, F->JPG1, F->GIF1, F->PNG1})
        item->OnClick = TNotifyEvent(F, &TForm1::PictureTypeClick);
    if (F->btnCapture) F->btnCapture->OnClick = TNotifyEvent(F, &TForm1::btnCaptureClick);
    // Progress reports come on the workers, which hand them to the window without waiting for it.
    F->FFConv->TriggerEventInMainThread = false;
    // Because of the flag above, this handler runs on a worker thread. Code added to it must not
    // touch controls directly; it has to pass its data on to the window's thread.
    F->FFConv->OnProgress = FFConverter::TProgressEvent(F, &TForm1::FFConvProgress);
    F->FFConv->OnTerminate = FFConverter::TTerminateEvent(F, &TForm1::FFConvTerminate);
    F->Button1->OnClick = TNotifyEvent(F, &TForm1::Button1Click);
    F->Video_OutPut_Folder_Edit->OnClick = TNotifyEvent(F, &TForm1::Video_OutPut_Folder_EditClick);
    F->bsSkinPanel1->OnClick = TNotifyEvent(F, &TForm1::bsSkinPanel1Click);
    F->lvFiles->OnSelectItem = TLVSelectItemEvent(F, &TForm1::lvFilesSelectItem);
    F->lvFiles->OnClick = TNotifyEvent(F, &TForm1::lvFilesClick);
    F->lvFiles->OnDblClick = TNotifyEvent(F, &TForm1::lvFilesDblClick);
    // OnExit comes when the focus leaves the rename edit, so clicking elsewhere also reaches this
    // handler.
    F->edt->OnExit = TNotifyEvent(F, &TForm1::edtExit);
    F->bsSkinOfficeComboBox2->OnChange = TNotifyEvent(F, &TForm1::bsSkinOfficeComboBox2Change);
    F->bsSkinOfficeComboBox1->OnChange = TNotifyEvent(F, &TForm1::bsSkinOfficeComboBox1Change);
}

} // namespace

// Works in three stages: the components are built inside the loading scope, the scope is ended,
// and then the objects that work on finished components are made. The form must already exist; the
// function fills its fields and returns nothing.
void BuildForm1(TForm1* F)
{
    TLoadingScope scope(F);
    // The builder works with the scope declared above it. As locals are destroyed in reverse
    // order, the scope outlives the builder.
    TBuilder b(F, scope);
    F->SetName("Form1");
    F->SetBorderStyle(bsSingle);
    F->SetBorderIcons(biSystemMenu | biMinimize);
    F->SetPosition(poDesktopCenter);
    F->SetCaption("澜岳rOde格式视频转换器");
    // The width that the fixed coordinates rely on: the menu bar and tool bar are 827 wide, and
    // the panels meant to stay out of sight start at 900 or beyond, or end left of 0. Widening the
    // form past 900 would bring the command panel into view.
    F->SetClientWidth(827);
    F->SetClientHeight(489);
    F->Font()->SetName("Tahoma");
    // Negative, so it gives the height of the characters in pixels without the line's internal
    // leading.
    F->Font()->SetHeight(-12);
    BuildSkins(b);
    BuildMainMenu(b);
    BuildPopupMenus(b);
    BuildDialogs(b);
    BuildToolBar(b);
    BuildJobList(b);
    BuildPreview(b);
    BuildOutputSettings(b);
    BuildRunButtons(b);
    BuildOptionPresets(b);
    BuildCommandPanel(b);
    BuildPlayerSettings(b);
    BuildSkinPanel(b);
    // Kept as the last build step. An event for a new component belongs after the step that
    // creates it, or the field would not be set yet.
    BindEvents(b);
    // Ends the loading stage. The components named in Ref calls have to be built before this
    // point, the ones referred to ahead of their creation included.
    scope.End();

    // ---- what the handlers work on ----
    F->FJobs = std::make_unique<TJobList>(F->lvFiles, F->FFConv);
    // The adapters are owned by the form. FProfileCombos below receives plain pointers to them, so
    // replacing an adapter later would require setting its pointer there again.
    F->FGroupCombo = std::make_unique<TOfficeComboAdapter>(F->bsSkinOfficeComboBox2);
    F->FFormatCombo = std::make_unique<TOfficeComboAdapter>(F->bsSkinOfficeComboBox1);
    // The order decides which index an option has in FOptionCombos and in FProfileCombos.Options,
    // and it repeats the order of the rows in BuildOptionPresets. An initializer left out would
    // compile and leave a null pointer at the end of the array.
    const std::array<TbsSkinComboBox*, OptionComboCount> options = {F->bsSkinComboBox1, F->bsSkinComboBox2,
                                                                    F->bsSkinComboBox3, F->bsSkinComboBox4,
                                                                    F->bsSkinComboBox9, F->bsSkinComboBox10};
    for (int c = 0; c < OptionComboCount; ++c) {
        F->FOptionCombos[c] = std::make_unique<TOptionComboAdapter>(options[c]);
        F->FProfileCombos.Options[c] = F->FOptionCombos[c].get();
    }
    F->FProfileCombos.Variant = &MainCatalogue;
    F->FProfileCombos.Group = F->FGroupCombo.get();
    F->FProfileCombos.Format = F->FFormatCombo.get();

    // ---- command groups, in their start states ----
    auto& g = F->FGroups;
    // An entry lists the hidden button, the visible button, the picture numbers for on and off,
    // and the menu items and further controls that belong to the command. The 0, 0 here means that
    // the group has no pictures; the add button received its glyph in BuildToolBar.
    g[jgAdd] = {F->btnAdd, F->bsSkinMenuSpeedButton1, 0, 0, true,
                {F->Item111, F->Item121, F->N21, F->N11111, F->N2222, F->N3331}, {}, true};
    g[jgRemove] = {F->btnRemove, F->bsSkinButton7, 15, 14, false, {F->N13}, {}, true};
    // No hidden button belongs to renaming, hence the null. Its pictures are also numbered the
    // other way round: 16 is the on look and 17 the off look, while the other pairs have the odd
    // number for on.
    g[jgRename] = {nullptr, F->bsSkinButton21, 16, 17, false, {F->N26}, {}, true};
    g[jgClear] = {F->btnClear, F->bsSkinButton8, 13, 12, false, {F->N14}, {}, true};
    g[jgStart] = {F->btnStart, F->bsSkinButton2, 5, 4, false, {F->N7}, {}, true};
    g[jgStop] = {F->btnStop, F->bsSkinButton10, 11, 10, false, {F->N8}, {}, true};
    g[jgPause] = {F->btnPause, F->bsSkinButton11, 7, 6, false, {F->N10}, {}, true};
    g[jgResume] = {F->btnResume, F->bsSkinButton12, 9, 8, false, {F->N11}, {}, true};
    // The choice of format has no button of its own. The group consists of the six option lists,
    // the two format lists and the browse button, so they can be switched together.
    g[jgProfile] = {nullptr, nullptr, 0, 0, false, {},
                    {options[0], options[1], options[2], options[3], options[4], options[5], F->bsSkinOfficeComboBox2,
                     F->bsSkinOfficeComboBox1, F->bsSkinButton5}, true};
    g[jgMove] = {nullptr, nullptr, 0, 0, false, {F->N111, F->N2221}, {F->bsSkinButton3, F->bsSkinButton4}, true};
    // Runs after the table is filled, since a group can be switched only once its members are
    // known. jgAdd is left out because files can be added from the start; jgProfile and jgMove are
    // not switched here either.
    for (TJobGroup group : {jgRemove, jgRename, jgClear, jgStart, jgStop, jgPause, jgResume})
        F->SetGroupEnabled(group, false);
    // The move group has no picture numbers, so its two buttons get their glyphs here directly.
    // Pictures 2 and 3 must exist by now; AddCommandGlyphs made them, in a single look each.
    F->bsSkinButton3->SetGlyph(F->Images[2]->Picture()->Bitmap());
    F->bsSkinButton4->SetGlyph(F->Images[3]->Picture()->Bitmap());
}
