// The properties window of a shell item: a skinned form of label pairs (name, type, size, dates,
// permissions) with a Close button, shown beside the view and freed when it closes.
#include "bsSkinShellCtrls.h"

#include <algorithm>
#include <cstdio>

#include "FileOperations.h"
#include "Forms.h"
#include "bsSkinCtrls.h"
#include "bsSkinForm.h"

namespace {

// "1,234,567"
std::string Grouped(int64_t V)
{
    // The digits are taken without their sign, so the grouping below counts digits alone; the
    // minus goes back in front at the end.
    std::string digits = std::to_string(V < 0 ? -V : V), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma precedes a digit when the digits still to come, this one included, are a
        // multiple of three. For 1234567 that is at i = 1 (six left) and i = 4 (three left),
        // giving "1,234,567". Without the i > 0 test, 123 would start with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return V < 0 ? "-" + out : out;
}

// "1.5 MB (1,572,864 bytes)", or "312 bytes" below a kilobyte.
std::string SizeText(int64_t Bytes, TbsSkinData* T)
{
    static const char* units[] = {"KB", "MB", "GB", "TB"};
    // One byte has its own text so that the singular can be worded separately; 0 falls through to
    // the plural, "0 bytes".
    if (Bytes == 1)
        return ShellFormat(T, "SHELL_PROP_BYTE", "%s byte", Grouped(Bytes));
    if (Bytes < 1024)
        return ShellFormat(T, "SHELL_PROP_BYTES", "%s bytes", Grouped(Bytes));
    // The value starts in kilobytes to match units[0]. 1572864 gives 1536, which is divided once
    // more to 1.5 with u = 1, "MB".
    double v = double(Bytes) / 1024;
    int u = 0;
    // u stops at 3, the last entry of units, so larger sizes stay in TB: 2048 TB reads "2048.0
    // TB".
    while (v >= 1024 && u < 3) {
        v /= 1024;
        ++u;
    }
    return ShellFormat(T, "SHELL_PROP_SIZE_BYTES", "%s (%s bytes)", Format("%.1f %s", v, units[u]), Grouped(Bytes));
}

std::string TimeText(int64_t Seconds)
{
    // A negative time stands for "not known". The empty string it gives makes PropertyRows drop
    // the row.
    return Seconds < 0 ? std::string() : FormatDateTime("yyyy-mm-dd hh:nn:ss", FileDateToDateTime(Seconds));
}

std::string TypeText(const TFileProperties& P, TbsSkinData* T)
{
    // Links are tested first, so a link is described by its target even when IsFolder is set too.
    if (P.IsLink)
        return ShellFormat(T, "SHELL_PROP_LINK", "Link to %s", ShellNameShown(P.LinkTarget));
    if (P.IsFolder)
        return ShellText(T, "SHELL_PROP_FOLDER", "Folder");
    // The extension keeps its dot: ".txt" gives "TXT File (.txt)". substr(1) needs at least one
    // character, which the empty test ensures.
    const std::string ext = ExtractFileExt(P.Name);
    return ext.empty() ? ShellText(T, "SHELL_PROP_FILE", "File")
                       : ShellFormat(T, "SHELL_PROP_FILE_OF_TYPE", "%s File (%s)", UpperCase(ext.substr(1)), ext);
}

// One row: the component names' stem ("Name": NameLabel, NameValue), the shown label and the value.
struct TPropertyRow {
    // Only the pointer is held, so it must outlive the row; PropertyRows passes string literals.
    const char* Id;
    std::string Label, Value;
};

// The rows shown; rows without a value are left out.
std::vector<TPropertyRow> PropertyRows(const TFileProperties& P, TbsSkinData* T)
{
    std::vector<TPropertyRow> rows;
    auto add = [&](const char* Id, const char* TextName, const char* BuiltIn, std::string Value) {
        rows.push_back({Id, ShellText(T, TextName, BuiltIn), std::move(Value)});
    };
    // Folder totals may come from a count that did not finish (Partial); they are then worded as a
    // lower bound. Only the two folder rows use this.
    auto atLeast = [&](std::string V) { return P.Partial ? ShellFormat(T, "SHELL_PROP_AT_LEAST", "at least %s", V) : V; };
    add("Name", "SHELL_PROP_NAME", "Name:", ShellNameShown(P.Name));
    add("Type", "SHELL_PROP_TYPE", "Type:", TypeText(P, T));
    if (P.IsFolder) {
        add("Size", "SHELL_PROP_SIZE", "Size:", atLeast(SizeText(P.Size, T)));
        add("Contains", "SHELL_PROP_CONTAINS", "Contains:",
            atLeast(ShellFormat(T, "SHELL_PROP_CONTENTS", "%s files, %s folders", Grouped(P.Files), Grouped(P.Folders))));
    } else if (!P.IsLink)
        add("Size", "SHELL_PROP_SIZE", "Size:", SizeText(P.Size, T));
    add("Created", "SHELL_PROP_CREATED", "Created:", TimeText(P.Created));
    add("Modified", "SHELL_PROP_MODIFIED", "Modified:", TimeText(P.Modified));
    add("Accessed", "SHELL_PROP_ACCESSED", "Accessed:", TimeText(P.Accessed));
    // Holds seven characters and the terminator; snprintf cuts anything longer. Mode 493 gives
    // "0755".
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", unsigned(P.Mode));
    add("Permissions", "SHELL_PROP_PERMISSIONS", "Permissions:",
        ShellFormat(T, "SHELL_PROP_MODE", "%s (%s), owner %s, group %s", PermissionText(P.Mode), std::string(octal),
                    ShellNameShown(P.Owner), ShellNameShown(P.Group)));
    // Empty values are removed here in one place, so the add calls above need no tests of their
    // own.
    std::erase_if(rows, [](const TPropertyRow& R) { return R.Value.empty(); });
    return rows;
}

// Build fills the form once from the properties passed in, and must run before the form is shown.
// The labels and the button are owned by the form and go with it.
class TbsShellPropertiesForm : public TForm {
    DECLARE_CLASS(TbsShellPropertiesForm, TForm)
public:
    explicit TbsShellPropertiesForm(TComponent* AOwner) : TForm(AOwner)
    {
        SetBorderStyle(bsDialog);
        SetPosition(poScreenCenter);
        SetKeyPreview(true);
        BSF = new TbsSkinForm(this);
        BSF->SetBorderIcons(0);
        OnClose = TCloseEvent(this, &TbsShellPropertiesForm::FormClose);
    }
    TbsSkinForm* BSF;

private:
    // The form deletes itself on every close that reaches OnClose, the Close button included, so
    // whoever holds a pointer to it must not use it afterwards.
    void FormClose(TObject*, TCloseAction& Action) { Action = caFree; }
    void CloseClick(TObject*) { Close(); }

public:
    void Build(const TFileProperties& P, TbsSkinData* SkinData)
    {
        BSF->SetSkinData(SkinData);
        BSF->SetMenusSkinData(SkinData);
        SetCaption(ShellFormat(SkinData, "SHELL_PROP_CAPTION", "%s Properties", ShellNameShown(P.Name)));
        // The window is created before the labels are measured and before Width and ClientWidth
        // are compared for the frame's size.
        HandleNeeded();
        constexpr int margin = 12, gap = 10, rowHeight = 22;
        // Two passes are needed: the first creates the labels and finds the widest of each column,
        // the second places them once both column widths are known.
        int labelWidth = 0, valueWidth = 0, top = margin;
        std::vector<std::pair<TbsSkinStdLabel*, TbsSkinStdLabel*>> labels;
        for (const TPropertyRow& row : PropertyRows(P, SkinData)) {
            // AutoSize makes each label as wide as its caption, which is the width measured below.
            // The names come from the row ids, which must stay distinct because two components of
            // one owner can't share a name.
            auto make = [&](const std::string& Text, const std::string& Name) {
                auto* l = new TbsSkinStdLabel(this);
                l->SetName(Name);
                l->SetParent(this);
                l->SetSkinData(SkinData);
                l->SetAutoSize(true);
                l->SetCaption(Text);
                return l;
            };
            auto* l = make(row.Label, std::string(row.Id) + "Label");
            auto* v = make(row.Value, std::string(row.Id) + "Value");
            labelWidth = std::max(labelWidth, l->Width());
            valueWidth = std::max(valueWidth, v->Width());
            labels.push_back({l, v});
        }
        // Long values are cut at the work area's width.
        const TRect work = Screen ? Screen->WorkAreaRect() : Rect(0, 0, 1024, 768);
        const int frameW = Width() - ClientWidth();
        // With a work area of 1024, a frame of 16 and labels 80 wide, values may take 1024 - 16 -
        // 24 - 10 - 80 = 894. The floor of 100 keeps the column usable on a very narrow screen.
        valueWidth = std::min(valueWidth, std::max(100, work.Width() - frameW - 2 * margin - gap - labelWidth));
        for (auto& [l, v] : labels) {
            l->SetBounds(margin, top, labelWidth, l->Height());
            // AutoSize has to go off before the bounds are set, or the label would go back to its
            // text's width and never need the ellipsis.
            v->SetAutoSize(false);
            v->SetEllipsType(bsetEndEllips);
            v->SetBounds(margin + labelWidth + gap, top, valueWidth, v->Height());
            top += rowHeight;
        }
        auto* close = new TbsSkinButton(this);
        close->SetName("CloseButton");
        close->SetParent(this);
        close->SetSkinData(SkinData);
        close->SetCanFocused(true);
        close->SetCaption(ShellText(SkinData, "MSG_BTN_CLOSE", "Close"));
        // Default and Cancel together let both Enter and Esc close the window.
        close->SetDefault(true);
        close->SetCancel(true);
        close->OnClick = TNotifyEvent(this, &TbsShellPropertiesForm::CloseClick);
        // With columns of 80 and 200 the client width is 12 + 80 + 10 + 200 + 12 = 314, and the
        // button starts at 314 - 12 - 75 = 227. Narrow contents still get 260.
        const int clientWidth = std::max(margin + labelWidth + gap + valueWidth + margin, 260);
        close->SetBounds(clientWidth - margin - 75, top + gap, 75, 25);
        SetClientWidth(clientWidth);
        SetClientHeight(close->Top() + close->Height() + margin);
        // The skin's frame may need more room than the contents do.
        if (Width() < BSF->GetMinWidth())
            SetWidth(BSF->GetMinWidth());
        SetActiveControl(close);
    }
};

}   // namespace

TForm* ShowShellProperties(TControl* Control, TbsShellFolder* Folder)
{
    // Without a folder, or with one that has no path, no window is made and the caller gets null.
    const std::string path = Folder ? Folder->FullObjectName() : std::string();
    if (path.empty())
        return nullptr;
    TbsSkinData* skin = ShellTextsOf(Control);
    auto* form = new TbsShellPropertiesForm(Application);
    // Until Release, an exception from reading the properties or from Build frees the half-built
    // form. After it, the form's own closing does.
    TScopeExit freeOnFailure([form] { form->Free(); });
    form->Build(ReadFileProperties(path), skin);
    freeOnFailure.Release();
    form->Show();
    return form;
}
