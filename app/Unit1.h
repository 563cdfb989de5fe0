// Unit1: the main window. It keeps the job list with one option slot per job, adds files after probing
// them, mirrors the chosen device group, format and options into the selected job, reads and writes the
// settings file and collects the media engine's log. Its procedures are named methods; the hidden buttons of
// the command panel outside the client area (kept, with their names, as the form's components) forward
// their clicks to them, and the code calls the methods.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <mutex>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AddFiles.h"
#include "Dialogs.h"
#include "Catalogue.h"
#include "FFConverter.h"
#include "FFPlay.h"
#include "FFmpegLogger.h"
#include "Forms.h"
#include "JobList.h"
#include "OptionIni.h"
#include "Profile.h"
#include "RunOptions.h"
#include "SystemActions.h"

class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TImage;
class TLabel;
class TListBox;
class TMemo;
class TMenuItem;
class TPanel;
class TProgressBar;
class TTrackBar;
class TTimer;
class TSavePictureDialog;
class TbsCompressedSkinList;
class TbsPngImageList;
class TbsSelectSkinDialog;
class TbsSkinBevel;
class TbsSkinButton;
class TbsSkinComboBox;
class TbsSkinData;
class TbsSkinEdit;
class TbsSkinForm;
class TbsSkinHint;
class TbsSkinListView;
class TbsSkinMainMenu;
class TbsSkinMainMenuBar;
class TbsSkinMessage;
class TbsSkinOfficeComboBox;
class TbsSkinPanel;
class TbsSkinPopupMenu;
class TbsSkinScrollBar;
class TbsSkinOpenDialog;
class TbsSkinSelectDirectoryDialog;
class TbsSkinSlider;
class TbsSkinMenuSpeedButton;
class TbsSkinStdLabel;
class TbsSkinToolBar;
class TbsTrayIcon;
class TListItem;

// The player's state names for the log, indexed by TPlayState.
extern std::array<std::string, 6> PlayStateNames;

// The job command groups: each switches its hidden button, its skinned button (with the on or off glyph)
// and its menu items together.
enum TJobGroup { jgAdd, jgRemove, jgRename, jgClear, jgStart, jgStop, jgPause, jgResume, jgProfile, jgMove };
constexpr int JobGroupCount = jgMove + 1;

// The skinned message box stays null (the platform's message box serves); it is replaced in place by its
// skinned component.
class TForm1 : public TForm {
    DECLARE_CLASS(TForm1, TForm)

public:
    explicit TForm1(TComponent* AOwner);
    ~TForm1() override;

    // ---- components (created by BuildForm1 in stored order) ----
    TbsSkinForm* bsSkinForm1 = nullptr;
    TbsCompressedSkinList* bsCompressedSkinList1 = nullptr;
    TbsSkinData* bsSkinData1 = nullptr;
    TbsSkinData* bsSkinData2 = nullptr;
    TbsSkinHint* bsSkinHint1 = nullptr;
    TbsTrayIcon* bsTrayIcon1 = nullptr;
    TbsSkinMessage* bsSkinMessage1 = nullptr;
    TbsSelectSkinDialog* bsSelectSkinDialog1 = nullptr;
    TbsSkinOpenDialog* OpenDialog1 = nullptr;
    TbsSkinOpenDialog* OpenDialog2 = nullptr;
    TbsSkinSelectDirectoryDialog* bsSkinSelectDirectoryDialog1 = nullptr;
    TbsSkinSelectDirectoryDialog* bsSkinSelectDirectoryDialog2 = nullptr;
    TSavePictureDialog* SavePictureDialog1 = nullptr;
    TbsPngImageList* bsPngImageList3 = nullptr;  // the format combo's pictures
    TbsPngImageList* bsPngImageList5 = nullptr;  // the group combo's pictures
    TFFConverter* FFConv = nullptr;
    TFFLogger* FFLogger = nullptr;
    TFFPlayer* FFPlayer = nullptr;

