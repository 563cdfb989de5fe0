// The video filter graph: which filters a stream's graph holds, the turn a display matrix gives, the size and
// format the encoder gets, the area a crop plus scale takes, the pictures' times and flags, and the texts of a
// graph that cannot be built.
#include "FFmpegLoader.h"
#include "FFmpegLogger.h"
#include "FilterGraph.h"
#include "Threads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Every test shares one graph and two frames, FFrame for pictures going in and FOut for those
// coming out. The usual path is Spec, Build, MakePicture, AddVideoFilterFrame, then
// GetVideoFilterFrame. Tests that build several graphs free each one before the next Build.
class FilterGraph : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed load returns from SetUp here, before the frames are allocated, and gtest then
        // skips the test body.
        ASSERT_TRUE(FFLoader.Load(ConverterLibraries)) << FFLoader.LastErrMsg();
        FFrame = ff::av_frame_alloc();
        FOut = ff::av_frame_alloc();
        // Library lines (the name of an unknown filter, ...) are collected, not printed.
        GetFFLogger()->OnLog = TLogEvent::FromCallable(
            [this](TObject*, uint32_t, TLogLevel, const std::string& AText) { FLogLines.push_back(AText); });
    }
    void TearDown() override
    {
        // Tests that loop over cases have already freed their graph, so this call also meets an
        // FGraph whose Graph is null.
        FreeVideoFilterGraph(FGraph);
        ff::av_frame_free(&FFrame);
        ff::av_frame_free(&FOut);
        // Pending calls run while the log handler is still set and the fixture it captured is
        // still alive. The handler holds this, so it has to be cleared before the fixture is
        // destroyed.
        Dispatcher().ProcessPending();
        GetFFLogger()->OnLog = nullptr;
    }

    // The input is fixed at 320x240 in YUV420P. With the default arguments the output equals it,
    // so the graph needs no filter at all, and whatever a test then changes accounts for the
    // filters it finds.
    static TVideoFilterSpec Spec(int AOutWidth = 320, int AOutHeight = 240, const std::string& AChain = {})
    {
        TVideoFilterSpec spec;
        spec.InWidth = 320;
        spec.InHeight = 240;
        spec.InPixFmt = AV_PIX_FMT_YUV420P;
        spec.OutWidth = AOutWidth;
        spec.OutHeight = AOutHeight;
        spec.OutPixFmt = AV_PIX_FMT_YUV420P;
        spec.Chain = AChain;
        return spec;
    }

    // Returns 0 with the graph in FGraph and its output size in FWidth and FHeight, or -1 with the
    // reason in FError.
    int Build(const TVideoFilterSpec& ASpec)
    {
        return BuildVideoFilterGraph(FGraph, ASpec, FWidth, FHeight, FError);
    }

    // The filters the graph holds besides source and sink, in the graph's order.
    std::string Filters() const
    {
        // Needs a successful Build, as the graph is read without a null check. Names are those of
        // the filter types, not of the instances, and a conversion filter the library inserted by
        // itself would be listed too. An exact match therefore also rules out hidden conversions.
        std::string names;
        for (unsigned i = 0; i < FGraph.Graph->nb_filters; ++i) {
            const std::string name = FGraph.Graph->filters[i]->filter->name;
            if (name != "buffer" && name != "buffersink")
                names += (names.empty() ? "" : ",") + name;
        }
        return names;
    }

    // A 4:2:0 picture whose luma at x, y is ALuma(x, y), chroma neutral.
    void MakePicture(int AWidth, int AHeight, const std::function<int(int, int)>& ALuma, int64_t APts = 0)
    {
        // Dropping the previous picture also resets the frame's other fields. Format and size must
        // be set again before the buffer is requested, and a test that wants interlacing flags or
        // an aspect must set them after this call.
        ff::av_frame_unref(FFrame);
        FFrame->format = AV_PIX_FMT_YUV420P;
        FFrame->width = AWidth;
        FFrame->height = AHeight;
        // The library chooses the row alignment, so a row may be longer than the width; pixels
        // have to be addressed through linesize.
        ASSERT_GE(ff::av_frame_get_buffer(FFrame, 0), 0);
        for (int y = 0; y < AHeight; ++y)
            for (int x = 0; x < AWidth; ++x)
                FFrame->data[0][y * FFrame->linesize[0] + x] = uint8_t(ALuma(x, y));
        // Both chroma planes have half the width and height, 160x120 for a 320x240 picture. Width
        // and height must be even, or the last chroma column or row would stay unset.
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < AHeight / 2; ++y)
                for (int x = 0; x < AWidth / 2; ++x)
                    FFrame->data[p][y * FFrame->linesize[p] + x] = 128;
        FFrame->pts = APts;
    }

    int Luma(const AVFrame* AFrame, int AX, int AY) const { return AFrame->data[0][AY * AFrame->linesize[0] + AX]; }

    TVideoFilterGraph FGraph;
    AVFrame* FFrame = nullptr;
    AVFrame* FOut = nullptr;
    // Size of the pictures leaving the graph, which a chain can make different from the size the
    // spec asks for.
    int FWidth = 0, FHeight = 0;
    std::string FError;
    // Grows through the whole test, so a test that looks for a line of one case clears it first.
    std::vector<std::string> FLogLines;
};

