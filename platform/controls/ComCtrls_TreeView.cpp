// TCustomTreeView with its nodes and label editor.
#include "ComCtrls.h"
#include "ViewShared.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "Clock.h"
#include "Exceptions.h"
#include "ImgList.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "TextEngine.h"

namespace {

// Nodes alive now: a handler may delete nodes, so every pointer is checked after an event.
std::unordered_set<const TTreeNode*>& LiveNodes()
{
    // The set is allocated once and not freed, so a node destroyed during program shutdown can
    // still remove itself from it.
    static auto* set = new std::unordered_set<const TTreeNode*>();
    return *set;
}

// Only compares the address and does not read through it, so it may be asked about a pointer whose
// node has been deleted. Null counts as not alive.
bool Alive(const TTreeNode* n) { return n && LiveNodes().count(n) > 0; }

}   // namespace

// ---- nodes ----

TTreeNode::TTreeNode(TTreeNodes* Owner) : FOwner(Owner) { LiveNodes().insert(this); }

// A node does not delete its children. TTreeNodes::Delete and the destructor of TTreeNodes take
// care of the whole branch.
TTreeNode::~TTreeNode() { LiveNodes().erase(this); }

TCustomTreeView* TTreeNode::TreeView() const { return FOwner ? FOwner->Owner() : nullptr; }

void TTreeNode::SetText(const std::string& v)
{
    if (v == FText)
        return;
    FText = v;
    // Minus one marks a width as not measured. The view's widest label is dropped too, since this
    // node may have been the one that set it.
    FWidth = -1;
    if (TCustomTreeView* t = TreeView()) {
        t->FWidest = -1;
        t->InvalidateNode(this);
    }
}

void TTreeNode::SetImageIndex(int v)
{
    FImageIndex = v;
    if (TCustomTreeView* t = TreeView())
        t->InvalidateNode(this);
}

void TTreeNode::SetSelectedIndex(int v)
{
    FSelectedIndex = v;
    if (TCustomTreeView* t = TreeView())
        t->InvalidateNode(this);
}

void TTreeNode::SetStateIndex(int v)
{
    FStateIndex = v;
    if (TCustomTreeView* t = TreeView())
        t->InvalidateNode(this);
}

void TTreeNode::SetHasChildren(bool v)
{
    if (v == FHasChildren)
        return;
    FHasChildren = v;
    if (TCustomTreeView* t = TreeView())
        t->InvalidateNode(this);
}

void TTreeNode::SetExpanded(bool v)
{
    if (TCustomTreeView* t = TreeView())
        t->ExpandNode(this, v);
}

void TTreeNode::Expand(bool Recurse)
{
    SetExpanded(true);
    // The expansion runs event handlers that may have deleted this node, so its members are read
    // only after the check. A refused expansion does not stop the recursion into the children.
    if (!Recurse || !Alive(this))
        return;
    // Walks a copy, because handlers may add or delete children while the loop runs.
    std::vector<TTreeNode*> kids = FChildren;
    for (TTreeNode* c : kids)
        if (Alive(c))
            c->Expand(true);
}

void TTreeNode::Collapse(bool Recurse)
{
    // Children collapse before their parent, so a selection deep in the branch moves up one level
    // at a time until it reaches this node, unless a handler refuses the change.
    if (Recurse) {
        std::vector<TTreeNode*> kids = FChildren;
        for (TTreeNode* c : kids)
            if (Alive(c))
                c->Collapse(true);
    }
    if (Alive(this))
        SetExpanded(false);
}

TTreeNode* TTreeNode::Item(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError::IndexOutOfBounds(Index);
    return FChildren[size_t(Index)];
}

int TTreeNode::Level() const
{
    int l = 0;
    for (TTreeNode* p = FParent; p; p = p->FParent)
        ++l;
    return l;
}

int TTreeNode::Index() const
{
    // A linear search of the sibling list, so calling this for each node of a long list costs
    // quadratic time.
    const auto& s = FOwner->SiblingsOf(const_cast<TTreeNode*>(this));
    return int(std::find(s.begin(), s.end(), this) - s.begin());
}

// Counts the nodes before this one in tree order, collapsed branches included. It walks from the
// first root, so the cost grows with the position.
int TTreeNode::AbsoluteIndex() const
{
    int i = 0;
    for (const TTreeNode* n = FOwner->GetFirstNode(); n && n != this; n = n->GetNext())
        ++i;
    return i;
}

TTreeNode* TTreeNode::getNextSibling() const
{
    const auto& s = FOwner->SiblingsOf(const_cast<TTreeNode*>(this));
    auto it = std::find(s.begin(), s.end(), this);
    return (it == s.end() || it + 1 == s.end()) ? nullptr : *(it + 1);
}

TTreeNode* TTreeNode::getPrevSibling() const
{
    const auto& s = FOwner->SiblingsOf(const_cast<TTreeNode*>(this));
    auto it = std::find(s.begin(), s.end(), this);
    return (it == s.end() || it == s.begin()) ? nullptr : *(it - 1);
}

TTreeNode* TTreeNode::GetNext() const
{
    if (!FChildren.empty())
        return FChildren.front();
    // Without children, the next node in tree order is the next sibling of this node or of the
    // nearest ancestor that has one. The last node of the tree finds none and yields null.
    for (const TTreeNode* n = this; n; n = n->FParent)
        if (TTreeNode* s = n->getNextSibling())
            return s;
    return nullptr;
}

TTreeNode* TTreeNode::GetPrev() const
{
    TTreeNode* p = getPrevSibling();
    if (!p)
        return FParent;
    // The node just before this one is the last, deepest descendant of the previous sibling, not
    // the sibling itself, unless that has no children.
    while (!p->FChildren.empty())
        p = p->FChildren.back();
    return p;
}

// Visible here means that all ancestors are expanded. The node may still be scrolled out of the
// window.
bool TTreeNode::IsVisible() const
{
    for (TTreeNode* p = FParent; p; p = p->FParent)
        if (!p->FExpanded)
            return false;
    return true;
}

TTreeNode* TTreeNode::GetNextVisible() const
{
    TCustomTreeView* t = TreeView();
    if (!t || !IsVisible())
        return nullptr;
    // FRow is only meaningful once the rows are up to date, so they are made before it is read.
    // Past the last row RowNode returns null.
    t->EnsureRows();
    return t->RowNode(FRow + 1);
}

TTreeNode* TTreeNode::GetPrevVisible() const
{
    TCustomTreeView* t = TreeView();
    if (!t || !IsVisible() || FRow <= 0)
        return nullptr;
    t->EnsureRows();
    return t->RowNode(FRow - 1);
}

void TTreeNode::Delete() { FOwner->Delete(this); }

void TTreeNode::DeleteChildren()
{
    while (!FChildren.empty() && Alive(this))
        FOwner->Delete(FChildren.back());
    if (Alive(this))
        FHasChildren = false;
}

void TTreeNode::MakeVisible()
{
    for (TTreeNode* p = FParent; p; p = p->FParent)
        if (!p->FExpanded)
            p->SetExpanded(true);
    // Expanding the ancestors runs handlers, which may have deleted this node before the scroll.
    if (TCustomTreeView* t = TreeView(); t && Alive(this))
        t->EnsureVisible(this);
}

