// The four entries a skin has exactly once: the popup window ("POPUPWINDOW"), the layer frame
// ("LAYERFRAME"), the hint window ("HINTWINDOW") and the eight colours ("SKINCOLORS").
#include "bsSkinData.h"

#include <utility>

#include "bsSkinKeys.h"

namespace {

// Ties four skin entries to their sections of an ini file by means of constant tables, each row
// joining a key name to a member of the entry's class. GetSkinKeys, LoadFromFile and SaveToFile of
// a class all work from the same table, so a row added there reaches listing, reading and writing
// together. Loading and saving go through LoadKeys and SaveKeys, which bind the table to one
// object and then hand the bound keys to the shared reader or writer. The layer frame also owns
// two images outside its table, so it has its own rules for copying, swapping and destruction.
constexpr std::string_view PopupSection = "POPUPWINDOW";
constexpr std::string_view LayerSection = "LAYERFRAME";
constexpr std::string_view HintSection = "HINTWINDOW";
constexpr std::string_view ColorsSection = "SKINCOLORS";

using P = TbsDataSkinPopupWindow;
// The strings are the names stored in skin files, so changing one cuts the member off from files
// already written; renaming the member alone does no harm.
constexpr TSkinKey<P> PopupKeys[] = {
    KPic<P>("windowpictureindex", &P::WindowPictureIndex),
    KPic<P>("maskpictureindex", &P::MaskPictureIndex),
    KPoint<P>("lefttoppoint", &P::LTPoint),
    KPoint<P>("righttoppoint", &P::RTPoint),
    KPoint<P>("leftbottompoint", &P::LBPoint),
    KPoint<P>("rightbottompoint", &P::RBPoint),
    KImage<P>("itemsrect", &P::ItemsRect),
    KColour<P>("scrollmarkercolor", &P::ScrollMarkerColor),
    KColour<P>("scrollmarkeractivecolor", &P::ScrollMarkerActiveColor),
    KFlag<P>("leftstretch", &P::LeftStretch),
    KFlag<P>("rightstretch", &P::RightStretch),
    KFlag<P>("topstretch", &P::TopStretch),
    KFlag<P>("bottomstretch", &P::BottomStretch),
    KFlag<P>("stretcheffect", &P::StretchEffect),
    KStretch<P>("stretchtype", &P::StretchType),
};

using H = TbsDataSkinHintWindow;
// Unlike the popup table, this one takes its font rows from the SKIN_FONT macro, so H must have
// the members that macro names.
constexpr TSkinKey<H> HintKeys[] = {
    KPic<H>("windowpictureindex", &H::WindowPictureIndex),
    KPic<H>("maskpictureindex", &H::MaskPictureIndex),
    KPoint<H>("lefttoppoint", &H::LTPoint),
    KPoint<H>("righttoppoint", &H::RTPoint),
    KPoint<H>("leftbottompoint", &H::LBPoint),
    KPoint<H>("rightbottompoint", &H::RBPoint),
    KImage<H>("clientrect", &H::ClRect),
    SKIN_FONT(H),
    KFlag<H>("leftstretch", &H::LeftStretch),
    KFlag<H>("rightstretch", &H::RightStretch),
    KFlag<H>("topstretch", &H::TopStretch),
    KFlag<H>("bottomstretch", &H::BottomStretch),
    KFlag<H>("stretcheffect", &H::StretchEffect),
    KStretch<H>("stretchtype", &H::StretchType),
};

using L = TbsDataSkinLayerFrame;
// The two alpha rows pass 255, the opaque end of an alpha range, as their default; the other
// integer rows pass none.
constexpr TSkinKey<L> LayerKeys[] = {
    KPic<L>("pictureindex", &L::PictureIndex),
    KPic<L>("maskpictureindex", &L::MaskPictureIndex),
    KPic<L>("inactivepictureindex", &L::InActivePictureIndex),
    KPic<L>("inactivemaskpictureindex", &L::InActiveMaskPictureIndex),
    KPoint<L>("lefttoppoint", &L::LTPoint),
    KPoint<L>("righttoppoint", &L::RTPoint),
    KPoint<L>("leftbottompoint", &L::LBPoint),
    KPoint<L>("rightbottompoint", &L::RBPoint),
    KImage<L>("clientrect", &L::ClRect),
    KInt<L>("alphablendvalue", &L::AlphaBlendValue, 255),
    KInt<L>("inactivealphablendvalue", &L::InActiveAlphaBlendValue, 255),
    KImage<L>("borderrect", &L::BorderRect),
    KFlag<L>("hittestenable", &L::HitTestEnable),
    KFlag<L>("fullborder", &L::FullBorder),
    KInt<L>("hittestsize", &L::HitTestSize),
    KImage<L>("captionrect", &L::CaptionRect),
    KPoint<L>("hittestlefttoppoint", &L::HitTestLTPoint),
    KPoint<L>("hittestrighttoppoint", &L::HitTestRTPoint),
    KPoint<L>("hittestleftbottompoint", &L::HitTestLBPoint),
    KPoint<L>("hittestrightbottompoint", &L::HitTestRBPoint),
    KImage<L>("buttonsrect", &L::ButtonsRect),
    KImage<L>("sysmenubuttonrect", &L::SysMenuButtonRect),
    KFlag<L>("fullstretch", &L::FullStretch),
    KInt<L>("rollupformheight", &L::RollUpFormHeight),
    KInt<L>("buttonstopoffset", &L::ButtonsTopOffset),
    KInt<L>("sysbuttontopoffset", &L::SysButtonTopOffset),
    KPic<L>("blurmaskpictureindex", &L::BlurMaskPictureIndex),
    KImage<L>("intersectblurmaskrect", &L::IntersectBlurMaskRect),
    KImage<L>("excludeblurmaskrect", &L::ExcludeBlurMaskRect),
    KInt<L>("leftoffset", &L::LeftOffset),
    KInt<L>("topoffset", &L::TopOffset),
    KInt<L>("widthoffset", &L::WidthOffset),
    KInt<L>("heightoffset", &L::HeightOffset),
};

using K = TbsSkinColors;
// The third argument of each row is also what SetColorsToDefault stores, so a row added without
// one would change what that reset gives.
constexpr TSkinKey<K> ColorKeys[] = {
    KColour<K>("cbtnface", &K::FcBtnFace, clBtnFace),
    KColour<K>("cbtntext", &K::FcBtnText, clBtnText),
    KColour<K>("cwindow", &K::FcWindow, clWindow),
    KColour<K>("cwindowtext", &K::FcWindowText, clWindowText),
    KColour<K>("chighlight", &K::FcHighLight, clHighlight),
    KColour<K>("chighlighttext", &K::FcHighLightText, clHighlightText),
    KColour<K>("cbtnhighlight", &K::FcBtnHighLight, clBtnHighlight),
    KColour<K>("cbtnshadow", &K::FcBtnShadow, clBtnShadow),
};

// Reads or writes the keys of Table over Obj in Section; the writer erases the section first when Erase.
template <class C, size_t N>
void LoadKeys(TCustomIniFile* Ini, std::string_view Section, C* Obj, const TSkinKey<C> (&Table)[N])
{
    // The keys are bound to Obj's own members, so the list is local and must not outlive the
    // object.
    TSkinKeyViews keys;
    AppendSkinKeys(keys, Obj, Table);
    ReadSkinKeys(Ini, Section, keys);
}

// Erase decides what happens to lines of the section that the table doesn't know: true drops them,
// false leaves them to the writer.
template <class C, size_t N>
void SaveKeys(TCustomIniFile* Ini, std::string_view Section, C* Obj, const TSkinKey<C> (&Table)[N], bool Erase)
{
    TSkinKeyViews keys;
    AppendSkinKeys(keys, Obj, Table);
    // Erasing has to come before the write, or it would remove the keys just written.
    if (Erase)
        Ini->EraseSection(Section);
    WriteSkinKeys(Ini, Section, keys);
}

} // namespace

