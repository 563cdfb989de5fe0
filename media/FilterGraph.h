// The video filter graph of one encoded video output stream (and of the player's pictures): the decoded
// pictures enter a buffer source, pass an optional turn (the one a display matrix gives), an optional crop,
// an optional scale to the encoder's size and the user's filter chain, and leave through a sink that gives
// the encoder's pixel format. The engine turns its pictures with a graph of the turn alone.
#pragma once

#include "FFmpegHeaders.h"
#include "FFmpegOwners.h"

#include <cstdint>
#include <string>

// How a video stream's pictures are turned to show as players show them (a phone stores an upright clip on
// its side, with a display matrix that turns it): mirrored left to right first where Mirror is set, then
// turned clockwise by Degrees (0, 90, 180 or 270).
struct TPictureTurn {
    int Degrees = 0;
    bool Mirror = false;

    bool Turned() const { return Degrees != 0 || Mirror; }
    // A quarter turn: the shown picture's width is the stored one's height.
    bool SwapsSides() const { return Degrees == 90 || Degrees == 270; }
    int ShownWidth(int AWidth, int AHeight) const { return SwapsSides() ? AHeight : AWidth; }
    int ShownHeight(int AWidth, int AHeight) const { return SwapsSides() ? AWidth : AHeight; }
    // The shown picture's sample aspect ratio (0/1 and other unknown ratios stay as they are).
    AVRational ShownAspect(AVRational AAspect) const
    {
        return SwapsSides() && AAspect.num > 0 && AAspect.den > 0 ? AVRational{AAspect.den, AAspect.num} : AAspect;
    }
};

// The turn of a display matrix (nine values as the libraries keep them: a, b, u, c, d, v, x, y, w, the
// first two rows' a to d in 16.16 fixed point). A determinant below zero is a mirror. An angle between the
// quarter turns is taken to the nearest of them; a matrix that turns nothing, or that maps the picture to
// a line, gives no turn.
TPictureTurn DisplayMatrixTurn(const int32_t* AMatrix);
// The turn of a stream's display matrix; no turn for a stream without one.
TPictureTurn StreamTurn(const AVStream* AStream);
// The turn in words for the log: "turned 90 degrees clockwise", "mirrored left to right and turned 180
// degrees", ...
std::string TurnText(const TPictureTurn& ATurn);

// What the graph is built from: the decoded picture and its turn, the crop bands of the output stream, the
// encoder's size and pixel format, the scaler flags and the user's chain (ends named "in" and "out"). The
// crop bands and the output size are those of the turned picture.
struct TVideoFilterSpec {
    int InWidth = 0;
    int InHeight = 0;
    AVPixelFormat InPixFmt = AV_PIX_FMT_NONE;
    AVRational InSampleAspect{0, 1};
    TPictureTurn Turn;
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

// Builds source -> [turn] -> [crop] -> [scale] -> chain -> sink. 0 with AWidth and AHeight set to the size the sink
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
