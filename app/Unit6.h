// Unit6: the legacy settings dialog "设置选项". It carries the twelve-group variant of the catalogue: a group
// and a format combo, the six option combos on the first page of a page control, and a panel of hidden
// buttons that forward their clicks to its catalogue procedures; "确定" turns the chosen format into the main
// window's current-file settings. The program creates it at start-up, hidden, and never shows it.
#pragma once

#include <array>
#include <memory>

#include "Catalogue.h"
#include "ComboAdapters.h"
#include "Forms.h"
#include "Profile.h"

class TButton;
class TFFConverter;
class TImage;
class TImageList;
class TPanel;
class TbsSkinButton;
class TbsSkinComboBox;
class TbsSkinForm;
class TbsSkinOfficeComboBox;
class TbsSkinPageControl;
class TbsSkinPanel;
class TbsSkinTabSheet;
class TbsSkinTextLabel;

class TForm6 : public TForm {
    DECLARE_CLASS(TForm6, TForm)

public:
    explicit TForm6(TComponent* AOwner);
    ~TForm6() override;

    // ---- components (created by BuildForm6 in stored order) ----
    TbsSkinForm* bsSkinForm1 = nullptr;
    TbsSkinPanel* bsSkinPanel2 = nullptr;
    TbsSkinTextLabel* bsSkinTextLabel5 = nullptr;        // "输出格式："
    TbsSkinOfficeComboBox* bsSkinOfficeComboBox1 = nullptr;  // format
    TbsSkinOfficeComboBox* bsSkinOfficeComboBox2 = nullptr;  // device group
    TbsSkinButton* bsSkinButton1 = nullptr;              // "设置", invisible
    TPanel* Panel1 = nullptr;
    TButton *Button6 = nullptr, *Button5 = nullptr, *Button7 = nullptr, *Button2 = nullptr, *Button13 = nullptr,
            *Button11 = nullptr, *Button18 = nullptr;
    TFFConverter* FFConv = nullptr;
    TImageList* ImageList1 = nullptr;  // the groups' pictures
    TImageList* ImageList2 = nullptr;
    TbsSkinPageControl* bsSkinPageControl1 = nullptr;
    TbsSkinTabSheet* bsSkinTabSheet1 = nullptr;  // "标准参数设置"
    TbsSkinTabSheet* bsSkinTabSheet2 = nullptr;  // "剪辑设置"
    TbsSkinTabSheet* 滤镜设置 = nullptr;
    TbsSkinButton* bsSkinButton3 = nullptr;  // "取消"
    TbsSkinButton* bsSkinButton2 = nullptr;  // "确定"
    TbsSkinTextLabel* bsSkinTextLabel3 = nullptr;
    TbsSkinComboBox* bsSkinComboBox1 = nullptr;
    TbsSkinTextLabel *bsSkinTextLabel2 = nullptr, *bsSkinTextLabel6 = nullptr;
    TbsSkinComboBox *bsSkinComboBox2 = nullptr, *bsSkinComboBox9 = nullptr;
    TbsSkinTextLabel *bsSkinTextLabel4 = nullptr, *bsSkinTextLabel7 = nullptr;
    TbsSkinComboBox *bsSkinComboBox3 = nullptr, *bsSkinComboBox10 = nullptr;
    TbsSkinTextLabel* bsSkinTextLabel9 = nullptr;
    TbsSkinComboBox* bsSkinComboBox4 = nullptr;
    TbsSkinTabSheet* bsSkinTabSheet3 = nullptr;  // "文字水印"
    TImage* Image1 = nullptr;

    // The dialog's group, format and option combos as the catalogue sees them.
    const TProfileCombos& ProfileCombos() const { return FProfileCombos; }

    // ---- event handlers ----
    void FormCreate(TObject* Sender);
    void bsSkinOfficeComboBox2Change(TObject* Sender);
    void bsSkinOfficeComboBox1Click(TObject* Sender);
    void bsSkinButton2Click(TObject* Sender);
    void bsSkinButton3Click(TObject* Sender);

    // The catalogue procedures on the dialog's combos, writing the main window's current-file settings.
    void FillFormats();
    void ApplyFormatPresets();
    void ApplyFormatSettings();
    void ReadOptionCombos();
    void ResetCurrentFile();

    // The hidden buttons: each forwards to one procedure.
    void Button2Click(TObject* Sender);
    void Button18Click(TObject* Sender);
    void Button5Click(TObject* Sender);
    void Button13Click(TObject* Sender);
    void Button6Click(TObject* Sender);

protected:
    // The window is made when the dialog is first shown (never, in the program): the skin frame takes its
    // borders from it and the client area is set again.
    void CreateHandle() override;

private:
    friend void BuildForm6(TForm6* Form);

    TProfileAdapters FAdapters;
    TProfileCombos FProfileCombos;
};

extern TForm6* Form6;

// Builds the legacy settings dialog's components into Form (called by TForm6's constructor).
void BuildForm6(TForm6* Form);
