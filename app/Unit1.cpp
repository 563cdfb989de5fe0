// Unit1: the main window's start-up and shut-down, log, settings, command groups, links and openers.
#include "Unit1.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Dialogs.h"
#include "Reasons.h"
#include "ExtCtrls.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "SystemActions.h"
#include "Threads.h"
#include "Unit2.h"
#include "Unit5.h"
#include "Unit6.h"
#include "Unit7.h"
#include "bsDialogs.h"
#include "bsMessages.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinCtrls.h"
#include "bsSkinData.h"
#include "bsSkinShellCtrls_Dialogs.h"

TForm1* Form1 = nullptr;

void CreateProgramForms()
{
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Application->CreateForm(Form5);
    Application->CreateForm(Form6);
    Application->CreateForm(Form7);
}

std::array<std::string, 6> PlayStateNames = {"Play", "Pause", "Resume", "Step", "Stop", "End"};

namespace {

// The other forms refer to the main window's skin data by "Form1.bsSkinData1": roots are the screen's forms.
TComponent* FindScreenForm(std::string_view Name)
{
    if (!Screen) return nullptr;
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (TCustomForm* f = Screen->CustomForms(i); f && f->Name() == Name) return f;
    return nullptr;
}

}  // namespace

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner)
{
    // The threads share two heap arenas: what the worker threads (conversions, the preview) free goes back
    // to the system with the trim after "清空" or a removal instead of staying behind in arenas of their
    // own, while eight conversions at once still find a free arena (a single one costs them about 12%
    // of their speed, two about 5%). Set before the window starts any thread.
    mallopt(M_ARENA_MAX, 2);
    RegisterFindGlobalComponent(&FindScreenForm);
    BuildForm1(this);
    if (Application) Application->OnException = TExceptionEvent(this, &TForm1::ApplicationException);
}

