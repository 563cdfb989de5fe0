// Skinned message boxes: TbsSkinMessage builds a modal form with its own skinned frame, the message, an icon
// or picture, one skinned button per requested kind and, on request, a "do not display again" check box;
// shows it, returns its modal result and frees it. Every call asks the dialog handler first.
#pragma once

#include <string>

#include "Dialogs.h"
#include "Forms.h"
#include "bsSkinForm.h"
#include "bsAlphaBlend.h"

class TbsSkinData;
class TbsSkinCheckRadioBox;
class TbsSkinStdLabel;
class TCustomImageList;

// Lets the owner move a positioned box before it is shown.
using TbsMessageSetShowPosEvent = TMethod<void(int& AX, int& AY, int AWidth, int AHeight)>;

// Centres the box (X passed to the builder).
constexpr int bsMessageCentred = -10001;

class TbsMessageForm : public TForm {
    DECLARE_CLASS(TbsMessageForm, TForm)
public:
    // A form without resource, bsDialog, KeyPreview; X < -10000 centres it on the screen (Y ignored), else
    // it stands at X, Y. Its frame shows no caption buttons.
    TbsMessageForm(TComponent* AOwner, int X, int Y);
    static TbsMessageForm* CreateEx(TComponent* AOwner, int X, int Y) { return new TbsMessageForm(AOwner, X, Y); }

    void HelpButtonClick(TObject* Sender);

    TbsSkinForm* BSF = nullptr;
    TbsSkinCheckRadioBox* DisplayCheckBox = nullptr;
    TbsSkinStdLabel* Message = nullptr;

};

// The caption of a button kind and of a message type: the linked resource string when the controls' skin
// has resource strings that name it, else the built-in text (mbClose is always "Close"; mtCustom empty).
std::string GetMsgButtonCaption(TMsgDlgBtn Kind, TbsSkinData* CtrlSkinData);
std::string GetMsgDlgCaption(TMsgDlgType DlgType, TbsSkinData* CtrlSkinData);
// The built-in caption of the check box.
extern const char* const bsShowAgainFlagText;

// The settings of one box, as the component hands them to the builder.
struct TbsMessageBuild {
    enum TVariant { A, B, C, D, E, F };
    TVariant Variant = A;
    std::string Msg;
    std::string Caption;
    TMsgDlgType DlgType = mtInformation;
    TCustomImageList* Images = nullptr;
    int ImageIndex = -1;
    TMsgDlgButtons Buttons;
    int X = bsMessageCentred, Y = bsMessageCentred;
    int DefaultButton = -1;   // C and F
};

class TbsSkinMessage : public TComponent, public TbsAlphaBlendProps {
    DECLARE_CLASS(TbsSkinMessage, TComponent)
public:
    explicit TbsSkinMessage(TComponent* AOwner);
    ~TbsSkinMessage() override;

    TbsSkinData* SkinData() const { return FSD; }
    void SetSkinData(TbsSkinData* Value);
    TbsSkinData* CtrlSkinData() const { return FCtrlFSD; }
    void SetCtrlSkinData(TbsSkinData* Value);
    const std::string& ButtonSkinDataName() const { return FButtonSkinDataName; }
    void SetButtonSkinDataName(const std::string& v) { FButtonSkinDataName = v; }
    const std::string& MessageLabelSkinDataName() const { return FMessageLabelSkinDataName; }
    void SetMessageLabelSkinDataName(const std::string& v) { FMessageLabelSkinDataName = v; }
    TFont* DefaultFont() const { return FDefaultFont; }
    void SetDefaultFont(TFont* v) { FDefaultFont->Assign(v); }
    TFont* DefaultButtonFont() const { return FDefaultButtonFont; }
    void SetDefaultButtonFont(TFont* v) { FDefaultButtonFont->Assign(v); }
    bool UseSkinFont() const { return FUseSkinFont; }
    void SetUseSkinFont(bool v) { FUseSkinFont = v; }
    bool ShowAgainFlag() const { return FShowAgainFlag; }
    void SetShowAgainFlag(bool v) { FShowAgainFlag = v; }
    bool ShowAgainFlagValue() const { return FShowAgainFlagValue; }
    void SetShowAgainFlagValue(bool v) { FShowAgainFlagValue = v; }
    TbsMessageSetShowPosEvent OnSetShowPos;

