// bsSkinHint: the skinned tooltips of the application. TbsSkinHintWindow is the hint window: it measures
// the text (with an optional bold title and image), draws the skin's hint frame or a plain box, may carry a
// window region from the skin's mask and a constant alpha with a fade-in, and keeps itself inside the work
// area. TbsSkinHint installs that window for the whole application, takes over the application's show-hint
// event (so skinned controls can add their hint title and image) and shows timed hints of its own for the
// form frame, the caption objects and the popups.
#pragma once

#include <string>
#include <vector>

#include "ExtCtrls.h"
#include "Forms.h"
#include "bsAlphaBlend.h"

class TbsSkinData;
class TbsSkinHint;
class TCustomImageList;

class TbsSkinHintWindow : public THintWindow {
    DECLARE_CLASS(TbsSkinHintWindow, THintWindow)
public:
    explicit TbsSkinHintWindow(TComponent* AOwner);
    ~TbsSkinHintWindow() override;

    // Shows AHint with its top-left corner at Rect's top-left (the rest of Rect is not used).
    void ActivateHint(TRect Rect, const std::string& AHint) override;
    // A hint with a bold title and an image of AImageList above or beside the text.
    void ActivateHintEx(TRect Rect, const std::string& AHintTitle, const std::string& AHint, int AImageIndex,
                        TCustomImageList* AImageList);
    // A simple hint centred on ARect, above it (ATop) or below it.
    void ActivateHintFromRect(TRect ARect, const std::string& AHint, bool ATop);

    // The frame's text area and corner points at the current size.
    TRect NewClRect;
    TPoint NewLTPoint, NewRTPoint, NewLBPoint, NewRBPoint;
    // The component that governed the last activation, and the skin it drew with (null: the plain look).
    TbsSkinHint* FspHint = nullptr;
    TbsSkinData* FSD = nullptr;
    // The window region last set (the window owns it), whether the window is layered and its alpha.
    HRGN FRgn = 0;
    bool FOldAlphaBlend = false;
    uint8_t FOldAlphaBlendValue = 0;
    // The current hint uses the title and image layout.
    bool AExtendedStyle = false;

    // The first active TbsSkinHint among the components of the application's main form, or null.
    static TbsSkinHint* GoverningHint();

protected:
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;
    void Dispatch(TMessage& Message) override;

private:
    enum class TPlace { AtPoint, FromRect };
    // The common path of the three activations: governing component found by the caller.
    void Show(const TRect& Anchor, const std::string& AHint, TPlace Place, bool ATop);
    // Sets the canvas font as the governing component asks (skin entry or its default font).
    void SetupFont();
    // The text with the separator turned into line breaks.
    std::string PrepareText(const std::string& AHint) const;
    // Text extents with line breaks counted.
    TSize TextExtent(const std::string& Text);
    // The window size of the current hint; sets the frame's new points.
    TSize Measure(const std::string& Text, const TRect& Area);
    TRect BoundingArea() const;
    void SetupAlpha();
    void SetupRegion(int W, int H);
    void FadeIn();
    TBitmap* FramePicture() const;
    TBitmap* MaskPicture() const;
};

class TbsSkinHint : public TComponent, public TbsAlphaBlendProps {
    DECLARE_CLASS(TbsSkinHint, TComponent)
public:
    explicit TbsSkinHint(TComponent* AOwner);
    ~TbsSkinHint() override;

    // Properties.
    const std::string& LineSeparator() const { return FLineSeparator; }
    void SetLineSeparator(const std::string& Value) { FLineSeparator = Value; }
    TbsSkinData* SkinData() const { return FSD; }
    void SetSkinData(TbsSkinData* Value);
    bool Active() const { return FActive; }
    void SetActive(bool Value);
    TFont* DefaultFont() const { return FDefaultFont; }
    void SetDefaultFont(TFont* Value) { FDefaultFont->Assign(Value); }
    bool UseSkinFont() const { return FUseSkinFont; }
    void SetUseSkinFont(bool Value) { FUseSkinFont = Value; }
    TShowHintEvent OnShowHint;

    // Shows a hint at once with its top-left at P (a pending timed hint keeps running).
    void ActivateHint(TPoint P, const std::string& AHint);
    void ActivateTntHint(TPoint P, const std::string& AHint) { ActivateHint(P, AHint); }
    // A timed hint at the pointer: shown after the application's HintPause, hidden after HintHidePause.
    void ActivateHint2(const std::string& AHint);
    void ActivateTntHint2(const std::string& AHint) { ActivateHint2(AHint); }
    // A timed hint centred above (ATop) or below AFromRect.
    void ActivateHint3(const TRect& AFromRect, const std::string& AHint, bool ATop);
    // A hint with a bold title and an image, at once at P or timed at the pointer.
    void ActivateHintEx(TPoint P, const std::string& AHintTitle, const std::string& AHint, int AImageIndex,
                        TCustomImageList* AImageList);
    void ActivateHintEx2(const std::string& AHintTitle, const std::string& AHint, int AImageIndex,
                         TCustomImageList* AImageList);
    // Cancels a pending timed hint and hides a shown one.
    void HideHint();
    bool IsVisible() const;
    // Scan lines from the cursor's hot spot to the bottom of its visible part (the cursor height when the
    // cursor's mask cannot be read).
    int GetCursorHeightMargin();

    // The component's own window, and what the current hint adds to the text.
    TbsSkinHintWindow* HW = nullptr;
    std::string FHintTitle;
    int FHintImageIndex = 0;
    TCustomImageList* FHintImageList = nullptr;
    // A timed hint is waiting to show or to hide.
    bool TimerPending() const { return HintTimer != nullptr; }
    const std::string& PendingText() const { return HintText; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    enum class TTimedKind { Point, PointEx, Rect };
    void StartTimed(TTimedKind Kind, const std::string& AHint);
    void DiscardTimer();
    void ShowTimerTick(TObject* Sender);
    void HideTimerTick(TObject* Sender);
    void SkinShowHint(std::string& HintStr, bool& CanShow, THintInfo& HintInfo);
    void ClearTitleAndImage();
    void InstallApplicationWide();
    void UninstallApplicationWide();

    bool FActive = true;
    TbsSkinData* FSD = nullptr;
    TFont* FDefaultFont;
    bool FUseSkinFont = true;
    TTimer* HintTimer = nullptr;
    TTimedKind FTimedKind = TTimedKind::Point;
    std::string HintText;
    std::string FLineSeparator = "@";
    TRect FromRect;
    bool Top = false;
    bool FInstalled = false;
};

// The scan lines below the hot spot of a cursor whose 1-bit mask (bottom-up rows, AND mask on top of the
// XOR mask when Height is twice Width) is Bits; false when the sizes do not describe the bytes given.
bool CursorMaskMargin(const uint8_t* Bits, size_t Size, int Width, int Height, int HotSpotY, int& Margin);
