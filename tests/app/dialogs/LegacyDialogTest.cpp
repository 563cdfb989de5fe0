// The legacy settings dialog after the program's start-up: hidden, its layout, its lists and presets, and
// its confirmation writing the main window's current-file settings without reset and without a row.
#include "DialogTestSupport.h"

#include <dirent.h>

#include <set>
#include <sstream>

#include "FFConverter.h"
#include "ImgList.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinCtrls.h"
#include "bsSkinExCtrls.h"
#include "bsSkinTabs.h"

namespace {

// Drives the legacy settings dialog, Form6, through its controls and reads the effects on the main
// window. Choosing a group refills the format list, and choosing a format fills six option combos
// and stores the key in Form1->All_Trant_Number. Nothing reaches Form1->CurrentFile until Button5
// or the confirm button is clicked. The forms share that state, so the order of clicks matters,
// and several tests first plant a value to see whether a handler ran. The last test compares
// process counters around the creation of a second dialog.
std::vector<std::string> Shown(TForm6* F)
{
    std::vector<std::string> texts;
    // The order here fixes the indices used by the tests: resolution, video bitrate, audio
    // bitrate, aspect, frame rate, sample rate. A text reads "816 kbps /8": the selected item,
    // then the number of items, with " (off)" between them for a disabled combo.
    for (TbsSkinComboBox* c : {F->bsSkinComboBox1, F->bsSkinComboBox2, F->bsSkinComboBox3, F->bsSkinComboBox4,
                               F->bsSkinComboBox9, F->bsSkinComboBox10})
        texts.push_back(c->Text() + (c->Enabled() ? "" : " (off)") + " /" + IntToStr(c->Items()->Count()));
    return texts;
}

}  // namespace

class LegacyDialog : public TDialogsFixture {
protected:
    // The format at a group and format position, as the user chooses it in the dialog.
    void Choose(int GroupPos, int FormatPos)
    {
        // The group has to come first: it replaces the format list, and the format position counts
        // within the new list.
        Form6->bsSkinOfficeComboBox2->SetItemIndex(GroupPos);
        Form6->bsSkinOfficeComboBox1->SetItemIndex(FormatPos);
    }
    // Splits a key into positions and writes the settings: 211 gives group 211 / 100 - 1 = 1 and
    // format 11. Button5 runs the settings map without the read-back of the combos that the
    // confirm button adds.
    void Map(int Key)
    {
        Choose(Key / 100 - 1, Key % 100);
        Form6->Button5->Click();
    }
};

TEST_F(LegacyDialog, AfterStartUpItIsHiddenWithTheFirstGroupsFormatsAndKey100sPresets)
{
    EXPECT_FALSE(Form6->Visible());
    EXPECT_EQ(Form6->Caption(), "设置选项");
    EXPECT_EQ(Form6->ClientWidth(), 1078);
    EXPECT_EQ(Form6->ClientHeight(), 474);
    EXPECT_EQ(Form6->Position(), poMainFormCenter);
    EXPECT_EQ(Form6->bsSkinOfficeComboBox2->ItemIndex(), 0);
    // This dialog offers twelve groups, fewer than the 18 of the main catalogue.
    EXPECT_EQ(Form6->bsSkinOfficeComboBox2->Items()->Count(), 12);
    EXPECT_EQ(Form6->bsSkinOfficeComboBox2->Items()->Items(0)->Caption(), "常用视频");
    auto* formats = Form6->bsSkinOfficeComboBox1->Items();
    ASSERT_EQ(formats->Count(), 15);
    EXPECT_EQ(Form6->bsSkinOfficeComboBox1->ItemIndex(), 0);
    EXPECT_EQ(formats->Items(0)->Title(), "AVI - 音频视频交错格式(*.avi)");
    EXPECT_EQ(formats->Items(0)->Caption(), "AVI最常用的视频格式,语音和影像同步组合在一起的文件格式");
    for (int i = 0; i < formats->Count(); ++i) EXPECT_NE(formats->Items(i)->Title(), "dfdfs");
    // The presets of key 100, in the order Shown lists the combos. They are in place before the
    // user has touched anything.
    EXPECT_EQ(Shown(Form6), (std::vector<std::string>{"保持原分辨率 /28", "816 kbps /8", "128 kbps /17",
                                                      "保持原视频模式 /5", "25.00 /12", "44100 /6"}));
    // The preset dialog's creation came after it.
    EXPECT_EQ(Form1->All_Trant_Number, 1300);
    EXPECT_EQ(Form6->FFConv->TasksCount(), 0);
    EXPECT_EQ(Form6->ImageList1->Count(), 12);
    EXPECT_EQ(Form6->ImageList1->Width(), 32);
    EXPECT_EQ(Form6->ImageList2->Count(), 0);
    // The cast brings both sides to the same pointer type; the check is for the identical image
    // list, not for equal content.
    EXPECT_EQ(Form6->bsSkinOfficeComboBox2->Images(), static_cast<TCustomImageList*>(Form6->ImageList1));
    EXPECT_EQ(Form6->bsSkinOfficeComboBox1->Images(), nullptr);
}

