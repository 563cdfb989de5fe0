// ffconv convert: runs one conversion object with options given on the command line.
#pragma once

#include <string>

int ConvertCommand(int argc, char** argv);

class TBitmap;
// The driver's custom hooks: "black", "invert", "stop-after-1" (black, then the hook stops) and "raise".
bool IsDriverHook(const std::string& AKind);
void RunDriverHook(const std::string& AKind, TBitmap* ABitmap, bool& AStopHook);
// The headless display and the application, made once, for the preview windows.
void NeedPreviewDisplay();
// Frees them again (nothing when they were never made).
void DonePreviewDisplay();
