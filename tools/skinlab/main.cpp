// skinlab: the skinned controls on the headless backend. `gallery` renders a form of every control in its
// telling states as PNG (or shows it on an X display); `--script` runs a script of controls, skin changes,
// input and time and prints what the controls report.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Backend.h"
#include "Dialog.h"
#include "Headless.h"
#include "Lab.h"
#include "LabTables.h"
#include "Menus.h"
#include "MessageLoop.h"
#include "ScriptInput.h"
#include "TextEngine.h"
#include "ToolMain.h"
#include "X11Driver.h"
#include "X11Platform.h"

using namespace skinlab;

namespace {

// Printed ahead of the command list that PrintUsage builds from the tables. The options described
// here are read by ParseLabArgs and their combinations checked by ArgsFit, so a change to either
// belongs here too.
const char* UsageHead =
    "usage: skinlab gallery [lists|views|periphery] [--test-font] [--skin default|none|inverted|probe|layer]\n"
    "                       [--full-border]\n"
    "                       [--drop NAME,...] --out FILE.png\n"
    "       skinlab gallery [lists|views|periphery] --x11 [--test-font] [--skin ...] [--drop ...] --hold SECONDS\n"
    "       skinlab --x11 [--test-font] --selftest dropdown|views|periphery\n"
    "       skinlab script FILE | skinlab --script FILE [--scene mdi]\n"
    "       skinlab --scene menus [--skin default|none] [--effects] --script FILE [--out FILE.png]\n"
    "       skinlab --scene menus --x11 [--skin default|none] [--effects] --script FILE [--hold SECONDS]\n"
    "       skinlab --scene menus --x11 --selftest menus\n"
    "       skinlab dialog KIND [options]   (skinlab dialog --help)\n"
    "       skinlab --scene ribbon [options]   (skinlab --scene ribbon --help)\n"
    "\n"
    "  gallery   an 800 x 600 form of every skinned control in its telling states (lists: the list boxes,\n"
    "            combo boxes, office lists and edits, two drop-downs open; views: the list and tree views,\n"
    "            sliders, page controls and up-downs; periphery: link labels, splitters, group boxes, status\n"
    "            bars, a scroll box and the hints); --out saves it as PNG, --x11 shows it on DISPLAY,\n"
    "            prints form=X,Y,W,H and keeps it for SECONDS\n"
    "  --skin    the default skin (the default), none, the default skin with every picture inverted, or\n"
    "            with the views' and the lists' probe entries (each face, state and mark a colour of its own),\n"
    "            or with a layer frame made in code (--full-border: one that carries the caption)\n"
    "  --drop    the skin without these control entries\n"
    "  --scene menus   the program's menus on a skinned main window, two modal forms, a test menu and a\n"
    "            track-mode menu button; --effects keeps morphing and animation on; --out saves the screen\n"
    "            (1024 x 768, black, the visible windows) after the script; --x11 plays the script on DISPLAY\n"
    "            through XTest on the real clock and keeps the windows for --hold SECONDS; --selftest menus\n"
    "            drives the menus on DISPLAY\n"
    "  --scene mdi     the mdi commands' MDI main form (600 x 400) made before the script's first line\n"
    "  --selftest dropdown   drives drop-downs and edits on DISPLAY through XTest; views: drives the views\n"
    "            gallery; periphery: the hint, the status bar's grip, the tray icon with a tray manager and\n"
    "            the layered border without and with a compositing manager; prints ok STEP or FAIL STEP: reason\n"
    "\n"
    "Script commands, one a line ('#' starts a comment; points are screen coordinates; the fonts are the\n"
    "13-pixel test font; events print as \"MS NAME: Event args\", MS the clock's milliseconds):\n";

const char* UsageTail =
    "exit codes: 0 done, 1 an error, 2 a usage or script error\n";

// ---- the script ----

std::vector<std::string> Args(const std::vector<std::string>& t, size_t from)
{
    // The start is held to the number of tokens, so a command without arguments gives an empty
    // list: "call B Click" has three tokens, and Args(t, 3) returns none.
    return std::vector<std::string>(t.begin() + std::ptrdiff_t(std::min(from, t.size())), t.end());
}

// n counts the command word itself: "pair LIST VBAR HBAR" needs 4. Extra tokens are let through.
void Need(const std::vector<std::string>& t, size_t n, const char* usage)
{
    if (t.size() < n)
        throw TScriptError(std::string("usage: ") + usage);
}

// Turns the parser's invalid_argument into a TScriptError, so that RunScript ends with code 2 for
// a bad number and not with the 1 of a general failure.
int Num(const std::vector<std::string>& t, size_t i)
{
    try {
        return toolscript::Number(t, i);
    } catch (const std::invalid_argument& e) {
        throw TScriptError(e.what());
    }
}

// The client point of a control on its form's back buffer.
std::string PixelText(TControl* c, int x, int y)
{
    // A form is its own drawing surface; for other controls the form that holds them is captured.
    TCustomForm* form = dynamic_cast<TCustomForm*>(c);
    if (!form)
        form = c->GetParentForm();
    if (!form)
        throw TScriptError("no form for " + NameOf(c));
    // The capture is addressed from the window's outer corner, not the client area's, so the point
    // goes through screen coordinates. With the window at 100,80 and the point at 130,95 on the
    // screen, the pixel read is 30,15.
    const TPoint s = c->ClientToScreen(TPoint{x, y});
    TRect wr;
    GetWindowRect(form->Handle(), &wr);
    TSurfacePtr surface = CaptureWindowSurface(form->Handle());
    const int px = s.X - wr.Left, py = s.Y - wr.Top;
    // A failed capture and a point outside the surface end the same way, before any memory is
    // read; valid points run from 0 to the width or height less one.
    if (!surface || px < 0 || py < 0 || px >= surface->Width() || py >= surface->Height())
        throw TScriptError("no such pixel");
    // A pixel takes four bytes with blue first, so the bytes are printed in reverse to give
    // #RRGGBB.
    const uint8_t* p = surface->ScanLine(py) + px * 4;
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", p[2], p[1], p[0]);
    return buf;
}

// One row of the script's command table. Name is compared with the line's first token, Usage is
// printed by PrintUsage, and Run gets the tokens, command word included, along with the line
// stripped of its comment.
struct TCommand {
    const char* Name;
    const char* Usage;
    std::function<void(const std::vector<std::string>& t, const std::string& raw)> Run;
};

// "control KIND NAME PARENT X Y W H [Prop=Value ...]": a control of the lab, in its skin unless told otherwise.
void ControlCommand(const std::vector<std::string>& t, const std::string&)
{
    Need(t, 8, "control KIND NAME PARENT X Y W H [Prop=Value ...]");
    auto* parent = dynamic_cast<TWinControl*>(NeedControl(t[3]));
    if (!parent)
        throw TScriptError(t[3] + " cannot hold controls");
    // The form owns the control where the parent has one; otherwise Application does, so the
    // control has an owner in either case.
    TComponent* owner = parent->GetParentForm() ? static_cast<TComponent*>(parent->GetParentForm()) : Application;
    TControl* c = MakeControl(t[1], owner);
    // A name used again points to the newer control from here on.
    Controls[t[2]] = c;
    c->SetParent(parent);
    c->SetBounds(Num(t, 4), Num(t, 5), Num(t, 6), Num(t, 7));
    // SkinData=none is taken out here and is not passed to SetProperty; it may stand anywhere
    // among the properties, because the skin is set only after all of them.
    bool skin = true;
    for (size_t i = 8; i < t.size(); ++i) {
        if (t[i] == "SkinData=none")
            skin = false;
        else
            SetProperty(c, t[i]);
    }
    // The skinned controls draw from the lab's skin unless told otherwise.
    if (skin) {
        // The skinned classes have no single base that takes the skin, so each family is tried in
        // turn. The list and periphery helpers report whether they took the control, and the
        // views' helper gets what is left.
        if (auto* s = dynamic_cast<TbsSkinControl*>(c))
            s->SetSkinData(LabSkin());
        else if (auto* g = dynamic_cast<TbsGraphicSkinControl*>(c))
            g->SetSkinData(LabSkin());
        else if (auto* l = dynamic_cast<TbsSkinStdLabel*>(c))
            l->SetSkinData(LabSkin());
        else if (auto* x = dynamic_cast<TbsSkinTextLabel*>(c))
            x->SetSkinData(LabSkin());
        else if (auto* b = dynamic_cast<TbsSkinBevel*>(c))
            b->SetSkinData(LabSkin());
        else if (!SetListSkinData(c, LabSkin()) && !SetPeripherySkinData(c, LabSkin()))
            SetViewSkinData(c, LabSkin());
    }
    // Watching starts last, so events raised while the control is being placed, given its
    // properties and skinned come before it.
    WatchEvents(t[2], c);
}

// "imagelist NAME SIZE RRGGBB,...": an image list of filled squares.
void ImageListCommand(const std::vector<std::string>& t, const std::string&)
{
    Need(t, 4, "imagelist NAME SIZE RRGGBB,...");
    auto* il = new TImageList(Application);
    const int size = Num(t, 2);
    il->SetWidth(size);
    il->SetHeight(size);
    std::string cur;
    // The added comma ends the last colour too, so "FF0000,00FF00" makes two images without a
    // separate step after the loop.
    for (char ch : t[3] + ",") {
        if (ch != ',') {
            cur += ch;
            continue;
        }
        // The colour is read as one hexadecimal number and split into bytes: FF8000 gives red 255,
        // green 128 and blue 0. An empty item makes stoul throw invalid_argument, which ends the
        // script with code 1.
        const unsigned v = unsigned(std::stoul(cur, nullptr, 16));
        cur.clear();
        TBitmap b;
        b.SetPixelFormat(pf24bit);
        b.SetSize(size, size);
        b.Canvas()->Brush()->SetColor(TColor(RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF)));
        b.Canvas()->FillRect(Rect(0, 0, size, size));
        il->Add(&b, nullptr);
    }
    // The list gets its name only when all its colours have been read, so a bad colour leaves the
    // name as it was.
    ImageLists[t[1]] = il;
}

