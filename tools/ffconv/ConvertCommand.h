// ffconv convert: runs one conversion object with options given on the command line.
#pragma once

int ConvertCommand(int argc, char** argv);
