// AppJobFlow: adding files as jobs through the real task component, removing and moving them, the rebuild
// of the tasks from the rows, and the folder listings the add reads.
#include "JobListFixture.h"

#include "AddFiles.h"
#include "Classes.h"
#include "ComCtrls.h"
#include "FFConverter.h"
#include "JobList.h"
#include "Profile.h"

namespace {

// The path of a ready-made media file. Tests that need another name, or that delete their input,
// copy it first and leave the original alone.
std::string Fixture(const std::string& Name) { return std::string(TEST_FIXTURES_DIR) + "/" + Name; }

// Joins the real converter, a job list and in-memory option combos, with the test standing in for
// the main window. Add builds a context from the current settings and hands it to the job list,
// which keeps rows, slots and converter tasks in step; the tests then compare the three.
class AppJobFlow : public TJobListFixture {
protected:
    void SetUp() override
    {
        TAppFixture::SetUp();
        MakeJobListForm();
        Folder = Env.Temp.Path + "/out";
        ForceDirectories(Folder);
        // The form owns the converter, so the fixture holds a plain pointer and does not delete
        // it.
        Conv = new TFFConverter(Form);
        // The libraries are loaded only if they are not loaded yet. The assertion ends the setup
        // with the converter's own message, since no test here can work without them.
        ASSERT_TRUE(Conv->AVLibLoaded() || Conv->LoadAVLib(AppFolder() + "LibAV")) << Conv->LastErrMsg();
        Jobs = std::make_unique<TJobList>(List, Conv);
        for (int c = 0; c < OptionComboCount; ++c) Combos[c] = &Options[c];
        Choose(16, 1);  // 视频格式, MP4
    }

    // Selects by position in the catalogue and fills the combos and settings with that format's
    // presets. The positions are kept because the profile and the category code are worked out
    // from them later.
    void Choose(int GroupPos, int FormatPos)
    {
        GroupPosition = GroupPos;
        FormatPosition = FormatPos;
        ApplyOptionPresets(MainCatalogue, GroupPos, FormatPos, Combos, Settings);
    }

    // Collects what one add needs. The codes are fixed when the context is made, while
    // ApplyProfile reads the positions and the folder when it is called.
    TAddJobContext Context()
    {
        TAddJobContext c;
        c.Settings = &Settings;
        c.ApplyProfile = [this] {
            // The name check goes through the job list, so an output name that another job already
            // holds is passed over.
            TOutputNameContext names{Folder, false,
                                     [this](std::string_view name) { return Jobs->OutputFileTaken(name); }};
            ApplyProfileSettings(MainCatalogue, GroupPosition, FormatPosition, names, Settings);
            // Follows the profile, so that what the combos show is read into the settings last.
            ReadBackOptions(Combos, Settings);
        };
        c.CategoryCode = CategoryCode(GroupPosition, FormatPosition);
        c.PresetCode = PresetCodeOfCombos(Combos);
        // Each line of a text becomes a line of the log, as in the window's log.
        c.Log = [this](const std::string& text) {
            // Splits at every line break and keeps empty pieces, so "\na\n" is logged as three
            // lines: "", "a" and "". The tests count on those empty lines.
            for (size_t start = 0;;) {
                const size_t end = text.find('\n', start);
                Log.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
                if (end == std::string::npos)
                    break;
                start = end + 1;
            }
        };
        c.PreviewFileName = &Preview;
        return c;
    }

    // Takes a new context each time, so a test can change Folder or the chosen format between two
    // adds.
    TAddJobResult Add(const std::string& File) { return Jobs->AddFile(File, Context()); }

    std::string Col(int Row, int Column) { return JobColumnText(Jobs->Row(Row), Column); }
    // Task is a zero-based index, while the task number column counts from 1.
    std::string TaskInput(int Task) { return Conv->Task(Task)->InputNames().at(0).Name; }

