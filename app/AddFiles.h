// AddFiles: what the add commands read from the file system, and the open dialogs' filter list.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TStrings;

// The entries directly in a folder that are not folders and whose names match the mask, as full paths in
// CompareText order, in a new list the caller owns; null when FilePath is not an existing folder. Files,
// links to files and special files (pipes, sockets, devices) are all listed.
std::unique_ptr<TStrings> GetFilenames(const std::string& FilePath, const std::string& ExtMask);
// Like GetFilenames, with the files of each direct subfolder (one level) at the subfolder's place.
std::unique_ptr<TStrings> GetFilenamesEx(const std::string& FilePath, const std::string& ExtMask);
// A free name beside a file: B + "_(new)" + AFileExt, else B + "_(new_n)" + AFileExt for the smallest n
// from 1, where B is the name without its extension.
std::string GenerateOutputFileName(const std::string& AFileName, const std::string& AFileExt);

// The filter list of both open dialogs: 42 rows, "所有文件格式 (*.*)" first, ending in "|".
std::string OpenDialogFilter();

// Why an input cannot be tried before it is opened, in the program's words ("" when it may be tried): it
// is missing, a dangling link, or no regular file (probing a pipe, socket or device could wait for ever).
std::string InputFileProblem(const std::string& Path);
// InputFileProblem's words for a path where nothing is (no link either).
inline constexpr std::string_view MissingInputProblem = "文件不存在";
// Why no output can be written into Folder ("" when outputs may be written): it is missing, no folder, or
// may not be written.
std::string OutputFolderProblem(const std::string& Folder);
// Why Path cannot name an output file ("" when it can): its name or the whole path is longer than the
// file system takes.
std::string OutputNameProblem(const std::string& Path);

// The output checks that every file of one add shares, asked of the disk once per add instead of once per
// file: the output folder's problem and the longest name its file system takes.
class TAddOutputChecks {
public:
    explicit TAddOutputChecks(std::string Folder) : FFolder(std::move(Folder)) {}
    const std::string& Folder() const { return FFolder; }
    // OutputFolderProblem of the folder; Again asks the disk anew (after an output was refused there).
    const std::string& FolderProblem(bool Again = false);
    // OutputNameProblem of Path.
    std::string NameProblem(const std::string& Path);

private:
    std::string FFolder;
    std::string FFolderProblem;
    bool FFolderChecked = false;
    long FNameMax = 0; // of FFolder's file system, 0 until asked
};

// The files one add leaves out and why, for the one "提示" box after the add: a file skipped for a problem
// of its own; when the add stopped for a problem every later file would share, the file refused for it and
// the files not tried; when Escape ended the add, how many files were not looked at.
class TAddReport {
public:
    void Skip(const std::string& File, const std::string& Why);
    // Refused was left out for Why, a problem every file in NotTried would share; an add with such files
    // stops (a refused file with none after it is skipped).
    void Stop(const std::string& Why, const std::string& Refused, const std::vector<std::string>& NotTried);
    // Escape ended the add with NotLookedAt files not looked at: the box says so when it lists files left
    // out (the rows an Escape keeps are no reason for a box of their own).
    void Interrupt(size_t NotLookedAt);
    bool Empty() const { return FLeftOut.empty() && FStop.empty(); }
    // The add stopped for a problem (not for Escape).
    bool Stopped() const { return !FStop.empty(); }
    // "以下文件没有添加：" and one line "file：why" per file (at most MaxLines, the rest counted), after the
    // line that says why the add stopped ("添加已停止：" and the problem, or Escape and the count of files
    // not looked at).
    std::string Text() const;
    static constexpr size_t MaxLines = 20;

private:
    std::vector<std::pair<std::string, std::string>> FLeftOut;
    std::string FStop;
    size_t FNotLookedAt = 0;
};
