// The skinned dialogs on the headless backend with the default skin, each measurement beside its peer in the
// same run (the two alternate, so a busy machine slows both alike); the counter "ratio" is ours over the
// peer's:
//   MessageBox   MessageDlg2 as the program calls it, from the call to the first presented paint, closed by
//                a queued Enter; against a form built in code with the same frame, label, icon and button,
//                shown and closed the same way
//   OpenList, OpenReport
//                the open dialog on a folder of 10,000 files and 100 folders with the main window's 42 filter
//                rows, from the call to the first presented paint (closed from there), in list and in report
//                view; against listing the folder through the shell namespace alone (names and icon indexes);
//                counters mem_ratio: the heap the shown dialog holds over the listing's, each counted from
//                the start of its own call (ours_kb, peer_kb)
//   FilterChange another filter row chosen in the shown dialog (its list read anew) against the listing
//   SkinMove     the skin chooser moving its preview to another skin against loading that skin into a bare
//                skin data
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "AddFiles.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Headless.h"
#include "MessageLoop.h"
#include "Streams.h"
#include "bsDefaultSkin.h"
#include "bsDialogHandler.h"
#include "bsMessages.h"
#include "bsSkinCtrls.h"
#include "bsSkinData.h"
#include "bsDialogs.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinForm.h"
#include "bsSkinShellCtrls.h"
#include "bsSkinShellCtrls_Dialogs.h"
#include "bsfilectrl.h"

#include "BenchSupport.h"

