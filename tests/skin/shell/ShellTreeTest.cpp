// The folder tree over the views tree: its root node, lazy children, selecting by path and id, the linked
// list, refreshing a subtree, renaming by the label editor, images and the watcher.
#include <sys/stat.h>
#include <unistd.h>

#include "ShellViewTestSupport.h"
#include "SkinModelTestSupport.h"
#include "Threads.h"

namespace {

class ShellTree : public TShellViewFixture {
protected:
    TbsSkinDirTreeView* NewTree(const std::string& Root)
    {
        auto* t = View<TbsSkinDirTreeView>(0, 0, 300, 300);
        if (!Root.empty())
            t->SetRoot(Root);
        Pump();
        return t;
    }
    // "name" per node in tree order, "+" before an expanded node, "*" before the selected one, indented by
    // two blanks per level; nodes of collapsed parents are left out.
    static std::string Shown(TbsCustomShellTreeView* T)
    {
        std::string s;
        for (TTreeNode* n = T->Items()->GetFirstNode(); n; n = n->GetNext()) {
            bool visible = true;
            for (TTreeNode* p = n->Parent(); p; p = p->Parent())
                visible &= p->Expanded();
            if (!visible)
                continue;
            s += std::string(size_t(n->Level()) * 2, ' ') + (n->Selected() ? "*" : "") + (n->Expanded() ? "+" : "") +
                 n->Text() + (n->HasChildren() && !n->Expanded() ? ">" : "") + "\n";
        }
        return s;
    }
};

}   // namespace

TEST_F(ShellTree, TheDesktopIsOneExpandedSelectedNodeWithItsChildren)
{
    auto* t = NewTree("");
    EXPECT_EQ(t->Root(), "rfDesktop");
    EXPECT_EQ(Shown(t), "*+Desktop\n  Computer>\n  Desktop\n  Home>\n");
    EXPECT_FALSE(t->ShowRoot());
    t->ExpandMyComputer();
    // The fixture's mount points do not exist here: only the root file system has a button.
    EXPECT_EQ(Shown(t), "+Desktop\n  *+Computer\n    cdrom\n    data\n    File System>\n    net\n    ram\n    usb\n"
                        "  Desktop\n  Home>\n");
    EXPECT_EQ(t->Path(), "Computer");
    // The same root in another letter case changes nothing; an unknown one raises and keeps the tree.
    t->SetRoot("RFDESKTOP");
    EXPECT_EQ(t->Selected()->Text(), "Computer");
    try {
        t->SetRoot("rfPrinters");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Error setting path: \"rfPrinters\"");
    }
    EXPECT_EQ(t->Root(), "rfDesktop");
    EXPECT_EQ(Shown(t), "*+Desktop\n  Computer>\n  Desktop\n  Home>\n");
}

// The nodes of the namespace's own folders, the root among them, carry the names of the skin's texts and
// take the new skin's names when the skin changes; a skin without texts gives the built-in names back.
TEST_F(ShellTree, TheNamespacesOwnFoldersTakeTheNamesOfTheSkinsTexts)
{
    auto* t = NewTree("");
    t->ExpandMyComputer();
    const std::string english = "+Desktop\n  *+Computer\n    cdrom\n    data\n    File System>\n    net\n    ram\n"
                                "    usb\n  Desktop\n  Home>\n";
    ASSERT_EQ(Shown(t), english);
    TbsSkinData* sd = LoadDefaultSkin(Form);
    t->SetSkinData(sd);
    EXPECT_EQ(Shown(t), "+桌面\n  *+计算机\n    cdrom\n    data\n    文件系统>\n    net\n    ram\n    usb\n"
                        "  桌面\n  主文件夹>\n");
    EXPECT_EQ(t->Path(), "Computer");
    // The same skin data loads a skin without texts: the form's skin change gives the nodes their names.
    TSkinTemp temp;
    sd->LoadFromFile(WriteMiniSkin(temp.Path()));
    ASSERT_EQ(sd->ResourceStrData(), nullptr);
    t->ChangeSkinData();
    EXPECT_EQ(Shown(t), english);
    // Back in a skin with texts, nodes read later are named by it too, the file system's own below it.
    t->SetSkinData(LoadDefaultSkin(Form));
    t->SetPath(P("media"));
    EXPECT_EQ(t->Path(), P("media"));
    std::string chain;
    for (TTreeNode* n = t->Selected(); n; n = n->Parent())
        chain = n->Text() + (chain.empty() ? "" : "/") + chain;
    EXPECT_EQ(chain, "桌面/计算机/文件系统/" + P("media").substr(1));
}

TEST_F(ShellTree, APathIsSelectedThroughItsAncestorsAndTheLinkedListFollows)
{
    auto* t = NewTree("rfDesktop");
    auto* l = View<TbsSkinFileListView>(0, 0, 100, 100);
    t->SetShellListView(l);
    t->SetPath(P("media/sub/deep"));
    EXPECT_EQ(t->Path(), P("media/sub/deep"));
    EXPECT_EQ(l->Path(), P("media/sub/deep"));
    TTreeNode* n = t->Selected();
    std::string chain;
    for (; n; n = n->Parent())
        chain = n->Text() + (chain.empty() ? "" : "/") + chain;
    EXPECT_EQ(chain, "Desktop/Computer/File System/tmp/" + ExtractFileName(P()) + "/media/sub/deep");
    // The list moves the tree.
    l->Back();
    EXPECT_EQ(t->Path(), P("media/sub"));
    // Bad paths raise and leave the selection.
    for (std::string bad : {std::string(), std::string("media"), P("missing"), std::string("rfDesktop")}) {
        try {
            t->SetPath(bad);
            ADD_FAILURE() << bad;
        } catch (const EInvalidPath& e) {
            EXPECT_EQ(e.Message(), "Error setting path: \"" + bad + "\"");
        }
        EXPECT_EQ(t->Path(), P("media/sub"));
    }
    // An id the tree cannot reach clears the selection.
    t->SetRoot(P("media"));
    t->SelectById(Id("odd"));
    EXPECT_EQ(t->Selected(), nullptr);
}

