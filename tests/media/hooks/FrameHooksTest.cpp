// Frame-hook modules (loading, their refusals, the chain) and the deinterlacer.
#include "FFmpegLoader.h"
#include "FFmpegLogger.h"
#include "FrameHook.h"
#include "Threads.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string ModulePath(const std::string& AKind)
{
    return std::string(TEST_BINARY_DIR) + "/tests/media/libframehook_" + AKind + ".so";
}

// Each test starts with the converter libraries loaded, library log lines collected in FLogLines
// and an empty call log. gtest runs TearDown even when SetUp or a test stops on a fatal assertion,
// so the chain is released and the log handler removed on those paths too.
class FrameHooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FFLoader.Load(ConverterLibraries)) << FFLoader.LastErrMsg();
        // The handler captures this fixture, so TearDown must clear OnLog before the object dies.
        // The level goes in front of the text, so one prefix such as "3 Failed" checks both.
        GetFFLogger()->OnLog = TLogEvent::FromCallable([this](TObject*, uint32_t, TLogLevel ALevel, const std::string& AText) {
            FLogLines.push_back(std::to_string(int(ALevel)) + " " + AText);
        });
        // The negate module's own call log, read through its exported helpers.
        void* handle = dlopen(ModulePath("negate").c_str(), RTLD_NOW | RTLD_LOCAL);
        // This handle is never closed. dlopen returns the same loaded object for the same path, so
        // these helpers read the very log the chain's module writes, and FCallLog still works
        // after the chain is released.
        ASSERT_NE(handle, nullptr) << dlerror();
        FCallLog = reinterpret_cast<const char* (*)()>(dlsym(handle, "CallLog"));
        auto clear = reinterpret_cast<void (*)()>(dlsym(handle, "ClearCallLog"));
        ASSERT_TRUE(FCallLog && clear);
        // The module stays resident between tests of one process, so its log would otherwise begin
        // with the calls of an earlier test.
        clear();
    }
    void TearDown() override
    {
        ReleaseFrameHooks(FChain);
        // Pending work runs while the log handler and the fixture still exist; clearing OnLog
        // comes after it.
        Dispatcher().ProcessPending();
        GetFFLogger()->OnLog = nullptr;
    }

    // Builds a C-style argument vector: the count leaves out the closing null, and no words give a
    // count of 0 with argv[0] null. AWords is a by-value copy, so its characters are writable, but
    // they are gone on return; a module that needs a word later must copy it, as negate does into
    // its context.
    int Add(std::vector<std::string> AWords)
    {
        std::vector<char*> argv;
        for (std::string& word : AWords)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        return AddFrameHook(FChain, int(AWords.size()), argv.data());
    }

    int ChainLength() const
    {
        int n = 0;
        for (TFrameHookEntry* e = FChain; e; e = e->next)
            ++n;
        return n;
    }

    // Head of the chain under test. ReleaseFrameHooks sets it to null, so TearDown may run after a
    // test that has already released it.
    TFrameHookEntry* FChain = nullptr;
    std::vector<std::string> FLogLines;
    const char* (*FCallLog)() = nullptr;
};

