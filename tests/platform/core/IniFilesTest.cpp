// Ini files: tables of file texts -> reads and of writes -> resulting texts, the in-memory file's
// layout, and writes that fail without touching the old file.
#include <gtest/gtest.h>

#include "Classes.h"
#include "Exceptions.h"
#include "IniFiles.h"
#include "TempFolder.h"

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

std::string Lines(TStrings& S)
{
    std::string r;
    for (int i = 0; i < S.Count(); ++i)
        r += (i ? "|" : "") + S.Strings(i);
    return r;
}

// The same text read through a TIniFile on disk and through a TMemIniFile.
class IniReadTest : public ::testing::Test {
protected:
    std::unique_ptr<TCustomIniFile> Open(const std::string& Text, bool Memory)
    {
        std::string path = FDir / "test.ini";
        TTempFolder::WriteFile(path, Text);
        if (Memory)
            return std::make_unique<TMemIniFile>(path);
        return std::make_unique<TIniFile>(path);
    }
    TTempFolder FDir;
};

} // namespace

TEST_F(IniReadTest, FileTextsToReads)
{
    struct Case {
        std::string text;
        const char* section;
        const char* key;
        const char* expected; // read with the default "<d>"
    } cases[] = {
        {"[S]\nk=v\n", "S", "k", "v"},
        {"[Sec]\nKey=v", "sEC", "kEY", "v"},                          // case of sections and keys
        {"[S]\n  k \t=  v  w \t\n", "S", "k", "v  w"},                // trimming of key and value
        {"[S]\nk=\n", "S", "k", ""},                                  // present but empty
        {"[S]\nk=   \n", "S", "k", ""},                               // blanks only
        {"[S]\nk=v\n", "S", "other", "<d>"},                          // missing key
        {"[S]\nk=v\n", "T", "k", "<d>"},                              // missing section
        {"", "S", "k", "<d>"},                                        // empty file
        {"[S]\nk\n", "S", "k", "<d>"},                                // a line without "="
        {"k=1\n[S]\n", "S", "k", "<d>"},                              // before the first header
        {"k=1\n[S]\n", "", "k", "<d>"},                               // ... belongs to no section
        {"[S]\n;k=1\n", "S", "k", "<d>"},                             // comment
        {"[S]\n \t;k=1\n", "S", "k", "<d>"},                          // indented comment
        {"[S]\n#k=1\n", "S", "#k", "1"},                              // "#" starts no comment
        {"[S]\na=1\n[s]\na=2\nb=3\n", "S", "a", "1"},                 // duplicate section: the first
        {"[S]\na=1\n[s]\na=2\nb=3\n", "S", "b", "<d>"},               // ... only the first
        {"[S]\na=1\nA=2\n", "S", "a", "1"},                           // duplicate key: the first
        {"[S]\r\nk=v\r\n", "S", "k", "v"},                            // CR LF
        {"[S]\rk=v\r", "S", "k", "v"},                                // lone CR
        {"[S]\n\rk=v", "S", "k", "v"},                                // LF CR
        {"\xEF\xBB\xBF[S]\nk=v", "S", "k", "v"},                      // byte-order mark
        {"  [ S 1 ] trailing\nk=v", "S 1", "k", "v"},                 // header: trimmed, rest ignored
        {"[S\nk=v", "S", "k", "<d>"},                                 // no "]": no header
        {"[S]]\nk=v", "S", "k", "v"},                                 // up to the first "]"
        {"[]\nk=v", "", "k", "v"},                                    // an empty section name
        {"[S]\nk=a=b", "S", "k", "a=b"},                              // after the first "="
        {"[S]\n=v", "S", "", "v"},                                    // an empty key
        {"[S]\nk=\"q\" ", "S", "k", "\"q\""},                         // quotes stay
        {"[S]\nk=\xFF\xFE\xE4\xB8", "S", "k", "\xFF\xFE\xE4\xB8"},    // invalid UTF-8 kept as is
        {"[\xE4\xB8\xAD]\n\xE6\x96\x87=\xE5\x80\xBC", "\xE4\xB8\xAD", "\xE6\x96\x87", "\xE5\x80\xBC"},
        {std::string("[S]\nk=a\0b\n", 10), "S", "k", "a"},             // a NUL byte survives the read
    };
    for (bool memory : {false, true}) {
        for (const Case& c : cases) {
            auto ini = Open(c.text, memory);
            std::string expected = c.expected;
            if (c.text.find('\0') != std::string::npos)
                expected = std::string("a\0b", 3);
            EXPECT_EQ(ini->ReadString(c.section, c.key, "<d>"), expected)
                << (memory ? "TMemIniFile" : "TIniFile") << " text: " << c.text;
            EXPECT_EQ(ini->ValueExists(c.section, c.key), std::string(c.expected) != "<d>") << c.text;
            std::optional<std::string_view> found = ini->FindValue(c.section, c.key);
            EXPECT_EQ(found.has_value(), std::string(c.expected) != "<d>") << c.text;
            if (found) {
                EXPECT_EQ(std::string(*found), expected) << c.text;
            }
        }
    }
}

