/*
 * Builds a chain of libavfilter filters that turns, crops, scales and converts decoded pictures,
 * and works out from a display matrix which turn a stream needs. BuildVideoFilterGraph frees the
 * old graph, then links the new one from source to sink and configures it. After that, pictures go
 * in through AddVideoFilterFrame and are drawn out through GetVideoFilterFrame until it gives 0,
 * which asks for more input, or -1. The Source and Sink pointers belong to the graph and are null
 * while none is built, which is how both calls refuse to run without one.
 */
#include "FilterGraph.h"

#include "FFmpegEntries.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The library's text for a failing call, empty when it has none.
std::string FailureText(int ACode)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    // av_strerror also fails for codes it doesn't know, so these give an empty text too, not the
    // library's generic wording.
    if (ACode >= 0 || ff::av_strerror(ACode, text, sizeof text) < 0)
        return {};
    return text;
}

// The arguments go straight to snprintf, so each one's type has to match its place in the format;
// a result over 255 characters would be cut.
template <class... TArgs>
std::string Args(const char* AFormat, TArgs... AArgs)
{
    char text[256];
    std::snprintf(text, sizeof text, AFormat, AArgs...);
    return text;
}

// Creates a filter in the graph and links ALast's first output to it; ALast becomes the new filter.
int AppendFilter(AVFilterGraph* AGraph, AVFilterContext*& ALast, const char* AName, const std::string& AArgs)
{
    const AVFilter* filter = ff::avfilter_get_by_name(AName);
    if (!filter)
        return AVERROR_FILTER_NOT_FOUND;
    AVFilterContext* context = nullptr;
    int r = ff::avfilter_graph_create_filter(&context, filter, nullptr, AArgs.c_str(), nullptr, AGraph);
    if (r < 0)
        return r;
    // The graph already owns the new filter here, so a failed link needs no clean-up. ALast moves
    // only on success.
    r = ff::avfilter_link(ALast, 0, context, 0);
    if (r < 0)
        return r;
    ALast = context;
    return 0;
}

// An open end of the chain: its name, the filter and the pad it stands for.
AVFilterInOut* ChainEnd(const char* AName, AVFilterContext* AFilter)
{
    AVFilterInOut* end = ff::avfilter_inout_alloc();
    if (!end)
        return nullptr;
    // The name has to come from the library's allocator because avfilter_inout_free frees it. That
    // call also nulls the pointer, so a failed copy returns null below.
    end->name = ff::av_strdup(AName);
    end->filter_ctx = AFilter;
    end->pad_idx = 0;
    end->next = nullptr;
    if (!end->name)
        ff::avfilter_inout_free(&end);
    return end;
}

// The filters that give a picture its turn, in order: a name and its arguments.
std::vector<std::pair<const char*, const char*>> TurnFilters(const TPictureTurn& ATurn)
{
    // The mirror comes before the turn. The library's clock_flip is a clockwise turn followed by a
    // vertical flip, which gives the same picture; likewise, a mirror followed by a half turn
    // comes down to one vflip.
    switch (ATurn.Degrees) {
    case 90: return {{"transpose", ATurn.Mirror ? "dir=clock_flip" : "dir=clock"}};
    case 180:
        if (ATurn.Mirror)
            return {{"vflip", ""}};
        return {{"hflip", ""}, {"vflip", ""}};
    case 270: return {{"transpose", ATurn.Mirror ? "dir=cclock_flip" : "dir=cclock"}};
    default: break;
    }
    if (ATurn.Mirror)
        return {{"hflip", ""}};
    return {};
}

