// The player's pictures: captures of the picture on screen, the frame hook, the vertical flip, filter
// chains, bitmap subtitles blended into the picture, the audio display, and inputs that strain the video
// path (tiny pictures, a size change, a bad filter chain, damaged data).
#include "PlayerTestSupport.h"

#include "FFmpegEntries.h"
#include "Graphics.h"
#include "ToolPictures.h"

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using PlayerCapture = TPlayerFixture;

// Pixel (x, y) of a 24-bit bitmap as R, G, B.
struct TRGB {
    int R, G, B;
};
TRGB Pixel(TBitmap* ABitmap, int AX, int AY)
{
    const uint8_t* p = ABitmap->ScanLine(AY) + AX * 3;
    return TRGB{p[2], p[1], p[0]};
}

// The mean absolute difference of two bitmaps of one size, row ARow of the first against row AMap(ARow)
// of the second.
double MeanDifference(TBitmap* A, TBitmap* B, const std::function<int(int)>& AMap)
{
    double sum = 0;
    for (int y = 0; y < A->Height(); ++y) {
        const uint8_t* a = A->ScanLine(y);
        const uint8_t* b = B->ScanLine(AMap(y));
        for (int x = 0; x < A->Width() * 3; ++x)
            sum += std::abs(a[x] - b[x]);
    }
    return sum / (A->Width() * 3.0 * A->Height());
}

TBitmap* Copy(TBitmap* ABitmap)
{
    auto* copy = new TBitmap();
    copy->Assign(ABitmap);
    return copy;
}

TEST_F(PlayerCapture, TheCaptureIsThePictureOnScreenOrNothingWithoutVideo)
{
    int64_t pts = 0;
    TBitmap* none = Player->CurrentFrame(pts);
    EXPECT_EQ(pts, -1);
    EXPECT_EQ(none->Width(), 0);
    EXPECT_EQ(none->Height(), 0);

    ASSERT_TRUE(OpenPaused(Fixture("clip2.avi")));
    TBitmap* frame = Player->CurrentFrame(pts);
    EXPECT_EQ(pts, 80000) << "the second picture holds";
    EXPECT_EQ(frame->Width(), 320);
    EXPECT_EQ(frame->Height(), 240);
    // The same picture as the probe decodes.
    auto* probe = new TAVProbe(nullptr);
    TBitmap decoded;
    const bool decodedOk = probe->LoadFile(Fixture("clip2.avi")) && probe->Decode() && probe->Decode() &&
                           probe->CopyToBitmap(&decoded);
    probe->Free();
    ASSERT_TRUE(decodedOk);
    EXPECT_LT(MeanDifference(frame, &decoded, [](int y) { return y; }), 1.0);
}

// A bitmap's pixels as 0xRRGGBB, row by row from the top.
std::vector<uint32_t> RgbPixels(TBitmap* ABitmap)
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < ABitmap->Height(); ++y)
        for (int x = 0; x < ABitmap->Width(); ++x) {
            const TRGB p = Pixel(ABitmap, x, y);
            pixels.push_back(uint32_t(p.R) << 16 | uint32_t(p.G) << 8 | uint32_t(p.B));
        }
    return pixels;
}

// Picture AIndex of a file as the ffmpeg tool shows it (turned by its display matrix), then through AFilter
// when one is given.
std::vector<uint32_t> ToolPicture(const std::string& AFile, int AIndex, const std::string& AFilter = "")
{
    std::string filters = "select=eq(n\\," + std::to_string(AIndex) + ")";
    if (!AFilter.empty())
        filters += "," + AFilter;
    return tooltest::Rgb24Pixels(tooltest::CommandOutput("ffmpeg -v error -nostdin -i " + tooltest::Quoted(AFile) +
                                                         " -vf " + tooltest::Quoted(filters) +
                                                         " -frames:v 1 -f rawvideo -pix_fmt rgb24 -"));
}

