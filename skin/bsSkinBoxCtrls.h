// bsSkinBoxCtrls: the skinned list, combo and edit controls. The list box wraps an owner-drawn inner list
// and ranges skin scroll bars from the list's own scroll state; the drop-down list is the same list in a
// non-activating popup window; the combo box shows the selected item beside a drop button and opens that
// popup under or above itself; the inner edit adds a transparent repaint, a read-only filter, dialog keys
// and a built-in context menu to the platform's mask edit; the numeric edit accepts numbers only; the
// skinned edit draws its frame, button and images in the non-client area. The up-down: a pair of arrow
// buttons drawn from an "hupdown" or "vupdown" entry that steps an integer Position between Min and Max,
// repeating while a button is held. The scroll box: a container driving two linked skinned scroll bars over
// children larger than itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bsSkinCtrls.h"
#include "bsAlphaBlend.h"
#include "bsDropDownList.h"

class TbsSkinCustomListBox;
class TbsSkinCustomComboBox;
class TbsCustomEdit;
class TbsSkinPopupMenu;

// Paints an empty list's background into the DC in wParam (lParam 16802; answered 16802).
constexpr unsigned SKINMSG_PAINT_BG_TO_DC = 0xBC4A;

// Draws an item's content in place of the built-in drawing: the canvas, the item, the item's size, the
// text rectangle and the item's state.
using TbsDrawSkinItemEvent = TMethod<void(TCanvas* Cnvs, int Index, int ItemWidth, int ItemHeight, TRect TxtRect,
                                          TOwnerDrawState State)>;
using TbsOnEditCancelMode = TMethod<void(TControl* C)>;

// A button area of a skinned control with its hover and press flags.
struct TbsCBButtonX {
    TRect R;
    bool MouseIn = false;
    bool Down = false;
};
// Where a closed combo box draws its selected item, with the item's owner-draw state.
struct TbsCBItem {
    TRect R;
    TOwnerDrawState State = 0;
};

// The digit-only tab stops of a tab-width list (up to ten; a line that is not plain digits, or too long
// for a number, is stop 0).
int ReadTabStops(TStrings* TabWidths, int* Stops);
// Draws Text with those tab stops at X, vertically centred in T (one pixel higher for an odd font height).
void DrawTabbedItemText(TCanvas* Cnvs, const std::string& Text, const TRect& T, int X, TStrings* TabWidths);

// ---------------------------------------------------------------------------------------------------------
// The list box

// The inner list of the skinned list box: an owner-drawn list without border or non-client area that
// draws its items through the skinned list box's painters and tells it every change of its scroll state.
class TbsListBox : public TListBox {
    DECLARE_CLASS(TbsListBox, TListBox)
public:
    explicit TbsListBox(TComponent* AOwner);

    // Horizontal offset, in pixels, by which item text and images are drawn to the left.
    int HorizontalExtentValue() const { return FHorizontalExtentValue; }
    void SetHorizontalExtentValue(int Value) { FHorizontalExtentValue = Value; }
    TbsSkinCustomListBox* SkinListBox = nullptr;

    // The item painters (canvas, item, state, item rectangle).
    void DefaultDrawItem(TCanvas* Cnvs, int Index, TOwnerDrawState State, const TRect& R);
    void SkinDrawItem(TCanvas* Cnvs, int Index, TOwnerDrawState State, const TRect& R);
    void SkinSizeDrawItem(TCanvas* Cnvs, int Index, TOwnerDrawState State, const TRect& R);
    // Runs the painter the list box's look calls for.
    void DrawListItem(TCanvas* Cnvs, int Index, TOwnerDrawState State, const TRect& R);
    // Tiles the skin's client part over (X, Y, W, H).
    void DrawSkinBackground(TCanvas* Cnvs, int X, int Y, int W, int H);
    // The background of the whole list into DC.
    void PaintBackgroundToDC(HDC DC);
    void PaintSingleColumn(TCanvas* Cnvs);
    void PaintMultiColumn(TCanvas* Cnvs);
    TOwnerDrawState GetItemState(int Index);
    // Drawing is off (WM_SETREDRAW): the items are being changed in one update.
    bool RedrawOff() const { return FRedrawOff; }
    // The list's own mouse move (the hover selection of a drop-down) at a client point.
    void TrackMouseMove(int X, int Y) { MouseMove(0, X, Y); }

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    void PaintWindow(HDC DC) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void KeyUp(WORD& Key, TShiftState Shift) override;
    void KeyPress(char32_t& Key) override;
    void ScrollStateChanged() override;

public:
    void Click() override;

private:
    // The common content of the painters on the item bitmap: image and text, or OnDrawItem.
    void DrawItemContent(TCanvas* Cnvs, int Index, TOwnerDrawState State, const TRect& T, int ItemWidth,
                         int ItemHeight, bool Skinned, const TRect& Whole);
    // The bitmap each item is drawn in, kept between items and paints.
    TBitmap* ItemBitmap(int W, int H);
    // The messages the list box answers itself, one handler each.
    void HandleDrawItem(TMessage& Message);
    void HandleEraseBackground(TMessage& Message);
    void HandleItemsChange(TMessage& Message);
    void HandleMouseWheel(TMessage& Message);
    int FHorizontalExtentValue = 0;
    bool FRedrawOff = false;
    std::unique_ptr<TBitmap> FItemBitmap;
};

// The skinned list box: a container of the inner list and of the skin scroll bars it creates and frees as
// the content needs them, with an optional caption bar with three caption buttons (up, down, check).
class TbsSkinCustomListBox : public TbsSkinCustomControl {
    DECLARE_CLASS(TbsSkinCustomListBox, TbsSkinCustomControl)
public:
    explicit TbsSkinCustomListBox(TComponent* AOwner);
    ~TbsSkinCustomListBox() override;

