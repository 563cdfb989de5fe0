// The file list over the views tree: filling by mask, rows on request, the typed search, navigation by
// mouse and keys, renaming, selected files, the watcher, unreadable folders and link loops.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "HangDeadline.h"
#include "Forms.h"
#include "Headless.h"
#include "ShellViewTestSupport.h"
#include "Threads.h"
#include "bsSkinCtrls.h"
#include "bsSkinForm.h"

namespace {

class ShellList : public TShellViewFixture {
protected:
    TbsSkinFileListView* NewList(const std::string& Folder, TViewStyle Style = vsReport)
    {
        auto* l = View<TbsSkinFileListView>(0, 0, 400, 300);
        l->SetViewStyleProp(Style);
        l->SetRoot(P(Folder));
        Pump();
        return l;
    }
    // Caption and sub-items of every row, as the view asks for them: "a.avi|1000|.avi|..." joined by " / ".
    static std::string Rows(TbsCustomShellListView* L, bool Details = false)
    {
        std::string s;
        for (int i = 0; i < L->Items()->Count(); ++i) {
            TListItem* item = L->Items()->Item(i);
            std::string row = item->Caption();
            if (Details)
                for (int c = 0; c < item->SubItems()->Count(); ++c)
                    row += "|" + item->SubItems()->Strings(c);
            s += (s.empty() ? "" : " / ") + row;
        }
        return s;
    }
    static std::string Columns(TbsCustomShellListView* L)
    {
        std::string s;
        for (int i = 0; i < L->Columns()->Count(); ++i)
            s += (s.empty() ? "" : " ") + L->Columns()->Items(i)->Caption();
        return s;
    }
};

}   // namespace

TEST_F(ShellList, AFolderIsListedFoldersFirstWithItsColumns)
{
    auto* l = NewList("media");
    EXPECT_EQ(Columns(l), "Name Size Type Modified");
    EXPECT_EQ(l->Columns()->Items(1)->Alignment(), taRightJustify);
    EXPECT_EQ(l->Items()->Count(), 8);
    EXPECT_EQ(Rows(l, true), "old.zip|||2021-01-04 00:00 / sub|||2021-01-05 00:00 / a.avi|1000|.avi|2021-03-01 10:00 / "
                             "B.MP4|3000|.MP4|2021-03-02 11:00 / x.aiff|700|.aiff|2021-02-26 08:00 / "
                             "x.zip|1500|.zip|2021-02-25 07:00 / 视频.mp4|2000|.mp4|2021-03-03 12:00 / " +
                                 FFShown + "|500|.avi|2021-02-27 09:00");
    EXPECT_EQ(l->Path(), P("media"));
    // Virtual folders show their name alone.
    l->SetRoot("rfMyComputer");
    Pump();
    EXPECT_EQ(Columns(l), "Name");
    EXPECT_EQ(Rows(l), "File System / cdrom / data / net / ram / usb");
}

