// Reasons: why something failed, in the program's words. The media libraries, the system and the class
// library say why in English ("path: No space left on device", "Error writing output file '...': ...");
// every such text that reaches the user goes through the one table here, which finds the reason in it and
// gives the Chinese words for it, without the file names the text carries (the caller shows those once).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// The reasons a caller acts on; every other reason is rkOther.
enum TReasonKind {
    rkOther,
    rkNoSpace,     // the disk (or the user's quota on it) is full
    rkReadOnly,    // a read-only file system
    rkPermission,  // no right to read or write
    rkNotFound,    // no such file or folder
    rkNotMedia,    // no audio or video the libraries recognise
    rkNoStream,    // nothing to convert in the file
    rkNoMemory,
};

struct TReason {
    TReasonKind Kind = rkOther;
    std::string Text;  // Chinese, without file names
};

// The reason a message gives: the first entry of the table whose phrase the message holds, the names it
// carries left out (Names, the files the caller knows of, and every part in quotes), the phrases compared
// without regard to ASCII case; a message in which no phrase is found gives "未知错误". A message that is
// Chinese already (a text of the program's own) comes back as it is.
TReason ReasonOf(std::string_view Message, std::initializer_list<std::string_view> Names = {});
// ReasonOf(...).Text.
std::string ReasonText(std::string_view Message, std::initializer_list<std::string_view> Names = {});
// The reason a system error number stands for (ENOSPC: "磁盘空间不足").
std::string ErrnoReason(int Errno);
