// The preset dialog after the real start-up: its state and layout, its lists against the main window's,
// live changes with and without a selected row, opening on a row, "确定", every other close, the hidden
// copy of the main list, the handlers an opening runs, and hand-edited or damaged input.
#include "DialogTestSupport.h"

#include <fstream>

#include "Exceptions.h"
#include "StdCtrls.h"
#include "bsPngImageList.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinCtrls.h"
#include "bsSkinExCtrls.h"

namespace {

std::vector<std::string> Items(TbsSkinComboBox* Combo)
{
    std::vector<std::string> items;
    for (int i = 0; i < Combo->Items()->Count(); ++i) items.push_back(Combo->Items()->Strings(i));
    return items;
}

// Caption and picture of every item of an office combo.
std::vector<std::string> Items(TbsSkinOfficeComboBox* Combo)
{
    std::vector<std::string> items;
    for (int i = 0; i < Combo->Items()->Count(); ++i) {
        TbsSkinOfficeItem* item = Combo->Items()->Items(i);
        items.push_back(item->Caption() + "|" + item->Title() + "|" + IntToStr(item->ImageIndex()));
    }
    return items;
}

// The six option combos of a window in PresetCode order.
std::array<TbsSkinComboBox*, OptionComboCount> Options(TForm7* F)
{
    return {F->bsSkinComboBox1, F->bsSkinComboBox2, F->bsSkinComboBox3,
            F->bsSkinComboBox4, F->bsSkinComboBox9, F->bsSkinComboBox10};
}
std::array<TbsSkinComboBox*, OptionComboCount> Options(TForm1* F)
{
    return {F->bsSkinComboBox1, F->bsSkinComboBox2, F->bsSkinComboBox3,
            F->bsSkinComboBox4, F->bsSkinComboBox9, F->bsSkinComboBox10};
}

// Positions of a window's profile combos: group, format, then the six options.
std::vector<int> Positions(const TProfileCombos& Combos)
{
    std::vector<int> p = {Combos.Group->GetItemIndex(), Combos.Format->GetItemIndex()};
    for (IOptionCombo* c : Combos.Options) p.push_back(c->GetItemIndex());
    return p;
}

}  // namespace

using PresetDialogStartup = TDialogsFixture;

TEST_F(PresetDialogStartup, TheDialogHoldsTheFirstGroupsFirstFormatAndWroteTheKeyOnly)
{
    EXPECT_FALSE(Form7->Visible());
    EXPECT_EQ(Form7->Caption(), "选项设置");
    EXPECT_EQ(Form7->ClientWidth(), 510);
    EXPECT_EQ(Form7->ClientHeight(), 418);
    EXPECT_EQ(Form7->Position(), poMainFormCenter);
    EXPECT_EQ(Form7->bsSkinOfficeComboBox2->ItemIndex(), 0);
    EXPECT_EQ(Items(Form7->bsSkinOfficeComboBox1),
              (std::vector<std::string>{"rOde标准视频格式(*.mp4)||0", "rOde高清视频格式H.264编码(*.mp4)||1",
                                        "rOde MPEG-4视频格式 XviD编码 (*.mp4)||0",
                                        "rOde 720P HD高清晰视频MPEG-4(*.mp4)||1", "rOde 优化视频方案1(*.mp4)||0",
                                        "rOde 优化视频方案2(*.mp4)||1"}))
        << "the stored item is gone";
    EXPECT_EQ(Form7->bsSkinOfficeComboBox1->ItemIndex(), 0);
    std::vector<std::string> shown;
    for (TbsSkinComboBox* c : Options(Form7)) shown.push_back(c->Text());
    EXPECT_EQ(shown, (std::vector<std::string>{"640*480", "1200 kbps", "128 kbps", "保持原视频模式", "30.00", "32000"}));
    EXPECT_EQ(Form1->All_Trant_Number, 1300);
    EXPECT_FALSE(Form1->CurrentFile.Video_DisableVideo);
    EXPECT_EQ(Jobs().Count(), 0);
}

