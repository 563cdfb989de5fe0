// Unit7: the preset dialog "选项设置". It has its own device group, format and six option combos and
// applies every choice at once to the main window: its current-file settings, its catalogue key and the
// selected job row. "确定" copies the choice into the main window's combos; any other close puts the row
// and the settings back as they were when the dialog was opened. Its catalogue procedures are named
// methods; the hidden buttons forward their clicks to them.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "Catalogue.h"
#include "ComboAdapters.h"
#include "Forms.h"
#include "Profile.h"

class TButton;
class TListItem;
class TbsSkinButton;
class TbsSkinComboBox;
class TbsSkinForm;
class TbsSkinOfficeComboBox;
class TbsSkinPanel;
class TbsSkinTextLabel;

class TForm7 : public TForm {
    DECLARE_CLASS(TForm7, TForm)

public:
    explicit TForm7(TComponent* AOwner);
    ~TForm7() override;

    // ---- components (created by BuildForm7 in stored order) ----
    TbsSkinForm* bsSkinForm1 = nullptr;
    TbsSkinOfficeComboBox* bsSkinOfficeComboBox2 = nullptr;  // device group
    TbsSkinOfficeComboBox* bsSkinOfficeComboBox1 = nullptr;  // format
    TbsSkinPanel* bsSkinPanel4 = nullptr;                    // "预置视频参数"
    TbsSkinTextLabel *bsSkinTextLabel3 = nullptr, *bsSkinTextLabel2 = nullptr, *bsSkinTextLabel9 = nullptr,
                     *bsSkinTextLabel6 = nullptr;
    TbsSkinComboBox *bsSkinComboBox1 = nullptr, *bsSkinComboBox2 = nullptr, *bsSkinComboBox4 = nullptr,
                    *bsSkinComboBox9 = nullptr;
    TbsSkinPanel* bsSkinPanel1 = nullptr;  // "预置音频参数"
    TbsSkinTextLabel *bsSkinTextLabel4 = nullptr, *bsSkinTextLabel7 = nullptr;
    TbsSkinComboBox *bsSkinComboBox3 = nullptr, *bsSkinComboBox10 = nullptr;
    TbsSkinButton* bsSkinButton2 = nullptr;  // "确定"
    TbsSkinButton* bsSkinButton3 = nullptr;  // "取消"
    TButton *Button2 = nullptr, *Button18 = nullptr, *Button5 = nullptr, *Button6 = nullptr, *Button13 = nullptr,
            *Button1 = nullptr;

    // The dialog's profile combos, with its option presets, settings map and read-back procedures.
    const TProfileCombos& ProfileCombos() const { return FProfileCombos; }

    // The main window's "设置...": the dialog takes the main window's choice (the selected row is written
    // once, for the main window's format) and is shown modally.
    void Open();

    // ---- event handlers ----
    void FormCreate(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void bsSkinOfficeComboBox2Change(TObject* Sender);
    void bsSkinOfficeComboBox1Change(TObject* Sender);
    // The OnChange of each option combo: its field of the profile as the combo shows it.
    void OptionChange(TOptionCombo Which);
    void bsSkinButton2Click(TObject* Sender);
    void bsSkinButton3Click(TObject* Sender);

    // The catalogue procedures on the dialog's combos, writing the main window.
    void FillFormats();
    void ApplyFormatPresets();
    void ApplyFormatSettings();  // from reset current-file settings
    void ResetCurrentFile();
    void ReadOptionCombos();
    void CopyFormatItems();  // the main window's format items into the format combo

    // The hidden buttons: each forwards to one procedure.
    void Button2Click(TObject* Sender);
    void Button18Click(TObject* Sender);
    void Button5Click(TObject* Sender);
    void Button6Click(TObject* Sender);
    void Button13Click(TObject* Sender);
    void Button1Click(TObject* Sender);

protected:
    // The window is made when the dialog is first shown: the skin frame takes its borders from it and the
    // client area is set again.
    void CreateHandle() override;

private:
    friend void BuildForm7(TForm7* Form);

    // Where the dialog's changes land: the main window's settings, key and selected row.
    TProfileTarget Target();

    // What a cancel puts back: the main window's settings and key, and the selected row's profile columns.
    struct TSnapshot {
        TCurrentFileSettings Settings;
        int CatalogueKey = 0;
        TListItem* Row = nullptr;
        int RowIndex = -1;
        std::string OutputFile, CategoryCode, PresetCode;
        TRowColumns Columns;
    };
    void TakeSnapshot();
    void RestoreSnapshot();

    TProfileAdapters FAdapters;
    TProfileCombos FProfileCombos;
    bool FRowWrites = true;
    std::optional<TSnapshot> FSnapshot;
    // The job list asked for the keyboard while the dialog held it: it gets it when the dialog closes.
    bool FFocusPending = false;
};

extern TForm7* Form7;

// Builds the preset dialog's components into Form (called by TForm7's constructor).
void BuildForm7(TForm7* Form);
