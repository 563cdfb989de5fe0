// Catalogue: the output profile catalogue.
//
// One set of tables (device groups, format lists, option preset lists and their defaults, per-format
// encoder settings) and the UI-free routines that read them: filling the format combo and the six option
// combos, reading the option combos back into the current-file settings, turning a format into those
// settings and a unique output name, and turning the settings into a task's TOutputOptions. The main
// window, the preset dialog and the legacy settings dialog all use these routines; what differs between
// them is described by a TCatalogueVariant.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FFConverterTypes.h"

// ---------------------------------------------------------------------------------------------------------
// Option combos

// The six option combos, in the order of their two-digit fields in a PresetCode.
enum TOptionCombo : uint8_t {
    ocResolution,    // bsSkinComboBox1
    ocVideoBitrate,  // bsSkinComboBox2
    ocAudioBitrate,  // bsSkinComboBox3
    ocAspect,        // bsSkinComboBox4
    ocFrameRate,     // bsSkinComboBox9
    ocSampleRate     // bsSkinComboBox10
};
constexpr int OptionComboCount = 6;

// Component names of the combos, indexed by TOptionCombo.
constexpr std::array<std::string_view, OptionComboCount> OptionComboNames = {
    "bsSkinComboBox1", "bsSkinComboBox2", "bsSkinComboBox3",
    "bsSkinComboBox4", "bsSkinComboBox9", "bsSkinComboBox10"};

// The order in which the presets fill the combos (each combo's items and default before the next).
constexpr std::array<TOptionCombo, OptionComboCount> PresetFillOrder = {
    ocResolution, ocVideoBitrate, ocFrameRate, ocAudioBitrate, ocSampleRate, ocAspect};
// The order in which the read-back reads the combos.
constexpr std::array<TOptionCombo, OptionComboCount> ReadBackOrder = {
    ocResolution, ocFrameRate, ocVideoBitrate, ocSampleRate, ocAudioBitrate, ocAspect};
// The combos an audio-only format disables, in this order.
constexpr std::array<TOptionCombo, 4> AudioOnlyDisabledCombos = {
    ocResolution, ocVideoBitrate, ocAspect, ocFrameRate};

// What the catalogue needs of an option combo (a fixed-style skinned combo box).
class IOptionCombo {
public:
    virtual ~IOptionCombo() = default;
    // Removes every item; keeps the shown text and fires nothing.
    virtual void ClearItems() = 0;
    // As ClearItems, except that a combo holding exactly Items keeps them, standing as a cleared combo
    // refilled with them does (nothing selected, scrolled to the top); returns whether it kept them.
    virtual bool ClearItemsUnless(std::span<const std::string_view> Items)
    {
        (void)Items;
        ClearItems();
        return false;
    }
    virtual void AddItem(std::string_view Text) = 0;
    // Selects the item and copies its text into the shown text; OnChange runs only when that text changed.
    virtual void SetItemIndex(int Index) = 0;
    virtual int GetItemIndex() const = 0;
    virtual std::string GetText() const = 0;
    virtual void SetEnabled(bool Enabled) = 0;
};

// An option combo held in memory, for code that works without windows (the engine driver, benchmarks):
// it behaves as the skinned combo does towards the catalogue.
class TMemoryOptionCombo : public IOptionCombo {
public:
    void ClearItems() override { Items.clear(); }
    void AddItem(std::string_view Text) override { Items.emplace_back(Text); }
    void SetItemIndex(int Index) override
    {
        FItemIndex = Index;
        if (Index >= 0 && Index < int(Items.size()) && Items[Index] != Text) {
            Text = Items[Index];
            if (OnChange) OnChange();
        }
    }
    int GetItemIndex() const override { return FItemIndex; }
    std::string GetText() const override { return Text; }
    void SetEnabled(bool Value) override { Enabled = Value; }

    std::vector<std::string> Items;
    std::string Text;
    bool Enabled = true;
    std::function<void()> OnChange;

private:
    int FItemIndex = -1;
};

// What the catalogue needs of an office-style combo box (the group and format combos).
class IOfficeCombo {
public:
    virtual ~IOfficeCombo() = default;
    virtual void ClearItems() = 0;
    virtual void AddItem(std::string_view Caption, std::string_view Title, int ImageIndex) = 0;
    virtual void RefreshAndRepaint() = 0;
    // Item changes between BeginItemUpdate and EndItemUpdate may be laid out once, at the end (the list's
    // scroll range and bar); the items themselves change at once.
    virtual void BeginItemUpdate() {}
    virtual void EndItemUpdate() {}
    // Selects the item; fires OnClick and then OnChange every time, also for the same index.
    virtual void SetItemIndex(int Index) = 0;
    virtual int GetItemIndex() const = 0;
};