class PresetDialogProgram : public TAppFixture {
protected:
    void SetUp() override
    {
        TAppFixture::SetUp();
        SetSystemActions(&Actions);
    }
    void TearDown() override
    {
        TAppFixture::TearDown();
        SetSystemActions(nullptr);
    }
    TSystemActionsRecorder Actions;
};

TEST_F(PresetDialogProgram, CreatesItsFiveFormsInOrderAndEndsWithThePresetDialogsKey)
{
    CreateProgramForms();
    std::vector<std::string> forms;
    for (int i = 0; i < Application->ComponentCount(); ++i) forms.push_back(Application->Components(i)->Name());
    EXPECT_EQ(forms, (std::vector<std::string>{"Form1", "Form2", "Form5", "Form6", "Form7"}));
    EXPECT_EQ(Form1->All_Trant_Number, 1300);
    EXPECT_FALSE(Form6->Visible());
    EXPECT_FALSE(Form7->Visible());
    bool canClose = false;
    Form1->FormCloseQuery(Form1, canClose);
}

TEST_F(PresetDialogStartup, ControlsStandWhereTheLayoutPutsThem)
{
    struct TCase {
        const char* Name;
        const char* Parent;
        int Left, Top, Width, Height;
        const char* Text;
        bool Visible;
    };
    const TCase cases[] = {
        {"bsSkinOfficeComboBox2", "Form7", 27, 17, 131, 51, "", true},
        {"bsSkinOfficeComboBox1", "Form7", 164, 17, 328, 51, "", true},
        {"bsSkinPanel4", "Form7", 26, 85, 466, 158, "预置视频参数", true},
        {"bsSkinTextLabel3", "bsSkinPanel4", 15, 38, -1, -1, "视频分辨率：", true},
        {"bsSkinComboBox1", "bsSkinPanel4", 15, 66, 176, 20, "", true},
        {"bsSkinTextLabel2", "bsSkinPanel4", 259, 38, -1, -1, "视频比特率：", true},
        {"bsSkinComboBox2", "bsSkinPanel4", 264, 66, 176, 20, "", true},
        {"bsSkinTextLabel9", "bsSkinPanel4", 15, 96, -1, -1, "视频缩放：", true},
        {"bsSkinComboBox4", "bsSkinPanel4", 15, 119, 176, 20, "", true},
        {"bsSkinTextLabel6", "bsSkinPanel4", 259, 96, -1, -1, "视频帧率：", true},
        {"bsSkinComboBox9", "bsSkinPanel4", 264, 119, 176, 20, "", true},
        {"bsSkinPanel1", "Form7", 26, 256, 466, 97, "预置音频参数", true},
        {"bsSkinTextLabel4", "bsSkinPanel1", 15, 32, -1, -1, "音频比特率：", true},
        {"bsSkinComboBox3", "bsSkinPanel1", 15, 56, 176, 20, "", true},
        {"bsSkinTextLabel7", "bsSkinPanel1", 259, 32, -1, -1, "音频采样率：", true},
        {"bsSkinComboBox10", "bsSkinPanel1", 264, 57, 176, 20, "", true},
        {"bsSkinButton2", "Form7", 323, 371, 69, 25, "确定", true},
        {"bsSkinButton3", "Form7", 419, 371, 69, 25, "取消", true},
        {"Button2", "Form7", -1, -1, -1, -1, "添加combox", false},
        {"Button18", "Form7", -1, -1, -1, -1, "根据combox添加预设选项", false},
        {"Button5", "Form7", -1, -1, -1, -1, "根据combox添加数据", false},
        {"Button6", "Form7", -1, -1, -1, -1, "初始化数据", false},
        {"Button13", "Form7", -1, -1, -1, -1, "确认预置选项数据", false},
        {"Button1", "Form7", -1, -1, -1, -1, "Button1", false},
    };
    for (const TCase& c : cases) {
        auto* control = dynamic_cast<TControl*>(Form7->FindComponent(c.Name));
        ASSERT_NE(control, nullptr) << c.Name;
        EXPECT_EQ(control->Parent()->Name(), c.Parent) << c.Name;
        if (c.Left >= 0 && c.Width >= 0) {
            EXPECT_EQ(control->BoundsRect(), TRect(c.Left, c.Top, c.Left + c.Width, c.Top + c.Height)) << c.Name;
        }
        if (c.Width < 0 && c.Left >= 0) {
            EXPECT_EQ(std::make_pair(control->Left(), control->Top()), std::make_pair(c.Left, c.Top)) << c.Name;
        }
        if (c.Left < 0) {
            EXPECT_GE(control->Left(), Form7->ClientWidth()) << c.Name << " lies outside the client area";
        }
        EXPECT_EQ(control->Visible(), c.Visible) << c.Name;
        std::string text;
        if (auto* label = dynamic_cast<TbsSkinTextLabel*>(control))
            text = Trim(label->Lines()->Text());
        else if (auto* b = dynamic_cast<TbsSkinButton*>(control))
            text = b->Caption();
        else if (auto* p = dynamic_cast<TbsSkinPanel*>(control))
            text = p->Caption();
        else if (auto* hidden = dynamic_cast<TButton*>(control))
            text = hidden->Caption();
        EXPECT_EQ(text, c.Text) << c.Name;
    }
    for (TbsSkinComboBox* c : Options(Form7)) EXPECT_EQ(c->Style(), bscbFixedStyle) << c->Name();
    EXPECT_EQ(Form7->bsSkinOfficeComboBox2->Images(), static_cast<TCustomImageList*>(Form1->bsPngImageList5));
    EXPECT_EQ(Form7->bsSkinOfficeComboBox1->Images(), static_cast<TCustomImageList*>(Form1->bsPngImageList3));
    EXPECT_EQ(Form7->bsSkinButton2->SkinData(), Form1->bsSkinData1);
}

