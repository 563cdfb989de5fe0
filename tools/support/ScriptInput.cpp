// The shared script language of the window tools.
#include "ScriptInput.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "Headless.h"
#include "MessageLoop.h"
#include "SysUtils.h"

namespace toolscript {

// ScriptUsage in WinScript.cpp splices this text between lines of its own, so it keeps their
// two-blank indent and ends with a line break.
const char* InputUsage =
    "  move X Y | press X Y [right|middle] | release X Y [right|middle] | click X Y [right|middle]\n"
    "  dblclick X Y | mclick X Y | wheel X Y DELTA                         pointer input\n"
    "  key KEY [shift] [ctrl] [alt] | type TEXT | alt                       keyboard input\n"
    "  advance MS | pump                                                   time and the loop\n";

// Each double quote flips the state and no escape is honoured, so the line type "a#b" # note
// becomes type "a#b" with its trailing blank. After an unclosed quote the rest of the line stays,
// a '#' included.
std::string StripComment(const std::string& raw)
{
    bool quoted = false;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '"')
            quoted = !quoted;
        else if (raw[i] == '#' && !quoted)
            return raw.substr(0, i);
    }
    return raw;
}

std::vector<std::string> Tokens(const std::string& raw)
{
    std::vector<std::string> out;
    std::string cur;
    // The flag any tells an empty quoted token from no token: "" yields an empty string, while a
    // run of blanks yields nothing.
    bool quoted = false, any = false;
    for (char c : raw) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            if (any)
                out.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    // The last token has no blank after it to push it; one with an unclosed quote ends here too.
    if (any)
        out.push_back(cur);
    return out;
}

std::string Unescape(const std::string& s)
{
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            r += s[i];
            continue;
        }
        const char n = s[++i];
        if (n == 'n')
            r += '\n';
        else if (n == 'r')
            r += '\r';
        else if (n == 't')
            r += '\t';
        else if (n == 'x' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
                 std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            // With i on the x, the two digits follow it: \x41 gives the byte 0x41, 'A', and i then
            // moves past both digits.
            r += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else
            r += n;
    }
    return r;
}

// A text with n separators gives n + 1 fields: "a||b" is a, an empty field and b, and "a|" ends
// with an empty field.
std::vector<std::string> Split(const std::string& Text, char Sep, bool EmptyIsField)
{
    std::vector<std::string> fields;
    if (Text.empty() && !EmptyIsField)
        return fields;
    std::string cur;
    for (char c : Text) {
        if (c == Sep) {
            fields.push_back(cur);
            cur.clear();
        } else
            cur += c;
    }
    fields.push_back(cur);
    return fields;
}

// Steps through the text by Utf8NextPos. A character longer than one byte is copied whole; a lone
// byte of 0x80 or more is written as an escape, so the output stays printable and Unescape
// restores the bytes.
std::string Escape(const std::string& s)
{
    std::string r;
    for (size_t i = 0; i < s.size();) {
        const size_t next = Utf8NextPos(s, i);
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (next - i == 1 && (c >= 0x80 || c < 0x20 || c == '\\')) {
            char buf[8];
            if (c == '\r')
                r += "\\r";
            else if (c == '\n')
                r += "\\n";
            else if (c == '\t')
                r += "\\t";
            else if (c == '\\')
                r += "\\\\";
            else {
                // Two digits are always written, as Unescape reads exactly two; the four
                // characters and the terminator fit the buffer.
                std::snprintf(buf, sizeof buf, "\\x%02X", c);
                r += buf;
            }
        } else
            r.append(s, i, next - i);
        i = next;
    }
    return r;
}

// Works on the raw line because tokens lose the spacing of a text. For "  type  a b " the command
// is found at 2, the rest starts at 2 + 4 + 1 = 7, and " a b" remains: one blank skipped, the
// second kept.
std::string RestOf(const std::string& raw, const std::string& cmd)
{
    size_t p = raw.find(cmd);
    if (p == std::string::npos)
        return std::string();
    // The minimum keeps substr from throwing when nothing follows the command word.
    std::string rest = raw.substr(std::min(raw.size(), p + cmd.size() + 1));
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\r'))
        rest.pop_back();
    // The trailing blanks had to go first, or the closing quote would not be the last character;
    // blanks inside the quotes survive.
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
        rest = rest.substr(1, rest.size() - 2);
    return rest;
}

