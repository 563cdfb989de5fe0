// The lists set of the lab: the skinned list box, the combo box, the office list and combo box, the
// skinned, inner and numeric edits; their properties, methods and events for scripts, the probe entries,
// and the lists gallery with its open drop-downs.
#include <algorithm>
#include <memory>

#include "Classes.h"
#include "Codecs.h"
#include "Headless.h"
#include "SysUtils.h"
#include "Lab.h"
#include "LabTables.h"
#include "ListProbeSkin.h"
#include "Menus.h"
#include "MessageLoop.h"
#include "ScriptInput.h"
#include "Surface.h"
#include "TextEngine.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinExCtrls.h"

namespace skinlab {

namespace {

// A combo box that prints its Change hook (run after every selection's event pair).
class TLabComboBox : public TbsSkinComboBox {
public:
    using TbsSkinComboBox::TbsSkinComboBox;
    // Stays silent until WatchListEvents has stored a name, so selections made before the control
    // is watched print nothing here.
    void Change() override
    {
        if (!LabName.empty())
            PrintEvent(LabName, "Change", "");
    }
    std::string LabName;
};

// Each string is escaped on its own before the bars go in, so a bar written here marks the border
// between two items. An empty list gives an empty string.
std::string JoinBars(TStrings* s)
{
    std::string r;
    // The separator goes before each item but the first, so no trailing bar needs trimming.
    for (int i = 0; i < s->Count(); ++i)
        r += (i ? "|" : "") + toolscript::Escape(s->Strings(i));
    return r;
}

// Gives "none" for a null control and for one whose window does not exist yet, and asks for the
// handle after that test. The rectangle is in screen coordinates, as GetWindowRect reports it.
std::string WindowRectText(TWinControl* w)
{
    if (!w || !w->HandleAllocated())
        return "none";
    TRect r;
    GetWindowRect(w->Handle(), &r);
    return RectText(r);
}

// An office item from "h:TEXT" (a header), "-TEXT" (disabled) or "TITLE;CAPTION" (or just CAPTION).
void AddOfficeItem(TbsSkinOfficeItems* Items, const std::string& Spec)
{
    TbsSkinOfficeItem* it = Items->Add();
    std::string s = Spec;
    // rfind with position 0 can match at the very start and nowhere else, so it is a starts-with
    // test. A header takes the rest as its caption and returns before the other marks are read:
    // "h:A;B" has the caption "A;B" and no title.
    if (s.rfind("h:", 0) == 0) {
        it->SetHeader(true);
        it->SetCaption(s.substr(2));
        return;
    }
    // The minus is removed before the title is split off, so "-AVI;Xvid, MP3" becomes a disabled
    // item with the title "AVI" and the caption "Xvid, MP3".
    if (!s.empty() && s[0] == '-') {
        it->SetEnabled(false);
        s = s.substr(1);
    }
    // The first semicolon splits, and later ones stay in the caption: "A;B;C" gives the title "A"
    // and the caption "B;C". Without a semicolon the title is not set.
    const size_t semi = s.find(';');
    if (semi != std::string::npos) {
        it->SetTitle(s.substr(0, semi));
        it->SetCaption(s.substr(semi + 1));
    } else
        it->SetCaption(s);
}

// Writes the items in the notation AddOfficeItem reads, so a script can compare what it set with
// what it gets.
std::string OfficeItemsText(TbsSkinOfficeItems* Items)
{
    std::string r;
    for (int i = 0; i < Items->Count(); ++i) {
        TbsSkinOfficeItem* it = Items->Items(i);
        r += i ? "|" : "";
        // The header mark wins over the disabled mark: a header that is also disabled is written
        // as "h:" alone, so its disabled state does not show in the text.
        if (it->Header())
            r += "h:";
        else if (!it->Enabled())
            r += "-";
        // An empty title leaves out the semicolon as well, so an item added as ";X" is written
        // back as "X".
        if (!it->Title().empty())
            r += toolscript::Escape(it->Title()) + ";";
        r += toolscript::Escape(it->Caption());
    }
    return r;
}

// Returns null for a control that is neither office list nor office combo box, and for a null
// control, since dynamic_cast passes null through. Callers take null as "not one of mine" and
// answer false.
TbsSkinOfficeItems* OfficeItemsOf(TControl* C)
{
    if (auto* l = dynamic_cast<TbsSkinOfficeListBox*>(C))
        return l->Items();
    if (auto* c = dynamic_cast<TbsSkinCustomOfficeComboBox*>(C))
        return c->Items();
    return nullptr;
}

// The string-list counterpart of OfficeItemsOf. Callers ask this one first and turn to the office
// items when it gives null.
TStrings* StringItemsOf(TControl* C)
{
    if (auto* l = dynamic_cast<TbsSkinCustomListBox*>(C))
        return l->Items();
    if (auto* c = dynamic_cast<TbsSkinCustomComboBox*>(C))
        return c->Items();
    return nullptr;
}

// ---- properties ----

using TCombo = TbsSkinCustomComboBox;
using TOfficeCombo = TbsSkinCustomOfficeComboBox;
using TList = TbsSkinCustomListBox;
using TOffice = TbsSkinOfficeListBox;
using TInnerEdit = TbsCustomEdit;
using TSkinEdit = TbsSkinCustomEdit;

// What both combo boxes share.
template <class C>
void ComboProps(std::vector<TLabProp>& d)
{
    // Both combo classes go through the same lambdas because they offer methods of the same names;
    // a method used here must therefore exist in both, or one of the two instantiations in
    // AddComboProps fails to compile.
    d.push_back(P<C>("ItemIndex", [](C* c, auto& v) { c->SetItemIndex(Int(v)); }, [](C* c) { return I(c->ItemIndex()); }));
    d.push_back(P<C>("DropDownCount", [](C* c, auto& v) { c->SetDropDownCount(Int(v)); }, [](C* c) { return I(c->DropDownCount()); }));
    d.push_back(P<C>("ToolButtonStyle", [](C* c, auto& v) { c->SetToolButtonStyle(Bool(v)); }, [](C* c) { return B(c->ToolButtonStyle()); }));
    d.push_back(P<C>("ListBoxWidth", [](C* c, auto& v) { c->SetListBoxWidth(Int(v)); }, [](C* c) { return I(c->ListBoxWidth()); }));
    d.push_back(P<C>("AlphaBlend", [](C* c, auto& v) { c->SetAlphaBlend(Bool(v)); }, [](C* c) { return B(c->AlphaBlend()); }));
    // The cast keeps the low eight bits and does not clamp: 255 stays 255, 256 becomes 0 and 300
    // becomes 44.
    d.push_back(P<C>(
        "AlphaBlendValue", [](C* c, auto& v) { c->SetAlphaBlendValue(uint8_t(Int(v))); }, [](C* c) { return I(c->AlphaBlendValue()); }));
    d.push_back(P<C>(
        "AlphaBlendAnimation", [](C* c, auto& v) { c->SetAlphaBlendAnimation(Bool(v)); },
        [](C* c) { return B(c->AlphaBlendAnimation()); }));
    d.push_back(R<C>("Open", [](C* c) { return B(c->IsPopupVisible()); }));
    // Reads the selected row of the drop-down list itself, not the combo box's own ItemIndex. The
    // ListSelect method moves this one, so a script can watch the two apart while the list is
    // open.
    d.push_back(R<C>("ListIndex", [](C* c) { return I(c->FListBox->ItemIndex()); }));
    // The visibility test comes first, so a closed list reports "none" whether or not its window
    // exists.
    d.push_back(R<C>("ListBounds", [](C* c) { return c->IsPopupVisible() ? WindowRectText(c->FListBox) : std::string("none"); }));
}

// Items of the string lists and the office lists.
void AddItemsProps(std::vector<TLabProp>& d)
{
    // Written as a plain TLabProp, not through the class-bound helper, because one entry serves
    // four unrelated kinds of control. Setter and getter find the item collection at run time and
    // return false when the control has none.
    d.push_back(TLabProp{"Items",
                         [](TControl* c, const std::string& v) {
                             if (TStrings* s = StringItemsOf(c)) {
                                 // Setting Items replaces the whole content. The clearing and the
                                 // additions sit between BeginUpdate and EndUpdate, so the control
                                 // sees one change in place of one for each string.
                                 s->BeginUpdate();
                                 s->Clear();
                                 for (const std::string& t : toolscript::Split(v, '|'))
                                     s->Add(t);
                                 s->EndUpdate();
                                 return true;
                             }
                             if (TbsSkinOfficeItems* o = OfficeItemsOf(c)) {
                                 o->BeginUpdate();
                                 o->Clear();
                                 // Each part is read as an item description:
                                 // "h:Video|MP4;H.264|-AVI" gives a header, an enabled item with a
                                 // title and a disabled item, in that order.
                                 for (const std::string& t : toolscript::Split(v, '|'))
                                     AddOfficeItem(o, t);
                                 o->EndUpdate();
                                 return true;
                             }
                             return false;
                         },
                         [](TControl* c, std::string& out) {
                             if (TStrings* s = StringItemsOf(c)) {
                                 out = JoinBars(s);
                                 return true;
                             }
                             if (TbsSkinOfficeItems* o = OfficeItemsOf(c)) {
                                 out = OfficeItemsText(o);
                                 return true;
                             }
                             return false;
                         }});
    // The setter has two ways to refuse: it throws for a control of the lists set, where Count
    // exists but cannot be written, and returns false for other controls.
    d.push_back(TLabProp{"Count",
                         [](TControl* c, const std::string&) -> bool {
                             // Read-only on the lists' controls; another set's control may have a Count of its own.
                             if (StringItemsOf(c) || OfficeItemsOf(c))
                                 throw TScriptError("read-only property");
                             return false;
                         },
                         [](TControl* c, std::string& out) {
                             if (TStrings* s = StringItemsOf(c))
                                 out = I(s->Count());
                             else if (TbsSkinOfficeItems* o = OfficeItemsOf(c))
                                 out = I(o->Count());
                             else
                                 return false;
                             return true;
                         }});
}

// The combo boxes.
void AddComboProps(std::vector<TLabProp>& d)
{
    // The shared properties are entered once for each combo class, so names such as ItemIndex
    // occur several times in the finished table, each bound to a different class.
    ComboProps<TCombo>(d);
    ComboProps<TOfficeCombo>(d);
    d.push_back(R<TCombo>("Text", [](TCombo* c) { return toolscript::Escape(c->Text()); }));
    d.push_back(P<TCombo>(
        "Sorted", [](TCombo* c, auto& v) { c->SetSorted(Bool(v)); }, [](TCombo* c) { return B(c->Sorted()); }));
    d.push_back(P<TCombo>(
        "HorizontalExtent", [](TCombo* c, auto& v) { c->SetHorizontalExtent(Bool(v)); },
        [](TCombo* c) { return B(c->HorizontalExtent()); }));
    d.push_back(R<TCombo>("ListTop", [](TCombo* c) { return I(c->FListBox->TopIndex()); }));
    d.push_back(R<TCombo>("ListRows", [](TCombo* c) { return I(c->FListBox->RowCount()); }));
    // The edit style: its inner edit's text and selected part, and the character set the key-up rule reads.
    d.push_back(P<TCombo>(
        "Style", [](TCombo* c, auto& v) { c->SetStyle(v == "edit" ? bscbEditStyle : bscbFixedStyle); },
        [](TCombo* c) { return std::string(c->Style() == bscbEditStyle ? "edit" : "fixed"); }));
    d.push_back(P<TCombo>(
        "AutoComplete", [](TCombo* c, auto& v) { c->SetAutoComplete(Bool(v)); },
        [](TCombo* c) { return B(c->AutoComplete()); }));
    // The character set is kept in the default font, not in the combo box. The cast keeps the low
    // eight bits of the number given.
    d.push_back(P<TCombo>(
        "Charset", [](TCombo* c, auto& v) { c->DefaultFont()->SetCharset(uint8_t(Int(v))); },
        [](TCombo* c) { return I(c->DefaultFont()->Charset()); }));
    // The inner edit may be missing, as the null test shows; the property then gives an empty text
    // and does not fail.
    d.push_back(
        R<TCombo>("EditText", [](TCombo* c) { return toolscript::Escape(c->Edit() ? c->Edit()->Text() : ""); }));
    d.push_back(R<TCombo>("EditSel", [](TCombo* c) {
        TbsCustomEdit* e = c->Edit();
        if (!e)
            return std::string();
        const std::string t = e->Text();
        // SelStart counts from 0 while Utf8Copy counts from 1, hence the added one. With the text
        // "abcdef", SelStart 2 and SelLength 3, the copy starts at the third character and gives
        // "cde".
        return toolscript::Escape(Utf8Copy(t, e->SelStart() + 1, e->SelLength()));
    }));
    d.push_back(P<TOfficeCombo>(
        "ShowItemTitle", [](TOfficeCombo* c, auto& v) { c->SetShowItemTitle(Bool(v)); },
        [](TOfficeCombo* c) { return B(c->ShowItemTitle()); }));
    d.push_back(R<TOfficeCombo>("Text", [](TOfficeCombo* c) {
        const int i = c->ItemIndex();
        // The index is checked at both ends, so no selection (-1) or an index past the items gives
        // an empty string. The caption alone is returned; the item's title is left out.
        return i >= 0 && i < c->Items()->Count() ? toolscript::Escape(c->Items()->Items(i)->Caption()) : std::string();
    }));
    // Shares its name with the string combo's ListTop but reads ScrollOffset where that one reads
    // TopIndex, so values from the two kinds of combo box should not be compared.
    d.push_back(R<TOfficeCombo>("ListTop", [](TOfficeCombo* c) { return I(c->FListBox->ScrollOffset()); }));
}

// The list box.
void AddListBoxProps(std::vector<TLabProp>& d)
{
    d.push_back(P<TList>(
        "ItemIndex", [](TList* c, auto& v) { c->SetItemIndex(Int(v)); }, [](TList* c) { return I(c->ItemIndex()); }));
    d.push_back(P<TList>(
        "TopIndex", [](TList* c, auto& v) { c->SetTopIndex(Int(v)); }, [](TList* c) { return I(c->TopIndex()); }));
    d.push_back(P<TList>(
        "Columns", [](TList* c, auto& v) { c->SetColumns(Int(v)); }, [](TList* c) { return I(c->Columns()); }));
    d.push_back(P<TList>(
        "RowCount", [](TList* c, auto& v) { c->SetRowCount(Int(v)); }, [](TList* c) { return I(c->RowCount()); }));
    d.push_back(P<TList>(
        "Sorted", [](TList* c, auto& v) { c->SetSorted(Bool(v)); }, [](TList* c) { return B(c->Sorted()); }));
    d.push_back(P<TList>(
        "HorizontalExtent", [](TList* c, auto& v) { c->SetHorizontalExtent(Bool(v)); },
        [](TList* c) { return B(c->HorizontalExtent()); }));
    d.push_back(P<TList>(
        "CaptionMode", [](TList* c, auto& v) { c->SetCaptionMode(Bool(v)); },
        [](TList* c) { return B(c->CaptionMode()); }));
    d.push_back(P<TList>(
        "ShowCaptionButtons", [](TList* c, auto& v) { c->SetShowCaptionButtons(Bool(v)); },
        [](TList* c) { return B(c->ShowCaptionButtons()); }));
    d.push_back(P<TList>(
        "MultiSelect", [](TList* c, auto& v) { c->SetMultiSelect(Bool(v)); },
        [](TList* c) { return B(c->MultiSelect()); }));
    // Names the scroll bars that exist at the moment. ScrollBar can be of either kind, so its Kind
    // is asked; HScrollBar is a second bar and adds "horizontal". A list with an upright bar and
    // that second one gives "vertical horizontal", and one without bars gives "none".
    d.push_back(R<TList>("Bars", [](TList* c) {
        std::string s = c->ScrollBar ? (c->ScrollBar->Kind() == sbVertical ? "vertical" : "horizontal") : "";
        if (c->HScrollBar)
            s += s.empty() ? "horizontal" : " horizontal";
        return s.empty() ? std::string("none") : s;
    }));
}

// The office list.
void AddOfficeListProps(std::vector<TLabProp>& d)
{
    d.push_back(P<TOffice>(
        "ItemIndex", [](TOffice* c, auto& v) { c->SetItemIndex(Int(v)); },
        [](TOffice* c) { return I(c->ItemIndex()); }));
    d.push_back(P<TOffice>(
        "ShowItemTitles", [](TOffice* c, auto& v) { c->SetShowItemTitles(Bool(v)); },
        [](TOffice* c) { return B(c->ShowItemTitles()); }));
    d.push_back(P<TOffice>(
        "ShowLines", [](TOffice* c, auto& v) { c->SetShowLines(Bool(v)); },
        [](TOffice* c) { return B(c->ShowLines()); }));
    d.push_back(P<TOffice>(
        "ShowCheckBoxes", [](TOffice* c, auto& v) { c->SetShowCheckBoxes(Bool(v)); },
        [](TOffice* c) { return B(c->ShowCheckBoxes()); }));
    d.push_back(P<TOffice>(
        "ItemHeight", [](TOffice* c, auto& v) { c->SetItemHeight(Int(v)); },
        [](TOffice* c) { return I(c->ItemHeight()); }));
    d.push_back(P<TOffice>(
        "HeaderHeight", [](TOffice* c, auto& v) { c->SetHeaderHeight(Int(v)); },
        [](TOffice* c) { return I(c->HeaderHeight()); }));
    d.push_back(R<TOffice>("ScrollOffset", [](TOffice* c) { return I(c->ScrollOffset()); }));
}

// The edits (Text is every edit's property).
void AddEditProps(std::vector<TLabProp>& d)
{
    d.push_back(P<TInnerEdit>(
        "ReadOnly", [](TInnerEdit* c, auto& v) { c->SetReadOnly(Bool(v)); },
        [](TInnerEdit* c) { return B(c->ReadOnly()); }));
    d.push_back(P<TInnerEdit>(
        "EditTransparent", [](TInnerEdit* c, auto& v) { c->SetEditTransparent(Bool(v)); },
        [](TInnerEdit* c) { return B(c->EditTransparent()); }));
    d.push_back(P<TInnerEdit>(
        "SelStart", [](TInnerEdit* c, auto& v) { c->SetSelStart(Int(v)); },
        [](TInnerEdit* c) { return I(c->SelStart()); }));
    d.push_back(P<TInnerEdit>(
        "SelLength", [](TInnerEdit* c, auto& v) { c->SetSelLength(Int(v)); },
        [](TInnerEdit* c) { return I(c->SelLength()); }));
    d.push_back(R<TInnerEdit>("SelText", [](TInnerEdit* c) { return toolscript::Escape(c->SelText()); }));
}

// The built-in menu's rows as they would show now: "Text+" enabled, "Text-" disabled.
void AddMenuRowProps(std::vector<TLabProp>& d)
{
    // Separator rows, whose text is "-", are left out before the marks are added. An enabled row
    // First, a separator and a disabled row Second give "First+,Second-". The comma depends on the
    // text built so far, so a leading separator leaves no stray comma.
    d.push_back(R<TInnerEdit>("ContextMenu", [](TInnerEdit* c) {
        std::string s;
        for (const auto& r : c->SysMenuRows())
            if (r.Text != "-")
                s += (s.empty() ? "" : ",") + r.Text + (r.Enabled ? "+" : "-");
        return s;
    }));
    d.push_back(P<TbsSkinNumEdit>(
        "Float", [](TbsSkinNumEdit* c, auto& v) { c->Float = Bool(v); },
        [](TbsSkinNumEdit* c) { return B(c->Float); }));
    d.push_back(P<TbsSkinNumEdit>(
        "EditorEnabled", [](TbsSkinNumEdit* c, auto& v) { c->SetEditorEnabled(Bool(v)); },
        [](TbsSkinNumEdit* c) { return B(c->EditorEnabled()); }));
    // The word "none" takes the skin away, and any other value, even a misspelt one, selects the
    // lab's skin. The getter likewise says "lab" for whatever skin data is set.
    d.push_back(P<TSkinEdit>(
        "SkinData", [](TSkinEdit* c, auto& v) { c->SetSkinData(v == "none" ? nullptr : LabSkin()); },
        [](TSkinEdit* c) { return std::string(c->SkinData() ? "lab" : "none"); }));
    d.push_back(P<TSkinEdit>(
        "SkinDataName", [](TSkinEdit* c, auto& v) { c->SetSkinDataName(v); },
        [](TSkinEdit* c) { return c->SkinDataName(); }));
    // Tells whether the control found its entry in the skin, which is not the same as having skin
    // data: SkinData can read "lab" while Skinned is false, when SkinIndex is -1.
    d.push_back(R<TSkinEdit>("Skinned", [](TSkinEdit* c) { return B(c->SkinIndex() != -1); }));
    d.push_back(P<TSkinEdit>(
        "ButtonMode", [](TSkinEdit* c, auto& v) { c->SetButtonMode(Bool(v)); },
        [](TSkinEdit* c) { return B(c->ButtonMode()); }));
    d.push_back(P<TSkinEdit>(
        "LeftImageIndex", [](TSkinEdit* c, auto& v) { c->SetLeftImageIndex(Int(v)); },
        [](TSkinEdit* c) { return I(c->LeftImageIndex()); }));
    d.push_back(P<TSkinEdit>(
        "RightImageIndex", [](TSkinEdit* c, auto& v) { c->SetRightImageIndex(Int(v)); },
        [](TSkinEdit* c) { return I(c->RightImageIndex()); }));
}

// ---- methods ----

std::vector<TLabMethod> MethodTable()
{
    // Entries made with M are bound to one class, so DropDown, CloseUp and ListSelect appear
    // twice, once for each combo class. The plain TLabMethod entries take a control of any kind
    // and return false when they cannot serve it.
    return {
        M<TCombo>("DropDown", [](TCombo* c, auto&) { c->DropDown(); }),
        M<TOfficeCombo>("DropDown", [](TOfficeCombo* c, auto&) { c->DropDown(); }),
        M<TCombo>("CloseUp", [](TCombo* c, auto& a) { c->CloseUp(Bool(Arg(a, 0))); }),
        M<TOfficeCombo>("CloseUp", [](TOfficeCombo* c, auto& a) { c->CloseUp(Bool(Arg(a, 0))); }),
        // Selects a row of the open list as the pointer would (no event).
        M<TCombo>("ListSelect", [](TCombo* c, auto& a) { c->FListBox->SetItemIndex(Int(Arg(a, 0))); }),
        M<TOfficeCombo>("ListSelect", [](TOfficeCombo* c, auto& a) { c->FListBox->SetItemIndex(Int(Arg(a, 0))); }),
        // Items.Add TEXT (office: the item description of Items=), Items.Clear, Items.Delete N.
        TLabMethod{"Add",
                   [](TControl* c, const std::vector<std::string>& a) {
                       if (TStrings* s = StringItemsOf(c))
                           s->Add(Arg(a, 0));
                       else if (TbsSkinOfficeItems* o = OfficeItemsOf(c))
                           AddOfficeItem(o, Arg(a, 0));
                       else
                           return false;
                       return true;
                   }},
        TLabMethod{"Clear",
                   [](TControl* c, const std::vector<std::string>&) {
                       if (TStrings* s = StringItemsOf(c))
                           s->Clear();
                       else if (TbsSkinOfficeItems* o = OfficeItemsOf(c))
                           o->Clear();
                       else
                           return false;
                       return true;
                   }},
        TLabMethod{"Delete",
                   [](TControl* c, const std::vector<std::string>& a) {
                       // The index is read before the kind of the control is looked at, so the
                       // argument is converted even when the method then returns false.
                       const int i = Int(Arg(a, 0));
                       if (TStrings* s = StringItemsOf(c)) {
                           // The range is checked here so that a wrong index becomes a script
                           // error that names it. With three items 0 to 2 are accepted, while -1
                           // and 3 throw before the collection is touched.
                           if (i < 0 || i >= s->Count())
                               throw TScriptError("no item " + std::to_string(i));
                           s->Delete(i);
                       } else if (TbsSkinOfficeItems* o = OfficeItemsOf(c)) {
                           if (i < 0 || i >= o->Count())
                               throw TScriptError("no item " + std::to_string(i));
                           o->Delete(i);
                       } else
                           return false;
                       return true;
                   }},
        // Sets properties while the control is being loaded (as a streamed form sets them), then ends the load.
        TLabMethod{"Loading",
                   [](TControl* c, const std::vector<std::string>& a) {
                       // The arguments are applied in the order given, since one property may
                       // depend on another. End is called explicitly after the last one, so it is
                       // not reached when a setting throws.
                       TLoadingScope scope(c);
                       for (const std::string& s : a)
                           SetProperty(c, s);
                       scope.End();
                       return true;
                   }},
        M<TInnerEdit>("SelectAll", [](TInnerEdit* c, auto&) { c->SelectAll(); }),
        M<TInnerEdit>("CopyToClipboard", [](TInnerEdit* c, auto&) { c->CopyToClipboard(); }),
        M<TInnerEdit>("PasteFromClipboard", [](TInnerEdit* c, auto&) { c->PasteFromClipboard(); }),
        M<TInnerEdit>("ContextCommand", [](TInnerEdit* c, auto& a) { c->RunSysMenuCommand(Int(Arg(a, 0))); }),
        M<TSkinEdit>("ChangeSkinData", [](TSkinEdit* c, auto&) { c->ChangeSkinData(); }),
    };
}

}   // namespace

// ---------------------------------------------------------------------------------------------------------

TControl* MakeListControl(const std::string& Kind, TComponent* Owner)
{
    // Returns null for a kind it does not know, so the caller can tell that from a created
    // control. The new control is handed to Owner, which frees it as components do in the VCL
    // model.
    if (Kind == "listbox")
        return new TbsSkinListBox(Owner);
    // Uses the lab's own subclass, without which the Change hook could not be printed; the
    // gallery, which prints no events, makes the plain class.
    if (Kind == "combobox")
        return new TLabComboBox(Owner);
    if (Kind == "officelistbox")
        return new TbsSkinOfficeListBox(Owner);
    if (Kind == "officecombobox")
        return new TbsSkinOfficeComboBox(Owner);
    if (Kind == "skinedit")
        return new TbsSkinEdit(Owner);
    if (Kind == "inneredit")
        return new TbsCustomEdit(Owner);
    if (Kind == "numedit")
        return new TbsSkinNumEdit(Owner);
    return nullptr;
}

// Kept by hand beside MakeListControl: a kind added there must be added here too, or the list
// shown to the user falls behind.
std::string ListKindList() { return "listbox, combobox, officelistbox, officecombobox, skinedit, inneredit, numedit"; }

// Handles the skinned edits and returns false for the other kinds, including the list and combo
// boxes. True means that the control was of the right class; it says nothing about whether the
// skin has a matching entry.
bool SetListSkinData(TControl* C, TbsSkinData* SkinData)
{
    if (auto* e = dynamic_cast<TbsSkinCustomEdit*>(C)) {
        e->SetSkinData(SkinData);
        return true;
    }
    return false;
}

const TLabTables& ListTables()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls cost nothing. A new group of properties has to be named in this list
    // to become visible to scripts.
    static const TLabTables tables{
        PropsOf({AddItemsProps, AddComboProps, AddListBoxProps, AddOfficeListProps, AddEditProps, AddMenuRowProps}),
        MethodTable()};
    return tables;
}

