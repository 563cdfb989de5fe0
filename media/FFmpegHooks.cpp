// FFmpeg: where pictures meet the frame hooks, the preview and the video filter graph. The hook step runs on
// every decoded picture before filtering and scaling (deinterlacing, then the application's custom hook or
// the frame-hook modules); the preview step on every picture given to an encoder while a preview is asked
// for; each encoded video output stream with a filter description has a graph of its own.
#include "FFmpegTranscode.h"

#include "FFmpegLoader.h"
#include "FrameHook.h"
#include "Previewer.h"

#include <cstring>
#include <exception>

TCriticalSection& PostHookLock()
{
    static TCriticalSection lock;
    return lock;
}

// ---------------------------------------------------------------------------------------------------------
// Frame-hook modules

bool TCustomFFmpeg::AddFrameHook(const std::vector<std::string>& AWords)
{
    std::vector<std::string> words = AWords;
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    return ::AddFrameHook(FFirstHook, int(words.size()), argv.data()) == 0;
}

// The chain, the hook step's buffers and its picture count go with the run.
void TCustomFFmpeg::ReleaseFrameHooks()
{
    ::ReleaseFrameHooks(FFirstHook);
    FHookFrame.reset();
    ResetRGBConvertContext(FHookContext);
    FHookFrameNumber = 0;
}

// ---------------------------------------------------------------------------------------------------------
// The video filter graph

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
    spec.SwsFlags = FOptions.Fsws_flags;
    spec.Chain = FOptions.Fvfilters;
    spec.Threads = FOptions.Fthread_count; // as many as each codec of the conversion
    int w = 0, h = 0;
    std::string error;
    if (BuildVideoFilterGraph(AOst->filter_graph, spec, w, h, error) < 0) {
        FLastErrMsg = error;
        return -1;
    }
    AOst->enc->width = w;
    AOst->enc->height = h;
    AOst->filtered.reset(ff::av_frame_alloc());
    return AOst->filtered ? 0 : -1;
}

int TCustomFFmpeg::GetFilteredVideoFrame(TAVOutputStream* AOst, AVFrame* AFrame)
{
    if (AFrame)
        return AddVideoFilterFrame(AOst->filter_graph, AFrame) < 0 ? -1 : 0;
    return GetVideoFilterFrame(AOst->filter_graph, AOst->filtered.get());
}

// ---------------------------------------------------------------------------------------------------------
// The hook step

void TCustomFFmpeg::PreprocessVideoFrame(TAVInputStream* AIst, AVFrame* AFrame)
{
    ++FHookFrameNumber;
    const bool custom = OnCustomHook.Assigned();
    const bool modules = FOptions.Fusing_vhook && FFirstHook;
    if (!FOptions.Fdo_deinterlace && !custom && !modules)
        return;
    if (!FHookFrame)
        FHookFrame.reset(ff::av_frame_alloc());
    const int r = FHookFrame ? PrepareHookPicture(FHookFrame.get(), AFrame, FOptions.Fdo_deinterlace) : -1;
    if (r < 0) {
        Log(llError, "hook buf malloc error.");
        return;
    }
    if (r == 1)
        Log(llError, "Deinterlacing failed.");
    if (custom) {
        CallCustomHook(AFrame, AIst->pts);
    } else if (modules) {
        TAVPicture picture = PictureOf(AFrame);
        RunFrameHooks(FFirstHook, &picture, AFrame->format, AFrame->width, AFrame->height, AIst->pts);
    }
}

