// The video filter graph of one encoded video output stream: the decoded pictures enter a buffer source,
// pass an optional crop, an optional scale to the encoder's size and the user's filter chain, and leave
// through a sink that gives the encoder's pixel format.
#pragma once

#include "FFmpegHeaders.h"
#include "FFmpegOwners.h"

#include <cstdint>
#include <string>

// What the graph is built from: the decoded picture, the crop bands of the output stream, the encoder's
// size and pixel format, the scaler flags and the user's chain (ends named "in" and "out").
struct TVideoFilterSpec {
    int InWidth = 0;
    int InHeight = 0;
    AVPixelFormat InPixFmt = AV_PIX_FMT_NONE;
    AVRational InSampleAspect{0, 1};
    bool Crop = false;
    int TopBand = 0, BottomBand = 0, LeftBand = 0, RightBand = 0;
    int OutWidth = 0;
    int OutHeight = 0;
    AVPixelFormat OutPixFmt = AV_PIX_FMT_NONE;
    int64_t SwsFlags = SWS_BICUBIC;
    std::string Chain;
    int Threads = 1;                       // the filters' threads (0: the library's choice)
};

// The graph and its two ends. The graph owns the filters; FreeVideoFilterGraph (or the end of the struct)
// frees it.
struct TVideoFilterGraph {
    TFilterGraphPtr Graph;
    AVFilterContext* Source = nullptr;
    AVFilterContext* Sink = nullptr;
};

// Builds source -> [crop] -> [scale] -> chain -> sink. 0 with AWidth and AHeight set to the size the sink
// gives; -1 on failure with AError the failing call's library text (empty when there is none). What was
// built before a failure stays in AGraph for FreeVideoFilterGraph.
int BuildVideoFilterGraph(TVideoFilterGraph& AGraph, const TVideoFilterSpec& ASpec, int& AWidth, int& AHeight,
                          std::string& AError);
// Feeds one decoded picture (its pts in microseconds) into the source; the caller keeps its reference.
// A null frame marks the end of the input, so that pictures the filters hold come out. A library result.
int AddVideoFilterFrame(TVideoFilterGraph& AGraph, AVFrame* AFrame);
// Takes the next filtered picture into AFrame (pts in microseconds, interlace flags and pixel aspect as
// the filters give them; release it with av_frame_unref): 1 with a picture, 0 when none is ready yet, -1
// at the end of the pictures or on error.
int GetVideoFilterFrame(TVideoFilterGraph& AGraph, AVFrame* AFrame);
void FreeVideoFilterGraph(TVideoFilterGraph& AGraph);