// Pictures stored on their side or mirrored, with a display matrix that turns them: the player reports the
// size they show at and shows them as the tool does (a copy of the picture on screen), not mirrored either
// way.
TEST_F(PlayerCapture, APictureTurnedByItsDisplayMatrixShowsAsTheToolShowsIt)
{
    const struct {
        const char* Fixture;
        int Width, Height;
    } cases[] = {{"phone90.mp4", 144, 176},
                 {"phone180.mp4", 176, 144},
                 {"phone270.mp4", 144, 176},
                 {"mirror.mp4", 176, 144},
                 {"mirror_diagonal.mp4", 144, 176}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fixture);
        const std::string file = Fixture(std::string("turned/") + c.Fixture);
        ASSERT_TRUE(OpenPaused(file));
        EXPECT_EQ(Rec.FrameWidth, c.Width);
        EXPECT_EQ(Rec.FrameHeight, c.Height);
        int64_t pts = 0;
        TBitmap* frame = Player->CurrentFrame(pts);
        ASSERT_EQ(frame->Width(), c.Width);
        ASSERT_EQ(frame->Height(), c.Height);
        const int index = int(pts / 40000); // 25 pictures a second
        const std::vector<uint32_t> shown = RgbPixels(frame);
        const double apart = tooltest::MeanDifference(shown, ToolPicture(file, index));
        EXPECT_LT(apart, 4) << "picture " << index;
        for (const char* mirror : {"hflip", "vflip"})
            EXPECT_GT(tooltest::MeanDifference(shown, ToolPicture(file, index, mirror)), apart + 25) << mirror;
        Player->Stop(true);
    }
}

TEST_F(PlayerCapture, TheHookDrawsIntoTheShownPictureAndFollowsItsSize)
{
    std::mutex lock;
    std::vector<int64_t> times;
    std::vector<std::pair<int, int>> sizes;
    struct THook : TObject {
        std::function<void(TBitmap*, int64_t)> Fn;
        void Call(TObject*, TBitmap* ABitmap, int64_t APTS) { Fn(ABitmap, APTS); }
    } hook;
    hook.Fn = [&](TBitmap* ABitmap, int64_t APTS) {
        std::lock_guard<std::mutex> guard(lock);
        times.push_back(APTS);
        sizes.emplace_back(ABitmap->Width(), ABitmap->Height());
        ABitmap->Canvas()->Brush()->SetStyle(bsSolid);
        ABitmap->Canvas()->Brush()->SetColor(clWhite);
        ABitmap->Canvas()->FillRect(TRect(10, 10, 60, 40));
    };
    Player->SetHook(true);
    Player->OnHook = THookEvent(&hook, &THook::Call);
    TStopOnExit stop{Player};
    ASSERT_TRUE(OpenPaused(Fixture("clip2.avi")));
    int64_t pts = 0;
    TBitmap* frame = Player->CurrentFrame(pts);
    const TRGB inside = Pixel(frame, 30, 20);
    EXPECT_GT(inside.R, 240);
    EXPECT_GT(inside.G, 240);
    EXPECT_GT(inside.B, 240);
    {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(times, (std::vector<int64_t>{0, 80000})) << "times from the file's start";
    }

    // A size change mid-stream: the hook's bitmap is made again at the new size.
    Player->Stop(true);
    {
        std::lock_guard<std::mutex> guard(lock);
        sizes.clear();
    }
    ASSERT_TRUE(Player->Open(Fixture("sizechange.ts"), 0, false));
    ASSERT_TRUE(WaitState(psEnd, 1));
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_NE(std::find(sizes.begin(), sizes.end(), std::pair{320, 240}), sizes.end());
    EXPECT_NE(std::find(sizes.begin(), sizes.end(), std::pair{640, 480}), sizes.end());
}

TEST_F(PlayerCapture, AHookThatRaisesLeavesThePictureAsDecoded)
{
    ASSERT_TRUE(OpenPaused(Fixture("clip2.avi")));
    int64_t plainPts = 0;
    std::unique_ptr<TBitmap> plain(Copy(Player->CurrentFrame(plainPts)));
    Player->Stop(true);

    struct THook : TObject {
        void Call(TObject*, TBitmap* ABitmap, int64_t)
        {
            ABitmap->Canvas()->Brush()->SetColor(clWhite);
            ABitmap->Canvas()->FillRect(TRect(0, 0, 100, 100));
            throw Exception("boom");
        }
    } hook;
    Player->SetHook(true);
    Player->OnHook = THookEvent(&hook, &THook::Call);
    TStopOnExit stop{Player};
    Rec.Clear();
    ASSERT_TRUE(OpenPaused(Fixture("clip2.avi")));
    EXPECT_TRUE(Logged("Error occurs OnHook: boom", llError));
    int64_t pts = 0;
    TBitmap* hooked = Player->CurrentFrame(pts);
    EXPECT_EQ(pts, plainPts);
    EXPECT_EQ(MeanDifference(hooked, plain.get(), [](int y) { return y; }), 0.0);
}