    // Menus.
    TbsSkinMainMenu* bsSkinMainMenu1 = nullptr;
    TbsSkinMainMenuBar* bsSkinMainMenuBar1 = nullptr;
    TMenuItem *Item11 = nullptr, *Item111 = nullptr, *Item121 = nullptr, *N21 = nullptr, *N3 = nullptr, *N4 = nullptr;
    TMenuItem *N6 = nullptr, *N111 = nullptr, *N2221 = nullptr, *N12 = nullptr, *N13 = nullptr, *N14 = nullptr,
              *N25 = nullptr, *N26 = nullptr;
    TMenuItem *N1 = nullptr, *N7 = nullptr, *N8 = nullptr, *N9 = nullptr, *N10 = nullptr, *N11 = nullptr,
              *N23 = nullptr, *N24 = nullptr;
    TMenuItem *N2 = nullptr, *N15 = nullptr, *N16 = nullptr, *N19 = nullptr, *EMAIL1 = nullptr, *N5 = nullptr;
    TbsSkinPopupMenu* bsSkinPopupMenu1 = nullptr;  // the "添加" button's menu
    TMenuItem *N11111 = nullptr, *N2222 = nullptr, *N3331 = nullptr;
    TbsSkinPopupMenu* bsSkinPopupMenu2 = nullptr;  // the snapshot menu
    TMenuItem *MenuItem1 = nullptr, *MenuItem2 = nullptr, *MenuItem3 = nullptr, *N27 = nullptr, *BMP1 = nullptr,
              *JPG1 = nullptr, *GIF1 = nullptr, *PNG1 = nullptr;

    // Tool bar.
    TbsSkinToolBar* bsSkinToolBar2 = nullptr;
    TImage* Image19 = nullptr;
    TbsSkinMenuSpeedButton* bsSkinMenuSpeedButton1 = nullptr;
    TbsSkinButton* bsSkinButton7 = nullptr;
    TbsSkinButton* bsSkinButton8 = nullptr;
    TbsSkinBevel* bsSkinBevel1 = nullptr;
    TbsSkinButton* bsSkinButton19 = nullptr;
    TbsSkinStdLabel* lblAddProgress = nullptr; // how far an add of several files is, while it runs

    // Job list.
    TbsSkinPanel* bsSkinPanel1 = nullptr;
    TbsSkinListView* lvFiles = nullptr;
    TbsSkinScrollBar* bsSkinScrollBar1 = nullptr;
    TbsSkinScrollBar* bsSkinScrollBar2 = nullptr;
    TbsSkinButton* bsSkinButton3 = nullptr;
    TbsSkinButton* bsSkinButton4 = nullptr;
    TbsSkinButton* bsSkinButton21 = nullptr;
    TbsSkinPanel* bsSkinPanel5 = nullptr;
    TImage* Image1 = nullptr;
    TEdit* edt = nullptr;

    // Preview.
    TbsSkinPanel* bsSkinPanel3 = nullptr;
    TPanel* Panel6 = nullptr;
    TImage* Image18 = nullptr;
    TbsSkinSlider* bsSkinSlider1 = nullptr;
    TbsSkinButton *bsSkinButton13 = nullptr, *bsSkinButton14 = nullptr, *bsSkinButton15 = nullptr,
                  *bsSkinButton16 = nullptr, *bsSkinButton20 = nullptr, *bsSkinButton17 = nullptr,
                  *bsSkinButton22 = nullptr, *bsSkinButton23 = nullptr;

    // Output settings.
    TbsSkinPanel* bsSkinPanel2 = nullptr;
    TbsSkinStdLabel* bsSkinStdLabel1 = nullptr;  // "输出格式："
    TbsSkinOfficeComboBox* bsSkinOfficeComboBox2 = nullptr;  // device group
    TbsSkinOfficeComboBox* bsSkinOfficeComboBox1 = nullptr;  // format
    TbsSkinButton* bsSkinButton24 = nullptr;
    TbsSkinStdLabel* bsSkinStdLabel2 = nullptr;  // "输出目录："
    TbsSkinEdit* Video_OutPut_Folder_Edit = nullptr;
    TbsSkinButton* bsSkinButton5 = nullptr;
    TbsSkinButton* bsSkinButton6 = nullptr;
    TbsSkinButton* bsSkinButton1 = nullptr;  // "设置", invisible

