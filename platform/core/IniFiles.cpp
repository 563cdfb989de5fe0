#include "IniFiles.h"

#include "Classes.h"
#include "Exceptions.h"
#include "SysUtils.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------------------------------------
// The parsed text

namespace {

enum TLineKind : uint8_t { lkOther, lkSection, lkEntry };

struct TIniLine {
    std::string_view Raw; // without its line break
    TLineKind Kind = lkOther;
    std::string_view Name; // section name or key, trimmed
    std::string_view Value; // entry value, trimmed
};

bool IsBlank(char C)
{
    return C == ' ' || C == '\t';
}

std::string_view TrimBlanks(std::string_view S)
{
    while (!S.empty() && IsBlank(S.front()))
        S.remove_prefix(1);
    while (!S.empty() && IsBlank(S.back()))
        S.remove_suffix(1);
    return S;
}

// Fills Line, which holds no line yet, with Raw.
void ParseLineInto(std::string_view Raw, bool InSection, TIniLine& Line)
{
    Line.Raw = Raw;
    size_t p = 0;
    while (p < Raw.size() && IsBlank(Raw[p]))
        ++p;
    if (p < Raw.size() && Raw[p] == '[') {
        size_t close = Raw.find(']', p + 1);
        if (close != std::string_view::npos) {
            Line.Kind = lkSection;
            Line.Name = TrimBlanks(Raw.substr(p + 1, close - p - 1));
            return;
        }
    }
    if (p < Raw.size() && Raw[p] == ';')
        return;
    if (!InSection)
        return;
    size_t eq = Raw.find('=', p);
    if (eq != std::string_view::npos) {
        Line.Kind = lkEntry;
        size_t nameEnd = eq; // the leading blanks are skipped already
        while (nameEnd > p && IsBlank(Raw[nameEnd - 1]))
            --nameEnd;
        Line.Name = std::string_view(Raw.data() + p, nameEnd - p);
        size_t value = eq + 1;
        size_t valueEnd = Raw.size();
        while (value < valueEnd && IsBlank(Raw[value]))
            ++value;
        while (valueEnd > value && IsBlank(Raw[valueEnd - 1]))
            --valueEnd;
        Line.Value = std::string_view(Raw.data() + value, valueEnd - value);
    }
}

TIniLine ParseLine(std::string_view Raw, bool InSection)
{
    TIniLine line;
    ParseLineInto(Raw, InSection, line);
    return line;
}

// The number of C bytes in T.
size_t CountBytes(std::string_view T, char C)
{
    size_t n = 0;
    for (const char *p = T.data(), *end = p + T.size(); (p = static_cast<const char*>(std::memchr(p, C, size_t(end - p))));
         ++p)
        ++n;
    return n;
}

// The hash of an entry key: the header line of its section and the key.
size_t EntryHash(int Header, std::string_view Key)
{
    return TSameTextHash()(Key) * 31 + size_t(Header);
}

// A place of the entry index: an open-addressed table (linear probing, at most half full) of the first
// entry line of each key below each section header.
struct TEntrySlot {
    size_t Hash = 0;
    int Header = -1;
    int Line = -1; // -1: empty
};

// CR and LF would break the line structure of the file.
std::string OneLine(std::string_view S)
{
    std::string r(S);
    for (char& c : r)
        if (c == '\r' || c == '\n')
            c = ' ';
    return r;
}

} // namespace

// The lines of an ini text, as views into the loaded text and into the lines added since. Neither is
// ever moved, so the views stay valid for the life of the object.
class TIniText {
public:
    explicit TIniText(bool KeepLayout) : FKeepLayout(KeepLayout) {}
    TIniText(const TIniText&) = delete;
    TIniText& operator=(const TIniText&) = delete;

    std::vector<TIniLine> Lines;
    std::string Eol = "\n"; // the file's line ending, from its first line break
    bool Bom = false;
    bool FinalBreak = true; // the last line ends with a line break

