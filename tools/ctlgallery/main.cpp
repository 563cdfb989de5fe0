// ctlgallery: renders the standard controls in their telling states on the headless backend and saves
// the picture as PNG; or runs the plain file dialog with scripted keys and answers and prints the result.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Codecs.h"
#include "ComCtrls.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Headless.h"
#include "ImgList.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "TextEngine.h"
#include "ToolMain.h"

namespace {

// Has two modes on the headless platform: it draws a form full of controls into a PNG, or it runs
// a file dialog against scripted input and prints what came of it. In the gallery each row
// function fills its own band of the form, and two of them hand back the control that
// RenderGallery needs for the final focus and popup. In the dialog mode the keys and text are
// queued before the dialog runs, and its questions go to a handler that takes the answers from a
// list. main reads the arguments, picks the mode, and shuts the platform down after either one.
const char* Usage =
    "usage: ctlgallery [--test-font] --out FILE.png\n"
    "       ctlgallery --dialog open|save [--dir DIR] [--filter F] [--filter-index N] [--default-ext E]\n"
    "                  [--options NAME,...] [--file NAME] [--title T] [--type TEXT] [--press KEY]...\n"
    "                  [--answer Yes|No|OK|Cancel]...\n"
    "  --test-font   every font is the built-in test font (pixels independent of the installed fonts)\n"
    "  --out         the gallery of controls (label, bevel, check boxes, progress bar, panel, image,\n"
    "                edits with a selection over Chinese text, memo, list box, an open combo box, the job\n"
    "                list's 25 columns, an expanded tree, tabs at the top and at the bottom) as PNG\n"
    "  --dialog      runs the plain open or save dialog: --type and --press are queued in their order,\n"
    "                each question the dialog asks is answered by the next --answer (prints\n"
    "                asked=FILE); prints result=0, or result=1 file=NAME ofExtensionDifferent=0|1\n"
    "  --options     OverwritePrompt, FileMustExist, PathMustExist, ForceShowHidden\n"
    "  --press KEY   Escape, Enter, Tab, Space, Back, Up, Down, Left, Right, Home, End or a letter\n";

// The table holds the named keys, and KeyOfName resolves the name with its help. RunDialog takes a
// result of 0 as an unknown key.
WORD KeyOf(const std::string& k)
{
    static const std::map<std::string, WORD> named{
        {"Escape", VK_ESCAPE}, {"Enter", VK_RETURN}, {"Tab", VK_TAB},   {"Space", VK_SPACE}, {"Back", VK_BACK},
        {"Up", VK_UP},         {"Down", VK_DOWN},    {"Left", VK_LEFT}, {"Right", VK_RIGHT}, {"Home", VK_HOME},
        {"End", VK_END}};
    return KeyOfName(k, named);
}

// ---- the gallery ----

template <class T>
T* Make(TWinControl* parent, TRect r)
{
    // The owner is the form around the parent, or Application where there is none, while the
    // parent decides where the control appears. The cast gives both branches one type.
    T* c = new T(parent->GetParentForm() ? static_cast<TComponent*>(parent->GetParentForm()) : Application);
    c->SetParent(parent);
    c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    return c;
}

// The job list: 25 columns, 7 visible, hidden ones 0 wide with MaxWidth 1.
void AddJobColumns(TListView* lv)
{
    struct TCol {
        const char* Caption;
        int Width;
    };
    // The order matters because AddRow4 fills the cells by position: the first eight columns take
    // the real texts, and the sixth of them is hidden. The visible widths add up to 530, within
    // the list's 570 pixels.
    static const TCol cols[] = {{"输入文件", 80},  {"视频时间", 70}, {"文件大小", 70},   {"输出文件", 80},
                                {"转换进度", 70},  {"", 0},          {"当前时间", 80},   {"转换大小", 80},
                                {"视频序号", 0},   {"视频类别", 0},  {"视频选项", 0},    {"视频编码", 0},
                                {"音频编码", 0},   {"声音频道", 0},  {"VideoTag", 0},    {"FileExt", 0},
                                {"视频分辨率", 0}, {"视频比特率", 0}, {"视频帧率", 0},   {"音频比特率", 0},
                                {"音频采样率", 0}, {"视频缩放", 0},  {"视频能否", 0},    {"TargetType", 0},
                                {"NormType", 0}};
    for (const TCol& c : cols) {
        TListColumn* col = lv->Columns()->Add();
        col->SetCaption(c.Caption);
        col->SetWidth(c.Width);
        if (c.Width == 0)
            col->SetMaxWidth(1);
    }
}

// Row 1: labels, bevels, check boxes, progress bar.
void AddRow1(TForm* f)
{
    auto* l1 = Make<TLabel>(f, Bounds(10, 10, 100, 13));
    l1->SetCaption("标签 &Label");
    auto* l2 = Make<TLabel>(f, Bounds(10, 30, 100, 13));
    l2->SetCaption("Disabled 禁用");
    l2->SetEnabled(false);
    auto* b1 = Make<TBevel>(f, Bounds(150, 8, 40, 36));
    b1->SetShape(bsBox);
    auto* b2 = Make<TBevel>(f, Bounds(200, 8, 40, 36));
    b2->SetShape(bsFrame);
    b2->SetStyle(bsRaised);
    auto* b3 = Make<TBevel>(f, Bounds(250, 8, 40, 36));
    b3->SetShape(bsLeftLine);
    const char* checks[] = {"Off", "On 开", "Grayed"};
    // The index serves as the state, so the captions must follow the order of TCheckBoxState. The
    // boxes start at 290, 380 and 470, and the last ends at 555, just before the progress bar.
    for (int i = 0; i < 3; ++i) {
        auto* cb = Make<TCheckBox>(f, Bounds(290 + i * 90, 10, 85, 17));
        cb->SetCaption(checks[i]);
        cb->SetAllowGrayed(true);
        cb->SetState(TCheckBoxState(i));
    }
    auto* pb = Make<TProgressBar>(f, Bounds(560, 10, 200, 16));
    pb->SetPosition(40);
}

// Row 2: panel, image, edits, memo.
TEdit* AddRow2(TForm* f)
{
    auto* panel = Make<TPanel>(f, Bounds(10, 50, 180, 60));
    panel->SetBevelInner(bvLowered);
    panel->SetBevelWidth(2);
    panel->SetCaption("面板 Panel");
    auto* img = Make<TImage>(f, Bounds(200, 50, 60, 60));
    TBitmap* bmp = img->Picture()->Bitmap();
    bmp->SetSize(20, 20);
    const TColor quads[] = {clRed, clLime, clBlue, clYellow};
    // q % 2 picks the column and q / 2 the row, so q = 2 paints blue at (0, 10), the lower left.
    // Stretched from 20 to 60 pixels, each quarter becomes 30 pixels wide, which makes a wrong
    // scale or offset easy to see.
    for (int q = 0; q < 4; ++q) {
        bmp->Canvas()->Brush()->SetColor(quads[q]);
        bmp->Canvas()->FillRect(Bounds((q % 2) * 10, (q / 2) * 10, 10, 10));
    }
    img->SetStretch(true);
    img->SetProportional(true);
    img->SetCenter(true);
    auto* edit = Make<TEdit>(f, Bounds(270, 50, 230, 21));
    edit->SetText("格式工厂 selection");
    auto* pass = Make<TEdit>(f, Bounds(270, 76, 110, 21));
    pass->SetPasswordChar('*');
    pass->SetText("secret");
    auto* ro = Make<TEdit>(f, Bounds(390, 76, 110, 21));
    ro->SetText("Read only");
    ro->SetReadOnly(true);
    ro->SetEnabled(false);
    auto* memo = Make<TMemo>(f, Bounds(510, 40, 250, 70));
    memo->SetScrollBars(ssVertical);
    for (const char* s : {"#1.4: 日志 Log line one", "#1.4: a line long enough to wrap at the memo's right edge",
                          "#1.6: 第三行", "#1.4: four", "#1.4: five"})
        memo->Lines()->Add(s);
    // RenderGallery gives this edit the focus and the selection once all rows exist.
    return edit;
}

// Row 3: list box, combo (opened), tree.
TComboBox* AddRow3(TForm* f)
{
    auto* lb = Make<TListBox>(f, Bounds(10, 120, 150, 100));
    for (const char* s : {"rOde格式", "iPhone格式", "iPod格式", "Android格式", "PSP格式", "3GP格式", "APPLE格式"})
        lb->Items()->Add(s);
    // Counted from 0, so this selects the iPod entry.
    lb->SetItemIndex(2);
    auto* combo = Make<TComboBox>(f, Bounds(170, 120, 160, 21));
    combo->SetStyle(csDropDownList);
    for (const char* s : {"MP4格式", "AVI格式", "MKV格式", "音频格式", "视频格式"})
        combo->Items()->Add(s);
    combo->SetItemIndex(1);
    auto* tree = Make<TTreeView>(f, Bounds(590, 120, 170, 190));
    TTreeNode* root = tree->Items()->Add(nullptr, "Computer");
    TTreeNode* home = tree->Items()->AddChild(root, "Home 主目录");
    for (const char* s : {"视频", "Music", "Pictures"})
        tree->Items()->AddChild(home, s);
    TTreeNode* media = tree->Items()->AddChild(root, "media");
    tree->Items()->AddChild(media, "usb");
    TTreeNode* lazy = tree->Items()->AddChild(root, "lazy");
    // Claims children without having any, to show a node whose content would be loaded only on
    // expansion.
    lazy->SetHasChildren(true);
    // The argument false opens this level only, so "media" stays closed over its child while
    // "Home" is opened by a call of its own.
    root->Expand(false);
    home->Expand(false);
    tree->SetSelected(home->Item(0));
    // The focus goes to the edit in the end, so the selected node would otherwise lose its
    // highlight.
    tree->SetHideSelection(false);
    // The caller opens the list later, after the other rows have been added.
    return combo;
}

// Row 4: the job list.
void AddRow4(TForm* f)
{
    auto* lv = Make<TListView>(f, Bounds(10, 320, 570, 120));
    // Columns, grid lines and sub-items show only in the report view.
    lv->SetViewStyle(vsReport);
    lv->SetGridLines(true);
    lv->SetRowSelect(true);
    lv->SetReadOnly(true);
    lv->SetHideSelection(false);
    AddJobColumns(lv);
    // Each row holds the texts of columns 0 to 7. The sixth text falls in the hidden column and is
    // empty in every row.
    const char* rows[][8] = {{"/home/v/clip.mp4", "00:01:05", "12.5MB", "clip.3gp", "45%", "", "00:00:29", "5.61MB"},
                             {"/home/v/旅行.avi", "00:10:00", "700MB", "旅行.3gp", "N/A", "", "", ""},
                             {"/home/v/a very long input name.mkv", "N/A", "1.02MB", "a very long input name.3gp", "100%",
                              "", "", ""}};
    for (auto& r : rows) {
        TListItem* it = lv->Items()->Add();
        it->SetCaption(r[0]);
        // Column 0 is the item's caption, so column c is sub-item c - 1.
        for (int c = 1; c < 8; ++c)
            it->SubItems()->Add(r[c]);
        // Adds 17 more, which with the 7 above and the caption fills all 25 columns. The word
        // would show up in the picture if a column of width 0 were drawn after all.
        for (int c = 8; c < 25; ++c)
            it->SubItems()->Add("hidden");
    }
    // The second row is selected, the one with Chinese text, so the highlight is seen over it.
    lv->Items()->Item(1)->SetSelected(true);
}

// Row 5: tabs at the top (with a scroller) and at the bottom.
void AddRow5(TForm* f)
{
    // Side 0 is the control at x = 10 with six pages and tabs on top; side 1 is at x = 300 with
    // three pages and tabs below.
    for (int side = 0; side < 2; ++side) {
        auto* pc = Make<TPageControl>(f, Bounds(10 + side * 290, 450, 280, 140));
        pc->SetTabPosition(side ? tpBottom : tpTop);
        const int pages = side ? 3 : 6;
        for (int i = 0; i < pages; ++i) {
            // Made without Make because a sheet joins its page control through SetPageControl and
            // is given no bounds here.
            auto* sheet = new TTabSheet(f);
            sheet->SetPageControl(pc);
            // Page 0 gets the Chinese caption alone, the others "Page " and their number, such as
            // "Page 2".
            sheet->SetCaption(std::string(i == 0 ? "常规" : "Page ") + (i ? std::to_string(i) : ""));
            auto* l = Make<TLabel>(sheet, Bounds(8, 8, 100, 13));
            l->SetCaption("Sheet " + std::to_string(i));
        }
        // Not the first page, so that the active tab has a neighbour on both sides.
        pc->SetActivePageIndex(1);
    }
}

TSurfacePtr RenderGallery()
{
    auto* f = new TForm(Application);
    f->SetBorderStyle(bsNone);
    // The last row ends at 450 + 140 = 590, so a control that is moved or added must stay within
    // 600.
    f->SetBounds(0, 0, 780, 600);
    // By the Windows convention a negative height gives the size of the characters, not of the
    // whole line cell.
    f->Font()->SetHeight(-13);
    f->Show();
    AddRow1(f);
    TEdit* edit = AddRow2(f);
    TComboBox* combo = AddRow3(f);
    AddRow4(f);
    AddRow5(f);

    // The new controls handle their pending messages before the focus and the popup depend on
    // them.
    ProcessPendingMessages();
    // The focus last: the edit shows its selection over the Chinese text and the caret.
    edit->SetFocus();
    edit->SetSelStart(0);
    edit->SetSelLength(2);
    // Opened after the focus has been set, and the list's highlight is then put on item 3, away
    // from item 1 that AddRow3 chose.
    combo->SetDroppedDown(true);
    combo->DropList()->SetItemIndex(3);
    // The popup has only just opened, so its messages must run before it is captured.
    ProcessPendingMessages();

    // The form and, over it, the popups it owns (the open combo's list).
    return FormWithPopups(f->Handle(), true);
}

// ---- the dialog ----

struct TAnswers : TMessageBoxHandler {
    // Used up in order, one for each question; Next is the index of the one to give next.
    std::vector<int> Answers;
    size_t Next = 0;
    std::string Asked;
    int Show(HWND, const std::string& text, const std::string&, UINT) override
    {
        // A question such as "/tmp/a.mp4 already exists." is recorded as asked=/tmp/a.mp4, and any
        // other text in full after box=. Several entries are separated by a space.
        const size_t cut = text.find(" already exists.");
        Asked += (Asked.empty() ? "" : " ") + (cut != std::string::npos ? "asked=" + text.substr(0, cut) : "box=" + text);
        // Once the answers run out, each further question is cancelled, so a run with too few
        // answers does not wait for a user.
        return Next < Answers.size() ? Answers[Next++] : IDCANCEL;
    }
};

int RunDialog(const std::string& kind, const std::map<std::string, std::string>& opt,
              const std::vector<std::pair<bool, std::string>>& input, const std::vector<std::string>& answers)
{
    TAnswers handler;
    // The names are turned into button codes before the dialog exists; an unknown one ends the run
    // with the usage exit code 2.
    for (const auto& a : answers) {
        static const std::map<std::string, int> ids{{"Yes", IDYES}, {"No", IDNO}, {"OK", IDOK}, {"Cancel", IDCANCEL}};
        auto it = ids.find(a);
        if (it == ids.end()) {
            std::fprintf(stderr, "ctlgallery: unknown answer %s\n", a.c_str());
            return 2;
        }
        handler.Answers.push_back(it->second);
    }
    SetMessageBoxHandler(&handler);
    // main has already limited the kind to open or save, so everything but "save" means open.
    TOpenDialog* dlg = kind == "save" ? new TSaveDialog(Application) : new TOpenDialog(Application);
    // An option that was not given reads as an empty string, which the setters below receive as it
    // is.
    auto get = [&](const char* k) {
        auto it = opt.find(k);
        return it == opt.end() ? std::string() : it->second;
    };
    dlg->SetInitialDir(get("dir"));
    dlg->SetFilter(get("filter"));
    dlg->SetDefaultExt(get("default-ext"));
    dlg->SetFileName(get("file"));
    dlg->SetTitle(get("title"));
    // Without the option the dialog keeps its own filter index; a text that is not a number counts
    // as 1.
    if (!get("filter-index").empty())
        dlg->SetFilterIndex(StrToIntDef(get("filter-index"), 1));
    // The named options are added to this one, so it is set in every run.
    TOpenOptions options = ofHideReadOnly;
    static const std::map<std::string, TOpenOptions> names{{"OverwritePrompt", ofOverwritePrompt},
                                                           {"FileMustExist", ofFileMustExist},
                                                           {"PathMustExist", ofPathMustExist},
                                                           {"ForceShowHidden", ofForceShowHidden}};
    std::string list = get("options");
    // For "OverwritePrompt,PathMustExist" the comma is at 15, so the next name starts at 16; with
    // no comma left, start moves to the end and the loop stops. An empty name between two commas
    // is an unknown option, while a single trailing comma is accepted.
    for (size_t start = 0; start < list.size();) {
        size_t comma = list.find(',', start);
        const std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        auto it = names.find(name);
        if (it == names.end()) {
            std::fprintf(stderr, "ctlgallery: unknown option %s\n", name.c_str());
            return 2;
        }
        options |= it->second;
        start = comma == std::string::npos ? list.size() : comma + 1;
    }
    dlg->SetOptions(options);
    // Everything is queued before Execute, because that call returns only when the dialog has
    // closed and leaves no later moment to type. The flag tells a key press from text, and one
    // list keeps the two in their order on the command line.
    for (const auto& [isKey, v] : input) {
        if (!isKey) {
            Headless()->TypeText(v);
            continue;
        }
        const WORD k = KeyOf(v);
        if (!k) {
            std::fprintf(stderr, "ctlgallery: unknown key %s\n", v.c_str());
            return 2;
        }
        Headless()->Key(k);
    }
    const bool ok = dlg->Execute();
    std::string out = handler.Asked;
    // Questions come first, so an accepted overwrite prints asked=/tmp/a.mp4 result=1
    // file=/tmp/a.mp4 and then the extension flag.
    out += std::string(out.empty() ? "" : " ") + "result=" + (ok ? "1" : "0");
    if (ok)
        out += " file=" + dlg->FileName() + " ofExtensionDifferent=" + ((dlg->Options() & ofExtensionDifferent) ? "1" : "0");
    std::printf("%s\n", out.c_str());
    SetMessageBoxHandler(nullptr);
    // A cancelled dialog also ends with 0; callers read the outcome from result= in the printed
    // line.
    return 0;
}

}   // namespace