// "print ...": properties of a control, a pixel, a hit test, the focus, the active form, the clipboard or the
// work area.
void PrintCommand(const std::vector<std::string>& t, const std::string&)
{
    Need(t, 2, "print NAME PROP ... | print pixel NAME X Y | print focus");
    // The fixed words are tested before control names, so a control called "pixel" or "focus"
    // cannot be printed by its name.
    if (t[1] == "pixel") {
        Need(t, 5, "print pixel NAME X Y");
        Out("pixel " + t[2] + " " + t[3] + "," + t[4] + " " + PixelText(NeedControl(t[2]), Num(t, 3), Num(t, 4)));
        return;
    }
    if (t[1] == "hittest") {
        Need(t, 5, "print hittest NAME X Y");
        auto* w = dynamic_cast<TWinControl*>(NeedControl(t[2]));
        if (!w)
            throw TScriptError(t[2] + " has no window");
        // The point is packed into one LPARAM, 16 bits for each coordinate, and is passed on as a
        // screen point. The answer is printed as the bare number, for example 1 for HTCLIENT.
        const LRESULT code = SendMessage(w->Handle(), WM_NCHITTEST, 0, MAKELPARAM(Num(t, 3), Num(t, 4)));
        Out("hittest " + t[2] + " " + t[3] + "," + t[4] + " " + std::to_string(code));
        return;
    }
    if (t[1] == "focus") {
        TWinControl* f = TWinControl::FindControl(GetFocus());
        Out("focus " + NameOf(f));
        return;
    }
    if (t[1] == "active") {
        TWinControl* f = TWinControl::FindControl(GetActiveWindow());
        Out("active " + NameOf(f));
        return;
    }
    if (t[1] == "clipboard") {
        Out("clipboard=" + toolscript::Escape(GetClipboardText()));
        return;
    }
    if (t[1] == "workarea") {
        TRect r{};
        SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
        Out("workarea " + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
            std::to_string(r.Bottom));
        return;
    }
    TControl* c = NeedControl(t[1]);
    // The values are joined on one line in the order they were asked for; a name without
    // properties prints just the name.
    std::string line = t[1];
    for (size_t i = 2; i < t.size(); ++i)
        line += " " + t[i] + "=" + GetProperty(c, t[i]);
    Out(line);
}