TEST_F(LegacyDialog, ComponentsStandWhereTheLayoutPutsThem)
{
    struct TCase {
        TControl* Control;
        TWinControl* Parent;
        // Positions are relative to the parent. A width of -1, used for the text labels, turns off
        // both size checks.
        int Left, Top, Width, Height;
        std::string Text;
    };
    const TCase cases[] = {
        {Form6->bsSkinPanel2, Form6, 157, 20, 625, 109, ""},
        {Form6->bsSkinOfficeComboBox2, Form6->bsSkinPanel2, 83, 33, 126, 51, ""},
        {Form6->bsSkinOfficeComboBox1, Form6->bsSkinPanel2, 215, 33, 400, 51, ""},
        {Form6->bsSkinButton1, Form6->bsSkinPanel2, 621, 139, 55, 51, "设置"},
        {Form6->Panel1, Form6, 704, 77, 305, 305, "Panel1"},
        {Form6->Button6, Form6->Panel1, 32, 47, 75, 25, "初始化数据"},
        {Form6->Button5, Form6->Panel1, 113, 47, 126, 25, "根据combox添加数据"},
        {Form6->Button7, Form6->Panel1, 230, 47, 75, 25, "确认oo数据"},
        {Form6->Button2, Form6->Panel1, 32, 78, 104, 25, "添加combox"},
        {Form6->Button11, Form6->Panel1, 151, 78, 95, 25, "onchange用"},
        {Form6->Button13, Form6->Panel1, 32, 109, 113, 25, "确认预置选项数据"},
        {Form6->Button18, Form6->Panel1, 42, 163, 143, 25, "根据combox添加预设选项"},
        {Form6->Image1, Form6->Panel1, 46, 158, 171, 103, ""},
        {Form6->bsSkinPageControl1, Form6, 38, 175, 625, 222, ""},
        {Form6->bsSkinButton2, Form6, 480, 416, 69, 25, "确定"},
        {Form6->bsSkinButton3, Form6, 594, 416, 69, 25, "取消"},
        {Form6->bsSkinComboBox1, Form6->bsSkinTabSheet1, 16, 43, 289, 20, ""},
        {Form6->bsSkinComboBox2, Form6->bsSkinTabSheet1, 342, 43, 251, 20, ""},
        {Form6->bsSkinComboBox9, Form6->bsSkinTabSheet1, 14, 88, 291, 20, ""},
        {Form6->bsSkinComboBox4, Form6->bsSkinTabSheet1, 342, 88, 251, 20, ""},
        {Form6->bsSkinComboBox3, Form6->bsSkinTabSheet1, 16, 133, 289, 20, ""},
        {Form6->bsSkinComboBox10, Form6->bsSkinTabSheet1, 342, 133, 251, 20, ""},
        {Form6->bsSkinTextLabel5, Form6->bsSkinPanel2, 17, 48, -1, -1, "输出格式："},
        {Form6->bsSkinTextLabel3, Form6->bsSkinTabSheet1, 19, 24, -1, -1, "视频分辨率："},
        {Form6->bsSkinTextLabel2, Form6->bsSkinTabSheet1, 342, 24, -1, -1, "视频比特率："},
        {Form6->bsSkinTextLabel6, Form6->bsSkinTabSheet1, 16, 69, -1, -1, "视频帧率："},
        {Form6->bsSkinTextLabel9, Form6->bsSkinTabSheet1, 342, 69, -1, -1, "视频缩放："},
        {Form6->bsSkinTextLabel4, Form6->bsSkinTabSheet1, 16, 114, -1, -1, "音频比特率："},
        {Form6->bsSkinTextLabel7, Form6->bsSkinTabSheet1, 342, 114, -1, -1, "音频采样率："},
    };
    for (const TCase& c : cases) {
        // Adds the control's name to any failure in this round, which the bare numbers would not
        // reveal.
        SCOPED_TRACE(c.Control->Name());
        EXPECT_EQ(c.Control->Parent(), c.Parent);
        EXPECT_EQ(c.Control->Left(), c.Left);
        EXPECT_EQ(c.Control->Top(), c.Top);
        if (c.Width >= 0) {
            EXPECT_EQ(c.Control->Width(), c.Width);
        }
        if (c.Width >= 0) {
            EXPECT_EQ(c.Control->Height(), c.Height);
        }
        // The kinds of control keep their text in different places, so each is tried in turn. A
        // label's text comes from a list of lines and is trimmed, as the joined text ends with a
        // line break. A control of none of these kinds leaves the text empty, which is what its
        // row expects.
        std::string text;
        if (auto* label = dynamic_cast<TbsSkinTextLabel*>(c.Control))
            text = Trim(label->Lines()->Text());
        else if (auto* b = dynamic_cast<TbsSkinButton*>(c.Control))
            text = b->Caption();
        else if (auto* b = dynamic_cast<TButton*>(c.Control))
            text = b->Caption();
        else if (auto* p = dynamic_cast<TPanel*>(c.Control))
            text = p->Caption();
        EXPECT_EQ(text, c.Text);
    }
    // The button's place in the table, top 139 in a panel 109 high, lies below the panel's edge;
    // it is hidden by its own flag as well.
    EXPECT_FALSE(Form6->bsSkinButton1->Visible());
    EXPECT_EQ(Form6->bsSkinButton1->SkinData(), nullptr);
    EXPECT_EQ(Form6->bsSkinButton2->SkinData(), Form1->bsSkinData1);
    EXPECT_TRUE(Form6->Panel1->Visible());

    std::vector<std::string> sheets;
    for (int i = 0; i < Form6->bsSkinPageControl1->PageCount(); ++i)
        sheets.push_back(Form6->bsSkinPageControl1->Pages(i)->Caption());
    EXPECT_EQ(sheets, (std::vector<std::string>{"标准参数设置", "剪辑设置", "滤镜设置", "文字水印"}));
    EXPECT_EQ(Form6->bsSkinPageControl1->ActivePage(), Form6->bsSkinTabSheet1);
    EXPECT_EQ(Form6->滤镜设置->Caption(), "滤镜设置");

    // The expected tab sequence, written as a list so that the index is the tab order. The cancel
    // button, 3, comes before the confirm button, 4.
    std::vector<TWinControl*> order;
    for (TWinControl* c : {static_cast<TWinControl*>(Form6->bsSkinPanel2), static_cast<TWinControl*>(Form6->Panel1),
                           static_cast<TWinControl*>(Form6->bsSkinPageControl1),
                           static_cast<TWinControl*>(Form6->bsSkinButton3), static_cast<TWinControl*>(Form6->bsSkinButton2)})
        order.push_back(c);
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i]->TabOrder(), int(i)) << order[i]->Name();
}

