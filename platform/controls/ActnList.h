// Actions: the model of commands that controls and menu items share (caption, state, execution).
#pragma once

#include <functional>
#include <vector>

#include "Classes.h"
#include "Method.h"

// Declares the command model: an action holds the state, a list collects actions, and a link
// connects one action to one client. They refer to each other through plain, non-owning pointers.
// SetAction enters a link in the action's FLinks, and SetActionList moves an action from one list
// to another. State changes travel from action through link to client, execution from client
// through link to action.
class TCustomImageList;
class TActionList;
class TActionLink;

class TBasicAction : public TComponent {
    DECLARE_CLASS(TBasicAction, TComponent)
public:
    explicit TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}
    ~TBasicAction() override;
    // Runs OnExecute; false when nothing handled it.
    virtual bool Execute();
    // Runs OnUpdate; false when unassigned.
    virtual bool Update();
    TComponent* ActionComponent() const { return FActionComponent; }
    // TActionLink::Execute sets this for the duration of the call and clears it afterwards, so an
    // OnExecute handler can ask which component started the action.
    void SetActionComponent(TComponent* c) { FActionComponent = c; }
    TNotifyEvent OnExecute;
    TNotifyEvent OnUpdate;

protected:
    friend class TActionLink;
    void Change();
    void RegisterLink(TActionLink* l);
    void UnregisterLink(TActionLink* l);
    // Holds no duplicates, because RegisterLink searches first. A link leaves through its
    // destructor or a SetAction to something else.
    std::vector<TActionLink*> FLinks;
    TComponent* FActionComponent = nullptr;
};

class TCustomAction : public TBasicAction {
    DECLARE_CLASS(TCustomAction, TBasicAction)
public:
    explicit TCustomAction(TComponent* AOwner) : TBasicAction(AOwner) {}
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& v);
    bool Checked() const { return FChecked; }
    void SetChecked(bool v);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int v);
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& v);
    uint16_t ShortCut() const { return FShortCut; }
    void SetShortCut(uint16_t v);
    int GroupIndex() const { return FGroupIndex; }
    // Stores the number only: no link is notified and no check mark changes. Grouping applies to
    // values above 0, among actions of the same list.
    void SetGroupIndex(int v) { FGroupIndex = v; }
    TActionList* ActionList() const { return FActionList; }
    void SetActionList(TActionList* v);
    // Updates and tests the enabled state before the inherited call, so false can mean disabled as
    // well as unhandled.
    bool Execute() override;

private:
    std::string FCaption, FHint;
    bool FChecked = false, FEnabled = true, FVisible = true;
    int FImageIndex = -1;
    uint16_t FShortCut = 0;
    int FGroupIndex = 0;
    TActionList* FActionList = nullptr;
};

class TAction : public TCustomAction {
    DECLARE_CLASS(TAction, TCustomAction)
public:
    explicit TAction(TComponent* AOwner) : TCustomAction(AOwner) {}
};

class TActionList : public TComponent {
    DECLARE_CLASS(TActionList, TComponent)
public:
    explicit TActionList(TComponent* AOwner) : TComponent(AOwner) {}
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* v) { FImages = v; }
    int ActionCount() const { return int(FActions.size()); }
    TCustomAction* Actions(int i) const;
    // Changes only the list's side; SetActionList also sets the action's own pointer.
    void AddAction(TCustomAction* a);
    void RemoveAction(TCustomAction* a);
    TNotifyEvent OnChange;

private:
    TCustomImageList* FImages = nullptr;
    std::vector<TCustomAction*> FActions;
};

// Links a client (control or menu item) to an action: the action's changes reach the client through
// OnChange (ActionChange(Sender, CheckDefaults)); the client's click executes the action.
class TActionLink {
public:
    explicit TActionLink(TObject* Client) : FClient(Client) {}
    ~TActionLink();
    TBasicAction* Action() const { return FAction; }
    // Leaves the old action before joining the new one; null just detaches.
    void SetAction(TBasicAction* a);
    bool Execute(TComponent* Component);
    bool Update();
    TObject* Client() const { return FClient; }
    // May stay empty, as TBasicAction::Change tests it before calling.
    std::function<void(TBasicAction* Sender)> OnChange;

private:
    friend class TBasicAction;
    TObject* FClient;
    TBasicAction* FAction = nullptr;
};