TEST_F(FrameHooks, AddFrameHookResultsAndLogLines)
{
    const std::string notShared = std::string(TEST_BINARY_DIR) + "/tests/media/framehook_not_shared.so";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the module is loaded.
    std::ofstream(notShared) << "not a shared object\n";
    const struct {
        const char* Name;
        std::vector<std::string> Words;
        int Result;
        // Compared as a prefix, because the loader's own wording may follow; empty means that
        // nothing may be logged. In the refusing case Configure returns 1 but -22 is expected, so
        // the module's own value is not passed on.
        std::string LogLine; // a whole line of the libraries at error level
    } cases[] = {
        {"no words", {}, -2, ""},
        {"missing module", {"/nonexistent/none.so"}, -1, "3 /nonexistent/none.so: cannot open shared object file"},
        {"not a shared object", {notShared}, -1, "3 " + notShared + ": "},
        {"no Process", {ModulePath("noprocess")}, -2, "3 Failed to find Process entrypoint in " + ModulePath("noprocess") },
        {"no Configure, arguments", {ModulePath("noconfigure"), "x"}, -2,
         "3 Failed to find Configure entrypoint in " + ModulePath("noconfigure") },
        {"Configure refuses", {ModulePath("refuse")}, -22, "3 Failed to Configure " + ModulePath("refuse") },
        {"no Configure, no arguments", {ModulePath("noconfigure")}, 0, ""},
        {"a complete module", {ModulePath("negate"), "a"}, 0, ""},
    };
    int added = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FLogLines.clear();
        EXPECT_EQ(Add(c.Words), c.Result);
        // The chain is kept across the cases, so a refused module must leave it as it was: the
        // length stays 0 for the first six cases, then becomes 1 and 2.
        added += c.Result == 0;
        EXPECT_EQ(ChainLength(), added);
        if (c.LogLine.empty()) {
            EXPECT_TRUE(FLogLines.empty());
        } else {
            ASSERT_EQ(FLogLines.size(), 1u);
            EXPECT_EQ(FLogLines[0].rfind(c.LogLine, 0), 0u) << FLogLines[0];
        }
    }
    std::remove(notShared.c_str());
}

TEST_F(FrameHooks, TheChainRunsInOrderWithAContextPerEntry)
{
    ASSERT_EQ(Add({ModulePath("negate"), "first"}), 0);
    ASSERT_EQ(Add({ModulePath("noconfigure")}), 0);
    ASSERT_EQ(Add({ModulePath("negate"), "second"}), 0);
    ASSERT_EQ(ChainLength(), 3);
    // Entries one and three come from the same module file, yet each Configure call allocates its
    // own context.
    EXPECT_NE(FChain->ctx, FChain->next->next->ctx);

    uint8_t luma[2 * 4] = {0, 10, 20, 30, 40, 50, 60, 70};
    TAVPicture picture{{luma, nullptr, nullptr, nullptr}, {4, 0, 0, 0}};
    RunFrameHooks(FChain, &picture, AV_PIX_FMT_GRAY8, 3, 2, 40000);
    // Inverted twice; the fourth column lies outside the width.
    EXPECT_EQ(std::vector<uint8_t>(luma, luma + 8), (std::vector<uint8_t>{0, 10, 20, 30, 40, 50, 60, 70}));
    // Starting at the third entry runs that one alone, so the pixels are inverted once: 10 becomes
    // 245, while 30 and 70 in the padding column stay.
    RunFrameHooks(FChain->next->next, &picture, AV_PIX_FMT_GRAY8, 3, 2, 80000);
    EXPECT_EQ(std::vector<uint8_t>(luma, luma + 8), (std::vector<uint8_t>{255, 245, 235, 30, 215, 205, 195, 70}));

    ReleaseFrameHooks(FChain);
    EXPECT_EQ(FChain, nullptr);
    // The middle module logs nothing. The first run gives one Process line for each negate entry,
    // the partial run one more for "second", and release follows chain order.
    EXPECT_STREQ(FCallLog(), "Configure first\nConfigure second\nProcess first\nProcess second\nProcess second\n"
                             "Release first\nRelease second\n");
}

// A picture of one plane set: each line y holds ALine(y) across the width.
struct TTestPlanes {
    std::vector<uint8_t> Planes[3];
    TAVPicture Picture{};
    // Each line gets 8 spare bytes after the width, filled like the rest, so a write past the
    // width can be seen. Picture points into Planes, so a copy of this struct would still point at
    // the original's pixels.
    TTestPlanes(int AWidth, int AHeight, int AChromaWidth, int AChromaHeight, int (*ALine)(int))
    {
        for (int p = 0; p < 3; ++p) {
            const int w = p ? AChromaWidth : AWidth, h = p ? AChromaHeight : AHeight;
            Planes[p].resize(size_t(w + 8) * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w + 8; ++x)
                    Planes[p][size_t(y) * (w + 8) + x] = uint8_t(ALine(y));
            Picture.data[p] = Planes[p].data();
            Picture.linesize[p] = w + 8;
        }
    }
    int At(int APlane, int AX, int AY) const { return Planes[APlane][size_t(AY) * Picture.linesize[APlane] + AX]; }
};