using PresetDialogLists = TDialogsFixture;

TEST_F(PresetDialogLists, EveryGroupListsWhatTheMainWindowLists)
{
    ASSERT_EQ(Form7->bsSkinOfficeComboBox2->Items()->Count(), 18);
    for (int g = 0; g < 18; ++g) {
        Form1->ProfileCombos().Group->SetItemIndex(g);
        Form7->bsSkinOfficeComboBox2->SetItemIndex(g);
        EXPECT_EQ(Items(Form7->bsSkinOfficeComboBox1), Items(Form1->bsSkinOfficeComboBox1)) << g;
        EXPECT_EQ(Form7->bsSkinOfficeComboBox1->ItemIndex(), 0) << g;
        EXPECT_EQ(Form7->bsSkinOfficeComboBox2->Items()->Items(g)->ImageIndex(), MainCatalogue.Groups[g].GroupCode);
    }
    struct TCase {
        int Group;
        size_t Count;
        const char* First;
        const char* Second;
    };
    for (const TCase& c : {TCase{3, 14, nullptr, nullptr}, TCase{9, 10, "高清AVI视频格式(*.avi)", "高清AVI视频格式(*.avi)"},
                           TCase{17, 13, nullptr, nullptr}, TCase{16, 15, nullptr, nullptr}}) {
        Form7->bsSkinOfficeComboBox2->SetItemIndex(c.Group);
        auto items = Form7->bsSkinOfficeComboBox1->Items();
        EXPECT_EQ(size_t(items->Count()), c.Count) << c.Group;
        if (c.First) {
            EXPECT_EQ(items->Items(0)->Caption(), c.First);
            EXPECT_EQ(items->Items(1)->Caption(), c.Second);
        }
    }
    EXPECT_EQ(Jobs().Count(), 0);
}

