// The media probe: what one media file holds (format, size, duration, start time, bit rate, tags,
// programs and streams) and a text report of it. It opens the file itself (LoadFile) or reads a format
// context another component opened (FileHandle), which it then never closes.
#pragma once

#include "FFBaseComponent.h"
#include "FFmpegHeaders.h"
#include "FFmpegLoader.h"
#include "FFmpegOwners.h"
#include "FFUtils.h"
#include "FFmpegLogger.h"
#include "FrameHookModule.h"
#include "UnicodeProtocol.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The file as a whole. Times in microseconds, -1 when unset.
struct TFileStreamInfo {
    int64_t StartTime = -1;
    int64_t Duration = -1;
    int BitRate = -1;
    int64_t TimeStamp = -1; // seconds since 1970-01-01 UTC
    int Year = -1;
    int Track = -1;
    std::string Title, Author, Copyright, Comment, Album, Genre;
};

// What audio and video streams tell alike. StartTime and Duration in the stream's time base (AV_NOPTS_VALUE
// when unset); the scaled forms in microseconds, -1 when unset.
struct TTimedStreamInfo {
    std::string Language;
    std::string CodecName;
    int64_t StartTime = -1;
    int64_t StartTimeScaled = -1;
    int64_t Duration = -1;
    int64_t DurationScaled = -1;
    int BitRate = -1;
};

struct TAudioStreamInfo : TTimedStreamInfo {
    int Channels = -1;
    int SampleRate = -1;
    AVSampleFormat SampleFormat = AV_SAMPLE_FMT_NONE;
};

struct TVideoStreamInfo : TTimedStreamInfo {
    int Height = -1;
    int Width = -1;
    float AspectRatio = -1.0f; // display aspect ratio
    AVPixelFormat PixFmt = AV_PIX_FMT_NONE;
    AVRational FrameRate{-1, -1};
};

struct TSubtitleStreamInfo {
    std::string Language;
    std::string CodecName;
};

// Everything a probe tells of a file, kept as plain data: a probe shows it in place of the file
// (ShowReport), with no file open.
struct TProbeReport {
    struct TStream {
        AVMediaType Type = AVMEDIA_TYPE_UNKNOWN;
        TAudioStreamInfo Audio;
        TVideoStreamInfo Video;
        TSubtitleStreamInfo Subtitle;
    };
    std::string FileName, FormatName, FormatLongName;
    int64_t FileSize = -1;
    int ProgramCount = -1;
    TFileStreamInfo FileInfo;
    std::vector<TStream> Streams;
    std::string InfoText;
};

// How long a probe waits for data from an input that is no regular file before it gives up (microseconds):
// a FIFO that no writer opens, or a pipe, socket or device that stays silent, ends the probe with a failure
// instead of holding its caller up for ever. Ten seconds: far beyond what a writer that is there takes to
// give the first data, short enough for someone waiting at a command line.
constexpr int64_t DefaultProbeWaitLimit = 10'000'000;

class TCustomAVProbe : public TFFBaseComponent {
    DECLARE_CLASS(TCustomAVProbe, TFFBaseComponent)

public:
    explicit TCustomAVProbe(TComponent* AOwner);
    ~TCustomAVProbe() override;

    bool AVLibLoaded() const;
    bool LoadAVLib(const std::string& APath);
    void UnloadAVLib();

    // Opens and examines a file; AFormatName forces an input format. False with LastErrMsg on failure
    // (the probe is then empty); raises when a needed library is not loaded.
    bool LoadFile(const std::string& AFileName, const std::string& AFormatName = {});
    virtual void CloseFile();

    AVFormatContext* FileHandle() const { return FFileHandle; }
    // Examines a context opened by someone else (never closed here); nullptr empties the probe.
    virtual void SetFileHandle(AVFormatContext* AValue);