TEST_F(LegacyDialog, GroupsAndFormatsRunTheVariantsPresets)
{
    struct TCase {
        int Group, Format;
        int Key;
        const char* AudioBitrate;
    };
    // Group position 6 holds the 700 keys. A null bitrate, as for 701, means that only the key is
    // compared. The text is looked up at index 2 of Shown, the audio bitrate.
    for (const TCase& c : {TCase{6, 0, 700, "12 kbps /6"}, TCase{6, 2, 702, "12 kbps /6"}, TCase{6, 4, 704, "12 kbps /6"},
                           TCase{6, 8, 708, "7.4 kbps /8"}, TCase{6, 1, 701, nullptr}}) {
        Choose(c.Group, c.Format);
        EXPECT_EQ(Form1->All_Trant_Number, c.Key);
        if (c.AudioBitrate) {
            EXPECT_EQ(Shown(Form6)[2], c.AudioBitrate) << c.Key;
        }
    }
    // The same position again still runs the presets.
    Form1->All_Trant_Number = 0;
    Form6->bsSkinOfficeComboBox1->SetItemIndex(1);
    EXPECT_EQ(Form1->All_Trant_Number, 701);
    // A group outside the twelve: six empty combos, enabled, nothing raised.
    Choose(6, 8);
    // The two positions next to the valid range 0 to 11.
    for (int g : {-1, 12}) {
        Form6->bsSkinOfficeComboBox2->SetItemIndex(g);
        EXPECT_EQ(Form6->bsSkinOfficeComboBox1->Items()->Count(), 0);
        // The last three characters are the item count, so " /0" means an empty list.
        for (const std::string& s : Shown(Form6)) EXPECT_EQ(s.substr(s.size() - 3), " /0") << s;
        for (const std::string& s : Shown(Form6)) EXPECT_EQ(s.find("(off)"), std::string::npos) << s;
    }
    // Choosing formats alone does not touch the current-file settings; for that the map has to
    // run.
    EXPECT_FALSE(Form1->CurrentFile.Video_DisableVideo);
}

