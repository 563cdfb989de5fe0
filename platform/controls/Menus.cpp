// Menu models and short-cut texts.
#include "Menus.h"

#include <algorithm>

#include "ActnList.h"
#include "Exceptions.h"
#include "SysUtils.h"

namespace {

// Keeps menus as trees of items, turns short-cuts into text and back, and routes commands and key
// presses to the item they belong to. Each item takes its command number from this counter, which
// starts at 1. Changed climbs the parents to the root item and from there raises the menu's
// OnChange, so one handler hears of edits at any depth. DispatchCommand and IsShortCut go the
// other way: they search down from the root and end in Click. Popup menus are handed to a
// presenter installed from outside.
UINT NextCommand = 1;
// Shared by all popup menus; while it is empty, Popup only stores the point and raises OnPopup.
TPopupPresenter GPopupPresenter;

struct TKeyName {
    WORD Key;
    const char* Name;
};

// TextToShortCut parses these same names, so renaming a key here also changes which texts are
// understood.
constexpr TKeyName KeyNames[] = {
    {VK_BACK, "BkSp"},   {VK_TAB, "Tab"},     {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"},   {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"},  {VK_NEXT, "PgDn"},   {VK_END, "End"},      {VK_HOME, "Home"},    {VK_LEFT, "Left"},
    {VK_UP, "Up"},       {VK_RIGHT, "Right"}, {VK_DOWN, "Down"},    {VK_INSERT, "Ins"},   {VK_DELETE, "Del"},
    {VK_MULTIPLY, "Num *"}, {VK_ADD, "Num +"}, {VK_SUBTRACT, "Num -"}, {VK_DECIMAL, "Num Del"},
    {VK_DIVIDE, "Num /"},
};

// An empty result means the key has no name; both text conversions rely on it to reject such keys.
std::string KeyName(WORD key)
{
    // Windows gives digit and letter keys their ASCII codes, so 0x53 is simply "S".
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return std::string(1, char(key));
    // The function keys are consecutive: VK_F5 - VK_F1 + 1 = 5 gives "F5".
    if (key >= VK_F1 && key <= VK_F12)
        return "F" + std::to_string(key - VK_F1 + 1);
    for (const auto& k : KeyNames)
        if (k.Key == key)
            return k.Name;
    // These are the characters of the US layout; other keyboard layouts may put other characters
    // on the same codes.
    switch (key) {
    case VK_OEM_1: return ";";
    case VK_OEM_PLUS: return "=";
    case VK_OEM_COMMA: return ",";
    case VK_OEM_MINUS: return "-";
    case VK_OEM_PERIOD: return ".";
    case VK_OEM_2: return "/";
    case VK_OEM_3: return "`";
    case VK_OEM_4: return "[";
    case VK_OEM_5: return "\\";
    case VK_OEM_6: return "]";
    case VK_OEM_7: return "'";
    default: return "";
    }
}

}   // namespace

// The key goes into the low byte and the modifiers into the top three bits: 'S' (0x53) with Ctrl
// gives 0x4000 | 0x53 = 0x4053.
TShortCut ShortCut(WORD Key, TShiftState Shift)
{
    // The mask keeps a larger key code from running into the modifier bits.
    TShortCut sc = TShortCut(Key & 0xFF);
    if (Shift & ssShift)
        sc |= scShift;
    if (Shift & ssCtrl)
        sc |= scCtrl;
    if (Shift & ssAlt)
        sc |= scAlt;
    return sc;
}

// Modifiers come out in a fixed order, whatever order they were typed in: 0x6053 gives
// "Shift+Ctrl+S".
std::string ShortCutToText(TShortCut sc)
{
    std::string name = KeyName(WORD(sc & 0xFF));
    if (name.empty())
        return "";
    std::string text;
    if (sc & scShift)
        text += "Shift+";
    if (sc & scCtrl)
        text += "Ctrl+";
    if (sc & scAlt)
        text += "Alt+";
    return text + name;
}

