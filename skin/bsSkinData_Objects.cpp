// The window-part objects of a skin (section "SKINOBJECTS"): caption, caption buttons, menu items, menu
// bar items and buttons, animations and areas left to the application.
#include "bsSkinData.h"

#include "bsSkinKeys.h"

namespace {

using O = TbsDataSkinObject;
// Each table ties the key names of a skin section to the fields of one class. GetSkinKeys binds
// the tables that apply to an object, and both LoadFromFile and SaveToFile work from that one
// list, so a field added to a table is read and written without further code. The names are part
// of the skin file format: after a renaming, existing skins no longer fill that field.
constexpr TSkinKey<O> ObjectKeys[] = {
    KText<O>("hint", &O::Hint),
    KPic<O>("activepictureindex", &O::ActivePictureIndex),
    KPic<O>("activemaskpictureindex", &O::ActiveMaskPictureIndex),
    KFlag<O>("skinrectinapicture", &O::SkinRectInAPicture),
    KRect<O>("skinrect", &O::SkinRect, TSkinRole::Face),
    KImage<O>("activeskinrect", &O::ActiveSkinRect),
    KImage<O>("inactiveskinrect", &O::InActiveSkinRect),
    KFlag<O>("morphing", &O::Morphing),
    KMorph<O>("morphkind", &O::MorphKind),
    KPic<O>("glowlayerpictureindex", &O::GlowLayerPictureIndex),
    KPic<O>("glowlayermaskpictureindex", &O::GlowLayerMaskPictureIndex),
    KInt<O>("glowlayeroffsetx", &O::GlowLayerOffsetX),
    KInt<O>("glowlayeroffsety", &O::GlowLayerOffsetY),
    KInt<O>("glowlayeralphablendvalue", &O::GlowLayerAlphaBlendValue, 255),
};

using U = TbsDataUserObject;
// The rectangle is the only key of a user object, because its GetSkinKeys leaves out the common
// table. A hint or picture index in such a section is not read.
constexpr TSkinKey<U> UserObjectKeys[] = {
    KRect<U>("skinrect", &U::SkinRect, TSkinRole::Face),
};

using B = TbsDataSkinButton;
constexpr TSkinKey<B> SkinButtonKeys[] = {
    KImage<B>("downrect", &B::DownRect),
    KImage<B>("disableskinrsect", &B::DisableSkinRect),
    KPic<B>("alphamaskpictureindex", &B::AlphaMaskPictureIndex),
    KPic<B>("alphamaskactivepictureindex", &B::AlphaMaskActivePictureIndex),
    KPic<B>("alphamaskinactivepictureindex", &B::AlphaMaskInActivePictureIndex),
};

using S = TbsDataSkinStdButton;
// Command is read from here and Hint from the common table. Together they decide whether an empty
// restore hint is filled in after loading.
constexpr TSkinKey<S> StdButtonKeys[] = {
    KCommand<S>("command", &S::Command),
    KImage<S>("restorerect", &S::RestoreRect),
    KImage<S>("restoreactiverect", &S::RestoreActiveRect),
    KImage<S>("restoredownrect", &S::RestoreDownRect),
    KImage<S>("restoreinactiverect", &S::RestoreInActiveRect),
    KText<S>("restorehint", &S::RestoreHint),
};

using A = TbsDataSkinAnimate;
// The command and restore keys repeat those of StdButtonKeys because an animation extends
// TbsDataSkinObject directly and never sees the button tables. A change to these keys in one table
// has to be made in the other as well.
constexpr TSkinKey<A> AnimateKeys[] = {
    KInt<A>("countframes", &A::CountFrames, 1),
    KFlag<A>("cycle", &A::Cycle),
    KFlag<A>("buttonstyle", &A::ButtonStyle),
    KInt<A>("timerinterval", &A::TimerInterval, 50),
    KCommand<A>("command", &A::Command),
    KImage<A>("downskinrect", &A::DownSkinRect),
    KImage<A>("restorerect", &A::RestoreRect),
    KImage<A>("restoreactiverect", &A::RestoreActiveRect),
    KImage<A>("restoredownrect", &A::RestoreDownRect),
    KImage<A>("restoreinactiverect", &A::RestoreInActiveRect),
    KText<A>("restorehint", &A::RestoreHint),
};

using M = TbsDataSkinMenuItem;
// The active check, radio and arrow images may be left out of a section, since LoadFromFile then
// fills them from the normal ones. The other fields keep what the reader gives them.
constexpr TSkinKey<M> MenuItemKeys[] = {
    KInt<M>("itemleftoffset", &M::ItemLO),
    KInt<M>("itemrightoffset", &M::ItemRO),
    KImage<M>("dividerrect", &M::DividerRect),
    KInt<M>("dividerleftoffset", &M::DividerLO),
    KInt<M>("dividerrightoffset", &M::DividerRO),
    KArea<M>("textrect", &M::TextRct),
    KArea<M>("imagerect", &M::ImageRct),
    SKIN_FONT(M),
    KColour<M>("activefontcolor", &M::ActiveFontColor),
    KColour<M>("unenabledfontcolor", &M::UnEnabledFontColor),
    KFlag<M>("stretcheffect", &M::StretchEffect),
    KFlag<M>("inactivestretcheffect", &M::InActiveStretchEffect),
    KFlag<M>("dividerstretcheffect", &M::DividerStretchEffect),
    KImage<M>("animateskinrect", &M::AnimateSkinRect),
    KInt<M>("framecount", &M::FrameCount),
    KInt<M>("animateinterval", &M::AnimateInterval, 25),
    KFlag<M>("inactiveanimation", &M::InActiveAnimation),
    KFlag<M>("useimagecolor", &M::UseImageColor),
    KColour<M>("imagecolor", &M::ImageColor),
    KColour<M>("activeimagecolor", &M::ActiveImageColor),
    KFlag<M>("inactivetransparent", &M::InActiveTransparent),
    KImage<M>("checkimagerect", &M::CheckImageRect),
    KImage<M>("activecheckimagerect", &M::ActiveCheckImageRect),
    KImage<M>("radioimagerect", &M::RadioImageRect),
    KImage<M>("activeradioimagerect", &M::ActiveRadioImageRect),
    KImage<M>("arrowimagerect", &M::ArrowImageRect),
    KImage<M>("activearrowimagerect", &M::ActiveArrowImageRect),
};

using MI = TbsDataSkinMainMenuItem;
// Menu bar items share several keys with MenuItemKeys, but both classes extend TbsDataSkinObject
// separately, so each table needs its own entries bound to its own fields.
constexpr TSkinKey<MI> MainMenuItemKeys[] = {
    KInt<MI>("itemleftoffset", &MI::ItemLO),
    KInt<MI>("itemrightoffset", &MI::ItemRO),
    KImage<MI>("downrect", &MI::DownRect),
    KArea<MI>("textrect", &MI::TextRct),
    SKIN_FONT(MI),
    KColour<MI>("activefontcolor", &MI::ActiveFontColor),
    KColour<MI>("downfontcolor", &MI::DownFontColor),
    KColour<MI>("unenabledfontColor", &MI::UnEnabledFontColor),
    KFlag<MI>("stretcheffect", &MI::StretchEffect),
    KImage<MI>("animateskinrect", &MI::AnimateSkinRect),
    KInt<MI>("framecount", &MI::FrameCount),
    KInt<MI>("animateinterval", &MI::AnimateInterval, 25),
    KFlag<MI>("inactiveanimation", &MI::InActiveAnimation),
};

using C = TbsDataSkinCaption;
// These keys share one section with the common ones, so their names must stay distinct from those
// in ObjectKeys: "glowsize" fills the caption's GlowSize, while "glowlayeroffsetx" fills the
// common GlowLayerOffsetX.
constexpr TSkinKey<C> CaptionKeys[] = {
    KArea<C>("textrect", &C::TextRct),
    SKIN_FONT(C),
    KColour<C>("activefontcolor", &C::ActiveFontColor),
    KAlign<C>("alignment", &C::Alignment),
    KFlag<C>("light", &C::Light),
    KColour<C>("lightcolor", &C::LightColor),
    KColour<C>("activelightcolor", &C::ActiveLightColor),
    KFlag<C>("shadow", &C::Shadow),
    KColour<C>("shadowcolor", &C::ShadowColor),
    KColour<C>("activeshadowcolor", &C::ActiveShadowColor),
    KImage<C>("framerect", &C::FrameRect),
    KImage<C>("activeframerect", &C::ActiveFrameRect),
    KArea<C>("frametextrect", &C::FrameTextRect),
    KInt<C>("frameleftoffset", &C::FrameLeftOffset),
    KInt<C>("framerightoffset", &C::FrameRightOffset),
    KFlag<C>("stretcheffect", &C::StretchEffect),
    KImage<C>("animateskinrect", &C::AnimateSkinRect),
    KInt<C>("framecount", &C::FrameCount),
    KInt<C>("animateinterval", &C::AnimateInterval, 25),
    KFlag<C>("inactiveanimation", &C::InActiveAnimation),
    KFlag<C>("fullframe", &C::FullFrame),
    KFlag<C>("vistagloweffect", &C::VistaGlowEffect),
    KFlag<C>("vistaglowinactiveeffect", &C::VistaGlowInActiveEffect),
    KFlag<C>("gloweffect", &C::GlowEffect),
    KFlag<C>("glowinactiveeffect", &C::GlowInActiveEffect),
    KInt<C>("glowsize", &C::GlowSize, 3, TSkinRole::Radius),
    KColour<C>("glowcolor", &C::GlowColor),
    KColour<C>("glowactivecolor", &C::GlowActiveColor),
    KInt<C>("glowoffset", &C::GlowOffset),
    KFlag<C>("reflectioneffect", &C::ReflectionEffect),
    KColour<C>("reflactioncolor", &C::ReflectionColor),
    KColour<C>("reflactionactivecolor", &C::ReflectionActiveColor),
    KInt<C>("reflectionoffset", &C::ReflectionOffset),
    KImage<C>("dividerrect", &C::DividerRect),
    KImage<C>("inactivedividerrect", &C::InActiveDividerRect),
    KFlag<C>("dividertransparent", &C::DividerTransparent),
    KColour<C>("dividertransparentcolor", &C::DividerTransparentColor),
    KPic<C>("quickbuttonalphamaskpictureindex", &C::QuickButtonAlphaMaskPictureIndex),
};

// The restore hint a standard or animated button derives from its hint and command when the section
// gives none.
void DeriveRestoreHint(std::string& RestoreHint, const std::string& Hint, TbsStdCommand Command)
{
    // A text given by the skin wins over the derived one.
    if (!RestoreHint.empty())
        return;
    // Hint and command must agree, and the hint is compared exactly, including case. "Maximize"
    // with cmMaximize gives "Restore"; "maximize", a translated hint, or "Maximize" with
    // cmMinimize leaves the restore hint empty. Rolling up accepts two spellings, "RollUp" and
    // "Roll Up".
    if ((Hint == "Maximize" && Command == cmMaximize) || (Hint == "Minimize" && Command == cmMinimize) ||
        ((Hint == "RollUp" || Hint == "Roll Up") && Command == cmRollUp))
        RestoreHint = "Restore";
}

// Object kinds in the order the list reader compares them (also the order of their classes' creation).
template <class T>
TbsDataSkinObject* MakeObject(const std::string& IDName)
{
    return new T(IDName);
}

// The cast is unchecked, so Source must really be a T. CopySkinObject ensures this by comparing
// the exact class before it calls through the table. The new object belongs to the caller.
template <class T>
TbsDataSkinObject* CopyObject(const TbsDataSkinObject& Source)
{
    return new T(static_cast<const T&>(Source));
}

// Joins the section word and class of a kind with the functions that create and copy it, so that
// callers can work from a word or an object without naming the class.
struct TObjectKind {
    TSkinKindInfo Info;
    TbsDataSkinObject* (*Make)(const std::string&);
    TbsDataSkinObject* (*Copy)(const TbsDataSkinObject&);
};

// Takes the class once and derives the class info, maker and copier from it, so a row cannot mix
// two classes.
#define OBJECT_KIND(Word, Class) {{Word, &Class::StaticClassInfo}, &MakeObject<Class>, &CopyObject<Class>}

// A new kind needs a row here, an entry in ObjectKindInfos and its word in ObjectWriteOrder.
// Without the last, SkinObjectKindWord finds no word for it, or only that of a parent class.
const TObjectKind ObjectKindTable[] = {
    OBJECT_KIND("menuitem", TbsDataSkinMenuItem),
    OBJECT_KIND("mainmenubaritem", TbsDataSkinMainMenuBarItem),
    OBJECT_KIND("stdbutton", TbsDataSkinStdButton),
    OBJECT_KIND("mainmenubarbutton", TbsDataSkinMainMenuBarButton),
    OBJECT_KIND("button", TbsDataSkinButton),
    OBJECT_KIND("caption", TbsDataSkinCaption),
    OBJECT_KIND("animate", TbsDataSkinAnimate),
    OBJECT_KIND("userobject", TbsDataUserObject),
};

#undef OBJECT_KIND

// SkinObjectKinds hands out a contiguous run of TSkinKindInfo, which the table cannot supply
// because its rows also hold function pointers. The entries are picked by index, so this list must
// grow with the table, and it must stay below it so that the table is initialised first.
const TSkinKindInfo ObjectKindInfos[] = {
    ObjectKindTable[0].Info, ObjectKindTable[1].Info, ObjectKindTable[2].Info, ObjectKindTable[3].Info,
    ObjectKindTable[4].Info, ObjectKindTable[5].Info, ObjectKindTable[6].Info, ObjectKindTable[7].Info,
};

// The writer's order: a derived class before its parent.
constexpr std::string_view ObjectWriteOrder[] = {"menuitem", "mainmenubaritem", "mainmenubarbutton", "stdbutton",
                                                 "button",   "caption",         "userobject",        "animate"};

} // namespace

