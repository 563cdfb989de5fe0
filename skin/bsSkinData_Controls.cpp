// The control entries of a skin (section "SKINCONTROLS"): one key table per kind, read and written after
// the keys of the parent kind.
#include "bsSkinData.h"

#include <array>

#include "bsSkinKeys.h"

namespace {

using SC = TbsDataSkinControl;
// These three words open the list of every kind, because each GetSkinKeys chain ends in
// TbsDataSkinControl and the parent's keys go in first. The strings are the names looked up in the
// entry's section, so renaming one cuts off skins already saved with it, while renaming the member
// behind it changes nothing in the file. SkinRect is the one rectangle here that is given the Face
// role explicitly.
constexpr TSkinKey<SC> ControlKeys[] = {
    KPic<SC>("pictureindex", &SC::PictureIndex),
    KPic<SC>("maskpictureindex", &SC::MaskPictureIndex),
    KRect<SC>("skinrect", &SC::SkinRect, TSkinRole::Face),
};

using CC = TbsDataSkinCustomControl;
// Shared by the kinds whose chain passes through TbsDataSkinCustomControl. A table further down
// such a chain should not repeat one of these words, since the same key would then stand in the
// list twice. With the three base keys they make 14, so a scroll box, which adds one of its own,
// has 15.
constexpr TSkinKey<CC> CustomKeys[] = {
    KPoint<CC>("lefttoppoint", &CC::LTPoint),
    KPoint<CC>("righttoppoint", &CC::RTPoint),
    KPoint<CC>("leftbottompoint", &CC::LBPoint),
    KPoint<CC>("rightbottompoint", &CC::RBPoint),
    KArea<CC>("clientrect", &CC::ClRect),
    KFlag<CC>("leftstretch", &CC::LeftStretch),
    KFlag<CC>("topstretch", &CC::TopStretch),
    KFlag<CC>("rightstretch", &CC::RightStretch),
    KFlag<CC>("bottomstretch", &CC::BottomStretch),
    KFlag<CC>("stretcheffect", &CC::StretchEffect),
    KStretch<CC>("stretchtype", &CC::StretchType),
};

using BC = TbsDataSkinButtonControl;
// Menu buttons inherit this table, so a key added here also appears in their sections. Most lines
// name only a word and a member; animateinterval and glowlayeralphablendvalue also hand over a
// number, 25 and 255, which must stay with its own key when lines are moved or copied.
constexpr TSkinKey<BC> ButtonKeys[] = {
    SKIN_FONT(BC),
    KColour<BC>("activefontcolor", &BC::ActiveFontColor),
    KColour<BC>("downfontcolor", &BC::DownFontColor),
    KColour<BC>("disabledfontcolor", &BC::DisabledFontColor),
    KImage<BC>("activeskinrect", &BC::ActiveSkinRect),
    KImage<BC>("downskinrect", &BC::DownSkinRect),
    KImage<BC>("focusedskinrect", &BC::FocusedSkinRect),
    KImage<BC>("disabledskinrect", &BC::DisabledSkinRect),
    KFlag<BC>("morphing", &BC::Morphing),
    KMorph<BC>("morphkind", &BC::MorphKind),
    KImage<BC>("animateskinrect", &BC::AnimateSkinRect),
    KInt<BC>("framecount", &BC::FrameCount),
    KInt<BC>("animateinterval", &BC::AnimateInterval, 25),
    KFlag<BC>("showfocus", &BC::ShowFocus),
    KImage<BC>("menumarkerflatrect", &BC::MenuMarkerFlatRect),
    KImage<BC>("menumarkerrect", &BC::MenuMarkerRect),
    KImage<BC>("menumarkeractiverect", &BC::MenuMarkerActiveRect),
    KImage<BC>("menumarkerdownrect", &BC::MenuMarkerDownRect),
    KColour<BC>("menumarkertransparentcolor", &BC::MenuMarkerTransparentColor),
    KPic<BC>("glowlayerpictureindex", &BC::GlowLayerPictureIndex),
    KPic<BC>("glowlayermaskpictureindex", &BC::GlowLayerMaskPictureIndex),
    KInt<BC>("glowlayeroffsetleft", &BC::GlowLayerOffsetLeft),
    KInt<BC>("glowlayeroffsetright", &BC::GlowLayerOffsetRight),
    KInt<BC>("glowlayeroffsettop", &BC::GlowLayerOffsetTop),
    KInt<BC>("glowlayeroffsetbottom", &BC::GlowLayerOffsetBottom),
    KInt<BC>("glowlayershowoffsetx", &BC::GlowLayerShowOffsetX),
    KInt<BC>("glowlayershowoffsety", &BC::GlowLayerShowOffsetY),
    KInt<BC>("glowlayeralphablendvalue", &BC::GlowLayerAlphaBlendValue, 255),
};

using MB = TbsDataSkinMenuButtonControl;
// Only what a menu button adds to a button: its chain goes through TbsDataSkinButtonControl, so
// the fonts, state images and glow keys are already in the list when this one is appended.
constexpr TSkinKey<MB> MenuButtonKeys[] = {
    KArea<MB>("trackbuttonrect", &MB::TrackButtonRect),
};

using CR = TbsDataSkinCheckRadioControl;
// The words checkimagearea and checkimagerect differ by one ending but fill different members
// through different helpers, KArea and KImage. Disabled states are spelled "unenabled" in this
// table, whereas ButtonKeys says "disabled"; the spelling belongs to the file format, so it cannot
// be unified without losing values from existing skins.
constexpr TSkinKey<CR> CheckRadioKeys[] = {
    SKIN_FONT(CR),
    KColour<CR>("framefontcolor", &CR::FrameFontColor),
    KColour<CR>("activefontcolor", &CR::ActiveFontColor),
    KColour<CR>("unenabledfontcolor", &CR::UnEnabledFontColor),
    KImage<CR>("activeskinrect", &CR::ActiveSkinRect),
    KArea<CR>("checkimagearea", &CR::CheckImageArea),
    KArea<CR>("textarea", &CR::TextArea),
    KImage<CR>("checkimagerect", &CR::CheckImageRect),
    KImage<CR>("uncheckimagerect", &CR::UnCheckImageRect),
    KImage<CR>("activecheckimagerect", &CR::ActiveCheckImageRect),
    KImage<CR>("activeuncheckimagerect", &CR::ActiveUnCheckImageRect),
    KImage<CR>("unenabledcheckimagerect", &CR::UnEnabledCheckImageRect),
    KImage<CR>("unenableduncheckimagerect", &CR::UnEnabledUnCheckImageRect),
    KImage<CR>("grayedcheckimagerect", &CR::GrayedCheckImageRect),
    KImage<CR>("activegrayedcheckimagerect", &CR::ActiveGrayedCheckImageRect),
    KFlag<CR>("morphing", &CR::Morphing),
    KMorph<CR>("morphkind", &CR::MorphKind),
};

using PC = TbsDataSkinPanelControl;
// The rectangle helper is chosen per key, not per word: buttonrect is a KImage here but a KArea in
// EditKeys and ComboBoxKeys. Check the helper before carrying a line from one table to another.
constexpr TSkinKey<PC> PanelKeys[] = {
    KPic<PC>("bgpictureindex", &PC::BGPictureIndex),
    KArea<PC>("captionrect", &PC::CaptionRect),
    KAlign<PC>("alignment", &PC::Alignment),
    SKIN_FONT(PC),
    KImage<PC>("checkimagerect", &PC::CheckImageRect),
    KImage<PC>("uncheckimagerect", &PC::UnCheckImageRect),
    KImage<PC>("markframerect", &PC::MarkFrameRect),
    KImage<PC>("framerect", &PC::FrameRect),
    KRect<PC>("frametextrect", &PC::FrameTextRect),
    KInt<PC>("frameleftoffset", &PC::FrameLeftOffset),
    KInt<PC>("framerightoffset", &PC::FrameRightOffset),
    KImage<PC>("gripperrect", &PC::GripperRect),
    KFlag<PC>("grippertransparent", &PC::GripperTransparent),
    KColour<PC>("grippertransparentcolor", &PC::GripperTransparentColor),
    KImage<PC>("buttonrect", &PC::ButtonRect),
    KImage<PC>("buttonactiverect", &PC::ButtonActiveRect),
    KImage<PC>("buttondownrect", &PC::ButtonDownRect),
    KFlag<PC>("buttontransparent", &PC::ButtonTransparent),
    KColour<PC>("buttontransparentcolor", &PC::ButtonTransparentColor),
};

using EP = TbsDataSkinExPanelControl;
// An expanding panel does not inherit from the plain panel in the key chain, so captionrect and
// the font keys have to be listed again here. Note the plural in buttonstransparent and
// buttonstransparentcolor, where PanelKeys uses buttontransparent. The five buttons (close, and
// roll and restore for each of the two directions) take three rectangles each, 15 lines in all.
constexpr TSkinKey<EP> ExPanelKeys[] = {
    KImage<EP>("rollhskinrect", &EP::RollHSkinRect),
    KImage<EP>("rollvskinrect", &EP::RollVSkinRect),
    KInt<EP>("rollleftoffset", &EP::RollLeftOffset),
    KInt<EP>("rollrightoffset", &EP::RollRightOffset),
    KInt<EP>("rolltopoffset", &EP::RollTopOffset),
    KInt<EP>("rollbottomoffset", &EP::RollBottomOffset),
    KRect<EP>("rollvcaptionrect", &EP::RollVCaptionRect),
    KRect<EP>("rollhcaptionrect", &EP::RollHCaptionRect),
    KImage<EP>("closebuttonrect", &EP::CloseButtonRect),
    KImage<EP>("closebuttonactiverect", &EP::CloseButtonActiveRect),
    KImage<EP>("closebuttondownrect", &EP::CloseButtonDownRect),
    KImage<EP>("hrollbuttonrect", &EP::HRollButtonRect),
    KImage<EP>("hrollbuttonactiverect", &EP::HRollButtonActiveRect),
    KImage<EP>("hrollbuttondownrect", &EP::HRollButtonDownRect),
    KImage<EP>("hrestorebuttonrect", &EP::HRestoreButtonRect),
    KImage<EP>("hrestorebuttonactiverect", &EP::HRestoreButtonActiveRect),
    KImage<EP>("hrestorebuttondownrect", &EP::HRestoreButtonDownRect),
    KImage<EP>("vrollbuttonrect", &EP::VRollButtonRect),
    KImage<EP>("vrollbuttonactiverect", &EP::VRollButtonActiveRect),
    KImage<EP>("vrollbuttondownrect", &EP::VRollButtonDownRect),
    KImage<EP>("vrestorebuttonrect", &EP::VRestoreButtonRect),
    KImage<EP>("vrestorebuttonactiverect", &EP::VRestoreButtonActiveRect),
    KImage<EP>("vrestorebuttondownrect", &EP::VRestoreButtonDownRect),
    KArea<EP>("captionrect", &EP::CaptionRect),
    SKIN_FONT(EP),
    KFlag<EP>("buttonstransparent", &EP::ButtonsTransparent),
    KColour<EP>("buttonstransparentcolor", &EP::ButtonsTransparentColor),
};

using SB = TbsDataSkinScrollBoxControl;
// The background picture is a key of single kinds and not of a base table, so each kind that has
// one lists bgpictureindex itself.
constexpr TSkinKey<SB> ScrollBoxKeys[] = {
    KPic<SB>("bgpictureindex", &SB::BGPictureIndex),
};

using CB = TbsDataSkinControlBar;
// Items and grips have separate transparency pairs, a flag and a colour each. The two item offsets
// pass 3 as an extra argument and the two grip offsets pass none, so the four lines are not
// interchangeable.
constexpr TSkinKey<CB> ControlBarKeys[] = {
    KImage<CB>("itemrect", &CB::ItemRect),
    KPic<CB>("bgpictureindex", &CB::BGPictureIndex),
    KImage<CB>("hgriprect", &CB::HGripRect),
    KImage<CB>("vgriprect", &CB::VGripRect),
    KInt<CB>("gripoffset1", &CB::GripOffset1),
    KInt<CB>("gripoffset2", &CB::GripOffset2),
    KInt<CB>("itemoffset1", &CB::ItemOffset1, 3),
    KInt<CB>("itemoffset2", &CB::ItemOffset2, 3),
    KFlag<CB>("itemstretcheffect", &CB::ItemStretchEffect),
    KFlag<CB>("itemtransparent", &CB::ItemTransparent),
    KColour<CB>("itemtransparentcolor", &CB::ItemTransparentColor),
    KFlag<CB>("griptransparent", &CB::GripTransparent),
    KColour<CB>("griptransparentcolor", &CB::GripTransparentColor),
};

using ED = TbsDataSkinEditControl;
// Memo entries read this table too, ahead of their own. The disabled state has two spellings here,
// disabledfontcolor for the text and unenabledbuttonrect for the button, and both are fixed by the
// file format.
constexpr TSkinKey<ED> EditKeys[] = {
    KImage<ED>("activeskinrect", &ED::ActiveSkinRect),
    SKIN_FONT(ED),
    KColour<ED>("disabledfontcolor", &ED::DisabledFontColor),
    KColour<ED>("activefontcolor", &ED::ActiveFontColor),
    KArea<ED>("buttonrect", &ED::ButtonRect),
    KImage<ED>("activebuttonrect", &ED::ActiveButtonRect),
    KImage<ED>("downbuttonrect", &ED::DownButtonRect),
    KImage<ED>("unenabledbuttonrect", &ED::UnEnabledButtonRect),
};

using MM = TbsDataSkinMemoControl;
// Added on top of EditKeys, so a memo section holds the edit words, the button rectangles among
// them, as well as these two colours.
constexpr TSkinKey<MM> MemoKeys[] = {
    KColour<MM>("bgcolor", &MM::BGColor),
    KColour<MM>("activebgcolor", &MM::ActiveBGColor),
};

using SE = TbsDataSkinSpinEditControl;
// Spin edits hang directly below the custom control and not below the edit kind, which is why
// activeskinrect and the font colours are listed again. The up-down keys come from the macro
// shared with the up-down, list box and scroll bar tables; changing that macro alters all four
// formats.
constexpr TSkinKey<SE> SpinEditKeys[] = {
    KImage<SE>("activeskinrect", &SE::ActiveSkinRect),
    SKIN_FONT(SE),
    KColour<SE>("activefontcolor", &SE::ActiveFontColor),
    KColour<SE>("disabledfontcolor", &SE::DisabledFontColor),
    SKIN_UPDOWN_KEYS(SE),
};

using UD = TbsDataSkinUpDownControl;
// The kind has no words beyond the shared up-down set. It still inherits the corner points and
// client rectangle from CustomKeys, and its own load and save clear those.
constexpr TSkinKey<UD> UpDownKeys[] = {
    SKIN_UPDOWN_KEYS(UD),
};

// These small functions exist to be pointed at: a KRef key stores the address, so the key tables
// can stay constexpr and the class information is fetched only when the function is called. This
// one serves the three scroll bar references of a list box.
const TClassInfo* ScrollBarClass() noexcept { return TbsDataSkinScrollBarControl::StaticClassInfo(); }
// Target class for the combo box's listboxname key.
const TClassInfo* ListBoxClass() noexcept { return TbsDataSkinListBox::StaticClassInfo(); }
// Target class for the updown key of a tab control.
const TClassInfo* UpDownClass() noexcept { return TbsDataSkinUpDownControl::StaticClassInfo(); }
// Menu bar items and buttons have no row in ControlKindTable, so CreateSkinControl cannot make
// them; the keys that name them use the ObjectRef role instead of ControlRef.
const TClassInfo* MenuBarItemClass() noexcept { return TbsDataSkinMainMenuBarItem::StaticClassInfo(); }
// One function serves all four button references of the menu bar: close, minimise, maximise and
// system menu.
const TClassInfo* MenuBarButtonClass() noexcept { return TbsDataSkinMainMenuBarButton::StaticClassInfo(); }

using LB = TbsDataSkinListBox;
// Two fonts live in one section: SKIN_FONT covers the item text, and the second set takes the word
// "caption" to keep its keys apart from the first. The file's itemrect fills SItemRect, and
// bothhscrollbarname fills BothScrollBarName, so search by the key word when tracing a value from
// a skin file. Check list boxes inherit everything here.
constexpr TSkinKey<LB> ListBoxKeys[] = {
    KImage<LB>("itemrect", &LB::SItemRect),
    KImage<LB>("activeitemrect", &LB::ActiveItemRect),
    KImage<LB>("focusitemrect", &LB::FocusItemRect),
    KInt<LB>("itemleftoffset", &LB::ItemLeftOffset),
    KInt<LB>("itemrightoffset", &LB::ItemRightOffset),
    KRect<LB>("itemtextrect", &LB::ItemTextRect),
    SKIN_FONT(LB),
    KColour<LB>("activefontcolor", &LB::ActiveFontColor),
    KColour<LB>("focusfontcolor", &LB::FocusFontColor),
    KArea<LB>("captionrect", &LB::CaptionRect),
    SKIN_FONT_KEYS(LB, "caption", CaptionFontName, CaptionFontHeight, CaptionFontStyle, CaptionFontColor),
    SKIN_UPDOWN_KEYS(LB),
    KArea<LB>("checkbuttonrect", &LB::CheckButtonRect),
    KImage<LB>("activecheckbuttonrect", &LB::ActiveCheckButtonRect),
    KImage<LB>("downcheckbuttonrect", &LB::DownCheckButtonRect),
    KRef<LB>("vscrollbarname", &LB::VScrollBarName, TSkinRole::ControlRef, &ScrollBarClass, "vscrollbar"),
    KRef<LB>("hscrollbarname", &LB::HScrollBarName, TSkinRole::ControlRef, &ScrollBarClass, "hscrollbar"),
    KRef<LB>("bothhscrollbarname", &LB::BothScrollBarName, TSkinRole::ControlRef, &ScrollBarClass, "bothhscrollbar"),
    KFlag<LB>("showfocus", &LB::ShowFocus),
    KImage<LB>("disabledbuttonsrect", &LB::DisabledButtonsRect),
    KArea<LB>("buttonsarea", &LB::ButtonsArea),
};

using CL = TbsDataSkinCheckListBox;
// These three follow the whole list box set, so a check list box section is a list box section
// with the check mark rectangles added.
constexpr TSkinKey<CL> CheckListBoxKeys[] = {
    KRect<CL>("itemcheckrect", &CL::ItemCheckRect),
    KImage<CL>("uncheckimagerect", &CL::UnCheckImageRect),
    KImage<CL>("checkimagerect", &CL::CheckImageRect),
};

using CO = TbsDataSkinComboBox;
// The item keys repeat those of the list box because the two kinds share no table below
// CustomKeys; a new item key meant for both has to be added twice. The drop-down list itself is
// not described here but named by listboxname, which refers to another control entry.
constexpr TSkinKey<CO> ComboBoxKeys[] = {
    KImage<CO>("activeskinrect", &CO::ActiveSkinRect),
    KImage<CO>("itemrect", &CO::SItemRect),
    KImage<CO>("activeitemrect", &CO::ActiveItemRect),
    KImage<CO>("focusitemrect", &CO::FocusItemRect),
    KInt<CO>("itemleftoffset", &CO::ItemLeftOffset),
    KInt<CO>("itemrightoffset", &CO::ItemRightOffset),
    KRect<CO>("itemtextrect", &CO::ItemTextRect),
    SKIN_FONT(CO),
    KColour<CO>("focusfontcolor", &CO::FocusFontColor),
    KColour<CO>("activefontcolor", &CO::ActiveFontColor),
    KArea<CO>("buttonrect", &CO::ButtonRect),
    KImage<CO>("activebuttonrect", &CO::ActiveButtonRect),
    KImage<CO>("downbuttonrect", &CO::DownButtonRect),
    KImage<CO>("unenabledbuttonrect", &CO::UnEnabledButtonRect),
    KRef<CO>("listboxname", &CO::ListBoxName, TSkinRole::ControlRef, &ListBoxClass),
    KFlag<CO>("itemstretcheffect", &CO::ItemStretchEffect),
    KFlag<CO>("focusitemstretcheffect", &CO::FocusItemStretchEffect),
    KFlag<CO>("showfocus", &CO::ShowFocus),
};

using SBC = TbsDataSkinScrollBarControl;
// The thumb and the glyph each have a normal, an active and a down image and their own
// transparency flag and colour, so a change to one set does not reach the other. The list box
// finds entries of this kind through its three scroll bar name keys.
constexpr TSkinKey<SBC> ScrollBarKeys[] = {
    KArea<SBC>("trackarea", &SBC::TrackArea),
    SKIN_UPDOWN_KEYS(SBC),
    KImage<SBC>("thumbrect", &SBC::ThumbRect),
    KImage<SBC>("activethumbrect", &SBC::ActiveThumbRect),
    KImage<SBC>("downthumbrect", &SBC::DownThumbRect),
    KInt<SBC>("thumboffset1", &SBC::ThumbOffset1),
    KInt<SBC>("thumboffset2", &SBC::ThumbOffset2),
    KFlag<SBC>("thumbtransparent", &SBC::ThumbTransparent),
    KColour<SBC>("thumbtransparentcolor", &SBC::ThumbTransparentColor),
    KFlag<SBC>("thumbstretcheffect", &SBC::ThumbStretchEffect),
    KInt<SBC>("thumbminsize", &SBC::ThumbMinSize),
    KInt<SBC>("thumbminpagesize", &SBC::ThumbMinPageSize),
    KImage<SBC>("glyphrect", &SBC::GlyphRect),
    KImage<SBC>("activeglyphrect", &SBC::ActiveGlyphRect),
    KImage<SBC>("downglyphrect", &SBC::DownGlyphRect),
    KFlag<SBC>("glyphtransparent", &SBC::GlyphTransparent),
    KColour<SBC>("glyphtransparentcolor", &SBC::GlyphTransparentColor),
};

using TB = TbsDataSkinTrackBarControl;
// Here buttonrect is a KImage, as in PanelKeys, while the edit and combo box tables declare the
// same word as a KArea.
constexpr TSkinKey<TB> TrackBarKeys[] = {
    KImage<TB>("activeskinrect", &TB::ActiveSkinRect),
    KArea<TB>("trackarea", &TB::TrackArea),
    KImage<TB>("buttonrect", &TB::ButtonRect),
    KImage<TB>("activebuttonrect", &TB::ActiveButtonRect),
    KFlag<TB>("vertical", &TB::Vertical),
    KFlag<TB>("buttontransparent", &TB::ButtonTransparent),
    KColour<TB>("buttontransparentcolor", &TB::ButtonTransparentColor),
};

using GA = TbsDataSkinGaugeControl;
// Two animations are described independently: the words starting with "animation" and those
// starting with "progressanimation" each have an image, a frame count and a timer interval. The
// begin and end offsets exist for the first set only, and are separate from the plain beginoffset
// and endoffset.
constexpr TSkinKey<GA> GaugeKeys[] = {
    KArea<GA>("progressarea", &GA::ProgressArea),
    KImage<GA>("progressrect", &GA::ProgressRect),
    KInt<GA>("beginoffset", &GA::BeginOffset),
    KInt<GA>("endoffset", &GA::EndOffset),
    KFlag<GA>("vertical", &GA::Vertical),
    SKIN_FONT(GA),
    KFlag<GA>("progresstransparent", &GA::ProgressTransparent),
    KColour<GA>("progresstransparentcolor", &GA::ProgressTransparentColor),
    KFlag<GA>("progressstretch", &GA::ProgressStretch),
    KImage<GA>("animationskinrect", &GA::AnimationSkinRect),
    KInt<GA>("animationcountframes", &GA::AnimationCountFrames),
    KInt<GA>("animationtimerinterval", &GA::AnimationTimerInterval),
    KImage<GA>("progressanimationskinrect", &GA::ProgressAnimationSkinRect),
    KInt<GA>("progressanimationcountframes", &GA::ProgressAnimationCountFrames),
    KInt<GA>("progressanimationtimerinterval", &GA::ProgressAnimationTimerInterval),
    KInt<GA>("animationbeginoffset", &GA::AnimationBeginOffset),
    KInt<GA>("animationendoffset", &GA::AnimationEndOffset),
};

using SP = TbsDataSkinSplitterControl;
// The splitter's full section is 17 keys: 3 from the base, 11 from the custom control and these 3.
constexpr TSkinKey<SP> SplitterKeys[] = {
    KImage<SP>("gripperrect", &SP::GripperRect),
    KFlag<SP>("grippertransparent", &SP::GripperTransparent),
    KColour<SP>("grippertransparentcolor", &SP::GripperTransparentColor),
};

using SL = TbsDataSkinSlider;
// Sliders extend the bare control and skip CustomKeys, so corner points, stretch flags and
// clientrect are not among their keys: 3 base keys and these 7. Horizontal and vertical images are
// kept side by side, unlike the track bar, which has one set and a vertical flag.
constexpr TSkinKey<SL> SliderKeys[] = {
    KColour<SL>("bgcolor", &SL::BGColor),
    KImage<SL>("hrulerrect", &SL::HRulerRect),
    KImage<SL>("hthumbrect", &SL::HThumbRect),
    KImage<SL>("vrulerrect", &SL::VRulerRect),
    KImage<SL>("vthumbrect", &SL::VThumbRect),
    KInt<SL>("edgesize", &SL::EdgeSize),
    KColour<SL>("pointscolor", &SL::PointsColor),
};

using BV = TbsDataSkinBevel;
// A bevel also skips CustomKeys, which leaves it five keys in all.
constexpr TSkinKey<BV> BevelKeys[] = {
    KColour<BV>("lightcolor", &BV::LightColor),
    KColour<BV>("darkcolor", &BV::DarkColor),
};

using LA = TbsDataSkinLabelControl;
// A label adds nothing but a font to the custom control keys, while the standard label below
// builds on the bare control and has no face geometry beyond skinrect.
constexpr TSkinKey<LA> LabelKeys[] = {SKIN_FONT(LA)};

using SLA = TbsDataSkinStdLabelControl;
// The active font colour passes 0xFF0000 explicitly; it is the only KColour line in these tables
// with a third argument, so it should not be folded into a shared macro.
constexpr TSkinKey<SLA> StdLabelKeys[] = {
    SKIN_FONT(SLA),
    KColour<SLA>("activefontcolor", &SLA::ActiveFontColor, 0xFF0000),
};

using TV = TbsDataSkinTreeView;
// Tree view, list view and rich edit all sit on the bare control with a font and bgcolor; only the
// tree adds images, one for each state of the expand mark.
constexpr TSkinKey<TV> TreeViewKeys[] = {
    SKIN_FONT(TV),
    KColour<TV>("bgcolor", &TV::BGColor),
    KImage<TV>("expandimagerect", &TV::ExpandImageRect),
    KImage<TV>("noexpandimagerect", &TV::NoExpandImageRect),
};

using LV = TbsDataSkinListView;
// Kept as a table of its own although it matches RichEditKeys word for word, because the member
// pointers belong to a different class.
constexpr TSkinKey<LV> ListViewKeys[] = {
    SKIN_FONT(LV),
    KColour<LV>("bgcolor", &LV::BGColor),
};

using RE = TbsDataSkinRichEdit;
// Like every table here it is bound to its class by member pointers, so even an identical list
// cannot be shared between unrelated classes.
constexpr TSkinKey<RE> RichEditKeys[] = {
    SKIN_FONT(RE),
    KColour<RE>("bgcolor", &RE::BGColor),
};

using TC = TbsDataSkinTabControl;
// Tab controls extend TbsDataSkinControl directly, so the corner points, clientrect, stretch flags
// and stretchtype that others get from CustomKeys are listed here. If the parent were changed to
// the custom control, these lines would have to go, or the words would occur twice; if CustomKeys
// gains a key, tabs do not get it.
constexpr TSkinKey<TC> TabKeys[] = {
    KImage<TC>("tabrect", &TC::TabRect),
    KImage<TC>("activetabrect", &TC::ActiveTabRect),
    KImage<TC>("focustabrect", &TC::FocusTabRect),
    KImage<TC>("mouseintabrect", &TC::MouseInTabRect),
    KArea<TC>("clientrect", &TC::ClRect),
    KPic<TC>("bgpictureindex", &TC::BGPictureIndex),
    KPoint<TC>("lefttoppoint", &TC::LTPoint),
    KPoint<TC>("righttoppoint", &TC::RTPoint),
    KPoint<TC>("leftbottompoint", &TC::LBPoint),
    KPoint<TC>("rightbottompoint", &TC::RBPoint),
    KInt<TC>("tableftoffset", &TC::TabLeftOffset),
    KInt<TC>("tabrightoffset", &TC::TabRightOffset),
    KImage<TC>("tabsbgrect", &TC::TabsBGRect),
    KFlag<TC>("tabstretcheffect", &TC::TabStretchEffect),
    KFlag<TC>("leftstretch", &TC::LeftStretch),
    KFlag<TC>("topstretch", &TC::TopStretch),
    KFlag<TC>("rightstretch", &TC::RightStretch),
    KFlag<TC>("bottomstretch", &TC::BottomStretch),
    KFlag<TC>("stretcheffect", &TC::StretchEffect),
    KStretch<TC>("stretchtype", &TC::StretchType),
    SKIN_FONT(TC),
    KColour<TC>("activefontcolor", &TC::ActiveFontColor),
    KColour<TC>("focusfontcolor", &TC::FocusFontColor),
    KColour<TC>("mouseinfontcolor", &TC::MouseInFontColor),
    KRef<TC>("updown", &TC::UpDown, TSkinRole::ControlRef, &UpDownClass),
    KFlag<TC>("showfocus", &TC::ShowFocus),
    KInt<TC>("focusoffsetx", &TC::FocusOffsetX),
    KInt<TC>("focusoffsety", &TC::FocusOffsetY),
    KImage<TC>("closebuttonrect", &TC::CloseButtonRect),
    KImage<TC>("closebuttonactiverect", &TC::CloseButtonActiveRect),
    KImage<TC>("closebuttondownrect", &TC::CloseButtonDownRect),
    KFlag<TC>("buttontransparent", &TC::ButtonTransparent),
    KColour<TC>("buttontransparentcolor", &TC::ButtonTransparentColor),
    KImage<TC>("dividerrect", &TC::DividerRect),
    KFlag<TC>("dividertransparent", &TC::DividerTransparent),
    KColour<TC>("dividertransparentcolor", &TC::DividerTransparentColor),
    KImage<TC>("mdicloserect", &TC::MDICloseRect),
    KImage<TC>("mdicloseactiverect", &TC::MDICloseActiveRect),
    KImage<TC>("mdiclosedownrect", &TC::MDICloseDownRect),
    KImage<TC>("mdirestorerect", &TC::MDIRestoreRect),
    KImage<TC>("mdirestoreactiverect", &TC::MDIRestoreActiveRect),
    KImage<TC>("mdirestoredownrect", &TC::MDIRestoreDownRect),
    KImage<TC>("mdiminrect", &TC::MDIMinRect),
    KImage<TC>("mdiminactiverect", &TC::MDIMinActiveRect),
    KImage<TC>("mdimindownrect", &TC::MDIMinDownRect),
    KFlag<TC>("mdibuttonstransparent", &TC::MDIButtonsTransparent),
    KColour<TC>("mdibuttonstransparentcolor", &TC::MDIButtonsTransparentColor),
    KImage<TC>("tableftbottomactiverect", &TC::TabLeftBottomActiveRect),
    KImage<TC>("tableftbottomfocusrect", &TC::TabLeftBottomFocusRect),
};

using GR = TbsDataSkinGridControl;
// As in the list box, a second font shares the section and is told apart by its own word, here
// "fixed". Fixed and ordinary cells have separate offsets, text rectangles and stretch flags, so a
// setting for one never stands in for the other.
constexpr TSkinKey<GR> GridKeys[] = {
    KImage<GR>("fixedcellrect", &GR::FixedCellRect),
    KImage<GR>("selectcellrect", &GR::SelectCellRect),
    KImage<GR>("focuscellrect", &GR::FocusCellRect),
    KInt<GR>("fixedcellleftoffset", &GR::FixedCellLeftOffset),
    KInt<GR>("fixedcellrightoffset", &GR::FixedCellRightOffset),
    KRect<GR>("fixedcelltextrect", &GR::FixedCellTextRect),
    KInt<GR>("cellleftoffset", &GR::CellLeftOffset),
    KInt<GR>("cellrightoffset", &GR::CellRightOffset),
    KRect<GR>("celltextrect", &GR::CellTextRect),
    KColour<GR>("linescolor", &GR::LinesColor),
    KColour<GR>("bgcolor", &GR::BGColor),
    KPic<GR>("bgpictureindex", &GR::BGPictureIndex),
    SKIN_FONT(GR),
    KColour<GR>("selectfontcolor", &GR::SelectFontColor),
    KColour<GR>("focusfontcolor", &GR::FocusFontColor),
    SKIN_FONT_KEYS(GR, "fixed", FixedFontName, FixedFontHeight, FixedFontStyle, FixedFontColor),
    KFlag<GR>("cellstretcheffect", &GR::CellStretchEffect),
    KFlag<GR>("fixedcellstretcheffect", &GR::FixedCellStretchEffect),
    KFlag<GR>("showfocus", &GR::ShowFocus),
};

using MMB = TbsDataSkinMainMenuBar;
// The item and the four buttons are references to entries described elsewhere in the skin, stored
// by name and marked ObjectRef. The two trackmark colours go through KInt and not KColour, unlike
// the other colour words. The stretcheffect key is listed here because the menu bar skips
// CustomKeys.
constexpr TSkinKey<MMB> MainMenuBarKeys[] = {
    KArea<MMB>("itemsrect", &MMB::ItemsRect),
    KRef<MMB>("menubaritem", &MMB::MenuBarItem, TSkinRole::ObjectRef, &MenuBarItemClass),
    KRef<MMB>("closebutton", &MMB::CloseButton, TSkinRole::ObjectRef, &MenuBarButtonClass),
    KRef<MMB>("minbutton", &MMB::MinButton, TSkinRole::ObjectRef, &MenuBarButtonClass),
    KRef<MMB>("maxbutton", &MMB::MaxButton, TSkinRole::ObjectRef, &MenuBarButtonClass),
    KRef<MMB>("sysmenubutton", &MMB::SysMenuButton, TSkinRole::ObjectRef, &MenuBarButtonClass),
    KInt<MMB>("trackmarkcolor", &MMB::TrackMarkColor),
    KInt<MMB>("trackmarkactivecolor", &MMB::TrackMarkActiveColor),
    KFlag<MMB>("stretcheffect", &MMB::StretchEffect),
    KFlag<MMB>("itemtransparent", &MMB::ItemTransparent),
};

using AM = TbsDataSkinAppMenu;
// The font keys are written out one by one instead of with SKIN_FONT, since this kind passes its
// own values for name and height and mixes in a page height and page colours. Items pass 3 for
// both offsets, page items 10. The table follows the custom control keys, so bgstretcheffect here
// and stretcheffect there are two different settings in one section.
constexpr TSkinKey<AM> AppMenuKeys[] = {
    KPic<AM>("bgpictureindex", &AM::BGPictureIndex),
    KFlag<AM>("bgstretcheffect", &AM::BGStretchEffect),
    KPic<AM>("bgpagepictureindex", &AM::BGPagePictureIndex),
    KFlag<AM>("bgpagestretcheffect", &AM::BGPageStretchEffect),
    KImage<AM>("itemrect", &AM::ItemRect),
    KImage<AM>("pageitemrect", &AM::PageItemRect),
    KImage<AM>("pageitemactiverect", &AM::PageItemActiveRect),
    KInt<AM>("itemoffset1", &AM::ItemOffset1, 3),
    KInt<AM>("itemoffset2", &AM::ItemOffset2, 3),
    KInt<AM>("pageitemoffset1", &AM::PageItemOffset1, 10),
    KInt<AM>("pageitemoffset2", &AM::PageItemOffset2, 10),
    KInt<AM>("pageoffset", &AM::PageOffset),
    KText<AM>("fontname", &AM::FontName, "Tahoma"),
    KInt<AM>("fontheight", &AM::FontHeight, 13),
    KInt<AM>("fontpageheight", &AM::FontPageHeight, 16),
    KStyles<AM>("fontstyle", &AM::FontStyle),
    KColour<AM>("fontcolor", &AM::FontColor),
    KColour<AM>("disabledfontcolor", &AM::DisabledFontColor),
    KColour<AM>("activefontcolor", &AM::ActiveFontColor),
    KColour<AM>("fontpagecolor", &AM::FontPageColor),
    KColour<AM>("activefontpagecolor", &AM::ActiveFontPageColor),
    KImage<AM>("gripperrect", &AM::GripperRect),
    KColour<AM>("grippertransparentcolor", &AM::GripperTransparentColor),
    KImage<AM>("toplinerect", &AM::TopLineRect),
    KInt<AM>("toplineoffset1", &AM::TopLineOffset1),
    KInt<AM>("toplineoffset2", &AM::TopLineOffset2),
    KImage<AM>("backbuttonrect", &AM::BackButtonRect),
    KImage<AM>("backbuttonactiverect", &AM::BackButtonActiveRect),
    KArea<AM>("captionrect", &AM::CaptionRect),
    KInt<AM>("captionleftoffset", &AM::CaptionLeftOffset),
    KInt<AM>("captiontopoffset", &AM::CaptionTopOffset),
};

// Gives every kind's constructor the same signature, so that the table can hold one function
// pointer type for all of them.
template <class T>
TbsDataSkinControl* MakeControl(const std::string& IDName)
{
    // The caller owns the new object. It has only its section name so far; LoadFromFile has to be
    // called to fill it from a skin.
    return new T(IDName);
}

// The copying counterpart of MakeControl, taking the source by its base class so that all
// instances fit one pointer type.
template <class T>
TbsDataSkinControl* CopyControl(const TbsDataSkinControl& Source)
{
    // The cast is unchecked and is valid only if the source really is a T. CopySkinControl ensures
    // this by comparing exact classes before it calls here.
    return new T(static_cast<const T&>(Source));
}

// One row per kind, joining the word in the skin file to its class and to the two functions that
// create objects of it. Info.Class is itself a function, so the class information is obtained by
// calling it.
struct TControlKind {
    TSkinKindInfo Info;
    TbsDataSkinControl* (*Make)(const std::string&);
    TbsDataSkinControl* (*Copy)(const TbsDataSkinControl&);
};

// Builds all parts of a row from one class name, so the class, the maker and the copier of a kind
// cannot drift apart. The class needs a constructor from a name and a copy constructor, or the row
// does not compile.
#define SKIN_KIND(Word, Class) {{Word, &Class::StaticClassInfo}, &MakeControl<Class>, &CopyControl<Class>}

// In the order the list reader compares the words; a derived class comes before its parent, so the
// writer names every entry by the first class it is or inherits from in the same order.
const TControlKind ControlKindTable[] = {
    SKIN_KIND("panel", TbsDataSkinPanelControl),
    SKIN_KIND("expanel", TbsDataSkinExPanelControl),
    SKIN_KIND("menubutton", TbsDataSkinMenuButtonControl),
    SKIN_KIND("button", TbsDataSkinButtonControl),
    SKIN_KIND("checkradio", TbsDataSkinCheckRadioControl),
    SKIN_KIND("gauge", TbsDataSkinGaugeControl),
    SKIN_KIND("splitter", TbsDataSkinSplitterControl),
    SKIN_KIND("trackbar", TbsDataSkinTrackBarControl),
    SKIN_KIND("label", TbsDataSkinLabelControl),
    SKIN_KIND("stdlabel", TbsDataSkinStdLabelControl),
    SKIN_KIND("updown", TbsDataSkinUpDownControl),
    SKIN_KIND("grid", TbsDataSkinGridControl),
    SKIN_KIND("tab", TbsDataSkinTabControl),
    SKIN_KIND("mainmenubar", TbsDataSkinMainMenuBar),
    SKIN_KIND("controlbar", TbsDataSkinControlBar),
    SKIN_KIND("appmenu", TbsDataSkinAppMenu),
    SKIN_KIND("memo", TbsDataSkinMemoControl),
    SKIN_KIND("edit", TbsDataSkinEditControl),
    SKIN_KIND("checklistbox", TbsDataSkinCheckListBox),
    SKIN_KIND("listbox", TbsDataSkinListBox),
    SKIN_KIND("combobox", TbsDataSkinComboBox),
    SKIN_KIND("scrollbar", TbsDataSkinScrollBarControl),
    SKIN_KIND("spinedit", TbsDataSkinSpinEditControl),
    SKIN_KIND("scrollbox", TbsDataSkinScrollBoxControl),
    SKIN_KIND("treeview", TbsDataSkinTreeView),
    SKIN_KIND("bevel", TbsDataSkinBevel),
    SKIN_KIND("slider", TbsDataSkinSlider),
    SKIN_KIND("listview", TbsDataSkinListView),
    SKIN_KIND("richedit", TbsDataSkinRichEdit),
};

#undef SKIN_KIND

// Extracts the word and class of each row for callers outside this unit, leaving the maker and
// copier pointers private. The order of the table is kept, since it decides which word a derived
// class gets.
std::vector<TSkinKindInfo> ControlKindInfos()
{
    std::vector<TSkinKindInfo> v;
    for (const TControlKind& k : ControlKindTable)
        v.push_back(k.Info);
    return v;
}

} // namespace

