// formshot --x11: the forms on an X display.
#include <cstdio>

#include "FormShot.h"

int RunX11(const TShotOptions&, bool, double)
{
    std::fprintf(stderr, "formshot: --x11 is not available\n");
    return 1;
}
