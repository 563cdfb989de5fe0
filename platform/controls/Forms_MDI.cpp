// The small MDI model of the forms: the main form's client window, its children's windows inside it, the
// child list in creation order and the active child.
#include "Forms.h"

#include <algorithm>

#include "Exceptions.h"
#include "Menus.h"

namespace {

bool IsPress(UINT Msg)
{
    switch (Msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: return true;
    default: return false;
    }
}

} // namespace

TCustomForm* TCustomForm::MDIParentForm() const
{
    if (FFormStyle != fsMDIChild || !Application)
        return nullptr;
    TCustomForm* main = Application->MainForm();
    if (!main || main == this || main->FormStyle() != fsMDIForm)
        return nullptr;
    return main;
}

std::vector<TCustomForm*> TCustomForm::MDIChildList() const
{
    std::vector<TCustomForm*> list;
    if (FFormStyle != fsMDIForm || !FClientHandle || !Screen)
        return list;
    // The screen lists the forms as they were made.
    for (int i = 0; i < Screen->CustomFormCount(); ++i) {
        TCustomForm* f = Screen->CustomForms(i);
        if (f != this && f->FFormStyle == fsMDIChild && f->HandleAllocated() && GetParent(f->FHandle) == FClientHandle)
            list.push_back(f);
    }
    return list;
}

int TCustomForm::MDIChildCount() const { return int(MDIChildList().size()); }

TCustomForm* TCustomForm::MDIChildren(int I) const
{
    std::vector<TCustomForm*> list = MDIChildList();
    if (I < 0 || I >= int(list.size()))
        throw EListError::IndexOutOfBounds(I);
    return list[size_t(I)];
}

void TCustomForm::SetActiveMDIChild(TCustomForm* Child)
{
    if (Child == FActiveMDIChild) {
        if (Child && Child->HandleAllocated())
            SetWindowPos(Child->FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return;
    }
    TCustomForm* old = FActiveMDIChild;
    SetReference(this, FActiveMDIChild, Child);
    if (old && old->HandleAllocated())
        SendMessage(old->FHandle, WM_NCACTIVATE, 0, 0);
    if (Child && Child->HandleAllocated() && FActiveMDIChild == Child) {
        SetWindowPos(Child->FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SendMessage(Child->FHandle, WM_NCACTIVATE, 1, 0);
    }
}

void TCustomForm::Next()
{
    std::vector<TCustomForm*> list = MDIChildList();
    list.erase(std::remove_if(list.begin(), list.end(), [](TCustomForm* f) { return !IsWindowVisible(f->FHandle); }),
               list.end());
    if (list.empty())
        return;
    auto it = std::find(list.begin(), list.end(), FActiveMDIChild);
    TCustomForm* next = (it == list.end() || std::next(it) == list.end()) ? list.front() : *std::next(it);
    SetActiveMDIChild(next);
}

void TCustomForm::ActivateNextMDIChild(TCustomForm* Gone)
{
    TCustomForm* next = nullptr;
    const std::vector<TCustomForm*> list = MDIChildList();
    // The client window's children from the top down: the one above the others was active last.
    for (HWND h = FClientHandle ? GetWindow(FClientHandle, GW_CHILD) : 0; h && !next; h = GetWindow(h, GW_HWNDNEXT))
        for (TCustomForm* f : list)
            if (f != Gone && f->FHandle == h && IsWindowVisible(h) && !(f->ComponentState() & csDestroying))
                next = f;
    SetActiveMDIChild(next);
}

void TCustomForm::SetWindowMenu(TMenuItem* v) { SetReference(this, FWindowMenu, v); }

void TCustomForm::CreateMDIWindows()
{
    if (FFormStyle == fsMDIForm && !FClientHandle && FHandle) {
        TRect r = ClientRect();
        FClientHandle = CreateWindowEx(0, MDIClientClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                       r.Left, r.Top, r.Width(), r.Height(), FHandle, nullptr);
        Realign();
    }
    if (MDIParentForm() && !FMDIPressHook) {
        // A press anywhere inside the child (its frame, its client or one of its controls) activates it.
        FMDIPressHook = PushHook([this](TMessage& m, const TWindowHookNext& next) {
            const bool press = IsPress(m.Msg) || (m.Msg == WM_PARENTNOTIFY && IsPress(LOWORD(m.WParam)));
            if (press)
                if (TCustomForm* main = MDIParentForm(); main && FHandle && GetParent(FHandle) == main->FClientHandle)
                    main->SetActiveMDIChild(this);
            next(m);
        });
    }
}

void TCustomForm::AlignControls(TControl* AControl, TRect& Rect)
{
    TWinControl::AlignControls(AControl, Rect);
    // The client window takes what the aligned controls leave, below them.
    if (FClientHandle)
        SetWindowPos(FClientHandle, HWND_BOTTOM, Rect.Left, Rect.Top, std::max(Rect.Width(), 0),
                     std::max(Rect.Height(), 0), SWP_NOACTIVATE);
}

void TCustomForm::DestroyWnd()
{
    if (FActiveMDIChild && FFormStyle == fsMDIForm) {
        FActiveMDIChild->RemoveFreeNotification(this);
        FActiveMDIChild = nullptr;
    }
    // The client window goes with the form's window (it is its child).
    FClientHandle = 0;
    TWinControl::DestroyWnd();
}
