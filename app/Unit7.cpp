// Unit7: the preset dialog, its handlers and its builder.
#include "Unit7.h"

#include "ComCtrls.h"
#include "ComboAdapters.h"
#include "FormBuilder.h"
#include "JobList.h"
#include "StdCtrls.h"
#include "bsPngImageList.h"
#include "Unit1.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinCtrls.h"
#include "bsSkinData.h"
#include "bsSkinExCtrls.h"
#include "bsSkinForm.h"

// Runs a modal dialog that edits the main window's current settings and selected job row, with an
// undo for every close except "确定". Open takes a snapshot, copies the main window's profile into
// the dialog's combos and waits in ShowModal; meanwhile the handlers write to the main window
// through the target from Target(). "确定" passes the dialog's profile back to the main window, and
// any other result restores the snapshot. BuildForm7 reads image lists from Form1, so the main
// window must be built first, and it ends by setting the hooks that lead from the combos' view
// back to the dialog's procedures.
TForm7* Form7 = nullptr;

TForm7::TForm7(TComponent* AOwner) : TForm(AOwner) { BuildForm7(this); }

TForm7::~TForm7()
{
    if (Form7 == this) Form7 = nullptr;
}

void TForm7::CreateHandle()
{
    TForm::CreateHandle();
    SetClientWidth(510);
    SetClientHeight(418);
}

// ---------------------------------------------------------------------------------------------------------
// Opening, OK and Cancel

void TForm7::Open()
{
    // Taken before anything else, because filling the combos below can already set off handlers
    // that write to the main window.
    TakeSnapshot();
    TRowProfile profile = ProfileOfCombos(Form1->ProfileCombos());
    FitPresetPositions(MainCatalogue, profile);
    // A failure halfway through the copy may leave the main window partly written. The snapshot is
    // put back and the exception passed on, so the dialog does not open in a half-filled state.
    try {
        ApplyRowProfile(profile, FProfileCombos, FRowWrites, DialogCopyOrder);
    } catch (...) {
        RestoreSnapshot();
        throw;
    }
    ShowModal();
    // Every close but "确定" (the cancel button, the frame's close, the end of the program) puts the row
    // and the settings back.
    if (ModalResult() != mrOk) RestoreSnapshot();
    // After "确定" the snapshot is still held and is dropped here; after a restore it is already
    // empty and this does nothing.
    FSnapshot.reset();
    // Done after any restore, when the modal loop is over. The flag is cleared before the call, so
    // one request is served once and cannot carry over into the next Open.
    if (FFocusPending) {
        FFocusPending = false;
        Form1->FocusJobList(nullptr);
    }
}

// The result is set only after ShowProfile has returned. If that call throws, ModalResult is not
// mrOk, and a later close by "取消" still restores the snapshot.
void TForm7::bsSkinButton2Click(TObject*)
{
    Form1->ShowProfile(ProfileOfCombos(FProfileCombos), DialogCopyOrder);
    SetModalResult(mrOk);
}

// Nothing is undone here: setting the result ends ShowModal, and Open does the restoring, so the
// frame's close button takes the same path.
void TForm7::bsSkinButton3Click(TObject*) { SetModalResult(mrCancel); }

void TForm7::TakeSnapshot()
{
    // Filled as a local and stored at the end, so an exception while reading the row leaves no
    // partial snapshot behind. With no row selected, only the settings and the catalogue key are
    // kept.
    TSnapshot s;
    s.Settings = Form1->CurrentFile;
    s.CatalogueKey = Form1->All_Trant_Number;
    if (TListItem* row = Form1->Jobs()->Selected()) {
        s.Row = row;
        s.RowIndex = row->Index();
        s.OutputFile = JobColumnText(row, jcOutputFile);
        s.CategoryCode = JobColumnText(row, jcCategoryCode);
        s.PresetCode = JobColumnText(row, jcPresetCode);
        s.Columns = JobSettingsColumns(row);
    }
    FSnapshot = s;
}

void TForm7::RestoreSnapshot()
{
    // With no snapshot held this does nothing, so a second call is harmless.
    if (!FSnapshot) return;
    const TSnapshot& s = *FSnapshot;
    Form1->CurrentFile = s.Settings;
    Form1->All_Trant_Number = s.CatalogueKey;
    TJobList* jobs = Form1->Jobs();
    // The saved pointer is compared before it is used, since the row may have been removed or
    // moved while the dialog was open. For a row saved at index 3 in a list now holding 3 rows, 3
    // < 3 fails and the pointer is not dereferenced; a different row at index 3 fails the
    // comparison. The settings above are restored either way.
    if (s.Row && s.RowIndex < jobs->Count() && jobs->Row(s.RowIndex) == s.Row) {
        // The output file goes through the job list, not the plain column setter, and only when it
        // differs, so an unchanged path causes no call there.
        if (JobColumnText(s.Row, jcOutputFile) != s.OutputFile) jobs->SetOutputFile(s.Row, s.OutputFile);
        SetJobColumnText(s.Row, jcCategoryCode, s.CategoryCode);
        SetJobColumnText(s.Row, jcPresetCode, s.PresetCode);
        SetJobSettingsColumns(s.Row, s.Columns);
        s.Row->Update();
    }
    // Must stay last, as s refers to the object inside FSnapshot.
    FSnapshot.reset();
}

