// The program's real actions.
#include "TSystemActions.h"

#include <cstdio>

// Puts a gate in front of each action: a call goes on to FCommands unless PLATFORM_TEST_MODE is
// set, in which case a line on stderr takes its place. The variable is looked up anew on each
// call.
bool TSystemActions::Allowed(const char* what)
{
    if (!InPlatformTestMode())
        return true;
    std::fprintf(stderr, "%s refused: PLATFORM_TEST_MODE is set\n", what);
    return false;
}

bool TSystemActions::OpenFolder(const std::string& path)
{
    // A refused call answers true, so false is left to mean that FCommands could not open the
    // folder.
    return !Allowed("open-folder") || FCommands.OpenFolder(path);
}

void TSystemActions::OpenUrl(const std::string& url)
{
    if (Allowed("open-url"))
        FCommands.OpenUrl(url);
}

void TSystemActions::OpenDocument(const std::string& path, const std::string& workFolder)
{
    if (Allowed("open-document"))
        FCommands.OpenDocument(path, workFolder);
}

void TSystemActions::PowerOff()
{
    if (Allowed("power-off"))
        FCommands.PowerOff();
}

void TSystemActions::PlaySound(const std::string& path, const TSoundFailed& onFailed)
{
    if (Allowed("play-sound"))
        FCommands.PlaySound(path, onFailed);
}

void TSystemActions::Beep(unsigned kind)
{
    if (Allowed("beep"))
        FCommands.Beep(kind);
}
