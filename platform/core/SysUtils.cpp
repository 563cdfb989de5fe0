/*
 * Supplies the text, number, date and file helpers of the program on top of the C++ library and
 * Linux calls. Text is UTF-8 in byte strings: the Utf8 functions count code points by way of
 * SeqLen and Step, while trimming, case folding and comparing work on bytes and fold ASCII letters
 * alone. FormatArgs builds on the number conversions, which do not use the locale. Dates are
 * doubles that count days, split and joined by a few private functions. A file search takes a
 * sorted snapshot in FindFirst, which FindNext walks and FindClose frees; the application folder
 * override is shared state under a mutex.
 */
#include "SysUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

#include "Exceptions.h"

// ---------------------------------------------------------------------------------------------------
// UTF-8

namespace {

inline bool IsCont(unsigned char c)
{
    // Continuation bytes are 0x80 to 0xBF, the ones whose top two bits are 10.
    return (c & 0xC0) == 0x80;
}

// Length of the valid sequence that starts at Pos, or 0 when the byte there starts none.
size_t SeqLen(std::string_view S, size_t Pos)
{
    // Pos must lie inside S, as the first byte is read without a test.
    const auto* p = reinterpret_cast<const unsigned char*>(S.data()) + Pos;
    size_t left = S.size() - Pos;
    unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    // 0xC0 and 0xC1 are missing here because they could only start overlong forms; they fall
    // through to the 0 at the end, as do stray continuation bytes and 0xF5 upwards.
    if (c >= 0xC2 && c <= 0xDF)
        return left >= 2 && IsCont(p[1]) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3 || !IsCont(p[1]) || !IsCont(p[2]))
            return 0;
        if (c == 0xE0 && p[1] < 0xA0) // overlong
            return 0;
        if (c == 0xED && p[1] >= 0xA0) // surrogate
            return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || !IsCont(p[1]) || !IsCont(p[2]) || !IsCont(p[3]))
            return 0;
        if (c == 0xF0 && p[1] < 0x90) // overlong
            return 0;
        if (c == 0xF4 && p[1] >= 0x90) // above U+10FFFF
            return 0;
        return 4;
    }
    return 0;
}

// Bytes taken by the code point at Pos: a valid sequence, or one invalid byte.
inline size_t Step(std::string_view S, size_t Pos)
{
    size_t n = SeqLen(S, Pos);
    // Taking a broken byte as one unit means that every scan built on Step moves forward and ends,
    // whatever the input.
    return n ? n : 1;
}

