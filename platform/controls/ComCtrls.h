// The class library's common controls: TProgressBar, TTrackBar, the list view with its header, the tree view and
// the page control with its tab scroller.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Controls.h"
#include "Forms.h"

class TCustomImageList;

// ---- progress bar ----

// Position within Min..Max (clamped). StepIt advances by Step and wraps past Max to Min plus the excess;
// StepBy clamps.
class TProgressBar : public TCustomControl {
    DECLARE_CLASS(TProgressBar, TCustomControl)
public:
    explicit TProgressBar(TComponent* AOwner);
    int Min() const { return FMin; }
    void SetMin(int v);
    int Max() const { return FMax; }
    void SetMax(int v);
    int Position() const { return FPosition; }
    void SetPosition(int v);
    int Step() const { return FStep; }
    void SetStep(int v) { FStep = v; }
    void StepIt();
    void StepBy(int Delta);

protected:
    void Paint() override;
    void Dispatch(TMessage& Message) override;

private:
    int FMin = 0, FMax = 100, FPosition = 0, FStep = 10;
};

// ---- track bar ----

enum TTrackBarOrientation { trHorizontal, trVertical };

// A slider over Min..Max; Position is clamped to the range. OnChange fires once per change of the
// position, whether code or the user made it (never while loading). Keys: Left/Up step LineSize toward
// Min, Right/Down toward Max, PgUp/PgDn by PageSize, Home/End to Min/Max. A press on the thumb drags it;
// a press elsewhere pages once toward the press. Min lies at the left (horizontal) or the top (vertical);
// a tick mark stands at every Frequency positions from Min and at Max.
class TTrackBar : public TCustomControl {
    DECLARE_CLASS(TTrackBar, TCustomControl)
public:
    explicit TTrackBar(TComponent* AOwner);
    int Min() const { return FMin; }
    void SetMin(int v);
    int Max() const { return FMax; }
    void SetMax(int v);
    int Position() const { return FPosition; }
    void SetPosition(int v);
    TTrackBarOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TTrackBarOrientation v);
    int Frequency() const { return FFrequency; }
    void SetFrequency(int v);
    int LineSize() const { return FLineSize; }
    void SetLineSize(int v) { FLineSize = std::max(v, 1); }
    int PageSize() const { return FPageSize; }
    void SetPageSize(int v) { FPageSize = std::max(v, 1); }
    // The channel the thumb slides in and the thumb, in client coordinates.
    TRect ChannelRect();
    TRect ThumbRect();

    TNotifyEvent OnChange;

protected:
    virtual void Changed();
    void Paint() override;
    void Dispatch(TMessage& Message) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    void SetRange(int AMin, int AMax);
    // Moves the position (clamped), repaints and fires OnChange when it changed.
    void MoveTo(int64_t v);
    // The thumb's offset along the channel for a position, and the position nearest an offset.
    int OffsetOf(int Pos);
    int PositionAtOffset(int Offset);
    int Along(int X, int Y) const { return FOrientation == trHorizontal ? X : Y; }

    int FMin = 0, FMax = 10, FPosition = 0;
    int FFrequency = 1, FLineSize = 1, FPageSize = 2;
    TTrackBarOrientation FOrientation = trHorizontal;
    bool FDragging = false;
    int FDragGrip = 0;  // where along the thumb the drag holds it
};

// ---- list view ----

// The text typed into a list or a tree view to find a row by its start: a key within half a second of the
// previous one extends it, a later one starts it again.
struct TTypeAhead {
    std::string Text;
    uint32_t LastMs = 0;
    // Adds Key, typed at NowMs; true when it extended the text.
    bool Add(char32_t Key, uint32_t NowMs);
    // Whether S starts with the text, ASCII case ignored.
    bool Matches(std::string_view S) const;
};

class TCustomListView;
class TListItems;
class TListItem;
class TCustomEdit;

// A column: Width 0 with MaxWidth 1 is a hidden column that the mouse never widens; a negative width
// is 0.
class TListColumn : public TCollectionItem {
    DECLARE_CLASS(TListColumn, TCollectionItem)
public:
    explicit TListColumn(TCollection* Collection);
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& v);
    int Width() const { return FWidth; }
    void SetWidth(int v);
    int MinWidth() const { return FMinWidth; }
    void SetMinWidth(int v) { FMinWidth = std::max(v, 0); }
    int MaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(int v) { FMaxWidth = std::max(v, 0); }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int v);
    bool Hidden() const { return FWidth == 0 && FMaxWidth == 1; }
    // A text too wide for the column loses its middle, as DT_PATH_ELLIPSIS cuts it (a path keeps its file
    // name), instead of its end.
    bool PathEllipsis() const { return FPathEllipsis; }
    void SetPathEllipsis(bool v);
    // The ellipsis flag of the column's texts: DT_PATH_ELLIPSIS or DT_END_ELLIPSIS.
    UINT EllipsisFlag() const { return FPathEllipsis ? DT_PATH_ELLIPSIS : DT_END_ELLIPSIS; }
    std::string DisplayName() const override { return FCaption; }

