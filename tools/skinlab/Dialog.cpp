// skinlab dialog KIND: runs one skinned dialog component headless with its properties from the options,
// drives the shown dialog with keys, typed text or a script, optionally saves its picture, and prints what
// the component returned.
#include <X11/keysym.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <span>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Dialog.h"
#include "Headless.h"
#include "Lab.h"
#include "MessageLoop.h"
#include "ScriptInput.h"
#include "TextEngine.h"
#include "X11Driver.h"
#include "X11Platform.h"
#include "Streams.h"
#include "bsDefaultSkin.h"
#include "bsDialogHandler.h"
#include "bsDialogs.h"
#include "bsSkinData.h"
#include "bsMessages.h"
#include "bsSkinShellCtrls.h"
#include "bsSkinShellCtrls_Dialogs.h"
#include "bsfilectrl.h"

namespace skinlab {

namespace {

// Builds a dialog from command line options, runs it modally and prints its outcome as name=value
// lines. The options are parsed into one record, the kind picks a run function, and the dialog's
// Execute blocks while a handler installed beforehand is told of the shown form and feeds it
// input. For the self test a second handler takes that place and a sequence of steps drives real
// windows with X events, each reporting ok or a reason. The lab has to be open and the skin
// applied before a dialog is made, and both are closed down after the run.
const char* DialogUsage =
    "usage: skinlab dialog KIND [options]\n"
    "  KIND       message, skin, folder, open, save, openpicture, savepicture\n"
    "  --skin default|none    the skin of the dialog (default: the built-in skin)\n"
    "  --test-font            every font is the 13-pixel test font\n"
    "  --home DIR --mounts FILE   the namespace's home folder and mount list; paths under the home print as ~/...\n"
    "  --press KEYS           keys pressed once the dialog is shown (comma separated: Return, Escape, Tab,\n"
    "                         Space, Shift+Escape, ...)\n"
    "  --type TEXT            text typed once the dialog is shown (before the keys)\n"
    "  --answer OK|Cancel     the answer to a question box the dialog asks\n"
    "  --script FILE          input commands run once the dialog is shown (key, type, click, advance, pump),\n"
    "                         and fs mkdir|touch|rm PATH (a file or an empty folder)\n"
    "  --out FILE.png         the shown dialog's picture\n"
    "  --x11 --selftest       (open only) drives the open dialog on DISPLAY through XTest: prints ok STEP or\n"
    "                         FAIL STEP: reason for show, location-combo, folder-double-click, back,\n"
    "                         pick-double-click, pick-typed, pick-multi, escape, overwrite-box\n"
    " message:\n"
    "  --msg TEXT --caption TEXT --dlg-type mtWarning|mtError|mtInformation|mtConfirmation|mtCustom\n"
    "  --buttons mbOK,mbCancel,...  --default-button mbX  --show-again-flag  --show-again-value 0|1\n"
    "  prints result=N (and flag=0|1 with --show-again-flag)\n"
    " skin:\n"
    "  --index N (the skin shown first) --title TEXT: the chooser over three copies of the built-in skin\n"
    "  named \"Default\", \"蓝色\" and \"Third\"\n"
    "  prints result=1|2, index=N when confirmed\n"
    " folder:\n"
    "  --dir DIR --title TEXT --toolbar --width N --height N\n"
    "  prints result=1|2, dir=DIR when confirmed, size=WxH\n"
    " open, save:\n"
    "  --dir DIR (the initial folder) --file NAME --title TEXT --filter TEXT | --filter-file FILE\n"
    "  --filter-index N --default-ext EXT --overwrite-prompt --multi --no-check-exists --hidden\n"
    "  --view icon|smallicon|list|report --width N --height N --drop-filter (the filter list dropped)\n"
    "  prints asked=NAME for each overwrite question, result=1|2, file=NAME, files=N and fileI=NAME,\n"
    "  index=N (the filter index), size=WxH\n"
    " openpicture, savepicture: as open and save without --default-ext, and\n"
    "  --stretch (the preview starts stretched) --pane-width N\n"
    "  prints also pane=N and stretch=0|1 (what the next run starts with)\n"
    "exit codes: 0 done, 1 an error, 2 a usage error\n";

[[noreturn]] void Usage(const std::string& why)
{
    // Leaves through exit, so the callers' local objects are not destroyed. Functions that return
    // a value may end with this call, as Integer does.
    std::fprintf(stderr, "skinlab dialog: %s\n%s", why.c_str(), DialogUsage);
    std::exit(2);
}

int MsgType(const std::string& s)
{
    // The position in this list is cast to TMsgDlgType by the caller, so the order must match that
    // enumeration.
    static const char* const names[] = {"mtWarning", "mtError", "mtInformation", "mtConfirmation", "mtCustom"};
    for (int i = 0; i < 5; ++i)
        if (s == names[i])
            return i;
    return -1;
}

int MsgBtn(const std::string& s)
{
    // Tries each button value in the range and compares its name, so no second list of names is
    // needed here; -1 means that none matched.
    for (int i = mbYes; i <= mbClose; ++i)
        if (s == MsgDlgBtnName(TMsgDlgBtn(i)))
            return i;
    return -1;
}

WORD KeyOf(const std::string& name)
{
    // These two names are settled here and the rest is left to the script key table. The caller
    // takes 0 for an unknown key.
    if (name == "Return")
        return VK_RETURN;
    if (name == "Escape")
        return VK_ESCAPE;
    return toolscript::KeyOfName(name);
}

// The parsed command line. Common options have fields of their own; those of the single dialog
// kinds are kept by name in Props and Flags and read where a dialog is set up.
struct TOptions {
    std::string Kind;
    std::string Skin = "default";
    bool TestFont = false;
    std::string Home, Mounts, Press, Type, Answer, Script, Out;
    // Keyed without the dashes: "--dlg-type mtError" is stored as "dlg-type" with "mtError". An
    // option given with an empty value is present, which count can tell from a missing one.
    std::map<std::string, std::string> Props;
    bool ShowAgainFlag = false;
    bool ToolBar = false;
    bool X11 = false, SelfTest = false;
    // Options without a value.
    std::set<std::string> Flags;

