// bsSkinData: one skin in memory. The value codecs of the skin description, the window-part objects and
// control entries read from it, the four single entries (popup window, layer frame, hint window, colours),
// the resource strings, the stored (compressed) skin and its list, the skin data component that loads a
// skin from a folder or a stored skin and tells every form around each change, and the message numbers
// the skin components talk with.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Classes.h"
#include "Exceptions.h"
#include "Graphics.h"
#include "IniFiles.h"
#include "Streams.h"
#include "bsEffects.h"
#include "bsSkinMsgs.h"
#include "bsUtils.h"
class TbsSkinData;

// Errors of the skin model that the platform has no text for.
class EbsSkinError : public Exception {
public:
    using Exception::Exception;
};

// ---------------------------------------------------------------------------------------------------------
// Shared types

// TbsStretchType (bsUtils), TbsMorphKind and TbsInActiveEffect (bsEffects) are the drawing core's.
enum TbsStdCommand { cmClose, cmMaximize, cmMinimize, cmSysMenu, cmDefault, cmRollUp, cmMinimizeToTray };

// ---------------------------------------------------------------------------------------------------------
// Value codecs of the skin description. Readers give the key's default when the key is missing; writers
// write every value in the one text form the readers take back.

// True when all five required sections ("VERSION", "PICTURES", "FORMINFO", "SKINOBJECTS",
// "SKINCONTROLS") exist.
bool IsValidSkinIni(TCustomIniFile* Ini);
// The first required section the description lacks, "" when it has them all.
std::string MissingSkinSection(TCustomIniFile* Ini);
// Raises EbsSkinError "Skin description lacks section [NAME]" for the first missing required section.
void CheckSkinIni(TCustomIniFile* Ini);

// Comma-separated decimal parts; every character but the digits is dropped, except that a "-" before a
// part's first digit makes the part negative. A part without digits raises EConvertError
// "'' is not a valid integer value"; parts beyond the second (point) or fourth (rectangle) are ignored.
TPoint ParseSkinPoint(std::string_view Text);
TRect ParseSkinRect(std::string_view Text);
// IDName and kind word of a list line, split at the first ":"; both empty when the line has no ":".
std::pair<std::string, std::string> SplitSkinEntry(std::string_view Line);

bool ReadSkinBool(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident); // exactly 1
void WriteSkinBool(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident, bool Value);
TPoint ReadSkinPoint(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident);
void WriteSkinPoint(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident, TPoint Value);
TRect ReadSkinRect(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident);
void WriteSkinRect(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident, const TRect& Value);
// A style is set when its word ("fsbold", "fsitalic", "fsunderline", "fsstrikeout") occurs anywhere.
TFontStyles ReadSkinFontStyles(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident);
void WriteSkinFontStyles(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident, TFontStyles Value);
TAlignment ReadSkinAlignment(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident);
void WriteSkinAlignment(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident, TAlignment Value);
TbsStretchType ReadStretchType(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident);
TbsMorphKind ReadMorphKind(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident);
TbsInActiveEffect ReadInActiveEffect(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident);
TbsStdCommand ReadStdCommand(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident);
std::string_view StretchTypeWord(TbsStretchType Value);
std::string_view MorphKindWord(TbsMorphKind Value);
std::string_view InActiveEffectWord(TbsInActiveEffect Value);
std::string_view StdCommandWord(TbsStdCommand Value);
std::string_view AlignmentWord(TAlignment Value);
std::string FontStylesText(TFontStyles Value);
std::string SkinPointText(TPoint Value);
std::string SkinRectText(const TRect& Value);

// The number of lines of a numbered list whose length stands in CountIdent: the count, but no more than
// the highest numbered key present plus one and no more than 10,000; a negative count reads 0.
int ReadSkinListCount(TCustomIniFile* Ini, std::string_view Section, std::string_view CountIdent);
// Keys "<Ident>count", then "0" ... "n-1"; reading appends the texts to Strings.
void ReadSkinStrings(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident, TStrings* Strings);
void WriteSkinStrings(TCustomIniFile* Ini, std::string_view Section, std::string_view Ident, TStrings* Strings);
// The section "RESOURCESTRINGS": NAME=text lines in the order written (a bounded number of them).
void ReadResStrings(TCustomIniFile* Ini, std::vector<std::string>& Lines);
void WriteResStrings(TCustomIniFile* Ini, const std::vector<std::string>& Lines);

// ---------------------------------------------------------------------------------------------------------
// Key tables. Every entry class reads and writes its section from a table of its keys: key, value form,
// default, member and role. A key view binds one table row to the field of one entry.

enum class TSkinForm : uint8_t { Integer, Colour, Text, Flag, Point, Rect, Styles, Alignment, Stretch, Morph, Command, Effect };

// What a value means to the skin's users; the lint and the picture map of skininfo read it.
enum class TSkinRole : uint8_t {
    Plain,
    Picture,    // index of a numbered picture, -1 none
    Face,       // the entry's face in its picture (for window-part objects: see FacePicture)
    Image,      // a separate image in the entry's picture
    FrameImage, // a rectangle of the frame picture
    Area,       // a region relative to the top-left corner of the face
    ControlRef, // the IDName of a control entry of the target class
    ObjectRef,  // the IDName of a window-part object of the target class
    Radius,     // a blur radius in pixels: read within 0 .. bsMaxGlowSize
};

// The largest glow a text gets: the glow's bitmap and blur grow with its square.
constexpr int bsMaxGlowSize = 64;

struct TSkinKeyView {
    std::string_view Key;
    TSkinForm Form;
    TSkinRole Role;
    int DefInt;                 // integer, colour and flag defaults
    std::string_view DefText;   // text, style and word defaults
    const TClassInfo* Target;   // the class a reference must name (ControlRef, ObjectRef)
    void* Field;
};
using TSkinKeyViews = std::vector<TSkinKeyView>;

// Reads or writes the keys of a section, in the order given.
void ReadSkinKeys(TCustomIniFile* Ini, std::string_view Section, const TSkinKeyViews& Keys);
void WriteSkinKeys(TCustomIniFile* Ini, std::string_view Section, const TSkinKeyViews& Keys);
// The text a key's value is written as.
std::string SkinKeyText(const TSkinKeyView& Key);

// The text font of an entry: a second base of every entry class with the keys fontname, fontheight,
// fontstyle and fontcolor (a class whose font starts at other values sets them in its constructor).
struct TbsSkinFontFields {
    std::string FontName = "Tahoma";
    TFontStyles FontStyle;
    int FontHeight = 13;
    TColor FontColor = 0;
};

// Opens an entry class that takes its parent's constructors and adds key rows of its own; the access
// level after it is public.
#define DECLARE_SKIN_ENTRY(Name, Parent) \
    DECLARE_CLASS(Name, Parent)          \
public:                                  \
    using Parent::Parent;                \
    void GetSkinKeys(TSkinKeyViews& Keys) override;

// ---------------------------------------------------------------------------------------------------------
// Window-part objects (section "SKINOBJECTS"). Fields start at the values their constructors give, which
// differ from the key defaults where a class has no constructor of its own: an object read from a section
// without a key takes the key's default.

class TbsDataSkinObject : public TObject {
    DECLARE_CLASS(TbsDataSkinObject, TObject)
public:
    explicit TbsDataSkinObject(const std::string& AIDName);

    virtual void LoadFromFile(TCustomIniFile* IniFile);
    virtual void SaveToFile(TCustomIniFile* IniFile);
    // Builds (or frees) the alpha images of the button kinds; nothing for the others.
    virtual void InitAlphaImages(TbsSkinData* ASkinData);
    // The keys of the object's section, the parent's first, in written order.
    virtual void GetSkinKeys(TSkinKeyViews& Keys);