    // ---- the inner list's properties ----
    TStrings* Items() const { return ListBox->Items(); }
    void SetItems(TStrings* Value);
    int ItemIndex() const { return ListBox->ItemIndex(); }
    void SetItemIndex(int Value) { ListBox->SetItemIndex(Value); }
    bool MultiSelect() const { return ListBox->MultiSelect(); }
    void SetMultiSelect(bool Value) { ListBox->SetMultiSelect(Value); }
    bool ExtandedSelect() const { return ListBox->ExtendedSelect(); }
    void SetExtandedSelect(bool Value) { ListBox->SetExtendedSelect(Value); }
    bool Sorted() const { return ListBox->Sorted(); }
    void SetSorted(bool Value);
    int TopIndex() const { return ListBox->TopIndex(); }
    void SetTopIndex(int Value) { ListBox->SetTopIndex(Value); }
    int Columns() const { return ListBox->Columns(); }
    void SetColumns(int Value);
    bool AutoComplete() const { return ListBox->AutoComplete(); }
    void SetAutoComplete(bool Value) { ListBox->SetAutoComplete(Value); }
    TFont* ListBoxFont() const { return ListBox->Font(); }
    void SetListBoxFont(TFont* Value) { ListBox->Font()->Assign(Value); }
    int ListBoxTabOrder() const { return ListBox->TabOrder(); }
    void SetListBoxTabOrder(int Value) { ListBox->SetTabOrder(Value); }
    bool ListBoxTabStop() const { return ListBox->TabStop(); }
    void SetListBoxTabStop(bool Value) { ListBox->SetTabStop(Value); }
    TPopupMenu* ListBoxPopupMenu() const { return ListBox->PopupMenu(); }
    void SetListBoxPopupMenu(TPopupMenu* Value) { ListBox->SetPopupMenu(Value); }
    // How the inner list is dragged, and its drag events (their Sender is the inner list; a list dragged
    // from another skinned list box reaches them as that box's inner list).
    TDragMode ListBoxDragMode() const { return ListBox->DragMode(); }
    void SetListBoxDragMode(TDragMode Value) { ListBox->SetDragMode(Value); }
    TDragKind ListBoxDragKind() const { return ListBox->DragKind(); }
    void SetListBoxDragKind(TDragKind Value) { ListBox->SetDragKind(Value); }
    TCursor ListBoxDragCursor() const { return ListBox->DragCursor(); }
    void SetListBoxDragCursor(TCursor Value) { ListBox->SetDragCursor(Value); }
    TTouchManager* ListBoxTouch() const { return ListBox->Touch(); }
    void SetListBoxTouch(TTouchManager* Value) { ListBox->SetTouch(Value); }
    const TDragDropEvent& OnListBoxDragDrop() const { return ListBox->OnDragDrop; }
    void SetOnListBoxDragDrop(const TDragDropEvent& Value) { ListBox->OnDragDrop = Value; }
    const TDragOverEvent& OnListBoxDragOver() const { return ListBox->OnDragOver; }
    void SetOnListBoxDragOver(const TDragOverEvent& Value) { ListBox->OnDragOver = Value; }
    const TStartDragEvent& OnListBoxStartDrag() const { return ListBox->OnStartDrag; }
    void SetOnListBoxStartDrag(const TStartDragEvent& Value) { ListBox->OnStartDrag = Value; }
    const TEndDragEvent& OnListBoxEndDrag() const { return ListBox->OnEndDrag; }
    void SetOnListBoxEndDrag(const TEndDragEvent& Value) { ListBox->OnEndDrag = Value; }
    TCanvas* ListBoxCanvas() const { return ListBox->Canvas(); }
    int SelCount() const { return ListBox->SelCount(); }
    bool GetSelected(int Index) const { return ListBox->Selected(Index); }

    // ---- the control's own properties ----
    bool ShowCaptionButtons() const { return FShowCaptionButtons; }
    void SetShowCaptionButtons(bool Value);
    TStrings* TabWidths() const { return FTabWidths; }
    void SetTabWidths(TStrings* Value);
    bool UseSkinItemHeight() const { return FUseSkinItemHeight; }
    void SetUseSkinItemHeight(bool Value) { FUseSkinItemHeight = Value; }
    bool HorizontalExtent() const { return FHorizontalExtent; }
    void SetHorizontalExtent(bool Value);
    int RowCount() const { return FRowCount; }
    void SetRowCount(int Value);
    TBitmap* Glyph() const { return FGlyph; }
    void SetGlyph(TBitmap* Value);
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int Value);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int Value);
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    int DefaultItemHeight() const { return FDefaultItemHeight; }
    void SetDefaultItemHeight(int Value);
    int DefaultCaptionHeight() const { return FDefaultCaptionHeight; }
    void SetDefaultCaptionHeight(int Value);
    TFont* DefaultCaptionFont() const { return FDefaultCaptionFont; }
    void SetDefaultCaptionFont(TFont* Value) { FDefaultCaptionFont->Assign(Value); }
    bool CaptionMode() const { return FCaptionMode; }
    void SetCaptionMode(bool Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);

    // ---- operations ----
    void Clear();
    // Shows, ranges or frees the scroll bars from the inner list's scroll state.
    void UpDateScrollBar();
    // The inner list scrolled (by keys, typing, a selection, the mouse): the main bar follows when it
    // shows another place.
    void FollowListScroll();
    // The control height that shows AItemsCount rows.
    int CalcHeight(int AItemsCount);
    int ItemAtPos(TPoint Pos, bool Existing) { return ListBox->ItemAtPos(Pos, Existing); }
    TRect ItemRect(int Index) { return ListBox->ItemRect(Index); }
    // The width of item Index's text on Canvas.
    virtual int ItemTextWidth(int Index, TCanvas* Canvas);

    // Relays of the inner list: each raises the event of its name.
    virtual void ListBoxMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void ListBoxMouseMove(TShiftState Shift, int X, int Y);
    virtual void ListBoxMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void ListBoxClick();
    virtual void ListBoxDblClick();
    virtual void ListBoxKeyDown(WORD& Key, TShiftState Shift);
    virtual void ListBoxKeyUp(WORD& Key, TShiftState Shift);
    virtual void ListBoxKeyPress(char32_t& Key);
    virtual void ListBoxEnter() {}
    virtual void ListBoxExit() {}
    // Every message of the inner list passes here first; Handled false withholds it from the list.
    virtual void ListBoxWProc(TMessage& Message, bool& Handled);
    virtual void ListBoxCreateWnd() {}

    // ---- the look ----
    void GetSkinData() override;
    void CreateControlDefaultImage(TBitmap* B) override;
    void CreateControlSkinImage(TBitmap* B) override;
    void ChangeSkinData() override;
    void DefaultFontChanged() override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void Dispatch(TMessage& Message) override;

    // ---- events ----
    TNotifyEvent OnUpButtonClick, OnDownButtonClick, OnCheckButtonClick;
    TbsDrawSkinItemEvent OnDrawItem;
    TNotifyEvent OnListBoxClick, OnListBoxDblClick;
    TMouseEvent OnListBoxMouseDown, OnListBoxMouseUp;
    TMouseMoveEvent OnListBoxMouseMove;
    TKeyEvent OnListBoxKeyDown, OnListBoxKeyUp;
    TKeyPressEvent OnListBoxKeyPress;

    // ---- parts and layout (public fields) ----
    TbsSkinScrollBar* ScrollBar = nullptr;
    TbsSkinScrollBar* HScrollBar = nullptr;
    TbsListBox* ListBox = nullptr;
    TRect ListRect;
    TRect NewCaptionRect;
    TbsCBButtonX Buttons[3];
    int OldActiveButton = -1, ActiveButton = -1, CaptureButton = -1;
    int TimerMode = 0;
    bool WaitMode = false;
    bool FStopUpDateHScrollBar = false;

    // Copies of the "listbox" entry's fields.
    std::string FontName = "Tahoma";
    TFontStyles FontStyle;
    int FontHeight = 13;
    TRect SItemRect, ActiveItemRect, FocusItemRect;
    int ItemLeftOffset = 0, ItemRightOffset = 0;
    TRect ItemTextRect;
    TColor FontColor = 0, ActiveFontColor = 0, FocusFontColor = 0;
    TRect CaptionRect;
    std::string CaptionFontName = "Tahoma";
    TFontStyles CaptionFontStyle;
    int CaptionFontHeight = 13;
    TColor CaptionFontColor = 0;
    TRect UpButtonRect, ActiveUpButtonRect, DownUpButtonRect;
    TRect DownButtonRect, ActiveDownButtonRect, DownDownButtonRect;
    TRect CheckButtonRect, ActiveCheckButtonRect, DownCheckButtonRect;
    std::string VScrollBarName = "vscrollbar", HScrollBarName = "hscrollbar", BothScrollBarName = "bothhscrollbar";
    bool ShowFocus = false;
    TRect ButtonsArea, DisabledButtonsRect;

    // The inner list's widest item text for the horizontal bar, kept as items come and go.
    int CachedMaxTextWidth(TCanvas* Canvas);
    // An item face composed from a part of the skin picture at W x H: across (tiled or stretched, with the
    // item's end parts) or as a stretched nine-part face around ClientPart. Every item of a state shares
    // it; a skin change forgets them.
    enum class TItemFaceKind { Tiled, Stretched, NinePart };
    TBitmap* ItemFace(const TRect& Part, int W, int H, TItemFaceKind Kind, const TRect& ClientPart);
    void BeforeChangeSkinData() override;
    void ItemsChanging(UINT Msg, WPARAM WParam);