    void Parse(std::string Text)
    {
        Changed();
        Lines.clear();
        FLastSection = -1;
        FAdded.clear();
        FText = std::move(Text);
        std::string_view t(FText);
        Bom = t.substr(0, 3) == "\xEF\xBB\xBF";
        if (Bom)
            t.remove_prefix(3);
        // Room for every line of a text whose lines end with LF, CR LF or CR alone, and for the few a write
        // adds (a blank line, a header, an entry): neither the reading nor a write moves the lines of a
        // large text.
        Lines.reserve(std::max(CountBytes(t, '\n'), CountBytes(t, '\r')) + 1 + InsertRoom);
        bool eolKnown = false;
        bool inSection = false;
        FinalBreak = true;
        auto findLf = [t](size_t From) {
            const void* lf = std::memchr(t.data() + From, '\n', t.size() - From);
            return lf ? size_t(static_cast<const char*>(lf) - t.data()) : t.size();
        };
        size_t start = 0;
        size_t nextLf = findLf(0); // the first LF at or after start (t.size(): none); each LF is found once
        while (start < t.size()) {
            if (nextLf < start)
                nextLf = findLf(start);
            // The line ends at that LF or at a CR before it.
            size_t end = nextLf;
            if (const void* cr = std::memchr(t.data() + start, '\r', end - start))
                end = size_t(static_cast<const char*>(cr) - t.data());
            TIniLine& line = Lines.emplace_back();
            ParseLineInto(t.substr(start, end - start), inSection, line);
            if (line.Kind == lkSection)
                inSection = true;
            else if (line.Kind == lkOther && !FKeepLayout)
                Lines.pop_back();
            size_t brk = 0;
            if (end < t.size())
                brk = (t[end] == '\r' && end + 1 < t.size() && t[end + 1] == '\n') ? 2 : 1;
            if (brk && !eolKnown) {
                Eol = std::string(t.substr(end, brk));
                eolKnown = true;
            }
            FinalBreak = brk != 0;
            start = end + brk;
        }
    }

    // The size of the text loaded last.
    size_t LoadedSize() const { return FText.size(); }

    // The file form: kept mark, every line with the file's line ending (the last one only when it had one).
    std::string Serialize() const
    {
        std::string out;
        if (Bom)
            out = "\xEF\xBB\xBF";
        for (size_t i = 0; i < Lines.size(); ++i) {
            out += Lines[i].Raw;
            if (i + 1 < Lines.size() || FinalBreak)
                out += Eol;
        }
        return out;
    }

    // The header of the first section of that name. Reads and writes come section by section, so the
    // header found last is tried first; headers are only ever added at the end, so it stays the first of
    // its name until lines are removed (which forgets it).
    int FindSection(std::string_view Section) const
    {
        if (FLastSection >= 0 && SameText(Lines[static_cast<size_t>(FLastSection)].Name, Section))
            return FLastSection;
        for (size_t i = 0; i < Lines.size(); ++i)
            if (Lines[i].Kind == lkSection && SameText(Lines[i].Name, Section)) {
                FLastSection = static_cast<int>(i);
                return FLastSection;
            }
        return -1;
    }

    // One past the last line of the section whose header is at Header.
    int SectionEnd(int Header) const
    {
        size_t i = static_cast<size_t>(Header) + 1;
        while (i < Lines.size() && Lines[i].Kind != lkSection)
            ++i;
        return static_cast<int>(i);
    }

    int FindEntry(std::string_view Section, std::string_view Ident) const
    {
        int h = FindSection(Section);
        if (h < 0)
            return -1;
        for (int i = h + 1, end = SectionEnd(h); i < end; ++i)
            if (Lines[static_cast<size_t>(i)].Kind == lkEntry && SameText(Lines[static_cast<size_t>(i)].Name, Ident))
                return i;
        return -1;
    }