// Peels modifiers off the front in any order and letter case, then looks up what is left.
// "ctrl+shift+s" collects 0x6000, leaves "s" and returns 0x6053. An unknown key name returns 0,
// dropping the modifiers already read.
TShortCut TextToShortCut(const std::string& Text)
{
    TShortCut mods = 0;
    std::string rest = Text;
    for (;;) {
        // The text must be longer than the prefix, so that something is left to name the key.
        if (rest.size() > 6 && SameText(rest.substr(0, 6), "Shift+")) {
            mods |= scShift;
            rest = rest.substr(6);
        } else if (rest.size() > 5 && SameText(rest.substr(0, 5), "Ctrl+")) {
            mods |= scCtrl;
            rest = rest.substr(5);
        } else if (rest.size() > 4 && SameText(rest.substr(0, 4), "Alt+")) {
            mods |= scAlt;
            rest = rest.substr(4);
        } else
            break;
    }
    // Asking KeyName for every code keeps both directions in step; the lowest code with a matching
    // name wins.
    for (WORD key = 1; key < 256; ++key) {
        std::string name = KeyName(key);
        if (!name.empty() && SameText(name, rest))
            return TShortCut(mods | key);
    }
    return 0;
}

// ---- TMenuItem ----

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), FCommand(NextCommand++)
{
    SetInsertNoticesMatter(false); // Notification acts on removals only
}

TMenuItem::~TMenuItem()
{
    // The parent must forget this item first, or its list would keep a dangling pointer.
    if (FParent)
        FParent->Remove(this);
    // Sub-items go with the item.
    while (!FItems.empty()) {
        TMenuItem* item = FItems.back();
        FItems.pop_back();
        // Without a parent, the sub-item's destructor skips Remove and does not touch the list
        // being emptied here.
        item->FParent = nullptr;
        item->Free();
    }
}

void TMenuItem::Changed()
{
    // Items outside a menu find none here, so their changes go unreported.
    if (TMenu* m = GetParentMenu())
        m->Changed(this);
}

void TMenuItem::SetCaption(const std::string& v)
{
    if (v == FCaption)
        return;
    FCaption = v;
    Changed();
}

void TMenuItem::SetShortCut(TShortCut v)
{
    if (v == FShortCut)
        return;
    FShortCut = v;
    Changed();
}

void TMenuItem::SetEnabled(bool v)
{
    if (v == FEnabled)
        return;
    FEnabled = v;
    Changed();
}

void TMenuItem::SetVisible(bool v)
{
    if (v == FVisible)
        return;
    FVisible = v;
    Changed();
}

void TMenuItem::SetChecked(bool v)
{
    if (v == FChecked)
        return;
    FChecked = v;
    // Checking a radio item unchecks the others of its group among its siblings.
    if (v && FRadioItem && FParent)
        for (TMenuItem* s : FParent->FItems)
            if (s != this && s->FRadioItem && s->FGroupIndex == FGroupIndex && s->FChecked) {
                s->FChecked = false;
                s->Changed();
            }
    Changed();
}

void TMenuItem::SetRadioItem(bool v)
{
    if (v == FRadioItem)
        return;
    FRadioItem = v;
    // SetChecked returns early on an equal value, so the flag is cleared first to make it run and
    // uncheck the rest of the group.
    if (v && FChecked) {
        FChecked = false;
        SetChecked(true);
    }
    Changed();
}

void TMenuItem::SetGroupIndex(uint8_t v)
{
    if (v == FGroupIndex)
        return;
    FGroupIndex = v;
    // Same reset as in SetRadioItem, now against the new group; the old group is left without this
    // checked item.
    if (FChecked && FRadioItem) {
        FChecked = false;
        SetChecked(true);
    }
    Changed();
}

void TMenuItem::SetDefault(bool v)
{
    if (v == FDefault)
        return;
    // At most one sibling is the default. The others lose the flag without a notice of their own,
    // as the Changed below covers the menu.
    if (v && FParent)
        for (TMenuItem* s : FParent->FItems)
            s->FDefault = false;
    FDefault = v;
    Changed();
}

TBitmap* TMenuItem::Bitmap()
{
    if (!FBitmap)
        FBitmap = std::make_unique<TBitmap>();
    return FBitmap.get();
}

void TMenuItem::SetBitmap(TBitmap* v)
{
    Bitmap()->Assign(v);
    Changed();
}

void TMenuItem::SetImageIndex(int v)
{
    if (v == FImageIndex)
        return;
    FImageIndex = v;
    Changed();
}

TBasicAction* TMenuItem::Action() const { return FActionLink ? FActionLink->Action() : nullptr; }

