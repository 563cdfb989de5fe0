// Skinned message boxes: the box form, its builder and the component's operations.
#include "bsMessages.h"

#include <algorithm>
#include <map>

#include "ExtCtrls.h"
#include "ImgList.h"
#include "SysUtils.h"
#include "bsReference.h"
#include "bsDialogHandler.h"
#include "bsDialogs.h"
#include "bsSkinCtrls.h"
#include "bsSkinData.h"

// Builds and runs the message boxes. The public calls at the end pack their arguments into a
// TbsMessageBuild and pass it to Show, which first offers the request to a dialog handler and, if
// that gives no answer, builds a form, runs it modally and frees it. The form is laid out in a
// fixed order, since each step reads sizes set by the one before: label, wrapped text, picture,
// check box, client size, buttons. FShowAgainFlagValue outlives the box and holds the opposite of
// the check box's state.
const char* const bsShowAgainFlagText = "Do not display this message again";

namespace {

// Name becomes the button's component name. ResName is the key of a skin text and Caption the
// built-in wording; a null ResName means the built-in wording is used directly.
struct TButtonKind {
    const char* Name;
    const char* ResName;
    const char* Caption;
    // Help carries mrNone, so pressing it leaves the modal box open.
    TModalResult Result;
};

// Indexed by TMsgDlgBtn.
const TButtonKind ButtonKinds[] = {
    {"Yes", "MSG_BTN_YES", "&Yes", mrYes},
    {"No", "MSG_BTN_NO", "&No", mrNo},
    {"OK", "MSG_BTN_OK", "OK", mrOk},
    {"Cancel", "MSG_BTN_CANCEL", "Cancel", mrCancel},
    {"Abort", "MSG_BTN_ABORT", "&Abort", mrAbort},
    {"Retry", "MSG_BTN_RETRY", "&Retry", mrRetry},
    {"Ignore", "MSG_BTN_IGNORE", "&Ignore", mrIgnore},
    {"All", "MSG_BTN_ALL", "&All", mrAll},
    {"NoToAll", "MSG_BTN_NOTOALL", "N&oToAll", mrNoToAll},
    {"YesToAll", "MSG_BTN_YESTOALL", "&YesToAll", mrYesToAll},
    {"Help", "MSG_BTN_HELP", "&Help", mrNone},
    {"Close", nullptr, "Close", mrClose},
};

// The entry for custom boxes has a null ResName and an Icon of 0: GetMsgDlgCaption then returns an
// empty title and AddMessageImage loads no icon.
struct TTypeKind {
    const char* ResName;
    const char* Caption;
    int Icon;
};

// Indexed by TMsgDlgType.
const TTypeKind TypeKinds[] = {
    {"MSG_CAP_WARNING", "Warning", IDI_EXCLAMATION},
    {"MSG_CAP_ERROR", "Error", IDI_HAND},
    {"MSG_CAP_INFORMATION", "Information", IDI_ASTERISK},
    {"MSG_CAP_CONFIRM", "Confirm", IDI_QUESTION},
    {nullptr, "", 0},
};

// In pixels. Three buttons take 3 * 70 + 2 * 10 = 230.
constexpr int ButtonWidth = 70, ButtonSpacing = 10;

// ---- wrapping a text too wide for the screen ----

// The code points of a UTF-8 text with their byte ranges; a bad byte stands for itself (shown as U+FFFD).
struct TCodePoint {
    uint32_t CP;
    // Byte offset and byte count in the source string, not character counts.
    size_t Pos, Len;
};

// Walks the decoded text and the byte positions in step, so both helpers must advance by the same
// bytes per code point or the ranges would drift. "aé" gives (0x61, 0, 1) and (0xE9, 1, 2).
std::vector<TCodePoint> CodePoints(const std::string& s)
{
    std::vector<TCodePoint> out;
    size_t pos = 0;
    for (char32_t cp : Utf8Decode(s)) {
        const size_t next = Utf8NextPos(s, pos);
        out.push_back({cp, pos, next - pos});
        pos = next;
    }
    return out;
}

// East Asian characters and full-width forms. Such text has no spaces between words, so WrapLine
// allows a break on either side of them.
bool IsWide(uint32_t cp)
{
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
           (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

// Closing punctuation never starts a line.
bool NoBreakBefore(uint32_t cp)
{
    // Both the full-width and the ASCII marks are listed. WrapLine asks this when it records a
    // break opportunity; a forced cut inside a run without opportunities does not ask.
    switch (cp) {
    case 0xFF0C: case 0x3002: case 0xFF01: case 0xFF1F: case 0x3001: case 0xFF09: case 0xFF1B: case 0xFF1A:
    case 0x300D: case 0x300F: case 0x3011: case ',': case '.': case '!': case '?': case ')': case ';': case ':':
        return true;
    default: return false;
    }
}

// Breaks one line (no line breaks in it) into lines of at most MaxWidth.
void WrapLine(const std::string& s, int MaxWidth, const std::function<int(const std::string&)>& Width,
              std::vector<std::string>& Lines)
{
    const std::vector<TCodePoint> cps = CodePoints(s);
    // Each distinct code point is measured once per call. A line's width is the sum of these
    // single widths, so kerning between neighbours is not counted.
    std::map<uint32_t, int> widths;
    auto width = [&](const TCodePoint& c) {
        auto it = widths.find(c.CP);
        if (it != widths.end())
            return it->second;
        const int w = Width(s.substr(c.Pos, c.Len));
        widths.emplace(c.CP, w);
        return w;
    };
    size_t start = 0;   // index into cps of the line's first code point
    while (start < cps.size()) {
        int w = 0;
        size_t i = start, lastBreak = std::string::npos;   // a line may end before cps[lastBreak]
        for (; i < cps.size(); ++i) {
            const int cw = width(cps[i]);
            // The test i > start lets the first code point in even if it alone is wider than
            // MaxWidth, so each line takes something. Spaces may run past the limit because they
            // are trimmed from the line's end below.
            if (i > start && w + cw > MaxWidth && cps[i].CP != ' ')
                break;
            w += cw;
            // The last code point has no follower, so no break is recorded after it.
            if (i + 1 < cps.size()) {
                const uint32_t a = cps[i].CP, b = cps[i + 1].CP;
                // With 10 pixels per character and MaxWidth 30, "abc de" records a break at index
                // 4, after the space. The 'd' no longer fits, so the lines are "abc" and "de".
                if (!NoBreakBefore(b) && (a == ' ' || IsWide(a) || IsWide(b)))
                    lastBreak = i + 1;
            }
        }
        size_t end = i;
        // If the rest of the text fitted, i has reached the end and no break is wanted. If it did
        // not fit and no opportunity was seen, end stays at i and the word itself is cut: "abcdef"
        // at width 30 gives "abc" and "def".
        if (i < cps.size() && lastBreak != std::string::npos && lastBreak > start)
            end = lastBreak;
        if (end == start)
            end = start + 1;
        const size_t from = cps[start].Pos, to = end < cps.size() ? cps[end].Pos : s.size();
        std::string line = s.substr(from, to - from);
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        Lines.push_back(line);
        start = end;
        // Spaces at the break are dropped so that the next line does not start indented. Spaces at
        // the very start of the text are kept, as this runs only after a line has been taken.
        while (start < cps.size() && cps[start].CP == ' ')
            ++start;
    }
    // An empty line still yields one entry, which keeps blank lines between paragraphs.
    if (cps.empty())
        Lines.emplace_back();
}

}   // namespace

// Splits the text at its own line breaks, wraps each piece separately and joins the results with
// '\n'. A "\r\n" in the input therefore comes out as "\n".
std::string WrapMessageText(TCanvas* Canvas, const std::string& Text, int MaxWidth)
{
    std::vector<std::string> lines;
    auto width = [Canvas](const std::string& t) { return Canvas->TextWidth(t); };
    size_t pos = 0;
    // The comparison includes Text.size(), so an empty text, or one ending in a line break, still
    // gives a last empty line: "a\n" stays "a\n".
    while (pos <= Text.size()) {
        size_t nl = Text.find('\n', pos);
        std::string line = Text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A width of zero or less is raised to 1, which puts about one character on each line.
        WrapLine(line, std::max(1, MaxWidth), width, lines);
        if (nl == std::string::npos)
            break;
        pos = nl + 1;
    }
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
        out += (i ? "\n" : "") + lines[i];
    return out;
}

// Kind indexes the table directly, so a new button value needs an entry at the matching place. The
// built-in caption is handed along with the key as the default text.
std::string GetMsgButtonCaption(TMsgDlgBtn Kind, TbsSkinData* CtrlSkinData)
{
    const TButtonKind& k = ButtonKinds[Kind];
    if (!k.ResName)
        return k.Caption;
    return SkinDialogText(CtrlSkinData, k.ResName, k.Caption);
}

// Returns an empty string for the custom type; the callers here test for mtCustom first and use
// the application's title.
std::string GetMsgDlgCaption(TMsgDlgType DlgType, TbsSkinData* CtrlSkinData)
{
    const TTypeKind& k = TypeKinds[DlgType];
    if (!k.ResName)
        return {};
    return SkinDialogText(CtrlSkinData, k.ResName, k.Caption);
}

// ---- the form ----

TbsMessageForm::TbsMessageForm(TComponent* AOwner, int X, int Y) : TForm(AOwner)
{
    SetBorderStyle(bsDialog);
    SetKeyPreview(true);
    // X alone decides between centring and a given position; when the box is centred, Y is
    // ignored.
    if (X < -10000)
        SetPosition(poScreenCenter);
    else {
        SetPosition(poDesigned);
        SetLeft(X);
        SetTop(Y);
    }
    BSF = new TbsSkinForm(this);
    BSF->SetBorderIcons(0);
}

// Opens the help topic that Show stored in the form through SetHelpContext. The box stays open, as
// the Help button has no modal result.
void TbsMessageForm::HelpButtonClick(TObject*)
{
    if (Application)
        Application->HelpContext(HelpContext());
}

// ---- the component ----

TbsSkinMessage::TbsSkinMessage(TComponent* AOwner) : TComponent(AOwner)
{
    // Both fonts belong to the component and are deleted in the destructor. The button font starts
    // as a copy of the text font and can then be changed independently.
    FDefaultFont = new TFont;
    FDefaultFont->SetName("Tahoma");
    FDefaultFont->SetHeight(13);
    FDefaultFont->SetStyle({});
    FDefaultButtonFont = new TFont;
    FDefaultButtonFont->Assign(FDefaultFont);
}

TbsSkinMessage::~TbsSkinMessage()
{
    SetSkinData(nullptr);
    SetCtrlSkinData(nullptr);
    delete FDefaultFont;
    delete FDefaultButtonFont;
}

// Both properties may name the same skin data, so the helper is given the other field along with
// the one being set.
void TbsSkinMessage::SetSkinData(TbsSkinData* Value) { SetReference(this, FSD, Value, FCtrlFSD); }

void TbsSkinMessage::SetCtrlSkinData(TbsSkinData* Value) { SetReference(this, FCtrlFSD, Value, FSD); }

// Skin data can be destroyed before this component; passing the removal on for both fields keeps
// them from pointing to a dead object.
void TbsSkinMessage::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    ForgetReferences(AComponent, Operation, FSD, FCtrlFSD);
}

// Returns a fully laid out form that is not yet shown; the caller must free it.
TbsMessageForm* TbsSkinMessage::BuildSkinMessageForm(const TbsMessageBuild& B) const
{
    TbsMessageForm* form = TbsMessageForm::CreateEx(Application, B.X, B.Y);
    // Frees the half-built form if a later step throws. Release below ends this once the form is
    // complete.
    TScopeExit freeOnFailure([form] { form->Free(); });
    form->BSF->SetSkinData(FSD);
    form->BSF->SetMenusSkinData(FCtrlFSD);
    form->BSF->SetAlphaBlend(FAlphaBlend);
    form->BSF->SetAlphaBlendAnimation(FAlphaBlendAnimation);
    form->BSF->SetAlphaBlendValue(FAlphaBlendValue);
    // The window with its frame first, so that the client sizes below are those of the shown box.
    form->HandleNeeded();

    const int buttonHeight = MessageButtonHeight();
    int n = 0;
    for (int k = mbYes; k <= mbClose; ++k)
        n += B.Buttons.Contains(TMsgDlgBtn(k));
    // Without buttons the width is 0; the plain formula would give -10.
    const int buttonsWidth = n > 0 ? n * ButtonWidth + (n - 1) * ButtonSpacing : 0;

    // These three variants take their title from the message type, the others from the caller's
    // caption.
    const bool byType = B.Variant == TbsMessageBuild::B || B.Variant == TbsMessageBuild::C ||
                        B.Variant == TbsMessageBuild::D;
    if (byType)
        form->SetCaption(B.DlgType == mtCustom ? (Application ? Application->Title() : std::string())
                                               : GetMsgDlgCaption(B.DlgType, FCtrlFSD));
    else
        form->SetCaption(B.Caption);

    TbsSkinStdLabel* label = AddMessageLabel(form, B.Msg);
    FitMessageText(form, B.Msg, buttonsWidth, buttonHeight);
    // Read only after FitMessageText, because wrapping changes the label's size.
    const int textRight = label->Left() + label->Width();
    AddMessageImage(form, B);

    // The 50 is made of 15 above the label, 25 between label and buttons and 10 below them. A
    // label 16 high with buttons of 25 gives 91, with the buttons starting at 56.
    int clientHeight = buttonHeight + label->Height() + 50;
    int clientWidth = std::max(buttonsWidth, textRight) + 40;
    if (FShowAgainFlag && B.Variant != TbsMessageBuild::D) {
        clientHeight += 40;
        // The height already includes the extra 40 here, so the box lands 25 below the label: for
        // a label 16 high, 131 - 25 - 50 = 56. The returned width may widen the form.
        clientWidth = std::max(clientWidth, AddShowAgainBox(form, clientHeight - buttonHeight - 50));
    }
    form->SetClientHeight(clientHeight);
    form->SetClientWidth(clientWidth);

    if (form->BSF->GetMaxWidth() < form->Width())
        form->SetWidth(form->BSF->GetMaxWidth());
    else if (form->Width() < form->BSF->GetMinWidth())
        form->SetWidth(form->BSF->GetMinWidth());

    // Comes after the width limits, since the row of buttons is centred in the final client width.
    AddMessageButtons(form, B, buttonHeight, buttonsWidth);
    freeOnFailure.Release();
    return form;
}

// Takes the height of the skin's button picture. Without skin data, with an empty skin, or when
// the name is not found or is not a button control, the height is 25.
int TbsSkinMessage::MessageButtonHeight() const
{
    if (FCtrlFSD && !FCtrlFSD->Empty) {
        const int i = FCtrlFSD->GetControlIndex(FButtonSkinDataName);
        if (i != -1)
            if (auto* e = dynamic_cast<TbsDataSkinButtonControl*>(FCtrlFSD->CtrlList->Items(i)))
                return e->SkinRect.Height();
    }
    return 25;
}

TbsSkinStdLabel* TbsSkinMessage::AddMessageLabel(TbsMessageForm* Form, const std::string& Msg) const
{
    auto* label = new TbsSkinStdLabel(Form);
    Form->Message = label;
    label->Font()->Assign(FDefaultFont);
    label->SetDefaultFont(FDefaultFont);
    label->SetUseSkinFont(FUseSkinFont);
    label->SetSkinDataName(FMessageLabelSkinDataName);
    label->SetSkinData(FCtrlFSD);
    label->SetName("Message");
    label->SetParent(Form);
    // Auto-size makes the label follow its caption, and the layout steps read its width and height
    // afterwards.
    label->SetAutoSize(true);
    label->SetCaption(Msg);
    // Leaves room for a 32 pixel picture placed at 5, which ends at 37.
    label->SetLeft(50);
    label->SetTop(15);
    return label;
}

// A text wider than the frame allows is wrapped to that width, and cut with "…" at the work area's height;
// a box that fits keeps its text as given.
void TbsSkinMessage::FitMessageText(TbsMessageForm* Form, const std::string& Msg, int ButtonsWidth,
                                    int ButtonHeight) const
{
    TbsSkinStdLabel* label = Form->Message;
    // The difference between outer and client size is the frame, so the window handle must exist
    // before this is called.
    const int frameW = Form->Width() - Form->ClientWidth();
    const int maxOuter = Form->BSF->GetMaxWidth();
    const int outer = std::max(ButtonsWidth, label->Left() + label->Width()) + 40 + frameW;
    // A limit of zero or less counts as no limit, and the text stays unwrapped.
    if (maxOuter <= 0 || outer <= maxOuter)
        return;
    // A tiny off-screen canvas serves only for measuring. It gets the label's own font, or the
    // breaks would not match what the label draws.
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetSize(1, 1);
    label->PrepareLabelFont(bmp->Canvas(), label->Font());
    // The inverse of the outer width sum above. With a limit of 1000, a frame of 16 and the label
    // at 50, the text gets 1000 - 16 - 40 - 50 = 894.
    const int avail = std::max(1, maxOuter - frameW - 40 - label->Left());
    std::string wrapped = WrapMessageText(bmp->Canvas(), Msg, avail);
    const int lineH = std::max(1, bmp->Canvas()->TextHeight("Wg"));
    const TRect work = Screen ? Screen->WorkAreaRect() : Rect(0, 0, 1024, 768);
    const int frameH = Form->Height() - Form->ClientHeight();
    // What is left of the work area after frame, buttons, margins and check box. 728 - 30 - 25 -
    // 50 = 623 holds 38 lines of 16 pixels.
    const int maxText = work.Height() - frameH - ButtonHeight - 50 - (FShowAgainFlag ? 40 : 0);
    const int maxLines = std::max(1, maxText / lineH);
    int lines = 1;
    size_t cut = std::string::npos;
    // Stops at the break that would open one line too many. With maxLines 2, the second '\n'
    // raises the count to 3 and becomes the cut.
    for (size_t i = 0; i < wrapped.size(); ++i)
        if (wrapped[i] == '\n' && ++lines > maxLines) {
            cut = i;
            break;
        }
    if (cut != std::string::npos) {
        // Cutting exactly at the line break removes it, so the ellipsis ends the last kept line
        // instead of starting a new one.
        wrapped.resize(cut);
        wrapped += "\xE2\x80\xA6";
    }
    label->SetCaption(wrapped);
}

// The type's icon, or for the custom boxes the list's picture, left of the text's middle.
void TbsSkinMessage::AddMessageImage(TbsMessageForm* Form, const TbsMessageBuild& B) const
{
    const TbsSkinStdLabel* label = Form->Message;
    // For these variants a missing list or an index outside it adds no picture at all; the text
    // keeps its place.
    const bool pictureByList = B.Variant == TbsMessageBuild::E || B.Variant == TbsMessageBuild::F;
    if (!pictureByList) {
        auto* image = new TImage(Form);
        image->SetName("Image");
        image->SetParent(Form);
        if (TypeKinds[B.DlgType].Icon)
            image->Picture()->Icon()->SetHandle(LoadIcon(0, TypeKinds[B.DlgType].Icon));
        // Subtracting 16, half the icon's height, centres it on the text, but never above 10. A
        // label 16 high gives 15 + 8 - 16 = 7, raised to 10; one 100 high gives 49.
        image->SetBounds(5, std::max(10, label->Top() + label->Height() / 2 - 16), 32, 32);
    } else if (B.Images && B.ImageIndex >= 0 && B.ImageIndex <= B.Images->Count() - 1) {
        auto* image = new TImage(Form);
        image->SetName("Image");
        image->SetTransparent(true);
        image->SetParent(Form);
        B.Images->GetIcon(B.ImageIndex, image->Picture()->Icon());
        image->SetBounds(5, label->Top() + label->Height() / 2 - 16, B.Images->Width(), B.Images->Height());
    }
}

// Adds the check box at the given top and returns the client width it needs, which the caller
// compares with the width of text and buttons.
int TbsSkinMessage::AddShowAgainBox(TbsMessageForm* Form, int Top) const
{
    auto* cb = new TbsSkinCheckRadioBox(Form);
    Form->DisplayCheckBox = cb;
    cb->SetName("checkbox");
    cb->SetDefaultHeight(30);
    // The box asks not to show the message again, so it is ticked when the flag is false. Show
    // inverts it again when reading it back.
    cb->SetChecked(!FShowAgainFlagValue);
    cb->SetParent(Form);
    cb->SetDefaultFont(FDefaultFont);
    cb->SetUseSkinFont(FUseSkinFont);
    cb->SetSkinData(FCtrlFSD);
    std::string caption = bsShowAgainFlagText;
    if (FCtrlFSD && FCtrlFSD->ResourceStrData()) {
        caption = FCtrlFSD->ResourceStrData()->GetResStr("MSG_CAP_SHOWFLAG");
        // A skin without this text gives an empty string, and the built-in English wording is
        // restored.
        if (caption.empty())
            caption = bsShowAgainFlagText;
    }
    cb->SetCaption(caption);
    // The form's canvas is used to measure the caption, so it must first get the font the check
    // box will use: the skin's or the default one.
    TCanvas* c = Form->Canvas();
    if (cb->Skinned() && FUseSkinFont) {
        c->Font()->SetName(cb->FontName);
        c->Font()->SetHeight(cb->FontHeight);
    } else
        c->Font()->Assign(FDefaultFont);
    const int w = c->TextWidth(caption);
    // The extra 55 leaves room for the check mark and padding. A caption 200 wide gives a box from
    // 5 to 260, and 260 is returned.
    cb->SetBounds(5, Top, w + 55, cb->DefaultHeight());
    return w + 60;
}

void TbsSkinMessage::AddMessageButtons(TbsMessageForm* Form, const TbsMessageBuild& B, int ButtonHeight,
                                       int ButtonsWidth) const
{
    // Preference order for Enter: OK, Yes, Retry. If none of them is in the set, no button matches
    // and none is the default.
    const TMsgDlgBtn defaultKind = B.Buttons.Contains(mbOK) ? mbOK : B.Buttons.Contains(mbYes) ? mbYes : mbRetry;
    // Preference order for Escape: Cancel, No, OK. A Yes/No box thus has Yes as default and No as
    // cancel; a box with only OK uses it for both.
    const TMsgDlgBtn cancelKind = B.Buttons.Contains(mbCancel) ? mbCancel : B.Buttons.Contains(mbNo) ? mbNo : mbOK;
    const bool ownDefault = B.Variant == TbsMessageBuild::C || B.Variant == TbsMessageBuild::F;
    const int cw = Form->ClientWidth(), ch = Form->ClientHeight();
    // Centres the row: a client width of 400 and 230 of buttons start at 85.
    int x = (cw - ButtonsWidth) / 2;
    TbsSkinButton* first = nullptr;
    TbsSkinButton* focus = nullptr;
    // Buttons appear in the order of the enumeration, whatever order the caller named them in.
    for (int k = mbYes; k <= mbClose; ++k) {
        if (!B.Buttons.Contains(TMsgDlgBtn(k)))
            continue;
        const TButtonKind& kind = ButtonKinds[k];
        auto* b = new TbsSkinButton(Form);
        b->SetParent(Form);
        b->SetName(kind.Name);
        b->SetCanFocused(true);
        b->SetCaption(GetMsgButtonCaption(TMsgDlgBtn(k), FCtrlFSD));
        b->SetModalResult(kind.Result);
        // A caller's default replaces the preference order completely; if that button is not in
        // the set, no button is the default.
        const bool isDefault = ownDefault ? k == B.DefaultButton : k == defaultKind;
        b->SetDefault(isDefault);
        b->SetCancel(k == cancelKind);
        b->SetDefaultHeight(ButtonHeight);
        b->SetBounds(x, ch - ButtonHeight - 10, ButtonWidth, ButtonHeight);
        b->SetDefaultFont(FDefaultButtonFont);
        b->SetUseSkinFont(FUseSkinFont);
        x += ButtonWidth + ButtonSpacing;
        if (k == mbHelp)
            b->OnClick = TNotifyEvent(Form, &TbsMessageForm::HelpButtonClick);
        b->SetSkinDataName(FButtonSkinDataName);
        b->SetSkinData(FCtrlFSD);
        if (!first)
            first = b;
        // Only a default chosen by the caller takes the focus. One found by preference still
        // answers Enter but leaves the focus to the rules below.
        if (ownDefault && isDefault)
            focus = b;
    }
    // The focus starts on the given default button, else the check box, else the first button.
    if (focus)
        Form->SetActiveControl(focus);
    else if (Form->DisplayCheckBox)
        Form->SetActiveControl(Form->DisplayCheckBox);
    else if (first)
        Form->SetActiveControl(first);
}

// Runs one message and returns its modal result, or the handler's answer. HelpFileName may be
// null, which leaves the form's help file as it is. UsesShowPos lets OnSetShowPos move the box.
int TbsSkinMessage::Show(const TbsMessageBuild& B, int HelpCtx, const std::string* HelpFileName, bool UsesShowPos)
{
    // Must match the condition in BuildSkinMessageForm, so that a handler is asked for a check box
    // exactly when the form would have one.
    const bool hasCheckBox = FShowAgainFlag && B.Variant != TbsMessageBuild::D;
    if (TbsDialogHandler* h = SkinDialogHandler()) {
        TbsMessageRequest r;
        r.Text = B.Msg;
        const bool byType = B.Variant == TbsMessageBuild::B || B.Variant == TbsMessageBuild::C ||
                            B.Variant == TbsMessageBuild::D;
        r.Caption = !byType ? B.Caption
                    : B.DlgType == mtCustom ? (Application ? Application->Title() : std::string())
                                            : GetMsgDlgCaption(B.DlgType, FCtrlFSD);
        r.DlgType = B.DlgType;
        r.Buttons = B.Buttons;
        r.DefaultButton = B.DefaultButton;
        r.HelpCtx = HelpCtx;
        r.HasCheckBox = hasCheckBox;
        r.Checked = !FShowAgainFlagValue;
        // An empty answer means the handler declined, and the form is built as usual. The flag is
        // taken from the request only when an answer came and a check box was asked for.
        if (std::optional<int> answer = h->Message(r)) {
            if (hasCheckBox)
                FShowAgainFlagValue = !r.Checked;
            return *answer;
        }
    }
    TbsMessageForm* form = BuildSkinMessageForm(B);
    // The form may be destroyed while its modal loop runs. The guard lets finish see this and
    // neither read nor free it a second time.
    TComponentGuard guard(form);
    // Whatever ends the box: the check box's state goes back to the component and the form is freed.
    auto finish = [&] {
        if (!guard.Alive())
            return;
        // The check box belongs to the form, so its state has to be read before the form is freed.
        if (form->DisplayCheckBox)
            FShowAgainFlagValue = !form->DisplayCheckBox->Checked();
        form->Free();
    };
    int result = 0;
    try {
        form->SetHelpContext(HelpCtx);
        if (HelpFileName)
            form->SetHelpFile(*HelpFileName);
        // The form already has its final size here, so the handler can place it by its real width
        // and height.
        if (UsesShowPos && OnSetShowPos) {
            int ax = form->Left(), ay = form->Top();
            OnSetShowPos(ax, ay, form->Width(), form->Height());
            form->SetLeft(ax);
            form->SetTop(ay);
        }
        result = ShowSkinDialogModal(form, dkMessage);
    } catch (...) {
        // Cleans up on the error path too, then passes the exception on to the caller.
        finish();
        throw;
    }
    finish();
    return result;
}

namespace {

// Collects the arguments in one record. The defaults mean a centred box, no picture and no chosen
// default button: -1 equals none of the button kinds.
TbsMessageBuild Build(TbsMessageBuild::TVariant V, const std::string& Msg, const std::string& Caption,
                      TMsgDlgType DlgType, TMsgDlgButtons Buttons, int X = bsMessageCentred,
                      int Y = bsMessageCentred, int DefaultButton = -1, TCustomImageList* Images = nullptr,
                      int ImageIndex = -1)
{
    TbsMessageBuild b;
    b.Variant = V;
    b.Msg = Msg;
    b.Caption = Caption;
    b.DlgType = DlgType;
    b.Buttons = Buttons;
    b.X = X;
    b.Y = Y;
    b.DefaultButton = DefaultButton;
    b.Images = Images;
    b.ImageIndex = ImageIndex;
    return b;
}

}   // namespace

int TbsSkinMessage::MessageDlg2(const std::string& Msg, const std::string& ACaption, TMsgDlgType DlgType,
                                TMsgDlgButtons Buttons, int HelpCtx)
{
    return Show(Build(TbsMessageBuild::A, Msg, ACaption, DlgType, Buttons), HelpCtx, nullptr, false);
}

// The help file name is passed by address, which is valid because Show returns only after the box
// has closed.
int TbsSkinMessage::MessageDlgHelp2(const std::string& Msg, const std::string& ACaption, TMsgDlgType DlgType,
                                    TMsgDlgButtons Buttons, int HelpCtx, const std::string& HelpFileName)
{
    return Show(Build(TbsMessageBuild::A, Msg, ACaption, DlgType, Buttons), HelpCtx, &HelpFileName, false);
}

// The caption is left empty because this variant gets its title from DlgType.
int TbsSkinMessage::MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx)
{
    return Show(Build(TbsMessageBuild::B, Msg, "", DlgType, Buttons), HelpCtx, nullptr, false);
}

