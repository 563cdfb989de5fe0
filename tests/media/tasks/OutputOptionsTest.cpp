// The output of a task: the record and its option lines become settings of the conversion in their fixed
// order, the defaults list feeds the added streams, and refusals leave the task usable.
#include "TaskTestSupport.h"

#include <ctime>

namespace {

// Tests here mostly use task 0 and output slot 0: NewTask adds the first task, SetOutputFile
// applies the options, and the settings are then read from the task or the written file is probed.
class OutputOptions : public TaskTestBase {
protected:
    TFFmpeg* NewTask(const std::string& AInput = "av.mp4")
    {
        const int task = C->AddTask(Fixture(AInput), static_cast<PInputOptions>(nullptr));
        // A fatal check cannot be used in a function that returns a value, so a failure is
        // recorded here and null is returned. Callers have to test the pointer before using it.
        EXPECT_GE(task, 0) << C->LastErrMsg();
        return task < 0 ? nullptr : C->Task(task);
    }
};

TEST_F(OutputOptions, FreshRecordChangesOnlyTheAlwaysWrittenSettings)
{
    TFFmpeg* t = NewTask();
    ASSERT_NE(t, nullptr);
    // These three settings are moved away from their defaults first, because the fresh record is
    // expected to write them back even though its caller set nothing.
    t->FOptions.Faudio_sync_method = 5;
    t->FOptions.Fvideo_sync_method = 2;
    t->FOptions.Finput_sync = true;
    const int rate = t->FOptions.Faudio_sample_rate;
    const int channels = t->FOptions.Faudio_channels;
    TOutputOptions o;
    ASSERT_TRUE(C->SetOutputFile(0, Temp("a.mp4"), &o)) << C->LastErrMsg();
    EXPECT_EQ(t->FOptions.Faudio_sync_method, 0);
    EXPECT_EQ(t->FOptions.Fvideo_sync_method, -1);
    EXPECT_FALSE(t->FOptions.Finput_sync);
    // The record holds -1 for rate and channels, which means they are not applied; the values read
    // before the call must survive it.
    EXPECT_EQ(t->FOptions.Faudio_sample_rate, rate);
    EXPECT_EQ(t->FOptions.Faudio_channels, channels);
    EXPECT_EQ(t->FOptions.Faudio_volume, 256);
    // An unset TimeLength leaves the recording time at its limit, and an unset time stamp leaves
    // 0, so neither shortens nor dates the output.
    EXPECT_EQ(t->FOptions.Frecording_time, MAX_TIME);
    EXPECT_EQ(t->FOptions.Frecording_timestamp, 0);
    EXPECT_TRUE(t->Fmetadata.empty());
    // The call writes the output name into the caller's own record.
    EXPECT_EQ(o.FileName, Temp("a.mp4"));
    EXPECT_EQ(t->nb_output_files(), 1);
}

TEST_F(OutputOptions, FieldsWinOverOptionLinesAndLinesOverPresets)
{
    TFFmpeg* t = NewTask();
    ASSERT_NE(t, nullptr);
    TOutputOptions o;
    o.FrameRate = "25";
    o.AudioVolume = 0;                      // 0 is applied (silence), -1 is not
    // The lines ask for a rate of 30 and a volume of 100, while the record asks for 25 and 0. The
    // results below are the record's, so its fields are applied after the lines.
    o.ExtOptions = "r=30\nvfilters=scale=160:120\nvol=100";
    o.VideoCodec = "mpeg4";
    ASSERT_TRUE(C->SetOutputFile(0, Temp("a.avi"), &o)) << C->LastErrMsg();
    EXPECT_EQ(t->FOptions.Fframe_rate.num, 25);
    EXPECT_EQ(t->FOptions.Fframe_rate.den, 1);
    EXPECT_EQ(t->FOptions.Faudio_volume, 0);
    EXPECT_EQ(t->FOptions.Fvfilters, "scale=160:120"); // only the first "=" splits
}

TEST_F(OutputOptions, StreamLinesFeedTheNewStreams)
{
    // The record's encoder is the main stream's; the line waits for the added stream.
    TFFmpeg* t = NewTask();
    ASSERT_NE(t, nullptr);
    TOutputOptions o;
    o.VideoCodec = "mpeg4";
    o.AudioCodec = "aac";
    // The record names aac for the existing audio stream. The mp2 line stays in the defaults list
    // until newaudio adds a second stream and takes it, so the order in the file is aac, then mp2.
    o.ExtOptions = "acodec=mp2<CRLF>newaudio=";
    ASSERT_TRUE(C->SetOutputFile(0, Temp("a.mkv"), &o)) << C->LastErrMsg();
    // With 0 as argument the conversion is over when Start returns, so the result can be read at
    // once. The test that calls Start(2) has to wait first.
    C->Start(0);
    ASSERT_NE(R.End(0), nullptr);
    EXPECT_TRUE(R.End(0)->Finished) << R.End(0)->ExceptionMsg;
    EXPECT_EQ(Probe("-select_streams a -show_entries stream=codec_name", Temp("a.mkv")), "aac\nmp2");
}

TEST_F(OutputOptions, AnEmptyFieldTakesTheFirstLineForEveryStream)
{
    TFFmpeg* t = NewTask();
    ASSERT_NE(t, nullptr);
    TOutputOptions o;
    o.VideoCodec = "mpeg4";
    // These are the lines of the previous test, but the record now leaves AudioCodec empty.
    // Nothing overrides the line for the main stream, and both streams become mp2.
    o.ExtOptions = "acodec=mp2\nnewaudio=";
    ASSERT_TRUE(C->SetOutputFile(0, Temp("a.mkv"), &o)) << C->LastErrMsg();
    C->Start(0);
    ASSERT_NE(R.End(0), nullptr);
    EXPECT_TRUE(R.End(0)->Finished) << R.End(0)->ExceptionMsg;
    EXPECT_EQ(Probe("-select_streams a -show_entries stream=codec_name", Temp("a.mkv")), "mp2\nmp2");
}

TEST_F(OutputOptions, TargetFirstThenTheRecordsFormat)
{
    TFFmpeg* t = NewTask();
    ASSERT_NE(t, nullptr);
    TOutputOptions o;
    o.TargetType = ttDVD;
    // The target sets container, codecs, size and rate together. The record's format is applied
    // after it and replaces only the container, so DVD streams end up in an AVI file.
    o.FileFormat = "avi";
    o.TimeLength = 1000000;
    ASSERT_TRUE(C->SetOutputFile(0, Temp("dvd.avi"), &o)) << C->LastErrMsg();
    C->Start(0);
    ASSERT_NE(R.End(0), nullptr);
    EXPECT_TRUE(R.End(0)->Finished) << R.End(0)->ExceptionMsg;
    EXPECT_EQ(Probe("-show_entries format=format_name", Temp("dvd.avi")), "avi");
    // The expected text ends with a comma because the probe prints an empty last field for this
    // stream.
    EXPECT_EQ(Probe("-select_streams v -show_entries stream=codec_name,width,height,r_frame_rate", Temp("dvd.avi")),
        "mpeg2video,720,576,25/1,");
    EXPECT_EQ(Probe("-select_streams a -show_entries stream=codec_name,sample_rate", Temp("dvd.avi")), "ac3,48000");
}

TEST_F(OutputOptions, TimeStampAndTagsReachTheOutput)
{
    TFFmpeg* t = NewTask("small.avi");
    ASSERT_NE(t, nullptr);
    TOutputOptions o;
    o.VideoCodec = "copy";
    o.AudioCodec = "copy";
    // A time stamp of 0 asks for the current time, unlike -1, which asks for none.
    o.Info.TimeStamp = 0;
    o.Info.Year = 2001;
    o.Info.Track = 0;                       // 0 adds no entry
    o.Info.Title = "标题";
    o.Info.Author = "Author";
    // The clock is read before the call and again after it, so the recorded time must fall between
    // the two, with one second of slack on either side.
    const std::time_t before = std::time(nullptr);
    ASSERT_TRUE(C->SetOutputFile(0, Temp("t.mkv"), &o)) << C->LastErrMsg();
    EXPECT_GE(t->FOptions.Frecording_timestamp, before - 1);
    EXPECT_LE(t->FOptions.Frecording_timestamp, std::time(nullptr) + 1);
    C->Start(0);
    // The title is not ASCII and must reach the file unchanged. The author is stored under the tag
    // "artist" and the year under "date".
    EXPECT_EQ(Probe("-show_entries format_tags=title", Temp("t.mkv")), "标题");
    EXPECT_EQ(Probe("-show_entries format_tags=artist", Temp("t.mkv")), "Author");
    EXPECT_EQ(Probe("-show_entries format_tags=date", Temp("t.mkv")), "2001");
    EXPECT_EQ(Probe("-show_entries format_tags=track", Temp("t.mkv")), "");
}

TEST_F(OutputOptions, TextFormReadsItsOwnKeysInAnyCase)
{
    ASSERT_NE(NewTask("part0.avi"), nullptr);
    ASSERT_TRUE(C->AddInputFile(0, Fixture("part1.avi"), std::string())) << C->LastErrMsg();
    // Join, timestart and TIMELENGTH are taken out of the text and fill the record. Join comes out
    // true although its value is 0, and the length "x" is no number, so that field stays unset.
    ASSERT_TRUE(C->SetOutputFile(0, Temp("j.avi"), std::string("Join=0<CRLF>timestart=0<CRLF>TIMELENGTH=x<CRLF>vcodec=mpeg4")))
        << C->LastErrMsg();
    const TOutputOptions* kept = C->Task(0)->OutputOptions(0);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->Join);
    EXPECT_EQ(kept->TimeStart, 0);
    EXPECT_EQ(kept->TimeLength, TimeNotSet);
    // A key the record does not read itself stays behind as an option line, ended by a line feed.
    // It is not moved into the VideoCodec field, which remains empty.
    EXPECT_EQ(kept->ExtOptions, "vcodec=mpeg4\n");
    EXPECT_EQ(kept->VideoCodec, "");
}