protected:
    void CreateParams(TCreateParams& Params) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    bool AcceptsEntry(TbsDataSkinControl* Entry) const override;
    // The skinned frame's strips are composed once per size and skin and kept.
    void Paint() override;

    void CalcLayout();
    void ShowVScrollBar();
    void ShowHScrollBar();
    void HideVScrollBar();
    void HideHScrollBar();
    void VScrollBarChange(TObject* Sender);
    void HScrollBarChange(TObject* Sender);
    // Sets up the horizontal bar's entry names and corner flag for the bars shown now.
    void SetupHScrollBarSkin();

    // Caption buttons.
    void DrawCaptionButton(TCanvas* Cnvs, int I);
    void TrackCaptionButtons(int X, int Y);
    void CaptionButtonDown(int I);
    void CaptionButtonUp(int I);
    void CaptionButtonEnter(int I);
    void CaptionButtonLeave(int I);
    void StartTimer();
    void StopTimer();
    void TimerTick();
    // The caption's glyph and text: the content's width, and the content drawn from X (text at Y, glyph at
    // GlyphY) clipped to T.
    int CaptionContentWidth(TCanvas* Cnvs);
    void DrawCaptionContent(TCanvas* Cnvs, const TRect& T, int X, int Y, int GlyphY);

    bool FShowCaptionButtons = true;
    TStrings* FTabWidths;
    bool FUseSkinItemHeight = true;
    bool FHorizontalExtent = false;
    int FRowCount = 0;
    TBitmap* FGlyph;
    int FNumGlyphs = 1;
    int FSpacing = 2;
    TCustomImageList* FImages = nullptr;
    int FImageIndex = -1;
    int FDefaultItemHeight = 20;
    int FDefaultCaptionHeight = 20;
    TFont* FDefaultCaptionFont;
    bool FCaptionMode = false;
    TAlignment FAlignment = taLeftJustify;

private:
    friend class TbsListBox;
    void DefaultCaptionFontChange(TObject* Sender);
    void TabWidthsChange(TObject* Sender);
    int ZeroWidth(TCanvas* Canvas);
    struct TExtentCache {
        bool Valid = false;
        int Max = 0;
        std::string FontKey;
        int ZeroWidth = 0;
    } FExtent;
    struct TItemFace {
        TBitmap* Picture;
        TRect Part, ClientPart;
        int W, H;
        TItemFaceKind Kind;
        int Lo, Ro;
        std::unique_ptr<TBitmap> Face;
    };
    std::vector<TItemFace> FItemFaces;
    struct TFrameStrips {
        TBitmap* Picture = nullptr;
        TRect SkinRect;
        int W = 0, H = 0;
        TBitmap Left, Top, Right, Bottom, Caption;
    };
    std::unique_ptr<TFrameStrips> FStrips;
};

class TbsSkinListBox : public TbsSkinCustomListBox {
    DECLARE_CLASS(TbsSkinListBox, TbsSkinCustomListBox)
public:
    using TbsSkinCustomListBox::TbsSkinCustomListBox;
};

// ---------------------------------------------------------------------------------------------------------
// The drop-down list

// The combo box's list in a top-level, non-activating tool window: it never takes the focus or the
// activation, so the combo keeps the keyboard and the form its active caption.
class TbsPopupListBox : public TbsDropDownList<TbsSkinListBox, TbsSkinCustomComboBox> {
    DECLARE_CLASS(TbsPopupListBox, TbsSkinListBox)
public:
    explicit TbsPopupListBox(TComponent* AOwner);

    // Shows the window with its top-left corner at Origin (screen), without activating it; fades it in
    // when the owner combo asks for an animated translucent list and the system has layered windows.
    void Show(TPoint Origin);
};

// ---------------------------------------------------------------------------------------------------------
// The combo boxes' shared parts

// The copies of a combo-box entry, the drop button and item rectangles, and the drawings both combo boxes
// (the skinned and the office combo) share.
struct TbsComboFace {
    TRect ActiveSkinRect;
    TColor ActiveFontColor = 0;
    std::string FontName = "Tahoma";
    TFontStyles FontStyle;
    int FontHeight = 13;
    TRect SItemRect, FocusItemRect, ActiveItemRect;
    int ItemLeftOffset = 0, ItemRightOffset = 0;
    TRect ItemTextRect;
    TColor FontColor = 0, FocusFontColor = 0;
    TRect ButtonRect, ActiveButtonRect, DownButtonRect, UnEnabledButtonRect;
    std::string ListBoxName;
    bool ItemStretchEffect = false, FocusItemStretchEffect = false;
    bool ShowFocus = false;

    TbsCBItem CBItem;
    TbsCBButtonX Button;

    // The state of the open list and of the press that tracks it.
    bool FDropDown = false;      // the list is open
    bool WasInLB = false;        // the pointer has been over the open list during the current press
    bool FLBDown = false;        // a left press that tracks the pointer over the list is in progress
    int TimerMode = 0;           // auto-scroll while dragging above (1) or below (2) the list; 0 off
    bool FMouseIn = false;       // the pointer is over the combo
    int FOldItemIndex = 0;       // the index when the list opened or was last set; shown while open

