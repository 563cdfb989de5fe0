// bsSkinCtrls: the skinned standard controls. The two windowed control bases (TbsSkinControl,
// TbsSkinCustomControl) and their windowless twins find a control entry of the skin by name, compose the
// control's face from the skin's pictures at any size, fall back to a plain built-in look without an entry
// and follow skin changes. On them: the push button, the speed button, the panel and paint panel, the
// tool bar, the check and radio box and the scroll bar; beside them the labels and the bevel, which take
// only a font and colours from the skin. Last the list and tree views, which are the class library's views
// with a skinned header, skinned bars and skinned items, and the slider; then the splitter, the group box
// and the status bar with its size grip.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "ActnList.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "ImgList.h"
#include "StdCtrls.h"
#include "bsResizeMode.h"
#include "bsSkinChange.h"
#include "bsSkinData.h"
#include "bsUtils.h"

class TbsSkinToolBar;

// ---------------------------------------------------------------------------------------------------------
// Shared pieces

// The built-in look of button-like parts (buttons, arrows, tool-button faces): a one-pixel frame and a fill.
enum class TbsPartLook { Normal, Hot, Pressed };
void DrawDefaultPart(TCanvas* Canvas, const TRect& R, TbsPartLook Look);
TColor DefaultPartFrameColor(TbsPartLook Look);
TColor DefaultPartFillColor(TbsPartLook Look);

// Round half to even (the floating-point unit's default mode), saturated to 32 bits.
int bsRound(double Value);

// A faces's bitmap side beyond which a control draws its built-in look straight onto its canvas.
constexpr int MaxSkinFaceSide = 16384;

// A timer owned by a component that exists only while it runs.
class TbsRunTimer {
public:
    TbsRunTimer() = default;
    ~TbsRunTimer() { Stop(); }
    TbsRunTimer(const TbsRunTimer&) = delete;
    TbsRunTimer& operator=(const TbsRunTimer&) = delete;
    // (Re)starts the timer: Tick runs every Interval ms until Stop.
    void Start(TComponent* Owner, UINT Interval, std::function<void()> Tick);
    void SetInterval(UINT Interval);
    void Stop();
    bool Running() const { return FTimer != nullptr; }

private:
    TTimer* FTimer = nullptr;
};

// The font of a skin entry (name, height, style) or the control's default font on a canvas, with the
// character set the skin data's resource strings give (else the default font's).
void ApplySkinFont(TCanvas* Canvas, bool UseSkinFont, const std::string& FontName, int FontHeight,
                   TFontStyles FontStyle, TFont* DefaultFont, TbsSkinData* SkinData);
// A canvas drawing on a device context it does not own: the context is let go (not released) when the
// canvas ends, however the drawing ends.
class TBoundCanvas : public TCanvas {
public:
    explicit TBoundCanvas(HDC DC) { SetHandle(DC); }
    ~TBoundCanvas() override { SetHandle(0); }
};
// The up and down arrows of a scroll bar or an up-down control: their parts of the skin picture (normal,
// hot, pressed) and the arrow the pointer is over (ActiveButton), was over (OldActiveButton) or holds
// (CaptureButton); -1 for none.
class TbsSkinArrowButtons {
public:
    virtual ~TbsSkinArrowButtons() = default;

    TRect UpButtonRect, ActiveUpButtonRect, DownUpButtonRect, DownButtonRect, ActiveDownButtonRect,
        DownDownButtonRect;
    int ActiveButton = -1, OldActiveButton = -1, CaptureButton = -1;

    // The arrows' parts from an entry that has them; a missing pressed part is the hot one.
    template <class TEntry>
    void ReadArrowRects(const TEntry& E)
    {
        UpButtonRect = E.UpButtonRect;
        ActiveUpButtonRect = E.ActiveUpButtonRect;
        DownUpButtonRect = RectIsEmpty(E.DownUpButtonRect) ? ActiveUpButtonRect : E.DownUpButtonRect;
        DownButtonRect = E.DownButtonRect;
        ActiveDownButtonRect = E.ActiveDownButtonRect;
        DownDownButtonRect = RectIsEmpty(E.DownDownButtonRect) ? ActiveDownButtonRect : E.DownDownButtonRect;
    }
    // The pointer is over button Hit (-1: none; none either while another button holds the pointer): the
    // button it left is told, then the one it entered.
    void TrackActiveButton(int Hit)
    {
        OldActiveButton = ActiveButton;
        ActiveButton = CaptureButton != -1 && Hit != CaptureButton ? -1 : Hit;
        if (ActiveButton == OldActiveButton)
            return;
        if (OldActiveButton != -1)
            ButtonLeave(OldActiveButton);
        if (ActiveButton != -1)
            ButtonEnter(ActiveButton);
    }

protected:
    virtual void ButtonEnter(int Index) = 0;
    virtual void ButtonLeave(int Index) = 0;
};

// After AComponent was removed: a skinned control outside TbsSkinCustomControl forgets its skin data (and
// with it its entry index and picture) or its image list when that is what went.
void ForgetRemovedSkin(TComponent* AComponent, TbsSkinData*& SD, int& Index, TBitmap*& Picture,
                       TCustomImageList*& Images);
// After a removal: each of the references Fields that held the removed component forgets it.
template <class... F>
void ForgetRemoved(TComponent* AComponent, F*&... Fields)
{
    ((Fields = static_cast<TComponent*>(Fields) == AComponent ? nullptr : Fields), ...);
}
// A skinned view's own font from its entry: the entry's name, style and height (or DefaultFont without
// UseSkinFont), in the entry's font colour.
void ApplyEntryFont(TFont* Font, const TbsSkinFontFields& Entry, bool UseSkinFont, TFont* DefaultFont);
// The character set of the skinned texts: the resource strings' when the skin data has them.
uint8_t SkinCharset(TbsSkinData* SkinData, TFont* DefaultFont);
// A part of a skin picture copied into a bitmap whose automatic transparent colour is its bottom-left
// pixel, drawn at (X, Y); nothing for an empty part or a part outside the picture.
void DrawPicturePartTransparent(TCanvas* Canvas, int X, int Y, TBitmap* Picture, const TRect& Part);
// Part of Picture stretched onto R of Canvas; nothing for an empty part or no picture.
void CopyPicturePart(TCanvas* Canvas, const TRect& R, TBitmap* Picture, const TRect& Part);
// Covers Area with Tile: in a grid from Area's top-left corner ((width div tile width) + 1 columns by
// (height div tile height) + 1 rows), or with Stretch one copy stretched over StretchArea (bsstFull), a strip
// stretched to Area's height repeated across (bsstHorz) or to its width repeated down (bsstVert). An empty
// tile or area draws nothing.
void DrawTiles(TCanvas* Canvas, TBitmap* Tile, const TRect& Area, const TRect& StretchArea, bool Stretch,
               TbsStretchType Type);
// DrawTiles(Canvas, tile, Area, Area, Stretch, Type) with tile a 32-bit copy of Part of Picture, drawn from
// the picture itself; false, drawing nothing, where only such a tile bitmap gives those pixels (a part not
// inside a 24- or 32-bit picture, the strip modes).
bool DrawPictureTiles(TCanvas* Canvas, TBitmap* Picture, const TRect& Part, const TRect& Area, bool Stretch,
                      TbsStretchType Type);
// DrawPictureTiles, or where it cannot, DrawTiles of a 32-bit copy of Part.
void DrawPicturePartTiles(TCanvas* Canvas, TBitmap* Picture, const TRect& Part, const TRect& Area, bool Stretch,
                          TbsStretchType Type);

// What a button face shows of an images menu (the images menu of the menus unit implements it).
class TbsImagesMenuFace {
public:
    virtual ~TbsImagesMenuFace() = default;
    // The component, for free notification.
    virtual TComponent* ImagesMenuComponent() = 0;
    // The picked item's image and caption; false while nothing is picked.
    virtual bool PickedItem(int& ImageIndex, std::string& Caption) = 0;
    virtual TCustomImageList* ImagesMenuImages() = 0;
};

// The geometry a control copies from a custom control entry (Part coordinates relative to SkinRect), the
// geometry moved for the control's size, and the face it composes from them.
struct TbsSkinFace {
    TPoint LTPt, RTPt, LBPt, RBPt;
    TRect SkinRect;
    TRect ClRect;
    TPoint NewLTPoint, NewRTPoint, NewLBPoint, NewRBPoint;
    TRect NewClRect;
    TBitmap* Picture = nullptr;
    TBitmap* MaskPicture = nullptr;
    TbsResizeMode ResizeMode = rmFixed;
    bool StretchEffect = false;
    TbsStretchType StretchType = bsstFull;
    bool LeftStretch = false, TopStretch = false, RightStretch = false, BottomStretch = false;

    // Copies the geometry and the pictures of a custom control entry and computes the resize mode.
    void ReadFace(TbsDataSkinCustomControl* Entry, TbsSkinData* SkinData);
    void ForgetPictures() { Picture = MaskPicture = nullptr; }
    // True when the face can be drawn from the picture (a picture, and a skin rectangle inside it or none).
    bool FaceDrawable() const;
    // The size the entry allows for a requested size, and the geometry moved for it.
    void AdjustFace(int& AWidth, int& AHeight, bool Skinned);
    // The face of Width x Height from rectangle R of SB (cut with the normal layout).
    void ComposeFace(TBitmap* B, TBitmap* SB, const TRect& R, int Width, int Height, bool ForceBackground) const;
    // SetSize(Width, Height) of B for a ComposeFace with the same arguments to follow at once: the pixels
    // are not cleared when that composition writes every one of them (a nine-part face whose pieces cover
    // the new size, see SkinImageWritesWhole).
    void SizeForFace(TBitmap* B, TBitmap* SB, const TRect& R, int Width, int Height, bool ForceBackground) const;
    // Where a rectangle of the entry (SkinRect coordinates) lies in the control at Width x Height.
    TRect CalcFaceObjectRect(const TRect& R, int Width, int Height) const;

    TRect RealClientRect() const { return NewClRect; }
    int RealClientWidth() const { return NewClRect.Right - NewClRect.Left; }
    int RealClientHeight() const { return NewClRect.Bottom - NewClRect.Top; }
    int RealClientLeft() const { return NewClRect.Left; }
    int RealClientTop() const { return NewClRect.Top; }
};

// ---------------------------------------------------------------------------------------------------------
// What a skinned control has over its control base (a window, a graphic control): the skin reference, the
// entry it reads, the hint settings and the face painted in one piece. Instantiated for those two bases
// only (bsSkinCtrls_Base.cpp).

template <class Base>
class TbsSkinControlBase : public Base, public TbsSkinChangeClient {
public:
    explicit TbsSkinControlBase(TComponent* AOwner) : Base(AOwner) {}
    ~TbsSkinControlBase() override;

    TbsSkinData* SkinData() const { return FSD; }
    // Stores the reference; a loaded skin is applied at once (ChangeSkinData).
    virtual void SetSkinData(TbsSkinData* Value);
    const std::string& SkinDataName() const { return FSkinDataName; }
    const std::string& HintTitle() const { return FHintTitle; }
    void SetHintTitle(const std::string& Value) { FHintTitle = Value; }
    int HintImageIndex() const { return FHintImageIndex; }
    void SetHintImageIndex(int Value) { FHintImageIndex = Value; }
    TCustomImageList* HintImageList() const { return FHintImageList; }
    void SetHintImageList(TCustomImageList* Value);
    // The entry's index in the skin's control list, -1 while unskinned.
    int SkinIndex() const { return FIndex; }
    bool Skinned() const { return FIndex != -1; }

