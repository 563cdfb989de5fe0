/*
 * Opens the media libraries at run time, points the ff:: entry variables at their functions and
 * closes them again. A table gives each library's file name, binding routines and accepted
 * versions; a shared state block holds handles, use counts and the last error text. Loading one
 * library opens it, binds it, checks its version and only then marks it usable. Loading a set does
 * this in table order and counts a user per library; unloading a set walks backwards and closes a
 * library once its count is zero. The end of the file holds the process-wide codec lock and the
 * deleter that frees codec contexts under it.
 */
#include "FFmpegLoader.h"

#include "Exceptions.h"
#include "FFmpegLogger.h"
#include "FFmpegOwners.h"
#include "MyUtils.h"

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

// Constant-initialised, so the object is ready before any dynamic initialiser in the program runs.
constinit TFFmpegLoader FFLoader;

namespace {

// One binding and one unbinding routine per library, generated from its entry list.
#define FF_BIND(name) ff::name = reinterpret_cast<decltype(ff::name)>(BindEntry(ALibName, AHandle, #name));
#define FF_UNBIND(name) ff::name = nullptr;
// Each entry list is expanded twice, once to bind and once to clear, so an entry added to a list
// is covered by both routines.
#define FF_FIXUP_PAIR(lib, LIST)                                                                               \
    void Fixup_##lib(const std::string& ALibName, void* AHandle) { LIST(FF_BIND) }                              \
    void Unfix_##lib() { LIST(FF_UNBIND) }
FF_ALL_ENTRY_LISTS(FF_FIXUP_PAIR)
#undef FF_FIXUP_PAIR
#undef FF_UNBIND
#undef FF_BIND

// SDL 1.2 takes its environment routines from the C library (they are macros in its header).
void FixupSDL(const std::string& ALibName, void* AHandle)
{
    Fixup_lbSDL(ALibName, AHandle);
    ff::SDL_putenv = ::putenv;
    ff::SDL_getenv = ::getenv;
}

void UnfixSDL()
{
    Unfix_lbSDL();
    ff::SDL_putenv = nullptr;
    ff::SDL_getenv = nullptr;
}

unsigned SDLVersion()
{
    const SDL_version* v = ff::SDL_Linked_Version();
    // Packed like FFmpeg's version numbers: 1.2.15 becomes 0x01020F. The 0 given for a null
    // pointer fails the series check in Load.
    return v ? (unsigned(v->major) << 16) | (unsigned(v->minor) << 8) | v->patch : 0;
}

using TFixupProc = void (*)(const std::string& ALibName, void* AHandle);
using TUnfixProc = void (*)();

// A library row. A loaded library is accepted when its version lies in the series of MinVersion (the bits
// above SeriesShift equal) and is not older than MinVersion: FFmpeg libraries of the same major, not older
// than the headers the engine was compiled against (minor versions append struct fields), SDL 1.2.x.
struct TLibraryItem {
    const char* Name;
    int Version;
    TFixupProc Fixup;
    TUnfixProc Unfix;
    // Calls through an entry variable, so it may run only after Fixup has bound the library.
    unsigned (*LinkedVersion)();
    unsigned MinVersion;
    // With a shift of 16 only the major must match; SDL's 8 makes major and minor both part of the
    // series.
    int SeriesShift;
};

#define FF_VERSION_OF(fn) [] { return static_cast<unsigned>(ff::fn()); }
// Indexed by TLibrary, so the rows must stay in the order of that enum. Set loads go down the
// table and set unloads go up it, which keeps avutil, needed by the other FFmpeg libraries, open
// longest.
const TLibraryItem LibraryItems[LibraryCount] = {
    {"avutil", LIBAVUTIL_VERSION_MAJOR, Fixup_avUtil, Unfix_avUtil, FF_VERSION_OF(avutil_version),
     LIBAVUTIL_VERSION_INT, 16},
    {"swresample", LIBSWRESAMPLE_VERSION_MAJOR, Fixup_swResample, Unfix_swResample,
     FF_VERSION_OF(swresample_version), LIBSWRESAMPLE_VERSION_INT, 16},
    {"swscale", LIBSWSCALE_VERSION_MAJOR, Fixup_swScale, Unfix_swScale, FF_VERSION_OF(swscale_version),
     LIBSWSCALE_VERSION_INT, 16},
    {"avcodec", LIBAVCODEC_VERSION_MAJOR, Fixup_avCodec, Unfix_avCodec, FF_VERSION_OF(avcodec_version),
     LIBAVCODEC_VERSION_INT, 16},
    {"avformat", LIBAVFORMAT_VERSION_MAJOR, Fixup_avFormat, Unfix_avFormat, FF_VERSION_OF(avformat_version),
     LIBAVFORMAT_VERSION_INT, 16},
    {"postproc", LIBPOSTPROC_VERSION_MAJOR, Fixup_postProc, Unfix_postProc, FF_VERSION_OF(postproc_version),
     LIBPOSTPROC_VERSION_INT, 16},
    {"avfilter", LIBAVFILTER_VERSION_MAJOR, Fixup_avFilter, Unfix_avFilter, FF_VERSION_OF(avfilter_version),
     LIBAVFILTER_VERSION_INT, 16},
    // Never loaded: it would bring SDL2 into the process.
    {"avdevice", 59, nullptr, nullptr, nullptr, 0, 16},
    // The C library, linked normally: always loaded and bound.
    {"c", 6, nullptr, nullptr, nullptr, 0, 16},
    {"SDL-1.2", 0, FixupSDL, UnfixSDL, SDLVersion, 0x010200, 8},
};
#undef FF_VERSION_OF

struct TLibraryStatus {
    std::string Name; // a file-name override; nothing fills it
    std::atomic<void*> Handle{nullptr};
    std::atomic<bool> Fixuped{false};
    int Users = 0; // successful set loads not yet unloaded
};

// Loader state shared by every loader object. Load and Unload run on the UI thread; Loaded is also read
// from other threads, hence the atomics.
struct TLoaderState {
    TLibraryStatus Libraries[LibraryCount];
    // Guards the two strings below only; handles and binding flags are atomics.
    std::mutex TextLock;
    std::string LastErrMsg;
    std::string LibraryPath;
    bool NetworkInitialised = false;
};

TLoaderState& State()
{
    // Built on first use, so a call from another file's static initialiser finds it constructed.
    static TLoaderState state;
    return state;
}

std::string VersionText(unsigned AVersion)
{
    return Format("%d.%d.%d", AVersion >> 16, (AVersion >> 8) & 0xff, AVersion & 0xff);
}

void SetLastErrMsg(const std::string& AText)
{
    std::lock_guard<std::mutex> lock(State().TextLock);
    State().LastErrMsg = AText;
}

bool IsLinkedNormally(TLibrary ALibrary)
{
    return ALibrary == myUtil;
}

}  // namespace