bool TTreeNode::Selected() const
{
    TCustomTreeView* t = TreeView();
    return t && t->FSelected == this;
}

void TTreeNode::SetSelected(bool v)
{
    TCustomTreeView* t = TreeView();
    if (!t)
        return;
    // Clearing the flag matters only for the node that holds the selection; on another node it
    // leaves the selection alone.
    if (v)
        t->SelectNode(this);
    else if (t->FSelected == this)
        t->SelectNode(nullptr);
}

TRect TTreeNode::DisplayRect(bool TextOnly) const
{
    TCustomTreeView* t = TreeView();
    return t ? t->NodeRect(this, TextOnly) : TRect{};
}

bool TTreeNode::EditText()
{
    TCustomTreeView* t = TreeView();
    return t && t->EditNode(this);
}

void TTreeNode::EndEdit(bool Cancel)
{
    // The view's method takes a commit flag, the opposite sense of Cancel. A call for a node that
    // is not being edited does nothing.
    if (TCustomTreeView* t = TreeView(); t && t->FEditNode == this)
        t->EndEdit(!Cancel);
}

// ---- the node list ----

TTreeNodes::TTreeNodes(TCustomTreeView* Owner) : FOwner(Owner) {}

TTreeNodes::~TTreeNodes()
{
    // Freed without events: the view is going.
    std::vector<TTreeNode*> stack(FRoots.begin(), FRoots.end());
    // An explicit stack keeps deep trees from using up the call stack. The children are pushed
    // before their parent is deleted, as its list goes with it.
    while (!stack.empty()) {
        TTreeNode* n = stack.back();
        stack.pop_back();
        for (TTreeNode* c : n->FChildren)
            stack.push_back(c);
        delete n;
    }
}

std::vector<TTreeNode*>& TTreeNodes::SiblingsOf(TTreeNode* Node)
{
    return Node->FParent ? Node->FParent->FChildren : FRoots;
}

TTreeNode* TTreeNodes::InsertNode(TTreeNode* Parent, int Index, const std::string& S, void* Ptr)
{
    auto* n = new TTreeNode(this);
    n->FParent = Parent;
    n->FText = S;
    n->FData = Ptr;
    std::vector<TTreeNode*>& list = Parent ? Parent->FChildren : FRoots;
    // Out-of-range indexes are pulled to the nearest end: -1 inserts first, and 10 in a list of 3
    // appends.
    Index = std::clamp(Index, 0, int(list.size()));
    list.insert(list.begin() + Index, n);
    ++FCount;
    // Only a child of an expanded, visible parent adds a row; else the parent may show a button now.
    if (!Parent || (Parent->FExpanded && Parent->IsVisible()))
        FOwner->StructureChanged();
    else
        FOwner->InvalidateNode(Parent);
    return n;
}

TTreeNode* TTreeNodes::Add(TTreeNode* Sibling, const std::string& S) { return AddObject(Sibling, S, nullptr); }

TTreeNode* TTreeNodes::AddObject(TTreeNode* Sibling, const std::string& S, void* Ptr)
{
    // The sibling only names the level. The new node goes to the end of that level, not next to
    // the sibling; null means the roots.
    TTreeNode* parent = Sibling ? Sibling->FParent : nullptr;
    return InsertNode(parent, parent ? parent->Count() : int(FRoots.size()), S, Ptr);
}

TTreeNode* TTreeNodes::AddFirst(TTreeNode* Sibling, const std::string& S)
{
    return InsertNode(Sibling ? Sibling->FParent : nullptr, 0, S, nullptr);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* Parent, const std::string& S) { return AddChildObject(Parent, S, nullptr); }

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const std::string& S, void* Ptr)
{
    return InsertNode(Parent, Parent ? Parent->Count() : int(FRoots.size()), S, Ptr);
}

TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* Parent, const std::string& S) { return InsertNode(Parent, 0, S, nullptr); }

TTreeNode* TTreeNodes::Insert(TTreeNode* Sibling, const std::string& S) { return InsertObject(Sibling, S, nullptr); }

TTreeNode* TTreeNodes::InsertObject(TTreeNode* Sibling, const std::string& S, void* Ptr)
{
    if (!Sibling)
        return AddObject(nullptr, S, Ptr);
    // Taking the sibling's own index puts the new node before it and moves the sibling down by
    // one.
    return InsertNode(Sibling->FParent, Sibling->Index(), S, Ptr);
}

void TTreeNodes::Delete(TTreeNode* Node)
{
    // FDeleting turns away a second call for the same node from within its own deletion events.
    // Nodes of another tree and dead pointers are ignored as well.
    if (!Alive(Node) || Node->FDeleting || Node->FOwner != this)
        return;
    Node->FDeleting = true;
    TComponentGuard guard(FOwner);
    // Done while the node is still linked, because the new selection is looked for among its
    // siblings and parent.
    FOwner->NodeRemoving(Node);
    if (!guard.Alive() || !Alive(Node))
        return;
    // The children go first, each with its deletion event.
    while (!Node->FChildren.empty() && Alive(Node)) {
        TTreeNode* c = Node->FChildren.back();
        Delete(c);
        if (!guard.Alive())
            return;
        if (Alive(c)) {
            // A child that refused to go (a handler deleting it first) is taken out without events.
            std::erase(Node->FChildren, c);
        }
    }
    if (!Alive(Node))
        return;
    // The deletion event comes after the children are gone but before the node leaves its list, so
    // a handler can still read its text, data and parent.
    FOwner->Delete(Node);
    if (!guard.Alive() || !Alive(Node))
        return;
    std::vector<TTreeNode*>& list = SiblingsOf(Node);
    std::erase(list, Node);
    --FCount;
    // The parent has to be read before the node is freed.
    TTreeNode* parent = Node->FParent;
    delete Node;
    // A parent that lost its last child counts as collapsed, so a child added later stays hidden
    // until the parent is expanded again.
    if (parent && Alive(parent) && parent->FChildren.empty())
        parent->FExpanded = false;
    // FRows may still hold the freed pointer. Marking the rows stale makes EnsureRows build them
    // again before they are used.
    FOwner->StructureChanged();
}

void TTreeNodes::Clear()
{
    WithinUpdate(this, [this] {
        while (!FRoots.empty())
            Delete(FRoots.back());
    });
}

void TTreeNodes::BeginUpdate() { ++FOwner->FUpdateCount; }

void TTreeNodes::EndUpdate()
{
    // Updates nest, and only the last EndUpdate repaints. A call without a matching BeginUpdate is
    // ignored, so the count does not go below zero.
    if (FOwner->FUpdateCount > 0 && --FOwner->FUpdateCount == 0)
        FOwner->StructureChanged();
}

// Indexes run in tree order over all nodes, collapsed ones included. Each call walks from the
// first root, so a loop over everything is cheaper with GetNext.
TTreeNode* TTreeNodes::Item(int AbsoluteIndex) const
{
    if (AbsoluteIndex < 0 || AbsoluteIndex >= FCount)
        throw EListError::IndexOutOfBounds(AbsoluteIndex);
    TTreeNode* n = GetFirstNode();
    for (int i = 0; i < AbsoluteIndex && n; ++i)
        n = n->GetNext();
    return n;
}

