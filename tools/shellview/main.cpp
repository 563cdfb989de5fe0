// shellview: prints what the shell views and the file controls show for a folder, runs their watcher,
// renders their gallery as PNG, or drives them on X through a self-test.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Codecs.h"
#include "Forms.h"
#include "Headless.h"
#include "MessageLoop.h"
#include "Shellview.h"
#include "SystemActions.h"
#include "TextEngine.h"
#include "ToolMain.h"
#include "Threads.h"
#include "X11Platform.h"
#include "bsSkinShellCtrls.h"
#include "bsfilectrl.h"

namespace {

// Goes to stderr with exit code 2 when a TUsageError is caught, whether the command line itself is
// wrong or a command rejects its operands. Nothing ties this text to the code, so a new command or
// option has to be added here as well as in Commands or ParseArgs.
const char* Usage =
    "usage: shellview [--mounts FILE] COMMAND ...\n"
    "  list DIR [--mask M] [--click N]...  the file list in report style: its columns, then per row the\n"
    "                                      caption, the sub-items and the image (tab-separated); each --click\n"
    "                                      clicks the header of column N\n"
    "  find DIR PREFIX                     the index of the first row whose name begins with PREFIX\n"
    "  tree PATH                           the folder tree with PATH selected: its shown nodes (+ expanded,\n"
    "                                      * selected, > a button)\n"
    "  combo PATH                          the location combo on PATH: indent and caption per row (* selected)\n"
    "  drives                              the drive combo's rows\n"
    "  dirs DIR                            the directory list's rows (* the current folder)\n"
    "  files DIR [--mask M] [--type T,...] the file list box's rows; T: normal, readonly, hidden, system,\n"
    "                                      volumeid, directory, archive\n"
    "  filter --file F                     the filter combo's rows for the filter text in F (description, mask)\n"
    "  menu PATH                           the verbs of the item's menu\n"
    "  open PATH                           opens the item as a double click would: the recorded action\n"
    "  watch DIR --for MS                  \"change\" for every report of the watcher on DIR, \"ended\" when it\n"
    "                                      ends, for MS milliseconds\n"
    "  gallery --root DIR --folder DIR [--skin default|none] [--test-font] --out PNG\n"
    "                                      every view and control linked on one form, the combo dropped down\n"
    "  --x11 --selftest                    drives the views on DISPLAY through XTest (on a tree of its own):\n"
    "                                      prints ok STEP or FAIL STEP\n"
    "  --mounts FILE                       the mount table the namespace reads (in the format of /proc/mounts)\n";

// Carries no text, since the answer to it is the usage text. It does not derive from
// std::exception, so main needs a handler of its own for it beside the general one.
struct TUsageError {};

// Positional[0] is the command name, so each command compares the size with one more than its
// operands. Options is keyed by the full name with its dashes and keeps every value in the order
// given, which is what lets --click be repeated.
struct TArgs {
    std::vector<std::string> Positional;
    std::map<std::string, std::vector<std::string>> Options;
    bool TestFont = false;
    bool X11 = false;
    bool SelfTest = false;

