// Where the display-mode watcher is taken from.
// Implements: findOwnModeWatcher, findModeWatcher.
// Leaves out: any search path (PATH, a configured folder): the watcher runs as
// the user who starts the program, so it is taken only from a place that the
// program's own installation laid out and that nobody else can write.

#include "platform/linux/modes/watcher_lookup.h"

#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/linux/modes/watcher_protocol.h"

namespace {

// More links than this on the way to the watcher are taken for a loop.
constexpr int kMostLinks = 16;

// True when `group` is the private group of `owner`: the owner's primary
// group, named as the owner, with no other member (the user private groups of
// Fedora, RHEL and Debian's adduser). Writable by that group is writable by
// the owner alone.
bool isPrivateGroup(uid_t owner, gid_t group) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    long groupSize = sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
    std::vector<char> groupBuffer(static_cast<size_t>(groupSize > 0 ? groupSize : 16384));
    struct passwd user;
    struct passwd* foundUser = nullptr;
    struct group entry;
    struct group* foundGroup = nullptr;
    if (getpwuid_r(owner, &user, buffer.data(), buffer.size(), &foundUser) != 0 || !foundUser ||
        user.pw_gid != group) {
        return false;
    }
    if (getgrgid_r(group, &entry, groupBuffer.data(), groupBuffer.size(), &foundGroup) != 0 || !foundGroup ||
        std::strcmp(entry.gr_name, user.pw_name) != 0) {
        return false;
    }
    for (char** member = entry.gr_mem; member && *member; ++member) {
        if (std::strcmp(*member, user.pw_name) != 0) {
            return false;
        }
    }
    return true;
}

// True when the entry's owner is the user or root.
bool ownedByUserOrRoot(const struct stat& status) {
    return status.st_uid == geteuid() || status.st_uid == 0;
}

// The permission bits that let others than the owner write the entry: the
// group's bit unless the group is the owner's private group, and the world's
// bit. "" when only the owner can write it; else the chmod letters ("g", "o"
// or "go").
const char* othersWrite(const struct stat& status) {
    bool group = (status.st_mode & S_IWGRP) && !isPrivateGroup(status.st_uid, status.st_gid);
    bool world = (status.st_mode & S_IWOTH) != 0;
    return group ? (world ? "go" : "g") : (world ? "o" : "");
}

// A folder with the sticky bit is safe to pass through: others may add
// entries but not rename or remove ours.
bool stickyFolder(const struct stat& status) {
    return S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX);
}

// Why the file cannot be taken when an entry on its way (the file itself or
// a folder above it) is another user's or writable by others; false with why.
bool entrySafe(const char* file, const char* entry, const struct stat& status, bool passThroughSticky, char* why,
               size_t whySize) {
    bool itself = std::strcmp(file, entry) == 0;
    if (!ownedByUserOrRoot(status)) {
        if (itself) {
            std::snprintf(why, whySize, "%s is refused: its owner is another user (uid %u), not you or root", file,
                          static_cast<unsigned>(status.st_uid));
        } else {
            std::snprintf(why, whySize,
                          "%s is refused: its owner is another user: the folder %s belongs to uid %u, not you or root",
                          file, entry, static_cast<unsigned>(status.st_uid));
        }
        return false;
    }
    const char* letters = othersWrite(status);
    if (*letters && !(passThroughSticky && stickyFolder(status))) {
        if (itself) {
            std::snprintf(why, whySize, "%s is refused: others than its owner can write it (chmod %s-w %s mends it)",
                          file, letters, file);
        } else {
            std::snprintf(why, whySize,
                          "%s is refused: others than its owner can write the folder %s (chmod %s-w %s mends it)",
                          file, entry, letters, entry);
        }
        return false;
    }
    return true;
}

// Checks the resolved file and every folder above it; false with why.
bool checkPlace(const char* file, char* why, size_t whySize) {
    struct stat status;
    if (stat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        std::snprintf(why, whySize, "%s is not a file", file);
        return false;
    }
    if (!entrySafe(file, file, status, false, why, whySize)) {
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
        if (stat(folder, &status) != 0) {
            std::snprintf(why, whySize, "%s is refused: the folder %s cannot be read", file, folder);
            return false;
        }
        if (!entrySafe(file, folder, status, true, why, whySize)) {
            return false;
        }
        if (slash == folder) {
            break;
        }
    }
    return true;
}

