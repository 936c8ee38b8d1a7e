#pragma once

// The Linux layer's upkeep between messages (x11_layer_poll.cpp), for
// PeekMessageA in x11_messages.cpp.
// Declares: x11PollLayer.

#include "platform/linux/win32_api.h"

// Does, without waiting, what the layer owes between two looks at the message
// queue: the display-mode watcher is looked after, waiting windows are made,
// and due full-screen renewals are sent. Returns the window a close request
// from a signal is for (the application window), which the caller posts
// WM_CLOSE to; null when none came or no window is left to close.
HWND x11PollLayer();