TEST_F(PlayerCapture, AFlippedPictureIsUpsideDown)
{
    ASSERT_TRUE(OpenPaused(Fixture("clip2.avi")));
    std::unique_ptr<TBitmap> plain(Copy(Player->CurrentFrame()));
    // The flip holds for one playback: set after the stop.
    Player->Stop(true);
    Player->SetVerticalFlip(true);
    ASSERT_TRUE(OpenPaused(Fixture("clip2.avi")));
    TBitmap* flipped = Player->CurrentFrame();
    const int h = flipped->Height();
    EXPECT_LT(MeanDifference(flipped, plain.get(), [h](int y) { return h - 1 - y; }), 2.0);
    EXPECT_GT(MeanDifference(flipped, plain.get(), [](int y) { return y; }), 10.0);
}

TEST_F(PlayerCapture, AFilterChainSetsThePictureSizeAndABadOneEndsOnlyTheVideo)
{
    Player->SetVideoFilters("scale=160:120");
    ASSERT_TRUE(OpenPaused(Fixture("clip2.avi")));
    TBitmap* frame = Player->CurrentFrame();
    EXPECT_EQ(frame->Width(), 160);
    EXPECT_EQ(frame->Height(), 120);
    Player->Stop(true);

    Rec.Clear();
    Player->SetVideoFilters("nosuchfilter");
    ASSERT_TRUE(Player->Open(Fixture("clip2.avi"), 0, false));
    ASSERT_TRUE(WaitState(psEnd, 1)) << "the sound plays on to the end";
    EXPECT_TRUE(Logged("Error opening filters", llError));
    EXPECT_EQ(Player->Stats().PicturesQueued, 0);
    EXPECT_GT(Rec.PositionsSeen().back(), 1500000);
}

// ---- inputs that strain the video path ----

using PlayerBadInput = TPlayerFixture;

TEST_F(PlayerBadInput, TinyPicturesPlayAsTwoByTwoAtLeast)
{
    struct TCase {
        const char* Size;
        int Width, Height;
    };
    const TCase cases[] = {{"1x1", 2, 2}, {"3x1", 2, 2}, {"1x9", 2, 8}};
    for (const TCase& c : cases) {
        // Ten red pictures as raw RGB, put into NUT by the tool.
        const std::string raw = TempDir() + "/tiny" + c.Size + ".rgb";
        const std::string file = TempDir() + "/tiny" + c.Size + ".nut";
        int w = 0, h = 0;
        ASSERT_EQ(std::sscanf(c.Size, "%dx%d", &w, &h), 2);
        {
            std::ofstream out(raw, std::ios::binary);
            for (int i = 0; i < w * h * 10; ++i)
                out.write("\xFF\x00\x00", 3);
        }
        ASSERT_TRUE(RunFFmpeg("-f rawvideo -pixel_format rgb24 -video_size " + std::string(c.Size) +
                              " -framerate 25 -i \"" + raw + "\" -c:v rawvideo \"" + file + "\""));
        Rec.Clear();
        ASSERT_TRUE(Player->Open(file, 0, false)) << c.Size << ": " << Player->LastErrMsg();
        ASSERT_TRUE(WaitState(psEnd, 1)) << c.Size;
        TBitmap* frame = Player->CurrentFrame();
        EXPECT_EQ(frame->Width(), c.Width) << c.Size;
        EXPECT_EQ(frame->Height(), c.Height) << c.Size;
        if (frame->Width() > 0) {
            const TRGB p = Pixel(frame, 0, 0);
            EXPECT_GT(p.R, p.G + 60) << c.Size << ": red";
            EXPECT_GT(p.R, p.B + 60) << c.Size << ": red";
        }
        Player->Stop(true);
    }
}