// ---- TbsDataSkinObject ----

TbsDataSkinObject::TbsDataSkinObject(const std::string& AIDName) : IDName(AIDName) {}

// Supplies the keys common to the object kinds. Descendants that want them call this first and
// then append their own table.
void TbsDataSkinObject::GetSkinKeys(TSkinKeyViews& Keys)
{
    AppendSkinKeys(Keys, this, ObjectKeys);
}

// Reads the section named after the object. The key list comes from GetSkinKeys, so a descendant
// extends what is loaded there and overrides this method only for work that follows the reading.
void TbsDataSkinObject::LoadFromFile(TCustomIniFile* IniFile)
{
    TSkinKeyViews keys;
    GetSkinKeys(keys);
    ReadSkinKeys(IniFile, IDName, keys);
}

void TbsDataSkinObject::SaveToFile(TCustomIniFile* IniFile)
{
    TSkinKeyViews keys;
    GetSkinKeys(keys);
    // The old section goes first, so that keys from an earlier save that are not written again do
    // not linger in the file.
    IniFile->EraseSection(IDName);
    WriteSkinKeys(IniFile, IDName, keys);
}

// The base object has no alpha images to prepare, so the skin data argument is not used.
void TbsDataSkinObject::InitAlphaImages(TbsSkinData*) {}