private:
    std::string FCaption;
    bool FPathEllipsis = false;
    int FWidth = 50;
    int FMinWidth = 0, FMaxWidth = 0;
    TAlignment FAlignment = taLeftJustify;
    int FImageIndex = -1;
};

class TListColumns : public TCollection {
    DECLARE_CLASS(TListColumns, TCollection)
public:
    explicit TListColumns(TCustomListView* Owner);
    TListColumn* Add() { return static_cast<TListColumn*>(TCollection::Add()); }
    TListColumn* Items(int Index) const { return static_cast<TListColumn*>(TCollection::Items(Index)); }
    TCustomListView* Owner() const { return FOwner; }

protected:
    void Update(TCollectionItem* Item) override;

private:
    TCustomListView* FOwner;
};

enum TItemChange { ctText, ctImage, ctState };
enum TItemRequest : uint8_t { irText = 1, irImage = 2, irParam = 4, irState = 8, irIndent = 16 };
enum TItemFind { ifData, ifPartialString, ifExactString, ifNearest };
enum TSearchDirection { sdLeft, sdRight, sdAbove, sdBelow, sdAll };
enum TDisplayCode { drBounds, drIcon, drLabel, drSelectBounds };
enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
enum TCustomDrawStateFlag : uint16_t {
    cdsSelected = 1, cdsGrayed = 2, cdsDisabled = 4, cdsChecked = 8, cdsFocused = 16, cdsDefault = 32, cdsHot = 64
};
using TCustomDrawState = uint16_t;
enum TCustomDrawStage { cdPrePaint, cdPostPaint, cdPreErase, cdPostErase };

// One row. In an owner-data view the rows are not kept: the view fills a passing item per request.
class TListItem : public TPersistent {
    DECLARE_CLASS(TListItem, TPersistent)
public:
    explicit TListItem(TListItems* Owner);
    ~TListItem() override;
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& v);
    TStrings* SubItems() const;
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int v);
    // The image of sub-item i (-1 for none; short lists give -1).
    int SubItemImages(int i) const;
    void SetSubItemImages(int i, int v);
    int StateIndex() const { return FStateIndex; }
    void SetStateIndex(int v);
    bool Selected() const;
    void SetSelected(bool v);
    bool Focused() const;
    void SetFocused(bool v);
    bool Checked() const { return FChecked; }
    void SetChecked(bool v);
    void* Data() const { return FData; }
    void SetData(void* v) { FData = v; }
    int Index() const { return FIndex; }
    int Top();
    TListItems* Owner() const { return FOwner; }
    TCustomListView* ListView() const;
    void Delete();
    void MakeVisible(bool PartialOK);
    TRect DisplayRect(TDisplayCode Code);
    bool EditCaption();
    void CancelEdit();
    void Update();
    void Assign(TPersistent* Source) override;

private:
    friend class TListItems;
    friend class TCustomListView;
    class TSubItems;
    TListItems* FOwner;
    std::string FCaption;
    mutable std::unique_ptr<TSubItems> FSubItems;
    std::vector<int> FSubItemImages;
    int FImageIndex = -1;
    int FStateIndex = -1;
    int FIndex = -1;
    bool FChecked = false;
    void* FData = nullptr;
};

class TListItems : public TPersistent {
    DECLARE_CLASS(TListItems, TPersistent)
public:
    explicit TListItems(TCustomListView* Owner);
    ~TListItems() override;
    TListItem* Add();
    TListItem* Insert(int Index);
    // With OwnerData: the passing item filled for Index (OwnerDataFetch), valid until the next request.
    TListItem* Item(int Index);
    TListItem* operator[](int Index) { return Item(Index); }
    int Count() const;
    // OwnerData: the number of rows (focus, selection and top are clamped to it).
    void SetCount(int v);
    void Delete(int Index);
    void Clear();
    void BeginUpdate();
    void EndUpdate();
    void Assign(TPersistent* Source) override;
    TCustomListView* Owner() const { return FOwner; }

private:
    friend class TCustomListView;
    friend class TListItem;
    TCustomListView* FOwner;
    std::vector<TListItem*> FItems;
};

struct TLVItem {
    UINT mask = 0;
    int iItem = -1;
    int iSubItem = 0;
    UINT state = 0, stateMask = 0;
    const char* pszText = nullptr;   // the edited text; null for a cancelled edit
    int iImage = -1;
    LPARAM lParam = 0;
};

using TLVChangeEvent = TMethod<void(TObject* Sender, TListItem* Item, TItemChange Change)>;
using TLVSelectItemEvent = TMethod<void(TObject* Sender, TListItem* Item, bool Selected)>;
using TLVDeletedEvent = TMethod<void(TObject* Sender, TListItem* Item)>;
using TLVColumnClickEvent = TMethod<void(TObject* Sender, TListColumn* Column)>;
using TLVEditingEvent = TMethod<void(TObject* Sender, TListItem* Item, bool& AllowEdit)>;
using TLVEditedEvent = TMethod<void(TObject* Sender, TListItem* Item, std::string& S)>;
using TLVCompareEvent = TMethod<void(TObject* Sender, TListItem* Item1, TListItem* Item2, int Data, int& Compare)>;
using TLVCustomDrawEvent = TMethod<void(TCustomListView* Sender, const TRect& ARect, bool& DefaultDraw)>;
using TLVCustomDrawItemEvent =
    TMethod<void(TCustomListView* Sender, TListItem* Item, TCustomDrawState State, bool& DefaultDraw)>;
