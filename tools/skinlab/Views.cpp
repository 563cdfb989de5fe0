// skinlab's views set: control kinds (the job list, an owner-data list drawn from the skin, a tree with lazy
// children, sliders, page controls, up-downs), their properties, methods and events, and the probe skin.
#include <algorithm>
#include <functional>
#include <set>
#include <sstream>

#include "Lab.h"
#include "LabTables.h"
#include "ScriptInput.h"
#include "ViewProbeSkin.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinTabs.h"

namespace skinlab {

namespace {

// Turns a script value into a scroll bar for the VScrollBar and HScrollBar properties. An empty
// name or "none" gives null, which lets a script detach a bar. Any other name has to be a control
// that really is a scroll bar; another kind of control raises a script error carrying its name.
TbsSkinScrollBar* NeedBar(const std::string& Name)
{
    if (Name.empty() || Name == "none")
        return nullptr;
    auto* bar = dynamic_cast<TbsSkinScrollBar*>(NeedControl(Name));
    if (!bar)
        throw TScriptError(Name + " is not a scroll bar");
    return bar;
}

// ---- the kinds ----

// The rows an owner-data list fetched since they were last printed.
std::map<TCustomListView*, std::vector<int>> GFetched;

// Column order matters here, because a row fills its columns by position: the item caption is
// column 0 and sub-item k lands in column k + 1. Column 5 and columns 8 to 24 are hidden, which
// leaves seven visible ones that add up to 650 pixels.
void AddJobColumns(TbsSkinListView* L)
{
    static const char* const captions[25] = {"输入文件", "视频时间", "文件大小", "输出文件", "转换进度", "", "当前时间",
                                             "转换大小", "视频序号", "视频类别", "视频选项", "视频编码", "音频编码",
                                             "声音频道", "VideoTag", "FileExt", "视频分辨率", "视频比特率", "视频帧率",
                                             "音频比特率", "音频采样率", "视频缩放", "视频能否", "TargetType", "NormType"};
    // Only the first eight columns have an entry. The entry for column 5 is a placeholder that
    // keeps the later ones aligned; the loop never reads it.
    static const int widths[8] = {200, 70, 70, 80, 70, 0, 80, 80};
    for (int i = 0; i < 25; ++i) {
        TListColumn* c = L->Columns()->Add();
        c->SetCaption(captions[i]);
        // Testing i >= 8 here also keeps widths[i] below within its eight entries. A hidden column
        // gets a maximum width of 1 as well as width 0, so that it cannot be pulled open to a
        // useful size.
        if (i >= 8 || i == 5) {
            c->SetWidth(0);
            c->SetMaxWidth(1);
        } else
            c->SetWidth(widths[i]);
    }
}

// One table serves both creation and the printed list of kinds, so a new kind needs only an entry
// here. It is built on the first call and kept. A factory passes on the owner but sets no parent
// and no bounds; those are left to the caller.
const std::vector<std::pair<std::string, std::function<TControl*(TComponent*)>>>& Kinds()
{
    static const std::vector<std::pair<std::string, std::function<TControl*(TComponent*)>>> kinds = {
        {"skinlistview",
         [](TComponent* o) {
             auto* l = new TbsSkinListView(o);
             l->SetViewStyleProp(vsReport);
             return l;
         }},
        // The main window's job list: 25 columns (18 hidden), grid lines, row select, the header from
        // "resizetoolbutton".
        {"joblist",
         [](TComponent* o) {
             auto* l = new TbsSkinListView(o);
             l->SetViewStyleProp(vsReport);
             l->SetGridLines(true);
             l->SetRowSelect(true);
             l->SetReadOnly(true);
             l->SetHeaderSkinDataName("resizetoolbutton");
             AddJobColumns(l);
             return l;
         }},
        // A report of owner-data rows drawn from the skin ("row N", "a N", "b"), three columns shown.
        {"ownerdatalist",
         [](TComponent* o) {
             // The rows of this list are not stored: the caller sets how many there are, and
             // OnData supplies the text of a row when the list asks for it.
             auto* l = new TbsSkinListView(o);
             l->SetViewStyleProp(vsReport);
             l->SetOwnerData(true);
             for (int i = 0; i < 25; ++i) {
                 TListColumn* c = l->Columns()->Add();
                 c->SetCaption(i < 3 ? "列" + I(i) : "");
                 c->SetWidth(i < 3 ? 100 : 0);
                 if (i >= 3)
                     c->SetMaxWidth(1);
             }
             // Runs for a row the list needs, possibly more than once for the same one. Row 7
             // becomes "row 7", "a 7", "b", matching the three visible columns.
             l->OnData = TLVOwnerDataEvent::FromCallable([l](TObject*, TListItem* Item) {
                 // The pointer converts to the TCustomListView base used as the map key, so the
                 // Fetched property finds the same entry from its own pointer type. Repeats are
                 // recorded as they come and dropped when printed.
                 GFetched[l].push_back(Item->Index());
                 Item->SetCaption("row " + I(Item->Index()));
                 Item->SubItems()->Add("a " + I(Item->Index()));
                 Item->SubItems()->Add("b");
             });
             l->SetDrawSkin(true);
             return l;
         }},
        {"skintree", [](TComponent* o) { return new TbsSkinCustomTreeView(o); }},
        {"slider", [](TComponent* o) { return new TbsSkinSlider(o); }},
        {"pagecontrol", [](TComponent* o) { return new TbsSkinPageControl(o); }},
        {"updown", [](TComponent* o) { return new TbsSkinUpDown(o); }},
    };
    return kinds;
}

// ---- properties ----

// The skin properties of the views that keep their own skin data.
template <class C>
void SkinProps(std::vector<TLabProp>& d)
{
    // Any value but "none" attaches the lab skin, and the getter answers "lab" for any skin data
    // that is not null.
    d.push_back(P<C>(
        "SkinData", [](C* c, auto& v) { c->SetSkinData(v == "none" ? nullptr : LabSkin()); },
        [](C* c) { return std::string(c->SkinData() ? "lab" : "none"); }));
    d.push_back(P<C>("SkinDataName", [](C* c, auto& v) { c->SetSkinDataName(v); }, [](C* c) { return c->SkinDataName(); }));
    // Having skin data attached is not enough to count as skinned: the answer depends on
    // SkinIndex, where -1 reads as false.
    d.push_back(R<C>("Skinned", [](C* c) { return B(c->SkinIndex() != -1); }));
    // NeedBar runs before the setter is called, so a wrong name raises its error and leaves the
    // bar set earlier in place.
    d.push_back(P<C>(
        "VScrollBar", [](C* c, auto& v) { c->SetVScrollBar(NeedBar(v)); }, [](C* c) { return NameOf(c->VScrollBar()); }));
    d.push_back(P<C>(
        "HScrollBar", [](C* c, auto& v) { c->SetHScrollBar(NeedBar(v)); }, [](C* c) { return NameOf(c->HScrollBar()); }));
    d.push_back(P<C>("DrawSkin", [](C* c, auto& v) { c->SetDrawSkin(Bool(v)); }, [](C* c) { return B(c->DrawSkin()); }));
}

// Inverse of PositionOf. The last branch is a fallback: whatever is not top, bottom or left reads
// as "right".
std::string PositionName(TTabPosition p)
{
    return p == tpTop ? "top" : p == tpBottom ? "bottom" : p == tpLeft ? "left" : "right";
}

// Strict, unlike the ViewStyle and Orientation setters, which fall back to a default: other text,
// including an empty value or different case, raises a script error that quotes it.
TTabPosition PositionOf(const std::string& v)
{
    if (v == "top")
        return tpTop;
    if (v == "bottom")
        return tpBottom;
    if (v == "left")
        return tpLeft;
    if (v == "right")
        return tpRight;
    throw TScriptError("top, bottom, left or right expected: " + v);
}

// List views.
void AddListViewProps(std::vector<TLabProp>& d)
{
    using TL = TbsSkinCustomListView;
    SkinProps<TL>(d);
    d.push_back(P<TL>(
        "DrawSkinLines", [](TL* c, auto& v) { c->SetDrawSkinLines(Bool(v)); },
        [](TL* c) { return B(c->DrawSkinLines()); }));
    d.push_back(P<TL>(
        "HeaderSkinDataName", [](TL* c, auto& v) { c->SetHeaderSkinDataName(v); },
        [](TL* c) { return c->HeaderSkinDataName(); }));
    d.push_back(P<TL>(
        "ItemSkinDataName", [](TL* c, auto& v) { c->SetItemSkinDataName(v); },
        [](TL* c) { return c->ItemSkinDataName(); }));
    d.push_back(P<TL>(
        "GridLines", [](TL* c, auto& v) { c->SetGridLines(Bool(v)); }, [](TL* c) { return B(c->GridLines()); }));
    d.push_back(P<TL>(
        "RowSelect", [](TL* c, auto& v) { c->SetRowSelect(Bool(v)); }, [](TL* c) { return B(c->RowSelect()); }));
    d.push_back(P<TL>(
        "Checkboxes", [](TL* c, auto& v) { c->SetCheckboxes(Bool(v)); }, [](TL* c) { return B(c->Checkboxes()); }));
    d.push_back(P<TL>(
        "ViewStyle",
        [](TL* c, auto& v) {
            // Text that matches none of the three named styles selects the report style without an
            // error, so a misspelt value reads back as "report".
            c->SetViewStyleProp(v == "icon"        ? vsIcon
                                : v == "smallicon" ? vsSmallIcon
                                : v == "list"      ? vsList
                                                   : vsReport);
        },
        [](TL* c) {
            const TViewStyle s = c->ViewStyle();
            return std::string(s == vsIcon ? "icon" : s == vsSmallIcon ? "smallicon" : s == vsList ? "list" : "report");
        }));
    d.push_back(P<TL>(
        "ItemIndex", [](TL* c, auto& v) { c->SetItemIndex(Int(v)); }, [](TL* c) { return I(c->ItemIndex()); }));
    // Writing this is how a script gives an owner-data list its rows, which are then fetched
    // through OnData as they are needed.
    d.push_back(P<TL>(
        "Count", [](TL* c, auto& v) { c->Items()->SetCount(Int(v)); }, [](TL* c) { return I(c->Items()->Count()); }));
    // The list's own window is asked, so the figure is the one the control works with and not a
    // calculation made here.
    d.push_back(
        R<TL>("CountPerPage", [](TL* c) { return I(int(SendMessage(c->Handle(), LVM_GETCOUNTPERPAGE, 0, 0))); }));
    // Measured on the header's window. The rectangle is in screen coordinates, which does not
    // matter because only its width is used.
    d.push_back(R<TL>("HeaderWidth", [](TL* c) {
        TRect r;
        GetWindowRect(c->SkinHeaderHandle(), &r);
        return I(r.Width());
    }));
    d.push_back(R<TL>("HeaderDown", [](TL* c) { return B(c->HeaderDown()); }));
    d.push_back(R<TL>("DividerDown", [](TL* c) { return B(c->DividerDown()); }));
    d.push_back(R<TL>("ActiveSection", [](TL* c) { return I(c->ActiveSection()); }));
    // Stops after eight columns, which covers all those the job list gives a visible width. A job
    // list as built reads "200,70,70,80,70,0,80,80"; a list with fewer columns gives a shorter
    // text.
    d.push_back(R<TL>("ColumnWidths", [](TL* c) {
        std::string s;
        for (int i = 0; i < c->Columns()->Count() && i < 8; ++i)
            s += (s.empty() ? "" : ",") + I(c->Columns()->Items(i)->Width());
        return s;
    }));
    // The rows fetched since the last print, as "first..last n=COUNT" (or "none").
    d.push_back(R<TL>("Fetched", [](TL* c) {
        // Has to be a reference, so that the clear below empties the stored entry and not a copy.
        // A list with no record yet gets an empty entry here and reads as "none".
        std::vector<int>& f = GFetched[c];
        std::string s = "none";
        if (!f.empty()) {
            // The set sorts the rows and drops repeats, so n counts distinct rows. Fetches of 5,
            // 3, 5, 4 print "3..5 n=3"; a count smaller than the span shows gaps, as rows 0 and 9
            // print "0..9 n=2".
            const std::set<int> rows(f.begin(), f.end());
            s = I(*rows.begin()) + ".." + I(*rows.rbegin()) + " n=" + I(int(rows.size()));
        }
        // Reading the property uses up the record: a second read with no fetch in between answers
        // "none".
        f.clear();
        return s;
    }));
}

// Trees.
void AddTreeProps(std::vector<TLabProp>& d)
{
    using TT = TbsSkinCustomTreeView;
    SkinProps<TT>(d);
    // Three roots: "first", "lazy" (whose N children its first expansion adds) and "last".
    d.push_back(P<TT>(
        "Lazy",
        [](TT* c, auto& v) {
            // Writing appends the three roots to whatever the tree already holds and replaces its
            // OnExpanding handler. The getter answers the number of nodes, not N: on an empty
            // tree, a value of 5 reads back as 3 at first and as 8 once "lazy" has been expanded.
            const int n = Int(v);
            c->Items()->Add(nullptr, "first");
            // The node has no children yet, so it must be marked as having some; otherwise there
            // would be nothing to expand and the handler would get no chance to add them.
            c->Items()->Add(nullptr, "lazy")->SetHasChildren(true);
            c->Items()->Add(nullptr, "last");
            // The tree and the count are captured by value because the handler runs long after
            // this setter has returned.
            c->OnExpanding = TTVExpandingEvent::FromCallable([c, n](TObject*, TTreeNode* Node, bool&) {
                // The empty check keeps a later expansion from adding the children again, and the
                // text check leaves other nodes alone. With N at zero or below, nothing is added.
                if (Node->Count() == 0 && Node->Text() == "lazy")
                    for (int i = 0; i < n; ++i)
                        c->Items()->AddChild(Node, "child " + I(i));
            });
        },
        [](TT* c) { return I(c->Items()->Count()); }));
    // Written and read in different forms: the setter takes a node index, while the getter gives
    // the selected node's text, or "none" without a selection.
    d.push_back(P<TT>(
        "Selected", [](TT* c, auto& v) { c->SetSelected(c->Items()->Item(Int(v))); },
        [](TT* c) { return c->Selected() ? c->Selected()->Text() : std::string("none"); }));
    d.push_back(R<TT>("TopNode", [](TT* c) { return c->TopItem() ? c->TopItem()->Text() : std::string("none"); }));
    d.push_back(R<TT>("TopRow", [](TT* c) { return I(c->TopRow()); }));
    d.push_back(R<TT>("NodeCount", [](TT* c) { return I(c->Items()->Count()); }));
    d.push_back(P<TT>(
        "Indent", [](TT* c, auto& v) { c->SetIndent(Int(v)); }, [](TT* c) { return I(c->Indent()); }));
}

// Sliders.
void AddSliderProps(std::vector<TLabProp>& d)
{
    using TS = TbsSkinCustomSlider;
    d.push_back(P<TS>(
        "MinValue", [](TS* c, auto& v) { c->SetMinValue(Int(v)); }, [](TS* c) { return I(c->MinValue()); }));
    d.push_back(P<TS>(
        "MaxValue", [](TS* c, auto& v) { c->SetMaxValue(Int(v)); }, [](TS* c) { return I(c->MaxValue()); }));
    d.push_back(P<TS>(
        "Increment", [](TS* c, auto& v) { c->SetIncrement(Int(v)); }, [](TS* c) { return I(c->Increment()); }));
    d.push_back(P<TS>(
        "Value", [](TS* c, auto& v) { c->SetValue(Int(v)); }, [](TS* c) { return I(c->Value()); }));
    // Only "vertical" selects the upright form; any other text means horizontal, with no error.
    d.push_back(P<TS>(
        "Orientation", [](TS* c, auto& v) { c->SetOrientation(v == "vertical" ? soVertical : soHorizontal); },
        [](TS* c) { return std::string(c->Orientation() == soVertical ? "vertical" : "horizontal"); }));
    // Written as a comma-separated list of names but read back as the number holding the option
    // bits, so the two texts do not compare equal.
    d.push_back(P<TS>(
        "Options",
        [](TS* c, auto& v) {
            // Starts empty, so a write replaces the whole set and does not add to it:
            // "focus,smooth" turns the other three options off, and an empty value turns all five
            // off. A name outside the table has no effect.
            TbsSliderOptions o;
            for (const std::string& name : toolscript::Split(v, ',', true)) {
                static const std::pair<const char*, TbsSliderOption> names[] = {{"focus", soShowFocus},
                                                                                {"points", soShowPoints},
                                                                                {"smooth", soSmooth},
                                                                                {"rulerOpaque", soRulerOpaque},
                                                                                {"thumbOpaque", soThumbOpaque}};
                for (auto& [n, opt] : names)
                    if (name == n)
                        o.Include(opt);
            }
            // Applied once after the loop, so the control gets the finished set and no
            // intermediate ones.
            c->SetOptions(o);
        },
        [](TS* c) { return I(c->Options().Bits()); }));
    d.push_back(P<TS>(
        "Transparent", [](TS* c, auto& v) { c->SetTransparent(Bool(v)); }, [](TS* c) { return B(c->Transparent()); }));
    d.push_back(R<TS>("TrackLength", [](TS* c) { return I(c->TrackLength()); }));
    // Counts the tick offsets for the increment in force at the moment, so the answer can change
    // when Increment does.
    d.push_back(R<TS>("Ticks", [](TS* c) { return I(int(c->TickOffsets(c->Increment()).size())); }));
    d.push_back(R<TS>("ThumbRect", [](TS* c) { return RectText(c->ThumbRect()); }));
    d.push_back(R<TS>("RulerOrg", [](TS* c) { return I(c->RulerOrg().X) + "," + I(c->RulerOrg().Y); }));
}

// Page controls.
void AddPageControlProps(std::vector<TLabProp>& d)
{
    using TP = TbsSkinPageControl;
    d.push_back(P<TP>(
        "SkinData", [](TP* c, auto& v) { c->SetSkinData(v == "none" ? nullptr : LabSkin()); },
        [](TP* c) { return std::string(c->SkinData() ? "lab" : "none"); }));
    d.push_back(R<TP>("Skinned", [](TP* c) { return B(c->SkinIndex() != -1); }));
    d.push_back(P<TP>(
        "Pages",
        [](TP* c, auto& v) {
            // New pages are added after the existing ones. Each is owned by the page control's
            // owner, as the control itself is, and joins the control through SetPageControl.
            for (const std::string& caption : toolscript::Split(v, ',', true)) {
                auto* p = new TbsSkinTabSheet(c->Owner());
                p->SetPageControl(c);
                p->SetCaption(caption);
            }
            // The first page is activated only when none is active, so adding pages later does not
            // move the selection. The count check covers a value that produced no pages.
            if (!c->ActivePage() && c->PageCount() > 0)
                c->SetActivePageIndex(0);
        },
        [](TP* c) {
            std::string s;
            // Walks the pages, not the tabs, so hidden ones are listed too: three pages A, B and C
            // with the second hidden read "A,B(hidden),C".
            for (int i = 0; i < c->PageCount(); ++i)
                s += (s.empty() ? "" : ",") + c->Pages(i)->Caption() + (c->Pages(i)->TabVisible() ? "" : "(hidden)");
            return s;
        }));
    d.push_back(P<TP>(
        "TabWidth", [](TP* c, auto& v) { c->SetTabWidth(Int(v)); }, [](TP* c) { return I(c->TabWidth()); }));
    d.push_back(P<TP>(
        "TabHeight", [](TP* c, auto& v) { c->SetTabHeight(Int(v)); }, [](TP* c) { return I(c->TabHeight()); }));
    d.push_back(P<TP>(
        "TabsInCenter", [](TP* c, auto& v) { c->SetTabsInCenter(Bool(v)); },
        [](TP* c) { return B(c->TabsInCenter()); }));
    d.push_back(P<TP>(
        "TabsOffset", [](TP* c, auto& v) { c->SetTabsOffset(Int(v)); }, [](TP* c) { return I(c->TabsOffset()); }));
    d.push_back(P<TP>(
        "ShowCloseButtons", [](TP* c, auto& v) { c->SetShowCloseButtons(Bool(v)); },
        [](TP* c) { return B(c->ShowCloseButtons()); }));
    d.push_back(P<TP>(
        "FreeOnClose", [](TP* c, auto& v) { c->SetFreeOnClose(Bool(v)); }, [](TP* c) { return B(c->FreeOnClose()); }));
    d.push_back(P<TP>(
        "MouseWheelSupport", [](TP* c, auto& v) { c->SetMouseWheelSupport(Bool(v)); },
        [](TP* c) { return B(c->MouseWheelSupport()); }));
    d.push_back(P<TP>(
        "TextInHorizontal", [](TP* c, auto& v) { c->SetTextInHorizontal(Bool(v)); },
        [](TP* c) { return B(c->TextInHorizontal()); }));
    d.push_back(P<TP>(
        "DefaultItemHeight", [](TP* c, auto& v) { c->SetDefaultItemHeight(Int(v)); },
        [](TP* c) { return I(c->DefaultItemHeight()); }));
    d.push_back(P<TP>(
        "TabPosition", [](TP* c, auto& v) { c->SetTabPosition(PositionOf(v)); },
        [](TP* c) { return PositionName(c->TabPosition()); }));
    d.push_back(P<TP>(
        "MultiLine", [](TP* c, auto& v) { c->SetMultiLine(Bool(v)); }, [](TP* c) { return B(c->MultiLine()); }));
    d.push_back(P<TP>(
        "ActivePage", [](TP* c, auto& v) { c->SetActivePageIndex(Int(v)); },
        [](TP* c) { return I(c->ActivePageIndex()); }));
    d.push_back(R<TP>("FirstTab", [](TP* c) { return I(c->FirstVisibleTab()); }));
    d.push_back(R<TP>("TabsStart", [](TP* c) { return I(c->TabsStart()); }));
    // The qualified call reaches the base class's TabRect even if the skin class has its own, so
    // these are the rectangles as the underlying tab control reports them. The loop runs over
    // tabs, not pages.
    d.push_back(R<TP>("TabRects", [](TP* c) {
        std::string s;
        for (int i = 0; i < c->TabCount(); ++i)
            s += (s.empty() ? "" : " ") + RectText(c->TPageControl::TabRect(i));
        return s;
    }));
    // The display rectangle as answered, and as the system tab control had it.
    d.push_back(R<TP>("AdjustRect", [](TP* c) {
        // Two copies of the client rectangle take separate paths. The first goes through the
        // control's AdjustClientRect. The second goes by pointer in TCM_ADJUSTRECT directly to the
        // base DefaultHandler, passing over the skin class's handling, and is changed in place.
        // Zero in the second field asks for the display area inside the given rectangle.
        TRect r = c->ClientRect(), raw = c->ClientRect();
        c->AdjustClientRect(r);
        TMessage m{TCM_ADJUSTRECT, 0, LPARAM(&raw), 0};
        c->TPageControl::DefaultHandler(m);
        return RectText(r) + " system=" + RectText(raw);
    }));
    d.push_back(R<TP>("Scroller", [](TP* c) {
        TbsSkinUpDown* s = c->TabScroller();
        // The scroller may not exist, and then there is nothing to measure. The explicit
        // std::string is needed because both returns of the lambda must have the same type.
        if (!s)
            return std::string("none");
        return "Max=" + I(s->Max()) + " Position=" + I(s->Position()) + " Bounds=" + RectText(s->BoundsRect());
    }));
}

// Up-downs.
void AddUpDownProps(std::vector<TLabProp>& d)
{
    using TU = TbsSkinUpDown;
    d.push_back(P<TU>(
        "Position", [](TU* c, auto& v) { c->SetPosition(Int(v)); }, [](TU* c) { return I(c->Position()); }));
    d.push_back(P<TU>(
        "Min", [](TU* c, auto& v) { c->SetMin(Int(v)); }, [](TU* c) { return I(c->Min()); }));
    d.push_back(P<TU>(
        "Max", [](TU* c, auto& v) { c->SetMax(Int(v)); }, [](TU* c) { return I(c->Max()); }));
    d.push_back(P<TU>(
        "Increment", [](TU* c, auto& v) { c->SetIncrement(Int(v)); }, [](TU* c) { return I(c->Increment()); }));
    d.push_back(P<TU>(
        "Orientation", [](TU* c, auto& v) { c->SetOrientation(v == "vertical" ? udVertical : udHorizontal); },
        [](TU* c) { return std::string(c->Orientation() == udVertical ? "vertical" : "horizontal"); }));
    d.push_back(P<TU>(
        "UseSkinSize", [](TU* c, auto& v) { c->SetUseSkinSize(Bool(v)); }, [](TU* c) { return B(c->UseSkinSize()); }));
    d.push_back(R<TU>("Buttons", [](TU* c) {
        // Recalculated first so that the printed rectangles fit the present size and orientation,
        // not those of an earlier calculation.
        c->CalcButtonRects();
        return RectText(c->Buttons[0].R) + " " + RectText(c->Buttons[1].R);
    }));
}

// ---- methods ----

std::vector<TLabMethod> MethodTable()
{
    // A method name is tied to a control class: ChangeSkinData appears three times, once for each
    // class that offers it here. HideTab alone reads an argument, the index of a page; it only
    // clears the page's TabVisible, so the page stays in the control and Pages marks it
    // "(hidden)".
    return {
        M<TbsSkinCustomListView>("ChangeSkinData", [](TbsSkinCustomListView* c, auto&) { c->ChangeSkinData(); }),
        M<TbsSkinCustomListView>("UpDateScrollBars", [](TbsSkinCustomListView* c, auto&) { c->UpDateScrollBars(); }),
        M<TbsSkinCustomTreeView>("ChangeSkinData", [](TbsSkinCustomTreeView* c, auto&) { c->ChangeSkinData(); }),
        M<TbsSkinCustomTreeView>("FullExpand", [](TbsSkinCustomTreeView* c, auto&) { c->FullExpand(); }),
        M<TbsSkinPageControl>("ChangeSkinData", [](TbsSkinPageControl* c, auto&) { c->ChangeSkinData(); }),
        M<TbsSkinPageControl>("UpDateTabs", [](TbsSkinPageControl* c, auto&) { c->UpDateTabs(); }),
        M<TbsSkinPageControl>("HideTabs", [](TbsSkinPageControl* c, auto&) { c->HideTabs(); }),
        M<TbsSkinPageControl>("ShowTabs", [](TbsSkinPageControl* c, auto&) { c->ShowTabs(); }),
        M<TbsSkinPageControl>("HideBorderAndTabs", [](TbsSkinPageControl* c, auto&) { c->HideBorderAndTabs(); }),
        M<TbsSkinPageControl>("ShowBorderAndTabs", [](TbsSkinPageControl* c, auto&) { c->ShowBorderAndTabs(); }),
        M<TbsSkinPageControl>("CloseActivePage", [](TbsSkinPageControl* c, auto&) { c->CloseActivePage(); }),
        M<TbsSkinPageControl>("HideTab",
                              [](TbsSkinPageControl* c, auto& a) { c->Pages(Int(Arg(a, 0)))->SetTabVisible(false); }),
    };
}

}   // namespace

// ---------------------------------------------------------------------------------------------------------

TControl* MakeViewControl(const std::string& Kind, TComponent* Owner)
{
    // The match is exact, including case.
    for (auto& [name, make] : Kinds())
        if (name == Kind)
            return make(Owner);
    // An unknown kind is answered with null and not with an error, so the caller must check before
    // using the result.
    return nullptr;
}

// Gives the names in table order, separated by a comma and a space: "skinlistview, joblist,
// ownerdatalist" and so on up to "updown".
std::string ViewKindList()
{
    std::string s;
    for (auto& k : Kinds())
        s += (s.empty() ? "" : ", ") + k.first;
    return s;
}

// Returns whether the control was one of the three classes handled here. Sliders, up-downs and a
// null control change nothing and give false. A null SkinData is passed on like any other value.
bool SetViewSkinData(TControl* C, TbsSkinData* SkinData)
{
    if (auto* l = dynamic_cast<TbsSkinCustomListView*>(C))
        l->SetSkinData(SkinData);
    else if (auto* t = dynamic_cast<TbsSkinCustomTreeView*>(C))
        t->SetSkinData(SkinData);
    else if (auto* p = dynamic_cast<TbsSkinPageControl*>(C))
        p->SetSkinData(SkinData);
    else
        return false;
    return true;
}

// Built on the first call and kept for the rest of the run, so the returned reference stays valid.
// A new group of properties takes effect only when its Add function is listed here.
const TLabTables& ViewTables()
{
    static const TLabTables tables{
        PropsOf({AddListViewProps, AddTreeProps, AddSliderProps, AddPageControlProps, AddUpDownProps}), MethodTable()};
    return tables;
}

// Replaces handlers instead of chaining to them. Assigning an empty TNotifyEvent removes a click
// handler set earlier, so this has to run after any code that installs one. Tree expansion is not
// watched here; LogViewEvent adds that on request.
void WatchViewEvents(const std::string& Name, TControl* C)
{
    // The args function is called when the event fires, so the line shows the value at that
    // moment. Name is copied into the handler, but ev is kept as a bare pointer, so pass string
    // literals.
    auto notify = [Name](const char* ev, std::function<std::string()> args) {
        return TNotifyEvent::FromCallable([Name, ev, args](TObject*) { PrintEvent(Name, ev, args()); });
    };
    if (auto* l = dynamic_cast<TbsSkinCustomListView*>(C)) {
        l->OnColumnClick = TLVColumnClickEvent::FromCallable(
            [Name](TObject*, TListColumn* Column) { PrintEvent(Name, "OnColumnClick", I(Column->Index())); });
        // A click on a row is not what the view scripts watch.
        l->OnClick = TNotifyEvent();
    }
    if (auto* t = dynamic_cast<TbsSkinCustomTreeView*>(C))
        t->OnClick = TNotifyEvent();
    if (auto* s = dynamic_cast<TbsSkinCustomSlider*>(C)) {
        s->OnClick = TNotifyEvent();
        s->OnChange = notify("OnChange", [s] { return "Value=" + I(s->Value()); });
        s->OnChanged = notify("OnChanged", [s] { return "Value=" + I(s->Value()); });
    }
    if (auto* p = dynamic_cast<TbsSkinPageControl*>(C)) {
        p->OnClick = TNotifyEvent();
        p->OnChange = notify("OnChange", [p] { return "ActivePage=" + I(p->ActivePageIndex()); });
        // The sender here is the page being closed, not the page control, which is why it is cast
        // to a tab sheet for its caption. The bool is left as it came, so watching does not alter
        // whether the page closes.
        p->OnClose = TbsCloseEvent::FromCallable([Name](TObject* Sender, bool&) {
            PrintEvent(Name, "OnClose", static_cast<TTabSheet*>(Sender)->Caption());
        });
        p->OnAfterClose = notify("OnAfterClose", [] { return std::string(); });
    }
    if (auto* u = dynamic_cast<TbsSkinUpDown*>(C)) {
        u->OnClick = TNotifyEvent();
        u->OnChange = notify("OnChange", [u] { return "Position=" + I(u->Position()); });
        u->OnUpButtonClick = notify("OnUpButtonClick", [] { return std::string(); });
        u->OnDownButtonClick = notify("OnDownButtonClick", [] { return std::string(); });
    }
}

// Adds logging to a tree's OnExpanding and returns true; any other control or event name gives
// false and changes nothing.
bool LogViewEvent(const std::string& Name, TControl* C, const std::string& Event)
{
    if (auto* t = dynamic_cast<TbsSkinCustomTreeView*>(C); t && Event == "OnExpanding") {
        // The current handler is copied before it is replaced, so the new one can print and then
        // call it, with Allow passed through by reference. Set Lazy before asking for the log: a
        // later write to Lazy installs its own handler and drops the logging. Asking twice wraps
        // twice and prints each expansion twice.
        const TTVExpandingEvent lazy = t->OnExpanding;
        t->OnExpanding = TTVExpandingEvent::FromCallable([Name, lazy](TObject* Sender, TTreeNode* Node, bool& Allow) {
            PrintEvent(Name, "OnExpanding", Node->Text());
            lazy(Sender, Node, Allow);
        });
        return true;
    }
    return false;
}

// The default skin is applied first, so the probe is always laid over the same base and not over
// whichever skin a script chose before. LabSkin is asked for only after that step.
void ApplyProbeSkin()
{
    ApplySkin("default");
    viewprobe::ApplyViewProbe(LabSkin());
}

}   // namespace skinlab
