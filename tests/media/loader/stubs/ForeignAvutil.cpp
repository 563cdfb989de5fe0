// An avutil that exports every entry the engine binds but reports major version 56 (every entry answers
// with that version; only avutil_version is ever called).
#include "FFmpegEntries.h"

#define FOREIGN_ENTRY(name)                                                                                    \
    extern "C" unsigned Foreign_##name() __asm__(#name);                                                       \
    extern "C" unsigned Foreign_##name() { return AV_VERSION_INT(56, 70, 100); }
FF_AVUTIL_ENTRIES(FOREIGN_ENTRY)