    // Finds the entry (first exact name; an entry of a kind the control cannot read counts as missing).
    virtual void GetSkinData();
    virtual void CreateControlDefaultImage(TBitmap*) {}
    virtual void CreateControlSkinImage(TBitmap*) {}
    // Sizes the empty B to the control for PaintFace's CreateControlSkinImage(B) to follow (cleared). A
    // class whose CreateControlSkinImage composes its face first may size it with SizeForFace instead; a
    // class below it that draws before the face then overrides this back.
    virtual void SizeFaceImage(TBitmap* B) { B->SetSize(this->Width(), this->Height()); }
    virtual void ChangeSkinData();
    virtual void BeforeChangeSkinData() { FIndex = -1; }

    TbsSkinData* SkinChangeData() const override { return FSD; }
    void SkinChangeApply() override { ChangeSkinData(); }

protected:
    // Whether the control reads entries of this kind.
    virtual bool AcceptsEntry(TbsDataSkinControl*) const { return true; }
    // The entry found by the last GetSkinData (null while unskinned).
    TbsDataSkinControl* Entry() const;
    void Paint() override;
    // The off-screen face of the control's size drawn in one piece (the default or the skinned one).
    void PaintFace();
    // The built-in look straight on the canvas, for a control too large for a face bitmap.
    void PaintBuiltInDirect();
    void Notification(TComponent* AComponent, TOperation Operation) override;

    TbsSkinData* FSD = nullptr;
    std::string FSkinDataName;
    std::string FHintTitle;
    int FHintImageIndex = 0;
    TCustomImageList* FHintImageList = nullptr;
    int FIndex = -1;
};

extern template class TbsSkinControlBase<TCustomControl>;
extern template class TbsSkinControlBase<TGraphicControl>;

// ---------------------------------------------------------------------------------------------------------
// The windowed bases

class TbsSkinControl : public TbsSkinControlBase<TCustomControl> {
    DECLARE_CLASS(TbsSkinControl, TCustomControl)
public:
    explicit TbsSkinControl(TComponent* AOwner);

    // Stores the name only: the next paint finds the entry.
    virtual void SetSkinDataName(const std::string& Value);
    virtual void AfterChangeSkinData() {}
    virtual void CheckParentBackground() {}

    void SkinChangeBefore() override { BeforeChangeSkinData(); }

    // True while the control handles WM_PAINT.
    bool FromWMPaint = false;

protected:
    void Dispatch(TMessage& Message) override;
    // Nothing is erased: the face covers the whole control.
    void WMEraseBkgnd(TMessage& Message) override { Message.Result = 1; }

    HRGN FRgn = 0;
};

// What a control with a face from a custom control entry has over its skinned base (TbsSkinControl or
// TbsGraphicSkinControl): the face geometry, the default size and font of the built-in look, and the size
// the entry allows. Instantiated for those two bases only (bsSkinCtrls_Base.cpp).
template <class Base>
class TbsSkinFaceControl : public Base, public TbsSkinFace {
public:
    explicit TbsSkinFaceControl(TComponent* AOwner);
    ~TbsSkinFaceControl() override;

    int DefaultWidth() const { return FDefaultWidth; }
    void SetDefaultWidth(int Value);
    int DefaultHeight() const { return FDefaultHeight; }
    void SetDefaultHeight(int Value);
    TFont* DefaultFont() const { return FDefaultFont; }
    void SetDefaultFont(TFont* Value);
    bool UseSkinFont() const { return FUseSkinFont; }
    void SetUseSkinFont(bool Value) { FUseSkinFont = Value; }

    void CreateControlDefaultImage(TBitmap* B) override;
    // Unskinned: the default size; skinned: the size the entry allows. Repainted unless the size changed.
    void ChangeSkinData() override;
    void BeforeChangeSkinData() override;

    virtual void DefaultFontChanged() {}
    virtual void AdjustSkinSize(int& AWidth, int& AHeight) { AdjustFace(AWidth, AHeight, this->FIndex != -1); }
    // The window's region from the face's mask (a windowless control has none).
    virtual void ApplyMaskRegion() {}
    // Skinned: fits a new size to the face (a fixed face keeps its client rectangle) and reapplies the mask;
    // centred in a tool bar that keeps its controls centred.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

protected:
    bool AcceptsEntry(TbsDataSkinControl* Entry) const override;

    int FDefaultWidth = 0;
    int FDefaultHeight = 0;
    TFont* FDefaultFont;
    bool FUseSkinFont = true;

private:
    void DefaultFontChange(TObject* Sender);
};

extern template class TbsSkinFaceControl<TbsSkinControl>;

class TbsSkinCustomControl : public TbsSkinFaceControl<TbsSkinControl> {
    DECLARE_CLASS(TbsSkinCustomControl, TbsSkinControl)
public:
    explicit TbsSkinCustomControl(TComponent* AOwner);
    ~TbsSkinCustomControl() override;

    bool ForcebackGround() const { return FForceBackground; }
    void SetForcebackGround(bool Value) { FForceBackground = Value; }
    bool DrawbackGround() const { return FDrawbackground; }
    void SetDrawbackGround(bool Value) { FDrawbackground = Value; }

    void GetSkinData() override;
    void CreateControlSkinImage(TBitmap* B) override;

    void ApplyMaskRegion() override;
    void ComposeControlImage(TBitmap* B, TBitmap* SB, const TRect& R);
    TRect CalcSkinObjectRect(const TRect& R) const;
    void NotifyChildrenBackgroundChanged();

protected:
    void Paint() override;
    void CreateControlRegion();
    // The client fill of the forced-background path: the entry's client tile over R, clipped to Clip.
    void FillClientTile(const TRect& Fill, const TRect& Clip);
    // A left press or double click on an unfocused control that takes the focus: Focus() moves the focus
    // here first, and the command notifications sent while it moves are dropped. True when the message ends
    // here: the focus did not come (no press without it), the control went away, or such a command.
    template <class FFocus>
    bool DropPressWithoutFocus(TMessage& Message, FFocus Focus)
    {
        if (Message.Msg == CN_COMMAND)
            return FClicksDisabled;
        if ((Message.Msg != WM_LBUTTONDOWN && Message.Msg != WM_LBUTTONDBLCLK) ||
            (ComponentState() & csDesigning) || Focused())
            return false;
        TComponentGuard guard(this);
        FClicksDisabled = true;
        Focus();
        if (!guard.Alive())
            return true;
        FClicksDisabled = false;
        return !Focused();
    }

    // The messages of a control that tracks a press: WM_ERASEBKGND paints the face (outside WM_PAINT), and
    // a held press (or drag) ends through EndPress when a modal loop takes the mouse away or the control is
    // hidden. True when the message was handled.
    template <class FEndPress>
    bool DispatchPressMessage(TMessage& Message, FEndPress EndPress)
    {
        switch (Message.Msg) {
        case WM_ERASEBKGND:
            if (!FromWMPaint && Message.WParam)
                PaintWindow(HDC(Message.WParam));
            Message.Result = 1;
            return true;
        case WM_CANCELMODE:
            EndPress();
            TbsSkinControl::Dispatch(Message);
            return true;
        case CM_VISIBLECHANGED:
            TbsSkinControl::Dispatch(Message);
            if (!Visible())
                EndPress();
            return true;
        default: return false;
        }
    }
    // A message that changes only the look (focus, enabled state, caption): passed on, then the face is
    // repainted where it shows the change.
    void PassOnAndRepaint(TMessage& Message, bool ShowsChange = true)
    {
        TbsSkinCustomControl::Dispatch(Message);
        if (ShowsChange)
            Repaint();
    }
    // CM_DIALOGCHAR: the accelerator of the caption focuses a control that can take the focus and then runs
    // Click (unless the control went away meanwhile). True when the character was taken (Message answered).
    bool TakeAccelerator(TMessage& Message, bool CanTakeFocus, const std::function<void()>& Click);

    bool FForceBackground = false;
    bool FDrawbackground = true;
    // Set while a press moves the focus here (see DropPressWithoutFocus).
    bool FClicksDisabled = false;
};

// ---------------------------------------------------------------------------------------------------------
// The windowless bases

class TbsGraphicSkinControl : public TbsSkinControlBase<TGraphicControl> {
    DECLARE_CLASS(TbsGraphicSkinControl, TGraphicControl)
public:
    explicit TbsGraphicSkinControl(TComponent* AOwner);

    void SetSkinDataName(const std::string& Value) { FSkinDataName = Value; }
};

extern template class TbsSkinFaceControl<TbsGraphicSkinControl>;

class TbsGraphicSkinCustomControl : public TbsSkinFaceControl<TbsGraphicSkinControl> {
    DECLARE_CLASS(TbsGraphicSkinCustomControl, TbsGraphicSkinControl)
public:
    using TbsSkinFaceControl::TbsSkinFaceControl;

    void GetSkinData() override;
    void CreateControlSkinImage(TBitmap* B) override;

    void ComposeControlImage(TBitmap* B, TBitmap* SB, const TRect& R);
};

// The vertical centre of a control of height AHeight in the skin client area of a tool bar parent that
// keeps its controls centred; ATop unchanged for any other parent.
void CenterInSkinToolBar(TControl* Control, int& ATop, int AHeight);

