// Unit5: the options dialog. Its controls are the live conversion settings (thread priority, files at once,
// live preview, existing outputs, the action after a run); the main window asks it for them as one value
// (RunOptions) when it needs them, and a change of the live preview is handed on at once; "确定" saves them in the section "Options" of the settings file, and any other close puts every control
// (and the converter's preview) back as it was when the dialog was shown.
#pragma once

#include <array>

#include "Forms.h"
#include "OptionIni.h"
#include "RunOptions.h"

class TButton;
class TPanel;
class TbsSkinButton;
class TbsSkinCheckRadioBox;
class TbsSkinComboBox;
class TbsSkinForm;
class TbsSkinPageControl;
class TbsSkinPanel;
class TbsSkinStdLabel;
class TbsSkinTabSheet;

class TForm5 : public TForm {
    DECLARE_CLASS(TForm5, TForm)

public:
    explicit TForm5(TComponent* AOwner);
    ~TForm5() override;

    TbsSkinForm* bsSkinForm1 = nullptr;
    TbsSkinPageControl* bsSkinPageControl1 = nullptr;
    TbsSkinTabSheet* bsSkinTabSheet1 = nullptr;  // "CPU"
    TbsSkinTabSheet* bsSkinTabSheet2 = nullptr;  // "常规"
    TbsSkinPanel* bsSkinPanel4 = nullptr;        // "转换时CPU利用方式"
    TbsSkinCheckRadioBox *bsSkinCheckRadioBox9 = nullptr, *bsSkinCheckRadioBox10 = nullptr,
                         *bsSkinCheckRadioBox11 = nullptr, *bsSkinCheckRadioBox12 = nullptr;
    TbsSkinPanel* bsSkinPanel2 = nullptr;  // "转换参数"
    TbsSkinStdLabel* bsSkinStdLabel1 = nullptr;
    TbsSkinComboBox* bsSkinComboBox2 = nullptr;  // files converted at once, "1" to "19"
    TbsSkinCheckRadioBox* bsSkinCheckRadioBox7 = nullptr;
    TbsSkinCheckRadioBox* bsSkinCheckRadioBox8 = nullptr;
    TbsSkinPanel* bsSkinPanel1 = nullptr;  // "如果输出文件存在时"
    TbsSkinCheckRadioBox *bsSkinCheckRadioBox3 = nullptr, *bsSkinCheckRadioBox6 = nullptr;
    TbsSkinPanel* bsSkinPanel3 = nullptr;  // "转换工作完成后"
    TbsSkinCheckRadioBox *bsSkinCheckRadioBox1 = nullptr, *bsSkinCheckRadioBox2 = nullptr,
                         *bsSkinCheckRadioBox4 = nullptr, *bsSkinCheckRadioBox5 = nullptr;
    TbsSkinButton* bsSkinButton6 = nullptr;  // "确定"
    TbsSkinButton* bsSkinButton1 = nullptr;  // "取消"
    TPanel* Panel1 = nullptr;
    TButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr;

    // The settings the controls show.
    TConversionOptions Options() const;
    // What the controls ask of a conversion run.
    TRunOptions RunOptions() const;

    // The settings file's section into the controls, and the controls into it.
    void ReadOptions();
    void WriteOptions();

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void bsSkinButton6Click(TObject* Sender);
    void bsSkinButton1Click(TObject* Sender);
    void bsSkinCheckRadioBox7Click(TObject* Sender);
    void bsSkinCheckRadioBox8Click(TObject* Sender);

protected:
    // The window is made when the dialog is first shown or its handle first asked for, not while it is
    // built: the skin frame then takes its borders from it and the client area is set again to its designed
    // size.
    void CreateHandle() override;

private:
    friend void BuildForm5(TForm5* Form);
    // Shows a set of settings in the controls (the preview box's click passes the preview on).
    void ShowOptions(const TConversionOptions& Options);

    TConversionOptions FShown;  // what the controls held when the dialog was shown
    bool FThreadModeShown = true;
    bool FClientSizeKept = false;  // the designed client area was set again once the first window was made
};

extern TForm5* Form5;

void BuildForm5(TForm5* Form);
