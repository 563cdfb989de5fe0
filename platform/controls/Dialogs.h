// Message boxes: a plain modal form (no skin) with an icon, the text and the buttons of the flags; the
// file dialogs with their provider and the plain dialog form.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Classes.h"
#include "Messages.h"

constexpr UINT MB_OK = 0, MB_OKCANCEL = 1, MB_ABORTRETRYIGNORE = 2, MB_YESNOCANCEL = 3, MB_YESNO = 4,
               MB_RETRYCANCEL = 5, MB_ICONSTOP = 0x10, MB_ICONERROR = 0x10, MB_ICONHAND = 0x10,
               MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONEXCLAMATION = 0x30,
               MB_ICONINFORMATION = 0x40, MB_ICONASTERISK = 0x40, MB_DEFBUTTON1 = 0, MB_DEFBUTTON2 = 0x100,
               MB_DEFBUTTON3 = 0x200, MB_TYPEMASK = 0xF, MB_ICONMASK = 0xF0, MB_DEFMASK = 0xF00;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

// The kinds of message dialogs and their buttons (ordinals as stored and passed).
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp,
                  mbClose };

// A set of buttons, a 16-bit set with bit n for the button of ordinal n.
class TMsgDlgButtons {
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(TMsgDlgBtn b) : FBits(uint16_t(1u << b)) {}
    constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> l)
    {
        for (TMsgDlgBtn b : l)
            FBits |= uint16_t(1u << b);
    }
    static constexpr TMsgDlgButtons FromBits(uint16_t bits)
    {
        TMsgDlgButtons s;
        s.FBits = uint16_t(bits & 0x0FFF);
        return s;
    }
    constexpr uint16_t Bits() const { return FBits; }
    constexpr bool Contains(TMsgDlgBtn b) const { return (FBits >> b) & 1u; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr TMsgDlgButtons operator|(TMsgDlgButtons o) const { return FromBits(FBits | o.FBits); }
    constexpr bool operator==(const TMsgDlgButtons&) const = default;

private:
    uint16_t FBits = 0;
};

// Answers message boxes instead of showing them (tests install a recording one).
class TMessageBoxHandler {
public:
    virtual ~TMessageBoxHandler() = default;
    virtual int Show(HWND Owner, const std::string& Text, const std::string& Caption, UINT Flags) = 0;
    // The text of the box that Show answers now was changed (TOpenMessageBox::SetText).
    virtual void TextChanged(const std::string& /*Text*/) {}
};

// Installs a handler (null restores the plain form); returns the previous one. The caller keeps ownership.
TMessageBoxHandler* SetMessageBoxHandler(TMessageBoxHandler* Handler);

// Shows the box on the UI thread and returns IDOK ... IDNO.
int MessageBox(HWND Owner, const std::string& Text, const std::string& Caption, UINT Flags);

class TComponentToken;
class TCustomForm;

// A message box whose text may change while it is open: the box of reports that keep coming gathers them.
class TOpenMessageBox {
public:
    // As MessageBox; while it runs, this object stands for the box (one box at a time: 0 while open).
    int Show(HWND Owner, const std::string& Text, const std::string& Caption, UINT Flags);
    bool IsOpen() const { return FOpen; }
    // The box's new text; it takes the size the text needs, centred where it was. Nothing while closed.
    void SetText(const std::string& Text);

private:
    bool FOpen = false;
    TMessageBoxHandler* FAnsweredBy = nullptr;
    TCustomForm* FForm = nullptr;
    const TComponentToken* FFormGuard = nullptr;
};

// ---- file dialogs ----

