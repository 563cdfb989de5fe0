// The real main window, About box and options dialog, built headless: start-up and settings, the log, the
// command groups, adding through the open dialog and the folder command, removing, moving, renaming, the
// options dialog's save and cancel, the skin chooser and the menus.
#include "AppTestSupport.h"

#include <sys/resource.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>

#include "AddFiles.h"
#include "ComCtrls.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Headless.h"
#include "JobList.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "SystemActions.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit5.h"
#include "bsDialogHandler.h"
#include "bsMessages.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinCtrls.h"
#include "bsSkinData.h"
#include "bsSkinExCtrls.h"
#include "bsSkinForm_MenuBar.h"
#include "bsSkinShellCtrls_Dialogs.h"
#include "bsSkinTabs.h"

namespace {

std::string FixtureFile(const std::string& Name) { return std::string(TEST_FIXTURES_DIR) + "/" + Name; }

void CopyInto(const std::string& From, const std::string& To) { WriteText(To, ReadText(From)); }

// Records the message boxes and answers OK.
class TRecordedBoxes : public TMessageBoxHandler {
public:
    int Show(HWND, const std::string& Text, const std::string& Caption, UINT) override
    {
        Boxes.push_back(Caption + ": " + Text);
        return IDOK;
    }
    std::vector<std::string> Boxes;
};

class AppWindow : public TAppFixture {
protected:
    // Runs before the forms are created (the settings file as a start finds it).
    virtual void BeforeStart() {}
    void SetUp() override
    {
        TAppFixture::SetUp();
        BeforeStart();
        SetSystemActions(&Actions);
        OldBoxes = SetMessageBoxHandler(&Boxes);
        OldDialogs = SetSkinDialogHandler(&Dialogs);
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
        Application->CreateForm(Form5);
    }
    void TearDown() override
    {
        bool canClose = false;
        if (Form1) Form1->FormCloseQuery(Form1, canClose);
        DoneApplication();
        SetMessageBoxHandler(OldBoxes);
        SetSkinDialogHandler(OldDialogs);
        SetSystemActions(nullptr);
        TPlatform::Shutdown();
    }

    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < Form1->mmoLog->Lines()->Count(); ++i) lines.push_back(Form1->mmoLog->Lines()->Strings(i));
        return lines;
    }
    bool Logged(const std::string& Line) const
    {
        const auto lines = LogLines();
        return std::find(lines.begin(), lines.end(), Line) != lines.end();
    }
    // The "提示" prompts shown through the skinned box, answered or not, as "提示: <text>".
    std::vector<std::string> Prompts() const
    {
        static const std::string head = "message 提示 mtInformation [mbOK] ", unexpected = "unexpected message: ";
        std::vector<std::string> out;
        for (std::string line : Dialogs.Lines()) {
            const bool answered = line.rfind(unexpected, 0) != 0;
            if (!answered) line.erase(0, unexpected.size());
            if (line.rfind(head, 0) != 0) continue;
            line.erase(0, head.size());
            if (const size_t arrow = line.rfind(" -> "); answered && arrow != std::string::npos) line.resize(arrow);
            std::string text;
            for (size_t i = 0; i < line.size(); ++i) {
                if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n') {
                    text += '\n';
                    ++i;
                } else {
                    text += line[i];
                }
            }
            out.push_back("提示: " + text);
        }
        return out;
    }
    TJobList& Jobs() { return *Form1->Jobs(); }
    std::string Column(int Row, int Col) { return JobColumnText(Jobs().Row(Row), Col); }
    void AddOne(const std::string& File)
    {
        Dialogs.AnswerFile(File);
        Form1->btnAdd->Click();
    }

    TSystemActionsRecorder Actions;
    TRecordedBoxes Boxes;
    TMessageBoxHandler* OldBoxes = nullptr;
    // The skinned dialogs: the folder choosers' answers and one line per call.
    TbsDialogRecorder Dialogs;
    TbsDialogHandler* OldDialogs = nullptr;
};

using AppStartup = AppWindow;

TEST_F(AppStartup, FirstStartWritesTheSettingsAndShowsTheStartState)
{
    EXPECT_EQ(Application->Title(), "");  // the program sets it in main
    EXPECT_EQ(Form1->ClientWidth(), 827);
    EXPECT_EQ(Form1->ClientHeight(), 489);
    EXPECT_EQ(Form1->Caption(), "澜岳rOde格式视频转换器");
    EXPECT_EQ(Form1->lvFiles->Parent()->Left(), 5);
    EXPECT_EQ(Form1->lvFiles->Parent()->Top(), 99);
    EXPECT_TRUE(Form1->bsSkinPanel5->Visible()) << "the splash covers the empty list";

    // The settings file: exactly the defaults, in order.
    EXPECT_EQ(ReadText(Env.IniPath()),
              "[OutPath]\nOutPath=" + Env.OutputFolder() +
                  "\n\n[Skin]\nSetSkin=0\n\n[Options]\nThread_Count=0\nAfter_Done=0\nThread_Priority=3\n"
                  "Overwrite_File=1\nShow_Preview=0\n");
    EXPECT_TRUE(DirectoryExists(Env.OutputFolder()));
    EXPECT_EQ(Form1->Video_OutPut_Folder_Edit->Text(), Env.OutputFolder());

    // Command groups: add and profile on; remove, rename, clear, start, stop, pause, resume off; move on.
    EXPECT_TRUE(Form1->GroupEnabled(jgAdd));
    EXPECT_TRUE(Form1->GroupEnabled(jgProfile));
    EXPECT_TRUE(Form1->GroupEnabled(jgMove));
    for (TJobGroup g : {jgRemove, jgRename, jgClear, jgStart, jgStop, jgPause, jgResume})
        EXPECT_FALSE(Form1->GroupEnabled(g)) << g;
    EXPECT_FALSE(Form1->bsSkinButton7->Enabled());
    EXPECT_FALSE(Form1->N13->Enabled());
    EXPECT_TRUE(Form1->N111->Enabled());

    // The profile combos: the first group's formats, the first format's presets.
    EXPECT_EQ(Form1->bsSkinOfficeComboBox2->ItemIndex(), 0);
    EXPECT_GT(Form1->bsSkinOfficeComboBox1->Items()->Count(), 0);
    EXPECT_EQ(Form1->cboScreens->Items()->Strings(0), "Panel6");
    EXPECT_EQ(Form1->cboScreens->ItemIndex(), 0);
    EXPECT_EQ(Form1->bsSkinSlider1_down_UP, "UP");
    EXPECT_EQ(Form1->bsSkinData1->SkinIndex(), 0);

    // The options dialog read its section: "自动打开输出文件夹", normal priority, overwrite.
    EXPECT_TRUE(Form5->bsSkinCheckRadioBox1->Checked());
    EXPECT_TRUE(Form5->bsSkinCheckRadioBox12->Checked());
    EXPECT_TRUE(Form5->bsSkinCheckRadioBox6->Checked()) << "Overwrite_File=1: rename";
    EXPECT_EQ(Form5->ClientWidth(), 526);
    EXPECT_EQ(Form2->ClientWidth(), 368);
    EXPECT_EQ(Form2->ClientHeight(), 238);
}

TEST_F(AppStartup, ClosingDetachesTheEngineAndIsNeverRefused)
{
    AddOne(FixtureFile("clip2.mp4"));
    ASSERT_EQ(Jobs().Count(), 1);
    bool canClose = false;
    Form1->FormCloseQuery(Form1, canClose);
    EXPECT_TRUE(canClose);
    EXPECT_FALSE(Form1->FFLogger->OnLog);
    EXPECT_FALSE(Form1->FFConv->OnProgress);
    EXPECT_FALSE(Form1->FFConv->OnTerminate);
    EXPECT_FALSE(Form1->FFConv->OnCustomHook);
    EXPECT_FALSE(Form1->FFPlayer->OnPosition);
    EXPECT_FALSE(Form1->FFPlayer->OnState);
    EXPECT_FALSE(Form1->FFPlayer->OnHook);
    EXPECT_TRUE(Form1->FFPlayer->OnFileOpen) << "the open event stays bound";
}

