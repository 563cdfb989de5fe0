// Owners of the library objects the engine allocates: std::unique_ptr with the library's own free function
// as deleter. A deleter runs only for a non-null object, so the library that made the object is loaded.
// Library calls that take the object's address to fill or clear it get ptr.get() or a released pointer.
#pragma once

#include "FFmpegEntries.h"

#include <cstdio>
#include <memory>

namespace ffown {

// An input opened with avformat_open_input.
struct TInputContextDeleter {
    void operator()(AVFormatContext* AContext) const { ff::avformat_close_input(&AContext); }
};
// A context made by avformat_alloc_context or avformat_alloc_output_context2, never opened as an input
// (an output closes its I/O before).
struct TFormatContextDeleter {
    void operator()(AVFormatContext* AContext) const { ff::avformat_free_context(AContext); }
};
struct TCodecContextDeleter {
    void operator()(AVCodecContext* AContext) const { ff::avcodec_free_context(&AContext); }
};
// A codec context opened by a component: freed while holding CodecLock, the lock every component holds
// around opening and freeing a codec (some codecs share tables that are set up and torn down there).
struct TLockedCodecContextDeleter {
    void operator()(AVCodecContext* AContext) const;
};
struct TFrameDeleter {
    void operator()(AVFrame* AFrame) const { ff::av_frame_free(&AFrame); }
};
struct TPacketDeleter {
    void operator()(AVPacket* APacket) const { ff::av_packet_free(&APacket); }
};
struct TSwsDeleter {
    void operator()(SwsContext* AContext) const { ff::sws_freeContext(AContext); }
};
struct TSwrDeleter {
    void operator()(SwrContext* AContext) const { ff::swr_free(&AContext); }
};
struct TFilterGraphDeleter {
    void operator()(AVFilterGraph* AGraph) const { ff::avfilter_graph_free(&AGraph); }
};
struct TAudioFifoDeleter {
    void operator()(AVAudioFifo* AFifo) const { ff::av_audio_fifo_free(AFifo); }
};
struct TBsfDeleter {
    void operator()(AVBSFContext* AContext) const { ff::av_bsf_free(&AContext); }
};
struct TRdftDeleter {
    void operator()(RDFTContext* AContext) const { ff::av_rdft_end(AContext); }
};
// Memory from av_malloc / av_mallocz.
struct TAvFreeDeleter {
    void operator()(void* AMemory) const { ff::av_free(AMemory); }
};
// A plane array from av_samples_alloc: the samples hang off the first plane pointer.
struct TSamplePlanesDeleter {
    void operator()(uint8_t** APlanes) const
    {
        ff::av_freep(&APlanes[0]);
        ff::av_free(APlanes);
    }
};
// A custom I/O context from avio_alloc_context, with the buffer it was given (the library may replace it).
struct TIOContextDeleter {
    void operator()(AVIOContext* AContext) const
    {
        ff::av_freep(&AContext->buffer);
        ff::avio_context_free(&AContext);
    }
};
// A YUV overlay of SDL's video surface (to be freed before SDL's video is shut down).
struct TOverlayDeleter {
    void operator()(SDL_Overlay* AOverlay) const { ff::SDL_FreeYUVOverlay(AOverlay); }
};
struct TFileDeleter {
    void operator()(std::FILE* AFile) const { std::fclose(AFile); }
};

} // namespace ffown

using TInputContextPtr = std::unique_ptr<AVFormatContext, ffown::TInputContextDeleter>;
using TFormatContextPtr = std::unique_ptr<AVFormatContext, ffown::TFormatContextDeleter>;
using TCodecContextPtr = std::unique_ptr<AVCodecContext, ffown::TCodecContextDeleter>;
using TLockedCodecContextPtr = std::unique_ptr<AVCodecContext, ffown::TLockedCodecContextDeleter>;
using TFramePtr = std::unique_ptr<AVFrame, ffown::TFrameDeleter>;
using TPacketPtr = std::unique_ptr<AVPacket, ffown::TPacketDeleter>;
using TSwsPtr = std::unique_ptr<SwsContext, ffown::TSwsDeleter>;
using TSwrPtr = std::unique_ptr<SwrContext, ffown::TSwrDeleter>;
using TFilterGraphPtr = std::unique_ptr<AVFilterGraph, ffown::TFilterGraphDeleter>;
using TAudioFifoPtr = std::unique_ptr<AVAudioFifo, ffown::TAudioFifoDeleter>;
using TBsfPtr = std::unique_ptr<AVBSFContext, ffown::TBsfDeleter>;
using TRdftPtr = std::unique_ptr<RDFTContext, ffown::TRdftDeleter>;
template <typename T>
using TAvMemoryPtr = std::unique_ptr<T, ffown::TAvFreeDeleter>;
using TSamplePlanesPtr = std::unique_ptr<uint8_t*, ffown::TSamplePlanesDeleter>;
using TIOContextPtr = std::unique_ptr<AVIOContext, ffown::TIOContextDeleter>;
using TOverlayPtr = std::unique_ptr<SDL_Overlay, ffown::TOverlayDeleter>;
using TFilePtr = std::unique_ptr<std::FILE, ffown::TFileDeleter>;
