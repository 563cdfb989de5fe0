// Ini files: sections of key=value entries in UTF-8 text. TIniFile reads the file anew for every call and
// rewrites it for every change (atomically, keeping comments and the line ending); TMemIniFile parses it
// once and writes it back on UpdateFile.
//
// Parsing: a leading UTF-8 byte-order mark is skipped; lines end at CR LF, CR or LF. "[Name]" (after
// optional blanks) starts a section, ";" a comment; inside a section a line with "=" is an entry whose key
// and value are trimmed of spaces and tabs. Sections and keys match without regard to ASCII case; the
// first occurrence of a section, and of a key in it, wins.
#pragma once

#include "Object.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TStrings;

class TCustomIniFile : public TObject {
    DECLARE_CLASS(TCustomIniFile, TObject)
public:
    explicit TCustomIniFile(std::string FileName) : FFileName(std::move(FileName)) {}
    const std::string& FileName() const { return FFileName; }

    // The value of an existing entry (also ""), otherwise Default.
    virtual std::string ReadString(std::string_view Section, std::string_view Ident, std::string_view Default) = 0;
    // The value of an existing entry (also ""), nothing when there is none; found as ReadString finds it,
    // without a copy where the file's text is at hand. The view is valid until the next call on this
    // object. Readers that convert a value (numbers, points) take it from here.
    virtual std::optional<std::string_view> FindValue(std::string_view Section, std::string_view Ident);
    // Replaces the first matching entry or adds one; CR and LF in the value become spaces.
    virtual void WriteString(std::string_view Section, std::string_view Ident, std::string_view Value) = 0;
    // Key names / section names / "key=value" lines, in file order; Strings is cleared first.
    virtual void ReadSection(std::string_view Section, TStrings* Strings) = 0;
    virtual void ReadSections(TStrings* Strings) = 0;
    virtual void ReadSectionValues(std::string_view Section, TStrings* Strings) = 0;
    // Removes every occurrence of the section with all its lines.
    virtual void EraseSection(std::string_view Section) = 0;
    // Removes the first matching entry.
    virtual void DeleteKey(std::string_view Section, std::string_view Ident) = 0;
    virtual bool SectionExists(std::string_view Section) = 0;
    virtual bool ValueExists(std::string_view Section, std::string_view Ident) = 0;
    virtual void UpdateFile() = 0;

    // Decimal digits or hexadecimal after "0x", "0X" or "$", with an optional sign, as a 32-bit integer;
    // a missing entry or any other text gives Default.
    int ReadInteger(std::string_view Section, std::string_view Ident, int Default);
    void WriteInteger(std::string_view Section, std::string_view Ident, int Value);
    // ReadInteger(..., Default ? 1 : 0) != 0; written as "1" / "0".
    bool ReadBool(std::string_view Section, std::string_view Ident, bool Default);
    void WriteBool(std::string_view Section, std::string_view Ident, bool Value);

protected:
    // FindValue's copy of a value found in a text that is not kept: valid until the next KeepValue.
    std::string_view KeepValue(std::string_view Value)
    {
        FKeptValue.assign(Value);
        return FKeptValue;
    }

private:
    std::string FFileName;
    std::string FKeptValue;
};

class TIniText; // parsed lines of an ini text

// Why a write may not replace FileName ("" when it may be tried): only a regular file that may be written
// is replaced, directly or through a symbolic link; a dangling link, a link to anything else, a directory,
// FIFO, device or socket in its place, or a file without write permission is left as it is. The reason is
// short English text, such as "a symbolic link to a character device" or "a read-only file".
std::string IniFileWriteProblem(const std::string& FileName);

// Every call reads the file; a missing or unreadable file, and anything but a regular file (opened without
// waiting, never read), reads as empty. Every write reads the file, applies the change and replaces the
// file through a temporary file in the same folder and rename (the folder is never created); a file that
// IniFileWriteProblem refuses is not written. Lines that are no entries are kept byte for byte, and so is the line ending
// of the file (LF for a new file). A write that cannot be carried out raises EIniFileException
// "Unable to write to <file>" and leaves the old file as it was.
class TIniFile : public TCustomIniFile {
    DECLARE_CLASS(TIniFile, TCustomIniFile)
public:
    explicit TIniFile(std::string FileName) : TCustomIniFile(std::move(FileName)) {}

    std::string ReadString(std::string_view Section, std::string_view Ident, std::string_view Default) override;
    std::optional<std::string_view> FindValue(std::string_view Section, std::string_view Ident) override;
    void WriteString(std::string_view Section, std::string_view Ident, std::string_view Value) override;
    void ReadSection(std::string_view Section, TStrings* Strings) override;
    void ReadSections(TStrings* Strings) override;
    void ReadSectionValues(std::string_view Section, TStrings* Strings) override;
    void EraseSection(std::string_view Section) override;
    void DeleteKey(std::string_view Section, std::string_view Ident) override;
    bool SectionExists(std::string_view Section) override;
    bool ValueExists(std::string_view Section, std::string_view Ident) override;
    // Writes are immediate: nothing to do.
    void UpdateFile() override {}
};

// Loads the file once (missing: empty). Comments, blank lines and lines without "=" are dropped; sections
// and keys keep their order (a new section goes to the end, a new key to the end of its section). Nothing
// is written before UpdateFile.
class TMemIniFile : public TCustomIniFile {
    DECLARE_CLASS(TMemIniFile, TCustomIniFile)
public:
    explicit TMemIniFile(std::string FileName);
    ~TMemIniFile() override;

    std::string ReadString(std::string_view Section, std::string_view Ident, std::string_view Default) override;
    std::optional<std::string_view> FindValue(std::string_view Section, std::string_view Ident) override;
    void WriteString(std::string_view Section, std::string_view Ident, std::string_view Value) override;
    void ReadSection(std::string_view Section, TStrings* Strings) override;
    void ReadSections(TStrings* Strings) override;
    void ReadSectionValues(std::string_view Section, TStrings* Strings) override;
    void EraseSection(std::string_view Section) override;
    void DeleteKey(std::string_view Section, std::string_view Ident) override;
    bool SectionExists(std::string_view Section) override;
    bool ValueExists(std::string_view Section, std::string_view Ident) override;
    // Writes GetStrings to FileName atomically (nothing when FileName is empty); EIniFileException on
    // failure, the old file kept.
    void UpdateFile() override;

    // Each section as its "[Name]" line, its "key=value" lines and one empty line.
    void GetStrings(TStrings* List);
    // Lets go of the loaded text that holds no section or entry (comments, blank and other lines) when that
    // is most of it: the sections and entries stay as they are, in a text of their own (one pass over them).
    void Compact();
    // Replaces the whole content with the lines of List.
    void SetStrings(TStrings* List);
    // Replaces the whole content with the lines of Text (ended by CR LF, CR or LF), as SetStrings with
    // those lines does.
    void SetText(std::string Text);

private:
    std::unique_ptr<TIniText> FText;
};
