// AddFiles: what the add commands read from the file system, and the open dialogs' filter list.
#pragma once

#include <memory>
#include <string>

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