TEST_F(ShellTree, ChildrenComeAtTheFirstExpansionAndUnreadableFoldersLoseTheirButton)
{
    auto* t = NewTree(P());
    EXPECT_EQ(Shown(t), "*+" + ExtractFileName(P()) + "\n  home>\n  media>\n  odd>\n");
    int added = 0;
    t->OnAddFolder = TAddFolderEvent::FromCallable([&](TObject*, TbsShellFolder* f, bool& CanAdd) {
        ++added;
        CanAdd = f->DisplayName() != "to-media";
    });
    TTreeNode* odd = t->Items()->GetFirstNode()->GetLastChild();
    {
        TNoDacOverride noOverride;
        odd->Expand(false);
    }
    EXPECT_EQ(added, 4);
    EXPECT_EQ(Shown(t), "*+" + ExtractFileName(P()) + "\n  home>\n  media>\n  +odd\n    locked\n    loop>\n    中文目录\n");
    // The loop's node shows itself again below itself.
    TTreeNode* loop = odd->Item(1);
    loop->Expand(false);
    EXPECT_EQ(loop->Item(1)->Text(), "loop");
    // A refusing handler removes the button of a node without children yet.
    t->OnExpanding = TTVExpandingEvent::FromCallable([](TObject*, TTreeNode*, bool& Allow) { Allow = false; });
    TTreeNode* media = t->Items()->GetFirstNode()->Item(1);
    media->Expand(false);
    EXPECT_FALSE(media->HasChildren());
}

TEST_F(ShellTree, RefreshKeepsWhatWasExpandedTheSelectionAndTheTopNode)
{
    auto* t = NewTree(P());
    t->SetPath(P("media/sub/deep"));
    TTreeNode* media = t->Selected()->Parent()->Parent();
    ::mkdir(P("media/new").c_str(), 0755);
    t->Refresh(media);
    EXPECT_EQ(Shown(t), "+" + ExtractFileName(P()) + "\n  home>\n  +media\n    new\n    old.zip\n    +sub\n      *+deep\n"
                        "        inner\n  odd>\n");
    EXPECT_EQ(t->Path(), P("media/sub/deep"));
    // A rename through the label editor reads the parent anew.
    TTreeNode* inner = t->Selected()->Item(0);
    TTVItem item;
    item.hItem = inner;
    item.pszText = "inner2";
    t->Edit(item);
    EXPECT_TRUE(DirectoryExists(P("media/sub/deep/inner2")));
    EXPECT_EQ(t->Selected()->Item(0)->Text(), "inner2");
}

TEST_F(ShellTree, ShellImagesUnlessAnImageListIsSet)
{
    auto* t = NewTree(P());
    TTreeNode* root = t->Items()->GetFirstNode();
    EXPECT_EQ(root->ImageIndex(), int(siFolder));
    EXPECT_EQ(root->SelectedIndex(), int(siOpenFolder));
    EXPECT_EQ(HIMAGELIST(SendMessage(t->Handle(), TVM_GETIMAGELIST, TVSIL_NORMAL, 0)),
              TShellNamespace::SystemImageList(false)->Handle());
    // Whoever sets an image list, the view keeps its choice.
    SendMessage(t->Handle(), TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
    EXPECT_EQ(HIMAGELIST(SendMessage(t->Handle(), TVM_GETIMAGELIST, TVSIL_NORMAL, 0)),
              TShellNamespace::SystemImageList(false)->Handle());
    int asked = 0;
    t->OnGetImageIndex = TTVExpandedEvent::FromCallable([&](TObject*, TTreeNode*) { ++asked; });
    t->GetImageIndex(root);
    EXPECT_EQ(asked, 0);
    auto* images = new TImageList(Form);
    t->SetImages(images);
    EXPECT_EQ(HIMAGELIST(SendMessage(t->Handle(), TVM_GETIMAGELIST, TVSIL_NORMAL, 0)), images->Handle());
    t->GetImageIndex(root);
    EXPECT_EQ(asked, 1);
}

TEST_F(ShellTree, TheWatcherFollowsTheSelectedFolder)
{
    auto* t = NewTree(P());
    t->SetAutoRefresh(true);
    t->SetPath(P("media"));
    ASSERT_TRUE(t->Watching());
    ::mkdir(P("media/appeared").c_str(), 0755);
    ASSERT_TRUE(Dispatcher().WaitFor(
        [&] {
            Pump();
            return t->Selected() && t->Selected()->Count() == 3;
        },
        10000));
    EXPECT_EQ(t->Selected()->Item(0)->Text(), "appeared");
    EXPECT_EQ(t->Path(), P("media"));
}