// The six option combos of one window, indexed by TOptionCombo.
using TOptionCombos = std::array<IOptionCombo*, OptionComboCount>;

// ---------------------------------------------------------------------------------------------------------
// Tables

// One preset list: the item texts of one option combo, repeats kept.
struct TPresetList {
    std::string_view Name;
    std::span<const std::string_view> Items;
};

// One cell of the option preset table: a preset list (index into PresetLists()) and its default position.
struct TPresetCell {
    int8_t List = -1;
    int8_t Default = 0;
};

// The option presets of one key, cells indexed by TOptionCombo.
struct TOptionPresets {
    std::array<TPresetCell, OptionComboCount> Cells{};
    bool AudioOnly = false;
};

// The fields of a settings entry, in the order an entry assigns them.
enum TSettingsField : uint8_t {
    sfOutputExt,  // the extension given to the output name (always assigned)
    sfFileExt,
    sfVideoCodec,
    sfVideoTag,
    sfFrameRate,
    sfFrameAspectRatio,
    sfFrameSize,
    sfVideoBitrate,
    sfVideoFilters,
    sfAudioCodec,
    sfAudioChannels,
    sfAudioSampleRate,
    sfAudioVolume,
    sfAudioBitrate,
    sfNormType,
    sfCopyTimestamp,
    sfFileFormat,
    sfTargetType,
    sfDisableVideo
};
constexpr uint32_t SettingsFieldBit(TSettingsField Field) { return uint32_t(1) << Field; }

// One entry of the profile settings map. Every field holds a value; the fields whose bit is set in
// Unassigned are left as they were when the entry is applied.
struct TProfileSettings {
    int16_t Key = 0;
    std::string_view OutputExt;
    std::string_view FileExt;
    std::string_view VideoCodec;
    std::string_view VideoTag;
    std::string_view FrameSize;
    std::string_view FrameRate;
    int32_t VideoBitrate = -1;
    std::string_view AudioCodec;
    int32_t AudioBitrate = -1;
    std::string_view AudioChannels;
    std::string_view AudioSampleRate;
    std::string_view FrameAspectRatio;
    std::string_view TargetType;
    std::string_view NormType;
    bool DisableVideo = false;
    uint32_t Unassigned = 0;
    std::string_view VideoFilters = "";
    std::string_view AudioVolume = "256";
    std::string_view CopyTimestamp = "";
    std::string_view FileFormat = "";

    bool Assigns(TSettingsField Field) const { return (Unassigned & SettingsFieldBit(Field)) == 0; }
};

// The 53 preset lists.
std::span<const TPresetList> PresetLists();
// The format captions of a GroupCode, in list order (empty for a code without formats).
std::span<const std::string_view> FormatList(int GroupCode);
// Every key of the catalogue's format lists, in key order.
std::span<const int16_t> CatalogueKeys();

// ---------------------------------------------------------------------------------------------------------
// Variants: the main window's catalogue and the deltas of the dialogs' copies

struct TGroupItem {
    std::string_view Caption;
    int GroupCode;
};

// How one format combo item looks.
struct TFormatItem {
    std::string_view Caption;
    std::string_view Title;
    int ImageIndex;
};

struct TPresetOverride {
    int16_t Key;
    TOptionCombo Combo;
    TPresetCell Cell;
};

struct TSettingsOverride {
    int16_t Key;
    TSettingsField Field;
    std::string_view Text;  // text fields
    int32_t Number;         // bitrates; DisableVideo when not 0
};

struct TCatalogueVariant {
    std::span<const TGroupItem> Groups;  // the group combo's items; position -> GroupCode
    TFormatItem (*MakeFormatItem)(int Key, int Position, std::string_view Caption);
    std::span<const TPresetOverride> PresetOverrides;
    std::span<const TSettingsOverride> SettingsOverrides;
    bool ResetBeforeMap;  // the settings map starts from the reset
    bool MayWriteRow;     // the settings map's values may be written into the selected job row
};

// The main window's catalogue (also the preset dialog's).
extern const TCatalogueVariant MainCatalogue;
// The legacy settings dialog's: twelve groups at the GroupCodes 0 to 11, items with a title and a
// description, other audio settings for a few formats; its settings map neither resets nor writes a row.
extern const TCatalogueVariant LegacyCatalogue;

// ---------------------------------------------------------------------------------------------------------
// Keys

// The GroupCode of a group position, or -1 outside the variant's groups.
int GroupCode(const TCatalogueVariant& Variant, int GroupPos);
// Format position + (GroupCode + 1) * 100; -1 when the group position has no GroupCode.
int CatalogueKey(const TCatalogueVariant& Variant, int GroupPos, int FormatPos);
// The group and format positions that show a key; false when no item of the variant shows it.
bool KeyPositions(const TCatalogueVariant& Variant, int Key, int& GroupPos, int& FormatPos);
// The caption of a key's format item (empty when the key has none).
std::string_view FormatCaption(int Key);