    std::string IDName;
    std::string Hint;
    bool SkinRectInAPicture = false;
    TRect SkinRect;
    TRect ActiveSkinRect;
    int ActivePictureIndex = -1;
    int ActiveMaskPictureIndex = -1;
    TRect InActiveSkinRect;
    bool Morphing = false;
    TbsMorphKind MorphKind = mkDefault;
    int GlowLayerPictureIndex = -1;
    int GlowLayerMaskPictureIndex = -1;
    int GlowLayerOffsetX = 0;
    int GlowLayerOffsetY = 0;
    int GlowLayerAlphaBlendValue = 255;
};

class TbsDataUserObject : public TbsDataSkinObject {
    DECLARE_SKIN_ENTRY(TbsDataUserObject, TbsDataSkinObject)
};

class TbsDataSkinButton : public TbsDataSkinObject {
    DECLARE_CLASS(TbsDataSkinButton, TbsDataSkinObject)
public:
    explicit TbsDataSkinButton(const std::string& AIDName);
    ~TbsDataSkinButton() override;
    // A copy of the values without the alpha images (the copy's InitAlphaImages builds its own).
    TbsDataSkinButton(const TbsDataSkinButton& Source);
    TbsDataSkinButton& operator=(const TbsDataSkinButton&) = delete;

    void InitAlphaImages(TbsSkinData* ASkinData) override;
    void GetSkinKeys(TSkinKeyViews& Keys) override;

    TRect DownRect;
    TRect DisableSkinRect;
    int AlphaMaskPictureIndex = -1;
    int AlphaMaskActivePictureIndex = -1;
    int AlphaMaskInActivePictureIndex = -1;
    TbsBitmap* FAlphaNormalImage = nullptr;
    TbsBitmap* FAlphaActiveImage = nullptr;
    TbsBitmap* FAlphaDownImage = nullptr;
    TbsBitmap* FAlphaInActiveImage = nullptr;

protected:
    // Frees every alpha image of the object.
    virtual void FreeAlphaImages();
    // Builds one image from ARect of the active picture with the grey levels of mask AMaskPictureIndex as
    // alpha (or alpha 255 without a usable mask); nil for a rectangle that is empty or leaves the picture.
    void InitAlphaImage(TbsSkinData* ASkinData, TbsBitmap*& AImage, const TRect& ARect, int AMaskPictureIndex);
};

class TbsDataSkinStdButton : public TbsDataSkinButton {
    DECLARE_CLASS(TbsDataSkinStdButton, TbsDataSkinButton)
public:
    explicit TbsDataSkinStdButton(const std::string& AIDName);
    ~TbsDataSkinStdButton() override;
    // A copy of the values without the alpha images, as the button's.
    TbsDataSkinStdButton(const TbsDataSkinStdButton& Source);
    TbsDataSkinStdButton& operator=(const TbsDataSkinStdButton&) = delete;

    void LoadFromFile(TCustomIniFile* IniFile) override;
    void InitAlphaImages(TbsSkinData* ASkinData) override;
    void GetSkinKeys(TSkinKeyViews& Keys) override;

    TbsStdCommand Command = cmClose;
    std::string RestoreHint;
    TRect RestoreRect;
    TRect RestoreActiveRect;
    TRect RestoreDownRect;
    TRect RestoreInActiveRect;
    TbsBitmap* FAlphaRestoreNormalImage = nullptr;
    TbsBitmap* FAlphaRestoreActiveImage = nullptr;
    TbsBitmap* FAlphaRestoreDownImage = nullptr;
    TbsBitmap* FAlphaInActiveRestoreImage = nullptr;

protected:
    void FreeAlphaImages() override;
};

class TbsDataSkinMainMenuBarButton : public TbsDataSkinStdButton {
    DECLARE_CLASS(TbsDataSkinMainMenuBarButton, TbsDataSkinStdButton)
public:
    using TbsDataSkinStdButton::TbsDataSkinStdButton;
};

class TbsDataSkinAnimate : public TbsDataSkinObject {
    DECLARE_CLASS(TbsDataSkinAnimate, TbsDataSkinObject)
public:
    using TbsDataSkinObject::TbsDataSkinObject;
    void LoadFromFile(TCustomIniFile* IniFile) override;
    void GetSkinKeys(TSkinKeyViews& Keys) override;

    int CountFrames = 0;
    bool Cycle = false;
    bool ButtonStyle = false;
    int TimerInterval = 0;
    TbsStdCommand Command = cmClose;
    TRect DownSkinRect;
    TRect RestoreRect;
    TRect RestoreActiveRect;
    TRect RestoreDownRect;
    TRect RestoreInActiveRect;
    std::string RestoreHint;
};

class TbsDataSkinMenuItem : public TbsDataSkinObject {
    DECLARE_CLASS(TbsDataSkinMenuItem, TbsDataSkinObject)
public:
    using TbsDataSkinObject::TbsDataSkinObject;
    void LoadFromFile(TCustomIniFile* IniFile) override;
    void GetSkinKeys(TSkinKeyViews& Keys) override;

    TRect DividerRect;
    int DividerLO = 0;
    int DividerRO = 0;
    int ItemLO = 0;
    int ItemRO = 0;
    std::string FontName;
    int FontHeight = 0;
    TFontStyles FontStyle;
    TColor UnEnabledFontColor = 0;
    TColor FontColor = 0;
    TColor ActiveFontColor = 0;
    TRect TextRct;
    TRect ImageRct;
    bool UseImageColor = false;
    TColor ImageColor = 0;
    TColor ActiveImageColor = 0;
    bool StretchEffect = false;
    bool DividerStretchEffect = false;
    bool InActiveStretchEffect = false;
    TRect AnimateSkinRect;
    int FrameCount = 0;
    int AnimateInterval = 0;
    bool InActiveAnimation = false;
    bool InActiveTransparent = false;
    TRect CheckImageRect;
    TRect ActiveCheckImageRect;
    TRect RadioImageRect;
    TRect ActiveRadioImageRect;
    TRect ArrowImageRect;
    TRect ActiveArrowImageRect;
};

class TbsDataSkinMainMenuItem : public TbsDataSkinObject {
    DECLARE_SKIN_ENTRY(TbsDataSkinMainMenuItem, TbsDataSkinObject)

    TRect DownRect;
    std::string FontName;
    int FontHeight = 0;
    TFontStyles FontStyle;
    TColor FontColor = 0;
    TColor ActiveFontColor = 0;
    TColor DownFontColor = 0;
    TColor UnEnabledFontColor = 0;
    TRect TextRct;
    int ItemLO = 0;
    int ItemRO = 0;
    bool StretchEffect = false;
    TRect AnimateSkinRect;
    int FrameCount = 0;
    int AnimateInterval = 0;
    bool InActiveAnimation = false;
};

class TbsDataSkinMainMenuBarItem : public TbsDataSkinMainMenuItem {
    DECLARE_CLASS(TbsDataSkinMainMenuBarItem, TbsDataSkinMainMenuItem)
public:
    using TbsDataSkinMainMenuItem::TbsDataSkinMainMenuItem;
};

class TbsDataSkinCaption : public TbsDataSkinObject {
    DECLARE_SKIN_ENTRY(TbsDataSkinCaption, TbsDataSkinObject)

