// Every built-in preset encodes a one-second clip with libx264 through a task of the component.
#include "../tasks/TaskTestSupport.h"

#include "FFmpegPresetTable.h"

namespace {

// Queues one conversion per entry of BuiltinPresets, starts them together, then checks each result
// by its index, which is also the preset's position in the table.
class TargetsPresetsEncode : public TaskTestBase {};

TEST_F(TargetsPresetsEncode, EveryBuiltinPresetEncodesWithLibx264)
{
    int task = 0;
    for (const TOptionsPreset& preset : BuiltinPresets) {
        SCOPED_TRACE(preset.Name);
        // The returned index must match the running count, because the second loop uses one number
        // for both the task and its preset.
        ASSERT_EQ(C->AddTask(Fixture("src.mkv"), static_cast<PInputOptions>(nullptr)), task) << C->LastErrMsg();
        TOutputOptions o;
        o.VideoCodec = "libx264";
        o.VideoPreset = preset.Name;
        o.DisableAudio = true;
        ASSERT_TRUE(C->SetOutputFile(task, Temp(Format("%s.mp4", preset.Name)), &o)) << C->LastErrMsg();
        ++task;
    }
    C->Start(0);
    for (int i = 0; i < task; ++i) {
        SCOPED_TRACE(BuiltinPresets[i].Name);
        // A missing end record stops the test here, since the next line dereferences it.
        ASSERT_NE(R.End(i), nullptr);
        EXPECT_TRUE(R.End(i)->Finished) << R.End(i)->ExceptionMsg;
        // ffprobe reports the codec, h264, not the encoder's name, libx264.
        EXPECT_EQ(Probe("-select_streams v -show_entries stream=codec_name", Temp(Format("%s.mp4", BuiltinPresets[i].Name))),
            "h264");
    }
}

}  // namespace
