#include "bench/frame_bench_spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/frame_bench_clock.h"

extern char** environ;

namespace {

// The child's descriptors: its result line, the driver's grants, its frames done.
constexpr int resultDescriptor = 3;
constexpr int grantDescriptor = 4;
constexpr int doneDescriptor = 5;

// Reads both descriptors until both reach end of file, whichever the child writes first.
void readBoth(int first, int second, std::string* firstText, std::string* secondText) {
    pollfd fds[2] = {{first, POLLIN, 0}, {second, POLLIN, 0}};
    std::string* texts[2] = {firstText, secondText};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                continue;
            }
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                fds[i].fd = -1;
                --open;
                continue;
            }
            texts[i]->append(buffer, size_t(n));
        }
    }
}

// Opens a close-on-exec pipe whose two ends are numbered 10 or above.
bool openHighPipe(int ends[2]) {
    int low[2];
    if (pipe2(low, O_CLOEXEC) != 0) {
        return false;
    }
    for (int i = 0; i < 2; ++i) {
        ends[i] = fcntl(low[i], F_DUPFD_CLOEXEC, 10);
        close(low[i]);
    }
    return ends[0] >= 0 && ends[1] >= 0;
}

// Splits text into its non-empty lines.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            lines.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return lines;
}

}  // namespace

// Starts the program: result on its descriptor 3, turns on 4 and 5 when it takes turns.
RunningChild startChild(const ChildRequest& request, std::string* failure) {
    RunningChild child = {0, -1, -1, -1, -1};
    int resultPipe[2];
    int logPipe[2];
    int grantPipe[2] = {-1, -1};
    int donePipe[2] = {-1, -1};
    if (!openHighPipe(resultPipe) || !openHighPipe(logPipe) ||
        (request.takesTurns && (!openHighPipe(grantPipe) || !openHighPipe(donePipe)))) {
        *failure = "cannot create a pipe for the child";
        return child;
    }
    // The pipe ends are close-on-exec and above the child's descriptors 1 to 5,
    // so the copies below are all the child keeps of them.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, resultPipe[1], resultDescriptor);
    posix_spawn_file_actions_adddup2(&actions, logPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, logPipe[1], 2);
    if (request.takesTurns) {
        posix_spawn_file_actions_adddup2(&actions, grantPipe[0], grantDescriptor);
        posix_spawn_file_actions_adddup2(&actions, donePipe[1], doneDescriptor);
    }

    std::vector<std::string> words = {request.program,
                                      "--width", std::to_string(request.width),
                                      "--restart", std::to_string(request.restart),
                                      "--frames", std::to_string(request.frames),
                                      "--warmup", std::to_string(request.warmup),
                                      "--result-fd", std::to_string(resultDescriptor)};
    if (request.takesTurns) {
        words.insert(words.end(), {"--turn-in", std::to_string(grantDescriptor), "--turn-out",
                                   std::to_string(doneDescriptor)});
    }
    words.push_back("--spawned");
    words.push_back("");
    // The children run with the heap as users get it: the allocator's variables
    // are left out, so each program's own setting is what is measured.
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        bool allocator = std::strncmp(*e, "MALLOC_", 7) == 0 || std::strncmp(*e, "GLIBC_TUNABLES=", 15) == 0;
        bool display = !request.display.empty() && std::strncmp(*e, "DISPLAY=", 8) == 0;
        if (!allocator && !display) {
            environment.push_back(*e);
        }
    }
    if (!request.display.empty()) {
        environment.push_back("DISPLAY=" + request.display);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(&entry[0]);
    }
    envp.push_back(nullptr);
    // The start of the child's clock is taken as late as possible before the spawn.
    words.back() = std::to_string(monotonicNanoseconds());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, request.program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(resultPipe[1]);
    close(logPipe[1]);
    if (request.takesTurns) {
        close(grantPipe[0]);
        close(donePipe[1]);
    }
    if (spawned != 0) {
        close(resultPipe[0]);
        close(logPipe[0]);
        if (request.takesTurns) {
            close(grantPipe[1]);
            close(donePipe[0]);
        }
        *failure = "cannot start " + request.program;
        return child;
    }
    child = RunningChild{pid, resultPipe[0], logPipe[0], grantPipe[1], donePipe[0]};
    return child;
}

// Waits until the child reports a frame done; false when it has ended instead.
bool awaitFrameDone(const RunningChild& child) {
    char token = 0;
    for (;;) {
        ssize_t n = read(child.doneFd, &token, 1);
        if (n == 1) {
            return true;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return false;
    }
}

// Grants the child its next frame; false when it has ended.
bool grantTurn(const RunningChild& child) {
    const char token = 'g';
    for (;;) {
        ssize_t n = write(child.grantFd, &token, 1);
        if (n == 1) {
            return true;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return false;
    }
}

// Reads the child's output to its end, waits for it and parses its result line.
ChildOutcome finishChild(RunningChild* child) {
    ChildOutcome outcome = {};
    // Closing the grant end tells a child still waiting for a turn that none will come.
    if (child->grantFd >= 0) {
        close(child->grantFd);
        child->grantFd = -1;
    }
    std::string log, resultText;
    readBoth(child->logFd, child->resultFd, &log, &resultText);
    close(child->resultFd);
    close(child->logFd);
    if (child->doneFd >= 0) {
        close(child->doneFd);
        child->doneFd = -1;
    }
    int status = 0;
    while (waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.said = splitLines(log);
    std::vector<std::string> resultLines = splitLines(resultText);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        char text[64];
        if (WIFEXITED(status)) {
            std::snprintf(text, sizeof text, "exit status %d", WEXITSTATUS(status));
        } else {
            std::snprintf(text, sizeof text, "signal %d", WTERMSIG(status));
        }
        outcome.failure = text;
        if (!outcome.said.empty()) {
            outcome.failure += ": " + outcome.said.front();
        }
        return outcome;
    }
    if (resultLines.size() != 1 || !parseRunResult(resultLines[0], &outcome.result)) {
        outcome.failure = "no well-formed result line";
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

// Starts a child that runs its frames freely and finishes it.
ChildOutcome runChild(const ChildRequest& request) {
    std::string failure;
    RunningChild child = startChild(request, &failure);
    if (child.pid == 0) {
        ChildOutcome outcome = {};
        outcome.failure = failure;
        return outcome;
    }
    return finishChild(&child);
}