    // The open list's own mouse messages, seen before the list: a left press makes the combo track the
    // pointer with the capture; releases and the other buttons are dropped. True when the message was
    // taken.
    bool HookListMessage(TMessage& Message, TWinControl* Combo);
    static bool IsArrowKey(WPARAM Key) { return Key == VK_LEFT || Key == VK_UP || Key == VK_RIGHT || Key == VK_DOWN; }
    // The answer to WM_GETDLGCODE: an open list keeps Enter and Escape from the dialog (they take or drop
    // its highlighted item instead of pressing the form's default or cancel button).
    static void WantOpenListKeys(TMessage& Message, bool Open)
    {
        if (Open)
            Message.Result |= DLGC_WANTALLKEYS;
    }

    // Copies the entry's fields; an empty focus rectangle is the normal item rectangle.
    void ReadComboEntry(TbsDataSkinComboBox* Entry);
    // The button and item rectangles for the control's size and look.
    void CalcComboRects(const TbsSkinFace& Face, int Width, int Height, bool Skinned, bool ToolButtonStyle,
                        bool UseSkinSize);
    // The size and geometry without the skin's fixed height.
    static void AdjustFreeSize(TbsSkinFace& Face, int AWidth);
    // The drop button: the built-in look, or the state rectangle of the combo's picture over the face.
    void DrawComboButton(TCanvas* K, bool Skinned, bool Enabled, TBitmap* Picture);
    // The drop button from the skin's "combobutton", "editbutton" or "resizebutton" entry, its marker from
    // the entry's picture.
    void DrawComboSkinButton(TCanvas* K, TbsSkinData* SkinData, bool Enabled);
    // The whole control as one flat button (frame and fill) in its built-in look.
    static void DrawDefaultToolButtonFace(TCanvas* K, int Width, int Height, bool Open, bool Hot);
    // The whole control as one skinned button; the button entry used (null: none drawn).
    static TbsDataSkinButtonControl* DrawSkinToolButtonFace(TCanvas* K, TbsSkinData* SkinData, int Width,
                                                            int Height, bool Open, bool Hot);
    // The drop marker of a tool-button entry in R: its marker from the entry's picture, or the built-in arrow.
    static void DrawToolButtonMarker(TCanvas* K, TbsSkinData* SkinData, TbsDataSkinButtonControl* E, const TRect& R,
                                     bool Open, bool Hot, TColor ArrowColor);
    // Tracks the pointer over the drop button: true when its hover changed.
    bool TrackButtonHover(int X, int Y);
    // The background of the item bitmap B (size of CBItem.R) in the skinned looks; Face is the face drawn.
    void DrawSkinItemBackground(TBitmap* B, TBitmap* Face, TBitmap* Picture, const TRect& ClRect, bool Focused,
                                bool Hovered, bool UseSkinSize);
    // The item text rectangle of the skinned looks.
    TRect SkinItemTextRect(const TRect& ClRect, const TRect& SkinRect, int Height, bool UseSkinSize) const;
    // The font colour of the skinned looks.
    TColor SkinItemFontColor(bool Focused, bool Hovered) const;
    // The face PaintSkinTo draws below the item text outside the tool-button style: the built-in frame and
    // button on Color, or the skin's face (stretched around FaceClient, or at the skin's size) and its
    // button. Combo is the combo box this face belongs to.
    void PaintComboFace(TBitmap* B, TbsSkinCustomControl* Combo, TColor Color, bool UseSkinSize,
                        const TRect& FaceClient);
    // The item in the built-in look drawn into C at CBItem.R: Font's name, style and height, highlighted
    // while Focused (else on Color), CBItem.State set; Content(K, W, H) then draws the item's image and text.
    template <class ItemContent>
    void DrawDefaultItem(TCanvas* C, TFont* Font, TFont* DefaultFont, TbsSkinData* SkinData, TColor Color, bool Focused,
                         ItemContent Content)
    {
        const int w = GetRectWidth(CBItem.R), h = GetRectHeight(CBItem.R);
        if (w <= 0 || h <= 0)
            return;
        TBitmap b;
        b.SetSize(w, h);
        TCanvas* k = b.Canvas();
        k->Font()->SetName(Font->Name());
        k->Font()->SetStyle(Font->Style());
        k->Font()->SetHeight(Font->Height());
        k->Font()->SetCharset(SkinCharset(SkinData, DefaultFont));
        k->Brush()->SetStyle(bsSolid);
        k->Brush()->SetColor(Focused ? clHighlight : Color);
        k->Font()->SetColor(Focused ? clHighlightText : DefaultFont->Color());
        k->FillRect(Rect(0, 0, w, h));
        CBItem.State = Focused ? TOwnerDrawState(odFocused) : TOwnerDrawState(0);
        Content(k, w, h);
        C->Draw(CBItem.R.Left, CBItem.R.Top, &b);
    }
};

// The text colour of a disabled skinned control: the "edit" entry's, or clGrayText.
TColor GetDisabledFontColor(TbsSkinData* SkinData, bool Skinned);
// R framed in Frame (one pixel) and filled with Fill inside.
void FrameAndFill(TCanvas* C, const TRect& R, TColor Frame, TColor Fill);
// The first of the names that is a button entry of the skin (null: none).
TbsDataSkinButtonControl* FindButtonEntry(TbsSkinData* SkinData, std::initializer_list<const char*> Names);
// A button entry's face composed into B at W x H from one of its state rectangles R (its corner points and
// client rectangle moved for the size).
void ComposeButtonEntryFace(TBitmap* B, TbsDataSkinButtonControl* E, TBitmap* Picture, const TRect& R, int W, int H);

// The part the combo box and the office combo box share: the face (TbsComboFace), the properties of the
// closed face and of the drop-down, the skin geometry and the auto-scroll timer of the open list. It has no
// class name of its own: both combo boxes name TbsSkinCustomControl as their parent class.
class TbsSkinComboControl : public TbsSkinCustomControl, public TbsComboFace, public TbsAlphaBlendProps {
public:
    TbsSkinComboControl(TComponent* AOwner, bool AUseSkinSize, int ADropDownCount)
        : TbsSkinCustomControl(AOwner), TbsAlphaBlendProps(0), FUseSkinSize(AUseSkinSize), FDropDownCount(ADropDownCount)
    {
    }