namespace {

using bench::Compare;
using bench::Seconds;
using bench::TClock;

// The headless platform with the default skin loaded.
struct TEnv {
    TbsSkinData* Skin = nullptr;
    TbsCompressedStoredSkin* Stored = nullptr;
    TEnv()
    {
        TPlatform::InitHeadless();
        InitApplication();
        Stored = new TbsCompressedStoredSkin(Application);
        TReadOnlyMemoryStream s(DefaultSkinData().data(), int64_t(DefaultSkinData().size()));
        Stored->LoadFromCompressStream(&s);
        Skin = new TbsSkinData(Application);
        Skin->LoadCompressedStoredSkin(Stored);
    }
    ~TEnv()
    {
        DoneApplication();
        TPlatform::Shutdown();
    }
};

// Closes every shown dialog with a queued Enter once it has been painted.
struct TEnterCloser : TbsDialogHandler {
    void Shown(TbsDialogKind, TForm*) override { Headless()->Key(VK_RETURN); }
};

void MessageBox(benchmark::State& St)
{
    TEnv env;
    TEnterCloser closer;
    TbsDialogHandlerScope scope(&closer);
    auto* msg = new TbsSkinMessage(Application);
    msg->SetSkinData(env.Skin);
    msg->SetCtrlSkinData(env.Skin);
    const std::string text = "在该目录没有发现可以用的视频或音频文件！";
    auto peer = [&] {
        auto* f = new TForm(Application);
        f->SetBorderStyle(bsDialog);
        f->SetKeyPreview(true);
        f->SetPosition(poScreenCenter);
        auto* bsf = new TbsSkinForm(f);
        bsf->SetBorderIcons(0);
        bsf->SetSkinData(env.Skin);
        bsf->SetMenusSkinData(env.Skin);
        f->SetCaption("提示");
        auto* label = new TbsSkinStdLabel(f);
        label->SetSkinData(env.Skin);
        label->SetParent(f);
        label->SetAutoSize(true);
        label->SetCaption(text);
        label->SetBounds(50, 15, label->Width(), label->Height());
        auto* image = new TImage(f);
        image->SetParent(f);
        image->Picture()->Icon()->SetHandle(LoadIcon(0, IDI_ASTERISK));
        image->SetBounds(5, 10, 32, 32);
        auto* b = new TbsSkinButton(f);
        b->SetParent(f);
        b->SetCaption("OK");
        b->SetModalResult(mrOk);
        b->SetDefault(true);
        b->SetCancel(true);
        b->SetSkinDataName("button");
        b->SetSkinData(env.Skin);
        f->SetClientWidth(50 + label->Width() + 40);
        f->SetClientHeight(25 + label->Height() + 50);
        b->SetBounds((f->ClientWidth() - 70) / 2, f->ClientHeight() - 35, 70, 25);
        f->SetActiveControl(b);
        ShowSkinDialogModal(f, dkMessage);
        f->Free();
    };
    Compare(St, [&] { msg->MessageDlg2(text, "提示", mtInformation, {mbOK}, 0); }, peer);
}

size_t HeapInUse()
{
    const struct mallinfo2 m = ::mallinfo2();
    return m.uordblks + m.hblkhd;
}

// A folder of 10,000 files and 100 folders, made once.
const std::string& BigFolder()
{
    static const std::string folder = [] {
        const std::string f = std::filesystem::temp_directory_path().string() + "/skindlg_bench_" +
                              std::to_string(::getpid());
        std::filesystem::create_directories(f);
        for (int i = 0; i < 100; ++i)
            std::filesystem::create_directory(f + "/folder" + std::to_string(i));
        for (int i = 0; i < 10000; ++i)
            std::ofstream(f + "/clip" + std::to_string(i) + (i % 2 ? ".avi" : ".mp4"));
        std::atexit([] { std::filesystem::remove_all(BigFolder()); });
        return f;
    }();
    return folder;
}

// Lists the folder as the dialog's list needs it: every child's name and icon index.
void ListFolder(const std::string& Folder, size_t* Heap = nullptr)
{
    TShellNamespace& ns = ShellNamespace();
    const size_t before = HeapInUse();
    const TShellId id = ns.IdFromPath(Folder);
    std::vector<TShellChild> children = ns.EnumChildren(id, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
    std::vector<std::pair<std::string, int>> rows;
    rows.reserve(children.size());
    for (const TShellChild& c : children) {
        TShellId child = id;
        child.push_back(c.Name);
        rows.emplace_back(ns.DisplayName(child), ns.IconIndex(child, false, false));
    }
    if (Heap)
        *Heap = HeapInUse() - before;
    benchmark::DoNotOptimize(rows.data());
}

// The open dialog as the main window has it, on the big folder.
TbsSkinOpenDialog* BigFolderDialog(const TEnv& Env)
{
    auto* d = new TbsSkinOpenDialog(Application);
    d->SetSkinData(Env.Skin);
    d->SetCtrlSkinData(Env.Skin);
    d->SetFilter(OpenDialogFilter());
    d->SetInitialDir(BigFolder());
    return d;
}

// Runs the open dialog once; Shown runs on the presented form, which is then closed.
struct TShownStep : TbsDialogHandler {
    std::function<void(TForm*)> Step;
    void Shown(TbsDialogKind, TForm* Form) override
    {
        if (Step)
            Step(Form);
        Form->SetModalResult(mrCancel);
    }
};

void OpenDialog(benchmark::State& St, TViewStyle Style)
{
    TEnv env;
    TShownStep shown;
    TbsDialogHandlerScope scope(&shown);
    TbsSkinOpenDialog* d = BigFolderDialog(env);
    // Both heaps are counted from the start of their own call, as the listing's is: what the process keeps
    // for good after a first call (fonts, the shared icon lists) is no part of what the shown dialog holds.
    size_t ours = 0, peer = 0, base = 0;
    shown.Step = [&](TForm*) { ours = HeapInUse() - base; };
    Compare(St,
            [&] {
                d->ListViewStyle = Style;
                base = HeapInUse();
                d->Execute();
            },
            [&] { ListFolder(BigFolder(), &peer); });
    St.counters["mem_ratio"] = double(ours) / double(peer ? peer : 1);
    St.counters["ours_kb"] = double(ours) / 1024;
    St.counters["peer_kb"] = double(peer) / 1024;
    d->Free();
}

void OpenList(benchmark::State& St) { OpenDialog(St, vsList); }
void OpenReport(benchmark::State& St) { OpenDialog(St, vsReport); }

void FilterChange(benchmark::State& St)
{
    TEnv env;
    TShownStep shown;
    TbsDialogHandlerScope scope(&shown);
    TbsSkinOpenDialog* d = BigFolderDialog(env);
    shown.Step = [&](TForm* Form) {
        auto* f = static_cast<TbsOpenDlgForm*>(Form);
        int row = 0;
        Compare(St,
                [&] {
                    // All files and the AVI row in turn: each change reads the folder anew.
                    row = row == 0 ? 4 : 0;
                    f->FilterComboBox->SetItemIndex(row);
                    f->FCBChange(f->FilterComboBox);
                },
                [&] { ListFolder(BigFolder()); });
    };
    d->Execute();
    d->Free();
}

void SkinMove(benchmark::State& St)
{
    TEnv env;
    TShownStep shown;
    TbsDialogHandlerScope scope(&shown);
    auto* list = new TbsCompressedSkinList(Application);
    for (int i = 0; i < 2; ++i) {
        TReadOnlyMemoryStream s(DefaultSkinData().data(), int64_t(DefaultSkinData().size()));
        list->Skins()->Add()->Skin()->LoadFromCompressStream(&s);
    }
    auto* d = new TbsSelectSkinDialog(Application);
    d->SetSkinList(list);
    d->SetSkinData(env.Skin);
    d->SetCtrlSkinData(env.Skin);
    shown.Step = [&](TForm* Form) {
        auto* f = static_cast<TbsSelectSkinDlgForm*>(Form);
        int index = 0;
        auto* bare = new TbsSkinData(Application);
        // A stored skin decodes its payload once and keeps it: both skins are decoded before the timing, so
        // that no move of ours pays a decoding that the peer's loads are then spared.
        for (int i : {1, 0}) {
            bare->SetSkinIndex(i);
            bare->SetSkinList(list);
            bare->SetSkinList(nullptr);
        }
        Compare(St,
                [&] {
                    index = 1 - index;
                    f->SkinsListBox->SetItemIndex(index);
                    f->SLBOnChange(f->SkinsListBox);
                    ProcessPendingMessages();
                },
                [&] {
                    bare->SetSkinIndex(index);
                    bare->SetSkinList(list);
                    bare->SetSkinList(nullptr);
                });
        bare->Free();
    };
    d->Execute(0);
    d->Free();
    list->Free();
}

}   // namespace

BENCHMARK(OpenList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(OpenReport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(FilterChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SkinMove)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(MessageBox)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
