// Message boxes as plain modal forms.
#include "Dialogs.h"

#include <algorithm>
#include <vector>

#include "Forms.h"
#include "Threads.h"
#include "StdCtrls.h"

#include "TextEngine.h"
#include "Icon.h"

namespace {

TMessageBoxHandler* GHandler = nullptr;

struct TButtonDef {
    const char* Caption;
    int Result;
};

std::vector<TButtonDef> ButtonsOf(UINT flags)
{
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{"OK", IDOK}, {"Cancel", IDCANCEL}};
    case MB_ABORTRETRYIGNORE: return {{"&Abort", IDABORT}, {"&Retry", IDRETRY}, {"&Ignore", IDIGNORE}};
    case MB_YESNOCANCEL: return {{"&Yes", IDYES}, {"&No", IDNO}, {"Cancel", IDCANCEL}};
    case MB_YESNO: return {{"&Yes", IDYES}, {"&No", IDNO}};
    case MB_RETRYCANCEL: return {{"&Retry", IDRETRY}, {"Cancel", IDCANCEL}};
    default: return {{"OK", IDOK}};
    }
}

int TextLayout(HDC dc, const std::string& text, TRect& r)
{
    return DrawText(dc, text.c_str(), int(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
}

// The box: icon and text painted by the form, buttons as controls.
class TMessageForm : public TForm {
    DECLARE_CLASS(TMessageForm, TForm)
public:
    TMessageForm(TComponent* AOwner, const std::string& text, UINT flags) : TForm(AOwner), FText(text), FFlags(flags)
    {
        const std::vector<TButtonDef> defs = ButtonsOf(flags);
        for (const auto& d : defs)
            if (d.Result == IDCANCEL)
                FCloseResult = IDCANCEL;
        if (defs.size() == 1)
            FCloseResult = IDOK;
        SetBorderStyle(bsDialog);
        SetPosition(poDesigned);
        HDC dc = GetDC(0);
        HGDIOBJ old = SelectObject(dc, Font()->Handle());
        FTextRect = Rect(0, 0, 480, 0);
        TextLayout(dc, text, FTextRect);
        SelectObject(dc, old);
        ReleaseDC(0, dc);
        const bool icon = (flags & MB_ICONMASK) != 0;
        const int textLeft = 12 + (icon ? 32 + 12 : 0);
        const int bodyHeight = std::max(icon ? 32 : 0, FTextRect.Height());
        OffsetRect(FTextRect, textLeft, 12 + (bodyHeight - FTextRect.Height()) / 2);
        const int buttonsWidth = int(defs.size()) * 75 + (int(defs.size()) - 1) * 6;
        const int clientW = std::max(FTextRect.Right + 12, buttonsWidth + 24);
        const int buttonsTop = 12 + bodyHeight + 12;
        const int clientH = buttonsTop + 23 + 12;
        TRect ins = DefaultFrameInsets(WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME);
        SetBounds(0, 0, clientW + ins.Left + ins.Right, clientH + ins.Top + ins.Bottom);
        int x = (clientW - buttonsWidth) / 2;
        int defIndex = (flags & MB_DEFMASK) == MB_DEFBUTTON2 ? 1 : (flags & MB_DEFMASK) == MB_DEFBUTTON3 ? 2 : 0;
        if (defIndex >= int(defs.size()))
            defIndex = 0;
        for (size_t i = 0; i < defs.size(); ++i) {
            auto* b = new TButton(this);
            b->SetParent(this);
            b->SetBounds(x, buttonsTop, 75, 23);
            b->SetCaption(defs[i].Caption);
            b->SetModalResult(defs[i].Result);
            if (int(i) == defIndex) {
                b->SetDefault(true);
                SetActiveControl(b);
            }
            if (defs[i].Result == FCloseResult)
                b->SetCancel(true);
            x += 75 + 6;
        }
    }

    void Dispatch(TMessage& Message) override
    {
        if (Message.Msg == WM_CLOSE) {
            // The close command answers like Esc: Cancel, OK on a box with OK alone, else nothing.
            if (FCloseResult)
                SetModalResult(FCloseResult);
            return;
        }
        TForm::Dispatch(Message);
    }

protected:
    void PaintWindow(HDC dc) override
    {
        if (FFlags & MB_ICONMASK) {
            int id = (FFlags & MB_ICONMASK) == MB_ICONSTOP       ? IDI_HAND
                     : (FFlags & MB_ICONMASK) == MB_ICONQUESTION ? IDI_QUESTION
                     : (FFlags & MB_ICONMASK) == MB_ICONWARNING  ? IDI_EXCLAMATION
                                                                 : IDI_ASTERISK;
            DrawIconEx(dc, 12, 12, LoadIcon(0, id), 32, 32, 0, 0, DI_NORMAL);
        }
        HGDIOBJ old = SelectObject(dc, Font()->Handle());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, ColorToRGB(clWindowText));
        TRect r = FTextRect;
        DrawText(dc, FText.c_str(), int(FText.size()), &r, DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(dc, old);
    }

private:
    std::string FText;
    UINT FFlags;
    TRect FTextRect;
    int FCloseResult = 0;
};

}   // namespace

TMessageBoxHandler* SetMessageBoxHandler(TMessageBoxHandler* Handler)
{
    TMessageBoxHandler* old = GHandler;
    GHandler = Handler;
    return old;
}

int MessageBox(HWND Owner, const std::string& Text, const std::string& Caption, UINT Flags)
{
    if (GHandler)
        return GHandler->Show(Owner, Text, Caption, Flags);
    // Boxes belong to the UI thread; other threads hand them over with TDispatcher::Post.
    if (!Application || !Screen || !TThread::CurrentThreadIsMain())
        return 0;
    TMessageForm* form = new TMessageForm(Application, Text, Flags);
    TComponentGuard guard(form);
    form->SetCaption(Caption);
    // Centred on the owner's monitor work area.
    HMONITOR mon = Owner ? MonitorFromWindow(Owner, MONITOR_DEFAULTTONEAREST)
                         : MonitorFromPoint(TPoint{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO mi;
    if (GetMonitorInfo(mon, &mi))
        form->SetBounds(mi.rcWork.Left + (mi.rcWork.Width() - form->Width()) / 2,
                        mi.rcWork.Top + (mi.rcWork.Height() - form->Height()) / 2, form->Width(), form->Height());
    int result = 0;
    try {
        result = form->ShowModal();
    } catch (...) {
        if (guard.Alive())
            form->Free();
        throw;
    }
    if (guard.Alive())
        form->Free();
    return result;
}
