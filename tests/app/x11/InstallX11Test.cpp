// The program installed as a desktop program ("cmake --install" into a temporary prefix): the program in
// a folder of its own with its sounds and help beside it, a command in bin, the menu entry and the icons;
// the installed command starts the program on a private X server.
#include "AppX11Support.h"

#include <sys/stat.h>

#include <map>

namespace {

std::map<std::string, std::string> DesktopEntry(const std::string& File)
{
    std::map<std::string, std::string> keys;
    std::istringstream in(ReadFile(File));
    std::string line, group;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[')
            group = line;
        else if (group == "[Desktop Entry]" && line.find('=') != std::string::npos)
            keys[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    }
    return keys;
}

// The width and height a PNG file's header gives; 0 x 0 when it is none.
std::pair<int, int> PngSize(const std::string& File)
{
    const std::string b = ReadFile(File);
    if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || b.compare(12, 4, "IHDR") != 0) return {0, 0};
    auto be = [&](size_t at) {
        return int(uint8_t(b[at])) << 24 | int(uint8_t(b[at + 1])) << 16 | int(uint8_t(b[at + 2])) << 8 | int(uint8_t(b[at + 3]));
    };
    return {be(16), be(20)};
}

bool IsFile(const std::string& Path, bool Executable = false)
{
    struct stat st {};
    return ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (!Executable || (st.st_mode & S_IXUSR));
}

TEST(AppX11Install, TheInstalledProgramStartsWithItsFilesMenuEntryAndIcons)
{
    TScratchFolder home;
    ASSERT_FALSE(home.Path.empty());
    const std::string prefix = home.Path + "/prefix";
    const std::string install = std::string("'") + CMAKE_COMMAND_PATH + "' --install '" + TEST_BINARY_DIR + "' --prefix '" +
                                prefix + "' >'" + home.Path + "/install.log' 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << ReadFile(home.Path + "/install.log");

    const std::string folder = prefix + "/lib/rode-converter";
    EXPECT_TRUE(IsFile(folder + "/converter", true));
    EXPECT_TRUE(IsFile(folder + "/help.html"));
    EXPECT_TRUE(IsFile(folder + "/sounds/ring001.wav"));
    // The font configuration of the build tree goes beside the program, which reads it from there.
    EXPECT_EQ(ReadFile(folder + "/fonts.conf"), ReadFile(std::string(TEST_BINARY_DIR) + "/bin/fonts.conf"));
    EXPECT_EQ(ReadFile(folder + "/sounds/ring001.wav").compare(0, 4, "RIFF"), 0);
    // The command is a relative link: the prefix may move.
    char target[4096] = {};
    const ssize_t n = ::readlink((prefix + "/bin/rode-converter").c_str(), target, sizeof target - 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(target, size_t(n)), "../lib/rode-converter/converter");

    const auto entry = DesktopEntry(prefix + "/share/applications/rode-converter.desktop");
    EXPECT_EQ(entry.count("Type") ? entry.at("Type") : "", "Application");
    EXPECT_EQ(entry.count("Name") ? entry.at("Name") : "", "澜岳rOde格式视频转换器");
    EXPECT_EQ(entry.count("Categories") ? entry.at("Categories") : "", "AudioVideo;Video;");
    EXPECT_EQ(entry.count("Exec") ? entry.at("Exec") : "", "rode-converter");
    EXPECT_EQ(entry.count("Icon") ? entry.at("Icon") : "", "rode-converter");
    ASSERT_EQ(entry.count("StartupWMClass"), 1u);
    for (int size : {48, 256}) {
        const std::string icon = prefix + "/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                                 "/apps/rode-converter.png";
        EXPECT_EQ(PngSize(icon), std::make_pair(size, size)) << icon;
    }

    // The installed command, as the menu entry runs it, shows the main window.
    std::string error;
    ASSERT_TRUE(StartTestDisplay(&error)) << error;
    TX11Driver X;
    ASSERT_TRUE(X.Open(&error)) << error;
    const std::string errors = home.Path + "/stderr.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", home.Path.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home.Path + "/.config").c_str(), 1);
        unsetenv("SDL_VIDEODRIVER");
        // As from the desktop: no font configuration named by the environment.
        unsetenv("FONTCONFIG_FILE");
        if (FILE* err = std::fopen(errors.c_str(), "w")) dup2(fileno(err), 2);
        const std::string command = prefix + "/bin/rode-converter";
        execl(command.c_str(), command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    TWindowBox main;
    const bool shown = FindWindow(X, TMainWindowDriver::Title, main);
    // WM_CLASS holds the instance and the class name, each ended by a zero byte; the desktop's entry names
    // the class its windows come with.
    const std::string wmClass = shown ? X.PropertyText(main.Id, "WM_CLASS") : std::string();
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(shown) << ReadFile(errors);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(errors);
    const size_t zero = wmClass.find('\0');
    ASSERT_NE(zero, std::string::npos) << wmClass;
    EXPECT_EQ(wmClass.substr(zero + 1, wmClass.find('\0', zero + 1) - zero - 1), entry.at("StartupWMClass"));
    EXPECT_EQ(ReadFile(errors).find("fonts.conf not found"), std::string::npos) << ReadFile(errors);
}

}  // namespace