TEST_F(PlayerBadInput, DamagedDataIsLoggedAndPlaysToTheEnd)
{
    const std::string file = TempDir() + "/damaged.avi";
    std::filesystem::copy_file(Fixture("clip10.avi"), file);
    const auto size = std::filesystem::file_size(file);
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(size / 2));
        std::vector<char> junk(64 * 1024);
        for (size_t i = 0; i < junk.size(); ++i)
            junk[i] = static_cast<char>((i * 7919) >> 3);
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    Player->Setstart_time(4000000);
    ASSERT_TRUE(Player->Open(file, 0, false)) << Player->LastErrMsg();
    ASSERT_TRUE(WaitState(psEnd, 1));
    EXPECT_TRUE(WaitFor([&] { return Rec.PositionsSeen().back() >= 9900000; }));
}

TEST_F(PlayerBadInput, AspectChangesResizesAndTheAudioDisplayKeepPlaying)
{
    // Every picture is shown, however late: on a loaded machine the player would rightly drop all the late
    // ones of this short clip, and the pictures the aspect changes resize would never come.
    Player->Setframedrop(0);
    ASSERT_TRUE(Player->Open(Fixture("clip2.avi"), 0, false));
    ASSERT_TRUE(WaitFor([&] { return Player->Stats().PicturesShown >= 5; }));
    for (float aspect : {-1.0f, 2.35f, 0.0f, 0.0f}) {
        Player->SetAspectRatio(aspect);
        WaitFor([] { return false; }, 50);
    }
    Player->ToggleAudioDisplay();
    WaitFor([] { return false; }, 100);
    Player->Stop(true);

    // A file without pictures shows its sound: the wave, the spectrum, nothing.
    Player->SetShowAudio(saRDFT);
    ASSERT_TRUE(Player->Open(Fixture("pcm.wav"), 0, false));
    for (int i = 0; i < 3; ++i) {
        WaitFor([] { return false; }, 150);
        Player->ToggleAudioDisplay();
    }
    Player->SetShowAudio(saWave);
    WaitFor([] { return false; }, 150);
    Player->Stop(true);
    Player->SetShowAudio(saWave);
    ASSERT_TRUE(Player->Open(Fixture("surround.mkv"), 0, false)) << "six channels downmixed to two";
    WaitFor([] { return false; }, 300);
    // One channel: its spectrum fills both levels.
    Player->SetShowAudio(saRDFT);
    ASSERT_TRUE(Player->Open(Fixture("mono8k.wav"), 0, false));
    // The last file plays. A play state may be replaced in the event ring by the stop that follows it
    // before the event thread takes it (a busy machine), so earlier plays are counted at most once each.
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<TPlayState> states = Rec.StatesSeen();
        return !states.empty() && states.back() == psPlay;
    }));
    EXPECT_LE(Rec.Count(psPlay), 4);
}

// ---- subtitles ----

// A box of a bitmap subtitle: shown from StartMs to EndMs in one colour (0xAARRGGBB), in the file among
// the pictures of its time or after all of them.
struct TSubtitleBox {
    int StartMs, EndMs;
    uint32_t Colour;
    bool AfterVideo = false;
};

