// Where the display-mode watcher is taken from.
// Implements: findOwnModeWatcher, findModeWatcher.
// Leaves out: any search path (PATH, a configured folder): the watcher runs as
// the user who starts the program, so it is taken only from a place that the
// program's own installation laid out and that nobody else can write.

#include "platform/linux/modes/watcher_lookup.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/linux/modes/watcher_protocol.h"

namespace {

// True when the entry's owner is the user or root and nobody else can write
// it; a sticky folder is safe to pass through (others cannot rename our entry).
bool ownedSafely(const struct stat& status) {
    bool owner = status.st_uid == geteuid() || status.st_uid == 0;
    bool othersWrite = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    bool sticky = S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX);
    return owner && (!othersWrite || sticky);
}

// Checks the resolved file and every folder above it; false with why.
bool checkPlace(const char* file, char* why, size_t whySize) {
    struct stat status;
    if (stat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        std::snprintf(why, whySize, "%s is not a file", file);
        return false;
    }
    if (!ownedSafely(status)) {
        std::snprintf(why, whySize, "%s is refused: others than its owner can write it, or its owner is another user",
                      file);
        return false;
    }
    if (access(file, X_OK) != 0) {
        std::snprintf(why, whySize, "%s is not executable", file);
        return false;
    }
    char folder[PATH_MAX];
    std::snprintf(folder, sizeof folder, "%s", file);
    for (char* slash = std::strrchr(folder, '/'); slash; slash = std::strrchr(folder, '/')) {
        slash[slash == folder ? 1 : 0] = '\0';
        if (stat(folder, &status) != 0 || !ownedSafely(status)) {
            std::snprintf(why, whySize,
                          "%s is refused: others than its owner can write the folder %s, or its owner is another user",
                          file, folder);
            return false;
        }
        if (slash == folder) {
            break;
        }
    }
    return true;
}

}  // namespace

// Tries the program's folder, then (from the install layout's bin folder) its libexec folder.
bool findModeWatcher(const char* programPath, const char* binName, const char* libexecPath, char* path, size_t size,
                     char* why, size_t whySize) {
    char folder[PATH_MAX];
    std::snprintf(folder, sizeof folder, "%s", programPath);
    char* slash = std::strrchr(folder, '/');
    if (!slash) {
        std::snprintf(why, whySize, "the program's folder is unknown");
        return false;
    }
    *slash = '\0';
    const char* name = std::strrchr(folder, '/');
    bool inBin = name && binName && *binName && std::strcmp(name + 1, binName) == 0;
    char candidate[PATH_MAX + 64];
    std::snprintf(candidate, sizeof candidate, "%s/%s", folder, kWatcherFileName);
    if (access(candidate, F_OK) != 0 && inBin && libexecPath && *libexecPath) {
        std::snprintf(candidate, sizeof candidate, "%s/%s", folder, libexecPath);
    }
    char resolved[PATH_MAX];
    if (!realpath(candidate, resolved)) {
        std::snprintf(why, whySize, "it is not installed (%s)", candidate);
        return false;
    }
    if (!checkPlace(resolved, why, whySize)) {
        return false;
    }
    std::snprintf(path, size, "%s", resolved);
    return true;
}

// Reads the program's own path and tries the install layout built in.
bool findOwnModeWatcher(char* path, size_t size, char* why, size_t whySize) {
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        std::snprintf(why, whySize, "the program's own path is unknown");
        return false;
    }
    self[length] = '\0';
#if defined(MODE_WATCHER_BIN_NAME) && defined(MODE_WATCHER_LIBEXEC_PATH)
    const char* bin = MODE_WATCHER_BIN_NAME;
    const char* libexec = MODE_WATCHER_LIBEXEC_PATH;
#else
    const char* bin = nullptr;
    const char* libexec = nullptr;
#endif
    return findModeWatcher(self, bin, libexec, path, size, why, whySize);
}