TEST_F(FrameHooks, DeinterlacingFiltersTheBottomFieldOnly)
{
    // Top-field lines 100, bottom-field lines 0. A bottom line becomes (-m2 + 4 m1 + 2 c + 4 p1 - p2 + 4) / 8.
    auto fields = [](int y) { return y % 2 ? 0 : 100; };
    TTestPlanes src(8, 8, 4, 4, fields);
    TTestPlanes dst(8, 8, 4, 4, [](int) { return 7; });
    ASSERT_EQ(DeinterlacePicture(dst.Picture, src.Picture, AV_PIX_FMT_YUV420P, 8, 8), 0);
    const int expected[8] = {100, 88, 100, 100, 100, 100, 100, 50};
    for (int y = 0; y < 8; ++y)
        for (int x : {0, 7})
            EXPECT_EQ(dst.At(0, x, y), expected[y]) << x << "," << y;
    EXPECT_EQ(dst.At(0, 8, 1), 7) << "beyond the width nothing is written";
    const int chroma[4] = {100, 88, 100, 50};
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(dst.At(1, 0, y), chroma[y]) << y;

    // In place gives the same picture.
    ASSERT_EQ(DeinterlacePicture(src.Picture, src.Picture, AV_PIX_FMT_YUV420P, 8, 8), 0);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < (p ? 4 : 8); ++y)
            for (int x = 0; x < (p ? 4 : 8); ++x)
                EXPECT_EQ(src.At(p, x, y), dst.At(p, x, y)) << p << ":" << x << "," << y;
}

TEST_F(FrameHooks, DeinterlacingRefusesOtherFormatsAndSizes)
{
    // Chroma planes are full size so that the largest accepted layout, 4:4:4, fits as well.
    TTestPlanes picture(8, 8, 8, 8, [](int y) { return y; });
    const struct {
        int PixFmt, Width, Height, Result;
    } cases[] = {
        {AV_PIX_FMT_YUV422P, 8, 8, 0},   {AV_PIX_FMT_YUV444P, 8, 8, 0}, {AV_PIX_FMT_YUV411P, 8, 8, 0},
        {AV_PIX_FMT_RGB24, 8, 8, -1},    {AV_PIX_FMT_NV12, 8, 8, -1},   {AV_PIX_FMT_YUV420P, 6, 8, -1},
        {AV_PIX_FMT_YUV420P, 8, 6, -1},  {AV_PIX_FMT_YUV420P, 0, 8, -1},
    };
    for (const auto& c : cases) {
        TTestPlanes dst(8, 8, 8, 8, [](int) { return 7; });
        EXPECT_EQ(DeinterlacePicture(dst.Picture, picture.Picture, c.PixFmt, c.Width, c.Height), c.Result) << c.PixFmt;
        if (c.Result < 0) {
            EXPECT_EQ(dst.At(0, 0, 0), 7) << "a refused picture is not touched";
        }
    }
}

