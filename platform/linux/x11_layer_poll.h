#pragma once

// The Linux layer's upkeep between messages (x11_layer_poll.cpp), for
// PeekMessageA in x11_messages.cpp.
// Declares: x11PollLayer.

// Does, without waiting, what the layer owes between two looks at the message
// queue: a close request from a signal becomes WM_CLOSE, the display-mode
// watcher is looked after, waiting windows are made, and due full-screen
// renewals are sent.
void x11PollLayer();
