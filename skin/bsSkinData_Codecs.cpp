// The value codecs of the skin description, the key reader and writer every entry class is served by,
// and the table of the skin components' message numbers.
#include "bsSkinData.h"

#include <algorithm>
#include <climits>

#include "SysUtils.h"

namespace {

// The order decides which name is reported when several sections are absent: a description without
// PICTURES and FORMINFO is reported as lacking PICTURES.
constexpr std::string_view RequiredSections[] = {"VERSION", "PICTURES", "FORMINFO", "SKINOBJECTS", "SKINCONTROLS"};

// Numbered lists never hold more lines than this, whatever their count key says.
constexpr int MaxSkinListLines = 10000;

// The enumerator's number is the index into the table, so each word table must keep the order of
// its enum. A number past the end, or a negative one (huge once it is a size_t), gives the first
// word instead of reading outside the table.
template <class E, size_t N>
std::string_view WordOf(const std::string_view (&Words)[N], E Value)
{
    size_t i = static_cast<size_t>(Value);
    return i < N ? Words[i] : Words[0];
}

// Index of Word in Words, or -1.
template <size_t N>
int IndexOfWord(const std::string_view (&Words)[N], std::string_view Word)
{
    // The comparison is exact, case and blanks included; the callers choose what an unknown word
    // means.
    for (size_t i = 0; i < N; ++i)
        if (Words[i] == Word)
            return static_cast<int>(i);
    return -1;
}

// Used for writing only. ReadStretchType compares with its own literals, so a changed word must be
// changed there too.
constexpr std::string_view StretchWords[] = {"stfull", "sthorz", "stvert"};
// Serves both directions: the position becomes the enumerator when reading and the enumerator
// picks the word when writing.
constexpr std::string_view MorphWords[] = {"mkdefault",      "mkgradient",   "mkleftgradient", "mkrightgradient",
                                           "mkleftslide",    "mkrightslide", "mkpush"};
constexpr std::string_view EffectWords[] = {"iebrightness", "iedarkness", "iegrayscale", "ienoise", "iesplitblur", "ieinvert"};
// ReadStdCommand depends on cmminimizetotray being the last word, behind cmrollup.
constexpr std::string_view CommandWords[] = {"cmclose",   "cmmaximize", "cmminimize",      "cmsysmenu",
                                             "cmdefault", "cmrollup",   "cmminimizetotray"};
constexpr std::string_view AlignmentWords[] = {"taleftjustify", "tarightjustify", "tacenter"};
// The position is the TFontStyle value. No word is part of another, which the substring search in
// ReadSkinFontStyles needs.
constexpr std::string_view StyleWords[] = {"fsbold", "fsitalic", "fsunderline", "fsstrikeout"};

// The parts of a point or rectangle text: Count comma-separated decimal numbers.
void ParseSkinParts(std::string_view Text, int* Out, int Count)
{
    // Characters other than digits, commas and a minus before the first digit are skipped. " 12,
    // -5" gives 12 and -5, while "3-4" gives 34 because its minus comes after a digit.
    const size_t n = Text.size();
    size_t i = 0;
    for (int index = 0; index < Count; ++index) {
        // One part: up to the next comma or the end (a part past the end holds no digit).
        size_t begin = i;
        size_t digits = 0;
        bool negative = false;
        int value = 0; // the value of the part while it has at most nine digits
        for (; i < n && Text[i] != ','; ++i) {
            // A character below '0' wraps round to a huge unsigned number, so the single test d <=
            // 9 covers both ends of the digit range.
            unsigned d = unsigned(static_cast<unsigned char>(Text[i])) - '0';
            if (d <= 9) {
                // Digits are counted on past nine but no longer added. 999999999 still fits an
                // int, a tenth digit might not, and the count then sends the part to StrToInt.
                if (++digits <= 9)
                    value = value * 10 + int(d);
            } else if (Text[i] == '-' && digits == 0)
                negative = true;
        }
        if (digits != 0 && digits <= 9)
            Out[index] = negative ? -value : value;
        else { // none or too many digits: StrToInt's value or error
            // "2147483647" has ten digits and takes this way although it fits. A part without
            // digits, such as the last two of "1,2" read as a rectangle, is passed on as an empty
            // string.
            std::string part;
            // The test also protects substr: for parts past the end, begin can be greater than the
            // text's length, which substr answers with an exception, but such parts have no
            // digits.
            if (digits != 0) {
                part = negative ? "-" : "";
                for (char c : Text.substr(begin, i - begin))
                    if (c >= '0' && c <= '9')
                        part += c;
            }
            Out[index] = StrToInt(part);
        }
        ++i; // past the comma; parts beyond the form are never looked at
    }
}

// The decimal value of a key that is a canonical non-negative number ("0", "17"), else -1.
int NumberedKey(std::string_view Key)
{
    // At most nine digits keep v inside an int. Leading zeros are refused because the lists are
    // read by IntToStr(i), which never produces a key like "007".
    if (Key.empty() || Key.size() > 9 || (Key.size() > 1 && Key[0] == '0'))
        return -1;
    // "17" runs through 0, 1 and 17.
    int v = 0;
    for (char c : Key) {
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

} // namespace

// Linear search by number. The result points into the table itself, so the caller must not free
// it; nullptr means the number is not listed.
const TSkinMessageInfo* FindSkinMessage(unsigned Number)
{
    for (const TSkinMessageInfo& m : SkinMessages)
        if (m.Number == Number)
            return &m;
    return nullptr;
}

// Returns the first absent section in the order of RequiredSections, or an empty string when all
// are there. Only the presence of a section is tested, not its content.
std::string MissingSkinSection(TCustomIniFile* Ini)
{
    for (std::string_view s : RequiredSections)
        if (!Ini->SectionExists(s))
            return std::string(s);
    return {};
}

bool IsValidSkinIni(TCustomIniFile* Ini)
{
    return MissingSkinSection(Ini).empty();
}

// The throwing form of IsValidSkinIni. The message names one section even if more are absent.
void CheckSkinIni(TCustomIniFile* Ini)
{
    std::string missing = MissingSkinSection(Ini);
    if (!missing.empty())
        throw EbsSkinError("Skin description lacks section [" + missing + "]");
}

// Text beyond the second part is ignored: "3,4,5" gives (3,4).
TPoint ParseSkinPoint(std::string_view Text)
{
    int v[2];
    ParseSkinParts(Text, v, 2);
    return TPoint{v[0], v[1]};
}

// The order is left, top, right, bottom, with edges and not sizes: "10,20,110,60" is 100 wide and
// 40 high.
TRect ParseSkinRect(std::string_view Text)
{
    int v[4];
    ParseSkinParts(Text, v, 4);
    return TRect{v[0], v[1], v[2], v[3]};
}

// Cuts at the first colon, so "a:b:c" gives "a" and "b:c". A line without a colon gives two empty
// strings, not the line as a name.
std::pair<std::string, std::string> SplitSkinEntry(std::string_view Line)
{
    size_t colon = Line.find(':');
    if (colon == std::string_view::npos)
        return {};
    return {std::string(Line.substr(0, colon)), std::string(Line.substr(colon + 1))};
}

// Must stay in the form ParseSkinPoint reads, X before Y.
std::string SkinPointText(TPoint Value)
{
    return IntToStr(Value.X) + "," + IntToStr(Value.Y);
}

std::string SkinRectText(const TRect& Value)
{
    return IntToStr(Value.Left) + "," + IntToStr(Value.Top) + "," + IntToStr(Value.Right) + "," + IntToStr(Value.Bottom);
}

// Bold with underline gives "fsbold,fsunderline"; an empty set gives an empty text, which reads
// back as an empty set.
std::string FontStylesText(TFontStyles Value)
{
    std::string s;
    for (size_t i = 0; i < std::size(StyleWords); ++i)
        if (Value.Contains(static_cast<TFontStyle>(i))) {
            if (!s.empty())
                s += ',';
            s += StyleWords[i];
        }
    return s;
}

// These five give the words for writing. An enumerator without a word of its own is written as the
// first word of its table.
std::string_view StretchTypeWord(TbsStretchType Value) { return WordOf(StretchWords, Value); }
std::string_view MorphKindWord(TbsMorphKind Value) { return WordOf(MorphWords, Value); }
std::string_view InActiveEffectWord(TbsInActiveEffect Value) { return WordOf(EffectWords, Value); }
std::string_view StdCommandWord(TbsStdCommand Value) { return WordOf(CommandWords, Value); }
std::string_view AlignmentWord(TAlignment Value) { return WordOf(AlignmentWords, Value); }

// Only the number 1 is true. A missing key and other numbers, 2 and -1 included, are false.
bool ReadSkinBool(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident)
{
    return Ini->ReadInteger(Section, Ident, 0) == 1;
}

void WriteSkinBool(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident, bool Value)
{
    Ini->WriteString(Section, Ident, Value ? "1" : "0");
}

// Only a missing key gives the default point. A key that is present but has no digits goes to the
// parser and gets StrToInt's answer.
TPoint ReadSkinPoint(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident)
{
    std::optional<std::string_view> text = Ini->FindValue(Section, Ident);
    return text ? ParseSkinPoint(*text) : TPoint{};
}

void WriteSkinPoint(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident, TPoint Value)
{
    Ini->WriteString(Section, Ident, SkinPointText(Value));
}

// As with points, the default rectangle stands for a missing key and not for a malformed value.
TRect ReadSkinRect(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident)
{
    std::optional<std::string_view> text = Ini->FindValue(Section, Ident);
    return text ? ParseSkinRect(*text) : TRect{};
}

void WriteSkinRect(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident, const TRect& Value)
{
    Ini->WriteString(Section, Ident, SkinRectText(Value));
}

// Searches for each word anywhere in the text, so separators and order don't matter: "fsitalic
// fsbold" and "fsbold,fsitalic" give the same set.
TFontStyles ReadSkinFontStyles(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident)
{
    std::string_view text = Ini->FindValue(Section, Ident).value_or("");
    TFontStyles styles;
    for (size_t i = 0; i < std::size(StyleWords); ++i)
        if (text.find(StyleWords[i]) != std::string_view::npos)
            styles = styles + static_cast<TFontStyle>(i);
    return styles;
}

void WriteSkinFontStyles(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident, TFontStyles Value)
{
    Ini->WriteString(Section, Ident, FontStylesText(Value));
}

// A missing key and an unknown word differ here: the first gives centre, the second falls through
// to right-justified.
TAlignment ReadSkinAlignment(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident)
{
    std::string_view word = Ini->FindValue(Section, Ident).value_or("tacenter");
    if (word == "tacenter")
        return taCenter;
    if (word == "taleftjustify")
        return taLeftJustify;
    return taRightJustify;
}

void WriteSkinAlignment(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident, TAlignment Value)
{
    Ini->WriteString(Section, Ident, AlignmentWord(Value));
}

// A missing key means full, while a word that is neither stfull nor stvert means horizontal.
TbsStretchType ReadStretchType(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident)
{
    std::string_view word = Ini->FindValue(Section, Ident).value_or("stfull");
    if (word == "stfull")
        return bsstFull;
    if (word == "stvert")
        return bsstVert;
    return bsstHorz;
}

// Missing key and unknown word both end at mkDefault.
TbsMorphKind ReadMorphKind(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident)
{
    int i = IndexOfWord(MorphWords, Ini->FindValue(Section, Ident).value_or("mkdefault"));
    return i < 0 ? mkDefault : static_cast<TbsMorphKind>(i);
}

// A missing key gives the effect of the word iebrightness, an unknown word gives ieGrayScale.
TbsInActiveEffect ReadInActiveEffect(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident)
{
    int i = IndexOfWord(EffectWords, Ini->FindValue(Section, Ident).value_or("iebrightness"));
    return i < 0 ? ieGrayScale : static_cast<TbsInActiveEffect>(i);
}

// A missing key gives the command of cmdefault. Unknown words share the result of
// cmminimizetotray, since both -1 and an index above cmRollUp end there.
TbsStdCommand ReadStdCommand(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident)
{
    int i = IndexOfWord(CommandWords, Ini->FindValue(Section, Ident).value_or("cmdefault"));
    return i < 0 || i > cmRollUp ? cmMinimizeToTray : static_cast<TbsStdCommand>(i);
}

// The number of lines to read is the smallest of the count key, the highest numbered key plus one,
// and MaxSkinListLines. With count 50 and the keys 0, 1 and 4 it is 5; with count 3 it is 3.
int ReadSkinListCount(TCustomIniFile* Ini, std::string_view Section, std::string_view CountIdent)
{
    int n = Ini->ReadInteger(Section, CountIdent, 0);
    if (n <= 0)
        return 0;
    TStringList keys;
    Ini->ReadSection(Section, &keys);
    // Starting at -1 makes a section without numbered keys give 0 lines, however large its count
    // is.
    int highest = -1;
    for (int i = 0; i < keys.Count(); ++i)
        highest = std::max(highest, NumberedKey(keys.Strings(i)));
    return std::min({n, highest + 1, MaxSkinListLines});
}

// Appends without clearing Strings. A number missing in the middle adds an empty line, so that
// later lines keep the index under which they are referred to.
void ReadSkinStrings(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident, TStrings* Strings)
{
    int n = ReadSkinListCount(Ini, Section, std::string(Ident) + "count");
    for (int i = 0; i < n; ++i)
        Strings->Add(Ini->ReadString(Section, IntToStr(i), ""));
}

// Lines are keyed by bare numbers, so one section can hold only one such list. Higher numbers left
// from a longer list are not removed here; the new count makes the reader ignore them.
void WriteSkinStrings(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident, TStrings* Strings)
{
    Ini->WriteInteger(Section, std::string(Ident) + "count", Strings->Count());
    for (int i = 0; i < Strings->Count(); ++i)
        Ini->WriteString(Section, IntToStr(i), Strings->Strings(i));
}

constexpr std::string_view ResStringsSection = "RESOURCESTRINGS";

// Keeps whole "name=value" lines and drops those without '='. The limit counts the lines looked
// at, not the lines kept.
void ReadResStrings(TCustomIniFile* Ini, std::vector<std::string>& Lines)
{
    Lines.clear();
    TStringList values;
    Ini->ReadSectionValues(ResStringsSection, &values);
    for (int i = 0; i < values.Count() && i < MaxSkinListLines; ++i)
        if (values.Strings(i).find('=') != std::string::npos)
            Lines.push_back(values.Strings(i));
}

void WriteResStrings(TCustomIniFile* Ini, const std::vector<std::string>& Lines)
{
    // Without the erase, strings no longer in Lines would survive in the section.
    Ini->EraseSection(ResStringsSection);
    for (const std::string& line : Lines) {
        // The cut is at the first '=', so a value may itself contain '='.
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            Ini->WriteString(ResStringsSection, std::string_view(line).substr(0, eq), std::string_view(line).substr(eq + 1));
    }
}

// Field is an untyped pointer that is cast by Form, so a key's form must match the real type of
// its field. DefInt and DefText serve numbers, colours and texts; the other forms take the
// defaults of their own readers.
void ReadSkinKeys(TCustomIniFile* Ini, std::string_view Section, const TSkinKeyViews& Keys)
{
    for (const TSkinKeyView& k : Keys) {
        switch (k.Form) {
        case TSkinForm::Integer:
        case TSkinForm::Colour: {
            int v = Ini->ReadInteger(Section, k.Key, k.DefInt);
            // Radii are limited on reading, so code using the field can count on 0 to
            // bsMaxGlowSize after a load.
            if (k.Role == TSkinRole::Radius)
                v = std::clamp(v, 0, bsMaxGlowSize);
            *static_cast<int*>(k.Field) = v;
            break;
        }
        case TSkinForm::Text:
            static_cast<std::string*>(k.Field)->assign(Ini->FindValue(Section, k.Key).value_or(k.DefText));
            break;
        case TSkinForm::Flag:
            *static_cast<bool*>(k.Field) = ReadSkinBool(Ini, Section, k.Key);
            break;
        case TSkinForm::Point:
            *static_cast<TPoint*>(k.Field) = ReadSkinPoint(Ini, Section, k.Key);
            break;
        case TSkinForm::Rect:
            *static_cast<TRect*>(k.Field) = ReadSkinRect(Ini, Section, k.Key);
            break;
        case TSkinForm::Styles:
            *static_cast<TFontStyles*>(k.Field) = ReadSkinFontStyles(Ini, Section, k.Key);
            break;
        case TSkinForm::Alignment:
            *static_cast<TAlignment*>(k.Field) = ReadSkinAlignment(Ini, Section, k.Key);
            break;
        case TSkinForm::Stretch:
            *static_cast<TbsStretchType*>(k.Field) = ReadStretchType(Ini, Section, k.Key);
            break;
        case TSkinForm::Morph:
            *static_cast<TbsMorphKind*>(k.Field) = ReadMorphKind(Ini, Section, k.Key);
            break;
        case TSkinForm::Command:
            *static_cast<TbsStdCommand*>(k.Field) = ReadStdCommand(Ini, Section, k.Key);
            break;
        case TSkinForm::Effect:
            *static_cast<TbsInActiveEffect*>(k.Field) = ReadInActiveEffect(Ini, Section, k.Key);
            break;
        }
    }
}

// The counterpart of ReadSkinKeys: each form gives the text its reader understands. A new form
// needs a case in both switches.
std::string SkinKeyText(const TSkinKeyView& k)
{
    switch (k.Form) {
    case TSkinForm::Integer:
    case TSkinForm::Colour:
        return IntToStr(*static_cast<const int*>(k.Field));
    case TSkinForm::Text:
        return *static_cast<const std::string*>(k.Field);
    case TSkinForm::Flag:
        return *static_cast<const bool*>(k.Field) ? "1" : "0";
    case TSkinForm::Point:
        return SkinPointText(*static_cast<const TPoint*>(k.Field));
    case TSkinForm::Rect:
        return SkinRectText(*static_cast<const TRect*>(k.Field));
    case TSkinForm::Styles:
        return FontStylesText(*static_cast<const TFontStyles*>(k.Field));
    case TSkinForm::Alignment:
        return std::string(AlignmentWord(*static_cast<const TAlignment*>(k.Field)));
    case TSkinForm::Stretch:
        return std::string(StretchTypeWord(*static_cast<const TbsStretchType*>(k.Field)));
    case TSkinForm::Morph:
        return std::string(MorphKindWord(*static_cast<const TbsMorphKind*>(k.Field)));
    case TSkinForm::Command:
        return std::string(StdCommandWord(*static_cast<const TbsStdCommand*>(k.Field)));
    case TSkinForm::Effect:
        return std::string(InActiveEffectWord(*static_cast<const TbsInActiveEffect*>(k.Field)));
    }
    // Reached only when Form holds a number that is none of the listed enumerators.
    return {};
}

// Writes each key, also one whose field equals its default, and leaves other keys of the section
// alone; a caller wanting a fresh section erases it first.
void WriteSkinKeys(TCustomIniFile* Ini, std::string_view Section, const TSkinKeyViews& Keys)
{
    for (const TSkinKeyView& k : Keys)
        Ini->WriteString(Section, k.Key, SkinKeyText(k));
}
