// The script language of the window tools (wintrace, formshot): named windows, printed lines, script
// parsing, the standard-control commands (WinScriptControls.cpp), and the extension through which a tool
// adds commands of its own.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Forms.h"
#include "ScriptInput.h"
#include "Window.h"

namespace wintrace {

struct TWin {
    std::string Name;
    HWND Handle = 0;
    std::string Proc;
    std::string ProcArg;
    bool RecordAll = false;
    std::set<UINT> Record;
};

struct TLine {
    std::string Text;
    LRESULT Result = 0;
    bool Info = false;   // a line of the script's own (printed as it stands)
};

extern std::map<std::string, std::shared_ptr<TWin>> Wins;
extern std::map<HWND, std::shared_ptr<TWin>> ByHandle;
extern std::vector<TLine> Lines;
extern std::map<std::string, TForm*> Forms;
// The program named in messages ("wintrace: line 3: ...").
extern std::string ToolName;

// Commands a tool adds to the language.
class TScriptExtension {
public:
    virtual ~TScriptExtension() = default;
    // After the application is made, before the first line.
    virtual void Start() {}
    // A command of the tool's own (t[0] is its word); false when the word is not one of them.
    virtual bool Command(const std::vector<std::string>& t, const std::string& raw, int line) = 0;
    // "print WHAT ..." of the tool's own (t[1] is WHAT); false when WHAT is not one of them.
    virtual bool Print(const std::vector<std::string>& t, int line) { (void)t, (void)line; return false; }
    // After the last line, before the application ends.
    virtual void End() {}
    // Names a message and its parameters for a recorded line ("NAME WPARAM LPARAM") when the tool knows
    // them better than the platform (its own messages, parameters that are objects); false otherwise.
    virtual bool Describe(UINT msg, WPARAM w, LPARAM l, std::string& text)
    {
        (void)msg, (void)w, (void)l, (void)text;
        return false;
    }
};

// Runs a script on the headless backend; 0 when it ran to its end, 2 for a file that cannot be read
// (a bad line ends the program with 2 after its message).
int RunScript(const std::string& path, TScriptExtension* ext = nullptr);
// The script commands (for a tool's usage text).
const char* ScriptUsage();
// Makes a form the tool built known by name (record, print rect, controls on it).
void RegisterForm(const std::string& name, TForm* form);

std::string NameOf(uintptr_t h);
std::string Hex(uintptr_t v);
std::string RectText(const TRect& r);
// wParam and lParam as text: window names for handles, contents for pointers, hexadecimal otherwise.
std::string Params(UINT msg, WPARAM w, LPARAM l);
// A recorded message as "NAME WPARAM LPARAM" (the running tool's extension may name it).
std::string Describe(UINT msg, WPARAM w, LPARAM l);
bool Records(const TWin& w, UINT msg);
void Flush();
[[noreturn]] void Fail(int line, const std::string& text);
UINT ParseMsg(const std::string& s, int line);
WORD ParseKey(const std::string& k, int line);
std::shared_ptr<TWin> Need(const std::string& name, int line);
int Int(const std::vector<std::string>& t, size_t i, int line);
std::shared_ptr<TWin> Declare(const std::string& name);

// ---- script text (the tools' shared language) ----
using toolscript::Escape;
using toolscript::RestOf;
using toolscript::StripComment;
using toolscript::Tokens;
using toolscript::Unescape;

// ---- standard controls ----
// Runs tform, control, set, call and events; false for other commands.
bool RunControlCommand(const std::vector<std::string>& t, const std::string& raw, int line);
// Starts recording the messages of the named control or form (after `record`).
void RecordControl(TWin& w);
// The name of a control's window (empty when the handle is no control's).
std::string ControlNameOf(HWND h);
// One line of "text=", "sel=", "items=", "scroll=", "clipboard=", "primary=" items from t[from...].
std::string PrintItems(const std::vector<std::string>& t, size_t from, int line);
// Frees the controls and forms made by the script.
void EndControls();
// The control part of the usage text.
const char* ControlUsage();

}   // namespace wintrace