// ---------------------------------------------------------------------------------------------------------
// Profile handlers: the main window's, on the dialog's combos, writing the main window

TProfileTarget TForm7::Target()
{
    // Starts from the main window's own target and replaces only what differs for the dialog. The
    // focus function captures this, so a target must not outlive the form; the handlers keep
    // theirs as locals.
    TProfileTarget t = Form1->ProfileTarget();
    t.RowWrites = FRowWrites;
    t.CheckTaskNumber = true;
    // The job list cannot take the keyboard while the dialog is modal: it takes it when the dialog closes.
    t.FocusJobList = [this] {
        // While Open fills the combos the dialog is not visible yet, so the focus goes to the list
        // at once. After that the request is only noted.
        if (Visible())
            FFocusPending = true;
        else
            Form1->FocusJobList(nullptr);
    };
    return t;
}

void TForm7::FormCreate(TObject*) { FillFormats(); }

void TForm7::FillFormats()
{
    FillFormatList(MainCatalogue, FProfileCombos.Group->GetItemIndex(), *FProfileCombos.Format);
}

void TForm7::ApplyFormatPresets()
{
    TProfileTarget target = Target();
    ApplyPresets(FProfileCombos, target);
}

void TForm7::ApplyFormatSettings()
{
    // The reset comes first so that a setting the new format's map does not write cannot keep a
    // value from the format chosen before.
    ResetCurrentFile();
    TProfileTarget target = Target();
    ApplySettingsMap(FProfileCombos, target);
}

void TForm7::ResetCurrentFile() { ResetCurrentFileSettings(Form1->CurrentFile); }

void TForm7::ReadOptionCombos() { ReadBackOptions(FProfileCombos.Options, Form1->CurrentFile); }

void TForm7::CopyFormatItems() { bsSkinOfficeComboBox1->SetItems(Form1->bsSkinOfficeComboBox1->Items()); }

void TForm7::Button2Click(TObject*) { FillFormats(); }

void TForm7::Button18Click(TObject*) { ApplyFormatPresets(); }

void TForm7::Button5Click(TObject*) { ApplyFormatSettings(); }

void TForm7::Button6Click(TObject*) { ResetCurrentFile(); }

void TForm7::Button13Click(TObject*) { ReadOptionCombos(); }

void TForm7::Button1Click(TObject*) { CopyFormatItems(); }

void TForm7::bsSkinOfficeComboBox2Change(TObject*) { FillFormats(); }

void TForm7::bsSkinOfficeComboBox1Change(TObject*)
{
    TProfileTarget target = Target();
    FormatChanged(FProfileCombos, target);
}

// One handler serves the six option combos. Which comes from the closure bound to each combo in
// BuildForm7, so Sender need not be examined.
void TForm7::OptionChange(TOptionCombo Which)
{
    TProfileTarget target = Target();
    OptionChanged(Which, FProfileCombos, target);
}

// ---------------------------------------------------------------------------------------------------------
// Builder