    bool ToolButtonStyle() const { return FToolButtonStyle; }
    TColor DefaultColor() const { return FDefaultColor; }
    int DropDownCount() const { return FDropDownCount; }
    bool UseSkinSize() const { return FUseSkinSize; }
    void SetUseSkinSize(bool Value) { FUseSkinSize = Value; }
    int ListBoxWidth() const { return FListBoxWidth; }
    void SetListBoxWidth(int Value) { FListBoxWidth = Value; }
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value) { FHideSelection = Value; }

    // Opens the list below the combo.
    virtual void DropDown() = 0;
    // The list is open.
    virtual bool IsPopupVisible() const = 0;
    // Closes the open list; with Accept its highlighted item is taken.
    virtual void CloseUp(bool Accept) = 0;
    // Enter or Escape closes an open list, taking (Enter) or dropping (Escape) its highlighted item; false
    // for any other key.
    bool CloseUpByKey(WPARAM Key);
    // Reads the combo-box entry when skinned.
    void GetSkinData() override;
    // At the skin's size, or free (see TbsComboFace::AdjustFreeSize).
    void AdjustSkinSize(int& AWidth, int& AHeight) override;
    // The skin's mask region only at the skin's size.
    void ApplyMaskRegion() override;
    // The messages both combo boxes answer alike: the background, the arrow keys and the keys an open
    // list keeps from the dialog.
    void Dispatch(TMessage& Message) override;

    // The open list's window procedure before the combo hooked it.
    TWndMethod FListBoxWindowProc;

protected:
    // The window of the open list that the pointer is tracked over; null without a list.
    virtual TWinControl* ListWindow() const = 0;
    // An inner edit covers the item: only the drop button opens the list, and a press leaves the focus
    // where it is (the edit has it).
    virtual bool EditCoversItem() const { return false; }
    // A left press on the drop button or the item (or anywhere on a tool button) opens or closes the list.
    void MouseDown(TMouseButton AButton, TShiftState Shift, int X, int Y) override;
    // A release that ends a press tracked over the open list takes the item under the pointer.
    void MouseUp(TMouseButton AButton, TShiftState Shift, int X, int Y) override;
    // The open list's messages: see TbsComboFace::HookListMessage; the list never takes the activation.
    void ListBoxWindowProcHook(TMessage& Message);

    // The timer that scrolls the open list while a press drags above or below it (TimerMode).
    static constexpr uintptr_t ScrollTimerId = 1;

    bool AcceptsEntry(TbsDataSkinControl* Entry) const override;
    void CalcRects();
    void StartTimer();
    void StopTimer();

    bool FToolButtonStyle = false;
    TColor FDefaultColor = clWindow;
    bool FUseSkinSize;
    int FListBoxWidth = 0;
    bool FHideSelection = true;
    int FDropDownCount;
};

// ---------------------------------------------------------------------------------------------------------
// The combo box

enum TbsSkinCustomComboBoxStyle { bscbFixedStyle, bscbEditStyle };

class TbsSkinCustomComboBox : public TbsSkinComboControl {
    DECLARE_CLASS(TbsSkinCustomComboBox, TbsSkinCustomControl)
public:
    explicit TbsSkinCustomComboBox(TComponent* AOwner);
    ~TbsSkinCustomComboBox() override;

    // ---- the list's properties ----
    TStrings* Items() const { return FListBox->Items(); }
    void SetItems(TStrings* Value) { FListBox->Items()->Assign(Value); }
    int ItemIndex() const { return FListBox->ItemIndex(); }
    void SetItemIndex(int Value);
    TCustomImageList* Images() const { return FListBox ? FListBox->Images() : nullptr; }
    void SetImages(TCustomImageList* Value);
    int ImageIndex() const { return FListBox->ImageIndex(); }
    void SetImageIndex(int Value);
    TStrings* TabWidths() const { return FListBox ? FListBox->TabWidths() : nullptr; }
    void SetTabWidths(TStrings* Value) { FListBox->SetTabWidths(Value); }
    bool Sorted() const { return FListBox->Sorted(); }
    void SetSorted(bool Value) { FListBox->SetSorted(Value); }
    bool HorizontalExtent() const { return FListBox->HorizontalExtent(); }
    void SetHorizontalExtent(bool Value) { FListBox->SetHorizontalExtent(Value); }
    const std::string& ListBoxCaption() const { return FListBox->Caption(); }
    void SetListBoxCaption(const std::string& Value) { FListBox->SetCaption(Value); }
    bool ListBoxCaptionMode() const { return FListBox->CaptionMode(); }
    void SetListBoxCaptionMode(bool Value) { FListBox->SetCaptionMode(Value); }
    TAlignment ListBoxCaptionAlignment() const { return FListBox->Alignment(); }
    void SetListBoxCaptionAlignment(TAlignment Value) { FListBox->SetAlignment(Value); }
    TFont* ListBoxDefaultFont() const { return FListBox->DefaultFont(); }
    void SetListBoxDefaultFont(TFont* Value) { FListBox->DefaultFont()->Assign(Value); }
    TFont* ListBoxDefaultCaptionFont() const { return FListBox->DefaultCaptionFont(); }
    void SetListBoxDefaultCaptionFont(TFont* Value) { FListBox->SetDefaultCaptionFont(Value); }
    int ListBoxDefaultItemHeight() const { return FListBox->DefaultItemHeight(); }
    void SetListBoxDefaultItemHeight(int Value) { FListBox->SetDefaultItemHeight(Value); }
    bool ListBoxUseSkinFont() const { return FListBox->UseSkinFont(); }
    void SetListBoxUseSkinFont(bool Value) { FListBox->SetUseSkinFont(Value); }
    bool ListBoxUseSkinItemHeight() const { return FListBox->UseSkinItemHeight(); }
    void SetListBoxUseSkinItemHeight(bool Value) { FListBox->SetUseSkinItemHeight(Value); }

