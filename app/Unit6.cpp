// Unit6: the legacy settings dialog, its handlers and its builder.
#include "Unit6.h"

#include <memory>

#include "AppArt.h"
#include "ComboAdapters.h"
#include "FormBuilder.h"
#include "ExtCtrls.h"
#include "FFConverter.h"
#include "ImgList.h"
#include "StdCtrls.h"
#include "Unit1.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinCtrls.h"
#include "bsSkinData.h"
#include "bsSkinExCtrls.h"
#include "bsSkinForm.h"
#include "bsSkinTabs.h"

// Builds a settings dialog in code and runs the shared catalogue routines on its combos. The
// constructor calls BuildForm6, which creates the components, binds the events and at the end
// fills FProfileCombos, the view of the combos that the handlers work through. A change of group
// refills the format combo, a click on a format applies its presets, and "确定" maps the format and
// then reads the option combos into Form1->CurrentFile. The handlers that write settings reach
// them through Form1, so the main window must exist before one of them runs.
TForm6* Form6 = nullptr;

TForm6::TForm6(TComponent* AOwner) : TForm(AOwner) { BuildForm6(this); }

TForm6::~TForm6()
{
    // The global is cleared only when it points at this object, so destroying another instance
    // leaves the pointer to the current dialog alone.
    if (Form6 == this) Form6 = nullptr;
}

void TForm6::CreateHandle()
{
    // The base class makes the window first, as the client size set below has to be worked out
    // with the borders of the finished window. 1078 x 474 is also the size given to Frame in
    // BuildForm6, so the two places change together.
    TForm::CreateHandle();
    SetClientWidth(1078);
    SetClientHeight(474);
}

// ---------------------------------------------------------------------------------------------------------
// Handlers: the catalogue's routines on the dialog's combos, writing the main window's current-file
// settings. The dialog writes no job row.

void TForm6::FormCreate(TObject*) { FillFormats(); }

void TForm6::bsSkinOfficeComboBox2Change(TObject*) { FillFormats(); }

// Bound to OnClick, not OnChange, while the group combo above uses OnChange.
void TForm6::bsSkinOfficeComboBox1Click(TObject*) { ApplyFormatPresets(); }

// The order matters: the format's settings map runs first and the option combos are read second,
// so where both write the same setting, the value shown in the option combo is the one that stays.
// Close comes last, so an exception in either step leaves the dialog open.
void TForm6::bsSkinButton2Click(TObject*)
{
    ApplyFormatSettings();
    ReadOptionCombos();
    Close();
}

void TForm6::bsSkinButton3Click(TObject*) { Close(); }

// The group combo's item index is passed as the position in LegacyCatalogue.Groups. That holds
// because the builder adds one item for each group in catalogue order; sorting or filtering the
// combo would break it.
void TForm6::FillFormats()
{
    FillFormatList(LegacyCatalogue, FProfileCombos.Group->GetItemIndex(), *FProfileCombos.Format);
}

void TForm6::ApplyFormatPresets()
{
    // The target is asked of the main window on each call and kept only for that call, so the
    // dialog holds no copy that could go stale.
    TProfileTarget target = Form1->ProfileTarget();
    ApplyPresets(FProfileCombos, target);
}

void TForm6::ApplyFormatSettings()
{
    TProfileTarget target = Form1->ProfileTarget();
    ApplySettingsMap(FProfileCombos, target);
}

// Unlike the two procedures above, this one needs no target: it passes CurrentFile itself to the
// routine, and just the option combos, without the group and format.
void TForm6::ReadOptionCombos() { ReadBackOptions(FProfileCombos.Options, Form1->CurrentFile); }

void TForm6::ResetCurrentFile() { ResetCurrentFileSettings(Form1->CurrentFile); }

void TForm6::Button2Click(TObject*) { FillFormats(); }

void TForm6::Button18Click(TObject*) { ApplyFormatPresets(); }

void TForm6::Button5Click(TObject*) { ApplyFormatSettings(); }

void TForm6::Button13Click(TObject*) { ReadOptionCombos(); }

void TForm6::Button6Click(TObject*) { ResetCurrentFile(); }

// ---------------------------------------------------------------------------------------------------------
// Builder

