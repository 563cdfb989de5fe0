// FFmpeg: where pictures meet the frame hooks, the preview and the video filter graph. The hook step runs on
// every decoded picture before filtering and scaling (deinterlacing, the turn a stream's display matrix
// gives its pictures, then the application's custom hook or the frame-hook modules); the preview step on
// every picture given to an encoder while a preview is asked for; each encoded video output stream with a
// filter description has a graph of its own.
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
    // The pictures come turned by their display matrix (PreprocessVideoFrame).
    spec.InWidth = AIst->ShownWidth();
    spec.InHeight = AIst->ShownHeight();
    spec.InPixFmt = AVPixelFormat(par->format);
    spec.InSampleAspect =
        AIst->turn.ShownAspect(par->sample_aspect_ratio.num ? par->sample_aspect_ratio : AVRational{0, 1});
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
    const bool turned = AIst->turn.Turned();
    // Deinterlacing works on the lines as they were stored, before the turn. The hooks edit the picture as
    // it shows, in a buffer of their own: the hook buffer, or the turned picture.
    bool hooks = custom || modules;
    if (FOptions.Fdo_deinterlace || (hooks && !turned)) {
        if (!FHookFrame)
            FHookFrame.reset(ff::av_frame_alloc());
        const int r = FHookFrame ? PrepareHookPicture(FHookFrame.get(), AFrame, FOptions.Fdo_deinterlace) : -1;
        if (r < 0) {
            Log(llError, "hook buf malloc error.");
            hooks = false;
        }
        if (r == 1)
            Log(llError, "Deinterlacing failed.");
    }
    if (turned) {
        TurnPicture(AIst, AFrame);
        if (hooks && ff::av_frame_make_writable(AFrame) < 0) {
            Log(llError, "hook buf malloc error.");
            return;
        }
    }
    if (!hooks)
        return;
    if (custom) {
        CallCustomHook(AFrame, AIst->pts);
    } else {
        TAVPicture picture = PictureOf(AFrame);
        RunFrameHooks(FFirstHook, &picture, AFrame->format, AFrame->width, AFrame->height, AIst->pts);
    }
}

// The picture as its display matrix shows it, in its place: turned by the stream's turn graph, which is
// built for the pictures' size, pixel format and sample aspect (again when they change) and gives them in
// the same pixel format. The turned picture is a buffer of its own, its lines top down.
void TCustomFFmpeg::TurnPicture(TAVInputStream* AIst, AVFrame* AFrame)
{
    const auto fail = [&](const std::string& AWhy) {
        Raise(Format("Could not turn the pictures of input stream #%d.%d (Video) by its display matrix: %s",
                     AIst->file_index, AIst->index, AWhy.empty() ? std::string("the filters failed") : AWhy));
    };
    if (!AIst->turn_graph.Graph || AFrame->width != AIst->turn_width || AFrame->height != AIst->turn_height ||
        AFrame->format != AIst->turn_format || av_cmp_q(AFrame->sample_aspect_ratio, AIst->turn_aspect) != 0) {
        TVideoFilterSpec spec;
        spec.InWidth = AFrame->width;
        spec.InHeight = AFrame->height;
        spec.InPixFmt = AVPixelFormat(AFrame->format);
        spec.InSampleAspect = AFrame->sample_aspect_ratio;
        spec.Turn = AIst->turn;
        spec.OutWidth = AIst->turn.ShownWidth(AFrame->width, AFrame->height);
        spec.OutHeight = AIst->turn.ShownHeight(AFrame->width, AFrame->height);
        spec.OutPixFmt = AVPixelFormat(AFrame->format);
        spec.SwsFlags = FOptions.Fsws_flags;
        spec.Threads = FOptions.Fthread_count;
        int w = 0, h = 0;
        std::string error;
        if (BuildVideoFilterGraph(AIst->turn_graph, spec, w, h, error) < 0)
            fail(error);
        AIst->turn_width = AFrame->width;
        AIst->turn_height = AFrame->height;
        AIst->turn_format = AFrame->format;
        AIst->turn_aspect = AFrame->sample_aspect_ratio;
    }
    TFramePtr turned(ff::av_frame_alloc());
    if (!turned)
        fail(ErrorText(AVERROR(ENOMEM)));
    if (const int r = AddVideoFilterFrame(AIst->turn_graph, AFrame); r < 0)
        fail(ErrorText(r));
    if (GetVideoFilterFrame(AIst->turn_graph, turned.get()) != 1)
        fail({});
    // A flip upside down alone gives a view of the decoder's picture read from its last line up.
    bool bottomUp = false;
    for (int p = 0; p < AV_NUM_DATA_POINTERS; ++p)
        bottomUp = bottomUp || turned->linesize[p] < 0;
    if (bottomUp) {
        TFramePtr copy(ff::av_frame_alloc());
        if (!copy)
            fail(ErrorText(AVERROR(ENOMEM)));
        copy->format = turned->format;
        copy->width = turned->width;
        copy->height = turned->height;
        if (const int r = ff::av_frame_get_buffer(copy.get(), 0); r < 0)
            fail(ErrorText(r));
        ff::av_image_copy(copy->data, copy->linesize, const_cast<const uint8_t**>(turned->data), turned->linesize,
                          AVPixelFormat(turned->format), turned->width, turned->height);
        if (const int r = ff::av_frame_copy_props(copy.get(), turned.get()); r < 0)
            fail(ErrorText(r));
        turned = std::move(copy);
    }
    ff::av_frame_unref(AFrame);
    ff::av_frame_move_ref(AFrame, turned.get());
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
                if (!post.Previewer->PaintFrame(post.Context.Bitmap, FHookFrameNumber, pts,
                                                AFrame->sample_aspect_ratio)) {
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