    std::string FontName;
    int FontHeight = 0;
    TFontStyles FontStyle;
    TColor FontColor = 0;
    TColor ActiveFontColor = 0;
    TColor ShadowColor = 0;
    TColor ActiveShadowColor = 0;
    bool Shadow = false;
    TAlignment Alignment = taLeftJustify;
    TRect TextRct;
    TRect FrameRect;
    TRect ActiveFrameRect;
    int FrameLeftOffset = 0;
    int FrameRightOffset = 0;
    TRect FrameTextRect;
    bool Light = false;
    TColor LightColor = 0;
    TColor ActiveLightColor = 0;
    bool StretchEffect = false;
    TRect AnimateSkinRect;
    int FrameCount = 0;
    int AnimateInterval = 0;
    bool InActiveAnimation = false;
    bool FullFrame = false;
    bool GlowEffect = false;
    bool VistaGlowEffect = false;
    bool VistaGlowInActiveEffect = false;
    bool GlowInActiveEffect = false;
    int GlowSize = 0;
    TColor GlowColor = 0;
    TColor GlowActiveColor = 0;
    int GlowOffset = 0;
    bool ReflectionEffect = false;
    TColor ReflectionColor = 0;
    TColor ReflectionActiveColor = 0;
    int ReflectionOffset = 0;
    TRect DividerRect;
    TRect InActiveDividerRect;
    bool DividerTransparent = false;
    TColor DividerTransparentColor = 0;
    int QuickButtonAlphaMaskPictureIndex = 0;
};

// ---------------------------------------------------------------------------------------------------------
// The single entries: popup window, layer frame, hint window, colours

class TbsDataSkinPopupWindow : public TObject {
    DECLARE_CLASS(TbsDataSkinPopupWindow, TObject)
public:
    TbsDataSkinPopupWindow() = default;
    void LoadFromFile(TCustomIniFile* IniFile);
    void SaveToFile(TCustomIniFile* IniFile);
    void GetSkinKeys(TSkinKeyViews& Keys);

    int WindowPictureIndex = -1;
    int MaskPictureIndex = -1;
    TPoint LTPoint, RTPoint, LBPoint, RBPoint;
    TRect ItemsRect;
    TColor ScrollMarkerColor = 0;
    TColor ScrollMarkerActiveColor = 0;
    bool TopStretch = false;
    bool LeftStretch = false;
    bool RightStretch = false;
    bool BottomStretch = false;
    bool StretchEffect = false;
    TbsStretchType StretchType = bsstFull;
};

class TbsDataSkinHintWindow : public TObject, public TbsSkinFontFields {
    DECLARE_CLASS(TbsDataSkinHintWindow, TObject)
public:
    TbsDataSkinHintWindow() = default;
    void LoadFromFile(TCustomIniFile* IniFile);
    void SaveToFile(TCustomIniFile* IniFile);
    void GetSkinKeys(TSkinKeyViews& Keys);

    int WindowPictureIndex = -1;
    int MaskPictureIndex = -1;
    TPoint LTPoint, RTPoint, LBPoint, RBPoint;
    TRect ClRect;
    bool TopStretch = false;
    bool LeftStretch = false;
    bool RightStretch = false;
    bool BottomStretch = false;
    bool StretchEffect = false;
    TbsStretchType StretchType = bsstFull;
};

class TbsDataSkinLayerFrame : public TObject {
    DECLARE_CLASS(TbsDataSkinLayerFrame, TObject)
public:
    TbsDataSkinLayerFrame() = default;
    ~TbsDataSkinLayerFrame() override;
    void LoadFromFile(TCustomIniFile* IniFile);
    void SaveToFile(TCustomIniFile* IniFile);
    void GetSkinKeys(TSkinKeyViews& Keys);
    // Builds FSourceBitmap and FSourceInActiveBitMap from the pictures and the grey levels of their masks
    // (nil unless both indexes name pictures).
    void InitAlphaImages(TbsSkinData* ASkinData);
    // Exchanges every value and both images with Other.
    void Exchange(TbsDataSkinLayerFrame& Other);
    // Takes every value of Source; the images are freed (InitAlphaImages builds them again).
    void CopyValues(const TbsDataSkinLayerFrame& Source);

    int PictureIndex = -1;
    int MaskPictureIndex = -1;
    int InActivePictureIndex = -1;
    int InActiveMaskPictureIndex = -1;
    TPoint LTPoint, RTPoint, LBPoint, RBPoint;
    TRect ClRect;
    int AlphaBlendValue = 255;
    int InActiveAlphaBlendValue = 255;
    TRect BorderRect;
    bool HitTestEnable = false;
    bool FullBorder = false;
    int HitTestSize = 0;
    TRect CaptionRect;
    TPoint HitTestLTPoint, HitTestRTPoint, HitTestLBPoint, HitTestRBPoint;
    TRect ButtonsRect;
    TRect SysMenuButtonRect;
    bool FullStretch = false;
    int RollUpFormHeight = 0;
    int ButtonsTopOffset = 0;
    int SysButtonTopOffset = 0;
    int BlurMaskPictureIndex = -1;
    TRect IntersectBlurMaskRect;
    TRect ExcludeBlurMaskRect;
    int LeftOffset = 0;
    int TopOffset = 0;
    int WidthOffset = 0;
    int HeightOffset = 0;
    TbsBitmap* FSourceBitmap = nullptr;
    TbsBitmap* FSourceInActiveBitMap = nullptr;

private:
    TbsDataSkinLayerFrame(const TbsDataSkinLayerFrame&) = default;
    TbsDataSkinLayerFrame& operator=(const TbsDataSkinLayerFrame&) = default;
    void FreeImages();
};

class TbsSkinColors : public TObject {
    DECLARE_CLASS(TbsSkinColors, TObject)
public:
    TbsSkinColors() = default;
    void LoadFromFile(TCustomIniFile* IniFile);
    // Writes the eight keys without erasing the section first.
    void SaveToFile(TCustomIniFile* IniFile);
    void GetSkinKeys(TSkinKeyViews& Keys);
    // The platform's system colours.
    void SetColorsToDefault();

    TColor cBtnFace() const { return FcBtnFace; }
    TColor cBtnText() const { return FcBtnText; }
    TColor cWindow() const { return FcWindow; }
    TColor cWindowText() const { return FcWindowText; }
    TColor cHighLight() const { return FcHighLight; }
    TColor cHighLightText() const { return FcHighLightText; }
    TColor cBtnHighLight() const { return FcBtnHighLight; }
    TColor cBtnShadow() const { return FcBtnShadow; }
    void SetcBtnFace(TColor v) { FcBtnFace = v; }
    void SetcBtnText(TColor v) { FcBtnText = v; }
    void SetcWindow(TColor v) { FcWindow = v; }
    void SetcWindowText(TColor v) { FcWindowText = v; }
    void SetcHighLight(TColor v) { FcHighLight = v; }
    void SetcHighLightText(TColor v) { FcHighLightText = v; }
    void SetcBtnHighLight(TColor v) { FcBtnHighLight = v; }
    void SetcBtnShadow(TColor v) { FcBtnShadow = v; }

    TColor FcBtnFace = 0, FcBtnText = 0, FcWindow = 0, FcWindowText = 0, FcHighLight = 0, FcHighLightText = 0,
           FcBtnHighLight = 0, FcBtnShadow = 0;
};

// ---------------------------------------------------------------------------------------------------------
// Control entries (section "SKINCONTROLS")

class TbsDataSkinControl : public TObject {
    DECLARE_CLASS(TbsDataSkinControl, TObject)
public:
    explicit TbsDataSkinControl(const std::string& AIDName);

    virtual void LoadFromFile(TCustomIniFile* IniFile);
    virtual void SaveToFile(TCustomIniFile* IniFile);
    // The keys of the entry's section, the parent's first, in written order.
    virtual void GetSkinKeys(TSkinKeyViews& Keys);

    std::string IDName;
    int PictureIndex = -1;
    int MaskPictureIndex = -1;
    TRect SkinRect;
};

class TbsDataSkinCustomControl : public TbsDataSkinControl {
    DECLARE_SKIN_ENTRY(TbsDataSkinCustomControl, TbsDataSkinControl)

