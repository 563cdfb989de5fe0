// The library loader: loads the FFmpeg libraries and SDL 1.2 at run time, in dependency order, from the
// library folder or the system's search path, and binds their entries (FFmpegEntries.h). Components ask
// for whole sets of libraries; a library loaded for one component serves all.
#pragma once

#include "FFmpegEntries.h"
#include "SyncObjs.h"

#include <cstdint>
#include <initializer_list>
#include <string>

// The load order, which is the dependency order: a library's own dependencies are loaded before it.
// avDevice stands in the table but is never loaded; myUtil is the C library, linked normally.
enum TLibrary { avUtil, swResample, swScale, avCodec, avFormat, postProc, avFilter, avDevice, myUtil, lbSDL };
inline constexpr int LibraryCount = lbSDL + 1;

class TLibraries {
public:
    constexpr TLibraries() = default;
    constexpr TLibraries(std::initializer_list<TLibrary> ALibraries)
    {
        for (TLibrary lib : ALibraries)
            FBits |= 1u << lib;
    }
    constexpr bool Contains(TLibrary ALibrary) const { return (FBits >> ALibrary) & 1u; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr TLibraries operator+(TLibraries AOther) const { return FromBits(FBits | AOther.FBits); }
    constexpr bool operator==(const TLibraries&) const = default;

private:
    static constexpr TLibraries FromBits(uint32_t ABits) { TLibraries s; s.FBits = ABits; return s; }
    uint32_t FBits = 0;
};

// The task component and the conversion object; the media probe; the player.
inline constexpr TLibraries ConverterLibraries{avUtil, swResample, swScale, avCodec, avFormat, postProc,
                                               avFilter, myUtil};
inline constexpr TLibraries ProbeLibraries{avUtil, swResample, swScale, avCodec, avFormat, myUtil};
inline constexpr TLibraries PlayerLibraries = ConverterLibraries + TLibraries{lbSDL};
// A sound file played (PlaySoundFile): its decoding and SDL.
inline constexpr TLibraries SoundLibraries{avUtil, swResample, avCodec, avFormat, myUtil, lbSDL};

class TFFmpegLoader {
public:
    constexpr TFFmpegLoader() = default;

    // The library's name in the table ("avutil", "SDL-1.2").
    std::string LibName(TLibrary ALibrary) const;
    // The file a library is loaded from: "lib<name>.so.<version>" (libSDL-1.2.so.0 for SDL).
    std::string LibFileName(TLibrary ALibrary) const;

    // Loads and binds one library (true when it is loaded and bound afterwards).
    bool Load(TLibrary ALibrary);
    // Loads every member of a set in load order and counts one user of each. When a member fails, the call
    // releases only what it loaded itself (libraries other users hold stay) and returns false with the
    // first failure's text in LastErrMsg. An empty set raises "Assertion failure".
    bool Load(TLibraries ALibraries);
    bool Loaded(TLibrary ALibrary) const;
    bool Loaded(TLibraries ALibraries) const;
    // Unbinds and releases one library at once.
    void Unload(TLibrary ALibrary);
    // Drops one user of every member; a member without users is unbound and released.
    void Unload(TLibraries ALibraries);

    // The path a loaded library was loaded from, and its version as "a.b.c" (empty when not loaded).
    std::string LoadedPath(TLibrary ALibrary) const;
    std::string LoadedVersion(TLibrary ALibrary) const;

    bool InstallLogger() const { return FInstallLogger; }
    std::string LastErrMsg() const;
    std::string LibraryPath() const;
    void SetLibraryPath(const std::string& AValue);

private:
    bool FInstallLogger = true;
};

// The process's one loader.
extern constinit TFFmpegLoader FFLoader;

// Held by every component around opening and freeing a codec, and by a conversion around the stream
// analysis of its input.
TCriticalSection& CodecLock();
