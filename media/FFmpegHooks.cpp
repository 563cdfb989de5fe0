// FFmpeg: where pictures meet the frame hooks and the video filter graph. The decoded picture passes the
// deinterlacer and the frame-hook modules; each encoded video output stream with a filter description
// has a graph of its own. The application's custom hook and the preview are not part of this unit yet:
// pictures pass them unchanged.
#include "FFmpegTranscode.h"

#include "FFmpegLoader.h"
#include "FrameHook.h"

bool TCustomFFmpeg::AddFrameHook(const std::vector<std::string>& AWords)
{
    std::vector<std::string> words = AWords;
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    return ::AddFrameHook(FFirstHook, int(words.size()), argv.data()) == 0;
}

void TCustomFFmpeg::ReleaseFrameHooks()
{
    ::ReleaseFrameHooks(FFirstHook);
    ff::av_frame_free(&FHookFrame);
}

int TCustomFFmpeg::BuildFilterGraph(TAVInputStream* AIst, TAVOutputStream* AOst)
{
    const AVCodecParameters* par = AIst->st->codecpar;
    TVideoFilterSpec spec;
    spec.InWidth = par->width;
    spec.InHeight = par->height;
    spec.InPixFmt = AVPixelFormat(par->format);
    spec.InSampleAspect = par->sample_aspect_ratio.num ? par->sample_aspect_ratio : AVRational{0, 1};
    spec.Crop = AOst->video_crop != 0;
    spec.TopBand = AOst->topBand;
    spec.BottomBand = AOst->bottomBand;
    spec.LeftBand = AOst->leftBand;
    spec.RightBand = AOst->rightBand;
    spec.OutWidth = AOst->enc->width;
    spec.OutHeight = AOst->enc->height;
    spec.OutPixFmt = AOst->enc->pix_fmt;
    spec.SwsFlags = Fsws_flags;
    spec.Chain = Fvfilters;
    int w = 0, h = 0;
    std::string error;
    if (BuildVideoFilterGraph(AOst->filter_graph, spec, w, h, error) < 0) {
        FLastErrMsg = error;
        return -1;
    }
    AOst->enc->width = w;
    AOst->enc->height = h;
    AOst->filtered = ff::av_frame_alloc();
    return AOst->filtered ? 0 : -1;
}

int TCustomFFmpeg::GetFilteredVideoFrame(TAVOutputStream* AOst, AVFrame* AFrame)
{
    if (AFrame)
        return AddVideoFilterFrame(AOst->filter_graph, AFrame) < 0 ? -1 : 0;
    return GetVideoFilterFrame(AOst->filter_graph, AOst->filtered);
}

void TCustomFFmpeg::PreprocessVideoFrame(TAVInputStream* AIst, AVFrame* AFrame)
{
    if (!Fdo_deinterlace && !FFirstHook)
        return;
    if (!FHookFrame && !(FHookFrame = ff::av_frame_alloc()))
        return;
    if (PrepareHookPicture(FHookFrame, AFrame, Fdo_deinterlace) == 1 && Fdo_deinterlace)
        Log(llWarning, "Deinterlacing failed.");
    if (FFirstHook) {
        TAVPicture picture = PictureOf(AFrame);
        RunFrameHooks(FFirstHook, &picture, AFrame->format, AFrame->width, AFrame->height, AIst->pts);
        SetPictureOf(AFrame, picture);
    }
}

void TCustomFFmpeg::RunPostHooks(AVFrame*, AVCodecContext*) {}

void TCustomFFmpeg::ReleasePreviewer() {}
