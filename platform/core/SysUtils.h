// SysUtils: UTF-8 string helpers that count code points, conversions between text and numbers, text
// formatting, dates and times. Every helper is independent of the process locale and safe on any thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

// ---------------------------------------------------------------------------------------------------
// UTF-8 with code-point counting. A byte that does not start a valid sequence (a stray continuation
// byte, a truncated or overlong sequence, a surrogate, a value above U+10FFFF) counts as one code point
// of its own and is kept unchanged by every helper that copies bytes.

// Number of code points.
int Utf8Length(std::string_view S);
// Count code points from the 1-based code point Index; Index < 1 counts as 1, a range past the end is
// cut, a negative Count gives "".
std::string Utf8Copy(std::string_view S, int Index, int Count);
// Removes Count code points from the 1-based Index; nothing when Index is outside 1..length.
void Utf8Delete(std::string& S, int Index, int Count);
// Inserts Sub before the 1-based code point Index (Index < 1: at the start; past the end: appended).
void Utf8Insert(std::string_view Sub, std::string& S, int Index);
// 1-based code-point position of the first occurrence of Sub that starts on a code-point boundary;
// 0 when absent or when Sub is empty.
int Utf8Pos(std::string_view Sub, std::string_view S);
// Byte offset of the boundary after the first CpIndex code points (0-based caret position), clamped to
// the text's size.
size_t Utf8ByteOffset(std::string_view S, int CpIndex);
// The next / previous code-point boundary from byte offset Byte (clamped to 0..size).
size_t Utf8NextPos(std::string_view S, size_t Byte);
size_t Utf8PrevPos(std::string_view S, size_t Byte);
// Decoding for display and measuring: each invalid byte becomes U+FFFD. Never write the decoded form
// back over a file name.
std::u32string Utf8Decode(std::string_view S);
// Encoding; surrogates and values above U+10FFFF become U+FFFD.
std::string Utf8Encode(std::u32string_view S);
std::string Utf8Encode(char32_t C);
// The first MaxCodePoints code points, cut on a boundary.
std::string Utf8Truncate(std::string_view S, int MaxCodePoints);
// Replaces every invalid byte with U+FFFD, for display.
std::string Utf8Sanitize(std::string_view S);

// ---------------------------------------------------------------------------------------------------
// Byte-wise string helpers.

// Remove bytes <= 0x20 at the ends.
std::string Trim(std::string_view S);
std::string TrimLeft(std::string_view S);
std::string TrimRight(std::string_view S);
// ASCII letters fold; every other byte is kept (so ordering is by code point).
std::string UpperCase(std::string_view S);
std::string LowerCase(std::string_view S);
bool SameText(std::string_view A, std::string_view B);
// A hash and an equality for keys compared as SameText compares them (for unordered containers).
struct TSameTextHash {
    size_t operator()(std::string_view S) const;
};
struct TSameTextEqual {
    bool operator()(std::string_view A, std::string_view B) const;
};
// < 0, 0, > 0. CompareText and AnsiCompareText fold ASCII case; CompareStr is byte order.
int CompareText(std::string_view A, std::string_view B);
int AnsiCompareText(std::string_view A, std::string_view B);
int CompareStr(std::string_view A, std::string_view B);

enum : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = unsigned;
std::string StringReplace(std::string_view S, std::string_view OldPattern, std::string_view NewPattern,
                          TReplaceFlags Flags);

// ---------------------------------------------------------------------------------------------------
// Numbers and text.

namespace SysUtilsDetail {
std::string SignedToStr(int64_t V);
std::string UnsignedToStr(uint64_t V);
std::string ToHex(uint64_t V, int Digits);
} // namespace SysUtilsDetail

template <class T>
    requires std::is_integral_v<T>
std::string IntToStr(T V)
{
    if constexpr (std::is_signed_v<T>)
        return SysUtilsDetail::SignedToStr(V);
    else
        return SysUtilsDetail::UnsignedToStr(V);
}
inline std::string UIntToStr(uint64_t V) { return SysUtilsDetail::UnsignedToStr(V); }
// Upper-case hexadecimal with at least Digits digits; a negative value shows its two's complement in
// the width of its type.
template <class T>
    requires std::is_integral_v<T>
std::string IntToHex(T V, int Digits)
{
    return SysUtilsDetail::ToHex(static_cast<uint64_t>(static_cast<std::make_unsigned_t<T>>(V)), Digits);
}