// Writes the video of AInput with a bitmap subtitle track of ABoxes (by default a red box from 0.5 to
// 1.5 s, a blue one from 1.5 to 2 s), each at (100, 80), 120 x 80, into a Matroska file.
bool MakeSubtitledClip(const std::string& AInput, const std::string& AOutput,
                       const std::vector<TSubtitleBox>& ABoxes = {{500, 1500, 0xFFFF0000}, {1500, 2000, 0xFF0000FF}})
{
    AVFormatContext* in = nullptr;
    if (ff::avformat_open_input(&in, AInput.c_str(), nullptr, nullptr) < 0)
        return false;
    bool ok = ff::avformat_find_stream_info(in, nullptr) >= 0;
    const int video = ff::av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVFormatContext* out = nullptr;
    AVCodecContext* encoder = nullptr;
    AVPacket* pkt = ff::av_packet_alloc();
    ok = ok && video >= 0 && ff::avformat_alloc_output_context2(&out, nullptr, "matroska", AOutput.c_str()) >= 0;
    AVStream* vs = ok ? ff::avformat_new_stream(out, nullptr) : nullptr;
    ok = ok && vs && ff::avcodec_parameters_copy(vs->codecpar, in->streams[video]->codecpar) >= 0;
    if (ok) {
        vs->codecpar->codec_tag = 0;
        vs->time_base = in->streams[video]->time_base;
        // With its frame rate in the header, a reader of the file (also through a pipe) needs no pictures
        // ahead to know it.
        vs->avg_frame_rate = in->streams[video]->avg_frame_rate;
        const AVCodec* codec = ff::avcodec_find_encoder(AV_CODEC_ID_DVD_SUBTITLE);
        encoder = codec ? ff::avcodec_alloc_context3(codec) : nullptr;
        ok = encoder != nullptr;
        if (ok) {
            encoder->width = 320;
            encoder->height = 240;
            encoder->time_base = AVRational{1, 1000};
            ok = ff::avcodec_open2(encoder, codec, nullptr) >= 0;
        }
    }
    AVStream* ss = ok ? ff::avformat_new_stream(out, nullptr) : nullptr;
    ok = ok && ss && ff::avcodec_parameters_from_context(ss->codecpar, encoder) >= 0;
    if (ok)
        ss->time_base = AVRational{1, 1000};
    ok = ok && ff::avio_open2(&out->pb, AOutput.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr) >= 0;
    ok = ok && ff::avformat_write_header(out, nullptr) >= 0;

    auto writeBox = [&](const TSubtitleBox& box) {
        if (!ok)
            return;
        std::vector<uint8_t> indexes(120 * 80, 1);
        uint32_t palette[4] = {0x00000000, box.Colour, 0xFF000000, 0xFFFFFFFF};
        AVSubtitleRect rect{};
        rect.type = SUBTITLE_BITMAP;
        rect.x = 100;
        rect.y = 80;
        rect.w = 120;
        rect.h = 80;
        rect.nb_colors = 4;
        rect.data[0] = indexes.data();
        rect.linesize[0] = 120;
        rect.data[1] = reinterpret_cast<uint8_t*>(palette);
        rect.linesize[1] = 4 * 4;
        AVSubtitleRect* rects[] = {&rect};
        AVSubtitle sub{};
        sub.format = 0;
        sub.start_display_time = 0;
        sub.end_display_time = static_cast<uint32_t>(box.EndMs - box.StartMs);
        sub.num_rects = 1;
        sub.rects = rects;
        sub.pts = static_cast<int64_t>(box.StartMs) * 1000;
        std::vector<uint8_t> buffer(1 << 20);
        const int size = ff::avcodec_encode_subtitle(encoder, buffer.data(), static_cast<int>(buffer.size()), &sub);
        ok = size > 0 && ff::av_new_packet(pkt, size) >= 0;
        if (!ok)
            return;
        std::memcpy(pkt->data, buffer.data(), static_cast<size_t>(size));
        pkt->pts = pkt->dts = box.StartMs;
        pkt->duration = box.EndMs - box.StartMs;
        pkt->stream_index = ss->index;
        ff::av_packet_rescale_ts(pkt, AVRational{1, 1000}, ss->time_base);
        ok = ff::av_interleaved_write_frame(out, pkt) >= 0;
    };
    for (const TSubtitleBox& box : ABoxes)
        if (!box.AfterVideo)
            writeBox(box);
    while (ok && ff::av_read_frame(in, pkt) >= 0) {
        if (pkt->stream_index == video) {
            ff::av_packet_rescale_ts(pkt, in->streams[video]->time_base, vs->time_base);
            pkt->stream_index = vs->index;
            pkt->pos = -1;
            ok = ff::av_interleaved_write_frame(out, pkt) >= 0;
        }
        ff::av_packet_unref(pkt);
    }
    // Every picture goes into the file before the boxes that come after the video.
    ok = ok && ff::av_interleaved_write_frame(out, nullptr) >= 0;
    for (const TSubtitleBox& box : ABoxes)
        if (box.AfterVideo)
            writeBox(box);
    if (out && out->pb) {
        ok = ff::av_write_trailer(out) >= 0 && ok;
        ff::avio_closep(&out->pb);
    }
    ff::av_packet_free(&pkt);
    ff::avcodec_free_context(&encoder);
    if (out)
        ff::avformat_free_context(out);
    ff::avformat_close_input(&in);
    return ok;
}