// Copies the action's state straight into the fields, so one action change gives one Changed
// instead of one per setter. An action that is no TCustomAction leaves the item as it was.
void TMenuItem::ActionChanged(TBasicAction* a)
{
    auto* ca = dynamic_cast<TCustomAction*>(a);
    if (!ca)
        return;
    FCaption = ca->Caption();
    FEnabled = ca->Enabled();
    FVisible = ca->Visible();
    FChecked = ca->Checked();
    FHint = ca->Hint();
    FImageIndex = ca->ImageIndex();
    FShortCut = ca->ShortCut();
    Changed();
}

void TMenuItem::SetAction(TBasicAction* v)
{
    // Dropping the action leaves the values copied from it in place.
    if (!v) {
        FActionLink.reset();
        return;
    }
    if (!FActionLink) {
        FActionLink = std::make_unique<TActionLink>(this);
        FActionLink->OnChange = [this](TBasicAction* a) { ActionChanged(a); };
    }
    FActionLink->SetAction(v);
    // Asks for word of the action's destruction, on which Notification drops the link.
    v->FreeNotification(this);
    ActionChanged(v);
}

void TMenuItem::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && FActionLink && AComponent == FActionLink->Action())
        FActionLink.reset();
}

TMenuItem* TMenuItem::Items(int Index) const
{
    if (Index < 0 || Index >= int(FItems.size()))
        throw EListError::IndexOutOfBounds(Index);
    return FItems[size_t(Index)];
}

int TMenuItem::IndexOf(const TMenuItem* Item) const
{
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : int(it - FItems.begin());
}

int TMenuItem::MenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }

// The position counts after the item is taken out: with A, B, C, moving A to 5 clamps to 2 and
// gives B, C, A.
void TMenuItem::SetMenuIndex(int v)
{
    if (!FParent)
        return;
    TMenuItem* p = FParent;
    auto& list = p->FItems;
    list.erase(std::find(list.begin(), list.end(), this));
    v = std::clamp(v, 0, int(list.size()));
    list.insert(list.begin() + v, this);
    Changed();
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

// An item has one parent at a time and must be removed from it before it goes elsewhere. An index
// equal to Count() appends.
void TMenuItem::Insert(int Index, TMenuItem* Item)
{
    if (!Item || Item == this)
        return;
    if (Item->FParent)
        throw EInvalidOperation("Menu inserted twice");
    if (Index < 0 || Index > Count())
        throw EListError::IndexOutOfBounds(Index);
    FItems.insert(FItems.begin() + Index, Item);
    Item->FParent = this;
    // A checked radio item may meet a checked one of its group here; checking it again, with the
    // parent now set, unchecks the other.
    if (Item->FRadioItem && Item->FChecked) {
        Item->FChecked = false;
        Item->SetChecked(true);
    }
    Changed();
}

// Only unlinks the item: it stays alive and can be inserted again. Items throws on a bad index
// before anything changes.
void TMenuItem::Delete(int Index)
{
    TMenuItem* item = Items(Index);
    FItems.erase(FItems.begin() + Index);
    item->FParent = nullptr;
    Changed();
}

void TMenuItem::Remove(TMenuItem* Item)
{
    int i = IndexOf(Item);
    if (i >= 0)
        Delete(i);
}

// Unlike Delete, this frees the sub-items.
void TMenuItem::Clear()
{
    while (!FItems.empty()) {
        TMenuItem* item = FItems.back();
        FItems.pop_back();
        item->FParent = nullptr;
        item->Free();
    }
    Changed();
}

// Searches direct sub-items only and ignores case and accelerator marks: "&Open" matches "open",
// and "&&" counts as one "&".
TMenuItem* TMenuItem::Find(const std::string& ACaption) const
{
    auto strip = [](const std::string& s) {
        std::string r;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '&' && i + 1 < s.size())
                ++i;
            r += s[i];
        }
        return r;
    };
    std::string want = strip(ACaption);
    for (TMenuItem* i : FItems)
        if (SameText(strip(i->FCaption), want))
            return i;
    return nullptr;
}

TMenu* TMenuItem::GetParentMenu() const
{
    const TMenuItem* i = this;
    while (i->FParent)
        i = i->FParent;
    return i->FMenu;
}

TCustomImageList* TMenuItem::GetImageList() const
{
    TMenu* m = GetParentMenu();
    return m ? m->Images() : nullptr;
}

