// The picture dialogs: the preview pane, the stretch button, the pane's width and the stretch state
// carried over, pictures that cannot be shown, metafiles played in the preview, the save dialog as the
// main window has it, the seam.
#include "DlgTestSupport.h"
#include "ExtCtrls.h"
#include "Headless.h"
#include "Metafile.h"
#include "MetafileWriter.h"
#include "bsPngImageList.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinCtrls.h"
#include "bsSkinShellCtrls.h"
#include "bsSkinShellCtrls_Dialogs.h"
#include "bsfilectrl.h"
#include "HangDeadline.h"
#include "shell/ShellTestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class SkinPictureDialog : public TShellFixtureOf<TDlgFixture> {
protected:
    void SetUp() override
    {
        TShellFixtureOf<TDlgFixture>::SetUp();
        TBitmap b;
        b.SetPixelFormat(pf24bit);
        b.SetSize(400, 300);
        b.SaveToFile(P("media/a.bmp"));
        TTempFolder::WriteFile(P("media/broken.bmp"), "BM this is not a picture");
        TTempFolder::WriteFile(P("media/d.emf"), "not a metafile");
        for (const auto& [name, bytes] : {std::pair{"e.wmf", metawriter::SampleWmf()}, std::pair{"f.emf", metawriter::SampleEmf()}})
            TTempFolder::WriteFile(P(std::string("media/") + name), std::string(bytes.begin(), bytes.end()));
        Application->OnException = TExceptionEvent::FromCallable(
            [this](TObject*, const std::exception* e) { Errors.push_back(e ? e->what() : "?"); });
    }
    void TearDown() override
    {
        Application->OnException = TExceptionEvent();
        TShellFixtureOf<TDlgFixture>::TearDown();
    }
    bool Run(TbsSkinOpenPictureDialog* D, const std::function<void(TbsOpenPictureDlgForm*)>& Step)
    {
        Handler.Step = [&](TForm* f) {
            auto* pf = dynamic_cast<TbsOpenPictureDlgForm*>(f);
            ASSERT_NE(pf, nullptr);
            Step(pf);
            if (pf->ModalResult() == mrNone)
                pf->SetModalResult(mrCancel);
        };
        const bool r = D->Execute();
        Handler.Step = nullptr;
        return r;
    }
    void Select(TbsOpenPictureDlgForm* f, const std::string& Shown)
    {
        f->FileListView->ClearSelection();
        for (int i = 0; i < f->FileListView->FolderCount(); ++i)
            if (f->FileListView->FolderAt(i)->DisplayName() == Shown)
                f->FileListView->Items()->Item(i)->SetSelected(true);
        Pump();
    }
    static TSize Size(TControl* c) { return TSize{c->Width(), c->Height()}; }
    // The preview as shown on the form, the picture's own pixels inside its one-pixel edge against the
    // picture drawn on a bitmap: the number of pixels that differ.
    static int PreviewDifferences(TbsOpenPictureDlgForm* f)
    {
        TGraphic* g = f->Image->Picture()->Graphic();
        if (!g)
            return -1;
        TBitmap want;
        want.SetSize(g->Width(), g->Height());
        want.Canvas()->StretchDraw(Rect(0, 0, g->Width(), g->Height()), g);
        TSurfacePtr shot = CaptureWindowSurface(f->Handle());
        if (!shot)
            return -1;
        TRect wr;
        GetWindowRect(f->Handle(), &wr);
        const TPoint at = f->Image->ClientToScreen(TPoint{0, 0});
        int n = 0;
        for (int y = 1; y + 1 < g->Height(); ++y)
            for (int x = 1; x + 1 < g->Width(); ++x)
                n += (shot->GetPixelBGRA(at.X - wr.Left + x, at.Y - wr.Top + y) & 0xFFFFFF) !=
                     (want.Surface()->GetPixelBGRA(x, y) & 0xFFFFFF);
        return n;
    }

    std::vector<std::string> Errors;
};

