// AppProfile: the profile handlers on combos that fire as the skinned ones do, over a real list view.
#include "JobListFixture.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "ComCtrls.h"
#include "JobList.h"
#include "Profile.h"

namespace {

// An office combo: every ItemIndex write fires OnChange, also for the same index.
class TTestOfficeCombo : public IOfficeCombo {
public:
    // Clears only the captions: FIndex keeps its old value and OnChange does not fire until the
    // next SetItemIndex.
    void ClearItems() override { Captions.clear(); }
    void AddItem(std::string_view Caption, std::string_view, int) override { Captions.emplace_back(Caption); }
    void RefreshAndRepaint() override {}
    // The index is stored before OnChange runs, so a handler that asks GetItemIndex sees the new
    // choice. The index is not checked against Captions.
    void SetItemIndex(int Index) override
    {
        FIndex = Index;
        ++Changes;
        if (OnChange) OnChange();
    }
    int GetItemIndex() const override { return FIndex; }

    std::vector<std::string> Captions;
    std::function<void()> OnChange;
    // Counts index writes, including those made during SetUp, so a test has to compare two
    // readings.
    int Changes = 0;

private:
    int FIndex = -1;
};

// The positions of a key whose preset list of one combo holds a text.
bool FindKeyWithItem(TOptionCombo Combo, std::string_view Text, int& GroupPos, int& FormatPos, int& Item)
{
    // The first matching key in CatalogueKeys order wins, which keeps the tests free of fixed
    // catalogue positions for a text.
    for (int16_t key : CatalogueKeys()) {
        TOptionPresets presets;
        // A negative List means the key has no preset list for this combo; it must be skipped
        // before List is used as an index below.
        if (!GetOptionPresets(MainCatalogue, key, presets) || presets.Cells[Combo].List < 0) continue;
        auto items = PresetLists()[presets.Cells[Combo].List].Items;
        auto it = std::find(items.begin(), items.end(), Text);
        if (it != items.end() && KeyPositions(MainCatalogue, key, GroupPos, FormatPos)) {
            Item = int(it - items.begin());
            return true;
        }
    }
    return false;
}

// One Group write runs the whole chain: FillFormatList refills Format and selects its first entry,
// Format's handler calls FormatChanged, and changes of the option combos end in OptionChanged. The
// handlers act on the row selected in List, if there is one.
class AppProfile : public TJobListFixture {
protected:
    void SetUp() override
    {
        TAppFixture::SetUp();
        Folder = Env.Temp.Path + "/out";
        ForceDirectories(Folder);
        MakeJobListForm();
        Jobs = std::make_unique<TJobList>(List, nullptr);
        // Combos holds pointers to the fixture's own combos, so these must live as long as Combos
        // is used. The order in Options has to follow TOptionCombo, because the handlers below
        // turn the array index into that type.
        Combos.Group = &Group;
        Combos.Format = &Format;
        Combos.Options = {&Options[0], &Options[1], &Options[2], &Options[3], &Options[4], &Options[5]};
        Group.OnChange = [this] { FillFormatList(MainCatalogue, Group.GetItemIndex(), Format); };
        Format.OnChange = [this] {
            // The target is built anew for each event, so a test that changes Overwrite or
            // RowWrites is heeded from the next combo change on.
            TProfileTarget t = Target();
            FormatChanged(Combos, t);
        };
        // c is captured by value, so each combo reports its own position; a reference would be
        // left dangling when the loop ends.
        for (int c = 0; c < OptionComboCount; ++c)
            Options[c].OnChange = [this, c] {
                TProfileTarget t = Target();
                OptionChanged(TOptionCombo(c), Combos, t);
            };
        for (int g = 0; g < int(MainCatalogue.Groups.size()); ++g)
            Group.Captions.emplace_back(MainCatalogue.Groups[g].Caption);
        // Must stay last: this write starts the chain and needs the handlers attached and the
        // group captions filled.
        Group.SetItemIndex(0);
    }