// Separator visibility follows position alone, overriding what SetVisible stored. For -, A, -, -,
// B, - the visible rest is A, -, B.
bool TMenuItem::RethinkLines()
{
    TMenu* m = GetParentMenu();
    if (m && !m->AutoLineReduction())
        return false;
    bool changed = false;
    // The shown separator that has no visible item after it yet; while it is set, further
    // separators are hidden.
    TMenuItem* lastVisibleLine = nullptr;
    bool haveContent = false;
    for (TMenuItem* i : FItems) {
        if (i->IsLine()) {
            bool show = haveContent && !lastVisibleLine;
            if (i->FVisible != show) {
                i->FVisible = show;
                changed = true;
            }
            if (show)
                lastVisibleLine = i;
        } else if (i->FVisible) {
            haveContent = true;
            lastVisibleLine = nullptr;
        }
    }
    // Still set after the loop, it is a separator at the bottom end.
    if (lastVisibleLine) {
        lastVisibleLine->FVisible = false;
        changed = true;
    }
    if (changed)
        Changed();
    return changed;
}

// An OnClick handler takes the place of the action; the action runs only without one.
void TMenuItem::Click()
{
    if (!FEnabled)
        return;
    if (OnClick.Assigned())
        OnClick(this);
    else if (FActionLink)
        FActionLink->Execute(this);
}

TMenuItem* TMenuItem::FindShortCut(TShortCut sc)
{
    for (TMenuItem* i : FItems) {
        // A disabled or hidden item shuts off its whole sub-menu too.
        if (!i->FEnabled || !i->FVisible)
            continue;
        // Items without a short-cut hold 0, so 0 must not count as a match.
        if (i->FShortCut == sc && sc != 0)
            return i;
        if (TMenuItem* sub = i->FindShortCut(sc))
            return sub;
    }
    return nullptr;
}

// Disabled and hidden items are found as well; Click checks FEnabled.
TMenuItem* TMenuItem::FindCommand(UINT cmd)
{
    if (FCommand == cmd)
        return this;
    for (TMenuItem* i : FItems)
        if (TMenuItem* f = i->FindCommand(cmd))
            return f;
    return nullptr;
}

// ---- TMenu ----

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner)
{
    SetInsertNoticesMatter(false); // Notification acts on removals only
    // The root has no owner, so the destructor has to free it.
    FItems = new TMenuItem(nullptr);
    FItems->FMenu = this;
}

TMenu::~TMenu()
{
    // Cut first, so that no change during the teardown climbs back to this menu.
    FItems->FMenu = nullptr;
    FItems->Free();
}

void TMenu::SetImages(TCustomImageList* v)
{
    FImages = v;
    Changed(nullptr);
}

void TMenu::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && static_cast<TObject*>(AComponent) == static_cast<TObject*>(static_cast<void*>(FImages)))
        FImages = nullptr;
}

void TMenu::Changed(TMenuItem*) { OnChange(this); }

bool TMenu::DispatchCommand(UINT Command)
{
    TMenuItem* i = FItems->FindCommand(Command);
    // The root has a command number like other items but is no entry to click.
    if (!i || i == FItems)
        return false;
    // The result says that the command belongs to this menu, even if the item was disabled and
    // Click did nothing.
    i->Click();
    return true;
}

bool TMenu::IsShortCut(TWMKey& Message)
{
    TShiftState shift = KeyDataToShiftState(Message.KeyData);
    TShortCut sc = ShortCut(Message.CharCode, shift);
    if ((sc & 0xFF) == 0)
        return false;
    TMenuItem* i = FItems->FindShortCut(sc);
    if (!i)
        return false;
    i->Click();
    return true;
}

// ---- TPopupMenu ----

void SetPopupPresenter(TPopupPresenter Presenter) { GPopupPresenter = std::move(Presenter); }

void TPopupMenu::SetPopupComponent(TComponent* v) { SetReference(this, FPopupComponent, v); }

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation)
{
    TMenu::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPopupComponent)
        FPopupComponent = nullptr;
}

void TPopupMenu::Popup(int X, int Y)
{
    // Stored before OnPopup so that the handler can read it; the presenter comes last and so gets
    // the menu as the handler left it.
    FPopupPoint = TPoint{X, Y};
    OnPopup(this);
    if (GPopupPresenter)
        GPopupPresenter(this, X, Y);
}
