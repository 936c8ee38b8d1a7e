// The process's limits as the cause of a failure, in one clause.
// Implements: describeLimitReached.
// Leaves out: other limits (processes, locked memory), which nothing here
//   has been seen to hit.
//
// Why these two: with too few descriptors Mesa cannot open its driver and
// GLX then offers no configuration, and with too little address space the
// driver does not load; either looks like a display without OpenGL unless the
// limit is named. Why a try for descriptors: it tells "none is free now"
// exactly. Why a bound for memory: how much OpenGL needs depends on the
// driver; Mesa's software driver was seen not to load under 150 MB and to
// stall under 600 MB, and a limit below 1 GiB is rare enough to name.

#include "platform/linux/posix_limits.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace {

// An address-space limit below this is named as the cause (bytes).
constexpr rlim_t kSmallAddressSpace = rlim_t(1) << 30;

// The soft limit of a resource, or RLIM_INFINITY when it cannot be read.
rlim_t softLimit(int resource) {
    rlimit limit = {};
    return getrlimit(resource, &limit) == 0 ? limit.rlim_cur : RLIM_INFINITY;
}

// True when no descriptor is free now: a try to open one fails for the limit.
bool noDescriptorFree() {
    int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
        return false;
    }
    return errno == EMFILE;
}

}  // namespace

// Names the first limit reached, if any.
bool describeLimitReached(char* text, size_t size) {
    if (size > 0) {
        text[0] = '\0';
    }
    if (noDescriptorFree()) {
        std::snprintf(text, size, "the limit of open files (ulimit -n %llu) is reached: raise it",
                      static_cast<unsigned long long>(softLimit(RLIMIT_NOFILE)));
        return true;
    }
    rlim_t space = softLimit(RLIMIT_AS);
    if (space != RLIM_INFINITY && space < kSmallAddressSpace) {
        std::snprintf(text, size, "the memory limit (ulimit -v %llu) is too small for OpenGL: raise it",
                      static_cast<unsigned long long>(space / 1024));
        return true;
    }
    return false;
}
