#include "tests/shell/shell_fixture.h"

#include "shell/frame_timer.h"

// appSettings is constant-initialised, so this copy sees the initial values.
const AppSettings initialAppSettings = appSettings;

// Fresh shell records and a fresh double; the instance handle as the entry point sets it.
void resetShellRecords() {
    appSettings = initialAppSettings;
    shellState = ShellState();
    frameTimer = FrameTimer();
    resetPlatformDouble();
    shellState.instance = platformDouble.instance;
}

// Fresh process for each test.
void ShellTest::SetUp() {
    resetShellRecords();
}

// Search from the end of the log.
std::string lastCallStartingWith(const std::string& prefix) {
    for (auto it = platformDouble.calls.rbegin(); it != platformDouble.calls.rend(); ++it) {
        if (it->compare(0, prefix.size(), prefix) == 0) {
            return *it;
        }
    }
    return "";
}