// Answers SKINMSG_PAINT_NC_TO_DC and a marked SKINMSG_PAINT_FRAME_TO_DC for a window that draws its
// non-client part into the given device context: Paint(dc) draws it and tells whether there was anything
// to draw. False for any other message and for a frame request without the mark (those go on).
template <class Paint>
bool AnswerPaintToDC(TMessage& Message, Paint P)
{
    const HDC dc = HDC(Message.WParam);
    if (Message.Msg == SKINMSG_PAINT_NC_TO_DC) {
        Message.Result = dc && P(dc) ? SKINMSG_NC_PAINTED : 0;
        return true;
    }
    if (Message.Msg != SKINMSG_PAINT_FRAME_TO_DC || Message.LParam != SKINMSG_PAINT_TO_DC_MARK)
        return false;
    if (dc)
        P(dc);
    Message.Result = SKINMSG_PAINT_TO_DC_MARK;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Buttons

using TbsButtonPaintEvent =
    TMethod<void(TObject* Sender, TCanvas* Cnvs, TRect R, bool ADown, bool AMouseIn, bool& DrawDefault)>;

// The fields both kinds of button copy from a button entry, and the effects they run from them.
struct TbsButtonSkin {
    std::string FontName = "Tahoma";
    TFontStyles FontStyle;
    int FontHeight = 13;
    TColor FontColor = 0, ActiveFontColor = 0, DownFontColor = 0, DisabledFontColor = 0;
    TRect ActiveSkinRect, DownSkinRect, DisabledSkinRect, FocusedSkinRect;
    TRect AnimateSkinRect;
    int FrameCount = 0;
    int AnimateInterval = 0;
    bool Morphing = false;
    TbsMorphKind MorphKind = mkDefault;
    bool ShowFocus = false;
    TRect MenuMarkerFlatRect, MenuMarkerRect, MenuMarkerActiveRect, MenuMarkerDownRect;
    TColor MenuMarkerTransparentColor = 0;
    int GlowLayerPictureIndex = -1, GlowLayerMaskPictureIndex = -1;
    int GlowLayerOffsetLeft = 0, GlowLayerOffsetRight = 0, GlowLayerOffsetTop = 0, GlowLayerOffsetBottom = 0;
    int GlowLayerShowOffsetX = 0, GlowLayerShowOffsetY = 0;
    int GlowLayerAlphaBlendValue = 255;

    // Copies the entry's fields with their fall-backs (an empty active rectangle is the normal one, an
    // empty down rectangle the active one, a disabled colour equal to the font colour is grey).
    void ReadButtonSkin(TbsDataSkinButtonControl* Entry, const TRect& SkinRect);
    // Frame N (1-based) of the animation strip, side by side or stacked.
    TRect GetAnimateFrameRect(int N, const TRect& SkinRect) const;
    // An animation needs a strip, at least one frame and a positive interval.
    bool AnimationUsable() const { return !RectIsEmpty(AnimateSkinRect) && FrameCount >= 1 && AnimateInterval >= 1; }
};

// The timer-driven effects of a button: the normal-to-hot transition in whole fifths, the frame animation
// and the auto-repeat.
struct TbsButtonEffects {
    // 0 = the normal face, MorphSteps = the hot face.
    static constexpr int MorphSteps = 5;
    int MorphStep = 0;
    int CurrentFrame = 0;
    bool AnimateInc = true;
    TbsRunTimer MorphTimer, AnimateTimer, RepeatTimer;
    double MorphKf() const { return double(MorphStep) / MorphSteps; }
    void SetMorphKf(bool Hot) { MorphStep = Hot ? MorphSteps : 0; }
    bool Morphing() const { return MorphStep > 0 && MorphStep < MorphSteps; }
};

// What the push button and the speed button share over their two control bases (a window, a graphic
// control): the content properties, the press state, the reading of the entry and the timer effects.
// Instantiated for those two bases only (bsSkinCtrls_ButtonControl.cpp).
template <class Base>
class TbsButtonControl : public Base, public TbsButtonSkin {
public:
    TbsButtonControl(TComponent* AOwner, int AImageIndex);
    ~TbsButtonControl() override;

    bool CheckedMode() const { return FCheckedMode; }
    TCustomImageList* ImageList() const { return FImageList; }
    void SetImageList(TCustomImageList* Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    bool UseSkinSize() const { return FUseSkinSize; }
    bool UseSkinFontColor() const { return FUseSkinFontColor; }
    bool RepeatMode() const { return FRepeatMode; }
    void SetRepeatMode(bool Value) { FRepeatMode = Value; }
    int RepeatInterval() const { return FRepeatInterval; }
    // Values <= 0 are ignored.
    void SetRepeatInterval(int Value);
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool Value) { FAllowAllUp = Value; }
    bool Down() const { return FDown; }
    int GroupIndex() const { return FGroupIndex; }
    TBitmap* Glyph() const { return FGlyph; }
    void SetGlyph(TBitmap* Value);
    int NumGlyphs() const { return FNumGlyphs; }
    // 1..4; other values are ignored.
    void SetNumGlyphs(int Value);
    int Margin() const { return FMargin; }
    // Values below -1 are ignored.
    void SetMargin(int Value);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int Value);
    TbsButtonLayout Layout() const { return FLayout; }
    void SetLayout(TbsButtonLayout Value);
    TbsButtonPaintEvent OnPaint;

    // The images menu whose picked item the face shows (set by the menu button).
    TbsImagesMenuFace* FSkinImagesMenu = nullptr;
    bool FUseImagesMenuImage = false;
    bool FUseImagesMenuCaption = false;

    int GetGlyphNum(bool ADown, bool AMouseIn) const;
    bool SkinEffectsEnabled() const;
    bool CanMorphing() const;
    bool AnimationPossible() const;
    void AdjustSkinSize(int& AWidth, int& AHeight) override;
    // Back to the normal face: neither hot nor down, the transition and the animation stopped.
    void RefreshButton();

    // State, public for the form frame and the tests.
    bool FDown = false;
    bool FMouseIn = false;
    bool FMouseDown = false;
    bool FStopMouseUp = false;
    bool FAllowAllUpCheck = false;
    // A menu opened by this button is open (menu buttons).
    bool FMenuTracked = false;
    TbsButtonEffects Effects;

protected:
    bool AcceptsEntry(TbsDataSkinControl* Entry) const override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // While the frame animation runs, its current frame stands for the hot face (running up) or the
    // normal face (running down).
    void ShowAnimateFrame();
    // The font colour of the face's text in a state.
    TColor FaceFontColor(bool ADown, bool AMouseIn) const;
    // The click: OnClick where an action is linked but OnClick is not its handler, else the action, else
    // OnClick.
    void ClickThroughAction();
    // An action with an image list brings its image unless the button has a glyph; true when it did.
    bool TakeActionImage(TObject* Sender);
    // The mouse entered (after FMouseIn is set) or left: the face runs towards the hot or normal look where
    // Shown, and the auto-repeat of a held press resumes or pauses.
    void EnterFace(bool Shown);
    void LeaveFace(bool Shown);
    // The left button went down on the button, or came up: the down state, the click and the auto-repeat by
    // the button's mode (checked, plain, grouped).
    void PressByMouse();
    void ReleaseByMouse();
    // Enabling or disabling drops the hot look and ends a held press.
    void ResetOnEnabledChange();
    void StartMorph();
    void StopMorph();
    // Sets the down state; a button that morphs shows the hot face at once and, coming up, runs back to
    // the normal one.
    void SetDownFace(bool Value);
    // One step of the transition towards the hot face (FMouseIn); a class may add its own conditions.
    virtual void MorphTimerProc() { MorphTick(FMouseIn); }
    void MorphTick(bool Hot);
    void StartAnimate(bool AInc);
    void StopAnimate();
    void AnimateTimerProc();
    void StartRepeat();
    void StopRepeat();
    // A held press that can no longer end here: disabled, hidden, the mouse taken away.
    virtual bool PressLost() const = 0;
    // Ends a held press that can no longer finish (disabled, hidden, capture lost): timers stopped, no click.
    void EndPress();
    // What a class releases when a held press ends that way, before the repaint.
    virtual void PressEnded() {}
    virtual void ButtonClick() = 0;
    virtual void SetDown(bool Value) = 0;
    // Repaints, through the transition where the button runs one.
    virtual void Redraw() = 0;

    bool FCheckedMode = false;
    TCustomImageList* FImageList = nullptr;
    int FImageIndex;
    bool FUseSkinSize = true;
    bool FUseSkinFontColor = true;
    bool FRepeatMode = false;
    int FRepeatInterval = 100;
    bool FAllowAllUp = false;
    int FGroupIndex = 0;
    TBitmap* FGlyph;
    int FNumGlyphs = 1;
    int FMargin = -1;
    int FSpacing = 1;
    TbsButtonLayout FLayout = blGlyphLeft;
};

extern template class TbsButtonControl<TbsSkinCustomControl>;
extern template class TbsButtonControl<TbsGraphicSkinCustomControl>;

class TbsSkinButton : public TbsButtonControl<TbsSkinCustomControl> {
    DECLARE_CLASS(TbsSkinButton, TbsSkinCustomControl)
public:
    explicit TbsSkinButton(TComponent* AOwner);

    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    void SetCheckedMode(bool Value);
    bool AlwaysShowLayeredFrame() const { return FAlwaysShowLayeredFrame; }
    void SetAlwaysShowLayeredFrame(bool Value) { FAlwaysShowLayeredFrame = Value; }
    void SetUseSkinSize(bool Value);
    void SetUseSkinFontColor(bool Value);
    bool CanFocused() const { return FCanFocused; }
    void SetCanFocused(bool Value);
    void SetDown(bool Value) override;
    void SetGroupIndex(int Value);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool Value) { FCancel = Value; }
    bool Default() const { return FDefault; }
    void SetDefault(bool Value);
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value) { FModalResult = Value; }

    void ShowLayer();
    void HideLayer();
    void ButtonClick() override;
    void Click() override;

    void GetSkinData() override;
    void CreateControlDefaultImage(TBitmap* B) override;
    void CreateControlSkinImage(TBitmap*) override {}
    void ChangeSkinData() override;
    void BeforeChangeSkinData() override;
    void CheckParentBackground() override;
    virtual void CreateButtonImage(TBitmap* B, const TRect& R, bool ADown, bool AMouseIn);
    // Sizes the empty B to the button for CreateButtonImage(B, R, ADown, AMouseIn) to follow. This one
    // skips the clear when the face that this class's CreateButtonImage composes first writes every
    // pixel: a class whose CreateButtonImage draws otherwise overrides it with a plain SetSize.
    virtual void SizeButtonImage(TBitmap* B, const TRect& R, bool ADown, bool AMouseIn);
    void DrawMenuMarker(TCanvas* C, const TRect& R, bool AActive, bool ADown);

    // State, public for the form frame and the tests.
    bool FActive = false;
    bool FDownState = false;
    bool FStopAnimate = false;
    bool FSpaceSupport = true;
    TbsLayerManager* FLayerManager;

    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;

protected:
    void Paint() override;
    void CreateWnd() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void CMMouseEnter(TMessage& Message) override;
    void CMMouseLeave(TMessage& Message) override;
    void CMEnabledChanged(TMessage& Message) override;
    void CMTextChanged(TMessage& Message) override;
    void CMDialogKey(TMessage& Message) override;
    void CMDialogChar(TMessage& Message) override;
    void CMFocusChanged(TMessage& Message) override;
    void WMSetFocus(TMessage& Message) override;
    void WMKillFocus(TMessage& Message) override;
    void ActionChange(TObject* Sender, bool CheckDefaults) override;
    // The content of the face: images menu item, image list image or glyph strip.
    void DrawContent(TCanvas* C, const TRect& R, bool ADown, bool AMouseIn);
    void CreateStretchedButtonImage(TBitmap* B, const TRect& R, bool ADown, bool AMouseIn);
    // Whether CreateButtonImage composes the skin face first (not stretched, not showing the parent).
    bool ComposesFaceFirst(bool ADown, bool AMouseIn) const;
    // Font, colour, focus rectangle, OnPaint and content of a face over its background.
    void DrawButtonText(TBitmap* B, const TRect& TextRect, bool ADown, bool AMouseIn);
    bool IsFocused() const;
    bool IsHot() const { return FMouseIn || IsFocused(); }
    void Redraw() override;
    void MorphTimerProc() override;
    bool PressLost() const override;
    void ReleaseGroupButtons();

    bool FTransparent = false;
    bool FAlwaysShowLayeredFrame = false;
    bool FCanFocused = true;
    bool FCancel = false;
    bool FDefault = false;
    TModalResult FModalResult = mrNone;
};

class TbsSkinSpeedButton : public TbsButtonControl<TbsGraphicSkinCustomControl> {
    DECLARE_CLASS(TbsSkinSpeedButton, TbsGraphicSkinCustomControl)
public:
    explicit TbsSkinSpeedButton(TComponent* AOwner);

    bool Transparent() const { return !(FControlStyle & csOpaque); }
    void SetTransparent(bool Value);
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    void SetCheckedMode(bool Value);
    void SetUseSkinSize(bool Value) { FUseSkinSize = Value; }
    void SetUseSkinFontColor(bool Value) { FUseSkinFontColor = Value; }
    bool ShowCaption() const { return FShowCaption; }
    void SetShowCaption(bool Value);
    int WidthWithCaption() const { return FWidthWithCaption; }
    void SetWidthWithCaption(int Value) { FWidthWithCaption = Value; }
    int WidthWithoutCaption() const { return FWidthWithoutCaption; }
    void SetWidthWithoutCaption(int Value) { FWidthWithoutCaption = Value; }
    void SetDown(bool Value) override;
    void SetGroupIndex(int Value) { FGroupIndex = Value; }

    virtual void SetTransparentNoRepaint(bool Value);
    void ButtonClick() override;
    void Click() override;
    void DrawMenuMarker(TCanvas* C, const TRect& R, bool AActive, bool ADown, bool AFlat);

    void GetSkinData() override;
    void CreateControlDefaultImage(TBitmap* B) override;
    void CreateControlSkinImage(TBitmap*) override {}
    void ChangeSkinData() override;
    virtual void CreateButtonImage(TBitmap* B, const TRect& R, bool ADown, bool AMouseIn);

    bool FStopDraw = false;

