// The script language of the window tools: windows, input, time and messages on the headless backend,
// printing the messages that recorded windows receive, one "window: MESSAGE wParam lParam -> result" line
// each. wintrace runs it as it stands; other tools add commands of their own through an extension.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "Forms.h"
#include "Headless.h"
#include "MessageLoop.h"
#include "WinScript.h"
#include "Window.h"

namespace wintrace {

// The static string is built on the first call and lives on, so the returned pointer stays valid.
const char* ScriptUsage()
{
    static const std::string text = std::string("Script commands, one a line ('#' starts a comment; points are screen coordinates; a token in double\n"
    "quotes may hold blanks; \\xHH, \\n, \\r, \\t and \\\\ are escapes in values and texts):\n"
    "  form NAME X Y W H [style=popup|caption|sizeable|tool] [proc=PROC]   a top-level window, shown\n"
    "  child NAME PARENT X Y W H [proc=PROC]                                a child window, shown\n"
    "  modalform NAME X Y W H                                              a form for 'modal'\n"
    "  tform NAME X Y W H               a borderless TForm, shown (every font is the 13-pixel test font)\n"
    "  control KIND NAME PARENT X Y W H [Prop=Value ...] [hook=HOOK]\n"
    "                                   a standard control (kinds below) on a tform or control\n"
    "  set NAME Prop=Value ...          sets properties of a control\n"
    "  call NAME METHOD [ARG ...]       calls a method of a control (methods below)\n"
    "  events NAME                      prints \"NAME: Event args\" for each event of the control\n"
    "  record NAME all|MSG,MSG,...      print the messages NAME receives (from its creation on when\n"
    "                                   given before it)\n") +
        toolscript::InputUsage +
        "  clipboard [TEXT]                 sets the clipboard text (without TEXT: prints it)\n"
    "  send NAME MSG [W] [L] | post NAME MSG [W] [L] | destroy NAME        messages and windows\n"
    "  broadcast MSG NAME...            send MSG to each named window in turn (handles taken first)\n"
    "  settimer NAME ID MS              a window timer\n"
    "  modal NAME=RESULT [NAME=RESULT...]  nested modal forms: each shows the next, the innermost ends\n"
    "                                   first; prints each result and whether every window is enabled\n"
    "  print rect NAME | print pixel NAME X Y | print active | print focus | print capture\n"
    "  print ITEM ...                   one line of: text NAME, sel NAME, items NAME, scroll NAME,\n"
    "                                   columns NAME, header NAME, selection NAME, clipboard, primary\n"
    "Procedures (proc=):\n"
    "  ownframe       frame insets 3,22,3,3; hit code 19 on the caption; paints its frame in #FF00FF;\n"
    "                 answers WM_NCACTIVATE with 1\n"
    "  boom           raises \"boom\" on WM_USER\n"
    "  selfdestroy    destroys itself on WM_LBUTTONDOWN\n"
    "  killtimer      kills its own timer in WM_TIMER\n"
    "  selfsend       sends WM_USER to itself on WM_USER, without end\n"
    "  killer:NAME    destroys window NAME on WM_USER\n"
    "Keys: A-Z, 0-9, F1-F12, Escape, Enter, Tab, Space, Back, Delete, Insert, Left, Up, Right, Down, Home,\n"
    "End, PgUp, PgDn, Add, Subtract, Multiply.\n";
    return text.c_str();
}

// The windows by script name. A name may be here before its window exists, as record can declare
// it first; nothing in this file removes an entry, so names of destroyed windows remain.
std::map<std::string, std::shared_ptr<TWin>> Wins;
// The same TWin objects by window handle, for TraceProc, which is given nothing but the handle.
std::map<HWND, std::shared_ptr<TWin>> ByHandle;
// The window whose CreateWindowEx call is running. Its first messages arrive before that call
// returns the handle, and TraceProc uses this pointer to tell whose they are.
std::shared_ptr<TWin> Creating;
// Output waiting for Flush, in order of arrival. A message's line is added when it comes in and
// gets its result only when its handling ends.
std::vector<TLine> Lines;
// The forms that modalform makes, by name; ModalCommand picks its chain from here.
std::map<std::string, TForm*> Forms;
std::string ToolName = "wintrace";

// Tries the controls, then the traced windows, then the forms. A null handle reads "0" and an
// unknown one "?", a mark that Params tests for.
std::string NameOf(uintptr_t h)
{
    std::string control = ControlNameOf(HWND(h));
    if (!control.empty())
        return control;
    auto it = ByHandle.find(HWND(h));
    if (it != ByHandle.end())
        return it->second->Name;
    // HandleAllocated is asked first, so Handle is read only from a form that already has a
    // window.
    for (auto& f : Forms)
        if (f.second->HandleAllocated() && f.second->Handle() == HWND(h))
            return f.first;
    return h ? "?" : "0";
}

std::string Hex(uintptr_t v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(v));
    return buf;
}

