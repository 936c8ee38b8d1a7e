// The layer's upkeep between messages, in one place.
// Implements: x11PollLayer.
// Leaves out: reading X events (the message file pumps them right after) and
// any wait: every step here is a flag test or a poll without timeout until it
// has something to do.

#include "platform/linux/x11_layer_poll.h"

#include "platform/linux/modes/modes.h"
#include "platform/linux/x11_internal.h"
#include "platform/linux/x11_window_records.h"

// One pass of every subsystem's upkeep, cheapest first.
void x11PollLayer() {
    if (takeCloseRequest()) {
        if (HWND target = x11ApplicationWindow()) {
            PostMessageA(target, WM_CLOSE, 0, 0);
        }
    }
    modesPoll();
    // A window whose pixel format never came is made now, so it shows and gets input.
    x11RealizePendingWindows();
    x11TendFullScreenRenewals();
}