int main(int argc, char** argv)
{
    bool testFont = false;
    std::string out, dialog;
    std::map<std::string, std::string> opt;
    // True marks a key name, false a text to type.
    std::vector<std::pair<bool, std::string>> input;
    std::vector<std::string> answers;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&] { return NextArg(i, argc, argv, Usage); };
        if (a == "--test-font")
            testFont = true;
        else if (a == "--out")
            out = next();
        else if (a == "--dialog")
            dialog = next();
        else if (a == "--dir" || a == "--filter" || a == "--filter-index" || a == "--default-ext" || a == "--options" ||
                 a == "--file" || a == "--title")
            opt[a.substr(2)] = next();
        else if (a == "--type")
            input.push_back({false, next()});
        else if (a == "--press")
            input.push_back({true, next()});
        else if (a == "--answer")
            answers.push_back(next());
        else
            return HelpOrUsageError(a, Usage);
    }
    // One of the two modes must be chosen. If both are given, the dialog runs and --out is not
    // used.
    if ((out.empty() && dialog.empty()) || (!dialog.empty() && dialog != "open" && dialog != "save")) {
        std::fputs(Usage, stderr);
        return 2;
    }
    TPlatform::InitHeadless();
    InitApplication();
    // Set before either mode creates a form or dialog, so their text uses the test font from the
    // start.
    if (testFont)
        SetFontSubstitute("*", "PlatformTest");
    int rc = 0;
    if (!dialog.empty())
        rc = RunDialog(dialog, opt, input, answers);
    else {
        TSurfacePtr s = RenderGallery();
        // One opaque value for each pixel. Widening the width first makes the product a size_t
        // instead of an int.
        std::vector<uint8_t> alpha(size_t(s->Width()) * s->Height(), 255);
        TBytes png;
        try {
            png = EncodePng(*s, alpha.data(), 6);
        } catch (...) {
            rc = 1;
        }
        // After a failed encoding the output file is not opened, so an existing one is not
        // truncated; the null pointer then leads to the same error message.
        FILE* fp = rc ? nullptr : std::fopen(out.c_str(), "wb");
        if (!fp || std::fwrite(png.data(), 1, png.size(), fp) != png.size()) {
            std::fprintf(stderr, "ctlgallery: cannot write %s\n", out.c_str());
            rc = 1;
        }
        // Buffered data may reach the disk only on closing, so a full disk can show up here first.
        if (fp && std::fclose(fp) != 0)
            rc = 1;
    }
    DoneApplication();
    TPlatform::Shutdown();
    return rc;
}