namespace {

// The builder's skin data: the main window's, named across forms.
const char* const MainSkinData = "Form1.bsSkinData1";

// The device group pictures of the GroupCodes 0 to 11, at 32 x 32.
void AddGroupPictures(TImageList* List)
{
    // The size is set before the first Add because an image list holds pictures of one size. It
    // must agree with the 32 passed to MakeGroupPicture below.
    List->SetWidth(32);
    List->SetHeight(32);
    // Adding in code order makes the list index equal to the GroupCode: the picture for code 7 is
    // the eighth added and has index 7. BuildGroupAndFormat relies on this when it uses GroupCode
    // as the image index, so a new code needs a higher limit here.
    for (int code = 0; code < 12; ++code) {
        std::unique_ptr<TBitmap> picture(MakeGroupPicture(code, 32));
        List->Add(picture.get(), nullptr);
    }
}

// An office combo of the group-and-format panel, in the dialog's item look and font.
TbsSkinOfficeComboBox* OfficeCombo(TFormBuilder& d, TForm6* F, const char* Name, int Left, int Width)
{
    // Top 33 and height 51 are fixed so that both combos stand in one row; the callers give just
    // the left edge and the width, and then set what differs between the two lists.
    auto* c = d.Skinned(d.Control<TbsSkinOfficeComboBox>(F->bsSkinPanel2, Name, Left, 33, Width, 51), "combobox");
    c->SetShowItemTitle(true);
    c->SetShowItemImage(true);
    c->SetShowItemText(true);
    c->SetToolButtonStyle(true);
    c->SetDropDownCount(4);
    c->SetListBoxHeaderHeight(20);
    c->DefaultFont()->SetName("宋体");
    // A negative font height gives the character height in pixels without the internal leading; at
    // 96 dpi, 12 pixels make 9 points.
    c->DefaultFont()->SetHeight(-12);
    c->ListBoxDefaultFont()->SetName("宋体");
    c->ListBoxDefaultFont()->SetHeight(-12);
    return c;
}

// The group and format panel: the format combo with its one stored item, the group combo listing the
// legacy catalogue's groups with the pictures of ImageList1.
void BuildGroupAndFormat(TFormBuilder& d, TForm6* F)
{
    F->bsSkinPanel2 = d.Skinned(d.Control<TbsSkinPanel>(F, "bsSkinPanel2", 157, 20, 625, 109), "panel");
    F->bsSkinTextLabel5 =
        d.Skinned(d.Control<TbsSkinTextLabel>(F->bsSkinPanel2, "bsSkinTextLabel5", 17, 48, 60, 13), "stdlabel");
    F->bsSkinTextLabel5->Lines()->SetText("输出格式：");
    auto* format = OfficeCombo(d, F, "bsSkinOfficeComboBox1", 215, 400);
    format->SetListBoxShowItemTitles(true);
    format->SetListBoxShowLines(true);
    format->SetListBoxItemHeight(60);
    format->SetListBoxWidth(0);
    format->SetListBoxSkinDataName("listbox");
    format->SetUseSkinFont(true);
    format->SetListBoxUseSkinFont(true);
    // The item gives SetItemIndex(0) something to select while the form is being built. Its texts
    // are filler until FillFormats, called from FormCreate, lists the formats of the selected
    // group.
    TbsSkinOfficeItem* placeholder = format->Items()->Add();
    placeholder->SetTitle("dfdfs");
    placeholder->SetCaption("fddf");
    format->SetItemIndex(0);
    F->bsSkinOfficeComboBox1 = format;

    auto* group = OfficeCombo(d, F, "bsSkinOfficeComboBox2", 83, 126);
    group->SetListBoxShowItemTitles(false);
    group->SetListBoxShowLines(false);
    group->SetListBoxItemHeight(50);
    group->SetListBoxWidth(119);
    group->SetListBoxSkinDataName("resizetoolpanel");
    group->SetUseSkinFont(false);
    group->SetListBoxUseSkinFont(false);
    // The position of an item and its picture come from different values: the position follows the
    // catalogue order, the picture follows GroupCode. A group standing third with code 7 has item
    // index 2 and picture 7.
    for (const TGroupItem& g : LegacyCatalogue.Groups) {
        TbsSkinOfficeItem* item = group->Items()->Add();
        item->SetCaption(std::string(g.Caption));
        item->SetImageIndex(g.GroupCode);
    }
    group->SetItemIndex(0);
    // ImageList1 does not exist yet, since BuildInternals creates it after this panel. The
    // reference is therefore left with the loading scope by name, and the cast lets SetImages run
    // only for a component that really is an image list.
    d.Scope().Ref(
        group,
        [group](TComponent* c) {
            if (auto* l = dynamic_cast<TCustomImageList*>(c))
                group->SetImages(l);
        },
        "ImageList1");
    F->bsSkinOfficeComboBox2 = group;

    // Top 139 lies below the lower edge of its panel, which is 109 high, so making the button
    // visible would not be enough to show it.
    F->bsSkinButton1 = d.Control<TbsSkinButton>(F->bsSkinPanel2, "bsSkinButton1", 621, 139, 55, 51);
    F->bsSkinButton1->SetCaption("设置");
    F->bsSkinButton1->SetVisible(false);
}

// The hidden buttons that forward to the dialog's procedures, the converter and the picture lists.
void BuildInternals(TFormBuilder& d, TForm6* F)
{
    F->Panel1 = d.Control<TPanel>(F, "Panel1", 704, 77, 305, 305);
    F->Panel1->SetCaption("Panel1");
    auto internal = [&](const char* name, const char* caption, int left, int top, int width) {
        auto* b = d.Control<TButton>(F->Panel1, name, left, top, width, 25);
        b->SetCaption(caption);
        return b;
    };
    F->Button6 = internal("Button6", "初始化数据", 32, 47, 75);
    F->Button5 = internal("Button5", "根据combox添加数据", 113, 47, 126);
    F->Button7 = internal("Button7", "确认oo数据", 230, 47, 75);
    F->Button2 = internal("Button2", "添加combox", 32, 78, 104);
    F->Button13 = internal("Button13", "确认预置选项数据", 32, 109, 113);
    F->Button11 = internal("Button11", "onchange用", 151, 78, 95);
    F->Button18 = internal("Button18", "根据combox添加预设选项", 42, 163, 143);

    F->FFConv = d.Component<TFFConverter>("FFConv");
    F->ImageList1 = d.Component<TImageList>("ImageList1");
    AddGroupPictures(F->ImageList1);
    F->ImageList2 = d.Component<TImageList>("ImageList2");
    F->ImageList2->SetWidth(32);
    F->ImageList2->SetHeight(32);
}

// The page control and its first pages. A component name is an ASCII identifier here: the sheet named by
// its Chinese caption has none.
void BuildPages(TFormBuilder& d, TForm6* F)
{
    F->bsSkinPageControl1 = d.Skinned(d.Control<TbsSkinPageControl>(F, "bsSkinPageControl1", 38, 175, 625, 222), "tab");
    F->bsSkinTabSheet1 = d.Sheet(F->bsSkinPageControl1, "bsSkinTabSheet1", "标准参数设置");
    F->bsSkinTabSheet2 = d.Sheet(F->bsSkinPageControl1, "bsSkinTabSheet2", "剪辑设置");
    F->滤镜设置 = d.Sheet(F->bsSkinPageControl1, "", "滤镜设置");
}

// The standard page's option combos with their labels, then the last page.
void BuildStandardPage(TFormBuilder& d, TForm6* F)
{
    auto label = [&](const char* name, const char* caption, int left, int top) {
        return d.TextLabel(F->bsSkinTabSheet1, name, caption, left, top);
    };
    auto option = [&](const char* name, int left, int top, int width) {
        auto* c = d.Skinned(d.Control<TbsSkinComboBox>(F->bsSkinTabSheet1, name, left, top, width, 20), "combobox");
        // The fixed style offers a choice from the list without free typing, so the texts read
        // back later come from the list.
        c->SetStyle(bscbFixedStyle);
        c->SetDropDownCount(8);
        return c;
    };
    F->bsSkinTextLabel3 = label("bsSkinTextLabel3", "视频分辨率：", 19, 24);
    F->bsSkinComboBox1 = option("bsSkinComboBox1", 16, 43, 289);
    F->bsSkinTextLabel2 = label("bsSkinTextLabel2", "视频比特率：", 342, 24);
    F->bsSkinTextLabel6 = label("bsSkinTextLabel6", "视频帧率：", 16, 69);
    F->bsSkinComboBox2 = option("bsSkinComboBox2", 342, 43, 251);
    F->bsSkinComboBox9 = option("bsSkinComboBox9", 14, 88, 291);
    F->bsSkinTextLabel4 = label("bsSkinTextLabel4", "音频比特率：", 16, 114);
    F->bsSkinTextLabel7 = label("bsSkinTextLabel7", "音频采样率：", 342, 114);
    F->bsSkinComboBox3 = option("bsSkinComboBox3", 16, 133, 289);
    F->bsSkinComboBox10 = option("bsSkinComboBox10", 342, 133, 251);
    F->bsSkinTextLabel9 = label("bsSkinTextLabel9", "视频缩放：", 342, 69);
    F->bsSkinComboBox4 = option("bsSkinComboBox4", 342, 88, 251);
    F->bsSkinTabSheet3 = d.Sheet(F->bsSkinPageControl1, "bsSkinTabSheet3", "文字水印");
    // The first page is made active after the last sheet has been added, so that adding sheets
    // cannot change which page is open at the start.
    F->bsSkinPageControl1->SetActivePage(F->bsSkinTabSheet1);
}

// Must run after the builders above have created the components, because it dereferences their
// pointers. It also runs after the SetItemIndex calls, so selecting the first items while building
// does not reach handlers that need FProfileCombos, which is filled later still.
void BindEvents(TForm6* F)
{
    F->OnCreate = TNotifyEvent(F, &TForm6::FormCreate);
    F->bsSkinOfficeComboBox2->OnChange = TNotifyEvent(F, &TForm6::bsSkinOfficeComboBox2Change);
    F->bsSkinOfficeComboBox1->OnClick = TNotifyEvent(F, &TForm6::bsSkinOfficeComboBox1Click);
    F->bsSkinButton2->OnClick = TNotifyEvent(F, &TForm6::bsSkinButton2Click);
    F->bsSkinButton3->OnClick = TNotifyEvent(F, &TForm6::bsSkinButton3Click);
    F->Button6->OnClick = TNotifyEvent(F, &TForm6::Button6Click);
    F->Button5->OnClick = TNotifyEvent(F, &TForm6::Button5Click);
    F->Button2->OnClick = TNotifyEvent(F, &TForm6::Button2Click);
    F->Button13->OnClick = TNotifyEvent(F, &TForm6::Button13Click);
    F->Button18->OnClick = TNotifyEvent(F, &TForm6::Button18Click);
}

} // namespace