    TPoint LTPoint, RTPoint, LBPoint, RBPoint;
    TRect ClRect;
    bool StretchEffect = false;
    TbsStretchType StretchType = bsstFull;
    bool LeftStretch = false;
    bool TopStretch = false;
    bool RightStretch = false;
    bool BottomStretch = false;
};

class TbsDataSkinButtonControl : public TbsDataSkinCustomControl, public TbsSkinFontFields {
    DECLARE_SKIN_ENTRY(TbsDataSkinButtonControl, TbsDataSkinCustomControl)

    TColor ActiveFontColor = 0;
    TColor DownFontColor = 0;
    TColor DisabledFontColor = 0;
    TRect ActiveSkinRect;
    TRect DownSkinRect;
    TRect DisabledSkinRect;
    TRect FocusedSkinRect;
    bool Morphing = false;
    TbsMorphKind MorphKind = mkDefault;
    TRect AnimateSkinRect;
    int FrameCount = 0;
    int AnimateInterval = 0; // 25 when read from a section without the key
    bool ShowFocus = false;
    TRect MenuMarkerFlatRect;
    TRect MenuMarkerRect;
    TRect MenuMarkerActiveRect;
    TRect MenuMarkerDownRect;
    TColor MenuMarkerTransparentColor = 0;
    int GlowLayerPictureIndex = -1;
    int GlowLayerMaskPictureIndex = -1;
    int GlowLayerOffsetLeft = 0;
    int GlowLayerOffsetRight = 0;
    int GlowLayerOffsetTop = 0;
    int GlowLayerOffsetBottom = 0;
    int GlowLayerShowOffsetX = 0;
    int GlowLayerShowOffsetY = 0;
    int GlowLayerAlphaBlendValue = 255;
};

class TbsDataSkinMenuButtonControl : public TbsDataSkinButtonControl {
    DECLARE_SKIN_ENTRY(TbsDataSkinMenuButtonControl, TbsDataSkinButtonControl)

    TRect TrackButtonRect;
};

class TbsDataSkinCheckRadioControl : public TbsDataSkinCustomControl, public TbsSkinFontFields {
    DECLARE_SKIN_ENTRY(TbsDataSkinCheckRadioControl, TbsDataSkinCustomControl)

    TColor ActiveFontColor = 0;
    TColor UnEnabledFontColor = 0;
    TRect ActiveSkinRect;
    TRect CheckImageArea;
    TRect TextArea;
    TRect CheckImageRect;
    TRect UnCheckImageRect;
    TRect ActiveCheckImageRect;
    TRect ActiveUnCheckImageRect;
    TRect UnEnabledCheckImageRect;
    TRect UnEnabledUnCheckImageRect;
    TRect GrayedCheckImageRect;
    TRect ActiveGrayedCheckImageRect;
    bool Morphing = false;
    TbsMorphKind MorphKind = mkDefault;
    TColor FrameFontColor = 0;
};

class TbsDataSkinPanelControl : public TbsDataSkinCustomControl, public TbsSkinFontFields {
    DECLARE_SKIN_ENTRY(TbsDataSkinPanelControl, TbsDataSkinCustomControl)

    TRect CaptionRect;
    TAlignment Alignment = taCenter;
    int BGPictureIndex = -1;
    TRect CheckImageRect;
    TRect UnCheckImageRect;
    TRect MarkFrameRect;
    TRect FrameRect;
    int FrameLeftOffset = 0;
    int FrameRightOffset = 0;
    TRect FrameTextRect;
    TRect GripperRect;
    bool GripperTransparent = false;
    TColor GripperTransparentColor = 0xFF00FF;
    TRect ButtonRect;
    TRect ButtonActiveRect;
    TRect ButtonDownRect;
    bool ButtonTransparent = false;
    TColor ButtonTransparentColor = 0xFF00FF;
};

class TbsDataSkinExPanelControl : public TbsDataSkinCustomControl, public TbsSkinFontFields {
    DECLARE_SKIN_ENTRY(TbsDataSkinExPanelControl, TbsDataSkinCustomControl)

    TRect RollHSkinRect;
    TRect RollVSkinRect;
    int RollLeftOffset = 0;
    int RollRightOffset = 0;
    int RollTopOffset = 0;
    int RollBottomOffset = 0;
    TRect RollVCaptionRect;
    TRect RollHCaptionRect;
    TRect CloseButtonRect, CloseButtonActiveRect, CloseButtonDownRect;
    TRect HRollButtonRect, HRollButtonActiveRect, HRollButtonDownRect;
    TRect HRestoreButtonRect, HRestoreButtonActiveRect, HRestoreButtonDownRect;
    TRect VRollButtonRect, VRollButtonActiveRect, VRollButtonDownRect;
    TRect VRestoreButtonRect, VRestoreButtonActiveRect, VRestoreButtonDownRect;
    TRect CaptionRect;
    bool ButtonsTransparent = false;
    TColor ButtonsTransparentColor = 0xFF00FF;
};

class TbsDataSkinScrollBoxControl : public TbsDataSkinCustomControl {
    DECLARE_SKIN_ENTRY(TbsDataSkinScrollBoxControl, TbsDataSkinCustomControl)

    int BGPictureIndex = -1;
};

class TbsDataSkinControlBar : public TbsDataSkinCustomControl {
    DECLARE_SKIN_ENTRY(TbsDataSkinControlBar, TbsDataSkinCustomControl)

    TRect ItemRect;
    int BGPictureIndex = -1;
    TRect HGripRect;
    TRect VGripRect;
    int GripOffset1 = 0;
    int GripOffset2 = 0;
    bool ItemStretchEffect = false;
    int ItemOffset1 = 0; // 3 when read from a section without the key
    int ItemOffset2 = 0;
    bool ItemTransparent = false;
    TColor ItemTransparentColor = 0;
    bool GripTransparent = false;
    TColor GripTransparentColor = 0;
};

class TbsDataSkinEditControl : public TbsDataSkinCustomControl, public TbsSkinFontFields {
    DECLARE_SKIN_ENTRY(TbsDataSkinEditControl, TbsDataSkinCustomControl)

    TRect ActiveSkinRect;
    TColor DisabledFontColor = 0;
    TColor ActiveFontColor = 0;
    TRect ButtonRect;
    TRect ActiveButtonRect;
    TRect DownButtonRect;
    TRect UnEnabledButtonRect;
};

class TbsDataSkinMemoControl : public TbsDataSkinEditControl {
    DECLARE_SKIN_ENTRY(TbsDataSkinMemoControl, TbsDataSkinEditControl)

    TColor BGColor = 0;
    TColor ActiveBGColor = 0;
};

class TbsDataSkinSpinEditControl : public TbsDataSkinCustomControl, public TbsSkinFontFields {
    DECLARE_SKIN_ENTRY(TbsDataSkinSpinEditControl, TbsDataSkinCustomControl)

    TRect ActiveSkinRect;
    TColor ActiveFontColor = 0;
    TColor DisabledFontColor = 0;
    TRect UpButtonRect, ActiveUpButtonRect, DownUpButtonRect;
    TRect DownButtonRect, ActiveDownButtonRect, DownDownButtonRect;
};

class TbsDataSkinUpDownControl : public TbsDataSkinCustomControl {
    DECLARE_CLASS(TbsDataSkinUpDownControl, TbsDataSkinCustomControl)
public:
    using TbsDataSkinCustomControl::TbsDataSkinCustomControl;
    // Both reset the inherited geometry (corner points and client rectangle) to zero: an up-down face
    // always has the fixed size of its SkinRect.
    void LoadFromFile(TCustomIniFile* IniFile) override;
    void SaveToFile(TCustomIniFile* IniFile) override;
    void GetSkinKeys(TSkinKeyViews& Keys) override;