    // The entry a read finds: through the index once it is built, which happens at the IndexAfterReads-th
    // read after a change (a text read key by key pays for it many times over; reads between writes never
    // build it).
    int LookUpEntry(std::string_view Section, std::string_view Ident) const
    {
        if (!FIndexed) {
            if (++FReadsSinceChange < IndexAfterReads)
                return FindEntry(Section, Ident);
            BuildIndex();
        }
        // Reads come section by section: the header found last is tried first (its name matches every
        // spelling of the section's name).
        if (FLookUpHeader < 0 || !TSameTextEqual()(Lines[size_t(FLookUpHeader)].Name, Section)) {
            auto s = FSectionIndex.find(Section);
            if (s == FSectionIndex.end())
                return -1;
            FLookUpHeader = s->second;
        }
        const TEntrySlot& slot = FindSlot(FLookUpHeader, Ident, EntryHash(FLookUpHeader, Ident));
        return slot.Line;
    }

    void WriteString(std::string_view Section, std::string_view Ident, std::string_view Value)
    {
        Changed();
        std::string section = OneLine(Section);
        std::string key = OneLine(Ident);
        TIniLine entry = ParseLine(Store(key + "=" + OneLine(Value)), true);
        int e = FindEntry(section, key);
        if (e >= 0) {
            Lines[static_cast<size_t>(e)] = entry;
            return;
        }
        int h = FindSection(section);
        if (h >= 0) {
            // After the last entry of the section (or its header), before the blank lines that end it.
            int at = h;
            for (int i = h + 1, end = SectionEnd(h); i < end; ++i)
                if (Lines[static_cast<size_t>(i)].Kind == lkEntry)
                    at = i;
            Insert(at + 1, entry);
            return;
        }
        if (FKeepLayout && !Lines.empty() && !TrimBlanks(Lines.back().Raw).empty())
            Insert(static_cast<int>(Lines.size()), ParseLine(std::string_view(), true));
        Insert(static_cast<int>(Lines.size()), ParseLine(Store("[" + section + "]"), false));
        Insert(static_cast<int>(Lines.size()), entry);
    }

    // One pass over the lines, however many sections of the name there are.
    bool EraseSection(std::string_view Section)
    {
        Changed();
        bool erasing = false;
        size_t kept = 0;
        for (size_t i = 0; i < Lines.size(); ++i) {
            if (Lines[i].Kind == lkSection)
                erasing = SameText(Lines[i].Name, Section);
            if (!erasing)
                Lines[kept++] = Lines[i];
        }
        if (kept == Lines.size())
            return false;
        Lines.resize(kept);
        FLastSection = -1;
        return true;
    }

    bool DeleteKey(std::string_view Section, std::string_view Ident)
    {
        int e = FindEntry(Section, Ident);
        if (e < 0)
            return false;
        Changed();
        Lines.erase(Lines.begin() + e);
        FLastSection = -1;
        return true;
    }

    void ReadSection(std::string_view Section, TStrings* Strings, bool WithValues) const
    {
        if (!Strings)
            return;
        WithinUpdate(Strings, [&] {
            Strings->Clear();
            if (int h = FindSection(Section); h >= 0)
                for (int i = h + 1, end = SectionEnd(h); i < end; ++i) {
                    const TIniLine& l = Lines[static_cast<size_t>(i)];
                    if (l.Kind == lkEntry)
                        Strings->Add(WithValues ? std::string(l.Name) + "=" + std::string(l.Value) : std::string(l.Name));
                }
        });
    }

    // Section names in file order, each once (in its first spelling); one pass over the lines.
    void ReadSections(TStrings* Strings) const
    {
        if (!Strings)
            return;
        WithinUpdate(Strings, [&] {
            Strings->Clear();
            std::unordered_set<std::string_view, TSameTextHash, TSameTextEqual> seen;
            for (const TIniLine& l : Lines)
                if (l.Kind == lkSection && seen.insert(l.Name).second)
                    Strings->Add(std::string(l.Name));
        });
    }

