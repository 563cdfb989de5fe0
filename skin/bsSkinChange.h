// bsSkinChange: how a skin change reaches the controls of a form. Every skinned control (on the control
// bases or not: labels, bevels, splitters, edits, list and tree views, page controls) answers the walk
// through TbsSkinChangeClient; the form frame runs the walk over its form when the skin data announces a
// change (SKINMSG_BEFORE_CHANGE, then SKINMSG_CHANGE).
#pragma once

#include "Controls.h"

class TbsSkinData;

// What the skin-change walk asks of a skinned control.
class TbsSkinChangeClient {
public:
    virtual ~TbsSkinChangeClient() = default;
    // The skin data the control draws from (null: none).
    virtual TbsSkinData* SkinChangeData() const = 0;
    // Before the skin data reloads. The controls on the windowed bases forget their entry here, so that
    // nothing reads the old skin's entries; the others have nothing to forget.
    virtual void SkinChangeBefore() {}
    // After it reloaded: the control reads its entry again, takes the size the entry fixes and repaints.
    virtual void SkinChangeApply() = 0;
};

// The walk over Root and every control below it (parents before their children, each parent's controls
// in their order): for SKINMSG_BEFORE_CHANGE every client's SkinChangeBefore, for SKINMSG_CHANGE its
// SkinChangeApply, for the clients that draw from SkinData, or for all clients when SkinData is null.
// The clients are listed first; one freed by an earlier client's change is skipped. Other message numbers
// do nothing.
// OwnWalkForms: the walk answers a skin data's broadcast, which every form receives. A form below Root whose
// skin frame runs this walk over its own controls on that broadcast is left out of Root's walk, so that
// each control takes each step once.
void SkinChangeWalk(TWinControl* Root, unsigned Msg, TbsSkinData* SkinData, bool OwnWalkForms = false);
