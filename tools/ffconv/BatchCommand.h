// ffconv batch: runs a list of conversion tasks through the task component.
#pragma once

int BatchCommand(int argc, char** argv);
