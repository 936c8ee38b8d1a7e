// A minimal D-Bus client: one property set, for leaving GNOME Shell's overview.
// Implements: dbusSetProperty, dbusLeaveShellOverview.
// Leaves out: every other transport than Unix sockets (tcp, launchd,
//   unixexec, autolaunch), every authentication mechanism but EXTERNAL, file
//   descriptor passing, and every message but Hello and Properties.Set. Replies
//   are read only as far as their header: the type and the serial answered.
// One connection per call, closed before it returns; the socket is
// non-blocking, the deadline is checked before every read and every wait is a
// poll against it, and what is read is capped, so a bus that does not answer,
// or streams messages and never answers, costs at most the given time plus
// one read, once, at start-up.

#include "platform/linux/dbus_shell_overview.h"

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/linux/posix_time.h"

namespace {

// Message types and header field codes of the D-Bus wire format.
const unsigned char methodCall = 1;
const unsigned char methodReturn = 2;
const unsigned char errorReply = 3;
const unsigned char fieldPath = 1;
const unsigned char fieldInterface = 2;
const unsigned char fieldMember = 3;
const unsigned char fieldReplySerial = 5;
const unsigned char fieldDestination = 6;
const unsigned char fieldSignature = 8;
// The serial of the Set call (Hello is 1).
const uint32_t setSerial = 2;
// Larger replies are not read (ours are a few hundred bytes).
const size_t largestMessage = 65536;
// All that is read on one connection: the reply comes after at most a few
// signals, so more than this is a bus that will not answer.
const size_t readBudget = 1 << 20;

// Milliseconds left before the deadline, 0 when it has passed.
int msLeft(long long deadline) {
    long long left = deadline - posixMilliseconds();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Appends little-endian D-Bus values to a message, aligned as the format asks.
struct Writer {
    std::string bytes;
};

// Pads with zeros to a multiple of `alignment`.
void pad(Writer* out, size_t alignment) {
    while (out->bytes.size() % alignment != 0) {
        out->bytes.push_back('\0');
    }
}

// One byte.
void putByte(Writer* out, unsigned char value) {
    out->bytes.push_back(static_cast<char>(value));
}

// A UINT32 at a 4-byte boundary.
void putUint32(Writer* out, uint32_t value) {
    pad(out, 4);
    for (int shift = 0; shift < 32; shift += 8) {
        putByte(out, static_cast<unsigned char>(value >> shift));
    }
}

// Overwrites the UINT32 at `offset` (a length known only later).
void patchUint32(Writer* out, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out->bytes[offset + i] = static_cast<char>(value >> (8 * i));
    }
}

// A STRING or OBJECT_PATH: its length, its bytes and a terminating zero.
void putString(Writer* out, const char* text) {
    putUint32(out, static_cast<uint32_t>(strlen(text)));
    out->bytes.append(text);
    putByte(out, 0);
}

// A SIGNATURE: a one-byte length, its bytes and a terminating zero.
void putSignature(Writer* out, const char* signature) {
    putByte(out, static_cast<unsigned char>(strlen(signature)));
    out->bytes.append(signature);
    putByte(out, 0);
}

// One header field: a struct of its code and a variant of the given type.
void putField(Writer* out, unsigned char code, const char* type, const char* value) {
    pad(out, 8);
    putByte(out, code);
    putSignature(out, type);
    if (type[0] == 'g') {
        putSignature(out, value);
    } else {
        putString(out, value);
    }
}

// A method call with the given body (already marshalled from offset 0, so
// its alignment holds after the 8-aligned header).
std::string methodCallMessage(uint32_t serial, const char* destination, const char* path, const char* interfaceName,
                              const char* member, const char* signature, const std::string& body) {
    Writer out;
    putByte(&out, 'l');
    putByte(&out, methodCall);
    putByte(&out, 0);
    putByte(&out, 1);
    putUint32(&out, static_cast<uint32_t>(body.size()));
    putUint32(&out, serial);
    size_t fieldsLength = out.bytes.size();
    putUint32(&out, 0);
    size_t fieldsStart = out.bytes.size() + (8 - out.bytes.size() % 8) % 8;
    putField(&out, fieldPath, "o", path);
    putField(&out, fieldInterface, "s", interfaceName);
    putField(&out, fieldMember, "s", member);
    putField(&out, fieldDestination, "s", destination);
    if (signature[0] != '\0') {
        putField(&out, fieldSignature, "g", signature);
    }
    patchUint32(&out, fieldsLength, static_cast<uint32_t>(out.bytes.size() - fieldsStart));
    pad(&out, 8);
    out.bytes += body;
    return out.bytes;
}

// The body of Properties.Set(interface, property, variant of a boolean).
std::string setBooleanBody(const char* interfaceName, const char* property, bool value) {
    Writer out;
    putString(&out, interfaceName);
    putString(&out, property);
    putSignature(&out, "b");
    putUint32(&out, value ? 1 : 0);
    return out.bytes;
}

// Decodes one value of an address entry (%xx escapes); false when malformed.
bool unescape(const std::string& text, std::string* value) {
    value->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            value->push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size() || !isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            return false;
        }
        char hex[3] = {text[i + 1], text[i + 2], '\0'};
        value->push_back(static_cast<char>(strtol(hex, nullptr, 16)));
        i += 2;
    }
    return true;
}