TEST_F(OutputOptions, RefusedSettingsReturnFalseAndTheSlotStaysFree)
{
    // Each case spoils one field of a fresh record through Fill and names the exact message
    // expected for it.
    struct TCase {
        const char* Field;
        std::function<void(TOutputOptions&)> Fill;
        const char* Message;
    };
    const TCase cases[] = {
        {"FrameSize", [](TOutputOptions& o) { o.FrameSize = "huge"; }, "Incorrect frame size"},
        {"VideoTag", [](TOutputOptions& o) { o.VideoTag = "abc"; }, "video tag parameter must be 4 chars"},
        {"ExtOptions", [](TOutputOptions& o) { o.ExtOptions = "vol=1x"; }, "'1x' is not a valid integer value"},
        {"VideoPreset", [](TOutputOptions& o) { o.VideoPreset = "no-such-preset"; },
            "Preset \"no-such-preset\" not found"},
    };
    ASSERT_NE(NewTask(), nullptr);
    // All cases use the same task. The output count must be 0 after each one, otherwise a
    // half-opened output would disturb the next case.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Field);
        TOutputOptions o;
        c.Fill(o);
        EXPECT_FALSE(C->SetOutputFile(0, Temp("a.avi"), &o));
        EXPECT_EQ(C->LastErrMsg(), c.Message);
        EXPECT_EQ(C->Task(0)->nb_output_files(), 0);
    }
    // The task is usable again; a refused open resets the slot's kept record.
    EXPECT_FALSE(C->SetOutputFile(0, Temp("a.unknownext"), std::string("vcodec=mpeg4")));
    // The refused call had passed "vcodec=mpeg4"; an empty text here shows that nothing of it was
    // kept. The next call then succeeds in the same slot.
    EXPECT_EQ(C->Task(0)->OutputOptions(0)->ExtOptions, "");
    EXPECT_TRUE(C->SetOutputFile(0, Temp("a.avi"), std::string("vcodec=mpeg4"))) << C->LastErrMsg();
    EXPECT_EQ(C->Task(0)->OutputOptions(0)->ExtOptions, "vcodec=mpeg4\n");
}