    // ---- own properties ----
    void SetToolButtonStyle(bool Value);
    void SetDefaultColor(TColor Value);
    void SetDropDownCount(int Value);
    TbsSkinCustomComboBoxStyle Style() const { return FStyle; }
    // The edit style puts an inner edit over the item rectangle (made once, reused while the style stays).
    void SetStyle(TbsSkinCustomComboBoxStyle Value);
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase Value);
    // The inner edit's selection (0 and ignored without it).
    int SelStart() const;
    void SetSelStart(int Value);
    int SelLength() const;
    void SetSelLength(int Value);
    // The inner edit is a numeric edit (read when the edit is made).
    bool NumEdit() const { return FNumEdit; }
    void SetNumEdit(bool Value) { FNumEdit = Value; }
    // The inner edit of the edit style (null in the fixed style).
    TbsCustomEdit* Edit() const { return FEdit; }
    bool AutoComplete() const { return FAutoComplete; }
    void SetAutoComplete(bool Value) { FAutoComplete = Value; }
    void SetOnListBoxDrawItem(const TbsDrawSkinItemEvent& Value);
    const TbsDrawSkinItemEvent& OnListBoxDrawItem() const { return FOnListBoxDrawItem; }

    // ---- operations ----
    void DropDown() override;
    void CloseUp(bool Accept) override;
    bool IsPopupVisible() const override { return FListBox && FListBox->Visible(); }
    bool CanCancelDropDown();
    void PaintSkinTo(TCanvas* C, int X, int Y, const std::string& AText);
    // An empty hook run after every selection event pair; descendants act on it.
    virtual void Change() {}
    TColor GetDisabledFontColor();

    void SelectUp(bool AChange);
    void SelectDown(bool AChange);
    void SelectPageUp(bool AChange);
    void SelectPageDown(bool AChange);
    // The edit style's steps through the list: one item up or down, with AChange the text, the whole
    // text selected and OnClick.
    void EditSelectUp(bool AChange);
    void EditSelectDown(bool AChange);
    // Completes the edit's text from the first item that starts with it, the added tail selected.
    void EditAutoComplete();

    // ---- the look ----
    void CreateControlDefaultImage(TBitmap* B) override;
    void CreateControlSkinImage(TBitmap* B) override;
    void SizeFaceImage(TBitmap* B) override;
    void ChangeSkinData() override;
    void DefaultFontChanged() override;
    void Dispatch(TMessage& Message) override;

    TNotifyEvent OnChange, OnClick, OnCloseUp, OnDropDown;
    TbsDrawSkinItemEvent OnComboBoxDrawItem;

    // ---- state (public fields) ----
    TbsPopupListBox* FListBox = nullptr;
    TbsCustomEdit* FEdit = nullptr;
    TWndMethod FEditWindowProc;
    bool FromEdit = false;
    uint32_t FLastTime = 0;
    std::string FFilter;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    bool EditCoversItem() const override { return FEdit != nullptr; }
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void KeyPress(char32_t& Key) override;

    virtual void CreateEditControl();
    void FreeEditControl();
    // The inner edit's window procedure: keys, focus, presses and the wheel routed through the combo.
    virtual void EditWindowProcHook(TMessage& Message);
    // The edit's key press on the combo's list (Enter, Escape, the page keys; Up and Down select and are
    // eaten: false), and its key release (the completion tail).
    bool EditListKey(WPARAM Key);
    void EditKeyRelease(TMessage& Message);
    void PlaceEdit();
    int CalcEditHeight();
    void EditChange(TObject* Sender);
    void EditCancelMode(TControl* C);
    void EditKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void EditKeyPress(TObject* Sender, char32_t& Key);
    void EditKeyUp(TObject* Sender, WORD& Key, TShiftState Shift);
    // The edit's font colour for the combo's state (hover, focus, enabling) and a repaint.
    void SetEditFontColor(TColor Color);
    TWinControl* ListWindow() const override;
    void ListMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void ListCheckButtonClick(TObject* Sender);
    void TrackListMouse();
    void IncrementalSearch(char32_t Key);

    // Drawing steps.
    void DrawItemContent(TCanvas* K, int Idx, const TRect& T, int BW, int BH, const std::string* AText);
    void DefaultDrawItem(TCanvas* C, int Idx);
    void SkinDrawItem(TCanvas* C, TBitmap* Face, int Idx);
    void DrawDefaultToolButton(TBitmap* B, const std::string* AText);
    void DrawSkinToolButton(TBitmap* B, const std::string* AText);
    // The item shown by the closed face (FOldItemIndex while the list is open).
    int ShownIndex();
    bool Hot();

    // The control's messages, one handler each.
    void HandleSetFocus(TMessage& Message);
    void HandleKillFocus(TMessage& Message);
    void HandleSize(TMessage& Message);
    void HandleTimer(TMessage& Message);
    void HandleMouseWheel(TMessage& Message);
    void HandleTextChanged(TMessage& Message);
    void HandleEnabledChanged(TMessage& Message);
    void HandleMouseEnter(TMessage& Message);
    void HandleMouseLeave(TMessage& Message);
    void HandleCancelMode(TMessage& Message);

    TEditCharCase FCharCase = ecNormal;
    bool FAutoComplete = true;
    TbsSkinCustomComboBoxStyle FStyle = bscbFixedStyle;
    bool FNumEdit = false;
    // A character was typed into the edit since its last key release (the CJK key-up rule).
    bool FEditTyped = false;
    TbsDrawSkinItemEvent FOnListBoxDrawItem;
};

class TbsSkinComboBox : public TbsSkinCustomComboBox {
    DECLARE_CLASS(TbsSkinComboBox, TbsSkinCustomComboBox)
public:
    using TbsSkinCustomComboBox::TbsSkinCustomComboBox;
};

// ---------------------------------------------------------------------------------------------------------
// The inner edit and the numeric edit

// The platform's mask edit with a transparent mode that repaints through one memory DC, a read-only filter
// that keeps the caret, selection and copying, Enter and Escape handed to the form as dialog keys, and a
// built-in context menu drawn by the skinned popup menu.
class TbsCustomEdit : public TCustomMaskEdit {
    DECLARE_CLASS(TbsCustomEdit, TCustomMaskEdit)
public:
    explicit TbsCustomEdit(TComponent* AOwner);
    ~TbsCustomEdit() override;

    bool EditTransparent() const { return FEditTransparent; }
    void SetEditTransparent(bool Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    TNotifyEvent OnUp, OnDown;
    TbsOnEditCancelMode OnEditCancelMode;

    // Repaints the whole edit off-screen and copies it to the window in one piece.
    virtual void RepaintBuffered();
    // The same into DC (its owner keeps it).
    virtual void PaintBuffered(HDC DC);
    void Dispatch(TMessage& Message) override;

    // The built-in context menu while it exists (released once the menu is done with it).
    TbsSkinPopupMenu* SysPopupMenu() const { return FSysPopupMenu; }
    // A row of the built-in menu: its text ("-" for a separator) and whether it can be chosen now.
    struct TSysMenuRow {
        std::string Text;
        bool Enabled = false;
    };
    // The eight rows the built-in menu shows, in order, with their enabling for the current text,
    // selection, clipboard and read-only state.
    std::vector<TSysMenuRow> SysMenuRows();
    // Runs the command of the row at Index through the window's messages (the read-only filter holds).
    void RunSysMenuCommand(int Index);

    bool FDown = false;
    bool FStopDraw = false;

protected:
    void CreateParams(TCreateParams& Params) override;
    void Change() override;
    virtual void CreateSysPopupMenu();
    // The window procedure of the edit in transparent mode and of the read-only filter.
    void WMChar(TMessage& Message);
    void WMPaint(TMessage& Message) override;
    void WMEraseBkgnd(TMessage& Message) override;
    void WMContextMenu(TMessage& Message) override;
    // A buffered repaint into a memory DC of W x H that is copied to DC at (0, 0).
    void BufferedPaintInto(HDC DC, int W, int H);
    // Makes the window again; the text and the selection stay as they were.
    void RecreateKeepingSelection();
    void ReleaseSysPopupMenu();
    void SysMenuClick(TObject* Sender);

    // After a buffered repaint the whole client shows what it should: what waited to be painted is done.
    void EndBufferedRepaint();
    bool FReadOnly = false;
    bool FEditTransparent = false;
    TbsSkinPopupMenu* FSysPopupMenu = nullptr;
    uint64_t FRepaints = 0;
};

class TbsSkinNumEdit : public TbsCustomEdit {
    DECLARE_CLASS(TbsSkinNumEdit, TbsCustomEdit)
public:
    explicit TbsSkinNumEdit(TComponent* AOwner);

