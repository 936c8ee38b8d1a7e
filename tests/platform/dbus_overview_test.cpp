// The D-Bus property set that leaves GNOME Shell's overview: against a fake bus
// on a Unix socket (the replies it gets, the addresses it takes), and against a
// real dbus-daemon whose monitor shows the call as the bus read it.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/linux/dbus_shell_overview.h"

namespace {

// Milliseconds of the monotonic clock.
long long nowMs() {
    timespec now;
    // The monotonic clock does not jump when the system time is set, so the differences are true
    // durations.
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A UINT32 in the given byte order.
void putUint32(std::string* out, uint32_t value, bool bigEndian) {
    for (int i = 0; i < 4; ++i) {
        // The value 7 becomes 00 00 00 07 in big-endian order and 07 00 00 00 in little-endian
        // order.
        int shift = bigEndian ? 8 * (3 - i) : 8 * i;
        out->push_back(static_cast<char>(value >> shift));
    }
}

// One reply message without a body: type 2 (return), 3 (error, with an error
// name) or 4 (signal, no reply serial).
std::string reply(int type, uint32_t replySerial, bool bigEndian = false) {
    std::string fields;
    if (type == 3) {
        const std::string name = "org.freedesktop.DBus.Error.Failed";
        // A header field is its code, here 4 for the error name, then a signature and the value.
        // The explicit length 4 keeps the zero byte that ends the signature.
        fields += std::string("\x04\x01s\0", 4);
        // The length leaves out the closing zero byte, which follows all the same.
        putUint32(&fields, static_cast<uint32_t>(name.size()), bigEndian);
        fields += name;
        fields.push_back('\0');
        // Each header field starts on a multiple of 8. The error name takes 4 + 4 + 33 + 1 = 42
        // bytes and is padded to 48. Counting within fields is enough, because the fixed part
        // before it is 16 bytes long.
        while (fields.size() % 8 != 0) {
            fields.push_back('\0');
        }
    }
    if (type != 4) {
        // Code 5 carries the serial of the call being answered, which lets the client tell the
        // answer to Hello from the answer to Set.
        fields += std::string("\x05\x01u\0", 4);
        putUint32(&fields, replySerial, bigEndian);
    } else {
        fields += std::string("\x03\x01s\0", 4);
        putUint32(&fields, 12, bigEndian);
        fields += std::string("NameAcquired\0", 13);
    }
    std::string message;
    // The first byte names the byte order of all the numbers that follow.
    message.push_back(bigEndian ? 'B' : 'l');
    message.push_back(static_cast<char>(type));
    message.push_back('\0');
    message.push_back('\1');
    // The body length is 0; the next number is the message's own serial, which D-Bus does not
    // allow to be 0.
    putUint32(&message, 0, bigEndian);
    putUint32(&message, 7, bigEndian);
    // This length counts the padding between fields but not the padding at the end, so it must be
    // written before the loop below adds that.
    putUint32(&message, static_cast<uint32_t>(fields.size()), bigEndian);
    message += fields;
    // The header is padded to a multiple of 8 even without a body. A method return has 16 + 8 = 24
    // bytes and needs none.
    while (message.size() % 8 != 0) {
        message.push_back('\0');
    }
    return message;
}

// A bus stand-in on a socket in a fresh folder: answers the authentication
// with `authReply`, then, once the client has sent something after BEGIN,
// writes `answer` and ends its side (empty: never answers), and waits for the
// client to close. A flooding stand-in writes signals without end instead of
// an answer, as fast as the client reads them, until the client closes (or,
// should the client never give up, for floodMs).
struct FakeBus {
    std::string folder;
    std::string path;
    int listener = -1;
    std::thread thread;
    std::atomic<bool> sawBegin{false};
    bool flood = false;
    long long floodMs = 5000;
    std::atomic<long long> flooded{0};
};

// Writes signals to the client until it closes or `ms` milliseconds have
// passed, keeping a large send buffer full so that the client always has more
// to read.
void floodClient(FakeBus* bus, int client, long long ms) {
    int bufferSize = 8 << 20;
    setsockopt(client, SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
    std::string signals;
    while (signals.size() < (1 << 20)) {
        signals += reply(4, 0);
    }
    long long end = nowMs() + ms;
    while (nowMs() < end) {
        ssize_t count = send(client, signals.data(), signals.size(), MSG_NOSIGNAL);
        if (count <= 0) {
            return;
        }
        bus->flooded += count;
    }
}

// Reads from the client until the text appears or the client closes.
bool readUntil(int client, std::string* received, const std::string& text) {
    while (received->find(text) == std::string::npos) {
        pollfd wanted = {client, POLLIN, 0};
        // Each wait is limited to three seconds, so a silent client cannot hold the thread, and
        // the join on it, forever.
        if (poll(&wanted, 1, 3000) <= 0) {
            return false;
        }
        char buffer[1024];
        ssize_t count = read(client, buffer, sizeof buffer);
        if (count <= 0) {
            return false;
        }
        // One read may bring more than the text looked for; the surplus stays in received for the
        // caller.
        received->append(buffer, static_cast<size_t>(count));
    }
    return true;
}

// Serves one client.
void serve(FakeBus* bus, std::string authReply, std::string answer) {
    int client = accept(bus->listener, nullptr, nullptr);
    if (client < 0) {
        return;
    }
    std::string received;
    if (readUntil(client, &received, "\r\n")) {
        (void)!write(client, authReply.data(), authReply.size());
        if (readUntil(client, &received, "BEGIN\r\n")) {
            bus->sawBegin = true;
            size_t after = received.find("BEGIN\r\n") + 7;
            std::string rest = received.substr(after);
            // Hello and Set are well over 100 bytes together.
            char buffer[256];
            pollfd wanted = {client, POLLIN, 0};
            while (rest.size() < 100 && poll(&wanted, 1, 3000) > 0) {
                ssize_t count = read(client, buffer, sizeof buffer);
                if (count <= 0) {
                    break;
                }
                rest.append(buffer, static_cast<size_t>(count));
            }
            if (bus->flood) {
                floodClient(bus, client, bus->floodMs);
            } else if (!answer.empty()) {
                (void)!write(client, answer.data(), answer.size());
                shutdown(client, SHUT_WR);
            }
            while (poll(&wanted, 1, 3000) > 0 && read(client, buffer, sizeof buffer) > 0) {
            }
        }
    }
    close(client);
}

// Starts the stand-in in a folder whose name needs escaping in an address.
void startFakeBus(FakeBus* bus, const std::string& authReply, const std::string& answer) {
    // mkdtemp writes the final name into this array, so it cannot be a string literal.
    char folder[] = "/tmp/dbus-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    bus->folder = folder;
    bus->path = bus->folder + "/bus socket";
    bus->listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(bus->listener, 0);
    sockaddr_un place = {};
    place.sun_family = AF_UNIX;
    // The structure starts out zeroed and the last byte is left alone, so the path stays
    // terminated.
    strncpy(place.sun_path, bus->path.c_str(), sizeof place.sun_path - 1);
    ASSERT_EQ(bind(bus->listener, reinterpret_cast<sockaddr*>(&place), sizeof place), 0);
    // Listening starts before the thread does, so a client can connect as soon as this function
    // returns, even if accept has not been reached.
    ASSERT_EQ(listen(bus->listener, 1), 0);
    // The thread gets copies of the strings but a pointer to the bus, which must therefore outlive
    // it; stopFakeBus joins before the bus goes out of scope.
    bus->thread = std::thread(serve, bus, authReply, answer);
}

// Stops the stand-in and removes its folder.
void stopFakeBus(FakeBus* bus) {
    if (bus->listener >= 0) {
        // Wakes a thread still waiting in accept; without it the join could block. The descriptor
        // is closed only after the join, so its number cannot be reused while the thread still
        // works with it.
        shutdown(bus->listener, SHUT_RDWR);
    }
    if (bus->thread.joinable()) {
        bus->thread.join();
    }
    if (bus->listener >= 0) {
        close(bus->listener);
    }
    // The socket file has to go first, since rmdir removes only empty folders.
    unlink(bus->path.c_str());
    rmdir(bus->folder.c_str());
}

// The stand-in's address, its space escaped.
std::string addressOf(const FakeBus& bus) {
    std::string escaped;
    for (char c : bus.path) {
        // Only the space needs escaping in these paths; the client has to turn %20 back into it to
        // find the socket.
        escaped += c == ' ' ? std::string("%20") : std::string(1, c);
    }
    return "unix:path=" + escaped;
}

const char* const authOk = "OK 0123456789abcdef0123456789abcdef\r\n";

struct ReplyCase {
    const char* what;
    std::string authReply;
    std::string answer;
    bool expected;
};

TEST(DbusOverview, TheReplyToTheSetCallDecides) {
    // Serial 1 is the client's Hello and serial 2 its Set call, so only a return for serial 2
    // counts as success. A return for 1 or a signal must be passed over, not taken as the result.
    // The huge body claims 0x7FFFFFFF bytes, which must be refused instead of waited for.
    const ReplyCase cases[] = {
        {"a method return", authOk, reply(2, 2), true},
        {"a big-endian method return", authOk, reply(2, 2, true), true},
        {"Hello's return and a signal first", authOk, reply(2, 1) + reply(4, 0) + reply(2, 2), true},
        {"an error", authOk, reply(3, 2), false},
        {"Hello's return, then an error for the call", authOk, reply(2, 1) + reply(3, 2), false},
        {"a big-endian error", authOk, reply(3, 2, true), false},
        {"only Hello's return, then the end of the stream", authOk, reply(2, 1), false},
        {"garbage instead of a message", authOk, std::string(32, 'x'), false},
        {"a message claiming a huge body", authOk, std::string("l\x02\0\x01\xff\xff\xff\x7f", 8) + std::string(8, '\0'),
         false},
        {"a refused authentication", "REJECTED EXTERNAL\r\n", std::string(), false},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeBus bus;
        startFakeBus(&bus, c.authReply, c.answer);
        long long start = nowMs();
        bool result = dbusSetProperty(addressOf(bus).c_str(), "org.gnome.Shell", "/org/gnome/Shell",
                                      "org.gnome.Shell", "OverviewActive", false, 2000);
        long long took = nowMs() - start;
        stopFakeBus(&bus);
        EXPECT_EQ(result, c.expected);
        // The limit lies below the 2000 ms timeout, so a client that waits it out fails even when
        // its result is right.
        EXPECT_LT(took, 1500) << "an answer (or the end of the stream) is not waited out";
    }
}

TEST(DbusOverview, ABusThatNeverAnswersCostsTheTimeoutOnce) {
    FakeBus bus;
    // Authentication succeeds here, so the silence begins only after the client's calls have gone
    // out.
    startFakeBus(&bus, authOk, std::string());
    long long start = nowMs();
    bool result = dbusSetProperty(addressOf(bus).c_str(), "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell",
                                  "OverviewActive", false, 300);
    long long took = nowMs() - start;
    stopFakeBus(&bus);
    EXPECT_FALSE(result);
    // The lower bound shows that the client really waited, with 50 ms of slack on the 300 asked
    // for.
    EXPECT_GE(took, 250);
    EXPECT_LT(took, 1000);
}

// A bus that streams signals and never answers the call: the client gives up
// at its deadline, or sooner, once it has read far more than any reply, not
// when the bus stops (after 5 s).
TEST(DbusOverview, AFloodingBusCostsTheTimeoutAndNoMore) {
    struct FloodCase {
        int timeoutMs;
        long long mostMs;  // the deadline plus one read, with a margin for a loaded machine
    };
    for (const FloodCase& c : {FloodCase{300, 700}, FloodCase{20000, 2000}}) {
        SCOPED_TRACE("a timeout of " + std::to_string(c.timeoutMs) + " ms");
        FakeBus bus;
        bus.flood = true;
        startFakeBus(&bus, authOk, std::string());
        long long start = nowMs();
        bool result = dbusSetProperty(addressOf(bus).c_str(), "org.gnome.Shell", "/org/gnome/Shell",
                                      "org.gnome.Shell", "OverviewActive", false, c.timeoutMs);
        long long took = nowMs() - start;
        stopFakeBus(&bus);
        EXPECT_FALSE(result);
        EXPECT_GT(bus.flooded.load(), 0) << "the stand-in never flooded";
        EXPECT_LT(took, c.mostMs) << "held by a bus that never stops talking";
    }
}

TEST(DbusOverview, AddressesItCannotUseFailAtOnce) {
    // The list mixes transports the client does not take, a socket that does not exist, and broken
    // escapes: %zz is not hexadecimal and %2 is cut short.
    const char* const addresses[] = {
        "",
        "tcp:host=127.0.0.1,port=1",
        "unix:path=/nonexistent/bus",
        "unix:path=%zz",
        "unix:path=%2",
        "unix:abstract=",
        "unix:tmpdir=/tmp",
        "garbage",
    };
    EXPECT_FALSE(dbusSetProperty(nullptr, "a.b", "/a", "a.b", "P", false, 300));
    for (const char* address : addresses) {
        SCOPED_TRACE(address);
        long long start = nowMs();
        EXPECT_FALSE(dbusSetProperty(address, "a.b", "/a", "a.b", "P", false, 300));
        // Less than the 300 ms timeout, so a failure that comes from waiting would be noticed.
        EXPECT_LT(nowMs() - start, 200);
    }
}

TEST(DbusOverview, LaterEntriesOfAnAddressAreTried) {
    FakeBus bus;
    startFakeBus(&bus, authOk, reply(2, 2));
    // Entries are separated by semicolons. The first two cannot be used, so success requires going
    // on to the third.
    std::string address = "tcp:host=127.0.0.1,port=1;unix:path=/nonexistent/bus;" + addressOf(bus);
    bool result = dbusSetProperty(address.c_str(), "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell",
                                  "OverviewActive", false, 2000);
    stopFakeBus(&bus);
    EXPECT_TRUE(result);
    EXPECT_TRUE(bus.sawBegin);
}

TEST(DbusOverview, WithoutASessionBusNothingIsSent) {
    const char* saved = getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied before unsetenv, because the pointer from getenv may not stay valid once the
    // environment changes.
    std::string keep = saved ? saved : "";
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_FALSE(dbusLeaveShellOverview());
    // Restored only if it was set, since an empty variable is not the same as a missing one.
    if (saved) {
        setenv("DBUS_SESSION_BUS_ADDRESS", keep.c_str(), 1);
    }
}

// Runs a command line in the background with its standard output on a file;
// returns its pid.
pid_t spawn(const std::vector<std::string>& command, const std::string& output) {
    pid_t pid = fork();
    if (pid == 0) {
        // Runs in the child only, so the test's own output stays where it was.
        FILE* file = freopen(output.c_str(), "w", stdout);
        if (!file) {
            _exit(127);
        }
        std::vector<char*> argv;
        for (const std::string& word : command) {
            argv.push_back(const_cast<char*>(word.c_str()));
        }
        // execvp finds the end of the argument list by this null pointer.
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only if execvp fails. _exit ends the child without running the exit handlers or
        // flushing the buffers it inherited from the test program.
        _exit(127);
    }
    return pid;
}

// The whole text of a file.
std::string fileText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    // A file that does not exist yet gives an empty string, so waitForText may start before the
    // child has created it.
    text << file.rdbuf();
    return text.str();
}

// Waits until the file's text holds `wanted`, at most five seconds.
bool waitForText(const std::string& path, const std::string& wanted) {
    for (int i = 0; i < 100; ++i) {
        if (fileText(path).find(wanted) != std::string::npos) {
            return true;
        }
        // 100 rounds of 50 ms make up the five seconds.
        usleep(50000);
    }
    return false;
}

TEST(DbusOverview, ARealBusReadsTheCallAsMeant) {
    // Both tools are needed; without them the test is skipped, not failed.
    if (system("command -v dbus-daemon >/dev/null && command -v dbus-monitor >/dev/null") != 0) {
        GTEST_SKIP() << "dbus-daemon or dbus-monitor is not installed (the dbus package)";
    }
    char folder[] = "/tmp/dbus-real-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string base = folder;
    // With --nofork the pid returned is the daemon's own, so the signal below reaches it.
    // --print-address=1 writes the address to standard output, which spawn sends to the file.
    pid_t daemon = spawn({"dbus-daemon", "--session", "--nofork", "--print-address=1", "--address=unix:path=" + base +
                                                                                         "/bus"},
                         base + "/address");
    // The newline shows that the address has been written in full; it is cut off below.
    ASSERT_TRUE(waitForText(base + "/address", "\n"));
    std::string address = fileText(base + "/address");
    address.erase(address.find('\n'));
    pid_t monitor = spawn({"dbus-monitor", "--address", address, "type='method_call',member='Set'"}, base + "/seen");
    // The monitor's own NameLost tells that it is in place.
    waitForText(base + "/seen", "NameLost");

    long long start = nowMs();
    bool result = dbusSetProperty(address.c_str(), "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell",
                                  "OverviewActive", false, 2000);
    long long took = nowMs() - start;
    // The value is the last argument the monitor prints for the call, so once it is there the
    // lines checked below are there too.
    bool seen = waitForText(base + "/seen", "boolean false");
    std::string text = fileText(base + "/seen");
    // The children are stopped and reaped before the checks, because a failed ASSERT leaves the
    // test at once and would leave them running.
    kill(monitor, SIGTERM);
    kill(daemon, SIGTERM);
    waitpid(monitor, nullptr, 0);
    waitpid(daemon, nullptr, 0);
    unlink((base + "/address").c_str());
    unlink((base + "/seen").c_str());
    rmdir(folder);

    // Nobody owns org.gnome.Shell here: the bus answers with an error at once.
    EXPECT_FALSE(result);
    EXPECT_LT(took, 1500);
    ASSERT_TRUE(seen) << text;
    EXPECT_NE(text.find("destination=org.gnome.Shell"), std::string::npos) << text;
    // The call goes to the standard Properties interface; the interface that owns the property
    // travels as the first argument.
    EXPECT_NE(text.find("path=/org/gnome/Shell; interface=org.freedesktop.DBus.Properties; member=Set"),
              std::string::npos)
        << text;
    // Checks the order and types of the arguments: interface, property name, then the value
    // wrapped in a variant. The line breaks and spaces are those of dbus-monitor's output.
    EXPECT_NE(text.find("string \"org.gnome.Shell\"\n   string \"OverviewActive\"\n   variant       boolean false"),
              std::string::npos)
        << text;
}

}  // namespace
