// ffconv batch: runs a list of conversion tasks through the task component.
#pragma once

#include "FFConverterTypes.h"
#include "Threads.h"

#include <cstdint>
#include <string>
#include <vector>

int BatchCommand(int argc, char** argv);

// One input of a job: the first makes the task, further ones are added inputs.
struct TBatchInput {
    std::string Path;
    TInputOptions Options;
    std::string Text;   // the option-text form: option lines, and "TimeStart" when given
};

// One job: a task with its inputs, its output and the output's options.
struct TBatchJob {
    int Line = 0;       // first line of the job file's block, for messages
    std::vector<TBatchInput> Inputs;
    std::string Output;
    TOutputOptions Options;
    std::string Text;
    bool TextForm = false;  // hand the options over in their option-text forms
};

// How the runner drives the component.
struct TBatchSettings {
    int Threads = 1;            // tasks at once; 0 runs them one after another on the main thread
    int64_t ProgressInterval = -1;
    int TriggerMainThread = -1;
    int MaxFiles = -1;
    int Verbose = -1;           // >= 0: the task's verbosity, and the engine's log on standard error
    TThreadPriority Priority = tpNormal;
    bool Preview = false;
    std::string PreviewBitmapDir;
    bool NoStart = false;
    int64_t PauseAfter = -1, ResumeAfter = -1, StopAfter = -1;
    bool NoWait = false;
    std::string ProbeFile;
    std::string CustomHook;
    bool Commands = true;       // read commands on standard input
    bool KeepExisting = false;  // no output replaces a file of its name: it takes a free name beside it
};

// The runner's exit codes.
enum { BatchFinished = 0, BatchError = 1, BatchStopped = 2, BatchUsage = 3 };

// Sends the engine's log to standard error, one "#THREAD.LEVEL: message" line each.
void PrintEngineLog();

// Adds the jobs as tasks of one task component and runs them, writing every event as one line on
// standard output. BatchFinished when every job ran to its end, BatchError when a job could not be added
// or ended with an exception, BatchStopped when a stop ended the run.
int RunBatch(const TBatchSettings& ASettings, std::vector<TBatchJob>& AJobs);