// Strict integer parse: optional leading blanks, optional sign, then decimal digits, or hexadecimal after
// "$", "x", "X", "0x" or "0X"; nothing may follow. Hexadecimal covers the full unsigned width (so
// "$FFFFFFFF" is -1). Errors raise EConvertError "'<text>' is not a valid integer value".
int StrToInt(std::string_view S);
int64_t StrToInt64(std::string_view S);
int StrToIntDef(std::string_view S, int Default);
int64_t StrToInt64Def(std::string_view S, int64_t Default);
bool TryStrToInt(std::string_view S, int& Value);
bool TryStrToInt64(std::string_view S, int64_t& Value);

// Floating point text with '.' as the only decimal separator and an optional exponent; blanks around
// the number are allowed. Errors raise EConvertError "'<text>' is not a valid floating point value".
double StrToFloat(std::string_view S);
double StrToFloatDef(std::string_view S, double Default);
bool TryStrToFloat(std::string_view S, double& Value);
// Shortest text that reads back equal; no exponent for 1e-5 <= |V| < 1e15 ("1.5", "0", "0.1"),
// otherwise "1.5E20" / "1E-7".
std::string FloatToStr(double V);

// Rounds halves to even (the current rounding mode, which nothing changes). NaN gives 0; values beyond
// the 64-bit range are clamped.
int64_t RoundHalfEven(double X);

// ---------------------------------------------------------------------------------------------------
// Format: printf-like with the design's meanings. Directives: %[-][width][.precision]type with width and
// precision given as digits or "*" (taken from the arguments), types d (precision = minimum digits), u,
// x (upper-case hexadecimal), s (precision = maximum code points), f (two decimals unless a precision is
// given), g (shortest, or precision significant digits), and %%. Widths count code points. A directive
// that does not match its argument, or a missing argument, raises EConvertError.

class TFormatArg {
public:
    enum TKind { fkInt, fkUInt, fkFloat, fkString };

    template <class T>
        requires std::is_integral_v<T>
    TFormatArg(T V) noexcept
    {
        if constexpr (std::is_same_v<T, bool>) {
            FKind = fkInt;
            FInt = V ? 1 : 0;
            FBits = 32;
        } else if constexpr (std::is_signed_v<T>) {
            FKind = fkInt;
            FInt = V;
            FBits = sizeof(T) <= 4 ? 32 : 64;
        } else {
            FKind = fkUInt;
            FUInt = V;
            FBits = sizeof(T) <= 4 ? 32 : 64;
        }
    }
    // Enumeration values format as their numbers.
    template <class T>
        requires std::is_enum_v<T>
    TFormatArg(T V) noexcept : TFormatArg(static_cast<std::underlying_type_t<T>>(V))
    {
    }
    template <class T>
        requires std::is_floating_point_v<T>
    TFormatArg(T V) noexcept : FKind(fkFloat), FFloat(static_cast<double>(V))
    {
    }
    TFormatArg(std::string_view V) noexcept : FKind(fkString), FString(V) {}
    TFormatArg(const std::string& V) noexcept : FKind(fkString), FString(V) {}
    TFormatArg(const char* V) noexcept : FKind(fkString), FString(V ? V : "") {}

    TKind Kind() const noexcept { return FKind; }
    int64_t AsInt() const noexcept { return FInt; }
    uint64_t AsUInt() const noexcept { return FUInt; }
    double AsFloat() const noexcept { return FFloat; }
    std::string_view AsString() const noexcept { return FString; }
    int Bits() const noexcept { return FBits; }

private:
    TKind FKind;
    int FBits = 64;
    int64_t FInt = 0;
    uint64_t FUInt = 0;
    double FFloat = 0;
    std::string_view FString;
};

std::string FormatArgs(std::string_view Fmt, std::initializer_list<TFormatArg> Args);

template <class... A>
std::string Format(std::string_view Fmt, const A&... Args)
{
    return FormatArgs(Fmt, {TFormatArg(Args)...});
}

// ---------------------------------------------------------------------------------------------------
// Dates and times. A TDateTime is a count of days since 1899-12-30 in local time; the fraction is the
// time of day.

using TDateTime = double;

TDateTime Now();
// Raise EConvertError for values outside the calendar (years 1..9999) or the clock.
TDateTime EncodeDate(int Year, int Month, int Day);
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Result);
bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Result);
void DecodeDate(TDateTime T, int& Year, int& Month, int& Day);
void DecodeTime(TDateTime T, int& Hour, int& Min, int& Sec, int& MSec);
// Plain arithmetic between the two scales (seconds since 1970-01-01 and days since 1899-12-30); no time
// zone is applied.
int64_t DateTimeToUnix(TDateTime T);
TDateTime UnixToDateTime(int64_t Seconds);
// A file time (seconds since the epoch, UTC) as a local TDateTime.
TDateTime FileDateToDateTime(int64_t FileDate);
// The date-time text of file lists.
inline constexpr std::string_view FileListDateTimeFormat = "yyyy-mm-dd hh:nn";
// Tokens (any letter case): yyyy yy mm m dd d hh h nn n ss s zzz; text in '...' or "..." is copied
// without its quotes; every other character is copied as is.
std::string FormatDateTime(std::string_view Pattern, TDateTime T);