std::string TFFmpegLoader::LibName(TLibrary ALibrary) const
{
    return LibraryItems[ALibrary].Name;
}

std::string TFFmpegLoader::LibFileName(TLibrary ALibrary) const
{
    // An override may carry a folder, which Load then prefers to LibraryPath.
    const std::string& override = State().Libraries[ALibrary].Name;
    if (!override.empty())
        return override;
    const TLibraryItem& item = LibraryItems[ALibrary];
    // The major version is part of the name, as in libSDL-1.2.so.0, so a different major installed
    // beside it is not picked up.
    return Format("lib%s.so.%d", item.Name, item.Version);
}

// Loads and binds one library, or returns true at once for what is already bound. It does not
// touch Users: only the set overload counts.
bool TFFmpegLoader::Load(TLibrary ALibrary)
{
    if (IsLinkedNormally(ALibrary))
        return true;
    TLibraryStatus& status = State().Libraries[ALibrary];
    const TLibraryItem& item = LibraryItems[ALibrary];
    const std::string fileName = LibFileName(ALibrary);
    if (!item.Fixup) {
        SetLastErrMsg(Format("Load library %s error: %s", fileName, "this library is never loaded"));
        return false;
    }

    if (!status.Handle.load()) {
        std::string folder = ExtractFilePath(fileName);
        if (folder.empty() && !LibraryPath().empty())
            folder = IncludeTrailingPathDelimiter(LibraryPath());
        const std::string name = ExtractFileName(fileName);
        std::string errorText;
        void* handle = LoadLibraryFrom(folder, name, errorText);
        if (!handle) {
            SetLastErrMsg(Format("Load library %s error: %s", folder + name, errorText));
            return false;
        }
        // Stored before binding, so that LoadedPath can name the file in a version error and
        // Unload can close it. Loaded still answers false until Fixuped is set.
        status.Handle = handle;
    }

    const bool freshlyBound = !status.Fixuped.load();
    if (freshlyBound) {
        try {
            item.Fixup(fileName, status.Handle.load());
            const unsigned version = item.LinkedVersion();
            const unsigned series = item.MinVersion >> item.SeriesShift;
            // SDL 1.2.15 is 0x01020F, and shifted by 8 it gives 0x0102, the required series; 1.3.0
            // gives 0x0103 and is refused. The second test refuses an older minor or micro version
            // within the right series.
            if ((version >> item.SeriesShift) != series || version < item.MinVersion) {
                const std::string seriesText = item.SeriesShift == 16
                                                   ? Format("%d", series)
                                                   : Format("%d.%d", series >> 8, series & 0xff);
                throw Exception(Format("Load library %s error: version %s found, %s or a later %s.x needed",
                                       LoadedPath(ALibrary), VersionText(version), VersionText(item.MinVersion),
                                       seriesText));
            }
            // Set last, so a thread that sees Loaded turn true also sees the entry variables
            // filled.
            status.Fixuped = true;
        } catch (const std::exception& e) {
            SetLastErrMsg(e.what());
        }
    }
    if (!status.Fixuped.load()) {
        // A library is either loaded and bound, or not loaded at all.
        Unload(ALibrary);
        return false;
    }

    if (ALibrary == avUtil && FInstallLogger)
        GetFFLogger()->InstallAVLogCallback();
    if (ALibrary == avFormat && freshlyBound && !State().NetworkInitialised) {
        // Needed by network outputs only; harmless otherwise.
        ff::avformat_network_init();
        State().NetworkInitialised = true;
    }
    return true;
}