// ---- bases ----

TbsDataSkinControl::TbsDataSkinControl(const std::string& AIDName) : IDName(AIDName) {}

// Adds the base keys for this object. The derived versions call their parent first, so the list
// runs from the most general table to the most specific; for a memo that is control, custom
// control, edit, memo.
void TbsDataSkinControl::GetSkinKeys(TSkinKeyViews& Keys)
{
    AppendSkinKeys(Keys, this, ControlKeys);
}

// Serves all kinds: GetSkinKeys gathers the key list of the actual kind, and the values are then
// read from the section named by IDName. A kind that needs more, such as the up-down, wraps this
// call.
void TbsDataSkinControl::LoadFromFile(TCustomIniFile* IniFile)
{
    // Built anew on each call, because the views are made for this particular object and must not
    // be reused for another.
    TSkinKeyViews keys;
    GetSkinKeys(keys);
    ReadSkinKeys(IniFile, IDName, keys);
}

// Writes with the same key list that loading uses, so a key added to a table takes part in both
// directions without further code.
void TbsDataSkinControl::SaveToFile(TCustomIniFile* IniFile)
{
    TSkinKeyViews keys;
    GetSkinKeys(keys);
    // The old section is removed before writing, so keys left from an earlier save or from another
    // kind under the same name do not survive. The order matters: erasing after the write would
    // remove the new values.
    IniFile->EraseSection(IDName);
    WriteSkinKeys(IniFile, IDName, keys);
}

