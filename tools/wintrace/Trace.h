// The tracer's shared state: named windows, printed lines, script parsing, and the standard-control
// commands (Controls.cpp).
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

std::string NameOf(uintptr_t h);
std::string Hex(uintptr_t v);
std::string RectText(const TRect& r);
// wParam and lParam as text: window names for handles, contents for pointers, hexadecimal otherwise.
std::string Params(UINT msg, WPARAM w, LPARAM l);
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