    TRect UpButtonRect, ActiveUpButtonRect, DownUpButtonRect;
    TRect DownButtonRect, ActiveDownButtonRect, DownDownButtonRect;

private:
    void ResetGeometry();
};

class TbsDataSkinListBox : public TbsDataSkinCustomControl, public TbsSkinFontFields {
    DECLARE_SKIN_ENTRY(TbsDataSkinListBox, TbsDataSkinCustomControl)

    TRect SItemRect;
    TRect ActiveItemRect;
    TRect FocusItemRect;
    int ItemLeftOffset = 0;
    int ItemRightOffset = 0;
    TRect ItemTextRect;
    TColor ActiveFontColor = 0;
    TColor FocusFontColor = 0;
    TRect CaptionRect;
    std::string CaptionFontName = "Tahoma";
    TFontStyles CaptionFontStyle;
    int CaptionFontHeight = 13;
    TColor CaptionFontColor = 0;
    TRect UpButtonRect, ActiveUpButtonRect, DownUpButtonRect;
    TRect DownButtonRect, ActiveDownButtonRect, DownDownButtonRect;
    TRect CheckButtonRect, ActiveCheckButtonRect, DownCheckButtonRect;
    std::string HScrollBarName; // "hscrollbar" when read from a section without the key
    std::string VScrollBarName;
    std::string BothScrollBarName;
    bool ShowFocus = false;
    TRect DisabledButtonsRect;
    TRect ButtonsArea;
};

class TbsDataSkinCheckListBox : public TbsDataSkinListBox {
    DECLARE_SKIN_ENTRY(TbsDataSkinCheckListBox, TbsDataSkinListBox)

    TRect UnCheckImageRect;
    TRect CheckImageRect;
    TRect ItemCheckRect;
};

class TbsDataSkinComboBox : public TbsDataSkinCustomControl, public TbsSkinFontFields {
    DECLARE_SKIN_ENTRY(TbsDataSkinComboBox, TbsDataSkinCustomControl)

    TRect SItemRect;
    TRect ActiveItemRect;
    TRect FocusItemRect;
    int ItemLeftOffset = 0;
    int ItemRightOffset = 0;
    TRect ItemTextRect;
    TColor FocusFontColor = 0;
    TColor ActiveFontColor = 0;
    TRect ButtonRect;
    TRect ActiveButtonRect;
    TRect DownButtonRect;
    TRect UnEnabledButtonRect;
    bool ItemStretchEffect = false;
    bool FocusItemStretchEffect = false;
    TRect ActiveSkinRect;
    std::string ListBoxName;
    bool ShowFocus = false;
};

class TbsDataSkinScrollBarControl : public TbsDataSkinCustomControl {
    DECLARE_SKIN_ENTRY(TbsDataSkinScrollBarControl, TbsDataSkinCustomControl)

    TRect TrackArea;
    TRect UpButtonRect, ActiveUpButtonRect, DownUpButtonRect;
    TRect DownButtonRect, ActiveDownButtonRect, DownDownButtonRect;
    TRect ThumbRect, ActiveThumbRect, DownThumbRect;
    int ThumbOffset1 = 0;
    int ThumbOffset2 = 0;
    TRect GlyphRect, ActiveGlyphRect, DownGlyphRect;
    bool GlyphTransparent = false;
    TColor GlyphTransparentColor = 0xFF00FF;
    bool ThumbTransparent = false;
    TColor ThumbTransparentColor = 0xFF00FF;
    bool ThumbStretchEffect = false;
    int ThumbMinSize = 0;
    int ThumbMinPageSize = 0;
};

class TbsDataSkinTrackBarControl : public TbsDataSkinCustomControl {
    DECLARE_SKIN_ENTRY(TbsDataSkinTrackBarControl, TbsDataSkinCustomControl)

    TRect ActiveSkinRect;
    TRect TrackArea;
    TRect ButtonRect;
    TRect ActiveButtonRect;
    bool Vertical = false;
    bool ButtonTransparent = false;
    TColor ButtonTransparentColor = 0xFF00FF;
};

class TbsDataSkinGaugeControl : public TbsDataSkinCustomControl, public TbsSkinFontFields {
    DECLARE_SKIN_ENTRY(TbsDataSkinGaugeControl, TbsDataSkinCustomControl)

    TRect ProgressArea;
    TRect ProgressRect;
    bool Vertical = false;
    int BeginOffset = 0;
    int EndOffset = 0;
    bool ProgressTransparent = false;
    TColor ProgressTransparentColor = 0xFF00FF;
    bool ProgressStretch = false;
    TRect AnimationSkinRect;
    int AnimationCountFrames = 0;
    int AnimationTimerInterval = 0;
    TRect ProgressAnimationSkinRect;
    int ProgressAnimationCountFrames = 0;
    int ProgressAnimationTimerInterval = 0;
    int AnimationBeginOffset = 0;
    int AnimationEndOffset = 0;
};

class TbsDataSkinSplitterControl : public TbsDataSkinCustomControl {
    DECLARE_SKIN_ENTRY(TbsDataSkinSplitterControl, TbsDataSkinCustomControl)

    TRect GripperRect;
    bool GripperTransparent = false;
    TColor GripperTransparentColor = 0xFF00FF;
};

class TbsDataSkinSlider : public TbsDataSkinControl {
    DECLARE_SKIN_ENTRY(TbsDataSkinSlider, TbsDataSkinControl)

    TRect HRulerRect;
    TRect HThumbRect;
    TRect VRulerRect;
    TRect VThumbRect;
    int EdgeSize = 0;
    TColor BGColor = 0;
    TColor PointsColor = 0;
};

class TbsDataSkinBevel : public TbsDataSkinControl {
    DECLARE_SKIN_ENTRY(TbsDataSkinBevel, TbsDataSkinControl)

    TColor LightColor = 0;
    TColor DarkColor = 0;
};

class TbsDataSkinLabelControl : public TbsDataSkinCustomControl, public TbsSkinFontFields {
    DECLARE_SKIN_ENTRY(TbsDataSkinLabelControl, TbsDataSkinCustomControl)
};

class TbsDataSkinStdLabelControl : public TbsDataSkinControl, public TbsSkinFontFields {
    DECLARE_SKIN_ENTRY(TbsDataSkinStdLabelControl, TbsDataSkinControl)

    TColor ActiveFontColor = 0xFF0000;
};

class TbsDataSkinTreeView : public TbsDataSkinControl, public TbsSkinFontFields {
    DECLARE_SKIN_ENTRY(TbsDataSkinTreeView, TbsDataSkinControl)

    TColor BGColor = 0xFFFFFF;
    TRect ExpandImageRect;
    TRect NoExpandImageRect;
};

class TbsDataSkinListView : public TbsDataSkinControl, public TbsSkinFontFields {
    DECLARE_SKIN_ENTRY(TbsDataSkinListView, TbsDataSkinControl)

    TColor BGColor = 0xFFFFFF;
};

class TbsDataSkinRichEdit : public TbsDataSkinControl, public TbsSkinFontFields {
    DECLARE_SKIN_ENTRY(TbsDataSkinRichEdit, TbsDataSkinControl)
    explicit TbsDataSkinRichEdit(const std::string& AIDName) : TbsDataSkinControl(AIDName) { FontHeight = 14; }

    TColor BGColor = 0xFFFFFF;
};

class TbsDataSkinTabControl : public TbsDataSkinControl, public TbsSkinFontFields {
    DECLARE_SKIN_ENTRY(TbsDataSkinTabControl, TbsDataSkinControl)