// A refill lays the format list out once, at its end: its scroll bar is then what laying the list out
// again gives, after lists that needed a bar and lists that did not.
TEST_F(PresetDialogLists, ARefilledFormatListHasTheScrollBarItsItemsNeed)
{
    TbsSkinOfficeListBox* list = Form1->bsSkinOfficeComboBox1->FListBox;
    ASSERT_TRUE(list->HandleAllocated());
    auto bar = [&] {
        TbsSkinScrollBar* b = list->ScrollBar;
        return b ? std::vector<int>{b->Max(), b->PageSize(), b->Position(), b->LargeChange()} : std::vector<int>{};
    };
    int withBar = 0, without = 0;
    for (int round = 0; round < 2; ++round)
        for (int g = 0; g < Form1->bsSkinOfficeComboBox2->Items()->Count(); ++g) {
            // The second pass makes the list tall enough for a dozen rows: shorter lists need no bar.
            list->SetHeight(round == 0 ? 150 : list->CalcHeight(12));
            Form1->ProfileCombos().Group->SetItemIndex(g);
            const std::vector<int> refilled = bar();
            list->UpdateScrollInfo();
            EXPECT_EQ(refilled, bar()) << "group " << g << " round " << round;
            ++(refilled.empty() ? without : withBar);
        }
    EXPECT_GT(withBar, 0);
    EXPECT_GT(without, 0);
}

// Option combos given the lists they hold keep their items; each then stands as one emptied and filled
// again does: the same items, selection, first row shown and text.
TEST_F(PresetDialogLists, OptionCombosGivenTheirOwnListsStandAsFilledAfresh)
{
    const TOptionCombos& combos = Form1->ProfileCombos().Options;
    TCurrentFileSettings settings;
    auto state = [&] {
        std::vector<std::string> s;
        for (TbsSkinComboBox* c : Options(Form1)) {
            std::string line = c->Name() + ":";
            for (const std::string& item : Items(c)) line += " " + item;
            s.push_back(line + " index=" + IntToStr(c->ItemIndex()) + " top=" + IntToStr(c->FListBox->TopIndex()) +
                        " text=" + c->Text());
        }
        return s;
    };
    ApplyOptionPresets(MainCatalogue, 3, 0, combos, settings);
    const std::vector<std::string> fresh = state();
    // Other lists: the first group whose first format has any.
    for (int g = 0; g < int(MainCatalogue.Groups.size()) && state() == fresh; ++g)
        ApplyOptionPresets(MainCatalogue, g, 0, combos, settings);
    EXPECT_NE(state(), fresh);
    ApplyOptionPresets(MainCatalogue, 3, 0, combos, settings);
    EXPECT_EQ(state(), fresh);
    for (TbsSkinComboBox* c : Options(Form1)) {
        c->FListBox->SetTopIndex(3);
        c->FListBox->SetItemIndex(2);
    }
    ApplyOptionPresets(MainCatalogue, 3, 0, combos, settings);
    EXPECT_EQ(state(), fresh);
}

using PresetDialogLive = TDialogsFixture;

TEST_F(PresetDialogLive, ChangesReachTheSelectedRowAndTheSettingsAtOnce)
{
    ChooseOnMain(5, 0);  // "3GP格式", key 700
    TListItem* row = AddFile("clip.mp4");
    ASSERT_NE(row, nullptr);
    const std::vector<int> mainBefore = Positions(Form1->ProfileCombos());
    OpenDialog([&] {
        // "5.15 kbps" on the audio bitrate combo.
        Form7->bsSkinComboBox3->SetItemIndex(1);
        EXPECT_EQ(Form7->bsSkinComboBox3->Text(), "5.15 kbps");
        EXPECT_EQ(Col(row, rcAudioBitrate), "5150");
        EXPECT_EQ(Form1->CurrentFile.Video_AudioBitrate, 5150);
        EXPECT_EQ(Col(row, jcPresetCode).substr(4, 2), "01");
        // An audio format: its entry and the read-back of the dialog's combos write the row and the
        // settings alike ("无视频" gives -1000).
        Form7->bsSkinOfficeComboBox2->SetItemIndex(17);
        Form7->bsSkinOfficeComboBox1->SetItemIndex(2);
        EXPECT_EQ(Col(row, jcOutputFile), "clip.wav");
        EXPECT_EQ(Col(row, jcCategoryCode), "1802");
        EXPECT_EQ(Col(row, rcDisableVideo), "True");
        EXPECT_EQ(Col(row, rcVideoBitrate), "-1000");
        EXPECT_EQ(Form1->CurrentFile.Video_VideoBitrate, -1000);
        EXPECT_EQ(Form1->All_Trant_Number, 202);
        EXPECT_EQ(Form1->CurrentFile.Video_OutPutFileName, Form1->Video_OutPut_Folder_Edit->Text() + "/clip.wav");
        EXPECT_EQ(Positions(Form1->ProfileCombos()), mainBefore) << "the main combos wait for OK";
        Form7->bsSkinButton2->Click();
    });
    EXPECT_FALSE(Form7->Visible());
    EXPECT_EQ(Col(row, jcOutputFile), "clip.wav");
}