void WatchListEvents(const std::string& Name, TControl* C)
{
    // The name is copied into each handler, but the event name is kept as a bare pointer. Pass
    // string literals here: a pointer into a temporary string would dangle by the time the event
    // fires.
    auto notify = [Name](const char* ev) {
        return TNotifyEvent::FromCallable([Name, ev](TObject*) { PrintEvent(Name, ev, ""); });
    };
    // Decides before anything is changed, because the lines below clear handlers. A control of
    // another set must leave with its mouse handlers as they were.
    const bool listKind = dynamic_cast<TCombo*>(C) || dynamic_cast<TOfficeCombo*>(C) || dynamic_cast<TList*>(C) ||
                          dynamic_cast<TOffice*>(C) || dynamic_cast<TInnerEdit*>(C);
    if (!listKind)
        return;
    // The pointer's own events would drown the selection's: printed only when asked for.
    C->OnMouseDown = TMouseEvent();
    C->OnMouseUp = TMouseEvent();
    if (auto* c = dynamic_cast<TLabComboBox*>(C))
        c->LabName = Name;
    if (auto* c = dynamic_cast<TCombo*>(C)) {
        // Reached through the TControl pointer, this names the base control's OnClick, while the
        // assignments below look the member up from the combo class. Clearing it first keeps a
        // handler set there earlier from printing beside the combo's own.
        C->OnClick = TNotifyEvent();
        c->OnChange = notify("OnChange");
        c->OnClick = notify("OnClick");
        c->OnDropDown = notify("OnDropDown");
        c->OnCloseUp = notify("OnCloseUp");
    } else if (auto* o = dynamic_cast<TOfficeCombo*>(C)) {
        C->OnClick = TNotifyEvent();
        o->OnChange = notify("OnChange");
        o->OnClick = notify("OnClick");
        o->OnDropDown = notify("OnDropDown");
        o->OnCloseUp = notify("OnCloseUp");
    } else if (auto* l = dynamic_cast<TList*>(C)) {
        C->OnClick = TNotifyEvent();
        // The index is read when the event fires, not when the handler is set, so the line shows
        // the selection as it is at the click. Keeping the raw pointer works because the handler
        // is stored in the very control it points to.
        l->OnListBoxClick = TNotifyEvent::FromCallable(
            [Name, l](TObject*) { PrintEvent(Name, "OnListBoxClick", "ItemIndex=" + I(l->ItemIndex())); });
        l->OnListBoxDblClick = notify("OnListBoxDblClick");
    } else if (auto* o = dynamic_cast<TOffice*>(C)) {
        o->OnItemClick = TNotifyEvent::FromCallable(
            [Name, o](TObject*) { PrintEvent(Name, "OnItemClick", "ItemIndex=" + I(o->ItemIndex())); });
        o->OnItemCheckClick = notify("OnItemCheckClick");
    } else if (auto* e = dynamic_cast<TInnerEdit*>(C)) {
        e->OnChange = TNotifyEvent::FromCallable(
            [Name, e](TObject*) { PrintEvent(Name, "OnChange", "Text=" + toolscript::Escape(e->Text())); });
        // The key is printed as a decimal code point: "A" gives "#65" and Enter gives "#13". The
        // handler receives it by reference and leaves it unchanged, so watching the event does not
        // swallow the key.
        e->OnKeyPress = TKeyPressEvent::FromCallable(
            [Name](TObject*, char32_t& k) { PrintEvent(Name, "OnKeyPress", "#" + std::to_string(uint32_t(k))); });
        // The numeric and the skinned edit add events to those of the inner edit, so these are
        // separate tests inside the branch, not further else branches, and one control can pass
        // both.
        if (auto* n = dynamic_cast<TbsSkinNumEdit*>(C)) {
            n->OnUpClick = notify("OnUpClick");
            n->OnDownClick = notify("OnDownClick");
        }
        if (auto* s = dynamic_cast<TSkinEdit*>(C))
            s->OnButtonClick = notify("OnButtonClick");
    }
}

