// formshot's script commands on top of the window script language: skinned forms by name, their skin,
// the monitors, what a form's frame shows and answers, and pictures.
#include <map>

#include "Backend.h"
#include "FormShot.h"
#include "Headless.h"
#include "MessageLoop.h"
#include "SysUtils.h"
#include "WinScript.h"

using namespace wintrace;

namespace {

const char* ShotUsage =
    "formshot adds:\n"
    "  skinform NAME FORM [--option VALUE ...]   builds and shows the program's form FORM (main, about,\n"
    "                                   options, preset, legacy or plain) with formshot's form options\n"
    "  skin NAME default|none|FILE      loads a skin into the form's skin data (a failed load prints\n"
    "                                   \"skin error: ...\")\n"
    "  frame NAME maximize|minimize|restore|rollup|rolldown   the frame's window states\n"
    "  monitors X,Y,W,H[:WX,WY,WW,WH] ...   the headless monitors (monitor and work area; the first is\n"
    "                                   the primary one)\n"
    "  print objects NAME | print menu NAME | print state NAME | print hit NAME X Y (window point)\n"
    "  shot NAME FILE                   saves the form as a PNG\n";

// Command and Print return false for words that are not theirs and true once handled. FForms maps
// script names to built forms, which skinform fills and the other form commands look up through
// Need.
class TShotScript : public TScriptExtension {
public:
    bool Command(const std::vector<std::string>& t, const std::string& raw, int line) override;
    bool Print(const std::vector<std::string>& t, int line) override;
    // Drops the stored pointers; the forms themselves are owned by Application.
    void End() override { FForms.clear(); }
    bool Describe(UINT msg, WPARAM w, LPARAM l, std::string& text) override;

private:
    TShotForm& Need(const std::string& Name, int Line)
    {
        auto it = FForms.find(Name);
        // Relies on Fail not returning, since it would be dereferenced at the end of the map
        // otherwise. The argument checks in Command and Print count on this too.
        if (it == FForms.end())
            Fail(Line, "no skinned form " + Name);
        return it->second;
    }
    void Info(const std::string& Text) { Lines.push_back(TLine{Text, 0, true}); }
    std::map<std::string, TShotForm> FForms;
};

bool ParseRect(const std::string& Text, TRect& R)
{
    int v[4];
    size_t p = 0;
    for (int i = 0; i < 4; ++i) {
        // The fourth number takes the rest of the text, so a fifth one makes the conversion fail.
        const size_t c = i < 3 ? Text.find(',', p) : Text.size();
        if (c == std::string::npos || !TryStrToInt(Text.substr(p, c - p), v[i]))
            return false;
        p = c + 1;
    }
    // Turns width and height into edges: "1920,0,1280,1024" becomes 1920,0,3200,1024.
    R = TRect{v[0], v[1], v[0] + v[2], v[1] + v[3]};
    return true;
}

bool TShotScript::Command(const std::vector<std::string>& t, const std::string&, int line)
{
    const std::string& cmd = t[0];
    if (cmd == "skinform") {
        if (t.size() < 3)
            Fail(line, "usage: skinform NAME FORM [--option VALUE ...]");
        TShotOptions o;
        std::string error;
        if (!ParseShotOption("--form", t[2], o, error) || !error.empty())
            Fail(line, error);
        for (size_t i = 3; i < t.size(); ++i) {
            // A flag uses up one word. An option with a value uses two, hence the extra step at
            // the end of the loop.
            if (IsShotFlag(t[i])) {
                o.ShowIcon = true;
                continue;
            }
            // An empty error here means an unknown option or a last option without its value;
            // otherwise the parser has already said what is wrong.
            if (i + 1 >= t.size() || !ParseShotOption(t[i], t[i + 1], o, error) || !error.empty())
                Fail(line, error.empty() ? "bad option " + t[i] : error);
            ++i;
        }
        try {
            TShotForm s = BuildShotForm(o);
            // Stored before Show, so that Describe can already name this form's skin in the
            // messages that showing it causes. Using a name again replaces the entry.
            FForms[t[1]] = s;
            RegisterForm(t[1], s.Form);
            s.Form->Show();
        } catch (const std::exception& e) {
            Fail(line, e.what());
        }
        return true;
    }
    if (cmd == "skin") {
        if (t.size() < 3)
            Fail(line, "usage: skin NAME default|none|FILE");
        TShotForm& s = Need(t[1], line);
        try {
            LoadShotSkin(s.Skin, t[2]);
        } catch (const std::exception& e) {
            // A failed load is part of the script's output and the script goes on. During skinform
            // the same failure ends in Fail.
            Info(std::string("skin error: ") + e.what());
        }
        return true;
    }
    if (cmd == "frame") {
        if (t.size() < 3)
            Fail(line, "usage: frame NAME maximize|minimize|restore|rollup|rolldown");
        TShotForm& s = Need(t[1], line);
        const std::string& what = t[2];
        if (what == "maximize")
            s.Frame->SetWindowState(wsMaximized);
        else if (what == "minimize")
            s.Frame->SetWindowState(wsMinimized);
        else if (what == "restore")
            s.Frame->SetWindowState(wsNormal);
        else if (what == "rollup" || what == "rolldown")
            s.Frame->SetRollUpState(what == "rollup");
        else
            Fail(line, "unknown frame command " + what);
        return true;
    }
    if (cmd == "monitors") {
        std::vector<TMonitorDesc> monitors;
        for (size_t i = 1; i < t.size(); ++i) {
            const size_t colon = t[i].find(':');
            TMonitorDesc m;
            // Without a colon, substr gets npos and takes the whole word. The work area is then
            // the full monitor.
            if (!ParseRect(t[i].substr(0, colon), m.Bounds) ||
                (colon != std::string::npos && !ParseRect(t[i].substr(colon + 1), m.WorkArea)))
                Fail(line, "bad monitor " + t[i]);
            if (colon == std::string::npos)
                m.WorkArea = m.Bounds;
            // True while the list is still empty, so the first monitor alone is primary.
            m.Primary = monitors.empty();
            monitors.push_back(m);
        }
        if (monitors.empty())
            Fail(line, "usage: monitors X,Y,W,H[:WX,WY,WW,WH] ...");
        // Reached after every word has parsed, so a bad monitor leaves the former setup in place.
        Headless()->SetMonitors(monitors);
        return true;
    }
    if (cmd == "shot") {
        if (t.size() < 3)
            Fail(line, "usage: shot NAME FILE");
        // Handles waiting messages first, so that outstanding paints are in the picture.
        ProcessPendingMessages();
        TSurfacePtr shot = WindowPicture(Need(t[1], line).Form->Handle());
        if (!shot || !SavePicture(*shot, t[2]))
            Fail(line, "cannot write " + t[2]);
        return true;
    }
    return false;
}

bool TShotScript::Print(const std::vector<std::string>& t, int line)
{
    // A missing word throws here instead of reading past the end. Unknown words return before the
    // argument count is looked at, so they get no usage message from this class.
    const std::string& what = t.at(1);
    if (what != "objects" && what != "menu" && what != "state" && what != "hit")
        return false;
    if (t.size() < 3)
        Fail(line, "usage: print " + what + " NAME");
    TShotForm& s = Need(t[2], line);
    if (what == "objects")
        for (const std::string& l : ObjectLines(s.Frame))
            Info("object " + l);
    else if (what == "menu") {
        const std::vector<std::string> items = MenuLines(s.Frame);
        std::string text = "menu " + t[2] + (s.Frame->SkinMenu->Visible() ? " open" : " closed");
        for (const std::string& i : items)
            text += " \"" + i + "\"";
        Info(text);
    } else if (what == "state")
        Info("state " + t[2] + " " + StateLine(s));
    else {
        if (t.size() < 5)
            Fail(line, "usage: print hit NAME X Y");
        // Counted from the window's top left corner, as HitCodeAt expects.
        const TPoint p{Int(t, 3, line), Int(t, 4, line)};
        Info("hit " + t[2] + " " + std::to_string(p.X) + "," + std::to_string(p.Y) + " " +
             std::to_string(HitCodeAt(s.Frame, p)));
    }
    return true;
}

// The skin's messages by their names; the skin data in wParam by the name of the form holding it.
bool TShotScript::Describe(UINT msg, WPARAM w, LPARAM l, std::string& text)
{
    const TSkinMessageInfo* info = FindSkinMessage(msg);
    if (!info)
        return false;
    std::string ws = Hex(w);
    for (auto& [name, s] : FForms)
        if (reinterpret_cast<TbsSkinData*>(w) == s.Skin)
            ws = name + ".skin";
    text = std::string(info->Name) + " " + ws + " " + Hex(uintptr_t(l));
    return true;
}

}   // namespace

const char* ShotScriptUsage() { return ShotUsage; }

int RunShotScript(const std::string& File)
{
    ToolName = "formshot";
    // Lives on the stack until RunScript returns, which covers the whole use of the pointer passed
    // to it.
    TShotScript ext;
    return RunScript(File, &ext);
}