TEST_F(IniReadTest, IntegersAndBooleans)
{
    struct Case {
        const char* value;
        int integer; // read with the default 7
        bool boolTrue; // read with default true
        bool boolFalse; // read with default false
    } cases[] = {
        {"12", 12, true, true},          {"-5", -5, true, true},          {"+5", 5, true, true},
        {"0", 0, false, false},          {"0x1F", 31, true, true},        {"0X1f", 31, true, true},
        {"$10", 16, true, true},         {"-$10", -16, true, true},       {"$FFFFFFFF", -1, true, true},
        {"x10", 7, true, false},         {"12abc", 7, true, false},       {"", 7, true, false},
        {"1 2", 7, true, false},         {"2147483647", 2147483647, true, true},
        {"2147483648", 7, true, false},  {"-2147483648", -2147483647 - 1, true, true},
        {"true", 7, true, false},        {"2", 2, true, true},            {"0x", 7, true, false},
        {"1.5", 7, true, false},         {"007", 7, true, true},          {"-0", 0, false, false},
        {"123456789", 123456789, true, true},                            {"-987654321", -987654321, true, true},
        {"-", 7, true, false},           {"+", 7, true, false},           {"1-", 7, true, false},
        {"--1", 7, true, false},         {"0000000012", 12, true, true},
    };
    for (bool memory : {false, true}) {
        std::string text = "[S]\n";
        for (size_t i = 0; i < std::size(cases); ++i)
            text += "k" + std::to_string(i) + "= " + cases[i].value + " \n";
        auto ini = Open(text, memory);
        for (size_t i = 0; i < std::size(cases); ++i) {
            std::string key = "k" + std::to_string(i);
            EXPECT_EQ(ini->ReadInteger("S", key, 7), cases[i].integer) << cases[i].value;
            EXPECT_EQ(ini->ReadBool("S", key, true), cases[i].boolTrue) << cases[i].value;
            EXPECT_EQ(ini->ReadBool("S", key, false), cases[i].boolFalse) << cases[i].value;
        }
        EXPECT_EQ(ini->ReadInteger("S", "missing", 7), 7);
        EXPECT_TRUE(ini->ReadBool("S", "missing", true));
        EXPECT_TRUE(ini->ReadBool("Nope", "k0", true));
    }
}

TEST_F(IniReadTest, SectionListsInFileOrder)
{
    for (bool memory : {false, true}) {
        auto ini = Open("; c\nx=0\n[B]\nk2 = v2\n;c\nnoeq\nk1=v1\n\n[a]\nz=1\n[b]\nk3=v3\n[Empty]\n", memory);
        TStringList list;
        list.Add("stale");
        ini->ReadSections(&list);
        EXPECT_EQ(Lines(list), "B|a|Empty") << "each name once";
        ini->ReadSection("b", &list);
        EXPECT_EQ(Lines(list), "k2|k1") << "the first occurrence";
        ini->ReadSectionValues("B", &list);
        EXPECT_EQ(Lines(list), "k2=v2|k1=v1");
        ini->ReadSection("none", &list);
        EXPECT_EQ(list.Count(), 0);
        EXPECT_TRUE(ini->SectionExists("EMPTY"));
        EXPECT_FALSE(ini->SectionExists("none"));
    }
}

namespace {

struct TWrite {
    enum { Write, Erase, Delete, Integer, Bool } Op;
    const char* Section;
    const char* Key;
    const char* Value;
};

void Apply(TCustomIniFile& Ini, const TWrite& W)
{
    switch (W.Op) {
    case TWrite::Write: Ini.WriteString(W.Section, W.Key, W.Value); break;
    case TWrite::Erase: Ini.EraseSection(W.Section); break;
    case TWrite::Delete: Ini.DeleteKey(W.Section, W.Key); break;
    case TWrite::Integer: Ini.WriteInteger(W.Section, W.Key, std::stoi(W.Value)); break;
    case TWrite::Bool: Ini.WriteBool(W.Section, W.Key, W.Value[0] == 't'); break;
    }
}

} // namespace