// Turns on one of the mouse events that WatchListEvents clears, so it has to be called after that
// function, or the handler set here is lost. False means that the control or the event is not
// handled here.
bool LogListEvent(const std::string& Name, TControl* C, const std::string& Event)
{
    auto mouse = [Name](const char* ev) {
        return TMouseEvent::FromCallable([Name, ev](TObject*, TMouseButton b, TShiftState, int x, int y) {
            // The position follows the button, as in "Left 12,5". A button that is neither left
            // nor right is printed as "Middle".
            PrintEvent(Name, ev, std::string(b == mbLeft ? "Left" : b == mbRight ? "Right" : "Middle") + " " +
                                     std::to_string(x) + "," + std::to_string(y));
        });
    };
    // The same set of classes as in WatchListEvents. Keep the two in step, or a kind could have
    // its mouse events cleared there with no way to ask for them here.
    const bool listKind = dynamic_cast<TCombo*>(C) || dynamic_cast<TOfficeCombo*>(C) || dynamic_cast<TList*>(C) ||
                          dynamic_cast<TOffice*>(C) || dynamic_cast<TInnerEdit*>(C);
    if (!listKind)
        return false;
    if (Event == "OnMouseDown")
        C->OnMouseDown = mouse("OnMouseDown");
    else if (Event == "OnMouseUp")
        C->OnMouseUp = mouse("OnMouseUp");
    else
        return false;
    return true;
}

