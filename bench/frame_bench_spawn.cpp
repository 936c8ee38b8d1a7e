#include "bench/frame_bench_spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/frame_bench_clock.h"

extern char** environ;

namespace {

// The descriptor on which a child writes its result line.
constexpr int resultDescriptor = 3;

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

// Spawns the program with its result pipe on descriptor 3, waits and reads its one result line.
ChildOutcome runChild(const ChildRequest& request) {
    ChildOutcome outcome = {};
    int resultPipe[2];
    int logPipe[2];
    if (!openHighPipe(resultPipe) || !openHighPipe(logPipe)) {
        outcome.failure = "cannot create a pipe for the child";
        return outcome;
    }
    // The pipe ends are close-on-exec and above the child's descriptors 1 to 3,
    // so the three copies below are all the child keeps of them.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, resultPipe[1], resultDescriptor);
    posix_spawn_file_actions_adddup2(&actions, logPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, logPipe[1], 2);

    std::vector<std::string> words = {request.program,
                                      "--width", std::to_string(request.width),
                                      "--restart", std::to_string(request.restart),
                                      "--frames", std::to_string(request.frames),
                                      "--warmup", std::to_string(request.warmup),
                                      "--result-fd", std::to_string(resultDescriptor),
                                      "--spawned", ""};
    std::vector<char*> argv;
    pid_t child = 0;
    // The start of the child's clock is taken as late as possible before the spawn.
    words.back() = std::to_string(monotonicNanoseconds());
    for (std::string& word : words) {
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);
    int spawned = posix_spawn(&child, request.program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(resultPipe[1]);
    close(logPipe[1]);
    if (spawned != 0) {
        close(resultPipe[0]);
        close(logPipe[0]);
        outcome.failure = "cannot start " + request.program;
        return outcome;
    }
    std::string log, resultText;
    readBoth(logPipe[0], resultPipe[0], &log, &resultText);
    close(resultPipe[0]);
    close(logPipe[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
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
        for (const std::string& line : outcome.said) {
            outcome.failure += ": " + line;
            break;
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
