// File names handed to the libraries, and the engine's own file I/O under them.
#include "FFmpegLoader.h"
#include "FFUtils.h"
#include "Streams.h"
#include "SysUtils.h"
#include "UnicodeProtocol.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

const std::string Fixtures = TEST_FIXTURES_DIR;

class FileNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FFLoader.Load(ProbeLibraries)) << FFLoader.LastErrMsg();
        char folder[] = "/tmp/fileio-test-XXXXXX";
        FFolder = mkdtemp(folder);
    }
    void TearDown() override { fs::remove_all(FFolder); }

    std::string FFolder;
};

TEST_F(FileNames, NarrowAndWiden)
{
    const struct {
        const char* Name;
        const char* Narrow;
    } cases[] = {
        {"/tmp/a.mp4", "file:/tmp/a.mp4"},
        {"a:b.mp4", "file:a:b.mp4"},
        {"测试 视频 it's \"q\".mp4", "file:测试 视频 it's \"q\".mp4"},
        {"-leading.mp4", "file:-leading.mp4"},
        {"C:\\video.avi", "file:C:\\video.avi"},
        {"http://example.invalid/x.mp4", "http://example.invalid/x.mp4"},
        {"udp://127.0.0.1:1234", "udp://127.0.0.1:1234"},
        {"pipe:1", "pipe:1"},
        {"HTTP://x", "file:HTTP://x"},       // schemes are matched as written
        {"file:x.mp4", "file:file:x.mp4"},   // a local file named so
        {"unicode:utf8:测试:x.mp4", "file:测试:x.mp4"},
        {"dir/http:x.mp4", "file:dir/http:x.mp4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NarrowFileName(c.Name), c.Narrow) << c.Name;
        const std::string back = std::string(c.Name).rfind("unicode:utf8:", 0) == 0 ? std::string(c.Name).substr(13)
                                                                                    : std::string(c.Name);
        EXPECT_EQ(WidenFileName(NarrowFileName(c.Name)), back) << c.Name;
    }
    EXPECT_FALSE(NeedsUnicodeProtocol("测试.mp4"));
    EXPECT_FALSE(NeedsUnicodeProtocol("plain.mp4"));
}

TEST_F(FileNames, ExistingLocalFileNamedLikeAUrlStaysLocal)
{
    // A relative name means the current folder.
    const std::string name = "http:file-names-test.mp4";
    EXPECT_EQ(NarrowFileName(name), name);
    std::ofstream(name) << "x";
    EXPECT_EQ(NarrowFileName(name), "file:" + name);
    fs::remove(name);
}

TEST_F(FileNames, UnicodeURLs)
{
    EXPECT_FALSE(IsUnicodeURL("unicode:utf8:"));
    EXPECT_TRUE(IsUnicodeURL("unicode:utf8:a"));
    EXPECT_FALSE(IsUnicodeURL("unicode:utf16:a"));
    EXPECT_EQ(MakeUnicodeURL("测试.mp4"), "unicode:utf8:测试.mp4");
    EXPECT_EQ(UnicodeURLToFileName("unicode:utf8:C:\\测试.mp4"), "C:\\测试.mp4");
    EXPECT_EQ(WidenFileName("unicode:utf8:C:\\a:b.mp4"), "C:\\a:b.mp4");
    EXPECT_EQ(WidenFileName("http://x/y"), "http://x/y");
}


TEST_F(FileNames, OpenReadFailures)
{
    TFFFileIO io;
    EXPECT_EQ(io.OpenRead(FFolder + "/none.mp4"), AVERROR(ENOENT));
    EXPECT_EQ(io.OpenRead(FFolder), AVERROR(EISDIR));
    EXPECT_EQ(LibErrorText(FFolder, AVERROR(EISDIR)), FFolder + ": Is a directory");
    EXPECT_EQ(io.Context(), nullptr);
}

TEST_F(FileNames, ReadSeekAndSize)
{
    const std::string name = FFolder + "/data.bin";
    std::ofstream(name, std::ios::binary) << "0123456789";
    TFFFileIO io;
    ASSERT_EQ(io.OpenRead(name), 0);
    // The context's own callbacks, as the libraries call them.
    AVIOContext* context = io.Context();
    uint8_t buffer[8] = {};
    EXPECT_EQ(context->seek(context->opaque, 0, AVSEEK_SIZE), 10);
    EXPECT_EQ(context->seek(context->opaque, 6, SEEK_SET | AVSEEK_FORCE), 6);
    EXPECT_EQ(context->read_packet(context->opaque, buffer, 8), 4);
    EXPECT_EQ(std::string(buffer, buffer + 4), "6789");
    // The end of the file is an error code, never 0.
    EXPECT_EQ(context->read_packet(context->opaque, buffer, 8), AVERROR_EOF);
    EXPECT_EQ(ff::avio_size(context), 10);
    EXPECT_EQ(io.Close(), 0);
}

TEST_F(FileNames, WriterKeepsAnExistingFileUntilTruncated)
{
    const std::string name = FFolder + "/out.bin";
    std::ofstream(name) << "old content";
    TFFFileIO io;
    ASSERT_EQ(io.OpenWrite(name), 0);
    EXPECT_FALSE(io.Created());
    EXPECT_TRUE(io.IsRegularFile());
    EXPECT_EQ(fs::file_size(name), 11u);
    // The same file under another spelling and through a hard link.
    EXPECT_TRUE(io.SameFile(FFolder + "/./out.bin"));
    fs::create_hard_link(name, FFolder + "/link.bin");
    EXPECT_TRUE(io.SameFile(FFolder + "/link.bin"));
    ASSERT_EQ(io.Truncate(), 0);
    EXPECT_TRUE(io.Truncated());
    uint8_t text[] = {'n', 'e', 'w'};
    EXPECT_EQ(io.Context()->write_packet(io.Context()->opaque, text, 3), 3);
    EXPECT_EQ(io.Close(), 0);
    std::ifstream in(name);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "new");

    TFFFileIO created;
    ASSERT_EQ(created.OpenWrite(FFolder + "/new.bin"), 0);
    EXPECT_TRUE(created.Created());
    EXPECT_FALSE(created.SameFile(name));
}