    // Run buttons.
    TbsSkinButton* bsSkinButton2 = nullptr;
    TbsSkinButton* bsSkinButton11 = nullptr;
    TbsSkinButton* bsSkinButton12 = nullptr;
    TbsSkinButton* bsSkinButton10 = nullptr;

    // Option presets, outside the client area.
    TbsSkinPanel* bsSkinPanel4 = nullptr;
    TbsSkinComboBox *bsSkinComboBox1 = nullptr, *bsSkinComboBox2 = nullptr, *bsSkinComboBox3 = nullptr,
                    *bsSkinComboBox4 = nullptr, *bsSkinComboBox9 = nullptr, *bsSkinComboBox10 = nullptr;
    TbsSkinStdLabel *bsSkinStdLabel3 = nullptr, *bsSkinStdLabel4 = nullptr, *bsSkinStdLabel5 = nullptr,
                    *bsSkinStdLabel6 = nullptr, *bsSkinStdLabel7 = nullptr, *bsSkinStdLabel8 = nullptr;

    // The command panel, outside the client area.
    TPanel* Panel1 = nullptr;
    TButton *btnAdd = nullptr, *btnRemove = nullptr, *btnClear = nullptr, *btnStart = nullptr, *btnStop = nullptr,
            *btnPause = nullptr, *btnResume = nullptr;
    TButton *Button15 = nullptr, *button28 = nullptr, *Button14 = nullptr, *Button7 = nullptr, *Button21 = nullptr,
            *Button8 = nullptr, *Button12 = nullptr, *Button22 = nullptr, *Button23 = nullptr, *Button24 = nullptr,
            *Button20 = nullptr, *Button25 = nullptr, *Button29 = nullptr, *Button16 = nullptr, *Button17 = nullptr,
            *Button3 = nullptr, *Button4 = nullptr, *Button31 = nullptr, *Button2 = nullptr, *Button18 = nullptr,
            *Button5 = nullptr, *Button13 = nullptr, *Button6 = nullptr, *Button9 = nullptr, *Button11 = nullptr,
            *Button19 = nullptr, *Button27 = nullptr, *Button26 = nullptr;
    TCheckBox* chkThreadMode = nullptr;
    TCheckBox* chkPreview = nullptr;
    TListBox* ListBox1 = nullptr;
    TProgressBar* ProgressBar1 = nullptr;
    // Glyphs: Image2/Image3 the move buttons, then the groups' off and on glyphs (4/5 start, 6/7 pause,
    // 8/9 resume, 10/11 stop, 12/13 clear, 14/15 remove, 16/17 rename on/off).
    std::array<TImage*, 18> Images{};  // index = the picture's number; 0, 1 unused

    // The player's settings panel, outside the client area.
    TPanel* Panel5 = nullptr;
    TMemo* mmoLog = nullptr;
    TComboBox *cboScreens = nullptr, *cboVideoDriver = nullptr, *cboAudioDriver = nullptr, *cboVideo = nullptr,
              *cboAudio = nullptr, *cboSubtitle = nullptr, *cboAspectRatio = nullptr;
    TCheckBox *chkOpenPaused = nullptr, *chkStayOnTop = nullptr, *chkMute = nullptr, *chkHook = nullptr,
              *chkWaterMark = nullptr, *chkDisableDisplay = nullptr, *chkDisableAudio = nullptr,
              *chkDisableVideo = nullptr;
    TLabel *Label2 = nullptr, *Label3 = nullptr;
    TButton* btnCapture = nullptr;
    TTrackBar* TrackBar1 = nullptr;  // does nothing
    TTrackBar* TrackBar2 = nullptr;  // the preview's volume, 0 to 128