TEST_F(OutputOptions, OutputTablesHaveTheirLimit)
{
    // The limit is set before the task is added. One output is accepted, and the second is refused
    // with the limit quoted in the message.
    C->CustomMaxFiles = 1;
    ASSERT_NE(NewTask(), nullptr);
    ASSERT_TRUE(C->SetOutputFile(0, Temp("a.avi"), std::string())) << C->LastErrMsg();
    EXPECT_FALSE(C->SetOutputFile(0, Temp("b.avi"), std::string()));
    EXPECT_EQ(C->LastErrMsg(), "max output files 1 reached");
}

TEST_F(OutputOptions, UnwritableOutputsFailWithoutStoppingOthers)
{
    ASSERT_NE(NewTask("small.avi"), nullptr);
    // The folder does not exist, so this output is refused as soon as it is opened.
    EXPECT_FALSE(C->SetOutputFile(0, "/nonexistent-folder/a.avi", std::string()));
    EXPECT_FALSE(C->LastErrMsg().empty());
    // On Linux /dev/full can be opened but every write fails for lack of space, so this error
    // appears only while converting. The name has no extension to tell the container, hence the
    // f=avi line.
    ASSERT_TRUE(C->SetOutputFile(0, "/dev/full", std::string("f=avi<CRLF>vcodec=mpeg4"))) << C->LastErrMsg();
    // This becomes task 1. It must finish normally even though task 0 ends with an exception.
    AddCopyTask(Fixture("small.avi"), Temp("ok.avi"));
    C->Start(2);
    ASSERT_TRUE(WaitFinals(1));
    C.reset();
    ASSERT_NE(R.End(0), nullptr);
    EXPECT_TRUE(R.End(0)->Exception);
    ASSERT_NE(R.End(1), nullptr);
    EXPECT_TRUE(R.End(1)->Finished);
}

}  // namespace