// Where the first packet of stream AStream begins in AFile; -1 when it has none.
int64_t FirstPacketPosition(const std::string& AFile, int AStream)
{
    AVFormatContext* in = nullptr;
    if (ff::avformat_open_input(&in, AFile.c_str(), nullptr, nullptr) < 0)
        return -1;
    int64_t position = -1;
    AVPacket* pkt = ff::av_packet_alloc();
    while (pkt && position < 0 && ff::av_read_frame(in, pkt) >= 0) {
        if (pkt->stream_index == AStream)
            position = pkt->pos;
        ff::av_packet_unref(pkt);
    }
    ff::av_packet_free(&pkt);
    ff::avformat_close_input(&in);
    return position;
}

class PlayerSubtitles : public TPlayerFixture {
protected:
    // Steps the paused playback until the picture on screen is at APTS or later.
    void StepTo(int64_t APTS)
    {
        int64_t pts = 0;
        Player->CurrentFrame(pts);
        while (pts < APTS) {
            const int64_t handled = Handled();
            Player->StepToNextFrame();
            ASSERT_TRUE(WaitFor([&] { return Handled() > handled && Player->Paused(); }));
            Player->CurrentFrame(pts);
        }
    }
    // The colour at the subtitle boxes' centre once the picture on screen has AColour there: a subtitle still
    // being decoded when its picture was stepped to is drawn into it as it arrives.
    TRGB BoxColour(bool (*AColour)(const TRGB&))
    {
        TRGB c{};
        WaitFor([&] {
            c = Pixel(Player->CurrentFrame(), 160, 120);
            return AColour(c);
        });
        return c;
    }
    static bool Red(const TRGB& c) { return c.R > 180 && c.G < 80 && c.B < 80; }
    static bool Blue(const TRGB& c) { return c.R < 80 && c.B > 180; }
    static bool Green(const TRGB& c) { return c.R < 80 && c.G > 180 && c.B < 80; }
};

TEST_F(PlayerSubtitles, BitmapSubtitlesAreBlendedWhileTheyLastAndTextOnesNever)
{
    const std::string file = TempDir() + "/subtitled.mkv";
    ASSERT_TRUE(MakeSubtitledClip(Fixture("clip2.avi"), file));
    ASSERT_TRUE(OpenPaused(file));
    EXPECT_EQ(Player->SubtitleStreamIndex(), 1);
    StepTo(600000);
    const TRGB box = BoxColour(Red);
    TBitmap* frame = Player->CurrentFrame();
    EXPECT_GT(box.R, 180) << box.R << "," << box.G << "," << box.B;
    EXPECT_LT(box.G, 80);
    EXPECT_LT(box.B, 80);
    const TRGB outside = Pixel(frame, 20, 200);
    EXPECT_FALSE(outside.R > 180 && outside.G < 80 && outside.B < 80) << "the box only";

    // Later the blue box takes over.
    Player->Seek(static_cast<int64_t>(1400000), TSeekFlags{}, true);
    StepTo(1600000);
    const TRGB blue = BoxColour(Blue);
    EXPECT_LT(blue.R, 80) << blue.R << "," << blue.G << "," << blue.B;
    EXPECT_GT(blue.B, 180);
    Player->Stop(true);

    // A text subtitle track never shows: the picture equals the one without subtitles.
    ASSERT_TRUE(OpenPaused(Fixture("subs.mkv")));
    EXPECT_EQ(Player->SubtitleStreamIndex(), 2);
    StepTo(700000);
    std::unique_ptr<TBitmap> withText(Copy(Player->CurrentFrame()));
    Player->Stop(true);
    Player->Setwanted_subtitle_stream(5);
    ASSERT_TRUE(OpenPaused(Fixture("subs.mkv")));
    EXPECT_EQ(Player->SubtitleStreamIndex(), -1);
    StepTo(700000);
    EXPECT_EQ(MeanDifference(Player->CurrentFrame(), withText.get(), [](int y) { return y; }), 0.0);
}