// Inserts the shared face geometry between the base keys and the keys of the kind itself.
void TbsDataSkinCustomControl::GetSkinKeys(TSkinKeyViews& Keys)
{
    // The qualified call runs the parent's version alone; an unqualified one would come back to
    // this method and never end.
    TbsDataSkinControl::GetSkinKeys(Keys);
    AppendSkinKeys(Keys, this, CustomKeys);
}

// ---- kinds ----

#define SKIN_KEYS(Class, Parent, Table)                  \
    void Class::GetSkinKeys(TSkinKeyViews& Keys)         \
    {                                                    \
        Parent::GetSkinKeys(Keys);                       \
        AppendSkinKeys(Keys, this, Table);               \
    }

// Each line defines one GetSkinKeys, and its second argument decides which shared keys the kind
// has. It must be the class's real base: naming TbsDataSkinControl for a custom control would
// compile but drop the 11 geometry and stretch keys from loading and saving. Three kinds have a
// longer chain: menu button over button, memo over edit, and check list box over list box.
SKIN_KEYS(TbsDataSkinButtonControl, TbsDataSkinCustomControl, ButtonKeys)
SKIN_KEYS(TbsDataSkinMenuButtonControl, TbsDataSkinButtonControl, MenuButtonKeys)
SKIN_KEYS(TbsDataSkinCheckRadioControl, TbsDataSkinCustomControl, CheckRadioKeys)
SKIN_KEYS(TbsDataSkinPanelControl, TbsDataSkinCustomControl, PanelKeys)
SKIN_KEYS(TbsDataSkinExPanelControl, TbsDataSkinCustomControl, ExPanelKeys)
SKIN_KEYS(TbsDataSkinScrollBoxControl, TbsDataSkinCustomControl, ScrollBoxKeys)
SKIN_KEYS(TbsDataSkinControlBar, TbsDataSkinCustomControl, ControlBarKeys)
SKIN_KEYS(TbsDataSkinEditControl, TbsDataSkinCustomControl, EditKeys)
SKIN_KEYS(TbsDataSkinMemoControl, TbsDataSkinEditControl, MemoKeys)
SKIN_KEYS(TbsDataSkinSpinEditControl, TbsDataSkinCustomControl, SpinEditKeys)
SKIN_KEYS(TbsDataSkinUpDownControl, TbsDataSkinCustomControl, UpDownKeys)
SKIN_KEYS(TbsDataSkinListBox, TbsDataSkinCustomControl, ListBoxKeys)
SKIN_KEYS(TbsDataSkinCheckListBox, TbsDataSkinListBox, CheckListBoxKeys)
SKIN_KEYS(TbsDataSkinComboBox, TbsDataSkinCustomControl, ComboBoxKeys)
SKIN_KEYS(TbsDataSkinScrollBarControl, TbsDataSkinCustomControl, ScrollBarKeys)
SKIN_KEYS(TbsDataSkinTrackBarControl, TbsDataSkinCustomControl, TrackBarKeys)
SKIN_KEYS(TbsDataSkinGaugeControl, TbsDataSkinCustomControl, GaugeKeys)
SKIN_KEYS(TbsDataSkinSplitterControl, TbsDataSkinCustomControl, SplitterKeys)
SKIN_KEYS(TbsDataSkinSlider, TbsDataSkinControl, SliderKeys)
SKIN_KEYS(TbsDataSkinBevel, TbsDataSkinControl, BevelKeys)
SKIN_KEYS(TbsDataSkinLabelControl, TbsDataSkinCustomControl, LabelKeys)
SKIN_KEYS(TbsDataSkinStdLabelControl, TbsDataSkinControl, StdLabelKeys)
SKIN_KEYS(TbsDataSkinTreeView, TbsDataSkinControl, TreeViewKeys)
SKIN_KEYS(TbsDataSkinListView, TbsDataSkinControl, ListViewKeys)
SKIN_KEYS(TbsDataSkinRichEdit, TbsDataSkinControl, RichEditKeys)
SKIN_KEYS(TbsDataSkinTabControl, TbsDataSkinControl, TabKeys)
SKIN_KEYS(TbsDataSkinGridControl, TbsDataSkinControl, GridKeys)
SKIN_KEYS(TbsDataSkinMainMenuBar, TbsDataSkinControl, MainMenuBarKeys)
SKIN_KEYS(TbsDataSkinAppMenu, TbsDataSkinCustomControl, AppMenuKeys)

