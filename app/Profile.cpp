// Profile: the profile combos' handlers over the catalogue.
#include "Profile.h"

#include "ComCtrls.h"
#include "FlagScope.h"
#include "JobList.h"
#include "StdCtrls.h"
#include "SysUtils.h"

namespace {

// Null when there is no job list as well as when nothing is selected, so callers test the row
// alone. A non-null row also proves that Target.Jobs is set, which WriteRowProfile relies on when
// it dereferences the list.
TListItem* SelectedRow(const TProfileTarget& Target) { return Target.Jobs ? Target.Jobs->Selected() : nullptr; }

void Focus(const TProfileTarget& Target)
{
    if (Target.FocusJobList) Target.FocusJobList();
}

// Runs a window's own procedure, or the catalogue's step itself when the window names none.
template <class F>
void Run(const std::function<void()>& Procedure, F&& Step)
{
    if (Procedure)
        Procedure();
    else
        Step();
}

bool HasFormatItem(const TProfileCombos& Combos)
{
    // The group code is tested first because FormatList is looked up by it. With five formats in
    // the group, positions 0 to 4 pass, while -1 and 5 fail.
    int code = GroupCode(*Combos.Variant, Combos.Group->GetItemIndex());
    int formatPos = Combos.Format->GetItemIndex();
    return code >= 0 && formatPos >= 0 && formatPos < int(FormatList(code).size());
}

}  // namespace

std::string OutputFolderOf(const std::string& FolderText)
{
    std::string folder = FolderText;
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
}

void ApplyPresets(const TProfileCombos& Combos, TProfileTarget& Target)
{
    int key = ApplyOptionPresets(*Combos.Variant, Combos.Group->GetItemIndex(), Combos.Format->GetItemIndex(),
                                 Combos.Options, *Target.Settings);
    if (Target.CatalogueKey) *Target.CatalogueKey = key;
}

void ApplySettingsMap(const TProfileCombos& Combos, TProfileTarget& Target)
{
    const int groupPos = Combos.Group->GetItemIndex();
    const int formatPos = Combos.Format->GetItemIndex();
    TJobList* jobs = Target.Jobs;
    TListItem* row = SelectedRow(Target);
    // The selected row is handed over so that its own output name does not count as taken. Without
    // a job list the answer is false for every name.
    TOutputNameContext names{OutputFolderOf(Target.OutputFolder), Target.Overwrite, [jobs, row](std::string_view name) {
                                 return jobs && jobs->OutputFileTaken(name, row);
                             }};
    ApplyProfileSettings(*Combos.Variant, groupPos, formatPos, names, *Target.Settings);
    if (Target.CatalogueKey) *Target.CatalogueKey = CatalogueKey(*Combos.Variant, groupPos, formatPos);
}

std::string CurrentFormatExtension(const TProfileCombos& Combos)
{
    int groupPos = Combos.Group->GetItemIndex();
    int formatPos = Combos.Format->GetItemIndex();
    int code = GroupCode(*Combos.Variant, groupPos);
    if (code < 0 || formatPos < 0 || formatPos >= int(FormatList(code).size())) return {};
    return FormatExtension(FormatCaption(CatalogueKey(*Combos.Variant, groupPos, formatPos)));
}

// The last "." is searched in the whole text and dropped with what follows, so Ext must bring its
// own dot and FileName should be a bare name: "film.part1.avi" with ".mp4" gives "film.part1.mp4",
// but "/a.b/film" would be cut to "/a".
std::string ReplaceExtension(const std::string& FileName, const std::string& Ext)
{
    size_t dot = FileName.rfind('.');
    return (dot == std::string::npos ? FileName : FileName.substr(0, dot)) + Ext;
}

void FormatChanged(const TProfileCombos& Combos, TProfileTarget& Target)
{
    // A row whose TaskNumber is no number is refused before anything of it is written (the presets' option
    // handlers write it too).
    if (TListItem* row = SelectedRow(Target); row && Target.RowWrites && Target.CheckTaskNumber)
        StrToInt(JobColumnText(row, jcTaskNumber));
    // The presets run even when no row is selected. They come before WriteRowProfile because it
    // takes the option settings and the PresetCode from the combos as they then stand.
    Run(Combos.Presets, [&] { ApplyPresets(Combos, Target); });
    if (WriteRowProfile(Combos, Target)) Focus(Target);
}