TEST(IniFile, WritesToResultingTexts)
{
    using W = TWrite;
    struct Case {
        const char* what;
        std::string before;
        W write;
        std::string after;
    } cases[] = {
        {"replace, key spelled as passed", "[S]\nKey = 1 \n", {W::Write, "s", "KEY", "2"}, "[S]\nKEY=2\n"},
        {"comments kept byte for byte", "; head \t\n[S]\n  ; c=1\nk=1\n", {W::Write, "S", "k", "2"},
         "; head \t\n[S]\n  ; c=1\nk=2\n"},
        {"insert after the last entry, before blank lines", "[A]\na=1\n; tail\n\n\n[B]\nb=1\n",
         {W::Write, "A", "x", "2"}, "[A]\na=1\nx=2\n; tail\n\n\n[B]\nb=1\n"},
        {"insert into a section without entries", "[A]\n; c\n\n[B]\n", {W::Write, "a", "x", "1"},
         "[A]\nx=1\n; c\n\n[B]\n"},
        {"insert into the first of duplicate sections", "[A]\na=1\n[A]\nb=1\n", {W::Write, "A", "b", "2"},
         "[A]\na=1\nb=2\n[A]\nb=1\n"},
        {"replace the first of duplicate keys", "[A]\nk=1\nk=2\n", {W::Write, "A", "K", "3"}, "[A]\nK=3\nk=2\n"},
        {"new section after a blank line", "[A]\na=1\n", {W::Write, "B", "b", "2"}, "[A]\na=1\n\n[B]\nb=2\n"},
        {"no second blank line", "[A]\na=1\n\n", {W::Write, "B", "b", "2"}, "[A]\na=1\n\n[B]\nb=2\n"},
        {"blank line of blanks counts", "[A]\na=1\n \t\n", {W::Write, "B", "b", "2"}, "[A]\na=1\n \t\n[B]\nb=2\n"},
        {"empty file", "", {W::Write, "B", "b", "2"}, "[B]\nb=2\n"},
        {"CR LF kept", "[A]\r\na=1\r\n", {W::Write, "A", "b", "2"}, "[A]\r\na=1\r\nb=2\r\n"},
        {"CR LF new section", "[A]\r\na=1\r\n", {W::Write, "B", "b", "2"}, "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n"},
        {"the first break decides", "[A]\r\na=1\nc=3\r", {W::Write, "A", "b", "2"}, "[A]\r\na=1\r\nc=3\r\nb=2\r\n"},
        {"last line without break", "[A]\na=1", {W::Write, "A", "b", "2"}, "[A]\na=1\nb=2\n"},
        {"last line without break, new section", "[A]\na=1", {W::Write, "B", "b", "2"}, "[A]\na=1\n\n[B]\nb=2\n"},
        {"last line without break, replaced", "[A]\na=1", {W::Write, "A", "a", "2"}, "[A]\na=2"},
        {"CR and LF in a value", "", {W::Write, "A", "k", "x\r\ny\nz"}, "[A]\nk=x  y z\n"},
        {"CR and LF in names", "", {W::Write, "A\nB", "k\r", "v"}, "[A B]\nk =v\n"},
        {"blanks written, trimmed when read", "", {W::Write, "A", "k", "  v  "}, "[A]\nk=  v  \n"},
        {"empty value", "[A]\nk=1\n", {W::Write, "A", "k", ""}, "[A]\nk=\n"},
        {"integer as decimal", "", {W::Integer, "A", "n", "-42"}, "[A]\nn=-42\n"},
        {"bool as 1", "[A]\nb=0\n", {W::Bool, "A", "b", "t"}, "[A]\nb=1\n"},
        {"bool as 0", "", {W::Bool, "A", "b", "f"}, "[A]\nb=0\n"},
        {"text before the first section kept", "junk line\nx=1\n[A]\n", {W::Write, "A", "b", "1"},
         "junk line\nx=1\n[A]\nb=1\n"},
        {"lines without = kept", "[A]\nnoeq\na=1\n", {W::Write, "A", "a", "2"}, "[A]\nnoeq\na=2\n"},
        {"byte-order mark kept", "\xEF\xBB\xBF[A]\na=1\n", {W::Write, "A", "a", "2"}, "\xEF\xBB\xBF[A]\na=2\n"},
        {"invalid UTF-8 kept", "[A]\n\xFF=\xFE\n", {W::Write, "A", "b", "1"}, "[A]\n\xFF=\xFE\nb=1\n"},
        {"erase every occurrence", "[A]\na=1\n\n[B]\nb=1\n[a]\nc=1\n", {W::Erase, "A", "", ""}, "[B]\nb=1\n"},
        {"erase missing", "[B]\nb=1\n", {W::Erase, "A", "", ""}, "[B]\nb=1\n"},
        {"delete the first match", "[A]\na=1\nb=2\nA=3\n", {W::Delete, "A", "a", ""}, "[A]\nb=2\nA=3\n"},
        {"delete missing", "[A]\na=1\n", {W::Delete, "A", "z", ""}, "[A]\na=1\n"},
    };
    TTempFolder dir;
    std::string path = dir / "w.ini";
    for (const Case& c : cases) {
        TTempFolder::WriteFile(path, c.before);
        TIniFile ini(path);
        Apply(ini, c.write);
        EXPECT_EQ(TTempFolder::ReadFile(path), c.after) << c.what;
        EXPECT_EQ(dir.Listing(), "w.ini") << "no temporary file left: " << c.what;
    }
}

