// FFmpeg: the working tables of one run of Transcode, shared by the sources of the transcoder.
#pragma once

#include "FFmpeg.h"
#include "FFmpegOwners.h"
#include "FilterGraph.h"

#include <cstdio>
#include <deque>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

// The library's text for an error code.
std::string ErrorText(int ACode);
// A declared picture rate where it can be one, else 0/1 (nothing tells): a picture lasts at most an hour. A
// damaged header may declare a rate of about nothing (a picture every 31 years), and a clock led by it put
// every picture after the first beyond the time stamps the file really has.
AVRational PlausibleRate(AVRational ARate);
// Frees an encoder or decoder context of the run under CodecLock, with the pass-2 statistics it was given.
void FreeCodecContext(TCodecContextPtr& AContext);

struct TAVInputFile {
    int eof_reached = 0;
    int ist_index = 0;                     // input stream number of the file's first stream
    int nb_streams = 0;
    int64_t last_ts = NO_TIME;             // decoding time of the file's last packet (microseconds)
    int64_t start_time = NO_TIME;          // where its converted streams start (microseconds; NO_TIME: unknown)
    // Failed reads in the middle of the file (damaged data the demuxer skipped): where the last one was
    // (byte position, stream time) and with what error, how often in a row it failed there, how many reads
    // in a row failed anywhere, and how many places of damaged data were skipped in all.
    int64_t failed_at = -1;
    int64_t failed_ts = NO_TIME;           // last_ts when it failed there
    int failed_error = 0;
    int failed_here = 0;
    int failed_in_row = 0;
    int skipped = 0;
};

struct TAVInputStream {
    int file_index = 0;
    int index = 0;
    AVStream* st = nullptr;
    TCodecContextPtr dec; // decoder (opened by OpenDecoders, freed under CodecLock)
    int discard = 1;
    int decoding_needed = 0;
    int64_t start = 0;                     // wall-clock start (real-time pacing)
    int64_t next_pts = NO_TIME;
    int64_t pts = 0;
    int64_t last_frame_stamp = NO_TIME;    // the last decoded frame's own stamp (its time base)
    int64_t frame_stamp_us = NO_TIME;      // the same in microseconds (NO_TIME: the frame had none)
    bool frame_clock_set = false;          // decoded: a frame has set the clock; from then on the frames move
                                           // it, never the packets
    bool packet_clock_set = false;         // decoded: a packet with a stamp has started the clock
    int64_t unstamped_start = 0;           // what its packets without a stamp before the first stamped one last (us)
    int64_t unstamped_read = 0;            // the same of the packets read before its file's start was known (us)
    int64_t dts = NO_TIME;                 // decoding time of the last packet (microseconds)
    int64_t next_dts = NO_TIME;            // the decoding time expected of the next packet
    bool wrap_checked = false;             // the first stamps were checked for a wrap before the start
    int64_t last_jump = 0;                 // its last own jump from the expected decoding time (0: none), kept
                                           // while a few packets go on from it
    int since_jump = 0;                    // the packets that went on from it since
    bool last_jump_absorbed = false;       // that jump moved the input's offset
    int64_t offset_seen = NO_TIME;         // the input's offset after the stream's last packet
    std::vector<int64_t> early_leads;      // its first packets' leads over the file's nearest other stream
    int64_t usual_lead = NO_TIME;          // their median: where its packets lie among the file's others
    bool started_apart = false;            // its first packet lay over a second from the file's last one
    std::unordered_set<uint64_t> packets_given;   // the packets' bytes read so far (hashes), the latest
    std::deque<uint64_t> packets_given_order;     // MaxGivenPackets of them, and whether the frame decoded
    bool packet_met_again = false;                // last came from one of them (a piece of the file met again)
    std::deque<std::pair<int64_t, bool>> pictures_due;   // video: the stamps of the packets sent to the
                                                         // decoder whose pictures have not come, and whether
                                                         // each packet was met again
    int64_t last_picture_stamp = AV_NOPTS_VALUE;   // video: the own stamp of the last picture decoded, and
    bool picture_stepped_back = false;             // whether the latest went back from the one before it
    bool covered = false;                  // its stamps went back in line after frames stamped wrong ran
                                           // ahead: its sound behind the output was covered by those frames
    int is_start = 1;
    int showed_multi_packet_warning = 0;
    int is_past_recording_time = 0;
    int decoder_flushed = 0;
    int64_t packets = 0;                   // packets its input gave it
    int64_t content = 0;                   // what those packets last, summed (microseconds)
    TFramePtr frame;                       // decoded picture or samples
    float quality = 0;                     // quality of the last decoded picture
    AVRational picture_rate{0, 1};         // video: the rate its pictures come at, as the ffmpeg tool takes it
                                           // (0/1: nothing tells)
    bool order_timed = false;              // video of a damaged time base: decoded, its pictures are timed by
                                           // their order at picture_rate, their own stamps dropped
    TPictureTurn turn;                     // video: how its display matrix turns its pictures to show them
    TVideoFilterGraph turn_graph;          // decoded, the graph that turns them, built for the size, pixel
    int turn_width = 0, turn_height = 0;   // format and sample aspect of the pictures it was last given
    int turn_format = AV_PIX_FMT_NONE;
    AVRational turn_aspect{0, 1};
    // The size its pictures show at: the stored size, turned.
    int ShownWidth() const { return turn.ShownWidth(st->codecpar->width, st->codecpar->height); }
    int ShownHeight() const { return turn.ShownHeight(st->codecpar->width, st->codecpar->height); }
};

