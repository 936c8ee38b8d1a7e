// Standard descriptors 0, 1 and 2 before anything else takes their numbers,
// and writes to a stream whose reader has gone.
// Implements: x11OpenStandardDescriptors.
// Leaves out: reporting failed writes (a line that cannot be written is lost).
//
// Why SIGPIPE is ignored: a report line written to a pipe whose reader has
// gone must not end the program before it has put the desktop's display mode
// back; the write fails with EPIPE instead. The display-mode watcher gets the
// default disposition back when it starts.
//
// Why: a program started with a standard stream closed (">&-") would get that
// number for its X connection, and the first report line would go into the
// X protocol stream. Each closed one is opened on /dev/null, so reports to it
// vanish and the program runs on. It happens twice: in a static initialiser,
// the earliest point this layer controls (before main, and so before any
// connection, socket or pipe of ours), and again before the X connection
// opens, for a descriptor closed since.

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "platform/linux/x11_internal.h"

namespace {

// Runs at static initialisation; the value itself is not used.
const bool standardDescriptorsAtStart = (x11OpenStandardDescriptors(), signal(SIGPIPE, SIG_IGN), true);

}  // namespace

// Opens each closed descriptor of 0, 1, 2 on /dev/null. In this order open()
// returns the number that is missing, since the lower ones are open by then.
void x11OpenStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}
