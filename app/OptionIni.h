// OptionIni: the program's settings file "option.ini" and its readers and writers.
//
// Every write opens the file anew (a fresh TIniFile, released right after the access) and every read
// looks at the file anew: an unchanged file (the same file, size and times) is answered from its entries
// as last read (or as this program's own writes left them), a changed one is read again, so a second
// running instance sees each change at once and a large file is read once however many values are read
// from it and written to it; each write reads and rewrites it once. Nothing is written at exit. A reader that
// finds no file writes its defaults without reading; a value that is missing, empty, "Error" or outside
// the key's values counts as missing, and the reader writes that key's default back at once, each key in
// an access of its own. Only a regular file that may be written is ever replaced (IniFileWriteProblem):
// when a write is refused (a read-only file, a link to a device, a FIFO or folder in the file's place, a
// read-only folder), the session keeps the settings in memory from then on, starting from what the file
// held, so changes last until the program ends; the log says once, with the reason, that the file is not
// written. Nothing ever waits on what stands in the file's place.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

class TMemIniFile;

// The folder of the settings: "$XDG_CONFIG_HOME/澜岳视频软件", or "$HOME/.config/澜岳视频软件" when
// XDG_CONFIG_HOME is unset, empty or relative.
std::string OptionIniFolder();
// The settings file in that folder.
std::string OptionIniFileName();
// The user's home folder: $HOME, else the password database's entry, else "/".
std::string HomeFolder();
// The default output folder: "$HOME/澜岳视频软件/输出".
std::string DefaultOutputFolder();

using TLogSink = std::function<void(const std::string& Line)>;

// The settings of one program session once the file has refused a write: held in memory from then on.
struct TOptionSession {
    TOptionSession();
    ~TOptionSession();
    std::unique_ptr<TMemIniFile> Memory;  // null while the file takes the writes
};

class TOptionIni {
public:
    // Copies share the session; a TOptionIni made without one has a session of its own.
    explicit TOptionIni(TLogSink Log = {}, std::string FileName = OptionIniFileName(),
                        std::shared_ptr<TOptionSession> Session = nullptr);

    const std::string& FileName() const { return FFileName; }
    // A regular file stands there, or the session holds the settings in memory.
    bool Exists() const;
    // The value of the key, "Error" when the key is missing (an unreadable file reads as empty).
    std::string Read(std::string_view Section, std::string_view Key) const;
    // Writes one key in an access of its own; the folder is created when missing. False when the value
    // went to the session's memory only.
    bool Write(std::string_view Section, std::string_view Key, std::string_view Value) const;
    // Writes several keys of one section through one ini object, in order.
    bool Write(std::string_view Section,
               std::initializer_list<std::pair<std::string_view, std::string_view>> Values) const;
    // A line for the program's log.
    void Log(const std::string& Line) const;

private:
    // From a refused write on: the settings in memory, one log line saying why.
    void KeepInMemory(const std::string& Error) const;
    TLogSink FLog;
    std::string FFileName;
    std::shared_ptr<TOptionSession> FSession;
};

// A value that a reader takes as missing: empty or "Error".
bool IsMissingValue(std::string_view Value);

// Section "OutPath": the output folder. The stored folder is used when it is an absolute path, else the
// default is written back and used; a folder that does not exist is created with its parents. A stored
// folder that is no folder after that (a file, a device, a place where no folder can be made) is replaced:
// "***Cannot create folder: " and the folder go to the log, the default is written back and used, and
// Refused (when given) receives the stored folder. The default folder itself is used even when it cannot
// be made (the log says so).
std::string ReadOutputFolder(const TOptionIni& Ini, std::string* Refused = nullptr);
// Writes the folder when it is an existing folder; false (nothing written) otherwise.
bool WriteOutputFolder(const TOptionIni& Ini, const std::string& Folder);

// Section "Skin": the skin index. No file, a missing value, or a value that is not the decimal text of an
// index below SkinCount: "0" is written back and 0 returned.
int ReadSkinIndex(const TOptionIni& Ini, int SkinCount);
void WriteSkinIndex(const TOptionIni& Ini, int Index);

// Section "Options": the options dialog's settings.
struct TConversionOptions {
    int ThreadCountRow = 0;  // row of the thread-count combo ("1" ... "19")
    int AfterDone = 0;       // open the output folder, shut down, play the sound, nothing
    int ThreadPriority = 3;  // idle, lowest, lower, normal
    bool Overwrite = false;  // "直接覆盖输出文件" (else "自动重命名输出文件")
    bool ShowPreview = false;
};
constexpr int ThreadCountRows = 19;

// Reads the five keys in the order Thread_Count, After_Done, Thread_Priority, Overwrite_File,
// Show_Preview (no file: writes Thread_Count, After_Done, Show_Preview, Thread_Priority, Overwrite_File).
// Thread_Count "0" or "1" is the first row, "2" ... "19" that row; a value is taken only as the writer
// writes it (decimal, no sign, no leading zero, inside the key's range); anything else is missing.
TConversionOptions ReadConversionOptions(const TOptionIni& Ini);
// Writes the keys through one ini object in the order Thread_Count (the row's text, only with
// WriteThreadCount), After_Done, Show_Preview, Thread_Priority, Overwrite_File.
void WriteConversionOptions(const TOptionIni& Ini, const TConversionOptions& Options, bool WriteThreadCount);