std::string RectText(const TRect& r)
{
    return "{" + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom) + "}";
}

// wParam and lParam as text: window names for handles, contents for pointers, hexadecimal otherwise.
std::string Params(UINT msg, WPARAM w, LPARAM l)
{
    // Both start as hexadecimal, and the cases below replace only the half that means more as a
    // name or as contents.
    std::string ws = Hex(w), ls = Hex(uintptr_t(l));
    switch (msg) {
    case WM_SETCURSOR:
    case WM_MOUSEACTIVATE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS: ws = NameOf(w); break;
    case WM_ACTIVATE:
    case WM_CAPTURECHANGED: ls = NameOf(uintptr_t(l)); break;
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED: {
        auto* wp = reinterpret_cast<const WINDOWPOS*>(l);
        // Position, size and flags in that order, as they stand when the text is made, before the
        // window's own handling can change them.
        ls = "{" + std::to_string(wp->x) + "," + std::to_string(wp->y) + "," + std::to_string(wp->cx) + "," +
             std::to_string(wp->cy) + "," + Hex(wp->flags) + "}";
        break;
    }
    case WM_MOVING:
    case WM_SIZING: ls = RectText(*reinterpret_cast<const TRect*>(l)); break;
    case WM_NCCALCSIZE:
        // With a nonzero wParam, lParam points to a parameter block whose first rectangle is the
        // proposed window; otherwise it points to a single rectangle.
        ls = w ? RectText(reinterpret_cast<const NCCALCSIZE_PARAMS*>(l)->rgrc[0])
               : RectText(*reinterpret_cast<const TRect*>(l));
        break;
    case WM_PARENTNOTIFY:
        // Only for these two events is lParam the child's handle; for the mouse events it holds
        // coordinates and stays hexadecimal.
        if (LOWORD(w) == WM_CREATE || LOWORD(w) == WM_DESTROY) {
            std::string cls;
            GetClassName(HWND(l), cls);
            ls = NameOf(uintptr_t(l));
            // A child that no table knows is shown by its window class in quotes.
            if (ls == "?")
                ls = "\"" + cls + "\"";
        }
        break;
    case WM_GETMINMAXINFO:
    case WM_NCCREATE:
    case WM_CREATE:
    case WM_GETTEXT:
    // An address differs from run to run, so a fixed word keeps the output comparable.
    case WM_SETTEXT: ls = "ptr"; break;
    default: break;
    }
    return ws + " " + ls;
}

// Set by RunScript for the length of a run. TraceProc is a plain callback with a fixed signature,
// so Describe has to find the extension here.
TScriptExtension* Extension = nullptr;

// The extension may word a message its own way; the standard text is used when it declines.
std::string Describe(UINT msg, WPARAM w, LPARAM l)
{
    std::string text;
    if (Extension && Extension->Describe(msg, w, l, text))
        return text;
    return MessageName(msg) + " " + Params(msg, w, l);
}

bool Records(const TWin& w, UINT msg) { return w.RecordAll || w.Record.count(msg) > 0; }

