// The shell fixture on a shown headless test form (the skinned-control suites' form and helpers).
#pragma once

#include "ShellTestSupport.h"

#include "SkinCtlTestSupport.h"

// The shell fixture on a shown headless test form.
class TShellViewFixture : public TShellFixtureOf<TSkinCtlFixture> {
protected:
    template <class T>
    T* View(int X, int Y, int W, int H)
    {
        return Make<T>(Form, TRect{X, Y, X + W, Y + H});
    }
};
