// The seam of the skinned dialogs: every message box and dialog component asks the installed handler first,
// so a caller can be driven without a person (the program installs none). A handler answers a call, or
// returns nullopt to let the real dialog show; Shown is called inside the modal loop of a real dialog once
// its form has been painted.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Dialogs.h"

class TComponent;
class TForm;

enum TbsDialogKind { dkMessage, dkSkin, dkFolder, dkOpen, dkSave, dkOpenPicture, dkSavePicture };

// "message", "skin", "folder", "open", "save", "openpicture", "savepicture".
const char* DialogKindName(TbsDialogKind Kind);
// The name of a message type ("mtInformation") and of a button ("mbOK").
const char* MsgDlgTypeName(TMsgDlgType Type);
const char* MsgDlgBtnName(TMsgDlgBtn Btn);

// One message box as asked for.
struct TbsMessageRequest {
    std::string Text;
    std::string Caption;
    TMsgDlgType DlgType = mtInformation;
    TMsgDlgButtons Buttons;
    // The button asked to be the default (the variants that take one), else -1.
    int DefaultButton = -1;
    int HelpCtx = 0;
    // The box carries the "do not display again" check box.
    bool HasCheckBox = false;
    // The check box's state: as the box would start it; a handler may change it as its answer.
    mutable bool Checked = false;
};

// One dialog as asked for. The start settings are filled in by the component; a handler that answers
// writes the results into the same fields, which the component then copies back as its own dialog would:
// Directory (folder chooser), FileName and Files (file dialogs), FilterIndex, SelectedSkinIndex.
struct TbsDialogRequest {
    TbsDialogKind Kind = dkOpen;
    TComponent* Component = nullptr;
    std::string Title;
    // The folder chooser's folder; the file dialogs' start folder.
    std::string Directory;
    std::string FileName;
    std::vector<std::string> Files;
    std::string Filter;
    int FilterIndex = 1;
    std::string DefaultExt;
    bool MultiSelection = false;
    int SelectedSkinIndex = -1;
};

class TbsDialogHandler {
public:
    virtual ~TbsDialogHandler() = default;
    // The box's result (a modal result), or nullopt for the real box.
    virtual std::optional<int> Message(const TbsMessageRequest&) { return std::nullopt; }
    // True for a confirmed dialog, False for a cancelled one, nullopt for the real dialog.
    virtual std::optional<bool> Execute(TbsDialogRequest&) { return std::nullopt; }
    // A real dialog's form is shown and painted (called inside its modal loop).
    virtual void Shown(TbsDialogKind, TForm*) {}
};

// Installs a handler (null: the real dialogs); returns the previous one. The caller keeps ownership.
TbsDialogHandler* SetSkinDialogHandler(TbsDialogHandler* Handler);
TbsDialogHandler* SkinDialogHandler();

// Shows a dialog's form modally and returns its modal result; the installed handler's Shown runs once the
// form has been painted. Used by the dialog components.
int ShowSkinDialogModal(TForm* Form, TbsDialogKind Kind);

// A handler for tests and scripts: answers from a queue, first in first out, and writes one line per call:
//   message 提示 mtInformation [mbOK] <text> -> 1
//   open 打开文件 dir=/home/u filter=42/1 multi=1 -> 1 files=2
//   save Save file dir=/home/u filter=2/1 multi=0 -> 1 file=/home/u/a.bmp
//   folder 选择目录 dir=/home/u -> 1 dir=/home/u/clips
//   skin <title> index=0 -> 1 index=2
// A call with no answer queued (or whose answer is for another kind) writes "unexpected <kind>" and cancels:
// False for a dialog; for a box the result of its cancel button, else 2.
class TbsDialogRecorder : public TbsDialogHandler {
public:
    struct TAnswer {
        // The kinds the answer is for: dkMessage; dkSkin; dkFolder; or any file dialog (dkOpen stands for
        // the four).
        TbsDialogKind Kind = dkMessage;
        // Lets the real dialog show (nullopt to the caller).
        bool Real = false;
        int Result = 1;
        std::optional<bool> Checked;
        std::optional<std::string> Directory;
        std::optional<std::string> FileName;
        std::optional<std::vector<std::string>> Files;
        std::optional<int> FilterIndex;
        std::optional<int> SkinIndex;
    };

    // A box answered with Result (and the check box left Checked, when given).
    TAnswer& AnswerMessage(int Result, std::optional<bool> Checked = std::nullopt);
    // A file dialog confirmed with one file (Files holds it too).
    TAnswer& AnswerFile(const std::string& FileName, std::optional<int> FilterIndex = std::nullopt);
    // A file dialog confirmed with several files (FileName is the first).
    TAnswer& AnswerFiles(const std::vector<std::string>& Files);
    TAnswer& AnswerFolder(const std::string& Directory);
    TAnswer& AnswerSkin(int Index);
    // A dialog of Kind cancelled.
    TAnswer& AnswerCancel(TbsDialogKind Kind);
    // The next call of Kind shows the real dialog.
    TAnswer& AnswerReal(TbsDialogKind Kind);

    std::optional<int> Message(const TbsMessageRequest& R) override;
    std::optional<bool> Execute(TbsDialogRequest& R) override;
    void Shown(TbsDialogKind Kind, TForm* Form) override;

    // The lines written so far, and them joined with "\n".
    const std::vector<std::string>& Lines() const { return FLines; }
    std::string Text() const;
    void Clear() { FLines.clear(); }
    // Answers not yet used.
    size_t Pending() const { return FAnswers.size(); }

    // Called from Shown (a script driving the real dialog).
    std::function<void(TbsDialogKind, TForm*)> OnShown;

private:
    TAnswer& Push(TAnswer A);
    std::deque<TAnswer> FAnswers;
    std::vector<std::string> FLines;
};

// Installs a handler for the life of the object and restores the previous one.
class TbsDialogHandlerScope {
public:
    explicit TbsDialogHandlerScope(TbsDialogHandler* H) : FOld(SetSkinDialogHandler(H)) {}
    ~TbsDialogHandlerScope() { SetSkinDialogHandler(FOld); }
    TbsDialogHandlerScope(const TbsDialogHandlerScope&) = delete;
    TbsDialogHandlerScope& operator=(const TbsDialogHandlerScope&) = delete;

private:
    TbsDialogHandler* FOld;
};
