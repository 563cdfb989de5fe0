// The location combo: its rows around the current folder, following the linked views and moving them,
// its path and root, and how its rows are drawn.
#include <unistd.h>

#include "ShellViewTestSupport.h"
#include "SkinModelTestSupport.h"

namespace {

class ShellCombo : public TShellViewFixture {
protected:
    TbsSkinShellComboBox* NewCombo()
    {
        auto* c = View<TbsSkinShellComboBox>(0, 0, 300, 22);
        Pump();
        return c;
    }
    // "indent caption" per row, "*" before the selected one.
    static std::string Rows(TbsCustomShellComboBox* C)
    {
        std::string s;
        for (int i = 0; i < C->ItemsEx()->Count(); ++i) {
            const TbsItemEx* r = C->ItemsEx()->GetItemEx(i);
            s += std::to_string(r->Indent) + " " + (i == C->ItemIndex() ? "*" : "") + r->Caption + "\n";
        }
        return s;
    }
};

const std::string ComputerRows = "1 Computer\n2 cdrom\n2 data\n2 File System\n2 net\n2 ram\n2 usb\n";

}   // namespace

TEST_F(ShellCombo, TheDesktopRootListsItsChildrenAndTheComputersChildren)
{
    auto* c = NewCombo();
    EXPECT_EQ(Rows(c), "0 *Desktop\n" + ComputerRows + "1 Desktop\n1 Home\n");
    EXPECT_EQ(c->Items()->Count(), c->ItemsEx()->Count());
    EXPECT_EQ(c->Items()->Strings(4), "File System");
    // Only the exact default text lists the computer's children.
    c->SetRoot(P());
    c->SetRoot("RfDesktop");
    EXPECT_EQ(Rows(c), "0 *Desktop\n1 Computer\n1 Desktop\n1 Home\n");
    EXPECT_EQ(c->ItemFolder(99), c->ItemsEx()->GetItemEx(3)->Data);
}

// The rows of the namespace's own folders carry the names of the skin's texts, follow a skin change and
// keep the selected row; a skin without texts gives the built-in names back.
TEST_F(ShellCombo, TheNamespacesOwnFoldersTakeTheNamesOfTheSkinsTexts)
{
    auto* c = NewCombo();
    c->SelectIfDifferent({"Computer"});
    const std::string english = Rows(c);
    TbsSkinData* sd = LoadDefaultSkin(Form);
    c->SetSkinData(sd);
    EXPECT_EQ(Rows(c), "0 桌面\n1 *计算机\n2 cdrom\n2 data\n2 文件系统\n2 net\n2 ram\n2 usb\n1 桌面\n1 主文件夹\n");
    EXPECT_EQ(c->Items()->Strings(4), "文件系统");
    TSkinTemp temp;
    sd->LoadFromFile(WriteMiniSkin(temp.Path()));
    c->ChangeSkinData();
    EXPECT_EQ(Rows(c), english);
    EXPECT_EQ(c->Items()->Strings(4), "File System");
}

TEST_F(ShellCombo, AReportedFolderGetsItsChainUnderTheDeepestListedAncestor)
{
    auto* c = NewCombo();
    c->SelectIfDifferent(Id("media/sub"));
    const std::string chain = "3 tmp\n4 " + ExtractFileName(P()) + "\n5 media\n6 *sub\n";
    EXPECT_EQ(Rows(c), "0 Desktop\n1 Computer\n2 cdrom\n2 data\n2 File System\n" + chain +
                           "2 net\n2 ram\n2 usb\n1 Desktop\n1 Home\n");
    EXPECT_EQ(c->Path(), P("media/sub"));
    // The folder selected already: nothing is rebuilt.
    TbsItemEx* row = c->ItemsEx()->GetItemEx(c->ItemIndex());
    c->SelectIfDifferent(Id("media/sub"));
    EXPECT_EQ(c->ItemsEx()->GetItemEx(c->ItemIndex()), row);
    // A folder below the home folder hangs below "Home"; the desktop itself selects row 0.
    c->SelectIfDifferent({"Home", "Documents"});
    EXPECT_EQ(Rows(c), "0 Desktop\n" + ComputerRows + "1 Desktop\n1 Home\n2 *Documents\n");
    c->SelectIfDifferent({});
    EXPECT_EQ(c->ItemIndex(), 0);
    // Path moves the rows, and only them.
    auto* l = View<TbsSkinFileListView>(0, 30, 300, 200);
    c->SetShellListView(l);
    l->SetPath(P("odd"));
    EXPECT_EQ(c->Path(), P("odd"));
    c->SetPath(P("media"));
    EXPECT_EQ(c->Path(), P("media"));
    EXPECT_EQ(l->Path(), P("odd"));
    for (std::string bad : {P("missing"), P("media/a.avi"), std::string("media")}) {
        try {
            c->SetPath(bad);
            ADD_FAILURE() << bad;
        } catch (const EInvalidPath& e) {
            EXPECT_EQ(e.Message(), "Error setting path: \"" + bad + "\"");
        }
        EXPECT_EQ(c->Path(), P("media"));
    }
}

TEST_F(ShellCombo, PickingARowMovesBothViewsWithoutRebuildingTheRows)
{
    auto* c = NewCombo();
    auto* t = View<TbsSkinDirTreeView>(0, 30, 150, 200);
    auto* l = View<TbsSkinFileListView>(150, 30, 250, 200);
    c->SetShellTreeView(t);
    c->SetShellListView(l);
    t->SetShellListView(l);
    l->SetPath(P("media/sub"));
    EXPECT_EQ(c->Path(), P("media/sub"));
    EXPECT_EQ(t->Path(), P("media/sub"));
    const int media = c->ItemIndex() - 1;
    TbsItemEx* subRow = c->ItemsEx()->GetItemEx(media + 1);
    c->SetItemIndex(media);
    EXPECT_EQ(l->Path(), P("media"));
    EXPECT_EQ(t->Path(), P("media"));
    EXPECT_EQ(c->ItemsEx()->GetItemEx(media + 1), subRow);
    // The next report from a view rebuilds them.
    l->Back();
    EXPECT_EQ(c->Path(), P());
    EXPECT_EQ(c->ItemsEx()->Count(), 12);
    // A root that cannot be resolved leaves no rows and the views where they were.
    try {
        c->SetRoot(P("missing"));
        ADD_FAILURE();
    } catch (const Exception&) {
    }
    EXPECT_EQ(c->Root(), "rfDesktop");
    EXPECT_EQ(c->ItemsEx()->Count(), 0);
    EXPECT_EQ(l->Path(), P());
}