    // The value read finds, as a view into the text (valid until the next change).
    std::optional<std::string_view> FindValue(std::string_view Section, std::string_view Ident) const
    {
        int e = LookUpEntry(Section, Ident);
        if (e < 0)
            return std::nullopt;
        return Lines[static_cast<size_t>(e)].Value;
    }

    std::string ReadString(std::string_view Section, std::string_view Ident, std::string_view Default) const
    {
        return std::string(FindValue(Section, Ident).value_or(Default));
    }

private:
    static constexpr int IndexAfterReads = 16;
    static constexpr size_t InsertRoom = 8;

    // The slot of the entry Key below Header, or the empty slot where it would go.
    const TEntrySlot& FindSlot(int Header, std::string_view Key, size_t Hash) const
    {
        const size_t mask = FEntrySlots.size() - 1;
        for (size_t i = Hash & mask;; i = (i + 1) & mask) {
            const TEntrySlot& slot = FEntrySlots[i];
            if (slot.Line < 0 ||
                (slot.Hash == Hash && slot.Header == Header && TSameTextEqual()(Lines[size_t(slot.Line)].Name, Key)))
                return slot;
        }
    }

    // The first header of each section name, and the first entry of each key below it.
    void BuildIndex() const
    {
        FSectionIndex.clear();
        size_t entries = 0;
        for (const TIniLine& l : Lines)
            entries += l.Kind == lkEntry;
        size_t size = 16;
        while (size < 2 * entries)
            size *= 2;
        FEntrySlots.assign(size, TEntrySlot{});
        int header = -1;   // the header of the section at hand when it is the first of its name, else -1
        for (size_t i = 0; i < Lines.size(); ++i) {
            const TIniLine& l = Lines[i];
            if (l.Kind == lkSection)
                header = FSectionIndex.try_emplace(l.Name, int(i)).second ? int(i) : -1;
            else if (l.Kind == lkEntry && header >= 0) {
                size_t hash = EntryHash(header, l.Name);
                auto& slot = const_cast<TEntrySlot&>(FindSlot(header, l.Name, hash));
                if (slot.Line < 0)
                    slot = TEntrySlot{hash, header, int(i)};
            }
        }
        FIndexed = true;
    }

    void Changed()
    {
        FLookUpHeader = -1;
        if (FIndexed) {
            FSectionIndex.clear();
            FEntrySlots.clear();
            FIndexed = false;
        }
        FReadsSinceChange = 0;
    }

    std::string_view Store(std::string S)
    {
        FAdded.push_back(std::move(S));
        return FAdded.back();
    }

    void Insert(int At, const TIniLine& Line)
    {
        if (At >= static_cast<int>(Lines.size()))
            FinalBreak = true; // a line added at the end ends with a break, and so does the one before
        Lines.insert(Lines.begin() + At, Line);
        if (At <= FLastSection)
            ++FLastSection;
    }

    bool FKeepLayout;
    mutable int FLastSection = -1; // header line of the section found last, -1 none
    mutable bool FIndexed = false;
    mutable int FReadsSinceChange = 0;
    mutable std::unordered_map<std::string_view, int, TSameTextHash, TSameTextEqual> FSectionIndex;
    mutable std::vector<TEntrySlot> FEntrySlots;
    mutable int FLookUpHeader = -1; // the header the last indexed read found, -1 none
    std::string FText;
    std::deque<std::string> FAdded;
};

// ---------------------------------------------------------------------------------------------------------
// Files

namespace {

// What a file system entry is, as a reason names it.
const char* EntryKind(mode_t Mode)
{
    if (S_ISDIR(Mode))
        return "a directory";
    if (S_ISFIFO(Mode))
        return "a FIFO";
    if (S_ISCHR(Mode))
        return "a character device";
    if (S_ISBLK(Mode))
        return "a block device";
    if (S_ISSOCK(Mode))
        return "a socket";
    return "a special file";
}

} // namespace

