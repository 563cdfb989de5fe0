// File names and file I/O for the libraries. Local files are opened by the engine itself and handed to the
// libraries as custom I/O contexts (TFFFileIO), so any name works: one with blanks, quotes, Chinese
// characters, a ":" before its first "/", or a local file named like a URL ("http:x.mp4"). Names of the
// libraries' network protocols go to the libraries unchanged.
#pragma once

#include "FFmpegHeaders.h"
#include "FFmpegOwners.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <memory>
#include <string>

class TStream;

// The text the libraries get for a name: a network URL unchanged, a local file as "file:" + its name.
// A "unicode:utf8:<name>" text means the local file <name>. A fresh string per call.
std::string NarrowFileName(const std::string& AFileName);
// The name a text of the libraries stands for: "file:" stripped, "unicode:utf8:" decoded.
std::string WidenFileName(const std::string& AText);
// Every UTF-8 name reaches its file: always false.
bool NeedsUnicodeProtocol(const std::string& AFileName);
std::string MakeUnicodeURL(const std::string& AFileName);
bool IsUnicodeURL(const std::string& AText);
std::string UnicodeURLToFileName(const std::string& AText);
// Protocols cannot be registered with the 5.1 libraries; local files use TFFFileIO instead.
void RegisterUnicodeProtocol();

// True when the libraries open the name themselves: one of the kept network schemes (http, https, rtp,
// tcp, udp, pipe) that does not name an existing local file. Stream names ("stream:%d:%s") are not local
// files either.
bool IsNetworkName(const std::string& AFileName);
// The local file a name stands for (the name itself, or the file of a "unicode:utf8:" text).
std::string LocalFileName(const std::string& AFileName);
// True when two names stand for the same local file: the same file when either exists (device and inode
// compared, so links and other spellings match), else the same name in the same folder. Network and stream
// names are never the same local file.
bool SameLocalFile(const std::string& AName1, const std::string& AName2);

// Stream objects that "stream:%d:%s" names stand for (the decimal address of the object, then any text).
// Only registered objects are ever used: a name is never turned into an address on its own.
void RegisterMediaStream(TStream* AStream);
void UnregisterMediaStream(TStream* AStream);
// The registered stream a "stream:" name stands for, or nullptr.
TStream* FindMediaStream(const std::string& AFileName);

// The engine's own error codes, beside the libraries' ones (texts: EngineErrorText).
// An existing file would have to be rewritten in place: its folder takes no temporary file beside it.
constexpr int AVERROR_NO_TEMPORARY = FFERRTAG('E', 'T', 'M', 'P');
// An input that is no regular file gave data without end, and nothing usable came of it.
constexpr int AVERROR_NO_MEDIA = FFERRTAG('E', 'N', 'M', 'D');
// An input that is no regular file gave no data for as long as its reader waits (TFFFileIO::SetWaitLimit):
// a FIFO without a writer, or a pipe, socket or device that stays silent.
constexpr int AVERROR_NO_DATA = FFERRTAG('E', 'N', 'D', 'T');
// The text of one of the engine's own codes; null for any other code.
const char* EngineErrorText(int ACode);

// Bytes read from an input that is no regular file (a FIFO, pipe, socket or character device) with nothing
// usable made of them (TFFFileIO::MarkUseful), after which its reads fail with AVERROR_NO_MEDIA: many times
// what opening and examining media takes (the libraries' examination reads some 5 MB), and read in a second
// or two from a device that gives data without end (/dev/zero named "zero.mp4" or "zero.mp3").
constexpr int64_t UselessReadLimit = int64_t(64) << 20;

// For as long as it lives, tells in AWaiting whether a file of the thread that made it waits for data
// (TFFFileIO's waits: opening a FIFO, reading from a FIFO, pipe, socket or device): true during each such
// wait, false otherwise. Another thread so sees whether this thread's work is held up by its input rather
// than under way. Marks nest; the innermost one counts.
class TInputWaitMark {
public:
    explicit TInputWaitMark(std::atomic<bool>& AWaiting);
    ~TInputWaitMark();
    TInputWaitMark(const TInputWaitMark&) = delete;
    TInputWaitMark& operator=(const TInputWaitMark&) = delete;

private:
    std::atomic<bool>* FOuter;
};

// A FIFO whose examination is kept for a later reading of it: the descriptor, still open, and every byte
// read from it so far. A FIFO gives its data once: opened anew, it would give what comes after those bytes
// (or nothing, once its writer has gone), so the later reading takes this descriptor and reads the kept
// bytes first (TFFFileIO::KeepFifoReads, TakeKeptFifo, OpenKeptFifo).
struct TKeptFifo {
    int Handle = -1;
    std::string Bytes;
    TKeptFifo() = default;
    TKeptFifo(const TKeptFifo&) = delete;
    TKeptFifo& operator=(const TKeptFifo&) = delete;
    ~TKeptFifo();
};

// One open file (a descriptor, or a stream object) and the libraries' I/O context over it.
class TFFFileIO {
public:
    TFFFileIO() = default;
    TFFFileIO(const TFFFileIO&) = delete;
    TFFFileIO& operator=(const TFFFileIO&) = delete;
    ~TFFFileIO();

