// The preset and legacy dialogs on the headless backend, each measurement beside its peer in the same run
// (they alternate, so a busy machine slows both alike); the counter "ratio" is ours over the peer's:
//   OpenPresetDialog  "设置..." on the selected row of 100 jobs until the dialog's first complete paint,
//                     against showing and painting a plain form with the same controls (eight combo boxes
//                     holding the same items, six labels, two captioned panels, two buttons); ratio_cancel is
//                     what follows "取消" once the dialog is hidden (the restore of the row and the settings, the
//                     row's repaint) against the same show
//   BuildLegacyDialog the legacy dialog built with its creation chain and freed, against the main window
//                     built (builder and creation handler) and freed; ratio_heap compares the heap each
//                     holds while it exists
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Headless.h"
#include "JobList.h"
#include "MessageLoop.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "SystemActions.h"
#include "Threads.h"
#include "Unit1.h"
#include "Unit6.h"
#include "Unit7.h"
#include "Window.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinCtrls.h"
#include "bsSkinExCtrls.h"

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point A, TClock::time_point B) { return std::chrono::duration<double>(B - A).count(); }

// The program's forms on the headless backend, with their settings in a temporary home.
struct TProgram {
    TSystemActionsRecorder Actions;
    std::string Home;
    TProgram()
    {
        char buffer[] = "/tmp/dialogbench-XXXXXX";
        Home = mkdtemp(buffer);
        setenv("HOME", Home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (Home + "/.config").c_str(), 1);
        SetSystemActions(&Actions);
        TPlatform::InitHeadless();
        InitApplication();
        CreateProgramForms();
    }
    ~TProgram()
    {
        bool canClose = true;
        Form1->FormCloseQuery(Form1, canClose);
        DoneApplication();
        TPlatform::Shutdown();
        SetSystemActions(nullptr);
        std::system(("rm -rf '" + Home + "'").c_str());
    }
};

// Rows as the add leaves them, with the profile the main window shows; the middle one selected.
void AddRows(int Count)
{
    TJobList* jobs = Form1->Jobs();
    for (int i = 0; i < Count; ++i) {
        TNewJobRow r;
        r.InputFile = "/clips/clip" + std::to_string(i) + ".mp4";
        r.OutputFile = "clip" + std::to_string(i) + ".mp4";
        r.TaskIndex = i;
        r.CategoryCode = CategoryCode(Form1->bsSkinOfficeComboBox2->ItemIndex(), Form1->bsSkinOfficeComboBox1->ItemIndex());
        r.PresetCode = PresetCodeOfCombos(Form1->ProfileCombos().Options);
        jobs->Append(r, TOptionSlot{});
    }
    Form1->lvFiles->SetSelected(jobs->Row(Count / 2));
}

// The plain form: the dialog's controls as platform controls with the same items.
TForm* PlainDialog()
{
    TForm* f = new TForm(Application);
    f->SetBounds(0, 0, Form7->Width(), Form7->Height());
    auto combo = [&](TWinControl* parent, TControl* like, const std::vector<std::string>& items) {
        auto* c = new TComboBox(f);
        c->SetParent(parent);
        c->SetBounds(like->Left(), like->Top(), like->Width(), like->Height());
        for (const std::string& item : items) c->Items()->Add(item);
        c->SetItemIndex(0);
    };
    auto office = [](TbsSkinOfficeComboBox* c) {
        std::vector<std::string> items;
        for (int i = 0; i < c->Items()->Count(); ++i) items.push_back(c->Items()->Items(i)->Caption());
        return items;
    };
    auto strings = [](TbsSkinComboBox* c) {
        std::vector<std::string> items;
        for (int i = 0; i < c->Items()->Count(); ++i) items.push_back(c->Items()->Strings(i));
        return items;
    };
    combo(f, Form7->bsSkinOfficeComboBox2, office(Form7->bsSkinOfficeComboBox2));
    combo(f, Form7->bsSkinOfficeComboBox1, office(Form7->bsSkinOfficeComboBox1));
    for (TbsSkinPanel* panel : {Form7->bsSkinPanel4, Form7->bsSkinPanel1}) {
        auto* p = new TPanel(f);
        p->SetParent(f);
        p->SetBounds(panel->Left(), panel->Top(), panel->Width(), panel->Height());
        p->SetCaption(panel->Caption());
        for (int i = 0; i < panel->ControlCount(); ++i) {
            TControl* c = panel->Controls(i);
            if (auto* k = dynamic_cast<TbsSkinComboBox*>(c)) {
                combo(p, k, strings(k));
            } else if (auto* l = dynamic_cast<TbsSkinTextLabel*>(c)) {
                auto* label = new TLabel(f);
                label->SetParent(p);
                label->SetBounds(l->Left(), l->Top(), l->Width(), l->Height());
                label->SetCaption(Trim(l->Lines()->Text()));
            }
        }
    }
    for (TbsSkinButton* b : {Form7->bsSkinButton2, Form7->bsSkinButton3}) {
        auto* button = new TButton(f);
        button->SetParent(f);
        button->SetBounds(b->Left(), b->Top(), b->Width(), b->Height());
        button->SetCaption(b->Caption());
    }
    return f;
}