using TLVCustomDrawSubItemEvent =
    TMethod<void(TCustomListView* Sender, TListItem* Item, int SubItem, TCustomDrawState State, bool& DefaultDraw)>;
using TLVOwnerDataEvent = TMethod<void(TObject* Sender, TListItem* Item)>;
using TLVOwnerDataFindEvent =
    TMethod<void(TObject* Sender, TItemFind Find, const std::string& FindString, const TPoint& FindPosition,
                 void* FindData, int StartIndex, TSearchDirection Direction, bool Wrap, int& Index)>;
using TLVOwnerDataHintEvent = TMethod<void(TObject* Sender, int StartIndex, int EndIndex)>;

class THeaderWindow;
class TSelectionRanges;

// The list view: report, list and icon styles; the column header is a "SysHeader32" child window made
// whenever report style with ShowColumnHeaders has a window (so WM_PARENTNOTIFY(WM_CREATE) reaches the
// view's WindowProc), placed with SetWindowPos (a hook widening it in WM_WINDOWPOSCHANGING holds; the
// view clips), tmHeight + 6 high, answering HDM_ queries; a release over the pressed section calls
// ColClick; divider drags (FullDrag live, else a track line) keep MinWidth and MaxWidth, and a divider
// belongs to the rightmost column ending there that is not hidden.
// Per changed item OnChange(Item, ctState), then OnSelectItem when its selection changed, the losing
// item first; OnClick after the release; nothing while loading; deleting fires OnDeletion only;
// BeginUpdate/EndUpdate repaint and set the scroll state once. Owner data: one OwnerDataFetch per visible
// row, selection as index ranges. Report rows are max(tmHeight, small images) + 2 (+ 1 with grid lines);
// cells single-line with an end ellipsis and 2-pixel margins; grid lines in clBtnFace. Scroll state of
// the report style: vertical 0 ... max(Count - 1, 0) in rows, horizontal 0 ... (sum of widths - 1) in
// pixels.
class TCustomListView : public TWinControl {
    DECLARE_CLASS(TCustomListView, TWinControl)
public:
    explicit TCustomListView(TComponent* AOwner);
    ~TCustomListView() override;