// This variant makes DefaultButton both the default and the focused button, ahead of the check
// box.
int TbsSkinMessage::MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx,
                               TMsgDlgBtn DefaultButton)
{
    return Show(Build(TbsMessageBuild::C, Msg, "", DlgType, Buttons, bsMessageCentred, bsMessageCentred, DefaultButton),
                HelpCtx, nullptr, false);
}

// The given position is a starting point: OnSetShowPos, if assigned, may still change it.
int TbsSkinMessage::MessageDlgPos(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx,
                                  int X, int Y)
{
    return Show(Build(TbsMessageBuild::B, Msg, "", DlgType, Buttons, X, Y), HelpCtx, nullptr, true);
}

int TbsSkinMessage::MessageDlgPos(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx,
                                  int X, int Y, TMsgDlgBtn DefaultButton)
{
    return Show(Build(TbsMessageBuild::C, Msg, "", DlgType, Buttons, X, Y, DefaultButton), HelpCtx, nullptr, true);
}

int TbsSkinMessage::MessageDlgHelp(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx,
                                   const std::string& HelpFileName)
{
    return Show(Build(TbsMessageBuild::B, Msg, "", DlgType, Buttons), HelpCtx, &HelpFileName, false);
}

// This variant never shows the check box, even with FShowAgainFlag set, and leaves the flag's
// value alone.
int TbsSkinMessage::WideMessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx)
{
    return Show(Build(TbsMessageBuild::D, Msg, "", DlgType, Buttons), HelpCtx, nullptr, false);
}

