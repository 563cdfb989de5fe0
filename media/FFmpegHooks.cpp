// FFmpeg: the places where pictures meet the frame hooks, the preview and the video filter graph. Until those
// units exist, pictures pass unchanged, a filter graph cannot be built ("Error opening filters!") and no
// frame-hook module can be added.
#include "FFmpegTranscode.h"

bool TCustomFFmpeg::AddFrameHook(const std::vector<std::string>&)
{
    return false;
}

void TCustomFFmpeg::ReleaseFrameHooks() {}

int TCustomFFmpeg::BuildFilterGraph(TAVInputStream*, TAVOutputStream*)
{
    return -1;
}

// Feeds AFrame into the stream's graph (AFrame given) or takes the next filtered picture into its `filtered`
// frame (AFrame null: 1 when one was taken, 0 when none is ready, -1 on error).
int TCustomFFmpeg::GetFilteredVideoFrame(TAVOutputStream*, AVFrame*)
{
    return -1;
}

void TCustomFFmpeg::PreprocessVideoFrame(TAVInputStream*, AVFrame*) {}

void TCustomFFmpeg::RunPostHooks(AVFrame*, AVCodecContext*) {}

void TCustomFFmpeg::ReleasePreviewer() {}