    TListColumns* Columns() const { return FColumns.get(); }
    TListItems* Items() const { return FItems.get(); }
    TViewStyle ViewStyle() const { return FViewStyle; }
    void SetViewStyleProp(TViewStyle v) { SetViewStyle(v); }
    bool ShowColumnHeaders() const { return FShowColumnHeaders; }
    void SetShowColumnHeaders(bool v);
    bool GridLines() const { return FGridLines; }
    void SetGridLines(bool v);
    bool RowSelect() const { return FRowSelect; }
    void SetRowSelect(bool v);
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool v);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool v);
    bool Checkboxes() const { return FCheckboxes; }
    void SetCheckboxes(bool v);
    bool FullDrag() const { return FFullDrag; }
    void SetFullDrag(bool v) { FFullDrag = v; }
    bool HotTrack() const { return FHotTrack; }
    void SetHotTrack(bool v) { FHotTrack = v; }
    bool OwnerData() const { return FOwnerData; }
    void SetOwnerData(bool v);
    bool IconWrapText() const { return FIconWrapText; }
    void SetIconWrapText(bool v);
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle v);
    TCustomImageList* SmallImages() const { return FSmallImages; }
    void SetSmallImages(TCustomImageList* v);
    TCustomImageList* LargeImages() const { return FLargeImages; }
    void SetLargeImages(TCustomImageList* v);
    TCustomImageList* StateImages() const { return FStateImages; }
    void SetStateImages(TCustomImageList* v);
    TCanvas* Canvas() const;

    int ItemIndex() const;
    void SetItemIndex(int v);
    TListItem* Selected();
    void SetSelected(TListItem* v);
    TListItem* ItemFocused();
    void SetItemFocused(TListItem* v);
    int SelCount() const;
    bool IsSelected(int Index) const;
    int FocusedIndex() const { return FFocused; }
    TListItem* TopItem();
    int TopIndex() const { return FTopIndex; }
    // Whole rows below the header (LVM_GETCOUNTPERPAGE).
    int VisibleRowCount();
    int RowHeight();
    int HeaderHeight();
    HWND HeaderHandle() const { return FHeader; }
    void SelectAll();
    void ClearSelection();
    // Scrolls by pixels (report style: dy rounded to rows).
    void Scroll(int DX, int DY);
    TListItem* GetItemAt(int X, int Y);
    int IndexAt(TPoint P);
    TRect ItemDisplayRect(int Index, TDisplayCode Code);
    bool IsEditing() const;
    TCustomEdit* EditControl() const { return FEditor; }
    // Ends a label edit: commit through Edit, or cancel.
    void EndEdit(bool Commit);
    bool EditIndex(int Index);
    int ColumnWidthSum();
    int ListColumnWidth();
    void BeginUpdate() { FItems->BeginUpdate(); }
    void EndUpdate() { FItems->EndUpdate(); }
    // True between BeginUpdate and its EndUpdate: the view repaints and sets its scroll state at the end.
    bool Updating() const { return FUpdateCount > 0; }

    // ---- events ----
    TLVChangeEvent OnChange;
    TLVSelectItemEvent OnSelectItem;
    TLVDeletedEvent OnDeletion;
    TLVDeletedEvent OnInsert;
    TLVColumnClickEvent OnColumnClick;
    TLVEditingEvent OnEditing;
    TLVEditedEvent OnEdited;
    TLVCompareEvent OnCompare;
    TLVCustomDrawEvent OnCustomDraw;
    TLVCustomDrawItemEvent OnCustomDrawItem;
    TLVCustomDrawSubItemEvent OnCustomDrawSubItem;
    TLVOwnerDataEvent OnData;
    TLVOwnerDataFindEvent OnDataFind;
    TLVOwnerDataHintEvent OnDataHint;

    void Dispatch(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;

    // ---- what descendants override ----
    virtual void SetViewStyle(TViewStyle Value);
    virtual bool OwnerDataFetch(TListItem* Item, uint8_t Request);
    virtual int OwnerDataFind(TItemFind Find, const std::string& FindString, const TPoint& FindPosition,
                              void* FindData, int StartIndex, TSearchDirection Direction, bool Wrap);
    virtual bool OwnerDataHint(int StartIndex, int EndIndex);
    virtual void ColClick(TListColumn* Column);
    virtual void Edit(const TLVItem& Item);
    virtual bool CanEdit(TListItem* Item);
    void DblClick() override;
    void KeyDown(WORD& Key, TShiftState Shift) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void KeyPress(char32_t& Key) override;
    virtual void Change(TListItem* Item, TItemChange Change);
    virtual void DoSelectItem(TListItem* Item, bool Selected);
    virtual void Delete(TListItem* Item);
    void Loaded() override;

private:
    friend class TListItems;
    friend class TListItem;
    template <class V>
    friend bool RouteViewInput(V* View, TMessage& Message);
    friend class TListColumns;
    friend class THeaderWindow;
    // ---- the model ----
    TListItem* ItemOf(int Index, uint8_t Request = irText | irImage | irParam | irState);
    void ItemsChanged(bool Structure);
    void RowChanged(int Index);
    void SetItemState(int Index, bool Select, bool Focus, bool Extend);
    void ChangeSelection(const std::vector<int>& Select, int Focus);
    void ItemRemoved(int Index);
    void CountChanged();
    // ---- the view ----
    void UpdateHeader();
    void UpdateScrollState();
    void ScrollTo(int Top, int HScroll);
    void MakeVisible(int Index);
    int ItemsPerLine();
    TRect CellRect(int Index);
    void Paint(HDC DC);
    // How one row is painted: its bounds, what the selection shows and the colours it is drawn in.
    struct TRowLook {
        TRect RowBounds, Row, Label;
        TCustomDrawState State = 0;
        bool ShowSel = false;
        COLORREF Fore = 0, Normal = 0;
    };
    void PaintRow(HDC DC, int Index, const TRect& RowBounds, TCanvas* Canvas);
    void PaintRowMarks(HDC DC, int Index, TListItem* Item, const TRect& Row);
    bool PaintReportCells(HDC DC, int Index, TListItem*& Item, const TRowLook& ALook);
    HIMAGELIST ImageListHandle(int Which) const;
    TCustomImageList* ImageListObject(int Which) const;
    void HeaderColumnsChanged();
    void CancelEditIfAny();
    // ---- the view's procedure (DefaultHandler), one handler a message ----
    void WMSize(TMessage& Message);
    void WMMouseDown(TMessage& Message);
    void WMKeyDown(TMessage& Message);
    void WMMouseWheel(TMessage& Message);
    void WMScroll(TMessage& Message);
    void LVMSetImageList(TMessage& Message);
    void LVMGetNextItem(TMessage& Message);
    void LVMGetItemRect(TMessage& Message);
    void LVMHitTest(TMessage& Message);
    void LVMEnsureVisible(TMessage& Message);
    void LVMScroll(TMessage& Message);
    void LVMRedrawItems(TMessage& Message);
    void LVMGetEditControl(TMessage& Message);
    void LVMGetColumnWidth(TMessage& Message);
    void LVMSetColumnWidth(TMessage& Message);
    void LVMGetOrigin(TMessage& Message);
    void LVMEditLabel(TMessage& Message);

    std::unique_ptr<TListColumns> FColumns;
    int FListWidth = 100;
    std::unique_ptr<TListItems> FItems;
    std::unique_ptr<TListItem> FTemp;        // the passing item of an owner-data view
    int FTempIndex = -1;
    std::unique_ptr<TSelectionRanges> FSelection;
    std::unique_ptr<THeaderWindow> FHeaderObj;   // the header's drag and press state
    mutable std::unique_ptr<TControlCanvas> FCanvas;
    HWND FHeader = 0;
    TCustomEdit* FEditor = nullptr;
    int FEditIndex = -1;
    bool FEnding = false;
    TCustomImageList* FSmallImages = nullptr;
    TCustomImageList* FLargeImages = nullptr;
    TCustomImageList* FStateImages = nullptr;
    HIMAGELIST FImageHandles[3] = {0, 0, 0};   // set by LVM_SETIMAGELIST
    int FOwnerCount = 0;
    int FFocused = -1;
    int FAnchor = -1;
    int FTopIndex = 0;    // report and list styles: the first row or column item; icon styles: pixels
    int FHScroll = 0;
    int FUpdateCount = 0;
    bool FUpdatePending = false;
    TViewStyle FViewStyle = vsIcon;
    TFormBorderStyle FBorderStyle = bsSingle;
    bool FShowColumnHeaders = true;
    bool FGridLines = false;
    bool FRowSelect = false;
    bool FHideSelection = true;
    bool FReadOnly = false;
    bool FMultiSelect = false;
    bool FCheckboxes = false;
    bool FFullDrag = false;
    bool FHotTrack = false;
    bool FOwnerData = false;
    bool FIconWrapText = true;
    bool FClickPending = false;
    int FFontHeight = 0;
    TTypeAhead FTypeAhead;
};