// ---- the view ----

TCustomTreeView::TCustomTreeView(TComponent* AOwner) : TWinControl(AOwner), FItems(std::make_unique<TTreeNodes>(this))
{
    FControlStyle = csCaptureMouse | csClickEvents | csDoubleClicks | csOpaque;
    FTabStop = true;
    FColor = clWindow;
    FParentColor = false;
    FWidth = 121;
    FHeight = 97;
}

TCustomTreeView::~TCustomTreeView()
{
    if (FCanvas)
        FCanvas->FreeHandle();
    FItems.reset();
}

TCanvas* TCustomTreeView::Canvas() const { return WindowCanvas(FCanvas); }

void TCustomTreeView::CreateParams(TCreateParams& Params)
{
    TWinControl::CreateParams(Params);
    ScrollingViewParams(Params, FBorderStyle);
}

void TCustomTreeView::CreateWnd()
{
    TWinControl::CreateWnd();
    SendFontToWindow();
    // Image lists reach the painting code through the window: the message ends in TVMSetImageList,
    // which keeps the handle in FImageHandles, and ImageList looks it up there.
    if (FImages)
        SendMessage(FHandle, TVM_SETIMAGELIST, TVSIL_NORMAL, LPARAM(FImages->Handle()));
    if (FStateImages)
        SendMessage(FHandle, TVM_SETIMAGELIST, TVSIL_STATE, LPARAM(FStateImages->Handle()));
    // Rows built before the window existed skipped the scrolling setup. Marking them stale makes
    // EnsureRows run it for the new window.
    FRowsValid = false;
    EnsureRows();
}

void TCustomTreeView::DestroyWnd()
{
    // An open edit is cancelled while the window still exists, since the editor is its child.
    EndEdit(false);
    TWinControl::DestroyWnd();
}

void TCustomTreeView::Notification(TComponent* AComponent, TOperation Operation)
{
    TWinControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // An image list that is being freed must not stay referenced here. The setter also takes its
    // handle out of the window.
    if (AComponent == FImages)
        SetImages(nullptr);
    if (AComponent == FStateImages)
        SetStateImages(nullptr);
}

void TCustomTreeView::SetShowLines(bool v)
{
    FShowLines = v;
    Invalidate();
}

void TCustomTreeView::SetShowButtons(bool v)
{
    FShowButtons = v;
    Invalidate();
}

void TCustomTreeView::SetShowRoot(bool v)
{
    if (v == FShowRoot)
        return;
    FShowRoot = v;
    // Showing the root level shifts labels by one indent, so the widest extent has to be measured
    // again.
    FWidest = -1;
    StructureChanged();
}

void TCustomTreeView::SetIndent(int v)
{
    v = std::max(v, 0);
    if (v == FIndent)
        return;
    FIndent = v;
    FWidest = -1;
    StructureChanged();
}

void TCustomTreeView::SetHideSelection(bool v)
{
    FHideSelection = v;
    Invalidate();
}

void TCustomTreeView::SetRowSelect(bool v)
{
    FRowSelect = v;
    Invalidate();
}

void TCustomTreeView::SetBorderStyle(TFormBorderStyle v) { SetCreationValue(FBorderStyle, v); }

void TCustomTreeView::SetImages(TCustomImageList* v)
{
    if (v == FImages)
        return;
    SetReference(this, FImages, v);
    // Without a window the reference alone is kept, and CreateWnd sends the handle later.
    if (HandleAllocated())
        SendMessage(FHandle, TVM_SETIMAGELIST, TVSIL_NORMAL, LPARAM(v ? v->Handle() : 0));
}

void TCustomTreeView::SetStateImages(TCustomImageList* v)
{
    if (v == FStateImages)
        return;
    SetReference(this, FStateImages, v);
    if (HandleAllocated())
        SendMessage(FHandle, TVM_SETIMAGELIST, TVSIL_STATE, LPARAM(v ? v->Handle() : 0));
}

TCustomImageList* TCustomTreeView::ImageList(int Which) const { return GetImageListObject(FImageHandles[Which]); }

// ---- the hooks descendants override ----

bool TCustomTreeView::CanExpand(TTreeNode* Node)
{
    // Starts as true, so the expansion goes ahead when no handler objects. The other Can methods
    // work the same way.
    bool allow = true;
    OnExpanding(this, Node, allow);
    return allow;
}

bool TCustomTreeView::CanCollapse(TTreeNode* Node)
{
    bool allow = true;
    OnCollapsing(this, Node, allow);
    return allow;
}

bool TCustomTreeView::CanChange(TTreeNode* Node)
{
    bool allow = true;
    OnChanging(this, Node, allow);
    return allow;
}

void TCustomTreeView::Change(TTreeNode* Node) { OnChange(this, Node); }
void TCustomTreeView::Expand(TTreeNode* Node) { OnExpanded(this, Node); }
void TCustomTreeView::Collapse(TTreeNode* Node) { OnCollapsed(this, Node); }
void TCustomTreeView::Delete(TTreeNode* Node) { OnDeletion(this, Node); }
void TCustomTreeView::GetImageIndex(TTreeNode* Node) { OnGetImageIndex(this, Node); }
void TCustomTreeView::GetSelectedIndex(TTreeNode* Node) { OnGetSelectedIndex(this, Node); }

bool TCustomTreeView::CanEdit(TTreeNode* Node)
{
    bool allow = true;
    OnEditing(this, Node, allow);
    return allow;
}

void TCustomTreeView::Edit(const TTVItem& Item)
{
    auto* node = static_cast<TTreeNode*>(Item.hItem);
    if (!Alive(node) || !Item.pszText)
        return;
    // The handler gets a copy it may change; what it leaves there becomes the node's text. It may
    // also delete the node or the view, hence the checks before storing.
    std::string s = Item.pszText;
    TComponentGuard guard(this);
    OnEdited(this, node, s);
    if (guard.Alive() && Alive(node))
        node->SetText(s);
}

// ---- selection and expansion ----

void TCustomTreeView::SetSelected(TTreeNode* v) { SelectNode(v); }

// Null clears the selection. The order is: ask OnChanging, check that node and view survived,
// switch and scroll, then report through OnChange. While the component is loading neither event
// runs. The result is false when the change was refused or the node is gone.
bool TCustomTreeView::SelectNode(TTreeNode* Node)
{
    // Selecting the same node again succeeds without events, which lets callers pass a clamped
    // target freely.
    if (Node == FSelected)
        return true;
    if (Node && !Alive(Node))
        return false;
    TComponentGuard guard(this);
    if (!(ComponentState() & csLoading) && !CanChange(Node))
        return false;
    if (!guard.Alive() || (Node && !Alive(Node)))
        return false;
    TTreeNode* old = FSelected;
    FSelected = Node;
    if (Alive(old))
        InvalidateNode(old);
    if (Node) {
        InvalidateNode(Node);
        EnsureVisible(Node);
    }
    if (!(ComponentState() & csLoading))
        Change(Node);
    return true;
}