    // The skin panel, outside the client area.
    TPanel* Panel4 = nullptr;
    TbsSkinButton* bsSkinButton9 = nullptr;
    TButton* Button1 = nullptr;  // "help"

    // ---- state ----
    TJobList* Jobs() const { return FJobs.get(); }
    TCurrentFileSettings CurrentFile;  // the current-file settings (Video_OutPutFileName ... Video_DisableVideo)
    TOutputOptions AOO{};
    std::string FileOutPutPath;
    std::string T_Movie_PLayer_FileName;
    std::string bsSkinSlider1_down_UP;
    int All_Trant_Number = 0;

    // The window's profile combos as the profile handlers take them.
    const TProfileCombos& ProfileCombos() const { return FProfileCombos; }
    // Where the window's profile changes land.
    TProfileTarget ProfileTarget();
    // Sets the profile combos to a profile without writing any row, the options in the given order, then
    // gives the selected row what they show (the preset dialog's OK).
    void ShowProfile(const TRowProfile& Profile, std::span<const TOptionCombo> Order);
    // A line (or a text of several lines) for the log memo; with Echo, every line also goes to standard error.
    void Log(const std::string& Text, bool Echo = true);
    // While one lives, the lines for standard error are gathered and written a block at a time (a write
    // into a pipe or a terminal per line costs more than the rest of the line's handling); every line still
    // goes out, in order, at the latest when the last one ends. The memo takes each line at once.
    class TLogEchoBatch {
    public:
        explicit TLogEchoBatch(TForm1& Form) : FForm(Form) { ++FForm.FLogEchoHold; }
        ~TLogEchoBatch();
        TLogEchoBatch(const TLogEchoBatch&) = delete;
        TLogEchoBatch& operator=(const TLogEchoBatch&) = delete;

    private:
        TForm1& FForm;
    };
    // The settings file with the log as its sink.
    TOptionIni OptionFile();
    // Switches a command group on or off.
    void SetGroupEnabled(TJobGroup Group, bool On);
    bool GroupEnabled(TJobGroup Group) const;
    // Stops the preview player and waits for it (the preview is "Main window II"'s).
    void StopPreview();