    void Dispatch(TMessage& Message) override;

protected:
    void Paint() override;
    void Loaded() override;
    // The faces of the button when it shows one in a bitmap of its size.
    void PaintButtonFace(const TRect& R, bool ADown, bool AMouseIn);
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void CMMouseEnter(TMessage& Message) override;
    void CMMouseLeave(TMessage& Message) override;
    void MouseCrossed(TMessage& Message, bool Entered);
    void CMEnabledChanged(TMessage& Message) override;
    void CMTextChanged(TMessage& Message) override;
    void CMDialogChar(TMessage& Message) override;
    void CMVisibleChanged(TMessage& Message) override;
    void ActionChange(TObject* Sender, bool CheckDefaults) override;
    std::string CaptionText() const { return FShowCaption ? Caption() : std::string(); }
    TbsSkinToolBar* ParentToolBar() const;
    // The content of step 4.5: images menu item, tool-bar image list, own image list or glyph strip.
    void DrawContent(TCanvas* C, const TRect& R, bool ADown, bool AMouseIn, bool UseHotImages);
    void CreateStretchedButtonImage(TBitmap* B, const TRect& R, bool ADown, bool AMouseIn);
    void DrawButtonText(TBitmap* B, const TRect& TextRect, bool ADown, bool AMouseIn);
    // The content straight onto the control's canvas without a background (a transparent idle button).
    void PaintTransparentContent(bool Skinned);
    void UseDefaultFont(TCanvas* c);
    void PaintContent(TCanvas* c, const TRect& r, bool UseHotImages);
    bool Reacting() const { return (FGroupIndex == 0 || !FDown) && Enabled(); }
    void Redraw() override;
    void StartAnimate(bool AInc);
    bool PressLost() const override;
    void PressEnded() override;

    bool FFlat = false;
    bool FShowCaption = true;
    int FWidthWithCaption = 0;
    int FWidthWithoutCaption = 0;
};

// ---------------------------------------------------------------------------------------------------------
// Menu buttons: a button and a speed button that open a skin popup menu and/or an images menu under
// themselves, from the whole button or, in track-button mode, from their drop part only.

class TbsSkinPopupMenu;
class TbsSkinImagesMenu;

enum TbsTrackPosition { bstpRight, bstpBottom };

// What the menu button and the menu speed button share over their button bases: the menus, the
// track-button mode, and the press and mouse handling while a menu is open.
// Instantiated for those two bases only (bsSkinCtrls_MenuButton.cpp).
template <class Base>
class TbsMenuButtonControl : public Base {
public:
    explicit TbsMenuButtonControl(TComponent* AOwner);
    ~TbsMenuButtonControl() override;

    TbsSkinPopupMenu* SkinPopupMenu() const { return FSkinPopupMenu; }
    void SetSkinPopupMenu(TbsSkinPopupMenu* Value);
    TbsSkinImagesMenu* SkinImagesMenu() const { return FImagesMenu; }
    void SetSkinImagesMenu(TbsSkinImagesMenu* Value);
    bool UseImagesMenuImage() const { return this->FUseImagesMenuImage; }
    void SetUseImagesMenuImage(bool Value);
    bool UseImagesMenuCaption() const { return this->FUseImagesMenuCaption; }
    void SetUseImagesMenuCaption(bool Value);
    bool TrackButtonMode() const { return FTrackButtonMode; }
    void SetTrackButtonMode(bool Value);
    TNotifyEvent OnShowTrackMenu;
    TNotifyEvent OnHideTrackMenu;

    // The drop part of a "toolmenubutton" entry (skin coordinates).
    TRect TrackButtonRect;

    // Whether a press at (X, Y) opens the menu: always without track-button mode, else in the drop part.
    virtual bool CanMenuTrack(int X, int Y);
    // Opens the popup menu below the button, then the images menu.
    virtual void TrackMenu() = 0;
    // The drop part on the control, moved with the edge a resizable entry stretches.
    TRect GetTrackButtonRect() const;

    void GetSkinData() override;
    void Dispatch(TMessage& Message) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void CMMouseEnter(TMessage& Message) override;
    void CMMouseLeave(TMessage& Message) override;
    // The drop part where the entry has none (a plain button entry, or none at all).
    virtual TRect DropPart() const;
    // Opens the images menu below the button, its close reported to MenuClosed(true).
    void PopupImagesMenu();
    // A menu opened by the button closed: the button comes up.
    virtual void MenuClosed(bool FromImagesMenu) = 0;
    void ImagesMenuClosed(TObject* Sender);
    void ImagesMenuChanged(TObject* Sender);
    // The face while the menu is open in track-button mode: the hot face with the drop part pressed. False
    // (nothing drawn) in any other state or where the entry lacks the rectangles for it.
    bool CreateTrackedButtonImage(TBitmap* B);
    // The skinned face of a nine-part or a stretched (Stretched) plain entry in the state's rectangle, in
    // track-button mode the main and the drop part apart (no face without Background); then the caption
    // font in B's canvas. The caption colour returned.
    TColor ComposeMenuButtonFace(TBitmap* B, bool ADown, bool AMouseIn, bool Stretched, bool Background);

    TbsSkinPopupMenu* FSkinPopupMenu = nullptr;
    TbsSkinImagesMenu* FImagesMenu = nullptr;
    bool FTrackButtonMode = false;
};

extern template class TbsMenuButtonControl<TbsSkinButton>;
extern template class TbsMenuButtonControl<TbsSkinSpeedButton>;

class TbsSkinMenuButton : public TbsMenuButtonControl<TbsSkinButton> {
    DECLARE_CLASS(TbsSkinMenuButton, TbsSkinButton)
public:
    explicit TbsSkinMenuButton(TComponent* AOwner);

    void TrackMenu() override;
    // Opens the menus with the button pressed (the ribbon's application button).
    void DropDown();

    void CreateControlDefaultImage(TBitmap* B) override;
    void CreateButtonImage(TBitmap* B, const TRect& R, bool ADown, bool AMouseIn) override;
    void SizeButtonImage(TBitmap* B, const TRect& R, bool ADown, bool AMouseIn) override;
    void WndProc(TMessage& Message) override;

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void CMDialogChar(TMessage& Message) override;

private:
    void CreateMenuButtonFace(TBitmap* B, bool ADown, bool AMouseIn, bool Stretched);
    void MenuClosed(bool FromImagesMenu) override;
};

class TbsSkinMenuSpeedButton : public TbsMenuButtonControl<TbsSkinSpeedButton> {
    DECLARE_CLASS(TbsSkinMenuSpeedButton, TbsSkinSpeedButton)
public:
    explicit TbsSkinMenuSpeedButton(TComponent* AOwner);

    TbsTrackPosition TrackPosition() const { return FTrackPosition; }
    void SetTrackPosition(TbsTrackPosition Value);
    bool NewStyle() const { return FNewStyle; }
    // True also makes the entry "resizetoolbutton".
    void SetNewStyle(bool Value);

    // A small arrow of FArrowType (1 left, 2 right, 3 up, 4 down, 5 plus) in place of the menu marker.
    bool FDrawStandardArrow = false;
    int FArrowType = 0;

    void TrackMenu() override;

    void CreateControlDefaultImage(TBitmap* B) override;
    void CreateButtonImage(TBitmap* B, const TRect& R, bool ADown, bool AMouseIn) override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    TRect DropPart() const override;

private:
    bool PlainEntryName() const;
    void CreateMenuButtonFace(TBitmap* B, bool ADown, bool AMouseIn, bool Stretched);
    void CreateNewStyleMenuButtonImage(TBitmap* B, bool ADown, bool AMouseIn);
    void CreateNewStyleDefaultImage(TBitmap* B);
    // The built-in look of a part at rest: a plain fill when flat, else in a light frame.
    void DrawDefaultIdlePart(TCanvas* C, const TRect& R);
    // The built-in look of the whole button (not split in parts): pressed, hot or at rest.
    void DrawDefaultWholeFace(TCanvas* C, const TRect& R, bool Pressed);
    void DrawDropMark(TCanvas* C, const TRect& R, bool ADown, bool AMouseIn, TColor Color);
    void PaintTransparentMenuContent();
    void MenuClosed(bool FromImagesMenu) override;
    TbsTrackPosition FTrackPosition = bstpRight;
    bool FNewStyle = false;
};

// ---------------------------------------------------------------------------------------------------------
// Panels and the tool bar

// (Scoped: the plain names bvNone, bvRaised and bvLowered are the class library's bevel cuts.)
enum class TbsSkinBorderStyle { bvFrame, bvRaised, bvLowered, bvNone };
enum TbsImagePosition { bsipDefault, bsipLeft };

class TbsSkinPanel : public TbsSkinCustomControl {
    DECLARE_CLASS(TbsSkinPanel, TbsSkinCustomControl)
public:
    explicit TbsSkinPanel(TComponent* AOwner);
    ~TbsSkinPanel() override;

    bool CaptionMode() const { return FCaptionMode; }
    virtual void SetCaptionMode(bool Value);
    int DefaultCaptionHeight() const { return FDefaultCaptionHeight; }
    virtual void SetDefaultCaptionHeight(int Value);
    TAlignment DefaultAlignment() const { return FDefaultAlignment; }
    void SetDefaultAlignment(TAlignment Value);
    TbsSkinBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TbsSkinBorderStyle Value);
    bool RibbonStyle() const { return FRibbonStyle; }
    void SetRibbonStyle(bool Value);
    TBitmap* Glyph() const { return FGlyph; }
    void SetGlyph(TBitmap* Value);
    int NumGlyphs() const { return FNumGlyphs; }
    // 1..2; other values are ignored.
    void SetNumGlyphs(int Value);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int Value);
    TbsImagePosition ImagePosition() const { return FImagePosition; }
    void SetImagePosition(TbsImagePosition Value);
    TCustomImageList* CaptionImageList() const { return FCaptionImageList; }
    void SetCaptionImageList(TCustomImageList* Value);
    int CaptionImageIndex() const { return FCaptionImageIndex; }
    void SetCaptionImageIndex(int Value);
    bool CheckedMode() const { return FCheckedMode; }
    void SetCheckedMode(bool Value);
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    bool AutoEnabledControls() const { return FAutoEnabledControls; }
    void SetAutoEnabledControls(bool Value) { FAutoEnabledControls = Value; }
    bool RollUpMode() const { return FRollUpMode; }
    void SetRollUpMode(bool Value);
    bool RollUpState() const { return FRollUpState; }
    void SetRollUpState(bool Value);
    int RealHeight() const { return FRealHeight; }
    bool TransparentMode() const { return FTransparentMode; }
    void SetTransparentMode(bool Value);
    bool UseSkinSize() const { return FUseSkinSize; }
    void SetUseSkinSize(bool Value) { FUseSkinSize = Value; }
    // At run time the panel paints nothing and keeps its whole client rectangle.
    bool EmptyDrawing = false;

    TNotifyEvent OnChecked;
    TNotifyEvent OnChangeRollUpState;

    // The caption entry fields.
    TRect CaptionRect;
    TAlignment Alignment = taCenter;
    std::string FontName = "Tahoma";
    TFontStyles FontStyle;
    int FontHeight = 13;
    TColor FontColor = 0;
    int BGPictureIndex = -1;
    TRect CheckImageRect, UnCheckImageRect, MarkFrameRect, FrameRect, FrameTextRect;
    int FrameLeftOffset = 0, FrameRightOffset = 0;
    TRect NewCaptionRect;

    TRect GetSkinClientRect();
    void PaintskinTo(TCanvas* C, int X, int Y);
    void DoRollUp(bool ARollUp);

    void GetSkinData() override;
    void CreateControlDefaultImage(TBitmap* B) override;
    void CreateControlSkinImage(TBitmap* B) override;
    void SizeFaceImage(TBitmap* B) override;
    void ChangeSkinData() override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void AdjustClientRect(TRect& Rect) override;
    void Dispatch(TMessage& Message) override;