int BuildGraph(TVideoFilterGraph& AGraph, const TVideoFilterSpec& ASpec)
{
    AGraph.Graph.reset(ff::avfilter_graph_alloc());
    if (!AGraph.Graph)
        return AVERROR(ENOMEM);
    AVFilterGraph* graph = AGraph.Graph.get();
    // The library wants the thread count set before the first filter is added.
    graph->nb_threads = ASpec.Threads;

    const AVFilter* buffer = ff::avfilter_get_by_name("buffer");
    const AVFilter* buffersink = ff::avfilter_get_by_name("buffersink");
    if (!buffer || !buffersink)
        return AVERROR_FILTER_NOT_FOUND;
    const AVRational sar = ASpec.InSampleAspect.num > 0 && ASpec.InSampleAspect.den > 0 ? ASpec.InSampleAspect
                                                                                       : AVRational{0, 1};
    int r = ff::avfilter_graph_create_filter(&AGraph.Source, buffer, "src",
        Args("video_size=%dx%d:pix_fmt=%d:time_base=1/1000000:pixel_aspect=%d/%d", ASpec.InWidth, ASpec.InHeight,
            int(ASpec.InPixFmt), sar.num, sar.den).c_str(),
        nullptr, graph);
    if (r < 0)
        return r;
    r = ff::avfilter_graph_create_filter(&AGraph.Sink, buffersink, "out", nullptr, nullptr, graph);
    if (r < 0)
        return r;
    // The sink accepts the encoder's pixel format only (the list ends with AV_PIX_FMT_NONE).
    const AVPixelFormat formats[] = {ASpec.OutPixFmt, AV_PIX_FMT_NONE};
    // The size is in bytes and leaves out the end mark: one format, so the size of one element.
    // The option belongs to the sink's private part, hence the search in children.
    r = ff::av_opt_set_bin(AGraph.Sink, "pix_fmts", reinterpret_cast<const uint8_t*>(formats),
        int(ff::av_int_list_length_for_size(sizeof formats[0], formats, uint64_t(AV_PIX_FMT_NONE)) *
            sizeof formats[0]),
        AV_OPT_SEARCH_CHILDREN);
    if (r < 0)
        return r;

    AVFilterContext* last = AGraph.Source;
    for (const auto& [name, args] : TurnFilters(ASpec.Turn)) {
        r = AppendFilter(graph, last, name, args);
        if (r < 0)
            return r;
    }
    // The bands and the size are those of the turned picture.
    const int shownWidth = ASpec.Turn.ShownWidth(ASpec.InWidth, ASpec.InHeight);
    const int shownHeight = ASpec.Turn.ShownHeight(ASpec.InWidth, ASpec.InHeight);
    // For example, 1920x1080 turned by 90 shows as 1080x1920; bands of 100 at top and bottom leave
    // 1080x1720, cropped at x=0, y=100.
    const int croppedWidth = shownWidth - (ASpec.LeftBand + ASpec.RightBand);
    const int croppedHeight = shownHeight - (ASpec.TopBand + ASpec.BottomBand);
    if (ASpec.Crop) {
        r = AppendFilter(graph, last, "crop",
            Args("w=%d:h=%d:x=%d:y=%d", croppedWidth, croppedHeight, ASpec.LeftBand, ASpec.TopBand));
        if (r < 0)
            return r;
    }
    // The bands were subtracted whatever Crop says, so without Crop they must be zero for this
    // comparison to hold.
    if (croppedWidth != ASpec.OutWidth || croppedHeight != ASpec.OutHeight) {
        r = AppendFilter(graph, last, "scale",
            Args("w=%d:h=%d:flags=%lld", ASpec.OutWidth, ASpec.OutHeight, (long long)ASpec.SwsFlags));
        if (r < 0)
            return r;
    }
    // These flags are for scalers the library inserts itself, as when only the pixel format has to
    // change. The graph frees the string.
    graph->scale_sws_opts = ff::av_strdup(Args("flags=0x%llX", (unsigned long long)ASpec.SwsFlags).c_str());
    if (!graph->scale_sws_opts)
        return AVERROR(ENOMEM);

    if (!ASpec.Chain.empty()) {
        // The chain's input "in" is fed by the last filter, its output "out" feeds the sink.
        AVFilterInOut* outputs = ChainEnd("in", last);
        AVFilterInOut* inputs = ChainEnd("out", AGraph.Sink);
        r = outputs && inputs ? ff::avfilter_graph_parse_ptr(graph, ASpec.Chain.c_str(), &inputs, &outputs, nullptr)
                              : AVERROR(ENOMEM);
        // Parsing leaves in both lists whatever ends stayed open, so they are freed after success
        // and failure alike; a null list is harmless.
        ff::avfilter_inout_free(&inputs);
        ff::avfilter_inout_free(&outputs);
    } else {
        r = ff::avfilter_link(last, 0, AGraph.Sink, 0);
    }
    if (r < 0)
        return r;
    return ff::avfilter_graph_config(graph, nullptr);
}

}  // namespace