void TbsDataSkinPopupWindow::GetSkinKeys(TSkinKeyViews& Keys) { AppendSkinKeys(Keys, this, PopupKeys); }
void TbsDataSkinPopupWindow::LoadFromFile(TCustomIniFile* IniFile) { LoadKeys(IniFile, PopupSection, this, PopupKeys); }
void TbsDataSkinPopupWindow::SaveToFile(TCustomIniFile* IniFile) { SaveKeys(IniFile, PopupSection, this, PopupKeys, true); }

void TbsDataSkinHintWindow::GetSkinKeys(TSkinKeyViews& Keys) { AppendSkinKeys(Keys, this, HintKeys); }
void TbsDataSkinHintWindow::LoadFromFile(TCustomIniFile* IniFile) { LoadKeys(IniFile, HintSection, this, HintKeys); }
void TbsDataSkinHintWindow::SaveToFile(TCustomIniFile* IniFile) { SaveKeys(IniFile, HintSection, this, HintKeys, true); }

void TbsDataSkinLayerFrame::GetSkinKeys(TSkinKeyViews& Keys) { AppendSkinKeys(Keys, this, LayerKeys); }
void TbsDataSkinLayerFrame::LoadFromFile(TCustomIniFile* IniFile) { LoadKeys(IniFile, LayerSection, this, LayerKeys); }
void TbsDataSkinLayerFrame::SaveToFile(TCustomIniFile* IniFile) { SaveKeys(IniFile, LayerSection, this, LayerKeys, true); }