// Returns true when the node is or gets into the wanted state, and false when a handler refused,
// the node has nothing to expand, or the node or view was deleted on the way.
bool TCustomTreeView::ExpandNode(TTreeNode* Node, bool Expand)
{
    if (!Alive(Node))
        return false;
    TComponentGuard guard(this);
    if (Expand) {
        if (Node->FExpanded)
            return true;
        if (!Node->HasChildren())
            return false;
        // A handler may use this event to add the children at the last moment, so the child list
        // is tested only afterwards.
        const bool allowed = CanExpand(Node);
        if (!guard.Alive() || !Alive(Node))
            return false;
        if (!allowed || Node->FChildren.empty()) {
            // Nothing to show: the button goes.
            if (Node->FChildren.empty())
                Node->SetHasChildren(false);
            return false;
        }
        Node->FExpanded = true;
        // The rows are marked stale before the event, so a handler asking for rows sees the node
        // expanded.
        StructureChanged();
        this->Expand(Node);
        return true;
    }
    if (!Node->FExpanded)
        return true;
    if (!CanCollapse(Node) || !guard.Alive() || !Alive(Node))
        return false;
    // A collapse hiding the selection selects the collapsed node.
    for (TTreeNode* p = FSelected ? FSelected->FParent : nullptr; p; p = p->FParent)
        if (p == Node) {
            // If this change is refused, the collapse still goes on. The selection then stays on a
            // hidden node, which the key handling treats as having no row.
            SelectNode(Node);
            break;
        }
    if (!guard.Alive() || !Alive(Node))
        return false;
    Node->FExpanded = false;
    StructureChanged();
    Collapse(Node);
    return true;
}

void TCustomTreeView::FullExpand()
{
    // Works on a copy of the roots and checks each one, because the events fired along the way may
    // delete nodes.
    std::vector<TTreeNode*> roots = FItems->FRoots;
    for (TTreeNode* n : roots)
        if (Alive(n))
            n->Expand(true);
}

void TCustomTreeView::FullCollapse()
{
    std::vector<TTreeNode*> roots = FItems->FRoots;
    for (TTreeNode* n : roots)
        if (Alive(n))
            n->Collapse(true);
}

void TCustomTreeView::NodeRemoving(TTreeNode* Node)
{
    if (FEditNode) {
        // Climbing from the edited node finds both the case that it is removed itself and the case
        // that it lies in the removed branch.
        for (TTreeNode* p = FEditNode; p; p = p->FParent)
            if (p == Node) {
                EndEdit(false);
                break;
            }
    }
    bool selectionGoes = false;
    for (TTreeNode* p = FSelected; p; p = p->FParent)
        if (p == Node)
            selectionGoes = true;
    if (!selectionGoes)
        return;
    // The selection moves to the next sibling, else the previous one, else the parent.
    TTreeNode* next = Node->getNextSibling();
    if (!next)
        next = Node->getPrevSibling();
    if (!next)
        next = Node->FParent;
    // A handler may refuse the move. The selection must not keep pointing into the branch being
    // deleted, so it is then cleared without asking.
    if (!SelectNode(next) && FSelected && Alive(FSelected)) {
        for (TTreeNode* p = FSelected; p; p = p->FParent)
            if (p == Node) {
                FSelected = nullptr;
                break;
            }
    }
}

// ---- rows ----

// The rows are made again when next needed (painting, scrolling, queries): adding many nodes costs no
// layout per node.
void TCustomTreeView::StructureChanged()
{
    FRowsValid = false;
    FWidest = -1;
    // During an update only the marks are set; EndUpdate calls this method again and asks for the
    // repaint then.
    if (FUpdateCount > 0 || !HandleAllocated())
        return;
    Invalidate();
}

void TCustomTreeView::EnsureRows()
{
    if (FRowsValid)
        return;
    FRows.clear();
    // The stack gives back the last entry first, so roots and children are pushed in reverse to
    // come out in display order. Children of collapsed nodes are left out.
    std::vector<TTreeNode*> stack(FItems->FRoots.rbegin(), FItems->FRoots.rend());
    while (!stack.empty()) {
        TTreeNode* n = stack.back();
        stack.pop_back();
        n->FRow = int(FRows.size());
        FRows.push_back(n);
        if (n->FExpanded)
            for (auto it = n->FChildren.rbegin(); it != n->FChildren.rend(); ++it)
                stack.push_back(*it);
    }
    // Set before the scrolling below, so that a call coming back here from it returns at once
    // instead of building the rows again.
    FRowsValid = true;
    if (HandleAllocated()) {
        // Passing the present position back in clamps it to the new list. With 8 rows visible, a
        // top row of 42 becomes 2 when 50 rows shrink to 10.
        ScrollTo(FTopRow, FHScroll);
        // Needed as well, because ScrollTo leaves the scroll bars alone when the position does not
        // change, while the number of rows may have.
        UpdateScrollState();
    }
}

int TCustomTreeView::RowCount()
{
    EnsureRows();
    return int(FRows.size());
}

TTreeNode* TCustomTreeView::RowNode(int Row)
{
    EnsureRows();
    return (Row >= 0 && Row < int(FRows.size())) ? FRows[size_t(Row)] : nullptr;
}

int TCustomTreeView::RowHeight()
{
    // Zero means not measured; a font change resets it. The row then takes the taller of text and
    // image plus 2 pixels: a 16 pixel line with 24 pixel images gives 26.
    if (FFontHeight <= 0)
        FFontHeight = FontLineHeight(Font());
    int h = FFontHeight;
    if (TCustomImageList* l = ImageList(TVSIL_NORMAL))
        h = std::max(h, l->Height());
    return h + 2;
}

// Counts whole rows only: a client height of 97 with rows of 18 gives 5, although part of a sixth
// shows.
int TCustomTreeView::VisibleCount() { return std::max(ClientHeight() / RowHeight(), 0); }

int TCustomTreeView::TextWidth(TTreeNode* Node)
{
    if (Node->FWidth < 0) {
        TSize sz;
        {
            // Measured on a DC that does not belong to this control, so widths can be asked for
            // before the control has a window.
            TWindowDC dc(0);
            TObjectSelection font(dc, Font()->Handle());
            GetTextExtentPoint32(dc, Node->FText, &sz);
        }
        Node->FWidth = sz.cx;
    }
    return Node->FWidth;
}

// The label's left edge without the horizontal scroll.
int TCustomTreeView::LabelLeft(const TTreeNode* Node)
{
    // For a node at level 2 with the root level shown, an indent of 20 and images 16 wide, the
    // label starts at 3 * 20 + 16 + 3 = 79.
    const int depth = Node->Level() + (FShowRoot ? 1 : 0);
    int x = depth * FIndent;
    if (TCustomImageList* l = ImageList(TVSIL_NORMAL))
        x += l->Width() + 3;
    return x;
}