TEST_F(SkinPictureDialog, ThePreviewTheStretchButtonAndWhatTheNextRunKeeps)
{
    auto* d = new TbsSkinOpenPictureDialog(Form);
    EXPECT_EQ(d->Title(), "Open picture");
    EXPECT_EQ(d->AlphaBlendValue(), 200);
    EXPECT_EQ(d->ImagePanelWidth, 190);
    EXPECT_FALSE(d->DialogStretch);
    d->SetInitialDir(P("media"));
    d->SetFilter("All|*.*");
    Run(d, [&](TbsOpenPictureDlgForm* f) {
        EXPECT_EQ(f->ClientWidth(), 550);
        EXPECT_EQ(f->ClientHeight(), 290);
        EXPECT_EQ(f->ImagePanel->Width(), 190);
        EXPECT_EQ(f->ImagePanel->Left() + 190, 550);
        EXPECT_EQ(f->Splitter->Left() + f->Splitter->Width(), f->ImagePanel->Left());
        EXPECT_EQ(f->StretchButton->ImageIndex(), 4);
        EXPECT_EQ(f->PngImgList->Count(), 5);
        EXPECT_EQ(f->StretchButton->Hint(), "Stretch Picture");
        EXPECT_EQ(f->FileNameEdit->BoundsRect(), Rect(70, 10, 350, 10 + f->FileNameEdit->Height()));
        EXPECT_EQ(f->OpenButton->Left(), 370);
        EXPECT_EQ(f->Image->Parent(), f->ScrollBox);

        // A bitmap at its natural size, the box's bars ranged over it; stretched; back.
        Select(f, "a.bmp");
        EXPECT_EQ(f->FileNameEdit->Text(), "a.bmp");
        EXPECT_EQ(Size(f->Image), (TSize{400, 300}));
        EXPECT_TRUE(f->SBHScrollBar->Visible());
        Click(f->StretchButton, 10, 10);
        EXPECT_TRUE(f->StretchButton->Down());
        EXPECT_TRUE(f->Image->Stretch());
        EXPECT_EQ(f->Image->Align(), alClient);
        Click(f->StretchButton, 10, 10);
        EXPECT_FALSE(f->Image->Stretch());
        EXPECT_EQ(Size(f->Image), (TSize{400, 300}));
        // A folder empties the edit and the image.
        Select(f, "sub");
        EXPECT_EQ(f->FileNameEdit->Text(), "");
        EXPECT_EQ(Size(f->Image), (TSize{0, 0}));
        // Files that are no pictures reach the application; the dialog stays.
        Select(f, "broken.bmp");
        Select(f, "d.emf");
        EXPECT_EQ(Errors.size(), 2u);
        if (Errors.size() == 2) {
            EXPECT_EQ(Errors[1], "Metafile is not valid");
        }
        EXPECT_EQ(f->ModalResult(), mrNone);
        // Metafiles show at their size, played on the preview.
        for (const char* name : {"e.wmf", "f.emf"}) {
            SCOPED_TRACE(name);
            Select(f, name);
            EXPECT_NE(dynamic_cast<TMetafile*>(f->Image->Picture()->Graphic()), nullptr);
            EXPECT_EQ(Size(f->Image), (TSize{160, 120}));
            EXPECT_EQ(PreviewDifferences(f), 0);
        }
        EXPECT_EQ(Errors.size(), 2u);
        // The pane made wider, the picture stretched, then cancelled.
        f->ImagePanel->SetWidth(250);
        Click(f->StretchButton, 10, 10);
    });
    EXPECT_EQ(d->ImagePanelWidth, 250);
    EXPECT_TRUE(d->DialogStretch);
    Run(d, [&](TbsOpenPictureDlgForm* f) {
        EXPECT_EQ(f->ImagePanel->Width(), 250);
        EXPECT_TRUE(f->StretchButton->Down());
        EXPECT_TRUE(f->Image->Stretch());
        Click(f->StretchButton, 10, 10);
    });
    EXPECT_FALSE(d->DialogStretch);
    // StretchPicture forces the stretched start.
    d->SetStretchPicture(true);
    Run(d, [&](TbsOpenPictureDlgForm* f) { EXPECT_TRUE(f->StretchButton->Down()); });
}

