// The double's one record, its reset and the helpers tests script it with.

#include "tests/support/platform_double.h"

#include <cstdio>
#include <cstring>

PlatformDouble platformDouble;

// Back to a quiet 1280x1024x32 desktop with nothing created and nothing logged.
void resetPlatformDouble() {
    platformDouble = PlatformDouble();
    platformDouble.instance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));
    platformDouble.currentModeIndex = -1;
    setDesktopMode(1280, 1024, 32, 60);
    platformDouble.pixelFormatIndex = 1;
    platformDouble.swapControlPresent = true;
    platformDouble.swapInterval = 1;
    platformDouble.unpackAlignment = 4;
    platformDouble.packAlignment = 4;
    platformDouble.counterFrequency = 1000000;
    platformDouble.cursorDisplayCount = 0;
    platformDouble.peekLimit = 100000;
}

// Window i's handle: small distinct non-null values, never dereferenced.
HWND doubleWindowHandle(int index) {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000 + 0x10 * index));
}

// Index of a window handle, or -1.
int doubleWindowIndex(HWND window) {
    uintptr_t value = reinterpret_cast<uintptr_t>(window);
    if (value < 0x1000 || (value - 0x1000) % 0x10 != 0) {
        return -1;
    }
    uintptr_t index = (value - 0x1000) / 0x10;
    if (index >= platformDouble.windows.size()) {
        return -1;
    }
    return static_cast<int>(index);
}

// The newest window, or null when none was created.
HWND lastDoubleWindow() {
    if (platformDouble.windows.empty()) {
        return nullptr;
    }
    return doubleWindowHandle(static_cast<int>(platformDouble.windows.size()) - 1);
}

// A listed mode record: size, depth, rate and the fields a driver fills in.
DEVMODEA makeDisplayMode(uint32_t width, uint32_t height, uint32_t bits, uint32_t rate) {
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof(mode));
    std::memcpy(mode.dmDeviceName, "display", 8);
    mode.dmSize = sizeof(DEVMODEA);
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFLAGS | DM_DISPLAYFREQUENCY;
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    mode.dmBitsPerPel = bits;
    mode.dmDisplayFrequency = rate;
    return mode;
}

// The desktop mode is both the registry's and the current one.
void setDesktopMode(uint32_t width, uint32_t height, uint32_t bits, uint32_t rate) {
    platformDouble.desktopMode = makeDisplayMode(width, height, bits, rate);
    platformDouble.currentMode = platformDouble.desktopMode;
    platformDouble.currentModeIndex = -1;
}

// Appends a mode named after its place in the list.
void addDisplayMode(uint32_t width, uint32_t height, uint32_t bits, uint32_t rate, LONG testResult) {
    ScriptedMode entry;
    entry.mode = makeDisplayMode(width, height, bits, rate);
    std::memset(entry.mode.dmDeviceName, 0, sizeof(entry.mode.dmDeviceName));
    std::snprintf(reinterpret_cast<char*>(entry.mode.dmDeviceName), sizeof(entry.mode.dmDeviceName),
                  "mode %zu", platformDouble.modes.size());
    entry.testResult = testResult;
    platformDouble.modes.push_back(entry);
}

// Queues a message behind those already waiting.
void injectMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window == nullptr) {
        window = lastDoubleWindow();
    }
    platformDouble.queue.push_back(QueuedMessage{window, message, wParam, lParam});
}

// Logged calls equal to line.
int countCalls(const std::string& line) {
    int count = 0;
    for (const std::string& call : platformDouble.calls) {
        count += call == line ? 1 : 0;
    }
    return count;
}

// Logged calls that begin with prefix.
int countCallsStartingWith(const std::string& prefix) {
    int count = 0;
    for (const std::string& call : platformDouble.calls) {
        count += call.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    }
    return count;
}

// First logged call equal to line from index from on, or -1.
int findCall(const std::string& line, int from) {
    for (size_t i = from < 0 ? 0 : static_cast<size_t>(from); i < platformDouble.calls.size(); ++i) {
        if (platformDouble.calls[i] == line) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The whole log, numbered, one call a line.
std::string callLog() {
    std::string text;
    for (size_t i = 0; i < platformDouble.calls.size(); ++i) {
        text += std::to_string(i) + ": " + platformDouble.calls[i] + "\n";
    }
    return text;
}

// "WxHxB@F", or "WxHxB" when the record asks for no rate; "null" for none.
std::string describeMode(const DEVMODEA* mode) {
    if (mode == nullptr) {
        return "null";
    }
    char text[64];
    if (mode->dmFields & DM_DISPLAYFREQUENCY) {
        std::snprintf(text, sizeof(text), "%ux%ux%u@%u", mode->dmPelsWidth, mode->dmPelsHeight,
                      mode->dmBitsPerPel, mode->dmDisplayFrequency);
    } else {
        std::snprintf(text, sizeof(text), "%ux%ux%u", mode->dmPelsWidth, mode->dmPelsHeight,
                      mode->dmBitsPerPel);
    }
    return text;
}

// Names of the messages tests meet; others as hex.
std::string messageName(UINT message) {
    switch (message) {
    case WM_NULL: return "WM_NULL";
    case WM_CREATE: return "WM_CREATE";
    case WM_DESTROY: return "WM_DESTROY";
    case WM_MOVE: return "WM_MOVE";
    case WM_SIZE: return "WM_SIZE";
    case WM_ACTIVATE: return "WM_ACTIVATE";
    case WM_SETFOCUS: return "WM_SETFOCUS";
    case WM_KILLFOCUS: return "WM_KILLFOCUS";
    case WM_PAINT: return "WM_PAINT";
    case WM_CLOSE: return "WM_CLOSE";
    case WM_QUIT: return "WM_QUIT";
    case WM_DISPLAYCHANGE: return "WM_DISPLAYCHANGE";
    case WM_KEYDOWN: return "WM_KEYDOWN";
    case WM_KEYUP: return "WM_KEYUP";
    case WM_CHAR: return "WM_CHAR";
    case WM_SYSKEYDOWN: return "WM_SYSKEYDOWN";
    case WM_SYSKEYUP: return "WM_SYSKEYUP";
    case WM_MOUSEMOVE: return "WM_MOUSEMOVE";
    default: break;
    }
    char text[16];
    std::snprintf(text, sizeof(text), "0x%04X", message);
    return text;
}

// One more line in the log.
void logCall(const std::string& line) {
    platformDouble.calls.push_back(line);
}