    const std::string& One(const std::string& Name) const
    {
        // The last value wins: "--mask *.c --mask *.h" gives "*.h". The static empty string lets
        // an absent option be returned by reference too.
        static const std::string none;
        auto it = Options.find(Name);
        return it == Options.end() || it->second.empty() ? none : it->second.back();
    }
    bool Has(const std::string& Name) const { return Options.count(Name) > 0; }
};

// Options may stand before or after the command. An unknown word beginning with "--", or a valued
// option with nothing after it, is a usage error; a lone "--" or a word with one dash counts as
// positional.
TArgs ParseArgs(int argc, char** argv)
{
    // The options that take a value. A name not listed here, and not one of the three flags tested
    // below, is refused as unknown.
    static const char* valued[] = {"--mask", "--click", "--type", "--file", "--for", "--root", "--folder", "--skin",
                                   "--out", "--mounts"};
    TArgs a;
    for (int i = 1; i < argc; ++i) {
        const std::string s = argv[i];
        if (s == "--test-font")
            a.TestFont = true;
        else if (s == "--x11")
            a.X11 = true;
        else if (s == "--selftest")
            a.SelfTest = true;
        else if (s.size() > 2 && s.compare(0, 2, "--") == 0) {
            bool known = false;
            for (const char* v : valued)
                known |= s == v;
            if (!known || i + 1 >= argc)
                throw TUsageError();
            // The increment consumes the value so it is not read again as an argument of its own.
            // The value is taken as it stands: "--mask --x11" sets the mask to "--x11" and leaves
            // X11 false.
            a.Options[s].push_back(argv[++i]);
        } else
            a.Positional.push_back(s);
    }
    return a;
}

// Gives zero or more: text that TryStrToInt refuses and negative numbers both end as a usage
// error, so callers need to check the upper bound alone.
int Number(const std::string& S)
{
    int v = 0;
    if (!TryStrToInt(S, v) || v < 0)
        throw TUsageError();
    return v;
}

// A shown form for the command's control.
TForm* NewForm()
{
    auto* f = new TForm(Application);
    f->SetBorderStyle(bsNone);
    f->SetBounds(0, 0, 640, 480);
    f->Show();
    // Handles the messages that creating and showing the form queued, before a command puts its
    // control on it.
    ProcessPendingMessages();
    return f;
}

// T needs a constructor taking the form. The form is both owner and parent of the control, so the
// commands do not free what they make here.
template <class T>
T* Make(TForm* F, int X, int Y, int W, int H)
{
    T* c = new T(F);
    c->SetParent(F);
    c->SetBounds(X, Y, W, H);
    return c;
}

// The line is passed as an argument and not as the format, so a file name holding a percent sign
// is printed unchanged.
void Put(const std::string& Line) { std::printf("%s\n", Line.c_str()); }

// ---- commands ----

int ListCommand(const TArgs& A)
{
    if (A.Positional.size() != 2)
        throw TUsageError();
    TForm* f = NewForm();
    auto* l = Make<TbsSkinFileListView>(f, 0, 0, 640, 480);
    l->SetViewStyleProp(vsReport);
    if (A.Has("--mask"))
        l->SetMask(A.One("--mask"));
    l->SetRoot(A.Positional[1]);
    if (A.Has("--click"))
        for (const std::string& c : A.Options.at("--click")) {
            // Clicks run in command-line order on the same list, so "--click 1 --click 1" clicks
            // one header twice. Columns count from 0: with four columns, 0 to 3 are accepted. A
            // number too high is an Exception and not a usage error, because the column count is
            // known only once the list exists.
            const int n = Number(c);
            if (n >= l->Columns()->Count())
                throw Exception(Format("no column %d", n));
            l->ColClick(l->Columns()->Items(n));
        }
    std::string columns;
    for (int i = 0; i < l->Columns()->Count(); ++i)
        columns += (i ? " " : "") + l->Columns()->Items(i)->Caption();
    Put(columns);
    for (int i = 0; i < l->Items()->Count(); ++i) {
        TListItem* item = l->Items()->Item(i);
        std::string row = item->Caption();
        for (int c = 0; c < item->SubItems()->Count(); ++c)
            row += "\t" + item->SubItems()->Strings(c);
        // The image index closes the row, so a row with three sub-items has five tab-separated
        // fields. The column line above the rows is separated by spaces instead.
        Put(row + "\t" + std::to_string(item->ImageIndex()));
    }
    return 0;
}

int FindCommand(const TArgs& A)
{
    if (A.Positional.size() != 3)
        throw TUsageError();
    TForm* f = NewForm();
    auto* l = Make<TbsSkinFileListView>(f, 0, 0, 640, 480);
    l->SetRoot(A.Positional[1]);
    // Searches from row 0 by partial string and prints whatever index the list returns, without
    // interpreting it.
    Put(std::to_string(l->OwnerDataFind(ifPartialString, A.Positional[2], TPoint{0, 0}, nullptr, 0, sdAll, true)));
    return 0;
}

int TreeCommand(const TArgs& A)
{
    if (A.Positional.size() != 2)
        throw TUsageError();
    TForm* f = NewForm();
    auto* t = Make<TbsSkinDirTreeView>(f, 0, 0, 640, 480);
    t->SetPath(A.Positional[1]);
    for (TTreeNode* n = t->Items()->GetFirstNode(); n; n = n->GetNext()) {
        // GetNext walks nodes inside collapsed branches too, so a node counts as shown only when
        // every ancestor is expanded; one collapsed grandparent is enough to hide it. A node
        // without a parent is shown.
        bool shown = true;
        for (TTreeNode* p = n->Parent(); p; p = p->Parent())
            shown &= p->Expanded();
        // Two spaces per level, then the marks: a selected, collapsed node with children at level
        // 2 prints as four spaces, "*", its text and " >".
        if (shown)
            Put(std::string(size_t(n->Level()) * 2, ' ') + (n->Selected() ? "*" : "") + (n->Expanded() ? "+" : "") +
                n->Text() + (n->HasChildren() && !n->Expanded() ? " >" : ""));
    }
    return 0;
}

int ComboCommand(const TArgs& A)
{
    if (A.Positional.size() != 2)
        throw TUsageError();
    TForm* f = NewForm();
    auto* c = Make<TbsSkinShellComboBox>(f, 0, 0, 300, 22);
    c->SetPath(A.Positional[1]);
    for (int i = 0; i < c->ItemsEx()->Count(); ++i) {
        const TbsItemEx* r = c->ItemsEx()->GetItemEx(i);
        Put(std::to_string(r->Indent) + " " + (i == c->ItemIndex() ? "*" : "") + r->Caption);
    }
    return 0;
}

int DrivesCommand(const TArgs& A)
{
    if (A.Positional.size() != 1)
        throw TUsageError();
    TForm* f = NewForm();
    auto* d = Make<TbsSkinDriveComboBox>(f, 0, 0, 300, 22);
    // The command sets nothing on the combo, so the rows are what it fills in by itself. Messages
    // pending since its creation are handled before they are read.
    ProcessPendingMessages();
    for (int i = 0; i < d->Items()->Count(); ++i)
        Put(d->Items()->Strings(i));
    return 0;
}

int DirsCommand(const TArgs& A)
{
    if (A.Positional.size() != 2)
        throw TUsageError();
    TForm* f = NewForm();
    auto* d = Make<TbsSkinDirectoryListBox>(f, 0, 0, 300, 400);
    d->SetDirectory(A.Positional[1]);
    for (int i = 0; i < d->Items()->Count(); ++i)
        Put((i == d->ItemIndex() ? "*" : "") + d->Items()->Strings(i));
    return 0;
}

int FilesCommand(const TArgs& A)
{
    if (A.Positional.size() != 2)
        throw TUsageError();
    TbsFileType type = bsftNormal;
    if (A.Has("--type")) {
        static const std::map<std::string, TbsFileAttr> names{
            {"normal", bsftNormal},     {"readonly", bsftReadOnly},   {"hidden", bsftHidden}, {"system", bsftSystem},
            {"volumeid", bsftVolumeID}, {"directory", bsftDirectory}, {"archive", bsftArchive}};
        // A given --type replaces the default instead of adding to it, so "normal" must be named
        // if it is wanted along with others.
        type = 0;
        // The added comma closes the last name, so the loop needs no case for the end:
        // "hidden,system," yields [0,6) and [7,13). An empty name, from an empty value or a
        // doubled comma, is not in the table and is a usage error.
        std::string list = A.One("--type") + ",";
        for (size_t at = 0, comma; (comma = list.find(',', at)) != std::string::npos; at = comma + 1) {
            auto it = names.find(list.substr(at, comma - at));
            if (it == names.end())
                throw TUsageError();
            type |= it->second;
        }
    }
    TForm* f = NewForm();
    auto* l = Make<TbsSkinFileListBox>(f, 0, 0, 300, 400);
    l->SetFileType(type);
    if (A.Has("--mask"))
        l->SetMask(A.One("--mask"));
    l->ChangeFolder(A.Positional[1]);
    for (int i = 0; i < l->Items()->Count(); ++i)
        Put(l->Items()->Strings(i));
    return 0;
}

int FilterCommand(const TArgs& A)
{
    if (A.Positional.size() != 1 || !A.Has("--file"))
        throw TUsageError();
    TStringList text;
    text.LoadFromFile(A.One("--file"));
    std::string filter;
    // Lines are joined with nothing between them, so a long filter may be broken over several
    // lines of the file without the breaks becoming part of it.
    for (int i = 0; i < text.Count(); ++i)
        filter += text.Strings(i);
    TForm* f = NewForm();
    auto* c = Make<TbsSkinFilterComboBox>(f, 0, 0, 300, 22);
    c->SetFilter(filter);
    // Descriptions and masks are parallel lists: row i of one belongs to row i of the other.
    for (int i = 0; i < c->Items()->Count(); ++i)
        Put(c->Items()->Strings(i) + "\t" + c->MaskList->Strings(i));
    return 0;
}

// The caller owns the item and has to Free it, as both commands using it do.
TbsShellFolder* ItemOf(const std::string& Path)
{
    return CreateFolderFromIdList(ParsePathOrRaise(Path, false));
}

int MenuCommand(const TArgs& A)
{
    if (A.Positional.size() != 2)
        throw TUsageError();
    TbsShellFolder* item = ItemOf(A.Positional[1]);
    std::string verbs;
    // The verbs are copied into a string while the item is alive, so they can be printed after it
    // is freed.
    for (const TbsShellVerb& v : ShellVerbsOf(item))
        verbs += (verbs.empty() ? "" : " ") + v.Verb;
    item->Free();
    Put(verbs);
    return 0;
}

int OpenCommand(const TArgs& A)
{
    if (A.Positional.size() != 2)
        throw TUsageError();
    // Receives the system actions while the item's default action runs, so what opening would do
    // comes out as printed lines. It is a local, hence the nullptr that takes its pointer out
    // afterwards.
    TSystemActionsRecorder recorder;
    SetSystemActions(&recorder);
    TbsShellFolder* item = ItemOf(A.Positional[1]);
    item->ExecuteDefault();
    item->Free();
    SetSystemActions(nullptr);
    for (const std::string& line : recorder.Lines())
        Put(line);
    return 0;
}

int WatchCommand(const TArgs& A)
{
    if (A.Positional.size() != 2 || !A.Has("--for"))
        throw TUsageError();
    const int ms = Number(A.One("--for"));
    auto* n = new TbsShellChangeNotifier(nullptr);
    n->SetWatchSubTree(false);
    n->SetRoot(A.Positional[1]);
    n->SetOnChange(TThreadMethod::FromCallable([] {
        Put("change");
        // Stdout to a pipe is block buffered; without the flush a reader would see the reports
        // only when the program ends.
        std::fflush(stdout);
    }));
    // Tells the two ends of the wait apart: it is set when the watcher has stopped and stays false
    // when the time ran out, so "ended" is printed for the first case alone.
    bool ended = false;
    Dispatcher().WaitFor(
        [&] {
            ended = !n->Watching();
            return ended;
        },
        uint32_t(ms));
    if (ended)
        Put("ended");
    // Created without an owner, so it is freed here.
    n->Free();
    return 0;
}

int GalleryCommand(const TArgs& A)
{
    const std::string skin = A.Has("--skin") ? A.One("--skin") : "default";
    if (A.Positional.size() != 1 || !A.Has("--root") || !A.Has("--folder") || !A.Has("--out") ||
        (skin != "default" && skin != "none"))
        throw TUsageError();
    // The skin data needs an owner before the gallery's own form exists, so a second form, not
    // shown here, holds it.
    auto* owner = new TForm(Application);
    TbsSkinData* data = skin == "default" ? shellview::LoadDefaultSkinData(owner) : nullptr;
    TForm* f = shellview::BuildGallery(A.One("--root"), A.One("--folder"), data);
    ProcessPendingMessages();
    // The form and, over it, the popups it owns (the open combo's list).
    TSurfacePtr all = FormWithPopups(f->Handle(), false);
    // One byte per pixel, all opaque. The cast comes before the product so the size is computed in
    // size_t and not in int.
    std::vector<uint8_t> alpha(size_t(all->Width()) * all->Height(), 255);
    const TBytes png = EncodePng(*all, alpha.data(), 6);
    FILE* fp = std::fopen(A.One("--out").c_str(), "wb");
    // A failed open leaves ok false without touching the null pointer. The result of fclose counts
    // as well, because buffered bytes may reach the disk, and fail, only then.
    bool ok = fp && std::fwrite(png.data(), 1, png.size(), fp) == png.size();
    if (fp)
        ok &= std::fclose(fp) == 0;
    if (!ok)
        throw Exception("cannot write " + A.One("--out"));
    return 0;
}

// Keyed by the first positional word. The main function checks that the key exists before calling
// at(), so an unknown command ends as a usage error and not as an out_of_range.
const std::map<std::string, std::function<int(const TArgs&)>> Commands{
    {"list", ListCommand},     {"find", FindCommand}, {"tree", TreeCommand}, {"combo", ComboCommand},
    {"drives", DrivesCommand}, {"dirs", DirsCommand}, {"files", FilesCommand}, {"filter", FilterCommand},
    {"menu", MenuCommand},     {"open", OpenCommand}, {"watch", WatchCommand}, {"gallery", GalleryCommand},
};

}   // namespace