// The views' probe has a list box entry of its own, which the views' scripts read.
void ApplyListProbeSkin() { listprobe::ApplyListProbe(LabSkin(), {"listbox"}); }

// ---------------------------------------------------------------------------------------------------------
// The gallery

namespace {

// Creates a control, gives it its parent and then its bounds. The size is a request: the gallery
// reads Height back afterwards, as a skinned control may settle on another one.
template <class T>
T* Put(TWinControl* Parent, int X, int Y, int W, int H)
{
    // The form becomes the owner whenever there is one, however deep the parent lies.
    // RenderFormWithPopups depends on it, since it searches the components owned by the form for
    // open combo boxes. The cast gives both arms of the conditional a common type.
    T* c = new T(Parent->GetParentForm() ? static_cast<TComponent*>(Parent->GetParentForm()) : Parent);
    c->SetParent(Parent);
    c->SetBounds(X, Y, W, H);
    return c;
}

// The order matters, because the gallery selects rows by number: index 4 is the MOV entry and
// index 6 the MP3 one.
const char* Formats[] = {"MP4 视频 (H.264)", "MKV 视频", "AVI 视频", "WebM 视频", "MOV 视频", "FLV 视频",
                         "MP3 音频",         "AAC 音频", "FLAC 音频", "OGG 音频", "WAV 音频", "GIF 动画"};

// The first twelve rows come from the table and later ones get a numbered name, so 20 rows end
// with numbers 12 to 19. The size is cast to int to keep the comparison signed.
void FillFormats(TStrings* S, int N)
{
    S->BeginUpdate();
    for (int i = 0; i < N; ++i)
        S->Add(i < int(std::size(Formats)) ? Formats[i] : "格式 " + std::to_string(i));
    S->EndUpdate();
}

// Headers count as items, so the indexes used by the gallery include them: 0 and 4 are headers, 3
// is disabled, and the selected 1, 2 and 5 fall on MP4, MKV and MP3, which are ordinary enabled
// items.
void FillOffice(TbsSkinOfficeItems* Items)
{
    AddOfficeItem(Items, "h:视频");
    AddOfficeItem(Items, "MP4;H.264, AAC 128k");
    AddOfficeItem(Items, "MKV;H.265, Opus");
    AddOfficeItem(Items, "-AVI;Xvid, MP3");
    AddOfficeItem(Items, "h:音频");
    AddOfficeItem(Items, "MP3;192 kbit/s");
    AddOfficeItem(Items, "FLAC;无损");
    AddOfficeItem(Items, "OGG;Vorbis q5");
}

}   // namespace

