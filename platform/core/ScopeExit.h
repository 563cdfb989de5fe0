// TScopeExit: a clean-up step run when a scope ends, also when an exception passes.
#pragma once

#include <utility>

// Runs Action once when the scope ends, unless Release() was called first (the clean-up belongs to a failure
// only, and the work succeeded). The action must not throw.
template <class F>
class TScopeExit {
public:
    explicit TScopeExit(F Action) : FAction(std::move(Action)) {}
    ~TScopeExit()
    {
        if (FActive)
            FAction();
    }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;

    void Release() { FActive = false; }

private:
    F FAction;
    bool FActive = true;
};