void BuildForm7(TForm7* F)
{
    TLoadingScope scope(F);
    TFormBuilder d(F, scope, "Form1.bsSkinData1");
    F->bsSkinForm1 = d.Frame("Form7", "选项设置", 510, 418);

    // Device group and format, as the main window's: the format combo's one stored item goes with the
    // first fill.
    auto* group = d.Skinned(d.Control<TbsSkinOfficeComboBox>(F, "bsSkinOfficeComboBox2", 27, 17, 131, 51), "combobox");
    // The pictures are taken directly from Form1 during construction, not through a named
    // reference in the loading scope as TForm6 does for its own list.
    SetUpGroupCombo(group, Form1->bsPngImageList5, MainCatalogue);
    F->bsSkinOfficeComboBox2 = group;
    auto* format = d.Skinned(d.Control<TbsSkinOfficeComboBox>(F, "bsSkinOfficeComboBox1", 164, 17, 328, 51), "combobox");
    SetUpFormatCombo(format, Form1->bsPngImageList3);
    format->Items()->Add();
    format->SetItemIndex(0);
    F->bsSkinOfficeComboBox1 = format;

    auto option = [&](TWinControl* parent, const char* name, int left, int top, TOptionCombo which) {
        auto* c = d.Skinned(d.Control<TbsSkinComboBox>(parent, name, left, top, 176, 20), "combobox");
        c->SetStyle(bscbFixedStyle);
        // The combo's identity is captured by value, because the parameter is gone once this
        // helper returns while the event stays for the life of the combo.
        c->OnChange = TNotifyEvent::FromCallable([F, which](TObject*) { F->OptionChange(which); });
        return c;
    };

    F->bsSkinPanel4 = d.GroupPanel(F, "bsSkinPanel4", "预置视频参数", 26, 85, 466, 158);
    F->bsSkinTextLabel3 = d.TextLabel(F->bsSkinPanel4, "bsSkinTextLabel3", "视频分辨率：", 15, 38);
    F->bsSkinComboBox1 = option(F->bsSkinPanel4, "bsSkinComboBox1", 15, 66, ocResolution);
    F->bsSkinTextLabel2 = d.TextLabel(F->bsSkinPanel4, "bsSkinTextLabel2", "视频比特率：", 259, 38);
    F->bsSkinComboBox2 = option(F->bsSkinPanel4, "bsSkinComboBox2", 264, 66, ocVideoBitrate);
    F->bsSkinTextLabel9 = d.TextLabel(F->bsSkinPanel4, "bsSkinTextLabel9", "视频缩放：", 15, 96);
    F->bsSkinComboBox4 = option(F->bsSkinPanel4, "bsSkinComboBox4", 15, 119, ocAspect);
    F->bsSkinTextLabel6 = d.TextLabel(F->bsSkinPanel4, "bsSkinTextLabel6", "视频帧率：", 259, 96);
    F->bsSkinComboBox9 = option(F->bsSkinPanel4, "bsSkinComboBox9", 264, 119, ocFrameRate);

    F->bsSkinPanel1 = d.GroupPanel(F, "bsSkinPanel1", "预置音频参数", 26, 256, 466, 97);
    F->bsSkinTextLabel4 = d.TextLabel(F->bsSkinPanel1, "bsSkinTextLabel4", "音频比特率：", 15, 32);
    F->bsSkinComboBox3 = option(F->bsSkinPanel1, "bsSkinComboBox3", 15, 56, ocAudioBitrate);
    F->bsSkinTextLabel7 = d.TextLabel(F->bsSkinPanel1, "bsSkinTextLabel7", "音频采样率：", 259, 32);
    F->bsSkinComboBox10 = option(F->bsSkinPanel1, "bsSkinComboBox10", 264, 57, ocSampleRate);

    F->bsSkinButton2 = d.DialogButton("bsSkinButton2", "确定", 323, 371, 69, "button");
    F->bsSkinButton2->SetDefault(true);
    F->bsSkinButton3 = d.DialogButton("bsSkinButton3", "取消", 419, 371, 69, "button");
    // Escape presses this button, so it takes the mrCancel path and the changes are undone; Enter
    // presses "确定" above.
    F->bsSkinButton3->SetCancel(true);

    // The hidden buttons, beyond the client area, forwarding to the dialog's procedures.
    auto hidden = [&](const char* name, const char* caption, int index, void (TForm7::*handler)(TObject*)) {
        // Left 530 is past the client width of 510. The step of 28 leaves 3 pixels between buttons
        // 25 high: index 0 is at top 8 and index 5 at 148.
        auto* b = d.Control<TButton>(F, name, 530, 8 + index * 28, 160, 25);
        b->SetCaption(caption);
        b->SetVisible(false);
        b->OnClick = TNotifyEvent(F, handler);
        return b;
    };
    F->Button2 = hidden("Button2", "添加combox", 0, &TForm7::Button2Click);
    F->Button18 = hidden("Button18", "根据combox添加预设选项", 1, &TForm7::Button18Click);
    F->Button5 = hidden("Button5", "根据combox添加数据", 2, &TForm7::Button5Click);
    F->Button6 = hidden("Button6", "初始化数据", 3, &TForm7::Button6Click);
    F->Button13 = hidden("Button13", "确认预置选项数据", 4, &TForm7::Button13Click);
    F->Button1 = hidden("Button1", "Button1", 5, &TForm7::Button1Click);

    F->OnCreate = TNotifyEvent(F, &TForm7::FormCreate);
    // Bound after the first items were selected, so building does not start a fill or a format
    // change before FProfileCombos is ready.
    group->OnChange = TNotifyEvent(F, &TForm7::bsSkinOfficeComboBox2Change);
    format->OnChange = TNotifyEvent(F, &TForm7::bsSkinOfficeComboBox1Change);
    F->bsSkinButton2->OnClick = TNotifyEvent(F, &TForm7::bsSkinButton2Click);
    F->bsSkinButton3->OnClick = TNotifyEvent(F, &TForm7::bsSkinButton3Click);
    scope.End();

    // ---- what the handlers work on ----
    F->FAdapters.Make(group, format,
                      {F->bsSkinComboBox1, F->bsSkinComboBox2, F->bsSkinComboBox3, F->bsSkinComboBox4,
                       F->bsSkinComboBox9, F->bsSkinComboBox10},
                      F->FProfileCombos);
    // The option combos above are passed in the order resolution, video bitrate, audio bitrate,
    // aspect, frame rate, sample rate, which is not their order on the panels. Keep it when moving
    // controls.
    F->FProfileCombos.Variant = &MainCatalogue;
    // These hooks let the shared catalogue routines call the dialog's own procedures, which build
    // their target with Target() and not with the main window's unchanged one. They hold F as a
    // plain pointer, which is valid because they are stored in a member of the same form.
    F->FProfileCombos.Presets = [F] { F->ApplyFormatPresets(); };
    F->FProfileCombos.SettingsMap = [F] { F->ApplyFormatSettings(); };
    F->FProfileCombos.ReadBack = [F] { F->ReadOptionCombos(); };
}
