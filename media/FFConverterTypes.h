// FFConverterTypes: the records through which an application describes a conversion task to the task
// component: one TInputOptions per input file, one TOutputOptions (with its metadata TStreamInfo) for the
// output, the enumerations used in them and the routines that fill them with their defaults; and the
// records and event types through which the component reports back (progress, end of a task or of the
// run, preview pictures, custom frame hooks).
//
// Text is UTF-8. Media times are int64_t microseconds; a time that is not set holds INT64_MIN. An integer
// option that is not set holds -1.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "Method.h"
#include "Object.h"

class TBitmap;

constexpr int64_t TimeNotSet = std::numeric_limits<int64_t>::min();

enum TOptionTargetType : int32_t { ttIgnore = 0, ttVCD = 1, ttSVCD = 2, ttDVD = 3 };
enum TOptionNormType : int32_t { ntAuto = 0, ntPAL = 1, ntNTSC = 2 };
// The norm assumed when NormType is ntAuto and the target finds none: ntPAL or ntNTSC only.
using TOptionNormDefault = TOptionNormType;

struct TInputOptions {
    std::string FileName;       // filled with the file name argument when empty
    std::string FileFormat;     // forced input format ("f"); empty lets the library detect it
    int64_t TimeStart = TimeNotSet;
    int32_t ProgramID = -1;     // applied when >= 0
    std::string ExtOptions;     // further options, one key=value line each
    int32_t Tag = 0;            // caller's value
    void* Data = nullptr;       // caller's value
};
using PInputOptions = TInputOptions*;

// Metadata and time stamp of an output.
struct TStreamInfo {
    double TimeStamp = -1.0;  // TDateTime: 0 = the moment of SetOutputFile, > 0 that local time, < 0 none
    int32_t Year = -1;
    int32_t Track = -1;
    std::string Title;
    std::string Author;
    std::string Copyright;
    std::string Comment;
    std::string Album;
    std::string Genre;
};

struct TOutputOptions {
    std::string FileName;  // filled with the file name argument when empty
    std::string FileExt;   // the caller's note; the engine does not read it
    std::string FileFormat;
    int32_t PacketSize = -1;
    int32_t MuxRate = -1;
    float MuxDelay = -1.0f;
    float MuxPreload = -1.0f;
    std::string AudioCodec;
    std::string AudioPreset;
    bool DisableAudio = false;
    int32_t AudioVolume = -1;
    int32_t AudioChannels = -1;
    int32_t AudioSampleRate = -1;
    int32_t AudioBitrate = -1;
    int32_t AudioBitRateTolerance = -1;
    std::string AudioLanguage;
    int32_t AudioSyncMethod = 0;
    std::string AudioTag;
    std::string VideoCodec;
    std::string VideoPreset;
    bool DisableVideo = false;
    std::string FrameRate;
    std::string FrameSize;
    std::string FrameAspectRatio;
    int32_t CropTop = -1;
    int32_t CropBottom = -1;
    int32_t CropLeft = -1;
    int32_t CropRight = -1;
    int32_t GroupPictureSize = -1;
    int32_t VideoBitrate = -1;
    int32_t VideoMaxRate = -1;
    int32_t VideoMinRate = -1;
    int32_t VideoBitRateTolerance = -1;
    int32_t VideoBufSize = -1;
    int32_t VideoSyncMethod = -1;
    std::string VideoTag;
    std::string VideoFilters;
    std::string VideoLanguage;
    std::string SubtitleCodec;
    std::string SubtitlePreset;
    bool DisableSubtitle = false;
    std::string SubtitleLanguage;
    bool InputSync = false;
    bool CopyTimestamp = false;
    int64_t TimeStart = TimeNotSet;
    int64_t TimeLength = TimeNotSet;
    TStreamInfo Info;
    TOptionTargetType TargetType = ttIgnore;
    TOptionNormType NormType = ntAuto;
    TOptionNormDefault NormDefault = ntPAL;
    bool CustomHook = false;
    bool Join = false;
    std::string ExtOptions;
    int32_t Tag = 0;
    void* Data = nullptr;
};
using POutputOptions = TOutputOptions*;

// Every field to its default; the texts the record held are released.
inline void InitInputOptions(TInputOptions& AOptions) { AOptions = TInputOptions(); }
inline void InitOutputOptions(TOutputOptions& AOptions) { AOptions = TOutputOptions(); }

// Argument of OnProgress: the component's one record, filled anew under its progress lock for each report.
struct TProgressInfo {
    int32_t TaskIndex = 0;         // position of the reporting task in the list at the time of the report
    int32_t FileIndex = 0;         // input the last packet came from; -1 in the task's last report
    int32_t FrameNumber = 0;       // video frames encoded so far; -1 without a video output
    int32_t FPS = 0;
    float Quality = 0;             // the video encoder's current quantiser
    float BitRate = 0;             // kbit/s
    int64_t CurrentSize = 0;       // bytes written so far
    int64_t CurrentDuration = 0;   // microseconds converted so far
    int64_t TotalDuration = -1;    // expected output length in microseconds; -1 when unknown
};
using PProgressInfo = TProgressInfo*;

// Argument of OnTerminate. TaskIndex -1 is the final report of a run (Finished True, Exception False).
// A task broken off by Stop, or met by Stop before it ran, reports Finished and Exception both False.
struct TTerminateInfo {
    int32_t TaskIndex = 0;
    bool Finished = false;
    bool Exception = false;
    std::string ExceptionMsg;
};

// Argument of OnPreviewBitmap. The bitmap belongs to the conversion and is valid only during the call.
struct TPreviewInfo {
    int32_t TaskIndex = 0;
    TBitmap* Bitmap = nullptr;
    int32_t FrameNumber = 0;
    int64_t PTS = 0;               // presentation time of the frame, microseconds
};

// Argument of OnCustomHook. Update is True on entry: still True after the handler, the bitmap is written
// back into the frame. StopHook is False on entry: the handler sets it to end the hook calls of the task.
struct THookInfo {
    int32_t TaskIndex = 0;
    TBitmap* Bitmap = nullptr;
    int32_t FrameNumber = 0;
    int64_t PTS = 0;
    bool Update = true;
    bool StopHook = false;
};
using PHookInfo = THookInfo*;

// The task component's event types. The conversion object has events of the same names with the values as
// separate parameters; these are the component's own, so they live in the component's unit namespace.
// The sender is always the task component.
namespace FFConverter {
using TProgressEvent = TMethod<void(TObject* Sender, PProgressInfo AProgressInfo)>;
using TTerminateEvent = TMethod<void(TObject* Sender, const TTerminateInfo& ATerminateInfo)>;
using TPreviewBitmapEvent = TMethod<void(TObject* Sender, const TPreviewInfo& APreviewInfo)>;
using TCustomHookEvent = TMethod<void(TObject* Sender, PHookInfo AHookInfo)>;
}  // namespace FFConverter
