// AppCombos: the catalogue's combo interfaces over the real skinned combo boxes, and the main window's group
// and format combos with their pictures.
#include "AppTestSupport.h"

#include "ComboAdapters.h"
#include "SystemActions.h"
#include "Unit1.h"
#include "bsPngImageList.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinExCtrls.h"

namespace {

// Holds one plain and one office combo on a bare form and writes their events into one list, so a
// test can check both which events fired and in what order.
class AppCombos : public TAppFixture {
protected:
    void SetUp() override
    {
        TAppFixture::SetUp();
        // Set before any control or main window exists, so whatever they ask of the system goes to
        // the recorder.
        SetSystemActions(&Actions);
        Form = new TForm(Application);
        Option = new TbsSkinComboBox(Form);
        Option->SetParent(Form);
        // The text is recorded with the event, which shows that the combo already holds the new
        // text when OnChange fires.
        Option->OnChange = TNotifyEvent::FromCallable([this](TObject*) { Events.push_back("change " + Option->Text()); });
        Office = new TbsSkinOfficeComboBox(Form);
        Office->SetParent(Form);
        Office->OnClick = TNotifyEvent::FromCallable([this](TObject*) { Events.push_back("click"); });
        Office->OnChange = TNotifyEvent::FromCallable([this](TObject*) { Events.push_back("change"); });
    }
    void TearDown() override
    {
        Form->Free();
        // Only the test that creates the main window has Form1 set. Its close query has to run
        // before the base TearDown takes Application down.
        if (Form1) {
            bool canClose = false;
            Form1->FormCloseQuery(Form1, canClose);
        }
        TAppFixture::TearDown();
        // Comes last, so the recorder stays in place while the forms and Application are taken
        // down.
        SetSystemActions(nullptr);
    }

    TSystemActionsRecorder Actions;
    TForm* Form = nullptr;
    TbsSkinComboBox* Option = nullptr;
    TbsSkinOfficeComboBox* Office = nullptr;
    std::vector<std::string> Events;
};

TEST_F(AppCombos, AnOptionComboFiresOnlyWhenItsShownTextChanges)
{
    TOptionComboAdapter combo(Option);
    // Items 0 and 2 share a text on purpose: moving between them changes the index but not what is
    // shown.
    for (const char* text : {"128 kbps", "64 kbps", "128 kbps"}) combo.AddItem(text);
    struct TStep {
        const char* What;
        std::function<void()> Do;
        int Index;
        const char* Text;
        std::vector<std::string> Fired;
    };
    // The steps build on each other and must keep this order. For example, "no item" leaves "64
    // kbps" showing with index -1, so selecting item 1 again in the next step shows nothing new.
    const TStep steps[] = {
        {"first selection", [&] { combo.SetItemIndex(0); }, 0, "128 kbps", {"change 128 kbps"}},
        {"the same item again", [&] { combo.SetItemIndex(0); }, 0, "128 kbps", {}},
        {"another item of the same text", [&] { combo.SetItemIndex(2); }, 2, "128 kbps", {}},
        {"an item of another text", [&] { combo.SetItemIndex(1); }, 1, "64 kbps", {"change 64 kbps"}},
        {"no item", [&] { combo.SetItemIndex(-1); }, -1, "64 kbps", {}},
        {"emptied", [&] { combo.SetItemIndex(1); Events.clear(); combo.ClearItems(); }, -1, "64 kbps", {}},
        {"refilled, the shown text first", [&] { combo.AddItem("64 kbps"); combo.AddItem("32 kbps"); combo.SetItemIndex(0); },
         0, "64 kbps", {}},
    };
    for (const TStep& s : steps) {
        // Each step is judged on its own events only. The "emptied" step clears the list once more
        // inside, so just the events of ClearItems count there.
        Events.clear();
        s.Do();
        EXPECT_EQ(combo.GetItemIndex(), s.Index) << s.What;
        EXPECT_EQ(combo.GetText(), s.Text) << s.What;
        EXPECT_EQ(Events, s.Fired) << s.What;
    }
    combo.SetEnabled(false);
    EXPECT_FALSE(Option->Enabled());
}

// Unlike the option combo, this one does not compare old and new, so code that writes the index
// must expect its handlers to run even when nothing changes.
TEST_F(AppCombos, AnOfficeComboFiresClickAndChangeOnEveryIndexWrite)
{
    TOfficeComboAdapter combo(Office);
    combo.AddItem("MP4 - MPEG-4视频格式(*.mp4)", "title", 1);
    combo.AddItem("FLAC-音频格式(*.flac)", "", 0);
    ASSERT_EQ(Office->Items()->Count(), 2);
    EXPECT_EQ(Office->Items()->Items(0)->Caption(), "MP4 - MPEG-4视频格式(*.mp4)");
    EXPECT_EQ(Office->Items()->Items(0)->Title(), "title");
    EXPECT_EQ(Office->Items()->Items(0)->ImageIndex(), 1);

    combo.SetItemIndex(1);
    // The same index a second time: two writes give click, change, click, change.
    combo.SetItemIndex(1);
    EXPECT_EQ(combo.GetItemIndex(), 1);
    EXPECT_EQ(Events, (std::vector<std::string>{"click", "change", "click", "change"}));

    Events.clear();
    combo.ClearItems();
    // Neither emptying the list nor repainting may fire an event, or refilling the combo would run
    // the handlers halfway through.
    combo.RefreshAndRepaint();
    EXPECT_EQ(Office->Items()->Count(), 0);
    EXPECT_TRUE(Events.empty());
}

TEST_F(AppCombos, TheMainWindowsGroupsAndFormatsShowTheirPictures)
{
    Application->CreateForm(Form1);
    TbsSkinOfficeComboBox* groups = Form1->bsSkinOfficeComboBox2;
    TbsSkinOfficeComboBox* formats = Form1->bsSkinOfficeComboBox1;
    ASSERT_EQ(groups->Items()->Count(), int(MainCatalogue.Groups.size()));
    for (int i = 0; i < groups->Items()->Count(); ++i) {
        EXPECT_EQ(groups->Items()->Items(i)->Caption(), MainCatalogue.Groups[i].Caption) << i;
        // The picture index is the group's code, not its position in the list, so reordering the
        // groups keeps each picture with its caption.
        EXPECT_EQ(groups->Items()->Items(i)->ImageIndex(), MainCatalogue.Groups[i].GroupCode) << i;
    }
    EXPECT_EQ(groups->Images(), Form1->bsPngImageList5);
    EXPECT_EQ(Form1->bsPngImageList5->PngImages()->Count(), 24);
    EXPECT_EQ(Form1->bsPngImageList5->Width(), 36);
    EXPECT_EQ(formats->Images(), Form1->bsPngImageList3);
    EXPECT_EQ(Form1->bsPngImageList3->PngImages()->Count(), 3);
    EXPECT_EQ(Form1->bsPngImageList3->Width(), 32);
    // Guards the access to item 1 below, and shows that the first group offers more than a single
    // format.
    ASSERT_GT(formats->Items()->Count(), 1);
    EXPECT_EQ(formats->Items()->Items(1)->ImageIndex(), 1);
    EXPECT_EQ(formats->ItemIndex(), 0);
}

}  // namespace