// Places the box at X and Y without raising OnSetShowPos.
int TbsSkinMessage::WideMessageDlgPos(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                                      int HelpCtx, int X, int Y)
{
    return Show(Build(TbsMessageBuild::D, Msg, "", DlgType, Buttons, X, Y), HelpCtx, nullptr, false);
}

// The picture comes from AImages. The type is fixed to custom, but the title is still ACaption, as
// this variant does not derive it from the type.
int TbsSkinMessage::CustomMessageDlg(const std::string& Msg, const std::string& ACaption, TCustomImageList* AImages,
                                     int AImageIndex, TMsgDlgButtons Buttons, int HelpCtx)
{
    return Show(Build(TbsMessageBuild::E, Msg, ACaption, mtCustom, Buttons, bsMessageCentred, bsMessageCentred, -1,
                      AImages, AImageIndex),
                HelpCtx, nullptr, false);
}

// As the overload above, but DefaultButton gets the default role and the initial focus.
int TbsSkinMessage::CustomMessageDlg(const std::string& Msg, const std::string& ACaption, TCustomImageList* AImages,
                                     int AImageIndex, TMsgDlgButtons Buttons, int HelpCtx, TMsgDlgBtn DefaultButton)
{
    return Show(Build(TbsMessageBuild::F, Msg, ACaption, mtCustom, Buttons, bsMessageCentred, bsMessageCentred,
                      DefaultButton, AImages, AImageIndex),
                HelpCtx, nullptr, false);
}