TEST(IniFile, MissingFileAndFolderRules)
{
    TTempFolder dir;
    std::string path = dir / "new.ini";
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("A", "k", "d"), "d");
    ini.DeleteKey("A", "k");
    ini.EraseSection("A");
    EXPECT_FALSE(TTempFolder::Exists(path)) << "nothing to change: no file made";
    ini.WriteString("A", "k", "v");
    EXPECT_EQ(TTempFolder::ReadFile(path), "[A]\nk=v\n");
    EXPECT_EQ(ini.FileName(), path);

    // The file's permissions survive the replacement.
    ::chmod(path.c_str(), 0640);
    ini.WriteString("A", "k", "w");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A link is followed: the file behind it changes, the link stays.
    std::string link = dir / "link.ini";
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    TIniFile viaLink(link);
    viaLink.WriteString("A", "j", "1");
    EXPECT_EQ(TTempFolder::ReadFile(path), "[A]\nk=w\nj=1\n");
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // The folder is never created.
    TIniFile nested(dir / "sub/x.ini");
    try {
        nested.WriteString("A", "k", "v");
        FAIL() << "no EIniFileException";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Unable to write to " + dir / "sub/x.ini");
    }
    EXPECT_FALSE(TTempFolder::Exists(dir / "sub"));
}