TEST_F(PresetDialogLive, WithoutARowOnlyTheDialogTheKeyAndTheVideoFlagChange)
{
    Form1->CurrentFile.Video_DisableVideo = true;
    const std::string before = SettingsText();
    OpenDialog([&] {
        Form7->bsSkinOfficeComboBox2->SetItemIndex(5);
        Form7->bsSkinOfficeComboBox1->SetItemIndex(2);
        Form7->bsSkinComboBox3->SetItemIndex(1);
        EXPECT_EQ(Form1->All_Trant_Number, 702);
        EXPECT_FALSE(Form1->CurrentFile.Video_DisableVideo);
        Form1->CurrentFile.Video_DisableVideo = true;
        Form1->All_Trant_Number = 1300;
        EXPECT_EQ(SettingsText(), before);
        Form7->bsSkinButton2->Click();
    });
    // OK sets the main window's combos.
    EXPECT_EQ(Positions(Form1->ProfileCombos()), Positions(Form7->ProfileCombos()));
    EXPECT_EQ(Form1->bsSkinComboBox3->Text(), "5.15 kbps");
}

using PresetDialogOpen = TDialogsFixture;

TEST_F(PresetDialogOpen, AFreshlySelectedRowKeepsItsProfile)
{
    struct TCase {
        const char* Name;
        int Group, Format;
        TOptionCombo Option;  // set on the main window after the add, to Position
        int Position;
        const char* OnDisk;   // a file in the output folder before the add
    };
    const TCase cases[] = {
        {"video", 16, 3, ocAudioBitrate, 3, nullptr},
        {"audio", 17, 2, ocSampleRate, 1, nullptr},
        {"second1920", 16, 0, ocResolution, 25, nullptr},       // "1920*1200" twice in the list
        {"firstformat", 12, 3, ocFrameRate, 2, "firstformat.mpg"},  // the group's first format's name
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.OnDisk) WriteText(Form1->Video_OutPut_Folder_Edit->Text() + "/" + c.OnDisk, "x");
        ChooseOnMain(c.Group, c.Format);
        TListItem* row = AddFile(std::string(c.Name) + ".mp4");
        ASSERT_NE(row, nullptr);
        Form1->ProfileCombos().Options[c.Option]->SetItemIndex(c.Position);
        // A fresh selection, as a click on the row gives.
        Form1->lvFiles->SetSelected(nullptr);
        Form1->lvFiles->SetSelected(row);
        const std::vector<std::string> profile = RowProfile(row);
        const std::string settings = SettingsText();
        OpenDialog([&] {
            EXPECT_EQ(RowProfile(row), profile);
            EXPECT_EQ(SettingsText(), settings);
            EXPECT_EQ(Positions(Form7->ProfileCombos()), Positions(Form1->ProfileCombos()));
            Form7->bsSkinButton2->Click();
        });
        EXPECT_EQ(RowProfile(row), profile);
        EXPECT_EQ(SettingsText(), settings);
    }
}

