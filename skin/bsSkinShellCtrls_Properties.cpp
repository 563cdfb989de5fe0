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
    std::string digits = std::to_string(V < 0 ? -V : V), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return V < 0 ? "-" + out : out;
}

// "1.5 MB (1,572,864 bytes)", or "312 bytes" below a kilobyte.
std::string SizeText(int64_t Bytes)
{
    static const char* units[] = {"KB", "MB", "GB", "TB"};
    if (Bytes < 1024)
        return Grouped(Bytes) + (Bytes == 1 ? " byte" : " bytes");
    double v = double(Bytes) / 1024;
    int u = 0;
    while (v >= 1024 && u < 3) {
        v /= 1024;
        ++u;
    }
    return Format("%.1f %s (%s bytes)", v, units[u], Grouped(Bytes));
}

std::string TimeText(int64_t Seconds)
{
    return Seconds < 0 ? std::string() : FormatDateTime("yyyy-mm-dd hh:nn:ss", FileDateToDateTime(Seconds));
}

std::string TypeText(const TFileProperties& P)
{
    if (P.IsLink)
        return "Link to " + ShellNameShown(P.LinkTarget);
    if (P.IsFolder)
        return "Folder";
    const std::string ext = ExtractFileExt(P.Name);
    return ext.empty() ? std::string("File") : UpperCase(ext.substr(1)) + " File (" + ext + ")";
}

// The rows shown, label and value; rows without a value are left out.
std::vector<std::pair<std::string, std::string>> PropertyRows(const TFileProperties& P)
{
    std::vector<std::pair<std::string, std::string>> rows;
    rows.push_back({"Name:", ShellNameShown(P.Name)});
    rows.push_back({"Type:", TypeText(P)});
    if (P.IsFolder) {
        rows.push_back({"Size:", (P.Partial ? "at least " : "") + SizeText(P.Size)});
        rows.push_back({"Contains:", Format("%s%s files, %s folders", P.Partial ? "at least " : "", Grouped(P.Files),
                                            Grouped(P.Folders))});
    } else if (!P.IsLink)
        rows.push_back({"Size:", SizeText(P.Size)});
    rows.push_back({"Created:", TimeText(P.Created)});
    rows.push_back({"Modified:", TimeText(P.Modified)});
    rows.push_back({"Accessed:", TimeText(P.Accessed)});
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", unsigned(P.Mode));
    rows.push_back({"Permissions:", Format("%s (%s), owner %s, group %s", PermissionText(P.Mode), octal,
                                           ShellNameShown(P.Owner), ShellNameShown(P.Group))});
    std::erase_if(rows, [](const auto& R) { return R.second.empty(); });
    return rows;
}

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
    void FormClose(TObject*, TCloseAction& Action) { Action = caFree; }
    void CloseClick(TObject*) { Close(); }

public:
    void Build(const TFileProperties& P, TbsSkinData* SkinData)
    {
        BSF->SetSkinData(SkinData);
        BSF->SetMenusSkinData(SkinData);
        SetCaption(ShellNameShown(P.Name) + " Properties");
        HandleNeeded();
        constexpr int margin = 12, gap = 10, rowHeight = 22;
        int labelWidth = 0, valueWidth = 0, top = margin;
        std::vector<std::pair<TbsSkinStdLabel*, TbsSkinStdLabel*>> labels;
        for (const auto& [name, value] : PropertyRows(P)) {
            auto make = [&](const std::string& Text, const std::string& Name) {
                auto* l = new TbsSkinStdLabel(this);
                l->SetName(Name);
                l->SetParent(this);
                l->SetSkinData(SkinData);
                l->SetAutoSize(true);
                l->SetCaption(Text);
                return l;
            };
            std::string id = name.substr(0, name.size() - 1);
            auto* l = make(name, id + "Label");
            auto* v = make(value, id + "Value");
            labelWidth = std::max(labelWidth, l->Width());
            valueWidth = std::max(valueWidth, v->Width());
            labels.push_back({l, v});
        }
        // Long values are cut at the work area's width.
        const TRect work = Screen ? Screen->WorkAreaRect() : Rect(0, 0, 1024, 768);
        const int frameW = Width() - ClientWidth();
        valueWidth = std::min(valueWidth, std::max(100, work.Width() - frameW - 2 * margin - gap - labelWidth));
        for (auto& [l, v] : labels) {
            l->SetBounds(margin, top, labelWidth, l->Height());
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
        close->SetCaption("Close");
        close->SetDefault(true);
        close->SetCancel(true);
        close->OnClick = TNotifyEvent(this, &TbsShellPropertiesForm::CloseClick);
        const int clientWidth = std::max(margin + labelWidth + gap + valueWidth + margin, 260);
        close->SetBounds(clientWidth - margin - 75, top + gap, 75, 25);
        SetClientWidth(clientWidth);
        SetClientHeight(close->Top() + close->Height() + margin);
        if (Width() < BSF->GetMinWidth())
            SetWidth(BSF->GetMinWidth());
        SetActiveControl(close);
    }
};

}   // namespace

TForm* ShowShellProperties(TControl* Control, TbsShellFolder* Folder)
{
    const std::string path = Folder ? Folder->FullObjectName() : std::string();
    if (path.empty())
        return nullptr;
    TbsSkinData* skin = nullptr;
    if (TbsSkinForm* bsf = Control ? GetSkinFormComponent(Control->GetParentForm()) : nullptr)
        skin = bsf->SkinData();
    auto* form = new TbsShellPropertiesForm(Application);
    try {
        form->Build(ReadFileProperties(path), skin);
    } catch (...) {
        form->Free();
        throw;
    }
    form->Show();
    return form;
}