// A decoded picture as the decoder hands it out: 4:2:0, luma of line y = ALine(y), chroma 128, and a second
// reference that stands for the decoder's own.
struct TDecodedPicture {
    AVFrame* Frame = ff::av_frame_alloc();
    // Shares the buffer of Frame. With two references the buffer does not count as writable, so an
    // edit meant for Frame alone needs a copy first.
    AVFrame* Decoder = ff::av_frame_alloc();
    TDecodedPicture(int AWidth, int AHeight, int (*ALine)(int), AVPixelFormat AFormat = AV_PIX_FMT_YUV420P)
    {
        Frame->width = AWidth;
        Frame->height = AHeight;
        Frame->format = AFormat;
        EXPECT_GE(ff::av_frame_get_buffer(Frame, 0), 0);
        for (int y = 0; y < AHeight; ++y)
            std::memset(Frame->data[0] + y * Frame->linesize[0], ALine(y), size_t(Frame->linesize[0]));
        for (int p = 1; p < 3 && Frame->data[p]; ++p)
            std::memset(Frame->data[p], 128, size_t(Frame->linesize[p]) * AHeight / 2);
        Frame->pts = 1234;
        EXPECT_GE(ff::av_frame_ref(Decoder, Frame), 0);
    }
    // After PrepareHookPicture has succeeded, Frame refers to the hook's buffer, so leaving the
    // scope is also what gives that buffer back for reuse.
    ~TDecodedPicture()
    {
        ff::av_frame_free(&Frame);
        ff::av_frame_free(&Decoder);
    }
};

TEST_F(FrameHooks, TheHookPictureLeavesTheDecodersPictureAlone)
{
    AVFrame* hook = ff::av_frame_alloc();
    auto fields = [](int y) { return y % 2 ? 0 : 100; };
    {
        TDecodedPicture picture(16, 8, fields);
        ASSERT_EQ(PrepareHookPicture(hook, picture.Frame, true), 0);
        // On success the frame is switched to the hook's buffer, while its own pts is kept.
        EXPECT_EQ(picture.Frame->data[0], hook->data[0]);
        EXPECT_EQ(picture.Frame->pts, 1234);
        EXPECT_EQ(picture.Frame->data[0][picture.Frame->linesize[0]], 88) << "deinterlaced";
        EXPECT_EQ(picture.Decoder->data[0][picture.Decoder->linesize[0]], 0) << "the decoder's picture is untouched";
        // A module edits the hook picture in place.
        ASSERT_EQ(Add({ModulePath("negate")}), 0);
        TAVPicture planes = PictureOf(picture.Frame);
        RunFrameHooks(FChain, &planes, picture.Frame->format, 16, 8, 0);
        // The first pixel was 100 and the module inverts it: 255 - 100 = 155.
        EXPECT_EQ(picture.Frame->data[0][0], 155);
        EXPECT_EQ(picture.Decoder->data[0][0], 100);
    }
    {
        // The buffer is reused once the previous picture has let go of it, and copied without deinterlacing.
        uint8_t* previous = hook->data[0];
        TDecodedPicture picture(16, 8, fields);
        ASSERT_EQ(PrepareHookPicture(hook, picture.Frame, false), 0);
        EXPECT_EQ(hook->data[0], previous);
        EXPECT_EQ(picture.Frame->data[0][picture.Frame->linesize[0]], 0) << "copied as it is";
        // While a picture further down still holds it, the next one gets a buffer of its own.
        AVFrame* held = ff::av_frame_alloc();
        // This extra reference keeps the buffer in use, so writing the next picture into it would
        // change the pixels that held still shows.
        ASSERT_GE(ff::av_frame_ref(held, picture.Frame), 0);
        TDecodedPicture next(16, 8, [](int) { return 50; });
        ASSERT_EQ(PrepareHookPicture(hook, next.Frame, false), 0);
        EXPECT_NE(next.Frame->data[0], held->data[0]);
        EXPECT_EQ(held->data[0][0], 100);
        EXPECT_EQ(next.Frame->data[0][0], 50);
        ff::av_frame_free(&held);
    }
    {
        // A size of its own: a new buffer. A picture the deinterlacer refuses stays the caller's, writable.
        TDecodedPicture picture(18, 8, fields);
        EXPECT_EQ(PrepareHookPicture(hook, picture.Frame, true), 1);
        EXPECT_NE(picture.Frame->data[0], picture.Decoder->data[0]) << "made writable: a copy of its own";
        EXPECT_EQ(picture.Frame->data[0][picture.Frame->linesize[0]], 0);
    }
    ff::av_frame_free(&hook);
}

}  // namespace