    // The context LoadFile opened and examined for AFileName, for a caller that would open and examine the
    // same file again: only while nothing has been read from it since, and while the name still stands
    // for that file with the same size and modification time; nullptr otherwise. It stays the probe's.
    const AVFormatContext* OfferedFile(const std::string& AFileName) const;

    // What the probe tells of the file it examines (an empty report without one).
    TProbeReport Report();
    // Lets go of the file and tells what the report holds instead, as a probe that reads another
    // component's file (operations that would read the file raise); null empties the probe.
    void ShowReport(std::shared_ptr<const TProbeReport> AReport);

    bool IsAudioStream(int AStreamIndex);
    bool IsVideoStream(int AStreamIndex);
    bool IsSubtitleStream(int AStreamIndex);

    std::string FileName();
    int64_t FileSize() const { return FFileSize; }
    std::string ForceFormat() const { return FForceFormat; }
    std::string FormatName();
    std::string FormatLongName();
    int StreamCount() const { return FStreamCount; }
    int ProgramCount() const { return FProgramCount; }
    int AudioStreamCount() const { return FAudioStreamCount; }
    int VideoStreamCount() const { return FVideoStreamCount; }
    int SubtitleStreamCount() const { return FSubtitleStreamCount; }
    int FirstAudioStreamIndex() const { return FFirstAudioStreamIndex; }
    int FirstVideoStreamIndex() const { return FFirstVideoStreamIndex; }
    int FirstSubtitleStreamIndex() const { return FFirstSubtitleStreamIndex; }

    TFileStreamInfo FileStreamInfo();
    TAudioStreamInfo FirstAudioStreamInfo();
    TVideoStreamInfo FirstVideoStreamInfo();
    TSubtitleStreamInfo FirstSubtitleStreamInfo();
    // A negative index means the first stream of that kind.
    TAudioStreamInfo AudioStreamInfo(int AStreamIndex);
    TVideoStreamInfo VideoStreamInfo(int AStreamIndex);
    TSubtitleStreamInfo SubtitleStreamInfo(int AStreamIndex);
    // The report, every line ending with CR LF.
    std::string FileInfoText();

    std::string LastErrMsg() const { return FLastErrMsg; }

    // Each wait for data of the file LoadFile opens gives up after this long (microseconds) with
    // "No data came from it (...)"; 0 waits for ever. Read by LoadFile.
    int64_t WaitLimit = DefaultProbeWaitLimit;

protected:
    // Lets go of the file (the most derived CloseFile) before the component ends.
    void BeforeDestruction() override;
    virtual void RefreshFileInfo();
    void LogMessage(TLogLevel ALevel, const std::string& AText);
    // Raises "LibAVCodec not loaded." (or the first other missing library).
    void CheckLibraries() const;
    // The file LoadFile opened is being read or repositioned: it is no longer as LoadFile left it.
    void FileTouched() { FUntouched = false; }
    bool ShowsReport() const { return FReport != nullptr; }

    AVFormatContext* FFileHandle = nullptr;
    bool FOwnHandle = false;
    std::string FLastErrMsg;

private:
    // True when the stream at AStreamIndex is of AType; logs why when there is no such stream.
    bool IsStreamOfType(int AStreamIndex, AVMediaType AType);
    // The index of the stream at AStreamIndex (a negative index: the first of AType) when it is of AType;
    // else -1, with the reason logged.
    int StreamOfType(int AStreamIndex, AVMediaType AType);
    // The stream at an index of StreamOfType in the examined file, its time base made usable.
    AVStream* UsableStream(int AStreamIndex);
    AVMediaType StreamType(int AStreamIndex) const;
    void AddMetadataLines(std::vector<std::string>& ALines, const AVDictionary* AMetadata, const std::string& APrefix);
    void AddStreamLine(std::vector<std::string>& ALines, int AStreamIndex);

