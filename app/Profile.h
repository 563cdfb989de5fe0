// Profile: how a window's profile combos (device group, format and the six options) drive the
// current-file settings and the selected job row. The main window and the preset dialog both call these
// handlers with their own combos; the catalogue's routines do the table work.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "Catalogue.h"

class TJobList;
class TListItem;

// One window's profile combos. A window with procedures of its own for the option presets, the settings
// map and the read-back names them: the format change then runs them in place of calling the catalogue
// (ApplyPresets, ApplySettingsMap, ReadBackOptions) itself.
struct TProfileCombos {
    const TCatalogueVariant* Variant = &MainCatalogue;
    IOfficeCombo* Group = nullptr;
    IOfficeCombo* Format = nullptr;
    TOptionCombos Options{};
    std::function<void()> Presets;
    std::function<void()> SettingsMap;
    std::function<void()> ReadBack;
};

// Where a window's profile changes land.
struct TProfileTarget {
    TCurrentFileSettings* Settings = nullptr;
    int* CatalogueKey = nullptr;  // the key of the last applied format (written, never read)
    TJobList* Jobs = nullptr;     // the selected row is the one written; none: nothing is written
    std::string OutputFolder;     // the output folder as the folder edit shows it
    bool Overwrite = false;       // "直接覆盖输出文件"
    // False while the combos are set to show a profile (a row selection, the preset dialog's opening):
    // the presets follow, the row is left alone.
    bool RowWrites = true;
    // The format change first reads the row's TaskNumber as an integer: a row whose TaskNumber is no
    // number raises EConvertError before anything of it is written.
    bool CheckTaskNumber = false;
    std::function<void()> FocusJobList;
};

// The output folder as names are made in it: without trailing "/" (the root stays "/" through the name's
// own separator).
std::string OutputFolderOf(const std::string& FolderText);

// The option presets of the format the combos show into the combos, the key into the target.
void ApplyPresets(const TProfileCombos& Combos, TProfileTarget& Target);
// The settings map of the format the combos show into the target's settings (the output name made unique
// against the disk and the rows other than the selected one), the key into the target.
void ApplySettingsMap(const TProfileCombos& Combos, TProfileTarget& Target);

// The output extension of the format the combos show ("" when they show none).
std::string CurrentFormatExtension(const TProfileCombos& Combos);

// A name with its extension (the text after the last ".") replaced; a name without "." gets it appended.
std::string ReplaceExtension(const std::string& FileName, const std::string& Ext);

// The format combo's OnChange: the format's option presets (and the key), then WriteRowProfile; when the
// row was written the list gets the focus.
void FormatChanged(const TProfileCombos& Combos, TProfileTarget& Target);
// With a format item at the format combo's position and a selected row that may be written: the settings
// map and the read-back of the option combos, and from them the row's columns 11 to 24 (so the row
// converts with what the combos show), the output name (column 3) with the new extension made unique
// against existing files and the other rows (an unchanged name is kept), the CategoryCode (column 9) and
// the PresetCode of the combos (column 10). False when nothing was written.
bool WriteRowProfile(const TProfileCombos& Combos, TProfileTarget& Target);

// An option combo's OnChange: with a selected row that may be written, the combo's two digits of the PresetCode, the combo's
// current-file field (handler rule) and its settings column; then the list gets the focus. A bitrate
// text without a number raises EConvertError after the PresetCode was written.
void OptionChanged(TOptionCombo Which, const TProfileCombos& Combos, TProfileTarget& Target);

// The profile a job row keeps: its CategoryCode and PresetCode decoded.
struct TRowProfile {
    int GroupPos = -1;
    int FormatPos = -1;
    TPresetPositions Presets{};
};
// False, throwing nothing, when the codes are not numbers or lie outside the catalogue's lists.
bool DecodeRowProfile(const TCatalogueVariant& Variant, const TListItem* Row, TRowProfile& Profile);

// The profile the combos show.
TRowProfile ProfileOfCombos(const TProfileCombos& Combos);
// Every option position that lies outside its preset list of the profile's format (or is -1) becomes that
// list's default; a format without presets leaves every position at -1.
void FitPresetPositions(const TCatalogueVariant& Variant, TRowProfile& Profile);

// The order in which the preset dialog copies option positions between its combos and the main window's.
constexpr std::array<TOptionCombo, OptionComboCount> DialogCopyOrder = {
    ocResolution, ocVideoBitrate, ocFrameRate, ocAspect, ocAudioBitrate, ocSampleRate};
// The order of the PresetCode's pairs.
constexpr std::array<TOptionCombo, OptionComboCount> PresetCodeOrder = {
    ocResolution, ocVideoBitrate, ocAudioBitrate, ocAspect, ocFrameRate, ocSampleRate};

// Sets the combos to a profile: the group (its format list is rebuilt), the format, then the six options
// in the given order; each combo fires its own handlers, all with RowWrites false, so no row is written.
void ApplyRowProfile(const TRowProfile& Profile, const TProfileCombos& Combos, bool& RowWrites,
                     std::span<const TOptionCombo> Order = PresetCodeOrder);