class TListView : public TCustomListView {
    DECLARE_CLASS(TListView, TCustomListView)
public:
    using TCustomListView::TCustomListView;
};

// ---- tree view ----

class TTreeNodes;
class TCustomTreeView;

class TTreeNode : public TPersistent {
    DECLARE_CLASS(TTreeNode, TPersistent)
public:
    explicit TTreeNode(TTreeNodes* Owner);
    ~TTreeNode() override;
    const std::string& Text() const { return FText; }
    void SetText(const std::string& v);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int v);
    int SelectedIndex() const { return FSelectedIndex; }
    void SetSelectedIndex(int v);
    int StateIndex() const { return FStateIndex; }
    void SetStateIndex(int v);
    void* Data() const { return FData; }
    void SetData(void* v) { FData = v; }
    // The node shows a button before its children are made (lazy children).
    bool HasChildren() const { return FHasChildren || !FChildren.empty(); }
    void SetHasChildren(bool v);
    bool Expanded() const { return FExpanded; }
    void SetExpanded(bool v);
    void Expand(bool Recurse);
    void Collapse(bool Recurse);
    int Count() const { return int(FChildren.size()); }
    TTreeNode* Item(int Index) const;
    TTreeNode* Parent() const { return FParent; }
    int Level() const;
    int Index() const;
    // The node's position in tree order among all nodes.
    int AbsoluteIndex() const;
    TTreeNode* getFirstChild() const { return FChildren.empty() ? nullptr : FChildren.front(); }
    TTreeNode* GetLastChild() const { return FChildren.empty() ? nullptr : FChildren.back(); }
    TTreeNode* getNextSibling() const;
    TTreeNode* getPrevSibling() const;
    TTreeNode* GetNext() const;
    TTreeNode* GetPrev() const;
    TTreeNode* GetNextVisible() const;
    TTreeNode* GetPrevVisible() const;
    bool IsVisible() const;
    void Delete();
    void DeleteChildren();
    void MakeVisible();
    bool Selected() const;
    void SetSelected(bool v);
    bool Focused() const { return Selected(); }
    // The whole row (0, top, client width, bottom) or the label in client coordinates.
    TRect DisplayRect(bool TextOnly) const;
    bool EditText();
    void EndEdit(bool Cancel);
    HTREEITEM ItemId() const { return const_cast<TTreeNode*>(this); }
    TTreeNodes* Owner() const { return FOwner; }
    TCustomTreeView* TreeView() const;

private:
    friend class TTreeNodes;
    friend class TCustomTreeView;
    TTreeNodes* FOwner;
    TTreeNode* FParent = nullptr;
    std::vector<TTreeNode*> FChildren;
    std::string FText;
    void* FData = nullptr;
    int FImageIndex = -1, FSelectedIndex = -1, FStateIndex = -1;
    int FRow = -1;        // the visible row while the rows are valid
    int FWidth = -1;      // the text width, measured on demand
    bool FHasChildren = false;
    bool FExpanded = false;
    bool FDeleting = false;
};

