// The tracer's standard controls: forms and controls made by name, their properties, methods and
// events, the named hooks, and the printing of their text, selection, items and scroll state.
#include <algorithm>
#include <cctype>
#include <functional>
#include <sstream>

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "TextEngine.h"
#include "WinScript.h"

namespace wintrace {

namespace {

// One control or form that the script knows by name. Commands look it up in Ctls by that name, and
// Register writes the entry afresh. The pointer does not own the control: a control belongs to its
// owner component, and forms made by tform are freed in EndControls.
struct TCtl {
    std::string Name;
    TControl* Control = nullptr;
    // Set once RecordControl has pushed its message hook for this entry. RecordControl returns at
    // once for an entry that has it set.
    bool Recording = false;
};

// Keyed by script name. Forms are in here beside their controls, so a form can serve as PARENT in
// the control command and can be used with set, call and print.
std::map<std::string, TCtl> Ctls;
// Forms created by tform, which EndControls has to free. Forms handed in through RegisterForm are
// not added, so they stay with the tool that built them.
std::vector<TForm*> MadeForms;
// True while the font substitute made by the first tform is in force, so that it is made once and
// EndControls knows to take it back.
bool TestFontSet = false;

// Fail does not return, so the iterator is valid at the return and callers need no null check for
// an unknown name.
TControl* NeedCtl(const std::string& name, int line)
{
    auto it = Ctls.find(name);
    if (it == Ctls.end())
        Fail(line, "no control " + name);
    return it->second.Control;
}

// Casts to the class a command needs and ends the script if the control is of another class. The
// control must not be null, since its class name goes into the message. For example, print sel on
// a button fails, because the cast to TCustomEdit gives null.
template <class C>
C* As(TControl* c, const std::string& what, int line)
{
    auto* x = dynamic_cast<C*>(c);
    if (!x)
        Fail(line, what + " is not for " + std::string(c->ClassName()));
    return x;
}

// Matching is exact and knows these four spellings. Other text counts as false without an error,
// so "TRUE" or "on" turns a property off.
bool Bool(const std::string& v) { return v == "1" || v == "true" || v == "True" || v == "yes"; }

// Base 0 lets the prefix choose the base: "25" is 25, "0x10" is 16 and "010" is octal, giving 8.
// std::stol throws for text that does not start with a number and for values beyond long, and both
// end in Fail with the script line.
int IntOf(const std::string& v, int line)
{
    try {
        return int(std::stol(v, nullptr, 0));
    } catch (...) {
        Fail(line, "not a number: " + v);
    }
}

// Looks a word up in a short list given at the call. Matching is case sensitive and the first
// equal name wins. E has to be written out by the caller, because it cannot be deduced from a
// nested braced list. After the loop Fail does not return, so no value is needed there.
template <class E>
E EnumOf(const std::string& v, std::initializer_list<std::pair<const char*, E>> names, int line)
{
    for (auto& [n, e] : names)
        if (v == n)
            return e;
    Fail(line, "unknown value " + v);
}

TAlignment AlignmentOf(const std::string& v, int line)
{
    return EnumOf<TAlignment>(v, {{"left", taLeftJustify}, {"right", taRightJustify}, {"center", taCenter}}, line);
}

// ---- properties ----

struct TPropDef {
    // The same name may stand in several entries for different classes, so a name alone does not
    // identify an entry.
    const char* Name;
    // Returns false, having done nothing, when the control is not of the entry's class. SetProp
    // then goes on to the next entry of that name. A bad value does not return false but ends the
    // script through Fail.
    std::function<bool(TControl*, const std::string&, int)> Set;
};

// Wraps a typed setter into an untyped table entry. The class C given at the call decides which
// controls the entry accepts, descendants included, so f gets a pointer already cast and needs no
// check of its own.
template <class C, class F>
TPropDef P(const char* name, F f)
{
    return TPropDef{name, [f](TControl* c, const std::string& v, int line) {
                        if (auto* x = dynamic_cast<C*>(c)) {
                            f(x, v, line);
                            return true;
                        }
                        return false;
                    }};
}

// The table is built on the first call and shared from then on. Names repeat across classes:
// Alignment, for instance, has one entry for edits and one for labels, and the control's class
// picks between them. If two entries of one name both fit a control, the earlier one wins.
const std::vector<TPropDef>& PropDefs()
{
    static const std::vector<TPropDef> defs = {
        P<TControl>("Left", [](TControl* c, auto& v, int l) { c->SetLeft(IntOf(v, l)); }),
        P<TControl>("Top", [](TControl* c, auto& v, int l) { c->SetTop(IntOf(v, l)); }),
        P<TControl>("Width", [](TControl* c, auto& v, int l) { c->SetWidth(IntOf(v, l)); }),
        P<TControl>("Height", [](TControl* c, auto& v, int l) { c->SetHeight(IntOf(v, l)); }),
        P<TControl>("Visible", [](TControl* c, auto& v, int) { c->SetVisible(Bool(v)); }),
        P<TControl>("Enabled", [](TControl* c, auto& v, int) { c->SetEnabled(Bool(v)); }),
        P<TControl>("Align", [](TControl* c, auto& v, int l) {
            c->SetAlign(EnumOf<TAlign>(v, {{"none", alNone}, {"top", alTop}, {"bottom", alBottom}, {"left", alLeft},
                                           {"right", alRight}, {"client", alClient}}, l));
        }),
        P<TControl>("FontHeight", [](TControl* c, auto& v, int l) { c->Font()->SetHeight(IntOf(v, l)); }),
        P<TCustomEdit>("MaxLength", [](TCustomEdit* c, auto& v, int l) { c->SetMaxLength(IntOf(v, l)); }),
        P<TCustomEdit>("ReadOnly", [](TCustomEdit* c, auto& v, int) { c->SetReadOnly(Bool(v)); }),
        P<TCustomEdit>("PasswordChar", [](TCustomEdit* c, auto& v, int) {
            // Decoding first makes a character of several UTF-8 bytes count as one code point,
            // where v[0] would give just its first byte. An empty value sets 0, and the test also
            // keeps d[0] from being used as a character that is not there.
            std::u32string d = Utf8Decode(v);
            c->SetPasswordChar(d.empty() ? 0 : d[0]);
        }),
        P<TCustomEdit>("AutoSelect", [](TCustomEdit* c, auto& v, int) { c->SetAutoSelect(Bool(v)); }),
        P<TCustomEdit>("HideSelection", [](TCustomEdit* c, auto& v, int) { c->SetHideSelection(Bool(v)); }),
        P<TCustomEdit>("Alignment", [](TCustomEdit* c, auto& v, int l) { c->SetAlignment(AlignmentOf(v, l)); }),
        P<TCustomEdit>("BorderStyle", [](TCustomEdit* c, auto& v, int) { c->SetBorderStyle(v == "none" ? bsNone : bsSingle); }),
        P<TCustomEdit>("CharCase", [](TCustomEdit* c, auto& v, int l) {
            c->SetCharCase(EnumOf<TEditCharCase>(v, {{"normal", ecNormal}, {"upper", ecUpperCase}, {"lower", ecLowerCase}}, l));
        }),
        P<TCustomMaskEdit>("EditMask", [](TCustomMaskEdit* c, auto& v, int) { c->SetEditMask(v); }),
        P<TCustomMemo>("WordWrap", [](TCustomMemo* c, auto& v, int) { c->SetWordWrap(Bool(v)); }),
        P<TCustomMemo>("ScrollBars", [](TCustomMemo* c, auto& v, int l) {
            c->SetScrollBars(EnumOf<TScrollStyle>(v, {{"none", ssNone}, {"horizontal", ssHorizontal},
                                                      {"vertical", ssVertical}, {"both", ssBoth}}, l));
        }),
        P<TCustomMemo>("Lines", [](TCustomMemo* c, auto& v, int) {
            // Clearing first makes the assignment replace the old lines. "a|b|c" gives three
            // lines. SetProp has already unescaped the whole value, so whatever '|' it holds by
            // now divides lines.
            c->Lines()->Clear();
            for (auto& s : toolscript::Split(v, '|'))
                c->Lines()->Add(s);
        }),
        P<TControl>("Text", [](TControl* c, auto& v, int) { c->SetText(v); }),
        P<TControl>("Caption", [](TControl* c, auto& v, int) { c->SetCaption(v); }),
        P<TCustomListBox>("Items", [](TCustomListBox* c, auto& v, int) {
            // Replaces the whole list as the memo's Lines does. To add to what is there, a script
            // uses the Items.Add method instead.
            c->Items()->Clear();
            for (auto& s : toolscript::Split(v, '|'))
                c->Items()->Add(s);
        }),
        P<TCustomListBox>("ItemIndex", [](TCustomListBox* c, auto& v, int l) { c->SetItemIndex(IntOf(v, l)); }),
        P<TCustomListBox>("MultiSelect", [](TCustomListBox* c, auto& v, int) { c->SetMultiSelect(Bool(v)); }),
        P<TCustomListBox>("Sorted", [](TCustomListBox* c, auto& v, int) { c->SetSorted(Bool(v)); }),
        P<TCustomListBox>("Columns", [](TCustomListBox* c, auto& v, int l) { c->SetColumns(IntOf(v, l)); }),
        P<TCustomListBox>("ItemHeight", [](TCustomListBox* c, auto& v, int l) { c->SetItemHeight(IntOf(v, l)); }),
        P<TCustomListBox>("TopIndex", [](TCustomListBox* c, auto& v, int l) { c->SetTopIndex(IntOf(v, l)); }),
        P<TCustomListBox>("Style", [](TCustomListBox* c, auto& v, int) { c->SetStyle(v == "ownerdraw" ? lbOwnerDrawFixed : lbStandard); }),
        P<TCustomListBox>("BorderStyle", [](TCustomListBox* c, auto& v, int) { c->SetBorderStyle(v == "none" ? bsNone : bsSingle); }),
        P<TCustomComboBox>("Items", [](TCustomComboBox* c, auto& v, int) {
            c->Items()->Clear();
            for (auto& s : toolscript::Split(v, '|'))
                c->Items()->Add(s);
        }),
        P<TCustomComboBox>("ItemIndex", [](TCustomComboBox* c, auto& v, int l) { c->SetItemIndex(IntOf(v, l)); }),
        P<TCustomComboBox>("Style", [](TCustomComboBox* c, auto& v, int) { c->SetStyle(v == "list" ? csDropDownList : csDropDown); }),
        P<TCustomComboBox>("DropDownCount", [](TCustomComboBox* c, auto& v, int l) { c->SetDropDownCount(IntOf(v, l)); }),
        P<TCustomCheckBox>("Checked", [](TCustomCheckBox* c, auto& v, int) { c->SetChecked(Bool(v)); }),
        P<TCustomCheckBox>("AllowGrayed", [](TCustomCheckBox* c, auto& v, int) { c->SetAllowGrayed(Bool(v)); }),
        P<TCustomLabel>("AutoSize", [](TCustomLabel* c, auto& v, int) { c->SetAutoSize(Bool(v)); }),
        P<TCustomLabel>("WordWrap", [](TCustomLabel* c, auto& v, int) { c->SetWordWrap(Bool(v)); }),
        P<TCustomLabel>("Alignment", [](TCustomLabel* c, auto& v, int l) { c->SetAlignment(AlignmentOf(v, l)); }),
        P<TCustomPanel>("BevelOuter", [](TCustomPanel* c, auto& v, int l) {
            c->SetBevelOuter(EnumOf<TBevelCut>(v, {{"none", bvNone}, {"lowered", bvLowered}, {"raised", bvRaised}}, l));
        }),
        P<TSplitter>("ResizeStyle", [](TSplitter* c, auto& v, int l) {
            c->SetResizeStyle(EnumOf<TResizeStyle>(v, {{"none", rsNone}, {"line", rsLine}, {"update", rsUpdate}}, l));
        }),
        P<TSplitter>("MinSize", [](TSplitter* c, auto& v, int l) { c->SetMinSize(IntOf(v, l)); }),
        P<TProgressBar>("Position", [](TProgressBar* c, auto& v, int l) { c->SetPosition(IntOf(v, l)); }),
        P<TCustomListView>("ViewStyle", [](TCustomListView* c, auto& v, int l) {
            c->SetViewStyle(EnumOf<TViewStyle>(v, {{"icon", vsIcon}, {"smallicon", vsSmallIcon}, {"list", vsList},
                                                   {"report", vsReport}}, l));
        }),
        P<TCustomListView>("GridLines", [](TCustomListView* c, auto& v, int) { c->SetGridLines(Bool(v)); }),
        P<TCustomListView>("RowSelect", [](TCustomListView* c, auto& v, int) { c->SetRowSelect(Bool(v)); }),
        P<TCustomListView>("ReadOnly", [](TCustomListView* c, auto& v, int) { c->SetReadOnly(Bool(v)); }),
        P<TCustomListView>("MultiSelect", [](TCustomListView* c, auto& v, int) { c->SetMultiSelect(Bool(v)); }),
        P<TCustomListView>("HideSelection", [](TCustomListView* c, auto& v, int) { c->SetHideSelection(Bool(v)); }),
        P<TCustomListView>("ShowColumnHeaders", [](TCustomListView* c, auto& v, int) { c->SetShowColumnHeaders(Bool(v)); }),
        P<TCustomListView>("FullDrag", [](TCustomListView* c, auto& v, int) { c->SetFullDrag(Bool(v)); }),
        P<TCustomListView>("Checkboxes", [](TCustomListView* c, auto& v, int) { c->SetCheckboxes(Bool(v)); }),
        P<TCustomListView>("OwnerData", [](TCustomListView* c, auto& v, int) { c->SetOwnerData(Bool(v)); }),
        P<TCustomListView>("Count", [](TCustomListView* c, auto& v, int l) { c->Items()->SetCount(IntOf(v, l)); }),
        P<TCustomListView>("ItemIndex", [](TCustomListView* c, auto& v, int l) { c->SetItemIndex(IntOf(v, l)); }),
        P<TCustomTreeView>("ShowLines", [](TCustomTreeView* c, auto& v, int) { c->SetShowLines(Bool(v)); }),
        P<TCustomTreeView>("ShowButtons", [](TCustomTreeView* c, auto& v, int) { c->SetShowButtons(Bool(v)); }),
        P<TCustomTreeView>("ShowRoot", [](TCustomTreeView* c, auto& v, int) { c->SetShowRoot(Bool(v)); }),
        P<TCustomTreeView>("Indent", [](TCustomTreeView* c, auto& v, int l) { c->SetIndent(IntOf(v, l)); }),
        P<TCustomTreeView>("ReadOnly", [](TCustomTreeView* c, auto& v, int) { c->SetReadOnly(Bool(v)); }),
        P<TCustomTreeView>("RowSelect", [](TCustomTreeView* c, auto& v, int) { c->SetRowSelect(Bool(v)); }),
        P<TCustomTreeView>("HideSelection", [](TCustomTreeView* c, auto& v, int) { c->SetHideSelection(Bool(v)); }),
    };
    return defs;
}

void SetProp(TControl* c, const std::string& assignment, int line)
{
    // The first '=' divides name from value, so the value may hold more of them: "Text=a=b" sets
    // Text to "a=b".
    const size_t eq = assignment.find('=');
    // This test has to come before the substr calls. With npos, eq + 1 would wrap round to 0 and
    // the whole word would be taken as both name and value.
    if (eq == std::string::npos)
        Fail(line, "expected Prop=Value: " + assignment);
    const std::string prop = assignment.substr(0, eq), value = Unescape(assignment.substr(eq + 1));
    // The name is compared first, so Set runs just for entries of that name. A false from Set
    // means the wrong class, and the search goes on. A property that exists but not for this class
    // therefore ends in the same "unknown property" message as a misspelt one.
    for (const TPropDef& d : PropDefs())
        if (prop == d.Name && d.Set(c, value, line))
            return;
    Fail(line, "unknown property " + prop + " of " + std::string(c->ClassName()));
}

// ---- methods ----

struct TMethodDef {
    // The word after the control's name in a call command. Dotted names such as "Items.Add" are
    // plain text here and are compared whole.
    const char* Name;
    // Gets the arguments after the method's name, still escaped. Like TPropDef::Set, it returns
    // false when the control's class does not fit, so that the caller tries the next entry.
    std::function<bool(TControl*, const std::vector<std::string>&, int)> Call;
};

// The counterpart of P for methods. The vector passed on starts at the first argument, so index 0
// in the table's lambdas is the word after the method's name.
template <class C, class F>
TMethodDef M(const char* name, F f)
{
    return TMethodDef{name, [f](TControl* c, const std::vector<std::string>& a, int line) {
                          if (auto* x = dynamic_cast<C*>(c)) {
                              f(x, a, line);
                              return true;
                          }
                          return false;
                      }};
}

// Fetches one argument and unescapes it. Since the check is made here, the table's lambdas can ask
// for arguments by index without testing the count. Surplus arguments are not reported.
std::string Arg(const std::vector<std::string>& a, size_t i, int line)
{
    if (i >= a.size())
        Fail(line, "missing argument");
    return Unescape(a[i]);
}

// A node by its path of texts ("a/b/c").
TTreeNode* NodeAt(TCustomTreeView* t, const std::string& path, int line)
{
    // Null stands for the level above the roots, so the first part is looked for among the root
    // nodes and later parts among the children of the node found before. For "a/b", root a is
    // found first and then its child b.
    TTreeNode* cur = nullptr;
    for (const std::string& part : toolscript::Split(path, '/')) {
        TTreeNode* found = nullptr;
        const int n = cur ? cur->Count() : t->Items()->RootCount();
        // The loop stops at the first match, so of several siblings with equal text the earliest
        // is the one a path names. Since the path is cut at every '/', a node whose own text holds
        // a slash cannot be reached.
        for (int i = 0; i < n && !found; ++i) {
            TTreeNode* c = cur ? cur->Item(i) : t->Items()->Root(i);
            if (c->Text() == part)
                found = c;
        }
        if (!found)
            Fail(line, "no node " + path);
        cur = found;
    }
    // Reached with null if the path yields no parts at all, as the loop body then did not run.
    if (!cur)
        Fail(line, "no node " + path);
    return cur;
}

// The reverse of NodeAt: climbs from the node to its root and puts each text in front, giving "c",
// then "b/c", then "a/b/c". Null gives an empty string, so event handlers may pass on a missing
// node.
std::string PathOf(TTreeNode* n)
{
    std::string p;
    for (; n; n = n->Parent())
        p = n->Text() + (p.empty() ? "" : "/" + p);
    return p;
}

// Lazy children: expanding the node adds this many children (its OnExpanding does).
std::map<TTreeNode*, int> LazyChildren;

// Works like PropDefs: built once, names repeated for different classes, the first entry that fits
// taken. Clear, for example, has one entry for edits and one for list boxes.
const std::vector<TMethodDef>& MethodDefs()
{
    static const std::vector<TMethodDef> defs = {
        M<TWinControl>("SetFocus", [](TWinControl* c, auto&, int) { c->SetFocus(); }),
        M<TControl>("Click", [](TControl* c, auto&, int) { c->Click(); }),
        M<TCustomEdit>("SelectAll", [](TCustomEdit* c, auto&, int) { c->SelectAll(); }),
        M<TCustomEdit>("ClearSelection", [](TCustomEdit* c, auto&, int) { c->ClearSelection(); }),
        M<TCustomEdit>("Undo", [](TCustomEdit* c, auto&, int) { c->Undo(); }),
        M<TCustomEdit>("CutToClipboard", [](TCustomEdit* c, auto&, int) { c->CutToClipboard(); }),
        M<TCustomEdit>("CopyToClipboard", [](TCustomEdit* c, auto&, int) { c->CopyToClipboard(); }),
        M<TCustomEdit>("PasteFromClipboard", [](TCustomEdit* c, auto&, int) { c->PasteFromClipboard(); }),
        M<TCustomEdit>("Clear", [](TCustomEdit* c, auto&, int) { c->Clear(); }),
        M<TCustomEdit>("SetSel", [](TCustomEdit* c, auto& a, int l) {
            c->SetSelStart(IntOf(Arg(a, 0, l), l));
            c->SetSelLength(IntOf(Arg(a, 1, l), l));
        }),
        M<TCustomMemo>("Lines.Add", [](TCustomMemo* c, auto& a, int l) { c->Lines()->Add(Arg(a, 0, l)); }),
        M<TCustomListBox>("Items.Add", [](TCustomListBox* c, auto& a, int l) { c->Items()->Add(Arg(a, 0, l)); }),
        M<TCustomListBox>("Items.Delete", [](TCustomListBox* c, auto& a, int l) { c->Items()->Delete(IntOf(Arg(a, 0, l), l)); }),
        M<TCustomListBox>("Clear", [](TCustomListBox* c, auto&, int) { c->Clear(); }),
        M<TCustomComboBox>("Items.Add", [](TCustomComboBox* c, auto& a, int l) { c->Items()->Add(Arg(a, 0, l)); }),
        M<TCustomComboBox>("DropDown", [](TCustomComboBox* c, auto&, int) { c->SetDroppedDown(true); }),
        M<TCustomComboBox>("CloseUp", [](TCustomComboBox* c, auto&, int) { c->SetDroppedDown(false); }),
        M<TProgressBar>("StepIt", [](TProgressBar* c, auto&, int) { c->StepIt(); }),
        M<TCustomListView>("Columns.Add", [](TCustomListView* c, auto& a, int l) {
            // The column is made before its arguments are read. That leaves no half-filled column
            // behind in a running script, because a missing argument ends the program in Arg.
            TListColumn* col = c->Columns()->Add();
            col->SetCaption(Arg(a, 0, l));
            col->SetWidth(IntOf(Arg(a, 1, l), l));
            if (a.size() > 2)
                col->SetMaxWidth(IntOf(Arg(a, 2, l), l));
        }),
        M<TCustomListView>("Items.Add", [](TCustomListView* c, auto& a, int l) {
            TListItem* item = c->Items()->Add();
            item->SetCaption(Arg(a, 0, l));
            // Words after the caption become subitems in the order written, so "Items.Add a b c"
            // gives caption a with subitems b and c. The loop bounds the index itself, which is
            // why it calls Unescape and not Arg.
            for (size_t i = 1; i < a.size(); ++i)
                item->SubItems()->Add(Unescape(a[i]));
        }),
        M<TCustomListView>("Items.Delete", [](TCustomListView* c, auto& a, int l) { c->Items()->Delete(IntOf(Arg(a, 0, l), l)); }),
        M<TCustomListView>("SubItem", [](TCustomListView* c, auto& a, int l) {
            c->Items()->Item(IntOf(Arg(a, 0, l), l))->SubItems()->SetStrings(IntOf(Arg(a, 1, l), l), Arg(a, 2, l));
        }),
        M<TCustomListView>("EditCaption", [](TCustomListView* c, auto& a, int l) { c->Items()->Item(IntOf(Arg(a, 0, l), l))->EditCaption(); }),
        M<TCustomListView>("Scroll", [](TCustomListView* c, auto& a, int l) { c->Scroll(IntOf(Arg(a, 0, l), l), IntOf(Arg(a, 1, l), l)); }),
        M<TCustomListView>("SelectAll", [](TCustomListView* c, auto&, int) { c->SelectAll(); }),
        M<TCustomTreeView>("Add", [](TCustomTreeView* t, auto& a, int l) {
            const std::string path = Arg(a, 0, l);
            // Splits at the last slash, so "a/b/c" adds c under the existing node a/b. NodeAt
            // fails if that parent is missing: missing levels are not created on the way. A path
            // without a slash has a null parent and makes a root node.
            const size_t slash = path.rfind('/');
            TTreeNode* parent = slash == std::string::npos ? nullptr : NodeAt(t, path.substr(0, slash), l);
            t->Items()->AddChild(parent, slash == std::string::npos ? path : path.substr(slash + 1));
        }),
        M<TCustomTreeView>("Lazy", [](TCustomTreeView* t, auto& a, int l) {
            TTreeNode* n = NodeAt(t, Arg(a, 0, l), l);
            // Marks the node as having children while it has none yet, so that it can be expanded
            // at all.
            n->SetHasChildren(true);
            // The count waits here until the OnExpanding handler set by WatchEvents uses it. The
            // tree therefore needs the events command before the node is expanded, though events
            // may come before or after Lazy. A second Lazy on the same node replaces the count.
            LazyChildren[n] = IntOf(Arg(a, 1, l), l);
        }),
        M<TCustomTreeView>("Expand", [](TCustomTreeView* t, auto& a, int l) { NodeAt(t, Arg(a, 0, l), l)->Expand(false); }),
        M<TCustomTreeView>("Collapse", [](TCustomTreeView* t, auto& a, int l) { NodeAt(t, Arg(a, 0, l), l)->Collapse(false); }),
        M<TCustomTreeView>("Select", [](TCustomTreeView* t, auto& a, int l) { t->SetSelected(NodeAt(t, Arg(a, 0, l), l)); }),
        M<TCustomTreeView>("Delete", [](TCustomTreeView* t, auto& a, int l) { NodeAt(t, Arg(a, 0, l), l)->Delete(); }),
        M<TCustomTreeView>("EditText", [](TCustomTreeView* t, auto& a, int l) { NodeAt(t, Arg(a, 0, l), l)->EditText(); }),
        M<TProgressBar>("StepBy", [](TProgressBar* c, auto& a, int l) { c->StepBy(IntOf(Arg(a, 0, l), l)); }),
    };
    return defs;
}

// ---- events ----

void Event(const std::string& name, const std::string& text) { Lines.push_back(TLine{name + ": " + text, 0, true}); }

// Sets handlers that write a line into Lines, so events appear in order among the recorded
// messages. The assignments replace handlers set earlier. The class tests are separate ifs, and a
// control gets the handlers of each class it matches besides the two click events.
void WatchEvents(const std::string& name, TControl* c)
{
    // The name is captured by value because the handler outlives this call. The event word is kept
    // as a bare pointer, so it has to be a string literal.
    auto notify = [name](const char* ev) { return TNotifyEvent::FromCallable([name, ev](TObject*) { Event(name, ev); }); };
    c->OnClick = notify("OnClick");
    c->OnDblClick = notify("OnDblClick");
    if (auto* e = dynamic_cast<TCustomEdit*>(c))
        e->OnChange = notify("OnChange");
    if (auto* cb = dynamic_cast<TCustomComboBox*>(c)) {
        cb->OnChange = notify("OnChange");
        cb->OnSelect = notify("OnSelect");
        cb->OnDropDown = notify("OnDropDown");
        cb->OnCloseUp = notify("OnCloseUp");
    }
    if (auto* s = dynamic_cast<TSplitter*>(c))
        s->OnMoved = notify("OnMoved");
    if (auto* tv = dynamic_cast<TCustomTreeView*>(c)) {
        auto nodeEvent = [name](const char* ev) {
            return TTVExpandedEvent::FromCallable([name, ev](TObject*, TTreeNode* n) { Event(name, std::string(ev) + " " + PathOf(n)); });
        };
        // The bool reference is the handler's say in whether the change goes ahead. It is left as
        // it came, so watching does not alter what the control does. The other "-ing" handlers
        // leave it alone too.
        tv->OnChanging = TTVChangingEvent::FromCallable([name](TObject*, TTreeNode* n, bool&) { Event(name, "OnChanging " + PathOf(n)); });
        tv->OnChange = nodeEvent("OnChange");
        tv->OnExpanding = TTVExpandingEvent::FromCallable([name](TObject* s, TTreeNode* n, bool&) {
            Event(name, "OnExpanding " + PathOf(n));
            // Adds the children promised by Lazy. This happens before the expansion goes on, so
            // the new children are there when the node opens. For a node "x" with count 2 they are
            // "x.1" and "x.2".
            auto it = LazyChildren.find(n);
            if (it != LazyChildren.end()) {
                for (int k = 1; k <= it->second; ++k)
                    static_cast<TCustomTreeView*>(s)->Items()->AddChild(n, n->Text() + "." + std::to_string(k));
                // Erased after the loop, which still reads the count through the iterator. With
                // the entry gone, a later expansion of the same node adds nothing more.
                LazyChildren.erase(it);
            }
        });
        tv->OnExpanded = nodeEvent("OnExpanded");
        tv->OnCollapsing = TTVCollapsingEvent::FromCallable([name](TObject*, TTreeNode* n, bool&) { Event(name, "OnCollapsing " + PathOf(n)); });
        tv->OnCollapsed = nodeEvent("OnCollapsed");
        tv->OnDeletion = nodeEvent("OnDeletion");
        tv->OnEditing = TTVEditingEvent::FromCallable([name](TObject*, TTreeNode* n, bool&) { Event(name, "OnEditing " + PathOf(n)); });
        tv->OnEdited = TTVEditedEvent::FromCallable(
            [name](TObject*, TTreeNode* n, std::string& s) { Event(name, "OnEdited " + PathOf(n) + " " + Escape(s)); });
    }
    if (auto* lv = dynamic_cast<TCustomListView*>(c)) {
        // Events may come without an item; -1 is then printed in place of an index.
        auto idx = [](TListItem* i) { return std::to_string(i ? i->Index() : -1); };
        // The suffix is given for text and image changes. Other kinds of change print the index
        // alone.
        lv->OnChange = TLVChangeEvent::FromCallable([name, idx](TObject*, TListItem* i, TItemChange ch) {
            Event(name, "OnChange " + idx(i) + (ch == ctText ? " text" : ch == ctImage ? " image" : ""));
        });
        lv->OnSelectItem = TLVSelectItemEvent::FromCallable(
            [name, idx](TObject*, TListItem* i, bool sel) { Event(name, "OnSelectItem " + idx(i) + (sel ? " 1" : " 0")); });
        lv->OnColumnClick = TLVColumnClickEvent::FromCallable(
            [name](TObject*, TListColumn* col) { Event(name, "OnColumnClick " + std::to_string(col->Index())); });
        lv->OnDeletion = TLVDeletedEvent::FromCallable([name, idx](TObject*, TListItem* i) { Event(name, "OnDeletion " + idx(i)); });
        lv->OnEditing = TLVEditingEvent::FromCallable([name, idx](TObject*, TListItem* i, bool&) { Event(name, "OnEditing " + idx(i)); });
        lv->OnEdited = TLVEditedEvent::FromCallable(
            [name, idx](TObject*, TListItem* i, std::string& s) { Event(name, "OnEdited " + idx(i) + " " + Escape(s)); });
    }
}

// ---- named hooks ----

// Replaces the control's WindowProc with fn, which passes messages on through the replaced one.
void Subclass(TControl* c, std::function<void(TMessage&, const TWndMethod&)> fn)
{
    // The current procedure has to be read before it is replaced, or fn would pass messages back
    // to itself. The shared pointer is held by the new closure and its copies, so the old
    // procedure lives as long as something can still call it. With several hooks on one control,
    // the one installed last sees a message first.
    auto old = std::make_shared<TWndMethod>(c->WindowProc());
    c->SetWindowProc(TWndMethod::FromCallable([old, fn](TMessage& m) { fn(m, *old); }));
}

void InstallHook(TControl* c, const std::string& hook, int line)
{
    if (hook == "readonly") {
        // The read-only inner edit: typing (but Ctrl+C), Delete and the clipboard changes stop here.
        Subclass(c, [](TMessage& m, const TWndMethod& inherited) {
            // Delete needs its own test because it arrives as WM_KEYDOWN without a WM_CHAR, while
            // Backspace comes as a character and is caught by the first test. Returning without
            // calling inherited is what drops the message.
            if ((m.Msg == WM_CHAR && m.WParam != 3) || (m.Msg == WM_KEYDOWN && m.WParam == VK_DELETE) ||
                m.Msg == WM_CUT || m.Msg == WM_PASTE || m.Msg == WM_CLEAR || m.Msg == WM_UNDO)
                return;
            inherited(m);
        });
    } else if (hook == "cxwiden") {
        // The skinned list view: the header child it hears of is made 25 pixels wider than asked.
        Subclass(c, [](TMessage& m, const TWndMethod& inherited) {
            // A parent gets WM_PARENTNOTIFY when a child window is created, with the event in the
            // low word of wParam and the child's handle in lParam. The hook must be on the control
            // before its header exists, which is why the control command installs hooks before it
            // sets the parent.
            if (m.Msg == WM_PARENTNOTIFY && LOWORD(m.WParam) == WM_CREATE) {
                std::string cls;
                GetClassName(HWND(m.LParam), cls);
                // The class test leaves other child windows alone.
                if (cls == "SysHeader32")
                    PushWindowHook(HWND(m.LParam), [](TMessage& hm, const TWindowHookNext& next) {
                        if (hm.Msg == WM_WINDOWPOSCHANGING) {
                            auto* wp = reinterpret_cast<WINDOWPOS*>(hm.LParam);
                            // With SWP_NOSIZE the width in the structure is not used, so it is
                            // changed just for real size requests: 200 asked for becomes 225. The
                            // message ends here and does not go on to the header's own handling.
                            if (!(wp->flags & SWP_NOSIZE))
                                wp->cx += 25;
                            return;
                        }
                        next(hm);
                    });
            }
            inherited(m);
        });
    } else
        Fail(line, "unknown hook " + hook);
}

// ---- making things ----

TControl* MakeControl(const std::string& kind, TComponent* owner, int line)
{
    // Maps the script's kind words to constructors. The new control gets an owner, which will free
    // it, but no parent yet. The control command relies on this gap to install hooks and recording
    // before a window can exist.
    static const std::map<std::string, std::function<TControl*(TComponent*)>> kinds = {
        {"label", [](TComponent* o) { return new TLabel(o); }},
        {"button", [](TComponent* o) { return new TButton(o); }},
        {"checkbox", [](TComponent* o) { return new TCheckBox(o); }},
        {"edit", [](TComponent* o) { return new TEdit(o); }},
        {"maskedit", [](TComponent* o) { return new TMaskEdit(o); }},
        {"memo", [](TComponent* o) { return new TMemo(o); }},
        {"listbox", [](TComponent* o) { return new TListBox(o); }},
        {"combobox", [](TComponent* o) { return new TComboBox(o); }},
        {"panel", [](TComponent* o) { return new TPanel(o); }},
        {"bevel", [](TComponent* o) { return new TBevel(o); }},
        {"splitter", [](TComponent* o) { return new TSplitter(o); }},
        {"image", [](TComponent* o) { return new TImage(o); }},
        {"progressbar", [](TComponent* o) { return new TProgressBar(o); }},
        {"listview", [](TComponent* o) { return new TListView(o); }},
        {"treeview", [](TComponent* o) { return new TTreeView(o); }},
    };
    auto it = kinds.find(kind);
    if (it == kinds.end())
        Fail(line, "unknown control kind " + kind);
    return it->second(owner);
}

// Enters the control under its name and notes its window handle if there is one. It is called
// again after steps that may have created the window, since a handle missing the first time can be
// filled in then. Controls without a window, such as labels, get an entry but no handle.
void Register(const std::string& name, TControl* c)
{
    Ctls[name] = TCtl{name, c, false};
    auto w = Declare(name);
    // HandleAllocated is asked first because Handle() may create the window, and registering must
    // not bring that about.
    if (auto* wc = dynamic_cast<TWinControl*>(c); wc && wc->HandleAllocated()) {
        w->Handle = wc->Handle();
        ByHandle[w->Handle] = w;
    }
}

// Gives "min,max,page,pos", so a range of 0 to 99 with page 10 at position 5 prints as
// "0,99,10,5". A dash means that the window gave no scroll data for that bar.
std::string ScrollText(HWND h, int bar)
{
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    if (!GetScrollInfo(h, bar, &si))
        return "-";
    return std::to_string(si.nMin) + "," + std::to_string(si.nMax) + "," + std::to_string(si.nPage) + "," +
           std::to_string(si.nPos);
}

}   // namespace

// Register has to run before RecordControl, which finds the form through Ctls. Recording starts
// here if the script already asked to record this name before the form was there.
void RegisterForm(const std::string& name, TForm* form)
{
    Forms[name] = form;
    Register(name, form);
    if (auto w = Wins.find(name); w != Wins.end() && (w->second->RecordAll || !w->second->Record.empty()))
        RecordControl(*w->second);
}

void RecordControl(TWin& w)
{
    auto it = Ctls.find(w.Name);
    if (it == Ctls.end() || it->second.Recording)
        return;
    // Messages are taken by a window hook, so a control without a window is passed over silently.
    auto* wc = dynamic_cast<TWinControl*>(it->second.Control);
    if (!wc)
        return;
    it->second.Recording = true;
    // Copied because the hook outlives the reference passed in.
    const std::string name = w.Name;
    wc->PushHook([name](TMessage& m, const TWindowHookNext& next) {
        // The window's settings are looked up again for each message. A later change to what is
        // recorded thus takes effect without a new hook, and messages not wanted go straight on.
        auto wi = Wins.find(name);
        if (wi == Wins.end() || !Records(*wi->second, m.Msg)) {
            next(m);
            return;
        }
        const size_t index = Lines.size();
        Lines.push_back(TLine{name + ": " + Describe(m.Msg, m.WParam, m.LParam)});
        next(m);
        Lines[index].Result = m.Result;
    });
}

std::string ControlNameOf(HWND h)
{
    if (!h)
        return std::string();
    // A linear search over the known controls. The HandleAllocated test keeps a mere lookup from
    // creating windows.
    for (auto& [name, ctl] : Ctls)
        if (auto* wc = dynamic_cast<TWinControl*>(ctl.Control); wc && wc->HandleAllocated() && wc->Handle() == h)
            return name;
    return std::string();
}

// Takes the words of one line, of which there must be at least one. False means the command word
// is none of these, so the caller can try elsewhere. Errors inside a known command do not return
// but end in Fail.
bool RunControlCommand(const std::vector<std::string>& t, const std::string&, int line)
{
    const std::string& cmd = t[0];
    if (cmd == "tform") {
        if (t.size() < 6)
            Fail(line, "usage: tform NAME X Y W H");
        // Done before the first form is made, so that the forms and their controls start out with
        // the substitute in place.
        if (!TestFontSet) {
            SetFontSubstitute("*", "PlatformTest");
            TestFontSet = true;
        }
        // Application as owner matters for the end: EndControls looks for the form among
        // Application's components before freeing it.
        auto* f = new TForm(Application);
        f->SetBorderStyle(bsNone);
        f->SetBounds(Int(t, 2, line), Int(t, 3, line), Int(t, 4, line), Int(t, 5, line));
        f->Font()->SetHeight(-13);
        f->SetCaption(t[1]);
        Forms[t[1]] = f;
        MadeForms.push_back(f);
        // The form needs its Ctls entry before RecordControl can find it, and recording must be on
        // before Show, so that the messages of the window's creation and first showing are caught.
        Register(t[1], f);
        if (auto w = Wins[t[1]]; w->RecordAll || !w->Record.empty())
            RecordControl(*w);
        f->Show();
        // Registered a second time because Show may have created the window; its handle goes into
        // ByHandle now.
        Register(t[1], f);
        return true;
    }
    if (cmd == "control") {
        if (t.size() < 8)
            Fail(line, "usage: control KIND NAME PARENT X Y W H [Prop=Value ...] [hook=HOOK]");
        auto* parent = As<TWinControl>(NeedCtl(t[3], line), "a parent", line);
        // Owned by the form the parent sits on, so the control goes when that form is freed. A
        // parent without a form leaves the control to Application.
        TComponent* owner = parent->GetParentForm() ? static_cast<TComponent*>(parent->GetParentForm()) : Application;
        TControl* c = MakeControl(t[1], owner, line);
        // Entered early, before there is a window, so that RecordControl below finds it. Register
        // fills in the handle once the parent is set.
        Ctls[t[2]] = TCtl{t[2], c, false};
        // First pass over the extra words, for hooks alone. They go in before SetParent so that
        // they see the messages of the window's creation, which cxwiden depends on. The rfind at
        // position 0 tests for a prefix, and substr(5) drops "hook=".
        for (size_t i = 8; i < t.size(); ++i)
            if (t[i].rfind("hook=", 0) == 0)
                InstallHook(c, t[i].substr(5), line);
        // Applies when the script named this window earlier. The hook goes on before the parent is
        // set, and it filters each message itself, so no test of the recorded set is needed here.
        if (auto w = Wins.find(t[2]); w != Wins.end())
            RecordControl(*w->second);
        // Bounds come before the parent, so that a window created by SetParent already has its
        // place and size.
        c->SetBounds(Int(t, 4, line), Int(t, 5, line), Int(t, 6, line), Int(t, 7, line));
        c->SetParent(parent);
        Register(t[2], c);
        // Second pass, for the properties, once the control has its parent. They are applied in
        // the order written, so "Items=a|b|c ItemIndex=1" fills the list before choosing from it.
        for (size_t i = 8; i < t.size(); ++i)
            if (t[i].rfind("hook=", 0) != 0)
                SetProp(c, t[i], line);
        return true;
    }
    if (cmd == "set") {
        TControl* c = NeedCtl(t.at(1), line);
        for (size_t i = 2; i < t.size(); ++i)
            SetProp(c, t[i], line);
        return true;
    }
    if (cmd == "call") {
        if (t.size() < 3)
            Fail(line, "usage: call NAME METHOD [ARG ...]");
        TControl* c = NeedCtl(t[1], line);
        // The size test above guarantees three words, so begin() + 3 is at most end() and a call
        // without arguments gives an empty vector.
        std::vector<std::string> args(t.begin() + 3, t.end());
        for (const TMethodDef& d : MethodDefs())
            if (t[2] == d.Name && d.Call(c, args, line)) {
                // The method may have caused the window to be created, so the handle is noted
                // again.
                Register(t[1], c);
                return true;
            }
        Fail(line, "unknown method " + t[2] + " of " + std::string(c->ClassName()));
    }
    if (cmd == "events") {
        WatchEvents(t.at(1), NeedCtl(t.at(1), line));
        return true;
    }
    return false;
}

// Walks the words with an index that moves by differing steps: clipboard and primary stand alone,
// most items take a control name, and node takes a path after it. "text e1 sel e1" thus gives two
// items joined by a space. Texts are escaped for output.
std::string PrintItems(const std::vector<std::string>& t, size_t from, int line)
{
    std::string out;
    auto add = [&](const std::string& s) { out += (out.empty() ? "" : " ") + s; };
    for (size_t i = from; i < t.size(); ++i) {
        const std::string& what = t[i];
        if (what == "clipboard") {
            add("clipboard=" + Escape(GetClipboardText()));
            continue;
        }
        if (what == "primary") {
            add("primary=" + Escape(GetPrimarySelectionText()));
            continue;
        }
        if (i + 1 >= t.size())
            Fail(line, "print " + what + " needs a control");
        // Moves on to the control's name, so the loop's own step then lands on the next item.
        TControl* c = NeedCtl(t[++i], line);
        if (what == "text")
            add("text=" + Escape(c->Text()));
        else if (what == "sel") {
            auto* e = As<TCustomEdit>(c, "sel", line);
            add("sel=" + std::to_string(e->SelStart()) + "," + std::to_string(e->SelLength()));
        } else if (what == "items") {
            std::string items;
            // List box, combo box and memo share the string list loop below. Tree and list views
            // print themselves and continue, and other classes end in Fail, so list is not null
            // when the loop is reached.
            TStrings* list = nullptr;
            if (auto* lb = dynamic_cast<TCustomListBox*>(c))
                list = lb->Items();
            else if (auto* cb = dynamic_cast<TCustomComboBox*>(c))
                list = cb->Items();
            else if (auto* m = dynamic_cast<TCustomMemo*>(c))
                list = m->Lines();
            else if (auto* tv = dynamic_cast<TCustomTreeView*>(c)) {
                // Goes by the tree's rows and not its whole set of nodes, and prints the full path
                // for each, hence the label "rows=".
                for (int k = 0; k < tv->RowCount(); ++k)
                    items += (k ? "|" : "") + Escape(PathOf(tv->RowNode(k)));
                add("rows=" + items);
                continue;
            } else if (auto* lv = dynamic_cast<TCustomListView*>(c)) {
                for (int k = 0; k < lv->Items()->Count(); ++k) {
                    TListItem* it = lv->Items()->Item(k);
                    // Items are divided by '|' and subitems follow their caption after commas. An
                    // item a with subitems b and c, followed by an item d, prints as "a,b,c|d".
                    items += (k ? "|" : "") + Escape(it->Caption());
                    for (int j = 0; j < it->SubItems()->Count(); ++j)
                        items += "," + Escape(it->SubItems()->Strings(j));
                }
                add("items=" + items);
                continue;
            } else
                Fail(line, "items is not for " + std::string(c->ClassName()));
            for (int k = 0; k < list->Count(); ++k)
                items += (k ? "|" : "") + Escape(list->Strings(k));
            add("items=" + items);
            if (auto* lb = dynamic_cast<TCustomListBox*>(c))
                add("index=" + std::to_string(lb->ItemIndex()) + " top=" + std::to_string(lb->TopIndex()));
            else if (auto* cb = dynamic_cast<TCustomComboBox*>(c))
                add("index=" + std::to_string(cb->ItemIndex()));
        } else if (what == "columns") {
            auto* lv = As<TCustomListView>(c, "columns", line);
            std::string w;
            for (int k = 0; k < lv->Columns()->Count(); ++k)
                w += (k ? "," : "") + std::to_string(lv->Columns()->Items(k)->Width());
            add("columns=" + w);
        } else if (what == "header") {
            auto* lv = As<TCustomListView>(c, "header", line);
            TRect r;
            GetWindowBounds(lv->HeaderHandle(), &r);
            add("header=" + RectText(r));
        } else if (what == "selection") {
            auto* lv = As<TCustomListView>(c, "selection", line);
            std::string sel;
            // Collects the indexes of the selected items. With items 0 and 2 selected the text is
            // "0,2"; with none it is empty, while focus and top are still printed.
            for (int k = 0; k < lv->Items()->Count(); ++k)
                if (lv->IsSelected(k))
                    sel += (sel.empty() ? "" : ",") + std::to_string(k);
            add("selection=" + sel + " focus=" + std::to_string(lv->FocusedIndex()) + " top=" + std::to_string(lv->TopIndex()));
        } else if (what == "node") {
            auto* tv = As<TCustomTreeView>(c, "node", line);
            if (i + 1 >= t.size())
                Fail(line, "print node needs a path");
            // Takes one word more than the other items, the node's path. The check above keeps the
            // index within the words.
            TTreeNode* n = NodeAt(tv, Unescape(t[++i]), line);
            TRect row = n->DisplayRect(false), text = n->DisplayRect(true);
            // "button" is the node's has-children mark and "children" the real count. The two can
            // differ: a node set up with Lazy and not yet expanded has the mark set and a count of
            // 0.
            add("node " + PathOf(n) + " expanded=" + std::to_string(n->Expanded()) + " button=" +
                std::to_string(n->HasChildren()) + " children=" + std::to_string(n->Count()) + " row=" + RectText(row) +
                " text=" + RectText(text));
        } else if (what == "selected") {
            auto* tv = As<TCustomTreeView>(c, "selected", line);
            // A dash stands for no selection.
            add("selected=" + (tv->Selected() ? PathOf(tv->Selected()) : std::string("-")));
        } else if (what == "scroll") {
            auto* wc = As<TWinControl>(c, "scroll", line);
            add("scroll=" + ScrollText(wc->Handle(), SB_VERT) + " horz=" + ScrollText(wc->Handle(), SB_HORZ));
        } else
            Fail(line, "unknown print " + what);
    }
    return out;
}

// Undoes what the script made. The names go first, so that no lookup through Ctls can reach a
// control while the forms are being freed.
void EndControls()
{
    Ctls.clear();
    for (TForm* f : MadeForms)
        if (Application)
            for (int i = 0; i < Application->ComponentCount(); ++i)
                if (Application->Components(i) == f) {
                    f->Free();
                    // Freeing the form changes the component list being walked, so the loop must
                    // stop here.
                    break;
                }
    MadeForms.clear();
    if (TestFontSet)
        SetFontSubstitute("*", "");
    // Cleared so that a tform after this sets the substitute again.
    TestFontSet = false;
}

// Returns one string literal, which the caller must not free. The text is kept by hand beside
// PropDefs, MethodDefs, MakeControl and InstallHook and nothing ties them together, so a new
// property, method, kind or hook has to be added here as well.
const char* ControlUsage()
{
    return "Control kinds: label, button, checkbox, edit, maskedit, memo, listbox, combobox, panel, bevel,\n"
           "splitter, image, progressbar, listview, treeview.\n"
           "Hooks (hook=): readonly (typing but Ctrl+C, Delete and the clipboard changes dropped in the\n"
           "control's WindowProc), cxwiden (a SysHeader32 child made 25 px wider in WM_WINDOWPOSCHANGING).\n"
           "Properties (Prop=Value): Left, Top, Width, Height, Visible, Enabled, Align, FontHeight, Text,\n"
           "Caption; edits: MaxLength, ReadOnly, PasswordChar, AutoSelect, HideSelection, Alignment,\n"
           "BorderStyle, CharCase, EditMask; memo: WordWrap, ScrollBars, Lines (a|b|c); list and combo:\n"
           "Items (a|b|c), ItemIndex; list: MultiSelect, Sorted, Columns, ItemHeight, TopIndex, Style\n"
           "(standard|ownerdraw); combo: Style (edit|list), DropDownCount; check box: Checked, AllowGrayed.\n"
           "Methods: SetFocus, Click; edits: SelectAll, ClearSelection, Undo, CutToClipboard, CopyToClipboard,\n"
           "PasteFromClipboard, Clear, SetSel START LENGTH; memo: Lines.Add TEXT; list and combo: Items.Add\n"
           "TEXT; list: Items.Delete INDEX, Clear; combo: DropDown, CloseUp; progress bar: StepIt, StepBy N.\n"
           "List view: properties ViewStyle (icon|smallicon|list|report), GridLines, RowSelect, ReadOnly,\n"
           "MultiSelect, HideSelection, ShowColumnHeaders, FullDrag, Checkboxes, OwnerData, Count, ItemIndex;\n"
           "methods Columns.Add CAPTION WIDTH [MAXWIDTH], Items.Add CAPTION [SUB ...], Items.Delete I,\n"
           "SubItem I K TEXT, EditCaption I, Scroll DX DY, SelectAll; prints columns, header, selection.\n"
           "Tree view (nodes named by their path of texts, a/b/c): properties ShowLines, ShowButtons, ShowRoot,\n"
           "Indent, ReadOnly, RowSelect, HideSelection; methods Add PATH, Lazy PATH N (its expansion adds N\n"
           "children named TEXT.1 ...), Expand, Collapse, Select, Delete, EditText PATH; prints items (the\n"
           "rows), node PATH, selected.\n";
}

}   // namespace wintrace