// Returns the form already shown, with one string combo and one office combo told to drop down, so
// that it can be handed to RenderFormWithPopups as it is. The controls belong to the form through
// Put.
TForm* BuildListsGallery(bool TestFont)
{
    TLabForm* f = NewGalleryForm(TestFont);
    TImageList* small = SquareList(f, 16, {0x3A7BD5, 0xD5503A, 0x2E9E44, 0xE6A100});

    // Left: list boxes. A captioned list with its bar and a selected row; two columns with the bar across
    // the bottom; a short list without a bar, disabled.
    auto* list = Put<TbsSkinListBox>(f, 10, 10, 240, 200);
    list->SetSkinDataName("captionlistbox");
    list->SetSkinData(LabSkin());
    list->SetCaptionMode(true);
    list->SetCaption("输出格式");
    list->SetImages(small);
    FillFormats(list->Items(), 20);
    // Selected after the filling, since row 3 has to exist before it can be chosen. The other
    // lists and combo boxes keep the same order.
    list->SetItemIndex(3);
    auto* columns = Put<TbsSkinListBox>(f, 10, 220, 240, 150);
    columns->SetSkinData(LabSkin());
    columns->SetColumns(2);
    FillFormats(columns->Items(), 24);
    columns->SetItemIndex(1);
    auto* disabled = Put<TbsSkinListBox>(f, 10, 380, 240, 90);
    disabled->SetSkinData(LabSkin());
    FillFormats(disabled->Items(), 3);
    disabled->SetItemIndex(0);
    disabled->SetEnabled(false);
    auto* plain = Put<TbsSkinListBox>(f, 10, 480, 240, 110);
    plain->SetSkinData(nullptr);
    FillFormats(plain->Items(), 8);
    plain->SetItemIndex(2);

    // Middle: combo boxes closed (normal, disabled, tool-button look, without the skin) and one open.
    int y = 10;
    // Makes the next combo box of the column and moves y by its real height, measured after the
    // skin is set, plus a gap of 12. If the height stays 20, the combos stand at 10, 42, 74 and so
    // on. The order of the calls below is therefore the order on the form.
    auto combo = [&](int items, int index) {
        auto* c = Put<TbsSkinComboBox>(f, 270, y, 240, 20);
        c->SetSkinData(LabSkin());
        FillFormats(c->Items(), items);
        c->SetItemIndex(index);
        y += c->Height() + 12;
        return c;
    };
    auto* focused = combo(12, 0);
    combo(12, 6)->SetEnabled(false);
    combo(12, 1)->SetToolButtonStyle(true);
    auto* bare = combo(12, 2);
    // The skin is taken away after the place was worked out, so the next combo box is placed by
    // the skinned height of this one.
    bare->SetSkinData(nullptr);
    auto* images = combo(4, 3);
    images->SetImages(small);
    auto* open = combo(12, 4);
    // The form is shown and its waiting messages are run before the focus is set, because a VCL
    // control cannot take the focus while it is invisible. Opening the list comes after both.
    f->Show();
    ProcessPendingMessages();
    focused->SetFocus();
    open->DropDown();
    // Moves the row in the open list to 6 while the combo box itself was given 4, so the picture
    // shows a highlighted row that differs from the chosen value.
    open->FListBox->SetItemIndex(6);

    // Right: edits (skinned, focused look aside, read-only, with its button, disabled, unskinned, numeric),
    // the office list, the office combo closed and open.
    int ey = 10;
    // Works as the combo helper does, with its own running position ey and a gap of 8 below the
    // measured height.
    auto edit = [&](const std::string& text) {
        auto* e = Put<TbsSkinEdit>(f, 540, ey, 250, 21);
        e->SetSkinData(LabSkin());
        e->SetText(text);
        ey += e->Height() + 8;
        return e;
    };
    edit("输出/视频/假期.mp4");
    edit("只读文本")->SetReadOnly(true);
    auto* withButton = edit("/home/用户/视频");
    // The entry name is changed after the helper has already set the skin, unlike the first list
    // box, which gets its name before its skin.
    withButton->SetSkinDataName("buttonedit");
    withButton->SetButtonMode(true);
    edit("禁用")->SetEnabled(false);
    auto* bareEdit = edit("无皮肤");
    bareEdit->SetSkinData(nullptr);
    auto* num = Put<TbsSkinNumEdit>(f, 540, ey, 80, 21);
    num->SetText("1280");
    // A fixed step, the requested height of 21 plus the gap of 8, since this edit is not made by
    // the helper that measures. The step after the office combo is fixed too: 41 plus 9.
    ey += 29;
    auto* officeCombo = Put<TbsSkinOfficeComboBox>(f, 540, ey, 250, 41);
    officeCombo->SetSkinData(LabSkin());
    FillOffice(officeCombo->Items());
    officeCombo->SetItemIndex(1);
    ey += 50;
    auto* officeOpen = Put<TbsSkinOfficeComboBox>(f, 540, ey, 250, 41);
    officeOpen->SetSkinData(LabSkin());
    FillOffice(officeOpen->Items());
    officeOpen->SetItemIndex(5);
    // Under the middle column: the office list with headers, a disabled item and a selected one.
    auto* office = Put<TbsSkinOfficeListBox>(f, 270, 390, 240, 200);
    office->SetSkinData(LabSkin());
    office->SetImages(small);
    FillOffice(office->Items());
    office->SetItemIndex(2);
    // The controls of the right column were made after the form was shown, so their messages are
    // run before the second list opens. The last call then lets the opened list handle its own
    // before the form is returned.
    ProcessPendingMessages();
    officeOpen->DropDown();
    ProcessPendingMessages();
    return f;
}