// The behaviours the script can give a window.
bool Behave(TWin& w, HWND h, UINT msg, WPARAM wp, LPARAM lp, LRESULT& r)
{
    // True means the message is answered and r holds the result; false leaves it to DefWindowProc.
    // A message that a behaviour does not handle goes on to the painting at the end.
    if (w.Proc == "ownframe") {
        switch (msg) {
        case WM_NCCALCSIZE: {
            TRect* rc = wp ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lp)->rgrc[0] : reinterpret_cast<TRect*>(lp);
            // A window of 200 x 100 gets a client area of 194 x 75: 3 off each side, 22 off the
            // top and 3 off the bottom.
            rc->Left += 3;
            rc->Top += 22;
            rc->Right -= 3;
            rc->Bottom -= 3;
            r = 0;
            return true;
        }
        case WM_NCHITTEST: {
            TRect wr;
            GetWindowRect(h, &wr);
            TPoint p = LParamToPoint(lp);
            // The point is in screen coordinates, so the 22 caption rows are counted from the
            // window's top edge on the screen.
            r = (p.Y < wr.Top + 22) ? 19 : HTCLIENT;
            return true;
        }
        case WM_NCPAINT: {
            HDC dc = GetWindowDC(h);
            TRect wr;
            GetWindowRect(h, &wr);
            // A window DC has its origin at the window's corner, frame included, so the rectangle
            // starts at 0,0 rather than at the screen position.
            TRect all = Rect(0, 0, wr.Width(), wr.Height());
            HBRUSH b = CreateSolidBrush(RGB(255, 0, 255));
            FillRect(dc, &all, b);
            DeleteObject(b);
            ReleaseDC(h, dc);
            r = 0;
            return true;
        }
        case WM_NCACTIVATE: r = 1; return true;
        default: break;
        }
    }
    // The exception leaves through TraceProc, where the destructor of finish still completes the
    // recorded line, with the result 0.
    if (w.Proc == "boom" && msg == WM_USER)
        throw std::runtime_error("boom");
    if (w.Proc == "selfdestroy" && msg == WM_LBUTTONDOWN) {
        DestroyWindow(h);
        r = 0;
        return true;
    }
    if (w.Proc == "killtimer" && msg == WM_TIMER) {
        // For WM_TIMER, wParam is the timer's id.
        KillTimer(h, wp);
        r = 0;
        return true;
    }
    if (w.Proc == "selfsend" && msg == WM_USER) {
        // Each level adds one to what the nested send returned, so the recorded results show how
        // the nesting unwinds.
        r = 1 + SendMessage(h, WM_USER, 0, 0);
        return true;
    }
    if (w.Proc == "killer" && msg == WM_USER) {
        // The target is looked up when the message comes, so it may be created after this window;
        // an unknown name is ignored.
        auto it = Wins.find(w.ProcArg);
        if (it != Wins.end())
            DestroyWindow(it->second->Handle);
        r = 0;
        return true;
    }
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint validate the update region; without them the window would stay
        // due for painting and WM_PAINT would keep coming.
        HDC dc = BeginPaint(h, &ps);
        TRect c;
        GetClientRect(h, &c);
        HBRUSH b = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(dc, &c, b);
        DeleteObject(b);
        EndPaint(h, &ps);
        r = 0;
        return true;
    }
    return false;
}

// The window procedure of the "Trace" class: finds the window's record, notes the message if it is
// asked for, then lets Behave or DefWindowProc answer. Messages sent meanwhile come back in here
// and add their lines below this one.
LRESULT TraceProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    auto it = ByHandle.find(h);
    // A handle not seen before, while a creation is running, belongs to the window being created;
    // tying them here lets recording begin with its first message.
    if (it == ByHandle.end() && Creating) {
        Creating->Handle = h;
        ByHandle[h] = Creating;
        it = ByHandle.find(h);
    }
    if (it == ByHandle.end())
        return DefWindowProc(h, msg, wp, lp);
    // A copy of the pointer, so the record stays valid while the message is handled, even if the
    // window is destroyed in it.
    std::shared_ptr<TWin> w = it->second;
    // An index rather than a reference, because nested messages append to Lines and may move its
    // storage. It holds as long as Lines is not cleared before this message ends.
    size_t index = Lines.size();
    bool rec = Records(*w, msg);
    if (rec)
        Lines.push_back(TLine{w->Name + ": " + Describe(msg, wp, lp)});
    LRESULT r = 0;
    // Writes the result in a destructor, so that it is stored on a normal return and on an
    // exception alike. It reads r through a pointer, as the value is set only later.
    struct TFinish {
        bool Rec;
        size_t Index;
        LRESULT* R;
        ~TFinish()
        {
            if (Rec)
                Lines[Index].Result = *R;
        }
    } finish{rec, index, &r};
    if (!Behave(*w, h, msg, wp, lp, r))
        r = DefWindowProc(h, msg, wp, lp);
    return r;
}

