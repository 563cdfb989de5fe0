// What the sources of the shell views that browse together (tree view, list view, combo box) share: the
// links between them (each holds its partners, a partner points back at it, a new partner starts at the same
// root), the comparison of roots and two scope guards.
#pragma once

#include "FlagScope.h"
#include "Forms.h"
#include "bsSkinShellCtrls.h"

// Root texts naming a special folder are the same in any letter case; paths only as written.
inline bool SameRoot(const std::string& A, const std::string& B)
{
    const int kind = RootFolderKind(A);
    return kind >= 0 ? kind == RootFolderKind(B) : A == B;
}

// The screen's cursor is the hourglass while a scope lives.
class THourGlass {
public:
    THourGlass()
    {
        if (Screen) {
            FSaved = Screen->Cursor();
            Screen->SetCursor(crHourGlass);
        }
    }
    ~THourGlass()
    {
        if (Screen)
            Screen->SetCursor(FSaved);
    }
    THourGlass(const THourGlass&) = delete;
    THourGlass& operator=(const THourGlass&) = delete;

private:
    TCursor FSaved = crDefault;
};

// Sets a flag for the lifetime of a scope.
using TFlagGuard = TFlagScope;

// Makes Value the partner held in Field of Self: Value takes Self's root and points back at Self through
// BackLink; a partner let go of (Value null) no longer points back. Either side is told when the other is
// freed.
template <class Self, class Partner>
void LinkShellPartner(Self* This, Partner*& Field, Partner* Value, Self* Partner::*BackLink, const TRoot& Root)
{
    if (Value == Field)
        return;
    if (Value) {
        Value->SetRoot(Root);
        Value->*BackLink = This;
        Value->FreeNotification(This);
    } else if (Field)
        Field->*BackLink = nullptr;
    Field = Value;
}

// Stores Value in AutoRefresh; outside loading the view's change watcher is made again, watching the folder
// Root() names and calling OnChange, or with Value false only freed.
template <class RootText>
void SetShellAutoRefresh(TComponent* View, bool& AutoRefresh, TbsShellChangeNotifier*& Notifier, bool Value,
                         RootText Root, TThreadMethod OnChange)
{
    AutoRefresh = Value;
    if (View->ComponentState() & csLoading)
        return;
    FreeAndNil(Notifier);
    if (!Value)
        return;
    Notifier = new TbsShellChangeNotifier(View);
    Notifier->SetWatchSubTree(false);
    Notifier->SetRoot(Root());
    Notifier->SetOnChange(OnChange);
}