// The folder above an absolute, resolved path ("/" above "/x" and above "/").
std::string parentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// Appends the names of a relative or absolute path to the front of `names`.
void pushNames(const std::string& path, std::deque<std::string>* names) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (end > start) {
            parts.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    names->insert(names->begin(), parts.begin(), parts.end());
}

// A link is followed only when it and the folder that holds it belong to the
// user or root and nobody else can write that folder (not even a sticky one:
// anyone may put a link there). False with why.
bool linkSafe(const char* candidate, const std::string& link, const struct stat& linkStatus,
              const std::string& folder, char* why, size_t whySize) {
    if (!ownedByUserOrRoot(linkStatus)) {
        std::snprintf(why, whySize, "%s is refused: the link %s belongs to another user (uid %u), not you or root",
                      candidate, link.c_str(), static_cast<unsigned>(linkStatus.st_uid));
        return false;
    }
    struct stat status;
    if (stat(folder.c_str(), &status) != 0 || !ownedByUserOrRoot(status) || *othersWrite(status)) {
        std::snprintf(why, whySize,
                      "%s is refused: the link %s is in %s, which others than you and root can write; put the "
                      "watcher itself there, or the link in a folder of your own",
                      candidate, link.c_str(), folder.c_str());
        return false;
    }
    return true;
}

// Follows `relative` from the resolved folder `folder` name by name, judging
// every link on the way as it stands before following it. True with the
// resolved path of what it leads to; false with why.
bool resolveSafely(const char* candidate, const std::string& folder, const std::string& relative,
                   std::string* resolved, char* why, size_t whySize) {
    std::deque<std::string> names;
    pushNames(relative, &names);
    std::string current = folder;
    int links = 0;
    while (!names.empty()) {
        std::string name = names.front();
        names.pop_front();
        if (name == ".") {
            continue;
        }
        if (name == "..") {
            current = parentOf(current);
            continue;
        }
        std::string entry = (current == "/" ? std::string() : current) + "/" + name;
        struct stat status;
        if (lstat(entry.c_str(), &status) != 0) {
            std::snprintf(why, whySize, "it is not installed (%s)", candidate);
            return false;
        }
        if (S_ISLNK(status.st_mode)) {
            char target[PATH_MAX];
            ssize_t length = readlink(entry.c_str(), target, sizeof target - 1);
            if (++links > kMostLinks || length <= 0) {
                std::snprintf(why, whySize, "%s is refused: the link %s cannot be followed", candidate,
                              entry.c_str());
                return false;
            }
            if (!linkSafe(candidate, entry, status, current, why, whySize)) {
                return false;
            }
            target[length] = '\0';
            if (target[0] == '/') {
                current = "/";
            }
            pushNames(target, &names);
            continue;
        }
        if (!names.empty() && !S_ISDIR(status.st_mode)) {
            std::snprintf(why, whySize, "it is not installed (%s)", candidate);
            return false;
        }
        current = entry;
    }
    *resolved = current;
    return true;
}

}  // namespace

// Tries the program's folder, then (from the install layout's bin folder) its libexec folder.
bool findModeWatcher(const char* programPath, const char* binName, const char* libexecPath, char* path, size_t size,
                     char* why, size_t whySize) {
    char folder[PATH_MAX];
    std::snprintf(folder, sizeof folder, "%s", programPath);
    char* slash = std::strrchr(folder, '/');
    if (!slash || folder[0] != '/') {
        std::snprintf(why, whySize, "the program's folder is unknown");
        return false;
    }
    *slash = '\0';
    char resolvedFolder[PATH_MAX];
    if (!realpath(folder[0] ? folder : "/", resolvedFolder)) {
        std::snprintf(why, whySize, "the program's folder %s cannot be read", folder);
        return false;
    }
    const char* name = std::strrchr(folder, '/');
    bool inBin = name && binName && *binName && std::strcmp(name + 1, binName) == 0;
    std::string relative = kWatcherFileName;
    char candidate[PATH_MAX + 64];
    std::snprintf(candidate, sizeof candidate, "%s/%s", folder, kWatcherFileName);
    struct stat status;
    if (lstat(candidate, &status) != 0 && inBin && libexecPath && *libexecPath) {
        relative = libexecPath;
        std::snprintf(candidate, sizeof candidate, "%s/%s", folder, libexecPath);
    }
    std::string resolved;
    if (!resolveSafely(candidate, resolvedFolder, relative, &resolved, why, whySize) ||
        !checkPlace(resolved.c_str(), why, whySize)) {
        return false;
    }
    std::snprintf(path, size, "%s", resolved.c_str());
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