TEST_F(FilterGraph, BuildsOnlyTheFiltersTheStreamNeeds)
{
    // A scale appears only where the size after the crop differs from the one asked for: 240 - 20
    // - 20 = 200 lines match an output of 320x200, while 160x120 needs a scale as well. The chain
    // runs last and has the final word on the size, so 160x120 followed by a crop to 80x60 reports
    // 80x60.
    const struct {
        const char* Name;
        bool Crop;
        int Top, Bottom, Left, Right, OutWidth, OutHeight;
        const char* Chain;
        const char* Filters;
        int Width, Height;
    } cases[] = {
        {"same size, no chain", false, 0, 0, 0, 0, 320, 240, "", "", 320, 240},
        {"same size, a chain", false, 0, 0, 0, 0, 320, 240, "hflip", "hflip", 320, 240},
        {"crop to the encoder's size", true, 20, 20, 0, 0, 320, 200, "", "crop", 320, 200},
        {"crop, then scale", true, 20, 20, 0, 0, 160, 120, "", "crop,scale", 160, 120},
        {"scale only", false, 0, 0, 0, 0, 160, 120, "", "scale", 160, 120},
        {"the chain sets the size", false, 0, 0, 0, 0, 320, 240, "scale=160:120", "scale", 160, 120},
        {"scale, then the chain", false, 0, 0, 0, 0, 160, 120, "crop=w=80:h=60", "scale,crop", 80, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TVideoFilterSpec spec = Spec(c.OutWidth, c.OutHeight, c.Chain);
        spec.Crop = c.Crop;
        spec.TopBand = c.Top, spec.BottomBand = c.Bottom, spec.LeftBand = c.Left, spec.RightBand = c.Right;
        ASSERT_EQ(Build(spec), 0) << FError;
        EXPECT_EQ(Filters(), c.Filters);
        EXPECT_EQ(FWidth, c.Width);
        EXPECT_EQ(FHeight, c.Height);
        EXPECT_EQ(ff::av_buffersink_get_format(FGraph.Sink), AV_PIX_FMT_YUV420P);
        // The options belong to the graph itself, so they are expected even in the rows without a
        // scale filter.
        EXPECT_STREQ(FGraph.Graph->scale_sws_opts, "flags=0x4");
        FreeVideoFilterGraph(FGraph);
    }
}

TEST_F(FilterGraph, ADisplayMatrixGivesItsTurnAndMirror)
{
    // The matrices' a, b, c, d in whole units: x' = a x + c y, y' = b x + d y.
    const struct {
        // With y growing downwards, 0, 1, -1, 0 sends the point (1, 0) to (0, 1), from right to
        // down, which is clockwise. A negative a*d - b*c means a mirror, and zero, as in the last
        // two rows, gives no turn. Angles go to the nearest quarter, so 30 degrees counts as none
        // and 60 as 90.
        const char* Name;
        double A, B, C, D;
        int Degrees;
        // The mirror applies before the turn. For the diagonal row, (x, y) becomes (-x, y), and
        // 270 degrees clockwise then gives (y, x), as the matrix does; the other order would give
        // (-y, -x).
        bool Mirror;
        const char* Text;
    } cases[] = {
        {"none", 1, 0, 0, 1, 0, false, "not turned"},
        {"a quarter clockwise", 0, 1, -1, 0, 90, false, "turned 90 degrees clockwise"},
        {"the tool's rotate=90", 0, -1, 1, 0, 270, false, "turned 90 degrees counterclockwise"},
        {"half", -1, 0, 0, -1, 180, false, "turned 180 degrees"},
        {"left to right", -1, 0, 0, 1, 0, true, "mirrored left to right"},
        {"upside down", 1, 0, 0, -1, 180, true, "mirrored left to right and turned 180 degrees"},
        {"along the diagonal", 0, 1, 1, 0, 270, true, "mirrored left to right and turned 90 degrees counterclockwise"},
        {"along the other diagonal", 0, -1, -1, 0, 90, true, "mirrored left to right and turned 90 degrees clockwise"},
        {"scaled twice", 0, 2, -2, 0, 90, false, "turned 90 degrees clockwise"},
        {"30 degrees clockwise: none", 0.866, 0.5, -0.5, 0.866, 0, false, "not turned"},
        {"60 degrees clockwise: a quarter", 0.5, 0.866, -0.866, 0.5, 90, false, "turned 90 degrees clockwise"},
        {"a line", 1, 1, 1, 1, 0, false, "not turned"},
        {"nothing", 0, 0, 0, 0, 0, false, "not turned"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The first two columns are 16.16 fixed point, so 1 is stored as 65536 and 0.866 as 56754.
        const auto fixed = [](double AValue) { return int32_t(std::lround(AValue * 65536)); };
        // Stored row by row as a, b, u, c, d, v, x, y, w. The last column is 2.30 fixed point,
        // which makes 1 << 30 the value 1.
        const int32_t matrix[9] = {fixed(c.A), fixed(c.B), 0, fixed(c.C), fixed(c.D), 0, 0, 0, 1 << 30};
        const TPictureTurn turn = DisplayMatrixTurn(matrix);
        EXPECT_EQ(turn.Degrees, c.Degrees);
        EXPECT_EQ(turn.Mirror, c.Mirror);
        EXPECT_EQ(TurnText(turn), c.Text);
    }
    EXPECT_FALSE(DisplayMatrixTurn(nullptr).Turned());
    EXPECT_FALSE(StreamTurn(nullptr).Turned());
}

TEST_F(FilterGraph, ATurnComesFirstAndTheBandsAndSizeAreTheTurnedPictures)
{
    // A half turn is both flips, so adding a mirror cancels the hflip and leaves vflip alone. A
    // quarter turn takes one transpose with or without the mirror.
    const struct {
        TPictureTurn Turn;
        const char* Filters;
        int Width, Height;
    } turns[] = {
        {{90, false}, "transpose", 240, 320},   {{270, false}, "transpose", 240, 320},
        {{180, false}, "hflip,vflip", 320, 240}, {{0, true}, "hflip", 320, 240},
        {{180, true}, "vflip", 320, 240},        {{90, true}, "transpose", 240, 320},
        {{270, true}, "transpose", 240, 320},
    };
    for (const auto& t : turns) {
        SCOPED_TRACE(TurnText(t.Turn));
        // The output is given in the turned picture's size, 240x320 for a quarter turn; with
        // 320x240 a scale would join the list.
        TVideoFilterSpec spec = Spec(t.Width, t.Height);
        spec.Turn = t.Turn;
        ASSERT_EQ(Build(spec), 0) << FError;
        EXPECT_EQ(Filters(), t.Filters);
        EXPECT_EQ(FWidth, t.Width);
        EXPECT_EQ(FHeight, t.Height);
        FreeVideoFilterGraph(FGraph);
    }

    // A quarter clockwise, then 20 lines off the turned picture's top and bottom, then half its size: the
    // stored picture's top left quarter (bright) shows in the top right, below the band.
    TVideoFilterSpec spec = Spec(120, 140);
    // The sizes run 320x240, turned to 240x320, cropped to 240x280, scaled to 120x140.
    spec.Turn = {90, false};
    spec.Crop = true;
    spec.TopBand = spec.BottomBand = 20;
    ASSERT_EQ(Build(spec), 0) << FError;
    EXPECT_EQ(Filters(), "transpose,crop,scale");
    EXPECT_EQ(FWidth, 120);
    EXPECT_EQ(FHeight, 140);
    // A stored point (x, y) lands at (239 - y, x), so the bright part covers x from 120 and y
    // below 160 after the turn. Less the band of 20 and halved, that is x from 60 and y below 70
    // in the output.
    MakePicture(320, 240, [](int x, int y) { return x < 160 && y < 120 ? 200 : 60; });
    ASSERT_GE(AddVideoFilterFrame(FGraph, FFrame), 0);
    ASSERT_EQ(GetVideoFilterFrame(FGraph, FOut), 1);
    EXPECT_EQ(FOut->width, 120);
    EXPECT_EQ(FOut->height, 140);
    // The points keep clear of the edges at x = 60 and y = 70, where scaling blends both values.
    for (const auto& [x, y, luma] : {std::tuple{100, 10, 200}, {100, 60, 200}, {20, 10, 60}, {100, 100, 60}})
        EXPECT_NEAR(Luma(FOut, x, y), luma, 3) << x << "," << y;
}

TEST_F(FilterGraph, CropAndScaleTakeTheAreaInsideTheBands)
{
    // Bands of 20 lines at the top and bottom hold 0; inside, the left half is 60 and the right half 200.
    TVideoFilterSpec spec = Spec(160, 120);
    spec.Crop = true;
    spec.TopBand = spec.BottomBand = 20;
    ASSERT_EQ(Build(spec), 0) << FError;
    MakePicture(320, 240, [](int x, int y) { return y < 20 || y >= 220 ? 0 : x < 160 ? 60 : 200; });
    ASSERT_GE(AddVideoFilterFrame(FGraph, FFrame), 0);
    ASSERT_EQ(GetVideoFilterFrame(FGraph, FOut), 1);
    EXPECT_EQ(FOut->width, 160);
    EXPECT_EQ(FOut->height, 120);
    // Rows 0 and 119 are the ones that would darken if lines of the bands got into the scaled
    // area.
    for (int y : {0, 60, 119}) {
        EXPECT_NEAR(Luma(FOut, 10, y), 60, 3) << y;
        EXPECT_NEAR(Luma(FOut, 150, y), 200, 3) << y;
    }
}

TEST_F(FilterGraph, PicturesKeepTheirTimesFlagsAndAspectAndTheEndDrainsTheGraph)
{
    TVideoFilterSpec spec = Spec(160, 120);
    // Halving both width and height leaves the pixel shape alone, so 4:3 is expected at the output
    // too.
    spec.InSampleAspect = {4, 3};
    ASSERT_EQ(Build(spec), 0) << FError;
    for (int i = 0; i < 3; ++i) {
        MakePicture(320, 240, [](int, int) { return 100; }, i * 40000);
        FFrame->interlaced_frame = 1;
        FFrame->top_field_first = 1;
        FFrame->sample_aspect_ratio = {4, 3};
        ASSERT_GE(AddVideoFilterFrame(FGraph, FFrame), 0);
        // The caller keeps its own reference.
        EXPECT_NE(FFrame->data[0], nullptr);
    }
    // A null frame marks the end of the input, after which the graph hands out what it still
    // holds.
    ASSERT_GE(AddVideoFilterFrame(FGraph, nullptr), 0);
    std::vector<int64_t> times;
    while (GetVideoFilterFrame(FGraph, FOut) == 1) {
        times.push_back(FOut->pts);
        EXPECT_EQ(FOut->interlaced_frame, 1);
        EXPECT_EQ(FOut->top_field_first, 1);
        // Compared by cross multiplication, so an unreduced ratio such as 8:6 passes as well.
        EXPECT_EQ(FOut->sample_aspect_ratio.num * 3, FOut->sample_aspect_ratio.den * 4);
        ff::av_frame_unref(FOut);
    }
    EXPECT_EQ(times, (std::vector<int64_t>{0, 40000, 80000}));
    // The loop above stops on any result but 1. This tells the end, -1, from 0, which asks for
    // more input.
    EXPECT_EQ(GetVideoFilterFrame(FGraph, FOut), -1);
}

TEST_F(FilterGraph, AChainThatChangesTheFormatStillGivesTheEncodersFormat)
{
    ASSERT_EQ(Build(Spec(320, 240, "format=gray")), 0) << FError;
    MakePicture(320, 240, [](int, int) { return 100; });
    ASSERT_GE(AddVideoFilterFrame(FGraph, FFrame), 0);
    ASSERT_EQ(GetVideoFilterFrame(FGraph, FOut), 1);
    EXPECT_EQ(FOut->format, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(GetVideoFilterFrame(FGraph, FOut), 0); // nothing more yet, the input goes on
}

TEST_F(FilterGraph, AGraphThatCannotBeBuiltGivesTheLibrarysText)
{
    // An empty LogLine means no log text is looked for. Top is the top band in lines, and 300
    // exceeds the picture's 240.
    const struct {
        const char* Name;
        const char* Chain;
        int Top;
        const char* Error;
        const char* LogLine;
    } cases[] = {
        {"unknown filter", "nosuchfilter", 0, "Invalid argument", "No such filter: 'nosuchfilter'"},
        {"bad argument", "scale=w=abc", 0, "Invalid argument", ""},
        {"two outputs", "split[a][b]", 0, "Invalid argument", ""},
        {"crop larger than the picture", "", 300, "Invalid argument", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Without this, a line logged for an earlier case could satisfy the search below.
        FLogLines.clear();
        TVideoFilterSpec spec = Spec(320, 240, c.Chain);
        // The band counts only with Crop set, so the cases that test a chain leave cropping off.
        spec.Crop = c.Top != 0;
        spec.TopBand = c.Top;
        EXPECT_EQ(Build(spec), -1);
        EXPECT_EQ(FError, c.Error);
        if (*c.LogLine) {
            bool found = false;
            for (const std::string& line : FLogLines)
                found = found || line.find(c.LogLine) != std::string::npos;
            EXPECT_TRUE(found) << c.LogLine;
        }
        // What was built stays for the caller to free.
        EXPECT_NE(FGraph.Graph, nullptr);
        FreeVideoFilterGraph(FGraph);
        EXPECT_EQ(FGraph.Graph, nullptr);
    }
}

}  // namespace