// Expects the Len that SeqLen gave for the same place and does no checking of its own. The lead
// byte gives the high bits and each continuation byte six more: E4 B8 AD gives 0x4000 + 0xE00 +
// 0x2D, which is U+4E2D.
char32_t DecodeAt(std::string_view S, size_t Pos, size_t Len)
{
    const auto* p = reinterpret_cast<const unsigned char*>(S.data()) + Pos;
    switch (Len) {
    case 1:
        return p[0];
    case 2:
        return (char32_t(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    case 3:
        return (char32_t(p[0] & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    case 4:
        return (char32_t(p[0] & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) |
               (p[3] & 0x3F);
    }
    return 0xFFFD;
}

// Values that UTF-8 cannot carry, surrogates and those above U+10FFFF, are replaced first, so the
// output stays valid. U+00E9 becomes C3 A9: 0xE9 >> 6 is 3 for the lead byte, and the low six
// bits, 0x29, go into the second.
void AppendUtf8(std::string& Out, char32_t C)
{
    if ((C >= 0xD800 && C <= 0xDFFF) || C > 0x10FFFF)
        C = 0xFFFD;
    if (C < 0x80) {
        Out += char(C);
    } else if (C < 0x800) {
        Out += char(0xC0 | (C >> 6));
        Out += char(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        Out += char(0xE0 | (C >> 12));
        Out += char(0x80 | ((C >> 6) & 0x3F));
        Out += char(0x80 | (C & 0x3F));
    } else {
        Out += char(0xF0 | (C >> 18));
        Out += char(0x80 | ((C >> 12) & 0x3F));
        Out += char(0x80 | ((C >> 6) & 0x3F));
        Out += char(0x80 | (C & 0x3F));
    }
}

inline uint64_t Load8(const char* P)
{
    uint64_t w;
    // memcpy allows any alignment. The word has the machine's byte order, so it suits comparing
    // and hashing within one run but not storing.
    std::memcpy(&w, P, 8);
    return w;
}

// The N (below eight) bytes at P as one word: four, two and one at a time.
inline uint64_t LoadShort(const char* P, size_t N)
{
    // For N = 7 the first four bytes fill bits 0 to 31, the next two bits 32 to 47 and the last
    // one bits 48 to 55. N = 0 reads nothing, so P may then be null.
    uint64_t w = 0;
    int shift = 0;
    if (N & 4) {
        uint32_t v;
        std::memcpy(&v, P, 4);
        w = v;
        P += 4;
        shift = 32;
    }
    if (N & 2) {
        uint16_t v;
        std::memcpy(&v, P, 2);
        w |= uint64_t(v) << shift;
        P += 2;
        shift += 16;
    }
    if (N & 1)
        w |= uint64_t(static_cast<unsigned char>(*P)) << shift;
    return w;
}

// The same bytes in A and B, which are as long as each other (names are short: no library call). From
// eight bytes on, the last word overlaps the one before.
inline bool SameBytes(std::string_view A, std::string_view B)
{
    const char* a = A.data();
    const char* b = B.data();
    size_t n = A.size();
    if (n < 8)
        return LoadShort(a, n) == LoadShort(b, n);
    // For 13 bytes the loop compares bytes 0 to 7 and leaves n at 5; the final comparison then
    // covers bytes 5 to 12. Looking back like this stays inside the string because at least eight
    // bytes are known to be there.
    for (; n > 8; a += 8, b += 8, n -= 8)
        if (Load8(a) != Load8(b))
            return false;
    return Load8(a + n - 8) == Load8(b + n - 8);
}

} // namespace

// Each invalid byte counts as one code point, in line with the offsets that Utf8ByteOffset gives.
int Utf8Length(std::string_view S)
{
    int n = 0;
    for (size_t i = 0; i < S.size(); i += Step(S, i))
        ++n;
    return n;
}

// CpIndex counts from zero, unlike the Index of Utf8Copy, Utf8Delete and Utf8Insert, which pass
// Index - 1. A negative CpIndex gives 0 and one past the end gives S.size(), so the result can go
// straight into substr.
size_t Utf8ByteOffset(std::string_view S, int CpIndex)
{
    size_t i = 0;
    for (int k = 0; k < CpIndex && i < S.size(); ++k)
        i += Step(S, i);
    return i;
}

size_t Utf8NextPos(std::string_view S, size_t Byte)
{
    // At or past the end the answer stays at S.size(), so a caller that steps forward cannot leave
    // the string.
    if (Byte >= S.size())
        return S.size();
    return Byte + Step(S, Byte);
}

// Tries the possible starts of a multi-byte sequence, nearest first. For "aé" (61 C3 A9) and Byte
// 3, the lead at 1 has length 2 and ends at 3, so the answer is 1.
size_t Utf8PrevPos(std::string_view S, size_t Byte)
{
    if (Byte > S.size())
        Byte = S.size();
    if (Byte == 0)
        return 0;
    // A valid sequence that ends exactly at Byte starts at a lead byte no more than 3 bytes back; any
    // other byte before Byte is a code point of its own.
    for (size_t back = 2; back <= 4 && back <= Byte; ++back) {
        size_t lead = Byte - back;
        if (SeqLen(S, lead) == back)
            return lead;
        // A byte that is no continuation ends the search, since a sequence from further back could
        // not run across it.
        if (!IsCont(static_cast<unsigned char>(S[lead])))
            break;
    }
    return Byte - 1;
}

std::string Utf8Copy(std::string_view S, int Index, int Count)
{
    if (Count <= 0)
        return {};
    // An Index below 1 is moved to 1 without shortening Count: Index 0 and Count 2 on "abc" give
    // "ab".
    if (Index < 1)
        Index = 1;
    size_t from = Utf8ByteOffset(S, Index - 1);
    size_t to = from;
    for (int k = 0; k < Count && to < S.size(); ++k)
        to += Step(S, to);
    return std::string(S.substr(from, to - from));
}

void Utf8Delete(std::string& S, int Index, int Count)
{
    // Here an Index below 1 changes nothing, whereas Utf8Copy and Utf8Insert treat it as the
    // start.
    if (Index < 1 || Count <= 0)
        return;
    size_t from = Utf8ByteOffset(S, Index - 1);
    if (from >= S.size())
        return;
    size_t to = from;
    for (int k = 0; k < Count && to < S.size(); ++k)
        to += Step(S, to);
    S.erase(from, to - from);
}

void Utf8Insert(std::string_view Sub, std::string& S, int Index)
{
    // An Index past the end appends, because Utf8ByteOffset stops at the size of S.
    size_t at = Index < 1 ? 0 : Utf8ByteOffset(S, Index - 1);
    S.insert(at, Sub);
}

// Returns a position counted in code points from 1, and 0 for an empty Sub or no match. Looking
// just where code points start keeps a match from beginning inside a character: "b" in "éb" is
// found at 2, although its byte offset is 2 counted from 0.
int Utf8Pos(std::string_view Sub, std::string_view S)
{
    if (Sub.empty())
        return 0;
    int cp = 1;
    for (size_t i = 0; i < S.size(); i += Step(S, i), ++cp)
        if (S.compare(i, Sub.size(), Sub) == 0)
            return cp;
    return 0;
}

std::u32string Utf8Decode(std::string_view S, char32_t Invalid)
{
    std::u32string out;
    // Enough for the worst case, as each code point comes from at least one byte.
    out.reserve(S.size());
    for (size_t i = 0; i < S.size();) {
        size_t n = SeqLen(S, i);
        if (n) {
            out += DecodeAt(S, i, n);
            i += n;
        } else {
            // One replacement for each bad byte, so the length of the result agrees with
            // Utf8Length.
            out += Invalid;
            ++i;
        }
    }
    return out;
}

std::string Utf8Encode(std::u32string_view S)
{
    std::string out;
    out.reserve(S.size());
    for (char32_t c : S)
        AppendUtf8(out, c);
    return out;
}

std::string Utf8Encode(char32_t C)
{
    std::string out;
    AppendUtf8(out, C);
    return out;
}

std::string Utf8Truncate(std::string_view S, int MaxCodePoints)
{
    if (MaxCodePoints <= 0)
        return {};
    // Cuts between code points, so a valid string stays valid when shortened.
    return std::string(S.substr(0, Utf8ByteOffset(S, MaxCodePoints)));
}

std::string Utf8Sanitize(std::string_view S)
{
    std::string out;
    out.reserve(S.size());
    for (size_t i = 0; i < S.size();) {
        size_t n = SeqLen(S, i);
        if (n) {
            out.append(S.substr(i, n));
            i += n;
        } else {
            // U+FFFD takes three bytes in place of one, so the result can be longer than S.
            AppendUtf8(out, 0xFFFD);
            ++i;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Byte-wise helpers

namespace {

inline bool IsBlank(char c)
{
    // The cast matters: where char is signed, UTF-8 bytes from 0x80 up are negative and would be
    // trimmed as blanks without it.
    return static_cast<unsigned char>(c) <= 0x20;
}

inline unsigned char FoldAscii(unsigned char c)
{
    // Folding goes to capitals, which also settles the sort order: '_' (0x5F) comes after the
    // letters, whose folded values end at 0x5A.
    return c >= 'a' && c <= 'z' ? c - 32 : c;
}

} // namespace

std::string Trim(std::string_view S)
{
    size_t b = 0, e = S.size();
    while (b < e && IsBlank(S[b]))
        ++b;
    while (e > b && IsBlank(S[e - 1]))
        --e;
    return std::string(S.substr(b, e - b));
}

std::string TrimLeft(std::string_view S)
{
    size_t b = 0;
    while (b < S.size() && IsBlank(S[b]))
        ++b;
    return std::string(S.substr(b));
}

std::string TrimRight(std::string_view S)
{
    size_t e = S.size();
    while (e > 0 && IsBlank(S[e - 1]))
        --e;
    return std::string(S.substr(0, e));
}

std::string UpperCase(std::string_view S)
{
    // Bytes from 0x80 up are left alone, so UTF-8 text keeps its length and its non-ASCII letters
    // keep their case.
    std::string r(S);
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return r;
}

std::string LowerCase(std::string_view S)
{
    std::string r(S);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return r;
}

// Orders by folded bytes, and a string that is the start of the other comes first. The sign of the
// result is what counts; its size is merely the difference of two bytes.
int CompareText(std::string_view A, std::string_view B)
{
    size_t n = std::min(A.size(), B.size());
    for (size_t i = 0; i < n; ++i) {
        int a = FoldAscii(static_cast<unsigned char>(A[i]));
        int b = FoldAscii(static_cast<unsigned char>(B[i]));
        if (a != b)
            return a - b;
    }
    return A.size() < B.size() ? -1 : A.size() > B.size() ? 1 : 0;
}

int AnsiCompareText(std::string_view A, std::string_view B)
{
    return CompareText(A, B);
}

bool SameText(std::string_view A, std::string_view B)
{
    // The length test is cheap and settles most unequal pairs before a byte is looked at.
    return A.size() == B.size() && CompareText(A, B) == 0;
}

int CompareStr(std::string_view A, std::string_view B)
{
    size_t n = std::min(A.size(), B.size());
    for (size_t i = 0; i < n; ++i) {
        // Unsigned values put non-ASCII bytes after ASCII, so valid UTF-8 sorts in code point
        // order.
        int a = static_cast<unsigned char>(A[i]);
        int b = static_cast<unsigned char>(B[i]);
        if (a != b)
            return a - b;
    }
    return A.size() < B.size() ? -1 : A.size() > B.size() ? 1 : 0;
}

// Scans once from left to right and does not look again at text it has put in, so a NewPattern
// that contains OldPattern cannot loop. Replacing all "aa" by "b" in "aaa" gives "ba". An empty
// OldPattern returns S as it is, since it would match everywhere without moving on.
std::string StringReplace(std::string_view S, std::string_view OldPattern, std::string_view NewPattern,
                          TReplaceFlags Flags)
{
    if (OldPattern.empty())
        return std::string(S);
    const bool ignoreCase = Flags & rfIgnoreCase;
    auto matchesAt = [&](size_t i) {
        if (i + OldPattern.size() > S.size())
            return false;
        if (!ignoreCase)
            return S.compare(i, OldPattern.size(), OldPattern) == 0;
        return SameText(S.substr(i, OldPattern.size()), OldPattern);
    };
    std::string out;
    out.reserve(S.size());
    size_t i = 0;
    while (i < S.size()) {
        if (matchesAt(i)) {
            out.append(NewPattern);
            i += OldPattern.size();
            if (!(Flags & rfReplaceAll)) {
                out.append(S.substr(i));
                return out;
            }
        } else {
            out += S[i++];
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Numbers

std::string SysUtilsDetail::SignedToStr(int64_t V)
{
    // Room for the longest case, the lowest 64-bit value, whose sign and digits take 20
    // characters.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, V);
    return std::string(buf, r.ptr);
}

std::string SysUtilsDetail::UnsignedToStr(uint64_t V)
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, V);
    return std::string(buf, r.ptr);
}

std::string SysUtilsDetail::ToHex(uint64_t V, int Digits)
{
    static const char hex[] = "0123456789ABCDEF";
    // Sixteen hexadecimal digits hold any 64-bit value. They are produced from the lowest up and
    // read back in reverse below.
    char buf[16];
    int n = 0;
    do {
        buf[n++] = hex[V & 15];
        V >>= 4;
    } while (V);
    std::string out;
    // Digits is a minimum, capped at 64, and does not cut: 255 with Digits 4 gives "00FF", with
    // Digits 1 "FF". The cap stays above n, which is at most 16.
    if (Digits > n)
        out.assign(static_cast<size_t>(std::min(Digits, 64) - n), '0');
    while (n)
        out += buf[--n];
    return out;
}

namespace {

// Parses the strict integer grammar into a value of Bits width. Hexadecimal may use the full unsigned
// width (two's complement); decimal must fit the signed range.
bool ParseInteger(std::string_view S, int Bits, int64_t& Value)
{
    size_t i = 0;
    // Blanks are skipped in front only; one at the end reaches the digit loop and makes the parse
    // fail.
    while (i < S.size() && (S[i] == ' ' || S[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < S.size() && (S[i] == '+' || S[i] == '-'))
        negative = S[i++] == '-';
    bool hex = false;
    if (i < S.size() && (S[i] == '$' || S[i] == 'x' || S[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < S.size() && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // A sign or prefix with no digit after it is no number.
    if (i >= S.size())
        return false;
    const uint64_t signedMax = Bits == 32 ? 0x7FFFFFFFull : 0x7FFFFFFFFFFFFFFFull;
    const uint64_t unsignedMax = Bits == 32 ? 0xFFFFFFFFull : ~0ull;
    // The largest magnitude allowed. A minus sign admits one more than the signed maximum, as
    // two's complement does, in both bases.
    const uint64_t limit = hex ? (negative ? signedMax + 1 : unsignedMax) : (negative ? signedMax + 1 : signedMax);
    const unsigned base = hex ? 16 : 10;
    uint64_t mag = 0;
    for (; i < S.size(); ++i) {
        char c = S[i];
        unsigned d;
        if (c >= '0' && c <= '9')
            d = unsigned(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            d = unsigned(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            d = unsigned(c - 'A' + 10);
        else
            return false;
        // Tests before multiplying, so mag cannot overflow. For "2147483648" in 32 bits mag is
        // 214748364 and d is 8: (2147483647 - 8) / 10 is 214748363, which is smaller, so it fails.
        // With a minus sign the limit is one higher and the same digits pass.
        if (mag > (limit - d) / base)
            return false;
        mag = mag * base + d;
    }
    // Negating the unsigned value is defined even for the lowest integer, whose magnitude has no
    // signed form.
    uint64_t bits = negative ? (~mag + 1) : mag;
    if (Bits == 32)
        Value = static_cast<int32_t>(static_cast<uint32_t>(bits));
    else
        Value = static_cast<int64_t>(bits);
    return true;
}

} // namespace

bool TryStrToInt(std::string_view S, int& Value)
{
    int64_t v;
    if (!ParseInteger(S, 32, v))
        return false;
    // Value is written on success only, so a caller's earlier value survives a failed parse.
    Value = static_cast<int>(v);
    return true;
}

bool TryStrToInt64(std::string_view S, int64_t& Value)
{
    return ParseInteger(S, 64, Value);
}

int StrToInt(std::string_view S)
{
    int v;
    if (!TryStrToInt(S, v))
        throw EConvertError::InvalidInteger(S);
    return v;
}

int64_t StrToInt64(std::string_view S)
{
    int64_t v;
    if (!TryStrToInt64(S, v))
        throw EConvertError::InvalidInteger(S);
    return v;
}

int StrToIntDef(std::string_view S, int Default)
{
    int v;
    return TryStrToInt(S, v) ? v : Default;
}

int64_t StrToInt64Def(std::string_view S, int64_t Default)
{
    int64_t v;
    return TryStrToInt64(S, v) ? v : Default;
}

// Checks the spelling by hand and leaves the conversion to from_chars. The check is needed because
// from_chars would also take "inf" and "nan" and would stop quietly at trailing text. Value stays
// as it was on failure.
bool TryStrToFloat(std::string_view S, double& Value)
{
    size_t b = 0, e = S.size();
    while (b < e && (S[b] == ' ' || S[b] == '\t'))
        ++b;
    while (e > b && (S[e - 1] == ' ' || S[e - 1] == '\t'))
        --e;
    std::string_view t = S.substr(b, e - b);
    // Check the grammar first: [sign] digits [. digits] [e [sign] digits], at least one mantissa digit.
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    // from_chars does not accept a plus sign, so the number is handed over without its sign, which
    // is put back at the end.
    const size_t numStart = i;
    size_t intDigits = 0, fracDigits = 0, leadingZeros = 0;
    bool nonZeroSeen = false;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        if (t[i] != '0')
            nonZeroSeen = true;
        else if (!nonZeroSeen)
            ++leadingZeros;
        ++i, ++intDigits;
    }
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i, ++fracDigits;
    }
    if (intDigits + fracDigits == 0)
        return false;
    long long exponent = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool expNeg = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            expNeg = t[i++] == '-';
        size_t expDigits = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            // Further digits are read but no longer added, so a very long exponent cannot
            // overflow, and it is far outside the range of a double by then.
            if (exponent < 100000)
                exponent = exponent * 10 + (t[i] - '0');
            ++i, ++expDigits;
        }
        if (!expDigits)
            return false;
        if (expNeg)
            exponent = -exponent;
    }
    if (i != t.size())
        return false;
    double v = 0;
    auto r = std::from_chars(t.data() + numStart, t.data() + t.size(), v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large is an error; too small to represent is zero.
        long long magnitude = static_cast<long long>(intDigits - leadingZeros) + exponent;
        // from_chars reports too large and too small alike, so the place of the leading digit
        // decides. "1e400" has magnitude 1 + 400 and fails; "1e-400" has 1 - 400 and becomes 0.
        if (nonZeroSeen && magnitude > 0)
            return false;
        v = 0;
    } else if (r.ec != std::errc() || r.ptr != t.data() + t.size()) {
        return false;
    }
    Value = negative ? -v : v;
    return true;
}

double StrToFloat(std::string_view S)
{
    double v;
    if (!TryStrToFloat(S, v))
        throw EConvertError::InvalidFloat(S);
    return v;
}

double StrToFloatDef(std::string_view S, double Default)
{
    double v;
    return TryStrToFloat(S, v) ? v : Default;
}

namespace {

// Shortest round-trip digits of |V| (V finite, non-zero) and the decimal exponent of the first digit.
void ShortestDigits(double V, std::string& Digits, int& Exp10)
{
    // For 1234.5 to_chars writes "1.2345e+03", which gives Digits "12345" and Exp10 3.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(V), std::chars_format::scientific);
    std::string_view s(buf, size_t(r.ptr - buf));
    size_t ePos = s.find('e');
    Digits.clear();
    for (char c : s.substr(0, ePos))
        if (c != '.')
            Digits += c;
    while (Digits.size() > 1 && Digits.back() == '0')
        Digits.pop_back();
    Exp10 = 0;
    std::string_view es = s.substr(ePos + 1);
    bool neg = !es.empty() && es[0] == '-';
    // from_chars rejects a leading '+', so both signs are removed and the minus is applied
    // afterwards.
    if (!es.empty() && (es[0] == '-' || es[0] == '+'))
        es.remove_prefix(1);
    std::from_chars(es.data(), es.data() + es.size(), Exp10);
    if (neg)
        Exp10 = -Exp10;
}

// Digits d1 d2 ... with the first digit at 10^Exp10, written without an exponent.
std::string PlainFromDigits(const std::string& Digits, int Exp10)
{
    std::string out;
    // Three cases by where the point falls: "5" with -3 gives "0.005", "12" with 4 gives "12000",
    // and "12345" with 3 gives "1234.5".
    if (Exp10 < 0) {
        out = "0.";
        out.append(size_t(-Exp10 - 1), '0');
        out += Digits;
    } else if (size_t(Exp10) + 1 >= Digits.size()) {
        out = Digits;
        out.append(size_t(Exp10) + 1 - Digits.size(), '0');
    } else {
        out = Digits.substr(0, size_t(Exp10) + 1) + "." + Digits.substr(size_t(Exp10) + 1);
    }
    return out;
}

std::string ExponentFromDigits(const std::string& Digits, int Exp10)
{
    // One digit stands before the point and the exponent has no plus sign or padding: "15" with 20
    // gives "1.5E20".
    std::string out = Digits.substr(0, 1);
    if (Digits.size() > 1)
        out += "." + Digits.substr(1);
    out += "E" + std::to_string(Exp10);
    return out;
}

std::string NonFiniteText(double V)
{
    // Tested first because a NaN compares false with everything and would come out as "INF".
    if (std::isnan(V))
        return "NAN";
    return V < 0 ? "-INF" : "INF";
}

} // namespace

std::string FloatToStr(double V)
{
    if (!std::isfinite(V))
        return NonFiniteText(V);
    // Zero has no first significant digit for ShortestDigits to work with; negative zero also
    // comes out as "0".
    if (V == 0)
        return "0";
    std::string digits;
    int exp10;
    ShortestDigits(V, digits, exp10);
    const double a = std::fabs(V);
    // Plain notation covers magnitudes from 0.00001 up to, but not including, 1E15.
    std::string body = a >= 1e-5 && a < 1e15 ? PlainFromDigits(digits, exp10) : ExponentFromDigits(digits, exp10);
    return V < 0 ? "-" + body : body;
}

int64_t RoundHalfEven(double X)
{
    if (std::isnan(X))
        return 0;
    // nearbyint follows the current rounding mode, which by default takes halves to the even
    // neighbour: 2.5 gives 2 and 3.5 gives 4.
    double r = std::nearbyint(X);
    // The literal rounds to 2^63, the first double too large for int64_t, so >= is needed.
    // Infinities end up at the limits here as well; casting such values would be undefined.
    if (r >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (r <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(r);
}

// ---------------------------------------------------------------------------------------------------
// Format

namespace {

// Pads Text (counted in code points) to Width with spaces, on the left unless LeftAlign.
void AppendPadded(std::string& Out, std::string_view Text, int Width, bool LeftAlign)
{
    // Counting code points rather than bytes keeps columns of non-ASCII text in line. A Width of
    // -1, meaning none given, adds nothing.
    int len = Utf8Length(Text);
    int pad = Width > len ? Width - len : 0;
    if (!LeftAlign)
        Out.append(size_t(pad), ' ');
    Out.append(Text);
    if (LeftAlign)
        Out.append(size_t(pad), ' ');
}

// %f with Prec decimals, rounded correctly, without locale.
std::string FixedText(double V, int Prec)
{
    if (!std::isfinite(V))
        return NonFiniteText(V);
    // The largest double has 309 digits before the point, so 400 leaves room for the sign and
    // point, and Prec covers the decimals.
    std::string buf(size_t(400 + Prec), '\0');
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), V, std::chars_format::fixed, Prec);
    buf.resize(size_t(r.ptr - buf.data()));
    return buf;
}

// %g: shortest, or Prec significant digits; plain notation within the FloatToStr range.
std::string GeneralText(double V, int Prec)
{
    if (Prec < 0 || Prec > 17 || !std::isfinite(V) || V == 0)
        return FloatToStr(V);
    char buf[64];
    // Rounds by writing Prec significant digits and reading them back, then prints the shortest
    // form: 1234.5678 with Prec 6 becomes 1.23457e+03 and prints as "1234.57". Prec 0 counts as
    // one digit.
    auto r = std::to_chars(buf, buf + sizeof buf, V, std::chars_format::scientific, Prec > 0 ? Prec - 1 : 0);
    double rounded = 0;
    std::from_chars(buf, r.ptr, rounded);
    return FloatToStr(rounded);
}

// The arguments of one FormatArgs call, taken in order; running out of them is a format error.
class TFormatReader {
public:
    TFormatReader(std::string_view AFmt, std::initializer_list<TFormatArg> AArgs)
        : Fmt(AFmt), FArg(AArgs.begin()), FEnd(AArgs.end())
    {
    }
    const std::string_view Fmt;

    const TFormatArg& Next()
    {
        if (FArg == FEnd)
            throw EConvertError::InvalidFormat(Fmt);
        return *FArg++;
    }

    // A width or precision: digits, or "*" taken from an integer argument. Bounded so a pattern cannot ask
    // for unbounded padding.
    int Number(size_t& i)
    {
        if (i < Fmt.size() && Fmt[i] == '*') {
            ++i;
            const TFormatArg& a = Next();
            if (a.Kind() != TFormatArg::fkInt && a.Kind() != TFormatArg::fkUInt)
                throw EConvertError::InvalidFormat(Fmt);
            // Large unsigned values are capped before the cast, or they could turn negative and
            // look like no width at all.
            int64_t v = a.Kind() == TFormatArg::fkInt ? a.AsInt() : int64_t(std::min<uint64_t>(a.AsUInt(), 4096));
            // A negative argument becomes -1, the value that stands for "not given". Unlike
            // written digits, which throw above 4096, an argument is cut to the limit.
            return int(std::clamp<int64_t>(v, -1, 4096));
        }
        int v = -1;
        while (i < Fmt.size() && Fmt[i] >= '0' && Fmt[i] <= '9') {
            v = (v < 0 ? 0 : v) * 10 + (Fmt[i] - '0');
            // Testing after each digit also keeps v small enough that the next multiplication
            // cannot overflow.
            if (v > 4096)
                throw EConvertError::InvalidFormat(Fmt);
            ++i;
        }
        return v;
    }

private:
    // Points into the caller's initializer list, so a reader must not outlive the FormatArgs call
    // that made it.
    const TFormatArg* FArg;
    const TFormatArg* const FEnd;
};

// %d, %u, %x: an integer argument; %u and %x show a 32-bit negative as its 32-bit pattern.
std::string FormatInteger(std::string_view Fmt, char Type, const TFormatArg& A, int Prec)
{
    bool negative = false;
    uint64_t mag;
    if (A.Kind() == TFormatArg::fkInt) {
        int64_t v = A.AsInt();
        if (Type == 'd') {
            negative = v < 0;
            // Unsigned negation, which also holds for the lowest 64-bit integer.
            mag = negative ? ~uint64_t(v) + 1 : uint64_t(v);
        } else {
            // For a 32-bit argument -1 shows as FFFFFFFF under %x; without the narrowing the
            // extended sign would give sixteen digits.
            mag = A.Bits() == 32 ? uint64_t(uint32_t(v)) : uint64_t(v);
        }
    } else if (A.Kind() == TFormatArg::fkUInt) {
        mag = A.AsUInt();
    } else {
        throw EConvertError::InvalidFormat(Fmt);
    }
    std::string digits = Type == 'x' ? SysUtilsDetail::ToHex(mag, 0) : SysUtilsDetail::UnsignedToStr(mag);
    // The precision is a minimum number of digits, and the sign is added after the zeros: -7 with
    // precision 4 gives "-0007".
    if (Prec > int(digits.size()))
        digits.insert(0, size_t(Prec) - digits.size(), '0');
    return negative ? "-" + digits : digits;
}

// %f, %g: a number of any kind.
std::string FormatFloat(std::string_view Fmt, char Type, const TFormatArg& A, int Prec)
{
    double v;
    if (A.Kind() == TFormatArg::fkFloat)
        v = A.AsFloat();
    else if (A.Kind() == TFormatArg::fkInt)
        v = double(A.AsInt());
    else if (A.Kind() == TFormatArg::fkUInt)
        v = double(A.AsUInt());
    else
        throw EConvertError::InvalidFormat(Fmt);
    // Without a precision %f shows two decimals; more than 18 are cut to 18.
    return Type == 'f' ? FixedText(v, Prec < 0 ? 2 : std::min(Prec, 18)) : GeneralText(v, Prec);
}

// One directive after its '%' ("%%" excepted): [-][width][.prec]type, appended to Out.
void FormatDirective(TFormatReader& AReader, size_t& i, std::string& Out)
{
    const std::string_view Fmt = AReader.Fmt;
    bool left = false;
    if (i < Fmt.size() && Fmt[i] == '-') {
        left = true;
        ++i;
    }
    // Width, precision and value are read in this order because each "*" uses up an argument:
    // "%*.*f" takes the width, then the precision, then the number.
    int width = AReader.Number(i);
    int prec = -1;
    if (i < Fmt.size() && Fmt[i] == '.') {
        ++i;
        // A point with nothing after it, or a negative "*" argument, means precision 0.
        prec = std::max(AReader.Number(i), 0);
    }
    if (i >= Fmt.size())
        throw EConvertError::InvalidFormat(Fmt);
    char type = char(Fmt[i++] | 0x20); // directive letters in any case
    const TFormatArg& a = AReader.Next();
    std::string text;
    switch (type) {
    case 'd':
    case 'u':
    case 'x': text = FormatInteger(Fmt, type, a, prec); break;
    case 'f':
    case 'g': text = FormatFloat(Fmt, type, a, prec); break;
    case 's':
        if (a.Kind() != TFormatArg::fkString)
            throw EConvertError::InvalidFormat(Fmt);
        // For %s the precision is the longest length in code points, so no character is cut in
        // half.
        text = prec >= 0 ? Utf8Truncate(a.AsString(), prec) : std::string(a.AsString());
        break;
    default: throw EConvertError::InvalidFormat(Fmt);
    }
    AppendPadded(Out, text, width, left);
}

} // namespace

// Copies plain text and hands each directive to FormatDirective, which moves i past it. Too few
// arguments, a wrong kind or a '%' at the very end raise a format error; arguments left over are
// ignored.
std::string FormatArgs(std::string_view Fmt, std::initializer_list<TFormatArg> Args)
{
    std::string out;
    out.reserve(Fmt.size() + 16);
    TFormatReader reader(Fmt, Args);
    for (size_t i = 0; i < Fmt.size();) {
        char c = Fmt[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i < Fmt.size() && Fmt[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        FormatDirective(reader, i, out);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Dates and times

namespace {

constexpr double kUnixDateDelta = 25569.0; // 1970-01-01 as a TDateTime
constexpr double kMSecsPerDay = 86400000.0;

bool IsLeapYear(int Y)
{
    // Leap years follow the Gregorian rule: 2000 is one, 1900 is not.
    return (Y % 4 == 0 && Y % 100 != 0) || Y % 400 == 0;
}

int DaysInMonth(int Y, int M)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // M must be 1 to 12, as it indexes the table; TryEncodeDate tests the month before it calls
    // this.
    return M == 2 && IsLeapYear(Y) ? 29 : days[M - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian civil date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // The year is taken to start in March, which puts the leap day at its end, so January and
    // February belong to the year before.
    y -= m <= 2;
    // An era is 400 years or 146097 days, after which the calendar repeats. The adjustment makes
    // the division round down for negative years too.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Day of the March-based year: (153 * m + 2) / 5 gives the days before month m, with March as
    // 0. January is month 10, so January 1 gives 1532 / 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the era is 4 and doe is 135080; 584388 + 135080 is 719468, so taking that off
    // makes the date day 0.
    return era * 146097 + int64_t(doe) - 719468;
}

void CivilFromDays(int64_t z, int& Y, int& M, int& D)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Removes the leap days counted so far before dividing by 365, so the last day of a leap year
    // does not slip into the next one.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    D = int(doy - (153 * mp + 2) / 5 + 1);
    // Undoes the March-based count: mp 0 is March, while 10 and 11 are January and February, which
    // the next line moves into the following calendar year.
    M = int(mp < 10 ? mp + 3 : mp - 9);
    Y = int(y + (M <= 2));
}

// Splits T into whole days and milliseconds of the day. Times before 1899-12-30 count their fraction
// away from zero (the design's convention), so -1.25 is 1899-12-29 06:00.
void SplitDateTime(TDateTime T, int64_t& Days, int64_t& MSecOfDay)
{
    // NaN, infinities and values far outside the calendar are treated as day 0, so the integer
    // casts below stay defined.
    if (!std::isfinite(T) || std::fabs(T) > 3.0e6)
        T = 0;
    double whole = std::trunc(T);
    int64_t ms = int64_t(std::llround(std::fabs(T - whole) * kMSecsPerDay));
    Days = int64_t(whole);
    // Rounding to milliseconds can reach a full day, as for 0.9999999999; it is carried over so
    // that the time stays below 24 hours. Negative values carry downwards, matching their fraction
    // away from zero.
    if (ms >= int64_t(kMSecsPerDay)) {
        ms -= int64_t(kMSecsPerDay);
        Days += T < 0 ? -1 : 1;
    }
    MSecOfDay = ms;
}

} // namespace

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Result)
{
    // The order of the tests matters: the month must be known to be in range before DaysInMonth
    // uses it.
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInMonth(Year, Month))
        return false;
    Result = double(DaysFromCivil(Year, unsigned(Month), unsigned(Day))) + kUnixDateDelta;
    return true;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Result)
{
    if (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 || MSec < 0 || MSec > 999)
        return false;
    // Adds up whole milliseconds before the one division, so rounding happens once: 06:00 is
    // 21600000 / 86400000 = 0.25.
    Result = (((double(Hour) * 60 + Min) * 60 + Sec) * 1000 + MSec) / kMSecsPerDay;
    return true;
}

TDateTime EncodeDate(int Year, int Month, int Day)
{
    TDateTime t;
    if (!TryEncodeDate(Year, Month, Day, t))
        throw EConvertError::InvalidDate();
    return t;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec)
{
    TDateTime t;
    if (!TryEncodeTime(Hour, Min, Sec, MSec, t))
        throw EConvertError::InvalidTime();
    return t;
}

void DecodeDate(TDateTime T, int& Year, int& Month, int& Day)
{
    int64_t days, ms;
    SplitDateTime(T, days, ms);
    // SplitDateTime counts from 1899-12-30 and CivilFromDays from 1970-01-01; the delta converts
    // between them.
    CivilFromDays(days - int64_t(kUnixDateDelta), Year, Month, Day);
}

void DecodeTime(TDateTime T, int& Hour, int& Min, int& Sec, int& MSec)
{
    int64_t days, ms;
    SplitDateTime(T, days, ms);
    // Peels off the units from the smallest up; the hour needs no remainder because SplitDateTime
    // keeps the total below one day.
    MSec = int(ms % 1000);
    ms /= 1000;
    Sec = int(ms % 60);
    ms /= 60;
    Min = int(ms % 60);
    Hour = int(ms / 60);
}

int64_t DateTimeToUnix(TDateTime T)
{
    // No time zone is applied: T is read as UTC, so a local time from Now would be off by the
    // zone's offset. Rounding absorbs the small error of the day fraction.
    return int64_t(std::llround((T - kUnixDateDelta) * 86400.0));
}

TDateTime UnixToDateTime(int64_t Seconds)
{
    return double(Seconds) / 86400.0 + kUnixDateDelta;
}

namespace {

TDateTime LocalDateTime(time_t Seconds, int MSec)
{
    // Converts through the system's time zone, unlike UnixToDateTime. If the conversion fails the
    // result is 0.
    struct tm tmv {};
    if (!localtime_r(&Seconds, &tmv))
        return 0;
    TDateTime d = 0, t = 0;
    TryEncodeDate(tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday, d);
    // A leap second can give 60, which TryEncodeTime would refuse, leaving the time at midnight;
    // it is shown as 59.
    TryEncodeTime(tmv.tm_hour, tmv.tm_min, std::min(tmv.tm_sec, 59), MSec, t);
    return d + t;
}

} // namespace

TDateTime Now()
{
    struct timeval tv {};
    gettimeofday(&tv, nullptr);
    return LocalDateTime(tv.tv_sec, int(tv.tv_usec / 1000));
}

TDateTime FileDateToDateTime(int64_t FileDate)
{
    return LocalDateTime(time_t(FileDate), 0);
}

// Replaces runs of y, m, d, h, n, s and z, in either case, and copies everything else. m is the
// month wherever it stands and n is the minute: "yyyy-mm-dd hh:nn" gives text like "2024-03-05
// 09:07".
std::string FormatDateTime(std::string_view Pattern, TDateTime T)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDate(T, y, mo, d);
    DecodeTime(T, h, mi, s, ms);
    auto num = [](int v, int digits) {
        std::string t = std::to_string(v);
        if (int(t.size()) < digits)
            t.insert(0, size_t(digits) - t.size(), '0');
        return t;
    };
    auto runOf = [&](size_t i) {
        size_t n = 0;
        char c = char(Pattern[i] | 0x20);
        while (i + n < Pattern.size() && char(Pattern[i + n] | 0x20) == c)
            ++n;
        return n;
    };
    std::string out;
    for (size_t i = 0; i < Pattern.size();) {
        char c = Pattern[i];
        if (c == '\'' || c == '"') {
            // Quoted text is copied without its quotes, which lets letters such as d or s appear
            // as themselves; without a closing quote it runs to the end.
            size_t close = Pattern.find(c, i + 1);
            if (close == std::string_view::npos)
                close = Pattern.size();
            out.append(Pattern.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        char lc = char(c | 0x20);
        size_t run = lc == 'y' || lc == 'm' || lc == 'd' || lc == 'h' || lc == 'n' || lc == 's' || lc == 'z' ? runOf(i) : 0;
        if (lc == 'y' && run >= 2) {
            // A longer run is used up in pieces of four or two. A single y left over, like a run
            // of z shorter than three, is copied as text.
            size_t take = run >= 4 ? 4 : 2;
            out += take == 4 ? num(y, 4) : num(y % 100, 2);
            i += take;
        } else if (lc == 'z' && run >= 3) {
            out += num(ms, 3);
            i += 3;
        } else if (run && lc != 'y' && lc != 'z') {
            // The run length is the least number of digits, so hour 9 is "9" for h and "09" for
            // hh.
            size_t take = std::min<size_t>(run, 2);
            int v = lc == 'm' ? mo : lc == 'd' ? d : lc == 'h' ? h : lc == 'n' ? mi : s;
            out += num(v, int(take));
            i += take;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Files and paths

namespace {

// Path views are not NUL-terminated: system calls get a copy.
inline std::string Z(std::string_view S)
{
    return std::string(S);
}

bool StatPath(std::string_view Path, struct stat& St)
{
    // stat follows symbolic links, so the functions built on this describe a link's target.
    return !Path.empty() && ::stat(Z(Path).c_str(), &St) == 0;
}

} // namespace

bool FileExists(std::string_view Path)
{
    struct stat st;
    // Regular files only: folders, devices and pipes give false.
    return StatPath(Path, st) && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view Path)
{
    struct stat st;
    return StatPath(Path, st) && S_ISDIR(st.st_mode);
}

// Creates missing parents first by calling itself with a shorter path, until it meets a folder
// that exists or a relative path with no parent left. An empty Path gives false.
bool ForceDirectories(std::string_view Path)
{
    std::string p = ExcludeTrailingPathDelimiter(Path);
    if (p.empty())
        return false;
    if (DirectoryExists(p))
        return true;
    std::string parent = ExtractFileDir(p);
    if (!parent.empty() && parent != p && !ForceDirectories(parent))
        return false;
    if (::mkdir(p.c_str(), 0777) == 0)
        return true;
    // Another process may have made the folder since the test above; that counts as success, but a
    // file of the same name does not.
    return errno == EEXIST && DirectoryExists(p);
}

std::string ExtractFilePath(std::string_view Path)
{
    size_t i = Path.rfind('/');
    // Keeps the slash, so this result followed by ExtractFileName gives the whole path again;
    // ExtractFileDir drops it, except for the root.
    return i == std::string_view::npos ? std::string() : std::string(Path.substr(0, i + 1));
}

std::string ExtractFileDir(std::string_view Path)
{
    size_t i = Path.rfind('/');
    if (i == std::string_view::npos)
        return {};
    return i == 0 ? std::string("/") : std::string(Path.substr(0, i));
}

std::string ExtractFileName(std::string_view Path)
{
    size_t i = Path.rfind('/');
    return std::string(i == std::string_view::npos ? Path : Path.substr(i + 1));
}

namespace {

// Byte offset of the extension's dot in Path, or npos.
size_t ExtPos(std::string_view Path)
{
    size_t nameStart = Path.rfind('/');
    nameStart = nameStart == std::string_view::npos ? 0 : nameStart + 1;
    size_t dot = Path.rfind('.');
    // A dot that starts the name marks a hidden file, not an extension, and one before nameStart
    // belongs to a folder: ".profile" and "/a.b/c" have none, while "x.tar.gz" has ".gz".
    if (dot == std::string_view::npos || dot <= nameStart)
        return std::string_view::npos;
    return dot;
}

} // namespace

std::string ExtractFileExt(std::string_view Path)
{
    size_t dot = ExtPos(Path);
    return dot == std::string_view::npos ? std::string() : std::string(Path.substr(dot));
}

std::string ChangeFileExt(std::string_view Path, std::string_view Ext)
{
    size_t dot = ExtPos(Path);
    std::string r(dot == std::string_view::npos ? Path : Path.substr(0, dot));
    // Ext has to bring its own dot; an empty Ext removes the extension.
    r += Ext;
    return r;
}

std::string IncludeTrailingPathDelimiter(std::string_view Path)
{
    std::string r(Path);
    // An empty Path becomes "/", the root, so callers for whom empty means "none" must test for it
    // first, as SetAppFolderOverride does.
    if (r.empty() || r.back() != '/')
        r += '/';
    return r;
}

std::string ExcludeTrailingPathDelimiter(std::string_view Path)
{
    // The size test keeps the root "/" whole.
    if (Path.size() > 1 && Path.back() == '/')
        Path.remove_suffix(1);
    return std::string(Path);
}

std::string JoinPath(std::string_view A, std::string_view B)
{
    if (A.empty())
        return std::string(B);
    if (B.empty())
        return std::string(A);
    std::string r(A);
    // Exactly one slash is put at the seam when each side has at most one there: "a/" with "/b"
    // and "a" with "b" both give "a/b".
    if (r.back() == '/' && B.front() == '/')
        B.remove_prefix(1);
    else if (r.back() != '/' && B.front() != '/')
        r += '/';
    r += B;
    return r;
}

// Works on the text alone, without asking the disk, so symbolic links are not resolved. Path
// "../x" with Base "/a/b" is joined to "/a/b/../x" and gives "/a/x". A Path that starts with a
// slash ignores Base.
std::string ExpandFileName(std::string_view Path, std::string_view Base)
{
    std::string full = !Path.empty() && Path.front() == '/' ? std::string(Path) : JoinPath(Base, Path);
    const bool trailing = !full.empty() && full.back() == '/';
    const bool absolute = !full.empty() && full.front() == '/';
    std::vector<std::string_view> parts;
    // The parts are views into full, which therefore must not change until the result is built.
    std::string_view rest(full);
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // ".." removes the folder before it, but not an earlier ".." that was kept; above the
            // root of an absolute path it is dropped.
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part); // a relative base keeps what it cannot resolve
            continue;
        }
        parts.push_back(part);
    }
    std::string r = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            r += '/';
        r += parts[i];
    }
    // Without the second test the root alone would come out as "//".
    if (trailing && !parts.empty())
        r += '/';
    return r;
}

int64_t FileSize(std::string_view Path)
{
    struct stat st;
    // -1 stands for a missing file or something other than a regular one, which keeps it apart
    // from an empty file's 0.
    return StatPath(Path, st) && S_ISREG(st.st_mode) ? int64_t(st.st_size) : -1;
}

int64_t FileAge(std::string_view Path)
{
    struct stat st;
    return StatPath(Path, st) ? int64_t(st.st_mtime) : -1;
}

int FileSetDate(std::string_view Path, int64_t Age)
{
    struct timespec times[2];
    times[0].tv_sec = 0;
    // Leaves the access time alone; only the modification time is set.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(Age);
    times[1].tv_nsec = 0;
    if (Path.empty())
        return ENOENT;
    return ::utimensat(AT_FDCWD, Z(Path).c_str(), times, 0) == 0 ? 0 : errno;
}

bool DeleteFile(std::string_view Path)
{
    // FileExists keeps folders out. For a link to a file, unlink removes the link and not the
    // target.
    return FileExists(Path) && ::unlink(Z(Path).c_str()) == 0;
}

bool RenameFile(std::string_view OldName, std::string_view NewName)
{
    if (OldName.empty() || NewName.empty())
        return false;
    std::string from = Z(OldName), to = Z(NewName);
    // The kernel tests and renames in one step, so an existing NewName is not overwritten.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the no-replace flag: check, then rename.
    struct stat st;
    // lstat looks at the name itself, so even a link whose target is gone counts as taken.
    if (::lstat(to.c_str(), &st) == 0)
        return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

namespace {

inline char32_t FoldCp(char32_t c)
{
    return c >= U'a' && c <= U'z' ? c - 32 : c;
}

// Matches a "[...]" set that starts at M[Mi] ('['); on success Mi moves past the closing "]". A "["
// without a closing "]" is an ordinary character (returns -1).
int MatchSet(const std::u32string& M, size_t& Mi, char32_t C)
{
    size_t i = Mi + 1;
    bool negate = i < M.size() && M[i] == U'!';
    if (negate)
        ++i;
    bool hit = false;
    size_t first = i;
    // A ']' right after "[" or "[!" is a member of the set, not its end, so "[]a]" matches ']' or
    // 'a'.
    for (; i < M.size() && (M[i] != U']' || i == first); ++i) {
        char32_t lo = FoldCp(M[i]), hi = lo;
        // A '-' makes a range only with a member on both sides; in "[a-]" it stands for itself.
        if (i + 2 < M.size() && M[i + 1] == U'-' && M[i + 2] != U']') {
            hi = FoldCp(M[i + 2]);
            i += 2;
        }
        // C must arrive folded, as the bounds are.
        if (lo <= C && C <= hi)
            hit = true;
    }
    if (i >= M.size())
        return -1;
    Mi = i + 1;
    return hit != negate ? 1 : 0;
}

bool MatchOne(const std::u32string& N, const std::u32string& M)
{
    // Iterative glob with backtracking to the last "*".
    size_t n = 0, m = 0, starM = std::u32string::npos, starN = 0;
    while (n < N.size()) {
        if (m < M.size() && M[m] == U'*') {
            // Remembers the star and first lets it match nothing; each later mismatch comes back
            // here and lets it take one more character.
            starM = m++;
            starN = n;
            continue;
        }
        if (m < M.size()) {
            char32_t c = FoldCp(N[n]);
            if (M[m] == U'[') {
                // MatchSet moves its index even when the character is not in the set, so it works
                // on a copy.
                size_t next = m;
                int r = MatchSet(M, next, c);
                if (r == 1) {
                    m = next;
                    ++n;
                    continue;
                }
                if (r == -1 && c == U'[') {
                    ++m;
                    ++n;
                    continue;
                }
            } else if (M[m] == U'?' || FoldCp(M[m]) == c) {
                ++m;
                ++n;
                continue;
            }
        }
        if (starM == std::u32string::npos)
            return false;
        // For "abcbd" and "a*bd" the first 'b' matches but 'c' is not 'd', so the star takes 'b',
        // then 'c', and the rest matches "bd". Retrying the last star is enough: an earlier one
        // has already matched at its earliest place.
        m = starM + 1;
        n = ++starN;
    }
    // Stars left at the end may match nothing.
    while (m < M.size() && M[m] == U'*')
        ++m;
    return m == M.size();
}

} // namespace

// Mask may list several patterns with ';' between them, as in "*.mp3; *.wav"; blanks around each
// are trimmed and the first match wins. An empty pattern matches an empty name only.
bool MatchesMask(std::string_view Name, std::string_view Mask)
{
    const std::u32string name = Utf8Decode(Name);
    for (;;) {
        size_t semi = Mask.find(';');
        std::string part = Trim(Mask.substr(0, semi));
        if (MatchOne(name, Utf8Decode(part)))
            return true;
        if (semi == std::string_view::npos)
            return false;
        Mask.remove_prefix(semi + 1);
    }
}

// The snapshot behind one search: FindFirst fills and sorts it, and Next is the index of the entry
// to hand out next. Changes in the folder after that do not show in a running search. The
// TSearchRec owns it through FindHandle.
struct TSearchState {
    struct TEntry {
        std::string Name;
        int64_t Size;
        int Attr;
        TDateTime Time;
    };
    std::vector<TEntry> Entries;
    size_t Next = 0;
};

TSearchRec::~TSearchRec()
{
    delete FindHandle;
}

namespace {

int FillNext(TSearchRec& F)
{
    TSearchState* s = F.FindHandle;
    // A closed or finished search gives ENOENT and leaves the fields of F as they were.
    if (!s || s->Next >= s->Entries.size())
        return ENOENT;
    TSearchState::TEntry& e = s->Entries[s->Next++];
    F.Name = e.Name;
    F.Size = e.Size;
    F.Attr = e.Attr;
    F.Time = e.Time;
    return 0;
}

} // namespace

int FindFirst(std::string_view PathAndMask, int Attr, TSearchRec& F)
{
    // A record used again would otherwise leak the snapshot of its earlier search, so F must hold
    // a valid or null handle on entry.
    FindClose(F);
    std::string folder = ExtractFilePath(PathAndMask);
    std::string mask = ExtractFileName(PathAndMask);
    // Taken literally "*.*" would need a dot in the name and miss files without an extension.
    if (mask == "*.*")
        mask = "*";
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return errno ? errno : ENOENT;
    const int dirFd = ::dirfd(dir);
    // Hidden, system and folder entries are left out unless Attr asks for them; with Attr 0 just
    // plain visible files remain. The read-only and link attributes do not exclude an entry.
    const int excluded = ~Attr & (faHidden | faSysFile | faDirectory);
    auto* state = new TSearchState;
    while (dirent* d = ::readdir(dir)) {
        std::string_view name = d->d_name;
        if (name == "." || name == ".." || !MatchesMask(name, mask))
            continue;
        struct stat lst, st;
        // An entry that vanished after it was listed is skipped. Looking up relative to dirFd
        // avoids building full paths.
        if (::fstatat(dirFd, d->d_name, &lst, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        bool isLink = S_ISLNK(lst.st_mode);
        if (!isLink || ::fstatat(dirFd, d->d_name, &st, 0) != 0)
            st = lst; // a dangling link describes itself
        int attr = 0;
        // These tests see the target of a link, so a link to a folder gets both faDirectory and
        // faSymLink.
        if (S_ISDIR(st.st_mode))
            attr |= faDirectory;
        else if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            attr |= faSysFile;
        if (name.front() == '.')
            attr |= faHidden;
        if (isLink)
            attr |= faSymLink;
        // The mode bits are tested as well, since the access check alone lets a superuser write to
        // a file that has no write bit.
        if ((st.st_mode & 0222) == 0 || ::faccessat(dirFd, d->d_name, W_OK, 0) != 0)
            attr |= faReadOnly;
        if (attr & excluded)
            continue;
        state->Entries.push_back({std::string(name), S_ISREG(st.st_mode) ? int64_t(st.st_size) : 0, attr,
                                  FileDateToDateTime(int64_t(st.st_mtime))});
    }
    ::closedir(dir);
    std::sort(state->Entries.begin(), state->Entries.end(), [](const auto& a, const auto& b) {
        int c = CompareText(a.Name, b.Name);
        // Names that differ in case alone are put in order by their bytes, so the result does not
        // depend on how the folder lists them.
        return c != 0 ? c < 0 : CompareStr(a.Name, b.Name) < 0;
    });
    F.FindHandle = state;
    int r = FillNext(F);
    // Nothing matched: the empty snapshot is freed at once and the caller gets ENOENT.
    if (r != 0)
        FindClose(F);
    return r;
}

int FindNext(TSearchRec& F)
{
    return FillNext(F);
}

void FindClose(TSearchRec& F)
{
    delete F.FindHandle;
    // Cleared so that a second call, or the destructor, deletes nothing.
    F.FindHandle = nullptr;
}

namespace {

std::mutex& AppFolderLock()
{
    // A static inside a function is built on first use, so this works even when called while other
    // globals are being set up.
    static std::mutex m;
    return m;
}

std::string& AppFolderOverride()
{
    static std::string s;
    return s;
}

} // namespace

std::string PercentEncodePath(std::string_view Path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type is needed for c >> 4 to be a valid index; bytes above 0x7F may be negative
    // as char. A blank becomes "%20" and "é" becomes "%C3%A9".
    for (unsigned char c : Path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
            c == '_' || c == '.' || c == '~')
            out.push_back(char(c));
        else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// Path should be absolute: its own leading slash gives the third one that FileUriToPath looks for.
std::string FilePathToUri(std::string_view Path) { return "file://" + PercentEncodePath(Path); }

bool FileUriToPath(std::string_view Uri, std::string& Path)
{
    std::string_view rest;
    if (Uri.substr(0, 8) == "file:///")
        rest = Uri.substr(7);
    else if (Uri.substr(0, 17) == "file://localhost/")
        rest = Uri.substr(16);
    else
        return false;
    auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    std::string out;
    for (size_t i = 0; i < rest.size(); ++i) {
        // A '%' without two hexadecimal digits after it is kept as text. Decoded characters are
        // not looked at again, so "%2520" gives "%20".
        if (rest[i] == '%' && i + 2 < rest.size() && digit(rest[i + 1]) >= 0 && digit(rest[i + 2]) >= 0) {
            out.push_back(char(digit(rest[i + 1]) * 16 + digit(rest[i + 2])));
            i += 2;
        } else
            out.push_back(rest[i]);
    }
    // A NUL cannot be in a path.
    if (out.find('\0') != std::string::npos)
        return false;
    // Path is set only once the whole URI has been accepted.
    Path = std::move(out);
    return true;
}

std::string AppFileName()
{
    std::string buf(256, '\0');
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return {};
        // readlink neither ends the text with a NUL nor reports that it was cut, so a full buffer
        // may hold part of the path and is doubled for another try.
        if (size_t(n) < buf.size()) {
            buf.resize(size_t(n));
            return buf;
        }
        buf.resize(buf.size() * 2);
    }
}

std::string AppFolder()
{
    {
        // The override is copied for the caller while the lock is held, as another thread may be
        // replacing it.
        std::lock_guard<std::mutex> lock(AppFolderLock());
        if (!AppFolderOverride().empty())
            return AppFolderOverride();
    }
    return ExtractFilePath(AppFileName());
}

void SetAppFolderOverride(std::string_view Path)
{
    std::lock_guard<std::mutex> lock(AppFolderLock());
    // An empty Path removes the override, and AppFolder goes back to the folder of the executable.
    AppFolderOverride() = Path.empty() ? std::string() : IncludeTrailingPathDelimiter(Path);
}

std::string GetEnv(std::string_view Name)
{
    const char* v = ::getenv(Z(Name).c_str());
    // A variable that is not set and one that is empty give the same result.
    return v ? std::string(v) : std::string();
}

bool SetEnv(std::string_view Name, std::string_view Value)
{
    return ::setenv(Z(Name).c_str(), Z(Value).c_str(), 1) == 0;
}

bool UnsetEnv(std::string_view Name)
{
    return ::unsetenv(Z(Name).c_str()) == 0;
}

// ---- keys compared as SameText compares them ----

// Eight bytes at a time with the 0x20 bit of every byte set: that makes each capital letter its small one
// (and a few other bytes alike, which costs no more than a comparison that fails).
size_t TSameTextHash::operator()(std::string_view S) const
{
    constexpr uint64_t Fold = 0x2020202020202020ull;
    constexpr uint64_t Mul = 0x9E3779B97F4A7C15ull;
    const char* p = S.data();
    size_t n = S.size();
    // The length is part of the start value because absent bytes turn into 0x20 when folded:
    // without it "a" and "a " would hash alike.
    uint64_t h = Mul ^ n;
    uint64_t last; // the last word; from eight bytes on it overlaps the one before
    if (n < 8)
        last = LoadShort(p, n);
    else {
        // For 20 bytes the loop takes 0 to 7 and 8 to 15, and the last word is then bytes 12 to
        // 19.
        for (; n > 8; p += 8, n -= 8) {
            h = (h ^ (Load8(p) | Fold)) * Mul;
            h ^= h >> 32;
        }
        last = Load8(p + n - 8);
    }
    h = (h ^ (last | Fold)) * Mul;
    // Every bit of the name reaches the low bits, which pick the place in the tables.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return size_t(h);
}

bool TSameTextEqual::operator()(std::string_view A, std::string_view B) const
{
    // The size test must come first, as SameBytes reads both strings by the length of A. Identical
    // bytes are the quick way out; SameText then settles names that differ in case. Names equal
    // here hash alike in TSameTextHash, as a table needs.
    return A.size() == B.size() && (SameBytes(A, B) || SameText(A, B));
}
