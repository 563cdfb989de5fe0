// What the conversion and the probe find out about the streams of an examined input beyond the libraries'
// examination: the parameters of a stream the examination left without them, or read from a damaged header,
// taken from its first decoded frame, and what keeps a stream from being converted.
#pragma once

#include "FFmpegHeaders.h"

#include <cstdint>
#include <string>
#include <vector>

class TObject;

// What keeps a stream of an examined input from being converted.
enum class TStreamLack {
    None,       // nothing
    Codec,      // its codec is unknown: it can be neither decoded nor copied
    Decoder,    // there is no decoder for its codec (it can still be copied)
    Parameters, // no picture size, or no sample rate or channel count, was found for it
    Packets,    // the input holds no packet of it: its index, read whole when it was opened, holds none
    SampleRate, // an audio stream's sample rate is below any codec's (a damaged header) and, decoded, its
                // samples would last longer than MaxLowRateSeconds (or nothing tells how long); or it is
                // above MaxSampleRate
    TimeBase,   // a video stream's time base gives a tick longer than any picture lasts, or stamps its
                // pictures far further apart than the stream's length and its codec's rate allow (a damaged
                // header): its pictures would lie hours or years apart
};

// The lowest sample rate an audio stream is taken at as it stands: below any codec's (they start at a few
// thousand samples a second). A lower rate is still converted as the file declares it, as the ffmpeg tool
// converts it, while its samples last at most MaxLowRateSeconds: a rate damaged further (a few Hz) turns
// seconds of samples into hours of sound, work no one asked for.
constexpr int MinSampleRate = 1000;
constexpr double MaxLowRateSeconds = 3600;
// The highest sample rate an audio stream is taken at: far above any codec's (they end at a few hundred
// thousand samples a second). A higher rate comes from a damaged header; the resampler would build its
// filter for that rate for a minute and gigabytes of memory before failing.
constexpr int MaxSampleRate = 1 << 24;
// The longest tick of a video stream's time base that is taken as it is, in seconds (no picture lasts
// longer); the pictures of a stream of longer ticks are timed by their order.
constexpr int64_t MaxVideoTick = 3600;
// Pictures a second where nothing tells the rate of a video stream's pictures.
constexpr int DefaultPictureRate = 25;
// The largest picture side an MPEG-1 or MPEG-2 sequence header gives in its own 12-bit fields. MPEG-2's
// extension adds two bits to each, which none of its levels needs (the largest pictures they allow are
// 1920x1152): a larger size comes from a damaged header.
constexpr int MaxMpegHeaderSide = 4095;
// How many times further apart than its declared length and its codec's rate allow a video stream's stamps
// set its pictures before its time scale is taken as damaged (an MP4 track's media time scale of 16 or
// 4294967295 for 12800 sets 25 pictures a second 32 s or 512 s apart; no real clip's pictures are stamped a
// hundred times slower than its length says).
constexpr double MaxPictureStretch = 10;
// How many times further apart (or nearer) than its codec's own rate a video stream's stamps set its pictures
// before its time scale is taken as damaged on that alone.
constexpr double MaxCodecStretch = 1000;
// How many times longer or shorter than its samples make it an audio stream's stamps make it last before
// its time scale is taken as damaged (and a video stream's, where its codec tells no rate of its own).
constexpr double MaxSoundStretch = 100;
// The fastest rate of pictures a stream timed by their order takes from its declared length; a faster one
// (a damaged length) gives way to the default rate.
constexpr double MaxOrderedRate = 120;

// The length of an audio stream by its stamps over its length by its samples (its packets of a fixed count
// of samples): far from 1 when its time scale alone is damaged (an MP4 sound track's media time scale of 16
// or 44100000 for 44100 stamps its frames thousands of times too far apart, or too near). 0 where either is
// unknown.
double SoundStretch(const AVStream* AStream);
// The packets a second an audio stream's stamps give it (its packet count over its length by its stamps; 0
// where either is unknown).
double SoundPacketRate(const AVStream* AStream);
// The longest an audio packet is taken to last on average: sound whose stamps set its packets further apart
// is stamped by a damaged time scale.
constexpr double MaxSoundPacketSeconds = 60;