// ---------------------------------------------------------------------------------------------------
// Files and paths. "/" is the only separator; ":" and "\" are ordinary characters. Nothing here reads
// or changes the process's current folder.

// True only for a regular file (symbolic links followed).
bool FileExists(std::string_view Path);
bool DirectoryExists(std::string_view Path);
// Creates every missing level; false on failure (or for an empty path).
bool ForceDirectories(std::string_view Path);
// Up to and including the last "/" ("" when there is none).
std::string ExtractFilePath(std::string_view Path);
// Up to the last "/", without it; the root keeps its "/".
std::string ExtractFileDir(std::string_view Path);
std::string ExtractFileName(std::string_view Path);
// From the last "." of the file name, with the dot; "" when none. A dot that begins the file name
// begins no extension (".bashrc" has none).
std::string ExtractFileExt(std::string_view Path);
// Replaces the extension (as ExtractFileExt finds it) with Ext, or appends Ext when there is none.
std::string ChangeFileExt(std::string_view Path, std::string_view Ext);
std::string IncludeTrailingPathDelimiter(std::string_view Path);
// Removes one trailing "/"; the root "/" stays.
std::string ExcludeTrailingPathDelimiter(std::string_view Path);
// A + "/" + B without ever doubling the "/".
std::string JoinPath(std::string_view A, std::string_view B);
// A path with every byte but letters, digits, "/", "-", "_", "." and "~" written as %XX.
std::string PercentEncodePath(std::string_view Path);
// An absolute path as a "file://" URI, and back: the path of a "file:///..." or "file://localhost/..."
// URI with its %XX sequences decoded; false for any other URI.
std::string FilePathToUri(std::string_view Path);
bool FileUriToPath(std::string_view Uri, std::string& Path);
// An absolute, normalised name ("." and ".." resolved, repeated "/" joined) of Path against the folder
// Base; an absolute Path ignores Base.
std::string ExpandFileName(std::string_view Path, std::string_view Base);
// Size in bytes of a regular file, -1 when it is missing or not a regular file.
int64_t FileSize(std::string_view Path);
// Modification time of a file in seconds since the epoch, -1 when missing.
int64_t FileAge(std::string_view Path);
// Sets the modification time; 0 on success, otherwise the system error number.
int FileSetDate(std::string_view Path, int64_t Age);
// Deletes a regular file (or a link to one); never a device or a folder.
bool DeleteFile(std::string_view Path);
// Renames; fails when NewName exists.
bool RenameFile(std::string_view OldName, std::string_view NewName);
// "*", "?", "[set]", "[a-z]", "[!set]" over code points, ASCII case ignored; "a;b" matches when any part
// matches (blanks around parts are ignored).
bool MatchesMask(std::string_view Name, std::string_view Mask);

enum : int {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faDirectory = 0x10,
    faArchive = 0x20,
    faSymLink = 0x40,
    faAnyFile = 0x3F,
};

struct TSearchState;

struct TSearchRec {
    std::string Name;
    int64_t Size = 0;
    int Attr = 0;
    TDateTime Time = 0;
    TSearchState* FindHandle = nullptr; // owned until FindClose (or the record's destruction)

    TSearchRec() = default;
    TSearchRec(const TSearchRec&) = delete;
    TSearchRec& operator=(const TSearchRec&) = delete;
    ~TSearchRec();
};

// Entries of one folder whose names match the mask part of PathAndMask ("*.*" matches every name) and
// pass the attribute filter: hidden entries, system entries (devices, pipes, sockets) and folders only
// when Attr asks for them. Never "." or "..". Names come in CompareText order. Returns 0 when an entry
// was found, otherwise a system error number (ENOENT when there are no more entries).
int FindFirst(std::string_view PathAndMask, int Attr, TSearchRec& F);
int FindNext(TSearchRec& F);
void FindClose(TSearchRec& F);

// The program's own file, from /proc/self/exe, and its folder with a trailing "/" (or the override).
std::string AppFileName();
std::string AppFolder();
// Tests run program logic against a temporary folder; an empty path removes the override.
void SetAppFolderOverride(std::string_view Path);

// Environment: "" for a missing variable. SetEnv/UnsetEnv return false on failure (an invalid name).
std::string GetEnv(std::string_view Name);
bool SetEnv(std::string_view Name, std::string_view Value);
bool UnsetEnv(std::string_view Name);