// Info lines are finished text; the others get " -> " and their result. The stream is flushed too,
// which keeps the output ahead of anything written to stderr next.
void Flush()
{
    for (auto& l : Lines)
        if (l.Info)
            std::printf("%s\n", l.Text.c_str());
        else
            std::printf("%s -> %lld\n", l.Text.c_str(), static_cast<long long>(l.Result));
    Lines.clear();
    std::fflush(stdout);
}

// Prints the pending lines first, so what happened before the error is not lost, then ends the
// program with code 2. As it never returns, its callers need no value after it.
[[noreturn]] void Fail(int line, const std::string& text)
{
    Flush();
    std::fprintf(stderr, "%s: line %d: %s\n", ToolName.c_str(), line, text.c_str());
    std::exit(2);
}

// Tries a message name, then WM_USER with an offset, then a plain number, decimal or with 0x.
UINT ParseMsg(const std::string& s, int line)
{
    UINT m = MessageNumber(s);
    if (m)
        return m;
    if (s.rfind("WM_USER", 0) == 0) {
        // In "WM_USER+5" the plus is at index 7 and the digits start at 8, giving 0x400 + 5 =
        // 0x405; without an offset, WM_USER itself.
        int add = s.size() > 8 && s[7] == '+' ? std::atoi(s.c_str() + 8) : 0;
        return WM_USER + UINT(add);
    }
    try {
        return UINT(std::stoul(s, nullptr, 0));
    } catch (...) {
        Fail(line, "unknown message " + s);
    }
}

// Turns the 0 that KeyOfName gives for an unknown name into a script error with its line.
WORD ParseKey(const std::string& k, int line)
{
    if (WORD vk = toolscript::KeyOfName(k))
        return vk;
    Fail(line, "unknown key " + k);
}

// Only looks up, unlike Declare; a name that record has declared counts as found.
std::shared_ptr<TWin> Need(const std::string& name, int line)
{
    auto it = Wins.find(name);
    if (it == Wins.end())
        Fail(line, "no window " + name);
    return it->second;
}

// Ends the tool with the script line on a bad token, where toolscript::Number throws. The
// conversion stops at the first character that is not part of the number.
int Int(const std::vector<std::string>& t, size_t i, int line)
{
    if (i >= t.size())
        Fail(line, "missing number");
    try {
        return int(std::stol(t[i], nullptr, 0));
    } catch (...) {
        Fail(line, "not a number: " + t[i]);
    }
}

// Finds or makes the record of a name. That is what lets record come before form or child: both
// get the same TWin, and the creation messages are caught.
std::shared_ptr<TWin> Declare(const std::string& name)
{
    // A reference to the map's slot, so filling w below stores the new record in the map.
    auto& w = Wins[name];
    if (!w) {
        w = std::make_shared<TWin>();
        w->Name = name;
    }
    return w;
}

// Reads the tokens from index from onwards; a later style replaces an earlier one, and a token
// that matches nothing is skipped.
void ApplyOptions(TWin& w, const std::vector<std::string>& t, size_t from, DWORD& style, DWORD& ex)
{
    for (size_t i = from; i < t.size(); ++i) {
        if (t[i].rfind("proc=", 0) == 0) {
            std::string p = t[i].substr(5);
            // "killer:b" gives Proc "killer" and ProcArg "b"; without a colon the whole text is
            // Proc.
            size_t colon = p.find(':');
            w.Proc = p.substr(0, colon);
            w.ProcArg = colon == std::string::npos ? "" : p.substr(colon + 1);
        } else if (t[i] == "style=caption")
            style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
        else if (t[i] == "style=sizeable")
            style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
        else if (t[i] == "style=tool") {
            style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
            ex |= WS_EX_TOOLWINDOW;
        } else if (t[i] == "style=popup")
            style = WS_POPUP;
    }
}

