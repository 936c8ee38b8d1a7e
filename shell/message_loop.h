#pragma once

// The message side of the shell: the application window's procedure, the loop that runs
// messages and frames until the quit message, the installed handlers and their defaults.

#include "platform/win32.h"
#include "shell/app_callbacks.h"

// Window procedure of the application class: default processing (except for
// WM_CLOSE, which posts the quit message), then the installed key handler.
LRESULT CALLBACK appWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Runs messages and frames until the quit message arrives.
void runMessageLoop();

// Installs the caller's pair of handlers (the record may be temporary).
void setAppCallbacks(const AppCallbacks* callbacks);

// Sends WM_CLOSE to the application window.
void closeAppWindow();

// Closes the window on an Escape key-down; returns 1.
int32_t defaultKeyHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Does nothing.
void defaultFrameHandler();