TEST_F(PresetDialogOpen, TheHandlersOfAnOpeningRunInTheirOrder)
{
    ChooseOnMain(17, 2);  // "音频格式", "WAV"
    TListItem* row = AddFile("clip.mp4");
    ASSERT_NE(row, nullptr);
    Form1->ProfileCombos().Options[ocSampleRate]->SetItemIndex(1);

    // Every assigned event of the dialog's profile controls and hidden buttons, and the main window's, traced.
    // The dialog's procedures (the format list, the presets) are calls, no events: the presets show in the
    // option combos' changes that follow each format change.
    std::vector<std::string> trace;
    auto wrap = [&](TForm* form, TComponent* component, TNotifyEvent& event, const char* name) {
        if (!event.Assigned()) return;
        TNotifyEvent inner = event;
        std::string line = form->Name() + "." + component->Name() + "." + name;
        event = TNotifyEvent::FromCallable([&trace, inner, line](TObject* sender) {
            trace.push_back(line);
            inner(sender);
        });
    };
    for (TForm* form : {static_cast<TForm*>(Form7), static_cast<TForm*>(Form1)}) {
        for (int i = 0; i < form->ComponentCount(); ++i) {
            TComponent* c = form->Components(i);
            if (auto* b = dynamic_cast<TButton*>(c)) wrap(form, c, b->OnClick, "OnClick");
            if (auto* o = dynamic_cast<TbsSkinOfficeComboBox*>(c)) {
                wrap(form, c, o->OnClick, "OnClick");
                wrap(form, c, o->OnChange, "OnChange");
            }
            if (auto* k = dynamic_cast<TbsSkinComboBox*>(c)) {
                wrap(form, c, k->OnClick, "OnClick");
                wrap(form, c, k->OnChange, "OnChange");
            }
        }
    }
    std::vector<std::string> whileShown;
    OpenDialog([&] { whileShown = trace; });
    std::string expected = ReadText(std::string(TEST_DATA_DIR) + "/app/preset_open.trace");
    std::string actual;
    for (const std::string& line : whileShown) actual += line + "\n";
    EXPECT_EQ(actual, expected);
}

using PresetDialogClose = TDialogsFixture;

TEST_F(PresetDialogClose, OkMakesTheMainWindowShowTheChoice)
{
    TListItem* row = AddFile("clip.mp4");
    ASSERT_NE(row, nullptr);
    std::vector<std::string> inDialog;
    std::string settingsInDialog;
    OpenDialog([&] {
        Form7->bsSkinOfficeComboBox2->SetItemIndex(9);  // "高清格式"
        Form7->bsSkinOfficeComboBox1->SetItemIndex(4);
        Form7->bsSkinComboBox1->SetItemIndex(2);
        Form7->bsSkinComboBox10->SetItemIndex(0);
        inDialog = RowProfile(row);
        settingsInDialog = SettingsText();
        Form7->bsSkinButton2->Click();
    });
    EXPECT_EQ(Form7->ModalResult(), mrOk);
    EXPECT_EQ(Positions(Form1->ProfileCombos()), Positions(Form7->ProfileCombos()));
    EXPECT_EQ(Form1->bsSkinOfficeComboBox2->ItemIndex(), 9);
    EXPECT_EQ(Form1->bsSkinOfficeComboBox1->ItemIndex(), 4);
    EXPECT_EQ(RowProfile(row), inDialog);
    EXPECT_EQ(SettingsText(), settingsInDialog);
    EXPECT_EQ(Col(row, jcCategoryCode), "1004");
}

TEST_F(PresetDialogClose, EveryOtherClosePutsTheRowAndTheSettingsBack)
{
    // Cancel, the frame's close (Alt+F4 closes the same way) and a script that leaves the dialog open.
    const std::vector<std::function<void()>> closes = {
        [] { Form7->bsSkinButton3->Click(); },
        [] { Form7->Close(); },
        [] {},
    };
    TListItem* row = AddFile("clip.mp4");
    ASSERT_NE(row, nullptr);
    AddFile("other.mp4");
    Form1->lvFiles->SetSelected(row);
    for (size_t i = 0; i < closes.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::string> profile = RowProfile(row);
        const std::string settings = SettingsText();
        const std::vector<int> main = Positions(Form1->ProfileCombos());
        OpenDialog([&] {
            Form7->bsSkinOfficeComboBox2->SetItemIndex(14);  // "AVI格式"
            Form7->bsSkinOfficeComboBox1->SetItemIndex(1);
            Form7->bsSkinComboBox2->SetItemIndex(1);
            EXPECT_NE(RowProfile(row), profile);
            closes[i]();
        });
        EXPECT_FALSE(Form7->Visible());
        EXPECT_EQ(RowProfile(row), profile);
        EXPECT_EQ(SettingsText(), settings);
        EXPECT_EQ(Positions(Form1->ProfileCombos()), main);
        EXPECT_FALSE(Jobs().OutputFileTaken(ReplaceExtension(profile[0], ".avi"))) << "the name counts as free again";
    }
}