TForm1::~TForm1()
{
    UnregisterFindGlobalComponent(&FindScreenForm);
    if (Application && Application->OnException == TExceptionEvent(this, &TForm1::ApplicationException))
        Application->OnException = nullptr;
    // Work already posted for this window finds it gone (its token ended when Free() began) and does
    // nothing. The media components stop here, while the window is whole: their queued events (log lines
    // among them) run now, not after.
    if (FFConv) {
        FFConv->OnProgress = nullptr;
        FFConv->OnTerminate = nullptr;
        FFConv->Stop(true);
    }
    if (FFPlayer) {
        FFPlayer->OnPosition = nullptr;
        FFPlayer->OnState = nullptr;
        FFPlayer->OnFileOpen = nullptr;
        FFPlayer->Stop(true);
    }
    if (FFLogger) FFLogger->OnLog = nullptr;
    Dispatcher().ProcessPending();
    if (Form1 == this) Form1 = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Start-up and shut-down

void TForm1::FormCreate(TObject*)
{
    ResetOptionSlots();
    ReadOutputFolder();
    SetOpenDialogFilters();
    ReadSkinChoice();
    FillFormats();

    // The controls the preview can render on: the video panel, then the form's own windowed children in
    // tab order up to the first gap.
    TStrings* screens = cboScreens->Items();
    screens->Clear();
    screens->Add("Panel6");
    std::vector<TWinControl*> windowed;
    for (int i = 0; i < ControlCount(); ++i)
        if (TControl* c = Controls(i); !c->IsWindowless())
            windowed.push_back(static_cast<TWinControl*>(c));
    for (int order = 0;; ++order) {
        auto found = std::find_if(windowed.begin(), windowed.end(),
                                  [order](TWinControl* c) { return c->TabOrder() == order; });
        if (found == windowed.end()) break;
        screens->Add((*found)->Name());
    }
    cboScreens->SetItemIndex(0);

    SavePictureDialog1->SetOptions(ofOverwritePrompt | ofHideReadOnly | ofExtensionDifferent | ofPathMustExist |
                                   ofEnableSizing);
    SavePictureDialog1->SetFilter("Bitmaps (*.bmp)|*.bmp|JPEG Image File |*.jpg;*.jpeg");
    SavePictureDialog1->SetDefaultExt("bmp");
    bsSkinSlider1_down_UP = "UP";
}

void TForm1::FormCloseQuery(TObject*, bool& CanClose)
{
    FFPlayer->OnPosition = nullptr;
    FFPlayer->OnState = nullptr;
    FFPlayer->OnHook = nullptr;
    FFConv->OnCustomHook = nullptr;
    FFConv->OnProgress = nullptr;
    FFConv->OnTerminate = nullptr;
    // Reports already waiting are dropped: no box, no "100%", no after-done action.
    FClosing = true;
    FReports.clear();
    FFConv->Stop(true);
    FFLogger->OnLog = nullptr;
    CanClose = true;
}

void TForm1::N4Click(TObject*) { Close(); }

void TForm1::ApplicationException(TObject*, const std::exception* E)
{
    // The box says why in the program's words; the library's own text goes to the log.
    const std::string message = E ? E->what() : "Unknown exception";
    Log(message);
    Application->MessageBox("出现错误：" + ReasonText(message), Application->Title(), MB_OK | MB_ICONSTOP);
}

void TForm1::N5Click(TObject*) { Form2->ShowModal(); }

// ---------------------------------------------------------------------------------------------------------
// Log

void TForm1::Log(const std::string& Text, bool Echo)
{
    // The lines go to the error output in one write: a report of many lines costs one system call, and
    // while a batch holds them, many reports cost one.
    size_t start = 0;
    for (;;) {
        size_t end = Text.find('\n', start);
        std::string line = Text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        mmoLog->Lines()->Add(line);
        if (Echo)
            FLogEcho.append(line.c_str()).push_back('\n');
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // A batch's lines wait no longer than this many bytes.
    constexpr size_t HeldEchoBytes = 64 * 1024;
    if (FLogEchoHold == 0 || FLogEcho.size() >= HeldEchoBytes)
        WriteLogEcho();
}

void TForm1::WriteLogEcho()
{
    if (FLogEcho.empty())
        return;
    std::fwrite(FLogEcho.data(), 1, FLogEcho.size(), stderr);
    std::fflush(stderr);
    FLogEcho.clear();
}

TForm1::TLogEchoBatch::~TLogEchoBatch()
{
    if (--FForm.FLogEchoHold == 0)
        FForm.WriteLogEcho();
}

void TForm1::FFLoggerLog(TObject*, uint32_t AThreadID, TLogLevel ALogLevel, const std::string& ALogMsg)
{
    // What the libraries and the engine say at information level and below (encoder statistics, stream
    // lists) stays in the log; warnings and errors reach the terminal too.
    Log("#" + UIntToStr(AThreadID) + "." + IntToStr(int(ALogLevel)) + ": " + ALogMsg, ALogLevel <= llWarning);
}

TOptionIni TForm1::OptionFile()
{
    return TOptionIni([this](const std::string& line) { Log(line); }, OptionIniFileName(), FOptionSession);
}

// ---------------------------------------------------------------------------------------------------------
// Output folder and skin settings

void TForm1::Button17Click(TObject*) { ReadOutputFolder(); }

void TForm1::ReadOutputFolder()
{
    std::string refused;
    FileOutPutPath = ::ReadOutputFolder(OptionFile(), &refused);
    Video_OutPut_Folder_Edit->SetText(FileOutPutPath);
    // Told once the window is up (the skin is not loaded yet at this step of the start).
    if (!refused.empty())
        ShowMessageBoxLater("输出目录无法使用：\n" + refused + "\n已改用默认输出目录：\n" + FileOutPutPath);
}

void TForm1::Button16Click(TObject*) { WriteOutputFolder(); }

void TForm1::WriteOutputFolder() { ::WriteOutputFolder(OptionFile(), FileOutPutPath); }

void TForm1::ApplySkinIndex(int Index)
{
    bsSkinData1->SetSkinIndex(Index);
    // The frame of the new skin takes its borders from the window: the client area stays as designed.
    SetClientSize(827, 489);
}

void TForm1::Button3Click(TObject*) { ReadSkinChoice(); }

void TForm1::ReadSkinChoice() { ApplySkinIndex(ReadSkinIndex(OptionFile(), bsCompressedSkinList1->Skins()->Count())); }

void TForm1::Button4Click(TObject*) { WriteSkinChoice(); }

void TForm1::WriteSkinChoice() { WriteSkinIndex(OptionFile(), bsSkinData1->SkinIndex()); }

// The skin chooser over the skin list; the index is written back whether or not a skin was chosen.
void TForm1::bsSkinButton9Click(TObject*)
{
    if (bsSelectSkinDialog1->Execute(bsSkinData1->SkinIndex())) ApplySkinIndex(bsSelectSkinDialog1->SelectedSkinIndex());
    WriteSkinChoice();
}

void TForm1::N23Click(TObject* Sender) { bsSkinButton9Click(Sender); }

void TForm1::bsSkinButton5Click(TObject*)
{
    // The chooser opens at the output folder of the moment (it is shared with the snapshot folder's command).
    bsSkinSelectDirectoryDialog2->SetDirectory(FileOutPutPath);
    if (!bsSkinSelectDirectoryDialog2->Execute()) return;
    const std::string folder = bsSkinSelectDirectoryDialog2->Directory();
    if (folder.empty() || !DirectoryExists(folder)) return;
    Video_OutPut_Folder_Edit->SetText(folder);
    FileOutPutPath = folder;
    WriteOutputFolder();
    FocusJobList(nullptr);
}

void TForm1::bsSkinButton6Click(TObject*)
{
    OpenOutputFolder();
    FocusJobList(nullptr);
}

void TForm1::Button20Click(TObject*) { OpenOutputFolder(); }

void TForm1::OpenOutputFolder() { OpenFolderInShell(Video_OutPut_Folder_Edit->Text()); }

void TForm1::OpenFolderInShell(const std::string& Folder)
{
    if (!SystemActions().OpenFolder(Folder))
        ShowMessageBox("无法打开文件夹：\n" + Folder + "\n没有找到打开文件夹的程序 xdg-open，请安装 xdg-utils。");
}

void TForm1::Video_OutPut_Folder_EditClick(TObject*) { FocusJobList(nullptr); }

void TForm1::FocusJobList(TObject*)
{
    if (lvFiles->CanFocus()) lvFiles->SetFocus();
}

// ---------------------------------------------------------------------------------------------------------
// Links, options and About

void TForm1::N15Click(TObject*) { OpenHelp(); }

void TForm1::N19Click(TObject*) { SystemActions().OpenUrl(ProductSiteUrl); }

void TForm1::EMAIL1Click(TObject*) { SystemActions().OpenUrl(std::string("mailto:") + SupportMailAddress); }

void TForm1::Button1Click(TObject*) { OpenHelp(); }

void TForm1::OpenHelp() { SystemActions().OpenDocument(AppFolder() + "help.html"); }

void TForm1::bsSkinButton19Click(TObject*) { ShowOptions(); }

void TForm1::ShowOptions() { Form5->ShowModal(); }

void TForm1::bsSkinButton24Click(TObject*)
{
    if (Form7) Form7->Open();
}

void TForm1::ShowMessageBox(const std::string& Text)
{
    bsSkinMessage1->MessageDlg2(Text, "提示", mtInformation, TMsgDlgButtons(mbOK), 0);
}

void TForm1::ShowMessageBoxLater(const std::string& Text)
{
    const TComponentToken alive = Token();
    Dispatcher().Post([this, alive, Text] {
        if (alive.Alive() && !FClosing) ShowMessageBox(Text);
    });
}

void TForm1::EmptyClick(TObject*) {}

// ---------------------------------------------------------------------------------------------------------
// Command groups

void TForm1::SetGroupEnabled(TJobGroup Group, bool On)
{
    TGroupMembers& m = FGroups[Group];
    m.On = On;
    if (m.Hidden) m.Hidden->SetEnabled(On);
    if (auto* speed = dynamic_cast<TbsSkinSpeedButton*>(m.Button)) {
        speed->RefreshButton();
        speed->SetEnabled(On);
    } else if (auto* button = dynamic_cast<TbsSkinButton*>(m.Button)) {
        const int picture = On ? m.OnGlyph : m.OffGlyph;
        if (picture) button->SetGlyph(Images[picture]->Picture()->Bitmap());
        button->SetEnabled(On);
        button->RefreshButton();
    }
    for (TMenuItem* item : m.Items) item->SetEnabled(On);
    for (TControl* control : m.Controls) control->SetEnabled(On);
}

bool TForm1::GroupEnabled(TJobGroup Group) const { return FGroups[Group].On; }

void TForm1::Button22Click(TObject*) { LockProfileControls(); }

void TForm1::LockProfileControls() { SetGroupEnabled(jgProfile, false); }

void TForm1::Button23Click(TObject*) { UnlockProfileControls(); }

void TForm1::UnlockProfileControls() { SetGroupEnabled(jgProfile, true); }

// "刷新皮肤" does nothing; the run no longer clicks it.
void TForm1::Button24Click(TObject*) {}

void TForm1::StopPreview()
{
    FFPlayer->Stop(true);
}