// The skin entries of a comma-separated list dropped from the lab's skin.
void DropNamedEntries(const std::string& Drop)
{
    std::vector<std::string> names;
    std::string cur;
    // The added comma closes the last name, and empty names are skipped: "a,,b" drops a and b.
    for (char ch : Drop + ",") {
        if (ch == ',') {
            if (!cur.empty())
                names.push_back(cur);
            cur.clear();
        } else
            cur += ch;
    }
    DropEntries(names);
}

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. RunScript and PrintUsage both read it, which keeps the help in step with the commands
// that run.
const std::vector<TCommand>& Commands()
{
    static const std::vector<TCommand> commands = {
        {"form", "form NAME X Y W H                    a borderless form of the lab, shown",
         [](auto& t, auto&) {
             Need(t, 6, "form NAME X Y W H");
             TLabForm* f = NewLabForm(Num(t, 2), Num(t, 3), Num(t, 4), Num(t, 5));
             f->SetCaption(t[1]);
             Controls[t[1]] = f;
             // Watched before Show, so the events that showing the form raises are caught as well.
             WatchEvents(t[1], f);
             f->Show();
         }},
        {"control", "control KIND NAME PARENT X Y W H [Prop=Value ...]   a control (kinds below)", ControlCommand},
        {"set", "set NAME Prop=Value ...              properties (below)",
         [](auto& t, auto&) {
             Need(t, 3, "set NAME Prop=Value ...");
             TControl* c = NeedControl(t[1]);
             for (size_t i = 2; i < t.size(); ++i)
                 SetProperty(c, t[i]);
         }},
        {"call",
         "call NAME METHOD [ARG ...]           SetFocus, Click, Repaint, ButtonClick, RefreshButton,\n"
         "                                       ChangeSkinData, SetRange MIN MAX POS PAGE,\n"
         "                                       SimplySetPosition P, ScrollStep 0|1, DoClick",
         [](auto& t, auto&) {
             Need(t, 3, "call NAME METHOD [ARG ...]");
             // "Items." is six characters, so substr(6) leaves Add, Clear or Delete, the names the
             // method tables use.
             if (t[2] == "Items.Add" || t[2] == "Items.Clear" || t[2] == "Items.Delete") {
                 CallMethod(NeedControl(t[1]), t[2].substr(6), Args(t, 3));
                 return;
             }
             CallMethod(NeedControl(t[1]), t[2], Args(t, 3));
         }},
        {"on",
         "on NAME.EVENT free|disable|modal|log TARGET   what an event does after it is printed\n"
         "                                       (log prints events not printed by themselves:\n"
         "                                       OnMouseEnter, OnMouseLeave, OnUpButtonClick,\n"
         "                                       OnDownButtonClick, OnKeyDown)",
         [](auto& t, auto&) {
             Need(t, 3, "on NAME.EVENT free|disable|modal|log [TARGET]");
             // The first dot parts the two names: "Ok.OnClick" gives "Ok" and "OnClick". A control
             // whose own name holds a dot could not be reached this way.
             const size_t dot = t[1].find('.');
             if (dot == std::string::npos)
                 throw TScriptError("on NAME.EVENT ...");
             AddEventAction(t[1].substr(0, dot), t[1].substr(dot + 1), t[2], t.size() > 3 ? t[3] : std::string());
         }},
        {"skin",
         "skin default|none|inverted | skin layer [full-border] | skin drop NAME,...   the lab's skin,\n"
         "                                       announced as a change (layer: with a layer frame)",
         [](auto& t, auto&) {
             Need(t, 2, "skin default|none|inverted|layer|drop NAME,...");
             // "drop" takes entries out of the skin as it stands, while the other words go to
             // ApplySkin as the name of a skin.
             if (t[1] == "drop") {
                 Need(t, 3, "skin drop NAME,...");
                 DropNamedEntries(t[2]);
             } else
                 ApplySkin(t[1], t.size() > 2 && t[2] == "full-border");
         }},
        {"entry", "entry NAME [kind=WORD] [KEY=VALUE ...]   an entry of the skin changed (description keys)",
         [](auto& t, auto&) {
             Need(t, 3, "entry NAME [kind=WORD] [KEY=VALUE ...]");
             ChangeEntry(t[1], Args(t, 2));
         }},
        {"imagelist", "imagelist NAME SIZE RRGGBB,...         an image list of filled squares", ImageListCommand},
        {"pair", "pair LIST VBAR HBAR                  a list view scrolled by two bars and moving them",
         [](auto& t, auto&) {
             Need(t, 4, "pair LIST VBAR HBAR");
             PairList(NeedControl(t[1]), NeedControl(t[2]), NeedControl(t[3]));
         }},
        {"save", "save FORM FILE.png                    the form's picture with its open drop-downs",
         [](auto& t, auto&) {
             Need(t, 3, "save FORM FILE.png");
             auto* f = dynamic_cast<TForm*>(NeedControl(t[1]));
             if (!f)
                 throw TScriptError(t[1] + " is not a form");
             // A failed write is no mistake in the script, so it is thrown as a runtime_error and
             // ends with code 1.
             if (!RenderFormWithPopups(f, t[2]))
                 throw std::runtime_error("cannot write " + t[2]);
         }},
        {"print",
         "print NAME PROP ... | print pixel NAME X Y | print hittest NAME X Y | print focus\n"
         "                                       | print active | print clipboard | print workarea\n"
         "                                       state (pixel: NAME's client point; hittest: the\n"
         "                                       window's answer for a screen point; active: the\n"
         "                                       active form)",
         PrintCommand},
    };
    return commands;
}