// Captures the form, pastes the open drop-downs over it at their screen positions and saves a PNG.
// The result is false when the form cannot be captured or the file cannot be saved. Grow chooses
// between a picture of the form's size and one enlarged to hold the lists too.
bool RenderFormWithPopups(TForm* Form, const std::string& Path, bool Grow)
{
    TSurfacePtr s = CaptureWindowSurface(Form->Handle());
    if (!s)
        return false;
    TRect fr;
    GetWindowRect(Form->Handle(), &fr);
    // The drop-downs of the form's combo boxes that are shown, each where the screen has it.
    std::vector<HWND> popups;
    // Looks at components owned directly by the form; a combo box owned by something else is not
    // found. The list's handle is asked for after IsPopupVisible has confirmed that it is shown.
    for (int i = 0; i < Form->ComponentCount(); ++i) {
        TComponent* c = Form->Components(i);
        if (auto* combo = dynamic_cast<TbsSkinCustomComboBox*>(c); combo && combo->IsPopupVisible())
            popups.push_back(combo->FListBox->Handle());
        else if (auto* office = dynamic_cast<TbsSkinCustomOfficeComboBox*>(c); office && office->IsPopupVisible())
            popups.push_back(office->FListBox->Handle());
    }
    if (Grow) {
        // The picture covers the form and its drop-downs; what lies outside them is transparent.
        TRect all = fr;
        // Widens the rectangle by each list in turn. A form at 100,100 to 900,700 with a list at
        // 640,650 to 890,780 gives 100,100 to 900,780, so the picture grows from 600 to 680 rows.
        for (HWND p : popups) {
            TRect pr;
            GetWindowRect(p, &pr);
            all = TRect{std::min(all.Left, pr.Left), std::min(all.Top, pr.Top), std::max(all.Right, pr.Right),
                        std::max(all.Bottom, pr.Bottom)};
        }
        TSurfacePtr grown = TSurface::Create(all.Width(), all.Height(), 32, true);
        // Cleared row by row through ScanLine, which makes no assumption about how rows follow
        // each other in memory. Four zero bytes are one fully transparent pixel.
        for (int y = 0; y < grown->Height(); ++y)
            std::fill(grown->ScanLine(y), grown->ScanLine(y) + grown->Width() * 4, uint8_t(0));
        // Copies the form to its place in the larger picture. If a list reaches 40 pixels further
        // left than the form, each row starts 40 * 4 = 160 bytes in. The offsets cannot be
        // negative, because the larger rectangle contains the form's. The captured surface must
        // have four bytes a pixel, like the new one.
        for (int y = 0; y < s->Height(); ++y)
            std::copy(s->ScanLine(y), s->ScanLine(y) + s->Width() * 4,
                      grown->ScanLine(fr.Top - all.Top + y) + (fr.Left - all.Left) * 4);
        // Picture and rectangle are replaced together: the pasting below takes the picture's
        // screen origin from fr, and the old origin would shift the lists by the distance the
        // picture grew to the left or top.
        s = grown;
        fr = all;
    }
    // Pasted in the order in which the form owns the combo boxes, so where two lists overlap the
    // later one is drawn over the earlier.
    for (HWND p : popups)
        PasteWindow(*s, TPoint{fr.Left, fr.Top}, p, Grow);
    return SaveSurfacePng(*s, Path);
}

}   // namespace skinlab
