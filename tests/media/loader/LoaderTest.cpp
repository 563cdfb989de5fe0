// The library loader: file names, loading sets from a folder or the system, binding every entry, version
// checks, and what a failed set load leaves loaded.
#include "Exceptions.h"
#include "FFmpegLoader.h"
#include "SysUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace fs = std::filesystem;

namespace {

const char* const SystemLibraryFolder = "/usr/lib/x86_64-linux-gnu";

// Every test starts and ends with nothing loaded and no library folder.
// True when the library was loaded from the system's folder.
bool FromSystem(TLibrary ALibrary)
{
    std::error_code error;
    return fs::equivalent(FFLoader.LoadedPath(ALibrary),
                          std::string(SystemLibraryFolder) + "/" + FFLoader.LibFileName(ALibrary), error);
}

class Loader : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override
    {
        Reset();
        if (!FFolder.empty())
            fs::remove_all(FFolder);
    }

    static void Reset()
    {
        for (int i = 0; i < LibraryCount; ++i)
            FFLoader.Unload(static_cast<TLibrary>(i));
        FFLoader.SetLibraryPath("");
    }

    // A fresh folder under /tmp for library files.
    const std::string& Folder()
    {
        if (FFolder.empty()) {
            char name[] = "/tmp/loader-test-XXXXXX";
            FFolder = mkdtemp(name);
        }
        return FFolder;
    }

    void LinkSystemLibrary(const std::string& AFileName)
    {
        fs::create_symlink(std::string(SystemLibraryFolder) + "/" + AFileName, Folder() + "/" + AFileName);
    }

    void CopyStub(const char* AStub, const std::string& AFileName)
    {
        fs::copy_file(AStub, Folder() + "/" + AFileName);
    }

    std::string FFolder;
};

#define FF_COUNT_BOUND(name) bound += ff::name != nullptr ? 1 : 0;
#define FF_COUNT(name) ++total;

// The number of bound entries of one list, and the list's length.
#define FF_BOUND_OF(LIST) [] { int bound = 0, total = 0; LIST(FF_COUNT_BOUND) LIST(FF_COUNT) return std::pair(bound, total); }()