int TbsSkinMessage::CustomMessageDlgPos(const std::string& Msg, const std::string& ACaption,
                                        TCustomImageList* AImages, int AImageIndex, TMsgDlgButtons Buttons,
                                        int HelpCtx, int X, int Y)
{
    return Show(Build(TbsMessageBuild::E, Msg, ACaption, mtCustom, Buttons, X, Y, -1, AImages, AImageIndex), HelpCtx,
                nullptr, true);
}

int TbsSkinMessage::CustomMessageDlgPos(const std::string& Msg, const std::string& ACaption,
                                        TCustomImageList* AImages, int AImageIndex, TMsgDlgButtons Buttons,
                                        int HelpCtx, int X, int Y, TMsgDlgBtn DefaultButton)
{
    return Show(Build(TbsMessageBuild::F, Msg, ACaption, mtCustom, Buttons, X, Y, DefaultButton, AImages, AImageIndex),
                HelpCtx, nullptr, true);
}

int TbsSkinMessage::CustomMessageDlgHelp(const std::string& Msg, const std::string& ACaption,
                                         TCustomImageList* AImages, int AImageIndex, TMsgDlgButtons Buttons,
                                         int HelpCtx, const std::string& HelpFileName)
{
    return Show(Build(TbsMessageBuild::E, Msg, ACaption, mtCustom, Buttons, bsMessageCentred, bsMessageCentred, -1,
                      AImages, AImageIndex),
                HelpCtx, &HelpFileName, false);
}
