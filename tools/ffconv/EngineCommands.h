// ffconv's engine commands. Each runs with the arguments after its name and returns the exit code
// (3 for a usage error).
#pragma once

// "ffconv libs [--libdir DIR] --set converter|probe|player [--set ...]": loads the sets in order.
int LibsCommand(int argc, char** argv);
// "ffconv probe [--libdir DIR] [--format NAME] [--records] [--loglevel NAME] FILE...": the probe's report.
int ProbeCommand(int argc, char** argv);
// "ffconv frames [--libdir DIR] [--loglevel NAME] FILE [--stream I] OP...": the probe's frame access, one
// result line per operation.
int FramesCommand(int argc, char** argv);
