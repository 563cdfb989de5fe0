// One sound file played to its end on the sound device, as the player plays its sound: decoded by the media
// libraries and handed to SDL 1.2, which reaches the desktop's sound server or the sound card. SDL's sound
// exists once per process and a player holds it while it has a file open, so a process plays a sound this
// way only where it runs no player: the program runs it in a process of its own (its sound player,
// bin/play_sound), which also lets a sound play beside the player's.
#pragma once

#include <string>

// How a sound ended; also the exit code of the program's sound player.
enum TSoundResult {
    srPlayed = 0,
    srNoDevice = 1,     // SDL found no sound device, or the device refused the sound's format
    srUnplayable = 2,   // the file holds no sound the libraries decode
    srNoLibraries = 3,  // the media libraries or SDL could not be loaded
};

// Plays the first audio stream of AFileName (any sound file the libraries read) at its own sample rate, in
// 16-bit samples, one channel or two, and returns once the device has taken its last sample. The libraries
// of SoundLibraries must be loaded. AReason says why a sound did not play.
TSoundResult PlaySoundFile(const std::string& AFileName, std::string& AReason);
