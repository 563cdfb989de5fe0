// The preview at rest with every kind of file, in the states a user leaves it in: selected (opened paused in
// the preview panel) and left there, played to its end ("播放": at the end the preview pauses and goes back to
// its start), paused midway ("播放", then "暂停") and stopped ("停止": the file is opened again, paused at its
// start). In each state the processor time of every thread of the program is read from /proc: the UI thread
// keeps to its figure at rest with an empty list (twice that and two ticks a second: on a busy machine its
// ticks over a few seconds vary that much), every other thread uses at most a tick a second and is woken at
// most once a second (a wait that looks again every few milliseconds uses next to no processor time), and a
// file played to its end announces its end once. The files: a clip, sound alone, music tagged with its cover
// (MP3, FLAC, Ogg Vorbis, M4A), a transport stream whose video carries nothing, clips whose end is damaged
// (MP4, Matroska, AVI, TS: cut, then noise) and a clip of two pictures. The selection is measured over 10 s,
// as a user leaves a file selected; the other states over MAIN_X11_REST_SECONDS (3). Each state's figures
// are printed.
#include "AppX11Support.h"

namespace {

// "播放", "暂停" and "停止" under the preview panel, in the main window's client area.
constexpr int PlayX = 608, PauseX = 638, StopX = 668, PlayerButtonsY = 304;
constexpr int SelectedSeconds = 10, IdleSeconds = 5;
// What a state still had under way (a rewind's pictures on a busy machine) is done well within this; threads
// that never rest never get there, and are measured all the same.
constexpr int SettleMs = 60000;

struct TRestFile {
    const char* Fixture;
    const char* Kind;
};

class MainX11Rest : public TAppX11Fixture {
protected:
    int Lines(const std::string& AText) { return Occurrences(Program.Errors(), "\n" + AText + "\n"); }
    void ClickPlayer(int AX)
    {
        Main.Click(AX, PlayerButtonsY);
        X.MoveTo(0, 0);
    }
    // Each file in the program of its own, through the states one after the other.
    void ExpectAtRestInEveryState(const std::vector<TRestFile>& AFiles);
    // What the threads use over ASeconds once the program has settled, printed and held to the bounds.
    void ExpectAtRest(const std::string& AFile, const char* AState, int ASeconds);