// Connects to one "unix:path=..." or "unix:abstract=..." entry; -1 otherwise.
int connectEntry(const std::string& entry) {
    if (entry.compare(0, 5, "unix:") != 0) {
        return -1;
    }
    std::string path;
    bool abstract = false;
    size_t start = 5;
    while (start <= entry.size()) {
        size_t end = entry.find(',', start);
        if (end == std::string::npos) {
            end = entry.size();
        }
        std::string pair = entry.substr(start, end - start);
        if (pair.compare(0, 5, "path=") == 0 && !unescape(pair.substr(5), &path)) {
            return -1;
        }
        if (pair.compare(0, 9, "abstract=") == 0) {
            if (!unescape(pair.substr(9), &path)) {
                return -1;
            }
            abstract = true;
        }
        start = end + 1;
    }
    sockaddr_un place;
    memset(&place, 0, sizeof place);
    place.sun_family = AF_UNIX;
    size_t offset = abstract ? 1 : 0;
    if (path.empty() || path.size() + offset >= sizeof place.sun_path || path.find('\0') != std::string::npos) {
        return -1;
    }
    memcpy(place.sun_path + offset, path.data(), path.size());
    socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    int socketFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socketFd < 0) {
        return -1;
    }
    if (connect(socketFd, reinterpret_cast<sockaddr*>(&place), length) != 0) {
        close(socketFd);
        return -1;
    }
    return socketFd;
}

// Sends all bytes before the deadline.
bool sendAll(int socketFd, const std::string& bytes, long long deadline) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t count = send(socketFd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count > 0) {
            sent += static_cast<size_t>(count);
            continue;
        }
        if (count < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
        pollfd wanted = {socketFd, POLLOUT, 0};
        if (poll(&wanted, 1, msLeft(deadline)) <= 0) {
            return false;
        }
    }
    return true;
}

// Appends what the socket has to `received`, waiting for it until the
// deadline; false on the deadline (checked before each read, so a peer that
// always has more does not hold the caller past it), an error or the end of
// the stream.
bool receiveMore(int socketFd, std::string* received, long long deadline) {
    for (;;) {
        if (posixMilliseconds() >= deadline) {
            return false;
        }
        char buffer[4096];
        ssize_t count = recv(socketFd, buffer, sizeof buffer, 0);
        if (count > 0) {
            received->append(buffer, static_cast<size_t>(count));
            return true;
        }
        if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
            return false;
        }
        pollfd wanted = {socketFd, POLLIN, 0};
        if (poll(&wanted, 1, msLeft(deadline)) <= 0) {
            return false;
        }
    }
}

// The authentication: a zero byte, AUTH EXTERNAL with our user id in hex
// digits of its decimal form, the server's OK line, then BEGIN.
bool authenticate(int socketFd, long long deadline) {
    char uid[32];
    snprintf(uid, sizeof uid, "%u", static_cast<unsigned>(getuid()));
    std::string line("\0AUTH EXTERNAL ", 15);
    for (const char* digit = uid; *digit; ++digit) {
        char hex[3];
        snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(*digit));
        line += hex;
    }
    line += "\r\n";
    if (!sendAll(socketFd, line, deadline)) {
        return false;
    }
    std::string reply;
    while (reply.find("\r\n") == std::string::npos) {
        if (reply.size() > 512 || !receiveMore(socketFd, &reply, deadline)) {
            return false;
        }
    }
    return reply.compare(0, 3, "OK ") == 0 && sendAll(socketFd, "BEGIN\r\n", deadline);
}