    TProfileTarget Target()
    {
        TProfileTarget t;
        t.Settings = &Settings;
        // Handed over as a pointer, so the key the handler stores can be read back by the tests.
        t.CatalogueKey = &Key;
        t.Jobs = Jobs.get();
        t.OutputFolder = Folder;
        t.Overwrite = Overwrite;
        t.RowWrites = RowWrites;
        t.FocusJobList = [this] { ++Focused; };
        return t;
    }

    // A row as the add leaves it, with the profile the combos show, selected.
    TListItem* AddSelectedRow(const std::string& OutputFile)
    {
        TNewJobRow r;
        r.InputFile = "/in/" + ReplaceExtension(OutputFile, ".avi");
        r.OutputFile = OutputFile;
        // Count is taken before the append, so the first row gets 0.
        r.TaskIndex = Jobs->Count();
        // The category code joins the group position plus one and the two-digit format position:
        // group 16 with format 1 gives "1701".
        r.CategoryCode = CategoryCode(Group.GetItemIndex(), Format.GetItemIndex());
        r.PresetCode = PresetCodeOfCombos(Combos.Options);
        TListItem* row = Jobs->Append(r, TOptionSlot{});
        // Selected only after the append, so it is the following combo changes that write into
        // this row.
        List->SetSelected(row);
        return row;
    }

    // The group has to come first, because its handler refills the formats and selects the first
    // one. With a row selected, that row therefore passes through format 0 before it gets
    // FormatPos.
    void Choose(int GroupPos, int FormatPos)
    {
        Group.SetItemIndex(GroupPos);
        Format.SetItemIndex(FormatPos);
    }

    std::string Col(TListItem* Row, int Column) { return JobColumnText(Row, Column); }

