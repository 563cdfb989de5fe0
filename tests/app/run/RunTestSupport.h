// The main window built headless for the run, preview and snapshot suites: scripted open dialog and
// message boxes, recorded system actions, and helpers to add copies of fixtures and wait for the run.
#pragma once

#include "HangDeadline.h"
#include "AppTestSupport.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <algorithm>
#include <functional>
#include <csignal>

#include "AVProbe.h"
#include "FFSound.h"
#include "ComCtrls.h"
#include "Dialogs.h"
#include "JobList.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "SystemActions.h"
#include "Threads.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit5.h"
#include "bsDialogHandler.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinCtrls.h"

// Files of this process cannot grow past Bytes from now on: a write past it fails (SIGXFSZ ignored). For
// death-test children, whose end takes the limit with it.
inline void LimitFileSize(rlim_t Bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{Bytes, Bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
}

inline std::string Fixture(const std::string& Name) { return std::string(TEST_FIXTURES_DIR) + "/" + Name; }

// Records each box with what the window showed and did when it opened; OnShow runs while it is open
// (a real box pumps the queue meanwhile). A box whose text changes while it is open keeps its last text.
class TBoxes : public TMessageBoxHandler {
public:
    int Show(HWND, const std::string& Text, const std::string& Caption, UINT Type) override
    {
        Boxes.push_back(Caption + ": " + Text);
        Types.push_back(Type);
        FCaption = Caption;
        if (OnShow) OnShow();
        return IDOK;
    }
    void TextChanged(const std::string& Text) override
    {
        if (!Boxes.empty()) Boxes.back() = FCaption + ": " + Text;
        ++Changes;
    }
    std::vector<std::string> Boxes;
    std::vector<UINT> Types;
    std::function<void()> OnShow;
    int Changes = 0;

private:
    std::string FCaption;
};

// The recorder, also noting the job list's progress column at the moment of each action.
class TActions : public TSystemActionsRecorder {
public:
    bool OpenFolder(const std::string& Path) override
    {
        Snapshot();
        return TSystemActionsRecorder::OpenFolder(Path);
    }
    void PowerOff() override
    {
        Snapshot();
        TSystemActionsRecorder::PowerOff();
    }
    // Where SoundFails, the sound is told as not played: by the program's sound player finding no device.
    void PlaySound(const std::string& Path, const TSoundFailed& OnFailed) override
    {
        Snapshot();
        TSystemActionsRecorder::PlaySound(Path, OnFailed);
        if (SoundFails && OnFailed) OnFailed(TSoundFailure{ChimePlayers().front().front(), srNoDevice});
    }
    bool SoundFails = false;
    void Snapshot()
    {
        std::vector<std::string> progress;
        for (int i = 0; i < Form1->Jobs()->Count(); ++i) progress.push_back(JobColumnText(Form1->Jobs()->Row(i), jcProgress));
        ProgressAtAction.push_back(progress);
        BoxesAtAction.push_back(BoxCount ? *BoxCount : 0);
    }
    std::vector<std::vector<std::string>> ProgressAtAction;
    std::vector<size_t> BoxesAtAction;
    const size_t* BoxCount = nullptr;
};

class MainRunBase : public TAppFixture {
protected:
    void SetUp() override
    {
        TAppFixture::SetUp();
        SetSystemActions(&Actions);
        OldDialogs = SetSkinDialogHandler(&Dialogs);
        OldBoxes = SetMessageBoxHandler(&Boxes);
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
        Application->CreateForm(Form5);
        Out = Env.OutputFolder();
        BoxCount = 0;
        Actions.BoxCount = &BoxCount;
        Boxes.OnShow = [this] { BoxCount = Boxes.Boxes.size(); };
        AfterDone(3);  // nothing, unless a test says otherwise
    }
    void TearDown() override
    {
        bool canClose = false;
        if (Form1) Form1->FormCloseQuery(Form1, canClose);
        DoneApplication();
        SetSkinDialogHandler(OldDialogs);
        SetMessageBoxHandler(OldBoxes);
        SetSystemActions(nullptr);
        TPlatform::Shutdown();
    }

    // 0 open the folder, 1 power off, 2 the chime, 3 nothing.
    void AfterDone(int Index)
    {
        TbsSkinCheckRadioBox* boxes[] = {Form5->bsSkinCheckRadioBox1, Form5->bsSkinCheckRadioBox2,
                                         Form5->bsSkinCheckRadioBox4, Form5->bsSkinCheckRadioBox5};
        for (int i = 0; i < 4; ++i) boxes[i]->SetChecked(i == Index);
    }
    void Threads(const std::string& Text)
    {
        Form5->bsSkinCheckRadioBox7->SetChecked(true);
        Form5->bsSkinComboBox2->SetText(Text);
    }
    // Copies a fixture under a new name and adds it as a row.
    void AddCopy(const std::string& FixtureName, const std::string& Name)
    {
        const std::string path = Env.Temp.Path + "/in/" + Name;
        WriteText(path, ReadText(Fixture(FixtureName)));
        Dialogs.AnswerFile(path);
        Form1->btnAdd->Click();
    }
    bool WaitUntil(const std::function<bool()>& Pred, uint32_t Ms = HangMs)
    {
        return Dispatcher().WaitFor(Pred, Ms);
    }
    bool WaitForRunEnd() { return WaitUntil([] { return !Form1->Running(); }); }
    std::string Column(int Row, int Col) { return JobColumnText(Form1->Jobs()->Row(Row), Col); }
    // The start of the warning a failed task gives: the program's words, the row's files, then the reason.
    std::string FailureBoxStart(int Row)
    {
        return "澜岳rOde格式视频转换器: 转换失败！\n输入文件：" + Column(Row, jcInputFile) + "\n输出文件：" + Out +
               "/" + Column(Row, jcOutputFile) + "\n原因：";
    }
    std::vector<std::string> OutputFiles() { return OutputFilesIn(Out); }
    static std::vector<std::string> OutputFilesIn(const std::string& Folder)
    {
        std::vector<std::string> names;
        TSearchRec r;
        if (FindFirst(Folder + "/*", faAnyFile, r) == 0) {
            do
                if (r.Name != "." && r.Name != "..") names.push_back(r.Name);
            while (FindNext(r) == 0);
            FindClose(r);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    double ProbedSeconds(const std::string& File)
    {
        double seconds = -1;
        Probed(File, [&](TAVProbe* Probe) { seconds = double(Probe->FileStreamInfo().Duration) / 1000000.0; });
        return seconds;
    }
    // The video and audio streams of a file: how many of each.
    std::pair<int, int> ProbedStreams(const std::string& File)
    {
        std::pair<int, int> counts{-1, -1};
        Probed(File, [&](TAVProbe* Probe) { counts = {Probe->VideoStreamCount(), Probe->AudioStreamCount()}; });
        return counts;
    }
    // Calls Read with a probe that has loaded File (not when it cannot be loaded).
    void Probed(const std::string& File, const std::function<void(TAVProbe*)>& Read)
    {
        TAVProbe* probe = new TAVProbe(nullptr);
        if ((probe->AVLibLoaded() || probe->LoadAVLib(AppFolder() + "LibAV")) && probe->LoadFile(File)) Read(probe);
        probe->Free();
    }

    TActions Actions;
    // The skinned dialogs: the open dialog's answers.
    TbsDialogRecorder Dialogs;
    TBoxes Boxes;
    size_t BoxCount = 0;
    TbsDialogHandler* OldDialogs = nullptr;
    TMessageBoxHandler* OldBoxes = nullptr;
    std::string Out;
};