TEST_F(PresetDialogClose, TheHiddenCopyOfTheMainListKeepsThePositionAndFiresNothing)
{
    ChooseOnMain(17, 0);
    Form7->bsSkinOfficeComboBox1->SetItemIndex(3);
    int changes = 0;
    TNotifyEvent change = Form7->bsSkinOfficeComboBox1->OnChange;
    Form7->bsSkinOfficeComboBox1->OnChange = TNotifyEvent::FromCallable([&](TObject*) { ++changes; });
    const std::string key = IntToStr(Form1->All_Trant_Number);
    Form7->Button1->Click();
    Form7->bsSkinOfficeComboBox1->OnChange = change;
    EXPECT_EQ(Items(Form7->bsSkinOfficeComboBox1), Items(Form1->bsSkinOfficeComboBox1));
    EXPECT_EQ(Form7->bsSkinOfficeComboBox1->ItemIndex(), 3);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(IntToStr(Form1->All_Trant_Number), key);
}

using PresetDialogBadInput = TDialogsFixture;

TEST_F(PresetDialogBadInput, AFormatWithoutPresetsLeavesEmptyCombosAndOkCopiesThem)
{
    TListItem* row = AddFile("clip.mp4");
    ASSERT_NE(row, nullptr);
    const std::vector<std::string> profile = RowProfile(row);
    OpenDialog([&] {
        Form7->bsSkinOfficeComboBox1->SetItemIndex(-1);
        for (TbsSkinComboBox* c : Options(Form7)) {
            EXPECT_EQ(c->Items()->Count(), 0) << c->Name();
            EXPECT_TRUE(c->Enabled()) << c->Name();
            EXPECT_FALSE(c->Text().empty()) << c->Name() << " keeps its text";
        }
        EXPECT_EQ(RowProfile(row), profile) << "no format item: the row is not touched";
        Form7->bsSkinButton2->Click();
    });
    EXPECT_EQ(Form1->bsSkinOfficeComboBox1->ItemIndex(), -1);
    for (TbsSkinComboBox* c : Options(Form1)) EXPECT_EQ(c->ItemIndex(), -1) << c->Name();
    EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(PresetDialogBadInput, ADamagedPresetCodeOpensOnValidPositions)
{
    TListItem* row = AddFile("clip.mp4");
    ASSERT_NE(row, nullptr);
    for (const char* code : {"999999999999", "0a0000000000", "00000000000", "0000000000000"}) {
        SCOPED_TRACE(code);
        SetJobColumnText(row, jcPresetCode, code);
        // The selection gives up silently: the main combos stay where they were.
        Form1->lvFiles->SetSelected(nullptr);
        Form1->lvFiles->SetSelected(row);
        // A main option outside its list (as no selection could leave it) selects the default.
        Form1->bsSkinComboBox2->SetItemIndex(-1);
        std::vector<int> shown;
        OpenDialog([&] {
            shown = Positions(Form7->ProfileCombos());
            Form7->bsSkinButton3->Click();
        });
        for (size_t i = 2; i < shown.size(); ++i) EXPECT_GE(shown[i], 0) << i;
        EXPECT_EQ(Col(row, jcPresetCode), code) << "Cancel restores the row";
        OpenDialog([&] { Form7->bsSkinButton2->Click(); });
        TPresetPositions positions{};
        EXPECT_TRUE(DecodePresetCode(MainCatalogue, Form1->All_Trant_Number, Col(row, jcPresetCode), positions))
            << Col(row, jcPresetCode);
    }
}

TEST_F(PresetDialogBadInput, AMalformedTaskNumberRaisesBeforeTheRowIsTouched)
{
    TListItem* row = AddFile("clip.mp4");
    ASSERT_NE(row, nullptr);
    SetJobColumnText(row, jcTaskNumber, "1a");
    const std::vector<std::string> profile = RowProfile(row);
    const std::string settings = SettingsText();
    // The opening only shows the row; the first format change that would write it raises (the program's
    // error box shows it) before anything of the row is written.
    std::string error;
    OpenDialog([&] {
        EXPECT_EQ(RowProfile(row), profile);
        try {
            Form7->bsSkinOfficeComboBox1->SetItemIndex(1);
        } catch (const Exception& e) {
            error = e.Message();
        }
        EXPECT_EQ(RowProfile(row), profile);
        Form7->bsSkinButton3->Click();
    });
    EXPECT_FALSE(Form7->Visible());
    EXPECT_EQ(RowProfile(row), profile);
    EXPECT_EQ(SettingsText(), settings);
    EXPECT_EQ(error, "'1a' is not a valid integer value");
}

// What the dialog shows is what the output gets: a format whose own settings hold another picture size,
// video bitrate and sample rate than its option presets (3GP格式, its twelfth format: 320*240 at 256 kb/s
// and 44100 Hz in its settings, 176*144 at 128 kb/s and 32000 Hz in its presets), chosen in the dialog on
// a selected row, builds its task with the sizes and rates the dialog showed.
TEST_F(PresetDialogLive, WhatTheDialogShowsIsWhatTheOutputGets)
{
    constexpr int ProbeGroup = 5, ProbeFormat = 11;
    TListItem* first = AddFile("first.mp4");
    TListItem* row = AddFile("clip.mp4");
    ASSERT_NE(row, nullptr);
    std::array<std::string, OptionComboCount> shown;
    OpenDialog([&] {
        Form7->bsSkinOfficeComboBox2->SetItemIndex(ProbeGroup);
        Form7->bsSkinOfficeComboBox1->SetItemIndex(ProbeFormat);
        for (int k = 0; k < OptionComboCount; ++k) shown[k] = Form7->ProfileCombos().Options[k]->GetText();
        Form7->bsSkinButton2->Click();
    });
    // The rows selected again and again, in both orders: nothing they convert to changes.
    for (TListItem* r : {first, row, first, row}) Form1->lvFiles->SetSelected(r);
    for (int k = 0; k < OptionComboCount; ++k) EXPECT_EQ(Form1->ProfileCombos().Options[k]->GetText(), shown[k]) << k;
    Form1->button28->Click();
    ExpectOutputAsShown(Jobs().Slots()[1].Output, shown);
}
TEST_F(PresetDialogBadInput, HandEditedNamesAndFolders)
{
    struct TCase {
        const char* Folder;       // the output folder as option.ini gives it ("" keeps the default)
        const char* Column3;      // the row's name before the format change
        const char* Expected;     // after choosing "MP4 - MPEG-4视频格式(*.mp4)"
    };
    const std::string base = Env.Temp.Path + "/输出 folder";
    const TCase cases[] = {
        {"/", "holiday", "holiday.mp4"},
        {"//", "holiday.2014.avi", "holiday.2014.mp4"},
        {"", "other.avi", "other_1.mp4"},  // the other row's name
    };
    ForceDirectories(base);
    TListItem* other = AddFile("other.mp4");
    ChooseOnMain(16, 0);  // with the other row selected: it becomes other.avi
    TListItem* row = AddFile("clip.mov");
    ASSERT_NE(row, nullptr);
    Jobs().SetOutputFile(other, "other.mp4");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Expected);
        Form1->Video_OutPut_Folder_Edit->SetText(base + c.Folder);
        Jobs().SetOutputFile(row, c.Column3);
        OpenDialog([&] {
            Form7->bsSkinOfficeComboBox2->SetItemIndex(16);
            Form7->bsSkinOfficeComboBox1->SetItemIndex(1);
            Form7->bsSkinButton2->Click();
        });
        EXPECT_EQ(Col(row, jcOutputFile), c.Expected);
        EXPECT_EQ(Form1->CurrentFile.Video_OutPutFileName, base + "/clip.mp4");
    }
}