TRect TCustomTreeView::NodeRect(const TTreeNode* Node, bool TextOnly)
{
    // Nodes in a collapsed branch have no row of their own and a possibly old FRow, so they get an
    // empty rectangle.
    if (!Alive(Node) || !Node->IsVisible())
        return TRect{};
    EnsureRows();
    const int rh = RowHeight();
    // Relative to the first row shown, so rows scrolled off the top get negative coordinates.
    const int top = (Node->FRow - FTopRow) * rh;
    if (!TextOnly)
        return Rect(0, top, ClientWidth(), top + rh);
    const int left = LabelLeft(Node) - FHScroll;
    // The 4 extra pixels are the room around the text, which PaintNode starts 2 pixels in.
    // UpdateScrollState adds the same 4, and the two must agree.
    return Rect(left, top, left + TextWidth(const_cast<TTreeNode*>(Node)) + 4, top + rh);
}

void TCustomTreeView::InvalidateNode(TTreeNode* Node)
{
    // With stale rows the node's place is unknown, and nothing is lost by returning:
    // StructureChanged repaints the whole view, after the update if one is open.
    if (!HandleAllocated() || !FRowsValid || !Node || !Node->IsVisible())
        return;
    TRect r = NodeRect(Node, false);
    if (!r.IsEmpty())
        InvalidateRect(FHandle, &r, FALSE);
}

TTreeNode* TCustomTreeView::GetNodeAt(int X, int Y)
{
    (void)X;
    // Division rounds towards zero, so without this test a point just above the client area would
    // hit the top row.
    if (Y < 0)
        return nullptr;
    return RowNode(FTopRow + Y / RowHeight());
}

TTreeNode* TCustomTreeView::TopItem() { return RowNode(FTopRow); }

void TCustomTreeView::SetTopItem(TTreeNode* v)
{
    if (Alive(v) && v->IsVisible()) {
        EnsureRows();
        // ScrollTo clamps the row, so a node near the end may come into view without becoming the
        // top one.
        ScrollTo(v->FRow, FHScroll);
    }
}

void TCustomTreeView::UpdateScrollState()
{
    if (!HandleAllocated())
        return;
    // Measuring every row is slow in a large tree, so it happens only after a change has set the
    // width to -1.
    if (FWidest < 0) {
        FWidest = 0;
        for (TTreeNode* n : FRows)
            FWidest = std::max(FWidest, LabelLeft(n) + TextWidth(n) + 4);
    }
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    // The upper limit is inclusive: 10 rows run from 0 to 9. The horizontal range below, in
    // pixels, follows the same rule.
    si.nMax = std::max(int(FRows.size()) - 1, 0);
    si.nPage = UINT(VisibleCount());
    si.nPos = FTopRow;
    ::SetScrollInfo(FHandle, SB_VERT, &si, FALSE);
    si.nMax = std::max(FWidest - 1, 0);
    si.nPage = UINT(ClientWidth());
    si.nPos = FHScroll;
    ::SetScrollInfo(FHandle, SB_HORZ, &si, FALSE);
}

void TCustomTreeView::ScrollTo(int Top, int HScroll)
{
    // Uses FRows as it stands, without EnsureRows, because EnsureRows itself calls this method.
    // Other callers bring the rows up to date or check FRowsValid first.
    const int rows = int(FRows.size());
    Top = std::clamp(Top, 0, std::max(rows - VisibleCount(), 0));
    // The width has to be known before the clamp. Left at -1, it would force the horizontal
    // position to 0.
    if (FWidest < 0)
        UpdateScrollState();
    HScroll = std::clamp(HScroll, 0, std::max(FWidest - ClientWidth(), 0));
    if (Top == FTopRow && HScroll == FHScroll)
        return;
    // The editor lies at fixed bounds over its label and would stay behind when the rows move, so
    // scrolling cancels the edit.
    if (FEditNode)
        EndEdit(false);
    FTopRow = Top;
    FHScroll = HScroll;
    Invalidate();
    UpdateScrollState();
}

void TCustomTreeView::EnsureVisible(TTreeNode* Node)
{
    if (!HandleAllocated() || !Node->IsVisible())
        return;
    EnsureRows();
    // At least one row, so that a window lower than a row still scrolls to the node itself. With
    // 10 rows visible from row 5, row 20 makes 11 the top row and so appears last.
    const int vis = std::max(VisibleCount(), 1);
    if (Node->FRow < FTopRow)
        ScrollTo(Node->FRow, FHScroll);
    else if (Node->FRow >= FTopRow + vis)
        ScrollTo(Node->FRow - vis + 1, FHScroll);
}

// ---- label editing ----

bool TCustomTreeView::EditNode(TTreeNode* Node)
{
    if (FReadOnly || !Alive(Node) || !HandleAllocated())
        return false;
    // Only one label is edited at a time. The text of an earlier edit is stored before the new one
    // begins.
    EndEdit(true);
    TComponentGuard guard(this);
    if (!CanEdit(Node) || !guard.Alive() || !Alive(Node))
        return false;
    // Comes before FEditNode is set, because this may scroll, and ScrollTo cancels an edit in
    // progress.
    Node->MakeVisible();
    if (!Alive(Node))
        return false;
    // The editor is made at the first edit and then reused; between edits it is only hidden. It
    // reports the end of editing through the callback.
    if (!FEditor) {
        FEditor = new TLabelEditor(this, [this](bool commit) { EndEdit(commit); });
        FEditor->SetParent(this);
    }
    TRect r = NodeRect(Node, true);
    // A short or empty label still gets 50 pixels to type in.
    r.Right = std::max(r.Right, r.Left + 50);
    FEditor->SetBounds(r.Left, r.Top, r.Width(), std::max(r.Height(), FFontHeight + 4));
    FEditor->SetText(Node->FText);
    // EndEdit ignores calls while this is null, so it is set before the editor is shown and able
    // to report back.
    FEditNode = Node;
    FEditor->SetVisible(true);
    FEditor->SelectAll();
    FEditor->SetFocus();
    return true;
}

void TCustomTreeView::EndEdit(bool Commit)
{
    // Hiding the editor or moving the focus can bring a second call while the first is still
    // running; FEnding turns it away.
    if (!FEditNode || FEnding || !FEditor)
        return;
    FEnding = true;
    TTreeNode* node = FEditNode;
    // Text and focus state are taken before the editor is hidden.
    const std::string text = FEditor->Text();
    FEditNode = nullptr;
    const bool hadFocus = FEditor->Focused();
    FEditor->SetVisible(false);
    // The view takes the focus back only from its editor. If the user moved to another control,
    // the focus stays there.
    if (hadFocus && CanFocus())
        SetFocus();
    // Released before the text is stored, so that an OnEdited handler can start or end another
    // edit.
    FEnding = false;
    if (Commit && Alive(node)) {
        TTVItem tvi;
        tvi.hItem = node;
        tvi.pszText = text.c_str();
        Edit(tvi);
    }
}

// ---- painting ----

