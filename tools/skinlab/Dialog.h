// skinlab dialog KIND: one skinned dialog component run headless (Dialog.cpp).
#pragma once

namespace skinlab {

// The whole command (argv[1] is "dialog"); returns the exit code.
int RunDialogCommand(int argc, char** argv);

}   // namespace skinlab