    std::string Folder;
    TFFConverter* Conv = nullptr;
    // Combos points into this array, so both have to live in the fixture.
    TMemoryOptionCombo Options[OptionComboCount];
    TOptionCombos Combos{};
    TCurrentFileSettings Settings;
    int GroupPosition = 0, FormatPosition = 0;
    std::vector<std::string> Log;
    std::string Preview;
};

TEST_F(AppJobFlow, AFileBecomesARowASlotAndATask)
{
    const std::string clip = Env.Temp.Path + "/测试 clip.avi";
    // The copy has a space and non-Latin letters in its name, which must come through the row, the
    // slot and the output name unchanged. The quotes keep the shell from splitting it.
    ASSERT_EQ(system(("cp '" + Fixture("clip2.avi") + "' '" + clip + "'").c_str()), 0);
    ASSERT_EQ(Add(clip), ajAdded);
    ASSERT_EQ(Jobs->Count(), 1);
    EXPECT_EQ(Col(0, jcInputFile), clip);
    EXPECT_EQ(Col(0, jcDuration), "00:00:02");
    EXPECT_EQ(Col(0, jcFileSize), MegabyteText(FileSize(clip)));
    EXPECT_EQ(Col(0, jcOutputFile), "测试 clip.mp4");
    EXPECT_EQ(Col(0, jcTaskNumber), "1");
    // The category code for group position 16 and format position 1, as chosen in SetUp.
    EXPECT_EQ(Col(0, jcCategoryCode), "1701");
    EXPECT_EQ(Col(0, jcPresetCode), PresetCodeOfCombos(Combos));
    EXPECT_EQ(Col(0, rcFileExt), "");
    EXPECT_EQ(Col(0, rcDisableVideo), "False");
    EXPECT_EQ(Conv->TasksCount(), 1);
    ASSERT_EQ(Jobs->Slots().size(), 1u);
    EXPECT_EQ(Jobs->Slots()[0].Input.FileName, clip);
    EXPECT_EQ(Jobs->Slots()[0].Output.FileName, Folder + "/测试 clip.mp4");
    EXPECT_EQ(Jobs->Slots()[0].Output.AudioLanguage, "") << "no marker travels in the output record";
    EXPECT_EQ(Preview, clip);
    // The probe report's length depends on the file, so only the start and the last three lines
    // are compared. This check keeps those accesses inside the log.
    ASSERT_GE(Log.size(), 5u);
    EXPECT_EQ(Log[0], "");
    EXPECT_NE(Log[1].find("clip.avi"), std::string::npos) << "the probe report";
    EXPECT_EQ(std::vector<std::string>(Log.end() - 3, Log.end()),
              (std::vector<std::string>{"", "***Can do convert.", ""}));

    // The next file takes the next task.
    ASSERT_EQ(Add(Fixture("clip2.mp4")), ajAdded);
    EXPECT_EQ(Col(1, jcTaskNumber), "2");
}

TEST_F(AppJobFlow, FilesThatAreNoMediaAreSkippedWithALoadErrorBlock)
{
    for (std::string name : {"text.mp4", "empty.mp4", "truncated.mp4"}) {
        Log.clear();
        EXPECT_EQ(Add(Fixture(name)), ajSkipped) << name;
        ASSERT_EQ(Log.size(), 3u) << name;
        EXPECT_EQ(Log[0], "");
        // rfind with position 0 looks only at the start, so this is a prefix test. The error text
        // after it is left open.
        EXPECT_EQ(Log[1].rfind("***File load error: ", 0), 0u) << Log[1];
        EXPECT_EQ(Log[2], "");
    }
    EXPECT_EQ(Jobs->Count(), 0);
    EXPECT_EQ(Conv->TasksCount(), 0);
    // A skipped file must not replace the preview either.
    EXPECT_TRUE(Preview.empty());
}

TEST_F(AppJobFlow, AnUnwritableOutputFolderLeavesNoRowAndNoTask)
{
    // A plain file stands where the folder should be. This fails for every user, whereas a
    // write-protected folder would not stop root.
    Folder = Env.Temp.Path + "/plain-file";
    WriteText(Folder, "not a folder");
    // The input itself is readable, so the result is ajFailed and not ajSkipped: the error arises
    // only once the output is tried.
    EXPECT_EQ(Add(Fixture("clip2.avi")), ajFailed);
    EXPECT_EQ(Jobs->Count(), 0);
    EXPECT_EQ(Conv->TasksCount(), 0);
    ASSERT_GE(Log.size(), 3u);
    EXPECT_EQ(Log[Log.size() - 2].rfind("***Cannot do convert, error: ", 0), 0u) << Log[Log.size() - 2];
}

TEST_F(AppJobFlow, AProfileThatRaisesRemovesTheTaskAgain)
{
    TAddJobContext c = Context();
    // StrToInt raises EConvertError on text that is no number. The error must reach the caller,
    // but the task begun for this file may not stay behind, or later rows would point at the wrong
    // tasks.
    c.ApplyProfile = [] { StrToInt("kbps"); };
    EXPECT_THROW(Jobs->AddFile(Fixture("clip2.avi"), c), EConvertError);
    EXPECT_EQ(Conv->TasksCount(), 0);
    EXPECT_EQ(Jobs->Count(), 0);
}

TEST_F(AppJobFlow, TwoInputsOfOneNameGetTwoOutputNames)
{
    ForceDirectories(Env.Temp.Path + "/a");
    ForceDirectories(Env.Temp.Path + "/b");
    // Both copies are called clip.avi but lie in different folders, so their output names would
    // collide in the one output folder.
    ASSERT_EQ(system(("cp '" + Fixture("clip2.avi") + "' '" + Env.Temp.Path + "/a/clip.avi' && cp '" +
                      Fixture("clip2.avi") + "' '" + Env.Temp.Path + "/b/clip.avi'")
                         .c_str()),
              0);
    ASSERT_EQ(Add(Env.Temp.Path + "/a/clip.avi"), ajAdded);
    ASSERT_EQ(Add(Env.Temp.Path + "/b/clip.avi"), ajAdded);
    EXPECT_EQ(Col(0, jcOutputFile), "clip.mp4");
    EXPECT_EQ(Col(1, jcOutputFile), "clip_1.mp4");
}

// Rows 1, 2, 3: removing the second leaves 1, 2 and the tasks of the first and third file.
TEST_F(AppJobFlow, RemovingKeepsEveryRowOnItsOwnTask)
{
    // All three inputs share the base name clip2, so the second job's output is clip2_1.mp4, the
    // name checked after the removal.
    const std::vector<std::string> files = {Fixture("clip2.avi"), Fixture("clip2.mp4"), Fixture("clip2.mkv")};
    for (const std::string& f : files) ASSERT_EQ(Add(f), ajAdded);
    Jobs->Remove(1);
    ASSERT_EQ(Jobs->Count(), 2);
    EXPECT_EQ(Col(0, jcTaskNumber), "1");
    // The third file had number 3. Every number above the removed one drops by one, because the
    // tasks behind it move up.
    EXPECT_EQ(Col(1, jcTaskNumber), "2");
    ASSERT_EQ(Conv->TasksCount(), 2);
    EXPECT_EQ(TaskInput(0), files[0]);
    EXPECT_EQ(TaskInput(1), files[2]);
    ASSERT_EQ(Jobs->Slots().size(), 2u);
    EXPECT_EQ(Jobs->Slots()[1].Input.FileName, files[2]);
    EXPECT_FALSE(Jobs->OutputFileTaken("clip2_1.mp4")) << "the removed job's name is free again";

    // Moved down and then removed: the moved job's own task goes.
    ASSERT_EQ(Add(files[1]), ajAdded);  // rows: avi(1), mkv(2), mp4(3)
    // Exchanging swaps the rows but not the tasks, so from here a row's position and its task
    // number differ.
    ASSERT_TRUE(Jobs->Exchange(0, 1));  // rows: mkv(2), avi(1), mp4(3)
    Jobs->Remove(1);                    // the avi's row
    ASSERT_EQ(Conv->TasksCount(), 2);
    // The avi's row had number 1, so task 0 goes. Numbers 2 and 3 become 1 and 2, and the mkv and
    // mp4 rows still match their tasks. Removing by row position would have deleted the mkv's task
    // instead.
    EXPECT_EQ(TaskInput(0), files[2]);
    EXPECT_EQ(TaskInput(1), files[1]);
    EXPECT_EQ(Col(0, jcInputFile), files[2]);
    EXPECT_EQ(Col(0, jcTaskNumber), "1");
    EXPECT_EQ(Col(1, jcInputFile), files[1]);
    EXPECT_EQ(Col(1, jcTaskNumber), "2");

    // A number that cannot be read has to stop the removal before the row, slot or task is
    // touched, so that the three stay in step.
    SetJobColumnText(Jobs->Row(0), jcTaskNumber, "x");
    EXPECT_THROW(Jobs->Remove(0), EConvertError);
    EXPECT_EQ(Jobs->Count(), 2) << "nothing changes before the number is read";
    EXPECT_EQ(Conv->TasksCount(), 2);

    Jobs->Clear();
    EXPECT_EQ(Jobs->Count(), 0);
    EXPECT_EQ(Conv->TasksCount(), 0);
    EXPECT_TRUE(Jobs->Slots().empty());
    // The unreadable number went with its row, so the list is usable again and counting restarts.
    ASSERT_EQ(Add(files[0]), ajAdded);
    EXPECT_EQ(Col(0, jcTaskNumber), "1") << "after clearing, a new add makes task 0";
}

TEST_F(AppJobFlow, TheRebuildMakesOneTaskPerRowInRowOrderFromTheColumns)
{
    ASSERT_EQ(Add(Fixture("clip2.avi")), ajAdded);
    ASSERT_EQ(Add(Fixture("clip2.mkv")), ajAdded);
    // The mkv is now the first row but still carries number 2, which tells row order and number
    // order apart in the checks below.
    ASSERT_TRUE(Jobs->Exchange(0, 1));
    Jobs->SetOutputFile(Jobs->Row(0), "renamed.mp4");
    // The edits go straight into the row's columns, so only a rebuild that reads the columns can
    // pass them on.
    SetJobColumnText(Jobs->Row(0), rcAudioBitrate, "-1000");
    SetJobColumnText(Jobs->Row(0), rcFrameSize, "160*120");
    SetJobColumnText(Jobs->Row(1), rcAudioBitrate, "96000");
    const std::string later = Env.Temp.Path + "/later";
    ForceDirectories(later);
    // The output folder is the one given here, not the one the jobs were added with. It exists
    // beforehand because the outputs are opened in it.
    Jobs->RebuildFromRows(later);
    ASSERT_EQ(Conv->TasksCount(), 2);
    EXPECT_EQ(TaskInput(0), Fixture("clip2.mkv"));
    EXPECT_EQ(Conv->Task(0)->OutputNames().at(0).Name, later + "/renamed.mp4");
    EXPECT_EQ(Conv->Task(1)->OutputNames().at(0).Name, later + "/clip2.mp4");
    EXPECT_EQ(Jobs->Slots()[0].Output.FrameSize, "160*120");
    // "-1000" in the audio bit rate column is the combo's "automatic": the task leaves the bit rate to the
    // encoder, while a row naming one passes it on.
    EXPECT_EQ(Jobs->Slots()[0].Output.AudioBitrate, -1);
    EXPECT_EQ(Jobs->Slots()[1].Output.AudioBitrate, 96000);
    EXPECT_EQ(Col(0, jcTaskNumber), "2") << "the rebuild leaves the numbers alone";

    // A row whose input went away: the engine's message, naming the file.
    const std::string gone = Env.Temp.Path + "/gone.avi";
    ASSERT_EQ(system(("cp '" + Fixture("clip2.avi") + "' '" + gone + "'").c_str()), 0);
    ASSERT_EQ(Add(gone), ajAdded);
    // Deleted only after a successful add, so the row is complete and the failure can come from
    // nothing but the rebuild.
    unlink(gone.c_str());
    try {
        Jobs->RebuildFromRows(later);
        // Reached only when the rebuild accepts the missing input; otherwise the raise has already
        // jumped to the handler.
        FAIL() << "no raise";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("gone.avi"), std::string::npos) << e.what();
    }
}