// The stream is a parameter because asked-for help goes to stdout and a wrong command line prints
// the same text to stderr. Commands, control kinds, methods and properties come from their tables.
void PrintUsage(FILE* f)
{
    std::fputs(UsageHead, f);
    for (const TCommand& c : Commands())
        std::fprintf(f, "  %s\n", c.Usage);
    std::fputs(PeripheryCommandUsage, f);
    std::fputs(MenuCommandUsage, f);
    std::fputs(LayerCommandUsage, f);
    std::fputs(MDICommandUsage, f);
    std::fputs(toolscript::InputUsage, f);
    std::fprintf(f,
                 "Control kinds: %s.\nMethods of the lists (call NAME METHOD; Items.Add, Items.Clear and\nItems.Delete "
                 "name Add, Clear and Delete): %s.\nProperties:\n%s",
                 KindList().c_str(), TableNames(ListTables().Methods, ", ").c_str(), PropertyList().c_str());
    std::fputs(UsageTail, f);
}

}   // namespace

namespace skinlab {

// The platform has to be there before the application, and the application before the skin. If the
// X display cannot be opened it returns false with neither of these made, and main leaves without
// calling CloseLab.
bool OpenLab(bool X11)
{
    if (X11) {
        InstallTerminationSignals();
        std::string error;
        if (!InitX11Platform(&error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
    } else
        TPlatform::InitHeadless();
    InitApplication();
    CreateLabSkin();
    return true;
}

void CloseLab()
{
    // Takes down in the reverse order of OpenLab. The name tables go first, so they do not keep
    // pointers to controls and image lists that end with the application; clearing them deletes no
    // object itself.
    Controls.clear();
    ImageLists.clear();
    FreeLabSkin();
    DoneApplication();
    TPlatform::Shutdown();
}

// Plays the script line by line and stops at the first line that fails. Returns 0 when all lines
// ran, 1 for an unreadable file or a failure while running, and 2 for a mistake in the script.
int RunScript(const std::string& Path, bool TestFont, const std::function<void()>& Scene)
{
    std::ifstream in(Path);
    if (!in) {
        std::fprintf(stderr, "skinlab: cannot open %s\n", Path.c_str());
        return 1;
    }
    if (TestFont)
        SetFontSubstitute("*", "PlatformTest");
    // The font substitute and the skin are in place before Scene runs, so the controls it makes
    // start out with both.
    ApplySkin("default");
    StartPeriphery();
    if (Scene)
        Scene();
    std::string raw;
    int line = 0;
    int rc = 0;
    while (std::getline(in, raw)) {
        // Counted before blank and comment lines are skipped, so the number in an error message is
        // the line's place in the file.
        ++line;
        raw = toolscript::StripComment(raw);
        std::vector<std::string> t = toolscript::Tokens(raw);
        if (t.empty())
            continue;
        try {
            // Tokens are rewritten before any command sees them. Centres are worked out only for
            // commands that take screen points, which are the input commands and popup.
            if (toolscript::QueuesInput(t[0]) || t[0] == "popup")
                t = ExpandCentres(t);
            t = ExpandRibbonPoints(t);
            // The ribbon scene's commands first: they are taken only while the scene is up.
            bool done = RunPeripheryCommand(t) || RunMenuCommand(t) || RunRibbonCommand(t) || RunLayerCommand(t) ||
                        RunMDICommand(t);
            // The calls above are joined by ||, so the first group that takes the line keeps the
            // later ones from seeing it. This table is used only for lines none of them took, and
            // a name in both would run there and not here.
            for (const TCommand& c : Commands())
                if (!done && t[0] == c.Name) {
                    c.Run(t, raw);
                    done = true;
                    break;
                }
            if (!done) {
                // Input commands come last. Their invalid_argument is turned into a TScriptError,
                // as in Num, so that a malformed one ends with code 2.
                try {
                    done = toolscript::RunInputCommand(t, raw);
                } catch (const std::invalid_argument& e) {
                    throw TScriptError(e.what());
                }
            }
            if (!done)
                throw TScriptError("unknown command " + t[0]);
            // Messages the command left in the queue are handled before the next line, which then
            // finds the controls up to date.
            ProcessPendingMessages();
        } catch (const TScriptError& e) {
            // A script mistake has a handler of its own ahead of the general one; that order is
            // what gives it code 2 and not 1.
            std::fprintf(stderr, "skinlab: line %d: %s\n", line, e.what());
            rc = 2;
            break;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "skinlab: line %d: %s\n", line, e.what());
            rc = 1;
            break;
        }
    }
    // Reached after a failed line too, since the handlers only leave the loop; the scene and the
    // periphery are stopped on both paths.
    ProcessPendingMessages();
    StopMDIScene();
    StopPeriphery();
    return rc;
}

}   // namespace skinlab

namespace {

// Timer callback for HoldOnX11: ending the loop is what lets that function return.
void OnHoldEnd(HWND, UINT, uintptr_t, DWORD) { TerminateLoop(); }

}   // namespace

namespace {

// What the command line asks of the lab.
struct TLabArgs {
    bool TestFont = false, X11 = false, Gallery = false, Lists = false, Views = false, Periphery = false;
    bool FullBorder = false;
    // Below zero means that --hold was not given; ArgsFit relies on this, because 0 is a valid
    // time.
    double Hold = -1;
    bool Effects = false;
    std::string Out, Script, Skin = "default", Drop, SelfTest, Scene;
};

// Reads the command line into A; false with the exit code in Exit where the lab is not to run.
bool ParseLabArgs(int argc, char** argv, TLabArgs& A, int& Exit)
{
    // Words without dashes count only in their place: gallery or script first, the gallery's kind
    // second and only after gallery. Elsewhere they fall through to the usage error. An option
    // given twice keeps its last value.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Holds i by reference, so the value is passed over and the loop does not read it as an
        // option of its own.
        auto next = [&] { return NextArg(i, argc, argv, PrintUsage); };
        if (a == "gallery" && i == 1)
            A.Gallery = true;
        else if (a == "lists" && A.Gallery && i == 2)
            A.Lists = true;
        else if (a == "views" && A.Gallery && i == 2)
            A.Views = true;
        else if (a == "script" && i == 1)
            A.Script = next();
        else if (a == "periphery" && A.Gallery && i == 2)
            A.Periphery = true;
        else if (a == "--selftest")
            A.SelfTest = next();
        else if (a == "--scene")
            A.Scene = next();
        else if (a == "--effects")
            A.Effects = true;
        else if (a == "--test-font")
            A.TestFont = true;
        else if (a == "--full-border")
            A.FullBorder = true;
        else if (a == "--x11")
            A.X11 = true;
        else if (a == "--out")
            A.Out = next();
        else if (a == "--script")
            A.Script = next();
        else if (a == "--skin")
            A.Skin = next();
        else if (a == "--drop")
            A.Drop = next();
        else if (a == "--hold") {
            const std::string v = next();
            char* end = nullptr;
            A.Hold = std::strtod(v.c_str(), &end);
            // The whole text must be a number: "2.5" passes, while "5s" leaves end on the s and is
            // refused. The empty text needs its own test, since there end already stands on the
            // closing zero.
            if (v.empty() || *end || A.Hold < 0) {
                PrintUsage(stderr);
                Exit = 2;
                return false;
            }
        } else if (a == "--help" || a == "-h") {
            PrintUsage(stdout);
            Exit = 0;
            return false;
        } else {
            PrintUsage(stderr);
            Exit = 2;
            return false;
        }
    }
    return true;
}

// Whether the options go together: a scene's, or the lab's.
bool ArgsFit(const TLabArgs& A)
{
    const bool skinOk =
        A.Skin == "default" || A.Skin == "none" || A.Skin == "inverted" || A.Skin == "probe" || A.Skin == "layer";
    const bool selftesting = !A.SelfTest.empty();
    // The menus scene takes either its self-test, on X11 with no script, picture or hold, or a
    // script. With a script, --out belongs to the headless run and --hold to the X11 run. The mdi
    // scene takes a headless script with the default skin and nothing held or saved.
    const bool sceneOk =
        (A.Scene == "menus" && !A.Gallery && A.Drop.empty() && (A.Skin == "default" || A.Skin == "none") &&
         ((A.SelfTest == "menus" && A.X11 && A.Script.empty() && A.Out.empty() && A.Hold < 0) ||
          (!selftesting && !A.Script.empty() && (A.X11 ? A.Out.empty() : A.Hold < 0)))) ||
        (A.Scene == "mdi" && !A.Gallery && !selftesting && !A.Script.empty() && !A.X11 && A.Out.empty() && A.Hold < 0 &&
         !A.Effects && A.Drop.empty() && A.Skin == "default");
    // Written as a list of refused combinations. The comparisons with == refuse both and neither:
    // without a self-test there must be exactly one of gallery and script, and a gallery needs
    // exactly one of --x11 and --out. "gallery" alone has X11 false and Out empty, so false ==
    // false refuses it.
    const bool labOk =
        !A.Effects &&
        !((selftesting && ((A.SelfTest != "dropdown" && A.SelfTest != "views" && A.SelfTest != "periphery") || !A.X11 ||
                           A.Gallery || !A.Script.empty() || !A.Out.empty() || A.Hold >= 0)) ||
          (!selftesting && A.Gallery == !A.Script.empty()) || !skinOk || (A.Gallery && A.X11 == !A.Out.empty()) ||
          (A.Gallery && A.X11 && A.Hold < 0) ||
          (!A.Gallery && !selftesting && (A.X11 || !A.Out.empty() || A.Hold >= 0)) ||
          (A.FullBorder && A.Skin != "layer"));
    // An unknown scene name fails here, because sceneOk is true only for the names it lists.
    return !A.Scene.empty() ? sceneOk : labOk;
}

int RunLabSelfTest(const TLabArgs& A)
{
    ApplySkin(A.Skin);
    if (A.SelfTest == "dropdown")
        return RunDropDownSelfTest();
    if (A.SelfTest == "periphery")
        return RunPeripherySelfTest();
    // Only "views" is left at this point, as ArgsFit has refused other names.
    TForm* f = BuildViewsGallery(A.TestFont);
    f->SetBounds(100, 80, f->Width(), f->Height());
    return RunViewsSelfTest(f);
}

// The gallery form on the X display for Hold seconds, its place printed once it is on the screen and painted.
void HoldOnX11(TForm* f, double Hold)
{
    f->SetBounds(100, 80, f->Width(), f->Height());
    ProcessPendingMessages();
    TX11Driver probe;
    std::string error;
    // The wait needs a second connection to ask the server about the window. If it cannot be
    // opened, the form is held all the same without the wait.
    if (probe.Open(&error)) {
        const unsigned long xid = X11WindowOf(f->Handle());
        // At most 200 rounds, with messages handled in each so the window can get mapped and
        // painted. A window that has not appeared by then does not stop the line below from being
        // printed.
        for (int i = 0; i < 200 && !probe.Viewable(xid); ++i) {
            ProcessPendingMessages();
            WaitForWork(25);
        }
    }
    ProcessPendingMessages();
    TX11Driver::SyncDisplay(X11Display());
    TRect r;
    GetWindowRect(f->Handle(), &r);
    std::printf("form=%d,%d,%d,%d\n", r.Left, r.Top, r.Width(), r.Height());
    // Output to a pipe is buffered, so without the flush a waiting program would not see the line
    // until the hold is over.
    std::fflush(stdout);
    // The timer counts milliseconds, so 2.5 seconds become 2500. It is set before the loop starts,
    // because the loop runs until the timer's callback ends it.
    SetTimer(0, 0, UINT(Hold * 1000), OnHoldEnd);
    RunMessageLoop(nullptr);
}

// A gallery, held on the X display or written as a picture.
int RunGallery(const TLabArgs& A)
{
    // The order matters: the entries are dropped from the skin just applied, and the gallery is
    // built after both.
    ApplySkin(A.Skin, A.FullBorder);
    if (!A.Drop.empty())
        DropNamedEntries(A.Drop);
    TForm* f = A.Lists       ? BuildListsGallery(A.TestFont)
               : A.Views     ? BuildViewsGallery(A.TestFont)
               : A.Periphery ? BuildPeripheryGallery(A.TestFont)
                             : BuildGallery(A.TestFont);
    if (A.X11) {
        HoldOnX11(f, A.Hold);
        return 0;
    }
    // The periphery gallery has a renderer of its own; either one returns false when the picture
    // could not be written.
    if (!(A.Periphery ? RenderPeripheryGallery(f, A.Out) : RenderFormWithPopups(f, A.Out))) {
        std::fprintf(stderr, "skinlab: cannot write %s\n", A.Out.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "dialog")
        return RunDialogCommand(argc, argv);
    // "--scene ribbon" is looked for anywhere on the line before the options are parsed, because
    // that scene reads its own arguments. The loop stops one short of the end, so argv[i + 1] is a
    // real argument.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--scene" && std::string(argv[i + 1]) == "ribbon")
            return RunRibbonScene(argc, argv);
    TLabArgs a;
    int exit = 0;
    if (!ParseLabArgs(argc, argv, a, exit))
        return exit;
    // Refused before the lab is opened, so there is nothing to close on this way out.
    if (!ArgsFit(a)) {
        PrintUsage(stderr);
        return 2;
    }
    if (!OpenLab(a.X11))
        return 1;
    int rc = 0;
    try {
        // The menus scene is tested first because it also carries a script or a self-test name and
        // would be taken by the branches below. A plain script gets an empty function, which
        // RunScript skips.
        if (a.Scene == "menus")
            rc = RunMenusLab(a.Script, a.X11, a.Out, a.Hold, a.Skin, a.Effects);
        else if (!a.Script.empty())
            rc = RunScript(a.Script, true,
                           a.Scene == "mdi" ? std::function<void()>(StartMDIScene) : std::function<void()>());
        else if (!a.SelfTest.empty())
            rc = RunLabSelfTest(a);
        else
            rc = RunGallery(a);
    } catch (const std::exception& e) {
        // Caught here so that CloseLab still runs after a failure.
        std::fprintf(stderr, "skinlab: %s\n", e.what());
        rc = 1;
    }
    CloseLab();
    return rc;
}
