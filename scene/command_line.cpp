/*
 * Holds the argument vector that must be filled before runDemo parses it.
 */
#include "scene/command_line.h"

CommandLine commandLine = {0, nullptr};