TEST_F(LegacyDialog, TheSettingsMapWritesTheVariantsEntriesWithoutResetAndNoRow)
{
    // The clip is stored as clip.mov, so every output name below is built on "clip".
    TListItem* row = AddFile("clip.mov");
    ASSERT_NE(row, nullptr);
    // Taken before the first map and compared on the last line, to prove that neither mapping,
    // confirming nor cancelling changes the row.
    const std::vector<std::string> profile = RowProfile(row);
    const std::string folder = Form1->Video_OutPut_Folder_Edit->Text();
    // A reference, not a copy, so each check sees what the latest click wrote.
    const TCurrentFileSettings& s = Form1->CurrentFile;
    // The folder starts empty (the add left the job's output file there).
    for (const std::string& name : OutputFilesIn(folder)) DeleteFile(folder + "/" + name);

    // Key 100 fills the video fields so that the audio-only key 200 after it has something to
    // leave in place.
    Map(100);
    EXPECT_EQ(s.Video_OutPutFileName, folder + "/clip.avi");
    EXPECT_EQ(s.Video_VideoCodec, "mpeg4");
    EXPECT_EQ(s.Video_VideoTag, "XVID");
    // Unlike ApplyProfileSettings, which resets first, this map writes over the existing values.
    // The codec and tag of key 100 therefore survive, while the no-video flag is set.
    Map(200);
    EXPECT_EQ(s.Video_VideoCodec, "mpeg4") << "the audio entry leaves the video fields as they were";
    EXPECT_EQ(s.Video_VideoTag, "XVID");
    EXPECT_TRUE(s.Video_DisableVideo);
    EXPECT_EQ(Form1->All_Trant_Number, 200);

    struct TCase {
        int Key;
        const char* Name;
        const char* FileExt;
        const char* AudioCodec;
        int AudioBitrate;
    };
    // The cases run in one go over the same settings. Keys 702 and 704 both yield clip.3gp without
    // a number, because mapping only works out a name and creates no file. In the row for 211 the
    // name's extension, .m4a, again differs from the FileExt field, .alac.
    for (const TCase& c : {TCase{211, "clip.m4a", ".alac", "alac", 128000}, TCase{702, "clip.3gp", ".3gp", "libamr_nb", 12000},
                           TCase{704, "clip.3gp", ".3gp", "libamr_nb", 10200}, TCase{409, "clip.mp4", ".mp4", "libfaac", 128000}}) {
        Map(c.Key);
        EXPECT_EQ(s.Video_OutPutFileName, folder + "/" + c.Name) << c.Key;
        EXPECT_EQ(s.Video_FileExt, c.FileExt) << c.Key;
        EXPECT_EQ(s.Video_AudioCodec, c.AudioCodec) << c.Key;
        EXPECT_EQ(s.Video_AudioBitrate, c.AudioBitrate) << c.Key;
    }
    EXPECT_EQ(s.Video_VideoCodec, "libx264") << "409 converts as 410";

    // An existing output is numbered unless the options say to overwrite.
    WriteText(folder + "/clip.avi", "x");
    // With the plain name and _1 both on disk, the next free name is clip_2.avi.
    WriteText(folder + "/clip_1.avi", "x");
    Map(100);
    EXPECT_EQ(s.Video_OutPutFileName, folder + "/clip_2.avi");
    // The options form decides about overwriting, and the map reads it at each run: the same key
    // now gives the plain name although both files still exist.
    Form5->bsSkinCheckRadioBox3->SetChecked(true);
    Map(100);
    EXPECT_EQ(s.Video_OutPutFileName, folder + "/clip.avi");

    // "确定": the map, then the read-back of the dialog's combos; the dialog stays hidden.
    Form5->bsSkinCheckRadioBox6->SetChecked(true);
    Choose(6, 2);
    // Picks another audio bitrate than the preset of key 702. The map alone would write 12000; the
    // 5000 expected below shows that the combos are read after the map. In the opposite order the
    // user's choice would be lost. The codec still comes from the map.
    Form6->bsSkinComboBox3->SetItemIndex(0);
    Form6->bsSkinButton2->Click();
    EXPECT_EQ(s.Video_AudioBitrate, 5000);
    EXPECT_EQ(s.Video_AudioCodec, "libamr_nb");
    EXPECT_FALSE(Form6->Visible());
    // Cancelling comes after confirming here, and the row must be unchanged by both.
    Form6->bsSkinButton3->Click();
    EXPECT_EQ(RowProfile(row), profile);
}