protected:
    bool AcceptsEntry(TbsDataSkinControl* Entry) const override;
    void Paint() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    bool CanAutoSize(int& NewWidth, int& NewHeight) override;
    void CreateParams(TCreateParams& Params) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    virtual void DoPanelPaint(TCanvas*) {}
    void CreateCaptionPanelImage(TBitmap* B);
    void DrawSkinCaption(TBitmap* B);
    void PaintGroupFrame(TBitmap* B);
    void PaintClientTile();
    void PaintBGPicture();
    // Whether the face is the client part of the entry tiled over the panel (a borderless, uncaptioned
    // panel of a fixed-size entry), not a composed face.
    bool TilesClientPart() const;
    TColor GetFrameTextColor();
    int GetCaptionContentWidth(TCanvas* C);
    bool CaptionHit(int X, int Y) const;

    bool FCaptionMode = false;
    int FDefaultCaptionHeight = 20;
    TAlignment FDefaultAlignment = taLeftJustify;
    TbsSkinBorderStyle FBorderStyle = TbsSkinBorderStyle::bvFrame;
    bool FRibbonStyle = false;
    TBitmap* FGlyph;
    int FNumGlyphs = 1;
    int FSpacing = 2;
    TbsImagePosition FImagePosition = bsipDefault;
    TCustomImageList* FCaptionImageList = nullptr;
    int FCaptionImageIndex = -1;
    bool FCheckedMode = false;
    bool FChecked = false;
    bool FAutoEnabledControls = true;
    bool FRollUpMode = false;
    bool FRollUpState = false;
    int FRealHeight = -1;
    bool FTransparentMode = false;
    bool FUseSkinSize = true;
    bool FInChangingRollUp = false;
    int FCMaxWidth = 0, FCMinWidth = 0, FCMaxHeight = 0, FCMinHeight = 0;
    // The children's visibility saved by a roll-up.
    std::vector<std::pair<TControl*, bool>> FRolledChildren;
};

using TbsPaintPanelEvent = TMethod<void(TObject* Sender, TCanvas* Cnvs, TRect R)>;

class TbsSkinPaintPanel : public TbsSkinPanel {
    DECLARE_CLASS(TbsSkinPaintPanel, TbsSkinPanel)
public:
    explicit TbsSkinPaintPanel(TComponent* AOwner);
    TbsPaintPanelEvent OnPanelPaint;

    void CreateControlDefaultImage(TBitmap* B) override;
    void CreateControlSkinImage(TBitmap* B) override;
    void Dispatch(TMessage& Message) override;

protected:
    void DoPanelPaint(TCanvas* C) override;
};

// The two scroll arrows a control keeps in its non-client area, before and after its content: their state,
// the face an arrow takes from a button entry, and what the pointer does over them. The control draws
// them, runs the scroll timer and scrolls.
class TbsNCScrollArrows {
public:
    struct TArrow {
        TRect R;
        bool MouseIn = false;
        bool Down = false;
        bool Shown = false;
    };
    TArrow Buttons[2];
    // The scroll timer's direction: 1 towards the first arrow, 2 towards the second, 0 stopped.
    int TimerMode = 0;

protected:
    virtual ~TbsNCScrollArrows() = default;
    virtual void PaintArrows() = 0;
    virtual void StartScrollTimer() = 0;
    virtual void StopScrollTimer() = 0;
    // One step towards the first (0) or the second (1) arrow.
    virtual void ScrollStep(int Index) = 0;
    // A press on an arrow scrolls by the timer while it lasts, its release by one more step.
    void ArrowPressed(int Index);
    void ArrowReleased(int Index);
    // The pointer over the arrows whose hit codes are Hit0 and Hit1: an arrow's hover (scrolling at once
    // with HotScroll), its press and release, and the pointer leaving them for the client area. True when
    // a press or release of an arrow is answered here (AnswerPresses) and goes no further.
    bool ArrowMouseMessage(TMessage& Message, LRESULT Hit0, LRESULT Hit1, bool HotScroll, bool AnswerPresses);
    // The state rectangle of button entry E for an arrow pressed or under the pointer, and its text colour.
    static TRect ArrowFaceRect(const TbsDataSkinButtonControl* E, bool Pressed, bool MouseIn, TColor& FontColor);
};

class TbsSkinToolBar : public TbsSkinPanel, public TbsNCScrollArrows {
    DECLARE_CLASS(TbsSkinToolBar, TbsSkinPanel)
public:
    explicit TbsSkinToolBar(TComponent* AOwner);
    ~TbsSkinToolBar() override;

    bool AdjustControls = true;
    bool CanScroll = false;
    bool HotScroll = false;
    int ScrollOffset() const { return FScrollOffset; }
    // Negative values are ignored.
    void SetScrollOffset(int Value);
    int ScrollTimerInterval() const { return FScrollTimerInterval; }
    // Values <= 0 are ignored.
    void SetScrollTimerInterval(int Value);
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    TCustomImageList* HotImages() const { return FHotImages; }
    void SetHotImages(TCustomImageList* Value);
    TCustomImageList* DisabledImages() const { return FDisabledImages; }
    void SetDisabledImages(TCustomImageList* Value);
    bool ShowCaptions() const { return FShowCaptions; }
    void SetShowCaptions(bool Value);
    bool AutoShowHideCaptions = false;
    int WidthWithCaptions = 0;
    int WidthWithoutCaptions = 0;

    // Scroll state.
    int SMax = 0;
    int SPosition = 0;
    int SPage = 0;
    int SOldPosition = 0;
    int FHSizeOffset = 0;
    bool FMouseIn = false;
    bool ArrowsShown() const { return Buttons[0].Shown; }

    void SetSkinData(TbsSkinData* Value) override;
    void SetSkinDataName(const std::string& Value) override;
    void GetSkinData() override;
    void CreateControlSkinImage(TBitmap* B) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void AdjustClientRect(TRect& Rect) override;
    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;

    void CenterPlainControls();
    void UpdateScrollRange();
    void ScrollStep(int Index) override;
    // The "resizebutton" entry that draws the arrows (null without one).
    TbsDataSkinButtonControl* ButtonData();

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void ScrollContent(int Delta);
    void ShowArrows(bool Value);
    void StartScrollTimer() override;
    void StopScrollTimer() override;
    void ToolBarMouseEnter();
    void ToolBarMouseLeave();
    void DrawArrowButton(TCanvas* C, int Index);
    void PaintArrows() override;
    void ForEachSpeedButton(const std::function<void(TControl*)>& Fn);

    int FScrollOffset = 0;
    int FScrollTimerInterval = 50;
    bool FFlat = false;
    TCustomImageList* FImages = nullptr;
    TCustomImageList* FHotImages = nullptr;
    TCustomImageList* FDisabledImages = nullptr;
    bool FShowCaptions = false;
};

// ---------------------------------------------------------------------------------------------------------
// Check and radio box

class TbsSkinCheckRadioBox : public TbsSkinCustomControl {
    DECLARE_CLASS(TbsSkinCheckRadioBox, TbsSkinCustomControl)
public:
    explicit TbsSkinCheckRadioBox(TComponent* AOwner);
    ~TbsSkinCheckRadioBox() override;

    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    TCheckBoxState State() const { return FState; }
    void SetState(TCheckBoxState Value);
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool Value);
    bool Radio() const { return FRadio; }
    void SetRadio(bool Value);
    int GroupIndex = 0;
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    bool UseSkinFontColor = true;
    bool CanFocused() const { return FCanFocused; }
    void SetCanFocused(bool Value);

    // Entry fields.
    std::string FontName = "Tahoma";
    TFontStyles FontStyle;
    int FontHeight = 13;
    TColor FontColor = 0, ActiveFontColor = 0, FrameFontColor = 0, UnEnabledFontColor = 0;
    TRect ActiveSkinRect, CheckImageArea, TextArea;
    TRect CheckImageRect, UnCheckImageRect, ActiveCheckImageRect, ActiveUnCheckImageRect;
    TRect UnEnabledCheckImageRect, UnEnabledUnCheckImageRect, GrayedCheckImageRect, ActiveGrayedCheckImageRect;
    bool Morphing = false;
    TbsMorphKind MorphKind = mkDefault;
    TRect CIRect, NewTextArea;

    bool FDown = false;
    bool FMouseIn = false;
    TbsButtonEffects Effects;

    void PaintSkinTo(TCanvas* C, int X, int Y, bool AChecked);
    virtual void DoClick();

    void GetSkinData() override;
    void CreateControlDefaultImage(TBitmap* B) override;
    void ChangeSkinData() override;
    void CheckParentBackground() override;
    void AdjustSkinSize(int& AWidth, int& AHeight) override;
    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;

protected:
    bool AcceptsEntry(TbsDataSkinControl* Entry) const override;
    void Paint() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void CMMouseEnter(TMessage& Message) override;
    void CMMouseLeave(TMessage& Message) override;
    void CMEnabledChanged(TMessage& Message) override;
    void CMTextChanged(TMessage& Message) override;
    void CMDialogChar(TMessage& Message) override;
    void WMSetFocus(TMessage& Message) override;
    void WMKillFocus(TMessage& Message) override;
    void ActionChange(TObject* Sender, bool CheckDefaults) override;
    bool IsFocused() const;
    bool IsMorphing() const;
    void HotStateChanged();
    void MorphStep();
    void UncheckGroup();
    // The flat look into B (over the parent's background), for the given checked state.
    void DrawFlat(TBitmap* B, bool AChecked, bool WithFocus, bool WithHover);
    void CreateFace(TBitmap* B, const TRect& R, bool Active);
    void CreateStateFace(TBitmap* B, const TRect& R, bool AChecked);
    // The skinned check image for a state at (X, Y).
    void DrawCheckImage(TCanvas* C, int X, int Y, bool AChecked, bool Hover);
    void DrawDefaultSquare(TCanvas* C, int m, bool AChecked, bool Hover, bool WithMarks);

    bool FChecked = false;
    TCheckBoxState FState = cbUnchecked;
    bool FAllowGrayed = false;
    bool FRadio = false;
    bool FFlat = true;
    bool FWordWrap = false;
    TCustomImageList* FImages = nullptr;
    int FImageIndex = 0;
    bool FCanFocused = true;
};

// ---------------------------------------------------------------------------------------------------------
// Labels and the bevel

enum TbsEllipsType { bsetNone, bsetEndEllips, bsetPathEllips };

// What every label of the "stdlabel" entry has (the plain labels and the link label): the skin data, the
// entry's name and index, and the label's own font (DefaultFont, which the label creates and frees) with
// the choice of the entry's font over it.
struct TbsLabelEntry {
    TbsSkinData* FSD = nullptr;
    std::string FSkinDataName = "stdlabel";
    int FIndex = -1;
    bool FUseSkinFont = true;
    TFont* FDefaultFont = nullptr;

    TbsSkinData* SkinData() const { return FSD; }
    const std::string& SkinDataName() const { return FSkinDataName; }
    void SetSkinDataName(const std::string& Value) { FSkinDataName = Value; }
    TFont* DefaultFont() const { return FDefaultFont; }
    void SetDefaultFont(TFont* Value) { FDefaultFont->Assign(Value); }
    bool UseSkinFont() const { return FUseSkinFont; }
    void SetUseSkinFont(bool Value) { FUseSkinFont = Value; }
    int SkinIndex() const { return FIndex; }
};

// What both plain labels share: the entry lookup (font and colour) and the properties over it.
struct TbsLabelSkin : TbsLabelEntry {
    std::string FontName = "Tahoma";
    TFontStyles FontStyle;
    int FontHeight = 13;
    TColor FontColor = 0;
    bool FUseSkinColor = true;

    bool UseSkinColor() const { return FUseSkinColor; }
    void SetUseSkinColor(bool Value) { FUseSkinColor = Value; }

    void ReadLabelSkin();
    // The canvas font for drawing the text (unskinned: DefaultFont or Font; skinned: the entry's).
    void PrepareLabelFont(TCanvas* C, TFont* ControlFont);
    // The text once (enabled) or twice in the highlight and shadow colours (disabled).
    void DrawLabelTextOn(TCanvas* C, const std::string& Text, TRect& R, UINT Flags, bool Enabled, bool Ellipsis);
};