// Arguments are judged before any platform is started, so a bad command line returns 2 with
// nothing to undo. After that 1 stands for a failed X start or an exception, and otherwise the
// command's or the self-test's own result is returned.
int main(int argc, char** argv)
{
    TArgs args;
    std::function<int(const TArgs&)> command;
    try {
        args = ParseArgs(argc, argv);
        // The two flags go together: --selftest without --x11, --x11 with a command, and
        // --selftest with a positional word are all refused.
        if (args.SelfTest) {
            if (!args.X11 || !args.Positional.empty())
                throw TUsageError();
        } else {
            if (args.X11 || args.Positional.empty() || !Commands.count(args.Positional[0]))
                throw TUsageError();
            command = Commands.at(args.Positional[0]);
        }
    } catch (const TUsageError&) {
        std::fputs(Usage, stderr);
        return 2;
    }
    // Set before the platform and the controls start, so the namespace is not read with another
    // mount table first.
    if (args.Has("--mounts"))
        SetShellMountsFile(args.One("--mounts"));
    if (args.X11) {
        InstallTerminationSignals();
        std::string error;
        if (!InitX11Platform(&error)) {
            std::fprintf(stderr, "shellview: %s\n", error.c_str());
            return 1;
        }
    } else
        TPlatform::InitHeadless();
    InitApplication();
    // Comes before the command creates its controls, so text is measured and drawn with the
    // substitute from the start.
    if (args.TestFont)
        SetFontSubstitute("*", "PlatformTest");
    int rc = 0;
    try {
        rc = args.SelfTest ? shellview::RunSelfTest() : command(args);
    } catch (const TUsageError&) {
        std::fputs(Usage, stderr);
        rc = 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "shellview: %s\n", e.what());
        rc = 1;
    }
    // Results are written out before the teardown, which then runs in order: application, shell
    // controls, platform. The platform goes last because the other two were running on it.
    std::fflush(stdout);
    DoneApplication();
    ShellControlsShutdown();
    TPlatform::Shutdown();
    return rc;
}