TEST_F(AppStartup, ExistingSettingsAreReadAndBadOnesWrittenBack)
{
    // A second window over a settings file with a bad skin index and an unknown after-done action.
    const std::string folder = Env.Temp.Path + "/elsewhere";
    WriteText(Env.IniPath(), "[OutPath]\nOutPath=" + folder +
                                 "\n[Skin]\nSetSkin=abc\n[Options]\nThread_Count=5\nAfter_Done=7\n"
                                 "Thread_Priority=x\nOverwrite_File=0\nShow_Preview=0\n");
    Form1->Button17->Click();
    Form1->Button3->Click();
    Form5->Button1->Click();
    EXPECT_EQ(Form1->Video_OutPut_Folder_Edit->Text(), folder);
    EXPECT_TRUE(DirectoryExists(folder));
    const std::string ini = ReadText(Env.IniPath());
    EXPECT_NE(ini.find("SetSkin=0"), std::string::npos);
    EXPECT_NE(ini.find("After_Done=0"), std::string::npos);
    EXPECT_NE(ini.find("Thread_Priority=3"), std::string::npos);
    EXPECT_EQ(Form5->bsSkinComboBox2->Text(), "5");
    EXPECT_TRUE(Form5->bsSkinCheckRadioBox1->Checked());
    EXPECT_TRUE(Form5->bsSkinCheckRadioBox3->Checked()) << "Overwrite_File=0: overwrite";
}

// The stored output folder can be neither used nor made: the default folder is used and written back, and
// one box names the folder once the window runs.
TEST_F(AppStartup, AnOutputFolderThatCannotBeMadeIsReplacedWithOneBox)
{
    WriteText(Env.IniPath(), "[OutPath]\nOutPath=/proc/澜岳/输出\n");
    Form1->Button17->Click();
    EXPECT_TRUE(Prompts().empty()) << "told once the message loop runs";
    Pump();
    EXPECT_EQ(Prompts(), std::vector<std::string>{"提示: 输出目录无法使用：\n/proc/澜岳/输出\n已改用默认输出目录：\n" +
                                                    Env.OutputFolder()});
    EXPECT_EQ(Form1->Video_OutPut_Folder_Edit->Text(), Env.OutputFolder());
    EXPECT_EQ(Form1->FileOutPutPath, Env.OutputFolder());
    EXPECT_EQ(ReadText(Env.IniPath()), "[OutPath]\nOutPath=" + Env.OutputFolder() + "\n");
    EXPECT_TRUE(Logged("***Cannot create folder: /proc/澜岳/输出"));
}

// The settings file is a FIFO (nothing would ever write into it) or a link to a device node: the start is
// not held up, the window starts with the defaults, a settings change stays in memory, the thing in the
// file's place is left as it was, and the log says once why.
class AppOddSettingsFile : public AppWindow {
protected:
    void BeforeStart() override
    {
        ForceDirectories(ExtractFileDir(Env.IniPath()));
        if (!DeviceLink) {
            ASSERT_EQ(mkfifo(Env.IniPath().c_str(), 0600), 0);
        } else {
            // Only root may make a node; others link to the system's null device.
            const std::string node = Env.Temp.Path + "/private/node";
            ForceDirectories(ExtractFileDir(node));
            if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                ASSERT_EQ(symlink("/dev/null", node.c_str()), 0);
            }
            ASSERT_EQ(symlink(node.c_str(), Env.IniPath().c_str()), 0);
        }
        Before = State();
    }
    // Kind, device and link target of the file's place and of the node.
    std::string State()
    {
        std::string s;
        for (const std::string& p : {Env.IniPath(), Env.Temp.Path + "/private/node"}) {
            struct stat st {};
            if (lstat(p.c_str(), &st) != 0) continue;
            s += std::to_string(st.st_mode) + "/" + std::to_string(st.st_rdev);
            char target[4096];
            if (const ssize_t n = readlink(p.c_str(), target, sizeof target); n > 0) s += "->" + std::string(target, size_t(n));
            s += ";";
        }
        return s;
    }
    void ExpectStartAndChangeInMemory(const std::string& Why)
    {
        EXPECT_EQ(Form1->Video_OutPut_Folder_Edit->Text(), Env.OutputFolder());
        EXPECT_EQ(Form1->bsSkinData1->SkinIndex(), 0);
        EXPECT_TRUE(Form5->bsSkinCheckRadioBox1->Checked());
        Form5->FormShow(nullptr);
        Form5->bsSkinCheckRadioBox5->SetChecked(true);  // "不进行任何操作"
        Form5->bsSkinButton6->Click();
        TCloseAction action = caHide;
        Form5->FormClose(nullptr, action);
        Form5->Button1->Click();  // read again: the change lasts
        EXPECT_TRUE(Form5->bsSkinCheckRadioBox5->Checked());
        const auto lines = LogLines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.rfind("***Cannot write option.ini: ", 0) == 0; }),
                  1);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.find("(" + Why + ")") != std::string::npos; }));
        EXPECT_EQ(State(), Before);
    }
    bool DeviceLink = false;
    std::string Before;
};

class AppFifoSettingsFile : public AppOddSettingsFile {};
class AppDeviceLinkSettingsFile : public AppOddSettingsFile {
protected:
    void BeforeStart() override
    {
        DeviceLink = true;
        AppOddSettingsFile::BeforeStart();
    }
};

TEST_F(AppFifoSettingsFile, StartsWithTheDefaultsAndLeavesTheFifo) { ExpectStartAndChangeInMemory("a FIFO"); }

TEST_F(AppDeviceLinkSettingsFile, StartsWithTheDefaultsAndLeavesTheLinkAndTheNode)
{
    ExpectStartAndChangeInMemory("a symbolic link to a character device");
}

// Without a program to open folders ("xdg-open" missing) the user is told, for the "打开" button and for
// the action after a run alike.
TEST_F(AppStartup, AFolderThatCannotBeOpenedIsTold)
{
    class TNoOpener : public TSystemActionsRecorder {
    public:
        bool OpenFolder(const std::string& Path) override
        {
            TSystemActionsRecorder::OpenFolder(Path);
            return false;
        }
    } noOpener;
    SetSystemActions(&noOpener);
    Form1->bsSkinButton6->Click();
    Form1->Button20->Click();
    SetSystemActions(&Actions);
    const std::string box = "提示: 无法打开文件夹：\n" + Env.OutputFolder() + "\n没有找到打开文件夹的程序 xdg-open，请安装 xdg-utils。";
    EXPECT_EQ(Prompts(), std::vector<std::string>(2, box));
    EXPECT_EQ(noOpener.Lines(), std::vector<std::string>(2, "open-folder " + Env.OutputFolder()));
}

using AppLog = AppWindow;

TEST_F(AppLog, LinesCarryThreadAndLevel)
{
    Form1->FFLoggerLog(nullptr, 2816, llWarning, "some text");
    EXPECT_EQ(LogLines().back(), "#2816.4: some text");
}

// Standard error into a file while it lives; Text() gives what was written and puts the old one back.
class TStderrCapture {
public:
    explicit TStderrCapture(const std::string& Path) : FPath(Path)
    {
        std::fflush(stderr);
        FSaved = dup(2);
        if (FILE* f = std::fopen(Path.c_str(), "w")) {
            dup2(fileno(f), 2);
            std::fclose(f);
        }
    }
    ~TStderrCapture() { Restore(); }
    std::string Text()
    {
        Restore();
        return ReadText(FPath);
    }

private:
    void Restore()
    {
        if (FSaved < 0)
            return;
        std::fflush(stderr);
        dup2(FSaved, 2);
        close(FSaved);
        FSaved = -1;
    }
    std::string FPath;
    int FSaved = -1;
};

