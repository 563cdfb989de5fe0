// File names handed to the libraries, and the engine's own file I/O under them.
#include "FFmpegLoader.h"
#include "FFUtils.h"
#include "Streams.h"
#include "SysUtils.h"
#include "UnicodeProtocol.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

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

    // The names in a folder (hidden ones too), sorted.
    static std::vector<std::string> Listing(const std::string& AFolder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(AFolder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string Content(const std::string& APath)
    {
        std::ifstream in(APath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void Write(TFFFileIO& AIO, const std::string& AText)
    {
        std::string text = AText;
        ASSERT_EQ(AIO.Context()->write_packet(AIO.Context()->opaque, reinterpret_cast<uint8_t*>(text.data()),
                      int(text.size())),
            int(text.size()));
    }
    // Sets a file's modification time a minute back.
    static void Age(const std::string& APath)
    {
        timespec times[2] = {{std::time(nullptr) - 60, 0}, {std::time(nullptr) - 60, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, APath.c_str(), times, 0), 0) << APath;
    }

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

TEST_F(FileNames, AnOutputTakesItsNameOnlyAtTheCommit)
{
    const std::string name = FFolder + "/out.avi";
    std::ofstream(name) << "old content";
    ASSERT_EQ(chmod(name.c_str(), 0640), 0);
    TFFFileIO io;
    ASSERT_EQ(io.OpenOutput(name), 0);
    ASSERT_TRUE(io.Temporary());
    EXPECT_TRUE(io.Created());
    // Beside the output, hidden, until the commit; the old file is untouched meanwhile.
    EXPECT_EQ(Listing(FFolder), (std::vector<std::string>{io.TemporaryName(), "out.avi"}));
    EXPECT_EQ(io.TemporaryName().rfind(".out.avi.~", 0), 0u) << io.TemporaryName();
    ASSERT_EQ(io.Truncate(), 0);
    Write(io, "new");
    ASSERT_EQ(io.Close(), 0);
    EXPECT_EQ(Content(name), "old content");
    ASSERT_EQ(io.Commit(), 0);
    EXPECT_FALSE(io.Temporary());
    EXPECT_EQ(Content(name), "new");
    EXPECT_EQ(fs::status(name).permissions() & fs::perms::all, fs::perms(0640)) << "the replaced file's mode is kept";
    EXPECT_EQ(Listing(FFolder), std::vector<std::string>{"out.avi"});

    // Not committed: closed and discarded, or dropped, nothing is left and an old file stays.
    for (const bool discard : {true, false}) {
        {
            TFFFileIO other;
            ASSERT_EQ(other.OpenOutput(FFolder + "/new.avi"), 0);
            ASSERT_EQ(other.OpenOutput(name), 0);
            Write(other, "lost");
            if (discard) {
                ASSERT_EQ(other.Close(), 0);
                other.Discard();
            }
        }
        EXPECT_EQ(Listing(FFolder), std::vector<std::string>{"out.avi"}) << discard;
        EXPECT_EQ(Content(name), "new");
    }
}

TEST_F(FileNames, OutputsThatAreNoRegularFilesAreWrittenDirectly)
{
    // A device, and a FIFO with a reader.
    TFFFileIO device;
    ASSERT_EQ(device.OpenOutput("/dev/null"), 0);
    EXPECT_FALSE(device.Temporary());
    const std::string fifo = FFolder + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    TFFFileIO pipe;
    ASSERT_EQ(pipe.OpenOutput(fifo), 0);
    EXPECT_FALSE(pipe.Temporary());
    Write(pipe, "through");
    char buffer[16] = {};
    EXPECT_EQ(read(reader, buffer, sizeof buffer), 7);
    close(reader);
    EXPECT_EQ(pipe.Close(), 0);
    EXPECT_EQ(pipe.Commit(), 0);
    EXPECT_TRUE(fs::is_fifo(fifo));

    // A link to a regular file: the file behind it gets the output, the link stays a link.
    fs::create_directory(FFolder + "/files");
    const std::string target = FFolder + "/files/target.avi";
    std::ofstream(target) << "old";
    const std::string link = FFolder + "/link.avi";
    fs::create_symlink(target, link);
    TFFFileIO linked;
    ASSERT_EQ(linked.OpenOutput(link), 0);
    ASSERT_TRUE(linked.Temporary());
    EXPECT_EQ(Listing(FFolder + "/files").size(), 2u) << "the temporary lies beside the file behind the link";
    Write(linked, "new");
    ASSERT_EQ(linked.Close(), 0);
    ASSERT_EQ(linked.Commit(), 0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Content(target), "new");
    EXPECT_EQ(Listing(FFolder + "/files"), std::vector<std::string>{"target.avi"});

    // A file that may not be written is not replaced.
    const std::string locked = FFolder + "/locked.avi";
    std::ofstream(locked) << "keep";
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    if (access(locked.c_str(), W_OK) != 0) {
        TFFFileIO refused;
        EXPECT_EQ(refused.OpenOutput(locked), AVERROR(EACCES));
        EXPECT_EQ(Content(locked), "keep");
    }
    TFFFileIO missing;
    EXPECT_EQ(missing.OpenOutput(FFolder + "/none/x.avi"), AVERROR(ENOENT));
}

TEST_F(FileNames, AnOutputThatKeepsTheEarlierFileTakesTheNextFreeName)
{
    // The earlier file stays; the output takes the first numbered name no file has, its extension kept.
    const struct {
        std::string Name;
        std::vector<std::string> Taken;
        std::string Kept;
    } cases[] = {
        {"out.avi", {}, "out.avi"},
        {"out.avi", {"out.avi"}, "out_1.avi"},
        {"out.avi", {"out.avi", "out_1.avi", "out_3.avi"}, "out_2.avi"},
        {"out.tar.mp4", {"out.tar.mp4"}, "out.tar_1.mp4"},
        {"noext", {"noext"}, "noext_1"},
        {".hidden", {".hidden"}, ".hidden_1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string folder = FFolder + "/keep";
        fs::create_directory(folder);
        for (const std::string& taken : c.Taken)
            std::ofstream(folder + "/" + taken) << "earlier " << taken;
        TFFFileIO io;
        ASSERT_EQ(io.OpenOutput(folder + "/" + c.Name), 0);
        Write(io, "new");
        ASSERT_EQ(io.Close(), 0);
        ASSERT_EQ(io.Commit(true), 0);
        EXPECT_EQ(io.KeptAs(), c.Kept == c.Name ? std::string() : folder + "/" + c.Kept);
        EXPECT_EQ(Content(folder + "/" + c.Kept), "new");
        for (const std::string& taken : c.Taken)
            EXPECT_EQ(Content(folder + "/" + taken), "earlier " + taken);
        EXPECT_EQ(Listing(folder).size(), c.Taken.size() + 1) << "no temporary is left";
        fs::remove_all(folder);
    }
}

TEST_F(FileNames, APathNoFileCanHaveIsRefusedBeforeAnythingIsMade)
{
    // A name longer than its folder's file system takes, or a whole path longer than the system takes, is
    // refused at once with the system's reason, whatever a lookup of it answers (some file systems answer
    // "not found", and the output would then run to its end to fail at the rename); names just within
    // both limits are written and committed.
    const long nameMax = pathconf(FFolder.c_str(), _PC_NAME_MAX);
    ASSERT_GT(nameMax, 0);
    std::string wide;
    for (int i = 0; i < 84; ++i)
        wide += "字";
    ASSERT_GT((wide + ".avi").size(), size_t(nameMax)) << "256 bytes";
    ASSERT_LE((wide + ".ts").size(), size_t(nameMax)) << "255 bytes";
    // A folder whose path leaves room for a name of 100 bytes within PATH_MAX (which counts the final NUL).
    constexpr size_t Room = 100;
    std::string deep = FFolder;
    while (deep.size() < PATH_MAX - 2 - Room) {
        const size_t left = PATH_MAX - 2 - Room - deep.size();
        const size_t part = left <= 201 ? left - 1 : left <= 402 ? left / 2 : 200;
        deep += "/" + std::string(part, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0) << deep.size();
    }
    ASSERT_EQ(deep.size() + 1 + Room, size_t(PATH_MAX - 1));
    const struct {
        std::string Folder, Name;
        bool Fits;
    } cases[] = {
        {FFolder, wide + ".avi", false},
        {FFolder, wide + ".ts", true},
        {deep, std::string(Room - 4, 'n') + ".avi", true},
        {deep, std::string(Room - 3, 'n') + ".avi", false},
    };
    for (const auto& c : cases) {
        const std::string path = c.Folder + "/" + c.Name;
        SCOPED_TRACE(std::to_string(path.size()) + " bytes, the name " + std::to_string(c.Name.size()));
        const int expected = c.Fits ? 0 : AVERROR(ENAMETOOLONG);
        EXPECT_EQ(TFFFileIO::CheckCreatable(path), expected);
        TFFFileIO io;
        ASSERT_EQ(io.OpenOutput(path), expected);
        if (c.Fits) {
            Write(io, "whole");
            ASSERT_EQ(io.Close(), 0);
            ASSERT_EQ(io.Commit(true), 0);
            EXPECT_EQ(Content(path), "whole");
            ASSERT_EQ(unlink(path.c_str()), 0);
        } else {
            EXPECT_FALSE(io.Temporary());
            EXPECT_EQ(LibErrorText(c.Name, expected), c.Name + ": File name too long");
        }
        EXPECT_EQ(Listing(c.Folder).size(), c.Folder == deep ? 0u : 1u) << "nothing is left beside it";
    }
}

TEST_F(FileNames, AnEndlessDeviceReadsUntilItsLimitWithoutAUsefulMark)
{
    // /dev/zero gives data for ever: reads fail once the limit is passed with nothing marked useful, and
    // go on as long as the reader marks what it made of them; a file known to hold media is not counted.
    std::vector<uint8_t> buffer(1 << 20);
    auto readAll = [&](TFFFileIO& AIO, int64_t ABytes, bool AMark) {
        for (int64_t done = 0; done < ABytes;) {
            const int r = AIO.Context()->read_packet(AIO.Context()->opaque, buffer.data(), int(buffer.size()));
            if (r < 0)
                return r;
            done += r;
            if (AMark)
                AIO.MarkUseful();
        }
        return 0;
    };
    TFFFileIO unmarked, marked, ended;
    for (TFFFileIO* io : {&unmarked, &marked, &ended})
        ASSERT_EQ(io->OpenRead("/dev/zero"), 0);
    EXPECT_EQ(readAll(unmarked, UselessReadLimit * 2, false), AVERROR_NO_MEDIA);
    EXPECT_TRUE(unmarked.Exhausted());
    EXPECT_EQ(readAll(marked, UselessReadLimit * 2, true), 0);
    EXPECT_FALSE(marked.Exhausted());
    ended.EndReadLimit();
    EXPECT_EQ(readAll(ended, UselessReadLimit * 2, false), 0);
    EXPECT_FALSE(ended.Exhausted());
    // The reason, as the probe and the conversion give it.
    EXPECT_EQ(LibErrorText("x", AVERROR_NO_MEDIA), "x: Nothing usable was found in the data read from it");
}

TEST_F(FileNames, AnOutputWhoseFolderWentAwayIsNotCommitted)
{
    // The folder removed, or moved elsewhere, while the output was written.
    for (const bool moved : {false, true}) {
        const std::string folder = FFolder + "/out";
        fs::create_directory(folder);
        TFFFileIO io;
        ASSERT_EQ(io.OpenOutput(folder + "/x.avi"), 0);
        Write(io, "data");
        ASSERT_EQ(io.Close(), 0);
        if (moved)
            fs::rename(folder, FFolder + "/elsewhere");
        else
            fs::remove_all(folder);
        EXPECT_EQ(io.Commit(), AVERROR(ENOENT)) << moved;
        EXPECT_FALSE(io.Temporary());
        EXPECT_FALSE(fs::exists(folder));
        if (moved) {
            EXPECT_TRUE(Listing(FFolder + "/elsewhere").empty()) << "the temporary is removed";
            fs::remove_all(FFolder + "/elsewhere");
        }
    }
}

TEST_F(FileNames, LeftoverTemporariesGoOthersStay)
{
    // Another process opens an output in the folder and either dies at once without closing it (a killed
    // program: its temporary is left) or lives on writing it. Returns the temporary's name.
    auto otherProcess = [&](const std::string& AOutput, bool ALives, pid_t& APid) {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        APid = fork();
        if (APid == 0) {
            TFFFileIO io;
            const bool opened = io.OpenOutput(AOutput) == 0;
            const std::string name = opened ? io.TemporaryName() : std::string();
            if (write(ready[1], name.c_str(), name.size() + 1) < 0 || !ALives)
                _exit(opened ? 0 : 1);
            for (;;)
                pause();
        }
        close(ready[1]);
        char name[512] = {};
        EXPECT_GT(read(ready[0], name, sizeof name), 1);
        close(ready[0]);
        if (!ALives)
            waitpid(APid, nullptr, 0);
        return std::string(name);
    };
    pid_t dead = 0, writer = 0;
    const std::string leftover = otherProcess(FFolder + "/a.avi", false, dead);
    const std::string written = otherProcess(FFolder + "/w.avi", true, writer);
    EXPECT_EQ(leftover.rfind(".a.avi.~", 0), 0u) << leftover;
    // This process's own temporary, closed but not yet committed.
    TFFFileIO own;
    ASSERT_EQ(own.OpenOutput(FFolder + "/own.avi"), 0);
    ASSERT_EQ(own.Close(), 0);
    // Files of a similar shape that are not the engine's.
    std::string wrongCheck = leftover;
    wrongCheck[wrongCheck.size() - 5] = wrongCheck[wrongCheck.size() - 5] == '0' ? '1' : '0';
    const std::vector<std::string> strangers = {wrongCheck, ".a.avi.tmp", "a.avi.~0123456789abcdef.tmp",
                                                ".a.avi.~0123456789ABCDEF.tmp", ".~0123456789abcdef.tmp"};
    for (const std::string& name : strangers)
        std::ofstream(FFolder + "/" + name) << "user data";
    for (const std::string& name : Listing(FFolder))
        Age(FFolder + "/" + name);
    // A leftover of a program killed a moment ago is young: its writer may be another one just starting.
    const std::string young = otherProcess(FFolder + "/y.avi", false, dead);

    // The next output opened in that folder removes the old leftover, and only it.
    TFFFileIO next;
    ASSERT_EQ(next.OpenOutput(FFolder + "/b.avi"), 0);
    std::vector<std::string> expected = strangers;
    for (const std::string& name : {written, own.TemporaryName(), young, next.TemporaryName()})
        expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listing(FFolder), expected);
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
}

TEST_F(FileNames, SameLocalFileByIdentityOrByFolderAndName)
{
    const std::string a = FFolder + "/a.avi";
    std::ofstream(a) << "x";
    fs::create_hard_link(a, FFolder + "/hard.avi");
    fs::create_directory(FFolder + "/sub");
    EXPECT_TRUE(SameLocalFile(a, FFolder + "/./a.avi"));
    EXPECT_TRUE(SameLocalFile(a, FFolder + "/hard.avi"));
    EXPECT_TRUE(SameLocalFile(a, FFolder + "/sub/../a.avi"));
    // Names not taken yet: the same name in the same folder.
    EXPECT_TRUE(SameLocalFile(FFolder + "/new.avi", FFolder + "/sub/../new.avi"));
    EXPECT_FALSE(SameLocalFile(FFolder + "/new.avi", FFolder + "/sub/new.avi"));
    EXPECT_FALSE(SameLocalFile(a, FFolder + "/sub/a.avi"));
    EXPECT_FALSE(SameLocalFile("http://example.invalid/a.avi", "http://example.invalid/a.avi"));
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
