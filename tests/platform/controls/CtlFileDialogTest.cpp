// File dialogs: the filter helpers, the provider, and the plain dialog form driven by queued keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sys/stat.h>

#include "../core/TempFolder.h"
#include "CtlTestSupport.h"
#include "Dialogs.h"
#include "StdCtrls.h"
#include "SysUtils.h"

namespace {

// Checks the helpers that split filter strings and complete typed names, then runs open and save
// dialogs without a user. One test installs a provider that answers Execute() directly. The others
// let Execute() show the plain form, which blocks, so they queue their keys first and end with
// Escape where the dialog would otherwise stay open. Stub handlers collect box texts and folder
// listings for comparison once Execute() has returned.
TEST(CtlFileFilter, ParsesPairsAndPlainText)
{
    using P = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(ParseFileFilter("Video (*.mp4)|*.mp4;*.MOV|All|*.*"),
              (P{{"Video (*.mp4)", "*.mp4;*.MOV"}, {"All", "*.*"}}));
    // Text without a bar becomes its own label and matches every file.
    EXPECT_EQ(ParseFileFilter("Everything"), (P{{"Everything", "*"}}));
    // Even an empty filter yields one entry, so a dialog has something to select.
    EXPECT_EQ(ParseFileFilter(""), (P{{"All files", "*"}}));
    EXPECT_EQ(ParseFileFilter("Empty mask|"), (P{{"Empty mask", "*"}}));
}

TEST(CtlFileFilter, ExtensionOfTheFirstMask)
{
    EXPECT_EQ(FilterExtension("*.jpg;*.jpeg"), ".jpg");
    // Blanks around the mask are dropped, while the case of the extension is kept.
    EXPECT_EQ(FilterExtension(" *.BMP "), ".BMP");
    EXPECT_EQ(FilterExtension("*.*"), "");
    EXPECT_EQ(FilterExtension("*"), "");
    // An extension that holds a wildcard cannot be appended to a name, so it counts as none.
    EXPECT_EQ(FilterExtension("*.mp?"), "");
}

TEST(CtlFileFilter, ResolvedNameUsesFilterThenDefaultExt)
{
    // The first mask gives .jpg, which wins over the default "bmp".
    EXPECT_EQ(ResolveDialogName("/v", "snap", "*.jpg;*.jpeg", "bmp"), "/v/snap.jpg");
    // "*.*" yields no extension, so the default applies and gets its dot added; the next case
    // shows that a dot already present is not doubled.
    EXPECT_EQ(ResolveDialogName("/v", "snap", "*.*", "bmp"), "/v/snap.bmp");
    EXPECT_EQ(ResolveDialogName("/v", "snap", "*", ".png"), "/v/snap.png");
    // A name that brings an extension keeps it, even one the filter does not list.
    EXPECT_EQ(ResolveDialogName("/v", "snap.gif", "*.jpg", "bmp"), "/v/snap.gif");
    // An absolute name ignores the folder "/v" but still gets the filter's extension.
    EXPECT_EQ(ResolveDialogName("/v", "/w/clip", "*.mp4", ""), "/w/clip.mp4");
    EXPECT_EQ(ResolveDialogName("/v", "clip", "*", ""), "/v/clip");
}

// Answers from a script and records what the dialog asked.
struct TScriptedProvider : TFileDialogProvider {
    // An empty answer stands for a cancelled dialog.
    std::string Answer;
    int Calls = 0;
    bool Execute(TOpenDialog* Dialog) override
    {
        ++Calls;
        if (Answer.empty())
            return false;
        Dialog->SetFileName(Answer);
        // Cleared first, so that a second Execute() on the same dialog does not pile up names.
        Dialog->Files()->Clear();
        Dialog->Files()->Add(Answer);
        return true;
    }
};

class CtlFileDialog : public TStdFixture {
protected:
    void TearDown() override
    {
        // Both hooks outlast a single test, so they are reset here to keep the next one from
        // inheriting them.
        SetFileDialogProvider(nullptr);
        SetMessageBoxHandler(nullptr);
        TStdFixture::TearDown();
    }
};

TEST_F(CtlFileDialog, ProviderAnswersAndExtensionDifferenceIsSet)
{
    TScriptedProvider provider;
    EXPECT_EQ(SetFileDialogProvider(&provider), nullptr);
    auto* dlg = new TSaveDialog(Form);
    dlg->SetDefaultExt("mp4");
    provider.Answer = "/v/clip.MP4";
    ASSERT_TRUE(dlg->Execute());
    EXPECT_EQ(dlg->FileName(), "/v/clip.MP4");
    // The comparison with the default "mp4" ignores case, so "MP4" does not set the flag.
    EXPECT_FALSE(dlg->Options() & ofExtensionDifferent);
    provider.Answer = "/v/clip.mkv";
    ASSERT_TRUE(dlg->Execute());
    EXPECT_TRUE(dlg->Options() & ofExtensionDifferent);
    // Cancelling leaves FileName at the previous answer, yet the provider still counts the call,
    // which makes three.
    provider.Answer.clear();
    EXPECT_FALSE(dlg->Execute());
    EXPECT_EQ(dlg->FileName(), "/v/clip.mkv");
    EXPECT_EQ(provider.Calls, 3);
    // The setter hands back the provider it replaces.
    EXPECT_EQ(SetFileDialogProvider(nullptr), &provider);
}

// Records message boxes and answers them with OK.
struct TBoxes : TMessageBoxHandler {
    std::string Text;
    int Show(HWND, const std::string& t, const std::string&, UINT) override
    {
        // Texts are joined with a bar, so an unexpected second box shows up in the comparison.
        Text += (Text.empty() ? "" : "|") + t;
        return IDOK;
    }
};

// Records the plain dialog's folder and list each time it lists a folder; the first time, runs a step.
struct TListingWatch : TObject {
    // Parallel lists: a visit to the dialog adds one entry to each, so the same index means the
    // same listing.
    std::vector<std::string> Folders, Listings;
    std::function<void()> FirstStep;
    void FolderChange(TObject*)
    {
        for (int f = 0; f < Screen->FormCount(); ++f) {
            TForm* form = Screen->Forms(f);
            if (form->ClassName() != std::string("TPlainFileDialog"))
                continue;
            std::string listing;
            for (int i = 0; i < form->ControlCount(); ++i) {
                // Only the first edit is taken as the folder. Its push makes Folders one longer
                // than Listings, which blocks later edits until the listing is added after the
                // loop.
                if (auto* e = dynamic_cast<TEdit*>(form->Controls(i)); e && Folders.size() == Listings.size())
                    Folders.push_back(e->Text());
                if (auto* lb = dynamic_cast<TListBox*>(form->Controls(i)))
                    for (int k = 0; k < lb->Items()->Count(); ++k)
                        listing += (listing.empty() ? "" : " ") + lb->Items()->Strings(k);
            }
            Listings.push_back(listing);
        }
        if (FirstStep) {
            // Moved out and cleared before it runs, so a folder change caused by the step itself
            // cannot start it again.
            auto step = std::move(FirstStep);
            FirstStep = nullptr;
            step();
        }
    }
};

TEST_F(CtlFileDialog, PlainFormListsFoldersThenMatchingFilesInAnyCase)
{
    TTempFolder t;
    ::mkdir((t / "b_dir").c_str(), 0755);
    ::mkdir((t / "A_dir").c_str(), 0755);
    // Two names match the mask, one of them in capitals; the text file fails it, and the dot file
    // matches but must stay out of the list.
    for (const char* n : {"z.mp4", "Clip.MP4", "notes.txt", ".hidden.mp4"})
        TTempFolder::WriteFile(t / n, "x");
    TListingWatch watch;
    auto* dlg = new TOpenDialog(Form);
    dlg->OnFolderChange = TNotifyEvent(&watch, &TListingWatch::FolderChange);
    dlg->SetInitialDir(t.Path());
    dlg->SetFilter("Video|*.mp4|All|*");
    H().Key(VK_ESCAPE);
    EXPECT_FALSE(dlg->Execute());
    ASSERT_FALSE(watch.Listings.empty());
    EXPECT_EQ(watch.Folders[0], t.Path());
    // The parent entry leads, folders follow with a slash, and files come last.
    EXPECT_EQ(watch.Listings[0], "../ A_dir/ b_dir/ Clip.MP4 z.mp4");
}

TEST_F(CtlFileDialog, FolderThatVanishedIsReportedThenItsParentListed)
{
    TTempFolder t;
    const std::string sub = t / "gone";
    ::mkdir(sub.c_str(), 0755);
    TTempFolder::WriteFile(t / "kept.mp4", "x");
    TBoxes boxes;
    SetMessageBoxHandler(&boxes);
    TListingWatch watch;
    // Removes the folder right after its first listing, while the dialog is still showing it.
    watch.FirstStep = [&] { ::rmdir(sub.c_str()); };
    auto* dlg = new TOpenDialog(Form);
    dlg->OnFolderChange = TNotifyEvent(&watch, &TListingWatch::FolderChange);
    dlg->SetInitialDir(sub);
    dlg->SetFilter("Video|*.mp4");
    // A typed mask lists the folder again, which is gone by then.
    H().TypeText("*.mp4");
    // Return on a mask refilters instead of accepting a name, so Escape is still needed to end the
    // dialog.
    H().Key(VK_RETURN);
    H().Key(VK_ESCAPE);
    EXPECT_FALSE(dlg->Execute());
    EXPECT_EQ(boxes.Text, "The folder \"" + sub + "\" does not exist.");
    ASSERT_EQ(watch.Listings.size(), 2u);
    EXPECT_EQ(watch.Folders[1], t.Path());
    EXPECT_EQ(watch.Listings[1], "../ kept.mp4");
}

TEST_F(CtlFileDialog, BadFilterIndexAndMissingInitialDirFallBack)
{
    TTempFolder home;
    TTempFolder::WriteFile(home / "any.xyz", "x");
    // HOME is put back before the first assertion, because a failing ASSERT_TRUE leaves the test
    // at once.
    const std::string saved = GetEnv("HOME");
    ::setenv("HOME", home.Path().c_str(), 1);
    auto* dlg = new TOpenDialog(Form);
    dlg->SetInitialDir(home / "missing");
    dlg->SetFilter("Video|*.mp4|Everything|*");
    // Only entries 1 and 2 exist, so 9 falls back to 1.
    dlg->SetFilterIndex(9);
    // The name is found in HOME, which replaces the missing folder, and is accepted although
    // "*.mp4" does not match it.
    H().TypeText("any.xyz");
    H().Key(VK_RETURN);
    const bool ok = dlg->Execute();
    ::setenv("HOME", saved.c_str(), 1);
    ASSERT_TRUE(ok);
    EXPECT_EQ(dlg->FileName(), home / "any.xyz");
    EXPECT_EQ(dlg->FilterIndex(), 1);
}

TEST_F(CtlFileDialog, OpenWithFileMustExistKeepsTheDialogOpen)
{
    TTempFolder t;
    TBoxes boxes;
    SetMessageBoxHandler(&boxes);
    auto* dlg = new TOpenDialog(Form);
    dlg->SetInitialDir(t.Path());
    dlg->SetFilter("Video|*.mp4");
    dlg->SetOptions(dlg->Options() | ofFileMustExist);
    // Completed from the filter to "absent.mp4" before the check, as the box text shows.
    H().TypeText("absent");
    H().Key(VK_RETURN);
    H().Key(VK_ESCAPE);
    EXPECT_FALSE(dlg->Execute());
    EXPECT_EQ(boxes.Text, (t / "absent.mp4") + "\nFile not found.\nPlease verify the correct file name was given.");
}

}   // namespace