namespace {

TEST_F(OutputOptions, OptionLinesAreReadByTheirRules)
{
    struct TCase {
        const char* Text;
        const char* Filters;   // the video filters afterwards
        int Volume;            // the audio volume afterwards
    };
    // The second case breaks into vol=50, vf=null and vol=60. The later volume replaces the
    // earlier one, and vf is a second name for vfilters.
    const TCase cases[] = {
        // Keys in any case, "<CRLF>" and every kind of line break, only the first "=" splits.
        {"VFILTERS=scale=160:120<CRLF>VOL=100", "scale=160:120", 100},
        {"vol=50\r\nvf=null\rvol=60", "null", 60},
        // A line without "=" and an empty line name no option: nothing happens for them.
        {"novalue\n\nvol=70", "", 70},
        // The text is trimmed, its lines are not: " vol" is no option.
        {"  vol=70\n vol=80  ", "", 70},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        // Clearing the tasks lets every case start with fresh settings, and the new task gets
        // index 0 again, which the call below relies on.
        C->ClearTasks();
        TFFmpeg* t = NewTask();
        ASSERT_NE(t, nullptr);
        TOutputOptions o;
        o.ExtOptions = c.Text;
        ASSERT_TRUE(C->SetOutputFile(0, Temp("a.avi"), &o)) << C->LastErrMsg();
        EXPECT_EQ(t->FOptions.Fvfilters, c.Filters);
        EXPECT_EQ(t->FOptions.Faudio_volume, c.Volume);
    }
}

}  // namespace

namespace {

TEST_F(OutputOptions, JoinedInputsBecomeOneOutput)
{
    ASSERT_NE(NewTask("part0.avi"), nullptr);
    for (const char* part : {"part1.avi", "part2.avi"})
        ASSERT_TRUE(C->AddInputFile(0, Fixture(part), static_cast<PInputOptions>(nullptr))) << C->LastErrMsg();
    TOutputOptions o;
    // Join makes the three inputs follow each other in one output. The duration is therefore
    // checked against that of all parts together.
    o.Join = true;
    o.VideoCodec = "mpeg4";
    o.AudioCodec = "mp2";
    ASSERT_TRUE(C->SetOutputFile(0, Temp("joined.avi"), &o)) << C->LastErrMsg();
    C->Start(0);
    ASSERT_NE(R.End(0), nullptr);
    EXPECT_TRUE(R.End(0)->Finished) << R.End(0)->ExceptionMsg;
    // std::stod throws on text that is no number, so an empty probe answer fails the test instead
    // of passing as 0.
    const double duration = std::stod(Probe("-show_entries format=duration", Temp("joined.avi")));
    EXPECT_NEAR(duration, 6.0, 0.2);
}

}  // namespace

namespace {

TEST_F(OutputOptions, ATasksOwnOutputIsNoInput)
{
    ASSERT_NE(NewTask("part0.avi"), nullptr);
    ASSERT_TRUE(C->SetOutputFile(0, Temp("out.avi"), std::string("vcodec=mpeg4"))) << C->LastErrMsg();
    // The extra "/./" makes the text differ from the output's name while meaning the same file, so
    // comparing the names as plain strings would not notice the match.
    EXPECT_FALSE(C->AddInputFile(0, Dir + "/./out.avi", std::string()));
    EXPECT_EQ(C->LastErrMsg(), "Output file '" + Temp("out.avi") + "' is the same as input file '" + Dir + "/./out.avi'");
    // The refused file must not have been entered in the input table, which still holds only
    // part0.avi.
    EXPECT_EQ(C->Task(0)->nb_input_files(), 1);
}

}  // namespace