    std::string Folder;
    TTestOfficeCombo Group, Format;
    TMemoryOptionCombo Options[OptionComboCount];
    TProfileCombos Combos;
    TCurrentFileSettings Settings;
    int Key = -1;
    bool Overwrite = false;
    bool RowWrites = true;
    int Focused = 0;
};

// The test moves no combo itself: all it checks comes from the single Group write at the end of
// SetUp.
TEST_F(AppProfile, TheFirstGroupFillsItsFormatsAndTheFirstFormatsPresets)
{
    EXPECT_EQ(Format.Captions.size(), 6u);
    EXPECT_EQ(Format.GetItemIndex(), 0);
    EXPECT_EQ(Key, 1300);
    const std::vector<std::string> texts = {"640*480", "1200 kbps", "128 kbps", "保持原视频模式", "30.00", "32000"};
    for (int c = 0; c < OptionComboCount; ++c) EXPECT_EQ(Options[c].GetText(), texts[c]) << c;
    EXPECT_EQ(Focused, 0) << "no row: nothing is written and the list is left alone";
    EXPECT_EQ(CurrentFormatExtension(Combos), ".mp4");
}

TEST_F(AppProfile, AFormatChangeWritesTheSelectedRow)
{
    Choose(16, 0);  // 视频格式, AVI
    TListItem* row = AddSelectedRow("clip.avi");
    Format.SetItemIndex(1);  // MP4
    EXPECT_EQ(Col(row, jcOutputFile), "clip.mp4");
    EXPECT_EQ(Col(row, jcCategoryCode), "1701");
    EXPECT_EQ(Col(row, jcPresetCode), PresetCodeOfCombos(Combos.Options));
    EXPECT_EQ(Col(row, rcFileExt), Settings.Video_FileExt);
    EXPECT_EQ(Col(row, rcVideoCodec), Settings.Video_VideoCodec);
    EXPECT_EQ(Col(row, rcDisableVideo), "False");
    EXPECT_EQ(Key, CatalogueKey(MainCatalogue, 16, 1));
    EXPECT_GT(Focused, 0);

    // The row is still selected, so the group write alone already turns it into the first audio
    // format; the format write then repeats the same choice.
    Choose(17, 0);  // 音频格式, MP3
    EXPECT_EQ(Col(row, jcOutputFile), "clip.mp3");
    EXPECT_EQ(Col(row, jcCategoryCode), "1800");
    EXPECT_EQ(Col(row, rcDisableVideo), "True");
    EXPECT_FALSE(Options[ocResolution].Enabled);

    // The group write takes the row through MP3 again before AIFF. The extension is replaced each
    // time, not appended, so the name ends as clip.aiff.
    Choose(17, 8);  // AIFF
    EXPECT_EQ(Col(row, jcOutputFile), "clip.aiff");
}

TEST_F(AppProfile, ANewOutputNameIsUniqueAgainstFilesAndOtherRowsButNotItself)
{
    Choose(16, 0);
    AddSelectedRow("clip.mp4");              // another job already named clip.mp4
    TListItem* row = AddSelectedRow("clip.avi");
    Format.SetItemIndex(1);
    EXPECT_EQ(Col(row, jcOutputFile), "clip_1.mp4");

    WriteText(Folder + "/film.mp4", "earlier output");
    TListItem* film = AddSelectedRow("film.avi");
    // Format already stands at 1 here. The handler runs only because this combo fires for an
    // unchanged index too.
    Format.SetItemIndex(1);
    EXPECT_EQ(Col(film, jcOutputFile), "film_1.mp4");
    Format.SetItemIndex(1);  // the same format again: the name is this job's own
    EXPECT_EQ(Col(film, jcOutputFile), "film_1.mp4");

    Overwrite = true;
    TListItem* again = AddSelectedRow("film.avi");
    Format.SetItemIndex(1);
    // The earlier film row is named film_1.mp4 by now, so no other row holds film.mp4 and only the
    // file on disk could stand in the way.
    EXPECT_EQ(Col(again, jcOutputFile), "film.mp4") << "overwriting: an existing file does not count";

    // A name that keeps its extension stays, even when a file of that name exists.
    Overwrite = false;
    WriteText(Folder + "/own.mp4", "this job's output");
    TListItem* own = AddSelectedRow("own.mp4");
    Format.SetItemIndex(1);
    EXPECT_EQ(Col(own, jcOutputFile), "own.mp4");
}

TEST_F(AppProfile, OptionChangesWriteTheirPairFieldAndColumn)
{
    int g, f, item;
    ASSERT_TRUE(FindKeyWithItem(ocAudioBitrate, "5.15 kbps", g, f, item));
    Choose(g, f);
    TListItem* row = AddSelectedRow("voice.amr");
    const std::string before = Col(row, jcPresetCode);
    Options[ocAudioBitrate].SetItemIndex(item);
    EXPECT_EQ(Col(row, rcAudioBitrate), "5150");
    EXPECT_EQ(Settings.Video_AudioBitrate, 5150);
    std::string expected = before;
    // Each option owns two digits of the preset code, starting at twice its position, so the audio
    // bitrate at position 2 starts at character 4. Item 3 is written as "03", item 12 as "12".
    expected.replace(4, 2, (item < 10 ? "0" : "") + std::to_string(item));
    EXPECT_EQ(Col(row, jcPresetCode), expected);

    ASSERT_TRUE(FindKeyWithItem(ocVideoBitrate, "无视频", g, f, item));
    Choose(g, f);
    row = AddSelectedRow("v.mp3");
    Options[ocVideoBitrate].Text.clear();  // its only item: the text must change for the handler to run
    Options[ocVideoBitrate].SetItemIndex(item);
    EXPECT_EQ(Col(row, rcVideoBitrate), "-1000");

    // Positions from 10 on are written without a leading zero.
    EXPECT_EQ(RewritePresetCode("000000000000", ocAspect, 12), "000000120000");
    EXPECT_EQ(RewritePresetCode("000000000000", ocAspect, 3), "000000030000");
}

TEST_F(AppProfile, WithoutARowTheHandlersWriteNothing)
{
    Choose(16, 0);
    TListItem* row = AddSelectedRow("clip.avi");
    // The row stays in the list but is no longer selected, so the snapshot below can show whether
    // a handler still reaches it.
    List->SetSelected(nullptr);
    const std::vector<std::string> before = [&] {
        std::vector<std::string> v;
        for (int c = 0; c < JobColumnCount; ++c) v.push_back(Col(row, c));
        return v;
    }();
    Choose(17, 0);
    Options[ocAudioBitrate].SetItemIndex(1);
    for (int c = 0; c < JobColumnCount; ++c) EXPECT_EQ(Col(row, c), before[c]) << c;
    // The catalogue key follows the combos even when there is no row to write to.
    EXPECT_EQ(Key, CatalogueKey(MainCatalogue, 17, 0));
}

TEST_F(AppProfile, RowCodesDecodeOnlyInsideTheCatalogue)
{
    Choose(16, 0);
    TListItem* row = AddSelectedRow("clip.avi");
    struct TCase {
        std::string Category, Preset;
        bool Valid;
        int Group, Format;
    };
    // The last two digits are the format position and the digits before them the group position
    // plus one: "1701" gives 16 and 1, while "099" gives group -1 and is refused.
    const std::vector<TCase> cases = {
        {"1100", "000000000000", true, 10, 0},   // group position 10, format 0
        {"1701", "000000000000", true, 16, 1},
        {"1899", "000000000000", false, 0, 0},   // group 17 has no format 99
        {"1900", "000000000000", false, 0, 0},   // no group 18
        {"099", "000000000000", false, 0, 0},    // group position -1
        {"abc", "000000000000", false, 0, 0},
        {"1701", "0000000000", false, 0, 0},     // short PresetCode
        {"1701", "990000000000", false, 0, 0},   // a position outside its list
        {"1701", "00000000000x", false, 0, 0},
    };
    for (const TCase& c : cases) {
        SetJobColumnText(row, jcCategoryCode, c.Category);
        SetJobColumnText(row, jcPresetCode, c.Preset);
        TRowProfile p;
        EXPECT_EQ(DecodeRowProfile(MainCatalogue, row, p), c.Valid) << c.Category << " " << c.Preset;
        // Positions are compared for valid codes only; the zeros in the refused cases are not
        // checked.
        if (c.Valid) {
            EXPECT_EQ(p.GroupPos, c.Group);
            EXPECT_EQ(p.FormatPos, c.Format);
        }
    }
}

// For every format and every choice of every option: the run builds the job with what the combos show,
// whatever the job's record held before (a record of another profile stands in for the add's).
TEST_F(AppProfile, EveryOptionShownIsWhatTheOutputGets)
{
    // Fields are filled with conspicuous values, so one that the update from the row leaves
    // untouched shows up as a mismatch.
    TOutputOptions stale;
    InitOutputOptions(stale);
    stale.FrameSize = "999*999";
    stale.FrameRate = "99";
    stale.VideoBitrate = 1;
    stale.AudioBitrate = 2;
    stale.AudioSampleRate = 3;
    stale.FrameAspectRatio = "9:9";
    stale.VideoCodec = "stale";
    stale.TargetType = ttDVD;
    int checked = 0;
    for (int16_t key : CatalogueKeys()) {
        int g, f;
        ASSERT_TRUE(KeyPositions(MainCatalogue, key, g, f));
        // The row of the previous key is still selected and is rewritten by this call, which does
        // no harm because its checks are done.
        Choose(g, f);
        TListItem* row = AddSelectedRow("clip" + std::to_string(key) + ".avi");
        Format.SetItemIndex(f);  // the format again, now with the row selected
        for (int c = 0; c < OptionComboCount; ++c)
            for (int i = 0; i < int(Options[c].Items.size()); ++i) {
                // The other combos keep the choice they last reached, so every item is tried once
                // per format, but not every combination of items.
                Options[c].SetItemIndex(i);
                std::array<std::string, OptionComboCount> shown;
                for (int k = 0; k < OptionComboCount; ++k) shown[k] = Options[k].GetText();
                // A fresh copy for each item, so that a value set by one update cannot hide a
                // field the next one misses.
                TOutputOptions o = stale;
                UpdateOutputOptionsFromRow(JobSettingsColumns(row), o);
                SCOPED_TRACE("key " + std::to_string(key) + " combo " + std::to_string(c) + " item " + std::to_string(i));
                ExpectOutputAsShown(o, shown);
                // An empty column has to clear the record's field, not leave "stale" in it; the
                // target type below likewise has to fall back to ttIgnore.
                if (RowColumn(JobSettingsColumns(row), rcVideoCodec).empty()) {
                    EXPECT_EQ(o.VideoCodec, "");
                }
                if (RowColumn(JobSettingsColumns(row), rcTargetType).empty()) {
                    EXPECT_EQ(o.TargetType, ttIgnore);
                }
                ++checked;
            }
        EXPECT_EQ(Col(row, jcPresetCode), PresetCodeOfCombos(Combos.Options)) << key;
    }
    // Guards against empty lists, with which the loops would pass without checking anything: more
    // than 966 choices must have been tried.
    EXPECT_GT(checked, 161 * 6);
}

// Selecting a row fills the combos from the row and writes nothing into it, also when the row's group is
// passed through its first format on the way and that format's name is taken on disk.
TEST_F(AppProfile, ARowSelectionShowsTheRowAndLeavesItAsItWas)
{
    Choose(16, 1);  // MP4 of 视频格式, whose first format is AVI
    TListItem* row = AddSelectedRow("clip.mp4");
    Format.SetItemIndex(1);
    // Picks an index other than the current one, 1 if it is 0 and otherwise 0, so the text changes
    // and the handler writes the row.
    const int item = Options[ocAudioBitrate].GetItemIndex() == 0 ? 1 : 0;
    Options[ocAudioBitrate].SetItemIndex(item);
    std::vector<std::string> before;
    for (int c = 0; c < JobColumnCount; ++c) before.push_back(Col(row, c));
    std::array<std::string, OptionComboCount> shown;
    for (int k = 0; k < OptionComboCount; ++k) shown[k] = Options[k].GetText();
    // With both names taken on disk, a write on the way through AVI would leave a trace: clip.mp4
    // would become clip_1.avi and then clip_1.mp4.
    WriteText(Folder + "/clip.avi", "a file of the first format's name");
    WriteText(Folder + "/clip.mp4", "this job's earlier output");
    // Deselected first, because the next Choose would otherwise write its own profile into the
    // row.
    List->SetSelected(nullptr);
    Choose(0, 0);  // the combos show something else
    List->SetSelected(row);

    TRowProfile p;
    ASSERT_TRUE(DecodeRowProfile(MainCatalogue, row, p));
    const int formatChanges = Format.Changes;
    // The row is selected while the combos fire, so it stays unchanged only if row writes are held
    // off meanwhile. RowWrites must be true again afterwards, or later choices would not reach the
    // row.
    ApplyRowProfile(p, Combos, RowWrites);
    EXPECT_TRUE(RowWrites);
    EXPECT_EQ(Format.Changes - formatChanges, 2) << "the group's first format, then the row's own";
    EXPECT_EQ(Group.GetItemIndex(), 16);
    EXPECT_EQ(Format.GetItemIndex(), 1);
    for (int k = 0; k < OptionComboCount; ++k) EXPECT_EQ(Options[k].GetText(), shown[k]) << k;
    for (int c = 0; c < JobColumnCount; ++c) EXPECT_EQ(Col(row, c), before[c]) << c;
    // The row's own choice has to come back, not the preset that the format change selects.
    EXPECT_EQ(Options[ocAudioBitrate].GetItemIndex(), item);
}

}  // namespace
