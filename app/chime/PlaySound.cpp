// The program's sound player: plays one sound file to its end on the sound device, as the player plays its
// sound, in a process of its own (SDL's sound exists once per process, and the player may hold it). The
// program runs it for its chime. Usage: play_sound <file>. Exit code: a TSoundResult (0: played), 64 for
// bad arguments; why a sound did not play goes to the error output.
#include <cstdio>
#include <string>

#include "FFSound.h"
#include "FFmpegLoader.h"
#include "SysUtils.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: play_sound <file>\n");
        return 64;
    }
    // The libraries the program's other components load: from its own folder, else the system's.
    FFLoader.SetLibraryPath(AppFolder() + "LibAV");
    if (!FFLoader.Load(SoundLibraries)) {
        std::fprintf(stderr, "%s\n", FFLoader.LastErrMsg().c_str());
        return srNoLibraries;
    }
    std::string reason;
    const TSoundResult result = PlaySoundFile(argv[1], reason);
    if (result != srPlayed)
        std::fprintf(stderr, "%s\n", reason.c_str());
    return result;
}