// A job row's CategoryCode: (group position + 1) * 100 + format position, as decimal text.
std::string CategoryCode(int GroupPos, int FormatPos);
// Decodes a CategoryCode (g = c div 100, f = c - 100g; group position g - 1). False, throwing nothing,
// for text that is not a decimal number or positions outside the variant's group and format lists.
bool DecodeCategoryCode(const TCatalogueVariant& Variant, std::string_view Code, int& GroupPos,
                        int& FormatPos);

// The six combo positions of a PresetCode, indexed by TOptionCombo.
using TPresetPositions = std::array<int, OptionComboCount>;
// Twelve digits, two per combo in TOptionCombo order; a position outside 0..99 (none selected) gives "00".
std::string EncodePresetCode(const TPresetPositions& Positions);
// The positions of the combos as they stand.
std::string PresetCodeOfCombos(const TOptionCombos& Combos);
// Twelve decimal digits; false (throwing nothing) otherwise.
bool DecodePresetCode(std::string_view Code, TPresetPositions& Positions);
// As above, and every position must lie inside the key's preset list of its combo.
bool DecodePresetCode(const TCatalogueVariant& Variant, int Key, std::string_view Code,
                      TPresetPositions& Positions);
// The code with the two digits of one combo replaced, the other ten characters kept.
std::string RewritePresetCode(std::string_view Code, TOptionCombo Combo, int Index);

// The output extension a format caption shows: the four characters before its last one, with the
// endings "lac)", "flac", "aiff", "mpeg", "*.rm" and "*.ra" completed to ".alac", ".flac", ".aiff",
// ".mpeg", ".rm" and ".ra". Counted in code points.
std::string FormatExtension(std::string_view Caption);

// Table lookups of one key with the variant's overrides applied; false when the key has no entry.
bool GetOptionPresets(const TCatalogueVariant& Variant, int Key, TOptionPresets& Presets);
bool GetProfileSettings(const TCatalogueVariant& Variant, int Key, TProfileSettings& Settings);

// ---------------------------------------------------------------------------------------------------------
// Current-file settings

struct TCurrentFileSettings {
    std::string Video_OutPutFileName;
    std::string Video_AddFileName;
    std::string Video_FileExt;
    std::string Video_AudioChannels;
    std::string Video_AudioSampleRate;
    std::string Video_FrameSize;
    std::string Video_FrameRate;
    std::string Video_NormType;
    std::string Video_VideoFilters;
    std::string Video_AudioVolume = "256";
    std::string Video_FrameAspectRatio;
    std::string Video_VideoCodec;
    std::string Video_AudioCodec;
    std::string Video_CopyTimestamp;
    std::string Video_FileFormat;
    std::string Video_TargetType;
    std::string Video_VideoTag;
    int32_t Video_VideoBitrate = -1;
    int32_t Video_AudioBitrate = -1;
    int32_t Video_TimeStart = -1;
    int32_t Video_TimeLength = -1;
    bool Video_DisableVideo = false;
};

// The reset before every lookup; Video_AddFileName keeps its value.
void ResetCurrentFileSettings(TCurrentFileSettings& Settings);

// ---------------------------------------------------------------------------------------------------------
// Routines

// The format list: clears the format combo, adds the group's formats, selects the first one.
void FillFormatList(const TCatalogueVariant& Variant, int GroupPos, IOfficeCombo& FormatCombo);

// The option presets: refills the six combos with the key's lists and defaults and sets
// Video_DisableVideo to False. Returns the key (-1 for a group position without GroupCode).
int ApplyOptionPresets(const TCatalogueVariant& Variant, int GroupPos, int FormatPos,
                       const TOptionCombos& Combos, TCurrentFileSettings& Settings);

// How a combo's text becomes its field: the read-back's rule or an option handler's rule. They differ
// only for "自动音频采样率" ("AUTO" in the read-back, empty in a handler).
enum TOptionRule : uint8_t { orReadBack, orHandler };

// Sets the combo's field of the current-file settings from a shown text. A bitrate text without a
// number before "kbps" raises EConvertError; the field then keeps its value.
void ApplyOptionText(TOptionCombo Combo, std::string_view Text, TOptionRule Rule, TCurrentFileSettings& Settings);
// The read-back: the six combos' texts in ReadBackOrder, each field written before the next text is read.
void ReadBackOptions(const TOptionCombos& Combos, TCurrentFileSettings& Settings);

// The job row column that an option combo's handler writes, and the text it writes there.
int OptionColumn(TOptionCombo Combo);
std::string OptionColumnText(TOptionCombo Combo, const TCurrentFileSettings& Settings);

