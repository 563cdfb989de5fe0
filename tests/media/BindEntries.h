// Binds the entries of the converter's libraries for suites that exercise engine units directly, loading
// each library by its file name from the system's search path.
#pragma once

#include "FFmpegEntries.h"

#include <dlfcn.h>

#include <string>

// Fills the ff:: function pointers through dlopen and dlsym and returns the first failure as text,
// or an empty string when everything was found. The work runs in the initializer of a
// function-local static, so the first caller does it, concurrent callers wait, and later calls get
// the stored answer without a retry.
inline std::string BindConverterEntries()
{
    static const std::string error = [] {
        std::string failure;
        auto open = [&](const char* AFile) -> void* {
            void* handle = dlopen(AFile, RTLD_NOW | RTLD_LOCAL);
            // Only the first failure is kept: a missing library makes each of its entries fail
            // too, which would hide the cause.
            if (!handle && failure.empty())
                failure = dlerror();
            return handle;
        };
        auto bind = [&](void* AHandle, const char* AName) -> void* {
            void* entry = AHandle ? dlsym(AHandle, AName) : nullptr;
            if (!entry && failure.empty())
                failure = std::string("missing entry ") + AName;
            return entry;
        };
// Relies on the local handle that BIND_LIBRARY declares.
#define BIND_ENTRY(name) ff::name = reinterpret_cast<decltype(ff::name)>(bind(handle, #name));
#define BIND_LIBRARY(file, LIST)                                                                                \
    {                                                                                                           \
        void* handle = open(file);                                                                              \
        LIST(BIND_ENTRY)                                                                                        \
    }
        // The handles are never closed, so the bound pointers stay valid.
        BIND_LIBRARY("libavutil.so.57", FF_AVUTIL_ENTRIES)
        BIND_LIBRARY("libswresample.so.4", FF_SWRESAMPLE_ENTRIES)
        BIND_LIBRARY("libswscale.so.6", FF_SWSCALE_ENTRIES)
        BIND_LIBRARY("libavcodec.so.59", FF_AVCODEC_ENTRIES)
        BIND_LIBRARY("libavformat.so.59", FF_AVFORMAT_ENTRIES)
        BIND_LIBRARY("libavfilter.so.8", FF_AVFILTER_ENTRIES)
#undef BIND_LIBRARY
#undef BIND_ENTRY
        return failure;
    }();
    return error;
}