#undef SKIN_KEYS

// ---- the up-down kind ----

void TbsDataSkinUpDownControl::ResetGeometry()
{
    // Only the four corner points and the client rectangle are cleared; the stretch flags and
    // stretchtype, which come from the same table, keep their values.
    LTPoint = RTPoint = LBPoint = RBPoint = TPoint{};
    ClRect = TRect{};
}

// An up-down entry never keeps corner points or a client rectangle from the file, whatever its
// section says.
void TbsDataSkinUpDownControl::LoadFromFile(TCustomIniFile* IniFile)
{
    TbsDataSkinCustomControl::LoadFromFile(IniFile);
    // Has to follow the read, which would otherwise fill the geometry again.
    ResetGeometry();
}

// Saving changes the object as well as the file: geometry set in memory since the load is gone
// afterwards.
void TbsDataSkinUpDownControl::SaveToFile(TCustomIniFile* IniFile)
{
    // Done before the write so that the writer sees zero geometry; for example, a client rectangle
    // of 2,2,10,10 set by an editor is not stored.
    ResetGeometry();
    TbsDataSkinCustomControl::SaveToFile(IniFile);
}

// ---- kind words ----

std::span<const TSkinKindInfo> SkinControlKinds()
{
    // Built on the first call and never changed after that, so the returned span stays valid for
    // the rest of the program and callers may keep it.
    static const std::vector<TSkinKindInfo> kinds = ControlKindInfos();
    return kinds;
}

