// Catalogue: the routines of the output profile catalogue (the tables are in CatalogueData.cpp).
#include "Catalogue.h"

#include <charconv>
#include <cstdio>

#include "FFmpegLogger.h"
#include "SysUtils.h"

namespace {

// The text of a two-digit PresetCode field.
void PutTwoDigits(std::string& Code, size_t Offset, int Index)
{
    // Keeps the field at two digit characters, which the fixed offsets of a PresetCode depend on:
    // 7 gives "07", while 100 would otherwise give ':' followed by '0'. As -1 and 0 both give
    // "00", decoding cannot tell them apart.
    if (Index < 0 || Index > 99) Index = 0;
    Code[Offset] = char('0' + Index / 10);
    Code[Offset + 1] = char('0' + Index % 10);
}

// Empty text, signs and spaces are refused. Both decoders rely on this test before they do
// arithmetic on the characters.
bool AllDigits(std::string_view Text)
{
    if (Text.empty()) return false;
    for (char c : Text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The number before the first "kbps" of a bitrate text, times 1000. With Decimal, a number with "." is
// read as a decimal number and its product written with at most 15 significant digits and read back
// as an integer, so "5.15 kbps" gives 5150 and "0.0001 kbps" fails.
int32_t BitrateOfText(std::string_view Text, bool Decimal)
{
    // A text without "kbps" leaves the number empty, so the conversion below fails instead of
    // accepting a bare "128".
    size_t pos = Text.find("kbps");
    std::string number = Trim(std::string(pos == std::string_view::npos ? std::string_view() : Text.substr(0, pos)));
    std::string product;
    if (Decimal && number.find('.') != std::string::npos) {
        // Rounding to 15 digits hides the binary error of the multiplication. A real fraction
        // survives it: 0.0001 gives "0.1", which StrToInt refuses.
        double value = StrToFloat(number) * 1000.0;
        char buffer[64];
        // At 15 significant digits the longest result, with sign, point and exponent, is far
        // shorter than the buffer, so the error code needs no test. to_chars writes no terminator,
        // hence the end pointer in the assign.
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
        product.assign(buffer, result.ptr);
    } else {
        // The 64-bit product cannot wrap: "3000000 kbps" becomes the text 3000000000, which the
        // 32-bit range then rejects, where a 32-bit product would overflow.
        product = std::to_string(int64_t(StrToInt(number)) * 1000);
    }
    // A product outside the integer range fails here like any other text that is no integer.
    return StrToInt(product);
}

// Pairs a text of the aspect combo with the ratio stored for it. An empty ratio means that no
// ratio is to be set.
struct TAspectPhrase {
    std::string_view Text;
    std::string_view Ratio;
};
constexpr TAspectPhrase AspectPhrases[] = {
    {"保持原视频模式", ""},         {"普通视频4:3模式", "4:3"},     {"宽屏视频16:9模式", "16:9"},
    {"宽屏视频37:20模式", "37:20"}, {"宽屏视频47:20模式", "47:20"}, {"无视频", ""},
};

// The match is exact and in lower case; any other text, also an empty one, gives ttIgnore. The
// texts must agree with TargetTypeText, which writes the column that is read back here.
TOptionTargetType TargetTypeOfText(const std::string& Text)
{
    if (Text == "vcd") return ttVCD;
    if (Text == "svcd") return ttSVCD;
    if (Text == "dvd") return ttDVD;
    return ttIgnore;
}

// The counterpart of NormTypeText. An empty or unknown text gives ntAuto, so a cleared field and
// an automatic norm are the same thing.
TOptionNormType NormTypeOfText(const std::string& Text)
{
    if (Text == "PAL") return ntPAL;
    if (Text == "NTSC") return ntNTSC;
    return ntAuto;
}

// "libx264" brings the engine's built-in preset; any other encoder none.
void SetVideoCodec(TOutputOptions& Options, const std::string& Codec)
{
    // Encoder and preset are written together, so a record that changes from libx264 to another
    // encoder does not keep the x264 preset.
    Options.VideoCodec = Codec;
    Options.VideoPreset = Codec == "libx264" ? "libx264-default" : "";
}

// The list entries carry their leading dot, as ExtractFileExt returns it. An output name without
// an extension gives an empty text, which matches none of them.
bool IsOneOf(std::string_view Ext, std::initializer_list<std::string_view> List)
{
    for (std::string_view e : List)
        if (SameText(std::string(Ext), std::string(e))) return true;
    return false;
}

}  // namespace

// The key of a format that the group's list shows; -1 for a position outside the list, which would
// otherwise name a format of the next group.
static int ShownKey(const TCatalogueVariant& Variant, int GroupPos, int FormatPos)
{
    int code = GroupCode(Variant, GroupPos);
    // Format position 100 in the group with code 0 would give key 200, the first format of code 1.
    // The negative code is tested first, so FormatList is asked about real codes alone.
    if (code < 0 || FormatPos < 0 || FormatPos >= int(FormatList(code).size())) return -1;
    return CatalogueKey(Variant, GroupPos, FormatPos);
}

// ---------------------------------------------------------------------------------------------------------
// Keys

int GroupCode(const TCatalogueVariant& Variant, int GroupPos)
{
    if (GroupPos < 0 || GroupPos >= int(Variant.Groups.size())) return -1;
    return Variant.Groups[GroupPos].GroupCode;
}

int CatalogueKey(const TCatalogueVariant& Variant, int GroupPos, int FormatPos)
{
    int code = GroupCode(Variant, GroupPos);
    // The added 1 makes code 0 start at key 100: code 3 with format 7 gives 407. FormatPos is not
    // checked here; callers that look up table entries go through ShownKey for that.
    return code < 0 ? -1 : FormatPos + (code + 1) * 100;
}

bool KeyPositions(const TCatalogueVariant& Variant, int Key, int& GroupPos, int& FormatPos)
{
    // Division truncates towards zero, so a key such as 50 would give code -1.
    if (Key < 100) return false;
    int code = Key / 100 - 1;
    int pos = Key % 100;
    if (pos >= int(FormatList(code).size())) return false;
    // The positions of a variant need not follow its GroupCodes, so the group is searched for. Key
    // 407 looks for code 3 and then reports format 7. The output parameters are written on success
    // alone.
    for (int g = 0; g < int(Variant.Groups.size()); ++g) {
        if (Variant.Groups[g].GroupCode == code) {
            GroupPos = g;
            FormatPos = pos;
            return true;
        }
    }
    return false;
}

// Built from the group position, not the GroupCode as in CatalogueKey, so the text has meaning
// just for the variant whose group order it was made with. Group position 2 with format 5 gives
// "305".
std::string CategoryCode(int GroupPos, int FormatPos) { return std::to_string((GroupPos + 1) * 100 + FormatPos); }

bool DecodeCategoryCode(const TCatalogueVariant& Variant, std::string_view Code, int& GroupPos, int& FormatPos)
{
    // Nine digits reach at most 999999999, which fits an int, so the from_chars below cannot
    // overflow and its result needs no check.
    if (!AllDigits(Code) || Code.size() > 9) return false;
    int c = 0;
    std::from_chars(Code.data(), Code.data() + Code.size(), c);
    int g = c / 100;
    int f = c - g * 100;
    // "305" gives g = 3 and f = 5, hence group position 2. A code below 100 gives position -1,
    // which GroupCode answers with -1, so it is refused here as well.
    int code = GroupCode(Variant, g - 1);
    if (code < 0 || f >= int(FormatList(code).size())) return false;
    GroupPos = g - 1;
    FormatPos = f;
    return true;
}

std::string EncodePresetCode(const TPresetPositions& Positions)
{
    // Combo c owns the characters 2c and 2c + 1: positions 3 and 12 for the first two combos start
    // the code with "0312".
    std::string code(2 * OptionComboCount, '0');
    for (int c = 0; c < OptionComboCount; ++c) PutTwoDigits(code, 2 * c, Positions[c]);
    return code;
}

std::string PresetCodeOfCombos(const TOptionCombos& Combos)
{
    TPresetPositions positions{};
    // Positions are stored, not texts, so the code can be interpreted just against the preset
    // lists of the same key. The six pointers must be set, as they are used without a test.
    for (int c = 0; c < OptionComboCount; ++c) positions[c] = Combos[c]->GetItemIndex();
    return EncodePresetCode(positions);
}

bool DecodePresetCode(std::string_view Code, TPresetPositions& Positions)
{
    // The test comes before the first write, so a refused code leaves Positions as it was. Here
    // the digits are checked but not whether a list has such a position; the overload with a key
    // does that.
    if (Code.size() != 2 * OptionComboCount || !AllDigits(Code)) return false;
    for (int c = 0; c < OptionComboCount; ++c) Positions[c] = (Code[2 * c] - '0') * 10 + (Code[2 * c + 1] - '0');
    return true;
}

bool DecodePresetCode(const TCatalogueVariant& Variant, int Key, std::string_view Code, TPresetPositions& Positions)
{
    TOptionPresets presets;
    // Decoding goes into a local first, so the caller's positions change when all six fit their
    // lists and otherwise stay untouched.
    TPresetPositions decoded{};
    // The cells start with List -1, so the key's lookup must succeed before a cell may index
    // PresetLists() in the loop below.
    if (!GetOptionPresets(Variant, Key, presets) || !DecodePresetCode(Code, decoded)) return false;
    for (int c = 0; c < OptionComboCount; ++c)
        if (decoded[c] >= int(PresetLists()[presets.Cells[c].List].Items.size())) return false;
    Positions = decoded;
    return true;
}

std::string RewritePresetCode(std::string_view Code, TOptionCombo Combo, int Index)
{
    // A longer code is cut and a shorter one padded with '0', so "0312" becomes "031200000000" and
    // the write below stays in bounds, even for an empty code. The kept characters are not checked
    // for being digits.
    std::string code(Code.substr(0, 2 * OptionComboCount));
    code.resize(2 * OptionComboCount, '0');
    PutTwoDigits(code, 2 * Combo, Index);
    return code;
}

std::string FormatExtension(std::string_view Caption)
{
    std::string caption(Caption);
    // The start counts from 1. "MP4 (*.mp4)" has 11 characters, so four are taken from the 7th,
    // giving ".mp4" without the closing bracket.
    std::string cut = Utf8Copy(caption, Utf8Length(caption) - 4, 4);
    // Four characters cut the dot off a longer extension, as in "(*.flac)", and bring a star along
    // with a two-letter one, as in "(*.rm)". The endings are distinct and of equal length, so at
    // most one matches and their order is free.
    static constexpr std::pair<std::string_view, std::string_view> Endings[] = {
        {"lac)", ".alac"}, {"flac", ".flac"}, {"aiff", ".aiff"}, {"mpeg", ".mpeg"}, {"*.rm", ".rm"}, {"*.ra", ".ra"}};
    for (const auto& [ending, ext] : Endings)
        if (cut == ending) return std::string(ext);
    return cut;
}

// ---------------------------------------------------------------------------------------------------------
// Current-file settings

void ResetCurrentFileSettings(TCurrentFileSettings& S)
{
    // A field added to the struct needs its line here too; otherwise a value of the previous
    // format survives wherever the new entry does not assign it.
    S.Video_OutPutFileName.clear();
    S.Video_FileExt.clear();
    S.Video_AudioChannels.clear();
    S.Video_AudioSampleRate.clear();
    S.Video_FrameSize.clear();
    S.Video_FrameRate.clear();
    S.Video_NormType.clear();
    S.Video_VideoFilters.clear();
    // Not cleared like the other texts, because CopySettingsToOutputOptions converts the volume
    // without testing for an empty text.
    S.Video_AudioVolume = "256";
    S.Video_FrameAspectRatio.clear();
    S.Video_VideoCodec.clear();
    S.Video_AudioCodec.clear();
    S.Video_CopyTimestamp.clear();
    S.Video_FileFormat.clear();
    S.Video_TargetType.clear();
    S.Video_VideoTag.clear();
    // -1 stands for a bitrate that is not set. It differs from -1000, which ApplyOptionText stores
    // when the combo shows that there is no bitrate to choose.
    S.Video_VideoBitrate = -1;
    S.Video_AudioBitrate = -1;
    S.Video_TimeStart = -1;
    S.Video_TimeLength = -1;
    S.Video_DisableVideo = false;
}

// ---------------------------------------------------------------------------------------------------------
// Format list and option presets

void FillFormatList(const TCatalogueVariant& Variant, int GroupPos, IOfficeCombo& FormatCombo)
{
    // The list is laid out once for the new items, not for the emptied list and every item on the way.
    struct TItemUpdate {
        IOfficeCombo& Combo;
        explicit TItemUpdate(IOfficeCombo& C) : Combo(C) { Combo.BeginItemUpdate(); }
        // Running in the destructor, the end of the update also happens when making or adding an
        // item throws.
        ~TItemUpdate() { Combo.EndItemUpdate(); }
    };
    {
        // The surrounding block ends the update before the repaint that follows it, so that
        // repaint sees the finished layout.
        TItemUpdate update(FormatCombo);
        FormatCombo.ClearItems();
        FormatCombo.RefreshAndRepaint();
        int code = GroupCode(Variant, GroupPos);
        if (code >= 0) {
            auto captions = FormatList(code);
            for (int i = 0; i < int(captions.size()); ++i) {
                // The same key that CatalogueKey gives for this group and position i.
                TFormatItem item = Variant.MakeFormatItem(i + (code + 1) * 100, i, captions[i]);
                FormatCombo.AddItem(item.Caption, item.Title, item.ImageIndex);
            }
        }
    }
    FormatCombo.RefreshAndRepaint();
    // Comes last because it fires OnClick and OnChange, whose handlers should find the complete
    // list. It also runs when the group has no code and the list stayed empty.
    FormatCombo.SetItemIndex(0);
}

int ApplyOptionPresets(const TCatalogueVariant& Variant, int GroupPos, int FormatPos, const TOptionCombos& Combos,
                       TCurrentFileSettings& Settings)
{
    int key = CatalogueKey(Variant, GroupPos, FormatPos);
    TOptionPresets presets;
    // The position is checked first, so one past the end of the list cannot fetch the presets of
    // the next group.
    const bool shown = ShownKey(Variant, GroupPos, FormatPos) >= 0 && GetOptionPresets(Variant, key, presets);
    // A combo that holds its new list already keeps it rather than being emptied and filled again.
    std::array<bool, OptionComboCount> kept{};
    // All six combos lose their old items before the first is refilled. SetItemIndex below may run
    // OnChange, and its handler then finds no items of the previous format in the other combos,
    // though their shown texts may still be old.
    for (int c = 0; c < OptionComboCount; ++c) {
        if (shown)
            kept[c] = Combos[c]->ClearItemsUnless(PresetLists()[presets.Cells[c].List].Items);
        else
            Combos[c]->ClearItems();
    }
    // The previous format may have been audio-only and left four combos disabled.
    for (IOptionCombo* combo : Combos) combo->SetEnabled(true);
    Settings.Video_DisableVideo = false;
    // The combos are then empty and enabled. The key can still look valid, as group code 0 with
    // position 100 returns 200, so a result other than -1 does not prove that presets were
    // applied.
    if (!shown) return key;
    for (TOptionCombo c : PresetFillOrder) {
        const TPresetCell& cell = presets.Cells[c];
        if (!kept[c])
            for (std::string_view item : PresetLists()[cell.List].Items) Combos[c]->AddItem(item);
        // Kept combos need this too, as ClearItemsUnless leaves them with nothing selected.
        Combos[c]->SetItemIndex(cell.Default);
    }
    // Disabled combos still hold their items and default. ReadBackOptions reads their texts like
    // the others, so the settings match what the combos show.
    if (presets.AudioOnly)
        for (TOptionCombo c : AudioOnlyDisabledCombos) Combos[c]->SetEnabled(false);
    return key;
}

// ---------------------------------------------------------------------------------------------------------
// Read-back and the option handlers' value rule

void ApplyOptionText(TOptionCombo Combo, std::string_view Text, TOptionRule Rule, TCurrentFileSettings& S)
{
    switch (Combo) {
    case ocResolution:
        // Both phrases store an empty text, which CopySettingsToOutputOptions takes as no size to
        // set.
        S.Video_FrameSize = Text == "保持原分辨率" || Text == "该格式无视频" ? "" : std::string(Text);
        break;
    case ocFrameRate:
        S.Video_FrameRate = Text == "保持原帧速率" || Text == "无视频" ? "" : std::string(Text);
        break;
    case ocVideoBitrate:
        // -1000 marks a bitrate that must not reach the encoder; the copy into the record and the
        // rebuild from a row both test for it. Otherwise "1200 kbps" gives 1200000, and a fraction
        // raises because Decimal is off.
        S.Video_VideoBitrate = Text == "无视频" ? -1000 : BitrateOfText(Text, false);
        break;
    case ocSampleRate:
        // Both results leave the sample rate unset in the output record. "AUTO" stays visible as
        // text in the job row, while the handler's empty text does not.
        if (Text == "自动音频采样率")
            S.Video_AudioSampleRate = Rule == orReadBack ? "AUTO" : "";
        else
            S.Video_AudioSampleRate = Text;
        break;
    case ocAudioBitrate:
        // Fractions are allowed here, unlike for video. The marker -1000 again means that no
        // bitrate is to be set.
        S.Video_AudioBitrate = Text == "自动音频比特率" ? -1000 : BitrateOfText(Text, true);
        break;
    case ocAspect:
        // A text that matches no phrase leaves the ratio as it was, whereas an empty ratio in the
        // table clears it.
        for (const TAspectPhrase& phrase : AspectPhrases)
            if (Text == phrase.Text) S.Video_FrameAspectRatio = phrase.Ratio;
        break;
    }
}

void ReadBackOptions(const TOptionCombos& Combos, TCurrentFileSettings& Settings)
{
    // If a bitrate text raises, the fields of the combos read before it already have their new
    // values and those after it keep the old ones.
    for (TOptionCombo c : ReadBackOrder) ApplyOptionText(c, Combos[c]->GetText(), orReadBack, Settings);
}

int OptionColumn(TOptionCombo Combo)
{
    // Listed in TOptionCombo order, not in column order: ocAspect is 3 and gives column 21. The
    // result is a row column number, from which RowColumn subtracts FirstSettingsColumn.
    static constexpr int Columns[OptionComboCount] = {rcFrameSize,          rcVideoBitrate, rcAudioBitrate,
                                                      rcFrameAspectRatio, rcFrameRate,    rcAudioSampleRate};
    return Columns[Combo];
}

std::string OptionColumnText(TOptionCombo Combo, const TCurrentFileSettings& S)
{
    switch (Combo) {
    case ocResolution: return S.Video_FrameSize;
    // Markers such as -1000 go into the row as plain numbers; IntegerColumn recognises their text
    // again at the rebuild.
    case ocVideoBitrate: return IntToStr(S.Video_VideoBitrate);
    case ocAudioBitrate: return IntToStr(S.Video_AudioBitrate);
    case ocAspect: return S.Video_FrameAspectRatio;
    case ocFrameRate: return S.Video_FrameRate;
    case ocSampleRate: return S.Video_AudioSampleRate;
    }
    return {};
}

// ---------------------------------------------------------------------------------------------------------
// Settings map

std::string MakeUniqueOutputName(std::string_view Candidate, bool Overwrite,
                                 const std::function<bool(std::string_view FileName)>& Taken)
{
    std::string candidate(Candidate);
    std::string folder = ExtractFilePath(candidate);
    std::string name = ExtractFileName(candidate);
    std::string ext = ExtractFileExt(name);
    // Just the last extension is split off, so "a.b.mp4" is numbered as "a.b_1.mp4".
    std::string base = name.substr(0, name.size() - ext.size());
    auto busy = [&](const std::string& fileName) {
        // Overwrite switches off the disk test alone. A name given to another job stays refused,
        // since both jobs would write the same file. An empty Taken is skipped, as calling it
        // would throw.
        return (!Overwrite && FileExists(folder + fileName)) || (Taken && Taken(fileName));
    };
    if (!busy(name)) return candidate;
    // A number already in the name is not continued: a busy "clip_1.mp4" becomes "clip_1_1.mp4".
    // The loop ends at a free name and has no other limit, so Taken must not answer true for every
    // name.
    for (uint64_t n = 1;; ++n) {
        std::string numbered = base + "_" + std::to_string(n) + ext;
        if (!busy(numbered)) return folder + numbered;
    }
}

bool ApplyProfileSettings(const TCatalogueVariant& Variant, int GroupPos, int FormatPos,
                          const TOutputNameContext& Context, TCurrentFileSettings& S, bool NameAsShown)
{
    if (Variant.ResetBeforeMap) ResetCurrentFileSettings(S);
    int key = CatalogueKey(Variant, GroupPos, FormatPos);
    // Repeated outside the reset, because a variant without ResetBeforeMap would otherwise carry
    // the flag over from an audio-only format.
    S.Video_DisableVideo = false;
    TProfileSettings e;
    bool found = ShownKey(Variant, GroupPos, FormatPos) >= 0 && GetProfileSettings(Variant, key, e);
    if (found) {
        std::string name = ExtractFileName(S.Video_AddFileName);
        name.resize(name.size() - ExtractFileExt(name).size());
        // The extension is appended as it is, so OutputExt has to bring its own dot. This name is
        // provisional: the code below makes it unique or replaces it by the shown one.
        S.Video_OutPutFileName = Context.Folder + "/" + name + std::string(e.OutputExt);
        // An assigned empty text clears the field, while an unassigned field keeps its value.
        // After a reset that is the default, without one the value of the previous format.
        auto set = [&](TSettingsField field, std::string& target, std::string_view value) {
            if (e.Assigns(field)) target = value;
        };
        set(sfFileExt, S.Video_FileExt, e.FileExt);
        set(sfVideoCodec, S.Video_VideoCodec, e.VideoCodec);
        set(sfVideoTag, S.Video_VideoTag, e.VideoTag);
        set(sfFrameRate, S.Video_FrameRate, e.FrameRate);
        set(sfFrameAspectRatio, S.Video_FrameAspectRatio, e.FrameAspectRatio);
        set(sfFrameSize, S.Video_FrameSize, e.FrameSize);
        if (e.Assigns(sfVideoBitrate)) S.Video_VideoBitrate = e.VideoBitrate;
        set(sfVideoFilters, S.Video_VideoFilters, e.VideoFilters);
        set(sfAudioCodec, S.Video_AudioCodec, e.AudioCodec);
        set(sfAudioChannels, S.Video_AudioChannels, e.AudioChannels);
        set(sfAudioSampleRate, S.Video_AudioSampleRate, e.AudioSampleRate);
        set(sfAudioVolume, S.Video_AudioVolume, e.AudioVolume);
        if (e.Assigns(sfAudioBitrate)) S.Video_AudioBitrate = e.AudioBitrate;
        set(sfNormType, S.Video_NormType, e.NormType);
        set(sfCopyTimestamp, S.Video_CopyTimestamp, e.CopyTimestamp);
        set(sfFileFormat, S.Video_FileFormat, e.FileFormat);
        set(sfTargetType, S.Video_TargetType, e.TargetType);
        if (e.Assigns(sfDisableVideo) && e.DisableVideo) S.Video_DisableVideo = true;
    }
    // The name goes into the current output folder, made unique against the disk and the other jobs (once:
    // the name as shown in place of the entry's, not both).
    if (found && NameAsShown)
        S.Video_OutPutFileName = ShownOutputName(Context, S.Video_AddFileName, key);
    else
        S.Video_OutPutFileName = MakeUniqueOutputName(Context.Folder + "/" + ExtractFileName(S.Video_OutPutFileName),
                                                      Context.Overwrite, Context.Taken);
    // The output name has been rewritten even when this is false. Without a reset, the earlier
    // output name then went through the uniqueness test again.
    return found;
}

std::string ShownOutputName(const TOutputNameContext& Context, const std::string& AddFileName, int Key)
{
    // With "clip.avi" as input and a caption ending in "(*.mp4)", the candidate is "clip.mp4" in
    // the output folder, or "clip_1.mp4" when that is busy.
    std::string name = ExtractFileName(AddFileName);
    name.resize(name.size() - ExtractFileExt(name).size());
    return MakeUniqueOutputName(Context.Folder + "/" + name + FormatExtension(FormatCaption(Key)), Context.Overwrite,
                                Context.Taken);
}

TRowColumns SettingsToRowColumns(const TCurrentFileSettings& S)
{
    TRowColumns columns;
    RowColumn(columns, rcVideoCodec) = S.Video_VideoCodec;
    RowColumn(columns, rcAudioCodec) = S.Video_AudioCodec;
    RowColumn(columns, rcAudioChannels) = S.Video_AudioChannels;
    RowColumn(columns, rcVideoTag) = S.Video_VideoTag;
    RowColumn(columns, rcFileExt) = S.Video_FileExt;
    RowColumn(columns, rcFrameSize) = S.Video_FrameSize;
    RowColumn(columns, rcVideoBitrate) = IntToStr(S.Video_VideoBitrate);
    RowColumn(columns, rcFrameRate) = S.Video_FrameRate;
    RowColumn(columns, rcAudioBitrate) = IntToStr(S.Video_AudioBitrate);
    RowColumn(columns, rcAudioSampleRate) = S.Video_AudioSampleRate;
    RowColumn(columns, rcFrameAspectRatio) = S.Video_FrameAspectRatio;
    // UpdateOutputOptionsFromRow compares with exactly "True", so this spelling must not change on
    // one side alone.
    RowColumn(columns, rcDisableVideo) = S.Video_DisableVideo ? "True" : "False";
    RowColumn(columns, rcTargetType) = S.Video_TargetType;
    RowColumn(columns, rcNormType) = S.Video_NormType;
    return columns;
}

// ---------------------------------------------------------------------------------------------------------
// Output records

void CopySettingsToOutputOptions(const TCurrentFileSettings& S, TOutputOptions& O)
{
    // Empty fields are skipped, so the record keeps the default it came with. The rebuild from a
    // row works the other way and overwrites with the empty value.
    if (!S.Video_VideoCodec.empty()) SetVideoCodec(O, S.Video_VideoCodec);
    if (!S.Video_AudioCodec.empty() && S.Video_AudioCodec != "AUTO") O.AudioCodec = S.Video_AudioCodec;
    if (!S.Video_FrameRate.empty()) O.FrameRate = S.Video_FrameRate;
    O.DisableVideo = S.Video_DisableVideo;
    // If a conversion raises here or further down, the fields above are already copied, so the
    // record is then partly filled.
    if (!S.Video_AudioChannels.empty()) O.AudioChannels = StrToInt(S.Video_AudioChannels);
    if (!S.Video_AudioSampleRate.empty() && S.Video_AudioSampleRate != "AUTO")
        O.AudioSampleRate = StrToInt(S.Video_AudioSampleRate);
    if (!S.Video_FrameSize.empty()) O.FrameSize = S.Video_FrameSize;
    if (!S.Video_TargetType.empty()) O.TargetType = TargetTypeOfText(S.Video_TargetType);
    // Copied without a test: an empty norm becomes ntAuto and replaces what the record held.
    O.NormType = NormTypeOfText(S.Video_NormType);
    O.AudioVolume = S.Video_AudioVolume == "256" ? 256 : StrToInt(S.Video_AudioVolume);
    if (!S.Video_FrameAspectRatio.empty()) O.FrameAspectRatio = S.Video_FrameAspectRatio;
    // The two markers keep the record's own bitrate. A plain -1 is copied and means unset there as
    // well.
    if (S.Video_AudioBitrate != -1000 && S.Video_AudioBitrate != -2000) O.AudioBitrate = S.Video_AudioBitrate;
    if (!S.Video_FileFormat.empty()) O.FileFormat = S.Video_FileFormat;
    if (!S.Video_VideoFilters.empty()) O.VideoFilters = S.Video_VideoFilters;
    if (!S.Video_VideoTag.empty()) O.VideoTag = S.Video_VideoTag;
    if (S.Video_VideoBitrate != -1000) O.VideoBitrate = S.Video_VideoBitrate;
}

namespace {

// An integer column: an empty column and the given markers of "do not set" leave the option unset (-1).
int IntegerColumn(const std::string& Text, std::initializer_list<std::string_view> Unset = {})
{
    if (Text.empty()) return -1;
    // The markers are compared as text before the conversion, since "AUTO" would make StrToInt
    // raise. "-1" needs no marker, as it converts to the unset value itself.
    for (std::string_view marker : Unset)
        if (Text == marker) return -1;
    return StrToInt(Text);
}

// Types without a text give an empty column, which TargetTypeOfText reads back as ttIgnore.
const char* TargetTypeText(TOptionTargetType Type)
{
    switch (Type) {
    case ttVCD: return "vcd";
    case ttSVCD: return "svcd";
    case ttDVD: return "dvd";
    default: return "";
    }
}

const char* NormTypeText(TOptionNormType Type)
{
    switch (Type) {
    case ntPAL: return "PAL";
    case ntNTSC: return "NTSC";
    default: return "";
    }
}

}  // namespace

TRowColumns AddedRowSettings(const TOutputOptions& O)
{
    TRowColumns columns;
    RowColumn(columns, rcVideoCodec) = O.VideoCodec;
    RowColumn(columns, rcAudioCodec) = O.AudioCodec;
    // An unset number is written as "-1", which IntegerColumn turns back into -1, so the value
    // survives the way through the row.
    RowColumn(columns, rcAudioChannels) = IntToStr(O.AudioChannels);
    RowColumn(columns, rcVideoTag) = O.VideoTag;
    RowColumn(columns, rcFrameSize) = O.FrameSize;
    RowColumn(columns, rcVideoBitrate) = IntToStr(O.VideoBitrate);
    RowColumn(columns, rcFrameRate) = O.FrameRate;
    RowColumn(columns, rcAudioBitrate) = IntToStr(O.AudioBitrate);
    RowColumn(columns, rcAudioSampleRate) = IntToStr(O.AudioSampleRate);
    RowColumn(columns, rcFrameAspectRatio) = O.FrameAspectRatio;
    RowColumn(columns, rcDisableVideo) = O.DisableVideo ? "True" : "False";
    RowColumn(columns, rcTargetType) = TargetTypeText(O.TargetType);
    RowColumn(columns, rcNormType) = NormTypeText(O.NormType);
    return columns;
}

void UpdateOutputOptionsFromRow(const TRowColumns& C, TOutputOptions& O)
{
    const std::string& videoCodec = RowColumn(C, rcVideoCodec);
    // An empty column clears both the encoder and its preset, so nothing of the record's former
    // encoder remains.
    SetVideoCodec(O, videoCodec);
    const std::string& audioCodec = RowColumn(C, rcAudioCodec);
    O.AudioCodec = audioCodec == "AUTO" ? std::string() : audioCodec;
    O.AudioChannels = IntegerColumn(RowColumn(C, rcAudioChannels));
    const std::string& tag = RowColumn(C, rcVideoTag);
    // With libx264 the tag column is ignored, even when the row shows one.
    O.VideoTag = !tag.empty() && videoCodec != "libx264" ? tag : "";
    O.FileExt = RowColumn(C, rcFileExt);
    O.FrameSize = RowColumn(C, rcFrameSize);
    O.VideoBitrate = IntegerColumn(RowColumn(C, rcVideoBitrate), {"-1000"});
    O.FrameRate = RowColumn(C, rcFrameRate);
    O.AudioBitrate = IntegerColumn(RowColumn(C, rcAudioBitrate), {"-1000", "-2000"});
    O.AudioSampleRate = IntegerColumn(RowColumn(C, rcAudioSampleRate), {"AUTO"});
    O.FrameAspectRatio = RowColumn(C, rcFrameAspectRatio);
    O.DisableVideo = RowColumn(C, rcDisableVideo) == "True";
    O.TargetType = TargetTypeOfText(RowColumn(C, rcTargetType));
    O.NormType = NormTypeOfText(RowColumn(C, rcNormType));
}

void TAdaptationLog::Add(std::string Line)
{
    // Compares whole lines, so a job that is adapted again before a further run does not repeat
    // its messages in the sink.
    for (const std::string& line : FLines)
        if (line == Line) return;
    FLines.push_back(std::move(Line));
    // Line has been moved from by now, so the sink gets the stored copy. That reference may become
    // invalid when a later Add grows the list, so a sink must copy what it wants to keep.
    if (FSink) FSink(FLines.back());
}

std::function<void(const std::string&)> EngineLogSink(std::string Context)
{
    // The context is moved into the function object, so the sink owns it and may outlive this
    // call. The logger is fetched anew for each line.
    return [Context = std::move(Context)](const std::string& Line) {
        GetFFLogger()->Log(nullptr, llInfo, Context + Line);
    };
}

void AdaptOutputOptions(TOutputOptions& O, std::string_view OutputName, TAdaptationLog& Log)
{
    // The container is judged by the extension of the output name, not by the record's FileExt.
    std::string ext = ExtractFileExt(std::string(OutputName));

    // The steps change the record in place and find nothing more to do on a second pass, so
    // adapting the same record again is harmless.
    if (O.VideoCodec == "msmpeg4v1") {
        O.VideoCodec = "msmpeg4v2";
        Log.Add("Video encoder msmpeg4v1 replaced by msmpeg4v2");
    }
    // A ".mov" without a named video encoder gets the encoder these containers used to default to.
    if (O.VideoCodec.empty() && !O.DisableVideo && O.TargetType == ttIgnore && IsOneOf(ext, {".mov"})) {
        O.VideoCodec = "mpeg4";
        Log.Add("Video encoder mpeg4 chosen for " + ext + " output");
    }

    // Remembers the name before the chain of replacements, so one line reports the whole change:
    // libfaac for a ".mpg" becomes aac, then mp2, and is logged as libfaac replaced by mp2.
    std::string audio = O.AudioCodec;
    if (O.AudioCodec == "libfaac") O.AudioCodec = "aac";
    if (O.AudioCodec == "libamr_nb") O.AudioCodec = "libopencore_amrnb";
    // MPEG program streams refuse AAC; MPEG audio at the same bitrate plays everywhere.
    if (O.AudioCodec == "aac" && IsOneOf(ext, {".mpg", ".mpeg", ".vob"})) O.AudioCodec = "mp2";
    if (O.AudioCodec != audio) Log.Add("Audio encoder " + audio + " replaced by " + O.AudioCodec);

    // A VCD keeps its constant rate, at the video bitrate chosen: the library refuses a bitrate below the
    // target's own minimum. Nothing else of the catalogue bounds the rate.
    const bool vcdRate = O.TargetType == ttVCD && O.VideoBitrate > 0;
    // Logged when the minimum rate differs from the bitrate, so a record that already has the
    // bound adds no line.
    if (vcdRate && O.VideoMinRate != O.VideoBitrate)
        Log.Add("VCD rate held at the video bitrate " + IntToStr(O.VideoBitrate));
    // Without a VCD target or a positive bitrate both bounds go back to -1, which also removes
    // bounds left from an earlier VCD setting of the same record.
    O.VideoMinRate = O.VideoMaxRate = vcdRate ? O.VideoBitrate : -1;

    // The MP4 family writes its own codec tags and refuses foreign ones.
    if (!O.VideoTag.empty() && IsOneOf(ext, {".mp4", ".m4a", ".mov", ".3gp", ".3g2"})) {
        // The line is logged before the tag is cleared because it quotes the tag.
        Log.Add("Video tag " + O.VideoTag + " dropped for " + ext + " output");
        O.VideoTag.clear();
    }
}
