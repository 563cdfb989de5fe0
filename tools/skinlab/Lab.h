// skinlab's shared state: the lab's skin data and forms, the controls a script makes by name, the event
// log, and the two tables the script reads (commands; properties with their setters and getters).
#pragma once

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "Forms.h"
#include "ImgList.h"
#include "bsSkinCtrls.h"

class TbsRibbon;
class TbsAppMenu;
class TX11Driver;

namespace skinlab {

struct TLabTables;

// A script error: the line's problem (exit 2 for a bad script, reported with the line number).
struct TScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The lab's plain form: borderless, and it answers the skin data's change messages with the walk over
// its controls.
class TLabForm : public TForm {
    DECLARE_CLASS(TLabForm, TForm)
public:
    using TForm::TForm;
    void Dispatch(TMessage& Message) override;
};

// A lab form at Left, Top of Width x Height, in the lab's font and face colour.
TLabForm* NewLabForm(int Left, int Top, int Width, int Height);
// The galleries' form of 800 x 600; with TestFont every font is the built-in test font.
TLabForm* NewGalleryForm(bool TestFont);
// An image list of solid squares, one per colour (0xRRGGBB), Framed with a dark border.
TImageList* SquareList(TComponent* Owner, int Size, std::initializer_list<uint32_t> Colours, bool Framed = true);

// The skin the controls of the lab draw from.
TbsSkinData* LabSkin();
void CreateLabSkin();
void FreeLabSkin();
// "default" (the built-in skin), "none" (cleared), "inverted" (the default skin with every picture
// inverted), "layer" (the default skin with the lab's layer frame, a full border when FullBorder), each
// announced to the forms as a skin change.
void ApplySkin(const std::string& What, bool FullBorder = false);
// Puts the lab's layer frame (pictures and mask made in code) into the skin data (Layer.cpp).
void AddLabLayerFrame(TbsSkinData* Sd, bool FullBorder);
// The layer commands of a script (`layer ...`, `print layer NAME`); false for another command.
bool RunLayerCommand(const std::vector<std::string>& Tokens);
extern const char* LayerCommandUsage;
// Drives the layered border on DISPLAY without and with the compositor stand-in (PeripherySelfTest.cpp);
// prints ok STEP or FAIL STEP: reason; returns the exit code.
int RunPeripherySelfTest();
// Removes the entries of these names from the skin, announced as a change.
void DropEntries(const std::vector<std::string>& Names);

// Changes a control entry of the skin, announced as a change: another kind ("kind=WORD", the skin
// description's kind words) and values by their description keys ("pictureindex=99").
void ChangeEntry(const std::string& Name, const std::vector<std::string>& Assignments);

// A control of a kind: the skinned controls of the lab and plain platform ones.
TControl* MakeControl(const std::string& Kind, TComponent* Owner);
bool IsKnownKind(const std::string& Kind);
// The kinds, for the usage text.
std::string KindList();

// One line of output (the script's traces).
void Out(const std::string& Line);
// Milliseconds of the clock since the lab started.
int64_t NowMs();

// Named things of a script.
extern std::map<std::string, TControl*> Controls;
extern std::map<std::string, TCustomImageList*> ImageLists;
TControl* NeedControl(const std::string& Name);
// A new control of class T on Parent at the given bounds, named in Controls.
template <class T>
T* PutNamed(TWinControl* Parent, TComponent* Owner, const std::string& Name, int X, int Y, int W, int H)
{
    T* c = new T(Owner);
    c->SetParent(Parent);
    c->SetBounds(X, Y, W, H);
    Controls[Name] = c;
    return c;
}
std::string NameOf(TObject* Object);
// Forgets a control (and its named children) that is being freed.
void Forget(TControl* C);

// Binds the events the trace prints ("MS NAME: Event args") to a new control.
void WatchEvents(const std::string& Name, TControl* C);
// What an event does beyond printing: free, disable or modal TARGET (from `on NAME.EVENT ACTION TARGET`),
// or log (printing an event the lab does not print by itself, such as OnMouseEnter).
void AddEventAction(const std::string& Name, const std::string& Event, const std::string& Action,
                    const std::string& Target);

// Properties: "Prop=Value" assignments and their text for `print`.
void SetProperty(TControl* C, const std::string& Assignment);
std::string GetProperty(TControl* C, const std::string& Prop);
// Methods for `call`.
void CallMethod(TControl* C, const std::string& Method, const std::vector<std::string>& Args);
std::string PropertyList();

// Pairs a list view with a vertical and a horizontal bar: the bars are ranged and moved from the list's
// scroll state (SetRange, SimplySetPosition), and the list scrolls from their OnChange.
void PairList(TControl* List, TControl* VBar, TControl* HBar);

// Prints an event line ("MS NAME: Event args") and runs the actions bound to it.
void PrintEvent(const std::string& Name, const std::string& Event, const std::string& Args);

// The lists set (Lists.cpp): the skinned list box, the combo box, the office list and combo box, the
// skinned, inner and numeric edits; their properties, methods and events, the lists' probe entries, the
// lists gallery and the drop-downs' display self-test.
TControl* MakeListControl(const std::string& Kind, TComponent* Owner);   // null for another kind
std::string ListKindList();
// The skin data of a list control that does not stand on the control bases; false for another control.
bool SetListSkinData(TControl* C, TbsSkinData* SkinData);
// Its script properties and methods.
const TLabTables& ListTables();
void WatchListEvents(const std::string& Name, TControl* C);
// Binds an event the lab prints only when asked ("on NAME.EVENT log"); false for an unknown one.
bool LogListEvent(const std::string& Name, TControl* C, const std::string& Event);
// The lists' probe entries over the skin (the views' list box entry stays), announced as a change.
void ApplyListProbeSkin();
// The lists gallery (800 x 600) with two drop-downs open.
TForm* BuildListsGallery(bool TestFont);
// The form's picture as PNG with the shown drop-down windows of its controls over it, as on the screen;
// with Grow the picture is widened to hold the drop-downs (transparent elsewhere).
bool RenderFormWithPopups(TForm* Form, const std::string& Path, bool Grow = false);
// The display self-tests' pumping on the real clock: until done() holds or the time is over (false);
// Settle lets the program take what the server has for it (input, focus, exposure) for a while.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs);
void Settle(int ms = 150);
// The self-tests open their XTest connection with OpenDriver and report through TSteps (X11Driver.h).
// Opens the driver and waits (up to 5 s) until Form is on the screen, then lets it settle; the form's X
// window, or 0 after printing "FAIL driver: reason" or "FAIL show: the WHAT is not on the screen".
unsigned long OpenDriverOn(TX11Driver& X, TForm* Form, const char* What);
// Moves the pointer to P (screen coordinates) and clicks the left button, letting the program settle after each.
void ClickAt(TX11Driver& X, TPoint P);
// Drives drop-downs and edits on DISPLAY through XTest; prints ok STEP or FAIL STEP: reason; returns the
// exit code.
int RunDropDownSelfTest();

// The views set (Views.cpp): the skinned list and tree views, the slider, the page control and the up-down,
// their properties, methods and events, the probe skin, the views gallery and its display self-test.
TControl* MakeViewControl(const std::string& Kind, TComponent* Owner);   // null for another kind
std::string ViewKindList();
// The skin data of a view that does not stand on the control bases; false for another control.
bool SetViewSkinData(TControl* C, TbsSkinData* SkinData);
// Its script properties and methods.
const TLabTables& ViewTables();
void WatchViewEvents(const std::string& Name, TControl* C);
// Binds an event the lab prints only when asked ("on NAME.EVENT log"); false for an unknown one.
bool LogViewEvent(const std::string& Name, TControl* C, const std::string& Event);
// The default skin with the views' probe entries over it, announced as a change.
void ApplyProbeSkin();
TForm* BuildViewsGallery(bool TestFont);
// Drives the shown views gallery through XTest; prints ok STEP or FAIL STEP: reason; returns the exit code.
int RunViewsSelfTest(TForm* Gallery);

// The periphery set (Periphery.cpp): the hyperlink label, splitter, group box, status bar and scroll box,
// the main form's skinned hint with its script commands, and the system actions and tray-service calls
// written to the trace.
void StartPeriphery();
void StopPeriphery();
TControl* MakePeripheryControl(const std::string& Kind, TComponent* Owner);   // null for another kind
std::string PeripheryKindList();
bool SetPeripherySkinData(TControl* C, TbsSkinData* SkinData);
// Its script properties and methods.
const TLabTables& PeripheryTables();
void WatchPeripheryEvents(const std::string& Name, TControl* C);
extern const char* PeripheryCommandUsage;
// The periphery gallery (800 x 600) and its picture with the hint windows where they stand over it.
TForm* BuildPeripheryGallery(bool TestFont);
bool RenderPeripheryGallery(TForm* Form, const std::string& Path);
// A periphery command (`hint ...`, `print hint`); false for another command.
bool RunPeripheryCommand(const std::vector<std::string>& Tokens);

// The platform (headless, or the X display) with the application and the lab's skin; false (the reason on
// stderr) when the display cannot be opened. CloseLab ends them.
bool OpenLab(bool X11);
void CloseLab();

// The ribbon scene (Ribbon.cpp): `skinlab --scene ribbon ...`; returns the exit code. Its display self-test
// (RibbonSelfTest.cpp) drives the shown scene; prints ok STEP or FAIL STEP: reason.
int RunRibbonScene(int argc, char** argv);
// While the scene is up: its points (@NAME tokens as X Y) and its commands (false for another command).
std::vector<std::string> ExpandRibbonPoints(const std::vector<std::string>& Tokens);
bool RunRibbonCommand(const std::vector<std::string>& Tokens);
int RunRibbonSelfTest(TForm* Form, TbsRibbon* Ribbon, TbsAppMenu* Menu);

// The MDI scene (MDI.cpp): an MDI main form with skinned children, the family commands, a tab bar, and
// `print tabs`, `print mdi`. StartMDIScene makes the 600 x 400 scene (--scene mdi).
extern const char* MDICommandUsage;
void StartMDIScene();
void StopMDIScene();
// An `mdi ...` or `print tabs|mdi` command; false for another command.
bool RunMDICommand(const std::vector<std::string>& Tokens);

// Runs a script; returns the exit code. Scene, when given, builds the scene after the skin is applied.
int RunScript(const std::string& Path, bool TestFont, const std::function<void()>& Scene = {});
// The gallery form (800 x 600) of every control in its telling states.
TForm* BuildGallery(bool TestFont);

}   // namespace skinlab