bool TFFmpegLoader::Load(TLibraries ALibraries)
{
    Assert(!ALibraries.Empty());
    // Tells the rollback what was there before. If avutil was already loaded and avcodec fails,
    // swresample and swscale opened by this call are closed while avutil stays, even with a user
    // count of zero.
    bool loadedBefore[LibraryCount];
    for (int i = 0; i < LibraryCount; ++i)
        loadedBefore[i] = Loaded(static_cast<TLibrary>(i));
    for (int i = 0; i < LibraryCount; ++i) {
        const TLibrary lib = static_cast<TLibrary>(i);
        if (!ALibraries.Contains(lib) || Load(lib))
            continue;
        // Release only what this call loaded; libraries that other users hold stay loaded and bound.
        for (int j = 0; j < i; ++j)
            if (ALibraries.Contains(static_cast<TLibrary>(j)) && !loadedBefore[j] && State().Libraries[j].Users == 0)
                Unload(static_cast<TLibrary>(j));
        return false;
    }
    // Counted only once the whole set has loaded, so a failed call leaves no counts to undo. Each
    // successful set load needs one matching set unload.
    for (int i = 0; i < LibraryCount; ++i)
        if (ALibraries.Contains(static_cast<TLibrary>(i)))
            ++State().Libraries[i].Users;
    return true;
}

bool TFFmpegLoader::Loaded(TLibrary ALibrary) const
{
    if (IsLinkedNormally(ALibrary))
        return true;
    const TLibraryStatus& status = State().Libraries[ALibrary];
    // Both are needed: during Load the handle is already set while binding and the version check
    // are still under way.
    return status.Handle.load() && status.Fixuped.load();
}

bool TFFmpegLoader::Loaded(TLibraries ALibraries) const
{
    Assert(!ALibraries.Empty());
    for (int i = 0; i < LibraryCount; ++i)
        if (ALibraries.Contains(static_cast<TLibrary>(i)) && !Loaded(static_cast<TLibrary>(i)))
            return false;
    return true;
}

// Closes the library whatever its user count; the set overload is the one that respects other
// users.
void TFFmpegLoader::Unload(TLibrary ALibrary)
{
    if (IsLinkedNormally(ALibrary))
        return;
    TLibraryStatus& status = State().Libraries[ALibrary];
    if (LibraryItems[ALibrary].Unfix)
        LibraryItems[ALibrary].Unfix();
    status.Fixuped = false;
    status.Users = 0;
    // The exchange leaves null behind, so a repeated call closes nothing twice.
    if (void* handle = status.Handle.exchange(nullptr))
        dlclose(handle);
}

void TFFmpegLoader::Unload(TLibraries ALibraries)
{
    Assert(!ALibraries.Empty());
    for (int i = LibraryCount - 1; i >= 0; --i) {
        const TLibrary lib = static_cast<TLibrary>(i);
        if (!ALibraries.Contains(lib) || !Loaded(lib))
            continue;
        TLibraryStatus& status = State().Libraries[i];
        // With two users the first unload only lowers the count to 1 and the second closes the
        // library. One loaded singly has a count of 0 and is closed straight away.
        if (status.Users > 0)
            --status.Users;
        if (status.Users == 0)
            Unload(lib);
    }
}

std::string TFFmpegLoader::LoadedPath(TLibrary ALibrary) const
{
    void* handle = IsLinkedNormally(ALibrary) ? nullptr : State().Libraries[ALibrary].Handle.load();
    struct link_map* map = nullptr;
    if (!handle || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return {};
    // The name belongs to the dynamic linker's record, so it is returned as a copy that outlives
    // an unload.
    return map->l_name;
}

std::string TFFmpegLoader::LoadedVersion(TLibrary ALibrary) const
{
    if (IsLinkedNormally(ALibrary) || !Loaded(ALibrary))
        return {};
    return VersionText(LibraryItems[ALibrary].LinkedVersion());
}

std::string TFFmpegLoader::LastErrMsg() const
{
    // The copy is made under the lock, so the caller's text cannot change under it.
    std::lock_guard<std::mutex> lock(State().TextLock);
    return State().LastErrMsg;
}

std::string TFFmpegLoader::LibraryPath() const
{
    std::lock_guard<std::mutex> lock(State().TextLock);
    return State().LibraryPath;
}

void TFFmpegLoader::SetLibraryPath(const std::string& AValue)
{
    std::lock_guard<std::mutex> lock(State().TextLock);
    State().LibraryPath = AValue;
}

TCriticalSection& CodecLock()
{
    static TCriticalSection lock;
    return lock;
}

void ffown::TLockedCodecContextDeleter::operator()(AVCodecContext* AContext) const
{
    TLockGuard lock(CodecLock());
    // Goes through an entry variable, so contexts must be destroyed before avcodec is unloaded.
    // Only the local copy of the pointer is set to null.
    ff::avcodec_free_context(&AContext);
}