// Shows form i and, from inside its modal loop, the next one. With "modal a=1 b=2", a opens, b
// opens over it, b returns 2 and then a returns 1. The chain is passed by value, so each level and
// its callback keep their own copy.
void RunModal(std::vector<std::pair<TForm*, int>> chain, size_t i, int line)
{
    TForm* f = chain[i].first;
    const int result = chain[i].second;
    // Posted rather than called, so that the next step runs once this form's modal loop is
    // fetching messages, not while the form is still being shown.
    f->OnShow = TNotifyEvent::FromCallable([f](TObject*) { PostMessage(f->Handle(), WM_USER + 0x100, 0, 0); });
    f->SetWindowProc(TWndMethod::FromCallable([f, chain, i, result, line](TMessage& m) {
        if (m.Msg == WM_USER + 0x100) {
            // The nested call returns only after the inner form has closed, so this form's result
            // is set after it; this gives the order innermost first.
            if (i + 1 < chain.size())
                RunModal(chain, i + 1, line);
            f->SetModalResult(result);
            return;
        }
        // All other messages go to the form's own handling, which this procedure replaces as the
        // entry point.
        f->WndProc(m);
    }));
    int r = f->ShowModal();
    std::string name;
    // The chain carries only pointers, so the name is found again by comparing them.
    for (auto& kv : Forms)
        if (kv.second == f)
            name = kv.first;
    Lines.push_back(TLine{"modal " + name + " returned " + std::to_string(r), 0, true});
    Flush();
}

// "form NAME X Y W H [OPTIONS]" and "child NAME PARENT X Y W H [OPTIONS]": a traced window.
void CreateTraceWindow(const std::vector<std::string>& t, int line)
{
    const bool child = t[0] == "child";
    // The command, the name and four numbers make 6 tokens; a child has its parent as well, 7. The
    // index n below points to X in either form.
    if (t.size() < (child ? 7u : 6u))
        Fail(line, "usage: " + t[0]);
    auto w = Declare(t[1]);
    HWND parent = child ? Need(t[2], line)->Handle : 0;
    size_t n = child ? 3 : 2;
    DWORD style = child ? WS_CHILD : WS_POPUP | WS_CAPTION | WS_SYSMENU, ex = 0;
    // The options start after the four numbers, at n + 4, and may replace the default style set
    // above.
    ApplyOptions(*w, t, n + 4, style, ex);
    // Must be set before CreateWindowEx, which sends the first messages from within the call.
    Creating = w;
    HWND h = CreateWindowEx(ex, "Trace", t[1], style | WS_VISIBLE, Int(t, n, line), Int(t, n + 1, line),
                            Int(t, n + 2, line), Int(t, n + 3, line), parent);
    // Cleared at once, or the next unknown handle would be taken for this window.
    Creating.reset();
    if (!h)
        Fail(line, "creation failed");
    w->Handle = h;
    ByHandle[h] = w;
}

// "record NAME all|MSG,...": the messages of a window to record.
void RecordCommand(const std::vector<std::string>& t, int line)
{
    if (t.size() < 3)
        Fail(line, "usage: record NAME all|MSG,...");
    // Declare rather than Need, since the window may not exist yet. Repeated commands add to the
    // set of messages; nothing here takes one out.
    auto w = Declare(t[1]);
    if (t[2] == "all")
        w->RecordAll = true;
    else {
        std::stringstream list(t[2]);
        for (std::string m; std::getline(list, m, ',');)
            w->Record.insert(ParseMsg(m, line));
    }
    RecordControl(*w);
}

// "send|post NAME MSG [W] [L]".
void SendCommand(const std::vector<std::string>& t, int line)
{
    if (t.size() < 3)
        Fail(line, "usage: " + t[0] + " NAME MSG [W] [L]");
    auto w = Need(t[1], line);
    UINT msg = ParseMsg(t[2], line);
    WPARAM wp = t.size() > 3 ? WPARAM(Int(t, 3, line)) : 0;
    LPARAM lp = t.size() > 4 ? LPARAM(Int(t, 4, line)) : 0;
    if (t[0] == "send") {
        // The window handles the message inside this call, so its recorded lines stand above the
        // "returned" line. A posted message prints nothing until a later command pumps the queue.
        LRESULT r = SendMessage(w->Handle, msg, wp, lp);
        Lines.push_back(TLine{"send " + t[1] + " " + t[2] + " returned " + std::to_string(r), 0, true});
    } else
        PostMessage(w->Handle, msg, wp, lp);
}