struct TAVOutputStream {
    TAVOutputStream() = default;
    TAVOutputStream(const TAVOutputStream&) = delete;
    TAVOutputStream& operator=(const TAVOutputStream&) = delete;
    ~TAVOutputStream();

    int file_index = 0;                    // entry of the output file table
    int index = 0;
    int source_index = 0;
    AVStream* st = nullptr;
    TOutputStreamSetup* setup = nullptr;   // the stream's set-up (its encoder context)
    AVCodecContext* enc = nullptr;
    TOutputFile* file = nullptr;
    int encoding_needed = 0;
    int frame_number = 0;
    TAVInputStream* sync_ist = nullptr;
    int64_t sync_opts = 0;
    int show_fps = 1;
    TAVOutputStream* primary = this;       // join mode: the first segment's record, which encodes and writes
    bool flushed = false;
    int64_t last_end_us = 0;               // end time of the last packet handed to the muxer
    int64_t last_subtitle_dts = NO_TIME;   // subtitles: the decoding time of the last one muxed
    int64_t packets = 0;                   // packets handed to the muxer
    AVCodecID codec_id = AV_CODEC_ID_NONE;

    // Video.
    int video_resample = 0;
    TFramePtr pict_tmp;
    TSwsPtr img_resample_ctx;
    int resample_height = 0, resample_width = 0, resample_pix_fmt = -1;
    int original_height = 0, original_width = 0;
    int video_crop = 0;
    int topBand = 0, bottomBand = 0, leftBand = 0, rightBand = 0;
    int original_topBand = 0, original_bottomBand = 0, original_leftBand = 0, original_rightBand = 0;
    TFramePtr enc_frame;                   // the picture handed to the encoder
    int last_quality = 0;                  // quality of the last encoded picture (lambda)
    int last_pict_type = 0;
    uint64_t last_error[4] = {0, 0, 0, 0};
    TVideoFilterGraph filter_graph;        // this stream's video filter graph (with a filter description)
    TFramePtr filtered;                    // the picture taken from the graph
    struct THeldPicture {
        TFramePtr frame;
        double ipts;                       // its time in encoder ticks
        bool again;                        // its packet's bytes were read before
        bool back;                         // its stamp went back from the picture before it
    };
    std::vector<THeldPicture> held;        // pictures stamped far from the stream's place, until enough have come
                                           // to show whether the jump is the stream's
    double ipts_shift = 0;                 // added to the input's times: the jumps back taken so far (ticks)
    double video_reached = -1e300;         // the latest place of a picture taken at its own stamp (ticks, without
                                           // the shift)
    bool video_met_late = false;           // the pictures now are ones met late, put where the stream was
    bool gaps_cut = false;                 // gaps beyond what the inputs hold have been cut (told once)
    TFramePtr last_picture;                // the picture last given to the encoder (it fills gaps)
    int last_previous[3] = {0, 0, 0};      // how often the last three pictures repeated the one before them
    double stream_end = 0;                 // where the last picture ends by its stamp (ticks), which the
    bool stream_end_known = false;         // next one is measured against
    double stream_start = 0;               // where the first picture was put (ticks; with stream_end_known)
    double claimed_end = 0;                // where the last picture ends by its own duration, which a long
                                           // picture's slots may not reach (ticks; with stream_end_known)
    bool segment_start = false;            // join mode: the next picture is the first of a part after the first