TEST(AppFileLists, FolderListingsAreSortedAndKeepFilesOnly)
{
    // The listings need no Application or platform, just the temporary folder, so the environment
    // is used without the fixture.
    TAppEnvironment env;
    const std::string root = env.Temp.Path + "/clips";
    for (std::string name : {"b.avi", "A.mp4", "c.txt", ".hidden.avi", "sub/inner.avi", "sub/deeper/x.avi"})
        WriteText(root + "/" + name, "x");
    // Links and a pipe cover the entries that are neither plain files nor folders. A link counts
    // as what it points to: link.avi is listed, linkdir is not.
    ASSERT_EQ(symlink((root + "/b.avi").c_str(), (root + "/link.avi").c_str()), 0);
    ASSERT_EQ(symlink((root + "/sub").c_str(), (root + "/linkdir").c_str()), 0);
    ASSERT_EQ(mkfifo((root + "/pipe").c_str(), 0600), 0);

    auto lines = [](const std::unique_ptr<TStrings>& list) {
        std::vector<std::string> v;
        for (int i = 0; i < list->Count(); ++i) v.push_back(list->Strings(i));
        return v;
    };
    auto files = GetFilenames(root, "*.*");
    ASSERT_TRUE(files);
    // Names sort by character code, so "." comes before capitals and capitals before small
    // letters. "*.*" also takes "pipe", which has no dot.
    EXPECT_EQ(lines(files), (std::vector<std::string>{root + "/.hidden.avi", root + "/A.mp4", root + "/b.avi",
                                                      root + "/c.txt", root + "/link.avi", root + "/pipe"}));
    // A missing folder and a path that is a file both give no list at all, which a caller must
    // tell apart from an empty one.
    EXPECT_FALSE(GetFilenames(root + "/none", "*.*"));
    EXPECT_FALSE(GetFilenames(root + "/b.avi", "*.*"));
    auto avi = GetFilenames(root + "/", "*.avi");
    // The three are .hidden.avi, b.avi and link.avi. The slash at the end of the folder's path
    // makes no difference.
    EXPECT_EQ(avi->Count(), 3);

    // The mask applies to the subfolders' names too.
    EXPECT_EQ(GetFilenamesEx(root, "*.avi")->Count(), 3);
    auto deep = GetFilenamesEx(root, "*");
    // With "*" the subfolders fit as well, and a linked folder is entered like a real one. The
    // search goes one level down only, so sub/deeper/x.avi is missing.
    EXPECT_EQ(lines(deep), (std::vector<std::string>{root + "/.hidden.avi", root + "/A.mp4", root + "/b.avi",
                                                     root + "/c.txt", root + "/link.avi", root + "/linkdir/inner.avi",
                                                     root + "/pipe", root + "/sub/inner.avi"}));
}

TEST(AppFileLists, GeneratedNamesAreFreeAndTheFilterIsTheDialogsList)
{
    TAppEnvironment env;
    const std::string base = env.Temp.Path + "/movie";
    // The first choice carries no number. The input need not exist, as only its name is used.
    EXPECT_EQ(GenerateOutputFileName(base + ".avi", ".mp4"), base + "_(new).mp4");
    WriteText(base + "_(new).mp4", "x");
    WriteText(base + "_(new_1).mp4", "x");
    // With "(new)" and "(new_1)" both taken, the next free number is 2.
    EXPECT_EQ(GenerateOutputFileName(base + ".avi", ".mp4"), base + "_(new_2).mp4");

    std::string expected = ReadText(std::string(TEST_DATA_DIR) + "/shell/main_filter.txt");
    while (!expected.empty() && expected.back() == '\n') expected.pop_back();
    // The stored text ends in line breaks that the filter does not have, so they were stripped
    // before this comparison.
    EXPECT_EQ(OpenDialogFilter(), expected);
}

}  // namespace