// What the libraries and the engine say at information level and below (an encoder's statistics, stream
// lists) stays in the log; their warnings and errors, and the program's own lines, reach standard error too.
TEST_F(AppLog, LibraryChatterStaysInTheLogAndOffTheTerminal)
{
    struct TCase {
        TLogLevel Level;
        bool Terminal;
    } cases[] = {{llQuiet, true}, {llPanic, true}, {llFatal, true}, {llError, true},
                 {llWarning, true}, {llInfo, false}, {llVerbose, false}, {llDebug, false}};
    TStderrCapture capture(Env.Temp.Path + "/stderr.txt");
    for (const TCase& c : cases)
        Form1->FFLoggerLog(nullptr, 7, c.Level, "[libx264 @ 0x1] frame I:1 Avg QP:20.00 size: 4096, level " +
                                                    std::to_string(int(c.Level)));
    Form1->Log("***Can do convert.");
    const std::string written = capture.Text();
    for (const TCase& c : cases) {
        const std::string line = "#7." + std::to_string(int(c.Level)) + ": [libx264 @ 0x1] frame I:1 Avg QP:20.00 size: 4096, level " +
                                 std::to_string(int(c.Level));
        EXPECT_EQ(written.find(line + "\n") != std::string::npos, c.Terminal) << line;
        const auto& lines = LogLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << "the log keeps " << line;
    }
    EXPECT_NE(written.find("***Can do convert.\n"), std::string::npos);
}

// Every line of the log that is meant for the terminal goes to standard error, in the memo's order, by the
// time the command that logged it returns: the add of a folder too, which writes its lines a block at a
// time.
TEST_F(AppLog, EveryLineOfAnAddReachesStandardErrorWhenTheAddEnds)
{
    const std::string folder = Env.Temp.Path + "/in";
    ForceDirectories(folder);
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"})
        CopyInto(FixtureFile("clip2.mp4"), folder + "/" + name);
    WriteText(folder + "/d notes.txt", "no media");
    const int before = Form1->mmoLog->Lines()->Count();
    TStderrCapture capture(Env.Temp.Path + "/stderr.txt");
    Dialogs.AnswerFolder(folder);
    Form1->N21->Click();
    const std::string written = capture.Text();
    ASSERT_EQ(Jobs().Count(), 3);
    std::string logged;
    for (int i = before; i < Form1->mmoLog->Lines()->Count(); ++i)
        logged += Form1->mmoLog->Lines()->Strings(i) + "\n";
    EXPECT_NE(logged.find("***Can do convert."), std::string::npos);
    EXPECT_NE(logged.find("***File load error: "), std::string::npos);
    // The libraries' lines at information level and below stay in the log alone.
    std::string terminal;
    for (int i = before; i < Form1->mmoLog->Lines()->Count(); ++i) {
        const std::string line = Form1->mmoLog->Lines()->Strings(i);
        const size_t dot = line.find('.');
        const bool chatter = line.rfind("#", 0) == 0 && dot != std::string::npos && dot + 1 < line.size() &&
                             line[dot + 1] >= '5' && line[dot + 1] <= '7' && line.compare(dot + 2, 2, ": ") == 0;
        if (!chatter)
            terminal += line + "\n";
    }
    EXPECT_EQ(written, terminal);
}

using AppAdd = AppWindow;

TEST_F(AppAdd, AFileBecomesTheSelectedRowAndSwitchesTheGroupsOn)
{
    AddOne(FixtureFile("clip2.mp4"));
    ASSERT_EQ(Jobs().Count(), 1);
    ASSERT_EQ(Dialogs.Lines().size(), 1u);
    EXPECT_EQ(Dialogs.Lines()[0].rfind("open 打开文件 dir=", 0), 0u) << Dialogs.Lines()[0];
    EXPECT_NE(Dialogs.Lines()[0].find(" filter=42/1 multi=0 -> 1 file=" + FixtureFile("clip2.mp4")), std::string::npos)
        << Dialogs.Lines()[0];
    EXPECT_EQ(Column(0, jcInputFile), FixtureFile("clip2.mp4"));
    EXPECT_EQ(Column(0, jcDuration), "00:00:02");
    EXPECT_EQ(Column(0, jcTaskNumber), "1");
    EXPECT_TRUE(Logged("***Can do convert."));
    EXPECT_FALSE(Form1->bsSkinPanel5->Visible());
    EXPECT_EQ(Form1->lvFiles->Selected(), Jobs().Row(0));
    for (TJobGroup g : {jgRemove, jgRename, jgClear, jgStart}) EXPECT_TRUE(Form1->GroupEnabled(g)) << g;
    EXPECT_EQ(Form1->OpenDialog1->Filter(), OpenDialogFilter());
}

TEST_F(AppAdd, TheDialogsAreTheSkinnedComponentsInTheMainSkin)
{
    struct TCase {
        TbsSkinSelectDirectoryDialog* Chooser;
        const char* Title;
    };
    for (const TCase& c : {TCase{Form1->bsSkinSelectDirectoryDialog1, "选择目录"},
                           TCase{Form1->bsSkinSelectDirectoryDialog2, "选择输出目录"}}) {
        ASSERT_NE(c.Chooser, nullptr);
        EXPECT_EQ(c.Chooser->Title(), c.Title);
        EXPECT_FALSE(c.Chooser->ShowToolBar());
        EXPECT_EQ(c.Chooser->DefaultFont()->Name(), "Arial");
        EXPECT_EQ(c.Chooser->DefaultFont()->Height(), 14);
        EXPECT_EQ(c.Chooser->SkinData(), Form1->bsSkinData1);
        EXPECT_EQ(c.Chooser->CtrlSkinData(), Form1->bsSkinData1);
    }
    for (TbsSkinOpenDialog* d : {Form1->OpenDialog1, Form1->OpenDialog2}) {
        EXPECT_EQ(d->Title(), "打开文件");
        EXPECT_TRUE(d->CheckFileExists());
        EXPECT_EQ(d->MultiSelection(), d == Form1->OpenDialog2);
        EXPECT_EQ(d->FilterIndex(), 1);
        EXPECT_EQ(d->SkinData(), Form1->bsSkinData1);
    }
}

TEST_F(AppAdd, SeveralFilesAreAddedLastToFirst)
{
    Dialogs.AnswerFiles({FixtureFile("clip2.mp4"), FixtureFile("clip2.mkv")});
    Form1->N2222->Click();
    ASSERT_EQ(Jobs().Count(), 2);
    EXPECT_EQ(Column(0, jcInputFile), FixtureFile("clip2.mkv"));
    EXPECT_EQ(Column(1, jcInputFile), FixtureFile("clip2.mp4"));
    ASSERT_EQ(Dialogs.Lines().size(), 1u);
    EXPECT_NE(Dialogs.Lines()[0].find(" filter=42/1 multi=1 -> 1 files=2"), std::string::npos) << Dialogs.Lines()[0];
}

TEST_F(AppAdd, CancelOrAMissingFileAddsNothingAndLogsNothing)
{
    const size_t before = LogLines().size();
    Dialogs.AnswerCancel(dkOpen);
    Form1->btnAdd->Click();
    AddOne(Env.Temp.Path + "/missing.avi");
    EXPECT_EQ(Jobs().Count(), 0);
    EXPECT_EQ(LogLines().size(), before);
    EXPECT_TRUE(Form1->bsSkinPanel5->Visible());
}