    TNotifyEvent OnUpClick, OnDownClick, OnMouseEnter, OnMouseLeave;
    bool EditorEnabled() const { return FEditorEnabled; }
    void SetEditorEnabled(bool Value) { FEditorEnabled = Value; }
    bool Float = false;
    // Whether the character may be typed at the current selection.
    bool IsValidChar(char32_t Key);
    void Dispatch(TMessage& Message) override;

protected:
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void KeyPress(char32_t& Key) override;

private:
    bool FEditorEnabled = true;
};

// ---------------------------------------------------------------------------------------------------------
// The skinned edit

class TbsSkinCustomEdit : public TbsCustomEdit, public TbsSkinChangeClient {
    DECLARE_CLASS(TbsSkinCustomEdit, TbsCustomEdit)
public:
    explicit TbsSkinCustomEdit(TComponent* AOwner);
    ~TbsSkinCustomEdit() override;

    TbsSkinData* SkinData() const { return FSD; }
    virtual void SetSkinData(TbsSkinData* Value);
    const std::string& SkinDataName() const { return FSkinDataName; }
    void SetSkinDataName(const std::string& Value) { FSkinDataName = Value; }
    TColor DefaultColor() const { return FDefaultColor; }
    void SetDefaultColor(TColor Value);
    bool ButtonMode() const { return FButtonMode; }
    void SetButtonMode(bool Value);
    TFont* DefaultFont() const { return FDefaultFont; }
    void SetDefaultFont(TFont* Value);
    bool UseSkinFont() const { return FUseSkinFont; }
    void SetUseSkinFont(bool Value) { FUseSkinFont = Value; }
    int DefaultWidth() const { return FDefaultWidth; }
    void SetDefaultWidth(int Value);
    int DefaultHeight() const { return FDefaultHeight; }
    void SetDefaultHeight(int Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    int LeftImageIndex() const { return FLeftImageIndex; }
    void SetLeftImageIndex(int Value);
    int LeftImageHotIndex() const { return FLeftImageHotIndex; }
    void SetLeftImageHotIndex(int Value) { FLeftImageHotIndex = Value; }
    int LeftImageDownIndex() const { return FLeftImageDownIndex; }
    void SetLeftImageDownIndex(int Value) { FLeftImageDownIndex = Value; }
    int RightImageIndex() const { return FRightImageIndex; }
    void SetRightImageIndex(int Value);
    int RightImageHotIndex() const { return FRightImageHotIndex; }
    void SetRightImageHotIndex(int Value) { FRightImageHotIndex = Value; }
    int RightImageDownIndex() const { return FRightImageDownIndex; }
    void SetRightImageDownIndex(int Value) { FRightImageDownIndex = Value; }
    int ButtonImageIndex() const { return FButtonImageIndex; }
    void SetButtonImageIndex(int Value);
    bool MouseIn() const { return FMouseIn; }
    int SkinIndex() const { return FIndex; }
    const TRect& EditRect() const { return FEditRect; }
    const TRect& ButtonRectInWindow() const { return FButtonRect; }

    virtual void ChangeSkinData();
    void GetSkinData();
    void PaintSkinTo(TCanvas* C, int X, int Y, const std::string& AText);
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void RepaintBuffered() override;
    void Dispatch(TMessage& Message) override;
    int CalcEditHeight();
    void AdjustHeight();

    TbsSkinData* SkinChangeData() const override { return FSD; }
    void SkinChangeApply() override { ChangeSkinData(); }

    TNotifyEvent OnButtonClick, OnLeftButtonClick, OnRightButtonClick, OnMouseEnter, OnMouseLeave;

    TbsCBButtonX LeftButton, RightButton;
    // Copies of the entry's fields.
    int LOffset = 0, ROffset = 0;
    TRect ClRect, SkinRect, ActiveSkinRect;
    std::string FontName = "Tahoma";
    TFontStyles FontStyle;
    int FontHeight = 13;
    TColor FontColor = 0, DisabledFontColor = 0, ActiveFontColor = 0;
    TRect ButtonRect, ActiveButtonRect, DownButtonRect, UnEnabledButtonRect;
    bool StretchEffect = false;
    TBitmap* Picture = nullptr;

protected:
    void CreateParams(TCreateParams& Params) override;
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    void CalcEditRects();
    void CalcImageRects(bool ApplyToEdit);
    void DrawImages(TCanvas* Cnvs);
    void DrawClientBackground(TCanvas* Cnvs);
    void DrawFrame(TCanvas* C);
    void DrawFrameStretched(TCanvas* C);
    void DrawEditButton(TCanvas* C, const TRect& R);
    void DrawButtonImage(TCanvas* C, const TRect& R);
    void PaintFrameTo(HDC DC, bool ExcludeEdit);
    void RedrawFrame();
    void DoMouseEnter();
    void DoMouseLeave();
    bool HasHoverEffects();
    void DefaultFontChange(TObject* Sender);
    void PaintDisabledText(HDC DC);
    int HitTest(TPoint ScreenPt);
    // Dispatch's rows, one a message; the bool ones say whether they answered the message (else the
    // inherited procedure runs).
    void MsgNCCalcSize(TMessage& Message);
    void MsgNCPaint();
    void MsgPaintNCToDC(TMessage& Message);
    bool MsgPaintFrameToDC(TMessage& Message);
    void MsgEraseBkgnd(TMessage& Message);
    bool MsgPaint(TMessage& Message);
    void MsgFontChanged(TMessage& Message);
    bool MsgNCHitTest(TMessage& Message);
    bool MsgTimer(TMessage& Message);
    bool MsgNCLButtonDown(TMessage& Message);
    bool MsgNCLButtonUp(TMessage& Message);
    bool MsgNCMouseMove(TMessage& Message);
    void MsgMouseMove(TMessage& Message);
    void MsgFocusChanged(TMessage& Message);
    void MsgSize(TMessage& Message);
    bool MsgDestroy();
    void MsgEnabledChanged(TMessage& Message);

    TColor FDefaultColor = clWindow;
    TRect FButtonRect;
    bool FButtonMode = false;
    bool FButtonDown = false, FButtonActive = false;
    TRect FEditRect;
    bool FMouseIn = false;
    int FIndex = -1;
    TbsSkinData* FSD = nullptr;
    std::string FSkinDataName = "edit";
    TFont* FDefaultFont;
    bool FUseSkinFont = true;
    int FDefaultWidth = 0, FDefaultHeight = 0;
    TAlignment FAlignment = taLeftJustify;
    TCustomImageList* FImages = nullptr;
    int FLeftImageIndex = -1, FLeftImageHotIndex = -1, FLeftImageDownIndex = -1;
    int FRightImageIndex = -1, FRightImageHotIndex = -1, FRightImageDownIndex = -1;
    int FButtonImageIndex = -1;
    bool FInBounds = false;
    // The client part of the face, composed once per size and state.
    struct TClientFace {
        TBitmap* Picture = nullptr;
        TRect Part;
        int W = 0, H = 0;
        TBitmap Face;
    };
    TClientFace FClientFace;
};

class TbsSkinEdit : public TbsSkinCustomEdit {
    DECLARE_CLASS(TbsSkinEdit, TbsSkinCustomEdit)
public:
    using TbsSkinCustomEdit::TbsSkinCustomEdit;
};

// ---------------------------------------------------------------------------------------------------------
// The up-down

enum TUDOrientation { udHorizontal, udVertical };

class TbsSkinUpDown : public TbsSkinCustomControl, public TbsSkinArrowButtons {
    DECLARE_CLASS(TbsSkinUpDown, TbsSkinCustomControl)
public:
    explicit TbsSkinUpDown(TComponent* AOwner);
    ~TbsSkinUpDown() override;

