// ffconv profile: the output profile catalogue's presets and jobs, without a window.
#pragma once

// Runs "ffconv profile ..." with the arguments after "profile"; returns the exit code.
int ProfileCommand(int argc, char** argv);
