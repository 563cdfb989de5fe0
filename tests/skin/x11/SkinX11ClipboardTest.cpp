// Skin bitmaps on the X clipboard: a bitmap the program copies is read by another client (xclip) as PNG and
// BMP, and pictures another client offers come back into a picture in each type the clipboard object reads.
#include "HangDeadline.h"
#include "X11TestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "Clipbrd.h"
#include "Codecs.h"
#include "Exceptions.h"
#include "Graphics.h"
#include "Streams.h"
#include "Surface.h"
#include "bsEffects.h"

extern char** environ;

namespace {

// xclip as a child process: its standard output collected while the UI loop runs (the program answers the
// selection requests of the child on this thread).
class TXclip {
public:
    // Starts xclip with Args; with Input, the file becomes its standard input.
    bool Start(const std::vector<std::string>& Args, const std::string& Input = {})
    {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        if (!Input.empty())
            posix_spawn_file_actions_addopen(&fa, 0, Input.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);   // its progress lines
        std::vector<std::string> all{"xclip", "-selection", "clipboard"};
        all.insert(all.end(), Args.begin(), Args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawnp(&FPid, "xclip", &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[1]);
        FOut = out[0];
        ::fcntl(FOut, F_SETFL, O_NONBLOCK);
        return rc == 0;
    }
    // Pumps the UI loop until xclip has ended; its exit status, -1 when it hung.
    int Wait(int TimeoutMs = HangMs)
    {
        int status = 0;
        bool ended = false;
        PumpUntil(
            [&] {
                Drain();
                ended = ::waitpid(FPid, &status, WNOHANG) == FPid;
                return ended;
            },
            TimeoutMs);
        if (!ended) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, &status, 0);
        }
        Drain();
        ::close(FOut);
        FOut = -1;
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~TXclip()
    {
        if (FOut >= 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
            ::close(FOut);
        }
    }
    std::string Out;

private:
    void Drain()
    {
        char buf[65536];
        ssize_t n;
        while ((n = ::read(FOut, buf, sizeof buf)) > 0)
            Out.append(buf, size_t(n));
    }
    pid_t FPid = -1;
    int FOut = -1;
};

// Runs xclip to its end, pumping meanwhile; what it printed, or "(failed)".
std::string XclipOutput(const std::vector<std::string>& Args)
{
    TXclip x;
    if (!x.Start(Args))
        return "(failed)";
    return x.Wait() == 0 ? x.Out : "(failed)";
}

using SkinX11Clipboard = TX11Test;

// A surface of W x H 32-bit pixels, pixel (x, y) = 0x00RRGGBB of Color(x, y).
TSurfacePtr Pixels(int W, int H, uint32_t (*Color)(int, int))
{
    TSurfacePtr s = TSurface::Create(W, H, 32, true);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            reinterpret_cast<uint32_t*>(s->ScanLine(y))[x] = Color(x, y);
    return s;
}

uint32_t Pattern(int X, int Y) { return uint32_t((X * 40) << 16 | (Y * 60) << 8 | (X + Y) * 20); }
uint32_t Flat(int, int) { return 0x2080C0; }

uint32_t Rgb(TBitmap& B, int X, int Y) { return reinterpret_cast<const uint32_t*>(B.ScanLine(Y))[X] & 0xFFFFFF; }

}   // namespace

