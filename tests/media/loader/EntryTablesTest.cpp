// The entry lists against the libraries installed on this machine: every listed name must be exported by
// the library of its row, or loading that row's set would fail for every user.
#include "FFmpegEntries.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace {

struct TEntryList {
    const char* FileName;
    std::vector<std::string> Names;
};

#define FF_NAME(name) #name,
const TEntryList EntryLists[] = {
    {"libavutil.so.57", {FF_AVUTIL_ENTRIES(FF_NAME)}},
    {"libswresample.so.4", {FF_SWRESAMPLE_ENTRIES(FF_NAME)}},
    {"libswscale.so.6", {FF_SWSCALE_ENTRIES(FF_NAME)}},
    {"libavcodec.so.59", {FF_AVCODEC_ENTRIES(FF_NAME)}},
    {"libavformat.so.59", {FF_AVFORMAT_ENTRIES(FF_NAME)}},
    {"libpostproc.so.56", {FF_POSTPROC_ENTRIES(FF_NAME)}},
    {"libavfilter.so.8", {FF_AVFILTER_ENTRIES(FF_NAME)}},
    {"libSDL-1.2.so.0", {FF_SDL_ENTRIES(FF_NAME)}},
};
#undef FF_NAME

TEST(EntryTables, EveryListedEntryIsExportedByItsLibrary)
{
    size_t total = 0;
    for (const TEntryList& list : EntryLists) {
        void* handle = dlopen(list.FileName, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        for (const std::string& name : list.Names)
            EXPECT_NE(dlsym(handle, name.c_str()), nullptr) << name << "@" << list.FileName;
        total += list.Names.size();
        // Left loaded, as the engine leaves its libraries: their start-up allocations then stay attributed.
    }
    // The lists bind every function the converter, the probe, the logger and the player call.
    EXPECT_EQ(total, 255u);
}

}  // namespace