std::string IniFileWriteProblem(const std::string& FileName)
{
    struct stat st;
    if (::lstat(FileName.c_str(), &st) != 0)
        return {}; // missing (made by the write) or out of reach (the write fails by itself)
    std::string prefix;
    if (S_ISLNK(st.st_mode)) {
        if (::stat(FileName.c_str(), &st) != 0)
            return "a dangling symbolic link";
        prefix = "a symbolic link to ";
    }
    if (!S_ISREG(st.st_mode))
        return prefix + EntryKind(st.st_mode);
    // A file nobody may write keeps its text, also for a user whom the system would let write it anyway.
    if ((st.st_mode & 0222) == 0 || ::access(FileName.c_str(), W_OK) != 0)
        return prefix + "a read-only file";
    return {};
}

namespace {

// Reads the whole file. Returns 0, or the errno of the failure. Only a regular file is read: the file is
// opened without waiting (a FIFO or a device in its place must never hold the caller up) and anything else
// gives EINVAL unread.
int ReadWholeFile(const std::string& FileName, std::string& Out)
{
    Out.clear();
    int fd = ::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return EINVAL;
    }
    // Room for the whole file at once: the text never moves while it is read.
    Out.reserve(size_t(st.st_size));
    char buf[64 * 1024];
    int err = 0;
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            err = errno;
        if (n <= 0)
            break;
        Out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return err;
}