TEST(IniFile, FailedWritesLeaveTheOldFileIntact)
{
    TTempFolder dir;
    const std::string old = "; keep me\n[A]\na=1\n";

    // A path through a file where a folder should be (the folder was replaced by a file).
    TTempFolder::WriteFile(dir / "notafolder", old);
    TIniFile through(dir / "notafolder/x.ini");
    EXPECT_EQ(through.ReadString("A", "a", "d"), "d");
    EXPECT_THROW(through.WriteString("A", "a", "2"), EIniFileException);
    EXPECT_EQ(TTempFolder::ReadFile(dir / "notafolder"), old);

    // A folder where the file should be: it cannot be read, so it must not be replaced.
    ::mkdir((dir / "isfolder.ini").c_str(), 0755);
    TIniFile folder(dir / "isfolder.ini");
    EXPECT_EQ(folder.ReadString("A", "a", "d"), "d");
    EXPECT_THROW(folder.WriteString("A", "a", "2"), EIniFileException);
    struct stat st;
    ASSERT_EQ(::stat((dir / "isfolder.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    // The new text cannot be written in full (the file size limit stands in for a full disk or a
    // read-only folder, which root would ignore).
    std::string path = dir / "full.ini";
    TTempFolder::WriteFile(path, old);
    TIniFile ini(path);
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = old.size();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    try {
        ini.WriteString("A", "b", "a value that makes the file longer than the limit");
    } catch (const EIniFileException& e) {
        error = e.Message();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(error, "Unable to write to " + path);
    EXPECT_EQ(TTempFolder::ReadFile(path), old);

    // Without root, a read-only folder refuses the temporary file.
    if (::geteuid() != 0) {
        ::chmod(dir.Path().c_str(), 0555);
        EXPECT_THROW(ini.WriteString("A", "b", "1"), EIniFileException);
        ::chmod(dir.Path().c_str(), 0755);
        EXPECT_EQ(TTempFolder::ReadFile(path), old);
    }
    EXPECT_EQ(dir.Listing(), "full.ini|isfolder.ini|notafolder") << "no temporary file left";
}

// Whatever stands in the file's place: the readers never wait for it and read only a regular file; a write
// replaces only a regular file that may be written (through a link: the file behind the link, the link
// kept) and leaves everything else exactly as it was, with no temporary file behind. The memory file's
// UpdateFile follows the same rule.
TEST(IniFile, OnlyAWritableRegularFileIsReplaced)
{
    struct TCase {
        const char* Name;
        std::function<void(const std::string& Path, const std::string& Folder)> Make;
        const char* Reason; // IniFileWriteProblem; "" when the write goes through
        const char* Read;   // ReadString("A", "a", "d")
    };
    const std::string old = "; keep me\n[A]\na=1\n";
    const std::vector<TCase> cases = {
        {"link to a file",
         [&](const std::string& p, const std::string& f) {
             TTempFolder::WriteFile(f + "/target", old);
             ASSERT_EQ(::symlink((f + "/target").c_str(), p.c_str()), 0);
         },
         "", "1"},
        {"link to a device",
         [](const std::string& p, const std::string&) { ASSERT_EQ(::symlink("/dev/null", p.c_str()), 0); },
         "a symbolic link to a character device", "d"},
        {"link to a FIFO",
         [](const std::string& p, const std::string& f) {
             ASSERT_EQ(::mkfifo((f + "/fifo").c_str(), 0644), 0);
             ASSERT_EQ(::symlink((f + "/fifo").c_str(), p.c_str()), 0);
         },
         "a symbolic link to a FIFO", "d"},
        {"link to a folder",
         [](const std::string& p, const std::string& f) {
             ASSERT_EQ(::mkdir((f + "/dir").c_str(), 0755), 0);
             ASSERT_EQ(::symlink((f + "/dir").c_str(), p.c_str()), 0);
         },
         "a symbolic link to a directory", "d"},
        {"dangling link",
         [](const std::string& p, const std::string& f) { ASSERT_EQ(::symlink((f + "/gone").c_str(), p.c_str()), 0); },
         "a dangling symbolic link", "d"},
        {"FIFO", [](const std::string& p, const std::string&) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "a FIFO",
         "d"},
        {"folder", [](const std::string& p, const std::string&) { ASSERT_EQ(::mkdir(p.c_str(), 0755), 0); },
         "a directory", "d"},
        {"socket",
         [](const std::string& p, const std::string&) {
             int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::snprintf(address.sun_path, sizeof address.sun_path, "%s", p.c_str());
             ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ::close(fd);
         },
         "a socket", "d"},
        {"read-only file",
         [&](const std::string& p, const std::string&) {
             TTempFolder::WriteFile(p, old);
             ASSERT_EQ(::chmod(p.c_str(), 0444), 0);
         },
         "a read-only file", "1"},
        {"link to a read-only file",
         [&](const std::string& p, const std::string& f) {
             TTempFolder::WriteFile(f + "/target", old);
             ASSERT_EQ(::chmod((f + "/target").c_str(), 0444), 0);
             ASSERT_EQ(::symlink((f + "/target").c_str(), p.c_str()), 0);
         },
         "a symbolic link to a read-only file", "1"},
    };
    // What stands at a path: its kind, permissions, device, link target and text.
    auto state = [](const std::string& p) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0)
            return std::string("missing");
        std::string s = std::to_string(st.st_mode) + "/" + std::to_string(st.st_rdev);
        char target[4096];
        if (ssize_t n = ::readlink(p.c_str(), target, sizeof target); n > 0)
            s += "->" + std::string(target, size_t(n));
        if (S_ISREG(st.st_mode))
            s += ":" + TTempFolder::ReadFile(p);
        return s;
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder dir;
        const std::string path = dir / "option.ini";
        c.Make(path, dir.Path());
        const std::string before = state(path), target = state(dir / "target"), listing = dir.Listing();
        EXPECT_EQ(IniFileWriteProblem(path), c.Reason);
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadString("A", "a", "d"), c.Read);
        TMemIniFile memory(path);
        EXPECT_EQ(memory.ReadString("A", "a", "d"), c.Read);
        memory.WriteString("A", "b", "2");
        if (*c.Reason) {
            EXPECT_THROW(ini.WriteString("A", "b", "2"), EIniFileException);
            EXPECT_THROW(memory.UpdateFile(), EIniFileException);
            EXPECT_EQ(state(path), before);
            EXPECT_EQ(state(dir / "target"), target);
            EXPECT_EQ(dir.Listing(), listing) << "no temporary file left";
        } else {
            ini.WriteString("A", "b", "2");
            EXPECT_EQ(state(path), before) << "the link stays";
            EXPECT_EQ(TTempFolder::ReadFile(dir / "target"), old + "b=2\n");
        }
    }
    // A device node in the file's place (only root may make one).
    if (::geteuid() == 0) {
        TTempFolder dir;
        const std::string path = dir / "option.ini";
        ASSERT_EQ(::mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 3)), 0);
        EXPECT_EQ(IniFileWriteProblem(path), "a character device");
        EXPECT_EQ(TIniFile(path).ReadString("A", "a", "d"), "d");
        EXPECT_THROW(TIniFile(path).WriteString("A", "a", "2"), EIniFileException);
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        EXPECT_EQ(st.st_rdev, makedev(1, 3));
    }
}