// The calls depend on each other: BuildStandardPage puts its controls on the sheet made by
// BuildPages, and Image1 sits on the Panel1 made by BuildInternals. The scope is created before
// the builder that uses it and ended once the named components exist.
void BuildForm6(TForm6* F)
{
    TLoadingScope scope(F);
    TFormBuilder d(F, scope, MainSkinData);
    F->bsSkinForm1 = d.Frame("Form6", "设置选项", 1078, 474);
    F->SetLeft(197);
    F->SetTop(218);
    BuildGroupAndFormat(d, F);
    BuildInternals(d, F);
    BuildPages(d, F);
    F->bsSkinButton3 = d.DialogButton("bsSkinButton3", "取消", 594, 416, 69, "button");
    F->bsSkinButton2 = d.DialogButton("bsSkinButton2", "确定", 480, 416, 69, "button");
    BuildStandardPage(d, F);
    // The bitmap belongs to this function and is freed on return; Assign copies its content into
    // the image's own picture.
    std::unique_ptr<TBitmap> picture(MakeLogoPicture(128, 128));
    F->Image1 = d.Control<TImage>(F->Panel1, "Image1", 46, 158, 171, 103);
    F->Image1->Picture()->Assign(picture.get());
    // Tab order of the form's own controls.
    int order = 0;
    // The list order gives the numbers 0 to 4: group panel 0, Panel1 1, page control 2, "取消" 3 and
    // "确定" 4. Creation order differs from this, so a new control has to be placed in the list by
    // hand.
    for (TWinControl* c : std::initializer_list<TWinControl*>{F->bsSkinPanel2, F->Panel1, F->bsSkinPageControl1,
                                                              F->bsSkinButton3, F->bsSkinButton2})
        c->SetTabOrder(order++);
    BindEvents(F);
    scope.End();

    // ---- what the handlers work on ----
    F->FAdapters.Make(F->bsSkinOfficeComboBox2, F->bsSkinOfficeComboBox1,
                      {F->bsSkinComboBox1, F->bsSkinComboBox2, F->bsSkinComboBox3, F->bsSkinComboBox4,
                       F->bsSkinComboBox9, F->bsSkinComboBox10},
                      F->FProfileCombos);
    // The option combos in the call above are told apart by position: resolution, video bitrate,
    // audio bitrate, scaling, frame rate, sample rate. Swapping two of them would send one
    // option's values to another. Variant has to name the catalogue that FillFormats lists, or the
    // chosen positions would be looked up in the wrong one.
    F->FProfileCombos.Variant = &LegacyCatalogue;
}