    int MessageDlg2(const std::string& Msg, const std::string& ACaption, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                    int HelpCtx);
    int MessageDlgHelp2(const std::string& Msg, const std::string& ACaption, TMsgDlgType DlgType,
                        TMsgDlgButtons Buttons, int HelpCtx, const std::string& HelpFileName);
    int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);
    int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx,
                   TMsgDlgBtn DefaultButton);
    int MessageDlgPos(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx, int X, int Y);
    int MessageDlgPos(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx, int X, int Y,
                      TMsgDlgBtn DefaultButton);
    int MessageDlgHelp(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx,
                       const std::string& HelpFileName);
    // The wide variants take UTF-8 text; they never carry the check box.
    int WideMessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);
    int WideMessageDlgPos(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx, int X,
                          int Y);
    int CustomMessageDlg(const std::string& Msg, const std::string& ACaption, TCustomImageList* AImages,
                         int AImageIndex, TMsgDlgButtons Buttons, int HelpCtx);
    int CustomMessageDlg(const std::string& Msg, const std::string& ACaption, TCustomImageList* AImages,
                         int AImageIndex, TMsgDlgButtons Buttons, int HelpCtx, TMsgDlgBtn DefaultButton);
    int CustomMessageDlgPos(const std::string& Msg, const std::string& ACaption, TCustomImageList* AImages,
                            int AImageIndex, TMsgDlgButtons Buttons, int HelpCtx, int X, int Y);
    int CustomMessageDlgPos(const std::string& Msg, const std::string& ACaption, TCustomImageList* AImages,
                            int AImageIndex, TMsgDlgButtons Buttons, int HelpCtx, int X, int Y,
                            TMsgDlgBtn DefaultButton);
    int CustomMessageDlgHelp(const std::string& Msg, const std::string& ACaption, TCustomImageList* AImages,
                             int AImageIndex, TMsgDlgButtons Buttons, int HelpCtx, const std::string& HelpFileName);

    // Builds the form of a box (not shown) with the component's settings.
    TbsMessageForm* BuildSkinMessageForm(const TbsMessageBuild& B) const;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // Every operation: asks the handler, else builds, places, shows and frees the form.
    int Show(const TbsMessageBuild& B, int HelpCtx, const std::string* HelpFileName, bool UsesShowPos);
    // The parts of BuildSkinMessageForm, in the order it builds them.
    // The height of the skin's button picture, else 25.
    int MessageButtonHeight() const;
    TbsSkinStdLabel* AddMessageLabel(TbsMessageForm* Form, const std::string& Msg) const;
    void FitMessageText(TbsMessageForm* Form, const std::string& Msg, int ButtonsWidth, int ButtonHeight) const;
    void AddMessageImage(TbsMessageForm* Form, const TbsMessageBuild& B) const;
    // The "show again" check box at Top; returns the client width its caption needs.
    int AddShowAgainBox(TbsMessageForm* Form, int Top) const;
    void AddMessageButtons(TbsMessageForm* Form, const TbsMessageBuild& B, int ButtonHeight, int ButtonsWidth) const;

    TbsSkinData* FSD = nullptr;
    TbsSkinData* FCtrlFSD = nullptr;
    std::string FButtonSkinDataName = "button";
    std::string FMessageLabelSkinDataName = "stdlabel";
    TFont* FDefaultFont;
    TFont* FDefaultButtonFont;
    bool FUseSkinFont = true;
    bool FShowAgainFlag = false;
    bool FShowAgainFlagValue = false;
};

// Breaks Text into lines no wider than MaxWidth for the canvas's font: CJK between characters (never before
// closing punctuation), Latin at blanks, a word longer than the width by code points. Existing line breaks
// ("\n", "\r\n") stay. Used only for a message wider than the screen allows.
std::string WrapMessageText(TCanvas* Canvas, const std::string& Text, int MaxWidth);
