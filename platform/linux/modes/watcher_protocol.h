#pragma once

// The display-mode watcher's protocol, named once for both ends: the program
// (mode_lifecycle.cpp) and the watcher (watcher_main.cpp) include it.
// Declares: the program's file name, the command-line options and the socket's
// descriptor number, the bytes on the socket, and the watcher's exit statuses.
//
//   display-mode-watcher --display NAME --parent PID --fd 3 --restore CONFIG...
//
// Each CONFIG is one CRTC of the desktop in the text form of crtc_config.h:
// first the one the program changes (it carries the desktop's screen size),
// then the other lit ones, up to kMaxDesktopCrtcs.

// The watcher's file name, next to the program or under libexec/planet/.
constexpr const char* kWatcherFileName = "display-mode-watcher";

// Command-line options, each followed by one value.
constexpr const char* kWatcherDisplayOption = "--display";
constexpr const char* kWatcherParentOption = "--parent";
constexpr const char* kWatcherSocketOption = "--fd";
constexpr const char* kWatcherRestoreOption = "--restore";

// The descriptor the watcher gets its end of the socket on.
constexpr int kWatcherSocketFd = 3;
constexpr const char* kWatcherSocketFdText = "3";

// Watcher to program, once: it has its own X connection and can restore.
constexpr char kWatcherReady = 'A';
// Program to watcher: a change of ours is in effect; restore if we vanish
// (the state at start).
constexpr char kWatcherArm = 'C';
// Program to watcher: the desktop is back; nothing to do when we vanish.
constexpr char kWatcherDisarm = 'R';
// Program to watcher: our own restore failed and we said so; try once more
// when we vanish, without a line of your own.
constexpr char kWatcherArmQuiet = 'Q';

// Exit statuses of the watcher, read by the program when it ends before it
// said it was ready. The watcher prints nothing for these; the program says
// the cause in its one line.
constexpr int kWatcherExitRestored = 0;
constexpr int kWatcherExitRestoreFailed = 1;
constexpr int kWatcherExitUsage = 2;
constexpr int kWatcherExitNoDisplay = 3;