// The images belong to this object, so two frames must never be left holding the same pointers.
TbsDataSkinLayerFrame::~TbsDataSkinLayerFrame()
{
    FreeImages();
}

void TbsDataSkinLayerFrame::Exchange(TbsDataSkinLayerFrame& Other)
{
    // The copies share the image pointers for a moment; the temporary gives its up before it ends.
    TbsDataSkinLayerFrame temp(*this);
    *this = Other;
    // With images a here and b in Other, this object now holds b, while Other and temp both hold
    // a. Clearing temp's two pointers leaves Other the sole owner; otherwise temp's destructor
    // would free a under it.
    Other = temp;
    temp.FSourceBitmap = nullptr;
    temp.FSourceInActiveBitMap = nullptr;
}

void TbsDataSkinLayerFrame::CopyValues(const TbsDataSkinLayerFrame& Source)
{
    // The assignment overwrites both image pointers, so the images held so far must be freed first
    // or they would leak.
    FreeImages();
    *this = Source;
    // The assignment brought over Source's pointers, which Source still owns. They are dropped
    // here, so the copy has the values but no images, and neither destructor frees the other's.
    FSourceBitmap = nullptr;
    FSourceInActiveBitMap = nullptr;
}

void TbsSkinColors::GetSkinKeys(TSkinKeyViews& Keys) { AppendSkinKeys(Keys, this, ColorKeys); }
void TbsSkinColors::LoadFromFile(TCustomIniFile* IniFile) { LoadKeys(IniFile, ColorsSection, this, ColorKeys); }
// Passes false, unlike the other three entries, so the section isn't erased before its colours are
// written.
void TbsSkinColors::SaveToFile(TCustomIniFile* IniFile) { SaveKeys(IniFile, ColorsSection, this, ColorKeys, false); }

void TbsSkinColors::SetColorsToDefault()
{
    // The row for "cbtnface", for example, puts clBtnFace into FcBtnFace. std::get asks for an int
    // member, so every row of this table must point to one.
    for (const TSkinKey<K>& k : ColorKeys)
        this->*std::get<int K::*>(k.Field) = k.DefInt;
}