// Reads a UINT32 of the message's byte order at `offset`.
uint32_t readUint32(const std::string& message, size_t offset, bool bigEndian) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        unsigned byte = static_cast<unsigned char>(message[offset + i]);
        value |= bigEndian ? byte << (8 * (3 - i)) : byte << (8 * i);
    }
    return value;
}

// The serial a reply answers, from its header fields; 0 when it names none or
// the fields are malformed. `message` holds at least the fixed header and the
// fields.
uint32_t replySerial(const std::string& message, bool bigEndian, size_t fieldsEnd) {
    size_t at = 16;
    while (at < fieldsEnd) {
        at += (8 - at % 8) % 8;
        if (at + 3 > fieldsEnd) {
            return 0;
        }
        unsigned char code = static_cast<unsigned char>(message[at]);
        size_t signatureLength = static_cast<unsigned char>(message[at + 1]);
        if (signatureLength != 1 || at + 4 > fieldsEnd) {
            return 0;
        }
        char type = message[at + 2];
        at += 4;
        if (type == 'u') {
            at += (4 - at % 4) % 4;
            if (at + 4 > fieldsEnd) {
                return 0;
            }
            if (code == fieldReplySerial) {
                return readUint32(message, at, bigEndian);
            }
            at += 4;
        } else if (type == 's' || type == 'o') {
            at += (4 - at % 4) % 4;
            if (at + 4 > fieldsEnd) {
                return 0;
            }
            at += 4 + static_cast<size_t>(readUint32(message, at, bigEndian)) + 1;
        } else if (type == 'g') {
            if (at + 1 > fieldsEnd) {
                return 0;
            }
            at += 1 + static_cast<size_t>(static_cast<unsigned char>(message[at])) + 1;
        } else {
            return 0;
        }
    }
    return 0;
}

// Reads messages until the reply to the Set call: true for a method return,
// false for an error, the deadline, or anything malformed.
bool awaitSetReply(int socketFd, long long deadline) {
    std::string received;
    size_t readInAll = 0;
    for (;;) {
        while (received.size() >= 16) {
            bool bigEndian = received[0] == 'B';
            if (!bigEndian && received[0] != 'l') {
                return false;
            }
            size_t bodyLength = readUint32(received, 4, bigEndian);
            size_t fieldsLength = readUint32(received, 12, bigEndian);
            if (bodyLength > largestMessage || fieldsLength > largestMessage) {
                return false;
            }
            size_t fieldsEnd = 16 + fieldsLength;
            size_t total = fieldsEnd + (8 - fieldsEnd % 8) % 8 + bodyLength;
            if (received.size() < total) {
                break;
            }
            unsigned char type = static_cast<unsigned char>(received[1]);
            if ((type == methodReturn || type == errorReply) &&
                replySerial(received, bigEndian, fieldsEnd) == setSerial) {
                return type == methodReturn;
            }
            received.erase(0, total);
        }
        size_t before = received.size();
        if (readInAll > readBudget || !receiveMore(socketFd, &received, deadline)) {
            return false;
        }
        readInAll += received.size() - before;
    }
}

}  // namespace

// Tries each entry of the address in turn; one Hello and one Set on the first
// that connects and authenticates.
bool dbusSetProperty(const char* address, const char* destination, const char* objectPath,
                     const char* interfaceName, const char* property, bool value, int timeoutMs) {
    if (!address) {
        return false;
    }
    long long deadline = posixMilliseconds() + timeoutMs;
    std::string entries(address);
    size_t start = 0;
    while (start <= entries.size()) {
        size_t end = entries.find(';', start);
        if (end == std::string::npos) {
            end = entries.size();
        }
        int socketFd = connectEntry(entries.substr(start, end - start));
        start = end + 1;
        if (socketFd < 0) {
            continue;
        }
        bool done = false;
        if (authenticate(socketFd, deadline)) {
            std::string messages =
                methodCallMessage(1, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello",
                                  "", std::string()) +
                methodCallMessage(setSerial, destination, objectPath, "org.freedesktop.DBus.Properties", "Set", "ssv",
                                  setBooleanBody(interfaceName, property, value));
            done = sendAll(socketFd, messages, deadline) && awaitSetReply(socketFd, deadline);
        }
        close(socketFd);
        return done;
    }
    return false;
}

// The session bus's address from the environment, as every session client
// takes it.
bool dbusLeaveShellOverview() {
    return dbusSetProperty(getenv("DBUS_SESSION_BUS_ADDRESS"), "org.gnome.Shell", "/org/gnome/Shell",
                           "org.gnome.Shell", "OverviewActive", false, 500);
}