TEST_F(Loader, LibFileNames)
{
    const struct {
        TLibrary Library;
        const char* FileName;
    } cases[] = {
        {avUtil, "libavutil.so.57"},     {swResample, "libswresample.so.4"}, {swScale, "libswscale.so.6"},
        {avCodec, "libavcodec.so.59"},   {avFormat, "libavformat.so.59"},    {postProc, "libpostproc.so.56"},
        {avFilter, "libavfilter.so.8"},  {avDevice, "libavdevice.so.59"},    {lbSDL, "libSDL-1.2.so.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FFLoader.LibFileName(c.Library), c.FileName);
}

TEST_F(Loader, PlayerSetFromTheSystemBindsEveryEntryAndUnloadClearsThem)
{
    ASSERT_TRUE(FFLoader.Load(PlayerLibraries)) << FFLoader.LastErrMsg();
    EXPECT_TRUE(FFLoader.Loaded(ConverterLibraries));
    EXPECT_TRUE(FFLoader.Loaded(PlayerLibraries));
    EXPECT_FALSE(FFLoader.Loaded(avDevice));

    const std::pair<int, int> lists[] = {
        FF_BOUND_OF(FF_AVUTIL_ENTRIES),  FF_BOUND_OF(FF_SWRESAMPLE_ENTRIES), FF_BOUND_OF(FF_SWSCALE_ENTRIES),
        FF_BOUND_OF(FF_AVCODEC_ENTRIES), FF_BOUND_OF(FF_AVFORMAT_ENTRIES),   FF_BOUND_OF(FF_POSTPROC_ENTRIES),
        FF_BOUND_OF(FF_AVFILTER_ENTRIES), FF_BOUND_OF(FF_SDL_ENTRIES),
    };
    for (const auto& [bound, total] : lists)
        EXPECT_EQ(bound, total);
    EXPECT_NE(ff::SDL_putenv, nullptr);
    EXPECT_NE(ff::SDL_getenv, nullptr);

    // Loaded by bare name from the system's search path, with the versions of the compiled headers.
    EXPECT_TRUE(FromSystem(avCodec)) << FFLoader.LoadedPath(avCodec);
    EXPECT_EQ(FFLoader.LoadedVersion(avUtil).rfind("57.", 0), 0u);
    EXPECT_EQ(FFLoader.LoadedVersion(lbSDL).rfind("1.2.", 0), 0u);

    FFLoader.Unload(PlayerLibraries);
    EXPECT_FALSE(FFLoader.Loaded(avUtil));
    EXPECT_FALSE(FFLoader.Loaded(lbSDL));
    for (const auto& [bound, total] : {FF_BOUND_OF(FF_AVUTIL_ENTRIES), FF_BOUND_OF(FF_SDL_ENTRIES)})
        EXPECT_EQ(bound, 0) << total;
    EXPECT_EQ(ff::SDL_mutexP, nullptr);
    EXPECT_EQ(ff::SDL_putenv, nullptr);
}

TEST_F(Loader, FolderWithoutTheFilesFallsBackToTheSystem)
{
    FFLoader.SetLibraryPath(Folder());
    ASSERT_TRUE(FFLoader.Load(ProbeLibraries)) << FFLoader.LastErrMsg();
    EXPECT_TRUE(FromSystem(avFormat)) << FFLoader.LoadedPath(avFormat);
}

TEST_F(Loader, FolderWithAStubLoadsFromTheFolderAndKeepsWhatOtherSetsUse)
{
    for (const char* name : {"libavutil.so.57", "libswresample.so.4", "libswscale.so.6", "libavcodec.so.59",
                             "libavformat.so.59", "libpostproc.so.56"})
        LinkSystemLibrary(name);
    CopyStub(EMPTY_STUB, "libavfilter.so.8");
    FFLoader.SetLibraryPath(Folder());

    ASSERT_TRUE(FFLoader.Load(ProbeLibraries)) << FFLoader.LastErrMsg();
    // The folder's library is a link to the system's; the dynamic loader names it by the system's path when
    // an earlier load in this process left that one resident, so the two are compared as files.
    std::error_code error;
    EXPECT_TRUE(fs::equivalent(FFLoader.LoadedPath(avCodec), Folder() + "/libavcodec.so.59", error))
        << FFLoader.LoadedPath(avCodec);

    EXPECT_FALSE(FFLoader.Load(ConverterLibraries));
    EXPECT_TRUE(std::regex_match(FFLoader.LastErrMsg(),
                                 std::regex("Load function avfilter_[a-z_]+@libavfilter\\.so\\.8 error: .+")))
        << FFLoader.LastErrMsg();
    // The probe's libraries stay loaded and bound; what the failed call loaded is released.
    EXPECT_TRUE(FFLoader.Loaded(ProbeLibraries));
    EXPECT_NE(ff::avformat_open_input, nullptr);
    EXPECT_FALSE(FFLoader.Loaded(postProc));
    EXPECT_FALSE(FFLoader.Loaded(avFilter));
    const auto [bound, total] = FF_BOUND_OF(FF_AVFILTER_ENTRIES);
    EXPECT_EQ(bound, 0) << total;
}

TEST_F(Loader, PlayerSetFailingOnSdlKeepsTheConverterSet)
{
    FFLoader.SetLibraryPath(Folder());
    CopyStub(EMPTY_STUB, "libSDL-1.2.so.0");
    ASSERT_TRUE(FFLoader.Load(ConverterLibraries)) << FFLoader.LastErrMsg();
    EXPECT_FALSE(FFLoader.Load(PlayerLibraries));
    EXPECT_EQ(FFLoader.LastErrMsg().rfind("Load function SDL_Linked_Version@libSDL-1.2.so.0 error: ", 0), 0u)
        << FFLoader.LastErrMsg();
    // The player's set failing on SDL leaves the converter's set loaded.
    EXPECT_TRUE(FFLoader.Loaded(ConverterLibraries));
    EXPECT_FALSE(FFLoader.Loaded(lbSDL));
}

TEST_F(Loader, LibraryThatCannotBeOpened)
{
    FFLoader.SetLibraryPath(Folder());
    std::ofstream(Folder() + "/libavutil.so.57") << "not a library";
    EXPECT_FALSE(FFLoader.Load(ProbeLibraries));
    EXPECT_EQ(FFLoader.LastErrMsg().rfind("Load library " + Folder() + "/libavutil.so.57 error: ", 0), 0u)
        << FFLoader.LastErrMsg();
    EXPECT_FALSE(FFLoader.Loaded(avUtil));
}

TEST_F(Loader, ForeignVersionIsRefused)
{
    CopyStub(FOREIGN_AVUTIL, "libavutil.so.57");
    FFLoader.SetLibraryPath(Folder());
    EXPECT_FALSE(FFLoader.Load(avUtil));
    EXPECT_EQ(FFLoader.LastErrMsg(),
              Format("Load library %s/libavutil.so.57 error: version 56.70.100 found, %d.%d.%d or a later 57.x needed",
                     Folder(), LIBAVUTIL_VERSION_MAJOR, LIBAVUTIL_VERSION_MINOR, LIBAVUTIL_VERSION_MICRO));
    EXPECT_FALSE(FFLoader.Loaded(avUtil));
    EXPECT_EQ(ff::avutil_version, nullptr);
}

TEST_F(Loader, SetsCountTheirUsers)
{
    ASSERT_TRUE(FFLoader.Load(ProbeLibraries));
    ASSERT_TRUE(FFLoader.Load(ConverterLibraries));
    // Loading a loaded set again loads nothing new.
    ASSERT_TRUE(FFLoader.Load(ProbeLibraries));
    FFLoader.Unload(ConverterLibraries);
    EXPECT_TRUE(FFLoader.Loaded(ProbeLibraries));
    EXPECT_FALSE(FFLoader.Loaded(avFilter));
    FFLoader.Unload(ProbeLibraries);
    EXPECT_TRUE(FFLoader.Loaded(ProbeLibraries));
    FFLoader.Unload(ProbeLibraries);
    EXPECT_FALSE(FFLoader.Loaded(avUtil));
    // Unloading what was never loaded does nothing.
    FFLoader.Unload(PlayerLibraries);
    EXPECT_FALSE(FFLoader.Loaded(PlayerLibraries));
}

TEST_F(Loader, EmptySetIsAnAssertionFailure)
{
    for (auto call : {+[] { FFLoader.Load(TLibraries{}); }, +[] { (void)FFLoader.Loaded(TLibraries{}); },
                      +[] { FFLoader.Unload(TLibraries{}); }}) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const EAssertionFailed& e) {
            EXPECT_STREQ(e.what(), "Assertion failure");
        }
    }
}

TEST_F(Loader, CodecLockIsOneRecursiveLock)
{
    TCriticalSection& lock = CodecLock();
    EXPECT_EQ(&lock, &CodecLock());
    lock.Enter();
    EXPECT_TRUE(lock.TryEnter());
    lock.Leave();
    lock.Leave();
}

}  // namespace