TPictureTurn DisplayMatrixTurn(const int32_t* AMatrix)
{
    if (!AMatrix)
        return {};
    // A maps the stored picture's points to the shown one's: x' = a x + c y, y' = b x + d y.
    const int64_t determinant = int64_t(AMatrix[0]) * AMatrix[4] - int64_t(AMatrix[1]) * AMatrix[3];
    // The products need 64 bits: 1.0 is 65536 in 16.16, and its square is already 2^32.
    if (determinant == 0)
        return {};
    TPictureTurn turn;
    turn.Mirror = determinant < 0;
    // The turn that is left once the mirror is undone (the first column negated), whose counterclockwise
    // angle the library reads.
    int32_t matrix[9];
    std::memcpy(matrix, AMatrix, sizeof matrix);
    // Example: a = -65536, d = 65536, b = c = 0 has a negative determinant; negating a leaves the
    // identity, so the result is Mirror with 0 degrees. INT32_MIN has no positive counterpart, so
    // it is clamped.
    if (turn.Mirror)
        for (int i : {0, 1})
            matrix[i] = matrix[i] == INT32_MIN ? INT32_MAX : -matrix[i];
    const double counterclockwise = ff::av_display_rotation_get(matrix);
    if (!std::isfinite(counterclockwise))
        return {};
    // Example: a = d = 0, b = 65536, c = -65536 reads as -90 counterclockwise, so quarters is 1
    // and Degrees 90. A reading of 90 gives -1, which the double remainder brings to 3, thus 270.
    const long quarters = std::lround(-counterclockwise / 90.0);
    turn.Degrees = int(((quarters % 4) + 4) % 4) * 90;
    return turn;
}

TPictureTurn StreamTurn(const AVStream* AStream)
{
    if (!AStream || !AStream->codecpar || AStream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
        return {};
    size_t size = 0;
    const uint8_t* data = ff::av_stream_get_side_data(AStream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    int32_t matrix[9];
    if (!data || size < sizeof matrix)
        return {};
    // Copied out because side data is a byte buffer, not an array of int32_t.
    std::memcpy(matrix, data, sizeof matrix);
    return DisplayMatrixTurn(matrix);
}

std::string TurnText(const TPictureTurn& ATurn)
{
    std::string turned;
    switch (ATurn.Degrees) {
    case 90: turned = "turned 90 degrees clockwise"; break;
    case 180: turned = "turned 180 degrees"; break;
    case 270: turned = "turned 90 degrees counterclockwise"; break;
    default: break;
    }
    if (!ATurn.Mirror)
        return turned.empty() ? "not turned" : turned;
    return turned.empty() ? "mirrored left to right" : "mirrored left to right and " + turned;
}

int BuildVideoFilterGraph(TVideoFilterGraph& AGraph, const TVideoFilterSpec& ASpec, int& AWidth, int& AHeight,
                          std::string& AError)
{
    FreeVideoFilterGraph(AGraph);
    AError.clear();
    const int r = BuildGraph(AGraph, ASpec);
    if (r < 0) {
        AError = FailureText(r);
        return -1;
    }
    // Asked of the sink because the user's chain may change the size. On failure the caller's
    // width and height stay untouched.
    AWidth = ff::av_buffersink_get_w(AGraph.Sink);
    AHeight = ff::av_buffersink_get_h(AGraph.Sink);
    return 0;
}

int AddVideoFilterFrame(TVideoFilterGraph& AGraph, AVFrame* AFrame)
{
    if (!AGraph.Source)
        return AVERROR(EINVAL);
    return ff::av_buffersrc_add_frame_flags(AGraph.Source, AFrame, AFrame ? AV_BUFFERSRC_FLAG_KEEP_REF : 0);
}

int GetVideoFilterFrame(TVideoFilterGraph& AGraph, AVFrame* AFrame)
{
    if (!AGraph.Sink)
        return -1;
    const int r = ff::av_buffersink_get_frame_flags(AGraph.Sink, AFrame, 0);
    if (r >= 0)
        return 1;
    // EAGAIN means the filters need another picture first; the end of the stream and real errors
    // both become -1.
    return r == AVERROR(EAGAIN) ? 0 : -1;
}

void FreeVideoFilterGraph(TVideoFilterGraph& AGraph) { AGraph = {}; }
