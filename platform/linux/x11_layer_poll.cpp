// The layer's upkeep between messages, in one place.
// Implements: x11PollLayer.
// Leaves out: reading X events (the message file pumps them right after),
// posting messages (the message file posts the close request this returns)
// and any wait: every step here is a flag test or a poll without timeout until
// it has something to do.

#include "platform/linux/x11_layer_poll.h"

#include "platform/linux/modes/modes.h"
#include "platform/linux/x11_fullscreen.h"
#include "platform/linux/x11_internal.h"
#include "platform/linux/x11_window_records.h"

// One pass of every subsystem's upkeep, cheapest first.
HWND x11PollLayer() {
    HWND closeTarget = takeCloseRequest() ? x11ApplicationWindow() : nullptr;
    modesPoll();
    // A window whose pixel format never came is made now, so it shows and gets input.
    x11RealizePendingWindows();
    x11TendFullScreenRenewals();
    return closeTarget;
}
