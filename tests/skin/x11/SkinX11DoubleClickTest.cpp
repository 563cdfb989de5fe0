// Double clicks as a hand makes them (two clicks 80 ms apart through the X server) on the skinned views and
// the tray: the file list enters a folder without choosing anything in it and hands a file to its handler,
// the folder tree opens a node, the skinned list box reports the entry, and the tray icon of a form in the
// tray brings the form back.
#include "X11TestSupport.h"

#include "../shell/ShellTestSupport.h"
#include "X11StandIns.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinForm.h"
#include "bsSkinShellCtrls.h"
#include "bsTrayIcon.h"

namespace {

TPoint Middle(const TRect& R) { return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }

class SkinX11DoubleClick : public TShellFixtureOf<TX11Test> {
protected:
    void SetUp() override
    {
        TShellFixtureOf<TX11Test>::SetUp();
        if (HasFatalFailure())
            return;
        Application->CreateForm(Main);
        Main->SetCaption("double clicks");
        Main->SetBounds(100, 100, 500, 360);
    }
    void Show()
    {
        Main->Show();
        ASSERT_TRUE(PumpUntil([&] { return X.Viewable(X11WindowOf(Main->Handle())); }));
    }
    // Two clicks 80 ms apart at a client point of the control; true once the program has handled both.
    bool DoubleClick(TWinControl* Control, TPoint Client)
    {
        TX11Log log;
        log.Queued = false;
        log.Watch(Control->Handle());
        const TPoint p = Control->ClientToScreen(Client);
        X.MoveTo(p.X, p.Y);
        X.DoubleClick();
        return PumpUntil([&] { return log.Count(WM_LBUTTONUP) == 2; });
    }

    TForm* Main = nullptr;
};

}   // namespace

TEST_F(SkinX11DoubleClick, TheFileListEntersAFolderAndHandsOverAFile)
{
    auto* list = new TbsSkinFileListView(Main);
    list->SetBounds(10, 10, 400, 300);
    list->SetParent(Main);
    list->SetViewStyleProp(vsReport);
    list->SetRoot(P("media"));
    int handed = 0;
    std::string file;
    list->OnDblClick = TNotifyEvent::FromCallable([&](TObject*) {
        ++handed;
        file = list->GetSelectedFile();
    });
    Show();
    // "old.zip", "sub", then the files: the second row is the folder sub.
    ASSERT_EQ(list->Items()->Item(1)->Caption(), "sub");
    const TPoint second = Middle(list->Items()->Item(1)->DisplayRect(drLabel));
    ASSERT_TRUE(DoubleClick(list, second));
    EXPECT_EQ(list->Path(), P("media/sub"));
    // sub holds the folder deep and the file clip.mkv, which now lies under the pointer: nothing is chosen.
    ASSERT_EQ(list->Items()->Count(), 2);
    ASSERT_EQ(list->Items()->Item(1)->Caption(), "clip.mkv");
    EXPECT_EQ(list->SelCount(), 0);
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(file, "");

    // A double click on the file hands it to the handler and stays in the folder.
    ASSERT_TRUE(DoubleClick(list, Middle(list->Items()->Item(1)->DisplayRect(drLabel))));
    EXPECT_EQ(handed, 2);
    EXPECT_EQ(file, P("media/sub/clip.mkv"));
    EXPECT_EQ(list->Path(), P("media/sub"));
}

TEST_F(SkinX11DoubleClick, TheFolderTreeOpensANode)
{
    auto* tree = new TbsSkinDirTreeView(Main);
    tree->SetBounds(10, 10, 300, 300);
    tree->SetParent(Main);
    tree->SetRoot(P());
    Show();
    // The root, open, with home, media and odd below it, all closed.
    TTreeNode* media = tree->Items()->GetFirstNode()->GetNext()->getNextSibling();
    ASSERT_TRUE(media);
    ASSERT_EQ(media->Text(), "media");
    ASSERT_FALSE(media->Expanded());
    ASSERT_TRUE(DoubleClick(tree, Middle(media->DisplayRect(true))));
    EXPECT_TRUE(media->Expanded());
    EXPECT_TRUE(media->Selected());
    EXPECT_EQ(tree->Path(), P("media"));
}

TEST_F(SkinX11DoubleClick, TheSkinnedListBoxReportsTheEntry)
{
    auto* box = new TbsSkinListBox(Main);
    box->SetBounds(10, 10, 200, 200);
    box->SetParent(Main);
    for (const char* entry : {"一", "二", "三"})
        box->Items()->Add(entry);
    std::vector<int> reported;
    box->OnListBoxDblClick = TNotifyEvent::FromCallable([&](TObject*) { reported.push_back(box->ItemIndex()); });
    Show();
    ASSERT_TRUE(DoubleClick(box->ListBox, Middle(box->ItemRect(1))));
    EXPECT_EQ(reported, std::vector<int>{1});
}

TEST_F(SkinX11DoubleClick, TheTrayIconOfAFormInTheTrayBringsItBack)
{
    TTrayStandIn tray;
    std::string error;
    ASSERT_TRUE(tray.Start(&error)) << error;
    auto* frame = new TbsSkinForm(Main);
    auto* icon = new TbsTrayIcon(Main);
    frame->SetTrayIcon(icon);
    Show();
    const unsigned long window = X11WindowOf(Main->Handle());
    frame->MinimizeToTray();
    ASSERT_TRUE(PumpUntil([&] { return !X.Viewable(window); }));
    unsigned long docked = 0;
    ASSERT_TRUE(PumpUntil([&] {
        docked = X11TrayIconWindow(icon->Handle(), icon->IconData.uID);
        const auto d = tray.Docked();
        return docked && std::find(d.begin(), d.end(), docked) != d.end() && X.Viewable(docked);
    }));
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(X.RootGeometry(docked, x, y, w, h));
    X.MoveTo(x + w / 2, y + h / 2);
    X.DoubleClick();
    EXPECT_TRUE(PumpUntil([&] { return X.Viewable(window); }));
    EXPECT_TRUE(Main->Visible());
    // The icon leaves the tray with the form back.
    EXPECT_TRUE(PumpUntil([&] { return !X11TrayIconWindow(icon->Handle(), icon->IconData.uID); }));
    tray.Stop();
}