TEST_F(FileNames, WriteErrorsReachClose)
{
    TFFFileIO io;
    ASSERT_EQ(io.OpenWrite("/dev/full"), 0);
    EXPECT_FALSE(io.IsRegularFile());
    uint8_t block[4096] = {};
    const int result = io.Context()->write_packet(io.Context()->opaque, block, sizeof block);
    EXPECT_EQ(result, AVERROR(ENOSPC));
    EXPECT_EQ(LibErrorText("/dev/full", result), "/dev/full: No space left on device");
}

TEST_F(FileNames, OpenMediaInputByAnyName)
{
    for (const char* name : {"av.mp4", "a:b.mp4", "测试 视频.mp4", "测试 视频 a:b.mp4", "http:local.mp4", "still.jpg"}) {
        const std::string path = Fixtures + "/" + name;
        AVFormatContext* context = nullptr;
        std::unique_ptr<TFFFileIO> io;
        ASSERT_EQ(OpenMediaInput(&context, path, nullptr, nullptr, io), 0) << name;
        EXPECT_EQ(WidenFileName(context->url), path);
        EXPECT_GT(context->nb_streams, 0u) << name;
        CloseMediaInput(&context, io);
        EXPECT_EQ(context, nullptr);
    }
    for (const char* name : {"text.mp4", "empty.mp4"}) {
        AVFormatContext* context = nullptr;
        std::unique_ptr<TFFFileIO> io;
        EXPECT_EQ(OpenMediaInput(&context, Fixtures + "/" + name, nullptr, nullptr, io), AVERROR_INVALIDDATA) << name;
        EXPECT_EQ(context, nullptr);
        EXPECT_EQ(io, nullptr);
    }
}

TEST_F(FileNames, StreamNamesReadTheirRegisteredStream)
{
    auto* stream = new TMemoryStream();
    stream->LoadFromFile(Fixtures + "/av.mp4");
    const std::string name = Format("stream:%d:%s", reinterpret_cast<uintptr_t>(stream), "private data");
    AVFormatContext* context = nullptr;
    std::unique_ptr<TFFFileIO> io;
    // Not registered: the name stands for nothing.
    EXPECT_EQ(OpenMediaInput(&context, name, nullptr, nullptr, io), AVERROR_PROTOCOL_NOT_FOUND);
    EXPECT_EQ(FindMediaStream("stream:12:x"), nullptr);
    EXPECT_EQ(FindMediaStream("stream:abc"), nullptr);

    RegisterMediaStream(stream);
    EXPECT_EQ(FindMediaStream(name), stream);
    ASSERT_EQ(OpenMediaInput(&context, name, nullptr, nullptr, io), 0);
    EXPECT_EQ(std::string(context->iformat->name), "mov,mp4,m4a,3gp,3g2,mj2");
    EXPECT_EQ(ff::avio_size(context->pb), stream->Size());
    CloseMediaInput(&context, io);
    UnregisterMediaStream(stream);
    EXPECT_EQ(FindMediaStream(name), nullptr);
    stream->Free();
}

}  // namespace