bool WriteRowProfile(const TProfileCombos& Combos, TProfileTarget& Target)
{
    // Without a format item there is no extension and no entry: the row keeps what it has.
    if (!HasFormatItem(Combos)) return false;
    const int groupPos = Combos.Group->GetItemIndex();
    const int formatPos = Combos.Format->GetItemIndex();
    const std::string ext = CurrentFormatExtension(Combos);
    TListItem* row = SelectedRow(Target);
    if (!row || !Target.RowWrites) return false;

    // The map must run before the read-back: it applies the format's settings, and the options
    // shown in the combos are then laid over them. In the other order the map could overwrite the
    // user's options.
    Run(Combos.SettingsMap, [&] { ApplySettingsMap(Combos, Target); });
    Run(Combos.ReadBack, [&] { ReadBackOptions(Combos.Options, *Target.Settings); });
    // The row converts with what the combos show: the format's settings with the options read back.
    if (Combos.Variant->MayWriteRow) SetJobSettingsColumns(row, SettingsToRowColumns(*Target.Settings));

    // The output name takes the new extension; a name that stays as it is keeps its place even when a
    // file of that name exists (it may be this job's own earlier output).
    TJobList& jobs = *Target.Jobs;
    const std::string current = JobColumnText(row, jcOutputFile);
    std::string renamed = ReplaceExtension(ExtractFileName(current), ext);
    if (renamed != current) {
        // The search for a free name gets the full path, and the column gets only the file name
        // back. For example, "film.avi" changed to ".mp4" is checked as the folder plus
        // "/film.mp4", while a row already named "film.mp4" never enters this branch.
        renamed = ExtractFileName(MakeUniqueOutputName(
            OutputFolderOf(Target.OutputFolder) + "/" + renamed, Target.Overwrite,
            [&jobs, row](std::string_view name) { return jobs.OutputFileTaken(name, row); }));
        jobs.SetOutputFile(row, renamed);
    }
    SetJobColumnText(row, jcCategoryCode, CategoryCode(groupPos, formatPos));
    SetJobColumnText(row, jcPresetCode, PresetCodeOfCombos(Combos.Options));
    return true;
}

void OptionChanged(TOptionCombo Which, const TProfileCombos& Combos, TProfileTarget& Target)
{
    TListItem* row = SelectedRow(Target);
    if (!row || !Target.RowWrites) return;
    IOptionCombo* combo = Combos.Options[Which];
    SetJobColumnText(row, jcPresetCode,
                     RewritePresetCode(JobColumnText(row, jcPresetCode), Which, combo->GetItemIndex()));
    ApplyOptionText(Which, combo->GetText(), orHandler, *Target.Settings);
    // The column text is made from the settings, so this has to follow ApplyOptionText. If that
    // call throws, the column keeps its earlier text and the focus does not move.
    SetJobColumnText(row, OptionColumn(Which), OptionColumnText(Which, *Target.Settings));
    Focus(Target);
}

// Decodes into a local profile and copies it out only when both codes are good, so on failure the
// caller's Profile is unchanged. The CategoryCode goes first because its group and format give the
// catalogue key the PresetCode is decoded against.
bool DecodeRowProfile(const TCatalogueVariant& Variant, const TListItem* Row, TRowProfile& Profile)
{
    TRowProfile p;
    if (!Row || !DecodeCategoryCode(Variant, JobColumnText(Row, jcCategoryCode), p.GroupPos, p.FormatPos))
        return false;
    if (!DecodePresetCode(Variant, CatalogueKey(Variant, p.GroupPos, p.FormatPos), JobColumnText(Row, jcPresetCode),
                          p.Presets))
        return false;
    Profile = p;
    return true;
}

// Takes the positions as they are, without a range check; FitPresetPositions is what brings option
// positions into range.
TRowProfile ProfileOfCombos(const TProfileCombos& Combos)
{
    TRowProfile p;
    p.GroupPos = Combos.Group->GetItemIndex();
    p.FormatPos = Combos.Format->GetItemIndex();
    for (int c = 0; c < OptionComboCount; ++c) p.Presets[c] = Combos.Options[c]->GetItemIndex();
    return p;
}

void FitPresetPositions(const TCatalogueVariant& Variant, TRowProfile& Profile)
{
    TOptionPresets presets;
    int code = GroupCode(Variant, Profile.GroupPos);
    bool shown = code >= 0 && Profile.FormatPos >= 0 && Profile.FormatPos < int(FormatList(code).size());
    if (!shown || !GetOptionPresets(Variant, CatalogueKey(Variant, Profile.GroupPos, Profile.FormatPos), presets)) {
        Profile.Presets.fill(-1);
        return;
    }
    for (int c = 0; c < OptionComboCount; ++c) {
        const TPresetCell& cell = presets.Cells[c];
        int& position = Profile.Presets[c];
        // A position inside the list is kept, even if it differs from the format's default. With
        // eight items, 0 to 7 stay and -1 or 8 becomes cell.Default.
        if (position < 0 || position >= int(PresetLists()[cell.List].Items.size())) position = cell.Default;
    }
}

void ApplyRowProfile(const TRowProfile& Profile, const TProfileCombos& Combos, bool& RowWrites,
                     std::span<const TOptionCombo> Order)
{
    // Showing a profile never changes what the selected row converts to.
    TFlagScope showing(RowWrites, false);
    // The order matters: setting the group rebuilds the format list, and a format change applies
    // that format's presets to the option combos. Options set any earlier would be overwritten.
    Combos.Group->SetItemIndex(Profile.GroupPos);
    Combos.Format->SetItemIndex(Profile.FormatPos);
    for (TOptionCombo c : Order) Combos.Options[c]->SetItemIndex(Profile.Presets[c]);
}
