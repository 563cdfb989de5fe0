// The class library's common controls: TProgressBar, the list view with its header, the tree view and
// the page control with its tab scroller.
#pragma once

#include <memory>
#include <string>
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