class TbsSkinStdLabel : public TCustomLabel, public TbsSkinChangeClient, public TbsLabelSkin {
    DECLARE_CLASS(TbsSkinStdLabel, TCustomLabel)
public:
    explicit TbsSkinStdLabel(TComponent* AOwner);
    ~TbsSkinStdLabel() override;

    void SetSkinData(TbsSkinData* Value);
    TbsEllipsType EllipsType() const { return FEllipsType; }
    void SetEllipsType(TbsEllipsType Value);

    void GetSkinData() { ReadLabelSkin(); }
    void ChangeSkinData();
    void PaintSkinTo(TCanvas* C, int X, int Y, const std::string& AText);
    void DoDrawText(TRect& Rect, UINT Flags) override;

    TbsSkinData* SkinChangeData() const override { return FSD; }
    void SkinChangeApply() override { ChangeSkinData(); }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    UINT LabelFlags(UINT Flags) const;

    TbsEllipsType FEllipsType = bsetNone;
};

class TbsSkinTextLabel : public TGraphicControl, public TbsSkinChangeClient, public TbsLabelSkin {
    DECLARE_CLASS(TbsSkinTextLabel, TGraphicControl)
public:
    explicit TbsSkinTextLabel(TComponent* AOwner);
    ~TbsSkinTextLabel() override;

    void SetSkinData(TbsSkinData* Value);
    TStrings* Lines() const { return FLines; }
    void SetLines(TStrings* Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    void SetAutoSize(bool Value) override;

    void GetSkinData() { ReadLabelSkin(); }
    void ChangeSkinData();
    virtual std::string GetLabelText() const;
    virtual void AdjustBounds();
    void Dispatch(TMessage& Message) override;

    TbsSkinData* SkinChangeData() const override { return FSD; }
    void SkinChangeApply() override { ChangeSkinData(); }

protected:
    void Paint() override;
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void DrawLabelText(TRect& Rect, UINT Flags);
    UINT TextFlags() const;
    void LinesChanged(TObject* Sender);

    TStringList* FLines;
    TAlignment FAlignment = taLeftJustify;
    TTextLayout FLayout = tlTop;
    bool FWordWrap = false;
};

class TbsSkinBevel : public TBevel, public TbsSkinChangeClient {
    DECLARE_CLASS(TbsSkinBevel, TBevel)
public:
    explicit TbsSkinBevel(TComponent* AOwner);
    ~TbsSkinBevel() override;

    TbsSkinData* SkinData() const { return FSD; }
    // Stores and applies the skin (also for nil).
    void SetSkinData(TbsSkinData* Value);
    const std::string& SkinDataName() const { return FSkinDataName; }
    void SetSkinDataName(const std::string& Value) { FSkinDataName = Value; }
    bool DividerMode() const { return FDividerMode; }
    void SetDividerMode(bool Value);
    int SkinIndex() const { return FIndex; }
    TColor LightColor = clBtnHighlight;
    TColor DarkColor = clBtnShadow;

    void ChangeSkinData();
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    TbsSkinData* SkinChangeData() const override { return FSD; }
    void SkinChangeApply() override { ChangeSkinData(); }

protected:
    void Paint() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    TColor Color1() const override;
    TColor Color2() const override;

    TbsSkinData* FSD = nullptr;
    std::string FSkinDataName = "bevel";
    int FIndex = -1;
    bool FDividerMode = false;
};

// ---------------------------------------------------------------------------------------------------------
// Scroll bar

enum TScrollBarKind { sbHorizontal, sbVertical };

class TbsSkinScrollBar : public TbsSkinCustomControl, public TbsSkinArrowButtons {
    DECLARE_CLASS(TbsSkinScrollBar, TbsSkinCustomControl)
public:
    explicit TbsSkinScrollBar(TComponent* AOwner);
    ~TbsSkinScrollBar() override;

    TScrollBarKind Kind() const { return FKind; }
    void SetKind(TScrollBarKind Value);
    int Min() const { return FMin; }
    void SetMin(int Value);
    int Max() const { return FMax; }
    void SetMax(int Value);
    int Position() const { return FPosition; }
    void SetPosition(int Value);
    int PageSize() const { return FPageSize; }
    void SetPageSize(int Value);
    int SmallChange() const { return FSmallChange; }
    void SetSmallChange(int Value);
    int LargeChange() const { return FLargeChange; }
    void SetLargeChange(int Value);
    bool Both() const { return FBoth; }
    void SetBoth(bool Value);
    int BothMarkerWidth() const { return FBothMarkerWidth; }
    void SetBothMarkerWidth(int Value);
    std::string BothSkinDataName = "bothhscrollbar";
    bool CanFocused() const { return FCanFocused; }
    void SetCanFocused(bool Value);

    void SetRange(int AMin, int AMax, int APosition, int APageSize);
    void SimplySetPosition(int AValue);

    TNotifyEvent OnChange;
    TNotifyEvent OnLastChange;
    TNotifyEvent OnUpButtonClick;
    TNotifyEvent OnDownButtonClick;
    TNotifyEvent OnPageUp;
    TNotifyEvent OnPageDown;

    // Parts: 0 the thumb, 1 the up part, 2 the down part.
    struct TPart {
        TRect R;
        bool MouseIn = false;
        bool Down = false;
    };
    TPart Buttons[3];
    TRect NewTrackArea;
    int Offset1 = 0, Offset2 = 0, BOffset = 0;
    bool FDown = false;
    int OMPos = 0, OldBOffset = 0;
    int MX = 0, MY = 0;
    bool MouseD = false;
    int TimerMode = 0;
    bool WaitMode = false;

    // Entry fields.
    TRect TrackArea, ThumbRect, ActiveThumbRect, DownThumbRect, GlyphRect, ActiveGlyphRect, DownGlyphRect;
    int ThumbOffset1 = 0, ThumbOffset2 = 0;
    bool ThumbTransparent = false;
    TColor ThumbTransparentColor = 0;
    bool ThumbStretchEffect = false;
    int ThumbMinSize = 0, ThumbMinPageSize = 0;
    bool GlyphTransparent = false;
    TColor GlyphTransparentColor = 0;

    void CalcRects();
    int CalcValue(int Offset);
    bool IsFocusedForKeys() const;

    void GetSkinData() override;
    void CreateControlDefaultImage(TBitmap* B) override;
    void CreateControlSkinImage(TBitmap* B) override;
    void AdjustSkinSize(int& AWidth, int& AHeight) override;
    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;

protected:
    bool AcceptsEntry(TbsDataSkinControl* Entry) const override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void CMMouseLeave(TMessage& Message) override;
    void CMEnabledChanged(TMessage& Message) override;
    void DrawButton(TCanvas* C, int Index);
    void TestActive(int X, int Y);
    void ButtonDown(int Index, int X, int Y);
    void ButtonUp(int Index);
    void ButtonEnter(int Index) override;
    void ButtonLeave(int Index) override;
    void StartTimer(UINT Interval);
    void StopTimer();
    void StartRepeat();
    void TimerTick();
    // Ends a press that can no longer finish (disabled, hidden, capture lost).
    void EndPress();
    int64_t Clamp(int64_t Value) const;
    bool PartHit(int Index, int X, int Y) const;

    TScrollBarKind FKind = sbHorizontal;
    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    int FPageSize = 0;
    int FSmallChange = 1;
    int FLargeChange = 1;
    bool FBoth = false;
    int FBothMarkerWidth = 19;
    bool FCanFocused = false;
    std::string FNormalSkinDataName;
};

// ---------------------------------------------------------------------------------------------------------
// List view: the class library's list view with its font and colours from a "listview" entry, a column
// header painted from a button entry, no border and no system scroll bars but two external skinned bars
// that it shows, hides, ranges and follows, and optionally items drawn from a list-box entry.

// Replaces the image and text drawing of a sub-item cell while the items are drawn from the skin.
using TbsDrawSkinSubItemEvent = TMethod<void(TObject* Sender, TListItem* Item, int SubItemIndex,
                                             TCustomDrawState State, TCanvas* ACanvas, const TRect& ADrawRect)>;
// Replaces the image and caption drawing of a header section (R is the section's own bitmap).
using TbsDrawHeaderSectionEvent =
    TMethod<void(TCanvas* Cnvs, TListColumn* Column, bool Pressed, const TRect& R)>;

class TbsSkinCustomListView : public TCustomListView, public TbsSkinChangeClient {
    DECLARE_CLASS(TbsSkinCustomListView, TCustomListView)
public:
    explicit TbsSkinCustomListView(TComponent* AOwner);
    ~TbsSkinCustomListView() override;

    bool DrawSkin() const { return FDrawSkin; }
    // True installs SkinDrawItem as the OnCustomDrawItem handler and turns FullDrag off; False is only
    // stored.
    virtual void SetDrawSkin(bool Value);
    bool DrawSkinLines() const { return FDrawSkinLines; }
    void SetDrawSkinLines(bool Value) { FDrawSkinLines = Value; }
    const std::string& ItemSkinDataName() const { return FItemSkinDataName; }
    void SetItemSkinDataName(const std::string& Value) { FItemSkinDataName = Value; }
    const std::string& CheckSkinDataName() const { return FCheckSkinDataName; }
    void SetCheckSkinDataName(const std::string& Value) { FCheckSkinDataName = Value; }
    const std::string& HeaderSkinDataName() const { return FHeaderSkinDataName; }
    void SetHeaderSkinDataName(const std::string& Value) { FHeaderSkinDataName = Value; }
    TFont* DefaultFont() const { return FDefaultFont; }
    void SetDefaultFont(TFont* Value);
    TColor DefaultColor() const { return FDefaultColor; }
    void SetDefaultColor(TColor Value);
    bool UseSkinFont() const { return FUseSkinFont; }
    void SetUseSkinFont(bool Value) { FUseSkinFont = Value; }
    TbsSkinData* SkinData() const { return FSD; }
    void SetSkinData(TbsSkinData* Value);
    const std::string& SkinDataName() const { return FSkinDataName; }
    void SetSkinDataName(const std::string& Value) { FSkinDataName = Value; }
    TbsSkinScrollBar* VScrollBar() const { return FVScrollBar; }
    void SetVScrollBar(TbsSkinScrollBar* Value);
    TbsSkinScrollBar* HScrollBar() const { return FHScrollBar; }
    void SetHScrollBar(TbsSkinScrollBar* Value);

    TbsDrawSkinSubItemEvent OnDrawSkinSubItem;
    TbsDrawHeaderSectionEvent OnDrawHeaderSection;

    // Reads the skin again: font and colours, bars, header.
    void ChangeSkinData();
    // Shows, hides and ranges the linked bars from the view's own scroll state.
    void UpDateScrollBars();
    // The entry index of the "listview" entry and of the header entry (-1: the built-in look).
    int SkinIndex() const { return FIndex; }
    int HeaderSkinIndex() const { return FHIndex; }
    // The subclassed header window (0: none).
    HWND SkinHeaderHandle() const { return FHeaderHandle; }
    TColor LineColor() const { return FLineColor; }
    // The header section under the last press and the press flags.
    int ActiveSection() const { return FActiveSection; }
    bool HeaderDown() const { return FHeaderDown; }
    bool DividerDown() const { return FDevDown; }

    // The OnCustomDrawItem handler of the skinned item drawing.
    void SkinDrawItem(TCustomListView* Sender, TListItem* Item, TCustomDrawState State, bool& DefaultDraw);

    TbsSkinData* SkinChangeData() const override { return FSD; }
    void SkinChangeApply() override { ChangeSkinData(); }

    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    bool OwnerDataFetch(TListItem* Item, uint8_t Request) override;

protected:
    // An item's caption cut to Width for the skinned drawing, as the first column cuts its texts (its end
    // left out, or its middle with the column's PathEllipsis).
    virtual std::string FitCaption(TCanvas* Canvas, const std::string& Caption, int Width) const;
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateParams(TCreateParams& Params) override;
    void Change(TListItem* Item, TItemChange Change) override;