TEST_F(AppAdd, AFolderAddsItsFilesLastToFirstAndOneWithoutMediaGivesTheBox)
{
    const std::string folder = Env.Temp.Path + "/in";
    ForceDirectories(folder);
    CopyInto(FixtureFile("clip2.mp4"), folder + "/a.mp4");
    CopyInto(FixtureFile("clip2.mkv"), folder + "/b.mkv");
    WriteText(folder + "/notes.txt", "no media");
    Dialogs.AnswerFolder(folder);
    Dialogs.AnswerMessage(mrOk);
    Form1->N21->Click();
    ASSERT_FALSE(Dialogs.Lines().empty());
    EXPECT_EQ(Dialogs.Lines()[0], "folder 选择目录 dir= -> 1 dir=" + folder);
    ASSERT_EQ(Jobs().Count(), 2);
    EXPECT_EQ(Column(0, jcInputFile), folder + "/b.mkv");
    EXPECT_EQ(Column(1, jcInputFile), folder + "/a.mp4");
    const auto lines = LogLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("***File load error: ", 0) == 0; }),
              1);
    ASSERT_EQ(Prompts().size(), 1u) << "the file left out is named";
    EXPECT_EQ(Prompts()[0].rfind("提示: 以下文件没有添加：\n" + folder + "/notes.txt：无法识别为视频或音频文件（", 0), 0u)
        << Prompts()[0];

    // A folder without media: one box, the folder's message and the files left out.
    Dialogs.Clear();
    const std::string texts = Env.Temp.Path + "/texts";
    WriteText(texts + "/only.txt", "no media");
    Dialogs.AnswerFolder(texts);
    Dialogs.AnswerMessage(mrOk);
    Form1->N3331->Click();
    EXPECT_EQ(Jobs().Count(), 2);
    // The prompt is the skinned box; it names the file left out and why.
    EXPECT_TRUE(Boxes.Boxes.empty());
    ASSERT_GE(Dialogs.Lines().size(), 2u);
    const std::string& box = Dialogs.Lines().back();
    EXPECT_EQ(box.rfind("message 提示 mtInformation [mbOK] 在该目录没有发现可以用的视频或音频文件！", 0), 0u) << box;
    EXPECT_NE(box.find(texts + "/only.txt：无法识别为视频或音频文件（"), std::string::npos) << box;
    // The chooser starts where it was left; a cancel adds nothing.
    EXPECT_EQ(Dialogs.Lines()[Dialogs.Lines().size() - 2], "folder 选择目录 dir=" + folder + " -> 1 dir=" + texts);
    Dialogs.AnswerCancel(dkFolder);
    Form1->N3331->Click();
    EXPECT_EQ(Jobs().Count(), 2);
    EXPECT_EQ(Dialogs.Lines().back(), "folder 选择目录 dir=" + texts + " -> 0");
}