// Does not call the inherited method, unlike the other kinds here, which keeps loading and saving
// to the rectangle alone.
void TbsDataUserObject::GetSkinKeys(TSkinKeyViews& Keys)
{
    AppendSkinKeys(Keys, this, UserObjectKeys);
}

// ---- buttons ----

TbsDataSkinButton::TbsDataSkinButton(const std::string& AIDName) : TbsDataSkinObject(AIDName) {}

// The members are copied by name. One that is missing from this list starts with its default value
// in the copy, so a new field must be added here as well as to the key table.
TbsDataSkinButton::TbsDataSkinButton(const TbsDataSkinButton& Source)
    : TbsDataSkinObject(Source), DownRect(Source.DownRect), DisableSkinRect(Source.DisableSkinRect),
      AlphaMaskPictureIndex(Source.AlphaMaskPictureIndex), AlphaMaskActivePictureIndex(Source.AlphaMaskActivePictureIndex),
      AlphaMaskInActivePictureIndex(Source.AlphaMaskInActivePictureIndex)
{
}

TbsDataSkinButton::~TbsDataSkinButton()
{
    // The call is qualified because a destructor can only reach this class's own version;
    // descendants have already been destroyed by now.
    TbsDataSkinButton::FreeAlphaImages();
}

void TbsDataSkinButton::GetSkinKeys(TSkinKeyViews& Keys)
{
    TbsDataSkinObject::GetSkinKeys(Keys);
    AppendSkinKeys(Keys, this, SkinButtonKeys);
}

