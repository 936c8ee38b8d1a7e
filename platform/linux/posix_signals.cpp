// Close requests from signals: SIGINT, SIGTERM and SIGHUP ask the program to
// close its window, so the normal tear-down runs (and puts the display mode
// back) instead of the process dying with the desktop in our mode.
// Implements: installCloseSignals, takeCloseRequest.
// Leaves out: every other signal (SIGKILL, crashes and abort are left to the
// display-mode watcher), and threads (the flag is read on the one UI thread).
// A signal that the process inherited as ignored stays ignored, as a shell's
// nohup or a background job asks.

#include <signal.h>

#include <atomic>
#include <initializer_list>

#include "platform/linux/x11_internal.h"

namespace {

struct CloseSignals {
    bool installed;
    std::atomic<bool> requested;
};

static_assert(std::atomic<bool>::is_always_lock_free, "the handler needs a lock-free flag");

CloseSignals closeSignals = {};

// Only sets the flag. Why a second signal kills: a program that is stuck and
// never polls must still give way to a repeated Ctrl-C; the watcher then
// restores the display mode.
void onCloseSignal(int signalNumber) {
    if (closeSignals.requested.exchange(true)) {
        signal(signalNumber, SIG_DFL);
        raise(signalNumber);
    }
}

}  // namespace

// Installs the three handlers once; later calls do nothing.
void installCloseSignals() {
    if (closeSignals.installed) {
        return;
    }
    struct sigaction action = {};
    action.sa_handler = onCloseSignal;
    sigemptyset(&action.sa_mask);
    // Why SA_RESTART: a signal must not make an unrelated blocking call fail.
    action.sa_flags = SA_RESTART;
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction inherited = {};
        if (sigaction(signalNumber, nullptr, &inherited) == 0 && !(inherited.sa_flags & SA_SIGINFO) &&
            inherited.sa_handler == SIG_IGN) {
            continue;
        }
        sigaction(signalNumber, &action, nullptr);
    }
    closeSignals.installed = true;
}

// True once per arrived request; clears it.
bool takeCloseRequest() {
    return closeSignals.requested.exchange(false);
}
