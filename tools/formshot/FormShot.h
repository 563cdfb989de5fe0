// formshot's shared parts: the program's forms built in code with their skin frame and skin data, the
// options that change them, the pictures made of them, and the script commands.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Forms.h"
#include "bsSkinData.h"
#include "bsSkinForm.h"

// What a form is built with: the form's kind and everything the command line or a script changes.
struct TShotOptions {
    std::string Form = "plain";      // main, about, options, preset, legacy or plain
    std::string Skin = "default";    // default, none or a skin file (.skn container or .ini description)
    std::optional<TSize> Client;     // the client size set once the skin is on
    std::optional<TSize> Size;       // the outer size set once the skin is on
    std::optional<std::string> Caption;
    std::optional<TbsBorderIcons> BorderIcons;
    std::optional<TFormBorderStyle> BorderStyle;
    bool ShowIcon = false;
    int QuickButtons = 0;
    std::optional<TPoint> Position;
};

// A built form with its frame component and skin data (both owned by the form).
struct TShotForm {
    TForm* Form = nullptr;
    TbsSkinForm* Frame = nullptr;
    TbsSkinData* Skin = nullptr;
};

// Reads one option of the command line (Arg is the option, Value its value); false for an unknown
// option, and Error set for a bad value.
bool ParseShotOption(const std::string& Arg, const std::string& Value, TShotOptions& O, std::string& Error);
// The options that take no value.
bool IsShotFlag(const std::string& Arg);
bool ParseSize(const std::string& Text, TSize& Out);

// Builds the form (the application's main form when Options.Form is "main", else an ordinary form),
// loads its skin and applies the options; the form is not shown yet. Raises on a skin that cannot be read.
TShotForm BuildShotForm(const TShotOptions& Options);
// Loads a skin into the skin data: "default", "none" (clears it) or a file.
void LoadShotSkin(TbsSkinData* Skin, const std::string& Source);

// "window WxH client WxH".
std::string SizeLine(TForm* Form);
// One line per frame object: "ID L,T,R,B visible|hidden enabled|disabled"; the built-in frame adds its
// caption area as "caption".
std::vector<std::string> ObjectLines(TbsSkinForm* Frame);
// The captions of the items the frame's skin menu shows last, with their short-cut texts.
std::vector<std::string> MenuLines(TbsSkinForm* Frame);
// "state=... rollup=... iconic=... active=... bounds=L,T,W,H".
std::string StateLine(TShotForm& S);
// The hit code the frame answers at a point of the window.
int HitCodeAt(TbsSkinForm* Frame, TPoint WindowPoint);
// The centre of a frame object in screen coordinates; false when the form has no such object.
bool ObjectCentre(TbsSkinForm* Frame, const std::string& IDName, TPoint& Screen);
// The screen centre of the caption's quick button Index; false when it has no place on the caption.
bool QuickButtonCentre(TbsSkinForm* Frame, int Index, TPoint& Screen);

// The window as the screen would show it (32 bits, alpha 0 outside its region).
TSurfacePtr WindowPicture(HWND Window);
// The hit map: one colour per hit code the frame answers, alpha 0 outside the window region.
TSurfacePtr HitMapPicture(TbsSkinForm* Frame);
bool SavePicture(const TSurface& Picture, const std::string& File);
// Compares a picture with a golden one: pixels with a channel (alpha included) off by more than 8
// count; prints "differing pixels N of M" and returns whether N stays within 0.2 % of M. Error is set
// when the golden cannot be read.
bool ComparePicture(const TSurface& Picture, const std::string& Golden, std::string& Error);

// --x11: the forms on the display (formshot x11 --selftest or --hold).
int RunX11(const TShotOptions& Options, bool SelfTest, double HoldSeconds);
// Runs Body in the started application and gives its exit code; an exception is printed ("formshot: reason")
// and gives 1. The application and the platform are shut down after.
int RunShotApplication(const std::function<int()>& Body);
// --script FILE, and the commands formshot adds to the script language.
int RunShotScript(const std::string& File);
const char* ShotScriptUsage();

// Makes a window of the program the active one, so the other forms are inactive.
HWND MakeActivationSink();