// "broadcast MSG NAME...": the message sent to each window named, noting those gone before it.
void BroadcastCommand(const std::vector<std::string>& t, int line)
{
    UINT msg = ParseMsg(t.at(1), line);
    // The handles are collected before the first send, so a window destroyed by an earlier one is
    // still visited. If a is killer:b, "broadcast WM_USER a b" ends with "broadcast skipped b".
    std::vector<std::pair<std::string, HWND>> targets;
    for (size_t i = 2; i < t.size(); ++i)
        targets.push_back({t[i], Need(t[i], line)->Handle});
    for (auto& [name, h] : targets) {
        // Asked before the send, because the message itself may destroy the window, and that does
        // not count as skipped.
        bool alive = IsWindow(h);
        SendMessage(h, msg, 0, 0);
        if (!alive)
            Lines.push_back(TLine{"broadcast skipped " + name, 0, true});
    }
}

// "modal NAME=RESULT ...": the forms shown modally in a chain, each ending with its result.
void ModalCommand(const std::vector<std::string>& t, int line)
{
    std::vector<std::pair<TForm*, int>> chain;
    for (size_t i = 1; i < t.size(); ++i) {
        size_t eq = t[i].find('=');
        auto it = Forms.find(t[i].substr(0, eq));
        // Without '=' the whole token was looked up as a name, so eq must be tested before it is
        // used to find the result.
        if (eq == std::string::npos || it == Forms.end())
            Fail(line, "usage: modal NAME=RESULT ...");
        chain.push_back({it->second, std::atoi(t[i].c_str() + eq + 1)});
    }
    if (chain.empty())
        Fail(line, "usage: modal NAME=RESULT ...");
    RunModal(chain, 0, line);
    // Checks that the modal loops, which disable other windows while they run, have enabled every
    // top-level window again.
    bool all = true;
    for (HWND top : TopLevelWindows())
        all = all && IsWindowEnabled(top);
    Lines.push_back(TLine{std::string("all windows enabled: ") + (all ? "yes" : "no"), 0, true});
}

// "print rect|pixel|active|focus|capture ..." and the extension's and the controls' prints.
void PrintCommand(const std::vector<std::string>& t, int line, TScriptExtension* ext)
{
    // The built-in words come first, then the extension, and what is left goes to PrintItems, so
    // an extension cannot redefine a built-in word.
    std::string what = t.at(1);
    if (what == "rect") {
        TRect r;
        GetWindowRect(Need(t.at(2), line)->Handle, &r);
        Lines.push_back(TLine{"rect " + t[2] + " " + RectText(r), 0, true});
    } else if (what == "pixel") {
        auto w = Need(t.at(2), line);
        TSurfacePtr s = CaptureWindowSurface(w->Handle);
        int x = Int(t, 3, line), y = Int(t, 4, line);
        // Tests the surface first, then the range; the coordinates count from the window's corner,
        // frame included.
        if (!s || x < 0 || y < 0 || x >= s->Width() || y >= s->Height())
            Fail(line, "no such pixel");
        const uint8_t* p = s->ScanLine(y) + x * 4;
        char buf[16];
        // The bytes of a pixel lie in the order blue, green, red, so they are printed backwards to
        // give #RRGGBB.
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X", p[2], p[1], p[0]);
        Lines.push_back(TLine{"pixel " + t[2] + " " + t[3] + "," + t[4] + " " + buf, 0, true});
    } else if (what == "active")
        Lines.push_back(TLine{"active " + NameOf(GetActiveWindow()), 0, true});
    else if (what == "focus")
        Lines.push_back(TLine{"focus " + NameOf(GetFocus()), 0, true});
    else if (what == "capture")
        Lines.push_back(TLine{"capture " + NameOf(GetCapture()), 0, true});
    else if (ext && ext->Print(t, line))
        ;
    else
        Lines.push_back(TLine{PrintItems(t, 1, line), 0, true});
}