class TTreeNodes : public TPersistent {
    DECLARE_CLASS(TTreeNodes, TPersistent)
public:
    explicit TTreeNodes(TCustomTreeView* Owner);
    ~TTreeNodes() override;
    // The last sibling of Sibling (a top node when Sibling is null).
    TTreeNode* Add(TTreeNode* Sibling, const std::string& S);
    TTreeNode* AddObject(TTreeNode* Sibling, const std::string& S, void* Ptr);
    TTreeNode* AddFirst(TTreeNode* Sibling, const std::string& S);
    TTreeNode* AddChild(TTreeNode* Parent, const std::string& S);
    TTreeNode* AddChildObject(TTreeNode* Parent, const std::string& S, void* Ptr);
    TTreeNode* AddChildFirst(TTreeNode* Parent, const std::string& S);
    // Before Sibling (at the end of the top nodes when Sibling is null).
    TTreeNode* Insert(TTreeNode* Sibling, const std::string& S);
    TTreeNode* InsertObject(TTreeNode* Sibling, const std::string& S, void* Ptr);
    void Delete(TTreeNode* Node);
    void Clear();
    void BeginUpdate();
    void EndUpdate();
    // Every node, counted in tree order.
    int Count() const { return FCount; }
    TTreeNode* Item(int AbsoluteIndex) const;
    TTreeNode* GetFirstNode() const { return FRoots.empty() ? nullptr : FRoots.front(); }
    int RootCount() const { return int(FRoots.size()); }
    TTreeNode* Root(int i) const { return FRoots[size_t(i)]; }
    TCustomTreeView* Owner() const { return FOwner; }

private:
    friend class TTreeNode;
    friend class TCustomTreeView;
    TTreeNode* InsertNode(TTreeNode* Parent, int Index, const std::string& S, void* Ptr);
    std::vector<TTreeNode*>& SiblingsOf(TTreeNode* Node);
    TCustomTreeView* FOwner;
    std::vector<TTreeNode*> FRoots;
    int FCount = 0;
};

struct TTVItem {
    UINT mask = 0;
    HTREEITEM hItem = nullptr;
    UINT state = 0, stateMask = 0;
    const char* pszText = nullptr;   // the edited text; null for a cancelled edit
    int iImage = -1, iSelectedImage = -1;
    int cChildren = 0;
    LPARAM lParam = 0;
};

using TTVChangingEvent = TMethod<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)>;
using TTVChangedEvent = TMethod<void(TObject* Sender, TTreeNode* Node)>;
using TTVExpandingEvent = TMethod<void(TObject* Sender, TTreeNode* Node, bool& AllowExpansion)>;
using TTVCollapsingEvent = TMethod<void(TObject* Sender, TTreeNode* Node, bool& AllowCollapse)>;
using TTVExpandedEvent = TMethod<void(TObject* Sender, TTreeNode* Node)>;
using TTVEditingEvent = TMethod<void(TObject* Sender, TTreeNode* Node, bool& AllowEdit)>;
using TTVEditedEvent = TMethod<void(TObject* Sender, TTreeNode* Node, std::string& S)>;
using TTVAdvancedCustomDrawItemEvent =
    TMethod<void(TCustomTreeView* Sender, TTreeNode* Node, TCustomDrawState State, TCustomDrawStage Stage,
                 bool& PaintImages, bool& DefaultDraw)>;

// The tree view: rows of the visible (expanded) nodes, max(tmHeight, images) + 2 high; OnChanging then
// OnChange on every selection move; OnExpanding may add the children (none clears HasChildren), then
// OnExpanded; a collapse hiding the selection selects the collapsed node; deleting the selection selects
// the next sibling, else the previous one, else the parent; a click on a button or a double click toggles;
// F2 edits the label. Scroll state: vertical in rows (page = TVM_GETVISIBLECOUNT), horizontal in pixels
// 0 ... (widest visible label's right - 1). TVM_GETITEMRECT gives the whole row as (0, top, client width,
// bottom) whatever the scroll, or the label in client coordinates. Images reach the window through
// TVM_SETIMAGELIST (so the WindowProc sees the change).
class TCustomTreeView : public TWinControl {
    DECLARE_CLASS(TCustomTreeView, TWinControl)
public:
    explicit TCustomTreeView(TComponent* AOwner);
    ~TCustomTreeView() override;