// The window's first complete paint: its frame, its client and every child window's, all that is waiting.
// (UpdateWindow paints the window alone; its controls would wait for the next turn of the message loop.)
void PaintWhole(HWND H) { RedrawWindow(H, nullptr, 0, RDW_UPDATENOW | RDW_ALLCHILDREN); }

void OpenPresetDialog(benchmark::State& St)
{
    TProgram program;
    AddRows(100);
    double open = 0, cancel = 0, peer = 0;
    int64_t n = 0;
    TClock::time_point t0, t1, t2;
    // The dialog hides as its modal loop ends; the restore and the row's repaint follow.
    Form7->OnHide = TNotifyEvent::FromCallable([&](TObject*) { t2 = TClock::now(); });
    for (auto _ : St) {
        Dispatcher().Post([&] {
            PaintWhole(Form7->Handle());
            t1 = TClock::now();
            Form7->bsSkinButton3->Click();
        });
        t0 = TClock::now();
        Form1->bsSkinButton24->Click();
        const auto t3 = TClock::now();

        TForm* plain = PlainDialog();
        const auto t4 = TClock::now();
        plain->Show();
        PaintWhole(plain->Handle());
        const auto t5 = TClock::now();
        plain->Free();
        ProcessPendingMessages();

        open += Seconds(t0, t1);
        cancel += Seconds(t2, t3);
        peer += Seconds(t4, t5);
        ++n;
        St.SetIterationTime(Seconds(t0, t1));
    }
    St.counters["ours_us"] = 1e6 * open / double(n);
    St.counters["cancel_us"] = 1e6 * cancel / double(n);
    St.counters["peer_us"] = 1e6 * peer / double(n);
    St.counters["ratio"] = open / peer;
    St.counters["ratio_cancel"] = cancel / peer;
}
BENCHMARK(OpenPresetDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

size_t HeapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

void BuildLegacyDialog(benchmark::State& St)
{
    char buffer[] = "/tmp/dialogbench-XXXXXX";
    const std::string home = mkdtemp(buffer);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    TSystemActionsRecorder actions;
    SetSystemActions(&actions);
    double ours = 0, peer = 0;
    size_t oursHeap = 0, peerHeap = 0;
    int64_t n = 0;
    for (auto _ : St) {
        // One main window at a time: it is built first, the legacy dialog beside it.
        TPlatform::InitHeadless();
        InitApplication();
        size_t before = HeapInUse();
        const auto t0 = TClock::now();
        Application->CreateForm(Form1);
        const auto t1 = TClock::now();
        peerHeap += HeapInUse() - before;

        before = HeapInUse();
        const auto t2 = TClock::now();
        TForm6* legacy = TCustomForm::Create<TForm6>(nullptr);
        const auto t3 = TClock::now();
        oursHeap += HeapInUse() - before;
        const auto t4 = TClock::now();
        legacy->Free();
        const auto t5 = TClock::now();

        const auto t6 = TClock::now();
        bool canClose = true;
        Form1->FormCloseQuery(Form1, canClose);
        Form1->Free();
        const auto t7 = TClock::now();
        DoneApplication();
        TPlatform::Shutdown();

        ours += Seconds(t2, t3) + Seconds(t4, t5);
        peer += Seconds(t0, t1) + Seconds(t6, t7);
        ++n;
        St.SetIterationTime(Seconds(t2, t3) + Seconds(t4, t5));
    }
    SetSystemActions(nullptr);
    std::system(("rm -rf '" + home + "'").c_str());
    St.counters["ours_us"] = 1e6 * ours / double(n);
    St.counters["peer_us"] = 1e6 * peer / double(n);
    St.counters["ratio"] = ours / peer;
    St.counters["ours_heap"] = double(oursHeap) / double(n);
    St.counters["peer_heap"] = double(peerHeap) / double(n);
    St.counters["ratio_heap"] = double(oursHeap) / double(peerHeap);
}
BENCHMARK(BuildLegacyDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