enum TOpenOption : uint32_t {
    ofReadOnly = 1u << 0, ofOverwritePrompt = 1u << 1, ofHideReadOnly = 1u << 2, ofNoChangeDir = 1u << 3,
    ofShowHelp = 1u << 4, ofNoValidate = 1u << 5, ofAllowMultiSelect = 1u << 6, ofExtensionDifferent = 1u << 7,
    ofPathMustExist = 1u << 8, ofFileMustExist = 1u << 9, ofCreatePrompt = 1u << 10, ofShareAware = 1u << 11,
    ofNoReadOnlyReturn = 1u << 12, ofNoTestFileCreate = 1u << 13, ofNoNetworkButton = 1u << 14,
    ofNoLongNames = 1u << 15, ofOldStyleDialog = 1u << 16, ofNoDereferenceLinks = 1u << 17,
    ofEnableIncludeNotify = 1u << 18, ofEnableSizing = 1u << 19, ofDontAddToRecent = 1u << 20,
    ofForceShowHidden = 1u << 21
};
using TOpenOptions = uint32_t;

class TCommonDialog : public TComponent {
    DECLARE_CLASS(TCommonDialog, TComponent)
public:
    explicit TCommonDialog(TComponent* AOwner) : TComponent(AOwner) { SetInsertNoticesMatter(false); }
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& v) { FTitle = v; }
    virtual bool Execute() = 0;

private:
    std::string FTitle;
};

// The open dialog's settings and results. Filter holds pairs of a text and a mask list ("Text|*.a;*.b|..."),
// FilterIndex counts from 1.
class TOpenDialog : public TCommonDialog {
    DECLARE_CLASS(TOpenDialog, TCommonDialog)
public:
    explicit TOpenDialog(TComponent* AOwner);
    ~TOpenDialog() override;
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& v) { FFileName = v; }
    TStrings* Files() const { return FFiles.get(); }
    const std::string& Filter() const { return FFilter; }
    void SetFilter(const std::string& v) { FFilter = v; }
    int FilterIndex() const { return FFilterIndex; }
    void SetFilterIndex(int v) { FFilterIndex = v; }
    const std::string& DefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const std::string& v) { FDefaultExt = v; }
    const std::string& InitialDir() const { return FInitialDir; }
    void SetInitialDir(const std::string& v) { FInitialDir = v; }
    TOpenOptions Options() const { return FOptions; }
    void SetOptions(TOpenOptions v) { FOptions = v; }
    // Asks the installed provider (the plain dialog form when none is installed).
    bool Execute() override;
    virtual bool IsSaveDialog() const { return false; }

    TNotifyEvent OnFolderChange;

private:
    std::string FFileName;
    std::unique_ptr<TStrings> FFiles;
    std::string FFilter;
    int FFilterIndex = 1;
    std::string FDefaultExt;
    std::string FInitialDir;
    TOpenOptions FOptions = ofHideReadOnly | ofEnableSizing;
};

class TSaveDialog : public TOpenDialog {
    DECLARE_CLASS(TSaveDialog, TOpenDialog)
public:
    using TOpenDialog::TOpenDialog;
    bool IsSaveDialog() const override { return true; }
};

class TOpenPictureDialog : public TOpenDialog {
    DECLARE_CLASS(TOpenPictureDialog, TOpenDialog)
public:
    using TOpenDialog::TOpenDialog;
};

class TSavePictureDialog : public TSaveDialog {
    DECLARE_CLASS(TSavePictureDialog, TSaveDialog)
public:
    using TSaveDialog::TSaveDialog;
};

// Runs file dialogs instead of the plain form (tests install a scripted one). Execute fills the dialog's
// FileName, Files and Options and returns true when the user confirmed.
class TFileDialogProvider {
public:
    virtual ~TFileDialogProvider() = default;
    virtual bool Execute(TOpenDialog* Dialog) = 0;
};

// Installs a provider (null restores the plain form); returns the previous one. The caller keeps ownership.
TFileDialogProvider* SetFileDialogProvider(TFileDialogProvider* Provider);

// The filter's entries: (text, mask list) pairs; a filter without "|" is one entry for every file.
std::vector<std::pair<std::string, std::string>> ParseFileFilter(const std::string& Filter);
// The extension (with the dot) of a mask list's first mask, "" for none ("*.*", "*").
std::string FilterExtension(const std::string& Masks);
// The name the dialog returns for text typed in folder: the text itself when it has an extension, else
// with the selected filter's extension, else with DefaultExt.
std::string ResolveDialogName(const std::string& Folder, const std::string& Typed, const std::string& Masks,
                              const std::string& DefaultExt);