    std::string Prop(const char* Name, const std::string& Default = std::string()) const
    {
        // The default replaces only a missing option; an empty value that was given is returned as
        // empty.
        auto it = Props.find(Name);
        return it == Props.end() ? Default : it->second;
    }
    // A path given on the command line or in a script: "~/" stands for the home folder.
    std::string Expand(const std::string& Path) const
    {
        // With the home /tmp/h, "~/clips" becomes "/tmp/h/clips", because substr(1) keeps the
        // slash. "~name" is left alone, and without --home nothing is replaced.
        if (!Home.empty() && (Path == "~" || Path.rfind("~/", 0) == 0))
            return Home + Path.substr(1);
        return Path;
    }
    // A path as printed: under the home folder as "~/...".
    std::string Shown(const std::string& Path) const
    {
        // The reverse of Expand, which keeps the printed lines the same wherever the home folder
        // lies. The added slash stops the home /tmp/h from matching /tmp/h2/a.
        if (!Home.empty() && (Path == Home || Path.rfind(Home + "/", 0) == 0))
            return "~" + Path.substr(Home.size());
        return Path;
    }
};

// fs mkdir|touch|rm PATH: changes the file system under the shown dialog.
bool RunFsCommand(const TOptions& O, const std::vector<std::string>& t)
{
    // False means only that this is no fs command, so the caller can try the input commands; a
    // malformed or failing fs command throws.
    if (t.empty() || t[0] != "fs")
        return false;
    if (t.size() != 3)
        throw std::invalid_argument("fs mkdir|touch|rm PATH");
    const std::string path = O.Expand(toolscript::Unescape(t[2]));
    bool ok;
    // mkdir fails on an existing folder. touch opens for appending, so an existing file keeps its
    // content.
    if (t[1] == "mkdir")
        ok = ::mkdir(path.c_str(), 0777) == 0;
    else if (t[1] == "touch")
        ok = std::ofstream(path, std::ios::app).good();
    else if (t[1] == "rm")
        ok = ::remove(path.c_str()) == 0;
    else
        throw std::invalid_argument("fs mkdir|touch|rm PATH");
    if (!ok)
        throw std::runtime_error("fs " + t[1] + " " + path + " failed");
    return true;
}

// Runs the shown dialog's input: the typed text, the keys, the script; saves the picture first.
class TDriver : public TbsDialogHandler {
public:
    // Keeps a reference, so the options must outlive the driver; changes made to them after this
    // are seen.
    explicit TDriver(const TOptions& O) : FO(O) {}
    // The depth is still 0 when the box under test is requested, so that one gets no answer here.
    // Requests made after a dialog is shown are reported through OnAsked and end with the given
    // answer; without --answer they get none either.
    std::optional<int> Message(const TbsMessageRequest&) override
    {
        // A question the dialog itself asks (not the box under test): answered by --answer.
        if (FDepth > 0 && !FO.Answer.empty()) {
            if (OnAsked)
                OnAsked();
            return FO.Answer == "OK" ? mrOk : mrCancel;
        }
        return std::nullopt;
    }
    void Shown(TbsDialogKind, TForm* Form) override
    {
        // Only the first form shown gets the input. A box opened by that input comes here again
        // from inside the steps below and must not start them a second time.
        if (FDepth++ > 0)
            return;
        // The order is fixed: preparation, picture, typed text, keys, script. Messages are
        // processed after each input so that its effect is complete before the next one.
        if (BeforePicture) {
            BeforePicture(Form);
            ProcessPendingMessages();
        }
        if (!FO.Out.empty() && !RenderFormWithPopups(Form, FO.Out, true))
            throw std::runtime_error("cannot write " + FO.Out);
        if (!FO.Type.empty()) {
            Headless()->TypeText(FO.Type);
            ProcessPendingMessages();
        }
        if (!FO.Press.empty())
            for (const std::string& k : toolscript::Split(FO.Press, ',', true)) {
                std::string key = k;
                bool shift = false, ctrl = false, alt = false;
                // Strips the modifiers one at a time in any order: "Ctrl+Shift+Tab" sets ctrl,
                // then shift, and leaves "Tab" as the key.
                for (;;) {
                    if (key.rfind("Shift+", 0) == 0)
                        shift = true, key = key.substr(6);
                    else if (key.rfind("Ctrl+", 0) == 0)
                        ctrl = true, key = key.substr(5);
                    else if (key.rfind("Alt+", 0) == 0)
                        alt = true, key = key.substr(4);
                    else
                        break;
                }
                // The message names k, the key as it was written, since the modifiers have been
                // cut from key.
                const WORD vk = KeyOf(key);
                if (!vk)
                    throw std::invalid_argument("unknown key: " + k);
                Headless()->Key(vk, shift, ctrl, alt);
                ProcessPendingMessages();
            }
        if (!FO.Script.empty()) {
            std::ifstream in(FO.Script);
            if (!in)
                throw std::runtime_error("cannot read " + FO.Script);
            std::string raw;
            int line = 0;
            while (std::getline(in, raw)) {
                // Blank and comment lines are counted too, so the number in an error is the line
                // in the file.
                ++line;
                const std::string text = toolscript::StripComment(raw);
                const std::vector<std::string> t = toolscript::Tokens(text);
                if (t.empty())
                    continue;
                // The fs commands are tried first. Both functions return false for a command they
                // do not know, and only then is the line refused.
                if (!RunFsCommand(FO, t) && !toolscript::RunInputCommand(t, text))
                    throw std::invalid_argument("line " + std::to_string(line) + ": unknown command " + t[0]);
                ProcessPendingMessages();
            }
        }
    }
    // Called for each question the dialog asks.
    std::function<void()> OnAsked;
    // Runs on the shown form before its picture is taken.
    std::function<void(TForm*)> BeforePicture;

private:
    const TOptions& FO;
    // Counts the forms shown so far and is not lowered when one closes, so a driver serves a
    // single run.
    int FDepth = 0;
};

int RunMessage(const TOptions& O, TbsSkinData* SD)
{
    auto* msg = new TbsSkinMessage(Application);
    msg->SetSkinData(SD);
    msg->SetCtrlSkinData(SD);
    msg->SetShowAgainFlag(O.ShowAgainFlag);
    msg->SetShowAgainFlagValue(O.Prop("show-again-value", "0") == "1");
    const int type = MsgType(O.Prop("dlg-type", "mtInformation"));
    if (type < 0)
        Usage("bad --dlg-type");
    TMsgDlgButtons buttons;
    // A missing --buttons means an OK button, while an empty value gives an empty set.
    const std::string list = O.Prop("buttons", "mbOK");
    if (!list.empty())
        for (const std::string& b : toolscript::Split(list, ',', true)) {
            const int k = MsgBtn(b);
            if (k < 0)
                Usage("bad button " + b);
            buttons = buttons | TMsgDlgBtn(k);
        }
    const std::string text = toolscript::Unescape(O.Prop("msg", ""));
    int result;
    // A default button can only be passed through MessageDlg, which takes no caption; --caption
    // therefore has an effect only without --default-button.
    if (O.Props.count("default-button")) {
        const int d = MsgBtn(O.Prop("default-button", ""));
        if (d < 0)
            Usage("bad --default-button");
        result = msg->MessageDlg(text, TMsgDlgType(type), buttons, 0, TMsgDlgBtn(d));
    } else
        result = msg->MessageDlg2(text, O.Prop("caption", "提示"), TMsgDlgType(type), buttons, 0);
    std::printf("result=%d\n", result);
    // The flag is read after the box has closed and before the component is freed, so it holds the
    // user's choice.
    if (O.ShowAgainFlag)
        std::printf("flag=%d\n", msg->ShowAgainFlagValue() ? 1 : 0);
    msg->Free();
    return 0;
}

// Declared ahead because the skin chooser uses it before its definition.
int Integer(const TOptions& O, const char* Name, int Default);

int RunSkinChooser(const TOptions& O, TbsSkinData* SD)
{
    auto* list = new TbsCompressedSkinList(Application);
    // The three entries hold the same skin data and differ only in their description, which also
    // covers a name outside ASCII.
    for (const char* description : {"Default", "蓝色", "Third"}) {
        TbsSkinListItem* item = list->Skins()->Add();
        item->SetDescription(description);
        const std::span<const uint8_t> bytes = DefaultSkinData();
        TReadOnlyMemoryStream s(bytes.data(), int64_t(bytes.size()));
        item->Skin()->LoadFromCompressStream(&s);
    }
    auto* d = new TbsSelectSkinDialog(Application);
    d->SetSkinList(list);
    d->SetSkinData(SD);
    d->SetCtrlSkinData(SD);
    if (O.Props.count("title"))
        d->SetTitle(toolscript::Unescape(O.Prop("title")));
    const bool ok = d->Execute(Integer(O, "index", 0));
    std::printf("result=%d\n", ok ? 1 : 2);
    if (ok)
        std::printf("index=%d\n", d->SelectedSkinIndex());
    // The dialog goes before the list it was given.
    d->Free();
    list->Free();
    return 0;
}

int Integer(const TOptions& O, const char* Name, int Default)
{
    const std::string v = O.Prop(Name);
    // A missing option and an empty value both give the default.
    if (v.empty())
        return Default;
    try {
        size_t used = 0;
        const int n = std::stoi(v, &used);
        // stoi stops at the first character that is no digit: for "12px" it returns 12 with used
        // 2, but the length is 4, so the value is refused. Text without a number and values out of
        // range throw, and both end in the usage error below.
        if (used == v.size())
            return n;
    } catch (const std::exception&) {
    }
    Usage("bad --" + std::string(Name));
}

// What every shell dialog prints after its run: the result, then its own lines, then the size.
void PrintRun(const TbsSkinShellDialog* D, bool Confirmed, const std::vector<std::string>& Lines)
{
    // Prints 1 or 2 for confirmed or cancelled, with the kind's own lines between the result and
    // the size. The dialog must still exist, as the size is read from it.
    std::printf("result=%d\n", Confirmed ? 1 : 2);
    for (const std::string& l : Lines)
        std::printf("%s\n", l.c_str());
    std::printf("size=%dx%d\n", D->DialogWidth(), D->DialogHeight());
}

void ApplyShellDialogOptions(const TOptions& O, TbsSkinShellDialog* D, TbsSkinData* SD)
{
    // SD is null for --skin none and is passed on as it is.
    D->SetSkinData(SD);
    D->SetCtrlSkinData(SD);
    if (O.Props.count("title"))
        D->SetTitle(toolscript::Unescape(O.Prop("title")));
    // A size that is not given is passed as 0.
    D->SetDialogWidth(Integer(O, "width", 0));
    D->SetDialogHeight(Integer(O, "height", 0));
}

int RunFolder(const TOptions& O, TbsSkinData* SD)
{
    auto* d = new TbsSkinSelectDirectoryDialog(Application);
    ApplyShellDialogOptions(O, d, SD);
    d->SetShowToolBar(O.ToolBar);
    // The folder is expanded on the way in and shortened on the way out, so a test can use "~/" in
    // both the command and the expected output.
    d->SetDirectory(O.Expand(O.Prop("dir")));
    const bool ok = d->Execute();
    std::vector<std::string> lines;
    if (ok)
        lines.push_back("dir=" + O.Shown(d->Directory()));
    PrintRun(d, ok, lines);
    d->Free();
    return 0;
}

// The open dialog in save mode, as the save kind shows it.
class TLabSaveDialog : public TbsSkinOpenDialog {
public:
    // Sets the inherited mode while constructing, so it is in place before properties are applied
    // and the dialog runs.
    explicit TLabSaveDialog(TComponent* AOwner) : TbsSkinOpenDialog(AOwner) { FSaveMode = true; }
};

// The file dialog of a kind with the options' properties.
TbsSkinOpenDialog* MakeFileDialog(const TOptions& O, TbsSkinData* SD, bool Save, bool Picture)
{
    // Stays null for the plain dialogs. It doubles as the test for a picture dialog further down,
    // where d has only the common type.
    TbsSkinOpenPictureDialog* picture = nullptr;
    if (Picture) {
        picture = Save ? new TbsSkinSavePictureDialog(Application) : new TbsSkinOpenPictureDialog(Application);
        if (O.Props.count("default-ext"))
            Usage("the picture dialogs have no --default-ext");
        picture->SetStretchPicture(O.Flags.count("stretch") > 0);
        // The component's own width is the default, so it is unchanged without the option.
        picture->ImagePanelWidth = Integer(O, "pane-width", picture->ImagePanelWidth);
    }
    TbsSkinOpenDialog* d = picture ? picture
                           : Save  ? static_cast<TbsSkinOpenDialog*>(new TLabSaveDialog(Application))
                                   : new TbsSkinOpenDialog(Application);
    ApplyShellDialogOptions(O, d, SD);
    d->SetInitialDir(O.Expand(O.Prop("dir")));
    if (picture)
        picture->SetFileName(O.Expand(O.Prop("file")));
    else
        d->SetFileName(O.Expand(O.Prop("file")));
    if (O.Props.count("filter-file")) {
        std::ifstream in(O.Expand(O.Prop("filter-file")));
        if (!in)
            throw std::runtime_error("cannot read " + O.Prop("filter-file"));
        std::string filter((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Drops the line ends an editor leaves at the end of the file, "\r\n" included; line
        // breaks further inside stay. The file's text is used as it stands, whereas --filter is
        // unescaped.
        while (!filter.empty() && (filter.back() == '\n' || filter.back() == '\r'))
            filter.pop_back();
        d->SetFilter(filter);
    } else if (O.Props.count("filter"))
        d->SetFilter(toolscript::Unescape(O.Prop("filter")));
    d->SetFilterIndex(Integer(O, "filter-index", 1));
    if (!picture)
        d->SetDefaultExt(O.Prop("default-ext"));
    d->SetOverwritePromt(O.Flags.count("overwrite-prompt") > 0);
    d->SetMultiSelection(O.Flags.count("multi") > 0);
    // The option is negative, so the check is on unless --no-check-exists is given.
    d->SetCheckFileExists(O.Flags.count("no-check-exists") == 0);
    d->SetShowHiddenFiles(O.Flags.count("hidden") > 0);
    static const std::map<std::string, TViewStyle> views = {
        {"icon", vsIcon}, {"smallicon", vsSmallIcon}, {"list", vsList}, {"report", vsReport}};
    // Without --view the list style is used; a name outside the table ends with the usage error.
    const auto view = views.find(O.Prop("view", "list"));
    if (view == views.end())
        Usage("bad --view");
    d->ListViewStyle = view->second;
    return d;
}

// Runs a file dialog of any of the four kinds. The driver's callbacks are set before Execute,
// because the form they work on exists only while it runs.
int RunFileDialog(const TOptions& O, TbsSkinData* SD, TDriver& Driver, bool Save, bool Picture)
{
    TbsSkinOpenDialog* d = MakeFileDialog(O, SD, Save, Picture);
    auto* picture = dynamic_cast<TbsSkinOpenPictureDialog*>(d);
    // Prints at once, so the questions come before the result line in the output. The callbacks
    // hold the local d by reference and are valid only until this function returns.
    Driver.OnAsked = [&] {
        if (TbsOpenDlgForm* f = d->DlgForm())
            std::printf("asked=%s\n", O.Shown(f->OverwriteName).c_str());
    };
    if (O.Flags.count("drop-filter"))
        Driver.BeforePicture = [&](TForm*) { d->DlgForm()->FilterComboBox->DropDown(); };
    const bool ok = d->Execute();
    std::vector<std::string> lines;
    if (ok) {
        lines.push_back("file=" + O.Shown(d->FileName()));
        lines.push_back("files=" + std::to_string(d->Files()->Count()));
        // File numbers in the output start at 1: the first of two files is printed as file1.
        for (int i = 0; i < d->Files()->Count(); ++i)
            lines.push_back("file" + std::to_string(i + 1) + "=" + O.Shown(d->Files()->Strings(i)));
    }
    // The filter index and, for pictures, the pane values are printed after a cancel as well; only
    // the file names depend on a confirmed run.
    lines.push_back("index=" + std::to_string(d->FilterIndex()));
    if (picture) {
        lines.push_back("pane=" + std::to_string(picture->ImagePanelWidth));
        lines.push_back(std::string("stretch=") + (picture->DialogStretch ? "1" : "0"));
    }
    PrintRun(d, ok, lines);
    d->Free();
    return 0;
}

// Runs the shown dialogs' steps: Step for a file dialog, Box for a message box it asks.
struct TSelfTestHandler : TbsDialogHandler {
    // The callbacks are plain members so that each step of the self test can put in its own; an
    // empty one is skipped.
    std::function<void(TbsOpenDlgForm*)> Step;
    std::function<void(TForm*)> Box;
    void Shown(TbsDialogKind Kind, TForm* Form) override
    {
        // Message boxes are told apart by kind. Other forms reach Step only if they are the file
        // dialog's form.
        if (Kind == dkMessage) {
            if (Box)
                Box(Form);
        } else if (auto* f = dynamic_cast<TbsOpenDlgForm*>(Form); f && Step)
            Step(f);
    }
};

// The open dialog driven on DISPLAY through XTest: showing with the focus in the name edit, the location
// combo, folders opened by double clicks, Back, a file picked by a double click, a typed name, several files
// with Shift, Escape and the save dialog's overwrite question.
// The open and save dialogs driven on the X display as a user would, step by step.
class TOpenSelfTest {
public:
    // The steps rely on prepared folders: "~/clips" with the files and the subfolder named below,
    // and "~/snap" with the picture to be overwritten. The home folder comes from --home, without
    // which "~" is not expanded.
    TOpenSelfTest(const TOptions& O, TbsSkinData* SD) : O(O), SD(SD), clips(O.Expand("~/clips")) {}

    // Must succeed before the steps, as their mouse and key input goes through x.
    bool Open(std::string& error) { return x.Open(&error); }
    // Shared by the steps, which each assign Step before Execute. The callbacks refer to locals of
    // the step that set them, so a later dialog must not run on old ones.
    TSelfTestHandler handler;
    TSteps steps;

    // show, location-combo, folder-double-click, back, pick-double-click
    void ShowAndNavigate()
    {
        TbsSkinOpenDialog* d = dialog(false);
        handler.Step = [&](TbsOpenDlgForm* f) {
            // Kept apart from the focus test so that the report can say whether the dialog or only
            // its name edit lacks the focus.
            const bool on = shown(f);
            steps.Report("show", on && GetFocus() == f->FileNameEdit->Handle(),
                         on ? "the name edit has no focus" : "the dialog has no focus");
            const std::string home = O.Expand("~");
            click(center(f->ShellBox));
            // The list row is found through the namespace's id of the home folder, not by its
            // caption. A negative index skips the click, and the path test below then reports the
            // failure.
            const int index = f->ShellBox->IndexOfId(ShellNamespace().IdFromPath(home));
            if (PumpUntil([&] { return f->ShellBox->IsPopupVisible(); }, 3000) && index >= 0) {
                const TRect r = f->ShellBox->FListBox->ItemRect(index);
                // The item rectangle is relative to the list, so the point is turned into screen
                // coordinates: a row from 20 to 40 is clicked at height 30, 30 pixels in from its
                // left.
                click(f->ShellBox->FListBox->ClientToScreen(TPoint{r.Left + 30, (r.Top + r.Bottom) / 2}));
            }
            steps.Report("location-combo", PumpUntil([&] { return path(f) == home; }, 3000),
                         "the list shows " + path(f));
            // Entering clips is not reported by itself; if it fails, the subfolder's path cannot
            // match and the next report shows where the list stands.
            doubleClick(row(f, "clips"));
            PumpUntil([&] { return path(f) == clips; }, 3000);
            doubleClick(row(f, "子目录"));
            steps.Report("folder-double-click", PumpUntil([&] { return path(f) == clips + "/子目录"; }, 3000),
                         "the list shows " + path(f));
            click(center(f->BackToolButton));
            steps.Report("back", PumpUntil([&] { return path(f) == clips; }, 3000), "the list shows " + path(f));
            doubleClick(row(f, "片段 1.avi"));
            // The double click should close the dialog. Its outcome is judged after Execute, when
            // the file name can be read.
            PumpUntil([&] { return f->ModalResult() != mrNone; }, 3000);
        };
        const bool ok = d->Execute();
        steps.Report("pick-double-click", ok && d->FileName() == clips + "/片段 1.avi", "file=" + d->FileName());
        if (ok)
            std::printf("file=%s\n", O.Shown(d->FileName()).c_str());
        d->Free();
    }
    // pick-typed: "clip" under the AVI row.
    void PickTyped()
    {
        TbsSkinOpenDialog* d = dialog(false);
        d->SetInitialDir(clips);
        handler.Step = [&](TbsOpenDlgForm* f) {
            shown(f);
            // The row is chosen in code and not by a click, so the change handler is called by
            // hand with the combo as its sender. The filter given must have AVI at item index 4.
            f->FilterComboBox->SetItemIndex(4);
            f->FCBChange(f->FilterComboBox);
            // Only "clip" is typed, while "clip.avi" is expected: the step passes only if the
            // dialog adds the extension itself.
            type("clip");
            x.Tap(XK_Return);
            PumpUntil([&] { return f->ModalResult() != mrNone; }, 3000);
        };
        const bool ok = d->Execute();
        steps.Report("pick-typed", ok && d->FileName() == clips + "/clip.avi", "file=" + d->FileName());
        d->Free();
    }
    // pick-multi: clip.avi, Shift+click on clip.mp4, Open.
    void PickMulti()
    {
        TbsSkinOpenDialog* d = dialog(false);
        d->SetInitialDir(clips);
        d->SetMultiSelection(true);
        handler.Step = [&](TbsOpenDlgForm* f) {
            shown(f);
            click(row(f, "clip.avi"));
            // Shift is held for the second click alone. It is released before the Open button is
            // clicked, so that this click is a plain one.
            x.Key(XK_Shift_L, true);
            click(row(f, "clip.mp4"));
            x.Key(XK_Shift_L, false);
            click(center(f->OpenButton));
            PumpUntil([&] { return f->ModalResult() != mrNone; }, 3000);
        };
        const bool ok = d->Execute();
        steps.Report("pick-multi", ok && d->Files()->Count() == 2, "files=" + std::to_string(d->Files()->Count()));
        if (ok)
            std::printf("files=%d\n", d->Files()->Count());
        d->Free();
    }
    // escape
    void Escape()
    {
        TbsSkinOpenDialog* d = dialog(false);
        handler.Step = [&](TbsOpenDlgForm* f) {
            shown(f);
            x.Tap(XK_Escape);
            PumpUntil([&] { return f->ModalResult() != mrNone; }, 3000);
        };
        const bool ok = d->Execute();
        // Here success is a dialog that was not confirmed, so the reason for a failure is that it
        // was.
        steps.Report("escape", !ok, "confirmed");
        std::printf("result=%d\n", ok ? 1 : 2);
        d->Free();
    }
    // overwrite-box: the save dialog asks about snap.jpg; Escape answers Cancel and the dialog stays.
    void OverwriteBox()
    {
        TbsSkinOpenDialog* d = dialog(true);
        // Folder and filter are set here and replace what the options gave, so this step depends
        // only on the contents of "~/snap".
        d->SetInitialDir(O.Expand("~/snap"));
        d->SetFilter("JPEG|*.jpg");
        d->SetFilterIndex(1);
        d->SetOverwritePromt(true);
        // Both callbacks write to these locals by reference; that holds because they run inside
        // Execute, before this function returns.
        bool asked = false, stayed = false;
        // Runs while Step is still waiting: the Return pressed there makes the dialog ask, and the
        // box is handled from inside that wait. asked becomes true only if the box really got the
        // focus.
        handler.Box = [&](TForm* box) {
            asked = shown(box);
            x.Tap(XK_Escape);
            PumpUntil([&] { return box->ModalResult() != mrNone; }, 3000);
        };
        handler.Step = [&](TbsOpenDlgForm* f) {
            shown(f);
            type("snap");
            x.Tap(XK_Return);
            PumpUntil([&] { return asked; }, 5000);
            // Gives the answered box time to close before the dialog behind it is examined.
            Settle();
            // Has to be read before the second Escape, which closes the dialog itself; afterwards
            // a dialog that stayed could not be told from one that closed too early.
            stayed = f->ModalResult() == mrNone;
            x.Tap(XK_Escape);
            PumpUntil([&] { return f->ModalResult() != mrNone; }, 3000);
        };
        const bool ok = d->Execute();
        // All three must hold: the question came, the dialog survived the refusal, and the last
        // Escape cancelled it.
        steps.Report("overwrite-box", asked && stayed && !ok, asked ? "the dialog closed" : "no question");
        d->Free();
    }

private:
    static TPoint center(TControl* c) { return c->ClientToScreen(TPoint{c->Width() / 2, c->Height() / 2}); }
    void click(TPoint p)
    {
        x.MoveTo(p.X, p.Y);
        // Lets the pointer's move take effect before the button goes down, so that the click
        // reaches the control now under it.
        Settle(50);
        x.Click(1);
        Settle();
    }
    void doubleClick(TPoint p)
    {
        x.MoveTo(p.X, p.Y);
        Settle(50);
        // Nothing is waited for between the two clicks, since a pause could turn them into two
        // single clicks.
        x.Click(1);
        x.Click(1);
        Settle();
    }
    static TPoint row(TbsOpenDlgForm* f, const std::string& Shown)
    {
        // Finds the row by the name it displays and returns a point 4 pixels inside its label,
        // halfway down. An unknown name gives (-1, -1); the click then misses the list and the
        // step's own test reports it.
        for (int i = 0; i < f->FileListView->FolderCount(); ++i)
            if (f->FileListView->FolderAt(i)->DisplayName() == Shown) {
                const TRect r = f->FileListView->ItemDisplayRect(i, drLabel);
                return f->FileListView->ClientToScreen(TPoint{r.Left + 4, (r.Top + r.Bottom) / 2});
            }
        return TPoint{-1, -1};
    }
    void type(const std::string& Text)
    {
        // A character is sent as the key symbol of the same number, which holds for ASCII. Names
        // with other letters are therefore picked with the mouse and not typed.
        for (char c : Text)
            x.Tap((unsigned long)(unsigned char)c);
        Settle();
    }
    static std::string path(TbsOpenDlgForm* f) { return f->FileListView->Path(); }
    // Shows the form on the screen with the keyboard focus in it.
    bool shown(TForm* f)
    {
        const unsigned long xid = X11WindowOf(f->Handle());
        // X refuses the focus to a window that is not viewable, so this wait comes before the
        // request for it.
        PumpUntil([&] { return x.Viewable(xid); }, 5000);
        SetForegroundWindow(f->Handle());
        // The X server's focus and the platform layer's active window must agree; keys sent while
        // only one has changed could be lost.
        return PumpUntil([&] { return x.Focus() == xid && GetActiveWindow() == f->Handle(); }, 5000);
    }
    TbsSkinOpenDialog* dialog(bool Save) { return MakeFileDialog(O, SD, Save, false); }

    const TOptions& O;
    TbsSkinData* SD;
    const std::string clips;
    TX11Driver x;
};

int RunOpenSelfTest(const TOptions& O, TbsSkinData* SD)
{
    TOpenSelfTest t(O, SD);
    std::string error;
    if (!t.Open(error)) {
        std::printf("FAIL driver: %s\n", error.c_str());
        return 1;
    }
    // Declared after t, so it is destroyed first and the handler outlives its registration. Step's
    // forms go to this handler instead of the command's driver.
    TbsDialogHandlerScope scope(&t.handler);
    t.ShowAndNavigate();
    t.PickTyped();
    t.PickMulti();
    t.Escape();
    t.OverwriteBox();
    // The steps all run even after a failure; a single failed one makes the exit code 1.
    return t.steps.Failed ? 1 : 0;
}

}   // namespace

int RunDialogCommand(int argc, char** argv)
{
    TOptions o;
    // argv[2] is the kind, so the options start at index 3.
    if (argc < 3)
        Usage("no kind");
    if (std::string(argv[2]) == "--help" || std::string(argv[2]) == "-h") {
        std::fputs(DialogUsage, stdout);
        return 0;
    }
    o.Kind = argv[2];
    // The two tables serve all kinds together, so an option meant for another kind is accepted and
    // in general has no effect. A new option needs a place here and a reader in the function that
    // uses it.
    static const char* const valued[] = {"msg", "caption", "dlg-type", "buttons", "default-button",
                                         "show-again-value", "dir", "title", "width", "height", "file",
                                         "filter", "filter-file", "filter-index", "default-ext", "view", "pane-width", "index"};
    static const char* const flags[] = {"overwrite-prompt", "multi", "no-check-exists", "hidden", "drop-filter",
                                        "stretch"};
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves the loop's own index past the value, so the value is not parsed as an option even
        // if it starts with dashes.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                Usage("missing value of " + a);
            return argv[++i];
        };
        if (a == "--skin")
            o.Skin = next();
        else if (a == "--test-font")
            o.TestFont = true;
        else if (a == "--home")
            o.Home = next();
        else if (a == "--mounts")
            o.Mounts = next();
        else if (a == "--press")
            o.Press = next();
        else if (a == "--type")
            o.Type = next();
        else if (a == "--answer")
            o.Answer = next();
        else if (a == "--script")
            o.Script = next();
        else if (a == "--out")
            o.Out = next();
        else if (a == "--show-again-flag")
            o.ShowAgainFlag = true;
        else if (a == "--toolbar")
            o.ToolBar = true;
        else if (a == "--x11")
            o.X11 = true;
        else if (a == "--selftest")
            o.SelfTest = true;
        else if (a.rfind("--", 0) == 0 && std::find(std::begin(flags), std::end(flags), a.substr(2)) != std::end(flags))
            o.Flags.insert(a.substr(2));
        else if (a.rfind("--", 0) == 0 &&
                 std::find(std::begin(valued), std::end(valued), a.substr(2)) != std::end(valued))
            o.Props[a.substr(2)] = next();
        else
            Usage("unknown option " + a);
    }
    if (o.Skin != "default" && o.Skin != "none")
        Usage("bad --skin");
    if (!o.Answer.empty() && o.Answer != "OK" && o.Answer != "Cancel")
        Usage("bad --answer");
    TDriver driver(o);
    using TKindRun = std::function<int(const TOptions&, TbsSkinData*)>;
    // The file kinds share one function and differ in two flags: save and picture. They go through
    // lambdas because they also need the driver, which the other kinds do not take.
    const std::map<std::string, TKindRun> kinds = {
        {"message", RunMessage},
        {"skin", RunSkinChooser},
        {"folder", RunFolder},
        {"open", [&](const TOptions& O, TbsSkinData* SD) { return RunFileDialog(O, SD, driver, false, false); }},
        {"save", [&](const TOptions& O, TbsSkinData* SD) { return RunFileDialog(O, SD, driver, true, false); }},
        {"openpicture", [&](const TOptions& O, TbsSkinData* SD) { return RunFileDialog(O, SD, driver, false, true); }},
        {"savepicture", [&](const TOptions& O, TbsSkinData* SD) { return RunFileDialog(O, SD, driver, true, true); }}};
    const auto kind = kinds.find(o.Kind);
    if (kind == kinds.end())
        Usage("unknown kind " + o.Kind);
    if (!o.Home.empty()) {
        // "/tmp/h/" becomes "/tmp/h", because Shown adds the slash itself and would otherwise look
        // for two. A lone "/" is kept.
        if (o.Home.size() > 1 && o.Home.back() == '/')
            o.Home.pop_back();
        ::setenv("HOME", o.Home.c_str(), 1);
    }
    if (!o.Mounts.empty())
        SetShellMountsFile(o.Mounts);

