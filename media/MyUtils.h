// Support routines of the media engine: sizes and times as text, option-text splitting, loading a library
// from a folder, binding its entries, and running work on the main thread.
#pragma once

#include "FFBaseComponent.h"
#include "SysUtils.h"

#include <cstdint>
#include <functional>
#include <string>

// The libraries' seek flags (AVSEEK_FLAG_BACKWARD, _BYTE, _ANY, _FRAME) for a set of TSeekFlag.
int SeekFlagsToLib(TSeekFlags AFlags);

// Size in bytes of an existing file; -1 when it does not exist or cannot be examined.
int64_t FileSizeByName(const std::string& AFileName);

// Head := the text of S before the first Delimiter (all of S when there is none); with ARemove, S keeps
// only the text after the delimiter (empty when there is none).
void SplitFirst(std::string& S, const std::string& ADelimiter, bool ARemove, std::string& AHead);

// "1.00 KB", "12.50 MB", "1.00 GB", "1024 Byte".
std::string SizeToText(int64_t ASize);

// The local time zone's current offset from UTC, in days.
double GetTimeZoneBias();
// Seconds since 1970 (UTC) as a local date-time, with the time-zone rules in force at that instant.
TDateTime UnixToLocalDateTime(int64_t ASeconds);
// A local date-time as seconds since 1970 (UTC), rounded to the nearest second (halves to even).
int64_t LocalDateTimeToUnix(TDateTime ADateTime);
std::string DateTimeToText(const std::string& AFormat, TDateTime ADateTime);

// Loads FileName from Folder when the file lies there, else by its bare name from the system's search
// path. Returns the handle, or nullptr with the loader's error text in AErrorText. The process's current
// folder and environment are left alone.
void* LoadLibraryFrom(const std::string& AFolder, const std::string& AFileName, std::string& AErrorText);

// The address AHandle exports under AEntryName. A missing required entry raises
// "Load function %s@%s error: %s" (entry, library file name without folder, the loader's text).
void* BindEntry(const std::string& ALibName, void* AHandle, const char* AEntryName, bool AOptional = false);
// The same for an exported variable: "Load variable %s@%s error: %s".
void* BindVariable(const std::string& ALibName, void* AHandle, const char* AEntryName, bool AOptional = false);

// Takes and handles one pending piece of the calling thread's window work (a posted message translated and
// dispatched, input, a paint, a timer, a dispatcher item); false when nothing was pending. A posted quit
// message is dropped, never handled or posted again. Main thread only.
bool ProcessOneMessage();
// Handles everything pending in the main thread's queue, then returns; never waits.
void PumpMessages();

// Runs AMethod on the main thread: directly when called there, else queued with the caller waiting until
// it ran; an exception of AMethod is raised again in the caller.
void CallInMainThread(const std::function<void()>& AMethod);