// A file whose problem is its own is skipped and the add goes on with the next; one box after the add
// names each file left out and why, and the log keeps its lines. Nothing is made for the files left out.
TEST_F(AppAdd, FilesWithProblemsOfTheirOwnAreSkippedAndNamedInOneBox)
{
    const std::string folder = Env.Temp.Path + "/in";
    ForceDirectories(folder);
    CopyInto(FixtureFile("clip2.mp4"), folder + "/a.mp4");
    WriteText(folder + "/b notes.txt", "no media");
    ASSERT_EQ(symlink((folder + "/nowhere.mp4").c_str(), (folder + "/c gone.mp4").c_str()), 0);
    ASSERT_EQ(mkfifo((folder + "/d pipe.mp4").c_str(), 0644), 0);
    // A name the file system takes whose output name (".mp4" for ".ts") it does not.
    const std::string longName = std::string(252, 'e') + ".ts";
    CopyInto(FixtureFile("clip2.mp4"), folder + "/" + longName);
    CopyInto(FixtureFile("clip2.mkv"), folder + "/f.mkv");
    ASSERT_EQ(CurrentFormatExtension(Form1->ProfileCombos()), ".mp4");
    Dialogs.AnswerFolder(folder);
    Form1->N21->Click();

    ASSERT_EQ(Jobs().Count(), 2);
    EXPECT_EQ(Column(0, jcInputFile), folder + "/f.mkv");
    EXPECT_EQ(Column(1, jcInputFile), folder + "/a.mp4");
    EXPECT_EQ(Form1->lvFiles->Selected(), Jobs().Row(1)) << "the add ends as usual";
    ASSERT_EQ(Prompts().size(), 1u);
    const std::string box = Prompts()[0];
    EXPECT_EQ(box.rfind("提示: 以下文件没有添加：\n", 0), 0u) << box;
    for (const std::string& line :
         {folder + "/" + longName + "：输出文件名太长", folder + "/d pipe.mp4：不是普通文件（管道、设备或套接字）",
          folder + "/c gone.mp4：链接指向的文件不存在", folder + "/b notes.txt：无法识别为视频或音频文件（"})
        EXPECT_NE(box.find("\n" + line), std::string::npos) << line << "\n" << box;
    // The engine's reason comes in the program's words, and the file is named once, at the start of its line.
    const std::string notes = folder + "/b notes.txt";
    const size_t at = box.find("\n" + notes + "：");
    ASSERT_NE(at, std::string::npos) << box;
    const size_t end = box.find('\n', at + 1);
    const std::string why = box.substr(at + 1 + notes.size(), end == std::string::npos ? end : end - at - 1 - notes.size());
    EXPECT_EQ(std::count_if(why.begin(), why.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }), 0)
        << why;
    EXPECT_EQ(box.find(notes, at + 1 + notes.size()), std::string::npos) << box;
    EXPECT_TRUE(Logged("***Cannot do convert, error: 输出文件名太长: " + Env.OutputFolder() + "/" +
                       std::string(252, 'e') + ".mp4"));
    // Each file left out has its problem in the log too: the no-media file, the dangling link and the pipe.
    const auto lines = LogLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("***File load error: ", 0) == 0; }),
              3);
    EXPECT_TRUE(Logged("***File load error: " + folder + "/c gone.mp4: 链接指向的文件不存在"));
    EXPECT_TRUE(Logged("***File load error: " + folder + "/d pipe.mp4: 不是普通文件（管道、设备或套接字）"));
    // On disk: the inputs as they were, no output of a file left out.
    struct stat st;
    ASSERT_EQ(lstat((folder + "/d pipe.mp4").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(lstat((folder + "/c gone.mp4").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    for (const char* name : {"/b notes.mp4", "/c gone.mp4", "/d pipe.mp4"})
        EXPECT_FALSE(FileExists(Env.OutputFolder() + name)) << name;
    EXPECT_EQ(Form1->FFConv->TasksCount(), 2);

    // One file that is no file: the box names it as well.
    Dialogs.Clear();
    AddOne(folder + "/c gone.mp4");
    EXPECT_EQ(Prompts(), std::vector<std::string>{"提示: 以下文件没有添加：\n" + folder + "/c gone.mp4：链接指向的文件不存在"});
    EXPECT_EQ(Jobs().Count(), 2);
}

// An output folder that takes no output ends the add: nothing is added, the box says why, names the file
// refused for it and the files not tried after it, and nothing is made on disk. One file alone is refused
// for the folder: nothing was stopped.
TEST_F(AppAdd, AnOutputFolderThatTakesNothingEndsTheAddWithOneBox)
{
    const std::string notAFolder = Env.Temp.Path + "/not a folder";
    WriteText(notAFolder, "a file");
    Form1->Video_OutPut_Folder_Edit->SetText(notAFolder);
    Dialogs.AnswerFiles({FixtureFile("clip2.mp4"), FixtureFile("clip2.mkv")});
    Form1->N2222->Click();
    EXPECT_EQ(Jobs().Count(), 0);
    EXPECT_EQ(Form1->FFConv->TasksCount(), 0);
    EXPECT_EQ(Prompts(), std::vector<std::string>{"提示: 添加已停止：输出目录不是文件夹：" + notAFolder +
                                                    "\n以下文件没有添加：\n" + FixtureFile("clip2.mkv") +
                                                    "：输出目录不是文件夹：" + notAFolder + "\n" +
                                                    FixtureFile("clip2.mp4") + "：添加已停止，没有尝试"});
    Dialogs.Clear();
    AddOne(FixtureFile("clip2.avi"));
    EXPECT_EQ(Jobs().Count(), 0);
    EXPECT_EQ(Prompts(), std::vector<std::string>{"提示: 以下文件没有添加：\n" + FixtureFile("clip2.avi") +
                                                    "：输出目录不是文件夹：" + notAFolder});
    EXPECT_TRUE(Logged("***Cannot do convert, error: 输出目录不是文件夹：" + notAFolder));
    EXPECT_EQ(ReadText(notAFolder), "a file");
    EXPECT_TRUE(Form1->bsSkinPanel5->Visible());
    EXPECT_EQ(Form1->lvFiles->Selected(), nullptr);

    // A long list names the first files and counts the rest.
    TAddReport report;
    std::vector<std::string> many;
    for (int i = 0; i < 25; ++i) many.push_back("/in/" + std::to_string(i) + ".mp4");
    report.Stop("输出目录不存在：/gone", many[0], std::vector<std::string>(many.begin() + 1, many.end()));
    const std::string text = report.Text();
    EXPECT_EQ(text.rfind("添加已停止：输出目录不存在：/gone\n以下文件没有添加：\n/in/0.mp4：输出目录不存在：/gone\n"
                         "/in/1.mp4：添加已停止，没有尝试\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("\n/in/19.mp4：添加已停止，没有尝试\n……另有 5 个文件"), std::string::npos) << text;
    EXPECT_EQ(text.find("/in/20.mp4"), std::string::npos);
}

TEST_F(AppAdd, AFolderNeedingMoreOpenFilesThanTheSoftLimitIsAddedWhole)
{
    // 30 jobs that each held their input and output open would need 60 descriptors; the soft limit allows
    // 20 more than are open now. A queued job holds none: the folder is added whole, the limit stays as it
    // was and no descriptor is left open by the add.
    const auto openNow = [] { return int(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {})); };
    const int open = openNow();
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    ASSERT_GE(saved.rlim_max, rlim_t(open + 100));
    rlimit low = saved;
    low.rlim_cur = rlim_t(open + 20);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    const std::string folder = Env.Temp.Path + "/many";
    ForceDirectories(folder);
    for (int i = 0; i < 30; ++i) CopyInto(FixtureFile("clip2.mp4"), folder + Format("/c%02d.mp4", i));
    Dialogs.AnswerFolder(folder);
    Form1->N21->Click();
    const int openAfter = openNow();
    rlimit after{};
    getrlimit(RLIMIT_NOFILE, &after);
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(Jobs().Count(), 30);
    EXPECT_EQ(after.rlim_cur, low.rlim_cur);
    EXPECT_LE(openAfter, open + 2);
    const auto lines = LogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "***Can do convert."), 30);
}

// Rows of one profile convert alike, selected or not: selecting a row fills the combos from it and writes
// nothing, and every row builds its task with what the combos show. (3GP格式, its twelfth format, holds
// 320*240 at 256 kb/s and 44100 Hz in its settings and 176*144 at 128 kb/s and 32000 Hz in its presets.)
TEST_F(AppAdd, SelectingRowsNeverChangesWhatTheyConvertTo)
{
    Form1->ProfileCombos().Group->SetItemIndex(5);
    Form1->ProfileCombos().Format->SetItemIndex(11);
    std::array<std::string, OptionComboCount> shown;
    for (int k = 0; k < OptionComboCount; ++k) shown[k] = Form1->ProfileCombos().Options[k]->GetText();
    AddOne(FixtureFile("clip2.mp4"));
    AddOne(FixtureFile("clip2.mkv"));
    ASSERT_EQ(Jobs().Count(), 2);
    const TRowColumns columns = JobSettingsColumns(Jobs().Row(1));
    for (int r : {0, 1, 0, 1, 0}) Form1->lvFiles->SetSelected(Jobs().Row(r));
    EXPECT_EQ(JobSettingsColumns(Jobs().Row(0)), columns);
    EXPECT_EQ(JobSettingsColumns(Jobs().Row(1)), columns);
    for (int k = 0; k < OptionComboCount; ++k) EXPECT_EQ(Form1->ProfileCombos().Options[k]->GetText(), shown[k]) << k;
    Form1->button28->Click();
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        ExpectOutputAsShown(Jobs().Slots()[r].Output, shown);
    }
    EXPECT_EQ(Jobs().Slots()[0].Output.FrameSize, "176*144");
}

// An add of several files keeps the window's loop going between files: the tool bar tells how many files
// were looked at, a click meanwhile starts nothing (here "清空"), and Escape ends the add after the file
// under way; the rows added stay and are the add's whole result (no box, the last row selected).
TEST_F(AppAdd, EscapeEndsALongAddAfterTheFileUnderWayKeepingItsRows)
{
    const std::string folder = Env.Temp.Path + "/in";
    ForceDirectories(folder);
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4", "d.mp4", "e.mp4", "f.mp4"})
        CopyInto(FixtureFile("clip2.mp4"), folder + "/" + name);
    Form1->Show();
    Pump();
    EXPECT_FALSE(Form1->lblAddProgress->Visible());
    std::vector<std::string> shown;
    int rows = 0;
    Form1->mmoLog->OnChange = TNotifyEvent::FromCallable([&](TObject*) {
        const auto lines = LogLines();
        const int now = int(std::count(lines.begin(), lines.end(), std::string("***Can do convert.")));
        if (now == rows)
            return;
        rows = now;
        shown.push_back(Form1->lblAddProgress->Visible() ? Form1->lblAddProgress->Caption() : "");
        if (rows == 1) {
            // A press on "清空", switched on by the first row.
            TbsSkinButton* clear = Form1->bsSkinButton8;
            TPoint p{clear->Width() / 2, clear->Height() / 2};
            ClientToScreen(clear->Handle(), &p);
            Headless()->MouseDown(mbiLeft, p);
            Headless()->MouseUp(mbiLeft, p);
        } else if (rows == 2) {
            Headless()->Key(VK_ESCAPE);
        }
        AdvanceTime(100);
    });
    Dialogs.AnswerFolder(folder);
    Form1->N21->Click();
    Form1->mmoLog->OnChange = TNotifyEvent();

    EXPECT_EQ(Jobs().Count(), 2);
    EXPECT_EQ(Column(0, jcInputFile), folder + "/f.mp4");
    EXPECT_EQ(Column(1, jcInputFile), folder + "/e.mp4");
    ASSERT_EQ(shown.size(), 2u);
    for (const std::string& text : shown) {
        EXPECT_EQ(text.rfind("正在添加文件：已查看 ", 0), 0u) << text;
        EXPECT_NE(text.find(" / 6，按 Esc 键停止"), std::string::npos) << text;
    }
    EXPECT_FALSE(Form1->lblAddProgress->Visible());
    EXPECT_TRUE(Prompts().empty());
    EXPECT_EQ(Form1->lvFiles->Selected(), Jobs().Row(1));
    EXPECT_TRUE(Form1->GroupEnabled(jgClear));
}

// Escape ending an add that left files out: the box names them, and first says that the add was stopped
// and how many files were not looked at.
TEST_F(AppAdd, EscapeAfterAFileLeftOutSaysTheAddStoppedAndHowManyFilesWereNotLookedAt)
{
    const std::string folder = Env.Temp.Path + "/in";
    ForceDirectories(folder);
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4", "d.mp4", "e.mp4", "f.mp4"})
        CopyInto(FixtureFile("clip2.mp4"), folder + "/" + name);
    // Looked at first (a folder is added from its last file): no media.
    WriteText(folder + "/z notes.mp4", "no media");
    Form1->Show();
    Pump();
    int rows = 0;
    Form1->mmoLog->OnChange = TNotifyEvent::FromCallable([&](TObject*) {
        const auto lines = LogLines();
        const int now = int(std::count(lines.begin(), lines.end(), std::string("***Can do convert.")));
        if (now == rows)
            return;
        rows = now;
        if (rows == 2)
            Headless()->Key(VK_ESCAPE);
        AdvanceTime(100);
    });
    Dialogs.AnswerFolder(folder);
    Form1->N21->Click();
    Form1->mmoLog->OnChange = TNotifyEvent();

    // z, f and e were looked at; d, c, b and a were not.
    EXPECT_EQ(Jobs().Count(), 2);
    ASSERT_EQ(Prompts().size(), 1u);
    const std::string box = Prompts()[0];
    EXPECT_EQ(box.rfind("提示: 添加已停止：按下了 Esc 键，还有 4 个文件没有查看\n以下文件没有添加：\n" + folder +
                            "/z notes.mp4：",
                        0),
              0u)
        << box;
    EXPECT_EQ(std::count(box.begin(), box.end(), '\n'), 2) << box;
    EXPECT_EQ(Form1->lvFiles->Selected(), Jobs().Row(1));
}

using AppEdit = AppWindow;

TEST_F(AppEdit, RemovingMovingAndClearingKeepRowsSlotsAndTasksTogether)
{
    Dialogs.AnswerMessage(mrOk);
    Form1->btnRemove->Click();
    EXPECT_EQ(Dialogs.Text(), "message 提示 mtInformation [mbOK] 请先选择您需要删除的项目！ -> 1");
    EXPECT_TRUE(Boxes.Boxes.empty());
    for (const char* f : {"clip2.mp4", "clip2.mkv", "clip2.avi"}) AddOne(FixtureFile(f));
    ASSERT_EQ(Jobs().Count(), 3);

    // Remove #2: rows 1 and 3 stay, numbered 1 and 2, over two tasks.
    Form1->lvFiles->SetSelected(Jobs().Row(1));
    Form1->bsSkinButton7->Click();
    ASSERT_EQ(Jobs().Count(), 2);
    EXPECT_EQ(Form1->FFConv->TasksCount(), 2);
    EXPECT_EQ(Column(0, jcInputFile), FixtureFile("clip2.mp4"));
    EXPECT_EQ(Column(1, jcInputFile), FixtureFile("clip2.avi"));
    EXPECT_EQ(Column(1, jcTaskNumber), "2");
    EXPECT_EQ(Form1->lvFiles->Selected(), Jobs().Row(0));
    EXPECT_EQ(Jobs().Slots().size(), 2u);

    // Move the first down: whole rows and slots swap, the moved row stays selected; at the end nothing moves.
    const std::string firstOutput = Jobs().Slots()[0].Output.FileName;
    Form1->bsSkinButton4->Click();
    EXPECT_EQ(Column(1, jcInputFile), FixtureFile("clip2.mp4"));
    EXPECT_EQ(Jobs().Slots()[1].Output.FileName, firstOutput);
    EXPECT_EQ(Form1->lvFiles->Selected(), Jobs().Row(1));
    Form1->bsSkinButton4->Click();
    EXPECT_EQ(Column(1, jcInputFile), FixtureFile("clip2.mp4"));

    // Removing the moved row removes its own task: the other one stays task 1.
    Form1->btnRemove->Click();
    ASSERT_EQ(Jobs().Count(), 1);
    EXPECT_EQ(Column(0, jcInputFile), FixtureFile("clip2.avi"));
    EXPECT_EQ(Form1->FFConv->TasksCount(), 1);

    Form1->bsSkinButton8->Click();
    EXPECT_EQ(Jobs().Count(), 0);
    EXPECT_EQ(Form1->FFConv->TasksCount(), 0);
    EXPECT_TRUE(Form1->bsSkinPanel5->Visible());
    for (TJobGroup g : {jgRemove, jgRename, jgClear, jgStart}) EXPECT_FALSE(Form1->GroupEnabled(g)) << g;
}

// The program's prompts are the skinned box in the main skin, its button in the program's language.
TEST_F(AppEdit, APromptIsTheSkinnedBoxInTheProgramsSkinAndLanguage)
{
    Dialogs.AnswerReal(dkMessage);
    std::string caption, text, button;
    TbsSkinData* frameSkin = nullptr;
    Dialogs.OnShown = [&](TbsDialogKind, TForm* f) {
        caption = f->Caption();
        if (auto* m = dynamic_cast<TbsMessageForm*>(f)) {
            text = m->Message->Caption();
            frameSkin = m->BSF->SkinData();
        }
        if (auto* ok = dynamic_cast<TbsSkinButton*>(f->FindComponent("OK"))) button = ok->Caption();
        f->SetModalResult(mrOk);
    };
    Form1->btnRemove->Click();
    EXPECT_EQ(caption, "提示");
    EXPECT_EQ(text, "请先选择您需要删除的项目！");
    EXPECT_EQ(button, "确定");
    EXPECT_EQ(frameSkin, Form1->bsSkinData1);
    EXPECT_FALSE(Form1->bsSkinData1->Empty);
    EXPECT_TRUE(Boxes.Boxes.empty());
}

// While a device-group or format list is open the arrow keys only move its highlight: the selected job
// keeps its profile and the keyboard stays with the list (no handler sends it to the job list); Enter
// takes the highlighted item for the job.
TEST_F(AppEdit, ArrowsInAnOpenFormatListMoveItsHighlightOnlyAndEnterTakesIt)
{
    Form1->Show();
    Pump();
    AddOne(FixtureFile("clip2.mp4"));
    ASSERT_EQ(Jobs().Count(), 1);
    Form1->lvFiles->SetSelected(Jobs().Row(0));
    Pump();
    TbsSkinOfficeComboBox* format = Form1->bsSkinOfficeComboBox1;
    const int group = Form1->bsSkinOfficeComboBox2->ItemIndex(), before = format->ItemIndex();
    ASSERT_GE(format->Items()->Count(), before + 3);
    const std::string category = Column(0, jcCategoryCode);
    format->SetFocus();
    Pump();
    Headless()->Key(VK_DOWN, false, false, true);
    Pump();
    ASSERT_TRUE(format->IsPopupVisible());
    for (int i = 0; i < 2; ++i) {
        Headless()->Key(VK_DOWN);
        Pump();
    }
    EXPECT_TRUE(format->IsPopupVisible());
    EXPECT_TRUE(format->Focused());
    EXPECT_EQ(format->FListBox->ItemIndex(), before + 2);
    EXPECT_EQ(format->ItemIndex(), before + 2);
    EXPECT_EQ(Column(0, jcCategoryCode), category);
    EXPECT_EQ(Form1->lvFiles->Selected(), Jobs().Row(0));
    Headless()->Key(VK_RETURN);
    Pump();
    EXPECT_FALSE(format->IsPopupVisible());
    EXPECT_EQ(format->ItemIndex(), before + 2);
    EXPECT_EQ(Column(0, jcCategoryCode), std::to_string((group + 1) * 100 + before + 2));
    EXPECT_EQ(Form1->lvFiles->Selected(), Jobs().Row(0));
}

// The mouse wheel scrolls an open device-group or format list, as it scrolls any list: its items move
// under the pointer, the highlight and the choice stay; the list closed, the wheel steps the choice.
TEST_F(AppEdit, TheWheelScrollsAnOpenGroupOrFormatList)
{
    Form1->Show();
    Pump();
    for (TbsSkinOfficeComboBox* combo : {Form1->bsSkinOfficeComboBox2, Form1->bsSkinOfficeComboBox1}) {
        SCOPED_TRACE(combo->Name());
        const int chosen = combo->ItemIndex();
        // A click on the combo's button opens its list.
        const TPoint button = combo->ClientToScreen(TPoint{combo->Width() - 8, combo->Height() / 2});
        Headless()->Click(button);
        Pump();
        ASSERT_TRUE(combo->IsPopupVisible());
        TbsSkinOfficeListBox* list = combo->FListBox;
        const TPoint inList = list->ClientToScreen(TPoint{list->Width() / 2, list->Height() / 2});
        const int offset = list->ScrollOffset(), highlight = list->ItemIndex();
        Headless()->Wheel(-WHEEL_DELTA, inList);
        Pump();
        EXPECT_GT(list->ScrollOffset(), offset) << "a notch down shows later items";
        EXPECT_EQ(list->ItemIndex(), highlight);
        EXPECT_TRUE(combo->IsPopupVisible());
        Headless()->Wheel(WHEEL_DELTA, inList);
        Pump();
        EXPECT_EQ(list->ScrollOffset(), offset) << "a notch up goes back";
        Headless()->Key(VK_ESCAPE);
        Pump();
        EXPECT_FALSE(combo->IsPopupVisible());
        EXPECT_EQ(combo->ItemIndex(), chosen);
    }
}

using AppRename = AppWindow;

TEST_F(AppRename, TheEditorTakesANameWithoutExtensionAndRefusesBadOnes)
{
    Dialogs.AnswerMessage(mrOk);
    Form1->bsSkinButton21->Click();
    EXPECT_EQ(Dialogs.Text(), "message 提示 mtInformation [mbOK] 请先选中您需要重命名的项目！ -> 1");
    EXPECT_TRUE(Boxes.Boxes.empty());
    AddOne(FixtureFile("clip2.mp4"));
    AddOne(FixtureFile("clip2.mkv"));
    Form1->lvFiles->SetSelected(Jobs().Row(0));
    Form1->lvFilesDblClick(nullptr);
    ASSERT_TRUE(Form1->edt->Visible());
    const std::string ext = ExtractFileExt(Column(0, jcOutputFile));
    EXPECT_EQ(Form1->edt->Text() + ext, Column(0, jcOutputFile));

    // Each refusal says why; the editor stays with the typed text and the row keeps its name.
    const std::string other = Column(1, jcOutputFile);
    const std::string own = Column(0, jcOutputFile);
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"", "文件名不能为空！"},
        {".", "文件名不能是“.”或“..”！"},
        {"..", "文件名不能是“.”或“..”！"},
        {"a/b", "文件名不能包含字符“/”！"},
        {std::string(300, 'x'), "文件名太长！"},
        {other.substr(0, other.size() - ext.size()), "列表中已有输出文件名为“" + other + "”的项目！"},
    };
    for (const auto& [bad, why] : refused) {
        Dialogs.Clear();
        Form1->edt->SetText(bad);
        Form1->edtExit(nullptr);
        EXPECT_TRUE(Form1->edt->Visible()) << bad;
        EXPECT_EQ(Form1->edt->Text(), bad);
        EXPECT_EQ(Prompts(), std::vector<std::string>{"提示: " + why}) << bad;
        EXPECT_EQ(Column(0, jcOutputFile), own);
    }
    // The selection moved while the editor was open: the name goes to the row the editing began on.
    Dialogs.Clear();
    Form1->lvFiles->SetSelected(Jobs().Row(1));
    Form1->edt->SetText("holiday.avi");
    Form1->edtExit(nullptr);
    EXPECT_TRUE(Prompts().empty());
    EXPECT_FALSE(Form1->edt->Visible());
    EXPECT_EQ(Column(0, jcOutputFile), "holiday.avi" + ext);
    EXPECT_EQ(Column(1, jcOutputFile), other);
    EXPECT_EQ(Jobs().Slots()[0].Output.FileName, Form1->Video_OutPut_Folder_Edit->Text() + "/holiday.avi" + ext);

    // The row went away while the editor was open: the user is told the name was not used.
    Form1->lvFiles->SetSelected(Jobs().Row(0));
    Form1->lvFilesDblClick(nullptr);
    Form1->edt->SetText("later");
    Jobs().Remove(0);
    Form1->edtExit(nullptr);
    EXPECT_FALSE(Form1->edt->Visible());
    EXPECT_EQ(Prompts(), std::vector<std::string>{"提示: 要重命名的项目已不在列表中，“later”没有使用。"});
}