    // The header: its procedure, painting and skin.
    void SubclassHeader(HWND Header);
    void ReleaseHeader();
    void HeaderWndProc(TMessage& Message, const TWindowHookNext& Next);
    void PaintHeader(HDC DC);
    void DrawHeaderSection(TCanvas* Cnvs, TListColumn* Column, const TRect& R, bool Pressed);
    void DrawHeaderRest(TCanvas* Cnvs, const TRect& R);
    void GetHeaderSkinData();
    bool HeaderFaceDrawable() const;
    TRect GetHeaderSectionRect(int Index);
    bool HeaderShown() const;

    // The bars.
    void LinkBar(TbsSkinScrollBar*& Field, TbsSkinScrollBar* Value, bool Vertical);
    void SetBarVisible(TbsSkinScrollBar* Bar, bool Value, bool& Changed);
    void VScrollBarChange(TObject* Sender);
    void HScrollBarChange(TObject* Sender);
    int ItemZeroHeight();

    // The item drawing's pieces. An item's rectangles: label L, icon I, bounds B and the selection S.
    struct TItemRects {
        TRect L, I, B, S;
    };
    void ReadViewImageList(TViewStyle AStyle);
    TItemRects ItemRects(TListItem* Item, TViewStyle AStyle, const std::string& Caption);
    void PaintItemCaption(TbsDataSkinListBox* Entry, TListItem* Item, TCustomDrawState State, const TItemRects& R);
    void PaintItemIcon(TListItem* Item, TRect& Icon);
    void PaintItemCheck(TListItem* Item, const TRect& Icon, const TRect& Bounds);
    void DrawSubItems(TCanvas* Cnvs, TListItem* Item, TCustomDrawState State, const TRect& Bounds, int DY);
    void DrawSkinLines(TCanvas* Cnvs, TListItem* Item, const TRect& Bounds);

    HIMAGELIST FThirdImages = 0;
    int FThirdImageWidth = 0, FThirdImageHeight = 0, FThirdImagesCount = 0;
    TColor FLineColor = clGray;
    std::string FItemSkinDataName = "listbox";
    std::string FCheckSkinDataName = "checkbox";
    bool FDrawSkin = false;
    bool FDrawSkinLines = false;
    bool FDevDown = false;
    std::string FHeaderSkinDataName = "header";
    bool FInCheckScrollBars = false;
    bool FromSB = false;
    TbsSkinData* FSD = nullptr;
    std::string FSkinDataName = "listview";
    int FIndex = -1;
    TFont* FDefaultFont;
    bool FUseSkinFont = true;
    TColor FDefaultColor = clWindow;
    TbsSkinScrollBar* FVScrollBar = nullptr;
    TbsSkinScrollBar* FHScrollBar = nullptr;
    int FOldVScrollBarPos = 0, FOldHScrollBarPos = 0;
    HWND FHeaderHandle = 0;
    // The header's procedure replacement: a hook on the header window (the previous procedure is the
    // hook's next step).
    THookToken FHeaderInstance = 0;
    int FActiveSection = -1;
    bool FHeaderDown = false;
    int FHIndex = -1;
    TPoint HLTPt, HRTPt, HLBPt, HRBPt;
    TRect HSkinRect, HClRect;
    TPoint HNewLTPoint, HNewRTPoint, HNewLBPoint, HNewRBPoint;
    TRect HNewClRect;
    TBitmap* HPicture = nullptr;
    TColor HFontColor = 0, HActiveFontColor = 0, HDownFontColor = 0;
    TRect HActiveSkinRect, HDownSkinRect;
    bool HStretchEffect = false, HLeftStretch = false, HTopStretch = false, HRightStretch = false,
         HBottomStretch = false;
    TbsStretchType HStretchType = bsstFull;
    // A row fetch that failed while the view painted: reported once after the paint.
    std::exception_ptr FFetchError;
    int FPaintDepth = 0;
    // The section faces composed for the current header entry, by size and state: a repaint copies them.
    struct THeaderFace {
        int W = 0, H = 0;
        bool Pressed = false;
        TBitmap Face;
    };
    std::vector<std::unique_ptr<THeaderFace>> FHeaderFaces;
    TBitmap* FHeaderFacesPicture = nullptr;
    int FHeaderFacesIndex = -1;
    // The height of a line of the header's font (one caption line), measured once per header paint.
    int FHeaderTextHeight = 0;
    TBitmap* HeaderFace(int W, int H, bool Pressed);
    void ForgetHeaderFaces();

private:
    void DefaultFontChange(TObject* Sender);
};

class TbsSkinListView : public TbsSkinCustomListView {
    DECLARE_CLASS(TbsSkinListView, TbsSkinCustomListView)
public:
    using TbsSkinCustomListView::TbsSkinCustomListView;
};

// ---------------------------------------------------------------------------------------------------------
// Tree view: the class library's tree view with its font, colours and expand buttons from a "treeview"
// entry, no border and no system scroll bars but two external skinned bars, and optionally nodes drawn by
// the control with a list-box entry for the selected node.

class TbsSkinCustomTreeView : public TCustomTreeView, public TbsSkinChangeClient {
    DECLARE_CLASS(TbsSkinCustomTreeView, TCustomTreeView)
public:
    explicit TbsSkinCustomTreeView(TComponent* AOwner);
    ~TbsSkinCustomTreeView() override;

    bool DrawSkin() const { return FDrawSkin; }
    // True installs SkinDrawItem as the OnAdvancedCustomDrawItem handler; False is only stored.
    virtual void SetDrawSkin(bool Value);
    const std::string& ItemSkinDataName() const { return FItemSkinDataName; }
    void SetItemSkinDataName(const std::string& Value) { FItemSkinDataName = Value; }
    const std::string& CheckSkinDataName() const { return FCheckSkinDataName; }
    void SetCheckSkinDataName(const std::string& Value) { FCheckSkinDataName = Value; }
    TCustomImageList* ButtonImageList() const { return FButtonImageList; }
    void SetButtonImageList(TCustomImageList* Value);
    int ButtonNoExpandImageIndex() const { return FButtonNoExpandImageIndex; }
    void SetButtonNoExpandImageIndex(int Value) { FButtonNoExpandImageIndex = Value; }
    int ButtonExpandImageIndex() const { return FButtonExpandImageIndex; }
    void SetButtonExpandImageIndex(int Value) { FButtonExpandImageIndex = Value; }
    TFont* DefaultFont() const { return FDefaultFont; }
    void SetDefaultFont(TFont* Value);
    TColor DefaultColor() const { return FDefaultColor; }
    void SetDefaultColor(TColor Value);
    bool UseSkinFont() const { return FUseSkinFont; }
    void SetUseSkinFont(bool Value) { FUseSkinFont = Value; }
    TbsSkinData* SkinData() const { return FSD; }
    void SetSkinData(TbsSkinData* Value);
    const std::string& SkinDataName() const { return FSkinDataName; }
    void SetSkinDataName(const std::string& Value) { FSkinDataName = Value; }
    TbsSkinScrollBar* VScrollBar() const { return FVScrollBar; }
    void SetVScrollBar(TbsSkinScrollBar* Value);
    TbsSkinScrollBar* HScrollBar() const { return FHScrollBar; }
    void SetHScrollBar(TbsSkinScrollBar* Value);

    virtual void ChangeSkinData();
    void UpDateScrollBars();
    int SkinIndex() const { return FIndex; }
    TColor LineColor() const { return FLineColor; }
    TColor ButtonColor() const { return FButtonColor; }
    int ButtonSize() const { return FButtonSize; }
    TBitmap* ExpandImage() const { return FExpandImage; }
    TBitmap* NoExpandImage() const { return FNoExpandImage; }

    // The OnAdvancedCustomDrawItem handler of the skinned node drawing.
    void SkinDrawItem(TCustomTreeView* Sender, TTreeNode* Node, TCustomDrawState State, TCustomDrawStage Stage,
                      bool& PaintImages, bool& DefaultDraw);

    TbsSkinData* SkinChangeData() const override { return FSD; }
    void SkinChangeApply() override { ChangeSkinData(); }

    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    void Change(TTreeNode* Node) override;

protected:
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateParams(TCreateParams& Params) override;

    void LinkBar(TbsSkinScrollBar*& Field, TbsSkinScrollBar* Value, bool Vertical);
    void SetBarVisible(TbsSkinScrollBar* Bar, bool Value, bool& Changed);
    void VScrollBarChange(TObject* Sender);
    void HScrollBarChange(TObject* Sender);
    void DrawNodeLines(const TRect& R, TTreeNode* Node);
    void DrawFadingLine(int X1, int X2, int Y);
    void DrawNodeImage(const TRect& R, int Index);

    TBitmap* FExpandImage;
    TBitmap* FNoExpandImage;
    HIMAGELIST FThirdImages = 0;
    int FThirdImageWidth = 0, FThirdImageHeight = 0, FThirdImagesCount = 0;
    TCustomImageList* FButtonImageList = nullptr;
    int FButtonNoExpandImageIndex = 0;
    int FButtonExpandImageIndex = 1;
    std::string FItemSkinDataName = "listbox";
    std::string FCheckSkinDataName = "checkbox";
    TColor FLineColor = clGray;
    TColor FButtonColor = clGray;
    int FButtonSize = 5;
    bool FDrawSkin = false;
    bool FInCheckScrollBars = false;
    TbsSkinData* FSD = nullptr;
    std::string FSkinDataName = "treeview";
    int FIndex = -1;
    TFont* FDefaultFont;
    bool FUseSkinFont = true;
    TColor FDefaultColor = clWindow;
    TbsSkinScrollBar* FVScrollBar = nullptr;
    TbsSkinScrollBar* FHScrollBar = nullptr;
    // The fading connectors drawn so far, by width, for FFadingColor over FFadingBack: every row of a level
    // draws the same one over the row's fill.
    std::vector<std::pair<int, std::unique_ptr<TBitmap>>> FFadingLines;
    TColor FFadingColor = 0, FFadingBack = 0;
};

// ---------------------------------------------------------------------------------------------------------
// Slider: a ruler and a thumb that moves between MinValue and MaxValue, optional ticks and a focus
// rectangle, drawn from a "slider" entry, a thumb image list or four built-in images.

enum TbsSliderOrientation { soHorizontal, soVertical };
enum TbsSliderOption : uint8_t { soShowFocus, soShowPoints, soSmooth, soRulerOpaque, soThumbOpaque };
enum TbsSliderImage : uint8_t { siHThumb, siHRuler, siVThumb, siVRuler };
enum TbsJumpMode { jmNone, jmHome, jmEnd, jmNext, jmPrior };
using TbsNumThumbStates = int;   // 1..2

// A small set of enumeration values (options, images).
template <class E>
class TbsSet {
public:
    constexpr TbsSet() = default;
    constexpr TbsSet(std::initializer_list<E> s)
    {
        for (E e : s)
            FBits = uint8_t(FBits | (1u << e));
    }
    constexpr bool Contains(E e) const { return (FBits >> e) & 1; }
    constexpr void Include(E e) { FBits = uint8_t(FBits | (1u << e)); }
    constexpr void Exclude(E e) { FBits = uint8_t(FBits & ~(1u << e)); }
    constexpr uint8_t Bits() const { return FBits; }
    static constexpr TbsSet FromBits(uint8_t b)
    {
        TbsSet s;
        s.FBits = b;
        return s;
    }
    constexpr bool operator==(const TbsSet&) const = default;

private:
    uint8_t FBits = 0;
};
using TbsSliderOptions = TbsSet<TbsSliderOption>;
using TbsSliderImages = TbsSet<TbsSliderImage>;

// The built-in images' resource names, registered with the platform's resources on first use.
extern const char* const SliderImageResourceNames[4];
void RegisterSliderImages();

class TbsSkinCustomSlider : public TbsSkinControl {
    DECLARE_CLASS(TbsSkinCustomSlider, TbsSkinControl)
public:
    explicit TbsSkinCustomSlider(TComponent* AOwner);
    ~TbsSkinCustomSlider() override;