// One command of a script line, its tokens t.
void RunCommand(const std::vector<std::string>& t, const std::string& raw, int line, TScriptExtension* ext)
{
    // The commands of this file are tried first, then those of the controls, then the extension's;
    // a word that none of them takes ends the run.
    const std::string& cmd = t[0];
    if (cmd == "form" || cmd == "child")
        CreateTraceWindow(t, line);
    else if (cmd == "modalform") {
        // Application owns the form. It stays hidden until a modal command shows it.
        auto* f = new TForm(Application);
        f->SetBounds(Int(t, 2, line), Int(t, 3, line), Int(t, 4, line), Int(t, 5, line));
        f->SetCaption(t[1]);
        Forms[t[1]] = f;
    } else if (cmd == "record")
        RecordCommand(t, line);
    else if (cmd == "clipboard") {
        if (t.size() > 1)
            SetClipboardText(Unescape(RestOf(raw, "clipboard")));
        else
            Lines.push_back(TLine{"clipboard=" + GetClipboardText(), 0, true});
    } else if (toolscript::QueuesInput(cmd) || cmd == "advance" || cmd == "pump") {
        // The shared input code reports bad operands by exception; here they become an error with
        // the script line.
        try {
            toolscript::RunInputCommand(t, raw);
        } catch (const std::invalid_argument& e) {
            Fail(line, e.what());
        }
    } else if (cmd == "send" || cmd == "post")
        SendCommand(t, line);
    else if (cmd == "broadcast")
        BroadcastCommand(t, line);
    else if (cmd == "destroy")
        DestroyWindow(Need(t.at(1), line)->Handle);
    else if (cmd == "settimer")
        SetTimer(Need(t.at(1), line)->Handle, uintptr_t(Int(t, 2, line)), UINT(Int(t, 3, line)), nullptr);
    else if (cmd == "modal")
        ModalCommand(t, line);
    else if (cmd == "print")
        PrintCommand(t, line, ext);
    else if (!RunControlCommand(t, raw, line) && !(ext && ext->Command(t, raw, line)))
        Fail(line, "unknown command " + cmd);
}

// Sets the headless system up, runs the script line by line and takes everything down again.
// Returns 2 when the script cannot be opened and 0 at its end; an error in a script line does not
// return but exits through Fail.
int RunScript(const std::string& path, TScriptExtension* ext)
{
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "%s: cannot open %s\n", ToolName.c_str(), path.c_str());
        return 2;
    }
    // The platform must stand before the application, and both before the window class and the
    // extension's Start, which may create windows.
    TPlatform::InitHeadless();
    InitApplication();
    Application->SetTitle(ToolName);
    // Message boxes of exceptions are recorded, not shown.
    struct TBoxes : TMessageBoxHandler {
        int Show(HWND, const std::string& text, const std::string& caption, UINT flags) override
        {
            // Answers IDOK at once, so a box is printed in its place among the messages and the
            // script does not wait for a user.
            Lines.push_back(TLine{"box: \"" + text + "\" \"" + caption + "\" " + Hex(flags), IDOK, true});
            return IDOK;
        }
    } boxes;
    SetMessageBoxHandler(&boxes);
    RegisterClass("Trace", CS_DBLCLKS, TraceProc);
    Extension = ext;
    if (ext)
        ext->Start();
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        ++line;
        // The stripped line replaces raw, so commands that read their text from raw do not see the
        // comment either.
        raw = StripComment(raw);
        std::vector<std::string> t = Tokens(raw);
        if (t.empty())
            continue;
        RunCommand(t, raw, line, ext);
        const std::string& cmd = t[0];
        // After these commands the lines stay in the buffer and are printed together with those of
        // the next command that is not listed.
        static const std::set<std::string> queued{"move",  "press", "release", "click",     "dblclick", "mclick",
                                                  "wheel", "key",   "type",    "alt",       "record",   "modalform",
                                                  "post",  "tform", "control", "events",    "set",      "clipboard"};
        // The clipboard command without a text prints something, so it flushes although its name
        // is listed.
        if (!queued.count(cmd) || (cmd == "clipboard" && t.size() == 1))
            Flush();
    }
    // Input and posts left in the queue by the last lines are still handled and printed before the
    // teardown starts.
    ProcessPendingMessages();
    Flush();
    if (ext)
        ext->End();
    Extension = nullptr;
    EndControls();
    // The handler is a local object, so it must be unhooked before this function returns.
    SetMessageBoxHandler(nullptr);
    DoneApplication();
    TPlatform::Shutdown();
    return 0;
}

}   // namespace wintrace