using AppOptions = AppWindow;

TEST_F(AppOptions, OkWritesTheSectionAndCancelRestoresEveryChoice)
{
    Form5->FormShow(nullptr);
    Form5->bsSkinCheckRadioBox2->SetChecked(true);  // "自动关闭计算机"
    Form5->bsSkinCheckRadioBox8->SetChecked(true);
    Form5->bsSkinCheckRadioBox8Click(nullptr);
    Form5->SetModalResult(mrCancel);
    TCloseAction action = caHide;
    Form5->FormClose(nullptr, action);
    EXPECT_TRUE(Form5->bsSkinCheckRadioBox1->Checked());
    EXPECT_FALSE(Form5->bsSkinCheckRadioBox8->Checked());
    EXPECT_NE(ReadText(Env.IniPath()).find("After_Done=0"), std::string::npos);

    Form5->FormShow(nullptr);
    Form5->bsSkinCheckRadioBox5->SetChecked(true);  // "不进行任何操作"
    Form5->bsSkinCheckRadioBox10->SetChecked(true);
    Form5->bsSkinComboBox2->SetItemIndex(3);
    Form5->bsSkinButton6->Click();
    Form5->FormClose(nullptr, action);
    const std::string ini = ReadText(Env.IniPath());
    EXPECT_NE(ini.find("After_Done=3"), std::string::npos);
    EXPECT_NE(ini.find("Thread_Priority=1"), std::string::npos);
    EXPECT_NE(ini.find("Thread_Count=4"), std::string::npos);
    EXPECT_TRUE(Form5->bsSkinCheckRadioBox5->Checked());
}