void TCustomTreeView::PaintNode(HDC DC, TTreeNode* Node, int Row, TCanvas* Canvas)
{
    const int rh = RowHeight();
    const int top = (Row - FTopRow) * rh;
    const int yc = top + rh / 2;
    const bool selected = Node == FSelected;
    const bool focusedView = Focused();
    // Without the focus the selection is drawn only when HideSelection is off, and then in grey
    // rather than in the highlight colour.
    const bool showSel = selected && (focusedView || !FHideSelection);
    TCustomDrawState state = 0;
    if (selected)
        state |= cdsSelected;
    if (selected && focusedView)
        state |= cdsFocused;
    bool paintImages = true;
    TComponentGuard guard(this);
    if (OnAdvancedCustomDrawItem.Assigned()) {
        // Brush and font are preset to the colours the normal drawing would use, so a handler that
        // draws the row itself matches the rest of the view.
        Canvas->Brush()->SetStyle(bsSolid);
        Canvas->Brush()->SetColor(showSel ? (focusedView ? clHighlight : clBtnFace) : FColor);
        const TColor fore = showSel && focusedView ? clHighlightText : Font()->Color();
        if (Canvas->Font()->Color() != fore)
            Canvas->Font()->SetColor(fore);
        bool def = true;
        OnAdvancedCustomDrawItem(this, Node, state, cdPrePaint, paintImages, def);
        // A handler that clears def has drawn the row, so everything below is skipped, the
        // post-paint event too.
        if (!guard.Alive() || !Alive(Node) || !def)
            return;
    }
    const int depth = Node->Level() + (FShowRoot ? 1 : 0);
    // The middle of the indent column just left of the node's image or label: with an indent of 20
    // and no scrolling, depth 1 gives 10 and depth 2 gives 30. OnExpandButton uses the same
    // formula, so a change here belongs there too.
    const int bx = (depth - 1) * FIndent + FIndent / 2 - FHScroll;
    // Lines: dotted, for this node and for the ancestors that have siblings below.
    if (FShowLines) {
        TOwnedGdiHandle pen(CreatePen(PS_DOT, 1, ColorToRGB(clGray)));
        TObjectSelection selection(DC, pen);
        SetBkMode(DC, TRANSPARENT);
        const int lineEnd = depth * FIndent - FHScroll;
        if (depth > 0) {
            MoveToEx(DC, bx, yc, nullptr);
            LineTo(DC, lineEnd, yc);
            // The very first root has nothing above it, so its vertical line starts at the middle
            // of the row.
            const bool first = !Node->FParent && Node == FItems->GetFirstNode();
            MoveToEx(DC, bx, first ? yc : top, nullptr);
            LineTo(DC, bx, Node->getNextSibling() ? top + rh : yc);
        }
        int x = bx;
        // Moves one column left for each ancestor. The line goes on through this row only if that
        // ancestor has a later sibling to lead to; the column of the roots counts only when the
        // root level is shown.
        for (TTreeNode* p = Node->FParent; p; p = p->FParent) {
            x -= FIndent;
            if (p->getNextSibling() && (p->FParent || FShowRoot)) {
                MoveToEx(DC, x, top, nullptr);
                LineTo(DC, x, top + rh);
            }
        }
    }
    if (FShowButtons && Node->HasChildren() && depth > 0) {
        TRect box = Bounds(bx - 4, yc - 4, 9, 9);
        FillColor(DC, box, FColor);
        FrameRect(DC, &box, TOwnedGdiHandle(CreateSolidBrush(ColorToRGB(clGray))));
        TOwnedGdiHandle pen(CreatePen(PS_SOLID, 1, ColorToRGB(clWindowText)));
        TObjectSelection selection(DC, pen);
        MoveToEx(DC, bx - 2, yc, nullptr);
        LineTo(DC, bx + 3, yc);
        // The horizontal stroke alone is the minus of an expanded node; the vertical one makes it
        // a plus.
        if (!Node->FExpanded) {
            MoveToEx(DC, bx, yc - 2, nullptr);
            LineTo(DC, bx, yc + 3);
        }
    }
    TCustomImageList* images = ImageList(TVSIL_NORMAL);
    if (images && paintImages) {
        // The event runs just before the index is read, so a handler can choose the image at paint
        // time. It may also delete the node, hence the check after it.
        if (selected)
            GetSelectedIndex(Node);
        else
            GetImageIndex(Node);
        if (!guard.Alive() || !Alive(Node))
            return;
        const int index = selected ? Node->FSelectedIndex : Node->FImageIndex;
        if (index >= 0 && index < images->Count())
            ImageList_DrawEx(images->Handle(), index, DC, depth * FIndent - FHScroll, top + (rh - images->Height()) / 2, 0,
                             0, CLR_NONE, CLR_NONE, 0);
    }
    TRect label = NodeRect(Node, true);
    TRect fill = FRowSelect ? Rect(0, label.Top, ClientWidth(), label.Bottom) : label;
    if (showSel) {
        FillColor(DC, fill, focusedView ? clHighlight : clBtnFace);
    }
    SetBkMode(DC, TRANSPARENT);
    SetTextColor(DC, ColorToRGB(showSel && focusedView ? clHighlightText : Font()->Color()));
    TRect t = label;
    t.Left += 2;
    DrawText(DC, Node->FText, -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (selected && focusedView && !(FEditor && FEditor->Focused()))
        ::DrawFocusRect(DC, &fill);
    if (OnAdvancedCustomDrawItem.Assigned()) {
        bool def = true;
        OnAdvancedCustomDrawItem(this, Node, state, cdPostPaint, paintImages, def);
    }
}

void TCustomTreeView::Paint(HDC DC)
{
    EnsureRows();
    TRect client = ClientRect();
    FillColor(DC, client, FColor);
    TControlCanvas* canvas = static_cast<TControlCanvas*>(Canvas());
    TCanvasOnDC bound(canvas, DC);
    canvas->Font()->Assign(Font());
    HGDIOBJ oldFont = SelectObject(DC, Font()->Handle());
    TRect clip;
    GetClipBox(DC, &clip);
    const int rh = RowHeight();
    TComponentGuard guard(this);
    // Starts at the first row the clip box touches and stops below the last one, so a small
    // repaint in a large tree costs little. The row count is read again on each turn, as handlers
    // may change the tree.
    for (int row = FTopRow + std::max(clip.Top / rh, 0); row < int(FRows.size()); ++row) {
        if ((row - FTopRow) * rh >= clip.Bottom)
            break;
        PaintNode(DC, FRows[size_t(row)], row, canvas);
        if (!guard.Alive())
            return;
        // A drawing handler may have changed the structure. FRows could then hold deleted nodes,
        // so it is rebuilt before the next row is taken from it.
        if (!FRowsValid)
            EnsureRows();
    }
    SelectObject(DC, oldFont);
}

// ---- input ----

void TCustomTreeView::DblClick() { TWinControl::DblClick(); }

void TCustomTreeView::KeyPress(char32_t& Key)
{
    TWinControl::KeyPress(Key);
    // Control characters are not searched for, and plus, minus and asterisk are left out because
    // those keypad keys expand and collapse in WMKeyDown.
    if (Key < 32 || Key == 127 || Key == '+' || Key == '-' || Key == '*')
        return;
    EnsureRows();
    const int rows = int(FRows.size());
    if (rows == 0)
        return;
    const bool extend = FTypeAhead.Add(Key, GetTickCount());
    const int cur = FSelected && FSelected->IsVisible() ? FSelected->FRow : -1;
    // A longer prefix is tried from the current row, which may still match. A new search starts
    // one row further, so typing the same letter again can move on to the next match; from the
    // last row it wraps to 0.
    const int start = cur < 0 ? 0 : (extend ? cur : (cur + 1) % rows);
    for (int k = 0; k < rows; ++k) {
        TTreeNode* n = FRows[size_t((start + k) % rows)];
        if (FTypeAhead.Matches(n->FText)) {
            SelectNode(n);
            break;
        }
    }
    Key = 0;
}

void TCustomTreeView::Dispatch(TMessage& Message)
{
    if (DispatchViewBasics(this, Message))
        return;
    switch (Message.Msg) {
    case CM_FONTCHANGED:
        FFontHeight = 0;
        TWinControl::Dispatch(Message);
        // Goes through all nodes, not just the rows, since hidden nodes keep measured widths too.
        for (TTreeNode* n = FItems->GetFirstNode(); n; n = n->GetNext())
            n->FWidth = -1;
        FWidest = -1;
        StructureChanged();
        Invalidate();
        return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        TWinControl::Dispatch(Message);
        // The selected row is painted differently with and without the focus, so it alone needs a
        // repaint.
        if (Alive(FSelected))
            InvalidateNode(FSelected);
        return;
    default: TWinControl::Dispatch(Message);
    }
}

// Answers the TVM_* messages of a native tree view from the view's own data, so code that talks to
// the window by message sees the same tree as code that calls the methods.
void TCustomTreeView::DefaultHandler(TMessage& Message)
{
    if (RouteViewInput(this, Message))
        return;
    switch (Message.Msg) {
    case TVM_EXPAND: return TVMExpand(Message);
    case TVM_GETITEMRECT: return TVMGetItemRect(Message);
    case TVM_GETCOUNT: Message.Result = FItems->Count(); return;
    case TVM_GETINDENT: Message.Result = FIndent; return;
    case TVM_SETINDENT: return SetIndent(int(Message.WParam));
    case TVM_GETIMAGELIST: return TVMGetImageList(Message);
    case TVM_SETIMAGELIST: return TVMSetImageList(Message);
    case TVM_GETNEXTITEM: return TVMGetNextItem(Message);
    case TVM_SELECTITEM: return TVMSelectItem(Message);
    case TVM_GETEDITCONTROL: Message.Result = LRESULT(FEditNode && FEditor ? FEditor->Handle() : 0); return;
    case TVM_GETVISIBLECOUNT: Message.Result = VisibleCount(); return;
    case TVM_HITTEST: return TVMHitTest(Message);
    case TVM_ENSUREVISIBLE: return TVMEnsureVisible(Message);
    // A nonzero wParam means cancel, so it is turned round into the commit flag.
    case TVM_ENDEDITLABELNOW: return EndEdit(Message.WParam == 0);
    case TVM_GETITEMHEIGHT: Message.Result = RowHeight(); return;
    case TVM_EDITLABELW: return TVMEditLabel(Message);
    default: TWinControl::DefaultHandler(Message);
    }
}

namespace {

// The node a TVM_* message carries in its lParam (not yet checked).
TTreeNode* NodeArg(const TMessage& Message) { return static_cast<TTreeNode*>(reinterpret_cast<void*>(Message.LParam)); }

} // namespace

int TCustomTreeView::NodeDepth(const TTreeNode* Node) const { return Node->Level() + (FShowRoot ? 1 : 0); }

bool TCustomTreeView::OnExpandButton(int Depth, int X) const
{
    const int bx = (Depth - 1) * FIndent + FIndent / 2 - FHScroll;
    // Looks at the horizontal position only, as the caller has already found the row. The zone is
    // 11 pixels wide, slightly more than the 9 pixel box.
    return X >= bx - 5 && X <= bx + 5;
}

void TCustomTreeView::WMSize(TMessage& Message)
{
    TWinControl::DefaultHandler(Message);
    // A larger window may show more rows than are left below the top one, so the position is
    // clamped again. Stale rows are skipped, because EnsureRows does the same when it builds them.
    if (FRowsValid) {
        ScrollTo(FTopRow, FHScroll);
        UpdateScrollState();
    }
    Invalidate();
}

// A press on a node's button toggles it; on its label (or anywhere on its row with RowSelect) selects it
// (a right press only with RightClickSelect); a double click also toggles it.
void TCustomTreeView::WMMouseDown(TMessage& Message)
{
    // A press outside the editor accepts the text typed so far.
    if (FEditNode)
        EndEdit(true);
    if (!FocusOnClick())
        return;
    const TPoint p = LParamToPoint(Message.LParam);
    TTreeNode* node = GetNodeAt(p.X, p.Y);
    if (!node)
        return;
    const int depth = NodeDepth(node);
    TComponentGuard guard(this);
    if (Message.Msg == WM_LBUTTONDOWN && FShowButtons && node->HasChildren() && depth > 0 &&
        OnExpandButton(depth, p.X)) {
        ExpandNode(node, !node->FExpanded);
        return;
    }
    // The area left of the image belongs to lines and buttons and does not select, unless the
    // whole row does.
    if (p.X < depth * FIndent - FHScroll && !FRowSelect)
        return;
    if (Message.Msg == WM_RBUTTONDOWN && !FRightClickSelect)
        return;
    SelectNode(node);
    // The selection events may have deleted the node or the view, so both are checked before
    // toggling.
    if (Message.Msg == WM_LBUTTONDBLCLK && guard.Alive() && Alive(node))
        ExpandNode(node, !node->FExpanded);
}

void TCustomTreeView::WMKeyDown(TMessage& Message)
{
    EnsureRows();
    const WORD key = WORD(Message.WParam);
    TTreeNode* sel = Alive(FSelected) ? FSelected : nullptr;
    const int rows = int(FRows.size());
    if (key == VK_F2) {
        EditNode(sel);
        return;
    }
    if (rows == 0) {
        TWinControl::DefaultHandler(Message);
        return;
    }
    const int cur = sel && sel->IsVisible() ? sel->FRow : -1;
    // One row less than fits, so that a row of the old page stays in sight.
    const int page = std::max(VisibleCount() - 1, 1);
    int target = -2;
    switch (key) {
    // Without a visible selection the up and down keys start at the first row.
    case VK_UP: target = cur < 0 ? 0 : cur - 1; break;
    case VK_DOWN: target = cur < 0 ? 0 : cur + 1; break;
    case VK_PRIOR: target = cur - page; break;
    case VK_NEXT: target = cur + page; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = rows - 1; break;
    case VK_LEFT:
        // The left key first collapses an expanded node and only then moves to the parent. The
        // right key mirrors this: expand first, then go to the first child.
        if (sel && sel->FExpanded)
            ExpandNode(sel, false);
        else if (sel && sel->FParent)
            SelectNode(sel->FParent);
        return;
    case VK_RIGHT:
        if (sel && sel->HasChildren() && !sel->FExpanded)
            ExpandNode(sel, true);
        else if (sel && sel->FExpanded && !sel->FChildren.empty())
            SelectNode(sel->FChildren.front());
        return;
    case VK_ADD:
        if (sel)
            ExpandNode(sel, true);
        return;
    case VK_SUBTRACT:
        if (sel)
            ExpandNode(sel, false);
        return;
    case VK_MULTIPLY:
        if (sel)
            sel->Expand(true);
        return;
    default: TWinControl::DefaultHandler(Message); return;
    }
    // Moves past either end stop at the end row: up from row 0 gives -1, which becomes 0, and
    // selecting the same node again fires no events.
    SelectNode(RowNode(std::clamp(target, 0, rows - 1)));
}

void TCustomTreeView::WMMouseWheel(TMessage& Message)
{
    const int notches = GET_WHEEL_DELTA_WPARAM(Message.WParam) / WHEEL_DELTA;
    EnsureRows();
    // Three rows for each notch; turning the wheel away from the user is positive and scrolls up.
    // A delta of 240 is two notches, so the top row moves back by 6.
    ScrollTo(FTopRow - 3 * notches, FHScroll);
    Message.Result = 1;
}

// Relative to the view's own position: rows vertically, pixels horizontally.
void TCustomTreeView::WMScroll(TMessage& Message)
{
    EnsureRows();
    const bool vert = Message.Msg == WM_VSCROLL;
    const int line = vert ? 1 : std::max(FFontHeight / 2, 1);
    const int page = vert ? std::max(VisibleCount(), 1) : std::max(ClientWidth(), 1);
    int next;
    if (!ScrollTarget(LOWORD(Message.WParam), vert ? FTopRow : FHScroll, line, page, int(Message.WParam >> 16),
                      INT32_MAX / 2, next))
        return;
    // ScrollTo clamps to the real range, so the loose upper limit passed to ScrollTarget is
    // enough.
    if (vert)
        ScrollTo(next, FHScroll);
    else
        ScrollTo(FTopRow, next);
}

void TCustomTreeView::TVMExpand(TMessage& Message)
{
    TTreeNode* node = NodeArg(Message);
    if (!Alive(node))
        return;
    // The low two bits hold the action; flags above them are dropped. Toggle expands a collapsed
    // node and collapses an expanded one.
    const UINT code = UINT(Message.WParam) & 3;
    const bool expand = code == TVE_EXPAND || (code == TVE_TOGGLE && !node->FExpanded);
    Message.Result = ExpandNode(node, expand) ? TRUE : FALSE;
}

// The item comes in the first bytes of the rectangle; wParam asks for the label alone.
void TCustomTreeView::TVMGetItemRect(TMessage& Message)
{
    auto* r = reinterpret_cast<TRect*>(Message.LParam);
    if (!r)
        return;
    HTREEITEM item = nullptr;
    // The handle is copied out before the rectangle is written over it. A byte copy avoids reading
    // the rectangle through a pointer of another type.
    std::memcpy(&item, r, sizeof item);
    auto* node = static_cast<TTreeNode*>(item);
    if (!Alive(node) || !node->IsVisible()) {
        Message.Result = FALSE;
        return;
    }
    *r = NodeRect(node, Message.WParam != 0);
    Message.Result = TRUE;
}

void TCustomTreeView::TVMGetImageList(TMessage& Message)
{
    const WPARAM which = Message.WParam;
    Message.Result = LRESULT(int(which) >= 0 && int(which) < 3 ? FImageHandles[which] : 0);
}

void TCustomTreeView::TVMSetImageList(TMessage& Message)
{
    if (!SwapViewImageHandle(FImageHandles, Message))
        return;
    // The image size enters both the row height and the left edge of the labels, so widths, rows
    // and scroll bars are all worked out again.
    FWidest = -1;
    StructureChanged();
    Invalidate();
}

void TCustomTreeView::TVMGetNextItem(TMessage& Message)
{
    TTreeNode* node = NodeArg(Message);
    TTreeNode* r = nullptr;
    // The root, the selection and the top row can be asked for without a node. The other relations
    // start from the node in lParam, and a dead or null one gives 0.
    switch (UINT(Message.WParam)) {
    case TVGN_ROOT: r = FItems->GetFirstNode(); break;
    case TVGN_CARET: r = FSelected; break;
    case TVGN_FIRSTVISIBLE: r = TopItem(); break;
    default:
        if (!Alive(node))
            break;
        switch (UINT(Message.WParam)) {
        case TVGN_NEXT: r = node->getNextSibling(); break;
        case TVGN_PREVIOUS: r = node->getPrevSibling(); break;
        case TVGN_PARENT: r = node->FParent; break;
        case TVGN_CHILD: r = node->getFirstChild(); break;
        case TVGN_NEXTVISIBLE: r = node->GetNextVisible(); break;
        case TVGN_PREVIOUSVISIBLE: r = node->GetPrevVisible(); break;
        default: break;
        }
    }
    Message.Result = LRESULT(r);
}

void TCustomTreeView::TVMSelectItem(TMessage& Message)
{
    TTreeNode* node = NodeArg(Message);
    // A null or dead handle clears the selection, as selecting nothing is a valid request. For the
    // top row SetTopItem does its own check.
    if (UINT(Message.WParam) == TVGN_CARET)
        Message.Result = SelectNode(Alive(node) ? node : nullptr) ? TRUE : FALSE;
    else if (UINT(Message.WParam) == TVGN_FIRSTVISIBLE)
        SetTopItem(node);
}

void TCustomTreeView::TVMHitTest(TMessage& Message)
{
    auto* info = reinterpret_cast<TVHITTESTINFO*>(Message.LParam);
    if (!info)
        return;
    TTreeNode* node = GetNodeAt(info->pt.X, info->pt.Y);
    info->hItem = node;
    info->flags = TVHT_NOWHERE;
    if (node) {
        TRect label = NodeRect(node, true);
        const int depth = NodeDepth(node);
        // The zones are tested in a fixed order, since each test relies on the earlier ones having
        // failed: what is neither label, right of it nor button is image from the indent onwards,
        // and plain indent before it.
        if (info->pt.X >= label.Left && info->pt.X < label.Right)
            info->flags = TVHT_ONITEMLABEL;
        else if (info->pt.X >= label.Right)
            info->flags = TVHT_ONITEMRIGHT;
        else if (node->HasChildren() && OnExpandButton(depth, info->pt.X))
            info->flags = TVHT_ONITEMBUTTON;
        else if (info->pt.X >= depth * FIndent - FHScroll)
            info->flags = TVHT_ONITEMICON;
        else
            info->flags = TVHT_ONITEMINDENT;
    }
    Message.Result = LRESULT(node);
}

void TCustomTreeView::TVMEnsureVisible(TMessage& Message)
{
    TTreeNode* node = NodeArg(Message);
    // MakeVisible also expands collapsed ancestors, which scrolling alone would not do.
    if (Alive(node))
        node->MakeVisible();
}

void TCustomTreeView::TVMEditLabel(TMessage& Message)
{
    // EditNode checks the handle itself, so a dead node gives 0, as does an edit that a handler
    // refused.
    Message.Result = EditNode(NodeArg(Message)) && FEditor ? LRESULT(FEditor->Handle()) : 0;
}