    std::unique_ptr<TFFFileIO> FFileIO;
    std::shared_ptr<const TProbeReport> FReport; // shown while there is no file
    std::string FForceFormat;
    std::string FLoadedName;  // the name LoadFile opened, while the probe owns that file
    bool FUntouched = false;  // nothing read from that file since LoadFile
    int64_t FFileSize = -1;
    int FStreamCount = -1;
    int FProgramCount = -1;
    int FAudioStreamCount = -1;
    int FVideoStreamCount = -1;
    int FSubtitleStreamCount = -1;
    int FFirstAudioStreamIndex = -1;
    int FFirstVideoStreamIndex = -1;
    int FFirstSubtitleStreamIndex = -1;
};

// One decoded picture of a probe's frame access.
struct TFrameInfo {
    AVPixelFormat PixFmt = AV_PIX_FMT_NONE;
    int Width = -1;
    int Height = -1;
    bool IsKeyFrame = false;
    TPictureType PictureType = ptUnknown;
    int64_t PTS = AV_NOPTS_VALUE;         // microseconds from the decode stream's start time
    int64_t OriginalDTS = AV_NOPTS_VALUE; // as the library gave them (stream time base)
    int64_t OriginalPTS = AV_NOPTS_VALUE;
    int StreamIndex = -1;
    int64_t Position = -1;                // byte position of the picture's packet; -1 when none
    bool Ready = false;
    TAVPicture Picture{};                 // planes inside Buffer
    uint8_t* Buffer = nullptr;            // picture memory (av_malloc), grows only
    int Size = 0;
};

// The probe every component creates: the file's information, and for a file it opened itself, seeking
// and decoding the pictures of a video stream one at a time. A probe that reads another component's
// context raises on every operation that would move that owner's reading position.
class TAVProbe : public TCustomAVProbe {
    DECLARE_CLASS(TAVProbe, TCustomAVProbe)

public:
    explicit TAVProbe(TComponent* AOwner);
    ~TAVProbe() override;

    void CloseFile() override;
    // APTS: microseconds from the start of the file, or a byte position with sfByte.
    bool Seek(int64_t APTS, TSeekFlags ASeekFlags = {});
    // A negative stream index means the current decode stream, else the first video stream.
    bool Decode(int AStreamIndex = -1);
    bool DecodeNextKeyFrame(int AStreamIndex = -1);
    bool DecodePreviousFrame(int AStreamIndex = -1);
    bool DecodePreviousKeyFrame(int AStreamIndex = -1);
    // A 24-bit copy of the picture held. False without one, and when it cannot be converted (the bitmap
    // is then black, of the picture's size).
    bool CopyToBitmap(TBitmap* ABitmap);

    bool Eof() const { return FEOF; }
    const TFrameInfo& FrameInfo() const { return FPicture; }
    int64_t Position();

protected:
    void RefreshFileInfo() override;

private:
    void ResetFrameInfo();
    bool CheckOwnHandle();
    bool CheckSeekable();
    bool IsStillImage() const;
    int SelectDecodeStream(int AStreamIndex);
    AVCodecContext* OpenDecoder(int AStreamIndex);
    void CloseDecoder();
    void StoreFrame(const AVFrame* AFrame, int64_t APosition);
    // Logs a line that reports progress only (LastErrMsg keeps the last failure).
    void LogDebug(const std::string& AText);

    TCodecContextPtr FCodec; // the open decoder of FCodecIndex (the probe's own context)
    int FCodecIndex = -1;
    bool FDraining = false;                // the end of the input was sent to the decoder
    TRGBConvertContext FRGBContext;
    int FSeekIndex = -1;
    int64_t FStartTime = -1;
    int FDecodeIndex = -1;
    bool FEOF = false;
    TFrameInfo FPicture;
    int64_t FLastPTS = AV_NOPTS_VALUE;
    int64_t FLastPos = -1;
    TFramePtr FFrame;
    TPacketPtr FPacket;
};

// An ID3v2 frame identifier as its tag name ("TIT2" -> "title"); any other key as it is.
std::string ID3TagName(const std::string& AKey);