TEST(IniFile, TenMegabyteFile)
{
    TTempFolder dir;
    std::string text;
    text.reserve(10 << 20);
    for (int s = 0; text.size() < (10u << 20); ++s) {
        text += "[Section" + std::to_string(s) + "]\r\n";
        for (int k = 0; k < 20; ++k)
            text += "Key" + std::to_string(k) + "=" + std::string(40, char('a' + k)) + "\r\n";
    }
    text += "[Last]\r\nk=end\r\n";
    std::string path = dir / "big.ini";
    TTempFolder::WriteFile(path, text);

    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("last", "K", "d"), "end");
    ini.WriteString("Last", "k2", "x");
    EXPECT_EQ(TTempFolder::ReadFile(path), text + "k2=x\r\n");

    TMemIniFile mem(path);
    EXPECT_EQ(mem.ReadString("Section100", "Key3", "d"), std::string(40, 'd'));
    EXPECT_EQ(mem.ReadString("Last", "k2", "d"), "x");
}

TEST(MemIniFile, LayoutWritesAndUpdateFile)
{
    TTempFolder dir;
    std::string path = dir / "m.ini";
    TTempFolder::WriteFile(path, "\xEF\xBB\xBF; comment\nk=0\n[A]\n a = 1 \nnoeq\n\n[B]\r\nb=2\n[a]\nc=3");
    TMemIniFile ini(path);
    TStringList list;
    ini.GetStrings(&list);
    EXPECT_EQ(Lines(list), "[A]|a=1||[B]|b=2||[a]|c=3|") << "comments, blank lines and lines without = dropped";

    ini.WriteString("a", "new", "n");      // to the end of the first A
    ini.WriteString("C", "k", "v");        // a new section at the end
    ini.WriteString("B", "B", "changed");  // key spelled as passed
    ini.DeleteKey("A", "a");
    ini.GetStrings(&list);
    EXPECT_EQ(Lines(list), "[A]|new=n||[B]|B=changed||[a]|c=3||[C]|k=v|");
    EXPECT_EQ(TTempFolder::ReadFile(path).substr(0, 3), "\xEF\xBB\xBF") << "nothing written before UpdateFile";

    ini.EraseSection("A");
    ini.UpdateFile();
    EXPECT_EQ(TTempFolder::ReadFile(path), "[B]\nB=changed\n\n[C]\nk=v\n\n");
    EXPECT_EQ(dir.Listing(), "m.ini");

    list.SetText("[X]\r\n x = 1\r\n;c\r\n[Y]\r\n");
    ini.SetStrings(&list);
    EXPECT_EQ(ini.ReadString("x", "X", "d"), "1");
    EXPECT_TRUE(ini.SectionExists("Y"));
    EXPECT_FALSE(ini.SectionExists("B"));
    ini.GetStrings(&list);
    EXPECT_EQ(Lines(list), "[X]|x=1||[Y]|");

    // A CR LF file keeps its line ending.
    std::string crlf = dir / "crlf.ini";
    TTempFolder::WriteFile(crlf, "[A]\r\nk=1\r\n");
    TMemIniFile c(crlf);
    c.WriteInteger("A", "n", 5);
    c.UpdateFile();
    EXPECT_EQ(TTempFolder::ReadFile(crlf), "[A]\r\nk=1\r\nn=5\r\n\r\n");

    // No file name: nothing is read or written; a missing file starts empty.
    TMemIniFile none("");
    none.WriteString("A", "k", "v");
    none.UpdateFile();
    EXPECT_EQ(none.ReadString("A", "k", "d"), "v");
    TMemIniFile missing(dir / "missing.ini");
    missing.ReadSections(&list);
    EXPECT_EQ(list.Count(), 0);
    TMemIniFile unwritable(dir / "no/such/folder.ini");
    unwritable.WriteString("A", "k", "v");
    EXPECT_THROW(unwritable.UpdateFile(), EIniFileException);
}