    // 0, or a library error code: AVERROR(errno) of the failing call; a folder gives AVERROR(EISDIR). A FIFO
    // without a writer waits for one, ended by the interrupt callback (AVERROR_EXIT) or the wait limit
    // (AVERROR_NO_DATA).
    int OpenRead(const std::string& APath);
    // Reads a descriptor the caller keeps open ("pipe:"): a duplicate of it is read and closed.
    int OpenDescriptor(int AHandle);
    // Set before OpenRead: when the file opened is a FIFO, every byte read from it is kept, for
    // TakeKeptFifo.
    void KeepFifoReads() { FKeepFifo = true; }
    // The FIFO read with KeepFifoReads, with its descriptor, which this object then lets go of without
    // closing it; null for any other file.
    std::shared_ptr<TKeptFifo> TakeKeptFifo();
    // Reads a kept FIFO from its start: the kept bytes, then the rest from its descriptor, which this
    // object takes over (AKept keeps neither).
    int OpenKeptFifo(const std::shared_ptr<TKeptFifo>& AKept);
    // Opens or creates without truncating; remembers whether it created the file, its type and identity.
    // A FIFO without a reader waits for one, ended by the interrupt callback (AVERROR_EXIT); once open, a
    // write that finds the FIFO full waits for room until the callback asks, and from then on nothing more
    // is written (the writes succeed: the output is cut short there, as by a stop).
    int OpenWrite(const std::string& APath);
    // Whether OpenOutput could write APath, found without opening or creating anything: 0 when an existing
    // file may be replaced or the folder may take a new one, else AVERROR(errno) (AVERROR(EISDIR) for a
    // folder, AVERROR_NO_TEMPORARY for a regular file whose folder takes no new file, AVERROR(ENAMETOOLONG)
    // for a path longer than the system takes or a name longer than its folder's file system takes).
    static int CheckCreatable(const std::string& APath);
    // Opens what an output is written to. A regular file, or a name not taken yet, is written under a
    // temporary name beside it (beside the file a link leads to), which takes the final name only at
    // Commit: until then the final name keeps what it held, and a run that ends otherwise leaves nothing
    // under it. An existing regular file is never rewritten in place: where its folder takes no new file,
    // the answer is AVERROR_NO_TEMPORARY and the file stays as it is. Any other kind of file (a FIFO, a
    // device, a dangling link) is written directly.
    // Temporaries that ended runs left in that folder (a killed program) are removed first: only files
    // this routine makes are recognised (by their name and its check digits), and only those no run holds
    // (not locked by their writer, not this process's own, unchanged for a few seconds).
    // A path that no file can have (too long, as CheckCreatable finds) is refused before anything is made.
    int OpenOutput(const std::string& APath);
    // Gives the temporary its final name, once it is closed. With AKeepExisting, a file under that name
    // stays as it is and the temporary takes the first free name of "NAME_1.EXT", "NAME_2.EXT", ... beside
    // it instead. 0, or the error (the temporary is then removed): AVERROR(ENOENT) when the output's folder
    // is no longer where it was. Nothing for a file written directly.
    int Commit(bool AKeepExisting = false);
    // The path of the numbered name the last Commit gave the output because its own was taken (in the
    // folder of the file a link led to); empty when it took its own name.
    const std::string& KeptAs() const { return FKeptAs; }
    // Removes the temporary (an output not kept). Nothing for a file written directly or committed.
    void Discard();
    // True while the output is written under a temporary name that is neither committed nor discarded.
    bool Temporary() const { return !FTempName.empty(); }
    const std::string& TemporaryName() const { return FTempName; }
    // The temporary's path (its folder's path and its name); empty when there is none.
    std::string TemporaryPath() const
    {
        return FTempName.empty() ? std::string() : FFinalFolder + (FFinalFolder.back() == '/' ? "" : "/") + FTempName;
    }
    // The same over a stream object (not owned), read or write; one read is put back where its reading
    // began when it is closed.
    int OpenStream(TStream* AStream, bool AWrite);
    // Empties a regular file opened for writing (when its conversion writes the header).
    int Truncate();
    // The reader made something usable of what it read so far (a packet): the count towards
    // UselessReadLimit starts again.
    void MarkUseful() { FUselessBytes = 0; }
    // The file is known to hold media: its reads are not counted any more.
    void EndReadLimit() { FReadLimit = false; }
    // True once reads failed for UselessReadLimit.
    bool Exhausted() const { return FReadLimit && FUselessBytes > UselessReadLimit; }
    // True once a wait for data gave up at the wait limit (AVERROR_NO_DATA).
    bool WaitedOut() const { return FWaitedOut; }
    // Flushes a writer and checks its error state, then frees the context and closes the file. 0 or the
    // first error.
    int Close();

