// AppJobList: the job rows' texts and columns, option slots and the output names given to the jobs.
#include "JobListFixture.h"

#include "ComCtrls.h"
#include "JobList.h"

namespace {

// Checks how a job's numbers become column texts and how the job list keeps its rows, option slots
// and output names in step. The plain text tests call the formatting functions directly. The
// others add rows through Append, change them through the job list and read them back from the
// list view, so both the shown text and the stored slots are compared. Slots are matched to rows
// by position, and the output names in use are counted separately from the rows.
class AppJobList : public TJobListFixture {
protected:
    void SetUp() override
    {
        TAppFixture::SetUp();
        MakeJobListForm();
        // The job list works on the list view, so the form has to be made first. No converter is
        // passed: these tests start no conversion.
        Jobs = std::make_unique<TJobList>(List, nullptr);
    }

    // Task is zero-based, while the number column shows one more: 0 reads "1". The input name goes
    // into the slot as well as the row, which lets a test tell whose slot sits at an index.
    TListItem* AddRow(const std::string& Input, const std::string& Output, int Task)
    {
        TNewJobRow row;
        row.InputFile = Input;
        row.OutputFile = Output;
        row.TaskIndex = Task;
        row.DurationUs = 2000000;
        row.FileSize = 1048576;
        row.CategoryCode = "100";
        row.PresetCode = "000102030405";
        TOptionSlot slot;
        InitInputOptions(slot.Input);
        InitOutputOptions(slot.Output);
        slot.Input.FileName = Input;
        return Jobs->Append(row, slot);
    }
};

TEST(AppJobTexts, SecToDateCountsHoursModulo24)
{
    // Whole days drop out: 90061 is 86400 + 3661, which leaves 01:01:01. A negative count reads as
    // zero.
    const std::vector<std::pair<int64_t, std::string>> cases = {
        {0, "00:00:00"}, {2, "00:00:02"}, {59, "00:00:59"}, {3599, "00:59:59"}, {3600, "01:00:00"},
        {86400, "00:00:00"}, {90061, "01:01:01"}, {90000, "01:00:00"}, {-5, "00:00:00"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(SecToDate(seconds), text) << seconds;
    // Durations are in microseconds and the fraction is cut, not rounded. Unlike SecToDate, zero
    // and below give "N/A", so an unknown length does not look like an empty clip.
    EXPECT_EQ(DurationText(2000000), "00:00:02");
    EXPECT_EQ(DurationText(2999999), "00:00:02") << "whole seconds";
    EXPECT_EQ(DurationText(0), "N/A");
    EXPECT_EQ(DurationText(-1), "N/A");
}

TEST(AppJobTexts, MegabytesRoundHalvesToEvenInTheShortestForm)
{
    // Sizes are divided by 1048576 and rounded to two decimals. 5242 and 5243 extra bytes lie on
    // either side of 0.005, while 3/8 and 5/8 are exact in binary and so are true ties. The
    // int64_t cast matters: 5 * 1024 * 1048576 is 5368709120, too large for a 32-bit int.
    const std::vector<std::pair<int64_t, std::string>> cases = {
        {0, "0MB"},
        {1048576, "1MB"},
        {1572864, "1.5MB"},           // 1.5 exactly
        {1237319, "1.18MB"},          // 1.17999...
        {1048576 + 5242, "1MB"},      // 1.004999...
        {1048576 + 5243, "1.01MB"},   // 1.005000...
        {10485, "0.01MB"},            // 0.00999...
        {5242, "0MB"},                // 0.004999...
        {1048576 * 3 / 8, "0.38MB"},  // 0.375: the half goes to the even 8
        {1048576 * 5 / 8, "0.62MB"},  // 0.625: the half goes to the even 2
        {int64_t(1048576) * 1024 * 5, "5120MB"},
        {1048576 + 104858, "1.1MB"},  // trailing zero dropped
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(MegabyteText(bytes), text) << bytes;
}

TEST_F(AppJobList, ColumnsHaveTheirCaptionsAndTheHiddenOnesCannotBeWidened)
{
    ASSERT_EQ(List->Columns()->Count(), JobColumnCount);
    const std::vector<std::string> captions = {
        "输入文件", "视频时间", "文件大小", "输出文件", "转换进度", "", "当前时间", "转换大小", "视频序号",
        "视频类别", "视频选项", "视频编码", "音频编码", "声音频道", "VideoTag", "FileExt", "视频分辨率",
        "视频比特率", "视频帧率", "音频比特率", "音频采样率", "视频缩放", "视频能否", "TargetType", "NormType"};
    // Only the first eight columns are listed; later ones are expected at width 0. Column 5 is 0
    // too, so seven columns are visible and the rest must be hidden.
    const std::vector<int> widths = {80, 70, 70, 80, 70, 0, 80, 80};
    for (int c = 0; c < JobColumnCount; ++c) {
        TListColumn* column = List->Columns()->Items(c);
        EXPECT_EQ(column->Caption(), captions[c]) << c;
        const int width = c < int(widths.size()) ? widths[c] : 0;
        EXPECT_EQ(column->Width(), width) << c;
        EXPECT_EQ(column->Hidden(), width == 0) << c;
    }
}

TEST_F(AppJobList, ANewRowHasAllItsColumns)
{
    TOutputOptions output;
    InitOutputOptions(output);
    output.VideoCodec = "mpeg4";
    output.AudioCodec = "libmp3lame";
    output.AudioChannels = 2;
    output.VideoTag = "XVID";
    output.FrameSize = "320*240";
    output.VideoBitrate = 768000;
    output.FrameRate = "25";
    output.AudioBitrate = 128000;
    output.AudioSampleRate = 44100;
    output.FrameAspectRatio = "4:3";
    output.TargetType = ttDVD;
    output.NormType = ntPAL;
    TNewJobRow r;
    r.InputFile = "/in/片段 1.avi";
    r.DurationUs = 2000000;
    r.FileSize = 1572864;
    r.OutputFile = "片段 1.mp4";
    r.TaskIndex = 0;
    r.CategoryCode = "1701";
    r.PresetCode = "000102031204";
    // The setting columns are filled from this record. The slot below carries none of these
    // values, so the expected texts can come only from the row data.
    r.Settings = AddedRowSettings(output);
    TOptionSlot slot;
    TListItem* row = Jobs->Append(r, slot);
    // The first column is the item's own caption, which leaves 24 subitems for 25 columns.
    ASSERT_EQ(row->SubItems()->Count(), 24);
    const std::vector<std::string> expected = {
        "/in/片段 1.avi", "00:00:02", "1.5MB", "片段 1.mp4", "", "", "", "", "1", "1701", "000102031204", "mpeg4",
        "libmp3lame", "2", "XVID", "", "320*240", "768000", "25", "128000", "44100", "4:3", "False", "dvd", "PAL"};
    for (int c = 0; c < JobColumnCount; ++c) EXPECT_EQ(JobColumnText(row, c), expected[c]) << c;
    EXPECT_EQ(Jobs->Slots().size(), 1u);

    // Records at their defaults: "-1" for the numbers that are not set.
    TOutputOptions blank;
    InitOutputOptions(blank);
    TRowColumns columns = AddedRowSettings(blank);
    EXPECT_EQ(RowColumn(columns, rcAudioChannels), "-1");
    EXPECT_EQ(RowColumn(columns, rcVideoBitrate), "-1");
    EXPECT_EQ(RowColumn(columns, rcAudioSampleRate), "-1");
    // The columns the run reads the video flag, target and norm from carry them too: a row that is never
    // changed converts as it was added.
    EXPECT_EQ(RowColumn(columns, rcDisableVideo), "False");
    // An unset target or norm is an empty text, not "-1" as for the numbers.
    EXPECT_EQ(RowColumn(columns, rcTargetType), "");
    EXPECT_EQ(RowColumn(columns, rcNormType), "");
    blank.DisableVideo = true;
    // The copy starts with video enabled, so the first update has to switch the flag on and the
    // second has to switch it off again. An update that could only set it would fail here.
    TOutputOptions rebuilt = output;
    UpdateOutputOptionsFromRow(AddedRowSettings(blank), rebuilt);
    EXPECT_TRUE(rebuilt.DisableVideo);
    UpdateOutputOptionsFromRow(AddedRowSettings(output), rebuilt);
    EXPECT_EQ(rebuilt.TargetType, ttDVD);
    EXPECT_EQ(rebuilt.NormType, ntPAL);
    EXPECT_FALSE(rebuilt.DisableVideo);
}

TEST_F(AppJobList, OutputNamesAreCountedOverEveryRow)
{
    TListItem* a = AddRow("/a/clip.avi", "clip.mp4", 0);
    TListItem* b = AddRow("/b/clip.avi", "clip_1.mp4", 1);
    EXPECT_TRUE(Jobs->OutputFileTaken("clip.mp4"));
    EXPECT_FALSE(Jobs->OutputFileTaken("clip.mp4", a)) << "a row's own name is not taken from itself";
    // The second argument names a row to leave out of the count. Leaving out b does not help,
    // because a still holds the name.
    EXPECT_TRUE(Jobs->OutputFileTaken("clip.mp4", b));
    Jobs->SetOutputFile(a, "holiday.mp4");
    EXPECT_FALSE(Jobs->OutputFileTaken("clip.mp4"));
    EXPECT_TRUE(Jobs->OutputFileTaken("holiday.mp4"));
    EXPECT_EQ(JobColumnText(a, jcOutputFile), "holiday.mp4");
    // Two rows of one name: the name stays taken until both have gone.
    Jobs->SetOutputFile(b, "holiday.mp4");
    // The count for "holiday.mp4" falls from two to one, so it is still taken; leaving out b, its
    // last holder, brings it to zero.
    Jobs->SetOutputFile(a, "x.mp4");
    EXPECT_TRUE(Jobs->OutputFileTaken("holiday.mp4"));
    EXPECT_FALSE(Jobs->OutputFileTaken("holiday.mp4", b));
}

TEST_F(AppJobList, ExchangingRowsSwapsWholeRowsAndTheirSlots)
{
    AddRow("/in/1.avi", "1.mp4", 0);
    AddRow("/in/2.avi", "2.mp4", 1);
    AddRow("/in/3.avi", "3.mp4", 2);
    List->SetItemIndex(0);
    EXPECT_TRUE(Jobs->Exchange(0, 1));
    EXPECT_EQ(JobColumnText(Jobs->Row(0), jcInputFile), "/in/2.avi");
    EXPECT_EQ(JobColumnText(Jobs->Row(0), jcTaskNumber), "2");
    EXPECT_EQ(JobColumnText(Jobs->Row(1), jcInputFile), "/in/1.avi");
    EXPECT_EQ(JobColumnText(Jobs->Row(1), jcTaskNumber), "1");
    // Slots must move with their rows, or a row would be converted with its neighbour's options.
    EXPECT_EQ(Jobs->Slots()[0].Input.FileName, "/in/2.avi");
    EXPECT_EQ(Jobs->Slots()[1].Input.FileName, "/in/1.avi");
    EXPECT_EQ(List->ItemIndex(), 0) << "the selection stays where it was";
    EXPECT_EQ(List->Items()->Count(), 3) << "no row is left over";
    // Valid indexes here are 0 to 2; one bad index is enough to refuse the exchange.
    EXPECT_FALSE(Jobs->Exchange(2, 3));
    EXPECT_FALSE(Jobs->Exchange(-1, 0));
    // Swapping rows must not release the output names they hold.
    EXPECT_TRUE(Jobs->OutputFileTaken("1.mp4"));
}

}  // namespace