// Turns a word from the skin's control list into an empty entry of that kind. The comparison is
// exact and case-sensitive: "memo" gives a memo entry, "Memo" gives null. The caller owns the
// result.
TbsDataSkinControl* CreateSkinControl(std::string_view Kind, const std::string& IDName)
{
    for (const TControlKind& k : ControlKindTable)
        if (k.Info.Word == Kind)
            return k.Make(IDName);
    // An unknown word is reported by null and not by an exception, so the caller must test the
    // result before loading into it.
    return nullptr;
}

// Returns a new object of the same class as the source, owned by the caller. Unlike
// SkinControlKindWord it accepts exact matches only: copying a check list box through the list box
// row would cut off its three check rectangles.
TbsDataSkinControl* CopySkinControl(const TbsDataSkinControl& Source)
{
    // The kinds' classes, asked once: every copy of a skin's entries compares its class with them.
    static const auto classes = [] {
        // Sized from the table, so a new row is covered without a second edit. Entry i here always
        // belongs to row i there, and the search below relies on that.
        std::array<const TClassInfo*, std::size(ControlKindTable)> c{};
        for (size_t i = 0; i < c.size(); ++i)
            c[i] = ControlKindTable[i].Info.Class();
        return c;
    }();
    // This is the class of the object itself, not the base type of the reference. Comparing it by
    // pointer is cheaper than walking the ancestors for each row.
    const TClassInfo* cls = Source.ClassInfo();
    for (size_t i = 0; i < classes.size(); ++i)
        if (classes[i] == cls)
            return ControlKindTable[i].Copy(Source);
    // Reached by a class without a row of its own, even if its parent has one; such a class needs
    // a SKIN_KIND line before its entries can be copied. The message names the entry and its
    // class.
    throw EbsSkinError("Skin control \"" + Source.IDName + "\" of class " + Source.ClassName() + " cannot be copied");
}

// The reverse of CreateSkinControl, used to name an entry's kind. The entry must not be null.
std::string_view SkinControlKindWord(const TbsDataSkinControl* Entry)
{
    // The first row the entry's class is or descends from wins. A memo meets "memo" before "edit"
    // and is named correctly; with the two rows swapped it would be written as "edit" and come
    // back from the file without its two background colours.
    for (const TControlKind& k : ControlKindTable)
        if (Entry->InheritsFrom(k.Info.Class()))
            return k.Info.Word;
    // An empty word means that no row fits the class or its ancestors, as with an entry made
    // directly from TbsDataSkinControl.
    return {};
}