// Reads looked up in the index built after many reads find what the first reads found, and follow every
// change made after the index was built.
TEST(MemIniFile, RepeatedReadsFollowEveryChange)
{
    TMemIniFile ini("");
    TStringList list;
    list.SetText("[A]\nk=1\nK=2\nx=\n[b]\nk=3\n[a]\nk=4\nnew=5\n[B]\ny=6\n");
    ini.SetStrings(&list);
    // Each read at least 20 times: the first ones scan the text, the later ones use the index.
    auto reads = [&](std::initializer_list<std::pair<const char*, const char*>> Keys) {
        std::string r;
        for (int pass = 0; pass < 20; ++pass) {
            std::string one;
            for (auto [section, key] : Keys) {
                std::string value = ini.ReadString(section, key, "-");
                if (std::string(ini.FindValue(section, key).value_or("-")) != value)
                    return "pass " + std::to_string(pass) + " found another value of " + key + " than " + value;
                one += value + " ";
            }
            if (pass == 0)
                r = one;
            else if (one != r)
                return "pass " + std::to_string(pass) + " read " + one + "after " + r;
        }
        return r;
    };
    auto all = {std::pair{"a", "K"}, {"A", "x"}, {"B", "k"}, {"b", "y"}, {"a", "new"}, {"C", "k"}, {"A", "none"}};
    EXPECT_EQ(reads(all), "1  3 - - - - ");
    ini.WriteString("A", "new", "n");   // a new key
    EXPECT_EQ(reads(all), "1  3 - n - - ");
    ini.WriteString("a", "K", "w");     // an existing one
    EXPECT_EQ(reads(all), "w  3 - n - - ");
    ini.DeleteKey("A", "k");            // the first of two
    EXPECT_EQ(reads(all), "2  3 - n - - ");
    ini.WriteString("C", "k", "c");     // a new section
    EXPECT_EQ(reads(all), "2  3 - n c - ");
    ini.EraseSection("b");              // both sections of the name
    EXPECT_EQ(reads(all), "2  - - n c - ");
    list.SetText("[a]\nnone=z\n");
    ini.SetStrings(&list);
    EXPECT_EQ(reads(all), "- - - - - - z ");
}

// A text of 40,000 sections, every 1,000th of them one more of a name given in several spellings, in each
// kind of line break: the section names are listed once each in their first spelling and in file order,
// every section of a name is erased, and a write to the file on disk keeps every other byte. Each of these is one pass over the text (a pass per section would take
// many minutes here).
TEST(MemIniFile, ManySectionsAreListedErasedAndKeptWhole)
{
    constexpr int Sections = 40000;
    const char* const spellings[] = {"Dup", "dup", "DUP"};
    for (const std::string eol : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(eol == "\n" ? "LF" : eol == "\r" ? "CR" : "CR LF");
        std::string text;
        std::string expected;   // the names ReadSections gives, joined as Lines joins them
        for (int i = 0; i < Sections; ++i) {
            const bool dup = i % 1000 == 999;
            const std::string name = dup ? spellings[(i / 1000) % 3] : "S" + std::to_string(i);
            text += "[" + name + "]" + eol + "k=" + std::to_string(i) + eol;
            if (!dup || i == 999)
                expected += (expected.empty() ? "" : "|") + name;
        }
        TMemIniFile ini("");
        ini.SetText(text);
        TStringList list;
        ini.ReadSections(&list);
        ASSERT_EQ(list.Count(), Sections - Sections / 1000 + 1);
        EXPECT_EQ(Lines(list), expected);
        EXPECT_EQ(ini.ReadString("DUP", "k", "-"), "999");

        ini.EraseSection("dUp");
        EXPECT_FALSE(ini.SectionExists("Dup"));
        ini.ReadSections(&list);
        EXPECT_EQ(list.Count(), Sections - Sections / 1000);
        EXPECT_EQ(ini.ReadString("S39998", "k", "-"), "39998");

        // On disk: a new section at the end, every byte before it as it was.
        TTempFolder dir;
        const std::string path = dir / "many.ini";
        TTempFolder::WriteFile(path, text);
        TIniFile file(path);
        file.WriteString("New", "k", "v");
        EXPECT_EQ(TTempFolder::ReadFile(path), text + eol + "[New]" + eol + "k=v" + eol);
        EXPECT_EQ(file.ReadString("S0", "k", "-"), "0");
    }
}

