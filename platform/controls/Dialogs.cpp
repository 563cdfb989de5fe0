// Message boxes as plain modal forms.
#include "Dialogs.h"

#include <algorithm>
#include <vector>

#include "Forms.h"
#include "FlagScope.h"
#include "Threads.h"
#include "StdCtrls.h"

#include "TextEngine.h"
#include "Icon.h"

namespace {

// Shows message boxes, either through an installed handler or as a modal form built for the call.
// MessageBox makes a temporary TOpenMessageBox, whose Show asks the handler first and otherwise
// builds a TMessageForm, centres it and runs it modally. The form turns the flags into buttons and
// places text and buttons in one layout step, which runs again when the text changes. While Show
// runs, SetText reaches the handler or the live form through FAnsweredBy and FFormGuard, which
// Show clears on its way out.
TMessageBoxHandler* GHandler = nullptr;

struct TButtonDef {
    const char* Caption;
    int Result;
};

// The buttons in the words of the Chinese desktop the program is made for; each keeps its access key.
std::vector<TButtonDef> ButtonsOf(UINT flags)
{
    constexpr TButtonDef ok{"确定", IDOK}, cancel{"取消", IDCANCEL}, yes{"是(&Y)", IDYES}, no{"否(&N)", IDNO},
        abort{"中止(&A)", IDABORT}, retry{"重试(&R)", IDRETRY}, ignore{"忽略(&I)", IDIGNORE};
    // Only the low four bits choose the set: flags 0x24 give 4, so Yes and No. MB_OK and unknown
    // types take the default, so the result is never empty.
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return {ok, cancel};
    case MB_ABORTRETRYIGNORE: return {abort, retry, ignore};
    case MB_YESNOCANCEL: return {yes, no, cancel};
    case MB_YESNO: return {yes, no};
    case MB_RETRYCANCEL: return {retry, cancel};
    default: return {ok};
    }
}

