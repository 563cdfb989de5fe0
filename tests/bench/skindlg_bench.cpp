// The skinned dialogs on the headless backend with the default skin, each measurement beside its peer in the
// same run (the two alternate, so a busy machine slows both alike); the counter "ratio" is ours over the
// peer's:
//   MessageBox   MessageDlg2 as the program calls it, from the call to the first presented paint, closed by
//                a queued Enter; against a form built in code with the same frame, label, icon and button,
//                shown and closed the same way
#include <benchmark/benchmark.h>

#include <chrono>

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
#include "bsSkinForm.h"

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point A, TClock::time_point B) { return std::chrono::duration<double>(B - A).count(); }

template <class TOurs, class TPeer>
void Compare(benchmark::State& St, TOurs&& Ours, TPeer&& Peer)
{
    double ours = 0, peer = 0;
    int64_t n = 0;
    for (auto _ : St) {
        const auto t0 = TClock::now();
        Ours();
        const auto t1 = TClock::now();
        Peer();
        const auto t2 = TClock::now();
        ours += Seconds(t0, t1);
        peer += Seconds(t1, t2);
        ++n;
        St.SetIterationTime(Seconds(t0, t1));
    }
    St.counters["ours_us"] = 1e6 * ours / double(n);
    St.counters["peer_us"] = 1e6 * peer / double(n);
    St.counters["ratio"] = ours / peer;
}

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

}   // namespace

BENCHMARK(MessageBox)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