    // ---- event handlers ----
    void FormCreate(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    // An error that escaped a handler: the application's box, with the reason in the program's words.
    void ApplicationException(TObject* Sender, const std::exception* E);
    void N4Click(TObject* Sender);
    void N5Click(TObject* Sender);
    void FFLoggerLog(TObject* Sender, uint32_t AThreadID, TLogLevel ALogLevel, const std::string& ALogMsg);

    // ---- the window's procedures (the command panel's hidden buttons forward their clicks to them) ----
    // Start-up and settings.
    void ResetOptionSlots();       // every job's option slot emptied
    void ReadOutputFolder();       // the output folder from the settings into the folder edit
    void WriteOutputFolder();      // the output folder into the settings
    void ReadSkinChoice();         // the stored skin index applied
    void WriteSkinChoice();        // the skin index of the moment stored
    void SetOpenDialogFilters();   // the open dialogs' filter list
    // Adding.
    void AddSeveralFiles();
    void AddFolder();
    // The job list.
    void RemoveSelectedJob();
    void ClearJobs();
    // The profile: the format list of the group, the format's presets and settings, the option combos read
    // back, the current-file settings reset, the spare output options brought up to date.
    void FillFormats();
    void ApplyFormatPresets();
    void ApplyFormatSettings();
    void ReadOptionCombos();
    void ResetCurrentFile();
    void UpdateOutputOptions();
    // The device group, format and folder controls off during a run, on again after it.
    void LockProfileControls();
    void UnlockProfileControls();
    // The run.
    void RebuildTasks();           // one task per row, the tasks of before cleared
    void RebuildTasksFromSlots();  // one task per option slot
    void StartRun();
    void PauseRun();
    void ResumeRun();
    void StopRun();
    // The options dialog's choices for a run ({} without the dialog), and the one that acts at once.
    TRunOptions RunOptions() const;
    void RunOptionsChanged(const TRunOptions& Options);
    // After-done actions and openers.
    void OpenOutputFolder();
    void PowerOffComputer();
    // Plays the chime; where it does not sound, the log says why, once a session.
    void PlayDoneSound();
    void OpenHelp();
    // Opens T_Movie_PLayer_FileName in the preview panel (paused when chkOpenPaused is checked).
    void OpenPreview();

    // The command panel's hidden buttons: each forwards to one procedure above (Button24 does nothing).
    void Button15Click(TObject* Sender);
    void button28Click(TObject* Sender);
    void Button14Click(TObject* Sender);
    void Button7Click(TObject* Sender);
    void Button21Click(TObject* Sender);
    void Button8Click(TObject* Sender);
    void Button12Click(TObject* Sender);
    void Button22Click(TObject* Sender);
    void Button23Click(TObject* Sender);
    void Button24Click(TObject* Sender);
    void Button20Click(TObject* Sender);
    void Button16Click(TObject* Sender);
    void Button17Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    void Button4Click(TObject* Sender);
    void Button31Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button18Click(TObject* Sender);
    void Button5Click(TObject* Sender);
    void Button13Click(TObject* Sender);
    void Button6Click(TObject* Sender);
    void Button27Click(TObject* Sender);
    void Button1Click(TObject* Sender);
    void EmptyClick(TObject* Sender);

    // Adding.
    void btnAddClick(TObject* Sender);
    void N21Click(TObject* Sender);
    void N2222Click(TObject* Sender);
    void N3331Click(TObject* Sender);

    // Removing, clearing, moving, renaming.
    void btnRemoveClick(TObject* Sender);
    void btnClearClick(TObject* Sender);
    void bsSkinButton7Click(TObject* Sender);
    void bsSkinButton8Click(TObject* Sender);
    void bsSkinButton3Click(TObject* Sender);
    void bsSkinButton4Click(TObject* Sender);
    void bsSkinButton21Click(TObject* Sender);
    void lvFilesDblClick(TObject* Sender);
    void edtExit(TObject* Sender);

    // Output folder, options, skin, links.
    void bsSkinButton5Click(TObject* Sender);
    void bsSkinButton6Click(TObject* Sender);
    void Video_OutPut_Folder_EditClick(TObject* Sender);
    void bsSkinButton19Click(TObject* Sender);
    void bsSkinButton24Click(TObject* Sender);  // "设置...": the preset dialog
    void bsSkinButton9Click(TObject* Sender);
    void N23Click(TObject* Sender);  // the skin chooser, as bsSkinButton9Click; no menu item runs it
    void N15Click(TObject* Sender);
    void N19Click(TObject* Sender);
    void EMAIL1Click(TObject* Sender);

    // Profile.
    void bsSkinOfficeComboBox2Change(TObject* Sender);
    void bsSkinOfficeComboBox1Change(TObject* Sender);
    // The OnChange of each option combo: its field of the profile as the combo shows it.
    void OptionChange(TOptionCombo Which);
    void lvFilesSelectItem(TObject* Sender, TListItem* Item, bool Selected);

    // Running the conversion.
    void btnStartClick(TObject* Sender);
    void btnPauseClick(TObject* Sender);
    void btnResumeClick(TObject* Sender);
    void btnStopClick(TObject* Sender);
    void bsSkinButton11Click(TObject* Sender);  // "暂停" and its menu item
    void bsSkinButton12Click(TObject* Sender);  // "继续" and its menu item
    void Button25Click(TObject* Sender);
    void Button29Click(TObject* Sender);
    void chkPreviewClick(TObject* Sender);
    // Runs on the converter's workers (TriggerEventInMainThread off) or on the UI thread: the report is
    // shown on the UI thread's next pass, or at once on the UI thread.
    void FFConvProgress(TObject* Sender, PProgressInfo AProgressInfo);
    // Runs on the converter's notification thread: hands a copy of the report to the UI thread.
    void FFConvTerminate(TObject* Sender, const TTerminateInfo& ATerminateInfo);
    // Preview of the selected job's file in Panel6.
    void FFPlayerFileOpen(TObject* Sender, int64_t ADuration, int AFrameWidth, int AFrameHeight,
                          int& AScreenWidth, int& AScreenHeight);
    void FFPlayerPosition(TObject* Sender, int64_t APTS);
    void FFPlayerState(TObject* Sender, TPlayState AState);
    void FFPlayerHook(TObject* Sender, TBitmap* ABitmap, int64_t APTS);
    void bsSkinSlider1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void bsSkinSlider1MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void bsSkinButton13Click(TObject* Sender);  // "播放"
    void bsSkinButton14Click(TObject* Sender);  // "暂停"
    void bsSkinButton15Click(TObject* Sender);  // "停止": reopens the file paused at its start
    void bsSkinButton16Click(TObject* Sender);  // "静音" on
    void bsSkinButton20Click(TObject* Sender);  // "静音" off
    void TrackBar2Change(TObject* Sender);      // the volume slider to the player
    // Snapshots of the preview's picture.
    void bsSkinButton22Click(TObject* Sender);  // "快照"
    void bsSkinButton23MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void bsSkinButton23Click(TObject* Sender);  // "设置": the type items follow the stored type
    void PictureTypeClick(TObject* Sender);     // "BMP文件" ... "PNG文件"
    void MenuItem1Click(TObject* Sender);       // "打开快照目录"
    void MenuItem2Click(TObject* Sender);       // "设置快照目录"
    void btnCaptureClick(TObject* Sender);
    // The preview's title says which picture a snapshot was saved as, for SnapshotNoteMs; then it is the
    // title again.
    void ShowSnapshotNote(const std::string& Name);
    static constexpr const char* PreviewCaption = "视频预览";
    static constexpr unsigned SnapshotNoteMs = 5000;
    TTimer* FSnapshotNoteTimer = nullptr;
    // The snapshot folder (created when missing) and picture type as the settings hold them; a missing
    // or empty value is written back with its default.
    std::string SnapshotFolder();
    std::string SnapshotType();
    // The form's window control named AName: a direct child first, else one deeper; null when none.
    TWinControl* FindFormControl(const std::string& AName);
    TWinControl* FScreenControl = nullptr;
    int64_t FDuration = 0;

    // True from "开始" until the run's final report has been handled.
    bool Running() const { return FRunning; }
    // The heap's free memory is being given back to the system (after the tasks of a run ended).
    bool GivingBackMemory() const { return FMemoryReturn.Busy(); }
    void lvFilesClick(TObject* Sender);
    void bsSkinPanel1Click(TObject* Sender);
    void FocusJobList(TObject* Sender);

private:
    // Loads a skin index into bsSkinData1; the client area stays as designed.
    void ApplySkinIndex(int Index);
    friend void BuildForm1(TForm1* Form);

    // The add commands' common frame: the file list comes from Ask; an empty list ends the command.
    enum TAddKind { akOneFile, akSeveralFiles, akFolder };
    void AddFiles(TAddKind Kind);
    // Adds Files[Index]; a file left out goes to the report with its reason, and an output folder that
    // takes no output stops the add (the files from Index on left out).
    bool AddOneFile(const std::vector<std::string>& Files, size_t Index, const TAddJobContext& Context,
                    TAddReport& Report);
    bool EnsureConverterLibraries();
    // Starts editing the selected row's output name (false when no row is selected).
    bool StartRename();
    // Why the editor's text cannot name the row's output, in the program's words ("" when it can).
    std::string RenameProblem(const std::string& Text, const std::string& Name, const TListItem* Row) const;
    TListItem* FRenameRow = nullptr;  // the row the editing began on
    bool FRenameRefusing = false;     // the box that says why a name is refused is open
    void MoveSelected(int Step);
    void ShowOptions();
    void ShowMessageBox(const std::string& Text);
    // The "提示" box once the message loop runs (the window shown and skinned by then).
    void ShowMessageBoxLater(const std::string& Text);
    // Opens a folder in the desktop's file manager; when nothing can be started to open it, the user is told.
    void OpenFolderInShell(const std::string& Folder);

    struct TGroupMembers {
        TButton* Hidden = nullptr;
        TControl* Button = nullptr;  // the skinned button (or speed button)
        int OnGlyph = 0, OffGlyph = 0;  // picture numbers, 0: no glyph change
        bool RefreshBefore = false;
        std::vector<TMenuItem*> Items;
        std::vector<TControl*> Controls;  // further members (the profile group's combos)
        bool On = true;
    };
    std::array<TGroupMembers, JobGroupCount> FGroups;

    // The run: termination reports wait in a FIFO on the UI thread; the final report's work waits there
    // until every task of the run has been handled and the failure box is closed.
    // The progress reports waiting for the UI thread: each task's latest.
    struct TWaitingProgress {
        std::mutex Lock;
        std::map<int, TProgressInfo> Latest;
        bool Posted = false; // a pass of the UI thread is asked for
    };
    void ShowWaitingProgress();
    // Fills the row of the report's task.
    void ShowProgress(const TProgressInfo& Info);
    std::unique_ptr<TWaitingProgress> FProgress = std::make_unique<TWaitingProgress>();
    void QueueReport(const TTerminateInfo& Info);
    void HandleReports();
    void HandleTaskReport(const TTerminateInfo& Info);
    void HandleFinalReport();
    void RunAfterDone();
    void WarningBox(const std::string& Text);
    // The input (or the output) of a task of the run.
    std::string RunTaskFile(int TaskIndex, bool Output) const;
    // The failure box lists the run's failed tasks that came since it opened; a run whose output disk is
    // full ends the tasks that have not started, and the box says how many.
    struct TRunFailure {
        std::string Input, Output, Reason;
    };
    std::string FailureBoxText() const;
    std::vector<TRunFailure> FFailures;
    TOpenMessageBox FFailureBox;
    int FNotConverted = 0;
    bool FOutputDiskFull = false;
    // Gives the heap's free memory back to the system on a thread of its own, so that the window never
    // waits for it: the allocator keeps what a finished conversion freed (hundreds of megabytes for HD)
    // until it is asked. A request while it works gets one more pass.
    class TMemoryReturn {
    public:
        ~TMemoryReturn();
        void Request();
        bool Busy() const;

    private:
        mutable std::mutex FLock;
        std::thread FThread;
        bool FBusy = false, FAgain = false;
    };
    TMemoryReturn FMemoryReturn;
    std::deque<TTerminateInfo> FReports;
    bool FRunning = false;
    bool FFinalReceived = false;
    bool FClosing = false;
    bool FChimeFailureTold = false;
    int FRunTasks = 0;
    int FHandledTasks = 0;
    std::vector<bool> FTaskHandled;  // per task of the run: its report has been handled

    // The settings of this session, held in memory once the settings file refuses a write.
    std::shared_ptr<TOptionSession> FOptionSession = std::make_shared<TOptionSession>();
    std::unique_ptr<TJobList> FJobs;
    std::unique_ptr<IOfficeCombo> FGroupCombo, FFormatCombo;
    std::array<std::unique_ptr<IOptionCombo>, OptionComboCount> FOptionCombos;
    TProfileCombos FProfileCombos;
    bool FRowWrites = true;
    // The lines for standard error not written yet, and how many TLogEchoBatch hold them back.
    std::string FLogEcho;
    int FLogEchoHold = 0;
    void WriteLogEcho();
};

extern TForm1* Form1;

// The programs the chime is played with: the program's own sound player (bin/play_sound, on the player's
// sound libraries), and where that cannot be started paplay or aplay.
TSoundPlayers ChimePlayers();

// Creates the program's forms in their order: the main window, the About box, the options dialog, the
// legacy settings dialog and the preset dialog, each form's creation handler ending before the next.
void CreateProgramForms();

// Builds the main window's components into Form (called by TForm1's constructor).
void BuildForm1(TForm1* Form);