TEST_F(SkinPictureDialog, AStartNameThatCannotBeShownOpensAnEmptyPreview)
{
    auto* d = new TbsSkinOpenPictureDialog(Form);
    struct TCase {
        std::string Name;
        TSize Image;
    };
    for (const TCase& c : {TCase{"broken.bmp", {0, 0}}, TCase{"d.emf", {0, 0}}, TCase{"a.bmp", {400, 300}},
                           TCase{"missing.bmp", {0, 0}}, TCase{"e.wmf", {160, 120}}, TCase{"f.emf", {160, 120}}}) {
        d->SetFileName(P("media/" + c.Name));
        int shown = 0;
        Run(d, [&](TbsOpenPictureDlgForm* f) {
            ++shown;
            EXPECT_EQ(f->FileNameEdit->Text(), c.Name);
            EXPECT_EQ(Size(f->Image), c.Image) << c.Name;
        });
        EXPECT_EQ(shown, 1) << c.Name;
    }
    EXPECT_TRUE(Errors.empty());
}

TEST_F(SkinPictureDialog, AFifoShowsNoPreviewAndNeverHoldsTheWindow)
{
    // A FIFO named like a picture that no writer opens: selected in the list after a picture, or given as
    // the start name, it shows no preview at once and raises nothing; the dialog goes on.
    const std::string fifo = P("media/pipe.bmp");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A wait for a writer that the dialog would make is ended, once a deadline only a hang reaches has
    // passed, by writers that come and go, so that the test fails instead of hanging.
    std::atomic<bool> done{false}, released{false};
    std::thread guard([&] {
        if (PollUntil([&] { return done.load(); }))
            return;
        released = true;
        while (!done) {
            const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    auto* d = new TbsSkinOpenPictureDialog(Form);
    d->SetInitialDir(P("media"));
    d->SetFilter("All|*.*");
    Run(d, [&](TbsOpenPictureDlgForm* f) {
        Select(f, "a.bmp");
        EXPECT_EQ(Size(f->Image), (TSize{400, 300}));
        Select(f, "pipe.bmp");
        EXPECT_EQ(f->FileListView->GetSelectedFile(), fifo);
        EXPECT_EQ(f->FileNameEdit->Text(), "pipe.bmp");
        EXPECT_EQ(f->Image->Picture()->Graphic(), nullptr);
        EXPECT_EQ(Size(f->Image), (TSize{0, 0}));
        EXPECT_EQ(f->ModalResult(), mrNone);
    });
    d->SetFileName(fifo);
    int shown = 0;
    Run(d, [&](TbsOpenPictureDlgForm* f) {
        ++shown;
        EXPECT_EQ(f->FileNameEdit->Text(), "pipe.bmp");
        EXPECT_EQ(Size(f->Image), (TSize{0, 0}));
    });
    EXPECT_EQ(shown, 1);
    done = true;
    guard.join();
    EXPECT_FALSE(released) << "the dialog waited for a writer of the FIFO";
    EXPECT_TRUE(Errors.empty()) << Errors.front();
}

TEST_F(SkinPictureDialog, TheSaveDialogAsTheMainWindowHasIt)
{
    auto* d = new TbsSkinSavePictureDialog(Form);
    EXPECT_EQ(d->Title(), "Save file");
    d->SetFilter("Bitmaps (*.bmp)|*.bmp|JPEG Image File |*.jpg;*.jpeg");
    d->SetInitialDir(P("media"));
    EXPECT_TRUE(Run(d, [&](TbsOpenPictureDlgForm* f) {
        EXPECT_EQ(f->Caption(), "Save file");
        EXPECT_EQ(f->OpenButton->Caption(), "&Save");
        f->FileNameEdit->SetText("shot");
        f->OpenButton->Click();
    }));
    EXPECT_EQ(d->FileName(), P("media/shot.bmp"));
    d->SetFilterIndex(2);
    EXPECT_TRUE(Run(d, [&](TbsOpenPictureDlgForm* f) {
        f->FileNameEdit->SetText("shot");
        f->OpenButton->Click();
    }));
    EXPECT_EQ(d->FileName(), P("media/shot.jpg"));

    TbsDialogRecorder rec;
    TbsDialogHandlerScope scope(&rec);
    rec.AnswerFile(P("media/x.bmp"));
    EXPECT_TRUE(d->Execute());
    EXPECT_EQ(d->FileName(), P("media/x.bmp"));
    EXPECT_EQ(rec.Lines(), std::vector<std::string>{"savepicture Save file dir=" + P("media") +
                                                    " filter=2/2 multi=0 -> 1 file=" + P("media/x.bmp")});
}

}   // namespace