// Where the settings map puts the output file, and which names are already given to other jobs.
struct TOutputNameContext {
    std::string Folder;                                   // output folder, without a trailing "/"
    bool Overwrite = false;                               // "直接覆盖输出文件"
    std::function<bool(std::string_view FileName)> Taken; // another job row's output name (column 3)
};

// "name.ext" -> "name_1.ext", "name_2.ext", ...: the first free number when a file of the candidate's
// name exists (a folder does not count) and Overwrite is off, or when Taken reports its file name.
std::string MakeUniqueOutputName(std::string_view Candidate, bool Overwrite,
                                 const std::function<bool(std::string_view FileName)>& Taken);

// The settings map: (reset,) key, Video_DisableVideo := False, the key's entry, and the unique output
// name made from the folder and Video_AddFileName. False when the key has no entry: nothing is
// assigned and the output name is the folder and "/" alone. With NameAsShown the name takes the extension
// of the key's format caption, as the format combo shows it, in place of the entry's (for a few formats
// the settings map names another; ShownOutputName): the name of an added job.
bool ApplyProfileSettings(const TCatalogueVariant& Variant, int GroupPos, int FormatPos,
                          const TOutputNameContext& Context, TCurrentFileSettings& Settings, bool NameAsShown = false);

// The output file of an added job as the format combo shows it: the input's base name with the extension
// of the key's format caption (for a few formats the settings map names another), unique against the
// disk and the other jobs.
std::string ShownOutputName(const TOutputNameContext& Context, const std::string& AddFileName, int Key);

// Columns 11 to 24 of a job row (RowVideoCodec ... RowNormType), index = column - FirstSettingsColumn.
constexpr int FirstSettingsColumn = 11;
constexpr int SettingsColumnCount = 14;
using TRowColumns = std::array<std::string, SettingsColumnCount>;
enum TRowColumn : uint8_t {
    rcVideoCodec = 11, rcAudioCodec, rcAudioChannels, rcVideoTag, rcFileExt, rcFrameSize,
    rcVideoBitrate, rcFrameRate, rcAudioBitrate, rcAudioSampleRate, rcFrameAspectRatio,
    rcDisableVideo, rcTargetType, rcNormType
};
inline std::string& RowColumn(TRowColumns& Columns, int Column) { return Columns[Column - FirstSettingsColumn]; }
inline const std::string& RowColumn(const TRowColumns& Columns, int Column)
{
    return Columns[Column - FirstSettingsColumn];
}
// The texts the settings map writes into a selected row.
TRowColumns SettingsToRowColumns(const TCurrentFileSettings& Settings);

// ---------------------------------------------------------------------------------------------------------
// Output records

// The add's copy of the current-file settings into a record filled by InitOutputOptions. Conversions of
// text to integers are strict and raise EConvertError.
void CopySettingsToOutputOptions(const TCurrentFileSettings& Settings, TOutputOptions& Options);
// The settings columns a new row takes from its output record: every field the columns carry, so a row
// that is never changed converts with what it was added with.
TRowColumns AddedRowSettings(const TOutputOptions& Options);
// A run's rebuild: every field the settings columns carry is taken from the row alone (an empty column,
// "AUTO", and "-1000" or "-2000" for a bitrate leave the field unset), so the job converts with the profile
// its row shows whatever its record held before; the other fields stay as the add stored them. A
// non-numeric text in an integer column raises EConvertError.
void UpdateOutputOptionsFromRow(const TRowColumns& Columns, TOutputOptions& Options);

// The lines of one job's adaptations, each kept once; new lines go to the sink as they come.
class TAdaptationLog {
public:
    explicit TAdaptationLog(std::function<void(const std::string&)> Sink = {}) : FSink(std::move(Sink)) {}
    void Add(std::string Line);
    const std::vector<std::string>& Lines() const { return FLines; }

private:
    std::function<void(const std::string&)> FSink;
    std::vector<std::string> FLines;
};

// A sink for TAdaptationLog that writes each line, after Context, to the engine's log at llInfo.
std::function<void(const std::string&)> EngineLogSink(std::string Context);

// Adapts the catalogue's encoders, tags and defaults to what the current media libraries accept:
// "libfaac" -> "aac", "msmpeg4v1" -> "msmpeg4v2", "libamr_nb" -> "libopencore_amrnb", "aac" -> "mp2" in
// MPEG program streams, no video tag in the MP4 family, "mpeg4" for a ".mov" without video encoder, and a
// VCD's constant rate at the video bitrate chosen (no other rate bound).
void AdaptOutputOptions(TOutputOptions& Options, std::string_view OutputName, TAdaptationLog& Log);
