// RunOptions: what the options dialog hands a conversion run. The run reads a fresh value each time it
// needs one (the start, the after-done action at the end, a name made for an output), so a choice made
// during a run counts from then on, as the dialog's controls did before.
#pragma once

#include <optional>

#include "Threads.h"

// What happens when a run has ended, in the order of the dialog's choices.
enum TAfterDone { adOpenFolder, adPowerOff, adPlaySound, adNothing };

struct TRunOptions {
    int Threads = 1;                          // files converted at once, 1 to 19
    std::optional<TThreadPriority> Priority;  // none: the converter's priority stays as it is
    TAfterDone AfterDone = adNothing;
    bool Overwrite = false;  // "直接覆盖输出文件" (else existing outputs are renamed around)
    bool Preview = false;    // the live preview of each running conversion
};