    TTreeNodes* Items() const { return FItems.get(); }
    TTreeNode* Selected() const { return FSelected; }
    void SetSelected(TTreeNode* v);
    TTreeNode* TopItem();
    void SetTopItem(TTreeNode* v);
    bool ShowLines() const { return FShowLines; }
    void SetShowLines(bool v);
    bool ShowButtons() const { return FShowButtons; }
    void SetShowButtons(bool v);
    bool ShowRoot() const { return FShowRoot; }
    void SetShowRoot(bool v);
    int Indent() const { return FIndent; }
    void SetIndent(int v);
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool v);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }
    // A right press selects the node under it (on by default); off, the selection stays.
    bool RightClickSelect() const { return FRightClickSelect; }
    void SetRightClickSelect(bool v) { FRightClickSelect = v; }
    bool RowSelect() const { return FRowSelect; }
    void SetRowSelect(bool v);
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle v);
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* v);
    TCustomImageList* StateImages() const { return FStateImages; }
    void SetStateImages(TCustomImageList* v);
    TCanvas* Canvas() const;

    int RowHeight();
    int VisibleCount();
    int RowCount();
    int TopRow() const { return FTopRow; }
    int HScroll() const { return FHScroll; }
    TTreeNode* GetNodeAt(int X, int Y);
    TTreeNode* RowNode(int Row);
    void FullExpand();
    void FullCollapse();
    bool IsEditing() const { return FEditNode != nullptr; }
    TCustomEdit* EditControl() const { return FEditor; }
    void EndEdit(bool Commit);
    bool EditNode(TTreeNode* Node);
    TRect NodeRect(const TTreeNode* Node, bool TextOnly);

    TTVChangingEvent OnChanging;
    TTVChangedEvent OnChange;
    TTVExpandingEvent OnExpanding;
    TTVExpandedEvent OnExpanded;
    TTVCollapsingEvent OnCollapsing;
    TTVExpandedEvent OnCollapsed;
    TTVEditingEvent OnEditing;
    TTVEditedEvent OnEdited;
    TTVExpandedEvent OnDeletion;
    TTVExpandedEvent OnGetImageIndex;
    TTVExpandedEvent OnGetSelectedIndex;
    TTVAdvancedCustomDrawItemEvent OnAdvancedCustomDrawItem;

    void Dispatch(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;

    // ---- what descendants override ----
    virtual bool CanExpand(TTreeNode* Node);
    virtual bool CanCollapse(TTreeNode* Node);
    virtual bool CanChange(TTreeNode* Node);
    virtual void Change(TTreeNode* Node);
    virtual void Expand(TTreeNode* Node);
    virtual void Collapse(TTreeNode* Node);
    virtual void Delete(TTreeNode* Node);
    virtual bool CanEdit(TTreeNode* Node);
    virtual void Edit(const TTVItem& Item);
    virtual void GetImageIndex(TTreeNode* Node);
    virtual void GetSelectedIndex(TTreeNode* Node);

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void KeyPress(char32_t& Key) override;
    void DblClick() override;

private:
    friend class TTreeNode;
    friend class TTreeNodes;
    template <class V>
    friend bool RouteViewInput(V* View, TMessage& Message);
    // Moves the selection as the user or code does (OnChanging may refuse); false when refused.
    bool SelectNode(TTreeNode* Node);
    bool ExpandNode(TTreeNode* Node, bool Expand);
    void NodeRemoving(TTreeNode* Node);
    void StructureChanged();
    void EnsureRows();
    void EnsureVisible(TTreeNode* Node);
    void ScrollTo(int Top, int HScroll);
    void UpdateScrollState();
    int TextWidth(TTreeNode* Node);
    int LabelLeft(const TTreeNode* Node);
    void InvalidateNode(TTreeNode* Node);
    void Paint(HDC DC);
    void PaintNode(HDC DC, TTreeNode* Node, int Row, TCanvas* Canvas);
    TCustomImageList* ImageList(int Which) const;
    // The node's indent level in the view (roots at 1 when ShowRoot) and whether x lies on the expand
    // button of a node at that depth.
    int NodeDepth(const TTreeNode* Node) const;
    bool OnExpandButton(int Depth, int X) const;

    // ---- the view's procedure (DefaultHandler), one handler a message ----
    void WMSize(TMessage& Message);
    void WMMouseDown(TMessage& Message);
    void WMKeyDown(TMessage& Message);
    void WMMouseWheel(TMessage& Message);
    void WMScroll(TMessage& Message);
    void TVMExpand(TMessage& Message);
    void TVMGetItemRect(TMessage& Message);
    void TVMGetImageList(TMessage& Message);
    void TVMSetImageList(TMessage& Message);
    void TVMGetNextItem(TMessage& Message);
    void TVMSelectItem(TMessage& Message);
    void TVMHitTest(TMessage& Message);
    void TVMEnsureVisible(TMessage& Message);
    void TVMEditLabel(TMessage& Message);

    std::unique_ptr<TTreeNodes> FItems;
    mutable std::unique_ptr<TControlCanvas> FCanvas;
    std::vector<TTreeNode*> FRows;
    bool FRowsValid = false;
    int FWidest = -1;
    TTreeNode* FSelected = nullptr;
    TTreeNode* FEditNode = nullptr;
    TCustomEdit* FEditor = nullptr;
    TCustomImageList* FImages = nullptr;
    TCustomImageList* FStateImages = nullptr;
    HIMAGELIST FImageHandles[3] = {0, 0, 0};
    int FTopRow = 0;
    int FHScroll = 0;
    int FIndent = 19;
    int FUpdateCount = 0;
    int FFontHeight = 0;
    TFormBorderStyle FBorderStyle = bsSingle;
    bool FShowLines = true;
    bool FShowButtons = true;
    bool FShowRoot = true;
    bool FHideSelection = true;
    bool FReadOnly = false;
    bool FRightClickSelect = true;
    bool FRowSelect = false;
    bool FEnding = false;
    TTypeAhead FTypeAhead;
};

class TTreeView : public TCustomTreeView {
    DECLARE_CLASS(TTreeView, TCustomTreeView)
public:
    using TCustomTreeView::TCustomTreeView;
};

// ---- page control ----

enum TTabPosition { tpTop, tpBottom, tpLeft, tpRight };
enum TTabStyle { tsTabs, tsButtons, tsFlatButtons };
using TTabChangingEvent = TMethod<void(TObject* Sender, bool& AllowChange)>;