// What the run is handed is what the dialog's controls show: the files at once only in thread mode and
// only "1" to "19", the checked priority and after-done boxes, the output and preview boxes.
TEST_F(AppOptions, TheRunIsHandedWhatTheControlsShow)
{
    struct TCase {
        const char* What;
        std::function<void()> Set;
        int Threads;
        TThreadPriority Priority;
        TAfterDone AfterDone;
        bool Overwrite, Preview;
    };
    auto threads = [](bool Mode, const char* Text) {
        return [=] {
            Form5->bsSkinCheckRadioBox7->SetChecked(Mode);
            Form5->bsSkinComboBox2->SetText(Text);
        };
    };
    auto check = [](TbsSkinCheckRadioBox* TForm5::*Box) { return [=] { (Form5->*Box)->SetChecked(true); }; };
    const TCase cases[] = {
        {"as built", [] {}, 1, tpNormal, adOpenFolder, false, false},
        {"four at once", threads(true, "4"), 4, tpNormal, adOpenFolder, false, false},
        {"nineteen at once", threads(true, "19"), 19, tpNormal, adOpenFolder, false, false},
        {"twenty", threads(true, "20"), 1, tpNormal, adOpenFolder, false, false},
        {"no number", threads(true, "4x"), 1, tpNormal, adOpenFolder, false, false},
        {"thread mode off", threads(false, "4"), 1, tpNormal, adOpenFolder, false, false},
        {"idle", check(&TForm5::bsSkinCheckRadioBox9), 1, tpIdle, adOpenFolder, false, false},
        {"lowest", check(&TForm5::bsSkinCheckRadioBox10), 1, tpLowest, adOpenFolder, false, false},
        {"lower", check(&TForm5::bsSkinCheckRadioBox11), 1, tpLower, adOpenFolder, false, false},
        {"power off", check(&TForm5::bsSkinCheckRadioBox2), 1, tpNormal, adPowerOff, false, false},
        {"sound", check(&TForm5::bsSkinCheckRadioBox4), 1, tpNormal, adPlaySound, false, false},
        {"nothing", check(&TForm5::bsSkinCheckRadioBox5), 1, tpNormal, adNothing, false, false},
        {"overwrite", check(&TForm5::bsSkinCheckRadioBox3), 1, tpNormal, adOpenFolder, true, false},
        {"preview", check(&TForm5::bsSkinCheckRadioBox8), 1, tpNormal, adOpenFolder, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        if (&c != cases) {  // a fresh start for each case
            TearDown();
            SetUp();
        }
        c.Set();
        const TRunOptions o = Form1->RunOptions();
        EXPECT_EQ(o.Threads, c.Threads);
        EXPECT_EQ(o.Priority, std::optional<TThreadPriority>(c.Priority));
        EXPECT_EQ(o.AfterDone, c.AfterDone);
        EXPECT_EQ(o.Overwrite, c.Overwrite);
        EXPECT_EQ(o.Preview, c.Preview);
    }
}

// The About box and the options dialog are built without windows; shown, or with a window asked for first,
// each has its designed client area inside the skin frame: the About box in the middle of the desktop, the
// options dialog over the main window with its pages laid out under their tabs.
TEST_F(AppOptions, TheAboutBoxAndTheOptionsGetTheirWindowsWhenNeededAtTheDesignedPlaceAndSize)
{
    EXPECT_FALSE(Form2->HandleAllocated());
    EXPECT_FALSE(Form5->HandleAllocated());
    struct TCase {
        const char* What;
        int First;  // the form whose window is asked for before the dialogs are shown: 2, 5 or none (0)
    };
    auto geometry = [](TControl* C) {
        return std::to_string(C->Left()) + "," + std::to_string(C->Top()) + " " + std::to_string(C->Width()) + "x" +
               std::to_string(C->Height()) + " client " + std::to_string(C->ClientWidth()) + "x" +
               std::to_string(C->ClientHeight());
    };
    const TCase cases[] = {{"shown", 0}, {"About box window asked for first", 2}, {"options window asked for first", 5}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        if (&c != cases) {  // a fresh start for each case
            TearDown();
            SetUp();
        }
        // Before the window the pages already lie under their tabs.
        EXPECT_EQ(geometry(Form5->bsSkinTabSheet2), "2,22 467x354 client 467x354");
        if (c.First) {
            TForm* first = c.First == 2 ? static_cast<TForm*>(Form2) : Form5;
            EXPECT_NE(first->Handle(), HWND(0));
            EXPECT_EQ(geometry(first), first == Form2 ? "0,0 376x272 client 368x238" : "0,0 534x498 client 526x464");
            EXPECT_EQ(geometry(Form5->bsSkinTabSheet2), "2,22 467x354 client 467x354");
        }
        Form2->Show();
        Form5->Show();
        Pump();
        EXPECT_EQ(geometry(Form2), "324,234 376x272 client 368x238");
        EXPECT_EQ(geometry(Form5), "150,12 534x498 client 526x464");
        EXPECT_EQ(geometry(Form5->bsSkinTabSheet2), "2,22 467x354 client 467x354");
        EXPECT_EQ(geometry(Form5->bsSkinTabSheet1), "2,22 467x354 client 467x354");
        Form2->Hide();
        Form5->Hide();
    }
}

using AppSkin = AppWindow;

TEST_F(AppSkin, TheChooserRunsAndTheIndexIsWrittenEitherWay)
{
    TbsDialogRecorder dialogs;
    TbsDialogHandlerScope scope(&dialogs);
    struct TCase {
        const char* What;
        std::optional<int> Chosen;  // the chooser's answer; none: cancelled
        void (TForm1::*Handler)(TObject*);
        const char* Line;
    };
    const TCase cases[] = {
        {"the stored skin chosen", 0, &TForm1::bsSkinButton9Click, "skin Select skin index=0 -> 1 index=0"},
        {"cancelled", std::nullopt, &TForm1::bsSkinButton9Click, "skin Select skin index=0 -> 0"},
        {"the unbound menu handler", 0, &TForm1::N23Click, "skin Select skin index=0 -> 1 index=0"},
    };
    for (const TCase& c : cases) {
        // Another index in the file: the writer puts the current one back in either case.
        WriteText(Env.IniPath(), "[Skin]\nSetSkin=5\n");
        dialogs.Clear();
        if (c.Chosen)
            dialogs.AnswerSkin(*c.Chosen);
        else
            dialogs.AnswerCancel(dkSkin);
        (Form1->*c.Handler)(nullptr);
        EXPECT_EQ(Form1->bsSkinData1->SkinIndex(), 0) << c.What;
        EXPECT_EQ(ReadText(Env.IniPath()), "[Skin]\nSetSkin=0\n") << c.What;
        EXPECT_EQ(dialogs.Lines(), std::vector<std::string>{c.Line}) << c.What;
        EXPECT_EQ(Form1->ClientWidth(), 827) << c.What;
        EXPECT_EQ(Form1->ClientHeight(), 489) << c.What;
    }
}

using AppMenus = AppWindow;

TEST_F(AppMenus, TheMenusHoldTheirEntriesAndLinksGoThroughTheSystemActions)
{
    int entries = 0, separators = 0;
    TMenuItem* root = Form1->bsSkinMainMenu1->Items();
    ASSERT_EQ(root->Count(), 4);
    for (int i = 0; i < root->Count(); ++i)
        for (int j = 0; j < root->Items(i)->Count(); ++j) {
            ++entries;
            if (root->Items(i)->Items(j)->Caption() == "-") ++separators;
        }
    EXPECT_EQ(entries, 24);
    EXPECT_EQ(separators, 6);
    for (TMenuItem* off : {Form1->N13, Form1->N14, Form1->N26, Form1->N7, Form1->N8, Form1->N10, Form1->N11})
        EXPECT_FALSE(off->Enabled()) << off->Caption();
    EXPECT_EQ(Form1->N15->ShortCut(), TShortCut(VK_F1));

    // 帮助系统 (F1) opens the bundled help page, as the hidden help button does.
    Form1->N15->Click();
    Form1->N19->Click();
    Form1->EMAIL1->Click();
    Form1->Button1->Click();
    Form1->bsSkinButton6->Click();
    const auto lines = Actions.Lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "open-document " + AppFolder() + "help.html");
    EXPECT_EQ(lines[1], std::string("open-url ") + ProductSiteUrl);
    EXPECT_EQ(lines[2], std::string("open-url mailto:") + SupportMailAddress);
    EXPECT_EQ(lines[3], "open-document " + AppFolder() + "help.html");
    EXPECT_EQ(lines[4], "open-folder " + Env.OutputFolder());
}