    int Position() const { return FPosition; }
    // A value outside Min..Max is ignored; every accepted value fires OnChange, the same value included.
    void SetPosition(int Value);
    int Min() const { return FMin; }
    void SetMin(int Value);
    int Max() const { return FMax; }
    void SetMax(int Value);
    // 0 turns stepping and repeating off (the click events still fire).
    int Increment() const { return FIncrement; }
    void SetIncrement(int Value) { FIncrement = Value; }
    TUDOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TUDOrientation Value);
    bool UseSkinSize() const { return FUseSkinSize; }
    void SetUseSkinSize(bool Value) { FUseSkinSize = Value; }

    TNotifyEvent OnUpButtonClick;
    TNotifyEvent OnDownButtonClick;
    TNotifyEvent OnChange;

    // Button 0 steps up (the top or right half), button 1 down (the bottom or left half).
    TbsCBButtonX Buttons[2];
    // The repeat's direction: 1 down, 2 up, 0 off; WaitMode while the first delay runs.
    int TimerMode = 0;
    bool WaitMode = false;

    void GetSkinData() override;
    void CreateControlDefaultImage(TBitmap* B) override;
    void CreateControlSkinImage(TBitmap* B) override;
    void AdjustSkinSize(int& AWidth, int& AHeight) override;
    void ApplyMaskRegion() override;
    void CalcButtonRects();
    void Dispatch(TMessage& Message) override;

protected:
    bool AcceptsEntry(TbsDataSkinControl* Entry) const override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void CMMouseEnter(TMessage& Message) override;
    void CMMouseLeave(TMessage& Message) override;
    void DrawButton(TCanvas* Cnvs, int I);
    void DrawResizeButton(TCanvas* Cnvs, int I);
    void TrackButtons(int X, int Y);
    void ButtonEnter(int I) override;
    void ButtonLeave(int I) override;
    void ButtonDown(int I);
    void ButtonUp(int I);
    void StartTimer(UINT Interval);
    void StopTimer();
    // Position plus Delta through the setter; a sum outside the integers is ignored like any step past
    // the limits.
    void StepBy(int64_t Delta);
    // Ends a held press that can no longer be released over its button (capture taken, hidden, disabled).
    void EndPress();
    int ArrowKind(int I) const;

    bool FUseSkinSize = true;
    TUDOrientation FOrientation = udHorizontal;
    int FIncrement = 1;
    int FPosition = 0;
    int FMin = 0, FMax = 100;
};

// ---------------------------------------------------------------------------------------------------------
// Scroll box

// A container whose children may be larger than it: it drives up to two linked skinned scroll bars placed
// beside it, ranged by the extent of its visible children, shown and hidden as needed, and scrolls the
// children when they move. The border lies in the non-client area (the "scrollbox" entry's margins, a
// one-pixel bevel without a skin, none with bvNone or a background picture).
class TbsSkinScrollBox : public TbsSkinCustomControl {
    DECLARE_CLASS(TbsSkinScrollBox, TbsSkinCustomControl)
public:
    explicit TbsSkinScrollBox(TComponent* AOwner);
    ~TbsSkinScrollBox() override;

    TbsSkinScrollBar* VScrollBar() const { return FVScrollBar; }
    void SetVScrollBar(TbsSkinScrollBar* Value);
    TbsSkinScrollBar* HScrollBar() const { return FHScrollBar; }
    void SetHScrollBar(TbsSkinScrollBar* Value);
    TbsSkinBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TbsSkinBorderStyle Value);
    bool CanFocused() const { return FCanFocused; }
    void SetCanFocused(bool Value) { FCanFocused = Value; }
    int BGPictureIndex = -1;

    // Recomputes both bars, one bar.
    void UpDateScrollRange();
    void GetHRange();
    void GetVRange();
    // Scrolls to a bar position (kept within the bar's range).
    void HScroll(int APosition);
    void VScroll(int APosition);
    // Scrolls a child that lies partly outside the box into view.
    void ScrollToControl(TControl* C);

    void GetSkinData() override;
    void CreateControlDefaultImage(TBitmap* B) override;
    void ChangeSkinData() override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void AdjustClientRect(TRect& Rect) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;
    void Dispatch(TMessage& Message) override;

private:
    struct TAxis;
    void GetRange(bool Vertical);
    void LinkBar(TbsSkinScrollBar*& Slot, TbsSkinScrollBar* Value, bool Vertical);
    void MoveChildren(bool Vertical, int Amount);
    void HBarChange(TObject* Sender);
    void VBarChange(TObject* Sender);
    void BarLastChange(TObject* Sender);
    bool HasFrame();
    void PaintFrame(HDC DC);
    void PaintTile(TCanvas* C, TBitmap* Picture, const TRect& Part, const TRect& Area);

    bool FCanFocused = false;
    bool FInCheckScrollBars = false;
    bool FDown = false;
    TbsSkinScrollBar* FVScrollBar = nullptr;
    TbsSkinScrollBar* FHScrollBar = nullptr;
    int FOldVScrollBarPos = 0, FOldHScrollBarPos = 0;
    int FVSizeOffset = 0, FHSizeOffset = 0;
    TbsSkinBorderStyle FBorderStyle = TbsSkinBorderStyle::bvFrame;
};
