// The task records: their defaults are the contract callers fill from, and the reset releases old values.
#include "FFConverterTypes.h"

#include <gtest/gtest.h>

namespace {

// Both the number behind each enumerator and the four-byte size are pinned. Reordering the
// enumerators, inserting one in the middle or changing the underlying type fails here.
TEST(TaskRecords, EnumerationsKeepTheirStoredValues)
{
    EXPECT_EQ(int32_t(ttIgnore), 0);
    EXPECT_EQ(int32_t(ttVCD), 1);
    EXPECT_EQ(int32_t(ttSVCD), 2);
    EXPECT_EQ(int32_t(ttDVD), 3);
    EXPECT_EQ(int32_t(ntAuto), 0);
    EXPECT_EQ(int32_t(ntPAL), 1);
    EXPECT_EQ(int32_t(ntNTSC), 2);
    EXPECT_EQ(sizeof(TOptionTargetType), 4u);
    EXPECT_EQ(sizeof(TOptionNormType), 4u);
}

TEST(TaskRecords, InitInputOptionsResetsEveryField)
{
    // The record starts with a non-default value in every member, so a field that InitInputOptions
    // skipped would keep its old value and show up below.
    int data = 0;
    TInputOptions o{"in.avi", "avi", 5, 3, "r=25\n", 7, &data};
    InitInputOptions(o);
    EXPECT_EQ(o.FileName, "");
    EXPECT_EQ(o.FileFormat, "");
    EXPECT_EQ(o.TimeStart, TimeNotSet);
    // The second check pins the number behind TimeNotSet itself. With the lowest 64-bit value as
    // the marker, 0 stays free to be a real start time.
    EXPECT_EQ(o.TimeStart, INT64_MIN);
    EXPECT_EQ(o.ProgramID, -1);
    EXPECT_EQ(o.ExtOptions, "");
    EXPECT_EQ(o.Tag, 0);
    EXPECT_EQ(o.Data, nullptr);
}

TEST(TaskRecords, InitOutputOptionsResetsEveryField)
{
    TOutputOptions o;
    // Fill everything with values other than the defaults first.
    o.FileName = o.FileExt = o.FileFormat = o.AudioCodec = o.AudioPreset = o.AudioLanguage = o.AudioTag = "x";
    o.VideoCodec = o.VideoPreset = o.FrameRate = o.FrameSize = o.FrameAspectRatio = o.VideoTag = "x";
    o.VideoFilters = o.VideoLanguage = o.SubtitleCodec = o.SubtitlePreset = o.SubtitleLanguage = "x";
    o.ExtOptions = "x";
    // Pointers to the members let one loop overwrite them all. A new integer field has to be added
    // here and in the matching check below, or the reset of that field goes untested.
    for (int32_t* f : {&o.PacketSize, &o.MuxRate, &o.AudioVolume, &o.AudioChannels, &o.AudioSampleRate,
             &o.AudioBitrate, &o.AudioBitRateTolerance, &o.AudioSyncMethod, &o.CropTop, &o.CropBottom,
             &o.CropLeft, &o.CropRight, &o.GroupPictureSize, &o.VideoBitrate, &o.VideoMaxRate, &o.VideoMinRate,
             &o.VideoBitRateTolerance, &o.VideoBufSize, &o.VideoSyncMethod, &o.Tag, &o.Info.Year, &o.Info.Track})
        *f = 9;
    o.MuxDelay = o.MuxPreload = 9;
    for (bool* b : {&o.DisableAudio, &o.DisableVideo, &o.DisableSubtitle, &o.InputSync, &o.CopyTimestamp,
             &o.CustomHook, &o.Join})
        *b = true;
    o.TimeStart = o.TimeLength = 9;
    // The whole Info record is replaced after the loop above, so Year and Track enter the reset as
    // 1999 and 3 rather than 9.
    o.Info = {5.0, 1999, 3, "t", "a", "c", "m", "al", "g"};
    o.TargetType = ttDVD;
    o.NormType = ntNTSC;
    // NTSC is used because the default of this field is PAL; filling it with PAL would hide a
    // missing reset.
    o.NormDefault = ntNTSC;
    o.Data = &o;

    InitOutputOptions(o);
    for (const std::string* s : {&o.FileName, &o.FileExt, &o.FileFormat, &o.AudioCodec, &o.AudioPreset,
             &o.AudioLanguage, &o.AudioTag, &o.VideoCodec, &o.VideoPreset, &o.FrameRate, &o.FrameSize,
             &o.FrameAspectRatio, &o.VideoTag, &o.VideoFilters, &o.VideoLanguage, &o.SubtitleCodec,
             &o.SubtitlePreset, &o.SubtitleLanguage, &o.ExtOptions, &o.Info.Title, &o.Info.Author,
             &o.Info.Copyright, &o.Info.Comment, &o.Info.Album, &o.Info.Genre})
        EXPECT_TRUE(s->empty());
    // For these fields -1 stands for "not set", which keeps 0 usable as a real value such as
    // silence for the volume. Tag also defaults to 0 and is therefore checked apart.
    for (int32_t v : {o.PacketSize, o.MuxRate, o.AudioVolume, o.AudioChannels, o.AudioSampleRate, o.AudioBitrate,
             o.AudioBitRateTolerance, o.CropTop, o.CropBottom, o.CropLeft, o.CropRight, o.GroupPictureSize,
             o.VideoBitrate, o.VideoMaxRate, o.VideoMinRate, o.VideoBitRateTolerance, o.VideoBufSize,
             o.VideoSyncMethod, o.Info.Year, o.Info.Track})
        EXPECT_EQ(v, -1);
    // The audio sync method defaults to 0, not -1 like the video one.
    EXPECT_EQ(o.AudioSyncMethod, 0);
    EXPECT_EQ(o.MuxDelay, -1.0f);
    EXPECT_EQ(o.MuxPreload, -1.0f);
    for (bool b : {o.DisableAudio, o.DisableVideo, o.DisableSubtitle, o.InputSync, o.CopyTimestamp, o.CustomHook,
             o.Join})
        EXPECT_FALSE(b);
    EXPECT_EQ(o.TimeStart, TimeNotSet);
    EXPECT_EQ(o.TimeLength, TimeNotSet);
    // The time stamp is unset at -1 because 0 is a request of its own: it makes the output carry
    // the current time.
    EXPECT_EQ(o.Info.TimeStamp, -1.0);
    EXPECT_EQ(o.TargetType, ttIgnore);
    EXPECT_EQ(o.NormType, ntAuto);
    // NormType asks for detection, and NormDefault is the norm taken when detection finds none, so
    // a fresh record falls back to PAL.
    EXPECT_EQ(o.NormDefault, ntPAL);
    EXPECT_EQ(o.Tag, 0);
    EXPECT_EQ(o.Data, nullptr);
}

TEST(TaskRecords, EventRecordsStartAsTheRelaysExpect)
{
    // Unlike the option records, these two are checked straight after construction, without an
    // Init call: their member defaults alone must give the starting state.
    THookInfo hook;
    EXPECT_TRUE(hook.Update);
    EXPECT_FALSE(hook.StopHook);
    TTerminateInfo term;
    EXPECT_FALSE(term.Finished);
    EXPECT_FALSE(term.Exception);
    EXPECT_TRUE(term.ExceptionMsg.empty());
}

}  // namespace