    int MinValue() const { return FMinValue; }
    void SetMinValue(int Value);
    int MaxValue() const { return FMaxValue; }
    void SetMaxValue(int Value);
    int Increment() const { return FIncrement; }
    void SetIncrement(int Value);
    int Value() const { return FValue; }
    void SetValue(int Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    bool UseSkinThumb() const { return FUseSkinThumb; }
    void SetUseSkinThumb(bool Value) { FUseSkinThumb = Value; }
    TCustomImageList* ThumbImageList() const { return FThumbImageList; }
    void SetThumbImageList(TCustomImageList* Value);
    int ThumbImageIndex() const { return FThumbImageIndex; }
    void SetThumbImageIndex(int Value) { FThumbImageIndex = Value; }
    int ThumbActiveImageIndex() const { return FThumbActiveImageIndex; }
    void SetThumbActiveImageIndex(int Value) { FThumbActiveImageIndex = Value; }
    TBitmap* Image(TbsSliderImage I) const { return FImages[I]; }
    // A bitmap replaces image I (the user set gains I); null brings the built-in bitmap back.
    void SetImage(TbsSliderImage I, TBitmap* B);
    TbsSliderImages UserImages() const { return FUserImages; }
    int EdgeSize() const { return FEdgeSize; }
    void SetEdgeSize(int Value);
    TbsNumThumbStates NumThumbStates() const { return FNumThumbStates; }
    void SetNumThumbStates(TbsNumThumbStates Value);
    TbsSliderOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TbsSliderOrientation Value);
    TbsSliderOptions Options() const { return FOptions; }
    void SetOptions(TbsSliderOptions Value);

    TNotifyEvent OnChange;
    TNotifyEvent OnChanged;
    TNotifyEvent OnDrawPoints;

    // Geometry, public for the owner and the tests.
    int TrackLength();
    int OffsetOfValue(int V);
    int ValueAtOffset(int O);
    TRect ThumbRect() const { return FThumbRect; }
    TPoint RulerOrg() const { return FRulerOrg; }
    // The ruler picture, built now if the last layout left it for the first paint.
    TBitmap* Ruler() const;
    TRect PointsRect() const { return FPointsRect; }
    bool Sliding() const { return FSliding; }
    bool Tracking() const { return FTracking; }
    // The tick positions DrawTicks uses (along the track, in control coordinates).
    std::vector<int> TickOffsets(int PointsStep);

    void GetSkinData() override;
    void ChangeSkinData() override;
    virtual bool IsEditable() { return true; }
    virtual TRect SliderBounds() { return Rect(0, 0, Width(), Height()); }
    virtual int CurrentValue() { return FValue; }
    virtual void LayoutElements();
    virtual void RangeUpdated() {}
    virtual void PressThumb(int X, int Y);
    virtual void DragThumb(int X, int Y);
    virtual void ReleaseThumb();
    virtual void DefaultDrawPoints(int PointsStep, int PointsHeight, int ExtremePointsHeight);
    virtual void NotifyChange();
    virtual void NotifyChanged();
    void Dispatch(TMessage& Message) override;

protected:
    bool AcceptsEntry(TbsDataSkinControl* Entry) const override;
    void DefineProperties(TFiler& Filer) override;
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;

    bool SkinnedThumb() const;
    bool Horizontal() const { return FOrientation == soHorizontal; }
    // The thumb image's full width (all states), its height and its number of states.
    void ThumbImageSize(int& W, int& H, int& States);
    int ThumbWidth();
    int ThumbHeight();
    int TrackStart();
    void SnapThumbOffset(int& O, TPoint& P);
    void PlaceThumb(int O);
    void InvalidateThumb();
    void BuildSkinRuler(const TRect& Bounds);
    void BuildImageRuler(const TRect& Bounds, bool Horz);
    // Sizes the image ruler for Bounds and leaves its pixels for the first paint or read.
    void PlanImageRuler(const TRect& Bounds);
    // Builds the ruler the last layout left for later.
    void FlushRuler();
    // Forgets the ruler the last layout left for later: the bitmap is then as that build's bitmap emptied.
    void DropPendingRuler();
    void ApplyRange(int AMin, int AMax);
    void JumpValue(TbsJumpMode Mode);
    TbsJumpMode SideOfThumb(TPoint P);
    void RepeatJump();
    void EndRulerPress();
    // Ends a drag or a ruler press without a release (capture taken away).
    void CancelPress();
    void DrawTicks(TCanvas* Cnvs, int PointsStep, int PointsHeight, int ExtremePointsHeight);
    void DrawThumb(TCanvas* Cnvs, TPoint P);
    void WMPaintBuffered(TMessage& Message);
    void ImageChanged(TObject* Sender);
    void LoadBuiltInImage(TbsSliderImage I);

    TCustomImageList* FThumbImageList = nullptr;
    int FThumbImageIndex = 0, FThumbActiveImageIndex = 1;
    bool FUseSkinThumb = true;
    bool FTransparent = false;
    TbsSliderImages FUserImages;
    TBitmap* FImages[4] = {nullptr, nullptr, nullptr, nullptr};
    int FEdgeSize = 2;
    TBitmap* FRuler = nullptr;
    // The ruler's size from the last layout; when FRulerPending its pixels are built from FRulerBounds and
    // FRulerHorz (the image ruler's only inputs besides the images and FEdgeSize, which lay out again when
    // they change) on the first paint or read, so that layouts replaced before that build nothing.
    int FRulerWidth = 0, FRulerHeight = 0;
    bool FRulerPending = false;
    bool FRulerHorz = true;
    TRect FRulerBounds;
    bool FPaintBuffered = false;
    TPoint FRulerOrg;
    TRect FThumbRect;
    bool FThumbDown = false;
    TbsNumThumbStates FNumThumbStates = 2;
    TRect FPointsRect;
    TbsSliderOrientation FOrientation = soHorizontal;
    TbsSliderOptions FOptions{soShowFocus, soShowPoints, soSmooth};
    int FMinValue = 0, FMaxValue = 100, FIncrement = 10, FValue = 0;
    int FHit = 0;
    bool FFocused = false;
    bool FSliding = false;
    bool FTracking = false;
    bool FTimerActive = false;
    TPoint FMousePos;
    TbsJumpMode FStartJump = jmNone;
    bool FCreating = true;
    TRect HRulerRect, HThumbRect, VRulerRect, VThumbRect;
    int SkinEdgeSize = 0;
    TColor BGColor = clBtnFace, PointsColor = clWindowFrame;
    TBitmap* Picture = nullptr;
};

class TbsSkinSlider : public TbsSkinCustomSlider {
    DECLARE_CLASS(TbsSkinSlider, TbsSkinCustomSlider)
public:
    using TbsSkinCustomSlider::TbsSkinCustomSlider;
    TBitmap* ImageHThumb() const { return Image(siHThumb); }
    void SetImageHThumb(TBitmap* B) { SetImage(siHThumb, B); }
    TBitmap* ImageHRuler() const { return Image(siHRuler); }
    void SetImageHRuler(TBitmap* B) { SetImage(siHRuler, B); }
    TBitmap* ImageVThumb() const { return Image(siVThumb); }
    void SetImageVThumb(TBitmap* B) { SetImage(siVThumb, B); }
    TBitmap* ImageVRuler() const { return Image(siVRuler); }
    void SetImageVRuler(TBitmap* B) { SetImage(siVRuler, B); }
};

// ---------------------------------------------------------------------------------------------------------
// Splitter, group box and status bar

// A part of a skin picture of its own size drawn at (X, Y), with the fixed transparent colour when
// Transparent; nothing for an empty part or a part outside the picture.
void DrawPicturePartFixed(TCanvas* Canvas, int X, int Y, TBitmap* Picture, const TRect& Part, bool Transparent,
                          TColor TransparentColor);
// The size grip: diagonal double lines in the bottom-right corner of R.
void DrawGrip(TCanvas* Canvas, const TRect& R, TColor Color1, TColor Color2);

// The class library's splitter drawn from a splitter entry: a three-part face along the bar and a gripper
// centred on it. Dragging, snapping and the events stay the splitter's.
class TbsSkinSplitter : public TSplitter, public TbsSkinChangeClient {
    DECLARE_CLASS(TbsSkinSplitter, TSplitter)
public:
    explicit TbsSkinSplitter(TComponent* AOwner);

    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    // The thickness while unskinned or transparent.
    int DefaultSize() const { return FDefaultSize; }
    void SetDefaultSize(int Value) { FDefaultSize = Value; }
    const std::string& SkinDataName() const { return FSkinDataName; }
    void SetSkinDataName(const std::string& Value) { FSkinDataName = Value; }
    TbsSkinData* SkinData() const { return FSD; }
    // Stores the reference and applies the skin (also for nil).
    void SetSkinData(TbsSkinData* Value);
    int SkinIndex() const { return FIndex; }

    // Re-reads the entry, sets the thickness and repaints.
    void ChangeSkinData();
    // Reads the entry (an entry of another kind counts as missing).
    void GetSkinData();

    TbsSkinData* SkinChangeData() const override { return FSD; }
    void SkinChangeApply() override { ChangeSkinData(); }

    // The entry's geometry and gripper, as read last.
    TPoint LTPt, RTPt, LBPt;
    TRect SkinRect;
    TBitmap* FSkinPicture = nullptr;
    bool StretchEffect = false;
    TRect GripperRect;
    bool GripperTransparent = false;
    TColor GripperTransparentColor = 0xFF00FF;

protected:
    void Paint() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void RequestAlign() override;

private:
    bool FTransparent = false;
    int FDefaultSize = 10;
    std::string FSkinDataName = "vsplitter";
    TbsSkinData* FSD = nullptr;
    int FIndex = -1;
};

// A captioned panel on the "groupbox" entry.
class TbsSkinGroupBox : public TbsSkinPanel {
    DECLARE_CLASS(TbsSkinGroupBox, TbsSkinPanel)
public:
    explicit TbsSkinGroupBox(TComponent* AOwner);
    // An entry whose client part lies above its caption is composed as one image.
    void GetSkinData() override;
};

// A bottom-aligned panel on the "statusbar" entry with an optional size grip in its bottom-right corner
// that resizes the form. The grip exists while SizeGrip and ShowGrip are both on; the form frame turns
// ShowGrip off while its form is maximized.
class TbsSkinStatusBar : public TbsSkinPanel {
    DECLARE_CLASS(TbsSkinStatusBar, TbsSkinPanel)
public:
    explicit TbsSkinStatusBar(TComponent* AOwner);

    bool SizeGrip() const { return FSizeGrip; }
    void SetSizeGrip(bool Value);
    bool ShowGrip() const { return FShowGrip; }
    void SetShowGrip(bool Value);
    bool HasGrip() const { return FSizeGrip && FShowGrip; }
    // The grip in client coordinates (edges included in its hit test).
    TRect GetGripRect();

    TRect GripperRect;
    bool GripperTransparent = false;
    TColor GripperTransparentColor = 0xFF00FF;

    void GetSkinData() override;
    // Hands the skin data on to every skinned child too.
    void SetSkinData(TbsSkinData* Value) override;
    void CreateControlDefaultImage(TBitmap* B) override;
    void CreateControlSkinImage(TBitmap* B) override;
    void AdjustClientRect(TRect& Rect) override;
    void Dispatch(TMessage& Message) override;

private:
    bool SkinnedGripper();
    bool FSizeGrip = false;
    bool FShowGrip = true;
};
