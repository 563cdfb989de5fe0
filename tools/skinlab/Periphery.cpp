// The periphery set of the lab: the hyperlink label, splitter, group box, status bar and scroll box as
// control kinds with their properties, methods and events; the hint component of the lab's main form with
// the `hint` and `print hint` commands; and the system actions and tray-service calls written to the trace
// as they happen.
#include <cctype>
#include <cstdio>

#include "Headless.h"
#include "Icon.h"
#include "ImgList.h"
#include "Lab.h"
#include "LabTables.h"
#include "ScriptInput.h"
#include "SystemActions.h"
#include "TrayIcon.h"
#include "Window.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinExCtrls.h"
#include "bsSkinHint.h"
#include "bsTrayIcon.h"

namespace skinlab {

namespace {

// A decimal whole number; the periphery's scripts name a bad one in the error.
int DecimalInt(const std::string& v)
{
    // stoi stops at the first character that does not fit, so the used length is compared with the
    // whole text: "12px" gives 12 with 2 of 4 characters used and is refused. Its exceptions for
    // text without a number and for a value out of range both derive from logic_error, so empty
    // and overflowing input ends in the same message.
    try {
        size_t used = 0;
        const int n = std::stoi(v, &used);
        if (used != v.size())
            throw TScriptError("'" + v + "' is not a valid integer value");
        return n;
    } catch (const std::logic_error&) {
        throw TScriptError("'" + v + "' is not a valid integer value");
    }
}
std::string Ms() { return std::to_string(NowMs()); }

// "none" gives null, which lets a script set a box to have no bar. A control of another class is
// an error and is not turned into null.
TbsSkinScrollBar* BarNamed(const std::string& v)
{
    if (v == "none")
        return nullptr;
    auto* bar = dynamic_cast<TbsSkinScrollBar*>(NeedControl(v));
    if (!bar)
        throw TScriptError(v + " is no scroll bar");
    return bar;
}

// Takes the same four lower-case words that the scroll box's BorderStyle getter prints, so a
// printed value can be set again. Any other text is an error that lists the choices.
TbsSkinBorderStyle BorderStyleOf(const std::string& v)
{
    if (v == "none")
        return TbsSkinBorderStyle::bvNone;
    if (v == "raised")
        return TbsSkinBorderStyle::bvRaised;
    if (v == "lowered")
        return TbsSkinBorderStyle::bvLowered;
    if (v == "frame")
        return TbsSkinBorderStyle::bvFrame;
    throw TScriptError("BorderStyle none|frame|raised|lowered");
}

// P entries pair a setter that parses the script's text with a getter that formats the value; R
// entries can only be read. The class in the angle brackets decides which controls an entry is
// for, which is how BorderStyle can stand here twice, once for the scroll box and once for forms,
// with different words.
std::vector<TLabProp> PropTable()
{
    return {
        P<TbsSkinLinkLabel>(
            "URL", [](auto* c, auto& v) { c->SetURL(v); }, [](auto* c) { return toolscript::Escape(c->URL()); }),
        P<TbsSkinLinkLabel>(
            "GlowEffect", [](auto* c, auto& v) { c->SetGlowEffect(Bool(v)); },
            [](auto* c) { return B(c->GlowEffect()); }),
        P<TbsSkinLinkLabel>(
            "GlowSize", [](auto* c, auto& v) { c->SetGlowSize(DecimalInt(v)); },
            [](auto* c) { return I(c->GlowSize()); }),
        P<TbsSkinLinkLabel>(
            "UseUnderLine", [](auto* c, auto& v) { c->SetUseUnderLine(Bool(v)); },
            [](auto* c) { return B(c->UseUnderLine()); }),
        R<TbsSkinLinkLabel>("MouseIn", [](auto* c) { return B(c->MouseIn()); }),
        P<TbsSkinSplitter>(
            "MinSize", [](auto* c, auto& v) { c->SetMinSize(DecimalInt(v)); }, [](auto* c) { return I(c->MinSize()); }),
        P<TbsSkinSplitter>(
            "AutoSnap", [](auto* c, auto& v) { c->SetAutoSnap(Bool(v)); }, [](auto* c) { return B(c->AutoSnap()); }),
        P<TbsSkinSplitter>(
            "Transparent", [](auto* c, auto& v) { c->SetTransparent(Bool(v)); },
            [](auto* c) { return B(c->Transparent()); }),
        P<TbsSkinSplitter>(
            "DefaultSize", [](auto* c, auto& v) { c->SetDefaultSize(DecimalInt(v)); },
            [](auto* c) { return I(c->DefaultSize()); }),
        R<TbsSkinSplitter>("GripperRect", [](auto* c) { return RectText(c->GripperRect); }),
        P<TbsSkinStatusBar>(
            "SizeGrip", [](auto* c, auto& v) { c->SetSizeGrip(Bool(v)); }, [](auto* c) { return B(c->SizeGrip()); }),
        P<TbsSkinStatusBar>(
            "ShowGrip", [](auto* c, auto& v) { c->SetShowGrip(Bool(v)); }, [](auto* c) { return B(c->ShowGrip()); }),
        R<TbsSkinStatusBar>("GripRect", [](auto* c) { return RectText(c->GetGripRect()); }),
        P<TbsSkinScrollBox>(
            "VScrollBar", [](auto* c, auto& v) { c->SetVScrollBar(BarNamed(v)); },
            [](auto* c) { return NameOf(c->VScrollBar()); }),
        P<TbsSkinScrollBox>(
            "HScrollBar", [](auto* c, auto& v) { c->SetHScrollBar(BarNamed(v)); },
            [](auto* c) { return NameOf(c->HScrollBar()); }),
        P<TbsSkinScrollBox>(
            "BorderStyle", [](auto* c, auto& v) { c->SetBorderStyle(BorderStyleOf(v)); },
            [](auto* c) {
                // Frame is the default branch, so a style added to the enum would print as "frame"
                // until it has a case here and a word in BorderStyleOf.
                switch (c->BorderStyle()) {
                case TbsSkinBorderStyle::bvNone: return std::string("none");
                case TbsSkinBorderStyle::bvRaised: return std::string("raised");
                case TbsSkinBorderStyle::bvLowered: return std::string("lowered");
                default: return std::string("frame");
                }
            }),
        P<TCustomForm>(
            "BorderStyle",
            [](auto* c, auto& v) {
                // Forms take three words of their own; "raised", "lowered" and "frame" are errors
                // here.
                if (v == "none")
                    c->SetBorderStyle(bsNone);
                else if (v == "sizeable")
                    c->SetBorderStyle(bsSizeable);
                else if (v == "single")
                    c->SetBorderStyle(bsSingle);
                else
                    throw TScriptError("BorderStyle none|single|sizeable");
            },
            [](auto* c) {
                // Any form style other than bsNone and bsSizeable reads as "single".
                return std::string(c->BorderStyle() == bsNone       ? "none"
                                   : c->BorderStyle() == bsSizeable ? "sizeable"
                                                                    : "single");
            }),
        R<TbsSkinScrollBox>("ClientRect", [](auto* c) { return RectText(c->ClientRect()); }),
    };
}

// Arguments arrive as text and are converted inside each entry, so a bad number or an unknown
// control name is reported before the method runs. Entries whose second parameter has no name
// ignore whatever arguments they get.
std::vector<TLabMethod> MethodTable()
{
    return {
        M<TbsSkinScrollBox>("UpDateScrollRange", [](auto* c, auto&) { c->UpDateScrollRange(); }),
        M<TbsSkinScrollBox>("VScroll", [](auto* c, auto& a) { c->VScroll(DecimalInt(Arg(a, 0))); }),
        M<TbsSkinScrollBox>("HScroll", [](auto* c, auto& a) { c->HScroll(DecimalInt(Arg(a, 0))); }),
        M<TbsSkinScrollBox>("ScrollToControl", [](auto* c, auto& a) { c->ScrollToControl(NeedControl(Arg(a, 0))); }),
        M<TbsSkinSplitter>("ChangeSkinData", [](auto* c, auto&) { c->ChangeSkinData(); }),
        M<TbsSkinSplitter>("CancelDrag", [](auto* c, auto&) { c->CancelDrag(); }),
        M<TbsSkinLinkLabel>("ChangeSkinData", [](auto* c, auto&) { c->ChangeSkinData(); }),
    };
}

// ---- the hint of the lab's main form ----

TbsSkinHint* GHint = nullptr;
// Filled in by Hint with the hint window's handle, the window that its trace hook is put on.
HWND GHintWindow = 0;

// The main form of the lab (made on first use, hidden); it holds the hint component and the tray icon.
TForm* LabMainForm()
{
    // An application that already has a main form keeps it. Otherwise the new form has to become
    // the application's main form through CreateForm, because the function returns MainForm() and
    // not the local pointer.
    if (!Application->MainForm()) {
        TLabForm* main = nullptr;
        Application->CreateForm(main);
        main->SetBorderStyle(bsNone);
        main->SetBounds(0, 0, 10, 10);
        main->SetCaption("main");
    }
    return Application->MainForm();
}

// Made on first use, so even "print hint" creates the component and its window. Later calls return
// the same object until StopPeriphery clears the pointer.
TbsSkinHint* Hint()
{
    if (GHint)
        return GHint;
    GHint = new TbsSkinHint(LabMainForm());
    GHint->SetName("bsSkinHint1");
    GHint->SetSkinData(LabSkin());
    GHint->DefaultFont()->SetHeight(-13);
    // Every show and hide of the component's window is written to the trace.
    GHintWindow = GHint->HW->Handle();
    PushWindowHook(GHintWindow, [](TMessage& m, const TWindowHookNext& next) {
        // The window handles the message first, and the trace line is written after that, from the
        // caption and bounds it then has.
        next(m);
        if (m.Msg != WM_WINDOWPOSCHANGED)
            return;
        const auto* wp = reinterpret_cast<const WINDOWPOS*>(m.LParam);
        // A position change without the show or hide flag writes nothing. The test of GHint keeps
        // this branch from using the component once StopPeriphery has cleared the pointer.
        if (wp && (wp->flags & SWP_SHOWWINDOW) && GHint) {
            std::string text = GHint->HW->Caption();
            // The count starts at 1 and each "\n\r" pair adds one; the search then steps over both
            // characters. "a\n\rb\n\rc" has pairs at 1 and 4 and gives 3; an empty text still
            // counts as one line.
            int lines = 1;
            for (size_t p = 0; (p = text.find("\n\r", p)) != std::string::npos; p += 2)
                ++lines;
            Out(Ms() + " hint: Show " + RectText(GHint->HW->BoundsRect()) + " lines=" + I(lines) + " " +
                toolscript::Escape(text));
        } else if (wp && (wp->flags & SWP_HIDEWINDOW))
            Out(Ms() + " hint: Hide");
    });
    return GHint;
}

// ---- the tray icon of the lab's main form ----

TbsTrayIcon* GTray = nullptr;
// Created without an owner, so it has to be freed here: by StopPeriphery, or when "tray icons"
// builds a new list.
TImageList* GTrayIcons = nullptr;
// Zero means that no hook is set on the main form; StopPeriphery tests it before removing the
// hook.
THookToken GMainHook = 0;

// The first tray command, or "print tray", creates the icon, shows the main form and hooks it.
// Later calls return the same icon, so handlers and hook are set up once.
TbsTrayIcon* Tray()
{
    if (GTray)
        return GTray;
    // The icon's owner is the main form, shown so that going into the tray has something to hide.
    TForm* main = LabMainForm();
    main->Show();
    GTray = new TbsTrayIcon(main);
    GTray->SetName("bsTrayIcon1");
    // The handler keeps only the pointer to the name, so the argument must outlive it; the string
    // literals passed below do.
    auto event = [](const char* name) {
        return TNotifyEvent::FromCallable([name](TObject*) { Out(Ms() + " tray: " + name); });
    };
    GTray->OnClick = event("OnClick");
    GTray->OnDblClick = event("OnDblClick");
    GTray->OnBalloonHintClick = event("OnBalloonHintClick");
    GTray->OnCycle = TbsCycleEvent::FromCallable([](TObject*, int next) { Out(Ms() + " tray: OnCycle " + I(next)); });
    // Indexed by the TMouseButton value, so the order has to follow that enum. Being static, the
    // array can be used in both handlers without a capture.
    static const char* buttons[] = {"Left", "Right", "Middle"};
    GTray->OnMouseDown = TMouseEvent::FromCallable([](TObject*, TMouseButton b, TShiftState, int x, int y) {
        Out(Ms() + " tray: OnMouseDown " + buttons[b] + " " + I(x) + "," + I(y));
    });
    GTray->OnMouseUp = TMouseEvent::FromCallable([](TObject*, TMouseButton b, TShiftState, int x, int y) {
        Out(Ms() + " tray: OnMouseUp " + buttons[b] + " " + I(x) + "," + I(y));
    });
    // The message the main form gets when it comes back from the tray.
    GMainHook = PushWindowHook(main->Handle(), [](TMessage& m, const TWindowHookNext& next) {
        // Written before the message is passed on, unlike the hint's hook, so whatever the form
        // traces while it handles the message comes after this line.
        if (m.Msg == SKINMSG_TRAY_RESTORE)
            Out(Ms() + " main: " + I(int(m.Msg)));
        next(m);
    });
    return GTray;
}

// ---- the actions and the tray service, traced ----

class TTracedActions : public ISystemActions {
public:
    // Opens nothing and reports success, so the calling code goes on as it would after a folder
    // had opened.
    bool OpenFolder(const std::string& path) override
    {
        Line("open-folder " + path);
        return true;
    }
    void OpenUrl(const std::string& url) override { Line("open-url " + url); }
    void OpenDocument(const std::string& path, const std::string&) override { Line("open-document " + path); }
    // Only the trace line is written; the machine stays on.
    void PowerOff() override { Line("power-off"); }
    // The failure callback is left unnamed and is not called, so to the caller a sound never
    // fails, even when its file does not exist.
    void PlaySound(const std::string& path, const TSoundFailed&) override { Line("play-sound " + path); }
    void Beep(unsigned kind) override { Line("beep " + std::to_string(kind)); }

private:
    // Puts the time and the escaped text into one trace line for all the actions of the class.
    static void Line(const std::string& s) { Out(Ms() + " actions: " + toolscript::Escape(s)); }
};

// A static object, because SetSystemActions is given its address; StopPeriphery sets null there
// again.
TTracedActions GActions;

} // namespace

void StartPeriphery()
{
    // From here on, system actions are traced and not carried out. Code that runs an action before
    // this call does not reach the trace.
    SetSystemActions(&GActions);
    TrayIcons().OnNotify = [](DWORD message, const NOTIFYICONDATA& d, BOOL result) {
        // The index is the message itself: NIM_ADD is 0, NIM_MODIFY 1 and NIM_DELETE 2. A larger
        // value prints as NIM_? and does not read past the array.
        static const char* names[] = {"NIM_ADD", "NIM_MODIFY", "NIM_DELETE"};
        std::string line = Ms() + " tray: " + (message < 3 ? names[message] : "NIM_?") + " id=" + I(int(d.uID));
        // The flags tell which fields of the structure carry data, so the tip and the balloon
        // texts are read only when their flag is set.
        if (d.uFlags & NIF_TIP)
            line += " tip=" + toolscript::Escape(d.szTip);
        if (d.uFlags & NIF_INFO)
            line += " info=" + toolscript::Escape(d.szInfo) + " title=" + toolscript::Escape(d.szInfoTitle) +
                    " flags=" + I(int(d.dwInfoFlags));
        Out(line + " result=" + I(result));
    };
}

void StopPeriphery()
{
    // The hook goes first, while the main form still has the window it was set on.
    if (GMainHook)
        RemoveWindowHook(GMainHook);
    GMainHook = 0;
    // The tray icon was given the image list, so it is freed before the list. OnNotify is cleared
    // only afterwards, so that notifications sent while the icon goes away still reach the trace.
    FreeAndNil(GTray);
    FreeAndNil(GTrayIcons);
    TrayIcons().OnNotify = nullptr;
    SetSystemActions(nullptr);
    // Only the pointer is cleared: the component was created with the main form as its owner. A
    // later call of Hint would make a new one.
    GHint = nullptr;
    GHintWindow = 0;
}

TControl* MakePeripheryControl(const std::string& Kind, TComponent* Owner)
{
    // The new control belongs to Owner. A kind that is not in this set gives null and no error,
    // which leaves the caller free to look elsewhere. A kind added here also needs its word in
    // PeripheryKindList.
    if (Kind == "linklabel")
        return new TbsSkinLinkLabel(Owner);
    if (Kind == "splitter")
        return new TbsSkinSplitter(Owner);
    if (Kind == "statusbar")
        return new TbsSkinStatusBar(Owner);
    if (Kind == "groupbox")
        return new TbsSkinGroupBox(Owner);
    if (Kind == "scrollbox")
        return new TbsSkinScrollBox(Owner);
    return nullptr;
}

std::string PeripheryKindList() { return "linklabel, splitter, statusbar, groupbox, scrollbox"; }

// True means that the skin data was set. Just the link label and the splitter are handled here;
// the other kinds of this set give false, and so does a null control, because dynamic_cast of null
// is null.
bool SetPeripherySkinData(TControl* C, TbsSkinData* SkinData)
{
    if (auto* l = dynamic_cast<TbsSkinLinkLabel*>(C)) {
        l->SetSkinData(SkinData);
        return true;
    }
    if (auto* s = dynamic_cast<TbsSkinSplitter*>(C)) {
        s->SetSkinData(SkinData);
        return true;
    }
    return false;
}

const TLabTables& PeripheryTables()
{
    // Both tables are built on the first call and kept until the program ends, so callers may hold
    // on to the reference.
    static const TLabTables tables{PropTable(), MethodTable()};
    return tables;
}

void WatchPeripheryEvents(const std::string& Name, TControl* C)
{
    // Only a splitter gets a handler. It captures the name by value and the splitter by pointer,
    // which stays valid because the handler is stored in the splitter itself. With no control to
    // resize, the event is printed without sizes.
    if (auto* s = dynamic_cast<TbsSkinSplitter*>(C)) {
        s->OnMoved = TNotifyEvent::FromCallable([Name, s](TObject*) {
            TControl* n = s->ResizeControl();
            PrintEvent(Name, "OnMoved", n ? "Width=" + I(n->Width()) + " Height=" + I(n->Height()) : std::string());
        });
    }
}

const char* PeripheryCommandUsage =
    "  hint show X Y TEXT | hint timed TEXT | hint rect L T R B above|below TEXT |\n"
    "  hint title X Y TITLE TEXT [IMAGELIST INDEX] | hint hide | hint separator TEXT | hint skin lab|none\n"
    "                                       the main form's skinned hint (shows and hides are traced)\n"
    "  print hint                           the hint window's state\n"
    "  tray down|up|dblclick|rdown|rup|mdown|mup|move|balloonclick|NUMBER\n"
    "                                       a notification of the main form's tray icon\n"
    "  tray enabled|visible|index|interval|cycle|minimizetotray VALUE | tray icons N | tray hint TEXT |\n"
    "  tray balloon TITLE TEXT | tray minimize | tray restore | tray taskbar\n"
    "                                       its properties, minimizing into the tray and restoring from it,\n"
    "                                       the notification area re-created\n"
    "  print tray                           the tray icon's and the main form's state\n"
    "  drag X1 Y1 X2 Y2                     press, move and release queued at once (into a size loop)\n";

namespace {

// The second word is tried as a notification name first, then as a number, then as a property or
// action. The icon is created before the word is checked, so an unknown command also leaves the
// icon and a shown main form behind.
void RunTrayCommand(const std::vector<std::string>& t)
{
    if (t.size() < 2)
        throw TScriptError("usage: tray EVENT | tray PROPERTY VALUE | tray minimize|restore|taskbar ...");
    TbsTrayIcon* tr = Tray();
    const std::string& op = t[1];
    // Called only by the branches that need a value, so "tray minimize" works with two tokens
    // while "tray index" without a number gets the usage error. The reference points into t.
    auto value = [&]() -> const std::string& {
        if (t.size() < 3)
            throw TScriptError("usage: tray " + op + " VALUE");
        return t[2];
    };
    static const std::pair<const char*, UINT> events[] = {
        {"down", WM_LBUTTONDOWN}, {"up", WM_LBUTTONUP},   {"dblclick", WM_LBUTTONDBLCLK}, {"rdown", WM_RBUTTONDOWN},
        {"rup", WM_RBUTTONUP},    {"mdown", WM_MBUTTONDOWN}, {"mup", WM_MBUTTONUP},       {"move", WM_MOUSEMOVE},
        {"balloonclick", NIN_BALLOONUSERCLICK}};
    for (auto& [name, msg] : events)
        if (op == name) {
            // Plays what the notification area would send: the icon's id, 1, in wParam and the
            // mouse or balloon message in lParam. "print tray" asks the service for the same id.
            SendMessage(tr->Handle(), TRAYMSG_CALLBACK, 1, LPARAM(msg));
            return;
        }
    // A leading digit marks a raw message number, which covers notifications without a name in the
    // table: "513" is WM_LBUTTONDOWN, the same as "down". The cast is needed because isdigit is
    // undefined for negative char values. Text such as "5x" gets here too and is refused by
    // DecimalInt.
    if (!op.empty() && std::isdigit(static_cast<unsigned char>(op[0]))) {
        SendMessage(tr->Handle(), TRAYMSG_CALLBACK, 1, LPARAM(DecimalInt(op)));
        return;
    }
    // These branches set one property each. A negative interval is raised to 0 before it becomes
    // unsigned, since -5 would otherwise turn into a huge number.
    if (op == "enabled")
        tr->SetEnabled(Bool(value()));
    else if (op == "visible")
        tr->SetIconVisible(Bool(value()));
    else if (op == "minimizetotray")
        tr->SetMinimizeToTray(Bool(value()));
    else if (op == "index")
        tr->SetIconIndex(DecimalInt(value()));
    else if (op == "interval")
        tr->SetAnimateTimerInterval(unsigned(std::max(0, DecimalInt(value()))));
    else if (op == "cycle")
        tr->SetCycleIcons(Bool(value()));
    else if (op == "hint")
        tr->SetHint(toolscript::Unescape(value()));
    else if (op == "icons") {
        // A list of N 16 x 16 icons, each a colour of its own.
        const int n = DecimalInt(value());
        FreeAndNil(GTrayIcons);
        GTrayIcons = new TImageList(nullptr);
        // With N zero or negative the loop does not run and the tray icon gets an empty list.
        for (int i = 0; i < n; ++i) {
            TBitmap b;
            b.SetPixelFormat(pf24bit);
            b.SetSize(16, 16);
            // Red grows by 70 per icon and wraps at 256: icons 0 to 4 have 0, 70, 140, 210 and 24
            // (280 - 256). Green and blue stay the same.
            b.Canvas()->Brush()->SetColor(TColor(RGB((i * 70) & 0xFF, 100, 200)));
            b.Canvas()->FillRect(Rect(0, 0, 16, 16));
            GTrayIcons->Add(&b, nullptr);
        }
        tr->SetIconList(GTrayIcons);
    } else if (op == "balloon") {
        // The balloon needs both texts, four tokens in all, so it checks the count itself; value()
        // would only ask for the third.
        if (t.size() < 4)
            throw TScriptError("usage: tray balloon TITLE TEXT");
        tr->ShowBalloonHint(toolscript::Unescape(t[2]), toolscript::Unescape(t[3]), bsbitInfo);
    } else if (op == "minimize")
        Application->Minimize();
    else if (op == "restore") {
        // What the form frame's restore from the tray does.
        tr->SetMinimizeToTray(false);
        tr->ShowMainForm();
        Application->Restore();
        tr->SetIconVisible(false);
    } else if (op == "taskbar")
        SendMessage(Application->Handle(), RegisterWindowMessage("TaskbarCreated"), 0, 0);
    else
        throw TScriptError("unknown tray command " + op);
}

} // namespace

bool RunPeripheryCommand(const std::vector<std::string>& t)
{
    // False means that the command is not one of this set, and an empty list counts as that. Wrong
    // arguments to a known command raise TScriptError.
    if (t.empty())
        return false;
    if (t[0] == "drag") {
        // Press, move and release queued together: a size or move loop that the press starts takes them.
        if (t.size() < 5)
            throw TScriptError("usage: drag X1 Y1 X2 Y2");
        THeadlessBackend* h = Headless();
        if (!h)
            throw TScriptError("drag needs the headless backend");
        // All four numbers are converted before anything is queued, so a bad one cannot leave the
        // button pressed.
        const TPoint from{DecimalInt(t[1]), DecimalInt(t[2])}, to{DecimalInt(t[3]), DecimalInt(t[4])};
        h->MouseMove(from);
        h->MouseDown(mbiLeft, from);
        h->MouseMove(to);
        h->MouseUp(mbiLeft, to);
        return true;
    }
    // The count must be exactly two: "print hint" with a further word matches nothing below either
    // and returns false.
    if (t[0] == "print" && t.size() == 2 && t[1] == "hint") {
        TbsSkinHint* h = Hint();
        Out("hint visible=" + B(h->IsVisible()) + " pending=" + B(h->TimerPending()) + " bounds=" +
            RectText(h->HW->BoundsRect()) + " text=" + toolscript::Escape(h->HW->Caption()));
        return true;
    }
    if (t[0] == "print" && t.size() == 2 && t[1] == "tray") {
        TbsTrayIcon* tr = Tray();
        TForm* main = LabMainForm();
        NOTIFYICONDATA d;
        // Asks the tray service itself, so the output can show a difference between the icon's own
        // visible property and what the service holds. The tip in d is used only when the query
        // succeeds.
        const bool shown = TrayIcons().Query(tr->Handle(), 1, d);
        Out("tray visible=" + B(tr->IconVisible()) + " enabled=" + B(tr->Enabled()) + " index=" + I(tr->IconIndex()) +
            " service=" + B(shown) + " tip=" + toolscript::Escape(shown ? d.szTip : std::string()) +
            " main=" + B(main->Visible()) + " tag=" + I(int(main->Tag())));
        return true;
    }
    // The comma runs the command and then returns true; a failure leaves by exception.
    if (t[0] == "tray")
        return RunTrayCommand(t), true;
    if (t[0] != "hint")
        return false;
    if (t.size() < 2)
        throw TScriptError("usage: hint show|timed|rect|title|hide|separator|skin ...");
    TbsSkinHint* h = Hint();
    const std::string& op = t[1];
    // Counts every token, the word "hint" and the subcommand included: "hint show X Y TEXT" needs
    // 5. It checks only the minimum, so extra tokens are ignored.
    auto need = [&](size_t n) {
        if (t.size() < n)
            throw TScriptError("usage: hint " + op + " ...");
    };
    if (op == "show") {
        need(5);
        h->ActivateHint(TPoint{DecimalInt(t[2]), DecimalInt(t[3])}, toolscript::Unescape(t[4]));
    } else if (op == "timed") {
        need(3);
        h->ActivateHint2(toolscript::Unescape(t[2]));
    } else if (op == "rect") {
        need(8);
        // The side stands before the text, so the text is t[7]. Any word other than "above" means
        // below.
        h->ActivateHint3(TRect{DecimalInt(t[2]), DecimalInt(t[3]), DecimalInt(t[4]), DecimalInt(t[5])},
                         toolscript::Unescape(t[7]), t[6] == "above");
    } else if (op == "title") {
        need(6);
        TCustomImageList* il = nullptr;
        int index = 0;
        // List and index come as a pair: with 7 tokens the lone list name is ignored and the hint
        // has no image. The find leaves ImageLists unchanged when the name is unknown.
        if (t.size() >= 8) {
            auto it = ImageLists.find(t[6]);
            if (it == ImageLists.end())
                throw TScriptError("no image list " + t[6]);
            il = it->second;
            index = DecimalInt(t[7]);
        }
        h->ActivateHintEx(TPoint{DecimalInt(t[2]), DecimalInt(t[3])}, toolscript::Unescape(t[4]),
                          toolscript::Unescape(t[5]), index, il);
    } else if (op == "hide") {
        h->HideHint();
    } else if (op == "separator") {
        need(3);
        h->SetLineSeparator(toolscript::Unescape(t[2]));
    } else if (op == "skin") {
        need(3);
        // "none" takes the skin away; any other word, not just "lab", brings the lab's skin back.
        h->SetSkinData(t[2] == "none" ? nullptr : LabSkin());
    } else
        throw TScriptError("usage: hint show|timed|rect|title|hide|separator|skin ...");
    return true;
}

} // namespace skinlab