int TextLayout(HDC dc, const std::string& text, TRect& r)
{
    // The wrapping and prefix flags must stay those of PaintWindow, or the painted lines would no
    // longer fit the measured rectangle.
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
        // A box with several buttons but no Cancel, such as Yes/No, keeps 0 here: no button gets
        // SetCancel, and WM_CLOSE is swallowed.
        if (defs.size() == 1)
            FCloseResult = IDOK;
        SetBorderStyle(bsDialog);
        SetPosition(poDesigned);
        int defIndex = (flags & MB_DEFMASK) == MB_DEFBUTTON2 ? 1 : (flags & MB_DEFMASK) == MB_DEFBUTTON3 ? 2 : 0;
        // MB_DEFBUTTON3 on an OK/Cancel box gives index 2 with only 2 buttons, so the first button
        // becomes the default.
        if (defIndex >= int(defs.size()))
            defIndex = 0;
        for (size_t i = 0; i < defs.size(); ++i) {
            auto* b = new TButton(this);
            b->SetParent(this);
            b->SetCaption(defs[i].Caption);
            b->SetModalResult(defs[i].Result);
            if (int(i) == defIndex) {
                b->SetDefault(true);
                SetActiveControl(b);
            }
            if (defs[i].Result == FCloseResult)
                b->SetCancel(true);
            FButtons.push_back(b);
        }
        Layout();
    }

    // A new text: the box takes the size it needs and stays centred where it was.
    void SetText(const std::string& text)
    {
        // Layout keeps the top left corner, so the centre has to be taken first. A box at left 100
        // and 200 wide has its centre at 200; grown to 300 wide, it moves to left 50.
        const TPoint centre{Left() + Width() / 2, Top() + Height() / 2};
        FText = text;
        Layout();
        SetBounds(centre.X - Width() / 2, centre.Y - Height() / 2, Width(), Height());
        Invalidate();
    }

    // Centred on the work area of the owner's monitor (the primary one without an owner), and no higher
    // than that area.
    void Centre(HWND Owner)
    {
        HMONITOR mon = Owner ? MonitorFromWindow(Owner, MONITOR_DEFAULTTONEAREST)
                             : MonitorFromPoint(TPoint{0, 0}, MONITOR_DEFAULTTOPRIMARY);
        MONITORINFO mi;
        if (!GetMonitorInfo(mon, &mi))
            return;
        const int height = std::min(Height(), mi.rcWork.Height());
        SetBounds(mi.rcWork.Left + (mi.rcWork.Width() - Width()) / 2, mi.rcWork.Top + (mi.rcWork.Height() - height) / 2,
                  Width(), height);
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
    // The text's place, the box's size and the buttons' row for the text of the moment.
    void Layout()
    {
        FTextRect = Rect(0, 0, 480, 0);
        {
            TWindowDC dc(0);
            TObjectSelection font(dc, Font()->Handle());
            TextLayout(dc, FText, FTextRect);
        }
        const bool icon = (FFlags & MB_ICONMASK) != 0;
        const int textLeft = 12 + (icon ? 32 + 12 : 0);
        const int bodyHeight = std::max(icon ? 32 : 0, FTextRect.Height());
        // Text lower than the icon is centred beside it: 13 high against 32 gives a top of 12 + 19
        // / 2 = 21.
        OffsetRect(FTextRect, textLeft, 12 + (bodyHeight - FTextRect.Height()) / 2);
        const int count = int(FButtons.size());
        const int buttonsWidth = count * 75 + (count - 1) * 6;
        // Three buttons take 3 * 75 + 2 * 6 = 237, so their box is at least 261 wide inside,
        // however short the text.
        const int clientW = std::max(FTextRect.Right + 12, buttonsWidth + 24);
        const int buttonsTop = 12 + bodyHeight + 12;
        const int clientH = buttonsTop + 23 + 12;
        TRect ins = DefaultFrameInsets(WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME);
        SetBounds(Left(), Top(), clientW + ins.Left + ins.Right, clientH + ins.Top + ins.Bottom);
        int x = (clientW - buttonsWidth) / 2;
        for (TButton* b : FButtons) {
            b->SetBounds(x, buttonsTop, 75, 23);
            x += 75 + 6;
        }
    }

    std::string FText;
    UINT FFlags;
    TRect FTextRect;
    std::vector<TButton*> FButtons;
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
    // Each call has its own object, so the one-box limit of FOpen does not stop a second
    // MessageBox from opening over the first.
    TOpenMessageBox box;
    return box.Show(Owner, Text, Caption, Flags);
}

int TOpenMessageBox::Show(HWND Owner, const std::string& Text, const std::string& Caption, UINT Flags)
{
    if (FOpen)
        return 0;
    TFlagScope open(FOpen);
    if (GHandler) {
        FAnsweredBy = GHandler;
        TScopeExit answered([this] { FAnsweredBy = nullptr; });
        return GHandler->Show(Owner, Text, Caption, Flags);
    }
    // Boxes belong to the UI thread; other threads hand them over with TDispatcher::Post.
    if (!Application || !Screen || !TThread::CurrentThreadIsMain())
        return 0;
    // Application owns the form and may destroy it while it is modal, so the guard decides later
    // whether it still has to be freed.
    TMessageForm* form = new TMessageForm(Application, Text, Flags);
    TComponentGuard guard(form);
    form->SetCaption(Caption);
    form->Centre(Owner);
    FForm = form;
    FFormGuard = &guard;
    // Declared after guard, so it runs before guard is destroyed and FFormGuard is never left
    // pointing at it. It also covers an exception out of ShowModal.
    TScopeExit closed([&] {
        FFormGuard = nullptr;
        if (guard.Alive())
            form->Free();
    });
    return form->ShowModal();
}

void TOpenMessageBox::SetText(const std::string& Text)
{
    // The cast below holds because Show stores nothing but a TMessageForm in FForm. FForm is not
    // reset when the box closes, so it may be used only behind the guard test.
    if (FAnsweredBy)
        FAnsweredBy->TextChanged(Text);
    else if (FFormGuard && FFormGuard->Alive())
        static_cast<TMessageForm*>(FForm)->SetText(Text);
}
