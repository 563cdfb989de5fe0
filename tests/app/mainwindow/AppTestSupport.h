// Main window suites: a temporary home with its own settings folder, the headless platform with
// Application, and small helpers for files.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "Forms.h"
#include "Headless.h"
#include "MessageLoop.h"
#include "SysUtils.h"
#include "Window.h"

// A fresh folder under the system's temporary folder, removed with everything in it.
class TTempFolder {
public:
    // Makes the folder at once, under TMPDIR when that is set and under /tmp otherwise. Each
    // object gets its own folder, so suites running side by side do not share files.
    TTempFolder()
    {
        std::string pattern = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/apptest-XXXXXX";
        // mkdtemp writes the chosen name over the six X's in place, so it needs a writable buffer
        // that ends in a null, not the string's own constant text.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        Path = mkdtemp(buffer.data());
    }
    ~TTempFolder() { Remove(Path); }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    // Deletes a file or a whole tree, children first, and returns quietly when nothing is at the
    // path. lstat looks at a link itself, so a link to a folder is unlinked and the folder it
    // points to is left alone.
    static void Remove(const std::string& Path)
    {
        struct stat sb;
        if (lstat(Path.c_str(), &sb) != 0) return;
        if (S_ISDIR(sb.st_mode)) {
            // A test may have taken away the folder's permissions. Without this, listing and
            // emptying it could fail and leave it behind.
            chmod(Path.c_str(), 0700);
            if (DIR* d = opendir(Path.c_str())) {
                while (dirent* e = readdir(d)) {
                    std::string name = e->d_name;
                    if (name != "." && name != "..") Remove(Path + "/" + name);
                }
                closedir(d);
            }
            // rmdir removes only an empty folder, so it has to come after the loop.
            rmdir(Path.c_str());
        } else {
            unlink(Path.c_str());
        }
    }

    std::string Path;
};

// A missing or unreadable file gives an empty text, the same as an empty file does.
inline std::string ReadText(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates the parent folders first and replaces whatever the file held.
inline void WriteText(const std::string& Path, const std::string& Text)
{
    ForceDirectories(ExtractFileDir(Path));
    std::ofstream(Path, std::ios::binary) << Text;
}

// HOME and XDG_CONFIG_HOME point into a temporary folder for the test's length.
class TAppEnvironment {
public:
    TAppEnvironment()
    {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            // An unset variable is kept as nullopt rather than as an empty text, so the destructor
            // can unset it again instead of leaving it set but empty.
            FSaved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
        Home = Temp.Path + "/home";
        Config = Temp.Path + "/config";
        // Only the home folder is made here. The settings folder is left for whoever writes into
        // it first.
        ForceDirectories(Home);
        setenv("HOME", Home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
    }
    ~TAppEnvironment()
    {
        for (const auto& [name, value] : FSaved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    std::string IniPath() const { return Config + "/澜岳视频软件/option.ini"; }
    std::string OutputFolder() const { return Home + "/澜岳视频软件/输出"; }

    // Members are destroyed after the destructor's body, so the variables are restored before this
    // folder is deleted.
    TTempFolder Temp;
    std::string Home;
    std::string Config;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
};

// The headless platform with Application and Screen, and the temporary environment.
class TAppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        TPlatform::InitHeadless();
        InitApplication();
    }
    void TearDown() override
    {
        // The reverse of SetUp: Application goes while the platform under it is still up.
        DoneApplication();
        TPlatform::Shutdown();
    }
    static void Pump() { ProcessPendingMessages(); }

    // Built with the fixture object, before SetUp runs, so Application starts with the temporary
    // home already in place. It is also destroyed after TearDown.
    TAppEnvironment Env;
};

// What the output of a job gets for the option texts the combos show, as a user reads them.
inline void ExpectOutputAsShown(const TOutputOptions& O, const std::array<std::string, OptionComboCount>& Shown)
{
    const std::string& size = Shown[ocResolution];
    EXPECT_EQ(O.FrameSize, size == "保持原分辨率" || size == "该格式无视频" ? "" : size) << size;
    const std::string& rate = Shown[ocFrameRate];
    EXPECT_EQ(O.FrameRate, rate == "保持原帧速率" || rate == "无视频" ? "" : rate) << rate;
    const std::string& video = Shown[ocVideoBitrate];
    // stoi reads the leading number and ignores the unit, so "128 kbps" becomes 128000. A text
    // with no leading number throws, which is why the wordings are compared first.
    EXPECT_EQ(O.VideoBitrate, video == "无视频" ? -1 : std::stoi(video) * 1000) << video;
    const std::string& audio = Shown[ocAudioBitrate];
    // The rate may have a fraction of a kilobit, so it is read as a double and rounded; a plain
    // cast could come out one too low.
    EXPECT_EQ(O.AudioBitrate, audio == "自动音频比特率" ? -1 : int(std::lround(std::stod(audio) * 1000))) << audio;
    const std::string& sample = Shown[ocSampleRate];
    EXPECT_EQ(O.AudioSampleRate, sample == "自动音频采样率" ? -1 : std::stoi(sample)) << sample;
    const std::map<std::string, std::string> aspects = {{"保持原视频模式", ""},        {"无视频", ""},
                                                        {"普通视频4:3模式", "4:3"},    {"宽屏视频16:9模式", "16:9"},
                                                        {"宽屏视频37:20模式", "37:20"}, {"宽屏视频47:20模式", "47:20"}};
    // The assertion leaves this helper before at() could throw on an unknown wording. It does not
    // end the calling test.
    ASSERT_TRUE(aspects.count(Shown[ocAspect])) << Shown[ocAspect];
    EXPECT_EQ(O.FrameAspectRatio, aspects.at(Shown[ocAspect])) << Shown[ocAspect];
}