    TRect TabRect;
    TRect ActiveTabRect;
    TRect FocusTabRect;
    TRect MouseInTabRect;
    TRect ClRect;
    TRect TabsBGRect;
    TPoint LTPoint, RTPoint, LBPoint, RBPoint;
    int TabLeftOffset = 0;
    int TabRightOffset = 0;
    TColor ActiveFontColor = 0;
    TColor FocusFontColor = 0;
    TColor MouseInFontColor = 0;
    std::string UpDown;
    int BGPictureIndex = -1;
    bool TabStretchEffect = false;
    bool ShowFocus = false;
    int FocusOffsetX = 0;
    int FocusOffsetY = 0;
    bool LeftStretch = false;
    bool TopStretch = false;
    bool RightStretch = false;
    bool BottomStretch = false;
    bool StretchEffect = false;
    TbsStretchType StretchType = bsstFull;
    TRect CloseButtonRect, CloseButtonActiveRect, CloseButtonDownRect;
    bool ButtonTransparent = false;
    TColor ButtonTransparentColor = 0xFF00FF;
    TRect DividerRect;
    bool DividerTransparent = false;
    TColor DividerTransparentColor = 0xFF00FF;
    TRect TabLeftBottomActiveRect;
    TRect TabLeftBottomFocusRect;
    TRect MDICloseRect, MDICloseActiveRect, MDICloseDownRect;
    TRect MDIRestoreRect, MDIRestoreActiveRect, MDIRestoreDownRect;
    TRect MDIMinRect, MDIMinActiveRect, MDIMinDownRect;
    bool MDIButtonsTransparent = false;
    TColor MDIButtonsTransparentColor = 0;
};

class TbsDataSkinGridControl : public TbsDataSkinControl, public TbsSkinFontFields {
    DECLARE_SKIN_ENTRY(TbsDataSkinGridControl, TbsDataSkinControl)

    TRect FixedCellRect;
    TRect SelectCellRect;
    TRect FocusCellRect;
    int FixedCellLeftOffset = 0;
    int FixedCellRightOffset = 0;
    TRect FixedCellTextRect;
    int CellLeftOffset = 0;
    int CellRightOffset = 0;
    TRect CellTextRect;
    TColor LinesColor = 0;
    TColor BGColor = 0;
    TColor SelectFontColor = 0;
    TColor FocusFontColor = 0;
    std::string FixedFontName = "Tahoma";
    TFontStyles FixedFontStyle;
    int FixedFontHeight = 13;
    TColor FixedFontColor = 0;
    bool FixedCellStretchEffect = false;
    bool CellStretchEffect = false;
    bool ShowFocus = false;
    int BGPictureIndex = -1;
};

class TbsDataSkinMainMenuBar : public TbsDataSkinControl {
    DECLARE_SKIN_ENTRY(TbsDataSkinMainMenuBar, TbsDataSkinControl)

    TRect ItemsRect;
    std::string MenuBarItem;
    std::string CloseButton;
    std::string MaxButton;
    std::string MinButton;
    std::string SysMenuButton;
    int TrackMarkColor = 0;
    int TrackMarkActiveColor = 0;
    bool StretchEffect = false;
    bool ItemTransparent = false;
};

class TbsDataSkinAppMenu : public TbsDataSkinCustomControl {
    DECLARE_SKIN_ENTRY(TbsDataSkinAppMenu, TbsDataSkinCustomControl)

    int BGPictureIndex = -1;
    bool BGStretchEffect = false;
    int BGPagePictureIndex = -1;
    bool BGPageStretchEffect = false;
    TRect ItemRect;
    TRect PageItemRect;
    TRect PageItemActiveRect;
    int ItemOffset1 = 0;
    int ItemOffset2 = 0;
    int PageItemOffset1 = 0;
    int PageItemOffset2 = 0;
    int PageOffset = 0;
    std::string FontName;
    TFontStyles FontStyle;
    int FontHeight = 0;
    int FontPageHeight = 0;
    TColor FontColor = 0;
    TColor DisabledFontColor = 0;
    TColor FontPageColor = 0;
    TColor ActiveFontColor = 0;
    TColor ActiveFontPageColor = 0;
    TRect GripperRect;
    TColor GripperTransparentColor = 0;
    TRect TopLineRect;
    int TopLineOffset1 = 0;
    int TopLineOffset2 = 0;
    TRect BackButtonRect;
    TRect BackButtonActiveRect;
    TRect CaptionRect;
    int CaptionLeftOffset = 0;
    int CaptionTopOffset = 0;
};

// The kind words of the two lists, in the order the list readers try them. A kind word creates its
// class; on writing, an entry is named by the first word whose class it is or inherits from, tested in
// WriteOrder (derived classes before their parents).
struct TSkinKindInfo {
    std::string_view Word;
    const TClassInfo* (*Class)() noexcept;
};
std::span<const TSkinKindInfo> SkinObjectKinds();
std::span<const TSkinKindInfo> SkinControlKinds();
// The word an object or entry is written with, "" for the base classes.
std::string_view SkinObjectKindWord(const TbsDataSkinObject* Obj);
std::string_view SkinControlKindWord(const TbsDataSkinControl* Entry);
// A new entry of the kind the word selects, null for a word of no kind.
TbsDataSkinObject* CreateSkinObject(std::string_view Kind, const std::string& IDName);
TbsDataSkinControl* CreateSkinControl(std::string_view Kind, const std::string& IDName);
// A new entry with the values of Source, which must be of a kind's own class (as the list readers make
// them); a button object's copy has no alpha images yet.
TbsDataSkinObject* CopySkinObject(const TbsDataSkinObject& Source);
TbsDataSkinControl* CopySkinControl(const TbsDataSkinControl& Source);
// The picture an object's face lies in: the frame picture for the parts of the frame drawn with it,
// otherwise the object's active picture.
bool SkinObjectFaceInFrame(const TbsDataSkinObject* Obj);

// ---------------------------------------------------------------------------------------------------------
// Resource strings

class TbsResourceStrData : public TComponent {
    DECLARE_CLASS(TbsResourceStrData, TComponent)
public:
    explicit TbsResourceStrData(TComponent* AOwner);
    ~TbsResourceStrData() override;

    TStrings* ResStrings() const { return FResStrs; }
    // Replaces the lines with those of Value.
    void SetResStrings(TStrings* Value);
    uint8_t CharSet() const { return FCharSet; }
    void SetCharSet(uint8_t Value) { FCharSet = Value; }

    // The text after the first "=" of the first line whose name equals ResName (ASCII case ignored);
    // "" when no line has that name.
    std::string GetResStr(std::string_view ResName) const;

    // The built-in lines, in order.
    static std::span<const std::string_view> DefaultLines();

private:
    TStrings* FResStrs;
    uint8_t FCharSet = 1;
};

// ---------------------------------------------------------------------------------------------------------
// The stored skin

// A stored skin's payload decoded: the three frame pictures (null: none), the numbered pictures and the
// description, and the description read (by a skin data without pictures, so with no alpha images; null
// while it has not been read without error). The decoding reads the description too, so that it is read
// on the decoding thread; one that fails there is read again by every load, which raises its error.
// Shared by the loads of one stored skin and never changed once made but for ReadDescription being set;
// every load copies the pictures and the read description.
struct TbsDecodedSkin {
    struct TFree {
        void operator()(TbsSkinData* SkinData) const;
    };
    TSurfacePtr Picture, InActivePicture, Mask;
    std::vector<TSurfacePtr> ActivePictures;
    TMemIniFile Description{""};
    std::unique_ptr<TbsSkinData, TFree> ReadDescription;

    // Reads Description into ReadDescription; an error leaves ReadDescription as it was and goes on.
    // Touches nothing but this object, so it can run on any thread.
    void ReadTheDescription();
};

class TbsCompressedStoredSkin : public TComponent {
    DECLARE_CLASS(TbsCompressedStoredSkin, TComponent)
public:
    // Inflating a stored skin stops with an error beyond this many bytes.
    static constexpr int64_t MaxPayloadSize = int64_t(64) << 20;

