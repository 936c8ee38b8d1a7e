#pragma once

// Private to platform/linux/modes/: where the display-mode watcher is taken
// from, and the check that nobody else could have put it there. For
// mode_lifecycle.cpp (findOwnModeWatcher, before each start of the watcher)
// and the lookup's unit test (findModeWatcher, on folders it makes).
// Declares: findOwnModeWatcher, findModeWatcher.

#include <cstddef>

// Finds the watcher of this process: findModeWatcher below for the running
// program's own path (/proc/self/exe) and the install layout the layer was
// built for (CMake's bin folder and its libexec/planet/). Sends nothing to
// the X server. True with the file's path; false with one short phrase in why.
bool findOwnModeWatcher(char* path, size_t size, char* why, size_t whySize);

// Finds the watcher for the program at programPath (an absolute path): in the
// program's own folder, or, for a program in a folder named binName (the
// install layout's bin), at libexecPath relative to that folder (the install
// layout's libexec/planet/).
// The file must be a regular, executable file; it and every folder above it
// must belong to the user or root, and nobody else may write them (writable by
// the owner's private group counts as the owner's alone; a folder with the
// sticky bit is safe to pass through). Every link on the way from the
// program's folder is judged before it is followed: it must belong to the
// user or root, and so must the folder holding it, which nobody else may
// write (sticky or not). True with the resolved file's path; false with one
// short phrase in why that names the path refused and, where a mode is the
// cause, the chmod that mends it.
bool findModeWatcher(const char* programPath, const char* binName, const char* libexecPath, char* path, size_t size,
                     char* why, size_t whySize);
