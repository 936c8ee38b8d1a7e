#pragma once

// The process's argument vector as the run-time library split the command
// line; argument 0 is the program's own name. The entry point fills it.
struct CommandLine {
    int argumentCount;
    char** arguments;
};

extern CommandLine commandLine;