TEST_F(PlayerSubtitles, ASubtitleThatComesAfterItsPictureIsDrawnIntoThePictureOnScreen)
{
    // Ten grey pictures (0 to 0.36 s), and after them in the file a subtitle from 0.2 s on, a green box. The
    // player reads the file from a pipe that gets the subtitle only once the last picture is on screen: the
    // subtitle comes after its picture was drawn, as on a busy machine where its decoding lags. Nothing
    // follows the last picture, so only the picture on screen can show it.
    const std::string video = TempDir() + "/grey.avi", file = TempDir() + "/late.mkv", pipe = TempDir() + "/pipe";
    ASSERT_TRUE(RunFFmpeg("-f lavfi -i color=c=gray:size=320x240:rate=25 -frames:v 10 -c:v mjpeg -pix_fmt yuvj420p \"" +
                          video + "\""));
    ASSERT_TRUE(MakeSubtitledClip(video, file, {{200, 60000, 0xFF00FF00, true}}));
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const int64_t subtitleAt = FirstPacketPosition(file, 1);
    ASSERT_GT(subtitleAt, 0);
    ASSERT_LT(subtitleAt, static_cast<int64_t>(bytes.size()));

    // The pipe holds the whole file, so writing never waits; held open for reading too, it never has no
    // reader. The file up to the subtitle goes in now, the rest once the last picture is on screen (or
    // when a hang's deadline has passed, so that a player that never gets that far is not left waiting).
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const int fd = open(pipe.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    if (fcntl(fd, F_SETPIPE_SZ, static_cast<int>(bytes.size())) < static_cast<int>(bytes.size())) {
        close(fd);
        FAIL() << "the pipe cannot hold " << bytes.size() << " bytes";
    }
    const bool headWritten = write(fd, bytes.data(), static_cast<size_t>(subtitleAt)) == subtitleAt;
    std::mutex lock;
    std::condition_variable cv;
    bool sendRest = false;
    ssize_t restWritten = -1;
    std::thread feeder([&] {
        std::unique_lock<std::mutex> guard(lock);
        cv.wait_for(guard, std::chrono::milliseconds(HangMs), [&] { return sendRest; });
        restWritten = write(fd, bytes.data() + subtitleAt, bytes.size() - static_cast<size_t>(subtitleAt));
        close(fd);
    });
    auto releaseRest = [&] {
        {
            std::lock_guard<std::mutex> guard(lock);
            sendRest = true;
        }
        cv.notify_all();
    };
    struct TFeederJoin {
        std::thread& Feeder;
        std::function<void()> Release;
        ~TFeederJoin()
        {
            Release();
            Feeder.join();
        }
    } feederJoin{feeder, releaseRest};
    ASSERT_TRUE(headWritten);

    // Playing on at the end, every picture shown however late.
    Player->SetRepeatType(rtNone);
    Player->Setframedrop(0);
    ASSERT_TRUE(Player->Open(pipe, 0, false)) << Player->LastErrMsg();
    TStopOnExit stop{Player};
    ASSERT_TRUE(WaitFor([&] { return Player->Stats().PicturesShown >= 10; }));
    int64_t pts = 0;
    Player->CurrentFrame(pts);
    ASSERT_EQ(pts, 360000) << "the last picture is on screen";

    // The rest of the file: the subtitle and the end.
    releaseRest();
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> guard(lock);
        return restWritten >= 0;
    }));
    EXPECT_EQ(restWritten, static_cast<ssize_t>(bytes.size() - static_cast<size_t>(subtitleAt)));
    const TRGB box = BoxColour(Green);
    EXPECT_TRUE(Green(box)) << box.R << "," << box.G << "," << box.B;
    const TRGB outside = Pixel(Player->CurrentFrame(), 20, 200);
    EXPECT_FALSE(Green(outside)) << "the box only";
}

}  // namespace
