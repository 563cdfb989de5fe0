// Unit5: the options dialog, its builder, reader and writer.
#include "Unit5.h"

#include "ExtCtrls.h"
#include "FormBuilder.h"
#include "StdCtrls.h"
#include "Unit1.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinCtrls.h"
#include "bsSkinForm.h"
#include "bsSkinTabs.h"

// Moves the user's choices between the dialog's controls, the settings file and a conversion run.
// Options reads the controls as row numbers for storing and ShowOptions puts such numbers back,
// while RunOptions turns the same controls into the values a run works with. FormShow remembers
// the state on opening, and FormClose restores it unless the dialog ended with OK. BuildForm5
// makes the controls first and attaches the handlers last. Reading and writing the settings go
// through Form1, which must exist by then.
TForm5* Form5 = nullptr;

TForm5::TForm5(TComponent* AOwner) : TForm(AOwner) { BuildForm5(this); }

TForm5::~TForm5()
{
    if (Form5 == this) Form5 = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Settings

TConversionOptions TForm5::Options() const
{
    TConversionOptions o;
    o.ThreadCountRow = std::max(0, bsSkinComboBox2->ItemIndex());
    // The position in the array is the stored number, so the order must match ShowOptions: a
    // checked bsSkinCheckRadioBox4 is stored as 2. Box 3 is absent because it belongs to the
    // overwrite choice.
    const std::array<TbsSkinCheckRadioBox*, 4> afterDone = {bsSkinCheckRadioBox1, bsSkinCheckRadioBox2,
                                                            bsSkinCheckRadioBox4, bsSkinCheckRadioBox5};
    const std::array<TbsSkinCheckRadioBox*, 4> priority = {bsSkinCheckRadioBox9, bsSkinCheckRadioBox10,
                                                           bsSkinCheckRadioBox11, bsSkinCheckRadioBox12};
    for (int i = 0; i < 4; ++i) {
        // If no box of a set is checked, the field keeps its initial value.
        if (afterDone[i]->Checked()) o.AfterDone = i;
        if (priority[i]->Checked()) o.ThreadPriority = i;
    }
    o.Overwrite = bsSkinCheckRadioBox3->Checked();
    o.ShowPreview = bsSkinCheckRadioBox8->Checked();
    return o;
}

namespace {

// The worker count the combo's text asks for: "1".."19" as a decimal integer, anything else 1.
int ThreadCountFromText(const std::string& Text)
{
    // At most two characters pass, and the loop lets only digits through, so std::stoi can neither
    // throw nor overflow.
    if (Text.empty() || Text.size() > 2) return 1;
    for (char c : Text)
        if (c < '0' || c > '9') return 1;
    const int n = std::stoi(Text);
    // Leading zeros are accepted: "07" gives 7, while "0" and "00" fall below the range and give
    // 1.
    return n >= 1 && n <= ThreadCountRows ? n : 1;
}

}  // namespace

TRunOptions TForm5::RunOptions() const
{
    TRunOptions o;
    // The count comes from the combo's text, not its row; with the box unchecked, Threads keeps
    // its initial value.
    if (bsSkinCheckRadioBox7->Checked()) o.Threads = ThreadCountFromText(bsSkinComboBox2->Text());
    // The last checked priority box wins; none leaves the priority as it is.
    const std::pair<TbsSkinCheckRadioBox*, TThreadPriority> priorities[] = {
        {bsSkinCheckRadioBox9, tpIdle},
        {bsSkinCheckRadioBox10, tpLowest},
        {bsSkinCheckRadioBox11, tpLower},
        {bsSkinCheckRadioBox12, tpNormal},
    };
    for (const auto& [box, priority] : priorities)
        if (box->Checked()) o.Priority = priority;
    // The first checked action box wins.
    if (bsSkinCheckRadioBox1->Checked())
        o.AfterDone = adOpenFolder;
    else if (bsSkinCheckRadioBox2->Checked())
        o.AfterDone = adPowerOff;
    else if (bsSkinCheckRadioBox4->Checked())
        o.AfterDone = adPlaySound;
    o.Overwrite = bsSkinCheckRadioBox3->Checked();
    o.Preview = bsSkinCheckRadioBox8->Checked();
    return o;
}

// The reverse of Options. The state of bsSkinCheckRadioBox7 is not part of the structure, so a
// caller that needs it back must set it itself, as FormClose does.
void TForm5::ShowOptions(const TConversionOptions& o)
{
    bsSkinComboBox2->SetItemIndex(o.ThreadCountRow);
    const std::array<TbsSkinCheckRadioBox*, 4> afterDone = {bsSkinCheckRadioBox1, bsSkinCheckRadioBox2,
                                                            bsSkinCheckRadioBox4, bsSkinCheckRadioBox5};
    const std::array<TbsSkinCheckRadioBox*, 4> priority = {bsSkinCheckRadioBox9, bsSkinCheckRadioBox10,
                                                           bsSkinCheckRadioBox11, bsSkinCheckRadioBox12};
    // Both numbers index four-element arrays without a check, so they must be 0 to 3. Only the
    // chosen box is set; clearing the others is left to the radio boxes.
    afterDone[o.AfterDone]->SetChecked(true);
    priority[o.ThreadPriority]->SetChecked(true);
    (o.Overwrite ? bsSkinCheckRadioBox3 : bsSkinCheckRadioBox6)->SetChecked(true);
    bsSkinCheckRadioBox8->SetChecked(o.ShowPreview);
}

void TForm5::CreateHandle()
{
    TForm::CreateHandle();
    if (FClientSizeKept) return;
    FClientSizeKept = true;
    SetClientSize(526, 464);
}

void TForm5::FormCreate(TObject*) { ReadOptions(); }

void TForm5::Button1Click(TObject*) { ReadOptions(); }

void TForm5::Button2Click(TObject*) { WriteOptions(); }

void TForm5::ReadOptions() { ShowOptions(ReadConversionOptions(Form1->OptionFile())); }

void TForm5::WriteOptions()
{
    // The thread mode travels as a separate argument because the structure filled by Options does
    // not carry it.
    WriteConversionOptions(Form1->OptionFile(), Options(), bsSkinCheckRadioBox7->Checked());
}

void TForm5::FormShow(TObject*)
{
    // Taken from the controls rather than the settings file, so a cancel returns to the choices in
    // force even where they were never written.
    FShown = Options();
    FThreadModeShown = bsSkinCheckRadioBox7->Checked();
}

void TForm5::FormClose(TObject*, TCloseAction&)
{
    if (ModalResult() == mrOk) return;
    // Choices left by a cancel do not stay in force: the controls and the preview go back.
    bsSkinCheckRadioBox7->SetChecked(FThreadModeShown);
    ShowOptions(FShown);
    bsSkinComboBox2->SetEnabled(FThreadModeShown);
    // Comes after the restoring, since RunOptions reads the controls: a preview the user switched
    // on before cancelling is switched off again here.
    if (Form1) Form1->RunOptionsChanged(RunOptions());
}

void TForm5::bsSkinButton6Click(TObject*)
{
    // Writing comes first: if it throws, the result is not set and the dialog does not end as
    // accepted.
    WriteOptions();
    SetModalResult(mrOk);
}

void TForm5::bsSkinButton1Click(TObject*) { SetModalResult(mrCancel); }

void TForm5::bsSkinCheckRadioBox7Click(TObject*) { bsSkinComboBox2->SetEnabled(bsSkinCheckRadioBox7->Checked()); }

void TForm5::bsSkinCheckRadioBox8Click(TObject*)
{
    // Takes effect at once, before the dialog is accepted: Form1 hands the new preview state to
    // its converter. FormClose takes it back on a cancel.
    if (Form1) Form1->RunOptionsChanged(RunOptions());
}

// ---------------------------------------------------------------------------------------------------------
// Builder

namespace {

// A check box, or a radio button of group 1 in the second skin's look.
TbsSkinCheckRadioBox* Box(TFormBuilder& d, TWinControl* Parent, const char* Name, const char* Caption, int Left,
                          int Top, int Width, bool Radio)
{
    auto* b = d.Control<TbsSkinCheckRadioBox>(Parent, Name, Left, Top, Width, 20);
    b->SetRadio(Radio);
    // Every radio box gets the same group number, so one set of choices is told from another by
    // its parent panel; a new set needs a panel of its own.
    if (Radio)
        b->GroupIndex = 1;
    b->SetCaption(Caption);
    if (Radio)
        d.Skinned(b, "radiobox", "Form1.bsSkinData2");
    else
        d.Skinned(b, "checkbox");
    return b;
}

// Page "CPU": the conversion's priority and the number of files converted at once.
void BuildCpuPage(TFormBuilder& d, TForm5* Form)
{
    TWinControl* page = Form->bsSkinTabSheet1;
    Form->bsSkinPanel4 = d.GroupPanel(page, "bsSkinPanel4", "转换时CPU利用方式", 16, 16, 432, 150);
    Form->bsSkinCheckRadioBox9 =
        Box(d, Form->bsSkinPanel4, "bsSkinCheckRadioBox9", "系统空闲时进行", 24, 30, 180, true);
    Form->bsSkinCheckRadioBox10 =
        Box(d, Form->bsSkinPanel4, "bsSkinCheckRadioBox10", "最低优先级进行", 24, 58, 180, true);
    Form->bsSkinCheckRadioBox11 =
        Box(d, Form->bsSkinPanel4, "bsSkinCheckRadioBox11", "较低优先级进行", 24, 86, 180, true);
    Form->bsSkinCheckRadioBox12 =
        Box(d, Form->bsSkinPanel4, "bsSkinCheckRadioBox12", "正常优先级进行", 24, 114, 180, true);
    Form->bsSkinCheckRadioBox12->SetChecked(true);

    Form->bsSkinPanel2 = d.GroupPanel(page, "bsSkinPanel2", "转换参数", 16, 180, 432, 150);
    auto* label =
        d.Skinned(d.Control<TbsSkinStdLabel>(Form->bsSkinPanel2, "bsSkinStdLabel1", 24, 36, 160, 16), "stdlabel");
    label->SetCaption("同时进行转换的文件个数");
    Form->bsSkinStdLabel1 = label;
    auto* count =
        d.Skinned(d.Control<TbsSkinComboBox>(Form->bsSkinPanel2, "bsSkinComboBox2", 200, 32, 80, 20), "combobox");
    // Row 0 holds "1", so row 4 is stored as 4 but runs as 5 conversions at once. The same limit
    // bounds ThreadCountFromText, which must accept the text of each row added here.
    for (int i = 1; i <= ThreadCountRows; ++i) count->Items()->Add(IntToStr(i));
    count->SetItemIndex(0);
    Form->bsSkinComboBox2 = count;
    Form->bsSkinCheckRadioBox7 = Box(d, Form->bsSkinPanel2, "bsSkinCheckRadioBox7",
                                     "启用多线程模式   （同时进行转换的视频个数）", 24, 70, 380, false);
    // Hidden, yet its state still decides whether RunOptions takes the combo's count, so it must
    // be checked for the chosen number to matter.
    Form->bsSkinCheckRadioBox7->SetVisible(false);
    Form->bsSkinCheckRadioBox7->SetChecked(true);
    Form->bsSkinCheckRadioBox8 =
        Box(d, Form->bsSkinPanel2, "bsSkinCheckRadioBox8", "转换时进行实时视频预览", 24, 100, 380, false);
}

// Page "常规": what to do with an existing output file and after the work.
void BuildGeneralPage(TFormBuilder& d, TForm5* Form)
{
    TWinControl* page = Form->bsSkinTabSheet2;
    Form->bsSkinPanel1 = d.GroupPanel(page, "bsSkinPanel1", "如果输出文件存在时", 16, 16, 432, 96);
    Form->bsSkinCheckRadioBox3 =
        Box(d, Form->bsSkinPanel1, "bsSkinCheckRadioBox3", "直接覆盖输出文件", 24, 30, 200, true);
    Form->bsSkinCheckRadioBox6 =
        Box(d, Form->bsSkinPanel1, "bsSkinCheckRadioBox6", "自动重命名输出文件", 24, 58, 200, true);
    // Options and RunOptions read only bsSkinCheckRadioBox3 of this pair, so choosing this box
    // shows up as Overwrite being false.
    Form->bsSkinCheckRadioBox6->SetChecked(true);

    Form->bsSkinPanel3 = d.GroupPanel(page, "bsSkinPanel3", "转换工作完成后", 16, 128, 432, 150);
    Form->bsSkinCheckRadioBox1 =
        Box(d, Form->bsSkinPanel3, "bsSkinCheckRadioBox1", "自动打开输出文件夹", 24, 30, 200, true);
    Form->bsSkinCheckRadioBox1->SetChecked(true);
    Form->bsSkinCheckRadioBox2 =
        Box(d, Form->bsSkinPanel3, "bsSkinCheckRadioBox2", "自动关闭计算机", 24, 58, 200, true);
    Form->bsSkinCheckRadioBox4 = Box(d, Form->bsSkinPanel3, "bsSkinCheckRadioBox4", " 播放提示音乐", 24, 86, 200, true);
    Form->bsSkinCheckRadioBox5 =
        Box(d, Form->bsSkinPanel3, "bsSkinCheckRadioBox5", "不进行任何操作", 24, 114, 200, true);
}

// The ini buttons, beyond the client area.
void BuildIniPanel(TFormBuilder& d, TForm5* Form)
{
    // Starts at x = 600 while the client area is 526 wide, so the panel lies out of view.
    Form->Panel1 = d.Control<TPanel>(Form, "Panel1", 600, 0, 200, 40);
    Form->Button1 = d.Control<TButton>(Form->Panel1, "Button1", 4, 8, 60, 24);
    Form->Button1->SetCaption("读取ini");
    Form->Button2 = d.Control<TButton>(Form->Panel1, "Button2", 68, 8, 60, 24);
    Form->Button2->SetCaption("写ini");
    Form->Button3 = d.Control<TButton>(Form->Panel1, "Button3", 132, 8, 60, 24);
    Form->Button3->SetCaption("Button3");
}

} // namespace

void BuildForm5(TForm5* Form)
{
    TLoadingScope scope(Form);
    TFormBuilder d(Form, scope, "Form1.bsSkinData1");
    Form->bsSkinForm1 = d.Frame("Form5", "选项", 526, 464, -12);

    auto* pages = d.Skinned(d.Control<TbsSkinPageControl>(Form, "bsSkinPageControl1", 33, 23, 471, 378), "tab");
    Form->bsSkinPageControl1 = pages;
    Form->bsSkinTabSheet1 = d.Sheet(pages, "bsSkinTabSheet1", "CPU");
    Form->bsSkinTabSheet2 = d.Sheet(pages, "bsSkinTabSheet2", "常规");
    // The page builders take their parent from the form's sheet fields, so both sheets must be
    // made first.
    BuildCpuPage(d, Form);
    BuildGeneralPage(d, Form);
    pages->SetActivePage(Form->bsSkinTabSheet2);

    Form->bsSkinButton6 = d.DialogButton("bsSkinButton6", "确定", 328, 415, 75, "resizebutton");
    Form->bsSkinButton6->SetDefault(true);
    Form->bsSkinButton1 = d.DialogButton("bsSkinButton1", "取消", 423, 415, 75, "resizebutton");
    Form->bsSkinButton1->SetCancel(true);
    BuildIniPanel(d, Form);

    // Attached after the boxes have been given their first states, so the SetChecked calls in the
    // page builders cannot run handlers that use the combo or Form1.
    Form->OnCreate = TNotifyEvent(Form, &TForm5::FormCreate);
    Form->OnShow = TNotifyEvent(Form, &TForm5::FormShow);
    Form->OnClose = TCloseEvent(Form, &TForm5::FormClose);
    Form->Button1->OnClick = TNotifyEvent(Form, &TForm5::Button1Click);
    Form->Button2->OnClick = TNotifyEvent(Form, &TForm5::Button2Click);
    Form->bsSkinButton6->OnClick = TNotifyEvent(Form, &TForm5::bsSkinButton6Click);
    Form->bsSkinButton1->OnClick = TNotifyEvent(Form, &TForm5::bsSkinButton1Click);
    Form->bsSkinCheckRadioBox7->OnClick = TNotifyEvent(Form, &TForm5::bsSkinCheckRadioBox7Click);
    Form->bsSkinCheckRadioBox8->OnClick = TNotifyEvent(Form, &TForm5::bsSkinCheckRadioBox8Click);
    scope.End();
}