// What the stamps of a file's first packets span over what those packets last by their own durations, of its
// video and audio streams whose packets carry them: about 1 in a sound file. A Matroska file counts every
// stamp in its one timecode scale, while its tracks' default durations (what each packet lasts) count in
// nanoseconds: a damaged scale sets the packets of every stream ten or a thousand times nearer (or further
// apart) than they last, its length shrunk or stretched with them (a scale of 100000 for 1000000: 25 pictures
// a second stamped 4 ms apart, the sound's frames 2.3 ms for 23.2 ms). The figure of the video stream, where
// every such stream is that far off on the same side; else 0 (no video stream's packets carry durations, the
// streams disagree, or the file is of another kind). The file is read again from its start for it (a
// regular local file only).
double StampsAgainstDurations(const AVFormatContext* AContext);

// The length a file's streams are measured against: its sound's by its samples (the longest of its audio
// streams whose packets hold a fixed count of them), else the file's (0 where neither is known).
double ReferenceLength(const AVFormatContext* AContext);

// The rate of pictures a video stream's codec declares (its bitstream's timing; a codec that counts fields
// ticks twice a picture), 0 where it tells none.
double CodecPictureRate(const AVStream* AStream);

// The rate of a video stream's pictures by its declared length: its picture count over the shorter of its
// duration and its file's (0/1 where the count or both durations are unknown).
AVRational DeclaredPictureRate(const AVFormatContext* AContext, const AVStream* AStream);

// True when a video stream's parameters give its picture size and an audio stream's its sample rate and
// channel count (what a conversion sets its encoder up from); true for the other kinds.
bool HasStreamParameters(const AVCodecParameters* AParameters);

// What keeps stream AIndex of an examined input from being converted. The decoder is the one the input
// forces for the stream's kind, else the libraries' one for its codec.
TStreamLack StreamLack(const AVFormatContext* AContext, unsigned AIndex);

// Why the stream is left out, in words for the log ("its codec is unknown", ...); empty for
// TStreamLack::None.
std::string StreamLackText(TStreamLack ALack);

// Gives the video and audio streams of an examined input that lack their parameters (HasStreamParameters)
// and have a decoder the ones of their first decoded frame: picture size, pixel format and sample aspect
// ratio, or sample rate, channel layout and sample format. The examination can end early (a packet its
// bitstream filter refuses) and then keeps nothing of what its decoders found, and it finds nothing of a
// stream whose first packets were cut off though its later ones decode. The file is read again from
// its start in a context of its own, and those streams' packets decoded until each gave a frame or as much
// was read as an examination reads (AContext->probesize); a stream none of whose packets decodes keeps what
// it had. Only a regular local file is read again; the input's interrupt callback ends the reading (a
// stop). Each stream given parameters is logged for ASender. The number of such streams.
int CompleteStreamParameters(AVFormatContext* AContext, const std::string& AFileName, TObject* ASender);

// True where the picture size of an examined video stream may not be the size of its pictures: an MPEG-1 or
// MPEG-2 stream wider or taller than MaxMpegHeaderSide. The examination takes the size of such a stream from
// its first sequence header; where damage gave that header a size from the extension's bits alone
// (4096x8192) and lost the pictures after it, the stream's pictures come with the next sequence header, at
// their own size.
bool PictureSizeInDoubt(const AVCodecParameters* APar);

// Reads the file again as CompleteStreamParameters does, to the first decoded picture of video stream AIndex
// of an examined input: where its size is not the stream's, the stream takes the picture's size, pixel format
// and sample aspect ratio (the examination read them from a header its decoder refuses), logged for ASender.
// True when it did; false where the sizes agree, no picture was decoded or the file cannot be read again.
bool TakeFirstPictureSize(AVFormatContext* AContext, const std::string& AFileName, unsigned AIndex, TObject* ASender);
