// Why the X connection could not be opened, in one line on standard error.
// Implements: x11ReportOpenFailure.
// Leaves out: DECnet names (host::number), which Xlib here does not take
//   either; they count as not display names.
//
// Xlib says only that the connection failed. The cause is found by knocking
// once at the server's socket, without speaking X: nobody there means no server
// answers; someone there means the server itself turned the connection down,
// which in practice is authorization (the server's own reason, such as
// "Authorization required", is on standard error just before, from Xlib) or,
// where the name asks for a screen above 0, a screen the server lacks: that
// is told by opening the same display at screen 0 once more, with standard
// error closed for it so that a refusal is not printed twice. A process that
// has no descriptor left for the socket gets that limit named instead.

#include "platform/linux/x11_display_failure.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/linux/posix_limits.h"

namespace {

// Where a display name says the server listens.
struct DisplayAddress {
    bool parsed;         // the name has the form [protocol/][host]:number[.screen]
    bool local;          // a local socket (no host, "unix", or a socket path)
    char host[256];      // the host name, or the socket path's folder part
    unsigned number;     // the display number
    unsigned screen;     // the screen number, 0 unless given
    size_t screenAt;     // where ".screen" starts in the name, 0 when not given
};

// How long a TCP knock may take before the server counts as not answering.
constexpr int tcpKnockMilliseconds = 2000;

// True when text[0, length) is a non-empty run of decimal digits.
bool allDigits(const char* text, size_t length) {
    if (length == 0) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

// Splits a display name as Xlib reads it: an optional protocol before a slash,
// the host (or a socket path) before the last colon, the number and a screen.
DisplayAddress parseDisplayName(const char* name) {
    DisplayAddress address = {};
    const char* colon = std::strrchr(name, ':');
    if (!colon || (colon > name && colon[-1] == ':')) {
        return address;  // no number, or a DECnet name
    }
    const char* number = colon + 1;
    const char* dot = std::strchr(number, '.');
    size_t numberLength = dot ? size_t(dot - number) : std::strlen(number);
    if (!allDigits(number, numberLength) || (dot && !allDigits(dot + 1, std::strlen(dot + 1)))) {
        return address;
    }
    const char* host = name;
    bool unixProtocol = false;
    const char* slash = std::strchr(name, '/');
    if (name[0] != '/' && slash && slash < colon) {
        unixProtocol = std::strncmp(name, "unix/", 5) == 0 || std::strncmp(name, "local/", 6) == 0;
        host = slash + 1;
    }
    size_t hostLength = size_t(colon - host);
    if (hostLength >= sizeof address.host || numberLength > 5) {
        return address;
    }
    std::memcpy(address.host, host, hostLength);
    address.host[hostLength] = '\0';
    address.number = unsigned(std::strtoul(number, nullptr, 10));
    if (dot) {
        address.screen = unsigned(std::strtoul(dot + 1, nullptr, 10));
        address.screenAt = size_t(dot - name);
    }
    address.local = unixProtocol || hostLength == 0 || std::strcmp(address.host, "unix") == 0 || host[0] == '/';
    address.parsed = true;
    return address;
}

// True when something accepts a stream connection at the local socket path;
// abstract is Linux's socket of the same name outside the file system.
bool knockLocal(const char* path, bool abstract) {
    sockaddr_un socketAddress = {};
    socketAddress.sun_family = AF_UNIX;
    size_t length = std::strlen(path);
    size_t offset = abstract ? 1 : 0;
    if (length + offset >= sizeof socketAddress.sun_path) {
        return false;
    }
    std::memcpy(socketAddress.sun_path + offset, path, length);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return false;
    }
    socklen_t size = socklen_t(offsetof(sockaddr_un, sun_path) + offset + length);
    // A full backlog (EAGAIN) still means a server is there.
    bool answered = connect(fd, reinterpret_cast<sockaddr*>(&socketAddress), size) == 0 || errno == EAGAIN;
    close(fd);
    return answered;
}

// True when a TCP connection to the host's X port opens within the knock time.
bool knockTcp(const char* host, unsigned number) {
    char port[16];
    std::snprintf(port, sizeof port, "%u", 6000 + number);
    addrinfo hints = {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, port, &hints, &found) != 0) {
        return false;
    }
    bool answered = false;
    for (addrinfo* a = found; a && !answered; a = a->ai_next) {
        int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) {
            continue;
        }
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            answered = true;
        } else if (errno == EINPROGRESS) {
            pollfd waiting = {fd, POLLOUT, 0};
            int error = 0;
            socklen_t size = sizeof error;
            answered = poll(&waiting, 1, tcpKnockMilliseconds) == 1 &&
                       getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        }
        close(fd);
    }
    freeaddrinfo(found);
    return answered;
}

// True when a server accepts connections where the address says.
bool serverAnswers(const DisplayAddress& address) {
    if (address.host[0] == '/') {
        char path[300];
        std::snprintf(path, sizeof path, "%s:%u", address.host, address.number);
        return knockLocal(path, false);
    }
    if (address.local) {
        char path[64];
        std::snprintf(path, sizeof path, "/tmp/.X11-unix/X%u", address.number);
        return knockLocal(path, true) || knockLocal(path, false);
    }
    return knockTcp(address.host, address.number);
}

// The number of screens of the display at screen 0 of the same name, or 0
// when it cannot be opened either. Standard error is closed meanwhile: Xlib
// would repeat the server's refusal there.
int screensAtScreenZero(const char* name, size_t screenAt) {
    char first[512];
    if (screenAt == 0 || screenAt + 3 > sizeof first) {
        return 0;
    }
    std::memcpy(first, name, screenAt);
    std::memcpy(first + screenAt, ".0", 3);
    std::fflush(stderr);
    int saved = dup(2);
    int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved < 0 || quiet < 0) {
        if (saved >= 0) {
            close(saved);
        }
        if (quiet >= 0) {
            close(quiet);
        }
        return 0;
    }
    dup2(quiet, 2);
    close(quiet);
    Display* display = XOpenDisplay(first);
    int screens = display ? ScreenCount(display) : 0;
    if (display) {
        XCloseDisplay(display);
    }
    dup2(saved, 2);
    close(saved);
    return screens;
}

}  // namespace

// Writes the one line that says which display was tried and why it failed.
void x11ReportOpenFailure(const char* name) {
    if (!name || name[0] == '\0') {
        std::fprintf(stderr, "Error: cannot open an X display: DISPLAY is not set (for example DISPLAY=:0)\n");
        return;
    }
    DisplayAddress address = parseDisplayName(name);
    char limit[256];
    int screens = 0;
    if (describeLimitReached(limit, sizeof limit)) {
        std::fprintf(stderr, "Error: cannot open the X display \"%s\": %s\n", name, limit);
    } else if (!address.parsed) {
        std::fprintf(stderr, "Error: cannot open the X display \"%s\": not a display name of the form "
                             "[host]:number[.screen]\n", name);
    } else if (!serverAnswers(address)) {
        std::fprintf(stderr, "Error: cannot open the X display \"%s\": no X server answers there\n", name);
    } else if (address.screen > 0 && (screens = screensAtScreenZero(name, address.screenAt)) > 0 &&
               address.screen >= unsigned(screens)) {
        std::fprintf(stderr, "Error: cannot open the X display \"%s\": the server has no screen %u (it has %d; "
                             "screen 0 is \"%.*s.0\")\n", name, address.screen, screens, int(address.screenAt), name);
    } else {
        std::fprintf(stderr, "Error: cannot open the X display \"%s\": the server refused the connection "
                             "(authorization refused: see XAUTHORITY and xhost)\n", name);
    }
}
