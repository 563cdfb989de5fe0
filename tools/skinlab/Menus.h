// skinlab's menus set (Menus.cpp): the scene of menus, its script commands and the screen's picture.
#pragma once

#include <string>
#include <vector>

#include "Lab.h"
#include "Surface.h"

namespace skinlab {

// Builds the scene: the main window with its bar, tool bar, menu buttons, edit and menus, the two modal
// forms; Effects off sets the skin's EnableSkinEffects False (no morph, no animation).
void BuildMenusScene(bool Effects);
void FreeMenusScene();
// Whether a menu or item of the scene has this name.
bool IsMenuPartName(const std::string& Name);
// The tokens with each "@NAME" after the command word replaced by the two numbers of its centre (a
// control, a shown row, a bar item); other tokens as they stand.
std::vector<std::string> ExpandCentres(const std::vector<std::string>& T);
// A command of the set (popup, print levels, print menustate, print item); false for another one.
bool RunMenuCommand(const std::vector<std::string>& T);
extern const char* MenuCommandUsage;
// The visible top-levels in stacking order on a black 1024 x 768 screen, as PNG; false when it cannot be
// written.
bool RenderScreenPng(const std::string& Path);
// Pastes a top-level as the screen shows it (inside its region) onto a picture whose origin is BaseOrigin
// on the screen (WithAlpha: its alpha too); saves a 32-bit picture as PNG with its alpha.
void PasteWindow(TSurface& Base, const TPoint& BaseOrigin, HWND Window, bool WithAlpha = false);
bool SaveSurfacePng(const TSurface& Picture, const std::string& Path);

}   // namespace skinlab

namespace skinlab {

// The menus set from the command line: the script (or, without one, the display self-test) on the scene;
// the screen's picture after it; on X the windows kept for Hold seconds. Returns the exit code.
int RunMenusLab(const std::string& Script, bool X11, const std::string& OutPng, double Hold, const std::string& Skin,
                bool Effects);
// Drives the scene's menus on DISPLAY through XTest; prints ok STEP or FAIL STEP: reason; returns the exit
// code.
int RunMenusSelfTest();
// Scripts on DISPLAY: input through XTest from a second connection, time on the real clock.
bool StartX11Input(std::string* Error);
void StopX11Input();
// An input or time command played on the display; false for another command (or without the display).
bool RunX11InputCommand(const std::vector<std::string>& T);
// Waits until the form is on the screen and has the X focus.
void WaitUntilShown(TControl* Form);

}   // namespace skinlab