    explicit TbsCompressedStoredSkin(TComponent* AOwner);
    ~TbsCompressedStoredSkin() override;

    // True while the compressed data is empty.
    bool Empty() const { return FCompressedStream->Size() == 0; }
    const std::string& Description() const { return FDescription; }
    void SetDescription(const std::string& Value) { FDescription = Value; }
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& Value);
    const std::string& CompressedFileName() const { return FCompressedFileName; }
    void SetCompressedFileName(const std::string& Value);
    TMemoryStream* CompressedStream() const { return FCompressedStream; }
    // The version of the last header read (0 before any).
    int HeaderVersion() const { return FHeaderVersion; }

    // Packs a description file and the bitmaps in its folder; the payload carries the file's text.
    void LoadFromIniFile(const std::string& AFileName);
    // Packs a loaded skin; the payload carries the description as the writer writes it.
    void LoadFromSkinData(TbsSkinData* ASkinData);
    void LoadFromCompressFile(const std::string& AFileName);
    void SaveToCompressFile(const std::string& AFileName);
    void LoadFromCompressStream(TStream* Stream);
    void SaveToCompressStream(TStream* Stream);
    // The inflated payload, written into S at its position.
    void DeCompressToStream(TMemoryStream*& S);
    // The payload inflated and decoded (EbsSkinError, EReadError or EInvalidGraphic for a damaged one).
    // Decoded once and kept while the compressed data stays byte for byte the same, so a skin loaded into
    // several skin datas is inflated and decoded once.
    std::shared_ptr<TbsDecodedSkin> Decoded();

protected:
    void DefineProperties(TFiler& Filer) override;

private:
    // Reads version, length and data from Stream's position; a version above 3 leaves the data empty.
    void ReadLayout(TStream* Stream);
    void SetPayload(TMemoryStream& Payload);

    std::string FFileName;
    std::string FCompressedFileName;
    TMemoryStream* FCompressedStream;
    std::string FDescription;
    int FHeaderVersion = 0;
    // The last decoded payload and the compressed data it came from (the data can be changed through
    // CompressedStream(), so it is compared, not tracked).
    std::shared_ptr<TbsDecodedSkin> FDecoded;
    std::vector<uint8_t> FDecodedFrom;
    // The decoding started on another thread as soon as the data was read (it is needed when a skin data
    // loads this skin, usually after the rest of a form is built): the data it decodes and its result.
    // The thread and the component each take it before they decode: a load that finds the thread not
    // begun yet (a busy machine may start it late) decodes at once itself, and the thread does nothing.
    struct TDecoding;
    std::shared_ptr<TDecoding> FPending;
    std::thread FDecodingThread;
    void StartDecoding();
    // Ends the pending decoding: taken from the thread if it has not begun, which then ends at once.
    void EndDecoding();
};

class TbsCompressedSkinList;

class TbsSkinListItem : public TCollectionItem {
    DECLARE_CLASS(TbsSkinListItem, TCollectionItem)
public:
    explicit TbsSkinListItem(TCollection* Collection);
    ~TbsSkinListItem() override;

    TbsCompressedStoredSkin* Skin() const { return FSkin; }
    const std::string& Description() const { return FDescription; }
    void SetDescription(const std::string& Value) { FDescription = Value; }
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& Value);
    const std::string& CompressedFileName() const { return FCompressedFileName; }
    void SetCompressedFileName(const std::string& Value);
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    std::string DisplayName() const override { return FName; }

private:
    TbsCompressedStoredSkin* FSkin;
    std::string FDescription;
    std::string FFileName;
    std::string FCompressedFileName;
    std::string FName;
};

class TbsSkinListItems : public TCollection {
    DECLARE_CLASS(TbsSkinListItems, TCollection)
public:
    explicit TbsSkinListItems(TbsCompressedSkinList* ASkinList);
    TbsSkinListItem* Items(int Index) const { return static_cast<TbsSkinListItem*>(TCollection::Items(Index)); }
    TbsSkinListItem* Add() { return static_cast<TbsSkinListItem*>(TCollection::Add()); }
    TbsCompressedSkinList* SkinList() const { return FSkinList; }

private:
    TbsCompressedSkinList* FSkinList;
};

class TbsCompressedSkinList : public TComponent {
    DECLARE_CLASS(TbsCompressedSkinList, TComponent)
public:
    explicit TbsCompressedSkinList(TComponent* AOwner);
    ~TbsCompressedSkinList() override;

    TbsSkinListItems* Skins() const { return FSkins; }
    void SetSkins(TbsSkinListItems* Value) { FSkins->Assign(Value); }

protected:
    // Item i's stored skin is the binary property "Skins[i].Skin".
    void DefineProperties(TFiler& Filer) override;

private:
    TbsSkinListItems* FSkins;
};

// ---------------------------------------------------------------------------------------------------------
// The skin data component

// Everything a load replaces at once.
struct TbsSkinContent {
    TRect ButtonsRect;
    TRect CaptionRect;
    int ButtonsOffset = 0;
    bool CapButtonsInLeft = false;
    bool AutoRenderingInActiveImage = false;
    TbsInActiveEffect InActiveEffect = ieBrightness;
    TBitmap* FPicture = nullptr;
    TBitmap* FInActivePicture = nullptr;
    TBitmap* FMask = nullptr;
    TObjectList<TBitmap>* FActivePictures = nullptr;
    std::string FPictureName;
    std::string FInActivePictureName;
    std::string FMaskName;
    TStringList* FActivePicturesNames = nullptr;
    TObjectList<TbsDataSkinObject>* ObjectList = nullptr;
    TObjectList<TbsDataSkinControl>* CtrlList = nullptr;
    TPoint LTPoint, RTPoint, LBPoint, RBPoint;
    int BGPictureIndex = -1;
    int MDIBGPictureIndex = -1;
    bool MainMenuPopupUp = false;
    TRect MaskRectArea;
    TPoint HitTestLTPoint, HitTestRTPoint, HitTestLBPoint, HitTestRBPoint;
    TRect ClRect;
    int BorderW = 0;
    int FormMinWidth = 0;
    int FormMinHeight = 0;
    bool MDITabsTransparent = false;
    bool MainMenuBarTransparent = false;
    bool TopStretch = false;
    bool LeftStretch = false;
    bool RightStretch = false;
    bool BottomStretch = false;
    bool StretchEffect = false;
    TbsStretchType StretchType = bsstFull;
    bool MDIBGStretchEffect = false;
    TbsStretchType MDIBGStretchType = bsstFull;
    std::string SkinName;
    std::string SkinAuthor;
    std::string AuthorURL;
    std::string AuthorEmail;
    std::string SkinComments;
    // The skin's own texts for the skinned controls and dialogs (section "RESOURCESTRINGS", NAME=text
    // lines); empty when the skin carries none.
    std::vector<std::string> ResStringLines;
    // What the last load left out of the skin, one sentence each.
    std::vector<std::string> LoadWarnings;
};

class TbsSkinData : public TComponent, public TbsSkinContent {
    DECLARE_CLASS(TbsSkinData, TComponent)
public:
    explicit TbsSkinData(TComponent* AOwner);
    ~TbsSkinData() override;