bool WriteAll(int Fd, std::string_view Data)
{
    while (!Data.empty()) {
        ssize_t n = ::write(Fd, Data.data(), Data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        Data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Replaces FileName with Data: a temporary file in the same folder, then rename. The folder is never
// created; on any failure the old file stays as it was and EIniFileException is raised. Only a regular
// file is replaced (through a link: the file the link leads to, the link kept), and only one that may be
// written (IniFileWriteProblem).
void ReplaceFile(const std::string& FileName, std::string_view Data)
{
    if (!IniFileWriteProblem(FileName).empty())
        throw EIniFileException::UnableToWrite(FileName);
    std::string target = FileName;
    struct stat st;
    bool exists = ::lstat(target.c_str(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        // Replace the file the link points to, not the link.
        char* real = ::realpath(target.c_str(), nullptr);
        if (!real)
            throw EIniFileException::UnableToWrite(FileName);
        target = real;
        std::free(real);
        exists = ::stat(target.c_str(), &st) == 0;
    }
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);

    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throw EIniFileException::UnableToWrite(FileName);
    bool ok = WriteAll(fd, Data);
    if (ok && exists)
        ok = ::fchmod(fd, st.st_mode & 07777) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        throw EIniFileException::UnableToWrite(FileName);
    }
}

// The text of an ini file for reading: a missing or unreadable file is empty.
std::string TextForReading(const std::string& FileName)
{
    std::string text;
    if (ReadWholeFile(FileName, text) != 0)
        text.clear();
    return text;
}

// The text of an ini file about to be changed: only a missing file may count as empty, never one that
// exists but cannot be read (its content would be lost).
std::string TextForWriting(const std::string& FileName)
{
    std::string text;
    int err = ReadWholeFile(FileName, text);
    if (err != 0 && err != ENOENT && err != ENOTDIR)
        throw EIniFileException::UnableToWrite(FileName);
    if (err != 0)
        text.clear();
    return text;
}

// Parses the file, applies Change and, when the text differs, replaces the file.
template <class F>
void ModifyFile(const std::string& FileName, F&& Change)
{
    std::string old = TextForWriting(FileName);
    TIniText text(true);
    text.Parse(old);
    Change(text);
    std::string updated = text.Serialize();
    if (updated != old)
        ReplaceFile(FileName, updated);
}

bool ParseIniInteger(std::string_view S, int& Value)
{
    // Decimals of up to nine digits after an optional sign, the usual values, are read here at once.
    size_t sign = !S.empty() && (S[0] == '+' || S[0] == '-') ? 1 : 0;
    if (S.size() > sign && S.size() - sign <= 9) {
        int v = 0;
        size_t i = sign;
        while (i < S.size() && S[i] >= '0' && S[i] <= '9')
            v = v * 10 + (S[i++] - '0');
        if (i == S.size()) {
            Value = sign && S[0] == '-' ? -v : v;
            return true;
        }
    }
    // TryStrToInt also takes a bare "x" prefix; an ini value takes only "0x", "0X" and "$".
    std::string_view digits = S;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-'))
        digits.remove_prefix(1);
    if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X'))
        return false;
    if (S.empty() || IsBlank(S[0]))
        return false;
    return TryStrToInt(S, Value);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// TCustomIniFile

std::optional<std::string_view> TCustomIniFile::FindValue(std::string_view Section, std::string_view Ident)
{
    if (!ValueExists(Section, Ident))
        return std::nullopt;
    return KeepValue(ReadString(Section, Ident, ""));
}

int TCustomIniFile::ReadInteger(std::string_view Section, std::string_view Ident, int Default)
{
    int value;
    std::optional<std::string_view> text = FindValue(Section, Ident);
    return text && ParseIniInteger(*text, value) ? value : Default;
}

void TCustomIniFile::WriteInteger(std::string_view Section, std::string_view Ident, int Value)
{
    WriteString(Section, Ident, IntToStr(Value));
}

bool TCustomIniFile::ReadBool(std::string_view Section, std::string_view Ident, bool Default)
{
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(std::string_view Section, std::string_view Ident, bool Value)
{
    WriteString(Section, Ident, Value ? "1" : "0");
}

// ---------------------------------------------------------------------------------------------------------
// TIniFile

namespace {

struct TLoadedIni {
    explicit TLoadedIni(const std::string& FileName) : Text(true) { Text.Parse(TextForReading(FileName)); }
    TIniText Text;
};

} // namespace

std::string TIniFile::ReadString(std::string_view Section, std::string_view Ident, std::string_view Default)
{
    return TLoadedIni(FileName()).Text.ReadString(Section, Ident, Default);
}

std::optional<std::string_view> TIniFile::FindValue(std::string_view Section, std::string_view Ident)
{
    TLoadedIni ini(FileName());
    std::optional<std::string_view> value = ini.Text.FindValue(Section, Ident);
    if (!value)
        return std::nullopt;
    return KeepValue(*value);
}

void TIniFile::WriteString(std::string_view Section, std::string_view Ident, std::string_view Value)
{
    ModifyFile(FileName(), [&](TIniText& t) { t.WriteString(Section, Ident, Value); });
}

void TIniFile::ReadSection(std::string_view Section, TStrings* Strings)
{
    TLoadedIni(FileName()).Text.ReadSection(Section, Strings, false);
}

void TIniFile::ReadSections(TStrings* Strings)
{
    TLoadedIni(FileName()).Text.ReadSections(Strings);
}

void TIniFile::ReadSectionValues(std::string_view Section, TStrings* Strings)
{
    TLoadedIni(FileName()).Text.ReadSection(Section, Strings, true);
}

void TIniFile::EraseSection(std::string_view Section)
{
    ModifyFile(FileName(), [&](TIniText& t) { t.EraseSection(Section); });
}

void TIniFile::DeleteKey(std::string_view Section, std::string_view Ident)
{
    ModifyFile(FileName(), [&](TIniText& t) { t.DeleteKey(Section, Ident); });
}

bool TIniFile::SectionExists(std::string_view Section)
{
    return TLoadedIni(FileName()).Text.FindSection(Section) >= 0;
}

bool TIniFile::ValueExists(std::string_view Section, std::string_view Ident)
{
    return TLoadedIni(FileName()).Text.FindEntry(Section, Ident) >= 0;
}

// ---------------------------------------------------------------------------------------------------------
// TMemIniFile

TMemIniFile::TMemIniFile(std::string FileName)
    : TCustomIniFile(std::move(FileName)), FText(std::make_unique<TIniText>(false))
{
    if (!this->FileName().empty())
        FText->Parse(TextForReading(this->FileName()));
}

TMemIniFile::~TMemIniFile() = default;

std::string TMemIniFile::ReadString(std::string_view Section, std::string_view Ident, std::string_view Default)
{
    return FText->ReadString(Section, Ident, Default);
}

std::optional<std::string_view> TMemIniFile::FindValue(std::string_view Section, std::string_view Ident)
{
    return FText->FindValue(Section, Ident);
}

void TMemIniFile::WriteString(std::string_view Section, std::string_view Ident, std::string_view Value)
{
    FText->WriteString(Section, Ident, Value);
}

void TMemIniFile::ReadSection(std::string_view Section, TStrings* Strings)
{
    FText->ReadSection(Section, Strings, false);
}

void TMemIniFile::ReadSections(TStrings* Strings)
{
    FText->ReadSections(Strings);
}

void TMemIniFile::ReadSectionValues(std::string_view Section, TStrings* Strings)
{
    FText->ReadSection(Section, Strings, true);
}

void TMemIniFile::EraseSection(std::string_view Section)
{
    FText->EraseSection(Section);
}

void TMemIniFile::DeleteKey(std::string_view Section, std::string_view Ident)
{
    FText->DeleteKey(Section, Ident);
}

bool TMemIniFile::SectionExists(std::string_view Section)
{
    return FText->FindSection(Section) >= 0;
}

bool TMemIniFile::ValueExists(std::string_view Section, std::string_view Ident)
{
    return FText->FindEntry(Section, Ident) >= 0;
}

void TMemIniFile::GetStrings(TStrings* List)
{
    if (!List)
        return;
    WithinUpdate(List, [&] {
        List->Clear();
        bool open = false;
        for (const TIniLine& l : FText->Lines) {
            if (l.Kind == lkSection) {
                if (open)
                    List->Add("");
                List->Add("[" + std::string(l.Name) + "]");
                open = true;
            } else if (l.Kind == lkEntry) {
                List->Add(std::string(l.Name) + "=" + std::string(l.Value));
            }
        }
        if (open)
            List->Add("");
    });
}

void TMemIniFile::Compact()
{
    // The length of the sections' and entries' own text, as GetStrings gives it.
    size_t needed = 0;
    for (const TIniLine& l : FText->Lines)
        needed += l.Name.size() + l.Value.size() + 4;
    if (needed * 2 >= FText->LoadedSize())
        return;
    std::string text;
    text.reserve(needed);
    bool open = false;
    for (const TIniLine& l : FText->Lines) {
        if (l.Kind == lkSection) {
            if (open)
                text += '\n';
            text += '[';
            text += l.Name;
            text += "]\n";
            open = true;
        } else if (l.Kind == lkEntry) {
            text += l.Name;
            text += '=';
            text += l.Value;
            text += '\n';
        }
    }
    SetText(std::move(text));
}

void TMemIniFile::SetStrings(TStrings* List)
{
    std::string text;
    if (List)
        for (int i = 0, n = List->Count(); i < n; ++i) {
            text += List->Strings(i);
            text += '\n';
        }
    SetText(std::move(text));
}

void TMemIniFile::SetText(std::string Text)
{
    // The line ending written back is not the text's.
    std::string eol = FText->Eol;
    FText->Parse(std::move(Text));
    FText->Eol = eol;
}

void TMemIniFile::UpdateFile()
{
    if (FileName().empty())
        return;
    TStringList list;
    GetStrings(&list);
    list.SetLineBreak(FText->Eol);
    ReplaceFile(FileName(), list.Text());
}