TbsDataSkinStdButton::TbsDataSkinStdButton(const std::string& AIDName) : TbsDataSkinButton(AIDName) {}

// The button part is copied by the parent constructor. Fields added to this class must be listed
// here, or the copy loses them.
TbsDataSkinStdButton::TbsDataSkinStdButton(const TbsDataSkinStdButton& Source)
    : TbsDataSkinButton(Source), Command(Source.Command), RestoreHint(Source.RestoreHint), RestoreRect(Source.RestoreRect),
      RestoreActiveRect(Source.RestoreActiveRect), RestoreDownRect(Source.RestoreDownRect),
      RestoreInActiveRect(Source.RestoreInActiveRect)
{
}

TbsDataSkinStdButton::~TbsDataSkinStdButton()
{
    // Runs before the parent destructor, which then makes its own call to
    // TbsDataSkinButton::FreeAlphaImages.
    TbsDataSkinStdButton::FreeAlphaImages();
}

void TbsDataSkinStdButton::GetSkinKeys(TSkinKeyViews& Keys)
{
    TbsDataSkinButton::GetSkinKeys(Keys);
    AppendSkinKeys(Keys, this, StdButtonKeys);
}

void TbsDataSkinStdButton::LoadFromFile(TCustomIniFile* IniFile)
{
    // Loading must come first, since the derivation looks at the RestoreHint, Hint and Command
    // that it fills.
    TbsDataSkinButton::LoadFromFile(IniFile);
    DeriveRestoreHint(RestoreHint, Hint, Command);
}