    // Either both options are given or neither. The self test drives its own dialogs, so a picture
    // or a script is refused with it.
    if (o.X11 != o.SelfTest || (o.SelfTest && (o.Kind != "open" || !o.Out.empty() || !o.Script.empty())))
        Usage("--x11 --selftest go together, with the open kind only");
    if (!OpenLab(o.X11))
        return 1;
    // Set before the skin is applied and a dialog is made, so that their fonts are looked up with
    // the substitute in place.
    if (o.TestFont)
        SetFontSubstitute("*", "PlatformTest");
    int rc = 0;
    TbsDialogHandlerScope scope(&driver);
    try {
        ApplySkin(o.Skin);
        TbsSkinData* sd = o.Skin == "none" ? nullptr : LabSkin();
        rc = o.SelfTest ? RunOpenSelfTest(o, sd) : kind->second(o, sd);
    } catch (const std::invalid_argument& e) {
        // Must precede the general handler, since invalid_argument derives from std::exception.
        // Unknown keys and script commands arrive here and count as usage errors.
        std::fprintf(stderr, "skinlab dialog: %s\n", e.what());
        rc = 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "skinlab dialog: %s\n", e.what());
        rc = 1;
    }
    // Reached after errors as well, because the handlers above only set the exit code. The shell
    // controls are shut down while the lab is still open.
    ShellControlsShutdown();
    CloseLab();
    return rc;
}

}   // namespace skinlab
