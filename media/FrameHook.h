// Frame-hook modules and the picture helpers of the hook step: loading a module named by the "vhook"
// option, the chain of configured modules a conversion runs over each decoded picture, and the
// deinterlacer.
#pragma once

#include "FFmpegHeaders.h"
#include "FrameHookModule.h"

#include <string>

// One configured module in a conversion's chain. Adding the same module twice gives two entries, each
// with a context of its own.
struct TFrameHookEntry {
    TFrameHookEntry* next = nullptr;
    TFrameHookConfigureFn Configure = nullptr;
    TFrameHookProcessFn Process = nullptr;
    TFrameHookReleaseFn Release = nullptr;
    void* ctx = nullptr;
};

// Loads the module argv[0] (once per process and path; paths are compared exactly), configures a new
// entry with the arguments and appends it to the chain that starts at AFirst. Results: 0 added; -1 the
// module did not load; -2 no path, no "Process", or arguments for a module without "Configure"; -12 no
// memory; -22 "Configure" refused. Failures are written to the libraries' log at error level; the chain
// is then unchanged.
int AddFrameHook(TFrameHookEntry*& AFirst, int argc, char* argv[]);
// Calls Process of every entry in chain order.
void RunFrameHooks(TFrameHookEntry* AFirst, TAVPicture* APicture, int APixFmt, int AWidth, int AHeight,
                   int64_t APts);
// Calls Release (when the module has one) of every entry, frees the chain and clears AFirst. The modules
// stay loaded until the process ends.
void ReleaseFrameHooks(TFrameHookEntry*& AFirst);

// The picture's planes as the hook interface passes them, and back.
TAVPicture PictureOf(const AVFrame* AFrame);
void SetPictureOf(AVFrame* AFrame, const TAVPicture& APicture);

// The picture of the hook step. The decoded picture AFrame is deinterlaced (ADeinterlace) or copied into
// the hook buffer AHookFrame, which is reused while it has the picture's size and format and nothing else
// holds it; AFrame then refers to the hook buffer instead of the decoder's picture, keeping its own
// properties. Results: 0 AFrame holds the hook buffer's picture; 1 the picture could not be deinterlaced,
// AFrame keeps its own picture, made writable for the hooks; -1 no memory, AFrame unchanged.
int PrepareHookPicture(AVFrame* AHookFrame, AVFrame* AFrame, bool ADeinterlace);

// Deinterlaces a planar YUV 4:2:0, 4:2:2, 4:4:4 or 4:1:1 picture whose width and height are multiples of
// 4: the top field is kept, every line of the bottom field becomes a 5-tap vertical low-pass of its
// neighbourhood. ADst may be ASrc itself (in place). -1 for any other format or size, ADst untouched.
int DeinterlacePicture(TAVPicture& ADst, const TAVPicture& ASrc, int APixFmt, int AWidth, int AHeight);