TEST_F(SkinX11Clipboard, ASkinBitmapCopiedIsReadByAnotherClientAsPngAndBmp)
{
    ShowPlain("clip", 100, 100, 200, 150);
    TbsBitmap b;
    b.SetSize(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            b.Bits()[y * 5 + x] = bsColor(x * 40, y * 60, (x + y) * 20, 255);
    Clipboard()->Assign(&b);
    EXPECT_TRUE(Clipboard()->HasPicture());

    const std::string targets = XclipOutput({"-t", "TARGETS", "-o"});
    EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
    EXPECT_NE(targets.find("image/bmp"), std::string::npos) << targets;
    EXPECT_EQ(targets.find("UTF8_STRING"), std::string::npos) << targets;

    const std::string png = XclipOutput({"-t", "image/png", "-o"});
    ASSERT_TRUE(IsPng(reinterpret_cast<const uint8_t*>(png.data()), png.size())) << png.size();
    const TPngData data = DecodePng(reinterpret_cast<const uint8_t*>(png.data()), png.size());
    ASSERT_EQ(data.Width, 5);
    ASSERT_EQ(data.Height, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint8_t* p = data.Pixels->ScanLine(y) + x * 3;
            EXPECT_EQ(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0], Pattern(x, y)) << x << "," << y;
        }
    const std::string bmp = XclipOutput({"-t", "image/bmp", "-o"});
    TBitmap viaBmp;
    TReadOnlyMemoryStream stream(bmp.data(), int64_t(bmp.size()));
    viaBmp.LoadFromStream(&stream);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(Rgb(viaBmp, x, y), Pattern(x, y)) << x << "," << y;
    // The program reads its own picture back without asking the server.
    TBitmap own;
    own.Assign(Clipboard());
    ASSERT_EQ(own.Width(), 5);
    EXPECT_EQ(Rgb(own, 4, 2), Pattern(4, 2));
}

TEST_F(SkinX11Clipboard, PicturesAnotherClientOffersComeBackInEveryTypeRead)
{
    ShowPlain("paste", 100, 100, 200, 150);
    const TSurfacePtr pattern = Pixels(6, 4, Pattern);
    const TSurfacePtr flat = Pixels(6, 4, Flat);
    struct TCase {
        const char* Type;
        TBytes Bytes;
        uint32_t (*Color)(int, int);
    } cases[] = {
        {"image/png", EncodePng(*pattern, nullptr, 6), Pattern},
        {"image/bmp", EncodeBmp(*pattern), Pattern},
        {"image/jpeg", EncodeJpeg(*flat, 95, false, false), Flat},
        {"image/gif", EncodeGif(*Quantize(*pattern), -1), Pattern},
    };
    for (const TCase& c : cases) {
        // A file of this process's own: copies of the suite may run side by side.
        const std::string file = std::string(TEST_BINARY_DIR) + "/clipboard_offer-" + std::to_string(getpid()) + ".bin";
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(c.Bytes.data()),
                                                    std::streamsize(c.Bytes.size()));
        SetClipboardText("mine");
        TXclip offer;
        ASSERT_TRUE(offer.Start({"-t", c.Type, "-i", "-quiet"}, file)) << c.Type;
        // The other client owns the clipboard once the program's text is gone from it (it offers no text).
        ASSERT_TRUE(PumpUntil([&] { return GetClipboardText() != "mine"; }, HangMs)) << c.Type;
        EXPECT_TRUE(Clipboard()->HasPicture()) << c.Type;
        TPicture pic;
        pic.Assign(Clipboard());
        ASSERT_EQ(pic.Width(), 6) << c.Type;
        ASSERT_EQ(pic.Height(), 4) << c.Type;
        TBitmap shown;
        shown.SetPixelFormat(pf32bit);
        shown.SetSize(6, 4);
        shown.Canvas()->Draw(0, 0, pic.Graphic());
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                const uint32_t got = Rgb(shown, x, y), want = c.Color(x, y);
                for (int shift : {0, 8, 16})
                    EXPECT_NEAR(int(got >> shift & 0xFF), int(want >> shift & 0xFF), 6)
                        << c.Type << " " << x << "," << y;
            }
        // Taking the clipboard back ends the other client.
        SetClipboardText("mine again");
        EXPECT_EQ(offer.Wait(), 0) << c.Type;
        std::remove(file.c_str());
    }
    // Text is no picture.
    EXPECT_FALSE(Clipboard()->HasPicture());
    TPicture none;
    EXPECT_THROW(none.Assign(Clipboard()), EInvalidGraphic);
}