using AppKeys = AppWindow;

// Tab goes only to controls the user can see (none on the hidden panels, none under the splash picture
// while the list is empty), each of which looks different while it has the focus: from a fresh start, and
// with a job in the list.
TEST_F(AppKeys, TabGoesOnlyToControlsInSightEachShowingItsFocus)
{
    Form1->Show();
    Pump();
    const HWND window = Form1->Handle();
    auto inHidden = [&](TControl* c) {
        for (; c; c = c->Parent())
            if (c == Form1->Panel1 || c == Form1->Panel5 || c == Form1->Panel4 || c == Form1->bsSkinPanel4 ||
                (c == Form1->bsSkinPanel1 && Jobs().Count() == 0))
                return true;
        return false;
    };
    // The part of the window a control covers, as the window shows it.
    auto look = [&](TWinControl* c) {
        TPoint p{0, 0};
        ClientToScreen(c->Handle(), &p);
        TRect w;
        GetWindowRect(window, &w);
        const TSurfacePtr s = CaptureWindowSurface(window);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < c->Height(); ++y)
            for (int x = 0; x < c->Width(); ++x) {
                const uint8_t* px = s->ScanLine(p.Y - w.Top + y) + (p.X - w.Left + x) * 4;
                pixels.push_back(uint32_t(px[2]) << 16 | uint32_t(px[1]) << 8 | px[0]);
            }
        return pixels;
    };
    auto tabStops = [&] {
        std::vector<TWinControl*> stops;
        for (int press = 0; press < 80; ++press) {
            Headless()->Key(VK_TAB);
            Pump();
            TWinControl* c = Form1->ActiveControl();
            EXPECT_TRUE(c) << "Tab " << press + 1;
            if (!c)
                break;
            EXPECT_FALSE(inHidden(c)) << "Tab " << press + 1 << " reached " << c->Name();
            EXPECT_FALSE(WindowShowsNothing(c->Handle())) << c->Name();
            if (std::find(stops.begin(), stops.end(), c) == stops.end())
                stops.push_back(c);
        }
        std::string names;
        for (TWinControl* c : stops)
            names += c->Name() + " ";
        std::printf("tab stops: %s\n", names.c_str());
        // Each stop, focused and not.
        for (TWinControl* c : stops) {
            c->SetFocus();
            Pump();
            const std::vector<uint32_t> focused = look(c);
            (c == Form1->bsSkinButton6 ? Form1->bsSkinButton19 : Form1->bsSkinButton6)->SetFocus();
            Pump();
            EXPECT_NE(look(c), focused) << c->Name() << " shows no focus";
        }
        return stops;
    };
    const auto has = [](const std::vector<TWinControl*>& Stops, TWinControl* C) {
        return std::find(Stops.begin(), Stops.end(), C) != Stops.end();
    };
    const std::vector<TWinControl*> fresh = tabStops();
    EXPECT_TRUE(has(fresh, Form1->bsSkinButton19));
    EXPECT_TRUE(has(fresh, Form1->bsSkinButton6));
    EXPECT_FALSE(has(fresh, Form1->lvFiles));
    AddOne(FixtureFile("clip2.mp4"));
    Pump();
    const std::vector<TWinControl*> withJob = tabStops();
    for (TWinControl* c :
         {static_cast<TWinControl*>(Form1->lvFiles), static_cast<TWinControl*>(Form1->bsSkinButton2),
          static_cast<TWinControl*>(Form1->bsSkinButton7), static_cast<TWinControl*>(Form1->bsSkinButton8)})
        EXPECT_TRUE(has(withJob, c)) << c->Name();
}

}  // namespace