namespace {

// The entries of a /proc/self folder (threads, open files).
int ProcEntries(const char* Folder)
{
    // A folder that cannot be opened counts as 0.
    int count = 0;
    if (DIR* d = opendir(Folder)) {
        // Skips "." and "..". When the folder is /proc/self/fd, the descriptor opendir holds is
        // itself counted; it is there in every call, so comparing two counts stays valid.
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++count;
        closedir(d);
    }
    return count;
}

// The shared objects mapped into the process.
std::set<std::string> LoadedLibraries()
{
    // A library is mapped in several segments and appears on several lines; the set keeps one
    // entry for each path. Cutting at the first slash drops the addresses and permissions before
    // it.
    std::set<std::string> libraries;
    std::istringstream maps(ReadText("/proc/self/maps"));
    for (std::string line; std::getline(maps, line);)
        if (line.find(".so") != std::string::npos) libraries.insert(line.substr(line.find('/')));
    return libraries;
}

}  // namespace

TEST_F(LegacyDialog, BuildingItShowsNothingStartsNoThreadOpensNoFileAndLogsNothing)
{
    const int threads = ProcEntries("/proc/self/task");
    const std::set<std::string> libraries = LoadedLibraries();
    const int lines = Form1->mmoLog->Lines()->Count();
    // Counted last before the creation and compared first after it, so that the other probes,
    // which open files themselves, do not come between the two counts.
    const int files = ProcEntries("/proc/self/fd");
    // Created without an owner, so the test has to free it. The checks below are not fatal, so a
    // failed one does not skip that.
    TForm6* another = TCustomForm::Create<TForm6>(nullptr);
    EXPECT_EQ(ProcEntries("/proc/self/fd"), files);
    EXPECT_FALSE(another->Visible());
    EXPECT_FALSE(IsWindowVisible(another->Handle()));
    EXPECT_EQ(ProcEntries("/proc/self/task"), threads);
    EXPECT_EQ(LoadedLibraries(), libraries);
    EXPECT_EQ(Form1->mmoLog->Lines()->Count(), lines);
    // Start-up leaves 1300 here, set by the preset dialog created after this one. A value of 100
    // therefore proves that the new dialog ran its own selection of the first format, and did so
    // without any of the side effects checked above.
    EXPECT_EQ(Form1->All_Trant_Number, 100) << "its creation chain ran";
    another->Free();
}
