// The double's performance counter and cursor.

#include "tests/support/platform_double.h"

// Reads the scripted value, then advances it by the scripted step.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    count->QuadPart = platformDouble.counterValue;
    platformDouble.counterValue += platformDouble.counterStep;
    return TRUE;
}

// The scripted frequency; FALSE when it is 0, as without a counter.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    logCall("QueryPerformanceFrequency");
    frequency->QuadPart = platformDouble.counterFrequency;
    return platformDouble.counterFrequency != 0 ? TRUE : FALSE;
}

// Moves the display count and returns it.
int ShowCursor(BOOL show) {
    logCall(show ? "ShowCursor(TRUE)" : "ShowCursor(FALSE)");
    platformDouble.cursorDisplayCount += show ? 1 : -1;
    return platformDouble.cursorDisplayCount;
}

// The scripted cursor position.
BOOL GetCursorPos(POINT* point) {
    *point = platformDouble.cursor;
    return TRUE;
}

// Moves the scripted cursor.
BOOL SetCursorPos(int x, int y) {
    logCall("SetCursorPos(" + std::to_string(x) + ", " + std::to_string(y) + ")");
    platformDouble.cursor = POINT{x, y};
    return TRUE;
}