    // The context: a writer of a file that can seek gathers 256 kB before it writes (the end of a packet
    // writes nothing sooner); a FIFO, pipe or character device is written at the end of each packet.
    AVIOContext* Context() const { return FContext.get(); }
    // The write calls that the writers of this process made so far (a file's write(2) calls, a stream
    // object's writes), for a count of those one conversion makes.
    static int64_t WriteCalls();
    bool Writing() const { return FWrite; }
    bool Created() const { return FCreated; }
    bool Truncated() const { return FTruncated; }
    mode_t FileType() const { return FFileType; }
    bool IsRegularFile() const { return S_ISREG(FFileType); }
    dev_t Device() const { return FDevice; }
    ino_t Inode() const { return FInode; }
    // True when APath names this very file (device and inode compared).
    bool SameFile(const std::string& APath) const;
    // True when APath names this very regular file with the size and modification time it had when opened.
    bool UnchangedSinceOpen(const std::string& APath) const;
    // Opening a FIFO, reading from a FIFO, pipe, socket or device, and writing into a FIFO wait in short
    // steps and end with AVERROR_EXIT as soon as the callback answers non-zero (the callback belongs to the
    // caller and outlives this object). Set it before opening.
    void SetInterrupt(const AVIOInterruptCB* ACallback) { FInterrupt = ACallback; }
    // Each of those waits gives up after AMicroseconds without data with AVERROR_NO_DATA; 0 (the default)
    // waits until the interrupt callback asks. Set it before opening.
    void SetWaitLimit(int64_t AMicroseconds) { FWaitLimit = AMicroseconds; }

private:
    int Attach(bool AWrite);
    // Lets go of the temporary's name and folder (after its commit or removal).
    void ForgetTemporary();
    // Notes the type and identity of the file just opened and attaches it; on failure (it cannot be
    // examined, or a folder is opened for reading) closes it and returns the error.
    int AttachFile(bool AWrite);
    // Waits until the file has data or its writer's end; AVERROR_EXIT when the interrupt callback asks,
    // AVERROR_NO_DATA once the wait limit has passed.
    int WaitReadable();
    // Opens an existing file for writing into FHandle without waiting in open(2) (OpenWrite): 0, or the
    // error with FHandle closed.
    int OpenExistingForWrite(const std::string& APath);
    // Waits until a FIFO opened for writing takes data again; AVERROR_EXIT when the interrupt callback asks.
    int WaitWritable();
    static int ReadPacket(void* AOpaque, uint8_t* ABuffer, int ASize);
    static int WritePacket(void* AOpaque, uint8_t* ABuffer, int ASize);
    static int64_t SeekPacket(void* AOpaque, int64_t AOffset, int AWhence);

    int FHandle = -1;
    int FFolder = -1;                     // the folder of a temporary (open while the temporary exists)
    std::string FTempName;                // the temporary's name in that folder
    std::string FFinalName;               // the name it takes at Commit, in the same folder
    std::string FFinalFolder;             // that folder's path, checked at Commit
    std::string FKeptAs;
    int64_t FUselessBytes = 0;            // read from a file that is not regular since the last MarkUseful
    bool FReadLimit = true;
    TStream* FStream = nullptr;
    int64_t FStreamStart = -1; // where reading a stream object began
    TIOContextPtr FContext;
    bool FWrite = false;
    bool FCreated = false;
    bool FTruncated = false;
    mode_t FFileType = 0;
    dev_t FDevice = 0;
    ino_t FInode = 0;
    off_t FOpenSize = -1;
    timespec FOpenModified{};
    const AVIOInterruptCB* FInterrupt = nullptr;
    int64_t FWaitLimit = 0;
    bool FWaitedOut = false;
    bool FStoppedWriting = false;  // a stop ended a wait for room: nothing more is written
    bool FKeepFifo = false;
    std::shared_ptr<TKeptFifo> FKept;     // the FIFO's bytes read so far (KeepFifoReads)
    std::string FReplay;                  // kept bytes read again first (OpenKeptFifo)
    size_t FReplayAt = 0;
};

// How OpenMediaInput reads a local FIFO: as any file, keeping what it reads (TFFFileIO::KeepFifoReads), or
// from what an earlier reading kept (TFFFileIO::OpenKeptFifo, taken from *From when it is set there).
struct TFifoReading {
    bool Keep = false;
    std::shared_ptr<TKeptFifo> From;
};

// Opens AFileName for demuxing into *AContext, which the caller may have allocated beforehand to set flags
// and its interrupt callback (else it is allocated here). Local files go through a TFFFileIO kept in
// AFileIO, with "file:" + name as the URL and only the file protocol allowed for nested opens; formats
// that open their files themselves get that URL. A "stream:" name reads its registered stream object. Returns 0, or a library error code with *AContext freed
// and null, as avformat_open_input does. AWaitLimit is the opened file's wait limit (TFFFileIO::SetWaitLimit);
// AFifo says how a FIFO under the name is read.
int OpenMediaInput(AVFormatContext** AContext, const std::string& AFileName, const AVInputFormat* AFormat,
                   AVDictionary** AOptions, std::unique_ptr<TFFFileIO>& AFileIO, int64_t AWaitLimit = 0,
                   const TFifoReading& AFifo = {});
// Closes what OpenMediaInput opened.
void CloseMediaInput(AVFormatContext** AContext, std::unique_ptr<TFFFileIO>& AFileIO);