    // Audio.
    int audio_resample = 0;
    TSwrPtr swr;
    int swr_in_fmt = -1, swr_in_rate = 0;  // the decoded sound's last parameters (rate 0: none yet)
    AVChannelLayout swr_in_layout{};
    int sound_change_reports = 0;          // changes of those the log told of
    TAudioFifoPtr fifo;
    TSamplePlanesPtr conv;                 // converted samples of one chunk
    int conv_samples = 0;                  // room of conv in samples
    int64_t next_audio_pts = INT64_MIN;    // time stamp after the last frame given to the encoder
    const TAVInputStream* audio_clock_ist = nullptr;   // the input stream of the last chunk
    struct THeldChunk {
        TFramePtr frame;
        TAVInputStream* ist;               // the input stream it came from
        double ipts;                       // its time by its stamp (seconds of output)
        bool again;                        // its packet's bytes were read before
    };
    std::vector<THeldChunk> held_audio;    // samples stamped far from the stream's place, until enough have come
                                           // to show whether the jump is the stream's
    double held_audio_end = 0;             // where the last of them ends by its stamp (seconds of output)
    int held_audio_reports = 0;            // how often held samples were put in place or dropped
    double audio_shift = 0;                // added to the input's times: the jumps back before the stream's
                                           // start taken so far (seconds)
    bool audio_started = false;            // a chunk was written, the first at audio_start (seconds of output)
    double audio_start = 0;
    double audio_reached = 0;              // where the chunks taken at their own stamps reached, by their stamps
    bool audio_met_late = false;           // the chunks now are sound met late, put where the stream was
    int64_t audio_last_stamp = NO_TIME;    // the latest own stamp of a chunk taken (its frame's, microseconds)
    int64_t audio_gap_after = 0;           // the gap after the frame the waiting samples start (output samples)
    int64_t audio_pictures_lead = 0;       // the most its file's pictures were read ahead of a chunk taken (us)
    int64_t audio_sound_lead = 0;          // the most a chunk taken was ahead of its file's pictures read (us)
    int64_t audio_alone_at = NO_TIME;      // where the file's pictures were read to when a chunk went back alone

    // Sound and pictures behind the output.
    struct TGivenRun {
        double from, to;                   // own stamps (seconds)
        bool jumped;                       // the stream came to it by a jump forward past the run before it
    };
    std::vector<TGivenRun> given;          // the runs of own stamps (in order) of the sound or pictures taken
    const TAVInputStream* given_ist = nullptr;   // from that input stream
    double given_last = -1e300;            // the latest own stamp of them (seconds)
    bool going_on = false;                 // the frames now were stamped back into times the stream gave, with
                                           // content it had not given: they go on from where the output is
    double going_shift = 0;                // pictures: added to their times while they go on (ticks)
    double again_dropped = 0;              // seconds of sound or pictures met again dropped since the last
    double again_from = 0;                 // frame written, and the own stamp (seconds) of the first of them
    bool again_in_gap = false;             // they were stamped back into a gap the stream jumped over
    int again_reports = 0;                 // how often those were reported dropped

    // Two-pass statistics file of pass 1.
    TFilePtr logfile;

    // Bitstream filters in chain order.
    std::vector<TBsfPtr> bsfs;
};

// Gives the stream its scaled picture (pict_tmp) in the encoder's format and size; false when memory runs
// out (a frame allocated so far stays for the stream's clean-up).
bool AllocEncoderPicture(TAVOutputStream* AOst);
// What failed when the stream's picture could not be scaled for its encoder: its scaled picture could not be
// allocated, or its scaler could not be made (for the encoder's size and pixel format).
std::string ScaledPictureError(const TAVOutputStream* AOst);
std::string ScalerError(const TAVOutputStream* AOst);

// The tables of one Transcode call, freed with it: the destructor is the run's one teardown.
class TTranscodeState {
public:
    TTranscodeState() = default;
    TTranscodeState(const TTranscodeState&) = delete;
    TTranscodeState& operator=(const TTranscodeState&) = delete;
    ~TTranscodeState();

    std::vector<TAVInputFile> files;
    std::vector<std::unique_ptr<TAVInputStream>> ist_table;
    std::vector<std::unique_ptr<TAVOutputStream>> ost_table;
    int first_file_streams = 0;
    std::vector<bool> no_packet;
    int no_packet_count = 0;
    TPacketPtr pkt;

    int nb_ostreams() const { return int(ost_table.size()); }
    int nb_istreams() const { return int(ist_table.size()); }
};