// Long names of a series that differ only near their ends still look different in the list: the column is
// no wider than the view, and a name wider than it keeps its start and its end around "...". The episodes are
// numbered in digits: this fixture's text is drawn in box glyphs, every CJK character the same box, so
// "第一集" and "第二集" would look alike here whatever the list keeps.
TEST_F(ShellList, LongNamesThatDifferAtTheirEndsLookDifferent)
{
    const std::string stem = "一部很长很长的纪录片 The Long Voyage Home, the special edition with every scene ";
    ASSERT_EQ(mkdir(P("long").c_str(), 0755), 0);
    for (const char* end : {"第1集.mp4", "第10集.mp4"})
        std::ofstream(P("long/" + stem + end)) << "x";
    auto* l = NewList("long", vsList);
    // Drawn by the program's skin, as in the open dialog.
    l->SetSkinData(LoadDefaultSkin(Form));
    l->SetDrawSkin(true);
    Pump();
    ASSERT_EQ(l->Items()->Count(), 2);
    // The list style's column fits the view.
    const int width = int(SendMessage(l->Handle(), LVM_GETCOLUMNWIDTH, 0, 0));
    EXPECT_GT(width, 100);
    EXPECT_LE(width, l->ClientWidth());
    Pump();
    // The two rows as the form shows them.
    TSurfacePtr shown = CaptureWindowSurface(Form->Handle());
    ASSERT_TRUE(shown);
    TRect window{};
    GetWindowRect(Form->Handle(), &window);
    auto row = [&](int Index) {
        const TRect r = l->Items()->Item(Index)->DisplayRect(drBounds);
        const TPoint origin = l->ClientToScreen(TPoint{r.Left, r.Top});
        std::vector<uint32_t> pixels;
        const int left = origin.X - window.Left, top = origin.Y - window.Top;
        if (left < 0 || top < 0 || left + r.Width() > shown->Width() || top + r.Height() > shown->Height())
            return pixels;
        for (int y = 0; y < r.Height(); ++y)
            for (int x = 0; x < r.Width(); ++x) {
                const uint8_t* p = shown->ScanLine(top + y) + 4 * (left + x);
                pixels.push_back(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
            }
        return pixels;
    };
    const std::vector<uint32_t> first = row(0), second = row(1);
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
}

TEST_F(ShellList, MasksAdmitFilesByTheirPartsAndNeverFolders)
{
    auto* l = NewList("media", vsList);
    const struct {
        std::string Mask, Rows;
    } cases[] = {
        {"*.*|*.*", "old.zip / sub / a.avi / B.MP4 / x.aiff / x.zip / 视频.mp4 / " + FFShown},
        {"", "old.zip / sub"},
        {"*", "old.zip / sub / a.avi / B.MP4 / x.aiff / x.zip / 视频.mp4 / " + FFShown},
        {"avi", "old.zip / sub"},
        {"*.avi;*.mp4", "old.zip / sub / a.avi / B.MP4 / 视频.mp4 / " + FFShown},
        {"*.zip", "old.zip / sub / x.zip"},
        {"*.aif; *.aiff", "old.zip / sub / x.aiff"},
        {"*.avi;;", "old.zip / sub / a.avi / " + FFShown},
        {"[", "old.zip / sub"},
        {"|||", "old.zip / sub"},
    };
    for (const auto& c : cases) {
        l->SetMask(c.Mask);
        EXPECT_EQ(Rows(l), c.Rows) << c.Mask;
    }
    // Hidden entries only when asked for.
    l->SetMask("*.avi");
    l->SetObjectTypes(otFolders | otNonFolders | otHidden);
    EXPECT_EQ(Rows(l), "old.zip / sub / .hidden.avi / a.avi / " + FFShown);
    l->SetObjectTypes(otNonFolders);
    EXPECT_EQ(Rows(l), "a.avi / " + FFShown);
}

TEST_F(ShellList, TypedPrefixesAreFoundFromTheStartAndWrapOnlyWhenAsked)
{
    auto* l = NewList("media");
    auto find = [&](const std::string& s, int start, bool wrap) {
        return l->OwnerDataFind(ifPartialString, s, TPoint{0, 0}, nullptr, start, sdAll, wrap);
    };
    EXPECT_EQ(find("X", 0, false), 4);
    EXPECT_EQ(find("x.Z", 0, false), 5);
    EXPECT_EQ(find("视", 0, false), 6);
    EXPECT_EQ(find("a", 3, false), -1);
    EXPECT_EQ(find("a", 3, true), 2);
    EXPECT_EQ(find("nothing", 0, true), -1);
    EXPECT_EQ(find("o", 8, true), 0);
    EXPECT_EQ(find("o", -1, true), -1);
    EXPECT_EQ(l->OwnerDataFind(ifData, "o", TPoint{0, 0}, nullptr, 0, sdAll, true), -1);
}

TEST_F(ShellList, DoubleClicksEnterAndBackspaceNavigate)
{
    auto* l = NewList("media");
    int changed = 0;
    l->OnPathChanged = TNotifyEvent::FromCallable([&](TObject*) { ++changed; });
    // A folder named like an archive opens; the archive file does not.
    l->SetItemIndex(5);   // x.zip
    l->DblClick();
    EXPECT_EQ(l->Path(), P("media"));
    l->SetItemIndex(0);   // old.zip
    l->DblClick();
    EXPECT_EQ(l->Path(), P("media/old.zip"));
    EXPECT_EQ(Rows(l), "inside.mp4");
    WORD key = VK_BACK;
    l->KeyDown(key, 0);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(l->Path(), P("media"));
    l->SetItemIndex(1);
    key = VK_RETURN;
    l->KeyDown(key, 0);
    EXPECT_EQ(l->Path(), P("media/sub"));
    l->SetItemIndex(0);   // clip.mkv? no: the folder deep comes first
    EXPECT_EQ(l->SelectedFolder()->DisplayName(), "deep");
    l->SetItemIndex(1);
    key = VK_RETURN;
    l->KeyDown(key, 0);   // a file: nothing
    EXPECT_EQ(l->Path(), P("media/sub"));
    // Alt+Enter opens the item's properties: the window the context menu's Properties opens.
    const int forms = ::Screen->FormCount();
    key = VK_RETURN;
    l->KeyDown(key, ssAlt);
    EXPECT_EQ(key, 0);
    ASSERT_EQ(::Screen->FormCount(), forms + 1);
    TCustomForm* props = nullptr;
    for (int i = 0; i < ::Screen->FormCount(); ++i)
        if (::Screen->Forms(i)->Caption() == "clip.mkv Properties")
            props = ::Screen->Forms(i);
    ASSERT_NE(props, nullptr);
    EXPECT_TRUE(props->Visible());
    auto* name = dynamic_cast<TbsSkinStdLabel*>(props->FindComponent("NameValue"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->Caption(), "clip.mkv");
    props->Close();
    Pump();
    EXPECT_EQ(::Screen->FormCount(), forms);
    EXPECT_EQ(changed, 3);
    // Back from the desktop stays there.
    l->SetRoot("rfDesktop");
    l->Back();
    EXPECT_EQ(Rows(l), "Computer / Desktop / Home");
}

TEST_F(ShellList, RefreshReadsTheFolderAgainAndKeepsThePosition)
{
    auto* l = NewList("media");
    l->SetItemIndex(7);
    ::unlink(P("media/a.avi").c_str());
    WORD key = VK_F5;
    l->KeyDown(key, 0);
    EXPECT_EQ(l->Items()->Count(), 7);
    EXPECT_EQ(l->ItemIndex(), -1);   // the last row is gone
    l->SetItemIndex(6);
    l->Refresh();
    EXPECT_EQ(l->ItemIndex(), 6);
    EXPECT_EQ(l->SelectedFolder()->DisplayName(), FFShown);
}

TEST_F(ShellList, SelectedFilesKeepTheirBytesAndFoldersAreLeftOut)
{
    auto* l = NewList("media");
    l->SetMultiSelect(true);
    l->SelectAll();
    TStringList files;
    l->GetSelectedFiles(&files);
    ASSERT_EQ(files.Count(), 6);
    EXPECT_EQ(files.Strings(0), P("media/a.avi"));
    EXPECT_EQ(files.Strings(5), P("media/" + FFName));
    l->ClearSelection();
    l->SetItemIndex(7);
    EXPECT_EQ(l->GetSelectedFile(), P("media/" + FFName));
    l->SetItemIndex(1);
    EXPECT_EQ(l->GetSelectedFile(), "");
}

TEST_F(ShellList, LabelsRenameTheirItems)
{
    auto* l = NewList("media");
    TLVItem item;
    item.iItem = 2;
    item.pszText = "renamed.avi";
    l->Edit(item);
    EXPECT_TRUE(TTempFolder::Exists(P("media/renamed.avi")));
    EXPECT_EQ(l->Items()->Item(2)->Caption(), "renamed.avi");
    // The name as shown, committed unchanged, renames nothing.
    item.iItem = 7;
    item.pszText = FFShown.c_str();
    l->Edit(item);
    EXPECT_TRUE(TTempFolder::Exists(P("media/" + FFName)));
    // A refused name raises and the row keeps its name; a cancelled edit does nothing.
    item.iItem = 3;
    item.pszText = "x.zip";
    try {
        l->Edit(item);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Rename to x.zip failed");
    }
    EXPECT_EQ(l->Items()->Item(3)->Caption(), "B.MP4");
    // On a form in the program's skin the refusal speaks its language.
    auto* frame = new TbsSkinForm(Form);
    frame->SetSkinData(LoadDefaultSkin(Form));
    try {
        l->Edit(item);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "无法重命名为“x.zip”");
    }
    frame->Free();
    item.pszText = nullptr;
    l->Edit(item);
    EXPECT_TRUE(TTempFolder::Exists(P("media/B.MP4")));
}

TEST_F(ShellList, UnreadableFoldersAndLinkLoopsListNothingWithoutError)
{
    auto* l = NewList("odd");
    {
        TNoDacOverride noOverride;
        l->SetPath(P("odd/locked"));
        EXPECT_EQ(l->Items()->Count(), 0);
        EXPECT_EQ(l->Path(), P("odd/locked"));
    }
    l->SetPath(P("odd"));
    // A loop is followed as deep as asked, then it is an empty folder.
    std::string path = "odd";
    int depth = 0;
    for (; depth < 100; ++depth) {
        const int loop = l->OwnerDataFind(ifExactString, "loop", TPoint{0, 0}, nullptr, 0, sdAll, false);
        if (loop < 0)
            break;
        l->SetItemIndex(loop);
        if (!l->SelectedFolder()->IsFolder())
            break;
        l->DblClick();
        path += "/loop";
    }
    EXPECT_GT(depth, 5);
    EXPECT_LT(depth, 100);
    EXPECT_EQ(l->Path(), P(path));
}

TEST_F(ShellList, AWatchedFolderThatGoesIsReadOnceAndTheWatcherEnds)
{
    ::mkdir(P("w").c_str(), 0755);
    auto* l = NewList("w");
    l->SetAutoRefresh(true);
    ASSERT_TRUE(l->Watching());
    TTempFolder::WriteFile(P("w/a"), "");
    ASSERT_TRUE(Dispatcher().WaitFor([&] { Pump(); return l->Items()->Count() == 1; }, HangMs));
    ::unlink(P("w/a").c_str());
    ::rmdir(P("w").c_str());
    ASSERT_TRUE(Dispatcher().WaitFor([&] { Pump(); return l->Items()->Count() == 0 && !l->Watching(); }, HangMs));
    WORD key = VK_F5;
    l->KeyDown(key, 0);
    EXPECT_EQ(l->Items()->Count(), 0);
    l->Back();
    EXPECT_EQ(l->Path(), P());
}