// Compacting a file that holds mostly other lines keeps its sections and entries as they were: the same
// reads, lists and writes, and the same file written back.
TEST(MemIniFile, CompactKeepsTheSectionsAndEntries)
{
    std::string junk;
    for (int i = 0; i < 100; ++i)
        junk += "; comment " + std::to_string(i) + "\r\nno key here\r\n\r\n";
    const std::string text = "\xEF\xBB\xBF" + junk + "[A]\r\n k = 1 \r\n" + junk + "[b]\r\nx=\r\n[a]\r\nk=2\r\ny=3\r\n" + junk;
    TTempFolder dir;
    const std::string plain = dir / "plain.ini", compact = dir / "compact.ini";
    TTempFolder::WriteFile(plain, text);
    TTempFolder::WriteFile(compact, text);
    TMemIniFile a(plain), b(compact);
    b.Compact();
    TStringList la, lb;
    a.GetStrings(&la);
    b.GetStrings(&lb);
    EXPECT_EQ(Lines(lb), Lines(la));
    EXPECT_EQ(Lines(lb), "[A]|k=1||[b]|x=||[a]|k=2|y=3|");
    for (TMemIniFile* ini : {&a, &b}) {
        EXPECT_EQ(ini->ReadString("a", "K", "-"), "1");
        EXPECT_EQ(ini->ReadString("A", "y", "-"), "-");
        EXPECT_EQ(ini->ReadString("B", "x", "-"), "");
        ini->WriteString("B", "z", "4");
        ini->WriteString("C", "k", "5");
        ini->EraseSection("a");
        ini->UpdateFile();
    }
    EXPECT_EQ(TTempFolder::ReadFile(compact), TTempFolder::ReadFile(plain));
    EXPECT_EQ(TTempFolder::ReadFile(compact), "[b]\r\nx=\r\nz=4\r\n\r\n[C]\r\nk=5\r\n\r\n");
}

namespace {

// A kind of ini file with no FindValue of its own: it answers through a TMemIniFile.
class TForwardingIni : public TCustomIniFile {
public:
    explicit TForwardingIni(std::string Text) : TCustomIniFile("") { FMem.SetText(std::move(Text)); }
    std::string ReadString(std::string_view S, std::string_view I, std::string_view D) override { return FMem.ReadString(S, I, D); }
    void WriteString(std::string_view S, std::string_view I, std::string_view V) override { FMem.WriteString(S, I, V); }
    void ReadSection(std::string_view S, TStrings* L) override { FMem.ReadSection(S, L); }
    void ReadSections(TStrings* L) override { FMem.ReadSections(L); }
    void ReadSectionValues(std::string_view S, TStrings* L) override { FMem.ReadSectionValues(S, L); }
    void EraseSection(std::string_view S) override { FMem.EraseSection(S); }
    void DeleteKey(std::string_view S, std::string_view I) override { FMem.DeleteKey(S, I); }
    bool SectionExists(std::string_view S) override { return FMem.SectionExists(S); }
    bool ValueExists(std::string_view S, std::string_view I) override { return FMem.ValueExists(S, I); }
    void UpdateFile() override {}

private:
    TMemIniFile FMem{""};
};

} // namespace

// FindValue of every kind of file: a view of the value ReadString gives, nothing for a missing entry, and
// the integer readers take their values through it.
TEST(CustomIniFile, FindValueOfEveryKind)
{
    const std::string text = "[S]\nk = v w \ne=\nn=-42\nx=0x10\n[T]\nk=t\n";
    TTempFolder dir;
    std::string path = dir / "find.ini";
    TTempFolder::WriteFile(path, text);
    TMemIniFile mem(path);
    TIniFile disk(path);
    TForwardingIni forwarding(text);
    struct Case {
        const char* section;
        const char* key;
        const char* value; // null: none
        int integer;       // ReadInteger with the default 7
    } cases[] = {
        {"S", "k", "v w", 7}, {"s", "K", "v w", 7}, {"S", "e", "", 7},  {"S", "n", "-42", -42},
        {"S", "x", "0x10", 16}, {"T", "k", "t", 7}, {"S", "none", nullptr, 7}, {"U", "k", nullptr, 7},
    };
    for (TCustomIniFile* ini : std::initializer_list<TCustomIniFile*>{&mem, &disk, &forwarding})
        for (const Case& c : cases) {
            std::optional<std::string_view> found = ini->FindValue(c.section, c.key);
            EXPECT_EQ(found.has_value(), c.value != nullptr) << ini->ClassName() << " " << c.section << "/" << c.key;
            if (found && c.value) {
                EXPECT_EQ(std::string(*found), c.value) << ini->ClassName() << " " << c.section << "/" << c.key;
            }
            EXPECT_EQ(ini->ReadInteger(c.section, c.key, 7), c.integer) << ini->ClassName() << " " << c.key;
        }
}