class TPageControl;

class TTabSheet : public TWinControl {
    DECLARE_CLASS(TTabSheet, TWinControl)
public:
    explicit TTabSheet(TComponent* AOwner);
    ~TTabSheet() override;
    TPageControl* PageControl() const { return FPageControl; }
    void SetPageControl(TPageControl* v);
    int PageIndex() const;
    void SetPageIndex(int v);
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool v);
    // The index among the visible tabs (-1 when the tab is hidden).
    int TabIndex() const;
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int v);
    void Dispatch(TMessage& Message) override;

private:
    friend class TPageControl;
    TPageControl* FPageControl = nullptr;
    bool FTabVisible = true;
    int FImageIndex = -1;
};

// Pages with tabs. With TabWidth and TabHeight 0 a tab is its text's width + 12 (+ the image width + 3
// with Images) by max(tmHeight, image height) + 6. Single-line tabs that do not fit get the scroller child
// "msctls_updown32" (unless UseScroller is off), which sends WM_HSCROLL SB_THUMBPOSITION with the first
// visible tab. Pages fill the rectangle TCM_ADJUSTRECT gives (asked through the WindowProc, so a skin may
// change it), as TCM_GETITEMRECT places the tabs. TCM_SETCURSEL and ActivePage fire nothing; a user's
// change (a click, the arrows, Ctrl+Tab, Ctrl+Shift+Tab) fires OnChanging, then OnChange.
class TPageControl : public TWinControl {
    DECLARE_CLASS(TPageControl, TWinControl)
public:
    explicit TPageControl(TComponent* AOwner);
    ~TPageControl() override;

    int PageCount() const { return int(FPages.size()); }
    TTabSheet* Pages(int Index) const;
    TTabSheet* ActivePage() const { return FActivePage; }
    void SetActivePage(TTabSheet* v);
    int ActivePageIndex() const { return FActivePage ? FActivePage->PageIndex() : -1; }
    void SetActivePageIndex(int v);
    // The active page's index among the visible tabs.
    int TabIndex() const { return FActivePage ? FActivePage->TabIndex() : -1; }
    void SetTabIndex(int v);
    int TabCount() const;
    TTabSheet* TabPage(int TabIndex) const;
    TTabPosition TabPosition() const { return FTabPosition; }
    void SetTabPosition(TTabPosition v);
    int TabWidth() const { return FTabWidth; }
    void SetTabWidth(int v);
    int TabHeight() const { return FTabHeight; }
    void SetTabHeight(int v);
    bool MultiLine() const { return FMultiLine; }
    void SetMultiLine(bool v);
    TTabStyle Style() const { return FStyle; }
    void SetStyle(TTabStyle v);
    bool HotTrack() const { return FHotTrack; }
    void SetHotTrack(bool v) { FHotTrack = v; }
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* v);
    bool UseScroller() const { return FUseScroller; }
    void SetUseScroller(bool v);
    // The first tab shown in a single line (moved by the scroller).
    int FirstVisibleTab() const { return FFirstTab; }
    HWND ScrollerHandle() const { return FScroller; }
    // The next (or previous) visible page after the active one, wrapping.
    void SelectNextPage(bool GoForward);
    TTabSheet* FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible);
    // Display rectangle of the pages (TCM_ADJUSTRECT through the WindowProc).
    void AdjustClientRect(TRect& Rect) override;
    // The tab's rectangle (TCM_GETITEMRECT through the WindowProc); empty for a tab not shown.
    TRect TabRect(int TabIndex);
    int IndexOfTabAt(int X, int Y);
    int RowCount();

    TTabChangingEvent OnChanging;
    TNotifyEvent OnChange;

    void Dispatch(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void AlignControls(TControl* AControl, TRect& Rect) override;
    virtual bool CanChange();
    virtual void Change();
    void CMDialogKey(TMessage& Message) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;

private:
    friend class TTabSheet;
    struct TTabLayout {
        TRect Rect;
        int Row = 0;
    };
    void InsertPage(TTabSheet* Page);
    void RemovePage(TTabSheet* Page);
    void Layout();
    void LayoutChanged();
    TSize TabSize(TTabSheet* Page);
    // A user's change: OnChanging may refuse; then the change and OnChange.
    bool UserSelect(TTabSheet* Page);
    void ShowPage(TTabSheet* Page);
    void Paint(HDC DC);

    std::vector<TTabSheet*> FPages;
    std::vector<TTabLayout> FTabs;     // per visible tab
    TTabSheet* FActivePage = nullptr;
    TCustomImageList* FImages = nullptr;
    HWND FScroller = 0;
    int FFirstTab = 0;
    int FRows = 1;
    int FRowDepth = 0;   // the depth of one row of tabs (their height, or width on the left or right)
    int FTabWidth = 0, FTabHeight = 0;
    int FFontHeight = 0;
    TTabPosition FTabPosition = tpTop;
    TTabStyle FStyle = tsTabs;
    bool FMultiLine = false;
    bool FHotTrack = false;
    bool FUseScroller = true;
    bool FLayoutValid = false;
};