    // Published properties.
    bool DlgTreeViewDrawSkin() const { return FDlgTreeViewDrawSkin; }
    void SetDlgTreeViewDrawSkin(bool v) { FDlgTreeViewDrawSkin = v; }
    const std::string& DlgTreeViewItemSkinDataName() const { return FDlgTreeViewItemSkinDataName; }
    void SetDlgTreeViewItemSkinDataName(const std::string& v) { FDlgTreeViewItemSkinDataName = v; }
    bool DlgListViewDrawSkin() const { return FDlgListViewDrawSkin; }
    void SetDlgListViewDrawSkin(bool v) { FDlgListViewDrawSkin = v; }
    const std::string& DlgListViewItemSkinDataName() const { return FDlgListViewItemSkinDataName; }
    void SetDlgListViewItemSkinDataName(const std::string& v) { FDlgListViewItemSkinDataName = v; }
    bool SkinnableForm() const { return FSkinnableForm; }
    void SetSkinnableForm(bool v);
    bool AnimationForAllWindows() const { return FAnimationForAllWindows; }
    void SetAnimationForAllWindows(bool v) { FAnimationForAllWindows = v; }
    bool EnableSkinEffects() const { return FEnableSkinEffects; }
    void SetEnableSkinEffects(bool v) { FEnableSkinEffects = v; }
    bool ShowButtonGlowFrames() const { return FShowButtonGlowFrames; }
    void SetShowButtonGlowFrames(bool v) { FShowButtonGlowFrames = v; }
    bool ShowCaptionButtonGlowFrames() const { return FShowCaptionButtonGlowFrames; }
    void SetShowCaptionButtonGlowFrames(bool v) { FShowCaptionButtonGlowFrames = v; }
    bool ShowLayeredBorders() const { return FShowLayeredBorders; }
    void SetShowLayeredBorders(bool v);
    bool AeroBlurEnabled() const { return FAeroBlurEnabled; }
    void SetAeroBlurEnabled(bool v);
    TbsCompressedStoredSkin* CompressedStoredSkin() const { return FCompressedStoredSkin; }
    void SetCompressedStoredSkin(TbsCompressedStoredSkin* Value);
    // The texts the skinned components show: the component set here, else the loaded skin's own texts,
    // else none (each component then uses its built-in texts).
    TbsResourceStrData* ResourceStrData() const { return FResourceStrData ? FResourceStrData : FSkinResStrData; }
    void SetResourceStrData(TbsResourceStrData* Value);
    TbsCompressedSkinList* SkinList() const { return FCompressedSkinList; }
    void SetSkinList(TbsCompressedSkinList* Value);
    int SkinIndex() const { return FCompressedSkinIndex; }
    void SetSkinIndex(int Value);
    TNotifyEvent OnLoadData;

    TbsSkinColors* SkinColors() const { return FSkinColors; }

    // Loads a description file and the bitmaps beside it.
    void LoadFromFile(const std::string& FileName);
    void LoadCompressedStoredSkin(TbsCompressedStoredSkin* AStoredSkin);
    void LoadFromCompressedFile(const std::string& FileName);
    // Writes the description into an ini held in memory over FileName (CR LF line ends).
    void SaveToFile(const std::string& FileName);
    // SaveToFile, then every picture as a bitmap file named by its name, in the folder of FileName.
    void StoreToDisk(const std::string& FileName);
    void SaveToCompressedFile(const std::string& FileName);
    void ClearSkin();
    void ClearAll();
    void ClearObjects();
    int GetIndex(std::string_view AIDName) const;
    int GetControlIndex(std::string_view AIDName) const;
    void SendSkinDataMessage(unsigned M);
    void AddBitMap(const std::string& FileName);
    void DeleteBitMap(int Index);
    void GlobalChangeFont(const std::string& ANewFontName, int AFontHeightCorrection);

    // The description's parts, read from and written to an ini.
    void ReadFormInfo(TCustomIniFile* Ini);
    void WriteFormInfo(TCustomIniFile* Ini);
    void ReadSkinObjects(TCustomIniFile* Ini);
    void ReadSkinControls(TCustomIniFile* Ini);
    void WriteSkinObjects(TCustomIniFile* Ini);
    void WriteSkinControls(TCustomIniFile* Ini);
    void WriteSkinDescription(TCustomIniFile* Ini);
    // The description WriteSkinDescription writes, as the text of an ini file of its own.
    std::string DescriptionText();
    // The "FORMINFO" keys bound to this component's fields.
    void GetFormInfoKeys(TSkinKeyViews& Keys);

    // The picture at Index, null for -1 or an index outside the list.
    TBitmap* ActivePicture(int Index) const;

    bool FBuilderMode = false;
    TbsDataSkinPopupWindow* PopupWindow;
    TbsDataSkinLayerFrame* LayerFrame;
    TbsDataSkinHintWindow* HintWindow;
    bool Empty = true;
    bool ChangeSkinDataProcess = false;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // Reads a whole skin into this (fresh) component without telling anyone.
    void ReadDescriptionFolder(const std::string& FileName);
    void ReadStoredSkin(TbsCompressedStoredSkin* AStoredSkin);
    void ReadDescription(TCustomIniFile* Ini, bool NamesOnly, const std::string& Folder);
    // Takes every value ReadDescription reads from Source, which read its description without pictures;
    // this component keeps its pictures and builds its alpha images from them.
    void CopyDescription(const TbsSkinData& Source);
    // A mask larger than the frame picture cannot be the frame's: it is left out, with a warning.
    void CheckFrameMask();
    // Announces the loaded skin Fresh, takes it over and ends the change.
    void TakeLoadedSkin(TbsSkinData* Fresh);
    template <class TReader>
    void LoadWith(TReader&& Reader);
    void CheckCanSave() const;
    // FSkinResStrData made to hold ResStringLines (freed when there are none).
    void TakeSkinResStrings();

    TbsCompressedSkinList* FCompressedSkinList = nullptr;
    int FCompressedSkinIndex = 0;
    bool FSkinnableForm = true;
    bool FEnableSkinEffects = true;
    TbsCompressedStoredSkin* FCompressedStoredSkin = nullptr;
    TbsResourceStrData* FResourceStrData = nullptr;
    TbsResourceStrData* FSkinResStrData = nullptr;   // owned: the loaded skin's ResStringLines
    TbsSkinColors* FSkinColors;
    bool FShowButtonGlowFrames = true;
    bool FShowCaptionButtonGlowFrames = true;
    bool FShowLayeredBorders = true;
    bool FAeroBlurEnabled = true;
    bool FAnimationForAllWindows = false;
    bool FDlgTreeViewDrawSkin = true;
    std::string FDlgTreeViewItemSkinDataName = "listbox";
    bool FDlgListViewDrawSkin = true;
    std::string FDlgListViewItemSkinDataName = "listbox";
    bool FLoading = false;

    friend struct TbsDecodedSkin;
};

// The control entry of that name when it is of kind T (an entry of another kind counts as missing; so does
// every entry of a missing or empty skin).
template <class T>
T* EntryOfKind(TbsSkinData* SkinData, const std::string& Name)
{
    if (!SkinData || SkinData->Empty)
        return nullptr;
    const int i = SkinData->GetControlIndex(Name);
    return i == -1 ? nullptr : dynamic_cast<T*>(SkinData->CtrlList->Items(i));
}

// Reads the BMP file image at the stream's position into Bitmap: the image spans its own bfSize, which
// must cover the headers and lie within the stream; "Bitmap image is not valid" otherwise.
void ReadSkinBitmap(TStream* Stream, TBitmap* Bitmap);

// Reads a file of a skin (its description, a picture, a stored skin) whole into Into, from its start. Only
// a regular file is read: the file is opened without waiting, so that a FIFO, a device or a socket in its
// place is refused at once instead of holding the caller up for ever. A file that cannot be opened or is
// no regular file raises EFOpenError "Cannot open file \"<path>\". <why>" (the why names what stands
// there, such as "It is a FIFO, not a regular file").
void ReadSkinFile(const std::string& FileName, TMemoryStream& Into);
// A skin picture read from its file (ReadSkinFile), in any format the bitmap reads.
void LoadSkinPicture(TBitmap* Picture, const std::string& FileName);