// The handler edits the picture as a 24-bit bitmap; what it changes goes back into the picture.
void TCustomFFmpeg::CallCustomHook(AVFrame* AFrame, int64_t APts)
{
    const TAVPicture picture = PictureOf(AFrame);
    const int w = AFrame->width, h = AFrame->height;
    if (!FrameToBitmap(FHookContext, picture, AFrame->format, w, h)) {
        Log(llError, "Cannot initialize the toRGB conversion context");
        StopHook();
        return;
    }
    bool update = true, stop = false;
    try {
        OnCustomHook(this, FHookContext.Bitmap, int(FHookFrameNumber), APts, update, stop);
    } catch (const std::exception& e) {
        Log(llError, std::string("Error occurs OnCustomHook: ") + e.what());
        update = false;
    } catch (...) {
        Log(llError, "Error occurs OnCustomHook: ");
        update = false;
    }
    if (update) {
        // The bitmap's rows back into the picture it was filled from: the decoded picture itself when it
        // had the bitmap's layout, else the converter's picture, converted back.
        const TAVPicture& rgb = FHookContext.RGBPictureRef;
        for (int y = 0; y < h; ++y)
            std::memcpy(rgb.data[0] + ptrdiff_t(y) * rgb.linesize[0], FHookContext.Bitmap->ScanLine(y),
                size_t(rgb.linesize[0]));
        if (rgb.data[0] != picture.data[0]) {
            FHookContext.fromRGB_convert_ctx = ff::sws_getCachedContext(FHookContext.fromRGB_convert_ctx, w, h,
                FHookContext.RGBPixFmt, w, h, AVPixelFormat(AFrame->format), SWS_BICUBIC, nullptr, nullptr,
                nullptr);
            if (!FHookContext.fromRGB_convert_ctx) {
                Log(llError, "Cannot initialize the fromRGB conversion context");
                StopHook();
                return;
            }
            ff::sws_scale(FHookContext.fromRGB_convert_ctx, rgb.data, rgb.linesize, 0, h, AFrame->data,
                AFrame->linesize);
        }
    }
    if (stop)
        StopHook();
}

// No hook runs on the rest of this run's pictures.
void TCustomFFmpeg::StopHook()
{
    OnCustomHook = nullptr;
    FOptions.Fusing_vhook = false;
}

// ---------------------------------------------------------------------------------------------------------
// The preview step. The post-hook set is an atomic value the main thread changes without waiting; only this
// step creates, uses and frees the conversion's previewer, so a preview switched off is let go here.

void TCustomFFmpeg::RunPostHooks(AVFrame* AFrame, AVCodecContext* AEnc)
{
    TLockGuard guard(PostHookLock());
    TPostHookContext& post = FPostContext;
    const TPostHooks hooks = PostHooks();
    TPostHooks off = 0;
    // The first picture of a run at once, then whenever more than the interval has passed.
    auto due = [&] {
        post.preview_cur_time = ff::av_gettime();
        return post.preview_cur_time - post.preview_last_time > PreviewInterval;
    };
    auto convert = [&] {
        post.preview_last_time = post.preview_cur_time;
        if (FrameToBitmap(post.Context, PictureOf(AFrame), AFrame->format, AFrame->width, AFrame->height))
            return true;
        Log(llError, "Cannot initialize the toRGB conversion context");
        return false;
    };
    const int64_t pts =
        AFrame->pts == AV_NOPTS_VALUE ? 0 : ff::av_rescale_q(AFrame->pts, AEnc->time_base, MicrosecondTimeBase);

    if ((hooks & PostHookBit(phBitmap)) && OnPreviewBitmap.Assigned()) {
        if (due()) {
            if (convert())
                OnPreviewBitmap(this, post.Context.Bitmap, int(FHookFrameNumber), pts);
            else
                off |= PostHookBit(phBitmap);
        }
    } else if ((hooks & PostHookBit(phPreview)) && !post.PreviewClosed) {
        if (due()) {
            if (!convert()) {
                off |= PostHookBit(phPreview);
            } else {
                if (!post.Previewer)
                    post.Previewer = std::make_unique<TPreviewer>();
                if (!post.Previewer->PaintFrame(post.Context.Bitmap, FHookFrameNumber, pts)) {
                    post.PreviewClosed = true;
                    off |= PostHookBit(phPreview);
                }
            }
        }
    }
    if (off)
        FPostHooks.fetch_and(~off);
    if (post.Previewer && (post.PreviewClosed || !(PostHooks() & PostHookBit(phPreview)))) {
        post.Previewer.reset();
    }
}

// The end of the run: the preview window goes (its destruction is posted to the main thread). The run's
// own preview step is over, so this takes no lock: the main thread may clean up a conversion while another
// conversion's preview step holds PostHookLock and waits for the main thread.
void TCustomFFmpeg::ReleasePreviewer()
{
    ResetPostHookContext(FPostContext);
}

TPostHookContext::TPostHookContext() = default;
TPostHookContext::~TPostHookContext() = default;

void ResetPostHookContext(TPostHookContext& AContext)
{
    ResetRGBConvertContext(AContext.Context);
    AContext.Previewer.reset();
    AContext.preview_last_time = 0;
    AContext.preview_cur_time = 0;
    AContext.PreviewClosed = false;
}