    // The UI thread's ticks a second with an empty list (measured with the first program).
    double IdleUITicks = -1;
};

void MainX11Rest::ExpectAtRest(const std::string& AFile, const char* AState, int ASeconds)
{
    EXPECT_TRUE(Main.Settled(SettleMs)) << AFile << " " << AState << ": the threads never came to rest";
    const TTicksBeside used = TicksBesideTheUIThread(Program.Pid(), ASeconds);
    std::printf("%-24s %-18s ticks in %2d s: all threads %4ld, beside the UI thread %4ld, busiest %4ld; most "
                "wakeups %ld\n",
                AFile.c_str(), AState, ASeconds, used.Own + used.Others, used.Others, used.Busiest, used.MostWakeups);
    std::fflush(stdout);
    EXPECT_LE(used.Busiest, ASeconds) << AFile << " " << AState << ": thread " << used.BusiestThread << " used "
                                      << used.Busiest << " ticks in " << ASeconds << " s";
    EXPECT_LE(used.MostWakeups, ASeconds) << AFile << " " << AState << ": thread " << used.MostWokenThread
                                          << " was woken " << used.MostWakeups << " times in " << ASeconds << " s";
    EXPECT_LE(double(used.Own), (2 * IdleUITicks + 2) * ASeconds)
        << AFile << " " << AState << ": the UI thread used " << used.Own << " ticks in " << ASeconds << " s, "
        << IdleUITicks << " a second with an empty list";
}

void MainX11Rest::ExpectAtRestInEveryState(const std::vector<TRestFile>& AFiles)
{
    const char* seconds = std::getenv("MAIN_X11_REST_SECONDS");
    const int window = seconds && std::atoi(seconds) > 0 ? std::atoi(seconds) : 3;
    for (const TRestFile& f : AFiles) {
        SCOPED_TRACE(f.Kind);
        const std::string fixture = f.Fixture;
        const std::string name = fixture.substr(fixture.rfind('/') + 1);
        const std::string clip = Clip(fixture, name);
        ASSERT_TRUE(Program.Start(Home.Path, [] { return setenv("SDL_AUDIODRIVER", "dummy", 1) == 0; }));
        ASSERT_TRUE(Main.Find()) << Program.Errors();
        if (IdleUITicks < 0) {
            ASSERT_TRUE(Main.Settled(SettleMs)) << Program.Errors();
            IdleUITicks = double(TicksBesideTheUIThread(Program.Pid(), IdleSeconds).Own) / IdleSeconds;
            std::printf("the UI thread with an empty list: %.1f ticks a second\n", IdleUITicks);
        }

        // Selected: the add selects the row, which opens the file paused in the panel.
        ASSERT_TRUE(Main.AddFile(clip)) << Program.Errors();
        ASSERT_TRUE(WaitFor([&] { return Lines("Play") > 0; })) << Program.Errors();
        ExpectAtRest(name, "selected", SelectedSeconds);

        ClickPlayer(PlayX);
        ASSERT_TRUE(WaitFor([&] { return Lines("End") > 0; })) << Program.Errors();
        ExpectAtRest(name, "played to its end", window);
        EXPECT_EQ(Lines("End"), 1) << Program.Errors();

        // Paused midway; a busy machine may let the file reach its end before the pause comes (the end pauses
        // it at its start): then once more.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int ends = Lines("End"), resumes = Lines("Resume"), pauses = Lines("Pause");
            ClickPlayer(PlayX);
            ASSERT_TRUE(WaitFor([&] { return Lines("Resume") > resumes; })) << Program.Errors();
            ClickPlayer(PauseX);
            ASSERT_TRUE(WaitFor([&] { return Lines("Pause") > pauses; })) << Program.Errors();
            if (Lines("End") == ends)
                break;
            ASSERT_TRUE(Main.Settled(SettleMs)) << Program.Errors();
        }
        ExpectAtRest(name, "paused midway", window);

        const int plays = Lines("Play");
        ClickPlayer(StopX);
        ASSERT_TRUE(WaitFor([&] { return Lines("Play") > plays; })) << Program.Errors();
        ExpectAtRest(name, "stopped", window);
        EXPECT_EQ(Program.Stop(), 0) << Program.Errors();
    }
}

TEST_F(MainX11Rest, AClipSoundAloneAndPicturesThatCarryLittle)
{
    ExpectAtRestInEveryState({{"av.mp4", "a clip"},
                              {"tagged.mp3", "sound alone"},
                              {"rest/ts_no_video.ts", "a transport stream whose video carries nothing"},
                              {"rest/two_pictures.mp4", "a clip of two pictures"}});
}

// Music tagged with its cover: once the cover is drawn, the player's event thread is woken to show the panel
// without an entry in its ring; it shows the panel and waits again.
TEST_F(MainX11Rest, MusicWithItsCover)
{
    ExpectAtRestInEveryState({{"cover_mjpeg.mp3", "MP3 with its cover"},
                              {"rest/cover.flac", "FLAC with its cover"},
                              {"rest/cover.ogg", "Ogg Vorbis with its cover"},
                              {"cover_aac.m4a", "M4A with its cover"}});
}

// Files cut short with noise after the cut (the MP4's index still tells the whole length): the video decoder,
// drained at the end, meets the errors of the noise's pictures and goes on draining to the decoder's end, so
// the end is announced and the refresh, the play and the sound threads rest.
TEST_F(MainX11Rest, FilesWhoseEndIsDamaged)
{
    ExpectAtRestInEveryState({{"rest/damaged_end.mp4", "MP4 whose end is damaged"},
                              {"rest/damaged_end.mkv", "Matroska whose end is damaged"},
                              {"rest/damaged_end.avi", "AVI whose end is damaged"},
                              {"rest/damaged_end.ts", "TS whose end is damaged"}});
}

}  // namespace