// The names are matched with their case. A capital letter or digit is its own virtual key code,
// and a lone F counts as the letter, since the one-character test comes before the function keys.
WORD KeyOfName(const std::string& k)
{
    static const std::map<std::string, WORD> named{
        {"Escape", VK_ESCAPE}, {"Enter", VK_RETURN}, {"Tab", VK_TAB},     {"Space", VK_SPACE},   {"Back", VK_BACK},
        {"Delete", VK_DELETE}, {"Left", VK_LEFT},    {"Up", VK_UP},       {"Right", VK_RIGHT},   {"Down", VK_DOWN},
        {"Home", VK_HOME},     {"End", VK_END},      {"Alt", VK_MENU},    {"Shift", VK_SHIFT},   {"Ctrl", VK_CONTROL},
        {"PgUp", VK_PRIOR},    {"PgDn", VK_NEXT},    {"Prior", VK_PRIOR},   {"Next", VK_NEXT},    {"Insert", VK_INSERT}, {"Add", VK_ADD},     {"Subtract", VK_SUBTRACT},
        {"Multiply", VK_MULTIPLY}};
    auto it = named.find(k);
    if (it != named.end())
        return it->second;
    if (k.size() == 1 && ((k[0] >= 'A' && k[0] <= 'Z') || (k[0] >= '0' && k[0] <= '9')))
        return WORD(k[0]);
    if (k.size() >= 2 && k[0] == 'F') {
        int n = std::atoi(k.c_str() + 1);
        // F5 gives VK_F1 + 4; F0 and F13 fall through to 0.
        if (n >= 1 && n <= 12)
            return WORD(VK_F1 + n - 1);
    }
    return 0;
}

// Base 0 lets the prefix choose the base, so 0x1F is 31. A token with something left over, such as
// 12px, is thrown inside the try and rethrown with the common wording.
int Number(const std::vector<std::string>& t, size_t i)
{
    if (i >= t.size())
        throw std::invalid_argument("missing number");
    try {
        size_t used = 0;
        const long v = std::stol(t[i], &used, 0);
        if (used != t[i].size())
            throw std::invalid_argument(t[i]);
        return int(v);
    } catch (...) {
        throw std::invalid_argument("not a number: " + t[i]);
    }
}

// The commands advance and pump are absent because they act at once. RunInputCommand also uses
// this list to turn away commands that are not its own.
bool QueuesInput(const std::string& cmd)
{
    return cmd == "move" || cmd == "press" || cmd == "release" || cmd == "click" || cmd == "dblclick" ||
           cmd == "mclick" || cmd == "wheel" || cmd == "key" || cmd == "type" || cmd == "alt";
}

// The time commands come first because they need no headless backend. The text of type is taken
// from raw, where its spacing is still intact.
bool RunInputCommand(const std::vector<std::string>& t, const std::string& raw)
{
    THeadlessBackend* hb = Headless();
    const std::string& cmd = t.at(0);
    if (cmd == "advance") {
        AdvanceTime(uint32_t(Number(t, 1)));
        return true;
    }
    if (cmd == "pump") {
        ProcessPendingMessages();
        return true;
    }
    if (!QueuesInput(cmd))
        return false;
    if (!hb)
        throw std::invalid_argument(cmd + " needs the headless backend");
    if (cmd == "move")
        hb->MouseMove(TPoint{Number(t, 1), Number(t, 2)});
    else if (cmd == "press" || cmd == "release" || cmd == "click" || cmd == "dblclick" || cmd == "mclick") {
        const TPoint p{Number(t, 1), Number(t, 2)};
        // Left is the default, both without a fourth token and for one that is neither right nor
        // middle.
        const int b = (t.size() > 3 && t[3] == "right") ? mbiRight : (t.size() > 3 && t[3] == "middle") ? mbiMiddle : mbiLeft;
        if (cmd == "press")
            hb->MouseDown(b, p);
        else if (cmd == "release")
            hb->MouseUp(b, p);
        else if (cmd == "dblclick")
            hb->DoubleClick(p, b);
        else if (cmd == "mclick")
            hb->Click(p, mbiMiddle);
        else
            hb->Click(p, b);
    } else if (cmd == "wheel")
        hb->Wheel(Number(t, 3), TPoint{Number(t, 1), Number(t, 2)});
    else if (cmd == "key") {
        if (t.size() < 2)
            throw std::invalid_argument("usage: key KEY");
        bool shift = false, ctrl = false, alt = false;
        // The modifiers may stand in any order; other words leave the flags as they are.
        for (size_t i = 2; i < t.size(); ++i) {
            shift |= t[i] == "shift";
            ctrl |= t[i] == "ctrl";
            alt |= t[i] == "alt";
        }
        const WORD vk = KeyOfName(t[1]);
        if (!vk)
            throw std::invalid_argument("unknown key " + t[1]);
        hb->Key(vk, shift, ctrl, alt);
    } else if (cmd == "type")
        hb->TypeText(Unescape(RestOf(raw, "type")));
    else if (cmd == "alt")
        hb->TapAlt();
    return true;
}

}   // namespace toolscript