// ---- animate ----

void TbsDataSkinAnimate::GetSkinKeys(TSkinKeyViews& Keys)
{
    TbsDataSkinObject::GetSkinKeys(Keys);
    AppendSkinKeys(Keys, this, AnimateKeys);
}

void TbsDataSkinAnimate::LoadFromFile(TCustomIniFile* IniFile)
{
    // Must precede the lines below: it reads the "morphing" key into the field that is then
    // cleared, and fills the texts the restore hint is derived from.
    TbsDataSkinObject::LoadFromFile(IniFile);
    // An animation never morphs, whatever its section says.
    Morphing = false;
    DeriveRestoreHint(RestoreHint, Hint, Command);
}

// ---- menu items ----

void TbsDataSkinMenuItem::GetSkinKeys(TSkinKeyViews& Keys)
{
    TbsDataSkinObject::GetSkinKeys(Keys);
    AppendSkinKeys(Keys, this, MenuItemKeys);
}

void TbsDataSkinMenuItem::LoadFromFile(TCustomIniFile* IniFile)
{
    // The fallbacks below test the rectangles this call reads. They copy the value once, so a
    // later change to a normal image does not reach the active one. If both are empty, the active
    // one stays empty.
    TbsDataSkinObject::LoadFromFile(IniFile);
    // A mark without an image of its own under the mouse shows its normal image.
    if (ActiveCheckImageRect.IsEmpty())
        ActiveCheckImageRect = CheckImageRect;
    if (ActiveRadioImageRect.IsEmpty())
        ActiveRadioImageRect = RadioImageRect;
    if (ActiveArrowImageRect.IsEmpty())
        ActiveArrowImageRect = ArrowImageRect;
}

void TbsDataSkinMainMenuItem::GetSkinKeys(TSkinKeyViews& Keys)
{
    TbsDataSkinObject::GetSkinKeys(Keys);
    AppendSkinKeys(Keys, this, MainMenuItemKeys);
}

void TbsDataSkinCaption::GetSkinKeys(TSkinKeyViews& Keys)
{
    TbsDataSkinObject::GetSkinKeys(Keys);
    AppendSkinKeys(Keys, this, CaptionKeys);
}

// ---- kinds ----

std::span<const TSkinKindInfo> SkinObjectKinds()
{
    // The span points at a static array, so it stays valid as long as the program runs.
    return ObjectKindInfos;
}

TbsDataSkinObject* CreateSkinObject(std::string_view Kind, const std::string& IDName)
{
    // The word must match a row exactly, including case. An unknown word gives nullptr, which the
    // caller has to check. The object returned belongs to the caller and has only its name set;
    // its section is not read here.
    for (const TObjectKind& k : ObjectKindTable)
        if (k.Info.Word == Kind)
            return k.Make(IDName);
    return nullptr;
}

TbsDataSkinObject* CopySkinObject(const TbsDataSkinObject& Source)
{
    // Compares the exact class rather than ancestry. A match by ancestry would pass a descendant
    // to its parent's copier and lose the descendant's own fields, so a class without a row raises
    // an error instead.
    for (const TObjectKind& k : ObjectKindTable)
        if (Source.ClassInfo() == k.Info.Class())
            return k.Copy(Source);
    throw EbsSkinError("Skin object \"" + Source.IDName + "\" of class " + Source.ClassName() + " cannot be copied");
}

std::string_view SkinObjectKindWord(const TbsDataSkinObject* Obj)
{
    // Takes the first word whose class the object is or descends from, which is why the order
    // matters. A standard button also inherits from TbsDataSkinButton, so with "button" ahead of
    // "stdbutton" it would be saved under the wrong word. An object of no listed class gives an
    // empty view. Obj must not be null.
    for (std::string_view word : ObjectWriteOrder)
        for (const TObjectKind& k : ObjectKindTable)
            if (k.Info.Word == word && Obj->InheritsFrom(k.Info.Class()))
                return word;
    return {};
}

bool SkinObjectFaceInFrame(const TbsDataSkinObject* Obj)
{
    // For these classes the answer is false whatever SkinRectInAPicture says; for the rest the
    // flag decides, and a set flag means false.
    if (Obj->Is<TbsDataSkinMenuItem>() || Obj->Is<TbsDataSkinMainMenuItem>() || Obj->Is<TbsDataSkinMainMenuBarButton>())
        return false;
    return !Obj->SkinRectInAPicture;
}
